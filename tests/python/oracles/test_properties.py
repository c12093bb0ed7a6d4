"""Randomised properties: tenor parsing, tenor arithmetic with each business-day convention, day
counts, bond schedules, flows and accrued interest, the street yield round trip and the NSS
discount factors. Each is checked against a small reference written in plain Python from the
rules, not from the native code (here, or in `builders` for the NSS formula). The hypothesis
profile they run under is set in `conftest.py`."""

import datetime
import math
import re

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from tarnbeck import rates
from tarnbeck import date as tdate

from builders import BDC, CAL, D, DCM, QT, make_bond, make_ctx, nss_spot_rate

NL_365 = DCM(4)  # native-only member, reachable from its value

CONVENTIONS = [BDC.NO_ADJ, BDC.FOLLOWING, BDC.MODIFIED_FOLLOWING, BDC.PRECEEDING]
INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1
OUT_OF_DATE_RANGE = (OverflowError, RuntimeError)  # unrepresentable result, or beyond the native years

# ---------------------------------------------------------------------------------------------
# Reference rules


TENOR_GRAMMAR = re.compile(r"(-?[0-9]+)(Y|M|W|D)", re.IGNORECASE)


def is_leap(year):
    return year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)


def is_business_day(day):
    return day.weekday() < 5  # Saturday-Sunday weekend, no holidays


def roll(day, step):
    while not is_business_day(day):
        day += datetime.timedelta(days=step)
    return day


def ref_adjust(day, convention):
    if is_business_day(day) or convention == BDC.NO_ADJ:
        return day
    following = roll(day, 1)
    if convention == BDC.FOLLOWING:
        return following
    if convention == BDC.PRECEEDING:
        return roll(day, -1)
    # Modified following: back to the preceding business day when the month would change.
    return following if following.month == day.month else roll(day, -1)


def ref_shift(day, years=0, months=0, weeks=0, days=0):
    """The date moved by the counts, unadjusted, or None when it leaves the years 1 to 9999.
    Months move on a year-month index with the day kept, then a day beyond the month's end
    runs into the next month; weeks and days are added last."""
    index = day.year * 12 + (day.month - 1) + months + years * 12
    year, month0 = divmod(index, 12)
    if not 1 <= year <= 9999:
        return None
    ordinal = D(year, month0 + 1, 1).toordinal() + day.day - 1 + 7 * weeks + days
    if not 1 <= ordinal <= D.max.toordinal():
        return None
    return D.fromordinal(ordinal)


def counts_of(unit, count):
    return {"Y": {"years": count}, "M": {"months": count},
            "W": {"weeks": count}, "D": {"days": count}}[unit.upper()]


def feb29s_between(start, end):
    """29 Februaries in [start, end], both ends included, by walking the years."""
    return sum(1 for y in range(start.year, end.year + 1)
               if is_leap(y) and start <= D(y, 2, 29) <= end)


def ref_leap_days(start, end):
    if start <= end:
        return feb29s_between(start, end)
    if start.year == end.year:
        return 0  # no 29 February lies on or after the start and on or before the earlier end
    # Backwards across years: the start year's 29 February when the start lies on or before it,
    # and the end year's when the end lies on or after it; the years between are never walked.
    count = 0
    if is_leap(start.year) and start.month <= 2:
        count += 1
    if is_leap(end.year) and (end.month > 2 or (end.month == 2 and end.day == 29)):
        count += 1
    return count


def ref_year_frac(start, end, method):
    days = (end - start).days
    if method == DCM.ACT_360:
        return days / 360.0
    if method == DCM.ACT_365:
        return days / (366.0 if is_leap(end.year) else 365.0)
    if method == DCM.ACT_365F:
        return days / 365.0
    if method == NL_365:
        return (days - ref_leap_days(start, end)) / 365.0
    raise AssertionError(method)


