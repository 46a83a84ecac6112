/*
 * Draws the chart's picture objects and manages what each owns: a picture handle and a cached
 * image for its rotated form. Drawing enters at DrawPictureKind. An unrotated object goes straight
 * to DrawPictureObject, which chooses between a link label, a field label and the picture, while a
 * rotated one is rendered flat off screen, turned, kept as the object's cache and copied from
 * there. Rendering borrows the area's viewport and the object's angle and puts both back before it
 * returns. Since the cache outlives a drawing, it is released before the picture is replaced or
 * the object disposed.
 */
#include "chart/objects/ChartPictureObjects.h"

#include "chart/charts/ChartPens.h"
#include "chart/host/ChartHostCalls.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartFixed.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartUtilities.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartLinks.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartPixelImages.h"
#include "chart/objects/ChartTextObjects.h"

#include "framework/graphics/MemoryBitmapDC.h"

#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbOffscreen.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace plotwell {

namespace {

// The smallest picture: its size word and frame.
constexpr int32_t kPictureHeaderBytes = 10;
constexpr int16_t kLabelInset = 5;
constexpr int16_t kLabelSize = 9;
constexpr int16_t kApplicationFont = 1;
// The widest 32-bit row the toolbox layer's pixel maps hold (14 bits of
// row bytes).
constexpr int32_t kWidestDeepRow = kTbRowBytesMask / 4;
// The ceiling for an off-screen image, 16,777,216 pixels: 5000 by 3000 passes, 5000 by 4000 is
// refused as out of memory.
constexpr int32_t kMostCachePixels = 4096 * 4096;

// The reference points into the handle's block, so it goes stale if the block moves or is resized.
// Code that runs after other calls looks the object up again. The object must be of the picture
// kind, which is not checked here.
ChartPictureObject& Picture(Handle object)
{
    return *reinterpret_cast<ChartPictureObject*>(*object);
}

int32_t Width(const Rect& r)
{
    return int32_t(r.right) - r.left;
}

int32_t Height(const Rect& r)
{
    return int32_t(r.bottom) - r.top;
}

// The cached images take the depth of the module's drawing port.
int16_t CacheDepth()
{
    // With no module, or no positive depth recorded for its port, images are made 32 bits deep.
    return gChart != nullptr && gChart->offscreenDepth > 0 ? gChart->offscreenDepth : int16_t(32);
}

TbPixMap DeepMap(uint32_t* pixels, const Rect& bounds)
{
    // Four bytes a pixel share one 16-bit word with the map flag, so the width must not exceed
    // kWidestDeepRow: 4095 pixels take 16380 bytes and fit in 14 bits, 4096 would take 16384 and
    // spill into the flag bits.
    return { reinterpret_cast<Ptr>(pixels), int16_t(int32_t(Width(bounds)) * 4 | kTbPixMapFlag), bounds, 32, nullptr, 0 };
}

// An indexed buffer (2, 4 or 8 bits) over the toolbox layer's default
// colour table for its depth.
TbPixMap IndexedMap(const PixelBitMap& map)
{
    return { reinterpret_cast<Ptr>(map.base), int16_t(map.rowBytes | kTbPixMapFlag), map.bounds, map.depth, nullptr, 0 };
}

// Colours to the nearest entries of the buffer's table, or back.
bool CopyThroughTable(std::vector<uint32_t>& deep, const PixelBitMap& indexed, bool toIndexed)
{
    // The width is checked before DeepMap packs it into the row bytes. On false the copy was not
    // made, and the callers give up the image.
    if (Width(indexed.bounds) > kWidestDeepRow || indexed.base == nullptr)
        return false;
    // Both maps use the same bounds, so deep must hold width times height pixels without row
    // padding.
    TbPixMap colours = DeepMap(deep.data(), indexed.bounds);
    TbPixMap entries = IndexedMap(indexed);
    return toIndexed ? TbCopyBits(&colours, &entries, indexed.bounds, indexed.bounds, kTbSrcCopy, nullptr) == 0
                     : TbCopyBits(&entries, &colours, indexed.bounds, indexed.bounds, kTbSrcCopy, nullptr) == 0;
}

// The bounds frame: one black pixel inside the pixel rect.
void DrawBoundsFrame(const Rect& rect)
{
    const ChartPenState saved = SavePenState();
    PenNormal();
    // The right and bottom edges of a rect lie just past its last pixel, so a rect from 0 to 20 is
    // framed from 0 to 19 and its lines stay inside the area that belongs to the object.
    FrameRectCentred({ rect.top, rect.left, int16_t(rect.bottom - 1), int16_t(rect.right - 1) });
    RestorePenState(saved);
}

// The rect within the current clip, for the time of one drawing.
class RectClip {
public:
    // The current clip is saved before it is narrowed, and the destructor brings it back on every
    // way out of the drawing.
    explicit RectClip(const Rect& rect)
        : fSaved(SaveChartClip())
    {
        ClipChartTo(rect);
    }
    ~RectClip() { RestoreChartClip(fSaved); }
    // Not copyable, as a second owner would restore the same saved clip again.
    RectClip(const RectClip&) = delete;
    RectClip& operator=(const RectClip&) = delete;

private:
    void* fSaved;
};

// The natural size of the picture at the area's zoom.
void NaturalSize(ChartArea& area, Handle picture, int32_t* width, int32_t* height)
{
    // A picture without a readable frame counts as 0 by 0. Sides are held to 0 to 32767 before the
    // 16-bit cast: a frame from -20000 to 20000 is 40000 wide and becomes 32767 instead of
    // wrapping negative.
    Rect frame{};
    if (!PictureFrame(picture, &frame)) {
        *width = *height = 0;
        return;
    }
    *width = DocLengthToPixels(area, PixelsToDoc(int16_t(std::clamp<int32_t>(Width(frame), 0, 32767))));
    *height = DocLengthToPixels(area, PixelsToDoc(int16_t(std::clamp<int32_t>(Height(frame), 0, 32767))));
}

// The pixel rect the object takes at zoom 1, from (0, 0).
Rect CacheSourceRect(const ChartObjectHeader& header)
{
    // Document coordinates grow upward, so the height is top minus bottom. Each side is at least
    // one pixel, so a flat object still gets an image, and at most 32767, the limit of a Rect's
    // fields.
    const int32_t w = std::max(1, DocToPixels(header.bounds.right - header.bounds.left));
    const int32_t h = std::max(1, DocToPixels(header.bounds.top - header.bounds.bottom));
    return { 0, 0, int16_t(std::min(h, 32767)), int16_t(std::min(w, 32767)) };
}

// Whether the cached image was made of the object as it is now: its
// rectangle is the object's zoom-1 rect turned by its angle.
bool CacheFits(Handle object)
{
    const ChartPictureObject& p = Picture(object);
    if (p.imageCache.pixels == nullptr)
        return false;
    RotationSteps steps;
    Rect turned{};
    RotationSetup(p.header.angle, CacheSourceRect(p.header), &steps, &turned);
    return Width(turned) == Width(p.imageCache.bounds) && Height(turned) == Height(p.imageCache.bounds);
}

// The rotated image: the object drawn unrotated, then turned.
OSErr BuildRotatedCache(ChartArea& area, Handle object)
{
    // The old image goes first, so a failure below leaves the object without a cache instead of
    // with an outdated one.
    ReleasePictureCache(object);
    PixelBuffer unrotated;
    OSErr err = RenderPictureObjectCache(area, object, CacheDepth(), &unrotated);
    if (err != 0)
        return err;
    PixelBuffer turned;
    const int16_t angle = Picture(object).header.angle;
    // The plain assignment hands the turned pixels over to the object, which must release them
    // later. The unrotated buffer is only an intermediate and is disposed whether or not the turn
    // succeeded.
    if (RotatePixelBuffer(&area, angle, unrotated.bounds, unrotated.bounds, unrotated, &turned, &err))
        Picture(object).imageCache = turned;
    DisposePixelBuffer(&unrotated);
    return err;
}

// The cached image placed centred on the object's rotated pixel extent.
void DrawCachedImage(ChartArea& area, Handle object)
{
    const PixelBuffer& cache = Picture(object).imageCache;
    const PixelBitMap map = PixelBufferBitMap(cache);
    const int32_t w = Width(cache.bounds);
    const int32_t h = Height(cache.bounds);
    DocRect extent{};
    if (!GetObjectBounds(area, object, &extent))
        return;
    const Rect pixels = DocRectToPort(area, extent);
    // Half of the sum of both edges less the image's width: edges 100 and 200 with an image 40
    // wide give 130, leaving 30 on either side.
    const int32_t left = (int32_t(pixels.left) + pixels.right - w) / 2;
    const int32_t top = (int32_t(pixels.top) + pixels.bottom - h) / 2;
    std::vector<uint32_t> image(size_t(w) * size_t(h));
    if (cache.depth != 1 && cache.depth != 32) {
        // An indexed image: its entries' colours.
        if (!CopyThroughTable(image, map, /*toIndexed=*/false))
            return;
    } else {
        for (int32_t v = 0; v < h; ++v) {
            for (int32_t c = 0; c < w; ++c) {
                // Pixels are addressed in the cache's own coordinates, which need not start at 0,
                // while the output array does.
                uint32_t value = GetPixelValue(map, cache.bounds.left + c, cache.bounds.top + v);
                // In a one-bit image a set bit is ink, drawn as opaque black, and a clear bit is
                // opaque white.
                if (cache.depth == 1)
                    value = value != 0 ? 0xFF000000u : 0xFFFFFFFFu;
                image[size_t(v) * size_t(w) + size_t(c)] = value;
            }
        }
    }
    DrawPixelImage(image.data(), w, h, int16_t(std::clamp(left, -32000, 32000)),
        int16_t(std::clamp(top, -32000, 32000)), /*exclusiveOr=*/false);
}

} // namespace

