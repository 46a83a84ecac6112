/*
 * Runs the platform services against the running system and against real files, comparing results
 * with fixed values or, for machine-dependent ones such as screen size, with bounds. Tests that
 * touch the disk use ScratchFolderTest: Write and Read go round the services to prepare and check
 * contents, while P() turns a scratch name into the Pascal path string the services take. The
 * resource tests build their input with MakeComponentFile, which returns a file still open, so the
 * test has to close it. A lookup in the current resource file needs that file made current first
 * and the previous one put back afterwards.
 */
#include "app/shell/PlatformServices.h"

#include "framework/core/DoubleByteScript.h"
#include "platform/native/NativeProcess.h"
#include "platform/toolbox/TbDebug.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace PlatformServicesTest_local {

namespace {

namespace fs = std::filesystem;

// Writes a length byte followed by the text, so "D" becomes 01 44. The buffer needs one byte more
// than the text, 256 at the longest, and gets no terminator.
void ToPascal(const std::string& text, unsigned char* out)
{
    // A length byte holds at most 255. A failed ASSERT returns from this helper only: the buffer
    // stays unwritten and the calling test goes on.
    ASSERT_LE(text.size(), 255u);
    out[0] = uint8_t(text.size());
    std::memcpy(out + 1, text.data(), text.size());
}

// Takes the length from byte 0, so bytes left behind by an earlier, longer value are not read.
std::string FromPascal(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// A folder of its own under the test's working folder, named after the
// test (tests run side by side in separate processes), removed afterwards.
class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is made absolute because the volume tests need one that begins at a root; a
        // relative path names no volume.
        fFolder = fs::absolute(std::string("platform-services-scratch-")
            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short leaves its folder behind, and old files would upset the
        // listings and the copy checks.
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
    }
    void TearDown() override
    {
        // With an error code these calls do not throw, so the many tests that make no locked.txt
        // pass through here quietly.
        std::error_code ignored;
        // If the lock test stops at an ASSERT between locking and unlocking, the file is still
        // locked here, so its owner gets full rights back before the folder is removed.
        fs::permissions(fFolder / "locked.txt", fs::perms::owner_all, ignored);
        fs::remove_all(fFolder, ignored);
    }

    // An empty name gives the folder itself with a trailing slash, which the disk space and date
    // tests use.
    std::string PathOf(const std::string& name) const { return (fFolder / name).string(); }
    void Write(const std::string& name, const std::string& text) const
    {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the next call looks at it.
        std::ofstream(PathOf(name), std::ios::binary) << text;
    }
    // A missing file reads as an empty string, so tests that care whether a file exists ask
    // fs::exists as well.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The native path as the Pascal string the services take.
    const unsigned char* P(const std::string& name)
    {
        // Each call gets a buffer of its own, so two P() calls in one argument list do not
        // overwrite each other. When the outer vector grows it moves the inner ones without moving
        // their bytes, so pointers handed out earlier hold until the fixture goes.
        fBuffers.emplace_back(256);
        ToPascal(PathOf(name), fBuffers.back().data());
        return fBuffers.back().data();
    }

    fs::path fFolder;
    std::vector<std::vector<unsigned char>> fBuffers;
};

} // namespace

// --- the system's classification ---

