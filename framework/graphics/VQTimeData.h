// Picture data of kind 105: a QuickDraw picture in a QuickTime handle
// (QuickTimeMemory.h), big-endian throughout. It writes itself to streams
// with its bytes as they are but cannot be read back from one (-2).
#pragma once

#include "framework/graphics/QuickTimeMemory.h"
#include "framework/graphics/VHandleImageData.h"

class VQTimeData : public VHandleImageData {
public:
    VQTimeData();
    VQTimeData(QTHandle picture, bool owned);
    VQTimeData(const void* bytes, int32_t length);
    explicit VQTimeData(const VImageData& other);
    // A duplicate of the other's QuickTime handle.
    VQTimeData(const VQTimeData& other);

    // A duplicate of the QuickTime handle.
    VValue* Clone() const override;
    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag) const override;

    int32_t GetDataKind() const override;
    void GetSize(int32_t* width, int32_t* height) const override;
    void SetFromBytes(const void* bytes, int32_t length) override;
    // From kind 1 a copy (header turned big-endian); from kind 2 the engine
    // bridge's picture copied the same way; from kind 105 a duplicate.
    void SetFromPicture(const VImageData* other) override;
    // Not for this kind: only releases the data.
    void LoadFromFile(VFile& file) override;
    int32_t GetDataSize() const override;

    bool HasQuickTimeData() const;
    bool HasPictureMarker() const;

    QTHandle GetQTHandle() const { return static_cast<QTHandle>(Data()); }
};
