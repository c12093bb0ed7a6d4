#pragma once
// The minimiser every curve fit uses, Eigen's NonLinearOptimization Levenberg-Marquardt, and the
// settings they share. Included by the fits' source files only: no header that a curve or a
// binding includes may bring in Eigen's unsupported modules (the newer LevenbergMarquardt
// module defines a clashing class of the same name).

#include <unsupported/Eigen/NonLinearOptimization>

namespace YieldCurves {

// An initial step bound of 100, no gradient test, forward differences at machine precision
// where a fit differentiates numerically (epsfcn 0), and scaling from the Jacobian's column
// norms. Each fit brings its own stopping tolerances and evaluation limit.
template <typename Functor>
void configure(Eigen::LevenbergMarquardt<Functor, double>& lm, double ftol, double xtol,
               Eigen::Index max_evaluations) {
    lm.parameters.factor = 100.0;
    lm.parameters.maxfev = max_evaluations;
    lm.parameters.ftol = ftol;
    lm.parameters.xtol = xtol;
    lm.parameters.gtol = 0.0;
    lm.parameters.epsfcn = 0.0;
    lm.useExternalScaling = false;
}

}  // namespace YieldCurves
