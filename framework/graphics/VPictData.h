// Picture data of kind 1: a QuickDraw picture in a toolbox handle whose
// five header words (size, frame top, left, bottom, right) are in the
// machine's order and whose opcodes are as stored. The picture may carry an
// enhanced-metafile conversion made by the painter the first time it draws
// it; the conversion is owned and deleted whenever the picture data goes.
#pragma once

#include "framework/graphics/VHandleImageData.h"

#include <memory>

class VEmfData;

class VPictData : public VHandleImageData {
public:
    VPictData();
    VPictData(const void* bytes, int32_t length);
    // Converted from the other data (SetFromPicture).
    explicit VPictData(const VImageData& other);
    // A duplicate of the other's handle.
    VPictData(const VPictData& other);
    explicit VPictData(VFile& file);
    // Takes the handle as it is.
    VPictData(Handle picture, bool owned);
    ~VPictData() override;

    VValue* Clone() const override;
    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag) const override;

    int32_t GetDataKind() const override;
    // Frame right - left and bottom - top; 0 without data or when the
    // handle is too short to hold a header.
    void GetSize(int32_t* width, int32_t* height) const override;
    void SetFromBytes(const void* bytes, int32_t length) override;
    // From kind 1 a duplicate; from kind 2 the engine bridge's conversion.
    void SetFromPicture(const VImageData* other) override;
    void LoadFromFile(VFile& file) override;
    // The header words big-endian.
    [[nodiscard]] int16_t WriteHex(VStream& stream) const override;
    // The stream's error; 600 for a character that is no hexadecimal digit
    // and 100 when memory ran out, leaving the data as it was.
    [[nodiscard]] int16_t ReadHex(VStream& stream, char terminator, bool swap) override;
    int32_t GetDataSize() const override;

    // The painter's metafile conversion, owned by the picture; setting one
    // deletes the previous.
    VEmfData* GetCachedEmf() const { return fCachedEmf.get(); }
    void SetCachedEmf(VEmfData* metafile);
    bool HasQuickTimeData() const;
    bool HasPictureMarker() const;

    Handle GetPictHandle() const { return static_cast<Handle>(Data()); }

private:
    // The cached conversion goes with the picture it was made from.
    void DataDropped() override;

    std::unique_ptr<VEmfData> fCachedEmf;
};
