// Scaled and combined pictures, rendered through a memory bitmap.
#include "framework/graphics/PictureOperators.h"

#include "framework/graphics/MemoryBitmapDC.h"
#include "framework/graphics/PictPlayer.h"
#include "framework/graphics/PictWriter.h"
#include "framework/graphics/PictureHeader.h"

#include "platform/native/NativeDC.h"
#include "platform/native/NativeRegion.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int16_t kSourceCopyMode = 0;

// A picture to draw: its data (the first length bytes) and frame size.
struct Source {
    Handle data = nullptr;
    int32_t length = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// False when the data holds no picture header or is shorter than it says.
bool ReadSource(Handle data, int32_t length, Source* source)
{
    if (data == nullptr || *data == nullptr || length < int32_t(kPictHeaderSize) || TbGetHandleSize(data) < length)
        return false;
    PictFrame frame{};
    if (!ReadPictFrame(*data, uint32_t(length), /*bigEndian=*/false, &frame))
        return false;
    source->data = data;
    source->length = length;
    source->width = int32_t(frame.right) - frame.left;
    source->height = int32_t(frame.bottom) - frame.top;
    return true;
}

// The result's size checked: 0 when it may be drawn, kTbMemFullErr when it
// is too large.
OSErr CheckResultSize(int64_t width, int64_t height)
{
    if (width > kMaxOperatorSide || height > kMaxOperatorSide || width * height > kMaxOperatorPixels)
        return kTbMemFullErr;
    return kTbNoErr;
}

// Plays a picture's first length bytes into the rectangle of the DC; a
// picture held in a longer block is played from a copy of its length.
int16_t Play(const Source& source, NativeDCRef dc, const NativeRegionRect& target)
{
    if (source.width <= 0 || source.height <= 0)
        return kPictPlayNoErr;
    HandleLockGuard lock(source.data);
    return PlayPicture(reinterpret_cast<const uint8_t*>(lock.Data()), uint32_t(source.length),
        /*machineOrderHeader=*/true, dc, target);
}

// The bitmap stored as a picture of one 32-bit pixel map, as toolbox data.
Handle StoreBitmap(const MemoryBitmapDC& bitmap, int32_t width, int32_t height, OSErr* error)
{
    PictWriter writer(0, 0, width, height);
    OSErr err = writer.DirectPixMap(NativeBitmapPixels(bitmap.Bitmap()), width, height, 32, 0, 0, width, height,
        kSourceCopyMode);
    if (err != kTbNoErr) {
        *error = err;
        return nullptr;
    }
    const std::vector<uint8_t> bytes = writer.Finish();
    Handle result = TbNewHandle(int32_t(bytes.size()));
    if (result == nullptr) {
        *error = kTbMemFullErr;
        return nullptr;
    }
    std::memcpy(*result, bytes.data(), bytes.size());
    SwapPictHeader(*result, uint32_t(bytes.size()));
    return result;
}

// Draws the placed sources into a white bitmap of the size and stores it.
struct Placed {
    const Source* source;
    NativeRegionRect target;
};
Handle Render(int32_t width, int32_t height, const Placed* placed, int32_t count, OSErr* error)
{
    MemoryBitmapDC bitmap;
    if (!bitmap.Create(width, height, /*white=*/true)) {
        *error = kTbMemFullErr;
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int16_t err = Play(*placed[i].source, bitmap.DC(), placed[i].target);
        if (err != kPictPlayNoErr) {
            *error = err == kPictPlayNoMemory ? kTbMemFullErr : kTbParamErr;
            return nullptr;
        }
    }
    return StoreBitmap(bitmap, width, height, error);
}

} // namespace

Handle ScalePictureData(Handle data, int32_t length, double scaleX, double scaleY, OSErr* error)
{
    *error = kTbNoErr;
    Source source;
    if (!ReadSource(data, length, &source) || !std::isfinite(scaleX) || !std::isfinite(scaleY))
        return nullptr;
    const double width = std::round(source.width * scaleX);
    const double height = std::round(source.height * scaleY);
    if (width < 1 || height < 1)
        return nullptr;
    if (width > kMaxOperatorSide || height > kMaxOperatorSide) {
        *error = kTbMemFullErr;
        return nullptr;
    }
    *error = CheckResultSize(int64_t(width), int64_t(height));
    if (*error != kTbNoErr)
        return nullptr;
    const Placed placed{&source, {0, 0, int32_t(width), int32_t(height)}};
    return Render(int32_t(width), int32_t(height), &placed, 1, error);
}

Handle CombinePictureData(Handle first, int32_t firstLength, Handle second, int32_t secondLength, uint8_t op,
    OSErr* error)
{
    *error = kTbNoErr;
    if (op != kPictureBeside && op != kPictureBelow && op != kPictureOverAnd && op != kPictureOverOr) {
        *error = kTbParamErr;
        return nullptr;
    }
    Source a;
    Source b;
    if (!ReadSource(first, firstLength, &a) || !ReadSource(second, secondLength, &b))
        return nullptr;
    const int32_t aw = std::max(a.width, 0), ah = std::max(a.height, 0);
    const int32_t bw = std::max(b.width, 0), bh = std::max(b.height, 0);
    int64_t width = std::max(aw, bw);
    int64_t height = std::max(ah, bh);
    NativeRegionRect secondTarget{0, 0, bw, bh};
    if (op == kPictureBeside) {
        width = int64_t(aw) + bw;
        secondTarget = {aw, 0, aw + bw, bh};
    } else if (op == kPictureBelow) {
        height = int64_t(ah) + bh;
        secondTarget = {0, ah, bw, ah + bh};
    }
    if (width < 1 || height < 1)
        return nullptr;
    *error = CheckResultSize(width, height);
    if (*error != kTbNoErr)
        return nullptr;
    const Placed placed[2] = {{&a, {0, 0, aw, ah}}, {&b, secondTarget}};
    return Render(int32_t(width), int32_t(height), placed, 2, error);
}
