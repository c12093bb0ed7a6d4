"""Instruments against a curve: model prices and yields, yield residuals, Z-spreads, par yields
and key-rate durations on the curve's clock, each checked against the curve's own discount
factors, and the fit report's labels, weights and residuals."""

import collections.abc
import datetime as dt
import gc
import math
import pickle
import re
import sys

import numpy as np
import pytest

from builders import (CURVE_DATE, DCM, GLOBAL, LOCAL, NSS, QT, curve_bill, curve_bond,
                      curve_context, exact_market, months_after, nss_curve, optional)
from tarnbeck import rates
from tarnbeck import date as tdate

TRUTH = NSS(0.042, -0.018, 0.025, -0.01, 1.4, 9.0)
CONTINUOUS = rates.DiscountingType.CONTINUOUS
BP = 1e-4
DEFAULT_TENORS = ("3M", "1Y", "2Y", "5Y", "10Y", "20Y", "30Y")


def given_curve(dcm=DCM.ACT_365F, kind=CONTINUOUS, model=TRUTH):
    return rates.NSSCurve("GIVEN", CURVE_DATE, model, dcm, kind)


def curve_time(day, dcm=DCM.ACT_365F):
    return tdate.year_frac(CURVE_DATE, day, dcm)


def priced_flows(curve, instrument, dcm=DCM.ACT_365F):
    """(settlement time, settlement df, [(time, amount per unit of face, df)]) on the curve's
    clock, from the curve's own discount factors."""
    ctx = curve_context()
    settlement = instrument.settlement_date(ctx)
    rows = [(curve_time(day, dcm), amount / 100.0, curve.discount_factor(ctx, day))
            for day, _, amount in instrument.flows(ctx)]
    return curve_time(settlement, dcm), curve.discount_factor(ctx, settlement), rows


def lagged_bond(years, coupon, **terms):
    """A bond settling two days after the curve date, so that its settlement time is not zero."""
    return curve_bond(months_after(CURVE_DATE, 12 * years - 4), coupon, lag="2D", **terms)


def instruments():
    """Bills and bonds, one of them settling later than the curve date and one quoted by yield."""
    return [curve_bill(months_after(CURVE_DATE, 3)),
            curve_bill(months_after(CURVE_DATE, 12), quote=0.04, quote_type=QT.RATE),
            curve_bond(months_after(CURVE_DATE, 20), 0.03, quote=1.01),
            lagged_bond(7, 0.045, quote=0.98),
            curve_bond(months_after(CURVE_DATE, 12 * 30 - 4), 0.05, quote=0.045,
                       quote_type=QT.RATE)]


