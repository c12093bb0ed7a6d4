#pragma once
// Coupon schedule generation for fixed-coupon bonds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <date/date.h>

#include "dates/day_count.hpp"
#include "dates/holiday_calendar.hpp"
#include "dates/tenor.hpp"
#include "instruments/cash_flow.hpp"
#include "instruments/coupon_schedule.hpp"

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
// a roll date ends the schedule with a short final period, whose regular period runs on to the
// next roll date. A bond shorter than one period gets a single period from start to end.
// Fails with std::invalid_argument when the period cannot advance (a negative count, or all
// counts zero), when start is not before end, when the first coupon date is not after start
// or is after end, or for ACT_ACT with a period in weeks or days.
CouponSchedule generate_coupon_schedule(
    date::year_month_day start, date::year_month_day end, const Tenor& period,
    Calendar::BusinessDayConvention convention, Calendar::DayCountMethod method,
    const Calendar::HolidayCalendar& calendar, bool end_of_month = false,
    std::optional<date::year_month_day> first_coupon = std::nullopt);

// The year fraction of [from, to] inside `row`, of a schedule with coupon period `period`
// ending on `maturity`: ACT_ACT the ICMA way, against the row's regular period (an irregular
// first row against the notional periods ending on its end); other methods by year_frac.
// The one measure of a coupon's fraction, for its whole period and for any part of it.
double coupon_year_fraction(const CouponPeriod& row, date::year_month_day from,
                            date::year_month_day to, Calendar::DayCountMethod method,
                            date::year_month_day maturity, const Tenor& period, bool end_of_month);

// The rows of `schedule` from `first` on, as accrual periods with their day counts and year
// fractions (coupon_year_fraction), the first of them starting on `first_start` (its own start,
// or a later day that cuts it).
std::vector<SchedulePeriod> coupon_periods(const CouponSchedule& schedule, std::size_t first,
                                           date::year_month_day first_start,
                                           Calendar::DayCountMethod method, const Tenor& period,
                                           bool end_of_month);
// All of them.
std::vector<SchedulePeriod> coupon_periods(const CouponSchedule& schedule,
                                           Calendar::DayCountMethod method, const Tenor& period,
                                           bool end_of_month);

}  // namespace LinearInstruments
