// The font buffer: metrics and lazily filled width pages. Pages come from
// the block heap (the memory manager's fixed blocks before it exists) and
// are freed with the buffer.
#include "framework/graphics/VFontBuffer.h"

#include "framework/core/BlockHeap.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VSystem.h"
#include "framework/graphics/VPainter.h"
#include "platform/native/NativeDCText.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kPageBytes = VFontBuffer::kPageSize * int32_t(sizeof(int16_t));
// The LOGFONT's character set byte, and the symbol set.
constexpr int32_t kRecordCharSetOffset = 23;
constexpr uint8_t kSymbolCharSet = 2;

int16_t* AllocatePage()
{
    void* block = nullptr;
    if (gBlockHeap != nullptr)
        block = gBlockHeap->Allocate(kPageBytes);
    else if (gMemoryMgr != nullptr)
        block = gMemoryMgr->NewPtr(kPageBytes);
    if (block != nullptr)
        std::memset(block, 0xFF, kPageBytes);
    return static_cast<int16_t*>(block);
}

void FreePage(int16_t* page)
{
    if (page == nullptr)
        return;
    if (gBlockHeap != nullptr && gBlockHeap->GetRequestedSize(page) > 0)
        gBlockHeap->Free(page);
    else if (gMemoryMgr != nullptr)
        gMemoryMgr->DisposePtr(reinterpret_cast<Ptr>(page));
}

} // namespace

VFontBuffer::VFontBuffer(int32_t painterSerial, VFontRecord* record, int16_t pixelSize, int16_t style)
    : fLastUse(int32_t(VSystem::GetTicks()))
    , fRecord(record)
    , fPixelSize(pixelSize)
    , fStyle(style)
    , fSymbolFont(record != nullptr && record->bytes[kRecordCharSetOffset] == kSymbolCharSet ? 1 : 0)
    , fPainterSerial(painterSerial)
{
}

VFontBuffer::~VFontBuffer()
{
    for (int16_t*& page : fPages) {
        if (page == nullptr)
            continue;
        FreePage(page);
        page = nullptr;
    }
}

void VFontBuffer::SetMetrics(int16_t ascent, int16_t descent, int16_t leading)
{
    fAscent = ascent;
    fDescent = descent;
    fLeading = leading;
}

int16_t VFontBuffer::PeekCharWidth(uint16_t unit) const
{
    const int16_t* page = fPages[unit / kPageSize];
    return page != nullptr ? page[unit % kPageSize] : int16_t(-1);
}

int16_t VFontBuffer::GetCharWidth(uint16_t unit, VPainter* painter, NativeDCRef dc, double zoom)
{
    const int16_t known = PeekCharWidth(unit);
    if (known != -1)
        return known;
    bool replaced = false;
    if (painter != nullptr) {
        painter->UpdateFont(kFontDirtyGdi, zoom);
        // A changed reference device may have made the painter replace (and
        // delete) this buffer: then the width is measured but not stored.
        replaced = painter->GetFontBuffer() != this;
    }
    int32_t width = 0;
    int32_t height = 0;
    if (!NativeDCGetTextExtent(dc, &unit, 1, &width, &height))
        width = 0;
    const int16_t measured = int16_t(std::clamp(width, 0, 32767));
    if (replaced)
        return measured;
    int16_t*& page = fPages[unit / kPageSize];
    if (page == nullptr)
        page = AllocatePage();
    if (page != nullptr)
        page[unit % kPageSize] = measured;
    return measured;
}
