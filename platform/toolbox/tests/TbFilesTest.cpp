/*
 * Exercises file access at two levels: Mac-style calls that work on 16-bit reference numbers and
 * return Mac result codes, and native calls that work on 32-bit handles or paths and return errno
 * values. Tests prepare files with plain POSIX calls, act through the toolbox, then read the bytes
 * back independently, so a toolbox error cannot hide itself. Forks and handles must be closed
 * before the tests that follow the sharing rules can reopen a file for writing.
 */
#include "platform/toolbox/TbFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A fresh folder per test, removed with its files afterwards.
class TbFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-tbfiles-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
    }

    void TearDown() override
    {
        // The recursive removal also covers subfolders and links made by the tests; the quotes
        // keep the path a single shell word.
        std::string command = "rm -rf '" + fFolder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string PathOf(const char* name) const { return fFolder + "/" + name; }

    // ASSERT macros return from this helper alone, so after a failure here the calling test
    // carries on with its next statement.
    void WriteFile(const char* name, const std::string& bytes) const
    {
        int fd = open(PathOf(name).c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fd);
    }

    // A file that cannot be opened gives "<missing>", which keeps it distinct from an empty file,
    // whose result is an empty string.
    std::string ReadFile(const char* name) const
    {
        std::string out;
        int fd = open(PathOf(name).c_str(), O_RDONLY);
        if (fd < 0)
            return "<missing>";
        char buffer[256];
        ssize_t n;
        // Reads up to 256 bytes at a time; a result of 0 marks the end, and a negative one also
        // stops the loop.
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            out.append(buffer, size_t(n));
        close(fd);
        return out;
    }

    // Uses EXPECT because ASSERT needs a function returning void. A failure is recorded and the
    // caller receives whatever is in ref, which starts as 0.
    int16_t OpenOrFail(const char* name, int8_t permission)
    {
        int16_t ref = 0;
        EXPECT_EQ(TbOpenFileByPath(PathOf(name).c_str(), permission, &ref), kTbNoErr) << name;
        return ref;
    }

    std::string fFolder;
};

// --- files by reference number ---

TEST_F(TbFilesTest, ReadWriteAndMarkFollowTheMacRules)
{
    WriteFile("a", "0123456789");
    int16_t ref = OpenOrFail("a", kTbPermReadWrite);

    char buffer[16] = {};
    // The count goes in as the number of bytes wanted and comes back as the number transferred.
    int32_t count = 4;
    EXPECT_EQ(TbFSRead(ref, &count, buffer), kTbNoErr);
    EXPECT_EQ(std::string(buffer, 4), "0123");

    // Two before the end of ten bytes is position 8, so a request for five bytes yields "89", a
    // count of 2 and the end-of-file code. A short read still delivers its data.
    EXPECT_EQ(TbSetFPos(ref, kTbFromEnd, -2), kTbNoErr);
    count = 5;
    EXPECT_EQ(TbFSRead(ref, &count, buffer), kTbEofErr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::string(buffer, 2), "89");

    EXPECT_EQ(TbSetFPos(ref, kTbFromStart, 2), kTbNoErr);
    // Moves relative to the mark: 2 + 1 gives 3.
    EXPECT_EQ(TbSetFPos(ref, kTbFromMark, 1), kTbNoErr);
    int32_t mark = -1;
    EXPECT_EQ(TbGetFPos(ref, &mark), kTbNoErr);
    EXPECT_EQ(mark, 3);
    count = 3;
    // Overwrites positions 3 to 5, giving "012abc6789"; the length stays 10 and the mark moves to
    // 6.
    EXPECT_EQ(TbFSWrite(ref, &count, "abc"), kTbNoErr);
    EXPECT_EQ(count, 3);

    // The call reports an error yet still moves the mark, to 10, unlike the negative position
    // below, which changes nothing.
    EXPECT_EQ(TbSetFPos(ref, kTbFromStart, 50), kTbEofErr) << "past the end stops at the end";
    EXPECT_EQ(TbGetFPos(ref, &mark), kTbNoErr);
    EXPECT_EQ(mark, 10);
    EXPECT_EQ(TbSetFPos(ref, kTbFromStart, -1), kTbPosErr);
    EXPECT_EQ(TbGetFPos(ref, &mark), kTbNoErr);
    EXPECT_EQ(mark, 10) << "a refused position leaves the mark";

    int32_t length = 0;
    EXPECT_EQ(TbGetEOF(ref, &length), kTbNoErr);
    EXPECT_EQ(length, 10);
    // Cuts the file to "012abc" while the mark stands at 10, so the mark has to be pulled back to
    // 6.
    EXPECT_EQ(TbSetEOF(ref, 6), kTbNoErr);
    EXPECT_EQ(TbGetEOF(ref, &length), kTbNoErr);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(TbGetFPos(ref, &mark), kTbNoErr);
    EXPECT_EQ(mark, 6) << "the mark never lies past a shortened end";

    EXPECT_EQ(TbFSClose(ref), kTbNoErr);
    EXPECT_EQ(ReadFile("a"), "012abc");
}

