#pragma once
// The Nelson-Siegel-Svensson zero-rate model: a level, a slope and two humps with decay times
// in years. Rates are annual decimal fractions; nothing constrains the parameters.

#include <vector>

#include "curves/discounting.hpp"

namespace YieldCurveModels {

// The two loadings a decay time tau gives at t > 0 years, with the pieces their derivatives
// reuse: x = t / tau, e = exp(-x), slope = (1 - e) / x, hump = slope - e. The slope and first
// hump of the model use tau1; the second hump is the `hump` of tau2.
struct DecayLoadings {
    double x;
    double e;
    double slope;
    double hump;
};
DecayLoadings decay_loadings(double t, double tau);

struct NielsonSiegelSvenssonModel {
    // The spot rate at t years. At t = 0 the loadings are 0/0; their limit gives
    // beta0 + beta1, the instantaneous short rate.
    double spot_rate(double t) const;
    // The spot rate from loadings already computed for t > 0 (the same sum, bit for bit).
    double spot_rate_from(const DecayLoadings& first, const DecayLoadings& second) const;
    double df(double t, DiscountingType type) const;
    // d(t * spot_rate(t)) / dt: the instantaneous forward when the spot rate is continuously
    // compounded, beta0 + beta1 e1 + beta2 x1 e1 + beta3 x2 e2. At t = 0 it is beta0 + beta1.
    double rate_forward(double t) const;
    // spot_rate and df of each time in turn; an unsupported type fails even with no times.
    std::vector<double> spot_rates(const std::vector<double>& times) const;
    std::vector<double> dfs(const std::vector<double>& times, DiscountingType type) const;

    double beta0 = 0.0;
    double beta1 = 0.0;
    double beta2 = 0.0;
    double beta3 = 0.0;
    double tau1 = 1.0;
    double tau2 = 1.0;
};

// Parameter by parameter, as doubles compare: a model holding a NaN equals no model.
bool operator==(const NielsonSiegelSvenssonModel& left, const NielsonSiegelSvenssonModel& right);
inline bool operator!=(const NielsonSiegelSvenssonModel& left,
                       const NielsonSiegelSvenssonModel& right) {
    return !(left == right);
}

}  // namespace YieldCurveModels
