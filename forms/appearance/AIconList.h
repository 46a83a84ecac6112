// Icon and picture caches: colour icons ('cicn') and pictures ('PICT') that
// the program's own windows and the looks draw again and again are loaded
// once and shared, one entry per resource id with a reference count.
// Entries are never removed, only their loaded data comes and goes: a
// count of 0 keeps an icon loaded until a purge, and unloads a picture at
// once. A pinned entry (count kPinnedCount) is never counted down or
// purged. AIcon holds one reference from construction to destruction.
// Everything runs on the program's one thread.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <vector>

class VIcon;
class VPainter;

constexpr uint16_t kPinnedCount = 0x8300;

class ACachedResourceArray : public VObject {
public:
    struct Entry {
        int16_t id = 0;
        uint16_t count = 0;
        void* handle = nullptr;   // the loaded resource, null when unloaded
    };

    explicit ACachedResourceArray(bool unloadAtZero);
    ACachedResourceArray(const ACachedResourceArray&) = delete;
    ACachedResourceArray& operator=(const ACachedResourceArray&) = delete;
    ~ACachedResourceArray() override;

    // The entry's index, or -1 when the resource cannot be loaded.
    int32_t Acquire(int16_t id, const void* loadArgument);
    void* AcquirePermanent(int16_t id, const void* loadArgument);
    void* Get(int16_t id, const void* loadArgument);
    void Release(int16_t id, const void* handle);
    // Unloads every entry with count 0; stops once the sum reaches maximum
    // (0: no limit). Answers the amount freed.
    int32_t Purge(int32_t maximum);
    const Entry* Find(int16_t id) const;
    int32_t CountEntries() const { return int32_t(fEntries.size()); }
    // Unloads and forgets everything.
    void RemoveAll();

protected:
    virtual void* Load(int16_t id, const void* loadArgument) = 0;
    virtual int32_t Unload(void* handle, int16_t id) = 0;

private:
    int32_t IndexOf(int16_t id) const;
    std::vector<Entry> fEntries;   // sorted by id
    bool fUnloadAtZero;
};

// Colour icons: the handle is the loaded VIcon. An entry keeps no bitmap of
// its own: the VIcon converts its pixels once, on its first drawing, and
// keeps them, so it is the one shared bitmap of its id; printing and
// recording draw through the same painter call.
class AIconArray : public ACachedResourceArray {
public:
    AIconArray();
    ~AIconArray() override;

protected:
    void* Load(int16_t id, const void* loadArgument) override;
    int32_t Unload(void* handle, int16_t id) override;
};

// Pictures: the handle is a detached copy of the 'PICT' resource. Keys
// with bit 15 set stand for the resource id -key. The copy is the cache's
// own, so no resource's purgeable flag is changed while it is held: the
// resource files here purge nothing behind the cache's back.
class APictArray : public ACachedResourceArray {
public:
    APictArray();
    ~APictArray() override;

protected:
    void* Load(int16_t id, const void* loadArgument) override;
    int32_t Unload(void* handle, int16_t id) override;
};

class AIconList : public VObject {
public:
    AIconList() = default;
    // The icon (one reference) or null.
    VIcon* GetIcon(int16_t id);
    // Gets the icon, draws it at the rectangle's top-left at its own size,
    // and releases it.
    void DrawIcon(VPainter& painter, const Rect& rect, int16_t id);
    AIconArray& Icons() { return fIcons; }

private:
    AIconArray fIcons;
};

// The process-wide caches: the icon list is made on the first call.
AIconList* GetIconList();
APictArray* GetPictArray();
void DeleteIconCaches();
void* AcquirePermanentIcon(int32_t id);
void ReleaseIcon(int16_t id);
// One reference to the icon (paired with ReleaseIcon), or null.
VIcon* GetIconHandle(int16_t id);
// Unloads every unreferenced icon; the total size freed.
int32_t PurgeIcons(int32_t amount);

struct ColorIconBitMap;

// Whether the pixel (h, v) from the top-left of a colour icon's one-bit
// image or mask is set; false outside its bounds or past its rows' bytes.
bool IconBitAt(const ColorIconBitMap& bits, int32_t h, int32_t v);

class AIcon : public VObject {
public:
    AIcon(int16_t id, bool fallback);
    AIcon(const AIcon&) = delete;
    AIcon& operator=(const AIcon&) = delete;
    ~AIcon() override;

    bool IsLoaded() const { return fIcon != nullptr; }
    void GetSize(int16_t* width, int16_t* height) const;
    // The icon at the rectangle's top-left (centred in it when asked), at
    // its own size; dimmed draws the disabled look.
    void Draw(VPainter& painter, const Rect& rect, bool dimmed, bool centred);
    // Drawn through a changed copy of its colour table: lightened, every
    // component half-way to white; else darkened (the components halved,
    // and when they then differ by 512 or more, all but the largest halved
    // once more).
    void DrawTinted(VPainter& painter, const Rect& rect, bool centred, bool lighten);
    // Drawn with its table's greys (equal red, green and blue) in the
    // program's 3D colours: black as the button text, white as the
    // highlight, 0xB800 to 0xC7FF as the face, 0x3800 to 0x47FF as the
    // shadow.
    void DrawThemed(VPainter& painter, const Rect& rect, bool centred);
    // Its one-bit image, or its mask, copied into the rectangle at its own
    // size: set bits black, clear bits white.
    void DrawImageOrMask(VPainter& painter, const Rect& rect, bool mask);
    // Whether the point falls on a set pixel of the mask placed with its
    // top-left corner at topLeft; false without an icon.
    bool HitMask(Point point, Point topLeft) const;

private:
    // The icon's place in the rectangle (centred in it when asked).
    void PlaceIn(const Rect& rect, bool centred, int32_t* x, int32_t* y) const;
    // Draws a copy of the icon whose colour table entries went through
    // change (red, green, blue in and out).
    void DrawRecoloured(VPainter& painter, const Rect& rect, bool centred,
        void (*change)(uint16_t rgb[3], void* context), void* context);

    int16_t fId;
    uint8_t fFallback;
    VIcon* fIcon = nullptr;
};
