#include "framework/core/VHandleStream.h"
#include "framework/core/VPtrStream.h"

#include "framework/core/VValue.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace VStreamTest_local {

namespace {

std::vector<uint8_t> Bytes(Handle h, int32_t size)
{
    // A handle is a pointer to a pointer, so it is followed once to reach the data. The bytes are
    // copied, so the result outlives the handle, but size must not exceed what the handle holds.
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
        // Writing 10 bytes leaves the handle with 1024 bytes of spare room, hence 1034. Closing
        // with true cuts the handle to the 10 bytes written; closing with false keeps the room.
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
    // Order 1 puts the high byte first and order 2 the low byte first. The bytes are swapped when
    // the stream's order differs from the host's, so 0x01020304 is stored as 01 02 03 04 with
    // orders 1, 2 and as 04 03 02 01 with orders 2, 2. These expectations need a host that stores
    // the low byte first.
    const Case cases[] = {
        {1, 2, {0x01, 0x02, 0x03, 0x04}},
        {2, 2, {0x04, 0x03, 0x02, 0x01}},
        {kStreamOrderBig, kStreamOrderHost, {0x01, 0x02, 0x03, 0x04}},
    };
    for (const Case& c : cases) {
        Handle h = nullptr;
        VHandleStream out(&h);
        out.SetByteOrder(c.streamOrder, c.hostOrder);
        EXPECT_EQ(out.OpenWriting(), 0);
        out.PutLong(0x01020304);
        EXPECT_EQ(out.CloseWriting(true), 0);
        EXPECT_EQ(Bytes(h, 4), c.bytes) << "orders " << c.streamOrder << "," << c.hostOrder;
        VHandleStream in(&h);
        // The order is not stored with the data, so the reader has to be given the same one as the
        // writer.
        in.SetByteOrder(c.streamOrder, c.hostOrder);
        EXPECT_EQ(in.OpenReading(), 0);
        EXPECT_EQ(in.ReadLong(), 0x01020304);
        EXPECT_EQ(in.CloseReading(), 0);
        TbDisposeHandle(h);
    }
}

TEST(VHandleStreamTest, EveryTypeRoundTripsInBothOrders)
{
    for (int16_t order : {int16_t(1), int16_t(2)}) {
        Handle h = nullptr;
        VHandleStream out(&h);
        out.SetByteOrder(order, 2);
        EXPECT_EQ(out.OpenWriting(), 0);
        // The values are picked to expose a wrong width or sign: 0xFE must not come back as -2,
        // -70000 does not fit in 16 bits and -5000000000 does not fit in 32. The calls chain
        // because each write answers the stream.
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
        EXPECT_EQ(in.OpenReading(), 0);
        EXPECT_EQ(in.ReadByte(), 0xFE);
        EXPECT_EQ(in.ReadWord(), -2);
        EXPECT_EQ(in.ReadLong(), -70000);
        EXPECT_EQ(in.ReadLong8(), -5000000000LL);
        EXPECT_EQ(in.ReadReal(), 2.5);
        int16_t w[3];
        int32_t l[2];
        double r[2];
        // The count goes both ways: in it is the number of elements wanted, out the number read.
        // It is therefore set again before each array.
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
        // A read at the end answers 0, which could also be genuine data. Only GetError tells the
        // two apart.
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
    EXPECT_EQ(in.OpenReading(), 0);
    char buffer[6] = {};
    uint32_t count = 6;
    // Six bytes are asked for and four exist, so the four are delivered and the error is set as
    // well. A caller has to look at count, not only at the answer.
    EXPECT_EQ(in.GetData(buffer, &count), kStreamErrEnd);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(in.GetPos(), 4) << "the position is still known after an end-of-data error";
    // The error is still set, so this read answers 0 without trying the storage.
    EXPECT_EQ(in.ReadLong(), 0);
    EXPECT_EQ(in.SetPos(0), 0);
    EXPECT_EQ(in.GetError(), 0) << "repositioning clears the end-of-data error";
    EXPECT_EQ(in.ReadByte(), 'a');
    EXPECT_EQ(in.CloseReading(), 0);
    TbDisposeHandle(h);
}

TEST(VHandleStreamTest, ShortArrayReadConvertsTheWholeElements)
{
    // Five bytes hold two whole words and half of a third. The count comes back as 2, and 00 01
    // and 00 02 are swapped to 1 and 2, so the swap has to cover the elements read, not the number
    // asked for.
    const uint8_t data[] = {0x00, 0x01, 0x00, 0x02, 0x00};
    Handle h = TbNewHandle(5);
    std::memcpy(*h, data, 5);
    VHandleStream in(&h);
    in.SetByteOrder(1, 2);
    EXPECT_EQ(in.OpenReading(), 0);
    int16_t words[3] = {};
    int32_t count = 3;
    EXPECT_EQ(in.GetWords(words, &count), kStreamErrEnd);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 2);
    EXPECT_EQ(in.CloseReading(), kStreamErrEnd) << "the close answers the sticky error";
    TbDisposeHandle(h);
}

// A stream's positions are 32-bit: a value whose bytes would pass them is
// refused whole before anything is written, and an array's byte count is
// never cut to 32 bits. The arrays refused here are larger than the buffers
// handed in, so reading them would overrun (the refusal reads nothing).
TEST(VHandleStreamTest, WritesPastThe32BitPositionsAreRefusedWhole)
{
    Handle h = nullptr;
    VHandleStream out(&h);
    ASSERT_EQ(out.OpenWriting(), 0);
    ASSERT_EQ(out.PutData("abc", 3), 0);
    // Three bytes are already written, and 3 + (UINT32_MAX - 3) is exactly UINT32_MAX, the last
    // position. The next line asks for one byte more and is refused.
    EXPECT_EQ(out.CheckRoomFor(UINT32_MAX - 3), 0) << "up to the last position";
    EXPECT_EQ(out.CheckRoomFor(UINT32_MAX - 2), kStreamErrCannotGrow) << "one byte more";
    // One byte would fit easily. It is refused because the failed room check above set the error,
    // so that check is more than a question.
    EXPECT_EQ(out.PutData("d", 1), kStreamErrCannotGrow) << "the refusal sticks";
    EXPECT_EQ(out.GetSize(), 3u);
    EXPECT_EQ(out.CloseWriting(true), kStreamErrCannotGrow);

    struct Case {
        const char* what;
        int16_t (*put)(VStream& stream, const void* buffer);
    } cases[] = {
        {"words whose bytes pass the range after 3 bytes",
            [](VStream& s, const void* b) { return s.PutWords(static_cast<const int16_t*>(b), INT32_MAX); }},
        {"longs of exactly 4 GiB", [](VStream& s, const void* b) {
             // 2^30 longs of 4 bytes make 2^32, which cut to 32 bits is 0 and would pass as an
             // empty write. The reals below reach the same total with 2^29 elements of 8 bytes.
             return s.PutLongs(static_cast<const int32_t*>(b), int32_t(1) << 30); }},
        {"reals of exactly 4 GiB", [](VStream& s, const void* b) {
             return s.PutReals(static_cast<const double*>(b), int32_t(1) << 29); }},
    };
    const double buffer[2] = {1.0, 2.0};
    // Each case runs with and without swapping, because the refusal has to come before the
    // elements are touched in either mode.
    for (bool swap : {false, true}) {
        for (const Case& c : cases) {
            Handle data = nullptr;
            VHandleStream stream(&data);
            if (swap)
                stream.SetByteOrder(1, 2);
            ASSERT_EQ(stream.OpenWriting(), 0);
            ASSERT_EQ(stream.PutData("abc", 3), 0);
            EXPECT_EQ(c.put(stream, buffer), kStreamErrCannotGrow) << c.what << (swap ? ", swapped" : "");
            EXPECT_EQ(stream.GetSize(), 3u) << c.what << ": nothing was written";
            EXPECT_EQ(stream.CloseWriting(true), kStreamErrCannotGrow);
            TbDisposeHandle(data);
        }
    }
    TbDisposeHandle(h);

    Handle in = TbNewHandle(16);
    std::memset(*in, 0, 16);
    VHandleStream reader(&in);
    ASSERT_EQ(reader.OpenReading(), 0);
    double reals[2] = {};
    // Cut to 32 bits, this request would be 0 bytes and look like a success. It is refused whole,
    // although the handle does hold two reals, unlike an ordinary short read, which delivers what
    // is there.
    int32_t count = int32_t(1) << 29;
    EXPECT_EQ(reader.GetReals(reals, &count), kStreamErrEnd) << "4 GiB of reals are more than any stream holds";
    EXPECT_EQ(count, 0);
    EXPECT_EQ(reader.GetPos(), 0) << "nothing was read";
    EXPECT_EQ(reader.CloseReading(), kStreamErrEnd);
    TbDisposeHandle(in);
}

TEST(VHandleStreamTest, OpenWritingRefusesALockedHandle)
{
    Handle h = TbNewHandle(4);
    TbLockHandle(h);
    VHandleStream stream(&h);
    // Writing may have to resize the handle, which a lock forbids. The refusal does not spoil the
    // stream: once the handle is unlocked, the same object opens.
    EXPECT_EQ(stream.OpenWriting(), kStreamErrLocked);
    TbUnlockHandle(h);
    EXPECT_EQ(stream.OpenWriting(), 0);
    EXPECT_EQ(stream.OpenWriting(), kStreamErrAlreadyOpen);
    EXPECT_EQ(stream.OpenReading(), kStreamErrAlreadyOpen);
    uint32_t count = 1;
    char c;
    // This calls the storage level directly, past the base class that remembers errors. The
    // refusal is answered but not kept, so the close below still answers 0.
    EXPECT_EQ(stream.DoGetData(&c, &count), kStreamErrOpenForWriting);
    EXPECT_EQ(stream.CloseWriting(false), 0);
    TbDisposeHandle(h);
}

TEST(VHandleStreamTest, FindSearchesRawBytesWithoutMoving)
{
    Handle h = TbNewHandle(6);
    std::memcpy(*h, "\x01\x02\x03\x04\x05\x06", 6);
    VHandleStream in(&h);
    EXPECT_EQ(in.OpenReading(), 0);
    EXPECT_EQ(in.SetPos(1), 0);
    // The answer is the position found plus 1, so that 0 can mean not found. Byte 0x02 lies at
    // position 1 and gives 2.
    EXPECT_EQ(in.FindByte(0x02), 2u) << "a match at the position answers position + 1";
    uint32_t pattern;
    // Copying the bytes into the number keeps them in memory order, so the search pattern does not
    // depend on the host's byte order.
    std::memcpy(&pattern, "\x03\x04\x05\x06", 4);
    EXPECT_EQ(in.FindLong(pattern), 3u);
    std::memcpy(&pattern, "\x04\x05\x06\x07", 4);
    // The last three bytes match the start of the pattern, but there is no fourth to compare, so
    // the answer is not found.
    EXPECT_EQ(in.FindLong(pattern), 0u) << "never compares fewer than four bytes";
    EXPECT_EQ(in.GetPos(), 1);
    EXPECT_EQ(in.CloseReading(), 0);
    TbDisposeHandle(h);
}

TEST(VHandleStreamTest, HexDumpIsUpperCase)
{
    Handle h = nullptr;
    VHandleStream out(&h);
    EXPECT_EQ(out.OpenWriting(), 0);
    out.PutHex("\x0A\xFF\x10", 3);
    EXPECT_EQ(out.CloseWriting(true), 0);
    // Each byte becomes two characters, and small values keep their leading zero: 0x0A gives "0A",
    // not "A".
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
    // A position beyond the 4 bytes is refused with the end-of-data error, which the valid SetPos
    // that follows clears. The read then finds the third byte.
    EXPECT_EQ(stream.SetPos(5), kStreamErrEnd);
    EXPECT_EQ(stream.SetPos(2), 0);
    EXPECT_EQ(stream.ReadByte(), 3);
    EXPECT_EQ(stream.CloseReading(), 0);
    EXPECT_EQ(stream.GetError(), kStreamErrNotOpen);
}

// A stream over bytes in memory whose storage can be made to fail and
// counts its calls: what is tested is the base class's sticky rule.
class CountingStream : public VStream {
public:
    // The bytes are filled with 1 rather than 0, so a read that works gives a non-zero answer and
    // can be told from the 0 of a refused read. The 32 bytes are more than the largest read in the
    // table, two reals of 8 bytes.
    CountingStream() : fBytes(32, 0x01) {}

