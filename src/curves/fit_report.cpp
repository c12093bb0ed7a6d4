/*
 * A finished fit is turned into a self-contained record, from which later questions are answered
 * without the curve. make_fit_report prices the instruments with the fitted model, compares them
 * with the market and settles the weights; only then can add_uncertainty run, since it reads the
 * errors, weights and convergence flag already in the report. zero_rate_errors rebuilds the
 * covariance and the dates' times from the record alone, and describe prints a summary of it.
 */
#include "curves/fit_report.hpp"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "curves/fit_uncertainty.hpp"
#include "curves/nss_global_fit.hpp"

namespace YieldCurves {

namespace {
constexpr const char* kNonFiniteMessage =
    "failed: the search ended on parameters or prices that are not finite numbers";
}  // namespace

namespace {
constexpr const char* kPastDate = "Cannot compute spot rate for a date in the past";
constexpr const char* kNoCurveDate =
    "This report carries no curve date: zero-rate errors need the dates' times";
// The slack grows with the bound, so a decay time that differs from a bound by rounding alone
// still counts as lying on it; at a bound of 100 years it is 1e-7 years.
constexpr double kDecayBoundTolerance = 1e-9;  // relative
constexpr std::size_t kCovarianceSize =
    static_cast<std::size_t>(kNssParameterCount) * static_cast<std::size_t>(kNssParameterCount);

// A report's matrices as Eigen sees them: their own storage, row after row.
using RowMajorMap =
    Eigen::Map<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>;
using ConstRowMajorMap =
    Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>;

// The weights of a record that predates them: the method's own.
std::vector<double> method_weights(const CalibrationData& data, const FitOutcome& outcome) {
    // The size decides whether the recorded weights can be used: one per instrument, or they are
    // replaced by the method's own. With no instruments the empty list matches and is returned.
    if (outcome.weights.size() == data.instrument_count()) {
        return outcome.weights;
    }
    if (outcome.method == CalibrationMethod::GLOBAL) {
        // The global fit's weights depend on the data, so its functor is built again to obtain
        // them, whereas the local method counts every error with weight 1.
        return NSSGlobalCalibrationFunctor(data).weights();
    }
    return std::vector<double>(data.instrument_count(), 1.0);
}

bool at_decay_bound(double tau) {
    return std::abs(tau - kMinFixedDecayTime) <= kDecayBoundTolerance * kMinFixedDecayTime ||
           std::abs(tau - kMaxFixedDecayTime) <= kDecayBoundTolerance * kMaxFixedDecayTime;
}

void add_uncertainty(const CalibrationData& data,
                     const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                     const FitOutcome& outcome, FitReport& report) {
    PriceSlopesWork work;
    Eigen::MatrixXd jacobian;
    price_slopes(data, model, 1.0, 1.0, work, jacobian);
    // Slopes with respect to the decay times, not their logarithms: d/d tau = d/d ln tau / tau.
    jacobian.col(4) /= model.tau1;
    // A slope of 0.02 per unit of ln tau at a decay time of 4 years becomes 0.02 / 4 = 0.005 per
    // year.
    jacobian.col(5) /= model.tau2;
    // The vector must have its full size before it is mapped, because an Eigen map neither owns
    // nor resizes its storage. Assigning through the row-major map then reorders Eigen's
    // column-major matrix into one row of six per instrument.
    report.jacobian.resize(static_cast<std::size_t>(jacobian.size()));
    RowMajorMap(report.jacobian.data(), jacobian.rows(), kNssParameterCount) = jacobian;
    // Only a global fit is tested for a decay time at a bound; for another method the flag stays
    // false whatever the decay times are.
    const bool at_bound = outcome.method == CalibrationMethod::GLOBAL &&
                          (at_decay_bound(model.tau1) || at_decay_bound(model.tau2));
    FitUncertainty uncertainty =
        estimate_uncertainty(jacobian, report.weights, report.price_errors, report.converged,
                             outcome.fixed_decay_times, at_bound);
    // An empty covariance leaves the report's vector empty as well, and zero_rate_errors
    // recognises a missing covariance by that size.
    if (uncertainty.covariance.size() != 0) {
        report.covariance.resize(static_cast<std::size_t>(uncertainty.covariance.size()));
        RowMajorMap(report.covariance.data(), kNssParameterCount, kNssParameterCount) =
            uncertainty.covariance;
    }
    report.condition_number = uncertainty.condition_number;
    report.uncertainty_note = std::move(uncertainty.note);
}
}  // namespace

FitReport make_fit_report(const CalibrationData& data,
                          const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                          const FitOutcome& outcome, date::year_month_day curve_date,
                          Calendar::DayCountMethod day_count) {
    FitReport report;
    report.method = outcome.method;
    report.converged = outcome.converged;
    report.status = outcome.status;
    // A converged status with NaN in the fit is the one failure the status does not name.
    report.message = !outcome.converged && is_converged(outcome.status)
                         ? kNonFiniteMessage
                         : describe_status(outcome.status);
    report.evaluations = outcome.evaluations;
    report.model = model;
    report.market_prices = data.prices;
    // One discount factor is worked out for each entry of data.times, in the same order, before
    // model_prices combines them into prices.
    std::vector<double> discount_factors(data.times.size());
    for (std::size_t j = 0; j < data.times.size(); ++j) {
        discount_factors[j] = model.df(data.times[j], data.discounting);
    }
    report.model_prices.resize(data.instrument_count());
    data.model_prices(discount_factors, report.model_prices);
    double squares = 0.0;
    // Errors of 0.001 and -0.003 give squares of 1e-5 in total, hence a root mean square of
    // sqrt(5e-6), about 0.00224, and a largest error of 0.003.
    for (std::size_t i = 0; i < data.prices.size(); ++i) {
        const double error = report.model_prices[i] - report.market_prices[i];
        report.price_errors.push_back(error);
        squares += error * error;
        report.max_abs_price_error = std::max(report.max_abs_price_error, std::abs(error));
    }
    // Without this test a report on no instruments would divide 0 by 0 and show NaN.
    if (!report.price_errors.empty()) {
        report.rms_price_error =
            std::sqrt(squares / static_cast<double>(report.price_errors.size()));
    }
    report.weights = method_weights(data, outcome);
    report.outliers = outcome.outliers;
    report.curve_date = curve_date;
    report.day_count = day_count;
    add_uncertainty(data, model, outcome, report);
    return report;
}

std::vector<double> zero_rate_errors(const FitReport& report,
                                     const std::vector<date::year_month_day>& dates) {
    // A covariance is usable only with all 36 entries, since the map below reads that many from
    // the vector. The note explaining its absence becomes the exception's text, with a general
    // sentence where there is no note.
    if (report.covariance.size() != kCovarianceSize) {
        throw std::invalid_argument(report.uncertainty_note.empty()
                                        ? "This report carries no covariance"
                                        : report.uncertainty_note);
    }
    if (!report.curve_date) {
        throw std::invalid_argument(kNoCurveDate);
    }
    std::vector<double> times;
    times.reserve(dates.size());
    for (const date::year_month_day& date : dates) {
        // The curve date itself is accepted and has time 0; only earlier dates are refused, and
        // one of them ends the whole call.
        if (date < *report.curve_date) {
            throw std::runtime_error(kPastDate);
        }
        times.push_back(Calendar::year_frac(*report.curve_date, date, report.day_count));
    }
    // The row-major entries are copied into an ordinary matrix, the type that the overload taking
    // a model, a covariance and times expects.
    const Eigen::MatrixXd covariance =
        ConstRowMajorMap(report.covariance.data(), kNssParameterCount, kNssParameterCount);
    return zero_rate_errors(report.model, covariance, times);
}

std::string describe(const FitReport& report) {
    const YieldCurveModels::NielsonSiegelSvenssonModel& m = report.model;
    std::ostringstream text;
    // The order of the manipulators matters. The parameters are printed in the default format with
    // six significant digits; std::fixed then switches the errors to four decimals, so that an rms
    // of 0.00012345 of face prints as 1.2345 bp.
    text << "FitReport(method=" << method_name(report.method)
         << ", converged=" << (report.converged ? "True" : "False") << ", status=" << report.status
         << ", evaluations=" << report.evaluations
         << ", stale=" << (report.stale ? "True" : "False") << ",\n          message='"
         << report.message << "',\n          model=(beta0=" << std::setprecision(6) << m.beta0
         << ", beta1=" << m.beta1 << ", beta2=" << m.beta2 << ", beta3=" << m.beta3
         << ", tau1=" << m.tau1 << ", tau2=" << m.tau2 << "),\n          "
         << report.price_errors.size() << " instruments, price errors in bp of face: rms "
         << std::fixed << std::setprecision(4) << report.rms_price_error * 1e4 << ", largest "
         << report.max_abs_price_error * 1e4 << ")";
    return text.str();
}

}  // namespace YieldCurves
