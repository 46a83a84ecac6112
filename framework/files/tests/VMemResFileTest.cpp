/*
 * Checks VMemResFile, a resource file whose whole content is one image in a memory handle. Small
 * builders lay out images byte by byte, in host order or the other one, so that tests can compare
 * what the file reads and writes with an exact layout. The fixture owns the image handle and the
 * file works on it: opening reads the entries, a get copies data out on demand, and Update, Close
 * or the destructor writes a new image. The file must therefore be destroyed before its image.
 * Damaged, cut and shrunken images are tried as well as good ones.
 */
#include "framework/files/VMemResFile.h"

#include "FileTestSupport.h"
#include "ResourceFileTestSupport.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VArrayWord.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStr.h"
#include "framework/core/ByteSwap.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace VMemResFileTest_local {

namespace {

constexpr uint32_t kData = FourCC("DATA");
constexpr uint32_t kTips = FourCC("TIPS");

// One resource as the builders write it. The name may have at most 31 characters, since its length
// byte takes the first of the 32 bytes.
struct Entry {
    uint32_t type;
    int16_t id;
    std::string name;   // stored as a Pascal string in the 32-byte field
    std::string data;
};

// Copies the number's bytes as the host holds them; with swap they are turned round first, which
// gives the image of a host of the other byte order.
std::string U32(uint32_t v, bool swap)
{
    if (swap)
        v = SwapBytes32(v);
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

std::string U16(uint16_t v, bool swap)
{
    if (swap)
        v = SwapBytes16(v);
    return std::string(reinterpret_cast<const char*>(&v), 2);
}

std::string EntryBytes(const Entry& e, bool swap)
{
    std::string name(32, '\0');
    name[0] = char(e.name.size());
    name.replace(1, e.name.size(), e.name);
    // The entry header is 48 bytes: mark at 0, type at 4, name at 8, data size at 40, ID at 44 and
    // two zero bytes at 46. The tests below patch single fields by these offsets. The size is that
    // of the data without its padding.
    std::string out = U32(kMemResEntryMark, swap) + U32(e.type, swap) + name.substr(0, 32)
        + U32(uint32_t(e.data.size()), swap) + U16(uint16_t(e.id), swap) + U16(0, swap) + e.data;
    // Pads the data to a multiple of 4: five bytes get three zeros. The outer % 4 matters when the
    // size is already a multiple, where 4 - 0 would otherwise add four.
    out.append((4 - e.data.size() % 4) % 4, '\0');
    return out;
}

// An image in host order, or in the other order with swap.
std::string ImageOf(const std::vector<Entry>& entries, bool swap = false)
{
    // The image header is 12 bytes: signature, version and number of entries.
    std::string out = U32(kMemResSignature, swap) + U32(kMemResVersion, swap)
        + U32(uint32_t(entries.size()), swap);
    for (const Entry& e : entries)
        out += EntryBytes(e, swap);
    return out;
}

// The caller owns the new handle and must dispose of it, after any file that works on it is gone.
Handle NewImage(const std::string& bytes)
{
    return gMemoryMgr->NewHandleFromData(bytes.data(), uint32_t(bytes.size()));
}

std::string BytesOf(Handle h)
{
    if (h == nullptr)
        return "<null>";
    uint32_t size = gMemoryMgr->GetHandleSize(h);
    // An empty handle is answered without reading through it, as there may be no data to point to.
    return size == 0 ? std::string() : std::string(*h, size);
}

std::string Utf8Of(const VString& s)
{
    return Utf8(s);
}

// Copies a framework array, which counts from 1, into a vector that can be compared in one check.
// A null array gives an empty vector, and the array stays the caller's.
std::vector<int32_t> Items(VArrayValue* a)
{
    std::vector<int32_t> out;
    if (a != nullptr)
        for (int32_t i = 1; i <= a->GetCount(); ++i)
            out.push_back(a->GetLong(i));
    return out;
}

// The file over an image owned by the fixture.
class VMemResFileTest : public testing::Test {
protected:
    void TearDown() override
    {
        // The file goes first: its destructor writes a changed file back into the image, so the
        // handle must still be alive.
        fFile.reset();
        if (fImage != nullptr)
            gMemoryMgr->DisposeHandle(fImage);
    }

    // Overwrites fImage without disposing of an earlier one. A test that opens a second image must
    // first reset fFile, dispose of fImage and clear it, as CloseAnswersTheFinalUpdate does.
    VMemResFile& Open(const std::string& bytes)
    {
        fImage = NewImage(bytes);
        fFile = std::make_unique<VMemResFile>(fImage, /*create=*/false);
        return *fFile;
    }
    // An empty handle counts as a new file when create is true; without create the same empty
    // image is refused.
    VMemResFile& Create()
    {
        fImage = gMemoryMgr->NewHandle(0, 0);
        fFile = std::make_unique<VMemResFile>(fImage, /*create=*/true);
        return *fFile;
    }
    // The data of a resource as the file hands it out (released again).
    std::string DataOf(uint32_t type, int16_t id)
    {
        Handle h = fFile->GetResource(type, id, nullptr);
        if (h == nullptr)
            return "<none>";
        // The bytes are copied before the release, which may free the handle. Get and release
        // balance, so the call leaves the resource's use count as it was.
        std::string out = BytesOf(h);
        fFile->ReleaseResource(h);
        return out;
    }

    Handle fImage = nullptr;
    std::unique_ptr<VMemResFile> fFile;
};

// --- reading and writing images ---

TEST_F(VMemResFileTest, ReadsAnImageAndFindsResourcesByTypeAndId)
{
    VMemResFile& file = Open(ImageOf({
        {kData, 7, "seven", "abc"},
        {kData, -3, "minus", "negative"},
        {kTips, 128, "", std::string("\0\0", 2)},
    }));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.ImageError(), 0);
    EXPECT_EQ(DataOf(kData, 7), "abc");
    EXPECT_EQ(DataOf(kData, -3), "negative");
    EXPECT_EQ(DataOf(kData, 8), "<none>");
    EXPECT_EQ(file.CountResources(kData), 2);
    EXPECT_EQ(file.GetResourceSizeByID(kData, -3), 8u);
    VStr<255> name;
    file.GetResourceNameByID(&name, kData, 7);
    EXPECT_EQ(Utf8Of(name), "seven");
    EXPECT_EQ(file.GetIDByCName(kData, "MINUS"), -3) << "names compare case folded";
    EXPECT_EQ(file.GetIDByCName(kData, "nobody"), -1);
}

TEST_F(VMemResFileTest, CreatedFileWritesAHostOrderImageThatReadsBack)
{
    VMemResFile& file = Create();
    ASSERT_TRUE(file.IsOpen());
    VStr<63> name;
    name.FromCString("Greeting", kSourceMacRoman);
    EXPECT_EQ(file.AddResource(kData, 5, &name, "hello", 5), 5);
    // The length is passed apart from the data, so the zero bytes inside do not end it.
    EXPECT_EQ(file.AddResource(kTips, 1, nullptr, "\1\0\2\0", 4), 1);
    EXPECT_EQ(file.AddResource(kData, 2, nullptr, "xy", 2), 2);
    ASSERT_EQ(file.Update(), 0);
    EXPECT_FALSE(file.IsChanged());

    // Highest type first, then highest id first; each entry padded to 4.
    EXPECT_EQ(BytesOf(fImage), ImageOf({
        {kTips, 1, "", std::string("\1\0\2\0", 4)},
        {kData, 5, "Greeting", "hello"},
        {kData, 2, "", "xy"},
    }));
    // The signature reads "VRES" when its high byte comes first, so the low-byte-first image
    // starts with "SERV". This check holds just on such a host.
    EXPECT_EQ(BytesOf(fImage).substr(0, 4), "SERV") << "little-endian host";

    // The records now point into the new image.
    EXPECT_EQ(DataOf(kData, 5), "hello");
    // The first file is let go before another opens the same image. It was updated above and has
    // not changed since, so its destructor leaves the image alone.
    fFile.reset();
    VMemResFile again(fImage, /*create=*/false);
    ASSERT_TRUE(again.IsOpen());
    Handle h = again.GetResource(kData, 5, nullptr);
    EXPECT_EQ(BytesOf(h), "hello");
    again.ReleaseResource(h);
    VStr<63> stored;
    again.GetResourceNameByID(&stored, kData, 5);
    EXPECT_EQ(Utf8Of(stored), "Greeting");
}

TEST_F(VMemResFileTest, OtherByteOrderImageIsConvertedOnLoadingAndRewrittenInHostOrder)
{
    // 'TIPS': a 16-bit count, then pairs of 16-bit numbers.
    std::string bigTips("\0\2\0\1\0\2\0\3\0\4", 10);
    // The same five numbers as above, 2, 1, 2, 3 and 4, each with its low byte first.
    std::string hostTips("\2\0\1\0\2\0\3\0\4\0", 10);
    VMemResFile& file = Open(ImageOf({{kTips, 300, "tips", bigTips}, {kData, 9, "", "raw"}},
        /*swap=*/true));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.IsOtherByteOrder());
    // Data is converted as it is copied out of the image. The image itself keeps its order until
    // Update, as the signature check below shows.
    EXPECT_EQ(DataOf(kTips, 300), hostTips);
    EXPECT_EQ(DataOf(kData, 9), "raw") << "unknown types stay as they are";
    EXPECT_EQ(BytesOf(fImage).substr(0, 4), "VRES");

