#pragma once
// Turning a zero rate and a time in years into a discount factor.

#include <cstdint>

enum class DiscountingType : std::int32_t {
    SIMPLE = 0,      // compounded once a year: (1 / (1 + r))^t, not 1 / (1 + r t)
    CONTINUOUS = 1,  // exp(-r t)
};

// std::runtime_error for a type that is no member, checked before any arithmetic.
double discount_factor(double rate, double t, DiscountingType type);

// The forward rate over `period` years implied by the discount factors at its two ends, quoted
// on the basis of the curve's spot rates: CONTINUOUS ln(df_start / df_end) / period, SIMPLE
// (annual compounding) (df_start / df_end)^(1 / period) - 1.
double forward_rate(double df_start, double df_end, double period, DiscountingType type);

// The limit of forward_rate as the period shrinks to nothing at one time, from the spot rate
// there and d(t * spot) / dt, the instantaneous forward of a continuously compounded spot.
double instantaneous_forward(double spot_rate, double spot_forward, DiscountingType type);
// The same std::runtime_error as discount_factor for a type that is no member; nothing else.
void require_supported(DiscountingType type);
