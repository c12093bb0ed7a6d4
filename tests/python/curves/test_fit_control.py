"""Control over the global fit and its uncertainty: weights, the robust fit, the parameters'
covariance and the zero rates' standard errors."""

import copy
import math
import pickle
import re

import numpy as np
import pytest

from builders import (CURVE_DATE, FACE, GLOBAL, LOCAL, NSS, curve_context, exact_market,
                      exact_price, months_after, nss_curve, nss_spot_rate)
from tarnbeck import core, rates
from tarnbeck import date as tdate

TRUTH = NSS(0.042, -0.018, 0.025, -0.01, 1.4, 9.0)
TRUTH_PARAMS = (0.042, -0.018, 0.025, -0.01, 1.4, 9.0)
# Every quarter from 3 months to 30 years.
DATES = [months_after(CURVE_DATE, months) for months in range(3, 361, 3)]
# Price errors of a few hundredths of a point, fixed so that every run fits the same quotes.
NOISE = (2e-5, -3e-5, 1e-5, 4e-4, -3e-4, 2e-4, -5e-4, 3e-4, -2e-4, 4e-4, -1e-4)


def years(day):
    return tdate.year_frac(CURVE_DATE, day, tdate.DCM.ACT_365F)


def true_rates():
    return np.array([TRUTH._spot_rate(years(day)) for day in DATES])


def fitted_rates(curve, ctx):
    return np.array([curve._get_spot_rate(ctx, day) for day in DATES])


def global_context(**options):
    return curve_context(method=GLOBAL, tolerance=1e-10, **options)


def noisy_market():
    """The exact market of TRUTH with each price (per unit of face) moved by its NOISE."""
    instruments = exact_market(TRUTH)
    for instrument, error in zip(instruments, NOISE):
        price, kind = (instrument._get_quote(), instrument._get_quote_type())
        instrument._set_quote(price + error, kind)
    return instruments


def moved_by_yield(instruments, position, shift):
    """Moves one bond's dirty price as a yield change of `shift` would, to first order."""
    bond = instruments[position]
    price, kind = (bond._get_quote(), bond._get_quote_type())
    flows = bond._flows(curve_context())
    duration = sum(t * amount * TRUTH._df(t, rates.DiscountingType.CONTINUOUS)
                   for _, t, amount in flows) / (price * FACE)
    bond._set_quote(price * (1.0 - duration * shift), kind)
    return instruments


def gradient(report):
    """J^T W e: zero at the minimum of the weighted sum of squares the report says was fitted."""
    weights = np.asarray(report.weights)
    return report.jacobian.T @ (weights**2 * np.asarray(report.price_errors))


class TestSettings:
    @pytest.mark.parametrize(
        ("options", "text"),
        [
            ({"weights": "dv01"}, "CalibrationConfig(100, 1e-06, method=CalibrationMethod.GLOBAL, "
                                  "weights='dv01')"),
            ({"robust": True}, "CalibrationConfig(100, 1e-06, method=CalibrationMethod.GLOBAL, "
                               "robust=True)"),
        ],
        ids=["weights", "robust"],
    )
    def test_options_are_part_of_the_value(self, options, text):
        config = core.CalibrationConfig(100, 1e-6, method=GLOBAL, **options)
        assert repr(config) == text
        assert pickle.loads(pickle.dumps(config)) == config
        assert copy.deepcopy(config) == config
        plain = core.CalibrationConfig(100, 1e-6, method=GLOBAL)
        assert config != plain
        assert hash(config) != hash(plain)

    def test_defaults_keep_todays_fit(self):
        config = core.CalibrationConfig(100, 1e-6, method=GLOBAL)
        assert (config.weights, config.robust) == (None, False)

    @pytest.mark.parametrize("name", ["duration", "none", "dv01"])
    def test_each_preset_is_kept(self, name):
        assert core.CalibrationConfig(100, 1e-6, method=GLOBAL, weights=name).weights == name

    @pytest.mark.parametrize(
        ("options", "error", "message"),
        [
            ({"method": GLOBAL, "weights": "yield"}, ValueError,
             "Unknown weights 'yield': expected 'duration', 'none' or 'dv01'"),
            ({"weights": "none"}, ValueError, "Weights are an option of the GLOBAL method"),
            ({"robust": True}, ValueError, "A robust fit is an option of the GLOBAL method"),
            ({"method": GLOBAL, "weights": 1.0}, TypeError, "incompatible constructor arguments"),
        ],
        ids=["unknown-preset", "local-weights", "local-robust", "number"],
    )
    def test_refused(self, options, error, message):
        with pytest.raises(error, match=re.escape(message)):
            core.CalibrationConfig(100, 1e-6, **options)

    def test_options_are_keyword_only(self):
        with pytest.raises(TypeError):
            core.CalibrationConfig(100, 1e-6, GLOBAL, None, "none")


