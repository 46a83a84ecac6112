// A UTF-16 string in a buffer owned elsewhere: a u16 length, up to capacity
// units, then one zero unit. The string never frees the buffer; a clone
// points at the same buffer (editing the clone edits the source).
#pragma once

#include "framework/core/VUniString.h"

class VStrInMem : public VUniString {
public:
    // With clear set, empties the buffer and marks the value not null.
    VStrInMem(UniChar* buffer, int32_t capacity, bool clear);
    // Points at the same buffer, not null.
    VStrInMem(const VStrInMem& other);
    // Assign texts with FromVString; a plain assignment would be ambiguous
    // between sharing the buffer and copying the text.
    VStrInMem& operator=(const VStrInMem&) = delete;

    VValue* Clone() const override;
    bool UsesHandle() const override;
    int32_t GetStringClass() const override;
    void ClearChars(bool shrink) override;
    int32_t GetLength() const override;
    void TerminateChars() override;
    void* LockChars() const override;
    void UnlockChars() const override;
    bool SetLength(int32_t length) override;

    UniChar* Buffer() const { return fBuffer; }

protected:
    // For forms that hold the buffer themselves and set it after construction.
    void SetBuffer(UniChar* buffer) { fBuffer = buffer; }

private:
    UniChar* fBuffer;
};
