"""Fixed-coupon bonds: terms, coupon schedule, the schedule cut at settlement, cash flows,
accrued interest and the caches behind them."""

import re

import pytest

from tarnbeck import rates
from tarnbeck import date as tdate

from builders import BOND_COUPON as COUPON
from builders import BOND_DATED as DATED
from builders import BOND_MATURITY as MATURITY
from builders import (BDC, CAL, DCM, FACE, QT, YCT, D, bond_arguments, make_bond, make_ctx,
                      replaced)


def rows(periods, year=360):
    """Schedule rows from (accrual start, accrual end, payment date) triples, with the day
    count and an actual/`year` year fraction of each period."""
    return [
        (start, end, (end - start).days, pytest.approx((end - start).days / year, rel=1e-15), pay)
        for start, end, pay in periods
    ]


def missing_calendar(name=CAL):
    return re.escape(f"Could not find calendar {name} in calendar map")


# Before the dated date, so `_schedule` returns the full coupon schedule.
EARLY = D(2019, 12, 2)

REFERENCE_PERIODS = [
    (D(2020, 1, 15), D(2020, 7, 15), D(2020, 7, 15)),
    (D(2020, 7, 15), D(2021, 1, 15), D(2021, 1, 15)),
    (D(2021, 1, 15), D(2021, 7, 15), D(2021, 7, 15)),
    # Saturday: accrual to the Saturday, paid on the Monday.
    (D(2021, 7, 15), D(2022, 1, 15), D(2022, 1, 17)),
    (D(2022, 1, 15), D(2022, 7, 15), D(2022, 7, 15)),
    # Sunday maturity.
    (D(2022, 7, 15), D(2023, 1, 15), D(2023, 1, 16)),
]


# --- construction and accessors -------------------------------------------------------------


def test_accessors_return_the_constructor_arguments():
    bond = rates.Bond(
        "Issuer", "GBP", D(2019, 12, 20), DATED, MATURITY, BDC.MODIFIED_FOLLOWING, DCM.ACT_365F,
        "LON", 0.987, 0.0425, QT.DIRTY_PRICE, 500.0, tdate.Tenor("1D"), tdate.Tenor("3M"),
        YCT.SIMPLE_YIELD,
    )
    assert isinstance(bond, rates.DebtInstrument)
    assert bond._get_issuer() == "Issuer"
    assert bond._get_currency() == "GBP"
    assert bond._get_issue_date() == D(2019, 12, 20)
    assert bond._get_dated_date() == DATED
    assert bond._get_maturity_date() == MATURITY
    assert bond._get_bdc() == BDC.MODIFIED_FOLLOWING
    assert bond._get_dcm() == DCM.ACT_365F
    assert bond._get_calendar() == "LON"
    assert bond._get_quote() == 0.987
    assert bond._get_coupon_rate() == 0.0425
    assert bond._get_quote_type() == QT.DIRTY_PRICE
    # Tenors expose nothing but their arithmetic: check them by what they add.
    no_hol = tdate.HolidayCalendar()
    assert tdate.add_tenor(DATED, bond._get_pay_freq(), no_hol, BDC.NO_ADJ) == D(2020, 4, 15)
    assert tdate.add_tenor(DATED, bond._get_settlement_lag(), no_hol, BDC.NO_ADJ) == D(2020, 1, 16)


@pytest.mark.parametrize(
    "kwargs",
    [
        pytest.param({"issue": D(2030, 1, 1)}, id="issue-after-maturity"),
        pytest.param({"pay_freq": "0M"}, id="zero-period"),
        pytest.param({"pay_freq": "-6M"}, id="negative-period"),
        pytest.param({"dated": MATURITY}, id="dated-on-maturity"),
        pytest.param({"quote_type": QT.SPREAD}, id="spread-quote"),
        pytest.param({"yield_calc_type": YCT(2)}, id="unknown-yield-measure"),
        pytest.param({"bdc": BDC(9), "dcm": DCM(9)}, id="unsupported-conventions"),
    ],
)
def test_constructor_accepts_terms_that_only_a_valuation_can_refuse(kwargs):
    bond = make_bond(**kwargs)
    assert bond._get_dated_date() == kwargs.get("dated", DATED)


