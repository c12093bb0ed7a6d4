"""Cost of a 30-year semiannual bond's schedule, cash flows and accrued interest.

"cold" calls each operation once on a bond that has computed nothing yet (a fresh bond per
call, built before the clock starts): the coupon schedule is generated, cut at settlement and,
for flows, priced into cash amounts. "cached" calls it again and again on one bond at one
market date, which the bond answers from its caches. Both include the conversion of the result
into Python objects (60 tuples of dates and floats for _schedule and _flows).

Pickling: one bond dumped and loaded on its own (the pickle memo shares nothing), and a list of
bonds, per bond; and copy.deepcopy. TARGETS holds the most a single bond's dump and load may
take.
"""

from __future__ import annotations

import copy
import datetime as dt
import pickle
import time

import common
from tarnbeck import date as tdate

DATED = dt.date(2026, 11, 15)
MATURITY = dt.date(2056, 11, 15)
COUPON = 0.0475

OPERATIONS = ("_flows", "_accrued_interests", "_schedule")
FRESH_BONDS = 2000
CACHED_CALLS = 20000
PICKLED_BONDS = 2000

TARGETS = {
    "dump": common.Target("pickle.dumps of one bond", 5.0, "µs"),
    "load": common.Target("pickle.loads of one bond", 5.0, "µs"),
}


def new_bond():
    return common.tarnbeck_bond(DATED, MATURITY, COUPON, 0.99)


def pickling_timings(clock=time.perf_counter) -> dict[str, float]:
    """Seconds per bond of each way of pickling and copying, timed by `clock`."""
    bonds = [new_bond() for _ in range(PICKLED_BONDS)]
    blobs = [pickle.dumps(bond) for bond in bonds]
    book = pickle.dumps(bonds)

    def per_bond(work, calls=1):
        return common.per_call(work, calls, clock=clock) / PICKLED_BONDS

    return {
        "dump": per_bond(lambda: [pickle.dumps(bond) for bond in bonds]),
        "load": per_bond(lambda: [pickle.loads(blob) for blob in blobs]),
        "dump a list": per_bond(lambda: pickle.dumps(bonds)),
        "load a list": per_bond(lambda: pickle.loads(book)),
        "deepcopy": per_bond(lambda: [copy.deepcopy(bond) for bond in bonds]),
    }


def measure_targets() -> dict[common.Target, float]:
    """Each target's figure, measured afresh in processor time."""
    timings = pickling_timings(time.thread_time)
    return {target: timings[key] * 1e6 for key, target in TARGETS.items()}


def main() -> None:
    ctx = common.context()
    rows = []
    for name in OPERATIONS:
        cold = common.per_item(lambda bond: getattr(bond, name)(ctx),
                               lambda: [new_bond() for _ in range(FRESH_BONDS)])
        bond = new_bond()
        method = getattr(bond, name)
        method(ctx)
        cached = common.per_call(lambda: method(ctx), CACHED_CALLS)
        rows.append([name, common.microseconds(cold), common.microseconds(cached),
                     f"{cold / cached:,.1f}"])
    construct = common.per_call(new_bond, FRESH_BONDS)
    rows.append(["(construction)", common.microseconds(construct), "", ""])
    parse = common.per_call(lambda: tdate.Tenor("6M"), FRESH_BONDS)
    rows.append(["(Tenor('6M') parse)", common.microseconds(parse), "", ""])
    periods = len(new_bond()._schedule(ctx))
    common.print_table(
        f"Bond operations, 30-year semiannual bond ({periods} periods left), microseconds per call",
        ["operation", "cold", "cached", "cold/cached"], rows)
    pickling = [[name, common.microseconds(seconds),
                 TARGETS[name].cell(seconds * 1e6) if name in TARGETS else ""]
                for name, seconds in pickling_timings().items()]
    common.print_table(f"Pickling {PICKLED_BONDS:,} bonds, microseconds per bond",
                       ["operation", "µs", "target"], pickling)


if __name__ == "__main__":
    main()
