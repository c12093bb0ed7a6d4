"""The global curve fit: its settings, the shapes it recovers from exact prices, its limits."""

import csv
import math
import pickle
import re
from pathlib import Path

import pytest

from builders import (BILL_MONTHS, BOND_YEARS, CALIBRATION_FAILED, CONTINUOUS, CURVE_CAL,
                      CURVE_DATE, FACE, GLOBAL, LOCAL, NEUTRAL, NSS, SIMPLE, curve_bill,
                      curve_bond, curve_context, exact_market, exact_price, months_after,
                      nss_curve)
from tarnbeck import core, rates
from tarnbeck import date as tdate


SHAPES_FILE = Path(__file__).resolve().parents[1] / "data" / "svensson_curves.csv"


def read_shapes():
    with SHAPES_FILE.open() as rows:
        return [row for row in csv.DictReader(line for line in rows if not line.startswith("#"))]


SHAPES = read_shapes()
# Every month from 3 months to 30 years.
TENOR_DATES = [months_after(CURVE_DATE, months) for months in range(3, 361)]


PARAMETERS = ("beta0", "beta1", "beta2", "beta3", "tau1", "tau2")


def truth_of(row):
    return NSS(*(float(row[key]) for key in PARAMETERS))


def zero_rates(curve, ctx, days=TENOR_DATES):
    return [curve._get_spot_rate(ctx, day) for day in days]


def years(day):
    return tdate.year_frac(CURVE_DATE, day, tdate.DCM.ACT_365F)


class TestSettings:
    def test_members_and_values(self):
        assert list(core.CalibrationMethod.__members__) == ["LOCAL", "GLOBAL"]
        assert (int(LOCAL), int(GLOBAL)) == (0, 1)
        assert not hasattr(core, "LOCAL")

    def test_local_is_the_default(self):
        assert core.CalibrationConfig(100, 1e-6).method == LOCAL

    def test_method_is_keyword_only(self):
        assert core.CalibrationConfig(100, 1e-6, method=GLOBAL).method == GLOBAL
        with pytest.raises(TypeError):
            core.CalibrationConfig(100, 1e-6, GLOBAL)
        with pytest.raises(TypeError):
            core.CalibrationConfig(max_evaluations=100, tolerance=1e-6)

    def test_method_is_read_only(self):
        config = core.CalibrationConfig(100, 1e-6, method=GLOBAL)
        with pytest.raises(AttributeError):
            config.method = LOCAL

    def test_contexts_carry_the_method(self):
        ctx = core.EvaluationContext(CURVE_DATE, core.CalibrationConfig(5, 0.1, method=GLOBAL))
        assert ctx.get_calibration_config().method == GLOBAL

    def test_plain_int_is_not_a_method(self):
        with pytest.raises(TypeError):
            core.CalibrationConfig(100, 1e-6, method=1)

    @pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
    def test_method_round_trips_through_pickle(self, protocol):
        assert pickle.loads(pickle.dumps(GLOBAL, protocol)) == GLOBAL

    def test_unsupported_method_is_refused_at_calibration(self):
        curve = nss_curve(exact_market(truth_of(SHAPES[0])))
        with pytest.raises(ValueError, match=re.escape("Calibration Method: 7 is not supported")):
            curve._get_spot_rate(curve_context(method=core.CalibrationMethod(7)), TENOR_DATES[0])