BOND_ARGS = bond_arguments()


@pytest.mark.parametrize("position", range(len(BOND_ARGS)))
def test_constructor_rejects_none_in_any_position(position):
    with pytest.raises(TypeError):
        rates.Bond(*replaced(BOND_ARGS, position, None))


@pytest.mark.parametrize(
    "position, wrong",
    [
        pytest.param(3, "2020-01-15", id="dated-as-string"),
        pytest.param(9, "0.05", id="coupon-as-string"),
        pytest.param(10, 3, id="int-for-quote-type"),
        pytest.param(13, "6M", id="string-for-pay-freq"),
        pytest.param(14, 4, id="int-for-yield-measure"),
    ],
)
def test_constructor_rejects_wrong_types(position, wrong):
    with pytest.raises(TypeError):
        rates.Bond(*replaced(BOND_ARGS, position, wrong))


def test_issue_date_takes_no_part_in_valuation():
    ctx = make_ctx(D(2021, 3, 15), CAL)
    late_issue = make_bond(issue=D(2030, 1, 1))
    assert late_issue._schedule(ctx) == make_bond()._schedule(ctx)
    assert late_issue._accrued_interests(ctx) == make_bond()._accrued_interests(ctx)


# --- coupon schedule ------------------------------------------------------------------------


@pytest.mark.parametrize(
    "dated, maturity, pay_freq, bdc, periods",
    [
        pytest.param(DATED, MATURITY, "6M", BDC.FOLLOWING, REFERENCE_PERIODS, id="regular-no-stub"),
        pytest.param(
            DATED, D(2023, 3, 1), "6M", BDC.FOLLOWING,
            REFERENCE_PERIODS + [(D(2023, 1, 15), D(2023, 3, 1), D(2023, 3, 1))],
            id="final-stub",
        ),
        pytest.param(
            DATED, MATURITY, "6M", BDC.PRECEEDING,
            REFERENCE_PERIODS[:3]
            + [(D(2021, 7, 15), D(2022, 1, 15), D(2022, 1, 14))]
            + [REFERENCE_PERIODS[4]]
            + [(D(2022, 7, 15), D(2023, 1, 15), D(2023, 1, 13))],
            id="preceding",
        ),
        pytest.param(
            # Every roll date is counted from 31 August: the February overflow into March
            # stays in its own period and the August dates keep day 31.
            D(2020, 8, 31), D(2022, 8, 31), "6M", BDC.FOLLOWING,
            [
                (D(2020, 8, 31), D(2021, 3, 3), D(2021, 3, 3)),
                (D(2021, 3, 3), D(2021, 8, 31), D(2021, 8, 31)),
                (D(2021, 8, 31), D(2022, 3, 3), D(2022, 3, 3)),
                (D(2022, 3, 3), D(2022, 8, 31), D(2022, 8, 31)),
            ],
            id="31-august",
        ),
        pytest.param(
            D(2020, 2, 29), D(2024, 2, 29), "1Y", BDC.FOLLOWING,
            [
                (D(2020, 2, 29), D(2021, 3, 1), D(2021, 3, 1)),
                (D(2021, 3, 1), D(2022, 3, 1), D(2022, 3, 1)),
                (D(2022, 3, 1), D(2023, 3, 1), D(2023, 3, 1)),
                (D(2023, 3, 1), D(2024, 2, 29), D(2024, 2, 29)),
            ],
            id="29-february-annual",
        ),
        pytest.param(
            D(2024, 1, 3), D(2024, 2, 7), "2W", BDC.FOLLOWING,
            [
                (D(2024, 1, 3), D(2024, 1, 17), D(2024, 1, 17)),
                (D(2024, 1, 17), D(2024, 1, 31), D(2024, 1, 31)),
                (D(2024, 1, 31), D(2024, 2, 7), D(2024, 2, 7)),
            ],
            id="weeks-with-stub",
        ),
        pytest.param(
            D(2024, 1, 3), D(2024, 1, 12), "10D", BDC.FOLLOWING,
            [(D(2024, 1, 3), D(2024, 1, 12), D(2024, 1, 12))],
            id="shorter-than-one-period-in-days",
        ),
        pytest.param(
            DATED, D(2020, 4, 15), "6M", BDC.FOLLOWING,
            [(DATED, D(2020, 4, 15), D(2020, 4, 15))],
            id="shorter-than-one-period",
        ),
    ],
)
def test_full_coupon_schedule(dated, maturity, pay_freq, bdc, periods):
    bond = make_bond(dated=dated, maturity=maturity, pay_freq=pay_freq, bdc=bdc)
    assert bond._schedule(make_ctx(D(2019, 12, 2), CAL)) == rows(periods)


