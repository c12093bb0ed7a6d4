/*
 * Values a list of bonds in one loop and decides what one failing bond does to the rest. The price
 * and yield batches each hand a small callable to each_bond, which adds the word "Bond" and passes
 * everything to value_each in the header. That loop calls back into batch_detail here:
 * throw_missing during its first pass over the pointers, rethrow_at from inside its catch handler.
 * No state is kept between calls.
 */
#include "instruments/bond_batch.hpp"

#include <stdexcept>

#include "core/noted_error.hpp"

namespace LinearInstruments {

namespace {
constexpr const char* kErrorsPrefix = "errors must be \"raise\" or \"nan\", not \"";
constexpr const char* kErrorsSuffix = "\"";
}  // namespace

// The match is exact and case-sensitive: "NaN" or an empty text is refused, and the error quotes
// the text it was given.
BatchErrors batch_errors_from_name(const std::string& name) {
    if (name == "raise") {
        return BatchErrors::RAISE;
    }
    if (name == "nan") {
        return BatchErrors::NAN_VALUE;
    }
    throw std::invalid_argument(kErrorsPrefix + name + kErrorsSuffix);
}

namespace {
constexpr const char* kAtPosition = " at position ";
constexpr const char* kPositionSeparator = ": ";
constexpr const char* kMissingSuffix = " is missing";
constexpr const char* kBond = "Bond";

// Positions count from zero, so the third bond reads "Bond at position 2: ...". The inner
// parentheses make a std::string first; two const char* operands could not be added.
std::string at_position(const char* kind, std::size_t position, const char* message) {
    return kind + (kAtPosition + std::to_string(position)) + kPositionSeparator + message;
}

template <typename Valuation>
std::vector<double> each_bond(const std::vector<const Bond*>& bonds, const EvaluationContext& ctx,
                              BatchErrors errors, Valuation valuation) {
    return value_each(bonds, ctx, errors, kBond, valuation);
}
}  // namespace

namespace batch_detail {
void throw_missing(const char* kind, std::size_t position) {
    throw std::invalid_argument(kind + (kAtPosition + std::to_string(position)) + kMissingSuffix);
}

// Must be called while an exception is being handled: the bare throw below ends the program
// otherwise. Classes derived from a listed one come out as that listed class, so a
// std::overflow_error becomes a std::runtime_error. An exception that matches no handler leaves
// unchanged, without a position.
void rethrow_at(const char* kind, std::size_t position) {
    try {
        throw;
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument(at_position(kind, position, error.what()));
    } catch (const std::out_of_range& error) {
        throw std::out_of_range(at_position(kind, position, error.what()));
    } catch (const NotedRuntimeError& error) {
        // The note travels separately from the message, so it has to be handed over explicitly to
        // survive the new exception.
        throw NotedRuntimeError(at_position(kind, position, error.what()), error.note());
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(at_position(kind, position, error.what()));
    }
}
}  // namespace batch_detail

std::vector<double> value_bonds(const std::vector<const Bond*>& bonds, const EvaluationContext& ctx,
                                BatchErrors errors, BondValuation valuation) {
    return each_bond(bonds, ctx, errors, valuation);
}

std::vector<double> yields(const std::vector<const Bond*>& bonds, const EvaluationContext& ctx,
                           BatchErrors errors) {
    return each_bond(bonds, ctx, errors,
                     [](const Bond& bond, const EvaluationContext& c) { return bond.yield(c); });
}

std::vector<double> dirty_prices(const std::vector<const Bond*>& bonds,
                                 const EvaluationContext& ctx, BatchErrors errors) {
    return each_bond(bonds, ctx, errors, [](const Bond& bond, const EvaluationContext& c) {
        return bond.dirty_price(c);
    });
}

std::vector<double> clean_prices(const std::vector<const Bond*>& bonds,
                                 const EvaluationContext& ctx, BatchErrors errors) {
    return each_bond(bonds, ctx, errors, [](const Bond& bond, const EvaluationContext& c) {
        return bond.clean_price(c);
    });
}

}  // namespace LinearInstruments
