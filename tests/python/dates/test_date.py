"""The date submodule: tenors, the default calendar with the business-day conventions, day
counts and adding a tenor to a date."""

import datetime
import re

import pytest

from tarnbeck import date as tdate

from builders import BDC, DCM, D

NL_365 = DCM(4)  # native-only member, reachable from its value

# A result datetime.date cannot hold, named in ISO form (the year signed, at least four digits).
UNREPRESENTABLE = r"^date -?\d{4,5}-\d\d-\d\d is out of the range of datetime.date \(0001-01-01 to 9999-12-31\)$"
OUT_OF_RANGE = "Adding tenor {} leaves the supported range of years -32767 to 32767"

ALL_CONVENTIONS = [BDC.NO_ADJ, BDC.FOLLOWING, BDC.MODIFIED_FOLLOWING, BDC.PRECEEDING]


def add(start, text, calendar, convention=BDC.NO_ADJ):
    return tdate.add_tenor(start, tdate.Tenor(text), calendar, convention)


def serial_day(year, month, day):
    """Days since 1970-01-01 for any year the native date holds, datetime covering only 1..9999:
    the Gregorian calendar repeats every 400 years, which are 146097 days."""
    cycles = 0
    while year > 9999:
        year, cycles = year - 400, cycles + 1
    while year < 1:
        year, cycles = year + 400, cycles - 1
    return (D(year, month, day) - D(1970, 1, 1)).days + cycles * 146097


# ---------------------------------------------------------------------------------------------
# Interface texts


@pytest.mark.parametrize(
    ("function", "signature", "doc"),
    [
        (
            tdate.add_tenor,
            "add_tenor(date: datetime.date, tenor: tarnbeck.date.Tenor, "
            "calendar: tarnbeck.date.HolidayCalendar, bdc: tarnbeck.date.BDC, /) -> datetime.date",
            "\n        Add a Tenor to a sepcific date\n    ",
        ),
        (
            tdate.year_frac,
            "year_frac(start: datetime.date, end: datetime.date, dcm: tarnbeck.date.DCM, /) "
            "-> float",
            "\n        Compute the year frac between two dates\n    ",
        ),
    ],
    ids=["add_tenor", "year_frac"],
)
def test_signature_and_docstring(function, signature, doc):
    # The functions' texts open with the words they have always had, the prose follows.
    assert function.__doc__.startswith(f"{signature}\n\n{doc}\n")


@pytest.mark.parametrize(
    "call",
    [
        lambda: tdate.add_tenor(D(2024, 1, 2), tdate.Tenor("1M"), tdate.HolidayCalendar(),
                                bdc=tdate.BDC.FOLLOWING),
        lambda: tdate.year_frac(D(2024, 1, 2), D(2024, 3, 2), dcm=tdate.DCM.ACT_360),
        lambda: tdate.Tenor(text="3M"),
    ],
    ids=["add_tenor", "year_frac", "Tenor"],
)
def test_named_arguments_stay_positional_only(call):
    with pytest.raises(TypeError, match="incompatible"):
        call()


# ---------------------------------------------------------------------------------------------
# Tenor: the counts are only visible through the dates they move

BASE = D(2024, 1, 15)


@pytest.mark.parametrize(
    ("text", "expected"),
    [
        ("3M", D(2024, 4, 15)),
        ("-1Y", D(2023, 1, 15)),
        ("2W", D(2024, 1, 29)),
        ("10D", D(2024, 1, 25)),
        ("6m", D(2024, 7, 15)),
        ("1y", D(2025, 1, 15)),
        ("3w", D(2024, 2, 5)),
        ("5d", D(2024, 1, 20)),
        ("0M", BASE),
        ("-0D", BASE),
        ("007W", D(2024, 3, 4)),
        ("12M", D(2025, 1, 15)),
        ("14D", D(2024, 1, 29)),
        ("-13M", D(2022, 12, 15)),
        ("-15d", D(2023, 12, 31)),
    ],
)
def test_tenor_text_moves_the_date(text, expected, no_hol):
    assert add(BASE, text, no_hol) == expected


@pytest.mark.parametrize("text", ["2147483647D", "-2147483648D", "2147483647Y", "-2147483648w"])
def test_tenor_accepts_the_32_bit_extremes(text):
    tdate.Tenor(text)


@pytest.mark.parametrize(
    "text", ["2147483648D", "-2147483649D", "99999999999999999999Y", "0002147483648M"]
)
def test_tenor_count_beyond_32_bits(text):
    with pytest.raises(IndexError) as raised:
        tdate.Tenor(text)
    assert str(raised.value) == "stoi argument out of range"


