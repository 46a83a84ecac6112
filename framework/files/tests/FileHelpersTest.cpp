// File helpers: the retry of reads and writes after an input/output error,
// growing files with zeros, big-endian numbers, the writability test, file
// names and paths.
#include "framework/files/FileHelpers.h"

#include "framework/core/HandleHelpers.h"
#include "platform/toolbox/TbFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace FileHelpersTest_local {

namespace {

namespace fs = std::filesystem;

std::string Str(const unsigned char* pstr)
{
    return std::string(reinterpret_cast<const char*>(pstr + 1), pstr[0]);
}

// The length is cut to one byte but the copy is not, so text must be at most 255 bytes and out at
// least one byte larger than text.
void PStr(unsigned char* out, const std::string& text)
{
    out[0] = uint8_t(text.size());
    std::memcpy(out + 1, text.data(), text.size());
}

// A scripted transfer routine: the first failures calls answer the error
// without moving data; later calls go to the toolbox.
struct Script {
    int failures = 0;
    OSErr error = kTbIOErr;
    std::vector<int32_t> counts;     // bytes asked at each call
};
// Global because the transfer routines are plain functions with no context argument. SetUp resets
// it, and the tests that loop over rows reset it again for each row.
Script sScript;

// Notes the count before failing and then sets it to 0, so a retry has to bring back the original
// count itself; a second 4 in counts shows that it did.
OSErr ScriptedWrite(int16_t file, int32_t* count, void* buffer)
{
    sScript.counts.push_back(*count);
    if (sScript.failures > 0) {
        --sScript.failures;
        *count = 0;
        return sScript.error;
    }
    return TbFSWrite(file, count, buffer);
}

OSErr ScriptedRead(int16_t file, int32_t* count, void* buffer)
{
    sScript.counts.push_back(*count);
    if (sScript.failures > 0) {
        --sScript.failures;
        (void)TbSetFPos(file, kTbFromMark, 1);     // a failed read may move the mark
        *count = 0;
        return sScript.error;
    }
    return TbFSRead(file, count, buffer);
}

class FileHelpersTest : public testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("kq-filehelpers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(fFolder);
        sScript = Script{};
    }
    void TearDown() override
    {
        // Nonzero means a file is still open. A test that closes this file itself has to set fRef
        // to 0, or it would be closed twice.
        if (fRef != 0) {
            EXPECT_EQ(TbFSClose(fRef), 0);
        }
        // A global switch that one test turns on; left set, it would change how later tests get
        // file lengths.
        gFileLengthBySeeking = 0;
        fs::remove_all(fFolder);
    }

    std::string PathOf(const std::string& name) const { return (fFolder / name).string(); }

    int16_t OpenWith(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is destroyed at the end of the statement, so the bytes are in the
        // file before it is opened below. fRef holds one file at a time.
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
        EXPECT_EQ(TbOpenFileByPath(PathOf(name).c_str(), kTbPermReadWrite, &fRef), kTbNoErr);
        return fRef;
    }

