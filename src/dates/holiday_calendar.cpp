/*
 * Decides whether a date is a business day and moves closed dates to open ones. Setting the
 * holidays builds a sorted list and a bitset counted from the first holiday; the business-day test
 * reads that bitset after the weekend days, and the rolls repeat the test one day at a time.
 * Adjusting a date picks the direction of the roll from the convention. A built holiday set is not
 * changed afterwards: setting holidays again swaps in a new one, so copies of a calendar that
 * share the old set keep it.
 */
#include "dates/holiday_calendar.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Calendar {

namespace {
// The holidays of a calendar that has none (a namespace-scope constant, set up at load).
const std::vector<date::year_month_day> kNoHolidays;

std::int64_t serial_of(date::year_month_day day) {
    return date::sys_days{day}.time_since_epoch().count();
}
}  // namespace

// The reference points into the shared set, so it can dangle once the last calendar holding that
// set is given other holidays or destroyed.
const std::vector<date::year_month_day>& HolidayCalendar::holidays() const {
    return holidays_ ? holidays_->days : kNoHolidays;
}

bool HolidayCalendar::is_business_day(date::year_month_day day) const {
    const date::sys_days serial{day};
    const date::weekday weekday{serial};
    if (std::find(weekend.begin(), weekend.end(), weekday) != weekend.end()) {
        return false;
    }
    if (!holidays_) {
        return true;
    }
    // Distance in days from the first holiday, which is bit 0; it is negative for earlier dates.
    const std::int64_t offset = serial.time_since_epoch().count() - holidays_->first_serial;
    // Dates outside the bitset cannot be holidays. The bound is whole words, so dates just after
    // the last holiday may pass it, but their bits are zero.
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= holidays_->bits.size() * 64) {
        return true;
    }
    const auto bit = static_cast<std::uint64_t>(offset);
    // Offset 70, for example, is bit 6 of word 1.
    return ((holidays_->bits[bit / 64] >> (bit % 64)) & 1U) == 0;
}

