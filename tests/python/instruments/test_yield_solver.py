"""The yield solver: yields that exist are found, for every measure, and hopeless solves fail
with the solver's message. The first tables are reproducers of solves that failed or gave far-off
yields; the properties at the end run quote -> yield -> price over random bonds, with short
final periods, zero coupons, low and negative yields."""

import datetime
import math
import re

import pytest
from hypothesis import assume, example, given, reject, settings
from hypothesis import strategies as st

from tarnbeck import rates
from tarnbeck import date as tdate

from builders import CAL, D, DCM, QT, make_bond, make_ctx, optional

YC = rates.YieldCalcType
NO_CONVERGENCE = "Solver did not converge after 1000000.000000 iterations"
# Bonds are priced at any yield here, at many times face value too: not prices given in per
# cent, which the constructors warn of.
pytestmark = pytest.mark.filterwarnings("ignore:price quote:RuntimeWarning")


def tolerance(price):
    """What the solver accepts: 1e-9 of price, and 1e-9 of the price itself below 1."""
    return 1e-9 * min(1.0, abs(price))


def round_trip(yield_rate, ctx, **terms):
    """(dirty price at `yield_rate`, the yield solved back from it, the price at that yield)."""
    dirty = make_bond(**terms, quote=yield_rate, quote_type=QT.RATE)._dirty_price(ctx)
    solved = make_bond(**terms, quote=dirty, quote_type=QT.DIRTY_PRICE)._yield(ctx)
    repriced = make_bond(**terms, quote=solved, quote_type=QT.RATE)._dirty_price(ctx)
    return dirty, solved, repriced


# ---------------------------------------------------------------------------------------------
# Current and simple yields at low and negative yields: a full Newton step overshoots the pole
# of c / y (or of 1 / (1/T + y)) and never comes back, so the step is damped.


@pytest.mark.parametrize(
    "coupon, clean",
    [
        pytest.param(0.015, 1.0, id="1.5%-at-par"),
        pytest.param(0.01, 0.9, id="1%-below-par"),
        pytest.param(0.0025, 1.02, id="quarter-percent-above-par"),
        pytest.param(0.0001, 1.0, id="one-basis-point"),
        pytest.param(0.05, 0.8, id="high-yield-undamped"),
    ],
)
def test_current_yield_is_coupon_over_clean_price(coupon, clean):
    ctx = make_ctx(D(2021, 3, 15), CAL)
    bond = make_bond(coupon=coupon, quote=clean, yield_calc_type=YC.CURRENT_YIELD)
    assert bond._yield(ctx) == pytest.approx(coupon / clean, rel=1e-9)


@pytest.mark.parametrize(
    "years, yield_rate",
    [
        pytest.param(20, -0.01, id="20y-negative"),
        pytest.param(20, -0.045, id="20y-near-the-pole"),
        pytest.param(30, 0.005, id="30y-below-0.83%"),
        pytest.param(30, -0.02, id="30y-negative"),
        pytest.param(5, 0.02, id="5y-undamped"),
    ],
)
def test_simple_yield_of_long_bonds_at_low_yields(years, yield_rate):
    ctx = make_ctx(D(2025, 1, 15), CAL)
    terms = {"dated": D(2025, 1, 15), "maturity": D(2025 + years, 1, 15), "coupon": 0.01,
             "yield_calc_type": YC.SIMPLE_YIELD}
    _, solved, _ = round_trip(yield_rate, ctx, **terms)
    assert solved == pytest.approx(yield_rate, abs=1e-9)


# ---------------------------------------------------------------------------------------------
# Street yield of zero and below


def test_zero_coupon_bond_at_par_yields_zero():
    ctx = make_ctx(D(2025, 1, 31), CAL)
    bond = make_bond(coupon=0.0, quote=1.0, dated=D(2020, 1, 15), maturity=D(2030, 1, 15))
    assert bond._yield(ctx) == pytest.approx(0.0, abs=1e-12)


