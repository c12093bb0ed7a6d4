"""The fuzzed entries: for each public entry of the module, a strategy that draws plain terms
(dates, numbers, texts, enumeration values) and a check that builds the objects from them, calls
the entry and asserts only what must hold whatever the input:

- the call returns, or raises one of the exception types documented for it (TypeError for
  arguments that do not convert, ValueError and RuntimeError for what the library refuses,
  IndexError for a tenor count beyond 32 bits);
- what it returns is finite where the inputs make a finite answer possible, and consistent with
  itself: a solved yield reprices its quote, a price from a rate gives that rate back.

Terms are plain data so that `fuzz.py` can write each one down before the call: when a call
crashes the process, the last terms written are the reproducer.
"""

import copy
import datetime
import inspect
import math
import pickle
import sys
from pathlib import Path

from hypothesis import assume
from hypothesis import strategies as st

import tarnbeck
from tarnbeck import core, rates
from tarnbeck import date as tdate

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python"))
from builders import CAL, bill_arguments, bond_arguments, make_ctx  # noqa: E402

D = datetime.date
# OverflowError: a result date beyond what datetime.date holds (0001-01-01 to 9999-12-31).
DOCUMENTED = (TypeError, ValueError, RuntimeError, OverflowError)
# A tenor whose count does not fit 32 bits fails in the standard library's parsing.
TENOR_ERRORS = (ValueError, IndexError)
# What pickling or copying an object that does not support it may raise.
NOT_PICKLABLE = (TypeError, pickle.PicklingError, copy.Error)
NAN, INF = math.nan, math.inf
PROTOCOLS = list(range(pickle.HIGHEST_PROTOCOL + 1))

MIN_DATE, MAX_DATE = D(1, 1, 1), D(9999, 12, 31)
EDGE_DATES = [MIN_DATE, D(1, 1, 2), D(1, 12, 31), D(2, 1, 1), D(1582, 10, 15), D(1900, 2, 28),
              D(1970, 1, 1), D(2000, 2, 29), D(2024, 2, 29), D(2024, 6, 3), D(9998, 12, 31),
              D(9999, 12, 30), MAX_DATE]


class DateSubclass(datetime.date):
    """A date subclass, which every date argument accepts."""


def date_arguments():
    """A day anywhere in the range, mostly in the decades instruments live in, sometimes at the
    ends of the range, sometimes as a `datetime` or a date subclass."""
    day = st.one_of(st.dates(D(1990, 1, 1), D(2070, 12, 31)), st.sampled_from(EDGE_DATES),
                    st.dates(MIN_DATE, MAX_DATE))
    return st.one_of(
        day, day,
        st.builds(lambda d, h: datetime.datetime(d.year, d.month, d.day, h), day,
                  st.integers(0, 23)),
        st.builds(lambda d: DateSubclass(d.year, d.month, d.day), day))


def numbers():
    """Rates, prices, huge and tiny magnitudes, signed zeros and the non-finite values."""
    return st.one_of(
        st.floats(-0.1, 0.3), st.floats(0.5, 1.5),
        st.sampled_from([0.0, -0.0, 1.0, 100.0, 1e-12, -1e-12, 5e-324, 1e300, -1e300, 1.7e308,
                         NAN, INF, -INF]),
        st.floats(allow_nan=True, allow_infinity=True))


TENOR_EDGES = ["0D", "1D", "2D", "1W", "2W", "1M", "3M", "6M", "12M", "1Y", "-1Y", "-6M", "0M",
               "007W", "2147483647D", "-2147483648Y", "2147483648D", "", "1Y6M", "M", "3",
               " 3M", "3M ", "\x00", "3M\x00", "\uff13M", "9" * 40 + "D", "1e3D", "+3M"]


def tenor_texts():
    return st.one_of(st.sampled_from(TENOR_EDGES),
                     st.from_regex(r"-?[0-9]{1,5}[YMWDymwd]", fullmatch=True),
                     st.text(max_size=12))


def enum_values(enum):
    """A member, or a value no member has (the enumerations take any 32-bit value)."""
    members = [int(member) for member in enum.__members__.values()]
    return st.one_of(st.sampled_from(members), st.sampled_from(members),
                     st.integers(-3, max(members) + 3), st.sampled_from([-(2**31), 2**31 - 1]))


def contexts():
    """(market date, {name: calendar terms}, evaluation limit, tolerance): the instruments'
    calendar is usually there (plain or with holidays and weekend days), sometimes missing."""
    default = st.just({CAL: ("default",)})
    built = st.builds(lambda terms: {CAL: terms}, calendar_terms())
    calendars = st.one_of(default, default, built, st.just({}), st.just({"OTHER": ("default",)}))
    return st.tuples(date_arguments(), calendars, st.integers(-2, 300), numbers(),
                      calibration_methods())


def calibration_methods():
    """None for the default fit, else a method's value (members and values none has)."""
    if not hasattr(core, "CalibrationMethod"):
        return st.none()
    return st.one_of(st.none(), enum_values(core.CalibrationMethod))


def build_context(terms):
    market_date, calendars, max_evaluations, tolerance, *method = terms
    if method and method[0] is not None:
        config = core.CalibrationConfig(max_evaluations, tolerance,
                                        method=core.CalibrationMethod(method[0]))
        ctx = core.EvaluationContext(market_date, config)
    else:
        ctx = make_ctx(market_date, max_evaluations=max_evaluations, tolerance=tolerance)
    built = {name: build_calendar(description) for name, description in calendars.items()}
    ctx.set_calendars({name: c for name, c in built.items() if c is not None})
    return ctx


def call(function, *args, allowed=DOCUMENTED):
    """The result of `function(*args)`, or None when it raises one of `allowed`; anything else
    propagates and fails the entry."""
    try:
        return function(*args)
    except allowed:
        return None


def is_real(value):
    return isinstance(value, float) and math.isfinite(value)


def finite_terms(*values):
    return all(isinstance(v, (int, float)) and math.isfinite(v) for v in values)


