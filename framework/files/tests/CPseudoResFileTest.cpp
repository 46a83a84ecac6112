/*
 * Resource files are created, changed, closed and reopened in a scratch folder, and then checked
 * both through the class and by decoding their raw bytes. Small helpers read and patch the header,
 * the unit table, the block bitmap and the map, which lets tests build damaged files or files in
 * the other byte order. Files are handed to the resource layer when made and must be closed
 * through it, while refusals show up as a null file together with the global PseudoResError. The
 * later tests kill a writing process at random moments, with and without a journal, and compare
 * map lookups with a plain scan.
 */
#include "framework/files/CPseudoResFile.h"

#include "FileTestSupport.h"
#include "framework/core/ByteSwap.h"
#include "framework/files/PseudoResHooks.h"
#include "framework/files/PseudoResManager.h"
#include "framework/util/AlertHooks.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbRandom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Data of this type is not converted between byte orders, so it can hold arbitrary characters.
constexpr uint32_t kText = FourCC("TEXT");
constexpr uint32_t kLong = FourCC("pver");     // converted as its first 32-bit item

// The value is copied out with memcpy because fields in the map need not be aligned. The offset is
// not checked, so the caller must know that 4 bytes are there.
uint32_t Get32(const std::string& bytes, size_t at)
{
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

uint16_t Get16(const std::string& bytes, size_t at)
{
    uint16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
}

// This overwrites bytes in place and never extends the string.
void Put32(std::string& bytes, size_t at, uint32_t v)
{
    std::memcpy(&bytes[at], &v, 4);
}

void Put16(std::string& bytes, size_t at, uint16_t v)
{
    std::memcpy(&bytes[at], &v, 2);
}

void Swap32At(std::string& bytes, size_t at)
{
    Put32(bytes, at, SwapBytes32(Get32(bytes, at)));
}

void Swap16At(std::string& bytes, size_t at)
{
    Put16(bytes, at, SwapBytes16(Get16(bytes, at)));
}

// An empty text still gives a real handle, of size 0.
Handle HandleOf(const std::string& text)
{
    Handle h = TbNewHandle(int32_t(text.size()));
    if (!text.empty())
        std::memcpy(*h, text.data(), text.size());
    return h;
}

// A missing handle reads as "<null>", so a comparison can tell it from an empty resource.
std::string TextOf(Handle h)
{
    if (h == nullptr)
        return "<null>";
    return std::string(*h, size_t(TbGetHandleSize(h)));
}

// One entry of a file's map as written on disk (host order).
struct DiskEntry {
    uint32_t type;
    size_t at;          // file offset of the 20-byte entry
    // The offset leads to the resource's 8-byte header, with the data behind it. The size counts
    // that header too, so an entry for 100 bytes of data says 108.
    int32_t offset;
    int32_t size;
    int16_t id;
};

// Header word 8 gives the offset of the map. The map is a 16-bit type count, then for each type a
// 6-byte head (entry count and type) followed by its 20-byte entries. The first entry thus lies at
// map + 8, and its id at map + 22.
std::vector<DiskEntry> DiskEntries(const std::string& bytes)
{
    std::vector<DiskEntry> entries;
    size_t map = Get32(bytes, 8);
    int16_t types = int16_t(Get16(bytes, map));
    size_t pos = map + 2;
    for (int16_t t = 0; t < types; ++t) {
        int16_t count = int16_t(Get16(bytes, pos));
        uint32_t type = Get32(bytes, pos + 2);
        pos += 6;
        for (int16_t e = 0; e < count; ++e, pos += 20)
            entries.push_back({type, pos, int32_t(Get32(bytes, pos + 4)), int32_t(Get32(bytes, pos + 8)),
                int16_t(Get16(bytes, pos + 14))});
    }
    return entries;
}

// Header word 12 leads to the unit table, whose first word leads to the bitmap. Only that first
// unit is covered, so block must be below 4096. Bits count from the lowest: block 88 is bit 0 of
// byte 11.
bool BitSet(const std::string& bytes, int32_t block)
{
    size_t bitmap = Get32(bytes, Get32(bytes, 12));
    return (uint8_t(bytes[bitmap + size_t(block / 8)]) >> (block % 8)) & 1;
}

// The manager must exist before a file is made, and it is disposed of before the scratch folder is
// cleaned up. Listeners and alert hooks are global and are reset here, so a test that installs its
// own cannot affect the next one.
class CPseudoResFileTest : public ScratchFolderTest {
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        CreatePseudoResManager();
    }
    void TearDown() override
    {
        DisposePseudoResManager();
        ResetPseudoResListeners();
        SetAlertHooks({});
        ScratchFolderTest::TearDown();
    }

    // The conversion has to succeed for a file that does not exist yet, because NewFile asks for
    // the spec before creating it.
    TbFSSpec SpecOf(const std::string& name) const
    {
        TbFSSpec spec{};
        EXPECT_EQ(TbNativePathToFSSpec(PathOf(name).c_str(), &spec), 0);
        return spec;
    }

    // The journal has to be chosen before Create. The layer takes over the object before the file
    // is created, and the raw pointer returned is valid until the file is closed or destroyed.
    CPseudoResFile* NewFile(const std::string& name = "res", bool journal = false)
    {
        auto made = std::make_unique<CPseudoResFile>(SpecOf(name), false);
        if (journal)
            made->UseJournal();
        CPseudoResFile* file = AdoptPseudoResFile(std::move(made));
        EXPECT_TRUE(file->Create(FourCC("6+QK"), FourCC("LOCK"))) << PseudoResError;
        return file;
    }

    // Opens the file, owned by the layer until closed; null (the object
    // destroyed) when the open fails. With journal, through its journal.
    CPseudoResFile* OpenFile(const std::string& name = "res", bool acceptUnclosed = false, bool readOnly = false,
        bool journal = false)
    {
        auto file = std::make_unique<CPseudoResFile>(SpecOf(name), readOnly);
        if (journal)
            file->UseJournal();
        // On failure the unique_ptr destroys the object on return, and callers look at
        // PseudoResError for the reason. The layer takes over a file only once it is open.
        if (!file->Open(acceptUnclosed))
            return nullptr;
        return AdoptPseudoResFile(std::move(file));
    }

    // A failed ASSERT leaves just this function, which must return void for it; the calling test
    // carries on.
    static void Add(CPseudoResFile* file, uint32_t type, int16_t id, const std::string& data)
    {
        ASSERT_TRUE(file->AddResource(HandleOf(data), type, id, false)) << PseudoResError;
    }

    // FindEntry answers with positions that count from 1. Scrambled entries are included, and -1
    // stands for no such entry.
    static int32_t OffsetOf(CPseudoResFile* file, uint32_t type, int16_t id)
    {
        int16_t t = 0, e = 0;
        if (!file->FindEntry(type, id, &t, &e, true))
            return -1;
        return file->EntryAt(t, e)->offset;
    }
};

// The areas follow one another: the header block at 0, the unit table from 64, the bitmap of 512
// bytes from 4160, and a map area of 1024 bytes from 4672, which ends at 5696. That makes 5696 /
// 64 = 89 used blocks.
TEST_F(CPseudoResFileTest, NewFileLayout)
{
    CPseudoResFile* file = NewFile();
    // An empty map is just its 16-bit type count.
    EXPECT_EQ(file->MapSize(), 2);
    ClosePseudoResFile(file, true);
    std::string bytes = ReadFile("res");
    ASSERT_EQ(bytes.size(), 5696u);
    EXPECT_EQ(Get32(bytes, 0), FourCC("DDUX"));
    EXPECT_EQ(Get32(bytes, 4), 5696u);
    EXPECT_EQ(Get32(bytes, 8), 4672u);
    EXPECT_EQ(Get32(bytes, 12), 64u);
    EXPECT_EQ(Get32(bytes, 16), 2u);
    EXPECT_EQ(Get32(bytes, 20), 0u) << "closed cleanly";
    EXPECT_EQ(Get32(bytes, 24), FourCC("Mgic"));
    EXPECT_EQ(Get32(bytes, 64), 4160u);
    // The whole bitmap is counted, so a stray bit far behind the used areas would show as well.
    int used = 0;
    for (int32_t block = 0; block < 4096; ++block)
        used += BitSet(bytes, block);
    EXPECT_EQ(used, 89);
    EXPECT_TRUE(BitSet(bytes, 88));
    EXPECT_EQ(Get16(bytes, 4672), 0);
}

