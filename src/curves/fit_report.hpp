#pragma once
// What a curve fit achieved: how the search ended and, per instrument in curve order, the
// market and model prices and their difference. Prices are per unit of face value.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <date/date.h>

#include "core/calibration_config.hpp"
#include "curves/calibration_data.hpp"
#include "curves/fit_outcome.hpp"
#include "curves/nss_model.hpp"
#include "dates/day_count.hpp"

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
    // What each price error was multiplied by in the fit (its square weighs it in the sum of
    // squares); 0 for an instrument left out.
    std::vector<double> weights;
    std::vector<std::size_t> outliers;  // instruments a robust fit left out, ascending
    // d model price / d parameter, one row of six per instrument (row after row), decay times
    // in years.
    std::vector<double> jacobian;
    // The parameters' covariance (6 x 6, row after row), empty where `uncertainty_note` says
    // why it would mean little; the condition number of J^T W J either way.
    std::vector<double> covariance;
    double condition_number = 0.0;
    std::string uncertainty_note;
    // Where the curve's times run from and how: what zero_rate_errors turns dates into.
    std::optional<date::year_month_day> curve_date;
    Calendar::DayCountMethod day_count = Calendar::DayCountMethod::ACT_365F;
    // Per instrument, for a report on a curve's instruments (empty for one built from numbers
    // alone): market yield - model yield in basis points, the yields of the market and model
    // prices by the instrument's own measure (positive: the instrument is cheap to the curve);
    // and its issuer and maturity date.
    std::vector<double> yield_residuals;
    std::vector<std::pair<std::string, date::year_month_day>> labels;
};

// The report of `model` on the gathered prices and flows, after a search that ended as
// `outcome` says, on a curve dated `curve_date` counting days by `day_count`.
FitReport make_fit_report(const CalibrationData& data,
                          const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                          const FitOutcome& outcome, date::year_month_day curve_date,
                          Calendar::DayCountMethod day_count);

// The zero rates' standard errors at `dates`. std::invalid_argument with the report's
// uncertainty note where it has no covariance; std::runtime_error for a date before the curve
// date, as the curve's own rates.
std::vector<double> zero_rate_errors(const FitReport& report,
                                     const std::vector<date::year_month_day>& dates);

// A few readable lines: method, outcome, parameters and the size of the pricing errors.
std::string describe(const FitReport& report);

}  // namespace YieldCurves
