// GIF sub-block staging: flushing writes the staged run as one sub-block and
// empties the record; nothing staged writes nothing; a count that does not
// fit the sub-block's length byte is refused before writing.
#include "structure/GifSubBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/files/ByteBuffer.h"

namespace {

class GifSubBlocksTest : public testing::Test {
protected:
    // The staging record is reached through GifSubBlockStaging() and not owned by the fixture, so
    // it outlives each test. It is reset on both sides of a test, since a count left over would be
    // flushed into the next test's fOut.
    void SetUp() override
    {
        BufferInit(&fOut, /*swap=*/false, /*alert=*/false);
        GifSubBlockReset();
    }
    void TearDown() override
    {
        GifSubBlockReset();
        BufferDispose(&fOut);
    }
    std::vector<uint8_t> Written()
    {
        const auto* bytes = static_cast<const uint8_t*>(BufferLock(&fOut));
        return std::vector<uint8_t>(bytes, bytes + BufferGetSize(&fOut));
    }
    // Fills the record directly, with no length check, so callers must pass no more than
    // kGifSubBlockMax bytes. It replaces an earlier run and does not append to it.
    static void Stage(const std::vector<uint8_t>& bytes)
    {
        GifSubBlockStage& stage = GifSubBlockStaging();
        std::memcpy(stage.bytes, bytes.data(), bytes.size());
        stage.count = int32_t(bytes.size());
    }

    ByteBuffer fOut{};
};

} // namespace

TEST_F(GifSubBlocksTest, NothingStagedWritesNothing)
{
    EXPECT_EQ(GifSubBlockFlush(&fOut), 0);
    EXPECT_EQ(BufferGetSize(&fOut), 0);
}

TEST_F(GifSubBlocksTest, AStagedRunBecomesOneSubBlockAndTheRecordEmpties)
{
    Stage({7, 8, 9});
    ASSERT_EQ(GifSubBlockFlush(&fOut), 0);
    EXPECT_EQ(GifSubBlockStaging().count, 0);
    ASSERT_EQ(GifSubBlockFlush(&fOut), 0) << "a second flush finds nothing staged";
    EXPECT_EQ(Written(), (std::vector<uint8_t>{3, 7, 8, 9}));

    std::vector<uint8_t> full(kGifSubBlockMax);
    for (size_t i = 0; i < full.size(); ++i)
        full[i] = uint8_t(i);
    Stage(full);
    ASSERT_EQ(GifSubBlockFlush(&fOut), 0);
    const std::vector<uint8_t> out = Written();
    // The output accumulates: the first run took 4 bytes (length 3, then 7, 8, 9), so the second
    // length byte is at index 4 and its data starts at 5.
    ASSERT_EQ(out.size(), 4u + 1u + full.size());
    EXPECT_EQ(out[4], kGifSubBlockMax);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 5, out.end()), full);
}

TEST_F(GifSubBlocksTest, ResetDropsTheStagedBytes)
{
    Stage({1, 2});
    GifSubBlockReset();
    ASSERT_EQ(GifSubBlockFlush(&fOut), 0);
    EXPECT_EQ(BufferGetSize(&fOut), 0);
}

TEST_F(GifSubBlocksTest, ACountBeyondTheBufferOrNoOutputIsRefusedBeforeWriting)
{
    // Only the count changes here, so the refusal rests on it alone. 255 would fit in a byte yet
    // is refused too: the limit is kGifSubBlockMax.
    for (int32_t count : {kGifSubBlockMax + 1, 255, 1000, -1}) {
        GifSubBlockStaging().count = count;
        EXPECT_EQ(GifSubBlockFlush(&fOut), kErrGifSubBlockBad) << "count " << count;
        EXPECT_EQ(GifSubBlockStaging().count, count) << "the record stays as it was";
        EXPECT_EQ(BufferGetSize(&fOut), 0) << "count " << count;
    }
    // A valid run replaces the last bad count, leaving the null output as the only ground for
    // refusal.
    Stage({5});
    EXPECT_EQ(GifSubBlockFlush(nullptr), kErrGifSubBlockBad);
    EXPECT_EQ(GifSubBlockStaging().count, 1);
}
