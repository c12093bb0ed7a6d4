"""Risk and relative value over many bonds, with QuantLib's same computations alongside.

Yield risk over 10,000 bonds with filled caches, as arrays: each measure solves the bond's
yield from its clean price and then differentiates the price there, so each is timed against
rates.yields on the same bonds (TARGETS: at most twice its time). QuantLib does the same per
bond from Python: bondYield from the clean price, then BondFunctions.duration, convexity,
basisPointValue or yieldValueBasisPoint at that yield (on 1,000 of the bonds; times per bond).

Z-spreads of 1,000 bonds to one curve given by Svensson parameters (rates.NSSCurve) against
BondFunctions.zSpread on a FittedBondDiscountCurve with the same fixed parameters; key-rate
durations of the same 1,000 bonds on 7 tenors against central differences on QuantLib's
SpreadedLinearZeroInterpolatedTermStructure over that curve (two repricings per key and bond,
QuantLib's own way to get them). Ratios are QuantLib's time over tarnbeck's.
"""

from __future__ import annotations

import datetime as dt
import time

import QuantLib as ql

import common
from tarnbeck import rates
from tarnbeck import date as tdate

BONDS = 10_000
QL_BONDS = 1_000
CURVE_BONDS = 1_000
DATED = dt.date(2026, 11, 15)
KEY_TENORS = ("3M", "1Y", "2Y", "5Y", "10Y", "20Y", "30Y")
CONTINUOUS = rates.DiscountingType.CONTINUOUS

MEASURES = {
    "modified_durations": rates.modified_durations,
    "macaulay_durations": rates.macaulay_durations,
    "convexities": rates.convexities,
    "dv01s": rates.dv01s,
    "yield_values_bp": rates.yield_values_bp,
}
TARGETS = {name: common.Target(f"rates.{name}, {BONDS:,} bonds, over rates.yields", 2.0, "×")
           for name in MEASURES}


def terms(count: int) -> list[tuple[dt.date, dt.date, float, float]]:
    """(dated, maturity, coupon, clean price) of `count` semiannual bonds of 1 to 30 years."""
    rows = []
    for k in range(count):
        maturity = DATED.replace(year=DATED.year + 1 + k % 30)
        rows.append((DATED, maturity, 0.02 + (k % 11) / 400, 0.95 + (k % 13) / 100))
    return rows


def book(ctx, count: int = BONDS) -> list[rates.Bond]:
    bonds = [common.tarnbeck_bond(dated, maturity, coupon, clean)
             for dated, maturity, coupon, clean in terms(count)]
    rates.yields(bonds, ctx)  # fills every cache
    return bonds


def ratio_to_yields(measure, bonds, ctx, clock=time.perf_counter) -> tuple[float, float]:
    """Seconds per call of the measure and of rates.yields on the same bonds."""
    return (common.per_call(lambda: measure(bonds, ctx), 5, clock=clock),
            common.per_call(lambda: rates.yields(bonds, ctx), 5, clock=clock))


def quantlib_risk(measure: str):
    """QuantLib's computation of one measure for one bond from its clean price."""
    def rate(bond, clean):
        y = bond.bondYield(ql.BondPrice(clean * 100.0, ql.BondPrice.Clean), ql.Actual365Fixed(),
                           ql.Compounded, ql.Semiannual)
        return ql.InterestRate(y, ql.Actual365Fixed(), ql.Compounded, ql.Semiannual)

    def compute(bond, clean):
        r = rate(bond, clean)
        if measure == "modified_durations":
            return ql.BondFunctions.duration(bond, r, ql.Duration.Modified)
        if measure == "macaulay_durations":
            return ql.BondFunctions.duration(bond, r, ql.Duration.Macaulay)
        if measure == "convexities":
            return ql.BondFunctions.convexity(bond, r)
        if measure == "dv01s":
            return ql.BondFunctions.basisPointValue(bond, r)
        return ql.BondFunctions.yieldValueBasisPoint(bond, r)
    return compute


