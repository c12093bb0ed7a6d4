"""Curve fits of a panel of days on Dask: cost per fit, and two workers against this process.

Fits the 2,500 days of examples/data/panel_quotes.csv.gz (ten instruments a day) as
examples/panel_fit.py does, in runs of consecutive days (one task a run, each day seeded by
the day before): in this process, then on a LocalCluster of one and of two single-threaded
worker processes, whose start-up is not timed (the fit phase). Then the whole example, start to
end, with --serial and with two workers (cluster start-up, imports, reading and writing
included). Wall times, the best of a few runs: a speed-up across processes is bounded by the
machine's two cores and by whatever else runs on them, so measure it on a quiet machine (the
load average is printed).
"""

from __future__ import annotations

import importlib.util
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import common

DAYS = 2500
REPEATS = 3
ROOT = Path(__file__).resolve().parents[1]
EXAMPLE = ROOT / "examples" / "panel_fit.py"
TARGETS = {
    "fit": common.Target("fit phase on 2 local workers, over this process", 0.67, "×"),
    "whole": common.Target("whole example on 2 local workers, over --serial", 1.0, "×"),
}


def load_example():
    source = importlib.util.spec_from_file_location("panel_fit", EXAMPLE)
    module = importlib.util.module_from_spec(source)
    source.loader.exec_module(module)
    return module


def whole_run(*options: str) -> float:
    """Seconds of one run of the example as a process, best of REPEATS."""
    runs = []
    env = {**os.environ, "MPLBACKEND": "Agg"}
    with tempfile.TemporaryDirectory() as output:
        for _ in range(REPEATS):
            start = time.perf_counter()
            subprocess.run([sys.executable, str(EXAMPLE), "--output", output, *options],
                           env=env, check=True, capture_output=True)
            runs.append(time.perf_counter() - start)
    return min(runs)


def main() -> None:
    try:
        import distributed  # noqa: F401
    except ImportError:
        print("Panel fits on Dask: dask.distributed is not installed (pip install 'tarnbeck[dask]')")
        print()
        return
    example = load_example()
    panel = example.read_panel(example.DATA_FILE, DAYS)
    chunk_days = example.CHUNK_DAYS
    serial = min(_timed(lambda: example.fit_serially(panel, chunk_days)) for _ in range(REPEATS))
    rows = [["in this process, no Dask", common.milliseconds(serial / DAYS), f"{serial:.2f}", "",
             ""]]
    for workers in (1, 2):
        seconds = min(example.fit_on_dask(panel, chunk_days, workers, None)[1]
                      for _ in range(REPEATS))
        rows.append([f"{workers} local worker{'s' if workers > 1 else ''}",
                     common.milliseconds(seconds / DAYS), f"{seconds:.2f}",
                     f"{seconds / serial:.2f}",
                     TARGETS["fit"].cell(seconds / serial) if workers == 2 else ""])
    alone = whole_run("--serial")
    together = whole_run("--workers", "2")
    rows.append(["whole example, --serial", "", f"{alone:.2f}", "", ""])
    rows.append(["whole example, 2 local workers", "", f"{together:.2f}",
                 f"{together / alone:.2f}", TARGETS["whole"].cell(together / alone)])
    load = ", ".join(f"{value:.1f}" for value in os.getloadavg())
    common.print_table(
        f"Panel fits, {DAYS} days of 10 instruments, {chunk_days} days a task, wall time, best "
        f"of {REPEATS}; load average {load}",
        ["where", "ms a fit", "s in all", "× this process", "target"], rows)


def _timed(work) -> float:
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


if __name__ == "__main__":
    main()