TEST(PlatformServices, ClassifiesVersionValues)
{
    // The top bit separates the families and the low byte is the major version: 0x80000004 is 9x,
    // the same bit with 3 is Win32s, and without the bit it is NT.
    struct Case {
        uint32_t value;
        uint8_t is9x, isNT, isVersion4, isWin32s, isFullWin32;
    };
    const Case cases[] = {
        {0x80000004, 1, 0, 1, 0, 1},   // the 9x family
        {0x80000003, 0, 0, 0, 1, 0},   // Win32s
        {0x00000005, 0, 1, 1, 0, 1},   // NT 5
        {0x00000003, 0, 1, 0, 0, 1},   // NT 3.51
    };
    for (const Case& c : cases) {
        const WindowsVersionFlags flags = ClassifyWindowsVersion(c.value);
        EXPECT_EQ(flags.is9x, c.is9x) << std::hex << c.value;
        EXPECT_EQ(flags.isNT, c.isNT) << std::hex << c.value;
        EXPECT_EQ(flags.isVersion4, c.isVersion4) << std::hex << c.value;
        EXPECT_EQ(flags.isWin32s, c.isWin32s) << std::hex << c.value;
        EXPECT_EQ(flags.isFullWin32, c.isFullWin32) << std::hex << c.value;
    }
    // From here the running system is asked. It has to count as NT, and so not as Win32s, while
    // the screen sizes depend on the machine and need only be positive.
    EXPECT_EQ(DetectWindowsVersion(), 0);
    EXPECT_EQ(CurrentWindowsVersionFlags().isNT, 1);
    EXPECT_FALSE(IsWin32s());
    EXPECT_TRUE(CanCreateDisplayContexts());
    EXPECT_GT(GetScreenFullHeight(), 0);
    EXPECT_GT(GetScreenFullWidth(), 0);
}

TEST(PlatformServices, SystemColorsKeepBothForms)
{
    // Fills the table that SystemColors() hands out, so it comes before any reading.
    LoadSystemColors();
    const SystemColorTable& colors = SystemColors();
    // The classic "Windows Standard" button face, 0xD4D0C8; each byte times 257.
    EXPECT_EQ(colors.buttonFace, 0x00C8D0D4u);
    // The packed form has red in its lowest byte, so 0x00C8D0D4 is red D4, green D0, blue C8.
    // Times 257 repeats a byte, D4 becoming D4D4, which lets FF reach the full FFFF.
    EXPECT_EQ(colors.buttonFaceRGB.red, 0xD4 * 257);
    EXPECT_EQ(colors.buttonFaceRGB.blue, 0xC8 * 257);
    EXPECT_EQ(colors.buttonTextRGB.green, 0);
    EXPECT_EQ(colors.buttonHighlightRGB.blue, 0xFFFF);
    EXPECT_NE(colors.tooltipBackgroundRGB.red, 0);   // kept: this system counts as version 4 or later
}

// --- names and strings ---

TEST(PlatformServices, CStringToPascalConvertsAndCuts)
{
    unsigned char out[256];
    // The input is UTF-8, five bytes for four characters; the length byte counts what is left
    // after conversion, hence 4.
    CStringToPascal("caf\xC3\xA9", out);
    ASSERT_EQ(out[0], 4);
    EXPECT_EQ(out[4], 0x8E);   // é in the Mac character set
    const std::string longName(300, 'n');
    CStringToPascal(longName.c_str(), out);
    EXPECT_EQ(out[0], 255);
    // The buffer still holds the 255-character name, so this also shows that null overwrites the
    // old length.
    CStringToPascal(nullptr, out);
    EXPECT_EQ(out[0], 0);
}

TEST(PlatformServices, ZStrToPStrInPlaceKeepsAtMost255)
{
    char buffer[400] = "abc";
    // The length byte takes the place of the first character and the text moves up by one, into
    // the room its terminator had.
    ZStrToPStrInPlace(buffer);
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(std::string(buffer + 1, 3), "abc");
    std::memset(buffer, 'x', 300);
    buffer[300] = '\0';
    ZStrToPStrInPlace(buffer);
    // Where char is signed, a length of 255 would read as -1, hence the cast.
    EXPECT_EQ(uint8_t(buffer[0]), 255);
    EXPECT_EQ(buffer[255], 'x');
}

