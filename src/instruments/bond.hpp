#pragma once
// A fixed-coupon bond: coupon schedule from the dated date, cash flows and accrued interest at
// settlement, prices from its quote and yields by three measures.

#include <optional>
#include <utility>
#include <vector>

#include "instruments/debt_instrument.hpp"

namespace LinearInstruments {

class Bond final : public DebtInstrument {
public:
    Bond(std::string issuer, std::string currency, date::year_month_day issue_date,
         date::year_month_day dated_date, date::year_month_day maturity_date,
         Calendar::BusinessDayConvention bdc, Calendar::DayCountMethod dcm, std::string calendar,
         double quote, double coupon_rate, QuoteType quote_type, double face_value,
         Tenor settlement_lag, Tenor pay_freq, YieldCalcType yield_calc_type);

    const date::year_month_day& get_dated_date() const { return dated_date; }
    const double& get_coupon_rate() const { return coupon_rate; }
    const Tenor& get_pay_freq() const { return pay_freq; }
    const YieldCalcType& get_yield_calc_type() const { return yield_calc_type; }

    // The periods still running at settlement, the one in progress shortened to start there.
    std::vector<SchedulePeriod> schedule(const EvaluationContext& ctx) override;
    // One flow per remaining period; the first carries the accrued interest, the last the
    // redemption; amounts in currency units.
    std::vector<CashFlow> flows(const EvaluationContext& ctx) override;
    // The full schedule from the dated date, built once with the first context's calendar.
    std::vector<SchedulePeriod> coupon_schedule(const EvaluationContext& ctx);

    // Accrued interest per unit of face value at settlement, from the start of the period
    // holding the settlement date (negative before the dated date).
    double accrued_interests(const EvaluationContext& ctx);
    double dirty_price(const EvaluationContext& ctx);
    double clean_price(const EvaluationContext& ctx);

    // Yield by the bond's measure: the quote itself for a RATE quote, else solved from the
    // dirty price of the quote.
    double yield(const EvaluationContext& ctx);
    // Dirty price per unit of face value for a yield under the bond's measure.
    double price_from_yield(const double& yield_rate, const EvaluationContext& ctx);
    // Coupons per year of the street measure, from the coupon period.
    std::int32_t compounding_frequency();

    // The cached rows themselves, for internal callers that only read them; valid until the
    // next call with another market date.
    const std::vector<SchedulePeriod>& coupon_schedule_ref(const EvaluationContext& ctx);
    const std::vector<SchedulePeriod>& schedule_ref(const EvaluationContext& ctx);
    const std::vector<CashFlow>& flows_ref(const EvaluationContext& ctx);

    date::year_month_day dated_date;
    double coupon_rate;
    Tenor pay_freq;
    YieldCalcType yield_calc_type;
    std::optional<std::vector<SchedulePeriod>> coupon_schedule_cache;
    std::optional<std::pair<date::year_month_day, std::vector<SchedulePeriod>>> schedule_cache;
    std::optional<std::int32_t> frequency_cache;
    std::optional<std::pair<date::year_month_day, std::vector<CashFlow>>> flows_cache;

private:
    double street_price(const double& yield_rate, const EvaluationContext& ctx);
};

// Newton's method with a central-difference slope, from 5%, for the yield whose dirty price is
// `target`; std::runtime_error after a million steps without a price within 1e-9.
double solve_yield(Bond& bond, double target, const EvaluationContext& ctx);

}  // namespace LinearInstruments
