#pragma once
// The local fit: Levenberg-Marquardt from the seed alone on squared pricing errors, with
// forward-difference derivatives, the long-standing fit whose numbers callers rely on.

#include <vector>

#include <Eigen/Core>

#include "curves/calibration_data.hpp"
#include "curves/nss_calibration.hpp"
#include "curves/nss_model.hpp"
#include "curves/nss_parameters.hpp"
#include "curves/residual_functor.hpp"

namespace YieldCurves {

// Residuals of the local fit, one per instrument, over the parameters of to_parameters. Holds
// the gathered data by reference: the data outlives the functor and the search.
class NSSCalibrationFunctor : public ResidualFunctor {
public:
    explicit NSSCalibrationFunctor(const CalibrationData& data);

    int inputs() const { return kNssParameterCount; }
    int values() const { return static_cast<int>(data_.instrument_count()); }
    // Fills the residuals and returns 0. Residual i is the squared pricing error of
    // instrument i: squared again by the least-squares norm, the fit minimises the sum of
    // fourth powers of the pricing errors. That weighting is intended and shapes the fitted
    // parameters, so it stays.
    int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& residuals) const;
    // The forward-difference Jacobian exactly as Eigen's NumericalDiff (forward, epsfcn 0)
    // computes it, bit for bit, and the same count of evaluations returned (seven), so that
    // the evaluation budget is spent as it always was. A bump of one parameter leaves the
    // exponentials of the others as they were at x, so those are reused rather than
    // recomputed; and the minimiser asks for the Jacobian where it last evaluated the
    // residuals, so the base point's residuals and loadings are taken from that evaluation
    // when x is the same, bit for bit.
    int df(const Eigen::VectorXd& x, Eigen::MatrixXd& jacobian) const;

private:
    // The loadings and discount factors at `x`, and its residuals, kept as the last evaluation.
    void evaluate(const Eigen::VectorXd& x, Eigen::VectorXd& residuals) const;
    void fill_residuals(Eigen::VectorXd& residuals) const;

    const CalibrationData& data_;
    // Per distinct time, sized once here so that the search never allocates: the discount
    // factors at the point being evaluated, and the loadings of the base point of a Jacobian.
    mutable std::vector<double> discount_factors_;
    mutable std::vector<double> model_prices_;
    mutable std::vector<YieldCurveModels::DecayLoadings> first_loadings_;
    mutable std::vector<YieldCurveModels::DecayLoadings> second_loadings_;
    mutable std::vector<YieldCurveModels::DecayLoadings> bumped_loadings_;
    // The point of the last evaluation, whose loadings first_loadings_ and second_loadings_
    // hold, and its residuals (none before the first).
    mutable Eigen::VectorXd evaluated_x_;
    mutable Eigen::VectorXd evaluated_residuals_;
};

// Whether the parameters and the residuals at them are all finite. The minimiser's gradient
// test also passes on NaN residuals (its norm comparison sees no NaN), so a converged status
// alone does not make a usable fit.
bool is_finite_fit(const NSSCalibrationFunctor& functor, const Eigen::VectorXd& x);

// Runs Levenberg-Marquardt from `x`, leaves the final iterate in `x` and returns the
// minimiser's status. Never throws for a failed search; an exception from the functor passes
// through with `x` unspecified. `evaluations`, when given, receives the number of residual
// evaluations made.
int minimize(NSSCalibrationFunctor& functor, Eigen::VectorXd& x, int max_evaluations,
             int* evaluations = nullptr);

FitResult fit_local(const CalibrationData& data,
                    const YieldCurveModels::NielsonSiegelSvenssonModel& seed, int max_evaluations);

}  // namespace YieldCurves
