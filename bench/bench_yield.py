"""Yield from a clean price (Newton with a central-difference slope), with QuantLib alongside.

Street yield of a 10-year and a 30-year semiannual bond from a clean price, and QuantLib's
yield of the same bond (FixedRateBond.bondYield, compounded semiannually, ACT/365F), in the same
run. "fresh bond" builds the bond and solves once, on both sides (a tarnbeck bond then also
generates its schedule, which QuantLib does at construction); "same bond" solves again on one
bond. The two libraries define the fraction of the first period differently, so their yields
differ by a fraction of a basis point; both are printed.

Also timed: hopeless solves (a simple yield with settlement on the maturity date, where the
price is not a number; a current yield of a negative price on a 60-year monthly bond dated 1986)
and the solves that once ran into the iteration limit or crawled (current and simple yields at
low and negative yields, street yields of zero and of long bonds at -5 %, a bond ending in a
short period, a simple yield over 7,000 years); and the NSS model's _spot_rate and _df. Solves
that fail print "fails" after their time, so that the same script measures an older build too.
"""

from __future__ import annotations

import datetime as dt
import time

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


def street_timings(ctx, clock=time.perf_counter):
    """Per bond and case: (row label, tarnbeck seconds, QuantLib seconds, tarnbeck's yield,
    QuantLib's yield), timed by `clock`."""
    timings = []
    for name, maturity, coupon, clean in BONDS:
        def fresh_tarnbeck() -> float:
            return common.tarnbeck_bond(DATED, maturity, coupon, clean)._yield(ctx)

        def fresh_quantlib() -> float:
            return quantlib_yield(common.quantlib_bond(DATED, maturity, coupon), clean)

        bond = common.tarnbeck_bond(DATED, maturity, coupon, clean)
        ql_bond = common.quantlib_bond(DATED, maturity, coupon)
        cases = [
            ("fresh bond", fresh_tarnbeck, fresh_quantlib),
            ("same bond", lambda: bond._yield(ctx), lambda: quantlib_yield(ql_bond, clean)),
        ]
        ours, theirs = bond._yield(ctx), quantlib_yield(ql_bond, clean)
        for case, tarnbeck_work, quantlib_work in cases:
            timings.append((f"{name} @ {clean * 100:g}, {case}",
                            common.per_call(tarnbeck_work, CALLS, clock=clock),
                            common.per_call(quantlib_work, CALLS, clock=clock), ours, theirs))
    return timings


def side_by_side(clock=time.perf_counter) -> list[common.Pair]:
    """The street yields' pairs, measured afresh."""
    common.set_quantlib_date()
    return [common.Pair(f"street yield, {label}", ours, theirs)
            for label, ours, theirs, _, _ in street_timings(common.context(), clock)]


def street_yields(ctx) -> list[list[str]]:
    rows = []
    for label, tarnbeck_time, quantlib_time, ours, theirs in street_timings(ctx):
        common.PAIRS.append(common.Pair(f"street yield, {label}", tarnbeck_time, quantlib_time))
        rows.append([label, common.microseconds(tarnbeck_time), common.microseconds(quantlib_time),
                     f"{quantlib_time / tarnbeck_time:.2f}", f"{ours * 100:.4f}",
                     f"{theirs * 100:.4f}"])
    return rows


def timed_solve(bond: rates.Bond, ctx, repeats: int = 3) -> tuple[float, str]:
    """Seconds for one solve on `bond`, and its yield in per cent or "fails"."""
    outcome = ""

    def solve() -> None:
        nonlocal outcome
        try:
            outcome = f"{bond._yield(ctx) * 100:.6f}"
        except RuntimeError:
            outcome = "fails"

    return common.per_call(solve, 1, repeats=repeats), outcome


def hard_solves() -> list[list[str]]:
    simple, current = rates.YieldCalcType.SIMPLE_YIELD, rates.YieldCalcType.CURRENT_YIELD
    dirty = rates.QuoteType.DIRTY_PRICE
    day = dt.timedelta(days=1)
    ctx = common.context()

    def priced(dated, maturity, coupon, yield_rate, yield_calc=rates.YieldCalcType.STREET,
               pay_freq="6M"):
        """A bond quoted at the dirty price of `yield_rate` under its measure."""
        quoted = common.tarnbeck_bond(dated, maturity, coupon, yield_rate,
                                      quote_type=rates.QuoteType.RATE, yield_calc=yield_calc,
                                      pay_freq=pay_freq)
        return common.tarnbeck_bond(dated, maturity, coupon, quoted._dirty_price(ctx),
                                    quote_type=dirty, yield_calc=yield_calc, pay_freq=pay_freq)

    at_maturity = dt.date(2030, 11, 15)
    cases = [
        ("simple yield, settlement on maturity (NaN price)",
         common.tarnbeck_bond(dt.date(2025, 11, 15), at_maturity, 0.02, 0.98, yield_calc=simple),
         common.context(at_maturity - day)),
        ("current yield of a negative price, 60y monthly from 1986",
         common.tarnbeck_bond(dt.date(1986, 1, 15), dt.date(2046, 1, 15), 0.05, -0.5,
                              yield_calc=current, pay_freq="1M"), ctx),
        ("current yield 1.5 % at par",
         common.tarnbeck_bond(DATED, dt.date(2036, 11, 15), 0.015, 1.0, yield_calc=current), ctx),
        ("simple yield -1 %, 20 years",
         priced(DATED, dt.date(2046, 11, 15), 0.01, -0.01, yield_calc=simple), ctx),
        ("street yield 0, zero coupon at par",
         common.tarnbeck_bond(DATED, dt.date(2036, 11, 15), 0.0, 1.0), ctx),
        ("street yield -5 %, 100 years", priced(DATED, dt.date(2126, 11, 15), 0.03, -0.05), ctx),
        ("street yield 5 %, 10 years ending in a 3-month stub",
         priced(DATED, dt.date(2037, 2, 15), 0.04, 0.05), ctx),
        ("simple yield 4 %, 7,000 years to maturity",
         priced(DATED, dt.date(9026, 11, 15), 0.03, 0.04, yield_calc=simple), ctx),
    ]
    rows = []
    for name, bond, case_ctx in cases:
        seconds, outcome = timed_solve(bond, case_ctx)
        rows.append([name, f"{seconds * 1e3:,.3f}", outcome])
    return rows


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
    common.print_table("Hard and hopeless solves, milliseconds per solve",
                       ["case", "time", "yield %"], hard_solves())
    common.print_table("NSS model queries, microseconds per call", ["query", "time"],
                       model_queries())


if __name__ == "__main__":
    main()