    int16_t OpenReading() override { return Reopen(); }
    int16_t OpenWriting() override { return Reopen(); }
    int16_t CloseReading() override { return Close(); }
    int16_t CloseWriting(bool) override { return Close(); }
    int16_t DoPutData(const void* data, uint32_t count) override
    {
        // Counted before the failure check, so a call that reaches the storage shows up even when
        // it then fails.
        ++fStorageCalls;
        if (fFailWith != 0)
            return fFailWith;
        const auto* bytes = static_cast<const uint8_t*>(data);
        // The storage grows before the copy, because std::copy does not make room itself. Writes
        // within the existing bytes overwrite them and leave the size alone.
        if (fPos + count > fBytes.size())
            fBytes.resize(fPos + count);
        std::copy(bytes, bytes + count, fBytes.begin() + fPos);
        fPos += count;
        return 0;
    }
    int16_t DoGetData(void* buffer, uint32_t* count) override
    {
        ++fStorageCalls;
        if (fFailWith != 0) {
            *count = 0;
            return fFailWith;
        }
        *count = std::min<uint32_t>(*count, uint32_t(fBytes.size()) - fPos);
        std::memcpy(buffer, fBytes.data() + fPos, *count);
        fPos += *count;
        return 0;
    }
    uint32_t GetSize() override { return uint32_t(fBytes.size()); }
    int32_t GetPos() override { return int32_t(fPos); }
    int16_t SetSize(uint32_t) override { return kStreamErrUnsupported; }
    int16_t SetPos(uint32_t pos) override
    {
        // A position past the end is moved back to the end. That keeps fPos within the bytes,
        // which the subtraction in DoGetData needs, as it would wrap around otherwise.
        fPos = std::min<uint32_t>(pos, uint32_t(fBytes.size()));
        return 0;
    }
    int16_t SetPosByOffset(int32_t delta) override { return SetPos(uint32_t(int32_t(fPos) + delta)); }
    uint32_t FindByte(uint8_t) override { return 0; }
    uint32_t FindWord(uint16_t) override { return 0; }
    uint32_t FindLong(uint32_t) override { return 0; }

