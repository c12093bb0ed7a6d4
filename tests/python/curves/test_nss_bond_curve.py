"""The Nelson-Siegel-Svensson bond curve: lazy calibration, its states, quotes and ownership."""

import datetime
import gc
import re
import weakref

import pytest

from tarnbeck import rates
from tarnbeck import date as tdate

from builders import (CALIBRATION_FAILED, CONTINUOUS, CURVE_CAL, CURVE_DATE, NEUTRAL, NSS,
                      PAST_DATE, SIMPLE, TRUE_PARAMS, bill_arguments, curve_context, exact_market,
                      exact_price, make_bill, make_bond, make_ctx)

PRICE = rates.QuoteType.PRICE
CLEAN = rates.QuoteType.CLEAN_PRICE
DIRTY = rates.QuoteType.DIRTY_PRICE
ACT_365F = tdate.DCM.ACT_365F


# The curve the quotes are generated from, and a seed close enough for a tight fit.
TRUTH = NSS(*TRUE_PARAMS)
SEED = (0.03, -0.01, 0.01, 0.01, 1.0, 5.0)

BILL_MATURITIES = [datetime.date(2024, 7, 3), datetime.date(2024, 9, 3),
                   datetime.date(2024, 12, 3), datetime.date(2025, 3, 3),
                   datetime.date(2025, 6, 3)]
# (dated date, years to maturity, coupon): half start on a roll date of the curve date, half
# are part-way through a coupon period, so the accrued interest is not zero.
BOND_TERMS = [
    (datetime.date(2023, 12, 3), 2, 0.03),
    (datetime.date(2024, 3, 15), 3, 0.035),
    (datetime.date(2023, 12, 3), 5, 0.04),
    (datetime.date(2024, 3, 15), 7, 0.042),
    (datetime.date(2023, 12, 3), 10, 0.045),
    (datetime.date(2024, 3, 15), 15, 0.045),
    (datetime.date(2023, 12, 3), 20, 0.05),
    (datetime.date(2024, 3, 15), 30, 0.05),
]
QUERY_DATES = [datetime.date(2024, 9, 3)] + [datetime.date(2024 + y, 6, 3)
                                             for y in (1, 2, 3, 5, 7, 10, 15, 20, 25, 30)]


# A zero settlement lag puts every flow time on the curve's own clock (both ACT/365F).
CURVE_TERMS = {"issuer": "ISS", "dcm": ACT_365F, "calendar": CURVE_CAL}
BILL_ISSUE = datetime.date(2024, 3, 1)


def bill(maturity, quote=0.99, face=1.0, quote_type=PRICE):
    return make_bill(**CURVE_TERMS, issue=BILL_ISSUE, maturity=maturity, quote=quote,
                     quote_type=quote_type, face=face)


def bond(dated, years, coupon, quote=1.0, face=1.0, quote_type=DIRTY):
    return make_bond(**CURVE_TERMS, dated=dated, maturity=dated.replace(year=dated.year + years),
                     coupon=coupon, quote=quote, quote_type=quote_type, face=face)


class TaggedBill(rates.Bill):
    """A bill that takes attributes, such as a reference back to its curve."""


BILL_ARGUMENTS = bill_arguments(**CURVE_TERMS, issue=BILL_ISSUE, maturity=BILL_MATURITIES[0],
                                quote=0.99, quote_type=PRICE, face=1.0)


def market(kind=CONTINUOUS, face=1.0):
    """Bills quoted by price, bonds alternately by dirty and clean price, all on the true curve."""
    instruments = [bill(maturity, face=face) for maturity in BILL_MATURITIES]
    instruments += [bond(dated, years, coupon, face=face) for dated, years, coupon in BOND_TERMS]
    return exact_market(TRUTH, kind, instruments, face=face, alternate_clean=True)


def curve_on(instruments, seed=SEED, kind=CONTINUOUS, dcm=ACT_365F):
    return rates.NSSBondCurve("EUR-GOVT", CURVE_DATE, NSS(*seed), dcm, instruments, kind)


def spot_rates(curve, ctx=None):
    ctx = ctx or curve_context()
    return [curve._get_spot_rate(ctx, day) for day in QUERY_DATES]


def quotes_of(instruments):
    return [(instrument._get_quote(), instrument._get_quote_type()) for instrument in instruments]


@pytest.fixture
def instruments():
    return market()


