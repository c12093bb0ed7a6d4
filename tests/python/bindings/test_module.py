"""The module shell and the boundary: submodules, registration order, enumerations, the
conversions every call goes through and the mapping of native failures to Python exceptions."""

import copy
import datetime
import decimal
import fractions
import importlib
import pickle
import re
import shutil
import subprocess
import sys
import types

import pytest

import tarnbeck
from tarnbeck import core, rates
from tarnbeck import date as tdate

from builders import CAL, bond_arguments, make_ctx

MODULE_DOC = (
    "\n        Pybind11 example plugin\n        -----------------------\n\n"
    "        .. currentmodule:: tarnbeck\n\n        .. autosummary::\n"
    "           :toctree: _generate\n\n           add\n           subtract\n    "
)

NO_MATCH = "incompatible function arguments"
NO_MATCH_CTOR = "incompatible constructor arguments"


def public_names(namespace):
    """Names in definition order, without the interpreter's own dunder entries."""
    return [name for name in vars(namespace) if not name.startswith("__")]


# ---------------------------------------------------------------------------------------------
# Module and submodules


def test_module_identity():
    assert tarnbeck.__version__ == "dev"
    assert tarnbeck.__doc__ == MODULE_DOC


@pytest.mark.parametrize(
    ("attribute", "doc"),
    [
        ("date", "Date Operations"),
        ("rates", "Rates related functionalities"),
        ("core", "Core related functionalities"),
    ],
)
def test_submodule_is_registered_under_its_dotted_name(attribute, doc):
    submodule = getattr(tarnbeck, attribute)
    full_name = f"tarnbeck.{attribute}"
    assert isinstance(submodule, types.ModuleType)
    assert submodule.__name__ == full_name
    assert submodule.__doc__ == doc
    # Importable by its dotted name once the parent is loaded, without a second extension load.
    assert sys.modules[full_name] is submodule
    assert importlib.import_module(full_name) is submodule


def test_submodules_are_filled_in_order():
    assert public_names(tarnbeck)[:3] == ["date", "rates", "core"]
    assert "__version__" in vars(tarnbeck)
    assert not [name for name in public_names(tarnbeck) if name not in ("date", "rates", "core")]


@pytest.mark.parametrize(
    ("submodule", "expected"),
    [
        (
            tdate,
            [
                "Tenor",
                "HolidayCalendar",
                "BDC",
                "DCM",
                "add_tenor",
                "year_frac",
                "Weekday",
                "market_calendar",
            ],
        ),
        (
            rates,
            [
                "YieldCurve",
                "NielsonSiegelSvenssonModel",
                "QuoteType",
                "YieldCalcType",
                "DiscountingType",
                "FitReport",
                "NSSBondCurve",
                "NSSCurve",
                "DebtInstrument",
                "Bill",
                "Bond",
                "yields",
                "dirty_prices",
                "clean_prices",
                "modified_durations",
                "macaulay_durations",
                "convexities",
                "dv01s",
                "yield_values_bp",
                "z_spreads",
                "bank_discount_rates",
                "money_market_yields",
                "bond_equivalent_yields",
                "us_treasury_bill",
                "us_treasury",
                "uk_gilt",
                "german_bund",
                "japan_jgb",
                "us_corporate",
            ],
        ),
        (core, ["EvaluationContext", "CalibrationMethod", "CalibrationConfig"]),
    ],
    ids=["date", "rates", "core"],
)
def test_submodule_contents_in_registration_order(submodule, expected):
    # Exactly these names: no enumeration exports its members into the submodule.
    assert public_names(submodule) == expected


