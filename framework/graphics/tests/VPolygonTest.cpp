// Polygons: vertices and extremes, moves and scaling of the box, the
// stream form in both byte orders and damaged stored polygons.
#include "framework/graphics/VPolygon.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VHandleStream.h"
#include "framework/core/VPtrStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace VPolygonTest_local {

namespace {

using Vertices = std::vector<std::pair<int32_t, int32_t>>;

// Polygons are checked here through their vertex list and their box, which must agree after every
// kind of change. Adding, moving and scaling update vertices, extremes and box together, while
// emptying drops the vertices and leaves the box until the next vertex. The Write and Read helpers
// pass a polygon through its stream form in a chosen byte order, and the Big32 and Big16 helpers
// build the expected or damaged bytes by hand. Input that cannot be read in full must leave the
// polygon as it was.
Vertices VerticesOf(const VPolygon& p)
{
    Vertices out;
    for (int32_t i = 0; i < p.CountVertices(); ++i) {
        int32_t x = 0, y = 0;
        EXPECT_TRUE(p.GetVertex(i, &x, &y));
        out.emplace_back(x, y);
    }
    return out;
}

void ExpectBox(const VShape& s, int32_t x, int32_t y, int32_t width, int32_t height, const char* where = "")
{
    EXPECT_EQ(s.X(), x) << where;
    EXPECT_EQ(s.Y(), y) << where;
    EXPECT_EQ(s.Width(), width) << where;
    EXPECT_EQ(s.Height(), height) << where;
}

// A right triangle with the box 0, 0, 10, 10. Each call builds a new one, so tests can also use it
// as the untouched original to compare with.
VPolygon Triangle()
{
    VPolygon p;
    p.AddPoint(0, 0);
    p.AddPoint(10, 0);
    p.AddPoint(10, 10);
    return p;
}

// Streams the polygon into a new block and returns the bytes, with the polygon's own result in
// error. Order 1 puts the high byte first, order 2 the low byte.
std::string Write(const VPolygon& p, int16_t order, int16_t* error)
{
    Handle h = nullptr;
    VHandleStream stream(&h);
    EXPECT_EQ(stream.OpenWriting(), 0);
    stream.SetByteOrder(order, 2);
    *error = p.WriteToStream(stream, 0);
    // The block's size is taken below as the length of what was written, so the stream has to set
    // it on closing.
    EXPECT_EQ(stream.CloseWriting(/*setSize=*/true), 0);
    std::string out(*h, gMemoryMgr->GetHandleSize(h));
    gMemoryMgr->DisposeHandle(h);
    return out;
}

int16_t Read(VPolygon* p, const std::string& bytes, int16_t order)
{
    // A heap copy of exactly the bytes, so that reading past them is an overrun.
    std::unique_ptr<char[]> copy(new char[bytes.size() + 1]);
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    VPtrStream stream(copy.get(), uint32_t(bytes.size()));
    EXPECT_EQ(stream.OpenReading(), 0);
    stream.SetByteOrder(order, 2);
    return p->ReadFromStream(stream, 0);
}

// Shifts instead of copying memory, so the result has the high byte first on any machine:
// 0x01020304 becomes 01 02 03 04.
std::string Big32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Big16(uint16_t v)
{
    return {char(v >> 8), char(v)};
}

TEST(VPolygon, AddPointTracksExtremesLastVertexAndBox)
{
    VPolygon p;
    EXPECT_EQ(p.CountVertices(), 0);
    ExpectBox(p, 0, 0, 0, 0);
    p.AddPoint(5, -3);
    ExpectBox(p, 5, -3, 0, 0, "the first vertex sets every extreme");
    p.AddPoint(-2, 7);
    p.AddPoint(9, 1);
    // x runs from -2 to 9 and y from -3 to 7, which makes 11 by 10.
    ExpectBox(p, -2, -3, 11, 10);
    EXPECT_EQ(p.MinX(), -2);
    EXPECT_EQ(p.MaxY(), 7);
    EXPECT_EQ(p.LastX(), 9);
    EXPECT_EQ(p.LastY(), 1);
    EXPECT_EQ(VerticesOf(p), (Vertices{{5, -3}, {-2, 7}, {9, 1}}));
    int32_t x = 0, y = 0;
    // With three vertices the valid indexes are 0 to 2, so 3 is the first one refused.
    EXPECT_FALSE(p.GetVertex(3, &x, &y));
    EXPECT_FALSE(p.GetVertex(-1, &x, &y));
}

TEST(VPolygon, RelativePointsAndClosing)
{
    VPolygon p;
    // With no vertex yet, the step is counted from 0, 0.
    p.AddRelativePoint(4, 5);
    p.AddRelativePoint(6, 0);
    p.AddRelativePoint(0, -5);
    EXPECT_EQ(VerticesOf(p), (Vertices{{4, 5}, {10, 5}, {10, 0}}));

    VPolygon two;
    two.AddPoint(0, 0);
    two.AddPoint(1, 1);
    two.ClosePolygon();
    EXPECT_EQ(two.CountVertices(), 2) << "fewer than three vertices are not closed";

    VPolygon t = Triangle();
    t.ClosePolygon();
    EXPECT_EQ(t.CountVertices(), 4);
    // Closing adds a copy of the first vertex at the end, which cannot change the box.
    EXPECT_EQ(VerticesOf(t).back(), std::make_pair(0, 0));
    ExpectBox(t, 0, 0, 10, 10);
}

TEST(VPolygon, SetPositionMovesEveryVertex)
{
    VPolygon p = Triangle();
    p.SetPosition(-5, 20);
    EXPECT_EQ(VerticesOf(p), (Vertices{{-5, 20}, {5, 20}, {5, 30}}));
    ExpectBox(p, -5, 20, 10, 10);
    EXPECT_EQ(p.MaxX(), 5);
    p.AddRelativePoint(1, 1);
    // The move took the last vertex from (10, 10) to (5, 30), and the relative step starts there.
    EXPECT_EQ(VerticesOf(p).back(), std::make_pair(6, 31)) << "the last vertex moved along";

    VPolygon empty;
    empty.SetBounds(1, 2, 3, 4);
    ExpectBox(empty, 0, 0, 0, 0, "no vertices: neither moves nor sizes");
}

TEST(VPolygon, SetSizeScalesAboutTheMinimumCorner)
{
    VPolygon p = Triangle();
    p.ClosePolygon();
    // The factors are 20 / 10 = 2 and 5 / 10 = 0.5, so (10, 10) goes to (20, 5).
    p.SetSize(20, 5);
    EXPECT_EQ(VerticesOf(p), (Vertices{{0, 0}, {20, 0}, {20, 5}, {0, 0}}));
    ExpectBox(p, 0, 0, 20, 5);

    // Truncated toward zero, not rounded.
    VPolygon q;
    q.AddPoint(1, 1);
    q.AddPoint(3, 3);
    q.AddPoint(4, 4);
    q.SetSize(4, 2);   // factors 4/3 and 2/3: (3, 3) goes to (3.67, 2.33)
    EXPECT_EQ(VerticesOf(q), (Vertices{{1, 1}, {3, 2}, {5, 3}}));
    EXPECT_EQ(q.MaxX(), 5);
    EXPECT_EQ(q.MaxY(), 3);

    VPolygon flat;
    flat.AddPoint(0, 3);
    flat.AddPoint(8, 3);
    // The height factor would be 10 / 0. The call then leaves the width alone too, although 8
    // could grow to 16.
    flat.SetSize(16, 10);
    ExpectBox(flat, 0, 3, 8, 0, "a zero height scales nothing");
}

TEST(VPolygon, SetEmptyDropsVerticesKeepsTheBox)
{
    VPolygon p = Triangle();
    p.SetEmpty();
    EXPECT_EQ(p.CountVertices(), 0);
    // The block itself stays, with a size of 0, and can take new vertices.
    EXPECT_EQ(gMemoryMgr->GetHandleSize(p.VertexBlock()), 0u);
    ExpectBox(p, 0, 0, 10, 10);
    EXPECT_EQ(p.LastX(), 0);
    p.AddPoint(3, 3);
    // The kept box does not count as an extreme: the first new vertex sets all of them again.
    ExpectBox(p, 3, 3, 0, 0);
}

TEST(VPolygon, CopiesAreIndependent)
{
    VPolygon a = Triangle();
    VPolygon b(a);
    b.AddPoint(-1, -1);
    EXPECT_EQ(a.CountVertices(), 3);
    EXPECT_EQ(b.CountVertices(), 4);
    a = b;
    // Moving b after the assignment shows that a has vertices of its own; with a shared block they
    // would move too.
    b.SetPosition(100, 100);
    EXPECT_EQ(VerticesOf(a), (Vertices{{0, 0}, {10, 0}, {10, 10}, {-1, -1}}));
    ExpectBox(a, -1, -1, 11, 11);
}

TEST(VPolygon, StreamFormInBothByteOrders)
{
    VPolygon p = Triangle();
    // This value has four different bytes, so any wrong byte order shows; the -7 checks that the
    // sign survives.
    p.AddPoint(-7, 0x01020304);
    // The stream form is a 4-byte tag, a 2-byte count and two 4-byte coordinates for each vertex:
    // 6 + 4 * 8 = 38 bytes here.
    const std::string big = Big32(FourCC("POLY")) + Big16(4) + Big32(0) + Big32(0) + Big32(10) + Big32(0)
        + Big32(10) + Big32(10) + Big32(uint32_t(-7)) + Big32(0x01020304);
    for (int16_t order : {int16_t(1), int16_t(2)}) {
        std::string expected = big;
        // For the other order each field is turned round by itself, the tag included. The
        // coordinates start at byte 6 and are 4 bytes wide.
        if (order == 2) {
            std::reverse(expected.begin(), expected.begin() + 4);
            std::reverse(expected.begin() + 4, expected.begin() + 6);
            for (size_t i = 6; i < expected.size(); i += 4)
                std::reverse(expected.begin() + long(i), expected.begin() + long(i) + 4);
        }
        int16_t error = -1;
        EXPECT_EQ(Write(p, order, &error), expected) << "order " << order;
        EXPECT_EQ(error, 0);

        VPolygon back;
        // A vertex from before, which reading must replace and not add to.
        back.AddPoint(99, 99);
        EXPECT_EQ(Read(&back, expected, order), 0) << "order " << order;
        EXPECT_EQ(VerticesOf(back), VerticesOf(p)) << "order " << order;
        EXPECT_TRUE(back.Equals(p)) << "the same box, order " << order;
    }
}

TEST(VPolygon, EmptyPolygonStreamsAsACountOfZero)
{
    int16_t error = -1;
    const std::string bytes = Write(VPolygon(), 1, &error);
    EXPECT_EQ(bytes, Big32(FourCC("POLY")) + Big16(0));
    // Starts with three vertices, so a count of 0 has to remove them and not just add nothing.
    VPolygon back = Triangle();
    EXPECT_EQ(Read(&back, bytes, 1), 0);
    EXPECT_EQ(back.CountVertices(), 0);
}

TEST(VPolygon, ReadingOtherDataLeavesThePolygonAlone)
{
    // Another tag is no error: the result is 0 and the polygon stays. Data that ends too soon
    // gives the stream's end error.
    const struct {
        std::string bytes;
        int16_t error;
        const char* what;
    } cases[] = {
        {Big32(FourCC("RECT")) + Big16(1) + Big32(1) + Big32(1), 0, "another tag"},
        {"PO", kStreamErrEnd, "a cut tag"},
        {Big32(FourCC("POLY")) + "\0", kStreamErrEnd, "a cut count"},
        {Big32(FourCC("POLY")) + Big16(3) + Big32(1) + Big32(2) + Big32(3), kStreamErrEnd,
            "a count past the end"},
        {Big32(FourCC("POLY")) + Big16(2) + Big32(1) + Big32(2) + Big32(3) + "\0\0\0", kStreamErrEnd,
            "a cut last vertex"},
        {Big32(FourCC("POLY")) + Big16(0x7FFF), kStreamErrEnd, "the largest count with no data"},
    };
    for (const auto& c : cases) {
        VPolygon p = Triangle();
        EXPECT_EQ(Read(&p, c.bytes, 1), c.error) << c.what;
        // The old vertices must still be there after a failure, so reading may not drop them
        // before it knows that the new ones can be had.
        EXPECT_EQ(VerticesOf(p), VerticesOf(Triangle())) << c.what;
        ExpectBox(p, 0, 0, 10, 10, c.what);
    }
}

TEST(VPolygon, NegativeStoredCountGivesNoVertices)
{
    VPolygon p = Triangle();
    // 0xFFFF is -1 as a signed 16-bit count. It is read as no vertices with result 0, and the old
    // ones are gone.
    EXPECT_EQ(Read(&p, Big32(FourCC("POLY")) + Big16(0xFFFF), 1), 0);
    EXPECT_EQ(p.CountVertices(), 0);
}

TEST(VPolygon, TooManyVerticesForTheStreamFormWriteNothing)
{
    VPolygon p;
    // The loop includes the limit itself, so the polygon gets exactly one vertex too many.
    for (int32_t i = 0; i <= kPolygonMaxStreamVertices; ++i)
        p.AddPoint(i, i % 7);
    ASSERT_EQ(p.CountVertices(), kPolygonMaxStreamVertices + 1);
    int16_t error = 0;
    // Not even the tag is written, so the count must be checked before the first byte goes out.
    EXPECT_EQ(Write(p, 1, &error), "");
    EXPECT_EQ(error, kPolygonErrTooManyVertices);
}

} // namespace

} // namespace VPolygonTest_local