def risk_timings(ctx, clock=time.perf_counter):
    """Seconds per call of rates.yields on the book, and per measure: (name, seconds per call
    on the book, QuantLib's seconds per bond), timed by `clock`."""
    common.set_quantlib_date()
    bonds = book(ctx)
    ql_bonds = [(common.quantlib_bond(dated, maturity, coupon), clean)
                for dated, maturity, coupon, clean in terms(QL_BONDS)]
    yields_time = common.per_call(lambda: rates.yields(bonds, ctx), 5, clock=clock)
    timings = []
    for name, measure in MEASURES.items():
        ours = common.per_call(lambda: measure(bonds, ctx), 5, clock=clock)
        compute = quantlib_risk(name)
        theirs = common.per_call(lambda: [compute(b, c) for b, c in ql_bonds], 1, repeats=3,
                                 clock=clock)
        timings.append((name, ours, theirs / QL_BONDS))
    return yields_time, timings


def risk_pair(name: str, ours: float, theirs_per_bond: float) -> common.Pair:
    return common.Pair(f"rates.{name} a bond", ours / BONDS, theirs_per_bond)


def risk_rows(ctx) -> list[list[str]]:
    yields_time, timings = risk_timings(ctx)
    rows = [["rates.yields", common.milliseconds(yields_time), "1.00", "", ""]]
    for name, ours, theirs_per_bond in timings:
        pair = risk_pair(name, ours, theirs_per_bond)
        common.PAIRS.append(pair)
        rows.append([f"rates.{name}", common.milliseconds(ours), f"{ours / yields_time:.2f}",
                     f"{1 / pair.ratio:.1f}", TARGETS[name].cell(ours / yields_time)])
    return rows


def curves():
    """The benchmarks' true curve, given by its parameters, here and in QuantLib."""
    beta0, beta1, beta2, beta3, tau1, tau2 = common.TRUE_NSS
    ours = rates.NSSCurve("bench", common.MARKET_DATE, rates.NielsonSiegelSvenssonModel(
        *common.TRUE_NSS), tdate.DCM.ACT_365F, CONTINUOUS)
    theirs = ql.FittedBondDiscountCurve(
        common.ql_date(common.MARKET_DATE), ql.SvenssonFitting(),
        ql.Array([beta0, beta1, beta2, beta3, 1 / tau1, 1 / tau2]),
        common.ql_date(common.MARKET_DATE) + ql.Period(60, ql.Years), ql.Actual365Fixed())
    return ours, theirs