// Each fork keeps its own mark; what one fork writes or cuts off is seen by
// another fork of the same file when it moves its mark.
TEST_F(TbFilesTest, TwoForksOfOneFileKeepTheirMarksAndSeeEachOthersEnd)
{
    WriteFile("b", "0123456789");
    int16_t writer = OpenOrFail("b", kTbPermReadWrite);
    int16_t reader = OpenOrFail("b", kTbPermRead);
    ASSERT_NE(reader, 0);
    char buffer[16] = {};
    int32_t count = 4;
    EXPECT_EQ(TbFSRead(reader, &count, buffer), kTbNoErr);
    // The writer goes to position 10, and its four bytes grow the file to 14 while the reader's
    // mark rests at 4.
    EXPECT_EQ(TbSetFPos(writer, kTbFromEnd, 0), kTbNoErr);
    count = 4;
    EXPECT_EQ(TbFSWrite(writer, &count, "wxyz"), kTbNoErr);
    int32_t mark = -1;
    EXPECT_EQ(TbGetFPos(reader, &mark), kTbNoErr);
    EXPECT_EQ(mark, 4) << "the other fork's write left this mark alone";
    // Position 12 lay past the original end of 10 and is valid now; two of the 14 bytes remain, so
    // the read of four returns "yz".
    EXPECT_EQ(TbSetFPos(reader, kTbFromStart, 12), kTbNoErr) << "the grown end is seen";
    count = 4;
    EXPECT_EQ(TbFSRead(reader, &count, buffer), kTbEofErr);
    EXPECT_EQ(std::string(buffer, size_t(count)), "yz");

    // Shortening through the writer must reach the reader too: its request for 8 stops at the new
    // end, 5.
    EXPECT_EQ(TbSetEOF(writer, 5), kTbNoErr);
    EXPECT_EQ(TbSetFPos(reader, kTbFromStart, 8), kTbEofErr) << "the cut end is seen";
    EXPECT_EQ(TbGetFPos(reader, &mark), kTbNoErr);
    EXPECT_EQ(mark, 5);
    EXPECT_EQ(TbFSClose(reader), kTbNoErr);
    EXPECT_EQ(TbFSClose(writer), kTbNoErr);
}

TEST_F(TbFilesTest, ClosedOrUnknownReferenceIsRefused)
{
    WriteFile("a", "x");
    int16_t ref = OpenOrFail("a", kTbPermRead);
    ASSERT_EQ(TbFSClose(ref), kTbNoErr);

    int32_t count = 1;
    char byte;
    // The number was valid until the close, so this shows that closing really retires it.
    EXPECT_EQ(TbFSRead(ref, &count, &byte), kTbRefNumErr);
    EXPECT_EQ(TbFSClose(ref), kTbRefNumErr);
    // Zero and negative numbers are refused as well, as is 9999 below, which was not handed out
    // here.
    EXPECT_EQ(TbFSClose(0), kTbRefNumErr);
    EXPECT_EQ(TbFSClose(-3), kTbRefNumErr);
    int32_t length;
    EXPECT_EQ(TbGetEOF(9999, &length), kTbRefNumErr);
}

TEST_F(TbFilesTest, OpenFailuresGiveMacCodes)
{
    WriteFile("plain", "x");
    // The table tells two bad parents apart: below a missing folder the answer is file not found,
    // while below a plain file it is directory not found. The 300-character name exceeds the usual
    // limit of 255 bytes for one path component.
    ASSERT_EQ(mkdir(PathOf("folder").c_str(), 0755), 0);
    struct Case {
        std::string path;
        OSErr expected;
    } cases[] = {
        {PathOf("missing"), kTbFileNotFoundErr},
        {PathOf("missing/inner"), kTbFileNotFoundErr},
        {PathOf("plain/inner"), kTbDirNotFoundErr},
        {PathOf("folder"), kTbNotAFileErr},
        {PathOf(std::string(300, 'n').c_str()), kTbBadNameErr},
    };
    for (const Case& c : cases) {
        // A non-zero start shows that a failed open writes 0 into the reference.
        int16_t ref = 77;
        EXPECT_EQ(TbOpenFileByPath(c.path.c_str(), kTbPermRead, &ref), c.expected) << c.path;
        EXPECT_EQ(ref, 0) << c.path;
    }
}

