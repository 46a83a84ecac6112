// An owning byte buffer object: the buffer is made on construction and its
// handle disposed with the object, unless DetachHandle gave it away.
#pragma once

#include "framework/core/VObject.h"
#include "framework/files/ByteBuffer.h"

class CBufferTemp : public VObject {
public:
    CBufferTemp(bool swap, bool alert);
    ~CBufferTemp() override;
    CBufferTemp(const CBufferTemp&) = delete;
    CBufferTemp& operator=(const CBufferTemp&) = delete;

    // Each answers the buffer's error.
    [[nodiscard]] int16_t Append(const void* data, int32_t n);
    // Nothing for null.
    [[nodiscard]] int16_t AppendCString(const char* text);
    [[nodiscard]] int16_t PutWord(int16_t value);
    [[nodiscard]] int16_t PutLong(int32_t value);
    [[nodiscard]] int16_t AppendValueText(const VValueSingle& value, bool raw);
    int32_t GetSize() const;
    [[nodiscard]] int16_t GetError() const { return fBuffer.error; }
    // Trims and answers the handle, which stays this object's.
    Handle GetHandle();
    // Trims and answers the handle, which the caller owns from now on.
    Handle DetachHandle();
    ByteBuffer* Buffer() { return &fBuffer; }

private:
    ByteBuffer fBuffer;
};
