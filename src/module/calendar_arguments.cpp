/*
 * Converts between Python arguments and the native holiday calendar in both directions. On the way
 * in, holidays and weekend are each iterated once, every item is checked and converted, and the
 * collected values go to the native factory in a single call. On the way out, two tuple builders
 * supply the pickling arguments, the repr and the hash, so these share one Python form of the
 * holidays. Everything here creates or inspects Python objects, so callers must hold the GIL.
 */
#include "module/calendar_arguments.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <pybind11/stl.h>

#include "module/date_caster.hpp"

namespace py = pybind11;

namespace tarnbeck {

namespace {
// Argument types are a Python matter, so these are TypeErrors raised here; the range of a
// weekend day is checked by the native calendar.
constexpr const char* kHolidaysNotIterable =
    "HolidayCalendar holidays must be an iterable of datetime.date, not ";
// Prefix and suffix enclose the repr of the offending item, as in: HolidayCalendar holiday 5 is
// not a datetime.date.
constexpr const char* kHolidayPrefix = "HolidayCalendar holiday ";
constexpr const char* kHolidaySuffix = " is not a datetime.date";
constexpr const char* kWeekendNotIterable =
    "HolidayCalendar weekend must be an iterable of Weekday members or ints 0 (Sunday) to 6 "
    "(Saturday), not ";
constexpr const char* kWeekendDayPrefix = "Weekend day ";
constexpr const char* kWeekendDaySuffix = " is not a Weekday or an int";

// Texts iterate as characters, which would only give a confusing message about one of them.
py::iterator iterate(const py::handle& values, const char* not_iterable) {
    if (!py::isinstance<py::iterable>(values) || py::isinstance<py::str>(values) ||
        py::isinstance<py::bytes>(values)) {
        throw py::type_error(not_iterable + std::string(py::repr(values)));
    }
    return py::iter(values);
}

// Accepts a Weekday member or a plain int. An int such as 9 passes through unchanged, because only
// its type is judged here.
std::int64_t weekend_day_from_python(const py::handle& value) {
    if (py::isinstance<Calendar::Weekday>(value)) {
        return static_cast<std::int64_t>(value.cast<Calendar::Weekday>());
    }
    // bool is an int to Python, but True is no day of the week.
    if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr())) {
        throw py::type_error(kWeekendDayPrefix + std::string(py::repr(value)) + kWeekendDaySuffix);
    }
    // An int too large for long long sets overflow without raising a Python exception. It has the
    // right type but an impossible value, hence ValueError, and the message takes the repr because
    // no native integer can hold the number.
    int overflow = 0;
    const long long day = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow != 0) {
        throw py::value_error(Calendar::invalid_weekend_day_message(py::repr(value)));
    }
    return day;
}

bool has_default_weekend(const Calendar::HolidayCalendar& calendar) {
    return calendar.weekend == Calendar::HolidayCalendar{}.weekend;
}

// Up to 8 holidays are printed in full. With 9, indices 0 to 2 and 6 to 8 appear and one ellipsis
// replaces the three between.
constexpr std::size_t kReprHolidaysInFull = 8;
constexpr std::size_t kReprHolidaysAtEachEnd = 3;
}  // namespace

// Holidays are read completely before the weekend, so when both are bad the error is about the
// holidays. One-shot iterators work, since each argument is iterated only once.
Calendar::HolidayCalendar calendar_from_python(std::string name, const py::handle& holidays,
                                               const py::handle& weekend) {
    std::vector<date::year_month_day> days;
    for (const py::handle holiday : iterate(holidays, kHolidaysNotIterable)) {
        date::year_month_day day;
        if (!is_python_date(holiday.ptr()) || !load_python_date(holiday.ptr(), day)) {
            throw py::type_error(kHolidayPrefix + std::string(py::repr(holiday)) + kHolidaySuffix);
        }
        days.push_back(day);
    }
    std::vector<std::int64_t> weekend_days;
    for (const py::handle day : iterate(weekend, kWeekendNotIterable)) {
        weekend_days.push_back(weekend_day_from_python(day));
    }
    return Calendar::make_holiday_calendar(std::move(name), std::move(days), weekend_days);
}

py::tuple holidays_to_python(const Calendar::HolidayCalendar& calendar) {
    const std::vector<date::year_month_day>& days = calendar.holidays();
    py::tuple result(days.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
        result[i] = py::cast(days[i]);
    }
    return result;
}

// Keeps the stored order and any repeats; calendar_hash does its own normalising.
py::tuple weekend_to_python(const Calendar::HolidayCalendar& calendar) {
    py::tuple result(calendar.weekend.size());
    for (std::size_t i = 0; i < calendar.weekend.size(); ++i) {
        result[i] = py::cast(static_cast<Calendar::Weekday>(calendar.weekend[i].c_encoding()));
    }
    return result;
}

// The order name, holidays, weekend matches the parameters of calendar_from_python, so the tuple
// can be fed back to it.
py::tuple calendar_constructor_args(const Calendar::HolidayCalendar& calendar) {
    return py::make_tuple(calendar.name, py::list(holidays_to_python(calendar)),
                          weekend_to_python(calendar));
}

std::string calendar_repr(const py::handle& self) {
    const auto& calendar = self.cast<const Calendar::HolidayCalendar&>();
    // Taken from the object's own Python type, so a subclass shows its own name.
    const std::string type_name = py::str(py::type::of(self).attr("__name__"));
    if (calendar == Calendar::HolidayCalendar{}) {
        return type_name + "()";
    }
    const py::tuple holidays = holidays_to_python(calendar);
    const std::size_t count = holidays.size();
    std::string text = type_name + "(" + std::string(py::repr(py::str(calendar.name))) + ", [";
    for (std::size_t i = 0; i < count; ++i) {
        // The subtraction cannot wrap below zero: it is reached only when count exceeds 8.
        const bool shown = count <= kReprHolidaysInFull || i < kReprHolidaysAtEachEnd ||
                           i >= count - kReprHolidaysAtEachEnd;
        if (!shown) {
            // Only the first hidden index writes the ellipsis; the others add nothing.
            if (i == kReprHolidaysAtEachEnd) {
                text += "..., ";
            }
            continue;
        }
        text += std::string(py::repr(holidays[i]));
        if (i + 1 < count) {
            text += ", ";
        }
    }
    text += "]";
    if (!has_default_weekend(calendar)) {
        text += ", weekend=(";
        const py::tuple weekend = weekend_to_python(calendar);
        for (std::size_t i = 0; i < weekend.size(); ++i) {
            text += std::string(py::str(weekend[i]));
            // A single day needs the trailing comma to read as a tuple; an empty weekend gives ().
            text += weekend.size() == 1 ? "," : (i + 1 < weekend.size() ? ", " : "");
        }
        text += ")";
    }
    return text + ")";
}

py::ssize_t calendar_hash(const Calendar::HolidayCalendar& calendar) {
    std::vector<unsigned> weekend;
    for (const date::weekday day : calendar.weekend) {
        weekend.push_back(day.c_encoding());
    }
    // Sorting and removing repeats makes the hash depend on the set of weekend days alone: 6, 0, 6
    // and 0, 6 both become (0, 6).
    std::sort(weekend.begin(), weekend.end());
    weekend.erase(std::unique(weekend.begin(), weekend.end()), weekend.end());
    // The vector casts to a list, which Python cannot hash, so it is turned into a tuple first.
    return py::hash(
        py::make_tuple(calendar.name, holidays_to_python(calendar), py::tuple(py::cast(weekend))));
}

}  // namespace tarnbeck
