// Chart documents: a page of every kind of object written, read back and
// written again gives the same bytes, in this machine's byte order and in
// the other one, and so does each kind alone on a page; reals read the same
// from either order; damaged documents and clipboard blocks are refused
// with the reader's errors, whatever length they are cut to, and leave an
// area that holds a page as it was; the clipboard block is found inside other data;
// a document saved to a file opens back unchanged and replaces an older
// file of that name.
#include "chart/objects/ChartDocument.h"

#include "chart/charts/ChartRecord.h"
#include "chart/charts/ColumnChart.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/objects/ChartTextObjects.h"
#include "chart/objects/tests/SampleChartPage.h"

#include "framework/core/ByteSwap.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace plotwell {
namespace {

// Copies the block's contents out, so the handle may be disposed of while the bytes are still
// compared. The handle is dereferenced at once and must not be null.
std::vector<uint8_t> Bytes(Handle h)
{
    const auto* p = reinterpret_cast<const uint8_t*>(*h);
    return std::vector<uint8_t>(p, p + TbGetHandleSize(h));
}

// The first offset at which two documents differ; -1 when they are equal.
long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return long(i);
    // When one document is the beginning of the other, the shorter length is the answer: 10 bytes
    // against 12 that start alike give 10.
    return a.size() == b.size() ? -1 : long(n);
}

Handle HandleOf(const std::vector<uint8_t>& bytes)
{
    Handle h = ChartNewHandle(int32_t(bytes.size()));
    // An empty vector may answer a null data(), which memcpy must not be given even for a size of
    // 0; the length 0 cut in the tests below comes through here.
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Each test starts with the sample page in fArea and takes further areas from NewArea. Write and
// Read turn an area into plain bytes and back, so that the tests can compare, patch and cut
// documents as vectors.
class ChartDocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        fArea = NewArea();
        ASSERT_TRUE(MakeSamplePage(*fArea));
        // What a document keeps of the objects' flags (the chart was just
        // selected, which a reader forgets).
        for (int16_t n = 1; n <= HandleListCount(fArea->objects); ++n)
            ObjectOf(HandleListAt(fArea->objects, n))->flags &= kObjectStoredFlags;
    }
    void TearDown() override
    {
        // The areas' object lists and print records are handles, released here while the areas
        // that point to them still exist.
        for (auto& area : fAreas) {
            DisposeObjectList(*area, &area->objects);
            ChartDisposeHandle(area->printRecord);
        }
    }
    ChartArea* NewArea()
    {
        // The areas are allocated one by one, so a pointer handed out earlier stays valid when the
        // vector grows and moves its elements.
        fAreas.push_back(std::make_unique<ChartArea>());
        PrepareSampleArea(*fAreas.back());
        return fAreas.back().get();
    }
    std::vector<uint8_t> Write(ChartArea& area, bool otherOrder = false)
    {
        Handle block = ChartNewHandle(0);
        // An ASSERT would not compile here, since it returns without a value from a function that
        // must give back the bytes; a failed write is noted and the test goes on.
        EXPECT_EQ(WriteChartDocument(area, block, 0, otherOrder), 0);
        std::vector<uint8_t> bytes = Bytes(block);
        ChartDisposeHandle(block);
        return bytes;
    }
    int16_t Read(ChartArea& area, const std::vector<uint8_t>& bytes)
    {
        Handle block = HandleOf(bytes);
        // The error is kept until the block is released, so refused documents leave no block
        // behind.
        const int16_t err = ReadChartDocument(area, block, 0);
        ChartDisposeHandle(block);
        return err;
    }
    // Where the object section starts: header, settings, print record.
    static size_t ObjectSection(const std::vector<uint8_t>& doc)
    {
        int16_t print;
        // The 16-bit length of the print record stands right behind the settings. It is read in
        // this machine's order, so the offset holds only for documents written without otherOrder.
        // A print record of 120 bytes would put the objects 122 bytes after the settings.
        std::memcpy(&print, doc.data() + 14 + 4 + kAreaDocumentSettingsSize, 2);
        return size_t(14 + 4 + kAreaDocumentSettingsSize + 2 + print);
    }

    ChartArea* fArea = nullptr;
    std::vector<std::unique_ptr<ChartArea>> fAreas;
};

