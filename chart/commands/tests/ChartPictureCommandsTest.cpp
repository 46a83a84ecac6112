// Pictures of an area for the language: selector 9 gives a picture of the
// scope's objects that plays back into the drawn chart, with the chart
// data appended (the whole document for scope -2, the objects alone for
// -1 and an id) and a trailer of six zero bytes, or the plain picture for
// scope -3; bad scopes give the lookup's errors and no picture.
#include "chart/commands/ChartDocumentCommands.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartPictures.h"
#include "chart/objects/tests/SampleChartPage.h"

#include "framework/graphics/MemoryBitmapDC.h"
#include "framework/graphics/PictPlayer.h"

#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <memory>

namespace plotwell {
namespace {

class ChartPictureCommandsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MakeSamplePage(*fArea)); }
    void TearDown() override
    {
        DisposeObjectList(*fArea, &fArea->objects);
        ChartDisposeHandle(fArea->printRecord);
    }
    // Selector 9's answer: its error and the picture (null on error).
    int16_t SaveToHandle(int32_t scope, Handle* picture)
    {
        void* args[2] = { &fReference, &scope };
        *picture = reinterpret_cast<Handle>(0x1);
        return CmdSaveToHandle(fArea.get(), reinterpret_cast<int32_t*>(picture), args);
    }
    std::unique_ptr<ChartArea> fArea = std::make_unique<ChartArea>();
    int32_t fReference = -1;
};

// Sections of the chart data at the end of a picture: the table's words
// 3 to 8.
struct Sections {
    int32_t settings;
    int32_t objects;
    int32_t links;
};

TEST_F(ChartPictureCommandsTest, ThePictureOfTheDocumentPlaysBackAndCarriesItsData)
{
    Handle plain = nullptr;
    ASSERT_EQ(SaveToHandle(-3, &plain), 0);
    ASSERT_NE(plain, nullptr);
    Rect frame{};
    ASSERT_TRUE(ReadPictFrame(reinterpret_cast<const uint8_t*>(*plain), uint32_t(TbGetHandleSize(plain)), true, &frame));
    DocRect extent{};
    ASSERT_TRUE(ObjectsExtent(fArea->objects, &extent));
    EXPECT_EQ(frame.right - frame.left, DocToPixels(extent.right - extent.left) + 1);
    EXPECT_EQ(frame.bottom - frame.top, DocToPixels(extent.top - extent.bottom) + 1);
    // The plain picture holds no chart data.
    Handle none = nullptr;
    EXPECT_NE(ReadChartDataTable(*fArea, reinterpret_cast<const uint8_t*>(*plain), TbGetHandleSize(plain), &none), 0);

    // Played back, the picture shows what the area draws of its chart.
    MemoryBitmapDC played;
    ASSERT_TRUE(played.Create(frame.right, frame.bottom, true));
    ASSERT_EQ(PlayPictHandle(plain, played.DC(), { 0, 0, frame.right, frame.bottom }), 0);
    int32_t coloured = 0;
    for (int32_t y = 0; y < frame.bottom; ++y)
        for (int32_t x = 0; x < frame.right; ++x) {
            const uint32_t p = NativeBitmapGetPixel(played.Bitmap(), x, y) & 0xFFFFFF;
            const uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
            coloured += std::max({ r, g, b }) - std::min({ r, g, b }) > 40 ? 1 : 0;
        }
    EXPECT_GT(coloured, 100) << "the chart's coloured bars";

    struct Case {
        int32_t scope;
        bool settings;
        int16_t objects;
    };
    for (const Case& c : { Case{ -2, true, 5 }, Case{ -1, false, 5 } }) {
        Handle picture = nullptr;
        ASSERT_EQ(SaveToHandle(c.scope, &picture), 0) << c.scope;
        const int32_t size = TbGetHandleSize(picture);
        ASSERT_GT(size, TbGetHandleSize(plain) + 64 + kStoredPictureTrailer);
        // The picture comes first, as the plain one is.
        EXPECT_EQ(std::memcmp(*picture + 10, *plain + 10, size_t(TbGetHandleSize(plain) - 10)), 0) << c.scope;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*picture);
        for (int32_t i = 1; i <= kStoredPictureTrailer; ++i)
            EXPECT_EQ(bytes[size - i], 0) << c.scope;
        int32_t words[9];
        std::memcpy(words, bytes + TbGetHandleSize(plain), sizeof words);
        EXPECT_EQ(uint32_t(words[0]), kChartDocumentMagic);
        EXPECT_EQ(words[2], size - TbGetHandleSize(plain) - kStoredPictureTrailer);
        EXPECT_EQ(words[4] > 0, c.settings) << c.scope;
        Handle objects = nullptr;
        ASSERT_EQ(ReadChartDataTable(*fArea, bytes, size, &objects), 0) << c.scope;
        EXPECT_EQ(HandleListCount(objects), c.objects) << c.scope;
        DisposeObjectList(*fArea, &objects);
        ChartDisposeHandle(picture);
    }
    ChartDisposeHandle(plain);
}