TEST_F(CPseudoResFileTest, ResourcesSurviveCloseAndReopen)
{
    // The sizes go from nothing through less than a block to many blocks, and a negative id checks
    // that ids keep their sign on disk.
    const std::vector<std::pair<int16_t, std::string>> resources = {
        {0, ""}, {1, "x"}, {-7, std::string(100, 'a')}, {300, std::string(5000, 'b')}};
    CPseudoResFile* file = NewFile();
    for (const auto& [id, data] : resources)
        Add(file, kText, id, data);
    Add(file, kLong, 0, std::string("\x01\x02\x03\x04", 4));
    ClosePseudoResFile(file, true);

    file = OpenFile();
    ASSERT_NE(file, nullptr) << PseudoResError;
    EXPECT_EQ(file->CountTypes(), 2);
    EXPECT_EQ(file->CountResources(kText, false), int16_t(resources.size()));
    for (const auto& [id, data] : resources) {
        EXPECT_EQ(TextOf(file->GetResource(kText, id, false)), data) << "id " << id;
        EXPECT_EQ(file->GetResourceSize(kText, id), int32_t(data.size())) << "id " << id;
    }
    EXPECT_EQ(file->GetIndType(1), kText);
    // Positions count from 1, so with two types 3 is the first one out of range.
    EXPECT_EQ(file->GetIndType(3), kPseudoUnknownType);
    EXPECT_EQ(file->GetResource(kText, 99, false), nullptr);
    EXPECT_EQ(PseudoResError, kPseudoErrNoResource);
    ClosePseudoResFile(file, false);
}

TEST_F(CPseudoResFileTest, EmptyResourceTakesOneBlock)
{
    CPseudoResFile* file = NewFile();
    Add(file, kText, 1, "");
    Add(file, kText, 2, "");
    // Even without data the 8-byte header needs a block, so two empty resources cannot share an
    // offset: the first lies right behind the map area and the second 64 bytes further on.
    int32_t first = OffsetOf(file, kText, 1);
    EXPECT_EQ(first, 5696);
    EXPECT_EQ(OffsetOf(file, kText, 2), first + 64);
    ClosePseudoResFile(file, true);
}

TEST_F(CPseudoResFileTest, FreedSpaceIsReused)
{
    CPseudoResFile* file = NewFile();
    // 100 bytes and the header make 108, which is 2 blocks. The later 120 bytes make 128, which is
    // exactly 2 blocks, so the new resource fits the gap left by the first.
    Add(file, kText, 1, std::string(100, 'a'));
    Add(file, kText, 2, std::string(100, 'b'));
    int32_t freed = OffsetOf(file, kText, 1);
    // The first two resources are on disk before one is removed, so space that has really been
    // written is reused.
    ASSERT_TRUE(file->UpdateFile());
    ASSERT_TRUE(file->RemoveResourceID(kText, 1, true));
    Add(file, kText, 3, std::string(120, 'c'));
    EXPECT_EQ(OffsetOf(file, kText, 3), freed);
    ClosePseudoResFile(file, true);
    file = OpenFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(TextOf(file->GetResource(kText, 3, false)), std::string(120, 'c'));
    EXPECT_EQ(TextOf(file->GetResource(kText, 2, false)), std::string(100, 'b'));
    ClosePseudoResFile(file, false);
}

TEST_F(CPseudoResFileTest, ReplacementOfSameBlockCountKeepsItsOffset)
{
    CPseudoResFile* file = NewFile();
    Add(file, kText, 1, std::string(100, 'a'));     // 108 bytes: 2 blocks
    // This resource lies behind the first one, so the first cannot simply spread into the
    // following blocks.
    Add(file, kText, 2, "after");
    ASSERT_TRUE(file->UpdateFile());
    int32_t offset = OffsetOf(file, kText, 1);
    Handle h = file->GetResource(kText, 1, false);
    struct Row {
        int32_t size;
        bool moves;
    };
    // With the header the sizes are 128, 68 and 208 bytes, that is 2, 2 and 4 blocks. The first
    // two keep the 2 blocks the resource has; only the last needs another place.
    for (Row row : {Row{120, false}, Row{60, false}, Row{200, true}}) {
        TbSetHandleSize(h, row.size);
        std::memset(*h, 'z', size_t(row.size));
        int16_t t = 0, e = 0;
        // ChangedResource wants the map position along with the handle, so it is looked up again
        // in each round.
        ASSERT_TRUE(file->FindEntryOfHandle(h, &t, &e));
        ASSERT_TRUE(file->ChangedResource(h, t, e));
        EXPECT_EQ(OffsetOf(file, kText, 1) != offset, row.moves) << row.size;
        // The next row is judged against the place where this one left the data.
        offset = OffsetOf(file, kText, 1);
    }
    ClosePseudoResFile(file, true);
    file = OpenFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(TextOf(file->GetResource(kText, 1, false)), std::string(200, 'z'));
    EXPECT_EQ(TextOf(file->GetResource(kText, 2, false)), "after");
    ClosePseudoResFile(file, false);
}

TEST_F(CPseudoResFileTest, HandleResizedWithoutChangedResourceGetsNewSpace)
{
    CPseudoResFile* file = NewFile();
    Add(file, kText, 1, "short");
    Add(file, kText, 2, "neighbour");
    ASSERT_TRUE(file->UpdateFile());
    Handle h = file->GetResource(kText, 1, false);
    // "short" takes one block, while 500 bytes with the header need 8. The size changes behind the
    // file's back, so writing must compare it with the space held; otherwise it would run over the
    // neighbour in the next block.
    TbSetHandleSize(h, 500);
    std::memset(*h, 'L', 500);
    ASSERT_TRUE(file->SetEntryState(h, kPseudoStateNotScrambled));     // marks it changed
    ClosePseudoResFile(file, true);
    file = OpenFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(TextOf(file->GetResource(kText, 1, false)), std::string(500, 'L'));
    EXPECT_EQ(TextOf(file->GetResource(kText, 2, false)), "neighbour");
    ClosePseudoResFile(file, false);
}

TEST_F(CPseudoResFileTest, MapGrowingPastItsAreaMovesAndFreesTheOldArea)
{
    CPseudoResFile* file = NewFile();
    // Adding the loop counter to the code gives forty different types.
    for (uint32_t t = 0; t < 40; ++t)
        Add(file, FourCC("T000") + t, 1, "x");
    ASSERT_TRUE(file->UpdateFile());
    // Each type costs 6 bytes and its single entry 20, so the map needs 2 + 40 * 26 = 1042 bytes,
    // just above the 1024 of its first area.
    EXPECT_EQ(file->MapSize(), 2 + 40 * 26);
    EXPECT_NE(file->MapOffset(), 4672);
    ClosePseudoResFile(file, true);
    std::string bytes = ReadFile("res");
    // The old area is blocks 73 to 88, which must be free again after the move.
    for (int32_t block = 4672 / 64; block < 5696 / 64; ++block)
        EXPECT_FALSE(BitSet(bytes, block)) << "old map block " << block;
    // The new area is rounded up to whole units of 1024 bytes, so 1042 bytes of map hold 2048, and
    // the unused tail must be marked as well.
    for (int32_t block = Get32(bytes, 8) / 64; block < (int32_t(Get32(bytes, 8)) + 2048) / 64; ++block)
        EXPECT_TRUE(BitSet(bytes, block)) << "new map block " << block;
    file = OpenFile();
    ASSERT_NE(file, nullptr) << PseudoResError;
    EXPECT_EQ(file->CountTypes(), 40);
    ClosePseudoResFile(file, false);
}

TEST_F(CPseudoResFileTest, UnclosedFileIsRefusedUnlessAccepted)
{
    struct Row {
        uint32_t signature;
        int16_t error;
    };
    // The signature decides which error an unclosed file gives; both kinds open once the caller
    // accepts that state.
    for (Row row : {Row{FourCC("DDUX"), kPseudoErrBadFile}, Row{FourCC("DDUU"), kPseudoErrUnclosedOld}}) {
        CPseudoResFile* file = NewFile();
        ASSERT_TRUE(file->SetFileSignature(row.signature));
        Add(file, kText, 5, "kept");
        ASSERT_TRUE(file->UpdateFile());
        // Destroy drops the object without the clean close, so the open mark in the file's header
        // stays set.
        EXPECT_TRUE(gPseudoResManager->Destroy(file));   // the program ends without closing the file

        EXPECT_EQ(OpenFile("res", /*acceptUnclosed=*/false), nullptr);
        EXPECT_EQ(PseudoResError, row.error) << std::hex << row.signature;
        file = OpenFile("res", /*acceptUnclosed=*/true);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->WasFoundOpen());
        EXPECT_EQ(TextOf(file->GetResource(kText, 5, false)), "kept");
        // Closing after an accepted open clears the mark, which the next plain open relies on.
        ClosePseudoResFile(file, true);
        file = OpenFile("res", /*acceptUnclosed=*/false);
        ASSERT_NE(file, nullptr) << "closed properly now";
        ClosePseudoResFile(file, false);
        // The next row creates a file of the same name and must start without this one.
        std::remove(PathOf("res").c_str());
    }
}