TEST(PlatformServices, NamesAndFoldersAreAnswered)
{
    unsigned char out[256];
    // Computer and user names differ by machine, so only their presence is checked.
    GetComputerNamePStr(out);
    EXPECT_GT(out[0], 0);
    GetUserNamePStr(out);
    EXPECT_GT(out[0], 0);
    GetProgramPath(out);
    ASSERT_GT(out[0], 0);
    EXPECT_EQ(out[1], '/');
    // Sets ProgramFileName, which the next line reads. The expected value is the name of the test
    // executable, so renaming that program means changing it here.
    StoreProgramFileName(0);
    EXPECT_EQ(FromPascal(ProgramFileName), "kq_app_shell_tests");
    GetTempFolderPath(out);
    ASSERT_GT(out[0], 0);
    // The length is also the index of the last character: "/tmp/" has length 5 and its final slash
    // is at out[5].
    EXPECT_EQ(out[out[0]], '/');
}

TEST_F(ScratchFolderTest, ResolveShellPathMarksFoldersAndRefusesWhatDoesNotFit)
{
    Write("file.txt", "x");
    fs::create_directories(fFolder / "sub");
    char out[4096];
    // The canonical form has links and ".." resolved and ends without a slash; the one added is
    // the mark the service puts on folders.
    const std::string folder = fs::canonical(fFolder).string() + "/";
    EXPECT_EQ(ResolveShellPath(PathOf("sub/..").c_str(), out, int32_t(sizeof out)),
        int32_t(folder.size()));
    EXPECT_EQ(std::string(out), folder);
    // The buffer still holds the folder from the call before, so the empty string afterwards shows
    // that a failure clears it.
    EXPECT_EQ(ResolveShellPath(PathOf("missing").c_str(), out, int32_t(sizeof out)), 0);
    EXPECT_EQ(out[0], '\0');
    // Five bytes cannot hold the absolute path, and the answer is then 0 and an empty string, not
    // a cut path.
    EXPECT_EQ(ResolveShellPath(PathOf("file.txt").c_str(), out, 5), 0);
    EXPECT_EQ(out[0], '\0');
}

// --- volumes ---

TEST_F(ScratchFolderTest, VolumesAreFoundByTheirMountPoint)
{
    unsigned char path[256];
    // Neither part of this path exists, so the volume has to be found from the folders above it.
    ToPascal(PathOf("not-yet/deeper"), path);
    // On success the path is replaced by the root of its volume, which is why it is filled again
    // before the disk space is asked for.
    ASSERT_TRUE(DriveExists(path));
    const std::string root = FromPascal(path);
    EXPECT_EQ(root.back(), '/');
    // Searching backwards from position 0 can match only at the start, so this tests that the path
    // begins with the root.
    EXPECT_EQ(PathOf("x").rfind(root, 0), 0u) << root;

    ToPascal(PathOf(""), path);
    double total = 0;
    double available = 0;
    EXPECT_EQ(GetDiskSpace(path, &total, &available), 0);
    EXPECT_GT(total, 0);
    EXPECT_LE(available, total);

    // A relative path names no volume.
    ToPascal("D", path);
    EXPECT_FALSE(DriveExists(path));
    EXPECT_EQ(FromPascal(path), "D");
    // The total was positive after the call above, so the zero below shows that a failure resets
    // it.
    EXPECT_EQ(GetDiskSpace(path, &total, &available), -35);
    EXPECT_EQ(total, 0);
}

// --- file listing ---

