// The icon and picture caches.
#include "forms/appearance/AIconList.h"

#include "framework/graphics/ColorIconData.h"
#include "framework/graphics/VIcon.h"
#include "framework/graphics/VPainter.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <memory>

namespace {

constexpr uint32_t kPictureType = 0x50494354;   // 'PICT'
constexpr uint16_t kKeyById = 0x8000;

std::unique_ptr<AIconList> sIconList;
std::unique_ptr<APictArray> sPictArray;

} // namespace

// --- the cache ---

ACachedResourceArray::ACachedResourceArray(bool unloadAtZero)
    : fUnloadAtZero(unloadAtZero)
{
}

ACachedResourceArray::~ACachedResourceArray() = default;

int32_t ACachedResourceArray::IndexOf(int16_t id) const
{
    auto it = std::lower_bound(fEntries.begin(), fEntries.end(), id,
        [](const Entry& e, int16_t key) { return e.id < key; });
    if (it == fEntries.end() || it->id != id)
        return -1;
    return int32_t(it - fEntries.begin());
}

const ACachedResourceArray::Entry* ACachedResourceArray::Find(int16_t id) const
{
    const int32_t index = IndexOf(id);
    return index < 0 ? nullptr : &fEntries[size_t(index)];
}

int32_t ACachedResourceArray::Acquire(int16_t id, const void* loadArgument)
{
    int32_t index = IndexOf(id);
    if (index < 0) {
        void* handle = Load(id, loadArgument);
        if (handle == nullptr)
            return -1;
        auto it = std::lower_bound(fEntries.begin(), fEntries.end(), id,
            [](const Entry& e, int16_t key) { return e.id < key; });
        it = fEntries.insert(it, Entry{id, 1, handle});
        return int32_t(it - fEntries.begin());
    }
    Entry& entry = fEntries[size_t(index)];
    if (entry.handle == nullptr) {
        entry.handle = Load(id, loadArgument);
        if (entry.handle == nullptr)
            return -1;
        if (entry.count != kPinnedCount)
            entry.count = 1;
        return index;
    }
    if (entry.count != kPinnedCount)
        ++entry.count;
    return index;
}

void* ACachedResourceArray::AcquirePermanent(int16_t id, const void* loadArgument)
{
    const int32_t index = Acquire(id, loadArgument);
    if (index < 0)
        return nullptr;
    fEntries[size_t(index)].count = kPinnedCount;
    return fEntries[size_t(index)].handle;
}

void* ACachedResourceArray::Get(int16_t id, const void* loadArgument)
{
    const int32_t index = Acquire(id, loadArgument);
    return index < 0 ? nullptr : fEntries[size_t(index)].handle;
}

void ACachedResourceArray::Release(int16_t id, const void* handle)
{
    int32_t index = IndexOf(id);
    if (index < 0 && handle != nullptr) {
        for (size_t i = 0; i < fEntries.size(); ++i)
            if (fEntries[i].handle == handle)
                index = int32_t(i);
    }
    if (index < 0)
        return;
    Entry& entry = fEntries[size_t(index)];
    if (entry.count == kPinnedCount || entry.count == 0)
        return;
    if (--entry.count == 0 && fUnloadAtZero && entry.handle != nullptr) {
        Unload(entry.handle, entry.id);
        entry.handle = nullptr;
    }
}

int32_t ACachedResourceArray::Purge(int32_t maximum)
{
    int32_t freed = 0;
    for (Entry& entry : fEntries) {
        if (entry.count != 0 || entry.handle == nullptr)
            continue;
        freed += Unload(entry.handle, entry.id);
        entry.handle = nullptr;
        if (maximum > 0 && freed >= maximum)
            break;
    }
    return freed;
}

void ACachedResourceArray::RemoveAll()
{
    for (Entry& entry : fEntries)
        if (entry.handle != nullptr)
            Unload(entry.handle, entry.id);
    fEntries.clear();
}

// --- icons ---

AIconArray::AIconArray()
    : ACachedResourceArray(/*unloadAtZero=*/false)
{
}

AIconArray::~AIconArray()
{
    RemoveAll();
}

void* AIconArray::Load(int16_t id, const void*)
{
    auto icon = std::make_unique<VIcon>(nullptr, nullptr, id);
    if (icon->Data() == nullptr)
        return nullptr;
    return icon.release();
}

int32_t AIconArray::Unload(void* handle, int16_t)
{
    auto* icon = static_cast<VIcon*>(handle);
    const int32_t size = icon->Data() != nullptr ? TbGetHandleSize(icon->Data()) : 0;
    delete icon;
    return size;
}

// --- pictures ---

APictArray::APictArray()
    : ACachedResourceArray(/*unloadAtZero=*/true)
{
}

APictArray::~APictArray()
{
    RemoveAll();
}

void* APictArray::Load(int16_t key, const void* name)
{
    Handle resource = nullptr;
    if ((uint16_t(key) & kKeyById) != 0)
        resource = TbGetResource(kPictureType, int16_t(-key));
    else if (name != nullptr)
        resource = TbGetNamedResource(kPictureType, static_cast<const unsigned char*>(name));
    if (resource == nullptr)
        return nullptr;
    TbDetachResource(resource);
    return resource;
}

int32_t APictArray::Unload(void* handle, int16_t)
{
    TbDisposeHandle(static_cast<Handle>(handle));
    return 4;
}

// --- the icon list ---

VIcon* AIconList::GetIcon(int16_t id)
{
    return static_cast<VIcon*>(fIcons.Get(id, nullptr));
}

AIconList* GetIconList()
{
    if (sIconList == nullptr)
        sIconList = std::make_unique<AIconList>();
    return sIconList.get();
}

APictArray* GetPictArray()
{
    if (sPictArray == nullptr)
        sPictArray = std::make_unique<APictArray>();
    return sPictArray.get();
}

void DeleteIconCaches()
{
    sIconList.reset();
    sPictArray.reset();
}

void* AcquirePermanentIcon(int32_t id)
{
    return GetIconList()->Icons().AcquirePermanent(int16_t(id), nullptr);
}

void ReleaseIcon(int16_t id)
{
    if (sIconList != nullptr)
        sIconList->Icons().Release(id, nullptr);
}

int32_t PurgeIcons(int32_t)
{
    return sIconList != nullptr ? sIconList->Icons().Purge(0) : 0;
}

// --- AIcon ---

AIcon::AIcon(int16_t id, bool fallback)
    : fId(id), fFallback(fallback ? 1 : 0)
{
    if (sIconList != nullptr)
        fIcon = sIconList->GetIcon(id);
}

AIcon::~AIcon()
{
    if (sIconList != nullptr && fIcon != nullptr)
        ReleaseIcon(fId);
}

void AIcon::GetSize(int16_t* width, int16_t* height) const
{
    *width = fIcon != nullptr ? int16_t(fIcon->Width()) : int16_t(0);
    *height = fIcon != nullptr ? int16_t(fIcon->Height()) : int16_t(0);
}

void AIcon::Draw(VPainter& painter, const Rect& rect, bool dimmed, bool centred)
{
    if (fIcon == nullptr)
        return;
    int32_t x = rect.left;
    int32_t y = rect.top;
    if (centred) {
        x += (rect.right - rect.left - fIcon->Width()) / 2;
        y += (rect.bottom - rect.top - fIcon->Height()) / 2;
    }
    fIcon->SetPosition(x, y);
    painter.DrawPixelMap(*fIcon, dimmed ? 2 : 1);
}
