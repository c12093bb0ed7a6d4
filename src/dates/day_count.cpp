#include "dates/day_count.hpp"

#include <stdexcept>
#include <string>

namespace Calendar {

namespace {

bool on_or_after_feb_29(const date::year_month_day& day) {
    return day.month() > date::February ||
           (day.month() == date::February && day.day() == date::day{29});
}

// Leap years among the years 1 to `year` (counted backwards, and negative, below year 1), so
// that leap_years_through(b) - leap_years_through(a) counts those in (a, b]. Proleptic
// Gregorian, year 0 leap; floor division keeps the count right for negative years.
int leap_years_through(int year) {
    const auto floor_div = [](int numerator, int denominator) {
        return numerator / denominator - (numerator % denominator < 0 ? 1 : 0);
    };
    return floor_div(year, 4) - floor_div(year, 100) + floor_div(year, 400);
}

// 29 Februaries between start and end, both ends included, for the no-leap count.
int leap_days_between(const date::year_month_day& start, const date::year_month_day& end) {
    const int start_year = static_cast<int>(start.year());
    const int end_year = static_cast<int>(end.year());
    int leap_days = 0;
    if (start.year().is_leap() && start.month() <= date::February) {
        // Every January or February day of a leap year lies on or before its 29 February.
        if (start_year != end_year || on_or_after_feb_29(end)) {
            ++leap_days;
        }
    }
    if (start_year != end_year) {
        if (end.year().is_leap() && on_or_after_feb_29(end)) {
            ++leap_days;
        }
        // The whole years strictly between, in constant time.
        if (end_year - start_year > 1) {
            leap_days += leap_years_through(end_year - 1) - leap_years_through(start_year);
        }
    }
    return leap_days;
}

double days_in_year(int year) { return date::year{year}.is_leap() ? 366.0 : 365.0; }

// ACT/ACT ISDA: the days falling in each calendar year over that year's length, summed. The
// whole years between the first and the last count one each.
double act_act_isda(const date::year_month_day& start, const date::year_month_day& end, int days) {
    if (days < 0) {
        return -act_act_isda(end, start, -days);
    }
    const int start_year = static_cast<int>(start.year());
    const int end_year = static_cast<int>(end.year());
    if (start_year == end_year) {
        return days / days_in_year(start_year);
    }
    const date::sys_days start_next_year{date::year{start_year + 1} / date::January / 1};
    const date::sys_days end_year_start{date::year{end_year} / date::January / 1};
    const int days_in_first = (start_next_year - date::sys_days{start}).count();
    const int days_in_last = (date::sys_days{end} - end_year_start).count();
    return (end_year - start_year - 1) + days_in_first / days_in_year(start_year) +
           days_in_last / days_in_year(end_year);
}

constexpr const char* kUnsupportedDcmPrefix = "Unsupported Day Count Method: ";

}  // namespace

double year_frac(date::year_month_day start, date::year_month_day end, DayCountMethod method) {
    const int days = (date::sys_days{end} - date::sys_days{start}).count();
    switch (method) {
    case DayCountMethod::ACT_360:
        return days / 360.0;
    case DayCountMethod::ACT_365:
        return days / (end.year().is_leap() ? 366.0 : 365.0);
    case DayCountMethod::ACT_365F:
        return days / 365.0;
    case DayCountMethod::NL_365:
        return (days - leap_days_between(start, end)) / 365.0;
    case DayCountMethod::ACT_ACT:
        return act_act_isda(start, end, days);
    }
    throw std::invalid_argument(kUnsupportedDcmPrefix + std::to_string(static_cast<int>(method)));
}

YearsFrom::YearsFrom(date::sys_days start, DayCountMethod method)
    : start_(start),
      method_(method),
      days_a_year_(method == DayCountMethod::ACT_360    ? 360.0
                   : method == DayCountMethod::ACT_365F ? 365.0
                                                        : 0.0) {}

}  // namespace Calendar
