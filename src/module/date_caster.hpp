#pragma once
// datetime.date <-> date::year_month_day, through the datetime module's C interface. Include
// this header in every binding file that passes dates, so that one caster serves them all.

#include <date/date.h>
#include <pybind11/pybind11.h>

namespace tarnbeck {
// Loads the datetime module's C interface, held for the life of the process; raises the
// Python error (as error_already_set) when datetime cannot be imported.
void import_datetime_api();
// True for datetime.date and its subtypes (datetime.datetime among them).
bool is_python_date(PyObject* object);
// A new datetime.date, or nullptr with the Python error of the constructor set.
PyObject* make_python_date(int year, int month, int day);
}  // namespace tarnbeck

namespace pybind11::detail {

template <>
struct type_caster<date::year_month_day> {
public:
    PYBIND11_TYPE_CASTER(date::year_month_day, const_name("datetime.date"));

    // No implicit conversion: only date objects load, whether or not converting. A datetime's
    // time of day and time zone are ignored.
    bool load(handle source, bool /*convert*/) {
        if (!source || !tarnbeck::is_python_date(source.ptr())) {
            return false;
        }
        long fields[3] = {};
        const char* const names[3] = {"year", "month", "day"};
        for (int i = 0; i < 3; ++i) {
            PyObject* field = PyObject_GetAttrString(source.ptr(), names[i]);
            if (field == nullptr) {
                PyErr_Clear();
                return false;
            }
            fields[i] = PyLong_AsLong(field);
            Py_DECREF(field);
            if (fields[i] == -1 && PyErr_Occurred()) {
                PyErr_Clear();
                return false;
            }
        }
        value = date::year_month_day{date::year{static_cast<std::int16_t>(fields[0])},
                                     date::month{static_cast<std::uint8_t>(fields[1])},
                                     date::day{static_cast<std::uint8_t>(fields[2])}};
        return true;
    }

    static handle cast(const date::year_month_day& source, return_value_policy /*policy*/,
                       handle /*parent*/) {
        return tarnbeck::make_python_date(static_cast<int>(source.year()),
                                          static_cast<int>(static_cast<unsigned>(source.month())),
                                          static_cast<int>(static_cast<unsigned>(source.day())));
    }
};

}  // namespace pybind11::detail
