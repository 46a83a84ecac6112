// An ANSI byte string of any length in a memory handle (through the memory
// manager): the bytes followed by one zero byte. The string owns its handle
// from construction to destruction (see ByteTextStorage).
#pragma once

#include "framework/core/ByteTextStorage.h"
#include "framework/core/VAnsiString.h"

class VAnsiText : public VAnsiString {
public:
    // A new empty (0-byte) handle, length 0, not null.
    VAnsiText();
    // A copy of the other's handle and length.
    VAnsiText(const VAnsiText& other);
    // A new empty handle, then FromVString.
    explicit VAnsiText(const VString& other);
    ~VAnsiText() override;
    VAnsiText& operator=(const VAnsiText& other);
    VAnsiText& operator=(const VString& other);

    VValue* Clone() const override;
    bool UsesHandle() const override;
    int32_t GetStringClass() const override;
    void ClearChars(bool shrink) override;
    int32_t GetLength() const override;
    void TerminateChars() override;
    void* LockChars() const override;
    void UnlockChars() const override;
    bool SetLength(int32_t length) override;

    Handle TextHandle() const { return fText.TextHandle(); }

private:
    ByteTextStorage fText;
};
