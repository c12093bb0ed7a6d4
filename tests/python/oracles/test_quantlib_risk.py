"""Yield risk of street-yield bonds against QuantLib's BondFunctions on twin FixedRateBonds.

The twins discount with `InterestRate(y, ActualActual(ISMA), Compounded, n)`, and with
`CompoundedThenSimple` when one coupon is left, as the street measure prices: whole coupon
periods after the ISMA fraction of a period to the next coupon, simple interest in the last
period. ACT/ACT bonds (ICMA in a bond) are twins wherever they settle: regular, month-end, with
a short final period or a short or long first coupon, paying every 3, 6 or 12 months. An
ACT/365F bond prices the fraction of a period to the next coupon as n x its ACT/365F fraction,
which ISMA reproduces where that period has 365/n days, so ACT/365F bonds are drawn annual, in
365-day periods, and semiannual, settling on a coupon date ahead of a period of 183 days or
more (the fraction is then capped at one whole period). Every twin's dirty price is checked
first, so that a wrong twin cannot pass for a wrong derivative.

QuantLib's signs and scales differ from the bond's: its basis-point value is the change of the
price per 100 of face for a 1 bp rise, with the convexity term (delta + gamma / 2), and its
yield value of a basis point is negative.
"""

import datetime as dt
import random

import pytest

from builders import make_ctx, month_end, optional
from tarnbeck import rates
from tarnbeck import date as tdate

ql = optional("QuantLib")
pytestmark = pytest.mark.usefixtures("ql_evaluation_date")

D = dt.date
DCM = tdate.DCM
CAL = "CAL"
BP = 1e-4

# Agreement required, in each measure's own unit (years, years squared, price per unit of face
# value, decimal yield).
TOLERANCE = 1e-10
PRICE_TOLERANCE = 1e-12

MONTHS = {1: ql.Annual, 2: ql.Semiannual, 4: ql.Quarterly}


def to_ql(day):
    return ql.Date(day.day, day.month, day.year)


def add_months(day, months, on_month_end):
    month = day.month - 1 + months
    year, month = day.year + month // 12, month % 12 + 1
    return month_end(year, month) if on_month_end else D(year, month, day.day)


def draw_act_act(rng, kind):
    """(kind, dcm, frequency, dated, first coupon or None, maturity, month end?, coupon,
    market date, yield) of an ACT/ACT bond."""
    frequency = rng.choice([1, 2, 2, 4])
    on_month_end = rng.random() < 0.5
    year, month = rng.randint(2000, 2045), rng.randint(1, 12)
    dated = month_end(year, month) if on_month_end else D(year, month, 15)
    # A final stub follows at least one regular period.
    years = rng.choice([1, 2, 3, 5, 7, 10, 20, 30] if kind != "stub" else [2, 3, 5, 10, 30])
    maturity = add_months(dated, 12 * years, on_month_end)
    first_coupon = None
    period_days = 365 // frequency
    if kind == "stub":
        maturity -= dt.timedelta(days=rng.randint(1, period_days - 10))
    elif kind == "first":
        # Long first coupons on mid-month cycles only: QuantLib finds the notional period before
        # one by plain date arithmetic, without the month-end rule.
        first_coupon = dated
        longest = period_days - 10 if on_month_end else 2 * period_days - 20
        dated = first_coupon - dt.timedelta(days=rng.randint(1, longest))
    market = dated + dt.timedelta(days=rng.randint(0, (maturity - dated).days - 3))
    return (kind, DCM.ACT_ACT, frequency, dated, first_coupon, maturity, on_month_end,
            rng.randint(1, 64) / 800, market, rng.uniform(0.002, 0.09))


def draw_act_365(rng):
    """An ACT/365F bond valued where its street price is QuantLib's compounded price."""
    while True:
        frequency = rng.choice([1, 2])
        dated = D(rng.randint(2000, 2045), rng.randint(1, 12), rng.choice([1, 10, 15, 28]))
        years = rng.choice([2, 3, 5, 10, 30])
        maturity = add_months(dated, 12 * years, False)
        step = 12 // frequency
        coupon_dates = [add_months(dated, step * k, False) for k in range(frequency * years + 1)]
        k = rng.randint(0, len(coupon_dates) - 2)
        start, end = coupon_dates[k], coupon_dates[k + 1]
        if frequency == 1:
            if (end - start).days != 365:
                continue
            market = start + dt.timedelta(days=rng.randint(0, 363))
        else:
            if (end - start).days < 183:
                continue
            market = start - dt.timedelta(days=1)
        # Settlement T+1 on a weekend-only calendar: in the period drawn, on its start for a
        # semiannual bond.
        settlement = market + dt.timedelta(days=1)
        while settlement.weekday() >= 5:
            settlement += dt.timedelta(days=1)
        if settlement >= end or (frequency == 2 and settlement != start):
            continue
        return ("act365", DCM.ACT_365F, frequency, dated, None, maturity, False,
                rng.randint(1, 64) / 800, market, rng.uniform(0.002, 0.09))


def draw_all():
    rng = random.Random(20261217)
    bonds = [draw_act_act(rng, "regular") for _ in range(200)]
    bonds += [draw_act_act(rng, "stub") for _ in range(80)]
    bonds += [draw_act_act(rng, "first") for _ in range(80)]
    bonds += [draw_act_365(rng) for _ in range(80)]
    return bonds


