#pragma once
// The Python face of a holiday calendar: its parts read from Python iterables, given back as
// tuples, and the call that rebuilds it (for repr and pickling).

#include <string>

#include <pybind11/pybind11.h>

#include "dates/holiday_calendar.hpp"

namespace tarnbeck {

// A calendar from a name, an iterable of datetime.date and an iterable of weekend days
// (Weekday members or ints 0 = Sunday to 6 = Saturday). A value of the wrong type raises
// TypeError naming it; a weekend day outside 0-6 raises ValueError naming it.
Calendar::HolidayCalendar calendar_from_python(std::string name, const pybind11::handle& holidays,
                                               const pybind11::handle& weekend);

// Holidays sorted, each once, as datetime.date values.
pybind11::tuple holidays_to_python(const Calendar::HolidayCalendar& calendar);
// Weekend days as Weekday members, in the calendar's order.
pybind11::tuple weekend_to_python(const Calendar::HolidayCalendar& calendar);

// The constructor arguments that rebuild an equal calendar: (name, holidays, weekend).
pybind11::tuple calendar_constructor_args(const Calendar::HolidayCalendar& calendar);
// Reads like the rebuilding call; a long holiday list shows its ends around an ellipsis.
std::string calendar_repr(const pybind11::handle& self);
// Consistent with equality: the name, the set of holidays and the set of weekend days.
pybind11::ssize_t calendar_hash(const Calendar::HolidayCalendar& calendar);

}  // namespace tarnbeck
