#include "curves/nss_model.hpp"

#include <cmath>
#include <stdexcept>

namespace YieldCurveModels {

double NielsonSiegelSvenssonModel::spot_rate(double t) const {
    if (t == 0.0) {
        return beta0 + beta1;
    }
    const double x1 = t / tau1;
    const double x2 = t / tau2;
    const double e1 = std::exp(-x1);
    const double e2 = std::exp(-x2);
    const double slope_loading = (1 - e1) / x1;
    const double curvature_loading = slope_loading - e1;
    const double second_curvature_loading = (1 - e2) / x2 - e2;
    return ((beta0 + beta1 * slope_loading) + beta2 * curvature_loading) +
           beta3 * second_curvature_loading;
}

double NielsonSiegelSvenssonModel::df(double t, DiscountingType type) const {
    return discount_factor(spot_rate(t), t, type);
}

}  // namespace YieldCurveModels
