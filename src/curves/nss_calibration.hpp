#pragma once
// The least-squares problem of fitting a Nelson-Siegel-Svensson model to instrument prices.

#include <cstddef>
#include <vector>

#include <Eigen/Core>

#include "curves/discounting.hpp"
#include "curves/nss_model.hpp"
#include "instruments/cash_flow.hpp"

namespace YieldCurves {

constexpr int kNssParameterCount = 6;

// The one pair of conversions between the model's named parameters and the minimiser's vector
// (beta0, beta1, beta2, beta3, tau1, tau2).
Eigen::VectorXd to_parameters(const YieldCurveModels::NielsonSiegelSvenssonModel& model);
YieldCurveModels::NielsonSiegelSvenssonModel to_model(const Eigen::VectorXd& parameters);

// Residuals of the fit, one per instrument, over prices and flows gathered once before the
// search. Flows are stored flat, per unit of face value, so that an evaluation only discounts.
struct NSSCalibrationFunctor {
    using Scalar = double;
    enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };
    using InputType = Eigen::VectorXd;
    using ValueType = Eigen::VectorXd;
    using JacobianType = Eigen::MatrixXd;

    NSSCalibrationFunctor(std::vector<double> prices,
                          const std::vector<std::vector<CashFlow>>& flows,
                          const std::vector<double>& face_values, DiscountingType discounting);

    int inputs() const { return kNssParameterCount; }
    int values() const { return static_cast<int>(prices.size()); }
    // Fills the residuals and returns 0. Residual i is the squared pricing error of
    // instrument i: squared again by the least-squares norm, the fit minimises the sum of
    // fourth powers of the pricing errors. That weighting is intended and shapes the fitted
    // parameters, so it stays.
    int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& residuals) const;

    std::vector<double> prices;
    std::vector<std::size_t> first_flow;  // instrument i owns flows [first_flow[i], first_flow[i+1])
    std::vector<std::size_t> time_index;  // flow k is paid at times[time_index[k]]
    std::vector<double> unit_amounts;     // amount per unit of face value
    // The distinct flow times, in years. Bonds of one issuer pay on a few shared coupon dates,
    // so an evaluation discounts each distinct time once rather than once per flow.
    std::vector<double> times;
    DiscountingType discounting;

private:
    // Discount factors of `times` at the point being evaluated; sized once here so that the
    // search never allocates.
    mutable std::vector<double> discount_factors_;
};

// Minimiser statuses that mean the search converged: a relative reduction, relative error or
// both too small to go on, or a gradient of exactly zero (as at a perfect fit).
bool is_converged(int status);

// Whether the parameters and the residuals at them are all finite. The minimiser's gradient
// test also passes on NaN residuals (its norm comparison sees no NaN), so a converged status
// alone does not make a usable fit.
bool is_finite_fit(const NSSCalibrationFunctor& functor, const Eigen::VectorXd& x);

// Runs Levenberg-Marquardt with forward-difference derivatives from `x`, leaves the final
// iterate in `x` and returns the minimiser's status. Never throws for a failed search; an
// exception from the functor passes through with `x` unspecified.
int minimize(const NSSCalibrationFunctor& functor, Eigen::VectorXd& x, int max_evaluations);

}  // namespace YieldCurves