TEST_F(ScratchFolderTest, FindEntriesByKindWithTheSpecialFolders)
{
    Write("a.txt", "1");
    Write("b.txt", "2");
    Write("README", "3");
    unsigned char name[256];
    int32_t search = 0;
    uint8_t found = 9;

    // Only files here: no folder among the text files.
    EXPECT_EQ(FindFirstEntry(P("*.txt"), name, 1, &search, &found), 0);
    // The third argument picks folders (1) or files (0). A pattern that matches only the other
    // kind still returns 0 with found cleared, while one that matches nothing at all gives -43, as
    // at the end of this test.
    EXPECT_EQ(found, 0);

    // "." and ".." are the folders of every listing that matches them.
    ASSERT_EQ(FindFirstEntry(P("*"), name, 1, &search, &found), 0);
    ASSERT_EQ(found, 1);
    EXPECT_EQ(FromPascal(name), ".");
    ASSERT_TRUE(FindNextEntry(search, name, 1));
    EXPECT_EQ(FromPascal(name), "..");
    EXPECT_FALSE(FindNextEntry(search, name, 1));
    EXPECT_FALSE(FindNextEntry(search, name, 1)) << "the search is closed";

    // "*.*" also takes names without a dot; files only.
    std::vector<std::string> files;
    ASSERT_EQ(FindFirstEntry(P("*.*"), name, 0, &search, &found), 0);
    ASSERT_EQ(found, 1);
    // The first name already came with FindFirstEntry, so it is stored before the next one is
    // asked for.
    do
        files.push_back(FromPascal(name));
    while (FindNextEntry(search, name, 0));
    // The order of a listing is not fixed, so it is sorted; by byte value capitals come before
    // small letters.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"README", "a.txt", "b.txt"}));

    ASSERT_EQ(FindFirstEntry(P("?.txt"), name, 0, &search, &found), 0);
    EXPECT_EQ(found, 1);
    // One match, of a.txt and b.txt, is still unread, so this search has not ended by itself and
    // is closed by hand.
    CloseEntrySearch(search);

    EXPECT_EQ(FindFirstEntry(P("*.doc"), name, 0, &search, &found), -43);
    EXPECT_EQ(FindFirstEntry(P("missing/*"), name, 0, &search, &found), -43);
}

// --- sizes, dates and marks ---

TEST_F(ScratchFolderTest, SizesPassFourGigabytes)
{
    Write("big.bin", "");
    fs::resize_file(PathOf("big.bin"), 5368709120ull);   // sparse
    // 5368709120 is 5 times 2^30. Kept in 32 bits it would come out as 1073741824; a double holds
    // whole numbers exactly up to 2^53.
    double size = 0;
    EXPECT_EQ(GetFileSizeByPath(P("big.bin"), &size), 0);
    EXPECT_EQ(size, 5368709120.0);
    EXPECT_EQ(GetFileSizeByPath(P("missing"), &size), -43);
}

TEST_F(ScratchFolderTest, DatesRoundTripInLocalTime)
{
    Write("dated.txt", "x");
    const DateTimeRecord created{2001, 2, 3, 4, 5, 6};
    // Month, day, hour, minute and second all differ, so two fields exchanged on the way would
    // show.
    const DateTimeRecord modified{2020, 7, 14, 15, 16, 17};
    ASSERT_EQ(SetFileDates(P("dated.txt"), created, modified), 0);
    DateTimeRecord readCreated;
    DateTimeRecord readModified;
    ASSERT_EQ(GetFileDates(P("dated.txt"), &readCreated, &readModified), 0);
    EXPECT_EQ(readModified.year, 2020);
    EXPECT_EQ(readModified.month, 7);
    EXPECT_EQ(readModified.day, 14);
    EXPECT_EQ(readModified.hour, 15);
    EXPECT_EQ(readModified.minute, 16);
    EXPECT_EQ(readModified.second, 17);

    // April has 30 days. The file exists, so -50 comes from the date and not from the path.
    const DateTimeRecord april31{2020, 4, 31, 0, 0, 0};
    EXPECT_EQ(SetFileDates(P("dated.txt"), created, april31), -50);
    EXPECT_EQ(SetFileDates(P("missing"), created, modified), -43);
    EXPECT_EQ(SetFileDates(P(""), created, modified), -43) << "a folder is not a file";
    EXPECT_EQ(GetFileDates(P("missing"), &readCreated, &readModified), -43);
}

