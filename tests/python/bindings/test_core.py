"""The core submodule: the evaluation context with its named calendars, and the calibration
settings it carries."""

import datetime
import re

import pytest

from tarnbeck import core, rates
from tarnbeck import date as tdate

from builders import make_bill, make_ctx

NO_MATCH = "incompatible function arguments"


def missing(name):
    return f"Could not find calendar {name} in calendar map"


@pytest.fixture
def fresh(market_date):
    """A context with no calendar at all."""
    return make_ctx(market_date)


# ---------------------------------------------------------------------------------------------
# Construction and the market date


def test_signatures():
    # Named for help(), and still positional only: the names sit before the "/".
    assert core.EvaluationContext.__init__.__doc__.startswith(
        "__init__(self: tarnbeck.core.EvaluationContext, market_date: datetime.date, "
        "config: tarnbeck.core.CalibrationConfig, /) -> None\n"
    )
    # The two settings stay positional only; the options are keyword only.
    assert core.CalibrationConfig.__init__.__doc__.startswith(
        "__init__(self: tarnbeck.core.CalibrationConfig, max_evaluations: int, tolerance: float, "
        "/, *, method: tarnbeck.core.CalibrationMethod = <CalibrationMethod.LOCAL: 0>, "
        "fixed_taus: Optional[Tuple[float, float]] = None, weights: Optional[str] = None, "
        "robust: bool = False) -> None\n"
    )
    with pytest.raises(TypeError, match="incompatible constructor arguments"):
        core.EvaluationContext(market_date=datetime.date(2024, 1, 2),
                               config=core.CalibrationConfig(1, 0.1))


@pytest.mark.parametrize(
    "given",
    [datetime.date(2024, 6, 3), datetime.datetime(2024, 6, 3, 18, 45)],
    ids=["date", "datetime"],
)
def test_market_date_is_a_plain_date(given, calibration_config):
    ctx = core.EvaluationContext(given, calibration_config)
    assert type(ctx.market_date) is datetime.date
    assert ctx.market_date == datetime.date(2024, 6, 3)


def test_market_date_is_read_only(fresh, market_date):
    with pytest.raises(AttributeError):
        fresh.market_date = datetime.date(2025, 1, 1)
    assert fresh.market_date == market_date


@pytest.mark.parametrize(
    "arguments",
    [
        pytest.param((), id="nothing"),
        pytest.param((datetime.date(2024, 6, 3),), id="date-only"),
        pytest.param((datetime.date(2024, 6, 3), None), id="None-config"),
        pytest.param((datetime.date(2024, 6, 3), (10, 1e-6)), id="tuple-config"),
        pytest.param(("2024-06-03", "config"), id="str-date"),
        pytest.param((None, "config"), id="None-date"),
    ],
)
def test_context_construction_argument_types(arguments, calibration_config):
    arguments = tuple(calibration_config if arg == "config" else arg for arg in arguments)
    with pytest.raises(TypeError, match="incompatible constructor arguments"):
        core.EvaluationContext(*arguments)


@pytest.mark.parametrize("arguments", [(), (10,), (10, 1e-6, 3)], ids=["nothing", "one", "three"])
def test_calibration_config_takes_both_values(arguments):
    with pytest.raises(TypeError, match="incompatible constructor arguments"):
        core.CalibrationConfig(*arguments)


@pytest.mark.parametrize("max_evaluations", [0, -5, 2**31 - 1])
def test_calibration_config_checks_nothing(max_evaluations):
    config = core.CalibrationConfig(max_evaluations, -1.0)
    core.EvaluationContext(datetime.date(2024, 6, 3), config)


def test_calibration_config_is_a_new_object(fresh):
    first, second = fresh.get_calibration_config(), fresh.get_calibration_config()
    assert type(first) is core.CalibrationConfig
    assert first is not second


# ---------------------------------------------------------------------------------------------
# Calendars by name


def test_fresh_context_has_no_calendar(fresh):
    # No implicit default entry: even the default calendar's own name is unknown.
    with pytest.raises(RuntimeError) as raised:
        fresh.get_calendar("NO_HOL")
    assert str(raised.value) == missing("NO_HOL")


@pytest.mark.parametrize(
    ("stored", "looked_up"),
    [
        ("TARGET", "target"),
        ("TARGET", "TARGET "),
        ("TARGET", " TARGET"),
        ("TARGET", "TARGE"),
        ("Zürich", "Zurich"),
        ("TARGET", ""),
        ("", " "),
    ],
)
def test_lookup_is_by_exact_key(fresh, no_hol, stored, looked_up):
    fresh.set_calendars({stored: no_hol})
    fresh.get_calendar(stored)
    with pytest.raises(RuntimeError) as raised:
        fresh.get_calendar(looked_up)
    assert str(raised.value) == missing(looked_up)


def test_merge_inserts_and_replaces_without_removing(fresh, no_hol):
    fresh.set_calendars({"A": no_hol})
    fresh.set_calendars({"B": no_hol})
    fresh.get_calendars(["A", "B"])
    fresh.set_calendars({"A": tdate.HolidayCalendar()})
    fresh.set_calendars({})
    assert len(fresh.get_calendars(["B", "A"])) == 2


