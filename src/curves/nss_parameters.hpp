#pragma once
// The Nelson-Siegel-Svensson model as the minimiser sees it: a vector of six parameters
// (beta0, beta1, beta2, beta3, tau1, tau2). Internal to the fits; the curve and the bindings
// speak the model's named fields.

#include <Eigen/Core>

#include "curves/nss_model.hpp"

namespace YieldCurves {

constexpr int kNssParameterCount = 6;
// The four betas lead the vector: what a fit with the decay times held estimates.
constexpr int kBetaParameterCount = 4;
using NSSParameterRow = Eigen::Matrix<double, 1, kNssParameterCount>;

// The one pair of conversions between the model's named parameters and the minimiser's vector;
// the row form serves Jacobian rows named parameter by parameter.
NSSParameterRow parameter_row(const YieldCurveModels::NielsonSiegelSvenssonModel& model);
Eigen::VectorXd to_parameters(const YieldCurveModels::NielsonSiegelSvenssonModel& model);
YieldCurveModels::NielsonSiegelSvenssonModel to_model(const Eigen::VectorXd& parameters);

}  // namespace YieldCurves