class Twin:
    """One bond quoted at a street yield, here and in QuantLib, valued on one market date."""

    def __init__(self, terms):
        (self.kind, dcm, frequency, dated, first_coupon, maturity, on_month_end, coupon,
         market, self.street_yield) = terms
        self.name = (f"{self.kind} {coupon:.3%} {12 // frequency}M {dated}..{first_coupon or ''}"
                     f"..{maturity} on {market}")
        self.bond = rates.Bond(
            "GOV", "USD", dated, dated, maturity, tdate.BDC.FOLLOWING, dcm, CAL,
            self.street_yield, coupon, rates.QuoteType.RATE, 100.0, tdate.Tenor("1D"),
            tdate.Tenor(f"{12 // frequency}M"), rates.YieldCalcType.STREET,
            end_of_month=on_month_end, first_coupon_date=first_coupon)
        self.ctx = make_ctx(market, CAL, max_evaluations=100)
        calendar_ = ql.WeekendsOnly()
        schedule = ql.Schedule(
            to_ql(dated), to_ql(maturity), ql.Period(12 // frequency, ql.Months), calendar_,
            ql.Unadjusted, ql.Unadjusted, ql.DateGeneration.Forward, on_month_end,
            to_ql(first_coupon) if first_coupon else ql.Date())
        day_count = ql.ActualActual(ql.ActualActual.ISMA)
        # Paid on the coupon dates: the street measure discounts from them, not from the
        # business days the coupons are paid on.
        self.ql_bond = ql.FixedRateBond(1, 100.0, schedule, [coupon], day_count, ql.Unadjusted,
                                        100.0, to_ql(dated))
        ql.Settings.instance().evaluationDate = to_ql(market)
        self.settlement = self.ql_bond.settlementDate()
        self.remaining = [ql.as_fixed_rate_coupon(flow) for flow in self.ql_bond.cashflows()
                          if ql.as_fixed_rate_coupon(flow) is not None
                          and flow.date() > self.settlement]
        compounding = ql.CompoundedThenSimple if len(self.remaining) == 1 else ql.Compounded
        self.rate = ql.InterestRate(self.street_yield, day_count, compounding,
                                    MONTHS[frequency])
        self.day_count = day_count

    def ql_measures(self):
        bond, rate, settlement = self.ql_bond, self.rate, self.settlement
        price = ql.CashFlows.npv(bond.cashflows(), rate, False, settlement, settlement)
        convexity = ql.BondFunctions.convexity(bond, rate, settlement)
        bpv = ql.BondFunctions.basisPointValue(bond, rate, settlement)
        measures = {
            "dirty price": price / 100,
            "modified duration": ql.BondFunctions.duration(bond, rate, ql.Duration.Modified,
                                                           settlement),
            "convexity": convexity,
            # Less its convexity term, per unit of face value and for a fall in yield.
            "dv01": -(bpv - 0.5 * convexity * price * BP * BP) / 100,
            "yield value of a bp": -ql.BondFunctions.yieldValueBasisPoint(bond, rate,
                                                                          settlement),
        }
        if len(self.remaining) > 1:
            measures["macaulay duration"] = ql.BondFunctions.duration(
                bond, rate, ql.Duration.Macaulay, settlement)
        else:
            # QuantLib has no Macaulay duration at simple interest; the mean time to the one
            # flow is its time.
            last = self.remaining[0]
            measures["macaulay duration"] = self.day_count.yearFraction(
                settlement, last.date(), last.referencePeriodStart(), last.referencePeriodEnd())
        return measures

    def measures(self):
        bond, ctx = self.bond, self.ctx
        return {
            "dirty price": bond._dirty_price(ctx),
            "modified duration": bond.modified_duration(ctx),
            "convexity": bond.convexity(ctx),
            "dv01": bond.dv01(ctx),
            "yield value of a bp": bond.yield_value_bp(ctx),
            "macaulay duration": bond.macaulay_duration(ctx),
        }


BONDS = draw_all()
KINDS = ["regular", "stub", "first", "act365"]


@pytest.fixture(scope="module")
def errors():
    """Per kind of bond and measure, the largest difference from QuantLib and its bond."""
    worst = {}
    for terms in BONDS:
        twin = Twin(terms)
        theirs = twin.ql_measures()
        for measure, value in twin.measures().items():
            error = abs(value - theirs[measure])
            key = (twin.kind, measure)
            if error >= worst.get(key, (0.0, ""))[0]:
                worst[key] = (error, twin.name)
    return worst


@pytest.mark.parametrize("kind", KINDS)
def test_twins_price_alike(errors, kind):
    assert errors[(kind, "dirty price")][0] <= PRICE_TOLERANCE, errors[(kind, "dirty price")]


@pytest.mark.parametrize("measure", ["modified duration", "macaulay duration", "convexity",
                                     "dv01", "yield value of a bp"])
@pytest.mark.parametrize("kind", KINDS)
def test_yield_risk_agrees_with_quantlib(errors, kind, measure):
    assert errors[(kind, measure)][0] <= TOLERANCE, errors[(kind, measure)]


def test_each_kind_is_drawn_with_one_and_many_coupons_left():
    left = {}
    for terms in BONDS:
        twin = Twin(terms)
        left.setdefault(twin.kind, set()).add(min(len(twin.remaining), 2))
    assert left == {kind: {1, 2} for kind in KINDS}
