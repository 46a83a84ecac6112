// The archive's stream layers one by one, over a stream in memory or real
// segment files: their byte layouts, their round trips, and what each does
// with damage.
#include "backup/VCompressStream.h"
#include "backup/VFileStreamCutter.h"
#include "backup/VInterlacingStream.h"
#include "backup/VRedundancyStream.h"
#include "backup/tests/ArchiveTestSupport.h"

#include "framework/core/VChecksumMD5.h"
#include "framework/files/VFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// Builds the layer over an empty stream in memory, pushes all the data through one PutData call,
// closes it and hands back the bytes the layer left below. Tests compare those bytes with a
// layout, or damage a copy and pass it to ReadThrough. The extra arguments go to the layer's
// constructor after the lower stream. The checks are EXPECT, since ASSERT cannot be used in a
// function that returns a value, so the bytes come back even after a failed call.
template <class Layer, class... Args>
std::string WriteThrough(const std::string& data, Args... args)
{
    MemoryStream lower;
    Layer layer(&lower, args...);
    EXPECT_EQ(layer.OpenWriting(), 0);
    EXPECT_EQ(layer.PutData(data.data(), uint32_t(data.size())), 0);
    EXPECT_EQ(layer.CloseWriting(true), 0);
    return lower.bytes;
}

// Reads everything back in uneven pieces; the first error ends the read.
template <class Layer, class... Args>
int16_t ReadThrough(const std::string& stored, size_t expected, std::string* out, Args... args)
{
    MemoryStream lower;
    lower.bytes = stored;
    Layer layer(&lower, args...);
    int16_t err = layer.OpenReading();
    out->clear();
    // The sizes are taken in turn, so reads start and end inside blocks as well as across them.
    // For 40000 bytes the calls ask for 1, 7, 4096, 32768 and then the remaining 3128.
    static const uint32_t kPieces[] = {1, 7, 4096, 32768, 100000};
    for (size_t i = 0; err == 0 && out->size() < expected; ++i) {
        uint32_t count = kPieces[i % 5];
        // Never asks past the expected end, so an error from the layer is about the stored bytes
        // and not about reading too far.
        if (count > expected - out->size())
            count = uint32_t(expected - out->size());
        std::string piece(count, '\0');
        err = layer.GetData(piece.data(), &count);
        // Appended before the error is looked at: count now holds what the layer delivered, and a
        // failing read may still have given some bytes.
        out->append(piece.data(), count);
    }
    (void)layer.CloseReading();
    return err;
}

// Gives the raw digest bytes, not hex text, so they compare directly with a slice of a stored
// header.
std::string Md5Of(const std::string& bytes)
{
    uint8_t digest[kMD5DigestSize];
    VChecksumMD5 md5;
    md5.Digest(bytes.data(), int64_t(bytes.size()), digest);
    return std::string(reinterpret_cast<const char*>(digest), kMD5DigestSize);
}

} // namespace

// --- compression ---

TEST(CompressStreamTest, ClosingAnEmptyStreamWritesOneEmptyBlock)
{
    const std::string stored = WriteThrough<VCompressStream>(std::string(), 0);
    // A block is a 48-byte header and its payload: tag at 0, method at 4, stored size at 8, plain
    // size at 12, and two 16-byte digests at 16 and 32. With no data only the header remains.
    ASSERT_EQ(stored.size(), 48u);
    EXPECT_EQ(stored.substr(0, 4), "pmoC");   // 'Comp' little-endian
    EXPECT_EQ(U32At(stored, 4), 0u);
    EXPECT_EQ(U32At(stored, 8), 0u);
    EXPECT_EQ(U32At(stored, 12), 0u);
    EXPECT_EQ(stored.substr(16, 16), Md5Of(""));
    EXPECT_EQ(stored.substr(32, 16), Md5Of(""));
}

