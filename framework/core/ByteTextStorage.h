// The storage of the byte strings that keep their text in a memory handle
// (VMacText, VAnsiText): the bytes followed by one zero byte, and the length.
// The storage owns its handle (made by the memory manager, whose blocks are
// toolbox handles) from construction to destruction. The classes differ only in the handle sizes they ask for:
// a new text's handle and the size an emptied one is cut to.
#pragma once

#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbTypes.h"

class ByteTextStorage {
public:
    // A new cleared handle of newBytes (none before the memory manager
    // exists), length 0.
    ByteTextStorage(uint32_t newBytes, uint32_t emptiedBytes);
    // A copy of the other's handle and length; no handle and length 0 when
    // the copy cannot be made.
    ByteTextStorage(const ByteTextStorage& other);
    ~ByteTextStorage();
    // Replaces the text by a copy of the other's. False, and nothing
    // changed, when memory is short.
    [[nodiscard]] bool CopyFrom(const ByteTextStorage& other);
    ByteTextStorage& operator=(const ByteTextStorage&) = delete;

    // Length 0 and a zero first byte; with shrink the handle is cut to the
    // emptied size (and cleared).
    void Clear(bool shrink);
    int32_t Length() const { return fLength; }
    // Writes the zero byte after the text when the handle holds it.
    void Terminate();
    // The first byte; a shared zero byte when there is no handle or no byte.
    void* Lock() const;
    void Unlock() const;
    // Resizes the handle to length bytes and a zero byte; false, and the
    // text unchanged, when it cannot.
    [[nodiscard]] bool SetLength(int32_t length);

    Handle TextHandle() const { return fText.Get(); }

private:
    uint32_t fEmptiedBytes;
    int32_t fLength = 0;
    OwnedHandle fText;
};
