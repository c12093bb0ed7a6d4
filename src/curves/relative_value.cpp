/*
 * Measures instruments against a yield curve, from model prices and yields to spreads, par yields
 * and key-rate durations. Measures taken over a list of instruments run through one loop, which
 * stops at the first failure and puts that instrument's position in front of the message. Spreads
 * and key-rate durations work on an instrument's flows, as parallel lists of times, amounts and
 * discount factors, and refer value to the settlement date through the settlement discount factor.
 * The spread solve needs the curve only to build those flows; its iterations then run on plain
 * numbers.
 */
#include "curves/relative_value.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "dates/day_count.hpp"
#include "dates/holiday_calendar.hpp"
#include "dates/tenor_arithmetic.hpp"
#include "instruments/bond_schedule.hpp"

namespace YieldCurves {

namespace {
constexpr const char* kPositionPrefix = "Instrument at position ";
constexpr const char* kPositionSeparator = ": ";
constexpr const char* kCompoundingPrefix =
    "compounding must be \"continuous\" or \"periodic\", not \"";
constexpr const char* kNoSpreadPrefix = "Cannot find a Z-spread: ";
constexpr const char* kBadTarget = "the dirty price is not a positive finite number";
constexpr const char* kFlatFlows = "no flow is paid after settlement";
constexpr const char* kNoConvergence = "the solve did not converge";
constexpr const char* kBadFrequency = "frequency must be 1, 2, 3, 4, 6 or 12 coupons a year";
constexpr const char* kEarlyMaturity = "Each maturity must be after the curve date";
constexpr const char* kNoTenors = "Key-rate durations need at least one key tenor";
constexpr const char* kUnorderedTenors =
    "Key tenors must give key dates that increase strictly from one to the next";
constexpr double kBasisPoint = 1e-4;
constexpr int kMaxSpreadSteps = 200;

// Rethrows the failure in flight with the position in front of its message, keeping the class
// that decides the Python exception.
[[noreturn]] void rethrow_at(std::size_t position) {
    const std::string prefix = kPositionPrefix + std::to_string(position) + kPositionSeparator;
    try {
        // The bare throw needs an exception being handled, so this may be called only from inside
        // a catch block; otherwise the program terminates. A class derived from one of the three
        // caught comes out as that base, and an exception matching none of them leaves unchanged,
        // without the prefix.
        throw;
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument(prefix + error.what());
    } catch (const std::out_of_range& error) {
        throw std::out_of_range(prefix + error.what());
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(prefix + error.what());
    }
}

// Calls the measure once per instrument, in list order, and returns the values in that order. The
// first failure abandons the whole list, so no partial result comes back.
template <typename Measure>
std::vector<double> each_instrument(const Instruments& instruments, Measure measure) {
    std::vector<double> values;
    values.reserve(instruments.size());
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        try {
            values.push_back(measure(instruments[i]));
        } catch (const std::bad_alloc&) {
            // Passed on as it is: building the prefixed message would itself need memory.
            throw;
        } catch (const std::exception&) {
            rethrow_at(i);
        }
    }
    return values;
}

double model_yield(YieldCurve& curve, const EvaluationContext& ctx,
                   const LinearInstruments::DebtInstrument* instrument) {
    // The price is turned back into a yield under the curve-date context, so that the yield is
    // quoted for the same date the price was computed for.
    const double price = model_dirty_price(curve, ctx, instrument);
    return instrument->yield_at_price(price, on_curve_date(curve, ctx));
}
}  // namespace

std::vector<double> model_prices(YieldCurve& curve, const EvaluationContext& ctx,
                                 const Instruments& instruments) {
    return each_instrument(instruments, [&](const LinearInstruments::DebtInstrument* instrument) {
        return model_dirty_price(curve, ctx, instrument);
    });
}

std::vector<double> model_yields(YieldCurve& curve, const EvaluationContext& ctx,
                                 const Instruments& instruments) {
    return each_instrument(instruments, [&](const LinearInstruments::DebtInstrument* instrument) {
        return model_yield(curve, ctx, instrument);
    });
}

std::vector<double> yield_residuals(YieldCurve& curve, const EvaluationContext& ctx,
                                    const Instruments& instruments) {
    return each_instrument(instruments, [&](const LinearInstruments::DebtInstrument* instrument) {
        const double model = model_yield(curve, ctx, instrument);
        // A market yield of 0.0425 against a model yield of 0.0420 gives 0.0005 / 0.0001 = 5 basis
        // points.
        return (instrument->market_yield(on_curve_date(curve, ctx)) - model) / kBasisPoint;
    });
}

