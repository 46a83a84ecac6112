// Cached bitmaps: a picture, a colour icon or a piece of a device context
// kept as a ready-made native bitmap, drawn again and again with plain bit
// transfers: opaque, scaled, tiled, without one colour, or blended through
// a per-pixel alpha channel built from a mask picture (premultiplied once,
// when the bitmap is built). Reference-counted: the last Release deletes it.
//
// VResBitmapCache shares bitmaps by resource id ('PICT' n with its 'MASK'
// n): while anyone holds the bitmap of an id, every caller gets that one.
// The cache holds no reference: a bitmap's destructor removes its entry.
//
// Drawing goes into the device context of the toolbox layer's current
// port, or into the given one. Our device contexts have no right-to-left
// layout, so the keep-mirror flags change nothing here. Transparent blits
// and alpha blending are always available on the native layer.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbTypes.h"

#include <map>

struct NativeBitmap;
struct NativeDeviceContext;
struct Rect;
struct RGBColor;
struct TbGWorld;

class VCachedBitmap : public VObject, public IRefCountable {
public:
    VCachedBitmap();
    // A copy of the other's pixels (CopyFrom).
    explicit VCachedBitmap(const VCachedBitmap& other);
    // From the 'PICT' and 'MASK' resources of the id (the current resource
    // chain); empty when there is no 'PICT'. A width or height of 0 takes
    // the picture frame's.
    VCachedBitmap(int16_t resourceId, int32_t width, int32_t height);
    // SetFromPicture.
    VCachedBitmap(Handle picture, Handle maskPicture, int32_t width, int32_t height);
    ~VCachedBitmap() override;

    VCachedBitmap& operator=(const VCachedBitmap&) = delete;

    // --- contents (each frees what the bitmap held first) ---
    // The picture (and the mask picture, whose dark pixels mark the opaque
    // part) rendered through the picture player; width or height 0 take the
    // frame's. A null picture leaves the bitmap empty.
    void SetFromPicture(Handle picture, Handle maskPicture, int32_t width, int32_t height);
    // A colour icon's data ('cicn' layout, ColorIconData.h): its pixels and
    // its mask as an alpha bitmap. Damaged or packed data leave it empty.
    void SetFromColorIcon(Handle iconData);
    // From two 32-bit offscreen worlds: without a mask an opaque copy of
    // the image; with one an alpha bitmap, alpha = 255 - the mask pixel's
    // blue, colours premultiplied.
    void SetFromWorlds(TbGWorld* imageWorld, TbGWorld* maskWorld);
    // A copy of the piece at (x, y) of the context through the raster operation.
    void CaptureFromDC(NativeDeviceContext* dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);
    // A new bitmap: monochrome for 1 plane of 1 bit, else 32 bits; bits,
    // when given, are the rows of 32-bit pixels (or of 1-bit rows padded to
    // 16 bits) to copy in. False when it cannot be made.
    bool CreateDDB(int32_t width, int32_t height, int32_t planes, int32_t bitsPerPixel, const void* bits);
    // A new bitmap of the other's size with its pixels, alpha flag and size.
    void CopyFrom(const VCachedBitmap& other);
    // Releases the device context and the bitmap; size and use count 0.
    void Free();
    // Grey by 0.299 red + 0.587 green + 0.114 blue; black stays black.
    // Nothing for alpha bitmaps.
    void ConvertToGray();
    void FillWhite();

    // --- the memory device context ---
    // Made on first use (with the bitmap selected) and counted.
    NativeDeviceContext* GetMemoryDC();
    NativeDeviceContext* AttachDC(NativeDeviceContext* reference);
    // Counts one use less and deletes the context whatever the count; true
    // when one was deleted.
    bool ReleaseDC();