class TestCurveWeights:
    @pytest.mark.parametrize(
        ("weights", "message"),
        [
            ([1.0] * 10, "Cannot weigh a curve with 10 weights: one is needed for each of its 11 "
                         "instruments"),
            ([1.0] * 10 + [-1.0], "Weight 10 must be a finite number of at least 0"),
            ([1.0] * 10 + [math.nan], "Weight 10 must be a finite number of at least 0"),
            ([math.inf] + [1.0] * 10, "Weight 0 must be a finite number of at least 0"),
        ],
        ids=["count", "negative", "nan", "infinite"],
    )
    def test_refused(self, weights, message):
        with pytest.raises(ValueError, match=re.escape(message)):
            nss_curve(exact_market(TRUTH), weights=weights)

    def test_local_fit_refuses_them(self):
        curve = nss_curve(exact_market(TRUTH), weights=[1.0] * 11)
        with pytest.raises(ValueError, match="Per-instrument weights are an option of the GLOBAL"):
            curve._get_spot_rate(curve_context(method=LOCAL), DATES[0])

    def test_they_travel_with_the_curve(self):
        weights = [float(k + 1) for k in range(11)]
        curve = nss_curve(exact_market(TRUTH), weights=weights)
        assert curve.weights == weights
        assert nss_curve(exact_market(TRUTH)).weights is None
        for other in (pickle.loads(pickle.dumps(curve)), copy.deepcopy(curve)):
            assert other.weights == weights
            assert other.fit_report(global_context()).weights == weights


@pytest.fixture(scope="module")
def reports():
    """Reports of the noisy market fitted under each preset (None: the default)."""
    found = {}
    for name in (None, "duration", "none", "dv01"):
        options = {} if name is None else {"weights": name}
        found[name] = nss_curve(noisy_market()).fit_report(global_context(**options))
    return found


class TestWeights:
    def test_the_default_is_inverse_duration(self, reports):
        assert reports[None].weights == reports["duration"].weights
        assert reports[None].model == reports["duration"].model

    def test_presets_relate_as_defined(self, reports):
        prices = np.asarray(reports["dv01"].market_prices)
        # 1 / (price x duration) against 1 / duration.
        assert np.asarray(reports["dv01"].weights) * prices == pytest.approx(
            reports["duration"].weights, rel=1e-12)
        assert reports["none"].weights == [1.0] * 11
        # Inverse duration falls with maturity: a 3-month bill outweighs a 30-year bond.
        assert reports["duration"].weights[0] > 3.5 > 0.1 > reports["duration"].weights[-1]

    @pytest.mark.parametrize("name", [None, "none", "dv01"])
    def test_each_fit_minimises_its_own_weighted_errors(self, reports, name):
        report = reports[name]
        assert report.converged
        scale = np.linalg.norm(report.jacobian.T @ np.abs(np.asarray(report.price_errors)))
        assert np.linalg.norm(gradient(report)) < 1e-6 * scale

    def test_the_presets_fit_differently(self, reports):
        models = [reports[name].model for name in ("duration", "none", "dv01")]
        assert models[0] != models[1] and models[0] != models[2] and models[1] != models[2]

    def test_given_weights_override_the_preset(self):
        weights = [1.0] * 11
        weights[5] = 50.0
        report = nss_curve(noisy_market(), weights=weights).fit_report(
            global_context(weights="dv01"))
        plain = nss_curve(noisy_market(), weights=[1.0] * 11).fit_report(global_context())
        assert report.weights == weights
        assert plain.weights == [1.0] * 11
        assert plain.model == nss_curve(noisy_market()).fit_report(
            global_context(weights="none")).model
        # The heavy instrument is priced closer than under equal weights.
        assert abs(report.price_errors[5]) < abs(plain.price_errors[5]) / 10

    def test_a_weight_of_zero_leaves_an_instrument_out(self):
        instruments = moved_by_yield(exact_market(TRUTH), 7, 0.0025)
        weights = [1.0] * 11
        weights[7] = 0.0
        curve = nss_curve(instruments, weights=weights)
        ctx = global_context()
        assert np.abs(fitted_rates(curve, ctx) - true_rates()).max() < 1e-7


