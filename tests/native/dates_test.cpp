#include <gtest/gtest.h>

#include "dates/holiday_calendar.hpp"

TEST(Placeholder, Builds) { EXPECT_TRUE(Calendar::HolidayCalendar{}.is_business_day(date::year{2024} / 6 / 3)); }