bool PictureFrame(Handle picture, Rect* frame)
{
    // Ten bytes are the 2-byte size word plus the 8-byte frame, the least that can be read here.
    // On false the caller's frame is left untouched. An empty or inverted frame still answers
    // true, so callers that need a real size must test it.
    if (picture == nullptr || *picture == nullptr || TbGetHandleSize(picture) < kPictureHeaderBytes)
        return false;
    std::memcpy(frame, *picture + 2, sizeof *frame);
    return true;
}

// Takes over the picture handle even on failure, when it is disposed, so the caller must not use
// or free it afterwards. The bounds stay as given although sizeToPicture is set, since only
// SetObjectPicture resizes. Table and field 0 mean no field.
OSErr NewPictureObject(ChartArea& area, Handle picture, const DocRect& rect, Handle* out)
{
    *out = nullptr;
    const OSErr err = NewObject(area, kObjectPicture, out);
    if (err != 0) {
        ChartDisposeHandle(picture);
        return err;
    }
    ChartPictureObject& p = Picture(*out);
    p.header.bounds = rect;
    p.imageCache = PixelBuffer{};
    p.sizeToPicture = 1;
    p.placement = kPictureScaled;
    p.picture = picture;
    p.table = 0;
    p.field = 0;
    return 0;
}

