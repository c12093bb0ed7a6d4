"""Bond prices from each quote type, the three yield measures, the compounding frequency of the
street measure and the Newton yield solver."""

import math
import re

import pytest

from tarnbeck import date as tdate

from builders import BOND_COUPON as COUPON
from builders import BOND_DATED as DATED
from builders import BDC, CAL, DCM, FACE, QT, YCT, D, make_bond, make_ctx

# The reference bond of `make_bond` is 5% semi-annual, rolls on 15 January and 15 July, counts
# ACT/360 and settles with no lag.
# Two months into the January-July 2021 period: 59 days accrued, 122 days to the next coupon,
# four coupons left.
MID = D(2021, 3, 15)
ACCRUED_MID = COUPON * 59 / 360

NO_CONVERGENCE = "Solver did not converge after 1000000.000000 iterations"
BAD_FREQUENCY = "PayFreq is not supported for Yield Componding computations"


@pytest.fixture
def mid_ctx():
    return make_ctx(MID, CAL)


def street_price(yield_rate, coupon, n, first_year_fraction, rows):
    """Street dirty price as the plain sum of every remaining coupon and the redemption,
    discounted by whole periods after the fraction of a period to the next coupon."""
    w = min(n * first_year_fraction, 1.0)
    if rows == 1:
        return (1 + coupon / n) / (1 + w * yield_rate / n)
    v = 1 / (1 + yield_rate / n)
    g = coupon / n
    return v**w * (sum(g * v**k for k in range(rows)) + v ** (rows - 1))


def quote_type_message(quote_type):
    return f"^{re.escape(f'Quote Type: {int(quote_type)}not supported for Bonds')}$"


# --- prices per quote type ------------------------------------------------------------------


@pytest.mark.parametrize(
    "quote_type, quote, dirty, clean, quoted_side",
    [
        pytest.param(QT.CLEAN_PRICE, 0.99, 0.99 + ACCRUED_MID, 0.99, "_clean_price",
                     id="clean-quote"),
        pytest.param(QT.DIRTY_PRICE, 1.01, 1.01, 1.01 - ACCRUED_MID, "_dirty_price",
                     id="dirty-quote"),
    ],
)
def test_price_quotes(mid_ctx, quote_type, quote, dirty, clean, quoted_side):
    bond = make_bond(quote=quote, quote_type=quote_type)
    assert bond._dirty_price(mid_ctx) == pytest.approx(dirty, rel=1e-15)
    assert bond._clean_price(mid_ctx) == pytest.approx(clean, rel=1e-15)
    # The quoted side comes back exactly.
    assert getattr(bond, quoted_side)(mid_ctx) == quote


# 2021-03-15 to 2023-01-15 is 671 days with no 29 February.
YEARS_TO_MATURITY_MID = 671 / 365


@pytest.mark.parametrize(
    "yield_calc_type, dirty",
    [
        pytest.param(YCT.CURRENT_YIELD, ACCRUED_MID + COUPON / 0.043, id="current"),
        pytest.param(
            YCT.SIMPLE_YIELD,
            ACCRUED_MID
            + (1 / YEARS_TO_MATURITY_MID + COUPON) / (1 / YEARS_TO_MATURITY_MID + 0.043),
            id="simple",
        ),
        pytest.param(YCT.STREET, street_price(0.043, COUPON, 2, 122 / 360, 4), id="street"),
    ],
)
def test_rate_quote_prices_by_measure(mid_ctx, yield_calc_type, dirty):
    bond = make_bond(quote=0.043, quote_type=QT.RATE, yield_calc_type=yield_calc_type)
    assert bond._dirty_price(mid_ctx) == pytest.approx(dirty, rel=1e-13)
    assert bond._clean_price(mid_ctx) == pytest.approx(dirty - ACCRUED_MID, rel=1e-13)
    # A rate quote is the yield itself, whatever the measure, and needs no context data.
    assert bond._yield(make_ctx(MID)) == 0.043


