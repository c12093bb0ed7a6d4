"""What a curve shows of its fit: its parameters, whether it is calibrated, and the report."""

import copy
import datetime
import pickle
import re

import pytest

from builders import (CURVE_CAL, CURVE_DATE, FACE, GLOBAL, LOCAL, NEUTRAL, NSS, curve_bill, curve_context,
                      exact_market, make_ctx, nss_curve)
from tarnbeck import rates
from tarnbeck import date as tdate

FIELDS = ("beta0", "beta1", "beta2", "beta3", "tau1", "tau2")
TRUTH = NSS(0.042, -0.018, 0.025, -0.01, 1.4, 9.0)
SEED = (0.03, -0.01, 0.0, 0.0, 1.0, 5.0)
A_DATE = datetime.date(2030, 6, 3)


def params(model):
    return tuple(getattr(model, field) for field in FIELDS)


def market_price(instrument, ctx):
    if isinstance(instrument, rates.Bill):
        return instrument._price(ctx)
    return instrument._dirty_price(ctx)


class TestModelAndCalibrated:
    def test_seed_before_any_fit(self):
        curve = nss_curve(exact_market(TRUTH), seed=SEED)
        assert params(curve.model) == SEED
        assert curve.calibrated is False

    def test_reading_them_does_not_calibrate(self):
        curve = nss_curve(exact_market(TRUTH), seed=SEED)
        curve.model
        curve.calibrated
        with pytest.raises(RuntimeError, match=re.escape("Calibration failed!")):
            curve._get_spot_rate(curve_context(max_evaluations=0), A_DATE)

    def test_the_fit_after_a_successful_one(self):
        curve = nss_curve(exact_market(TRUTH), seed=SEED)
        rate = curve._get_spot_rate(curve_context(), A_DATE)
        assert curve.calibrated is True
        t = tdate.year_frac(CURVE_DATE, A_DATE, tdate.DCM.ACT_365F)
        assert curve.model._spot_rate(t) == rate
        assert params(curve.model) == pytest.approx(params(TRUTH), rel=1e-3)

    def test_the_last_iterate_after_a_failed_one(self):
        curve = nss_curve(exact_market(TRUTH), seed=NEUTRAL)
        with pytest.raises(RuntimeError, match=re.escape("Calibration failed!")):
            curve._get_spot_rate(curve_context(max_evaluations=30), A_DATE)
        assert curve.calibrated is False
        assert params(curve.model) != NEUTRAL

    def test_new_quotes_reset_both(self):
        instruments = exact_market(TRUTH)
        curve = nss_curve(instruments, seed=SEED)
        curve._get_spot_rate(curve_context(), A_DATE)
        curve._set_quotes([(instruments[0]._get_quote(), rates.QuoteType.PRICE)])
        assert curve.calibrated is False
        assert params(curve.model) == NEUTRAL

    def test_model_is_a_copy(self):
        curve = nss_curve(exact_market(TRUTH), seed=SEED)
        model = curve.model
        model.beta0 = 0.5
        assert curve.model.beta0 == SEED[0]

    @pytest.mark.parametrize("name", ["model", "calibrated"])
    def test_read_only(self, name):
        curve = nss_curve(exact_market(TRUTH), seed=SEED)
        with pytest.raises(AttributeError):
            setattr(curve, name, getattr(curve, name))


