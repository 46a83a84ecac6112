/*
 * Checks the resource file calls by writing real files in the temporary directory, reopening them
 * and comparing contents or raw bytes. Opening a file makes it current; additions go to the
 * current file, and lookups either stay in it or go on to files opened earlier. Changes live in
 * memory until a file is updated or closed, so most tests close and reopen before they judge what
 * was stored. Further tests push the format to its offset limits, damage single bytes of a valid
 * file, and kill a process while it writes.
 */
#include "platform/toolbox/TbResources.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kTypeText = FourCC("TEXT");
constexpr uint32_t kTypeData = FourCC("DATA");

std::string TempPath(const char* name)
{
    // The process id keeps test processes that run at the same time from sharing a file.
    return testing::TempDir() + "kq_res_" + std::to_string(getpid()) + "_" + name;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an error.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Makes a handle with the text's bytes and no terminator. The caller owns it until TbAddResource
// accepts it; after a refusal it must be disposed by hand.
Handle HandleOf(const std::string& text)
{
    Handle h = TbNewHandle(int32_t(text.size()));
    std::memcpy(*h, text.data(), text.size());
    return h;
}

std::string Text(Handle h)
{
    // The length comes from the handle, since the bytes carry no terminating zero.
    return std::string(*h, size_t(TbGetHandleSize(h)));
}

// A Pascal string: the length byte comes first. The escape ends at H, which is not a hexadecimal
// digit.
const unsigned char kNameHello[] = "\x05Hello";

// Writes a small file: two TEXT resources (one named) and one DATA.
std::string MakeSampleFile(const char* name)
{
    std::string path = TempPath(name);
    // A file left by an earlier run would make the create call fail with the duplicate-name error.
    std::remove(path.c_str());
    TbCreateResFile(path.c_str());
    EXPECT_EQ(TbResError(), kTbNoErr);
    int16_t ref = TbOpenResFile(path.c_str());
    EXPECT_GT(ref, 0);
    // Additions take no file argument: they go to the current file, which is the one just opened.
    TbAddResource(HandleOf("first"), kTypeText, 128, kNameHello);
    TbAddResource(HandleOf("second"), kTypeText, 129, nullptr);
    TbAddResource(HandleOf("xyz"), kTypeData, -5, nullptr);
    // Closing is what writes the three additions out, so the error is checked after it.
    TbCloseResFile(ref);
    EXPECT_EQ(TbResError(), kTbNoErr);
    return path;
}

TEST(TbResourcesTest, WrittenFileReadsBackIdentically)
{
    std::string path = MakeSampleFile("roundtrip");
    std::vector<uint8_t> firstImage = ReadFile(path);
    int16_t ref = TbOpenResFile(path.c_str());
    ASSERT_GT(ref, 0);
    EXPECT_EQ(TbCount1Types(), 2);
    EXPECT_EQ(TbCount1Resources(kTypeText), 2);
    Handle h = TbGet1Resource(kTypeText, 129);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Text(h), "second");
    Handle named = TbGet1NamedResource(kTypeText, kNameHello);
    ASSERT_NE(named, nullptr);
    int16_t id;
    uint32_t type;
    unsigned char name[256];
    TbGetResInfo(named, &id, &type, name);
    EXPECT_EQ(id, 128);
    EXPECT_EQ(type, kTypeText);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Hello");
    EXPECT_EQ(Text(TbGet1Resource(kTypeData, -5)), "xyz");
    // Nothing changed: writing it again gives the same bytes.
    TbChangedResource(h);
    // The resource was marked as changed, so this update has something to write although the
    // content is the same. The byte comparison then shows that layout and order are stable.
    TbUpdateResFile(ref);
    TbCloseResFile(ref);
    EXPECT_EQ(ReadFile(path), firstImage);
    std::remove(path.c_str());
}

TEST(TbResourcesTest, ChangesSurviveAClose)
{
    std::string path = MakeSampleFile("changes");
    int16_t ref = TbOpenResFile(path.c_str());
    Handle h = TbGet1Resource(kTypeText, 128);
    // The new size differs from the old one, 4 bytes instead of 5, so the data that follows has to
    // move in the rewritten file.
    TbSetHandleSize(h, 4);
    std::memcpy(*h, "abcd", 4);
    TbChangedResource(h);
    Handle gone = TbGet1Resource(kTypeData, -5);
    TbDeleteResource(gone);
    EXPECT_EQ(TbResError(), kTbNoErr);
    TbCloseResFile(ref);
    ref = TbOpenResFile(path.c_str());
    EXPECT_EQ(Text(TbGet1Resource(kTypeText, 128)), "abcd");
    EXPECT_EQ(TbGet1Resource(kTypeData, -5), nullptr);
    EXPECT_EQ(TbResError(), kTbResNotFound);
    // The only DATA resource is gone, so its type must vanish from the map too, leaving TEXT.
    EXPECT_EQ(TbCount1Types(), 1);
    TbCloseResFile(ref);
    std::remove(path.c_str());
}

