"""ACT/ACT: the ISDA year fraction of `year_frac` and bills, and the ICMA periods of bonds."""

import calendar
import datetime
import re

import pytest
from hypothesis import given
from hypothesis import strategies as st

from builders import CAL, D, FACE, bond_arguments, make_bill, make_ctx, optional
from tarnbeck import rates
from tarnbeck import date as tdate

ACT_ACT = tdate.DCM.ACT_ACT
COUPON = 0.0425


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
    ql = optional("QuantLib")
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


# ---------------------------------------------------------------------------------------------
# ICMA in bond schedules, accrued interest and flows


def act_act_bond(dated, maturity, pay_freq="6M", first_coupon_date=None):
    return rates.Bond(*bond_arguments(dated=dated, maturity=maturity, pay_freq=pay_freq,
                                      dcm=ACT_ACT, coupon=COUPON),
                      first_coupon_date=first_coupon_date)


def full_schedule(bond, dated):
    """The whole coupon schedule: what `_schedule` gives before the dated date."""
    return bond._schedule(make_ctx(dated - datetime.timedelta(days=40), CAL))


@pytest.mark.parametrize(
    ("pay_freq", "maturity", "fraction"),
    [
        pytest.param("6M", D(2026, 1, 15), 0.5, id="semiannual"),
        pytest.param("3M", D(2025, 1, 15), 0.25, id="quarterly"),
        pytest.param("1M", D(2024, 3, 15), 1 / 12, id="monthly"),
        pytest.param("1Y", D(2028, 1, 15), 1.0, id="annual"),
        pytest.param("12M", D(2028, 1, 15), 1.0, id="twelve-months"),
        pytest.param("2Y", D(2030, 1, 15), 2.0, id="biennial"),
    ],
)
def test_every_regular_period_is_exactly_its_share_of_a_year(pay_freq, maturity, fraction):
    # Periods of different lengths (181 to 184 days for six months, years of 365 or 366 days)
    # all measure the same.
    periods = full_schedule(act_act_bond(D(2024, 1, 15), maturity, pay_freq), D(2024, 1, 15))
    assert [year_fraction for _, _, _, year_fraction, _ in periods] == [fraction] * len(periods)


@pytest.mark.parametrize(
    ("dated", "maturity", "stub_days", "notional_days"),
    [
        # 15 October 2025 to 1 December 2025, inside the period to 15 April 2026.
        pytest.param(D(2023, 10, 15), D(2025, 12, 1), 47, 182, id="short-final-period"),
        # Shorter than one period: measured against the period it would have run.
        pytest.param(D(2024, 1, 15), D(2024, 3, 1), 46, 182, id="single-short-period"),
        # 15 January 2024 to 29 February 2024 within a leap-year period of 182 days.
        pytest.param(D(2023, 7, 15), D(2024, 2, 29), 45, 182, id="stub-to-a-leap-day"),
    ],
)
def test_short_final_period_is_measured_against_its_regular_period(
    dated, maturity, stub_days, notional_days
):
    periods = full_schedule(act_act_bond(dated, maturity), dated)
    start, end, days, year_fraction, _ = periods[-1]
    assert (end, days) == (maturity, stub_days)
    assert year_fraction == 0.5 * stub_days / notional_days
    assert all(row[3] == 0.5 for row in periods[:-1])


@pytest.mark.parametrize(
    ("settlement", "accrued_days", "period_days"),
    [
        pytest.param(D(2024, 3, 1), 46, 182, id="in-a-182-day-period"),
        pytest.param(D(2024, 9, 30), 77, 184, id="in-a-184-day-period"),
        pytest.param(D(2024, 7, 15), 0, 184, id="on-a-coupon-date"),
        pytest.param(D(2025, 12, 1), 139, 184, id="in-the-short-final-period"),
        pytest.param(D(2023, 12, 15), -31, 182, id="before-the-dated-date"),
    ],
)
def test_accrued_is_the_period_fraction_times_days_accrued_over_days_in_period(
    settlement, accrued_days, period_days
):
    # Dated 15 January 2024, due 15 February 2026: the last period runs from 15 July 2025 and
    # is measured against the 184 days to 15 January 2026.
    bond = act_act_bond(D(2024, 1, 15), D(2026, 2, 15))
    accrued = bond._accrued_interests(make_ctx(settlement, CAL))
    assert accrued == pytest.approx(COUPON * 0.5 * accrued_days / period_days, rel=1e-15)