TEST_F(TbFilesTest, WriteThroughReadPermissionIsRefused)
{
    WriteFile("a", "abc");
    int16_t ref = OpenOrFail("a", kTbPermRead);
    int32_t count = 1;
    // The refusal comes with count set to 0, so a caller adding up transferred bytes stays
    // correct.
    EXPECT_EQ(TbFSWrite(ref, &count, "z"), kTbWritePermErr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(TbSetEOF(ref, 0), kTbWritePermErr);
    EXPECT_EQ(TbFSClose(ref), 0);
    EXPECT_EQ(ReadFile("a"), "abc");
}

TEST_F(TbFilesTest, SecondExclusiveWriterIsRefusedButReadersAreNot)
{
    WriteFile("a", "abc");
    int16_t writer = OpenOrFail("a", kTbPermReadWrite);
    int16_t other = 0;
    // While an exclusive writer is open, a second writer is refused whether it asks for exclusive
    // or shared access.
    EXPECT_EQ(TbOpenFileByPath(PathOf("a").c_str(), kTbPermReadWrite, &other), kTbOpenForWriteErr);
    EXPECT_EQ(TbOpenFileByPath(PathOf("a").c_str(), kTbPermReadWriteShared, &other),
        kTbOpenForWriteErr);
    int16_t reader = OpenOrFail("a", kTbPermRead);
    EXPECT_GT(reader, 0);
    EXPECT_EQ(TbFSClose(reader), 0);
    EXPECT_EQ(TbFSClose(writer), 0);

    // With the exclusive writer closed, two shared writers may coexist, each under its own
    // reference number.
    int16_t shared1 = OpenOrFail("a", kTbPermReadWriteShared);
    int16_t shared2 = OpenOrFail("a", kTbPermReadWriteShared);
    EXPECT_NE(shared1, shared2);
    EXPECT_EQ(TbFSClose(shared1), 0);
    EXPECT_EQ(TbFSClose(shared2), 0);
}

TEST_F(TbFilesTest, CurrentPermissionFallsBackToReading)
{
    WriteFile("a", "abc");
    int16_t writer = OpenOrFail("a", kTbPermWrite);
    // The open succeeds although another writer holds the file, but what it grants is read access,
    // as the refused write shows.
    int16_t ref = OpenOrFail("a", kTbPermCurrent);
    int32_t count = 1;
    EXPECT_EQ(TbFSWrite(ref, &count, "z"), kTbWritePermErr);
    EXPECT_EQ(TbFSClose(ref), 0);
    EXPECT_EQ(TbFSClose(writer), 0);
}

TEST_F(TbFilesTest, SpecificationsNameFilesInFolders)
{
    WriteFile("data.bin", "12345");
    TbFSSpec spec {};
    ASSERT_EQ(TbNativePathToFSSpec(PathOf("data.bin").c_str(), &spec), kTbNoErr);
    // The name is stored with a length byte first: 8 for "data.bin", with the characters starting
    // at index 1.
    EXPECT_EQ(spec.name[0], 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), 8), "data.bin");

    char folder[1024];
    ASSERT_EQ(TbGetFolderPath(spec.vRefNum, spec.parID, folder, sizeof folder), kTbNoErr);
    char resolved[1024];
    // The temporary path may itself run through a link, so it is resolved before being compared
    // with the folder path the toolbox reports.
    ASSERT_NE(realpath(fFolder.c_str(), resolved), nullptr);
    EXPECT_STREQ(folder, resolved);

    TbFSSpec sibling {};
    const unsigned char missing[] = "\x05other";
    EXPECT_EQ(TbMakeFSSpec(spec.vRefNum, spec.parID, missing, &sibling), kTbFileNotFoundErr)
        << "a missing file is reported missing";
    // The literal is split because 'd' and 'a' are hexadecimal digits; joined, they would be read
    // as part of the \x escape. The slashed name below is split for the same reason.
    const unsigned char present[] = "\x08" "data.bin";
    EXPECT_EQ(TbMakeFSSpec(spec.vRefNum, spec.parID, present, &sibling), kTbNoErr);
    const unsigned char slashed[] = "\x03" "a/b";
    // A slash would turn the name into a path, so it is refused as a bad name and not looked up.
    EXPECT_EQ(TbMakeFSSpec(spec.vRefNum, spec.parID, slashed, &sibling), kTbBadNameErr);
    // This directory number was not given out by the calls above, so the folder is reported
    // missing even though the name is valid.
    EXPECT_EQ(TbMakeFSSpec(spec.vRefNum, 123456, present, &sibling), kTbDirNotFoundErr);

    int16_t ref = 0;
    ASSERT_EQ(TbOpenDataFork(&spec, kTbPermRead, &ref), kTbNoErr);
    int32_t length = 0;
    EXPECT_EQ(TbGetEOF(ref, &length), kTbNoErr);
    EXPECT_EQ(length, 5);
    // Deletion depends on the fork opened above; the same call succeeds once that reference is
    // closed.
    EXPECT_EQ(TbFSDelete(&spec), kTbFileBusyErr) << "an open file is not deleted";
    EXPECT_EQ(TbFSClose(ref), 0);
    EXPECT_EQ(TbFlushVolume(kTbRootVolume), kTbNoErr);
    EXPECT_EQ(TbFSDelete(&spec), kTbNoErr);
    EXPECT_EQ(ReadFile("data.bin"), "<missing>");
    // The specification only names a file, so it outlives the deletion, and using it again reports
    // that the file is gone.
    EXPECT_EQ(TbOpenDataFork(&spec, kTbPermRead, &ref), kTbFileNotFoundErr);
    EXPECT_EQ(TbFSDelete(&spec), kTbFileNotFoundErr);
}