// Writes the page in both orders, reads each into a fresh area and writes that one in the native
// order. Both copies must equal the native document, which shows that the order is gone once a
// document is read.
TEST_F(ChartDocumentTest, APageRoundTripsInEitherByteOrder)
{
    const std::vector<uint8_t> native = Write(*fArea);
    ASSERT_GT(native.size(), 800u);
    EXPECT_EQ(std::vector<uint8_t>(native.begin(), native.begin() + 4), (std::vector<uint8_t>{ 0x43, 0x44, 0x54, 0x43 }));
    const std::vector<uint8_t> other = Write(*fArea, true);
    ASSERT_EQ(other.size(), native.size());
    // The first four bytes are one 32-bit value, so the other order turns 43 44 54 43 into 43 54
    // 44 43. The native expectation above suits a little-endian machine.
    EXPECT_EQ(std::vector<uint8_t>(other.begin(), other.begin() + 4), (std::vector<uint8_t>{ 0x43, 0x54, 0x44, 0x43 }));
    EXPECT_NE(other, native);

    for (const auto* stored : { &native, &other }) {
        ChartArea* copy = NewArea();
        ASSERT_EQ(Read(*copy, *stored), 0);
        EXPECT_EQ(FirstDifference(Write(*copy), native), -1) << (stored == &other ? "from the other order" : "from this order");
        EXPECT_EQ(HandleListCount(copy->objects), 5);
        EXPECT_EQ(std::memcmp(copy->documentSettings, fArea->documentSettings, kAreaDocumentSettingsSize), 0);
        // Stops the test before the next line dereferences a missing print record.
        ASSERT_NE(copy->printRecord, nullptr);
        EXPECT_EQ(std::memcmp(*copy->printRecord, *fArea->printRecord, 120), 0);
    }
}

TEST_F(ChartDocumentTest, AReaderForgetsTheSelectionAndKeepsTheOtherFlags)
{
    Handle polygon = HandleListAt(fArea->objects, 4);
    // Of these four flags two must survive the trip, closed and hidden; the mark for removal is
    // dropped along with the selection.
    ObjectOf(polygon)->flags = kObjectSelected | kObjectClosedPolygon | kObjectToRemove | kObjectHidden;
    ChartArea* copy = NewArea();
    ASSERT_EQ(Read(*copy, Write(*fArea, true)), 0);
    EXPECT_EQ(ObjectOf(HandleListAt(copy->objects, 4))->flags, kObjectClosedPolygon | kObjectHidden);
}

TEST_F(ChartDocumentTest, TheChartComesBackWithItsDataAndLayout)
{
    ChartArea* copy = NewArea();
    // Going through the other order makes the reader swap the chart's reals, series and layout
    // too, not just the object headers.
    ASSERT_EQ(Read(*copy, Write(*fArea, true)), 0);
    Handle original = reinterpret_cast<ChartChartObject*>(*HandleListAt(fArea->objects, 1))->chart;
    Handle chart = reinterpret_cast<ChartChartObject*>(*HandleListAt(copy->objects, 1))->chart;
    ASSERT_NE(chart, nullptr);
    const ChartRecord& r = *ChartOf(chart);
    EXPECT_EQ(r.type, kChartColumn);
    EXPECT_EQ(SeriesCount(r.series), 2);
    EXPECT_EQ(GetValueAsReal(kScaleLinear, 3, SeriesAt(r.series, 1)->values), 0.003);   // reals read exactly
    EXPECT_EQ(GetValueAsReal(kScaleLinear, 2, SeriesAt(r.series, 2)->values), 33.25);
    EXPECT_EQ(r.axisMinimum, ChartOf(original)->axisMinimum);
    EXPECT_EQ(r.axisMaximum, ChartOf(original)->axisMaximum);
    EXPECT_EQ(r.majorStep, ChartOf(original)->majorStep);
    EXPECT_EQ(LegendEntryCount(r), 2);
    // The bars are laid out from both charts and compared as whole rectangles, three categories by
    // two series, each counted from 1. A scale, series or frame that came back different would
    // move an edge.
    for (int32_t k = 1; k <= 3; ++k) {
        for (int16_t s = 1; s <= 2; ++s) {
            Rect before{};
            Rect after{};
            ASSERT_TRUE(ColumnBarRect(original, k, s, &before));
            ASSERT_TRUE(ColumnBarRect(chart, k, s, &after));
            EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "bar " << k << "," << s;
        }
    }
}

