/*
 * Checks date arithmetic on a clock that counts seconds from the start of 1904, date texts built
 * from the international settings, and script variables. The settings and script variables are
 * shared state, so the tests that change them put the defaults back before ending.
 */
#include "platform/toolbox/TbIntl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Converts a length-prefixed string: the first byte is the count and the text starts after it.
std::string Text(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

TEST(TbIntlTest, ClockStartsOnFirstJanuary1904)
{
    struct Case {
        TbDateTimeRecord date;
        int64_t seconds;
    };
    // The 1970 row is 66 years with 17 leap days: 24107 days times 86400 seconds. Dates before
    // 1904 give negative counts.
    const Case cases[] = {
        {{1904, 1, 1, 0, 0, 0, 0}, 0},
        {{1904, 1, 2, 0, 0, 0, 0}, 86400},
        {{1970, 1, 1, 0, 0, 0, 0}, 2082844800LL},
        {{2000, 3, 1, 12, 30, 15, 0}, 3034758615LL},
        {{1903, 12, 31, 0, 0, 0, 0}, -86400},
        {{2004, 13, 1, 0, 0, 0, 0}, 3187382400LL},   // month 13 is January 2005
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TbLongDateToSeconds(c.date), c.seconds) << c.date.year << "-" << c.date.month;
        TbDateTimeRecord back{};
        TbLongSecondsToDate(c.seconds, &back);
        TbDateTimeRecord expected{};
        // The expected date also goes through seconds, because month 13 of 2004 comes back as
        // January 2005 and not as written.
        TbLongSecondsToDate(TbLongDateToSeconds(c.date), &expected);
        EXPECT_EQ(back.year, expected.year);
        EXPECT_EQ(back.month, expected.month);
        EXPECT_EQ(back.day, expected.day);
    }
    TbDateTimeRecord date{};
    TbSecondsToDate(0, &date);
    EXPECT_EQ(date.year, 1904);
    // Days of the week count from Sunday as 1, so Friday is 6.
    EXPECT_EQ(date.dayOfWeek, 6) << "1 January 1904 was a Friday";
    TbLongSecondsToDate(TbLongDateToSeconds({2000, 1, 1, 0, 0, 0, 0}), &date);
    EXPECT_EQ(date.dayOfWeek, 7) << "1 January 2000 was a Saturday";
    // This value exceeds the signed 32-bit maximum of 2147483647, so the short form has to be
    // unsigned.
    EXPECT_EQ(TbDateToSeconds({2000, 3, 1, 12, 30, 15, 0}), 3034758615u);
}

TEST(TbIntlTest, DateTextsFollowTheSettings)
{
    int64_t seconds = TbLongDateToSeconds({2004, 1, 5, 0, 0, 0, 0});
    unsigned char text[256];
    TbDateString(seconds, kTbShortDate, text);
    EXPECT_EQ(Text(text), "1/5/04");
    TbDateString(seconds, kTbLongDate, text);
    EXPECT_EQ(Text(text), "Monday, January 5, 2004");
    TbDateString(seconds, kTbAbbrevDate, text);
    EXPECT_EQ(Text(text), "Mon, Jan 5, 2004");

    // Starts from the US settings and changes two fields; the year stays at two digits and the
    // numbers stay unpadded.
    TbIntlSettings german = TbUsEnglishIntlSettings();
    german.dateOrder = kTbDateOrderDMY;
    german.dateSeparator = '.';
    TbSetIntlResource(&german);
    TbDateString(seconds, kTbShortDate, text);
    EXPECT_EQ(Text(text), "5.1.04");
    TbSetIntlResource(nullptr);
    EXPECT_EQ(TbGetIntlResource().dateSeparator, '/');
}

TEST(TbIntlTest, ScriptVariablesDefaultToTheRomanScript)
{
    EXPECT_EQ(TbGetScriptVariable(kTbScriptSysScript), 0);
    TbSetScriptVariable(kTbScriptSysScript, 1);
    EXPECT_EQ(TbGetScriptVariable(kTbScriptSysScript), 1);
    TbSetScriptVariable(kTbScriptSysScript, 0);
    // An unknown selector reads as 0.
    EXPECT_EQ(TbGetScriptVariable(-4), 0);
}

} // namespace
