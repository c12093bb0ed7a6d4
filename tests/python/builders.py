"""Builders shared by the tests: contexts, bills, bonds, curve instruments and markets priced
exactly off a curve, a reference NSS spot rate, the skips for optional packages, and the short
names and settings the tests share.

Each builder has the reference terms as defaults and takes any of them as a keyword, so a test
names only what it varies."""

import calendar
import copyreg
import datetime
import functools
import math
import threading

import pytest

import tarnbeck
from tarnbeck import core, rates
from tarnbeck import date as tdate

# Short names the tests share.
D = datetime.date
BDC = tdate.BDC
DCM = tdate.DCM
QT = rates.QuoteType
YCT = rates.YieldCalcType
NSS = rates.NielsonSiegelSvenssonModel
CONTINUOUS = rates.DiscountingType.CONTINUOUS
SIMPLE = rates.DiscountingType.SIMPLE
LOCAL = core.CalibrationMethod.LOCAL
GLOBAL = core.CalibrationMethod.GLOBAL

# What a curve fit says when it fails, and when it is asked about a date before the curve's.
CALIBRATION_FAILED = "Calibration failed!"
PAST_DATE = "Cannot compute spot rate for a date in the past"
# The seed a curve starts from again after new quotes, and a gently humped true curve that
# several curve tests price their instruments off.
NEUTRAL = (0.0, 0.0, 0.0, 0.0, 1.0, 1.0)
TRUE_PARAMS = (0.035, -0.015, 0.02, 0.01, 1.2, 7.0)

CAL = "CAL"

# The optional packages some tests need, and what needs them. A test whose package is missing is
# skipped with this reason; the development requirements install every one, so `make test` runs
# them all.
OPTIONAL_PACKAGES = {
    "QuantLib": "QuantLib, the reference these checks compare against, is not installed",
    "holidays": "market calendars need the optional extra tarnbeck[holidays]",
    "dask.distributed": "the Dask example needs the optional extra tarnbeck[dask]",
    "matplotlib": "the Dask example draws its curves with matplotlib",
    "pandas": "dates from pandas need the optional extra tarnbeck[pandas]",
}


def optional(module):
    """The optional package `module`; without it, a skip of the calling test (or of the whole
    module, called at its top) that says what needs it."""
    return pytest.importorskip(module, reason=OPTIONAL_PACKAGES[module])


# The reference bill: issued 3 October 2023, due on a Monday 90 days after 2 January 2024.
BILL_ISSUE = D(2023, 10, 3)
BILL_MATURITY = D(2024, 4, 1)
# The reference bond: 5% semi-annual over three years, rolling on 15 January (a Saturday in
# 2022, a Sunday in 2023) and 15 July.
BOND_DATED = D(2020, 1, 15)
BOND_MATURITY = D(2023, 1, 15)
BOND_COUPON = 0.05
FACE = 100.0

# Enough evaluations for every fit the tests run; only curve fits read the limit.
MAX_EVALUATIONS = 10_000
TOLERANCE = 1e-6


def make_ctx(market_date, *calendar_names, calendars=None, method=None,
             max_evaluations=MAX_EVALUATIONS, tolerance=TOLERANCE, **options):
    """A context holding a default (Saturday-Sunday, no holidays) calendar under each name given
    and the calendars of the dict `calendars` under theirs, with the calibration settings of the
    keywords (`options` as CalibrationConfig's keyword options); without a `method` the
    settings keep their own default."""
    chosen = {} if method is None else {"method": method}
    config = core.CalibrationConfig(max_evaluations, tolerance, **chosen, **options)
    ctx = core.EvaluationContext(market_date, config)
    named = {name: tdate.HolidayCalendar() for name in calendar_names}
    named.update(calendars or {})
    if named:
        ctx.set_calendars(named)
    return ctx


# The terms every reference instrument shares; each builder takes any of them as a keyword.
SHARED_TERMS = {"issuer": "TREASURY", "currency": "EUR", "bdc": BDC.FOLLOWING, "dcm": DCM.ACT_360,
                "calendar": CAL, "face": FACE, "lag": "0D"}


def shared_terms(given):
    """SHARED_TERMS with those `given` overridden; a misspelt term is an error, not a default."""
    unknown = sorted(given.keys() - SHARED_TERMS.keys())
    if unknown:
        raise TypeError(f"unknown instrument terms: {', '.join(unknown)}")
    return {**SHARED_TERMS, **given}