class TestReport:
    @pytest.mark.parametrize("method", [LOCAL, GLOBAL], ids=["local", "global"])
    def test_numbers_against_discount_factors_and_flows(self, method):
        instruments = exact_market(TRUTH)
        # Off the truth, so that the errors are not all zero.
        instruments[4]._set_quote(instruments[4]._get_quote() + 0.002, rates.QuoteType.DIRTY_PRICE)
        curve = nss_curve(instruments, seed=SEED)
        ctx = curve_context(method=method)
        report = curve.fit_report(ctx)
        assert report.method == method
        assert report.converged is True
        assert curve.calibrated is True
        assert report.status in (1, 2, 3, 4)
        assert report.message.startswith("converged")
        assert report.evaluations > 0
        assert params(report.model) == params(curve.model)
        # Independently: market prices from the instruments, model prices as the sum of the
        # curve's own discount factors times the flows, per unit of face.
        market = [market_price(instrument, ctx) for instrument in instruments]
        model = [sum(curve._get_df(ctx, paid) * amount
                     for paid, _, amount in instrument._flows(ctx)) / FACE
                 for instrument in instruments]
        assert report.market_prices == pytest.approx(market, abs=1e-15)
        assert report.model_prices == pytest.approx(model, abs=1e-13)
        errors = [m - p for m, p in zip(model, market)]
        assert report.price_errors == pytest.approx(errors, abs=1e-13)
        assert report.rms_price_error == pytest.approx(
            (sum(e * e for e in errors) / len(errors)) ** 0.5, rel=1e-9)
        assert report.max_abs_price_error == pytest.approx(max(map(abs, errors)), rel=1e-9)
        assert report.max_abs_price_error > 1e-5

    def test_exact_prices_leave_no_error_to_the_global_fit(self):
        report = nss_curve(exact_market(TRUTH), seed=SEED).fit_report(curve_context(method=GLOBAL))
        assert report.max_abs_price_error < 1e-12

    def test_a_calibrated_curve_reports_without_refitting(self):
        curve = nss_curve(exact_market(TRUTH), seed=SEED)
        first = curve.fit_report(curve_context())
        again = curve.fit_report(curve_context(max_evaluations=0))
        assert again.converged is True
        assert (again.evaluations, again.status) == (first.evaluations, first.status)
        assert again.price_errors == first.price_errors

    # The local fit checks its limit after each trial point, as it always has, so a Jacobian's
    # six bumps may take it past; the global fit never starts what the budget cannot pay for.
    @pytest.mark.parametrize("method, most", [(LOCAL, 36), (GLOBAL, 30)], ids=["local", "global"])
    def test_a_search_that_fails_gives_a_report(self, method, most):
        curve = nss_curve(exact_market(TRUTH), seed=NEUTRAL)
        report = curve.fit_report(curve_context(method=method, max_evaluations=30))
        assert report.converged is False
        assert report.status == 5
        assert report.message == "stopped: the evaluation limit was reached"
        assert 0 < report.evaluations <= most
        assert curve.calibrated is False
        assert params(report.model) == params(curve.model)
        assert len(report.price_errors) == 11

    def test_a_direct_requote_makes_the_fit_stale_until_the_curve_refits(self):
        instruments = exact_market(TRUTH)
        curve = nss_curve(instruments, seed=SEED)
        ctx = curve_context()
        assert curve.fit_report(ctx).stale is False
        fitted = params(curve.model)
        bond = instruments[5]
        quote, kind = bond._get_quote(), bond._get_quote_type()

        bond._set_quote(quote + 0.001, kind)
        report = curve.fit_report(ctx)
        # The curve keeps its fit (it refits after _set_quotes only), and the report says so.
        assert report.stale is True
        assert (curve.calibrated, params(curve.model)) == (True, fitted)
        assert report.market_prices[5] == market_price(bond, ctx)
        assert "stale=True" in repr(report)

        bond._set_quote(quote, kind)  # back to the quote the fit was made to
        assert curve.fit_report(ctx).stale is False
        bond._set_quote(quote, rates.QuoteType.CLEAN_PRICE)  # same number, another meaning
        assert curve.fit_report(ctx).stale is True

        curve._set_quotes([])  # new quotes, even none: the curve refits to what it holds
        assert curve.calibrated is False
        assert curve.fit_report(ctx).stale is False

    def test_a_failed_search_is_reported_on_the_quotes_it_used(self):
        instruments = exact_market(TRUTH)
        curve = nss_curve(instruments, seed=NEUTRAL)
        report = curve.fit_report(curve_context(max_evaluations=30))
        assert (report.converged, report.stale) == (False, False)

    def test_too_few_instruments(self):
        report = nss_curve(exact_market(TRUTH)[:5]).fit_report(curve_context())
        assert (report.converged, report.status, report.evaluations) == (False, 0, 0)
        assert report.message.startswith("improper input")
        assert len(report.market_prices) == 5

    def test_gathering_failures_raise_as_calibration_does(self):
        instruments = exact_market(TRUTH) + [curve_bill(datetime.date(2024, 5, 31), quote=1.0)]
        matured = "Cannot calibrate to instrument 11: it matured on 2024-05-31"
        with pytest.raises(RuntimeError, match=re.escape(matured)):
            nss_curve(instruments).fit_report(curve_context())
        bare = make_ctx(CURVE_DATE, max_evaluations=100)
        with pytest.raises(RuntimeError, match=re.escape("Could not find calendar")):
            nss_curve(exact_market(TRUTH)).fit_report(bare)

    def test_lists_and_model_are_copies(self):
        curve = nss_curve(exact_market(TRUTH), seed=SEED)
        report = curve.fit_report(curve_context())
        report.price_errors.append(1.0)
        report.model.beta0 = 9.0
        assert len(report.price_errors) == 11
        assert report.model.beta0 != 9.0

    def test_fields_are_read_only(self):
        report = nss_curve(exact_market(TRUTH), seed=SEED).fit_report(curve_context())
        with pytest.raises(AttributeError):
            report.converged = False

    def test_readable_repr(self):
        report = nss_curve(exact_market(TRUTH), seed=SEED).fit_report(curve_context(method=GLOBAL))
        text = repr(report)
        assert text.startswith("FitReport(method=GLOBAL, converged=True, status=")
        assert f"evaluations={report.evaluations}" in text
        assert f"message='{report.message}'" in text
        assert "tau2=9," in text or "tau2=9)" in text
        assert "11 instruments, price errors in bp of face: rms 0.0000, largest 0.0000)" in text


