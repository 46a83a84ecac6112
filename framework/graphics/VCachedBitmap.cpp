// Cached bitmaps over the native layer's bitmaps and bit transfers. Every
// bitmap is 32 bits a pixel (0xAARRGGBB), or monochrome for the masks of
// the transparent path. The memory device context is made by a drawing
// operation and deleted at its end; it never outlives one call.
//
// Rules:
// 1. Each set, capture and copy operation frees the previous contents
//    first; any failure leaves the bitmap empty.
// 2. An alpha bitmap's colours are premultiplied by its alpha, as the
//    native alpha blend expects.
// 3. A registered bitmap (fCached) is in the program's cache under its
//    resource id until its destructor, or the cache's, undoes that.
#include "framework/graphics/VCachedBitmap.h"

#include "framework/graphics/ColorIconData.h"
#include "framework/graphics/PictureDrawHooks.h"
#include "framework/graphics/PictureHeader.h"

#include "platform/native/NativeBlt.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbOffscreen.h"
#include "platform/toolbox/TbPalette.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kPictType = FourCC("PICT");
constexpr uint32_t kMaskType = FourCC("MASK");
constexpr NativeColor kWhiteColor = 0x00FFFFFF;
constexpr NativeColor kBlackColor = 0x00000000;

VResBitmapCache* sResBitmapCache = nullptr;
NullBitmapCachingPolicy sNullCaching;
BitmapCachingPolicy* sCaching = &sNullCaching;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kCachingSlotListed = (RegisterDelegateSlot("BitmapCachingPolicy",
    [](const void*) { return sCaching != &sNullCaching; }, nullptr), true);

bool ProcessCachesBitmaps()
{
    return sCaching->ProcessCachesBitmaps();
}

// The Windows colour of a 48-bit colour: the high byte of each component.
NativeColor ColorOf(const RGBColor& colour)
{
    return NativeColor(colour.red >> 8) | NativeColor(colour.green >> 8) << 8 | NativeColor(colour.blue >> 8) << 16;
}

NativeDeviceContext* CurrentPortDC()
{
    GrafPtr port = TbGetPort();
    return port != nullptr ? TbGetPortDC(port) : nullptr;
}

int32_t RectWidth(const Rect& rect)
{
    return int32_t(rect.right) - rect.left;
}

int32_t RectHeight(const Rect& rect)
{
    return int32_t(rect.bottom) - rect.top;
}

bool ValidSize(int32_t width, int32_t height)
{
    return width > 0 && height > 0 && width <= kNativeBitmapMaxSide && height <= kNativeBitmapMaxSide;
}

// A 32-bit offscreen world of the size, erased white, with the picture
// drawn into it; null when it cannot be made. The current world is kept.
GWorldPtr RenderedWorld(Handle picture, int32_t width, int32_t height)
{
    const Rect bounds{0, 0, int16_t(height), int16_t(width)};
    GWorldPtr world = nullptr;
    if (TbNewGWorld(&world, 32, bounds, 0) != kTbNoErr)
        return nullptr;
    GrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    TbGetGWorld(&savedPort, &savedDevice);
    TbSetGWorld(TbGWorldPort(world), nullptr);
    TbPixMap* map = TbGetGWorldPixMap(world);
    // The pixels of an off-screen world are never purged, so locking them does not fail.
    (void)TbLockPixels(map);
    const size_t rowBytes = size_t(map->rowBytes & kTbRowBytesMask);
    for (int32_t y = 0; y < height; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(map->baseAddr + size_t(y) * rowBytes), width, 0xFFFFFFFFu);
    TbClipRect(bounds);
    DrawPictureInPort(picture, bounds, map);
    TbUnlockPixels(map);
    TbSetGWorld(savedPort, savedDevice);
    return world;
}

struct WorldDeleter {
    void operator()(TbGWorld* world) const { TbDisposeGWorld(world); }
};
using WorldPtr = std::unique_ptr<TbGWorld, WorldDeleter>;

uint32_t Premultiplied(uint32_t pixel, uint32_t alpha)
{
    const uint32_t red = ((pixel >> 16) & 0xFF) * alpha / 255;
    const uint32_t green = ((pixel >> 8) & 0xFF) * alpha / 255;
    const uint32_t blue = (pixel & 0xFF) * alpha / 255;
    return alpha << 24 | red << 16 | green << 8 | blue;
}

} // namespace