@pytest.mark.parametrize(
    "quote_type",
    [QT.SPREAD, QT.PRICE, QT(9), QT(-3)],
    ids=["spread", "price", "unknown", "negative"],
)
@pytest.mark.parametrize("method", ["_dirty_price", "_clean_price", "_yield"])
def test_unsupported_quote_types_fail_before_the_context_is_used(quote_type, method):
    bond = make_bond(quote_type=quote_type)
    # The context lacks the calendar: the quote type is checked first.
    with pytest.raises(RuntimeError, match=quote_type_message(quote_type)):
        getattr(bond, method)(make_ctx(MID))
    assert bond._accrued_interests(make_ctx(MID, CAL)) == pytest.approx(ACCRUED_MID, rel=1e-15)


@pytest.mark.parametrize(
    "settlement, relation",
    [
        pytest.param(DATED, "equal", id="on-dated-date"),
        pytest.param(D(2021, 7, 15), "equal", id="on-roll-date"),
        pytest.param(D(2019, 12, 2), "below", id="before-dated-date"),
        pytest.param(MID, "above", id="inside-period"),
    ],
)
def test_dirty_and_clean_differ_by_the_accrued_interest(settlement, relation):
    ctx = make_ctx(settlement, CAL)
    bond = make_bond(quote=0.98, quote_type=QT.CLEAN_PRICE)
    dirty, clean = bond._dirty_price(ctx), bond._clean_price(ctx)
    assert dirty - clean == pytest.approx(bond._accrued_interests(ctx), abs=1e-15)
    expected = {"equal": dirty == clean, "below": dirty < clean, "above": dirty > clean}
    assert expected[relation]


def test_prices_follow_the_current_quote(mid_ctx):
    bond = make_bond(quote=0.99, quote_type=QT.CLEAN_PRICE)
    assert bond._clean_price(mid_ctx) == 0.99
    bond._set_quote(1.02, QT.DIRTY_PRICE)
    assert bond._dirty_price(mid_ctx) == 1.02
    bond._set_quote(0.05, QT.RATE)
    assert bond._yield(mid_ctx) == 0.05
    bond._set_quote(0.05, QT.SPREAD)
    with pytest.raises(RuntimeError, match=quote_type_message(QT.SPREAD)):
        bond._dirty_price(mid_ctx)


# --- yield measures and the solver ----------------------------------------------------------


@pytest.mark.parametrize(
    "quote_type, quote, expected",
    [
        pytest.param(QT.CLEAN_PRICE, 1.0, 0.05, id="clean-par"),
        pytest.param(QT.CLEAN_PRICE, 0.8, 0.0625, id="clean-0.8"),
        pytest.param(QT.DIRTY_PRICE, 0.8 + ACCRUED_MID, 0.0625, id="dirty-0.8"),
    ],
)
def test_current_yield_is_coupon_over_clean_price(mid_ctx, quote_type, quote, expected):
    bond = make_bond(quote=quote, quote_type=quote_type, yield_calc_type=YCT.CURRENT_YIELD)
    assert bond._yield(mid_ctx) == pytest.approx(expected, abs=1e-9)


# Five years without 29 February (2021-08-16 to 2026-08-16 spans 1826 days, one of them
# 29 February 2024); settlement 92 days into a May-November period, so accrued interest is not 0.
SIMPLE_SETTLEMENT = D(2021, 8, 16)


@pytest.mark.parametrize("quote_type", [QT.CLEAN_PRICE, QT.DIRTY_PRICE])
def test_simple_yield_worked_value(quote_type):
    ctx = make_ctx(SIMPLE_SETTLEMENT, CAL)
    bond = make_bond(
        quote=0.98, yield_calc_type=YCT.SIMPLE_YIELD, dated=D(2021, 5, 16),
        maturity=D(2026, 8, 16), coupon=0.02,
    )
    accrued = 0.02 * 92 / 360
    assert bond._accrued_interests(ctx) == pytest.approx(accrued, rel=1e-15)
    if quote_type == QT.DIRTY_PRICE:
        bond._set_quote(0.98 + accrued, QT.DIRTY_PRICE)
    expected = (0.02 + (1 - 0.98) / 5) / 0.98
    assert bond._yield(ctx) == pytest.approx(expected, abs=1e-9)
    assert bond._yield(ctx) == pytest.approx(0.0244898, abs=1e-7)