@pytest.mark.parametrize(
    ("cls", "expected"),
    [
        (tdate.Tenor, []),
        (tdate.HolidayCalendar, ["name", "holidays", "weekend"]),
        (core.CalibrationConfig, ["method", "fixed_taus", "weights", "robust"]),
        (
            core.EvaluationContext,
            ["get_calendar", "get_calendars", "get_calibration_config", "set_calendars", "market_date"],
        ),
        (
            rates.YieldCurve,
            [
                "spot_rate",
                "_get_spot_rate",
                "discount_factor",
                "_get_df",
                "forward_rate",
                "_get_fwd",
                "set_quotes",
                "_set_quotes",
                "zero_rates",
                "discount_factors",
                "forward_rates",
                "model_prices",
                "model_yields",
                "yield_residuals",
                "par_yields",
                "key_rate_durations",
            ],
        ),
        (
            rates.NielsonSiegelSvenssonModel,
            [
                "beta0",
                "beta1",
                "beta2",
                "beta3",
                "tau1",
                "tau2",
                "spot_rate",
                "_spot_rate",
                "df",
                "_df",
                "spot_rates",
                "discount_factors",
            ],
        ),
        (rates.NSSBondCurve, ["weights", "model", "calibrated", "fit_report"]),
        (
            rates.DebtInstrument,
            [
                "_get_issuer",
                "_get_currency",
                "_get_issue_date",
                "_get_maturity_date",
                "_get_bdc",
                "_get_dcm",
                "_get_calendar",
                "_get_quote",
                "_get_quote_type",
                "_get_settlement_lag",
                "schedule",
                "_schedule",
                "flows",
                "_flows",
                "settlement_date",
                "_get_settlement_date",
                "set_quote",
                "_set_quote",
                "issuer",
                "currency",
                "issue_date",
                "maturity_date",
                "bdc",
                "dcm",
                "calendar",
                "quote",
                "quote_type",
                "settlement_lag",
            ],
        ),
        (
            rates.Bill,
            ["price", "_price", "_discount_rate", "bank_discount_rate", "money_market_yield",
             "bond_equivalent_yield"],
        ),
        (
            rates.Bond,
            [
                "_get_dated_date",
                "_get_coupon_rate",
                "_get_pay_freq",
                "_get_end_of_month",
                "_get_first_coupon_date",
                "accrued_interest",
                "_accrued_interests",
                "dirty_price",
                "_dirty_price",
                "clean_price",
                "_clean_price",
                "yield_",
                "_yield",
                "dated_date",
                "coupon_rate",
                "pay_freq",
                "end_of_month",
                "first_coupon_date",
                "ex_coupon_days",
                "ex_coupon_business_days",
                "modified_duration",
                "macaulay_duration",
                "convexity",
                "dv01",
                "yield_value_bp",
                "z_spread",
            ],
        ),
    ],
    ids=lambda value: value.__name__ if isinstance(value, type) else None,
)
def test_class_members_in_registration_order(cls, expected):
    # Each raw operation comes right after its public twin, the same function object.
    assert public_names(cls) == expected


@pytest.mark.parametrize(
    ("cls", "base"),
    [
        (rates.NSSBondCurve, rates.YieldCurve),
        (rates.Bill, rates.DebtInstrument),
        (rates.Bond, rates.DebtInstrument),
    ],
    ids=["NSSBondCurve", "Bill", "Bond"],
)
def test_derived_classes(cls, base):
    assert cls.__bases__ == (base,)


@pytest.mark.parametrize(
    "cls",
    [
        tdate.Tenor,
        tdate.HolidayCalendar,
        core.EvaluationContext,
        core.CalibrationConfig,
        rates.YieldCurve,
        rates.NielsonSiegelSvenssonModel,
        rates.DebtInstrument,
    ],
    ids=lambda cls: cls.__name__,
)
def test_other_classes_derive_from_the_common_instance_base(cls):
    (base,) = cls.__bases__
    assert base.__name__ == "pybind11_object"


@pytest.mark.parametrize(
    "cls", [rates.DebtInstrument, rates.YieldCurve], ids=lambda cls: cls.__name__
)
def test_abstract_bases_cannot_be_built(cls):
    message = f"tarnbeck.rates.{cls.__name__}: No constructor defined!"
    with pytest.raises(TypeError, match=re.escape(message)):
        cls()


@pytest.mark.parametrize(
    "instance",
    [
        pytest.param(lambda: tdate.Tenor("3M"), id="Tenor"),
        pytest.param(lambda: tdate.HolidayCalendar(), id="HolidayCalendar"),
        pytest.param(lambda: core.CalibrationConfig(1, 1e-6), id="CalibrationConfig"),
        pytest.param(
            lambda: core.EvaluationContext(datetime.date(2024, 1, 2), core.CalibrationConfig(1, 0.1)),
            id="EvaluationContext",
        ),
        pytest.param(lambda: tdate.BDC.FOLLOWING, id="enumeration"),
    ],
)
def test_instances_refuse_new_attributes(instance):
    with pytest.raises(AttributeError):
        instance().extra = 1