def test_year_fractions_follow_the_bond_day_count():
    bond = make_bond(dcm=DCM.ACT_365F)
    assert bond._schedule(make_ctx(EARLY, CAL)) == rows(REFERENCE_PERIODS, year=365)


@pytest.mark.parametrize(
    "pay_freq",
    ["0M", "0D", "0Y", "-6M", "-1W"],
)
@pytest.mark.parametrize(
    "method", ["_schedule", "_flows", "_accrued_interests", "_dirty_price", "_yield"]
)
def test_period_that_cannot_advance_fails_at_first_schedule_build(pay_freq, method):
    bond = make_bond(pay_freq=pay_freq)
    message = (
        f"Coupon period {pay_freq} cannot generate a schedule: "
        "counts must not be negative and not all zero"
    )
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        getattr(bond, method)(make_ctx(D(2021, 3, 15), CAL))


@pytest.mark.parametrize("dated", [MATURITY, D(2023, 6, 1)], ids=["on-maturity", "after-maturity"])
@pytest.mark.parametrize("method", ["_schedule", "_flows", "_accrued_interests"])
def test_dated_date_not_before_maturity_fails_at_first_schedule_build(dated, method):
    bond = make_bond(dated=dated)
    message = "Cannot generate a coupon schedule: the dated date is not before the maturity date"
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        getattr(bond, method)(make_ctx(D(2021, 3, 15), CAL))


# --- the schedule cut at settlement and its cash flows --------------------------------------


def coupon(days):
    """The coupon of `days` under ACT/360, per unit of face value."""
    return COUPON * days / 360


@pytest.mark.parametrize(
    "settlement, periods, first_amount",
    [
        pytest.param(
            D(2021, 1, 15), REFERENCE_PERIODS[2:], coupon(181), id="on-roll-date",
        ),
        pytest.param(
            # The shortened first row still pays the whole period's coupon.
            D(2021, 3, 15),
            [(D(2021, 3, 15), D(2021, 7, 15), D(2021, 7, 15))] + REFERENCE_PERIODS[3:],
            coupon(181),
            id="inside-period",
        ),
        pytest.param(
            # Between a Saturday roll date and its Monday payment: the Saturday row is gone.
            D(2022, 1, 17),
            [(D(2022, 1, 17), D(2022, 7, 15), D(2022, 7, 15)), REFERENCE_PERIODS[5]],
            coupon(181),
            id="after-weekend-roll",
        ),
        pytest.param(DATED, REFERENCE_PERIODS, coupon(182), id="on-dated-date"),
        pytest.param(
            # The accrual runs backwards from the dated date: 44 days of negative interest.
            EARLY, REFERENCE_PERIODS, coupon(182) - coupon(44), id="before-dated-date",
        ),
    ],
)
def test_schedule_and_flows_cut_at_settlement(settlement, periods, first_amount):
    bond = make_bond()
    ctx = make_ctx(settlement, CAL)
    assert bond._get_settlement_date(ctx) == settlement
    assert bond._schedule(ctx) == rows(periods)

    flows = bond._flows(ctx)
    assert [payment for payment, _, _ in flows] == [pay for _, _, pay in periods]
    assert [time for _, time, _ in flows] == [
        pytest.approx((pay - settlement).days / 360, rel=1e-15) for _, _, pay in periods
    ]
    amounts = [amount for _, _, amount in flows]
    regular = [coupon((end - start).days) * FACE for start, end, _ in periods[1:-1]]
    last_start, last_end, _ = periods[-1]
    assert amounts == pytest.approx(
        [first_amount * FACE] + regular + [(coupon((last_end - last_start).days) + 1) * FACE],
        rel=1e-13,
    )


