// The date and time functions run from method text. Dates are compared
// through their day, month and year so that the rows do not depend on the
// date format of the settings.
#include "language/commands/DateFunctions.h"

#include "language/commands/tests/MethodTextFixture.h"

#include "language/runtime/CodeCalls.h"

#include "framework/core/Dates.h"
#include "framework/core/ValueTextForms.h"

#include <gtest/gtest.h>

namespace {

using DateFunctionsTest = MethodTextFixture;

// Evaluate turns a failure into text of the form "error" and the number, so a row whose expression
// fails shows up as a plain mismatch.
struct Case {
    const char* expression;
    const char* expected;
};

// "d/m/y" of a date expression.
std::string Parts(const std::string& date)
{
    // The date expression is pasted in three times and so runs three times; it must give the same
    // date each time and change nothing. The numbers come without leading zeros: 1 March 2003
    // reads "1/3/2003".
    return "Value to text(Day of(" + date + "))+\"/\"+Value to text(Month of(" + date + "))+\"/\"+Value to text(Year of("
        + date + "))";
}

TEST_F(DateFunctionsTest, DateArithmeticFollowsTheCalendar)
{
    // Text dates are written month first, while the expected parts are day first. A day the target
    // month lacks is cut to that month's last day: 31 January plus one month gives 28 February in
    // 2003 and 29 in 2004. In the last row 5 October 2026 plus 14 months is 5 December 2027, and
    // five days back is 30 November.
    const Case cases[] = {
        {"Add to date(Text to date(\"1/31/2003\");0;1;0)", "28/2/2003"},
        {"Add to date(Text to date(\"1/31/2004\");0;1;0)", "29/2/2004"},
        {"Add to date(Text to date(\"1/15/2003\");0;-1;0)", "15/12/2002"},
        {"Add to date(Text to date(\"1/15/2003\");0;-13;0)", "15/12/2001"},
        {"Add to date(Text to date(\"2/28/2004\");0;0;1)", "29/2/2004"},
        {"Add to date(Text to date(\"2/28/2003\");0;0;1)", "1/3/2003"},
        {"Add to date(Text to date(\"12/31/1999\");0;0;1)", "1/1/2000"},
        {"Add to date(Text to date(\"2/29/2004\");1;0;0)", "28/2/2005"},
        {"Add to date(Text to date(\"3/1/2000\");0;0;-1)", "29/2/2000"},
        {"Add to date(Text to date(\"3/1/1900\");0;0;-1)", "28/2/1900"},
        {"Add to date(Text to date(\"10/5/2026\");0;14;-5)", "30/11/2027"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Evaluate(Parts(c.expression)), c.expected) << c.expression;
    // A year 0 is the null date.
    const VDateRecord null = AddToDate(VDateRecord{5, 3, 1}, -1, 0, 0);
    // The null date has all three parts 0, so one sum checks them together.
    EXPECT_EQ(null.day + null.month + null.year, 0);
    // Months carry into the year: 26 months back from year 2 lands in year 0, which gives the null
    // date too.
    const VDateRecord back = AddToDate(VDateRecord{5, 3, 2}, 0, -26, 0);
    EXPECT_EQ(back.day + back.month + back.year, 0);
    // The days between two dates, across a leap day.
    EXPECT_EQ(Evaluate("Text to date(\"3/1/2024\")-Text to date(\"2/1/2024\")"), "29");
    // 15 December is day 349 of 2026, which is no leap year, and 1 January is day 1: 349 - 1 =
    // 348.
    EXPECT_EQ(Evaluate("Text to date(\"12/15/2026\")-Text to date(\"1/1/2026\")"), "348");
}

TEST_F(DateFunctionsTest, PartsOfDatesAndTimes)
{
    // Day number counts from Sunday as 1, so Tuesday 15 December 2026 is 3 and Friday 1 January
    // 1904 is 6; the null date answers 2. A time may pass 24 hours and keeps its hours, and adding
    // 0 turns it into its seconds: 3600 + 30 = 3630.
    const Case cases[] = {
        {"Day of(Text to date(\"12/15/2026\"))", "15"},
        {"Month of(Text to date(\"12/15/2026\"))", "12"},
        {"Year of(Text to date(\"12/15/2026\"))", "2026"},
        {"Day number(Text to date(\"12/15/2026\"))", "3"},
        {"Day number(Text to date(\"1/1/1904\"))", "6"},
        {"Day number(Text to date(\"2/29/2000\"))", "3"},
        {"Day number(Text to date(\"\"))", "2"},
        {"Time to text(Text to time(\"13:05:09\"))", "13:05:09"},
        {"Time to text(Text to time(\"25:01:01\"))", "25:01:01"},
        {"Text to time(\"01:00:30\")+0", "3630"},
        {"Value to text(Text to time(\"02:03:04\"))", "02:03:04"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Evaluate(c.expression), c.expected) << c.expression;
}

TEST_F(DateFunctionsTest, TheClockIsTodays)
{
    // The clock is read on both sides of the run, since its exact moment is unknown.
    const VLocalDateTime before = GetLocalDateTimeNow();
    ASSERT_EQ(Run({"d:=Current date", "t:=Current time()", "y:=Year of(d)", "m:=Month of(d)", "n:=Day of(d)"}), 0);
    const VLocalDateTime after = GetLocalDateTimeNow();
    // The date parts are compared just when the day did not change meanwhile; across midnight
    // either date could be right.
    if (before.day == after.day) {
        EXPECT_EQ(Text("y"), std::to_string(after.year));
        EXPECT_EQ(Text("m"), std::to_string(after.month));
        EXPECT_EQ(Text("n"), std::to_string(after.day));
    }
    ValueCell time;
    ASSERT_TRUE(Value("t", &time));
    // The type is checked before the raw long is read from the cell, because the same bytes mean
    // something else in another type. For a time they hold seconds since midnight.
    ASSERT_EQ(CellType(&time), kCellTime);
    const int32_t seconds = CellLong(&time, kCellValueOffset);
    EXPECT_GE(seconds, before.hour * 3600 + before.minute * 60 + before.second - 1);
    EXPECT_LE(seconds, after.hour * 3600 + after.minute * 60 + after.second + 1);
}

TEST_F(DateFunctionsTest, TheDefaultCenturyPlacesTwoDigitYears)
{
    // With century 19 and the pivot 50, 49 lies below the pivot and goes to the next century,
    // 2049, while 51 stays in 1951.
    ASSERT_EQ(Run({"Set default century(19;50)", "a:=Year of(Text to date(\"1/2/49\"))",
                  "b:=Year of(Text to date(\"1/2/51\"))"}),
        0);
    EXPECT_EQ(Text("a"), "2049");
    EXPECT_EQ(Text("b"), "1951");
    // The setting outlasts the method run, so it is cleared here to keep it from changing how
    // other tests read two-digit years.
    ClearDefaultCentury();
}

// Wrong types and counts of arguments are refused by the argument walk
// with its errors, before the function runs.
TEST_F(DateFunctionsTest, WrongArgumentsAreRefused)
{
    const struct {
        const char* expression;
        int16_t error;
    } cases[] = {
        {"Day of(5)", kErrArgumentNotExpected},   // a number for a date
        {"Add to date(Current date;1)", kErrArgumentNotExpected},   // too few arguments
        {"Year of", kErrCommandNeedsArguments},   // no argument list
    };
    for (const auto& c : cases)
        EXPECT_EQ(Evaluate(c.expression), "error " + std::to_string(c.error)) << c.expression;
}

} // namespace