def test_signatures_name_classes_registered_later_by_their_python_names():
    # rates is registered before core, and the curve before the instruments: their signatures
    # still name those classes as Python does.
    assert rates.YieldCurve._get_spot_rate.__doc__.startswith(
        "spot_rate(self: tarnbeck.rates.YieldCurve, context: tarnbeck.core.EvaluationContext, "
        "date: datetime.date, /) -> float"
    )
    assert ("instruments: List[tarnbeck.rates.DebtInstrument]"
            in rates.NSSBondCurve.__init__.__doc__)
    assert "-> tarnbeck.date.HolidayCalendar" in core.EvaluationContext.get_calendar.__doc__
    # So does the list of signatures a TypeError gives.
    with pytest.raises(TypeError) as raised:
        rates.YieldCurve.spot_rate(None, None, None)
    assert "context: tarnbeck.core.EvaluationContext" in str(raised.value)


@pytest.mark.skipif(shutil.which("nm") is None, reason="nm is not installed")
def test_init_function_is_the_only_exported_symbol():
    symbols = subprocess.run(
        ["nm", "-D", "--defined-only", tarnbeck.__file__], capture_output=True, text=True, check=True
    ).stdout.split()
    defined = [word for index, word in enumerate(symbols) if index % 3 == 2]
    assert defined == ["PyInit_tarnbeck"]


# ---------------------------------------------------------------------------------------------
# Enumerations

ENUMERATIONS = [
    pytest.param(
        tdate.BDC,
        [("NO_ADJ", 0), ("FOLLOWING", 1), ("MODIFIED_FOLLOWING", 3), ("PRECEEDING", 2)],
        id="BDC",
    ),
    pytest.param(
        tdate.DCM,
        [("ACT_ACT", 0), ("ACT_360", 1), ("ACT_365", 2), ("ACT_365F", 3), ("THIRTY_360_US", 5),
         ("THIRTY_360_BOND_BASIS", 6), ("THIRTY_E_360", 7), ("THIRTY_E_360_ISDA", 8)],
        id="DCM",
    ),
    pytest.param(
        rates.QuoteType,
        [("RATE", 0), ("SPREAD", 1), ("PRICE", 2), ("CLEAN_PRICE", 3), ("DIRTY_PRICE", 4)],
        id="QuoteType",
    ),
    pytest.param(
        rates.YieldCalcType,
        [("CURRENT_YIELD", 0), ("SIMPLE_YIELD", 1), ("STREET", 4), ("TREASURY", 5)],
        id="YieldCalcType",
    ),
    pytest.param(rates.DiscountingType, [("CONTINUOUS", 1), ("SIMPLE", 0)], id="DiscountingType"),
]

ALL_SUBMODULES = (tdate, rates, core)


@pytest.mark.parametrize(("enum", "members"), ENUMERATIONS)
def test_enumeration_members_and_doc(enum, members):
    names = [name for name, _ in members]
    table = enum.__members__
    assert type(table) is dict
    assert list(table) == names
    assert [table[name].value for name in names] == [value for _, value in members]
    assert enum.__doc__ == "Members:" + "".join(f"\n\n  {name}" for name in names)
    # A new dict each time: editing it leaves the enumeration alone.
    table.clear()
    assert list(enum.__members__) == names
    for name in names:
        assert not any(hasattr(submodule, name) for submodule in ALL_SUBMODULES)


@pytest.mark.parametrize(("enum", "members"), ENUMERATIONS)
def test_enumeration_member_faces(enum, members):
    type_name = enum.__name__
    for name, value in members:
        member = getattr(enum, name)
        assert type(member) is enum
        assert member.name == name
        assert member.value == value and type(member.value) is int
        assert int(member) == value
        assert list(range(10, 30))[member] == 10 + value
        assert repr(member) == f"<{type_name}.{name}: {value}>"
        assert str(member) == f"{type_name}.{name}"
        assert hash(member) == hash(value)
        assert enum(value) == member
        assert enum(value=value) == member


@pytest.mark.parametrize(("enum", "members"), ENUMERATIONS)
@pytest.mark.parametrize("value", [-1, 9, 2**31 - 1, -(2**31)])
def test_enumeration_from_a_value_no_member_has(enum, members, value):
    unknown = enum(value)
    assert unknown.name == "???"
    assert unknown.value == value
    assert repr(unknown) == f"<{enum.__name__}.???: {value}>"
    assert str(unknown) == f"{enum.__name__}.???"
    assert unknown == enum(value)
    assert all(unknown != getattr(enum, name) for name, _ in members)


