#include "framework/graphics/PictureDrawing.h"

#include "framework/graphics/PictPlayer.h"
#include "framework/graphics/PictureDrawHooks.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeRegion.h"
#include "platform/toolbox/TbOffscreen.h"

#include <algorithm>

namespace {

bool sRegistered = false;

// The widest band of 32-bit pixels one pixel map describes (its row bytes
// hold 14 bits).
constexpr int32_t kBandWidth = kTbRowBytesMask / 4;

// Plays the picture into the port's pixel map: each band of the destination
// is copied out into a 32-bit bitmap, the picture is played onto it, and
// the band is copied back through the port, within its clip.
void DrawPictureIntoPixMap(Handle picture, const Rect& destination, TbPixMap* pixels)
{
    const int32_t width = destination.right - destination.left;
    const int32_t height = destination.bottom - destination.top;
    if (picture == nullptr || pixels == nullptr || width <= 0 || height <= 0
        || int64_t(width) * height > kMaxRenderedPixels)
        return;
    for (int32_t bandLeft = 0; bandLeft < width; bandLeft += kBandWidth) {
        const int32_t bandWidth = std::min(kBandWidth, width - bandLeft);
        NativeBitmapRef bitmap = NativeBitmapCreate(bandWidth, height);
        NativeDCRef dc = bitmap != nullptr ? NativeDCCreateForBitmap(bitmap) : nullptr;
        if (dc == nullptr) {
            NativeBitmapDelete(bitmap);
            return;
        }
        TbPixMap band {};
        band.baseAddr = reinterpret_cast<Ptr>(NativeBitmapPixels(bitmap));
        band.rowBytes = int16_t(kTbPixMapFlag | (bandWidth * 4));
        band.bounds = Rect{0, 0, int16_t(height), int16_t(bandWidth)};
        band.pixelSize = 32;
        const Rect inPort{destination.top, int16_t(destination.left + bandLeft), destination.bottom,
            int16_t(destination.left + bandLeft + bandWidth)};
        // Copying between two 32-bit maps of the band's size does not fail.
        (void)TbCopyBits(pixels, &band, inPort, band.bounds, kTbSrcCopy, nullptr);
        const NativeRegionRect target{-bandLeft, 0, width - bandLeft, height};
        // A picture that does not play whole leaves the band as far as it played, as it would be drawn.
        (void)PlayPictHandle(picture, dc, target);
        // The band goes back whatever the picture did to it.
        (void)TbCopyBits(&band, pixels, band.bounds, inPort, kTbSrcCopy, nullptr);
        NativeDCDelete(dc);
        NativeBitmapDelete(bitmap);
    }
}

} // namespace

void RegisterPictureDrawing()
{
    sRegistered = true;
}

void UnregisterPictureDrawing()
{
    sRegistered = false;
}

void DrawPictureInPort(Handle picture, const Rect& destination, TbPixMap* pixels)
{
    if (picture != nullptr && pixels != nullptr && sRegistered)
        DrawPictureIntoPixMap(picture, destination, pixels);
}

bool CanDrawPictures()
{
    return sRegistered;
}
