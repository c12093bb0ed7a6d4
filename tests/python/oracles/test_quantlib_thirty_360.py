"""The 30/360 day counts against QuantLib's Thirty360 conventions: on random date pairs, where
the month-end and February rules differ from one another, and in bond schedules and accrued
interest."""

import datetime as dt
import random

import pytest

import builders
from builders import BDC, DCM, D
from tarnbeck import date as tdate
from tarnbeck import rates

ql = builders.optional("QuantLib")
pytestmark = pytest.mark.usefixtures("ql_evaluation_date")

QL_THIRTY_360 = {
    DCM.THIRTY_360_US: ql.Thirty360.USA,
    DCM.THIRTY_360_BOND_BASIS: ql.Thirty360.BondBasis,
    DCM.THIRTY_E_360: ql.Thirty360.European,
    DCM.THIRTY_E_360_ISDA: ql.Thirty360.ISDA,
}
THIRTY_360 = list(QL_THIRTY_360)


def to_ql(day):
    return ql.Date(day.day, day.month, day.year)


def random_day(rng):
    """A day of 1950 to 2080 where the 30/360 rules bite: four in ten are month ends, two in
    ten February days, half of the years leap years."""
    year = rng.randrange(1950, 2081)
    if rng.random() < 0.5:
        year -= year % 4  # a multiple of four: leap but for 2100-like years, none in range
    kind = rng.random()
    if kind < 0.4:
        month = rng.randrange(1, 13)
        following = D(year + (month == 12), month % 12 + 1, 1)
        return following - dt.timedelta(days=1)
    if kind < 0.6:
        return D(year, 2, rng.randrange(1, 29 + (year % 4 == 0)))
    return D(year, rng.randrange(1, 13), rng.randrange(1, 29)) + dt.timedelta(
        days=rng.choice([0, 1, 2]))


def random_pairs(count, seed):
    rng = random.Random(seed)
    return [(random_day(rng), random_day(rng)) for _ in range(count)]


PAIRS = random_pairs(100_000, seed=20261216)


@pytest.mark.parametrize("method", THIRTY_360, ids=lambda method: method.name)
def test_random_pairs_match_quantlib_exactly(method):
    day_counter = ql.Thirty360(QL_THIRTY_360[method])
    mismatches = [
        (start, end)
        for start, end in PAIRS
        if tdate.year_frac(start, end, method)
        != day_counter.yearFraction(to_ql(start), to_ql(end))
    ]
    assert mismatches[:5] == []


def test_isda_keeps_an_end_of_february_on_a_bills_maturity():
    # A bare pair counts every end on the last of February as the 30th (the test above); a bill
    # measures its one period to its own maturity, which keeps its day.
    mismatches = []
    for start, end in PAIRS[:20_000]:
        if start >= end:
            continue
        bill = builders.make_bill(issue=start, maturity=end, dcm=DCM.THIRTY_E_360_ISDA,
                                  bdc=BDC.NO_ADJ)
        day_counter = ql.Thirty360(ql.Thirty360.ISDA, to_ql(end))
        fraction = bill.schedule(builders.make_ctx(start, builders.CAL))[0][3]
        if fraction != day_counter.yearFraction(to_ql(start), to_ql(end)):
            mismatches.append((start, end))
    assert mismatches[:5] == []


