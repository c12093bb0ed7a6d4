#pragma once
// How a curve held as Nelson-Siegel-Svensson parameters answers for dates: every time runs from
// its curve date under its own day count. Shared by the fitted and the given NSS curves, so
// that both measure and refuse dates alike.

#include <date/date.h>

#include "curves/discounting.hpp"
#include "curves/nss_model.hpp"
#include "dates/day_count.hpp"

namespace YieldCurves {

// Years from the curve date to `date`; std::runtime_error "Cannot compute spot rate for a date
// in the past" before the curve date.
double curve_time(date::year_month_day curve_date, Calendar::DayCountMethod dcm,
                  const date::year_month_day& date);

// The forward between two dates implied by the model's discount factors, quoted on the curve's
// discounting basis; equal dates give the instantaneous forward. Symmetric in its two dates;
// std::runtime_error "Cannot compute forward rate for a date in the past" before the curve
// date.
double model_forward(const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                     date::year_month_day curve_date, Calendar::DayCountMethod dcm,
                     DiscountingType discounting_type, const date::year_month_day& start,
                     const date::year_month_day& end);

}  // namespace YieldCurves