def test_price_of_every_flow_undiscounted_yields_zero():
    # Four semiannual 5% coupons and the redemption, bought for their plain sum.
    ctx = make_ctx(D(2021, 1, 15), CAL)
    bond = make_bond(quote=1.1, quote_type=QT.DIRTY_PRICE, maturity=D(2023, 1, 15))
    # A unit of yield moves this price by about 2: the yield is good to about 1e-9 / 2.
    assert bond._yield(ctx) == pytest.approx(0.0, abs=1e-9)


@pytest.mark.parametrize("years", [50, 75, 100])
@pytest.mark.parametrize("yield_rate", [-0.02, -0.035, -0.05])
def test_street_yield_of_long_bonds_at_negative_yields(years, yield_rate):
    ctx = make_ctx(D(2025, 1, 15), CAL)
    terms = {"dated": D(2025, 1, 15), "maturity": D(2025 + years, 1, 15), "coupon": 0.03}
    _, solved, _ = round_trip(yield_rate, ctx, **terms)
    assert solved == pytest.approx(yield_rate, abs=1e-10)


@pytest.mark.parametrize("yield_rate", [1e-13, -1e-13, 1e-9, 2e-5, -3e-5])
def test_street_price_is_smooth_through_zero_yield(yield_rate):
    # Near a one-period discount factor of 1 the closed form would cancel most of its digits.
    # Settled on the dated date, the first period of 181 days is capped at a whole period.
    ctx = make_ctx(D(2025, 1, 15), CAL)
    bond = make_bond(quote=yield_rate, quote_type=QT.RATE, coupon=0.03, dated=D(2025, 1, 15),
                     maturity=D(2125, 1, 15), dcm=DCM.ACT_360)
    v = 1 / (1 + yield_rate / 2)
    expected = sum(0.015 * v**k for k in range(1, 201)) + v**200
    assert bond._dirty_price(ctx) == pytest.approx(expected, rel=1e-13)


# ---------------------------------------------------------------------------------------------
# A short final period is paid and discounted as its own length, not as a whole period


def stub_bond(**terms):
    """Dated 15 January 2020, an annual 6% coupon, a final stub from 15 January 2025 to
    14 February 2025."""
    return make_bond(dated=D(2020, 1, 15), maturity=D(2025, 2, 14), coupon=0.06, pay_freq="1Y",
                     dcm=DCM.ACT_365F, bdc=tdate.BDC.NO_ADJ, **terms)


def test_one_stub_left_is_its_own_coupon_at_simple_interest():
    ctx = make_ctx(D(2025, 1, 31), CAL)
    coupon = 0.06 * 30 / 365  # 15 January to 14 February
    expected = (1 + coupon) / (1 + 14 / 365 * 0.05)
    assert stub_bond(quote=0.05, quote_type=QT.RATE)._dirty_price(ctx) == pytest.approx(
        expected, rel=1e-14)
    assert stub_bond(quote=expected, quote_type=QT.DIRTY_PRICE)._yield(ctx) == pytest.approx(
        0.05, abs=1e-9)


def test_regular_periods_then_a_stub():
    # Settled on a roll date: two whole annual periods, then the stub over 30/365 of a year.
    ctx = make_ctx(D(2023, 1, 15), CAL)
    bond = stub_bond(quote=0.05, quote_type=QT.RATE)
    v = 1 / 1.05
    expected = (0.06 * 365 / 365 * v + 0.06 * 366 / 365 * v**2
                + (1 + 0.06 * 30 / 365) * v ** (2 + 30 / 365))
    assert bond._dirty_price(ctx) == pytest.approx(expected, rel=1e-14)


@pytest.fixture
def ql(ql_evaluation_date):
    """QuantLib, with its global evaluation date left as found."""
    return optional("QuantLib")


