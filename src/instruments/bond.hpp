#pragma once
// A fixed-coupon bond: coupon schedule from the dated date, cash flows and accrued interest at
// settlement, prices from its quote and yields by three measures.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "instruments/coupon_schedule.hpp"
#include "instruments/debt_instrument.hpp"
#include "instruments/yield_pricer.hpp"

namespace LinearInstruments {

class Bond final : public DebtInstrument {
public:
    Bond(std::string issuer, std::string currency, date::year_month_day issue_date,
         date::year_month_day dated_date, date::year_month_day maturity_date,
         Calendar::BusinessDayConvention bdc, Calendar::DayCountMethod dcm, std::string calendar,
         double quote, double coupon_rate, QuoteType quote_type, double face_value,
         Tenor settlement_lag, Tenor pay_freq, YieldCalcType yield_calc_type,
         bool end_of_month = false,
         std::optional<date::year_month_day> first_coupon_date = std::nullopt,
         std::int32_t ex_coupon_days = 0, bool ex_coupon_business_days = true);

    date::year_month_day get_dated_date() const { return dated_date; }
    double get_coupon_rate() const { return coupon_rate; }
    const Tenor& get_pay_freq() const { return pay_freq; }
    bool get_end_of_month() const { return end_of_month; }
    std::optional<date::year_month_day> get_first_coupon_date() const { return first_coupon_date; }
    std::int32_t get_ex_coupon_days() const { return ex_coupon_days; }
    bool get_ex_coupon_business_days() const { return ex_coupon_business_days; }

    // The periods still running at settlement, the one in progress shortened to start there.
    std::vector<SchedulePeriod> schedule(const EvaluationContext& ctx) const override;
    // One flow per remaining period; the first carries the accrued interest, the last the
    // redemption; amounts in currency units.
    std::vector<CashFlow> flows(const EvaluationContext& ctx) const override;
    // The dirty price.
    double market_price(const EvaluationContext& ctx) const override;
    // The yield by the bond's measure whose dirty price is `dirty_price` (solve_yield).
    double yield_at_price(double dirty_price, const EvaluationContext& ctx) const override;
    // yield().
    double market_yield(const EvaluationContext& ctx) const override;
    // The full schedule from the dated date, built once with the first context's calendar.
    std::vector<SchedulePeriod> coupon_schedule(const EvaluationContext& ctx) const;

    // Accrued interest per unit of face value at settlement, from the start of the period
    // holding the settlement date (negative before the dated date).
    double accrued_interests(const EvaluationContext& ctx) const;
    double dirty_price(const EvaluationContext& ctx) const;
    double clean_price(const EvaluationContext& ctx) const;
    // The same three, done only when they are quick: the lock free at once and the valuation of
    // the market date already stored (at most one price of the stored pricer is taken); nullopt
    // otherwise (nothing changed), and the call itself then does it. For a caller holding the
    // GIL.
    std::optional<double> try_quick_accrued_interests(const EvaluationContext& ctx) const;
    std::optional<double> try_quick_dirty_price(const EvaluationContext& ctx) const;
    std::optional<double> try_quick_clean_price(const EvaluationContext& ctx) const;

    // Yield by the bond's measure: the quote itself for a RATE quote, else solved from the
    // dirty price of the quote.
    double yield(const EvaluationContext& ctx) const;
    // The same, done only when it is quick: the lock free at once, the valuation of the market
    // date already stored, and the solve done within a few steps; nullopt otherwise (nothing
    // changed), and yield() then does it. For a caller holding the GIL.
    std::optional<double> try_quick_yield(const EvaluationContext& ctx) const;
    // Dirty price per unit of face value for a yield under the bond's measure.
    double price_from_yield(double yield_rate, const EvaluationContext& ctx) const;
    // Coupons per year of the street measure, from the coupon period.
    std::int32_t compounding_frequency() const;

