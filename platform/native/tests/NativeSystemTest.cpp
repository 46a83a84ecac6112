// The locale conventions: the rules that read the C library's formats and
// week data, and the conventions of the locales every system has.
#include "platform/native/NativeSystem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds tables of date formats, time formats and week data to the functions that interpret them,
// then reads whole locales by name and checks the resulting conventions. The format functions take
// UTF-16 units with no length, so they rely on the terminator of the string that Units returns.
// That string must stay in a variable while its pointer is in use.
std::u16string Units(const char16_t* text)
{
    return std::u16string(text);
}

TEST(NativeSystem, DateFormatsGiveOrderAndSeparator)
{
    const struct {
        const char16_t* format;
        int32_t order;
        char16_t separator;
    } cases[] = {
        {u"%m/%d/%y", kNativeDateOrderMDY, u'/'},
        {u"%d.%m.%Y", kNativeDateOrderDMY, u'.'},
        {u"%d/%m/%Y", kNativeDateOrderDMY, u'/'},
        {u"%Y-%m-%d", kNativeDateOrderYMD, u'-'},
        {u"%F", kNativeDateOrderYMD, u'-'},
        {u"%D", kNativeDateOrderMDY, u'/'},
        {u"%Y. %m. %d.", kNativeDateOrderYMD, u'.'},
        {u"%Y年%m月%d日", kNativeDateOrderYMD, 0},   // letters do not separate
        {u"%e-%b-%Y", kNativeDateOrderDMY, u'-'},
        {u"%-d/%-m/%Y", kNativeDateOrderDMY, u'/'},
        {u"%Y/%d/%m", kNativeDateOrderYMD, u'/'},   // year first: year-month-day
        {u"%m%d%y", kNativeDateOrderMDY, 0},
        {u"%a %b", kNativeDateOrderMDY, u' '},      // not all three parts
        {u"", kNativeDateOrderMDY, 0},
        {u"%", kNativeDateOrderMDY, 0},
    };
    for (const auto& c : cases) {
        // Neither start value is a valid answer, so an output left unwritten fails the checks.
        // Zero would not do for the separator, since it means "none".
        int32_t order = -1;
        uint16_t separator = 0xFFFF;
        const std::u16string format = Units(c.format);
        NativeDateFormatFacts(reinterpret_cast<const uint16_t*>(format.c_str()), &order, &separator);
        // Narrowing each unit to a char garbles the CJK formats, but this text is used only in the
        // failure message.
        EXPECT_EQ(order, c.order) << std::string(format.begin(), format.end());
        EXPECT_EQ(separator, uint16_t(c.separator)) << std::string(format.begin(), format.end());
    }
}

TEST(NativeSystem, TimeFormatsGiveTheSeparator)
{
    const struct {
        const char16_t* format;
        char16_t separator;
    } cases[] = {
        {u"%H:%M:%S", u':'},
        {u"%H.%M.%S", u'.'},
        {u"%T", u':'},
        {u"%r", u':'},
        {u"%Hh%M", 0},
        {u"%H時%M分%S秒", 0},
        {u"%H%M", 0},
        {u"", 0},
    };
    for (const auto& c : cases) {
        const std::u16string format = Units(c.format);
        EXPECT_EQ(NativeTimeFormatSeparator(reinterpret_cast<const uint16_t*>(format.c_str())),
            uint16_t(c.separator))
            << std::string(format.begin(), format.end());
    }
}

TEST(NativeSystem, FirstDayOfTheWeek)
{
    const struct {
        uint32_t weekFirstDay;
        int32_t firstWeekday;
        int32_t expected;
    } cases[] = {
        {19971130, 1, 0},   // weeks counted from a Sunday, Sunday first
        {19971130, 2, 1},   // Monday first
        {19971130, 7, 6},
        {19971201, 1, 1},   // weeks counted from a Monday
        {19971201, 7, 0},
        {19971130, 0, 0},   // out of range counts as the first day
    };
    for (const auto& c : cases)
        EXPECT_EQ(NativeFirstDayOfWeek(c.weekFirstDay, c.firstWeekday), c.expected)
            << c.weekFirstDay << " " << c.firstWeekday;
}

TEST(NativeSystem, TheCLocaleHasUSEnglishConventions)
{
    for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
        NativeLocaleConventions conventions;
        // Cleared so that the '.' below must come from the call and not from the struct's initial
        // value.
        conventions.decimalSeparator = 0;
        EXPECT_TRUE(NativeReadLocaleConventions(name, &conventions)) << name;
        EXPECT_EQ(conventions.decimalSeparator, '.') << name;
        EXPECT_EQ(conventions.thousandsSeparator, ',') << name << ": empty keeps the default";
        EXPECT_EQ(conventions.dateSeparator, '/') << name;
        EXPECT_EQ(conventions.timeSeparator, ':') << name;
        EXPECT_EQ(conventions.dateOrder, kNativeDateOrderMDY) << name;
        EXPECT_EQ(conventions.firstDayOfWeek, 0) << name;
        EXPECT_EQ(conventions.morning[0], 'A') << name;
        // Together with the line above this samples the AM and PM texts, one letter from each.
        EXPECT_EQ(conventions.evening[1], 'M') << name;
    }
}

TEST(NativeSystem, AMissingLocaleAnswersUSEnglish)
{
    NativeLocaleConventions conventions;
    // Cleared to show that a failed read still fills in the defaults, so a caller may use the
    // struct even after false.
    conventions.timeSeparator = 0;
    EXPECT_FALSE(NativeReadLocaleConventions("xx_NOWHERE.UTF-8", &conventions));
    EXPECT_EQ(conventions.timeSeparator, ':');
    EXPECT_FALSE(NativeReadLocaleConventions("C", nullptr));
}

TEST(NativeSystem, TheMillisecondCountDoesNotRunBackwards)
{
    const uint32_t first = NativeMillisecondCount();
    const uint32_t second = NativeMillisecondCount();
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFFF to 0 gives 1. A
    // step back by 1 gives 4294967295 and fails.
    EXPECT_LE(uint32_t(second - first), 1000u);
}

} // namespace