// Expects the object to be a raw copy that still holds the source's picture and cache pointers,
// and replaces them with copies of its own. If the picture cannot be copied, its pointer is
// cleared so that the source's handle is not disposed twice.
OSErr DuplicatePictureObject(ChartArea&, Handle object)
{
    ChartPictureObject& p = Picture(object);
    // The shared cache is set aside and cleared at once, so on an early return the copy does not
    // hold pixels that belong to the source.
    const PixelBuffer sourceCache = p.imageCache;
    p.imageCache = PixelBuffer{};
    if (p.picture != nullptr) {
        Handle copy = DuplicateHandleChecked(p.picture);
        if (copy == nullptr) {
            p.picture = nullptr;
            // A failed copy must be reported as an error even when the memory manager recorded
            // none.
            return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
        }
        ChartLockHandle(copy);
        p.picture = copy;
    }
    PixelBuffer cache;
    if (CopyPixelBufferRecord(sourceCache, &cache) == 0)
        Picture(object).imageCache = cache;   // without it the copy makes its image again
    return 0;
}

void DisposePictureObject(ChartArea&, Handle object)
{
    ChartLockHandle(object);
    ReleasePictureCache(object);
    ChartDisposeHandle(Picture(object).picture);
    Picture(object).picture = nullptr;
}

