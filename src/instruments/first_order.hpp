#pragma once
// A number carried with its slope with respect to one variable, for the yield solve's Newton
// steps: evaluated on FirstOrder::variable(y), a price function written once for doubles
// returns P(y) and P'(y). Each value is computed by the very operation a double would be, so
// that the price is the double evaluation's bit for bit and only the slope is added.

#include <cmath>

namespace LinearInstruments {

struct FirstOrder {
    double value = 0.0;
    double slope = 0.0;  // d value / dx

    // The variable x itself at the point x.
    static FirstOrder variable(double x) { return {x, 1.0}; }
};

inline FirstOrder operator+(const FirstOrder& a, const FirstOrder& b) {
    return {a.value + b.value, a.slope + b.slope};
}
inline FirstOrder operator+(const FirstOrder& a, double b) { return {a.value + b, a.slope}; }
inline FirstOrder operator+(double a, const FirstOrder& b) { return {a + b.value, b.slope}; }
inline FirstOrder operator-(const FirstOrder& a) { return {-a.value, -a.slope}; }
inline FirstOrder operator-(const FirstOrder& a, const FirstOrder& b) {
    return {a.value - b.value, a.slope - b.slope};
}
inline FirstOrder operator-(const FirstOrder& a, double b) { return {a.value - b, a.slope}; }
inline FirstOrder operator-(double a, const FirstOrder& b) { return {a - b.value, -b.slope}; }

inline FirstOrder operator*(const FirstOrder& a, const FirstOrder& b) {
    return {a.value * b.value, a.slope * b.value + a.value * b.slope};
}
inline FirstOrder operator*(const FirstOrder& a, double b) { return {a.value * b, a.slope * b}; }
inline FirstOrder operator*(double a, const FirstOrder& b) { return {a * b.value, a * b.slope}; }

// (a/b)' = (a' - (a/b) b') / b.
inline FirstOrder operator/(const FirstOrder& a, const FirstOrder& b) {
    const double quotient = a.value / b.value;
    return {quotient, (a.slope - quotient * b.slope) / b.value};
}
inline FirstOrder operator/(const FirstOrder& a, double b) { return {a.value / b, a.slope / b}; }
inline FirstOrder operator/(double a, const FirstOrder& b) {
    const double quotient = a / b.value;
    return {quotient, -quotient * b.slope / b.value};
}

// x^e for a constant exponent e: the slope e x^(e-1) from the power itself, so that x^e stays
// the one power taken.
inline FirstOrder pow(const FirstOrder& x, double e) {
    const double p = std::pow(x.value, e);
    return {p, e * p / x.value * x.slope};
}
inline FirstOrder expm1(const FirstOrder& x) {
    return {std::expm1(x.value), std::exp(x.value) * x.slope};
}
inline FirstOrder exp(const FirstOrder& x) {
    const double e = std::exp(x.value);
    return {e, e * x.slope};
}
inline FirstOrder log1p(const FirstOrder& x) {
    return {std::log1p(x.value), x.slope / (1.0 + x.value)};
}

}  // namespace LinearInstruments