def relative_value_timings(ctx, clock=time.perf_counter):
    """(name, tarnbeck seconds per call, QuantLib seconds per call or None), timed by `clock`."""
    common.set_quantlib_date()
    ours_curve, theirs_curve = curves()
    bonds = book(ctx, CURVE_BONDS)
    dirties = rates.dirty_prices(bonds, ctx)
    ql_bonds = [common.quantlib_bond(dated, maturity, coupon)
                for dated, maturity, coupon, _ in terms(CURVE_BONDS)]
    settlement = ql_bonds[0].settlementDate()

    def quantlib_spreads(compounding, frequency):
        return lambda: [
            ql.BondFunctions.zSpread(bond, ql.BondPrice(100 * dirty, ql.BondPrice.Dirty),
                                     theirs_curve, ql.Actual365Fixed(), compounding, frequency,
                                     settlement, 1e-12, 100, 0.0)
            for bond, dirty in zip(ql_bonds, dirties)]

    quotes = [ql.SimpleQuote(0.0) for _ in KEY_TENORS]
    key_dates = [common.ql_date(common.MARKET_DATE) + ql.Period(text) for text in KEY_TENORS]
    bumped = ql.SpreadedLinearZeroInterpolatedTermStructure(
        ql.YieldTermStructureHandle(theirs_curve), [ql.QuoteHandle(q) for q in quotes],
        key_dates, ql.Continuous, ql.NoFrequency, ql.Actual365Fixed())
    bumped.enableExtrapolation()
    legs = [bond.cashflows() for bond in ql_bonds]

    def quantlib_key_rates():
        h = 1e-4
        table = []
        for leg in legs:
            base = ql.CashFlows.npv(leg, bumped, False, settlement, settlement)
            row = []
            for quote in quotes:
                quote.setValue(h)
                up = ql.CashFlows.npv(leg, bumped, False, settlement, settlement)
                quote.setValue(-h)
                down = ql.CashFlows.npv(leg, bumped, False, settlement, settlement)
                quote.setValue(0.0)
                row.append(-(up - down) / (2 * h) / base)
            table.append(row)
        return table

    cases = [
        (f"Z-spreads, {CURVE_BONDS:,} bonds, continuous",
         lambda: rates.z_spreads(bonds, ctx, ours_curve),
         quantlib_spreads(ql.Continuous, ql.NoFrequency)),
        (f"Z-spreads, {CURVE_BONDS:,} bonds, periodic",
         lambda: rates.z_spreads(bonds, ctx, ours_curve, compounding="periodic"),
         quantlib_spreads(ql.Compounded, ql.Semiannual)),
        (f"key-rate durations, {CURVE_BONDS:,} bonds x {len(KEY_TENORS)} tenors",
         lambda: ours_curve.key_rate_durations(ctx, bonds, tenors=KEY_TENORS),
         quantlib_key_rates),
        (f"model yields, {CURVE_BONDS:,} bonds", lambda: ours_curve.model_yields(ctx, bonds), None),
        (f"yield residuals, {CURVE_BONDS:,} bonds",
         lambda: ours_curve.yield_residuals(ctx, bonds), None),
        ("par yields, 30 maturities",
         lambda: ours_curve.par_yields(ctx, [DATED.replace(year=DATED.year + y)
                                             for y in range(1, 31)]), None),
    ]
    return [(name, common.per_call(ours, 5, clock=clock),
             None if theirs is None else common.per_call(theirs, 1, repeats=3, clock=clock))
            for name, ours, theirs in cases]


def relative_value_pair(name: str, ours: float, theirs: float) -> common.Pair:
    return common.Pair(f"{name.replace(f'{CURVE_BONDS:,} bonds', 'a bond')}", ours / CURVE_BONDS,
                       theirs / CURVE_BONDS)


def curve_rows(ctx) -> list[list[str]]:
    rows = []
    for name, ours, theirs in relative_value_timings(ctx):
        if theirs is None:
            rows.append([name, common.milliseconds(ours), "", ""])
            continue
        common.PAIRS.append(relative_value_pair(name, ours, theirs))
        rows.append([name, common.milliseconds(ours), common.milliseconds(theirs),
                     f"{theirs / ours:.1f}"])
    return rows


def side_by_side(clock=time.perf_counter) -> list[common.Pair]:
    """The pairs of both tables, measured afresh."""
    ctx = common.context()
    _, timings = risk_timings(ctx, clock)
    pairs = [risk_pair(name, ours, theirs) for name, ours, theirs in timings]
    pairs += [relative_value_pair(name, ours, theirs)
              for name, ours, theirs in relative_value_timings(ctx, clock) if theirs is not None]
    return pairs


def measure_targets() -> dict[common.Target, float]:
    """Each measure's time over rates.yields, in processor time, on a fresh book."""
    ctx = common.context()
    bonds = book(ctx)
    figures = {}
    for name, measure in MEASURES.items():
        ours, yields = ratio_to_yields(measure, bonds, ctx, clock=time.thread_time)
        figures[TARGETS[name]] = ours / yields
    return figures


def main() -> None:
    ctx = common.context()
    common.print_table(
        f"Yield risk over {BONDS:,} bonds with filled caches, milliseconds per call; ratio to "
        f"rates.yields, and QuantLib's time per bond (bondYield then the measure) over ours",
        ["call", "ms", "× yields", "QuantLib / ours", "target"], risk_rows(ctx))
    common.print_table(
        "Relative value against a curve of given Svensson parameters, milliseconds per call; "
        "QuantLib's same computation and its time over ours",
        ["call", "ms", "QuantLib ms", "QuantLib / ours"], curve_rows(ctx))


if __name__ == "__main__":
    main()
