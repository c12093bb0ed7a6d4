// The date submodule: tenors, calendars, conventions, day counts and tenor arithmetic.

#include <pybind11/operators.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "dates/day_count.hpp"
#include "dates/holiday_calendar.hpp"
#include "dates/tenor.hpp"
#include "dates/tenor_arithmetic.hpp"
#include "module/bindings.hpp"
#include "module/calendar_arguments.hpp"
#include "module/date_caster.hpp"
#include "module/docs_date.hpp"
#include "module/market_calendar.hpp"
#include "module/pickling.hpp"
#include "module/plain_instances.hpp"

namespace py = pybind11;

namespace tarnbeck {

namespace {

// The text alone is enough to rebuild a tenor, so one call description serves both the repr and
// the pickle; the empty braces stand for no keyword arguments.
ConstructorCall tenor_call(const Tenor& tenor) { return {py::make_tuple(tenor.text), {}}; }

void bind_tenor(py::module_& m) {
    py::class_<Tenor> tenor(m, "Tenor", docs::kTenor);
    tenor.def(py::init<const std::string&>(), docs::kTenorInit, py::arg("text"), py::pos_only())
        .def(py::self == py::self)
        .def("__hash__", [](const Tenor& self) {
            // Python needs tenors that compare equal to hash equal, so this tuple may hold nothing
            // that operator== ignores. It takes the four counts and leaves the text out; a count
            // added to Tenor and to its equality belongs here too.
            return py::hash(py::make_tuple(self.days, self.weeks, self.months, self.years));
        });
    def_call_repr(tenor, tenor_call);
    def_pickle(tenor, tenor_call);
}

void bind_holiday_calendar(py::module_& m) {
    using Calendar::HolidayCalendar;
    // The default weekend is given as numbers: the Weekday enumeration is registered later.
    py::class_<HolidayCalendar> calendar(m, "HolidayCalendar", docs::kHolidayCalendar);
    // No arguments give the default calendar; a name and holidays give the named one. The weekend
    // may follow by position or by keyword, since it stands after the positional-only marker, and
    // the signature in the help prints the Weekday names in place of the tuple (6, 0).
    calendar.def(py::init<>(), docs::kHolidayCalendarDefault)
        .def(py::init([](std::string name, const py::object& holidays, const py::object& weekend) {
                 // Holidays and weekend arrive as raw Python objects, so their conversion and its
                 // errors belong to calendar_from_python and not to pybind11's casters.
                 return calendar_from_python(std::move(name), holidays, weekend);
             }),
             docs::kHolidayCalendarNamed, py::arg("name"), py::arg("holidays"), py::pos_only(),
             py::arg_v("weekend", py::make_tuple(6, 0), "(Weekday.SATURDAY, Weekday.SUNDAY)"))
        .def_readonly("name", &HolidayCalendar::name, docs::kCalendarName)
        .def_property_readonly("holidays", &holidays_to_python, docs::kCalendarHolidays)
        .def_property_readonly("weekend", &weekend_to_python, docs::kCalendarWeekend)
        .def(py::self == py::self)
        .def(py::self != py::self)
        .def("__hash__", &calendar_hash)
        .def("__repr__", &calendar_repr);
    // A pickled calendar comes back through a constructor call, so what calendar_constructor_args
    // returns must fit one of the two constructors above, in their argument order.
    def_pickle(calendar, [](const HolidayCalendar& native) {
        return ConstructorCall{calendar_constructor_args(native), {}};
    });
}

void bind_bdc(py::module_& m) {
    py::enum_<Calendar::BusinessDayConvention> bdc(m, "BDC");
    // These names are what Python code writes, as in BDC.FOLLOWING, so renaming one breaks callers
    // even when the C++ enumerator keeps its name.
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
        .value("ACT_365F", Calendar::DayCountMethod::ACT_365F)
        .value("THIRTY_360_US", Calendar::DayCountMethod::THIRTY_360_US)
        .value("THIRTY_360_BOND_BASIS", Calendar::DayCountMethod::THIRTY_360_BOND_BASIS)
        .value("THIRTY_E_360", Calendar::DayCountMethod::THIRTY_E_360)
        .value("THIRTY_E_360_ISDA", Calendar::DayCountMethod::THIRTY_E_360_ISDA);
    add_enum_reduce(dcm);
}

void bind_weekday(py::module_& m) {
    py::enum_<Calendar::Weekday> weekday(m, "Weekday", docs::kWeekday);
    weekday.value("SUNDAY", Calendar::Weekday::SUNDAY)
        .value("MONDAY", Calendar::Weekday::MONDAY)
        .value("TUESDAY", Calendar::Weekday::TUESDAY)
        .value("WEDNESDAY", Calendar::Weekday::WEDNESDAY)
        .value("THURSDAY", Calendar::Weekday::THURSDAY)
        .value("FRIDAY", Calendar::Weekday::FRIDAY)
        .value("SATURDAY", Calendar::Weekday::SATURDAY);
    add_enum_reduce(weekday);
}

void bind_market_calendar(py::module_& m) {
    // Unlike add_tenor and year_frac, this function has no positional-only marker: its three
    // argument names are part of the interface, and renaming one breaks callers that pass it by
    // keyword.
    m.def("market_calendar", &market_calendar, docs::kMarketCalendar, py::arg("market"),
          py::arg("start_year"), py::arg("end_year"));
}

// Its three class arguments, registered above, are read without pybind11's lookup of their
// classes: the lookups were most of what the call cost beyond a call of the same arguments.
void bind_add_tenor(py::module_& m) {
    using Calendar::BusinessDayConvention;
    using Calendar::HolidayCalendar;
    // One record for each PlainArgument type in the signature below; keep the two in step when a
    // parameter changes.
    record_plain_class<Tenor>();
    record_plain_class<HolidayCalendar>();
    record_plain_class<BusinessDayConvention>();
    m.def(
        "add_tenor",
        [](date::year_month_day day, PlainArgument<Tenor> tenor,
           PlainArgument<HolidayCalendar> calendar, PlainArgument<BusinessDayConvention> bdc) {
            // Each PlainArgument converts implicitly to the native type that the C++ add_tenor
            // takes, while the date has already been converted by its caster.
            return add_tenor(day, tenor, calendar, bdc);
        },
        docs::kAddTenor, py::arg("date"), py::arg("tenor"), py::arg("calendar"), py::arg("bdc"),
        py::pos_only());
}

// The three-argument form: 30E/360 ISDA takes no maturity from a bare pair of dates. The day
// count, registered above, is read without pybind11's lookup of its class.
void bind_year_frac(py::module_& m) {
    using Calendar::DayCountMethod;
    record_plain_class<DayCountMethod>();
    m.def(
        "year_frac",
        [](date::year_month_day start, date::year_month_day end,
           PlainArgument<DayCountMethod> dcm) { return Calendar::year_frac(start, end, dcm); },
        docs::kYearFrac, py::arg("start"), py::arg("end"), py::arg("dcm"), py::pos_only());
}

}  // namespace

// The order matters. Tenor, HolidayCalendar, BDC and DCM must exist before bind_add_tenor and
// bind_year_frac, which record those classes for their quick argument reading. Weekday comes after
// the calendar, and so the calendar's default weekend cannot be written with its members.
void register_date(py::module_& parent) {
    py::module_ m = parent.def_submodule("date", "Date Operations");
    bind_tenor(m);
    bind_holiday_calendar(m);
    bind_bdc(m);
    bind_dcm(m);
    bind_add_tenor(m);
    bind_year_frac(m);
    bind_weekday(m);
    bind_market_calendar(m);
}

}  // namespace tarnbeck
