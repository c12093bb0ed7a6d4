"""Shared fixtures (a default calendar, a market date, a context that knows the calendar) and the
hypothesis profile every randomised test runs under."""

import datetime
import os
import tempfile

import pytest

# Hypothesis caches its unicode tables under a storage directory that defaults to the working
# directory, that is the checkout; keep them in the temporary directory instead. The directory
# is looked up on first use, so setting it here, before any example is drawn, is in time.
os.environ.setdefault("HYPOTHESIS_STORAGE_DIRECTORY",
                      os.path.join(tempfile.gettempdir(), "tarnbeck-hypothesis"))

from hypothesis import settings  # noqa: E402

from builders import make_ctx, optional  # noqa: E402
from tarnbeck import core  # noqa: E402
from tarnbeck import date as tdate  # noqa: E402

# No example database: nothing is written into the checkout, and derandomised runs make a
# failure reproduce identically on every machine and under the sanitizers.
settings.register_profile("ci", database=None, deadline=None, derandomize=True, max_examples=200)
settings.load_profile("ci")


@pytest.fixture
def no_hol():
    """The default calendar: Saturday-Sunday weekend, no holidays."""
    return tdate.HolidayCalendar()


@pytest.fixture(scope="session")
def holidays_package():
    """The optional holidays package that market calendars read; without it the test is skipped."""
    return optional("holidays")


@pytest.fixture
def ql_evaluation_date():
    """QuantLib's settings, its evaluation date left as found: QuantLib keeps it globally."""
    ql = optional("QuantLib")
    settings = ql.Settings.instance()
    saved = settings.evaluationDate
    yield settings
    settings.evaluationDate = saved


@pytest.fixture
def market_date():
    return datetime.date(2024, 6, 3)


@pytest.fixture
def calibration_config():
    return core.CalibrationConfig(10000, 1e-6)


@pytest.fixture
def context(market_date):
    """A context whose only calendar is the default one, stored under "NO_HOL"."""
    return make_ctx(market_date, "NO_HOL")