# Where the conventions coincide: quarterly ACT/360 accruals settled on a roll date, where the
# coming period is at least a quarter of a 360-day year (so a whole period); the stub starts on
# 1 January of a common year, whose notional quarter to 1 April is 90 days, so its fraction of
# a period under ACT/360 equals QuantLib's ISMA fraction. QuantLib then discounts by those
# fractions, at simple interest within the last period.
@pytest.mark.parametrize(
    "settlement",
    [pytest.param(D(2027, 1, 1), id="13-rows"), pytest.param(D(2029, 10, 1), id="2-rows"),
     pytest.param(D(2030, 1, 1), id="stub-only")],
)
@pytest.mark.parametrize("yield_rate", [-0.02, 0.0, 0.04, 0.15])
def test_stub_bond_price_matches_quantlib(settlement, yield_rate, ql):
    def to_ql(day):
        return ql.Date(day.day, day.month, day.year)

    dated, maturity = D(2025, 1, 1), D(2030, 2, 15)
    ql.Settings.instance().evaluationDate = to_ql(settlement)
    schedule = ql.Schedule(to_ql(dated), to_ql(maturity), ql.Period(3, ql.Months),
                           ql.WeekendsOnly(), ql.Unadjusted, ql.Unadjusted,
                           ql.DateGeneration.Forward, False)
    reference = ql.FixedRateBond(0, 100.0, schedule, [0.05], ql.Actual360(), ql.Unadjusted)
    rate = ql.InterestRate(yield_rate, ql.ActualActual(ql.ActualActual.ISMA, schedule),
                           ql.SimpleThenCompounded, ql.Quarterly)
    expected = (ql.BondFunctions.cleanPrice(reference, rate, to_ql(settlement))
                + ql.BondFunctions.accruedAmount(reference, to_ql(settlement))) / 100
    terms = {"dated": dated, "maturity": maturity, "pay_freq": "3M", "bdc": tdate.BDC.NO_ADJ}
    bond = make_bond(**terms, quote=yield_rate, quote_type=QT.RATE)
    ctx = make_ctx(settlement, CAL)
    assert bond._dirty_price(ctx) == pytest.approx(expected, rel=1e-13)
    solved = make_bond(**terms, quote=expected, quote_type=QT.DIRTY_PRICE)._yield(ctx)
    assert solved == pytest.approx(yield_rate, abs=1e-8)


# ---------------------------------------------------------------------------------------------
# Deep-discount bonds: the tolerance scales with a price below 1


@pytest.mark.parametrize(
    "years, yield_rate",
    [pytest.param(100, 0.20, id="100y-at-20%"), pytest.param(59, 1.0, id="59y-at-100%"),
     pytest.param(30, 0.5, id="30y-at-50%")],
)
def test_deep_discount_zero_coupon_yield(years, yield_rate):
    ctx = make_ctx(D(2025, 1, 15), CAL)
    terms = {"dated": D(2025, 1, 15), "maturity": D(2025 + years, 1, 15), "coupon": 0.0,
             "pay_freq": "1Y"}
    dirty, solved, _ = round_trip(yield_rate, ctx, **terms)
    assert dirty < 1e-5
    assert solved == pytest.approx(yield_rate, rel=1e-9)


# ---------------------------------------------------------------------------------------------
# Hopeless solves fail with the solver's message


SETTLES_AT_MATURITY = "settlement is on the maturity date"
NAN_QUOTE = "the quote is NaN"
NO_YIELD = "no yield of the bond's measure reprices the quote (Newton's method from 5 %)"