# ---------------------------------------------------------------------------------------------
# date


def check_tenor(text):
    tenor = call(tdate.Tenor, text, allowed=TENOR_ERRORS)
    if tenor is not None:
        # Whatever parses must be usable.
        call(tdate.add_tenor, D(2024, 6, 3), tenor, tdate.HolidayCalendar(), tdate.BDC.NO_ADJ)


class TenorSubclass(tdate.Tenor):
    """A tenor subclass, which every tenor argument accepts."""


class CalendarSubclass(tdate.HolidayCalendar):
    """A calendar subclass with attributes of its own."""


def check_add_tenor(terms):
    day, text, bdc, subclasses = terms
    tenor = call(TenorSubclass if subclasses else tdate.Tenor, text, allowed=TENOR_ERRORS)
    assume(tenor is not None)
    calendar = CalendarSubclass() if subclasses else tdate.HolidayCalendar()
    result = call(tdate.add_tenor, day, tenor, calendar, tdate.BDC(bdc))
    assert result is None or type(result) is D


def check_year_frac(terms):
    start, end, dcm = terms
    fraction = call(tdate.year_frac, start, end, tdate.DCM(dcm))
    if fraction is None:
        return
    assert is_real(fraction)
    # Actual over a fixed year: reversing the dates only turns the sign.
    if tdate.DCM(dcm) in (tdate.DCM.ACT_360, tdate.DCM.ACT_365F):
        assert tdate.year_frac(end, start, tdate.DCM(dcm)) == -fraction


# ---------------------------------------------------------------------------------------------
# date: calendars


WEEKDAY_VALUES = st.one_of(st.integers(-2, 8), st.sampled_from([0, 6]))
HOLIDAY_CONTAINERS = ["list", "tuple", "set", "generator", "with-none", "str"]


@st.composite
def calendar_terms(draw):
    """("default",), ("built", name, holidays, container, weekend or None) or
    ("market", market, start year, end year)."""
    kind = draw(st.sampled_from(["default", "built", "built", "market"]))
    if kind == "default":
        return ("default",)
    if kind == "market":
        start = draw(st.one_of(st.integers(1990, 2040), st.sampled_from([1, 1900, 9999, -1])))
        return ("market", draw(st.sampled_from(["US", "UK", "TARGET", "us", "", "XX", "\x00"])),
                start, start + draw(st.one_of(st.integers(0, 5), st.integers(-2, 40))))
    holidays = draw(st.lists(date_arguments(), max_size=12))
    if draw(st.booleans()):
        # A run of consecutive closing days, which rolling has to walk through.
        first = draw(date_arguments())
        holidays += [_shifted(first, k) for k in range(draw(st.integers(1, 400)))]
    weekend = draw(st.one_of(st.none(), st.lists(WEEKDAY_VALUES, max_size=8)))
    return ("built", draw(st.text(max_size=8)), holidays,
            draw(st.sampled_from(HOLIDAY_CONTAINERS)), weekend)


def build_calendar(terms):
    """The calendar the terms describe, or None where building it raised a documented error
    (ImportError where the optional holidays package is missing)."""
    if terms[0] == "default":
        return tdate.HolidayCalendar()
    if terms[0] == "market":
        if not hasattr(tdate, "market_calendar"):
            return None
        return call(tdate.market_calendar, *terms[1:], allowed=DOCUMENTED + (ImportError,))
    if not hasattr(tdate, "Weekday"):
        return None  # a module without calendars built from dates
    _, name, holidays, container, weekend = terms
    days = {"list": list, "tuple": tuple, "set": set, "generator": iter,
            "with-none": lambda h: [*h, None], "str": lambda h: "2024-06-03"}[container](holidays)
    if weekend is None:
        return call(tdate.HolidayCalendar, name, days)
    weekdays = [tdate.Weekday(v) if 0 <= v <= 6 and v % 2 else v for v in weekend]
    return call(lambda: tdate.HolidayCalendar(name, days, weekend=weekdays))


def check_calendar(terms):
    calendar_description, days, bdc = terms
    calendar = build_calendar(calendar_description)
    if calendar is None:
        return
    for day in days:
        rolled = call(tdate.add_tenor, day, tdate.Tenor("0D"), calendar, tdate.BDC(bdc))
        assert rolled is None or type(rolled) is D
        later = call(tdate.add_tenor, day, tdate.Tenor("1M"), calendar, tdate.BDC(bdc))
        assert later is None or type(later) is D
    if calendar_description[0] != "default":
        holidays = calendar.holidays
        assert list(holidays) == sorted(set(holidays))
        assert calendar == copy.deepcopy(calendar) and hash(calendar) == hash(copy.copy(calendar))
        for protocol in PROTOCOLS:
            assert pickle.loads(pickle.dumps(calendar, protocol)) == calendar


# ---------------------------------------------------------------------------------------------
# core


def dict_of_calendars():
    keys = st.one_of(st.text(max_size=6), st.sampled_from([CAL, "", "NO_HOL", "東京"]))
    return st.one_of(st.dictionaries(keys, st.just("calendar"), max_size=4),
                     st.sampled_from(["not-a-dict", "none-value", "int-key", "pairs"]))


def check_context(terms):
    (market_date, max_evaluations, tolerance), calendars, lookups = terms
    config = call(core.CalibrationConfig, max_evaluations, tolerance)
    assert config is not None  # any 32-bit int and any float are settings
    ctx = core.EvaluationContext(market_date, config)
    assert ctx.market_date == D(market_date.year, market_date.month, market_date.day)
    if calendars == "not-a-dict":
        argument = [(CAL, tdate.HolidayCalendar())]
    elif calendars == "none-value":
        argument = {CAL: None}
    elif calendars == "int-key":
        argument = {1: tdate.HolidayCalendar()}
    elif calendars == "pairs":
        argument = ((CAL, tdate.HolidayCalendar()),)
    else:
        argument = {name: tdate.HolidayCalendar() for name in calendars}
    call(ctx.set_calendars, argument)
    for name in lookups:
        call(ctx.get_calendar, name)
    call(ctx.get_calendars, list(lookups))
    call(ctx.get_calendars, tuple(lookups))
    call(ctx.get_calendars, [*lookups, None])
    ctx.get_calibration_config()


