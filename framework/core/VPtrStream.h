// A read-only stream over a memory block it neither owns nor frees. Every
// write operation answers 205.
#pragma once

#include "framework/core/VStream.h"

class VPtrStream : public VStream {
public:
    VPtrStream(const char* data, uint32_t size);

    [[nodiscard]] int16_t OpenReading() override;
    [[nodiscard]] int16_t OpenWriting() override;
    [[nodiscard]] int16_t CloseReading() override;
    // The argument is ignored, as there is nothing written to close.
    [[nodiscard]] int16_t CloseWriting(bool setSize) override;
    [[nodiscard]] int16_t DoPutData(const void* data, uint32_t count) override;
    // Sets count to 0 when the stream is not open or has an error above kStreamErrEnd.
    [[nodiscard]] int16_t DoGetData(void* buffer, uint32_t* count) override;
    uint32_t GetSize() override;
    int32_t GetPos() override;
    [[nodiscard]] int16_t SetSize(uint32_t size) override;
    [[nodiscard]] int16_t SetPos(uint32_t pos) override;
    [[nodiscard]] int16_t SetPosByOffset(int32_t delta) override;
    uint32_t FindByte(uint8_t value) override;
    uint32_t FindWord(uint16_t value) override;
    uint32_t FindLong(uint32_t value) override;

private:
    uint32_t Find(const void* pattern, uint32_t length);

    // Set by OpenReading and cleared by CloseReading; a second open in between is refused.
    bool fOpen = false;
    // Borrowed, so the block has to outlive the use of the stream.
    const char* fData;
    // May lie beyond fSize after SetPos.
    uint32_t fPos = 0;
    uint32_t fSize;
};
