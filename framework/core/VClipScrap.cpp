#include "framework/core/VClipScrap.h"

#include "framework/core/VMemoryMgr.h"

#include <algorithm>
#include <new>

VClipScrap* gClipScrap = nullptr;

VClipScrap::VClipScrap()
{
    RegisterKind(kClipKindText);
    RegisterKind(kClipKindPicture);
}

VClipScrap::~VClipScrap()
{
    if (gClipScrap == this)
        gClipScrap = nullptr;
}

void VClipScrap::RegisterKind(uint32_t kind)
{
    if (IsKindRegistered(kind))
        return;
    try {
        fKinds.push_back(kind);
    } catch (const std::bad_alloc&) {
    }
}

bool VClipScrap::IsKindRegistered(uint32_t kind) const
{
    return std::find(fKinds.begin(), fKinds.end(), kind) != fKinds.end();
}

void VClipScrap::Clear()
{
    fContents.clear();
    ++fChangeCount;
}

int16_t VClipScrap::PutData(uint32_t kind, const void* data, int32_t size)
{
    if (!IsKindRegistered(kind))
        return kClipErrUnknownKind;
    if (size < 0 || (data == nullptr && size > 0))
        return kClipErrBadData;
    try {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        std::vector<uint8_t> copy(bytes, bytes + size);
        fContents[kind] = std::move(copy);
    } catch (const std::bad_alloc&) {
        return kTbMemFullErr;
    }
    ++fChangeCount;
    return 0;
}

bool VClipScrap::HasData(uint32_t kind) const
{
    return fContents.find(kind) != fContents.end();
}

OwnedHandle VClipScrap::GetData(uint32_t kind) const
{
    auto it = fContents.find(kind);
    if (it == fContents.end() || gMemoryMgr == nullptr)
        return OwnedHandle();
    return OwnedHandle(gMemoryMgr->NewHandleFromData(it->second.data(), uint32_t(it->second.size())));
}