    int32_t fStorageCalls = 0;
    // While this is 0 the storage works; any other value is what both storage calls answer.
    int16_t fFailWith = 0;

private:
    int16_t Reopen()
    {
        // The bytes are kept, so a reopened stream reads or writes from the start of the same
        // data.
        fPos = 0;
        SetError(kStreamNoErr);
        return 0;
    }
    int16_t Close()
    {
        // The error has to be taken before it is replaced, or the close would answer the not-open
        // code instead of what went wrong while the stream was open.
        int16_t err = GetError();
        SetError(kStreamErrNotOpen);
        return err;
    }

    std::vector<uint8_t> fBytes;
    uint32_t fPos = 0;
};

// Every kind of typed and raw call under the sticky rule written in
// VStream.h: once an error is set the call leaves the storage alone and
// answers that first error (a read answers 0, a write the stream); after
// reopening, the call works again.
TEST(VStreamTest, StickyErrorTable)
{
    // Tells how a call reports failure: by the error code itself, by the value 0, or by answering
    // the stream so that calls can be chained, in which case the error has to be asked for.
    enum class Answer { kCode, kValue, kChain };
    struct Row {
        const char* name;
        Answer answer;
        int32_t (*call)(VStream& s);
    };
    // These targets are static because the table stores plain function pointers, and only lambdas
    // that capture nothing convert to those.
    static int8_t sByte;
    static uint8_t sUByte;
    static int16_t sWord;
    static uint16_t sUWord;
    static int32_t sLong;
    static uint32_t sULong;
    static char sBuffer[16];
    static int16_t sWords[2];
    static int32_t sLongs[2];
    static double sReals[2];
    static VEmpty sEmpty;
    const Row rows[] = {
        {"GetData", Answer::kCode, [](VStream& s) -> int32_t { uint32_t n = 4; return s.GetData(sBuffer, &n); }},
        {"PutData", Answer::kCode, [](VStream& s) -> int32_t { return s.PutData("abcd", 4); }},
        {"PutHex", Answer::kCode, [](VStream& s) -> int32_t { return s.PutHex("ab", 2); }},
        {"GetByte", Answer::kCode, [](VStream& s) -> int32_t { return s.GetByte(&sByte); }},
        {"GetUByte", Answer::kCode, [](VStream& s) -> int32_t { return s.GetUByte(&sUByte); }},
        {"GetWord", Answer::kCode, [](VStream& s) -> int32_t { return s.GetWord(&sWord); }},
        {"GetUWord", Answer::kCode, [](VStream& s) -> int32_t { return s.GetUWord(&sUWord); }},
        {"GetLong", Answer::kCode, [](VStream& s) -> int32_t { return s.GetLong(&sLong); }},
        {"GetULong", Answer::kCode, [](VStream& s) -> int32_t { return s.GetULong(&sULong); }},
        {"PutByte", Answer::kCode, [](VStream& s) -> int32_t { return s.PutByte(1); }},
        {"PutWord", Answer::kCode, [](VStream& s) -> int32_t { return s.PutWord(1); }},
        {"PutLong", Answer::kCode, [](VStream& s) -> int32_t { return s.PutLong(1); }},
        {"PutLong8", Answer::kCode, [](VStream& s) -> int32_t { return s.PutLong8(1); }},
        {"PutReal", Answer::kCode, [](VStream& s) -> int32_t { return s.PutReal(1.5); }},
        {"GetWords", Answer::kCode, [](VStream& s) -> int32_t { int32_t n = 2; return s.GetWords(sWords, &n); }},
        {"GetLongs", Answer::kCode, [](VStream& s) -> int32_t { int32_t n = 2; return s.GetLongs(sLongs, &n); }},
        {"GetReals", Answer::kCode, [](VStream& s) -> int32_t { int32_t n = 2; return s.GetReals(sReals, &n); }},
        {"PutWords", Answer::kCode, [](VStream& s) -> int32_t { return s.PutWords(sWords, 2); }},
        {"PutLongs", Answer::kCode, [](VStream& s) -> int32_t { return s.PutLongs(sLongs, 2); }},
        {"PutReals", Answer::kCode, [](VStream& s) -> int32_t { return s.PutReals(sReals, 2); }},
        {"PutObject", Answer::kCode, [](VStream& s) -> int32_t { return s.PutObject(sEmpty, true); }},
        {"GetObject", Answer::kCode, [](VStream& s) -> int32_t { return s.GetObject(sEmpty); }},
        {"ReadByte", Answer::kValue, [](VStream& s) -> int32_t { return s.ReadByte(); }},
        {"ReadWord", Answer::kValue, [](VStream& s) -> int32_t { return s.ReadWord(); }},
        {"ReadLong", Answer::kValue, [](VStream& s) -> int32_t { return s.ReadLong(); }},
        {"ReadLong8", Answer::kValue, [](VStream& s) -> int32_t { return int32_t(s.ReadLong8() != 0); }},
        {"ReadReal", Answer::kValue, [](VStream& s) -> int32_t { return int32_t(s.ReadReal() != 0.0); }},
        {"WriteByte", Answer::kChain, [](VStream& s) -> int32_t { return &s.WriteByte(1) == &s ? s.GetError() : -1; }},
        {"WriteWord", Answer::kChain, [](VStream& s) -> int32_t { return &s.WriteWord(1) == &s ? s.GetError() : -1; }},
        {"WriteLong", Answer::kChain, [](VStream& s) -> int32_t { return &s.WriteLong(1) == &s ? s.GetError() : -1; }},
        {"WriteLong8", Answer::kChain, [](VStream& s) -> int32_t { return &s.WriteLong8(1) == &s ? s.GetError() : -1; }},
        {"WriteReal", Answer::kChain, [](VStream& s) -> int32_t { return &s.WriteReal(1.5) == &s ? s.GetError() : -1; }},
    };
    // Two different codes are needed: had a later call reached the storage, it would answer
    // kLater, and the first error would no longer be the one seen.
    constexpr int16_t kFirst = kStreamErrMemory;
    constexpr int16_t kLater = kStreamErrCannotGrow;
    for (const Row& row : rows) {
        // Each row gets a new stream, so bytes written or an error set by one call cannot affect
        // the next.
        CountingStream stream;
        ASSERT_EQ(stream.OpenReading(), 0);
        // The first error, from a failing storage.
        stream.fFailWith = kFirst;
        uint32_t count = 4;
        ASSERT_EQ(stream.GetData(sBuffer, &count), kFirst) << row.name;
        EXPECT_EQ(count, 0u) << row.name;

        // Afterwards the call does nothing and answers the first error, even
        // though the storage would now fail with another.
        stream.fFailWith = kLater;
        // The failed GetData above has already been counted, so the check compares with this
        // number and not with 0.
        int32_t calls = stream.fStorageCalls;
        int32_t answer = row.call(stream);
        EXPECT_EQ(stream.fStorageCalls, calls) << row.name << " touched the storage";
        EXPECT_EQ(answer, row.answer == Answer::kValue ? 0 : kFirst) << row.name;
        EXPECT_EQ(stream.GetError(), kFirst) << row.name << ": the first error wins";

        // Reopening clears the word: the call works again.
        stream.fFailWith = 0;
        ASSERT_EQ(stream.OpenReading(), 0) << row.name;
        EXPECT_EQ(stream.GetError(), 0) << row.name;
        // The same call now has to work. This shows that the earlier refusal came from the
        // remembered error and not from the call itself.
        answer = row.call(stream);
        if (row.answer == Answer::kValue)
            EXPECT_NE(answer, 0) << row.name;
        else
            EXPECT_EQ(answer, 0) << row.name;
        EXPECT_EQ(stream.GetError(), 0) << row.name;
        EXPECT_EQ(stream.CloseReading(), 0) << row.name << ": the close answers the word";
    }
}

// Repositioning clears an end-of-data error only; a larger error stays
// until the stream is closed.
TEST(VHandleStreamTest, SetPosClearsOnlyTheEndOfDataError)
{
    Handle h = TbNewHandle(2);
    std::memcpy(*h, "ab", 2);
    VHandleStream stream(&h);
    ASSERT_EQ(stream.OpenReading(), 0);
    // Four bytes are wanted and only two exist, so the answer is 0 and the end-of-data error is
    // set.
    EXPECT_EQ(stream.ReadLong(), 0);
    EXPECT_EQ(stream.GetError(), kStreamErrEnd);
    EXPECT_EQ(stream.SetPos(0), 0);
    EXPECT_EQ(stream.ReadByte(), 'a');
    EXPECT_EQ(stream.CloseReading(), 0);

    ASSERT_EQ(stream.OpenWriting(), 0);
    uint32_t count = 1;
    char byte = 0;
    // Unlike DoGetData, GetData goes through the base class, so this refusal is remembered. It
    // then blocks even PutByte, which would be allowed on a stream open for writing.
    EXPECT_EQ(stream.GetData(&byte, &count), kStreamErrOpenForWriting);
    EXPECT_EQ(stream.SetPos(0), kStreamErrOpenForWriting) << "a larger error is not moved away";
    EXPECT_EQ(stream.PutByte('x'), kStreamErrOpenForWriting);
    // Closing without trimming leaves the handle's size alone, so its two original bytes can be
    // compared below.
    EXPECT_EQ(stream.CloseWriting(/*setSize=*/false), kStreamErrOpenForWriting);
    EXPECT_EQ(stream.GetError(), kStreamErrNotOpen) << "closing ends the error";
    EXPECT_EQ(std::string(*h, 2), "ab") << "nothing was written";
    TbDisposeHandle(h);
}

TEST(VStreamTest, TaggedEmptyValueWritesItsKind)
{
    Handle h = nullptr;
    VHandleStream out(&h);
    out.SetByteOrder(1, 2);
    EXPECT_EQ(out.OpenWriting(), 0);
    VEmpty empty;
    out.PutObject(empty, true);
    out.PutObject(empty, false);
    // Closing with true trims the handle, so its size below is exactly the number of bytes the two
    // PutObject calls wrote.
    EXPECT_EQ(out.CloseWriting(true), 0);
    // The tagged and the untagged call together leave four zero bytes, so a change in what either
    // one writes shows up here.
    EXPECT_EQ(Bytes(h, TbGetHandleSize(h)), (std::vector<uint8_t>{0, 0, 0, 0}));
    TbDisposeHandle(h);
}

} // namespace

} // namespace VStreamTest_local