TEST(CompressStreamTest, AFullBlockIsFollowedByAnEmptyLastOne)
{
    // Exactly one block's worth of data. The block is full, so closing still adds a last block
    // with no payload, which is why the total is 48 + first + 48.
    const std::string data = TextBytes(32768);
    const std::string stored = WriteThrough<VCompressStream>(data, 0);
    const uint32_t first = U32At(stored, 8);
    EXPECT_EQ(U32At(stored, 12), 32768u);
    EXPECT_LT(first, 32768u);
    EXPECT_EQ(stored.substr(16, 16), Md5Of(data));
    ASSERT_EQ(stored.size(), 48 + first + 48);
    EXPECT_EQ(U32At(stored, 48 + first + 12), 0u);
}

TEST(CompressStreamTest, NoiseIsStoredAsItIsWithItsDigestTwice)
{
    // Noise does not shrink, so the payload is the data itself and both size and digests agree.
    // 5000 bytes do not fill a block, so this one is also the last and no empty block follows.
    const std::string data = NoiseBytes(5000, 7);
    for (int32_t method : {0, 1}) {
        const std::string stored = WriteThrough<VCompressStream>(data, method);
        ASSERT_EQ(stored.size(), 48u + 5000u) << method;
        EXPECT_EQ(U32At(stored, 4), uint32_t(method));
        EXPECT_EQ(U32At(stored, 8), 5000u);
        EXPECT_EQ(stored.substr(16, 16), stored.substr(32, 16));
        EXPECT_EQ(stored.substr(48), data);
        // Its digest is checked all the same.
        std::string damaged = stored;
        damaged[48 + 4000] ^= 4;
        std::string back;
        EXPECT_EQ(ReadThrough<VCompressStream>(damaged, data.size(), &back, 0), kArchiveErrDamaged) << method;
    }
}

TEST(CompressStreamTest, BothMethodsGiveBackEveryByte)
{
    struct Case {
        int32_t method;
        size_t size;
    };
    // Sizes around the 32768-byte block: a single byte, one below, exact, one above, and 100000,
    // which takes three full blocks and 1696 bytes more.
    const Case cases[] = {{0, 1}, {0, 32767}, {0, 32769}, {0, 100000}, {1, 1}, {1, 32768}, {1, 100000}};
    for (const Case& c : cases) {
        // Text first, then noise, so one stream holds both kinds of block. At 100000 the first
        // block is all text, the second has 17232 bytes of text before its noise, and the rest is
        // noise. At size 1 the text half is empty.
        const std::string data = TextBytes(c.size / 2) + NoiseBytes(c.size - c.size / 2, uint32_t(c.size));
        const std::string stored = WriteThrough<VCompressStream>(data, c.method);
        std::string back;
        // The reader is built with method 0 even for data written with method 1, so it has to go
        // by the method recorded in the block.
        EXPECT_EQ(ReadThrough<VCompressStream>(stored, data.size(), &back, 0), 0) << c.method << " " << c.size;
        EXPECT_EQ(back, data) << c.method << " " << c.size;
    }
}

TEST(CompressStreamTest, AFlippedByteOfACompressedBlockIsFound)
{
    const std::string data = TextBytes(40000);
    std::string stored = WriteThrough<VCompressStream>(data, 0);
    // Offset 20 lies in the first digest, 40 in the second, and 58 is the eleventh byte of the
    // payload.
    for (size_t offset : {size_t(20), size_t(40), size_t(48 + 10)}) {
        std::string damaged = stored;
        damaged[offset] = char(damaged[offset] ^ 0x10);
        std::string back;
        EXPECT_EQ(ReadThrough<VCompressStream>(damaged, data.size(), &back, 0), kArchiveErrDamaged) << offset;
    }
    std::string damaged = stored;
    StoreU32(reinterpret_cast<uint8_t*>(damaged.data()) + 8, 70000);   // more than the buffer holds
    std::string back;
    EXPECT_EQ(ReadThrough<VCompressStream>(damaged, data.size(), &back, 0), kArchiveErrDamaged);
}