// Converts a file written in host order into the other order, structure
// by structure, as a machine of the other order would have written it.
std::string OtherOrder(const std::string& host)
{
    // Counts and offsets are read from the untouched host copy while the swaps go into the other
    // string. Read from bytes, a value that has already been swapped would send the walk astray.
    std::string bytes = host;
    // The header is swapped as nine 32-bit words.
    for (size_t at = 0; at < 36; at += 4)
        Swap32At(bytes, at);
    uint32_t dataSize = Get32(host, 4);
    // A unit covers 4096 blocks of 64 bytes, or 262144 bytes, and a part of one counts in full:
    // 5696 bytes give 1 unit, so one table word is swapped.
    size_t units = (dataSize + 262143) / 262144;
    size_t table = Get32(host, 12);
    for (size_t u = 0; u < units; ++u)
        Swap32At(bytes, table + 4 * u);
    size_t map = Get32(host, 8);
    int16_t types = int16_t(Get16(host, map));
    Swap16At(bytes, map);
    size_t pos = map + 2;
    for (int16_t t = 0; t < types; ++t) {
        int16_t count = int16_t(Get16(host, pos));
        uint32_t type = Get32(host, pos + 2);
        Swap16At(bytes, pos);
        Swap32At(bytes, pos + 2);
        pos += 6;
        for (int16_t e = 0; e < count; ++e, pos += 20) {
            // Within an entry the fields at 12 and 14 are 16 bits wide, the others 32 bits.
            // Swapping with the wrong width would mix neighbouring fields.
            for (size_t f : {0, 4, 8, 16})
                Swap32At(bytes, pos + f);
            Swap16At(bytes, pos + 12);
            Swap16At(bytes, pos + 14);
            size_t block = Get32(host, pos + 4);
            int32_t size = int32_t(Get32(host, pos + 8));
            // An entry too small for the 8-byte header has no block whose header could be swapped.
            if (size < 8)
                continue;
            // The resource's own header is three fields of 2, 4 and 2 bytes, with the data right
            // behind them.
            Swap16At(bytes, block);
            Swap32At(bytes, block + 2);
            Swap16At(bytes, block + 6);
            // The type decides how the data itself is converted; text stays as it is.
            if (type == kLong)
                Swap32At(bytes, block + 8);
        }
    }
    return bytes;
}

TEST_F(CPseudoResFileTest, FileOfTheOtherOrderIsConvertedBothWays)
{
    CPseudoResFile* file = NewFile();
    Add(file, kLong, 1, std::string("\x11\x22\x33\x44", 4));
    Add(file, kText, 2, "plain");
    ClosePseudoResFile(file, true);
    WriteFile("res", OtherOrder(ReadFile("res")));
    // In host order the signature is stored as a number. Once swapped, its letters stand in
    // reading order at the start of the file, which is what tells the two orders apart here.
    EXPECT_EQ(ReadFile("res").substr(0, 4), "DDUX");

    file = OpenFile();
    ASSERT_NE(file, nullptr) << PseudoResError;
    EXPECT_FALSE(file->IsHostOrder());
    // The caller gets the bytes that were added at first, so the conversion on reading has undone
    // the swap in the file.
    EXPECT_EQ(TextOf(file->GetResource(kLong, 1, false)), std::string("\x11\x22\x33\x44", 4));
    EXPECT_EQ(TextOf(file->GetResource(kText, 2, false)), "plain");
    // One resource goes in as a handle and one as plain data, because both ways of writing have to
    // convert for a file in the other order.
    Add(file, kLong, 3, std::string("\x55\x66\x77\x08", 4));
    ASSERT_TRUE(file->WriteResourceData("\x01\x02\x03\x04", 4, kLong, 4, 1234));
    ClosePseudoResFile(file, true);

    std::string bytes = ReadFile("res");
    EXPECT_EQ(bytes.substr(0, 4), "DDUX") << "still in its own order";
    file = OpenFile();
    ASSERT_NE(file, nullptr) << PseudoResError;
    EXPECT_EQ(TextOf(file->GetResource(kLong, 3, false)), std::string("\x55\x66\x77\x08", 4));
    EXPECT_EQ(TextOf(file->GetResource(kLong, 4, false)), std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(file->GetResourceStamp(kLong, 4, true), 1234);
    ClosePseudoResFile(file, false);
}

TEST_F(CPseudoResFileTest, DamagedFilesAreRefused)
{
    CPseudoResFile* file = NewFile();
    Add(file, kText, 1, std::string(100, 'a'));
    Add(file, kText, 2, std::string(100, 'b'));
    Add(file, kText, 3, std::string(100, 'c'));
    // This place becomes a gap of two free blocks between two used ones; a row below points an
    // entry into it.
    const uint32_t freeOffset = uint32_t(OffsetOf(file, kText, 2));
    ASSERT_TRUE(file->RemoveResourceID(kText, 2, true));
    ClosePseudoResFile(file, true);
    const std::string good = ReadFile("res");
    const size_t map = Get32(good, 8);
    const std::vector<DiskEntry> entries = DiskEntries(good);
    ASSERT_EQ(entries.size(), 2u);

    struct Row {
        const char* name;
        std::function<void(std::string&)> damage;
        int16_t error;
    };
    // Values that lead outside the file or contradict the map give kPseudoErrMap. Too short a
    // file, a wrong signature and entries that disagree with the bitmap or with each other give
    // kPseudoErrBadFile. Offset 64 holds the first word of the unit table, map the type count, and
    // map + 2 the entry count of the first type.
    const Row rows[] = {
        {"shorter than a header", [](std::string& b) { b.resize(20); }, kPseudoErrBadFile},
        {"empty", [](std::string& b) { b.clear(); }, kPseudoErrBadFile},
        {"bad signature", [](std::string& b) { Put32(b, 0, FourCC("DDUZ")); }, kPseudoErrBadFile},
        {"data size below a block", [](std::string& b) { Put32(b, 4, 12); }, kPseudoErrMap},
        {"data size huge", [](std::string& b) { Put32(b, 4, 0x7FFFFFC0); }, kPseudoErrMap},
        {"map beyond the end", [](std::string& b) { Put32(b, 8, uint32_t(b.size())); }, kPseudoErrMap},
        {"map offset negative", [](std::string& b) { Put32(b, 8, 0xFFFFFF00u); }, kPseudoErrMap},
        {"map size huge", [](std::string& b) { Put32(b, 16, 0x40000000); }, kPseudoErrMap},
        {"map size too small", [](std::string& b) { Put32(b, 16, 1); }, kPseudoErrMap},
        {"unit table beyond the end", [](std::string& b) { Put32(b, 12, uint32_t(b.size()) - 2); }, kPseudoErrMap},
        {"bitmap beyond the end", [](std::string& b) { Put32(b, 64, uint32_t(b.size()) - 100); }, kPseudoErrMap},
        {"bitmap offset negative", [](std::string& b) { Put32(b, 64, 0x80000000u); }, kPseudoErrMap},
        {"type count negative", [map](std::string& b) { Put16(b, map, 0x8000); }, kPseudoErrMap},
        {"type count past the map", [map](std::string& b) { Put16(b, map, 200); }, kPseudoErrMap},
        {"entry count past the map", [map](std::string& b) { Put16(b, map + 2, 30000); }, kPseudoErrMap},
        {"entry count negative", [map](std::string& b) { Put16(b, map + 2, 0xFFFF); }, kPseudoErrMap},
        {"entry offset beyond the end", [&](std::string& b) { Put32(b, entries[0].at + 4, uint32_t(b.size())); },
            kPseudoErrMap},
        {"entry offset in the header", [&](std::string& b) { Put32(b, entries[0].at + 4, 8); }, kPseudoErrMap},
        {"entry size negative", [&](std::string& b) { Put32(b, entries[0].at + 8, 0xFFFFFFF0u); }, kPseudoErrMap},
        {"entry size past the end", [&](std::string& b) { Put32(b, entries[1].at + 8, 0x10000000); },
            kPseudoErrMap},
        {"entry size below its header", [&](std::string& b) { Put32(b, entries[0].at + 8, 4); }, kPseudoErrMap},
        {"entry in free space", [&](std::string& b) { Put32(b, entries[0].at + 4, freeOffset); },
            kPseudoErrBadFile},
        {"two entries on one block", [&](std::string& b) { Put32(b, entries[1].at + 4, uint32_t(entries[0].offset)); },
            kPseudoErrBadFile},
    };
    for (const Row& row : rows) {
        // Each row starts from the good file, so the damage does not add up.
        std::string bytes = good;
        row.damage(bytes);
        WriteFile("res", bytes);
        // Clearing the error first keeps the result of an earlier row from passing for this one.
        PseudoResError = 0;
        // Unclosed files are accepted here, so a refusal must come from the damage and not from an
        // open mark.
        CPseudoResFile* damaged = OpenFile("res", /*acceptUnclosed=*/true);
        EXPECT_EQ(damaged, nullptr) << row.name;
        EXPECT_EQ(PseudoResError, row.error) << row.name;
        if (damaged != nullptr)
            ClosePseudoResFile(damaged, false);
    }
    // This is the counter-check: the file the rows started from is sound, so it was the damage
    // that made them fail.
    WriteFile("res", good);
    file = OpenFile();
    ASSERT_NE(file, nullptr) << "the undamaged file opens";
    ClosePseudoResFile(file, false);
}

TEST_F(CPseudoResFileTest, StampOfMinusOneIsTheTimeOfOpening)
{
    CPseudoResFile* file = NewFile();
    // The stamp is set to 77, so its place in the entry, at byte 16, can be confirmed before it is
    // overwritten.
    ASSERT_TRUE(file->WriteResourceData("abc", 3, kText, 1, 77));
    ClosePseudoResFile(file, true);
    std::string bytes = ReadFile("res");
    std::vector<DiskEntry> entries = DiskEntries(bytes);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(int32_t(Get32(bytes, entries[0].at + 16)), 77);
    // All bits set is -1 as a signed stamp.
    Put32(bytes, entries[0].at + 16, 0xFFFFFFFFu);
    WriteFile("res", bytes);
    // The clock is read before opening and again after it, so the replaced stamp must fall between
    // the two, even if a second passes meanwhile.
    uint32_t before = PseudoClockSeconds();
    file = OpenFile();
    ASSERT_NE(file, nullptr);
    uint32_t stamp = uint32_t(file->GetResourceStamp(kText, 1, true));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, PseudoClockSeconds());
    ClosePseudoResFile(file, false);
}