class TestRecovery:
    @pytest.mark.parametrize("row", SHAPES, ids=[row["name"] for row in SHAPES])
    def test_recovers_every_zero_rate_within_a_tenth_of_a_basis_point(self, row):
        truth = truth_of(row)
        curve = nss_curve(exact_market(truth))
        fitted = zero_rates(curve, curve_context(method=GLOBAL))
        worst = max(abs(rate - truth._spot_rate(years(day)))
                    for rate, day in zip(fitted, TENOR_DATES))
        assert worst < 1e-5, f"largest zero-rate error {worst * 1e4:.4f} bp"

    @pytest.mark.parametrize("name", ["us-2019-inverted", "ecb-2016-negative", "long-decay"])
    def test_recovers_under_annual_compounding(self, name):
        truth = truth_of(next(row for row in SHAPES if row["name"] == name))
        curve = nss_curve(exact_market(truth, SIMPLE), kind=SIMPLE)
        for rate, day in zip(zero_rates(curve, curve_context(method=GLOBAL)), TENOR_DATES):
            assert rate == pytest.approx(truth._spot_rate(years(day)), abs=1e-5)

    def test_betas_stay_within_their_bound_even_where_the_truth_goes_beyond(self):
        # Humps 0.16 % apart in decay time with betas of -3,000 % and +2,995 %: the fit keeps
        # every beta within 10 (1,000 %) and still prices the curve's rates.
        truth = NSS(0.1587, -0.0443, -30.0, 29.95, 4.1352, 4.1352 * math.exp(-0.0016))
        curve = nss_curve(exact_market(truth))
        ctx = curve_context(method=GLOBAL)
        model = curve.fit_report(ctx).model
        assert max(abs(model.beta0), abs(model.beta1), abs(model.beta2), abs(model.beta3)) <= 10.0
        for rate, day in zip(zero_rates(curve, ctx), TENOR_DATES):
            assert rate == pytest.approx(truth._spot_rate(years(day)), abs=1e-5)

    def test_keeps_decay_times_apart_among_fits_that_price_about_as_well(self):
        # Quotes 1e-5 off the near-degenerate Fed curve, alternately up and down: the fit with
        # nearly equal decay times prices them no better than one with the two apart.
        truth = truth_of(next(row for row in SHAPES if row["name"] == "fed-1981-11-16"))
        instruments = exact_market(truth)
        for position, instrument in enumerate(instruments):
            instrument._set_quote(instrument._get_quote() + (1e-5 if position % 2 else -1e-5),
                                  instrument._get_quote_type())
        model = nss_curve(instruments).fit_report(curve_context(method=GLOBAL)).model
        assert abs(math.log(model.tau1 / model.tau2)) >= 0.1

    def test_does_better_than_the_local_fit_where_that_stops_short(self):
        # The local fit from a reasonable seed misses this 2019 curve by tens of basis points.
        truth = truth_of(next(row for row in SHAPES if row["name"] == "us-2019-inverted"))
        errors = {}
        for method in (LOCAL, GLOBAL):
            curve = nss_curve(exact_market(truth))
            fitted = zero_rates(curve, curve_context(method=method))
            errors[method] = max(abs(rate - truth._spot_rate(years(day)))
                                 for rate, day in zip(fitted, TENOR_DATES))
        assert errors[GLOBAL] < 1e-5 < 1e-3 < errors[LOCAL]

    @pytest.mark.parametrize("seed", [NEUTRAL, (0.1, 0.05, -0.2, 0.3, 25.0, 0.1)],
                             ids=["neutral", "far-off"])
    def test_whatever_the_seed(self, seed):
        truth = truth_of(next(row for row in SHAPES if row["name"] == "gilt-2011-humped"))
        curve = nss_curve(exact_market(truth), seed=seed)
        for rate, day in zip(zero_rates(curve, curve_context(method=GLOBAL)), TENOR_DATES):
            assert rate == pytest.approx(truth._spot_rate(years(day)), abs=1e-5)