// --- life ---

VCachedBitmap::VCachedBitmap() = default;

VCachedBitmap::VCachedBitmap(const VCachedBitmap& other)
    : VObject(), IRefCountable()
{
    CopyFrom(other);
}

VCachedBitmap::VCachedBitmap(int16_t resourceId, int32_t width, int32_t height)
{
    Handle picture = TbGetResource(kPictType, resourceId);
    if (picture != nullptr)
        SetFromPicture(picture, TbGetResource(kMaskType, resourceId), width, height);
}

VCachedBitmap::VCachedBitmap(Handle picture, Handle maskPicture, int32_t width, int32_t height)
{
    SetFromPicture(picture, maskPicture, width, height);
}

VCachedBitmap::~VCachedBitmap()
{
    Free();
    if (fCached && sResBitmapCache != nullptr)
        sResBitmapCache->Remove(fResourceId, this);
}

void VCachedBitmap::SetCached(int16_t resourceId)
{
    fCached = true;
    fResourceId = resourceId;
}

void VCachedBitmap::Free()
{
    if (fMemoryDC != nullptr)
        NativeDCDelete(fMemoryDC);
    fMemoryDC = nullptr;
    fUseCount = 0;
    NativeBitmapDelete(fBitmap);
    fBitmap = nullptr;
    fWidth = 0;
    fHeight = 0;
    fAlpha = false;
}

// --- contents ---

void VCachedBitmap::SetFromPicture(Handle picture, Handle maskPicture, int32_t width, int32_t height)
{
    Free();
    if (picture == nullptr)
        return;
    if (width == 0 || height == 0) {
        int32_t frameWidth = 0, frameHeight = 0;
        HandleLockGuard lock(picture);
        GetPictFrameSize(lock.Data(), uint32_t(TbGetHandleSize(picture)), /*bigEndian=*/false, &frameWidth,
            &frameHeight);
        if (width == 0)
            width = frameWidth;
        if (height == 0)
            height = frameHeight;
    }
    if (!ValidSize(width, height) || int64_t(width) * height > kMaxRenderedPixels)
        return;
    WorldPtr mask(maskPicture != nullptr ? RenderedWorld(maskPicture, width, height) : nullptr);
    WorldPtr image(RenderedWorld(picture, width, height));
    if (image != nullptr)
        SetFromWorlds(image.get(), mask.get());
}

void VCachedBitmap::SetFromWorlds(TbGWorld* imageWorld, TbGWorld* maskWorld)
{
    Free();
    TbPixMap* image = TbGetGWorldPixMap(imageWorld);
    TbPixMap* mask = maskWorld != nullptr ? TbGetGWorldPixMap(maskWorld) : nullptr;
    if (image == nullptr || image->pixelSize != 32 || (mask != nullptr && mask->pixelSize != 32))
        return;
    const int32_t width = int32_t(image->bounds.right) - image->bounds.left;
    const int32_t height = int32_t(image->bounds.bottom) - image->bounds.top;
    if (mask != nullptr
        && (int32_t(mask->bounds.right) - mask->bounds.left < width
            || int32_t(mask->bounds.bottom) - mask->bounds.top < height))
        return;
    if (!ValidSize(width, height))
        return;
    NativeBitmapRef bitmap = NativeBitmapCreate(width, height);
    if (bitmap == nullptr)
        return;
    uint32_t* target = NativeBitmapPixels(bitmap);
    const size_t imageRowBytes = size_t(image->rowBytes & kTbRowBytesMask);
    const size_t maskRowBytes = mask != nullptr ? size_t(mask->rowBytes & kTbRowBytesMask) : 0;
    for (int32_t y = 0; y < height; ++y) {
        const auto* source = reinterpret_cast<const uint32_t*>(image->baseAddr + size_t(y) * imageRowBytes);
        const auto* maskRow =
            mask != nullptr ? reinterpret_cast<const uint32_t*>(mask->baseAddr + size_t(y) * maskRowBytes) : nullptr;
        uint32_t* row = target + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            // The mask's dark pixels are the opaque part: its blue byte
            // (the first of a pixel in memory) gives the transparency.
            row[x] = maskRow != nullptr ? Premultiplied(source[x], 255 - (maskRow[x] & 0xFF))
                                        : (source[x] | 0xFF000000u);
        }
    }
    fBitmap = bitmap;
    fWidth = width;
    fHeight = height;
    fAlpha = mask != nullptr;
}

