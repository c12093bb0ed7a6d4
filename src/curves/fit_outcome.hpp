#pragma once
// How the search of a curve fit ended, whatever the model: the method, the minimiser's final
// status, the evaluations spent and whether the fit is usable.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/calibration_config.hpp"

namespace YieldCurves {

struct FitOutcome {
    CalibrationMethod method = CalibrationMethod::LOCAL;
    int status = 0;
    int evaluations = 0;  // residual and Jacobian evaluations, each counted once
    bool converged = false;
    // What each instrument's price error was multiplied by in the final fit (0 for one left
    // out); empty for a record that predates them, read as the method's own.
    std::vector<double> weights;
    // The instruments a robust fit left out, by position, ascending.
    std::vector<std::size_t> outliers;
    // The decay times were held, not fitted: only the betas are estimates.
    bool fixed_decay_times = false;
};

// The status of a global fit whose best parameters put a beta beyond the global fit's bound
// (kMaxBeta): not one of the minimiser's own (those run from -2 to 9), and not converged.
constexpr int kBetasBeyondBound = 100;

// Minimiser statuses that mean the search converged: a relative reduction, relative error or
// both too small to go on, or a gradient of exactly zero (as at a perfect fit).
bool is_converged(int status);

// A sentence on a minimiser status, for fit reports.
const char* describe_status(int status);

// The method's member name, "LOCAL" or "GLOBAL".
const char* method_name(CalibrationMethod method);

// Why a fit is unusable, in a sentence or two: the method, the instruments, the minimiser's
// status in words and its evaluations, the first NaN quote (`nan_quote_at`, if any), and where
// to look next. The note under the fixed "Calibration failed!".
std::string describe_failure(const FitOutcome& outcome, std::size_t instruments,
                             std::optional<std::size_t> nan_quote_at);

}  // namespace YieldCurves