TEST_F(ScratchFolderTest, LockedAndInvisibleMarks)
{
    Write("locked.txt", "x");
    Write(".dotted", "x");
    // Starting at 9, neither 0 nor 1, shows up a call that returns success without writing its
    // answers.
    uint8_t locked = 9;
    uint8_t invisible = 9;
    ASSERT_EQ(GetFileLockAndVisibility(P("locked.txt"), &locked, &invisible), 0);
    EXPECT_EQ(locked, 0);
    EXPECT_EQ(invisible, 0);
    ASSERT_EQ(SetFileLocked(P("locked.txt"), true), 0);
    ASSERT_EQ(GetFileLockAndVisibility(P("locked.txt"), &locked, &invisible), 0);
    EXPECT_EQ(locked, 1);
    ASSERT_EQ(SetFileLocked(P("locked.txt"), false), 0);
    ASSERT_EQ(GetFileLockAndVisibility(P("locked.txt"), &locked, &invisible), 0);
    EXPECT_EQ(locked, 0);

    // The leading dot alone makes the file invisible; no mark was set on it.
    ASSERT_EQ(GetFileLockAndVisibility(P(".dotted"), &locked, &invisible), 0);
    EXPECT_EQ(invisible, 1);
    // Where the volume keeps extended attributes the mark comes and goes.
    EXPECT_EQ(SetFileInvisible(P("locked.txt"), true), 0);
    ASSERT_EQ(GetFileLockAndVisibility(P("locked.txt"), &locked, &invisible), 0);
    // Setting the mark has to return 0 even where the volume cannot keep it; the file then still
    // reads as visible and there is nothing to take back.
    if (invisible == 1) {
        EXPECT_EQ(SetFileInvisible(P("locked.txt"), false), 0);
        ASSERT_EQ(GetFileLockAndVisibility(P("locked.txt"), &locked, &invisible), 0);
        EXPECT_EQ(invisible, 0);
    }
    EXPECT_EQ(GetFileLockAndVisibility(P("missing"), &locked, &invisible), -43);
    EXPECT_EQ(SetFileLocked(P("missing"), true), -43);
}

// --- copy and move ---

TEST_F(ScratchFolderTest, CopyAndMoveNeverReplaceUnasked)
{
    Write("source.txt", "new");
    Write("target.txt", "old");
    // An existing target gives the same -43 as a missing source, so the contents are read to show
    // that nothing was replaced.
    EXPECT_EQ(CopyFileByPath(P("source.txt"), P("target.txt"), 0), -43);
    EXPECT_EQ(Read("target.txt"), "old");
    EXPECT_EQ(CopyFileByPath(P("source.txt"), P("target.txt"), 1), 0);
    EXPECT_EQ(Read("target.txt"), "new");
    EXPECT_EQ(CopyFileByPath(P("source.txt"), P("fresh.txt"), 0), 0);
    EXPECT_EQ(Read("fresh.txt"), "new");
    EXPECT_EQ(CopyFileByPath(P("missing"), P("other.txt"), 1), -43);
    EXPECT_FALSE(fs::exists(PathOf("other.txt")));

    // A move has no argument for replacing. The refused one has to leave fresh.txt in place, since
    // the next move uses it.
    EXPECT_EQ(MoveFileByPath(P("fresh.txt"), P("target.txt")), -43);
    EXPECT_EQ(Read("target.txt"), "new");
    EXPECT_EQ(MoveFileByPath(P("fresh.txt"), P("moved.txt")), 0);
    EXPECT_FALSE(fs::exists(PathOf("fresh.txt")));
    EXPECT_EQ(Read("moved.txt"), "new");

    // Nothing of a copy's temporary file stays behind.
    for (const auto& entry : fs::directory_iterator(fFolder))
        EXPECT_EQ(entry.path().filename().string().find(".kqcopy"), std::string::npos);
}

// --- libraries ---

TEST(PlatformServices, MissingLibrariesLoadAsNull)
{
    EXPECT_EQ(LoadLibraryQuiet("/nonexistent/library.so"), nullptr);
    EXPECT_EQ(LoadLibraryQuiet(""), nullptr);
    // The first byte is the length, 6 for "/no.so"; the escape ends at the slash because that is
    // no hex digit.
    EXPECT_EQ(LoadLibraryPStr(reinterpret_cast<const unsigned char*>("\x06/no.so")), nullptr);
    EXPECT_EQ(GetLibraryProc(nullptr, "entry"), nullptr);
}