    std::string Contents(const std::string& name) const
    {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path fFolder;
    int16_t fRef = 0;
};

// Starts at mark 2 with one failure: the first call moves nothing, the second writes four bytes
// from mark 2 again, giving 01, abcd, 6789. The counter outlives a test, so only its rise by one
// is checked.
TEST_F(FileHelpersTest, WriteRetriedOnceAfterAnIOErrorFromItsStart)
{
    int16_t ref = OpenWith("f", "0123456789");
    sScript.failures = 1;
    int32_t before = gFileRetryCount;
    ASSERT_EQ(SetFilePosKeepErr(2, ref), kTbNoErr);
    int32_t count = 4;
    EXPECT_EQ(WriteFileRetryWith({nullptr, ScriptedWrite}, "abcd", &count, ref), kTbNoErr);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(LastToolboxError, kTbNoErr);
    EXPECT_EQ(gFileRetryCount, before + 1);
    EXPECT_EQ(sScript.counts, (std::vector<int32_t>{4, 4}));
    EXPECT_EQ(Contents("f"), "01abcd6789");
}

// The first row fails twice and stops after two calls; disk full ends after one. The retry counter
// stays put in all three rows, even after the failed retry, while the test above sees it rise
// after a successful one.
TEST_F(FileHelpersTest, OnlyIOErrorsAreRetriedAndOnlyOnce)
{
    struct Row {
        int failures;
        OSErr error;
        OSErr result;
        size_t calls;
    };
    const Row rows[] = {
        {2, kTbIOErr, kTbIOErr, 2},
        {1, kTbDiskFullErr, kTbDiskFullErr, 1},
        {0, kTbIOErr, kTbNoErr, 1},
    };
    int16_t ref = OpenWith("f", "0123456789");
    for (const Row& row : rows) {
        sScript = Script{row.failures, row.error, {}};
        EXPECT_EQ(SetFilePosKeepErr(0, ref), 0);
        char buffer[4] = {};
        int32_t count = 4;
        int32_t before = gFileRetryCount;
        EXPECT_EQ(ReadFileRetryWith({ScriptedRead, nullptr}, buffer, &count, ref), row.result) << row.failures << " " << row.error;
        EXPECT_EQ(LastToolboxError, row.result);
        EXPECT_EQ(sScript.counts.size(), row.calls);
        EXPECT_EQ(gFileRetryCount, before);
    }
    int32_t zero = 0;
    EXPECT_EQ(WriteFileRetry("x", &zero, ref), kTbNoErr);
}

TEST_F(FileHelpersTest, GrowingWithZerosWritesWholeBlocksThenCuts)
{
    struct Row {
        int32_t from;
        int32_t to;
        std::vector<int32_t> writes;
        bool cached;
    };
    // Growth is rounded up to 512-byte blocks and then cut: 1000 to 2500 needs 1500 bytes, so 1536
    // are written in one call, up to 2536, and the end is set back to 2500. Shrinking from 3000 to
    // 10 writes nothing.
    const Row rows[] = {
        {1000, 1100, {512}, false},
        {1000, 2500, {1536}, false},
        {1000, 2500, {1536}, true},
        {3000, 10, {}, false},
    };
    for (const Row& row : rows) {
        int16_t ref = OpenWith("g", std::string(size_t(row.from), 'x'));
        sScript = Script{};
        OSErr err = SetFileLengthZeroFilledWith({nullptr, ScriptedWrite}, ref, row.to, row.cached);
        EXPECT_EQ(err, kTbNoErr) << row.to;
        EXPECT_EQ(sScript.counts, row.writes) << row.from << " -> " << row.to;
        int32_t length = 0;
        EXPECT_EQ(GetFileLength(ref, &length), kTbNoErr);
        EXPECT_EQ(length, row.to);
        std::string bytes = Contents("g");
        if (row.to > row.from) {
            EXPECT_EQ(bytes.substr(size_t(row.from)), std::string(size_t(row.to - row.from), '\0'));
        }
        // Closed here because the next row makes g afresh and overwrites fRef; zeroing it keeps
        // TearDown from closing the file again.
        EXPECT_EQ(TbFSClose(ref), 0);
        fRef = 0;
    }
}

TEST_F(FileHelpersTest, NumbersAreWrittenBigEndianUnlessNative)
{
    int16_t ref = OpenWith("n", "");
    EXPECT_EQ(WriteLongRetry(0x01020304, ref, false), kTbNoErr);
    EXPECT_EQ(WriteShortRetry(0x0506, ref, false), kTbNoErr);
    // With true the number keeps the machine's own order, so 0x0708 is stored as 08 07. The
    // expected bytes assume a little-endian machine.
    EXPECT_EQ(WriteShortRetry(0x0708, ref, true), kTbNoErr);
    EXPECT_EQ(Contents("n"), std::string("\x01\x02\x03\x04\x05\x06\x08\x07", 8));
}

// Finding the length by seeking moves the mark, so it has to be put back: both ways must report 8
// and leave the mark at 3.
TEST_F(FileHelpersTest, LengthByAskingOrBySeekingKeepsTheMark)
{
    int16_t ref = OpenWith("l", "abcdefgh");
    EXPECT_EQ(SetFilePosKeepErr(3, ref), 0);
    for (uint8_t seeking : {0, 1}) {
        gFileLengthBySeeking = seeking;
        int32_t length = 0;
        EXPECT_EQ(GetFileLength(ref, &length), kTbNoErr);
        EXPECT_EQ(length, 8);
        int32_t mark = 0;
        EXPECT_EQ(GetFilePos(ref, &mark), 0);
        EXPECT_EQ(mark, 3);
    }
}

TEST_F(FileHelpersTest, WritabilityTestLeavesTheFileAsItWas)
{
    std::ofstream(PathOf("w"), std::ios::binary) << "content";
    TbFSSpec spec{};
    ASSERT_EQ(TbNativePathToFSSpec(PathOf("w").c_str(), &spec), kTbNoErr);
    EXPECT_FALSE(FileIsNotWritable(&spec, false));
    EXPECT_EQ(Contents("w"), "content");
    EXPECT_TRUE(FileIsNotWritable(&spec, true)) << "w.RSR does not exist";
    TbFSSpec missing{};
    // Making a specification for a file that does not exist gives no error; only the writability
    // test turns it down.
    EXPECT_EQ(TbNativePathToFSSpec(PathOf("missing").c_str(), &missing), 0);
    EXPECT_TRUE(FileIsNotWritable(&missing, false));
    int16_t ref = 0;
    ASSERT_EQ(TbOpenFileByPath(PathOf("w").c_str(), kTbPermReadWrite, &ref), kTbNoErr);
    EXPECT_TRUE(FileIsNotWritable(&spec, false)) << "another writer holds it";
    EXPECT_EQ(TbFSClose(ref), 0);

    unsigned char full[256];
    PStr(full, PathOf("w"));
    int16_t opened = OpenFileRW(full, kTbRootVolume);
    EXPECT_NE(opened, 0);
    EXPECT_EQ(LastToolboxError, kTbNoErr);
    EXPECT_EQ(CloseFileKeepErr(opened), 0);
}

TEST_F(FileHelpersTest, FileNameExtensions)
{
    struct Row {
        std::string name;
        const char* extension;
        std::string expected;
    };
    // The long rows test the 255-byte limit of a Pascal string: 252 + 4 is 256, so the name stays
    // unchanged; 251 + 4 just fits; in the last row .ab goes first, leaving 250 + 4.
    const Row rows[] = {
        {"report.txt", "csv", "report.csv"},
        {"archive", "csv", "archive.csv"},
        {"a.b.c", "RSR", "a.b.RSR"},
        {"data.xlsx", "RSR", "data.xlsx.RSR"},     // a dot five from the end is no extension
        {"x.", "RSR", "x.RSR"},
        {std::string(252, 'n'), "csv", std::string(252, 'n')},
        {std::string(251, 'n'), "csv", std::string(251, 'n') + ".csv"},
        {std::string(250, 'n') + ".ab", "csv", std::string(250, 'n') + ".csv"},
    };
    for (const Row& row : rows) {
        unsigned char name[256];
        PStr(name, row.name);
        SetFileNameExtension(name, row.extension);
        EXPECT_EQ(Str(name), row.expected) << row.name.substr(0, 20);
    }
}

TEST_F(FileHelpersTest, SafeFileNames)
{
    struct Row {
        std::string name;
        std::string base;
        std::string full;
    };
    // Unfit characters, spaces included, become underscores one for one. An extension is cut to
    // three characters, so .longext becomes .lon, and a name of 100 characters is cut to 79.
    const Row rows[] = {
        {"a:b*c.txt", "a_b_c", "a_b_c.txt"},
        {".settings", ".setting", ".set"},
        {"my file?.longext", "my_file_", "my_file_.lon"},
        {"back\\slash/x", "back_slash_x", "back_slash_x"},
        {std::string(100, 'q'), std::string(79, 'q'), std::string(79, 'q')},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        unsigned char name[256], out[256];
        PStr(name, row.name);
        MakeSafeFileBaseName(name, out);
        EXPECT_EQ(Str(out), row.base) << row.name;
        MakeSafeFileName(name, out);
        EXPECT_EQ(Str(out), row.full) << row.name;
    }
}

TEST_F(FileHelpersTest, MacAndNativeNamesConvertBothWaysInPlace)
{
    unsigned char name[256];
    PStr(name, "caf\x8E \xA5");               // Mac Roman e-acute and bullet
    // Source and target are the same buffer although the length changes: six Mac Roman bytes
    // become nine in UTF-8, as e-acute takes two and the bullet three.
    PStrMacToNative(name, name);
    EXPECT_EQ(Str(name), "caf\xC3\xA9 \xE2\x80\xA2");
    PStrNativeToMac(name, name);
    EXPECT_EQ(Str(name), "caf\x8E \xA5");
    PStr(name, "\xE4\xB8\xAD!");              // a character Mac Roman lacks
    PStrNativeToMac(name, name);
    EXPECT_EQ(Str(name), "?!");
    PStr(name, std::string(200, '\x8E'));     // grows past 255 bytes: cut at a character
    PStrMacToNative(name, name);
    // 200 characters of two bytes need 400. 255 is odd, so 127 whole characters, 254 bytes, are
    // kept.
    EXPECT_EQ(name[0], 254);
}

TEST_F(FileHelpersTest, PathsOfSpecifications)
{
    fs::create_directories(fFolder / "base" / "sub");
    std::ofstream(PathOf("base/sub/file")) << "x";
    TbFSSpec file{}, base{}, other{};
    ASSERT_EQ(TbNativePathToFSSpec(PathOf("base/sub/file").c_str(), &file), kTbNoErr);
    ASSERT_EQ(TbNativePathToFSSpec(PathOf("base").c_str(), &base), kTbNoErr);
    // The name ba begins the name base, but the folder does not hold the file; comparing bare path
    // strings without regard to the slash would take it for a parent.
    fs::create_directories(fFolder / "ba");
    ASSERT_EQ(TbNativePathToFSSpec(PathOf("ba").c_str(), &other), kTbNoErr);
    unsigned char out[256];
    FileSpecToPath(out, &file);
    EXPECT_EQ(Str(out), PathOf("base/sub/file"));
    RelativeFileSpecPath(out, &file, &base);
    EXPECT_EQ(Str(out), "/sub/file");
    RelativeFileSpecPath(out, &file, &other);
    EXPECT_EQ(Str(out), PathOf("base/sub/file")) << "a name prefix is no folder prefix";
    GetVolumeRootPath(kTbRootVolume, out);
    EXPECT_EQ(Str(out), "/");
    // The first byte is the length, 3; the escape ends there because t is no hex digit. The root
    // path is itself a slash, so the joined path must not get a second one.
    unsigned char name[] = "\x03tmp";
    VolumePathWithName(out, name, kTbRootVolume);
    EXPECT_EQ(Str(out), "/tmp");
    int32_t free = 0;
    EXPECT_EQ(GetVolumeFreeBytes(kTbRootVolume, &free), kTbNoErr);
    EXPECT_GT(free, 0);
    // A plain C string passed with its buffer size, unlike the Pascal strings above. The path ends
    // in a slash, so a file name can be appended directly.
    char extensions[4096];
    GetExtensionsFolderPath(extensions, sizeof extensions);
    EXPECT_TRUE(std::string(extensions).ends_with("/KQ Extensions/")) << extensions;
}

} // namespace

} // namespace FileHelpersTest_local
