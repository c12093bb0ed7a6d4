#pragma once
// Settings of the yield-curve calibration, carried by every evaluation context.

#include <cstdint>

struct CalibrationConfig {
    CalibrationConfig() = default;
    CalibrationConfig(std::int32_t max_evaluations_, double tolerance_)
        : max_evaluations(max_evaluations_), tolerance(tolerance_) {}

    // Limit on objective evaluations of the Levenberg-Marquardt fit.
    std::int32_t max_evaluations = 10000;
    // Kept with the settings for callers; no computation reads it.
    double tolerance = 1e-6;
};
