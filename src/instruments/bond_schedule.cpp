/*
 * Builds a bond's coupon dates and measures the year fraction of each period.
 * generate_coupon_schedule checks its terms, rolls dates forward from an anchor with roll_date,
 * adds a short last period when maturity is off the roll dates, and hands the rows to the
 * CouponSchedule constructor, which packs them into 32-bit words. coupon_periods later reads the
 * rows back and asks coupon_year_fraction for each fraction. Accrual dates stay unadjusted
 * throughout; the business day convention moves payment dates only.
 */
#include "instruments/bond_schedule.hpp"

#include <algorithm>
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

// Signed: negative when `to` is before `from`. The conversion to sys_days is needed because
// year_month_day has no arithmetic in days.
int days_between(date::year_month_day from, date::year_month_day to) {
    return (date::sys_days{to} - date::sys_days{from}).count();
}

// The 64-bit multiplier makes the product 64-bit too, so it is still intact when compared with the
// 32-bit limit. A negative multiplier steps backwards: 6 months times -1 is -6.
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

CouponSchedule::CouponSchedule(date::year_month_day start, const std::vector<Row>& rows,
                               date::year_month_day first_regular_start, bool irregular_first,
                               date::year_month_day last_regular_end)
    : start_(start),
      first_regular_start_(first_regular_start),
      last_regular_end_(last_regular_end),
      irregular_first_(irregular_first),
      wide_(false) {
    // One word holds the accrual end as days after start_, 0 to 65535 (about 179 years), and the
    // payment date as days from the accrual end, -32768 to 32767.
    const auto fits_one_word = [&](const Row& row) {
        const int offset = (date::sys_days{row.accrual_end} - start_).count();
        const int shift = days_between(row.accrual_end, row.payment_date);
        return offset >= 0 && offset <= std::numeric_limits<std::uint16_t>::max() &&
               shift >= std::numeric_limits<std::int16_t>::min() &&
               shift <= std::numeric_limits<std::int16_t>::max();
    };
    // The layout is chosen once for the whole schedule: a single row that does not fit gives every
    // row two words.
    wide_ = !std::all_of(rows.begin(), rows.end(), fits_one_word);
    words_.reserve(wide_ ? 2 * rows.size() : rows.size());
    for (const Row& row : rows) {
        const int end = date::sys_days{row.accrual_end}.time_since_epoch().count();
        const int payment = date::sys_days{row.payment_date}.time_since_epoch().count();
        if (wide_) {
            // Wide rows hold days since 1970-01-01. The cast keeps the bits of a negative count,
            // for dates before 1970.
            words_.push_back(static_cast<std::uint32_t>(end));
            words_.push_back(static_cast<std::uint32_t>(payment));
        } else {
            // Offset in the low 16 bits, shift in the high 16. An accrual end 184 days after start
            // paid 2 days later packs as 184 + 2 x 65536 = 131256. A payment before the accrual
            // end keeps its two's complement bits: -1 is stored as 0xFFFF.
            const auto offset = static_cast<std::uint32_t>(end - start_.time_since_epoch().count());
            const auto shift = static_cast<std::uint16_t>(static_cast<std::int16_t>(payment - end));
            words_.push_back(offset | static_cast<std::uint32_t>(shift) << 16);
        }
    }
}

// k may be zero, which gives the anchor's own roll date, or negative: the first regular start uses
// -1, and icma_first_period_fraction walks back from the first coupon.
date::year_month_day roll_date(date::year_month_day anchor, const Tenor& period, std::int64_t k,
                               bool end_of_month) {
    // Moving with NO_ADJ never consults the calendar's closing days.
    static const Calendar::HolidayCalendar kAnyCalendar;
    Tenor step = period;
    step.days = scaled(period.days, k, period);
    step.weeks = scaled(period.weeks, k, period);
    step.months = scaled(period.months, k, period);
    step.years = scaled(period.years, k, period);
    // One day or week in the period switches the month-end rule off, even if it also has months.
    const bool in_months = period.days == 0 && period.weeks == 0;
    // The month's real length decides: 28 February is a month end in 2023 but not in 2024.
    const bool anchor_on_month_end =
        anchor == date::year_month_day{anchor.year() / anchor.month() / date::last};
    if (end_of_month && in_months && anchor_on_month_end) {
        // Step from the first of the anchor's month, which every month holds, to the last day
        // of the month reached: 31 October + 6M is 30 April, and 30 April + 6M 31 October.
        const date::year_month_day first_of_month = anchor.year() / anchor.month() / 1;
        const date::year_month_day moved =
            add_tenor(first_of_month, step, kAnyCalendar, Calendar::BusinessDayConvention::NO_ADJ);
        return moved.year() / moved.month() / date::last;
    }
    return add_tenor(anchor, step, kAnyCalendar, Calendar::BusinessDayConvention::NO_ADJ);
}