// --- redundancy ---

TEST(RedundancyStreamTest, ClosingAnEmptyStreamWritesOneWholeGroup)
{
    const std::string stored = WriteThrough<VRedundancyStream>(std::string(), 8u);
    // A group is a 4-byte tag and nine blocks of 2048 bytes: the eight asked for and one extra for
    // rebuilding. Even without data the whole group is written, 18436 bytes, with a fill of 0 in
    // each block.
    ASSERT_EQ(stored.size(), 4u + 9u * 2048u);
    EXPECT_EQ(stored.substr(0, 4), "YCDR");
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(stored.substr(4 + i * 2048, 4), "2BCS") << i;
        EXPECT_EQ(U32At(stored, 8 + i * 2048), 0u) << i;
    }
}

TEST(RedundancyStreamTest, FullGroupsAreFollowedByAGroupOfTheLastBlock)
{
    // A block carries 2024 bytes of data; the other 24 are its tag, fill and 16-byte digest. Eight
    // such blocks fill one group exactly, so closing adds a second group.
    const std::string data = NoiseBytes(2024 * 8, 3);
    const std::string stored = WriteThrough<VRedundancyStream>(data, 8u);
    ASSERT_EQ(stored.size(), 2 * (4u + 9u * 2048u));
    std::string back;
    EXPECT_EQ(ReadThrough<VRedundancyStream>(stored, data.size(), &back, 8u), 0);
    EXPECT_EQ(back, data);
}

TEST(RedundancyStreamTest, OneDamagedBlockPerGroupIsRebuilt)
{
    // 40557 bytes: 16 blocks fill two groups, and the remaining four blocks and 77 bytes go into a
    // third.
    const std::string data = NoiseBytes(2024 * 20 + 77, 5);
    const std::string stored = WriteThrough<VRedundancyStream>(data, 8u);
    const size_t group = 4 + 9 * 2048;
    // In every group one block, at a different field each time: tag, fill,
    // payload, digest.
    const size_t fields[] = {0, 5, 700, 2040};
    std::string damaged = stored;
    for (size_t g = 0; g < 3; ++g) {
        // Skips the whole groups before, the group's tag and the blocks before the chosen one,
        // which is 0, 3 and 6 in turn. For g = 1 that is 18436 + 4 + 3 * 2048 + 5 = 24589.
        const size_t at = g * group + 4 + ((g * 3) % 8) * 2048 + fields[g];
        damaged[at] = char(damaged[at] ^ 0x5A);
    }
    std::string back;
    EXPECT_EQ(ReadThrough<VRedundancyStream>(damaged, data.size(), &back, 8u), 0);
    EXPECT_EQ(back, data);
}

TEST(RedundancyStreamTest, TwoDamagedBlocksInOneGroupEndTheRead)
{
    const std::string data = NoiseBytes(2024 * 8, 9);
    std::string damaged = WriteThrough<VRedundancyStream>(data, 8u);
    damaged[4 + 1 * 2048 + 100] ^= 1;
    damaged[4 + 6 * 2048 + 100] ^= 1;
    std::string back;
    EXPECT_EQ(ReadThrough<VRedundancyStream>(damaged, data.size(), &back, 8u), kArchiveErrDamaged);
    // Block 0 is intact, yet not even its first byte is delivered: the group has to pass as a
    // whole before any of its data is handed out.
    EXPECT_TRUE(back.empty());
}

// --- interlacing ---

