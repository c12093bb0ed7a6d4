#pragma once
// A Nelson-Siegel-Svensson zero curve from given parameters, used as they are: no instruments
// and no fit. The way to use a published curve (a central bank's daily Svensson parameters,
// say). Times run from the curve date under the curve's day count, as on a fitted curve.

#include <string>
#include <utility>
#include <vector>

#include "curves/discounting.hpp"
#include "curves/model_clock.hpp"
#include "curves/nss_model.hpp"
#include "curves/yield_curve.hpp"
#include "dates/day_count.hpp"

namespace YieldCurves {

class NSSCurve final : public YieldCurve {
public:
    // std::invalid_argument for a parameter that is not finite or a decay time that is not
    // positive; the discounting type's own failure for a type that is no member.
    NSSCurve(std::string name, date::year_month_day curve_date,
             const YieldCurveModels::NielsonSiegelSvenssonModel& model,
             Calendar::DayCountMethod dcm, DiscountingType discounting_type);

    double get_spot_rate(const EvaluationContext& ctx, const date::year_month_day& date) override;
    double get_df(const EvaluationContext& ctx, const date::year_month_day& date) override;
    double get_fwd(const EvaluationContext& ctx, const date::year_month_day& start,
                   const date::year_month_day& end) override;
    // The curve has no instruments: an empty list changes nothing, any quote is refused with
    // std::invalid_argument.
    void set_quotes(const std::vector<std::pair<double, QuoteType>>& quotes) override;
    date::year_month_day get_curve_date() const override { return curve_date; }
    Calendar::DayCountMethod get_day_count() const override { return dcm; }
    std::vector<double> get_spot_rates(const EvaluationContext& ctx,
                                       const std::vector<date::sys_days>& dates) override;
    std::vector<double> get_dfs(const EvaluationContext& ctx,
                                const std::vector<date::sys_days>& dates) override;
    std::vector<double> get_fwds(const EvaluationContext& ctx,
                                 const std::vector<date::sys_days>& starts,
                                 const std::vector<date::sys_days>& ends) override;

    const std::string name;
    const date::year_month_day curve_date;
    const YieldCurveModels::NielsonSiegelSvenssonModel model;
    const Calendar::DayCountMethod dcm;
    const DiscountingType discounting_type;

private:
    const ModelClock clock_;
};

}  // namespace YieldCurves