// --- native files ---

TEST_F(TbFilesTest, NativeSharingFollowsTheOpenModes)
{
    WriteFile("a", "abc");
    std::string path = PathOf("a");
    // Each row opens the file in the first mode and, with that handle still open, in the second.
    // Reading goes with any mode tried here, while two writers are allowed only if both are
    // shared; a shared and an exclusive writer conflict in either order.
    struct Case {
        int16_t first;
        int16_t second;
        bool allowed;
    } cases[] = {
        {kTbNativeRead, kTbNativeRead, true},
        {kTbNativeRead, kTbNativeReadWrite, true},
        {kTbNativeReadWrite, kTbNativeRead, true},
        {kTbNativeReadWrite, kTbNativeWrite, false},
        {kTbNativeWrite, kTbNativeReadWriteShared, false},
        {kTbNativeReadWriteShared, kTbNativeReadWrite, false},
        {kTbNativeReadWriteShared, kTbNativeReadWriteShared, true},
    };
    for (const Case& c : cases) {
        int32_t first = kTbNoFile;
        int32_t second = kTbNoFile;
        ASSERT_EQ(TbNativeOpen(path.c_str(), c.first, &first), 0);
        int32_t err = TbNativeOpen(path.c_str(), c.second, &second);
        if (c.allowed) {
            EXPECT_EQ(err, 0) << c.first << " then " << c.second;
            // The second handle is closed only where its open succeeded; the first is closed in
            // both cases, so no lock carries over to the next row.
            TbNativeClose(second);
        } else {
            EXPECT_EQ(err, TbNativeSharingError()) << c.first << " then " << c.second;
        }
        TbNativeClose(first);
    }
    int32_t file;
    // Zero is not an accepted open mode and gives EINVAL although the file exists.
    EXPECT_EQ(TbNativeOpen(path.c_str(), 0, &file), EINVAL);
}

