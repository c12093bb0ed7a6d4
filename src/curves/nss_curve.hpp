#pragma once
// A Nelson-Siegel-Svensson zero curve from given parameters, used as they are: no instruments
// and no fit. The way to use a published curve (a central bank's daily Svensson parameters,
// say). Times run from the curve date under the curve's day count, as on a fitted curve.

#include <string>
#include <utility>
#include <vector>

#include "curves/discounting.hpp"
#include "curves/nss_model.hpp"
#include "curves/nss_model_curve.hpp"
#include "dates/day_count.hpp"

namespace YieldCurves {

class NSSCurve final : public NSSModelCurve {
public:
    // std::invalid_argument for a parameter that is not finite or a decay time that is not
    // positive; the discounting type's own failure for a type that is no member.
    NSSCurve(std::string name, date::year_month_day curve_date,
             const YieldCurveModels::NielsonSiegelSvenssonModel& model,
             Calendar::DayCountMethod dcm, DiscountingType discounting_type);

    // The curve has no instruments: an empty list changes nothing, any quote is refused with
    // std::invalid_argument.
    void set_quotes(const std::vector<std::pair<double, QuoteType>>& quotes) override;

    const YieldCurveModels::NielsonSiegelSvenssonModel model;

private:
    YieldCurveModels::NielsonSiegelSvenssonModel model_in_force(
        const EvaluationContext& /*ctx*/) override {
        return model;
    }
};

}  // namespace YieldCurves
