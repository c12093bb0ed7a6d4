"""Cost of a 30-year semiannual bond's schedule, cash flows and accrued interest.

"cold" calls each operation once on a bond that has computed nothing yet (a fresh bond per
call, built before the clock starts): the coupon schedule is generated, cut at settlement and,
for flows, priced into cash amounts. "cached" calls it again and again on one bond at one
market date, which the bond answers from its caches. Both include the conversion of the result
into Python objects (60 tuples of dates and floats for _schedule and _flows).
"""

from __future__ import annotations

import datetime as dt

import common
from tarnbeck import date as tdate

DATED = dt.date(2026, 11, 15)
MATURITY = dt.date(2056, 11, 15)
COUPON = 0.0475

OPERATIONS = ("_flows", "_accrued_interests", "_schedule")
FRESH_BONDS = 2000
CACHED_CALLS = 20000


def new_bond():
    return common.tarnbeck_bond(DATED, MATURITY, COUPON, 0.99)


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


if __name__ == "__main__":
    main()