// One object of each kind alone on a page, with every field the document
// keeps set to a value of its own.
struct SingleObject {
    const char* kind;
    // Answers false when a step of the making fails. The object may come back loose or already on
    // the page, as the chart does; the test tells the two apart by the page's count.
    bool (*make)(ChartArea& area, Handle* out);
};

void SetHeader(Handle object, int32_t id, const DocRect& bounds, int16_t angle)
{
    ChartObjectHeader& header = *ObjectOf(object);
    header.id = id;
    // Derived from the id so that it is negative and differs from it: 51 gives -153. A sign lost
    // or two fields exchanged in the document would show.
    header.value = -id * 3;
    header.bounds = bounds;
    header.angle = angle;
    // Replaces the flags whole, so a maker that needs a flag of its own must add it after this
    // call, as MakePolygon does.
    header.flags = 0x0104;
}

bool MakeRectangleOf(ChartArea& area, const DocRect& bounds, Handle* out)
{
    if (NewRectangleObject(area, bounds, 4096, out) != 0)
        return false;
    auto& r = *reinterpret_cast<ChartRectangleObject*>(**out);
    // The bounds the new object already has are passed back in, so only the id, value, angle and
    // flags take new values here.
    SetHeader(*out, 51, r.header.bounds, 15);
    SetSampleFill(r.pen.fill, 1, 0x10203040u, 7500);
    r.pen.width = 3072;
    SetSampleFill(r.fill, 2, 0x50607080u, 0);
    return true;
}

bool MakeRectangle(ChartArea& area, Handle* out)
{
    // Rectangles are given as top, left, bottom, right, with y growing upward and 1024 units to a
    // point. This one is 40960 units or 40 points high, and 71680 units or 70 points wide.
    return MakeRectangleOf(area, { -10240, 10240, -51200, 81920 }, out);
}

bool MakeArc(ChartArea& area, Handle* out, int16_t start, int16_t angle)
{
    if (NewObject(area, kObjectArc, out) != 0)
        return false;
    auto& a = *reinterpret_cast<ChartArcObject*>(**out);
    SetHeader(*out, 52, { 8192, 0, -8192, 32768 }, 0);
    SetSampleFill(a.pen.fill, 2, 0x01020304u, 0);
    a.pen.width = 512;
    SetSampleFill(a.fill, 1, 0x05060708u, 2500);
    // The radii and the centre are set by hand and must agree with the bounds above: from 8192
    // down to -8192 gives a vertical radius of 8192 about 0, from 0 to 32768 a horizontal one of
    // 16384 about 16384.
    a.verticalRadius = 8192;
    a.horizontalRadius = 16384;
    a.centreY = 0;
    a.centreX = 16384;
    a.startAngle = start;
    a.arcAngle = angle;
    return true;
}

bool MakeLineFrom(ChartArea& area, const DocPoint& start, const DocPoint& end, Handle* out)
{
    if (NewObject(area, kObjectLine, out) != 0)
        return false;
    auto& l = *reinterpret_cast<ChartLineObject*>(**out);
    l.start = start;
    l.end = end;
    // The bounds have to follow from the two ends before SetHeader is given them; otherwise the
    // header would keep those of the new, still empty line.
    RecomputeBounds(area, *out);
    SetHeader(*out, 53, l.header.bounds, 0);
    SetSampleFill(l.pen.fill, 1, 0x0A0B0C0Du, 10000);
    l.pen.width = 1024;
    l.created = 1;
    l.arrowheads = 3;
    return true;
}

