/*
 * Exercises VFileStream on real files, comparing what the stream reports with what has reached the
 * disk. A stream either opens a closed VFile itself, and then closes it again, or joins one that
 * is already open and leaves it open. Written bytes wait in a buffer until it is flushed, so many
 * tests check the size on disk before and after a close. Others cover searching, changes of size
 * and position, errors and short memory.
 */
#include "framework/files/VFileStream.h"

#include "FileTestSupport.h"
#include "framework/files/VFile.h"
#include "framework/core/VFileErrorStack.h"
#include "platform/toolbox/TbMemory.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

namespace VFileStreamTest_local {

namespace {

class VFileStreamTest : public ScratchFolderTest {
protected:
    // The file's size on disk now, -1 when missing.
    long long DiskSize(const std::string& name) const
    {
        // Asks the system directly, so bytes still waiting in a stream's buffer are not counted.
        struct stat st {};
        return stat(PathOf(name).c_str(), &st) == 0 ? (long long)st.st_size : -1;
    }
    VFile FileNamed(const std::string& name) const { return VFile(Text(PathOf(name)), 0, 0, 1); }
};

// Repeats after 26 letters, so with the default start offset 26 is 'a' again. The search test
// relies on this.
std::string Bytes(size_t n, char first = 'a')
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += char(first + i % 26);
    return s;
}

TEST_F(VFileStreamTest, ReadingAllocatesNoMoreThanTheFileAndEndsWithEndOfData)
{
    WriteFile("ten", "0123456789");
    VFile file = FileNamed("ten");
    VFileStream stream(&file);
    ASSERT_EQ(stream.OpenReading(), kStreamNoErr);
    EXPECT_EQ(stream.GetBufferCapacity(), 10u);
    EXPECT_EQ(stream.GetSize(), 10u);
    char buffer[4];
    // Goes in as the number of bytes wanted and comes out as the number read. Full reads leave it
    // at 4; the third finds only "89" and sets it to 2.
    uint32_t count = 4;
    EXPECT_EQ(stream.GetData(buffer, &count), kStreamNoErr);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(stream.GetData(buffer, &count), kStreamNoErr);
    EXPECT_EQ(std::string(buffer, 4), "4567");
    EXPECT_EQ(stream.GetData(buffer, &count), kStreamErrEnd);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(stream.GetPos(), 10);
    EXPECT_EQ(stream.CloseReading(), kFileNoErr);
    EXPECT_EQ(file.GetOpenState(), kPathClosed) << "the stream closes the file it opened";
    EXPECT_EQ(stream.GetError(), kStreamErrNotOpen);
}

TEST_F(VFileStreamTest, LargeWritesGoStraightToTheFileSmallOnesWaitForTheClose)
{
    VFile big = FileNamed("big");
    ASSERT_EQ(big.Create(false), kFileNoErr);
    // Create leaves the file open, so it is closed here to let the stream open it by itself.
    ASSERT_EQ(big.Close(), kFileNoErr);
    VFileStream bigStream(&big);
    ASSERT_EQ(bigStream.OpenWriting(), kStreamNoErr);
    // More than the 65536 bytes the stream's buffer can hold.
    std::string data = Bytes(100000);
    EXPECT_EQ(bigStream.PutData(data.data(), uint32_t(data.size())), kStreamNoErr);
    EXPECT_EQ(DiskSize("big"), 100000) << "larger than the buffer: written at once";
    EXPECT_EQ(bigStream.CloseWriting(true), kFileNoErr);
    EXPECT_EQ(ReadFile("big"), data);

    VFile small = FileNamed("small");
    ASSERT_EQ(small.Create(false), kFileNoErr);
    ASSERT_EQ(small.Close(), kFileNoErr);
    VFileStream smallStream(&small);
    ASSERT_EQ(smallStream.OpenWriting(), kStreamNoErr);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(smallStream.PutData("0123456789", 10), kStreamNoErr);
    EXPECT_EQ(DiskSize("small"), 0) << "still in the buffer";
    EXPECT_EQ(smallStream.GetSize(), 100u);
    EXPECT_EQ(smallStream.CloseWriting(true), kFileNoErr);
    EXPECT_EQ(DiskSize("small"), 100);
}

TEST_F(VFileStreamTest, AReaderSeesTheWritersWaitingBytes)
{
    WriteFile("shared", "");
    VFile file = FileNamed("shared");
    // The test opens the file, so both streams only join it and it stays open after they close.
    ASSERT_EQ(file.Open(kFileOpenReadWrite), kFileNoErr);
    VFileStream writer(&file);
    ASSERT_EQ(writer.OpenWriting(), kStreamNoErr);
    std::string twenty = Bytes(20);
    ASSERT_EQ(writer.PutData(twenty.data(), 20), kStreamNoErr);
    ASSERT_EQ(DiskSize("shared"), 0);

    VFileStream reader(&file);
    ASSERT_EQ(reader.OpenReading(), kStreamNoErr);
    // The disk still shows 0 bytes, so these 20 come from the writer's buffer.
    EXPECT_EQ(reader.GetSize(), 20u);
    char buffer[20];
    uint32_t count = 20;
    EXPECT_EQ(reader.GetData(buffer, &count), kStreamNoErr);
    EXPECT_EQ(std::string(buffer, count), twenty);
    EXPECT_EQ(reader.CloseReading(), kStreamNoErr);
    EXPECT_EQ(file.GetOpenState(), kPathOpenReadWrite) << "a joined file stays open";

    VFileStream second(&file);
    EXPECT_EQ(second.OpenWriting(), kStreamErrAlreadyOpen) << "one writer per file";
    EXPECT_EQ(writer.CloseWriting(true), kStreamNoErr);
    EXPECT_EQ(file.GetStream(), nullptr);
    EXPECT_EQ(second.OpenWriting(), kStreamNoErr) << "free again after the close";
    EXPECT_EQ(second.CloseWriting(false), kStreamNoErr);
    EXPECT_EQ(file.Close(), kFileNoErr);
    EXPECT_EQ(ReadFile("shared"), twenty);
}

TEST_F(VFileStreamTest, PositionPastTheEndExtendsAWrittenFileAtOnce)
{
    WriteFile("ten", "0123456789");
    VFile file = FileNamed("ten");
    VFileStream stream(&file);
    ASSERT_EQ(stream.OpenWriting(), kStreamNoErr);
    EXPECT_EQ(stream.SetPos(1000), kFileNoErr);
    EXPECT_EQ(DiskSize("ten"), 1000);
    EXPECT_EQ(stream.GetSize(), 1000u);
    EXPECT_EQ(stream.GetPos(), 1000);
    EXPECT_EQ(stream.PutData("x", 1), kStreamNoErr);
    EXPECT_EQ(stream.CloseWriting(true), kFileNoErr);
    std::string bytes = ReadFile("ten");
    // Extended to 1000 bytes by SetPos, then one byte written at offset 1000.
    ASSERT_EQ(bytes.size(), 1001u);
    EXPECT_EQ(bytes.substr(0, 10), "0123456789");
    EXPECT_EQ(bytes[1000], 'x');
}

TEST_F(VFileStreamTest, CuttingTheSizeDropsWaitingBytesBeyondIt)
{
    VFile file = FileNamed("cut");
    ASSERT_EQ(file.Create(false), kFileNoErr);
    ASSERT_EQ(file.Close(), kFileNoErr);
    VFileStream stream(&file);
    ASSERT_EQ(stream.OpenWriting(), kStreamNoErr);
    ASSERT_EQ(stream.PutData("0123456789", 10), kStreamNoErr);
    // All ten bytes are still in the buffer. Those from offset 5 on are dropped, and the close
    // writes only "01234" even though the position is still 10.
    EXPECT_EQ(stream.SetSize(5), kFileNoErr);
    EXPECT_EQ(stream.GetPos(), 10) << "the position stays";
    EXPECT_EQ(stream.CloseWriting(true), kFileNoErr);
    EXPECT_EQ(ReadFile("cut"), "01234");
}

TEST_F(VFileStreamTest, WritingOverAndBackwardsKeepsEveryByte)
{
    WriteFile("over", "abcdefghij");
    VFile file = FileNamed("over");
    VFileStream stream(&file);
    // The call reports an error, but the size is used by the next open. Four bytes are few enough
    // that the writes below cannot all wait in the buffer.
    ASSERT_EQ(stream.SetBufferSize(4), kStreamErrNotOpen) << "closed: only remembered";
    ASSERT_EQ(stream.OpenWriting(), kStreamNoErr);
    EXPECT_EQ(stream.GetBufferCapacity(), 4u);
    // A fixed byte order puts the long's bytes in the file as "1234" on any machine.
    stream.SetByteOrder(kStreamOrderBig, kStreamOrderHost);
    EXPECT_EQ(stream.PutLong(0x31323334), kStreamNoErr);   // "1234"
    EXPECT_EQ(stream.SetPos(8), kStreamNoErr);
    EXPECT_EQ(stream.PutData("XY", 2), kStreamNoErr);
    EXPECT_EQ(stream.SetPos(2), kStreamNoErr);
    EXPECT_EQ(stream.PutData("--", 2), kStreamNoErr);
    EXPECT_EQ(stream.CloseWriting(true), kFileNoErr);
    // Step by step: "abcdefghij" becomes "1234efghij", then "1234efghXY" after the write at 8,
    // then "12--efghXY" after going back to 2.
    EXPECT_EQ(ReadFile("over"), "12--efghXY");
}

TEST_F(VFileStreamTest, OpeningFailuresSayWhy)
{
    VFile missing = FileNamed("missing");
    VFileStream reader(&missing);
    // The return value only says that the open failed; the reason is in GetError.
    EXPECT_EQ(reader.OpenReading(), kFileErrCannotOpen);
    EXPECT_EQ(reader.GetError(), kFileErrNotFound) << "the open's own code is kept";

    VFileStream none(nullptr);
    // Without a file, reading and writing fail with different codes.
    EXPECT_EQ(none.OpenReading(), kStreamErrNothing);
    EXPECT_EQ(none.OpenWriting(), kFileErrCannotOpen);

    WriteFile("ro", "data");
    VFile readOnly = FileNamed("ro");
    ASSERT_EQ(readOnly.Open(kFileOpenRead), kFileNoErr);
    VFileStream writer(&readOnly);
    EXPECT_EQ(writer.OpenWriting(), kFileErrNotWriting) << "the file is open for reading only";
    VFileStream joined(&readOnly);
    ASSERT_EQ(joined.OpenReading(), kStreamNoErr);
    EXPECT_EQ(joined.OpenReading(), kStreamErrAlreadyOpen);
    char c;
    uint32_t one = 1;
    EXPECT_EQ(joined.DoPutData("x", 1), kStreamErrNotWriting);
    EXPECT_EQ(joined.GetData(&c, &one), kStreamNoErr);
    // Closing the wrong direction is refused and leaves the reader open, so CloseReading still
    // succeeds after it.
    EXPECT_EQ(joined.CloseWriting(false), kStreamErrNotWriting);
    EXPECT_EQ(joined.CloseReading(), kStreamNoErr);
    EXPECT_EQ(readOnly.GetOpenState(), kPathOpenRead);
}

TEST_F(VFileStreamTest, ReadingPositionsPastTheEndSayEndOfData)
{
    WriteFile("f", "abcdef");
    VFile file = FileNamed("f");
    VFileStream stream(&file);
    ASSERT_EQ(stream.OpenReading(), kStreamNoErr);
    // The position moves to 7 although the end is reported, so the offset -3 leads to 4, where 'e'
    // is. The refused write in between does not disturb the last read, which gets the byte at 5.
    EXPECT_EQ(stream.SetPos(7), kStreamErrEnd);
    EXPECT_EQ(stream.GetPos(), 7);
    EXPECT_EQ(stream.SetPosByOffset(-3), kStreamNoErr);
    EXPECT_EQ(stream.ReadByte(), 'e');
    uint32_t count = 1;
    char c;
    EXPECT_EQ(stream.DoPutData("x", 1), kStreamErrNotWriting);
    EXPECT_EQ(stream.GetData(&c, &count), kStreamNoErr);
    EXPECT_EQ(stream.CloseReading(), kStreamNoErr);
}

TEST_F(VFileStreamTest, SearchesLookPastTheBufferWithoutMoving)
{
    std::string data = Bytes(5000);
    data[3000] = '#';
    data.replace(4996, 4, "WXYZ");
    WriteFile("search", data);
    VFile file = FileNamed("search");
    VFileStream stream(&file);
    ASSERT_EQ(stream.OpenReading(), kStreamNoErr);
    // A buffer far smaller than the distances searched, so each match lies well outside it.
    ASSERT_EQ(stream.SetBufferSize(16), kStreamNoErr);
    char head[8];
    uint32_t count = 8;
    ASSERT_EQ(stream.GetData(head, &count), kStreamNoErr);
    // Searches return the offset plus one, which leaves 0 free for "not found": '#' at 3000 gives
    // 3001, "WXYZ" at 4996 gives 4997.
    EXPECT_EQ(stream.FindByte('#'), 3001u);
    uint32_t pattern;
    std::memcpy(&pattern, "WXYZ", 4);
    EXPECT_EQ(stream.FindLong(pattern), 4997u);
    // The file ends in "YZ", so only a comparison running past the end could match this.
    std::memcpy(&pattern, "YZab", 4);
    EXPECT_EQ(stream.FindLong(pattern), 0u) << "never compares past the end";
    uint16_t word;
    std::memcpy(&word, "ab", 2);
    // The position is 8, so the "ab" at offset 0 is behind it; the next one is at 26.
    EXPECT_EQ(stream.FindWord(word), 27u) << "the first match from the position on";
    EXPECT_EQ(stream.GetPos(), 8);
    EXPECT_EQ(stream.CloseReading(), kStreamNoErr);

    VFileStream writer(&file);
    ASSERT_EQ(writer.OpenWriting(), kStreamNoErr);
    EXPECT_EQ(writer.FindByte('#'), 0u) << "a writer does not search";
    EXPECT_EQ(writer.CloseWriting(false), kStreamNoErr);
}

TEST_F(VFileStreamTest, AFailedFlushIsReportedByTheClose)
{
    // On Linux this device can be opened, but each write to it fails for lack of space. The
    // buffered PutData therefore succeeds and the failure first shows when the close flushes.
    VFile full(Text("/dev/full"), 0, 0, 1);
    if (!full.Exists())
        GTEST_SKIP() << "no /dev/full here";
    VFileStream stream(&full);
    ASSERT_EQ(stream.OpenWriting(), kStreamNoErr);
    EXPECT_EQ(stream.PutData("0123456789", 10), kStreamNoErr) << "waits in the buffer";
    EXPECT_EQ(stream.CloseWriting(false), kFileErrDiskFull);
    EXPECT_GE(stream.ErrorStack().GetCount(), 1) << "the system's error is kept for the caller";
    EXPECT_EQ(full.GetOpenState(), kPathClosed);
}

TEST_F(VFileStreamTest, ShortMemoryHalvesTheBuffer)
{
    VFile file = FileNamed("mem");
    ASSERT_EQ(file.Create(false), kFileNoErr);
    ASSERT_EQ(file.Close(), kFileNoErr);
    // Leaves 40000 bytes free: 65536 do not fit, half of that does. The checks up to the reset use
    // EXPECT, which carries on after a failure, so the limit is lifted even then.
    TbSetHeapLimit(TbHeapUsed() + 40000);
    VFileStream stream(&file);
    EXPECT_EQ(stream.OpenWriting(), kStreamNoErr);
    EXPECT_EQ(stream.GetBufferCapacity(), 32768u);
    EXPECT_EQ(stream.PutData("abc", 3), kStreamNoErr);
    EXPECT_EQ(stream.CloseWriting(true), kStreamNoErr);
    TbSetHeapLimit(0);
    EXPECT_EQ(stream.OpenWriting(), kStreamNoErr);
    EXPECT_EQ(stream.GetBufferCapacity(), 65536u) << "every open chooses again";
    EXPECT_EQ(stream.CloseWriting(false), kStreamNoErr);
    EXPECT_EQ(ReadFile("mem"), "abc");
}

TEST_F(VFileStreamTest, DestroyingAnOpenWriterKeepsItsBytesAndFreesTheFile)
{
    WriteFile("kept", "");
    VFile file = FileNamed("kept");
    ASSERT_EQ(file.Open(kFileOpenReadWrite), kFileNoErr);
    {
        // The stream is destroyed at the end of this scope without a close, so the bytes must be
        // written and the file released by its destructor.
        VFileStream stream(&file);
        ASSERT_EQ(stream.OpenWriting(), kStreamNoErr);
        ASSERT_EQ(stream.PutData("abc", 3), kStreamNoErr);
    }
    EXPECT_EQ(file.GetStream(), nullptr);
    EXPECT_EQ(file.Close(), kFileNoErr);
    EXPECT_EQ(ReadFile("kept"), "abc");

    // The file's own close flushes the writer that opened through it.
    VFile other = FileNamed("other");
    // Not closed after the create, so the stream joins an open file whose Close can then flush it.
    ASSERT_EQ(other.Create(false), kFileNoErr);
    VFileStream stream(&other);
    ASSERT_EQ(stream.OpenWriting(), kStreamNoErr);
    ASSERT_EQ(stream.PutData("xyz", 3), kStreamNoErr);
    EXPECT_EQ(other.Close(), kFileNoErr);
    EXPECT_EQ(ReadFile("other"), "xyz");
    // The stream still has to be closed on its own side, and this succeeds although the file is
    // already closed.
    EXPECT_EQ(stream.CloseWriting(false), kStreamNoErr);
}

} // namespace

} // namespace VFileStreamTest_local
