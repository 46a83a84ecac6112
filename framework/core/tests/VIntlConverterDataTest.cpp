// Converter files: finding the file for a script, taking its tables, and
// refusing damaged files without reading outside them.
#include "framework/core/VIntlConverterData.h"

#include "framework/core/UcvtFormat.h"
#include "framework/core/tests/IntlTestSupport.h"

#include <gtest/gtest.h>

using namespace intltest;

namespace {

// A well-formed single-byte converter file for an id: every table present,
// byte b decoding to U+0100 + b.
std::vector<uint8_t> SmallConverterFile(int32_t id, int16_t kind = kUcvtKindSingleByte)
{
    const int32_t toSize = UcvtToUnicodeSize(kind);
    const int32_t fromSize = UcvtFromUnicodeSize(kind);
    // The tables follow the header without gaps and the last one ends exactly at the end of the
    // file, so a file one byte shorter already cuts a table.
    std::vector<uint8_t> file(kUcvtHeaderSize + 2 * toSize + 2 * fromSize, 0);
    UcvtWrite32(file.data(), kUcvtMagic);
    UcvtWrite32(file.data() + kUcvtConverterIdOffset, static_cast<uint32_t>(id));
    // These three arrays run in parallel: entry i gives a table's place in the file, its type, and
    // the header field that holds its offset.
    const int32_t offsets[4] = {kUcvtHeaderSize, kUcvtHeaderSize + toSize,
        kUcvtHeaderSize + toSize + fromSize, kUcvtHeaderSize + 2 * toSize + fromSize};
    const uint32_t types[4] = {kUcvtTableMacToUnicode, kUcvtTableUnicodeToMac,
        kUcvtTableWinToUnicode, kUcvtTableUnicodeToWin};
    const int32_t fields[4] = {kUcvtMacToUnicodeOffset, kUcvtUnicodeToMacOffset,
        kUcvtWinToUnicodeOffset, kUcvtUnicodeToWinOffset};
    for (int32_t i = 0; i < 4; ++i) {
        UcvtWrite32(file.data() + fields[i], static_cast<uint32_t>(offsets[i]));
        uint8_t* table = file.data() + offsets[i];
        UcvtWrite32(table, types[i]);
        table[5] = 1;
        UcvtWrite16(table + kUcvtTableKindOffset, static_cast<uint16_t>(kind));
    }
    if (kind == kUcvtKindSingleByte) {
        // Only the first table, Mac to Unicode, gets entries, so byte 0x41 decodes to U+0141.
        // Entries of the other three stay zero.
        for (int32_t b = 0; b < 256; ++b)
            UcvtWrite16(file.data() + offsets[0] + kUcvtEntriesOffset + 2 * b, static_cast<uint16_t>(0x100 + b));
    }
    return file;
}

// Gives each test an empty folder of its own as the converter folder. The setting is changed again
// in TearDown, while fFolder still exists, so later tests do not search a deleted folder.
class ConverterFiles : public ::testing::Test {
protected:
    void SetUp() override { SetConverterFolder(fFolder.Path().c_str()); }
    void TearDown() override { SetConverterFolder(""); }

    TempFolder fFolder;
};

} // namespace

TEST_F(ConverterFiles, GeneratedFilesServeEveryScript)
{
    UseGeneratedConverters();
    for (const ScriptSample& sample : kScriptSamples) {
        VIntlConverterData converter(sample.script);
        // The id alone would not show where the tables came from, so the source is checked as
        // well.
        EXPECT_TRUE(converter.IsFromFile()) << "script " << sample.script;
        EXPECT_EQ(converter.ConverterId(), sample.script);
    }
}

TEST_F(ConverterFiles, FileOfTheWantedIdIsUsed)
{
    // Neither file name mentions an id. The search has to read it from the header, and the file
    // for script 3 must be passed over.
    WriteBytes(fFolder.File("other.cvt"), SmallConverterFile(3));
    WriteBytes(fFolder.File("mine.cvt"), SmallConverterFile(5));
    VIntlConverterData converter(5);
    ASSERT_TRUE(converter.IsFromFile());
    EXPECT_EQ(converter.GetKind(), kUcvtKindSingleByte);
    std::string path;
    ASSERT_TRUE(FindConverterFile(5, path));
    EXPECT_EQ(path, fFolder.File("mine.cvt"));
    EXPECT_FALSE(FindConverterFile(4, path));
}

