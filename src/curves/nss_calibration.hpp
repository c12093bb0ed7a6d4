#pragma once
// The least-squares problems of fitting a Nelson-Siegel-Svensson model to instrument prices:
// the local fit (squared pricing errors, forward differences, from the seed alone) and the
// global fit (duration-weighted pricing errors, analytic derivatives, a grid of starts).

#include <cstddef>
#include <vector>

#include <Eigen/Core>

#include "core/calibration_config.hpp"
#include "curves/discounting.hpp"
#include "curves/nss_model.hpp"
#include "instruments/cash_flow.hpp"

namespace YieldCurves {

constexpr int kNssParameterCount = 6;

// The one pair of conversions between the model's named parameters and the minimiser's vector
// (beta0, beta1, beta2, beta3, tau1, tau2).
Eigen::VectorXd to_parameters(const YieldCurveModels::NielsonSiegelSvenssonModel& model);
YieldCurveModels::NielsonSiegelSvenssonModel to_model(const Eigen::VectorXd& parameters);

// What both fits need, gathered once before the search: market prices and flows, stored flat
// per unit of face value so that an evaluation only discounts.
struct CalibrationData {
    CalibrationData(std::vector<double> prices, const std::vector<std::vector<CashFlow>>& flows,
                    const std::vector<double>& face_values, DiscountingType discounting);

    std::size_t instrument_count() const { return prices.size(); }
    // Model prices per unit of face value, given the discount factor at each of `times`.
    void model_prices(const std::vector<double>& discount_factors,
                      std::vector<double>& prices_out) const;
    // The same for a model, for reports: discounting each distinct time once.
    std::vector<double> model_prices(
        const YieldCurveModels::NielsonSiegelSvenssonModel& model) const;

    std::vector<double> prices;
    std::vector<std::size_t>
        first_flow;  // instrument i owns flows [first_flow[i], first_flow[i+1])
    std::vector<std::size_t> time_index;  // flow k is paid at times[time_index[k]]
    std::vector<double> unit_amounts;     // amount per unit of face value
    // The distinct flow times, in years. Bonds of one issuer pay on a few shared coupon dates,
    // so an evaluation discounts each distinct time once rather than once per flow.
    std::vector<double> times;
    DiscountingType discounting;
};

// Residuals of the local fit, one per instrument.
struct NSSCalibrationFunctor : CalibrationData {
    using Scalar = double;
    enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };
    using InputType = Eigen::VectorXd;
    using ValueType = Eigen::VectorXd;
    using JacobianType = Eigen::MatrixXd;

    NSSCalibrationFunctor(std::vector<double> prices,
                          const std::vector<std::vector<CashFlow>>& flows,
                          const std::vector<double>& face_values, DiscountingType discounting);
    explicit NSSCalibrationFunctor(CalibrationData data);

    int inputs() const { return kNssParameterCount; }
    int values() const { return static_cast<int>(prices.size()); }
    // Fills the residuals and returns 0. Residual i is the squared pricing error of
    // instrument i: squared again by the least-squares norm, the fit minimises the sum of
    // fourth powers of the pricing errors. That weighting is intended and shapes the fitted
    // parameters, so it stays.
    int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& residuals) const;
    // The forward-difference Jacobian exactly as Eigen's NumericalDiff (forward, epsfcn 0)
    // computes it, bit for bit, and the same count of evaluations returned (seven). A bump
    // of one parameter leaves the exponentials of the others as they were at x, so those are
    // reused rather than recomputed.
    int df(const Eigen::VectorXd& x, Eigen::MatrixXd& jacobian) const;

private:
    // Per distinct time, sized once here so that the search never allocates: the discount
    // factors at the point being evaluated, and the loadings of the base point of a Jacobian.
    mutable std::vector<double> discount_factors_;
    mutable std::vector<double> model_prices_;
    mutable std::vector<YieldCurveModels::DecayLoadings> first_loadings_;
    mutable std::vector<YieldCurveModels::DecayLoadings> second_loadings_;
    mutable std::vector<YieldCurveModels::DecayLoadings> bumped_loadings_;

    void fill_residuals(Eigen::VectorXd& residuals) const;
};

