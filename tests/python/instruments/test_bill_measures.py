"""A bill's market measures: the bank discount rate it is quoted in, the money-market yield and
the US Treasury's bond-equivalent yield, one bill at a time and over many."""

import csv
import datetime as dt
import math
import pathlib
import random
import re

import numpy as np
import pytest

import builders
from builders import BDC, CAL, DCM, QT, D, make_bill, make_ctx
from tarnbeck import rates

DATA = pathlib.Path(__file__).parent.parent / "data"


def treasury_year(start):
    """366 when a 29 February falls in the twelve months after `start`, else 365."""
    try:
        later = start.replace(year=start.year + 1)
    except ValueError:  # from a 29 February
        later = D(start.year + 1, 2, 28)
    return (later - start).days


def treasury_formula(price, days, year):
    """The Treasury's coupon-equivalent yield as it publishes it, per unit of face value:
    simple interest up to half a year, beyond it the root it writes with a square root."""
    if 2 * days <= year:
        return (1 - price) / price * year / days
    a = days / year
    b = 2 * a - 1
    return (-2 * a + 2 * math.sqrt(a * a - b * (1 - 1 / price))) / b


def semiannual_value(rate, days, year):
    """What a bill bought at the yield returns per unit of price: a half year compounded, the
    rest at simple interest (the definition the long formula solves)."""
    return (1 + rate / 2) * (1 + (days - year / 2) * rate / year)


# --- the published example ----------------------------------------------------------------


def us_bill_example():
    with open(DATA / "us_bill_example.csv", newline="") as handle:
        rows = [line for line in handle if not line.startswith("#")]
    return next(csv.DictReader(rows))


def test_us_bill_example_discount_rate_to_the_published_digits():
    row = us_bill_example()
    settlement = D.fromisoformat(row["settlement"])
    bill = make_bill(issue=D.fromisoformat(row["issue"]), maturity=D.fromisoformat(row["maturity"]),
                     quote=float(row["price"]) / 100, quote_type=QT.PRICE)
    ctx = make_ctx(settlement, CAL)
    assert bill.schedule(ctx)[0][2] == int(row["days"])
    assert round(bill.bank_discount_rate(ctx) * 100, 4) == float(row["discount_rate_pct"])
    # The money-market yield is what the raw discount rate of a price quote gives.
    assert bill.money_market_yield(ctx) == pytest.approx(bill._discount_rate(ctx), rel=1e-15)
    # A year holding 29 February 2024, and more than half of it to run.
    expected = treasury_formula(float(row["price"]) / 100, int(row["days"]), 366)
    assert bill.bond_equivalent_yield(ctx) == pytest.approx(expected, rel=1e-13)
    assert round(bill.bond_equivalent_yield(ctx) * 100, 4) == 4.2104


# --- against the oracles on random bills -----------------------------------------------------


def random_bills(count, seed):
    """Bills of 4 to 52 weeks (some a few days longer), quoted by bank discount rate or price,
    settling anywhere in 2023 to 2025."""
    rng = random.Random(seed)
    cases = []
    for _ in range(count):
        settlement = D(2023, 1, 1) + dt.timedelta(days=rng.randrange(3 * 365))
        days = rng.choice([28, 91, 182, 183, 184, 270, 364, 366, rng.randrange(2, 400)])
        maturity = settlement + dt.timedelta(days=days)
        discount = rng.uniform(-0.005, 0.08)
        if rng.random() < 0.5:
            quote, quote_type = discount, QT.RATE
        else:
            quote, quote_type = 1 - discount * days / 360, QT.PRICE
        cases.append((settlement, maturity, quote, quote_type))
    return cases


BILLS = random_bills(300, seed=7)


def priced(settlement, maturity, quote, quote_type):
    bill = make_bill(issue=settlement - dt.timedelta(days=7), maturity=maturity, quote=quote,
                     quote_type=quote_type, bdc=BDC.NO_ADJ)
    return bill, make_ctx(settlement, CAL)