@pytest.mark.parametrize(
    "text",
    [
        pytest.param("", id="empty"),
        pytest.param("M", id="unit-alone"),
        pytest.param("3", id="count-alone"),
        pytest.param("+3M", id="plus"),
        pytest.param(" 3M", id="leading-space"),
        pytest.param("3M ", id="trailing-space"),
        pytest.param("3M\n", id="trailing-newline"),
        pytest.param("3 M", id="inner-space"),
        pytest.param("1Y6M", id="two-parts"),
        pytest.param("1.5Y", id="fraction"),
        pytest.param("3X", id="other-letter"),
        pytest.param("3MM", id="two-letters"),
        pytest.param("--3M", id="double-minus"),
        pytest.param("\uff13M", id="fullwidth-digit"),
    ],
)
def test_tenor_rejects_malformed_text(text):
    with pytest.raises(ValueError) as raised:
        tdate.Tenor(text)
    assert str(raised.value) == text + " can't be parsed into a valid tenor"


# Texts long enough to overflow the stack of a recursive pattern matcher: each must get its
# ordinary answer, not crash the interpreter.
@pytest.mark.parametrize(
    ("text", "outcome"),
    [
        pytest.param("0" * 100_000 + "1D", datetime.date(2024, 6, 4), id="leading-zeros"),
        pytest.param("1" * 100_000 + "D", IndexError, id="huge-count"),
        pytest.param("1" * 100_000 + "Q", ValueError, id="long-bad-unit"),
        pytest.param("-" + "9" * 100_000, ValueError, id="long-no-unit"),
    ],
)
def test_tenor_long_text(text, outcome, no_hol):
    if isinstance(outcome, datetime.date):
        tenor = tdate.Tenor(text)
        assert tdate.add_tenor(datetime.date(2024, 6, 3), tenor, no_hol, tdate.BDC.NO_ADJ) == outcome
    else:
        with pytest.raises(outcome):
            tdate.Tenor(text)


@pytest.mark.parametrize("arguments", [(), (3,), (None,), ("3M", "1D")], ids=["none", "int", "None", "two"])
def test_tenor_takes_exactly_one_string(arguments):
    with pytest.raises(TypeError, match="incompatible constructor arguments"):
        tdate.Tenor(*arguments)


def test_holiday_calendar_takes_no_argument():
    with pytest.raises(TypeError, match="incompatible constructor arguments"):
        tdate.HolidayCalendar("NO_HOL")


# ---------------------------------------------------------------------------------------------
# Default calendar and the business-day conventions


def test_default_calendar_works_monday_to_friday(no_hol):
    # Two years of days: only Saturdays and Sundays move, and they move to the nearest
    # Monday (following) or Friday (preceding).
    day = D(2023, 1, 1)
    while day < D(2025, 1, 1):
        following = add(day, "0D", no_hol, BDC.FOLLOWING)
        preceding = add(day, "0D", no_hol, BDC.PRECEEDING)
        if day.weekday() < 5:
            assert following == preceding == day
        else:
            assert following == day + datetime.timedelta(days=7 - day.weekday())
            assert preceding == day - datetime.timedelta(days=day.weekday() - 4)
        day += datetime.timedelta(days=1)


@pytest.mark.parametrize(
    ("day", "convention", "expected"),
    [
        (D(2024, 6, 1), BDC.FOLLOWING, D(2024, 6, 3)),
        (D(2024, 6, 1), BDC.PRECEEDING, D(2024, 5, 31)),
        (D(2024, 6, 1), BDC.MODIFIED_FOLLOWING, D(2024, 6, 3)),
        (D(2024, 6, 1), BDC.NO_ADJ, D(2024, 6, 1)),
        (D(2024, 8, 31), BDC.FOLLOWING, D(2024, 9, 2)),
        (D(2024, 8, 31), BDC.MODIFIED_FOLLOWING, D(2024, 8, 30)),
        (D(2023, 12, 31), BDC.MODIFIED_FOLLOWING, D(2023, 12, 29)),
        (D(2023, 12, 31), BDC.FOLLOWING, D(2024, 1, 1)),
        (D(2024, 6, 30), BDC.MODIFIED_FOLLOWING, D(2024, 6, 28)),
        (D(2024, 6, 2), BDC.PRECEEDING, D(2024, 5, 31)),
    ],
    ids=lambda value: str(value) if isinstance(value, D) else value.name,
)
def test_conventions_on_weekends(day, convention, expected, no_hol):
    assert add(day, "0D", no_hol, convention) == expected


