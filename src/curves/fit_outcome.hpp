#pragma once
// How the search of a curve fit ended, whatever the model: the method, the minimiser's final
// status, the evaluations spent and whether the fit is usable.

#include "core/calibration_config.hpp"

namespace YieldCurves {

struct FitOutcome {
    CalibrationMethod method = CalibrationMethod::LOCAL;
    int status = 0;
    int evaluations = 0;  // residual and Jacobian evaluations, each counted once
    bool converged = false;
};

// Minimiser statuses that mean the search converged: a relative reduction, relative error or
// both too small to go on, or a gradient of exactly zero (as at a perfect fit).
bool is_converged(int status);

// A sentence on a minimiser status, for fit reports.
const char* describe_status(int status);

}  // namespace YieldCurves
