#pragma once
// How a curve held as Nelson-Siegel-Svensson parameters answers for dates: every time runs from
// its curve date under its own day count. Shared by the fitted and the given NSS curves, so
// that both measure and refuse dates alike.

#include <vector>

#include <date/date.h>

#include "curves/discounting.hpp"
#include "curves/nss_model.hpp"
#include "dates/day_count.hpp"

namespace YieldCurves {

// Dates come as day numbers, as arrays hold them: the year fractions from the curve date are set
// up once, so that a day count of days alone never converts a date.
class ModelClock {
public:
    ModelClock(date::year_month_day curve_date, Calendar::DayCountMethod dcm);

    // Years from the curve date to `date`; std::runtime_error "Cannot compute spot rate for a
    // date in the past" before the curve date.
    double time_to(date::sys_days date) const;

    // The forward between two dates implied by the model's discount factors, quoted on the
    // curve's discounting basis; equal dates give the instantaneous forward. Symmetric in its
    // two dates; std::runtime_error "Cannot compute forward rate for a date in the past" before
    // the curve date.
    double forward(const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                   DiscountingType discounting_type, date::sys_days start,
                   date::sys_days end) const;

    // The same for many dates, element i that of date i (or of starts[i], ends[i], which the
    // caller has paired up); the first failing date's error propagates.
    std::vector<double> spot_rates(const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                                   const std::vector<date::sys_days>& dates) const;
    std::vector<double> dfs(const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                            DiscountingType discounting_type,
                            const std::vector<date::sys_days>& dates) const;
    std::vector<double> forwards(const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                                 DiscountingType discounting_type,
                                 const std::vector<date::sys_days>& starts,
                                 const std::vector<date::sys_days>& ends) const;

private:
    Calendar::YearsFrom years_;
};

}  // namespace YieldCurves
