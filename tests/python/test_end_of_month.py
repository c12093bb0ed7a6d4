"""The month-end rule of bond schedules: `Bond(..., end_of_month=True)`."""

import datetime as dt
import re

import pytest

from builders import CAL, D, bond_arguments, make_ctx
from tarnbeck import rates
from tarnbeck import date as tdate

BDC = tdate.BDC


def roll_dates(dated, maturity, pay_freq="6M", end_of_month=True, **terms):
    """The accrual ends of the full coupon schedule."""
    bond = rates.Bond(*bond_arguments(dated=dated, maturity=maturity, pay_freq=pay_freq, **terms),
                      end_of_month=end_of_month)
    early = make_ctx(dated - dt.timedelta(days=40), CAL)
    return [end for _, end, _, _, _ in bond._schedule(early)]


@pytest.mark.parametrize(
    ("dated", "maturity", "pay_freq", "with_rule", "without_rule"),
    [
        pytest.param(
            D(2023, 10, 31), D(2025, 10, 31), "6M",
            [D(2024, 4, 30), D(2024, 10, 31), D(2025, 4, 30), D(2025, 10, 31)],
            [D(2024, 5, 1), D(2024, 10, 31), D(2025, 5, 1), D(2025, 10, 31)],
            id="31-october",
        ),
        pytest.param(
            D(2023, 2, 28), D(2025, 2, 28), "6M",
            [D(2023, 8, 31), D(2024, 2, 29), D(2024, 8, 31), D(2025, 2, 28)],
            [D(2023, 8, 28), D(2024, 2, 28), D(2024, 8, 28), D(2025, 2, 28)],
            id="28-february",
        ),
        pytest.param(
            D(2024, 4, 30), D(2025, 4, 30), "6M",
            [D(2024, 10, 31), D(2025, 4, 30)],
            [D(2024, 10, 30), D(2025, 4, 30)],
            id="30-april",
        ),
        pytest.param(
            D(2024, 2, 29), D(2028, 2, 29), "1Y",
            [D(2025, 2, 28), D(2026, 2, 28), D(2027, 2, 28), D(2028, 2, 29)],
            [D(2025, 3, 1), D(2026, 3, 1), D(2027, 3, 1), D(2028, 2, 29)],
            id="leap-day-annual",
        ),
        pytest.param(
            D(2024, 1, 31), D(2024, 5, 31), "1M",
            [D(2024, 2, 29), D(2024, 3, 31), D(2024, 4, 30), D(2024, 5, 31)],
            [D(2024, 3, 2), D(2024, 3, 31), D(2024, 5, 1), D(2024, 5, 31)],
            id="monthly",
        ),
        # The rule only applies to an anchor on its month's last day, and only to months.
        pytest.param(
            D(2023, 10, 30), D(2024, 10, 30), "6M",
            [D(2024, 4, 30), D(2024, 10, 30)], [D(2024, 4, 30), D(2024, 10, 30)],
            id="not-a-month-end",
        ),
        pytest.param(
            D(2024, 1, 31), D(2024, 3, 1), "2W",
            [D(2024, 2, 14), D(2024, 2, 28), D(2024, 3, 1)],
            [D(2024, 2, 14), D(2024, 2, 28), D(2024, 3, 1)],
            id="weeks",
        ),
        # A maturity off the month ends still ends the schedule with a short period.
        pytest.param(
            D(2023, 10, 31), D(2024, 10, 15), "6M",
            [D(2024, 4, 30), D(2024, 10, 15)], [D(2024, 5, 1), D(2024, 10, 15)],
            id="final-stub",
        ),
    ],
)
def test_month_end_rule(dated, maturity, pay_freq, with_rule, without_rule):
    assert roll_dates(dated, maturity, pay_freq) == with_rule
    assert roll_dates(dated, maturity, pay_freq, end_of_month=False) == without_rule


@pytest.mark.parametrize(
    ("bdc", "payment"),
    [
        pytest.param(BDC.FOLLOWING, D(2022, 5, 2), id="following"),
        pytest.param(BDC.MODIFIED_FOLLOWING, D(2022, 4, 29), id="modified-following"),
        pytest.param(BDC.NO_ADJ, D(2022, 4, 30), id="unadjusted"),
    ],
)
def test_month_end_roll_date_on_a_weekend_is_paid_by_the_convention(bdc, payment):
    bond = rates.Bond(*bond_arguments(dated=D(2021, 10, 31), maturity=D(2022, 10, 31), bdc=bdc),
                      end_of_month=True)
    first = bond._schedule(make_ctx(D(2021, 9, 1), CAL))[0]
    assert (first[1], first[4]) == (D(2022, 4, 30), payment)  # a Saturday


def test_rule_is_kept_and_defaults_to_off():
    assert rates.Bond(*bond_arguments())._get_end_of_month() is False
    assert rates.Bond(*bond_arguments(), end_of_month=True)._get_end_of_month() is True
    assert rates.Bond(*bond_arguments(), end_of_month=False)._get_end_of_month() is False


@pytest.mark.parametrize(
    "call",
    [
        pytest.param(lambda: rates.Bond(*bond_arguments(), True), id="positional"),
        pytest.param(lambda: rates.Bond(*bond_arguments(), end_of_month=1), id="int"),
        pytest.param(lambda: rates.Bond(*bond_arguments(), end_of_month=None), id="none"),
        pytest.param(lambda: rates.Bond(*bond_arguments(), end_of_month="yes"), id="text"),
        pytest.param(lambda: rates.Bond(*bond_arguments(), eom=True), id="other-name"),
    ],
)
def test_rule_is_a_keyword_only_bool(call):
    with pytest.raises(TypeError, match=re.escape("incompatible constructor arguments")):
        call()
