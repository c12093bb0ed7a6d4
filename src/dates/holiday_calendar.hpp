#pragma once
// Holiday calendars (weekend days plus dated holidays) and business-day conventions.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <date/date.h>

namespace Calendar {

enum class BusinessDayConvention : int {
    NO_ADJ = 0,
    FOLLOWING = 1,
    PRECEEDING = 2,  // misspelt, but it is the Python name callers use
    MODIFIED_FOLLOWING = 3,
};

// Days of the week, numbered as a calendar's weekend counts them.
enum class Weekday : int {
    SUNDAY = 0,
    MONDAY = 1,
    TUESDAY = 2,
    WEDNESDAY = 3,
    THURSDAY = 4,
    FRIDAY = 5,
    SATURDAY = 6,
};

// Weekend days plus dated holidays. The holidays are sorted and deduplicated once, when they are
// set, into a bitset over the days from the first to the last: a business-day check is a
// weekday test and one bit, whatever the number of holidays. The set is immutable and shared
// between copies, so that copying a calendar (as each context copy does) copies no holidays.
class HolidayCalendar {
public:
    std::string name = "NO_HOL";
    std::vector<date::weekday> weekend = {date::Saturday, date::Sunday};

    // Sorted, each once.
    const std::vector<date::year_month_day>& holidays() const;
    // Replaces the holidays with `days`, in any order and with any repetition.
    void set_holidays(std::vector<date::year_month_day> days);

    bool is_business_day(date::year_month_day day) const;

private:
    struct Holidays {
        std::vector<date::year_month_day> days;  // sorted, each once
        std::int64_t first_serial = 0;           // days since 1970-01-01 of days.front()
        std::vector<std::uint64_t> bits;         // bit k: first_serial + k is a holiday
    };
    std::shared_ptr<const Holidays> holidays_;  // null: no holidays
};

// A calendar from its parts: the holidays are kept sorted, each once; the weekend days (0 =
// Sunday to 6 = Saturday) in the order first given, each once. A weekend day outside 0-6
// fails with std::invalid_argument naming it. Seven weekend days are accepted; the rolls
// refuse such a calendar.
HolidayCalendar make_holiday_calendar(std::string name, std::vector<date::year_month_day> holidays,
                                      const std::vector<std::int64_t>& weekend_days);

// The message for a weekend day that is no weekday, `value` as the caller writes it.
std::string invalid_weekend_day_message(const std::string& value);

// Calendars are equal when their names are, and they close on the same dates: the same set of
// holidays and the same set of weekend days, whatever the order or repetition of either list.
bool operator==(const HolidayCalendar& left, const HolidayCalendar& right);
inline bool operator!=(const HolidayCalendar& left, const HolidayCalendar& right) {
    return !(left == right);
}

// Both rolls fail with std::runtime_error for a calendar whose weekend holds all seven
// weekdays: such a calendar has no business day to roll to.
date::year_month_day roll_following(date::year_month_day day, const HolidayCalendar& calendar);
date::year_month_day roll_preceding(date::year_month_day day, const HolidayCalendar& calendar);

date::year_month_day adjust(date::year_month_day day, const HolidayCalendar& calendar,
                            BusinessDayConvention convention);

}  // namespace Calendar
