"""Discount bills: terms, settlement, the single-period schedule and flow, price and rate."""

import re

import pytest

from tarnbeck import rates
from tarnbeck import date as tdate

from builders import BILL_MATURITY as MATURITY_90D
from builders import BDC, CAL, DCM, QT, D, bill_arguments, make_bill, make_ctx, replaced

# Tuesday; with a zero lag it is also the settlement date.
MARKET = D(2024, 1, 2)
# The reference bill matures on a Monday, 90 days after MARKET (2024 is a leap year).


@pytest.fixture
def ctx():
    return make_ctx(MARKET, CAL)


def missing_calendar(name=CAL):
    return re.escape(f"Could not find calendar {name} in calendar map")


# --- construction and accessors -------------------------------------------------------------


def test_accessors_return_the_constructor_arguments():
    bill = rates.Bill(
        "Issuer é", "USD", D(2024, 1, 5), D(2024, 7, 5), BDC.MODIFIED_FOLLOWING, DCM.ACT_365F,
        "NYC", 0.9876, QT.PRICE, 1000.0, tdate.Tenor("2D"),
    )
    assert bill._get_issuer() == "Issuer é"
    assert bill._get_currency() == "USD"
    assert bill._get_issue_date() == D(2024, 1, 5)
    assert bill._get_maturity_date() == D(2024, 7, 5)
    assert bill._get_bdc() == BDC.MODIFIED_FOLLOWING
    assert bill._get_dcm() == DCM.ACT_365F
    assert bill._get_calendar() == "NYC"
    assert bill._get_quote() == 0.9876
    assert bill._get_quote_type() == QT.PRICE
    assert isinstance(bill, rates.DebtInstrument)
    # The lag comes back as a usable tenor: two business days after a Thursday is the Monday.
    lag = bill._get_settlement_lag()
    assert isinstance(lag, tdate.Tenor)
    assert tdate.add_tenor(D(2024, 1, 4), lag, tdate.HolidayCalendar(), BDC.FOLLOWING) == D(
        2024, 1, 8
    )


def test_debt_instrument_cannot_be_built_from_python():
    with pytest.raises(TypeError):
        rates.DebtInstrument()


@pytest.mark.parametrize(
    "kwargs",
    [
        pytest.param(
            {"issue": D(2025, 1, 1), "maturity": D(2024, 1, 1)}, id="issue-after-maturity"
        ),
        pytest.param({"quote_type": QT.SPREAD}, id="spread-quote"),
        pytest.param({"quote_type": QT(9)}, id="unknown-quote-type"),
        pytest.param({"bdc": BDC(7), "dcm": DCM(9)}, id="unknown-conventions"),
        pytest.param({"dcm": DCM(10)}, id="unknown-day-count"),
    ],
)
def test_constructor_validates_nothing(kwargs):
    bill = make_bill(**kwargs)
    assert bill._get_maturity_date() == kwargs.get("maturity", MATURITY_90D)


BILL_ARGS = bill_arguments(issue=D(2024, 1, 2))


@pytest.mark.parametrize("position", range(len(BILL_ARGS)))
def test_constructor_rejects_none_in_any_position(position):
    with pytest.raises(TypeError):
        rates.Bill(*replaced(BILL_ARGS, position, None))


@pytest.mark.parametrize(
    "position, wrong",
    [
        pytest.param(2, "2024-01-02", id="date-as-string"),
        pytest.param(4, 1, id="int-for-bdc"),
        pytest.param(5, 1, id="int-for-dcm"),
        pytest.param(8, 0, id="int-for-quote-type"),
        pytest.param(10, "0D", id="string-for-tenor"),
    ],
)
def test_constructor_rejects_wrong_types(position, wrong):
    with pytest.raises(TypeError):
        rates.Bill(*replaced(BILL_ARGS, position, wrong))


def test_keyword_arguments_are_rejected(ctx):
    with pytest.raises(TypeError):
        make_bill()._price(ctx=ctx)


# --- settlement date and its cache ----------------------------------------------------------


@pytest.mark.parametrize(
    "market_date, lag, bdc, expected",
    [
        pytest.param(D(2024, 1, 2), "0D", BDC.FOLLOWING, D(2024, 1, 2), id="zero-lag"),
        # A zero lag still adjusts the market date itself.
        pytest.param(D(2024, 6, 1), "0D", BDC.FOLLOWING, D(2024, 6, 3), id="zero-lag-saturday"),
        pytest.param(D(2024, 6, 1), "0D", BDC.PRECEEDING, D(2024, 5, 31), id="zero-lag-preceding"),
        pytest.param(D(2024, 1, 4), "2D", BDC.FOLLOWING, D(2024, 1, 8), id="two-days-over-weekend"),
        pytest.param(D(2024, 8, 30), "1D", BDC.MODIFIED_FOLLOWING, D(2024, 8, 30),
                     id="modified-following-stays-in-month"),
        pytest.param(D(2024, 1, 31), "1M", BDC.NO_ADJ, D(2024, 3, 2), id="month-overflow"),
    ],
)
def test_settlement_date_is_market_date_plus_lag_adjusted(market_date, lag, bdc, expected):
    bill = make_bill(lag=lag, bdc=bdc)
    assert bill._get_settlement_date(make_ctx(market_date, CAL)) == expected


