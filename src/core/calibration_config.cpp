/*
 * Stores the settings of a fit and refuses combinations its method does not take. Weights,
 * robustness and fixed decay times each need the GLOBAL method, and the first check to fail
 * throws, so a caller sees one reason at a time.
 */
#include "core/calibration_config.hpp"

#include <stdexcept>
#include <string>

namespace {
// The bounds are spelled out in this text, so it has to change together with kMinFixedDecayTime
// and kMaxFixedDecayTime.
constexpr const char* kFixedTausPrefix =
    "Fixed decay times must lie within [0.05, 100] years: got (";
constexpr const char* kFixedTausSuffix = ")";
constexpr const char* kFixedTausMethod =
    "Fixed decay times are an option of the GLOBAL method; the LOCAL fit keeps its own search";
constexpr const char* kWeightsMethod =
    "Weights are an option of the GLOBAL method; the LOCAL fit weighs every price error alike";
constexpr const char* kRobustMethod =
    "A robust fit is an option of the GLOBAL method; the LOCAL fit keeps every instrument";

bool within_bounds(double tau) {
    return tau >= kMinFixedDecayTime && tau <= kMaxFixedDecayTime;  // false for NaN
}
}  // namespace

CalibrationConfig::CalibrationConfig(std::int32_t max_evaluations_, double tolerance_,
                                     CalibrationMethod method_,
                                     std::optional<DecayTimes> fixed_taus_,
                                     std::optional<WeightPreset> weights_, bool robust_)
    : max_evaluations(max_evaluations_),
      tolerance(tolerance_),
      method(method_),
      fixed_taus(fixed_taus_),
      weights(weights_),
      robust(robust_) {
    // Tests whether weights were given, not which: even an explicit DURATION is refused under
    // LOCAL.
    if (weights && method != CalibrationMethod::GLOBAL) {
        throw std::invalid_argument(kWeightsMethod);
    }
    if (robust && method != CalibrationMethod::GLOBAL) {
        throw std::invalid_argument(kRobustMethod);
    }
    if (!fixed_taus) {
        return;
    }
    // The range is checked before the method, so (0.01, 2) under LOCAL reports the bounds, as "got
    // (0.010000, 2.000000)".
    if (!within_bounds(fixed_taus->first) || !within_bounds(fixed_taus->second)) {
        throw std::invalid_argument(kFixedTausPrefix + std::to_string(fixed_taus->first) + ", " +
                                    std::to_string(fixed_taus->second) + kFixedTausSuffix);
    }
    if (method != CalibrationMethod::GLOBAL) {
        throw std::invalid_argument(kFixedTausMethod);
    }
}
