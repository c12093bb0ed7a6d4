"""Cross-checks of bond schedules, accruals, flows and the street yield against QuantLib.

QuantLib counts roll dates from the dated date too (forward generation), but clamps a day the
target month cannot hold to the month end where this library lets it overflow into the next
month; every bond here rolls on a day that every month has, so the two never meet that case.
"""

import datetime as dt

import pytest

import builders
from builders import BDC, DCM, QT, D

ql = builders.optional("QuantLib")
# Every test here may move QuantLib's global evaluation date: the fixture puts it back.
pytestmark = pytest.mark.usefixtures("ql_evaluation_date")

COUPON = builders.BOND_COUPON  # the coupon of every bond `make_bond` builds here

# Our calendars built from Python have a Saturday-Sunday weekend and no holidays.
QL_CALENDAR = ql.WeekendsOnly()
QL_CONVENTION = {
    BDC.NO_ADJ: ql.Unadjusted,
    BDC.FOLLOWING: ql.Following,
    BDC.MODIFIED_FOLLOWING: ql.ModifiedFollowing,
    BDC.PRECEEDING: ql.Preceding,
}
QL_DAY_COUNT = {DCM.ACT_360: ql.Actual360(), DCM.ACT_365F: ql.Actual365Fixed()}
QL_PERIOD = {
    "6M": ql.Period(6, ql.Months),
    "3M": ql.Period(3, ql.Months),
    "1Y": ql.Period(1, ql.Years),
    "2W": ql.Period(2, ql.Weeks),
}
QL_FREQUENCY = {"6M": ql.Semiannual, "3M": ql.Quarterly, "1Y": ql.Annual}


def to_ql(day):
    return ql.Date(day.day, day.month, day.year)


def from_ql(day):
    return D(day.year(), day.month(), day.dayOfMonth())


def make_bond(dated, maturity, pay_freq, **terms):
    """A 5% bond with the builder's reference conventions, over the given dates and period."""
    return builders.make_bond(dated=dated, maturity=maturity, pay_freq=pay_freq, **terms)


def ql_schedule(dated, maturity, pay_freq):
    """Unadjusted roll dates, forward from the dated date, short final stub."""
    return ql.Schedule(
        to_ql(dated), to_ql(maturity), QL_PERIOD[pay_freq], QL_CALENDAR, ql.Unadjusted,
        ql.Unadjusted, ql.DateGeneration.Forward, False,
    )


SCHEDULES = [
    pytest.param(D(2020, 1, 15), D(2023, 1, 15), "6M", id="semiannual"),
    pytest.param(D(2020, 1, 15), D(2023, 3, 1), "6M", id="semiannual-final-stub"),
    pytest.param(D(2021, 3, 10), D(2026, 3, 10), "1Y", id="annual"),
    pytest.param(D(2022, 2, 28), D(2024, 11, 28), "3M", id="quarterly-on-28th"),
    pytest.param(D(2024, 1, 3), D(2024, 3, 1), "2W", id="fortnightly-stub"),
]


@pytest.mark.parametrize("dated, maturity, pay_freq", SCHEDULES)
@pytest.mark.parametrize("bdc", list(QL_CONVENTION), ids=lambda bdc: bdc.name)
def test_roll_and_payment_dates_match(dated, maturity, pay_freq, bdc):
    bond = make_bond(dated, maturity, pay_freq, bdc=bdc)
    # Valued before the dated date, so the whole coupon schedule comes back.
    rows = bond._schedule(builders.make_ctx(dated - dt.timedelta(days=30), builders.CAL))
    roll_dates = [from_ql(day) for day in ql_schedule(dated, maturity, pay_freq)]
    assert [row[0] for row in rows] + [rows[-1][1]] == roll_dates
    assert [row[4] for row in rows] == [
        from_ql(QL_CALENDAR.adjust(to_ql(day), QL_CONVENTION[bdc])) for day in roll_dates[1:]
    ]


