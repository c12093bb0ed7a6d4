#pragma once
// Coupon schedule generation for fixed-coupon bonds.

#include <cstdint>
#include <optional>
#include <vector>

#include <date/date.h>

#include "dates/day_count.hpp"
#include "dates/holiday_calendar.hpp"
#include "dates/tenor.hpp"
#include "instruments/cash_flow.hpp"

namespace LinearInstruments {

// Roll date k (k >= 0) of a schedule anchored at `anchor`: anchor + k x period, unadjusted. A
// day of month that the month reached cannot hold runs on into the next month, except under
// the month-end rule: with `end_of_month`, an anchor on the last day of its month and a period
// in months or years, every roll date is the last day of its month.
date::year_month_day roll_date(date::year_month_day anchor, const Tenor& period, std::int64_t k,
                               bool end_of_month);

// ACT/ACT ICMA measures periods in whole months: std::invalid_argument naming any other period.
void require_icma_period(const Tenor& period);

// ACT/ACT ICMA year fraction of [from, to] inside the regular (possibly notional) coupon period
// [notional_start, notional_end] of length `period`: the whole period is exactly its length in
// years (1/n for n coupons a year), a part of it the same share by days.
double icma_year_fraction(date::year_month_day from, date::year_month_day to,
                          date::year_month_day notional_start, date::year_month_day notional_end,
                          const Tenor& period);

// ACT/ACT ICMA year fraction of [from, to] inside an irregular first coupon period that ends on
// `first_coupon`: measured against the notional regular periods that end on first_coupon,
// first_coupon - period, ... (the month-end rule as for roll dates), each part as a share of
// its own notional period, summed; so a long first period counts more than one period.
double icma_first_period_fraction(date::year_month_day from, date::year_month_day to,
                                  date::year_month_day first_coupon, const Tenor& period,
                                  bool end_of_month);

// Periods from `start` to `end`. The anchor is `first_coupon` when given (the first period
// then runs from start to it, shorter or longer than a regular one), else `start`; roll dates
// are roll_date(anchor, period, k, end_of_month), k = 1, 2, ..., each counted from the anchor so
// that a month-end overflow in one period never shifts the later ones; a maturity that is not
// a roll date ends the schedule with a short final period. A bond shorter than one period gets
// a single period from start to end. Without a first coupon date, row k (from 0) starts on roll
// date k and its regular period ends on roll date k + 1; with one, row k >= 1 starts on roll
// date k - 1. Year fractions follow `method`, ACT_ACT measured the ICMA way.
// Fails with std::invalid_argument when the period cannot advance (a negative count, or all
// counts zero), when start is not before end, when the first coupon date is not after start
// or is after end, or for ACT_ACT with a period in weeks or days.
std::vector<SchedulePeriod> generate_coupon_schedule(
    date::year_month_day start, date::year_month_day end, const Tenor& period,
    Calendar::BusinessDayConvention convention, Calendar::DayCountMethod method,
    const Calendar::HolidayCalendar& calendar, bool end_of_month = false,
    std::optional<date::year_month_day> first_coupon = std::nullopt);

}  // namespace LinearInstruments
