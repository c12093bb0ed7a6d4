"""Builders shared by the tests: a context, a bill, a bond and a reference NSS spot rate.

Each builder has the reference terms as defaults and takes any of them as a keyword, so a test
names only what it varies."""

import datetime
import math

from tarnbeck import core, rates
from tarnbeck import date as tdate

D = datetime.date
CAL = "CAL"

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


def make_ctx(market_date, *calendar_names, max_evaluations=MAX_EVALUATIONS, tolerance=TOLERANCE):
    """A context holding a default (Saturday-Sunday, no holidays) calendar under each name given."""
    ctx = core.EvaluationContext(market_date, core.CalibrationConfig(max_evaluations, tolerance))
    if calendar_names:
        ctx.set_calendars({name: tdate.HolidayCalendar() for name in calendar_names})
    return ctx


def bill_arguments(
    *,
    issuer="TREASURY",
    currency="EUR",
    issue=BILL_ISSUE,
    maturity=BILL_MATURITY,
    bdc=tdate.BDC.FOLLOWING,
    dcm=tdate.DCM.ACT_360,
    calendar=CAL,
    quote=0.05,
    quote_type=rates.QuoteType.RATE,
    face=FACE,
    lag="0D",
):
    """The constructor arguments of a discount bill, in order; the reference bill is quoted at a
    5% discount rate."""
    return (issuer, currency, issue, maturity, bdc, dcm, calendar, quote, quote_type, face,
            tdate.Tenor(lag))


def make_bill(**terms):
    """A discount bill: the reference one, with any of `bill_arguments`' terms overridden."""
    return rates.Bill(*bill_arguments(**terms))


def bond_arguments(
    *,
    issuer="TREASURY",
    currency="EUR",
    dated=BOND_DATED,
    maturity=BOND_MATURITY,
    issue=None,
    bdc=tdate.BDC.FOLLOWING,
    dcm=tdate.DCM.ACT_360,
    calendar=CAL,
    quote=1.0,
    coupon=BOND_COUPON,
    quote_type=rates.QuoteType.CLEAN_PRICE,
    face=FACE,
    lag="0D",
    pay_freq="6M",
    yield_calc_type=rates.YieldCalcType.STREET,
):
    """The constructor arguments of a fixed-coupon bond, in order, issued on its dated date
    unless `issue` says otherwise; the reference bond is quoted at par clean."""
    return (issuer, currency, dated if issue is None else issue, dated, maturity, bdc, dcm,
            calendar, quote, coupon, quote_type, face, tdate.Tenor(lag), tdate.Tenor(pay_freq),
            yield_calc_type)


def make_bond(**terms):
    """A fixed-coupon bond: the reference one, with any of `bond_arguments`' terms overridden."""
    return rates.Bond(*bond_arguments(**terms))


def replaced(arguments, position, value):
    """`arguments` as a list, with the one at `position` replaced by `value`."""
    return [*arguments[:position], value, *arguments[position + 1:]]


def nss_spot_rate(params, t):
    """The Nelson-Siegel-Svensson spot rate at `t` years (t > 0), written out term by term and
    summed in the model's own grouping, so that it agrees with the model to the last bit."""
    beta0, beta1, beta2, beta3, tau1, tau2 = params
    x1 = t / tau1
    x2 = t / tau2
    e1 = math.exp(-x1)
    e2 = math.exp(-x2)
    slope = (1 - e1) / x1
    curvature = slope - e1
    second_curvature = (1 - e2) / x2 - e2
    return ((beta0 + beta1 * slope) + beta2 * curvature) + beta3 * second_curvature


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


def curve_context(max_evaluations=MAX_EVALUATIONS, tolerance=TOLERANCE, market_date=CURVE_DATE):
    """A context for curve fits, holding the default calendar under the curve instruments' name."""
    return make_ctx(market_date, CURVE_CAL, max_evaluations=max_evaluations, tolerance=tolerance)


def exact_price(instrument, truth, kind):
    """Dirty price per unit of face of the instrument's own flows on the NSS model `truth`."""
    flows = instrument._flows(curve_context())
    return sum(truth._df(t, kind) * amount for _, t, amount in flows) / FACE


def exact_market(truth, kind=rates.DiscountingType.CONTINUOUS, bill_months=BILL_MONTHS,
                 bond_years=BOND_YEARS):
    """Treasury-like bills and bonds priced exactly off the NSS model `truth`, coupons near the
    model's rate at their maturity (in eighths of a per cent)."""
    instruments = [curve_bill(months_after(CURVE_DATE, months)) for months in bill_months]
    for years in bond_years:
        coupon = max(round(truth._spot_rate(years) * 800) / 800, 0.00125)
        instruments.append(curve_bond(months_after(CURVE_DATE, 12 * years - 4), coupon))
    for instrument in instruments:
        quote_type = (rates.QuoteType.PRICE if isinstance(instrument, rates.Bill)
                      else rates.QuoteType.DIRTY_PRICE)
        instrument._set_quote(exact_price(instrument, truth, kind), quote_type)
    return instruments


def nss_curve(instruments, seed=(0.03, -0.01, 0.0, 0.0, 1.0, 5.0),
              kind=rates.DiscountingType.CONTINUOUS, dcm=tdate.DCM.ACT_365F):
    return rates.NSSBondCurve("GOV", CURVE_DATE, rates.NielsonSiegelSvenssonModel(*seed), dcm,
                              instruments, kind)