# ---------------------------------------------------------------------------------------------
# rates: instruments


@st.composite
def bill_terms(draw):
    issue = draw(date_arguments())
    span = draw(st.one_of(st.integers(-30, 400), st.integers(-400, 3660), st.just(None)))
    maturity = draw(date_arguments()) if span is None else _shifted(issue, span)
    return {
        "issue": issue, "maturity": maturity,
        "bdc": draw(enum_values(tdate.BDC)), "dcm": draw(enum_values(tdate.DCM)),
        "quote": draw(numbers()), "quote_type": draw(enum_values(rates.QuoteType)),
        "face": draw(numbers()), "lag": draw(st.one_of(st.sampled_from(["0D", "1D", "2D", "-1D"]),
                                                      tenor_texts())),
    }


def _shifted(day, days):
    try:
        return day + datetime.timedelta(days=days)
    except OverflowError:
        return day


PAY_FREQS = ["1M", "3M", "6M", "12M", "1Y", "2Y", "13M", "2W", "1W", "7D", "1D", "0M", "0Y",
             "-6M", "-1Y"]


@st.composite
def bond_terms(draw):
    dated = draw(date_arguments())
    pay_freq = draw(st.sampled_from(PAY_FREQS))
    # Day and week periods over long spans make schedules of millions of rows: keep them short.
    longest = 30 * 366 if pay_freq[-1] in "DW" else 120 * 366
    span = draw(st.one_of(st.integers(-400, longest), st.sampled_from([0, 1, -1]),
                          st.integers(28, 40 * 366)))
    maturity = _shifted(dated, span)
    return {
        "dated": dated, "maturity": maturity,
        "issue": draw(st.one_of(st.none(), date_arguments())),
        "bdc": draw(enum_values(tdate.BDC)), "dcm": draw(enum_values(tdate.DCM)),
        "quote": draw(numbers()), "coupon": draw(st.one_of(st.floats(0, 0.15), numbers())),
        "quote_type": draw(enum_values(rates.QuoteType)),
        "face": draw(numbers()), "lag": draw(st.sampled_from(["0D", "1D", "2D", "1W", "-1D"])),
        "pay_freq": pay_freq, "yield_calc_type": draw(enum_values(rates.YieldCalcType)),
        "end_of_month": draw(st.booleans()),
        # Mostly inside the bond, sometimes on or before its dated date or after maturity.
        "first_coupon": draw(st.one_of(st.none(), st.integers(-40, 400).map(
            lambda days: _shifted(dated, days)))),
    }


def build_bill(terms, cls=rates.Bill):
    terms = dict(terms, bdc=tdate.BDC(terms["bdc"]), dcm=tdate.DCM(terms["dcm"]),
                 quote_type=rates.QuoteType(terms["quote_type"]))
    try:
        arguments = bill_arguments(**terms)
    except TENOR_ERRORS:
        return None
    return call(cls, *arguments)


def build_bond(terms, cls=rates.Bond):
    terms = dict(terms, bdc=tdate.BDC(terms["bdc"]), dcm=tdate.DCM(terms["dcm"]),
                 quote_type=rates.QuoteType(terms["quote_type"]),
                 yield_calc_type=rates.YieldCalcType(terms["yield_calc_type"]))
    options = {"end_of_month": terms.pop("end_of_month", False),
               "first_coupon_date": terms.pop("first_coupon", None)}
    return call(lambda: cls(*bond_arguments(**terms), **options))


def check_instrument_common(instrument, ctx):
    for getter in ("_get_issuer", "_get_currency", "_get_issue_date", "_get_maturity_date",
                   "_get_bdc", "_get_dcm", "_get_calendar", "_get_quote", "_get_quote_type",
                   "_get_settlement_lag"):
        getattr(instrument, getter)()
    schedule = call(instrument._schedule, ctx)
    for row in schedule or []:
        assert len(row) == 5 and type(row[2]) is int
    flows = call(instrument._flows, ctx)
    for flow in flows or []:
        assert len(flow) == 3
    call(instrument._get_settlement_date, ctx)


def instrument_and_context(build, description, ctx_terms):
    """The instrument and the context, the instrument's common face checked; (None, None) where
    the terms build no instrument."""
    instrument = build(description)
    if instrument is None:
        return None, None
    ctx = build_context(ctx_terms)
    check_instrument_common(instrument, ctx)
    return instrument, ctx


def check_bill(terms):
    bill_description, ctx_terms = terms
    bill, ctx = instrument_and_context(build_bill, bill_description, ctx_terms)
    if bill is None:
        return
    call(bill._set_quote, bill_description["quote"],
         rates.QuoteType(bill_description["quote_type"]))
    price = call(bill._price, ctx)
    rate = call(bill._discount_rate, ctx)
    quote, quote_type = bill_description["quote"], rates.QuoteType(bill_description["quote_type"])
    schedule = call(bill._schedule, ctx)
    if not schedule or not finite_terms(quote):
        return
    # Price and rate follow from the one period's year fraction: P = 1 - r t and
    # r = (1 - P) / (P t) (the price in the denominator, so the two are not inverses).
    t = schedule[0][3]
    if quote_type == rates.QuoteType.RATE and price is not None:
        assert _close(price, 1 - quote * t), (price, quote, t)
    if quote_type == rates.QuoteType.PRICE and rate is not None and quote * t != 0:
        assert _close(rate, (1 - quote) / (quote * t)), (rate, quote, t)


def _close(value, expected):
    return (math.isnan(value) and math.isnan(expected)) or value == expected or math.isclose(
        value, expected, rel_tol=1e-12, abs_tol=1e-300)