@pytest.mark.parametrize("value", [2**31, -(2**31) - 1, 1.0, "1", None])
def test_enumeration_value_must_be_a_32_bit_int(value):
    with pytest.raises(TypeError, match=NO_MATCH_CTOR):
        tdate.BDC(value)


def test_enumeration_equality_is_by_type_and_value():
    following = tdate.BDC.FOLLOWING
    assert following == tdate.BDC(1)
    assert not following != tdate.BDC(1)
    assert following != tdate.BDC.PRECEEDING
    # Never equal to a plain int or to another enumeration with the same value.
    for other in (1, 1.0, True, None, "FOLLOWING", tdate.DCM.ACT_360, rates.QuoteType.SPREAD):
        assert not following == other
        assert following != other
    assert following == tdate.BDC.FOLLOWING and following is tdate.BDC.FOLLOWING


@pytest.mark.parametrize(
    "operation",
    [
        pytest.param(lambda a, b: a < b, id="lt"),
        pytest.param(lambda a, b: a >= b, id="ge"),
        pytest.param(lambda a, b: a + b, id="add"),
        pytest.param(lambda a, b: a - 1, id="sub-int"),
        pytest.param(lambda a, b: a & b, id="and"),
        pytest.param(lambda a, b: a | b, id="or"),
        pytest.param(lambda a, b: a ^ b, id="xor"),
        pytest.param(lambda a, b: ~a, id="invert"),
        pytest.param(lambda a, b: -a, id="neg"),
    ],
)
def test_enumeration_has_no_ordering_arithmetic_or_bits(operation):
    with pytest.raises(TypeError):
        operation(tdate.BDC.FOLLOWING, tdate.BDC.PRECEEDING)


def test_enumeration_value_is_read_only():
    with pytest.raises(AttributeError):
        tdate.BDC.FOLLOWING.value = 2
    assert tdate.BDC.FOLLOWING.value == 1


@pytest.mark.parametrize(("enum", "members"), ENUMERATIONS)
@pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
def test_enumeration_pickles_with_every_protocol(enum, members, protocol):
    originals = [getattr(enum, name) for name, _ in members] + [enum(77)]
    restored = pickle.loads(pickle.dumps(originals, protocol=protocol))
    assert restored == originals
    assert [type(item) for item in restored] == [enum] * len(originals)
    assert restored[-1].name == "???" and restored[-1].value == 77


@pytest.mark.parametrize("duplicate", [copy.copy, copy.deepcopy], ids=["copy", "deepcopy"])
@pytest.mark.parametrize("original", [tdate.BDC.PRECEEDING, tdate.DCM(4)], ids=["member", "unknown"])
def test_enumeration_copies(duplicate, original):
    clone = duplicate(original)
    assert type(clone) is type(original)
    assert clone == original
    assert repr(clone) == repr(original)


def test_enumeration_state_round_trip():
    assert tdate.BDC.MODIFIED_FOLLOWING.__getstate__() == 3
    blank = tdate.BDC.__new__(tdate.BDC)
    blank.__setstate__(state=2)
    assert blank == tdate.BDC.PRECEEDING
    assert repr(blank) == "<BDC.PRECEEDING: 2>"


def test_plain_int_is_not_an_enumeration():
    start, end = datetime.date(2024, 1, 1), datetime.date(2024, 7, 1)
    with pytest.raises(TypeError, match=NO_MATCH):
        tdate.year_frac(start, end, 1)
    with pytest.raises(TypeError, match=NO_MATCH):
        tdate.year_frac(start, end, tdate.BDC.FOLLOWING)
    assert tdate.year_frac(start, end, tdate.DCM(1)) == 182 / 360


# ---------------------------------------------------------------------------------------------
# Dates across the boundary

START = datetime.date(2024, 1, 31)
NEXT_MONTH = datetime.date(2024, 3, 4)  # 31 Jan + 1M runs into 2 March, a Saturday, then follows


class ShiftedDate(datetime.date):
    """A date subclass: accepted as a date, never returned."""


class DuckDate:
    year, month, day = 2024, 1, 31


