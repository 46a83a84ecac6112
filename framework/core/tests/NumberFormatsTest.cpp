/*
 * Checks how numbers become text and text becomes numbers. RealToText writes a Pascal string with
 * the double's bytes right behind it, and ApplyNumberFormat then rewrites that text in place
 * according to a pattern. Patterns can also be named ones, looked up through a format source.
 * Format characters, noise digits, format source and international settings are shared by the
 * whole process, so the fixture resets them before and after each test.
 */
#include "framework/core/NumberFormats.h"

#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace NumberFormatsTest_local {

namespace {

std::string Text(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The length goes into one byte, so the text may have at most 255 characters, and the output needs
// one byte more than the text.
void SetP(const std::string& text, unsigned char* out)
{
    out[0] = uint8_t(text.size());
    std::memcpy(out + 1, text.data(), text.size());
}

// The example configuration: # ^ 0 * . ; space & (the built-in set).
class NumberFormatsTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        SetNumberFormatChars(nullptr);
        SetNoiseDigitCount(5);
        ResetNumberFormatSource();
        TbSetIntlResource(nullptr);
    }
    // Both separators change together, because a '.' left as the thousands separator's opposite
    // would make "1.234,5" ambiguous.
    static void UseDecimalComma()
    {
        TbIntlSettings settings = TbUsEnglishIntlSettings();
        settings.decimalSeparator = ',';
        settings.thousandsSeparator = '.';
        TbSetIntlResource(&settings);
    }
    // Takes the path of a formatted cell from value to text: mode 0 writes the number with the
    // international decimal separator, and the pattern is then applied to the same buffer.
    static std::string Formatted(double value, const char* format)
    {
        // 256 bytes hold the longest Pascal string, and the 8 more hold the double stored behind
        // the text.
        unsigned char text[256 + 8];
        RealToText(value, text, 0);
        unsigned char pattern[256];
        SetP(format, pattern);
        ApplyNumberFormat(text, pattern);
        return Text(text);
    }
};

TEST_F(NumberFormatsTest, RealToTextRemovesTheNoiseOfBinaryFractions)
{
    struct Case {
        double value;
        const char* expected;
    };
    // In binary 0.1 + 0.2 is slightly more than 0.3, and the surplus digits must not show.
    // Negative zero loses its sign. One third has no short decimal form and keeps its long run of
    // digits. 1e15 and 1e-15 are still written out, while 1e20 turns to scientific form.
    const Case cases[] = {
        {0.1 + 0.2, "0.3"},
        {0.7, "0.7"},
        {-0.5, "-0.5"},
        {0.0, "0"},
        {-0.0, "0"},
        {1234.5, "1234.5"},
        {100.0, "100"},
        {7.0, "7"},
        {-42.0, "-42"},
        {999999999999999.0, "999999999999999"},
        {-123456789012345.0, "-123456789012345"},
        {100000000000001.0, "100000000000001"},
        {123456.789, "123456.789"},
        {-2.75, "-2.75"},
        {0.999999999999999999, "1"},
        {9.9999999999999999, "10"},
        {1e15, "1000000000000000"},
        {1e-15, "0.000000000000001"},
        {1e20, "1.00000e+20"},
        {-1e-20, "-1.00000e-20"},
        {1.0 / 3.0, "0.3333333333333333148"},
    };
    for (const Case& c : cases) {
        unsigned char text[256 + 8];
        RealToText(c.value, text, 1);
        EXPECT_EQ(Text(text), c.expected) << c.value;
        double stored = 0;
        // The double starts wherever the text ends, so its address may be unaligned and it is
        // copied out bytewise. It must equal the input exactly, not the shortened number in the
        // text.
        std::memcpy(&stored, text + 1 + text[0], sizeof stored);
        EXPECT_EQ(stored, c.value) << "the value follows its text";
    }
    // A value that is not a number gives an empty string.
    unsigned char text[256];
    RealToText(std::nan(""), text, 0);
    EXPECT_EQ(Text(text), "");
}

TEST_F(NumberFormatsTest, RealToTextUsesTheInternationalSeparatorInMode0)
{
    // Mode 0 takes the decimal separator from the international settings and mode 1 uses a point
    // whatever they say. The scientific form follows the settings too.
    UseDecimalComma();
    unsigned char text[256];
    RealToText(2.5, text, 0);
    EXPECT_EQ(Text(text), "2,5");
    RealToText(2.5, text, 1);
    EXPECT_EQ(Text(text), "2.5");
    RealToText(1e20, text, 0);
    EXPECT_EQ(Text(text), "1,00000e+20");
}

