// The two storage forms that the byte strings of both character sets (ANSI
// and Mac) share, written once: VByteStrInMem keeps the text in a
// Pascal-string buffer owned elsewhere (see ByteBufferStorage) and
// VByteText in a memory handle it owns (see ByteTextStorage). Self is the
// class built on the template (what a clone is), Base fixes the character
// set. The bodies live in VByteStrForms.cpp, instantiated there for the
// four classes.
#pragma once

#include "framework/core/ByteBufferStorage.h"
#include "framework/core/ByteTextStorage.h"
#include "framework/core/VString.h"

template <typename Self, typename Base, int32_t StringClass>
class VByteStrInMem : public Base {
public:
    // With clear set, empties the buffer and marks the value not null. The
    // capacity is cut to 255.
    VByteStrInMem(unsigned char* buffer, int32_t capacity, bool clear);
    // Points at the same buffer, not null.
    VByteStrInMem(const VByteStrInMem& other);
    // Assign texts with FromVString (sharing or copying would be ambiguous).
    VByteStrInMem& operator=(const VByteStrInMem&) = delete;

    // Points at the same buffer (editing the clone edits the source).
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
    // For forms that hold the buffer themselves and set it after construction.
    void SetBuffer(unsigned char* buffer) { fBuffer.SetBuffer(buffer); }

private:
    ByteBufferStorage fBuffer;
};

// NewBytes and EmptiedBytes are the sizes of a new text's handle and of an
// emptied one's.
template <typename Self, typename Base, int32_t StringClass, uint32_t NewBytes, uint32_t EmptiedBytes>
class VByteText : public Base {
public:
    // A new handle, length 0, not null.
    VByteText();
    // A copy of the other's handle and length.
    VByteText(const VByteText& other);
    // A new handle, then FromVString.
    explicit VByteText(const VString& other);
    ~VByteText() override;
    // When memory for the copy is short the text stays as it was.
    VByteText& operator=(const VByteText& other);
    Self& operator=(const VString& other);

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
