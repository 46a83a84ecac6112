// QuickDraw picture data: size from the frame, the stream form in both
// byte orders and from damaged streams, the hexadecimal form, ownership of
// borrowed and owned handles with the cached metafile, conversions from the
// other kinds, file loading and the scans.
#include "framework/graphics/VPictData.h"

#include "PictureTestSupport.h"
#include "framework/graphics/VEmfData.h"
#include "framework/graphics/VQTimeData.h"

#include "framework/core/VStr.h"
#include "framework/core/ByteSwap.h"
#include "framework/files/VFile.h"
#include "framework/core/VHandleStream.h"
#include "framework/core/VPtrStream.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace VPictDataTest_local {

using namespace picturetest;

namespace {

// A stream written by the action, as bytes.
template <typename Write>
std::string Written(int16_t order, Write write)
{
    // The stream is destroyed at the end of the inner scope, before the bytes are copied out of
    // the handle and the handle is disposed of, so no stream is left referring to it.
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

// Assembles four bytes by shifting, so the result does not depend on the machine's own order. The
// bytes 00 00 00 0A give 10 read as big-endian and 0x0A000000 as little-endian. The cast to
// uint8_t keeps a signed char from spreading its sign over the upper bits. The caller must make
// sure that four bytes exist from that position on.
uint32_t Long(const std::string& bytes, size_t at, int16_t order)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        int shift = order == kByteOrderBig ? 8 * (3 - i) : 8 * i;
        v |= uint32_t(uint8_t(bytes[at + i])) << shift;
    }
    return v;
}

// A read-only stream over its own copy of the bytes, in the given order, open.
struct ReadStream {
    ReadStream(const std::string& text, int16_t order)
        : bytes(text)
        , stream(bytes.data(), uint32_t(bytes.size()))
    {
        EXPECT_EQ(stream.OpenReading(), 0);
        stream.SetByteOrder(order, kStreamOrderHost);
    }
    // Must stay declared before the stream: members are initialised in declaration order, and the
    // stream is built on this string's data pointer.
    std::string bytes;
    VPtrStream stream;
};

// The fixture is loaded afresh for each test, because gtest constructs a new object of this class
// every time. Several tests rely on its frame being 200 by 100.
class VPictDataTest : public testing::Test {
protected:
    std::string fPicture = Fixture("kq05-marker-comment.pict");
};

TEST_F(VPictDataTest, SizeComesFromTheFrame)
{
    VPictData data(PictHandle(fPicture), true);
    EXPECT_EQ(data.GetWidth(), 200);
    EXPECT_EQ(data.GetHeight(), 100);
    // Starting at -1 makes a GetSize that writes nothing show up as a failure.
    int32_t width = -1, height = -1;
    data.GetSize(&width, &height);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 100);
    EXPECT_EQ(data.GetDataSize(), int32_t(fPicture.size()));

    // A picture opens with a two-byte size word and an eight-byte frame rectangle, so 9 bytes are
    // one short of a complete frame.
    VPictData shortData(fPicture.data(), 9);
    EXPECT_EQ(shortData.GetWidth(), 0) << "too short to hold a frame";
    VPictData empty;
    // Both variables still hold 200 and 100 here, so the zeros prove that GetSize writes its
    // results even when there is no data.
    empty.GetSize(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_FALSE(empty.HasData());
    EXPECT_EQ(empty.GetDataSize(), 0);
}

TEST_F(VPictDataTest, ValueTraits)
{
    VPictData data(PictHandle(fPicture), true);
    EXPECT_EQ(data.GetValueKind(), kValuePicture);
    EXPECT_EQ(data.GetDataKind(), 1);
    EXPECT_FALSE(data.IsTypedValue());
    // Even a comparison with itself gives no order, so pictures cannot be sorted or matched
    // through CompareTo.
    EXPECT_EQ(data.CompareTo(data), kCompareUnordered);
}