    // Update writes the whole image in host order, so the data of a known type has to be converted
    // on the way, and the flag has to be cleared with it. Otherwise the next load would swap the
    // numbers back.
    ASSERT_EQ(file.Update(), 0);
    EXPECT_FALSE(file.IsOtherByteOrder());
    EXPECT_EQ(BytesOf(fImage), ImageOf({{kTips, 300, "tips", hostTips}, {kData, 9, "", "raw"}}));
    EXPECT_EQ(DataOf(kTips, 300), hostTips) << "nothing is converted twice";
}

TEST_F(VMemResFileTest, ConversionCallbackComesBeforeTheFrameworkConverter)
{
    // Static because the callback is a plain function pointer: a lambda that captured a local
    // could not be passed as one. It is set to 0 apart from its definition so that a repeated run
    // in one process starts afresh.
    static int sCalls;
    sCalls = 0;
    auto reverse = [](int32_t direction, uint32_t type, uint32_t size, void* data) -> bool {
        ++sCalls;
        // Answering false leaves the data to the framework's converter; true means that the
        // callback has done the conversion in place. Direction 1 is what a load passes.
        if (direction != 1 || type != kData)
            return false;
        auto* bytes = static_cast<char*>(data);
        std::reverse(bytes, bytes + size);
        return true;
    };
    VMemResFile& file = Open(ImageOf({{kData, 1, "", "abcd"}}, /*swap=*/true));
    // The call answers the callback set before, and there was none.
    EXPECT_EQ(file.SetConvertCallback(reverse), nullptr);
    EXPECT_EQ(DataOf(kData, 1), "dcba");
    EXPECT_EQ(sCalls, 1);
}

