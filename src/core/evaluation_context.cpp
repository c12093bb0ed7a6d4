/*
 * Looks up holiday calendars by name in a map that copies of a context share. Every lookup goes
 * through calendar_ref, so a missing name fails with the same message everywhere. set_calendars
 * swaps in a new map instead of editing the shared one.
 */
#include "core/evaluation_context.hpp"

#include <stdexcept>

namespace {
constexpr const char* kMissingCalendarPrefix = "Could not find calendar ";
constexpr const char* kMissingCalendarSuffix = " in calendar map";
}  // namespace

// The reference points into the current map, which set_calendars may release, so don't hold it
// across that call.
const Calendar::HolidayCalendar& EvaluationContext::calendar_ref(const std::string& name) const {
    const auto found = calendars_->find(name);
    if (found == calendars_->end()) {
        throw std::runtime_error(kMissingCalendarPrefix + name + kMissingCalendarSuffix);
    }
    return found->second;
}

Calendar::HolidayCalendar EvaluationContext::get_calendar(const std::string& name) const {
    return calendar_ref(name);
}

// Keeps the order of `names`, repeats included; one missing name fails the whole call.
std::vector<Calendar::HolidayCalendar> EvaluationContext::get_calendars(
    const std::vector<std::string>& names) const {
    std::vector<Calendar::HolidayCalendar> found;
    found.reserve(names.size());
    for (const std::string& name : names) {
        found.push_back(get_calendar(name));
    }
    return found;
}

bool EvaluationContext::same_calendars(const EvaluationContext& other) const {
    return calendars_ == other.calendars_ || *calendars_ == *other.calendars_;
}

void EvaluationContext::set_calendars(const CalendarMap& new_calendars) {
    // The merge is built aside and installed last, so a failed copy leaves the context as it was.
    auto merged = std::make_shared<CalendarMap>(*calendars_);
    for (const auto& [key, calendar] : new_calendars) {
        (*merged)[key] = calendar;
    }
    calendars_ = std::move(merged);
}