def test_money_market_yield_is_quantlibs_implied_simple_rate():
    ql = builders.optional("QuantLib")
    for settlement, maturity, quote, quote_type in BILLS:
        bill, ctx = priced(settlement, maturity, quote, quote_type)
        implied = ql.InterestRate.impliedRate(
            1 / bill.price(ctx), ql.Actual360(), ql.Simple, ql.Annual,
            ql.Date(settlement.day, settlement.month, settlement.year),
            ql.Date(maturity.day, maturity.month, maturity.year))
        assert bill.money_market_yield(ctx) == implied.rate(), (settlement, maturity)


def test_bank_discount_rate_reprices_the_bill():
    for settlement, maturity, quote, quote_type in BILLS:
        bill, ctx = priced(settlement, maturity, quote, quote_type)
        rate = bill.bank_discount_rate(ctx)
        if quote_type == QT.RATE:
            assert rate == quote
        years = (maturity - settlement).days / 360
        assert 1 - rate * years == pytest.approx(bill.price(ctx), abs=1e-15)


def test_bond_equivalent_yield_by_definition_and_by_the_published_formula():
    for settlement, maturity, quote, quote_type in BILLS:
        bill, ctx = priced(settlement, maturity, quote, quote_type)
        price, days, year = bill.price(ctx), (maturity - settlement).days, treasury_year(settlement)
        rate = bill.bond_equivalent_yield(ctx)
        assert rate == pytest.approx(treasury_formula(price, days, year), rel=1e-10, abs=1e-13)
        if 2 * days <= year:
            assert price * (1 + rate * days / year) == pytest.approx(1, abs=1e-14)
        else:
            assert price * semiannual_value(rate, days, year) == pytest.approx(1, abs=1e-14)


@pytest.mark.parametrize(
    "settlement, days, year",
    [
        pytest.param(D(2023, 8, 25), 182, 366, id="leap-year-ahead-half-year"),
        pytest.param(D(2023, 8, 25), 183, 366, id="leap-year-ahead-half-year-and-a-day"),
        pytest.param(D(2024, 3, 1), 182, 365, id="half-year"),
        pytest.param(D(2024, 3, 1), 183, 365, id="half-year-and-a-day"),
        pytest.param(D(2024, 2, 29), 364, 365, id="from-29-february"),
        pytest.param(D(2023, 3, 1), 364, 366, id="year-ending-on-29-february"),
    ],
)
def test_bond_equivalent_yield_year_and_half_year_boundary(settlement, days, year):
    assert treasury_year(settlement) == year
    bill, ctx = priced(settlement, settlement + dt.timedelta(days=days), 0.95, QT.PRICE)
    assert bill.bond_equivalent_yield(ctx) == pytest.approx(
        treasury_formula(0.95, days, year), rel=1e-12)


def test_bond_equivalent_yield_is_continuous_at_half_a_year():
    # Either side of the boundary the two formulas meet: no jump in the yield for one day more.
    rates_by_days = []
    for days in (181, 182, 183, 184):
        bill, ctx = priced(D(2024, 3, 1), D(2024, 3, 1) + dt.timedelta(days=days), 0.975, QT.PRICE)
        rates_by_days.append(bill.bond_equivalent_yield(ctx))
    steps = np.diff(rates_by_days)
    assert np.all(steps < 0) and np.ptp(steps) < 1e-5


# --- failures --------------------------------------------------------------------------------


@pytest.mark.parametrize("measure", ["bank_discount_rate", "money_market_yield",
                                     "bond_equivalent_yield"])