namespace {
constexpr const char* kWeekendDayPrefix = "Weekend day ";
constexpr const char* kWeekendDaySuffix = " is not a weekday: use 0 (Sunday) to 6 (Saturday)";

std::vector<date::year_month_day> sorted_unique(std::vector<date::year_month_day> days) {
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

// Works on the numbers 0 to 6 because date::weekday has no ordering to sort by.
std::vector<unsigned> sorted_unique(const std::vector<date::weekday>& weekdays) {
    std::vector<unsigned> numbers;
    for (const date::weekday weekday : weekdays) {
        numbers.push_back(weekday.c_encoding());
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}
}  // namespace

void HolidayCalendar::set_holidays(std::vector<date::year_month_day> days) {
    // Sorting comes first because the code below takes the front as the first holiday and the back
    // as the last.
    days = sorted_unique(std::move(days));
    if (days.empty()) {
        // A null pointer stands for no holidays, so front() and back() are never called on an
        // empty list.
        holidays_.reset();
        return;
    }
    auto built = std::make_shared<Holidays>();
    built->first_serial = serial_of(days.front());
    // The span of a calendar the civil date holds is at most 24 million days: 3 MB of bits.
    const auto span = static_cast<std::uint64_t>(serial_of(days.back()) - built->first_serial) + 1;
    // Rounds up to whole 64-bit words: a span of 64 days takes one word, 65 days take two.
    built->bits.assign((span + 63) / 64, 0);
    for (const date::year_month_day day : days) {
        const auto bit = static_cast<std::uint64_t>(serial_of(day) - built->first_serial);
        built->bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    built->days = std::move(days);
    // Assigned last, so an exception while building leaves the previous holidays in place.
    holidays_ = std::move(built);
}

std::string invalid_weekend_day_message(const std::string& value) {
    return kWeekendDayPrefix + value + kWeekendDaySuffix;
}

HolidayCalendar make_holiday_calendar(std::string name, std::vector<date::year_month_day> holidays,
                                      const std::vector<std::int64_t>& weekend_days) {
    HolidayCalendar calendar;
    calendar.name = std::move(name);
    calendar.set_holidays(std::move(holidays));
    // Drops the default Saturday and Sunday, so an empty weekend_days gives a calendar without a
    // weekend.
    calendar.weekend.clear();
    for (const std::int64_t day : weekend_days) {
        // Tested before the cast to unsigned, and needed for 7 too, which date::weekday would
        // accept as Sunday.
        if (day < 0 || day > 6) {
            throw std::invalid_argument(invalid_weekend_day_message(std::to_string(day)));
        }
        const date::weekday weekday{static_cast<unsigned>(day)};
        if (std::find(calendar.weekend.begin(), calendar.weekend.end(), weekday) ==
            calendar.weekend.end()) {
            calendar.weekend.push_back(weekday);
        }
    }
    return calendar;
}

bool operator==(const HolidayCalendar& left, const HolidayCalendar& right) {
    // The holiday lists are already sorted and unique, so they compare directly; weekend is a
    // public vector in whatever order it was filled, so normalised copies are compared.
    return left.name == right.name && left.holidays() == right.holidays() &&
           sorted_unique(left.weekend) == sorted_unique(right.weekend);
}

namespace {
constexpr const char* kNoBusinessDayPrefix = "Calendar ";
constexpr const char* kNoBusinessDaySuffix = " has no business day: every weekday is a weekend day";

// A day-by-day search ends only if some weekday is a working day; holidays are finite, so
// with one working weekday the search is bounded by about seven days per holiday.
void require_working_weekday(const HolidayCalendar& calendar) {
    for (unsigned wd = 0; wd < 7; ++wd) {
        const date::weekday weekday{wd};
        if (std::find(calendar.weekend.begin(), calendar.weekend.end(), weekday) ==
            calendar.weekend.end()) {
            return;
        }
    }
    throw std::runtime_error(kNoBusinessDayPrefix + calendar.name + kNoBusinessDaySuffix);
}

// Moves a closed day by step, +1 or -1 day, until it meets a business day; an open day comes back
// unchanged.
date::year_month_day roll(date::year_month_day day, const HolidayCalendar& calendar,
                          date::days step) {
    if (calendar.is_business_day(day)) {
        return day;
    }
    // Without this check the loop below would find no day to stop on when all seven weekdays are
    // weekend days.
    require_working_weekday(calendar);
    date::sys_days serial{day};
    do {
        serial += step;
    } while (!calendar.is_business_day(date::year_month_day{serial}));
    return date::year_month_day{serial};
}

constexpr const char* kUnsupportedBdcPrefix = "Unsupported Business Day Convention: ";
}  // namespace

date::year_month_day roll_following(date::year_month_day day, const HolidayCalendar& calendar) {
    return roll(day, calendar, date::days{1});
}

date::year_month_day roll_preceding(date::year_month_day day, const HolidayCalendar& calendar) {
    return roll(day, calendar, date::days{-1});
}

date::year_month_day adjust(date::year_month_day day, const HolidayCalendar& calendar,
                            BusinessDayConvention convention) {
    // An open day returns before the convention is looked at, so an unsupported convention throws
    // only for a closed day.
    if (calendar.is_business_day(day)) {
        return day;
    }
    switch (convention) {
    case BusinessDayConvention::NO_ADJ:
        return day;
    case BusinessDayConvention::FOLLOWING:
        return roll_following(day, calendar);
    case BusinessDayConvention::PRECEEDING:
        return roll_preceding(day, calendar);
    case BusinessDayConvention::MODIFIED_FOLLOWING: {
        // Only month numbers are compared: rolling from 31 December into January changes month.
        const date::year_month_day following = roll_following(day, calendar);
        if (following.month() == day.month()) {
            return following;
        }
        // With a Saturday and Sunday weekend and no holidays, Saturday 31 May 2025 rolls forward
        // to Monday 2 June, a new month, so the result is Friday 30 May.
        return roll_preceding(day, calendar);
    }
    }
    throw std::invalid_argument(kUnsupportedBdcPrefix +
                                std::to_string(static_cast<int>(convention)));
}

}  // namespace Calendar