def test_settlement_date_needs_the_calendar_on_first_use():
    bill = make_bill()
    with pytest.raises(RuntimeError, match=missing_calendar()):
        bill._get_settlement_date(make_ctx(MARKET, "OTHER"))
    # The failure cached nothing: a later context without the calendar still fails.
    with pytest.raises(RuntimeError, match=missing_calendar()):
        bill._get_settlement_date(make_ctx(MARKET))


def test_settlement_cache_is_keyed_on_market_date_alone(ctx):
    bill = make_bill(lag="2D")
    assert bill._get_settlement_date(ctx) == D(2024, 1, 4)
    # Same market date, no calendar at all: answered from the cache.
    assert bill._get_settlement_date(make_ctx(MARKET)) == D(2024, 1, 4)
    # Another market date replaces the single entry...
    assert bill._get_settlement_date(make_ctx(D(2024, 1, 3), CAL)) == D(2024, 1, 5)
    # ...so the first date now needs its calendar again.
    with pytest.raises(RuntimeError, match=missing_calendar()):
        bill._get_settlement_date(make_ctx(MARKET))


def test_set_quote_replaces_quote_and_type_and_keeps_the_settlement_cache(ctx):
    bill = make_bill()
    bill._get_settlement_date(ctx)
    bill._set_quote(0.99, QT.PRICE)
    assert bill._get_quote() == 0.99
    assert bill._get_quote_type() == QT.PRICE
    assert bill._get_settlement_date(make_ctx(MARKET)) == MARKET


def test_set_quote_with_wrong_types_changes_nothing():
    bill = make_bill(quote=0.05, quote_type=QT.RATE)
    for args in [(0.9, 2), (None, QT.PRICE), (0.9, None)]:
        with pytest.raises(TypeError):
            bill._set_quote(*args)
    assert bill._get_quote() == 0.05
    assert bill._get_quote_type() == QT.RATE


# --- schedule and flows ---------------------------------------------------------------------


@pytest.mark.parametrize(
    "issue, expected_start",
    [
        pytest.param(D(2023, 10, 3), MARKET, id="issued-before-settlement"),
        pytest.param(MARKET, MARKET, id="issued-on-settlement"),
        pytest.param(D(2024, 1, 10), D(2024, 1, 10), id="issued-after-settlement"),
    ],
)
def test_period_starts_at_the_later_of_issue_and_settlement(ctx, issue, expected_start):
    bill = make_bill(issue=issue, face=250.0)
    days = (MATURITY_90D - expected_start).days
    assert bill._schedule(ctx) == [
        (expected_start, MATURITY_90D, days, pytest.approx(days / 360, abs=1e-15), MATURITY_90D)
    ]
    assert bill._flows(ctx) == [(MATURITY_90D, pytest.approx(days / 360, abs=1e-15), 250.0)]


def test_weekend_maturity_pays_next_business_day(ctx):
    saturday = D(2024, 6, 1)
    bill = make_bill(maturity=saturday, dcm=DCM.ACT_365F, face=1e6)
    [(start, end, days, year_fraction, payment)] = bill._schedule(ctx)
    assert (start, end, payment) == (MARKET, saturday, D(2024, 6, 3))
    # The accrual runs to the unadjusted Saturday, the flow's time to the Monday it is paid.
    assert days == 151
    assert year_fraction == pytest.approx(151 / 365, abs=1e-15)
    assert bill._flows(ctx) == [(D(2024, 6, 3), pytest.approx(153 / 365, abs=1e-15), 1e6)]


def test_settlement_after_maturity_runs_the_period_backwards():
    bill = make_bill(maturity=D(2023, 12, 1))
    ctx = make_ctx(MARKET, CAL)
    [(start, end, days, year_fraction, _)] = bill._schedule(ctx)
    assert (start, end, days) == (MARKET, D(2023, 12, 1), -32)
    assert year_fraction == pytest.approx(-32 / 360, abs=1e-15)
    assert bill._price(ctx) == pytest.approx(1 + 0.05 * 32 / 360, abs=1e-15)
    assert bill._price(ctx) > 1


# --- price and discount rate ----------------------------------------------------------------