TEST_F(TbFilesTest, NativeCreateReadWriteAndSize)
{
    std::string path = PathOf("n");
    int32_t file = kTbNoFile;
    ASSERT_EQ(TbNativeCreateNew(path.c_str(), &file), 0);
    int32_t again = kTbNoFile;
    // Creation insists on a new name, so an existing file is reported and not opened or emptied.
    EXPECT_EQ(TbNativeCreateNew(path.c_str(), &again), EEXIST);

    int32_t written = 0;
    EXPECT_EQ(TbNativeWrite(file, "hello world", 11, &written), 0);
    EXPECT_EQ(written, 11);
    int64_t size = 0;
    EXPECT_EQ(TbNativeGetSize(file, &size), 0);
    EXPECT_EQ(size, 11);
    EXPECT_EQ(TbNativeSeek(file, 6, /*fromStart=*/true), 0);
    EXPECT_EQ(TbNativeGetPos(file), 6);
    char buffer[16] = {};
    int32_t count = 10;
    // From position 6 of 11 only five bytes remain. The native read returns 0 with the count
    // lowered to 5, where TbFSRead reports a short read as an end-of-file error.
    EXPECT_EQ(TbNativeRead(file, buffer, &count), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::string(buffer, 5), "world");
    // Keeps the first five of the eleven bytes, which leaves "hello".
    EXPECT_EQ(TbNativeSetSize(file, 5), 0);
    EXPECT_EQ(TbNativeFlush(file), 0);
    EXPECT_EQ(TbNativeClose(file), 0);
    EXPECT_EQ(ReadFile("n"), "hello");

    TbNativeInfo info {};
    ASSERT_EQ(TbNativeGetInfo(path.c_str(), &info), 0);
    EXPECT_FALSE(info.isFolder);
    EXPECT_EQ(info.size, 5);
    EXPECT_GT(info.modificationSeconds, 0);
    EXPECT_GT(info.creationSeconds, 0);
    ASSERT_EQ(TbNativeGetInfo(fFolder.c_str(), &info), 0);
    EXPECT_TRUE(info.isFolder);
    // The returned error goes straight to the predicate, so the test does not depend on one
    // particular errno value.
    EXPECT_TRUE(TbNativeIsNotFound(TbNativeGetInfo(PathOf("none").c_str(), &info)));
}

TEST_F(TbFilesTest, NativeRenameNeverReplaces)
{
    WriteFile("from", "1");
    WriteFile("to", "2");
    // POSIX rename would silently replace an existing target, so the EEXIST result and the
    // unchanged "to" show that the toolbox prevents this.
    EXPECT_EQ(TbNativeRename(PathOf("from").c_str(), PathOf("to").c_str()), EEXIST);
    EXPECT_EQ(ReadFile("to"), "2");
    EXPECT_EQ(TbNativeRename(PathOf("from").c_str(), PathOf("new").c_str()), 0);
    EXPECT_EQ(ReadFile("new"), "1");
    EXPECT_EQ(ReadFile("from"), "<missing>");
}

TEST_F(TbFilesTest, NativeDeleteAndFolders)
{
    ASSERT_EQ(TbNativeMakeFolder(PathOf("d").c_str()), 0);
    EXPECT_EQ(TbNativeMakeFolder(PathOf("d").c_str()), EEXIST);
    EXPECT_EQ(TbNativeDelete(PathOf("d").c_str()), EISDIR) << "a folder is not deleted as a file";
    // Puts a file inside the folder, which makes the next removal fail with ENOTEMPTY until that
    // file is deleted.
    WriteFile("d/f", "x");
    EXPECT_EQ(TbNativeRemoveFolder(PathOf("d").c_str()), ENOTEMPTY);
    EXPECT_EQ(TbNativeDelete(PathOf("d/f").c_str()), 0);
    EXPECT_EQ(TbNativeRemoveFolder(PathOf("d").c_str()), 0);
    EXPECT_TRUE(TbNativeIsNotFound(TbNativeDelete(PathOf("d/f").c_str())));
}

TEST_F(TbFilesTest, MacInfoRoundTripsOrIsSkippedWithoutAttributes)
{
    WriteFile("typed", "x");
    uint8_t record[kTbMacInfoSize];
    // Each byte holds its own index, so shifted or swapped bytes would fail the comparison.
    for (int i = 0; i < kTbMacInfoSize; ++i)
        record[i] = uint8_t(i);
    // Writing must report success even where attributes are not kept; the read that follows is
    // what reveals this and skips the rest.
    ASSERT_EQ(TbNativeWriteMacInfo(PathOf("typed").c_str(), record, kTbMacInfoSize), 0);
    uint8_t back[kTbMacInfoSize] = {};
    int32_t length = kTbMacInfoSize;
    int32_t err = TbNativeReadMacInfo(PathOf("typed").c_str(), back, &length);
    if (err == TbNativeNoMacInfoError())
        GTEST_SKIP() << "this file system keeps no extended attributes";
    ASSERT_EQ(err, 0);
    EXPECT_EQ(length, kTbMacInfoSize);
    EXPECT_EQ(std::memcmp(record, back, kTbMacInfoSize), 0);

    WriteFile("untyped", "x");
    // The length is passed by address and may have been changed by the earlier read, so the buffer
    // size is set again.
    length = kTbMacInfoSize;
    EXPECT_EQ(TbNativeReadMacInfo(PathOf("untyped").c_str(), back, &length),
        TbNativeNoMacInfoError());
}

