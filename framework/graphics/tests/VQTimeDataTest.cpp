// Pictures in QuickTime memory: big-endian throughout, converted from and
// (not) to toolbox pictures, written but not read on streams, and scanned.
#include "framework/graphics/VQTimeData.h"

#include "PictureTestSupport.h"
#include "framework/graphics/VEmfData.h"
#include "framework/graphics/VPictData.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/VHandleStream.h"
#include "framework/core/VPtrStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace picturetest;

namespace {

// Builds QuickTime-memory pictures from toolbox pictures, raw bytes, other values and borrowed
// handles, and compares the bytes they hold with their source. QTBytes serves most of the
// comparisons: it copies a handle's contents into a string between lock and unlock, so no test
// keeps a pointer into the handle, and a size of zero gives an empty string. The later tests cover
// stream output, refused stream input and who disposes of a handle.
std::string QTBytes(QTHandle h)
{
    uint32_t size = QTGetHandleSize(h);
    const uint8_t* p = QTLockHandle(h);
    std::string bytes = size > 0 ? std::string(reinterpret_cast<const char*>(p), size) : std::string();
    QTUnlockHandle(h);
    return bytes;
}

TEST(VQTimeDataTest, AToolboxPictureBecomesBigEndianThroughout)
{
    std::string big = Fixture("kq05-marker-comment.pict");
    VPictData picture(PictHandle(big), true);
    VQTimeData data(picture);
    ASSERT_TRUE(data.HasData());
    EXPECT_TRUE(data.IsOwner());
    // The fixture is already in big-endian form, so the converted picture has to equal it byte for
    // byte.
    EXPECT_EQ(QTBytes(data.GetQTHandle()), big);
    EXPECT_EQ(data.GetWidth(), 200);
    EXPECT_EQ(data.GetHeight(), 100);
    EXPECT_EQ(data.GetDataSize(), int32_t(big.size()));
    EXPECT_TRUE(data.HasPictureMarker());
    EXPECT_FALSE(data.HasQuickTimeData());

}

TEST(VQTimeDataTest, CopiesDuplicatesAndConversions)
{
    std::string big = Fixture("quicktime-compressed.pict");
    VQTimeData data(big.data(), int32_t(big.size()));
    EXPECT_TRUE(data.HasQuickTimeData());
    VQTimeData duplicate(data);
    // Different handles with equal bytes show that the copy has memory of its own.
    EXPECT_NE(duplicate.GetQTHandle(), data.GetQTHandle());
    EXPECT_EQ(QTBytes(duplicate.GetQTHandle()), big);
    const std::unique_ptr<VValue> clone(data.Clone());
    EXPECT_EQ(QTBytes(static_cast<VQTimeData*>(clone.get())->GetQTHandle()), big);

    std::string emf = EmfBytes(0, 0, 100, 100);
    VEmfData metafile(emf.data(), int32_t(emf.size()));
    VQTimeData fromMetafile(metafile);
    EXPECT_FALSE(fromMetafile.HasData()) << "no one plays metafiles yet";

    VPictData empty;
    VQTimeData fromEmpty(empty);
    EXPECT_FALSE(fromEmpty.HasData());
}

TEST(VQTimeDataTest, StreamsTakeTheBytesAsTheyAreButCannotGiveThemBack)
{
    std::string big = Fixture("minimal.pict");
    VQTimeData data(big.data(), int32_t(big.size()));
    Handle h = nullptr;
    {
        VHandleStream stream(&h);
        EXPECT_EQ(stream.OpenWriting(), 0);
        stream.SetByteOrder(kByteOrderLittle, kStreamOrderHost);
        EXPECT_EQ(stream.PutObject(data, true), 0);
        EXPECT_EQ(stream.CloseWriting(true), 0);
    }
    std::string written = HandleBytes(h);
    gMemoryMgr->DisposeHandle(h);
    // The stream is little-endian, so the three leading longs come low byte first (10, 105, 54),
    // while the picture after them is not swapped. The explicit length 12 keeps the embedded zero
    // bytes in the string.
    EXPECT_EQ(written.substr(0, 12), std::string("\x0A\0\0\0\x69\0\0\0\x36\0\0\0", 12));
    EXPECT_EQ(written.substr(12), big);

    VPtrStream in(written.data(), uint32_t(written.size()));
    EXPECT_EQ(in.OpenReading(), 0);
    // Reading is refused with -2, and the picture already held must survive the refusal.
    EXPECT_EQ(data.ReadFromStream(in, 0), -2);
    EXPECT_EQ(QTBytes(data.GetQTHandle()), big);
}

TEST(VQTimeDataTest, BorrowedHandlesStayTheirOwners)
{
    QTHandle h = QTNewHandle(12);
    {
        VQTimeData data(h, false);
        EXPECT_EQ(data.DetachHandle(), h);
        EXPECT_FALSE(data.HasData());
        // Lending the handle again makes the value's destructor run with a borrowed handle in
        // place, which is the case checked after the block.
        data.SetHandle(h, false);
    }
    EXPECT_EQ(QTGetHandleSize(h), 12u) << "a borrowed handle survives its value";
    QTDisposeHandle(h);
}

} // namespace
