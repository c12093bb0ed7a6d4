#pragma once
// What the given and the fitted Nelson-Siegel-Svensson curves answer alike: every query reads
// the model in force on the curve's clock (times from the curve date under the curve's day
// count). Which model is in force is each curve's own: its parameters, or its fit.

#include <string>
#include <vector>

#include <date/date.h>

#include "curves/discounting.hpp"
#include "curves/model_clock.hpp"
#include "curves/nss_model.hpp"
#include "curves/yield_curve.hpp"
#include "dates/day_count.hpp"

namespace YieldCurves {

class NSSModelCurve : public YieldCurve {
public:
    double get_spot_rate(const EvaluationContext& ctx, const date::year_month_day& date) final;
    double get_df(const EvaluationContext& ctx, const date::year_month_day& date) final;
    // The forward between two dates implied by the model's discount factors, quoted on the
    // curve's discounting basis; equal dates give the instantaneous forward.
    double get_fwd(const EvaluationContext& ctx, const date::year_month_day& start,
                   const date::year_month_day& end) final;
    date::year_month_day get_curve_date() const final { return curve_date; }
    Calendar::DayCountMethod get_day_count() const final { return dcm; }
    // One look at the model in force for all the dates, then the model at each.
    std::vector<double> get_spot_rates(const EvaluationContext& ctx,
                                       const std::vector<date::sys_days>& dates) final;
    std::vector<double> get_dfs(const EvaluationContext& ctx,
                                const std::vector<date::sys_days>& dates) final;
    std::vector<double> get_fwds(const EvaluationContext& ctx,
                                 const std::vector<date::sys_days>& starts,
                                 const std::vector<date::sys_days>& ends) final;

    const std::string name;
    const date::year_month_day curve_date;
    const Calendar::DayCountMethod dcm;
    const DiscountingType discounting_type;

protected:
    NSSModelCurve(std::string name, date::year_month_day curve_date, Calendar::DayCountMethod dcm,
                  DiscountingType discounting_type);

    // The model every query reads, once per query (a fitted curve fits first, and throws as
    // its fit does).
    virtual YieldCurveModels::NielsonSiegelSvenssonModel model_in_force(
        const EvaluationContext& ctx) = 0;

private:
    const ModelClock clock_;
};

}  // namespace YieldCurves