def bill_arguments(*, issue=BILL_ISSUE, maturity=BILL_MATURITY, quote=0.05, quote_type=QT.RATE,
                   **shared):
    """The constructor arguments of a discount bill, in order; the reference bill is quoted at a
    5% discount rate."""
    t = shared_terms(shared)
    return (t["issuer"], t["currency"], issue, maturity, t["bdc"], t["dcm"], t["calendar"], quote,
            quote_type, t["face"], tdate.Tenor(t["lag"]))


def make_bill(**terms):
    """A discount bill: the reference one, with any of `bill_arguments`' terms overridden."""
    return rates.Bill(*bill_arguments(**terms))


def bond_arguments(*, dated=BOND_DATED, maturity=BOND_MATURITY, issue=None, quote=1.0,
                   coupon=BOND_COUPON, quote_type=QT.CLEAN_PRICE, pay_freq="6M",
                   yield_calc_type=YCT.STREET, **shared):
    """The constructor arguments of a fixed-coupon bond, in order, issued on its dated date
    unless `issue` says otherwise; the reference bond is quoted at par clean."""
    t = shared_terms(shared)
    return (t["issuer"], t["currency"], dated if issue is None else issue, dated, maturity,
            t["bdc"], t["dcm"], t["calendar"], quote, coupon, quote_type, t["face"],
            tdate.Tenor(t["lag"]), tdate.Tenor(pay_freq), yield_calc_type)


def rebuilt_as(original, cls):
    """An instance of `cls` (a subclass of the class of `original`, say) holding the value of
    `original`, rebuilt from its reduction as pickle would, with `cls` in place of its class."""
    rebuild, args, *state = original.__reduce__()
    if rebuild is copyreg.__newobj__:
        twin = cls.__new__(cls)
    else:
        keywords = rebuild.keywords if isinstance(rebuild, functools.partial) else {}
        twin = cls(*args, **keywords)
    if state:
        twin.__setstate__(state[0])
    return twin


def make_bond(**terms):
    """A fixed-coupon bond: the reference one, with any of `bond_arguments`' terms overridden."""
    return rates.Bond(*bond_arguments(**terms))


def replaced(arguments, position, value):
    """`arguments` as a list, with the one at `position` replaced by `value`."""
    return [*arguments[:position], value, *arguments[position + 1:]]


def nss_spot_rate(params, t):
    """The Nelson-Siegel-Svensson spot rate at `t` years (t > 0), written out term by term: a
    reference for the model's own, which may sum the same terms in another order."""
    beta0, beta1, beta2, beta3, tau1, tau2 = params
    x1 = t / tau1
    x2 = t / tau2
    e1 = math.exp(-x1)
    e2 = math.exp(-x2)
    slope = (1 - e1) / x1
    curvature = slope - e1
    second_curvature = (1 - e2) / x2 - e2
    return beta0 + beta1 * slope + beta2 * curvature + beta3 * second_curvature


def month_end(year, month):
    return D(year, month, calendar.monthrange(year, month)[1])


def draw_treasury_bond(rng, kind, tenors=(2, 3, 5, 7, 10, 20, 30)):
    """(kind, dated, first coupon date or None, maturity, month end?, coupon, market date,
    yield) of one random Treasury-style semiannual note or bond: "regular", with a short final
    period ("stub"), or with an irregular first coupon ("first"), rolling on the 15th or the
    month end, its coupon in 1/8 % steps up to 8 %, its market date anywhere in its life."""
    on_month_end = rng.random() < 0.5
    year, month = rng.randint(2000, 2045), rng.randint(1, 12)
    tenor = rng.choice(tenors)
    dated = month_end(year, month) if on_month_end else D(year, month, 15)
    maturity = month_end(year + tenor, month) if on_month_end else D(year + tenor, month, 15)
    first_coupon = None
    if kind == "stub":
        maturity -= datetime.timedelta(days=rng.randint(1, 170))
    elif kind == "first":
        # Issued off the cycle. QuantLib finds the notional period before a long first coupon
        # by plain date arithmetic, without the month-end rule, so long first coupons are
        # drawn on mid-month cycles only.
        first_coupon = dated
        dated = first_coupon - datetime.timedelta(
            days=rng.randint(1, 170 if on_month_end else 340))
    coupon = rng.randint(1, 64) / 800
    market = dated + datetime.timedelta(days=rng.randint(0, (maturity - dated).days - 3))
    return (kind, dated, first_coupon, maturity, on_month_end, coupon, market,
            rng.uniform(0.001, 0.09))


# Curves. Every curve instrument settles on its market date (lag 0D) and counts ACT/365F, the
# curve's own day count, so each flow time is exactly the curve's time to that payment.

