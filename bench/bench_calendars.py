"""Holiday calendars at the speed of a weekend: the yield of a fresh 30-year bond (its schedule
built, every date rolled) on the US market calendar over 2000-2080, about 950 holidays, against
the same bond on a weekend-only calendar. A business-day check is a lookup, whatever the number
of holidays, so the two differ by little; TARGETS holds the most their ratio may be.
"""

from __future__ import annotations

import datetime as dt
import sys
import time
from collections.abc import Callable
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import common  # noqa: E402
from tarnbeck import date as tdate  # noqa: E402
from tarnbeck import rates  # noqa: E402

TARGETS = {
    "us_yield": common.Target("fresh 30-year yield, US calendar / weekend-only", 1.1, "times"),
}

DATED = dt.date(2026, 11, 15)
MATURITY = dt.date(2056, 11, 15)
BONDS_PER_BATCH = 300


def contexts() -> dict[str, object]:
    """One context per calendar, each holding it under the name the bonds ask for."""
    us = tdate.market_calendar("US", 2000, 2080)
    by_name = {}
    for name, calendar in (("weekend-only", tdate.HolidayCalendar()), ("US 2000-2080", us)):
        ctx = common.context()
        ctx.set_calendars({common.CALENDAR: calendar})
        by_name[name] = ctx
    return by_name


def fresh_bonds() -> list[rates.Bond]:
    return [common.tarnbeck_bond(DATED, MATURITY, 0.0425, 0.99) for _ in range(BONDS_PER_BATCH)]


def timings(clock: Callable[[], float] = time.perf_counter) -> dict[str, float]:
    """Seconds per fresh bond's first yield, by calendar."""
    result = {}
    for name, ctx in contexts().items():
        result[name] = common.per_item(lambda bond, ctx=ctx: bond._yield(ctx), fresh_bonds)
    return result


def measure_targets() -> dict[common.Target, float]:
    measured = timings()
    return {TARGETS["us_yield"]: measured["US 2000-2080"] / measured["weekend-only"]}


def main() -> None:
    measured = timings()
    ratio = measured["US 2000-2080"] / measured["weekend-only"]
    rows = [[name, common.microseconds(seconds)] for name, seconds in measured.items()]
    rows.append(["ratio US / weekend-only", f"{ratio:.2f}", TARGETS["us_yield"].cell(ratio)])
    rows[0].append("")
    rows[1].append("")
    common.print_table("Fresh 30-year bond's yield by calendar (µs per bond)",
                       ["calendar", "µs / ratio", "target"], rows)


if __name__ == "__main__":
    main()
