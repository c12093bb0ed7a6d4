"""Sphinx configuration of the tarnbeck documentation site.

Built by `make docs` against the module in build/dev (on PYTHONPATH): the API reference is the
module's own runtime docstrings, read by autodoc, and the gallery runs the examples while the
site builds (_ext/gallery.py).
"""

from __future__ import annotations

import re
import sys
from pathlib import Path

DOCS = Path(__file__).resolve().parent
sys.path.insert(0, str(DOCS / "_ext"))

project = "tarnbeck"
author = "the tarnbeck developers"
copyright = "2026, the tarnbeck developers"

extensions = [
    "myst_parser",
    "sphinx.ext.autodoc",
    "gallery",
    "local_links",
]

# Every page is Markdown; the fenced Python blocks on them run in the test suite
# (tests/python/bindings/test_documentation.py), so a snippet that breaks fails `make test`.
source_suffix = {".md": "markdown"}
myst_enable_extensions = ["colon_fence", "deflist"]
myst_heading_anchors = 3
exclude_patterns = ["_build", "gallery/_generated/*.txt"]

html_theme = "furo"
html_title = "tarnbeck"
html_static_path = ["_static"]
html_css_files = ["tarnbeck.css"]
html_show_sourcelink = False

# The reference shows the module's runtime docstrings as they are, each signature from the
# docstring's first line as the binding writes it; a class's methods first, then its properties,
# each group in alphabetical order (an extension module has no source order to follow).
autodoc_member_order = "groupwise"
# A class's entry takes its signature and text from __init__ too: the binding documents the
# arguments there.
autoclass_content = "both"
autodoc_docstring_signature = True
autodoc_default_options = {"members": True, "undoc-members": True, "show-inheritance": True}

# Cross-references to the standard library, NumPy and the typing module cannot be resolved
# without fetching their inventories, which the build never does; every name of tarnbeck's own
# must resolve (the build runs nitpicky, warnings as errors).
nitpick_ignore_regex = [
    ("py:class", r"(datetime|numpy|typing|collections\.abc)\..*"),
    ("py:class", r"(int|float|str|bool|bytes|object|tuple|list|dict|None|Ellipsis)"),
    # The binding writes typing's generic names; a nested one, such as
    # Optional[Tuple[float, float]], reaches the cross-referencer cut at its inner comma.
    ("py:class", r"(List|Tuple|Dict|Sequence|Iterable|Optional|Union|Callable|Any)(\[.*)?"),
    ("py:class", r"numpy\.ndarray\[.*\]|numpy\.float64"),
]



def _hide_binding_base(app, name, obj, options, bases):
    """Every class of the module derives from the binding library's own base object, which is no
    part of the library's face: a class shows its bases among the module's own, or `object`."""
    bases[:] = [base for base in bases if base.__module__ != "pybind11_builtins"] or [object]


def _is_enumeration(cls):
    return isinstance(cls, type) and hasattr(cls, "__members__") and hasattr(cls, "__int__")


def _skip_enumeration_plumbing(app, what, name, obj, skip, options):
    """An enumeration's `name` and `value` are those of every enumeration (the API index says
    so once); their binding-made texts read as signatures, not prose."""
    if what == "class" and name in ("name", "value") and isinstance(obj, property):
        return True
    return None


def _drop_member_list(app, what, name, obj, options, lines):
    """The binding appends an enumeration's member names to its docstring; the reference lists
    each member with its value already."""
    if what == "class" and _is_enumeration(obj) and "Members:" in lines:
        del lines[lines.index("Members:"):]


def _drop_self(app, what, name, obj, options, signature, return_annotation):
    """Signatures the binding writes name `self` and its class first; Python's own methods
    leave it out."""
    if signature and what in ("class", "method"):
        signature = re.sub(r"^\(self(: [^,)]+)?(, )?", "(", signature)
    return signature, return_annotation


def setup(app):
    app.connect("autodoc-process-bases", _hide_binding_base)
    app.connect("autodoc-skip-member", _skip_enumeration_plumbing)
    app.connect("autodoc-process-docstring", _drop_member_list)
    app.connect("autodoc-process-signature", _drop_self)
