#include "framework/core/VHandleStream.h"
#include "framework/core/VPtrStream.h"

#include "framework/core/VValue.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(Handle h, int32_t size)
{
    return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + size);
}

TEST(VHandleStreamTest, CloseWithSetSizeTrimsElseKeepsTheGrowth)
{
    for (bool setSize : {true, false}) {
        Handle h = nullptr;
        VHandleStream stream(&h);
        ASSERT_NE(h, nullptr) << "the stream hands a new handle to the caller";
        ASSERT_EQ(stream.OpenWriting(), 0);
        stream.PutData("0123456789", 10);
        EXPECT_EQ(stream.CloseWriting(setSize), 0);
        EXPECT_EQ(TbGetHandleSize(h), setSize ? 10 : 1034);
        EXPECT_EQ(stream.GetError(), kStreamErrNotOpen);
        TbDisposeHandle(h);
    }
}

TEST(VHandleStreamTest, NumbersFollowTheByteOrders)
{
    struct Case {
        int16_t streamOrder, hostOrder;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {1, 2, {0x01, 0x02, 0x03, 0x04}},
        {2, 2, {0x04, 0x03, 0x02, 0x01}},
        {kStreamOrderBig, kStreamOrderHost, {0x01, 0x02, 0x03, 0x04}},
    };
    for (const Case& c : cases) {
        Handle h = nullptr;
        VHandleStream out(&h);
        out.SetByteOrder(c.streamOrder, c.hostOrder);
        out.OpenWriting();
        out.PutLong(0x01020304);
        out.CloseWriting(true);
        EXPECT_EQ(Bytes(h, 4), c.bytes) << "orders " << c.streamOrder << "," << c.hostOrder;
        VHandleStream in(&h);
        in.SetByteOrder(c.streamOrder, c.hostOrder);
        in.OpenReading();
        EXPECT_EQ(in.ReadLong(), 0x01020304);
        in.CloseReading();
        TbDisposeHandle(h);
    }
}

TEST(VHandleStreamTest, EveryTypeRoundTripsInBothOrders)
{
    for (int16_t order : {int16_t(1), int16_t(2)}) {
        Handle h = nullptr;
        VHandleStream out(&h);
        out.SetByteOrder(order, 2);
        out.OpenWriting();
        out.WriteByte(0xFE).WriteWord(-2).WriteLong(-70000).WriteLong8(-5000000000LL).WriteReal(2.5);
        const int16_t words[] = {1, -1, 300};
        const int32_t longs[] = {7, -7};
        const double reals[] = {0.5, -1e300};
        out.PutWords(words, 3);
        out.PutLongs(longs, 2);
        out.PutReals(reals, 2);
        ASSERT_EQ(out.CloseWriting(true), 0);

        VHandleStream in(&h);
        in.SetByteOrder(order, 2);
        in.OpenReading();
        EXPECT_EQ(in.ReadByte(), 0xFE);
        EXPECT_EQ(in.ReadWord(), -2);
        EXPECT_EQ(in.ReadLong(), -70000);
        EXPECT_EQ(in.ReadLong8(), -5000000000LL);
        EXPECT_EQ(in.ReadReal(), 2.5);
        int16_t w[3];
        int32_t l[2];
        double r[2];
        int32_t n = 3;
        in.GetWords(w, &n);
        EXPECT_EQ(n, 3);
        EXPECT_EQ(std::vector<int16_t>(w, w + 3), std::vector<int16_t>(words, words + 3));
        n = 2;
        in.GetLongs(l, &n);
        EXPECT_EQ(l[1], -7);
        n = 2;
        in.GetReals(r, &n);
        EXPECT_EQ(r[1], -1e300);
        EXPECT_EQ(in.GetError(), 0) << "order " << order;
        EXPECT_EQ(in.ReadByte(), 0) << "nothing left";
        EXPECT_EQ(in.GetError(), kStreamErrEnd);
        TbDisposeHandle(h);
    }
}

TEST(VHandleStreamTest, ShortReadGivesWhatRemainsAndSticks)
{
    Handle h = TbNewHandle(4);
    std::memcpy(*h, "abcd", 4);
    VHandleStream in(&h);
    in.OpenReading();
    char buffer[6] = {};
    uint32_t count = 6;
    EXPECT_EQ(in.GetData(buffer, &count), kStreamErrEnd);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(in.GetPos(), 4) << "the position is still known after an end-of-data error";
    EXPECT_EQ(in.ReadLong(), 0);
    in.SetPos(0);
    EXPECT_EQ(in.GetError(), 0) << "repositioning clears the end-of-data error";
    EXPECT_EQ(in.ReadByte(), 'a');
    in.CloseReading();
    TbDisposeHandle(h);
}