# ---------------------------------------------------------------------------------------------
# A calibrated curve reports from what its fit gathered while nothing the report reads changed


def requote(bond, step=0.001, quote_type=None):
    bond._set_quote(bond._get_quote() + step, quote_type or bond._get_quote_type())


def requoted(curve, instruments, ctx):
    requote(instruments[5])
    return ctx


def requoted_and_back(curve, instruments, ctx):
    requote(instruments[5])
    curve.fit_report(ctx)
    requote(instruments[5], -0.001)
    return ctx


def same_number_other_meaning(curve, instruments, ctx):
    requote(instruments[5], 0.0, rates.QuoteType.CLEAN_PRICE)
    return ctx


def other_calendars(curve, instruments, ctx):
    # The bonds' August coupons fall on a Saturday and are paid on Monday 5 August: a holiday
    # then moves them to the Tuesday.
    closed = tdate.HolidayCalendar("CLOSED", [datetime.date(2024, 8, 5)],
                                   (tdate.Weekday.SATURDAY, tdate.Weekday.SUNDAY))
    return curve_context(calendars={CURVE_CAL: closed})


def equal_calendars_elsewhere(curve, instruments, ctx):
    return curve_context()


def nothing(curve, instruments, ctx):
    return ctx


class TestReportReuse:
    """Each report must be, bit for bit, the one a curve that gathers afresh gives: a copy of
    the curve carries its fit but nothing it gathered, so its report gathers anew."""

    @pytest.mark.parametrize("options", [{"method": LOCAL}, {"method": GLOBAL},
                                         {"method": GLOBAL, "robust": True}],
                             ids=["local", "global", "robust"])
    def test_the_first_report_after_a_fit_is_that_of_a_fresh_gathering(self, options):
        curve = nss_curve(exact_market(TRUTH), seed=SEED)
        ctx = curve_context(**options)
        curve._get_spot_rate(ctx, A_DATE)  # fits
        twin = copy.copy(curve)
        assert pickle.dumps(curve.fit_report(ctx)) == pickle.dumps(twin.fit_report(ctx))

    # None: whatever a fresh gathering gives (instruments keep the flows of a market date
    # whatever calendars they were worked out on, so other calendars may change nothing).
    @pytest.mark.parametrize("change, same_as_before", [
        pytest.param(change, same, id=change.__name__) for change, same in (
            (nothing, True),
            (equal_calendars_elsewhere, True),
            (requoted_and_back, True),
            (requoted, False),
            (same_number_other_meaning, False),
            (other_calendars, None),
        )])
    @pytest.mark.parametrize("method", [LOCAL, GLOBAL], ids=["local", "global"])
    def test_a_report_after_a_change_is_that_of_a_fresh_gathering(self, change, same_as_before,
                                                                   method):
        instruments = exact_market(TRUTH)
        curve = nss_curve(instruments, seed=SEED)
        ctx = curve_context(method=method)
        before = pickle.dumps(curve.fit_report(ctx))
        twin = copy.copy(curve)  # shares the instruments, so it sees the change too
        report_ctx = change(curve, instruments, ctx)
        after = pickle.dumps(curve.fit_report(report_ctx))
        assert after == pickle.dumps(twin.fit_report(report_ctx))
        if same_as_before is not None:
            assert (after == before) is same_as_before
        assert pickle.dumps(curve.fit_report(report_ctx)) == after  # and kept for the next one

    def test_new_quotes_through_the_curve_refit_and_report_them(self):
        instruments = exact_market(TRUTH)
        curve = nss_curve(instruments, seed=SEED)
        ctx = curve_context()
        before = curve.fit_report(ctx)
        first = instruments[0]
        curve._set_quotes([(first._get_quote() + 0.001, first._get_quote_type())])
        after = curve.fit_report(ctx)
        assert after.market_prices[0] == market_price(instruments[0], ctx)
        assert after.market_prices[0] != before.market_prices[0]
        assert (after.stale, params(after.model)) == (False, params(curve.model))
        assert params(after.model) != params(before.model)


