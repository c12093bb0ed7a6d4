/*
 * Holds string constants for tenors, holiday calendars, weekdays and the two date functions, with
 * no logic of its own. The two function texts open with a line break and indentation that belong
 * to the string, so reformatting them changes what callers compare. The calendar texts share one
 * numbering of weekdays, 0 for Sunday, which differs from Python's date.weekday(), where Monday is
 * 0.
 */
#pragma once
// The help() texts of the date submodule: one source, which the type stubs copy
// (stubs/sync_docstrings.py). Units and conventions are stated where a caller needs them.

namespace tarnbeck::docs {

// The two function texts the module has always carried, typo included (callers compare them),
// then what they leave out.
constexpr const char* kAddTenor = R"(
        Add a Tenor to a sepcific date
    
The date moved by the tenor's years and months (the day kept: a day the new month
cannot hold runs into the next month, so 31 January + 1M is 2 or 3 March), then by its
weeks and days, then rolled by bdc on calendar. RuntimeError when the calendar has no
business day to roll to; OverflowError naming the result when it is outside years 1 to
9999.)";

// The February rule matters in 30/360 counting: from 30 August 2024 to 28 February 2025 the end
// counts as the 30th, giving 180 / 360 = 0.5 rather than 178 / 360.
constexpr const char* kYearFrac = R"(
        Compute the year frac between two dates
    
Years from start to end under dcm (negative when end is before start); ValueError
for a day count that is no member. Under THIRTY_E_360_ISDA an end on the last of
February counts as the 30th: bills and bonds keep it when it is their maturity date.)";

constexpr const char* kTenor =
    R"(A signed length of time: an optional minus sign, decimal digits and one unit letter,
Y, M, W or D in either case ("3M", "-1Y", "2W", "10D"). Counts are never normalised
(12M stays twelve months); tenors are equal when their counts are: Tenor("6m") ==
Tenor("06M"), Tenor("12M") != Tenor("1Y"). Pickles, copies; repr is the call that builds it.)";

// The two errors separate bad syntax from a bad size: "3X" is no tenor at all, while "3000000000D"
// has the right form but its count exceeds 2147483647.
constexpr const char* kTenorInit =
    R"(ValueError "<text> can't be parsed into a valid tenor" for any other text;
IndexError "stoi argument out of range" for a count outside 32 bits.)";

constexpr const char* kHolidayCalendar =
    R"(Weekend days plus dated holidays; every other day is a business day. Calendars compare
equal when they have the same name and close on the same days, print as the call that
rebuilds them, and pickle and copy.)";

constexpr const char* kHolidayCalendarDefault =
    R"(The weekend-only calendar "NO_HOL": a Saturday-Sunday weekend, no holidays.)";

constexpr const char* kHolidayCalendarNamed =
    R"(A calendar named name closed on holidays (any iterable of datetime.date) and on the
weekend days (Weekday members or ints, 0 = Sunday to 6 = Saturday).)";

// docs_rates.hpp defines a constant of this name in the same namespace, so one source file cannot
// include both headers.
constexpr const char* kCalendarName = "The calendar's name.";
constexpr const char* kCalendarHolidays = "The holidays, sorted, each date once.";
constexpr const char* kCalendarWeekend = "The weekend days, as Weekday members.";

constexpr const char* kWeekday =
    "Days of the week as a calendar's weekend counts them: SUNDAY 0 to SATURDAY 6.";

// The result covers only the years asked for, so the span must reach the last payment date to be
// rolled.
constexpr const char* kMarketCalendar =
    R"(Holiday calendar of "US" (SIFMA), "UK" (England and Wales) or "TARGET" for the years
start_year to end_year, both included, from the optional holidays package
(tarnbeck[holidays], else ImportError); ValueError for a span the package does not cover.)";

}  // namespace tarnbeck::docs
