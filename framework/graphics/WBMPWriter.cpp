/*
 * Turns a picture into WBMP bytes by drawing it, thresholding the pixels with a dithered copy, and
 * packing them eight to a byte. PictureToWBMP reads the frame for the size, draws, and passes the
 * two-tone world to EncodeWorld, which writes the header through AppendWBMPInteger and then the
 * rows.
 */
#include "framework/graphics/WBMPWriter.h"

#include "framework/graphics/DrawnPictureWorld.h"
#include "framework/graphics/PictureDrawHooks.h"
#include "framework/graphics/PictureHeader.h"

#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbOffscreen.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int32_t kMaxWBMPSide = 255;

// The world's pixels as WBMP type 0: the header, then the rows.
std::vector<uint8_t> EncodeWorld(const TbPixMap& map, int32_t width, int32_t height)
{
    std::vector<uint8_t> out = {0, 0};
    AppendWBMPInteger(uint32_t(width), &out);
    AppendWBMPInteger(uint32_t(height), &out);
    const size_t rowBytes = size_t(map.rowBytes & kTbRowBytesMask);
    // A width of 10 takes (10 + 7) / 8 = 2 bytes; the six bits left over stay 0.
    const size_t outRow = size_t(width + 7) / 8;
    for (int32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(map.baseAddr) + rowBytes * size_t(y));
        const size_t start = out.size();
        out.resize(start + outRow, 0);
        for (int32_t x = 0; x < width; ++x)
            if ((row[x] & 0x00FFFFFFu) != 0)
                out[start + size_t(x) / 8] |= uint8_t(0x80u >> (x % 8));
    }
    return out;
}

} // namespace

void AppendWBMPInteger(uint32_t value, std::vector<uint8_t>* out)
{
    // Five groups of seven bits hold any 32-bit value. They are gathered lowest first and written
    // in reverse: 200 splits into 0x48 and 1 and is written as 0x81 0x48. Zero still gives one
    // byte.
    uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out->push_back(uint8_t(0x80 | groups[--count]));
    out->push_back(groups[0]);
}

Handle PictureToWBMP(Handle picture)
{
    int32_t width = 1;
    int32_t height = 1;
    if (picture != nullptr) {
        PictFrame frame{};
        HandleLockGuard lock(picture);
        if (!ReadPictFrame(lock.Data(), uint32_t(TbGetHandleSize(picture)), /*bigEndian=*/false, &frame))
            return nullptr;
        width = int32_t(frame.right) - frame.left;
        height = int32_t(frame.bottom) - frame.top;
    }
    // The product is taken in 64 bits because 16-bit edges can lie up to 65535 apart on each side.
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxRenderedPixels)
        return nullptr;
    const Rect bounds{0, 0, int16_t(height), int16_t(width)};

    DrawnPictureWorld world(picture, 32, bounds);
    TbPixMap* map = world.Pixels();
    if (map == nullptr)
        return nullptr;
    // Black and white: through a one-bit bit map and back.
    const int32_t bitRowBytes = (width + 31) / 32 * 4;
    // Rows are padded to 4 bytes, so a width of 33 takes 8. A failed allocation gives null here
    // instead of throwing.
    std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[size_t(bitRowBytes) * size_t(height)]());
    Handle result = nullptr;
    if (bits != nullptr && bitRowBytes <= kTbRowBytesMask) {
        TbPixMap bitMap{reinterpret_cast<Ptr>(bits.get()), int16_t(bitRowBytes), bounds, 1, nullptr, 0};
        // The second copy brings the dithered bits back into the 32-bit world, so EncodeWorld can
        // tell black from white by testing for zero.
        if (TbCopyBits(map, &bitMap, bounds, bounds, kTbDitherCopy, nullptr) == kTbNoErr
            && TbCopyBits(&bitMap, map, bounds, bounds, kTbSrcCopy, nullptr) == kTbNoErr) {
            const std::vector<uint8_t> bytes =
                EncodeWorld(*map, std::min(width, kMaxWBMPSide), std::min(height, kMaxWBMPSide));
            result = TbNewHandle(int32_t(bytes.size()));
            if (result != nullptr)
                std::memcpy(*result, bytes.data(), bytes.size());
        }
    }
    return result;
}