def check_bond(terms):
    bond_description, ctx_terms = terms
    bond, ctx = instrument_and_context(build_bond, bond_description, ctx_terms)
    if bond is None:
        return
    bond._get_dated_date()
    bond._get_coupon_rate()
    bond._get_pay_freq()
    accrued = call(bond._accrued_interests, ctx)
    dirty = call(bond._dirty_price, ctx)
    clean = call(bond._clean_price, ctx)
    for value in (accrued, dirty, clean):
        assert value is None or isinstance(value, float)
    if None not in (dirty, clean, accrued) and finite_terms(dirty, clean, accrued):
        # One of the two prices is the other plus or minus the accrued interest, rounded once:
        # the difference is exact to the rounding of the largest of the three.
        scale = max(1.0, abs(dirty), abs(clean), abs(accrued))
        assert math.isclose(dirty - accrued, clean, rel_tol=1e-9, abs_tol=1e-12 * scale)


def price_at(bond_description, rate, quote_type, ctx):
    """The bond's clean or dirty price at the yield `rate`, or None."""
    twin = build_bond(dict(bond_description, quote=rate, quote_type=int(rates.QuoteType.RATE)))
    if twin is None:
        return None
    return call(twin._clean_price if quote_type == rates.QuoteType.CLEAN_PRICE
                else twin._dirty_price, ctx)


def check_bond_yield(terms):
    """The yield solve: whatever yield comes back reprices the quote it was solved from; a quote
    priced from a yield (so a yield exists) is solved."""
    bond_description, ctx_terms, from_yield = terms
    ctx = build_context(ctx_terms)
    quote_type = rates.QuoteType(bond_description["quote_type"])
    priced = quote_type in (rates.QuoteType.CLEAN_PRICE, rates.QuoteType.DIRTY_PRICE)
    exists = False
    if from_yield is not None and priced:
        price, nearby = (price_at(bond_description, rate, quote_type, ctx)
                         for rate in (from_yield, from_yield + 0.01))
        # A yield exists for a quote a market could give: a plain coupon (none, or 1 bp to
        # 25%), a positive price not far beyond par (there the solver's tolerance falls below
        # the spacing of doubles), a price that moves with the yield (the current yield of a
        # bond without coupons does not), and flows left after settlement.
        coupon = bond_description["coupon"]
        exists = ((coupon == 0 or 1e-4 <= coupon <= 0.25) and price is not None
                  and 1e-3 <= price <= 1e4 and nearby != price
                  and bool(call(build_bond(bond_description)._schedule, ctx)))
        if price is not None:
            bond_description = dict(bond_description, quote=price)
    bond = build_bond(bond_description)
    if bond is None:
        return
    try:
        solved = bond._yield(ctx)
    except DOCUMENTED as error:
        assert not exists, f"a yield ({from_yield}) gives this price, yet the solve failed: {error}"
        return
    if not math.isfinite(solved) or not priced:
        return
    twin = build_bond(dict(bond_description, quote=solved, quote_type=int(rates.QuoteType.RATE)))
    repriced = call(twin._clean_price if quote_type == rates.QuoteType.CLEAN_PRICE
                    else twin._dirty_price, ctx)
    if repriced is not None:
        quote = bond_description["quote"]
        # The solver stops within 1e-9 of the target price (relative for prices below 1). A
        # clean quote is solved as a dirty price and repriced back through the accrued interest,
        # so a huge accrued interest adds its own rounding (a few of its last bits).
        accrued = call(bond._accrued_interests, ctx)
        rounding = 1e-15 * abs(accrued) if accrued is not None and math.isfinite(accrued) else 0.0
        assert math.isclose(repriced, quote, rel_tol=1e-7, abs_tol=max(1e-8, rounding)), (
            solved, repriced, quote)


# ---------------------------------------------------------------------------------------------
# rates: the NSS model and curve


def model_terms():
    moderate = st.tuples(*[st.floats(-0.2, 0.2)] * 4, *[st.floats(0.01, 50.0)] * 2)
    wild = st.tuples(*[numbers()] * 6)
    return st.one_of(moderate, moderate, wild)


# The loadings (1 - exp(-x)) / x are computed as written, so a time whose t / tau underflows to
# zero (t below about 1e-323) gives 0 / 0 = NaN, and below about 1e-16 the loadings lose their
# digits. Times of instruments are whole days; only a direct `_spot_rate` call reaches this.
# Finite results are required from this time up.
TINY_TIME = 1e-300


def check_model(terms):
    params, times, discounting = terms
    model = rates.NielsonSiegelSvenssonModel(*params)
    assert (model.beta0, model.beta1, model.beta2, model.beta3, model.tau1, model.tau2) == \
        params or not finite_terms(*params)
    moderate = all(abs(p) <= 0.2 for p in params[:4]) and all(0.01 <= p <= 50 for p in params[4:])
    for t in times:
        rate = call(model._spot_rate, t)
        df = call(model._df, t, rates.DiscountingType(discounting))
        if moderate and (t == 0 or TINY_TIME <= t <= 200):
            assert rate is None or is_real(rate), (params, t, rate)
            assert df is None or is_real(df), (params, t, df)


def model_times():
    return st.lists(st.one_of(st.floats(0, 60), st.sampled_from([0.0, -0.0, 1e-300, 1e300, NAN,
                                                                 INF, -INF, -1.0])),
                    max_size=4)


INSTRUMENT_LISTS = ["list", "tuple", "with-none", "empty", "on-demand", "generator", "str",
                    "lying-length", "subclass-instances"]


class FreshBill(rates.Bill):
    """A bill subclass with attributes of its own."""


class OnDemand:
    """A sequence that builds a new instrument each time an element is read, so that nothing but
    the reader holds it."""

    def __init__(self, build, count, lie=0):
        self.build, self.count, self.lie = build, count, lie

    def __len__(self):
        return self.count + self.lie

    def __getitem__(self, position):
        if position >= self.count:
            raise IndexError(position)
        return self.build(position)


