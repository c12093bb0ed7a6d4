// Date arithmetic below the Python face: tenor counts, calendars with holidays and unusual
// weekends, the no-leap day count, whole-range loops, and the context's calendar map.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <date/date.h>
#include <gtest/gtest.h>

#include "core/calibration_config.hpp"
#include "core/evaluation_context.hpp"
#include "dates/day_count.hpp"
#include "dates/holiday_calendar.hpp"
#include "dates/tenor.hpp"
#include "dates/tenor_arithmetic.hpp"
#include "test_support.hpp"

namespace {

using Calendar::BusinessDayConvention;
using Calendar::DayCountMethod;
using Calendar::HolidayCalendar;
using date::year_month_day;
using test_support::expect_throw_message;
using test_support::name_of;
using test_support::ymd;

// ---------------------------------------------------------------------------------------------
// Tenor counts

struct TenorCase {
    const char* text;
    std::int32_t days;
    std::int32_t weeks;
    std::int32_t months;
    std::int32_t years;
};

// The plain TEST called TenorParse further down does not derive from this fixture. The
// parametrised cases are registered under the prefix Counts/, so the two groups can share the
// name.
class TenorParse : public ::testing::TestWithParam<TenorCase> {};

// All four counts are compared in each case, so a number stored under the wrong unit fails twice:
// once where it is missing and once where it turned up. The text must also come back as given,
// with its case and leading zeros, as in 6m or 007W.
TEST_P(TenorParse, FillsExactlyOneCount) {
    const TenorCase& expected = GetParam();
    const Tenor tenor(expected.text);
    EXPECT_EQ(tenor.text, expected.text);
    EXPECT_EQ(tenor.days, expected.days);
    EXPECT_EQ(tenor.weeks, expected.weeks);
    EXPECT_EQ(tenor.months, expected.months);
    EXPECT_EQ(tenor.years, expected.years);
}

// The last two rows are the ends of the signed 32-bit range. One step past the upper end,
// 2147483648D, is in Failures below and must throw.
INSTANTIATE_TEST_SUITE_P(
    Counts, TenorParse,
    ::testing::Values(TenorCase{"3M", 0, 0, 3, 0}, TenorCase{"-1Y", 0, 0, 0, -1},
                      TenorCase{"2W", 0, 2, 0, 0}, TenorCase{"10D", 10, 0, 0, 0},
                      TenorCase{"6m", 0, 0, 6, 0}, TenorCase{"1y", 0, 0, 0, 1},
                      TenorCase{"3w", 0, 3, 0, 0}, TenorCase{"5d", 5, 0, 0, 0},
                      // Counts are never normalised into one another.
                      TenorCase{"12M", 0, 0, 12, 0}, TenorCase{"14D", 14, 0, 0, 0},
                      TenorCase{"0M", 0, 0, 0, 0}, TenorCase{"-0D", 0, 0, 0, 0},
                      TenorCase{"007W", 0, 7, 0, 0}, TenorCase{"2147483647D", 2147483647, 0, 0, 0},
                      TenorCase{"-2147483648Y", 0, 0, 0, INT32_MIN}),
    [](const ::testing::TestParamInfo<TenorCase>& info) {
        // The text itself, with its sign spelt out: names take letters, digits and underscores.
        const std::string text = info.param.text;
        // GoogleTest rejects a minus sign in a test name, so -1Y becomes minus_1Y. Calling front()
        // needs a non-empty text, so an empty tenor cannot be a row of this table; it is tested in
        // Failures instead.
        return text.front() == '-' ? "minus_" + text.substr(1) : text;
    });

// Two kinds of failure are kept apart. Text that is not one number with one unit gives
// invalid_argument and is quoted in the message, while a well-formed tenor whose number does not
// fit gives out_of_range.
TEST(TenorParse, Failures) {
    expect_throw_message<std::invalid_argument>([] { Tenor("1Y6M"); },
                                                "1Y6M can't be parsed into a valid tenor");
    // The message starts with the rejected text, so for an empty tenor it begins with the space.
    expect_throw_message<std::invalid_argument>([] { Tenor(""); },
                                                " can't be parsed into a valid tenor");
    expect_throw_message<std::out_of_range>([] { Tenor("2147483648D"); },
                                            "stoi argument out of range");
    expect_throw_message<std::out_of_range>([] { Tenor("-99999999999999999999999M"); },
                                            "stoi argument out of range");
}

// ---------------------------------------------------------------------------------------------
// Calendars with holidays and other weekends

TEST(HolidayCalendarTest, DefaultFields) {
    const HolidayCalendar calendar;
    EXPECT_EQ(calendar.name, "NO_HOL");
    EXPECT_TRUE(calendar.holidays().empty());
    // Comparing vectors depends on order as well as content: Saturday has to be stored before
    // Sunday.
    EXPECT_EQ(calendar.weekend, (std::vector<date::weekday>{date::Saturday, date::Sunday}));
}

// Every day of a span around holidays that fall on both sides of the bitset's word boundaries,
// given out of order and repeated, against a plain search of the same days.
TEST(HolidayCalendarTest, BusinessDaysMatchASearchOfTheHolidaysOnEveryDay) {
    const date::sys_days first{ymd(2024, 1, 1)};
    std::vector<date::year_month_day> days;
    // Counted from the earliest holiday, 63 to 65 and 127 to 128 lie on either side of multiples
    // of 64. Offsets 0 and 64 appear twice, and 500 leaves a gap of 299 days after its neighbour.
    for (const int offset : {200, 0, 63, 64, 65, 127, 128, 1, 199, 64, 0, 500}) {
        days.emplace_back(first + date::days{offset});
    }
    HolidayCalendar calendar;
    // With no weekend days the holidays alone decide the answer, so it can be compared directly
    // with the search below.
    calendar.weekend = {};
    calendar.set_holidays(days);
    // The scan begins 70 days before the earliest holiday and ends 99 days after the last one, so
    // that dates outside the stored span are looked up too and must count as business days.
    for (date::sys_days day = first - date::days{70}; day < first + date::days{600};
         day += date::days{1}) {
        const bool holiday =
            std::find(days.begin(), days.end(), date::year_month_day{day}) != days.end();
        EXPECT_EQ(calendar.is_business_day(date::year_month_day{day}), !holiday)
            << date::year_month_day{day};
    }
    // Twelve offsets went in and two were repeats, so ten dates remain, in ascending order
    // whatever the order of the input.
    EXPECT_EQ(calendar.holidays().size(), 10U);
    EXPECT_TRUE(std::is_sorted(calendar.holidays().begin(), calendar.holidays().end()));
}

// Two holidays some 65,534 years apart stretch the span between earliest and latest as far as the
// supported years go. Both ends must be found, and a Monday in between must not be taken for a
// holiday.
TEST(HolidayCalendarTest, HolidaysAtTheEndsOfTheCivilYears) {
    HolidayCalendar calendar;
    calendar.weekend = {};
    calendar.set_holidays({ymd(32767, 12, 31), ymd(-32767, 1, 1)});
    EXPECT_FALSE(calendar.is_business_day(ymd(-32767, 1, 1)));
    EXPECT_FALSE(calendar.is_business_day(ymd(32767, 12, 31)));
    EXPECT_TRUE(calendar.is_business_day(ymd(2024, 6, 3)));
}

TEST(HolidayCalendarTest, CopiesKeepTheirHolidaysWhenTheOriginalChanges) {
    HolidayCalendar original;
    original.set_holidays({ymd(2024, 6, 4)});
    const HolidayCalendar copy = original;
    // Setting holidays replaces the earlier list and does not add to it: 4 June becomes a business
    // day again in the original. Both dates are midweek, so the default weekend has no part in the
    // result.
    original.set_holidays({ymd(2024, 6, 5)});
    EXPECT_FALSE(copy.is_business_day(ymd(2024, 6, 4)));
    EXPECT_TRUE(copy.is_business_day(ymd(2024, 6, 5)));
    EXPECT_TRUE(original.is_business_day(ymd(2024, 6, 4)));
}

// With the default Saturday and Sunday weekend, the holidays on Friday 31 May and Monday 3 June
// close four days in a row. Thursday 30 May and Tuesday 4 June are the nearest open days on either
// side, and most expected dates in the tests on this fixture are one of those two.
class HolidayMonday : public ::testing::Test {
protected:
    void SetUp() override {
        // Monday 3 June 2024; out of order and duplicated on purpose: both are harmless.
        calendar.name = "TEST";
        calendar.set_holidays(
            {ymd(2024, 12, 25), ymd(2024, 6, 3), ymd(2024, 5, 31), ymd(2024, 6, 3)});
    }
    HolidayCalendar calendar;
};

TEST_F(HolidayMonday, HolidaysAreNotBusinessDays) {
    EXPECT_FALSE(calendar.is_business_day(ymd(2024, 6, 3)));
    EXPECT_FALSE(calendar.is_business_day(ymd(2024, 5, 31)));
    EXPECT_TRUE(calendar.is_business_day(ymd(2024, 6, 4)));
    EXPECT_TRUE(calendar.is_business_day(ymd(2023, 6, 5)));  // holidays are dates, not annual
}

TEST_F(HolidayMonday, Rolls) {
    // Friday 31 May and Monday 3 June are holidays around the weekend.
    EXPECT_EQ(Calendar::roll_following(ymd(2024, 6, 1), calendar), ymd(2024, 6, 4));
    // The search steps back over the Monday holiday, Sunday, Saturday and the Friday holiday
    // before it stops on Thursday.
    EXPECT_EQ(Calendar::roll_preceding(ymd(2024, 6, 3), calendar), ymd(2024, 5, 30));
    // A date that is already a business day comes back unchanged in both directions.
    EXPECT_EQ(Calendar::roll_following(ymd(2024, 6, 4), calendar), ymd(2024, 6, 4));
    EXPECT_EQ(Calendar::roll_preceding(ymd(2024, 6, 4), calendar), ymd(2024, 6, 4));
}

// Serves only to build test names. The switch has no default, so a value outside the enumerators
// reaches the return after it; without that line such a value would run off the end of the
// function.
std::string convention_name(BusinessDayConvention convention) {
    switch (convention) {
    case BusinessDayConvention::NO_ADJ:
        return "NO_ADJ";
    case BusinessDayConvention::FOLLOWING:
        return "FOLLOWING";
    case BusinessDayConvention::MODIFIED_FOLLOWING:
        return "MODIFIED_FOLLOWING";
    case BusinessDayConvention::PRECEEDING:
        return "PRECEEDING";
    }
    return "convention_" + std::to_string(static_cast<int>(convention));
}

struct AdjustCase {
    year_month_day day;
    BusinessDayConvention convention;
    year_month_day expected;
};

// The parameter is mixed in through WithParamInterface because HolidayMonday already derives from
// ::testing::Test. Using TestWithParam here would bring in that base a second time.
class HolidayAdjust : public HolidayMonday, public ::testing::WithParamInterface<AdjustCase> {};

TEST_P(HolidayAdjust, ByConvention) {
    const AdjustCase& c = GetParam();
    EXPECT_EQ(Calendar::adjust(c.day, calendar, c.convention), c.expected);
}

// For modified following, compare two rows. Monday 3 June rolls forward to 4 June, still in June,
// so that date stands. Friday 31 May also rolls forward to 4 June, but the month has changed, so
// the result is the preceding business day, 30 May. Plain following keeps 4 June in both cases.
INSTANTIATE_TEST_SUITE_P(
    Conventions, HolidayAdjust,
    ::testing::Values(
        AdjustCase{ymd(2024, 6, 1), BusinessDayConvention::FOLLOWING, ymd(2024, 6, 4)},
        AdjustCase{ymd(2024, 6, 1), BusinessDayConvention::PRECEEDING, ymd(2024, 5, 30)},
        AdjustCase{ymd(2024, 6, 1), BusinessDayConvention::NO_ADJ, ymd(2024, 6, 1)},
        AdjustCase{ymd(2024, 6, 3), BusinessDayConvention::PRECEEDING, ymd(2024, 5, 30)},
        AdjustCase{ymd(2024, 6, 3), BusinessDayConvention::MODIFIED_FOLLOWING, ymd(2024, 6, 4)},
        // The holiday on the last Friday of May pushes the following day into June.
        AdjustCase{ymd(2024, 5, 31), BusinessDayConvention::MODIFIED_FOLLOWING, ymd(2024, 5, 30)},
        AdjustCase{ymd(2024, 5, 31), BusinessDayConvention::FOLLOWING, ymd(2024, 6, 4)},
        AdjustCase{ymd(2024, 12, 25), BusinessDayConvention::FOLLOWING, ymd(2024, 12, 26)}),
    [](const ::testing::TestParamInfo<AdjustCase>& info) {
        // Several rows share a day, so the convention has to be part of the name: GoogleTest needs
        // a distinct name for each case.
        return name_of(info.param.day) + "_" + convention_name(info.param.convention);
    });

TEST(HolidayCalendarTest, ModifiedFollowingComparesMonthNumbersOnly) {
    // Every day from 31 January 2024 to 14 January 2025 is a holiday: the following business
    // day lands in January again, a year later, and is kept.
    std::vector<date::year_month_day> days;
    // The end is exclusive, so 14 January 2025 is the last holiday and Wednesday the 15th is the
    // first open day. A comparison that included the year would see a new month and roll back to
    // Tuesday 30 January 2024 instead.
    for (date::sys_days day{ymd(2024, 1, 31)}; day < date::sys_days{ymd(2025, 1, 15)};
         day += date::days{1}) {
        days.emplace_back(day);
    }
    HolidayCalendar calendar;
    calendar.set_holidays(days);
    EXPECT_EQ(
        Calendar::adjust(ymd(2024, 1, 31), calendar, BusinessDayConvention::MODIFIED_FOLLOWING),
        ymd(2025, 1, 15));
}

// With Friday and Saturday closed, 31 May 2024 and 1 June form the weekend. In the last check,
// rolling forward from Friday 31 May gives 2 June, in another month, so modified following turns
// back to Thursday 30 May, the day the tenor started from.
TEST(HolidayCalendarTest, OtherWeekend) {
    HolidayCalendar calendar;
    calendar.weekend = {date::Friday, date::Saturday};
    EXPECT_TRUE(calendar.is_business_day(ymd(2024, 6, 2)));  // Sunday
    EXPECT_EQ(Calendar::roll_following(ymd(2024, 5, 31), calendar), ymd(2024, 6, 2));
    EXPECT_EQ(Calendar::roll_preceding(ymd(2024, 6, 1), calendar), ymd(2024, 5, 30));
    // Thursday 30 May plus one day is a Friday: following goes to Sunday 2 June, into June.
    EXPECT_EQ(add_tenor(ymd(2024, 5, 30), Tenor("1D"), calendar,
                        BusinessDayConvention::MODIFIED_FOLLOWING),
              ymd(2024, 5, 30));
}

TEST(HolidayCalendarTest, UnsupportedConvention) {
    const HolidayCalendar calendar;
    const year_month_day saturday = ymd(2024, 6, 1);
    for (const int value : {4, 7, -1, INT32_MIN}) {
        const auto convention = static_cast<BusinessDayConvention>(value);
        // Wednesday 5 June is already a business day and is returned before the convention
        // matters, so even an unknown value raises no error. The Saturday below needs a roll, and
        // only then is the value rejected.
        EXPECT_EQ(Calendar::adjust(ymd(2024, 6, 5), calendar, convention), ymd(2024, 6, 5));
        expect_throw_message<std::invalid_argument>(
            [&] { Calendar::adjust(saturday, calendar, convention); },
            "Unsupported Business Day Convention: " + std::to_string(value));
    }
}

// A weekend of all seven days leaves nothing to roll to: the rolls must fail, not search forever.
class NoBusinessDay : public ::testing::Test {
protected:
    // The seven days are listed out of calendar order, so recognising a full week must not depend
    // on how the list is arranged.
    void SetUp() override {
        calendar.name = "CLOSED";
        calendar.weekend = {date::Wednesday, date::Saturday, date::Sunday,  date::Monday,
                            date::Friday,    date::Tuesday,  date::Thursday};
    }
    HolidayCalendar calendar;
    // Contains the name assigned in SetUp; if one is changed, the other must follow.
    const std::string message =
        "Calendar CLOSED has no business day: every weekday is a weekend day";
    const year_month_day day = ymd(2024, 6, 5);
};

TEST_F(NoBusinessDay, RollsFail) {
    // Asking about a single day still gives a plain answer on this calendar. Only a search for
    // another day fails.
    EXPECT_FALSE(calendar.is_business_day(day));
    expect_throw_message<std::runtime_error>([&] { Calendar::roll_following(day, calendar); },
                                             message);
    expect_throw_message<std::runtime_error>([&] { Calendar::roll_preceding(day, calendar); },
                                             message);
}

// add_tenor must pass on the calendar's own error and not turn it into the message about leaving
// the range of years. The two checks after the loop show which cases never start a search: NO_ADJ
// returns the day as it is, and an unknown convention reports itself, not the closed calendar.
TEST_F(NoBusinessDay, ConventionsThatRollFail) {
    for (const auto convention :
         {BusinessDayConvention::FOLLOWING, BusinessDayConvention::PRECEEDING,
          BusinessDayConvention::MODIFIED_FOLLOWING}) {
        expect_throw_message<std::runtime_error>(
            [&] { Calendar::adjust(day, calendar, convention); }, message);
        expect_throw_message<std::runtime_error>(
            [&] { add_tenor(day, Tenor("1M"), calendar, convention); }, message);
    }
    EXPECT_EQ(Calendar::adjust(day, calendar, BusinessDayConvention::NO_ADJ), day);
    expect_throw_message<std::invalid_argument>(
        [&] { Calendar::adjust(day, calendar, static_cast<BusinessDayConvention>(9)); },
        "Unsupported Business Day Convention: 9");
}

TEST(HolidayCalendarTest, SevenEntriesWithARepeatStillLeaveAWorkingDay) {
    HolidayCalendar calendar;
    // Seven entries but six different weekdays, since Sunday is there twice and Friday is absent.
    // Judging a full week by the length of the list would reject this calendar by mistake.
    calendar.weekend = {date::Monday,   date::Tuesday, date::Wednesday, date::Thursday,
                        date::Saturday, date::Sunday,  date::Sunday};
    // Only Fridays work; with three Friday holidays in a row the search still ends.
    calendar.set_holidays({ymd(2024, 6, 7), ymd(2024, 6, 14), ymd(2024, 6, 21)});
    // Going forward, the Fridays 7, 14 and 21 June are holidays, so the search runs 25 days to the
    // 28th. Going back from Thursday 27 June it passes the same three and stops on Friday 31 May.
    EXPECT_EQ(Calendar::roll_following(ymd(2024, 6, 3), calendar), ymd(2024, 6, 28));
    EXPECT_EQ(Calendar::roll_preceding(ymd(2024, 6, 27), calendar), ymd(2024, 5, 31));
}

// ---------------------------------------------------------------------------------------------
// Day count

struct YearFracCase {
    year_month_day start;
    year_month_day end;
    double expected;
};

class NoLeap365 : public ::testing::TestWithParam<YearFracCase> {};

// Exact equality is intended. The expected values are whole day counts divided by 365.0, so the
// result must come from the same single division and not from a sum of yearly fractions.
TEST_P(NoLeap365, Exact) {
    const YearFracCase& c = GetParam();
    EXPECT_EQ(Calendar::year_frac(c.start, c.end, DayCountMethod::NL_365), c.expected);
}

// The method takes the actual days less each 29 February from start to end, both included. From 1
// February to 29 February 2024 is 28 days, less one, giving 27; from 29 February 2024 to 28
// February 2025 is 365 days, less one, giving 364. In the last row the end precedes the start: the
// result is the plain -731 days, with nothing taken off for 2024.
INSTANTIATE_TEST_SUITE_P(
    Periods, NoLeap365,
    ::testing::Values(YearFracCase{ymd(2024, 1, 1), ymd(2025, 1, 1), 1.0},
                      YearFracCase{ymd(2023, 3, 1), ymd(2024, 3, 1), 1.0},
                      YearFracCase{ymd(2023, 1, 1), ymd(2025, 1, 1), 2.0},
                      YearFracCase{ymd(2000, 3, 1), ymd(2004, 3, 1), 4.0},
                      YearFracCase{ymd(2024, 1, 1), ymd(2024, 1, 31), 30 / 365.0},
                      YearFracCase{ymd(2024, 2, 29), ymd(2025, 2, 28), 364 / 365.0},
                      YearFracCase{ymd(2024, 2, 1), ymd(2024, 2, 29), 27 / 365.0},
                      YearFracCase{ymd(2024, 3, 1), ymd(2024, 12, 31), 305 / 365.0},
                      YearFracCase{ymd(1896, 1, 1), ymd(1904, 1, 1),
                                   2920 / 365.0},  // 1900 is common
                      YearFracCase{ymd(2025, 1, 1), ymd(2023, 1, 1), -731 / 365.0}),
    [](const ::testing::TestParamInfo<YearFracCase>& info) {
        return name_of(info.param.start) + "_to_" + name_of(info.param.end);
    });

// A deliberately simple reference that visits each year in turn, to check the library's count
// against. Both ends are inclusive, and the result is 0 when the end precedes the start.
int feb_29_count(year_month_day start, year_month_day end) {
    int count = 0;
    for (int year = static_cast<int>(start.year()); year <= static_cast<int>(end.year()); ++year) {
        const year_month_day leap_day = date::year{year} / date::February / date::last;
        // The last day of February is the 28th in a common year, so the test for the 29th picks
        // out the leap years.
        if (leap_day.day() == date::day{29} && start <= leap_day && leap_day <= end) {
            ++count;
        }
    }
    return count;
}

TEST(DayCountTest, NoLeapCountsEveryFebruary29InTheClosedPeriod) {
    // Every start over four years against ends up to nine years later, in steps of 13 days.
    for (date::sys_days start{ymd(2022, 11, 1)}; start < date::sys_days{ymd(2026, 11, 1)};
         start += date::days{1}) {
        // Length 0 is included. For a period that starts and ends on 29 February 2024 the closed
        // count is one, so the expected value is (0 - 1) / 365.0, slightly below zero.
        for (int length = 0; length < 9 * 366; length += 13) {
            const date::sys_days end = start + date::days{length};
            const double expected = (length - feb_29_count(start, end)) / 365.0;
            // ASSERT stops at the first mismatch. With 1,461 starts and 254 lengths, a broken
            // count could otherwise print hundreds of thousands of failures.
            ASSERT_EQ(Calendar::year_frac(start, end, DayCountMethod::NL_365), expected)
                << year_month_day{start} << " to " << year_month_day{end};
        }
    }
}

TEST(DayCountTest, UnsupportedMethods) {
    for (const int value : {9, 12, -1, INT32_MAX}) {
        expect_throw_message<std::invalid_argument>(
            [&] {
                Calendar::year_frac(ymd(2024, 1, 1), ymd(2024, 7, 1),
                                    static_cast<DayCountMethod>(value));
            },
            "Unsupported Day Count Method: " + std::to_string(value));
    }
}

TEST(DayCountTest, ThirtyE360IsdaKeepsAFebruaryEndOnTheMaturity) {
    // Only the native form takes a maturity; an end elsewhere in February counts as the 30th.
    const year_month_day start = ymd(2023, 8, 31);
    const year_month_day end = ymd(2024, 2, 29);
    // The start, 31 August, counts as the 30th. August to February is six months, or 180 days;
    // keeping the end on the 29th takes off one, giving 179. When the maturity is another date or
    // is left out, the end counts as the 30th and the result is 180.
    EXPECT_EQ(Calendar::year_frac(start, end, DayCountMethod::THIRTY_E_360_ISDA, end), 179 / 360.0);
    EXPECT_EQ(Calendar::year_frac(start, end, DayCountMethod::THIRTY_E_360_ISDA, ymd(2029, 2, 28)),
              180 / 360.0);
    EXPECT_EQ(Calendar::year_frac(start, end, DayCountMethod::THIRTY_E_360_ISDA), 180 / 360.0);
    // The other methods read no maturity.
    for (const DayCountMethod method :
         {DayCountMethod::THIRTY_360_US, DayCountMethod::THIRTY_360_BOND_BASIS,
          DayCountMethod::THIRTY_E_360, DayCountMethod::ACT_360}) {
        EXPECT_EQ(Calendar::year_frac(start, end, method, end),
                  Calendar::year_frac(start, end, method));
    }
}

// Both dates fall on a 31st, which counts as the 30th, so the days cancel out: 65,534 years and 11
// months remain, 23,592,570 days in all. Swapping the dates must change only the sign.
TEST(DayCountTest, ThirtyOver360AcrossTheFullNativeRange) {
    const year_month_day first = ymd(-32767, 1, 31);
    const year_month_day last = ymd(32767, 12, 31);
    EXPECT_EQ(Calendar::year_frac(first, last, DayCountMethod::THIRTY_E_360),
              (360.0 * 65534 + 30 * 11) / 360.0);
    EXPECT_EQ(Calendar::year_frac(last, first, DayCountMethod::THIRTY_E_360),
              -(360.0 * 65534 + 30 * 11) / 360.0);
}

// From 1 January -32767 to 31 December 32767 is 65,535 calendar years less one day. The last year
// is common, so ACT/ACT is short by 1/365. That value may be summed from several fractions and is
// compared with a small tolerance, while the methods with one division are compared exactly.
TEST(DayCountTest, FullNativeRange) {
    const year_month_day first = ymd(-32767, 1, 1);
    const year_month_day last = ymd(32767, 12, 31);
    const double days = static_cast<double>((date::sys_days{last} - date::sys_days{first}).count());
    EXPECT_EQ(Calendar::year_frac(first, last, DayCountMethod::ACT_360), days / 360.0);
    EXPECT_EQ(Calendar::year_frac(last, first, DayCountMethod::ACT_365F), -days / 365.0);
    // ACT/ACT ISDA steps to the first of January after the start: the last civil year must not
    // step past the 16-bit year.
    EXPECT_DOUBLE_EQ(Calendar::year_frac(first, last, DayCountMethod::ACT_ACT),
                     65535.0 - 1.0 / 365.0);
    EXPECT_DOUBLE_EQ(Calendar::year_frac(last, first, DayCountMethod::ACT_ACT),
                     -(65535.0 - 1.0 / 365.0));
    // Start and end lie in the last supported year, whose following first of January cannot be
    // represented. The 364 days must still be divided by 365.
    EXPECT_EQ(Calendar::year_frac(ymd(32767, 1, 1), last, DayCountMethod::ACT_ACT), 364.0 / 365.0);
}

// ---------------------------------------------------------------------------------------------
// Whole-range loops

TEST(DateLoops, EveryDayRoundTripsAndWeekendsMatchTheSerialRule) {
    const HolidayCalendar calendar;
    // The tenors are parsed once, outside a loop that visits over 292,000 days.
    const Tenor zero("0D");
    const Tenor one_day("1D");
    // Despite the name, the count is minus one, which is why the check below expects the day seven
    // earlier.
    const Tenor one_week("-1W");
    for (date::sys_days serial{ymd(1600, 1, 1)}; serial <= date::sys_days{ymd(2400, 12, 31)};
         serial += date::days{1}) {
        const year_month_day day{serial};
        ASSERT_TRUE(day.ok());
        ASSERT_EQ(date::sys_days{day}, serial);
        // 1970-01-01 was a Thursday (4); Sunday is 0 and Saturday 6.
        const long long count = serial.time_since_epoch().count();
        // In C++ the remainder takes the sign of the dividend, so dates before 1970 need the extra
        // + 7 and second % 7. For 27 December 1969 the count is -5: (-5 + 4) % 7 is -1, and adding
        // 7 gives 6, a Saturday.
        const long long weekday = ((count + 4) % 7 + 7) % 7;
        ASSERT_EQ(calendar.is_business_day(day), weekday != 0 && weekday != 6) << day;
        ASSERT_EQ(add_tenor(day, zero, calendar, BusinessDayConvention::NO_ADJ), day);
        ASSERT_EQ(add_tenor(day, one_day, calendar, BusinessDayConvention::NO_ADJ),
                  year_month_day{serial + date::days{1}});
        ASSERT_EQ(add_tenor(day, one_week, calendar, BusinessDayConvention::NO_ADJ),
                  year_month_day{serial - date::days{7}});
    }
}

TEST(DateLoops, MonthsRunOverflowingDaysIntoTheNextMonth) {
    // For every month end over 400 years: the same day number in the target month, counted
    // on from the first of that month.
    const HolidayCalendar calendar;
    const std::vector<Tenor> tenors = {Tenor("1M"), Tenor("-1M"), Tenor("13M"), Tenor("-25M")};
    // The Gregorian calendar repeats after 400 years, so these years cover each arrangement of
    // month lengths and leap years.
    for (int year = 2000; year < 2400; ++year) {
        for (unsigned month = 1; month <= 12; ++month) {
            const year_month_day day = date::year{year} / date::month{month} / date::last;
            for (const Tenor& tenor : tenors) {
                const date::year_month target =
                    date::year_month{day.year(), day.month()} + date::months{tenor.months};
                const date::sys_days first{target / date::day{1}};
                const int day_offset = static_cast<int>(static_cast<unsigned>(day.day())) - 1;
                // Example: 31 January 2001 plus 1M has an offset of 30 days from 1 February, which
                // gives 3 March. The day is not cut back to the 28th.
                const year_month_day expected{first + date::days{day_offset}};
                ASSERT_EQ(add_tenor(day, tenor, calendar, BusinessDayConvention::NO_ADJ), expected)
                    << day << " + " << tenor.text;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The supported year range

TEST(TenorArithmeticRange, ResultsBeyondDatetimeYearsStayExact) {
    const HolidayCalendar calendar;
    const auto no_adj = BusinessDayConvention::NO_ADJ;
    EXPECT_EQ(add_tenor(ymd(2024, 1, 1), Tenor("10000Y"), calendar, no_adj), ymd(12024, 1, 1));
    // Years are counted astronomically, with a year 0 between -1 and 1, so going back 2024 years
    // from 2024 lands on 0 and 2025 years on -1.
    EXPECT_EQ(add_tenor(ymd(2024, 1, 1), Tenor("-2024Y"), calendar, no_adj), ymd(0, 1, 1));
    EXPECT_EQ(add_tenor(ymd(2024, 3, 1), Tenor("-2025Y"), calendar, no_adj), ymd(-1, 3, 1));
    EXPECT_EQ(add_tenor(ymd(2024, 12, 31), Tenor("30743Y"), calendar, no_adj), ymd(32767, 12, 31));
    EXPECT_EQ(add_tenor(ymd(2024, 1, 1), Tenor("-34791Y"), calendar, no_adj), ymd(-32767, 1, 1));
    EXPECT_EQ(add_tenor(ymd(32767, 12, 1), Tenor("30D"), calendar, no_adj), ymd(32767, 12, 31));
    // 32767-12-31 is a Sunday: modified following stays in December.
    EXPECT_EQ(add_tenor(ymd(2024, 12, 31), Tenor("30743Y"), calendar,
                        BusinessDayConvention::MODIFIED_FOLLOWING),
              ymd(32767, 12, 29));
}

// A year held in 16 bits would wrap without notice: 2024 + 70000 is 72024, which would come back
// as the plausible year 6488. The test demands an error that quotes the tenor instead.
TEST(TenorArithmeticRange, LeavingTheRangeFailsInsteadOfWrapping) {
    const HolidayCalendar calendar;
    const auto no_adj = BusinessDayConvention::NO_ADJ;
    struct Case {
        year_month_day start;
        const char* text;
        BusinessDayConvention convention;
    };
    // The rows go wrong at different stages. 30744Y and -34792Y miss the range by a single year;
    // 400000000W is 2,800,000,000 days, already too many for a 32-bit integer; the last three
    // reach a valid date and leave the range only when the convention rolls it. Modified following
    // on 32767-12-31 is not among them, because it turns back within December and succeeds.
    const std::vector<Case> cases = {
        {ymd(2024, 1, 1), "70000Y", no_adj},
        {ymd(2024, 1, 1), "-70000Y", no_adj},
        {ymd(2024, 1, 1), "30744Y", no_adj},
        {ymd(2024, 1, 1), "-34792Y", no_adj},
        {ymd(2024, 1, 1), "400000000W", no_adj},
        {ymd(2024, 1, 1), "2147483647M", no_adj},
        {ymd(2024, 1, 1), "-2147483648M", no_adj},
        {ymd(2024, 1, 1), "2147483647D", no_adj},
        {ymd(2024, 1, 1), "-2147483648D", no_adj},
        {ymd(32767, 12, 31), "1D", no_adj},
        {ymd(-32767, 1, 1), "-1D", no_adj},
        {ymd(32767, 12, 1), "1M", no_adj},
        {ymd(-32767, 1, 31), "-1M", no_adj},
        // Rolling off the first or last day: -32767-01-01 is a Saturday, 32767-12-31 a Sunday.
        {ymd(2024, 12, 31), "30743Y", BusinessDayConvention::FOLLOWING},
        {ymd(2024, 1, 1), "-34791Y", BusinessDayConvention::PRECEEDING},
        {ymd(-32767, 1, 2), "-1D", BusinessDayConvention::PRECEEDING},
    };
    for (const Case& c : cases) {
        expect_throw_message<std::runtime_error>(
            [&] { add_tenor(c.start, Tenor(c.text), calendar, c.convention); },
            std::string("Adding tenor ") + c.text +
                " leaves the supported range of years -32767 to 32767");
    }
}

TEST(TenorArithmeticRange, ScaledCopiesReportTheirText) {
    // Schedules scale a copy of a tenor, whose text then describes the original only.
    Tenor scaled("6M");
    // 420,000 months are 35,000 years, which leads to 37024. The error must still say 6M, since
    // changing a count leaves the text alone.
    scaled.months = 6 * 70000;
    expect_throw_message<std::runtime_error>(
        [&] {
            add_tenor(ymd(2024, 1, 1), scaled, HolidayCalendar{}, BusinessDayConvention::NO_ADJ);
        },
        "Adding tenor 6M leaves the supported range of years -32767 to 32767");
    // Every count takes part at once.
    Tenor mixed("1Y");
    // Years and months are applied first, then weeks and days. Thirteen months after 31 January
    // 2024 is February 2025; 30 days on from its first is 3 March, and eight more days give 11
    // March.
    mixed.months = 1;
    mixed.weeks = 1;
    mixed.days = 1;
    EXPECT_EQ(add_tenor(ymd(2024, 1, 31), mixed, HolidayCalendar{}, BusinessDayConvention::NO_ADJ),
              ymd(2025, 3, 11));
}

// ---------------------------------------------------------------------------------------------
// Context calendars, whose fields Python cannot see

TEST(EvaluationContextTest, KeyNotNameFindsTheCalendar) {
    EvaluationContext ctx(ymd(2024, 6, 3), CalibrationConfig{});
    HolidayCalendar target;
    target.name = "Y";
    target.set_holidays({ymd(2024, 6, 4)});
    // The key and the calendar's own name differ on purpose, so that a lookup by name cannot pass
    // unnoticed.
    ctx.set_calendars({{"X", target}});
    const HolidayCalendar found = ctx.get_calendar("X");
    EXPECT_EQ(found.name, "Y");
    EXPECT_EQ(found.holidays(), target.holidays());
    expect_throw_message<std::runtime_error>([&] { ctx.get_calendar("Y"); },
                                             "Could not find calendar Y in calendar map");
}

TEST(EvaluationContextTest, MergeReplacesWholeCalendarsAndKeepsOthers) {
    EvaluationContext ctx(ymd(2024, 6, 3), CalibrationConfig{});
    HolidayCalendar a;
    a.name = "A1";
    a.set_holidays({ymd(2024, 1, 1), ymd(2024, 12, 25)});
    HolidayCalendar b;
    b.name = "B";
    ctx.set_calendars({{"A", a}, {"B", b}});
    HolidayCalendar replacement;
    replacement.name = "A2";
    replacement.weekend = {date::Friday};
    // A second call merges by key: A is swapped out as a whole and B, which is not mentioned,
    // stays. The new A keeps neither the old holidays nor the default weekend, only its own
    // Friday.
    ctx.set_calendars({{"A", replacement}});
    const HolidayCalendar found = ctx.get_calendar("A");
    EXPECT_EQ(found.name, "A2");
    EXPECT_TRUE(found.holidays().empty());
    EXPECT_EQ(found.weekend, replacement.weekend);
    EXPECT_EQ(ctx.get_calendar("B").name, "B");
    EXPECT_EQ(ctx.calendars().size(), 2U);
}

TEST(EvaluationContextTest, CopiesShareNothing) {
    CalibrationConfig config(25, 1e-9);
    EvaluationContext ctx(ymd(2024, 6, 3), config);
    config.max_evaluations = 1;  // the context holds its own copy
    HolidayCalendar calendar;
    calendar.set_holidays({ymd(2024, 6, 4)});
    ctx.set_calendars({{"A", calendar}});

    HolidayCalendar returned = ctx.get_calendar("A");
    // Emptying the returned calendar must not reach the context, which has to hold its one holiday
    // still.
    returned.set_holidays({});
    EXPECT_EQ(ctx.get_calendar("A").holidays().size(), 1U);

    EvaluationContext copy = ctx;
    HolidayCalendar changed = calendar;
    changed.set_holidays({ymd(2024, 6, 4), ymd(2024, 6, 5)});
    // Here the change is made on the copied context and the original is checked; the next test
    // goes the other way.
    copy.set_calendars({{"A", changed}});
    EXPECT_EQ(copy.get_calendar("A").holidays().size(), 2U);
    copy.market_date = ymd(2025, 1, 2);
    EXPECT_EQ(ctx.get_calendar("A").holidays().size(), 1U);
    EXPECT_EQ(ctx.market_date, ymd(2024, 6, 3));

    const CalibrationConfig settings = ctx.get_calibration_config();
    // Still 25, although the caller's config was set to 1 after the context was built.
    EXPECT_EQ(settings.max_evaluations, 25);
    EXPECT_EQ(settings.tolerance, 1e-9);
}

// What the bindings rely on when they value on a copy with other threads running: setting
// calendars on the original leaves the calendar a copy already handed out intact.
TEST(EvaluationContextTest, ACopyKeepsItsCalendarsWhenTheOriginalChanges) {
    EvaluationContext ctx(ymd(2024, 6, 3), CalibrationConfig(25, 1e-9));
    HolidayCalendar calendar;
    calendar.set_holidays({ymd(2024, 6, 4)});
    ctx.set_calendars({{"A", calendar}});
    const EvaluationContext copy = ctx;
    // This is a reference into copy, not a calendar of its own, so copy has to outlive it. If both
    // contexts shared storage that was changed in place, the call below would empty the calendar
    // seen through it.
    const HolidayCalendar& held = copy.calendar_ref("A");

    // Replaces A with an empty calendar and adds B, so both kinds of change are tried. The copy
    // must show neither: its A keeps one holiday and its map one entry.
    ctx.set_calendars({{"A", HolidayCalendar{}}, {"B", calendar}});
    EXPECT_EQ(held.holidays().size(), 1U);
    EXPECT_EQ(copy.calendars().size(), 1U);
    EXPECT_TRUE(ctx.get_calendar("A").holidays().empty());
}

TEST(EvaluationContextTest, Defaults) {
    const CalibrationConfig config;
    EXPECT_EQ(config.max_evaluations, 10000);
    EXPECT_EQ(config.tolerance, 1e-6);
    const EvaluationContext ctx(ymd(2024, 6, 3), config);
    EXPECT_TRUE(ctx.calendars().empty());
    // Asking for no calendars succeeds with an empty result even on an empty context. Asking for
    // NO_HOL fails, though it is the default name of a calendar, because no calendar is registered
    // in advance.
    EXPECT_TRUE(ctx.get_calendars({}).empty());
    expect_throw_message<std::runtime_error>([&] { ctx.get_calendars({"NO_HOL"}); },
                                             "Could not find calendar NO_HOL in calendar map");
}

TEST(NoLeapYearFraction, CountsEvery29FebruaryAlsoBeforeYearOne) {
    // Python dates stop at year 1; the native years run on below it, where a count of leap
    // years must still floor its divisions (year 0 and -400 are leap, -100 is not).
    const auto leap_days = [](year_month_day start, year_month_day end) {
        int count = 0;
        for (int year = static_cast<int>(start.year()); year <= static_cast<int>(end.year());
             ++year) {
            const date::year_month_day feb29{date::year{year}, date::February, date::day{29}};
            // The 29th is built for each year and ok() discards the years that have none.
            if (feb29.ok() && start <= feb29 && feb29 <= end) {
                ++count;
            }
        }
        return count;
    };
    const std::vector<year_month_day> days = {
        ymd(-32767, 1, 1), ymd(-1601, 3, 1), ymd(-401, 12, 31), ymd(-400, 2, 29),
        ymd(-100, 2, 28),  ymd(-4, 2, 29),   ymd(-1, 6, 30),    ymd(0, 1, 1),
        ymd(0, 3, 1),      ymd(1, 1, 1),     ymd(4, 2, 29),     ymd(1900, 3, 1),
        ymd(2000, 2, 29),  ymd(2024, 1, 31), ymd(9999, 12, 31), ymd(32767, 12, 31)};
    for (const year_month_day start : days) {
        for (const year_month_day end : days) {
            // Only ordered pairs are compared, since the closed count above is defined from start
            // to end. Pairs of a date with itself remain.
            if (end < start) {
                continue;
            }
            const int span = (date::sys_days{end} - date::sys_days{start}).count();
            // Example across year 0: 30 June -1 to 1 March 0 is 245 days and contains the 29
            // February of leap year 0, so 244 / 365.0 is expected. Integer division that truncates
            // towards zero would miscount leap years below zero, as -1 / 4 gives 0 where the floor
            // is -1.
            EXPECT_EQ(Calendar::year_frac(start, end, DayCountMethod::NL_365),
                      (span - leap_days(start, end)) / 365.0)
                << start << " to " << end;
        }
    }
}

}  // namespace
