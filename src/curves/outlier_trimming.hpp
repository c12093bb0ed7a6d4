#pragma once
// The robust global fit: a fit, then the instruments whose yield residuals stand out from the
// others' left out and the curve fitted again, until the set left out no longer changes. A
// desk's trimming rather than a loss function: an instrument is either priced or not, so the
// report can say which ones the curve ignores, and the rest fit as if the outliers were never
// quoted.

#include <cstddef>
#include <functional>
#include <vector>

#include "curves/calibration_data.hpp"
#include "curves/nss_calibration.hpp"
#include "curves/nss_model.hpp"

namespace YieldCurves {

// An instrument stands out when its yield residual lies further from the residuals' median
// than kTrimMultiple robust standard deviations (1.4826 times the median absolute deviation)
// and further than kMinOutlierYield: below that, a curve that prices the rest to a fraction of
// a basis point would call every rounding an outlier.
constexpr double kTrimMultiple = 3.0;
constexpr double kMinOutlierYield = 1e-4;  // 1 bp
// Rounds of refitting; a set left out that cycles stops here, with the last round's fit.
constexpr int kMaxTrimRounds = 5;
// Leverages beyond this leave a residual as it is; below this eigenvalue ratio of J^T W J the
// leverages are not computed at all.
constexpr double kMaxLeverage = 0.99;
constexpr double kMinEigenvalueRatio = 1e-15;

// Each instrument's yield residual to first order: its model price less its market price,
// divided by price x duration (from the fit's own yields), in yield units.
std::vector<double> yield_residuals(const CalibrationData& data,
                                    const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                                    const std::vector<double>& durations);

// Each instrument's yield residual as a fit without it would leave it, to first order: a fit
// absorbs part of an instrument's error in proportion to its leverage h (the diagonal of the
// weighted hat matrix), so its residual is divided by 1 - h. An instrument with weight 0 keeps
// its residual, which already is one; one of leverage near 1 (the only one pinning a part of
// the curve) keeps its own, which cannot be told apart. `parameters`: 6, or 4 with the decay
// times held.
std::vector<double> deleted_residuals(const CalibrationData& data,
                                      const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                                      const std::vector<double>& weights,
                                      const std::vector<double>& durations, int parameters);

// The positions (ascending) of the residuals that stand out among those where `candidate` is
// true; at most `limit` of them, the largest first.
std::vector<std::size_t> standing_out(const std::vector<double>& residuals,
                                      const std::vector<bool>& candidate, std::size_t limit);

// One fit: from a seed, with one weight per instrument, within an evaluation budget.
using WeightedFit = std::function<FitResult(const YieldCurveModels::NielsonSiegelSvenssonModel&,
                                            const std::vector<double>&, int)>;

// The robust fit from `seed` with the instruments' `weights` (0 keeps one out from the start),
// `durations` giving the first-order yield residuals, `parameters` those fitted (see
// deleted_residuals) and `max_evaluations` bounding every round together. Each round judges
// every instrument by its deleted residual, those left out included, so that one left out by
// an earlier round comes back when the refitted curve prices it well. The result's outcome lists
// the final weights and the instruments left out; at least six instruments, and at least half of
// those weighted, are always kept.
FitResult fit_trimmed(const CalibrationData& data,
                      const YieldCurveModels::NielsonSiegelSvenssonModel& seed,
                      const std::vector<double>& weights, const std::vector<double>& durations,
                      int parameters, int max_evaluations, const WeightedFit& fit);

}  // namespace YieldCurves
