#include "dates/tenor.hpp"

#include <regex>
#include <stdexcept>

namespace {
constexpr const char* kTenorPattern = "^(-?\\d+)(Y|M|W|D)$";
constexpr const char* kUnparsableSuffix = " can't be parsed into a valid tenor";
constexpr const char* kCountOutOfRange = "stoi argument out of range";
}  // namespace

Tenor::Tenor(const std::string& tenor_text) : text(tenor_text) {
    // The pattern is compiled per construction on purpose: tenors are built once per instrument,
    // and a shared compiled pattern would be process-wide state for no measurable gain.
    const std::regex pattern(kTenorPattern, std::regex::ECMAScript | std::regex::icase);
    std::smatch match;
    if (!std::regex_match(text, match, pattern)) {
        throw std::invalid_argument(text + kUnparsableSuffix);
    }
    // Beyond 32 bits std::stoi throws std::out_of_range, but its text differs between standard
    // libraries ("stoi" alone in libstdc++); the message is part of the behaviour, so fix it here.
    int count = 0;
    try {
        count = std::stoi(match[1].str());
    } catch (const std::out_of_range&) {
        throw std::out_of_range(kCountOutOfRange);
    }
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