// The key depends on the id: the resource with id 9 gets one, and others get 0.
uint32_t FixedKey(void*, int16_t id)
{
    return id == 9 ? 0x01020304u : 0;
}

TEST_F(CPseudoResFileTest, ScrambledResourcesAreStoredScrambledAndReadPlain)
{
    const std::string secret = "a resource that is stored scrambled, 40+ bytes long";
    struct Row {
        const char* name;
        int16_t operation;
        bool withProvider;
    };
    // The rows cover both scrambling operations with the file's own key, and one of them again
    // with a key from a provider.
    for (Row row : {Row{"stamp key", kPseudoStateScramblePlain, false},
             Row{"multiplied key", kPseudoStateScrambleMultiplied, false},
             Row{"module key", kPseudoStateScramblePlain, true}}) {
        CPseudoResFile* file = NewFile();
        if (row.withProvider)
            file->SetKeyProvider(FixedKey, nullptr);
        Add(file, kText, 9, secret);
        Handle h = file->GetResource(kText, 9, true);
        ASSERT_TRUE(file->SetEntryState(h, row.operation));
        ClosePseudoResFile(file, true);
        std::string bytes = ReadFile("res");
        // The text must not appear anywhere in the file, which also rules out a plain copy left in
        // freed blocks.
        EXPECT_EQ(bytes.find(secret), std::string::npos) << row.name;

        file = OpenFile();
        ASSERT_NE(file, nullptr);
        // The provider belongs to the file object and not to the file, so it is set again after
        // reopening and before the first read.
        if (row.withProvider)
            file->SetKeyProvider(FixedKey, nullptr);
        EXPECT_EQ(file->GetResource(kText, 9, false), nullptr) << row.name << ": hidden unless asked";
        // Without the flag the count leaves the entry out too, in step with the lookup above.
        EXPECT_EQ(file->CountResources(kText, false), 0) << row.name;
        EXPECT_EQ(TextOf(file->GetResource(kText, 9, true)), secret) << row.name;
        ClosePseudoResFile(file, false);
        std::remove(PathOf("res").c_str());
    }
}

TEST_F(CPseudoResFileTest, CacheFileNeverStoresSecrets)
{
    CPseudoResFile* file = NewFile();
    Add(file, FourCC("PAKQ"), 0, "old password table");
    Add(file, kText, 1, "ordinary");
    // The first table is written out before the file becomes a cache file, so its bytes are really
    // on disk and have to be removed from there.
    ASSERT_TRUE(file->UpdateFile());
    file->SetIsCacheFile(true);
    // The switch itself drops entries of this type that are already present.
    EXPECT_FALSE(file->FindEntry(FourCC("PAKQ"), 0, nullptr, nullptr, true));
    // Storing a type kept out of cache files reports success although nothing is stored, so
    // callers see no error; the lookups below show that the entries are missing.
    EXPECT_TRUE(file->AddResource(HandleOf("new passwords"), FourCC("PAKQ"), 1, false));
    EXPECT_TRUE(file->WriteResourceData("private key", 11, FourCC("PKEY"), 485, 5));
    EXPECT_FALSE(file->FindEntry(FourCC("PAKQ"), 1, nullptr, nullptr, true));
    EXPECT_FALSE(file->FindEntry(FourCC("PKEY"), 485, nullptr, nullptr, true));
    Add(file, kText, 2, "also ordinary");
    ClosePseudoResFile(file, true);
    std::string bytes = ReadFile("res");
    // The raw bytes are searched, since a dropped entry could still leave its data in free blocks.
    for (const char* text : {"old password table", "new passwords", "private key"})
        EXPECT_EQ(bytes.find(text), std::string::npos) << text;
    EXPECT_NE(bytes.find("also ordinary"), std::string::npos);
}

TEST_F(CPseudoResFileTest, ReadOnlyQuestionForAFileThatCannotBeWritten)
{
    CPseudoResFile* file = NewFile();
    ASSERT_TRUE(file->WriteResourceData("\0", 1, FourCC("RWDB"), -2, 0));
    Add(file, kText, 1, "content");
    ClosePseudoResFile(file, true);
    const std::string before = ReadFile("res");

    // Unset, the question lets the file open read-only.
    EXPECT_EQ(RunUnprivileged([&] {
        // The lambda's result is a code: 1 for a file that did not open, 2 for one that opened
        // writable or with other contents, 0 for success.
        CPseudoResFile* opened = OpenFile();
        if (opened == nullptr)
            return 1;
        bool ok = opened->IsReadOnly() && TextOf(opened->GetResource(kText, 1, false)) == "content";
        ClosePseudoResFile(opened, true);
        return ok ? 0 : 2;
    }),
        0);
    EXPECT_EQ(RunUnprivileged([&] {
        AlertHooks hooks{};
        // The hook stands for a user who answers no; opening must then fail with kPseudoErrRefused
        // and not go on read-only.
        hooks.askOkCancel = [](void*, const unsigned char*, void*) { return false; };
        SetAlertHooks(hooks);
        CPseudoResFile* opened = OpenFile();
        return opened == nullptr && PseudoResError == kPseudoErrRefused ? 0 : 1;
    }),
        0);
    // One of the opens closed the file with updating on, so this also shows that a read-only file
    // ignores that request.
    EXPECT_EQ(ReadFile("res"), before) << "nothing written to the file";
}

TEST_F(CPseudoResFileTest, CheckFileReportsProgressAndStops)
{
    CPseudoResFile* file = NewFile();
    Add(file, kText, 1, "a");
    Add(file, kLong, 1, "bbbb");
    std::vector<std::pair<int32_t, int32_t>> calls;
    // The callback has no captures, so that it converts to a plain function pointer; the list
    // comes in through the user pointer.
    auto record = [](int32_t current, int32_t total, void* user) -> int16_t {
        static_cast<std::vector<std::pair<int32_t, int32_t>>*>(user)->push_back({current, total});
        return 0;
    };
    EXPECT_TRUE(file->CheckFile(record, &calls));
    // Two resources give a call before each of them, with 0 and 1 done, and then 2 of 2 twice at
    // the end.
    EXPECT_EQ(calls, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {1, 2}, {2, 2}, {2, 2}}));
    // A result other than 0 stops the check, which then fails with kPseudoErrRefused although
    // nothing is wrong with the file.
    auto stop = [](int32_t, int32_t, void*) -> int16_t { return 1; };
    EXPECT_FALSE(file->CheckFile(stop, nullptr));
    EXPECT_EQ(PseudoResError, kPseudoErrRefused);
    ClosePseudoResFile(file, true);
}

