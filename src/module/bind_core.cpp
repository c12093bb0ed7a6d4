// The core submodule: evaluation contexts and calibration settings.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "core/calibration_config.hpp"
#include "core/evaluation_context.hpp"
#include "module/bindings.hpp"
#include "module/date_caster.hpp"

namespace py = pybind11;

namespace tarnbeck {

namespace {

void bind_evaluation_context(py::module_& m) {
    py::class_<EvaluationContext>(m, "EvaluationContext")
        .def(py::init<date::year_month_day, const CalibrationConfig&>())
        .def("get_calendar", &EvaluationContext::get_calendar)
        .def("get_calendars", &EvaluationContext::get_calendars)
        .def("get_calibration_config", &EvaluationContext::get_calibration_config)
        .def("set_calendars", &EvaluationContext::set_calendars)
        .def_readonly("market_date", &EvaluationContext::market_date);
}

void bind_calibration_method(py::module_& m) {
    py::enum_<CalibrationMethod> method(m, "CalibrationMethod");
    method.value("LOCAL", CalibrationMethod::LOCAL).value("GLOBAL", CalibrationMethod::GLOBAL);
    add_enum_reduce(method);
}

void bind_calibration_config(py::module_& m) {
    py::class_<CalibrationConfig>(m, "CalibrationConfig")
        .def(py::init<std::int32_t, double, CalibrationMethod>(), py::arg("max_evaluations"),
             py::arg("tolerance"), py::pos_only(), py::kw_only(),
             py::arg("method") = CalibrationMethod::LOCAL)
        .def_readonly("method", &CalibrationConfig::method);
}

}  // namespace

void register_core(py::module_& parent) {
    py::module_ m = parent.def_submodule("core", "Core related functionalities");
    bind_evaluation_context(m);
    bind_calibration_method(m);
    bind_calibration_config(m);
}

}  // namespace tarnbeck
