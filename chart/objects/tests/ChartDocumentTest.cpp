// Chart documents: a page of every kind of object written, read back and
// written again gives the same bytes, in this machine's byte order and in
// the other one; reals read the same from either order; damaged documents
// and clipboard blocks are refused with the reader's errors, whatever
// length they are cut to; the clipboard block is found inside other data;
// a document saved to a file opens back unchanged and replaces an older
// file of that name.
#include "chart/objects/ChartDocument.h"

#include "chart/charts/ChartRecord.h"
#include "chart/charts/ColumnChart.h"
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
    return a.size() == b.size() ? -1 : long(n);
}

Handle HandleOf(const std::vector<uint8_t>& bytes)
{
    Handle h = ChartNewHandle(int32_t(bytes.size()));
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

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
        for (auto& area : fAreas) {
            DisposeObjectList(*area, &area->objects);
            ChartDisposeHandle(area->printRecord);
        }
    }
    ChartArea* NewArea()
    {
        fAreas.push_back(std::make_unique<ChartArea>());
        PrepareSampleArea(*fAreas.back());
        return fAreas.back().get();
    }
    std::vector<uint8_t> Write(ChartArea& area, bool otherOrder = false)
    {
        Handle block = ChartNewHandle(0);
        EXPECT_EQ(WriteChartDocument(area, block, 0, otherOrder), 0);
        std::vector<uint8_t> bytes = Bytes(block);
        ChartDisposeHandle(block);
        return bytes;
    }
    int16_t Read(ChartArea& area, const std::vector<uint8_t>& bytes)
    {
        Handle block = HandleOf(bytes);
        const int16_t err = ReadChartDocument(area, block, 0);
        ChartDisposeHandle(block);
        return err;
    }
    // Where the object section starts: header, settings, print record.
    static size_t ObjectSection(const std::vector<uint8_t>& doc)
    {
        int16_t print;
        std::memcpy(&print, doc.data() + 14 + 4 + kAreaDocumentSettingsSize, 2);
        return size_t(14 + 4 + kAreaDocumentSettingsSize + 2 + print);
    }

    ChartArea* fArea = nullptr;
    std::vector<std::unique_ptr<ChartArea>> fAreas;
};

TEST_F(ChartDocumentTest, APageRoundTripsInEitherByteOrder)
{
    const std::vector<uint8_t> native = Write(*fArea);
    ASSERT_GT(native.size(), 800u);
    EXPECT_EQ(std::vector<uint8_t>(native.begin(), native.begin() + 4), (std::vector<uint8_t>{ 0x43, 0x44, 0x54, 0x43 }));
    const std::vector<uint8_t> other = Write(*fArea, true);
    ASSERT_EQ(other.size(), native.size());
    EXPECT_EQ(std::vector<uint8_t>(other.begin(), other.begin() + 4), (std::vector<uint8_t>{ 0x43, 0x54, 0x44, 0x43 }));
    EXPECT_NE(other, native);

    for (const auto* stored : { &native, &other }) {
        ChartArea* copy = NewArea();
        ASSERT_EQ(Read(*copy, *stored), 0);
        EXPECT_EQ(FirstDifference(Write(*copy), native), -1) << (stored == &other ? "from the other order" : "from this order");
        EXPECT_EQ(HandleListCount(copy->objects), 5);
        EXPECT_EQ(std::memcmp(copy->documentSettings, fArea->documentSettings, kAreaDocumentSettingsSize), 0);
        ASSERT_NE(copy->printRecord, nullptr);
        EXPECT_EQ(std::memcmp(*copy->printRecord, *fArea->printRecord, 120), 0);
    }
}

TEST_F(ChartDocumentTest, AReaderForgetsTheSelectionAndKeepsTheOtherFlags)
{
    Handle polygon = HandleListAt(fArea->objects, 4);
    ObjectOf(polygon)->flags = kObjectSelected | kObjectClosedPolygon | kObjectToRemove | kObjectHidden;
    ChartArea* copy = NewArea();
    ASSERT_EQ(Read(*copy, Write(*fArea, true)), 0);
    EXPECT_EQ(ObjectOf(HandleListAt(copy->objects, 4))->flags, kObjectClosedPolygon | kObjectHidden);
}

