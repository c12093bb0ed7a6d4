"""Yield risk of a bond at its own yield and measure: durations, convexity, DV01 and the yield
value of a basis point, against the measures' closed forms, against differences of the bond's
own price, and their errors. QuantLib's figures for street yields are in the oracle tests."""

import datetime as dt
import math
import re

import pytest

from tarnbeck import rates
from tarnbeck import date as tdate

from builders import CAL, make_bond, make_ctx

D = dt.date
QT = rates.QuoteType
YCT = rates.YieldCalcType
BP = 1e-4

# The reference bond: 5% semiannual, 15 January / 15 July to 2023, ACT/360, no lag.
MID = D(2021, 3, 15)
ACCRUED_MID = 0.05 * 59 / 360
YEARS_TO_MATURITY_MID = 671 / 365  # NL/365 from 15 March 2021 to 15 January 2023

MEASURES = ["modified_duration", "macaulay_duration", "convexity", "dv01", "yield_value_bp"]
ARRAYS = {"modified_duration": "modified_durations", "macaulay_duration": "macaulay_durations",
          "convexity": "convexities", "dv01": "dv01s", "yield_value_bp": "yield_values_bp"}


def measures(bond, ctx, names):
    return {name: getattr(bond, name)(ctx) for name in names}


def expected_measures(price, slope, curvature):
    return {"modified_duration": -slope / price, "convexity": curvature / price,
            "dv01": -slope * BP, "yield_value_bp": BP / -slope}


@pytest.mark.parametrize("yield_rate", [0.003, 0.041, 0.12])
def test_simple_yield_has_the_derivatives_of_its_formula(yield_rate):
    bond = make_bond(quote=yield_rate, quote_type=QT.RATE, yield_calc_type=YCT.SIMPLE_YIELD)
    inverse = 1 / YEARS_TO_MATURITY_MID
    price = ACCRUED_MID + (inverse + 0.05) / (inverse + yield_rate)
    slope = -(inverse + 0.05) / (inverse + yield_rate) ** 2
    curvature = 2 * (inverse + 0.05) / (inverse + yield_rate) ** 3
    names = ["modified_duration", "convexity", "dv01", "yield_value_bp"]
    assert measures(bond, make_ctx(MID, CAL), names) == pytest.approx(
        expected_measures(price, slope, curvature), rel=1e-13)


def test_current_yield_has_a_dv01_and_a_yield_value_of_a_basis_point():
    # Clean price 0.8 of a 5% coupon: current yield 6.25%, and the price is c / y.
    bond = make_bond(quote=0.8, yield_calc_type=YCT.CURRENT_YIELD)
    ctx = make_ctx(MID, CAL)
    current_yield = bond._yield(ctx)
    slope = -0.05 / current_yield**2
    assert measures(bond, ctx, ["dv01", "yield_value_bp"]) == pytest.approx(
        {"dv01": -slope * BP, "yield_value_bp": BP / -slope}, rel=1e-12)


# The street price as a plain sum of its flows, discounted by whole periods after the fraction
# of a period to the next coupon: four flows left at MID, 122 days to the next under ACT/360.
def street_sum(yield_rate, w=2 * 122 / 360, rows=4, coupon=0.05, n=2):
    v = 1 / (1 + yield_rate / n)
    return v**w * (sum(coupon / n * v**k for k in range(rows)) + v ** (rows - 1))


def street_derivatives(yield_rate, w=2 * 122 / 360, rows=4, coupon=0.05, n=2):
    """The street price's value, slope, curvature and PV-weighted mean time, flow by flow."""
    v = 1 / (1 + yield_rate / n)
    flows = [(coupon / n, w + k) for k in range(rows)] + [(1.0, w + rows - 1)]
    price = sum(a * v**e for a, e in flows)
    slope = sum(-a * e / n * v ** (e + 1) for a, e in flows)
    curvature = sum(a * e / n * (e + 1) / n * v ** (e + 2) for a, e in flows)
    mean_time = sum(a * e / n * v**e for a, e in flows) / price
    return price, slope, curvature, mean_time


@pytest.mark.parametrize("yield_rate", [0.00005, 0.02, 0.09])
def test_street_measures_are_those_of_the_flows(yield_rate):
    bond = make_bond(quote=yield_rate, quote_type=QT.RATE)
    price, slope, curvature, mean_time = street_derivatives(yield_rate)
    expected = expected_measures(price, slope, curvature)
    expected["macaulay_duration"] = mean_time
    assert measures(bond, make_ctx(MID, CAL), MEASURES) == pytest.approx(expected, rel=1e-13)


def test_in_the_last_period_the_macaulay_duration_is_the_time_to_maturity():
    # 14 October 2022: 93 days to the last coupon, simple interest over 2 x 93 / 360 periods.
    bond = make_bond(quote=0.04, quote_type=QT.RATE)
    ctx = make_ctx(D(2022, 10, 14), CAL)
    w = 2 * 93 / 360
    assert bond.macaulay_duration(ctx) == pytest.approx(w / 2, rel=1e-14)
    assert bond.modified_duration(ctx) == pytest.approx((w / 2) / (1 + w * 0.04 / 2), rel=1e-14)


def test_risk_is_taken_at_the_yield_of_a_price_quote():
    ctx = make_ctx(MID, CAL)
    quoted = make_bond(quote=0.97)  # clean price
    at_yield = make_bond(quote=quoted._yield(ctx), quote_type=QT.RATE)
    assert measures(quoted, ctx, MEASURES) == measures(at_yield, ctx, MEASURES)


