// Windows-metafile data: made only from a QuickDraw picture through the
// engine bridge, written only as hexadecimal text; every other operation
// answers as the kind prescribes.
#include "framework/graphics/VWmfData.h"

#include "PictureTestSupport.h"
#include "framework/graphics/VEmfData.h"
#include "framework/graphics/VPictData.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/VHandleStream.h"

#include <gtest/gtest.h>

#include <string>

using namespace picturetest;

namespace {

// Runs the writer on a new handle stream with big-endian order and returns the bytes it produced.
// An empty result means that nothing was written.
template <typename Write>
std::string Written(Write write)
{
    // Starts as null and is filled in through its address. The inner block ends the stream before
    // the handle is read and disposed of.
    Handle h = nullptr;
    {
        VHandleStream stream(&h);
        EXPECT_EQ(stream.OpenWriting(), 0);
        stream.SetByteOrder(kByteOrderBig, kStreamOrderHost);
        write(stream);
        EXPECT_EQ(stream.CloseWriting(true), 0);
    }
    std::string bytes = HandleBytes(h);
    gMemoryMgr->DisposeHandle(h);
    return bytes;
}

TEST(VWmfDataTest, APictureConvertsThroughTheHostAndWritesItsBytesAsHex)
{
    // Not used by name, but it has to exist before the VWmfData constructor, which is where the
    // conversion happens.
    FakeEngine engine;
    VPictData picture(PictHandle(Fixture("minimal.pict")), true);
    VWmfData data(picture);
    ASSERT_NE(data.GetMetafile(), nullptr);
    EXPECT_EQ(FakeEngine::Conversions(), 1);
    // 24 bytes come out as 48 upper-case digits with no breaks between them.
    std::string text = Written([&](VStream& s) { EXPECT_EQ(data.WriteHex(s), 0); });
    EXPECT_EQ(text, "0100090000030C0000000000030000000000030000000000");
}

TEST(VWmfDataTest, OnlyAPictureWithDataConverts)
{
    FakeEngine engine;
    VPictData empty;
    VWmfData fromEmpty(empty);
    EXPECT_EQ(fromEmpty.GetMetafile(), nullptr);
    // A metafile of another kind is not even offered to the engine, as the count of 0 conversions
    // shows.
    std::string emf = EmfBytes(0, 0, 100, 100);
    VEmfData metafile(emf.data(), int32_t(emf.size()));
    VWmfData fromOther(metafile);
    EXPECT_EQ(fromOther.GetMetafile(), nullptr);
    EXPECT_EQ(FakeEngine::Conversions(), 0);
    EXPECT_TRUE(fromEmpty.HasData()) << "this kind always answers that it holds data";
    // Without a metafile WriteHex still reports success and writes nothing.
    EXPECT_EQ(Written([&](VStream& s) { EXPECT_EQ(fromEmpty.WriteHex(s), 0); }), "");
}

TEST(VWmfDataTest, EveryOtherOperationAnswersNothing)
{
    FakeEngine engine;
    VPictData picture(PictHandle(Fixture("minimal.pict")), true);
    VWmfData data(picture);
    // Remembered so that the setters below can be shown to leave the same pointer in place.
    NativeWinMetafile* metafile = data.GetMetafile();
    EXPECT_EQ(data.GetDataKind(), 3);
    EXPECT_EQ(data.GetWidth(), 0);
    EXPECT_EQ(data.GetHeight(), 0);
    // Values that GetSize must leave alone. Starting from 0 would not show whether it had written
    // zeros.
    int32_t width = 7, height = 9;
    data.GetSize(&width, &height);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 9);
    EXPECT_EQ(data.GetHandle(), nullptr);
    EXPECT_EQ(data.DetachHandle(), nullptr);
    EXPECT_EQ(data.GetDataSize(), 0);
    data.SetFromBytes("abc", 3);
    data.SetFromPicture(&picture);
    data.SetHandle(nullptr, true);
    EXPECT_EQ(data.GetMetafile(), metafile) << "setters leave the metafile";
    EXPECT_EQ(data.Clone(), nullptr);
    // The base stream form: an empty picture of data kind 3.
    std::string stream = Written([&](VStream& s) { EXPECT_EQ(s.PutObject(data, true), 0); });
    // The length 12 is given because the text starts with a zero byte, where a plain string
    // literal would end. Read as big-endian 32-bit numbers it is 10, 3 and 0.
    EXPECT_EQ(stream, std::string("\0\0\0\x0A\0\0\0\x03\0\0\0\0", 12));
}

} // namespace
