#pragma once
// The interface every yield curve answers: zero rates and discount factors for a date, a
// forward between two dates, and new market quotes for the instruments it was built from.

#include <utility>
#include <vector>

#include <date/date.h>

#include "core/evaluation_context.hpp"
#include "instruments/quote_type.hpp"

namespace YieldCurves {

class YieldCurve {
public:
    virtual ~YieldCurve() = default;

    virtual double get_spot_rate(const EvaluationContext& ctx, const date::year_month_day& date) = 0;
    virtual double get_df(const EvaluationContext& ctx, const date::year_month_day& date) = 0;
    virtual double get_fwd(const EvaluationContext& ctx, const date::year_month_day& start,
                           const date::year_month_day& end) = 0;
    virtual void set_quotes(const std::vector<std::pair<double, QuoteType>>& quotes) = 0;
};

}  // namespace YieldCurves
