// The icon and picture caches.
#include "forms/appearance/AIconList.h"

#include "framework/graphics/ColorIconData.h"
#include "framework/graphics/VIcon.h"
#include "framework/graphics/VPainter.h"
#include "framework/util/StandardColors.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <memory>

namespace {

constexpr uint32_t kPictureType = 0x50494354;   // 'PICT'
// Set in a picture key that holds a negated resource id: id 200 is kept as -200, which is 0xFF38.
constexpr uint16_t kKeyById = 0x8000;

// Both caches are made on first use and dropped by DeleteIconCaches. Code that just gives
// something back checks for null instead of making a cache.
std::unique_ptr<AIconList> sIconList;
std::unique_ptr<APictArray> sPictArray;

} // namespace

// --- the cache ---

ACachedResourceArray::ACachedResourceArray(bool unloadAtZero)
    : fUnloadAtZero(unloadAtZero)
{
}

// Does not unload the entries: Unload belongs to the derived class, which is already gone here.
// Each derived destructor therefore calls RemoveAll itself.
ACachedResourceArray::~ACachedResourceArray() = default;

// Relies on the entries being sorted by id. The index holds until an entry is inserted in front of
// it or the array is emptied.
int32_t ACachedResourceArray::IndexOf(int16_t id) const
{
    auto it = std::lower_bound(fEntries.begin(), fEntries.end(), id,
        [](const Entry& e, int16_t key) { return e.id < key; });
    if (it == fEntries.end() || it->id != id)
        return -1;
    return int32_t(it - fEntries.begin());
}

// Looks without loading or counting a use. The pointer leads into the vector, so the next
// insertion can make it invalid.
const ACachedResourceArray::Entry* ACachedResourceArray::Find(int16_t id) const
{
    const int32_t index = IndexOf(id);
    return index < 0 ? nullptr : &fEntries[size_t(index)];
}

// Adds one use and gives the entry's index, or -1 if loading fails. A new id is loaded and
// inserted in order, an entry without a handle is loaded again in its old place, and a loaded one
// is just counted.
int32_t ACachedResourceArray::Acquire(int16_t id, const void* loadArgument)
{
    int32_t index = IndexOf(id);
    if (index < 0) {
        // Loaded before the insertion, so a failure leaves no entry behind.
        void* handle = Load(id, loadArgument);
        if (handle == nullptr)
            return -1;
        auto it = std::lower_bound(fEntries.begin(), fEntries.end(), id,
            [](const Entry& e, int16_t key) { return e.id < key; });
        it = fEntries.insert(it, Entry{id, 1, handle});
        return int32_t(it - fEntries.begin());
    }
    Entry& entry = fEntries[size_t(index)];
    // Release and Purge drop the handle but keep the entry. Its use count starts again at 1,
    // unless it is pinned.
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

// Overwrites the use count with the pinned mark, which Acquire, Release and Purge leave alone.
// From then on the handle stays loaded until RemoveAll.
void* ACachedResourceArray::AcquirePermanent(int16_t id, const void* loadArgument)
{
    const int32_t index = Acquire(id, loadArgument);
    if (index < 0)
        return nullptr;
    fEntries[size_t(index)].count = kPinnedCount;
    return fEntries[size_t(index)].handle;
}

// A successful call counts as a use and needs a matching Release.
void* ACachedResourceArray::Get(int16_t id, const void* loadArgument)
{
    const int32_t index = Acquire(id, loadArgument);
    return index < 0 ? nullptr : fEntries[size_t(index)].handle;
}

void ACachedResourceArray::Release(int16_t id, const void* handle)
{
    int32_t index = IndexOf(id);
    // The handle is a second way to find the entry, tried when the id is not in the array.
    if (index < 0 && handle != nullptr) {
        for (size_t i = 0; i < fEntries.size(); ++i)
            if (fEntries[i].handle == handle)
                index = int32_t(i);
    }
    if (index < 0)
        return;
    Entry& entry = fEntries[size_t(index)];
    // An entry without users is left at 0, so one Release too many does not take the count below
    // it.
    if (entry.count == kPinnedCount || entry.count == 0)
        return;
    // Pictures go as soon as their last user does. Icons stay loaded at 0, ready for the next
    // Acquire, until Purge takes them.
    if (--entry.count == 0 && fUnloadAtZero && entry.handle != nullptr) {
        Unload(entry.handle, entry.id);
        entry.handle = nullptr;
    }
}

// Unloads entries without users and returns the sum of what Unload reports. The limit is checked
// after each one, so the sum may pass it: with a maximum of 100 and two entries of 60, both go. A
// maximum of 0 or less means no limit.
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

// Pays no heed to use counts or pins, so handles given out earlier are no longer valid afterwards.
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
    // Must happen here, while calls to Unload still reach this class.
    RemoveAll();
}

