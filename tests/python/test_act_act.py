"""ACT/ACT: the ISDA year fraction of `year_frac` and bills, and the ICMA periods of bonds."""

import calendar
import datetime

import pytest
from hypothesis import given
from hypothesis import strategies as st

from builders import CAL, D, make_bill, make_ctx
from tarnbeck import date as tdate

ACT_ACT = tdate.DCM.ACT_ACT


def isda_reference(start, end):
    """Days in each calendar year over that year's length, summed (plain Python)."""
    if end < start:
        return -isda_reference(end, start)
    if start.year == end.year:
        return (end - start).days / (366 if calendar.isleap(start.year) else 365)
    first = (D(start.year + 1, 1, 1) - start).days / (366 if calendar.isleap(start.year) else 365)
    last = (end - D(end.year, 1, 1)).days / (366 if calendar.isleap(end.year) else 365)
    return (end.year - start.year - 1) + first + last


# ---------------------------------------------------------------------------------------------
# ISDA


@pytest.mark.parametrize(
    ("start", "end", "expected"),
    [
        pytest.param(D(2024, 1, 1), D(2024, 7, 1), 182 / 366, id="leap-year"),
        pytest.param(D(2023, 1, 1), D(2023, 7, 1), 181 / 365, id="common-year"),
        pytest.param(D(2023, 1, 1), D(2024, 1, 1), 1.0, id="common-year-whole"),
        pytest.param(D(2024, 1, 1), D(2025, 1, 1), 1.0, id="leap-year-whole"),
        pytest.param(D(2023, 11, 1), D(2024, 3, 1), 61 / 365 + 60 / 366, id="into-a-leap-year"),
        pytest.param(D(2023, 7, 1), D(2025, 3, 1), 184 / 365 + 1 + 59 / 365, id="over-a-year"),
        pytest.param(D(2000, 3, 1), D(2000, 3, 1), 0.0, id="same-day"),
        pytest.param(D(2024, 3, 1), D(2023, 11, 1), -(61 / 365 + 60 / 366), id="backwards"),
    ],
)
def test_year_frac_act_act_is_isda(start, end, expected):
    assert tdate.year_frac(start, end, ACT_ACT) == pytest.approx(expected, abs=1e-15)


@given(start=st.dates(), end=st.dates())
def test_year_frac_act_act_matches_the_rule(start, end):
    assert tdate.year_frac(start, end, ACT_ACT) == pytest.approx(
        isda_reference(start, end), rel=1e-15, abs=1e-15)


@given(start=st.dates(D(1901, 1, 1), D(2199, 12, 31)), end=st.dates(D(1901, 1, 1), D(2199, 12, 31)))
def test_year_frac_act_act_matches_quantlib(start, end):
    ql = pytest.importorskip("QuantLib")
    to_ql = lambda day: ql.Date(day.day, day.month, day.year)  # noqa: E731
    expected = ql.ActualActual(ql.ActualActual.ISDA).yearFraction(to_ql(start), to_ql(end))
    assert tdate.year_frac(start, end, ACT_ACT) == pytest.approx(expected, rel=1e-14, abs=1e-15)


def test_bill_measures_act_act_as_isda():
    # 2 January to 1 April 2024 (90 days, all in a leap year) settles the same day.
    bill = make_bill(dcm=ACT_ACT, issue=D(2023, 10, 3), maturity=D(2024, 4, 1), quote=0.05)
    ctx = make_ctx(D(2024, 1, 2), CAL)
    ((_, _, days, year_fraction, _),) = bill._schedule(ctx)
    assert (days, year_fraction) == (90, 90 / 366)
    assert bill._price(ctx) == 1.0 - 0.05 * 90 / 366
    ((_, time, amount),) = bill._flows(ctx)
    assert time == 90 / 366


def test_bill_across_a_year_end_splits_the_days():
    bill = make_bill(dcm=ACT_ACT, issue=D(2023, 10, 3), maturity=D(2024, 2, 1))
    ((_, _, _, year_fraction, _),) = bill._schedule(make_ctx(D(2023, 11, 1), CAL))
    assert year_fraction == pytest.approx(61 / 365 + 31 / 366, abs=1e-16)


def test_datetime_start_is_read_as_its_date():
    start = datetime.datetime(2023, 11, 1, 23, 59)
    assert tdate.year_frac(start, D(2024, 3, 1), ACT_ACT) == tdate.year_frac(
        D(2023, 11, 1), D(2024, 3, 1), ACT_ACT)
