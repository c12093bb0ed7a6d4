// Helpers every native test file shares: dates written as literals, dates as parts of test names,
// and the check that a call throws one exact exception type with one exact message (messages are
// part of the behaviour).

#pragma once

#include <cstdio>
#include <exception>
#include <string>

#include <date/date.h>
#include <gtest/gtest.h>

namespace test_support {

inline date::year_month_day ymd(int year, unsigned month, unsigned day) {
    return date::year_month_day{date::year{year}, date::month{month}, date::day{day}};
}

// "2024_06_01": a date as GoogleTest accepts it in a parameterised test's name (letters, digits
// and underscores only), so that CTest lists cases by what they test.
inline std::string name_of(date::year_month_day day) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d_%02u_%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

// Expects `action` to throw exactly `Expected` with exactly `message`.
template <typename Expected, typename Action>
void expect_throw_message(Action action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "nothing thrown, expected: " << message;
    } catch (const Expected& error) {
        EXPECT_EQ(error.what(), message);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "wrong exception type, message: " << error.what();
    }
}

}  // namespace test_support
