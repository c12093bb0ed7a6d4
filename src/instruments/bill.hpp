#pragma once
// A discount bill: no coupons, the face value paid once at maturity.

#include <utility>

#include "instruments/debt_instrument.hpp"

namespace LinearInstruments {

class Bill : public DebtInstrument {
public:
    using DebtInstrument::DebtInstrument;

    // One period from the later of issue and settlement to the unadjusted maturity.
    std::vector<SchedulePeriod> schedule(const EvaluationContext& ctx) const override;
    // One flow of the face value, timed to the adjusted payment date.
    std::vector<CashFlow> flows(const EvaluationContext& ctx) const override;
    // The bill's price.
    double market_price(const EvaluationContext& ctx) const override;
    // The discount rate that gives this price: (1 - P) / t over the bill's t years, the inverse
    // of a RATE quote's price (unlike discount_rate of a PRICE quote).
    double yield_at_price(double dirty_price, const EvaluationContext& ctx) const override;
    // The RATE quote itself, else the discount rate of the quoted price.
    double market_yield(const EvaluationContext& ctx) const override;

    // Price per unit of face value from a RATE (discount rate) or PRICE quote.
    double price(const EvaluationContext& ctx) const;
    // Discount rate from a RATE or PRICE quote; from a price P over t years it is
    // (1 - P) / (P t), the discount rate quoted on the price rather than on par.
    double discount_rate(const EvaluationContext& ctx) const;

    // The market's measures of a bill's price P per unit of face value, t years (under the
    // bill's day count) and r days from settlement (or issue, if later) to maturity. Each fails
    // with std::runtime_error when no time is left or the price is not positive.
    // Bank discount rate (1 - P) / t: the discount from par per year, what US bills are quoted
    // in (ACT/360); a RATE quote is one.
    double bank_discount_rate(const EvaluationContext& ctx) const;
    // Money-market yield (1 / P - 1) / t: simple interest on the price.
    double money_market_yield(const EvaluationContext& ctx) const;
    // The US Treasury's bond-equivalent (coupon-equivalent) yield, on a year of y = 365 days,
    // 366 when the twelve months after settlement hold a 29 February. Up to half a year
    // (2r <= y) it is simple interest on the price over r / y years; beyond, the yield i of a
    // semiannual coupon instrument that P buys: P (1 + i / 2) (1 + (r - y / 2) i / y) = 1.
    double bond_equivalent_yield(const EvaluationContext& ctx) const;

private:
    // The public calls' work inside the view of one call (see InstrumentState).
    date::year_month_day accrual_start(View& view, const EvaluationContext& ctx) const;
    // The one period of the schedule.
    SchedulePeriod period(View& view, const EvaluationContext& ctx) const;
    double price_in(View& view, const EvaluationContext& ctx) const;
    // The period, checked to have time left, and the price, checked to be positive.
    std::pair<SchedulePeriod, double> measurable(View& view, const EvaluationContext& ctx) const;
};

}  // namespace LinearInstruments
