#pragma once
// Contract: a curve made from Python holds the very Python objects of its instruments, visible
// to the garbage collector, so no instrument dies before the curve and a cycle through the
// curve is still collected. Bind NSSBondCurve with py::custom_type_setup(curve_type_setup) and
// build every Python curve as a PythonNSSBondCurve from a CurveInstruments argument.

#include <string>
#include <utility>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "curves/nss_bond_curve.hpp"
#include "instruments/debt_instrument.hpp"

namespace tarnbeck {

// The instrument argument of a curve: each native pointer beside the Python object it came
// from (None for a null entry). Holding the objects matters for a sequence that builds its
// elements on demand: nothing else keeps such an element alive once it is converted.
struct CurveInstruments {
    std::vector<LinearInstruments::DebtInstrument*> natives;
    std::vector<pybind11::object> owners;
};

// The native curve behind every NSSBondCurve made from Python: the curve refers to its
// instruments without owning them, and this binding-side curve owns their Python objects.
class PythonNSSBondCurve final : public YieldCurves::NSSBondCurve {
public:
    PythonNSSBondCurve(std::string name, date::year_month_day curve_date,
                       const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                       Calendar::DayCountMethod dcm, CurveInstruments instruments,
                       DiscountingType discounting_type, std::vector<double> weights = {});

    // The instruments' Python objects, in curve order.
    const std::vector<pybind11::object>& owners() const { return owners_; }

    int visit_owners(visitproc visit, void* arg) const;
    // Breaks a garbage cycle. The curve forgets its instruments together with their owners,
    // so that it can never reach one that has gone: a fit afterwards has nothing to fit.
    void release_instruments();

private:
    std::vector<pybind11::object> owners_;
};

// Makes the curve's Python type visible to the collector (traverse and clear).
void curve_type_setup(PyHeapTypeObject* heap_type);

}  // namespace tarnbeck

namespace pybind11::detail {

// Loads like the List[DebtInstrument] it is shown as (any sequence but str and bytes, None
// elements as null pointers when converting), keeping every element it converted.
template <>
struct type_caster<tarnbeck::CurveInstruments> {
    using element_caster = make_caster<LinearInstruments::DebtInstrument*>;

public:
    PYBIND11_TYPE_CASTER(tarnbeck::CurveInstruments,
                         make_caster<std::vector<LinearInstruments::DebtInstrument*>>::name);

    bool load(handle source, bool convert) {
        if (!isinstance<sequence>(source) || isinstance<bytes>(source) || isinstance<str>(source)) {
            return false;
        }
        const auto elements = reinterpret_borrow<sequence>(source);
        value = {};
        for (const auto item : elements) {
            object element = item;  // held from here on, whoever else holds it
            element_caster converted;
            if (!converted.load(element, convert)) {
                return false;
            }
            value.natives.push_back(cast_op<LinearInstruments::DebtInstrument*>(converted));
            value.owners.push_back(std::move(element));
        }
        return true;
    }

    static handle cast(const tarnbeck::CurveInstruments&, return_value_policy, handle) = delete;
};

}  // namespace pybind11::detail
