/*
 * Draws a list of chart objects off screen, or makes a blank picture, and returns it as a
 * QuickDraw picture handle the caller owns. PictureOfObjects measures the list, borrows the area's
 * viewport and object list while it draws into a memory bitmap, then cuts the wanted frame out of
 * the pixels and gives it to a PictWriter. Both public functions end in HandleOfPicture, which
 * turns the writer's stored error into the return value. They null *out first, so a failure leaves
 * no handle there.
 */
#include "chart/objects/ChartPictures.h"

#include "chart/charts/ChartPens.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartFixed.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"

#include "framework/graphics/MemoryBitmapDC.h"
#include "framework/graphics/PictWriter.h"
#include "framework/graphics/PictureHeader.h"

#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace plotwell {

namespace {

constexpr int16_t kSourceCopy = 0;
constexpr uint32_t kWhitePixel = 0xFFFFFF;
// A picture this small holds no drawing.
constexpr int32_t kEmptyPictureSize = 10;

// The picture writer's bytes as a picture handle: the header's size and
// frame words in the machine's order.
int16_t HandleOfPicture(const PictWriter& writer, Handle* out)
{
    // Errors of the drawing calls surface here, which is why callers may discard the individual
    // results.
    if (writer.FirstError() != 0)
        return writer.FirstError();
    const std::vector<uint8_t> bytes = writer.Finish();
    if (int32_t(bytes.size()) <= kEmptyPictureSize)
        return kChartErrNoPicture;
    Handle picture = ChartNewHandle(int32_t(bytes.size()));
    if (picture == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    std::memcpy(*picture, bytes.data(), bytes.size());
    // The swap works in place on the handle's copy, so it has to follow the memcpy.
    SwapPictHeader(*picture, uint32_t(bytes.size()));
    *out = picture;
    return 0;
}

int16_t EmptyLinePicture(Handle* out)
{
    // A line drawn with a 0 by 0 pen marks nothing, so the picture holds a command and a 1 by 1
    // frame yet shows blank.
    PictWriter writer(0, 0, 1, 1);
    (void)writer.PenSize(0, 0);   // a refused call stays in the writer's first error
    (void)writer.Line(0, 0, 0, 0);   // as above
    (void)writer.PenSize(1, 1);   // as above
    return HandleOfPicture(writer, out);
}

// The smallest rectangle of the bitmap's pixels that are not white; false
// when every pixel is.
bool InkBounds(const uint32_t* pixels, int32_t width, int32_t height, Rect* out)
{
    // The bounds start inverted, and right staying -1 means no ink was met. A single ink pixel at
    // column 3, row 5 gives left 3, top 5, right 4, bottom 6.
    int32_t left = width;
    int32_t right = -1;
    int32_t top = height;
    int32_t bottom = -1;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = pixels + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            if ((row[x] & 0xFFFFFF) == kWhitePixel)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return false;
    *out = { int16_t(top), int16_t(left), int16_t(bottom + 1), int16_t(right + 1) };
    return true;
}

} // namespace

int16_t PictureOfObjects(ChartArea& area, Handle list, Handle* out, bool trimToInk)
{
    *out = nullptr;
    DocRect extent{};
    if (list == nullptr || HandleListCount(list) == 0 || !ObjectsExtent(list, &extent))
        return EmptyLinePicture(out);
    // Document y grows upwards, hence top minus bottom. The extra pixel takes in the far edge: an
    // extent of 100 pixels gets 101 columns. The 64-bit type keeps the product below from
    // overflowing.
    const int64_t width = int64_t(DocToPixels(extent.right - extent.left)) + 1;
    const int64_t height = int64_t(DocToPixels(extent.top - extent.bottom)) + 1;
    if (width < 1 || height < 1)
        return EmptyLinePicture(out);
    if (width * height > kObjectPictureMaxPixels)
        return kTbMemFullErr;
    MemoryBitmapDC memory;
    if (!memory.Create(int32_t(width), int32_t(height), /*white=*/true))
        return kTbMemFullErr;
    // The objects at 100 %, the extent's top-left corner at the bitmap's.
    const ChartViewport saved = area.viewport;
    SetZoom(area, kFixedOne);
    SetDocOrigin(area, extent.left, extent.top);
    SetPixelOrigin(area, 0, 0);
    const Handle page = area.objects;
    // The list stands in for the page's objects while drawing; no return may come between here and
    // the two restores.
    area.objects = list;
    {
        // The inner block ends the canvas before the area is restored and the bitmap's pixels are
        // read.
        const Rect clip = { 0, 0, int16_t(height), int16_t(width) };
        ChartCanvas canvas(&area, clip, memory.DC());
        if (canvas.Drawing())
            DrawObjectsTouching(area, extent);
    }
    area.objects = page;
    area.viewport = saved;
    const uint32_t* pixels = NativeBitmapPixels(memory.Bitmap());
    Rect frame = { 0, 0, int16_t(height), int16_t(width) };
    if (trimToInk && pixels != nullptr)
        (void)InkBounds(pixels, int32_t(width), int32_t(height), &frame);   // nothing drawn keeps the bounds
    const int32_t w = frame.right - frame.left;
    const int32_t h = frame.bottom - frame.top;
    std::vector<uint32_t> cut(size_t(w) * size_t(h), 0xFFFFFFFF);
    if (pixels != nullptr) {
        // Rows are cut one by one because the bitmap's stride is its full width: with width 100,
        // top 5 and left 3, row 2 starts at pixel 703.
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(cut.data() + size_t(y) * size_t(w),
                pixels + size_t(y + frame.top) * size_t(width) + size_t(frame.left), size_t(w) * sizeof(uint32_t));
    }
    PictWriter writer(0, 0, w, h);
    (void)writer.DirectPixMap(cut.data(), w, h, 32, 0, 0, w, h, kSourceCopy);   // the error stays in the writer
    return HandleOfPicture(writer, out);
}

int16_t NewEmptyPicture(Handle* out)
{
    *out = nullptr;
    PictWriter writer(0, 0, 0, 0);
    return HandleOfPicture(writer, out);
}

} // namespace plotwell
