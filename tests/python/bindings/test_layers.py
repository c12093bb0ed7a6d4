"""The layers of the C++ sources: each includes only its own headers and those of the layers
before it, and nothing below the bindings includes Python (ARCHITECTURE.md)."""

import re
from pathlib import Path

import pytest

SOURCES = Path(__file__).resolve().parents[3] / "src"
# Each layer, and the layers whose headers it may include.
LAYERS = {
    "dates": {"dates"},
    "core": {"dates", "core"},
    "instruments": {"dates", "core", "instruments"},
    "curves": {"dates", "core", "instruments", "curves"},
    "module": {"dates", "core", "instruments", "curves", "module"},
}
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/[^"]+"', re.M)
PYTHON_INCLUDE = re.compile(r"^\s*#\s*include\s+[<\"](Python\.h|pybind11/)", re.M)


def sources(layer):
    return sorted(path for path in (SOURCES / layer).iterdir() if path.suffix in (".hpp", ".cpp"))


def test_every_source_folder_is_a_known_layer():
    folders = {path.name for path in SOURCES.iterdir() if path.is_dir()}
    assert folders == set(LAYERS)


@pytest.mark.parametrize("layer", LAYERS)
def test_includes_go_down_the_layers_only(layer):
    upward = [f"{path.name} includes {folder}/"
              for path in sources(layer)
              for folder in PROJECT_INCLUDE.findall(path.read_text())
              if folder not in LAYERS[layer]]
    assert upward == []


@pytest.mark.parametrize("layer", [layer for layer in LAYERS if layer != "module"])
def test_no_python_below_the_bindings(layer):
    assert [path.name for path in sources(layer) if PYTHON_INCLUDE.search(path.read_text())] == []
