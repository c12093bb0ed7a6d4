"""US Treasury-style bonds against QuantLib: schedules, settlement, accrued interest, dirty
price from a yield and street yield from a clean price.

The bonds are semiannual, ACT/ACT (ICMA), on the US government-bond market calendar, settling
T+1, with month-end and mid-month maturities, some with a short final period and some with an
irregular (short or long) first coupon. QuantLib's `FixedRateBond` is built with
`ActualActual(ISMA)`, forward generation from the dated date or the first coupon date (as this
library generates) and its own `UnitedStates(GovernmentBond)` calendar. The street
convention discounts every flow over whole coupon periods from its unadjusted coupon date, so
QuantLib pays on the coupon dates for the price checks, while payment dates are compared with
its calendar's Following adjustment. In the last coupon period the street yield is simple
interest: QuantLib's `SimpleThenCompounded` there, `Compounded` before.
"""

import datetime as dt
import random

import pytest

from tarnbeck import rates
from tarnbeck import date as tdate

from builders import D, QT, draw_treasury_bond, make_ctx, optional

ql = optional("QuantLib")
# Building the bonds moves QuantLib's global evaluation date: the fixture puts it back.
pytestmark = pytest.mark.usefixtures("ql_evaluation_date")


FIRST_YEAR, LAST_YEAR = 2000, 2080
US = "US"

# The only weekdays from 2000 to 2080 on which the two US calendars disagree: SIFMA closed the
# bond market on 12 September 2001, which QuantLib keeps open, and QuantLib opens it on a Good
# Friday that is the first Friday of its month (payrolls day; SIFMA then recommends an early
# close), while the holidays package closes every future Good Friday.
CALENDAR_DIFFERENCES = {
    day: "ours" for day in [
        D(2001, 9, 12), D(2034, 4, 7), D(2037, 4, 3), D(2042, 4, 4), D(2045, 4, 7),
        D(2048, 4, 3), D(2053, 4, 4), D(2064, 4, 4), D(2067, 4, 1), D(2075, 4, 5),
        D(2078, 4, 1), D(2080, 4, 5),
    ]
}

# Agreement required, per unit of face value for amounts and prices.
PRICE_TOLERANCE = 1e-12
YIELD_TOLERANCE = 1e-8

REGULAR_BONDS = 300
STUB_BONDS = 100
FIRST_COUPON_BONDS = 100


def to_ql(day):
    return ql.Date(day.day, day.month, day.year)


def from_ql(day):
    return D(day.year(), day.month(), day.dayOfMonth())


def near_a_difference(day):
    return any(abs((day - other).days) <= 7 for other in CALENDAR_DIFFERENCES)


def draw_bonds(rng, count, kind):
    """`count` random bonds of one kind (draw_treasury_bond) whose market dates keep a week
    away from the two calendars' differences."""
    bonds = []
    while len(bonds) < count:
        terms = draw_treasury_bond(rng, kind)
        if not near_a_difference(terms[6]):
            bonds.append(terms)
    return bonds


RNG = random.Random(20261216)
BONDS = (draw_bonds(RNG, REGULAR_BONDS, "regular") + draw_bonds(RNG, STUB_BONDS, "stub")
         + draw_bonds(RNG, FIRST_COUPON_BONDS, "first"))


@pytest.fixture(scope="module")
def us_calendar(holidays_package):
    return tdate.market_calendar(US, FIRST_YEAR, LAST_YEAR)


@pytest.fixture(scope="module")
def ql_us():
    return ql.UnitedStates(ql.UnitedStates.GovernmentBond)


