"""Analytics on a curve against QuantLib, on a curve given by Svensson parameters here and as a
FittedBondDiscountCurve with the same fixed parameters there (QuantLib's curve keeps a 1e-10
guard against t = 0 in its loadings, a few parts in 1e10 of a discount factor at most).

- Z-spreads: BondFunctions.zSpread on twin FixedRateBonds (ACT/ACT ISMA coupons, paid on the
  following business day of a weekends-only calendar, as the bonds here pay), from the same
  dirty price at the same settlement date, continuously compounded and compounded at the coupon
  frequency. The twins' flows are checked first.
- Par yields: BondFunctions.atmRate at a clean price of 100 on a bond issued and settling on the
  curve date.
- Key-rate durations: a SpreadedLinearZeroInterpolatedTermStructure over the curve with the
  same hats (a quote per key date, flat beyond the first and last), the bond's dirty price
  differenced centrally for a bump of each key, extrapolated from bumps of h and 2h so that the
  difference's own error (of order h squared times the third derivative, large for long bonds)
  is far below the tolerance.
"""

import datetime as dt
import random

import pytest

from builders import make_ctx, optional
from tarnbeck import rates
from tarnbeck import date as tdate

ql = optional("QuantLib")
pytestmark = pytest.mark.usefixtures("ql_evaluation_date")

D = dt.date
CAL = "CAL"
SPREAD_TOLERANCE = 1e-10
PAR_TOLERANCE = 1e-12
KEY_RATE_TOLERANCE = 1e-9
FREQUENCIES = {1: ql.Annual, 2: ql.Semiannual, 4: ql.Quarterly, 12: ql.Monthly}
DAY_COUNTS = {tdate.DCM.ACT_365F: ql.Actual365Fixed(), tdate.DCM.ACT_360: ql.Actual360()}
PARAMETERS = [
    pytest.param((0.042, -0.018, 0.025, -0.01, 1.4, 9.0), id="humped"),
    pytest.param((0.035, 0.012, -0.02, 0.015, 0.8, 4.0), id="inverted"),
    pytest.param((0.01, -0.012, 0.03, 0.02, 2.5, 12.0), id="low"),
]
KEY_TENORS = ("3M", "1Y", "2Y", "5Y", "10Y", "20Y", "30Y")


def to_ql(day):
    return ql.Date(day.day, day.month, day.year)


def context(market):
    return make_ctx(market, CAL, max_evaluations=100)


class Curve:
    """The curve here and its QuantLib twin."""

    def __init__(self, parameters, dcm, curve_date):
        self.curve_date = curve_date
        self.dcm = dcm
        self.ours = rates.NSSCurve("GIVEN", curve_date, rates.NielsonSiegelSvenssonModel(
            *parameters), dcm, rates.DiscountingType.CONTINUOUS)
        beta0, beta1, beta2, beta3, tau1, tau2 = parameters
        ql.Settings.instance().evaluationDate = to_ql(curve_date)
        self.theirs = ql.FittedBondDiscountCurve(
            to_ql(curve_date), ql.SvenssonFitting(),
            ql.Array([beta0, beta1, beta2, beta3, 1 / tau1, 1 / tau2]),
            to_ql(curve_date) + ql.Period(60, ql.Years), DAY_COUNTS[dcm])
        self.ctx = context(curve_date)


def draw_bonds(rng, curve_date, count):
    """Bonds alive at the curve date: (dated, maturity, coupon, months, lag, dirty price)."""
    bonds = []
    while len(bonds) < count:
        months = rng.choice([3, 6, 6, 12])
        dated = curve_date - dt.timedelta(days=rng.randint(0, 3000))
        dated = dated.replace(day=min(dated.day, 28))
        years = rng.choice([1, 2, 3, 5, 7, 10, 20, 30])
        maturity = dated.replace(year=dated.year + years)
        if maturity <= curve_date + dt.timedelta(days=10):
            continue
        bonds.append((dated, maturity, rng.randint(0, 64) / 800, months, rng.choice(["0D", "1D",
                                                                                      "2D"]),
                      rng.uniform(0.7, 1.4)))
    return bonds


class Twin:
    def __init__(self, curve, terms):
        dated, maturity, coupon, months, lag, dirty = terms
        self.name = f"{coupon:.3%} {months}M {dated}..{maturity} T+{lag} at {dirty:.4f}"
        self.months = months
        self.bond = rates.Bond(
            "GOV", "USD", dated, dated, maturity, tdate.BDC.FOLLOWING, tdate.DCM.ACT_ACT, CAL,
            dirty, coupon, rates.QuoteType.DIRTY_PRICE, 100.0, tdate.Tenor(lag),
            tdate.Tenor(f"{months}M"), rates.YieldCalcType.STREET)
        schedule = ql.Schedule(to_ql(dated), to_ql(maturity), ql.Period(months, ql.Months),
                               ql.WeekendsOnly(), ql.Unadjusted, ql.Unadjusted,
                               ql.DateGeneration.Forward, False)
        self.ql_bond = ql.FixedRateBond(0, 100.0, schedule, [coupon],
                                        ql.ActualActual(ql.ActualActual.ISMA), ql.Following,
                                        100.0, to_ql(dated))
        self.settlement = to_ql(self.bond.settlement_date(curve.ctx))
        self.dirty = dirty

    def flows(self, curve):
        ours = [(to_ql(day), amount) for day, _, amount in self.bond.flows(curve.ctx)]
        theirs = {}
        for flow in self.ql_bond.cashflows():
            if flow.date() > self.settlement:
                theirs[flow.date()] = theirs.get(flow.date(), 0.0) + flow.amount()
        return ours, sorted(theirs.items())