TEST_F(VMemResFileTest, UpdateOfAnUnchangedFileWritesNothing)
{
    VMemResFile& file = Open(ImageOf({{kData, 1, "", "abcd"}}));
    EXPECT_TRUE(file.IsChanged()) << "reading marks the file changed";
    // This first update clears the mark left by reading, so the second one really finds nothing
    // changed.
    ASSERT_EQ(file.Update(), 0);
    // Scribble on the image: an update with nothing changed leaves it.
    (*fImage)[kMemResHeaderSize + kMemResEntryHeaderSize] = 'Z';
    EXPECT_EQ(file.Update(), 0);
    EXPECT_EQ(BytesOf(fImage).substr(kMemResHeaderSize + kMemResEntryHeaderSize, 4), "Zbcd");
}

// --- damaged images ---

TEST_F(VMemResFileTest, DamagedImagesAreRefusedAndLeftAsTheyAre)
{
    // The base for the damaged cases: a 12-byte header and two entries of 48 + 4 bytes, 116 bytes
    // in all.
    std::string good = ImageOf({{kData, 1, "a", "abcd"}, {kData, 2, "b", "efgh"}});
    std::string hugeSize = good;
    // Offset 40 in the first entry is its data size. With all bits set, adding it to a position in
    // 32 bits would wrap round and could pass a check against the end.
    std::memcpy(&hugeSize[kMemResHeaderSize + 40], "\xFF\xFF\xFF\xFF", 4);
    std::string pastEnd = good;
    // The first entry's data starts at 60 of 116 bytes, so 56 are left: its own 4, the second
    // entry header of 48 and its data of 4. A size of 57 is the smallest that runs past the end.
    uint32_t oneTooMany = 4 + 48 + 4 + 1;
    std::memcpy(&pastEnd[kMemResHeaderSize + 40], &oneTooMany, 4);
    // The second entry claims four bytes and three are left, so the size itself is sound but the
    // image is too short for it.
    std::string lastPastEnd = good.substr(0, good.size() - 1);
    struct Case {
        const char* name;
        std::string bytes;
        int16_t error;
    };
    // The two errors differ: kMemResErrNotOpen means the bytes are not such an image at all, being
    // empty or without the signature, while kMemResErrDamaged means the signature is there, whole,
    // and something after it does not fit.
    const Case cases[] = {
        {"empty", "", kMemResErrNotOpen},
        {"signature only", U32(kMemResSignature, false), kMemResErrDamaged},
        {"header cut", good.substr(0, 11), kMemResErrDamaged},
        {"wrong signature", "XXXX" + good.substr(4), kMemResErrNotOpen},
        {"entry header cut", good.substr(0, kMemResHeaderSize + 30), kMemResErrDamaged},
        {"mark cut", good.substr(0, kMemResHeaderSize + 2), kMemResErrDamaged},
        {"size beyond 4 GB", hugeSize, kMemResErrDamaged},
        {"size one past the end", pastEnd, kMemResErrDamaged},
        {"last data cut", lastPastEnd, kMemResErrDamaged},
    };
    for (const Case& c : cases) {
        Handle image = NewImage(c.bytes);
        {
            // The inner block ends before the image is compared, so the comparison also covers the
            // destructor, which must not write for a file that did not open.
            VMemResFile file(image, /*create=*/false);
            EXPECT_FALSE(file.IsOpen()) << c.name;
            EXPECT_EQ(file.ImageError(), c.error) << c.name;
            EXPECT_EQ(file.GetResource(kData, 1, nullptr), nullptr) << c.name;
            EXPECT_EQ(file.CountResources(kData), 0) << c.name;
            EXPECT_EQ(file.AddResource(kData, 3, nullptr, "x", 1), -1) << c.name;
            // Update answers kMemResErrNotOpen whatever the reason for the refusal; the reason
            // itself stays in ImageError.
            EXPECT_EQ(file.Update(), kMemResErrNotOpen) << c.name;
        }
        EXPECT_EQ(BytesOf(image), c.bytes) << c.name << ": the image is left as it was";
        gMemoryMgr->DisposeHandle(image);
    }
}

