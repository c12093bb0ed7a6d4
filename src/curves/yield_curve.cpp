/*
 * Supplies the default answers to the curve queries over many dates by calling the virtual
 * single-date query once per date, in order, so a derived curve gets them without writing a loop.
 * Nothing is kept between calls, and an exception from one date leaves the loop at once, dropping
 * the results gathered so far. The forward version first checks that its two date lists have equal
 * lengths.
 */
#include "curves/yield_curve.hpp"

#include <stdexcept>
#include <string>

namespace YieldCurves {

std::vector<double> YieldCurve::get_spot_rates(const EvaluationContext& ctx,
                                               const std::vector<date::sys_days>& dates) {
    std::vector<double> spot_rates;
    spot_rates.reserve(dates.size());
    for (const date::sys_days date : dates) {
        spot_rates.push_back(get_spot_rate(ctx, date::year_month_day{date}));
    }
    return spot_rates;
}

std::vector<double> YieldCurve::get_dfs(const EvaluationContext& ctx,
                                        const std::vector<date::sys_days>& dates) {
    std::vector<double> discount_factors;
    discount_factors.reserve(dates.size());
    for (const date::sys_days date : dates) {
        discount_factors.push_back(get_df(ctx, date::year_month_day{date}));
    }
    return discount_factors;
}

namespace {
constexpr const char* kLengthsPrefix = "Cannot pair ";
constexpr const char* kLengthsMiddle = " start dates with ";
constexpr const char* kLengthsSuffix = " end dates";
}  // namespace

void YieldCurve::check_pairs(const std::vector<date::sys_days>& starts,
                             const std::vector<date::sys_days>& ends) {
    // Two empty lists pass, and 3 starts with 2 ends throw "Cannot pair 3 start dates with 2 end
    // dates".
    if (starts.size() != ends.size()) {
        throw std::invalid_argument(kLengthsPrefix + std::to_string(starts.size()) +
                                    kLengthsMiddle + std::to_string(ends.size()) + kLengthsSuffix);
    }
}

std::vector<double> YieldCurve::get_fwds(const EvaluationContext& ctx,
                                         const std::vector<date::sys_days>& starts,
                                         const std::vector<date::sys_days>& ends) {
    // Must come before the loop, which is bounded by starts alone and would read past a shorter
    // ends.
    check_pairs(starts, ends);
    std::vector<double> forward_rates;
    forward_rates.reserve(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        forward_rates.push_back(
            get_fwd(ctx, date::year_month_day{starts[i]}, date::year_month_day{ends[i]}));
    }
    return forward_rates;
}

}  // namespace YieldCurves
