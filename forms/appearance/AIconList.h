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

// Colour icons: the handle is the loaded VIcon.
class AIconArray : public ACachedResourceArray {
public:
    AIconArray();
    ~AIconArray() override;

protected:
    void* Load(int16_t id, const void* loadArgument) override;
    int32_t Unload(void* handle, int16_t id) override;
};

// Pictures: the handle is a detached copy of the 'PICT' resource. Keys
// with bit 15 set stand for the resource id -key.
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
// Unloads every unreferenced icon; the total size freed.
int32_t PurgeIcons(int32_t amount);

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

private:
    int16_t fId;
    uint8_t fFallback;
    VIcon* fIcon = nullptr;
};