TEST_F(VMemResFileTest, ToleratedIrregularitiesStillRead)
{
    // A wrong mark skips four bytes and counts as an entry; a count beyond
    // the entries stops at the image's end; a name length above 31 is cut;
    // a duplicate id keeps the first.
    std::string longName = EntryBytes({kData, 3, "", "zz"}, false);
    // Byte 8 is the length of the name. It claims 200 characters where the field has room for 31,
    // and the next line fills those 31, so a reader that trusted the length would run on into the
    // size and the data.
    longName[8] = char(200);
    longName.replace(9, 31, std::string(31, 'n'));
    std::string bytes = U32(kMemResSignature, false) + U32(kMemResVersion, false) + U32(99, false)
        + "junk" + EntryBytes({kData, 1, "first", "one"}, false) + longName
        + EntryBytes({kData, 1, "second", "two"}, false);
    VMemResFile& file = Open(bytes);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.ImageError(), 0);
    // Four entries were given after the junk word counts as one, less that word and the second
    // resource with ID 1, which leaves IDs 1 and 3.
    EXPECT_EQ(file.CountResources(kData), 2);
    EXPECT_EQ(DataOf(kData, 1), "one");
    EXPECT_EQ(DataOf(kData, 3), "zz");
    VStr<255> name;
    file.GetResourceNameByID(&name, kData, 3);
    EXPECT_EQ(name.GetLength(), kMemResNameMax);

    // A count below the entries reads only that many.
    Handle image = NewImage(U32(kMemResSignature, false) + U32(kMemResVersion, false) + U32(1, false)
        + EntryBytes({kData, 1, "", "a"}, false) + EntryBytes({kData, 2, "", "b"}, false));
    {
        // The block ends before the image is disposed of: reading marks a file changed, so the
        // destructor still writes to the handle.
        VMemResFile fewer(image, /*create=*/false);
        EXPECT_EQ(fewer.CountResources(kData), 1);
    }
    gMemoryMgr->DisposeHandle(image);
}

TEST_F(VMemResFileTest, AnImageThatShrankBehindTheFileIsNotReadPastItsEnd)
{
    VMemResFile& file = Open(ImageOf({{kData, 1, "", "abcdefgh"}}));
    // Leaves 62 bytes: both headers, 60 together, and two of the eight data bytes. The entry was
    // checked when the file opened, so a get has to check it against the handle's present size
    // again.
    gMemoryMgr->SetHandleSize(fImage, kMemResHeaderSize + kMemResEntryHeaderSize + 2);
    EXPECT_EQ(file.GetResource(kData, 1, nullptr), nullptr);
    // The data was not loaded, so Update would have to copy it from the image. It fails before
    // changing anything, and the image keeps its size.
    EXPECT_EQ(file.Update(), kMemResErrDamaged);
    EXPECT_EQ(gMemoryMgr->GetHandleSize(fImage), uint32_t(kMemResHeaderSize + kMemResEntryHeaderSize + 2));
    // The failed update leaves the file changed, so its destructor tries once more, here on the
    // short image.
    fFile.reset();
}

// The owner hears the final update's answer from Close; a failed close
// leaves the file open and changed, and a closed file writes nothing more.
TEST_F(VMemResFileTest, CloseAnswersTheFinalUpdate)
{
    // Closing writes what the destructor would have written.
    std::string byDestructor;
    {
        Handle image = gMemoryMgr->NewHandle(0, 0);
        {
            VMemResFile file(image, /*create=*/true);
            ASSERT_EQ(file.AddResource(kData, 5, nullptr, "five", 4), 5);
        }
        // Taken after the block so that it holds what the destructor wrote; Close must give the
        // same bytes further down.
        byDestructor = BytesOf(image);
        gMemoryMgr->DisposeHandle(image);
    }
    VMemResFile& created = Create();
    ASSERT_EQ(created.AddResource(kData, 5, nullptr, "five", 4), 5);
    EXPECT_EQ(created.Close(), 0);
    EXPECT_FALSE(created.IsOpen());
    EXPECT_EQ(BytesOf(fImage), byDestructor);
    EXPECT_EQ(created.Close(), 0) << "closing again writes nothing";
    // With the image emptied, any write by the destructor would show as a size other than 0.
    gMemoryMgr->SetHandleSize(fImage, 0);
    fFile.reset();
    EXPECT_EQ(gMemoryMgr->GetHandleSize(fImage), 0u) << "a closed file writes nothing at destruction";
    // Open below puts a new handle into fImage, so the old one is disposed of here, after its
    // file.
    gMemoryMgr->DisposeHandle(fImage);
    fImage = nullptr;

    // A failed final update reaches the owner.
    VMemResFile& file = Open(ImageOf({{kData, 1, "", "abcdefgh"}}));
    ASSERT_EQ(file.AddResource(kData, 2, nullptr, "xy", 2), 2);
    gMemoryMgr->SetHandleSize(fImage, kMemResHeaderSize + kMemResEntryHeaderSize + 2);
    // Resource 2 is held in memory, but the data of resource 1 was not loaded and its bytes are
    // cut off in the image, so the final update cannot be done. Because the file stays open, the
    // owner can still react.
    EXPECT_EQ(file.Close(), kMemResErrDamaged);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.IsChanged());
}

// Every resource of an open file as (type, id, data), in enumeration order.
std::vector<std::string> Contents(VMemResFile& file)
{
    // Each string is the type's four bytes, the ID's two, then the data, so two files compare
    // equal just when all three agree in the same order. Data that cannot be loaded shows as
    // "<null>".
    std::vector<std::string> all;
    std::unique_ptr<VArrayLong> types(file.GetTypes());
    for (int32_t t = 1; types != nullptr && t <= types->GetCount(); ++t) {
        uint32_t type = uint32_t(types->GetLong(t));
        for (int16_t i = 1; i <= file.CountResources(type); ++i) {
            int16_t id = file.GetIndResourceID(type, i);
            Handle h = file.GetResource(type, id, nullptr);
            all.push_back(U32(type, false) + U16(uint16_t(id), false) + BytesOf(h));
            file.ReleaseResource(h);
        }
    }
    return all;
}

