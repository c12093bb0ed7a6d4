#include "instruments/bond_schedule.hpp"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "dates/tenor_arithmetic.hpp"

namespace LinearInstruments {

namespace {

constexpr const char* kPeriodPrefix = "Coupon period ";
constexpr const char* kPeriodSuffix =
    " cannot generate a schedule: counts must not be negative and not all zero";
constexpr const char* kDatedAfterMaturity =
    "Cannot generate a coupon schedule: the dated date is not before the maturity date";

int days_between(date::year_month_day from, date::year_month_day to) {
    return (date::sys_days{to} - date::sys_days{from}).count();
}

std::int32_t scaled(std::int32_t count, std::int64_t multiplier, const Tenor& period) {
    const std::int64_t product = count * multiplier;
    if (product > std::numeric_limits<std::int32_t>::max()) {
        // Unreachable in practice: the previous roll date would already have left the years
        // a date can hold. Kept so that no count can ever wrap.
        throw std::runtime_error(kPeriodPrefix + period.text + " overflows after " +
                                 std::to_string(multiplier) + " periods");
    }
    return static_cast<std::int32_t>(product);
}

}  // namespace

date::year_month_day roll_date(date::year_month_day start, const Tenor& period, std::int64_t k) {
    Tenor step = period;
    step.days = scaled(period.days, k, period);
    step.weeks = scaled(period.weeks, k, period);
    step.months = scaled(period.months, k, period);
    step.years = scaled(period.years, k, period);
    // Unadjusted, so no calendar's business days matter.
    return add_tenor(start, step, Calendar::HolidayCalendar{},
                     Calendar::BusinessDayConvention::NO_ADJ);
}

std::vector<SchedulePeriod> generate_coupon_schedule(date::year_month_day start,
                                                     date::year_month_day end,
                                                     const Tenor& period,
                                                     Calendar::BusinessDayConvention convention,
                                                     Calendar::DayCountMethod method,
                                                     const Calendar::HolidayCalendar& calendar) {
    const bool negative = period.days < 0 || period.weeks < 0 || period.months < 0 || period.years < 0;
    const bool zero = period.days == 0 && period.weeks == 0 && period.months == 0 && period.years == 0;
    if (negative || zero) {
        throw std::invalid_argument(kPeriodPrefix + period.text + kPeriodSuffix);
    }
    if (start >= end) {
        throw std::invalid_argument(kDatedAfterMaturity);
    }

    std::vector<SchedulePeriod> rows;
    date::year_month_day previous = start;
    for (std::int64_t k = 1; previous < end; ++k) {
        const date::year_month_day roll = roll_date(start, period, k);
        const date::year_month_day payment_date = Calendar::adjust(roll, calendar, convention);
        const double year_fraction = Calendar::year_frac(previous, roll, method);
        if (roll <= end) {
            rows.push_back(SchedulePeriod{previous, roll, days_between(previous, roll),
                                          year_fraction, payment_date});
        }
        previous = roll;
    }

    // A maturity off the roll dates gets a short final period; so does a bond shorter than one
    // period, which then has a single period from start to end.
    const date::year_month_day last = rows.empty() ? start : rows.back().accrual_end;
    if (last != end) {
        const double year_fraction = Calendar::year_frac(last, end, method);
        rows.push_back(SchedulePeriod{last, end, days_between(last, end), year_fraction,
                                      Calendar::adjust(end, calendar, convention)});
    }
    return rows;
}

}  // namespace LinearInstruments
