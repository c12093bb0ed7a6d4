"""Holiday calendars built from Python: their parts, their closing days, value semantics and
pickling, and the market calendars read from the optional holidays package."""

import copy
import datetime
import pickle
import random
import re
import sys

import pytest

from builders import BDC, D
from tarnbeck import date as tdate

Weekday = tdate.Weekday

NEW_YEAR = D(2024, 1, 1)  # a Monday
EPIPHANY = D(2024, 1, 6)  # a Saturday
MAY_DAY = D(2024, 5, 1)   # a Wednesday
FRIDAY_WEEKEND = (Weekday.FRIDAY, Weekday.SATURDAY)


def roll(day, calendar, convention=BDC.FOLLOWING):
    return tdate.add_tenor(day, tdate.Tenor("0D"), calendar, convention)


# ---------------------------------------------------------------------------------------------
# Construction and attributes


def test_weekday_counts_from_sunday():
    assert [(member.name, member.value) for member in Weekday.__members__.values()] == [
        ("SUNDAY", 0), ("MONDAY", 1), ("TUESDAY", 2), ("WEDNESDAY", 3), ("THURSDAY", 4),
        ("FRIDAY", 5), ("SATURDAY", 6),
    ]


def test_default_calendar_is_unchanged():
    calendar = tdate.HolidayCalendar()
    assert calendar.name == "NO_HOL"
    assert calendar.holidays == ()
    assert calendar.weekend == (Weekday.SATURDAY, Weekday.SUNDAY)


@pytest.mark.parametrize(
    "holidays",
    [
        pytest.param([MAY_DAY, NEW_YEAR, MAY_DAY], id="list-with-repeat"),
        pytest.param((MAY_DAY, NEW_YEAR), id="tuple"),
        pytest.param({NEW_YEAR, MAY_DAY}, id="set"),
        pytest.param({MAY_DAY: "May Day", NEW_YEAR: "New Year"}, id="mapping-keys"),
        pytest.param((day for day in [MAY_DAY, NEW_YEAR]), id="generator"),
        pytest.param([datetime.datetime(2024, 5, 1, 12), NEW_YEAR], id="datetime-as-its-date"),
    ],
)
def test_holidays_are_any_iterable_of_dates_kept_sorted_and_unique(holidays):
    calendar = tdate.HolidayCalendar("X", holidays)
    assert calendar.holidays == (NEW_YEAR, MAY_DAY)
    assert all(type(day) is datetime.date for day in calendar.holidays)


