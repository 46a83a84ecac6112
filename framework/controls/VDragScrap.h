// The flavours one drag carries: the source puts its data here before the
// drag runs, and the frame that receives the drop reads it. Types are kept
// in the order they were put; a type put twice keeps its first data. The
// scrap owns its data; it lives as long as its dragger.
// Layer: framework/controls.
#pragma once

#include "framework/core/VScrap.h"

#include <cstdint>
#include <vector>

class VDragDropDragger;

class VDragScrap : public VScrap {
public:
    explicit VDragScrap(VDragDropDragger* owner);
    ~VDragScrap() override;

    int32_t CountFlavors() override;
    bool HasFlavor(uint32_t type) override;
    // A copy of the first data put for the type.
    OwnedHandle GetFlavorData(uint32_t type) override;
    int32_t GetFlavorSize(uint32_t type) override;
    // Appends a copy of the data under the type; false when memory is short
    // or the size is negative.
    bool PutFlavorData(uint32_t type, const void* data, int32_t size) override;

    // Appends to the list every type of the drag that it does not hold yet.
    void CopyFlavorList(std::vector<uint32_t>& list) const;
    VDragDropDragger* GetOwner() const { return fOwner; }

private:
    // The position of the type's first data, -1 when absent.
    int32_t IndexOf(uint32_t type) const;

    VDragDropDragger* fOwner;
    std::vector<uint32_t> fTypes;
    std::vector<OwnedHandle> fData;
};
