// The rates submodule: curves, the NSS model, quote and yield enumerations, bills and bonds.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include <pybind11/operators.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "curves/discounting.hpp"
#include "curves/fit_report.hpp"
#include "curves/nss_bond_curve.hpp"
#include "curves/nss_model.hpp"
#include "curves/yield_curve.hpp"
#include "instruments/bill.hpp"
#include "instruments/bill_batch.hpp"
#include "instruments/bond.hpp"
#include "instruments/bond_batch.hpp"
#include "instruments/debt_instrument.hpp"
#include "instruments/suspicious_input.hpp"
#include "module/array_adapters.hpp"
#include "module/bind_analytics.hpp"
#include "module/bind_presets.hpp"
#include "module/bindings.hpp"
#include "module/bond_sequence.hpp"
#include "module/curve_owner.hpp"
#include "module/date_caster.hpp"
#include "module/docs_rates.hpp"
#include "module/error_notes.hpp"
#include "module/gil_release.hpp"
#include "module/input_warnings.hpp"
#include "module/pickling.hpp"
#include "module/plain_instances.hpp"
#include "module/public_names.hpp"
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
                                                       const std::vector<date::sys_days>&);

// Builds the Python-facing function for one array query from a member pointer, so that zero rates
// and discount factors share one conversion. The curve is taken non-const because a query may fit
// it first.
auto dates_query(DatesQuery query) {
    return [query](YieldCurve& curve, const EvaluationContext& ctx, const DateArray& dates) {
        // Only the query runs without the GIL. The result is a plain C++ vector, and the NumPy
        // array is made from it after the GIL is held again, as creating Python objects requires.
        return to_float_array(without_gil(query)(curve, ctx, dates.days));
    };
}

// Takes two date arrays, starts and ends, which the single-array signature of DatesQuery cannot
// express; otherwise it follows the same path as dates_query.
py::array_t<double> forward_rates(YieldCurve& curve, const EvaluationContext& ctx,
                                  const DateArray& starts, const DateArray& ends) {
    return to_float_array(without_gil(&YieldCurve::get_fwds)(curve, ctx, starts.days, ends.days));
}

void bind_yield_curve(py::module_& m) {
    // YieldCurve gets no constructor here, so Python reaches these methods through a derived class
    // such as NSSBondCurve. Each def_twin call offers one function under a public name and an
    // underscored name, with the same documentation and arguments.
    py::class_<YieldCurve> curve(m, "YieldCurve", docs::kYieldCurve);
    // A query may fit the curve, and new quotes wait for the instruments' locks: neither holds
    // the GIL.
    def_twin(curve, "spot_rate", "_get_spot_rate", without_gil(&YieldCurve::get_spot_rate),
             docs::kSpotRate, py::arg("context"), py::arg("date"), py::pos_only());
    def_twin(curve, "discount_factor", "_get_df", without_gil(&YieldCurve::get_df),
             docs::kDiscountFactor, py::arg("context"), py::arg("date"), py::pos_only());
    def_twin(curve, "forward_rate", "_get_fwd", without_gil(&YieldCurve::get_fwd),
             docs::kForwardRate, py::arg("context"), py::arg("start"), py::arg("end"),
             py::pos_only());
    def_twin(
        curve, "set_quotes", "_set_quotes",
        [](YieldCurve& self, const std::vector<std::pair<double, QuoteType>>& quotes) {
            // Warnings are Python calls and need the GIL, so they are given here, before it is
            // released. The loop finishes before any quote is stored: if a warning is raised as an
            // exception, the curve keeps its old quotes.
            for (const auto& [quote, quote_type] : quotes) {
                warn_suspicious(LinearInstruments::percent_quote_warning(quote, quote_type));
            }
            without_gil (&YieldCurve::set_quotes)(self, quotes);
        },
        docs::kSetQuotes, py::arg("quotes"), py::pos_only());
    curve
        .def("zero_rates", dates_query(&YieldCurve::get_spot_rates), docs::kZeroRates,
             py::arg("context"), py::arg("dates"), py::pos_only())
        .def("discount_factors", dates_query(&YieldCurve::get_dfs), docs::kCurveDiscountFactors,
             py::arg("context"), py::arg("dates"), py::pos_only())
        .def("forward_rates", &forward_rates, docs::kForwardRates, py::arg("context"),
             py::arg("starts"), py::arg("ends"), py::pos_only());
    bind_curve_analytics(curve);
    // The names repeat the three array queries defined just above; keep this list in step with
    // them.
    note_date_array_units(curve, {"zero_rates", "discount_factors", "forward_rates"});
}

// The model is a plain value that Python may change at any time: the loops run on a copy.
py::array_t<double> model_spot_rates(const NielsonSiegelSvenssonModel& model,
                                     const FloatArray& times) {
    // The copy is made while the GIL is still held. Without it, another thread could assign
    // model.beta0 through the writable attribute halfway through the loop, and the array would mix
    // rates of two parameter sets.
    const NielsonSiegelSvenssonModel copy = model;
    return to_float_array(run_without_gil([&] { return copy.spot_rates(times.values); }));
}

py::array_t<double> model_discount_factors(const NielsonSiegelSvenssonModel& model,
                                           const FloatArray& times, DiscountingType type) {
    // Copied for the same reason as in model_spot_rates; the discounting type is already a value
    // of this call's own.
    const NielsonSiegelSvenssonModel copy = model;
    return to_float_array(run_without_gil([&] { return copy.dfs(times.values, type); }));
}

// The six parameters stand in the constructor's order. All are doubles, so a swapped pair would
// raise no error and would come back from a pickle as a different model.
ConstructorCall model_call(const NielsonSiegelSvenssonModel& model) {
    return {
        py::make_tuple(model.beta0, model.beta1, model.beta2, model.beta3, model.tau1, model.tau2),
        {}};
}