TEST_F(VMemResFileTest, EveryCutAndDamagedByteIsReadSafelyAndUpdatesLoseNothing)
{
    // Written in the other byte order with types that have a converter, so that damaged counts and
    // lengths inside the data also reach the conversion code.
    std::string good = ImageOf({
        {kTips, 2, "tips", std::string("\0\1\0\5\0\6", 6)},
        {kData, 1, "a", "abcde"},
        {kStringListResourceType, 128, "", TestStringList(2, {"x", "yz"})},
    }, /*swap=*/true);
    std::vector<std::string> images;
    // Cuts of each length, from no bytes up to one byte short of the whole.
    for (size_t length = 0; length < good.size(); ++length)
        images.push_back(good.substr(0, length));
    for (size_t at = 0; at < good.size(); ++at)
        for (char value : {'\0', '\x7F', '\x80', '\xFF'}) {
            // Four values for each byte: zero, the largest and smallest signed values and all bits
            // set, which push counts, sizes and lengths to their edges. Where the byte already had
            // the value, the image is simply a good one.
            std::string damaged = good;
            damaged[at] = value;
            images.push_back(damaged);
        }
    for (const std::string& bytes : images) {
        Handle image = NewImage(bytes);
        std::vector<std::string> before;
        bool updated = false;
        {
            VMemResFile file(image, /*create=*/false);
            if (file.IsOpen()) {
                // Taken before the update, when the data still comes from the original image. The
                // file opened afterwards reads the rewritten one and has to give the same.
                before = Contents(file);
                VStr<255> text;
                // The answer is not checked. The call is here to walk a string list whose count or
                // lengths may be wrong.
                file.GetString(&text, 128, 2);
                // Kept outside the block so that the rewritten image is read just after this file
                // is destroyed, and just if the update succeeded.
                updated = file.Update() == 0;
            } else {
                EXPECT_EQ(BytesOf(image), bytes);
            }
        }
        if (updated) {
            VMemResFile again(image, /*create=*/false);
            ASSERT_TRUE(again.IsOpen());
            EXPECT_EQ(Contents(again), before);
        }
        gMemoryMgr->DisposeHandle(image);
    }
}

// --- adding, removing, naming ---

TEST_F(VMemResFileTest, AddingNeverReplacesAnExistingResource)
{
    VMemResFile& file = Open(ImageOf({{kData, 10, "", "old"}}));
    // A used ID is not an error: the file picks another from 1 to 32000 and answers it, so callers
    // must take the ID from the answer. Twenty rounds leave 20 new resources beside the old one.
    for (int round = 0; round < 20; ++round) {
        int16_t id = file.AddResource(kData, 10, nullptr, "new", 3);
        EXPECT_NE(id, 10);
        EXPECT_GE(id, 1);
        EXPECT_LE(id, 32000);
        EXPECT_EQ(DataOf(kData, id), "new");
    }
    EXPECT_EQ(DataOf(kData, 10), "old");
    EXPECT_EQ(file.CountResources(kData), 21);

    int16_t fresh = file.AddResource(kTips, -1, nullptr, nullptr, 4);
    EXPECT_TRUE(file.ResourceExists(kTips, fresh));
    EXPECT_EQ(DataOf(kTips, fresh), std::string(4, '\0')) << "no data: zero bytes";
}

TEST_F(VMemResFileTest, UniqueIdsReachThe32000thIdAndThenRunOut)
{
    // Random draws never answer 32000 itself: with 1 to 31999 taken, only
    // the search in order can find it.
    // The ids go in scattered (7919 is prime to 31999), so that the id tree
    // stays shallow.
    VMemResFile& file = Create();
    // i * 7919 % 31999 takes each value from 0 to 31998 once, so the IDs cover 1 to 31999 without
    // a repeat: 1, 7920, 15839 and so on. The largest product is about 253 million and fits 32
    // bits.
    for (int32_t i = 0; i < 31999; ++i) {
        const auto id = int16_t(i * 7919 % 31999 + 1);
        ASSERT_EQ(file.AddResource(kData, id, nullptr, "x", 1), id);
    }
    // UniqueID reserves nothing, so the add on the next line gets the same 32000.
    EXPECT_EQ(file.UniqueID(kData), 32000);
    EXPECT_EQ(file.AddResource(kData, -1, nullptr, "x", 1), 32000);
    EXPECT_EQ(file.UniqueID(kData), -1) << "every id from 1 to 32000 is taken";
}

TEST_F(VMemResFileTest, FirstResourceOfAnEmptyFileGetsIdOne)
{
    VMemResFile& file = Create();
    EXPECT_EQ(file.UniqueID(kData), 1);
    EXPECT_EQ(file.AddResource(kData, -1, nullptr, "x", 1), 1);
}

TEST_F(VMemResFileTest, NamesAreCutTo31Characters)
{
    VMemResFile& file = Create();
    // Room for 63 characters, so all 40 arrive at the file and it is the file that cuts them to
    // 31.
    VStr<63> name;
    name.FromCString("0123456789012345678901234567890123456789", kSourceMacRoman);
    int16_t id = file.AddResource(kData, 4, &name, "x", 1);
    VStr<255> stored;
    file.GetResourceNameByID(&stored, kData, id);
    EXPECT_EQ(Utf8Of(stored), "0123456789012345678901234567890");
    // Renaming is a second way in for a name and has to cut it in the same way.
    file.SetResourceName(kData, id, &name);
    file.GetResourceNameByID(&stored, kData, id);
    EXPECT_EQ(stored.GetLength(), 31);
}