TEST(TbResourcesTest, ChainSearchesFromCurrentFileTowardsOlderOnes)
{
    std::string older = MakeSampleFile("older");
    std::string newer = TempPath("newer");
    std::remove(newer.c_str());
    TbCreateResFile(newer.c_str());
    // The order of opening sets the chain: the file opened last is current and is searched first.
    int16_t refOld = TbOpenResFile(older.c_str());
    int16_t refNew = TbOpenResFile(newer.c_str());
    TbAddResource(HandleOf("override"), kTypeText, 129, nullptr);
    EXPECT_EQ(TbCurResFile(), refNew);
    EXPECT_EQ(Text(TbGetResource(kTypeText, 129)), "override");
    EXPECT_EQ(Text(TbGetResource(kTypeText, 128)), "first") << "found further down the chain";
    EXPECT_EQ(TbGet1Resource(kTypeText, 128), nullptr) << "the current file alone lacks it";
    // Counts each file's resources, the hidden one included: 128 and 129 in the older file and 129
    // in the newer.
    EXPECT_EQ(TbCountResources(kTypeText), 3);
    // Making the older file current drops the newer one from the search although it is still open.
    TbUseResFile(refOld);
    EXPECT_EQ(Text(TbGetResource(kTypeText, 129)), "second") << "a newer file is not in the chain";
    // Both ids in use are 128 and 129, so the answer has to avoid them and still not fall below
    // 128.
    int16_t fresh = TbUniqueID(kTypeText);
    EXPECT_NE(fresh, 128);
    EXPECT_NE(fresh, 129);
    EXPECT_GE(fresh, 128);
    TbCloseResFile(refNew);
    TbCloseResFile(refOld);
    std::remove(older.c_str());
    std::remove(newer.c_str());
}

TEST(TbResourcesTest, LoadSwitchOffGivesAnEmptyHandleToLoadLater)
{
    std::string path = MakeSampleFile("resload");
    int16_t ref = TbOpenResFile(path.c_str());
    TbSetResLoad(false);
    Handle h = TbGet1Resource(kTypeText, 129);
    // The switch holds for later lookups as well, so it goes back on at once, before an assertion
    // can leave the test.
    TbSetResLoad(true);
    ASSERT_NE(h, nullptr);
    // The handle itself is valid, but its data pointer is null until the resource is loaded.
    EXPECT_EQ(*h, nullptr);
    // The size of "second", read from the file while no data is in memory.
    EXPECT_EQ(TbGetResourceSizeOnDisk(h), 6);
    TbLoadResource(h);
    ASSERT_NE(*h, nullptr);
    EXPECT_EQ(Text(h), "second");
    TbCloseResFile(ref);
    std::remove(path.c_str());
}

// Set by the converter when it is called for reading, to show that the load went through it.
bool sConverterSawIn = false;

// Reverses the bytes of a DATA resource: in on reading, out on writing.
bool ReverseData(int32_t direction, uint32_t type, uint32_t size, void* data)
{
    // False leaves the resource to the default handling; only DATA is converted here.
    if (type != kTypeData)
        return false;
    if (direction != 0)
        sConverterSawIn = true;
    std::reverse(static_cast<char*>(data), static_cast<char*>(data) + size);
    return true;
}

TEST(TbResourcesTest, ConverterRunsBothWays)
{
    std::string path = MakeSampleFile("converter");
    int16_t ref = TbOpenResFile(path.c_str());
    // Has to be installed before the first lookup, since the conversion happens when the data is
    // loaded.
    TbSetResFileCallback(ref, ReverseData);
    Handle h = TbGet1Resource(kTypeData, -5);
    EXPECT_TRUE(sConverterSawIn);
    EXPECT_EQ(Text(h), "zyx");
    // Without the mark the close would have no reason to write the resource, and the outward
    // conversion would go untested.
    TbChangedResource(h);
    TbCloseResFile(ref);
    // Opened again without a converter, so the lookup shows the stored bytes: "xyz" became "zyx"
    // in memory and was reversed back on writing.
    ref = TbOpenResFile(path.c_str());
    EXPECT_EQ(Text(TbGet1Resource(kTypeData, -5)), "xyz") << "stored form kept";
    TbCloseResFile(ref);
    std::remove(path.c_str());
}