TEST_F(ConverterFiles, WinPrefixedNameIsPreferred)
{
    struct Case {
        std::vector<std::string> names;
        std::string preferred;   // empty: any candidate will do
    };
    // All files of a case carry id 2, so the name alone decides. The prefix counts in any mix of
    // case, as "Win_" and "WIN_" show.
    const Case cases[] = {
        {{"abc.cvt", "Win_x.cvt"}, "Win_x.cvt"},
        {{"WIN_Y.cvt", "def.cvt"}, "WIN_Y.cvt"},
        {{"win_", "zzz.cvt"}, ""},   // the bare prefix is no preferred name
    };
    for (const Case& c : cases) {
        TempFolder folder;
        // Each case searches a new folder, so files of an earlier case cannot be found.
        SetConverterFolder(folder.Path().c_str());
        for (const std::string& name : c.names)
            WriteBytes(folder.File(name), SmallConverterFile(2));
        std::string path;
        ASSERT_TRUE(FindConverterFile(2, path));
        if (!c.preferred.empty())
            EXPECT_EQ(path, folder.File(c.preferred));
        else
            EXPECT_NE(path, folder.File("win_")) << "bare prefix chosen only by enumeration order";
    }
}

// Damaged files: each is refused with an error and the converter keeps no
// file tables; none is read outside its bytes (the sanitizer build checks).
TEST_F(ConverterFiles, DamagedFilesAreRefused)
{
    const std::vector<uint8_t> good = SmallConverterFile(1);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int16_t error;
    };
    std::vector<Case> cases;
    // An empty file is reported as one that cannot be opened, not as one with the wrong format.
    cases.push_back({"empty", {}, kConverterErrCannotOpen});
    // The magic is intact, but the first table would start exactly where the file ends.
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + kUcvtHeaderSize),
        kConverterErrDamaged});
    cases.push_back({"truncated last table", std::vector<uint8_t>(good.begin(), good.end() - 1),
        kConverterErrDamaged});
    // 40 bytes do not hold a whole header, so the file is not taken for a converter at all, even
    // with the right magic.
    cases.push_back({"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 40),
        kConverterErrNotConverter});
    {
        std::vector<uint8_t> bytes = good;
        bytes[0] = 'X';
        cases.push_back({"wrong magic", bytes, kConverterErrNotConverter});
    }
    const int32_t fields[4] = {kUcvtMacToUnicodeOffset, kUcvtUnicodeToMacOffset,
        kUcvtWinToUnicodeOffset, kUcvtUnicodeToWinOffset};
    // Each of the four offsets is damaged in turn, so checking just the first table would not be
    // enough to pass.
    for (int32_t field : fields) {
        std::vector<uint8_t> beyond = good;
        // The file's size is the first offset outside it.
        UcvtWrite32(beyond.data() + field, static_cast<uint32_t>(good.size()));
        cases.push_back({"offset at the file's end", beyond, kConverterErrDamaged});
        std::vector<uint8_t> huge = good;
        // Adding a table's size to this offset would pass the int32_t maximum, so a bounds check
        // done by a plain 32-bit addition could wrap and accept it.
        UcvtWrite32(huge.data() + field, 0x7FFFFFF0u);
        cases.push_back({"offset far beyond the file", huge, kConverterErrDamaged});
        std::vector<uint8_t> negative = good;
        // Read as a signed number this is -16, which is below any upper bound but lies before the
        // start of the file.
        UcvtWrite32(negative.data() + field, 0xFFFFFFF0u);
        cases.push_back({"negative offset", negative, kConverterErrDamaged});
    }
    {
        // A kind of 2 in a file sized for single-byte tables.
        std::vector<uint8_t> bytes = good;
        // The table's place is read from the header, so just its kind field changes. The offsets
        // stay valid, and the refusal has to come from the kind.
        const uint32_t umac = UcvtRead32(bytes.data() + kUcvtUnicodeToMacOffset);
        UcvtWrite16(bytes.data() + umac + kUcvtTableKindOffset, kUcvtKindDoubleByte);
        cases.push_back({"double-byte kind in a single-byte file", bytes, kConverterErrDamaged});
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string path = fFolder.File("case" + std::to_string(i) + ".cvt");
        WriteBytes(path, cases[i].bytes);
        VIntlConverterData converter(7);   // no file of id 7: resource tables
        // The file is mapped by path, so the converter's own search by id plays no part in the
        // result.
        EXPECT_EQ(converter.MapConverterFile(path.c_str()), cases[i].error) << cases[i].what;
        EXPECT_FALSE(converter.IsFromFile()) << cases[i].what;
        // A null table shows that nothing was kept from a file whose earlier tables were still in
        // order.
        EXPECT_EQ(converter.MacToUnicodeTable().data, nullptr) << cases[i].what;
    }
    const std::string path = fFolder.File("good.cvt");
    WriteBytes(path, good);
    VIntlConverterData converter(7);
    // The undamaged file passes the same call, so the refusals above come from the damage. It
    // carries id 1 while the converter was made for 7: mapping by path does not require the ids to
    // match.
    EXPECT_EQ(converter.MapConverterFile(path.c_str()), 0);
    EXPECT_TRUE(converter.IsFromFile());
}

