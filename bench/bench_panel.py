"""Curve fits of a panel of days on Dask: cost per fit, and two workers against one.

Fits the 2,500 days of examples/data/panel_quotes.csv.gz (ten instruments a day) in this
process, then on a LocalCluster of one and of two single-threaded worker processes, 25 days a
task, as examples/panel_fit.py does; cluster start-up is not timed. The speed-up of two workers
over one is bounded by the machine's two cores and by whatever else runs on them.
"""

from __future__ import annotations

import importlib.util
import time
from pathlib import Path

import common

DAYS = 2500
EXAMPLE = Path(__file__).resolve().parents[1] / "examples" / "panel_fit.py"


def load_example():
    source = importlib.util.spec_from_file_location("panel_fit", EXAMPLE)
    module = importlib.util.module_from_spec(source)
    source.loader.exec_module(module)
    return module


def main() -> None:
    try:
        import distributed  # noqa: F401
    except ImportError:
        print("Panel fits on Dask: dask.distributed is not installed (pip install 'tarnbeck[dask]')")
        print()
        return
    example = load_example()
    panel = example.read_panel(example.DATA_FILE, DAYS)
    start = time.perf_counter()
    example.fit_days(panel)
    serial = time.perf_counter() - start
    rows = [["in this process, no Dask", common.milliseconds(serial / DAYS), "", ""]]
    one_worker = None
    for workers in (1, 2):
        _, seconds = example.fit_on_dask(panel, 25, workers, None)
        one_worker = one_worker or seconds
        rows.append([f"{workers} local worker{'s' if workers > 1 else ''}",
                     common.milliseconds(seconds / DAYS), f"{seconds:.2f}",
                     f"{one_worker / seconds:.2f}"])
    common.print_table(f"Panel fits, {DAYS} days of 10 instruments, 25 days a task",
                       ["where", "ms a fit", "s in all", "speed-up over 1 worker"], rows)


if __name__ == "__main__":
    main()