TEST(TbResourcesTest, StringListItemsInHostOrder)
{
    std::string path = TempPath("strlist");
    std::remove(path.c_str());
    TbCreateResFile(path.c_str());
    int16_t ref = TbOpenResFile(path.c_str());
    const uint8_t list[] = {0, 0, 3, 'o', 'n', 'e', 3, 't', 'w', 'o'};
    Handle h = TbNewHandle(sizeof list);
    std::memcpy(*h, list, sizeof list);
    // In memory the count is in host order, so it is copied in as an int16_t over the two zero
    // bytes instead of being spelled out byte by byte.
    int16_t count = 2;
    std::memcpy(*h, &count, 2);
    TbAddResource(h, FourCC("STR#"), 300, nullptr);
    TbCloseResFile(ref);
    std::vector<uint8_t> image = ReadFile(path);
    // Resource data starts at byte 256 and begins with a 4-byte length, so the count sits at bytes
    // 260 and 261.
    ASSERT_GE(image.size(), 262u);
    EXPECT_EQ(image[260], 0);
    EXPECT_EQ(image[261], 2) << "the count is stored big-endian";
    ref = TbOpenResFile(path.c_str());
    unsigned char item[256];
    TbGetIndString(item, 300, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(item + 1), item[0]), "two");
    // Index 3 is past the count of 2, and list 301 does not exist: both must give a string of
    // length 0.
    TbGetIndString(item, 300, 3);
    EXPECT_EQ(item[0], 0);
    TbGetIndString(item, 301, 1);
    EXPECT_EQ(item[0], 0);
    TbCloseResFile(ref);
    std::remove(path.c_str());
}

TEST(TbResourcesTest, DisposingAResourceHandleDirectlyLeavesNoDanglingHandle)
{
    std::string path = MakeSampleFile("dispose");
    int16_t ref = TbOpenResFile(path.c_str());
    Handle h = TbGet1Resource(kTypeText, 128);
    // Disposes the handle behind the resource file's back. The next lookup must load the data
    // afresh and not hand out the freed handle.
    TbDisposeHandle(h);
    Handle again = TbGet1Resource(kTypeText, 128);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Text(again), "first");
    TbCloseResFile(ref);
    std::remove(path.c_str());
}

// Damaged files: each is refused with the map error and never read past its end.
TEST(TbResourcesTest, DamagedFilesAreRefused)
{
    std::string good = MakeSampleFile("damage_source");
    std::vector<uint8_t> image = ReadFile(good);
    std::remove(good.c_str());
    // The sample has 256 bytes before the data, 26 of data (4 + 5, 4 + 6 and 4 + 3) and a map of
    // 88, which makes 370.
    ASSERT_GT(image.size(), 300u);
    // Bytes 4 to 7 of the header hold the map's offset, most significant byte first.
    uint32_t mapOffset = (uint32_t(image[4]) << 24) | (uint32_t(image[5]) << 16) | (uint32_t(image[6]) << 8) | image[7];

    struct Damage {
        const char* name;
        void (*apply)(std::vector<uint8_t>&, uint32_t mapOffset);
    };
    // Most entries raise the high byte of one field, so that it points or counts far outside the
    // file. The map's type list starts at m + 28 with a 2-byte count. Two 8-byte type entries
    // follow, so the first reference is at m + 28 + 18, with its name offset at +2 and its data
    // offset at +5.
    const Damage damages[] = {
        {"truncated-header", [](std::vector<uint8_t>& b, uint32_t) { b.resize(10); }},
        {"truncated-map", [](std::vector<uint8_t>& b, uint32_t) { b.resize(b.size() - 5); }},
        {"map-offset-out-of-range", [](std::vector<uint8_t>& b, uint32_t) { b[4] = 0x7F; }},
        {"data-length-out-of-range", [](std::vector<uint8_t>& b, uint32_t) { b[8] = 0x10; }},
        {"type-list-offset-out-of-range", [](std::vector<uint8_t>& b, uint32_t m) { b[m + 24] = 0x7F; }},
        {"type-count-too-large", [](std::vector<uint8_t>& b, uint32_t m) { b[m + 28] = 0x40; }},
        {"resource-count-too-large", [](std::vector<uint8_t>& b, uint32_t m) { b[m + 28 + 2 + 4] = 0x40; }},
        {"ref-list-offset-out-of-range", [](std::vector<uint8_t>& b, uint32_t m) { b[m + 28 + 2 + 6] = 0x7F; }},
        {"data-offset-out-of-range", [](std::vector<uint8_t>& b, uint32_t m) { b[m + 28 + 18 + 5] = 0x7F; }},
        {"resource-length-out-of-range", [](std::vector<uint8_t>& b, uint32_t) { b[256] = 0x7F; }},
        {"name-offset-out-of-range", [](std::vector<uint8_t>& b, uint32_t m) { b[m + 28 + 18 + 2] = 0x7F; }},
    };
    for (const Damage& d : damages) {
        // Each damage is applied to a fresh copy, so a refusal has a single cause.
        std::vector<uint8_t> bad = image;
        d.apply(bad, mapOffset);
        std::string path = TempPath(d.name);
        WriteFile(path, bad);
        EXPECT_EQ(TbOpenResFile(path.c_str()), -1) << d.name;
        EXPECT_EQ(TbResError(), kTbMapReadErr) << d.name;
        std::remove(path.c_str());
    }
}

