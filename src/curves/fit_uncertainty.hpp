#pragma once
// How well the quotes determine a fitted curve: the parameters' covariance from the weighted
// least-squares fit, sigma^2 (J^T W J)^-1 with J the model prices' slopes and sigma^2 the
// weighted residuals' mean square over the degrees of freedom; and where that figure means
// little, the reason instead of a number.

#include <string>
#include <vector>

#include <Eigen/Core>

#include "curves/nss_model.hpp"

namespace YieldCurves {

// Below this many degrees of freedom the residuals' mean square says little of the errors
// (with two, its 95% range spans a factor of 140).
constexpr int kMinDegreesOfFreedom = 3;
// Beyond this condition number of J^T W J scaled to a unit diagonal (a measure of the
// parameters' collinearity free of their units) the instruments do not tell the parameters
// apart and the inverse keeps few correct digits.
constexpr double kMaxConditionNumber = 1e10;

struct FitUncertainty {
    Eigen::MatrixXd covariance;     // 6 x 6 in parameter order; empty where `note` says why
    double condition_number = 0.0;  // of J^T W J as it is
    std::string note;               // empty when the covariance means what it says
};

// `jacobian`: d model price / d parameter per instrument (model parameters, decay times in
// years); `weights`: what each price error was multiplied by (the fit's W is their square);
// `fixed_decay_times`: only the betas were fitted, so the decay times' rows are 0 and J^T W J
// is that of the betas; `at_bound`: a decay time was held by the search's bounds.
FitUncertainty estimate_uncertainty(const Eigen::MatrixXd& jacobian,
                                    const std::vector<double>& weights,
                                    const std::vector<double>& price_errors, bool converged,
                                    bool fixed_decay_times, bool at_bound);

// The standard error of the zero rate at each of `times` (years): sqrt(g^T C g) with g the
// rate's slopes. `covariance` must be 6 x 6.
std::vector<double> zero_rate_errors(const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                                     const Eigen::MatrixXd& covariance,
                                     const std::vector<double>& times);

}  // namespace YieldCurves
