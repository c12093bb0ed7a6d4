#include "module/curve_owner.hpp"

#include "module/instance_state.hpp"

namespace py = pybind11;

namespace tarnbeck {

PythonNSSBondCurve::PythonNSSBondCurve(std::string name, date::year_month_day curve_date,
                                       const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                                       Calendar::DayCountMethod dcm, CurveInstruments instruments,
                                       DiscountingType discounting_type,
                                       std::vector<double> weights)
    : NSSBondCurve(std::move(name), curve_date, model, dcm, std::move(instruments.natives),
                   discounting_type, std::move(weights)),
      owners_(std::move(instruments.owners)) {}

int PythonNSSBondCurve::visit_owners(visitproc visit, void* arg) const {
    for (const py::object& owner : owners_) {
        Py_VISIT(owner.ptr());
    }
    return 0;
}

void PythonNSSBondCurve::release_instruments() {
    // Takes the curve's lock with the GIL held, which the lock order otherwise forbids: the
    // collector clears only a curve no thread can reach, so no call on it holds the lock.
    forget_instruments();
    std::vector<py::object> released;
    released.swap(owners_);
}

namespace {
// The native curve of a Python curve object, or null while it is not yet built: the collector
// may visit an object as soon as it is allocated, before its __init__ has run.
PythonNSSBondCurve* native_curve(PyObject* self) {
    // Every curve Python builds is a PythonNSSBondCurve (the contract of the header).
    return static_cast<PythonNSSBondCurve*>(
        static_cast<YieldCurves::NSSBondCurve*>(constructed_value(self)));
}
}  // namespace

void curve_type_setup(PyHeapTypeObject* heap_type) {
    PyTypeObject* type = &heap_type->ht_type;
    type->tp_flags |= Py_TPFLAGS_HAVE_GC;
    type->tp_traverse = [](PyObject* self, visitproc visit, void* arg) {
        Py_VISIT(Py_TYPE(self));  // a heap type is referenced by its instances
        const PythonNSSBondCurve* curve = native_curve(self);
        return curve == nullptr ? 0 : curve->visit_owners(visit, arg);
    };
    type->tp_clear = [](PyObject* self) {
        if (PythonNSSBondCurve* curve = native_curve(self)) {
            curve->release_instruments();
        }
        return 0;
    };
}

}  // namespace tarnbeck
