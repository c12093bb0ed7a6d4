#pragma once
// What every valuation receives: the market date, the holiday calendars by name and the
// calibration settings. Callers build it and pass it by reference; nothing stores it.
//
// The calendars are never changed in place: set_calendars installs a new map. So a copy of a
// context costs a pointer copy, and keeps reading the calendars it was made with whatever is
// set on the original meanwhile; the bindings copy the caller's context before they let other
// Python threads run.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <date/date.h>

#include "core/calibration_config.hpp"
#include "dates/holiday_calendar.hpp"

struct EvaluationContext {
    using CalendarMap = std::map<std::string, Calendar::HolidayCalendar>;

    EvaluationContext(date::year_month_day market_date_, const CalibrationConfig& config)
        : market_date(market_date_), calibration_config(config) {}

    // A copy of the calendar stored under exactly `name`; std::runtime_error when absent.
    Calendar::HolidayCalendar get_calendar(const std::string& name) const;
    // The calendar stored under `name`, without a copy, for internal valuations.
    const Calendar::HolidayCalendar& calendar_ref(const std::string& name) const;
    std::vector<Calendar::HolidayCalendar> get_calendars(
        const std::vector<std::string>& names) const;
    CalibrationConfig get_calibration_config() const { return calibration_config; }
    // Merge: replaces the calendars under the given keys, inserts new keys, removes nothing.
    void set_calendars(const CalendarMap& new_calendars);
    const CalendarMap& calendars() const { return *calendars_; }
    // Whether `other` holds equal calendars under the same names: at once when it shares this
    // context's map (a copy of either), else by comparing the maps.
    bool same_calendars(const EvaluationContext& other) const;

    date::year_month_day market_date;
    CalibrationConfig calibration_config;

private:
    std::shared_ptr<const CalendarMap> calendars_ = std::make_shared<const CalendarMap>();
};
