/*
 * Exposes the risk and spread measures of bonds and curves to Python through pybind11. The
 * wrappers take their arguments in as native values while they hold the GIL, run the native
 * measure on a copy of the evaluation context without it, and build the Python result only after
 * that call has returned. Small factories turn plain function pointers into methods, so measures
 * of the same shape share one calling pattern. The bind functions at the end attach these wrappers
 * to classes passed in or to the module, and add one more curve class.
 */
#include "module/bind_analytics.hpp"

#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "curves/nss_curve.hpp"
#include "curves/relative_value.hpp"
#include "instruments/bond_batch.hpp"
#include "instruments/bond_risk.hpp"
#include "module/array_adapters.hpp"
#include "module/bond_sequence.hpp"
#include "module/date_caster.hpp"
#include "module/docs_rates.hpp"
#include "module/gil_release.hpp"
#include "module/pickling.hpp"

namespace py = pybind11;
using LinearInstruments::Bond;
using YieldCurveModels::NielsonSiegelSvenssonModel;
using YieldCurves::NSSCurve;
using YieldCurves::YieldCurve;

namespace tarnbeck {

namespace {

using BondMeasure = double (*)(const Bond&, const EvaluationContext&);

// A measure of one bond as a method; it may solve a yield, so it runs without the GIL.
auto bond_method(BondMeasure measure) {
    // The pointer is captured by value because the returned callable outlives this call. The inner
    // lambda may capture by reference, since its result is returned from the outer one.
    return [measure](const Bond& bond, const EvaluationContext& ctx) {
        return on_context_copy_without_gil(
            ctx, [&](const EvaluationContext& copy) { return measure(bond, copy); });
    };
}

// Gives the batch functions one signature: bonds and context by position, errors by keyword only,
// with the text "raise" when it is left out.
void def_bond_batch(py::module_& m, const char* name, BondBatch batch, const char* doc) {
    m.def(name, bond_batch(batch), doc, py::arg("bonds"), py::arg("context"), py::pos_only(),
          py::kw_only(), py::arg("errors") = "raise");
}

// A curve's measure of many instruments, as a float64 array, without the GIL.
using CurveMeasure = std::vector<double> (*)(YieldCurve&, const EvaluationContext&,
                                             const YieldCurves::Instruments&);

auto curve_measure(CurveMeasure measure) {
    // Only the context is copied. The measure works on the caller's own curve, through a non-const
    // reference.
    return [measure](YieldCurve& curve, const EvaluationContext& ctx,
                     const DebtInstrumentSequence& instruments) {
        // The array is a Python object, so to_float_array stands outside the lambda and runs with
        // the GIL held again. It takes over the returned vector without copying its numbers.
        return to_float_array(on_context_copy_without_gil(ctx, [&](const EvaluationContext& copy) {
            return measure(curve, copy, instruments.items);
        }));
    };
}

// Key tenors as Tenor objects or their texts ("3M", "10Y").
std::vector<Tenor> key_tenors(const py::object& tenors) {
    // None, the default of the binding, selects the library's own key tenors.
    if (tenors.is_none()) {
        return YieldCurves::default_key_tenors();
    }
    // A str is itself a sequence, so without the first test "10Y" would be read as the three
    // tenors "1", "0" and "Y".
    if (py::isinstance<py::str>(tenors) || !py::isinstance<py::sequence>(tenors)) {
        throw py::type_error("tenors must be a sequence of Tenor objects or tenor texts");
    }
    std::vector<Tenor> keys;
    // Texts and Tenor objects may be mixed in one sequence. Order and repeats are kept, because
    // each key becomes a column of the result table.
    for (const py::handle item : tenors) {
        keys.push_back(py::isinstance<py::str>(item) ? Tenor(item.cast<std::string>())
                                                     : item.cast<Tenor>());
    }
    return keys;
}

py::array_t<double> key_rate_durations(YieldCurve& curve, const EvaluationContext& ctx,
                                       const DebtInstrumentSequence& instruments,
                                       const py::object& tenors) {
    // Read before the GIL is given up, since key_tenors walks Python objects. The same vector
    // later sets the width of the table.
    const std::vector<Tenor> keys = key_tenors(tenors);
    std::vector<double> values =
        on_context_copy_without_gil(ctx, [&](const EvaluationContext& copy) {
            return YieldCurves::key_rate_durations(curve, copy, instruments.items, keys);
        });
    // One row per instrument and one column per key, in NumPy's default row-major order. The table
    // is allocated here, with the GIL held.
    py::array_t<double> table({static_cast<py::ssize_t>(instruments.items.size()),
                               static_cast<py::ssize_t>(keys.size())});
    // A flat copy, so the native result must run instrument by instrument and hold exactly rows
    // times columns numbers. With 2 instruments and 3 keys, values[4] lands in row 1, column 1,
    // counting from zero.
    std::copy(values.begin(), values.end(), table.mutable_data());
    return table;
}

py::array_t<double> par_yields(YieldCurve& curve, const EvaluationContext& ctx,
                               const DateArray& maturities, int frequency) {
    // The maturities are already a native vector of days, so the loop needs nothing from Python.
    return to_float_array(on_context_copy_without_gil(ctx, [&](const EvaluationContext& copy) {
        return YieldCurves::par_yields(curve, copy, maturities.days, frequency);
    }));
}

double bond_z_spread(const Bond& bond, const EvaluationContext& ctx, YieldCurve& curve,
                     YieldCurves::SpreadCompounding compounding) {
    // Shared by the single method and the batch, so both use the bond's own compounding frequency,
    // whichever compounding is chosen.
    return YieldCurves::z_spread(curve, ctx, bond, compounding, bond.compounding_frequency());
}

double z_spread_method(const Bond& bond, const EvaluationContext& ctx, YieldCurve& curve,
                       const std::string& compounding) {
    // The text becomes an enum value before the context is copied, so the valuation itself handles
    // no names.
    const YieldCurves::SpreadCompounding chosen =
        YieldCurves::spread_compounding_from_name(compounding);
    return on_context_copy_without_gil(ctx, [&](const EvaluationContext& copy) {
        return bond_z_spread(bond, copy, curve, chosen);
    });
}

py::array_t<double> z_spreads(const BondSequence& bonds, const EvaluationContext& ctx,
                              YieldCurve& curve, const std::string& compounding,
                              const std::string& errors) {
    // Both option texts are resolved once for the whole batch, not once per bond.
    const YieldCurves::SpreadCompounding chosen =
        YieldCurves::spread_compounding_from_name(compounding);
    const LinearInstruments::BatchErrors on_error =
        LinearInstruments::batch_errors_from_name(errors);
    return to_float_array(on_context_copy_without_gil(ctx, [&](const EvaluationContext& copy) {
        // The callback values each bond in the context it is handed, `at`, not in the captured
        // `copy`, so value_bonds decides which context a bond sees.
        return LinearInstruments::value_bonds(bonds.items, copy, on_error,
                                              [&](const Bond& bond, const EvaluationContext& at) {
                                                  return bond_z_spread(bond, at, curve, chosen);
                                              });
    }));
}

ConstructorCall nss_curve_call(const NSSCurve& curve) {
    // The order must match the constructor bound in bind_analytics_curves. Its arguments are
    // positional only, hence the empty keywords.
    return {py::make_tuple(curve.name, curve.curve_date, curve.model, curve.dcm,
                           curve.discounting_type),
            {}};
}

}  // namespace

void bind_analytics_curves(py::module_& m) {
    // pybind11 refuses a class whose base is not registered yet, so YieldCurve must be bound
    // before this runs.
    py::class_<NSSCurve, YieldCurve> curve(m, "NSSCurve", docs::kNssCurve);
    // The model property returns a copy of the member, not a reference into the curve.
    curve
        .def(py::init<std::string, date::year_month_day, const NielsonSiegelSvenssonModel&,
                      Calendar::DayCountMethod, DiscountingType>(),
             docs::kNssCurveInit, py::arg("name"), py::arg("curve_date"), py::arg("model"),
             py::arg("dcm"), py::arg("discounting_type"), py::pos_only())
        .def_property_readonly(
            "model", [](const NSSCurve& self) { return self.model; }, docs::kNssCurveModel);
    // repr and pickling read the same call, so a new constructor argument has to be added to
    // nss_curve_call to appear in either.
    def_call_repr(curve, nss_curve_call);
    def_pickle(curve, nss_curve_call);
}

void bind_curve_analytics(py::class_<YieldCurve>& curve) {
    // Defined on the base class, so that curves registered as derived from YieldCurve, NSSCurve
    // among them, inherit these methods.
    curve
        .def("model_prices", curve_measure(&YieldCurves::model_prices), docs::kModelPrices,
             py::arg("context"), py::arg("instruments"), py::pos_only())
        .def("model_yields", curve_measure(&YieldCurves::model_yields), docs::kModelYields,
             py::arg("context"), py::arg("instruments"), py::pos_only())
        .def("yield_residuals", curve_measure(&YieldCurves::yield_residuals), docs::kYieldResiduals,
             py::arg("context"), py::arg("instruments"), py::pos_only())
        .def("par_yields", &par_yields, docs::kParYields, py::arg("context"), py::arg("maturities"),
             py::pos_only(), py::kw_only(), py::arg("frequency") = 2)
        .def("key_rate_durations", &key_rate_durations, docs::kKeyRateDurations, py::arg("context"),
             py::arg("instruments"), py::pos_only(), py::kw_only(), py::arg("tenors") = py::none());
}

void bind_bond_analytics(BondClass& bond) {
    // z_spread does not go through bond_method because it also needs a curve and a compounding
    // name. Its default is a text, resolved at each call like one the caller passes.
    bond.def("modified_duration", bond_method(&LinearInstruments::modified_duration),
             docs::kModifiedDuration, py::arg("context"), py::pos_only())
        .def("macaulay_duration", bond_method(&LinearInstruments::macaulay_duration),
             docs::kMacaulayDuration, py::arg("context"), py::pos_only())
        .def("convexity", bond_method(&LinearInstruments::convexity), docs::kConvexity,
             py::arg("context"), py::pos_only())
        .def("dv01", bond_method(&LinearInstruments::dv01), docs::kDv01, py::arg("context"),
             py::pos_only())
        .def("yield_value_bp", bond_method(&LinearInstruments::yield_value_bp), docs::kYieldValueBp,
             py::arg("context"), py::pos_only())
        .def("z_spread", &z_spread_method, docs::kZSpread, py::arg("context"), py::arg("curve"),
             py::pos_only(), py::kw_only(), py::arg("compounding") = "continuous");
}

void bind_analytics_functions(py::module_& m) {
    def_bond_batch(m, "modified_durations", &LinearInstruments::modified_durations,
                   docs::kModifiedDurations);
    def_bond_batch(m, "macaulay_durations", &LinearInstruments::macaulay_durations,
                   docs::kMacaulayDurations);
    def_bond_batch(m, "convexities", &LinearInstruments::convexities, docs::kConvexities);
    def_bond_batch(m, "dv01s", &LinearInstruments::dv01s, docs::kDv01s);
    def_bond_batch(m, "yield_values_bp", &LinearInstruments::yield_values_bp, docs::kYieldValuesBp);
    // Bound directly, as def_bond_batch has no place for the curve or the compounding.
    m.def("z_spreads", &z_spreads, docs::kZSpreads, py::arg("bonds"), py::arg("context"),
          py::arg("curve"), py::pos_only(), py::kw_only(), py::arg("compounding") = "continuous",
          py::arg("errors") = "raise");
}

}  // namespace tarnbeck