def instrument_sequence(kind, bills, bonds):
    """The curve's instruments handed over in one of the ways a caller may."""
    if kind == "on-demand":
        return OnDemand(lambda i: build_bill(bills[i]) if i < len(bills) else build_bond(
            bonds[i - len(bills)]), len(bills) + len(bonds))
    if kind == "lying-length":
        return OnDemand(lambda i: build_bill(bills[i % len(bills)]) if bills else None,
                        len(bills), lie=3)
    instruments = [build_bill(t) for t in bills] + [build_bond(t) for t in bonds]
    if kind == "subclass-instances":
        instruments = [build_bill(t, FreshBill) for t in bills] + instruments[len(bills):]
    instruments = [i for i in instruments if i is not None]
    if kind == "tuple":
        return tuple(instruments)
    if kind == "with-none":
        return [*instruments, None]
    if kind == "empty":
        return []
    if kind == "generator":
        return (instrument for instrument in instruments)
    if kind == "str":
        return "instruments"
    return instruments


CURVE_BILL = {"issue": D(2024, 3, 1), "bdc": 1, "dcm": 3, "quote_type": int(rates.QuoteType.PRICE),
              "face": 1.0, "lag": "0D"}
CURVE_BOND = {"issue": None, "bdc": 1, "dcm": 3, "quote_type": int(rates.QuoteType.DIRTY_PRICE),
              "face": 1.0, "lag": "0D", "pay_freq": "6M",
              "yield_calc_type": int(rates.YieldCalcType.STREET)}


@st.composite
def curve_terms(draw, kinds=tuple(k for k in INSTRUMENT_LISTS if k != "on-demand")):
    curve_date = draw(st.one_of(st.just(D(2024, 6, 3)), date_arguments()))
    bills = [dict(CURVE_BILL, maturity=_shifted(curve_date, draw(st.integers(-10, 400))),
                  quote=draw(st.one_of(st.floats(0.9, 1.01), numbers())))
             for _ in range(draw(st.integers(0, 4)))]
    bonds = [dict(CURVE_BOND, dated=_shifted(curve_date, -draw(st.integers(0, 300))),
                  maturity=_shifted(curve_date, draw(st.integers(200, 30 * 366))),
                  coupon=draw(st.floats(0, 0.08)),
                  quote=draw(st.one_of(st.floats(0.8, 1.2), numbers())))
             for _ in range(draw(st.integers(0, 6)))]
    return {
        "curve_date": curve_date, "model": draw(model_terms()),
        "dcm": draw(enum_values(tdate.DCM)), "kind": draw(st.sampled_from(kinds)),
        "discounting": draw(enum_values(rates.DiscountingType)),
        "bills": bills, "bonds": bonds,
        "context": (draw(st.one_of(st.just(curve_date), date_arguments())),
                    {"NO_HOL": ("default",), CAL: ("default",)}, draw(st.integers(-1, 200)),
                    1e-6, draw(calibration_methods())),
        "queries": draw(st.lists(date_arguments(), min_size=1, max_size=3)),
        "new_quotes": draw(st.one_of(st.none(), st.lists(st.tuples(numbers(), enum_values(
            rates.QuoteType)), max_size=12))),
    }


def build_curve(terms):
    instruments = instrument_sequence(terms["kind"], terms["bills"], terms["bonds"])
    # A sequence that claims more elements than it gives raises its own IndexError while the
    # argument is read; the caller's error comes back unchanged.
    allowed = DOCUMENTED + (IndexError,) if terms["kind"] == "lying-length" else DOCUMENTED
    return call(rates.NSSBondCurve, "FUZZ", terms["curve_date"],
                rates.NielsonSiegelSvenssonModel(*terms["model"]), tdate.DCM(terms["dcm"]),
                instruments, rates.DiscountingType(terms["discounting"]), allowed=allowed)


def check_curve(terms):
    curve = build_curve(terms)
    if curve is None:
        return
    ctx = build_context(terms["context"])
    for day in terms["queries"]:
        for query in (curve._get_spot_rate, curve._get_df):
            value = call(query, ctx, day)
            assert value is None or isinstance(value, float)
        call(curve._get_fwd, ctx, terms["queries"][0], day)
    check_curve_state(curve, ctx)
    if terms["new_quotes"] is not None:
        quotes = [(quote, rates.QuoteType(kind)) for quote, kind in terms["new_quotes"]]
        call(curve._set_quotes, quotes)
        call(curve._get_spot_rate, ctx, terms["queries"][0])
        check_curve_state(curve, ctx)


def check_curve_state(curve, ctx):
    """What a curve says of its fit agrees with itself: a report's errors are its market less
    its model prices, and its summary figures are theirs."""
    if not hasattr(curve, "fit_report"):
        return
    calibrated = curve.calibrated
    assert isinstance(calibrated, bool) and isinstance(curve.model,
                                                       rates.NielsonSiegelSvenssonModel)
    report = call(curve.fit_report, ctx)
    if report is None:
        return
    market, model, errors = report.market_prices, report.model_prices, report.price_errors
    assert len(market) == len(model) == len(errors)
    assert isinstance(report.converged, bool) and isinstance(report.message, str)
    assert isinstance(report.status, int) and isinstance(report.evaluations, int)
    assert isinstance(report.model, rates.NielsonSiegelSvenssonModel)
    finite = all(math.isfinite(v) for v in market + model + errors)
    if finite and errors:
        for error, quoted, fitted in zip(errors, market, model):
            assert math.isclose(error, quoted - fitted, rel_tol=1e-9, abs_tol=1e-12) or \
                math.isclose(error, fitted - quoted, rel_tol=1e-9, abs_tol=1e-12)
        assert math.isclose(report.max_abs_price_error, max(abs(e) for e in errors),
                            rel_tol=1e-12, abs_tol=1e-300)
        rms = math.sqrt(sum(e * e for e in errors) / len(errors))
        assert math.isclose(report.rms_price_error, rms, rel_tol=1e-9, abs_tol=1e-300)


# ---------------------------------------------------------------------------------------------
# rates: the array entry points, element for element against the single calls


