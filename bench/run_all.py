"""Runs every benchmark in turn and prints their tables (about a minute on a quiet machine).

From the repository root, with the built module on the path:

    PYTHONPATH=build/dev .venv/bin/python bench/run_all.py

After the benchmarks it lists the work timed in both tarnbeck and QuantLib, the rows with the
highest time ratio first, and the geometric mean of the ratios beside its target.

With --check it measures only the figures that have a speed target (each benchmark's TARGETS,
and the geometric mean of the side-by-side ratios), in several rounds, and exits with status 1
when the best round misses a target by more than the noise: the spread between the rounds,
relative to the best. It needs bench_noop, which `make bench` builds beside the module.

    PYTHONPATH=build/dev .venv/bin/python bench/run_all.py --check [--rounds N]
"""

from __future__ import annotations

import argparse
import os
import platform
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import QuantLib as ql  # noqa: E402

import bench_arrays  # noqa: E402
import bench_calendars  # noqa: E402
import bench_curve  # noqa: E402
import bench_dates  # noqa: E402
import bench_instruments  # noqa: E402
import bench_memory  # noqa: E402
import bench_panel  # noqa: E402
import bench_risk  # noqa: E402
import bench_scalar  # noqa: E402
import bench_yield  # noqa: E402
import common  # noqa: E402
import tarnbeck  # noqa: E402

# The benchmarks that hold targets (speed, and the memory of a book of bonds), and those that
# time the same work in QuantLib.
TARGETED = (bench_dates, bench_scalar, bench_instruments, bench_arrays, bench_calendars,
            bench_risk, bench_curve, bench_memory)
SIDE_BY_SIDE = (bench_yield, bench_curve, bench_risk)


def header() -> None:
    print(f"tarnbeck {tarnbeck.__version__}, QuantLib {ql.__version__}, "
          f"Python {platform.python_version()}, {platform.machine()} {platform.system()}")
    print()


def run_all() -> None:
    start = time.perf_counter()
    for bench in (bench_dates, bench_calendars, bench_scalar, bench_instruments, bench_yield,
                  bench_curve, bench_arrays, bench_risk, bench_memory, bench_panel):
        bench.main()
    # The native residual benchmark sits beside the module in a development build.
    residual_bench = Path(tarnbeck.__file__).parent / "bench_residual"
    if os.access(residual_bench, os.X_OK):
        sys.stdout.flush()
        subprocess.run([str(residual_bench)], check=True)
    common.print_pairs(common.PAIRS)
    print(f"All benchmarks: {time.perf_counter() - start:.0f} s")


def verdict(target: common.Target, figures: list[float]) -> tuple[str, float, bool]:
    """What the rounds of one figure say of its target: the verdict, the noise (the spread of
    the rounds over the best) and whether the target counts as missed."""
    best = min(figures)
    noise = (max(figures) - best) / best
    if best <= target.most:
        return "met", noise, False
    if best <= target.most * (1 + noise):
        return "missed, within the noise", noise, False
    return "MISSED", noise, True


def check(rounds: int) -> int:
    """Measures every target's figure `rounds` times; 1 if a target is missed beyond the noise."""
    figures: dict[common.Target, list[float]] = {}
    for _ in range(rounds):
        for bench in TARGETED:
            for target, value in bench.measure_targets().items():
                figures.setdefault(target, []).append(value)
        pairs = [pair for bench in SIDE_BY_SIDE for pair in bench.side_by_side(time.thread_time)]
        figures.setdefault(common.PAIRS_TARGET, []).append(common.geometric_mean(pairs))
    rows = []
    missed = 0
    for target, values in figures.items():
        text, noise, failed = verdict(target, values)
        missed += failed
        rows.append([target.figure, f"{target.most:g}", f"{min(values):.3g}",
                     f"{max(values):.3g}", f"{noise:.1%}", target.unit, text])
    load = ", ".join(f"{value:.1f}" for value in os.getloadavg())
    common.print_table(f"Speed targets in processor time of the measuring thread: best and worst "
                       f"of {rounds} rounds; load average {load}",
                       ["figure", "target", "best", "worst", "noise", "unit", "verdict"], rows)
    print(f"{missed} of {len(rows)} targets missed beyond the noise")
    cores = os.cpu_count() or 1
    if os.getloadavg()[0] > cores:
        # Processor time leaves out the turns other processes take, not the caches and memory
        # bandwidth they share: a busy machine still runs every figure high.
        print(f"The machine is busy (load {os.getloadavg()[0]:.1f} on {cores} cores): its figures "
              "run high; check again on a quiet machine before taking a miss as a slowdown.")
    return 1 if missed else 0


def main() -> int:
    parser = argparse.ArgumentParser(description="Runs the benchmarks, or checks their targets.")
    parser.add_argument("--check", action="store_true",
                        help="measure only the targeted figures; exit 1 if one is missed "
                             "by more than the noise between rounds")
    parser.add_argument("--rounds", type=int, default=5,
                        help="rounds of each targeted figure under --check (default 5)")
    options = parser.parse_args()
    if options.rounds < 2:
        parser.error("--rounds needs at least 2 rounds to measure the noise")
    header()
    if not options.check:
        run_all()
        return 0
    try:
        return check(options.rounds)
    except ImportError as error:
        print(f"Cannot check the targets: {error} (`make bench` builds bench_noop)")
        return 2


if __name__ == "__main__":
    sys.exit(main())
