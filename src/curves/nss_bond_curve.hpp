#pragma once
// A Nelson-Siegel-Svensson zero curve fitted lazily to quoted bills and bonds. Times run from
// the curve date under the curve's day count; the fit holds until new quotes arrive.

#include <string>
#include <utility>
#include <vector>

#include "curves/discounting.hpp"
#include "curves/nss_model.hpp"
#include "curves/yield_curve.hpp"
#include "dates/day_count.hpp"
#include "instruments/debt_instrument.hpp"

namespace YieldCurves {

class NSSBondCurve : public YieldCurve {
public:
    // The instruments are referenced, not owned: callers keep them alive as long as the curve.
    // A null entry is allowed here and refused by calibration.
    NSSBondCurve(std::string name, date::year_month_day curve_date,
                 const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                 Calendar::DayCountMethod dcm,
                 std::vector<LinearInstruments::DebtInstrument*> instruments,
                 DiscountingType discounting_type);

    double get_spot_rate(const EvaluationContext& ctx, const date::year_month_day& date) override;
    double get_df(const EvaluationContext& ctx, const date::year_month_day& date) override;
    // The forward between two dates implied by the fitted discount factors, quoted on the
    // curve's discounting basis; equal dates give the instantaneous forward. Calibrates first.
    double get_fwd(const EvaluationContext& ctx, const date::year_month_day& start,
                   const date::year_month_day& end) override;
    // Writes the i-th pair into the i-th instrument and resets the fit to the neutral seed
    // (0, 0, 0, 0, 1, 1). Refuses, before any change, more pairs than instruments or a pair
    // aimed at a null entry.
    void set_quotes(const std::vector<std::pair<double, QuoteType>>& quotes) override;
    // One fit check for all the dates, then the model at each.
    std::vector<double> get_spot_rates(const EvaluationContext& ctx,
                                       const std::vector<date::year_month_day>& dates) override;
    std::vector<double> get_dfs(const EvaluationContext& ctx,
                                const std::vector<date::year_month_day>& dates) override;

    // Fits the model unless already fitted. On a failed search the model keeps the last
    // iterate and std::runtime_error "Calibration failed!" is thrown; an instrument with no
    // flow left at the curve date is refused, naming its position and maturity.
    void calibrate(const EvaluationContext& ctx);

    const YieldCurveModels::NielsonSiegelSvenssonModel& get_model() const { return model; }
    bool is_calibrated() const { return calibrated; }

    std::string name;
    date::year_month_day curve_date;
    YieldCurveModels::NielsonSiegelSvenssonModel model;
    Calendar::DayCountMethod dcm;
    DiscountingType discounting_type;
    std::vector<LinearInstruments::DebtInstrument*> instruments;
    bool calibrated = false;

private:
    double time_to(const EvaluationContext& ctx, const date::year_month_day& date);
    // Years from the curve date under the curve's day count, on a fitted curve.
    double fitted_time_to(const date::year_month_day& date) const;
};

}  // namespace YieldCurves