@st.composite
def _month_end(draw, low, high):
    year = draw(st.integers(low.year, high.year))
    month = draw(st.integers(1, 12))
    last = (D(year + month // 12, month % 12 + 1, 1) - datetime.timedelta(days=1)).day
    return D(year, month, last - draw(st.integers(0, 3)))


def dates(low=D(1, 1, 1), high=D(9999, 12, 31)):
    """Any date, with the days where the rules bend drawn often: month ends (a short month
    overflows, modified following turns back) and the days around 29 February."""
    leap_years = st.integers(low.year, high.year).map(
        lambda y: next(x for x in range(max(y - y % 4, 4), y + 9, 4) if is_leap(x)))
    around_feb29 = st.builds(lambda y, d: D(y, 2, 29) + datetime.timedelta(days=d),
                             leap_years.filter(lambda y: y < 9999), st.integers(-1, 1))
    return st.one_of(st.dates(low, high), _month_end(low, high), around_feb29).filter(
        lambda d: low <= d <= high)


# ---------------------------------------------------------------------------------------------
# Tenor parsing


def _tenor_like():
    """Texts near the grammar: signs, ASCII and other decimal digits, units of every case and
    look-alikes, and stray whitespace and control characters around them."""
    sign = st.sampled_from(["", "-", "+", "--", " -", "\u2212"])
    ascii_count = st.one_of(
        st.text(alphabet="0123456789", min_size=1, max_size=12),
        st.integers(INT32_MIN - 3, INT32_MAX + 3).map(lambda n: str(abs(n))),
        st.sampled_from(["2147483647", "2147483648", "2147483649", "0002147483647",
                         "99999999999999999999"]),
    )
    unicode_count = st.text(alphabet=st.characters(categories=["Nd"]), min_size=1, max_size=4)
    unit = st.sampled_from(list("YMWDymwd") + ["X", "", "YM", "\uff39", "\u1e8f", "Y\x0b"])
    noise = st.sampled_from(["", " ", "\n", "\t", "\x0c", "\r\n", "1Y"])
    well_formed = st.builds(lambda s, c, u: s + c + u,
                            st.sampled_from(["", "-"]), ascii_count, st.sampled_from("YMWDymwd"))
    return well_formed | st.builds(lambda a, s, c, u, z: a + s + c + u + z,
                                   noise, sign, ascii_count | unicode_count, unit, noise)


# Texts holding a NUL are left to the table below (their messages lose everything from the NUL).
@given(text=st.one_of(st.text(max_size=12), _tenor_like()).filter(lambda t: "\x00" not in t),
       start=dates(D(1900, 1, 1), D(2100, 12, 31)))
def test_tenor_accepts_exactly_the_grammar(text, start):
    match = TENOR_GRAMMAR.fullmatch(text)
    if match is None:
        with pytest.raises(ValueError) as info:
            tdate.Tenor(text)
        assert str(info.value) == text + " can't be parsed into a valid tenor"
        return
    count = int(match[1])
    if not INT32_MIN <= count <= INT32_MAX:
        with pytest.raises(IndexError, match=r"^stoi argument out of range$"):
            tdate.Tenor(text)
        return
    tenor = tdate.Tenor(text)
    expected = ref_shift(start, **counts_of(match[2], count))
    if expected is None:
        with pytest.raises(OUT_OF_DATE_RANGE):
            tdate.add_tenor(start, tenor, tdate.HolidayCalendar(), BDC.NO_ADJ)
    else:
        assert tdate.add_tenor(start, tenor, tdate.HolidayCalendar(), BDC.NO_ADJ) == expected


@pytest.mark.xfail(strict=True, reason="the ValueError message is cut at the first NUL: the "
                   "exception text crosses into Python as a C string")
@pytest.mark.parametrize("text", ["\x00", "3M\x00", "\x003M", "1\x00Y"])
def test_unparsable_tenor_message_keeps_a_nul(text):
    with pytest.raises(ValueError) as info:
        tdate.Tenor(text)
    assert str(info.value) == text + " can't be parsed into a valid tenor"


# ---------------------------------------------------------------------------------------------
# Tenor arithmetic and business-day conventions


UNITS = st.sampled_from("YMWD")


@st.composite
def tenor_counts(draw):
    unit = draw(UNITS)
    bound = {"Y": 40, "M": 500, "W": 2000, "D": 15000}[unit]
    return unit, draw(st.integers(-bound, bound))


@given(start=dates(), unit=UNITS,
       count=st.integers(INT32_MIN, INT32_MAX))
def test_add_tenor_over_the_whole_date_range(start, unit, count):
    """Any count of any unit either lands where the month arithmetic says or refuses cleanly."""
    tenor = tdate.Tenor(f"{count}{unit}")
    expected = ref_shift(start, **counts_of(unit, count))
    if expected is None:
        with pytest.raises(OUT_OF_DATE_RANGE):
            tdate.add_tenor(start, tenor, tdate.HolidayCalendar(), BDC.NO_ADJ)
    else:
        assert tdate.add_tenor(start, tenor, tdate.HolidayCalendar(), BDC.NO_ADJ) == expected


@given(start=dates(D(1900, 1, 1), D(2100, 12, 31)), unit_count=tenor_counts(),
       convention=st.sampled_from(CONVENTIONS) | st.integers(-3, 9).map(BDC))
def test_add_tenor_adjusts_by_each_convention(start, unit_count, convention):
    unit, count = unit_count
    moved = ref_shift(start, **counts_of(unit, count))
    args = (start, tdate.Tenor(f"{count}{unit}"), tdate.HolidayCalendar(), convention)
    if not 0 <= int(convention) <= 3 and not is_business_day(moved):
        with pytest.raises(ValueError) as info:
            tdate.add_tenor(*args)
        assert str(info.value) == f"Unsupported Business Day Convention: {int(convention)}"
        return
    result = tdate.add_tenor(*args)
    assert result == (moved if is_business_day(moved) else ref_adjust(moved, convention))
    if convention != BDC.NO_ADJ and 0 <= int(convention) <= 3:
        assert is_business_day(result)


# ---------------------------------------------------------------------------------------------
# Day counts


@given(start=dates(), end=dates(),
       method=st.sampled_from([DCM.ACT_360, DCM.ACT_365, DCM.ACT_365F, NL_365]))
def test_year_frac_matches_the_day_count_rules(start, end, method):
    assert tdate.year_frac(start, end, method) == ref_year_frac(start, end, method)


@given(start=st.dates(), end=st.dates(),
       value=st.integers(-4, 16).filter(lambda v: not 0 <= v <= 8))
def test_year_frac_refuses_other_methods(start, end, value):
    with pytest.raises(ValueError) as info:
        tdate.year_frac(start, end, DCM(value))
    assert str(info.value) == f"Unsupported Day Count Method: {value}"


# ---------------------------------------------------------------------------------------------
# Bonds


PAY_FREQS = {"1M": {"months": 1}, "3M": {"months": 3}, "6M": {"months": 6},
             "12M": {"months": 12}, "1Y": {"years": 1}}
BOND_DCMS = [DCM.ACT_360, DCM.ACT_365, DCM.ACT_365F]


def ref_coupon_schedule(dated, maturity, pay_freq, convention, method):
    """Rows (start, end, day count, year fraction, payment date); every roll date is the dated
    date moved by k periods, and a maturity off the roll dates closes with a short period."""
    rows, previous, k = [], dated, 1
    while previous < maturity:
        roll_date = ref_shift(dated, **{unit: k * n for unit, n in PAY_FREQS[pay_freq].items()})
        if roll_date <= maturity:
            rows.append((previous, roll_date, (roll_date - previous).days,
                         ref_year_frac(previous, roll_date, method),
                         ref_adjust(roll_date, convention)))
        previous, k = roll_date, k + 1
    last = rows[-1][1] if rows else dated
    if last != maturity:
        rows.append((last, maturity, (maturity - last).days,
                     ref_year_frac(last, maturity, method), ref_adjust(maturity, convention)))
    return rows


def ref_cut(rows, settlement, method):
    cut = []
    for start, end, _, _, payment in rows:
        if end <= settlement:
            continue
        start = max(start, settlement)
        cut.append((start, end, (end - start).days, ref_year_frac(start, end, method), payment))
    return cut


def _spread(draw, low, high):
    """An integer spread evenly over [low, high]: plain integer draws crowd at the bounds."""
    return low + int(draw(st.floats(0.0, 1.0)) * (high - low))


@st.composite
def bond_terms(draw):
    dated = draw(dates(D(1990, 1, 1), D(2060, 12, 31)))
    pay_freq = draw(st.sampled_from(sorted(PAY_FREQS)))
    if draw(st.booleans()):
        # A maturity on a roll date: no short final period.
        months_per_period = 12 if pay_freq == "1Y" else int(pay_freq[:-1])
        periods = _spread(draw, 1, 360 // months_per_period)
        maturity = ref_shift(dated, **{unit: periods * n
                                       for unit, n in PAY_FREQS[pay_freq].items()})
    else:
        maturity = dated + datetime.timedelta(days=_spread(draw, 28, 30 * 366))
    span = (maturity - dated).days
    offset = draw(st.one_of(st.integers(-400, span),
                            st.sampled_from([-1, 0, 1, span - 2, span - 1, span]),
                            st.just(None)))
    if offset is None:
        offset = _spread(draw, -400, span)
    return {
        "dated": dated, "maturity": maturity, "pay_freq": pay_freq,
        "market": dated + datetime.timedelta(days=offset),
        "convention": draw(st.sampled_from(CONVENTIONS)),
        "method": draw(st.sampled_from(BOND_DCMS)),
        "lag": draw(st.sampled_from(["0D", "1D", "2D"])),
        "coupon": draw(st.floats(0.0, 0.12)),
    }


@settings(max_examples=150)
@given(terms=bond_terms())
def test_bond_schedule_flows_and_accrued_interest(terms):
    dated, maturity, market = terms["dated"], terms["maturity"], terms["market"]
    method, convention, coupon = terms["method"], terms["convention"], terms["coupon"]
    face = 100.0
    bond = make_bond(dated=dated, maturity=maturity, bdc=convention, dcm=method,
                     pay_freq=terms["pay_freq"], lag=terms["lag"], coupon=coupon, face=face)
    ctx = make_ctx(market, CAL)
    settlement = ref_adjust(ref_shift(market, days=int(terms["lag"][:-1])), convention)
    assert bond._get_settlement_date(ctx) == settlement

    full = ref_coupon_schedule(dated, maturity, terms["pay_freq"], convention, method)
    # The reference itself: contiguous periods from the dated date to maturity, roll dates k
    # whole periods after the dated date, payments on business days once a convention rolls.
    assert full[0][0] == dated and full[-1][1] == maturity
    assert all(a[1] == b[0] for a, b in zip(full, full[1:]))
    if convention != BDC.NO_ADJ:
        assert all(is_business_day(row[4]) for row in full)

    start_of_period = max([row[0] for row in full if row[0] <= settlement], default=dated)
    accrued = bond._accrued_interests(ctx)
    assert accrued == pytest.approx(coupon * ref_year_frac(start_of_period, settlement, method),
                                    rel=1e-12, abs=1e-15)

    if dated < settlement and maturity < settlement:
        with pytest.raises(RuntimeError, match=r"^Settlement Date is past Maturity$"):
            bond._schedule(ctx)
        return
    expected = full if settlement <= dated else ref_cut(full, settlement, method)
    schedule = bond._schedule(ctx)
    # Same operations on the same day counts: the year fractions agree to the last bit.
    assert schedule == expected

    flows = bond._flows(ctx)
    assert [f[0] for f in flows] == [row[4] for row in expected]
    for i, (flow, row) in enumerate(zip(flows, expected)):
        amount = coupon * row[3] + (accrued if i == 0 else 0.0) + (1.0 if i == len(expected) - 1
                                                                    else 0.0)
        assert flow[1] == ref_year_frac(settlement, row[4], method)
        assert flow[2] == pytest.approx(amount * face, rel=1e-12, abs=1e-12)

    # Settlement inside a period: what has accrued plus what the cut first period still accrues
    # is the whole period's coupon, for the day counts that add up over a split period.
    if dated < settlement < maturity and method != DCM.ACT_365:
        period = next(row for row in full if row[0] <= settlement < row[1])
        assert accrued + coupon * schedule[0][3] == pytest.approx(coupon * period[3],
                                                                  rel=1e-12, abs=1e-15)


@settings(max_examples=100)
@given(terms=bond_terms(), yield_rate=st.floats(0.001, 0.15))
def test_street_yield_round_trip(terms, yield_rate):
    dated, maturity, market = terms["dated"], terms["maturity"], terms["market"]
    common = {"dated": dated, "maturity": maturity, "bdc": terms["convention"],
              "dcm": terms["method"], "pay_freq": terms["pay_freq"], "lag": terms["lag"],
              "coupon": terms["coupon"]}
    ctx = make_ctx(market, CAL)
    settlement = ref_adjust(ref_shift(market, days=int(terms["lag"][:-1])), terms["convention"])
    if settlement >= maturity:
        return  # nothing left to price: no yield to recover
    dirty = make_bond(**common, quote=yield_rate, quote_type=QT.RATE)._dirty_price(ctx)
    assert math.isfinite(dirty) and dirty > 0
    twin = make_bond(**common, quote=dirty, quote_type=QT.DIRTY_PRICE)
    assert twin._yield(ctx) == pytest.approx(yield_rate, abs=1e-8)


# Coupon periods that the compounding frequency does not divide the year into, so that no row
# is a whole period: 5 months at two periods a year, 7 to 11 at one.
ODD_PERIODS = {"5M": 2, "7M": 1, "8M": 1, "9M": 1, "10M": 1, "11M": 1}


@st.composite
def odd_period_terms(draw):
    dated = draw(dates(D(1990, 1, 1), D(2060, 12, 31)))
    pay_freq = draw(st.sampled_from(sorted(ODD_PERIODS)))
    months = int(pay_freq[:-1])
    if draw(st.booleans()):
        # A maturity on a roll date, without a short final period (a day the month cannot
        # hold runs on into the next, as the roll dates do).
        maturity = ref_shift(dated, months=months * _spread(draw, 1, 360 // months))
    else:
        maturity = dated + datetime.timedelta(days=_spread(draw, 28, 30 * 366))
    span = (maturity - dated).days
    offset = draw(st.one_of(st.integers(-60, span - 3), st.sampled_from([-1, 0, 1, span - 3])))
    return {
        "dated": dated, "maturity": maturity, "pay_freq": pay_freq,
        "market": dated + datetime.timedelta(days=offset),
        "bdc": draw(st.sampled_from(CONVENTIONS)),
        "coupon": draw(st.floats(0.0, 0.12)),
    }


@settings(max_examples=150)
@given(terms=odd_period_terms(),
       method=st.sampled_from([DCM.ACT_360, DCM.ACT_365, DCM.ACT_365F, DCM.ACT_ACT]),
       yield_rate=st.floats(-0.02, 0.08))
def test_street_price_of_rows_that_are_not_whole_periods(terms, method, yield_rate):
    ctx = make_ctx(terms["market"], CAL)
    common = {key: terms[key] for key in ("dated", "maturity", "pay_freq", "bdc", "coupon")}
    at_zero = make_bond(**common, dcm=method, quote=0.0, quote_type=QT.RATE)
    if at_zero._get_settlement_date(ctx) >= terms["maturity"]:
        return  # nothing left to price
    flows = at_zero._flows(ctx)
    assert at_zero._dirty_price(ctx) == pytest.approx(sum(f[2] for f in flows) / 100.0,
                                                      rel=1e-13, abs=1e-15)
    # At a yield: within 1e-3 of the flows discounted over their own times. The rows are
    # measured on unadjusted dates and under ICMA for ACT/ACT, the flows' times to the payment
    # dates and under ISDA, hence the tolerance.
    if method == DCM.ACT_365:
        # Under ACT/365 the year fraction of a span is not the sum of those of its parts (each
        # part's end year decides its year length): rows and flows drift apart by up to a day
        # in a year.
        return
    n = ODD_PERIODS[terms["pay_freq"]]
    bond = make_bond(**common, dcm=method, quote=yield_rate, quote_type=QT.RATE)
    own_times = sum(amount / 100.0 * (1 + yield_rate / n) ** (-n * time)
                    for _, time, amount in flows)
    assert bond._dirty_price(ctx) == pytest.approx(own_times, abs=1e-3)


# ---------------------------------------------------------------------------------------------
# Nelson-Siegel-Svensson model


@given(b0=st.floats(-0.02, 0.12), b1=st.floats(-0.1, 0.1), b2=st.floats(-0.1, 0.1),
       b3=st.floats(-0.1, 0.1), tau1=st.floats(0.05, 30.0), tau2=st.floats(0.05, 30.0),
       t=st.floats(0.001, 60.0))
def test_nss_discount_factors_follow_the_spot_rate(b0, b1, b2, b3, tau1, tau2, t):
    model = rates.NielsonSiegelSvenssonModel(b0, b1, b2, b3, tau1, tau2)
    rate = model._spot_rate(t)
    assert rate == pytest.approx(nss_spot_rate((b0, b1, b2, b3, tau1, tau2), t), rel=1e-12,
                                 abs=1e-15)
    assert model._df(t, rates.DiscountingType.CONTINUOUS) == pytest.approx(
        math.exp(-rate * t), rel=1e-13)
    assert model._df(t, rates.DiscountingType.SIMPLE) == pytest.approx((1 + rate) ** -t,
                                                                      rel=1e-13)
