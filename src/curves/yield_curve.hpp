#pragma once
// The interface every yield curve answers: zero rates and discount factors for a date, a
// forward between two dates, and new market quotes for the instruments it was built from.

#include <utility>
#include <vector>

#include <date/date.h>

#include "core/evaluation_context.hpp"
#include "dates/day_count.hpp"
#include "instruments/quote_type.hpp"

namespace YieldCurves {

class YieldCurve {
public:
    virtual ~YieldCurve() = default;

    virtual double get_spot_rate(const EvaluationContext& ctx,
                                 const date::year_month_day& date) = 0;
    virtual double get_df(const EvaluationContext& ctx, const date::year_month_day& date) = 0;
    virtual double get_fwd(const EvaluationContext& ctx, const date::year_month_day& start,
                           const date::year_month_day& end) = 0;
    virtual void set_quotes(const std::vector<std::pair<double, QuoteType>>& quotes) = 0;
    // The date every time of the curve runs from, under the curve's own day count.
    virtual date::year_month_day get_curve_date() const = 0;
    // The day count the curve measures its times in, from the curve date.
    virtual Calendar::DayCountMethod get_day_count() const = 0;

    // The three queries for many dates at once, element i equal to the single-date query of
    // date i (the first failing date's error propagates unchanged). A curve overrides them
    // where it can share work across the dates. The dates come as day numbers, as arrays hold
    // them, so that a curve whose times count days alone never converts a date.
    virtual std::vector<double> get_spot_rates(const EvaluationContext& ctx,
                                               const std::vector<date::sys_days>& dates);
    virtual std::vector<double> get_dfs(const EvaluationContext& ctx,
                                        const std::vector<date::sys_days>& dates);
    // Starts and ends pair up by position; std::invalid_argument when their lengths differ.
    virtual std::vector<double> get_fwds(const EvaluationContext& ctx,
                                         const std::vector<date::sys_days>& starts,
                                         const std::vector<date::sys_days>& ends);

protected:
    // std::invalid_argument unless starts and ends pair up.
    static void check_pairs(const std::vector<date::sys_days>& starts,
                            const std::vector<date::sys_days>& ends);
};

}  // namespace YieldCurves