TEST_F(CPseudoResFileTest, DuplicateIDsAreListed)
{
    CPseudoResFile* file = NewFile();
    Add(file, kText, 1, "one");
    Add(file, kText, 2, "two");
    ClosePseudoResFile(file, true);
    std::string bytes = ReadFile("res");
    std::vector<DiskEntry> entries = DiskEntries(bytes);
    // Byte 14 of an entry is its id, so the second resource now has id 1 as well. The file must
    // still open: a duplicate is reported, not treated as damage.
    Put16(bytes, entries[1].at + 14, 1);
    WriteFile("res", bytes);
    file = OpenFile();
    ASSERT_NE(file, nullptr);
    OwnedHandle duplicatesOwner = file->FindDuplicateIDs(nullptr, nullptr);
    Handle duplicates = duplicatesOwner.Get();
    ASSERT_NE(duplicates, nullptr);
    // One record means that only the later entry counts as the duplicate; the offset checked below
    // is that of the second one.
    ASSERT_EQ(TbGetHandleSize(duplicates), kPseudoListRecordSize);
    uint32_t type;
    int16_t id;
    int32_t offset;
    std::memcpy(&type, *duplicates + kPseudoListTypeOffset, 4);
    std::memcpy(&id, *duplicates + kPseudoListIDOffset, 2);
    std::memcpy(&offset, *duplicates + kPseudoListOffsetOffset, 4);
    EXPECT_EQ(type, kText);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(offset, entries[1].offset);

    OwnedHandle listOwner = file->ListResources();
    Handle list = listOwner.Get();
    EXPECT_EQ(TbGetHandleSize(list), 2 * kPseudoListRecordSize);
    int32_t size;
    std::memcpy(&size, *list + kPseudoListSizeOffset, 4);
    // The size listed is that of the data, 3 for "one", without the 8-byte header that the map's
    // size includes.
    EXPECT_EQ(size, 3);
    ClosePseudoResFile(file, false);
}

TEST_F(CPseudoResFileTest, NamesAreKeptAndRemovedWithTheirResources)
{
    CPseudoResFile* file = NewFile();
    Add(file, kText, 1, "one");
    Add(file, kText, 2, "two");
    // The literal is in two parts because F is a hex digit and would otherwise be taken into the
    // escape.
    const unsigned char first[] = "\x05" "First";
    const unsigned char second[] = "\x06" "Second";
    ASSERT_TRUE(file->SetResourceName(kText, 1, first));
    ASSERT_TRUE(file->SetResourceName(kText, 2, second));
    // No resource 3 exists, and a name cannot be given to a missing resource.
    EXPECT_FALSE(file->SetResourceName(kText, 3, first));
    ClosePseudoResFile(file, true);

    file = OpenFile();
    ASSERT_NE(file, nullptr);
    unsigned char name[64];
    ASSERT_TRUE(file->GetResourceName(kText, 2, name));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Second");
    EXPECT_EQ(file->GetResourceIDByName(kText, first), 1);
    OwnedHandle namesOwner = file->GetResourceNames(kText);
    Handle names = namesOwner.Get();
    // The result holds one record of fixed size for each name. As they are Pascal strings, the
    // characters start at byte 1.
    ASSERT_EQ(TbGetHandleSize(names), 2 * kPseudoNameSize);
    EXPECT_EQ(std::string(*names + 1, 5), "First");
    ASSERT_TRUE(file->RemoveResourceID(kText, 1, true));
    EXPECT_FALSE(file->GetResourceName(kText, 1, name));
    EXPECT_TRUE(file->GetResourceName(kText, 2, name));
    // An unknown name gives 0, so this answer cannot be told from a resource whose id is 0.
    EXPECT_EQ(file->GetResourceIDByName(kText, first), 0);
    ClosePseudoResFile(file, false);
}

TEST_F(CPseudoResFileTest, UniqueIDIsUnused)
{
    CPseudoResFile* file = NewFile();
    TbSetRandomSeed(42);
    int16_t first = file->UniqueID(kText);
    EXPECT_GT(first, 0);
    Add(file, kText, first, "taken");
    // With the same seed the same random numbers come again, so the first candidate is the id just
    // taken. A different result shows that used ids are really skipped and not missed by luck.
    TbSetRandomSeed(42);
    int16_t second = file->UniqueID(kText);
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    ClosePseudoResFile(file, false);
}

TEST_F(CPseudoResFileTest, WrittenDataAndCopies)
{
    CPseudoResFile* file = NewFile();
    Handle h = HandleOf("with stamp");
    ASSERT_TRUE(file->WriteResourceWithStamp(h, kText, 4, 99));
    // Writing leaves the handle with the caller, unlike adding, so the test disposes of it.
    TbDisposeHandle(h);
    int32_t stamp = 0;
    OwnedHandle copyOwner = file->GetResourceCopy(kText, 4, &stamp);
    Handle copy = copyOwner.Get();
    EXPECT_EQ(TextOf(copy), "with stamp");
    EXPECT_EQ(stamp, 99);
    // The copy is a handle of its own and the entry stays without loaded data.
    EXPECT_EQ(file->GetLoadedHandle(kText, 4), nullptr) << "a copy loads nothing";
    ClosePseudoResFile(file, true);
}

// Writing a resource from its own loaded handle reads the handle to the end
// (the handle is not released under the write) and keeps it as the loaded
// data, which is exactly what was written.
TEST_F(CPseudoResFileTest, WritingFromTheResourcesOwnHandleKeepsIt)
{
    CPseudoResFile* file = NewFile();
    Add(file, kText, 1, "old data");
    ClosePseudoResFile(file, true);
    // Reopening makes the handle one that was loaded from the file and not the one that was added.
    file = OpenFile();
    ASSERT_NE(file, nullptr) << PseudoResError;
    Handle loaded = file->GetResource(kText, 1, false);
    ASSERT_NE(loaded, nullptr);
    const std::string replacement(5000, 'n');
    // The new size needs far more blocks than the old 8 characters, so the write must find other
    // space while it reads from this handle.
    TbSetHandleSize(loaded, int32_t(replacement.size()));
    ASSERT_EQ(TbMemError(), kTbNoErr);
    std::memcpy(*loaded, replacement.data(), replacement.size());
    ASSERT_TRUE(file->WriteResourceWithStamp(loaded, kText, 1, 7)) << PseudoResError;
    EXPECT_EQ(file->GetLoadedHandle(kText, 1), loaded);
    EXPECT_EQ(TextOf(loaded), replacement);
    ClosePseudoResFile(file, true);
    file = OpenFile();
    ASSERT_NE(file, nullptr) << PseudoResError;
    EXPECT_EQ(TextOf(file->GetResource(kText, 1, false)), replacement);
    // The full check shows that map and bitmap still agree after the data has moved.
    EXPECT_TRUE(file->CheckFile(nullptr, nullptr));
    ClosePseudoResFile(file, false);
}

// New data that finds no room (here: no memory for the allocation map of the
// unit it needs) leaves the resource, its data and its space as they were.
TEST_F(CPseudoResFileTest, AFailedReplacementKeepsTheOldData)
{
    CPseudoResFile* file = NewFile();
    Add(file, kText, 1, "kept");
    const int32_t offset = OffsetOf(file, kText, 1);
    // A unit covers 262144 bytes, so this data cannot fit into the first one and needs a second.
    const std::string big(300000, 'B');
    // The 64 bytes left are less than the 512 of a unit's bitmap, so that allocation must fail.
    TbSetHeapLimit(TbHeapUsed() + 64);
    const bool written = file->WriteResourceData(big.data(), int32_t(big.size()), kText, 1, 0);
    // The limit is lifted before the checks, which may need memory themselves.
    TbSetHeapLimit(0);
    EXPECT_FALSE(written);
    EXPECT_NE(PseudoResError, kPseudoErrNone);
    EXPECT_EQ(OffsetOf(file, kText, 1), offset);
    EXPECT_EQ(TextOf(file->GetResource(kText, 1, false)), "kept");
    // Closing with an update and reopening shows that the failed attempt left no trace in the file
    // either.
    ClosePseudoResFile(file, true);
    file = OpenFile();
    ASSERT_NE(file, nullptr) << PseudoResError;
    EXPECT_EQ(TextOf(file->GetResource(kText, 1, false)), "kept");
    ClosePseudoResFile(file, false);
}

TEST_F(CPseudoResFileTest, ListenersHearAdditionsChangesAndRemovals)
{
    // The recorder keeps just the kind of each notice, in the order of arrival.
    struct KindRecorder final : PseudoResListeners {
        std::vector<int16_t> kinds;
        void NotifyResListeners(uint32_t, int16_t, int16_t kind) override { kinds.push_back(kind); }
    } recorder;
    std::vector<int16_t>& kinds = recorder.kinds;
    SetPseudoResListeners(recorder);
    CPseudoResFile* file = NewFile();
    Add(file, kText, 1, "x");
    Handle h = file->GetResource(kText, 1, false);
    int16_t t = 0, e = 0;
    ASSERT_TRUE(file->FindEntryOfHandle(h, &t, &e));
    ASSERT_TRUE(file->ChangedResource(h, t, e));
    ASSERT_TRUE(file->RemoveResource(h));
    // The comparison is exact, so a second notice for one of the operations would fail it too.
    EXPECT_EQ(kinds, (std::vector<int16_t>{kResNoticeAdded, kResNoticeChanged, kResNoticeRemoved}));
    ClosePseudoResFile(file, true);
}

