/*
 * Checks a given model once, at construction, and keeps it as a const member, so queries read it
 * without a fit or a lock.
 */
#include "curves/nss_curve.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace YieldCurves {

using YieldCurveModels::NielsonSiegelSvenssonModel;

namespace {
constexpr const char* kNotFinite = "NSSCurve parameters must be finite numbers";
constexpr const char* kDecayTime = "NSSCurve decay times tau1 and tau2 must be positive";

// Hands back the reference it was given, so the constructor can check the model in its initialiser
// list, before the member is copied from it.
const NielsonSiegelSvenssonModel& checked(const NielsonSiegelSvenssonModel& model) {
    for (const double parameter :
         {model.beta0, model.beta1, model.beta2, model.beta3, model.tau1, model.tau2}) {
        if (!std::isfinite(parameter)) {
            throw std::invalid_argument(kNotFinite);
        }
    }
    // Zero is refused too, since times are divided by the decay times.
    if (!(model.tau1 > 0.0 && model.tau2 > 0.0)) {
        throw std::invalid_argument(kDecayTime);
    }
    return model;
}
}  // namespace

NSSCurve::NSSCurve(std::string name_, date::year_month_day curve_date_,
                   const NielsonSiegelSvenssonModel& model_, Calendar::DayCountMethod dcm_,
                   DiscountingType discounting_type_)
    : NSSModelCurve(std::move(name_), curve_date_, dcm_, discounting_type_),
      model(checked(model_)) {
    require_supported(discounting_type);
}

namespace {
constexpr const char* kNoInstruments =
    "Cannot set quotes on a curve given by its parameters: it has no instruments";
}  // namespace

// Throws on the first call with any pair, whatever its value; the model stays as it was either
// way.
void NSSCurve::set_quotes(const std::vector<std::pair<double, QuoteType>>& quotes) {
    if (!quotes.empty()) {
        throw std::invalid_argument(kNoInstruments);
    }
}

}  // namespace YieldCurves