bool MakeLine(ChartArea& area, Handle* out)
{
    return MakeLineFrom(area, { -4096, 2048 }, { -40960, 61440 }, out);
}

bool MakePolygon(ChartArea& area, Handle* out)
{
    if (NewObject(area, kObjectPolygon, out) != 0)
        return false;
    auto& p = *reinterpret_cast<ChartPolygonObject*>(**out);
    if (NewPointList(0, &p.points) != 0)
        return false;
    // Points are y first, then x. The test later asks for the second point's y, -20480, and the
    // third one's x, 40960, so a pair read the wrong way round is noticed.
    for (const DocPoint point : { DocPoint{ 0, 0 }, DocPoint{ -20480, 4096 }, DocPoint{ -2048, 40960 } })
        if (AppendPoint(point, p.points) != 0)
            return false;
    RecomputeBounds(area, *out);
    SetHeader(*out, 54, p.header.bounds, 0);
    // Comes after SetHeader, which would wipe the flag out again.
    p.header.flags |= kObjectClosedPolygon;
    SetSampleFill(p.pen.fill, 1, 0x11111111u, 100);
    p.pen.width = 256;
    SetSampleFill(p.fill, 2, 0x22222222u, 0);
    return true;
}

bool MakeText(ChartArea& area, Handle* out)
{
    if (NewObject(area, kObjectText, out) != 0)
        return false;
    auto& t = *reinterpret_cast<ChartTextObject*>(**out);
    t.fixedHeight = 1;   // no layout: nothing is drawn here
    // The text needs a block, if an empty one, before ReplaceTextRange can put characters into the
    // range from 0 to 0.
    t.text = ChartNewHandle(0);
    if (!ReplaceTextRange(area, *out, 0, 0, "Orders per customer", nullptr))
        return false;
    // In order font, size, face, justification and colour. The test repeats these numbers as its
    // expectations, so a change here has to be made there too.
    SetTextObjectAttributes(*out, { 1024, 18, 1, -1, 0x00FF0000u });
    SetHeader(*out, 55, { 0, 0, -20480, 300 * 1024 }, 0);
    t.framePenWidth = 512;
    return true;
}

bool MakePicture(ChartArea& area, Handle* out)
{
    if (NewObject(area, kObjectPicture, out) != 0)
        return false;
    auto& c = *reinterpret_cast<ChartPictureObject*>(**out);
    SetHeader(*out, 56, { 20480, 0, 0, 20480 }, 0);
    c.sizeToPicture = 1;
    c.placement = 2;
    c.table = 3;
    c.field = 5;
    c.picture = ChartNewHandle(24);
    // Gives 24 different bytes, from 1 for i = 0 to 254 for i = 23, so a shifted, shortened or
    // swapped picture cannot look equal.
    for (int i = 0; i < 24; ++i)
        reinterpret_cast<uint8_t*>(*c.picture)[i] = uint8_t(i * 11 + 1);
    return true;
}

bool MakeGroup(ChartArea& area, Handle* out)
{
    Handle members = nullptr;
    Handle line = nullptr;
    Handle rectangle = nullptr;
    // The chain stops at the first failure. The line goes in before the rectangle, and the list
    // must be filled before NewGroup makes a group of it.
    if (NewObjectList(0, &members) != 0 || !MakeLine(area, &line) || AppendObject(area, line, members) != 0
        || !MakeRectangle(area, &rectangle) || AppendObject(area, rectangle, members) != 0)
        return false;
    if (NewGroup(area, members, out) != 0)
        return false;
    // Only the id is set by hand: SetHeader would also replace the flags and the bounds the group
    // was made with.
    ObjectOf(*out)->id = 57;
    return true;
}

bool MakeChart(ChartArea& area, Handle* out)
{
    // The chart goes onto the page as it is made.
    *out = AddSampleChart(area, { { 12.0, 0.5, 97.0 } });
    return *out != nullptr;
}

