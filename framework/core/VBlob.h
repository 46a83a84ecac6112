// Blob values (kind 9): a block of bytes in a memory-manager handle that the
// blob owns (the language's BLOBs, binary field contents). A blob has no
// order, converts to no other kind and does not stream. The size always
// matches the bytes held: a blob whose block could not be had is empty.
#pragma once

#include "framework/core/VValue.h"

class VBlob : public VValueSingle {
public:
    // No block, size 0, not null.
    VBlob();
    // A copy of size bytes. Without bytes (for a size above 0), with a
    // negative size or when the block cannot be had, the blob is empty (no
    // block, size 0).
    VBlob(const void* bytes, int32_t size);
    ~VBlob() override;

    VBlob(const VBlob&) = delete;
    VBlob& operator=(const VBlob&) = delete;

    // A new blob with a copy of the bytes; not null.
    VValue* Clone() const override;
    bool IsTypedValue() const override;
    int32_t GetValueKind() const override;
    // Blobs have no order: always -1000.
    int32_t CompareTo(const VValueSingle& other, int32_t options = 0, int32_t index = -1) const override;

    // Locks the block and answers the bytes' address; null without a block.
    // The address stays valid until Unlock or the blob's end.
    void* Lock() const;
    void Unlock() const;
    int32_t GetSize() const { return fSize; }

private:
    Handle fData = nullptr;
    int32_t fSize = 0;
};