    // --- drawing (an empty bitmap draws nothing and answers false) ---
    // Into the current port: alpha bitmaps blended, with the flag without
    // the transparent colour, else copied (stretched when the rectangle is
    // not the bitmap's size).
    bool Draw(const Rect& rect, bool transparent, const RGBColor& colour, bool keepMirror);
    // Tiles of the bitmap's size from the rectangle's top-left; the last
    // row and column may reach past it (clipping is the caller's).
    void DrawTiled(const Rect& rect, bool transparent, const RGBColor& colour, bool keepMirror);
    void DrawScaled(NativeDeviceContext* dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);
    void DrawTransparent(NativeDeviceContext* dc, const Rect& rect, const RGBColor& colour, bool keepMirror);
    // The same through a monochrome mask and raster operations.
    void DrawTransparentMasked(NativeDeviceContext* dc, const Rect& rect, const RGBColor& colour);
    void DrawAlpha(NativeDeviceContext* dc, int32_t x, int32_t y, int32_t width, int32_t height, bool keepMirror);
    // The image composed on white, drawn without its white: for devices
    // that cannot blend.
    void DrawAlphaOnWhite(NativeDeviceContext* dc, int32_t x, int32_t y, int32_t width, int32_t height);
    void DrawAlphaInPort(const Rect& rect, bool keepMirror);
    void DrawTransparentInPort(const Rect& rect, const RGBColor& colour, bool keepMirror);

    // --- accessors ---
    bool IsEmpty() const { return fBitmap == nullptr; }
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    bool HasAlpha() const { return fAlpha; }
    NativeBitmap* Bitmap() const { return fBitmap; }
    // 0xAARRGGBB, 0 outside the bitmap.
    uint32_t PixelAt(int32_t x, int32_t y) const;

    // The registration in the resource cache (used by VResBitmapCache).
    void SetCached(int16_t resourceId);
    void ClearCached() { fCached = false; }
    bool IsCached() const { return fCached; }

private:
    // The whole bitmap from its memory context to the rectangle: copied at
    // its size, else stretched (colour on colour).
    void BlitFrom(NativeDeviceContext* memory, NativeDeviceContext* dc, int32_t x, int32_t y, int32_t width,
        int32_t height, uint32_t rop) const;

    NativeDeviceContext* fMemoryDC = nullptr;
    int32_t fUseCount = 0;
    NativeBitmap* fBitmap = nullptr;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    bool fAlpha = false;
    bool fCached = false;
    int16_t fResourceId = 0;
};

// Whether the current process shares bitmaps through the cache, as the
// application shell hands it in. The null policy shares them.
class BitmapCachingPolicy {
public:
    virtual ~BitmapCachingPolicy() = default;
    virtual bool ProcessCachesBitmaps() = 0;
};
class NullBitmapCachingPolicy final : public BitmapCachingPolicy {
public:
    bool ProcessCachesBitmaps() override { return true; }
};
// The policy must outlive its use; Reset returns to the null one.
void SetBitmapCachingPolicy(BitmapCachingPolicy& policy);
void ResetBitmapCachingPolicy();

class VResBitmapCache : public VObject {
public:
    VResBitmapCache() = default;
    // Unregisters every bitmap (their destructors then leave the cache alone).
    ~VResBitmapCache() override;
    VResBitmapCache(const VResBitmapCache&) = delete;
    VResBitmapCache& operator=(const VResBitmapCache&) = delete;

    // The bitmap of the id with a reference for the caller: the registered
    // one, else (with create) a new one from the resources, registered when
    // the process caches bitmaps; null when there is no 'PICT'.
    VCachedBitmap* GetBitmap(int16_t resourceId, bool create);
    // The bitmap's destructor removes its entry.
    void Remove(int16_t resourceId, const VCachedBitmap* bitmap);
    int32_t CountBitmaps() const { return int32_t(fBitmaps.size()); }

private:
    std::map<int16_t, VCachedBitmap*> fBitmaps;
};

// Makes the program's one cache (once); DeleteResBitmapCache ends it.
void CreateResBitmapCache();
void DeleteResBitmapCache();
// The cache's bitmap for the id with a reference the caller releases; null
// without a cache or a 'PICT'.
VCachedBitmap* GetResBitmap(int16_t resourceId);

// The transparent blit of the native layer (always present here).
using TransparentBltRoutine = bool (*)(NativeDeviceContext*, int32_t, int32_t, int32_t, int32_t,
    NativeDeviceContext*, int32_t, int32_t, int32_t, int32_t, uint32_t);
TransparentBltRoutine FindTransparentBlt();
