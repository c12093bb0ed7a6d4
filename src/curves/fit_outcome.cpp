/*
 * The end of a curve fit is turned here into a verdict and into words. is_converged gives the
 * verdict on the minimiser's status, describe_status gives that status a sentence, and
 * describe_failure joins the sentence to the method, the counts and an optional NaN quote. The two
 * switches on the status must agree: the texts that open with "converged:" belong to exactly the
 * statuses for which is_converged returns true.
 */
#include "curves/fit_outcome.hpp"

#include <string>

#include "curves/levenberg_marquardt.hpp"

namespace YieldCurves {

bool is_converged(int status) {
    switch (status) {
    case Eigen::LevenbergMarquardtSpace::RelativeReductionTooSmall:
    case Eigen::LevenbergMarquardtSpace::RelativeErrorTooSmall:
    case Eigen::LevenbergMarquardtSpace::RelativeErrorAndReductionTooSmall:
    case Eigen::LevenbergMarquardtSpace::CosinusTooSmall:
        return true;
    // A status not listed above counts as not converged, and that includes kBetasBeyondBound,
    // which is no status of Eigen's.
    default:
        return false;
    }
}

const char* describe_status(int status) {
    switch (status) {
    case Eigen::LevenbergMarquardtSpace::ImproperInputParameters:
        return "improper input: fewer instruments than the six parameters, no evaluations "
               "allowed or a negative tolerance";
    case Eigen::LevenbergMarquardtSpace::RelativeReductionTooSmall:
        return "converged: the sum of squares no longer decreases by more than the tolerance";
    case Eigen::LevenbergMarquardtSpace::RelativeErrorTooSmall:
        return "converged: the parameters no longer change by more than the tolerance";
    case Eigen::LevenbergMarquardtSpace::RelativeErrorAndReductionTooSmall:
        return "converged: neither the sum of squares nor the parameters change by more than "
               "the tolerance";
    case Eigen::LevenbergMarquardtSpace::CosinusTooSmall:
        return "converged: the residuals are orthogonal to every direction of search";
    case Eigen::LevenbergMarquardtSpace::TooManyFunctionEvaluation:
        return "stopped: the evaluation limit was reached";
    case Eigen::LevenbergMarquardtSpace::FtolTooSmall:
        return "stopped: no further reduction of the sum of squares is possible";
    case Eigen::LevenbergMarquardtSpace::XtolTooSmall:
        return "stopped: no further improvement of the parameters is possible";
    case Eigen::LevenbergMarquardtSpace::GtolTooSmall:
        return "stopped: the residuals are orthogonal to the Jacobian to machine precision";
    case Eigen::LevenbergMarquardtSpace::UserAsked:
        return "stopped at the residuals' request";
    // This case shares the switch with Eigen's statuses, so its number must differ from each of
    // theirs or the duplicate case will not compile.
    case kBetasBeyondBound:
        return "failed: the best fit has a beta beyond 10 (1,000 %) in size, the global fit's "
               "bound";
    default:
        return "unknown minimiser status";
    }
}

const char* method_name(CalibrationMethod method) {
    switch (method) {
    case CalibrationMethod::LOCAL:
        return "LOCAL";
    case CalibrationMethod::GLOBAL:
        return "GLOBAL";
    }
    return "?";  // only a method a fit ran is ever named, so this is never shown
}

namespace {
// These pieces carry their own spaces and the closing bracket of the status text, so rewording one
// means checking its neighbours in describe_failure.
constexpr const char* kFailureOf = " fit of ";
constexpr const char* kFailureInstruments = " instruments: minimiser status ";
constexpr const char* kFailureAfter = ") after ";
constexpr const char* kFailureEvaluations = " evaluations.";
constexpr const char* kNanQuotePrefix = " The quote of instrument ";
constexpr const char* kNanQuoteSuffix = " is NaN.";
constexpr const char* kReportHint =
    " curve.fit_report(ctx) shows the fit and each instrument's pricing error.";
}  // namespace

// Twelve instruments, status 5 and 400 evaluations of a LOCAL fit read "LOCAL fit of 12
// instruments: minimiser status 5 (stopped: the evaluation limit was reached) after 400
// evaluations.", followed by the hint.
std::string describe_failure(const FitOutcome& outcome, std::size_t instruments,
                             std::optional<std::size_t> nan_quote_at) {
    std::string note = method_name(outcome.method) + std::string(kFailureOf) +
                       std::to_string(instruments) + kFailureInstruments +
                       std::to_string(outcome.status) + " (" + describe_status(outcome.status) +
                       kFailureAfter + std::to_string(outcome.evaluations) + kFailureEvaluations;
    // The test is for the presence of a position, not for its value, so a NaN quote at position 0
    // is named too.
    if (nan_quote_at) {
        note += kNanQuotePrefix + std::to_string(*nan_quote_at) + kNanQuoteSuffix;
    }
    return note + kReportHint;
}

}  // namespace YieldCurves
