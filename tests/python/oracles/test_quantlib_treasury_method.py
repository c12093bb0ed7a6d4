"""The US Treasury method of a bond's yield (the fraction of a period to the next coupon at
simple interest, whole periods compounded) against QuantLib's `SimpleThenCompounded`, and the
street method beside it.

QuantLib's `SimpleThenCompounded` takes simple interest over the first step from settlement to
the next coupon when it is at most one period, and compounds from there on, a short final
period included. The bonds roll on the 15th or the month end (with the month-end rule), so that
QuantLib's schedule and this library's agree, and settle on a weekend-only calendar (QuantLib
is given the settlement date this library rolls to).
"""

import random
import re

import pytest

import builders
from builders import BDC, DCM, QT, YCT, D, make_ctx
from tarnbeck import date as tdate
from tarnbeck import rates

ql = builders.optional("QuantLib")
pytestmark = pytest.mark.usefixtures("ql_evaluation_date")

PRICE_TOLERANCE = 1e-12
YIELD_TOLERANCE = 1e-9
CAL = "WE"


def to_ql(day):
    return ql.Date(day.day, day.month, day.year)


# Regular, stub and irregular-first bonds in turn.
BONDS = [builders.draw_treasury_bond(rng, ("regular", "stub", "first")[index % 3],
                                     tenors=(2, 3, 5, 7, 10, 30))
         for rng in [random.Random(5)] for index in range(300)]


class Pair:
    """One bond here (by the given measure) and in QuantLib, valued on one settlement date."""

    def __init__(self, terms, measure):
        kind, dated, first_coupon, maturity, on_month_end, coupon, market, yield_rate = terms
        self.name = f"{kind} {coupon:.3%} {dated}..{first_coupon or ''}..{maturity} on {market}"
        self.yield_rate = yield_rate
        self.bond = rates.Bond("UST", "USD", dated, dated, maturity, BDC.FOLLOWING, DCM.ACT_ACT,
                               CAL, yield_rate, coupon, QT.RATE, 1.0, tdate.Tenor("0D"),
                               tdate.Tenor("6M"), measure, end_of_month=on_month_end,
                               first_coupon_date=first_coupon)
        self.ctx = make_ctx(market, CAL)
        schedule = ql.Schedule(to_ql(dated), to_ql(maturity), ql.Period(6, ql.Months),
                               ql.NullCalendar(), ql.Unadjusted, ql.Unadjusted,
                               ql.DateGeneration.Forward, on_month_end,
                               to_ql(first_coupon) if first_coupon else ql.Date())
        self.day_count = ql.ActualActual(ql.ActualActual.ISMA)
        self.ql_bond = ql.FixedRateBond(0, 100.0, schedule, [coupon], self.day_count,
                                        ql.Unadjusted, 100.0, to_ql(dated))
        self.settlement = to_ql(self.bond.settlement_date(self.ctx))

    def ql_dirty(self, compounding):
        rate = ql.InterestRate(self.yield_rate, self.day_count, compounding, ql.Semiannual)
        return (ql.BondFunctions.cleanPrice(self.ql_bond, rate, self.settlement)
                + ql.BondFunctions.accruedAmount(self.ql_bond, self.settlement)) / 100

    def ql_yield(self, clean, compounding):
        return ql.BondFunctions.bondYield(
            self.ql_bond, ql.BondPrice(clean * 100, ql.BondPrice.Clean), self.day_count,
            compounding, ql.Semiannual, self.settlement, 1e-14, 1000, 0.05)


@pytest.fixture(scope="module")
def treasury_pairs():
    return [Pair(terms, YCT.TREASURY) for terms in BONDS]


def test_dirty_price_from_a_yield_matches_simple_then_compounded(treasury_pairs):
    errors = {pair.name: abs(pair.bond.dirty_price(pair.ctx) -
                             pair.ql_dirty(ql.SimpleThenCompounded))
              for pair in treasury_pairs}
    assert {name: error for name, error in errors.items() if error > PRICE_TOLERANCE} == {}