@pytest.fixture
def fitted(instruments):
    curve = curve_on(instruments)
    curve._get_spot_rate(curve_context(), QUERY_DATES[0])
    return curve


class TestFit:
    @pytest.mark.parametrize("kind", [CONTINUOUS, SIMPLE], ids=["continuous", "simple"])
    def test_fitted_curve_reprices_every_instrument(self, kind):
        instruments = market(kind)
        curve = curve_on(instruments, kind=kind)
        ctx = curve_context()
        for instrument in instruments:
            market_price = (instrument._price(ctx) if isinstance(instrument, rates.Bill)
                            else instrument._dirty_price(ctx))
            model_price = sum(curve._get_df(ctx, paid) * amount
                              for paid, _, amount in instrument._flows(ctx))
            assert model_price == pytest.approx(market_price, abs=1e-6)

    @pytest.mark.parametrize("kind", [CONTINUOUS, SIMPLE], ids=["continuous", "simple"])
    def test_spot_rates_recover_the_true_curve(self, kind):
        curve = curve_on(market(kind), kind=kind)
        for day, rate in zip(QUERY_DATES, spot_rates(curve)):
            t = tdate.year_frac(CURVE_DATE, day, ACT_365F)
            assert rate == pytest.approx(TRUTH._spot_rate(t), abs=1e-6), day

    @pytest.mark.parametrize("kind", [CONTINUOUS, SIMPLE], ids=["continuous", "simple"])
    def test_discount_factor_follows_the_curves_discounting(self, kind):
        curve = curve_on(market(kind), kind=kind)
        day = datetime.date(2034, 6, 5)
        rate = curve._get_spot_rate(curve_context(), day)
        model = NSS(rate, 0.0, 0.0, 0.0, 1.0, 1.0)
        t = tdate.year_frac(CURVE_DATE, day, ACT_365F)
        assert curve._get_df(curve_context(), day) == model._df(t, kind)

    def test_face_value_does_not_change_the_fit(self):
        # Prices are per unit of face value; the flows they are matched to must be too.
        per_unit = spot_rates(curve_on(market(face=1.0)))
        per_hundred = spot_rates(curve_on(market(face=100.0)))
        assert per_hundred == pytest.approx(per_unit, abs=1e-9)

    def test_fits_on_the_curve_date_whatever_the_market_date(self):
        on_curve_date = spot_rates(curve_on(market()), curve_context())
        later = curve_context(market_date=datetime.date(2024, 9, 2))
        assert spot_rates(curve_on(market()), later) == on_curve_date

    def test_instrument_tuple_is_accepted(self, instruments):
        assert spot_rates(curve_on(tuple(instruments))) == spot_rates(curve_on(instruments))


class TestCurveDate:
    def test_spot_rate_on_curve_date_is_the_short_rate_limit(self, fitted):
        ctx = curve_context()
        rate = fitted._get_spot_rate(ctx, CURVE_DATE)
        next_day = fitted._get_spot_rate(ctx, CURVE_DATE + datetime.timedelta(days=1))
        assert rate == pytest.approx(TRUE_PARAMS[0] + TRUE_PARAMS[1], abs=1e-5)
        assert rate == pytest.approx(next_day, abs=1e-4)

    @pytest.mark.parametrize("kind", [CONTINUOUS, SIMPLE], ids=["continuous", "simple"])
    def test_discount_factor_on_curve_date_is_exactly_one(self, kind):
        curve = curve_on(market(kind), kind=kind)
        assert curve._get_df(curve_context(), CURVE_DATE) == 1.0

    @pytest.mark.parametrize("query", ["_get_spot_rate", "_get_df"])
    def test_date_before_curve_date_is_refused(self, fitted, query):
        with pytest.raises(RuntimeError, match=re.escape(PAST_DATE)):
            getattr(fitted, query)(curve_context(), CURVE_DATE - datetime.timedelta(days=1))

    def test_past_date_on_unfittable_curve_reports_the_calibration(self, instruments):
        curve = curve_on(instruments[:5])
        with pytest.raises(RuntimeError, match=re.escape(CALIBRATION_FAILED)):
            curve._get_spot_rate(curve_context(), datetime.date(2020, 1, 1))


