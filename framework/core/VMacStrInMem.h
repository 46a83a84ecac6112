// A Mac byte string in a Pascal-string buffer owned elsewhere: a length
// byte, up to capacity bytes (at most 255), then one zero byte. The string
// never frees the buffer; a clone points at the same buffer (see
// ByteBufferStorage).
#pragma once

#include "framework/core/ByteBufferStorage.h"
#include "framework/core/VMacString.h"

class VMacStrInMem : public VMacString {
public:
    // With clear set, empties the buffer and marks the value not null. The
    // capacity is cut to 255.
    VMacStrInMem(unsigned char* buffer, int32_t capacity, bool clear);
    // Points at the same buffer, not null.
    VMacStrInMem(const VMacStrInMem& other);
    // Assign texts with FromVString (sharing or copying would be ambiguous).
    VMacStrInMem& operator=(const VMacStrInMem&) = delete;

    VValue* Clone() const override;
    bool UsesHandle() const override;
    int32_t GetStringClass() const override;
    void ClearChars(bool shrink) override;
    int32_t GetLength() const override;
    void TerminateChars() override;
    void* LockChars() const override;
    void UnlockChars() const override;
    bool SetLength(int32_t length) override;

    unsigned char* Buffer() const { return fBuffer.Buffer(); }

protected:
    void SetBuffer(unsigned char* buffer) { fBuffer.SetBuffer(buffer); }

private:
    ByteBufferStorage fBuffer;
};
