#pragma once
// Yield risk of a bond: how its dirty price per unit of face value moves with its own yield,
// under its own measure, at the yield of its quote. The derivatives are exact, taken on the
// very price function the yield is solved on (the same period fractions and amounts), not on
// the cash flows' times, which run on the bond's day count.
//
//   modified duration  -P'/P, years (positive for a bond: the price falls as the yield rises)
//   Macaulay duration  the present-value weighted mean time to the flows, in years, at the
//                      street measure's compounding: -P'/P (1 + y/n), or (1 + w y/n) over a
//                      last period at simple interest
//   convexity          P''/P, years squared
//   DV01               -P' x 1e-4: the price change for a 1 bp fall in yield, per unit of face
//   yield value of bp  1e-4 / -P': the yield change (a decimal) that moves the price by one
//                      basis point of face
//
// The street and simple yields have all but the simple yield's Macaulay duration (it
// discounts nothing over time); a current yield (coupon over clean price) measures no time to
// the flows, so it has a DV01 and a yield value of a basis point only.

#include <optional>
#include <vector>

#include "core/evaluation_context.hpp"
#include "instruments/bond.hpp"
#include "instruments/bond_batch.hpp"

namespace LinearInstruments {

struct YieldRisk {
    double yield = 0.0;                     // the quote's yield, by the bond's measure
    double price = 0.0;                     // dirty price at that yield, per unit of face value
    double slope = 0.0;                     // dP/dy
    double curvature = 0.0;                 // d2P/dy2
    std::optional<double> macaulay_factor;  // see YieldPricer::macaulay_factor
    YieldCalcType measure = YieldCalcType::STREET;
};

// The bond's yield (its RATE quote, or solved from its price quote) and the price with its
// derivatives there.
YieldRisk yield_risk(const Bond& bond, const EvaluationContext& ctx);

double modified_duration(const Bond& bond, const EvaluationContext& ctx);
double macaulay_duration(const Bond& bond, const EvaluationContext& ctx);
double convexity(const Bond& bond, const EvaluationContext& ctx);
double dv01(const Bond& bond, const EvaluationContext& ctx);
double yield_value_bp(const Bond& bond, const EvaluationContext& ctx);

// Each measure over many bonds, as the other bond batches.
std::vector<double> modified_durations(const std::vector<const Bond*>& bonds,
                                       const EvaluationContext& ctx, BatchErrors errors);
std::vector<double> macaulay_durations(const std::vector<const Bond*>& bonds,
                                       const EvaluationContext& ctx, BatchErrors errors);
std::vector<double> convexities(const std::vector<const Bond*>& bonds, const EvaluationContext& ctx,
                                BatchErrors errors);
std::vector<double> dv01s(const std::vector<const Bond*>& bonds, const EvaluationContext& ctx,
                          BatchErrors errors);
std::vector<double> yield_values_bp(const std::vector<const Bond*>& bonds,
                                    const EvaluationContext& ctx, BatchErrors errors);

}  // namespace LinearInstruments