@pytest.mark.parametrize(
    "terms, market, error, message",
    [
        pytest.param({"quote": 0.99, "quote_type": QT.PRICE}, D(2024, 4, 1), RuntimeError,
                     "Bill has no time left to maturity at settlement", id="settles-at-maturity"),
        pytest.param({"quote": 0.0, "quote_type": QT.PRICE}, D(2024, 1, 2), RuntimeError,
                     "Bill price must be positive for a yield, not 0.000000", id="zero-price"),
        pytest.param({"quote": 20.0, "quote_type": QT.RATE}, D(2024, 1, 2), RuntimeError,
                     "Bill price must be positive for a yield, not -4.000000",
                     id="discount-past-par"),
        pytest.param({"quote_type": QT.CLEAN_PRICE}, D(2024, 1, 2), RuntimeError,
                     "Quote Type: 3not supported for Bills", id="clean-price-quote"),
    ],
)
def test_measures_refuse_what_has_no_yield(measure, terms, market, error, message):
    bill = make_bill(**terms)
    if measure == "bank_discount_rate" and terms.get("quote_type") == QT.RATE:
        # A discount-rate quote is the bank discount rate itself, whatever the price.
        assert bill.bank_discount_rate(make_ctx(market, CAL)) == terms["quote"]
        return
    with pytest.raises(error, match=f"^{re.escape(message)}$"):
        getattr(bill, measure)(make_ctx(market, CAL))


def test_bond_equivalent_yield_far_above_par():
    # Any positive price has a root: the Treasury's discriminant a^2 + (2a - 1)(1/P - 1) is at
    # least (a - 1)^2 once 1/P - 1 > -1.
    bill = make_bill(maturity=D(2024, 12, 20), quote=5.0, quote_type=QT.PRICE)
    ctx = make_ctx(D(2024, 1, 2), CAL)
    rate = bill.bond_equivalent_yield(ctx)
    assert 5.0 * semiannual_value(rate, 353, 366) == pytest.approx(1, abs=1e-14)


# --- arrays ----------------------------------------------------------------------------------

ARRAYS = [
    pytest.param("bank_discount_rates", "bank_discount_rate", id="bank-discount"),
    pytest.param("money_market_yields", "money_market_yield", id="money-market"),
    pytest.param("bond_equivalent_yields", "bond_equivalent_yield", id="bond-equivalent"),
]


@pytest.mark.parametrize("batch, measure", ARRAYS)
def test_arrays_equal_the_single_calls(batch, measure):
    ctx = make_ctx(D(2024, 1, 2), CAL)
    bills = [make_bill(maturity=D(2024, 1, 2) + dt.timedelta(days=days), quote=price,
                       quote_type=QT.PRICE) for days, price in ((30, 0.996), (200, 0.97),
                                                                (364, 0.95))]
    result = getattr(rates, batch)(bills, ctx)
    assert result.dtype == np.float64
    assert result.tolist() == [getattr(bill, measure)(ctx) for bill in bills]
    assert getattr(rates, batch)((), ctx).shape == (0,)


@pytest.mark.parametrize("batch, measure", ARRAYS)
def test_arrays_name_the_failing_bill_or_give_nan(batch, measure):
    ctx = make_ctx(D(2024, 1, 2), CAL)
    good = make_bill(quote=0.99, quote_type=QT.PRICE)
    bad = make_bill(quote_type=QT.SPREAD)
    with pytest.raises(RuntimeError,
                       match=re.escape("Bill at position 1: Quote Type: 1not supported for Bills")):
        getattr(rates, batch)([good, bad], ctx)
    result = getattr(rates, batch)([good, bad], ctx, errors="nan")
    assert result[0] == getattr(good, measure)(ctx) and math.isnan(result[1])


@pytest.mark.parametrize("batch", ["bank_discount_rates", "money_market_yields"])
def test_arrays_take_bills_only(batch):
    ctx = make_ctx(D(2024, 1, 2), CAL)
    with pytest.raises(TypeError):
        getattr(rates, batch)([make_bill(), builders.make_bond()], ctx)
    with pytest.raises(TypeError):
        getattr(rates, batch)([make_bill(), None], ctx)
