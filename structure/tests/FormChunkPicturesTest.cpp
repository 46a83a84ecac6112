// The pictures of a chunk-format form description: the same description
// written in this program's byte order and in the other one gives the same
// pictures, each on its page, group members included; damaged and foreign
// descriptions are refused with their errors.
#include "structure/FormChunkPictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A description writer of either byte order (big: the other one).
class ChunkWriter {
public:
    explicit ChunkWriter(bool big) : fBig(big) {}

    // Writes a four-letter code as a 32-bit number, so the byte order affects it as well: "FORM"
    // comes out as "MROF" in this program's order and as "FORM" in the other.
    std::string Code(const char* code) const { return Int32(int32_t(uint32_t(uint8_t(code[0])) << 24
        | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3])))); }
    // The value 12 becomes the bytes 0C 00 in this program's order and 00 0C in the other.
    std::string Int16(int16_t v) const
    {
        const auto u = uint16_t(v);
        return fBig ? std::string{char(u >> 8), char(u & 0xFF)} : std::string{char(u & 0xFF), char(u >> 8)};
    }
    std::string Int32(int32_t v) const
    {
        const auto u = uint32_t(v);
        std::string s(4, '\0');
        // Byte i counts from the low end of the value; it goes to place i, or to 3 - i in the
        // other order.
        for (int i = 0; i < 4; ++i)
            s[size_t(fBig ? 3 - i : i)] = char((u >> (8 * i)) & 0xFF);
        return s;
    }
    // The size counts the body without its padding, while an odd body gets one zero byte after it.
    // "abc" is stored with size 3 but takes 4 bytes, so a reader must round up to find the next
    // chunk.
    std::string Chunk(const char* id, const std::string& body) const
    {
        return Code(id) + Int32(int32_t(body.size())) + body + (body.size() % 2 != 0 ? std::string(1, '\0') : "");
    }
    // The size includes the four bytes of the type code. No padding is added, because the chunks
    // inside already have even lengths.
    std::string Group(const char* type, const std::string& inner) const
    {
        const std::string body = Code(type) + inner;
        return Code("FORM") + Int32(int32_t(body.size())) + body;
    }
    std::string Bounds(int16_t t, int16_t l, int16_t b, int16_t r) const
    {
        return Int16(t) + Int16(l) + Int16(b) + Int16(r);
    }
    static std::string Name(const std::string& s) { return std::string(1, char(s.size())) + s; }
    // A picture of 12 bytes: its size word and frame in the writer's order,
    // two opcode bytes after them.
    std::string Picture() const
    {
        // The size word counts itself: 2 bytes of size, 8 of frame and 2 of opcodes. The explicit
        // length keeps the leading zero opcode byte, which would otherwise end the string.
        return Int16(12) + Bounds(0, 0, 40, 40) + std::string("\x00\xFF", 2);
    }
    // The picture's length is stored again inside the chunk, after the bounds, and the mode is the
    // last byte. The body is 8 + 4 + 12 + 4 + 3 = 31 bytes, so this chunk is padded as well.
    std::string Own(int16_t t, int16_t l, int16_t b, int16_t r, uint8_t mode) const
    {
        const std::string picture = Picture();
        return Chunk("PICT", Bounds(t, l, b, r) + Int32(int32_t(picture.size())) + picture + Name("pic")
                + std::string{'\0', '\0', char(mode)});
    }
    // Carries an id and two names in place of picture data, so the reader has just the reference
    // to report.
    std::string Library(int16_t t, int16_t l, int16_t b, int16_t r, int16_t id) const
    {
        return Chunk("SPIC", Bounds(t, l, b, r) + Int16(id) + Name("Logo") + Name("lib") + std::string(1, '\0'));
    }
    std::string Form() const
    {
        // A PAGE chunk follows the objects of its page: the first picture belongs to page 0, the
        // library picture and the group to page 1. The ZZZZ chunk is one the reader has to step
        // over, and its odd length tests the padding on the way.
        std::string inner = Chunk("Vers", Int16(3) + Int32(0)) + Chunk("PAG#", Int16(1));
        inner += Own(0, 0, 40, 40, kPictureModeBackground) + Chunk("ZZZZ", "abc") + Chunk("PAGE", Int16(0));
        inner += Library(10, 60, 50, 100, 1001) + Chunk("GRUP", Bounds(60, 10, 110, 60) + Name("g"))
            + Group("OBJG", Own(60, 10, 100, 50, 0)) + Chunk("PAGE", Int16(1));
        return Group("LAYO", inner);
    }

