#pragma once
// Settings of the yield-curve calibration, carried by every evaluation context.

#include <cstdint>

// How a curve is fitted. LOCAL: Levenberg-Marquardt from the seed alone on squared pricing
// errors, the long-standing fit whose numbers callers may rely on. GLOBAL: duration-weighted
// pricing errors from a fixed grid of starts and the seed, the best few polished.
enum class CalibrationMethod : std::int32_t {
    LOCAL = 0,
    GLOBAL = 1,
};

struct CalibrationConfig {
    CalibrationConfig() = default;
    CalibrationConfig(std::int32_t max_evaluations_, double tolerance_,
                      CalibrationMethod method_ = CalibrationMethod::LOCAL)
        : max_evaluations(max_evaluations_), tolerance(tolerance_), method(method_) {}

    // Limit on objective evaluations of a fit: of the one search (LOCAL) or of all starts and
    // searches together (GLOBAL).
    std::int32_t max_evaluations = 10000;
    // The GLOBAL fit's stopping tolerance on relative changes; the LOCAL fit keeps its own.
    double tolerance = 1e-6;
    CalibrationMethod method = CalibrationMethod::LOCAL;
};
