#pragma once
// The global fit: duration-weighted pricing errors with analytic derivatives, from a fixed grid
// of decay-time pairs and the seed, the best few polished by Levenberg-Marquardt.

#include <utility>
#include <vector>

#include <Eigen/Core>

#include "curves/calibration_data.hpp"
#include "curves/nss_calibration.hpp"
#include "curves/nss_model.hpp"
#include "curves/nss_parameters.hpp"
#include "curves/residual_functor.hpp"

namespace YieldCurves {

// Scratch space of price_slopes, kept between calls.
struct PriceSlopesWork {
    Eigen::MatrixXd per_time;  // d discount factor / d parameter at each distinct time
    std::vector<double> discount_factors;
};

// d model price / d parameter of each instrument (one row each, per unit of face), the
// parameters as the global search has them: (beta0, beta1, beta2, beta3, ln tau1, ln tau2),
// the last two multiplied by `tau1_slope` and `tau2_slope` (0 where a bound holds them).
void price_slopes(const CalibrationData& data,
                  const YieldCurveModels::NielsonSiegelSvenssonModel& model, double tau1_slope,
                  double tau2_slope, PriceSlopesWork& work, Eigen::MatrixXd& slopes);

// d spot rate / d parameter at t years (or from loadings already computed for t > 0), named
// as the parameters are, the decay times' slopes with respect to their logarithms.
YieldCurveModels::NielsonSiegelSvenssonModel spot_rate_slopes(
    const YieldCurveModels::NielsonSiegelSvenssonModel& model,
    const YieldCurveModels::DecayLoadings& first, const YieldCurveModels::DecayLoadings& second);
YieldCurveModels::NielsonSiegelSvenssonModel spot_rate_slopes(
    const YieldCurveModels::NielsonSiegelSvenssonModel& model, double t);

// Residuals of the global fit: instrument i gives w_i (model price - market price), per unit
// of face, with w_i its weight: by default the inverse of its duration at its own yield, so
// that the sum of squares is close to a sum of squared yield errors (see WeightPreset; the
// data's given weights, when it has them, replace the preset's). A weight of 0 leaves the
// instrument out. One more residual keeps the decay times apart. The
// parameters searched are (beta0, beta1, beta2, beta3, ln tau1, ln tau2), so the decay times
// stay positive; they are also held within bounds. Holds the gathered data by reference: the
// data outlives the functor and the search.
class NSSGlobalCalibrationFunctor : public ResidualFunctor {
public:
    explicit NSSGlobalCalibrationFunctor(const CalibrationData& data,
                                         WeightPreset preset = WeightPreset::DURATION);

    int inputs() const { return kNssParameterCount; }
    int values() const { return static_cast<int>(data_.instrument_count()) + 1; }
    int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& residuals) const;
    // The analytic Jacobian; returns 0, so the minimiser counts it as one Jacobian evaluation.
    int df(const Eigen::VectorXd& x, Eigen::MatrixXd& jacobian) const;

    const CalibrationData& data() const { return data_; }
    const std::vector<double>& yields() const { return yields_; }
    const std::vector<double>& durations() const { return durations_; }
    const std::vector<double>& weights() const { return weights_; }
    // Replaces the weights (one a instrument, else ignored), as a robust fit leaves some out.
    void set_weights(const std::vector<double>& weights);
    // The instruments of weight above 0: those the fit prices.
    std::size_t weighted_count() const;

private:
    const CalibrationData& data_;
    std::vector<double> weights_;    // per instrument
    std::vector<double> yields_;     // each instrument's own yield, on the curve's basis
    std::vector<double> durations_;  // in years, at least a day
    mutable std::vector<double> discount_factors_;
    mutable std::vector<double> model_prices_;
    mutable PriceSlopesWork work_;
    mutable Eigen::MatrixXd slopes_;  // unweighted price slopes, one row per instrument
};

// The largest size of any beta the global fit returns, in rate units (10 is 1,000 %). Only two
// humps of nearly one decay time take betas that large, cancelling each other: the search along
// their valley keeps no fit beyond it, and a best fit beyond it fails (kBetasBeyondBound).
constexpr double kMaxBeta = 10.0;