TEST_F(ChartDocumentTest, TheChartComesBackWithItsDataAndLayout)
{
    ChartArea* copy = NewArea();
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
    auto le32 = [](int32_t v) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    const std::vector<Case> cases = {
        { "not a document", 0, { 'X', 'X', 'X', 'X' }, kDocErrNotChartData },
        { "version 6", 4, le32(6), kDocErrVersionTooOld },
        { "version 10", 4, le32(10), kDocErrVersionTooNew },
        { "32701 objects", objects, { 0xBD, 0x7F }, kDocErrTooMany },
        { "a negative count", objects, { 0xFF, 0xFF }, kDocErrNotChartData },
        { "an unknown kind", first, { 10 }, kDocErrNotChartData },
        { "kind 0", first, { 0 }, kDocErrNotChartData },
        { "a side past 7776 points", first + 24, le32(0x798000 + 1024 * 30), kDocErrNotChartData },
        { "a side below a point", first + 12, le32(1023 + 0), kDocErrNotChartData },
        { "a record too long", objects + 2, le32(300), kDocErrNotChartData },
        { "a record past the end", objects + 2, le32(100000), kDocErrReadPastEnd },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = doc;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(c.at));
        if (std::string(c.what) == "a side below a point") {   // top just above bottom
            int32_t bottom;
            std::memcpy(&bottom, bad.data() + first + 20, 4);
            const int32_t top = bottom + 512;
            std::memcpy(bad.data() + first + 12, &top, 4);
        }
        ChartArea* area = NewArea();
        EXPECT_EQ(Read(*area, bad), c.error) << c.what;
        EXPECT_EQ(area->objects, nullptr) << c.what;
    }
}

TEST_F(ChartDocumentTest, EveryCutOfADocumentIsRefused)
{
    for (const bool otherOrder : { false, true }) {
        const std::vector<uint8_t> doc = Write(*fArea, otherOrder);
        for (size_t length = 0; length < doc.size(); ++length) {
            ChartArea* area = NewArea();
            const int16_t err = Read(*area, std::vector<uint8_t>(doc.begin(), doc.begin() + long(length)));
            ASSERT_NE(err, 0) << "cut at " << length;
            ASSERT_EQ(area->objects, nullptr);
            fAreas.pop_back();
        }
    }
}

TEST_F(ChartDocumentTest, TheClipboardBlockIsFoundInsideOtherData)
{
    for (const bool otherOrder : { false, true }) {
        Handle scrap = ChartNewHandle(3);
        std::memcpy(*scrap, "abc", 3);
        ASSERT_EQ(AppendChartData(*fArea, fArea->objects, scrap, otherOrder), 0);
        const std::vector<uint8_t> bytes = Bytes(scrap);
        ChartDisposeHandle(scrap);
        auto word = [&](int n) {
            uint32_t v;
            std::memcpy(&v, bytes.data() + 3 + 4 * n, 4);
            return int32_t(otherOrder ? SwapBytes32(v) : v);
        };
        EXPECT_EQ(word(0), int32_t(kChartDocumentMagic));
        EXPECT_EQ(word(1), 9);
        EXPECT_EQ(word(2) % 2, 0);
        EXPECT_EQ(size_t(word(2)) + 3, bytes.size());
        EXPECT_EQ(word(3), 64);   // the whole page carries its settings

        ChartArea* area = NewArea();
        Handle objects = nullptr;
        ASSERT_EQ(ReadChartDataTable(*area, bytes.data(), int32_t(bytes.size()), &objects), 0);
        ASSERT_NE(objects, nullptr);
        EXPECT_EQ(HandleListCount(objects), 5);
        // The pasted objects write as the page's did.
        area->objects = objects;
        std::memcpy(area->documentSettings, fArea->documentSettings, kAreaDocumentSettingsSize);
        area->printRecord = ChartNewHandle(120);
        std::memcpy(*area->printRecord, *fArea->printRecord, 120);
        EXPECT_EQ(FirstDifference(Write(*area), Write(*fArea)), -1);

        // A block cut anywhere is refused.
        for (size_t length = 0; length < bytes.size(); length += 7) {
            Handle none = nullptr;
            ASSERT_NE(ReadChartDataTable(*area, bytes.data(), int32_t(length), &none), 0) << length;
            ASSERT_EQ(none, nullptr);
        }
    }
}

TEST_F(ChartDocumentTest, ASavedFileOpensBackAndReplacesAnOlderOne)
{
    char folder[] = "/tmp/chartdocXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/Orders chart";
    {
        std::ofstream old(path, std::ios::binary);
        old << "an older file of the same name";
    }
    ASSERT_EQ(SaveChartDocumentFile(*fArea, path), 0);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(FirstDifference(saved, Write(*fArea)), -1);
    ChartArea* area = NewArea();
    ASSERT_EQ(OpenDocumentFile(*area, path), 0);
    EXPECT_EQ(FirstDifference(Write(*area), Write(*fArea)), -1);
    EXPECT_NE(OpenDocumentFile(*area, path + " missing"), 0);
    std::remove(path.c_str());
    rmdir(folder);
}

} // namespace
} // namespace plotwell
