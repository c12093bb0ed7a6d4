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

}  // namespace Calendar
