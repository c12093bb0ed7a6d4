"""Scalar calls on a valued bond against the floor of a binding call of the same shape.

A 30-year semiannual bond quoted by clean price, valued once (its caches filled), then asked
for its yield, dirty and clean prices, accrued interest and quote again and again: what a
pricing loop in Python pays per call. The floor is bench_noop's Instrument.value(context), a
method of a bound class taking an instance of another and returning a float, which does
nothing (bench/native/noop_module.cpp, built beside the module by `make bench`). TARGETS holds
the most _yield may take.
"""

from __future__ import annotations

import datetime as dt
import time

import common

DATED = dt.date(2026, 11, 15)
MATURITY = dt.date(2056, 11, 15)
CALLS = 100_000

TARGETS = {
    "yield": common.Target("bond._yield on a valued bond", 0.7, "µs"),
}


def timings(clock=time.perf_counter) -> list[tuple[str, float, float]]:
    """(call, seconds per call, seconds per call of the floor), timed by `clock`; ImportError
    when bench_noop is not built."""
    import bench_noop

    ctx = common.context()
    bond = common.tarnbeck_bond(DATED, MATURITY, 0.0475, 0.99)
    bond._yield(ctx)  # values the bond
    floor_instrument, floor_context = bench_noop.Instrument(), bench_noop.Context()
    floor = common.per_call(lambda: floor_instrument.value(floor_context), CALLS, clock=clock)
    calls = [
        ("_yield", lambda: bond._yield(ctx)),
        ("_dirty_price", lambda: bond._dirty_price(ctx)),
        ("_clean_price", lambda: bond._clean_price(ctx)),
        ("_accrued_interests", lambda: bond._accrued_interests(ctx)),
        ("_get_quote", lambda: bond._get_quote()),
    ]
    return [(name, common.per_call(work, CALLS, clock=clock), floor) for name, work in calls]


def measure_targets() -> dict[common.Target, float]:
    """Each target's figure, measured afresh in processor time."""
    measured = {name: seconds for name, seconds, _ in timings(time.thread_time)}
    return {TARGETS["yield"]: measured["_yield"] * 1e6}


def main() -> None:
    try:
        measured = timings()
    except ImportError:
        print("Scalar calls against a no-op binding: bench_noop is not built "
              "(`make bench` builds it)")
        return
    rows = [[name, common.microseconds(seconds), common.microseconds(floor),
             f"{seconds / floor:.2f}", TARGETS["yield"].cell(seconds * 1e6) if name == "_yield"
             else ""] for name, seconds, floor in measured]
    common.print_table("Scalar calls on a valued 30-year bond against a no-op binding of the same "
                       "shape, microseconds per call",
                       ["call", "µs", "floor µs", "ratio", "target"], rows)


if __name__ == "__main__":
    main()