TEST(TbResourcesTest, MissingFileAndDuplicateCreate)
{
    std::string path = TempPath("missing");
    std::remove(path.c_str());
    EXPECT_EQ(TbOpenResFile(path.c_str()), -1);
    EXPECT_EQ(TbResError(), kTbFileNotFoundErr);
    // The new file holds no resources but must be complete enough to open, as the count of 0 types
    // shows below.
    TbCreateResFile(path.c_str());
    EXPECT_EQ(TbResError(), kTbNoErr);
    TbCreateResFile(path.c_str());
    EXPECT_EQ(TbResError(), kTbDuplicateNameErr);
    int16_t ref = TbOpenResFile(path.c_str());
    EXPECT_GT(ref, 0);
    EXPECT_EQ(TbCount1Types(), 0);
    TbCloseResFile(ref);
    std::remove(path.c_str());
}

// --- format limits ---

// A Pascal name of the given length, its characters naming it by number.
std::vector<unsigned char> LongName(size_t length, int number)
{
    // The fill letter repeats every 26 numbers, so the digits copied over the front are what keeps
    // names apart. Short names cut the digits: length 1 and number 1 give "1". The length must fit
    // one byte, so 255 is the most.
    std::vector<unsigned char> name(length + 1, 'a' + number % 26);
    name[0] = uint8_t(length);
    std::string digits = std::to_string(number);
    std::memcpy(name.data() + 1, digits.data(), std::min(digits.size(), length));
    return name;
}

// What tells a file's contents apart without reading them: a rewrite
// renames a new file (another inode) into place.
std::vector<int64_t> FileIdentity(const std::string& path)
{
    struct stat info {};
    // An empty result means that the file could not be examined.
    if (stat(path.c_str(), &info) != 0)
        return {};
    return {int64_t(info.st_ino), int64_t(info.st_size), int64_t(info.st_mtim.tv_sec), int64_t(info.st_mtim.tv_nsec)};
}

// Creates a file without resources, replacing any left over, and returns its path for the caller
// to open and remove.
std::string NewEmptyFile(const char* name)
{
    std::string path = TempPath(name);
    std::remove(path.c_str());
    TbCreateResFile(path.c_str());
    EXPECT_EQ(TbResError(), kTbNoErr);
    return path;
}