TEST_F(VPictDataTest, TaggedStreamRoundTripInBothByteOrders)
{
    for (int16_t order : {kByteOrderBig, kByteOrderLittle}) {
        VPictData data(PictHandle(fPicture), true);
        std::string before = HandleBytes(data.GetPictHandle());
        std::string stream = Written(order, [&](VStream& s) { EXPECT_EQ(s.PutObject(data, true), 0); });
        // The 12 bytes are three longs ahead of the picture: the value kind, the data kind and the
        // byte count. They follow the stream's order, while the picture bytes behind them do not.
        ASSERT_EQ(stream.size(), 12 + fPicture.size()) << "order " << order;
        EXPECT_EQ(Long(stream, 0, order), uint32_t(kValuePicture)) << "order " << order;
        EXPECT_EQ(Long(stream, 4, order), 1u) << "order " << order;
        EXPECT_EQ(Long(stream, 8, order), fPicture.size()) << "order " << order;
        EXPECT_EQ(stream.substr(12), fPicture) << "the picture is big-endian whatever the order";
        EXPECT_EQ(HandleBytes(data.GetPictHandle()), before) << "writing leaves the handle as it was";

        // ReadFromStream begins at the byte count, so both kind fields have to be consumed first.
        ReadStream in(stream, order);
        EXPECT_EQ(in.stream.ReadLong(), kValuePicture);
        EXPECT_EQ(in.stream.ReadLong(), 1);
        VPictData back;
        EXPECT_EQ(back.ReadFromStream(in.stream, 0), 0) << "order " << order;
        EXPECT_EQ(HandleBytes(back.GetPictHandle()), before) << "order " << order;
        EXPECT_TRUE(back.IsOwner());

        // ReadTagged starts from the very beginning, since it reads the kind fields itself and
        // creates the object that fits them.
        ReadStream again(stream, order);
        int16_t error = -1;
        const std::unique_ptr<VImageData> tagged(VImageData::ReadTagged(again.stream, &error));
        ASSERT_NE(tagged, nullptr);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(HandleBytes(static_cast<Handle>(tagged->GetHandle())), before);
    }
}

TEST_F(VPictDataTest, EmptyPictureWritesSizeZero)
{
    VPictData empty;
    std::string stream = Written(kByteOrderBig, [&](VStream& s) { s.PutObject(empty, true); });
    // The explicit length of 12 is needed because the text contains zero bytes; without it the
    // string would end before its first character. The three longs are 10, 1 and 0.
    EXPECT_EQ(stream, std::string("\0\0\0\x0A\0\0\0\x01\0\0\0\0", 12));
}

TEST_F(VPictDataTest, SizesTheStreamCannotHoldAreRefusedBeforeAllocating)
{
    VPictData data(PictHandle(fPicture), true);
    // Passing false leaves out the kind fields, so these bytes start with the size and can go
    // straight to ReadFromStream.
    std::string whole = Written(kByteOrderBig, [&](VStream& s) { s.PutObject(data, false); });
    std::string before = HandleBytes(data.GetPictHandle());
    // Every cut of the stream (its size field or its bytes) is an error and
    // leaves the value as it was.
    for (size_t n = 0; n < whole.size(); ++n) {
        ReadStream in(whole.substr(0, n), kByteOrderBig);
        EXPECT_NE(data.ReadFromStream(in.stream, 0), 0) << "length " << n;
        EXPECT_EQ(HandleBytes(data.GetPictHandle()), before) << "length " << n;
    }
    // A huge announced size asks for no memory at all.
    size_t used = TbHeapUsed();
    // 0x7FFFFFF0 is still positive as a signed 32-bit number, so it is the comparison with the
    // bytes really present that has to refuse it, not a test for negative sizes.
    ReadStream huge(std::string("\x7F\xFF\xFF\xF0", 4) + fPicture, kByteOrderBig);
    EXPECT_EQ(data.ReadFromStream(huge.stream, 0), 200);
    EXPECT_EQ(TbHeapUsed(), used);
}