# ---------------------------------------------------------------------------------------------
# "Calibration failed!" keeps its text and says why in its note


def nan_quote_at(position):
    instruments = exact_market(TRUTH)
    instruments[position].set_quote(float("nan"), instruments[position].quote_type)
    return instruments


@pytest.mark.parametrize(
    "instruments, max_evaluations, words",
    [
        pytest.param(lambda: [], 10_000,
                     ["LOCAL fit of 0 instruments: minimiser status 0 (improper input: fewer "
                      "instruments than the six parameters", "after 0 evaluations."],
                     id="no-instrument"),
        pytest.param(lambda: exact_market(TRUTH)[:5], 10_000,
                     ["LOCAL fit of 5 instruments: minimiser status 0 (improper input"],
                     id="five-instruments"),
        pytest.param(lambda: exact_market(TRUTH), 30,
                     ["LOCAL fit of 11 instruments", "(stopped: the evaluation limit was reached)",
                      "after 3"], id="budget-exhausted"),
        pytest.param(lambda: nan_quote_at(4), 10_000,
                     ["LOCAL fit of 11 instruments", "The quote of instrument 4 is NaN."],
                     id="nan-quote"),
    ],
)
def test_calibration_failure_says_why_in_a_note(instruments, max_evaluations, words):
    curve = nss_curve(instruments(), seed=NEUTRAL)
    with pytest.raises(RuntimeError) as raised:
        curve.spot_rate(curve_context(max_evaluations=max_evaluations), A_DATE)
    assert type(raised.value) is RuntimeError
    assert str(raised.value) == "Calibration failed!"
    [note] = raised.value.__notes__
    for text in words + ["curve.fit_report(ctx) shows the fit and each instrument's pricing error"]:
        assert text in note
    if not any("NaN" in text for text in words):
        assert "NaN" not in note


def test_calibration_failure_note_under_a_global_fit():
    curve = nss_curve(exact_market(TRUTH)[:5], seed=NEUTRAL)
    with pytest.raises(RuntimeError) as raised:
        curve.zero_rates(curve_context(method=GLOBAL), [A_DATE])
    assert str(raised.value) == "Calibration failed!"
    assert raised.value.__notes__[0].startswith("GLOBAL fit of 5 instruments: minimiser status ")
