/*
 * Questions asked in dates are answered here by a model that works in years. The clock keeps the
 * curve date and day count in years_, while the model comes with each call. Spot rates and
 * discount factors get their times through time_to, which refuses dates before the curve date;
 * forward makes that check itself, for both ends and with its own message. The list versions call
 * the single ones date by date.
 */
#include "curves/model_clock.hpp"

#include <cstddef>
#include <stdexcept>

namespace YieldCurves {

using YieldCurveModels::NielsonSiegelSvenssonModel;

namespace {
constexpr const char* kPastDate = "Cannot compute spot rate for a date in the past";
constexpr const char* kPastForward = "Cannot compute forward rate for a date in the past";
}  // namespace

ModelClock::ModelClock(date::year_month_day curve_date, Calendar::DayCountMethod dcm)
    : years_(date::sys_days{curve_date}, dcm) {}

double ModelClock::time_to(date::sys_days date) const {
    // The curve date itself passes and is measured from the start of the clock; only an earlier
    // date throws.
    if (date < years_.start()) {
        throw std::runtime_error(kPastDate);
    }
    return years_(date);
}

// Discount factors of 0.95 and 0.90 one year apart give ln(0.95 / 0.90) / 1, about 0.0541, under
// continuous compounding. With the dates swapped both the logarithm and the period change sign,
// and the result is the same.
double ModelClock::forward(const NielsonSiegelSvenssonModel& model,
                           DiscountingType discounting_type, date::sys_days start,
                           date::sys_days end) const {
    if (start < years_.start() || end < years_.start()) {
        throw std::runtime_error(kPastForward);
    }
    const double t_start = years_(start);
    const double t_end = years_(end);
    // Times are compared, not dates, so two different dates that the day count puts at the same
    // time also take this branch. Without it the period would be 0 and forward_rate would divide
    // by it.
    if (t_start == t_end) {
        return instantaneous_forward(model.spot_rate(t_start), model.rate_forward(t_start),
                                     discounting_type);
    }
    // Symmetric in its two dates: a period given end first has the same forward.
    return forward_rate(model.df(t_start, discounting_type), model.df(t_end, discounting_type),
                        t_end - t_start, discounting_type);
}

std::vector<double> ModelClock::spot_rates(const NielsonSiegelSvenssonModel& model,
                                           const std::vector<date::sys_days>& dates) const {
    std::vector<double> spot_rates;
    spot_rates.reserve(dates.size());
    for (const date::sys_days date : dates) {
        // A date that time_to refuses ends the whole call, so the caller gets no partial list.
        spot_rates.push_back(model.spot_rate(time_to(date)));
    }
    return spot_rates;
}

std::vector<double> ModelClock::dfs(const NielsonSiegelSvenssonModel& model,
                                    DiscountingType discounting_type,
                                    const std::vector<date::sys_days>& dates) const {
    std::vector<double> discount_factors;
    discount_factors.reserve(dates.size());
    for (const date::sys_days date : dates) {
        discount_factors.push_back(model.df(time_to(date), discounting_type));
    }
    return discount_factors;
}

std::vector<double> ModelClock::forwards(const NielsonSiegelSvenssonModel& model,
                                         DiscountingType discounting_type,
                                         const std::vector<date::sys_days>& starts,
                                         const std::vector<date::sys_days>& ends) const {
    std::vector<double> forward_rates;
    forward_rates.reserve(starts.size());
    // Starts and ends are paired by position and the loop runs to the number of starts, so the
    // caller must supply at least as many ends.
    for (std::size_t i = 0; i < starts.size(); ++i) {
        forward_rates.push_back(forward(model, discounting_type, starts[i], ends[i]));
    }
    return forward_rates;
}

}  // namespace YieldCurves
