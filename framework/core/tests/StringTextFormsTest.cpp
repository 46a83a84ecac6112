// Text forms of numbers, dates, times and booleans: strings written in the
// integer formats and read back by the parsing rules, localised separators,
// designators and boolean words, date windows, display formats, and the
// engine bridge's hooks.
#include "framework/core/StringTextForms.h"

#include "framework/core/Dates.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VLong.h"
#include "framework/core/VReal.h"
#include "framework/core/VStr.h"
#include "framework/core/VString.h"
#include "framework/core/VText.h"
#include "framework/core/ValueTextForms.h"
#include "platform/toolbox/TbIntl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace StringTextFormsTest_local {

namespace {

// Positions in a VString run from 1 to GetLength(), so the loop starts at 1. Each character is
// narrowed to char, which keeps ASCII intact but would lose the upper bits of anything beyond one
// byte.
std::string Ascii(const VString& s)
{
    std::string out;
    for (int32_t i = 1; i <= s.GetLength(); ++i)
        out.push_back(char(s.GetUniChar(i)));
    return out;
}

// Writes day/month/year unpadded, whatever locale a test has set, so a mismatch points at the
// parser and not at the formatting. A refused date shows up as "0/0/0".
std::string DateText(const VDateRecord& d)
{
    return std::to_string(d.day) + "/" + std::to_string(d.month) + "/" + std::to_string(d.year);
}

// U.S. settings in both the system object's and the toolbox's records.
class StringTextFormsTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    // Resetting afterwards matters as much as before: a test may install a hook whose context
    // points at one of its own locals, which is gone once the test body returns.
    void TearDown() override { Reset(); }
    static void Reset()
    {
        SetSystemTextLocale(nullptr);
        SetTextFormHooks(VTextFormHooks{});
        TbSetIntlResource(nullptr);
        ClearDefaultCentury();
    }
    // A German-style locale: day-month-year with ".", decimal comma.
    static void UseGermanLocale()
    {
        VSystemTextLocale locale;
        locale.decimalSeparator = ',';
        locale.thousandsSeparator = '.';
        locale.dateSeparator = '.';
        locale.dateOrder = 1;
        SetSystemTextLocale(&locale);
        // The toolbox keeps its own record, so the same separators and order must be set a second
        // time. Fields not assigned here keep their U.S. values.
        TbIntlSettings settings = TbUsEnglishIntlSettings();
        settings.decimalSeparator = ',';
        settings.dateSeparator = '.';
        settings.dateOrder = kTbDateOrderDMY;
        TbSetIntlResource(&settings);
    }
};

// --- integers ---

TEST_F(StringTextFormsTest, IntegerFormats)
{
    struct Case {
        int32_t value;
        int32_t format;
        const char* expected;
    };
    // Format 18 keeps the low byte (4096 is 0x1000, hence "00"), 19 pads to four digits, 20 to
    // eight and 21 to sixteen, while 17 writes as many digits as the value needs. A 32-bit -1 in
    // format 21 is widened without its sign, so the upper eight digits are zeros.
    const Case cases[] = {
        {255, 18, "FF"},
        {4096, 18, "00"},
        {5, 19, "0005"},
        {-1, 20, "FFFFFFFF"},
        {-1, 21, "00000000FFFFFFFF"},
        {0, 0, "0"},
        {-2147483647 - 1, 0, "-2147483648"},
        {255, 17, "FF"},
        {0, 17, "0"},
        {-16, 17, "FFFFFFF0"},
        {int32_t(FourCC("TEXT")), 16, "TEXT"},
        {7, 2, "7"},   // as a real
    };
    for (const Case& c : cases) {
        VStr<63> s;
        // Starting from null lets the last check of the loop show that writing a number also
        // clears the null state.
        s.SetNull(true);
        s.FromLong(c.value, c.format);
        EXPECT_EQ(Ascii(s), c.expected) << c.value << " format " << c.format;
        EXPECT_FALSE(s.IsNull());
    }
    VStr<63> s;
    // Through the 64-bit entry the same -1 fills all sixteen digits, unlike the 32-bit case in the
    // table.
    s.FromLong8(-1, 21);
    EXPECT_EQ(Ascii(s), "FFFFFFFFFFFFFFFF");
    s.FromLong8(INT64_MIN, 0);
    EXPECT_EQ(Ascii(s), "-9223372036854775808");
    s.FromULong(4294967295u, 0);
    EXPECT_EQ(Ascii(s), "4294967295");
    // Appending keeps the text already there: 10 in format 17 is "A", placed straight after the
    // decimal digits.
    s.AppendULong(10, 17);
    EXPECT_EQ(Ascii(s), "4294967295A");
    s.FromFourCharCode(FourCC("ab c"));
    EXPECT_EQ(Ascii(s), "ab c");
    EXPECT_EQ(s.GetFourCharCode(), FourCC("ab c"));
    s.FromAnsiCString("AB");
    // A text shorter than four characters fills the code from the top byte and leaves the rest
    // zero, so "AB" gives 0x41420000.
    EXPECT_EQ(s.GetFourCharCode(), uint32_t('A') << 24 | uint32_t('B') << 16);
    s.FromReal(255.9, 17);
    EXPECT_EQ(Ascii(s), "FF") << "formats above 3 write the truncated value";
}