TEST(InterlacingStreamTest, BlocksOfAFrameLieTheStepApart)
{
    // Slot of each block for step 2: blocks 0 to 3 take the even slots, then 4 to 6 fill the odd
    // ones. Neighbouring slots therefore hold blocks that are not neighbours in the data; slots 0
    // and 1 hold blocks 0 and 4.
    const uint32_t expected[] = {0, 2, 4, 6, 1, 3, 5};
    for (uint32_t k = 0; k < 7; ++k)
        EXPECT_EQ(VInterlacingStream::SlotOf(k, 2), expected[k]) << k;
    std::string data;
    for (char c = 'a'; c < 'a' + 7; ++c)
        data += std::string(2048, c);
    const std::string stored = WriteThrough<VInterlacingStream>(data, 2u);
    // Each frame has a 12-byte header: tag, frame number counted from 1, and the count of data
    // bytes. Step 2 gives 7 blocks to a frame and step 16 gives 49, in both cases three times the
    // step plus one.
    ASSERT_EQ(stored.size(), 2 * (12u + 7u * 2048u));
    EXPECT_EQ(stored.substr(0, 4), "RTNI");
    EXPECT_EQ(U32At(stored, 4), 1u);
    EXPECT_EQ(U32At(stored, 8), 7u * 2048u);
    for (uint32_t k = 0; k < 7; ++k)
        EXPECT_EQ(stored[12 + expected[k] * 2048], char('a' + k)) << k;
    // The last frame, written at close, carries nothing.
    EXPECT_EQ(U32At(stored, 12 + 7 * 2048 + 4), 2u);
    EXPECT_EQ(U32At(stored, 12 + 7 * 2048 + 8), 0u);
    std::string back;
    EXPECT_EQ(ReadThrough<VInterlacingStream>(stored, data.size(), &back, 2u), 0);
    EXPECT_EQ(back, data);
}

TEST(InterlacingStreamTest, APartialFrameCarriesItsBytesInTheFirstSlots)
{
    const std::string data = NoiseBytes(5000, 11);
    const std::string stored = WriteThrough<VInterlacingStream>(data, 16u);
    // The 5000 bytes make blocks of 2048, 2048 and 904, which land in slots 0, 16 and 32. The
    // frame is written at full length all the same, and being partial it is also the last.
    ASSERT_EQ(stored.size(), 12u + 49u * 2048u);
    EXPECT_EQ(U32At(stored, 8), 5000u);
    EXPECT_EQ(stored.substr(12, 2048), data.substr(0, 2048));
    EXPECT_EQ(stored.substr(12 + 16 * 2048, 2048), data.substr(2048, 2048));
    EXPECT_EQ(stored.substr(12 + 32 * 2048, 904), data.substr(4096));
    EXPECT_EQ(stored.substr(12 + 32 * 2048 + 904, 2048 - 904), std::string(2048 - 904, '\0'));
    std::string back;
    EXPECT_EQ(ReadThrough<VInterlacingStream>(stored, data.size(), &back, 16u), 0);
    EXPECT_EQ(back, data);
}

TEST(InterlacingStreamTest, AFrameThatClaimsMoreThanItHoldsIsDamaged)
{
    std::string stored = WriteThrough<VInterlacingStream>(NoiseBytes(100, 1), 16u);
    // One byte more than the 49 blocks can hold. The read wants only 100 bytes, so the claim must
    // be refused when the frame is taken in, not when its end is reached.
    StoreU32(reinterpret_cast<uint8_t*>(stored.data()) + 8, 49 * 2048 + 1);
    std::string back;
    EXPECT_EQ(ReadThrough<VInterlacingStream>(stored, 100, &back, 16u), kArchiveErrDamaged);
}

// --- segments ---

class SegmentedStreamTest : public ArchiveTest {
protected:
    // The limit is the largest size of one segment file, its 12-byte header included. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    void WriteSegments(const std::string& name, const std::string& data, uint32_t limit)
    {
        VFile archive(PathOf(name).c_str(), kCharSetUTF8);
        VFileStreamCutter stream(&archive, limit);
        ASSERT_EQ(stream.OpenWriting(), 0);
        ASSERT_EQ(stream.PutData(data.data(), uint32_t(data.size())), 0);
        ASSERT_EQ(stream.CloseWriting(true), 0);
    }
    // Reads with a limit of 0, so where the segments end has to come from the files. One GetData
    // call asks for everything, and out is then cut to the count it reports, which lets a test see
    // how much arrived before an error.
    int16_t ReadSegments(const std::string& name, size_t size, std::string* out)
    {
        VFile archive(PathOf(name).c_str(), kCharSetUTF8);
        VFileStreamCutter stream(&archive, 0);
        int16_t err = stream.OpenReading();
        out->assign(size, '\0');
        uint32_t count = uint32_t(size);
        if (err == 0)
            err = stream.GetData(out->data(), &count);
        out->resize(count);
        (void)stream.CloseReading();
        return err;
    }
};