// Data offsets are 24 bits: a resource may start at 0xFFFFFF, not one byte later.
TEST(TbResourcesTest, DataOffsetsStopAt24Bits)
{
    std::string path = NewEmptyFile("limit_data");
    int16_t ref = TbOpenResFile(path.c_str());
    // The first resource takes 4 bytes of length plus 0xFFFFFB of data, 0xFFFFFF in all, and so
    // puts the second at exactly that offset.
    const int32_t firstSize = 0xFFFFFF - 4;    // the second resource starts at 0xFFFFFF
    Handle first = TbNewHandleClear(firstSize);
    ASSERT_NE(first, nullptr);
    TbAddResource(first, kTypeData, 1, nullptr);
    ASSERT_EQ(TbResError(), kTbNoErr);
    TbAddResource(HandleOf("last"), kTypeData, 2, nullptr);
    ASSERT_EQ(TbResError(), kTbNoErr);
    TbUpdateResFile(ref);
    ASSERT_EQ(TbResError(), kTbNoErr);
    // Taken after the last accepted write; the refused ones below must leave inode, size and time
    // alone.
    const std::vector<int64_t> written = FileIdentity(path);

    Handle third = HandleOf("x");
    TbAddResource(third, kTypeData, 3, nullptr);
    EXPECT_EQ(TbResError(), kTbResFileFullErr) << "it would start at 0xFFFFFF + 8";
    EXPECT_EQ(TbCount1Resources(kTypeData), 2);
    // A refused addition leaves the handle with the caller, so the test disposes it.
    TbDisposeHandle(third);

    TbSetHandleSize(first, firstSize + 1);
    TbChangedResource(first);
    EXPECT_EQ(TbResError(), kTbResFileFullErr) << "growing the first moves the second past 24 bits";
    // Back to the fitting size, so that marking it is accepted. The next lines then grow it again
    // without a new mark.
    TbSetHandleSize(first, firstSize);
    TbChangedResource(first);
    EXPECT_EQ(TbResError(), kTbNoErr);
    TbSetHandleSize(first, firstSize + 1);       // grown after it was marked
    // The growth came after the check made on marking, so writing, updating and closing each have
    // to test the offsets themselves.
    TbWriteResource(first);
    EXPECT_EQ(TbResError(), kTbResFileFullErr);
    TbUpdateResFile(ref);
    EXPECT_EQ(TbResError(), kTbResFileFullErr);
    TbCloseResFile(ref);
    EXPECT_EQ(TbResError(), kTbResFileFullErr);
    EXPECT_EQ(FileIdentity(path), written) << "refused writes leave the file as it was";

    ref = TbOpenResFile(path.c_str());
    ASSERT_GT(ref, 0);
    EXPECT_EQ(Text(TbGet1Resource(kTypeData, 2)), "last");
    // The reopened file still has the first size, not the one that was refused.
    EXPECT_EQ(TbGetResourceSizeOnDisk(TbGet1Resource(kTypeData, 1)), firstSize);
    TbCloseResFile(ref);
    std::remove(path.c_str());
}

// Name offsets are 16 bits with 0xFFFF meaning "no name": the last name may start at 0xFFFE.
TEST(TbResourcesTest, NameOffsetsStopAt16Bits)
{
    std::string path = NewEmptyFile("limit_names");
    int16_t ref = TbOpenResFile(path.c_str());
    int16_t id = 1;
    // Each name takes its length byte plus 255 characters, and 255 * 256 = 65,280.
    for (; id <= 255; ++id)                       // 255 names of 256 bytes: the next at 65,280
        TbAddResource(HandleOf("n"), kTypeText, id, LongName(255, id).data());
    // This name takes 254 bytes: 65,280 + 254 = 65,534, or 0xFFFE, the last usable start.
    TbAddResource(HandleOf("n"), kTypeText, id++, LongName(253, 256).data());    // the next at 65,534
    ASSERT_EQ(TbResError(), kTbNoErr);
    std::vector<unsigned char> lastName = LongName(255, 999);
    TbAddResource(HandleOf("last"), kTypeText, id++, lastName.data());
    ASSERT_EQ(TbResError(), kTbNoErr) << "a name may start at 0xFFFE";
    TbCloseResFile(ref);
    ASSERT_EQ(TbResError(), kTbNoErr);
    // The reference image: the refused and undone changes below must end in these same bytes.
    const std::vector<uint8_t> written = ReadFile(path);

    ref = TbOpenResFile(path.c_str());
    ASSERT_GT(ref, 0);
    EXPECT_EQ(Text(TbGet1NamedResource(kTypeText, lastName.data())), "last");
    for (int16_t i = 1; i <= 255; ++i) {
        Handle h = TbGet1NamedResource(kTypeText, LongName(255, i).data());
        int16_t foundID = 0;
        TbGetResInfo(h, &foundID, nullptr, nullptr);
        ASSERT_EQ(foundID, i) << "every name belongs to its own resource";
    }

    Handle more = HandleOf("more");
    TbAddResource(more, kTypeText, id, LongName(1, 1).data());
    EXPECT_EQ(TbResError(), kTbResFileFullErr) << "it would start at 0xFFFE + 256";
    // The same handle can be offered again, because the refusal did not attach it to the file.
    TbAddResource(more, kTypeText, id, nullptr);
    EXPECT_EQ(TbResError(), kTbNoErr) << "a resource without a name still fits";
    TbSetResInfo(more, id, LongName(1, 1).data());
    EXPECT_EQ(TbResError(), kTbResFileFullErr);
    Handle first = TbGet1Resource(kTypeText, 1);
    // Shortening this name frees 254 bytes; giving it back its old length right after must fit
    // again and restores the original names.
    TbSetResInfo(first, 1, LongName(1, 1).data());
    EXPECT_EQ(TbResError(), kTbNoErr) << "a shorter name fits";
    TbSetResInfo(first, 1, LongName(255, 1).data());
    EXPECT_EQ(TbResError(), kTbNoErr);
    unsigned char name[256];
    TbGetResInfo(more, nullptr, nullptr, name);
    EXPECT_EQ(name[0], 0) << "a refused rename keeps the old name";
    // Must be detached from the file before it is disposed. With it gone, the file holds what it
    // held when it was opened.
    TbRemoveResource(more);
    TbDisposeHandle(more);
    TbCloseResFile(ref);
    EXPECT_EQ(TbResError(), kTbNoErr);
    EXPECT_EQ(ReadFile(path), written);
    std::remove(path.c_str());
}

