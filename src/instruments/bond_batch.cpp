#include "instruments/bond_batch.hpp"

#include <limits>
#include <new>
#include <stdexcept>

namespace LinearInstruments {

namespace {
constexpr const char* kErrorsPrefix = "errors must be \"raise\" or \"nan\", not \"";
constexpr const char* kErrorsSuffix = "\"";
}  // namespace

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
constexpr const char* kPositionPrefix = "Bond at position ";
constexpr const char* kPositionSeparator = ": ";
constexpr const char* kNoBondSuffix = " is missing";

std::string at_position(std::size_t position, const char* message) {
    return kPositionPrefix + std::to_string(position) + kPositionSeparator + message;
}

// Rethrows the failure in flight with the position in front of its message, keeping the class
// that decides the Python exception (ValueError, IndexError, RuntimeError).
[[noreturn]] void rethrow_at(std::size_t position) {
    try {
        throw;
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument(at_position(position, error.what()));
    } catch (const std::out_of_range& error) {
        throw std::out_of_range(at_position(position, error.what()));
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(at_position(position, error.what()));
    }
}

template <typename Valuation>
std::vector<double> value_each(const std::vector<const Bond*>& bonds, const EvaluationContext& ctx,
                               BatchErrors errors, Valuation valuation) {
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        if (bonds[i] == nullptr) {
            throw std::invalid_argument(kPositionPrefix + std::to_string(i) + kNoBondSuffix);
        }
    }
    std::vector<double> values(bonds.size());
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        try {
            values[i] = valuation(*bonds[i], ctx);
        } catch (const std::bad_alloc&) {
            throw;  // the machine's failure, not the bond's
        } catch (const std::exception&) {
            if (errors == BatchErrors::NAN_VALUE) {
                values[i] = std::numeric_limits<double>::quiet_NaN();
            } else {
                rethrow_at(i);
            }
        }
    }
    return values;
}
}  // namespace

std::vector<double> value_bonds(const std::vector<const Bond*>& bonds, const EvaluationContext& ctx,
                                BatchErrors errors, BondValuation valuation) {
    return value_each(bonds, ctx, errors, valuation);
}

std::vector<double> yields(const std::vector<const Bond*>& bonds, const EvaluationContext& ctx,
                           BatchErrors errors) {
    return value_each(bonds, ctx, errors,
                      [](const Bond& bond, const EvaluationContext& c) { return bond.yield(c); });
}

std::vector<double> dirty_prices(const std::vector<const Bond*>& bonds,
                                 const EvaluationContext& ctx, BatchErrors errors) {
    return value_each(bonds, ctx, errors, [](const Bond& bond, const EvaluationContext& c) {
        return bond.dirty_price(c);
    });
}

std::vector<double> clean_prices(const std::vector<const Bond*>& bonds,
                                 const EvaluationContext& ctx, BatchErrors errors) {
    return value_each(bonds, ctx, errors, [](const Bond& bond, const EvaluationContext& c) {
        return bond.clean_price(c);
    });
}

}  // namespace LinearInstruments