@pytest.mark.parametrize(
    "start",
    [
        pytest.param(START, id="date"),
        pytest.param(datetime.datetime(2024, 1, 31, 15, 30), id="datetime"),
        pytest.param(datetime.datetime(2024, 1, 31, 23, 59, 59, 999999), id="datetime-late"),
        pytest.param(
            datetime.datetime(2024, 1, 31, 23, 30, tzinfo=datetime.timezone(datetime.timedelta(hours=-5))),
            id="datetime-aware",
        ),
        pytest.param(ShiftedDate(2024, 1, 31), id="subclass"),
    ],
)
def test_date_argument_accepts_dates_and_subclasses(start, no_hol):
    # The time of day and the zone are ignored: only year, month and day cross.
    moved = tdate.add_tenor(start, tdate.Tenor("1M"), no_hol, tdate.BDC.FOLLOWING)
    assert type(moved) is datetime.date
    assert moved == NEXT_MONTH


@pytest.mark.parametrize(
    "start",
    [
        pytest.param(None, id="None"),
        pytest.param("2024-01-31", id="str"),
        pytest.param(START.toordinal(), id="ordinal"),
        pytest.param(DuckDate(), id="duck"),
        pytest.param(datetime.time(12, 0), id="time"),
        pytest.param((2024, 1, 31), id="tuple"),
    ],
)
def test_date_argument_rejects_everything_else(start, no_hol):
    with pytest.raises(TypeError, match=NO_MATCH):
        tdate.add_tenor(start, tdate.Tenor("1M"), no_hol, tdate.BDC.FOLLOWING)
    with pytest.raises(TypeError, match=NO_MATCH):
        tdate.year_frac(START, start, tdate.DCM.ACT_360)


def test_full_date_range_crosses_both_ways(no_hol):
    first, last = datetime.date.min, datetime.date.max
    assert tdate.year_frac(first, last, tdate.DCM.ACT_365F) == (last - first).days / 365.0
    assert tdate.add_tenor(first, tdate.Tenor("0D"), no_hol, tdate.BDC.NO_ADJ) == first
    assert tdate.add_tenor(last, tdate.Tenor("0D"), no_hol, tdate.BDC.NO_ADJ) == last


@pytest.mark.parametrize(
    ("start", "tenor", "day"),
    [(datetime.date.max, "1D", "10000-01-01"), (datetime.date.min, "-1D", "0000-12-31"),
     (datetime.date.min, "-1Y", "0000-01-01"), (datetime.date(1, 6, 1), "-2Y", "-0001-06-01")],
    ids=["after-9999", "before-1", "year-0", "negative-year"],
)
def test_unrepresentable_date_result(start, tenor, day, no_hol):
    # Named precisely, as Python's own date arithmetic fails, and never the binding library's
    # unspecific conversion error.
    message = f"date {day} is out of the range of datetime.date (0001-01-01 to 9999-12-31)"
    with pytest.raises(OverflowError) as raised:
        tdate.add_tenor(start, tdate.Tenor(tenor), no_hol, tdate.BDC.NO_ADJ)
    assert str(raised.value) == message


# ---------------------------------------------------------------------------------------------
# Standard conversions


class Index:
    def __index__(self):
        return 7


class Real:
    def __float__(self):
        return 0.5


@pytest.mark.parametrize(
    "count",
    [7, True, Index(), decimal.Decimal(7), fractions.Fraction(14, 2), 2**31 - 1, -(2**31)],
    ids=["int", "bool", "index", "Decimal", "Fraction", "int32-max", "int32-min"],
)
def test_int_argument_accepts(count):
    core.CalibrationConfig(count, 1e-6)


class FloatSubclass(float):
    pass


@pytest.mark.parametrize(
    "count",
    [5.0, FloatSubclass(5), "5", None, 2**31, -(2**31) - 1],
    ids=["float", "float-subclass", "str", "None", "int32-max+1", "int32-min-1"],
)
def test_int_argument_rejects(count):
    with pytest.raises(TypeError, match=NO_MATCH_CTOR):
        core.CalibrationConfig(count, 1e-6)


@pytest.mark.parametrize(
    "tolerance",
    [1e-6, 5, Real(), Index(), fractions.Fraction(1, 3)],
    ids=["float", "int", "__float__", "__index__", "Fraction"],
)
def test_float_argument_accepts(tolerance):
    core.CalibrationConfig(1, tolerance)


