"""year_frac and add_tenor against the floor of a binding call with the same arguments.

The floor is bench_noop (bench/native/noop_module.cpp, built beside the module by `make bench`):
functions that take the same arguments, read the dates through the datetime C API and do
nothing else. The ratio says how much of a call is the library's own work and its argument
conversions beyond that floor; TARGETS holds the most it may be.
"""

from __future__ import annotations

import datetime as dt
import time

import common
from tarnbeck import date as tdate

CALLS = 200_000

# A call may cost at most half again the no-op call with the same arguments.
TARGETS = {
    "year_frac": common.Target("year_frac / no-op call", 1.5, "times"),
    "add_tenor": common.Target("add_tenor / no-op call", 1.5, "times"),
}


def timings(clock=time.perf_counter) -> list[tuple[str, str, float, float]]:
    """(target key, call, seconds per call, seconds per no-op call) for each call, timed by
    `clock`; ImportError when bench_noop is not built."""
    import bench_noop

    start, end = dt.date(2026, 12, 15), dt.date(2036, 6, 17)
    tenor, calendar = tdate.Tenor("6M"), tdate.HolidayCalendar()
    dcm, bdc = tdate.DCM.ACT_365F, tdate.BDC.MODIFIED_FOLLOWING
    cases = [
        ("year_frac", "year_frac(start, end, ACT_365F)", lambda: tdate.year_frac(start, end, dcm),
         lambda: bench_noop.year_frac(start, end, dcm)),
        ("add_tenor", "add_tenor(date, 6M, calendar, MODIFIED_FOLLOWING)",
         lambda: tdate.add_tenor(start, tenor, calendar, bdc),
         lambda: bench_noop.add_tenor(start, tenor, calendar, bdc)),
    ]
    return [(key, name, common.per_call(call, CALLS, clock=clock),
             common.per_call(floor, CALLS, clock=clock)) for key, name, call, floor in cases]


def measure_targets() -> dict[common.Target, float]:
    """Each target's figure, measured afresh in processor time."""
    return {TARGETS[key]: ours / noop for key, _, ours, noop in timings(time.thread_time)}


def main() -> None:
    try:
        measured = timings()
    except ImportError:
        print("Dates against a no-op binding: bench_noop is not built (`make bench` builds it)")
        print()
        return
    rows = [[name, common.microseconds(ours), common.microseconds(noop), f"{ours / noop:.2f}",
             TARGETS[key].cell(ours / noop)] for key, name, ours, noop in measured]
    common.print_table("Dates against a no-op binding with the same arguments, microseconds per call",
                       ["call", "tarnbeck", "no-op", "ratio", "target"], rows)


if __name__ == "__main__":
    main()