// --- companion resource files and components ---

namespace {

struct Record {
    uint32_t type;
    int16_t id;
    std::vector<uint8_t> data;
};

// The high byte comes first whatever the machine's own order: Signature(10) is 00 0A.
std::vector<uint8_t> Signature(uint16_t id)
{
    return {uint8_t(id >> 8), uint8_t(id)};
}

// A Pascal name followed directly by the version, high byte first: IdRecord("A", 3) is 01 41 00
// 03.
std::vector<uint8_t> IdRecord(const char* name, uint16_t version)
{
    std::vector<uint8_t> data{uint8_t(std::strlen(name))};
    data.insert(data.end(), name, name + std::strlen(name));
    data.push_back(uint8_t(version >> 8));
    data.push_back(uint8_t(version));
    return data;
}

// Builds the file anew from the given records and returns it open; the caller checks the number
// and closes the file.
int16_t MakeComponentFile(const std::string& path, const std::vector<Record>& records)
{
    std::filesystem::remove(path);
    TbCreateResFile(path.c_str());
    const int16_t refNum = TbOpenResFile(path.c_str());
    const int16_t previous = TbCurResFile();
    // A resource is added to the current file, so the new one has to be current before the loop.
    TbUseResFile(refNum);
    for (const Record& record : records) {
        Handle data = TbNewHandle(int32_t(record.data.size()));
        std::memcpy(*data, record.data.data(), record.data.size());
        TbAddResource(data, record.type, record.id, reinterpret_cast<const unsigned char*>(""));
    }
    TbUpdateResFile(refNum);
    TbUseResFile(previous);
    return refNum;
}

} // namespace

TEST_F(ScratchFolderTest, ComponentVersionsAreCompared)
{
    struct Case {
        const char* what;
        std::vector<Record> a;
        std::vector<Record> b;
        int16_t expected;
    };
    // A is component 10 at version 3 and B is component 20 at version 2. The record under a file's
    // own number gives its own version; one under another number gives the version it needs of
    // that component.
    const Record sigA{kComponentSignatureType, 0, Signature(10)};
    const Record sigB{kComponentSignatureType, 0, Signature(20)};
    const Record ownA{kComponentIdType, 10, IdRecord("A", 3)};
    const Record ownB{kComponentIdType, 20, IdRecord("B", 2)};
    // With B at version 2, a need for 2 passes and a need for 5 gives -2; with A at 3, B's need
    // for 4 gives -3. Only the first file has to record the other: B may lack A, but A without B
    // gives -1.
    const Case cases[] = {
        {"each needs no newer other", {sigA, ownA, {kComponentIdType, 20, IdRecord("B", 2)}},
            {sigB, ownB, {kComponentIdType, 10, IdRecord("A", 3)}}, 0},
        {"B records no A", {sigA, ownA, {kComponentIdType, 20, IdRecord("B", 1)}}, {sigB, ownB}, 0},
        {"A needs a newer B", {sigA, ownA, {kComponentIdType, 20, IdRecord("B", 5)}}, {sigB, ownB}, -2},
        {"B needs a newer A", {sigA, ownA, {kComponentIdType, 20, IdRecord("B", 2)}},
            {sigB, ownB, {kComponentIdType, 10, IdRecord("A", 4)}}, -3},
        {"A records no B", {sigA, ownA}, {sigB, ownB}, -1},
        {"the same component", {sigA, ownA}, {sigA, ownA}, -1},
        {"A without its signature", {ownA}, {sigB, ownB}, -4},
        {"B's own record too short", {sigA, ownA}, {sigB, {kComponentIdType, 20, {1, 'B', 0}}}, -5},
    };
    int n = 0;
    for (const Case& c : cases) {
        const int16_t a = MakeComponentFile(PathOf("a" + std::to_string(n) + ".RSR"), c.a);
        const int16_t b = MakeComponentFile(PathOf("b" + std::to_string(n) + ".RSR"), c.b);
        ++n;
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        EXPECT_EQ(CompareComponentVersions(a, b), c.expected) << c.what;
        // A file compared with itself counts as the same component, -1. Without a signature that
        // is not reached, and -1 - 3 makes the expected -4.
        EXPECT_EQ(CompareComponentVersions(a, a), -1 + (c.expected == -4 ? -3 : 0)) << c.what;
        TbCloseResFile(a);
        TbCloseResFile(b);
    }
}

