"""Forward rates of the NSS bond curve, and instruments a curve cannot be fitted to."""

import datetime
import math
import re

import pytest

from builders import (CONTINUOUS, CURVE_DATE, SIMPLE, curve_bill, curve_context, exact_market,
                      nss_curve)
from tarnbeck import rates
from tarnbeck import date as tdate

TRUTH = rates.NielsonSiegelSvenssonModel(0.042, -0.018, 0.025, -0.01, 1.4, 9.0)
ONE_DAY = datetime.timedelta(days=1)


def years(day):
    return tdate.year_frac(CURVE_DATE, day, tdate.DCM.ACT_365F)


@pytest.fixture(params=[CONTINUOUS, SIMPLE], ids=["continuous", "simple"])
def kind(request):
    return request.param


@pytest.fixture
def curve(kind):
    return nss_curve(exact_market(TRUTH, kind), kind=kind)


def forward_from_dfs(df_start, df_end, period, kind):
    if kind == CONTINUOUS:
        return math.log(df_start / df_end) / period
    return (df_start / df_end) ** (1.0 / period) - 1.0


PERIODS = [
    pytest.param(datetime.date(2024, 9, 3), datetime.date(2024, 12, 3), id="3m-in-3m"),
    pytest.param(datetime.date(2025, 6, 3), datetime.date(2026, 6, 3), id="1y-in-1y"),
    pytest.param(datetime.date(2029, 6, 4), datetime.date(2034, 6, 5), id="5y-in-5y"),
    pytest.param(datetime.date(2044, 6, 3), datetime.date(2054, 6, 3), id="10y-in-20y"),
    pytest.param(CURVE_DATE, datetime.date(2025, 6, 3), id="from-the-curve-date"),
]


class TestForwardRate:
    @pytest.mark.parametrize("start, end", PERIODS)
    def test_implied_by_the_discount_factors(self, curve, kind, start, end):
        ctx = curve_context()
        expected = forward_from_dfs(curve._get_df(ctx, start), curve._get_df(ctx, end),
                                    years(end) - years(start), kind)
        assert curve._get_fwd(ctx, start, end) == pytest.approx(expected, rel=1e-12, abs=1e-15)

    @pytest.mark.parametrize("start, end", PERIODS)
    def test_same_forward_whichever_date_comes_first(self, curve, start, end):
        ctx = curve_context()
        assert curve._get_fwd(ctx, end, start) == pytest.approx(curve._get_fwd(ctx, start, end),
                                                                rel=1e-14)

    @pytest.mark.parametrize("day", [datetime.date(2025, 6, 3), datetime.date(2031, 1, 15),
                                     datetime.date(2050, 6, 3)], ids=["1y", "6.6y", "26y"])
    def test_equal_dates_give_the_instantaneous_forward(self, curve, kind, day):
        # The forward over two days centred on the date differs from the instantaneous one
        # only by terms of the second order in the period (a few 1e-8 here); the spot rate,
        # the likeliest wrong answer, is basis points away.
        ctx = curve_context()
        before, after = day - ONE_DAY, day + ONE_DAY
        around = forward_from_dfs(curve._get_df(ctx, before), curve._get_df(ctx, after),
                                  years(after) - years(before), kind)
        assert curve._get_fwd(ctx, day, day) == pytest.approx(around, abs=1e-7)
        assert abs(curve._get_fwd(ctx, day, day) - curve._get_spot_rate(ctx, day)) > 1e-5

    def test_instantaneous_forward_on_the_curve_date_is_the_short_rate(self, curve, kind):
        ctx = curve_context()
        short = curve._get_spot_rate(ctx, CURVE_DATE)
        assert curve._get_fwd(ctx, CURVE_DATE, CURVE_DATE) == pytest.approx(short, rel=1e-12)

    def test_forward_of_a_flat_curve_is_its_rate(self, kind):
        flat = rates.NielsonSiegelSvenssonModel(0.05, 0.0, 0.0, 0.0, 1.0, 3.0)
        curve = nss_curve(exact_market(flat, kind), seed=(0.05, 0.0, 0.0, 0.0, 1.0, 3.0),
                          kind=kind)
        ctx = curve_context()
        for start, end in [(datetime.date(2026, 1, 5), datetime.date(2031, 1, 6)),
                           (datetime.date(2030, 3, 1), datetime.date(2030, 3, 1))]:
            assert curve._get_fwd(ctx, start, end) == pytest.approx(0.05, abs=1e-9)

    @pytest.mark.parametrize("start, end", [
        pytest.param(CURVE_DATE - ONE_DAY, datetime.date(2030, 1, 1), id="start"),
        pytest.param(datetime.date(2030, 1, 1), CURVE_DATE - ONE_DAY, id="end"),
    ])
    def test_date_in_the_past_is_refused(self, curve, start, end):
        with pytest.raises(RuntimeError,
                           match=re.escape("Cannot compute forward rate for a date in the past")):
            curve._get_fwd(curve_context(), start, end)

    def test_calibrates_as_the_other_queries_do(self):
        curve = nss_curve(exact_market(TRUTH)[:5])
        with pytest.raises(RuntimeError, match=re.escape("Calibration failed!")):
            curve._get_fwd(curve_context(), datetime.date(2025, 1, 2), datetime.date(2030, 1, 2))

    def test_unsupported_discounting_is_refused(self):
        curve = nss_curve(exact_market(TRUTH), kind=rates.DiscountingType(2))
        with pytest.raises(RuntimeError, match=re.escape("Discounting Type: 2 is not supported")):
            curve._get_fwd(curve_context(), datetime.date(2025, 1, 2), datetime.date(2030, 1, 2))


class TestMaturedInstrument:
    @pytest.mark.parametrize("position", [0, 4, 11], ids=["first", "middle", "last"])
    def test_refused_naming_position_and_maturity(self, position):
        instruments = exact_market(TRUTH)
        instruments.insert(position, curve_bill(datetime.date(2024, 5, 31), quote=1.0))
        message = f"Cannot calibrate to instrument {position}: it matured on 2024-05-31"
        with pytest.raises(RuntimeError, match=re.escape(message)):
            nss_curve(instruments)._get_spot_rate(curve_context(), datetime.date(2030, 1, 1))

    def test_bill_maturing_on_the_curve_date_is_still_fitted(self):
        # Its one flow is due now: not discounted, so a price of par fits any curve.
        instruments = exact_market(TRUTH) + [curve_bill(CURVE_DATE, quote=1.0)]
        rate = nss_curve(instruments)._get_spot_rate(curve_context(), datetime.date(2034, 6, 5))
        assert rate == pytest.approx(TRUTH._spot_rate(years(datetime.date(2034, 6, 5))),
                                     abs=1e-6)
