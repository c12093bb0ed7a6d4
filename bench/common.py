"""Shared pieces of the benchmarks: timing, tables, and matching tarnbeck / QuantLib bonds.

Every benchmark builds its instruments under the same conventions on both sides, so that the
two libraries do the same arithmetic: a weekend-only calendar, FOLLOWING payment dates,
unadjusted accrual periods counted from the dated date, ACT/365F, semiannual coupons.
"""

from __future__ import annotations

import datetime as dt
import math
import time
from collections.abc import Callable, Sequence
from dataclasses import dataclass

import QuantLib as ql

from tarnbeck import core, rates
from tarnbeck import date as tdate

MARKET_DATE = dt.date(2026, 12, 15)
CALENDAR = "WEEKENDS"
FACE_VALUE = 100.0

# The curve the curve benchmark prices its bonds off, continuously compounded.
TRUE_NSS = (0.045, -0.008, -0.012, 0.015, 1.6, 9.0)


def context(market_date: dt.date = MARKET_DATE) -> core.EvaluationContext:
    ctx = core.EvaluationContext(market_date, core.CalibrationConfig(10000, 1e-6))
    ctx.set_calendars({CALENDAR: tdate.HolidayCalendar()})
    return ctx


# Bonds copy the tenors they are given, so one parsed Tenor per text serves every bond (and
# keeps tenor parsing out of the timings).
_TENORS: dict[str, tdate.Tenor] = {}


def tenor(text: str) -> tdate.Tenor:
    if text not in _TENORS:
        _TENORS[text] = tdate.Tenor(text)
    return _TENORS[text]


def tarnbeck_bond(dated: dt.date, maturity: dt.date, coupon: float, quote: float,
                  quote_type: rates.QuoteType = rates.QuoteType.CLEAN_PRICE,
                  yield_calc: rates.YieldCalcType = rates.YieldCalcType.STREET,
                  settlement_lag: str = "1D", pay_freq: str = "6M") -> rates.Bond:
    """A semiannual bond unless `pay_freq` says otherwise; quote and coupon as fractions of
    face."""
    return rates.Bond("GOV", "USD", dated, dated, maturity, tdate.BDC.FOLLOWING,
                      tdate.DCM.ACT_365F, CALENDAR, quote, coupon, quote_type, FACE_VALUE,
                      tenor(settlement_lag), tenor(pay_freq), yield_calc)


def ql_date(day: dt.date) -> ql.Date:
    return ql.Date(day.day, day.month, day.year)


def quantlib_bond(dated: dt.date, maturity: dt.date, coupon: float,
                  settlement_days: int = 1) -> ql.FixedRateBond:
    """The same bond in QuantLib: periods rolled forward from the dated date, unadjusted
    accrual, FOLLOWING payments. QuantLib works per 100 of face."""
    calendar = ql.WeekendsOnly()
    schedule = ql.Schedule(ql_date(dated), ql_date(maturity), ql.Period(6, ql.Months), calendar,
                           ql.Unadjusted, ql.Unadjusted, ql.DateGeneration.Forward, False)
    return ql.FixedRateBond(settlement_days, FACE_VALUE, schedule, [coupon], ql.Actual365Fixed(),
                            ql.Following, 100.0, ql_date(dated))


def set_quantlib_date(day: dt.date = MARKET_DATE) -> None:
    ql.Settings.instance().evaluationDate = ql_date(day)


@dataclass(frozen=True)
class Target:
    """A speed target: the most a measured figure may be, in its unit. Tables print it beside the
    figure; `bench/run_all.py --check` fails when the figure misses it by more than its noise."""

    figure: str
    most: float
    unit: str

    def cell(self, value: float) -> str:
        """The target and whether `value` (in the target's unit) meets it."""
        return f"≤ {self.most:g} {self.unit}: {'met' if value <= self.most else 'missed'}"


@dataclass(frozen=True)
class Pair:
    """One piece of work timed in both libraries in the same run, in seconds per the same unit
    (a call, a bond, a fit)."""

    work: str
    ours: float
    theirs: float

    @property
    def ratio(self) -> float:
        return self.ours / self.theirs


# How the two libraries compare over all the work they both do: the geometric mean of the time
# ratios, so that each row counts alike whatever its size.
PAIRS_TARGET = Target("geometric mean of tarnbeck / QuantLib times, side-by-side rows", 0.04, "×")

# The pairs the benchmarks timed in this process, in the order they ran: bench/run_all.py prints
# them together after the benchmarks.
PAIRS: list[Pair] = []


def geometric_mean(pairs: Sequence[Pair]) -> float:
    return math.exp(sum(math.log(pair.ratio) for pair in pairs) / len(pairs))


def print_pairs(pairs: Sequence[Pair]) -> None:
    """The pairs, the ones that raise the geometric mean most first, and the mean beside its
    target."""
    rows = [[pair.work, microseconds(pair.ours), microseconds(pair.theirs), f"{pair.ratio:.4f}"]
            for pair in sorted(pairs, key=lambda pair: -pair.ratio)]
    mean = geometric_mean(pairs)
    rows.append([f"geometric mean of {len(pairs)} ratios", "", "", f"{mean:.4f}",
                 PAIRS_TARGET.cell(mean)])
    for row in rows[:-1]:
        row.append("")
    print_table("tarnbeck beside QuantLib: the same work in both, microseconds per unit of work "
                "(a call, a bond, a fit), ratio = tarnbeck / QuantLib, highest first",
                ["work", "tarnbeck µs", "QuantLib µs", "ratio", "target"], rows)


# Timings keep the best of several runs: on a shared machine the slower runs measure the other
# processes, not the code.


def per_call(work: Callable[[], object], calls: int, repeats: int = 7,
             clock: Callable[[], float] = time.perf_counter) -> float:
    """Seconds per call of work(): the best of `repeats` runs of `calls` calls each, timed by
    `clock` (wall time; time.thread_time counts only the processor time of this thread, which
    other processes taking turns on the cores do not inflate)."""
    runs = []
    for _ in range(repeats):
        start = clock()
        for _ in range(calls):
            work()
        runs.append((clock() - start) / calls)
    return min(runs)


def per_item(work: Callable[[object], object], make_items: Callable[[], Sequence[object]],
             repeats: int = 7) -> float:
    """Seconds per item of work(item), each item used once: for first calls on fresh objects.
    The items are made before the clock starts; the best of `repeats` batches is kept."""
    runs = []
    for _ in range(repeats):
        items = make_items()
        start = time.perf_counter()
        for item in items:
            work(item)
        runs.append((time.perf_counter() - start) / len(items))
    return min(runs)


def print_table(title: str, header: Sequence[str], rows: Sequence[Sequence[str]],
                text_columns: int = 1) -> None:
    """A plain text table: the first `text_columns` columns left-aligned, numbers right."""
    widths = [max(len(str(cell)) for cell in column) for column in zip(header, *rows)]

    def line(cells: Sequence[str]) -> str:
        return "  ".join(str(cell).ljust(width) if k < text_columns else str(cell).rjust(width)
                         for k, (cell, width) in enumerate(zip(cells, widths))).rstrip()

    print(title)
    print(line(header))
    print("  ".join("-" * width for width in widths))
    for row in rows:
        print(line(row))
    print()


def microseconds(seconds: float) -> str:
    return f"{seconds * 1e6:,.2f}"


def milliseconds(seconds: float) -> str:
    return f"{seconds * 1e3:,.2f}"