def test_simple_yield_at_maturity_does_not_converge():
    # No time left: the price is not a number, so no yield ever meets it.
    bond = make_bond(quote=0.98, yield_calc_type=YCT.SIMPLE_YIELD,
                     dated=D(2020, 8, 31), maturity=D(2022, 8, 31))
    ctx = make_ctx(D(2022, 8, 31), CAL)
    with pytest.raises(RuntimeError) as raised:
        bond._yield(ctx)
    assert str(raised.value) == NO_CONVERGENCE
    assert raised.value.__notes__ == ["settlement is on the maturity date"]
    # The failed solve changed nothing of the bond.
    assert (bond._get_quote(), bond._get_quote_type()) == (0.98, QT.CLEAN_PRICE)


@pytest.mark.parametrize(
    "pay_freq, settlement, yield_rate",
    [
        pytest.param("6M", MID, 0.03, id="semiannual-inside-period"),
        pytest.param("6M", D(2021, 1, 15), 0.07, id="semiannual-on-roll-date"),
        pytest.param("6M", D(2019, 12, 2), 0.05, id="before-dated-date"),
        pytest.param("6M", D(2022, 10, 14), 0.04, id="last-period"),
        pytest.param("3M", MID, 0.001, id="quarterly-low-yield"),
        pytest.param("1Y", MID, 0.15, id="annual-high-yield"),
        pytest.param("5M", MID, 0.06, id="five-months-with-stub"),
        pytest.param("7M", MID, 0.02, id="seven-months-with-stub"),
        pytest.param("10M", D(2019, 12, 2), 0.09, id="ten-months-before-dated-date"),
        pytest.param("1M", MID, -0.01, id="monthly-negative-yield"),
    ],
)
@pytest.mark.parametrize("price_quote", [QT.DIRTY_PRICE, QT.CLEAN_PRICE])
def test_street_yield_price_yield_round_trip(pay_freq, settlement, yield_rate, price_quote):
    ctx = make_ctx(settlement, CAL)
    bond = make_bond(quote=yield_rate, quote_type=QT.RATE, pay_freq=pay_freq)
    price = bond._dirty_price(ctx) if price_quote == QT.DIRTY_PRICE else bond._clean_price(ctx)
    bond._set_quote(price, price_quote)
    assert bond._yield(ctx) == pytest.approx(yield_rate, abs=1e-8)


@pytest.mark.parametrize(
    "dcm, settlement, first_year_fraction, rows",
    [
        pytest.param(DCM.ACT_360, MID, 122 / 360, 4, id="inside-period"),
        # On a coupon date the first row is a whole period; n x its year fraction is capped
        # at one period when the period is longer than half a year under the day count...
        pytest.param(DCM.ACT_360, D(2021, 1, 15), 181 / 360, 4, id="roll-date-capped"),
        pytest.param(DCM.ACT_365F, D(2021, 7, 15), 184 / 365, 3, id="roll-date-capped-365"),
        # ...and stays below one when it is shorter (181 days over 182.5).
        pytest.param(DCM.ACT_365F, D(2021, 1, 15), 181 / 365, 4, id="roll-date-short-365"),
        # One row left: simple interest over the fraction of a period.
        pytest.param(DCM.ACT_360, D(2022, 10, 14), 93 / 360, 1, id="one-row"),
    ],
)
def test_street_price_formula(dcm, settlement, first_year_fraction, rows):
    ctx = make_ctx(settlement, CAL)
    bond = make_bond(quote=0.047, quote_type=QT.RATE, dcm=dcm)
    expected = street_price(0.047, COUPON, 2, first_year_fraction, rows)
    assert bond._dirty_price(ctx) == pytest.approx(expected, rel=1e-13)


def test_street_price_at_zero_yield_is_the_undiscounted_sum(mid_ctx):
    # One-period discount factor 1, where the closed form of the coupon sum is 0 / 0: the price
    # is its limit there, every remaining coupon and the redemption undiscounted.
    bond = make_bond(quote=0.0, quote_type=QT.RATE)
    rows = len(bond._schedule(mid_ctx))
    assert bond._dirty_price(mid_ctx) == pytest.approx(1 + rows * COUPON / 2, rel=1e-15)


def test_street_price_with_nothing_left_is_zero():
    bond = make_bond(quote=0.05, quote_type=QT.RATE, dated=D(2020, 8, 31), maturity=D(2022, 8, 31))
    ctx = make_ctx(D(2022, 8, 31), CAL)
    assert bond._dirty_price(ctx) == 0.0
    # The clean price still subtracts the interest accrued since the last roll date.
    assert bond._clean_price(ctx) == pytest.approx(-COUPON * 181 / 360, rel=1e-15)