TEST_F(ChartPictureCommandsTest, AScopeNamesItsObjectsOrIsRefused)
{
    const int32_t chartId = ObjectOf(HandleListAt(fArea->objects, 1))->id;
    Handle one = nullptr;
    ASSERT_EQ(SaveToHandle(chartId, &one), 0);
    Handle objects = nullptr;
    ASSERT_EQ(ReadChartDataTable(*fArea, reinterpret_cast<const uint8_t*>(*one), TbGetHandleSize(one), &objects), 0);
    EXPECT_EQ(HandleListCount(objects), 1);
    EXPECT_EQ(ObjectOf(HandleListAt(objects, 1))->kind, kObjectChart);
    DisposeObjectList(*fArea, &objects);
    ChartDisposeHandle(one);

    for (int16_t n = 1; n <= HandleListCount(fArea->objects); ++n)
        ObjectOf(HandleListAt(fArea->objects, n))->flags &= uint16_t(~kObjectSelected);
    struct Case {
        int32_t scope;
        int16_t error;
    };
    for (const Case& c : { Case{ 0, 15 }, Case{ 99999, 12 }, Case{ -4, 11 } }) {
        Handle picture = nullptr;
        EXPECT_EQ(SaveToHandle(c.scope, &picture), c.error) << c.scope;
        EXPECT_EQ(picture, nullptr) << c.scope;
    }
    Handle list = fArea->objects;
    fArea->objects = nullptr;
    Handle picture = nullptr;
    EXPECT_EQ(SaveToHandle(-2, &picture), 16);
    fArea->objects = list;
}

TEST_F(ChartPictureCommandsTest, APictureLoadsBackAsTheDocumentItsObjectsOrAPicture)
{
    for (int16_t n = 1; n <= HandleListCount(fArea->objects); ++n)
        ObjectOf(HandleListAt(fArea->objects, n))->flags &= kObjectStoredFlags;
    Handle whole = nullptr;
    ASSERT_EQ(SaveToHandle(-2, &whole), 0);
    Handle objectsOnly = nullptr;
    ASSERT_EQ(SaveToHandle(-1, &objectsOnly), 0);
    Handle plain = nullptr;
    ASSERT_EQ(SaveToHandle(-3, &plain), 0);
    const auto written = [](ChartArea& area) {
        Handle block = ChartNewHandle(0);
        EXPECT_EQ(WriteChartDocument(area, block, 0), 0);
        std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(*block), reinterpret_cast<uint8_t*>(*block) + TbGetHandleSize(block));
        ChartDisposeHandle(block);
        return bytes;
    };
    auto other = std::make_unique<ChartArea>();
    PrepareSampleArea(*other);
    void* args[2] = { &fReference, &whole };
    // The whole document replaces the area's and writes as the first did.
    ASSERT_EQ(CmdLoadFromHandle(other.get(), nullptr, args), 0);
    EXPECT_EQ(written(*other), written(*fArea));
    // The objects alone join the page with new ids.
    args[1] = &objectsOnly;
    ASSERT_EQ(LoadDocumentFromHandle(*other, /*reload=*/false, objectsOnly), 0);
    ASSERT_EQ(HandleListCount(other->objects), 10);
    EXPECT_GT(ObjectOf(HandleListAt(other->objects, 6))->id, ObjectOf(HandleListAt(other->objects, 5))->id);
    // A picture without chart data (with the trailer a stored picture
    // has) becomes the one picture object of its size.
    const int32_t size = TbGetHandleSize(plain);
    ChartSetHandleSize(plain, size + kStoredPictureTrailer);
    ASSERT_EQ(LoadDocumentFromHandle(*other, /*reload=*/true, plain), 0);
    ASSERT_EQ(HandleListCount(other->objects), 1);
    Handle picture = HandleListAt(other->objects, 1);
    EXPECT_EQ(ObjectOf(picture)->kind, kObjectPicture);
    Rect frame{};
    std::memcpy(&frame, *plain + 2, sizeof frame);
    const DocRect bounds = ObjectOf(picture)->bounds;
    EXPECT_EQ(bounds.right - bounds.left, (frame.right - frame.left) * 1024);
    // Damaged chart data is refused and the area keeps its document.
    const int32_t newer = 12;
    std::memcpy(*whole + size + 4, &newer, sizeof newer);
    EXPECT_EQ(LoadDocumentFromHandle(*other, /*reload=*/true, whole), 19);
    EXPECT_EQ(HandleListCount(other->objects), 1);
    Handle none = nullptr;
    args[1] = &none;
    EXPECT_EQ(CmdLoadFromHandle(other.get(), nullptr, args), 8);
    DisposeObjectList(*other, &other->objects);
    ChartDisposeHandle(other->printRecord);
    ChartDisposeHandle(whole);
    ChartDisposeHandle(objectsOnly);
    ChartDisposeHandle(plain);
}

} // namespace
} // namespace plotwell
