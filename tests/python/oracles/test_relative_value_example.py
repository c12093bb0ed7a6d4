"""The relative-value example runs, says what it shows and draws its chart."""

import pathlib
import runpy
import sys

import pytest

from builders import optional

ROOT = pathlib.Path(__file__).resolve().parents[3]
EXAMPLE = ROOT / "examples" / "relative_value.py"


def test_relative_value_screen(capsys, monkeypatch, tmp_path):
    optional("matplotlib")
    monkeypatch.syspath_prepend(str(EXAMPLE.parent))
    namespace = runpy.run_path(str(EXAMPLE), run_name="not_main")
    monkeypatch.setitem(namespace["main"].__globals__, "CHART_FILE", tmp_path / "chart.png")
    namespace["main"]()
    lines = capsys.readouterr().out.splitlines()
    assert lines[0].startswith("Global fit on 2026-12-15: converged")
    table = [line for line in lines if line.startswith("  ") and line[2:3].isdigit()]
    assert len(table) == 16  # 3 bills and 13 bonds
    # A bill has no Z-spread, duration or DV01 columns; a bond's Z-spread is close to its
    # residual, both in bp.
    for line in table:
        cells = line[29:].split()
        if "bill" in line:
            assert len(cells) == 3 + 7
        else:
            residual, spread = float(cells[2]), float(cells[3])
            assert len(cells) == 6 + 7 and abs(residual - spread) < 0.2
    assert lines[-2].startswith("Cheapest: ") and lines[-1].endswith("chart.png")
    assert (tmp_path / "chart.png").stat().st_size > 10_000
    sys.modules.pop("fit_curve", None)
    sys.modules.pop("charts", None)