namespace {
constexpr const char* kIcmaPeriodPrefix =
    "ACT/ACT (ICMA) needs a coupon period of whole months or years, not ";
}  // namespace

void require_icma_period(const Tenor& period) {
    // A period with all counts zero would pass here; generate_coupon_schedule refuses it earlier.
    if (period.days != 0 || period.weeks != 0) {
        throw std::invalid_argument(kIcmaPeriodPrefix + period.text);
    }
}

// Days 45 of a 180-day notional period of 6M give 0.5 x 45 / 180 = 0.125. The notional period must
// not be empty, since its days are the divisor.
double icma_year_fraction(date::year_month_day from, date::year_month_day to,
                          date::year_month_day notional_start, date::year_month_day notional_end,
                          const Tenor& period) {
    // A regular period is exactly its length in years: 6M is 0.5, every time.
    const double period_years = (12.0 * period.years + period.months) / 12.0;
    if (from == notional_start && to == notional_end) {
        return period_years;
    }
    // Evaluated from the left, so both steps are in floating point. Dividing the two day counts
    // first would truncate to a whole number.
    return period_years * days_between(from, to) / days_between(notional_start, notional_end);
}

// Example with a 6M period, first coupon 1 July and `from` 1 October of the year before: January
// to July is a whole notional period, 0.5; October to January is 92 of the 184 days of the one
// before it, 0.25; the sum is 0.75. Reversed dates give the same size with a minus sign.
double icma_first_period_fraction(date::year_month_day from, date::year_month_day to,
                                  date::year_month_day first_coupon, const Tenor& period,
                                  bool end_of_month) {
    if (to < from) {
        return -icma_first_period_fraction(to, from, first_coupon, period, end_of_month);
    }
    // Walk the notional periods back from the first coupon date until one starts on or before
    // `from`, adding the part of [from, to] that each holds.
    double fraction = 0.0;
    // The loop has no condition of its own: it ends once a notional period starts on or before
    // `from`. That needs a period which really moves back at each step. Days after first_coupon
    // fall in no notional period and add nothing.
    for (std::int64_t k = 0;; --k) {
        const date::year_month_day notional_end = roll_date(first_coupon, period, k, end_of_month);
        const date::year_month_day notional_start =
            roll_date(first_coupon, period, k - 1, end_of_month);
        const date::year_month_day part_start = std::max(from, notional_start);
        const date::year_month_day part_end = std::min(to, notional_end);
        // Skips notional periods that lie wholly after `to`, where the clipped start is not before
        // the clipped end. With `from` equal to `to` the sum stays zero.
        if (part_start < part_end) {
            fraction +=
                icma_year_fraction(part_start, part_end, notional_start, notional_end, period);
        }
        if (notional_start <= from) {
            return fraction;
        }
    }
}

namespace {
constexpr const char* kFirstCouponOutside =
    "Cannot generate a coupon schedule: the first coupon date must be after the dated date and "
    "not after the maturity date";
}  // namespace

