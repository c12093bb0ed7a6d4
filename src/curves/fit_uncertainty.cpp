/*
 * The uncertainty of the fitted parameters is estimated here and carried over to zero rates.
 * estimate_uncertainty weights the slopes and errors, forms J^T W J, decomposes a scaled copy of
 * it and then returns either a covariance or a note on why there is none. zero_rate_errors
 * combines such a covariance with the slopes of the spot rate at each time. Both work in the same
 * parameter order, betas first and decay times last.
 */
#include "curves/fit_uncertainty.hpp"

#include <cmath>
#include <limits>
#include <sstream>

#include <Eigen/Eigenvalues>

#include "curves/nss_global_fit.hpp"
#include "curves/nss_parameters.hpp"

namespace YieldCurves {

namespace {
constexpr const char* kNotConverged = "the fit did not converge: its residuals measure nothing";
constexpr const char* kAtBound =
    "a decay time lies at the search's bound of 0.05 or 100 years, which holds it there: its "
    "error and the others' are not those of a free fit";

// Eight instruments and six parameters leave 2 degrees of freedom, one fewer than the minimum of
// 3.
std::string too_few(int weighted, int parameters) {
    std::ostringstream text;
    text << weighted << " instruments in the fit leave " << weighted - parameters
         << " degrees of freedom for " << parameters << " parameters, fewer than "
         << kMinDegreesOfFreedom << ": the residuals cannot measure the errors";
    return text.str();
}

std::string near_singular(double condition) {
    std::ostringstream text;
    text << "J^T W J is near-singular (condition number " << condition
         << " scaled to a unit diagonal, above " << kMaxConditionNumber
         << "): these instruments do not tell the parameters apart";
    return text.str();
}

// The matrix must be symmetric and not empty. Eigen returns the eigenvalues in ascending order, so
// the last over the first is the condition number; a smallest eigenvalue that is zero, or negative
// through rounding, gives infinity.
double condition_of(const Eigen::MatrixXd& matrix) {
    const Eigen::VectorXd values =
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(matrix, Eigen::EigenvaluesOnly)
            .eigenvalues();
    return values[0] > 0.0 ? values[values.size() - 1] / values[0]
                           : std::numeric_limits<double>::infinity();
}
}  // namespace

FitUncertainty estimate_uncertainty(const Eigen::MatrixXd& jacobian,
                                    const std::vector<double>& weights,
                                    const std::vector<double>& price_errors, bool converged,
                                    bool fixed_decay_times, bool at_bound) {
    FitUncertainty result;
    const int parameters = fixed_decay_times ? kBetaParameterCount : kNssParameterCount;
    const auto n = static_cast<Eigen::Index>(weights.size());
    // Taking the left columns drops the decay times when they were held, which relies on the betas
    // coming first.
    Eigen::MatrixXd weighted = jacobian.leftCols(parameters);
    double squares = 0.0;
    int in_fit = 0;
    for (Eigen::Index i = 0; i < n; ++i) {
        const double w = weights[static_cast<std::size_t>(i)];
        // The row and the error are both multiplied by w, so each product below carries w squared:
        // with w = 2 an error of 0.003 enters as 0.006 and adds 3.6e-5 to the squares.
        weighted.row(i) *= w;
        const double residual = w * price_errors[static_cast<std::size_t>(i)];
        squares += residual * residual;
        // An instrument with weight 0 adds nothing to the sums, so it must not count towards the
        // degrees of freedom either.
        in_fit += w > 0.0 ? 1 : 0;
    }
    const Eigen::MatrixXd normal = weighted.transpose() * weighted;
    result.condition_number = condition_of(normal);
    // Collinearity is judged, and the inverse taken, on the matrix scaled to a unit diagonal:
    // the plain condition number also measures the parameters' units (a slope to a decay
    // time of 80 years is tiny beside one to beta0), which say nothing of how well the
    // instruments tell the parameters apart.
    const Eigen::VectorXd scale = normal.diagonal().cwiseMax(0.0).cwiseSqrt();
    // A zero on the diagonal means that no weighted instrument responds to that parameter. Scaling
    // would divide by zero, so the matrix is left as it is and the condition number below becomes
    // infinite, which rules out a covariance.
    const bool any_zero = (scale.array() == 0.0).any();
    // With rows (4, 3) and (3, 9) the scales are 2 and 3, and the scaled matrix has 1 on its
    // diagonal and 3 / 6 = 0.5 beside it; its eigenvalues 0.5 and 1.5 give a condition number of
    // 3.
    const Eigen::MatrixXd scaled =
        any_zero ? normal
                 : Eigen::MatrixXd(scale.cwiseInverse().asDiagonal() * normal *
                                   scale.cwiseInverse().asDiagonal());
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(scaled);
    const Eigen::VectorXd values = eigen.eigenvalues();  // ascending
    const double scaled_condition = !any_zero && values[0] > 0.0
                                        ? values[parameters - 1] / values[0]
                                        : std::numeric_limits<double>::infinity();
    // Only the first reason that applies becomes the note, so the order of these tests decides
    // what the reader is told.
    if (!converged) {
        result.note = kNotConverged;
    } else if (in_fit - parameters < kMinDegreesOfFreedom) {
        result.note = too_few(in_fit, parameters);
    } else if (at_bound && !fixed_decay_times) {
        result.note = kAtBound;
    } else if (!(scaled_condition <= kMaxConditionNumber)) {
        // The condition is a negated "not above", so a NaN condition number is refused along with
        // an infinite one.
        result.note = near_singular(scaled_condition);
    }
    if (!result.note.empty()) {
        return result;
    }
    // The tests above leave at least 3 degrees of freedom, so the divisor is positive. Squares of
    // 6e-6 from ten instruments and six parameters give 6e-6 / 4 = 1.5e-6.
    const double variance = squares / static_cast<double>(in_fit - parameters);
    // The inverse is built from the eigenvectors and the reciprocal eigenvalues, all positive once
    // the condition test has passed.
    const Eigen::MatrixXd scaled_inverse = eigen.eigenvectors() *
                                           values.cwiseInverse().asDiagonal() *
                                           eigen.eigenvectors().transpose();
    // The scaled matrix is D N D with D the reciprocal scales, so the inverse of N is D times the
    // scaled inverse times D: the same factors are applied again, not undone.
    const Eigen::MatrixXd inverse =
        scale.cwiseInverse().asDiagonal() * scaled_inverse * scale.cwiseInverse().asDiagonal();
    // The result is 6 x 6 even when only the betas were fitted; the zeros left for held decay
    // times then add nothing to a rate's variance.
    result.covariance = Eigen::MatrixXd::Zero(kNssParameterCount, kNssParameterCount);
    result.covariance.topLeftCorner(parameters, parameters) = variance * inverse;
    return result;
}

std::vector<double> zero_rate_errors(const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                                     const Eigen::MatrixXd& covariance,
                                     const std::vector<double>& times) {
    std::vector<double> errors;
    errors.reserve(times.size());
    for (const double t : times) {
        // The model type serves here as a container: each field holds the spot rate's slope to
        // that parameter, not the parameter's value.
        YieldCurveModels::NielsonSiegelSvenssonModel slopes = spot_rate_slopes(model, t);
        // Slopes with respect to the decay times themselves, not their logarithms.
        slopes.tau1 /= model.tau1;
        slopes.tau2 /= model.tau2;
        const NSSParameterRow g = parameter_row(slopes);
        const double variance = (g * covariance * g.transpose())(0, 0);
        // Rounding can leave a variance that should be zero slightly negative, and its square root
        // would be NaN.
        errors.push_back(std::sqrt(std::max(variance, 0.0)));
    }
    return errors;
}

}  // namespace YieldCurves