def test_last_period_pays_coupon_and_redemption_in_one_flow():
    settlement = D(2022, 10, 14)
    ctx = make_ctx(settlement, CAL)
    bond = make_bond(face=1000.0)
    assert bond._schedule(ctx) == rows([(settlement, MATURITY, D(2023, 1, 16))])
    [(payment, time, amount)] = bond._flows(ctx)
    assert payment == D(2023, 1, 16)
    assert time == pytest.approx(94 / 360, rel=1e-15)
    assert amount == pytest.approx((coupon(184) + 1.0) * 1000.0, rel=1e-14)


def test_settlement_on_maturity_leaves_nothing():
    bond = make_bond(dated=D(2020, 8, 31), maturity=D(2022, 8, 31))
    ctx = make_ctx(D(2022, 8, 31), CAL)
    assert bond._schedule(ctx) == []
    assert bond._flows(ctx) == []


@pytest.mark.parametrize("method", ["_schedule", "_flows"])
def test_settlement_after_maturity_is_refused(method):
    bond = make_bond(dated=D(2020, 8, 31), maturity=D(2022, 8, 31))
    with pytest.raises(RuntimeError, match="^Settlement Date is past Maturity$"):
        getattr(bond, method)(make_ctx(D(2022, 9, 1), CAL))


def test_face_value_scales_flows_only():
    ctx = make_ctx(D(2021, 3, 15), CAL)
    unit, large = make_bond(face=1.0), make_bond(face=1e6)
    assert [a * 1e6 for _, _, a in unit._flows(ctx)] == pytest.approx(
        [a for _, _, a in large._flows(ctx)], rel=1e-15
    )
    assert unit._accrued_interests(ctx) == large._accrued_interests(ctx)


# --- accrued interest -----------------------------------------------------------------------


@pytest.mark.parametrize(
    "settlement, maturity, days",
    [
        pytest.param(DATED, MATURITY, 0, id="on-dated-date"),
        pytest.param(D(2021, 1, 15), MATURITY, 0, id="on-roll-date"),
        # Two months into the January-July period.
        pytest.param(D(2021, 3, 15), MATURITY, 59, id="two-months-in"),
        # Accrual restarts at the unadjusted Saturday roll date, not at the Monday payment.
        pytest.param(D(2022, 1, 17), MATURITY, 2, id="after-weekend-roll"),
        pytest.param(EARLY, MATURITY, -44, id="before-dated-date"),
        # Past maturity: not refused, counted from the start of the last period.
        pytest.param(D(2023, 2, 1), MATURITY, 201, id="after-maturity"),
        pytest.param(D(2023, 3, 10), D(2023, 3, 1), 54, id="after-maturity-from-stub"),
    ],
)
def test_accrued_interest_from_start_of_period_holding_settlement(settlement, maturity, days):
    bond = make_bond(maturity=maturity, quote_type=QT.SPREAD)
    ctx = make_ctx(settlement, CAL)
    assert bond._accrued_interests(ctx) == pytest.approx(coupon(days), rel=1e-15, abs=1e-18)


def test_accrued_interest_after_maturity_while_the_cut_schedule_fails():
    bond = make_bond()
    ctx = make_ctx(D(2023, 2, 1), CAL)
    with pytest.raises(RuntimeError, match="^Settlement Date is past Maturity$"):
        bond._schedule(ctx)
    assert bond._accrued_interests(ctx) == pytest.approx(coupon(201), rel=1e-15)