@pytest.mark.parametrize("dated, maturity, pay_freq", SCHEDULES)
@pytest.mark.parametrize("dcm", list(QL_DAY_COUNT), ids=lambda dcm: dcm.name)
def test_period_year_fractions_match(dated, maturity, pay_freq, dcm):
    rows = make_bond(dated, maturity, pay_freq, dcm=dcm)._schedule(
        builders.make_ctx(dated - dt.timedelta(days=30), builders.CAL)
    )
    day_count = QL_DAY_COUNT[dcm]
    assert [row[3] for row in rows] == pytest.approx(
        [day_count.yearFraction(to_ql(row[0]), to_ql(row[1])) for row in rows], rel=1e-14
    )


def ql_fixed_rate_bond(dated, maturity, pay_freq, accrual_day_count, payment_convention):
    return ql.FixedRateBond(
        0, 100.0, ql_schedule(dated, maturity, pay_freq), [COUPON], accrual_day_count,
        payment_convention,
    )


# Settlement dates avoid the days between a weekend roll date and its payment: QuantLib
# assigns those days to the period whose payment is still ahead, while accrual here restarts at
# the unadjusted roll date, so the two differ there by design.
ACCRUAL_CASES = [
    pytest.param(D(2020, 1, 15), D(2023, 3, 1), "6M", D(2021, 3, 15), id="semiannual-inside"),
    pytest.param(D(2020, 1, 15), D(2023, 3, 1), "6M", D(2021, 7, 15), id="semiannual-on-roll"),
    pytest.param(D(2020, 1, 15), D(2023, 3, 1), "6M", D(2023, 2, 1), id="in-final-stub"),
    pytest.param(D(2021, 3, 10), D(2026, 3, 10), "1Y", D(2024, 2, 29), id="annual-leap-day"),
    pytest.param(D(2022, 2, 28), D(2024, 11, 28), "3M", D(2023, 9, 1), id="quarterly"),
]


@pytest.mark.parametrize("dated, maturity, pay_freq, settlement", ACCRUAL_CASES)
@pytest.mark.parametrize("dcm", list(QL_DAY_COUNT), ids=lambda dcm: dcm.name)
def test_accrued_interest_and_flows_match(dated, maturity, pay_freq, settlement, dcm,
                                          ql_evaluation_date):
    ql_evaluation_date.evaluationDate = to_ql(settlement)
    ctx = builders.make_ctx(settlement, builders.CAL)
    bond = make_bond(dated, maturity, pay_freq, dcm=dcm)
    reference = ql_fixed_rate_bond(dated, maturity, pay_freq, QL_DAY_COUNT[dcm], ql.Following)

    # QuantLib quotes accrued interest per 100 of face value.
    assert bond._accrued_interests(ctx) == pytest.approx(
        reference.accruedAmount(to_ql(settlement)) / 100, rel=1e-12, abs=1e-15
    )

    # QuantLib pays coupons and redemption as separate flows; here the last coupon carries the
    # redemption, and the first remaining flow carries its whole period's coupon.
    expected = {}
    for cash_flow in reference.cashflows():
        if cash_flow.date() > to_ql(settlement):
            payment = from_ql(cash_flow.date())
            expected[payment] = expected.get(payment, 0.0) + cash_flow.amount()
    flows = bond._flows(ctx)
    assert [payment for payment, _, _ in flows] == list(expected)
    assert [amount for _, _, amount in flows] == pytest.approx(list(expected.values()), rel=1e-12)
    assert [time for _, time, _ in flows] == pytest.approx(
        [QL_DAY_COUNT[dcm].yearFraction(to_ql(settlement), to_ql(p)) for p in expected],
        rel=1e-14,
    )


