"""Shared fixtures: a default calendar, a market date and a context that knows the calendar."""

import datetime

import pytest

from tarnbeck import core
from tarnbeck import date as tdate


@pytest.fixture
def no_hol():
    """The default calendar: Saturday-Sunday weekend, no holidays."""
    return tdate.HolidayCalendar()


@pytest.fixture
def market_date():
    return datetime.date(2024, 6, 3)


@pytest.fixture
def calibration_config():
    return core.CalibrationConfig(10000, 1e-6)


@pytest.fixture
def context(market_date, calibration_config, no_hol):
    """A context whose only calendar is the default one, stored under "NO_HOL"."""
    ctx = core.EvaluationContext(market_date, calibration_config)
    ctx.set_calendars({"NO_HOL": no_hol})
    return ctx
