"""What a date argument accepts: datetime.date and its subclasses, read field by field (a time
of day and a time zone dropped, never applied), and NumPy datetime64 scalars of a day or a
coarser unit; anything else matches no signature."""

import datetime
import re

import numpy as np
import pytest

from tarnbeck import date as tdate

NO_MATCH = "incompatible function arguments"
PLUS_FIVE = datetime.timezone(datetime.timedelta(hours=5))


class TradeDate(datetime.date):
    """A date subclass that claims another year: the fields themselves are what count."""

    @property
    def year(self):
        return 1999


def as_date(value):
    """The date the module reads from `value`: adding a zero tenor without a roll returns it."""
    return tdate.add_tenor(value, tdate.Tenor("0D"), tdate.HolidayCalendar(), tdate.BDC.NO_ADJ)


@pytest.mark.parametrize(
    ("value", "expected"),
    [
        pytest.param(datetime.date(2024, 1, 31), datetime.date(2024, 1, 31), id="date"),
        pytest.param(datetime.date(1, 1, 1), datetime.date(1, 1, 1), id="date-first"),
        pytest.param(datetime.date(9999, 12, 31), datetime.date(9999, 12, 31), id="date-last"),
        pytest.param(datetime.datetime(2024, 1, 31, 23, 59, 59, 999999),
                     datetime.date(2024, 1, 31), id="datetime-time-dropped"),
        pytest.param(datetime.datetime(2024, 1, 31, 23, 30, tzinfo=PLUS_FIVE),
                     datetime.date(2024, 1, 31), id="aware-datetime-not-converted"),
        pytest.param(TradeDate(2024, 1, 31), datetime.date(2024, 1, 31), id="date-subclass"),
        pytest.param(np.datetime64("2024-01-31"), datetime.date(2024, 1, 31), id="datetime64-D"),
        pytest.param(np.datetime64("2024-01-30", "D").astype("datetime64[2D]"),
                     datetime.date(2024, 1, 30), id="datetime64-2D"),
        pytest.param(np.datetime64("2024-01-04", "W"), datetime.date(2024, 1, 4),
                     id="datetime64-W"),
        pytest.param(np.datetime64("2024-02", "M"), datetime.date(2024, 2, 1), id="datetime64-M"),
        pytest.param(np.datetime64("2024", "Y"), datetime.date(2024, 1, 1), id="datetime64-Y"),
        pytest.param(np.datetime64("0001-01-01"), datetime.date(1, 1, 1), id="datetime64-first"),
        pytest.param(np.datetime64("9999-12-31"), datetime.date(9999, 12, 31),
                     id="datetime64-last"),
    ],
)
def test_accepted_dates(value, expected):
    result = as_date(value)
    assert type(result) is datetime.date
    assert result == expected


@pytest.mark.parametrize(
    "value",
    [
        # None, strings, ordinals and look-alikes: see test_module.
        pytest.param(np.datetime64("2024-01-31T00:00"), id="datetime64-minutes-at-midnight"),
        pytest.param(np.datetime64("2024-01-31T12:00:00", "s"), id="datetime64-seconds"),
        pytest.param(np.datetime64("2024-01-31", "ns"), id="datetime64-ns"),
        pytest.param(np.datetime64("NaT"), id="NaT"),
        pytest.param(np.datetime64("NaT", "D"), id="NaT-days"),
        pytest.param(np.datetime64("10000-01-01"), id="datetime64-after-9999"),
        pytest.param(np.datetime64("0000-12-31"), id="datetime64-before-1"),
        pytest.param(np.array("2024-01-31", dtype="datetime64[D]"), id="zero-dim-array"),
        pytest.param(np.array(["2024-01-31"], dtype="datetime64[D]"), id="array"),
        pytest.param(np.int64(19753), id="numpy-int"),
    ],
)
def test_refused_dates(value):
    with pytest.raises(TypeError, match=re.escape(NO_MATCH)):
        as_date(value)


@pytest.mark.parametrize(
    ("start", "end"),
    [
        pytest.param(datetime.date(2024, 1, 31), datetime.date(2026, 7, 31), id="dates"),
        pytest.param(np.datetime64("2024-01-31"), np.datetime64("2026-07-31"), id="datetime64"),
        pytest.param(datetime.datetime(2024, 1, 31, 18), np.datetime64("2026-07-31"), id="mixed"),
    ],
)
def test_every_kind_of_date_gives_the_same_year_fraction(start, end):
    expected = tdate.year_frac(datetime.date(2024, 1, 31), datetime.date(2026, 7, 31),
                               tdate.DCM.ACT_365F)
    assert tdate.year_frac(start, end, tdate.DCM.ACT_365F) == expected
