#pragma once
// A bond's dirty price per unit of face value as a function of its yield alone, at one
// settlement date. Everything that does not depend on the yield (accrued interest, time to
// maturity, the remaining coupons and their discounting periods) is worked out once, when the
// pricer is made, so that a yield solve evaluating it millions of times only does arithmetic.

#include <optional>
#include <vector>

#include "instruments/first_order.hpp"
#include "instruments/second_order.hpp"

namespace LinearInstruments {

class YieldPricer {
public:
    // Current yield: accrued + c / y.
    static YieldPricer current(double accrued, double coupon_rate);
    // Simple yield: accrued + (1/T + c) / (1/T + y), T in years.
    static YieldPricer simple(double accrued, double coupon_rate, double years);
    // Street yield when no flow is left: the price is zero at every yield.
    static YieldPricer nothing_left();
    // Street yield of regular coupon periods: `rows` whole periods of coupon c / n each, the
    // first after a fraction `first_fraction` of a period (at most one), redemption in the last.
    static YieldPricer regular_periods(double coupon_rate, double frequency, double first_fraction,
                                       double rows);
    // Street yield of rows ending in a short period: each row's own amount per unit of face
    // value, the first paid after `first_fraction` of a period, each later one a whole period
    // after the one before, except the last, which comes `last_fraction` of a period after it.
    // A single row left is discounted at simple interest over its fraction of a period, as a
    // final regular period is.
    static YieldPricer short_final_period(double frequency, std::vector<double> amounts,
                                          double first_fraction, double last_fraction);
    // Street yield of rows that are not whole periods at the compounding frequency (a coupon
    // period of 5, 7 or 8 months, say): each row's own amount per unit of face value,
    // discounted at the compounded rate over `periods`, its distance from settlement in
    // periods of the frequency (fractional, and increasing).
    static YieldPricer fractional_periods(double frequency, std::vector<double> amounts,
                                          std::vector<double> periods);

    // The same price by the US Treasury's method: simple interest from settlement to the first
    // payment (over all of a long first coupon period too), compounded from there on as before.
    YieldPricer with_simple_first_fraction() const;

    double operator()(double yield_rate) const;
    // The price with its slope in the yield, a Newton step's two needs. The price is the one
    // above bit for bit, but on regular periods, where it shares its powers of the discount
    // factor between the terms and may differ from it in the last bits.
    FirstOrder with_slope(double yield_rate) const;
    // The price with its first and second derivatives in the yield, from the same formula.
    SecondOrder with_derivatives(double yield_rate) const;
    // One plus the interest of the compounding step at this yield: what turns the modified
    // duration (-P'/P) into the present-value weighted mean time to the flows, in years. A
    // period's interest for the periodic forms, the fraction of a period's at simple interest
    // in the last one; none for the current and simple yields, which discount nothing.
    std::optional<double> macaulay_factor(double yield_rate) const;

private:
    enum class Form {
        CURRENT,
        SIMPLE,
        NOTHING_LEFT,
        ONE_PERIOD,
        REGULAR_PERIODS,
        FLOWS,
        FRACTIONAL
    };

    template <typename Number>
    Number evaluate(const Number& yield_rate) const;
    template <typename Number>
    Number regular_price(const Number& yield_rate) const;
    template <typename Number>
    Number flows_price(const Number& yield_rate) const;
    template <typename Number>
    Number fractional_price(const Number& yield_rate) const;
    // Discount from settlement to the first payment: v^w compounded, or 1 / (1 + w y / n) by
    // the Treasury's method.
    template <typename Number>
    Number first_discount(const Number& v, const Number& yield_rate) const;

    Form form_ = Form::NOTHING_LEFT;
    double accrued_ = 0.0;
    double coupon_rate_ = 0.0;
    double inverse_years_ = 0.0;
    double frequency_ = 1.0;
    double first_fraction_ = 0.0;
    double rows_ = 0.0;
    double last_fraction_ = 0.0;
    double one_period_amount_ = 0.0;  // redemption plus the single remaining coupon
    std::vector<double> amounts_;
    std::vector<double> periods_;  // of the fractional form, one per amount
    bool simple_first_fraction_ = false;
};

}  // namespace LinearInstruments