class TestModelPricesAndYields:
    @pytest.mark.parametrize("dcm", [DCM.ACT_365F, DCM.ACT_360], ids=lambda d: d.name)
    def test_model_prices_are_the_curves_discounted_flows(self, dcm):
        curve = given_curve(dcm)
        expected = []
        for instrument in instruments():
            _, settlement_df, rows = priced_flows(curve, instrument, dcm)
            expected.append(sum(amount * df for _, amount, df in rows) / settlement_df)
        got = curve.model_prices(curve_context(), instruments())
        assert isinstance(got, np.ndarray) and got.dtype == np.float64
        assert list(got) == pytest.approx(expected, rel=1e-14, abs=0)

    def test_model_yields_are_each_measure_at_the_model_price(self):
        curve = given_curve()
        held = instruments()
        ctx = curve_context()
        prices = curve.model_prices(ctx, held)
        yields = curve.model_yields(ctx, held)
        for instrument, price, model_yield in zip(held, prices, yields):
            if isinstance(instrument, rates.Bill):
                years = instrument.schedule(ctx)[0][3]
                assert model_yield == pytest.approx((1 - price) / years, rel=1e-14)
            else:
                instrument.set_quote(model_yield, QT.RATE)
                assert instrument.dirty_price(ctx) == pytest.approx(price, abs=1e-9)

    def test_an_exactly_priced_market_has_no_residual(self):
        # The curve instruments settle on the curve date and count the curve's ACT/365F, so the
        # exact market prices are the curve's model prices.
        held = exact_market(TRUTH)
        residuals = given_curve().yield_residuals(curve_context(), held)
        assert np.abs(residuals).max() <= 1e-4

    @pytest.mark.parametrize("cheapen, sign", [(-0.01, 1), (0.01, -1)], ids=["cheap", "rich"])
    def test_the_residual_is_positive_for_a_cheap_bond(self, cheapen, sign):
        curve = given_curve()
        ctx = curve_context()
        bond = curve_bond(months_after(CURVE_DATE, 56), 0.04)
        model_price = curve.model_prices(ctx, [bond])[0]
        bond.set_quote(model_price + cheapen, QT.DIRTY_PRICE)
        residual = curve.yield_residuals(ctx, [bond])[0]
        assert sign * residual > 10  # a point of price on a five-year bond is about 20 bp
        market_yield = bond.yield_(ctx)
        assert residual == pytest.approx((market_yield - curve.model_yields(ctx, [bond])[0]) / BP,
                                         abs=1e-5)

    def test_the_market_date_of_the_context_is_not_read(self):
        curve = given_curve()
        held = instruments()
        later = curve_context(market_date=CURVE_DATE + dt.timedelta(days=40))
        assert list(curve.model_yields(later, held)) == list(curve.model_yields(curve_context(),
                                                                                  held))

    @pytest.mark.parametrize("method", ["model_prices", "model_yields", "yield_residuals"])
    def test_a_failure_names_the_instrument(self, method):
        held = instruments()
        held.insert(1, curve_bill(dt.date(2024, 5, 30), issue=dt.date(2024, 1, 2)))
        with pytest.raises(RuntimeError, match="^Instrument at position 1: Cannot price an "
                                               "instrument that matured on 2024-05-30$"):
            getattr(given_curve(), method)(curve_context(), held)

    def test_a_failing_yield_names_its_position(self):
        held = instruments()
        held[2].set_quote(0.5, QT.SPREAD)
        with pytest.raises(RuntimeError, match="^Instrument at position 2: "):
            given_curve().yield_residuals(curve_context(), held)

    def test_only_instruments_are_accepted(self):
        with pytest.raises(TypeError):
            given_curve().model_prices(curve_context(), [None])


@pytest.fixture(scope="module", params=[LOCAL, GLOBAL], ids=["local", "global"])
def fitted(request):
    """A curve fitted by each method to a market two of whose quotes are off the exact prices,
    so that the residuals are not all nothing; its instruments, context and report."""
    held = exact_market(TRUTH)
    held[4].set_quote(held[4].quote - 0.004, QT.DIRTY_PRICE)
    held[7].set_quote(held[7].quote + 0.004, QT.DIRTY_PRICE)
    curve = nss_curve(held)
    ctx = curve_context(method=request.param)
    return curve, held, ctx, curve.fit_report(ctx)


class TestFitReport:
    def test_labels_are_issuer_and_maturity(self, fitted):
        _, held, _, report = fitted
        assert report.labels == [(item.issuer, item.maturity_date) for item in held]

    def test_weights_are_the_fits(self, fitted):
        _, held, ctx, report = fitted
        if report.method == LOCAL:
            assert report.weights == [1.0] * len(held)
        else:
            # Inverse durations: shorter instruments weigh more.
            assert all(w > 0 for w in report.weights)
            assert report.weights[0] > report.weights[3] > report.weights[-1]
            assert 1 / report.weights[-1] == pytest.approx(held[-1].modified_duration(ctx),
                                                           rel=0.1)

    def test_yield_residuals_are_of_the_reports_prices(self, fitted):
        curve, held, ctx, report = fitted
        for instrument, market, model, residual in zip(held, report.market_prices,
                                                       report.model_prices,
                                                       report.yield_residuals):
            if isinstance(instrument, rates.Bill):
                years = instrument.schedule(ctx)[0][3]
                expected = ((1 - market) - (1 - model)) / years / BP
                assert residual == pytest.approx(expected, rel=1e-9, abs=1e-9)
            else:
                assert math.copysign(1, residual) == math.copysign(1, model - market) or \
                    abs(residual) < 1e-6
        # The cheapened bond (its price lowered) yields more than the curve says.
        assert report.yield_residuals[4] > 0 > report.yield_residuals[7]

    def test_it_pickles_with_them(self, fitted):
        report = fitted[3]
        twin = pickle.loads(pickle.dumps(report))
        assert twin.labels == report.labels
        assert twin.weights == report.weights
        assert twin.yield_residuals == report.yield_residuals

    def test_a_frame_per_instrument(self, fitted):
        optional("pandas")
        report = fitted[3]
        frame = report.to_frame()
        assert list(frame.columns) == ["issuer", "maturity", "market_price", "model_price",
                                       "price_error", "yield_residual_bp", "weight"]
        assert list(frame["maturity"]) == [label[1] for label in report.labels]
        assert list(frame["yield_residual_bp"]) == report.yield_residuals

    def test_a_report_from_numbers_alone_has_none(self):
        report = rates.FitReport(LOCAL, True, 1, "ok", 3, TRUTH, [0.99], [0.98], [-0.01], 0.01,
                                 0.01)
        assert (report.labels, report.weights, report.yield_residuals) == ([], [], [])
        optional("pandas")
        frame = report.to_frame()
        assert frame["issuer"].isna().all() and frame["weight"].isna().all()