def curves_and_twins():
    rng = random.Random(20261216)
    cases = []
    for parameters in PARAMETERS:
        for dcm in DAY_COUNTS:
            curve_date = D(rng.randint(2010, 2040), rng.randint(1, 12), rng.randint(1, 28))
            cases.append((parameters.values[0], dcm, curve_date,
                          draw_bonds(rng, curve_date, 15)))
    return cases


CASES = curves_and_twins()


def case_id(case):
    parameters, dcm, curve_date, _ = case
    return f"{parameters[0]}-{dcm.name}-{curve_date}"


@pytest.fixture(scope="module", params=CASES, ids=[case_id(case) for case in CASES])
def curve_and_twins(request):
    parameters, dcm, curve_date, bonds = request.param
    curve = Curve(parameters, dcm, curve_date)
    return curve, [Twin(curve, terms) for terms in bonds]


def test_the_twins_pay_alike(curve_and_twins):
    curve, twins = curve_and_twins
    for twin in twins:
        ours, theirs = twin.flows(curve)
        assert [day for day, _ in ours] == [day for day, _ in theirs], twin.name
        assert [amount for _, amount in ours] == pytest.approx(
            [amount for _, amount in theirs], abs=1e-12), twin.name


@pytest.mark.parametrize("compounding", ["continuous", "periodic"])
def test_z_spreads_agree(curve_and_twins, compounding):
    curve, twins = curve_and_twins
    ql.Settings.instance().evaluationDate = to_ql(curve.curve_date)
    worst = (0.0, "")
    for twin in twins:
        ours = twin.bond.z_spread(curve.ctx, curve.ours, compounding=compounding)
        theirs = ql.BondFunctions.zSpread(
            twin.ql_bond, ql.BondPrice(100 * twin.dirty, ql.BondPrice.Dirty), curve.theirs,
            DAY_COUNTS[curve.dcm],
            ql.Continuous if compounding == "continuous" else ql.Compounded,
            FREQUENCIES[12 // twin.months], twin.settlement, 1e-15, 100, 0.0)
        worst = max(worst, (abs(ours - theirs), twin.name))
    assert worst[0] <= SPREAD_TOLERANCE, worst


@pytest.mark.parametrize("frequency", [1, 2, 4, 12])
def test_par_yields_agree(curve_and_twins, frequency):
    curve, _ = curve_and_twins
    ql.Settings.instance().evaluationDate = to_ql(curve.curve_date)
    maturities = [curve.curve_date.replace(year=curve.curve_date.year + years)
                  for years in (1, 2, 3, 5, 7, 10, 20, 30)]
    maturities += [maturity - dt.timedelta(days=40) for maturity in maturities[2:5]]
    ours = curve.ours.par_yields(curve.ctx, maturities, frequency=frequency)
    worst = 0.0
    for maturity, par in zip(maturities, ours):
        schedule = ql.Schedule(to_ql(curve.curve_date), to_ql(maturity),
                               ql.Period(12 // frequency, ql.Months), ql.NullCalendar(),
                               ql.Unadjusted, ql.Unadjusted, ql.DateGeneration.Forward, False)
        bond = ql.FixedRateBond(0, 100.0, schedule, [0.05], ql.ActualActual(ql.ActualActual.ISMA),
                                ql.Unadjusted, 100.0, to_ql(curve.curve_date))
        theirs = ql.BondFunctions.atmRate(bond, curve.theirs, to_ql(curve.curve_date),
                                          ql.BondPrice(100.0, ql.BondPrice.Clean))
        worst = max(worst, abs(par - theirs))
    assert worst <= PAR_TOLERANCE


def test_key_rate_durations_agree(curve_and_twins):
    curve, twins = curve_and_twins
    ql.Settings.instance().evaluationDate = to_ql(curve.curve_date)
    base = ql.YieldTermStructureHandle(curve.theirs)
    quotes = [ql.SimpleQuote(0.0) for _ in KEY_TENORS]
    key_dates = [to_ql(curve.curve_date) + ql.Period(tenor) for tenor in KEY_TENORS]
    bumped = ql.SpreadedLinearZeroInterpolatedTermStructure(
        base, [ql.QuoteHandle(quote) for quote in quotes], key_dates, ql.Continuous,
        ql.NoFrequency, DAY_COUNTS[curve.dcm])
    bumped.enableExtrapolation()
    ours = curve.ours.key_rate_durations(curve.ctx, [twin.bond for twin in twins],
                                         tenors=KEY_TENORS)

    def dirty(twin):
        flows = [(flow.date(), flow.amount()) for flow in twin.ql_bond.cashflows()
                 if flow.date() > twin.settlement]
        return sum(amount * bumped.discount(day) for day, amount in flows) / bumped.discount(
            twin.settlement)

    h = 1e-4
    worst = (0.0, "")
    for row, twin in zip(ours, twins):
        price = dirty(twin)
        for j, quote in enumerate(quotes):
            slopes = []
            for size in (h, 2 * h):
                quote.setValue(size)
                up = dirty(twin)
                quote.setValue(-size)
                down = dirty(twin)
                quote.setValue(0.0)
                slopes.append(-(up - down) / (2 * size) / price)
            theirs = (4 * slopes[0] - slopes[1]) / 3
            worst = max(worst, (abs(row[j] - theirs), f"{twin.name} key {KEY_TENORS[j]}"))
    assert worst[0] <= KEY_RATE_TOLERANCE, worst
