/*
 * IFF files are written and read through memory, handle and disk streams, and the statuses and
 * contents are compared with bytes put together by helper functions. A writer nests its calls
 * (open, start group, push chunk, write, pop, end, close) and a reader goes through the same
 * levels in the same order. LoggingReader turns the callbacks of ReadIFF into one string, so
 * nesting and order can be checked with a single comparison. The damaged inputs must end in a
 * status and not in a crash.
 */
#include "framework/files/CIFF_File.h"

#include "FileTestSupport.h"
#include "IffTestSupport.h"
#include "framework/core/SharedUniString.h"
#include "framework/core/VMacText.h"
#include "framework/core/VText.h"
#include "framework/files/VFile.h"
#include "framework/files/VFileStream.h"
#include "framework/core/VHandleStream.h"
#include "framework/core/VPtrStream.h"
#include "platform/toolbox/TbMemory.h"

#include <string>

namespace {

using namespace ifftest;

// A reader that logs the chunks of every FORM, reading each whole.
class LoggingReader : public CIFF_File {
public:
    using CIFF_File::CIFF_File;

    // HandleNestedGroup gives kIffOkay for a nested group that has been dealt with, another value
    // from 0 up when a plain chunk is current, and a negative status at the end or on an error. An
    // error in a nested group therefore ends this loop too and is passed upwards.
    int32_t HandleForm() override
    {
        log += "FORM{";
        int32_t status = OpenReadGroup();
        if (status != kIffOkay)
            return status;
        while ((status = HandleNestedGroup()) >= 0) {
            if (status == kIffOkay)
                continue;
            // The buffer takes its size from the chunk header, so one read empties the chunk.
            std::string data(size_t(Current()->ckSize), '\0');
            status = ReadBytes(data.data(), Current()->ckSize);
            if (status != kIffOkay)
                break;
            log += data + ";";
        }
        // The group is closed after an error as well; the status from the loop is what counts, and
        // the result of closing is not looked at.
        CloseReadGroup();
        log += "}";
        // Reaching the end mark is the normal way out of the loop, so it is reported as success.
        return status == kIffEndMark ? kIffOkay : status;
    }

    // ReadList calls back into HandleForm for the FORMs it meets, which puts their text between
    // the brackets.
    int32_t HandleList() override
    {
        log += "LIST[";
        int32_t status = ReadList();
        log += "]";
        return status;
    }

    std::string log;
};

TEST(CIFF_FileTest, StringsAndNumbersComeBackAsWritten)
{
    // The stream gets the address of the handle and fills it in while writing, so h may start as
    // null; the test disposes of it at the end.
    Handle h = nullptr;
    VHandleStream stream(&h);
    ASSERT_EQ(stream.OpenWriting(), kStreamNoErr);
    {
        CIFF_File file(&stream);
        ASSERT_EQ(file.OpenWrite(), kIffOkay);
        // The size is not known yet; it is filled in when the chunk and the group are closed.
        ASSERT_EQ(file.StartWriteGroup(kIffForm, kIffSizeUnknown, int32_t(FourCC("TEST"))), kIffOkay);
        ASSERT_EQ(file.PushChunk(int32_t(FourCC("STRS")), kIffSizeUnknown), kIffOkay);
        VText unicode = Text("h\xC3\xA9llo");
        VMacText mac;
        // 0x8E is an e with acute accent in Mac Roman, so the stored string must keep its
        // character set to be read correctly later.
        mac.FromCString("caf\x8E", 0);
        EXPECT_EQ(file.WriteString(unicode), kIffOkay);
        EXPECT_EQ(file.WriteString(mac), kIffOkay);
        EXPECT_EQ(file.WriteString(VText()), kIffOkay);
        const UniChar uniText[] = {'u', 'n', 'i', 0};
        EXPECT_EQ(file.WriteUniText(SharedUniString(uniText)), kIffOkay);
        EXPECT_EQ(file.WriteLong(-7), kIffOkay);
        EXPECT_EQ(file.WriteWord(300), kIffOkay);
        EXPECT_EQ(file.WriteByte(9), kIffOkay);
        // Closing goes from the inside out: the chunk, the group, then the file.
        ASSERT_EQ(file.PopChunk(), kIffOkay);
        ASSERT_EQ(file.EndWriteGroup(), kIffOkay);
        ASSERT_EQ(file.CloseWriteGroup(), kIffOkay);
        EXPECT_FALSE(file.IsOpen());
    }
    // The block above has ended, so the writer is gone before its stream is closed.
    ASSERT_EQ(stream.CloseWriting(true), kStreamNoErr);

    ASSERT_EQ(stream.OpenReading(), kStreamNoErr);
    CIFF_File file(&stream);
    ASSERT_EQ(file.OpenRead(), kIffOkay);
    ASSERT_EQ(file.GetChunkHeader(), kIffForm);
    ASSERT_EQ(file.OpenReadGroup(), kIffOkay);
    ASSERT_EQ(file.GetChunkHeader(), int32_t(FourCC("STRS")));
    VText unicode;
    VText mac;
    // The target starts with text in it, because clearing an empty string could not be noticed.
    VText empty = Text("not yet");
    SharedUniString uni;
    ASSERT_EQ(file.ReadString(unicode), kIffOkay);
    EXPECT_EQ(Utf8(unicode), "h\xC3\xA9llo");
    ASSERT_EQ(file.ReadString(mac), kIffOkay);
    EXPECT_EQ(Utf8(mac), "caf\xC3\xA9") << "Mac Roman read as Mac Roman";
    ASSERT_EQ(file.ReadString(empty), kIffOkay);
    EXPECT_EQ(empty.GetLength(), 0) << "a length of 0 clears the target";
    ASSERT_EQ(file.ReadString(uni), kIffOkay);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(uni.Chars()), size_t(uni.Length())), u"uni");
    int32_t value = 0;
    int16_t word = 0;
    uint8_t byte = 0;
    // Reads must follow the order of the writes, since the chunk holds no tags for its items. The
    // count is in bytes for the 16-bit and 32-bit reads too.
    ASSERT_EQ(file.ReadBytes32(&value, 4), kIffOkay);
    ASSERT_EQ(file.ReadBytes16(&word, 2), kIffOkay);
    ASSERT_EQ(file.ReadBytes(&byte, 1), kIffOkay);
    EXPECT_EQ(value, -7);
    EXPECT_EQ(word, 300);
    EXPECT_EQ(byte, 9);
    // The chunk is used up, so one more byte must be refused and not taken from whatever follows.
    EXPECT_EQ(file.ReadBytes(&byte, 1), kIffShortChunk);
    EXPECT_EQ(file.GetChunkHeader(), kIffEndMark);
    // Two levels were opened, by OpenRead and by OpenReadGroup, so it takes two closes until
    // IsOpen is false.
    EXPECT_EQ(file.CloseReadGroup(), kIffOkay);
    EXPECT_EQ(file.CloseReadGroup(), kIffOkay);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(stream.CloseReading(), 0);
    TbDisposeHandle(h);
}