TEST_F(ChartDocumentTest, EveryKindOfObjectAloneOnAPageReadsBackEqual)
{
    const std::vector<SingleObject> kinds = {
        { "rectangle", MakeRectangle },
        { "oval", [](ChartArea& a, Handle* o) { return MakeArc(a, o, 0, 360); } },
        { "arc", [](ChartArea& a, Handle* o) { return MakeArc(a, o, 45, 270); } },
        { "line", MakeLine },
        // Sides the module makes below a point: a line drawn almost
        // upright, a line of one point, a rectangle of a group made smaller,
        // and one left 576 units high by a resize to no height.
        { "a line almost upright",
            [](ChartArea& a, Handle* o) { return MakeLineFrom(a, { 0, 0 }, { -40960, 300 }, o); } },
        { "a line of one point", [](ChartArea& a, Handle* o) { return MakeLineFrom(a, { 0, 0 }, { 0, 0 }, o); } },
        { "a rectangle under a point high",
            [](ChartArea& a, Handle* o) { return MakeRectangleOf(a, { -10240, 10240, -10240 - 576, 81920 }, o); } },
        { "polygon", MakePolygon },
        { "text", MakeText },
        { "picture", MakePicture },
        { "group", MakeGroup },
        { "chart", MakeChart },
    };
    for (const SingleObject& kind : kinds) {
        // Every kind gets a page of its own, so an object that breaks the reader cannot hide
        // behind its neighbours, and the failure message names it.
        ChartArea* page = NewArea();
        ResetViewport(*page);
        InitAreaPage(*page);
        ASSERT_EQ(NewObjectList(0, &page->objects), 0);
        Handle object = nullptr;
        ASSERT_TRUE(kind.make(*page, &object)) << kind.kind;
        // MakeChart has put its chart on the page by now; appending it again would list the same
        // handle twice.
        if (HandleListCount(page->objects) == 0)
            ASSERT_EQ(AppendObject(*page, object, page->objects), 0) << kind.kind;
        ASSERT_EQ(HandleListCount(page->objects), 1) << kind.kind;
        ObjectOf(object)->flags &= kObjectStoredFlags;   // a new chart is selected
        // Each order is written, read and written again in the same order, so the last comparison
        // covers the swapping writer as well as the swapping reader.
        for (const bool otherOrder : { false, true }) {
            const std::vector<uint8_t> stored = Write(*page, otherOrder);
            ChartArea* read = NewArea();
            ASSERT_EQ(Read(*read, stored), 0) << kind.kind << (otherOrder ? " in the other order" : "");
            ASSERT_EQ(HandleListCount(read->objects), 1) << kind.kind;
            Handle back = HandleListAt(read->objects, 1);
            const ChartObjectHeader& a = *ObjectOf(object);
            const ChartObjectHeader& b = *ObjectOf(back);
            EXPECT_EQ(b.kind, a.kind) << kind.kind;
            EXPECT_EQ(b.flags, a.flags & kObjectStoredFlags) << kind.kind;
            EXPECT_EQ(b.id, a.id) << kind.kind;
            EXPECT_EQ(b.value, a.value) << kind.kind;
            EXPECT_EQ(std::memcmp(&b.bounds, &a.bounds, sizeof a.bounds), 0) << kind.kind;
            EXPECT_EQ(b.angle, a.angle) << kind.kind;
            // The kinds without handles come back byte for byte.
            if (a.kind == kObjectRectangle || a.kind == kObjectArc || a.kind == kObjectLine)
                EXPECT_EQ(std::memcmp(*back + sizeof a, *object + sizeof a, size_t(ObjectSize(a.kind)) - sizeof a), 0)
                    << kind.kind;
            // A text holds handles, so its record cannot be compared as raw memory; characters,
            // style and frame pen are asked for one by one.
            if (a.kind == kObjectText) {
                EXPECT_EQ(TextObjectText(back), TextObjectText(object));
                const ChartTextAttributes style = TextObjectAttributes(back);
                EXPECT_EQ(style.font, 1024);
                EXPECT_EQ(style.size, 18);
                EXPECT_EQ(style.face, 1);
                EXPECT_EQ(style.justification, -1);
                EXPECT_EQ(style.color, 0x00FF0000u);
                EXPECT_EQ(reinterpret_cast<ChartTextObject*>(*back)->framePenWidth, 512);
            }
            if (a.kind == kObjectPicture) {
                const auto& p = *reinterpret_cast<ChartPictureObject*>(*back);
                EXPECT_EQ(p.sizeToPicture, 1);
                EXPECT_EQ(p.placement, 2);
                EXPECT_EQ(p.table, 3);
                EXPECT_EQ(p.field, 5);
                EXPECT_EQ(Bytes(p.picture), Bytes(reinterpret_cast<ChartPictureObject*>(*object)->picture));
            }
            if (a.kind == kObjectPolygon) {
                Handle points = reinterpret_cast<ChartPolygonObject*>(*back)->points;
                // The count is asserted first because the next lines read points 2 and 3, counted
                // from 1.
                ASSERT_EQ(PointCount(points), 3);
                EXPECT_EQ(GetPoint(points, 2).y, -20480);
                EXPECT_EQ(GetPoint(points, 3).x, 40960);
            }
            if (a.kind == kObjectGroup)
                EXPECT_EQ(HandleListCount(reinterpret_cast<ChartGroupObject*>(*back)->members), 2);
            // And it writes as it was written.
            EXPECT_EQ(FirstDifference(Write(*read, otherOrder), stored), -1) << kind.kind;
        }
    }
}

