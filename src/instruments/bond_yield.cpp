// Bond yield measures as price functions, and the Newton solver that runs them backwards.

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "instruments/bond.hpp"

namespace LinearInstruments {

namespace {
// "Componding" is misspelt, but callers match the text as it stands.
constexpr const char* kUnsupportedFrequency =
    "PayFreq is not supported for Yield Componding computations";
constexpr const char* kYieldCalcPrefix = "Yield Calculation: ";
constexpr const char* kYieldCalcSuffix = " is not supported";
}  // namespace

std::int32_t Bond::compounding_frequency() const {
    const InstrumentCache::Lock guard = cache().lock();
    if (const std::optional<std::int32_t> cached = cache().frequency()) {
        return *cached;
    }
    std::int32_t frequency = 1;
    if (pay_freq.years != 1) {
        // A period of zero (or negative) months has no frequency: refuse it rather than divide.
        if (pay_freq.years != 0 || pay_freq.months > 12 || pay_freq.months <= 0 ||
            pay_freq.weeks != 0 || pay_freq.days != 0) {
            throw std::runtime_error(kUnsupportedFrequency);
        }
        frequency = 12 / pay_freq.months;  // 5 months gives 2, 7 to 12 give 1
    }
    return cache().store_frequency(frequency);
}

double Bond::street_price(double yield_rate, const EvaluationContext& ctx) const {
    const std::vector<SchedulePeriod>& rows = schedule_ref(ctx);
    const double n = compounding_frequency();
    if (rows.empty()) {
        // Settlement on the maturity date: nothing is left to receive.
        return 0.0;
    }
    const double c = coupon_rate;
    // Fraction of a coupon period from settlement to the next coupon, at most one period.
    const double w = std::min(n * rows.front().year_fraction, 1.0);
    if (rows.size() == 1) {
        return (1 + c / n) / (1 + w * yield_rate / n);
    }
    const double count = static_cast<double>(rows.size());
    const double v = 1.0 / (yield_rate / n + 1.0);  // one period's discount factor
    const double g = c / n;                         // one period's coupon
    // Closed form of v^w (g (1 + v + ... + v^(N-1)) + v^(N-1)).
    return std::pow(v, w) *
           (g + g * v + (1 - std::pow(v, count - 2)) / (1 - v) * g * v * v + std::pow(v, count - 1));
}

double Bond::price_from_yield(double yield_rate, const EvaluationContext& ctx) const {
    const InstrumentCache::Lock guard = cache().lock();
    const date::year_month_day settlement = get_settlement_date(ctx);
    switch (yield_calc_type) {
    case YieldCalcType::CURRENT_YIELD:
        return accrued_interests(ctx) + coupon_rate / yield_rate;
    case YieldCalcType::SIMPLE_YIELD: {
        // Time to maturity without 29 Februaries, whatever the bond's own day count.
        const double years = Calendar::year_frac(settlement, maturity_date, Calendar::DayCountMethod::NL_365);
        const double inverse_years = 1.0 / years;
        return accrued_interests(ctx) + (inverse_years + coupon_rate) / (inverse_years + yield_rate);
    }
    case YieldCalcType::STREET:
        return street_price(yield_rate, ctx);
    }
    throw std::runtime_error(kYieldCalcPrefix + std::to_string(static_cast<int>(yield_calc_type)) +
                             kYieldCalcSuffix);
}

namespace {
constexpr double kStartYield = 0.05;
constexpr double kPriceTolerance = 1e-9;
constexpr double kBump = 1e-6;
// A double, because std::to_string of it, "1000000.000000", is part of the failure message
// that callers match.
constexpr double kMaxIterations = 1000000.0;
constexpr const char* kNoConvergencePrefix = "Solver did not converge after ";
constexpr const char* kNoConvergenceSuffix = " iterations";
}  // namespace

double solve_yield(const Bond& bond, double target, const EvaluationContext& ctx) {
    // One copy per solve; every evaluation below reads the bond's caches, not the calendars.
    const EvaluationContext solve_ctx = ctx;
    double yield_rate = kStartYield;
    for (long iteration = 1;; ++iteration) {
        const double error = bond.price_from_yield(yield_rate, solve_ctx) - target;
        if (std::abs(error) < kPriceTolerance) {
            return yield_rate;
        }
        const double up = bond.price_from_yield(yield_rate + kBump, solve_ctx);
        const double down = bond.price_from_yield(yield_rate - kBump, solve_ctx);
        const double slope = (up - down) / (2 * kBump);
        yield_rate = yield_rate - error / slope;
        if (static_cast<double>(iteration) > kMaxIterations) {
            throw std::runtime_error(kNoConvergencePrefix + std::to_string(kMaxIterations) +
                                     kNoConvergenceSuffix);
        }
    }
}

}  // namespace LinearInstruments
