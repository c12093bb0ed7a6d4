#include "module/date_caster.hpp"

#include <datetime.h>

namespace tarnbeck {

namespace {
// Taken from the capsule on first use and held for the life of the process; written once
// under the interpreter lock, then only read.
PyDateTime_CAPI* datetime_api() {
    static PyDateTime_CAPI* api = nullptr;
    if (api == nullptr) {
        api = static_cast<PyDateTime_CAPI*>(PyCapsule_Import(PyDateTime_CAPSULE_NAME, 0));
        if (api == nullptr) {
            throw pybind11::error_already_set();
        }
    }
    return api;
}
}  // namespace

void import_datetime_api() { datetime_api(); }

bool is_python_date(PyObject* object) {
    return PyObject_TypeCheck(object, datetime_api()->DateType) != 0;
}

PyObject* make_python_date(int year, int month, int day) {
    PyDateTime_CAPI* api = datetime_api();
    return api->Date_FromDate(year, month, day, api->DateType);
}

}  // namespace tarnbeck
