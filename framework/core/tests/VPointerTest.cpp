/*
 * Checks how a pointer value is read from raw bytes, classified, copied, cloned, reset and
 * compared. The tests build a source made of a record with its type word directly behind it, hand
 * it to the constructor, and then look at the result through the accessors.
 */
#include "framework/core/VPointer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace VPointerTest_local {

namespace {

// A record followed by its type word, as a source holds it.
struct Source {
    uint8_t bytes[kPointerRecordSize + 2] = {};
};

Source MakeSource(uint8_t first, int16_t field, int16_t table, int16_t type)
{
    Source s;
    s.bytes[0] = first;
    std::memcpy(s.bytes + kPointerFieldOffset, &field, 2);
    std::memcpy(s.bytes + kPointerTableOffset, &table, 2);
    // These bytes hold their own index, so a copy that is cut short or shifted shows up in the
    // comparison.
    for (int32_t i = 6; i < kPointerRecordSize; ++i)
        s.bytes[i] = uint8_t(i);
    std::memcpy(s.bytes + kPointerRecordSize, &type, 2);
    return s;
}

TEST(VPointerTest, PointerKindFollowsTheRecord)
{
    struct Case {
        uint8_t first;
        int16_t field;
        int16_t table;
        int32_t kind;
    };
    // A non-zero first byte means a variable, whatever follows. Otherwise table 0 means none,
    // field 0 with a table means a table, and both non-zero, negative numbers included, mean a
    // field. So 0, 3, 0 is none: a field without a table does not count.
    const Case cases[] = {
        {0, 0, 0, kPointerNone},
        {0, 0, 5, kPointerTable},
        {0, 3, 5, kPointerField},
        {0, -1, -2, kPointerField},
        {0, 3, 0, kPointerNone},
        {4, 0, 0, kPointerVariable},
        {4, 3, 5, kPointerVariable},
    };
    for (const Case& c : cases) {
        Source s = MakeSource(c.first, c.field, c.table, 0);
        VPointer p(s.bytes);
        EXPECT_EQ(p.GetPointerKind(), c.kind)
            << "first " << int(c.first) << " field " << c.field << " table " << c.table;
    }
    EXPECT_EQ(VPointer().GetPointerKind(), kPointerNone);
}

TEST(VPointerTest, CopiesRecordAndTypeWhole)
{
    Source s = MakeSource(0, 3, 5, -7);
    VPointer p(s.bytes);
    // Changing the source afterwards shows that the object holds its own bytes: byte 10 must still
    // read 10, not 0xEE.
    s.bytes[10] = 0xEE;
    EXPECT_FALSE(p.IsNull());
    EXPECT_EQ(p.Type(), -7);
    EXPECT_EQ(p.Record()[10], 10);

    VPointer copy(p);
    std::unique_ptr<VValue> clone(p.Clone());
    auto* cloned = static_cast<VPointer*>(clone.get());
    for (const VPointer* q : {&copy, cloned}) {
        EXPECT_EQ(std::memcmp(q->Record(), p.Record(), kPointerRecordSize), 0);
        EXPECT_EQ(q->Type(), -7);
        EXPECT_FALSE(q->IsNull());
        EXPECT_EQ(q->GetPointerKind(), kPointerField);
    }
}

TEST(VPointerTest, ResetZeroesEverything)
{
    Source s = MakeSource(4, 3, 5, 9);
    VPointer p(s.bytes);
    p.Reset();
    EXPECT_EQ(p.Type(), 0);
    for (int32_t i = 0; i < kPointerRecordSize; ++i)
        EXPECT_EQ(p.Record()[i], 0) << "byte " << i;
    EXPECT_EQ(VPointer(nullptr).GetPointerKind(), kPointerNone);
}

TEST(VPointerTest, HasNoOrderAndKindThirteen)
{
    VKQPointer a;
    VPointer b;
    EXPECT_EQ(a.GetValueKind(), kValuePointer);
    EXPECT_FALSE(a.IsTypedValue());
    EXPECT_EQ(a.CompareTo(b), kCompareUnordered);
    // Even a pointer compared with itself is unordered, so CompareTo cannot serve as an equality
    // test here.
    EXPECT_EQ(b.CompareTo(b), kCompareUnordered);
    std::unique_ptr<VValue> clone(a.Clone());
    EXPECT_EQ(clone->GetValueKind(), kValuePointer);
}

} // namespace

} // namespace VPointerTest_local
