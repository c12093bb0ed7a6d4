/*
 * Measures how a bond's price reacts to its yield. yield_risk first finds the yield, then
 * evaluates one pricer there for the price and its two derivatives, and the single-bond measures
 * are quotients or products of those numbers. Guards before the division refuse undefined cases,
 * and finite checks the result after it, so failures surface as exceptions instead of infinities.
 * The batch functions pass the single-bond functions to value_bonds, which turns those exceptions
 * into NaN or an error with a position.
 */
#include "instruments/bond_risk.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "instruments/second_order.hpp"
#include "instruments/yield_pricer.hpp"

namespace LinearInstruments {

YieldRisk yield_risk(const Bond& bond, const EvaluationContext& ctx) {
    // The pricer reads the bond's terms and settlement only, never its quote: the yield and the
    // derivatives always describe one price function.
    const double yield_rate = bond.yield(ctx);
    const YieldPricer pricer = yield_pricer(bond, ctx);
    const SecondOrder price = pricer.with_derivatives(yield_rate);
    // The values fill YieldRisk in its declaration order. Four of the fields are doubles, so
    // reordering them there would swap numbers here without a compile error.
    return {yield_rate,
            price.value,
            price.first,
            price.second,
            pricer.macaulay_factor(yield_rate),
            bond.yield_calc_type};
}

namespace {
constexpr const char* kNoTimeMeasure =
    "Duration and convexity are not defined for a current yield, which measures no time to "
    "the flows";
constexpr const char* kMacaulayCompoundedOnly =
    "Macaulay duration is defined for the compounded (STREET) yield only";
constexpr const char* kNoRiskAtPricePrefix = "Yield risk is not defined at a dirty price of ";
constexpr const char* kPriceDoesNotMove =
    "Yield value of a basis point is not defined: the price does not move with the yield";
constexpr const char* kNotFinitePrefix = "Yield risk is not a finite number at the yield ";

constexpr double kBasisPoint = 1e-4;

// Durations and convexity divide by the price: refused where it is zero (nothing left to
// receive) or no number, and for a measure that measures no time.
YieldRisk per_unit_of_price(YieldRisk risk) {
    // Tested before the price, so a current-yield bond gets this message even when its price is
    // zero.
    if (risk.measure == YieldCalcType::CURRENT_YIELD) {
        throw std::runtime_error(kNoTimeMeasure);
    }
    // NaN compares unequal to zero, hence the separate isfinite test. A negative price passes.
    if (risk.price == 0.0 || !std::isfinite(risk.price)) {
        throw std::runtime_error(kNoRiskAtPricePrefix + std::to_string(risk.price));
    }
    return risk;
}

// A quotient can overflow, or a derivative be NaN, even when the price passed its check. The error
// names the yield at which that happened.
double finite(double value, const YieldRisk& risk) {
    if (!std::isfinite(value)) {
        throw std::runtime_error(kNotFinitePrefix + std::to_string(risk.yield));
    }
    return value;
}
}  // namespace

// With slope -4.5 and price 0.9 this gives 4.5 / 0.9 = 5 years.
double modified_duration(const Bond& bond, const EvaluationContext& ctx) {
    const YieldRisk risk = per_unit_of_price(yield_risk(bond, ctx));
    return finite(-risk.slope / risk.price, risk);
}

double macaulay_duration(const Bond& bond, const EvaluationContext& ctx) {
    const YieldRisk risk = yield_risk(bond, ctx);
    // The factor must be present before it is dereferenced below. Testing it first also means this
    // message wins over the price refusals when both apply.
    if (!risk.macaulay_factor) {
        throw std::runtime_error(kMacaulayCompoundedOnly);
    }
    per_unit_of_price(risk);  // the refusals of the other durations
    return finite(-risk.slope / risk.price * *risk.macaulay_factor, risk);
}

double convexity(const Bond& bond, const EvaluationContext& ctx) {
    const YieldRisk risk = per_unit_of_price(yield_risk(bond, ctx));
    return finite(risk.curvature / risk.price, risk);
}

double dv01(const Bond& bond, const EvaluationContext& ctx) {
    const YieldRisk risk = yield_risk(bond, ctx);
    return finite(-risk.slope * kBasisPoint, risk);
}

double yield_value_bp(const Bond& bond, const EvaluationContext& ctx) {
    const YieldRisk risk = yield_risk(bond, ctx);
    // Here the slope is the divisor, so it is guarded instead of the price. A NaN slope passes
    // this test and is refused by finite, as is a quotient that overflows on a tiny slope.
    if (risk.slope == 0.0) {
        throw std::runtime_error(kPriceDoesNotMove);
    }
    return finite(kBasisPoint / -risk.slope, risk);
}

// A bond refused by the guards above becomes NaN at its index under NAN_VALUE; under RAISE its
// message gains the position.
std::vector<double> modified_durations(const std::vector<const Bond*>& bonds,
                                       const EvaluationContext& ctx, BatchErrors errors) {
    return value_bonds(bonds, ctx, errors, &modified_duration);
}

std::vector<double> macaulay_durations(const std::vector<const Bond*>& bonds,
                                       const EvaluationContext& ctx, BatchErrors errors) {
    return value_bonds(bonds, ctx, errors, &macaulay_duration);
}

std::vector<double> convexities(const std::vector<const Bond*>& bonds, const EvaluationContext& ctx,
                                BatchErrors errors) {
    return value_bonds(bonds, ctx, errors, &convexity);
}

std::vector<double> dv01s(const std::vector<const Bond*>& bonds, const EvaluationContext& ctx,
                          BatchErrors errors) {
    return value_bonds(bonds, ctx, errors, &dv01);
}

std::vector<double> yield_values_bp(const std::vector<const Bond*>& bonds,
                                    const EvaluationContext& ctx, BatchErrors errors) {
    return value_bonds(bonds, ctx, errors, &yield_value_bp);
}

}  // namespace LinearInstruments
