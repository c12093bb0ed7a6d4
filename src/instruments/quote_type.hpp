#pragma once

#include <cstdint>

// What an instrument's quote means. Prices are per unit of face value; rates are annual
// decimal fractions.
enum class QuoteType : std::int32_t {
    RATE = 0,         // a discount rate for a bill, a yield for a bond
    SPREAD = 1,       // accepted, but no valuation reads it
    PRICE = 2,        // a bill's price
    CLEAN_PRICE = 3,  // a bond's price without accrued interest
    DIRTY_PRICE = 4,  // a bond's price with accrued interest
};

// The yield measure of a bond's rate quotes and of its yield.
enum class YieldCalcType : std::int32_t {
    CURRENT_YIELD = 0,
    SIMPLE_YIELD = 1,
    STREET = 4,
    // The US Treasury's own method: as STREET, but the fraction of a period to the next coupon
    // at simple interest, compounded from the next coupon on.
    TREASURY = 5,
};
