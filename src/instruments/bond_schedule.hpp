#pragma once
// Coupon schedule generation for fixed-coupon bonds.

#include <cstdint>
#include <vector>

#include <date/date.h>

#include "dates/day_count.hpp"
#include "dates/holiday_calendar.hpp"
#include "dates/tenor.hpp"
#include "instruments/cash_flow.hpp"

namespace LinearInstruments {

// The k-th roll date from `start` (k = 1, 2, ...): start + k x period, unadjusted.
date::year_month_day roll_date(date::year_month_day start, const Tenor& period, std::int64_t k);

// Periods from `start` to `end`: roll dates are start + k x period (k = 1, 2, ...), each counted
// from `start` so that a month-end overflow in one period never shifts the later ones; a
// maturity that is not a roll date ends the schedule with a short final period. A bond shorter
// than one period gets a single period from start to end.
// Fails with std::invalid_argument when the period cannot advance (a negative count, or all
// counts zero) or when start is not before end.
std::vector<SchedulePeriod> generate_coupon_schedule(date::year_month_day start,
                                                     date::year_month_day end,
                                                     const Tenor& period,
                                                     Calendar::BusinessDayConvention convention,
                                                     Calendar::DayCountMethod method,
                                                     const Calendar::HolidayCalendar& calendar);

}  // namespace LinearInstruments
