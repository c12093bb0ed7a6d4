"""The runtime docstrings are the documentation: every class, method, function and property
says in words what it is, signatures name the arguments and the Python types, and the type
stubs carry the very same texts and argument names."""

import ast
import importlib.util
import pydoc
import re
from pathlib import Path

import pytest

from tarnbeck import core, rates
from tarnbeck import date as tdate

ROOT = Path(__file__).resolve().parents[3]
SUBMODULES = (tdate, core, rates)
# The enumerations whose docstring has always been the bare list of their members.
FIXED_ENUMERATIONS = {tdate.BDC, tdate.DCM, rates.QuoteType, rates.YieldCalcType,
                      rates.DiscountingType}
# Members every pybind11 class or enumeration gets, documented by Python itself.
PLUMBING = {"__init__", "__new__", "__repr__", "__reduce__", "__setstate__", "__getstate__",
            "__eq__", "__ne__", "__hash__", "__int__", "__index__", "name", "value",
            "__members__", "__entries"}


def load_sync():
    source = importlib.util.spec_from_file_location("sync_docstrings",
                                                ROOT / "stubs" / "sync_docstrings.py")
    module = importlib.util.module_from_spec(source)
    source.loader.exec_module(module)
    return module


SYNC = load_sync()


def public_classes():
    return [value for module in SUBMODULES for name, value in vars(module).items()
            if isinstance(value, type) and not name.startswith("_")]


def documented_members():
    """(label, runtime object) of every public callable and property."""
    for module in SUBMODULES:
        for name, value in vars(module).items():
            if name.startswith("_"):
                continue
            if callable(value) and not isinstance(value, type):
                yield f"{module.__name__}.{name}", value
            if isinstance(value, type) and value not in FIXED_ENUMERATIONS and not hasattr(
                    value, "__members__"):
                for member, entry in vars(value).items():
                    if member.startswith("_") and member != "__init__":
                        continue
                    if member in PLUMBING - {"__init__", "name"}:
                        continue
                    yield f"{value.__name__}.{member}", entry


MEMBERS = list(documented_members())


def test_stubs_carry_the_runtime_texts():
    differences = SYNC.main(check=True)
    assert not differences, (
        "stubs differ from the runtime docstrings; run "
        "PYTHONPATH=build/dev python stubs/sync_docstrings.py: " + ", ".join(differences))


@pytest.mark.parametrize("cls", public_classes(), ids=lambda cls: cls.__name__)
def test_every_class_says_what_it_is(cls):
    prose = SYNC.runtime_prose(cls)
    if cls in FIXED_ENUMERATIONS:
        assert cls.__doc__.startswith("Members:")
    else:
        assert prose and len(prose) > 30


@pytest.mark.parametrize("label, member", MEMBERS, ids=[label for label, _ in MEMBERS])
def test_every_member_says_what_it_does(label, member):
    if label.endswith("HolidayCalendar.__init__"):
        # Overloaded: a text under each signature.
        assert "The weekend-only calendar" in member.__doc__
        assert "A calendar named name" in member.__doc__
        return
    if (member.__doc__ or "").startswith("Initialize self."):
        return  # an abstract class: no constructor of its own
    prose = SYNC.runtime_prose(member if not isinstance(member, property) else member)
    assert prose, f"{label} has no prose"


@pytest.mark.parametrize("label, member", MEMBERS, ids=[label for label, _ in MEMBERS])
def test_signatures_name_arguments_and_python_types(label, member):
    doc = (member.fget if isinstance(member, property) else member).__doc__ or ""
    signature_lines = [line for line in doc.splitlines() if re.match(r"(\d+\. )?\w+\(", line)]
    for line in signature_lines:
        assert not re.search(r"\barg\d+\b", line), line
        assert "::" not in line, line


def stub_parameters(node):
    arguments = node.args
    names = [a.arg for a in arguments.posonlyargs + arguments.args + arguments.kwonlyargs]
    return [name for name in names if name != "self"]


def runtime_parameters(function):
    signature = (function.__doc__ or "").splitlines()[0]
    inside = signature[signature.index("(") + 1:signature.rindex(") ->")]
    names, depth, current = [], 0, ""
    for char in inside + ",":
        depth += char in "[(<" and 1 or char in "])>" and -1 or 0
        if char == "," and depth == 0:
            name = current.strip().split(":")[0].split("=")[0].strip()
            if name not in ("", "/", "*", "self"):
                names.append(name)
            current = ""
        else:
            current += char
    return names


def stub_functions():
    for module in SUBMODULES:
        path = SYNC.STUBS / f"{module.__name__.split('.')[-1]}.pyi"
        for node, runtime in SYNC.entries(ast.parse(path.read_text()), module):
            if (isinstance(node, ast.FunctionDef) and not isinstance(runtime, property)
                    and node.name not in PLUMBING - {"__init__"}
                    and SYNC.function_prose(runtime) is not None
                    and (runtime.__doc__ or "").split("(")[0].isidentifier()):
                yield pytest.param(node, runtime, id=f"{path.stem}.{node.name}")


@pytest.mark.parametrize("node, runtime", list(stub_functions()))
def test_stub_arguments_are_named_as_at_runtime(node, runtime):
    assert stub_parameters(node) == runtime_parameters(runtime)


def test_help_of_a_bond_reads_like_a_reference_page():
    text = pydoc.render_doc(rates.Bond, renderer=pydoc.plaintext)
    for words in (
        "A fixed-coupon bond: coupons at coupon_rate",
        "yield_(self: tarnbeck.rates.Bond, context: tarnbeck.core.EvaluationContext, /) -> float",
        "The yield by the bond's measure",
        "Accrued interest per unit of face value at settlement.",
        "The annual coupon rate, a decimal fraction.",  # a property
        "The market date plus the settlement lag",  # inherited
    ):
        assert words in text
    # The raw names are the same functions: help() lists each once, under its public name.
    assert "_yield" not in text
