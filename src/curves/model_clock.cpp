#include "curves/model_clock.hpp"

#include <stdexcept>

namespace YieldCurves {

namespace {
constexpr const char* kPastDate = "Cannot compute spot rate for a date in the past";
constexpr const char* kPastForward = "Cannot compute forward rate for a date in the past";
}  // namespace

double curve_time(date::year_month_day curve_date, Calendar::DayCountMethod dcm,
                  const date::year_month_day& date) {
    if (date < curve_date) {
        throw std::runtime_error(kPastDate);
    }
    return Calendar::year_frac(curve_date, date, dcm);
}

double model_forward(const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                     date::year_month_day curve_date, Calendar::DayCountMethod dcm,
                     DiscountingType discounting_type, const date::year_month_day& start,
                     const date::year_month_day& end) {
    if (start < curve_date || end < curve_date) {
        throw std::runtime_error(kPastForward);
    }
    const double t_start = Calendar::year_frac(curve_date, start, dcm);
    const double t_end = Calendar::year_frac(curve_date, end, dcm);
    if (t_start == t_end) {
        return instantaneous_forward(model.spot_rate(t_start), model.rate_forward(t_start),
                                     discounting_type);
    }
    // Symmetric in its two dates: a period given end first has the same forward.
    return forward_rate(model.df(t_start, discounting_type), model.df(t_end, discounting_type),
                        t_end - t_start, discounting_type);
}

}  // namespace YieldCurves
