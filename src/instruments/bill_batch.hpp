#pragma once
// The market measures of many bills in one native loop, as the bond batches: element i equals
// the single-bill call on bill i, "Bill at position i: " in front of a failure.

#include <vector>

#include "core/evaluation_context.hpp"
#include "instruments/bill.hpp"
#include "instruments/bond_batch.hpp"

namespace LinearInstruments {

std::vector<double> bank_discount_rates(const std::vector<const Bill*>& bills,
                                        const EvaluationContext& ctx, BatchErrors errors);
std::vector<double> money_market_yields(const std::vector<const Bill*>& bills,
                                        const EvaluationContext& ctx, BatchErrors errors);
std::vector<double> bond_equivalent_yields(const std::vector<const Bill*>& bills,
                                           const EvaluationContext& ctx, BatchErrors errors);

}  // namespace LinearInstruments
