"""A zero curve from given Nelson-Siegel-Svensson parameters: the model's answers on the curve's
clock, QuantLib's fitted-bond curve with the same fixed parameters, its refusals, pickling."""

import copy
import datetime as dt
import math
import pickle
import re

import numpy as np
import pytest

from tarnbeck import rates
from tarnbeck import date as tdate

from builders import make_ctx, optional

D = dt.date
CURVE_DATE = D(2026, 12, 15)
PARAMETERS = (0.04, -0.015, 0.01, -0.02, 1.7, 9.0)
DATES = [CURVE_DATE + dt.timedelta(days=days) for days in (1, 45, 200, 700, 3000, 11000)]
CONTINUOUS = rates.DiscountingType.CONTINUOUS


def nss_curve(parameters=PARAMETERS, dcm=tdate.DCM.ACT_365F, kind=CONTINUOUS):
    return rates.NSSCurve("FED", CURVE_DATE, rates.NielsonSiegelSvenssonModel(*parameters), dcm,
                          kind)


@pytest.mark.parametrize("kind", list(rates.DiscountingType.__members__.values()),
                         ids=lambda kind: kind.name)
@pytest.mark.parametrize("dcm", [tdate.DCM.ACT_365F, tdate.DCM.ACT_360, tdate.DCM.ACT_ACT],
                         ids=lambda dcm: dcm.name)
def test_answers_are_the_models_on_the_curve_clock(kind, dcm):
    curve = nss_curve(dcm=dcm, kind=kind)
    model = rates.NielsonSiegelSvenssonModel(*PARAMETERS)
    ctx = make_ctx(D(2000, 1, 1))  # the curve reads no market date and no calendar
    times = [tdate.year_frac(CURVE_DATE, day, dcm) for day in DATES]
    assert [curve._get_spot_rate(ctx, day) for day in DATES] == [model._spot_rate(t) for t in times]
    assert [curve._get_df(ctx, day) for day in DATES] == [model._df(t, kind) for t in times]
    assert list(curve.zero_rates(ctx, DATES)) == [model._spot_rate(t) for t in times]


@pytest.mark.parametrize("dcm", list(tdate.DCM.__members__.values()), ids=list(tdate.DCM.__members__))
def test_arrays_are_the_single_queries(dcm):
    # Arrays stay in day numbers: the single queries' numbers bit for bit, across leap days.
    curve = nss_curve(dcm=dcm)
    ctx = make_ctx(CURVE_DATE)
    days = np.datetime64(CURVE_DATE) + np.arange(0, 12 * 366, 11).astype("timedelta64[D]")
    dates = [day.item() for day in days]
    assert list(curve.zero_rates(ctx, days)) == [curve._get_spot_rate(ctx, d) for d in dates]
    assert list(curve.discount_factors(ctx, days)) == [curve._get_df(ctx, d) for d in dates]
    assert list(curve.forward_rates(ctx, days[:-2], days[2:])) == [
        curve._get_fwd(ctx, start, end) for start, end in zip(dates, dates[2:])]


@pytest.mark.parametrize("query", ["zero_rates", "discount_factors"])
def test_an_array_with_a_past_date_is_refused(query):
    days = np.array([CURVE_DATE, CURVE_DATE - dt.timedelta(days=1)], dtype="datetime64[D]")
    with pytest.raises(RuntimeError, match="Cannot compute spot rate for a date in the past"):
        getattr(nss_curve(), query)(make_ctx(CURVE_DATE), days)


def test_forwards_come_from_the_models_discount_factors():
    ctx = make_ctx(CURVE_DATE)
    given = nss_curve()
    starts, ends = DATES[:-1], DATES[1:]
    expected = []
    model = rates.NielsonSiegelSvenssonModel(*PARAMETERS)
    for start, end in zip(starts, ends):
        t0 = tdate.year_frac(CURVE_DATE, start, tdate.DCM.ACT_365F)
        t1 = tdate.year_frac(CURVE_DATE, end, tdate.DCM.ACT_365F)
        expected.append(math.log(model._df(t0, CONTINUOUS) / model._df(t1, CONTINUOUS)) / (t1 - t0))
    assert list(given.forward_rates(ctx, starts, ends)) == pytest.approx(expected, rel=1e-12)


