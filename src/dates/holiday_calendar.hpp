#pragma once
// Holiday calendars (weekend days plus dated holidays) and business-day conventions.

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

struct HolidayCalendar {
    std::string name = "NO_HOL";
    std::vector<date::year_month_day> holidays;
    std::vector<date::weekday> weekend = {date::Saturday, date::Sunday};

    bool is_business_day(date::year_month_day day) const;
};

// Both rolls fail with std::runtime_error for a calendar whose weekend holds all seven
// weekdays: such a calendar has no business day to roll to.
date::year_month_day roll_following(date::year_month_day day, const HolidayCalendar& calendar);
date::year_month_day roll_preceding(date::year_month_day day, const HolidayCalendar& calendar);

date::year_month_day adjust(date::year_month_day day, const HolidayCalendar& calendar,
                            BusinessDayConvention convention);

}  // namespace Calendar
