#pragma once
// Schedule and cash-flow rows cross to Python as plain tuples, in their documented element
// order; they are results only and never load from Python.

#include <pybind11/pybind11.h>

#include "instruments/debt_instrument.hpp"
#include "module/date_caster.hpp"

namespace pybind11::detail {

template <>
struct type_caster<SchedulePeriod> {
public:
    PYBIND11_TYPE_CASTER(SchedulePeriod,
                         const_name("Tuple[datetime.date, datetime.date, int, float, datetime.date]"));

    bool load(handle, bool) { return false; }

    static handle cast(const SchedulePeriod& row, return_value_policy, handle) {
        return make_tuple(row.accrual_start, row.accrual_end, row.day_count, row.year_fraction,
                          row.payment_date)
            .release();
    }
};

template <>
struct type_caster<CashFlow> {
public:
    PYBIND11_TYPE_CASTER(CashFlow, const_name("Tuple[datetime.date, float, float]"));

    bool load(handle, bool) { return false; }

    static handle cast(const CashFlow& row, return_value_policy, handle) {
        return make_tuple(row.payment_date, row.time, row.amount).release();
    }
};

}  // namespace pybind11::detail