// A text object's record is the image of its 76-byte memory record, the
// frame pen's width at 74; the 62-byte record of earlier documents, the
// width at 60, reads too.
TEST_F(ChartDocumentTest, ATextIsStoredInItsWholeRecordAndTheShorterOneOfEarlierDocumentsReads)
{
    ChartArea* page = NewArea();
    ASSERT_EQ(NewObjectList(0, &page->objects), 0);
    Handle text = nullptr;
    ASSERT_TRUE(MakeText(*page, &text));
    ASSERT_EQ(AppendObject(*page, text, page->objects), 0);
    const std::vector<uint8_t> stored = Write(*page);
    // The object section opens with a 16-bit count, so the first object's 32-bit length lies 2
    // bytes in and its record 4 bytes further.
    const size_t record = ObjectSection(stored) + 2;
    int32_t length = 0;
    std::memcpy(&length, stored.data() + record, 4);
    ASSERT_EQ(length, 76);
    int16_t pen = 0;
    std::memcpy(&pen, stored.data() + record + 4 + 74, 2);
    EXPECT_EQ(pen, 512);

    // Rebuilds the document in the shorter form: everything up to the length, the length 62, the
    // first 62 bytes of the record, then all that followed the 76. The result is 14 bytes shorter,
    // and the text behind the record is carried over unchanged.
    std::vector<uint8_t> earlier(stored.begin(), stored.begin() + long(record));
    const int32_t shorter = 62;
    earlier.insert(earlier.end(), reinterpret_cast<const uint8_t*>(&shorter), reinterpret_cast<const uint8_t*>(&shorter) + 4);
    earlier.insert(earlier.end(), stored.begin() + long(record) + 4, stored.begin() + long(record) + 4 + 62);
    // Overwrites the last two of the 62 copied bytes, which in the longer record belong to
    // something else, with the pen's width.
    std::memcpy(earlier.data() + record + 4 + 60, &pen, 2);
    earlier.insert(earlier.end(), stored.begin() + long(record) + 4 + 76, stored.end());
    ChartArea* read = NewArea();
    ASSERT_EQ(Read(*read, earlier), 0);
    ASSERT_EQ(HandleListCount(read->objects), 1);
    Handle back = HandleListAt(read->objects, 1);
    EXPECT_EQ(reinterpret_cast<ChartTextObject*>(*back)->framePenWidth, 512);
    EXPECT_EQ(TextObjectText(back), "Orders per customer");
    // Written again, it takes the whole record.
    EXPECT_EQ(FirstDifference(Write(*read), stored), -1);
}