TEST_F(StringTextFormsTest, ReadingIntegers)
{
    struct Case {
        const char* text;
        int32_t expected;
    };
    // Characters that are not digits are skipped, not treated as the end, so "12abc3" reads 123.
    // An exponent scales the integer part alone: "1.5e2" is 1 times 100, and "5e-1" falls below 1
    // and gives 0. 4294967297 is 2^32 + 1, which leaves 1.
    const Case cases[] = {
        {"1.5e2", 100},   // the fraction is dropped, the exponent counts
        {"12abc3", 123},
        {"-", 0},
        {"-12", -12},
        {"2E3", 2000},
        {"5e-1", 0},
        {"1.9", 1},
        {"4294967297", 1},   // wraps at 32 bits
        {"", 0},
    };
    for (const Case& c : cases) {
        VText s;
        s.FromAnsiCString(c.text);
        EXPECT_EQ(s.GetLong(), c.expected) << c.text;
        // The expected values all fit in 16 bits, so the cast changes nothing and the short reader
        // must agree with the long one.
        EXPECT_EQ(s.GetWord(), int16_t(c.expected)) << c.text;
    }
    VText blanks;
    // The 79 blanks push the digit to position 80, the first one the reader ignores.
    blanks.FromAnsiCString((std::string(79, ' ') + "5").c_str());
    EXPECT_EQ(blanks.GetLong(), 0) << "characters beyond the 79th are not seen";
    VText big;
    // The "x" is skipped and the "." ends the number, so all 19 digits must survive in 64 bits;
    // the result is one above INT64_MIN.
    big.FromAnsiCString("-9223372036854775807x.9");
    EXPECT_EQ(big.GetLong8(), -9223372036854775807LL);
    UseGermanLocale();
    VText comma;
    // Here "." is merely a character to skip and "," is the decimal separator, so the digits 1234
    // are gathered and the 9 is dropped.
    comma.FromAnsiCString("1.234,9");
    EXPECT_EQ(comma.GetLong(), 1234) << "the locale's separator ends the integer";
}

TEST_F(StringTextFormsTest, ReadingReals)
{
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"12.75kg", 12.75},
        {"-0.5", -0.5},
        {"+7", 7.0},
        {"1.5e3", 1500.0},
        {"2.5E-2", 0.025},
        {"1.2.3", 1.2},
        {"123456.789", 123456.789},
        {"0.1234567890123", 0.1234567890123},
        {"", 0.0},
    };
    for (const Case& c : cases) {
        VText s;
        s.FromAnsiCString(c.text);
        // This is an exact comparison of doubles, so the parser has to arrive at the same value as
        // the compiler does for the literal, even with the thirteen decimals of 0.1234567890123.
        EXPECT_EQ(s.GetReal(), c.expected) << c.text;
    }
    UseGermanLocale();
    VText s;
    // The grouping "." is skipped and the "," starts the fraction, giving 1234.5.
    s.FromAnsiCString("1.234,5");
    EXPECT_EQ(s.GetReal(), 1234.5);
}

