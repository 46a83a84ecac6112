// Picture data of kind 2: an enhanced metafile of the native drawing layer
// (NativeMetafile.h). Its width and height are the header's frame (in
// hundredths of a millimetre) converted to screen pixels with the screen's
// device capabilities, rounded up.
#pragma once

#include "framework/graphics/VHandleImageData.h"

struct NativeMetafile;

class VEmfData : public VHandleImageData {
public:
    VEmfData();
    VEmfData(NativeMetafile* metafile, bool owned);
    VEmfData(const void* bytes, int32_t length);
    explicit VEmfData(const VImageData& other);
    // A copy of the other's metafile.
    VEmfData(const VEmfData& other);
    explicit VEmfData(VFile& file);

    VValue* Clone() const override;
    // A metafile that fails the layer's checks leaves the value without
    // data and answers 600; a block that cannot be had, 100.
    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag) const override;

    int32_t GetDataKind() const override;
    void GetSize(int32_t* width, int32_t* height) const override;
    void SetFromBytes(const void* bytes, int32_t length) override;
    // From kind 2 a copy; from kind 1 the engine bridge's conversion.
    void SetFromPicture(const VImageData* other) override;
    // The parser path only (no bridge import).
    void LoadFromFile(VFile& file) override;
    [[nodiscard]] int16_t WriteHex(VStream& stream) const override;
    int32_t GetDataSize() const override;

    // Releases the data, then an enhanced metafile made from Windows
    // metafile bytes with the anisotropic mapping mode and the extents.
    void SetFromWinMetafileBits(const void* bytes, int32_t length, int32_t xExtent, int32_t yExtent);
    // The metafile as Windows metafile bytes in the anisotropic mapping
    // mode, written as hexadecimal text; nothing without data.
    [[nodiscard]] int16_t WriteWinMetafileHex(VStream& stream) const;

    NativeMetafile* GetMetafile() const { return static_cast<NativeMetafile*>(Data()); }
};