def test_yield_from_a_clean_price_matches_simple_then_compounded(treasury_pairs):
    mismatches = {}
    for pair in treasury_pairs:
        clean = pair.bond.clean_price(pair.ctx)
        priced = rates.Bond(*pair_arguments(pair, clean), end_of_month=pair.bond.end_of_month,
                            first_coupon_date=pair.bond.first_coupon_date)
        ours = priced.yield_(pair.ctx)
        theirs = pair.ql_yield(clean, ql.SimpleThenCompounded)
        # The solver stops within 1e-9 of price: a yield within 1e-9 where the price moves at
        # least one for one with it, within 1e-9 of price's worth of yield near maturity.
        slope = pair.bond.dv01(pair.ctx) * 1e4
        if abs(ours - theirs) > YIELD_TOLERANCE * max(1.0, 1.0 / slope):
            mismatches[pair.name] = (ours, theirs)
    assert mismatches == {}


def pair_arguments(pair, clean):
    bond = pair.bond
    return ("UST", "USD", bond.issue_date, bond.dated_date, bond.maturity_date, bond.bdc,
            bond.dcm, bond.calendar, clean, bond.coupon_rate, QT.CLEAN_PRICE, 1.0,
            bond.settlement_lag, bond.pay_freq, YCT.TREASURY)


def test_treasury_and_street_part_only_by_the_first_fraction():
    # One period and a whole number of periods left: the two methods agree; a fraction left
    # before the next coupon, with more to follow: the Treasury price is the lower at positive
    # yields (simple interest over less than a period discounts more than compounding).
    terms = dict(dated=D(2020, 1, 15), maturity=D(2030, 1, 15), quote=0.045, quote_type=QT.RATE)
    street = builders.make_bond(**terms)
    treasury = builders.make_bond(yield_calc_type=YCT.TREASURY, **terms)
    on_coupon = make_ctx(D(2024, 1, 15), builders.CAL)
    inside = make_ctx(D(2024, 3, 1), builders.CAL)
    last_period = make_ctx(D(2029, 9, 1), builders.CAL)
    assert treasury.dirty_price(on_coupon) == pytest.approx(street.dirty_price(on_coupon),
                                                             abs=1e-15)
    assert treasury.dirty_price(last_period) == street.dirty_price(last_period)
    assert treasury.dirty_price(inside) < street.dirty_price(inside)


def test_treasury_risk_is_the_derivative_of_quantlibs_price(treasury_pairs):
    # Durations, convexity and DV01 are exact derivatives of the Treasury price; QuantLib's own
    # duration functions take one compounding for all of a flow's time, so its price is
    # differentiated here by central differences instead.
    step = 1e-5
    for pair in treasury_pairs[:60]:
        y = pair.yield_rate

        def ql_price(rate, pair=pair):
            pair.yield_rate = rate
            try:
                return pair.ql_dirty(ql.SimpleThenCompounded)
            finally:
                pair.yield_rate = y

        price = ql_price(y)
        slope = (ql_price(y + step) - ql_price(y - step)) / (2 * step)
        curvature = (ql_price(y + step) - 2 * price + ql_price(y - step)) / step**2
        assert pair.bond.modified_duration(pair.ctx) == pytest.approx(-slope / price, rel=1e-7)
        assert pair.bond.dv01(pair.ctx) == pytest.approx(-slope * 1e-4, rel=1e-7)
        assert pair.bond.convexity(pair.ctx) == pytest.approx(curvature / price, rel=1e-3)


def test_treasury_has_no_macaulay_duration_before_the_last_period():
    bond = builders.make_bond(dated=D(2020, 1, 15), maturity=D(2030, 1, 15), quote=0.045,
                              quote_type=QT.RATE, yield_calc_type=YCT.TREASURY)
    with pytest.raises(RuntimeError,
                       match=re.escape("Macaulay duration is defined for the compounded (STREET) "
                                       "yield only")):
        bond.macaulay_duration(make_ctx(D(2024, 3, 1), builders.CAL))
    # In the last period both methods are simple interest: the same mean time.
    last = make_ctx(D(2029, 9, 1), builders.CAL)
    street = builders.make_bond(dated=D(2020, 1, 15), maturity=D(2030, 1, 15), quote=0.045,
                                quote_type=QT.RATE)
    assert bond.macaulay_duration(last) == street.macaulay_duration(last)