@pytest.mark.parametrize(
    "pay_freq, frequency, maturity",
    [
        ("1M", 12, D(2025, 1, 15)), ("2M", 6, D(2025, 1, 15)), ("3M", 4, D(2025, 1, 15)),
        ("4M", 3, D(2025, 1, 15)), ("6M", 2, D(2025, 1, 15)),
        ("12M", 1, D(2025, 1, 15)), ("1Y", 1, D(2025, 1, 15)),
    ],
)
def test_compounding_frequency_from_the_coupon_period(pay_freq, frequency, maturity):
    # The frequency sets both the coupon per period and the per-period discounting; a wrong
    # frequency moves the price.
    bond = make_bond(quote=0.04, quote_type=QT.RATE, pay_freq=pay_freq, maturity=maturity)
    ctx = make_ctx(MID, CAL)
    schedule = bond._schedule(ctx)
    expected = street_price(0.04, COUPON, frequency, schedule[0][3], len(schedule))
    assert bond._dirty_price(ctx) == pytest.approx(expected, rel=1e-13)


def fractional_street_price(bond, ctx, yield_rate, n):
    """Each row's own amount discounted at y compounded n times a year over its distance from
    settlement, in periods: the sum of n x the year fractions of the rows up to its end."""
    settlement = bond._get_settlement_date(ctx)
    rows, flows = bond._schedule(ctx), bond._flows(ctx)
    dcm = bond._get_dcm()
    periods = n * tdate.year_frac(settlement, rows[0][0], dcm)
    price = 0.0
    for row, (_, _, amount) in zip(rows, flows):
        periods += n * row[3]
        price += amount / FACE * (1 + yield_rate / n) ** -periods
    return price


# Coupon periods that are not whole periods of their compounding frequency (5 months at 2 a
# year, 7 to 11 months at 1): each row pays its own coupon and is discounted over its own
# fraction of a period.
@pytest.mark.parametrize(
    "pay_freq, n, maturity",
    [
        pytest.param("5M", 2, D(2025, 1, 15), id="5M-whole-rows"),
        pytest.param("5M", 2, D(2024, 12, 1), id="5M-short-final"),
        pytest.param("7M", 1, D(2024, 9, 15), id="7M-whole-rows"),
        pytest.param("7M", 1, D(2025, 1, 15), id="7M-short-final"),
        pytest.param("8M", 1, D(2025, 1, 15), id="8M-whole-rows"),
        pytest.param("9M", 1, D(2025, 1, 15), id="9M-short-final"),
        pytest.param("10M", 1, D(2025, 5, 15), id="10M-whole-rows"),
        pytest.param("11M", 1, D(2024, 8, 15), id="11M-whole-rows"),
        pytest.param("11M", 1, D(2025, 1, 15), id="11M-short-final"),
    ],
)
@pytest.mark.parametrize("yield_rate", [0.0, 0.04, 0.12])
@pytest.mark.parametrize("dcm", [DCM.ACT_360, DCM.ACT_ACT], ids=["ACT_360", "ACT_ACT"])
def test_street_price_of_rows_that_are_not_whole_periods(pay_freq, n, maturity, yield_rate, dcm):
    bond = make_bond(quote=yield_rate, quote_type=QT.RATE, pay_freq=pay_freq, maturity=maturity,
                     dcm=dcm)
    ctx = make_ctx(MID, CAL)
    expected = fractional_street_price(bond, ctx, yield_rate, n)
    assert bond._dirty_price(ctx) == pytest.approx(expected, rel=1e-14)


# A ten-year 6% bond: its flows add up to 1.60 under ACT/ACT, where each coupon used to be
# c / n of a 5- or 10-month row at n = 2, or c of an 8-month row at n = 1.
@pytest.mark.parametrize("pay_freq", ["5M", "8M", "10M"])
def test_street_price_at_zero_yield_is_the_sum_of_the_flows(pay_freq):
    bond = make_bond(quote=0.0, quote_type=QT.RATE, pay_freq=pay_freq, coupon=0.06,
                     maturity=D(2030, 1, 15), dcm=DCM.ACT_ACT)
    ctx = make_ctx(DATED, CAL)
    assert bond._dirty_price(ctx) == pytest.approx(1.60, rel=1e-14)


