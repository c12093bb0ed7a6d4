#pragma once
// Day-count methods and year fractions. Times in years are the actual day count (end minus
// start, negative when the end comes first) divided by the method's year length.

#include <date/date.h>

namespace Calendar {

enum class DayCountMethod : int {
    ACT_ACT = 0,  // ISDA in year_frac; a bond's coupon periods measure it the ICMA way
    ACT_360 = 1,
    ACT_365 = 2,  // 366-day year when the end date's year is a leap year
    ACT_365F = 3,
    NL_365 = 4,  // no-leap: 29 Februaries in the period are not counted
};

double year_frac(date::year_month_day start, date::year_month_day end, DayCountMethod method);

// year_frac from one start date to many ends, with the same results bit for bit. The methods that
// count days alone divide the day difference and never convert a date (a curve over an array of
// day numbers spends most of its time there otherwise); the others read the calendar dates.
class YearsFrom {
public:
    YearsFrom(date::sys_days start, DayCountMethod method);

    date::sys_days start() const { return start_; }
    double operator()(date::sys_days end) const {
        if (days_a_year_ != 0.0) {
            return (end - start_).count() / days_a_year_;
        }
        return year_frac(date::year_month_day{start_}, date::year_month_day{end}, method_);
    }

private:
    date::sys_days start_;
    DayCountMethod method_;
    double days_a_year_;  // 0 for the methods that read calendar dates
};

}  // namespace Calendar
