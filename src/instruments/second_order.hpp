#pragma once
// A number carried with its first and second derivatives with respect to one variable, so
// that a price function written once for doubles also gives its exact slope and curvature:
// evaluated on SecondOrder::variable(y), it returns P(y), P'(y) and P''(y) by the chain rule,
// step for step with the arithmetic of the price itself.

#include <cmath>

namespace LinearInstruments {

struct SecondOrder {
    double value = 0.0;
    double first = 0.0;   // d value / dx
    double second = 0.0;  // d2 value / dx2

    // The variable x itself at the point x.
    static SecondOrder variable(double x) { return {x, 1.0, 0.0}; }
};

// The value alone, for the comparisons that choose a branch of a formula.
inline double value_of(double x) { return x; }
inline double value_of(const SecondOrder& x) { return x.value; }

inline SecondOrder operator+(const SecondOrder& a, const SecondOrder& b) {
    return {a.value + b.value, a.first + b.first, a.second + b.second};
}
inline SecondOrder operator+(const SecondOrder& a, double b) {
    return {a.value + b, a.first, a.second};
}
inline SecondOrder operator+(double a, const SecondOrder& b) { return b + a; }
inline SecondOrder operator-(const SecondOrder& a) { return {-a.value, -a.first, -a.second}; }
inline SecondOrder operator-(const SecondOrder& a, const SecondOrder& b) { return a + (-b); }
inline SecondOrder operator-(const SecondOrder& a, double b) { return a + (-b); }
inline SecondOrder operator-(double a, const SecondOrder& b) { return a + (-b); }

inline SecondOrder operator*(const SecondOrder& a, const SecondOrder& b) {
    return {a.value * b.value, a.first * b.value + a.value * b.first,
            a.second * b.value + 2.0 * a.first * b.first + a.value * b.second};
}
inline SecondOrder operator*(const SecondOrder& a, double b) {
    return {a.value * b, a.first * b, a.second * b};
}
inline SecondOrder operator*(double a, const SecondOrder& b) { return b * a; }

// 1 / b, with (1/b)' = -b'/b^2 and (1/b)'' = 2 b'^2 / b^3 - b'' / b^2.
inline SecondOrder reciprocal(const SecondOrder& b) {
    const double r = 1.0 / b.value;
    return {r, -b.first * r * r, (2.0 * b.first * b.first * r - b.second) * r * r};
}
inline SecondOrder operator/(const SecondOrder& a, const SecondOrder& b) {
    return a * reciprocal(b);
}
inline SecondOrder operator/(const SecondOrder& a, double b) {
    return {a.value / b, a.first / b, a.second / b};
}
inline SecondOrder operator/(double a, const SecondOrder& b) { return a * reciprocal(b); }

// f(g) for a function with value f0, slope f1 and curvature f2 at g.value.
inline SecondOrder chain(const SecondOrder& g, double f0, double f1, double f2) {
    return {f0, f1 * g.first, f2 * g.first * g.first + f1 * g.second};
}

// x^e for a constant exponent e.
inline SecondOrder pow(const SecondOrder& x, double e) {
    const double p = std::pow(x.value, e);
    // e x^(e-1) and e (e-1) x^(e-2), from p itself so that x^e stays the one power taken.
    const double f1 = e * p / x.value;
    const double f2 = (e - 1.0) * f1 / x.value;
    return chain(x, p, f1, f2);
}
inline SecondOrder expm1(const SecondOrder& x) {
    const double e = std::exp(x.value);
    return chain(x, std::expm1(x.value), e, e);
}
inline SecondOrder exp(const SecondOrder& x) {
    const double e = std::exp(x.value);
    return chain(x, e, e, e);
}
inline SecondOrder log1p(const SecondOrder& x) {
    const double r = 1.0 / (1.0 + x.value);
    return chain(x, std::log1p(x.value), r, -r * r);
}

}  // namespace LinearInstruments
