#include "dates/day_count.hpp"

#include <algorithm>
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

bool last_of_february(const date::year_month_day& day) {
    return day.month() == date::February &&
           day == date::year_month_day{day.year() / date::February / date::last};
}

// Days between two dates in months of 30 days, from day-of-month numbers the method has already
// moved (each in [1, 31]); negative when the end comes first, as for the actual methods.
int thirty_360_days(const date::year_month_day& start, unsigned start_day,
                    const date::year_month_day& end, unsigned end_day) {
    const int years = static_cast<int>(end.year()) - static_cast<int>(start.year());
    const int months = static_cast<int>(static_cast<unsigned>(end.month())) -
                       static_cast<int>(static_cast<unsigned>(start.month()));
    return 360 * years + 30 * months + static_cast<int>(end_day) - static_cast<int>(start_day);
}

int thirty_360_day_count(const date::year_month_day& start, const date::year_month_day& end,
                         DayCountMethod method, const date::year_month_day* maturity) {
    unsigned d1 = static_cast<unsigned>(start.day());
    unsigned d2 = static_cast<unsigned>(end.day());
    switch (method) {
    case DayCountMethod::THIRTY_360_US:
        // The February rules come first: they decide whether the start counts as the 30th,
        // which the rule for an end on the 31st then reads.
        if (last_of_february(start)) {
            if (last_of_february(end)) {
                d2 = 30;
            }
            d1 = 30;
        }
        if (d2 == 31 && d1 >= 30) {
            d2 = 30;
        }
        if (d1 == 31) {
            d1 = 30;
        }
        break;
    case DayCountMethod::THIRTY_360_BOND_BASIS:
        if (d1 == 31) {
            d1 = 30;
        }
        if (d2 == 31 && d1 == 30) {
            d2 = 30;
        }
        break;
    case DayCountMethod::THIRTY_E_360:
        d1 = std::min(d1, 30U);
        d2 = std::min(d2, 30U);
        break;
    default:  // THIRTY_E_360_ISDA
        if (d1 == 31 || last_of_february(start)) {
            d1 = 30;
        }
        const bool on_maturity = maturity != nullptr && end == *maturity;
        if (d2 == 31 || (last_of_february(end) && !on_maturity)) {
            d2 = 30;
        }
        break;
    }
    return thirty_360_days(start, d1, end, d2);
}

constexpr const char* kUnsupportedDcmPrefix = "Unsupported Day Count Method: ";

double year_frac_with(date::year_month_day start, date::year_month_day end, DayCountMethod method,
                      const date::year_month_day* maturity) {
    const int days = (date::sys_days{end} - date::sys_days{start}).count();
    switch (method) {
    case DayCountMethod::THIRTY_360_US:
    case DayCountMethod::THIRTY_360_BOND_BASIS:
    case DayCountMethod::THIRTY_E_360:
    case DayCountMethod::THIRTY_E_360_ISDA:
        return thirty_360_day_count(start, end, method, maturity) / 360.0;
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

}  // namespace

double year_frac(date::year_month_day start, date::year_month_day end, DayCountMethod method) {
    return year_frac_with(start, end, method, nullptr);
}

double year_frac(date::year_month_day start, date::year_month_day end, DayCountMethod method,
                 date::year_month_day maturity) {
    return year_frac_with(start, end, method, &maturity);
}

YearsFrom::YearsFrom(date::sys_days start, DayCountMethod method)
    : start_(start),
      method_(method),
      days_a_year_(method == DayCountMethod::ACT_360    ? 360.0
                   : method == DayCountMethod::ACT_365F ? 365.0
                                                        : 0.0) {}

}  // namespace Calendar
