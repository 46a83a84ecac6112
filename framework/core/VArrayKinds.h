// The typed arrays: each fixes the element size and the comparison of
// VArray. Longs, words and rectangles compare by value; pointers by the
// pointer values as unsigned numbers; handles and bytes keep the base
// comparison (element addresses). VHandleArray may own its handles.
// VDataArray turns the byte array into a growable byte buffer whose count is
// its length in bytes.
#pragma once

#include "framework/core/VArray.h"

class VLongArray : public VArray {
public:
    VLongArray(int16_t growStep, int16_t flags);
    int32_t CompareElements(const void* a, const void* b) const override;
};

class VWordArray : public VArray {
public:
    VWordArray(int16_t growStep, int16_t flags);
    int32_t CompareElements(const void* a, const void* b) const override;
};

// Elements are rectangles (four signed 16-bit values: top, left, bottom,
// right), ordered by top, then left.
class VRectArray : public VArray {
public:
    VRectArray(int16_t growStep, int16_t flags);
    int32_t CompareElements(const void* a, const void* b) const override;
};

class VPtrArray : public VArray {
public:
    VPtrArray(int16_t ignored, int16_t growStep);
    int32_t CompareElements(const void* a, const void* b) const override;

    // Adds the pointer itself; its index or -1.
    int32_t AddPtr(const void* pointer);
    void* PtrAt(int32_t index) const;
};

class VHandleArray : public VArray {
public:
    VHandleArray(int16_t ignored, int16_t growStep, bool ownsHandles, int16_t flags);
    // Disposes the handles when the array owns them.
    ~VHandleArray() override;

    // Disposes every element handle, from the last to the first, and clears it.
    virtual void DisposeAll();

    Handle HandleAt(int32_t index) const;
    bool OwnsHandles() const { return fOwnsHandles; }

private:
    bool fOwnsHandles;
};

class VByteArray : public VArray {
public:
    explicit VByteArray(int16_t growStep);
};

class VDataArray : public VByteArray {
public:
    explicit VDataArray(int16_t growStep);

    // The offset of the appended bytes, or -1.
    virtual int32_t AppendBytes(const void* source, int32_t length);
    // An offset at or past the end appends; a negative one counts as 0.
    virtual bool InsertBytes(const void* source, int32_t offset, int32_t length);
    // Nothing when the range does not lie inside the data.
    virtual void DeleteBytes(int32_t offset, int32_t length);
    // Copies nothing when the range does not lie inside the data.
    virtual void GetBytes(void* destination, int32_t offset, int32_t length) const;
    // Shortens the data by n bytes (to 0 at most).
    virtual void Truncate(int32_t n);

private:
    // Room for length bytes in all, in multiples of the grow step.
    bool EnsureLength(int64_t length);
};