SpreadCompounding spread_compounding_from_name(const std::string& name) {
    if (name == "continuous") {
        return SpreadCompounding::CONTINUOUS;
    }
    if (name == "periodic") {
        return SpreadCompounding::PERIODIC;
    }
    // The prefix ends with an opening quote, so the closing one is added after the name.
    throw std::invalid_argument(kCompoundingPrefix + name + "\"");
}

namespace {

// The discount factor at one time with the spread added, and its slope in the spread.
struct Spreaded {
    double df = 1.0;
    double slope = 0.0;
};

// How the spread enters one time's discount factor. Periodic: the curve's own factor is
// (1 + r_n / n)^(-n t), so `growth` = 1 + r_n / n = df^(-1 / (n t)) and the spread moves it to
// growth + s / n.
class SpreadTerm {
public:
    // The growth factor is fixed once, so each trial spread costs one power. With n = 2, t = 2 and
    // df = 0.9238, growth_ is 0.9238^(-1/4) = 1.02, a rate of 4%; a spread of 0.01 moves it to
    // 1.025 and the factor to 1.025^(-4) = 0.9060. At time zero the exponent would divide by zero,
    // hence the placeholder of 1.
    SpreadTerm(double df, double t, SpreadCompounding compounding, double frequency)
        : df_(df),
          t_(t),
          periodic_(compounding == SpreadCompounding::PERIODIC),
          frequency_(frequency),
          growth_(periodic_ && t > 0.0 ? std::pow(df, -1.0 / (frequency * t)) : 1.0) {}

    // nullopt-like: a factor that is not finite marks a spread outside the domain.
    Spreaded at(double spread) const {
        if (t_ == 0.0) {
            return {1.0, 0.0};
        }
        if (!periodic_) {
            const double df = df_ * std::exp(-spread * t_);
            return {df, -t_ * df};
        }
        const double growth = growth_ + spread / frequency_;
        // The spread must stay above -n x growth_. The NaN returned otherwise spreads through the
        // price sum, which is how the solver learns that a step went too far.
        if (!(growth > 0.0)) {
            return {std::numeric_limits<double>::quiet_NaN(), 0.0};
        }
        const double df = std::pow(growth, -frequency_ * t_);
        // The chain rule gives -n t x growth^(-n t - 1) x 1/n; the n cancels, leaving -t x df /
        // growth.
        return {df, -t_ * df / growth};
    }

private:
    double df_;
    double t_;
    bool periodic_;
    double frequency_;
    double growth_;
};

}  // namespace