// Patches one spot of a good document at a time and expects the error that belongs to it. Each
// damaged copy is read into a new area, which must stay without objects, and into the area with
// the page, which must still write the same bytes.
TEST_F(ChartDocumentTest, DamagedDocumentsAreRefused)
{
    const std::vector<uint8_t> doc = Write(*fArea);
    const size_t objects = ObjectSection(doc);
    const size_t first = objects + 2 + 4;   // the first object's record
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
        int16_t error;
    };
    // Copies the value in the machine's own order, which matches the document only because Write
    // was called without otherOrder.
    auto le32 = [](int32_t v) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    // The offsets follow the layout: the version at 4, the object count at the start of the
    // section, then the first record's length and the record. The count BD 7F is 0x7FBD, or 32701,
    // low byte first.
    const std::vector<Case> cases = {
        { "not a document", 0, { 'X', 'X', 'X', 'X' }, kDocErrNotChartData },
        { "version 6", 4, le32(6), kDocErrVersionTooOld },
        { "version 10", 4, le32(10), kDocErrVersionTooNew },
        { "32701 objects", objects, { 0xBD, 0x7F }, kDocErrTooMany },
        { "a negative count", objects, { 0xFF, 0xFF }, kDocErrNotChartData },
        { "an unknown kind", first, { 10 }, kDocErrNotChartData },
        { "kind 0", first, { 0 }, kDocErrNotChartData },
        { "a side past 7776 points", first + 24, le32(0x798000 + 1024 * 30), kDocErrNotChartData },
        { "the top below the bottom", first + 12, le32(0), kDocErrNotChartData },
        { "a record too long", objects + 2, le32(300), kDocErrNotChartData },
        { "a record past the end", objects + 2, le32(100000), kDocErrReadPastEnd },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = doc;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(c.at));
        // The value needed depends on the document, so the table's 0 is a filler. The bottom is
        // read at 20 in the record and the top at 12 set to one unit less, the smallest step that
        // puts the edges out of order.
        if (std::string(c.what) == "the top below the bottom") {
            int32_t bottom;
            std::memcpy(&bottom, bad.data() + first + 20, 4);
            const int32_t top = bottom - 1;
            std::memcpy(bad.data() + first + 12, &top, 4);
        }
        ChartArea* area = NewArea();
        EXPECT_EQ(Read(*area, bad), c.error) << c.what;
        EXPECT_EQ(area->objects, nullptr) << c.what;
        // An area holding a page keeps it whole.
        Handle objects = fArea->objects;
        EXPECT_EQ(Read(*fArea, bad), c.error) << c.what;
        // The same handle, not merely an equal list: a refused read must not have replaced the
        // objects even for a moment that outlasts the call.
        EXPECT_EQ(fArea->objects, objects) << c.what;
        EXPECT_EQ(FirstDifference(Write(*fArea), doc), -1) << c.what;
    }
}

TEST_F(ChartDocumentTest, EveryCutOfADocumentIsRefused)
{
    // Kept in the native order for the whole test, because the page is written that way after each
    // refused read, whichever order the cut document has.
    const std::vector<uint8_t> page = Write(*fArea);
    Handle objects = fArea->objects;
    for (const bool otherOrder : { false, true }) {
        const std::vector<uint8_t> doc = Write(*fArea, otherOrder);
        // Runs from the empty document to one byte short of the whole, so the complete document is
        // never tried.
        for (size_t length = 0; length < doc.size(); ++length) {
            ChartArea* area = NewArea();
            const std::vector<uint8_t> cut(doc.begin(), doc.begin() + long(length));
            const int16_t err = Read(*area, cut);
            ASSERT_NE(err, 0) << "cut at " << length;
            ASSERT_EQ(area->objects, nullptr);
            // Drops the area made for this length, so that they do not pile up over the whole
            // document. The area pointer is dead from here on; fArea is the first element and
            // stays.
            fAreas.pop_back();
            // Read into the area holding the page, the cut leaves the page,
            // its settings and its print record as they were.
            ASSERT_NE(Read(*fArea, cut), 0) << "cut at " << length;
            ASSERT_EQ(fArea->objects, objects) << "cut at " << length;
            ASSERT_EQ(FirstDifference(Write(*fArea), page), -1) << "cut at " << length;
        }
    }
}