@pytest.mark.parametrize("tolerance", ["1e-6", None, 1j], ids=["str", "None", "complex"])
def test_float_argument_rejects(tolerance):
    with pytest.raises(TypeError, match=NO_MATCH_CTOR):
        core.CalibrationConfig(1, tolerance)


@pytest.mark.parametrize(
    "text", ["1M", b"1M", bytearray(b"1M")], ids=["str", "bytes", "bytearray"]
)
def test_str_argument_accepts_text_and_raw_bytes(text, no_hol):
    tenor = tdate.Tenor(text)
    assert tdate.add_tenor(START, tenor, no_hol, tdate.BDC.NO_ADJ) == datetime.date(2024, 3, 2)


@pytest.mark.parametrize(
    "names",
    [pytest.param(("A", "A"), id="tuple"), pytest.param(["A", "A"], id="list")],
)
def test_list_argument_accepts_sequences(names, context, no_hol):
    context.set_calendars({"A": no_hol})
    calendars = context.get_calendars(names)
    assert type(calendars) is list
    assert len(calendars) == 2


@pytest.mark.parametrize(
    "names",
    [
        pytest.param("A", id="str"),
        pytest.param(b"A", id="bytes"),
        pytest.param(iter(["A"]), id="iterator"),
        pytest.param({"A"}, id="set"),
        pytest.param(["A", 1], id="bad-element"),
    ],
)
def test_list_argument_rejects_non_sequences(names, context, no_hol):
    context.set_calendars({"A": no_hol})
    with pytest.raises(TypeError, match=NO_MATCH):
        context.get_calendars(names)


def test_dict_argument_accepts_only_a_dict(context, no_hol):
    with pytest.raises(TypeError, match=NO_MATCH):
        context.set_calendars(types.MappingProxyType({"A": no_hol}))
    with pytest.raises(TypeError, match=NO_MATCH):
        context.set_calendars([("A", no_hol)])
    context.set_calendars({b"A": no_hol})  # keys convert as str, raw bytes included
    context.get_calendar("A")


class LocalCalendar(tdate.HolidayCalendar):
    pass


def test_registered_class_accepts_python_subclasses(no_hol):
    saturday = datetime.date(2024, 6, 1)
    rolled = tdate.add_tenor(saturday, tdate.Tenor("0D"), LocalCalendar(), tdate.BDC.FOLLOWING)
    assert rolled == datetime.date(2024, 6, 3)


class LocalTenor(tdate.Tenor):
    pass


class LocalConvention(tdate.BDC):
    pass


class LocalDayCount(tdate.DCM):
    pass


# add_tenor and year_frac read an argument of exactly its class directly and any other object
# through pybind11's conversion: the two must read the same value. From 30 May 2024 a month
# lands on Sunday 30 June; modified following goes back past the holiday on Friday 28 June.
HOLIDAY = datetime.date(2024, 6, 28)
CLASS_ARGUMENTS = {
    "tenor": (lambda: tdate.Tenor("1M"), lambda: LocalTenor("1M")),
    "calendar": (lambda: tdate.HolidayCalendar("H", [HOLIDAY]),
                 lambda: LocalCalendar("H", [HOLIDAY])),
    "bdc": (lambda: tdate.BDC.MODIFIED_FOLLOWING,
            lambda: LocalConvention(int(tdate.BDC.MODIFIED_FOLLOWING))),
    "dcm": (lambda: tdate.DCM.ACT_360, lambda: LocalDayCount(int(tdate.DCM.ACT_360))),
}


@pytest.mark.parametrize("subclassed", [None, *CLASS_ARGUMENTS])
def test_class_arguments_read_alike_directly_and_through_subclasses(subclassed):
    args = {name: (local if name == subclassed else plain)()
            for name, (plain, local) in CLASS_ARGUMENTS.items()}
    start = datetime.date(2024, 5, 30)
    rolled = tdate.add_tenor(start, args["tenor"], args["calendar"], args["bdc"])
    assert rolled == datetime.date(2024, 6, 27)
    assert tdate.year_frac(start, rolled, args["dcm"]) == 28 / 360


@pytest.mark.parametrize(
    "context", [None, "CAL", core.CalibrationConfig(1, 0.1)], ids=["None", "name", "other-class"]
)
def test_valuations_reject_other_objects_as_context(context):
    with pytest.raises(TypeError, match=NO_MATCH):
        rates.Bond(*bond_arguments())._yield(context)


