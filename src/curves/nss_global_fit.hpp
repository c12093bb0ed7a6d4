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

// Residuals of the global fit: instrument i gives w_i (model price - market price), per unit
// of face, with w_i the inverse of its duration at its own yield, so that the sum of squares is
// close to a sum of squared yield errors; one more residual keeps the decay times apart. The
// parameters searched are (beta0, beta1, beta2, beta3, ln tau1, ln tau2), so the decay times
// stay positive; they are also held within bounds. Holds the gathered data by reference: the
// data outlives the functor and the search.
class NSSGlobalCalibrationFunctor : public ResidualFunctor {
public:
    explicit NSSGlobalCalibrationFunctor(const CalibrationData& data);

    int inputs() const { return kNssParameterCount; }
    int values() const { return static_cast<int>(data_.instrument_count()) + 1; }
    int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& residuals) const;
    // The analytic Jacobian; returns 0, so the minimiser counts it as one Jacobian evaluation.
    int df(const Eigen::VectorXd& x, Eigen::MatrixXd& jacobian) const;

    const CalibrationData& data() const { return data_; }
    const std::vector<double>& yields() const { return yields_; }
    const std::vector<double>& durations() const { return durations_; }

private:
    const CalibrationData& data_;
    std::vector<double> weights_;    // 1 / duration, per instrument
    std::vector<double> yields_;     // each instrument's own yield, on the curve's basis
    std::vector<double> durations_;  // in years, at least a day
    mutable std::vector<double> discount_factors_;
    mutable std::vector<double> model_prices_;
    // d discount factor / d parameter at each distinct time, one row per time.
    mutable Eigen::MatrixXd per_time_;
};

// The conversions between a model and the global fit's search vector.
Eigen::VectorXd to_search_parameters(const YieldCurveModels::NielsonSiegelSvenssonModel& model);
YieldCurveModels::NielsonSiegelSvenssonModel from_search_parameters(const Eigen::VectorXd& x);

// The betas alone, tau1 and tau2 held at `decay_times` (within the global fit's bounds): from
// the betas that fit the instruments' yields, Gauss-Newton steps on the same weighted pricing
// errors until a step changes the betas by no more than `tolerance` relative to their size.
// Prices are nearly linear in the betas, so a few steps do (one for yields exactly linear).
FitResult fit_betas(const CalibrationData& data, std::pair<double, double> decay_times,
                    int max_evaluations, double tolerance);

// `max_evaluations` bounds all of the search: screening, polishing and the last polish.
FitResult fit_global(const CalibrationData& data,
                     const YieldCurveModels::NielsonSiegelSvenssonModel& seed, int max_evaluations,
                     double tolerance);

}  // namespace YieldCurves