void VCachedBitmap::SetFromColorIcon(Handle iconData)
{
    Free();
    if (iconData == nullptr)
        return;
    HandleLockGuard lock(iconData);
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    if (!DecodeColorIconPixels(lock.Data(), uint32_t(TbGetHandleSize(iconData)), &width, &height, &pixels)
        || !ValidSize(width, height))
        return;
    NativeBitmapRef bitmap = NativeBitmapCreate(width, height);
    if (bitmap == nullptr)
        return;
    uint32_t* target = NativeBitmapPixels(bitmap);
    for (size_t i = 0; i < pixels.size(); ++i)
        target[i] = Premultiplied(pixels[i], pixels[i] >> 24);
    fBitmap = bitmap;
    fWidth = width;
    fHeight = height;
    fAlpha = true;
}

void VCachedBitmap::CaptureFromDC(NativeDeviceContext* dc, int32_t x, int32_t y, int32_t width, int32_t height,
    uint32_t rop)
{
    Free();
    if (dc == nullptr || !ValidSize(width, height))
        return;
    NativeBitmapRef bitmap = NativeBitmapCreate(width, height);
    if (bitmap == nullptr)
        return;
    NativeDCRef memory = NativeDCCreateForBitmap(bitmap);
    if (memory == nullptr) {
        NativeBitmapDelete(bitmap);
        return;
    }
    // A failed copy leaves the bitmap blank: a drawing's failure is seen on screen, not reported.
    (void)NativeDCBitBlt(memory, 0, 0, width, height, dc, x, y, rop);
    NativeDCDelete(memory);
    fBitmap = bitmap;
    fWidth = width;
    fHeight = height;
}

bool VCachedBitmap::CreateDDB(int32_t width, int32_t height, int32_t planes, int32_t bitsPerPixel, const void* bits)
{
    Free();
    if (!ValidSize(width, height))
        return false;
    const bool monochrome = planes == 1 && bitsPerPixel == 1;
    if (!monochrome && !(planes == 1 && bitsPerPixel == 32))
        return false;
    NativeBitmapRef bitmap = monochrome ? NativeBitmapCreateMonochrome(width, height) : NativeBitmapCreate(width, height);
    if (bitmap == nullptr)
        return false;
    if (bits != nullptr && !monochrome) {
        std::memcpy(NativeBitmapPixels(bitmap), bits, size_t(width) * size_t(height) * 4);
    } else if (bits != nullptr) {
        // Monochrome rows are padded to 16 bits; a set bit is white.
        const size_t rowBytes = size_t((width + 15) / 16 * 2);
        const auto* rows = static_cast<const uint8_t*>(bits);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (((rows[size_t(y) * rowBytes + size_t(x / 8)] >> (7 - x % 8)) & 1) != 0)
                    NativeBitmapSetPixel(bitmap, x, y, 0xFFFFFFFFu);
    }
    fBitmap = bitmap;
    fWidth = width;
    fHeight = height;
    return true;
}

void VCachedBitmap::CopyFrom(const VCachedBitmap& other)
{
    if (&other == this)
        return;
    Free();
    if (other.fBitmap == nullptr)
        return;
    const bool monochrome = NativeBitmapIsMonochrome(other.fBitmap);
    NativeBitmapRef bitmap = monochrome ? NativeBitmapCreateMonochrome(other.fWidth, other.fHeight)
                                        : NativeBitmapCreate(other.fWidth, other.fHeight);
    if (bitmap == nullptr)
        return;
    // The copy takes the source's pixels, whatever kind it is.
    std::memcpy(NativeBitmapPixels(bitmap), NativeBitmapPixels(other.fBitmap),
        size_t(other.fWidth) * size_t(other.fHeight) * 4);
    fBitmap = bitmap;
    fWidth = other.fWidth;
    fHeight = other.fHeight;
    fAlpha = other.fAlpha;
}