// The least size of the valley functor's log gap between the decay times (a ratio of 1.0001).
constexpr double kMinValleyGap = 1e-4;
// The largest size of beta2 and beta3 along the valley: a hair inside kMaxBeta, so that rounding
// in s / 2 +- c / g cannot cross it.
constexpr double kValleyBeta = kMaxBeta * (1.0 - 1e-9);

// The global fit's search along the valley of nearly equal decay times. Where tau1 and tau2
// nearly meet, the two humps' betas trade off without end: one hump of nearly one decay time
// takes beta2 and beta3 large and of opposite signs while the rates stay smooth (the Federal
// Reserve's curve of 1981-11-16: -622 % and +617 % at decay times of 4.135 and 4.103 years),
// and a search in (beta2, beta3, ln tau1, ln tau2) crawls along that valley. This functor
// searches (beta0, beta1, s, c, m, g) instead, with m = (ln tau1 + ln tau2) / 2,
// g = ln tau1 - ln tau2, s = beta2 + beta3 and c = (beta2 - beta3) g / 2, in which
//     beta2 hump(tau1) + beta3 hump(tau2)
//         = s (hump(tau1) + hump(tau2)) / 2 + c (hump(tau1) - hump(tau2)) / g,
// loadings that tend to the mean hump and its slope in ln tau as g goes to 0, so the rates move
// smoothly with every coordinate. Its residuals are the global functor's pricing residuals
// alone: nothing keeps the decay times apart here. The gap keeps the sign of `orientation`
// (+1: tau1 above tau2) and a size of at least kMinValleyGap; both decay times stay within the
// global fit's bounds, and beta2 and beta3 within kValleyBeta (|s| / 2 + |c| / |g| at most
// that): where a bound holds a coordinate, the others move along it. Refers to the global
// functor, which outlives it.
class NSSValleyFunctor : public ResidualFunctor {
public:
    NSSValleyFunctor(const NSSGlobalCalibrationFunctor& global, double orientation);

    int inputs() const { return kNssParameterCount; }
    int values() const { return static_cast<int>(global_.data().instrument_count()); }
    int operator()(const Eigen::VectorXd& z, Eigen::VectorXd& residuals) const;
    int df(const Eigen::VectorXd& z, Eigen::MatrixXd& jacobian) const;

    const CalibrationData& data() const { return global_.data(); }
    // The global functor's search vector at z and, when `slopes` is given, its derivative
    // d x / d z (6 x 6).
    Eigen::VectorXd to_global(const Eigen::VectorXd& z, Eigen::MatrixXd* slopes = nullptr) const;
    // z at the global functor's search vector x, its gap brought to this functor's sign and
    // least size.
    Eigen::VectorXd from_global(const Eigen::VectorXd& x) const;

private:
    const NSSGlobalCalibrationFunctor& global_;
    double orientation_;
    mutable Eigen::VectorXd global_residuals_;
    mutable Eigen::MatrixXd global_jacobian_;
};

// The conversions between a model and the global fit's search vector.
Eigen::VectorXd to_search_parameters(const YieldCurveModels::NielsonSiegelSvenssonModel& model);
YieldCurveModels::NielsonSiegelSvenssonModel from_search_parameters(const Eigen::VectorXd& x);

// The betas alone, tau1 and tau2 held at `decay_times` (within the global fit's bounds): from
// the betas that fit the instruments' yields, Gauss-Newton steps on the same weighted pricing
// errors until a step changes the betas by no more than `tolerance` relative to their size.
// Prices are nearly linear in the betas, so a few steps do (one for yields exactly linear).
// `weights`, when given (one per instrument), replace the preset's.
FitResult fit_betas(const CalibrationData& data, std::pair<double, double> decay_times,
                    int max_evaluations, double tolerance,
                    WeightPreset preset = WeightPreset::DURATION,
                    const std::vector<double>& weights = {});

// `max_evaluations` bounds all of the search: screening, polishing, the search along the
// valley of nearly equal decay times and the last polish.
// `weights`, when given (one per instrument), replace the preset's.
FitResult fit_global(const CalibrationData& data,
                     const YieldCurveModels::NielsonSiegelSvenssonModel& seed, int max_evaluations,
                     double tolerance, WeightPreset preset = WeightPreset::DURATION,
                     const std::vector<double>& weights = {});

}  // namespace YieldCurves
