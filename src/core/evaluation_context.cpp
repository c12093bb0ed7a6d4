#include "core/evaluation_context.hpp"

#include <stdexcept>

namespace {
constexpr const char* kMissingCalendarPrefix = "Could not find calendar ";
constexpr const char* kMissingCalendarSuffix = " in calendar map";
}  // namespace

const Calendar::HolidayCalendar& EvaluationContext::calendar_ref(const std::string& name) const {
    const auto found = calendars.find(name);
    if (found == calendars.end()) {
        throw std::runtime_error(kMissingCalendarPrefix + name + kMissingCalendarSuffix);
    }
    return found->second;
}

Calendar::HolidayCalendar EvaluationContext::get_calendar(const std::string& name) const {
    return calendar_ref(name);
}

std::vector<Calendar::HolidayCalendar> EvaluationContext::get_calendars(
    const std::vector<std::string>& names) const {
    std::vector<Calendar::HolidayCalendar> found;
    found.reserve(names.size());
    for (const std::string& name : names) {
        found.push_back(get_calendar(name));
    }
    return found;
}

void EvaluationContext::set_calendars(
    const std::map<std::string, Calendar::HolidayCalendar>& new_calendars) {
    for (const auto& [key, calendar] : new_calendars) {
        calendars[key] = calendar;
    }
}
