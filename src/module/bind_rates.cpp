// The rates submodule: curves, the NSS model, quote and yield enumerations, bills and bonds.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "curves/discounting.hpp"
#include "curves/fit_report.hpp"
#include "curves/nss_bond_curve.hpp"
#include "curves/nss_model.hpp"
#include "curves/yield_curve.hpp"
#include "instruments/bill.hpp"
#include "instruments/bond.hpp"
#include "instruments/bond_batch.hpp"
#include "instruments/debt_instrument.hpp"
#include "module/array_adapters.hpp"
#include "module/bindings.hpp"
#include "module/bond_sequence.hpp"
#include "module/curve_owner.hpp"
#include "module/date_caster.hpp"
#include "module/gil_release.hpp"
#include "module/row_casters.hpp"

namespace py = pybind11;
using LinearInstruments::Bill;
using LinearInstruments::Bond;
using LinearInstruments::DebtInstrument;
using YieldCurveModels::NielsonSiegelSvenssonModel;
using YieldCurves::FitReport;
using YieldCurves::NSSBondCurve;
using YieldCurves::YieldCurve;

namespace tarnbeck {

namespace {

// A curve's query over an array of dates, as a float64 array.
using DatesQuery = std::vector<double> (YieldCurve::*)(const EvaluationContext&,
                                                       const std::vector<date::year_month_day>&);

auto dates_query(DatesQuery query) {
    return [query](YieldCurve& curve, const EvaluationContext& ctx, const DateArray& dates) {
        return to_float_array((curve.*query)(ctx, dates.dates));
    };
}

py::array_t<double> forward_rates(YieldCurve& curve, const EvaluationContext& ctx,
                                  const DateArray& starts, const DateArray& ends) {
    return to_float_array(curve.get_fwds(ctx, starts.dates, ends.dates));
}

void bind_yield_curve(py::module_& m) {
    py::class_<YieldCurve>(m, "YieldCurve")
        .def("_get_spot_rate", &YieldCurve::get_spot_rate)
        .def("_get_df", &YieldCurve::get_df)
        .def("_get_fwd", &YieldCurve::get_fwd)
        .def("_set_quotes", &YieldCurve::set_quotes)
        .def("zero_rates", dates_query(&YieldCurve::get_spot_rates))
        .def("discount_factors", dates_query(&YieldCurve::get_dfs))
        .def("forward_rates", &forward_rates);
}

// The model is a plain value that Python may change at any time: the loops run on a copy.
py::array_t<double> model_spot_rates(const NielsonSiegelSvenssonModel& model,
                                     const FloatArray& times) {
    const NielsonSiegelSvenssonModel copy = model;
    return to_float_array(run_without_gil([&] { return copy.spot_rates(times.values); }));
}

py::array_t<double> model_discount_factors(const NielsonSiegelSvenssonModel& model,
                                           const FloatArray& times, DiscountingType type) {
    const NielsonSiegelSvenssonModel copy = model;
    return to_float_array(run_without_gil([&] { return copy.dfs(times.values, type); }));
}

void bind_nss_model(py::module_& m) {
    py::class_<NielsonSiegelSvenssonModel>(m, "NielsonSiegelSvenssonModel")
        .def(py::init([](double beta0, double beta1, double beta2, double beta3, double tau1,
                         double tau2) {
            return NielsonSiegelSvenssonModel{beta0, beta1, beta2, beta3, tau1, tau2};
        }))
        .def_readwrite("beta0", &NielsonSiegelSvenssonModel::beta0)
        .def_readwrite("beta1", &NielsonSiegelSvenssonModel::beta1)
        .def_readwrite("beta2", &NielsonSiegelSvenssonModel::beta2)
        .def_readwrite("beta3", &NielsonSiegelSvenssonModel::beta3)
        .def_readwrite("tau1", &NielsonSiegelSvenssonModel::tau1)
        .def_readwrite("tau2", &NielsonSiegelSvenssonModel::tau2)
        .def("_spot_rate", &NielsonSiegelSvenssonModel::spot_rate)
        .def("_df", &NielsonSiegelSvenssonModel::df)
        .def("spot_rates", &model_spot_rates)
        .def("discount_factors", &model_discount_factors);
}

void bind_quote_type(py::module_& m) {
    py::enum_<QuoteType> quote_type(m, "QuoteType");
    quote_type.value("RATE", QuoteType::RATE)
        .value("SPREAD", QuoteType::SPREAD)
        .value("PRICE", QuoteType::PRICE)
        .value("CLEAN_PRICE", QuoteType::CLEAN_PRICE)
        .value("DIRTY_PRICE", QuoteType::DIRTY_PRICE);
    add_enum_reduce(quote_type);
}

void bind_yield_calc_type(py::module_& m) {
    py::enum_<YieldCalcType> yield_calc_type(m, "YieldCalcType");
    yield_calc_type.value("CURRENT_YIELD", YieldCalcType::CURRENT_YIELD)
        .value("SIMPLE_YIELD", YieldCalcType::SIMPLE_YIELD)
        .value("STREET", YieldCalcType::STREET);
    add_enum_reduce(yield_calc_type);
}

void bind_discounting_type(py::module_& m) {
    py::enum_<DiscountingType> discounting(m, "DiscountingType");
    discounting.value("CONTINUOUS", DiscountingType::CONTINUOUS)
        .value("SIMPLE", DiscountingType::SIMPLE);
    add_enum_reduce(discounting);
}

void bind_nss_bond_curve(py::module_& m) {
    py::class_<NSSBondCurve, YieldCurve>(m, "NSSBondCurve", py::custom_type_setup(curve_type_setup))
        .def(py::init([](std::string name, date::year_month_day curve_date,
                         const NielsonSiegelSvenssonModel& model, Calendar::DayCountMethod dcm,
                         CurveInstruments instruments,
                         DiscountingType discounting_type) -> NSSBondCurve* {
            return new PythonNSSBondCurve(std::move(name), curve_date, model, dcm,
                                          std::move(instruments), discounting_type);
        }))
        .def_property_readonly("model", &NSSBondCurve::get_model)
        .def_property_readonly("calibrated", &NSSBondCurve::is_calibrated)
        .def("fit_report", &NSSBondCurve::fit_report);
}

void bind_fit_report(py::module_& m) {
    py::class_<FitReport>(m, "FitReport")
        .def_readonly("method", &FitReport::method)
        .def_readonly("converged", &FitReport::converged)
        .def_readonly("status", &FitReport::status)
        .def_readonly("message", &FitReport::message)
        .def_readonly("evaluations", &FitReport::evaluations)
        .def_property_readonly("model", [](const FitReport& report) { return report.model; })
        .def_readonly("market_prices", &FitReport::market_prices)
        .def_readonly("model_prices", &FitReport::model_prices)
        .def_readonly("price_errors", &FitReport::price_errors)
        .def_readonly("rms_price_error", &FitReport::rms_price_error)
        .def_readonly("max_abs_price_error", &FitReport::max_abs_price_error)
        .def("__repr__", &YieldCurves::describe);
}

void bind_debt_instrument(py::module_& m) {
    py::class_<DebtInstrument>(m, "DebtInstrument")
        .def("_get_issuer", &DebtInstrument::get_issuer)
        .def("_get_currency", &DebtInstrument::get_currency)
        .def("_get_issue_date", &DebtInstrument::get_issue_date)
        .def("_get_maturity_date", &DebtInstrument::get_maturity_date)
        .def("_get_bdc", &DebtInstrument::get_bdc)
        .def("_get_dcm", &DebtInstrument::get_dcm)
        .def("_get_calendar", &DebtInstrument::get_calendar)
        .def("_get_quote", &DebtInstrument::get_quote, py::call_guard<py::gil_scoped_release>())
        .def("_get_quote_type", &DebtInstrument::get_quote_type,
             py::call_guard<py::gil_scoped_release>())
        .def("_get_settlement_lag", &DebtInstrument::get_settlement_lag)
        .def("_schedule", without_gil(&DebtInstrument::schedule))
        .def("_flows", without_gil(&DebtInstrument::flows))
        .def("_get_settlement_date", without_gil(&DebtInstrument::get_settlement_date))
        .def("_set_quote", &DebtInstrument::set_quote, py::call_guard<py::gil_scoped_release>());
}

void bind_bill(py::module_& m) {
    py::class_<Bill, DebtInstrument>(m, "Bill")
        .def(py::init<std::string, std::string, date::year_month_day, date::year_month_day,
                      Calendar::BusinessDayConvention, Calendar::DayCountMethod, std::string,
                      double, QuoteType, double, Tenor>())
        .def("_price", without_gil(&Bill::price))
        .def("_discount_rate", without_gil(&Bill::discount_rate));
}

void bind_bond(py::module_& m) {
    py::class_<Bond, DebtInstrument>(m, "Bond")
        // The fifteen terms stay positional only; options follow as keywords.
        .def(py::init<std::string, std::string, date::year_month_day, date::year_month_day,
                      date::year_month_day, Calendar::BusinessDayConvention,
                      Calendar::DayCountMethod, std::string, double, double, QuoteType, double,
                      Tenor, Tenor, YieldCalcType, bool, std::optional<date::year_month_day>>(),
             py::arg("issuer"), py::arg("currency"), py::arg("issue_date"), py::arg("dated_date"),
             py::arg("maturity_date"), py::arg("bdc"), py::arg("dcm"), py::arg("calendar"),
             py::arg("quote"), py::arg("coupon_rate"), py::arg("quote_type"),
             py::arg("face_value"), py::arg("settlement_lag"), py::arg("pay_freq"),
             py::arg("yield_calc_type"), py::pos_only(), py::kw_only(),
             py::arg("end_of_month").noconvert() = false,
             py::arg("first_coupon_date") = py::none())
        .def("_get_dated_date", &Bond::get_dated_date)
        .def("_get_coupon_rate", &Bond::get_coupon_rate)
        .def("_get_pay_freq", &Bond::get_pay_freq)
        .def("_get_end_of_month", &Bond::get_end_of_month)
        .def("_get_first_coupon_date", &Bond::get_first_coupon_date)
        .def("_accrued_interests", without_gil(&Bond::accrued_interests))
        .def("_dirty_price", without_gil(&Bond::dirty_price))
        .def("_clean_price", without_gil(&Bond::clean_price))
        .def("_yield", without_gil(&Bond::yield));
}

// A loop over many bonds, as a float64 array, run without the GIL.
using BondBatch = std::vector<double> (*)(const std::vector<const Bond*>&, const EvaluationContext&,
                                          LinearInstruments::BatchErrors);

auto bond_batch(BondBatch batch) {
    return [batch](const BondSequence& bonds, const EvaluationContext& ctx,
                   const std::string& errors) {
        const LinearInstruments::BatchErrors on_error =
            LinearInstruments::batch_errors_from_name(errors);
        return to_float_array(
            on_context_copy_without_gil(ctx, [&](const EvaluationContext& copy) {
                return batch(bonds.bonds, copy, on_error);
            }));
    };
}

void bind_bond_batches(py::module_& m) {
    m.def("yields", bond_batch(&LinearInstruments::yields), py::arg("bonds"), py::arg("context"),
          py::pos_only(), py::kw_only(), py::arg("errors") = "raise");
    m.def("dirty_prices", bond_batch(&LinearInstruments::dirty_prices), py::arg("bonds"),
          py::arg("context"), py::pos_only(), py::kw_only(), py::arg("errors") = "raise");
    m.def("clean_prices", bond_batch(&LinearInstruments::clean_prices), py::arg("bonds"),
          py::arg("context"), py::pos_only(), py::kw_only(), py::arg("errors") = "raise");
}

}  // namespace

void register_rates(py::module_& parent) {
    py::module_ m = parent.def_submodule("rates", "Rates related functionalities");
    bind_yield_curve(m);
    bind_nss_model(m);
    bind_quote_type(m);
    bind_yield_calc_type(m);
    bind_discounting_type(m);
    bind_fit_report(m);
    bind_nss_bond_curve(m);
    bind_debt_instrument(m);
    bind_bill(m);
    bind_bond(m);
    bind_bond_batches(m);
}

}  // namespace tarnbeck