void ReleasePictureCache(Handle object)
{
    // Only picture objects have this cache field; reading another kind through the picture layout
    // would dispose unrelated bytes. Null is accepted.
    if (object != nullptr && ObjectOf(object)->kind == kObjectPicture)
        DisposePixelBuffer(&Picture(object).imageCache);
}

bool PictureHasField(ChartArea&, Handle object)
{
    // Both numbers count from 1, so a table without a field, or the reverse, is no field
    // reference.
    return Picture(object).table > 0 && Picture(object).field > 0;
}

void GetPictureField(Handle object, int16_t* table, int16_t* field)
{
    *table = Picture(object).table;
    *field = Picture(object).field;
}

void SetPictureField(Handle object, int16_t table, int16_t field)
{
    Picture(object).table = table;
    Picture(object).field = field;
}

// At most one of the two answers is true, and the link wins: an object with a link and also table
// 2, field 3 reports linked only. When the area shows values both stay false, so the picture
// itself is drawn.
void PictureFieldState(ChartArea& area, bool* linked, bool* field, Handle object)
{
    *linked = false;
    *field = false;
    if (AreaShowsValues(area))
        return;
    *linked = ObjectOf(object)->linkLength != 0;
    if (!*linked)
        *field = PictureHasField(area, object);
}

bool PictureShowsLabel(ChartArea& area, Handle object)
{
    bool linked = false;
    bool field = false;
    PictureFieldState(area, &linked, &field, object);
    return linked || field;
}

void DrawFieldLabel(const Rect& rect, ChartArea&, const unsigned char* text)
{
    const RectClip clip(rect);
    const ChartPenState saved = SavePenState();
    ChartTextStyle style;
    style.font = kApplicationFont;
    style.size = kLabelSize;
    style.face = 0;
    style.color = 0;
    ApplyTextStyle(style);
    const ChartFontMetrics metrics = CurrentFontMetrics();
    // The text is a Pascal string: byte 0 is the length and the characters follow. Its baseline
    // lies one ascent below the rect's top, and what runs past the rect is cut by the clip.
    DrawChartText(int16_t(rect.left + kLabelInset), int16_t(rect.top + metrics.ascent), text + 1, text[0]);
    RestorePenState(saved);
}

void DrawPictureFieldLabel(Handle object, ChartArea& area, const Rect& rect)
{
    if (!PictureHasField(area, object))
        return;
    DrawBoundsFrame(rect);
    unsigned char text[256];
    FieldReferenceText(Picture(object).table, Picture(object).field, text);
    DrawFieldLabel(rect, area, text);
}

void DrawPictureLinkLabel(Handle object, ChartArea& area, const Rect& rect)
{
    ObjectFileLink link;
    if (!GetObjectFileLink(object, &link) || link.name[0] == 0)
        return;
    DrawBoundsFrame(rect);
    DrawFieldLabel(rect, area, link.name);
}

