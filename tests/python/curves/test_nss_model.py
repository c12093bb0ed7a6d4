"""Discounting, the Nelson-Siegel-Svensson model and the abstract yield-curve face."""

import math
import pickle
import re

import pytest

from tarnbeck import rates

from builders import CONTINUOUS, NSS, SIMPLE, nss_spot_rate


# A curve with a hump and a second hump on a longer decay: every loading matters.
HUMPED = (0.03, -0.01, 0.02, 0.01, 1.5, 8.0)
# How far the model's spot rate may be from the formula written out here: its terms are rates of
# a few per cent, so another order of the same sum moves the result by a few units in the last
# place (about 1e-17); any wrong term or loading moves it by far more than this.
RATE_TOLERANCE = 1e-15


def formula(params, t):
    """The formula's spot rate, to compare a model's with (within RATE_TOLERANCE)."""
    return pytest.approx(nss_spot_rate(params, t), rel=0, abs=RATE_TOLERANCE)


def flat(rate):
    """A model whose spot rate is exactly `rate` at every t, so `_df` shows the bare discounting."""
    return NSS(rate, 0.0, 0.0, 0.0, 1.0, 1.0)


def unsupported(value):
    return f"Discounting Type: {value} is not supported"


class TestDiscountingType:
    def test_members_in_registration_order(self):
        assert list(rates.DiscountingType.__members__) == ["CONTINUOUS", "SIMPLE"]
        assert (int(SIMPLE), int(CONTINUOUS)) == (0, 1)

    def test_not_exported_into_submodule(self):
        assert not hasattr(rates, "SIMPLE")
        assert not hasattr(rates, "CONTINUOUS")

    def test_plain_int_is_not_a_discounting_type(self):
        with pytest.raises(TypeError):
            flat(0.05)._df(1.0, 1)

    def test_round_trips_through_pickle(self):
        assert pickle.loads(pickle.dumps(CONTINUOUS)) == CONTINUOUS

    def test_value_outside_members_is_constructible(self):
        assert rates.DiscountingType(2).name == "???"


class TestDiscountFactor:
    @pytest.mark.parametrize(
        "rate, t, kind, expected",
        [
            pytest.param(0.05, 2.0, SIMPLE, 0.9070294784580498, id="simple-5pc-2y"),
            pytest.param(0.05, 2.0, CONTINUOUS, 0.9048374180359595, id="continuous-5pc-2y"),
            # Annual compounding, not simple interest 1/(1 + r t) = 0.97560975...
            pytest.param(0.05, 0.5, SIMPLE, (1.0 / 1.05) ** 0.5, id="simple-half-year"),
            pytest.param(0.05, 0.5, CONTINUOUS, math.exp(-0.025), id="continuous-half-year"),
            pytest.param(0.04, 2.0, SIMPLE, (1.0 / 1.04) ** 2.0, id="simple-4pc-2y"),
            pytest.param(0.04, 2.0, CONTINUOUS, math.exp(-0.08), id="continuous-4pc-2y"),
            pytest.param(-0.01, 3.0, SIMPLE, (1.0 / 0.99) ** 3.0, id="simple-negative-rate"),
            pytest.param(-0.01, 3.0, CONTINUOUS, math.exp(0.03), id="continuous-negative-rate"),
        ],
    )
    def test_known_values(self, rate, t, kind, expected):
        assert flat(rate)._df(t, kind) == expected

    def test_simple_is_compounded_not_simple_interest(self):
        assert flat(0.05)._df(0.5, SIMPLE) != pytest.approx(1.0 / 1.025, abs=1e-6)

    @pytest.mark.parametrize("kind", [SIMPLE, CONTINUOUS], ids=["simple", "continuous"])
    @pytest.mark.parametrize("t", [0.0, 0.5, 7.0, 30.0, -2.0])
    def test_zero_rate_discounts_to_exactly_one(self, kind, t):
        assert flat(0.0)._df(t, kind) == 1.0

    @pytest.mark.parametrize(
        "kind, expected",
        [(SIMPLE, 1.05**2), (CONTINUOUS, math.exp(0.1))],
        ids=["simple", "continuous"],
    )
    def test_negative_time_grows_instead_of_discounting(self, kind, expected):
        assert flat(0.05)._df(-2.0, kind) == pytest.approx(expected, rel=1e-14)
        assert flat(0.05)._df(-2.0, kind) > 1.0

    @pytest.mark.parametrize("value", [2, 3, -1, 2**31 - 1])
    def test_unsupported_type_is_refused(self, value):
        with pytest.raises(RuntimeError, match=re.escape(unsupported(value))):
            flat(0.05)._df(1.0, rates.DiscountingType(value))