TEST_F(SegmentedStreamTest, AnArchiveThatFitsKeepsItsName)
{
    const std::string data = NoiseBytes(1000, 2);
    WriteSegments("Backup.KBK", data, 4096);
    const std::string file = ReadFile("Backup.KBK");
    ASSERT_EQ(file.size(), 1012u);
    EXPECT_EQ(file.substr(0, 4), "CSFV");
    EXPECT_EQ(U32At(file, 8), 1u);
    EXPECT_EQ(file.substr(12), data);
    std::string back;
    EXPECT_EQ(ReadSegments("Backup.KBK", data.size(), &back), 0);
    EXPECT_EQ(back, data);
    // Nothing follows the end of an archive that never split.
    EXPECT_EQ(ReadSegments("Backup.KBK", data.size() + 1, &back), kStreamErrEnd);
}

TEST_F(SegmentedStreamTest, ALargerArchiveSplitsIntoNumberedSegments)
{
    // Each full segment holds 4096 - 12 = 4084 bytes of data, so this fills two and leaves 100
    // bytes, 112 with the header, for the third.
    const std::string data = NoiseBytes(2 * (4096 - 12) + 100, 4);
    WriteSegments("Backup.KBK", data, 4096);
    EXPECT_FALSE(Exists("Backup.KBK"));
    const std::string first = ReadFile("Backup.part001.KBK");
    const std::string second = ReadFile("Backup.part002.KBK");
    const std::string third = ReadFile("Backup.part003.KBK");
    ASSERT_EQ(first.size(), 4096u);
    ASSERT_EQ(second.size(), 4096u);
    ASSERT_EQ(third.size(), 112u);
    // The id at offset 4 is shared by the segments of one archive; the number at offset 8 tells
    // their order.
    EXPECT_EQ(U32At(first, 4), U32At(third, 4));
    EXPECT_EQ(U32At(third, 8), 3u);
    EXPECT_EQ(first.substr(12) + second.substr(12) + third.substr(12), data);
    std::string back;
    EXPECT_EQ(ReadSegments("Backup.part001.KBK", data.size(), &back), 0);
    EXPECT_EQ(back, data);
    // Once split, the archive is opened through its first segment; the plain name does not lead to
    // it.
    EXPECT_EQ(ReadSegments("Backup.KBK", data.size(), &back), kStreamErrNothing);
}

TEST_F(SegmentedStreamTest, AMissingOrForeignSegmentEndsTheRead)
{
    // Exactly three full segments. Both archives get the same data, so the swapped second segment
    // differs from the right one only by its archive id.
    const std::string data = NoiseBytes(3 * 4084, 6);
    WriteSegments("A.KBK", data, 4096);
    WriteSegments("B.KBK", data, 4096);
    std::string back;
    // A segment of another archive carries another id.
    std::filesystem::copy_file(PathOf("B.part002.KBK"), PathOf("A.part002.KBK"),
        std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(ReadSegments("A.part001.KBK", data.size(), &back), kArchiveErrDamaged);
    // A segment that is not there, and no one to show where it went.
    std::filesystem::remove(PathOf("A.part002.KBK"));
    EXPECT_EQ(ReadSegments("A.part001.KBK", data.size(), &back), kStreamErrNothing);
    // The first segment's data was already delivered when the second could not be found.
    EXPECT_EQ(back.size(), 4084u);
}