# Street yield against QuantLib's yield compounded at the coupon frequency. Every settlement
# date below is a business day, so the zero lag leaves it on the coupon date. The conventions
# coincide on a coupon date when the coming period is at least 1/n of a year under the bond's
# day count (n x its year fraction is then capped at one whole period): every remaining flow is
# then discounted by whole periods, which QuantLib reproduces with ISMA actual/actual times on
# the coupon schedule and unadjusted payment dates. The coupon here is c/n per period whatever
# the period's length, which 30/360 accrual on roll dates before the 29th reproduces.
# They differ by design inside a period (the fraction of a period to the next coupon is n times
# the bond's day-count year fraction, not the ISMA fraction, and accrued interest is actual
# days) and with a final stub (which is discounted and paid as a whole period here).
STREET_CASES = [
    pytest.param(D(2020, 1, 15), D(2030, 1, 15), "6M", DCM.ACT_360, D(2021, 1, 15), 0.97,
                 id="semiannual-360"),
    pytest.param(D(2020, 1, 15), D(2030, 1, 15), "6M", DCM.ACT_365F, D(2022, 7, 15), 1.04,
                 id="semiannual-365-july"),
    pytest.param(D(2020, 1, 15), D(2028, 1, 15), "6M", DCM.ACT_360, D(2027, 7, 15), 0.995,
                 id="semiannual-last-period"),
    pytest.param(D(2022, 2, 28), D(2027, 2, 28), "3M", DCM.ACT_360, D(2023, 8, 28), 0.92,
                 id="quarterly-360"),
    pytest.param(D(2021, 3, 10), D(2031, 3, 10), "1Y", DCM.ACT_365F, D(2025, 3, 10), 1.10,
                 id="annual-365"),
]


def ql_street(dated, maturity, pay_freq, settlement):
    schedule = ql_schedule(dated, maturity, pay_freq)
    reference = ql.FixedRateBond(
        0, 100.0, schedule, [COUPON], ql.Thirty360(ql.Thirty360.BondBasis), ql.Unadjusted
    )
    return reference, ql.ActualActual(ql.ActualActual.ISMA, schedule)


@pytest.mark.parametrize("dated, maturity, pay_freq, dcm, settlement, clean", STREET_CASES)
def test_street_yield_matches_compounded_yield_on_coupon_dates(
    dated, maturity, pay_freq, dcm, settlement, clean, ql_evaluation_date
):
    ql_evaluation_date.evaluationDate = to_ql(settlement)
    reference, ql_time = ql_street(dated, maturity, pay_freq, settlement)
    expected = ql.BondFunctions.bondYield(
        reference, ql.BondPrice(clean * 100, ql.BondPrice.Clean), ql_time, ql.Compounded,
        QL_FREQUENCY[pay_freq], to_ql(settlement), 1e-14, 1000,
    )
    bond = make_bond(dated, maturity, pay_freq, dcm=dcm, quote=clean)
    # The solver stops within 1e-9 of the price; in the last period a unit of yield moves the
    # price by only about 1/n, so the yield is good to a few 1e-9.
    ctx = builders.make_ctx(settlement, builders.CAL)
    assert bond._yield(ctx) == pytest.approx(expected, abs=1e-8)


@pytest.mark.parametrize("dated, maturity, pay_freq, dcm, settlement, clean", STREET_CASES)
@pytest.mark.parametrize("yield_rate", [0.01, 0.045, 0.12])
def test_street_price_matches_compounded_price_on_coupon_dates(
    dated, maturity, pay_freq, dcm, settlement, clean, yield_rate, ql_evaluation_date
):
    ql_evaluation_date.evaluationDate = to_ql(settlement)
    reference, ql_time = ql_street(dated, maturity, pay_freq, settlement)
    rate = ql.InterestRate(yield_rate, ql_time, ql.Compounded, QL_FREQUENCY[pay_freq])
    expected = (
        ql.BondFunctions.cleanPrice(reference, rate, to_ql(settlement))
        + ql.BondFunctions.accruedAmount(reference, to_ql(settlement))
    ) / 100
    bond = make_bond(dated, maturity, pay_freq, dcm=dcm, quote=yield_rate, quote_type=QT.RATE)
    ctx = builders.make_ctx(settlement, builders.CAL)
    assert bond._dirty_price(ctx) == pytest.approx(expected, rel=1e-12)
