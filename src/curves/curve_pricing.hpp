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

// An instrument's flows as the curve sees them: each payment's time from the curve date under
// the curve's day count, its amount per unit of face value and its discount factor, and the
// same time and discount factor of the settlement date. What the curve's analytics (yields,
// spreads, key-rate risk) differentiate.
struct CurveFlows {
    date::year_month_day settlement;
    double settlement_time = 0.0;
    double settlement_df = 1.0;
    std::vector<double> times;
    std::vector<double> amounts;
    std::vector<double> discount_factors;

    // sum of amount x df(payment) / df(settlement), per unit of face value.
    double dirty_price() const;
};

// The instrument's flows on the curve's clock, with the failures of model_dirty_price.
CurveFlows curve_flows(YieldCurve& curve, const EvaluationContext& ctx,
                       const LinearInstruments::DebtInstrument* instrument);

// `ctx` with the curve date as its market date: how the curve values any instrument.
EvaluationContext on_curve_date(const YieldCurve& curve, const EvaluationContext& ctx);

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
