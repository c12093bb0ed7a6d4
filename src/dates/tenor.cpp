#include "dates/tenor.hpp"

#include <cstddef>
#include <stdexcept>

namespace {
constexpr const char* kUnparsableSuffix = " can't be parsed into a valid tenor";
constexpr const char* kCountOutOfRange = "stoi argument out of range";

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The grammar is ^(-?\d+)(Y|M|W|D)$, case-insensitive on the unit. It is matched by this
// single forward scan rather than std::regex: libstdc++'s matcher recurses once per character
// and overflows the stack on a long run of digits, and the scan accepts exactly the same texts.
// Returns the length of the count (sign included), or 0 when the text does not match.
std::size_t count_length(const std::string& text) {
    std::size_t position = 0;
    if (position < text.size() && text[position] == '-') {
        ++position;
    }
    const std::size_t first_digit = position;
    while (position < text.size() && is_ascii_digit(text[position])) {
        ++position;
    }
    if (position == first_digit || position + 1 != text.size()) {
        return 0;
    }
    switch (text[position]) {
    case 'Y':
    case 'y':
    case 'M':
    case 'm':
    case 'W':
    case 'w':
    case 'D':
    case 'd':
        return position;
    default:
        return 0;
    }
}
}  // namespace

Tenor::Tenor(const std::string& tenor_text) : text(tenor_text) {
    const std::size_t length = count_length(text);
    if (length == 0) {
        throw std::invalid_argument(text + kUnparsableSuffix);
    }
    // Beyond 32 bits std::stoi throws std::out_of_range, but its text differs between standard
    // libraries ("stoi" alone in libstdc++); the message is part of the behaviour, so fix it here.
    int count = 0;
    try {
        count = std::stoi(text.substr(0, length));
    } catch (const std::out_of_range&) {
        throw std::out_of_range(kCountOutOfRange);
    }
    switch (text[length]) {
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

bool operator==(const Tenor& left, const Tenor& right) {
    return left.days == right.days && left.weeks == right.weeks && left.months == right.months &&
           left.years == right.years;
}
