/*
 * Checks signed integers stored in 1 to 16 bytes: decimal text, arithmetic, comparison, shifts,
 * and conversion to and from other value kinds. Most tests follow one path: Parse turns decimal
 * text into a value of a chosen size, one operation runs, and Text turns the result back for
 * comparison with an exact string. Parsing and printing are thus part of nearly every expectation,
 * so a fault in either can show up as an arithmetic failure. A few tests look at raw bytes instead
 * and fix the storage layout without relying on text. The tests share only constants and helper
 * functions, so they can run in any order.
 */
#include "framework/core/VBigLong.h"

#include "framework/core/VLong.h"
#include "framework/core/VLong8.h"
#include "framework/core/VReal.h"
#include "framework/core/VStr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace VBigLongTest_local {

namespace {

// The limits of 16 and 12 bytes, and a few values around the 32- and 64-bit
// limits, as decimal texts (from Python's arbitrary-precision integers).
const char kMax16[] = "170141183460469231731687303715884105727";
// The magnitude is one more than that of kMax16, so this value has no positive counterpart in 16
// bytes. That is why it turns up below as the result of negating, dividing by -1 and overflowing
// by one.
const char kMin16[] = "-170141183460469231731687303715884105728";
const char kMax12[] = "39614081257132168796771975167";
const char kMin12[] = "-39614081257132168796771975168";

// Takes the base type, so the same helper prints big longs of any size, VLong12 values and
// strings. The longest number here is kMin16 with 40 characters, well inside both buffers.
std::string Text(const VValue& v)
{
    VStr<80> text;
    v.GetText(text);
    char out[96];
    text.ToCString(out, sizeof out, kCharSetAnsi);
    return out;
}

VStr<255> MakeString(const char* text)
{
    VStr<255> s;
    s.FromCString(text, kSourceAnsi);
    return s;
}

// Starts from zero at the wanted size and lets FromVString fill it, so text too large for that
// size wraps instead of failing.
VBigLong Parse(const char* text, int32_t size = 16)
{
    VBigLong v(size, 0);
    v.FromVString(MakeString(text));
    return v;
}

// --- decimal text ---

TEST(VBigLongTest, TextRoundTripsAtTheLimitsOfEachSize)
{
    struct Case {
        int32_t size;
        const char* text;
    };
    // The values just past the 32- and 64-bit limits need a carry or borrow between machine words,
    // and the pairs at the end sit exactly on the limits of their size.
    const Case cases[] = {
        {16, "0"}, {16, "1"}, {16, "-1"}, {16, "10"}, {16, "-2147483649"},
        {16, "18446744073709551616"}, {16, "-9223372036854775809"},
        {16, kMax16}, {16, kMin16}, {12, kMax12}, {12, kMin12},
        {8, "9223372036854775807"}, {8, "-9223372036854775808"},
        {4, "2147483647"}, {4, "-2147483648"}, {1, "127"}, {1, "-128"},
    };
    for (const Case& c : cases) {
        VBigLong v = Parse(c.text, c.size);
        EXPECT_EQ(Text(v), c.text) << "size " << c.size << " text " << c.text;
        EXPECT_FALSE(v.IsNull()) << c.text;
    }
}

TEST(VBigLongTest, MinusOneHasEveryByteSet)
{
    VBigLong v(16, 0);
    v.SetLong(-1);
    // Every byte of -1 is 0xFF, so this loop says nothing about byte order. The kMax16 check below
    // does: 0x7F must be at index 15, which makes the lowest byte come first.
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(v.Bytes()[i], 0xFF) << "byte " << i;
    EXPECT_EQ(Text(v), "-1");

    VBigLong max = Parse(kMax16);
    EXPECT_EQ(max.Bytes()[15], 0x7F);
    for (int32_t i = 0; i < 15; ++i)
        EXPECT_EQ(max.Bytes()[i], 0xFF) << "byte " << i;
}

TEST(VBigLongTest, ParseSkipsOtherCharactersAndDropsTheFraction)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // A minus counts before or after the digits, as in "5-", but not once the decimal point has
    // been passed: "1.5-" gives 1. Characters that are not digits are skipped without ending the
    // number, while the first point ends it, so "12.3.4" gives 12.
    const Case cases[] = {
        {"-12a3", "-123"},
        {"", "0"},
        {"abc", "0"},
        {"-0", "0"},
        {"+42", "42"},
        {" 1,234 ", "1234"},
        {"5-", "-5"},
        {"1.5", "1"},
        {"-1.5", "-1"},
        {"0.999", "0"},
        {"12.3.4", "12"},
        {"1.5-", "1"},
        // Overflow wraps at 16 bytes: 2^127, 2^128 and 2^128 + 1.
        {"170141183460469231731687303715884105728", kMin16},
        {"340282366920938463463374607431768211456", "0"},
        {"340282366920938463463374607431768211457", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(Parse(c.text)), c.expected) << "\"" << c.text << "\"";
}

TEST(VBigLongTest, NullTextMakesTheValueNull)
{
    // Starts at 7 so that a kept datum can be told from one reset to zero. The null flag and the
    // number are separate state, and a later setter clears the flag.
    VBigLong v(16, 7);
    VStr<10> null;
    null.SetNull(true);
    v.FromVString(null);
    EXPECT_TRUE(v.IsNull());
    EXPECT_EQ(Text(v), "7") << "the datum is kept";
    v.SetLong(3);
    EXPECT_FALSE(v.IsNull());
}

// --- arithmetic ---

enum class Op { Add, Subtract, Multiply, Divide };
// Indexed by the numeric value of Op, so the order must match the enumerators.
const char* const kOpNames[] = {"+", "-", "*", "/"};

VBigLong Apply(const VBigLong& a, Op op, const VBigLong& b)
{
    switch (op) {
    case Op::Add: return a.Add(b);
    case Op::Subtract: return a.Subtract(b);
    case Op::Multiply: return a.Multiply(b);
    // Divide leaves the switch and is handled by the final return, so every path through the
    // function returns a value.
    case Op::Divide: break;
    }
    return a.Divide(b);
}

TEST(VBigLongTest, ArithmeticIsExactAndWrapsAtTheLimits)
{
    struct Case {
        const char* a;
        Op op;
        const char* b;
        const char* expected;
    };
    // Results are taken modulo 2^128 and read as signed. For example (2^64 - 1) squared is 2^128 -
    // 2^65 + 1, which leaves -2^65 + 1 = -36893488147419103231. Division truncates toward zero, so
    // -7 / 2 is -3. A zero divisor does not fail: it gives -1 for a dividend of zero or more and 1
    // for a negative one.
    const Case cases[] = {
        {"-1", Op::Add, "1", "0"},
        {"18446744073709551616", Op::Add, "18446744073709551616", "36893488147419103232"},
        {kMax16, Op::Add, "1", kMin16},
        {kMin16, Op::Add, "-1", kMax16},
        {kMax16, Op::Add, kMax16, "-2"},
        {"5", Op::Subtract, "7", "-2"},
        {kMin16, Op::Subtract, "1", kMax16},
        {"0", Op::Subtract, kMin16, kMin16},
        {"-3", Op::Multiply, "7", "-21"},
        {"18446744073709551615", Op::Multiply, "18446744073709551615", "-36893488147419103231"},
        {"18446744073709551616", Op::Multiply, "9223372036854775808", kMin16},
        {kMax16, Op::Multiply, "-1", "-170141183460469231731687303715884105727"},
        {kMax16, Op::Multiply, kMax16, "1"},
        {kMin16, Op::Multiply, kMin16, "0"},
        {"12345678901234567890123456789", Op::Multiply, "987654321", "12193263112482853211248285321112635269"},
        {"7", Op::Divide, "-2", "-3"},
        {"-7", Op::Divide, "2", "-3"},
        {"-7", Op::Divide, "-2", "3"},
        {"7", Op::Divide, "0", "-1"},
        {"-7", Op::Divide, "0", "1"},
        {"0", Op::Divide, "0", "-1"},
        {"100000000000000000000000000000000000000", Op::Divide, "3", "33333333333333333333333333333333333333"},
        {kMax16, Op::Divide, "2", "85070591730234615865843651857942052863"},
        {kMin16, Op::Divide, "3", "-56713727820156410577229101238628035242"},
        {kMin16, Op::Divide, kMax16, "-1"},
        {kMax16, Op::Divide, kMin16, "0"},
        {kMin16, Op::Divide, kMin16, "1"},
        {kMin16, Op::Divide, "1", kMin16},
        {kMin16, Op::Divide, "-1", kMin16},
    };
    for (const Case& c : cases) {
        VBigLong a = Parse(c.a);
        VBigLong b = Parse(c.b);
        VBigLong result = Apply(a, c.op, b);
        const char* name = kOpNames[int(c.op)];
        EXPECT_EQ(Text(result), c.expected) << c.a << " " << name << " " << c.b;
        EXPECT_EQ(result.Size(), 16) << c.a << " " << name << " " << c.b;
    }
}

TEST(VBigLongTest, ShorterOperandsTakePartWithTheirSign)
{
    VBigLong five(16, 5);
    // Four bytes of 0xFF must be widened with their sign. Filled up with zeros they would read as
    // 4294967295, and the sum would be 4294967300 instead of 4.
    VBigLong minusOne4(4, -1);
    VBigLong sum = five.Add(minusOne4);
    EXPECT_EQ(sum.Size(), 16);
    EXPECT_EQ(Text(sum), "4");
    // The shorter operand is the receiver here, yet the product -2^64 needs more than its four
    // bytes, so the result cannot simply take the receiver's size.
    EXPECT_EQ(Text(minusOne4.Multiply(Parse("18446744073709551616"))), "-18446744073709551616");

    VBigLong wide(16, 0);
    wide.CopyValue(VLong12(int32_t(-1)));
    EXPECT_EQ(Text(wide), "-1");
    wide.CopyValue(Parse(kMin12, 12));
    EXPECT_EQ(Text(wide), kMin12);

    // Into a narrower value the low bytes are kept.
    VBigLong narrow(4, 0);
    // 4294967297 is 2^32 + 1, so the low four bytes hold just 1.
    narrow.CopyValue(Parse("4294967297"));
    EXPECT_EQ(Text(narrow), "1");
}

TEST(VBigLongTest, ResultsWrapAtTheirOwnSize)
{
    // In one byte 127 + 1 is 0x80, which reads as -128. Negating -128 or dividing it by -1 would
    // give 128, which wraps to the same pattern.
    VBigLong a(1, 127);
    EXPECT_EQ(Text(a.Add(VBigLong(1, 1))), "-128");
    EXPECT_EQ(Text(VBigLong(1, -128).Divide(VBigLong(1, -1))), "-128");
    EXPECT_EQ(Text(VBigLong(1, -128).Negate()), "-128");
    VLong12 max12 = VLong12(Parse(kMax12, 12));
    EXPECT_EQ(Text(max12.Add(VLong12(int32_t(1)))), kMin12);
}

TEST(VBigLongTest, InPlaceOperationsKeepThisSize)
{
    VBigLong v(4, 2147483647);
    // Unlike Add, the in-place form keeps the receiver's four bytes even when the operand has
    // sixteen, so the sum wraps at 32 bits.
    v.AddInPlace(VBigLong(16, 1));
    EXPECT_EQ(v.Size(), 4);
    EXPECT_EQ(Text(v), "-2147483648");
    v.NegateInPlace();
    EXPECT_EQ(Text(v), "-2147483648") << "the most negative value negates to itself";
    VBigLong m(16, -6);
    m.MultiplyBy(VBigLong(16, 7));
    EXPECT_EQ(Text(m), "-42");
    EXPECT_EQ(Text(m.Negate()), "42");
}

TEST(VBigLongTest, ComparisonsAreSignedAndExact)
{
    struct Case {
        const char* a;
        int32_t aSize;
        const char* b;
        int32_t bSize;
        int32_t expected;   // -1, 0, 1
    };
    // The pair 1 and 4294967296 shows why both sizes matter: the low four bytes of the second are
    // zero, so a comparison cut to four bytes would call 1 the greater.
    const Case cases[] = {
        {"5", 16, "5", 4, 0},
        {"-1", 16, "-1", 4, 0},
        {"-1", 4, "1", 16, -1},
        {kMax16, 16, kMin16, 16, 1},
        {kMin16, 16, kMax16, 16, -1},
        {"1", 4, "4294967296", 16, -1},
        {kMin12, 12, kMax16, 16, -1},
        {"0", 1, "-128", 1, 1},
        // Whole values, never cut to the first operand's size: a wider other
        // is not read by its low bytes, a narrower one not past its end.
        {"4294967296", 16, "0", 4, 1},
        {"-4294967296", 16, "0", 1, -1},
    };
    for (const Case& c : cases) {
        VBigLong a = Parse(c.a, c.aSize);
        VBigLong b = Parse(c.b, c.bSize);
        EXPECT_EQ(a.Equals(b), c.expected == 0) << c.a << " vs " << c.b;
        EXPECT_EQ(a.IsGreater(b), c.expected > 0) << c.a << " vs " << c.b;
        EXPECT_EQ(a.IsLess(b), c.expected < 0) << c.a << " vs " << c.b;
        EXPECT_EQ(a.CompareTo(b), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(VBigLongTest, CompareToReadsOtherKindsAsBigLongs)
{
    VBigLong five(16, 5);
    EXPECT_EQ(five.CompareTo(VLong(5)), 0);
    EXPECT_EQ(five.CompareTo(VLong(6)), -1);
    EXPECT_EQ(five.CompareTo(VLong8(std::numeric_limits<int64_t>::min())), 1);
    EXPECT_EQ(five.CompareTo(VReal(5.9)), 0) << "reals are truncated";
    EXPECT_EQ(five.CompareTo(MakeString("5")), 0);
    EXPECT_EQ(five.CompareTo(five), 0);
    EXPECT_EQ(Parse(kMax16).CompareTo(VLong8(std::numeric_limits<int64_t>::max())), 1);
}

TEST(VBigLongTest, ShiftsMoveBitsAcrossBytesAndPairs)
{
    // Bit 30 moves to bit 31. In a 16-byte value that is not the sign bit, so the result stays
    // positive.
    VBigLong v(16, 0x40000000);
    v.ShiftLeft1();
    EXPECT_EQ(Text(v), "2147483648");
    VBigLong top = Parse(kMin16);
    top.ShiftLeft1();
    EXPECT_EQ(Text(top), "0") << "the top bit leaves the number";

    // The pair acts as one number with low as its lower half: high goes from 1 to 2, then takes
    // the bit shifted out of low and becomes 3.
    VBigLong high(4, 1);
    VBigLong low(4, std::numeric_limits<int32_t>::min());   // only the top bit
    high.ShiftPairLeft1(low);
    EXPECT_EQ(Text(high), "3");
    EXPECT_EQ(Text(low), "0");
}

// --- value slots ---

TEST(VBigLongTest, GettersAnswerTheLowBits)
{
    VBigLong v = Parse("-4294967296");   // low 32 bits 0, higher bits set
    // The value is not zero, yet it reads as false because only low bits are tested. GetBoolean is
    // therefore no substitute for a comparison with zero.
    EXPECT_FALSE(v.GetBoolean());
    EXPECT_EQ(v.GetLong(), 0);
    EXPECT_EQ(v.GetWord(), 0);
    EXPECT_EQ(v.GetLong8(), -4294967296LL);

    VBigLong big = Parse("18446744073709551621");   // 2^64 + 5
    EXPECT_TRUE(big.GetBoolean());
    EXPECT_EQ(big.GetLong(), 5);
    EXPECT_EQ(big.GetTime(), 5);
    EXPECT_EQ(big.GetLong8(), 5);

    VBigLong minusOne(16, -1);
    EXPECT_EQ(minusOne.GetWord(), -1);
    EXPECT_EQ(minusOne.GetLong8(), -1);
}

TEST(VBigLongTest, GetRealIsTheNearestReal)
{
    EXPECT_EQ(Parse("1267650600228229401496703205376").GetReal(), std::ldexp(1.0, 100));
    EXPECT_EQ(Parse(kMin16).GetReal(), -std::ldexp(1.0, 127));
    EXPECT_EQ(Parse("-12345").GetReal(), -12345.0);
    // 2^53 + 1 lies halfway between two doubles, and the tie goes to the even one, 2^53.
    EXPECT_EQ(Parse("9007199254740993").GetReal(), 9007199254740992.0);
}

TEST(VBigLongTest, SetRealTruncatesExactly)
{
    struct Case {
        double value;
        const char* expected;
    };
    // From 2^127 up the truncated integer wraps like other overflow. 2^128 and 1e300 are both
    // multiples of 2^128, so their low 16 bytes are zero. NaN and infinity have no integer value
    // and also give 0.
    const Case cases[] = {
        {2.75, "2"},
        {-2.75, "-2"},
        {0.9999, "0"},
        {-0.5, "0"},
        {1e20, "100000000000000000000"},
        {std::ldexp(1.0, 100), "1267650600228229401496703205376"},
        {-std::ldexp(1.0, 127), kMin16},
        {std::ldexp(1.0, 127), kMin16},   // wraps
        {std::ldexp(1.0, 128), "0"},
        {1e300, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
    };
    for (const Case& c : cases) {
        // Starting from 9 and null shows that an expected "0" was really stored and that the flag
        // is cleared even for NaN and infinity.
        VBigLong v(16, 9);
        v.SetNull(true);
        v.SetReal(c.value);
        EXPECT_EQ(Text(v), c.expected) << c.value;
        EXPECT_FALSE(v.IsNull()) << c.value;
    }
}

TEST(VBigLongTest, SettersSignExtend)
{
    VBigLong v(16, 0);
    v.SetLong8(std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Text(v), "-9223372036854775808");
    v.SetWord(-2);
    EXPECT_EQ(Text(v), "-2");
    // The value before this is -2, with its upper bytes all 0xFF, so reading 1 proves that the
    // setter rewrites the full width.
    v.SetBoolean(true);
    EXPECT_EQ(Text(v), "1");
    v.Clear();
    EXPECT_EQ(Text(v), "0");
}

TEST(VBigLongTest, FromValueTakesOtherValuesAndTheirNullFlag)
{
    VBigLong v(16, 1);
    VLong8 source(-77);
    // A null source still hands over its number along with the flag, so both must arrive. The next
    // assignment, from a source that is not null, has to clear the flag again.
    source.SetNull(true);
    v.FromValue(source);
    EXPECT_EQ(Text(v), "-77");
    EXPECT_TRUE(v.IsNull());

    v.FromValueSingle(Parse(kMax16));
    EXPECT_EQ(Text(v), kMax16);
    EXPECT_FALSE(v.IsNull());

    v.FromValueSingle(VReal(-3.9));
    EXPECT_EQ(Text(v), "-3");

    VStr<40> text;
    v.CopyTo(text);
    EXPECT_EQ(Text(text), "-3");
    VLong narrow(0);
    // 4294967301 is 2^32 + 5, and the 32-bit target keeps the low part, 5.
    Parse("4294967301").CopyTo(narrow);
    EXPECT_EQ(narrow.GetLong(), 5);
}

TEST(VBigLongTest, FactoryMakesASixteenByteZero)
{
    // The factory returns an object the caller must delete, so it goes straight into a unique_ptr.
    std::unique_ptr<VValue> v(NewValueOfKind(kValueBigLong));
    // ASSERT rather than EXPECT, because the lines below dereference the pointer.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetValueKind(), kValueBigLong);
    EXPECT_FALSE(v->IsNull());
    EXPECT_TRUE(v->IsNumeric());
    EXPECT_TRUE(v->IsTypedValue());
    EXPECT_EQ(v->GetSaveSize(), 16);
    EXPECT_EQ(Text(*v), "0");
}

TEST(VBigLongTest, CopiesAndClonesOwnTheirBytes)
{
    VBigLong original = Parse(kMin16);
    std::unique_ptr<VValue> clone(original.Clone());
    VBigLong copy(original);
    // Changing the original before reading the copies exposes shared storage: both would then
    // print 1.
    original.SetLong(1);
    EXPECT_EQ(Text(*clone), kMin16);
    EXPECT_EQ(Text(copy), kMin16);
    EXPECT_NE(copy.Bytes(), original.Bytes());
    EXPECT_EQ(clone->GetSaveSize(), 16);

    VBigLong clipped(40, 1);
    EXPECT_EQ(clipped.Size(), 16) << "sizes are cut to the buffer";
    VBigLong tiny(0, 1);
    EXPECT_EQ(tiny.Size(), 1);
}

TEST(VBigLongTest, InMemWorksOnForeignBytesAndFlattens)
{
    uint8_t field[12] = {};
    // The value works directly on field instead of its own buffer, so field must outlive it.
    // Parsing kMin12, which is -2^95, sets only the top bit of byte 11.
    VBigLongInMem v(12, field);
    v.FromVString(MakeString(kMin12));
    EXPECT_EQ(field[11], 0x80);
    EXPECT_EQ(field[0], 0x00);

    uint8_t saved[20];
    std::memset(saved, 0xAA, sizeof saved);
    // The returned pointer is just past the bytes written, so several values can be saved one
    // after another. LoadFromPtr advances in the same way.
    EXPECT_EQ(v.SaveToPtr(saved), saved + 12);
    EXPECT_EQ(saved[12], 0xAA) << "nothing past the size is written";

    VLong12 back;
    back.SetNull(true);
    EXPECT_EQ(back.LoadFromPtr(saved), saved + 12);
    EXPECT_FALSE(back.IsNull());
    EXPECT_EQ(Text(back), kMin12);
}

TEST(VBigLongTest, ValueWithoutBytesReadsZeroAndIgnoresWrites)
{
    // The size is still cut to 16 when there is no buffer behind the value.
    VBigLongInMem v(99, nullptr);
    EXPECT_EQ(v.Size(), 16);
    v.SetLong(5);
    v.FromVString(MakeString("12"));
    EXPECT_EQ(Text(v), "0");
    EXPECT_EQ(v.GetLong8(), 0);
    uint8_t out[16];
    // The 0xAA fill proves that SaveToPtr writes sixteen real zeros instead of leaving the output
    // untouched.
    std::memset(out, 0xAA, sizeof out);
    v.SaveToPtr(out);
    for (uint8_t b : out)
        EXPECT_EQ(b, 0);
}

} // namespace

} // namespace VBigLongTest_local