def same(value, expected):
    """Equal to the last bit, NaN equal to NaN."""
    return value == expected or (math.isnan(value) and math.isnan(expected))


def scalar_or_error(function, *args):
    try:
        return function(*args), None
    except DOCUMENTED as error:
        return None, error


BOND_BATCHES = {"yields": "_yield", "dirty_prices": "_dirty_price",
                "clean_prices": "_clean_price"}


@st.composite
def bond_batch_terms(draw, functions=("dirty_prices", "clean_prices")):
    return {
        "function": draw(st.sampled_from(functions)),
        "bonds": draw(st.lists(bond_terms(), max_size=5)),
        "container": draw(st.sampled_from(["list", "tuple", "with-none", "on-demand",
                                           "object-array"])),
        "errors": draw(st.sampled_from(["raise", "nan", "nan", "ignore", ""])),
        "context": draw(contexts()),
    }


def check_bond_batch(terms):
    if not hasattr(rates, "yields"):
        return
    import numpy as np

    bonds = [build_bond(description) for description in terms["bonds"]]
    bonds = [bond for bond in bonds if bond is not None]
    container = terms["container"]
    argument = {"list": list, "tuple": tuple, "with-none": lambda b: [*b, None],
                "on-demand": lambda b: OnDemand(lambda i: bonds[i], len(b)),
                "object-array": lambda b: np.array(b + [None], dtype=object)[:-1]}[container](bonds)
    ctx = build_context(terms["context"])
    function = getattr(rates, terms["function"])
    try:
        values = function(argument, ctx, errors=terms["errors"])
    except DOCUMENTED as error:
        values, batch_error = None, error
    # An unknown error mode (ValueError) or a None among the bonds (TypeError) is refused
    # before any bond is valued.
    if terms["errors"] not in ("raise", "nan") or container == "with-none":
        assert values is None, values
        return
    singles = [scalar_or_error(getattr(bond, BOND_BATCHES[terms["function"]]), ctx)
               for bond in bonds]
    failures = [error for _, error in singles if error is not None]
    if terms["errors"] == "raise" and failures:
        assert values is None and type(batch_error) is type(failures[0]), (batch_error, failures)
        return
    assert values is not None, batch_error
    assert values.dtype == np.float64 and values.shape == (len(bonds),)
    for value, (single, error) in zip(values.tolist(), singles):
        assert math.isnan(value) if error is not None else same(value, single), (value, single)


@st.composite
def curve_array_terms(draw):
    terms = draw(curve_terms(kinds=("list",)))
    terms["form"] = draw(st.sampled_from(["datetime64[D]", "datetime64[M]", "datetime64[s]",
                                          "list", "tuple", "empty", "2-d", "with-nat"]))
    terms["more_queries"] = draw(st.lists(date_arguments(), max_size=4))
    return terms


def as_dates(days, form):
    import numpy as np

    plain = [D(d.year, d.month, d.day) for d in days]
    if form == "list":
        return list(days)
    if form == "tuple":
        return tuple(days)
    if form == "empty":
        return np.array([], dtype="datetime64[D]")
    if form == "2-d":
        return np.array([plain], dtype="datetime64[D]")
    if form == "with-nat":
        return np.array(plain + [None], dtype="datetime64[D]")
    return np.array(plain, dtype="datetime64[D]").astype(form)


def check_curve_arrays(terms):
    """The curve's array queries agree with its single queries, element for element."""
    curve = build_curve(terms)
    if curve is None or not hasattr(curve, "zero_rates"):
        return
    ctx = build_context(terms["context"])
    days = terms["queries"] + terms["more_queries"]
    dates = as_dates(days, terms["form"])
    # Exactly the forms a single date converts from give the single queries' answers.
    exact = terms["form"] in ("datetime64[D]", "list", "tuple", "empty")
    expected_days = [] if terms["form"] == "empty" else days
    for array_query, single_query in ((curve.zero_rates, curve._get_spot_rate),
                                      (curve.discount_factors, curve._get_df)):
        try:
            values = array_query(ctx, dates)
        except DOCUMENTED:
            continue
        assert values.shape == (len(dates),) or not exact
        if exact:
            for value, day in zip(values.tolist(), expected_days):
                single, _ = scalar_or_error(single_query, ctx, day)
                assert single is not None and same(value, single), (value, single, day)
    starts = dates
    try:
        values = curve.forward_rates(ctx, starts, dates)
    except DOCUMENTED:
        return
    if exact:
        for value, day in zip(values.tolist(), expected_days):
            single, _ = scalar_or_error(curve._get_fwd, ctx, day, day)
            assert single is not None and same(value, single), (value, single, day)


def check_model_arrays(terms):
    """The model's array queries agree with its single queries, element for element."""
    import numpy as np

    params, times, discounting, form = terms
    model = rates.NielsonSiegelSvenssonModel(*params)
    if not hasattr(model, "spot_rates"):
        return
    argument = {"array": lambda t: np.array(t, dtype=np.float64), "list": list,
                "ints": lambda t: np.array([int(x) for x in t if math.isfinite(x)
                                            and abs(x) < 1e9], dtype=np.int64),
                "2-d": lambda t: np.array([t], dtype=np.float64),
                "strings": lambda t: [str(x) for x in t]}[form](times)
    kind = rates.DiscountingType(discounting)
    for array_query, single in ((model.spot_rates, model._spot_rate),
                                (lambda a: model.discount_factors(a, kind),
                                 lambda t: model._df(t, kind))):
        try:
            values = array_query(argument)
        except DOCUMENTED:
            continue
        flat = [float(t) for t in np.asarray(argument, dtype=np.float64).ravel()]
        assert values.shape == (len(flat),) or form == "2-d"
        if form != "2-d":
            for value, t in zip(values.tolist(), flat):
                assert same(value, single(t)), (value, t)


# ---------------------------------------------------------------------------------------------
# Every class: objects whose __init__ never ran, pickling and copying