// Residuals of the global fit: instrument i gives w_i (model price - market price), per unit
// of face, with w_i the inverse of its duration at its own yield, so that the sum of squares is
// close to a sum of squared yield errors; one more residual keeps the decay times apart. The
// parameters searched are (beta0, beta1, beta2, beta3, ln tau1, ln tau2), so the decay times
// stay positive; they are also held within [kMinDecayTime, kMaxDecayTime].
struct NssGlobalFunctor {
    using Scalar = double;
    enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };
    using InputType = Eigen::VectorXd;
    using ValueType = Eigen::VectorXd;
    using JacobianType = Eigen::MatrixXd;

    explicit NssGlobalFunctor(const CalibrationData& data);

    int inputs() const { return kNssParameterCount; }
    int values() const { return static_cast<int>(data.instrument_count()) + 1; }
    int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& residuals) const;
    // The analytic Jacobian; returns 0, so the minimiser counts it as one Jacobian evaluation.
    int df(const Eigen::VectorXd& x, Eigen::MatrixXd& jacobian) const;

    const CalibrationData& data;
    std::vector<double> weights;    // 1 / duration, per instrument
    std::vector<double> yields;     // each instrument's own yield, on the curve's basis
    std::vector<double> durations;  // in years, at least a day

private:
    mutable std::vector<double> discount_factors_;
    mutable std::vector<double> model_prices_;
    // d discount factor / d parameter at each distinct time, one row per time.
    mutable Eigen::MatrixXd per_time_;
};

// The conversions between a model and the global fit's search vector.
Eigen::VectorXd to_search_parameters(const YieldCurveModels::NielsonSiegelSvenssonModel& model);
YieldCurveModels::NielsonSiegelSvenssonModel from_search_parameters(const Eigen::VectorXd& x);

// Minimiser statuses that mean the search converged: a relative reduction, relative error or
// both too small to go on, or a gradient of exactly zero (as at a perfect fit).
bool is_converged(int status);

// Whether the parameters and the residuals at them are all finite. The minimiser's gradient
// test also passes on NaN residuals (its norm comparison sees no NaN), so a converged status
// alone does not make a usable fit.
bool is_finite_fit(const NSSCalibrationFunctor& functor, const Eigen::VectorXd& x);

// Runs Levenberg-Marquardt with forward-difference derivatives from `x`, leaves the final
// iterate in `x` and returns the minimiser's status. Never throws for a failed search; an
// exception from the functor passes through with `x` unspecified. `evaluations`, when given,
// receives the number of residual evaluations made.
int minimize(const NSSCalibrationFunctor& functor, Eigen::VectorXd& x, int max_evaluations,
             int* evaluations = nullptr);

// How a search ended: the minimiser's final status, its evaluations (residuals and
// Jacobians, each counted once) and whether it gave a usable fit.
struct FitOutcome {
    CalibrationMethod method = CalibrationMethod::LOCAL;
    int status = 0;
    int evaluations = 0;
    bool converged = false;
};

struct FitResult {
    YieldCurveModels::NielsonSiegelSvenssonModel model;  // the fit, or the last iterate
    FitOutcome outcome;
};

// The one place that chooses the method from the settings. Pure arithmetic on `data`: reads no
// instrument, no curve and no context, so it may run on any thread. std::invalid_argument for
// a method that is no member.
FitResult run_calibration(const CalibrationData& data,
                          const YieldCurveModels::NielsonSiegelSvenssonModel& seed,
                          const CalibrationConfig& config);

// The fits themselves. The global fit screens a fixed grid of decay-time pairs (betas from a
// linear fit to the instruments' yields) and the seed, polishes the best few with
// Levenberg-Marquardt and keeps the lowest objective; `max_evaluations` bounds all of it.
FitResult fit_local(const CalibrationData& data,
                    const YieldCurveModels::NielsonSiegelSvenssonModel& seed, int max_evaluations);
FitResult fit_global(const CalibrationData& data,
                     const YieldCurveModels::NielsonSiegelSvenssonModel& seed, int max_evaluations,
                     double tolerance);

// A sentence on a minimiser status, for fit reports.
const char* describe_status(int status);

}  // namespace YieldCurves