def test_a_global_reports_residuals_are_the_fitted_curves():
    """A global fit values on the curve's clock, so its report's residuals are the curve's."""
    held = exact_market(TRUTH)
    held[4].set_quote(held[4].quote - 0.004, QT.DIRTY_PRICE)
    curve = nss_curve(held)
    ctx = curve_context(method=GLOBAL)
    report = curve.fit_report(ctx)
    assert report.yield_residuals == pytest.approx(list(curve.yield_residuals(ctx, held)),
                                                   abs=1e-5)


def test_to_frame_without_pandas_says_what_is_missing(monkeypatch):
    report = rates.FitReport(LOCAL, True, 1, "ok", 3, TRUTH, [0.99], [0.98], [-0.01], 0.01, 0.01)
    monkeypatch.setitem(sys.modules, "pandas", None)
    with pytest.raises(ImportError, match=re.escape("tarnbeck[pandas]")):
        report.to_frame()


class TestZSpread:
    @staticmethod
    def repriced(curve, bond, spread, compounding):
        """The dirty price of the bond's flows with `spread` added to the curve's zero rates."""
        settlement_time, settlement_df, rows = priced_flows(curve, bond)
        n = 2.0

        def spreaded(df, t):
            if t == 0:
                return 1.0
            if compounding == "continuous":
                return df * math.exp(-spread * t)
            growth = df ** (-1 / (n * t))
            return (growth + spread / n) ** (-n * t)

        value = sum(amount * spreaded(df, t) for t, amount, df in rows)
        return value / spreaded(settlement_df, settlement_time)

    @pytest.mark.parametrize("compounding", ["continuous", "periodic"])
    @pytest.mark.parametrize("quote", [0.9, 1.0, 1.1, 1.6], ids=lambda q: f"dirty{q}")
    @pytest.mark.parametrize("lagged", [False, True], ids=["T+0", "T+2"])
    def test_reprices_the_market_dirty_price(self, compounding, quote, lagged):
        curve = given_curve()
        build = lagged_bond if lagged else (
            lambda years, coupon, **t: curve_bond(months_after(CURVE_DATE, 12 * years - 4),
                                                  coupon, **t))
        bond = build(12, 0.035, quote=quote)
        spread = bond.z_spread(curve_context(), curve, compounding=compounding)
        assert self.repriced(curve, bond, spread, compounding) == pytest.approx(quote, abs=1e-12)

    def test_a_bond_at_its_model_price_has_no_spread(self):
        curve = given_curve()
        bond = curve_bond(months_after(CURVE_DATE, 80), 0.04)
        bond.set_quote(curve.model_prices(curve_context(), [bond])[0], QT.DIRTY_PRICE)
        assert abs(bond.z_spread(curve_context(), curve)) <= 1e-14

    def test_a_cheaper_bond_has_a_wider_spread(self):
        curve = given_curve()
        bond = curve_bond(months_after(CURVE_DATE, 80), 0.04)
        spreads = []
        for quote in (1.05, 1.0, 0.95):
            bond.set_quote(quote, QT.DIRTY_PRICE)
            spreads.append(bond.z_spread(curve_context(), curve))
        assert spreads == sorted(spreads)

    def test_the_array_is_the_method_bond_by_bond(self):
        curve = given_curve(kind=rates.DiscountingType.SIMPLE)
        bonds = [curve_bond(months_after(CURVE_DATE, months), 0.03, quote=0.97)
                 for months in (9, 30, 100, 250)]
        ctx = curve_context()
        for compounding in ("continuous", "periodic"):
            spreads = rates.z_spreads(bonds, ctx, curve, compounding=compounding)
            assert list(spreads) == [bond.z_spread(ctx, curve, compounding=compounding)
                                     for bond in bonds]

    def test_errors_nan_gives_nan_where_no_spread_exists(self):
        curve = given_curve()
        bonds = [curve_bond(months_after(CURVE_DATE, 30), 0.03, quote=0.97),
                 curve_bond(months_after(CURVE_DATE, 30), 0.03, quote=0.0)]
        spreads = rates.z_spreads(bonds, curve_context(), curve, errors="nan")
        assert math.isfinite(spreads[0]) and math.isnan(spreads[1])
        with pytest.raises(RuntimeError, match=re.escape(
                "Bond at position 1: Cannot find a Z-spread: the dirty price is not a positive "
                "finite number")):
            rates.z_spreads(bonds, curve_context(), curve)

    def test_unknown_compounding_is_refused(self):
        bond = curve_bond(months_after(CURVE_DATE, 30), 0.03, quote=0.97)
        with pytest.raises(ValueError, match=re.escape(
                'compounding must be "continuous" or "periodic", not "annual"')):
            bond.z_spread(curve_context(), given_curve(), compounding="annual")

    def test_compounding_is_keyword_only(self):
        bond = curve_bond(months_after(CURVE_DATE, 30), 0.03, quote=0.97)
        with pytest.raises(TypeError):
            bond.z_spread(curve_context(), given_curve(), "periodic")


