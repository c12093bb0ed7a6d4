/*
 * Sends gathered prices to the local or the global search, as the settings choose, and returns the
 * model with the weights it was fitted under. A caller asks fit_clock first and gathers its data
 * on that clock, then passes them to run_calibration. A global fit wraps its search in a callable
 * that takes the weights as an argument, which is what lets trimming supply its own.
 */
#include "curves/nss_calibration.hpp"

#include <stdexcept>
#include <string>

#include "curves/nss_global_fit.hpp"
#include "curves/nss_local_fit.hpp"
#include "curves/outlier_trimming.hpp"

namespace YieldCurves {

namespace {
constexpr const char* kMethodPrefix = "Calibration Method: ";
constexpr const char* kMethodSuffix = " is not supported";
constexpr const char* kLocalWeights =
    "Per-instrument weights are an option of the GLOBAL method; the LOCAL fit weighs every "
    "price error alike";
}  // namespace

FitClock fit_clock(CalibrationMethod method) {
    switch (method) {
    case CalibrationMethod::LOCAL:
        return FitClock::INSTRUMENT;
    case CalibrationMethod::GLOBAL:
        return FitClock::CURVE;
    }
    // Gathering goes on as it always has; the method itself is refused before any search.
    return FitClock::INSTRUMENT;
}

namespace {
FitResult run_global(const CalibrationData& data,
                     const YieldCurveModels::NielsonSiegelSvenssonModel& seed,
                     const CalibrationConfig& config) {
    // Unset weights mean DURATION. The preset gives way to data.given_weights when there is one
    // per instrument: the functor's constructor then takes those instead.
    const WeightPreset preset = config.weights.value_or(WeightPreset::DURATION);
    const NSSGlobalCalibrationFunctor weighing(data, preset);
    const WeightedFit fit = [&](const YieldCurveModels::NielsonSiegelSvenssonModel& start,
                                const std::vector<double>& weights, int max_evaluations) {
        // With fixed decay times `start` goes unused: fit_betas sets out from its own
        // least-squares betas.
        FitResult result = config.fixed_taus ? fit_betas(data, *config.fixed_taus, max_evaluations,
                                                         config.tolerance, preset, weights)
                                             : fit_global(data, start, max_evaluations,
                                                          config.tolerance, preset, weights);
        result.outcome.weights = weights;
        result.outcome.fixed_decay_times = config.fixed_taus.has_value();
        return result;
    };
    if (!config.robust) {
        return fit(seed, weighing.weights(), config.max_evaluations);
    }
    // Four betas are free when the decay times are held, six parameters otherwise; either search
    // still needs six prices of weight above 0.
    const int parameters = config.fixed_taus ? kBetaParameterCount : kNssParameterCount;
    FitResult result = fit_trimmed(data, seed, weighing.weights(), weighing.durations(), parameters,
                                   config.max_evaluations, fit);
    result.outcome.fixed_decay_times = config.fixed_taus.has_value();
    return result;
}
}  // namespace

FitResult run_calibration(const CalibrationData& data,
                          const YieldCurveModels::NielsonSiegelSvenssonModel& seed,
                          const CalibrationConfig& config) {
    switch (config.method) {
    case CalibrationMethod::LOCAL: {
        if (!data.given_weights.empty()) {
            throw std::invalid_argument(kLocalWeights);
        }
        FitResult result = fit_local(data, seed, config.max_evaluations);
        // The local search takes no weights, so 1 is recorded for each instrument: three
        // instruments give {1, 1, 1}.
        result.outcome.weights.assign(data.instrument_count(), 1.0);
        return result;
    }
    case CalibrationMethod::GLOBAL:
        return run_global(data, seed, config);
    }
    // Reached only by a number cast to the enum that matches neither case.
    throw std::invalid_argument(kMethodPrefix + std::to_string(static_cast<int>(config.method)) +
                                kMethodSuffix);
}

}  // namespace YieldCurves
