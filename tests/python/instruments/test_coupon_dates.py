"""Where a bond's coupon dates fall: the month-end rule (`end_of_month=True`) and an irregular
first coupon (`first_coupon_date=`)."""

import datetime as dt
import re

import pytest

from builders import BDC, CAL, D, bond_arguments, make_ctx
from tarnbeck import rates


def roll_dates(dated, maturity, pay_freq="6M", end_of_month=True, first_coupon_date=None,
               **terms):
    """The accrual ends of the full coupon schedule."""
    bond = rates.Bond(*bond_arguments(dated=dated, maturity=maturity, pay_freq=pay_freq, **terms),
                      end_of_month=end_of_month, first_coupon_date=first_coupon_date)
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


# ---------------------------------------------------------------------------------------------
# An irregular first coupon


@pytest.mark.parametrize(
    ("dated", "first", "maturity", "end_of_month", "expected"),
    [
        pytest.param(
            D(2024, 3, 4), D(2024, 8, 15), D(2025, 8, 15), False,
            [D(2024, 8, 15), D(2025, 2, 15), D(2025, 8, 15)], id="short-first",
        ),
        pytest.param(
            D(2023, 12, 1), D(2024, 8, 15), D(2025, 8, 15), False,
            [D(2024, 8, 15), D(2025, 2, 15), D(2025, 8, 15)], id="long-first",
        ),
        # The month-end rule follows the first coupon date, the anchor of the later dates.
        pytest.param(
            D(2024, 9, 10), D(2025, 2, 28), D(2026, 2, 28), True,
            [D(2025, 2, 28), D(2025, 8, 31), D(2026, 2, 28)], id="month-end-anchor",
        ),
        pytest.param(
            D(2024, 9, 10), D(2025, 2, 28), D(2026, 2, 28), False,
            [D(2025, 2, 28), D(2025, 8, 28), D(2026, 2, 28)], id="month-end-anchor-no-rule",
        ),
        pytest.param(
            D(2024, 3, 4), D(2024, 8, 15), D(2024, 8, 15), False, [D(2024, 8, 15)],
            id="first-coupon-at-maturity",
        ),
        pytest.param(
            D(2024, 3, 4), D(2024, 8, 15), D(2025, 6, 1), False,
            [D(2024, 8, 15), D(2025, 2, 15), D(2025, 6, 1)], id="and-a-short-final",
        ),
    ],
)
def test_first_coupon_date_anchors_the_later_ones(dated, first, maturity, end_of_month, expected):
    assert roll_dates(dated, maturity, end_of_month=end_of_month,
                      first_coupon_date=first) == expected


def test_first_coupon_date_is_kept_and_defaults_to_none():
    assert rates.Bond(*bond_arguments())._get_first_coupon_date() is None
    bond = rates.Bond(*bond_arguments(), first_coupon_date=D(2020, 3, 1))
    assert bond._get_first_coupon_date() == D(2020, 3, 1)


@pytest.mark.parametrize(
    "first",
    [
        pytest.param(D(2020, 1, 15), id="on-the-dated-date"),
        pytest.param(D(2019, 12, 1), id="before-the-dated-date"),
        pytest.param(D(2023, 1, 16), id="after-maturity"),
    ],
)
@pytest.mark.parametrize("method", ["_schedule", "_flows", "_accrued_interests"])
def test_first_coupon_date_outside_the_bond_is_refused(first, method):
    # The reference bond runs from 15 January 2020 to 15 January 2023.
    bond = rates.Bond(*bond_arguments(), first_coupon_date=first)
    message = ("Cannot generate a coupon schedule: the first coupon date must be after the dated "
               "date and not after the maturity date")
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        getattr(bond, method)(make_ctx(D(2021, 3, 15), CAL))


@pytest.mark.parametrize("value", ["2024-08-15", 20240815], ids=["text", "int"])
def test_first_coupon_date_must_be_a_date(value):
    with pytest.raises(TypeError, match=re.escape("incompatible constructor arguments")):
        rates.Bond(*bond_arguments(), first_coupon_date=value)