void bind_nss_model(py::module_& m) {
    py::class_<NielsonSiegelSvenssonModel> model(m, "NielsonSiegelSvenssonModel", docs::kNssModel);
    // Kept as a named lambda because it is used twice: for the constructor itself and for
    // note_constructor_arguments. It must stay free of captures, or the unary plus further down
    // could not turn it into a function pointer.
    constexpr auto new_model = [](double beta0, double beta1, double beta2, double beta3,
                                  double tau1, double tau2) {
        return NielsonSiegelSvenssonModel{beta0, beta1, beta2, beta3, tau1, tau2};
    };
    model
        .def(py::init(new_model), docs::kNssModelInit, py::arg("beta0"), py::arg("beta1"),
             py::arg("beta2"), py::arg("beta3"), py::arg("tau1"), py::arg("tau2"), py::pos_only())
        .def_readwrite("beta0", &NielsonSiegelSvenssonModel::beta0, docs::kBeta0)
        .def_readwrite("beta1", &NielsonSiegelSvenssonModel::beta1, docs::kBeta1)
        .def_readwrite("beta2", &NielsonSiegelSvenssonModel::beta2, docs::kBeta2)
        .def_readwrite("beta3", &NielsonSiegelSvenssonModel::beta3, docs::kBeta3)
        .def_readwrite("tau1", &NielsonSiegelSvenssonModel::tau1, docs::kTau1)
        .def_readwrite("tau2", &NielsonSiegelSvenssonModel::tau2, docs::kTau2);
    // The scalar functions keep the GIL, unlike the array ones: Python code on another thread
    // cannot change the parameters during the call, so no copy of the model is needed.
    def_twin(model, "spot_rate", "_spot_rate", &NielsonSiegelSvenssonModel::spot_rate,
             docs::kModelSpotRate, py::arg("t"), py::pos_only());
    def_twin(model, "df", "_df", &NielsonSiegelSvenssonModel::df, docs::kModelDf, py::arg("t"),
             py::arg("discounting_type"), py::pos_only());
    model
        .def("spot_rates", &model_spot_rates, docs::kModelSpotRates, py::arg("times"),
             py::pos_only())
        .def("discount_factors", &model_discount_factors, docs::kModelDiscountFactors,
             py::arg("times"), py::arg("discounting_type"), py::pos_only())
        .def(py::self == py::self);  // parameters change in place: equality, but no hash
    // The unary plus turns the lambda into an ordinary function pointer, whose type spells out the
    // argument types.
    note_constructor_arguments(model, +new_model);
    def_call_repr(model, model_call);
    def_pickle(model, model_call);
}

void bind_quote_type(py::module_& m) {
    py::enum_<QuoteType> quote_type(m, "QuoteType");
    // RATE, SPREAD and PRICE stand beside the two bond price forms. bind_presets uses members of
    // this enumeration as default arguments, which is why it must be registered earlier.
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
        .value("STREET", YieldCalcType::STREET)
        .value("TREASURY", YieldCalcType::TREASURY);
    add_enum_reduce(yield_calc_type);
}

void bind_discounting_type(py::module_& m) {
    py::enum_<DiscountingType> discounting(m, "DiscountingType");
    discounting.value("CONTINUOUS", DiscountingType::CONTINUOUS)
        .value("SIMPLE", DiscountingType::SIMPLE);
    add_enum_reduce(discounting);
}

// Declared ahead of its definition further down because restore_curve_state needs the instruments'
// quotes.
std::pair<double, QuoteType> quote_of(const DebtInstrument& instrument);

// The cast is unchecked. It holds because the constructor given to Python, new_curve, creates a
// PythonNSSBondCurve; any new way of handing a curve to Python must do the same, or reading
// owners() is undefined behaviour.
const PythonNSSBondCurve& python_curve(const NSSBondCurve& curve) {
    // Every curve Python holds is one (see curve_owner.hpp).
    return static_cast<const PythonNSSBondCurve&>(curve);
}

// The curve's state read with the GIL held: at once when the curve's lock is free, else waited
// for without the GIL (new quotes may hold it while they wait for a busy instrument).
YieldCurves::CurveState state_of(const NSSBondCurve& curve) {
    // The first function must return at once whether or not it gets the lock, since it runs with
    // the GIL held; the blocking call belongs in the second, where other Python threads can go on
    // meanwhile.
    return try_then_wait_without_gil([&] { return curve.try_state(); },
                                     [&] { return curve.state(); });
}

// The curve's instruments travel as the very objects it holds, so that they stay shared with
// whatever else is pickled or copied beside the curve.
ConstructorCall curve_call(const NSSBondCurve& curve) {
    // The tuple follows the positional arguments of new_curve. The model is the curve's current
    // one, fitted or not, read through state_of and so under the curve's lock.
    ConstructorCall call{
        py::make_tuple(curve.name, curve.curve_date, state_of(curve).model, curve.dcm,
                       py::list(py::cast(python_curve(curve).owners())), curve.discounting_type),
        {}};
    // An empty vector is the native form of "no weights". Leaving the keyword out lets the
    // constructor's default of None produce the same empty vector again.
    if (!curve.weights.empty()) {
        call.keywords["weights"] = curve.weights;
    }
    return call;
}

// The fitted state travels whole, so that a fitted curve comes back fitted, with the same
// parameters and the record of its last search: (model, calibrated, method, status,
// evaluations, converged, weights, outliers, fixed decay times). A state pickled before the
// last three were recorded has the first six alone.
constexpr std::size_t kOlderStateSize = 6;
// Both sizes stay readable. A further item needs a new size, its own branch in restore_curve_state
// and a new text in the message below, which names the sizes in words.
constexpr std::size_t kStateSize = 9;
constexpr const char* kStateSizeMessage = "Cannot restore a curve state: it needs 6 or 9 items";

// The state is read once and then taken apart, so the nine items belong to the same moment.
// Separate reads could pair one fit's model with the next fit's status.
py::tuple curve_state(const NSSBondCurve& curve) {
    const YieldCurves::CurveState state = state_of(curve);
    // The positions are a contract with restore_curve_state, which reads the items by index: model
    // at 0, calibrated at 1, and the record of the last fit from 2 to 8.
    return py::make_tuple(state.model, state.calibrated, state.last_fit.method,
                          state.last_fit.status, state.last_fit.evaluations,
                          state.last_fit.converged, state.last_fit.weights, state.last_fit.outliers,
                          state.last_fit.fixed_decay_times);
}

// Checks the size, converts every item, gathers the instruments' present quotes and only then
// touches the curve. A wrong size or an item of the wrong type therefore raises while the curve is
// still as its constructor left it.
void restore_curve_state(NSSBondCurve& curve, const py::tuple& pickled) {
    if (pickled.size() != kOlderStateSize && pickled.size() != kStateSize) {
        throw py::value_error(kStateSizeMessage);
    }
    // A tuple of six items gives false here: weights and outliers become empty and the fixed-decay
    // flag false. The conditions below also keep indexes 6 to 8 from being read in that case.
    const bool full = pickled.size() == kStateSize;
    YieldCurves::FitOutcome outcome{
        pickled[2].cast<CalibrationMethod>(),
        pickled[3].cast<int>(),
        pickled[4].cast<int>(),
        pickled[5].cast<bool>(),
        full ? pickled[6].cast<std::vector<double>>() : std::vector<double>{},
        full ? pickled[7].cast<std::vector<std::size_t>>() : std::vector<std::size_t>{},
        full && pickled[8].cast<bool>()};
    const auto model = pickled[0].cast<NielsonSiegelSvenssonModel>();
    const auto calibrated = pickled[1].cast<bool>();
    // The fit is taken to be of the quotes the instruments carry as they arrive with the curve.
    std::vector<std::pair<double, QuoteType>> quotes;
    // One entry is added per owner, None included, so that the position of a quote stays the
    // position of its instrument. Skipping the empty entries would shift the quotes that follow
    // them.
    for (const py::object& owner : python_curve(curve).owners()) {
        // An empty entry's place is never compared: a fit refuses the curve before any report.
        quotes.push_back(owner.is_none() ? std::pair{0.0, QuoteType::RATE}
                                         : quote_of(owner.cast<const DebtInstrument&>()));
    }
    // Built once as a constant and passed by reference to both attempts, so a first attempt that
    // finds the lock busy leaves the state whole for the second.
    const YieldCurves::CurveState state{model, calibrated, std::move(outcome), std::move(quotes)};
    try_then_wait_without_gil([&] { return curve.try_restore_state(state); },
                              [&] { curve.restore_state(state); });
}

