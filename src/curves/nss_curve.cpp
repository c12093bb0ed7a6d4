#include "curves/nss_curve.hpp"

#include <cmath>
#include <stdexcept>

#include "curves/model_clock.hpp"

namespace YieldCurves {

using YieldCurveModels::NielsonSiegelSvenssonModel;

namespace {
constexpr const char* kNotFinite = "NSSCurve parameters must be finite numbers";
constexpr const char* kDecayTime = "NSSCurve decay times tau1 and tau2 must be positive";

const NielsonSiegelSvenssonModel& checked(const NielsonSiegelSvenssonModel& model) {
    for (const double parameter :
         {model.beta0, model.beta1, model.beta2, model.beta3, model.tau1, model.tau2}) {
        if (!std::isfinite(parameter)) {
            throw std::invalid_argument(kNotFinite);
        }
    }
    if (!(model.tau1 > 0.0 && model.tau2 > 0.0)) {
        throw std::invalid_argument(kDecayTime);
    }
    return model;
}
}  // namespace

NSSCurve::NSSCurve(std::string name_, date::year_month_day curve_date_,
                   const NielsonSiegelSvenssonModel& model_, Calendar::DayCountMethod dcm_,
                   DiscountingType discounting_type_)
    : name(std::move(name_)),
      curve_date(curve_date_),
      model(checked(model_)),
      dcm(dcm_),
      discounting_type(discounting_type_),
      clock_(curve_date_, dcm_) {
    require_supported(discounting_type);
}

double NSSCurve::get_spot_rate(const EvaluationContext& /*ctx*/, const date::year_month_day& date) {
    return model.spot_rate(clock_.time_to(date::sys_days{date}));
}

double NSSCurve::get_df(const EvaluationContext& /*ctx*/, const date::year_month_day& date) {
    return model.df(clock_.time_to(date::sys_days{date}), discounting_type);
}

double NSSCurve::get_fwd(const EvaluationContext& /*ctx*/, const date::year_month_day& start,
                         const date::year_month_day& end) {
    return clock_.forward(model, discounting_type, date::sys_days{start}, date::sys_days{end});
}

std::vector<double> NSSCurve::get_spot_rates(const EvaluationContext& /*ctx*/,
                                             const std::vector<date::sys_days>& dates) {
    return clock_.spot_rates(model, dates);
}

std::vector<double> NSSCurve::get_dfs(const EvaluationContext& /*ctx*/,
                                      const std::vector<date::sys_days>& dates) {
    return clock_.dfs(model, discounting_type, dates);
}

std::vector<double> NSSCurve::get_fwds(const EvaluationContext& /*ctx*/,
                                       const std::vector<date::sys_days>& starts,
                                       const std::vector<date::sys_days>& ends) {
    check_pairs(starts, ends);
    return clock_.forwards(model, discounting_type, starts, ends);
}

namespace {
constexpr const char* kNoInstruments =
    "Cannot set quotes on a curve given by its parameters: it has no instruments";
}  // namespace

void NSSCurve::set_quotes(const std::vector<std::pair<double, QuoteType>>& quotes) {
    if (!quotes.empty()) {
        throw std::invalid_argument(kNoInstruments);
    }
}

}  // namespace YieldCurves