TEST(VHandleStreamTest, ShortArrayReadConvertsTheWholeElements)
{
    const uint8_t data[] = {0x00, 0x01, 0x00, 0x02, 0x00};
    Handle h = TbNewHandle(5);
    std::memcpy(*h, data, 5);
    VHandleStream in(&h);
    in.SetByteOrder(1, 2);
    in.OpenReading();
    int16_t words[3] = {};
    int32_t count = 3;
    EXPECT_EQ(in.GetWords(words, &count), kStreamErrEnd);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 2);
    in.CloseReading();
    TbDisposeHandle(h);
}

TEST(VHandleStreamTest, OpenWritingRefusesALockedHandle)
{
    Handle h = TbNewHandle(4);
    TbLockHandle(h);
    VHandleStream stream(&h);
    EXPECT_EQ(stream.OpenWriting(), kStreamErrLocked);
    TbUnlockHandle(h);
    EXPECT_EQ(stream.OpenWriting(), 0);
    EXPECT_EQ(stream.OpenWriting(), kStreamErrAlreadyOpen);
    EXPECT_EQ(stream.OpenReading(), kStreamErrAlreadyOpen);
    uint32_t count = 1;
    char c;
    EXPECT_EQ(stream.DoGetData(&c, &count), kStreamErrOpenForWriting);
    stream.CloseWriting(false);
    TbDisposeHandle(h);
}

TEST(VHandleStreamTest, FindSearchesRawBytesWithoutMoving)
{
    Handle h = TbNewHandle(6);
    std::memcpy(*h, "\x01\x02\x03\x04\x05\x06", 6);
    VHandleStream in(&h);
    in.OpenReading();
    in.SetPos(1);
    EXPECT_EQ(in.FindByte(0x02), 2u) << "a match at the position answers position + 1";
    uint32_t pattern;
    std::memcpy(&pattern, "\x03\x04\x05\x06", 4);
    EXPECT_EQ(in.FindLong(pattern), 3u);
    std::memcpy(&pattern, "\x04\x05\x06\x07", 4);
    EXPECT_EQ(in.FindLong(pattern), 0u) << "never compares fewer than four bytes";
    EXPECT_EQ(in.GetPos(), 1);
    in.CloseReading();
    TbDisposeHandle(h);
}

TEST(VHandleStreamTest, HexDumpIsUpperCase)
{
    Handle h = nullptr;
    VHandleStream out(&h);
    out.OpenWriting();
    out.PutHex("\x0A\xFF\x10", 3);
    out.CloseWriting(true);
    EXPECT_EQ(std::string(*h, 6), "0AFF10");
    TbDisposeHandle(h);
}

TEST(VPtrStreamTest, IsReadOnlyAndBoundsPositions)
{
    const char data[] = {1, 2, 3, 4};
    VPtrStream stream(data, 4);
    EXPECT_EQ(stream.OpenWriting(), kStreamErrUnsupported);
    EXPECT_EQ(stream.OpenReading(), 0);
    EXPECT_EQ(stream.DoPutData("x", 1), kStreamErrUnsupported);
    EXPECT_EQ(stream.SetPos(5), kStreamErrEnd);
    EXPECT_EQ(stream.SetPos(2), 0);
    EXPECT_EQ(stream.ReadByte(), 3);
    EXPECT_EQ(stream.CloseReading(), 0);
    EXPECT_EQ(stream.GetError(), kStreamErrNotOpen);
}

TEST(VStreamTest, TaggedEmptyValueWritesItsKind)
{
    Handle h = nullptr;
    VHandleStream out(&h);
    out.SetByteOrder(1, 2);
    out.OpenWriting();
    VEmpty empty;
    out.PutObject(empty, true);
    out.PutObject(empty, false);
    out.CloseWriting(true);
    EXPECT_EQ(Bytes(h, TbGetHandleSize(h)), (std::vector<uint8_t>{0, 0, 0, 0}));
    TbDisposeHandle(h);
}

} // namespace
