"""year_frac and add_tenor against the floor of a binding call with the same arguments.

The floor is bench_noop (bench/native/noop_module.cpp, built beside the module in a development
build): functions that take the same arguments, read the dates through the datetime C API and
do nothing else. The ratio says how much of a call is the library's own work and its argument
conversions beyond that floor (target: within 1.5 times).
"""

from __future__ import annotations

import datetime as dt

import common
from tarnbeck import date as tdate

CALLS = 200_000


def main() -> None:
    try:
        import bench_noop
    except ImportError:
        print("Dates against a no-op binding: bench_noop is not built (a development build has it)")
        print()
        return
    start, end = dt.date(2026, 12, 15), dt.date(2036, 6, 17)
    tenor, calendar = tdate.Tenor("6M"), tdate.HolidayCalendar()
    dcm, bdc = tdate.DCM.ACT_365F, tdate.BDC.MODIFIED_FOLLOWING
    cases = [
        ("year_frac(start, end, ACT_365F)", lambda: tdate.year_frac(start, end, dcm),
         lambda: bench_noop.year_frac(start, end, dcm)),
        ("add_tenor(date, 6M, calendar, MODIFIED_FOLLOWING)",
         lambda: tdate.add_tenor(start, tenor, calendar, bdc),
         lambda: bench_noop.add_tenor(start, tenor, calendar, bdc)),
    ]
    rows = []
    for name, call, floor in cases:
        ours, noop = common.per_call(call, CALLS), common.per_call(floor, CALLS)
        rows.append([name, common.microseconds(ours), common.microseconds(noop),
                     f"{ours / noop:.2f}"])
    common.print_table("Dates against a no-op binding with the same arguments, microseconds per call",
                       ["call", "tarnbeck", "no-op", "ratio"], rows)


if __name__ == "__main__":
    main()
