#pragma once
// The risk and relative-value analytics of the rates submodule: methods added to the classes
// bind_rates registers, and functions over many bonds. Registered from there, after the
// classes they extend.

#include <pybind11/pybind11.h>

#include "curves/yield_curve.hpp"
#include "instruments/bill.hpp"
#include "instruments/bond.hpp"
#include "instruments/debt_instrument.hpp"
#include "instruments/instrument_lifetime.hpp"

namespace tarnbeck {

// The instruments' classes: each native instrument outlives the loops in flight that may be
// valuing it (instrument_lifetime.hpp), whatever becomes of its Python object.
using DebtInstrumentClass =
    pybind11::class_<LinearInstruments::DebtInstrument,
                     LinearInstruments::InstrumentHolder<LinearInstruments::DebtInstrument>>;
using BillClass = pybind11::class_<LinearInstruments::Bill, LinearInstruments::DebtInstrument,
                                   LinearInstruments::InstrumentHolder<LinearInstruments::Bill>>;
using BondClass = pybind11::class_<LinearInstruments::Bond, LinearInstruments::DebtInstrument,
                                   LinearInstruments::InstrumentHolder<LinearInstruments::Bond>>;

// Curves beside the fitted one: registered after NSSBondCurve.
void bind_analytics_curves(pybind11::module_& m);
// The relative-value analytics every curve answers.
void bind_curve_analytics(pybind11::class_<YieldCurves::YieldCurve>& curve);
void bind_bond_analytics(BondClass& bond);
void bind_analytics_functions(pybind11::module_& m);

}  // namespace tarnbeck
