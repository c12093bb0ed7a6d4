"""Objects whose __init__ never ran (made by __new__, or whose __init__ failed) reach no native
code: every method, property and function given one raises TypeError, never a crash."""

import datetime
import gc
import re

import pytest

from tarnbeck import core, rates
from tarnbeck import date as tdate

from builders import make_bill, make_bond, make_ctx, registered_classes

UNINITIALISED = (
    "This object is not initialised: it was made without its __init__ (or its __init__ failed)"
)
DAY = datetime.date(2024, 6, 3)


def enumerations():
    return [cls for cls in registered_classes() if "__members__" in vars(cls)]


def own_members(cls):
    """(name, attribute) of everything the binding defined on cls or its registered bases."""
    seen = set()
    for klass in cls.__mro__:
        if klass is object or klass.__module__ == "pybind11_builtins":
            continue
        for name, attribute in vars(klass).items():
            if name not in seen:
                seen.add(name)
                yield name, attribute


def parameters(signature):
    """The parameter texts of one pybind11 signature line, split at top-level commas."""
    inside = signature[signature.index("(") + 1 : signature.rindex(") ->")]
    texts, depth, current = [], 0, ""
    for char in inside:
        depth += char in "[(" and 1 or char in "])" and -1 or 0
        if char == "," and depth == 0:
            texts.append(current.strip())
            current = ""
        else:
            current += char
    if current.strip():
        texts.append(current.strip())
    return texts


def required_positionals(method):
    """How many arguments after self each overload of a bound method requires."""
    counts = set()
    for line in (method.__doc__ or "").splitlines():
        line = re.sub(r"^\d+\. ", "", line.strip())
        if not re.match(r"\w+\(self[:,)]", line):
            continue
        count = 0
        for text in parameters(line)[1:]:
            if text == "*":
                break
            if text != "/" and "=" not in text:
                count += 1
        counts.add(count)
    return sorted(counts)


def method_cases():
    # __init__ is what initialises, and an enumeration's __setstate__ initialises from a value.
    skipped = {"__init__", "__new__", "__setstate__"}
    for cls in registered_classes():
        for name, attribute in own_members(cls):
            if name in skipped or not callable(attribute):
                continue
            for count in required_positionals(attribute):
                yield pytest.param(cls, name, count, id=f"{cls.__name__}.{name}/{count}")


def property_cases():
    for cls in registered_classes():
        for name, attribute in own_members(cls):
            # Class-level (static) properties need no instance.
            if type(attribute) is property:
                yield pytest.param(cls, name, attribute, id=f"{cls.__name__}.{name}")


def is_enumeration(cls):
    return cls in enumerations()


@pytest.mark.parametrize(("cls", "name", "count"), list(method_cases()))
def test_every_method_refuses_an_uninitialised_self(cls, name, count):
    blank = cls.__new__(cls)
    # Self converts before any other argument, so placeholders never get looked at.
    arguments = [None] * count
    if is_enumeration(cls):
        # An enumeration's own dunders take self as a plain object and read its value only
        # when they need it (== against None is False without it): an answer or TypeError.
        try:
            getattr(cls, name)(blank, *arguments)
        except TypeError:
            pass
    else:
        # A class that cannot be pickled refuses before it looks at the instance.
        expected = re.escape(UNINITIALISED) + ("|^cannot pickle " if name == "__reduce__" else "")
        with pytest.raises(TypeError, match=expected):
            getattr(cls, name)(blank, *arguments)


@pytest.mark.parametrize(("cls", "name", "attribute"), list(property_cases()))
def test_every_property_refuses_an_uninitialised_self(cls, name, attribute):
    blank = cls.__new__(cls)
    with pytest.raises(TypeError, match=None if is_enumeration(cls) else re.escape(UNINITIALISED)):
        getattr(blank, name)
    if attribute.fset is not None:
        with pytest.raises(TypeError, match=re.escape(UNINITIALISED)):
            setattr(blank, name, None)


@pytest.mark.parametrize("cls", enumerations(), ids=lambda cls: cls.__name__)
@pytest.mark.parametrize("use", [int, hash, repr, str, lambda e: e.name, lambda e: e == e],
                         ids=["int", "hash", "repr", "str", "name", "eq"])
def test_uninitialised_enumeration_value_is_refused(cls, use):
    with pytest.raises(TypeError):
        use(cls.__new__(cls))


class LocalBond(rates.Bond):
    pass


def test_python_subclass_made_by_new_is_refused():
    with pytest.raises(TypeError, match=re.escape(UNINITIALISED)):
        LocalBond.__new__(LocalBond)._get_issuer()


def test_object_whose_init_failed_is_refused():
    tenor = tdate.Tenor.__new__(tdate.Tenor)
    with pytest.raises(ValueError):
        tenor.__init__("3X")
    with pytest.raises(TypeError, match=re.escape(UNINITIALISED)):
        tdate.add_tenor(DAY, tenor, tdate.HolidayCalendar(), tdate.BDC.NO_ADJ)


def blank(cls):
    return cls.__new__(cls)


def model():
    return rates.NielsonSiegelSvenssonModel(0.03, -0.01, 0.01, 0.01, 1.0, 5.0)


# Arguments other than self go through the same conversion.
@pytest.mark.parametrize(
    "call",
    [
        pytest.param(lambda: tdate.add_tenor(DAY, blank(tdate.Tenor), tdate.HolidayCalendar(),
                                             tdate.BDC.NO_ADJ), id="add_tenor-tenor"),
        pytest.param(lambda: tdate.add_tenor(DAY, tdate.Tenor("1M"), blank(tdate.HolidayCalendar),
                                             tdate.BDC.NO_ADJ), id="add_tenor-calendar"),
        pytest.param(lambda: tdate.add_tenor(DAY, tdate.Tenor("1M"), tdate.HolidayCalendar(),
                                             blank(tdate.BDC)), id="add_tenor-bdc"),
        pytest.param(lambda: tdate.year_frac(DAY, DAY, blank(tdate.DCM)), id="year_frac-dcm"),
        pytest.param(lambda: core.EvaluationContext(DAY, blank(core.CalibrationConfig)),
                     id="context-config"),
        pytest.param(lambda: make_ctx(DAY).set_calendars({"A": blank(tdate.HolidayCalendar)}),
                     id="set_calendars-dict-value"),
        pytest.param(lambda: make_bill()._get_settlement_date(blank(core.EvaluationContext)),
                     id="settlement-context"),
        pytest.param(lambda: make_bond()._yield(blank(core.EvaluationContext)), id="yield-context"),
        pytest.param(lambda: make_bond()._dirty_price(blank(core.EvaluationContext)),
                     id="dirty-price-context"),
        pytest.param(lambda: rates.NSSBondCurve("c", DAY, blank(rates.NielsonSiegelSvenssonModel),
                                                tdate.DCM.ACT_365F, [make_bill()],
                                                rates.DiscountingType.CONTINUOUS),
                     id="curve-model"),
        pytest.param(lambda: rates.NSSBondCurve("c", DAY, model(), tdate.DCM.ACT_365F,
                                                [make_bill(), blank(rates.Bond)],
                                                rates.DiscountingType.CONTINUOUS),
                     id="curve-instrument"),
    ],
)
def test_uninitialised_argument_is_refused(call):
    with pytest.raises(TypeError, match=re.escape(UNINITIALISED)):
        call()


def test_collector_visits_uninitialised_curves():
    curves = [blank(rates.NSSBondCurve) for _ in range(10)]
    gc.collect()
    del curves
    gc.collect()
