#pragma once
// Day-count methods and year fractions. Times in years are the actual day count (end minus
// start, negative when the end comes first) divided by the method's year length; the 30/360
// family counts every month as 30 days instead, each method with its own rule for the 31st and
// the end of February, and divides by 360.

#include <date/date.h>

namespace Calendar {

enum class DayCountMethod : int {
    ACT_ACT = 0,  // ISDA in year_frac; a bond's coupon periods measure it the ICMA way
    ACT_360 = 1,
    ACT_365 = 2,  // 366-day year when the end date's year is a leap year
    ACT_365F = 3,
    NL_365 = 4,  // no-leap: 29 Februaries in the period are not counted
    // 30/360 US (the SIA rule of US corporate and agency bonds): a start on the last day of
    // February counts as the 30th, and so does an end there when the start is also one; the
    // 31st as the 30th for a start, and for an end when the start is then the 30th.
    THIRTY_360_US = 5,
    // 30/360 bond basis (ISDA 2006 4.16(f)): the 31st as the 30th for a start, and for an end
    // when the start is then the 30th; February is taken as it is.
    THIRTY_360_BOND_BASIS = 6,
    // 30E/360, the Eurobond basis (ISDA 2006 4.16(g)): every 31st counts as the 30th.
    THIRTY_E_360 = 7,
    // 30E/360 ISDA (ISDA 2006 4.16(h)): every 31st and every last day of February counts as
    // the 30th, except an end date on the maturity date in February.
    THIRTY_E_360_ISDA = 8,
};

// The year fraction from start to end: negative when the end comes first.
double year_frac(date::year_month_day start, date::year_month_day end, DayCountMethod method);
// The same, for a period of an instrument maturing on `maturity`: 30E/360 ISDA leaves an end on
// the maturity date at its own day, the last of February included. Without a maturity (the
// three-argument form) every end on the last of February counts as the 30th. Every other method
// gives the three-argument result.
double year_frac(date::year_month_day start, date::year_month_day end, DayCountMethod method,
                 date::year_month_day maturity);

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
