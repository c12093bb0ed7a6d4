#pragma once
// Holiday calendars of real markets, read at call time from the `holidays` package (the
// optional extra tarnbeck[holidays]), so that the module itself depends on no Python package.

#include <string>

#include "dates/holiday_calendar.hpp"

namespace tarnbeck {

// The calendar of `market` ("US", "UK" or "TARGET") over the years start_year to end_year,
// both included, with a Saturday-Sunday weekend and the market's name. ImportError naming
// the extra when the package is missing; ValueError for an unknown market or a span of years
// the package does not cover.
Calendar::HolidayCalendar market_calendar(const std::string& market, int start_year, int end_year);

}  // namespace tarnbeck
