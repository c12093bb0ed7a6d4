#pragma once
// Holiday calendars (weekend days plus dated holidays) and business-day conventions.

#include <cstdint>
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

struct HolidayCalendar {
    std::string name = "NO_HOL";
    std::vector<date::year_month_day> holidays;
    std::vector<date::weekday> weekend = {date::Saturday, date::Sunday};

    bool is_business_day(date::year_month_day day) const;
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