def test_cut_schedule_and_flows_at_settlement():
    bond = act_act_bond(D(2024, 1, 15), D(2026, 1, 15))
    ctx = make_ctx(D(2024, 3, 1), CAL)
    first, *rest = bond._schedule(ctx)
    # 136 of the 182 days of the first period remain.
    assert first[:3] == (D(2024, 3, 1), D(2024, 7, 15), 136)
    assert first[3] == pytest.approx(0.5 * 136 / 182, rel=1e-15)
    assert [row[3] for row in rest] == [0.5, 0.5, 0.5]
    flows = bond._flows(ctx)
    # The first flow is the whole coupon of its period; the times are ISDA from settlement.
    assert flows[0][2] == pytest.approx(COUPON / 2 * FACE, rel=1e-15)
    assert [amount for _, _, amount in flows[1:]] == [COUPON / 2 * FACE] * 2 + [
        (COUPON / 2 + 1) * FACE]
    assert [time for _, time, _ in flows] == [
        tdate.year_frac(D(2024, 3, 1), pay, ACT_ACT) for pay, _, _ in flows]


@pytest.mark.parametrize("pay_freq", ["2W", "10D", "1W"])
@pytest.mark.parametrize("method", ["_schedule", "_flows", "_accrued_interests", "_dirty_price"])
def test_icma_refuses_a_period_that_is_not_whole_months(pay_freq, method):
    bond = act_act_bond(D(2024, 1, 15), D(2025, 1, 15), pay_freq=pay_freq)
    message = f"ACT/ACT (ICMA) needs a coupon period of whole months or years, not {pay_freq}"
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        getattr(bond, method)(make_ctx(D(2024, 3, 1), CAL))


@pytest.mark.parametrize(
    ("dated", "settlement", "expected_first", "expected_accrued"),
    [
        # Short first coupon, 4 March to 15 August 2024: 164 of the 182 days of the notional
        # period from 15 February.
        pytest.param(D(2024, 3, 4), D(2024, 6, 3), 0.5 * 164 / 182, 0.5 * 91 / 182,
                     id="short"),
        # Long first coupon, 1 December 2023 to 15 August 2024: 76 of the 184 days from 15 August
        # 2023 to 15 February 2024, then the whole period to 15 August.
        pytest.param(D(2023, 12, 1), D(2024, 1, 2), 0.5 * 76 / 184 + 0.5, 0.5 * 32 / 184,
                     id="long-settling-in-the-first-notional-period"),
        pytest.param(D(2023, 12, 1), D(2024, 6, 3), 0.5 * 76 / 184 + 0.5,
                     0.5 * 76 / 184 + 0.5 * 109 / 182, id="long-settling-in-the-second"),
    ],
)
def test_irregular_first_coupon_is_measured_against_its_notional_periods(
    dated, settlement, expected_first, expected_accrued
):
    bond = act_act_bond(dated, D(2026, 8, 15), first_coupon_date=D(2024, 8, 15))
    first, *rest = full_schedule(bond, dated)
    assert first[:3] == (dated, D(2024, 8, 15), (D(2024, 8, 15) - dated).days)
    assert first[3] == pytest.approx(expected_first, rel=1e-15)
    assert [row[3] for row in rest] == [0.5] * 4
    assert bond._accrued_interests(make_ctx(settlement, CAL)) == pytest.approx(
        COUPON * expected_accrued, rel=1e-15)