def public_classes():
    """Every class the module exposes, enumerations included, found by walking the submodules,
    so that a class added later is fuzzed without a change here."""
    found = []
    for submodule in (tdate, rates, core):
        for name, value in vars(submodule).items():
            if isinstance(value, type) and not name.startswith("_"):
                found.append(value)
    return found


def public_methods(cls):
    """Names of the callable attributes and properties a user may reach."""
    names = []
    for name, value in inspect.getmembers(cls):
        # Pickling and copying (__reduce_ex__, __getstate__, ...) have an entry of their own.
        if name.startswith("__") and name not in ("__repr__", "__str__", "__eq__", "__ne__",
                                                  "__hash__", "__int__", "__index__"):
            continue
        names.append(name)
    return names


def sample_arguments():
    """Arguments of the shapes the methods take: contexts, dates, numbers, enumerations, lists."""
    ctx = make_ctx(D(2024, 6, 3), CAL, "NO_HOL")
    return [(), (ctx,), (ctx, D(2025, 6, 3)), (ctx, D(2025, 6, 3), D(2026, 6, 3)), (1.0,),
            (1.0, rates.DiscountingType.CONTINUOUS), (0.99, rates.QuoteType.PRICE),
            ([(0.99, rates.QuoteType.PRICE)],), ("CAL",), (["CAL"],),
            ({"CAL": tdate.HolidayCalendar()},), (None,), (1,), ({},), (0,)]


def must_refuse(cls, name):
    """Whether `name` is a method or property that reads the native object: on an object whose
    __init__ never ran it must raise. Dunder methods (the interpreter's and the binding
    library's own) and class-level values (enumeration members) are exempt."""
    if name.startswith("__"):
        return False
    static = inspect.getattr_static(cls, name)
    return isinstance(static, property) or (callable(static) and not isinstance(static, type))


def check_uninitialised(terms):
    """An object made by __new__ alone: every method refuses it with a Python exception."""
    cls_index, name_index, argument_index, subclass = terms
    classes = public_classes()
    cls = classes[cls_index % len(classes)]
    if subclass and _subclassable(cls):
        cls = type("Sub" + cls.__name__, (cls,), {})
    instance = call(cls.__new__, cls)
    if instance is None:
        return
    names = public_methods(cls)
    name = names[name_index % len(names)]
    arguments = sample_arguments()
    arguments = arguments[argument_index % len(arguments)]
    refuse = must_refuse(cls, name)
    try:
        attribute = getattr(instance, name)
    except DOCUMENTED:
        return
    if not callable(attribute):
        # An enumeration's name is found by comparing members with the object, which an object
        # of a subclass never equals: "???" without reading the object.
        harmless = hasattr(cls, "__members__") and name == "name" and attribute == "???"
        assert not refuse or harmless, f"{cls.__name__}.{name} read {attribute!r} before __init__"
        return
    try:
        result = attribute(*arguments)
    except DOCUMENTED:
        return
    assert not refuse, f"{cls.__name__}.{name}{arguments!r} gave {result!r} before __init__"


def _subclassable(cls):
    try:
        type("Probe", (cls,), {})
        return True
    except TypeError:
        return False


def sample_objects():
    """One working instance of every class, built fresh, and the instruments' subclasses."""
    ctx = make_ctx(D(2024, 6, 3), CAL, "NO_HOL")
    bills = [rates.Bill(*bill_arguments(issue=D(2024, 3, 1), maturity=D(2024, 6 + k, 3),
                                        calendar="NO_HOL", quote=0.99 - 0.005 * k,
                                        quote_type=rates.QuoteType.PRICE, face=1.0))
             for k in range(1, 5)]
    bonds = [rates.Bond(*bond_arguments(dated=D(2024, 3, 15), maturity=D(2024 + k, 3, 15),
                                        calendar="NO_HOL", quote=1.0 - 0.01 * k,
                                        quote_type=rates.QuoteType.DIRTY_PRICE, face=1.0))
             for k in range(1, 5)]
    model = rates.NielsonSiegelSvenssonModel(0.04, -0.01, 0.01, 0.01, 1.5, 8.0)
    curve = rates.NSSBondCurve("C", D(2024, 6, 3), model, tdate.DCM.ACT_365F, bills + bonds,
                               rates.DiscountingType.CONTINUOUS)
    calibrated = rates.NSSBondCurve("C", D(2024, 6, 3), model, tdate.DCM.ACT_365F, bills + bonds,
                                    rates.DiscountingType.CONTINUOUS)
    call(calibrated._get_spot_rate, ctx, D(2030, 6, 3))
    fresh = FreshBill(*bill_arguments())
    fresh.note = "kept"
    extras = []
    if hasattr(core, "CalibrationMethod"):
        extras.append(core.CalibrationConfig(50, 1e-8, method=core.CalibrationMethod.GLOBAL))
    if hasattr(calibrated, "fit_report"):
        extras.append(calibrated.fit_report(ctx))
    calendars = [tdate.HolidayCalendar()]
    if hasattr(tdate, "Weekday"):
        calendars.append(tdate.HolidayCalendar("X", [D(2024, 12, 25), D(1, 1, 1)],
                                               weekend=[tdate.Weekday.FRIDAY]))
        calendars.append(tdate.Weekday.MONDAY)
    return [*extras, *calendars, tdate.Tenor("3M"), tdate.BDC.FOLLOWING, tdate.DCM(4),
            core.CalibrationConfig(100, 1e-6), ctx, model, bills[0], bonds[0], curve, calibrated,
            fresh, rates.QuoteType.RATE, rates.YieldCalcType.STREET,
            rates.DiscountingType.SIMPLE]