// Takes the Python object and not the native curve, so that a Python subclass prints under its own
// name. A curve with three instruments shows "[3 instruments]" in place of the list. No context is
// involved, so printing shows the parameters as they stand and starts no fit.
std::string curve_repr(const py::object& self) {
    const auto& curve = self.cast<const NSSBondCurve&>();
    return py::str("{}({!r}, {!r}, {!r}, {}, [{} instruments], {})")
        .format(py::type::of(self).attr("__name__"), curve.name, py::cast(curve.curve_date),
                py::cast(state_of(curve).model), py::cast(curve.dcm),
                python_curve(curve).owners().size(), py::cast(curve.discounting_type))
        .cast<std::string>();
}

void bind_nss_bond_curve(py::module_& m) {
    // Naming YieldCurve as the base gives the curve its queries and requires that bind_yield_curve
    // has run first; pybind11 refuses a class whose base is unknown. The custom setup adjusts the
    // Python type before it is made ready for use.
    py::class_<NSSBondCurve, YieldCurve> curve(m, "NSSBondCurve", docs::kNssBondCurve,
                                               py::custom_type_setup(curve_type_setup));
    // Python takes ownership of the returned pointer. What is built is a PythonNSSBondCurve, which
    // python_curve relies on, although the declared type is its base. Weights of None become an
    // empty vector, the native form of no weights.
    constexpr auto new_curve = [](std::string name, date::year_month_day curve_date,
                                  const NielsonSiegelSvenssonModel& model,
                                  Calendar::DayCountMethod dcm, CurveInstruments instruments,
                                  DiscountingType discounting_type,
                                  std::optional<std::vector<double>> weights) -> NSSBondCurve* {
        return new PythonNSSBondCurve(std::move(name), curve_date, model, dcm,
                                      std::move(instruments), discounting_type,
                                      weights.value_or(std::vector<double>{}));
    };
    // The model and calibrated properties return values read at that moment. Assigning to
    // curve.model.beta0 therefore changes the copy Python was given and leaves the curve as it
    // was.
    curve
        .def(py::init(new_curve), docs::kNssBondCurveInit, py::arg("name"), py::arg("curve_date"),
             py::arg("model"), py::arg("dcm"), py::arg("instruments"), py::arg("discounting_type"),
             py::pos_only(), py::kw_only(), py::arg("weights") = py::none())
        .def_property_readonly(
            "weights",
            [](const NSSBondCurve& self) -> std::optional<std::vector<double>> {
                // The reverse of the constructor's conversion: an empty vector is shown as None,
                // so weights read from one curve can be passed to another.
                if (self.weights.empty()) {
                    return std::nullopt;
                }
                return self.weights;
            },
            docs::kCurveWeights)
        .def_property_readonly(
            "model", [](const NSSBondCurve& self) { return state_of(self).model; },
            docs::kCurveModel)
        .def_property_readonly(
            "calibrated", [](const NSSBondCurve& self) { return state_of(self).calibrated; },
            docs::kCurveCalibrated)
        .def("fit_report", without_gil(&NSSBondCurve::fit_report), docs::kCurveFitReport,
             py::arg("context"), py::pos_only())
        .def("__repr__", &curve_repr);
    note_constructor_arguments(curve, +new_curve);
    // Rebuilding takes two steps: curve_call gives the constructor arguments, then
    // restore_curve_state puts back the fit that curve_state recorded. The instruments must
    // already be in place for the second step, which reads their quotes.
    def_pickle(curve, curve_call, curve_state, restore_curve_state);
}

// A report's matrices have six columns, stored row after row. They leave as two-dimensional
// float64 arrays of their own, and arrive as rows of numbers (a NumPy array or nested
// sequences).
constexpr std::size_t kMatrixColumns = 6;
using MatrixRows = std::vector<std::vector<double>>;

