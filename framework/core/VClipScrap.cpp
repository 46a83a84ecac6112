/*
 * Keeps a list of registered flavour types and moves data between callers and the toolbox scrap,
 * which holds the contents. Counting the flavours marks each list entry as present or not, and
 * picking the n-th available one reads those marks without asking the scrap, so count first and
 * again after the clipboard changes. Text uses the same put and get routines as other data.
 */
#include "framework/core/VClipScrap.h"

#include "framework/core/VString.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbScrap.h"

#include <new>

VClipScrap* gClipScrap = nullptr;

VClipScrap::VClipScrap()
{
    RegisterFlavor(kClipKindText);
    RegisterFlavor(kClipKindPicture);
}

VClipScrap::~VClipScrap()
{
    // The global may point to another object, which must stay published.
    if (gClipScrap == this)
        gClipScrap = nullptr;
}

// --- the flavours ---

int32_t VClipScrap::CountFlavors()
{
    int32_t present = 0;
    for (Flavor& flavor : fFlavors) {
        flavor.present = HasFlavor(flavor.type);
        present += flavor.present ? 1 : 0;
    }
    return present;
}

bool VClipScrap::HasFlavor(uint32_t type)
{
    // Without a handle the call answers only the size, so a flavour holding 0 bytes counts as
    // absent, just like an error below 0.
    return TbGetScrap(nullptr, type) > 0;
}

OwnedHandle VClipScrap::GetFlavorData(uint32_t type)
{
    const int32_t size = TbGetScrap(nullptr, type);
    if (size <= 0)
        return OwnedHandle();
    OwnedHandle data(TbNewHandle(size));
    if (!data || TbGetScrap(data.Get(), type) < 0)
        return OwnedHandle();
    return data;
}

int32_t VClipScrap::GetFlavorSize(uint32_t type)
{
    return TbGetScrap(nullptr, type);
}

bool VClipScrap::PutFlavorData(uint32_t type, const void* data, int32_t size)
{
    return TbPutScrap(size, type, data) == kTbNoErr;
}

void VClipScrap::Clear()
{
    (void)TbZeroScrap();   // emptying the program's scrap cannot fail
}

void VClipScrap::RegisterFlavor(uint32_t type)
{
    for (Flavor& flavor : fFlavors) {
        if (flavor.type == type) {
            ++flavor.count;
            return;
        }
    }
    // If the list cannot grow, the type stays unregistered and FlavorRegistrations answers 0 for
    // it.
    try {
        fFlavors.push_back(Flavor{type, 1, false});
    } catch (const std::bad_alloc&) {
    }
}

int32_t VClipScrap::FlavorRegistrations(uint32_t type) const
{
    for (const Flavor& flavor : fFlavors) {
        if (flavor.type == type)
            return flavor.count;
    }
    return 0;
}

uint32_t VClipScrap::GetAvailableFlavor(int32_t n) const
{
    for (const Flavor& flavor : fFlavors) {
        // n drops only at present flavours: with 'TEXT' absent and 'PICT' present, n = 1 gives
        // 'PICT' and n = 2 gives 0.
        if (flavor.present && --n == 0)
            return flavor.type;
    }
    return 0;
}

// --- text ---

bool VClipScrap::PutText(const VString& text)
{
    OwnedHandle buffer(TbNewHandle(0));
    if (!buffer)
        return false;
    // The answers of the two puts are not looked at: a clipboard that keeps
    // one form of the text still serves the readers of that form.
    text.ToHandle(buffer.Get(), kCharSetUnicode, /*terminator=*/false);
    (void)PutFlavorData(kClipKindUnicodeText, *buffer.Get(), TbGetHandleSize(buffer.Get())); // see above
    text.ToHandle(buffer.Get(), kCharSetMacRoman, /*terminator=*/false);
    (void)PutFlavorData(kClipKindText, *buffer.Get(), TbGetHandleSize(buffer.Get())); // see above
    return true;
}

bool VClipScrap::GetTextInto(VString& text)
{
    if (HasFlavor(kClipKindUnicodeText)) {
        OwnedHandle data = GetFlavorData(kClipKindUnicodeText);
        if (!data)
            return false;
        // Two bytes make one unit; an odd last byte is dropped, so 7 bytes give 3 units.
        const int32_t units = TbGetHandleSize(data.Get()) / 2;
        text.FromUniChars(reinterpret_cast<const UniChar*>(*data.Get()), 0, units);
        return true;
    }
    if (HasFlavor(kClipKindText)) {
        OwnedHandle data = GetFlavorData(kClipKindText);
        if (!data)
            return false;
        text.FromChars(*data.Get(), 0, TbGetHandleSize(data.Get()), kCharSetMacRoman);
        return true;
    }
    return false;
}
