// Helpers every native test file shares: dates written as literals, and the check that a call
// throws one exact exception type with one exact message (messages are part of the behaviour).

#pragma once

#include <exception>
#include <string>

#include <date/date.h>
#include <gtest/gtest.h>

namespace test_support {

inline date::year_month_day ymd(int year, unsigned month, unsigned day) {
    return date::year_month_day{date::year{year}, date::month{month}, date::day{day}};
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
