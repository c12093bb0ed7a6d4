#include "instruments/suspicious_input.hpp"

#include <sstream>

namespace LinearInstruments {

namespace {
// Above these, a value is far more likely a percentage than a price or a rate: no government
// bill or bond trades at ten times its face value or pays more than its face value a year.
constexpr double kLargestLikelyPrice = 10.0;
constexpr double kLargestLikelyCouponRate = 1.0;

// Shortest round-trip form: 99.5, not 99.500000.
std::string shown(double value) {
    std::ostringstream text;
    text.precision(15);
    text << value;
    return text.str();
}
}  // namespace

std::string percent_quote_warning(double quote, QuoteType quote_type) {
    const bool price = quote_type == QuoteType::PRICE || quote_type == QuoteType::CLEAN_PRICE ||
                       quote_type == QuoteType::DIRTY_PRICE;
    if (!price || !(quote > kLargestLikelyPrice)) {
        return {};
    }
    return "price quote " + shown(quote) +
           " is read as a fraction of face value (1.0 is par), that is " + shown(quote * 100.0) +
           " % of face; a price in per cent of face is given divided by 100 (" + shown(quote) +
           " -> " + shown(quote / 100.0) + ")";
}

std::string percent_coupon_warning(double coupon_rate) {
    if (!(coupon_rate > kLargestLikelyCouponRate)) {
        return {};
    }
    return "coupon rate " + shown(coupon_rate) +
           " is read as an annual decimal fraction (0.05 is 5 %), that is " +
           shown(coupon_rate * 100.0) + " %; a rate in per cent is given divided by 100 (" +
           shown(coupon_rate) + " -> " + shown(coupon_rate / 100.0) + ")";
}

}  // namespace LinearInstruments
