// The chart module's small routines: colours, numbers with the module's
// decimal point, strings, bits and the default page.
#include "chart/module/ChartUtilities.h"

#include "chart/module/ChartGlobals.h"

#include "platform/toolbox/TbPort.h"

#include <gtest/gtest.h>

#include <string>

using namespace plotwell;

namespace {

// Checks the chart module's small routines against fixed inputs and expected results. The strings
// are length-prefixed, so Text and SetP convert between them and std::string at the edges of each
// test. The fixture points the module's global gChart at its own globals record, which lets a test
// change a setting such as the decimal point and have the routines see it.
std::string Text(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Writes the length byte and then the characters, with no terminator. The string may have at most
// 255 characters, since a longer one would wrap the length byte, and the buffer needs one byte
// more than the string.
void SetP(unsigned char* p, const std::string& s)
{
    p[0] = uint8_t(s.size());
    s.copy(reinterpret_cast<char*>(p + 1), s.size());
}

class ChartUtilitiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fGlobals = ChartGlobals{};
        fGlobals.decimalPoint = '.';
        gChart = &fGlobals;
    }
    // The record is a member of the fixture, so the global must not keep pointing at it once the
    // test object is destroyed.
    void TearDown() override { gChart = nullptr; }
    ChartGlobals fGlobals;
};

TEST_F(ChartUtilitiesTest, ColourConstantsRoundTripAndNearMissesAreNone)
{
    const int32_t constants[] = { kColorBlack, kColorWhite, kColorRed, kColorGreen, kColorBlue, kColorCyan,
        kColorMagenta, kColorYellow };
    for (int32_t c : constants)
        EXPECT_EQ(RGBToColorConstant(ColorConstantToRGB(c)), c) << c;
    // A full component need not be 65535: 54272 still counts as blue, and one less matches no
    // constant and gives 0.
    EXPECT_EQ(RGBToColorConstant({ 0, 0, 54272 }), kColorBlue);
    EXPECT_EQ(RGBToColorConstant({ 0, 0, 54271 }), 0);
    const ChartRGB black = ColorConstantToRGB(12345);
    EXPECT_EQ(black.red + black.green + black.blue, 0);
    // Packing keeps the high byte of each component, red topmost, and leaves the low byte zero.
    // Unpacking repeats the byte in both halves, so 0xABCD comes back as 0xABAB.
    EXPECT_EQ(PackRGB({ 0xABCD, 0x1234, 0xFF00 }), 0xAB12FF00u);
    const ChartRGB unpacked = UnpackRGB(0xAB12FF00u);
    EXPECT_EQ(unpacked.red, 0xABAB);
    EXPECT_EQ(unpacked.green, 0x1212);
    EXPECT_EQ(unpacked.blue, 0xFFFF);
}

TEST_F(ChartUtilitiesTest, NumbersUseTheModulesDecimalPoint)
{
    fGlobals.decimalPoint = ',';
    unsigned char text[256];
    FormatReal(1.5, 1, text);
    EXPECT_EQ(Text(text), "1,5");
    // Zeros go only after a decimal point, and a point left bare goes with them; 400 has no point
    // and keeps its zeros.
    const struct {
        const char* in;
        const char* out;
    } zeros[] = { { "2,500", "2,5" }, { "3,000", "3" }, { "400", "400" } };
    for (const auto& z : zeros) {
        SetP(text, z.in);
        StripZeros(text);
        EXPECT_EQ(Text(text), z.out) << z.in;
    }
    double value = 0;
    SetP(text, "12,25");
    ASSERT_TRUE(ParseReal(text, &value));
    EXPECT_DOUBLE_EQ(value, 12.25);
    SetP(text, "12x");
    EXPECT_FALSE(ParseReal(text, &value));
}

TEST_F(ChartUtilitiesTest, SmallNumbersAreFiveDigitsAtMost32767)
{
    // 32768 has five digits yet fails on its value, while 123456 is too long.
    const struct {
        const char* text;
        bool ok;
        int16_t value;
    } cases[] = { { "0", true, 0 }, { "32767", true, 32767 }, { "32768", false, 0 }, { "123456", false, 0 },
        { "", false, 0 }, { "12a", false, 0 } };
    for (const auto& c : cases) {
        unsigned char text[256];
        SetP(text, c.text);
        int16_t value = -1;
        EXPECT_EQ(ParseSmallNumber(text, &value), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(value, c.value) << c.text;
    }
}

// A multiple's tie goes down, 6 by 4 giving 4, whereas fixed halves go away from zero: 0x18000 is
// 1.5 and gives 2, its negative -2.
TEST_F(ChartUtilitiesTest, RoundingToMultiplesAndFixedHalves)
{
    const struct {
        int32_t a, b, expected;
    } cases[] = { { 7, 4, 8 }, { 6, 4, 4 }, { -7, 4, -8 }, { 5, 4, 4 }, { 0, 4, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(RoundToMultiple(c.a, c.b), c.expected) << c.a << " by " << c.b;
    EXPECT_EQ(RoundFixed(0x18000), 2);
    EXPECT_EQ(RoundFixed(-0x18000), -2);
    EXPECT_EQ(RoundFixed(0x17FFF), 1);
}

TEST_F(ChartUtilitiesTest, StringsAreEditedInPlace)
{
    unsigned char text[256];
    SetP(text, "total per customer");
    unsigned char pattern[256];
    SetP(pattern, "per");
    // Positions count from 1, the length byte being index 0.
    EXPECT_EQ(FindPString(text, pattern), 7);
    unsigned char replacement[256];
    SetP(replacement, "by");
    ReplacePString(pattern, replacement, text);
    EXPECT_EQ(Text(text), "total by customer");
    DeletePChars(1, 6, text);
    EXPECT_EQ(Text(text), "by customer");
    EXPECT_EQ(FindChar('c', 1, text[0], text), 4);
    EXPECT_EQ(FindChar('z', 1, text[0], text), 0xFFFF);
    SetP(text, std::string(254, 'a'));
    AppendPChar(text, 'b');
    AppendPChar(text, 'c');   // the string is full
    EXPECT_EQ(text[0], 255);
    EXPECT_EQ(text[255], 'b');
}

TEST_F(ChartUtilitiesTest, BitsPatternsAndTheDefaultPage)
{
    // Bits count from 0 at the low end, so bit 3 is 8.
    EXPECT_EQ(SetBit16(0, 3), 8);
    EXPECT_TRUE(TestBit11(0x0800));
    EXPECT_FALSE(TestBit32(ClearBit32(0xFFFFFFFFu, 31), 31));
    Pattern gray{};
    GrayPattern(&gray);
    EXPECT_EQ(gray.pat[0], 0x55);
    EXPECT_EQ(gray.pat[7], 0xAA);
    const Rect page = DefaultPageRect();
    EXPECT_EQ(page.bottom, 756);
    EXPECT_EQ(page.right, 576);
    EXPECT_EQ(DefaultPaperWidth(), 612 * 0x10000);
    EXPECT_EQ(PixelBufferRowBytes(32, 2048), 0);   // too wide
    EXPECT_EQ(PixelBufferRowBytes(1, 16), 2);
    EXPECT_EQ(PixelBufferRowBytes(8, 100), 100);
}

} // namespace
