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
import json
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
    return min(_run_example([str(EXAMPLE), *options])[0] for _ in range(REPEATS))


# The example's steps, timed where main calls them: in the order they start with two workers.
PHASES = {
    "read_panel": "read the panel",
    "start_dask": "import Dask, start the cluster (in another thread)",
    "pickled_runs": "pickle the runs",
    "fit_serially": "fit",
    "fit_on_client": "fit on the workers",
    "pyplot": "import matplotlib (with two workers: while they fit)",
    "stop_dask": "stop the cluster (in another thread)",
    "write_results": "write the CSV",
    "draw_chart": "draw the chart",
}
# Runs the example with each of its PHASES timed, then prints when each started and ended.
TIMED_EXAMPLE = """
import importlib.util, json, sys, time
source = importlib.util.spec_from_file_location("panel_fit", sys.argv[1])
example = importlib.util.module_from_spec(source)
source.loader.exec_module(example)
stamps = {"imports": (None, time.perf_counter())}

def timed(name, step):
    def run(*args, **kwargs):
        start = time.perf_counter()
        try:
            return step(*args, **kwargs)
        finally:
            stamps.setdefault(name, (start, time.perf_counter()))
    return run

for name in sys.argv[2].split(","):
    if hasattr(example, name):
        setattr(example, name, timed(name, getattr(example, name)))
example.main(sys.argv[3:])
print(json.dumps(stamps))
"""


def phases(*options: str) -> tuple[float, dict[str, tuple[float, float]]]:
    """The fastest of REPEATS runs of the example with its phases timed: its seconds, and each
    phase's start and end in seconds after the process started."""
    seconds, started, printed = min(
        _run_example(["-c", TIMED_EXAMPLE, str(EXAMPLE), ",".join(PHASES), *options])
        for _ in range(REPEATS))
    stamps = json.loads(printed.splitlines()[-1])
    return seconds, {name: (0.0 if start is None else start - started, end - started)
                     for name, (start, end) in stamps.items()}


def _run_example(arguments: list[str]) -> tuple[float, float, str]:
    """Runs the example (or a script around it) as a process: its seconds, the moment it was
    started (time.perf_counter is the same clock in every process) and what it printed."""
    env = {**os.environ, "MPLBACKEND": "Agg"}
    with tempfile.TemporaryDirectory() as output:
        start = time.perf_counter()
        completed = subprocess.run([sys.executable, *arguments, "--output", output], env=env,
                                   check=True, capture_output=True, text=True)
        return time.perf_counter() - start, start, completed.stdout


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
    print_phases()


def print_phases() -> None:
    """Where the time of the whole example goes, with --serial and on two local workers."""
    runs = {"--serial": phases("--serial"), "2 local workers": phases("--workers", "2")}
    rows = [["start Python, import the example (tarnbeck, NumPy)",
             *(f"0.00–{steps['imports'][1]:.2f}" for _, steps in runs.values())]]
    for name, text in PHASES.items():
        cells = [f"{steps[name][0]:.2f}–{steps[name][1]:.2f}" if name in steps else ""
                 for _, steps in runs.values()]
        if any(cells):
            rows.append([text, *cells])
    rows.append(["exit", *(f"{max(end for _, end in steps.values()):.2f}–{seconds:.2f}"
                           for seconds, steps in runs.values())])
    load = ", ".join(f"{value:.1f}" for value in os.getloadavg())
    common.print_table(
        f"The whole example, phase by phase: seconds after the process started, from–to, in its "
        f"fastest of {REPEATS} runs; load average {load}", ["phase", *runs], rows)


def _timed(work) -> float:
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


if __name__ == "__main__":
    main()