// Ignores the angle and draws into the object's upright bounds, which lets
// RenderPictureObjectCache use it for the flat image. Labels come before the picture, so a linked
// or field object shows its label even when it holds a picture.
void DrawPictureObject(bool outline, ChartArea& area, Handle object)
{
    bool linked = false;
    bool field = false;
    PictureFieldState(area, &linked, &field, object);
    const Rect rect = DocRectToPort(area, ObjectOf(object)->bounds);
    if (linked) {
        DrawPictureLinkLabel(object, area, rect);
        return;
    }
    if (field) {
        DrawPictureFieldLabel(object, area, rect);
        return;
    }
    Handle picture = Picture(object).picture;
    if (picture == nullptr) {
        DrawBoundsFrame(rect);
        return;
    }
    // Scaled stretches the picture over the whole rect; the other two keep its natural size at the
    // current zoom and cut off what lies outside.
    switch (Picture(object).placement) {
    case kPictureScaled: {
        const RectClip clip(rect);
        DrawPictureInRect(picture, rect);
        break;
    }
    case kPictureCentred: DrawPictureInFrame(rect, area, outline, true, picture); break;
    case kPictureTopLeft: DrawPictureInFrame(rect, area, outline, false, picture); break;
    default: break;   // no placement of its own: nothing shows
    }
}

void DrawPictureInFrame(const Rect& rect, ChartArea& area, bool, bool centre, Handle picture)
{
    const RectClip clip(rect);
    int32_t width = 0;
    int32_t height = 0;
    NaturalSize(area, picture, &width, &height);
    int32_t left = rect.left;
    int32_t top = rect.top;
    if (centre) {
        // A picture larger than the rect gets a negative offset: 160 wide in a rect of 100 starts
        // 30 pixels left of it, and the clip trims 30 from each side.
        left += (Width(rect) - width) / 2;
        top += (Height(rect) - height) / 2;
    }
    // Edges are limited before the 16-bit cast, so a large picture at high zoom cannot wrap around
    // to the opposite side.
    const auto pixel = [](int32_t a) { return int16_t(std::clamp(a, -32000, 32000)); };
    DrawPictureInRect(picture, { pixel(top), pixel(left), pixel(top + height), pixel(left + width) });
}

void DrawPictureKind(ChartArea& area, Handle object, bool outline)
{
    const Rect rect = DocRectToPort(area, ObjectOf(object)->bounds);
    // A negative counter asks for the frame alone, before any link, picture or cache is looked at.
    if (area.outlineCounter < 0) {
        DrawBoundsFrame(rect);
        return;
    }
    if (ObjectOf(object)->angle == 0) {
        DrawPictureObject(outline, area, object);
        return;
    }
    // With neither label nor picture there is nothing to turn, so no image is built.
    if (!PictureShowsLabel(area, object) && Picture(object).picture == nullptr) {
        DrawBoundsFrame(rect);
        return;
    }
    // The image is rebuilt only when the kept one does not fit, so repeated drawings skip the
    // render and the turn.
    if (!CacheFits(object) && BuildRotatedCache(area, object) != 0) {
        // No image could be made: the rotated bounds stand for it.
        DocRect extent{};
        if (GetObjectBounds(area, object, &extent))
            DrawBoundsFrame(DocRectToPort(area, extent));
        return;
    }
    DrawCachedImage(area, object);
}

