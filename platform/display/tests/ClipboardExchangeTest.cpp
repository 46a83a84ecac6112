// The scrap tied to the headless frame's clipboard: text converted between
// the scrap's Mac forms and the clipboard's UTF-8, the other types kept in
// length-prefixed blocks, and another program's text read through.
#include "platform/display/ClipboardExchange.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbScrap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test gets a new frame with its own clipboard, while the scrap is reached through free
// functions and belongs to the whole process. That is why SetUp has to empty it.
class ClipboardExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The frame is opened and installed before the scrap is cleared, so the clear and every
        // later scrap call in the test run with this frame's clipboard in place.
        fFrame = HeadlessFrame::Open(64, 48);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        (void)TbZeroScrap();   // emptying the program's scrap cannot fail
    }
    void TearDown() override { fFrame.reset(); }

    // The starting value tells a clipboard that was not read from one that holds empty text. The
    // expectation does not end the test, so the caller still compares what came back.
    std::string Outside()
    {
        std::string text = "<none>";
        EXPECT_TRUE(fFrame->GetClipboardText(&text));
        return text;
    }

    std::unique_ptr<HeadlessFrame> fFrame;
};

// Gives the scrap's bytes, or the error as text such as "error -102", so that one string
// comparison covers both outcomes. The handle starts empty and is dereferenced after the call,
// because filling it may move its block.
std::string ReadScrap(uint32_t type)
{
    OwnedHandle h(TbNewHandle(0));
    const int32_t size = TbGetScrap(h.Get(), type);
    if (size < 0)
        return "error " + std::to_string(size);
    return std::string(*h.Get(), size_t(size));
}

