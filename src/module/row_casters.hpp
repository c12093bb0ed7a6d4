#pragma once
// Schedule and cash-flow rows cross to Python as plain tuples, in their documented element
// order; they are results only and never load from Python.

#include <array>
#include <cstddef>

#include <pybind11/pybind11.h>

#include "instruments/debt_instrument.hpp"
#include "module/date_caster.hpp"

namespace tarnbeck {

// A new tuple of the converted values, or a null handle with the Python error of the element
// that did not convert still set. pybind11's make_tuple would throw its own cast error instead,
// losing that error and turning the call's TypeError into a RuntimeError.
template <typename... Values>
pybind11::handle row_tuple(const Values&... values) {
    namespace py = pybind11;
    std::array<py::object, sizeof...(Values)> items{py::reinterpret_steal<py::object>(
        py::detail::make_caster<Values>::cast(values, py::return_value_policy::copy, nullptr))...};
    for (const py::object& item : items) {
        if (!item) {
            return py::handle();
        }
    }
    py::tuple row(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        PyTuple_SET_ITEM(row.ptr(), static_cast<py::ssize_t>(i), items[i].release().ptr());
    }
    return row.release();
}

}  // namespace tarnbeck

namespace pybind11::detail {

template <>
struct type_caster<SchedulePeriod> {
public:
    PYBIND11_TYPE_CASTER(
        SchedulePeriod,
        const_name("Tuple[datetime.date, datetime.date, int, float, datetime.date]"));

    bool load(handle, bool) { return false; }

    static handle cast(const SchedulePeriod& row, return_value_policy, handle) {
        return tarnbeck::row_tuple(row.accrual_start, row.accrual_end, row.day_count,
                                   row.year_fraction, row.payment_date);
    }
};

template <>
struct type_caster<CashFlow> {
public:
    PYBIND11_TYPE_CASTER(CashFlow, const_name("Tuple[datetime.date, float, float]"));

    bool load(handle, bool) { return false; }

    static handle cast(const CashFlow& row, return_value_policy, handle) {
        return tarnbeck::row_tuple(row.payment_date, row.time, row.amount);
    }
};

}  // namespace pybind11::detail
