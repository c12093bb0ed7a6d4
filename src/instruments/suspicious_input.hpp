#pragma once
// Inputs that are almost surely given in percent rather than in this library's units: a price
// quote above 10 (1,000 % of face value) or a coupon rate above 1 (100 %). Each function gives
// the warning's text, naming the unit and the likely intended value, or an empty text when the
// value looks right. Nothing here changes what is computed.

#include <string>

#include "instruments/quote_type.hpp"

namespace LinearInstruments {

std::string percent_quote_warning(double quote, QuoteType quote_type);
std::string percent_coupon_warning(double coupon_rate);

}  // namespace LinearInstruments
