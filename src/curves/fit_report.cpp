#include "curves/fit_report.hpp"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace YieldCurves {

namespace {
constexpr const char* kNonFiniteMessage =
    "failed: the search ended on parameters or prices that are not finite numbers";
}  // namespace

FitReport make_fit_report(const CalibrationData& data,
                          const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                          const FitOutcome& outcome) {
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
    std::vector<double> discount_factors(data.times.size());
    for (std::size_t j = 0; j < data.times.size(); ++j) {
        discount_factors[j] = model.df(data.times[j], data.discounting);
    }
    report.model_prices.resize(data.instrument_count());
    data.model_prices(discount_factors, report.model_prices);
    double squares = 0.0;
    for (std::size_t i = 0; i < data.prices.size(); ++i) {
        const double error = report.model_prices[i] - report.market_prices[i];
        report.price_errors.push_back(error);
        squares += error * error;
        report.max_abs_price_error = std::max(report.max_abs_price_error, std::abs(error));
    }
    if (!report.price_errors.empty()) {
        report.rms_price_error =
            std::sqrt(squares / static_cast<double>(report.price_errors.size()));
    }
    return report;
}

namespace {
const char* method_name(CalibrationMethod method) {
    switch (method) {
    case CalibrationMethod::LOCAL:
        return "LOCAL";
    case CalibrationMethod::GLOBAL:
        return "GLOBAL";
    }
    return "?";  // a report only holds a method its fit ran, so this is never shown
}
}  // namespace

std::string describe(const FitReport& report) {
    const YieldCurveModels::NielsonSiegelSvenssonModel& m = report.model;
    std::ostringstream text;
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
