// A container of data in typed flavours (four-character codes): the
// clipboard's scrap and the scrap a drag carries answer to the same
// questions. What GetFlavorData hands out is the caller's.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/OwnedHandle.h"

#include <cstdint>

class VScrap : public VObject {
public:
    VScrap() = default;
    ~VScrap() override = default;

    VScrap(const VScrap&) = delete;
    VScrap& operator=(const VScrap&) = delete;

    // The number of flavours present.
    virtual int32_t CountFlavors() = 0;
    virtual bool HasFlavor(uint32_t type) = 0;
    // A new handle with the flavour's data; empty when the flavour is absent
    // or memory is short.
    virtual OwnedHandle GetFlavorData(uint32_t type) = 0;
    // The flavour's size in bytes; 0 or less when it is absent.
    virtual int32_t GetFlavorSize(uint32_t type) = 0;
    // Adds data of the type to what the scrap holds; false when refused.
    virtual bool PutFlavorData(uint32_t type, const void* data, int32_t size) = 0;
};