void VCachedBitmap::ConvertToGray()
{
    if (fBitmap == nullptr || fAlpha)
        return;
    uint32_t* pixels = NativeBitmapPixels(fBitmap);
    for (size_t i = 0; i < size_t(fWidth) * size_t(fHeight); ++i) {
        const uint32_t p = pixels[i];
        // 0.587 green + 0.114 blue + 0.299 red, truncated (in thousandths,
        // so that white stays 255).
        const uint32_t grey = (587 * ((p >> 8) & 0xFF) + 114 * (p & 0xFF) + 299 * ((p >> 16) & 0xFF)) / 1000;
        if (grey != 0)
            pixels[i] = (p & 0xFF000000u) | grey << 16 | grey << 8 | grey;
    }
}

void VCachedBitmap::FillWhite()
{
    if (fBitmap != nullptr)
        NativeBitmapFill(fBitmap, 0xFFFFFFFFu);
}

uint32_t VCachedBitmap::PixelAt(int32_t x, int32_t y) const
{
    return fBitmap != nullptr ? NativeBitmapGetPixel(fBitmap, x, y) : 0;
}

// --- the memory device context ---

NativeDeviceContext* VCachedBitmap::GetMemoryDC()
{
    return AttachDC(nullptr);
}

NativeDeviceContext* VCachedBitmap::AttachDC(NativeDeviceContext*)
{
    if (fMemoryDC == nullptr && fBitmap != nullptr)
        fMemoryDC = NativeDCCreateForBitmap(fBitmap);
    if (fMemoryDC != nullptr)
        ++fUseCount;
    return fMemoryDC;
}

bool VCachedBitmap::ReleaseDC()
{
    if (fUseCount > 0)
        --fUseCount;
    if (fMemoryDC == nullptr)
        return false;
    NativeDCDelete(fMemoryDC);
    fMemoryDC = nullptr;
    return true;
}

// --- drawing ---

bool VCachedBitmap::Draw(const Rect& rect, bool transparent, const RGBColor& colour, bool keepMirror)
{
    if (fBitmap == nullptr)
        return false;
    if (fAlpha) {
        DrawAlphaInPort(rect, keepMirror);
        return true;
    }
    if (transparent) {
        DrawTransparentInPort(rect, colour, keepMirror);
        return true;
    }
    NativeDeviceContext* dc = CurrentPortDC();
    NativeDeviceContext* memory = dc != nullptr ? GetMemoryDC() : nullptr;
    if (memory == nullptr)
        return false;
    BlitFrom(memory, dc, rect.left, rect.top, RectWidth(rect), RectHeight(rect), kNativeRopSrcCopy);
    return ReleaseDC();
}

void VCachedBitmap::DrawTiled(const Rect& rect, bool transparent, const RGBColor& colour, bool keepMirror)
{
    if (fWidth <= 0 || fHeight <= 0 || rect.top >= rect.bottom)
        return;
    for (int32_t top = rect.top; top < rect.bottom; top += fHeight) {
        for (int32_t left = rect.left; left < rect.right; left += fWidth) {
            if (top + fHeight > INT16_MAX || left + fWidth > INT16_MAX)
                return;
            const Rect tile{int16_t(top), int16_t(left), int16_t(top + fHeight), int16_t(left + fWidth)};
            // A tile that does not draw leaves its part of the rectangle as it was; the others still draw.
            (void)Draw(tile, transparent, colour, keepMirror);
        }
    }
}

void VCachedBitmap::DrawScaled(NativeDeviceContext* dc, int32_t x, int32_t y, int32_t width, int32_t height,
    uint32_t rop)
{
    if (fBitmap == nullptr || dc == nullptr)
        return;
    if (fAlpha) {
        DrawAlpha(dc, x, y, width, height, /*keepMirror=*/false);
        return;
    }
    BlitFrom(GetMemoryDC(), dc, x, y, width, height, rop);
    // Releasing the memory context only tells whether one was held.
    (void)ReleaseDC();
}

