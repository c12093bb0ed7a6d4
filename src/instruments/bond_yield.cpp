// Bond yield measures as price functions, and the Newton solver that runs them backwards.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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
    return state().frequency([&] { return frequency_of_period(); });
}

std::int32_t Bond::frequency_in(View& view) const {
    return view.frequency([&] { return frequency_of_period(); });
}

std::int32_t Bond::frequency_of_period() const {
    std::int32_t frequency = 1;
    if (pay_freq.years != 1) {
        // A period of zero (or negative) months has no frequency: refuse it rather than divide.
        if (pay_freq.years != 0 || pay_freq.months > 12 || pay_freq.months <= 0 ||
            pay_freq.weeks != 0 || pay_freq.days != 0) {
            throw std::runtime_error(kUnsupportedFrequency);
        }
        frequency = 12 / pay_freq.months;  // 5 months gives 2, 7 to 12 give 1
    }
    return frequency;
}

namespace {
// Whether a coupon period is exactly one period of the compounding frequency: 1, 2, 3, 4, 6
// or 12 months (or a year); 5 months at a frequency of 2 is not.
bool whole_periods(const Tenor& period, std::int32_t frequency) {
    const std::int64_t months = 12 * static_cast<std::int64_t>(period.years) + period.months;
    return period.weeks == 0 && period.days == 0 && months * frequency == 12;
}
}  // namespace

YieldPricer Bond::street_pricer(View& view, const EvaluationContext& ctx) const {
    const RunningRows running = running_at_settlement(view, ctx);
    const CouponSchedule& full = coupon_schedule_in(view, ctx);
    const std::size_t rows_left = full.size() - running.first;
    const double n = frequency_in(view);
    if (rows_left == 0) {
        // Settlement on the maturity date: nothing is left to receive.
        return YieldPricer::nothing_left();
    }
    if (!whole_periods(pay_freq, static_cast<std::int32_t>(n))) {
        // A coupon period the frequency does not divide the year into (5, 7 or 8 months, say):
        // each row pays its own coupon and lies its own fraction of a period after the one
        // before, so that no row is stretched to a whole period nor paid c / n.
        const std::vector<SchedulePeriod> rows = cut_at_settlement(view, ctx);
        std::vector<double> periods;
        periods.reserve(rows.size());
        // From settlement: zero once the first row is cut there, the wait for the dated date
        // when settlement comes before it.
        double elapsed =
            n * Calendar::year_frac(settlement_date(view, ctx), rows.front().accrual_start, dcm);
        for (const SchedulePeriod& row : rows) {
            elapsed += n * row.year_fraction;
            periods.push_back(elapsed);
        }
        return YieldPricer::fractional_periods(n, unit_amounts(rows, view, ctx),
                                               std::move(periods));
    }
    // Settlement within an irregular first coupon period: its coupon is not c / n, and when the
    // period is long the first payment lies more than one period away.
    const CouponPeriod first_row = full[running.first];
    const bool in_irregular_first = first_row.irregular_first;
    // Fraction of a coupon period from settlement to the next coupon, at most one period but in
    // a long first period.
    const double to_first_payment =
        n * coupon_fraction(first_row, running.first_start, first_row.accrual_end);
    const double w = in_irregular_first ? to_first_payment : std::min(to_first_payment, 1.0);
    const bool short_final = full.ends_with_stub();
    // Ex-coupon, the first row pays nothing: not the regular coupon of the closed form.
    if (!in_irregular_first && !short_final && !ex_coupon_in(view, ctx)) {
        // The closed form needs no row but the first: the others are not worked out.
        return YieldPricer::regular_periods(coupon_rate, n, w, static_cast<double>(rows_left));
    }
    const std::vector<SchedulePeriod> rows = cut_at_settlement(view, ctx);
    // An irregular period pays the coupon of its own days; a short final one is discounted over
    // its own fraction of a period, measured as the first one is.
    const double last_fraction = short_final ? std::min(n * rows.back().year_fraction, 1.0) : 1.0;
    return YieldPricer::short_final_period(n, unit_amounts(rows, view, ctx), w, last_fraction);
}

YieldPricer yield_pricer(const Bond& bond, const EvaluationContext& ctx) {
    return bond.with_view(ctx, [&](Bond::View& view) { return bond.pricer_in(view, ctx); });
}