# Odd coupon periods, final stubs and irregular first coupons: whatever form the street price
# takes, the measures are the derivatives of the bond's own price.
SHAPES = [
    pytest.param({"pay_freq": f"{months}M"}, id=f"{months}M")
    for months in (1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)
] + [
    pytest.param({"pay_freq": "6M", "maturity": D(2031, 3, 1)}, id="6M-final-stub"),
    pytest.param({"pay_freq": "7M", "maturity": D(2031, 3, 1)}, id="7M-final-stub"),
    pytest.param({"pay_freq": "1Y", "dcm": tdate.DCM.ACT_365F}, id="1Y-365"),
]


@pytest.mark.parametrize("terms", SHAPES)
@pytest.mark.parametrize("yield_rate", [0.001, 0.045])
def test_measures_are_derivatives_of_the_bond_price(terms, yield_rate):
    terms = {"maturity": D(2030, 1, 15), **terms}
    ctx = make_ctx(MID, CAL)

    def price(y):
        return make_bond(quote=y, quote_type=QT.RATE, **terms)._dirty_price(ctx)

    # Steps that keep the differences' truncation and rounding well inside the tolerances.
    p0 = price(yield_rate)
    slope = (price(yield_rate + 1e-5) - price(yield_rate - 1e-5)) / 2e-5
    curvature = (price(yield_rate + 1e-4) - 2 * p0 + price(yield_rate - 1e-4)) / 1e-8
    bond = make_bond(quote=yield_rate, quote_type=QT.RATE, **terms)
    assert bond.modified_duration(ctx) == pytest.approx(-slope / p0, rel=1e-7)
    assert bond.convexity(ctx) == pytest.approx(curvature / p0, rel=1e-5)


@pytest.mark.parametrize("terms, names, message", [
    pytest.param({"quote": 0.9, "yield_calc_type": YCT.CURRENT_YIELD},
                 ["modified_duration", "convexity"],
                 "Duration and convexity are not defined for a current yield, which measures "
                 "no time to the flows", id="current-yield"),
    pytest.param({"quote": 0.9, "yield_calc_type": YCT.SIMPLE_YIELD}, ["macaulay_duration"],
                 "Macaulay duration is defined for the compounded (STREET) yield only",
                 id="simple-yield-macaulay"),
    pytest.param({"quote": 0.04, "quote_type": QT.SPREAD}, MEASURES,
                 "Quote Type: 1not supported for Bonds", id="no-yield"),
    pytest.param({"quote": 0.04, "quote_type": QT.RATE, "pay_freq": "2W"}, MEASURES,
                 "PayFreq is not supported for Yield Componding computations",
                 id="no-street-frequency"),
])
def test_measures_without_a_meaning_are_refused(terms, names, message):
    bond = make_bond(**terms)
    for name in names:
        with pytest.raises(RuntimeError, match=f"^{re.escape(message)}$"):
            getattr(bond, name)(make_ctx(MID, CAL))


def test_nothing_left_to_receive_has_no_duration():
    # Settling on the maturity date: the price is zero at every yield.
    bond = make_bond(quote=0.04, quote_type=QT.RATE, maturity=D(2022, 7, 15))  # a Friday
    ctx = make_ctx(D(2022, 7, 15), CAL)
    assert bond.dv01(ctx) == 0.0
    for name in ["modified_duration", "macaulay_duration", "convexity"]:
        with pytest.raises(RuntimeError, match=re.escape(
                "Yield risk is not defined at a dirty price of 0.000000")):
            getattr(bond, name)(ctx)
    with pytest.raises(RuntimeError, match=re.escape(
            "Yield value of a basis point is not defined: the price does not move with the "
            "yield")):
        bond.yield_value_bp(ctx)


def book():
    bonds = []
    for years in (2, 5, 10, 30):
        maturity = D(2021 + years, 1, 15)
        bonds.append(make_bond(maturity=maturity, quote=0.985))
        bonds.append(make_bond(maturity=maturity, quote=0.041, quote_type=QT.RATE))
        bonds.append(make_bond(maturity=maturity, quote=0.97, yield_calc_type=YCT.SIMPLE_YIELD))
    return bonds


class TestArrays:
    @pytest.mark.parametrize("single, batch", ARRAYS.items(), ids=list(ARRAYS.values()))
    def test_each_element_equals_the_single_call(self, single, batch):
        ctx = make_ctx(MID, CAL)
        bonds = book()
        if single == "macaulay_duration":
            bonds = [b for b in bonds if b._get_quote() != 0.97]
        result = getattr(rates, batch)(bonds, ctx)
        assert result.dtype.name == "float64"
        assert list(result) == [getattr(bond, single)(ctx) for bond in bonds]

    @pytest.mark.parametrize("batch", ARRAYS.values())
    def test_a_failing_bond_names_its_position_or_gives_nan(self, batch):
        ctx = make_ctx(MID, CAL)
        bonds = [make_bond(quote=0.99), make_bond(quote=0.04, quote_type=QT.SPREAD)]
        with pytest.raises(RuntimeError, match=re.escape(
                "Bond at position 1: Quote Type: 1not supported for Bonds")):
            getattr(rates, batch)(bonds, ctx)
        result = getattr(rates, batch)(bonds, ctx, errors="nan")
        assert not math.isnan(result[0]) and math.isnan(result[1])

    @pytest.mark.parametrize("batch", ARRAYS.values())
    def test_errors_is_keyword_only(self, batch):
        with pytest.raises(TypeError):
            getattr(rates, batch)([make_bond()], make_ctx(MID, CAL), "nan")
