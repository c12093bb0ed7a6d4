/*
 * Evaluates the curve formula at times in years, as spot rates, discount factors and instantaneous
 * forwards. The decay loadings for tau1 and tau2 are computed first and then summed with the
 * betas; discount factors go through the spot rate, while the forward combines the same loadings
 * differently. Nothing is cached, so a changed parameter takes effect at the next call.
 */
#include "curves/nss_model.hpp"

#include <cmath>

namespace YieldCurveModels {

DecayLoadings decay_loadings(double t, double tau) {
    const double x = t / tau;
    const double e = std::exp(-x);
    // Once t / tau is too small to move exp(-x) off 1 (t under about 1e-16 tau), the quotient
    // below is 0 or 0/0; its limit, 1, is the value. Every other time keeps the plain quotient.
    const double slope = e == 1.0 ? 1.0 : (1 - e) / x;
    // At t = tau, x is 1, e about 0.3679, slope 0.6321 and hump 0.2642.
    return DecayLoadings{x, e, slope, slope - e};
}

double NielsonSiegelSvenssonModel::spot_rate(double t) const {
    if (t == 0.0) {
        return beta0 + beta1;
    }
    return spot_rate_from(decay_loadings(t, tau1), decay_loadings(t, tau2));
}

double NielsonSiegelSvenssonModel::spot_rate_from(const DecayLoadings& first,
                                                  const DecayLoadings& second) const {
    // The brackets fix the order of rounding, which the local fit's results depend on. Betas of
    // 0.04, -0.01, 0.02 and 0 at t = tau1 give 0.04 - 0.00632 + 0.00528, about 0.03896.
    return ((beta0 + beta1 * first.slope) + beta2 * first.hump) + beta3 * second.hump;
}

double NielsonSiegelSvenssonModel::df(double t, DiscountingType type) const {
    return discount_factor(spot_rate(t), t, type);
}

double NielsonSiegelSvenssonModel::rate_forward(double t) const {
    if (t == 0.0) {
        return beta0 + beta1;
    }
    const DecayLoadings first = decay_loadings(t, tau1);
    const DecayLoadings second = decay_loadings(t, tau2);
    // Each hump contributes x e here instead of slope - e. The same betas at t = tau1 give 0.04 -
    // 0.00368 + 0.00736, about 0.04368: above the spot rate, which is still rising there.
    return beta0 + beta1 * first.e + beta2 * first.x * first.e + beta3 * second.x * second.e;
}

std::vector<double> NielsonSiegelSvenssonModel::spot_rates(const std::vector<double>& times) const {
    std::vector<double> rates;
    rates.reserve(times.size());
    for (const double t : times) {
        rates.push_back(spot_rate(t));
    }
    return rates;
}

std::vector<double> NielsonSiegelSvenssonModel::dfs(const std::vector<double>& times,
                                                    DiscountingType type) const {
    require_supported(type);
    std::vector<double> discount_factors;
    discount_factors.reserve(times.size());
    for (const double t : times) {
        discount_factors.push_back(discount_factor(spot_rate(t), t, type));
    }
    return discount_factors;
}

bool operator==(const NielsonSiegelSvenssonModel& left, const NielsonSiegelSvenssonModel& right) {
    // Zeros of opposite sign count as equal here, though the local fit tells them apart when it
    // compares points.
    return left.beta0 == right.beta0 && left.beta1 == right.beta1 && left.beta2 == right.beta2 &&
           left.beta3 == right.beta3 && left.tau1 == right.tau1 && left.tau2 == right.tau2;
}

}  // namespace YieldCurveModels
