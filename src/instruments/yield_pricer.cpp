#include "instruments/yield_pricer.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace LinearInstruments {

YieldPricer YieldPricer::current(double accrued, double coupon_rate) {
    YieldPricer pricer;
    pricer.form_ = Form::CURRENT;
    pricer.accrued_ = accrued;
    pricer.coupon_rate_ = coupon_rate;
    return pricer;
}

YieldPricer YieldPricer::simple(double accrued, double coupon_rate, double years) {
    YieldPricer pricer;
    pricer.form_ = Form::SIMPLE;
    pricer.accrued_ = accrued;
    pricer.coupon_rate_ = coupon_rate;
    pricer.inverse_years_ = 1.0 / years;
    return pricer;
}

YieldPricer YieldPricer::nothing_left() { return YieldPricer{}; }

YieldPricer YieldPricer::regular_periods(double coupon_rate, double frequency,
                                         double first_fraction, double rows) {
    YieldPricer pricer;
    pricer.form_ = rows == 1.0 ? Form::ONE_PERIOD : Form::REGULAR_PERIODS;
    pricer.coupon_rate_ = coupon_rate;
    pricer.frequency_ = frequency;
    pricer.first_fraction_ = first_fraction;
    pricer.rows_ = rows;
    pricer.one_period_amount_ = 1 + coupon_rate / frequency;
    return pricer;
}

YieldPricer YieldPricer::short_final_period(double frequency, std::vector<double> amounts,
                                            double first_fraction, double last_fraction) {
    YieldPricer pricer;
    pricer.frequency_ = frequency;
    pricer.first_fraction_ = first_fraction;
    pricer.last_fraction_ = last_fraction;
    if (amounts.size() == 1) {
        pricer.form_ = Form::ONE_PERIOD;
        pricer.one_period_amount_ = amounts.front();
        return pricer;
    }
    pricer.form_ = amounts.empty() ? Form::NOTHING_LEFT : Form::FLOWS;
    pricer.amounts_ = std::move(amounts);
    return pricer;
}

YieldPricer YieldPricer::fractional_periods(double frequency, std::vector<double> amounts,
                                            std::vector<double> periods) {
    YieldPricer pricer;
    pricer.form_ = amounts.empty() ? Form::NOTHING_LEFT : Form::FRACTIONAL;
    pricer.frequency_ = frequency;
    pricer.amounts_ = std::move(amounts);
    pricer.periods_ = std::move(periods);
    return pricer;
}

YieldPricer YieldPricer::with_simple_first_fraction() const {
    YieldPricer pricer = *this;
    pricer.simple_first_fraction_ = true;
    return pricer;
}

template <typename Number>
Number YieldPricer::first_discount(const Number& v, const Number& yield_rate) const {
    using std::pow;
    if (simple_first_fraction_) {
        return 1.0 / (1.0 + first_fraction_ * yield_rate / frequency_);
    }
    return pow(v, first_fraction_);
}

// Written once for doubles and for SecondOrder numbers: the price and its derivatives come from
// the same arithmetic.
template <typename Number>
Number YieldPricer::evaluate(const Number& yield_rate) const {
    switch (form_) {
    case Form::CURRENT:
        return accrued_ + coupon_rate_ / yield_rate;
    case Form::SIMPLE:
        return accrued_ + (inverse_years_ + coupon_rate_) / (inverse_years_ + yield_rate);
    case Form::NOTHING_LEFT:
        return Number{0.0};
    case Form::ONE_PERIOD:
        return one_period_amount_ / (1 + first_fraction_ * yield_rate / frequency_);
    case Form::REGULAR_PERIODS:
        return regular_price(yield_rate);
    case Form::FLOWS:
        return flows_price(yield_rate);
    case Form::FRACTIONAL:
        return fractional_price(yield_rate);
    }
    return Number{0.0};  // every form is handled above
}

namespace {
// Below this one-period rate, 1 - v is so small that (1 - v^k) / (1 - v) loses most of its
// digits to cancellation (a relative error of about 1e-16 / r): the sum is then taken in a form
// without cancellation. Above it the two forms agree to about 1e-12 of the sum.
constexpr double kSmallPeriodRate = 1e-4;

// 1 + v + ... + v^(k-1) for a price: k at v = 1, where the closed form is 0 / 0.
double geometric_sum(double v, double period_rate, double k) {
    if (v == 1.0) {
        return k;
    }
    if (std::abs(period_rate) < kSmallPeriodRate) {
        // 1 - v^k = -expm1(-k log1p(r)) and 1 - v = r / (1 + r), both without cancellation.
        return -std::expm1(-k * std::log1p(period_rate)) / (period_rate / (1.0 + period_rate));
    }
    return (1 - std::pow(v, k)) / (1 - v);
}

// The same sum with its slope, by the same branches: the value is the double form's bit for
// bit. Through the closed form the slope loses about 1e-16 / r of itself to the rounding of
// 1 - v, at most 1e-12 where that form is taken.
FirstOrder geometric_sum(const FirstOrder& v, const FirstOrder& period_rate, double k) {
    if (v.value == 1.0) {
        // d/dv (1 + v + ... + v^(k-1)) at v = 1.
        return {k, k * (k - 1) / 2 * v.slope};
    }
    if (std::abs(period_rate.value) < kSmallPeriodRate) {
        return -expm1(-k * log1p(period_rate)) / (period_rate / (1.0 + period_rate));
    }
    return (1 - pow(v, k)) / (1 - v);
}

// The same sum with its derivatives, term by term: the closed form's second derivative weighs
// the rounding of 1 - v by about 1 / r^2, some 1e-10 of a convexity at ordinary yields.
SecondOrder geometric_sum(const SecondOrder& v, const SecondOrder& /*period_rate*/, double k) {
    SecondOrder sum{};
    for (double term = 0; term < k; ++term) {
        sum = sum * v + 1.0;
    }
    return sum;
}
}  // namespace

