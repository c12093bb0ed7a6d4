/*
 * Discount factors, period forwards and instantaneous forwards all switch on the same compounding
 * type, so one curve's rates and factors stay on one basis. The switches have no default case: a
 * value outside the enum falls through to refuse, which throws with the number of the type in its
 * message.
 */
#include "curves/discounting.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {
constexpr const char* kDiscountingPrefix = "Discounting Type: ";
constexpr const char* kDiscountingSuffix = " is not supported";

[[noreturn]] void refuse(DiscountingType type) {
    throw std::runtime_error(kDiscountingPrefix + std::to_string(static_cast<int>(type)) +
                             kDiscountingSuffix);
}
}  // namespace

double discount_factor(double rate, double t, DiscountingType type) {
    switch (type) {
    case DiscountingType::SIMPLE: {
        const double growth = rate + 1.0;
        const double one_year_factor = 1.0 / growth;
        // At a rate of 5 % and two years this is (1 / 1.05)^2, about 0.9070.
        return std::pow(one_year_factor, t);
    }
    case DiscountingType::CONTINUOUS:
        return std::exp((-rate) * t);
    }
    refuse(type);
}

double forward_rate(double df_start, double df_end, double period, DiscountingType type) {
    switch (type) {
    case DiscountingType::SIMPLE:
        return std::pow(df_start / df_end, 1.0 / period) - 1.0;
    case DiscountingType::CONTINUOUS:
        return std::log(df_start / df_end) / period;
    }
    refuse(type);
}

double instantaneous_forward(double spot_rate, double spot_forward, DiscountingType type) {
    switch (type) {
    case DiscountingType::SIMPLE: {
        // -d ln df / dt for df = (1 + r)^-t, then back to annual compounding.
        const double growth = 1.0 + spot_rate;
        // A spot of 0.04 with a spot_forward of 0.05 gives ln 1.04 + 0.01 / 1.04 = 0.04884, which
        // expm1 turns into about 0.05005.
        const double continuous = std::log(growth) + (spot_forward - spot_rate) / growth;
        return std::expm1(continuous);
    }
    case DiscountingType::CONTINUOUS:
        return spot_forward;
    }
    refuse(type);
}

void require_supported(DiscountingType type) {
    switch (type) {
    case DiscountingType::SIMPLE:
    case DiscountingType::CONTINUOUS:
        return;
    }
    refuse(type);
}
