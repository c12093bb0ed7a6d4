#include "dates/holiday_calendar.hpp"

#include <algorithm>
#include <stdexcept>

namespace Calendar {

bool HolidayCalendar::is_business_day(date::year_month_day day) const {
    const date::weekday weekday{date::sys_days{day}};
    if (std::find(weekend.begin(), weekend.end(), weekday) != weekend.end()) {
        return false;
    }
    return std::find(holidays.begin(), holidays.end(), day) == holidays.end();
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

date::year_month_day roll(date::year_month_day day, const HolidayCalendar& calendar,
                          date::days step) {
    if (calendar.is_business_day(day)) {
        return day;
    }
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
        return roll_preceding(day, calendar);
    }
    }
    throw std::invalid_argument(kUnsupportedBdcPrefix +
                                std::to_string(static_cast<int>(convention)));
}

}  // namespace Calendar