class LocalContext(core.EvaluationContext):
    pass


class ValuedLocalBond(rates.Bond):
    pass


# A bond's valuations read a bond and a context of exactly their classes directly, and Python
# subclasses of either through pybind11's conversion; the first call values the bond, the second
# finds it valued.
@pytest.mark.parametrize("subclassed", ["bond", "context"])
@pytest.mark.parametrize("name", ["_yield", "_dirty_price", "_clean_price", "_accrued_interests"])
def test_valuations_read_alike_directly_and_through_subclasses(name, subclassed):
    market = datetime.date(2021, 3, 1)
    terms = bond_arguments(quote=0.98)
    expected = getattr(rates.Bond(*terms), name)(make_ctx(market, CAL))
    bond = ValuedLocalBond(*terms) if subclassed == "bond" else rates.Bond(*terms)
    ctx = make_ctx(market, CAL)
    if subclassed == "context":
        ctx = LocalContext(market, ctx.get_calibration_config())
        ctx.set_calendars({CAL: tdate.HolidayCalendar()})
    assert [getattr(bond, name)(ctx) for _ in range(2)] == [expected, expected]


@pytest.mark.parametrize(
    "calendar", [None, "NO_HOL", tdate.Tenor("1D")], ids=["None", "name", "other-class"]
)
def test_registered_class_rejects_other_objects(calendar):
    with pytest.raises(TypeError, match=NO_MATCH):
        tdate.add_tenor(START, tdate.Tenor("1D"), calendar, tdate.BDC.FOLLOWING)


# ---------------------------------------------------------------------------------------------
# Positional arguments only


@pytest.mark.parametrize(
    "call",
    [
        pytest.param(lambda: tdate.Tenor(text="1M"), id="Tenor"),
        pytest.param(lambda: tdate.Tenor(arg0="1M"), id="Tenor-arg0"),
        pytest.param(
            lambda: tdate.year_frac(START, START, method=tdate.DCM.ACT_360), id="year_frac"
        ),
        pytest.param(
            lambda: tdate.year_frac(arg0=START, arg1=START, arg2=tdate.DCM.ACT_360),
            id="year_frac-arg-names",
        ),
        pytest.param(
            lambda: tdate.add_tenor(
                START, tdate.Tenor("1D"), tdate.HolidayCalendar(), convention=tdate.BDC.NO_ADJ
            ),
            id="add_tenor",
        ),
        pytest.param(
            lambda: core.CalibrationConfig(max_evaluations=1, tolerance=0.1), id="CalibrationConfig"
        ),
        pytest.param(
            lambda: core.EvaluationContext(START, config=core.CalibrationConfig(1, 0.1)),
            id="EvaluationContext",
        ),
    ],
)
def test_arguments_are_positional_only(call):
    with pytest.raises(TypeError, match="incompatible"):
        call()


# ---------------------------------------------------------------------------------------------
# Failure mapping


@pytest.mark.parametrize(
    ("call", "exception", "message"),
    [
        pytest.param(
            lambda: tdate.Tenor("3X"), ValueError, "3X can't be parsed into a valid tenor",
            id="invalid_argument",
        ),
        pytest.param(
            lambda: tdate.Tenor("2147483648D"), IndexError, "stoi argument out of range",
            id="out_of_range",
        ),
        pytest.param(
            lambda: core.EvaluationContext(START, core.CalibrationConfig(1, 0.1)).get_calendar("X"),
            RuntimeError,
            "Could not find calendar X in calendar map",
            id="runtime_error",
        ),
    ],
)
def test_native_failures_become_builtin_exceptions(call, exception, message):
    with pytest.raises(exception) as raised:
        call()
    assert type(raised.value) is exception
    assert str(raised.value) == message


@pytest.mark.parametrize(
    "cls",
    [tdate.Tenor, rates.YieldCurve, rates.NielsonSiegelSvenssonModel, rates.NSSBondCurve,
     rates.DebtInstrument, rates.Bill, rates.Bond],
    ids=lambda cls: cls.__name__,
)
def test_help_describes_the_class(cls):
    # Classes whose docstring no caller fixes say what they are, so that help() helps.
    assert len(cls.__doc__) > 40
