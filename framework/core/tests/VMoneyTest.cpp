/*
 * Checks a money value held as a 12-byte integer count of ten-thousandths. SetLong and SetReal
 * multiply by 10000, whereas SetLong8, FromVString and comparison with other value kinds work on
 * the stored amount unscaled. Most checks go through Text, which shows that stored integer, so 3
 * set by SetLong reads "30000". The remaining tests cover wrapping, the null flag, cloning and
 * saving to bytes.
 */
#include "framework/core/VMoney.h"

#include "framework/core/VLong.h"
#include "framework/core/VStr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace VMoneyTest_local {

namespace {

std::string Text(const VValue& v)
{
    VStr<80> text;
    v.GetText(text);
    char out[96];
    text.ToCString(out, sizeof out, kCharSetAnsi);
    return out;
}

TEST(VMoneyTest, SetLongScalesByTenThousand)
{
    struct Case {
        int32_t value;
        const char* amount;
    };
    // The extremes show that the product must be formed in more than 32 bits: 2147483647 * 10000
    // is 21474836470000.
    const Case cases[] = {
        {3, "30000"},
        {0, "0"},
        {-1, "-10000"},
        {std::numeric_limits<int32_t>::max(), "21474836470000"},
        {std::numeric_limits<int32_t>::min(), "-21474836480000"},
    };
    for (const Case& c : cases) {
        VMoney m;
        m.SetLong(c.value);
        EXPECT_EQ(Text(m), c.amount) << c.value;
        EXPECT_EQ(Text(m.Amount()), c.amount) << c.value;
    }
}

TEST(VMoneyTest, SetRealKeepsFourDecimalsTruncatedTowardZero)
{
    struct Case {
        double value;
        const char* amount;
    };
    // Digits past the fourth decimal are dropped, not rounded: 1.23459 gives 12345, not 12346. Yet
    // 0.29 must still give 2900 despite its inexact binary form. NaN and infinity become 0.
    const Case cases[] = {
        {2.75, "27500"},
        {-2.75, "-27500"},
        {0.29, "2900"},            // 2899.99... in binary arithmetic
        {-0.29, "-2900"},
        {1.23456, "12345"},
        {-1.23459, "-12345"},
        {0.00005, "0"},
        {1e-300, "0"},
        {123456789.1234, "1234567891234"},
        {1e20, "1000000000000000000000000"},
        // Close to the 12-byte limit of 39614081257132168796771975167.
        {3.9e24, "39000000000000000000000000000"},
        {-3.9e24, "-39000000000000000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {-std::numeric_limits<double>::infinity(), "0"},
    };
    for (const Case& c : cases) {
        VMoney m;
        // Starting from a null 7 shows that SetReal replaces the old amount and clears the null
        // flag, even where the result is 0.
        m.SetLong(7);
        m.SetNull(true);
        m.SetReal(c.value);
        EXPECT_EQ(Text(m), c.amount) << c.value;
        EXPECT_FALSE(m.IsNull()) << c.value;
    }
}

TEST(VMoneyTest, AmountsBeyondTwelveBytesWrap)
{
    VMoney m;
    m.SetReal(4e24);   // 4e28 does not fit into 96 bits
    VLong12 expected;
    expected.FromVString([] {
        VStr<80> s;
        s.FromCString("40000000000000000000000000000", kSourceAnsi);
        return s;
    }());
    // Both routes, real and text, must wrap alike; the next check pins the actual wrapped number,
    // so they cannot agree on a wrong one.
    EXPECT_TRUE(m.Amount().Equals(expected));
    EXPECT_EQ(Text(m), "-39228162514264337593543950336") << "4e28 - 2^96";
}

TEST(VMoneyTest, SixtyFourBitSetterAndTextWorkOnTheScaledAmount)
{
    VMoney m;
    m.SetLong8(-5);
    EXPECT_EQ(Text(m), "-5");
    m.SetLong8(std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Text(m), "-9223372036854775808");

    VStr<40> text;
    // Reading stops at the decimal point, and the -12 before it becomes the amount itself, not
    // -120000.
    text.FromCString("-12.5", kSourceAnsi);
    m.FromVString(text);
    EXPECT_EQ(Text(m), "-12");
    text.SetNull(true);
    m.FromVString(text);
    EXPECT_TRUE(m.IsNull());
}

TEST(VMoneyTest, ComparesAmounts)
{
    VMoney three;
    three.SetLong(3);
    VMoney twoSeventyFive;
    twoSeventyFive.SetReal(2.75);
    VMoney alsoThree(three);
    // Amounts are compared, here 30000 against 27500. The plain VLong(3) below counts as 3
    // ten-thousandths, so the money value is greater.
    EXPECT_EQ(three.CompareTo(twoSeventyFive), 1);
    EXPECT_EQ(twoSeventyFive.CompareTo(three), -1);
    EXPECT_EQ(three.CompareTo(alsoThree), 0);
    EXPECT_EQ(three.CompareTo(VLong(30000)), 0) << "other kinds are read unscaled";
    EXPECT_EQ(three.CompareTo(VLong(3)), 1);
}

TEST(VMoneyTest, CloneAndFlatteningKeepTheAmount)
{
    VMoney m;
    m.SetReal(-1234.5678);
    std::unique_ptr<VValue> clone(m.Clone());
    EXPECT_EQ(clone->GetValueKind(), kValueMoney);
    EXPECT_EQ(Text(*clone), "-12345678");
    EXPECT_TRUE(clone->IsNumeric());
    EXPECT_TRUE(clone->IsTypedValue());

    uint8_t bytes[16];
    // The 0xAA pattern lets the check on byte 12 show that saving writes no more than its 12
    // bytes.
    std::memset(bytes, 0xAA, sizeof bytes);
    EXPECT_EQ(m.GetSaveSize(), 12);
    EXPECT_EQ(m.SaveToPtr(bytes), bytes + 12);
    EXPECT_EQ(bytes[12], 0xAA);
    VMoney back;
    // Loading must also clear a null flag set earlier.
    back.SetNull(true);
    EXPECT_EQ(back.LoadFromPtr(bytes), bytes + 12);
    EXPECT_FALSE(back.IsNull());
    EXPECT_EQ(back.CompareTo(m), 0);
}

TEST(VMoneyTest, OtherSlotsKeepTheValueDefaults)
{
    VMoney m;
    m.SetLong(3);
    // GetLong and GetReal do not convert the amount back: they give 0 even though 30000 is stored.
    // SetWord likewise leaves the amount unchanged.
    EXPECT_EQ(m.GetLong(), 0);
    EXPECT_EQ(m.GetReal(), 0.0);
    m.SetWord(9);
    EXPECT_EQ(Text(m), "30000");
    m.Clear();
    EXPECT_EQ(Text(m), "0");
}

} // namespace

} // namespace VMoneyTest_local
