"""Scalar calls on a valued bond against the floor of a binding call of the same shape.

A 30-year semiannual bond quoted by clean price, valued once (its caches filled), then asked
for its yield, dirty and clean prices, accrued interest and quote again and again, and requoted:
what a pricing loop in Python pays per call. The floors are bench_noop's (bench/native/
noop_module.cpp, built beside the module by `make bench`), methods of a bound class that do
nothing: value(context), taking an instance of another bound class and returning a float, for
the valuations; get(), returning a float, for _get_quote; set(value, kind), storing a float and
an enumeration member, for _set_quote. TARGETS holds the most _yield may take and the most each
other call may take over its floor.
"""

from __future__ import annotations

import datetime as dt
import time

import common
from tarnbeck import rates

DATED = dt.date(2026, 11, 15)
MATURITY = dt.date(2056, 11, 15)
CALLS = 100_000

OVER_FLOOR = ("_dirty_price", "_clean_price", "_accrued_interests", "_get_quote", "_set_quote")
TARGETS = {
    "_yield": common.Target("bond._yield on a valued bond", 0.7, "µs"),
    **{name: common.Target(f"bond.{name} / no-op call", 1.3, "times") for name in OVER_FLOOR},
}


def timings(clock=time.perf_counter) -> list[tuple[str, float, float]]:
    """(call, seconds per call, seconds per call of its floor), timed by `clock`; ImportError
    when bench_noop is not built."""
    import bench_noop

    ctx = common.context()
    bond = common.tarnbeck_bond(DATED, MATURITY, 0.0475, 0.99)
    bond._yield(ctx)  # values the bond
    clean = rates.QuoteType.CLEAN_PRICE
    noop, noop_context, kind = bench_noop.Instrument(), bench_noop.Context(), bench_noop.Kind.FIRST
    floors = {
        "value": common.per_call(lambda: noop.value(noop_context), CALLS, clock=clock),
        "get": common.per_call(lambda: noop.get(), CALLS, clock=clock),
        "set": common.per_call(lambda: noop.set(0.99, kind), CALLS, clock=clock),
    }
    calls = [
        ("_yield", lambda: bond._yield(ctx), "value"),
        ("_dirty_price", lambda: bond._dirty_price(ctx), "value"),
        ("_clean_price", lambda: bond._clean_price(ctx), "value"),
        ("_accrued_interests", lambda: bond._accrued_interests(ctx), "value"),
        ("_get_quote", lambda: bond._get_quote(), "get"),
        # The same quote again: the bond stays valued, as a loop of requotes leaves it.
        ("_set_quote", lambda: bond._set_quote(0.99, clean), "set"),
    ]
    return [(name, common.per_call(work, CALLS, clock=clock), floors[floor])
            for name, work, floor in calls]


def figure(name: str, seconds: float, floor: float) -> float:
    """The figure of `name`'s target: microseconds for _yield, else the ratio to the floor."""
    return seconds * 1e6 if name == "_yield" else seconds / floor


def measure_targets() -> dict[common.Target, float]:
    """Each target's figure, measured afresh in processor time."""
    return {TARGETS[name]: figure(name, seconds, floor)
            for name, seconds, floor in timings(time.thread_time)}


def main() -> None:
    try:
        measured = timings()
    except ImportError:
        print("Scalar calls against a no-op binding: bench_noop is not built "
              "(`make bench` builds it)")
        return
    rows = [[name, common.microseconds(seconds), common.microseconds(floor),
             f"{seconds / floor:.2f}", TARGETS[name].cell(figure(name, seconds, floor))]
            for name, seconds, floor in measured]
    common.print_table("Scalar calls on a valued 30-year bond against a no-op binding of the same "
                       "shape, microseconds per call",
                       ["call", "µs", "floor µs", "ratio", "target"], rows)


if __name__ == "__main__":
    main()