class TestRobust:
    # The 30-year bond alone pins the long end: a fit with it left out cannot tell it is wrong.
    @pytest.mark.parametrize("position", [3, 5, 7, 9], ids=["2y", "5y", "10y", "20y"])
    def test_one_moved_quote_moves_the_rest_of_the_curve_only_without_it(self, position):
        moves = {}
        for robust in (False, True):
            curve = nss_curve(moved_by_yield(exact_market(TRUTH), position, 0.0025))
            ctx = global_context(robust=robust)
            moves[robust] = np.abs(fitted_rates(curve, ctx) - true_rates()).max()
            report = curve.fit_report(ctx)
            assert report.outliers == ([position] if robust else [])
            assert report.weights[position] == (0.0 if robust else pytest.approx(
                report.weights[position]))
        assert moves[True] < 0.5e-4
        assert moves[False] > 0.5e-4

    def test_clean_quotes_lose_no_instrument(self):
        robust = nss_curve(noisy_market()).fit_report(global_context(robust=True))
        plain = nss_curve(noisy_market()).fit_report(global_context())
        assert robust.outliers == []
        assert robust.weights == plain.weights
        assert robust.model == plain.model

    def test_never_more_than_the_fit_can_spare(self):
        # Half the bonds moved far: the fit keeps at least six instruments and half of them.
        instruments = exact_market(TRUTH)
        for position in (3, 5, 7, 9):
            moved_by_yield(instruments, position, 0.01 * (position - 5))
        report = nss_curve(instruments).fit_report(global_context(robust=True))
        kept = sum(1 for weight in report.weights if weight > 0)
        assert kept >= 6 and len(report.outliers) <= 5
        assert all(report.weights[k] == 0 for k in report.outliers)

    def test_a_robust_curve_pickles_with_its_outliers(self):
        curve = nss_curve(moved_by_yield(exact_market(TRUTH), 7, 0.0025))
        ctx = global_context(robust=True)
        curve._get_spot_rate(ctx, DATES[0])
        restored = pickle.loads(pickle.dumps(curve))
        assert restored.calibrated
        assert restored.fit_report(ctx).outliers == [7]


@pytest.fixture(scope="module")
def report(reports):
    return reports[None]