// --- times ---

TEST_F(StringTextFormsTest, ReadingTimes)
{
    struct Case {
        const char* text;
        int32_t expected;
    };
    // Results are seconds: 10:30 is 10 * 3600 + 30 * 60 = 37800, and 7:05 PM is 19 * 3600 + 300 =
    // 68700. A text needs a separator or a designator to count as a time, so "7 PM" is accepted
    // and "1030" is not. Minutes stop at 59, and whatever is refused yields kNotATime.
    const Case cases[] = {
        {"10:30", 37800},
        {"10:30:15", 37815},
        {"10:60", kNotATime},
        {"1030", kNotATime},
        {"7:05 PM", 68700},
        {"7:05PM", 68700},
        {"7 PM", 68400},
        {"-1:00", -3600},
        {"12:00 AM", 0},        // midnight
        {"12:30 PM", 45000},    // noon
        {"10:30 am", 37800},
        {"100:00", 360000},     // hours are not limited
        {"1:2:3:4", kNotATime},
        {"10:", kNotATime},
        {"10:5x", kNotATime},
        {"", kNotATime},
        {":30", kNotATime},     // a separator counts from the second character on
    };
    for (const Case& c : cases) {
        VText s;
        s.FromAnsiCString(c.text);
        EXPECT_EQ(s.GetTime(), c.expected) << c.text;
    }
}

TEST_F(StringTextFormsTest, TimesReadBackWhatTheyWrite)
{
    // The values cover a time under one minute, one past 24 hours (90061 is 25:01:01) and a
    // negative one (-3723 is minus 1:02:03), so neither the day limit nor the sign may be lost on
    // the way.
    for (int32_t seconds : {0, 59, 3600, 37815, 90061, -3723}) {
        VStr<63> s;
        s.SetTime(seconds);
        EXPECT_EQ(s.GetTime(), seconds) << Ascii(s);
    }
    VStr<63> s;
    // 3661 seconds is 01:01:01; format 2 drops the seconds, so this text would not read back to
    // the same value.
    s.FromTime(3661, 2);
    EXPECT_EQ(Ascii(s), "01:01");
    // 47700 is 13:15, which format 5 writes on the 12-hour clock; reading it back depends on the
    // PM designator adding the twelve hours again.
    s.FromTime(47700, 5);
    EXPECT_EQ(Ascii(s), "1:15 PM");
    EXPECT_EQ(s.GetTime(), 47700) << "the 12-hour text reads back";
    VHour hour(0);
    s.FromAnsiCString("1:00:05");
    hour.FromVString(s);
    EXPECT_EQ(hour.GetTime(), 3605) << "the engine's text-to-time";
}

// --- dates ---

TEST_F(StringTextFormsTest, ReadingDates)
{
    struct Case {
        const char* text;
        int32_t order;
        const char* expected;
    };
    // The order number says where each part stands: 0 is month-day-year, 1 day-month-year, 2
    // year-month-day, 3 month-year-day, 4 day-year-month and 5 year-day-month. A refused text
    // gives the zero date. A zero month is refused, but month 13 and day 45 pass through
    // unchanged, so callers can't take a non-zero result for a real calendar date.
    const Case cases[] = {
        {"12/31/1999", 0, "31/12/1999"},
        {"31/12/1999", 1, "31/12/1999"},
        {"1999/12/31", 2, "31/12/1999"},
        {"12/1999/31", 3, "31/12/1999"},
        {"31/1999/12", 4, "31/12/1999"},
        {"1999/31/12", 5, "31/12/1999"},
        {"31-12-1999", 1, "0/0/0"},    // another separator
        {"12/31", 0, "0/0/0"},         // a number is missing
        {"12/31/", 0, "0/0/0"},
        {"-12/31/1999", 0, "0/0/0"},
        {"12/-31/1999", 0, "0/0/0"},
        {"1/2/3/4", 0, "0/0/0"},
        {"/12/31", 0, "0/0/0"},
        {"20041231", 0, "0/0/0"},      // no separator
        {"0/31/1999", 0, "0/0/0"},
        {"13/45/2004", 0, "45/13/2004"},   // normalised by the receiving date
    };
    for (const Case& c : cases) {
        VSystemTextLocale locale;
        locale.dateOrder = c.order;
        SetSystemTextLocale(&locale);
        VText s;
        s.FromAnsiCString(c.text);
        EXPECT_EQ(DateText(s.GetDate()), c.expected) << c.text << " order " << c.order;
    }
}

