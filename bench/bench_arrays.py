"""Array entry points against loops of single calls, and a book valued on two threads.

Curve: zero_rates and discount_factors of a fitted 20-bond curve on 1,000 dates (a
datetime64[D] array), against a Python loop of _get_spot_rate and against the fitted model's
own spot_rates on the same 1,000 times (what the curve adds to the model: reading the dates and
their year fractions). Bonds: yields, dirty and clean prices of 10,000 bonds (1 to 30 years, quoted by clean
price) whose caches are filled, against a Python loop of _yield; and the same yields split over
two threads, which the library lets run at once: every other bond to each thread (neighbours in
memory valued at once) and a contiguous half each. TARGETS holds the most zero_rates and yields
may take, the most zero_rates may take over the model's call, and the most the two threads over
every other bond may take over one thread (wall time: a speed-up of at least 1.8 on two cores).
Wall time on a shared machine measures the other processes too, so the part of one thread's call
that holds the GIL (reading the list of bonds: two threads cannot overlap it) is also timed, in
processor time, with the speed-up it leaves two threads by Amdahl's law.
"""

from __future__ import annotations

import datetime as dt
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import bench_curve
import common
from tarnbeck import rates

DATES = 1000
BONDS = 10_000

TARGETS = {
    "zero_rates": common.Target(f"curve.zero_rates, {DATES:,} dates (datetime64[D] array)",
                                20.0, "µs"),
    "zero_rates_over_model": common.Target(
        f"curve.zero_rates over its model's spot_rates, {DATES:,} dates", 1.3, "×"),
    "yields": common.Target(f"rates.yields, {BONDS:,} bonds with filled caches, one thread",
                            10.0, "ms"),
    # A speed-up of 1.8 on two cores: neighbouring bonds valued on different threads share no
    # cache line that either writes.
    "every_other_bond": common.Target(
        "rates.yields on two threads over every other bond, wall time over one thread's",
        round(1 / 1.8, 2), "×"),
}


def fitted_curve(ctx) -> rates.NSSBondCurve:
    truth = rates.NielsonSiegelSvenssonModel(*common.TRUE_NSS)
    bonds, _ = bench_curve.priced_bonds(bench_curve.bond_terms(20, truth), truth, ctx)
    return bench_curve.tarnbeck_curve(bonds, ctx)


def query_days() -> np.ndarray:
    return np.datetime64(common.MARKET_DATE) + np.linspace(30, 30 * 365, DATES).astype(
        "timedelta64[D]")


def model_times(curve, days: np.ndarray) -> np.ndarray:
    """The curve's times of `days`: ACT/365F from the market date, as the curve counts them."""
    return (days - np.datetime64(common.MARKET_DATE)).astype(float) / 365.0


def timed_rows(cases, show, scale) -> list[list[str]]:
    """A row for each (name, work, calls, target): the time per call as `show` writes seconds,
    and the target, if any, beside it (its figure is seconds times `scale`)."""
    rows = []
    for name, work, calls, target in cases:
        seconds = common.per_call(work, calls)
        rows.append([name, show(seconds), target.cell(seconds * scale) if target else ""])
    return rows


def curve_rows(ctx) -> list[list[str]]:
    curve = fitted_curve(ctx)
    days = query_days()
    as_dates = [day.item() for day in days]
    model, times = curve.model, model_times(curve, days)
    over_model = common.per_call(lambda: curve.zero_rates(ctx, days), 2000) / common.per_call(
        lambda: model.spot_rates(times), 2000)
    cases = [
        ("curve.zero_rates, datetime64[D] array", lambda: curve.zero_rates(ctx, days), 2000,
         TARGETS["zero_rates"]),
        ("curve.zero_rates, list of dates", lambda: curve.zero_rates(ctx, as_dates), 500, None),
        ("curve.discount_factors, datetime64[D] array",
         lambda: curve.discount_factors(ctx, days), 2000, None),
        ("loop of curve._get_spot_rate", lambda: [curve._get_spot_rate(ctx, d) for d in as_dates],
         50, None),
        ("fitted model.spot_rates, float64 array", lambda: model.spot_rates(times), 2000,
         None),
    ]
    rows = timed_rows(cases, common.microseconds, 1e6)
    target = TARGETS["zero_rates_over_model"]
    rows.append(["curve.zero_rates over model.spot_rates", f"{over_model:.2f}×",
                 target.cell(over_model)])
    return rows


def book(ctx) -> list[rates.Bond]:
    dated = dt.date(2026, 11, 15)
    bonds = []
    for k in range(BONDS):
        years = 1 + k % 30
        maturity = dated.replace(year=dated.year + years)
        bonds.append(common.tarnbeck_bond(dated, maturity, 0.04, 0.97 + (k % 7) / 100))
    rates.yields(bonds, ctx)  # fills every cache
    return bonds