// The scrap holds UTF-16 as plain bytes in the machine's order, two for each unit: on a
// little-endian machine U+4E2D becomes 2D 4E. A character beyond the plane is two units and so
// four bytes.
std::string Units(const std::u16string& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

TEST_F(ClipboardExchangeTest, ScrapTextBecomesTheClipboardsUtf8WithLineFeeds)
{
    struct Case {
        const char* name;
        uint32_t type;
        std::string scrap;
        std::string outside;
    };
    // CR and CR LF both become one LF. Byte 8E is e acute in Mac Roman and leaves as C3 A9. The
    // lone surrogate is written as bytes 00 D8, little-endian for D800, with an explicit length of
    // 2 because a plain C string would end at its zero byte. With no partner it becomes U+FFFD, EF
    // BF BD.
    const Case cases[] = {
        {"Mac text with a CR", FourCC("TEXT"), "A\rB", "A\nB"},
        {"Mac text with CR LF", FourCC("TEXT"), "A\r\nB", "A\nB"},
        {"Mac Roman accents", FourCC("TEXT"), "caf\x8E \xDB", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"UTF-16 outside Mac Roman", FourCC("utxt"), Units(u"\u4E2D\u6587\r"), "\xE4\xB8\xAD\xE6\x96\x87\n"},
        {"UTF-16 beyond the plane", FourCC("utxt"), Units(u"\U0001F600"), "\xF0\x9F\x98\x80"},
        {"a lone surrogate", FourCC("utxt"), Units(u"a") + std::string("\x00\xD8", 2), "a\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)TbZeroScrap();   // emptying the program's scrap cannot fail
        ASSERT_EQ(TbPutScrap(int32_t(c.scrap.size()), c.type, c.scrap.data()), kTbNoErr);
        EXPECT_EQ(Outside(), c.outside);
        // The conversion must touch only the outside copy: "A\rB" goes out with LF and still reads
        // back here with its CR.
        EXPECT_EQ(ReadScrap(c.type), c.scrap) << "the program's own put reads back unchanged";
    }
}

TEST_F(ClipboardExchangeTest, AnotherProgramsTextReadsAsEitherScrapText)
{
    struct Case {
        const char* name;
        std::string outside;
        std::string text;      // as 'TEXT'
        std::u16string units;  // as 'utxt'
    };
    // What Mac Roman cannot hold becomes '?' in 'TEXT' but survives in 'utxt'. A lead byte with
    // nothing after it, C3, gives one U+FFFD. C0 AF is a two-byte spelling of '/', which must not
    // decode to '/', so both of its bytes are replaced.
    const Case cases[] = {
        {"line ends of both kinds", "A\r\nB\nC", "A\rB\rC", u"A\rB\rC"},
        {"accents", "caf\xC3\xA9", "caf\x8E", u"caf\u00E9"},
        {"a character Mac Roman lacks", "\xE4\xB8\xAD!", "?!", u"\u4E2D!"},
        {"malformed UTF-8", "a\xC3", "a?", u"a\uFFFD"},
        {"an overlong form", "\xC0\xAF", "??", u"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before the outside text arrives. Only a difference is asked for, not a step of one.
        const int32_t before = TbInfoScrap();
        fFrame->TakeClipboardFromOutside(c.outside);
        EXPECT_NE(TbInfoScrap(), before) << "the change count follows the outside change";
        EXPECT_EQ(ReadScrap(FourCC("TEXT")), c.text);
        EXPECT_EQ(ReadScrap(FourCC("utxt")), Units(c.units));
        EXPECT_EQ(ReadScrap(FourCC("PICT")), "error -102");
    }
    fFrame->TakeClipboardFromOutside("");
    EXPECT_EQ(ReadScrap(FourCC("TEXT")), "error -102") << "an empty text is no text";
}

TEST_F(ClipboardExchangeTest, BothFormsOfOneTextLeaveTheUnicodeOneOutside)
{
    // The Unicode form is put first and the poorer "? x" after it, so a rule by which the last put
    // wins would fail here.
    const std::string units = Units(u"\u4E2D x");
    ASSERT_EQ(TbPutScrap(int32_t(units.size()), FourCC("utxt"), units.data()), kTbNoErr);
    ASSERT_EQ(TbPutScrap(3, FourCC("TEXT"), "? x"), kTbNoErr);
    EXPECT_EQ(Outside(), "\xE4\xB8\xAD x");
    (void)TbZeroScrap();   // emptying the program's scrap cannot fail
    ASSERT_EQ(TbPutScrap(3, FourCC("TEXT"), "abc"), kTbNoErr);
    EXPECT_EQ(Outside(), "abc") << "a clear forgets the earlier Unicode text";
}

TEST_F(ClipboardExchangeTest, OtherTypesTravelInLengthPrefixedBlocksInsideTheProgram)
{
    // The picture's data begins with a zero byte, so its length of 5 has to be given and cannot be
    // measured from the string.
    ASSERT_EQ(TbPutScrap(5, FourCC("PICT"), "\x00\x0A\x00\x00\x00"), kTbNoErr);
    ASSERT_EQ(TbPutScrap(3, FourCC("abcd"), "xyz"), kTbNoErr);
    ASSERT_EQ(TbPutScrap(4, FourCC("RTF "), "{\\rt"), kTbNoErr);
    std::vector<uint8_t> block;
    ASSERT_TRUE(fFrame->GetClipboardData("MAC abcd", &block));
    // Four bytes of length and then the three of "xyz". The length is copied out with memcpy
    // because the byte vector is no uint32_t object to read through a cast.
    ASSERT_EQ(block.size(), 7u);
    uint32_t length = 0;
    std::memcpy(&length, block.data(), 4);
    EXPECT_EQ(length, 3u);
    ASSERT_TRUE(fFrame->GetClipboardData("Mac-PICT", &block));
    EXPECT_EQ(block.size(), 9u);
    ASSERT_TRUE(fFrame->GetClipboardData("Rich Text Format", &block));
    EXPECT_EQ(std::string(block.begin(), block.end()), "{\\rt") << "rich text goes as it is";

    // Read back through the exchange, as after an outside change.
    OwnedHandle h(TbNewHandle(0));
    // The result is the length of the data, 3, and not the 7 of the block: the prefix is taken off
    // before the handle is filled.
    EXPECT_EQ(ReadClipboardToScrap(*fFrame, FourCC("abcd"), h.Get()), 3);
    EXPECT_EQ(std::string(*h.Get(), 3), "xyz");
    // A null handle asks for the size alone.
    EXPECT_EQ(ReadClipboardToScrap(*fFrame, FourCC("RTF "), nullptr), 4);
    EXPECT_EQ(ReadClipboardToScrap(*fFrame, FourCC("zzzz"), nullptr), kTbNoScrapTypeErr);

    // A block that claims more than it holds reads as absent.
    const std::vector<uint8_t> lying = {9, 0, 0, 0, 'a', 'b'};
    // The prefix reads 9 on a little-endian machine, but two bytes follow it.
    ASSERT_TRUE(fFrame->PutClipboardData("MAC abcd", lying));
    EXPECT_EQ(ReadClipboardToScrap(*fFrame, FourCC("abcd"), nullptr), kTbNoScrapTypeErr);
    // Two bytes are too few even for the length, so this must be caught before the prefix is read.
    ASSERT_TRUE(fFrame->PutClipboardData("MAC abcd", {1, 0}));
    EXPECT_EQ(ReadClipboardToScrap(*fFrame, FourCC("abcd"), nullptr), kTbNoScrapTypeErr);

    // Another program's text takes the clipboard: the blocks go with it.
    fFrame->TakeClipboardFromOutside("text");
    EXPECT_EQ(ReadScrap(FourCC("PICT")), "error -102");
    EXPECT_FALSE(fFrame->GetClipboardData("Mac-PICT", &block));
}

TEST_F(ClipboardExchangeTest, LongTextsConvertAcrossThePieces)
{
    // The sizes lie at 16384, one past it, and beyond twice that, so a conversion done in pieces
    // of that size meets a full piece, a remainder of one character and several pieces.
    for (const size_t size : {size_t(16384), size_t(16385), size_t(40000)}) {
        SCOPED_TRACE(size);
        (void)TbZeroScrap();   // emptying the program's scrap cannot fail
        const std::string mac(size, '\x8E');
        ASSERT_EQ(TbPutScrap(int32_t(size), FourCC("TEXT"), mac.data()), kTbNoErr);
        const std::string outside = Outside();
        // Each 8E becomes the two bytes C3 A9, so 16385 characters give 32770 bytes. On the way
        // back a pair cut at a piece's end and decoded in halves would show up as '?'.
        EXPECT_EQ(outside.size(), size * 2);
        fFrame->TakeClipboardFromOutside(outside);
        EXPECT_EQ(ReadScrap(FourCC("TEXT")), mac);
    }
}

} // namespace

namespace {

// Each scrap type has its clipboard format and back; a format of no type
// reads as none, and the callback's change answers which formats the scrap
// can read while the scrap's count moves at once.
TEST_F(ClipboardExchangeTest, FormatsAndScrapTypesGoBothWaysThroughTheCallback)
{
    // The empty format name stands for the clipboard's text. It maps back to 'TEXT', which is why
    // 'utxt' cannot be in this table and is checked by itself below.
    const struct {
        uint32_t type;
        const char* format;
    } cases[] = {
        {FourCC("TEXT"), ""},
        {FourCC("PICT"), "Mac-PICT"},
        {FourCC("RTF "), "Rich Text Format"},
        {FourCC("KQrw"), "MAC KQrw"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScrapTypeToFormat(c.type), c.format);
        EXPECT_EQ(FormatToScrapType(c.format), c.type) << c.format;
        EXPECT_EQ(ClipboardCallback(kClipboardChanged, c.format, 0, nullptr, nullptr, nullptr), 1) << c.format;
    }
    EXPECT_EQ(ScrapTypeToFormat(FourCC("utxt")), "") << "both texts are the clipboard's text";
    // After "MAC " there must be exactly four characters, and the fixed names must match whole:
    // "Mac-PICTURE" is not taken for "Mac-PICT".
    for (const char* none : {"MAC ", "MAC abcde", "image/png", "Mac-PICTURE"}) {
        EXPECT_EQ(FormatToScrapType(none), 0u) << none;
        EXPECT_EQ(ClipboardCallback(kClipboardChanged, none, 0, nullptr, nullptr, nullptr), 0) << none;
    }

    // Writing and reading through the callback.
    int32_t size = 3;
    EXPECT_EQ(ClipboardCallback(kClipboardWrite, "MAC abcd", FourCC("abcd"), "xyz", nullptr, &size), 1);
    OwnedHandle h(TbNewHandle(0));
    // Cleared so that the 3 found afterwards can only come from the read.
    size = 0;
    EXPECT_EQ(ClipboardCallback(kClipboardRead, "MAC abcd", FourCC("abcd"), nullptr, h.Get(), &size), 0);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(std::string(*h.Get(), 3), "xyz");
    // The callback returns 0 for a read whether or not the data was there. Only the size tells: a
    // count on success, a negative error here.
    EXPECT_EQ(ClipboardCallback(kClipboardRead, "MAC zzzz", FourCC("zzzz"), nullptr, nullptr, &size), 0);
    EXPECT_EQ(size, kTbNoScrapTypeErr);
    EXPECT_EQ(ClipboardCallback(kClipboardReleasePicture, "", 0, nullptr, nullptr, nullptr), 0);
}

} // namespace