class Pair:
    """One bond built twice, here and in QuantLib, valued on one market date."""

    def __init__(self, terms, us_calendar, ql_us):
        (self.kind, dated, first_coupon, maturity, on_month_end, self.coupon, self.market,
         self.street_yield) = terms
        self.name = f"{self.coupon:.3%} {dated}..{first_coupon or ''}..{maturity} on {self.market}"
        self.args = ("UST", "USD", dated, dated, maturity, tdate.BDC.FOLLOWING,
                     tdate.DCM.ACT_ACT, US, self.street_yield, self.coupon, QT.RATE, 100.0,
                     tdate.Tenor("1D"), tdate.Tenor("6M"), rates.YieldCalcType.STREET)
        self.end_of_month = on_month_end
        self.first_coupon = first_coupon
        self.bond = self.build()
        calendars = {US: us_calendar}
        self.ctx = make_ctx(self.market, calendars=calendars, max_evaluations=100)
        self.full_ctx = make_ctx(dated - dt.timedelta(days=30), calendars=calendars,
                                 max_evaluations=100)
        self.schedule = ql.Schedule(
            to_ql(dated), to_ql(maturity), ql.Period(6, ql.Months), ql_us, ql.Unadjusted,
            ql.Unadjusted, ql.DateGeneration.Forward, on_month_end,
            to_ql(first_coupon) if first_coupon else ql.Date())
        self.day_count = ql.ActualActual(ql.ActualActual.ISMA)
        self.ql_bond = ql.FixedRateBond(1, 100.0, self.schedule, [self.coupon], self.day_count,
                                        ql.Unadjusted, 100.0, to_ql(dated))
        ql.Settings.instance().evaluationDate = to_ql(self.market)
        self.settlement = self.ql_bond.settlementDate()
        remaining = [flow for flow in self.ql_bond.cashflows()
                     if ql.as_fixed_rate_coupon(flow) is not None and flow.date() > self.settlement]
        compounding = ql.SimpleThenCompounded if len(remaining) == 1 else ql.Compounded
        self.rate = ql.InterestRate(self.street_yield, self.day_count, compounding, ql.Semiannual)

    def build(self):
        return rates.Bond(*self.args, end_of_month=self.end_of_month,
                          first_coupon_date=self.first_coupon)

    def coupons(self):
        return [ql.as_fixed_rate_coupon(flow) for flow in self.ql_bond.cashflows()
                if ql.as_fixed_rate_coupon(flow) is not None]

    def ql_clean_price(self):
        return ql.BondFunctions.cleanPrice(self.ql_bond, self.rate, self.settlement) / 100

    def ql_accrued(self):
        return ql.BondFunctions.accruedAmount(self.ql_bond, self.settlement) / 100


@pytest.fixture(scope="module")
def pairs(us_calendar, ql_us):
    return [Pair(terms, us_calendar, ql_us) for terms in BONDS]


def of_kind(pairs, kind):
    return [pair for pair in pairs if pair.kind == kind]


def test_the_two_us_calendars_differ_only_on_known_days(us_calendar, ql_us):
    ours = set(us_calendar.holidays)
    differences = {}
    day = D(FIRST_YEAR, 1, 1)
    while day <= D(LAST_YEAR, 12, 31):
        if day.weekday() < 5 and (day in ours) != ql_us.isHoliday(to_ql(day)):
            differences[day] = "ours" if day in ours else "QuantLib"
        day += dt.timedelta(days=1)
    assert differences == CALENDAR_DIFFERENCES


def test_schedules_and_payment_dates_are_identical(pairs, ql_us):
    mismatches = []
    for pair in pairs:
        ours = pair.build()._schedule(pair.full_ctx)
        theirs = [(from_ql(c.accrualStartDate()), from_ql(c.accrualEndDate()),
                   from_ql(ql_us.adjust(c.accrualEndDate(), ql.Following))) for c in pair.coupons()]
        if [(start, end, pay) for start, end, _, _, pay in ours] != theirs:
            mismatches.append(pair.name)
    assert mismatches == []


def test_coupon_period_fractions_agree(pairs):
    worst = max(abs(row[3] - coupon.accrualPeriod())
                for pair in pairs
                for row, coupon in zip(pair.build()._schedule(pair.full_ctx), pair.coupons()))
    assert worst <= PRICE_TOLERANCE


def test_settlement_dates_are_identical(pairs):
    assert [pair.name for pair in pairs
            if pair.bond._get_settlement_date(pair.ctx) != from_ql(pair.settlement)] == []


def test_accrued_interest_agrees(pairs):
    worst = max(abs(pair.bond._accrued_interests(pair.ctx) - pair.ql_accrued()) for pair in pairs)
    assert worst <= PRICE_TOLERANCE


def price_errors(pairs):
    return {pair.name: pair.bond._dirty_price(pair.ctx) - pair.ql_clean_price() - pair.ql_accrued()
            for pair in pairs}


def yield_errors(pairs):
    errors = {}
    for pair in pairs:
        bond = pair.build()
        bond._set_quote(pair.ql_clean_price(), QT.CLEAN_PRICE)
        errors[pair.name] = bond._yield(pair.ctx) - pair.street_yield
    return errors


KINDS = pytest.mark.parametrize("kind", ["regular", "stub", "first"])


@KINDS
def test_dirty_price_from_yield_agrees(pairs, kind):
    errors = price_errors(of_kind(pairs, kind))
    assert {name: error for name, error in errors.items() if abs(error) > PRICE_TOLERANCE} == {}


@KINDS
def test_street_yield_from_clean_price_agrees(pairs, kind):
    errors = yield_errors(of_kind(pairs, kind))
    assert {name: error for name, error in errors.items() if abs(error) > YIELD_TOLERANCE} == {}
