#pragma once
// datetime.date <-> date::year_month_day, through the datetime module's C interface. Include
// this header in every binding file that passes dates, so that one caster serves them all.

#include <cstdint>

#include <date/date.h>
#include <pybind11/pybind11.h>

namespace tarnbeck {
// The days datetime.date can hold, as serials since 1970-01-01 (datetime64[D] counts the same;
// NaT, the most negative serial, lies outside).
inline constexpr std::int64_t kFirstDateSerial =
    date::sys_days{date::year{1} / 1 / 1}.time_since_epoch().count();
inline constexpr std::int64_t kLastDateSerial =
    date::sys_days{date::year{9999} / 12 / 31}.time_since_epoch().count();

// Loads the datetime module's C interface, held for the life of the process; raises the
// Python error (as error_already_set) when datetime cannot be imported.
void import_datetime_api();
// True for datetime.date and its subtypes (datetime.datetime among them).
bool is_python_date(PyObject* object);
// Reads a date argument, or declines it (false, no Python error set). Accepted: a
// datetime.date, or a subtype such as datetime.datetime or pandas.Timestamp, whose own year,
// month and day are taken as written (a time of day and a time zone are dropped, never
// applied), but pandas.NaT, which is no date; a numpy.datetime64 scalar of a day or a coarser unit
// (a finer unit could carry a time of day) holding a date datetime.date can represent.
bool load_python_date(PyObject* object, date::year_month_day& value);
// A new datetime.date. A day outside the years 1 to 9999 throws std::overflow_error naming it
// (OverflowError, as Python's own date arithmetic raises): every native date reaches Python
// through here, so none gets the binding library's unspecific conversion error.
PyObject* make_python_date(const date::year_month_day& day);
}  // namespace tarnbeck

namespace pybind11::detail {

template <>
struct type_caster<date::year_month_day> {
public:
    PYBIND11_TYPE_CASTER(date::year_month_day, const_name("datetime.date"));

    // The same objects load whether or not converting: there is no implicit conversion into
    // a date.
    bool load(handle source, bool /*convert*/) {
        return source && tarnbeck::load_python_date(source.ptr(), value);
    }

    static handle cast(const date::year_month_day& source, return_value_policy /*policy*/,
                       handle /*parent*/) {
        return tarnbeck::make_python_date(source);
    }
};

}  // namespace pybind11::detail