TEST_F(VPictDataTest, ReadingIntoABorrowedHandleLetsItGo)
{
    // Passing false below leaves ownership with the test, which therefore disposes of this handle
    // itself at the end.
    Handle borrowed = PictHandle(fPicture);
    std::string original = HandleBytes(borrowed);
    VPictData data(borrowed, false);
    std::string other = Fixture("minimal.pict");
    std::string stream = Written(kByteOrderBig, [&](VStream& s) {
        VPictData source(PictHandle(other), true);
        s.PutObject(source, false);
    });
    ReadStream in(stream, kByteOrderBig);
    EXPECT_EQ(data.ReadFromStream(in.stream, 0), 0);
    // The borrowed handle is still allocated, so a new one cannot share its address and the
    // inequality is reliable.
    EXPECT_NE(data.GetPictHandle(), borrowed);
    EXPECT_TRUE(data.IsOwner());
    EXPECT_EQ(HandleBytes(borrowed), original) << "the borrowed handle is neither freed nor changed";
    // Both fixtures are 200 wide, so the width only shows that a usable frame arrived; the handle
    // checks above tell the two pictures apart.
    EXPECT_EQ(data.GetWidth(), 200);
    gMemoryMgr->DisposeHandle(borrowed);
}

// A metafile conversion that counts its deletions.
struct CountedEmf : VEmfData {
    explicit CountedEmf(int* deletions)
        : fDeletions(deletions)
    {
    }
    ~CountedEmf() override { ++*fDeletions; }
    // The counter lives outside the object, as it is read after the object is gone, and so it must
    // outlive every instance.
    int* fDeletions;
};

TEST_F(VPictDataTest, ReleasingFreesOnlyOwnedHandlesAndDeletesTheCachedMetafile)
{
    int deletions = 0;
    Handle borrowed = PictHandle(fPicture);
    {
        VPictData data(borrowed, false);
        data.SetCachedEmf(new CountedEmf(&deletions));
        // SetCachedEmf takes over the object it is given: the second call deletes the first
        // conversion, and the end of the scope deletes the second.
        data.SetCachedEmf(new CountedEmf(&deletions));
        EXPECT_EQ(deletions, 1) << "a new conversion replaces the old";
    }
    EXPECT_EQ(deletions, 2);
    EXPECT_TRUE(TbIsHandleValid(borrowed)) << "a borrowed handle survives its value";

    // This baseline includes the handle itself, which is why the final check expects less than it
    // and not the same amount.
    size_t withHandle = TbHeapUsed();
    {
        VPictData data(borrowed, true);
        data.SetCachedEmf(new CountedEmf(&deletions));
        // Releasing the old handle before noticing that the new one is the same would leave the
        // value holding freed memory.
        data.SetHandle(borrowed, true);
        EXPECT_TRUE(TbIsHandleValid(borrowed)) << "its own handle given again is kept";
        EXPECT_EQ(data.DetachHandle(), borrowed);
        EXPECT_EQ(deletions, 3) << "the conversion goes with the data";
        EXPECT_FALSE(data.HasData());
        // DetachHandle passed ownership to the test; giving the handle back lets the destructor
        // free it. It must not be used after this scope.
        data.SetHandle(borrowed, true);
    }
    EXPECT_LT(TbHeapUsed(), withHandle) << "an owned handle is freed with its value";
}