class TestYieldCurve:
    def test_has_no_constructor(self):
        with pytest.raises(TypeError, match=re.escape("No constructor defined!")):
            rates.YieldCurve()

    def test_curve_methods_live_on_the_interface(self):
        for method in ("_get_spot_rate", "_get_df", "_get_fwd", "_set_quotes"):
            assert method in vars(rates.YieldCurve)
        assert issubclass(rates.NSSBondCurve, rates.YieldCurve)


class TestModelAttributes:
    FIELDS = ("beta0", "beta1", "beta2", "beta3", "tau1", "tau2")

    def test_constructor_fills_fields_in_order(self):
        model = NSS(*HUMPED)
        assert tuple(getattr(model, field) for field in self.FIELDS) == HUMPED

    def test_ints_are_accepted_as_floats(self):
        model = NSS(1, 2, 3, 4, 5, 6)
        values = [getattr(model, field) for field in self.FIELDS]
        assert values == [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]
        assert all(type(value) is float for value in values)

    @pytest.mark.parametrize("field", FIELDS)
    def test_each_field_is_writable_and_independent(self, field):
        model = NSS(*HUMPED)
        setattr(model, field, -7.25)
        for other, original in zip(self.FIELDS, HUMPED):
            assert getattr(model, other) == (-7.25 if other == field else original)

    def test_unconstrained_values_are_stored(self):
        model = NSS(-1.0, 0.0, 0.0, 0.0, 0.0, -3.0)
        assert (model.beta0, model.tau1, model.tau2) == (-1.0, 0.0, -3.0)

    @pytest.mark.parametrize(
        "call",
        [
            pytest.param(lambda: NSS(0.03, -0.01, 0.02, 0.01, 1.5), id="five-arguments"),
            pytest.param(lambda: NSS(), id="no-arguments"),
            pytest.param(lambda: NSS(0.03, -0.01, 0.02, 0.01, 1.5, tau2=8.0), id="keyword"),
            pytest.param(lambda: NSS("0.03", -0.01, 0.02, 0.01, 1.5, 8.0), id="string"),
        ],
    )
    def test_bad_construction_is_a_type_error(self, call):
        with pytest.raises(TypeError):
            call()

    def test_no_new_attributes(self):
        with pytest.raises(AttributeError):
            NSS(*HUMPED).beta4 = 0.0

    def test_setter_takes_effect_at_once(self):
        model = NSS(*HUMPED)
        before = model._spot_rate(5.0)
        model.beta0 += 0.01
        assert model._spot_rate(5.0) == pytest.approx(before + 0.01, abs=1e-15)
        model.tau2 = 2.0
        assert model._spot_rate(5.0) == formula((0.04, -0.01, 0.02, 0.01, 1.5, 2.0), 5.0)


