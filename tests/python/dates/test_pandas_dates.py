"""pandas at the date boundary (the optional extra): a Timestamp is read as the date it holds;
pandas.NaT, a datetime whose stored fields read 0001-01-01, is no date and refused with
TypeError wherever a date is read, alone or among the dates of an array argument."""

import re

import numpy as np
import pytest

from builders import (CAL, D, NSS, curve_context, exact_market, make_bond, make_ctx, nss_curve,
                      optional)
from tarnbeck import core
from tarnbeck import date as tdate

pd = optional("pandas")

NO_MATCH = "incompatible"  # function or constructor arguments: no signature matches
CURVE_DAYS = [D(2025, 6, 3), D(2030, 6, 3), D(2044, 6, 3)]


@pytest.fixture(scope="module")
def curve():
    return nss_curve(exact_market(NSS(0.035, -0.015, 0.02, 0.01, 1.2, 7.0)))


# Every entry that reads a scalar date, given `day` where one date goes.
SCALAR_READERS = [
    pytest.param(lambda day: tdate.year_frac(day, D(2031, 1, 1), tdate.DCM.ACT_360),
                 id="year_frac-start"),
    pytest.param(lambda day: tdate.year_frac(D(2021, 1, 1), day, tdate.DCM.ACT_360),
                 id="year_frac-end"),
    pytest.param(lambda day: tdate.add_tenor(day, tdate.Tenor("1M"), tdate.HolidayCalendar(),
                                             tdate.BDC.FOLLOWING), id="add_tenor"),
    pytest.param(lambda day: core.EvaluationContext(day, core.CalibrationConfig(10, 1e-6)).market_date,
                 id="EvaluationContext"),
    pytest.param(lambda day: make_bond(issue=day)._yield(make_ctx(D(2021, 5, 4), CAL)),
                 id="Bond-issue"),
    pytest.param(lambda day: make_bond()._dirty_price(make_ctx(day, CAL)), id="market-date"),
]


@pytest.mark.parametrize("read", SCALAR_READERS)
def test_nat_is_no_scalar_date(read):
    with pytest.raises(TypeError, match=re.escape(NO_MATCH)):
        read(pd.NaT)


@pytest.mark.parametrize("read", SCALAR_READERS)
def test_a_timestamp_reads_as_its_date(read):
    day = D(2021, 1, 15)
    assert read(pd.Timestamp(day)) == read(day)


def test_nat_is_no_holiday():
    with pytest.raises(TypeError, match=re.escape("HolidayCalendar holiday NaT is not a datetime.date")):
        tdate.HolidayCalendar("X", [D(2024, 12, 25), pd.NaT])


# Every way an array argument can hold NaT beside real dates.
NAT_ARRAYS = [
    pytest.param(lambda days: pd.Series(days + [pd.NaT]), id="Series-datetime64"),
    pytest.param(lambda days: pd.Series(days + [pd.NaT], dtype=object), id="Series-object"),
    pytest.param(lambda days: np.array(days + [pd.NaT], dtype=object), id="object-array"),
    pytest.param(lambda days: days + [pd.NaT], id="list"),
    pytest.param(lambda days: [pd.NaT] + days, id="list-NaT-first"),
    pytest.param(lambda days: pd.DatetimeIndex(days + [pd.NaT]), id="DatetimeIndex"),
]


@pytest.mark.parametrize("query", ["zero_rates", "discount_factors"])
@pytest.mark.parametrize("build", NAT_ARRAYS)
def test_nat_is_no_date_in_an_array(curve, query, build):
    with pytest.raises(TypeError, match=re.escape(NO_MATCH)):
        getattr(curve, query)(curve_context(), build(CURVE_DAYS))


@pytest.mark.parametrize("build", NAT_ARRAYS)
def test_nat_is_no_date_among_forward_ends(curve, build):
    with pytest.raises(TypeError, match=re.escape(NO_MATCH)):
        curve.forward_rates(curve_context(), CURVE_DAYS + [CURVE_DAYS[0]], build(CURVE_DAYS))


@pytest.mark.parametrize(
    "build",
    [pytest.param(pd.Series, id="Series-datetime64"),
     pytest.param(lambda days: pd.Series(days, dtype=object), id="Series-object"),
     pytest.param(lambda days: [pd.Timestamp(day) for day in days], id="list-of-Timestamps"),
     pytest.param(pd.DatetimeIndex, id="DatetimeIndex")],
)
def test_timestamps_read_as_their_dates(curve, build):
    ctx = curve_context()
    assert list(curve.zero_rates(ctx, build(CURVE_DAYS))) == list(curve.zero_rates(ctx, CURVE_DAYS))
