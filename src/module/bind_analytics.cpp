#include "module/bind_analytics.hpp"

#include <string>
#include <vector>

#include "curves/nss_curve.hpp"
#include "instruments/bond_batch.hpp"
#include "instruments/bond_risk.hpp"
#include "module/array_adapters.hpp"
#include "module/bond_sequence.hpp"
#include "module/date_caster.hpp"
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

constexpr const char* kModifiedDurationDoc =
    "Modified duration at the bond's own yield and measure: -(dP/dy)/P of the dirty price, in "
    "years. RuntimeError for a current yield.";
constexpr const char* kMacaulayDurationDoc =
    "Macaulay duration (STREET measure only): the present-value weighted mean time to the flows "
    "in years, the modified duration times (1 + y/n) (times 1 + w y/n at simple interest in the "
    "last period).";
constexpr const char* kConvexityDoc =
    "Convexity at the bond's own yield and measure: (d2P/dy2)/P of the dirty price, in years "
    "squared. RuntimeError for a current yield.";
constexpr const char* kDv01Doc =
    "DV01: -(dP/dy) x 1e-4 of the dirty price per unit of face value, the price gain for a 1 bp "
    "fall in the bond's yield (positive for a long position).";
constexpr const char* kYieldValueBpDoc =
    "Yield value of a basis point: the yield change (a decimal) for a price change of 1e-4 per "
    "unit of face value, 1e-4 / -(dP/dy).";

constexpr const char* kNssCurveDoc =
    "A Nelson-Siegel-Svensson zero curve from given parameters, used as they are (no "
    "instruments, no fit): a published curve such as a central bank's daily Svensson "
    "parameters. Measured from curve_date under dcm, as a fitted curve. ValueError for a "
    "parameter that is not finite or a decay time that is not positive.";

ConstructorCall nss_curve_call(const NSSCurve& curve) {
    return {py::make_tuple(curve.name, curve.curve_date, curve.model, curve.dcm,
                           curve.discounting_type),
            {}};
}

}  // namespace

void bind_analytics_curves(py::module_& m) {
    py::class_<NSSCurve, YieldCurve> curve(m, "NSSCurve", kNssCurveDoc);
    curve
        .def(py::init<std::string, date::year_month_day, const NielsonSiegelSvenssonModel&,
                      Calendar::DayCountMethod, DiscountingType>())
        .def_property_readonly("model", [](const NSSCurve& self) { return self.model; });
    def_call_repr(curve, nss_curve_call);
    def_pickle(curve, nss_curve_call);
}

void bind_bond_analytics(py::class_<Bond, LinearInstruments::DebtInstrument>& bond) {
    bond.def("modified_duration", bond_method(&LinearInstruments::modified_duration),
             kModifiedDurationDoc, py::arg("context"), py::pos_only())
        .def("macaulay_duration", bond_method(&LinearInstruments::macaulay_duration),
             kMacaulayDurationDoc, py::arg("context"), py::pos_only())
        .def("convexity", bond_method(&LinearInstruments::convexity), kConvexityDoc,
             py::arg("context"), py::pos_only())
        .def("dv01", bond_method(&LinearInstruments::dv01), kDv01Doc, py::arg("context"),
             py::pos_only())
        .def("yield_value_bp", bond_method(&LinearInstruments::yield_value_bp), kYieldValueBpDoc,
             py::arg("context"), py::pos_only());
}

void bind_analytics_functions(py::module_& m) {
    def_bond_batch(m, "modified_durations", &LinearInstruments::modified_durations,
                   "Modified durations of many bonds, as `yields`.");
    def_bond_batch(m, "macaulay_durations", &LinearInstruments::macaulay_durations,
                   "Macaulay durations of many bonds, as `yields`.");
    def_bond_batch(m, "convexities", &LinearInstruments::convexities,
                   "Convexities of many bonds, as `yields`.");
    def_bond_batch(m, "dv01s", &LinearInstruments::dv01s, "DV01s of many bonds, as `yields`.");
    def_bond_batch(m, "yield_values_bp", &LinearInstruments::yield_values_bp,
                   "Yield values of a basis point of many bonds, as `yields`.");
}

}  // namespace tarnbeck