@pytest.mark.parametrize("value", [9, 4, -1, 2**31 - 1])
def test_unsupported_convention(value, no_hol):
    wednesday, saturday = D(2024, 6, 5), D(2024, 6, 1)
    # A business day is returned before the convention is looked at.
    assert add(wednesday, "0D", no_hol, BDC(value)) == wednesday
    message = f"Unsupported Business Day Convention: {value}"
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        add(saturday, "0D", no_hol, BDC(value))


# ---------------------------------------------------------------------------------------------
# Day count


@pytest.mark.parametrize(
    ("start", "end", "method", "expected"),
    [
        pytest.param(D(2024, 1, 1), D(2024, 7, 1), DCM.ACT_360, 182 / 360, id="ACT_360"),
        pytest.param(D(2024, 1, 1), D(2024, 7, 1), DCM.ACT_365, 182 / 366, id="ACT_365-leap-end"),
        pytest.param(D(2024, 1, 1), D(2024, 7, 1), DCM.ACT_365F, 182 / 365, id="ACT_365F"),
        pytest.param(D(2023, 1, 1), D(2023, 7, 1), DCM.ACT_365, 181 / 365, id="ACT_365-common"),
        pytest.param(D(2024, 1, 1), D(2025, 1, 1), DCM.ACT_365, 366 / 365, id="ACT_365-end-year-decides"),
        pytest.param(D(2023, 7, 1), D(2024, 1, 1), DCM.ACT_365, 184 / 366, id="ACT_365-no-split"),
        pytest.param(D(2024, 7, 1), D(2024, 1, 1), DCM.ACT_365, -182 / 366, id="ACT_365-negative"),
        pytest.param(D(2024, 1, 1), D(2025, 1, 1), NL_365, 1.0, id="NL_365-start-before-feb29"),
        pytest.param(D(2023, 3, 1), D(2024, 3, 1), NL_365, 1.0, id="NL_365-feb29-in-end-year"),
        pytest.param(D(2023, 1, 1), D(2025, 1, 1), NL_365, 2.0, id="NL_365-leap-year-between"),
        pytest.param(D(2000, 3, 1), D(2004, 3, 1), NL_365, 4.0, id="NL_365-four-years"),
        pytest.param(D(2024, 1, 1), D(2024, 1, 31), NL_365, 30 / 365, id="NL_365-same-year-before"),
        pytest.param(D(2024, 2, 29), D(2025, 2, 28), NL_365, 364 / 365, id="NL_365-start-on-feb29"),
        pytest.param(D(2024, 1, 10), D(2024, 2, 29), NL_365, 49 / 365, id="NL_365-end-on-feb29"),
        pytest.param(D(2024, 3, 1), D(2028, 2, 28), NL_365, 1459 / 365, id="NL_365-feb29-2028-after-end"),
        pytest.param(D(2025, 1, 1), D(2023, 1, 1), NL_365, -731 / 365, id="NL_365-reversed"),
        pytest.param(D(2024, 1, 1), D(2023, 1, 1), NL_365, -366 / 365, id="NL_365-reversed-from-leap"),
        pytest.param(D(2024, 5, 5), D(2024, 5, 5), NL_365, 0.0, id="NL_365-equal"),
        # A 29 February on the start or the end date counts, so on both at once too.
        pytest.param(D(2024, 2, 29), D(2024, 2, 29), NL_365, -1 / 365, id="NL_365-equal-feb29"),
    ],
)
def test_year_frac(start, end, method, expected):
    # Exact: each method is one division of the day count by a fixed year length.
    assert tdate.year_frac(start, end, method) == expected


@pytest.mark.parametrize("method", [DCM.ACT_360, DCM.ACT_365, DCM.ACT_365F], ids=lambda m: m.name)
def test_year_frac_of_equal_dates_is_zero(method):
    assert tdate.year_frac(D(2024, 2, 29), D(2024, 2, 29), method) == 0.0


@pytest.mark.parametrize("method", [DCM.ACT_360, DCM.ACT_365F], ids=["ACT_360", "ACT_365F"])
def test_year_frac_swapped_dates_negate(method):
    start, end = D(2019, 11, 3), D(2031, 5, 17)
    assert tdate.year_frac(end, start, method) == -tdate.year_frac(start, end, method)


@pytest.mark.parametrize("method", [DCM(9), DCM(-2), DCM(40)], ids=["9", "-2", "40"])
def test_unsupported_day_count(method):
    message = f"Unsupported Day Count Method: {method.value}"
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        tdate.year_frac(D(2024, 1, 1), D(2024, 7, 1), method)