// The name-list offset, which follows every reference list, is 16 bits:
// with two types, 5,457 references (map offset 65,530) fit and 5,458 do not.
TEST(TbResourcesTest, ReferenceListsStopAt16Bits)
{
    std::string path = NewEmptyFile("limit_refs");
    int16_t ref = TbOpenResFile(path.c_str());
    // The map starts with 28 bytes, then a 2-byte type count and two 8-byte type entries, 46 in
    // all. 46 + 12 * 5457 = 65,530 fits in 16 bits, while one reference more gives 65,542.
    const int kFitting = 5457;
    TbAddResource(HandleOf("t"), kTypeText, 0, nullptr);
    // Starts at 1 because the TEXT resource is the first of the 5457 references, which leaves 5456
    // for DATA.
    for (int i = 1; i < kFitting; ++i) {
        TbAddResource(TbNewHandle(0), kTypeData, int16_t(i), nullptr);
        ASSERT_EQ(TbResError(), kTbNoErr) << i;
        if (i % 1000 == 0)
            TbUpdateResFile(ref);       // keeps the run of changed handles short
    }
    Handle extra = TbNewHandle(0);
    // The 5458th reference. It uses a type already present, so the list of types does not grow and
    // only the reference counts.
    TbAddResource(extra, kTypeText, 1, nullptr);
    EXPECT_EQ(TbResError(), kTbResFileFullErr);
    TbDisposeHandle(extra);
    TbCloseResFile(ref);
    ASSERT_EQ(TbResError(), kTbNoErr);
    ref = TbOpenResFile(path.c_str());
    ASSERT_GT(ref, 0) << "the written file opens";
    EXPECT_EQ(TbCount1Resources(kTypeData), kFitting - 1);
    EXPECT_EQ(Text(TbGet1Resource(kTypeText, 0)), "t");
    TbCloseResFile(ref);
    std::remove(path.c_str());
}

// --- a writer killed at random points ---

