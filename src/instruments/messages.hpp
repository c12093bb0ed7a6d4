#pragma once
// Message texts shared by several instrument files.

namespace LinearInstruments::messages {
constexpr const char* kQuoteTypePrefix = "Quote Type: ";
// Joined straight after the number, with no blank: "Quote Type: 1not supported for Bills".
constexpr const char* kNotSupportedForBills = "not supported for Bills";
constexpr const char* kNotSupportedForBonds = "not supported for Bonds";
// An instrument kind that a curve cannot fit, and an empty entry in a curve's list.
constexpr const char* kUnsupportedInstrument = "Unsupported instrument type";
}  // namespace LinearInstruments::messages