def test_discount_factors_agree_with_quantlib_fixed_svensson_parameters():
    ql = optional("QuantLib")
    beta0, beta1, beta2, beta3, tau1, tau2 = PARAMETERS
    reference = ql.FittedBondDiscountCurve(
        ql.Date(15, 12, 2026), ql.SvenssonFitting(),
        ql.Array([beta0, beta1, beta2, beta3, 1 / tau1, 1 / tau2]), ql.Date(1, 1, 2090),
        ql.Actual365Fixed())
    curve = nss_curve()
    ctx = make_ctx(CURVE_DATE)
    days = [CURVE_DATE + dt.timedelta(days=days) for days in range(7, 365 * 50, 97)]
    worst = max(abs(curve._get_df(ctx, day) - reference.discount(ql.Date(day.day, day.month, day.year)))
                for day in days)
    # QuantLib's loadings carry a 1e-10 guard against t = 0.
    assert worst <= 1e-9


@pytest.mark.parametrize("parameters, message", [
    pytest.param((math.nan, 0, 0, 0, 1, 1), "NSSCurve parameters must be finite numbers", id="nan"),
    pytest.param((0.04, 0, 0, math.inf, 1, 1), "NSSCurve parameters must be finite numbers",
                 id="inf"),
    pytest.param((0.04, 0, 0, 0, 0.0, 1), "NSSCurve decay times tau1 and tau2 must be positive",
                 id="zero-decay"),
    pytest.param((0.04, 0, 0, 0, 1, -2), "NSSCurve decay times tau1 and tau2 must be positive",
                 id="negative-decay"),
])
def test_parameters_a_curve_cannot_answer_from_are_refused(parameters, message):
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        nss_curve(parameters)


def test_an_unsupported_discounting_type_is_refused_at_construction():
    with pytest.raises(RuntimeError, match=re.escape("Discounting Type: 2 is not supported")):
        nss_curve(kind=rates.DiscountingType(2))


def test_dates_before_the_curve_date_are_refused():
    with pytest.raises(RuntimeError, match="Cannot compute spot rate for a date in the past"):
        nss_curve()._get_df(make_ctx(CURVE_DATE), CURVE_DATE - dt.timedelta(days=1))


def test_it_has_no_instruments_to_quote():
    curve = nss_curve()
    curve._set_quotes([])
    with pytest.raises(ValueError, match=re.escape(
            "Cannot set quotes on a curve given by its parameters: it has no instruments")):
        curve._set_quotes([(0.99, rates.QuoteType.PRICE)])


def test_the_model_is_a_copy():
    curve = nss_curve()
    curve.model.beta0 = 0.5
    assert curve.model == rates.NielsonSiegelSvenssonModel(*PARAMETERS)
    assert isinstance(curve, rates.YieldCurve)


@pytest.mark.parametrize("clone", [
    pytest.param(lambda c: pickle.loads(pickle.dumps(c, protocol)), id=f"pickle-{protocol}")
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1)
] + [pytest.param(copy.copy, id="copy"), pytest.param(copy.deepcopy, id="deepcopy")])
def test_pickles_and_copies(clone):
    curve = nss_curve(kind=rates.DiscountingType.SIMPLE, dcm=tdate.DCM.ACT_360)
    twin = clone(curve)
    assert type(twin) is rates.NSSCurve and repr(twin) == repr(curve)
    ctx = make_ctx(CURVE_DATE)
    assert list(twin.discount_factors(ctx, DATES)) == list(curve.discount_factors(ctx, DATES))