// A child rewrites the file in a loop, alternating two versions of different
// sizes; it is killed at seeded random moments, and the file left behind must
// open and hold one whole version.
TEST(TbResourcesTest, KilledWriterLeavesOldOrNewFile)
{
    // Different letters and lengths: a file mixed from both versions could not equal either.
    const std::string versions[] = {std::string(200000, 'a'), std::string(300001, 'b')};
    std::string path = NewEmptyFile("killed");
    int16_t ref = TbOpenResFile(path.c_str());
    TbAddResource(HandleOf(versions[0]), kTypeData, 1, kNameHello);
    TbCloseResFile(ref);
    ASSERT_EQ(TbResError(), kTbNoErr);

    const unsigned seed = std::random_device{}();
    // Printed so that a failing run's delays can be repeated; the exact moment of the kill still
    // depends on scheduling.
    std::printf("crash test seed %u\n", seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 25; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop by itself unless a step fails, and then through
            // _exit, which skips the exit handlers and buffers inherited from the test process.
            for (int n = 0;; ++n) {
                int16_t r = TbOpenResFile(path.c_str());
                Handle h = TbGet1Resource(kTypeData, 1);
                if (h == nullptr)
                    _exit(2);
                const std::string& next = versions[n % 2];
                TbSetHandleSize(h, int32_t(next.size()));
                std::memcpy(*h, next.data(), next.size());
                TbChangedResource(h);
                TbCloseResFile(r);
                if (TbResError() != kTbNoErr)
                    _exit(3);
            }
        }
        // A delay of 0 to 20 milliseconds can land in any step of the child's loop: opening,
        // changing, writing or renaming.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is gone, so that nothing writes to the file while it is examined.
        waitpid(child, &status, 0);
        // A child that stopped through one of its own exit codes was not ended by the signal and
        // fails here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ", seed " << seed;
        ref = TbOpenResFile(path.c_str());
        ASSERT_GT(ref, 0) << "round " << round << ", seed " << seed;
        // Looked up by name, so the map's name list has to have survived as well as the data.
        Handle h = TbGet1NamedResource(kTypeData, kNameHello);
        ASSERT_NE(h, nullptr) << "round " << round << ", seed " << seed;
        std::string text = Text(h);
        EXPECT_TRUE(text == versions[0] || text == versions[1]) << "round " << round << ", seed " << seed;
        TbCloseResFile(ref);
    }
    std::remove(path.c_str());
    // A killed writer may leave its temporary file beside the target.
    const std::filesystem::path target(path);
    for (const auto& item : std::filesystem::directory_iterator(target.parent_path()))
        if (item.path().filename().string().rfind(target.filename().string() + ".", 0) == 0)
            std::filesystem::remove(item.path());
}

// What a lookup answers: the text of the resource found, "" when none.
std::string Found(Handle h)
{
    // Folds null into "", so a lookup that finds nothing can be compared with the tables below.
    return h != nullptr ? Text(h) : "";
}