template <typename Number>
Number YieldPricer::regular_price(const Number& yield_rate) const {
    using std::pow;
    const double n = frequency_;
    const double c = coupon_rate_;
    const double count = rows_;
    const Number v = 1.0 / (yield_rate / n + 1.0);  // one period's discount factor
    const double g = c / n;                         // one period's coupon
    // (1 + v + ... + v^(N-3))
    const Number geometric = geometric_sum(v, yield_rate / n, count - 2);
    // Closed form of v^w (g (1 + v + ... + v^(N-1)) + v^(N-1)).
    return first_discount(v, yield_rate) * (g + g * v + geometric * g * v * v + pow(v, count - 1));
}

namespace {
// v^k for a whole k >= 0, by repeated squaring, with the slope k v^(k-1) v' that pow gives: a
// handful of multiplications where pow costs as much as the rest of a Newton step. The value
// is within about k roundings of pow's, some 1e-14 of it at a few hundred periods, which moves
// a solved yield by far less than the solve's tolerance.
FirstOrder whole_power(const FirstOrder& v, double k) {
    double power = 1.0;
    double square = v.value;  // v^(2^i) at the i-th bit of k
    for (auto bits = static_cast<std::uint64_t>(k); bits != 0; bits >>= 1) {
        if ((bits & 1U) != 0) {
            power *= square;
        }
        square *= square;
    }
    return {power, k * power / v.value * v.slope};
}
}  // namespace

// The Newton solve's evaluation of regular periods: the price of the formula above with its
// slope, v^(N-2) taken once and shared by the annuity and the redemption. The published price
// (the double evaluation) keeps its own powers; this one may differ from it in the last bits,
// and only the yield, never a price, is read from it.
template <>
FirstOrder YieldPricer::regular_price(const FirstOrder& yield_rate) const {
    const double n = frequency_;
    const double g = coupon_rate_ / n;
    const FirstOrder period_rate = yield_rate / n;
    const FirstOrder v = 1.0 / (period_rate + 1.0);
    const FirstOrder before_last = whole_power(v, rows_ - 2);  // v^(N-2)
    // 1 + v + ... + v^(N-3) by the branches of geometric_sum, the closed form from v^(N-2).
    const FirstOrder geometric = v.value == 1.0 || std::abs(period_rate.value) < kSmallPeriodRate
                                     ? geometric_sum(v, period_rate, rows_ - 2)
                                     : (1 - before_last) / (1 - v);
    return first_discount(v, yield_rate) * (g + g * v + geometric * g * v * v + before_last * v);
}

template <typename Number>
Number YieldPricer::flows_price(const Number& yield_rate) const {
    using std::pow;
    const Number v = 1.0 / (yield_rate / frequency_ + 1.0);
    // Rows 0 to N-2 are whole periods apart: a_0 + v (a_1 + v (a_2 + ...)), then the last row
    // after its own fraction of a period.
    const std::size_t last = amounts_.size() - 1;
    Number sum = 0.0 * v;
    for (std::size_t i = last; i-- > 0;) {
        sum = sum * v + amounts_[i];
    }
    sum = sum + amounts_[last] * pow(v, static_cast<double>(last - 1) + last_fraction_);
    return first_discount(v, yield_rate) * sum;
}

template <typename Number>
Number YieldPricer::fractional_price(const Number& yield_rate) const {
    using std::exp;
    using std::log1p;
    // (1 + y/n)^-p as exp(-p log1p(y/n)): exactly 1 at a zero yield, so that the price there is
    // the plain sum of the amounts, and no digits lost to 1 + y/n at small yields.
    const Number log_growth = log1p(yield_rate / frequency_);
    // The Treasury's first fraction at simple interest, the distances beyond it compounded.
    const double first = periods_.front();
    const double compounded_from = simple_first_fraction_ ? first : 0.0;
    Number price = 0.0 * log_growth;
    for (std::size_t i = 0; i < amounts_.size(); ++i) {
        price = price + amounts_[i] * exp(-(periods_[i] - compounded_from) * log_growth);
    }
    if (simple_first_fraction_) {
        price = price / (1.0 + first * yield_rate / frequency_);
    }
    return price;
}

double YieldPricer::operator()(double yield_rate) const { return evaluate(yield_rate); }

FirstOrder YieldPricer::with_slope(double yield_rate) const {
    return evaluate(FirstOrder::variable(yield_rate));
}

SecondOrder YieldPricer::with_derivatives(double yield_rate) const {
    return evaluate(SecondOrder::variable(yield_rate));
}

std::optional<double> YieldPricer::macaulay_factor(double yield_rate) const {
    if (simple_first_fraction_ && form_ != Form::ONE_PERIOD) {
        // Simple and compounded steps mixed: no one rate turns -P'/P into a mean time.
        return std::nullopt;
    }
    switch (form_) {
    case Form::CURRENT:
    case Form::SIMPLE:
        return std::nullopt;
    case Form::ONE_PERIOD:
        // Simple interest over the fraction of a period left.
        return 1 + first_fraction_ * yield_rate / frequency_;
    case Form::NOTHING_LEFT:
    case Form::REGULAR_PERIODS:
    case Form::FLOWS:
    case Form::FRACTIONAL:
        break;
    }
    return 1 + yield_rate / frequency_;
}

}  // namespace LinearInstruments