    date::year_month_day dated_date;
    double coupon_rate;
    Tenor pay_freq;
    YieldCalcType yield_calc_type;
    // The month-end rule of the schedule: with a dated date on the last day of its month,
    // every coupon date is the last day of its month.
    bool end_of_month;
    // The end of an irregular (short or long) first coupon period; the later coupon dates
    // count from it. Without it they count from the dated date.
    std::optional<date::year_month_day> first_coupon_date;
    // The ex-coupon period: a settlement after the record date, this many days before a
    // coupon's payment date (business days on the bond's calendar, else calendar days), buys
    // the bond without that coupon, which goes to the holder of record. 0: no ex-coupon period.
    std::int32_t ex_coupon_days;
    bool ex_coupon_business_days;

private:
    // Year fraction of [from, to] inside `row` of the coupon schedule (coupon_year_fraction
    // under the bond's terms).
    double coupon_fraction(const CouponPeriod& row, date::year_month_day from,
                           date::year_month_day to) const;
    // The public calls' work, each named for its call, inside the view of one call (see
    // InstrumentState): what is returned by reference stays in the view's keeping while it
    // lives.
    const CouponSchedule& coupon_schedule_in(View& view, const EvaluationContext& ctx) const;
    const std::vector<CashFlow>& flows_in(View& view, const EvaluationContext& ctx) const;
    // The rows of the coupon schedule still running at settlement: from row `first` on (the
    // schedule's size when none is), the first of them cut to start on `first_start`.
    struct RunningRows {
        std::size_t first;
        date::year_month_day first_start;
    };
    RunningRows running_at_settlement(View& view, const EvaluationContext& ctx) const;
    // The same rows as accrual periods, the one in progress cut to start at settlement; worked
    // out from the stored schedule whenever asked, never stored itself.
    std::vector<SchedulePeriod> cut_at_settlement(View& view, const EvaluationContext& ctx) const;
    // What flows_in stores when the view has none yet.
    std::vector<CashFlow> flows_at_settlement(View& view, const EvaluationContext& ctx) const;
    double accrued_in(View& view, const EvaluationContext& ctx) const;
    // Whether settlement falls in the ex-coupon period of the coupon period holding it.
    bool ex_coupon_in(View& view, const EvaluationContext& ctx) const;
    // The first settlement without a row's coupon: the (business) day after its record date,
    // which lies ex_coupon_days before the payment date.
    date::year_month_day first_ex_day(const CouponPeriod& row, const EvaluationContext& ctx) const;
    double dirty_in(View& view, const EvaluationContext& ctx) const;
    double clean_in(View& view, const EvaluationContext& ctx) const;
    // work(view) when the lock is free at once and the view's market date is valued (see
    // View::valued), else nullopt with nothing run.
    template <typename Work>
    std::optional<double> try_valued(const EvaluationContext& ctx, Work&& work) const;
    const YieldPricer& pricer_in(View& view, const EvaluationContext& ctx) const;
    // What accrued_in and pricer_in store when the view has none yet.
    double accrued_at_settlement(View& view, const EvaluationContext& ctx) const;
    YieldPricer pricer_at_settlement(View& view, const EvaluationContext& ctx) const;
    std::int32_t frequency_in(View& view) const;
    // The frequency worked out from the coupon period (what the caches keep).
    std::int32_t frequency_of_period() const;
    // Amounts per unit of face value paid at the end of each row: the row's coupon, the
    // accrued interest in the first (so that it pays its whole period), the redemption in the
    // last.
    std::vector<double> unit_amounts(const std::vector<SchedulePeriod>& rows, View& view,
                                     const EvaluationContext& ctx) const;
    YieldPricer street_pricer(View& view, const EvaluationContext& ctx) const;

    friend YieldPricer yield_pricer(const Bond& bond, const EvaluationContext& ctx);
};

// The bond's price as a function of its yield, at the settlement date of `ctx`.
YieldPricer yield_pricer(const Bond& bond, const EvaluationContext& ctx);

// Newton's method with the price's own slope, from 5%, for the yield whose dirty price is
// `target`: each step is halved while it gives no finite price closer to the target. The
// tolerance is 1e-9 of price, and 1e-9 of the target below a price of 1; std::runtime_error
// once the yield is no longer a finite number, or after a million steps.
double solve_yield(const YieldPricer& price, double target);
double solve_yield(const Bond& bond, double target, const EvaluationContext& ctx);
// The same solve, given up (nullopt) after `step_limit` steps without convergence: for a caller
// that may only do a bounded amount of work.
std::optional<double> solve_yield_within(const YieldPricer& price, double target, long step_limit);

}  // namespace LinearInstruments
