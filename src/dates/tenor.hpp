#pragma once
// A signed length of time such as 3M, -1Y, 2W or 10D, parsed once into separate counts.
// The counts are never normalised into one another (12M stays twelve months), and only the
// counts take part in date arithmetic: `text` is kept to describe the tenor as written.

#include <cstdint>
#include <string>

struct Tenor {
    explicit Tenor(const std::string& text);

    std::string text;
    std::int32_t days = 0;
    std::int32_t weeks = 0;
    std::int32_t months = 0;
    std::int32_t years = 0;
};
