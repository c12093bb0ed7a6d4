// The date submodule: tenors, calendars, conventions, day counts and tenor arithmetic.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "dates/day_count.hpp"
#include "dates/holiday_calendar.hpp"
#include "dates/tenor.hpp"
#include "dates/tenor_arithmetic.hpp"
#include "module/bindings.hpp"
#include "module/date_caster.hpp"

namespace py = pybind11;

namespace tarnbeck {

namespace {

constexpr const char* kAddTenorDoc = R"(
        Add a Tenor to a sepcific date
    )";
constexpr const char* kYearFracDoc = R"(
        Compute the year frac between two dates
    )";

void bind_tenor(py::module_& m) {
    py::class_<Tenor>(m, "Tenor").def(py::init<const std::string&>());
}

void bind_holiday_calendar(py::module_& m) {
    py::class_<Calendar::HolidayCalendar>(m, "HolidayCalendar").def(py::init<>());
}

void bind_bdc(py::module_& m) {
    py::enum_<Calendar::BusinessDayConvention> bdc(m, "BDC");
    bdc.value("NO_ADJ", Calendar::BusinessDayConvention::NO_ADJ)
        .value("FOLLOWING", Calendar::BusinessDayConvention::FOLLOWING)
        .value("MODIFIED_FOLLOWING", Calendar::BusinessDayConvention::MODIFIED_FOLLOWING)
        .value("PRECEEDING", Calendar::BusinessDayConvention::PRECEEDING);
    add_enum_reduce(bdc);
}

void bind_dcm(py::module_& m) {
    // NL_365 stays native: only the bond's simple yield uses it.
    py::enum_<Calendar::DayCountMethod> dcm(m, "DCM");
    dcm.value("ACT_ACT", Calendar::DayCountMethod::ACT_ACT)
        .value("ACT_360", Calendar::DayCountMethod::ACT_360)
        .value("ACT_365", Calendar::DayCountMethod::ACT_365)
        .value("ACT_365F", Calendar::DayCountMethod::ACT_365F);
    add_enum_reduce(dcm);
}

void bind_add_tenor(py::module_& m) {
    m.def("add_tenor", &add_tenor, kAddTenorDoc);
}

void bind_year_frac(py::module_& m) {
    m.def("year_frac", &Calendar::year_frac, kYearFracDoc);
}

}  // namespace

void register_date(py::module_& parent) {
    py::module_ m = parent.def_submodule("date", "Date Operations");
    bind_tenor(m);
    bind_holiday_calendar(m);
    bind_bdc(m);
    bind_dcm(m);
    bind_add_tenor(m);
    bind_year_frac(m);
}

}  // namespace tarnbeck