TEST(CIFF_FileTest, StringsOfABigEndianFileAreConverted)
{
    // The explicit length is needed because the text starts with a zero byte. A stored string is
    // its length in bytes, its character set, then the characters: 4 bytes in set 2 are the two
    // UTF-16 characters of "hi".
    std::string utf16 = std::string("\0h\0i", 4);
    std::string data = U32(4, true) + U32(2, true) + utf16;
    std::string bytes = Group("FORM", "TEST", Chunk("STRS", data, true), true);
    VPtrStream stream(bytes.data(), uint32_t(bytes.size()));
    ASSERT_EQ(stream.OpenReading(), kStreamNoErr);
    CIFF_File file(&stream);
    ASSERT_EQ(file.OpenRead(), kIffOkay);
    ASSERT_EQ(file.GetChunkHeader(), kIffForm);
    ASSERT_EQ(file.OpenReadGroup(), kIffOkay);
    ASSERT_EQ(file.GetChunkHeader(), int32_t(FourCC("STRS")));
    VText text;
    ASSERT_EQ(file.ReadString(text), kIffOkay);
    EXPECT_EQ(Utf8(text), "hi");
}

TEST(CIFF_FileTest, DamagedStringsAreRefusedBeforeAnythingIsMade)
{
    struct Case {
        const char* what;
        std::string data;
        int32_t status;
    };
    // The first 8 bytes are length and character set. A length is checked against what the chunk
    // still holds: 100 is refused when 4 bytes follow. An unknown set is no error; the string just
    // comes back empty.
    const Case cases[] = {
        {"a length past the chunk", U32(100, false) + U32(0, false) + "abcd", kIffShortChunk},
        {"a length of 2 GB", U32(0x7FFFFFFF, false) + U32(1, false), kIffShortChunk},
        {"a negative length", U32(0xFFFFFFFF, false) + U32(1, false), kIffShortChunk},
        {"fewer than 8 bytes", U32(1, false), kIffShortChunk},
        {"an unknown character set", U32(2, false) + U32(9, false) + "ab", kIffOkay},
    };
    for (const Case& c : cases) {
        std::string bytes = Group("FORM", "TEST", Chunk("STRS", c.data, false), false);
        VPtrStream stream(bytes.data(), uint32_t(bytes.size()));
        ASSERT_EQ(stream.OpenReading(), kStreamNoErr);
        CIFF_File file(&stream);
        ASSERT_EQ(file.OpenRead(), kIffOkay);
        ASSERT_EQ(file.GetChunkHeader(), kIffForm);
        ASSERT_EQ(file.OpenReadGroup(), kIffOkay);
        ASSERT_EQ(file.GetChunkHeader(), int32_t(FourCC("STRS")));
        VText text = Text("before");
        EXPECT_EQ(file.ReadString(text), c.status) << c.what;
        // Clearing is checked for the successful row only; for the refused ones the status is what
        // is tested.
        if (c.status == kIffOkay) {
            EXPECT_EQ(text.GetLength(), 0) << c.what << ": cleared";
        }
    }
}

