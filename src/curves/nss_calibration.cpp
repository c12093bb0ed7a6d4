#include "curves/nss_calibration.hpp"

#include <stdexcept>
#include <string>

#include "curves/nss_global_fit.hpp"
#include "curves/nss_local_fit.hpp"

namespace YieldCurves {

namespace {
constexpr const char* kMethodPrefix = "Calibration Method: ";
constexpr const char* kMethodSuffix = " is not supported";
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

FitResult run_calibration(const CalibrationData& data,
                          const YieldCurveModels::NielsonSiegelSvenssonModel& seed,
                          const CalibrationConfig& config) {
    switch (config.method) {
    case CalibrationMethod::LOCAL:
        return fit_local(data, seed, config.max_evaluations);
    case CalibrationMethod::GLOBAL:
        if (config.fixed_taus) {
            return fit_betas(data, *config.fixed_taus, config.max_evaluations, config.tolerance);
        }
        return fit_global(data, seed, config.max_evaluations, config.tolerance);
    }
    throw std::invalid_argument(kMethodPrefix + std::to_string(static_cast<int>(config.method)) +
                                kMethodSuffix);
}

}  // namespace YieldCurves