class TestBehaviour:
    def test_same_inputs_give_the_same_fit(self):
        truth = truth_of(SHAPES[3])
        first = zero_rates(nss_curve(exact_market(truth)), curve_context(method=GLOBAL))
        second = zero_rates(nss_curve(exact_market(truth)), curve_context(method=GLOBAL))
        assert first == second

    # With no slope (beta1 = 0) the two humps may trade places: both orders price every quote
    # exactly, and the seed decides which one the fit returns.
    HUMPS = (0.04, 0.0, -0.02, 0.015, 1.5, 9.0)
    HUMPS_SWAPPED = (0.04, 0.0, 0.015, -0.02, 9.0, 1.5)

    @pytest.mark.parametrize("seed, expected", [
        ((0.035, 0.002, -0.015, 0.01, 1.2, 7.0), HUMPS),
        ((0.035, 0.002, 0.01, -0.015, 7.0, 1.2), HUMPS_SWAPPED),
        (HUMPS_SWAPPED, HUMPS_SWAPPED),
    ], ids=["near-first-order", "near-swapped-order", "at-swapped-order"])
    def test_of_fits_pricing_equally_well_the_one_nearest_the_seed(self, seed, expected):
        curve = nss_curve(exact_market(NSS(*self.HUMPS)), seed=seed)
        zero_rates(curve, curve_context(method=GLOBAL), TENOR_DATES[:1])
        fitted = curve.model
        assert [getattr(fitted, name) for name in PARAMETERS] == pytest.approx(expected, abs=1e-6)

    def test_refit_after_new_quotes(self):
        before, after = truth_of(SHAPES[0]), truth_of(SHAPES[1])
        instruments = exact_market(before)
        curve = nss_curve(instruments)
        zero_rates(curve, curve_context(method=GLOBAL))
        new_quotes = [(exact_price(instrument, after, CONTINUOUS), instrument._get_quote_type())
                      for instrument in instruments]
        curve._set_quotes(new_quotes)
        for rate, day in zip(zero_rates(curve, curve_context(method=GLOBAL)), TENOR_DATES):
            assert rate == pytest.approx(after._spot_rate(years(day)), abs=1e-5)

    @pytest.mark.parametrize("max_evaluations", [0, -1, 1, 20], ids=str)
    def test_too_small_a_budget_fails(self, max_evaluations):
        curve = nss_curve(exact_market(truth_of(SHAPES[0])))
        with pytest.raises(RuntimeError, match=re.escape(CALIBRATION_FAILED)):
            curve._get_spot_rate(curve_context(method=GLOBAL, max_evaluations=max_evaluations),
                                 TENOR_DATES[0])

    def test_fewer_than_six_instruments_fail(self):
        curve = nss_curve(exact_market(truth_of(SHAPES[0]))[:5])
        with pytest.raises(RuntimeError, match=re.escape(CALIBRATION_FAILED)):
            curve._get_spot_rate(curve_context(method=GLOBAL), TENOR_DATES[0])

    def test_unsupported_discounting_is_refused(self):
        curve = nss_curve(exact_market(truth_of(SHAPES[0])), kind=rates.DiscountingType(2))
        with pytest.raises(RuntimeError, match=re.escape("Discounting Type: 2 is not supported")):
            curve._get_spot_rate(curve_context(method=GLOBAL), TENOR_DATES[0])

    def test_default_fit_is_the_local_one(self):
        truth = truth_of(SHAPES[5])
        default = zero_rates(nss_curve(exact_market(truth)), curve_context())
        local = zero_rates(nss_curve(exact_market(truth)), curve_context(method=LOCAL))
        assert default == local


def treasury_conventions_market(truth):
    """Bills on ACT/360 settling two days after the curve date and bonds on ACT/ACT settling the
    next day: clocks that differ from the curve's, quoted off `truth` on their own clocks."""
    bills = [curve_bill(months_after(CURVE_DATE, months), dcm=tdate.DCM.ACT_360, lag="2D")
             for months in BILL_MONTHS]
    bonds = [curve_bond(months_after(CURVE_DATE, 12 * years - 4), 0.04, dcm=tdate.DCM.ACT_ACT,
                        lag="1D") for years in BOND_YEARS]
    return exact_market(truth, instruments=bills + bonds)


def curve_model_price(curve, ctx, instrument):
    """Sum of amount x df(payment) / df(settlement) per unit of face, from the curve's own
    discount factors, the instrument valued on the curve date."""
    flows = sum(amount * curve._get_df(ctx, paid) for paid, _, amount in instrument._flows(ctx))
    return flows / FACE / curve._get_df(ctx, instrument._get_settlement_date(ctx))


class TestCurveClock:
    @pytest.mark.parametrize("kind", [CONTINUOUS, SIMPLE], ids=["continuous", "annual"])
    @pytest.mark.parametrize("dcm", [tdate.DCM.ACT_365F, tdate.DCM.ACT_360],
                             ids=["act365f", "act360"])
    def test_model_prices_are_the_fitted_curves_own(self, dcm, kind):
        instruments = treasury_conventions_market(truth_of(SHAPES[3]))
        curve = nss_curve(instruments, kind=kind, dcm=dcm)
        ctx = curve_context(method=GLOBAL)
        report = curve.fit_report(ctx)
        assert report.converged
        expected = [curve_model_price(curve, ctx, instrument) for instrument in instruments]
        assert report.model_prices == pytest.approx(expected, rel=0, abs=1e-14)

    def test_the_local_fit_keeps_the_instruments_clocks(self):
        # On the instruments' clocks a bill's flow runs from its settlement on ACT/360, so the
        # local fit's model prices are not the curve's own: 3-month bills miss by about 1 bp.
        instruments = treasury_conventions_market(truth_of(SHAPES[3]))
        curve = nss_curve(instruments)
        ctx = curve_context(method=LOCAL)
        report = curve.fit_report(ctx)
        gaps = [abs(model - curve_model_price(curve, ctx, instrument))
                for model, instrument in zip(report.model_prices, instruments)]
        assert max(gaps[:len(BILL_MONTHS)]) > 1e-5

    @pytest.mark.parametrize("fitted, asked", [(LOCAL, GLOBAL), (GLOBAL, LOCAL)],
                             ids=["local_fit", "global_fit"])
    def test_a_report_uses_the_clock_of_its_fit(self, fitted, asked):
        curve = nss_curve(treasury_conventions_market(truth_of(SHAPES[3])))
        first = curve.fit_report(curve_context(method=fitted))
        again = curve.fit_report(curve_context(method=asked))
        assert again.method == fitted
        assert again.model_prices == first.model_prices