TEST_F(VMemResFileTest, RemovingTheLastOfATypeRemovesTheType)
{
    VMemResFile& file = Open(ImageOf({
        {kData, 1, "", "a"}, {kData, 2, "", "b"}, {kData, 3, "", "c"}, {kTips, 1, "", "t"},
        {0x80000001u, 1, "", "high"},
    }));
    // 0x80000001 is negative as a 32-bit signed number. Comparing the codes as signed would put it
    // first instead of last.
    std::unique_ptr<VArrayLong> types(file.GetTypes());
    EXPECT_EQ(Items(types.get()),
        (std::vector<int32_t>{int32_t(kData), int32_t(kTips), int32_t(0x80000001u)}))
        << "ascending as unsigned codes";

    // Takes out an ID with others on both sides; the two checks after the failed second removal
    // show that its neighbours are still found.
    EXPECT_TRUE(file.RemoveResource(kData, 2));
    EXPECT_FALSE(file.RemoveResource(kData, 2));
    EXPECT_EQ(DataOf(kData, 1), "a");
    EXPECT_EQ(DataOf(kData, 3), "c");
    VStr<15> none;
    EXPECT_FALSE(file.RemoveNamedResource(kData, &none)) << "an empty name names nothing";
    none.FromCString("nobody", kSourceMacRoman);
    EXPECT_FALSE(file.RemoveNamedResource(kData, &none));
    EXPECT_TRUE(file.RemoveAllOfType(kData));
    EXPECT_EQ(file.CountResources(kData), 0);
    EXPECT_TRUE(file.RemoveAllOfType(kData)) << "nothing left to remove";
    Handle h = file.GetResource(kTips, 1, nullptr);
    // Removal by handle ends the file's hold on it, so h must not be used afterwards. It was the
    // last TIPS resource, so the type leaves the list too.
    EXPECT_TRUE(file.RemoveResourceHandle(h));
    types.reset(file.GetTypes());
    EXPECT_EQ(Items(types.get()), (std::vector<int32_t>{int32_t(0x80000001u)}));
    ASSERT_EQ(file.Update(), 0);
    EXPECT_EQ(BytesOf(fImage), ImageOf({{0x80000001u, 1, "", "high"}}));
}

TEST_F(VMemResFileTest, EnumerationIsInAscendingIdOrder)
{
    VMemResFile& file = Open(ImageOf({
        {kData, 50, "fifty", "5"}, {kData, -7, "minus", "m"}, {kData, 3, "three", "3"},
    }));
    // Indexes count from 1 in ID order, not in the order of the image, where 50 came first. Both 0
    // and an index past the count answer -1.
    EXPECT_EQ(file.GetIndResourceID(kData, 1), -7);
    EXPECT_EQ(file.GetIndResourceID(kData, 3), 50);
    EXPECT_EQ(file.GetIndResourceID(kData, 4), -1);
    EXPECT_EQ(file.GetIndResourceID(kData, 0), -1);
    Handle h = file.GetIndResource(kData, 2, nullptr);
    EXPECT_EQ(BytesOf(h), "3");
    file.ReleaseResource(h);
    std::unique_ptr<VArrayWord> ids(file.GetResourceIDs(kData));
    EXPECT_EQ(Items(ids.get()), (std::vector<int32_t>{-7, 3, 50}));
    std::unique_ptr<VArrayString> names(file.GetResourceNames(kData));
    ASSERT_EQ(names->GetCount(), 3);
    // Names follow the order of the IDs, so element 1 belongs to -7.
    EXPECT_EQ(Utf8Of(*names->GetStringElement(1)), "minus");
    EXPECT_EQ(Utf8Of(*names->GetStringElement(3)), "fifty");
    // The elements are strings with room for 63 characters, although a stored name has at most 31.
    EXPECT_EQ(names->GetStringElement(3)->Capacity(), 63);
}

TEST_F(VMemResFileTest, DeepTreesOfSortedIdsWork)
{
    // Ids inserted in order make a tree as deep as it is large.
    std::vector<Entry> entries;
    // A walk that calls itself for each level would go 4000 deep here, as would freeing the tree.
    for (int16_t id = 1; id <= 4000; ++id)
        entries.push_back({kData, id, "", "d"});
    VMemResFile& file = Open(ImageOf(entries));
    EXPECT_EQ(file.CountResources(kData), 4000);
    EXPECT_EQ(file.GetIndResourceID(kData, 4000), 4000);
    EXPECT_TRUE(file.RemoveResource(kData, 2000));
    // With 2000 gone the later IDs move down one place, so index 2000 now gives 2001.
    EXPECT_EQ(file.GetIndResourceID(kData, 2000), 2001);
    ASSERT_EQ(file.Update(), 0);
}

// --- loading, releasing, detaching ---

TEST_F(VMemResFileTest, ReleasedDataIsCopiedFromTheImageAgain)
{
    VMemResFile& file = Open(ImageOf({{kData, 1, "", "abcd"}}));
    size_t dataAt = kMemResHeaderSize + kMemResEntryHeaderSize;
    Handle first = file.GetResource(kData, 1, nullptr);
    // The second get answers the same handle and counts a second use, so it takes two releases to
    // free it.
    Handle second = file.GetResource(kData, 1, nullptr);
    EXPECT_EQ(first, second) << "one handle per resource";
    (*fImage)[dataAt] = 'X';
    file.ReleaseResource(first);
    // The handle holds its own copy, so the 'X' put into the image does not show in it.
    EXPECT_EQ(BytesOf(first), "abcd") << "still in use once";
    EXPECT_EQ(file.GetResourceID(first), 1);
    file.ReleaseResource(first);
    // The handle is freed by now and serves here just as a value to look up; it must not be read
    // through.
    EXPECT_EQ(file.GetResourceID(first), -1) << "freed at no use";
    // This get copies from the image again and so picks up the changed byte.
    EXPECT_EQ(DataOf(kData, 1), "Xbcd");
}