TEST_F(NumberFormatsTest, NumericPatterns)
{
    struct Case {
        double value;
        const char* format;
        const char* expected;
    };
    // Semicolons part the sections for positive, negative and zero values. A number too long for
    // its places shows as '<' signs: 123456 in "###" gives "<<<". In "0,000" the place of an
    // unneeded separator is filled with a zero, so 5 gives "00005". "&x" pads to 4 or 8 hex
    // digits: 70000 is 0x11170 and shows as 0x00011170. "&/" reads the value as seconds, so 3661
    // is one hour, one minute and one second.
    const Case cases[] = {
        {1234.5, "###,##0.00", "1,234.50"},
        {0.5, "###0.00", "0.50"},
        {0.0, "###0.00", "0.00"},
        {5.0, "0,000", "00005"},
        {-12.0, "###;(###)", "(12)"},
        {12.0, "###;(###)", "12"},
        {0.0, "###;(###);Nothing", "Nothing"},
        {-12.0, "###;(###);Nothing", "(12)"},
        {-12.0, "###", "-12"},
        {-5.0, "###", "-5"},
        {123456.0, "###", "<<<"},
        {12.0, "Total: ###", "Total: 12"},
        {5.0, "###.##", "5"},
        {5.25, "###.##", "5.25"},
        {5.25, "###.#", "5.2"},     // no rounding: the caller rounds first
        {5.0, "^^^.^^", "  5   "},
        {5.5, "^^^.^^", "  5.5 "},
        {5.0, "***", "**5"},
        {1e20, "###", "1.00000e+20"},   // scientific text stays
        {255.0, "&$0000", "$00FF"},
        {255.0, "&$", "$FF"},
        {-1.0, "&$", "$FFFFFFFF"},
        {255.0, "&x", "0x00FF"},
        {70000.0, "&x", "0x00011170"},
        {3661.0, "&/2", "01:01"},
        {3661.4, "&/0", "01:01:01"},
        {1234.5678, "&3", "1.23e+3"},
        {1234.5678, "&0", "1.23e+3"},
        {1234.5678, "&99", "1.23456780000000003e+3"},   // at most 18 digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(Formatted(c.value, c.format), c.expected) << c.value << " with " << c.format;
}

TEST_F(NumberFormatsTest, EmptyAndUnusableFormatsLeaveTheText)
{
    EXPECT_EQ(Formatted(12.5, ""), "12.5");
    EXPECT_EQ(Formatted(12.5, "\x01"), "12.5") << "a lone control character is no format";
    EXPECT_EQ(Formatted(12.5, "|unknown"), "12.5") << "no named formats";
    // A text of length 0 stays empty even under a usable pattern.
    unsigned char empty[256 + 8] = {0};
    unsigned char pattern[] = {3, '#', '#', '#'};
    ApplyNumberFormat(empty, pattern);
    EXPECT_EQ(empty[0], 0);
}

TEST_F(NumberFormatsTest, FormatCharactersComeFromConfiguration)
{
    // Each position in the array has a fixed role, so the order matters. The second byte, '_', is
    // the place that pads, and the seventh, '*', is what it pads with: 7 in "___" gives "**7". The
    // sixth, '|', parts the sections, so -3 takes "<999>".
    const uint8_t chars[kFormatCharCount] = {'9', '_', 'o', '?', ',', '|', '*', '%', '!', '-'};
    SetNumberFormatChars(chars);
    UseDecimalComma();
    EXPECT_EQ(Formatted(1234.5, "999.99o,oo"), "1.234,5o") << "the digit-or-zero byte is the zero shown";
    EXPECT_EQ(Formatted(-3.0, "999|<999>"), "<3>");
    EXPECT_EQ(Formatted(7.0, "___"), "**7");
    EXPECT_EQ(Formatted(255.0, "%$00"), "$FF");
}

TEST_F(NumberFormatsTest, NamedFormatsComeFromTheStructure)
{
    // Two entries: "money" and ":1,2" (a string reference).
    Handle formats = TbNewHandleClear(2 + 2 * kNamedFormatEntrySize);
    // The block starts with a 16-bit entry count, and entries of equal size follow it directly.
    int16_t count = 2;
    std::memcpy(*formats, &count, 2);
    // Each entry has its name at the start and its format 32 bytes further on, both as Pascal
    // strings.
    auto entry = [&](int index, const char* name, const char* format) {
        unsigned char* p = reinterpret_cast<unsigned char*>(*formats) + 2 + index * kNamedFormatEntrySize;
        SetP(name, p);
        SetP(format, p + 32);
    };
    entry(0, "Money", "###,##0.00");
    entry(1, "ref", ":1,2");
    // Hands out the block built above and resolves a string reference by overwriting it in place,
    // so ":1,2" ends up as "#,##0.0". The test keeps ownership of the handle.
    struct Source final : NumberFormatSource {
        explicit Source(Handle named) : formats(named) {}
        Handle NamedFormats() override { return formats; }
        void ResolveStringRef(unsigned char* text) override { SetP("#,##0.0", text); }
        int16_t LanguageNamesListId() override { return 8; }
        Handle formats;
    } source(formats);
    SetNumberFormatSource(source);
    EXPECT_EQ(Formatted(1234.5, "|money"), "1,234.50") << "names compare without regard to case";
    EXPECT_EQ(Formatted(1234.5, "|ref"), "1,234.5");
    unsigned char found[256];
    unsigned char wanted[256];
    SetP("|nothing", wanted);
    // An unknown name is reported by an empty result.
    LookupNamedFormat(found, wanted);
    EXPECT_EQ(found[0], 0);
    // The count now claims 200 entries although the block has room for 2, and the lookup must
    // still find the second entry.
    count = 200;   // more entries than the block holds
    std::memcpy(*formats, &count, 2);
    SetP("|ref", wanted);
    LookupNamedFormat(found, wanted);
    EXPECT_EQ(Text(found), "#,##0.0");
    TbDisposeHandle(formats);
}

TEST_F(NumberFormatsTest, TextPatterns)
{
    struct Case {
        const char* text;
        const char* format;
        const char* expected;
        int16_t result;
    };
    // Characters fill the places from the right. "1234567" therefore fills the last seven places,
    // leaves the brackets empty and answers 1, while twelve characters for six places lose the
    // first six.
    const Case cases[] = {
        {"5551234567", "(###) ###-####", "(555) 123-4567", 0},
        {"1234567", "(###) ###-####", "() 123-4567", 1},
        {"123456789012", "###-###", "789-012", 0},   // the surplus is dropped
        {"ab", "#", "ab", 0},                         // one character is no format
        {"", "(###)", "", 0},
    };
    for (const Case& c : cases) {
        unsigned char text[256];
        unsigned char format[256];
        SetP(c.text, text);
        SetP(c.format, format);
        EXPECT_EQ(ApplyTextFormat(text, format), c.result) << c.text << " with " << c.format;
        EXPECT_EQ(Text(text), c.expected) << c.text << " with " << c.format;
    }
}

TEST_F(NumberFormatsTest, TextToRealReadsTypedNumbers)
{
    struct Case {
        const char* text;
        bool dot;
        double expected;
    };
    // The flag chooses the decimal separator: true means a point, false the international one,
    // here a comma. Reading stops at a letter, so "12abc" is 12. A minus after a digit starts the
    // number anew, so "1-2" is -2. Text without a number gives 0 and still returns 0 as its
    // result.
    const Case cases[] = {
        {"1 234,5", false, 1234.5},
        {"1.234,5", false, 1234.5},
        {"12.5", true, 12.5},
        {"12abc", true, 12.0},
        {"-3.5e2", true, -350.0},
        {"1-2", true, -2.0},
        {"-", true, 0.0},
        {".", true, 0.0},
        {"", true, 0.0},
        {"x", true, 0.0},
    };
    UseDecimalComma();
    for (const Case& c : cases) {
        unsigned char text[256];
        SetP(c.text, text);
        // A start value that no case expects shows that a result is stored even for empty text.
        double value = -99;
        EXPECT_EQ(TextToReal(text, &value, c.dot), 0);
        EXPECT_EQ(value, c.expected) << c.text;
    }
}

TEST_F(NumberFormatsTest, DecimalConversionForms)
{
    unsigned char text[256];
    // The digits count decimals in the fixed form and significant digits in the floating form:
    // -0.00012346 with 4 digits rounds to -1.235e-4.
    ConvertRealToText(DecimalForm{kDecimalFixed, 2}, 3.14159, text);
    EXPECT_EQ(Text(text), "3.14");
    ConvertRealToText(DecimalForm{kDecimalFloating, 4}, -0.00012346, text);
    EXPECT_EQ(Text(text), "-1.235e-4");
    ConvertRealToText(DecimalForm{kDecimalFloating, 1}, 5.0, text);
    EXPECT_EQ(Text(text), "5e+0");
}

TEST_F(NumberFormatsTest, BooleanWordsHaveBuiltInDefaults)
{
    unsigned char text[256];
    // No words have been configured, as the fixture has just reset everything.
    GetBooleanText(true, text);
    EXPECT_EQ(Text(text), "True");
    GetBooleanText(false, text);
    EXPECT_EQ(Text(text), "False");
}

} // namespace

} // namespace NumberFormatsTest_local