private:
    bool fBig;
};

std::vector<uint8_t> Bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

} // namespace

TEST(FormChunkPictures, BothByteOrdersGiveThePicturesOnTheirPages)
{
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "other order" : "this program's order");
        const std::vector<uint8_t> bytes = Bytes(ChunkWriter(big).Form());
        std::vector<FormChunkPicture> pictures;
        ASSERT_EQ(ReadFormChunkPictures(bytes.data(), bytes.size(), &pictures), 0);
        // The group's own GRUP chunk and the unknown chunk add no entries; the group's member
        // does.
        ASSERT_EQ(pictures.size(), 3u);
        EXPECT_EQ(pictures[0].page, 0);
        EXPECT_FALSE(pictures[0].library);
        EXPECT_EQ(pictures[0].mode, kPictureModeBackground);
        EXPECT_EQ(pictures[0].bounds.bottom, 40);
        // The picture's own header words in this program's order, its
        // opcodes as they are.
        ASSERT_EQ(pictures[0].picture.size(), 12u);
        EXPECT_EQ(pictures[0].picture.substr(0, 4), ChunkWriter(false).Int16(12) + ChunkWriter(false).Int16(0));
        // The opcodes start at byte 10, after the size word and the four frame words, and must not
        // be swapped in either order.
        EXPECT_EQ(pictures[0].picture.substr(10), std::string("\x00\xFF", 2));
        EXPECT_EQ(pictures[1].page, 1);
        EXPECT_TRUE(pictures[1].library);
        EXPECT_EQ(pictures[1].libraryId, 1001);
        EXPECT_EQ(pictures[1].libraryName, "Logo");
        EXPECT_EQ(pictures[1].bounds.left, 60);
        EXPECT_EQ(pictures[1].bounds.right, 100);
        // A group's member, where the group stands.
        EXPECT_EQ(pictures[2].page, 1);
        // The member's bounds are already those of the page: 60 is written and 60 comes back,
        // without the group's own top of 60 added.
        EXPECT_EQ(pictures[2].bounds.top, 60);
        EXPECT_EQ(pictures[2].mode, 0);
    }
}

TEST(FormChunkPictures, ForeignAndDamagedDescriptionsAreRefused)
{
    const ChunkWriter w(false);
    const std::string form = w.Form();
    // The picture claims 1000 bytes where the chunk has two left.
    std::string longPicture = w.Group("LAYO", w.Chunk("PICT", w.Bounds(0, 0, 1, 1) + w.Int32(1000) + "xy"));
    // The name's length byte claims 64 characters and none follow it in the chunk.
    std::string oddName = w.Group("LAYO", w.Chunk("SPIC", w.Bounds(0, 0, 1, 1) + w.Int16(3) + std::string(1, '\x40')));
    struct Case {
        const char* what;
        std::string bytes;
        int16_t error;
    };
    // A wrong start or group type means the data is not this format, while a recognised form with
    // bad sizes counts as damaged. Cutting 7 bytes leaves 3 of the last 10-byte PAGE chunk. The
    // oversized group keeps the first 4 bytes, replaces the size, and continues from byte 8.
    const Case cases[] = {
        {"a version 13 description", std::string("\x00\x0D\x00\x01", 4), kErrNotFormChunks},
        {"another group type", w.Group("OBJS", w.Chunk("Vers", w.Int16(3))), kErrNotFormChunks},
        {"cut short", form.substr(0, form.size() - 7), kErrFormChunksDamaged},
        {"a picture longer than its chunk", longPicture, kErrFormChunksDamaged},
        {"a name past its chunk", oddName, kErrFormChunksDamaged},
        {"a group size past the end", form.substr(0, 4) + w.Int32(100000) + form.substr(8), kErrFormChunksDamaged},
        {"only the magic", "MROF", kErrNotFormChunks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = Bytes(c.bytes);
        // Starts with one entry so that a reader which clears or extends the list before failing
        // is noticed.
        std::vector<FormChunkPicture> pictures{FormChunkPicture{}};
        EXPECT_EQ(ReadFormChunkPictures(bytes.data(), bytes.size(), &pictures), c.error);
        EXPECT_EQ(pictures.size(), 1u);   // left as it was
    }
}
