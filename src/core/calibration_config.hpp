#pragma once
// Settings of the yield-curve calibration, carried by every evaluation context.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// How a curve is fitted. LOCAL: Levenberg-Marquardt from the seed alone on squared pricing
// errors, the long-standing fit whose numbers callers may rely on. GLOBAL: duration-weighted
// pricing errors from a fixed grid of starts and the seed, the best few polished.
enum class CalibrationMethod : std::int32_t {
    LOCAL = 0,
    GLOBAL = 1,
};

// Decay times a fit may hold fixed, in years: within these bounds, as the global fit's own.
constexpr double kMinFixedDecayTime = 0.05;
constexpr double kMaxFixedDecayTime = 100.0;

// The preset weights of a global fit: each instrument's price error is multiplied by its
// weight, so the sum of squares weighs it by the square. DURATION: 1 / duration, close to a
// yield error (the long-standing global fit); NONE: 1, price errors as they are; DV01:
// 1 / (price x duration), the price error turned into a yield error to first order, so the
// sum of squares weighs each by the inverse of its DV01 squared.
enum class WeightPreset : std::int32_t {
    DURATION = 0,
    NONE = 1,
    DV01 = 2,
};

struct CalibrationConfig {
    using DecayTimes = std::pair<double, double>;  // (tau1, tau2), in years

    CalibrationConfig() = default;
    // std::invalid_argument for fixed decay times outside [kMinFixedDecayTime,
    // kMaxFixedDecayTime] (or not numbers), or for fixed decay times, weights or robustness
    // given to a method that does not take them.
    CalibrationConfig(std::int32_t max_evaluations_, double tolerance_,
                      CalibrationMethod method_ = CalibrationMethod::LOCAL,
                      std::optional<DecayTimes> fixed_taus_ = std::nullopt,
                      std::optional<WeightPreset> weights_ = std::nullopt, bool robust_ = false);

    // Limit on objective evaluations of a fit: of the one search (LOCAL) or of all starts and
    // searches together (GLOBAL).
    std::int32_t max_evaluations = 10000;
    // The GLOBAL fit's stopping tolerance on relative changes; the LOCAL fit keeps its own.
    double tolerance = 1e-6;
    CalibrationMethod method = CalibrationMethod::LOCAL;
    // GLOBAL only: hold tau1 and tau2 at these values (as some central banks publish their
    // curves) and fit the four betas alone, without a search over decay times.
    std::optional<DecayTimes> fixed_taus;
    // GLOBAL only: the weights of the instruments' price errors; none given is the method's
    // own (DURATION). Weights a curve gives per instrument override them.
    std::optional<WeightPreset> weights;
    // GLOBAL only: after the fit, instruments whose yield residuals stand out from the others'
    // by more than a multiple of their median absolute deviation are left out and the curve
    // fitted again, until no more stand out.
    bool robust = false;
};
