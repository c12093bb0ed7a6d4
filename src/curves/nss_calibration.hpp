#pragma once
// Fitting a Nelson-Siegel-Svensson model to gathered prices: the one place that chooses the
// method from the settings. The methods live beside it, one file each (nss_local_fit,
// nss_global_fit); this header is all a curve needs of them.

#include "core/calibration_config.hpp"
#include "curves/calibration_data.hpp"
#include "curves/fit_outcome.hpp"
#include "curves/nss_model.hpp"

namespace YieldCurves {

struct FitResult {
    YieldCurveModels::NielsonSiegelSvenssonModel model;  // the fit, or the last iterate
    FitOutcome outcome;
};

// The clock each method fits on: LOCAL the instruments' own (its numbers never change), GLOBAL
// the curve's, so that its model prices are those the fitted curve's discount factors give.
// A method that is no member gets the instrument clock here and is refused by run_calibration.
FitClock fit_clock(CalibrationMethod method);

// Pure arithmetic on `data`: reads no instrument, no curve and no context, so it may run on any
// thread. std::invalid_argument for a method that is no member.
FitResult run_calibration(const CalibrationData& data,
                          const YieldCurveModels::NielsonSiegelSvenssonModel& seed,
                          const CalibrationConfig& config);

}  // namespace YieldCurves
