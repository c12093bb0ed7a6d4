#include "dates/tenor_arithmetic.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

constexpr std::int64_t kMinYear = -32767;
constexpr std::int64_t kMaxYear = 32767;
constexpr const char* kOutOfRangePrefix = "Adding tenor ";
constexpr const char* kOutOfRangeSuffix = " leaves the supported range of years -32767 to 32767";

std::int64_t floor_div(std::int64_t numerator, std::int64_t denominator) {
    const std::int64_t quotient = numerator / denominator;
    return (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) ? quotient - 1
                                                                                  : quotient;
}

[[noreturn]] void throw_out_of_range(const Tenor& tenor) {
    throw std::runtime_error(kOutOfRangePrefix + tenor.text + kOutOfRangeSuffix);
}

}  // namespace

date::year_month_day add_tenor(date::year_month_day day, const Tenor& tenor,
                               const Calendar::HolidayCalendar& calendar,
                               Calendar::BusinessDayConvention convention) {
    // All counts are 32-bit and user-given: sum them in 64 bits so that nothing wraps.
    const std::int64_t month_index =
        static_cast<std::int64_t>(static_cast<unsigned>(day.month())) - 1 + tenor.months;
    const std::int64_t carry = floor_div(month_index, 12);
    const std::int64_t new_month = month_index - 12 * carry + 1;  // [1, 12]
    const std::int64_t new_year =
        static_cast<std::int64_t>(static_cast<int>(day.year())) + tenor.years + carry;
    if (new_year < kMinYear || new_year > kMaxYear) {
        throw_out_of_range(tenor);
    }
    // The first of the new month plus (day - 1): an overflowing day runs into the next month.
    const date::year_month_day first_of_month{date::year{static_cast<int>(new_year)},
                                              date::month{static_cast<unsigned>(new_month)},
                                              date::day{1}};
    const std::int64_t serial =
        static_cast<std::int64_t>(date::sys_days{first_of_month}.time_since_epoch().count()) +
        (static_cast<unsigned>(day.day()) - 1) + static_cast<std::int64_t>(tenor.weeks) * 7 +
        tenor.days;

    static constexpr std::int64_t kMinSerial =
        date::sys_days{date::year{kMinYear} / date::January / 1}.time_since_epoch().count();
    static constexpr std::int64_t kMaxSerial =
        date::sys_days{date::year{kMaxYear} / date::December / 31}.time_since_epoch().count();
    if (serial < kMinSerial || serial > kMaxSerial) {
        throw_out_of_range(tenor);
    }
    const date::year_month_day moved{date::sys_days{date::days{static_cast<int>(serial)}}};
    // Rolling from the first or last supported day can step one year beyond the range, where
    // the 16-bit year wraps to -32768, the one year the civil date marks as invalid.
    const date::year_month_day adjusted = Calendar::adjust(moved, calendar, convention);
    if (!adjusted.year().ok()) {
        throw_out_of_range(tenor);
    }
    return adjusted;
}