class TestCalibrationState:
    def test_fitted_curve_answers_without_refitting(self, fitted):
        before = spot_rates(fitted)
        dfs = [fitted._get_df(curve_context(), day) for day in QUERY_DATES]
        # A refit under either of these would fail or move: the fit is simply reused.
        for ctx in (curve_context(max_evaluations=0),
                    curve_context(market_date=datetime.date(2025, 1, 6))):
            assert spot_rates(fitted, ctx) == before
            assert [fitted._get_df(ctx, day) for day in QUERY_DATES] == dfs

    def test_set_quotes_refits_from_neutral_seed(self, instruments, fitted):
        fitted._set_quotes(quotes_of(instruments))
        with pytest.raises(RuntimeError, match=re.escape(CALIBRATION_FAILED)):
            fitted._get_spot_rate(curve_context(max_evaluations=0), QUERY_DATES[0])
        assert spot_rates(fitted) == spot_rates(curve_on(instruments, seed=NEUTRAL))

    def test_empty_quote_list_still_resets(self, instruments, fitted):
        fitted._set_quotes([])
        assert quotes_of(instruments) == quotes_of(market())
        with pytest.raises(RuntimeError, match=re.escape(CALIBRATION_FAILED)):
            fitted._get_spot_rate(curve_context(max_evaluations=0), QUERY_DATES[0])
        assert spot_rates(fitted) == spot_rates(curve_on(instruments, seed=NEUTRAL))

    def test_instrument_quote_change_does_not_reset_the_fit(self, instruments, fitted):
        before = spot_rates(fitted)
        instruments[7]._set_quote(0.5, DIRTY)
        assert spot_rates(fitted, curve_context(max_evaluations=0)) == before

    def test_failed_search_resumes_from_its_last_iterate(self, instruments):
        # Thirty evaluations cannot reach convergence from the neutral seed in one go, but each
        # attempt starts where the previous one stopped, so repeated queries get there.
        tight = curve_context(max_evaluations=30)
        curve = curve_on(instruments, seed=NEUTRAL)
        failures = 0
        while True:
            try:
                rate = curve._get_spot_rate(tight, QUERY_DATES[5])
                break
            except RuntimeError as error:
                assert str(error) == CALIBRATION_FAILED
                failures += 1
                assert failures < 200, "the search never progressed across attempts"
        assert failures > 1
        assert rate == pytest.approx(spot_rates(curve_on(instruments))[5], abs=1e-3)
        # Now fitted: the tight limit is no longer consulted.
        assert curve._get_spot_rate(curve_context(max_evaluations=0), QUERY_DATES[5]) == rate

    def test_failed_search_keeps_its_iterate_not_the_seed(self, instruments):
        interrupted = curve_on(instruments, seed=NEUTRAL)
        with pytest.raises(RuntimeError, match=re.escape(CALIBRATION_FAILED)):
            interrupted._get_spot_rate(curve_context(max_evaluations=30), QUERY_DATES[0])
        fresh = spot_rates(curve_on(instruments, seed=NEUTRAL))
        assert spot_rates(interrupted) != fresh

    def test_pricing_failure_leaves_the_seed_untouched(self, instruments):
        instruments[2]._set_quote(0.98, CLEAN)
        curve = curve_on(instruments)
        with pytest.raises(RuntimeError, match=re.escape("Quote Type: 3not supported for Bills")):
            curve._get_spot_rate(curve_context(), QUERY_DATES[0])
        instruments[2]._set_quote(exact_price(instruments[2], TRUTH, CONTINUOUS, 1.0), PRICE)
        assert spot_rates(curve) == spot_rates(curve_on(instruments))

    def test_missing_calendar_passes_through(self, instruments):
        bare = make_ctx(CURVE_DATE)
        with pytest.raises(RuntimeError,
                           match=re.escape("Could not find calendar NO_HOL in calendar map")):
            curve_on(instruments)._get_df(bare, QUERY_DATES[0])

    def test_unsupported_curve_day_count_fails_only_the_query(self, instruments):
        curve = curve_on(instruments, dcm=tdate.DCM(9))
        message = "Unsupported Day Count Method: 9"
        with pytest.raises(ValueError, match=re.escape(message)):
            curve._get_spot_rate(curve_context(), QUERY_DATES[0])
        # The fit itself succeeded and is kept: no refit is attempted.
        with pytest.raises(ValueError, match=re.escape(message)):
            curve._get_df(curve_context(max_evaluations=0), QUERY_DATES[0])