CURVE_DATE = D(2024, 6, 3)  # a Monday
CURVE_CAL = "NO_HOL"
BILL_MONTHS = (3, 6, 12)
BOND_YEARS = (2, 3, 5, 7, 10, 15, 20, 30)


def months_after(day, months):
    """The same day of the month `months` later; every day used here exists in every month."""
    month = day.month - 1 + months
    return day.replace(year=day.year + month // 12, month=month % 12 + 1)


def curve_bill(maturity, **terms):
    """A bill as curve instruments are built, quoted by price."""
    terms = {"issue": D(2024, 3, 1), "dcm": tdate.DCM.ACT_365F, "calendar": CURVE_CAL,
             "quote": 0.99, "quote_type": rates.QuoteType.PRICE, **terms}
    return make_bill(maturity=maturity, **terms)


def curve_bond(maturity, coupon, **terms):
    """A semiannual bond as curve instruments are built, quoted by dirty price and dated four
    months before the curve date, so that it carries accrued interest."""
    terms = {"dated": months_after(CURVE_DATE, -4), "dcm": tdate.DCM.ACT_365F,
             "calendar": CURVE_CAL, "quote_type": rates.QuoteType.DIRTY_PRICE, **terms}
    return make_bond(maturity=maturity, coupon=coupon, **terms)


def curve_context(*, market_date=CURVE_DATE, method=None, max_evaluations=MAX_EVALUATIONS,
                  tolerance=TOLERANCE, **options):
    """A context for curve fits, holding the default calendar under the curve instruments' name
    (`options` as CalibrationConfig's keyword options)."""
    return make_ctx(market_date, CURVE_CAL, method=method, max_evaluations=max_evaluations,
                    tolerance=tolerance, **options)


def exact_price(instrument, truth, kind, face=FACE):
    """Dirty price per unit of `face` of the instrument's own flows on the NSS model `truth`."""
    flows = instrument._flows(curve_context())
    return sum(truth._df(t, kind) * amount for _, t, amount in flows) / face


def treasury_ladder(truth):
    """Treasury-like bills of BILL_MONTHS and bonds of BOND_YEARS, coupons near the NSS model
    `truth`'s rate at their maturity (in eighths of a per cent)."""
    instruments = [curve_bill(months_after(CURVE_DATE, months)) for months in BILL_MONTHS]
    for years in BOND_YEARS:
        coupon = max(round(truth._spot_rate(years) * 800) / 800, 0.00125)
        instruments.append(curve_bond(months_after(CURVE_DATE, 12 * years - 4), coupon))
    return instruments


def exact_market(truth, kind=CONTINUOUS, instruments=None, *, face=FACE, alternate_clean=False):
    """Curve instruments (by default the `treasury_ladder` of `truth`) quoted at their exact prices
    off the NSS model `truth`: bills by price, bonds by dirty price or, with `alternate_clean`,
    those at odd positions by clean price. `face` is the instruments' face value."""
    instruments = treasury_ladder(truth) if instruments is None else instruments
    for position, instrument in enumerate(instruments):
        price = exact_price(instrument, truth, kind, face)
        if isinstance(instrument, rates.Bill):
            instrument._set_quote(price, rates.QuoteType.PRICE)
        elif alternate_clean and position % 2:
            instrument._set_quote(price - instrument._accrued_interests(curve_context()),
                                  rates.QuoteType.CLEAN_PRICE)
        else:
            instrument._set_quote(price, rates.QuoteType.DIRTY_PRICE)
    return instruments


def nss_curve(instruments, seed=(0.03, -0.01, 0.0, 0.0, 1.0, 5.0), kind=CONTINUOUS,
              dcm=tdate.DCM.ACT_365F, **options):
    return rates.NSSBondCurve("GOV", CURVE_DATE, rates.NielsonSiegelSvenssonModel(*seed), dcm,
                              instruments, kind, **options)


def run_together(*jobs):
    """Runs each job on its own thread, all released at once: their results in order, or the
    first failure re-raised in the calling thread."""
    start = threading.Barrier(len(jobs))
    results = [None] * len(jobs)
    failures = []

    def run(k):
        start.wait()
        try:
            results[k] = jobs[k]()
        except BaseException as error:  # noqa: BLE001 - handed to the calling thread
            failures.append(error)

    threads = [threading.Thread(target=run, args=(k,)) for k in range(len(jobs))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if failures:
        raise failures[0]
    return results


def registered_classes():
    """Every class the module registers, submodule by submodule, by name."""
    return [value for module in (tarnbeck.date, tarnbeck.rates, tarnbeck.core)
            for _, value in sorted(vars(module).items()) if isinstance(value, type)]