double z_spread(const CurveFlows& flows, double target, SpreadCompounding compounding,
                int frequency) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative
    // targets.
    if (!(target > 0.0) || !std::isfinite(target)) {
        throw std::runtime_error(std::string(kNoSpreadPrefix) + kBadTarget);
    }
    // The periodic form divides by n, so the frequency must not be zero there; the continuous form
    // does not use it.
    const double n = static_cast<double>(frequency);
    std::vector<SpreadTerm> terms;
    terms.reserve(flows.times.size());
    bool moves = false;
    for (std::size_t k = 0; k < flows.times.size(); ++k) {
        terms.emplace_back(flows.discount_factors[k], flows.times[k], compounding, n);
        // A flow paid exactly at settlement shares its discount factor with the carry, so the
        // spread cancels out of its price. At least one nonzero flow must fall later, or the price
        // would not respond to the spread at all.
        moves = moves || (flows.amounts[k] != 0.0 && flows.times[k] > flows.settlement_time);
    }
    if (!moves) {
        throw std::runtime_error(std::string(kNoSpreadPrefix) + kFlatFlows);
    }
    const SpreadTerm settlement(flows.settlement_df, flows.settlement_time, compounding, n);
    // The price and its slope at a spread; NaN outside the periodic form's domain.
    auto price_at = [&](double spread, double& slope) {
        double value = 0.0;
        double value_slope = 0.0;
        for (std::size_t k = 0; k < terms.size(); ++k) {
            const Spreaded term = terms[k].at(spread);
            value += flows.amounts[k] * term.df;
            value_slope += flows.amounts[k] * term.slope;
        }
        const Spreaded carry = settlement.at(spread);
        const double price = value / carry.df;
        // Quotient rule on price = value / carry: the settlement factor moves with the spread too,
        // and leaving its slope out would give Newton's method the wrong derivative.
        slope = (value_slope - price * carry.slope) / carry.df;
        return price;
    };
    // Newton's method; a step that leaves the domain or lands on no finite price is halved.
    // The price falls as the spread rises, so the steps close in on the one root.
    double spread = 0.0;
    double slope = 0.0;
    double price = price_at(spread, slope);
    for (int step = 0; step < kMaxSpreadSteps; ++step) {
        // Newton's step divides by the slope, so a slope that is zero, positive or NaN ends the
        // loop and leads to the convergence error below.
        if (!std::isfinite(price) || !(slope < 0.0)) {
            break;
        }
        const double error = price - target;
        if (error == 0.0) {
            return spread;
        }
        // For one flow of 1 at t = 1 with df 0.95, settlement at 0, continuous compounding and a
        // target of 0.94, the error is 0.01 and the slope -0.95. The first move is 0.010526,
        // giving a price of 0.94005; the next brings the spread to 0.010582, which is ln(0.95 /
        // 0.94).
        double move = -error / slope;
        double next_slope = 0.0;
        double next = price_at(spread + move, next_slope);
        for (int halving = 0; halving < 60 && !(std::isfinite(next) && next_slope < 0.0);
             ++halving) {
            // Only the length of the step shrinks, not its direction. The slope is tested as well
            // as the price because the next iteration divides by it.
            move /= 2.0;
            next = price_at(spread + move, next_slope);
        }
        spread += move;
        price = next;
        slope = next_slope;
        // The tolerance is absolute for spreads up to 1 in size and relative beyond that. The move
        // has already been added, so the spread returned includes it.
        if (std::abs(move) <= 1e-15 * std::max(1.0, std::abs(spread))) {
            return spread;
        }
    }
    throw std::runtime_error(std::string(kNoSpreadPrefix) + kNoConvergence);
}

double z_spread(YieldCurve& curve, const EvaluationContext& ctx,
                const LinearInstruments::DebtInstrument& instrument, SpreadCompounding compounding,
                int frequency) {
    // Flows and market price are both taken as of the curve date, so the spread does not absorb a
    // difference in dates.
    const CurveFlows flows = curve_flows(curve, ctx, &instrument);
    const double target = instrument.market_price(on_curve_date(curve, ctx));
    return z_spread(flows, target, compounding, frequency);
}

std::vector<double> par_yields(YieldCurve& curve, const EvaluationContext& ctx,
                               const std::vector<date::sys_days>& maturities, int frequency) {
    // The test for zero and below comes first, since the remainder would otherwise divide by zero.
    // Divisors of 12 give coupon periods of whole months: 4 a year becomes "3M".
    if (frequency <= 0 || frequency > 12 || 12 % frequency != 0) {
        throw std::invalid_argument(kBadFrequency);
    }
    const date::year_month_day curve_date = curve.get_curve_date();
    for (const date::sys_days maturity : maturities) {
        // All maturities are checked before any schedule is built. One on the curve date would
        // leave no time to accrue a coupon.
        if (!(maturity > date::sys_days{curve_date})) {
            throw std::invalid_argument(kEarlyMaturity);
        }
    }
    const Tenor period(std::to_string(12 / frequency) + "M");
    const Calendar::HolidayCalendar no_holidays;
    std::vector<double> yields;
    yields.reserve(maturities.size());
    for (const date::sys_days maturity : maturities) {
        const std::vector<SchedulePeriod> rows =
            LinearInstruments::coupon_periods(LinearInstruments::generate_coupon_schedule(
                                                  curve_date, date::year_month_day{maturity},
                                                  period, Calendar::BusinessDayConvention::NO_ADJ,
                                                  Calendar::DayCountMethod::ACT_ACT, no_holidays),
                                              Calendar::DayCountMethod::ACT_ACT, period, false);
        // The curve date goes in front, so dfs[0] is the settlement factor and dfs[k + 1] belongs
        // to row k.
        std::vector<date::sys_days> dates{date::sys_days{curve_date}};
        for (const SchedulePeriod& row : rows) {
            dates.emplace_back(row.accrual_end);
        }
        const std::vector<double> dfs = curve.get_dfs(ctx, dates);
        // Par: c x sum of fraction x df + df(maturity) = df(settlement).
        double annuity = 0.0;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            annuity += rows[k].year_fraction * dfs[k + 1];
        }
        // With factors 1, 0.97 and 0.94 and two fractions of 0.5, the annuity is 0.955 and the par
        // yield 0.06 / 0.955 = 0.0628. The last row must end at the maturity, because dfs.back()
        // stands for the repayment.
        yields.push_back((dfs.front() - dfs.back()) / annuity);
    }
    return yields;
}

