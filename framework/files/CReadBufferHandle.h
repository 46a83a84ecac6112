// A read cursor over a handle it does not own: the handle's whole size is
// readable, reads past the end fail (and keep failing), and the handle is
// left alone when the object goes.
#pragma once

#include "framework/core/VObject.h"
#include "framework/files/ByteBuffer.h"

class CReadBufferHandle : public VObject {
public:
    CReadBufferHandle(Handle h, bool swap);
    ~CReadBufferHandle() override = default;
    CReadBufferHandle(const CReadBufferHandle&) = delete;
    CReadBufferHandle& operator=(const CReadBufferHandle&) = delete;

    // The value, or 0 after an error.
    int16_t ReadWord();
    int32_t ReadLong();
    // n, or 0 when the bytes are not there.
    int32_t Read(void* destination, int32_t n);
    bool AtEnd() const;
    void SetSwap(bool swap);
    [[nodiscard]] int16_t GetError() const { return fBuffer.error; }
    ByteBuffer* Buffer() { return &fBuffer; }

private:
    ByteBuffer fBuffer;
};
