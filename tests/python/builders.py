"""Builders shared by the instrument tests."""

from tarnbeck import core
from tarnbeck import date as tdate


def make_ctx(market_date, *calendar_names):
    """A context holding a default (Saturday-Sunday) calendar under each name given."""
    ctx = core.EvaluationContext(market_date, core.CalibrationConfig(100, 1e-6))
    if calendar_names:
        ctx.set_calendars({name: tdate.HolidayCalendar() for name in calendar_names})
    return ctx