TEST_F(ScratchFolderTest, CompanionResourceFilesOpenBesideTheProgram)
{
    // A bare name is looked for in the program's folder.
    const std::string besideProgram = NativeProgramFolder() + "KqCompanionTest.RSR";
    const int16_t made = MakeComponentFile(besideProgram, {{kComponentSignatureType, 0, Signature(7)}});
    ASSERT_GE(made, 0);
    // Closed again so that the call below has to find and open the file by its name.
    TbCloseResFile(made);
    unsigned char name[256];
    // The library's name leads to the resource file beside it: the .dll ending gives way to .RSR.
    ToPascal("KqCompanionTest.dll", name);
    const int16_t refNum = OpenCompanionResourceFile(name);
    ASSERT_GE(refNum, 0);
    uint16_t word = 0;
    EXPECT_EQ(ReadComponentWord(refNum, kComponentSignatureType, 0, &word), 0);
    EXPECT_EQ(word, 7);
    EXPECT_EQ(ReadComponentWord(refNum, kComponentIdType, 7, &word), kTbResNotFound);
    TbCloseResFile(refNum);
    // This file lies outside the scratch folder, so TearDown would not remove it.
    fs::remove(besideProgram);

    ToPascal("KqMissingCompanion.dll", name);
    EXPECT_EQ(OpenCompanionResourceFile(name), -1);
    ToPascal(std::string(64, 'n'), name);
    EXPECT_EQ(OpenCompanionResourceFile(name), -1);
}

TEST_F(ScratchFolderTest, IndexedStringsComeOutAsNativeText)
{
    // 'STR#' 30000: a count, then Pascal strings in the Mac character set.
    const std::vector<uint8_t> list{0, 2, 4, 'c', 'a', 'f', 0x8E, 2, 'o', 'k'};
    const int16_t refNum = MakeComponentFile(PathOf("strings.rsr"), {{FourCC("STR#"), 30000, list}});
    ASSERT_GE(refNum, 0);
    const int16_t previous = TbCurResFile();
    // The string list is looked up through the current resource file. Items count from 1.
    TbUseResFile(refNum);
    char out[64];
    GetIndCString(out, int32_t(sizeof out), 30000, 1);
    EXPECT_EQ(std::string(out), "caf\xC3\xA9");
    // Four bytes leave room for three and the terminator, while the whole text takes five in
    // UTF-8.
    GetIndCString(out, 4, 30000, 1);
    EXPECT_EQ(std::string(out), "caf") << "cut to the buffer, never inside a character";
    GetIndCString(out, int32_t(sizeof out), 30000, 3);
    EXPECT_EQ(std::string(out), "") << "no such item";
    // The flag is global to the program, so it is put back for the tests that run after this one.
    const int16_t savedFlag = DoubleByteScriptFlag;
    DoubleByteScriptFlag = 1;
    GetIndCString(out, int32_t(sizeof out), 30000, 1);
    EXPECT_EQ(std::string(out), "caf\x8E") << "double-byte text passes as it is";
    DoubleByteScriptFlag = savedFlag;
    TbUseResFile(previous);
    TbCloseResFile(refNum);
}

} // namespace PlatformServicesTest_local