class TestCalibrationFailures:
    @pytest.mark.parametrize("query", ["_get_spot_rate", "_get_df"])
    @pytest.mark.parametrize(
        "count, max_evaluations",
        [
            pytest.param(5, 10_000, id="five-instruments"),
            pytest.param(0, 10_000, id="no-instruments"),
            pytest.param(13, 0, id="no-evaluations"),
            pytest.param(13, -1, id="negative-evaluations"),
        ],
    )
    def test_calibration_failed(self, instruments, query, count, max_evaluations):
        curve = curve_on(instruments[:count])
        with pytest.raises(RuntimeError, match=re.escape(CALIBRATION_FAILED)):
            getattr(curve, query)(curve_context(max_evaluations=max_evaluations), QUERY_DATES[0])

    @pytest.mark.parametrize(
        "seed",
        [
            pytest.param((float("nan"), 0.0, 0.0, 0.0, 1.0, 1.0), id="nan"),
            pytest.param((0.0, 0.0, 0.0, 0.0, float("inf"), 1.0), id="infinite-tau"),
            pytest.param((0.03, -0.01, 0.01, 0.01, -1.0, 5.0), id="negative-tau"),
        ],
    )
    def test_search_ending_on_non_finite_numbers_fails(self, instruments, seed):
        # The minimiser may stop "converged" on NaN residuals; that is no fit to answer from.
        curve = curve_on(instruments, seed=seed)
        with pytest.raises(RuntimeError, match=re.escape(CALIBRATION_FAILED)):
            curve._get_spot_rate(curve_context(), QUERY_DATES[0])

    def test_six_instruments_are_enough(self, instruments):
        rate = curve_on(instruments[:6])._get_spot_rate(curve_context(), QUERY_DATES[0])
        assert rate == pytest.approx(0.03, abs=0.01)

    @pytest.mark.parametrize("query", ["_get_spot_rate", "_get_df"])
    @pytest.mark.parametrize("value", [2, -1])
    def test_unsupported_discounting(self, instruments, query, value):
        curve = curve_on(instruments, kind=rates.DiscountingType(value))
        message = f"Discounting Type: {value} is not supported"
        with pytest.raises(RuntimeError, match=re.escape(message)):
            getattr(curve, query)(curve_context(), QUERY_DATES[0])

    def test_missing_instrument_is_unsupported(self, instruments):
        curve = curve_on(instruments[:3] + [None] + instruments[3:])
        with pytest.raises(RuntimeError, match=re.escape("Unsupported instrument type")):
            curve._get_spot_rate(curve_context(), QUERY_DATES[0])

    @pytest.mark.parametrize(
        "position, replacement",
        [
            pytest.param(2, bill(BILL_MATURITIES[2], face=0.0), id="bill"),
            pytest.param(9, bond(*BOND_TERMS[4], face=0.0), id="bond"),
        ],
    )
    def test_zero_face_value_is_refused(self, instruments, position, replacement):
        instruments[position] = replacement
        message = f"Cannot calibrate to instrument {position}: its face value is zero"
        with pytest.raises(RuntimeError, match=re.escape(message)):
            curve_on(instruments)._get_spot_rate(curve_context(), QUERY_DATES[0])


class TestSetQuotes:
    def test_writes_into_the_callers_instruments(self, instruments, fitted):
        untouched = quotes_of(instruments)[1:]
        fitted._set_quotes([(0.97, PRICE)])
        assert quotes_of(instruments)[0] == (0.97, PRICE)
        assert quotes_of(instruments)[1:] == untouched

    def test_writes_every_pair_in_order(self, instruments, fitted):
        new_quotes = [(0.9 + position / 100, CLEAN if position % 2 else DIRTY)
                      for position in range(len(instruments))]
        fitted._set_quotes(new_quotes)
        assert quotes_of(instruments) == new_quotes

    def test_int_quote_is_taken_as_float(self, instruments, fitted):
        fitted._set_quotes([(1, PRICE)])
        assert instruments[0]._get_quote() == 1.0

    def test_more_pairs_than_instruments_change_nothing(self, instruments, fitted):
        before, rates_before = quotes_of(instruments), spot_rates(fitted)
        too_many = [(0.95, PRICE)] * (len(instruments) + 1)
        message = f"Cannot set {len(too_many)} quotes on a curve of {len(instruments)} instruments"
        with pytest.raises(ValueError, match=re.escape(message)):
            fitted._set_quotes(too_many)
        assert quotes_of(instruments) == before
        # Still fitted: the rejected call did not reset the curve either.
        assert spot_rates(fitted, curve_context(max_evaluations=0)) == rates_before

    def test_pair_aimed_at_missing_instrument_changes_nothing(self, instruments):
        curve = curve_on(instruments[:2] + [None] + instruments[2:])
        before = quotes_of(instruments)
        message = "Cannot set quote 2: the curve has no instrument at that position"
        with pytest.raises(ValueError, match=re.escape(message)):
            curve._set_quotes([(0.95, PRICE)] * 3)
        assert quotes_of(instruments) == before
        # A list that stops short of the empty entry is fine.
        curve._set_quotes([(0.95, PRICE)] * 2)
        assert quotes_of(instruments)[:2] == [(0.95, PRICE)] * 2

    @pytest.mark.parametrize(
        "bad_quotes",
        [
            pytest.param([(0.95, PRICE), (0.96,)], id="short-pair"),
            pytest.param([(0.95, PRICE), (0.96, PRICE, 1)], id="long-pair"),
            pytest.param([(0.95, PRICE), (0.96, 2)], id="int-quote-type"),
            pytest.param([(0.95, PRICE), (None, PRICE)], id="none-quote"),
            pytest.param("quotes", id="string"),
        ],
    )
    def test_ill_formed_list_is_rejected_before_any_change(self, instruments, fitted, bad_quotes):
        before = quotes_of(instruments)
        with pytest.raises(TypeError):
            fitted._set_quotes(bad_quotes)
        assert quotes_of(instruments) == before


