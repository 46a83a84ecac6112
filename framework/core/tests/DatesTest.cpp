/*
 * Checks the date and time routines together with the keyboard and mouse queries that read toolbox
 * state. Most tests run a table of cases: they set the date order or century window, call a
 * routine that fills a Pascal string or a record, and compare the result as plain text. The
 * international settings, century window, digit zero and input state are shared by the whole
 * process, so the fixture resets them before and after each test. Texts are also read back through
 * the parsers, which ties the writing and reading rules to each other.
 */
#include "framework/core/Dates.h"

#include "framework/core/VValue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbPort.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace DatesTest_local {

namespace {

std::string Text(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Builds the Pascal string argument the parsers take. The length is kept in one byte, so the text
// must not exceed 255 bytes; the bytes after the text stay uninitialised.
struct PString {
    explicit PString(const char* text)
    {
        bytes[0] = uint8_t(std::strlen(text));
        std::memcpy(bytes + 1, text, bytes[0]);
    }
    unsigned char bytes[256];
};

// Writes day/month/year unpadded and independent of the settings under test, so expected values in
// the tables read the same for each date order.
std::string DateText(const VDateRecord& d)
{
    return std::to_string(d.day) + "/" + std::to_string(d.month) + "/" + std::to_string(d.year);
}

// Every test starts from the U.S. settings, the toolbox clock's century
// window (base 1900, pivot 30) and a neutral keyboard and mouse.
class DatesTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Run on both sides of a test, so neither settings left by an earlier test nor a failed check
    // in this one can affect the next. The script variable is not covered here; a test that
    // changes it has to restore it.
    static void Reset()
    {
        TbSetIntlResource(nullptr);
        TbResetInputState();
        ClearDefaultCentury();
        SetDateConversionSwitch(false);
        SetDigitZeroChar('0');
    }
    // Starts from the U.S. settings and changes just the order and separator, so month and weekday
    // names stay English.
    static void UseOrder(uint8_t order, unsigned char separator)
    {
        TbIntlSettings settings = TbUsEnglishIntlSettings();
        settings.dateOrder = order;
        settings.dateSeparator = separator;
        TbSetIntlResource(&settings);
    }
};

// --- key and mouse state ---

TEST_F(DatesTest, KeyAndMouseQuestionsReadTheToolboxState)
{
    EXPECT_FALSE(IsMouseButtonDown());
    EXPECT_FALSE(IsShiftKeyDown());
    EXPECT_FALSE(IsOptionKeyDown());
    EXPECT_FALSE(IsControlKeyDown());
    EXPECT_FALSE(IsCapsLockOn());

    TbSetButtonDown(kTbRightButton, true);
    EXPECT_TRUE(IsMouseButtonDown()) << "the right button counts too";
    TbSetButtonDown(kTbRightButton, false);
    TbSetKeyDown(kTbVirtualKeyShift, true);
    TbSetKeyDown(kTbVirtualKeyAlt, true);
    TbSetKeyDown(kTbVirtualKeyControl, true);
    TbSetKeyToggled(kTbVirtualKeyCapsLock, true);
    EXPECT_TRUE(IsShiftKeyDown());
    EXPECT_TRUE(IsOptionKeyDown());
    EXPECT_TRUE(IsControlKeyDown());
    EXPECT_TRUE(IsCapsLockOn());

    TbPortRecord port{};
    TbOpenPort(&port);
    // The second port is opened after the first, so the check on the current port cannot pass
    // merely because port was opened last.
    TbPortRecord other{};
    TbOpenPort(&other);
    // Point lists the vertical coordinate first: 10 is v and 20 is h.
    TbSetMouseLocation(Point{10, 20});
    TbSetButtonDown(kTbLeftButton, true);
    Point where{};
    EXPECT_TRUE(GetMouseAndButton(&port, &where));
    EXPECT_EQ(TbGetPort(), &port) << "the port given becomes current";
    EXPECT_EQ(where.v, 10);
    EXPECT_EQ(where.h, 20);
    TbSetButtonDown(kTbLeftButton, false);
    IsMouseButtonDown();
    // Null is accepted for both the port and the point; the call still answers for the button.
    EXPECT_FALSE(GetMouseAndButtonB(nullptr, nullptr));
    TbClosePort(&other);
    TbClosePort(&port);
}

TEST_F(DatesTest, ControlClickIsAMouseDownWithTheControlModifier)
{
    struct Case {
        int16_t what;
        uint16_t modifiers;
        bool expected;
    };
    // Further modifiers do not matter as long as the control bit is set, but the event must be a
    // mouse down.
    const Case cases[] = {
        {kTbMouseDownEvent, kTbControlKeyModifier, true},
        {kTbMouseDownEvent, kTbControlKeyModifier | kTbShiftKeyModifier, true},
        {kTbMouseDownEvent, kTbShiftKeyModifier, false},
        {kTbMouseUpEvent, kTbControlKeyModifier, false},
        {kTbKeyDownEvent, kTbControlKeyModifier, false},
    };
    for (const Case& c : cases) {
        TbEventRecord event{};
        event.what = c.what;
        event.modifiers = c.modifiers;
        EXPECT_EQ(IsControlClick(event), c.expected) << "kind " << c.what << " modifiers " << c.modifiers;
    }
}

// --- date values ---

TEST_F(DatesTest, DatesCompareByTheirKey)
{
    const VDateRecord a{31, 12, 1999};
    const VDateRecord b{1, 1, 2000};
    // The key is day + 100 * month + 10000 * year, here 19991231. The year weighs most, so the
    // last day of 1999 sorts before 20000101, though its day and month are larger.
    EXPECT_EQ(DateKey(a), 31 + 1200 + 19990000);
    EXPECT_TRUE(DateBefore(a, b));
    EXPECT_FALSE(DateBefore(b, a));
    EXPECT_TRUE(DateAfter(b, a));
    EXPECT_TRUE(DateOnOrBefore(a, a));
    EXPECT_TRUE(DateOnOrBefore(a, b));
    EXPECT_FALSE(DateOnOrBefore(b, a));
    EXPECT_TRUE(DateGreaterOrEqual(b, a));
    EXPECT_TRUE(DatesEqual(a, a));
    EXPECT_FALSE(DatesEqual(a, b));
    // A date is null when all three fields are 0; a year alone is enough to make it not null.
    EXPECT_TRUE(IsNullDate({0, 0, 0}));
    EXPECT_FALSE(IsNullDate({0, 0, 1}));
    EXPECT_TRUE(IsCompleteDate(a));
    EXPECT_FALSE(IsCompleteDate({0, 5, 2004}));
    // A -1 in the pattern matches any value of that field, so this one asks for December of any
    // year.
    EXPECT_TRUE(DateMatchesPattern({-1, 12, -1}, a));
    EXPECT_FALSE(DateMatchesPattern({-1, 11, -1}, a));
    EXPECT_TRUE(DateMatchesPattern({-1, -1, -1}, b));
}

TEST_F(DatesTest, ValidDates)
{
    struct Case {
        VDateRecord date;
        bool valid;
    };
    // The null date counts as valid, while a zero day in an otherwise filled date does not. 1900
    // is no leap year, being divisible by 100 but not by 400; 2000 is one. The last accepted year
    // is 22000.
    const Case cases[] = {
        {{0, 0, 0}, true},
        {{29, 2, 1900}, false},
        {{29, 2, 2000}, true},
        {{29, 2, 2004}, true},
        {{29, 2, 2003}, false},
        {{31, 4, 2004}, false},
        {{30, 4, 2004}, true},
        {{31, 12, 22000}, true},
        {{1, 1, 22001}, false},
        {{1, 13, 2004}, false},
        {{0, 1, 2004}, false},
        {{1, 1, -1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidDate(c.date), c.valid) << DateText(c.date);
}

TEST_F(DatesTest, DayCountsOfTheToolboxClock)
{
    // Both record forms must give the same day numbers, counted from 0 on 1 January 1904. The 96
    // years to 2000 hold 24 leap days: 96 * 365 + 24 = 35064. Adding 59, the 31 days of January
    // and 28 of February, lands on 29 February.
    for (bool shortRecords : {false, true}) {
        SetDateConversionSwitch(shortRecords);
        double days = -1;
        DateToDays({1, 1, 1904}, &days);
        EXPECT_EQ(days, 0.0);
        DateToDays({2, 1, 1904}, &days);
        EXPECT_EQ(days, 1.0);
        DateToDays({1, 1, 2000}, &days);
        EXPECT_EQ(days, 35064.0);
        VDateRecord back{};
        DaysToDate(35064.0 + 59, &back);
        EXPECT_EQ(DateText(back), "29/2/2000") << "short records " << shortRecords;
    }
    SetDateConversionSwitch(false);
    double days = 0;
    DateToDays({1, 1, 1800}, &days);
    VDateRecord back{};
    DaysToDate(days, &back);
    EXPECT_EQ(DateText(back), "1/1/1800") << "long records reach before 1904";
}

TEST_F(DatesTest, PackedDates)
{
    // The day sits above bit 11, the month in the four bits from bit 7, and the low seven bits
    // hold the year counted from 1920, so 2004 gives 84.
    EXPECT_EQ(PackDate16({31, 12, 2004}), 31 * 2048 + 12 * 128 + 84);
    EXPECT_EQ(PackDate16({1, 1, 2000}), 1 * 2048 + 1 * 128 + 80);
    // Today's value depends on the clock, so just the ranges of the day and month fields are
    // checked.
    uint16_t today = PackTodayDate16();
    EXPECT_GE(today >> 11, 1);
    EXPECT_LE((today >> 7) & 0xF, 12);
}

// --- text ---

TEST_F(DatesTest, FormatDateByKindAndSettings)
{
    struct Case {
        VDateRecord date;
        int16_t kind;
        uint8_t order;
        unsigned char separator;
        const char* expected;
    };
    // Kind 0 pads day and month and shortens the year to two digits when it lies in the century
    // window; kind 1 does not pad. Kinds 7 and 15 write the year in full even inside the window.
    // Kinds 2 and 6 abbreviate the names, 3 and 5 spell them out, and 8 gives the ISO form
    // whatever the order.
    const Case cases[] = {
        {{5, 1, 2004}, 0, kTbDateOrderMDY, '/', "01/05/04"},
        {{5, 1, 1929}, 0, kTbDateOrderMDY, '/', "01/05/1929"},   // outside the window 1930..2029
        {{5, 1, 2029}, 0, kTbDateOrderMDY, '/', "01/05/29"},
        {{5, 1, 2030}, 4, kTbDateOrderMDY, '/', "01/05/2030"},
        {{5, 1, 2004}, 7, kTbDateOrderMDY, '/', "01/05/2004"},
        {{5, 1, 2004}, 15, kTbDateOrderMDY, '/', "01/05/2004"},
        {{5, 1, 2004}, 0, kTbDateOrderDMY, '.', "05.01.04"},
        {{5, 1, 2004}, 0, kTbDateOrderYMD, '-', "04-01-05"},
        {{5, 1, 2004}, 0, kTbDateOrderMYD, '/', "01/04/05"},
        {{5, 1, 2004}, 0, kTbDateOrderDYM, '/', "05/04/01"},
        {{5, 1, 2004}, 0, kTbDateOrderYDM, '/', "04/05/01"},
        {{0, 0, 0}, 0, kTbDateOrderMDY, '/', "00/00/00"},
        {{0, 0, 0}, 3, kTbDateOrderDMY, '.', "00.00.00"},
        {{5, 1, 2004}, 8, kTbDateOrderMDY, '/', "2004-01-05T00:00:00"},
        {{5, 1, 2004}, 1, kTbDateOrderMDY, '/', "1/5/04"},
        {{5, 1, 2004}, 2, kTbDateOrderMDY, '/', "Mon, Jan 5, 2004"},
        {{5, 1, 2004}, 3, kTbDateOrderMDY, '/', "Monday, January 5, 2004"},
        {{5, 1, 2004}, 5, kTbDateOrderMDY, '/', "Monday, January 5, 2004"},
        {{5, 1, 2004}, 6, kTbDateOrderMDY, '/', "Mon, Jan 5, 2004"},
        {{5, 1, 12004}, 3, kTbDateOrderMDY, '/', "Monday, January 5, 12004"},
    };
    for (const Case& c : cases) {
        UseOrder(c.order, c.separator);
        unsigned char text[256];
        FormatDate(c.date, text, c.kind);
        EXPECT_EQ(Text(text), c.expected) << DateText(c.date) << " kind " << c.kind;
    }
}

TEST_F(DatesTest, CenturyWindowOfTheCommandLibrary)
{
    // Century 20 gives the base 2000, and pivot 50 starts the window at 2050. A two-digit 50 is
    // therefore 2050, while 49 lies below the pivot and moves on a century to 2149. FormatDate has
    // to write 2049 in full, since "49" would read back as 2149.
    SetDefaultCentury(20, 50);
    int32_t base = 0;
    int32_t pivot = 0;
    GetCenturyWindow(&base, &pivot);
    EXPECT_EQ(base, 2000);
    EXPECT_EQ(pivot, 50);
    unsigned char text[256];
    FormatDate({5, 1, 2049}, text, 0);
    EXPECT_EQ(Text(text), "01/05/2049") << "below the window 2050..2149";
    VDateRecord date{};
    TextToDate(PString("1/5/49").bytes, &date);
    EXPECT_EQ(DateText(date), "5/1/2149");
    TextToDate(PString("1/5/50").bytes, &date);
    EXPECT_EQ(DateText(date), "5/1/2050");
}

// "juin" and "juillet" share their first three letters, so a plain cut would give "jui" for both
// months. The short form must yield "jun" and "jul" instead.
TEST_F(DatesTest, AbbreviatedJuneAndJulyAreToldApart)
{
    TbIntlSettings french = TbUsEnglishIntlSettings();
    const char* months[12] = {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août",
        "septembre", "octobre", "novembre", "décembre"};
    for (int i = 0; i < 12; ++i) {
        // The length byte counts bytes, not characters, so accented names may count more than
        // their letters.
        french.monthNames[i][0] = uint8_t(std::strlen(months[i]));
        std::memcpy(french.monthNames[i] + 1, months[i], french.monthNames[i][0]);
    }
    TbSetIntlResource(&french);
    unsigned char text[256];
    FormatDate({7, 6, 2004}, text, 2);
    EXPECT_EQ(Text(text), "Mon, jun 7, 2004");
    FormatDate({7, 7, 2004}, text, 2);
    EXPECT_EQ(Text(text), "Wed, jul 7, 2004");
    FormatDate({7, 7, 2004}, text, 3);
    EXPECT_EQ(Text(text), "Wednesday, juillet 7, 2004") << "the long form has no abbreviation to fix";
}

TEST_F(DatesTest, EnglishLongDates)
{
    unsigned char text[256];
    EnglishLongDate(text, YearMonthDay{2004, 1, 5}, true);
    EXPECT_EQ(Text(text), "January 5, 2004");
    // The short form keeps up to four letters of the month, hence "Sept" here and "Janu" below.
    EnglishLongDate(text, YearMonthDay{2004, 9, 30}, false);
    EXPECT_EQ(Text(text), "Sept 30, 2004");
    // With the system script set to 1, kinds 5 and 6 switch to the English form without a weekday;
    // under the default script the same kinds write one.
    TbSetScriptVariable(kTbScriptSysScript, 1);
    FormatDate({5, 1, 2004}, text, 5);
    EXPECT_EQ(Text(text), "January 5, 2004");
    FormatDate({5, 1, 2004}, text, 6);
    EXPECT_EQ(Text(text), "Janu 5, 2004");
    // The fixture's reset leaves this variable alone, so it is put back here for the tests that
    // follow.
    TbSetScriptVariable(kTbScriptSysScript, 0);
}

TEST_F(DatesTest, TextToDateByTheSettings)
{
    struct Case {
        const char* text;
        uint8_t order;
        const char* expected;
    };
    // The parser takes three numbers in the order of the settings and accepts other characters
    // between them, even though the separator is set to a slash. With fewer than three numbers, or
    // a zero month, the result is the null date. Two-digit years go through the window, so 29
    // becomes 2029 and 30 becomes 1930. An oversized year stops at 32767, and ISO text is read as
    // year, month, day despite the MDY order.
    const Case cases[] = {
        {"1/2/29", kTbDateOrderMDY, "2/1/2029"},
        {"1/2/30", kTbDateOrderMDY, "2/1/1930"},
        {"0/0/0", kTbDateOrderMDY, "0/0/0"},
        {"12/25", kTbDateOrderMDY, "0/0/0"},
        {"12/25/2004", kTbDateOrderMDY, "25/12/2004"},
        {"on 12.25.2004!", kTbDateOrderMDY, "25/12/2004"},
        {"25.12.2004", kTbDateOrderDMY, "25/12/2004"},
        {"2004-12-25", kTbDateOrderYMD, "25/12/2004"},
        {"12 2004 25", kTbDateOrderMYD, "25/12/2004"},
        {"25 2004 12", kTbDateOrderDYM, "25/12/2004"},
        {"2004 25 12", kTbDateOrderYDM, "25/12/2004"},
        {"0/5/2004", kTbDateOrderMDY, "0/0/0"},
        {"31/2/2004", kTbDateOrderDMY, "31/2/2004"},   // not validated here
        {"2004-12-25T10:00:00", kTbDateOrderMDY, "25/12/2004"},
        {"", kTbDateOrderMDY, "0/0/0"},
        {"1/2/99999999999999999999999", kTbDateOrderMDY, "2/1/32767"},
    };
    for (const Case& c : cases) {
        UseOrder(c.order, '/');
        // A start value that no case expects shows that the null date was written and not just
        // left in place.
        VDateRecord date{9, 9, 9};
        TextToDate(PString(c.text).bytes, &date);
        EXPECT_EQ(DateText(date), c.expected) << c.text << " order " << int(c.order);
    }
}

TEST_F(DatesTest, DatesReadBackWhatTheyWrite)
{
    for (uint8_t order = 0; order < 6; ++order) {
        UseOrder(order, '/');
        // 2004 and 1999 are inside the window and make the trip with two digits; 1850 is outside
        // and survives because it is written with four.
        for (VDateRecord date : {VDateRecord{5, 1, 2004}, VDateRecord{31, 12, 1999}, VDateRecord{1, 7, 1850}}) {
            unsigned char text[256];
            FormatDate(date, text, 0);
            VDateRecord back{};
            TextToDate(text, &back);
            EXPECT_TRUE(DatesEqual(back, date)) << Text(text) << " order " << int(order) << " read "
                                                << DateText(back);
        }
    }
}

TEST_F(DatesTest, FormatTimeByKind)
{
    struct Case {
        int32_t seconds;
        int16_t kind;
        const char* expected;
    };
    // Kind 0 lets hours run past 24: 90061 is 25 * 3600 + 61. In words, zero hours and minutes are
    // dropped but zero seconds stay, in the singular. Kind 5 uses the 12-hour clock, where hour 0
    // and hour 12 both show as 12, and 47700 = 13 * 3600 + 900 becomes 1:15 PM.
    const Case cases[] = {
        {90061, 0, "25:01:01"},
        {3723, 1, "01:02:03"},
        {3723, 2, "01:02"},
        {3661, 3, "1 hour 1 minute 1 second"},
        {7322, 3, "2 hours 2 minutes 2 seconds"},
        {59, 3, "59 seconds"},
        {3600, 3, "1 hour 0 second"},
        {3720, 4, "1 hour 2 minutes "},   // the words carry their own spacing
        {60, 4, "1 minute "},
        {0, 5, "12:00 AM"},
        {43200, 5, "12:00 PM"},
        {47700, 5, "1:15 PM"},
        {90000, 5, "1:00 AM"},   // hours modulo 24
        {5, 6, "0000-00-00T00:00:05"},
        {3723, 9, "1:2:3"},      // unlisted kinds: not padded
        {-3723, 0, "-01:02:03"},
    };
    for (const Case& c : cases) {
        unsigned char text[256];
        FormatTime(c.seconds, text, c.kind);
        EXPECT_EQ(Text(text), c.expected) << c.seconds << " kind " << c.kind;
    }
}

TEST_F(DatesTest, TextToTimeReadsHoursMinutesSecondsAndTheHalfDay)
{
    struct Case {
        const char* text;
        int32_t seconds;
        bool valid;
    };
    // Minutes or seconds of 60 and above clear the flag, yet the sum is still delivered: 10:75
    // gives 36000 + 4500 = 40500. Hours have no such limit, so 25:01:01 is valid. A lone number is
    // hours, text without digits is a valid 0, and a single "a" is enough to turn 12 into hour 0.
    const Case cases[] = {
        {"12:30 a", 1800, true},
        {"12:30 AM", 1800, true},
        {"1:15 pm", 47700, true},
        {"1:15 PM", 47700, true},
        {"12:30 pm", 45000, true},    // noon stays noon
        {"12:30", 45000, true},
        {"10:75", 40500, false},
        {"10:15:60", 36960, false},
        {"25:01:01", 90061, true},
        {"7", 25200, true},
        {"", 0, true},
        {"nothing", 0, true},
        {"0000-00-00T01:02:03", 3723, true},
    };
    for (const Case& c : cases) {
        int32_t seconds = -1;
        TextToTime(PString(c.text).bytes, &seconds);
        EXPECT_EQ(seconds, c.seconds) << c.text;
        // The flag is a global that reports on the latest TextToTime call, so it is read before
        // the next case runs.
        EXPECT_EQ(TimeValidFlag, c.valid) << c.text;
    }
}

TEST_F(DatesTest, IsoFormBothWays)
{
    struct Case {
        VDateRecord date;
        int32_t seconds;
        const char* text;
    };
    // The year is padded to four digits, as in 0999, and 86399 is the last second of a day.
    const Case cases[] = {
        {{5, 1, 2004}, 0, "2004-01-05T00:00:00"},
        {{5, 1, 2004}, 5, "2004-01-05T00:00:05"},
        {{31, 12, 999}, 86399, "0999-12-31T23:59:59"},
    };
    for (const Case& c : cases) {
        unsigned char text[256];
        FormatISODateTime(c.date, text, c.seconds);
        EXPECT_EQ(Text(text), c.text);
        VDateRecord date{};
        int32_t seconds = -1;
        EXPECT_TRUE(ParseISODateTime(text, &date, &seconds)) << c.text;
        EXPECT_TRUE(DatesEqual(date, c.date)) << c.text;
        EXPECT_EQ(seconds, c.seconds) << c.text;
    }
    unsigned char text[256];
    FormatISODateTime({1, 1, 12004}, text, 90000);
    EXPECT_EQ(Text(text), "2004-01-01T01:00:00") << "year modulo 10000, hours modulo 24";

    // The form is matched strictly: one digit too few, a space for the T, slashes for dashes, a
    // letter among the digits, and one digit too many.
    for (const char* bad : {"2004-01-05T00:00:0", "2004-01-05 00:00:00", "2004/01/05T00:00:00",
             "2004-01-05T00:00:0x", "2004-01-05T00:00:000"}) {
        // Both outputs start out nonzero, so the checks prove that a failed parse clears them.
        VDateRecord date{1, 1, 1};
        int32_t seconds = 7;
        EXPECT_FALSE(ParseISODateTime(PString(bad).bytes, &date, &seconds)) << bad;
        EXPECT_TRUE(IsNullDate(date)) << bad;
        EXPECT_EQ(seconds, 0) << bad;
    }
    VDateRecord date{};
    int32_t seconds = 0;
    // The form is matched but the values are taken as they come, so a caller that needs a real
    // date has to check it separately.
    EXPECT_TRUE(ParseISODateTime(PString("2004-99-05T99:00:00").bytes, &date, &seconds))
        << "no range checks";
    EXPECT_EQ(date.month, 99);
    EXPECT_EQ(seconds, 99 * 3600);
}

TEST_F(DatesTest, DigitsStartAtTheDigitZeroCharacter)
{
    // Digit n is written as this character plus n, so 1 becomes 0xB1. The parser uses the same
    // base, and the text reads back as 3720, not 3723, because kind 2 leaves out the seconds.
    SetDigitZeroChar(0xB0);
    unsigned char text[256];
    FormatTime(3723, text, 2);
    const unsigned char expected[] = {0xB0, 0xB1, ':', 0xB0, 0xB2};
    EXPECT_EQ(Text(text), std::string(reinterpret_cast<const char*>(expected), 5));
    int32_t seconds = 0;
    TextToTime(text, &seconds);
    EXPECT_EQ(seconds, 3720);
    SetDigitZeroChar('0');
}

TEST_F(DatesTest, TimeWordsHaveBuiltInDefaults)
{
    unsigned char word[256];
    GetTimeWord(kTimeWordSeparator, word);
    EXPECT_EQ(Text(word), ":");
    GetTimeWord(kTimeWordMorning, word);
    // The leading space belongs to the word, which is how "12:00 AM" gets its gap.
    EXPECT_EQ(Text(word), " AM");
    // An index beyond the list gives an empty string, so word is overwritten and does not keep "
    // AM".
    GetTimeWord(11, word);
    EXPECT_EQ(Text(word), "") << "past the list";
}

} // namespace

} // namespace DatesTest_local