TEST_F(VMemResFileTest, ChangedDataSurvivesItsReleaseAndIsWritten)
{
    VMemResFile& file = Open(ImageOf({{kData, 1, "", "abcd"}}));
    // Clears the mark that reading leaves, so the last update writes because of the resource
    // changed below.
    ASSERT_EQ(file.Update(), 0);
    Handle h = file.GetResource(kData, 1, nullptr);
    ASSERT_TRUE(file.SetResourceSize(h, 6));
    // The pointer is taken after the resize, which may have moved the data.
    std::memcpy(*h, "hello!", 6);
    // Tells the file that the bytes were changed. Without a mark, a release could free the handle
    // and the next get would copy the old data from the image.
    file.WriteResource(h);
    file.ReleaseResource(h);
    EXPECT_EQ(DataOf(kData, 1), "hello!");
    ASSERT_EQ(file.Update(), 0);
    // Six bytes are stored with their true size and padded to eight.
    EXPECT_EQ(BytesOf(fImage), ImageOf({{kData, 1, "", "hello!"}}));
}

TEST_F(VMemResFileTest, DetachHandsOverTheHandleOrACopyOfChangedData)
{
    VMemResFile& file = Open(ImageOf({{kData, 1, "", "abcd"}, {kData, 2, "", "efgh"}}));
    Handle plain = file.GetResource(kData, 1, nullptr);
    Handle detached = file.DetachResource(plain);
    // Unchanged data can be had again from the image, so the file gives up the handle itself and
    // the caller disposes of it.
    EXPECT_EQ(detached, plain);
    EXPECT_EQ(file.GetResourceID(plain), -1) << "no longer the file's";
    EXPECT_EQ(BytesOf(detached), "abcd");
    gMemoryMgr->DisposeHandle(detached);
    EXPECT_EQ(DataOf(kData, 1), "abcd") << "loaded again from the image";

    Handle changed = file.GetResource(kData, 2, nullptr);
    file.WriteResource(changed);
    // Changed data is not in the image yet, so the file has to keep its handle for the next update
    // and gives the caller a copy. The caller disposes of the copy and leaves changed to the file.
    Handle copy = file.DetachResource(changed);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, changed);
    EXPECT_EQ(BytesOf(copy), "efgh");
    gMemoryMgr->DisposeHandle(copy);
    EXPECT_EQ(DataOf(kData, 2), "efgh");

    Handle foreign = gMemoryMgr->NewHandle(4, 0);
    // A handle that is not the file's is answered with null and a size of 0, and stays the test's
    // to dispose of.
    EXPECT_EQ(file.DetachResource(foreign), nullptr);
    EXPECT_EQ(file.GetResourceSize(foreign), 0u);
    gMemoryMgr->DisposeHandle(foreign);
}

TEST_F(VMemResFileTest, DestructorWritesAChangedFileOnce)
{
    Handle image = gMemoryMgr->NewHandle(0, 0);
    {
        // No Update and no Close: leaving the block is what writes the image. The test owns the
        // handle and disposes of it after that.
        VMemResFile file(image, /*create=*/true);
        file.AddResource(kData, 1, nullptr, "kept", 4);
    }
    EXPECT_EQ(BytesOf(image), ImageOf({{kData, 1, "", "kept"}}));
    gMemoryMgr->DisposeHandle(image);

    // Without a handle there is nowhere to write, so even create leaves the file closed.
    VMemResFile none(nullptr, /*create=*/true);
    EXPECT_FALSE(none.IsOpen());
}

// --- the shared string readers over a memory file ---

TEST_F(VMemResFileTest, StringReadersWork)
{
    VMemResFile& file = Open(ImageOf({
        {kStringResourceType, 200, "", TestPString("Single")},
        {kStringListResourceType, 200, "Pair", TestStringList(2, {"One", "Two"})},
    }));
    VStr<255> out;
    // The index picks the kind of resource: from 1 on it counts within the string list with this
    // ID, while 0 reads the single string with the same ID. Both are 200 here to show that they do
    // not mix.
    file.GetString(&out, 200, 2);
    EXPECT_EQ(Utf8Of(out), "Two");
    file.GetString(&out, 200, 3);
    // The string held "Two" before, so an index past the list has to clear it, not just leave it.
    EXPECT_EQ(Utf8Of(out), "");
    file.GetString(&out, 200, 0);
    EXPECT_EQ(Utf8Of(out), "Single");
    std::unique_ptr<VArrayString> list(file.NewStringList(200));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 2);
}

} // namespace

// --- the index after changes ---