TEST_F(VPictDataTest, HexRoundTrip)
{
    VPictData data(PictHandle(fPicture), true);
    std::string text = Written(kByteOrderBig, [&](VStream& s) { EXPECT_EQ(data.WriteHex(s), 0); });
    ASSERT_EQ(text.size(), fPicture.size() * 2);
    EXPECT_EQ(text.substr(0, 4), "0044") << "the size word big-endian";
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos) << "upper-case digits";

    // The first break falls between two pairs, after 10 digits. The second comes after 17, an odd
    // number, so it splits the two digits of one byte.
    std::string broken = text.substr(0, 10) + "\r\n" + text.substr(10, 7) + "\n" + text.substr(17) + "*rest";
    ReadStream in(broken, kByteOrderBig);
    VPictData back;
    EXPECT_EQ(back.ReadHex(in.stream, '*', /*swap=*/true), 0);
    EXPECT_EQ(HandleBytes(back.GetPictHandle()), HandleBytes(data.GetPictHandle()));
    EXPECT_EQ(in.stream.ReadByte(), 'r') << "reading stops after the terminator";

    struct Case {
        const char* what;
        std::string text;
        int16_t error;
    };
    // In the last row the third digit opens a pair and the terminator arrives where its second
    // digit is due.
    const Case faults[] = {
        {"no terminator", "0044", 200},
        {"a letter that is no digit", "00G4*", 600},
        {"the terminator inside a pair", "004*", 600},
    };
    for (const Case& c : faults) {
        ReadStream bad(c.text, kByteOrderBig);
        EXPECT_EQ(back.ReadHex(bad.stream, '*', true), c.error) << c.what;
        // The picture from the successful read above is still held, so a failing read must not
        // replace it halfway.
        EXPECT_EQ(back.GetWidth(), 200) << c.what << ": the data stays";
    }
    // A terminator alone is a valid text of zero bytes: it leaves a value that has data of size 0,
    // unlike a default-constructed one, which has none.
    ReadStream empty(std::string("*"), kByteOrderBig);
    EXPECT_EQ(back.ReadHex(empty.stream, '*', true), 0);
    EXPECT_TRUE(back.HasData());
    EXPECT_EQ(back.GetDataSize(), 0);
}

TEST_F(VPictDataTest, SetFromPictureOfEachKind)
{
    VPictData source(PictHandle(fPicture), true);
    VPictData copy(source);
    ASSERT_TRUE(copy.HasData());
    EXPECT_NE(copy.GetPictHandle(), source.GetPictHandle());
    EXPECT_EQ(HandleBytes(copy.GetPictHandle()), HandleBytes(source.GetPictHandle()));

    // The cast picks the constructor that takes any image data, where the copy constructor would
    // otherwise be chosen.
    VPictData viaBase(static_cast<const VImageData&>(source));
    EXPECT_EQ(HandleBytes(viaBase.GetPictHandle()), HandleBytes(source.GetPictHandle()));

    VQTimeData quickTime(source);
    ASSERT_TRUE(quickTime.HasData());
    VPictData fromQuickTime(quickTime);
    EXPECT_FALSE(fromQuickTime.HasData()) << "kind 105 does not convert to kind 1";

    // Setting from itself must not drop the handle before it is copied, whereas a null source
    // clears the value.
    copy.SetFromPicture(&copy);
    EXPECT_TRUE(copy.HasData()) << "a picture set from itself stays";
    copy.SetFromPicture(nullptr);
    EXPECT_FALSE(copy.HasData());
}

TEST_F(VPictDataTest, MetafilesConvertThroughTheEngineServices)
{
    std::string emf = EmfBytes(0, 0, 2540, 1270);
    VEmfData metafile(emf.data(), int32_t(emf.size()));
    ASSERT_TRUE(metafile.HasData());
    FakeEngine engine;
    VPictData none(metafile);
    EXPECT_FALSE(none.HasData()) << "no one plays metafiles yet";

    // The lambda captures nothing and gets the picture bytes through the context pointer. The
    // handle it returns passes to the converted value, so the test does not free it.
    engine.SetPlayer([](void* context, NativeMetafile*) -> Handle {
        return PictHandle(*static_cast<std::string*>(context));
    }, &fPicture);
    VPictData converted(metafile);
    // Removed before the assertion, so that an early return cannot leave the player registered.
    engine.SetPlayer(nullptr, nullptr);
    ASSERT_TRUE(converted.HasData());
    Handle expected = PictHandle(fPicture);
    EXPECT_EQ(HandleBytes(converted.GetPictHandle()), HandleBytes(expected))
        << "the picture the engine made is taken as it is";
    gMemoryMgr->DisposeHandle(expected);
    EXPECT_EQ(converted.GetWidth(), 200);
}