TEST_F(StringTextFormsTest, TwoDigitYearsTakeTheDateWindow)
{
    VSystemTextLocale locale;
    locale.dateOrder = 1;
    SetSystemTextLocale(&locale);
    VText s;
    s.FromAnsiCString("31/12/99");
    EXPECT_EQ(DateText(s.GetDate()), "31/12/1999") << "the toolbox clock's window 1930..2029";
    s.FromAnsiCString("1/1/29");
    EXPECT_EQ(DateText(s.GetDate()), "1/1/2029");

    // With pivot 30 and century 19, years from 30 up fall in the 1900s and lower ones in the next
    // century: 99 becomes 1999 and 29 becomes 2029.
    struct Window {
        int32_t pivot;
        int32_t century;
    } window{30, 19};
    VTextFormHooks hooks{};
    // The lambda captures nothing and reaches its data through the context pointer. It reads the
    // struct afresh on each call, which is why changing window.pivot further down takes effect
    // without installing the hook again.
    hooks.dateWindow = [](int32_t* pivot, int32_t* century, void* context) {
        *pivot = static_cast<Window*>(context)->pivot;
        *century = static_cast<Window*>(context)->century;
    };
    hooks.context = &window;
    SetTextFormHooks(hooks);
    s.FromAnsiCString("31/12/99");
    EXPECT_EQ(DateText(s.GetDate()), "31/12/1999");
    s.FromAnsiCString("31/12/29");
    EXPECT_EQ(DateText(s.GetDate()), "31/12/2029");
    window.pivot = 0;
    s.FromAnsiCString("31/12/29");
    // Integer division strips the last two digits (2024 / 100 * 100 is 2000), so the expectation
    // follows the clock instead of a fixed century.
    int32_t century = GetLocalDateTimeNow().year / 100 * 100;
    EXPECT_EQ(s.GetDate().year, century + 29) << "no window: the current century";
}

TEST_F(StringTextFormsTest, DatesReadBackWhatTheyWrite)
{
    // The U.S. pass must come first, because nothing inside the loop undoes the German settings;
    // Reset() after the loop does that for the checks below.
    for (bool german : {false, true}) {
        if (german)
            UseGermanLocale();
        // 1800 lies outside the two-digit window, so the round trip works only if the text carries
        // the full year. It was no leap year either, so 29 February must come back as written and
        // not move to 1 March.
        for (VDateRecord date : {VDateRecord{5, 1, 2004}, VDateRecord{31, 12, 1999}, VDateRecord{29, 2, 1800}}) {
            VStr<63> s;
            s.SetDate(&date);
            VDateRecord back = s.GetDate();
            EXPECT_EQ(DateText(back), DateText(date)) << Ascii(s) << (german ? " German" : " U.S.");
        }
    }
    Reset();
    VStr<63> s;
    s.FromDate(VDateRecord{5, 1, 2004}, 8);
    EXPECT_EQ(Ascii(s), "2004-01-05T00:00:00");
    VDate date(VDateRecord{5, 1, 2004});
    s.FromDateValue(date, 0);
    EXPECT_EQ(Ascii(s), "01/05/04");
    // Format 0 writes a two-digit year and 7 a four-digit one. Appending adds no separator, so the
    // two dates run together.
    s.AppendDateValue(date, 7);
    EXPECT_EQ(Ascii(s), "01/05/0401/05/2004");
    // The display format is the caller's, and what the string held goes.
    s.FromDateValue(date, 7);
    EXPECT_EQ(Ascii(s), "01/05/2004");
    s.FromDateValue(date, 8);
    EXPECT_EQ(Ascii(s), "2004-01-05T00:00:00");
}

// --- booleans ---

