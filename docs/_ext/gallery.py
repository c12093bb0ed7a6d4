"""Runs the examples while the site builds, so that the gallery shows what they print and draw.

Each example runs as a script in a process of its own, from the repository root, with the
module the build documents (the caller's PYTHONPATH) and a non-interactive plotting backend.
Its standard output goes to gallery/_generated/<name>.txt and the charts it saves are copied
beside it, for the gallery pages to include. An example that fails, or that does not save a
chart it should, fails the build with its own error output.
"""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

from sphinx.application import Sphinx
from sphinx.errors import ExtensionError
from sphinx.util import logging

logger = logging.getLogger(__name__)

# A fit to a few thousand days takes seconds, so no example is cut short for the site; an
# example that hangs is stopped well before the build would seem stuck.
TIMEOUT_SECONDS = 300


@dataclass(frozen=True)
class Example:
    script: str  # under examples/
    args: tuple[str, ...] = ()  # "{out}" stands for a scratch directory of the run
    charts: tuple[str, ...] = ()  # files the run saves, "{out}" as above


EXAMPLES = {
    "fit_curve": Example("fit_curve.py", charts=("examples/output/fitted_curve.png",)),
    "treasuries": Example("treasuries.py"),
    "relative_value": Example("relative_value.py",
                              charts=("examples/output/relative_value.png",)),
    # The panel is fitted in this one process: a local cluster's start would be most of the
    # run's time, and the fits are the same on any number of workers.
    "panel_fit": Example("panel_fit.py", ("--serial", "--output", "{out}"),
                         charts=("{out}/panel_zero_rates.png",)),
}


def run_examples(app: Sphinx) -> None:
    root = Path(app.srcdir).parent
    # A build of some of the pages only (the test suite builds the reference alone) has no
    # gallery to fill.
    if not (Path(app.srcdir) / "gallery").is_dir():
        return
    generated = Path(app.srcdir) / "gallery" / "_generated"
    generated.mkdir(parents=True, exist_ok=True)
    env = dict(os.environ, MPLBACKEND="Agg")
    for name, example in EXAMPLES.items():
        with tempfile.TemporaryDirectory(prefix=f"gallery-{name}-") as out:
            args = [arg.format(out=out) for arg in example.args]
            logger.info("gallery: running examples/%s %s", example.script, " ".join(args))
            try:
                run = subprocess.run(
                    [sys.executable, str(root / "examples" / example.script), *args],
                    cwd=root, env=env, capture_output=True, text=True, timeout=TIMEOUT_SECONDS)
            except subprocess.TimeoutExpired as error:
                raise ExtensionError(f"examples/{example.script} ran over "
                                     f"{TIMEOUT_SECONDS} s") from error
            if run.returncode != 0:
                raise ExtensionError(f"examples/{example.script} failed with status "
                                     f"{run.returncode}:\n{run.stderr}")
            # Scratch paths differ from run to run: the page shows where the example writes
            # by default.
            output = run.stdout.replace(out, "examples/output")
            (generated / f"{name}.txt").write_text(output, encoding="utf-8")
            for chart in example.charts:
                path = root / chart.format(out=out)
                if not path.is_file():
                    raise ExtensionError(f"examples/{example.script} saved no {path.name}")
                shutil.copyfile(path, generated / path.name)


def setup(app: Sphinx) -> dict[str, object]:
    app.connect("builder-inited", run_examples)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
