/*
 * Stores a drag's flavours as two parallel lists, one of types and one of owned handles, where the
 * same index means the same flavour. Data is copied on the way in and again on the way out, so
 * neither source nor receiver shares memory with the scrap.
 */
#include "framework/controls/VDragScrap.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>

VDragScrap::VDragScrap(VDragDropDragger* owner)
    : fOwner(owner)
{
}

VDragScrap::~VDragScrap() = default;

int32_t VDragScrap::IndexOf(uint32_t type) const
{
    const auto found = std::find(fTypes.begin(), fTypes.end(), type);
    // The search stops at the first match, which is why a later put of the same type does not hide
    // the earlier data.
    return found != fTypes.end() ? int32_t(found - fTypes.begin()) : -1;
}

int32_t VDragScrap::CountFlavors()
{
    return int32_t(fTypes.size());
}

bool VDragScrap::HasFlavor(uint32_t type)
{
    return IndexOf(type) >= 0;
}

OwnedHandle VDragScrap::GetFlavorData(uint32_t type)
{
    const int32_t index = IndexOf(type);
    if (index < 0)
        return OwnedHandle();
    Handle copy = fData[size_t(index)].Get();
    // TbHandToHand replaces the handle in copy with a duplicate, so the stored handle stays with
    // the scrap and the caller owns the new one.
    if (TbHandToHand(&copy) != 0)
        return OwnedHandle();
    return OwnedHandle(copy);
}

int32_t VDragScrap::GetFlavorSize(uint32_t type)
{
    const int32_t index = IndexOf(type);
    return index >= 0 ? TbGetHandleSize(fData[size_t(index)].Get()) : 0;
}

bool VDragScrap::PutFlavorData(uint32_t type, const void* data, int32_t size)
{
    // Null data is allowed with size 0, which puts an empty flavour.
    if (size < 0 || (data == nullptr && size > 0))
        return false;
    Handle copy = nullptr;
    if (TbPtrToHand(data, &copy, size) != 0 || copy == nullptr)
        return false;
    // Both lists grow together, after the copy has succeeded, to keep their indices in step.
    fTypes.push_back(type);
    fData.emplace_back(copy);
    return true;
}

void VDragScrap::CopyFlavorList(std::vector<uint32_t>& list) const
{
    for (const uint32_t type : fTypes) {
        // Checking the growing list also drops types that were put twice in this scrap.
        if (std::find(list.begin(), list.end(), type) == list.end())
            list.push_back(type);
    }
}
