#pragma once
// A discount bill: no coupons, the face value paid once at maturity.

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

    // Price per unit of face value from a RATE (discount rate) or PRICE quote.
    double price(const EvaluationContext& ctx) const;
    // Discount rate from a RATE or PRICE quote; from a price P over t years it is
    // (1 - P) / (P t), the discount rate quoted on the price rather than on par.
    double discount_rate(const EvaluationContext& ctx) const;

private:
    // The public calls' work inside the view of one call (see InstrumentState).
    date::year_month_day accrual_start(View& view, const EvaluationContext& ctx) const;
    // The one period of the schedule.
    SchedulePeriod period(View& view, const EvaluationContext& ctx) const;
};

}  // namespace LinearInstruments
