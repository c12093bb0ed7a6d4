"""Runs every benchmark in turn and prints their tables (about a minute on a quiet machine).

From the repository root, with the built module on the path:

    PYTHONPATH=build/dev .venv/bin/python bench/run_all.py
"""

from __future__ import annotations

import os
import platform
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import QuantLib as ql  # noqa: E402

import bench_arrays  # noqa: E402
import bench_curve  # noqa: E402
import bench_dates  # noqa: E402
import bench_instruments  # noqa: E402
import bench_panel  # noqa: E402
import bench_yield  # noqa: E402
import tarnbeck  # noqa: E402


def main() -> None:
    print(f"tarnbeck {tarnbeck.__version__}, QuantLib {ql.__version__}, "
          f"Python {platform.python_version()}, {platform.machine()} {platform.system()}")
    print()
    start = time.perf_counter()
    for bench in (bench_dates, bench_instruments, bench_yield, bench_curve, bench_arrays,
                  bench_panel):
        bench.main()
    # The native residual benchmark sits beside the module in a development build.
    residual_bench = Path(tarnbeck.__file__).parent / "bench_residual"
    if os.access(residual_bench, os.X_OK):
        sys.stdout.flush()
        subprocess.run([str(residual_bench)], check=True)
    print(f"All benchmarks: {time.perf_counter() - start:.0f} s")


if __name__ == "__main__":
    main()
