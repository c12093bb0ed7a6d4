#include "module/bind_analytics.hpp"

#include <string>
#include <vector>

#include "curves/nss_curve.hpp"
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
    return [measure](const Bond& bond, const EvaluationContext& ctx) {
        return on_context_copy_without_gil(
            ctx, [&](const EvaluationContext& copy) { return measure(bond, copy); });
    };
}

void def_bond_batch(py::module_& m, const char* name, BondBatch batch, const char* doc) {
    m.def(name, bond_batch(batch), doc, py::arg("bonds"), py::arg("context"), py::pos_only(),
          py::kw_only(), py::arg("errors") = "raise");
}

ConstructorCall nss_curve_call(const NSSCurve& curve) {
    return {py::make_tuple(curve.name, curve.curve_date, curve.model, curve.dcm,
                           curve.discounting_type),
            {}};
}

}  // namespace

void bind_analytics_curves(py::module_& m) {
    py::class_<NSSCurve, YieldCurve> curve(m, "NSSCurve", docs::kNssCurve);
    curve
        .def(py::init<std::string, date::year_month_day, const NielsonSiegelSvenssonModel&,
                      Calendar::DayCountMethod, DiscountingType>(),
             docs::kNssCurveInit, py::arg("name"), py::arg("curve_date"), py::arg("model"),
             py::arg("dcm"), py::arg("discounting_type"), py::pos_only())
        .def_property_readonly(
            "model", [](const NSSCurve& self) { return self.model; }, docs::kNssCurveModel);
    def_call_repr(curve, nss_curve_call);
    def_pickle(curve, nss_curve_call);
}

void bind_bond_analytics(py::class_<Bond, LinearInstruments::DebtInstrument>& bond) {
    bond.def("modified_duration", bond_method(&LinearInstruments::modified_duration),
             docs::kModifiedDuration, py::arg("context"), py::pos_only())
        .def("macaulay_duration", bond_method(&LinearInstruments::macaulay_duration),
             docs::kMacaulayDuration, py::arg("context"), py::pos_only())
        .def("convexity", bond_method(&LinearInstruments::convexity), docs::kConvexity,
             py::arg("context"), py::pos_only())
        .def("dv01", bond_method(&LinearInstruments::dv01), docs::kDv01, py::arg("context"),
             py::pos_only())
        .def("yield_value_bp", bond_method(&LinearInstruments::yield_value_bp), docs::kYieldValueBp,
             py::arg("context"), py::pos_only());
}

void bind_analytics_functions(py::module_& m) {
    def_bond_batch(m, "modified_durations", &LinearInstruments::modified_durations,
                   docs::kModifiedDurations);
    def_bond_batch(m, "macaulay_durations", &LinearInstruments::macaulay_durations,
                   docs::kMacaulayDurations);
    def_bond_batch(m, "convexities", &LinearInstruments::convexities, docs::kConvexities);
    def_bond_batch(m, "dv01s", &LinearInstruments::dv01s, docs::kDv01s);
    def_bond_batch(m, "yield_values_bp", &LinearInstruments::yield_values_bp, docs::kYieldValuesBp);
}

}  // namespace tarnbeck