class TestParYields:
    MATURITIES = [months_after(CURVE_DATE, months) for months in (6, 13, 24, 60, 122, 360)]

    @pytest.mark.parametrize("frequency", [1, 2, 4, 12])
    def test_a_bond_paying_the_par_yield_is_worth_par(self, frequency):
        curve = given_curve()
        ctx = curve_context()
        yields = curve.par_yields(ctx, self.MATURITIES, frequency=frequency)
        for maturity, par in zip(self.MATURITIES, yields):
            bond = rates.Bond("PAR", "USD", CURVE_DATE, CURVE_DATE, maturity, tdate.BDC.NO_ADJ,
                              DCM.ACT_ACT, "NO_HOL", 1.0, par, QT.CLEAN_PRICE, 100.0,
                              tdate.Tenor("0D"), tdate.Tenor(f"{12 // frequency}M"),
                              rates.YieldCalcType.STREET)
            assert curve.model_prices(ctx, [bond])[0] == pytest.approx(1.0, abs=1e-14)

    def test_dates_as_a_datetime64_array(self):
        curve = given_curve()
        ctx = curve_context()
        as_array = np.array(self.MATURITIES, dtype="datetime64[D]")
        assert list(curve.par_yields(ctx, as_array)) == list(curve.par_yields(ctx,
                                                                              self.MATURITIES))

    @pytest.mark.parametrize("frequency", [0, 5, 24, -2])
    def test_a_frequency_that_is_no_coupon_cycle_is_refused(self, frequency):
        with pytest.raises(ValueError, match="frequency must be 1, 2, 3, 4, 6 or 12"):
            given_curve().par_yields(curve_context(), self.MATURITIES, frequency=frequency)

    def test_a_maturity_not_after_the_curve_date_is_refused(self):
        with pytest.raises(ValueError, match="Each maturity must be after the curve date"):
            given_curve().par_yields(curve_context(), [CURVE_DATE])


