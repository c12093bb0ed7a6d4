#pragma once
// Instruments valued on a yield curve's own clock. Every time runs from the curve date, under
// the curve's day count, to a payment date; an instrument bought at its settlement date is
// worth its flows discounted to that date,
//     sum over its flows of amount x df(payment) / df(settlement),
// per unit of face value (a dirty price). The instrument is valued as a curve fit values it:
// with the curve date as the market date, so that its settlement follows from the curve date.

#include <vector>

#include "core/evaluation_context.hpp"
#include "curves/yield_curve.hpp"
#include "instruments/debt_instrument.hpp"

namespace YieldCurves {

// The discount factors come from the curve's own queries (get_dfs, with `ctx`), so a curve that
// fits lazily fits first. std::runtime_error for a null instrument, a face value of zero or an
// instrument with no flow paid at or after its settlement; the curve's and the instrument's own
// failures pass through unchanged.
double model_dirty_price(YieldCurve& curve, const EvaluationContext& ctx,
                         const LinearInstruments::DebtInstrument* instrument);
// One price per instrument, in order; the first failure propagates.
std::vector<double> model_dirty_prices(
    YieldCurve& curve, const EvaluationContext& ctx,
    const std::vector<const LinearInstruments::DebtInstrument*>& instruments);

}  // namespace YieldCurves