def fixed_context(decay_times, max_evaluations=10_000, tolerance=1e-12):
    config = core.CalibrationConfig(max_evaluations, tolerance, method=GLOBAL,
                                    fixed_taus=decay_times)
    ctx = core.EvaluationContext(CURVE_DATE, config)
    ctx.set_calendars({CURVE_CAL: tdate.HolidayCalendar()})
    return ctx


class TestFixedDecayTimes:
    def test_none_by_default(self):
        assert core.CalibrationConfig(100, 1e-6, method=GLOBAL).fixed_taus is None

    def test_a_value_with_its_decay_times(self):
        config = core.CalibrationConfig(100, 1e-6, method=GLOBAL, fixed_taus=(1.5, 8.0))
        assert config.fixed_taus == (1.5, 8.0)
        assert repr(config) == ("CalibrationConfig(100, 1e-06, method=CalibrationMethod.GLOBAL, "
                                "fixed_taus=(1.5, 8.0))")
        same = core.CalibrationConfig(100, 1e-6, method=GLOBAL, fixed_taus=[1.5, 8.0])
        assert same == config and hash(same) == hash(config)
        assert config != core.CalibrationConfig(100, 1e-6, method=GLOBAL)
        for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
            assert pickle.loads(pickle.dumps(config, protocol)) == config
        with pytest.raises(TypeError):
            core.CalibrationConfig(100, 1e-6, GLOBAL, (1.5, 8.0))

    @pytest.mark.parametrize("method, decay_times, message", [
        (LOCAL, (1.5, 8.0), "Fixed decay times are an option of the GLOBAL method"),
        (GLOBAL, (0.0, 8.0), "Fixed decay times must lie within [0.05, 100] years: got (0.0"),
        (GLOBAL, (1.5, -2.0), "Fixed decay times must lie within [0.05, 100] years: got (1.5"),
        (GLOBAL, (1.5, 101.0), "Fixed decay times must lie within [0.05, 100] years: got (1.5"),
        (GLOBAL, (float("nan"), 8.0), "Fixed decay times must lie within [0.05, 100] years"),
    ], ids=["local", "zero", "negative", "too_long", "nan"])
    def test_refused(self, method, decay_times, message):
        with pytest.raises(ValueError, match=re.escape(message)):
            core.CalibrationConfig(100, 1e-6, method=method, fixed_taus=decay_times)

    @pytest.mark.parametrize("row", SHAPES[:8], ids=[row["name"] for row in SHAPES[:8]])
    def test_recovers_the_betas_at_the_true_decay_times(self, row):
        truth = truth_of(row)
        curve = nss_curve(exact_market(truth))
        ctx = fixed_context((truth.tau1, truth.tau2))
        report = curve.fit_report(ctx)
        assert report.converged
        assert (report.model.tau1, report.model.tau2) == (truth.tau1, truth.tau2)
        # Prices are nearly linear in the betas: a handful of steps, two evaluations each.
        assert report.evaluations <= 12
        fitted = (report.model.beta0, report.model.beta1, report.model.beta2, report.model.beta3)
        assert fitted == pytest.approx((truth.beta0, truth.beta1, truth.beta2, truth.beta3),
                                       abs=1e-9)
        assert zero_rates(curve, ctx) == pytest.approx(
            [truth._spot_rate(years(day)) for day in TENOR_DATES], abs=1e-11)

    def test_holds_given_decay_times_where_others_fit_better(self):
        truth = truth_of(SHAPES[0])
        free = nss_curve(exact_market(truth)).fit_report(curve_context(method=GLOBAL))
        held = nss_curve(exact_market(truth)).fit_report(fixed_context((0.5, 20.0)))
        assert held.converged
        assert (held.model.tau1, held.model.tau2) == (0.5, 20.0)
        assert held.max_abs_price_error > free.max_abs_price_error

    def test_too_few_instruments_or_no_budget(self):
        truth = truth_of(SHAPES[0])
        for instruments, budget in ((exact_market(truth)[:5], 100), (exact_market(truth), 0)):
            report = nss_curve(instruments).fit_report(fixed_context((1.0, 5.0), budget))
            assert (report.converged, report.status, report.evaluations) == (False, 0, 0)