const YieldPricer& Bond::pricer_in(View& view, const EvaluationContext& ctx) const {
    return view.pricer([&] { return pricer_at_settlement(view, ctx); });
}

YieldPricer Bond::pricer_at_settlement(View& view, const EvaluationContext& ctx) const {
    const date::year_month_day settlement = settlement_date(view, ctx);
    switch (yield_calc_type) {
    case YieldCalcType::CURRENT_YIELD:
        return YieldPricer::current(accrued_in(view, ctx), coupon_rate);
    case YieldCalcType::SIMPLE_YIELD: {
        // Time to maturity without 29 Februaries, whatever the bond's own day count.
        const double years =
            Calendar::year_frac(settlement, maturity_date, Calendar::DayCountMethod::NL_365);
        return YieldPricer::simple(accrued_in(view, ctx), coupon_rate, years);
    }
    case YieldCalcType::STREET:
        return street_pricer(view, ctx);
    case YieldCalcType::TREASURY:
        return street_pricer(view, ctx).with_simple_first_fraction();
    }
    throw std::runtime_error(kYieldCalcPrefix + std::to_string(static_cast<int>(yield_calc_type)) +
                             kYieldCalcSuffix);
}

double Bond::price_from_yield(double yield_rate, const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) { return pricer_in(view, ctx)(yield_rate); });
}

namespace {
constexpr double kStartYield = 0.05;
constexpr double kPriceTolerance = 1e-9;
// A double, because std::to_string of it, "1000000.000000", is part of the failure message
// that callers match.
constexpr double kMaxIterations = 1000000.0;
// A step halved this often has shrunk a billionfold; a step that still gives no better price
// is taken whole, as plain Newton would.
constexpr int kMaxHalvings = 30;
constexpr const char* kNoConvergencePrefix = "Solver did not converge after ";
constexpr const char* kNoConvergenceSuffix = " iterations";

[[noreturn]] void throw_no_convergence() {
    throw std::runtime_error(kNoConvergencePrefix + std::to_string(kMaxIterations) +
                             kNoConvergenceSuffix);
}

bool improves(double trial_error, double error) {
    return std::isfinite(trial_error) && std::abs(trial_error) < std::abs(error);
}

// The solve, stopped after `step_limit` steps without convergence (nullopt). Each price is
// taken with its slope, so that the point a step lands on gives the next step's slope too.
std::optional<double> newton(const YieldPricer& price, double target, double step_limit) {
    // An absolute 1e-9 would accept far-off yields of a deep-discount bond, whose whole price
    // is a few multiples of it.
    const double tolerance = kPriceTolerance * std::min(1.0, std::abs(target));
    double yield_rate = kStartYield;
    FirstOrder at = price.with_slope(yield_rate);
    double error = at.value - target;
    for (long iteration = 1;; ++iteration) {
        if (std::abs(error) < tolerance) {
            return yield_rate;
        }
        const double step = error / at.slope;
        // Damped: a full step can overshoot a pole of the price (the current and simple yields
        // at a yield of 0 and -1/T) into a region it never returns from.
        double trial_step = step;
        FirstOrder trial = price.with_slope(yield_rate - trial_step);
        for (int halving = 0; halving < kMaxHalvings && !improves(trial.value - target, error);
             ++halving) {
            trial_step /= 2;
            trial = price.with_slope(yield_rate - trial_step);
        }
        if (!improves(trial.value - target, error)) {
            trial_step = step;
            trial = price.with_slope(yield_rate - step);
        }
        yield_rate -= trial_step;
        at = trial;
        error = trial.value - target;
        // A yield that is no longer a finite number can never become one again.
        if (!std::isfinite(yield_rate)) {
            throw_no_convergence();
        }
        if (static_cast<double>(iteration) > step_limit) {
            return std::nullopt;
        }
    }
}
}  // namespace

double solve_yield(const YieldPricer& price, double target) {
    if (const std::optional<double> yield_rate = newton(price, target, kMaxIterations)) {
        return *yield_rate;
    }
    throw_no_convergence();
}

std::optional<double> solve_yield_within(const YieldPricer& price, double target, long step_limit) {
    return newton(price, target, static_cast<double>(step_limit));
}

double solve_yield(const Bond& bond, double target, const EvaluationContext& ctx) {
    return solve_yield(yield_pricer(bond, ctx), target);
}

}  // namespace LinearInstruments