TEST_F(TbFilesTest, ErrorTextsAndFreeSpace)
{
    char text[128];
    EXPECT_TRUE(TbNativeErrorText(ENOENT, text, sizeof text));
    EXPECT_GT(std::strlen(text), 0u);
    // Zero means no error and therefore has no text.
    EXPECT_FALSE(TbNativeErrorText(0, text, sizeof text));
    EXPECT_TRUE(TbNativeIsDiskFull(ENOSPC));
    EXPECT_FALSE(TbNativeIsDiskFull(ENOENT));

    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    EXPECT_EQ(TbNativeGetFreeSpace(fFolder.c_str(), &freeBytes, &totalBytes), 0);
    EXPECT_GT(totalBytes, 0u);
    EXPECT_LE(freeBytes, totalBytes);
}

} // namespace

namespace {

TEST_F(TbFilesTest, LinksAndTimes)
{
    WriteFile("target", "t");
    // The existing file comes first and the name of the new link second.
    ASSERT_EQ(TbNativeMakeLink(PathOf("target").c_str(), PathOf("link").c_str()), 0);
    EXPECT_TRUE(TbNativeIsLink(PathOf("link").c_str()));
    EXPECT_FALSE(TbNativeIsLink(PathOf("target").c_str()));
    EXPECT_EQ(TbNativeMakeLink(PathOf("target").c_str(), PathOf("link").c_str()), EEXIST);
    char resolved[1024];
    ASSERT_EQ(TbNativeRealPath(PathOf("link").c_str(), resolved, sizeof resolved), 0);
    // The last seven characters are compared, because the folder part may change when links in it
    // are resolved.
    EXPECT_EQ(std::string(resolved).substr(std::string(resolved).size() - 7), "/target");

    TbNativeTimeParts parts {};
    // The added 3661 is one hour, one minute and one second. Splitting as UTC keeps the result
    // independent of the machine's time zone, and 29 February checks the leap year 2000.
    TbNativeSplitTime(951782400 + 3661, /*local=*/false, &parts);    // 2000-02-29 01:01:01 UTC
    EXPECT_EQ(parts.year, 2000);
    EXPECT_EQ(parts.month, 2);
    EXPECT_EQ(parts.day, 29);
    EXPECT_EQ(parts.hour, 1);
    EXPECT_EQ(parts.minute, 1);
    EXPECT_EQ(parts.second, 1);

    char program[1024];
    ASSERT_EQ(TbNativeProgramPath(program, sizeof program), 0);
    // Ties the test to the name of its executable; renaming that target requires changing this
    // string.
    EXPECT_NE(std::string(program).find("kq_platform_toolbox_tests"), std::string::npos);
    EXPECT_EQ(TbNativeProgramPath(program, 4), ENAMETOOLONG);
}

} // namespace

TEST_F(TbFilesTest, WholeFilesAreReadUpToTheirLimit)
{
    // Filled with repeating letters, so that lost or reordered pieces of a long file are likely to
    // show in the comparison.
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    struct Case {
        const char* name;
        size_t size;
        int64_t limit;
        int32_t result;
    };
    // The limit is inclusive: 11 bytes with limit 11 succeed, while 12 give EFBIG. The long files
    // check the same rule for sizes well beyond the small ones.
    const Case cases[] = {
        {"empty", 0, 10, 0},
        {"small", 11, 100, 0},
        {"at-the-limit", 11, 11, 0},
        {"one-over", 12, 11, EFBIG},
        {"past-a-chunk", 200000, 1 << 20, 0},
        {"long-past-the-limit", 200000, 70000, EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.name, big.substr(0, c.size));
        // Old contents show that a successful read replaces the vector instead of appending, and
        // that a refused one leaves it empty.
        std::vector<uint8_t> bytes {1, 2, 3};
        EXPECT_EQ(TbNativeReadWholeFile(PathOf(c.name).c_str(), c.limit, &bytes), c.result);
        const std::string expected = c.result == 0 ? big.substr(0, c.size) : std::string();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    }
    std::vector<uint8_t> bytes {1};
    EXPECT_EQ(TbNativeReadWholeFile(PathOf("none").c_str(), 10, &bytes), ENOENT);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(TbNativeReadWholeFile(fFolder.c_str(), 10, &bytes), EISDIR);
}