# --- failures of the valuations -------------------------------------------------------------


@pytest.mark.parametrize(
    "method", ["_schedule", "_flows", "_accrued_interests", "_get_settlement_date"]
)
def test_missing_calendar(method):
    with pytest.raises(RuntimeError, match=missing_calendar()):
        getattr(make_bond(), method)(make_ctx(D(2021, 3, 15), "cal"))


@pytest.mark.parametrize("method", ["_schedule", "_flows", "_accrued_interests"])
def test_unknown_day_count_is_refused(method):
    with pytest.raises(ValueError, match=re.escape("Unsupported Day Count Method: 9")):
        getattr(make_bond(dcm=DCM(9)), method)(make_ctx(D(2021, 3, 15), CAL))


def test_unknown_convention_fails_only_on_a_weekend_roll_date():
    ctx = make_ctx(D(2021, 3, 15), CAL)
    # Every roll date of the 31 August bond is a weekday: the convention is never consulted.
    weekdays_only = make_bond(dated=D(2020, 8, 31), maturity=D(2022, 8, 31), bdc=BDC(9))
    assert len(weekdays_only._schedule(ctx)) == 3
    with pytest.raises(ValueError, match=re.escape("Unsupported Business Day Convention: 9")):
        make_bond(bdc=BDC(9))._schedule(ctx)


@pytest.mark.parametrize(
    "method", ["_schedule", "_flows", "_accrued_interests", "_dirty_price", "_clean_price",
               "_yield"]
)
def test_none_context_is_a_type_error(method):
    with pytest.raises(TypeError):
        getattr(make_bond(), method)(None)


# --- caches ---------------------------------------------------------------------------------


@pytest.mark.parametrize("settlement", [D(2021, 3, 15), EARLY], ids=["inside", "before-dated"])
def test_second_context_with_same_market_date_reuses_stored_rows(settlement):
    bond = make_bond()
    first = make_ctx(settlement, CAL)
    schedule, flows = bond._schedule(first), bond._flows(first)
    accrued = bond._accrued_interests(first)
    # Same market date, no calendar at all: everything comes from the caches.
    second = make_ctx(settlement)
    assert bond._schedule(second) == schedule
    assert bond._flows(second) == flows
    assert bond._accrued_interests(second) == accrued


def test_another_market_date_recomputes_and_replaces_the_entries():
    bond = make_bond()
    first, later = D(2021, 3, 15), D(2021, 9, 15)
    bond._flows(make_ctx(first, CAL))
    assert bond._schedule(make_ctx(later, CAL))[0][0] == later
    assert bond._flows(make_ctx(later, CAL))[0][0] == D(2022, 1, 17)
    # The one-entry caches now hold the later date: the first date needs its calendar again.
    for method in ["_schedule", "_flows", "_get_settlement_date"]:
        with pytest.raises(RuntimeError, match=missing_calendar()):
            getattr(bond, method)(make_ctx(first))


def test_results_are_copies_of_the_caches():
    bond = make_bond()
    ctx = make_ctx(D(2021, 3, 15), CAL)
    schedule, flows = bond._schedule(ctx), bond._flows(ctx)
    bond._schedule(ctx).clear()
    bond._flows(ctx).append(None)
    assert bond._schedule(ctx) == schedule
    assert bond._flows(ctx) == flows


def test_quote_change_keeps_schedule_and_flows():
    bond = make_bond(quote=0.99)
    ctx = make_ctx(D(2021, 3, 15), CAL)
    flows = bond._flows(ctx)
    bond._set_quote(0.01, QT.DIRTY_PRICE)
    assert bond._get_quote() == 0.01
    assert bond._get_quote_type() == QT.DIRTY_PRICE
    assert bond._flows(make_ctx(D(2021, 3, 15))) == flows