TEST_F(CPseudoResFileTest, ReadOnlyFileRefusesToWrite)
{
    ClosePseudoResFile(NewFile(), true);
    CPseudoResFile* file = OpenFile("res", false, /*readOnly=*/true);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->WriteResourceData("x", 1, kText, 1, 0));
    // Adding works in memory even though the file is read-only; the refusal comes when the change
    // is to be written.
    Add(file, kText, 2, "in memory only");
    EXPECT_FALSE(file->UpdateFile());
    ClosePseudoResFile(file, true);
    EXPECT_EQ(ReadFile("res").size(), 5696u);
}

} // namespace

namespace {

TEST_F(CPseudoResFileTest, LargeResourceAddsAUnitWithItsBitmap)
{
    CPseudoResFile* file = NewFile();
    std::string big(300000, 'B');
    // A different letter every 997 bytes, which is no multiple of the block size, lets a misplaced
    // or repeated block show up in the comparison.
    for (size_t i = 0; i < big.size(); i += 997)
        big[i] = char('a' + i % 26);
    Add(file, kText, 1, big);
    Add(file, kText, 2, "small");
    ClosePseudoResFile(file, true);
    std::string bytes = ReadFile("res");
    uint32_t dataSize = Get32(bytes, 4);
    EXPECT_GT(dataSize, 262144u);
    EXPECT_EQ(dataSize % 64, 0u);
    // The unit table starts at 64 with 4 bytes for each unit, so the second unit's bitmap is named
    // at 68.
    uint32_t secondBitmap = Get32(bytes, 68);
    EXPECT_EQ(secondBitmap % 512, 0u);
    EXPECT_GE(bytes.size(), secondBitmap + 512);
    // The number of the bitmap's own block is taken within its unit, since each bitmap counts its
    // 4096 blocks from 0.
    uint32_t bit = (secondBitmap / 64) % 4096;
    EXPECT_TRUE((uint8_t(bytes[secondBitmap + bit / 8]) >> (bit % 8)) & 1) << "the bitmap marks itself";

    file = OpenFile();
    ASSERT_NE(file, nullptr) << PseudoResError;
    EXPECT_TRUE(file->CheckFile(nullptr, nullptr));
    EXPECT_EQ(TextOf(file->GetResource(kText, 1, false)), big);
    EXPECT_EQ(TextOf(file->GetResource(kText, 2, false)), "small");
    ASSERT_TRUE(file->RemoveResourceID(kText, 1, true));
    Add(file, kText, 3, std::string(1000, 'c'));
    // Offset 5696 is the first place behind the areas of a new file, where the large resource had
    // started.
    EXPECT_EQ(OffsetOf(file, kText, 3), 5696) << "the freed run is used again";
    ClosePseudoResFile(file, true);
    file = OpenFile();
    ASSERT_NE(file, nullptr) << PseudoResError;
    EXPECT_EQ(TextOf(file->GetResource(kText, 3, false)), std::string(1000, 'c'));
    ClosePseudoResFile(file, false);
}

// --- the map's 16-bit counts ---

// Replaces a closed file's map by one of the given types, each with count
// entries without data (ids 1 to count), placed at mapAt: space that a
// removed resource left free and that the new map's blocks are marked in.
void PutCraftedMap(std::string& bytes, uint32_t mapAt, const std::vector<std::pair<uint32_t, int16_t>>& types)
{
    std::string map(2, '\0');
    Put16(map, 0, uint16_t(types.size()));
    for (const auto& [type, count] : types) {
        // The block starts as zeros, so offset and size of each entry stay 0 and the ids are all
        // that is filled in.
        std::string block(6 + 20 * size_t(count), '\0');
        Put16(block, 0, uint16_t(count));
        Put32(block, 2, type);
        for (int16_t i = 0; i < count; ++i)
            Put16(block, 6 + 20 * size_t(i) + 14, uint16_t(i + 1));
        map += block;
    }
    // The area is rounded up to whole units of 1024 bytes: 32766 entries of one type make 2 + 6 +
    // 655320 = 655328 bytes and hold an area of 655360.
    const uint32_t area = (uint32_t(map.size()) + 1023) / 1024 * 1024;
    ASSERT_GE(bytes.size(), mapAt + area);
    bytes.replace(mapAt, map.size(), map);
    Put32(bytes, 8, mapAt);
    // The header holds the exact size of the map, while the bits below cover the whole rounded
    // area, as the file's own maps do.
    Put32(bytes, 16, uint32_t(map.size()));
    // The area may reach into further units, so the bitmap is looked up for each block: block 5000
    // is bit 904 of the second unit. Bits are only set here, so blocks in use stay marked.
    for (uint32_t block = mapAt / 64; block < (mapAt + area) / 64; ++block) {
        size_t bitmap = Get32(bytes, 64 + 4 * (block / 4096));
        bytes[bitmap + (block % 4096) / 8] = char(uint8_t(bytes[bitmap + (block % 4096) / 8]) | (1u << (block % 8)));
    }
}

// Type and entry counts are signed 16 bits, walked by 16-bit index loops:
// 32,766 fit and write back, one more is refused before anything is
// written, and a map holding 32,767 is refused as damaged on opening.
TEST_F(CPseudoResFileTest, MapCountsStopAt32766)
{
    struct Row {
        const char* name;
        std::vector<std::pair<uint32_t, int16_t>> types;    // the full map
        uint32_t refusedType;                               // a new entry of this type must not fit
    };
    std::vector<std::pair<uint32_t, int16_t>> tooManyTypes;
    // With one entry each, 32767 types make a map of 851944 bytes, the largest one crafted here.
    for (uint32_t t = 0; t < 32767; ++t)
        tooManyTypes.push_back({FourCC("T\0\0\0") + t, 1});
    // A map of 32,766 types takes minutes to build here (every type is its
    // own block); the type count shares the entry count's check.
    const Row rows[] = {
        {"entries of one type", {{kText, 32766}}, kText},
    };
    const std::pair<const char*, std::vector<std::pair<uint32_t, int16_t>>> damaged[] = {
        {"32767 entries of one type", {{kText, 32767}}},
        {"32767 types", tooManyTypes},
    };
    auto craft = [&](const std::vector<std::pair<uint32_t, int16_t>>& types) {
        CPseudoResFile* file = NewFile();
        // A million bytes are more than the largest crafted map needs, and once the resource is
        // removed they form the free run the map is put into.
        Add(file, kLong, 1, std::string(1000000, 'x'));      // leaves a large free run
        const uint32_t mapAt = uint32_t(OffsetOf(file, kLong, 1));
        ASSERT_TRUE(file->RemoveResourceID(kLong, 1, true));
        file->Close(true);
        std::string bytes = ReadFile("res");
        PutCraftedMap(bytes, mapAt, types);
        WriteFile("res", bytes);
    };
    for (const auto& [name, types] : damaged) {
        craft(types);
        // The map lies in properly marked space and its size is right, so the count is what gets
        // the file refused.
        EXPECT_EQ(OpenFile(), nullptr) << name;
        EXPECT_EQ(PseudoResError, kPseudoErrMap) << name;
        std::remove(PathOf("res").c_str());
    }
    for (const Row& row : rows) {
        craft(row.types);
        CPseudoResFile* file = OpenFile();
        ASSERT_NE(file, nullptr) << row.name << ": " << PseudoResError;
        const uint32_t fullType = row.types.back().first;
        EXPECT_EQ(file->CountTypes(), int16_t(row.types.size())) << row.name;
        EXPECT_EQ(file->CountResources(fullType, true), row.types.back().second) << row.name;
        // Id -7 is not among the ids 1 to 32766, so it would need an entry of its own.
        EXPECT_FALSE(file->AddResource(HandleOf("new"), row.refusedType, -7, false)) << row.name;
        EXPECT_EQ(PseudoResError, kPseudoErrMapFull) << row.name;
        // Writing data directly is a second way to a new entry and must stop at the same limit.
        EXPECT_FALSE(file->WriteResourceData("new", 3, row.refusedType, -7, 0)) << row.name;
        EXPECT_EQ(PseudoResError, kPseudoErrMapFull) << row.name;
        EXPECT_EQ(file->GetResource(row.refusedType, -7, true), nullptr) << row.name;
        // Replacing an entry still works, and the full map writes and reads back.
        Add(file, fullType, 1, "replaced");
        file->Close(true);
        file = OpenFile();
        ASSERT_NE(file, nullptr) << row.name << ": " << PseudoResError;
        EXPECT_EQ(file->CountTypes(), int16_t(row.types.size())) << row.name;
        EXPECT_EQ(file->CountResources(fullType, true), row.types.back().second) << row.name;
        EXPECT_EQ(TextOf(file->GetResource(fullType, 1, false)), "replaced") << row.name;
        file->Close(false);
        std::remove(PathOf("res").c_str());
    }
}

// --- a writer killed at random points ---

// A child process changes one resource in a loop, between two sizes of
// different block counts, updating the file each time; it is killed at
// seeded random moments. Once the child has opened it, the file it leaves
// was not closed: opening it without accepting that fails; accepting it, it
// either opens whole with one of the two versions, or its check finds map
// and space disagree.
TEST_F(CPseudoResFileTest, KilledWriterIsDetectedAndLeavesWholeData)
{
    // With the header these take 16 and 47 blocks, so each change has to move the data.
    const std::string versions[] = {std::string(1000, 'a'), std::string(3000, 'b')};
    // Each run takes other moments; the seed is printed and named in the failure messages, so a
    // failing run can be traced to its numbers.
    const unsigned seed = std::random_device{}();
    std::printf("crash test seed %u\n", seed);
    std::mt19937 random(seed);
    int untouched = 0, opened = 0, detected = 0;
    bool fresh = true;
    for (int round = 0; round < 20; ++round) {
        if (fresh) {
            std::remove(PathOf("res").c_str());
            CPseudoResFile* file = NewFile();
            Add(file, kText, 1, versions[0]);
            Add(file, kText, 2, "neighbour");
            file->Close(true);
            fresh = false;
        }
        // The pipe tells the parent when the child has the file open.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child never returns into the test framework; it leaves by _exit, which skips the
        // cleanup and buffered output it shares with the parent. Its exit codes name the step that
        // failed.
        if (child == 0) {
            CPseudoResFile* file = OpenFile("res", /*acceptUnclosed=*/true);
            if (file == nullptr)
                _exit(2);
            const char signal = 1;
            if (write(ready[1], &signal, 1) != 1)
                _exit(4);
            // Counting starts at 1, so the first write replaces the first version by the second.
            for (int n = 1;; ++n) {
                Handle h = file->GetResource(kText, 1, false);
                const std::string& next = versions[n % 2];
                TbSetHandleSize(h, int32_t(next.size()));
                std::memcpy(*h, next.data(), next.size());
                int16_t t = 0, e = 0;
                if (!file->FindEntryOfHandle(h, &t, &e) || !file->ChangedResource(h, t, e) || !file->UpdateFile())
                    _exit(3);
            }
        }
        // The parent must close its own writing end; otherwise read would wait for ever if the
        // child ended without sending its byte.
        close(ready[1]);
        char signal = 0;
        const bool childOpened = read(ready[0], &signal, 1) == 1;      // the kills fall among the writes
        close(ready[0]);
        // Up to 5 milliseconds pass before the kill, so it can fall at different points of the
        // update loop.
        if (childOpened)
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 5000)(random)));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure that the child is gone and no longer writes when the parent opens the
        // file.
        waitpid(child, &status, 0);
        const std::string where = "round " + std::to_string(round) + ", seed " + std::to_string(seed);
        // A child that ended by itself, with one of its exit codes, is a failure of the test and
        // not a killed writer.
        ASSERT_TRUE(WIFSIGNALED(status)) << where;

        CPseudoResFile* file = OpenFile("res", /*acceptUnclosed=*/false);
        if (file != nullptr) {          // killed before it opened the file
            ++untouched;
            EXPECT_EQ(TextOf(file->GetResource(kText, 1, false)), versions[0]) << where;
            file->Close(false);
            continue;
        }
        EXPECT_EQ(PseudoResError, kPseudoErrBadFile) << where << ": the open bit is still set";
        file = OpenFile("res", /*acceptUnclosed=*/true);
        if (file == nullptr) {
            EXPECT_EQ(PseudoResError, kPseudoErrBadFile) << where;
            ++detected;
            // A refused file cannot be used any further, so the next round makes a new one.
            fresh = true;
            continue;
        }
        ++opened;
        EXPECT_TRUE(file->WasFoundOpen()) << where;
        std::string text = TextOf(file->GetResource(kText, 1, false));
        EXPECT_TRUE(text == versions[0] || text == versions[1]) << where;
        EXPECT_EQ(TextOf(file->GetResource(kText, 2, false)), "neighbour") << where;
        // The clean close removes the open mark, and the next child goes on with this file.
        file->Close(true);
    }
    std::printf("%d untouched, %d opened whole, %d refused by the check\n", untouched, opened, detected);
}