TEST_F(ChartDocumentTest, TheClipboardBlockIsFoundInsideOtherData)
{
    for (const bool otherOrder : { false, true }) {
        // Three bytes in front put the block at an odd offset, so neither the writer nor the
        // reader can count on its starting at 0 or on an even address.
        Handle scrap = ChartNewHandle(3);
        std::memcpy(*scrap, "abc", 3);
        ASSERT_EQ(AppendChartData(*fArea, fArea->objects, scrap, otherOrder), 0);
        const std::vector<uint8_t> bytes = Bytes(scrap);
        ChartDisposeHandle(scrap);
        // Reads the block's n-th 32-bit word behind the three leading bytes, word 2 at offset 11
        // for instance. It copies byte by byte because the place is unaligned, and swaps for a
        // block in the other order.
        auto word = [&](int n) {
            uint32_t v;
            std::memcpy(&v, bytes.data() + 3 + 4 * n, 4);
            return int32_t(otherOrder ? SwapBytes32(v) : v);
        };
        EXPECT_EQ(word(0), int32_t(kChartDocumentMagic));
        EXPECT_EQ(word(1), 9);
        EXPECT_EQ(word(2) % 2, 0);
        // The stored length covers the block from its first word to its end, so with the three
        // bytes in front it gives the size of the whole scrap.
        EXPECT_EQ(size_t(word(2)) + 3, bytes.size());
        EXPECT_EQ(word(3), 64);   // the whole page carries its settings

        ChartArea* area = NewArea();
        Handle objects = nullptr;
        ASSERT_EQ(ReadChartDataTable(*area, bytes.data(), int32_t(bytes.size()), &objects), 0);
        ASSERT_NE(objects, nullptr);
        EXPECT_EQ(HandleListCount(objects), 5);
        // The pasted objects write as the page's did.
        area->objects = objects;
        // Write also puts out the settings and the print record. Both are taken over from the
        // page, which leaves the objects as the only thing that can make the bytes differ.
        std::memcpy(area->documentSettings, fArea->documentSettings, kAreaDocumentSettingsSize);
        area->printRecord = ChartNewHandle(120);
        std::memcpy(*area->printRecord, *fArea->printRecord, 120);
        EXPECT_EQ(FirstDifference(Write(*area), Write(*fArea)), -1);

        // A block cut anywhere is refused.
        for (size_t length = 0; length < bytes.size(); length += 7) {
            // Lengths grow by 7: 0 holds nothing at all, 7 the three leading bytes and the block's
            // first word. The handle starts out null and must still be null after the refusal.
            Handle none = nullptr;
            ASSERT_NE(ReadChartDataTable(*area, bytes.data(), int32_t(length), &none), 0) << length;
            ASSERT_EQ(none, nullptr);
        }
    }
}

TEST_F(ChartDocumentTest, ASavedFileOpensBackAndReplacesAnOlderOne)
{
    // mkdtemp writes the name it picks over the six X's, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/chartdocXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/Orders chart";
    {
        // The stream closes at the end of this inner block, so the older text is in the file
        // before the save replaces it.
        std::ofstream old(path, std::ios::binary);
        old << "an older file of the same name";
    }
    ASSERT_EQ(SaveChartDocumentFile(*fArea, path), 0);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this line from being read as the
    // declaration of a function.
    const std::vector<uint8_t> saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Catches leftovers of the older file too: had its text stayed behind or in front, the length
    // or the first bytes would differ.
    EXPECT_EQ(FirstDifference(saved, Write(*fArea)), -1);
    ChartArea* area = NewArea();
    ASSERT_EQ(OpenDocumentFile(*area, path), 0);
    EXPECT_EQ(FirstDifference(Write(*area), Write(*fArea)), -1);
    EXPECT_NE(OpenDocumentFile(*area, path + " missing"), 0);
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(folder);
}

} // namespace
} // namespace plotwell
