#pragma once
// Message texts shared by several instrument files.

namespace LinearInstruments::messages {
constexpr const char* kQuoteTypePrefix = "Quote Type: ";
// Joined straight after the number, with no blank: "Quote Type: 1not supported for Bills".
constexpr const char* kNotSupportedForBills = "not supported for Bills";
constexpr const char* kNotSupportedForBonds = "not supported for Bonds";
}  // namespace LinearInstruments::messages