std::vector<Tenor> default_key_tenors() {
    return {Tenor("3M"),  Tenor("1Y"),  Tenor("2Y"), Tenor("5Y"),
            Tenor("10Y"), Tenor("20Y"), Tenor("30Y")};
}

namespace {

// The hat of key j at time t over the key times `keys` (increasing).
double hat(const std::vector<double>& keys, std::size_t j, double t) {
    // Expects at least one key. For keys 1, 2, 5 and t = 3, key 2 gets (5 - 3) / 3 = 2/3 and key 5
    // gets (3 - 1 x 2) / 3 = 1/3. A time exactly on an inner key counts only on that key's rising
    // side, so it gets weight 1 there and 0 elsewhere. A single key takes weight 1 at all times.
    const std::size_t last = keys.size() - 1;
    if (t <= keys.front()) {
        return j == 0 ? 1.0 : 0.0;
    }
    if (t >= keys.back()) {
        return j == last ? 1.0 : 0.0;
    }
    if (j > 0 && t > keys[j - 1] && t <= keys[j]) {
        return (t - keys[j - 1]) / (keys[j] - keys[j - 1]);
    }
    if (j < last && t > keys[j] && t < keys[j + 1]) {
        return (keys[j + 1] - t) / (keys[j + 1] - keys[j]);
    }
    return 0.0;
}

}  // namespace

std::vector<double> key_rate_durations(YieldCurve& curve, const EvaluationContext& ctx,
                                       const Instruments& instruments,
                                       const std::vector<Tenor>& tenors) {
    if (tenors.empty()) {
        throw std::invalid_argument(kNoTenors);
    }
    const date::year_month_day curve_date = curve.get_curve_date();
    const Calendar::HolidayCalendar no_holidays;
    const Calendar::YearsFrom years(date::sys_days{curve_date}, curve.get_day_count());
    std::vector<double> keys;
    for (const Tenor& tenor : tenors) {
        const date::year_month_day key_date =
            add_tenor(curve_date, tenor, no_holidays, Calendar::BusinessDayConvention::NO_ADJ);
        const double t = years(date::sys_days{key_date});
        // Strict increase keeps the differences between neighbouring keys, which the hats divide
        // by, above zero.
        if (!keys.empty() && !(t > keys.back())) {
            throw std::invalid_argument(kUnorderedTenors);
        }
        keys.push_back(t);
    }
    const std::size_t width = keys.size();
    std::vector<double> durations(instruments.size() * width, 0.0);
    std::size_t next_row = 0;
    each_instrument(instruments, [&](const LinearInstruments::DebtInstrument* instrument) {
        // The measure is not told its position, so the row is counted here; this relies on the
        // loop visiting instruments once each and in order.
        const std::size_t row = next_row++;
        const CurveFlows flows = curve_flows(curve, ctx, instrument);
        double value = 0.0;  // df_s x P
        for (std::size_t k = 0; k < flows.times.size(); ++k) {
            value += flows.amounts[k] * flows.discount_factors[k];
        }
        double* out = durations.data() + row * width;
        // -(dP/dh_j) / P = sum of a df (w_j(t) t - w_j(t_s) t_s) / (df_s P).
        for (std::size_t k = 0; k < flows.times.size(); ++k) {
            const double weight = flows.amounts[k] * flows.discount_factors[k];
            for (std::size_t j = 0; j < width; ++j) {
                // A single flow at t = 3 with settlement at 0 and keys 1, 2, 5 ends up with the
                // row 0, 2, 1, which sums to its duration of 3.
                out[j] += weight * hat(keys, j, flows.times[k]) * flows.times[k];
            }
        }
        for (std::size_t j = 0; j < width; ++j) {
            // Bumping the rates also moves the settlement factor, so its share is taken off.
            // Dividing by value, which is df_s x P, makes the result relative to the price without
            // computing P itself.
            out[j] =
                (out[j] - value * hat(keys, j, flows.settlement_time) * flows.settlement_time) /
                value;
        }
        // The loop is used here for its error positions; the results are already in durations and
        // the returned zeros are dropped.
        return 0.0;
    });
    return durations;
}

}  // namespace YieldCurves