// On success the caller owns the buffer and must dispose it. Its depth may be lower than asked:
// labels are made at one bit, and so is an image for which there was no room at the wanted depth.
OSErr RenderPictureObjectCache(ChartArea& area, Handle object, int16_t depth, PixelBuffer* cache)
{
    *cache = PixelBuffer{};
    const ChartViewport saved = area.viewport;
    const DocRect& bounds = ObjectOf(object)->bounds;
    // At zoom 1, with the object's top-left corner placed at pixel (0, 0), the object's port rect
    // coincides with the buffer's. The area's own viewport is put back at the end, on failure too.
    SetZoom(area, kFixedOne);
    SetDocOrigin(area, bounds.left, bounds.top);
    SetPixelOrigin(area, 0, 0);
    const Rect rect = CacheSourceRect(*ObjectOf(object));
    int16_t made = PictureShowsLabel(area, object) ? int16_t(1) : depth;
    OSErr err = 0;
    if (int64_t(Width(rect)) * Height(rect) > kMostCachePixels) {
        err = kTbMemFullErr;
    } else {
        err = NewPixelBuffer(false, made, rect, cache);
        // Without room at the port's depth, one bit a pixel.
        if (err != 0 && made >= 2) {
            made = 1;
            err = NewPixelBuffer(false, made, rect, cache);
        }
    }
    if (err == 0) {
        MemoryBitmapDC memory;
        if (!memory.Create(Width(rect), Height(rect), /*white=*/true)) {
            DisposePixelBuffer(cache);
            err = kTbMemFullErr;
        } else {
            const int16_t angle = ObjectOf(object)->angle;
            ObjectOf(object)->angle = 0;   // drawn as if unrotated
            {
                // The inner braces end the surface scope, and with it the redirected drawing,
                // before the angle is restored and the bitmap's pixels are read.
                const ChartSurfaceScope surface(&area, rect, memory.DC());
                DrawPictureObject(false, area, object);
            }
            ObjectOf(object)->angle = angle;
            const uint32_t* pixels = NativeBitmapPixels(memory.Bitmap());
            const PixelBitMap map = PixelBufferBitMap(*cache);
            if (made != 1 && made != 32 && pixels != nullptr) {
                // An indexed depth: each colour as its nearest entry.
                std::vector<uint32_t> deep(pixels, pixels + size_t(Width(rect)) * size_t(Height(rect)));
                // The top byte of a bitmap pixel is not dependable after drawing, so each pixel is
                // made opaque before it is matched.
                for (uint32_t& value : deep)
                    value |= 0xFF000000u;
                if (!CopyThroughTable(deep, map, /*toIndexed=*/true)) {
                    DisposePixelBuffer(cache);
                    err = kTbMemFullErr;
                }
                // The indexed copy is done, or has failed and its buffer is gone; clearing the
                // pointer keeps the loop below from writing to it.
                pixels = nullptr;
            }
            for (int32_t v = 0; pixels != nullptr && v < Height(rect); ++v) {
                for (int32_t h = 0; h < Width(rect); ++h) {
                    const uint32_t value = pixels[size_t(v) * size_t(Width(rect)) + size_t(h)] | 0xFF000000u;
                    if (made == 1) {
                        // The three channels are added and compared with 384, three times 128: mid
                        // grey 128, 128, 128 gives 384 and stays white, pure red gives 255 and
                        // becomes ink.
                        const uint32_t sum = ((value >> 16) & 0xFF) + ((value >> 8) & 0xFF) + (value & 0xFF);
                        SetPixelValue(map, h, v, sum < 384 ? 1 : 0);
                    } else {
                        SetPixelValue(map, h, v, value);
                    }
                }
            }
        }
    }
    area.viewport = saved;
    return err;
}

// Takes over the new picture and disposes the old one first, so it must not be passed the handle
// the object already holds. Null removes the picture.
void SetObjectPicture(ChartArea& area, Handle picture, Handle object)
{
    ReleasePictureCache(object);
    ChartDisposeHandle(Picture(object).picture);
    Picture(object).picture = nullptr;
    Rect frame{};
    // A picture whose frame is unreadable or has no area is disposed and treated as none, which
    // leaves the object's bounds as they were.
    if (picture != nullptr && (!PictureFrame(picture, &frame) || Width(frame) <= 0 || Height(frame) <= 0)) {
        ChartDisposeHandle(picture);
        picture = nullptr;
    }
    Picture(object).picture = picture;
    if (picture == nullptr || Picture(object).sizeToPicture == 0)
        return;
    // The natural size in document units at zoom 1, the top-left kept.
    DocRect& bounds = ObjectOf(object)->bounds;
    // Each side is clamped on its own, so a very long or very small picture can lose its
    // proportions at the limits.
    const int32_t width = std::clamp<int32_t>(Width(frame) * kDocUnitsPerPoint, kDocSideMin, kDocSideMax);
    const int32_t height = std::clamp<int32_t>(Height(frame) * kDocUnitsPerPoint, kDocSideMin, kDocSideMax);
    bounds.right = bounds.left + width;
    // The bottom lies below the top in upward-growing coordinates, hence the subtraction.
    bounds.bottom = bounds.top - height;
    (void)area;
}

} // namespace plotwell
