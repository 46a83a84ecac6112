// A UTF-16 string of any length in a memory handle (through the memory
// manager): the units followed by one zero unit. The string owns its handle
// and frees it on destruction, except that a handle handed in by SetHandle
// with the not-owned flag is not freed when a later one replaces it.
#pragma once

#include "framework/core/VUniString.h"

class VText : public VUniString {
public:
    // A new 4-byte handle, length 0, owned, not null.
    VText();
    // Adopts the handle (see SetHandle).
    VText(Handle text, bool notOwned);
    // A copy of the other's handle, the same length, owned.
    VText(const VText& other);
    // A new 4-byte handle, then FromVString.
    explicit VText(const VString& other);
    ~VText() override;
    VText& operator=(const VText& other);
    VText& operator=(const VString& other);

    VValue* Clone() const override;
    bool UsesHandle() const override;
    int32_t GetStringClass() const override;
    void ClearChars(bool shrink) override;
    int32_t GetLength() const override;
    void TerminateChars() override;
    void* LockChars() const override;
    void UnlockChars() const override;
    bool SetLength(int32_t length) override;

    // Frees the current handle unless it is not owned, takes the new one and
    // flag, sets the length to size / 2 - 1 and marks the value not null.
    void SetHandle(Handle text, bool notOwned);
    // Frees the current handle when owned; takes a copy of the other's
    // handle and length; the copy is owned.
    void CopyFrom(const VText& other);
    Handle TextHandle() const { return fText; }

private:
    int32_t fLength = 0;
    Handle fText = nullptr;
    bool fNotOwned = false;
};