TEST_F(VMemResFileTest, IndexedAccessFollowsAddsAndRemovals)
{
    VMemResFile& file = Create();
    // Each step changes the file, then indexed access must list the ids in
    // ascending order, as the id list does.
    struct Step {
        const char* what;
        bool add;
        int16_t id;
        std::vector<int32_t> expected;
    };
    // The steps build on each other, so their order matters. They put IDs at the front, at the
    // back and in between and take them from each of these places; an index kept from before a
    // change would show as a wrong list.
    const Step steps[] = {
        {"add 5", true, 5, {5}},
        {"add -3", true, -3, {-3, 5}},
        {"add 9", true, 9, {-3, 5, 9}},
        {"add 1", true, 1, {-3, 1, 5, 9}},
        {"remove 5", false, 5, {-3, 1, 9}},
        {"add 7", true, 7, {-3, 1, 7, 9}},
        {"remove -3", false, -3, {1, 7, 9}},
        {"remove 9", false, 9, {1, 7}},
        {"add 32000", true, 32000, {1, 7, 32000}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.add) {
            ASSERT_EQ(file.AddResource(kData, step.id, nullptr, "x", 1), step.id);
        } else {
            ASSERT_TRUE(file.RemoveResource(kData, step.id));
        }
        std::vector<int32_t> indexed;
        for (int16_t i = 1; i <= file.CountResources(kData); ++i)
            indexed.push_back(file.GetIndResourceID(kData, i));
        EXPECT_EQ(indexed, step.expected);
        // One past the end must answer -1 after a removal too, when an outdated index would still
        // have an entry there.
        EXPECT_EQ(file.GetIndResourceID(kData, int16_t(step.expected.size() + 1)), -1);
        std::unique_ptr<VArrayWord> ids(file.GetResourceIDs(kData));
        EXPECT_EQ(Items(ids.get()), step.expected);
        for (int32_t id : step.expected)
            EXPECT_TRUE(file.ResourceExists(kData, int16_t(id))) << id;
        // After an add the ID must exist; after a removal it must not.
        EXPECT_EQ(file.ResourceExists(kData, step.id), step.add);
    }
}

TEST_F(VMemResFileTest, HandlesAreFoundWhileTheFileHoldsThem)
{
    VMemResFile& file = Open(ImageOf({{kData, 1, "", "abcd"}, {kData, 2, "", "efgh"}}));
    // Detached while still in use twice: the next get makes a new handle,
    // which is the file's; the detached one is not.
    Handle first = file.GetResource(kData, 1, nullptr);
    EXPECT_EQ(file.GetResource(kData, 1, nullptr), first);
    // The two uses go with the handle, so no release is owed for them; the test disposes of it
    // once.
    Handle detached = file.DetachResource(first);
    ASSERT_EQ(detached, first);
    EXPECT_EQ(file.GetResourceID(detached), -1);
    // The resource has no loaded data after the detach, so this get copies it from the image into
    // a new handle with a use count of its own.
    Handle again = file.GetResource(kData, 1, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(file.GetResourceID(again), 1);
    EXPECT_EQ(BytesOf(again), "abcd");
    gMemoryMgr->DisposeHandle(detached);

    // Released to no use: the handle is gone; a removed resource's too.
    Handle second = file.GetResource(kData, 2, nullptr);
    EXPECT_EQ(file.GetResourceID(second), 2);
    file.ReleaseResource(second);
    EXPECT_EQ(file.GetResourceID(second), -1);
    // Removing a resource that is still in use ends its handle as well, so again must not be
    // released or read afterwards.
    EXPECT_TRUE(file.RemoveResource(kData, 1));
    EXPECT_EQ(file.GetResourceID(again), -1);
    EXPECT_EQ(DataOf(kData, 2), "efgh");
}

// An image's length must fit a 32-bit size: the largest data that fits one
// entry, padded to 4 bytes after the header and its entry header, ends the
// image exactly at or below INT32_MAX; one byte more pads past it, and Update
// refuses such a file with kMemResErrImageFull.
TEST(VMemResFileImageLengthTest, TheLengthIsCountedIn64BitsToTheLastByte)
{
    // Worked for the largest single entry: the headers take 12 + 48 = 60 bytes, or 0x3C, and
    // 0x7FFFFFC0 + 0x3C = 0x7FFFFFFC, still below INT32_MAX. One byte more is padded to 0x7FFFFFC4
    // and gives 0x80000000. With two entries the headers take 108 bytes, or 0x6C, and 0x7FFFFF8C +
    // 0x6C = 0x7FFFFFF8.
    const struct {
        const char* what;
        std::vector<uint32_t> sizes;
        int64_t length;
    } cases[] = {
        {"no entries", {}, 12},
        {"padded to 4", {1, 4, 5}, 12 + 48 + 4 + 48 + 4 + 48 + 8},
        {"the largest single entry", {0x7FFFFFC0u}, 0x7FFFFFFCLL},
        {"one byte more pads past INT32_MAX", {0x7FFFFFC1u}, 0x80000000LL},
        {"a size that a 32-bit padding would wrap to 0", {0xFFFFFFFDu}, 12 + 48 + 0x100000000LL},
        {"two entries meeting the edge", {0x3FFFFFC0u, 0x3FFFFFCCu}, 0x7FFFFFF8LL},
    };
    for (const auto& c : cases) {
        // The length is worked out from the sizes alone, without a file or any data, so images of
        // gigabytes can be checked without allocating them.
        const int64_t length = VMemResFile::ImageLength(c.sizes.data(), c.sizes.size());
        EXPECT_EQ(length, c.length) << c.what;
    }
    EXPECT_EQ(kMemResErrImageFull, kMemResErrMemory) << "a handle that cannot grow, as the format's memory error";
}

} // namespace VMemResFileTest_local
