// Field-by-field reading and writing in the wire order.
#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace WireBufferTest_local {

namespace {

// Checks the writer's byte order, its patching of numbers already written, and the reader's
// bounds. Both take a swap flag at construction. A refused patch, read or skip changes nothing, so
// later checks go on from the same place.
TEST(WireBufferTest, WriterPutsNumbersInTheWireOrder)
{
    WireWriter swapped(true);
    swapped.PutS16(0x0102);
    swapped.PutU32(0x03040506);
    swapped.PutU8(7);
    EXPECT_EQ(swapped.Bytes(), (std::vector<uint8_t> { 1, 2, 3, 4, 5, 6, 7 }));

    WireWriter same(false);
    same.PutU32(0x01020304);
    same.PatchU32(0, 0x0A0B0C0D);
    same.PatchU32(1, 0);    // would reach past the end: ignored
    uint32_t value;
    std::memcpy(&value, same.Bytes().data(), 4);
    EXPECT_EQ(value, 0x0A0B0C0Du);
}

TEST(WireBufferTest, ReaderStopsAtTheEndAndKeepsItsPlace)
{
    const uint8_t data[] = { 0, 1, 0, 0, 0, 2, 9 };
    WireReader reader(data, sizeof data, true);
    int16_t s16;
    int32_t s32;
    uint32_t u32;
    uint8_t u8;
    ASSERT_TRUE(reader.GetS16(&s16));
    EXPECT_EQ(s16, 1);
    ASSERT_TRUE(reader.GetS32(&s32));
    EXPECT_EQ(s32, 2);
    // Four bytes are asked for and one is left of the seven; the 9 read below shows the place was
    // kept.
    EXPECT_FALSE(reader.GetU32(&u32));
    EXPECT_FALSE(reader.Skip(2));
    EXPECT_FALSE(reader.Skip(-1));
    EXPECT_EQ(reader.Remaining(), 1);
    ASSERT_TRUE(reader.GetU8(&u8));
    EXPECT_EQ(u8, 9);
    EXPECT_FALSE(reader.GetU8(&u8));

    // A null pointer counts as no data, even with a length of 10.
    WireReader empty(nullptr, 10, false);
    EXPECT_EQ(empty.Remaining(), 0);
    EXPECT_FALSE(empty.GetU8(&u8));
}

} // namespace

} // namespace WireBufferTest_local