@pytest.mark.parametrize(
    "terms, market, note",
    [
        # Settlement on the maturity date: T = 0 and the simple-yield price is not a number.
        pytest.param({"yield_calc_type": YC.SIMPLE_YIELD, "quote": 0.98,
                      "bdc": tdate.BDC.NO_ADJ}, D(2023, 1, 15), SETTLES_AT_MATURITY,
                     id="simple-at-maturity"),
        # A negative clean price: c / y would need a negative yield, beyond the pole at 0 that
        # Newton from 5% cannot cross; the iterate grows without bound.
        pytest.param({"yield_calc_type": YC.CURRENT_YIELD, "quote": -0.5, "dated": D(1986, 1, 15),
                      "maturity": D(2046, 1, 15), "pay_freq": "1M"}, D(2025, 1, 31), NO_YIELD,
                     id="current-negative-price-monthly-60y"),
        # Without a coupon the current-yield price does not depend on the yield at all.
        pytest.param({"yield_calc_type": YC.CURRENT_YIELD, "coupon": 0.0, "quote": 0.9},
                     D(2021, 3, 15), NO_YIELD, id="current-without-coupon"),
        pytest.param({"quote": 0.0, "quote_type": QT.DIRTY_PRICE}, D(2021, 3, 15), NO_YIELD,
                     id="street-price-zero"),
        pytest.param({"quote": float("nan")}, D(2021, 3, 15), NAN_QUOTE, id="street-nan-quote"),
        pytest.param({"quote": float("nan"), "yield_calc_type": YC.SIMPLE_YIELD}, D(2021, 3, 15),
                     NAN_QUOTE, id="simple-nan-quote"),
    ],
)
def test_hopeless_solve_fails_with_the_solver_message(terms, market, note):
    # The message is the one callers match; what made this solve hopeless is the note.
    bond = make_bond(**terms)
    ctx = make_ctx(market, CAL)
    with pytest.raises(RuntimeError) as raised:
        bond.yield_(ctx)
    assert type(raised.value) is RuntimeError
    assert str(raised.value) == NO_CONVERGENCE
    assert raised.value.__notes__ == [note]
    # A bond already valued tries a short solve first; its failure reads the same.
    bond.dirty_price(ctx)
    with pytest.raises(RuntimeError) as raised:
        bond.yield_(ctx)
    assert (str(raised.value), raised.value.__notes__) == (NO_CONVERGENCE, [note])
    # Over many bonds the position goes in front of the message and the note stays.
    with pytest.raises(RuntimeError) as raised:
        rates.yields([bond], ctx)
    assert str(raised.value) == f"Bond at position 0: {NO_CONVERGENCE}"
    assert raised.value.__notes__ == [note]


def test_simple_yield_over_thousands_of_years():
    # The time to maturity counts the days less every 29 February between.
    settlement, maturity = D(2000, 3, 1), D(9000, 3, 1)
    leap_days = sum(1 for y in range(2001, 9001) if y % 4 == 0 and (y % 100 or y % 400 == 0))
    years = ((maturity - settlement).days - leap_days) / 365
    assert years == 7000
    bond = make_bond(dated=D(1999, 3, 1), maturity=maturity, coupon=0.03, pay_freq="1Y",
                     quote=0.04, quote_type=QT.RATE, yield_calc_type=YC.SIMPLE_YIELD)
    ctx = make_ctx(settlement, CAL)
    expected = bond._accrued_interests(ctx) + (1 / years + 0.03) / (1 / years + 0.04)
    assert bond._dirty_price(ctx) == pytest.approx(expected, rel=1e-15)


# ---------------------------------------------------------------------------------------------
# Round trips: quote -> yield -> price gives the quote back whenever a yield exists


PAY_FREQS = ["1M", "3M", "6M", "12M", "1Y"]
DAY_COUNTS = [DCM.ACT_360, DCM.ACT_365, DCM.ACT_365F]


@st.composite
def bonds(draw):
    """Terms of a bond and a market date while it runs: maturities on and off the roll dates
    (a short final period), zero and positive coupons, settlement anywhere from before the
    dated date to the last day."""
    dated = D(2000, 1, 1) + datetime.timedelta(days=draw(st.integers(0, 40 * 365)))
    maturity = dated + datetime.timedelta(days=draw(st.integers(20, 60 * 365)))
    market = dated + datetime.timedelta(
        days=draw(st.integers(-200, (maturity - dated).days - 1)))
    coupon = draw(st.one_of(st.just(0.0), st.floats(0.0, 0.15)))
    terms = {"dated": dated, "maturity": maturity, "coupon": coupon,
             "pay_freq": draw(st.sampled_from(PAY_FREQS)), "dcm": draw(st.sampled_from(DAY_COUNTS)),
             "bdc": tdate.BDC.NO_ADJ}
    return terms, market


def assert_round_trip(yield_rate, ctx, terms):
    dirty, solved, repriced = round_trip(yield_rate, ctx, **terms)
    assert math.isfinite(dirty)
    assert math.isfinite(solved)
    assert abs(repriced - dirty) < tolerance(dirty)