TEST_F(StringTextFormsTest, BooleansInTheLocalisedWords)
{
    struct Case {
        const char* text;
        bool expected;
    };
    // The word is matched without regard to case, and "1" counts as true. Other texts, such as
    // "yes" or "2", are expected to read as false and not as an error.
    const Case cases[] = {
        {"True", true}, {"TRUE", true}, {"true", true}, {"1", true},
        {"False", false}, {"yes", false}, {"2", false}, {"", false},
    };
    for (const Case& c : cases) {
        VText s;
        s.FromAnsiCString(c.text);
        EXPECT_EQ(s.GetBoolean(), c.expected) << c.text;
    }
    VTextFormHooks hooks{};
    // One hook supplies the words for both directions: SetBoolean writes what it returns, and
    // GetBoolean has to recognise "Vrai" by the same means.
    hooks.booleanText = [](bool value, VString& out, void*) { out.FromAnsiCString(value ? "Vrai" : "Faux"); };
    SetTextFormHooks(hooks);
    VStr<31> s;
    s.SetBoolean(true);
    EXPECT_EQ(Ascii(s), "Vrai");
    EXPECT_TRUE(s.GetBoolean());
    s.FromAnsiCString("true");
    EXPECT_TRUE(s.GetBoolean()) << "true and 1 are always understood";
    s.SetBoolean(false);
    EXPECT_EQ(Ascii(s), "Faux");
    EXPECT_FALSE(s.GetBoolean());
}

// --- reals and display formats ---

TEST_F(StringTextFormsTest, RealsGoThroughTheEngineBridge)
{
    VStr<63> s;
    // The sum is slightly above 0.3 as a double (0.30000000000000004); the text is expected to
    // round that noise away.
    s.SetReal(0.1 + 0.2);
    EXPECT_EQ(Ascii(s), "0.3");
    UseGermanLocale();
    s.SetReal(-2.5);
    EXPECT_EQ(Ascii(s), "-2,5");
    EXPECT_EQ(s.GetReal(), -2.5);

    VTextFormHooks hooks{};
    // The hook multiplies by ten so that its output can't be mistaken for the built-in conversion:
    // 4.2 becomes 42, appended to the "x" already in the string.
    hooks.realToText = [](double value, const VValueSingle& format, VValueSingle& out, void*) {
        EXPECT_EQ(static_cast<const VString&>(format).GetLength(), 0) << "an empty format text";
        out.SetLong(int32_t(value * 10));
    };
    SetTextFormHooks(hooks);
    s.FromAnsiCString("x");
    s.AppendReal(4.2, 3);
    EXPECT_EQ(Ascii(s), "x42");
}

TEST_F(StringTextFormsTest, DisplayFormats)
{
    VStr<63> format;
    VStr<63> out;
    format.FromAnsiCString("###,##0.00");
    VReal(1234.5).GetText(out, &format);
    EXPECT_EQ(Ascii(out), "1,234.50");
    // "&3" asks for three significant digits in scientific form, so 1234.5678 becomes 1.23e+3.
    format.FromAnsiCString("&3");
    VReal(1234.5678).GetText(out, &format);
    EXPECT_EQ(Ascii(out), "1.23e+3") << "the scientific display reads the value behind the text";
    format.FromAnsiCString("(###) ###-####");
    // The format has ten "#" places for the ten digits; the brackets, blank and hyphen are copied
    // from the format.
    VText phone;
    phone.FromAnsiCString("5551234567");
    phone.GetText(out, &format);
    EXPECT_EQ(Ascii(out), "(555) 123-4567");
    VStr<63> empty;
    // FormatAsText works on the string itself and not on an output argument, so the check is that
    // phone still holds its bare digits.
    phone.FormatAsText(empty);
    EXPECT_EQ(Ascii(phone), "5551234567") << "an empty format does nothing";
    VHour time(3661);
    // The format argument may be a number value as well as a text; 2 selects hours and minutes, so
    // the last second of 3661 is not shown.
    VLong kind(2);
    time.GetText(out, &kind);
    EXPECT_EQ(Ascii(out), "01:01") << "times take a format number";
}

} // namespace

} // namespace StringTextFormsTest_local