@pytest.mark.parametrize("face", [1.0, 100.0, 1e6])
def test_price_from_rate_ignores_face_value(ctx, face):
    assert make_bill(face=face)._price(ctx) == pytest.approx(0.9875, abs=1e-15)


def test_discount_rate_from_price_is_quoted_on_the_price(ctx):
    bill = make_bill(quote=0.9875, quote_type=QT.PRICE)
    assert bill._discount_rate(ctx) == pytest.approx(0.0125 / (0.9875 * 0.25), rel=1e-14)
    assert bill._discount_rate(ctx) == pytest.approx(0.050633, abs=1e-6)


@pytest.mark.parametrize(
    "quote_type, method",
    [
        pytest.param(QT.PRICE, "_price", id="price-quote-price"),
        pytest.param(QT.RATE, "_discount_rate", id="rate-quote-rate"),
    ],
)
def test_quote_read_directly_needs_no_context_data(quote_type, method):
    bill = make_bill(quote=0.97, quote_type=quote_type, dcm=DCM(9))
    # No calendar and an unsupported day count: neither is touched.
    assert getattr(bill, method)(make_ctx(MARKET)) == 0.97


@pytest.mark.parametrize(
    "quote_type, method",
    [
        pytest.param(QT.RATE, "_price", id="rate-quote-price"),
        pytest.param(QT.PRICE, "_discount_rate", id="price-quote-rate"),
    ],
)
def test_derived_quote_fails_without_calendar(quote_type, method):
    bill = make_bill(quote=0.97, quote_type=quote_type)
    with pytest.raises(RuntimeError, match=missing_calendar()):
        getattr(bill, method)(make_ctx(MARKET))


@pytest.mark.parametrize("method", ["_price", "_discount_rate"])
@pytest.mark.parametrize(
    "quote_type",
    [QT.SPREAD, QT.CLEAN_PRICE, QT.DIRTY_PRICE, QT(7), QT(-1)],
    ids=["spread", "clean", "dirty", "unknown-7", "negative"],
)
def test_unsupported_quote_types_fail_before_any_date_work(method, quote_type):
    bill = make_bill(quote_type=quote_type)
    message = f"Quote Type: {int(quote_type)}not supported for Bills"
    # The context lacks the calendar: the quote type is checked first.
    with pytest.raises(RuntimeError, match=f"^{re.escape(message)}$"):
        getattr(bill, method)(make_ctx(MARKET))


# --- failures of the valuations -------------------------------------------------------------


@pytest.mark.parametrize(
    "quote_type, method",
    [
        pytest.param(None, "_schedule", id="schedule"),
        pytest.param(None, "_flows", id="flows"),
        pytest.param(QT.RATE, "_price", id="price-of-rate"),
        pytest.param(QT.PRICE, "_discount_rate", id="rate-of-price"),
    ],
)
def test_unknown_day_count_is_refused_where_a_year_fraction_is_needed(ctx, quote_type, method):
    bill = make_bill(dcm=DCM(9), quote=0.98, quote_type=quote_type or QT.RATE)
    with pytest.raises(ValueError, match=re.escape("Unsupported Day Count Method: 9")):
        getattr(bill, method)(ctx)


@pytest.mark.parametrize("method", ["_schedule", "_flows"])
def test_unknown_convention_fails_on_a_weekend_maturity(ctx, method):
    bill = make_bill(maturity=D(2024, 6, 1), bdc=BDC(7))
    with pytest.raises(ValueError, match=re.escape("Unsupported Business Day Convention: 7")):
        getattr(bill, method)(ctx)


@pytest.mark.parametrize("method", ["_schedule", "_flows"])
def test_schedule_and_flows_need_the_calendar_even_with_settlement_cached(ctx, method):
    bill = make_bill()
    bill._get_settlement_date(ctx)
    with pytest.raises(RuntimeError, match=missing_calendar()):
        getattr(bill, method)(make_ctx(MARKET))


@pytest.mark.parametrize(
    "method", ["_schedule", "_flows", "_price", "_discount_rate", "_get_settlement_date"]
)
def test_none_context_is_a_type_error(method):
    with pytest.raises(TypeError):
        getattr(make_bill(), method)(None)


def test_schedule_row_with_an_unrepresentable_date_fails_naming_it():
    # Settling a year after a 9999-06-01 trade starts the accrual in the year 10000, which
    # datetime.date cannot hold: the row, like any result, fails naming that date.
    bill = make_bill(issue=D(2020, 1, 1), maturity=D(9999, 12, 31), lag="1Y")
    with pytest.raises(OverflowError, match=r"^date 10000-06-01 is out of the range of datetime"):
        bill._schedule(make_ctx(D(9999, 6, 1), CAL))
