// Enhanced-metafile data: the size from the frame and the screen, the
// stream form in both byte orders and from damaged streams, copies, the
// conversions from pictures and the Windows-metafile forms.
#include "framework/graphics/VEmfData.h"

#include "PictureTestSupport.h"
#include "framework/graphics/VPictData.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/VHandleStream.h"
#include "framework/core/VPtrStream.h"
#include "platform/native/NativeDisplayMetrics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace picturetest;

namespace {

// Opens a handle stream in the given byte order, lets the callback write to it and returns what
// was stored. The inner scope ends the stream before the handle is read and disposed of, since the
// stream works on h through its address.
template <typename Write>
std::string Written(int16_t order, Write write)
{
    Handle h = nullptr;
    {
        VHandleStream stream(&h);
        EXPECT_EQ(stream.OpenWriting(), 0);
        stream.SetByteOrder(order, kStreamOrderHost);
        write(stream);
        EXPECT_EQ(stream.CloseWriting(true), 0);
    }
    std::string bytes = HandleBytes(h);
    gMemoryMgr->DisposeHandle(h);
    return bytes;
}

// Gives two upper-case digits for each byte. Reading the bytes as unsigned char keeps values from
// 0x80 up from becoming negative indexes.
std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Reverses Hex. An odd last digit is ignored, and std::stoi throws if a pair does not start with a
// hex digit.
std::string Unhex(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out += char(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

// Asks twice: a null buffer returns only the size, and the second call fills a string of that
// length.
std::string MetafileBytes(const VEmfData& data)
{
    std::string out(NativeMetafileGetBytes(data.GetMetafile(), nullptr, 0), '\0');
    NativeMetafileGetBytes(data.GetMetafile(), out.data(), uint32_t(out.size()));
    return out;
}

// The frame is in hundredths of a millimetre. At 96 pixels an inch 2540 units give 96. A screen of
// 800 pixels over 200 mm has 4 to the millimetre, so 25.4 mm is 101.6 and becomes 102, and the
// frame from -500 to 0 becomes 20.
TEST(VEmfDataTest, SizeIsTheFrameInScreenPixelsRoundedUp)
{
    struct Case {
        NativeDisplayMetrics screen;
        NativeMetafileRect frame;
        int32_t width, height;
    };
    const Case cases[] = {
        {kHeadlessDisplayMetrics, {0, 0, 2540, 1270}, 96, 48},
        {kHeadlessDisplayMetrics, {100, 200, 100, 200}, 0, 0},
        {kHeadlessDisplayMetrics, {0, 0, 1, 1}, 1, 1},
        {{800, 600, 200, 150, 100, 100}, {0, 0, 2540, 2540}, 102, 102},
        {{800, 600, 200, 150, 100, 100}, {-500, -500, 0, 0}, 20, 20},
    };
    for (const Case& c : cases) {
        // The metrics apply to the whole process and enter into the size, so they are set before
        // each metafile is made and measured.
        ASSERT_TRUE(NativeSetDisplayMetrics(&c.screen));
        std::string emf = EmfBytes(c.frame.left, c.frame.top, c.frame.right, c.frame.bottom);
        VEmfData data(emf.data(), int32_t(emf.size()));
        ASSERT_TRUE(data.HasData());
        EXPECT_EQ(data.GetWidth(), c.width) << "frame right " << c.frame.right;
        EXPECT_EQ(data.GetHeight(), c.height) << "frame bottom " << c.frame.bottom;
    }
    NativeSetDisplayMetrics(nullptr);
    VEmfData empty;
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetDataSize(), 0);
}

TEST(VEmfDataTest, TaggedStreamRoundTripInBothByteOrders)
{
    std::string emf = EmfBytes(0, 0, 2540, 1270);
    for (int16_t order : {kByteOrderBig, kByteOrderLittle}) {
        VEmfData data(emf.data(), int32_t(emf.size()));
        std::string stream = Written(order, [&](VStream& s) { EXPECT_EQ(s.PutObject(data, true), 0); });
        // Three longs come before the metafile: the value tag, the data kind 2 and the byte count.
        // They follow the stream's byte order, the metafile itself does not.
        ASSERT_EQ(stream.size(), 12 + emf.size());
        VPtrStream in(stream.data(), uint32_t(stream.size()));
        EXPECT_EQ(in.OpenReading(), 0);
        in.SetByteOrder(order, kStreamOrderHost);
        EXPECT_EQ(in.ReadLong(), kValuePicture);
        EXPECT_EQ(in.ReadLong(), 2);
        EXPECT_EQ(in.ReadLong(), int32_t(emf.size()));
        EXPECT_EQ(stream.substr(12), emf) << "the metafile's own bytes";
        // Goes back to the byte count, where ReadFromStream begins; the tag and the kind before it
        // are the business of whoever reads the object.
        EXPECT_EQ(in.SetPos(8), 0);
        VEmfData back;
        EXPECT_EQ(back.ReadFromStream(in, 0), 0);
        EXPECT_EQ(MetafileBytes(back), emf);
        EXPECT_TRUE(back.IsOwner());
    }
}

TEST(VEmfDataTest, DamagedStreamsLeaveNoMetafile)
{
    std::string emf = EmfBytes(0, 0, 2540, 1270);
    // Puts the size in front with its high byte first, so 50 becomes 00 00 00 32. The reader below
    // must therefore be set to big-endian.
    auto withSize = [](const std::string& bytes, uint32_t size) {
        std::string s = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
        return s + bytes;
    };
    std::string badSignature = emf;
    // Offset 40 of an enhanced-metafile header holds its signature, so one changed byte makes the
    // import fail although the length is right.
    badSignature[40] = 'X';
    struct Case {
        const char* what;
        std::string stream;
        int16_t error;
    };
    // Size 0 is a valid way to say there is no metafile and gives no error. A stream that ends too
    // early gives 200, and complete bytes that are no metafile give the import error.
    const Case cases[] = {
        {"size 0", withSize("", 0), 0},
        {"no size", std::string("\0\0", 2), 200},
        {"bytes cut short", withSize(emf.substr(0, 50), uint32_t(emf.size())), 200},
        {"huge size", withSize(emf, 0xFFFFFFF0), 200},
        {"not a metafile", withSize(badSignature, uint32_t(emf.size())), kPictErrImport},
    };
    for (const Case& c : cases) {
        // Starts with a good metafile, so the check for no data also proves that the old one is
        // dropped, even when reading reports no error.
        VEmfData data(emf.data(), int32_t(emf.size()));
        VPtrStream in(c.stream.data(), uint32_t(c.stream.size()));
        EXPECT_EQ(in.OpenReading(), 0);
        in.SetByteOrder(kByteOrderBig, kStreamOrderHost);
        EXPECT_EQ(data.ReadFromStream(in, 0), c.error) << c.what;
        EXPECT_FALSE(data.HasData()) << c.what;
    }
}

TEST(VEmfDataTest, CopiesAndBytes)
{
    std::string emf = EmfBytes(0, 0, 2540, 1270);
    VEmfData data(emf.data(), int32_t(emf.size()));
    EXPECT_EQ(data.GetDataKind(), 2);
    EXPECT_EQ(data.GetDataSize(), int32_t(emf.size()));
    std::unique_ptr<VValue> clone(data.Clone());
    auto* copy = dynamic_cast<VEmfData*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // The clone has a metafile of its own, so deleting it further down leaves data usable.
    EXPECT_NE(copy->GetMetafile(), data.GetMetafile());
    EXPECT_EQ(MetafileBytes(*copy), emf);
    clone.reset();

    // The cast selects the constructor that takes any image data; without it the copy constructor
    // would be chosen.
    VEmfData fromPicture(static_cast<const VImageData&>(data));
    EXPECT_EQ(MetafileBytes(fromPicture), emf);

    std::string hex = Written(kByteOrderBig, [&](VStream& s) { EXPECT_EQ(data.WriteHex(s), 0); });
    EXPECT_EQ(hex, Hex(emf));

    VEmfData bad("not a metafile", 14);
    EXPECT_FALSE(bad.HasData());
    NativeMetafile* borrowed = NativeMetafileCreateFromBytes(emf.data(), uint32_t(emf.size()));
    {
        // With false the holder does not own the metafile and must leave it alone when it ends, so
        // the test deletes it itself.
        VEmfData holder(borrowed, false);
        EXPECT_EQ(holder.GetHandle(), borrowed);
    }
    EXPECT_EQ(NativeMetafileGetBytes(borrowed, nullptr, 0), emf.size()) << "a borrowed metafile survives";
    NativeMetafileDelete(borrowed);
}

TEST(VEmfDataTest, PicturesConvertThroughTheHost)
{
    VPictData picture(PictHandle(Fixture("minimal.pict")), true);
    // No engine exists yet, so the conversion yields no data. FakeEngine has to be constructed
    // after this step for the difference to show.
    VEmfData withoutEngine(picture);
    EXPECT_FALSE(withoutEngine.HasData());

    FakeEngine engine;
    VEmfData converted(picture);
    ASSERT_TRUE(converted.HasData());
    EXPECT_EQ(FakeEngine::Conversions(), 1);
    EXPECT_EQ(converted.GetWidth(), 96);

    VPictData empty;
    VEmfData fromEmpty(empty);
    EXPECT_FALSE(fromEmpty.HasData());
    // The count is still 1 from the first conversion, which shows that the engine was not even
    // asked.
    EXPECT_EQ(FakeEngine::Conversions(), 1) << "an empty picture is not converted";

    FakeEngine::Refuse();
    VEmfData refused(picture);
    EXPECT_FALSE(refused.HasData());
}

TEST(VEmfDataTest, WindowsMetafileForms)
{
    std::string emf = EmfBytes(0, 0, 2540, 1270);
    VEmfData data(emf.data(), int32_t(emf.size()));
    std::string text = Written(kByteOrderBig, [&](VStream& s) { EXPECT_EQ(data.WriteWinMetafileHex(s), 0); });
    std::string wmf = Unhex(text);
    NativeWinMetafile* checked = NativeWinMetafileCreateFromBytes(wmf.data(), uint32_t(wmf.size()));
    EXPECT_NE(checked, nullptr) << "the text holds a valid Windows metafile";
    NativeWinMetafileDelete(checked);

    VEmfData back;
    back.SetFromWinMetafileBits(wmf.data(), int32_t(wmf.size()), 0, 0);
    // The original bytes return unchanged, and no frame size is needed for it: both size arguments
    // are 0.
    EXPECT_EQ(MetafileBytes(back), emf) << "the embedded metafile comes back";

    std::string plain = WmfBytes();
    VEmfData wrapped;
    // A plain Windows metafile brings no embedded one, so the given size makes the frame: 5080
    // hundredths of a millimetre are two inches, or 192 pixels at 96 an inch.
    wrapped.SetFromWinMetafileBits(plain.data(), int32_t(plain.size()), 5080, 2540);
    ASSERT_TRUE(wrapped.HasData());
    EXPECT_EQ(wrapped.GetWidth(), 192);
    // Wrapped holds a good metafile here, so the failed import must also clear it.
    wrapped.SetFromWinMetafileBits("junk", 4, 10, 10);
    EXPECT_FALSE(wrapped.HasData());

    VEmfData empty;
    std::string none = Written(kByteOrderBig, [&](VStream& s) { EXPECT_EQ(empty.WriteWinMetafileHex(s), 0); });
    EXPECT_TRUE(none.empty());
}

} // namespace
