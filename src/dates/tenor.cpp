#include "dates/tenor.hpp"

#include <regex>
#include <stdexcept>

namespace {
constexpr const char* kTenorPattern = "^(-?\\d+)(Y|M|W|D)$";
constexpr const char* kUnparsableSuffix = " can't be parsed into a valid tenor";
}  // namespace

Tenor::Tenor(const std::string& tenor_text) : text(tenor_text) {
    // The pattern is compiled per construction on purpose: tenors are built once per instrument,
    // and a shared compiled pattern would be process-wide state for no measurable gain.
    const std::regex pattern(kTenorPattern, std::regex::ECMAScript | std::regex::icase);
    std::smatch match;
    if (!std::regex_match(text, match, pattern)) {
        throw std::invalid_argument(text + kUnparsableSuffix);
    }
    // std::stoi throws std::out_of_range "stoi argument out of range" beyond 32 bits.
    const int count = std::stoi(match[1].str());
    switch (match[2].str()[0]) {
    case 'D':
    case 'd':
        days = count;
        break;
    case 'W':
    case 'w':
        weeks = count;
        break;
    case 'M':
    case 'm':
        months = count;
        break;
    default:
        years = count;
        break;
    }
}