# Pairs where the four rules part: (start, end) and the day counts under US, bond basis,
# 30E/360, 30E/360 ISDA without a maturity.
RULE_CASES = [
    pytest.param(D(2023, 1, 31), D(2023, 3, 31), (60, 60, 60, 60), id="31st-to-31st"),
    pytest.param(D(2023, 1, 30), D(2023, 3, 31), (60, 60, 60, 60), id="30th-to-31st"),
    pytest.param(D(2023, 1, 29), D(2023, 3, 31), (62, 62, 61, 61), id="29th-to-31st"),
    pytest.param(D(2023, 2, 28), D(2023, 3, 31), (30, 33, 32, 30), id="february-end-to-31st"),
    pytest.param(D(2024, 2, 29), D(2024, 8, 31), (180, 182, 181, 180), id="leap-february-end"),
    pytest.param(D(2023, 8, 31), D(2024, 2, 29), (179, 179, 179, 180), id="to-leap-february"),
    pytest.param(D(2023, 2, 28), D(2024, 2, 29), (360, 361, 361, 360),
                 id="february-end-to-february-end"),
    pytest.param(D(2024, 2, 28), D(2024, 3, 31), (33, 33, 32, 32), id="leap-february-28th"),
]


@pytest.mark.parametrize("start, end, days", RULE_CASES)
def test_the_rules_part_where_the_market_says(start, end, days):
    assert tuple(tdate.year_frac(start, end, method) * 360 for method in THIRTY_360) == \
        pytest.approx(days, abs=1e-9)


# ---------------------------------------------------------------------------------------------
# In bonds: coupon amounts and accrued interest against QuantLib's fixed-rate bonds

QL_CALENDAR = ql.WeekendsOnly()
BOND_CASES = [
    # dated, maturity, settlement, month-end rule: month ends and February maturities, where the
    # rules differ. Each rolls on a day every month holds or under the month-end rule: QuantLib
    # clamps a day the month lacks to its end, where this library runs on into the next month.
    pytest.param(D(2021, 8, 31), D(2026, 2, 28), D(2024, 2, 29), True,
                 id="august-end-to-february"),
    pytest.param(D(2020, 2, 29), D(2025, 8, 31), D(2024, 3, 15), True, id="leap-february-start"),
    pytest.param(D(2022, 3, 31), D(2027, 9, 30), D(2025, 1, 31), True, id="march-31st"),
    pytest.param(D(2019, 11, 30), D(2024, 5, 31), D(2023, 12, 31), True, id="november-30th"),
    pytest.param(D(2020, 8, 28), D(2025, 2, 28), D(2024, 2, 29), False, id="28th-to-february"),
    pytest.param(D(2021, 1, 15), D(2031, 1, 15), D(2024, 7, 31), False, id="mid-month"),
]


def ql_bond(dated, maturity, method, coupon, end_of_month):
    schedule = ql.Schedule(to_ql(dated), to_ql(maturity), ql.Period(6, ql.Months), QL_CALENDAR,
                           ql.Unadjusted, ql.Unadjusted, ql.DateGeneration.Forward, end_of_month)
    day_counter = ql.Thirty360(QL_THIRTY_360[method], to_ql(maturity))
    return ql.FixedRateBond(0, 100.0, schedule, [coupon], day_counter)


@pytest.mark.parametrize("dated, maturity, settlement, end_of_month", BOND_CASES)
@pytest.mark.parametrize("method", THIRTY_360, ids=lambda method: method.name)
def test_bond_coupons_and_accrued_match_quantlib(dated, maturity, settlement, end_of_month,
                                                 method):
    coupon = 0.0475
    bond = rates.Bond(*builders.bond_arguments(dated=dated, maturity=maturity, coupon=coupon,
                                               dcm=method, bdc=BDC.NO_ADJ, quote=0.99),
                      end_of_month=end_of_month)
    reference = ql_bond(dated, maturity, method, coupon, end_of_month)
    ctx = builders.make_ctx(dated - dt.timedelta(days=1), builders.CAL)
    coupons = [row[3] * coupon for row in bond.schedule(ctx)]
    ql_coupons = [flow.amount() / 100 for flow in reference.cashflows()[:-1]]
    assert coupons == pytest.approx(ql_coupons, abs=1e-14)
    accrued = bond.accrued_interest(builders.make_ctx(settlement, builders.CAL))
    assert accrued == pytest.approx(reference.accruedAmount(to_ql(settlement)) / 100, abs=1e-14)
