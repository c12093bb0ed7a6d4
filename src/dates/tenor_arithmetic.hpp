#pragma once
// Moving a date by a tenor, then adjusting the result to a business day.

#include <date/date.h>

#include "dates/holiday_calendar.hpp"
#include "dates/tenor.hpp"

// Months and years move the month with the day of the month left alone; a day that the new
// month cannot hold runs on into the next month (31 January + 1M is 3 March in a common year),
// and weeks and days are then added as calendar days. Fails with std::runtime_error when the
// result would leave the years the civil date can hold (-32767 to 32767).
date::year_month_day add_tenor(date::year_month_day day, const Tenor& tenor,
                               const Calendar::HolidayCalendar& calendar,
                               Calendar::BusinessDayConvention convention);