@settings(max_examples=300)
@given(bond=bonds(), yield_rate=st.one_of(st.floats(-0.05, 0.3), st.floats(-1e-4, 1e-4),
                                          st.just(0.0)))
def test_street_round_trip(bond, yield_rate):
    terms, market = bond
    assert_round_trip(yield_rate, make_ctx(market, CAL), terms)


@settings(max_examples=300)
@given(bond=bonds(), yield_rate=st.floats(1e-4, 0.3))
def test_current_yield_round_trip(bond, yield_rate):
    terms, market = bond
    assume(terms["coupon"] > 1e-6)  # without a coupon every yield gives the same price
    assert_round_trip(yield_rate, make_ctx(market, CAL),
                      {**terms, "yield_calc_type": YC.CURRENT_YIELD})


@settings(max_examples=300)
@given(bond=bonds(), yield_rate=st.floats(-0.05, 0.3))
def test_simple_yield_round_trip(bond, yield_rate):
    terms, market = bond
    # The price has a pole at y = -1/T, T the years to maturity without 29 Februaries: only
    # yields above it have a price to solve back from.
    years = tdate.year_frac(market, terms["maturity"], DCM(4))
    assume(1 + yield_rate * years > 0.1)
    assert_round_trip(yield_rate, make_ctx(market, CAL),
                      {**terms, "yield_calc_type": YC.SIMPLE_YIELD})


# ---------------------------------------------------------------------------------------------
# The Newton slope: the price's own derivative now, a central difference of two more prices
# before. The yields must not move beyond rounding, and every solve the old slope finished must
# still finish (and fail where it failed). The solve evaluates the price its own way (its powers
# multiplied out), and must still reach the yield of Newton's steps on the published price.


DIVERGED, SLOW = "diverged", "slow"


def divide(numerator, denominator):
    """numerator / denominator as a double divides, an infinity (or NaN) for a zero."""
    if denominator != 0:
        return numerator / denominator
    if numerator == 0 or math.isnan(numerator):
        return math.nan
    return math.copysign(math.inf, numerator) * math.copysign(1, denominator)


def newton_steps(price, slope, target):
    """The solver's steps in Python: Newton from 5 % on `slope`(y), the step halved until the
    price improves (at most 30 times, else taken whole), stopped within the price tolerance."""
    tol = 1e-9 * min(1.0, abs(target))
    y = 0.05
    error = price(y) - target
    iteration = 1
    while True:
        if abs(error) < tol:
            return y
        step = divide(error, slope(y))
        if not math.isfinite(step):
            return DIVERGED  # every trial lands on a yield that is no number
        trial_step = step
        trial_error = price(y - trial_step) - target
        better = lambda e: math.isfinite(e) and abs(e) < abs(error)  # noqa: E731
        halving = 0
        while halving < 30 and not better(trial_error):
            trial_step /= 2
            trial_error = price(y - trial_step) - target
            halving += 1
        if not better(trial_error):
            trial_step = step
            trial_error = price(y - step) - target
        y -= trial_step
        error = trial_error
        if not math.isfinite(y):
            return DIVERGED
        if iteration > 500:
            return SLOW  # the real limit is a million steps
        iteration += 1


def pricer(ctx, terms):
    """The bond's dirty price per unit of face at a yield, through a RATE quote."""
    priced = make_bond(**terms, quote=0.05, quote_type=QT.RATE)

    def price(yield_rate):
        priced._set_quote(yield_rate, QT.RATE)
        return priced._dirty_price(ctx)
    return price


def central_difference(price, ctx, terms):
    """The slope the solver took before: two more prices, 1e-6 either side."""
    return lambda yield_rate: (price(yield_rate + 1e-6) - price(yield_rate - 1e-6)) / 2e-6


def exact_slope(price, ctx, terms):
    """The slope of the bond's dirty price in its yield, the price's own derivative read from
    its DV01 at a RATE quote; a slope that is no number rejects the example."""
    priced = make_bond(**terms, quote=0.05, quote_type=QT.RATE)

    def slope(yield_rate):
        priced._set_quote(yield_rate, QT.RATE)
        try:
            return -priced.dv01(ctx) / 1e-4
        except RuntimeError:
            reject()
    return slope