class TestOwnership:
    def test_model_is_copied_at_construction(self, instruments):
        seed = NSS(*SEED)
        curve = rates.NSSBondCurve("EUR-GOVT", CURVE_DATE, seed, ACT_365F, instruments, CONTINUOUS)
        seed.beta0, seed.tau1 = 0.5, 40.0
        assert spot_rates(curve) == spot_rates(curve_on(instruments))

    def test_calibration_does_not_write_back_into_the_model(self, instruments):
        seed = NSS(*SEED)
        curve = rates.NSSBondCurve("EUR-GOVT", CURVE_DATE, seed, ACT_365F, instruments, CONTINUOUS)
        spot_rates(curve)
        assert (seed.beta0, seed.beta1, seed.beta2, seed.beta3, seed.tau1, seed.tau2) == SEED

    def test_curve_outlives_the_callers_list(self, instruments):
        curve = curve_on(list(instruments))
        gc.collect()
        curve._set_quotes([(0.97, PRICE), (0.96, PRICE)])
        assert quotes_of(instruments)[:2] == [(0.97, PRICE), (0.96, PRICE)]

    def test_curve_outlives_the_callers_instruments(self):
        expected = spot_rates(curve_on(market()))
        instruments = market()
        curve = curve_on(instruments)
        del instruments
        gc.collect()
        # Fresh objects of the same kinds would reuse freed memory if the curve's were gone.
        decoys = market(SIMPLE) + market(SIMPLE)
        assert spot_rates(curve) == expected
        curve._set_quotes([(0.99, PRICE)])
        gc.collect()
        twin = market()
        twin[0]._set_quote(0.99, PRICE)
        assert spot_rates(curve) == spot_rates(curve_on(twin, seed=NEUTRAL))
        del decoys

    def test_cycle_through_the_curve_is_collected(self):
        # An instrument that refers back to the curve holding it forms a cycle; the collector
        # must see the curve's references to free it.
        tagged = TaggedBill(*BILL_ARGUMENTS)
        curve = curve_on(market() + [tagged])
        tagged.curve = curve
        alive = weakref.ref(tagged)
        del tagged, curve
        gc.collect()
        assert alive() is None

    def test_collector_running_while_curves_are_built(self):
        # With the collector triggered on every allocation it visits curves that are only
        # half-built (allocated, not yet initialised), and collects cycles as they form.
        class TaggedCurve(rates.NSSBondCurve):
            pass

        thresholds = gc.get_threshold()
        gc.set_threshold(1, 1, 1)
        try:
            for curve_type in (rates.NSSBondCurve, TaggedCurve) * 10:
                tagged = TaggedBill(*BILL_ARGUMENTS)
                curve = curve_type("EUR-GOVT", CURVE_DATE, NSS(*SEED), ACT_365F,
                                   [tagged, None] + market(), CONTINUOUS)
                tagged.curve = curve
                alive = weakref.ref(tagged)
                curve._set_quotes([(0.99, PRICE)])
                del tagged, curve
                gc.collect()
                assert alive() is None
        finally:
            gc.set_threshold(*thresholds)