CouponSchedule generate_coupon_schedule(date::year_month_day start, date::year_month_day end,
                                        const Tenor& period,
                                        Calendar::BusinessDayConvention convention,
                                        Calendar::DayCountMethod method,
                                        const Calendar::HolidayCalendar& calendar,
                                        bool end_of_month,
                                        std::optional<date::year_month_day> first_coupon) {
    // One negative count is enough to refuse the period, even if the others would still carry it
    // forward, as in 1 year less 1 month.
    const bool negative =
        period.days < 0 || period.weeks < 0 || period.months < 0 || period.years < 0;
    const bool zero =
        period.days == 0 && period.weeks == 0 && period.months == 0 && period.years == 0;
    if (negative || zero) {
        throw std::invalid_argument(kPeriodPrefix + period.text + kPeriodSuffix);
    }
    if (start >= end) {
        throw std::invalid_argument(kDatedAfterMaturity);
    }
    // A first coupon on the maturity date is allowed. The roll loop below then does not run, and
    // the schedule is that single row.
    if (first_coupon && (*first_coupon <= start || *first_coupon > end)) {
        throw std::invalid_argument(kFirstCouponOutside);
    }
    // Checked before any date is rolled, because year fractions are only worked out later, in
    // coupon_periods.
    if (method == Calendar::DayCountMethod::ACT_ACT) {
        require_icma_period(period);
    }

    std::vector<CouponSchedule::Row> rows;
    const date::year_month_day anchor = first_coupon.value_or(start);
    // An irregular first period belongs to the notional period ending on the first coupon
    // date; without one the first row is a regular period of its own.
    const date::year_month_day first_regular_start =
        first_coupon ? roll_date(anchor, period, -1, end_of_month) : start;
    if (first_coupon) {
        rows.push_back({anchor, Calendar::adjust(anchor, calendar, convention)});
    }
    date::year_month_day previous = anchor;
    date::year_month_day beyond_end = anchor;  // the first roll date after `end`, if any
    // Stops at the first roll date on or after `end`. From 15 January 2024 to 15 March 2025 at 6M,
    // the rows end on 15 July 2024 and 15 January 2025, and beyond_end becomes 15 July 2025. If a
    // roll date hits `end`, it becomes the last row and beyond_end is never used.
    for (std::int64_t k = 1; previous < end; ++k) {
        const date::year_month_day roll = roll_date(anchor, period, k, end_of_month);
        if (roll <= end) {
            rows.push_back({roll, Calendar::adjust(roll, calendar, convention)});
        } else {
            beyond_end = roll;
        }
        previous = roll;
    }

    // A maturity off the roll dates gets a short final period, measured against the regular
    // period it falls in; so does a bond shorter than one period, which then has a single
    // period from start to end.
    const date::year_month_day last = rows.empty() ? start : rows.back().accrual_end;
    date::year_month_day last_regular_end = last;
    if (last != end) {
        rows.push_back({end, Calendar::adjust(end, calendar, convention)});
        // In the example above the last row ends on 15 March 2025, but its regular period runs on
        // to 15 July 2025, so ACT/ACT counts 59 of 181 days: 0.5 x 59 / 181, about 0.163.
        last_regular_end = beyond_end;
    }
    // The first period is flagged irregular whenever a first coupon is given, even at a regular
    // distance. The fraction is the same then: the walk back finds one whole notional period and
    // returns its exact length.
    return CouponSchedule(start, rows, first_regular_start, first_coupon.has_value(),
                          last_regular_end);
}

double coupon_year_fraction(const CouponPeriod& row, date::year_month_day from,
                            date::year_month_day to, Calendar::DayCountMethod method,
                            date::year_month_day maturity, const Tenor& period, bool end_of_month) {
    if (method != Calendar::DayCountMethod::ACT_ACT) {
        return Calendar::year_frac(from, to, method, maturity);
    }
    // The walk back starts from row.regular_end, so for an irregular first row that has to be the
    // first coupon date.
    if (row.irregular_first) {
        return icma_first_period_fraction(from, to, row.regular_end, period, end_of_month);
    }
    return icma_year_fraction(from, to, row.regular_start, row.regular_end, period);
}

std::vector<SchedulePeriod> coupon_periods(const CouponSchedule& schedule, std::size_t first,
                                           date::year_month_day first_start,
                                           Calendar::DayCountMethod method, const Tenor& period,
                                           bool end_of_month) {
    // The schedule needs at least one row, or size() - 1 would wrap. generate_coupon_schedule
    // meets this, since it requires start before end.
    const date::year_month_day maturity = schedule.end_of(schedule.size() - 1);
    std::vector<SchedulePeriod> periods;
    // The min keeps the unsigned subtraction from wrapping when `first` is past the end; the
    // result is then empty.
    periods.reserve(schedule.size() - std::min(first, schedule.size()));
    for (std::size_t i = first; i < schedule.size(); ++i) {
        const CouponPeriod row = schedule[i];
        // Only the first row returned can be cut. The later start shortens both its day count and
        // its fraction, while under ACT_ACT the regular period it is measured against stays whole.
        const date::year_month_day from = i == first ? first_start : row.accrual_start;
        periods.push_back(SchedulePeriod{from, row.accrual_end, days_between(from, row.accrual_end),
                                         coupon_year_fraction(row, from, row.accrual_end, method,
                                                              maturity, period, end_of_month),
                                         row.payment_date});
    }
    return periods;
}

std::vector<SchedulePeriod> coupon_periods(const CouponSchedule& schedule,
                                           Calendar::DayCountMethod method, const Tenor& period,
                                           bool end_of_month) {
    // Passing the first row's own start means nothing is cut.
    return coupon_periods(schedule, 0, schedule.start_of(0), method, period, end_of_month);
}

}  // namespace LinearInstruments