// --- the journal ---

// The same changes made with and without a journal leave the same bytes:
// the format is the one the clients read; a closed file leaves no journal.
TEST_F(CPseudoResFileTest, AFileWrittenThroughAJournalHoldsTheSameBytes)
{
    // Both runs use fixed stamps, so nothing in the bytes depends on the time of the test.
    for (bool journal : {false, true}) {
        const std::string name = journal ? "journaled" : "plain";
        CPseudoResFile* file = NewFile(name, journal);
        for (int16_t id = 1; id <= 6; ++id)
            ASSERT_TRUE(file->WriteResourceData(std::string(size_t(id) * 700, char('a' + id)).data(), id * 700,
                kText, id, 1000 + id)) << PseudoResError;
        ASSERT_TRUE(file->UpdateFile());
        // The resource grows from 1400 bytes to more than a unit, which brings a second unit with
        // its bitmap into the comparison.
        ASSERT_TRUE(file->WriteResourceData(std::string(300000, 'z').data(), 300000, kText, 2, 2000));
        ASSERT_TRUE(file->DropEntry(kText, 4));
        // Eighty entries add 1600 bytes to the map and push it past its first area of 1024, so the
        // moving of the map is compared as well.
        for (int16_t id = 100; id < 180; ++id)
            ASSERT_TRUE(file->WriteResourceData("four", 4, kLong, id, 3000 + id));
        ASSERT_TRUE(file->UpdateFile());
        // This read comes after the update while the file is still open, so it must already give
        // the new contents.
        EXPECT_EQ(TextOf(file->GetResource(kText, 2, false)), std::string(300000, 'z'));
        file->Close(true);
    }
    EXPECT_EQ(ReadFile("journaled"), ReadFile("plain"));
    // The journal lies beside the file, under its name with "-journal" added.
    EXPECT_FALSE(std::ifstream(PathOf("journaled-journal")).good());
}

// The killed writer of the test above, its file updated through a journal:
// every kill leaves the file opening whole, with one of the two versions.
TEST_F(CPseudoResFileTest, AKilledWriterThroughAJournalLeavesTheOldOrTheNewContents)
{
    const std::string versions[] = {std::string(1000, 'a'), std::string(3000, 'b')};
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    {
        CPseudoResFile* file = NewFile("res", /*journal=*/true);
        Add(file, kText, 1, versions[0]);
        Add(file, kText, 2, "neighbour");
        file->Close(true);
    }
    // Unlike in the test without a journal, the file is not made anew between rounds; each round
    // goes on with what the last kill left.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CPseudoResFile* file = OpenFile("res", /*acceptUnclosed=*/true, false, /*journal=*/true);
            if (file == nullptr)
                _exit(2);
            const char signal = 1;
            if (write(ready[1], &signal, 1) != 1)
                _exit(4);
            for (int n = 1;; ++n) {
                const std::string& next = versions[n % 2];
                // The stamp n changes with each turn, so each update has something new in the map
                // too.
                if (!file->WriteResourceData(next.data(), int32_t(next.size()), kText, 1, n) || !file->UpdateFile())
                    _exit(3);
            }
        }
        close(ready[1]);
        char signal = 0;
        const bool childOpened = read(ready[0], &signal, 1) == 1;
        close(ready[0]);
        if (childOpened)
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 5000)(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        // The file is opened through the journal again, so that an update cut short can be settled
        // before the contents are read. A null file is a failure in each round.
        CPseudoResFile* file = OpenFile("res", /*acceptUnclosed=*/true, false, /*journal=*/true);
        ASSERT_NE(file, nullptr) << PseudoResError;
        const std::string text = TextOf(file->GetResource(kText, 1, false));
        EXPECT_TRUE(text == versions[0] || text == versions[1]) << text.size();
        // The neighbour is never written by the child, so it must survive whichever version of the
        // first resource is found.
        EXPECT_EQ(TextOf(file->GetResource(kText, 2, false)), "neighbour");
        file->Close(true);
    }
}

} // namespace

