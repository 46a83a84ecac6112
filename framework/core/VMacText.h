// A Mac byte string of any length in a memory handle (through the memory
// manager): the bytes followed by one zero byte. The string owns its handle
// from construction to destruction (see ByteTextStorage).
#pragma once

#include "framework/core/ByteTextStorage.h"
#include "framework/core/VMacString.h"

class VMacText : public VMacString {
public:
    // A new 2-byte handle, length 0, not null.
    VMacText();
    // A copy of the other's handle and length.
    VMacText(const VMacText& other);
    // A new empty handle, then FromVString.
    explicit VMacText(const VString& other);
    ~VMacText() override;
    VMacText& operator=(const VMacText& other);
    VMacText& operator=(const VString& other);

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