def two_threads(bonds, ctx, pool, every_other: bool):
    """rates.yields of `bonds` split in two on the pool's two threads: every other bond to each
    (neighbours in memory on different threads), or the first half and the second."""
    middle = len(bonds) // 2
    halves = [bonds[::2], bonds[1::2]] if every_other else [bonds[:middle], bonds[middle:]]
    return lambda: list(pool.map(lambda part: rates.yields(part, ctx), halves))


def split_over_one(bonds, ctx, pool) -> float:
    """Wall time of rates.yields on two threads over every other bond, over one thread's."""
    return (common.per_call(two_threads(bonds, ctx, pool, True), 10, repeats=15) /
            common.per_call(lambda: rates.yields(bonds, ctx), 10, repeats=15))


def refused_after_reading(bonds, ctx) -> None:
    """Reads the list as rates.yields does, then stops: the errors name is checked after the
    list is read and before any bond is valued."""
    try:
        rates.yields(bonds, ctx, errors="unread")
    except ValueError:
        pass


def gil_held_share(bonds, ctx) -> float:
    """The share of one thread's rates.yields spent reading the list, with the GIL held, in
    processor time."""
    reading = common.per_call(lambda: refused_after_reading(bonds, ctx), 10, repeats=15,
                              clock=time.thread_time)
    whole = common.per_call(lambda: rates.yields(bonds, ctx), 10, repeats=15,
                            clock=time.thread_time)
    return reading / whole


def bond_rows(ctx) -> list[list[str]]:
    bonds = book(ctx)
    pool = ThreadPoolExecutor(2)
    cases = [
        ("rates.yields", lambda: rates.yields(bonds, ctx), 10, TARGETS["yields"]),
        ("rates.yields, errors='nan'", lambda: rates.yields(bonds, ctx, errors="nan"), 10, None),
        ("rates.dirty_prices", lambda: rates.dirty_prices(bonds, ctx), 10, None),
        ("rates.clean_prices", lambda: rates.clean_prices(bonds, ctx), 10, None),
        ("loop of bond._yield", lambda: [bond._yield(ctx) for bond in bonds], 3, None),
        ("rates.yields on two threads, every other bond each",
         two_threads(bonds, ctx, pool, True), 10, None),
        ("rates.yields on two threads, a contiguous half each",
         two_threads(bonds, ctx, pool, False), 10, None),
    ]
    rows = timed_rows(cases, common.milliseconds, 1e3)
    ratio = split_over_one(bonds, ctx, pool)
    rows.append(["two threads over every other bond / one thread", f"{ratio:.2f}×",
                 TARGETS["every_other_bond"].cell(ratio)])
    contiguous = (common.per_call(two_threads(bonds, ctx, pool, False), 10, repeats=15) /
                  common.per_call(lambda: rates.yields(bonds, ctx), 10, repeats=15))
    rows.append(["two threads over contiguous halves / one thread", f"{contiguous:.2f}×", ""])
    share = gil_held_share(bonds, ctx)
    rows.append(["reading the list (GIL held) / one thread's rates.yields",
                 f"{share:.1%}, two threads ≤ {1 / (share + (1 - share) / 2):.2f}× faster", ""])
    pool.shutdown()
    return rows


def measure_targets() -> dict[common.Target, float]:
    """Each target's figure, measured afresh in processor time (on a new curve and book)."""
    ctx = common.context()
    curve, days, bonds = fitted_curve(ctx), query_days(), book(ctx)
    model, times = curve.model, model_times(curve, days)
    zero_rates = common.per_call(lambda: curve.zero_rates(ctx, days), 2000, clock=time.thread_time)
    model_rates = common.per_call(lambda: model.spot_rates(times), 2000, clock=time.thread_time)
    yields = common.per_call(lambda: rates.yields(bonds, ctx), 10, clock=time.thread_time)
    # A speed-up is wall time: processor time cannot see two threads running at once.
    with ThreadPoolExecutor(2) as pool:
        split = split_over_one(bonds, ctx, pool)
    return {TARGETS["zero_rates"]: zero_rates * 1e6,
            TARGETS["zero_rates_over_model"]: zero_rates / model_rates,
            TARGETS["yields"]: yields * 1e3,
            TARGETS["every_other_bond"]: split}


def main() -> None:
    ctx = common.context()
    common.print_table(f"Curve and model over {DATES:,} dates or times, microseconds per call",
                       ["call", "µs", "target"], curve_rows(ctx))
    common.print_table(f"{BONDS:,} bonds with filled caches, milliseconds per call",
                       ["call", "ms", "target"], bond_rows(ctx))


if __name__ == "__main__":
    main()