# ---------------------------------------------------------------------------------------------
# Adding a tenor


@pytest.mark.parametrize(
    ("start", "text", "convention", "expected"),
    [
        (D(2023, 1, 31), "1M", BDC.NO_ADJ, D(2023, 3, 3)),
        (D(2024, 1, 31), "1M", BDC.NO_ADJ, D(2024, 3, 2)),
        (D(2024, 1, 31), "1M", BDC.FOLLOWING, D(2024, 3, 4)),
        (D(2024, 1, 31), "1M", BDC.MODIFIED_FOLLOWING, D(2024, 3, 4)),
        (D(2024, 1, 31), "1M", BDC.PRECEEDING, D(2024, 3, 1)),
        (D(2024, 3, 31), "1M", BDC.NO_ADJ, D(2024, 5, 1)),
        (D(2024, 5, 31), "1M", BDC.NO_ADJ, D(2024, 7, 1)),
        (D(2024, 2, 29), "1Y", BDC.NO_ADJ, D(2025, 3, 1)),
        (D(2024, 2, 29), "1Y", BDC.MODIFIED_FOLLOWING, D(2025, 3, 3)),
        (D(2024, 12, 31), "2M", BDC.NO_ADJ, D(2025, 3, 3)),
        (D(2024, 1, 31), "-2M", BDC.NO_ADJ, D(2023, 12, 1)),
        (D(2024, 1, 15), "-1M", BDC.NO_ADJ, D(2023, 12, 15)),
        (D(2024, 1, 15), "2W", BDC.NO_ADJ, D(2024, 1, 29)),
        (D(2024, 1, 15), "12M", BDC.NO_ADJ, D(2025, 1, 15)),
        (D(2024, 1, 15), "1Y", BDC.NO_ADJ, D(2025, 1, 15)),
        (D(2024, 6, 1), "0D", BDC.FOLLOWING, D(2024, 6, 3)),
        (D(2024, 3, 31), "-1M", BDC.NO_ADJ, D(2024, 3, 2)),
        (D(2024, 12, 15), "-12M", BDC.NO_ADJ, D(2023, 12, 15)),
        (D(2024, 1, 15), "-25M", BDC.NO_ADJ, D(2021, 12, 15)),
        (D(2024, 10, 31), "1M", BDC.MODIFIED_FOLLOWING, D(2024, 12, 2)),
        (D(2024, 6, 30), "-1D", BDC.MODIFIED_FOLLOWING, D(2024, 6, 28)),
    ],
    ids=lambda value: str(value) if isinstance(value, (D, str)) else value.name,
)
def test_add_tenor(start, text, convention, expected, no_hol):
    assert add(start, text, no_hol, convention) == expected


def test_add_tenor_matches_datetime_day_arithmetic(no_hol):
    # Weeks are seven days each; day counts of any size agree with datetime's ordinals.
    start = D(2000, 2, 29)
    for days in (-730000, -36525, -1, 1, 59, 366, 1461, 2913000):
        assert add(start, f"{days}D", no_hol) == start + datetime.timedelta(days=days)
    for weeks in (-1000, 53, 52179):
        assert add(start, f"{weeks}W", no_hol) == start + datetime.timedelta(weeks=weeks)