TEST_F(VPictDataTest, SetErrorKeepsTheFirstAndTheLast)
{
    struct Case {
        std::vector<int32_t> codes;
        int32_t first;
        int32_t last;
    };
    // Zero never counts as an error. After 600 and 0 both results stay 600; after 0, 100 and 600
    // the first is 100 and the last 600.
    const Case cases[] = {
        {{}, 0, 0},
        {{0}, 0, 0},
        {{600, 100}, 600, 100},
        {{600, 0}, 600, 600},
        {{0, 100, 600}, 100, 600},
    };
    for (const Case& c : cases) {
        VPictData data;
        for (int32_t code : c.codes)
            data.SetError(code);
        EXPECT_EQ(data.GetFirstError(), c.first) << c.codes.size() << " codes";
        EXPECT_EQ(data.GetLastError(), c.last) << c.codes.size() << " codes";
    }
}

TEST_F(VPictDataTest, LoadingAFileGoesThroughTheBridgeImportWhenThereIsOne)
{
    VFile file(FixturePath("kq05-marker-comment-file.pict").c_str(), kCharSetUTF8, FourCC("PICT"));
    VPictData plain(file);
    EXPECT_FALSE(plain.HasData()) << "without the bridge no parser makes a picture";
    EXPECT_EQ(plain.GetFirstError(), 0);

    struct Import final : PictureFileImporter {
        Handle picture = nullptr;
        int16_t error = 0;
        int calls = 0;
        Handle ImportPictureFile(VFile&, int16_t* out) override
        {
            ++calls;
            *out = error;
            // The picture is handed out only once, so its ownership moves to the caller. A second
            // call returns null together with the error.
            Handle h = picture;
            picture = nullptr;
            return h;
        }
    } import;
    import.picture = PictHandle(fPicture);
    SetPictureFileImporter(import);
    VPictData imported(file);
    EXPECT_EQ(import.calls, 1);
    EXPECT_EQ(imported.GetWidth(), 200);
    EXPECT_TRUE(imported.IsOwner());

    import.error = kPictErrImport;
    imported.LoadFromFile(file);
    EXPECT_FALSE(imported.HasData());
    EXPECT_EQ(imported.GetFirstError(), kPictErrImport);
    // The importer is a local object registered by reference, so it must be deregistered before it
    // goes out of scope. The checks in between are EXPECTs, which do not return early.
    ResetPictureFileImporter();
}

TEST_F(VPictDataTest, ScansReadThePictureInItsHandle)
{
    struct Case {
        const char* fixture;
        bool quickTime;
        bool marker;
    };
    const Case cases[] = {
        {"kq05-marker-comment.pict", false, true},
        {"kq05-comment-kind-101.pict", false, false},
        {"quicktime-uncompressed.pict", true, false},
    };
    for (const Case& c : cases) {
        VPictData data(PictHandle(Fixture(c.fixture)), true);
        EXPECT_EQ(data.HasQuickTimeData(), c.quickTime) << c.fixture;
        EXPECT_EQ(data.HasPictureMarker(), c.marker) << c.fixture;
        // A scan that left the handle locked would keep the memory manager from moving the block
        // afterwards.
        EXPECT_FALSE(gMemoryMgr->IsHandleLocked(data.GetPictHandle())) << c.fixture;
    }
    VPictData empty;
    EXPECT_FALSE(empty.HasQuickTimeData());
    EXPECT_FALSE(empty.HasPictureMarker());
}

TEST_F(VPictDataTest, CloneDuplicatesTheHandle)
{
    // The source only borrows its handle, so the clone's ownership cannot be a copied flag.
    VPictData data(PictHandle(fPicture), false);
    std::unique_ptr<VValue> clone(data.Clone());
    auto* picture = dynamic_cast<VPictData*>(clone.get());
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->IsOwner());
    EXPECT_NE(picture->GetPictHandle(), data.GetPictHandle());
    EXPECT_EQ(HandleBytes(picture->GetPictHandle()), HandleBytes(data.GetPictHandle()));
    // The clone frees its own duplicate here. The original is still valid afterwards and is
    // disposed of by the test, as its value does not own it.
    clone.reset();
    gMemoryMgr->DisposeHandle(data.GetPictHandle());
}

} // namespace

} // namespace VPictDataTest_local
