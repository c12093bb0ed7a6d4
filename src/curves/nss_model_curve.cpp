/*
 * Answers date-based queries by joining two things: the parameters that the derived curve supplies
 * through model_in_force, and the clock that turns dates into year times. Single spot rates and
 * discount factors convert the date here and ask the model; forwards and list queries pass the
 * model and dates to the clock.
 */
#include "curves/nss_model_curve.hpp"

#include <utility>

namespace YieldCurves {

using YieldCurveModels::NielsonSiegelSvenssonModel;

// The clock gets the same date and day count as the public fields, and all are const, so they
// cannot drift apart.
NSSModelCurve::NSSModelCurve(std::string name_, date::year_month_day curve_date_,
                             Calendar::DayCountMethod dcm_, DiscountingType discounting_type_)
    : name(std::move(name_)),
      curve_date(curve_date_),
      dcm(dcm_),
      discounting_type(discounting_type_),
      clock_(curve_date_, dcm_) {}

double NSSModelCurve::get_spot_rate(const EvaluationContext& ctx,
                                    const date::year_month_day& date) {
    const NielsonSiegelSvenssonModel model = model_in_force(ctx);
    return model.spot_rate(clock_.time_to(date::sys_days{date}));
}

double NSSModelCurve::get_df(const EvaluationContext& ctx, const date::year_month_day& date) {
    const NielsonSiegelSvenssonModel model = model_in_force(ctx);
    return model.df(clock_.time_to(date::sys_days{date}), discounting_type);
}

double NSSModelCurve::get_fwd(const EvaluationContext& ctx, const date::year_month_day& start,
                              const date::year_month_day& end) {
    const NielsonSiegelSvenssonModel model = model_in_force(ctx);
    // Both dates are read against one model, so the two ends of the forward cannot come from
    // different fits.
    return clock_.forward(model, discounting_type, date::sys_days{start}, date::sys_days{end});
}

std::vector<double> NSSModelCurve::get_spot_rates(const EvaluationContext& ctx,
                                                  const std::vector<date::sys_days>& dates) {
    // The model is obtained even for an empty list, so a fitted curve still fits, or throws, with
    // no dates to answer.
    return clock_.spot_rates(model_in_force(ctx), dates);
}

std::vector<double> NSSModelCurve::get_dfs(const EvaluationContext& ctx,
                                           const std::vector<date::sys_days>& dates) {
    return clock_.dfs(model_in_force(ctx), discounting_type, dates);
}

std::vector<double> NSSModelCurve::get_fwds(const EvaluationContext& ctx,
                                            const std::vector<date::sys_days>& starts,
                                            const std::vector<date::sys_days>& ends) {
    // Refused before the model is looked at: a fitted curve would fit for nothing.
    check_pairs(starts, ends);
    return clock_.forwards(model_in_force(ctx), discounting_type, starts, ends);
}

}  // namespace YieldCurves
