/*
 * Searches for the six model parameters that bring an instrument set's model prices closest to its
 * market prices. fit_local turns the seed into a vector, minimize drives the functor over it, and
 * the final vector is checked for finiteness and turned back into a model. Each residual
 * evaluation leaves its loadings, point and residuals in the functor's mutable members, and the
 * Jacobian starts from them when its point matches. Const calls therefore write shared state, so
 * one functor cannot serve two threads at once.
 */
#include "curves/nss_local_fit.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "curves/levenberg_marquardt.hpp"

namespace YieldCurves {

using YieldCurveModels::DecayLoadings;
using YieldCurveModels::NielsonSiegelSvenssonModel;

// evaluated_x_ starts empty, so its size cannot match a six-parameter vector and a Jacobian asked
// for before any evaluation computes its own base point.
NSSCalibrationFunctor::NSSCalibrationFunctor(const CalibrationData& data)
    : data_(data),
      discount_factors_(data.times.size()),
      model_prices_(data.instrument_count()),
      first_loadings_(data.times.size()),
      second_loadings_(data.times.size()),
      bumped_loadings_(data.times.size()) {}

// Prices from discount_factors_ as it stands, so the caller fills the entry of each time first. A
// market price of 1.02 against a model price of 1.00 leaves a residual of 0.0004, the same as for
// 0.98.
void NSSCalibrationFunctor::fill_residuals(Eigen::VectorXd& residuals) const {
    data_.model_prices(discount_factors_, model_prices_);
    for (std::size_t i = 0; i < data_.prices.size(); ++i) {
        residuals[static_cast<Eigen::Index>(i)] = std::pow(data_.prices[i] - model_prices_[i], 2.0);
    }
}

int NSSCalibrationFunctor::operator()(const Eigen::VectorXd& x, Eigen::VectorXd& residuals) const {
    evaluate(x, residuals);
    return 0;
}

void NSSCalibrationFunctor::evaluate(const Eigen::VectorXd& x, Eigen::VectorXd& residuals) const {
    // The model's spot_rate, its loadings kept for a Jacobian at the same point.
    const NielsonSiegelSvenssonModel model = to_model(x);
    const std::vector<double>& times = data_.times;
    for (std::size_t j = 0; j < times.size(); ++j) {
        const double t = times[j];
        double spot = model.beta0 + model.beta1;  // the model's limit at t = 0
        // At t = 0 the loadings entry is left untouched and may be stale; df takes the same
        // branch, so it does not read it.
        if (t != 0.0) {
            first_loadings_[j] = YieldCurveModels::decay_loadings(t, model.tau1);
            second_loadings_[j] = YieldCurveModels::decay_loadings(t, model.tau2);
            spot = model.spot_rate_from(first_loadings_[j], second_loadings_[j]);
        }
        discount_factors_[j] = discount_factor(spot, t, data_.discounting);
    }
    fill_residuals(residuals);
    // The stored point vouches for the loadings filled above as well as for the residuals, so all
    // of them have to change together: df reuses them on the strength of this vector alone.
    evaluated_x_ = x;
    evaluated_residuals_ = residuals;
}

namespace {
// Which loadings a bump of one parameter changes: the betas none, tau1 the slope and first
// hump, tau2 the second hump (in the order of to_parameters).
enum class Bumped { BETA, TAU1, TAU2 };
constexpr Bumped kBumpedLoadings[kNssParameterCount] = {Bumped::BETA, Bumped::BETA, Bumped::BETA,
                                                        Bumped::BETA, Bumped::TAU1, Bumped::TAU2};
}  // namespace

int NSSCalibrationFunctor::df(const Eigen::VectorXd& x, Eigen::MatrixXd& jacobian) const {
    const std::vector<double>& times = data_.times;
    // The base point: the last evaluation's when it was at x (the same bits: -0.0 and 0.0 or
    // two NaNs may price differently), else evaluated here.
    const bool evaluated_at_x =
        evaluated_x_.size() == x.size() &&
        std::memcmp(evaluated_x_.data(), x.data(),
                    static_cast<std::size_t>(x.size()) * sizeof(double)) == 0;
    Eigen::VectorXd base_residuals(values());
    if (evaluated_at_x) {
        base_residuals = evaluated_residuals_;
    } else {
        // Besides the residuals this refills the base loadings, which the loop below needs at x
        // whichever branch ran.
        evaluate(x, base_residuals);
    }

    // NumericalDiff's step: sqrt(max(epsfcn, epsilon)) |x_j| with epsfcn 0, or that root
    // itself when x_j is 0.
    const double eps = std::sqrt(std::numeric_limits<double>::epsilon());
    Eigen::VectorXd bumped_x = x;
    Eigen::VectorXd bumped_residuals(values());
    for (int p = 0; p < kNssParameterCount; ++p) {
        // The absolute value keeps the step forward for a negative parameter. A beta of 0.04 moves
        // by about 6e-10, one of 0 by about 1.5e-8.
        double h = eps * std::abs(x[p]);
        if (h == 0.0) {
            h = eps;
        }
        bumped_x[p] += h;
        const NielsonSiegelSvenssonModel bumped = to_model(bumped_x);
        // Restored from x rather than by subtracting h, which could leave a rounding error in the
        // later columns.
        bumped_x[p] = x[p];
        const Bumped which = kBumpedLoadings[p];
        for (std::size_t j = 0; j < times.size(); ++j) {
            const double t = times[j];
            double spot = bumped.beta0 + bumped.beta1;
            if (t != 0.0) {
                const DecayLoadings* first = &first_loadings_[j];
                const DecayLoadings* second = &second_loadings_[j];
                if (which == Bumped::TAU1) {
                    bumped_loadings_[j] = YieldCurveModels::decay_loadings(t, bumped.tau1);
                    first = &bumped_loadings_[j];
                } else if (which == Bumped::TAU2) {
                    bumped_loadings_[j] = YieldCurveModels::decay_loadings(t, bumped.tau2);
                    second = &bumped_loadings_[j];
                }
                spot = bumped.spot_rate_from(*first, *second);
            }
            // Overwrites the discount factors of the base point, which are not needed again: the
            // base residuals are already held and evaluate refills the vector.
            discount_factors_[j] = discount_factor(spot, t, data_.discounting);
        }
        fill_residuals(bumped_residuals);
        // Divides by the nominal h, not by the rounded change in the parameter; the other choice
        // would alter the last bits of the Jacobian and so the path of the search.
        jacobian.col(p) = (bumped_residuals - base_residuals) / h;
    }
    // Eigen's minimiser adds a positive return to nfev, so each Jacobian takes seven from the
    // evaluation budget even when the base point was reused.
    return 1 + kNssParameterCount;
}

// Prices once more at x, outside the count that minimize reports, and replaces the functor's
// stored evaluation.
bool is_finite_fit(const NSSCalibrationFunctor& functor, const Eigen::VectorXd& x) {
    if (!x.allFinite()) {
        return false;
    }
    Eigen::VectorXd residuals(functor.values());
    functor(x, residuals);
    return residuals.allFinite();
}

int minimize(NSSCalibrationFunctor& functor, Eigen::VectorXd& x, int max_evaluations,
             int* evaluations) {
    // The functor's own df is NumericalDiff's forward differences, reusing exponentials.
    Eigen::LevenbergMarquardt<NSSCalibrationFunctor, double> lm(functor);
    const double tolerance = std::sqrt(std::numeric_limits<double>::epsilon());
    configure(lm, tolerance, tolerance, static_cast<Eigen::Index>(max_evaluations));

    // Evaluates the residuals at the start, so the first Jacobian finds its base point stored.
    // Improper input, such as fewer residuals than parameters, is refused before that and must not
    // be stepped.
    Eigen::LevenbergMarquardtSpace::Status status = lm.minimizeInit(x);
    if (status != Eigen::LevenbergMarquardtSpace::ImproperInputParameters) {
        do {
            // The budget is tested after a trial point, so the count can pass it. With a budget of
            // 10, the start and first Jacobian make 8 and an accepted trial 9; the next Jacobian
            // and trial bring it to 17 before the search stops.
            status = lm.minimizeOneStep(x);
        } while (status == Eigen::LevenbergMarquardtSpace::Running);
    }
    if (evaluations != nullptr) {
        *evaluations = static_cast<int>(lm.nfev);  // too few instruments or no budget: 0
    }
    return static_cast<int>(status);
}

FitResult fit_local(const CalibrationData& data, const NielsonSiegelSvenssonModel& seed,
                    int max_evaluations) {
    NSSCalibrationFunctor functor(data);
    Eigen::VectorXd x = to_parameters(seed);
    FitResult result;
    result.outcome.method = CalibrationMethod::LOCAL;
    result.outcome.status = minimize(functor, x, max_evaluations, &result.outcome.evaluations);
    // Must follow minimize, which moves x to the final iterate. The finiteness test, a further
    // pricing pass, is skipped when the status already rules out convergence.
    result.outcome.converged = is_converged(result.outcome.status) && is_finite_fit(functor, x);
    // Set even when the search failed, so a caller has to look at converged before using the
    // model.
    result.model = to_model(x);
    return result;
}

}  // namespace YieldCurves
