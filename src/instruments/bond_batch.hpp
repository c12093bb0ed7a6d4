#pragma once
// Yields and prices of many bonds (and measures of many bills) in one native loop, element i
// equal to the single-instrument call on instrument i. A failing instrument either stops the
// loop with an error naming its position or, on request, gives NaN there while the others are
// valued.

#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <new>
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

namespace batch_detail {
// std::invalid_argument "<kind> at position i is missing".
[[noreturn]] void throw_missing(const char* kind, std::size_t position);
// Rethrows the failure in flight with "<kind> at position i: " in front of its message, keeping
// the class that decides the Python exception (ValueError, IndexError, RuntimeError).
[[noreturn]] void rethrow_at(const char* kind, std::size_t position);
}  // namespace batch_detail

// `valuation` of each instrument, `kind` ("Bond", "Bill") naming them in failures. Null entries
// are refused with std::invalid_argument before any instrument is valued.
template <typename Instrument, typename Valuation>
std::vector<double> value_each(const std::vector<const Instrument*>& items,
                               const EvaluationContext& ctx, BatchErrors errors, const char* kind,
                               Valuation valuation) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == nullptr) {
            batch_detail::throw_missing(kind, i);
        }
    }
    std::vector<double> values(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        try {
            values[i] = valuation(*items[i], ctx);
        } catch (const std::bad_alloc&) {
            throw;  // the machine's failure, not the instrument's
        } catch (const std::exception&) {
            if (errors == BatchErrors::NAN_VALUE) {
                values[i] = std::numeric_limits<double>::quiet_NaN();
            } else {
                batch_detail::rethrow_at(kind, i);
            }
        }
    }
    return values;
}

// Any valuation of one bond, over many, with the failure handling above. Null entries are
// refused with std::invalid_argument before any bond is valued.
using BondValuation = std::function<double(const Bond& bond, const EvaluationContext& ctx)>;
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
