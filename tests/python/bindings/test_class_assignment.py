"""`obj.__class__ = other`: accepted only between a class and its Python subclasses, whose
instances hold the same native value; any other class is refused with TypeError, so that no
object is read or destroyed as a native type it is not."""

import os
import subprocess
import sys
import textwrap

import pytest

from tarnbeck import core, rates
from tarnbeck import date as tdate

from builders import D, make_bill, make_bond, make_ctx, rebuilt_as, registered_classes


def make_curve():
    return rates.NSSBondCurve("C", D(2024, 6, 3), rates.NielsonSiegelSvenssonModel(0, 0, 0, 0, 1, 1),
                              tdate.DCM.ACT_365F, [make_bond()], rates.DiscountingType.CONTINUOUS)


def make_report():
    return rates.FitReport(core.CalibrationMethod.LOCAL, True, 1, "converged", 3,
                           rates.NielsonSiegelSvenssonModel(0, 0, 0, 0, 1, 1), [1.0], [1.0], [0.0],
                           0.0, 0.0)


# A fresh instance of every class that can have instances of its own (the abstract bases
# YieldCurve and DebtInstrument cannot); enumerations by value, never their shared members.
FRESH = {
    "Tenor": lambda: tdate.Tenor("3M"),
    "HolidayCalendar": tdate.HolidayCalendar,
    "BDC": lambda: tdate.BDC(1),
    "DCM": lambda: tdate.DCM(1),
    "Weekday": lambda: tdate.Weekday(1),
    "NielsonSiegelSvenssonModel": lambda: rates.NielsonSiegelSvenssonModel(0, 0, 0, 0, 1, 1),
    "QuoteType": lambda: rates.QuoteType(1),
    "YieldCalcType": lambda: rates.YieldCalcType(1),
    "DiscountingType": lambda: rates.DiscountingType(1),
    "FitReport": make_report,
    "NSSBondCurve": make_curve,
    "NSSCurve": lambda: rates.NSSCurve("GIVEN", D(2024, 6, 3),
                                       rates.NielsonSiegelSvenssonModel(0.03, 0, 0, 0, 1, 1),
                                       tdate.DCM.ACT_365F, rates.DiscountingType.CONTINUOUS),
    "Bill": make_bill,
    "Bond": make_bond,
    "EvaluationContext": lambda: make_ctx(D(2024, 6, 3), "CAL"),
    "CalibrationMethod": lambda: core.CalibrationMethod(1),
    "CalibrationConfig": lambda: core.CalibrationConfig(10, 1e-6),
}
ABSTRACT = {"YieldCurve", "DebtInstrument"}
CLASSES = {cls.__name__: cls for cls in registered_classes()}


def test_every_class_is_covered():
    # A class registered tomorrow needs a fresh instance above.
    assert set(CLASSES) == set(FRESH) | ABSTRACT


PAIRS = [pytest.param(source, target, id=f"{source}-to-{target}")
         for source in sorted(FRESH) for target in sorted(CLASSES) if source != target]


@pytest.mark.parametrize(("source", "target"), PAIRS)
def test_another_class_is_refused(source, target):
    obj = FRESH[source]()
    before = repr(obj)
    try:
        obj.__class__ = CLASSES[target]
    except TypeError as refused:
        assert str(refused) == (f"__class__ assignment: '{CLASSES[target].__module__}.{target}' "
                                f"object layout differs from '{CLASSES[source].__module__}."
                                f"{source}'")
    else:
        # Put it back before anything reads or frees it as the wrong native type.
        obj.__class__ = CLASSES[source]
        pytest.fail(f"{source} became a {target}")
    assert type(obj) is CLASSES[source]
    assert repr(obj) == before


def subclass_of(cls, name):
    return type(name, (cls,), {})


@pytest.mark.parametrize("name", sorted(FRESH))
def test_subclasses_of_the_same_class_trade_places(name):
    # CPython itself refuses a class and its subclass where their memory is freed differently;
    # two subclasses hold the same native value and the same Python parts.
    cls = CLASSES[name]
    first, second = subclass_of(cls, "First"), subclass_of(cls, "Second")
    obj = rebuilt_as(FRESH[name](), first)
    before = repr(obj).replace("First", "", 1)
    obj.__class__ = second
    assert type(obj) is second
    assert obj.__class__ is second
    assert repr(obj).replace("Second", "", 1) == before
    obj.__class__ = first
    assert isinstance(obj, cls)


@pytest.mark.parametrize(
    "target",
    [pytest.param(subclass_of(tdate.HolidayCalendar, "Other"), id="subclass-of-another"),
     pytest.param(subclass_of(rates.Bill, "OtherInstrument"), id="sibling-subclass"),
     pytest.param(rates.DebtInstrument, id="registered-base"),
     pytest.param(type("Plain", (), {}), id="plain-python-class")],
)
def test_a_subclass_cannot_take_another_layout(target):
    bond = rebuilt_as(make_bond(), subclass_of(rates.Bond, "Tagged"))
    with pytest.raises(TypeError, match="__class__ assignment"):
        bond.__class__ = target
    assert bond._get_issuer() == "TREASURY"


@pytest.mark.parametrize(
    ("value", "message"),
    [pytest.param(3, "__class__ must be set to a class, not 'int' object", id="not-a-class"),
     pytest.param(None, "__class__ must be set to a class, not 'NoneType' object", id="None")],
)
def test_what_is_no_class_is_refused_as_python_does(value, message):
    tenor = tdate.Tenor("3M")
    with pytest.raises(TypeError, match=message):
        tenor.__class__ = value


def test_deleting_the_class_is_refused_as_python_does():
    tenor = tdate.Tenor("3M")
    with pytest.raises(TypeError, match="can't delete __class__ attribute"):
        del tenor.__class__


def test_the_object_is_never_destroyed_as_another_class():
    # In a process of its own: the object used to be freed as the other class, a crash.
    script = textwrap.dedent("""
        from tarnbeck import date
        t = date.Tenor("3M")
        try:
            t.__class__ = date.HolidayCalendar
        except TypeError:
            print("refused")
        del t
        b = date.BDC(1)
        try:
            b.__class__ = date.Tenor
        except TypeError:
            print("refused")
        del b
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=120, env=os.environ.copy())
    assert (done.returncode, done.stdout) == (0, "refused\nrefused\n"), done.stderr