def fingerprint(instance):
    """What can be read from an object, as text (so that NaN equals NaN), or the type and text
    of the error reading it gives."""
    ctx = make_ctx(D(2024, 6, 3), CAL, "NO_HOL")
    later = D(2030, 6, 3)
    readings = []

    def read(label, function, *args):
        try:
            readings.append((label, repr(function(*args))))
        except DOCUMENTED as error:
            readings.append((label, f"{type(error).__name__}: {error}"))

    text = repr(instance)
    if " object at 0x" not in text:
        readings.append(("repr", text))
    if hasattr(type(instance), "__members__"):
        read("value", int, instance)
    if isinstance(instance, tdate.Tenor):
        read("add_tenor", tdate.add_tenor, D(2024, 1, 31), instance, tdate.HolidayCalendar(),
             tdate.BDC.NO_ADJ)
    if isinstance(instance, tdate.HolidayCalendar):
        for day in (D(2024, 6, 1), D(2024, 6, 3), D(2024, 12, 25)):
            read("roll", tdate.add_tenor, day, tdate.Tenor("0D"), instance, tdate.BDC.FOLLOWING)
    if isinstance(instance, core.EvaluationContext):
        read("market_date", lambda: instance.market_date)
        read("calendars", lambda: len(instance.get_calendars([CAL, "NO_HOL"])))
    for field in ("method", "converged", "status", "message", "evaluations", "market_prices",
                  "model_prices", "price_errors", "rms_price_error", "max_abs_price_error",
                  "calibrated"):
        if hasattr(type(instance), field):
            read(field, getattr, instance, field)
    if isinstance(instance, rates.NielsonSiegelSvenssonModel):
        for field in ("beta0", "beta1", "beta2", "beta3", "tau1", "tau2"):
            read(field, getattr, instance, field)
        read("spot", instance._spot_rate, 5.0)
    if isinstance(instance, rates.DebtInstrument):
        for name in dir(instance):
            if name.startswith("_get_") and name != "_get_settlement_lag" and \
                    name != "_get_pay_freq" and name != "_get_settlement_date":
                read(name, getattr(instance, name))
        read("flows", instance._flows, ctx)
        read("settlement", instance._get_settlement_date, ctx)
    if isinstance(instance, rates.Bond):
        read("dirty", instance._dirty_price, ctx)
    if isinstance(instance, rates.Bill):
        read("price", instance._price, ctx)
    if isinstance(instance, rates.YieldCurve):
        read("spot", instance._get_spot_rate, ctx, later)
        read("df", instance._get_df, ctx, later)
    if hasattr(instance, "__dict__"):
        readings.append(("attributes", repr(vars(instance))))
    return readings


def check_pickling(terms):
    """Every protocol and both copies either work, giving an object that reads the same, or
    raise a Python exception."""
    object_index, protocol, uninitialised = terms
    objects = sample_objects()
    original = objects[object_index % len(objects)]
    if uninitialised:
        cls = type(original)
        original = call(cls.__new__, cls)
        if original is None:
            return
    for duplicate in (lambda o: pickle.loads(pickle.dumps(o, protocol)), copy.copy,
                      copy.deepcopy):
        restored = call(duplicate, original, allowed=NOT_PICKLABLE + DOCUMENTED)
        if restored is not None and not uninitialised:
            assert type(restored) is type(original)
            assert fingerprint(restored) == fingerprint(original)


def check_curve_on_demand(terms):
    """A curve built from a sequence that makes its instruments as they are read."""
    check_curve(dict(terms, kind="on-demand"))


# ---------------------------------------------------------------------------------------------
# The table `fuzz.py` runs: entry name -> (strategy of terms, check).

index = st.integers(0, 10_000)

ENTRIES = {
    "date.Tenor": (tenor_texts(), check_tenor),
    "date.add_tenor": (st.tuples(date_arguments(), tenor_texts(), enum_values(tdate.BDC),
                                 st.booleans()), check_add_tenor),
    "date.year_frac": (st.tuples(date_arguments(), date_arguments(), enum_values(tdate.DCM)),
                       check_year_frac),
    "date.HolidayCalendar": (st.tuples(calendar_terms(), st.lists(date_arguments(), max_size=3),
                                       enum_values(tdate.BDC)), check_calendar),
    "core.EvaluationContext": (st.tuples(st.tuples(date_arguments(), st.integers(-(2**31),
                                                                               2**31 - 1),
                                                   numbers()),
                                         dict_of_calendars(),
                                         st.lists(st.one_of(st.text(max_size=5),
                                                            st.just(CAL)), max_size=3)),
                               check_context),
    "rates.Bill": (st.tuples(bill_terms(), contexts()), check_bill),
    "rates.Bond": (st.tuples(bond_terms(), contexts()), check_bond),
    "rates.Bond._yield": (st.tuples(bond_terms(), contexts(),
                                    st.one_of(st.none(), st.just(0.0),
                                              st.floats(-0.05, 0.3).filter(
                                                  lambda y: abs(y) >= 1e-4))),
                          check_bond_yield),
    "rates.NielsonSiegelSvenssonModel": (st.tuples(model_terms(), model_times(),
                                                   enum_values(rates.DiscountingType)),
                                         check_model),
    "rates.NSSBondCurve": (curve_terms(), check_curve),
    "rates.NSSBondCurve(on-demand sequence)": (curve_terms(kinds=("on-demand",)),
                                               check_curve_on_demand),
    "rates.dirty_prices/clean_prices": (bond_batch_terms(), check_bond_batch),
    "rates.yields": (bond_batch_terms(functions=("yields",)), check_bond_batch),
    "YieldCurve.zero_rates/discount_factors/forward_rates": (curve_array_terms(),
                                                             check_curve_arrays),
    "NielsonSiegelSvenssonModel.spot_rates/discount_factors": (
        st.tuples(model_terms(), model_times(), enum_values(rates.DiscountingType),
                  st.sampled_from(["array", "list", "ints", "2-d", "strings"])),
        check_model_arrays),
    "__new__ without __init__": (st.tuples(index, index, index, st.booleans()),
                                 check_uninitialised),
    "pickle and copy": (st.tuples(index, st.sampled_from(PROTOCOLS), st.booleans()),
                        check_pickling),
}

assert tarnbeck.__version__  # the module under test is importable before anything is drawn
