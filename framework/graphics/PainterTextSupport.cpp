// Scratch memory and character conversion for the painter's text.
#include "framework/graphics/PainterTextSupport.h"

#include "framework/core/BlockHeap.h"
#include "framework/core/StringConversions.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/VMemoryMgr.h"

void* AllocateTextScratch(int64_t bytes)
{
    if (bytes <= 0 || bytes > INT32_MAX)
        return nullptr;
    // Once the heap exists its answer is final: the memory manager is not tried when it gives
    // null.
    if (gBlockHeap != nullptr)
        return gBlockHeap->Allocate(int32_t(bytes));
    if (gMemoryMgr != nullptr)
        return gMemoryMgr->NewPtr(uint32_t(bytes));
    return nullptr;
}

void FreeTextScratch(void* block)
{
    if (block == nullptr)
        return;
    // Blocks for which the heap reports no size go to the memory manager, which may have given
    // them before the heap existed.
    if (gBlockHeap != nullptr && gBlockHeap->GetRequestedSize(block) > 0)
        gBlockHeap->Free(block);
    else if (gMemoryMgr != nullptr)
        gMemoryMgr->DisposePtr(static_cast<Ptr>(block));
}

namespace {

// Room for the units of count characters of a byte set: a Mac character
// may give two units.
int32_t UnitRoom(const void* chars, int32_t count, int32_t charSet)
{
    if (chars == nullptr || count <= 0 || charSet == kCharSetUnicode)
        return 0;
    // -1 marks a count whose double would overflow; the buffer then has a count of 0 and Ok() is
    // false. 100 characters ask for 200 units.
    return count > INT32_MAX / 2 ? -1 : count * 2;
}

} // namespace

TextUnits::TextUnits(const void* chars, int32_t count, int32_t charSet)
    : fBuffer(UnitRoom(chars, count, charSet))
{
    // Empty input gets the buffer's address, so Ok() is true with a count of 0.
    if (chars == nullptr || count <= 0) {
        fUnits = fBuffer.Data();
        return;
    }
    if (charSet == kCharSetUnicode) {
        // Not copied: the caller's characters must outlive this object.
        fUnits = static_cast<const uint16_t*>(chars);
        fCount = count;
        return;
    }
    if (fBuffer.Data() == nullptr || fBuffer.Count() == 0)
        return;
    VIntlMgr* mgr = GetCurrentIntlMgrGlobal();
    int32_t produced = 0;
    ConvertBytesToUnits(static_cast<const uint8_t*>(chars), count, charSet, mgr, fBuffer.Data(), fBuffer.Count(),
        &produced);
    if (mgr != nullptr)
        mgr->Release();
    fUnits = fBuffer.Data();
    fCount = produced;
}
