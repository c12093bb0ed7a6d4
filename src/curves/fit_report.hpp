#pragma once
// What a curve fit achieved: how the search ended and, per instrument in curve order, the
// market and model prices and their difference. Prices are per unit of face value.

#include <string>
#include <vector>

#include "core/calibration_config.hpp"
#include "curves/calibration_data.hpp"
#include "curves/fit_outcome.hpp"
#include "curves/nss_model.hpp"

namespace YieldCurves {

struct FitReport {
    CalibrationMethod method = CalibrationMethod::LOCAL;
    bool converged = false;
    int status = 0;       // the minimiser's final status
    std::string message;  // that status in words
    int evaluations = 0;  // residual and Jacobian evaluations, each counted once
    YieldCurveModels::NielsonSiegelSvenssonModel model;
    std::vector<double> market_prices;
    std::vector<double> model_prices;
    std::vector<double> price_errors;  // model minus market
    double rms_price_error = 0.0;      // 0 for a curve of no instruments
    double max_abs_price_error = 0.0;
    // An instrument was requoted since the fit, so the fit is not of the market prices listed.
    bool stale = false;
};

// The report of `model` on the gathered prices and flows, after a search that ended as
// `outcome` says.
FitReport make_fit_report(const CalibrationData& data,
                          const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                          const FitOutcome& outcome);

// A few readable lines: method, outcome, parameters and the size of the pricing errors.
std::string describe(const FitReport& report);

}  // namespace YieldCurves