def against_newton_steps(bond, yield_rate, measure, slope_of):
    """For one drawn example: the bond's price function, its dirty price at `yield_rate`, what
    Newton's steps on the slope `slope_of(price, ctx, terms)` make of that price (a yield, or
    DIVERGED; a SLOW solve rejects the example), the bond quoted at that price, and the
    context."""
    terms, market = bond
    terms = {**terms, "yield_calc_type": measure}
    ctx = make_ctx(market, CAL)
    price = pricer(ctx, terms)
    dirty = price(yield_rate)
    assume(math.isfinite(dirty))
    reference = newton_steps(price, slope_of(price, ctx, terms), dirty)
    assume(reference is not SLOW)
    return price, dirty, reference, make_bond(**terms, quote=dirty, quote_type=QT.DIRTY_PRICE), ctx


@settings(max_examples=300, deadline=None)
@given(bond=bonds(), yield_rate=st.one_of(st.floats(-0.05, 0.3), st.floats(-1e-4, 1e-4)),
       measure=st.sampled_from([YC.STREET, YC.CURRENT_YIELD, YC.SIMPLE_YIELD]))
def test_yields_are_the_central_difference_solvers(bond, yield_rate, measure):
    price, dirty, old, bond_at_dirty, ctx = against_newton_steps(bond, yield_rate, measure,
                                                                 central_difference)
    if old is DIVERGED:
        # The central-difference solve ran away; the solve on the price's own slope may still
        # find the yield, and then it reprices the quote.
        try:
            solved = bond_at_dirty._yield(ctx)
        except RuntimeError as error:
            assert str(error) == NO_CONVERGENCE
        else:
            assert price(solved) == pytest.approx(dirty, rel=1e-9)
        return
    solved = bond_at_dirty._yield(ctx)
    # Both solves stop once within the price tolerance, so their yields agree to that tolerance
    # over the price's slope: 1e-12 where the price moves with the yield, more where it hardly
    # does (a zero-coupon bond with days to run).
    slope = abs(price(solved + 1e-6) - price(solved - 1e-6)) / 2e-6
    assert abs(price(solved) - dirty) < tolerance(dirty)
    assert solved == pytest.approx(old, rel=0, abs=max(1e-12, 2 * tolerance(dirty) / slope))
    # Valued now: the yield comes from the stored pricer, the same number.
    assert bond_at_dirty._yield(ctx) == solved


# A century of monthly coupons: the most periods whose powers the solve multiplies out.
CENTURY_MONTHLY = ({"dated": D(2000, 1, 15), "maturity": D(2100, 1, 15), "coupon": 0.03,
                    "pay_freq": "1M", "dcm": DCM.ACT_365F, "bdc": tdate.BDC.NO_ADJ},
                   D(2000, 3, 1))


@settings(max_examples=300, deadline=None)
@given(bond=bonds(), yield_rate=st.one_of(st.floats(-0.05, 0.3), st.floats(-1e-4, 1e-4)),
       measure=st.sampled_from(list(YC.__members__.values())))
@example(bond=CENTURY_MONTHLY, yield_rate=-0.05, measure=YC.STREET)
@example(bond=CENTURY_MONTHLY, yield_rate=0.3, measure=YC.TREASURY)
@example(bond=CENTURY_MONTHLY, yield_rate=2e-5, measure=YC.STREET)
def test_yields_are_newtons_root_of_the_published_price(bond, yield_rate, measure):
    # The solve may work the price out its own way, but its yield is the one that Newton's
    # steps on the published price and its exact slope reach, to 1e-12, and it fails where
    # they fail.
    _, _, expected, bond_at_dirty, ctx = against_newton_steps(bond, yield_rate, measure,
                                                              exact_slope)
    if expected is DIVERGED:
        with pytest.raises(RuntimeError, match=re.escape(NO_CONVERGENCE)):
            bond_at_dirty._yield(ctx)
        return
    assert bond_at_dirty._yield(ctx) == pytest.approx(expected, rel=0, abs=1e-12)