TEST(TbResourcesTest, LookupsFollowAddsRemovalsRenumberingAndRenaming)
{
    const unsigned char kShared[] = "\x06Shared";
    const unsigned char kOther[] = "\x05Other";
    std::string olderPath = TempPath("index-older");
    std::string newerPath = TempPath("index-newer");
    std::remove(olderPath.c_str());
    std::remove(newerPath.c_str());
    TbCreateResFile(olderPath.c_str());
    TbCreateResFile(newerPath.c_str());
    int16_t older = TbOpenResFile(olderPath.c_str());
    TbAddResource(HandleOf("a128"), kTypeText, 128, nullptr);
    TbAddResource(HandleOf("a129"), kTypeText, 129, kShared);
    int16_t newer = TbOpenResFile(newerPath.c_str());
    TbAddResource(HandleOf("b129"), kTypeText, 129, nullptr);
    TbAddResource(HandleOf("b130"), kTypeText, 130, kShared);
    // The first step relies on the newer file being current, as its column for the current file
    // shows.
    ASSERT_EQ(TbCurResFile(), newer);

    // One change per step, then every lookup of the table: by id and by
    // name over the chain (newer file first) and in the current file, and
    // by index over the chain ("" where nothing is found).
    struct Step {
        const char* what;
        std::function<void()> change;
        std::string byId[4];           // ids 128..131 over the chain
        std::string currentById[4];    // ids 128..131 in the current file
        std::string shared;            // named "Shared" over the chain
        std::string other;             // named "Other" over the chain
        std::string indexed[5];        // index 1..5 over the chain
    };
    // The steps build on each other, so their order matters. Once b128 also has id 131, a lookup
    // by id still gives b130, which comes first in file order. The step after it must therefore
    // reach b128 by index, and deleting id 131 removes b130 and uncovers b128.
    const Step steps[] = {
        {"as written", [] {},
            {"a128", "b129", "b130", ""}, {"", "b129", "b130", ""}, "b130", "",
            {"b129", "b130", "a128", "a129", ""}},
        {"renumber and rename b130",
            [&] { TbSetResInfo(TbGet1Resource(kTypeText, 130), 131, kOther); },
            {"a128", "b129", "", "b130"}, {"", "b129", "", "b130"}, "a129", "b130",
            {"b129", "b130", "a128", "a129", ""}},
        {"remove b129",
            [&] {
                // Once this one is removed, id 129 falls through to the older file's a129. Removal
                // hands the handle back, so it is disposed here.
                Handle h = TbGet1Resource(kTypeText, 129);
                TbRemoveResource(h);
                TbDisposeHandle(h);
            },
            {"a128", "a129", "", "b130"}, {"", "", "", "b130"}, "a129", "b130",
            {"b130", "a128", "a129", "", ""}},
        {"add b128", [] { TbAddResource(HandleOf("b128"), kTypeText, 128, nullptr); },
            {"b128", "a129", "", "b130"}, {"b128", "", "", "b130"}, "a129", "b130",
            {"b130", "b128", "a128", "a129", ""}},
        {"renumber b128 to 131, after b130 in file order",
            [&] { TbSetResInfo(TbGet1Resource(kTypeText, 128), 131, nullptr); },
            {"a128", "a129", "", "b130"}, {"", "", "", "b130"}, "a129", "b130",
            {"b130", "b128", "a128", "a129", ""}},
        {"rename b128 to Shared",
            [&] { TbSetResInfo(TbGet1IndexedResource(kTypeText, 2), 131, kShared); },
            {"a128", "a129", "", "b130"}, {"", "", "", "b130"}, "b128", "b130",
            {"b130", "b128", "a128", "a129", ""}},
        {"delete b130",
            [&] { TbDeleteResource(TbGet1Resource(kTypeText, 131)); },
            {"a128", "a129", "", "b128"}, {"", "", "", "b128"}, "b128", "",
            {"b128", "a128", "a129", "", ""}},
        {"write, close and reopen the newer file",
            [&] {
                // The variable is captured by reference, so the final close uses the new reference
                // number. Reopening also makes the file current again.
                TbCloseResFile(newer);
                newer = TbOpenResFile(newerPath.c_str());
            },
            {"a128", "a129", "", "b128"}, {"", "", "", "b128"}, "b128", "",
            {"b128", "a128", "a129", "", ""}},
        {"use the older file", [&] { TbUseResFile(older); },
            {"a128", "a129", "", ""}, {"a128", "a129", "", ""}, "a129", "",
            {"a128", "a129", "", "", ""}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Checked before the lookups, because those that find nothing set an error of their own.
        ASSERT_EQ(TbResError(), kTbNoErr);
        for (int16_t i = 0; i < 4; ++i) {
            EXPECT_EQ(Found(TbGetResource(kTypeText, int16_t(128 + i))), step.byId[i]) << "id " << 128 + i;
            EXPECT_EQ(Found(TbGet1Resource(kTypeText, int16_t(128 + i))), step.currentById[i])
                << "current file, id " << 128 + i;
        }
        EXPECT_EQ(Found(TbGetNamedResource(kTypeText, kShared)), step.shared);
        EXPECT_EQ(Found(TbGetNamedResource(kTypeText, kOther)), step.other);
        int16_t count = 0;
        for (int16_t i = 0; i < 5; ++i) {
            EXPECT_EQ(Found(TbGetIndexedResource(kTypeText, int16_t(i + 1))), step.indexed[i]) << "index " << i + 1;
            // Adds up the entries expected to exist; the chain's total must agree, so no resource
            // may be left out or listed twice.
            count = int16_t(count + (step.indexed[i].empty() ? 0 : 1));
        }
        EXPECT_EQ(TbCountResources(kTypeText), count);
    }
    TbCloseResFile(newer);
    TbCloseResFile(older);
    std::remove(olderPath.c_str());
    std::remove(newerPath.c_str());
}

} // namespace

// A string list in a handle: its items by index; a null handle, an index
// outside the count and an item running past the list's end give nothing.
TEST(TbResourcesTest, IndexedStringsOfAListInAHandle)
{
    // The third item claims 5 characters but only one byte is left, so it must give nothing
    // although its index is within the count.
    const uint8_t bytes[] = {0, 0, 2, 'a', 'b', 1, 'c', 5, 'd'};
    Handle list = TbNewHandle(int32_t(sizeof bytes));
    std::memcpy(*list, bytes, sizeof bytes);
    // Written over the two leading zeros in host order, the form a list has in memory.
    const int16_t count = 3;
    std::memcpy(*list, &count, 2);
    const struct {
        Handle list;
        int16_t index;
        const char* item;
    } cases[] = {{list, 1, "ab"}, {list, 2, "c"}, {list, 3, ""}, {list, 4, ""}, {list, 0, ""}, {nullptr, 1, ""}};
    for (const auto& c : cases) {
        // Starts as a string of length 9, so a call that left the buffer untouched would not pass
        // for an empty result.
        unsigned char item[256] = {9, 'x'};
        GetIndexedPString(item, c.list, c.index);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(item + 1), item[0]), c.item) << c.index;
    }
    TbDisposeHandle(list);
}
