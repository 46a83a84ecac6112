// A stream over a growable memory handle. The handle belongs to the caller
// (or to a subclass that made it); the stream never disposes it. Writing
// grows the handle by what is needed plus 1024 bytes; CloseWriting(true)
// trims it to the written size.
#pragma once

#include "framework/core/VStream.h"

class VHandleStream : public VStream {
public:
    // With a variable holding null, a new empty handle is made and stored
    // into it; with a null address the stream makes a handle no caller gets.
    explicit VHandleStream(Handle* handleVariable);

    [[nodiscard]] int16_t OpenReading() override;
    [[nodiscard]] int16_t OpenWriting() override;
    [[nodiscard]] int16_t CloseReading() override;
    [[nodiscard]] int16_t CloseWriting(bool setSize) override;
    [[nodiscard]] int16_t DoPutData(const void* data, uint32_t count) override;
    [[nodiscard]] int16_t DoGetData(void* buffer, uint32_t* count) override;
    uint32_t GetSize() override;
    int32_t GetPos() override;
    [[nodiscard]] int16_t SetSize(uint32_t size) override;
    [[nodiscard]] int16_t SetPos(uint32_t pos) override;
    [[nodiscard]] int16_t SetPosByOffset(int32_t delta) override;
    uint32_t FindByte(uint8_t value) override;
    uint32_t FindWord(uint16_t value) override;
    uint32_t FindLong(uint32_t value) override;

    Handle GetHandle() const { return fHandle; }

private:
    uint32_t Find(const void* pattern, uint32_t length);
    // Grows the handle to hold at least needed bytes; false when it cannot.
    bool Grow(uint32_t needed);

    bool fOpen = false;
    bool fWriting = false;
    Handle fHandle = nullptr;
    char* fData = nullptr;       // locked bytes; null while an empty handle is open for writing
    uint32_t fPos = 0;
    uint32_t fSize = 0;          // logical end of the data
    uint32_t fCapacity = 0;      // the handle's physical size
};
