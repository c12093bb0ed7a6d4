#pragma once
// The Nelson-Siegel-Svensson zero-rate model: a level, a slope and two humps with decay times
// in years. Rates are annual decimal fractions; nothing constrains the parameters.

#include "curves/discounting.hpp"

namespace YieldCurveModels {

struct NielsonSiegelSvenssonModel {
    // The spot rate at t years. At t = 0 the loadings are 0/0; their limit gives
    // beta0 + beta1, the instantaneous short rate.
    double spot_rate(double t) const;
    double df(double t, DiscountingType type) const;

    double beta0 = 0.0;
    double beta1 = 0.0;
    double beta2 = 0.0;
    double beta3 = 0.0;
    double tau1 = 1.0;
    double tau2 = 1.0;
};

}  // namespace YieldCurveModels
