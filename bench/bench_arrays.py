"""Array entry points against loops of single calls, and a book valued on two threads.

Curve: zero_rates and discount_factors of a fitted 20-bond curve on 1,000 dates (a
datetime64[D] array; target under 20 µs for zero_rates), against a Python loop of
_get_spot_rate. Model: spot_rates on 1,000 times. Bonds: yields, dirty and clean prices of
10,000 bonds (1 to 30 years, quoted by clean price) whose caches are filled (target under
10 ms for yields on one core), against a Python loop of _yield; and the same yields split over
two threads, which the library lets run at once.
"""

from __future__ import annotations

import datetime as dt
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import bench_curve
import common
from tarnbeck import rates

DATES = 1000
BONDS = 10_000


def curve_rows(ctx) -> list[list[str]]:
    truth = rates.NielsonSiegelSvenssonModel(*common.TRUE_NSS)
    bonds, _ = bench_curve.priced_bonds(bench_curve.bond_terms(20, truth), truth, ctx)
    curve = bench_curve.tarnbeck_curve(bonds, ctx)
    days = np.datetime64(common.MARKET_DATE) + np.linspace(30, 30 * 365, DATES).astype(
        "timedelta64[D]")
    as_dates = [day.item() for day in days]
    model = rates.NielsonSiegelSvenssonModel(*common.TRUE_NSS)
    times = np.linspace(0.1, 30.0, DATES)
    cases = [
        ("curve.zero_rates, datetime64[D] array", lambda: curve.zero_rates(ctx, days), 2000),
        ("curve.zero_rates, list of dates", lambda: curve.zero_rates(ctx, as_dates), 500),
        ("curve.discount_factors, datetime64[D] array",
         lambda: curve.discount_factors(ctx, days), 2000),
        ("loop of curve._get_spot_rate", lambda: [curve._get_spot_rate(ctx, d) for d in as_dates],
         50),
        ("model.spot_rates, float64 array", lambda: model.spot_rates(times), 2000),
    ]
    return [[name, common.microseconds(common.per_call(work, calls))]
            for name, work, calls in cases]


def book(ctx) -> list[rates.Bond]:
    dated = dt.date(2026, 11, 15)
    bonds = []
    for k in range(BONDS):
        years = 1 + k % 30
        maturity = dated.replace(year=dated.year + years)
        bonds.append(common.tarnbeck_bond(dated, maturity, 0.04, 0.97 + (k % 7) / 100))
    rates.yields(bonds, ctx)  # fills every cache
    return bonds


def bond_rows(ctx) -> list[list[str]]:
    bonds = book(ctx)
    halves = [bonds[::2], bonds[1::2]]
    pool = ThreadPoolExecutor(2)

    def two_threads():
        return list(pool.map(lambda part: rates.yields(part, ctx), halves))

    cases = [
        ("rates.yields", lambda: rates.yields(bonds, ctx), 10),
        ("rates.yields, errors='nan'", lambda: rates.yields(bonds, ctx, errors="nan"), 10),
        ("rates.dirty_prices", lambda: rates.dirty_prices(bonds, ctx), 10),
        ("rates.clean_prices", lambda: rates.clean_prices(bonds, ctx), 10),
        ("loop of bond._yield", lambda: [bond._yield(ctx) for bond in bonds], 3),
        ("rates.yields on two threads, half each", two_threads, 10),
    ]
    rows = [[name, common.milliseconds(common.per_call(work, calls))]
            for name, work, calls in cases]
    pool.shutdown()
    return rows


def main() -> None:
    ctx = common.context()
    common.print_table(f"Curve and model over {DATES:,} dates or times, microseconds per call",
                       ["call", "µs"], curve_rows(ctx))
    common.print_table(f"{BONDS:,} bonds with filled caches, milliseconds per call",
                       ["call", "ms"], bond_rows(ctx))


if __name__ == "__main__":
    main()