@pytest.mark.parametrize(
    "bad_entries",
    [
        pytest.param({"B": None}, id="None-value"),
        pytest.param({"B": "NO_HOL"}, id="str-value"),
        pytest.param({"B": tdate.Tenor("1D")}, id="other-class"),
        pytest.param({1: "calendar"}, id="int-key"),
        pytest.param({None: "calendar"}, id="None-key"),
    ],
)
def test_bad_entry_leaves_the_map_untouched(fresh, no_hol, bad_entries):
    # The whole dict converts before any merge: the good entry "A" must not slip in.
    entries = {"A": no_hol}
    entries.update({key: no_hol if value == "calendar" else value for key, value in bad_entries.items()})
    with pytest.raises(TypeError, match=NO_MATCH):
        fresh.set_calendars(entries)
    with pytest.raises(RuntimeError, match=re.escape(missing("A"))):
        fresh.get_calendar("A")


def test_set_calendars_needs_a_dict(fresh, no_hol):
    for argument in (None, [("A", no_hol)], no_hol):
        with pytest.raises(TypeError, match=NO_MATCH):
            fresh.set_calendars(argument)


def test_lookups_return_new_independent_calendars(context):
    first, second = context.get_calendar("NO_HOL"), context.get_calendar("NO_HOL")
    assert type(first) is tdate.HolidayCalendar
    assert first is not second
    pair = context.get_calendars(["NO_HOL", "NO_HOL"])
    assert type(pair) is list
    assert [type(calendar) for calendar in pair] == [tdate.HolidayCalendar] * 2
    assert pair[0] is not pair[1]
    # Each copy still works as a calendar: a Saturday rolls to Monday.
    saturday = datetime.date(2024, 6, 1)
    for calendar in (first, *pair):
        rolled = tdate.add_tenor(saturday, tdate.Tenor("0D"), calendar, tdate.BDC.FOLLOWING)
        assert rolled == datetime.date(2024, 6, 3)


def test_get_calendars_of_nothing(fresh):
    assert fresh.get_calendars([]) == []


@pytest.mark.parametrize(
    ("names", "first_missing"),
    [
        (["A", "X", "Y"], "X"),
        (["Y", "A", "X"], "Y"),
        (["A", "A", "a"], "a"),
    ],
)
def test_get_calendars_fails_at_the_first_missing_name(fresh, no_hol, names, first_missing):
    fresh.set_calendars({"A": no_hol})
    with pytest.raises(RuntimeError) as raised:
        fresh.get_calendars(names)
    assert str(raised.value) == missing(first_missing)


def test_missing_name_with_unusual_text(fresh, no_hol):
    # The name is quoted verbatim, surrounding spaces and non-ASCII letters included.
    fresh.set_calendars({"Zürich": no_hol})
    fresh.get_calendar("Zürich")
    for name in ("", "  padded ", "Zürich SIX", "東京"):
        with pytest.raises(RuntimeError) as raised:
            fresh.get_calendar(name)
        assert str(raised.value) == missing(name)


# ---------------------------------------------------------------------------------------------
# What instruments and curves see of a context


def bill_due(market_date, days, calendar="NO_HOL", price=0.99):
    """A bill issued on the market date and due `days` later, quoted by price, settling in 2D."""
    return make_bill(issue=market_date, maturity=market_date + datetime.timedelta(days=days),
                     calendar=calendar, quote=price, quote_type=rates.QuoteType.PRICE, lag="2D")


def test_instruments_find_calendars_by_key_only(fresh, market_date):
    bill = bill_due(market_date, 90, calendar="TARGET")
    with pytest.raises(RuntimeError) as raised:
        bill._get_settlement_date(fresh)
    assert str(raised.value) == missing("TARGET")
    # A default calendar (own name NO_HOL) stored under the key the bill uses.
    fresh.set_calendars({"TARGET": tdate.HolidayCalendar()})
    assert bill._get_settlement_date(fresh) == market_date + datetime.timedelta(days=2)
    with pytest.raises(RuntimeError, match=re.escape(missing("NO_HOL"))):
        fresh.get_calendar("NO_HOL")


@pytest.mark.parametrize(
    ("max_evaluations", "fits"),
    [(10000, True), (0, False), (-1, False), (5, False)],
    ids=["default", "zero", "negative", "below-one-jacobian"],
)
def test_evaluation_limit_travels_with_the_settings(market_date, no_hol, max_evaluations, fits):
    # The limit is seen only by the curve fit. Carry it through get_calibration_config into a
    # second context, so that the copy is what the fit reads.
    original = core.EvaluationContext(market_date, core.CalibrationConfig(max_evaluations, 1e-6))
    ctx = core.EvaluationContext(market_date, original.get_calibration_config())
    ctx.set_calendars({"NO_HOL": no_hol})
    bills = [bill_due(market_date, 60 * k, price=1 / (1 + 0.04 * k / 6)) for k in range(1, 8)]
    model = rates.NielsonSiegelSvenssonModel(0.04, 0.0, 0.0, 0.0, 1.0, 2.0)
    curve = rates.NSSBondCurve(
        "USD", market_date, model, tdate.DCM.ACT_365F, bills, rates.DiscountingType.CONTINUOUS
    )
    one_year = market_date + datetime.timedelta(days=365)
    if fits:
        assert curve._get_spot_rate(ctx, one_year) == pytest.approx(0.04, abs=5e-3)
    else:
        with pytest.raises(RuntimeError) as raised:
            curve._get_spot_rate(ctx, one_year)
        assert str(raised.value) == "Calibration failed!"