// A damaged file found for a script leaves the converter on its resource
// tables (none here), so text still converts without reading the file.
TEST_F(ConverterFiles, DamagedFileFallsBackToResources)
{
    std::vector<uint8_t> bytes = SmallConverterFile(6);
    // The magic and the id stay intact, so the search still finds this file for script 6. The
    // offset, about 16 million, lies far past its end, so taking the tables fails.
    UcvtWrite32(bytes.data() + kUcvtUnicodeToWinOffset, 0x00FFFFFF);
    WriteBytes(fFolder.File("broken.cvt"), bytes);
    VIntlConverterData converter(6);
    EXPECT_FALSE(converter.IsFromFile());
    // The decoder has to change along with the tables, since one meant for file tables would have
    // none to read.
    EXPECT_EQ(converter.Decoder(), &DecodeFromResource);
}

TEST_F(ConverterFiles, DoubleByteFlagsAndByteKinds)
{
    UseGeneratedConverters();
    VIntlConverterData converter(kScriptJapanese);
    ASSERT_EQ(converter.GetKind(), kUcvtKindDoubleByte);
    // In Shift-JIS this is the single byte 'A', the pair 82 A0, the single byte B1 and the pair 82
    // A2, followed by a terminator.
    const uint8_t text[] = {'A', 0x82, 0xA0, 0xB1, 0x82, 0xA2, 0};
    const uint8_t lead = 0x82;
    EXPECT_TRUE(converter.IsLeadByte(&lead, false));
    EXPECT_TRUE(converter.IsLeadByte(&lead, true));
    // 0 marks a single-byte character, -1 the first byte of a pair and 1 the second.
    const int16_t expected[] = {0, -1, 1, 0, -1, 1};
    for (int32_t offset = 0; offset < 6; ++offset)
        EXPECT_EQ(converter.ByteKindAt(text, offset, false), expected[offset]) << "offset " << offset;

    VIntlConverterData single(kScriptUsEuropean);
    EXPECT_FALSE(single.IsLeadByte(&lead, false));
    // The same byte at offset 1 starts a pair in the Japanese converter, but stands alone in a
    // single-byte script.
    EXPECT_EQ(single.ByteKindAt(text, 1, false), 0);
}

TEST_F(ConverterFiles, DescriptorAndBorrowedConverter)
{
    UseGeneratedConverters();
    VIntlConverterData owner(kScriptUsEuropean);
    VConverterDescriptor descriptor;
    owner.GetDescriptor(&descriptor);
    EXPECT_EQ(descriptor.fromFile, 1);
    // The descriptor holds the owner's own table pointer, not a copy, so the owner has to stay
    // alive while a borrowed converter uses the tables.
    EXPECT_EQ(descriptor.macToUnicode, owner.MacToUnicodeTable().data);

    // Starts at -1 so that the release callback's write can be seen.
    int32_t released = -1;
    VConverterHost host;
    host.converterId = kScriptUsEuropean;
    host.context = &released;
    // The lambda captures nothing; it reaches the variable through the context pointer, which the
    // host hands back together with the converter id.
    host.release = [](int32_t id, void* context) { *static_cast<int32_t*>(context) = id; };
    {
        auto* borrowed = new VIntlConverterData(host, descriptor);
        EXPECT_TRUE(borrowed->IsFromFile());
        EXPECT_FALSE(borrowed->IsCreatedById());
        EXPECT_EQ(borrowed->GetKind(), kUcvtKindSingleByte);
        EXPECT_EQ(borrowed->Decoder(), &DecodeSingleByte);
        // Release ends the borrowed converter, so there is no delete here, and it tells the host
        // which id was given back.
        borrowed->Release();
    }
    EXPECT_EQ(released, kScriptUsEuropean);
}

TEST_F(ConverterFiles, ResourceTablesWhenNoFile)
{
    TableResourceFile resources;
    // 'umac' says two bytes per character at most.
    resources.Add(FourCC("macu"), 9, Words({1}));
    // The first word becomes the converter's kind, which is why GetKind returns 2 below.
    resources.Add(FourCC("umac"), 9, Words({2, 0}));
    resources.Add(FourCC("winu"), 9, Words({1}));
    resources.Add(FourCC("uwin"), 9, Words({1, 0}));
    resources.Update();
    // The test's folder has no file for id 9, so the converter takes its tables from the resources
    // added above, which must be in place before it is made.
    VIntlConverterData converter(9);
    EXPECT_FALSE(converter.IsFromFile());
    EXPECT_TRUE(converter.OwnsCopies());
    EXPECT_EQ(converter.GetKind(), 2);
    EXPECT_EQ(converter.Decoder(), &DecodeFromResource);
    // Loading again succeeds on a converter that already holds its tables.
    EXPECT_TRUE(converter.LoadTablesFromResources());
}
