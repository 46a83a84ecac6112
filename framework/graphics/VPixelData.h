// Picture data of kind 106: an opaque value kept for its owner and never
// freed. It has no size, no bytes and no stream form (-2).
#pragma once

#include "framework/graphics/VHandleImageData.h"

class VPixelData : public VHandleImageData {
public:
    VPixelData();
    VPixelData(void* value, bool owned);
    VPixelData(const VPixelData&) = delete;

    // A new value holding nothing, owned.
    VValue* Clone() const override;
    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag) const override;

    int32_t GetDataKind() const override;
    void GetSize(int32_t* width, int32_t* height) const override;
    void SetFromBytes(const void* bytes, int32_t length) override;
    void SetFromPicture(const VImageData* other) override;
    void LoadFromFile(VFile& file) override;
    int32_t GetDataSize() const override;
};
