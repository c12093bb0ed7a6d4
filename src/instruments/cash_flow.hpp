#pragma once
// The two row types of every instrument: its accrual periods and its payments.

#include <cstdint>

#include <date/date.h>

// One accrual period. Start and end are unadjusted; the payment date is the end adjusted.
struct SchedulePeriod {
    date::year_month_day accrual_start;
    date::year_month_day accrual_end;
    std::int32_t day_count;  // calendar days from start to end
    double year_fraction;    // under the instrument's day-count method
    date::year_month_day payment_date;
};

// One payment: `time` is in years from the valuation start, `amount` in currency units
// (already multiplied by the face value).
struct CashFlow {
    date::year_month_day payment_date;
    double time;
    double amount;
};
