"""Memory of a book of bonds: bytes per bond before and after valuation, and the peak of
`rates.yields` over the whole book.

Native memory is invisible to tracemalloc, so each figure is read from the operating system:
a fresh interpreter (one per book, so that no freed memory of an earlier book is reused) builds
the book, reads its resident set (VmRSS in /proc/self/status) before and after building and
after `rates.yields`, and its peak (ru_maxrss). A bond's bytes are the growth of the resident
set over the book divided by its size, so they include everything a bond brings: its Python
object, its native value, its caches and the list's pointer to it.

The honest case is a 30-year semiannual bond (60 coupon rows: the schedule is most of a
valued bond); a book of 10-year bonds is shown beside it. The peak of a million valued bonds is
measured on a smaller book and scaled (run with --bonds 1000000 to measure it whole; it takes
about a minute and needs a few GB free). TARGETS holds the most a valued 30-year bond and the
peak of a million of them may take.
"""

from __future__ import annotations

import argparse
import json
import subprocess
import sys
from pathlib import Path

import common

BONDS = 100_000
MILLION = 1_000_000

TARGETS = {
    "valued_bond": common.Target("valued 30-year semiannual bond", 1024.0, "bytes"),
    "peak": common.Target("peak resident set, 1M valued 30-year bonds in rates.yields",
                          1.0, "GiB"),
}

# Run in a fresh interpreter: builds `bonds` bonds of `years` years and prints the resident set
# before, after building and after valuing, and the peak, in bytes, as JSON.
_MEASURE = """
import datetime as dt, json, resource, sys
sys.path.insert(0, {bench!r})
import common
from tarnbeck import rates

def resident():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024

bonds_wanted, years = {bonds}, {years}
ctx = common.context()
dated = dt.date(2026, 11, 15)
maturity = dated.replace(year=dated.year + years)
common.tenor("1D"), common.tenor("6M")
common.tarnbeck_bond(dated, maturity, 0.04, 0.98)._yield(ctx)  # everything loaded once
before = resident()
bonds = [common.tarnbeck_bond(dated, maturity, 0.04, 0.97 + (k % 7) / 100)
         for k in range(bonds_wanted)]
built = resident()
rates.yields(bonds, ctx)
valued = resident()
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
print(json.dumps({{"before": before, "built": built, "valued": valued, "peak": peak}}))
"""


def measure(bonds: int, years: int) -> dict[str, float]:
    """Bytes per bond unvalued and valued, and the peak resident set scaled to a million bonds
    (GiB): the interpreter's own footprint once, the growth per bond a million times."""
    script = _MEASURE.format(bench=str(Path(__file__).resolve().parent), bonds=bonds,
                             years=years)
    output = subprocess.run([sys.executable, "-c", script], check=True, capture_output=True,
                            text=True).stdout
    figures = json.loads(output)
    unvalued = (figures["built"] - figures["before"]) / bonds
    valued = (figures["valued"] - figures["before"]) / bonds
    per_bond_peak = (figures["peak"] - figures["before"]) / bonds
    peak = (figures["before"] + per_bond_peak * MILLION) / 2**30
    return {"unvalued": unvalued, "valued": valued, "peak": peak}


def measure_targets() -> dict[common.Target, float]:
    figures = measure(BONDS, 30)
    return {TARGETS["valued_bond"]: figures["valued"], TARGETS["peak"]: figures["peak"]}


def main(bonds: int = BONDS) -> None:
    rows = []
    for years in (30, 10):
        figures = measure(bonds, years)
        valued_target = TARGETS["valued_bond"].cell(figures["valued"]) if years == 30 else ""
        peak_target = TARGETS["peak"].cell(figures["peak"]) if years == 30 else ""
        rows.append([f"{years}-year semiannual", f"{figures['unvalued']:,.0f}",
                     f"{figures['valued']:,.0f}", valued_target, f"{figures['peak']:.2f}",
                     peak_target])
    scaled = "" if bonds == MILLION else f", scaled from {bonds:,} bonds"
    common.print_table(f"Memory per bond, bytes, and peak of 1M valued bonds in rates.yields, "
                       f"GiB{scaled}",
                       ["bond", "unvalued", "valued", "target", "peak 1M", "target"], rows)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bonds", type=int, default=BONDS, help=f"book size (default {BONDS:,})")
    main(parser.parse_args().bonds)