TEST(CIFF_FileTest, ReadersGetTheirGroupsAfterAPreface)
{
    bool big = true;
    std::string bytes = "PREFACE!"
        + Group("LIST", "TEST",
            Group("FORM", "TEST", Chunk("ABCD", "one", big), big)
                + Group("FORM", "TEST", Chunk("ABCD", "two", big) + Chunk("ABCD", "2", big), big),
            big);
    VPtrStream stream(bytes.data(), uint32_t(bytes.size()));
    ASSERT_EQ(stream.OpenReading(), kStreamNoErr);
    LoggingReader reader(&stream);
    // "PREFACE!" is 8 bytes long, so the LIST starts at offset 8.
    reader.SetStartOffset(8);
    EXPECT_EQ(reader.ReadIFF(), kIffOkay);
    EXPECT_EQ(reader.log, "LIST[FORM{one;}FORM{two;2;}]");
    EXPECT_FALSE(reader.IsOpen());

    // Without the offset, reading starts at the letters "PREF", which name no IFF group. The
    // second reader uses the same stream and starts again from the beginning.
    LoggingReader noPreface(&stream);
    EXPECT_EQ(noPreface.ReadIFF(), kIffNotIff);
}

TEST(CIFF_FileTest, ReadersGetStatusesForDamagedFiles)
{
    bool big = true;
    struct Case {
        const char* what;
        std::string bytes;
        int32_t status;
    };
    // In the first row the group size is right: 4 bytes of type, 8 of header and 8 of data make
    // 20, but the chunk claims 50. In the last row the outer group is sound and the nested one has
    // the odd size 5.
    const Case cases[] = {
        {"a chunk past its group",
            Header("FORM", 20, big) + Id("TEST", big) + Header("ABCD", 50, big) + std::string(8, 'x'), kIffBadIff},
        {"a group size past the end", Header("FORM", 40, big) + Id("TEST", big), kIffBadIff},
        {"six bytes", "FORM\0\0", kIffNotIff},
        {"nothing", "", kIffIOError},
        {"an odd nested group",
            Group("FORM", "TEST", Header("FORM", 5, big) + Id("SUB ", big) + "x" + std::string(3, '\0'), big),
            kIffBadIff},
    };
    for (const Case& c : cases) {
        VPtrStream stream(c.bytes.data(), uint32_t(c.bytes.size()));
        ASSERT_EQ(stream.OpenReading(), kStreamNoErr);
        LoggingReader reader(&stream);
        EXPECT_EQ(reader.ReadIFF(), c.status) << c.what << " (log " << reader.log << ")";
    }
}

using CIFF_FileOnDiskTest = ScratchFolderTest;

TEST_F(CIFF_FileOnDiskTest, TheEndOfTheFileCutsWhatWasThereBefore)
{
    WriteFile("doc", std::string(100, 'o'));
    // The file already holds 100 bytes, far more than the new contents need, so leftovers would
    // show at its end.
    VFile doc(Text(PathOf("doc")), 0, 0, 1);
    VFileStream stream(&doc);
    ASSERT_EQ(stream.OpenWriting(), kStreamNoErr);
    CIFF_File file(&stream);
    ASSERT_EQ(file.OpenWrite(), kIffOkay);
    ASSERT_EQ(file.StartWriteGroup(kIffForm, kIffSizeUnknown, int32_t(FourCC("TEST"))), kIffOkay);
    ASSERT_EQ(file.PushChunk(int32_t(FourCC("ABCD")), kIffSizeUnknown), kIffOkay);
    // The refused close must leave the writer usable, for the same chunk is written and popped
    // right after it.
    EXPECT_EQ(file.CloseWriteGroup(), kIffClientError) << "a chunk is still open";
    ASSERT_EQ(file.WriteBytes("abc", 3), kIffOkay);
    ASSERT_EQ(file.PopChunk(), kIffOkay);
    ASSERT_EQ(file.EndWriteGroup(), kIffOkay);
    ASSERT_EQ(file.CloseWriteGroup(), kIffOkay);
    ASSERT_EQ(stream.CloseWriting(false), kStreamNoErr);
    // The comparison covers the whole file: 12 bytes of group header and type, 8 of chunk header,
    // and "abc" with its pad byte make 24, and nothing of the old 100 bytes may follow.
    EXPECT_EQ(ReadFile("doc"), Group("FORM", "TEST", Chunk("ABCD", "abc", false), false));

    ASSERT_EQ(stream.OpenReading(), kStreamNoErr);
    LoggingReader reader(&stream);
    EXPECT_EQ(reader.ReadIFF(), kIffOkay);
    EXPECT_EQ(reader.log, "FORM{abc;}");
    EXPECT_EQ(stream.CloseReading(), kStreamNoErr);
}

} // namespace
