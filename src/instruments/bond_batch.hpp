#pragma once
// Yields and prices of many bonds in one native loop, element i equal to the single-bond call
// on bond i. A failing bond either stops the loop with an error naming its position or, on
// request, gives NaN there while the others are valued.

#include <string>
#include <vector>

#include "core/evaluation_context.hpp"
#include "instruments/bond.hpp"

namespace LinearInstruments {

enum class BatchErrors {
    RAISE,      // the first failure stops the loop: "Bond at position i: " + its message
    NAN_VALUE,  // a failing bond's entry is NaN
};

// "raise" or "nan"; std::invalid_argument for any other text.
BatchErrors batch_errors_from_name(const std::string& name);

// Any valuation of one bond, over many, with the failure handling above. Null entries are
// refused with std::invalid_argument before any bond is valued.
using BondValuation = double (*)(const Bond& bond, const EvaluationContext& ctx);
std::vector<double> value_bonds(const std::vector<const Bond*>& bonds, const EvaluationContext& ctx,
                                BatchErrors errors, BondValuation valuation);

// Null entries are refused with std::invalid_argument before any bond is valued.
std::vector<double> yields(const std::vector<const Bond*>& bonds, const EvaluationContext& ctx,
                           BatchErrors errors);
std::vector<double> dirty_prices(const std::vector<const Bond*>& bonds,
                                 const EvaluationContext& ctx, BatchErrors errors);
std::vector<double> clean_prices(const std::vector<const Bond*>& bonds,
                                 const EvaluationContext& ctx, BatchErrors errors);

}  // namespace LinearInstruments
