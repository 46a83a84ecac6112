// The look table, the system palette cache and the other globals that the
// framework's shutdown releases, with the delegates through which the
// higher layers answer.
#include "framework/util/LookTable.h"

#include "framework/core/VListOf.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VObject.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbPalette.h"

#include <memory>

namespace {

constexpr int32_t kMaxCachedPaletteEntries = 256;
constexpr int32_t kCubeLevels = 6;
// Five steps of 51 make 255, so the sixth level is exactly full intensity and each product fits a
// byte.
constexpr uint8_t kCubeStep = 51;
constexpr int32_t kCubeColorCount = kCubeLevels * kCubeLevels * kCubeLevels;

NullPlatformLookSource sNullLookSource;
// Points at the null object rather than at nothing, so GetPlatformLookNumber can call through it
// without a check.
PlatformLookSource* sLookSource = &sNullLookSource;
NullLookObjectAnswers sNullLookAnswers;
LookObjectAnswers* sLookAnswers = &sNullLookAnswers;
// Listed with the program's delegate slots: unset while the null ones hold them.
const bool kLookSlotsListed = (RegisterDelegateSlot("PlatformLookSource",
    [](const void*) { return sLookSource != &sNullLookSource; }, nullptr),
    RegisterDelegateSlot("LookObjectAnswers", [](const void*) { return sLookAnswers != &sNullLookAnswers; },
        nullptr), true);

std::unique_ptr<VObject> sLooks[kLookSlotCount];
std::unique_ptr<VObject> sSharedIcon;
VLookLibrary sLibrary = {};
// The registry list goes with its objects (RemoveAll with keep false).
struct RegistryListDisposer {
    // unique_ptr calls this only for a non-null list, so RemoveAll needs no test of its own.
    void operator()(VListOf<VObject*>* list) const
    {
        list->RemoveAll(/*keep=*/false);
        delete list;
    }
};
std::unique_ptr<VListOf<VObject*>, RegistryListDisposer> sRegistryList;

// A positive count does not prove there are entries: readers must also test sSystemPaletteEntries
// for null.
int16_t sSystemPaletteCount = 0;
TbPaletteEntry* sSystemPaletteEntries = nullptr;


}

// --- delegates ---

void SetPlatformLookSource(PlatformLookSource& source)
{
    sLookSource = &source;
}

void ResetPlatformLookSource()
{
    sLookSource = &sNullLookSource;
}

int32_t GetPlatformLookNumber()
{
    return sLookSource->PlatformLookNumber();
}

void SetLookObjectAnswers(LookObjectAnswers& answers)
{
    sLookAnswers = &answers;
}

void ResetLookObjectAnswers()
{
    sLookAnswers = &sNullLookAnswers;
}

LookObjectAnswers& CurrentLookObjectAnswers()
{
    return *sLookAnswers;
}

// --- the look table ---

VObject* GetLookByNumber(int32_t n)
{
    // Keeps the index inside the table whatever number the look source answers: 0 or 9 reads slot
    // 6.
    if (n < 1 || n > 7)
        n = kLookNumberSystem;
    return sLooks[n].get();
}

VObject* GetCurrentLook()
{
    // The source is asked on every call, so a changed platform look number takes effect at the
    // next call.
    return GetLookByNumber(GetPlatformLookNumber());
}

bool SetLookObject(int32_t slot, VObject* look)
{
    if (slot < 0 || slot >= kLookSlotCount)
        return false;
    // Resetting a slot to the pointer it already holds would delete the object and leave the slot
    // dangling, hence the test. Each slot owns its object alone, so the same object must not be
    // put into two slots.
    if (sLooks[slot].get() != look)
        sLooks[slot].reset(look);
    return true;
}

void SetSharedIconObject(VObject* icon)
{
    if (sSharedIcon.get() != icon)
        sSharedIcon.reset(icon);
}

VObject* SharedIconObject()
{
    return sSharedIcon.get();
}

void SetLookLibrary(const VLookLibrary& library)
{
    sLibrary = library;
}

const VLookLibrary& LookLibrary()
{
    return sLibrary;
}

void SetRegistryList(VListOf<VObject*>* list)
{
    if (sRegistryList.get() != list)
        sRegistryList.reset(list);
}

VListOf<VObject*>* RegistryList()
{
    return sRegistryList.get();
}