class TestSpotRate:
    @pytest.mark.parametrize(
        "params, t, expected",
        [
            pytest.param((0.04, 0.0, 0.0, 0.0, 1.0, 1.0), 2.0, 0.04, id="level-only"),
            pytest.param(HUMPED, 1.0, 0.0276056796012, id="humped-1y"),
            pytest.param(HUMPED, 10.0, 0.0343155520298, id="humped-10y"),
        ],
    )
    def test_known_values(self, params, t, expected):
        assert NSS(*params)._spot_rate(t) == pytest.approx(expected, abs=1e-12)

    @pytest.mark.parametrize("t", [0.25, 1.0, 3.0, 10.0, 30.0, -1.0, -0.5])
    def test_matches_the_formula(self, t):
        assert NSS(*HUMPED)._spot_rate(t) == formula(HUMPED, t)

    def test_tau1_drives_slope_and_first_hump_only(self):
        base = NSS(*HUMPED)._spot_rate(4.0)
        changed = NSS(*HUMPED)
        changed.tau1 = 3.0
        assert changed._spot_rate(4.0) == formula((0.03, -0.01, 0.02, 0.01, 3.0, 8.0), 4.0)
        # With beta1 = beta2 = 0, tau1 has no say at all.
        no_tau1_terms = (0.03, 0.0, 0.0, 0.01, 1.5, 8.0)
        other_tau1 = (0.03, 0.0, 0.0, 0.01, 9.0, 8.0)
        assert NSS(*no_tau1_terms)._spot_rate(4.0) == NSS(*other_tau1)._spot_rate(4.0)
        assert changed._spot_rate(4.0) != base

    def test_tau2_drives_second_hump_only(self):
        no_tau2_term = (0.03, -0.01, 0.02, 0.0, 1.5, 8.0)
        other_tau2 = (0.03, -0.01, 0.02, 0.0, 1.5, 0.5)
        assert NSS(*no_tau2_term)._spot_rate(4.0) == NSS(*other_tau2)._spot_rate(4.0)

    @pytest.mark.parametrize("t", [5e-324, 1e-300, 1e-17], ids=["denormal", "tiny", "1e-17"])
    def test_tiny_time_gives_the_short_rate(self, t):
        # t / tau too small to move exp(-t / tau) off 1: the loadings' limit, not 0/0 or 0.
        model = NSS(*HUMPED)
        assert model._spot_rate(t) == HUMPED[0] + HUMPED[1]
        assert model.spot_rates([t])[0] == HUMPED[0] + HUMPED[1]

    def test_long_end_approaches_level(self):
        assert NSS(*HUMPED)._spot_rate(1e6) == pytest.approx(0.03, abs=1e-6)

    def test_zero_decay_time_is_not_an_error(self):
        # t / 0 is infinite, so the tau1 loadings vanish and only the level and second hump stay.
        model = NSS(0.03, -0.01, 0.02, 0.01, 0.0, 8.0)
        x2 = 2.0 / 8.0
        expected = 0.03 + 0.01 * ((1 - math.exp(-x2)) / x2 - math.exp(-x2))
        assert model._spot_rate(2.0) == pytest.approx(expected, abs=1e-15)


class TestModelDiscountFactor:
    @pytest.mark.parametrize(
        "kind, expected",
        [(SIMPLE, 0.71362400732), (CONTINUOUS, 0.709527856996)],
        ids=["simple", "continuous"],
    )
    def test_known_values(self, kind, expected):
        assert NSS(*HUMPED)._df(10.0, kind) == pytest.approx(expected, abs=1e-11)

    @pytest.mark.parametrize("t", [0.5, 2.0, 10.0, 25.0])
    def test_uses_the_spot_rate_at_the_same_time(self, t):
        model = NSS(*HUMPED)
        rate = model._spot_rate(t)
        assert rate == formula(HUMPED, t)
        # The discount factor is made from that very rate, so it matches to the last bit.
        assert model._df(t, SIMPLE) == (1.0 / (rate + 1.0)) ** t
        assert model._df(t, CONTINUOUS) == math.exp(-rate * t)

    @pytest.mark.parametrize("value", [2, 3])
    def test_unsupported_type_is_refused(self, value):
        with pytest.raises(RuntimeError, match=re.escape(unsupported(value))):
            NSS(*HUMPED)._df(1.0, rates.DiscountingType(value))


class TestTimeZero:
    """At t = 0 every loading is 0/0; the model answers with its limit, the short rate."""

    @pytest.mark.parametrize(
        "params",
        [HUMPED, (0.05, 0.02, -0.3, 4.0, 0.7, 12.0), (0.0, 0.0, 0.0, 0.0, 1.0, 1.0)],
        ids=["humped", "steep", "neutral"],
    )
    def test_spot_rate_is_level_plus_slope(self, params):
        rate = NSS(*params)._spot_rate(0.0)
        assert not math.isnan(rate)
        assert rate == params[0] + params[1]

    def test_spot_rate_is_continuous_at_zero(self):
        model = NSS(*HUMPED)
        assert model._spot_rate(1e-6) == pytest.approx(model._spot_rate(0.0), abs=1e-7)

    @pytest.mark.parametrize("kind", [SIMPLE, CONTINUOUS], ids=["simple", "continuous"])
    @pytest.mark.parametrize(
        "params", [HUMPED, (0.05, 0.02, -0.3, 4.0, 0.7, 12.0)], ids=["humped", "steep"]
    )
    def test_discount_factor_is_exactly_one(self, params, kind):
        assert NSS(*params)._df(0.0, kind) == 1.0

    def test_negative_zero_is_zero(self):
        assert NSS(*HUMPED)._spot_rate(-0.0) == 0.03 + -0.01