// A file whose allocation bitmap marks its own areas free (the header
// block, the unit table's area, the bitmap, the map's area) would have new
// resources written over them, or lose the blocks of other resources when
// such an area is freed whole: it is refused, and left as it is.
TEST_F(CPseudoResFileTest, FileWhoseBitmapFreesItsOwnAreasIsRefused)
{
    CPseudoResFile* file = NewFile();
    ClosePseudoResFile(file, true);
    const std::string made = ReadFile("res");
    // This is the place of the first bitmap in a new file, checked in NewFileLayout.
    const size_t bitmap = 4160;
    // The blocks follow from the offsets divided by 64: the table from 64 is blocks 1 to 64, the
    // bitmap at 4160 starts at block 65, and the map area from 4672 is blocks 73 to 88. First and
    // last blocks are tried, since a check of just the start would miss the rest.
    struct Row {
        const char* area;
        int32_t block;
    } rows[] = {{"header block", 0}, {"unit table", 1}, {"end of the unit table's area", 64},
        {"bitmap", 65}, {"map", 73}, {"end of the map's area", 88}};
    for (const Row& row : rows) {
        std::string bytes = made;
        // Only the one bit is cleared, so each row tests a single area.
        bytes[bitmap + size_t(row.block / 8)] = char(bytes[bitmap + size_t(row.block / 8)] & ~(1 << (row.block % 8)));
        WriteFile("res", bytes);
        EXPECT_EQ(OpenFile("res", /*acceptUnclosed=*/true), nullptr) << row.area;
        // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full.
        EXPECT_TRUE(ReadFile("res") == bytes) << row.area << ": nothing written";
    }

    // Found by fuzzing: an unclosed file whose bitmap is all clear took a
    // new resource over its header; a file whose bitmap marked only the
    // bytes of its map, not the map's area, lost the block of a new
    // resource when its map moved. Neither opened again.
    const char* found[] = {"pseudo-bitmap-frees-own-areas.res", "pseudo-map-area-partly-free.res"};
    for (const char* name : found) {
        std::ifstream in(std::string(KQ_TEST_DATA_DIR "/") + name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A missing data file would read as empty and be refused too, so the test would pass
        // without having tested anything.
        ASSERT_FALSE(bytes.empty()) << name;
        WriteFile("found", bytes);
        TbFSSpec spec = SpecOf("found");
        // Here 0 means that no file was opened.
        EXPECT_EQ(PseudoOpenResFile(&spec, /*readOnly=*/false), 0) << name;
        EXPECT_TRUE(ReadFile("found") == bytes) << name << ": nothing written";
    }
}

// --- lookups after changes to the map ---

namespace {

// The entry a scan of the map in order finds: what FindEntry must answer.
std::pair<int16_t, int16_t> ScanFor(CPseudoResFile* file, uint32_t type, int16_t id, bool includeScrambled)
{
    // Positions of types and entries count from 1, which leaves the pair 0, 0 free to mean not
    // found.
    for (int16_t t = 1; t <= file->CountTypes(); ++t) {
        if (file->TypeAt(t) != type)
            continue;
        for (int16_t e = 1; e <= file->CountEntriesAt(t); ++e) {
            const PseudoResEntry* entry = file->EntryAt(t, e);
            if (entry->id == id && (includeScrambled || (entry->attributes & kPseudoAttrScrambled) == 0))
                return {t, e};
        }
        // The scan ends with the first block of the type, so a second block of the same type would
        // not be looked at.
        break;
    }
    return {0, 0};
}

void ExpectLookupsMatchAScan(CPseudoResFile* file, const std::vector<uint32_t>& types, int16_t lastId)
{
    for (uint32_t type : types) {
        // The range starts at -1 and goes on past the ids in use, so lookups that must fail are
        // compared as well.
        for (int16_t id = -1; id <= lastId; ++id) {
            for (bool includeScrambled : {false, true}) {
                std::pair<int16_t, int16_t> found{0, 0};
                // After a failed lookup the positions are set back to 0, so that the comparison
                // does not depend on what FindEntry leaves in them.
                if (!file->FindEntry(type, id, &found.first, &found.second, includeScrambled))
                    found = {0, 0};
                EXPECT_EQ(found, ScanFor(file, type, id, includeScrambled))
                    << "type " << type << " id " << id << (includeScrambled ? " with scrambled" : "");
            }
        }
    }
}

} // namespace

TEST_F(CPseudoResFileTest, LookupsFollowAddsAndRemovals)
{
    constexpr uint32_t kData = FourCC("DATA");
    constexpr uint32_t kPict = FourCC("PICT");
    CPseudoResFile* file = NewFile();
    struct Step {
        const char* what;
        char op;          // a: add, r: remove the id, t: remove the whole type
        uint32_t type;
        int16_t id;
    };
    // The steps aim at positions that shift. Removing an entry moves the later ones of its type
    // up, and removing data 7, the last of its type, moves the picture block from the third place
    // to the second. A lookup that kept old positions would then answer wrongly.
    const Step steps[] = {
        {"add text 5", 'a', kText, 5},
        {"add text 3", 'a', kText, 3},
        {"add data 7", 'a', kData, 7},
        {"add text 9", 'a', kText, 9},
        {"add text 1", 'a', kText, 1},
        {"add picture 2", 'a', kPict, 2},
        {"remove text 3 from the middle", 'r', kText, 3},
        {"add text 3 again, at the end", 'a', kText, 3},
        {"remove text 5, the first", 'r', kText, 5},
        {"remove data 7: its block goes, later blocks move", 'r', kData, 7},
        {"add data 4: a new block", 'a', kData, 4},
        {"add picture 8 to a moved block", 'a', kPict, 8},
        {"remove every text", 't', kText, 0},
        {"add text 6", 'a', kText, 6},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.op == 'a') {
            // The contents name the id, so a hit on the wrong entry can be seen from the data.
            Add(file, step.type, step.id, "#" + std::to_string(step.id));
        } else if (step.op == 'r') {
            ASSERT_TRUE(file->RemoveResourceID(step.type, step.id, true));
        } else {
            ASSERT_TRUE(file->RemoveAllOfType(step.type));
        }
        // The type kLong is never added, so it stands for lookups of a type the map does not have.
        // The highest id used is 9, below the last one tried.
        ExpectLookupsMatchAScan(file, {kText, kData, kPict, kLong}, 10);
        if (step.op == 'a')
            EXPECT_EQ(TextOf(file->GetResource(step.type, step.id, true)), "#" + std::to_string(step.id));
        else
            EXPECT_EQ(file->GetResource(step.type, step.id, true), nullptr);
    }
    ClosePseudoResFile(file, true);

    file = OpenFile();
    ASSERT_NE(file, nullptr);
    // After reopening, the lookups rest on the map as read from disk and not on the changes made
    // step by step.
    ExpectLookupsMatchAScan(file, {kText, kData, kPict, kLong}, 10);
    EXPECT_EQ(TextOf(file->GetResource(kPict, 8, true)), "#8");
    ClosePseudoResFile(file, false);
}

TEST_F(CPseudoResFileTest, DuplicateIDsAreFoundInMapOrder)
{
    CPseudoResFile* file = NewFile();
    Add(file, kText, 1, "one");
    Add(file, kText, 2, "two");
    Add(file, kText, 3, "three");
    Handle h = file->GetResource(kText, 3, true);
    // The entry is scrambled while its id is still unique, because the calls that take an id could
    // not single it out later.
    ASSERT_TRUE(file->SetEntryState(h, kPseudoStateScramblePlain));
    ClosePseudoResFile(file, true);
    // Entries two and three become further entries of id 1; the third is
    // scrambled.
    std::string bytes = ReadFile("res");
    std::vector<DiskEntry> entries = DiskEntries(bytes);
    // With the ids patched the map holds three entries of id 1, in the order one, two, three.
    Put16(bytes, entries[1].at + 14, 1);
    Put16(bytes, entries[2].at + 14, 1);
    WriteFile("res", bytes);

    file = OpenFile();
    ASSERT_NE(file, nullptr);
    struct Row {
        const char* what;
        std::string plain;       // the first entry of id 1, scrambled ones left out
        std::string any;         // the first entry of id 1
    };
    // Each removal takes the first entry of the id, so the next one must come forward. In the last
    // row just the scrambled entry is left: a plain lookup finds nothing, and one that includes
    // scrambled entries gives "three".
    const Row rows[] = {
        {"as read", "one", "one"},
        {"the first removed", "two", "two"},
        {"the second removed", "", "three"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The first row looks at the file as it was read, so nothing is removed for it.
        if (&row != &rows[0]) {
            ASSERT_TRUE(file->RemoveResourceID(kText, 1, true));
        }
        ExpectLookupsMatchAScan(file, {kText}, 3);
        Handle plain = file->GetResource(kText, 1, false);
        // A missing resource counts as an empty string here, which is how the last row states that
        // no plain entry is left.
        EXPECT_EQ(plain != nullptr ? TextOf(plain) : "", row.plain);
        EXPECT_EQ(TextOf(file->GetResource(kText, 1, true)), row.any);
    }
    ClosePseudoResFile(file, false);
}
