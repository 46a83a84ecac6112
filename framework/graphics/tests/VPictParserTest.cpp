// The parser family: which parser each format gets, opening and closing,
// and the opcode walks of the QuickDraw picture parser over memory and
// over a picture file.
#include "framework/graphics/VPictParser.h"

#include "PictureTestSupport.h"
#include "framework/graphics/PictOpcodes.h"
#include "framework/graphics/PictureFormats.h"
#include "framework/graphics/PlaceholderParsers.h"

#include "framework/core/VString.h"
#include "framework/files/VFile.h"
#include "framework/files/VFileStream.h"
#include "framework/core/VPtrStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

using namespace picturetest;

namespace {

// These tests cover the making of a parser for a format, the parser's open state, and the opcode
// walks of VPictParser. Each test lays a stream over a fixture's bytes or a file and gives the
// parser a pointer to it, so bytes and stream must outlive the parser. A parser has to be opened
// before a search finds anything. FindOpcode goes on from where the last search left the stream,
// while FindAnyOpcode starts at the first opcode on each call. Misses come back as -1 or false.
TEST(VPictParserTest, EachFormatGetsItsParser)
{
    struct Case {
        int32_t format;
        const std::type_info* parser;
        int16_t openResult;
    };
    // Two formats share VPictParser and open with 0. The last three numbers belong to no format
    // and must give no parser, so their third column is not looked at.
    const Case cases[] = {
        {kPictureFormatPict, &typeid(VPictParser), 0},
        {kPictureFormatEmf, &typeid(VEmfParser), -2},
        {kPictureFormatWmf, &typeid(VWmfParser), -2},
        {kPictureFormatDxf, &typeid(VDxfParser), -2},
        {kPictureFormatEpsf, &typeid(VEpsfParser), -2},
        {kPictureFormatBmp, &typeid(VBmpParser), -2},
        {kPictureFormatGif, &typeid(VGifParser), -2},
        {kPictureFormatPcx, &typeid(VPcxParser), -2},
        {kPictureFormatJpeg, &typeid(VJpegParser), -2},
        {kPictureFormatTiff, &typeid(VTiffParser), -2},
        {kPictureFormatQuickTime, &typeid(VPictParser), 0},
        {kPictureFormatPixels, &typeid(VPixelParser), -2},
        {0, nullptr, 0},
        {6, nullptr, 0},
        {107, nullptr, 0},
    };
    std::string picture = Fixture("minimal.pict");
    for (const Case& c : cases) {
        // A new stream for each case, so the position one parser leaves behind cannot reach the
        // next. It is declared before the parser and so destroyed after it.
        VPtrStream stream(picture.data(), uint32_t(picture.size()));
        std::unique_ptr<VImageParser> parser(VImageParser::CreateForFormat(c.format, &stream, false));
        if (c.parser == nullptr) {
            EXPECT_EQ(parser, nullptr) << "format " << c.format;
            continue;
        }
        ASSERT_NE(parser, nullptr) << "format " << c.format;
        // typeid on a reference to a polymorphic class gives the class of the object itself. The
        // comparison is exact: a class derived from the expected one would fail.
        const VImageParser& made = *parser;
        EXPECT_EQ(typeid(made), *c.parser) << "format " << c.format;
        EXPECT_EQ(parser->Open(), c.openResult) << "format " << c.format;
        // The three readers give null both after an Open of 0 and after one of -2, and Close is
        // called in both cases.
        EXPECT_EQ(parser->ReadPixels(), nullptr);
        EXPECT_EQ(parser->ReadPicture(), nullptr);
        EXPECT_EQ(parser->ReadMetafile(), nullptr);
        parser->Close();
    }
}

TEST(VPictParserTest, OpeningTwiceGives202AndCloseReopens)
{
    std::string picture = Fixture("minimal.pict");
    VPtrStream stream(picture.data(), uint32_t(picture.size()));
    VPictParser parser(&stream, false);
    EXPECT_FALSE(parser.IsOpen());
    EXPECT_EQ(parser.FindOpcode(kPictOpEnd), -1) << "a closed parser finds nothing";
    ASSERT_EQ(parser.Open(), 0);
    EXPECT_TRUE(parser.IsOpen());
    EXPECT_EQ(parser.Open(), 202);
    // Close takes back the open state, so the next Open gives 0 again and not 202.
    parser.Close();
    EXPECT_FALSE(parser.IsOpen());
    EXPECT_EQ(parser.Open(), 0);
}

TEST(VPictParserTest, FindOpcodeStartsAfterTheFileHeaderOnlyInAFile)
{
    std::string memory = Fixture("kq05-marker-comment.pict");
    VPtrStream memoryStream(memory.data(), uint32_t(memory.size()));
    VPictParser inMemory(&memoryStream, /*fileFlag=*/false);
    ASSERT_EQ(inMemory.Open(), 0);
    int32_t offset = inMemory.FindOpcode(kPictOpLongComment);
    // A picture begins with a 2-byte size and an 8-byte frame, so no opcode can lie before offset
    // 10.
    EXPECT_GT(offset, 10);
    // The returned offset is that of the opcode word itself. The length 2 is needed because the
    // literal begins with a zero byte, which would otherwise end the string.
    EXPECT_EQ(memory.substr(size_t(offset), 2), std::string("\x00\xA1", 2));

    VFile file(FixturePath("kq05-marker-comment-file.pict").c_str(), kCharSetUTF8);
    VFileStream fileStream(&file);
    VPictParser inFile(&fileStream, /*fileFlag=*/true);
    ASSERT_EQ(inFile.Open(), 0);
    // The offset counts from the start of the stream, so the 512-byte file header shifts it by
    // exactly that much.
    EXPECT_EQ(inFile.FindOpcode(kPictOpLongComment), offset + 512);
    // Both parsers have just found the comment, so both go on from the same opcode and the
    // difference stays 512.
    EXPECT_EQ(inFile.FindOpcode(kPictOpEnd), inMemory.FindOpcode(kPictOpEnd) + 512);
}

TEST(VPictParserTest, FindOpcodeGoesOnAfterTheFoundOpcodesData)
{
    std::string picture = Fixture("kq05-marker-second-comment.pict");
    VPtrStream stream(picture.data(), uint32_t(picture.size()));
    VPictParser parser(&stream, false);
    ASSERT_EQ(parser.Open(), 0);
    int32_t first = parser.FindOpcode(kPictOpLongComment);
    int32_t second = parser.FindOpcode(kPictOpLongComment);
    EXPECT_GT(first, 0);
    // The walk steps over the found opcode with its data before it looks again. Had it resumed at
    // the opcode itself, the second call would return the first offset once more.
    EXPECT_EQ(second, first + 10);
    EXPECT_EQ(parser.FindOpcode(kPictOpLongComment), -1);
    EXPECT_EQ(parser.FindOpcode(kPictOpLongComment), -1) << "the walk stays ended";
    // The parser is not told of this move: it takes its place from the stream it shares with the
    // test, and position 0 means a new walk.
    EXPECT_EQ(stream.SetPos(0), 0);
    EXPECT_EQ(parser.FindOpcode(kPictOpLongComment), first) << "position 0 starts again";
}

TEST(VPictParserTest, APictureWithoutEndIsWalkedToItsEnd)
{
    std::string picture = Fixture("no-end-opcode.pict");
    VPtrStream stream(picture.data(), uint32_t(picture.size()));
    VPictParser parser(&stream, false);
    ASSERT_EQ(parser.Open(), 0);
    EXPECT_EQ(parser.FindOpcode(kPictOpEnd), -1);
    static const uint16_t kNever[] = {0x8200};
    EXPECT_FALSE(parser.FindAnyOpcode(kNever, 1));
    static const uint16_t kLast[] = {0x001E};
    // The FindOpcode walk above has already run to the end, yet this opcode is found, because
    // FindAnyOpcode does not depend on that walk.
    EXPECT_TRUE(parser.FindAnyOpcode(kLast, 1));
}

TEST(VPictParserTest, FindAnyOpcodeNeedsAListAndAnOpenParser)
{
    std::string picture = Fixture("quicktime-compressed.pict");
    VPtrStream stream(picture.data(), uint32_t(picture.size()));
    VPictParser parser(&stream, false);
    static const uint16_t kQuickTime[] = {0x8201, 0x8200};
    EXPECT_FALSE(parser.FindAnyOpcode(kQuickTime, 2)) << "not open";
    ASSERT_EQ(parser.Open(), 0);
    // A count of 2 with no list must be refused before the list is read.
    EXPECT_FALSE(parser.FindAnyOpcode(nullptr, 2));
    EXPECT_FALSE(parser.FindAnyOpcode(kQuickTime, 0));
    EXPECT_TRUE(parser.FindAnyOpcode(kQuickTime, 2));
    // Only 0x8200 is left in this list, so the hit cannot come from 0x8201.
    EXPECT_TRUE(parser.FindAnyOpcode(kQuickTime + 1, 1)) << "each call starts at the first opcode";
}

TEST(VPictParserTest, APictureShorterThanItsHeaderFindsNothing)
{
    // Nine bytes are one short of the 10-byte picture header. Open still gives 0, and it is the
    // searches that come back empty.
    std::string picture = Fixture("minimal.pict").substr(0, 9);
    VPtrStream stream(picture.data(), uint32_t(picture.size()));
    VPictParser parser(&stream, false);
    ASSERT_EQ(parser.Open(), 0);
    EXPECT_EQ(parser.FindOpcode(kPictOpNop), -1);
    static const uint16_t kAny[] = {0x0011};
    EXPECT_FALSE(parser.FindAnyOpcode(kAny, 1));
}

} // namespace
