// A colour icon: the data of a 'cicn' resource (ColorIconData.h) in a block
// the icon owns, the resource id it came from (-1 when none), and three
// bitmaps built from the data on demand for drawing (the mask, the one-bit
// image and the colour image). The box is (0, 0) with the pixel map's size
// when the icon was loaded; an icon whose resource was not found has no data
// and an empty box, and draws nothing.
//
// Building the bitmaps and recording pictures belong to the painter, which
// hands them in as the icons' IconBitmaps; until it does, no bitmap is
// built and MakePicture answers null.
#pragma once

#include "framework/graphics/VShape.h"

class VIcon;
class VPainter;
class VPicture;
class VResourceFile;
class VString;
struct ColorIconBitMap;
struct ColorIconPixMap;

// A bitmap of the painter's kind, opaque here.
using VIconBitmap = void*;

class IconBitmaps {
public:
    virtual ~IconBitmaps() = default;
    // A one-bit bitmap of the bit map (the mask or the one-bit image); null
    // when it cannot be made.
    virtual VIconBitmap MakeMaskBitmap(VPainter* painter, const ColorIconBitMap& bitMap) = 0;
    // A colour bitmap of the pixel map with its colour table; null on failure.
    virtual VIconBitmap MakeBitmapFromPixMap(VPainter* painter, const ColorIconPixMap& pixMap) = 0;
    virtual void DeleteBitmap(VIconBitmap bitmap) = 0;
    // Records the icon, drawn at (0, 0) in the normal state over the RGB
    // background colour, as a new picture (the caller's); null on failure.
    virtual VPicture* RecordPicture(VIcon& icon, uint32_t backColor) = 0;
};
// Builds nothing, deletes nothing, records nothing.
class NullIconBitmaps final : public IconBitmaps {
public:
    VIconBitmap MakeMaskBitmap(VPainter*, const ColorIconBitMap&) override { return nullptr; }
    VIconBitmap MakeBitmapFromPixMap(VPainter*, const ColorIconPixMap&) override { return nullptr; }
    void DeleteBitmap(VIconBitmap) override {}
    VPicture* RecordPicture(VIcon&, uint32_t) override { return nullptr; }
};
// The builders must outlive their use; Reset returns to the null ones.
void SetIconBitmaps(IconBitmaps& bitmaps);
void ResetIconBitmaps();

class VIcon : public VShape {
public:
    // The 'cicn' resource id from file, or from the application's resource
    // file when file is null or lacks it. The painter is not consulted.
    VIcon(VPainter* painter, VResourceFile* file, int16_t id);
    // The id found by name (zero-terminated, Pascal or framework string) in
    // file, else in the application's resource file; the resource is then
    // loaded from the file that knew the name.
    VIcon(VPainter* painter, VResourceFile* file, const char* name);
    VIcon(VPainter* painter, VResourceFile* file, const unsigned char* name);
    VIcon(VPainter* painter, VResourceFile* file, const VString& name);
    // Duplicates the data, keeps the id, takes the size at (0, 0); no bitmap.
    VIcon(const VIcon& other);
    VIcon& operator=(const VIcon&) = delete;
    ~VIcon() override;

    // Builds whichever of the three bitmaps is missing from the icon data
    // (a damaged 'cicn' builds none).
    void PrepareBitmaps(VPainter* painter, Handle iconData);
    void ReleaseBitmaps();
    // The icon over the background colour as a new picture, or null. The
    // icon's corner is (0, 0) during the recording and restored afterwards.
    VPicture* MakePicture(uint32_t backColor);
    // Width and height from the data's pixel map, corner (0, 0).
    void UpdateBounds();

    int16_t GetResourceID() const { return fResourceID; }
    Handle Data() const { return fData; }
    VIconBitmap MaskBitmap() const { return fMaskBitmap; }
    VIconBitmap OneBitBitmap() const { return fOneBitBitmap; }
    VIconBitmap ColorBitmap() const { return fColorBitmap; }

private:
    // Takes the resource of that id from file, detached; false when absent.
    bool LoadFrom(VResourceFile* file, int16_t id);
    // The id looked up by lookup in file, then in the application's file.
    template <typename Lookup>
    void LoadByName(VResourceFile* file, Lookup lookup);

    Handle fData = nullptr;
    VIconBitmap fOneBitBitmap = nullptr;
    VIconBitmap fMaskBitmap = nullptr;
    VIconBitmap fColorBitmap = nullptr;
    int16_t fResourceID = -1;
};
