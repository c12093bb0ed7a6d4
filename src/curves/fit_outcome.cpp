#include "curves/fit_outcome.hpp"

#include "curves/levenberg_marquardt.hpp"

namespace YieldCurves {

bool is_converged(int status) {
    switch (status) {
    case Eigen::LevenbergMarquardtSpace::RelativeReductionTooSmall:
    case Eigen::LevenbergMarquardtSpace::RelativeErrorTooSmall:
    case Eigen::LevenbergMarquardtSpace::RelativeErrorAndReductionTooSmall:
    case Eigen::LevenbergMarquardtSpace::CosinusTooSmall:
        return true;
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
    default:
        return "unknown minimiser status";
    }
}

}  // namespace YieldCurves