// An icon without data counts as a failed load and is destroyed at once. Otherwise the cache entry
// owns it until Unload deletes it.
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
    // Read before the icon is deleted, since the data goes with it.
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
    // Negating the key gives back the id: -200 becomes 200. A key without the top bit is no id,
    // and the name alone decides.
    if ((uint16_t(key) & kKeyById) != 0)
        resource = TbGetResource(kPictureType, int16_t(-key));
    // A picture missing by its id is looked for by its name.
    if (resource == nullptr && name != nullptr)
        resource = TbGetNamedResource(kPictureType, static_cast<const unsigned char*>(name));
    if (resource == nullptr)
        return nullptr;
    // Takes the handle away from the resource manager, so that it belongs to the cache and Unload
    // may dispose of it.
    TbDetachResource(resource);
    return resource;
}

// Reports a flat 4 for each picture, not its size.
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

// Takes a use just for the drawing. The icon stays cached afterwards, because icons are not
// unloaded at zero.
void AIconList::DrawIcon(VPainter& painter, const Rect& rect, int16_t id)
{
    VIcon* icon = GetIcon(id);
    if (icon == nullptr)
        return;
    // The position is kept in the shared icon, so whoever draws it must set it first.
    icon->SetPosition(rect.left, rect.top);
    // An icon without its bitmaps' data draws nothing.
    (void)painter.DrawPixelMap(*icon, 0);
    fIcons.Release(id, nullptr);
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

// Destroys the icons and pictures whatever their use counts. A pointer from GetIconHandle or
// AcquirePermanentIcon is invalid after this.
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

// Counts a use, which the caller gives back with ReleaseIcon.
VIcon* GetIconHandle(int16_t id)
{
    return GetIconList()->GetIcon(id);
}

int32_t PurgeIcons(int32_t)
{
    // The argument is ignored: passing 0 on unloads every icon that has no user.
    return sIconList != nullptr ? sIconList->Icons().Purge(0) : 0;
}

// --- AIcon ---

AIcon::AIcon(int16_t id, bool fallback)
    : fId(id), fFallback(fallback ? 1 : 0)
{
    // Does not make the cache. If there is none yet, fIcon stays null for good and drawing depends
    // on the fallback.
    if (sIconList != nullptr)
        fIcon = sIconList->GetIcon(id);
}

AIcon::~AIcon()
{
    // Gives back the use taken in the constructor. Once the cache is gone the icon went with it,
    // so nothing is touched.
    if (sIconList != nullptr && fIcon != nullptr)
        ReleaseIcon(fId);
}

void AIcon::GetSize(int16_t* width, int16_t* height) const
{
    *width = fIcon != nullptr ? int16_t(fIcon->Width()) : int16_t(0);
    *height = fIcon != nullptr ? int16_t(fIcon->Height()) : int16_t(0);
}

// The position counts from the top left of the bounds, and outside them the answer is false, so
// callers need no check of their own.
bool IconBitAt(const ColorIconBitMap& bits, int32_t h, int32_t v)
{
    // The parsed rows lie within the data: rowBytes bytes for each row of
    // the bounds' height.
    if (bits.bits == nullptr || h < 0 || v < 0 || h >= int32_t(bits.bounds.right) - bits.bounds.left
        || v >= int32_t(bits.bounds.bottom) - bits.bounds.top || h / 8 >= bits.rowBytes)
        return false;
    // The leftmost pixel is the highest bit. For h = 10, v = 2 and 4 bytes a row, this is byte 2 *
    // 4 + 1 = 9 and mask 0x80 >> 2 = 0x20.
    return (bits.bits[size_t(v) * size_t(bits.rowBytes) + size_t(h / 8)] & (0x80 >> (h % 8))) != 0;
}

// Centring reads the icon's size, so callers make sure fIcon is not null. A 32-wide icon in a rect
// from 10 to 50 lands at 10 + (40 - 32) / 2 = 14; in a narrower rect it sticks out on both sides.
void AIcon::PlaceIn(const Rect& rect, bool centred, int32_t* x, int32_t* y) const
{
    *x = rect.left;
    *y = rect.top;
    if (centred) {
        *x += (rect.right - rect.left - fIcon->Width()) / 2;
        *y += (rect.bottom - rect.top - fIcon->Height()) / 2;
    }
}

void AIcon::DrawRecoloured(VPainter& painter, const Rect& rect, bool centred,
    void (*change)(uint16_t rgb[3], void* context), void* context)
{
    if (fIcon == nullptr || fIcon->Data() == nullptr)
        return;
    // The colours are changed in a copy, because the cached icon is shared with other users.
    VIcon copy(*fIcon);
    Handle data = copy.Data();
    ColorIconRecords records;
    if (data == nullptr || !ParseColorIcon(*data, uint32_t(TbGetHandleSize(data)), &records))
        return;
    // The table's entries lie in the copy's own bytes: value, red, green,
    // blue, big-endian words each.
    auto* entry = reinterpret_cast<uint8_t*>(*data) + (records.pixMap.colorEntries - reinterpret_cast<const uint8_t*>(*data));
    // Entries are 8 bytes: the value in bytes 0 and 1 is left alone, then red at 2, green at 4 and
    // blue at 6. The colours are changed before the copy is drawn.
    for (int32_t i = 0; i < records.pixMap.entryCount; ++i, entry += 8) {
        uint16_t rgb[3];
        for (int32_t c = 0; c < 3; ++c)
            rgb[c] = uint16_t((entry[2 + 2 * c] << 8) | entry[3 + 2 * c]);
        change(rgb, context);
        for (int32_t c = 0; c < 3; ++c) {
            entry[2 + 2 * c] = uint8_t(rgb[c] >> 8);
            entry[3 + 2 * c] = uint8_t(rgb[c]);
        }
    }
    int32_t x = 0;
    int32_t y = 0;
    PlaceIn(rect, centred, &x, &y);
    copy.SetPosition(x, y);
    // A copy whose bitmaps cannot be made draws nothing.
    (void)painter.DrawPixelMap(copy, 0);
}

void AIcon::DrawTinted(VPainter& painter, const Rect& rect, bool centred, bool lighten)
{
    if (fIcon == nullptr) {
        // Without the cache's icon the fallback plots the resource itself.
        Draw(painter, rect, /*dimmed=*/false, centred);
        return;
    }
    DrawRecoloured(painter, rect, centred,
        lighten ? +[](uint16_t rgb[3], void*) {
            // Halfway to white: 0 becomes 32767 and 32768 becomes 49151.
            for (int32_t c = 0; c < 3; ++c)
                rgb[c] = uint16_t((uint32_t(rgb[c]) + 65535) / 2);
        }
                : +[](uint16_t rgb[3], void*) {
                      for (int32_t c = 0; c < 3; ++c)
                          rgb[c] = uint16_t(rgb[c] / 2);
                      const uint16_t largest = std::max({rgb[0], rgb[1], rgb[2]});
                      const uint16_t smallest = std::min({rgb[0], rgb[1], rgb[2]});
                      // Near-greys are just halved. With a clear spread the weaker parts are
                      // halved again, which keeps the hue visible: 60000, 20000, 10000 becomes
                      // 30000, 10000, 5000 and then 30000, 5000, 2500. Of equal largest parts the
                      // first is kept.
                      if (largest - smallest >= 512) {
                          // Only the largest keeps its half.
                          int32_t keep = 0;
                          for (int32_t c = 1; c < 3; ++c)
                              if (rgb[c] > rgb[keep])
                                  keep = c;
                          for (int32_t c = 0; c < 3; ++c)
                              if (c != keep)
                                  rgb[c] = uint16_t(rgb[c] / 2);
                      }
                  },
        nullptr);
}

void AIcon::DrawThemed(VPainter& painter, const Rect& rect, bool centred)
{
    // The program's colours (0x00BBGGRR): the button text, the highlight,
    // the face and the shadow.
    struct Themed {
        int32_t dark, light, face, shadow;
    } themed{GetStandardColor(26), GetStandardColor(20), GetStandardColor(17), GetStandardColor(21)};
    DrawRecoloured(painter, rect, centred,
        [](uint16_t rgb[3], void* context) {
            // Only pure greys are mapped to the program's colours; coloured entries keep their
            // own.
            if (rgb[0] != rgb[1] || rgb[1] != rgb[2])
                return;
            const auto& colours = *static_cast<const Themed*>(context);
            const uint16_t grey = rgb[0];
            // Black and white must match exactly, while the two middle greys are taken from a
            // range, so 0xC000 becomes the face and 0x4000 the shadow. Other greys stay as they
            // are.
            const int32_t colour = grey == 0 ? colours.dark
                : grey == 0xFFFF             ? colours.light
                : grey >= 0xB800 && grey <= 0xC7FF ? colours.face
                : grey >= 0x3800 && grey <= 0x47FF ? colours.shadow
                                                   : kNoStandardColor;
            if (colour == kNoStandardColor)
                return;
            // Red is the lowest byte of the colour. Multiplying by 0x101 spreads a byte over 16
            // bits, so 0xFF becomes 0xFFFF and 0x80 becomes 0x8080.
            rgb[0] = uint16_t((colour & 0xFF) * 0x101);
            rgb[1] = uint16_t(((colour >> 8) & 0xFF) * 0x101);
            rgb[2] = uint16_t(((colour >> 16) & 0xFF) * 0x101);
        },
        &themed);
}

void AIcon::DrawImageOrMask(VPainter& painter, const Rect& rect, bool mask)
{
    if (fIcon == nullptr || fIcon->Data() == nullptr)
        return;
    Handle data = fIcon->Data();
    ColorIconRecords records;
    if (!ParseColorIcon(*data, uint32_t(TbGetHandleSize(data)), &records))
        return;
    const ColorIconBitMap& bits = mask ? records.mask : records.bitMap;
    // Drawn from the rect's top left without scaling, and cut to the smaller of the bitmap and the
    // rect.
    const int32_t width = std::min<int32_t>(bits.bounds.right - bits.bounds.left, rect.right - rect.left);
    const int32_t height = std::min<int32_t>(bits.bounds.bottom - bits.bounds.top, rect.bottom - rect.top);
    for (int32_t v = 0; v < height; ++v)
        for (int32_t h = 0; h < width; ++h) {
            // Clear bits are painted white, so the background does not show through.
            painter.SetFillColor(IconBitAt(bits, h, v) ? 0x000000 : 0xFFFFFF);
            painter.FillRectXYWH(rect.left + h, rect.top + v, 1, 1);
        }
}

bool AIcon::HitMask(Point point, Point topLeft) const
{
    if (fIcon == nullptr || fIcon->Data() == nullptr)
        return false;
    Handle data = fIcon->Data();
    ColorIconRecords records;
    if (!ParseColorIcon(*data, uint32_t(TbGetHandleSize(data)), &records))
        return false;
    // The point is made relative to topLeft, which has to be where the icon was drawn. Points
    // beside the icon miss, as IconBitAt refuses them.
    return IconBitAt(records.mask, point.h - topLeft.h, point.v - topLeft.v);
}

void AIcon::Draw(VPainter& painter, const Rect& rect, bool dimmed, bool centred)
{
    if (fIcon == nullptr) {
        // Without the cache's icon, the fallback plots the resource itself
        // at its own size.
        if (fFallback == 0)
            return;
        // Loaded anew for each drawing and destroyed afterwards. Dimming and centring have no
        // effect on this path.
        VIcon icon(nullptr, nullptr, fId);
        if (icon.Data() == nullptr)
            return;
        icon.SetPosition(rect.left, rect.top);
        // An icon whose bitmaps cannot be made draws nothing.
        (void)painter.DrawPixelMap(icon, 0);
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    PlaceIn(rect, centred, &x, &y);
    fIcon->SetPosition(x, y);
    painter.DrawPixelMap(*fIcon, dimmed ? 2 : 0);
}