void VCachedBitmap::BlitFrom(NativeDeviceContext* memory, NativeDeviceContext* dc, int32_t x, int32_t y,
    int32_t width, int32_t height, uint32_t rop) const
{
    if (width == fWidth && height == fHeight)
        // Drawing answers nothing to its caller: a failed blit shows as an undrawn rectangle.
        (void)NativeDCBitBlt(dc, x, y, width, height, memory, 0, 0, rop);
    else
        // As above: a failed stretch shows as an undrawn rectangle.
        (void)NativeDCStretchBlt(dc, x, y, width, height, memory, 0, 0, fWidth, fHeight, rop);
}

void VCachedBitmap::DrawTransparent(NativeDeviceContext* dc, const Rect& rect, const RGBColor& colour, bool)
{
    if (fBitmap == nullptr || dc == nullptr || RectWidth(rect) <= 0 || RectHeight(rect) <= 0)
        return;
    NativeDeviceContext* memory = GetMemoryDC();
    // Drawing answers nothing to its caller: a failed blit shows as an undrawn rectangle.
    (void)NativeDCTransparentBlt(dc, rect.left, rect.top, RectWidth(rect), RectHeight(rect), memory, 0, 0, fWidth,
        fHeight, ColorOf(colour));
    // Releasing the memory context only tells whether one was held.
    (void)ReleaseDC();
}

void VCachedBitmap::DrawTransparentMasked(NativeDeviceContext* dc, const Rect& rect, const RGBColor& colour)
{
    const int32_t width = RectWidth(rect);
    const int32_t height = RectHeight(rect);
    if (fBitmap == nullptr || dc == nullptr || !ValidSize(width, height))
        return;
    // The mask: white where the bitmap has the transparent colour.
    VCachedBitmap mask;
    if (!mask.CreateDDB(fWidth, fHeight, 1, 1, nullptr))
        return;
    NativeDeviceContext* memory = GetMemoryDC();
    NativeDeviceContext* maskDC = mask.GetMemoryDC();
    const NativeColor previous = NativeDCSetBackColor(memory, ColorOf(colour));
    // A failed blit leaves the mask blank, which masks nothing out.
    (void)NativeDCBitBlt(maskDC, 0, 0, fWidth, fHeight, memory, 0, 0, kNativeRopSrcCopy);
    NativeDCSetBackColor(memory, previous);
    // Releasing the memory context only tells whether one was held.
    (void)mask.ReleaseDC();

    // Over a copy of the destination: bitmap xor, mask and, bitmap xor.
    // Where the mask is white the destination comes back; elsewhere the
    // bitmap's pixels remain.
    VCachedBitmap work;
    work.CaptureFromDC(dc, rect.left, rect.top, width, height, kNativeRopSrcCopy);
    NativeDeviceContext* workDC = work.GetMemoryDC();
    if (workDC != nullptr) {
        NativeDCSetTextColor(workDC, kBlackColor);
        NativeDCSetBackColor(workDC, kWhiteColor);
        const auto blit = [&](NativeDeviceContext* source, int32_t sourceWidth, int32_t sourceHeight, uint32_t rop) {
            if (width == sourceWidth && height == sourceHeight)
                // Drawing answers nothing to its caller: a failed blit shows as an undrawn rectangle.
                (void)NativeDCBitBlt(workDC, 0, 0, width, height, source, 0, 0, rop);
            else
                // As above: a failed stretch shows as an undrawn rectangle.
                (void)NativeDCStretchBlt(workDC, 0, 0, width, height, source, 0, 0, sourceWidth, sourceHeight, rop);
        };
        maskDC = mask.GetMemoryDC();
        blit(memory, fWidth, fHeight, kNativeRopSrcInvert);
        blit(maskDC, fWidth, fHeight, kNativeRopSrcAnd);
        blit(memory, fWidth, fHeight, kNativeRopSrcInvert);
        // Releasing a memory context only tells whether one was held.
        (void)mask.ReleaseDC();
        // Drawing answers nothing to its caller: a failed blit shows as an undrawn rectangle.
        (void)NativeDCBitBlt(dc, rect.left, rect.top, width, height, workDC, 0, 0, kNativeRopSrcCopy);
        // Releasing a memory context only tells whether one was held.
        (void)work.ReleaseDC();
    }
    // Releasing the memory context only tells whether one was held.
    (void)ReleaseDC();
}

