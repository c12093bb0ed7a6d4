/*
 * Applies one of three Bill measures across a list of bills: each public function passes its
 * member pointer to one shared helper, so the formulas stay in Bill.
 */
#include "instruments/bill_batch.hpp"

namespace LinearInstruments {

namespace {
constexpr const char* kBill = "Bill";

using BillMeasure = double (Bill::*)(const EvaluationContext&) const;

std::vector<double> measure_each(const std::vector<const Bill*>& bills,
                                 const EvaluationContext& ctx, BatchErrors errors,
                                 BillMeasure measure) {
    return value_each(
        bills, ctx, errors, kBill,
        [measure](const Bill& bill, const EvaluationContext& c) { return (bill.*measure)(c); });
}
}  // namespace

std::vector<double> bank_discount_rates(const std::vector<const Bill*>& bills,
                                        const EvaluationContext& ctx, BatchErrors errors) {
    // A RATE quote comes back unchanged, before the checks on time left and positive price.
    return measure_each(bills, ctx, errors, &Bill::bank_discount_rate);
}

std::vector<double> money_market_yields(const std::vector<const Bill*>& bills,
                                        const EvaluationContext& ctx, BatchErrors errors) {
    // Here RATE quotes are checked too, so a bill with no time left fails.
    return measure_each(bills, ctx, errors, &Bill::money_market_yield);
}

std::vector<double> bond_equivalent_yields(const std::vector<const Bill*>& bills,
                                           const EvaluationContext& ctx, BatchErrors errors) {
    // The formula is chosen per bill: in a 365-day year, 182 days takes simple interest, 183 the
    // semiannual form.
    return measure_each(bills, ctx, errors, &Bill::bond_equivalent_yield);
}

}  // namespace LinearInstruments
