// A byte stream over the text, picture or BLOB field of a table's current
// record, through the engine bridge. Reading takes the field's data block
// from the engine and reads it in place (the block stays the engine's);
// writing collects the bytes in a block of the stream's own, which grows
// as needed and is handed to the engine as the field's new value when the
// stream is closed. Sizes and positions are 32 bits: data of any size goes
// through whole.
//
// States: closed (error 201, no block) -> OpenReading -> reading (errors
// 0 or 200) -> CloseReading -> closed; closed -> OpenWriting -> writing ->
// CloseWriting -> closed. An error above 200 while writing (203 after a
// failed growth) makes CloseWriting answer it without closing; deleting
// the stream then disposes the collected data.
#pragma once

#include "framework/core/VStream.h"

// The engine refused the written data when the stream was closed.
constexpr int16_t kStreamErrEngineRefused = 212;

class VRecordStream : public VStream {
public:
    VRecordStream(int16_t table, int16_t field, bool virtualNumbers);
    ~VRecordStream() override;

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
    // The offset + 1 of the first match from the position on; 0 for none.
    uint32_t FindByte(uint8_t value) override;
    uint32_t FindWord(uint16_t value) override;
    uint32_t FindLong(uint32_t value) override;

    int16_t Table() const { return streamTable; }
    int16_t Field() const { return streamField; }
    bool VirtualNumbers() const { return virtualNumbers; }
    // The handle's size while writing (the data's size plus spare room).
    int32_t Capacity() const { return streamCapacity; }

    // For the engine bridge: the block read from the engine, or the one
    // handed over (the stream forgets it).
    void TakeEngineBlock(Handle block, int32_t size);
    Handle StreamBlock() const { return streamHandle; }
    int32_t StreamEnd() const { return streamEnd; }

private:
    uint32_t FindWindow(const void* value, int32_t width);
    void ForgetBlock();

    Handle streamHandle = nullptr;
    int32_t streamPosition = 0;
    int32_t streamEnd = 0;
    int32_t streamCapacity = 0;
    int16_t streamTable = 0;
    int16_t streamField = 0;
    bool virtualNumbers = false;
    bool writing = false;
};