// Twelve values become an array of shape (2, 6), and no values one of shape (0, 6). The number of
// values must be a multiple of six, because the copy writes each of them into rows times six
// places.
py::array_t<double> to_matrix_array(const std::vector<double>& values) {
    const auto rows = static_cast<py::ssize_t>(values.size() / kMatrixColumns);
    py::array_t<double> array({rows, static_cast<py::ssize_t>(kMatrixColumns)});
    // A new array_t is laid out row after row, the same as the flat vector, so one straight copy
    // puts each number in its place.
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

// The rows' numbers, row after row; nullopt for rows not all of six numbers.
std::optional<std::vector<double>> from_rows(const MatrixRows& rows) {
    // No rows at all give an empty vector, not nullopt; nullopt is kept for a malformed row. The
    // caller turns it into an error, so that the message can say which matrix was wrong.
    std::vector<double> values;
    values.reserve(rows.size() * kMatrixColumns);
    for (const std::vector<double>& row : rows) {
        if (row.size() != kMatrixColumns) {
            return std::nullopt;
        }
        values.insert(values.end(), row.begin(), row.end());
    }
    return values;
}

// A report is a record of numbers: it rebuilds from its fields, so that it travels with the
// curve's results to another process. Fields added since the first reports are keyword-only,
// left out while they have their defaults.
ConstructorCall fit_report_call(const FitReport& report) {
    // The eleven positional values follow the order of new_fit_report up to max_abs_price_error.
    // From there on, each field left out below must have in bind_fit_report the default that its
    // condition tests for, or a report would come back changed.
    ConstructorCall call{
        py::make_tuple(report.method, report.converged, report.status, report.message,
                       report.evaluations, report.model, report.market_prices, report.model_prices,
                       report.price_errors, report.rms_price_error, report.max_abs_price_error),
        {}};
    if (report.stale) {
        call.keywords["stale"] = true;
    }
    if (!report.weights.empty()) {
        call.keywords["weights"] = report.weights;
    }
    if (!report.outliers.empty()) {
        call.keywords["outliers"] = report.outliers;
    }
    // The matrix leaves as a two-dimensional array, which the constructor reads back as rows of
    // six numbers. The flat vector itself would not fit that argument.
    if (!report.jacobian.empty()) {
        call.keywords["jacobian"] = to_matrix_array(report.jacobian);
    }
    if (!report.covariance.empty()) {
        call.keywords["covariance"] = to_matrix_array(report.covariance);
    }
    // An exact comparison is right here: it asks whether the field still has its default of 0.0,
    // not whether the number is small.
    if (report.condition_number != 0.0) {
        call.keywords["condition_number"] = report.condition_number;
    }
    if (!report.uncertainty_note.empty()) {
        call.keywords["uncertainty_note"] = report.uncertainty_note;
    }
    if (!report.yield_residuals.empty()) {
        call.keywords["yield_residuals"] = report.yield_residuals;
    }
    if (!report.labels.empty()) {
        call.keywords["labels"] = report.labels;
    }
    // The day count travels only together with the curve date. A report without a date is rebuilt
    // with the constructor's default day count, ACT_365F.
    if (report.curve_date) {
        call.keywords["curve_date"] = *report.curve_date;
        call.keywords["day_count"] = report.day_count;
    }
    return call;
}

using Labels = std::vector<std::pair<std::string, date::year_month_day>>;

constexpr const char* kNoPandas =
    "FitReport.to_frame() needs pandas: install the optional extra tarnbeck[pandas]";

// A column of `count` entries: the values when the report has one per instrument, else None.
template <typename Values>
py::object column(const Values& values, std::size_t count) {
    // With three instruments and no weights recorded, the result is [None, None, None]. Each
    // column thus has one entry per row, as a DataFrame built from lists requires.
    if (values.size() == count) {
        return py::cast(values);
    }
    return py::list(py::cast(std::vector<py::object>(count, py::none())));
}

// pandas is imported when the method is called, not when the module loads, so the rest of the
// module works without it.
py::object fit_report_frame(const FitReport& report) {
    py::module_ pandas;
    try {
        pandas = py::module_::import("pandas");
    } catch (py::error_already_set& error) {
        // ImportError also covers ModuleNotFoundError, its subclass. Any other exception raised
        // while pandas loads goes on unchanged, as the advice to install the extra would mislead
        // there.
        if (!error.matches(PyExc_ImportError)) {
            throw;
        }
        // raise_from sets the new ImportError with the first one as its cause. It only sets
        // Python's error state; the throw on the next line picks that error up and carries it
        // through the C++ frames, so the two must stay together.
        py::raise_from(error, PyExc_ImportError, kNoPandas);
        throw py::error_already_set();
    }
    // The market prices decide the number of rows; the other columns are measured against it.
    const std::size_t count = report.market_prices.size();
    std::vector<py::object> issuers(count, py::none());
    std::vector<py::object> maturities(count, py::none());
    // Labels are used for all rows or for none. With another number of labels it would be unclear
    // which instrument each belongs to, so issuer and maturity stay None.
    if (report.labels.size() == count) {
        for (std::size_t i = 0; i < count; ++i) {
            issuers[i] = py::cast(report.labels[i].first);
            maturities[i] = py::cast(report.labels[i].second);
        }
    }
    // A dict keeps insertion order, and pandas takes its columns in that order, so the sequence of
    // these assignments is the order the user sees.
    py::dict columns;
    columns["issuer"] = issuers;
    columns["maturity"] = maturities;
    columns["market_price"] = report.market_prices;
    columns["model_price"] = column(report.model_prices, count);
    columns["price_error"] = column(report.price_errors, count);
    columns["yield_residual_bp"] = column(report.yield_residuals, count);
    columns["weight"] = column(report.weights, count);
    return pandas.attr("DataFrame")(columns);
}

// Joined with one of the texts below, for example "A fit report's covariance must be 6 x 6"; the
// three therefore begin in lower case, with the field's name.
constexpr const char* kReportShapePrefix = "A fit report's ";
constexpr const char* kJacobianShape = "jacobian needs 6 columns and one row per instrument";
constexpr const char* kCovarianceShape = "covariance must be 6 x 6";
constexpr const char* kWeightsShape = "weights need one number per instrument";

// The constructor behind both direct calls and unpickling. It fills in the plain fields, checks
// the shapes that later code indexes by, and stores the weights and matrices only once they have
// passed.
FitReport new_fit_report(
    CalibrationMethod method, bool converged, int status, std::string message, int evaluations,
    const NielsonSiegelSvenssonModel& model, std::vector<double> market_prices,
    std::vector<double> model_prices, std::vector<double> price_errors, double rms_price_error,
    double max_abs_price_error, bool stale, std::vector<double> weights,
    std::vector<std::size_t> outliers, const std::optional<MatrixRows>& jacobian_rows,
    const std::optional<MatrixRows>& covariance_rows, double condition_number,
    std::string uncertainty_note, std::optional<date::year_month_day> curve_date,
    Calendar::DayCountMethod day_count, std::vector<double> yield_residuals, Labels labels) {
    FitReport report;
    report.method = method;
    report.converged = converged;
    report.status = status;
    report.message = std::move(message);
    report.evaluations = evaluations;
    report.model = model;
    report.market_prices = std::move(market_prices);
    report.model_prices = std::move(model_prices);
    report.price_errors = std::move(price_errors);
    report.rms_price_error = rms_price_error;
    report.max_abs_price_error = max_abs_price_error;
    report.stale = stale;
    // Counted from the report's own vector: the price_errors argument was moved from a few lines
    // up, and its size can no longer be relied on.
    const std::size_t instruments = report.price_errors.size();
    // Three outcomes are kept apart: no matrix given is an empty vector, good rows are their flat
    // numbers, and a row of the wrong length is nullopt. The covariance below works the same way.
    const std::optional<std::vector<double>> jacobian =
        jacobian_rows ? from_rows(*jacobian_rows) : std::vector<double>{};
    const std::optional<std::vector<double>> covariance =
        covariance_rows ? from_rows(*covariance_rows) : std::vector<double>{};
    // The first fault found is the one reported: weights, then jacobian, then covariance. A matrix
    // left out passes. One given as an empty list is still compared with the row count, so an
    // empty covariance is refused while None is accepted.
    const char* fault = nullptr;
    if (!weights.empty() && weights.size() != report.price_errors.size()) {
        fault = kWeightsShape;
    } else if (!jacobian || (jacobian_rows && jacobian_rows->size() != instruments)) {
        fault = kJacobianShape;
    } else if (!covariance || (covariance_rows && covariance_rows->size() != kMatrixColumns)) {
        // A covariance that passes has exactly 36 numbers, which parameter_errors_of counts on
        // when it reads the diagonal up to index 35.
        fault = kCovarianceShape;
    }
    if (fault != nullptr) {
        throw py::value_error(std::string(kReportShapePrefix) + fault);
    }
    report.weights = std::move(weights);
    report.outliers = std::move(outliers);
    // Both optionals hold a value by now, since a nullopt would have led to the exception above.
    report.jacobian = *jacobian;
    report.covariance = *covariance;
    report.condition_number = condition_number;
    report.uncertainty_note = std::move(uncertainty_note);
    report.curve_date = curve_date;
    report.day_count = day_count;
    report.yield_residuals = std::move(yield_residuals);
    report.labels = std::move(labels);
    return report;
}

// None where the report has no covariance (its note says why).
py::object covariance_of(const FitReport& report) {
    // An empty vector marks a report without covariance. The jacobian property treats its empty
    // case differently and returns an array of shape (0, 6).
    if (report.covariance.empty()) {
        return py::none();
    }
    return to_matrix_array(report.covariance);
}

// The standard errors are the square roots of the covariance's diagonal, one per model parameter
// in the matrix's column order.
py::object parameter_errors_of(const FitReport& report) {
    if (report.covariance.empty()) {
        return py::none();
    }
    std::vector<double> errors(kMatrixColumns);
    for (std::size_t k = 0; k < kMatrixColumns; ++k) {
        // In the flat layout the diagonal lies at 0, 7, 14, 21, 28 and 35. A variance of 0.0004
        // gives an error of 0.02. Rounding can leave a variance slightly below zero, and the floor
        // of 0.0 keeps the square root from turning it into NaN; a variance that is NaN already
        // stays NaN.
        errors[k] = std::sqrt(std::max(report.covariance[k * kMatrixColumns + k], 0.0));
    }
    return to_float_array(std::move(errors));
}

void bind_fit_report(py::module_& m) {
    // The default for day_count is converted to a Python object while the constructor is being
    // defined, so the DCM enumeration of the date submodule must be registered before this runs.
    py::class_<FitReport> report(m, "FitReport", docs::kFitReport);
    // Python sees a report as read-only. Vector fields arrive as new lists and the model as a
    // copy, so changing what was read leaves the report as it was. The positional part and the
    // keyword defaults must stay in step with fit_report_call.
    report
        .def(py::init(&new_fit_report), docs::kFitReportInit, py::arg("method"),
             py::arg("converged"), py::arg("status"), py::arg("message"), py::arg("evaluations"),
             py::arg("model"), py::arg("market_prices"), py::arg("model_prices"),
             py::arg("price_errors"), py::arg("rms_price_error"), py::arg("max_abs_price_error"),
             py::pos_only(), py::kw_only(), py::arg("stale") = false,
             py::arg("weights") = std::vector<double>{},
             py::arg("outliers") = std::vector<std::size_t>{}, py::arg("jacobian") = py::none(),
             py::arg("covariance") = py::none(), py::arg("condition_number") = 0.0,
             py::arg("uncertainty_note") = "", py::arg("curve_date") = py::none(),
             py::arg("day_count") = Calendar::DayCountMethod::ACT_365F,
             py::arg("yield_residuals") = std::vector<double>{}, py::arg("labels") = Labels{})
        .def_readonly("method", &FitReport::method, docs::kReportMethod)
        .def_readonly("converged", &FitReport::converged, docs::kReportConverged)
        .def_readonly("status", &FitReport::status, docs::kReportStatus)
        .def_readonly("message", &FitReport::message, docs::kReportMessage)
        .def_readonly("evaluations", &FitReport::evaluations, docs::kReportEvaluations)
        .def_property_readonly(
            "model", [](const FitReport& report) { return report.model; }, docs::kReportModel)
        .def_readonly("market_prices", &FitReport::market_prices, docs::kReportMarketPrices)
        .def_readonly("model_prices", &FitReport::model_prices, docs::kReportModelPrices)
        .def_readonly("price_errors", &FitReport::price_errors, docs::kReportPriceErrors)
        .def_readonly("rms_price_error", &FitReport::rms_price_error, docs::kReportRmsPriceError)
        .def_readonly("max_abs_price_error", &FitReport::max_abs_price_error,
                      docs::kReportMaxAbsPriceError)
        .def_readonly("stale", &FitReport::stale, docs::kReportStale)
        .def_readonly("weights", &FitReport::weights, docs::kReportWeights)
        .def_readonly("outliers", &FitReport::outliers, docs::kReportOutliers)
        .def_property_readonly(
            "jacobian", [](const FitReport& report) { return to_matrix_array(report.jacobian); },
            docs::kReportJacobian)
        .def_property_readonly("covariance", &covariance_of, docs::kReportCovariance)
        .def_property_readonly("parameter_errors", &parameter_errors_of,
                               docs::kReportParameterErrors)
        .def_readonly("condition_number", &FitReport::condition_number,
                      docs::kReportConditionNumber)
        .def_readonly("uncertainty_note", &FitReport::uncertainty_note,
                      docs::kReportUncertaintyNote)
        .def_readonly("curve_date", &FitReport::curve_date, docs::kReportCurveDate)
        .def_readonly("day_count", &FitReport::day_count, docs::kReportDayCount)
        .def(
            "zero_rate_errors",
            [](const FitReport& report, const DateArray& dates) {
                // The array adapter holds serial days, while zero_rate_errors takes calendar
                // dates; building the vector from the two iterators converts each one.
                const std::vector<date::year_month_day> days(dates.days.begin(), dates.days.end());
                return to_float_array(YieldCurves::zero_rate_errors(report, days));
            },
            docs::kReportZeroRateErrors, py::arg("dates"), py::pos_only())
        .def_readonly("yield_residuals", &FitReport::yield_residuals, docs::kReportYieldResiduals)
        .def_readonly("labels", &FitReport::labels, docs::kReportLabels)
        .def("to_frame", &fit_report_frame, docs::kReportToFrame)
        .def("__repr__", &YieldCurves::describe);
    // No separate state is given: the constructor call already holds the report's fields.
    def_pickle(report, fit_report_call);
}

// The quote and its type, read together with the GIL held: at once when the instrument's lock
// is free, else waited for without the GIL (a valuation on another thread may hold it long).
std::pair<double, QuoteType> quote_of(const DebtInstrument& instrument) {
    // One locked read returns both values. Reading them separately would let another thread's
    // set_quote fall in between and pair a new price with the old quote type.
    return try_then_wait_without_gil([&] { return instrument.try_get_quote_with_type(); },
                                     [&] { return instrument.get_quote_with_type(); });
}

// A valued bond's yield, accrued interest and prices are found in place, the GIL kept, when its
// lock is free and the work short (Quick says so by giving a value); otherwise (a fresh bond, a
// busy lock, a long solve) Full does the call without the GIL. The bond and its context are
// read without pybind11's lookup of their classes, a tenth of a valued bond's yield.
template <std::optional<double> (Bond::*Quick)(const EvaluationContext&) const,
          double (Bond::*Full)(const EvaluationContext&) const>
double valued_call(PlainArgument<Bond> self, PlainArgument<EvaluationContext> context) {
    // Both arguments convert to references, so nothing is copied on the quick path. The Python
    // arguments of the call keep the two objects alive until it returns.
    const Bond& bond = self;
    const EvaluationContext& ctx = context;
    // The slow path is handed its own copy of the context and must use that, not ctx: once the GIL
    // is released, Python code on another thread may change the original. The bond stays the same
    // object in both paths.
    return quick_else_without_gil(
        ctx, [&] { return (bond.*Quick)(ctx); },
        [&](const EvaluationContext& copy) { return (bond.*Full)(copy); });
}

void bind_debt_instrument(py::module_& m) {
    // No constructor is defined, so Python gets instruments through Bill and Bond. What is
    // registered here is common to both.
    DebtInstrumentClass instrument(m, "DebtInstrument", docs::kDebtInstrument);
    // The underscored getters come first because the loop at the end of this function builds the
    // public properties from them by name.
    instrument.def("_get_issuer", &DebtInstrument::get_issuer, docs::kIssuer)
        .def("_get_currency", &DebtInstrument::get_currency, docs::kCurrency)
        .def("_get_issue_date", &DebtInstrument::get_issue_date, docs::kIssueDate)
        .def("_get_maturity_date", &DebtInstrument::get_maturity_date, docs::kMaturityDate)
        .def("_get_bdc", &DebtInstrument::get_bdc, docs::kBdc)
        .def("_get_dcm", &DebtInstrument::get_dcm, docs::kDcm)
        .def("_get_calendar", &DebtInstrument::get_calendar, docs::kCalendarName)
        .def(
            "_get_quote", [](const DebtInstrument& self) { return quote_of(self).first; },
            docs::kQuote)
        .def(
            "_get_quote_type", [](const DebtInstrument& self) { return quote_of(self).second; },
            docs::kQuoteType)
        .def("_get_settlement_lag", &DebtInstrument::get_settlement_lag, docs::kSettlementLag);
    // These calls work through dates and calendars, so they release the GIL; the plain getters
    // above return a stored term and keep it.
    def_twin(instrument, "schedule", "_schedule", without_gil(&DebtInstrument::schedule),
             docs::kSchedule, py::arg("context"), py::pos_only());
    def_twin(instrument, "flows", "_flows", without_gil(&DebtInstrument::flows), docs::kFlows,
             py::arg("context"), py::pos_only());
    def_twin(instrument, "settlement_date", "_get_settlement_date",
             without_gil(&DebtInstrument::get_settlement_date), docs::kSettlementDate,
             py::arg("context"), py::pos_only());
    def_twin(
        instrument, "set_quote", "_set_quote",
        [](DebtInstrument& self, double quote, QuoteType quote_type) {
            // The warning comes before the quote is stored and while the GIL is held. If warnings
            // are set to raise, the instrument keeps its old quote.
            warn_suspicious(LinearInstruments::percent_quote_warning(quote, quote_type));
            // The waiting call is reached only when the quick one could not get the lock, for
            // instance while a valuation on another thread is using the instrument.
            try_then_wait_without_gil([&] { return self.try_set_quote(quote, quote_type); },
                                      [&] { self.set_quote(quote, quote_type); });
        },
        docs::kSetQuote, py::arg("quote"), py::arg("quote_type"), py::pos_only());
    for (const char* name : {"issuer", "currency", "issue_date", "maturity_date", "bdc", "dcm",
                             "calendar", "quote", "quote_type", "settlement_lag"}) {
        // The public name "quote" reads through "_get_quote", and so on for the rest; a name in
        // this list without its getter above has nothing to read. The joined string lives until
        // the end of this statement only, so its pointer must not be kept.
        def_accessor_property(instrument, name, ("_get_" + std::string(name)).c_str());
    }
}

// The constructor's arguments, in its order, as plain values.
py::tuple bill_state(const Bill& bill) {
    // Quote and type come from one read, then take positions 7 and 8 of the eleven values.
    // bill_from_state reads by position, so a change of order here must be made there as well, and
    // would make pickles written before it unreadable.
    const auto [quote, quote_type] = quote_of(bill);
    return py::make_tuple(bill.issuer, bill.currency, plain::from_date(bill.issue_date),
                          plain::from_date(bill.maturity_date), plain::from_enum(bill.bdc),
                          plain::from_enum(bill.dcm), bill.calendar, quote,
                          plain::from_enum(quote_type), bill.face_value,
                          plain::from_tenor(bill.settlement_lag));
}

// Calls the Bill constructor directly and not new_bill, so unpickling gives no second warning
// about a quote the user has already been warned of.
Bill bill_from_state(const py::tuple& state) {
    // The size is checked before any index is read, so a tuple of the wrong length is refused as a
    // whole.
    plain::check_size(state, 11, "Bill");
    return Bill(state[0].cast<std::string>(), state[1].cast<std::string>(),
                plain::to_date(state[2]), plain::to_date(state[3]),
                plain::to_enum<Calendar::BusinessDayConvention>(state[4]),
                plain::to_enum<Calendar::DayCountMethod>(state[5]), state[6].cast<std::string>(),
                state[7].cast<double>(), plain::to_enum<QuoteType>(state[8]),
                state[9].cast<double>(), plain::to_tenor(state[10]));
}

// Instruments print short: what tells one from another in a list of them.
std::string bill_repr(const py::object& self) {
    // The type name is taken from the Python object, so a subclass prints under its own name. A
    // quote of 99.5 with the type PRICE ends the text with "quoted 99.5 PRICE>".
    const auto& bill = self.cast<const Bill&>();
    const auto [quote, quote_type] = quote_of(bill);
    return py::str("<{} {!r} maturing {} quoted {!r} {}>")
        .format(py::type::of(self).attr("__name__"), bill.issuer, py::cast(bill.maturity_date),
                quote, py::cast(quote_type).attr("name"))
        .cast<std::string>();
}

// A bill from its terms, with a warning for a price that looks given in per cent.
Bill* new_bill(std::string issuer, std::string currency, date::year_month_day issue_date,
               date::year_month_day maturity_date, Calendar::BusinessDayConvention bdc,
               Calendar::DayCountMethod dcm, std::string calendar, double quote,
               QuoteType quote_type, double face_value, Tenor settlement_lag) {
    // Runs before the bill exists, so a warning raised as an exception leaves nothing behind to
    // free. Python takes ownership of the pointer returned below.
    warn_suspicious(LinearInstruments::percent_quote_warning(quote, quote_type));
    return new Bill(std::move(issuer), std::move(currency), issue_date, maturity_date, bdc, dcm,
                    std::move(calendar), quote, quote_type, face_value, std::move(settlement_lag));
}

void bind_bill(py::module_& m) {
    BillClass bill(m, "Bill", docs::kBill);
    // The eleven terms are positional only, in the order of new_bill and of bill_state. Since
    // their names cannot be used as keywords, the order is the whole contract with callers.
    bill.def(py::init(&new_bill), docs::kBillInit, py::arg("issuer"), py::arg("currency"),
             py::arg("issue_date"), py::arg("maturity_date"), py::arg("bdc"), py::arg("dcm"),
             py::arg("calendar"), py::arg("quote"), py::arg("quote_type"), py::arg("face_value"),
             py::arg("settlement_lag"), py::pos_only())
        .def("__repr__", &bill_repr);
    def_twin(bill, "price", "_price", without_gil(&Bill::price), docs::kBillPrice,
             py::arg("context"), py::pos_only());
    // No public twin: for a price quote this is a money-market yield, not a discount rate.
    bill.def("_discount_rate", without_gil(&Bill::discount_rate), docs::kBillDiscountRate,
             py::arg("context"), py::pos_only());
    // These three are reached under one name each, without an underscored twin; like the price,
    // they run without the GIL.
    bill.def("bank_discount_rate", without_gil(&Bill::bank_discount_rate), docs::kBankDiscountRate,
             py::arg("context"), py::pos_only())
        .def("money_market_yield", without_gil(&Bill::money_market_yield), docs::kMoneyMarketYield,
             py::arg("context"), py::pos_only())
        .def("bond_equivalent_yield", without_gil(&Bill::bond_equivalent_yield),
             docs::kBondEquivalentYield, py::arg("context"), py::pos_only());
    // Given the same function that the constructor above was made from, so that the argument types
    // noted here cannot drift from those actually taken.
    note_constructor_arguments(bill, &new_bill);
    def_compact_pickle(bill, bill_state, bill_from_state);
}

// The constructor's arguments, in its order, the options last, as plain values.
py::tuple bond_state(const Bond& bond) {
    // The nineteen values follow new_bond. The coupon rate stands at 9, between the quote at 8 and
    // its type at 10, which is easy to miss when comparing this with bill_state.
    const auto [quote, quote_type] = quote_of(bond);
    return py::make_tuple(bond.issuer, bond.currency, plain::from_date(bond.issue_date),
                          plain::from_date(bond.dated_date), plain::from_date(bond.maturity_date),
                          plain::from_enum(bond.bdc), plain::from_enum(bond.dcm), bond.calendar,
                          quote, bond.coupon_rate, plain::from_enum(quote_type), bond.face_value,
                          plain::from_tenor(bond.settlement_lag), plain::from_tenor(bond.pay_freq),
                          plain::from_enum(bond.yield_calc_type), bond.get_end_of_month(),
                          plain::from_optional_date(bond.get_first_coupon_date()),
                          bond.get_ex_coupon_days(), bond.get_ex_coupon_business_days());
}

// States of 17 values come from before the ex-coupon options: no ex-coupon period.
constexpr std::size_t kBondStateBeforeExCoupon = 17;
// Two more than the older size: the number of ex-coupon days at 17 and whether they are business
// days at 18.
constexpr std::size_t kBondState = 19;

Bond bond_from_state(const py::tuple& state) {
    // Seventeen values are let through as they are; any other size must be exactly nineteen, and
    // check_size is given that number to compare with.
    if (state.size() != kBondStateBeforeExCoupon) {
        plain::check_size(state, kBondState, "Bond");
    }
    // For a state of seventeen values this is false, and indexes 17 and 18 are not read. The bond
    // then gets 0 ex-coupon days counted as business days, the same as the constructor's defaults.
    const bool with_ex_coupon = state.size() == kBondState;
    return Bond(
        state[0].cast<std::string>(), state[1].cast<std::string>(), plain::to_date(state[2]),
        plain::to_date(state[3]), plain::to_date(state[4]),
        plain::to_enum<Calendar::BusinessDayConvention>(state[5]),
        plain::to_enum<Calendar::DayCountMethod>(state[6]), state[7].cast<std::string>(),
        state[8].cast<double>(), state[9].cast<double>(), plain::to_enum<QuoteType>(state[10]),
        state[11].cast<double>(), plain::to_tenor(state[12]), plain::to_tenor(state[13]),
        plain::to_enum<YieldCalcType>(state[14]), state[15].cast<bool>(),
        plain::to_optional_date(state[16]), with_ex_coupon ? state[17].cast<std::int32_t>() : 0,
        with_ex_coupon ? state[18].cast<bool>() : true);
}

std::string bond_repr(const py::object& self) {
    // Prints the coupon rate as well as the issuer and maturity, since bonds of one issuer that
    // mature on the same day can still differ in coupon.
    const auto& bond = self.cast<const Bond&>();
    const auto [quote, quote_type] = quote_of(bond);
    return py::str("<{} {!r} {!r} maturing {} quoted {!r} {}>")
        .format(py::type::of(self).attr("__name__"), bond.issuer, bond.coupon_rate,
                py::cast(bond.maturity_date), quote, py::cast(quote_type).attr("name"))
        .cast<std::string>();
}

// A bond from its terms, with a warning for a price or a coupon rate that looks given in per
// cent.
Bond* new_bond(std::string issuer, std::string currency, date::year_month_day issue_date,
               date::year_month_day dated_date, date::year_month_day maturity_date,
               Calendar::BusinessDayConvention bdc, Calendar::DayCountMethod dcm,
               std::string calendar, double quote, double coupon_rate, QuoteType quote_type,
               double face_value, Tenor settlement_lag, Tenor pay_freq,
               YieldCalcType yield_calc_type, bool end_of_month,
               std::optional<date::year_month_day> first_coupon_date, std::int32_t ex_coupon_days,
               bool ex_coupon_business_days) {
    // Quote and coupon are checked separately, so a bond with both in per cent gives two warnings,
    // the quote's first.
    warn_suspicious(LinearInstruments::percent_quote_warning(quote, quote_type));
    warn_suspicious(LinearInstruments::percent_coupon_warning(coupon_rate));
    return new Bond(std::move(issuer), std::move(currency), issue_date, dated_date, maturity_date,
                    bdc, dcm, std::move(calendar), quote, coupon_rate, quote_type, face_value,
                    std::move(settlement_lag), std::move(pay_freq), yield_calc_type, end_of_month,
                    first_coupon_date, ex_coupon_days, ex_coupon_business_days);
}

void bind_bond(py::module_& m) {
    // The two options marked noconvert take real booleans only: end_of_month=1 is refused, which
    // keeps a number meant for another argument from being read as a flag.
    BondClass bond(m, "Bond", docs::kBond);
    // The fifteen terms stay positional only; options follow as keywords.
    bond.def(py::init(&new_bond), docs::kBondInit, py::arg("issuer"), py::arg("currency"),
             py::arg("issue_date"), py::arg("dated_date"), py::arg("maturity_date"), py::arg("bdc"),
             py::arg("dcm"), py::arg("calendar"), py::arg("quote"), py::arg("coupon_rate"),
             py::arg("quote_type"), py::arg("face_value"), py::arg("settlement_lag"),
             py::arg("pay_freq"), py::arg("yield_calc_type"), py::pos_only(), py::kw_only(),
             py::arg("end_of_month").noconvert() = false, py::arg("first_coupon_date") = py::none(),
             py::arg("ex_coupon_days") = 0, py::arg("ex_coupon_business_days").noconvert() = true)
        .def("_get_dated_date", &Bond::get_dated_date, docs::kDatedDate)
        .def("_get_coupon_rate", &Bond::get_coupon_rate, docs::kCouponRate)
        .def("_get_pay_freq", &Bond::get_pay_freq, docs::kPayFreq)
        .def("_get_end_of_month", &Bond::get_end_of_month, docs::kEndOfMonth)
        .def("_get_first_coupon_date", &Bond::get_first_coupon_date, docs::kFirstCouponDate);
    // Each valued_call is given two functions for the same measure: the quick one that may give
    // up, and the full one that always does the work. They must agree in meaning, because which of
    // them answers depends on the state of the lock and of the bond.
    def_twin(bond, "accrued_interest", "_accrued_interests",
             &valued_call<&Bond::try_quick_accrued_interests, &Bond::accrued_interests>,
             docs::kAccruedInterest, py::arg("context"), py::pos_only());
    def_twin(bond, "dirty_price", "_dirty_price",
             &valued_call<&Bond::try_quick_dirty_price, &Bond::dirty_price>, docs::kDirtyPrice,
             py::arg("context"), py::pos_only());
    def_twin(bond, "clean_price", "_clean_price",
             &valued_call<&Bond::try_quick_clean_price, &Bond::clean_price>, docs::kCleanPrice,
             py::arg("context"), py::pos_only());
    // The public name ends in an underscore because yield is a reserved word in Python and could
    // not be called as a method.
    def_twin(bond, "yield_", "_yield", &valued_call<&Bond::try_quick_yield, &Bond::yield>,
             docs::kYield, py::arg("context"), py::pos_only());
    bond.def("__repr__", &bond_repr);
    // The same pairing of names as in bind_debt_instrument, here for the terms that only a bond
    // has; each name needs the "_get_" method defined above.
    for (const char* name :
         {"dated_date", "coupon_rate", "pay_freq", "end_of_month", "first_coupon_date"}) {
        def_accessor_property(bond, name, ("_get_" + std::string(name)).c_str());
    }
    // The ex-coupon terms have no underscored getters, so they are bound as properties directly
    // and stay out of the loop above.
    bond.def_property_readonly("ex_coupon_days", &Bond::get_ex_coupon_days, docs::kExCouponDays)
        .def_property_readonly("ex_coupon_business_days", &Bond::get_ex_coupon_business_days,
                               docs::kExCouponBusinessDays);
    bind_bond_analytics(bond);
    note_constructor_arguments(bond, &new_bond);
    // The compact form stores plain values in a flat tuple, which is why bond_state and
    // bond_from_state convert dates, tenors and enumerations one by one.
    def_compact_pickle(bond, bond_state, bond_from_state);
}

void bind_bill_batches(py::module_& m) {
    // bill_batch wraps a native function over many bills into one that takes a Python sequence.
    // The three functions here share the same arguments, with errors as a keyword whose default is
    // "raise".
    m.def("bank_discount_rates", bill_batch(&LinearInstruments::bank_discount_rates),
          docs::kBankDiscountRates, py::arg("bills"), py::arg("context"), py::pos_only(),
          py::kw_only(), py::arg("errors") = "raise");
    m.def("money_market_yields", bill_batch(&LinearInstruments::money_market_yields),
          docs::kMoneyMarketYields, py::arg("bills"), py::arg("context"), py::pos_only(),
          py::kw_only(), py::arg("errors") = "raise");
    m.def("bond_equivalent_yields", bill_batch(&LinearInstruments::bond_equivalent_yields),
          docs::kBondEquivalentYields, py::arg("bills"), py::arg("context"), py::pos_only(),
          py::kw_only(), py::arg("errors") = "raise");
}

void bind_bond_batches(py::module_& m) {
    // The counterparts of Bond's own yield and price methods for many bonds in one call. Bonds and
    // context are positional only, as in the bill batches, and the errors keyword has the same
    // default.
    m.def("yields", bond_batch(&LinearInstruments::yields), docs::kYields, py::arg("bonds"),
          py::arg("context"), py::pos_only(), py::kw_only(), py::arg("errors") = "raise");
    m.def("dirty_prices", bond_batch(&LinearInstruments::dirty_prices), docs::kDirtyPrices,
          py::arg("bonds"), py::arg("context"), py::pos_only(), py::kw_only(),
          py::arg("errors") = "raise");
    m.def("clean_prices", bond_batch(&LinearInstruments::clean_prices), docs::kCleanPrices,
          py::arg("bonds"), py::arg("context"), py::pos_only(), py::kw_only(),
          py::arg("errors") = "raise");
}

}  // namespace

void register_rates(py::module_& parent) {
    // The steps below depend on one another: base classes come before the classes derived from
    // them, and enumerations before functions that use their members as default arguments.
    py::module_ m = parent.def_submodule("rates", "Rates related functionalities");
    bind_yield_curve(m);
    bind_nss_model(m);
    bind_quote_type(m);
    bind_yield_calc_type(m);
    bind_discounting_type(m);
    // Needs the day counts of the date submodule for a default argument, so register_date has to
    // run before register_rates.
    bind_fit_report(m);
    // Must follow bind_yield_curve, which registers its base class.
    bind_nss_bond_curve(m);
    bind_analytics_curves(m);
    // Comes before bills and bonds, which derive from it and inherit its getters, properties and
    // set_quote.
    bind_debt_instrument(m);
    bind_bill(m);
    bind_bond(m);
    bind_bond_batches(m);
    bind_analytics_functions(m);
    bind_bill_batches(m);
    // Needs QuoteType for its defaults, and returns Bill and Bond objects, so it follows all three
    // registrations.
    bind_presets(m);
}

}  // namespace tarnbeck