void VCachedBitmap::DrawAlpha(NativeDeviceContext* dc, int32_t x, int32_t y, int32_t width, int32_t height, bool)
{
    if (fBitmap == nullptr || dc == nullptr || width <= 0 || height <= 0)
        return;
    NativeBlendFunction blend;
    blend.operation = kNativeBlendOver;
    blend.constantAlpha = 255;
    blend.alphaFormat = kNativeBlendSourceAlpha;
    NativeDeviceContext* memory = GetMemoryDC();
    // Drawing answers nothing to its caller: a failed blend shows as an undrawn rectangle.
    (void)NativeDCAlphaBlend(dc, x, y, width, height, memory, 0, 0, fWidth, fHeight, blend);
    // Releasing the memory context only tells whether one was held.
    (void)ReleaseDC();
}

void VCachedBitmap::DrawAlphaOnWhite(NativeDeviceContext* dc, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (fBitmap == nullptr || dc == nullptr || !ValidSize(width, height) || x < INT16_MIN || y < INT16_MIN
        || x + width > INT16_MAX || y + height > INT16_MAX)
        return;
    // The image composed on white at its own size, then drawn stretched to
    // the rectangle without its white, so the page shows where the image
    // was fully transparent.
    VCachedBitmap copy(*this);
    copy.FillWhite();
    NativeDeviceContext* copyDC = copy.GetMemoryDC();
    if (copyDC == nullptr)
        return;
    DrawAlpha(copyDC, 0, 0, fWidth, fHeight, /*keepMirror=*/false);
    // Releasing the memory context only tells whether one was held.
    (void)copy.ReleaseDC();
    copy.fAlpha = false;
    const Rect rect{int16_t(y), int16_t(x), int16_t(y + height), int16_t(x + width)};
    copy.DrawTransparentMasked(dc, rect, RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
}

void VCachedBitmap::DrawAlphaInPort(const Rect& rect, bool keepMirror)
{
    DrawAlpha(CurrentPortDC(), rect.left, rect.top, RectWidth(rect), RectHeight(rect), keepMirror);
}

void VCachedBitmap::DrawTransparentInPort(const Rect& rect, const RGBColor& colour, bool keepMirror)
{
    if (fAlpha)
        DrawAlphaInPort(rect, /*keepMirror=*/false);
    else
        DrawTransparent(CurrentPortDC(), rect, colour, keepMirror);
}

// --- the resource cache ---

void SetBitmapCachingPolicy(BitmapCachingPolicy& policy)
{
    sCaching = &policy;
}

void ResetBitmapCachingPolicy()
{
    sCaching = &sNullCaching;
}

VResBitmapCache::~VResBitmapCache()
{
    for (auto& [id, bitmap] : fBitmaps)
        bitmap->ClearCached();
    fBitmaps.clear();
}

VCachedBitmap* VResBitmapCache::GetBitmap(int16_t resourceId, bool create)
{
    if (auto found = fBitmaps.find(resourceId); found != fBitmaps.end()) {
        found->second->Retain();
        return found->second;
    }
    if (!create)
        return nullptr;
    Handle picture = TbGetResource(kPictType, resourceId);
    if (picture == nullptr)
        return nullptr;
    Handle mask = TbGetResource(kMaskType, resourceId);
    auto* bitmap = new VCachedBitmap(picture, mask, 0, 0);
    if (ProcessCachesBitmaps()) {
        bitmap->SetCached(resourceId);
        fBitmaps[resourceId] = bitmap;
    }
    return bitmap;
}

void VResBitmapCache::Remove(int16_t resourceId, const VCachedBitmap* bitmap)
{
    if (auto found = fBitmaps.find(resourceId); found != fBitmaps.end() && found->second == bitmap)
        fBitmaps.erase(found);
}

void CreateResBitmapCache()
{
    if (sResBitmapCache == nullptr)
        sResBitmapCache = new VResBitmapCache;
}

void DeleteResBitmapCache()
{
    delete sResBitmapCache;
    sResBitmapCache = nullptr;
}

VCachedBitmap* GetResBitmap(int16_t resourceId)
{
    return sResBitmapCache != nullptr ? sResBitmapCache->GetBitmap(resourceId, /*create=*/true) : nullptr;
}

TransparentBltRoutine FindTransparentBlt()
{
    return NativeDCTransparentBlt;
}
