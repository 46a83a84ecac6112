// Picture data of kind 3: a Windows metafile of the native drawing layer,
// made only from a QuickDraw picture by the engine bridge and used only to
// be written out as hexadecimal text. It answers as holding data even when
// empty, has no size, no handle and no stream form of its own (the base
// form writes an empty picture); the metafile is always deleted with it.
#pragma once

#include "framework/graphics/VImageData.h"

struct NativeWinMetafile;

class VWmfData : public VImageData {
public:
    // A kind-1 picture with data is converted by the engine bridge; any
    // other data gives an empty metafile value.
    explicit VWmfData(const VImageData& other);
    VWmfData(const VWmfData&) = delete;
    ~VWmfData() override;

    // Null: this kind does not clone.
    VValue* Clone() const override;

    int32_t GetDataKind() const override;
    bool HasData() const override;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    // Leaves the outputs untouched.
    void GetSize(int32_t* width, int32_t* height) const override;
    void* GetHandle() const override;
    void* DetachHandle() override;
    void SetHandle(void* data, bool owned) override;
    void SetFromBytes(const void* bytes, int32_t length) override;
    void SetFromPicture(const VImageData* other) override;
    void LoadFromFile(VFile& file) override;
    // The metafile's bytes.
    [[nodiscard]] int16_t WriteHex(VStream& stream) const override;
    [[nodiscard]] int16_t ReadHex(VStream& stream, char terminator, bool swap) override;
    int32_t GetDataSize() const override;

    NativeWinMetafile* GetMetafile() const { return fData; }

private:
    NativeWinMetafile* fData = nullptr;
};
