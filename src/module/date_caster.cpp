#include "module/date_caster.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>

#include <datetime.h>

namespace py = pybind11;

namespace tarnbeck {

namespace {
// Taken from the capsule on first use and held for the life of the process; written once
// under the interpreter lock, then only read.
PyDateTime_CAPI* datetime_api() {
    static PyDateTime_CAPI* api = nullptr;
    if (api == nullptr) {
        api = static_cast<PyDateTime_CAPI*>(PyCapsule_Import(PyDateTime_CAPSULE_NAME, 0));
        if (api == nullptr) {
            throw py::error_already_set();
        }
    }
    return api;
}

// NumPy's scalar type is recognised by name: a cheap test on every date argument, with no
// lookup through NumPy's module for the many arguments that are plain dates.
bool is_datetime64(PyObject* object) {
    return std::strcmp(Py_TYPE(object)->tp_name, "numpy.datetime64") == 0;
}

bool load_day_serial(PyObject* object, date::year_month_day& value) {
    const py::handle scalar(object);
    const py::module_ numpy = py::module_::import("numpy");
    const py::tuple unit = numpy.attr("datetime_data")(scalar.attr("dtype"));
    const auto name = unit[0].cast<std::string>();
    // Not-a-time has the generic unit and is no date.
    if (name != "D" && name != "W" && name != "M" && name != "Y") {
        return false;
    }
    const auto serial =
        scalar.attr("astype")("datetime64[D]").attr("astype")("int64").cast<std::int64_t>();
    if (serial < kFirstDateSerial || serial > kLastDateSerial) {
        return false;
    }
    value = date::year_month_day{date::sys_days{date::days{static_cast<int>(serial)}}};
    return true;
}

// A value NumPy cannot convert to days (one out of its own range) is no date either.
bool load_datetime64(PyObject* object, date::year_month_day& value) {
    try {
        return load_day_serial(object, value);
    } catch (const py::error_already_set&) {
        return false;
    }
}
// pandas.NaT, pandas' missing time, is a datetime whose stored fields read 0001-01-01: it is no
// date. It is recognised as that very object, so that dates never import pandas: NaT exists
// only once pandas is loaded.
bool is_pandas_nat(PyObject* object) {
    const auto pandas =
        py::reinterpret_steal<py::object>(PyImport_GetModule(py::str("pandas").ptr()));
    if (!pandas) {
        PyErr_Clear();
        return false;
    }
    const py::object nat = py::getattr(pandas, "NaT", py::none());
    return nat.ptr() == object;
}
}  // namespace

void import_datetime_api() { datetime_api(); }

bool is_python_date(PyObject* object) {
    return PyObject_TypeCheck(object, datetime_api()->DateType) != 0;
}

bool load_python_date(PyObject* object, date::year_month_day& value) {
    if (is_python_date(object)) {
        // The fields of the date part, which every subtype of date keeps in the same place.
        const date::year_month_day stored{
            date::year{PyDateTime_GET_YEAR(object)},
            date::month{static_cast<unsigned>(PyDateTime_GET_MONTH(object))},
            date::day{static_cast<unsigned>(PyDateTime_GET_DAY(object))}};
        const PyDateTime_CAPI* api = datetime_api();
        const bool plain =
            Py_IS_TYPE(object, api->DateType) || Py_IS_TYPE(object, api->DateTimeType);
        if (!plain && is_pandas_nat(object)) {
            return false;
        }
        value = stored;
        return true;
    }
    return is_datetime64(object) && load_datetime64(object, value);
}

namespace {
constexpr const char* kOutOfRangePrefix = "date ";
constexpr const char* kOutOfRangeSuffix =
    " is out of the range of datetime.date (0001-01-01 to 9999-12-31)";
}  // namespace

PyObject* make_python_date(const date::year_month_day& day) {
    const int year = static_cast<int>(day.year());
    if (year < 1 || year > 9999) {
        // ISO 8601: a sign before a negative year, at least four digits.
        std::ostringstream text;
        text << (year < 0 ? "-" : "") << std::setfill('0') << std::setw(4) << std::abs(year) << '-'
             << std::setw(2) << static_cast<unsigned>(day.month()) << '-' << std::setw(2)
             << static_cast<unsigned>(day.day());
        throw std::overflow_error(kOutOfRangePrefix + text.str() + kOutOfRangeSuffix);
    }
    PyDateTime_CAPI* api = datetime_api();
    return api->Date_FromDate(year, static_cast<int>(static_cast<unsigned>(day.month())),
                              static_cast<int>(static_cast<unsigned>(day.day())), api->DateType);
}

}  // namespace tarnbeck
