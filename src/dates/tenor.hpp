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

// Tenors are equal when their counts are, whatever their texts: 6m equals 06M, while 12M and 1Y
// differ, as the counts are never normalised.
bool operator==(const Tenor& left, const Tenor& right);
inline bool operator!=(const Tenor& left, const Tenor& right) { return !(left == right); }