# A five-year 4% bond at 4.5%, with a short final period: its 7- and 11-month rows used to be
# discounted a whole year each (0.955715 and 0.986270).
@pytest.mark.parametrize("pay_freq, dirty", [("7M", 1.006951), ("11M", 0.989831)])
def test_street_price_discounts_rows_over_their_own_time(pay_freq, dirty):
    bond = make_bond(quote=0.045, quote_type=QT.RATE, pay_freq=pay_freq, coupon=0.04,
                     dated=D(2021, 6, 15), maturity=D(2026, 6, 15), dcm=DCM.ACT_365F,
                     bdc=BDC.NO_ADJ)
    ctx = make_ctx(D(2024, 3, 15), CAL)
    price = bond._dirty_price(ctx)
    assert price == pytest.approx(dirty, abs=5e-7)
    # Rows on their own dates, additive day count: exactly the flows over their own times.
    own_times = sum(amount / FACE * 1.045**-time for _, time, amount in bond._flows(ctx))
    assert price == pytest.approx(own_times, rel=1e-13)


@pytest.mark.parametrize("pay_freq", ["13M", "24M", "2Y", "1W", "2W", "14D", "1D"])
@pytest.mark.parametrize(
    "quote_type, method",
    [
        pytest.param(QT.DIRTY_PRICE, "_yield", id="yield"),
        pytest.param(QT.RATE, "_dirty_price", id="dirty"),
        pytest.param(QT.RATE, "_clean_price", id="clean"),
    ],
)
def test_street_refuses_periods_without_a_frequency(pay_freq, quote_type, method):
    bond = make_bond(quote=1.0, quote_type=quote_type, pay_freq=pay_freq, maturity=D(2025, 1, 15))
    with pytest.raises(RuntimeError, match=f"^{re.escape(BAD_FREQUENCY)}$"):
        getattr(bond, method)(make_ctx(MID, CAL))


@pytest.mark.parametrize("yield_calc_type", [YCT.CURRENT_YIELD, YCT.SIMPLE_YIELD])
@pytest.mark.parametrize("pay_freq", ["2W", "2Y"])
def test_other_measures_never_ask_for_a_frequency(yield_calc_type, pay_freq):
    bond = make_bond(quote=0.04, quote_type=QT.RATE, yield_calc_type=yield_calc_type,
                     pay_freq=pay_freq, maturity=D(2025, 1, 15))
    assert math.isfinite(bond._dirty_price(make_ctx(MID, CAL)))


@pytest.mark.parametrize("value", [2, 3, 6, -1])
@pytest.mark.parametrize(
    "quote_type, method",
    [
        pytest.param(QT.RATE, "_dirty_price", id="dirty"),
        pytest.param(QT.RATE, "_clean_price", id="clean"),
        pytest.param(QT.CLEAN_PRICE, "_yield", id="yield"),
    ],
)
def test_unknown_yield_measure(mid_ctx, value, quote_type, method):
    bond = make_bond(quote=0.99, quote_type=quote_type, yield_calc_type=YCT(value))
    message = f"Yield Calculation: {value} is not supported"
    with pytest.raises(RuntimeError, match=f"^{re.escape(message)}$"):
        getattr(bond, method)(mid_ctx)
    # Only pricing reads the measure: a rate quote is its own yield.
    bond._set_quote(0.03, QT.RATE)
    assert bond._yield(mid_ctx) == 0.03


@pytest.mark.parametrize(
    "market_date, calendars, error, message",
    [
        pytest.param(D(2023, 2, 1), (CAL,), RuntimeError, "Settlement Date is past Maturity",
                     id="past-maturity"),
        pytest.param(MID, ("OTHER",), RuntimeError,
                     f"Could not find calendar {CAL} in calendar map", id="missing-calendar"),
    ],
)
@pytest.mark.parametrize("quote_type", [QT.CLEAN_PRICE, QT.DIRTY_PRICE])
def test_solver_passes_failures_through(market_date, calendars, error, message, quote_type):
    bond = make_bond(quote=0.99, quote_type=quote_type)
    with pytest.raises(error, match=f"^{re.escape(message)}$"):
        bond._yield(make_ctx(market_date, *calendars))