class TestKeyRateDurations:
    def test_default_tenors_and_shape(self):
        held = instruments()
        table = given_curve().key_rate_durations(curve_context(), held)
        assert table.shape == (len(held), len(DEFAULT_TENORS))
        assert np.array_equal(table, given_curve().key_rate_durations(
            curve_context(), held, tenors=DEFAULT_TENORS))
        assert np.array_equal(table, given_curve().key_rate_durations(
            curve_context(), held, tenors=[tdate.Tenor(text) for text in DEFAULT_TENORS]))

    @pytest.mark.parametrize("tenors", [DEFAULT_TENORS, ("1Y",), ("6M", "7Y"), ("2Y", "3Y", "4Y")],
                             ids=lambda t: "-".join(t))
    def test_they_sum_to_the_parallel_duration(self, tenors):
        curve = given_curve()
        held = instruments()
        table = curve.key_rate_durations(curve_context(), held, tenors=tenors)
        for instrument, row in zip(held, table):
            settlement_time, settlement_df, rows = priced_flows(curve, instrument)
            value = sum(amount * df for _, amount, df in rows)
            parallel = sum(amount * df * (t - settlement_time) for t, amount, df in rows) / value
            assert row.sum() == pytest.approx(parallel, rel=1e-12, abs=1e-12)

    def test_a_flow_between_two_keys_loads_both_linearly(self):
        curve = given_curve()
        bill = curve_bill(months_after(CURVE_DATE, 9))
        row = curve.key_rate_durations(curve_context(), [bill], tenors=("6M", "1Y"))[0]
        t = curve_time(bill.flows(curve_context())[0][0])
        t6 = curve_time(months_after(CURVE_DATE, 6))
        t12 = curve_time(months_after(CURVE_DATE, 12))
        weight = (t12 - t) / (t12 - t6)
        assert row == pytest.approx([weight * t, (1 - weight) * t], rel=1e-13)

    @pytest.mark.parametrize("tenors, message", [
        pytest.param((), "Key-rate durations need at least one key tenor", id="none"),
        pytest.param(("5Y", "2Y"), "Key tenors must give key dates that increase strictly",
                     id="unordered"),
        pytest.param(("1Y", "12M"), "Key tenors must give key dates that increase strictly",
                     id="repeated"),
    ])
    def test_tenors_that_make_no_hats_are_refused(self, tenors, message):
        with pytest.raises(ValueError, match=re.escape(message)):
            given_curve().key_rate_durations(curve_context(), instruments(), tenors=tenors)

    def test_tenors_must_be_a_sequence(self):
        with pytest.raises(TypeError, match="tenors must be a sequence"):
            given_curve().key_rate_durations(curve_context(), instruments(), tenors="1Y")

    def test_instruments_dropped_while_the_tenors_are_read_are_still_valued(self):
        """The call reads its instruments, then the tenors, whose own code may drop the only
        references to the instruments: their native values must outlive the call."""
        expected = given_curve().key_rate_durations(curve_context(), instruments(),
                                                    tenors=("1Y", "5Y"))
        held = instruments()

        class DroppingTenors(collections.abc.Sequence):
            def __len__(self):
                return 2

            def __getitem__(self, index):
                held.clear()
                gc.collect()
                return ("1Y", "5Y")[index]

        table = given_curve().key_rate_durations(curve_context(), held, tenors=DroppingTenors())
        assert held == []
        assert np.array_equal(table, expected)


def test_every_curve_answers_alike():
    """A fitted curve answers the same questions, from its fit."""
    held = exact_market(TRUTH)
    fitted = nss_curve(held)
    ctx = curve_context(method=GLOBAL)
    fitted.discount_factors(ctx, [CURVE_DATE])  # fits
    as_given = given_curve(model=fitted.model)
    for method in ("model_prices", "model_yields", "key_rate_durations"):
        assert np.array_equal(getattr(fitted, method)(ctx, held), getattr(as_given, method)(ctx,
                                                                                           held))
    assert np.array_equal(fitted.par_yields(ctx, [months_after(CURVE_DATE, 60)]),
                          as_given.par_yields(ctx, [months_after(CURVE_DATE, 60)]))