class TestUncertainty:
    def test_jacobian_matches_differences_of_model_prices(self, report):
        instruments = noisy_market()
        model = report.model
        params = [getattr(model, name)
                  for name in ("beta0", "beta1", "beta2", "beta3", "tau1", "tau2")]
        for k, value in enumerate(params):
            step = 1e-6 * max(abs(value), 1e-2)
            up, down = list(params), list(params)
            up[k] += step
            down[k] -= step
            slopes = [(exact_price(i, NSS(*up), rates.DiscountingType.CONTINUOUS)
                       - exact_price(i, NSS(*down), rates.DiscountingType.CONTINUOUS)) / (2 * step)
                      for i in instruments]
            assert report.jacobian[:, k] == pytest.approx(slopes, rel=1e-5, abs=1e-9)

    def test_covariance_by_cholesky_and_by_qr(self, report):
        jacobian = report.jacobian
        root = np.asarray(report.weights)
        residuals = root * np.asarray(report.price_errors)
        variance = residuals @ residuals / (len(residuals) - 6)
        weighted = root[:, None] * jacobian
        # Cholesky of the normal matrix.
        lower = np.linalg.cholesky(weighted.T @ weighted)
        inverse_lower = np.linalg.solve(lower, np.eye(6))
        by_cholesky = variance * inverse_lower.T @ inverse_lower
        # QR of the weighted Jacobian itself, never forming the normal matrix.
        _, upper = np.linalg.qr(weighted)
        inverse_upper = np.linalg.solve(upper, np.eye(6))
        by_qr = variance * inverse_upper @ inverse_upper.T
        assert by_cholesky == pytest.approx(by_qr, rel=1e-6)
        assert report.covariance == pytest.approx(by_qr, rel=1e-6)
        assert report.parameter_errors == pytest.approx(np.sqrt(np.diag(by_qr)), rel=1e-6)
        assert report.condition_number == pytest.approx(
            np.linalg.cond(weighted.T @ weighted), rel=1e-4)
        assert report.uncertainty_note == ""

    def test_zero_rate_errors_from_the_rates_slopes(self, report):
        model = report.model
        params = np.array([getattr(model, name)
                           for name in ("beta0", "beta1", "beta2", "beta3", "tau1", "tau2")])
        chosen = DATES[::12]
        expected = []
        for day in chosen:
            t = years(day)
            slopes = []
            for k in range(6):
                step = 1e-7 * max(abs(params[k]), 1e-2)
                up, down = params.copy(), params.copy()
                up[k] += step
                down[k] -= step
                slopes.append((nss_spot_rate(up, t) - nss_spot_rate(down, t)) / (2 * step))
            slopes = np.array(slopes)
            expected.append(math.sqrt(slopes @ report.covariance @ slopes))
        errors = report.zero_rate_errors(chosen)
        assert isinstance(errors, np.ndarray)
        assert errors == pytest.approx(expected, rel=1e-5)
        # A few basis points at most for quotes a few hundredths of a point off.
        assert 0 < errors.max() < 5e-4
        with pytest.raises(RuntimeError, match="in the past"):
            report.zero_rate_errors([months_after(CURVE_DATE, -1)])

    def test_exact_quotes_have_no_error(self):
        report = nss_curve(exact_market(TRUTH)).fit_report(global_context())
        assert report.zero_rate_errors(DATES).max() < 1e-9

    def test_fixed_decay_times_leave_only_the_betas_uncertain(self):
        report = nss_curve(noisy_market()).fit_report(global_context(fixed_taus=(1.4, 9.0)))
        assert report.uncertainty_note == ""
        assert report.parameter_errors[4:] == pytest.approx([0.0, 0.0], abs=0)
        assert np.all(report.parameter_errors[:4] > 0)
        weighted = np.asarray(report.weights)[:, None] * report.jacobian[:, :4]
        assert report.condition_number == pytest.approx(
            np.linalg.cond(weighted.T @ weighted), rel=1e-4)

    @pytest.mark.parametrize(
        ("instruments", "context", "note"),
        [
            (lambda: noisy_market()[:8], lambda: global_context(),
             "8 instruments in the fit leave 2 degrees of freedom for 6 parameters, fewer than 3"),
            (noisy_market, lambda: global_context(max_evaluations=40),
             "the fit did not converge"),
        ],
        ids=["few-instruments", "not-converged"],
    )
    def test_where_the_band_means_little_the_report_says_why(self, instruments, context, note):
        report = nss_curve(instruments()).fit_report(context())
        assert report.uncertainty_note.startswith(note)
        assert report.covariance is None and report.parameter_errors is None
        with pytest.raises(ValueError, match=re.escape(note)):
            report.zero_rate_errors(DATES[:3])

    def test_the_local_fit_is_unweighted(self):
        report = nss_curve(noisy_market(), seed=TRUTH_PARAMS).fit_report(curve_context())
        assert report.weights == [1.0] * 11
        assert report.outliers == []
        assert report.covariance.shape == (6, 6)

    def test_a_report_copies_and_pickles_whole(self, report):
        for other in (pickle.loads(pickle.dumps(report)), copy.deepcopy(report)):
            assert other.weights == report.weights
            assert np.array_equal(other.jacobian, report.jacobian)
            assert np.array_equal(other.covariance, report.covariance)
            assert other.condition_number == report.condition_number
            assert other.curve_date == CURVE_DATE
            assert np.array_equal(other.zero_rate_errors(DATES), report.zero_rate_errors(DATES))

    def test_a_report_refuses_fields_of_the_wrong_shape(self, report):
        fields = (report.method, report.converged, report.status, report.message,
                  report.evaluations, report.model, report.market_prices, report.model_prices,
                  report.price_errors, report.rms_price_error, report.max_abs_price_error)
        for keywords, message in [({"weights": [1.0]}, "weights need one number per instrument"),
                                  ({"jacobian": np.zeros((11, 5))}, "jacobian needs 6 columns"),
                                  ({"covariance": np.zeros((5, 6))}, "covariance must be 6 x 6")]:
            with pytest.raises(ValueError, match=re.escape(message)):
                rates.FitReport(*fields, **keywords)