@pytest.mark.parametrize(
    ("start", "text", "convention"),
    [
        pytest.param(D(2024, 1, 1), "70000Y", BDC.NO_ADJ, id="years"),
        pytest.param(D(2024, 1, 1), "-70000Y", BDC.NO_ADJ, id="negative-years"),
        pytest.param(D(2024, 1, 1), "0070000y", BDC.NO_ADJ, id="text-verbatim"),
        pytest.param(D(2024, 1, 1), "400000000W", BDC.NO_ADJ, id="weeks"),
        pytest.param(D(2024, 1, 1), "2147483647M", BDC.NO_ADJ, id="months-max"),
        pytest.param(D(2024, 1, 1), "-2147483648M", BDC.NO_ADJ, id="months-min"),
        pytest.param(D(2024, 1, 1), "2147483647Y", BDC.NO_ADJ, id="years-max"),
        pytest.param(D(2024, 1, 1), "-2147483648Y", BDC.NO_ADJ, id="years-min"),
        pytest.param(D(2024, 1, 1), "2147483647D", BDC.NO_ADJ, id="days-max"),
        pytest.param(D(2024, 1, 1), "-2147483648D", BDC.NO_ADJ, id="days-min"),
        pytest.param(D(2024, 1, 1), "30744Y", BDC.NO_ADJ, id="year-32768"),
        pytest.param(D(2024, 1, 1), "-34792Y", BDC.NO_ADJ, id="year-minus-32768"),
        pytest.param(D(2024, 1, 1), f"{30744 * 12}M", BDC.NO_ADJ, id="months-to-32768"),
        pytest.param(
            D(9999, 12, 31),
            f"{serial_day(32767, 12, 31) - serial_day(9999, 12, 31) + 1}D",
            BDC.NO_ADJ,
            id="day-after-32767-12-31",
        ),
        pytest.param(
            D(1, 1, 1),
            f"{serial_day(-32767, 1, 1) - serial_day(1, 1, 1) - 1}D",
            BDC.NO_ADJ,
            id="day-before-minus-32767-01-01",
        ),
        # 32767-12-31 is a Sunday and -32767-01-01 a Saturday: rolling leaves the range.
        pytest.param(D(2024, 12, 31), "30743Y", BDC.FOLLOWING, id="rolled-after-32767-12-31"),
        pytest.param(
            D(1, 1, 1),
            f"{serial_day(-32767, 1, 1) - serial_day(1, 1, 1)}D",
            BDC.PRECEEDING,
            id="rolled-before-minus-32767-01-01",
        ),
    ],
)
def test_add_tenor_leaving_the_native_year_range(start, text, convention, no_hol):
    with pytest.raises(RuntimeError) as raised:
        add(start, text, no_hol, convention)
    assert str(raised.value) == OUT_OF_RANGE.format(text)


@pytest.mark.parametrize(
    ("start", "text", "convention"),
    [
        pytest.param(D(2024, 1, 1), "10000Y", BDC.NO_ADJ, id="year-12024"),
        pytest.param(D(2024, 1, 1), "-2024Y", BDC.NO_ADJ, id="year-0"),
        pytest.param(D(2024, 1, 1), "-2025Y", BDC.NO_ADJ, id="year-minus-1"),
        pytest.param(D(2024, 1, 1), "30743Y", BDC.NO_ADJ, id="year-32767"),
        pytest.param(D(2024, 1, 1), "-34791Y", BDC.NO_ADJ, id="year-minus-32767"),
        pytest.param(D(2024, 1, 1), f"{30744 * 12 - 1}M", BDC.NO_ADJ, id="months-to-32767-12"),
        pytest.param(
            D(9999, 12, 31),
            f"{serial_day(32767, 12, 31) - serial_day(9999, 12, 31)}D",
            BDC.NO_ADJ,
            id="last-native-day",
        ),
        pytest.param(
            D(1, 1, 1),
            f"{serial_day(-32767, 1, 1) - serial_day(1, 1, 1)}D",
            BDC.NO_ADJ,
            id="first-native-day",
        ),
        # Modified following stays in December: it rolls back to Friday 32767-12-29.
        pytest.param(D(2024, 12, 31), "30743Y", BDC.MODIFIED_FOLLOWING, id="modified-stays-in-range"),
        pytest.param(D(2024, 12, 31), "30743Y", BDC.PRECEEDING, id="preceding-stays-in-range"),
    ],
)
def test_add_tenor_result_outside_datetime_years(start, text, convention, no_hol):
    with pytest.raises(OverflowError, match=UNREPRESENTABLE):
        add(start, text, no_hol, convention)


@pytest.mark.parametrize(
    "arguments",
    [
        pytest.param((D(2024, 1, 1), "1M", None, BDC.NO_ADJ), id="None-calendar"),
        pytest.param((D(2024, 1, 1), "1M", "CAL", BDC.NO_ADJ), id="str-calendar"),
        pytest.param((D(2024, 1, 1), "1M", "calendar", 0), id="int-convention"),
        pytest.param((D(2024, 1, 1), "1M", "calendar", None), id="None-convention"),
        pytest.param((D(2024, 1, 1), "1M", "calendar", DCM.ACT_360), id="other-enumeration"),
        pytest.param((D(2024, 1, 1), None, "calendar", BDC.NO_ADJ), id="None-tenor"),
        pytest.param((None, "1M", "calendar", BDC.NO_ADJ), id="None-date"),
    ],
)
def test_add_tenor_argument_types(arguments, no_hol):
    start, text, calendar, convention = arguments
    tenor = tdate.Tenor(text) if text is not None else None
    if calendar == "calendar":
        calendar = no_hol
    with pytest.raises(TypeError, match="incompatible function arguments"):
        tdate.add_tenor(start, tenor, calendar, convention)
