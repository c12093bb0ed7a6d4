#pragma once
// Turning a zero rate and a time in years into a discount factor.

#include <cstdint>

enum class DiscountingType : std::int32_t {
    SIMPLE = 0,      // compounded once a year: (1 / (1 + r))^t, not 1 / (1 + r t)
    CONTINUOUS = 1,  // exp(-r t)
};

// std::runtime_error for a type that is no member, checked before any arithmetic.
double discount_factor(double rate, double t, DiscountingType type);