void ReleaseLooks()
{
    // reset empties a slot before it deletes the object, so a destructor that asks for its own
    // slot finds null.
    for (std::unique_ptr<VObject>& look : sLooks)
        look.reset();
    sSharedIcon.reset();
    // The block came from gMemoryMgr's NewPtr and goes back to the same manager, not to delete.
    if (sSystemPaletteEntries != nullptr)
        gMemoryMgr->DisposePtr(reinterpret_cast<Ptr>(sSystemPaletteEntries));
    sSystemPaletteEntries = nullptr;
    // A zero count reopens the guard in CacheSystemPalette, so it must be cleared together with
    // the entries just freed.
    sSystemPaletteCount = 0;
    if (sLibrary.module != nullptr && sLibrary.release != nullptr)
        sLibrary.release(sLibrary.module);
    // Forgetting the module keeps a second ReleaseLooks from releasing it again.
    sLibrary = {};
    sRegistryList.reset();
}

// --- palettes and colours ---

void CacheSystemPalette(const void* deviceContext)
{
    if (sSystemPaletteCount != 0)
        return;
    int32_t colors = TbDeviceColorCount(deviceContext);
    // Both limits are applied before the cast to 16 bits: 65536 colours would otherwise wrap to 0
    // and read as not yet cached, while here they become 32767.
    if (colors < -1)
        colors = -1;
    if (colors > INT16_MAX)
        colors = INT16_MAX;
    // Stored before the palette is tried, so the early returns below keep it: a 256-colour device
    // whose layer palette is unusable ends with count 256 and null entries.
    sSystemPaletteCount = int16_t(colors);
    if (colors == -1)
        return;
    const TbPalette* palette = TbLayerPalette();
    int32_t count = TbPaletteEntryCount(palette);
    if (count < 1 || count > kMaxCachedPaletteEntries)
        return;
    Ptr block = gMemoryMgr->NewPtr(uint32_t(count) * uint32_t(sizeof(TbPaletteEntry)));
    if (block == nullptr)
        return;
    auto* entries = reinterpret_cast<TbPaletteEntry*>(block);
    int32_t copied = TbGetPaletteEntries(palette, 0, count, entries);
    sSystemPaletteEntries = entries;
    // Takes the number really copied, not the number asked for, so that a reader never walks into
    // unfilled entries.
    sSystemPaletteCount = int16_t(copied);
}

int16_t SystemPaletteCount()
{
    return sSystemPaletteCount;
}

const TbPaletteEntry* SystemPaletteEntries()
{
    return sSystemPaletteEntries;
}

TbPalette* CreateWebPalette()
{
    const TbPalette* stock = TbDefaultPalette();
    int32_t stockCount = TbPaletteEntryCount(stock);
    // Room for the whole stock palette plus the cube: 20 stock entries give 236.
    int32_t total = stockCount + kCubeColorCount;
    Ptr block = gMemoryMgr->NewPtrClear(uint32_t(total) * uint32_t(sizeof(TbPaletteEntry)));
    if (block == nullptr)
        return nullptr;
    auto* entries = reinterpret_cast<TbPaletteEntry*>(block);
    // The cube starts right after the entries actually copied, so a short copy leaves no gap.
    int32_t next = TbGetPaletteEntries(stock, 0, stockCount, entries);
    for (int32_t red = 0; red < kCubeLevels; ++red) {
        for (int32_t green = 0; green < kCubeLevels; ++green) {
            for (int32_t blue = 0; blue < kCubeLevels; ++blue) {
                // Level (1, 2, 3) lands 1 * 36 + 2 * 6 + 3 = 51 places after the stock entries,
                // with the components 51, 102 and 153.
                entries[next++] = TbPaletteEntry{uint8_t(red * kCubeStep),
                    uint8_t(green * kCubeStep), uint8_t(blue * kCubeStep), 0};
            }
        }
    }
    // Passes next rather than total, which leaves out any tail that a short copy did not fill.
    TbPalette* palette = TbCreatePalette(kTbPaletteVersion, entries, next);
    gMemoryMgr->DisposePtr(block);
    return palette;
}

void* SetWindowProc(void*, void*)
{
    return nullptr;
}

void RGB8ToRGB16(uint8_t red, uint8_t green, uint8_t blue, RGBColor* out)
{
    if (out == nullptr)
        return;
    // Multiplying by 257 (0x0101) repeats the byte in both halves: 0x80 becomes 0x8080 and 255
    // becomes 65535, so the full 16-bit range is reached without overflow.
    out->red = uint16_t(red * 257);
    out->green = uint16_t(green * 257);
    out->blue = uint16_t(blue * 257);
}