def test_unsorted_repeated_holidays_make_the_same_calendar_as_sorted_ones():
    # Every day of 2024 and 2025 a holiday or not at random; given shuffled and repeated, the
    # calendar answers, compares, hashes, prints and pickles as the sorted list gives.
    rng = random.Random(7)
    start = datetime.date(2024, 1, 1)
    days = [start + datetime.timedelta(k) for k in range(731) if rng.random() < 0.2]
    jumbled = days + rng.sample(days, len(days) // 2)
    rng.shuffle(jumbled)
    ordered, shuffled = tdate.HolidayCalendar("X", days), tdate.HolidayCalendar("X", jumbled)
    assert shuffled.holidays == tuple(days)
    assert shuffled == ordered and hash(shuffled) == hash(ordered)
    assert repr(shuffled) == repr(ordered)
    assert pickle.dumps(shuffled) == pickle.dumps(ordered)
    for k in range(-3, 740):
        day = start + datetime.timedelta(k)
        assert (tdate.add_tenor(day, tdate.Tenor("0D"), shuffled, tdate.BDC.FOLLOWING)
                == tdate.add_tenor(day, tdate.Tenor("0D"), ordered, tdate.BDC.FOLLOWING))


@pytest.mark.parametrize(
    ("weekend", "expected"),
    [
        pytest.param(FRIDAY_WEEKEND, FRIDAY_WEEKEND, id="members"),
        pytest.param([5, 6], FRIDAY_WEEKEND, id="ints"),
        pytest.param((6, Weekday.FRIDAY, 6), (Weekday.SATURDAY, Weekday.FRIDAY), id="mixed-repeat"),
        pytest.param((), (), id="no-weekend"),
        pytest.param({0}, (Weekday.SUNDAY,), id="set"),
    ],
)
def test_weekend_keeps_its_order_and_each_day_once(weekend, expected):
    assert tdate.HolidayCalendar("X", [], weekend=weekend).weekend == expected
    assert tdate.HolidayCalendar("X", [], weekend).weekend == expected


def test_weekend_defaults_to_saturday_and_sunday():
    assert tdate.HolidayCalendar("X", [NEW_YEAR]).weekend == (Weekday.SATURDAY, Weekday.SUNDAY)


@pytest.mark.parametrize("attribute", ["name", "holidays", "weekend"])
def test_attributes_are_read_only(attribute):
    calendar = tdate.HolidayCalendar("X", [NEW_YEAR])
    with pytest.raises(AttributeError):
        setattr(calendar, attribute, getattr(calendar, attribute))


def test_the_iterable_given_is_copied():
    holidays = [NEW_YEAR]
    calendar = tdate.HolidayCalendar("X", holidays)
    holidays.append(MAY_DAY)
    assert calendar.holidays == (NEW_YEAR,)
    assert roll(MAY_DAY, calendar) == MAY_DAY


@pytest.mark.parametrize(
    ("holidays", "weekend", "error", "message"),
    [
        pytest.param([NEW_YEAR, "2024-05-01"], (6, 0), TypeError,
                     "HolidayCalendar holiday '2024-05-01' is not a datetime.date", id="text-date"),
        pytest.param([None], (6, 0), TypeError,
                     "HolidayCalendar holiday None is not a datetime.date", id="none-date"),
        pytest.param([20240101], (6, 0), TypeError,
                     "HolidayCalendar holiday 20240101 is not a datetime.date", id="int-date"),
        pytest.param("2024-01-01", (6, 0), TypeError,
                     "HolidayCalendar holidays must be an iterable of datetime.date, not "
                     "'2024-01-01'", id="text-holidays"),
        pytest.param(NEW_YEAR, (6, 0), TypeError,
                     "HolidayCalendar holidays must be an iterable of datetime.date, not "
                     "datetime.date(2024, 1, 1)", id="one-date"),
        pytest.param([], (6, 7), ValueError,
                     "Weekend day 7 is not a weekday: use 0 (Sunday) to 6 (Saturday)",
                     id="seven"),
        pytest.param([], (-1,), ValueError,
                     "Weekend day -1 is not a weekday: use 0 (Sunday) to 6 (Saturday)",
                     id="negative"),
        pytest.param([], (2**64,), ValueError,
                     "Weekend day 18446744073709551616 is not a weekday: use 0 (Sunday) to 6 "
                     "(Saturday)", id="huge"),
        pytest.param([], (True,), TypeError, "Weekend day True is not a Weekday or an int",
                     id="bool"),
        pytest.param([], (6.0,), TypeError, "Weekend day 6.0 is not a Weekday or an int",
                     id="float"),
        pytest.param([], ("SATURDAY",), TypeError,
                     "Weekend day 'SATURDAY' is not a Weekday or an int", id="name"),
        pytest.param([], (BDC.FOLLOWING,), TypeError,
                     "Weekend day <BDC.FOLLOWING: 1> is not a Weekday or an int",
                     id="other-enumeration"),
        pytest.param([], 6, TypeError,
                     "HolidayCalendar weekend must be an iterable of Weekday members or ints 0 "
                     "(Sunday) to 6 (Saturday), not 6", id="one-int"),
        pytest.param([], "SU", TypeError,
                     "HolidayCalendar weekend must be an iterable of Weekday members or ints 0 "
                     "(Sunday) to 6 (Saturday), not 'SU'", id="text-weekend"),
    ],
)
def test_bad_parts_are_refused_naming_the_value(holidays, weekend, error, message):
    with pytest.raises(error, match=f"^{re.escape(message)}$"):
        tdate.HolidayCalendar("X", holidays, weekend=weekend)


@pytest.mark.parametrize(
    "call",
    [
        pytest.param(lambda: tdate.HolidayCalendar("X"), id="name-only"),
        pytest.param(lambda: tdate.HolidayCalendar(None, []), id="none-name"),
        pytest.param(lambda: tdate.HolidayCalendar(name="X", holidays=[]), id="keyword-name"),
        pytest.param(lambda: tdate.HolidayCalendar("X", [], (6, 0), (1,)), id="four-arguments"),
    ],
)
def test_constructor_shape(call):
    with pytest.raises(TypeError, match="incompatible constructor arguments"):
        call()


# ---------------------------------------------------------------------------------------------
# Closing days


@pytest.mark.parametrize(
    ("start", "convention", "expected"),
    [
        pytest.param(D(2023, 12, 30), BDC.FOLLOWING, D(2024, 1, 2), id="saturday-over-holiday"),
        pytest.param(NEW_YEAR, BDC.PRECEEDING, D(2023, 12, 29), id="holiday-back-to-friday"),
        pytest.param(NEW_YEAR, BDC.NO_ADJ, NEW_YEAR, id="holiday-unadjusted"),
        pytest.param(MAY_DAY, BDC.FOLLOWING, D(2024, 5, 2), id="midweek-holiday"),
        pytest.param(EPIPHANY, BDC.FOLLOWING, D(2024, 1, 8), id="holiday-on-a-weekend"),
    ],
)
def test_holidays_close_the_market(start, convention, expected):
    calendar = tdate.HolidayCalendar("X", [NEW_YEAR, EPIPHANY, MAY_DAY])
    assert roll(start, calendar, convention) == expected


@pytest.mark.parametrize(
    ("start", "expected"),
    [
        pytest.param(D(2024, 6, 7), D(2024, 6, 9), id="friday-to-sunday"),
        pytest.param(D(2024, 6, 8), D(2024, 6, 9), id="saturday-to-sunday"),
        pytest.param(D(2024, 6, 9), D(2024, 6, 9), id="sunday-is-open"),
    ],
)
def test_weekend_days_close_the_market(start, expected):
    assert roll(start, tdate.HolidayCalendar("GULF", [], FRIDAY_WEEKEND)) == expected


def test_a_week_of_weekend_days_keeps_its_error_on_roll():
    calendar = tdate.HolidayCalendar("NEVER", [], weekend=range(7))
    assert roll(D(2024, 6, 3), calendar, BDC.NO_ADJ) == D(2024, 6, 3)
    message = "Calendar NEVER has no business day: every weekday is a weekend day"
    with pytest.raises(RuntimeError, match=f"^{re.escape(message)}$"):
        roll(D(2024, 6, 3), calendar)


def test_context_keeps_the_calendar_whole(context):
    calendar = tdate.HolidayCalendar("X", [NEW_YEAR, MAY_DAY], FRIDAY_WEEKEND)
    context.set_calendars({"STORED": calendar})
    assert context.get_calendar("STORED") == calendar
    assert context.get_calendar("STORED").holidays == (NEW_YEAR, MAY_DAY)


# ---------------------------------------------------------------------------------------------
# Value semantics


CALENDAR = tdate.HolidayCalendar("X", [NEW_YEAR, MAY_DAY], FRIDAY_WEEKEND)


@pytest.mark.parametrize(
    ("other", "equal"),
    [
        pytest.param(tdate.HolidayCalendar("X", [MAY_DAY, NEW_YEAR, NEW_YEAR], (6, 5)), True,
                     id="same-days-other-order"),
        pytest.param(tdate.HolidayCalendar("Y", [NEW_YEAR, MAY_DAY], FRIDAY_WEEKEND), False,
                     id="other-name"),
        pytest.param(tdate.HolidayCalendar("X", [NEW_YEAR], FRIDAY_WEEKEND), False,
                     id="fewer-holidays"),
        pytest.param(tdate.HolidayCalendar("X", [NEW_YEAR, MAY_DAY]), False, id="other-weekend"),
        pytest.param("X", False, id="not-a-calendar"),
    ],
)
def test_equality_is_by_name_and_closing_days(other, equal):
    assert (CALENDAR == other) is equal
    assert (CALENDAR != other) is not equal
    if equal:
        assert hash(CALENDAR) == hash(other)


def test_default_calendars_are_equal():
    assert tdate.HolidayCalendar() == tdate.HolidayCalendar("NO_HOL", [])
    assert tdate.HolidayCalendar() == tdate.HolidayCalendar("NO_HOL", [], (0, 6))
    assert len({tdate.HolidayCalendar(), tdate.HolidayCalendar("NO_HOL", ())}) == 1


@pytest.mark.parametrize(
    ("calendar", "text"),
    [
        pytest.param(tdate.HolidayCalendar(), "HolidayCalendar()", id="default"),
        pytest.param(tdate.HolidayCalendar("NO_HOL", [], (0, 6)), "HolidayCalendar()",
                     id="default-weekend-other-order"),
        pytest.param(tdate.HolidayCalendar("X", [MAY_DAY, NEW_YEAR]),
                     "HolidayCalendar('X', [datetime.date(2024, 1, 1), datetime.date(2024, 5, 1)])",
                     id="holidays"),
        pytest.param(tdate.HolidayCalendar("it's", [], [5]),
                     "HolidayCalendar(\"it's\", [], weekend=(Weekday.FRIDAY,))",
                     id="one-weekend-day"),
        pytest.param(tdate.HolidayCalendar("X", [], FRIDAY_WEEKEND),
                     "HolidayCalendar('X', [], weekend=(Weekday.FRIDAY, Weekday.SATURDAY))",
                     id="two-weekend-days"),
    ],
)
def test_repr_reads_like_the_rebuilding_call(calendar, text):
    assert repr(calendar) == text
    namespace = {"HolidayCalendar": tdate.HolidayCalendar, "Weekday": Weekday,
                 "datetime": datetime}
    assert eval(text, namespace) == calendar


def test_repr_of_a_long_calendar_shows_both_ends():
    days = [D(2024, 1, day) for day in range(1, 10)]
    text = repr(tdate.HolidayCalendar("LONG", days))
    shown = ", ".join(f"datetime.date(2024, 1, {day})" for day in (1, 2, 3))
    tail = ", ".join(f"datetime.date(2024, 1, {day})" for day in (7, 8, 9))
    assert text == f"HolidayCalendar('LONG', [{shown}, ..., {tail}])"


class LocalCalendar(tdate.HolidayCalendar):
    pass


@pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
@pytest.mark.parametrize(
    "calendar",
    [
        pytest.param(tdate.HolidayCalendar(), id="default"),
        pytest.param(CALENDAR, id="built"),
        pytest.param(LocalCalendar("L", [NEW_YEAR], weekend=()), id="subclass"),
    ],
)
def test_pickles_at_every_protocol(calendar, protocol):
    restored = pickle.loads(pickle.dumps(calendar, protocol))
    assert type(restored) is type(calendar)
    assert restored == calendar
    assert (restored.name, restored.holidays, restored.weekend) == (
        calendar.name, calendar.holidays, calendar.weekend)


@pytest.mark.parametrize("duplicate", [copy.copy, copy.deepcopy], ids=["copy", "deepcopy"])
def test_copies_are_equal_and_independent(duplicate):
    copied = duplicate(CALENDAR)
    assert copied == CALENDAR
    assert copied is not CALENDAR


# ---------------------------------------------------------------------------------------------
# Market calendars (the development requirements install the holidays extra; without it the
# tests that read it are skipped)


@pytest.mark.parametrize(
    ("market", "year", "expected"),
    [
        pytest.param("US", 2024, [
            D(2024, 1, 1), D(2024, 1, 15), D(2024, 2, 19), D(2024, 3, 29), D(2024, 5, 27),
            D(2024, 6, 19), D(2024, 7, 4), D(2024, 9, 2), D(2024, 10, 14), D(2024, 11, 11),
            D(2024, 11, 28), D(2024, 12, 25),
        ], id="US-2024-good-friday-closed"),
        # SIFMA recommended only an early close on Good Friday 2023 (a payrolls Friday).
        pytest.param("US", 2023, [
            D(2023, 1, 2), D(2023, 1, 16), D(2023, 2, 20), D(2023, 5, 29), D(2023, 6, 19),
            D(2023, 7, 4), D(2023, 9, 4), D(2023, 10, 9), D(2023, 11, 11), D(2023, 11, 23),
            D(2023, 12, 25),
        ], id="US-2023-good-friday-open"),
        pytest.param("UK", 2022, [
            D(2022, 1, 1), D(2022, 1, 3), D(2022, 4, 15), D(2022, 4, 18), D(2022, 5, 2),
            D(2022, 6, 2), D(2022, 6, 3), D(2022, 8, 29), D(2022, 9, 19), D(2022, 12, 25),
            D(2022, 12, 26), D(2022, 12, 27),
        ], id="UK-2022-jubilee-and-state-funeral"),
        pytest.param("TARGET", 2024, [
            D(2024, 1, 1), D(2024, 3, 29), D(2024, 4, 1), D(2024, 5, 1), D(2024, 12, 25),
            D(2024, 12, 26),
        ], id="TARGET-2024"),
    ],
)
@pytest.mark.usefixtures("holidays_package")
def test_market_calendar_holidays(market, year, expected):
    calendar = tdate.market_calendar(market, year, year)
    assert calendar.name == market
    assert calendar.weekend == (Weekday.SATURDAY, Weekday.SUNDAY)
    assert calendar.holidays == tuple(expected)


@pytest.mark.usefixtures("holidays_package")
def test_market_calendar_spans_the_years_asked():
    calendar = tdate.market_calendar("US", start_year=2000, end_year=2060)
    # Kept as the source lists it, on its Saturday: the weekend closes it anyway.
    assert calendar.holidays[0] == D(2000, 1, 1)
    assert calendar.holidays[-1] == D(2060, 12, 24)  # Christmas 2060, a Saturday, seen on Friday
    assert {day.year for day in calendar.holidays} == set(range(2000, 2061))
    # A Treasury coupon date on Memorial Day pays the next day.
    assert roll(D(2049, 5, 31), calendar) == D(2049, 6, 1)


@pytest.mark.parametrize(
    ("args", "message"),
    [
        pytest.param(("JP", 2020, 2021), "Unknown market 'JP': use \"US\", \"UK\" or \"TARGET\"",
                     id="unknown-market"),
        pytest.param(("us", 2020, 2021), "Unknown market 'us': use \"US\", \"UK\" or \"TARGET\"",
                     id="lower-case"),
        pytest.param(("US", 2021, 2020), "market_calendar: start year 2021 is after end year 2020",
                     id="years-reversed"),
        # Refused before the package is imported.
        pytest.param(("US", 2000, 2**31 - 1),
                     "market_calendar: years must lie within 1 to 9999, not 2000 to 2147483647",
                     id="last-int"),
        pytest.param(("US", -2**31, 2000),
                     "market_calendar: years must lie within 1 to 9999, not -2147483648 to 2000",
                     id="first-int"),
        pytest.param(("UK", 0, 2000),
                     "market_calendar: years must lie within 1 to 9999, not 0 to 2000",
                     id="year-zero"),
    ],
)
def test_market_calendar_refuses_what_it_cannot_know(args, message):
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        tdate.market_calendar(*args)


@pytest.mark.parametrize(
    ("args", "message"),
    [
        pytest.param(("US", 1990, 2000),
                     "market_calendar: the holidays package knows US holidays for the years "
                     "1996 to 2100 only, not 1990 to 2000", id="before-coverage"),
        pytest.param(("TARGET", 2020, 2200),
                     "market_calendar: the holidays package knows TARGET holidays for the years "
                     "1999 to 2100 only, not 2020 to 2200", id="after-coverage"),
        # Refused before the package fills eight thousand years.
        pytest.param(("US", 2000, 9999),
                     "market_calendar: the holidays package knows US holidays for the years "
                     "1996 to 2100 only, not 2000 to 9999", id="last-date-year"),
    ],
)
@pytest.mark.usefixtures("holidays_package")
def test_market_calendar_refuses_years_the_package_does_not_know(args, message):
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        tdate.market_calendar(*args)


def test_market_calendar_without_the_extra(monkeypatch):
    # A None entry makes the import fail as if the package were not installed.
    monkeypatch.setitem(sys.modules, "holidays", None)
    message = ("date.market_calendar needs the optional extra tarnbeck[holidays] "
               "(pip install 'tarnbeck[holidays]')")
    with pytest.raises(ImportError, match=f"^{re.escape(message)}$") as info:
        tdate.market_calendar("US", 2020, 2021)
    assert isinstance(info.value.__cause__, ImportError)


def test_market_calendar_unknown_market_fails_before_the_import(monkeypatch):
    monkeypatch.setitem(sys.modules, "holidays", None)
    with pytest.raises(ValueError, match="Unknown market"):
        tdate.market_calendar("JP", 2020, 2021)
