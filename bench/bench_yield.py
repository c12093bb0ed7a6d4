"""Yield from a clean price (Newton with a central-difference slope), with QuantLib alongside.

Street yield of a 10-year and a 30-year semiannual bond from a clean price, and QuantLib's
yield of the same bond (FixedRateBond.bondYield, compounded semiannually, ACT/365F), in the same
run. "fresh bond" builds the bond and solves once, on both sides (a tarnbeck bond then also
generates its schedule, which QuantLib does at construction); "same bond" solves again on one
bond. The two libraries define the fraction of the first period differently, so their yields
differ by a fraction of a basis point; both are printed.

Also timed: the solve that never converges (a simple yield with settlement on the maturity
date, where the price is not a number: one million iterations, then RuntimeError), and the NSS
model's _spot_rate and _df.
"""

from __future__ import annotations

import datetime as dt

import QuantLib as ql

import common
from tarnbeck import rates

DATED = dt.date(2026, 11, 15)
BONDS = [
    ("10-year 4.500%", dt.date(2036, 11, 15), 0.045, 0.99),
    ("30-year 4.750%", dt.date(2056, 11, 15), 0.0475, 0.98),
]
CALLS = 2000


def quantlib_yield(bond: ql.FixedRateBond, clean: float) -> float:
    return bond.bondYield(ql.BondPrice(clean * 100.0, ql.BondPrice.Clean), ql.Actual365Fixed(),
                          ql.Compounded, ql.Semiannual)


def street_yields(ctx) -> list[list[str]]:
    rows = []
    for name, maturity, coupon, clean in BONDS:
        def fresh_tarnbeck() -> float:
            return common.tarnbeck_bond(DATED, maturity, coupon, clean)._yield(ctx)

        def fresh_quantlib() -> float:
            return quantlib_yield(common.quantlib_bond(DATED, maturity, coupon), clean)

        bond = common.tarnbeck_bond(DATED, maturity, coupon, clean)
        ql_bond = common.quantlib_bond(DATED, maturity, coupon)
        timings = [
            ("fresh bond", common.per_call(fresh_tarnbeck, CALLS),
             common.per_call(fresh_quantlib, CALLS)),
            ("same bond", common.per_call(lambda: bond._yield(ctx), CALLS),
             common.per_call(lambda: quantlib_yield(ql_bond, clean), CALLS)),
        ]
        ours, theirs = bond._yield(ctx), quantlib_yield(ql_bond, clean)
        for case, tarnbeck_time, quantlib_time in timings:
            rows.append([f"{name} @ {clean * 100:g}, {case}", common.microseconds(tarnbeck_time),
                         common.microseconds(quantlib_time), f"{quantlib_time / tarnbeck_time:.2f}",
                         f"{ours * 100:.4f}", f"{theirs * 100:.4f}"])
    return rows


def non_convergent_solve() -> float:
    """Seconds for the full failing solve: a 2% five-year simple-yield bond valued the day
    before maturity, so that T+1 settlement falls on the maturity date."""
    maturity = dt.date(2030, 11, 15)
    ctx = common.context(maturity - dt.timedelta(days=1))
    bond = common.tarnbeck_bond(dt.date(2025, 11, 15), maturity, 0.02, 0.98,
                                yield_calc=rates.YieldCalcType.SIMPLE_YIELD)

    def solve() -> None:
        try:
            bond._yield(ctx)
        except RuntimeError:
            return
        raise AssertionError("the solve was expected to give up")

    return common.per_call(solve, 1, repeats=3)


def model_queries() -> list[list[str]]:
    model = rates.NielsonSiegelSvenssonModel(*common.TRUE_NSS)
    continuous = rates.DiscountingType.CONTINUOUS
    return [
        ["NSS _spot_rate(7.5)", common.microseconds(
            common.per_call(lambda: model._spot_rate(7.5), 100000))],
        ["NSS _df(7.5, CONTINUOUS)", common.microseconds(
            common.per_call(lambda: model._df(7.5, continuous), 100000))],
    ]


def main() -> None:
    common.set_quantlib_date()
    ctx = common.context()
    common.print_table(
        "Street yield from a clean price, microseconds per solve (ratio = QuantLib / tarnbeck)",
        ["bond", "tarnbeck", "QuantLib", "ratio", "yield %", "QL yield %"], street_yields(ctx))
    failing = non_convergent_solve()
    common.print_table(
        "Non-convergent solve (simple yield, settlement on maturity)",
        ["case", "seconds", "ns per iteration"],
        [["1,000,000 iterations, then RuntimeError", f"{failing:.3f}",
          f"{failing / 1e6 * 1e9:.0f}"]])
    common.print_table("NSS model queries, microseconds per call", ["query", "time"],
                       model_queries())


if __name__ == "__main__":
    main()
