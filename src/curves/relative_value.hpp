#pragma once
// Instruments against a yield curve: what the curve says each is worth and yields, how far the
// market is from it, the spread over the curve that the market price implies, the par curve
// and the sensitivity of a model price to the curve's zero rates at key tenors. Everything is
// on the curve's own clock (curve_pricing.hpp): the curve date as the market date, times from
// it under the curve's day count, flows carried to each instrument's settlement date.
//
//   model yield      the instrument's own measure at its model dirty price (a bond's yield, a
//                    bill's discount rate), annual decimal
//   yield residual   market yield - model yield, in basis points: positive when the market
//                    yields more than the curve, that is when the instrument is cheap
//   Z-spread         the constant s added to the curve's zero rates that reprices the market
//                    dirty price: df(t) exp(-s t) (continuous), or (1 + (r_n(t) + s) / n)^(-n t)
//                    with r_n(t) the curve's zero rate compounded n times a year (periodic)
//   par yield        the coupon (annual decimal) of a bond settling on the curve date that the
//                    curve prices at par
//   key-rate duration  -(dP/dh_j) / P for a bump h_j of the curve's continuously compounded
//                    zero rates shaped as the hat on key tenor j, in years; the hats sum to one
//                    at every time, so the key-rate durations sum to the parallel duration

#include <cstddef>
#include <vector>

#include <date/date.h>

#include "core/evaluation_context.hpp"
#include "curves/curve_pricing.hpp"
#include "curves/yield_curve.hpp"
#include "dates/tenor.hpp"
#include "instruments/debt_instrument.hpp"

namespace YieldCurves {

using Instruments = std::vector<const LinearInstruments::DebtInstrument*>;

// Each instrument in order; a failure names the instrument's position ("Instrument at position
// i: " + its message) and keeps its class.
std::vector<double> model_prices(YieldCurve& curve, const EvaluationContext& ctx,
                                 const Instruments& instruments);
std::vector<double> model_yields(YieldCurve& curve, const EvaluationContext& ctx,
                                 const Instruments& instruments);
std::vector<double> yield_residuals(YieldCurve& curve, const EvaluationContext& ctx,
                                    const Instruments& instruments);

enum class SpreadCompounding {
    CONTINUOUS,
    PERIODIC,  // at a given number of periods a year
};

// "continuous" or "periodic"; std::invalid_argument for any other text.
SpreadCompounding spread_compounding_from_name(const std::string& name);

// The Z-spread of the flows to the dirty price `target` (per unit of face value), by Newton's
// method on the exact slope, to machine precision. `frequency` is read for PERIODIC only.
// std::runtime_error when no spread reprices the target (a price that is not a positive finite
// number, flows that do not depend on the spread) or the solve fails.
double z_spread(const CurveFlows& flows, double target, SpreadCompounding compounding,
                int frequency);
// The instrument's market dirty price against the curve.
double z_spread(YieldCurve& curve, const EvaluationContext& ctx,
                const LinearInstruments::DebtInstrument& instrument, SpreadCompounding compounding,
                int frequency);

// Par yields for bonds dated and settling on the curve date, maturing on each of `maturities`,
// paying `frequency` coupons a year: coupon dates roll forward from the curve date by whole
// months (a day the month does not have becomes its last), a short last period ends at the
// maturity. Each coupon is c / frequency per regular period, the fraction of the period's days
// for a short one. std::invalid_argument for a frequency that is not 1, 2, 3, 4, 6 or 12, or a
// maturity not after the curve date.
std::vector<double> par_yields(YieldCurve& curve, const EvaluationContext& ctx,
                               const std::vector<date::sys_days>& maturities, int frequency);

// The key tenors by default: 3M, 1Y, 2Y, 5Y, 10Y, 20Y, 30Y.
std::vector<Tenor> default_key_tenors();

// Key-rate durations, row-major: instruments x tenors. Each tenor's key date is the curve date
// moved by it (months and years keep the day of the month, or the month's last day); the hats
// are linear in curve time between neighbouring keys and flat beyond the first and the last.
// std::invalid_argument for no tenors, or key dates that do not increase strictly.
std::vector<double> key_rate_durations(YieldCurve& curve, const EvaluationContext& ctx,
                                       const Instruments& instruments,
                                       const std::vector<Tenor>& tenors);

}  // namespace YieldCurves
