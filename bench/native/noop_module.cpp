// The floor of a binding call with date arguments: functions that take the arguments of
// year_frac and add_tenor, read their dates through the datetime C API, and do nothing else.
// bench/bench_dates.py times tarnbeck's calls against these. And the floor of an instrument's
// valuation: a method of a bound class that takes an instance of another bound class (as a
// bond's _yield takes its context) and returns a float, and of a quote's calls: one taking
// nothing and returning a float, one storing a float and an enumeration member, for
// bench/bench_scalar.py. Built beside the module in a development build only; never shipped.

// Python.h first: the datetime header builds on it.
#include <Python.h>
#include <datetime.h>
#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace {

// The day number of a date read through the C API: the work any date argument costs.
long read_date(py::handle day) {
    if (!PyDate_Check(day.ptr())) {
        throw py::type_error("a datetime.date is required");
    }
    return PyDateTime_GET_YEAR(day.ptr()) * 10000L + PyDateTime_GET_MONTH(day.ptr()) * 100L +
           PyDateTime_GET_DAY(day.ptr());
}

}  // namespace

namespace {
struct Context {};
enum class Kind { FIRST, SECOND };
struct Instrument {
    double value = 1.0;
    Kind kind = Kind::FIRST;
};
}  // namespace

PYBIND11_MODULE(bench_noop, m) {
    PyDateTime_IMPORT;
    if (PyDateTimeAPI == nullptr) {
        throw py::error_already_set();
    }
    m.def("year_frac", [](py::handle start, py::handle end, py::handle /*dcm*/) {
        return static_cast<double>(read_date(end) - read_date(start));
    });
    m.def("add_tenor",
          [](py::handle day, py::handle /*tenor*/, py::handle /*calendar*/, py::handle /*bdc*/) {
              read_date(day);
              return py::reinterpret_steal<py::object>(
                  PyDate_FromDate(PyDateTime_GET_YEAR(day.ptr()), PyDateTime_GET_MONTH(day.ptr()),
                                  PyDateTime_GET_DAY(day.ptr())));
          });
    py::class_<Context>(m, "Context").def(py::init<>());
    py::enum_<Kind>(m, "Kind").value("FIRST", Kind::FIRST).value("SECOND", Kind::SECOND);
    py::class_<Instrument>(m, "Instrument")
        .def(py::init<>())
        .def("value", [](const Instrument& self, const Context& /*ctx*/) { return self.value; })
        .def("get", [](const Instrument& self) { return self.value; })
        .def("set", [](Instrument& self, double value, Kind kind) {
            self.value = value;
            self.kind = kind;
        });
}
