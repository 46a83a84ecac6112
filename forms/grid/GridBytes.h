// The byte forms shared by the grid's stored objects: chunk data built and
// parsed in either byte order, IFF text items, strings in their stream form,
// and the chunk channel a grid reads and writes through.
//
// Chunk numbers are written as held in memory; a file written on a machine
// of the other byte order is read with every 16- and 32-bit item reversed.
// Every count read from outside bytes is checked against what the chunk
// still holds before anything is sized for it.
#pragma once

#include "framework/core/VStream.h"
#include "platform/toolbox/TbTypes.h"

#include <string>
#include <vector>

class CIFF_File;

// Errors of the grid's readers besides those of the IFF layer and the
// streams: a count or number no grid can hold.
constexpr int16_t kGridErrBadData = -90;

// Most columns a stored grid may hold; a larger count is refused as damage.
constexpr int32_t kGridMaxColumns = 4096;

// One chunk's data being written.
class GridChunkData {
public:
    explicit GridChunkData(bool reversed) : fReversed(reversed) {}
    void Byte(uint8_t value) { fBytes.push_back(value); }
    void Word(int16_t value);
    void Long(int32_t value);
    void Bytes(const void* data, size_t count);
    // An IFF text item: a 32-bit count, the UTF-16 units and a closing zero
    // unit, nothing after a count of 0.
    void Text(const std::u16string& text);
    const std::vector<uint8_t>& Data() const { return fBytes; }

private:
    bool fReversed;
    std::vector<uint8_t> fBytes;
};

// One chunk's data being read. Each read answers false, and changes
// nothing, when the chunk holds too few bytes.
class GridChunkCursor {
public:
    GridChunkCursor(const std::vector<uint8_t>& data, bool otherOrder)
        : fData(data), fOtherOrder(otherOrder) {}
    bool AtEnd() const { return fPos >= fData.size(); }
    size_t Left() const { return fData.size() - fPos; }
    bool Byte(uint8_t* out);
    bool Word(int16_t* out);
    bool Long(int32_t* out);
    bool Bytes(void* out, size_t count);
    // An IFF text item; a text longer than capacity keeps its first
    // capacity units. False for a short chunk or a negative count.
    bool Text(std::u16string* out, size_t capacity);

private:
    const std::vector<uint8_t>& fData;
    bool fOtherOrder;
    size_t fPos = 0;
};

// Where a grid writes its chunks: a chunk file, or (tests, seeds) anything
// that takes whole chunks. ReversesNumbers tells the grid to write its
// numbers in the other byte order than the host's.
class GridChunkOutput {
public:
    virtual ~GridChunkOutput() = default;
    virtual bool ReversesNumbers() const { return false; }
    // Answers 0 or the first error of the chunk layer.
    virtual int32_t PutChunk(int32_t id, const std::vector<uint8_t>& data) = 0;
};

// Where a grid reads its chunks from. NextChunk answers the chunk's id
// with its data and byte order, or kIffEndMark at the end of the group, or
// an error. Unread hands the chunk just read back, to be read again.
class GridChunkInput {
public:
    virtual ~GridChunkInput() = default;
    virtual int32_t NextChunk(std::vector<uint8_t>* data, bool* otherOrder) = 0;
};

// The chunk channel over a chunk file open for writing (a group open) or
// for reading (inside the group that holds the grid's chunks).
class GridIffOutput : public GridChunkOutput {
public:
    explicit GridIffOutput(CIFF_File& file) : fFile(file) {}
    int32_t PutChunk(int32_t id, const std::vector<uint8_t>& data) override;

private:
    CIFF_File& fFile;
};

class GridIffInput : public GridChunkInput {
public:
    explicit GridIffInput(CIFF_File& file) : fFile(file) {}
    int32_t NextChunk(std::vector<uint8_t>* data, bool* otherOrder) override;

private:
    CIFF_File& fFile;
};

// A chunk input that can give back the chunk it read last.
class GridChunkPeeker {
public:
    explicit GridChunkPeeker(GridChunkInput& input) : fInput(input) {}
    int32_t Next(std::vector<uint8_t>* data, bool* otherOrder);
    void Unread() { fHeld = true; }

private:
    GridChunkInput& fInput;
    bool fHeld = false;
    int32_t fId = 0;
    std::vector<uint8_t> fData;
    bool fOtherOrder = false;
};

// A stream over bytes in memory that it owns, for the grid's stream form
// where no memory manager runs (the structure tool) and for reading a stored
// grid in place. Writing grows the bytes; reading stops at their end.
#include "framework/core/VStream.h"

class GridByteStream : public VStream {
public:
    GridByteStream() = default;
    explicit GridByteStream(std::vector<uint8_t> bytes) : fBytes(std::move(bytes)) {}
    const std::vector<uint8_t>& Bytes() const { return fBytes; }

    [[nodiscard]] int16_t OpenReading() override;
    [[nodiscard]] int16_t OpenWriting() override;
    [[nodiscard]] int16_t CloseReading() override;
    [[nodiscard]] int16_t CloseWriting(bool setSize) override;
    [[nodiscard]] int16_t DoPutData(const void* data, uint32_t count) override;
    [[nodiscard]] int16_t DoGetData(void* buffer, uint32_t* count) override;
    uint32_t GetSize() override { return uint32_t(fBytes.size()); }
    int32_t GetPos() override { return int32_t(fPos); }
    [[nodiscard]] int16_t SetSize(uint32_t size) override;
    [[nodiscard]] int16_t SetPos(uint32_t pos) override;
    [[nodiscard]] int16_t SetPosByOffset(int32_t delta) override;
    uint32_t FindByte(uint8_t value) override;
    uint32_t FindWord(uint16_t value) override;
    uint32_t FindLong(uint32_t value) override;

private:
    uint32_t Find(const void* pattern, uint32_t length);

    std::vector<uint8_t> fBytes;
    size_t fPos = 0;
    bool fOpen = false;
    bool fWriting = false;
};

// Strings in the stream form of the framework's strings (a count, the
// character set, the characters and a closing zero). Reading cuts a text to
// capacity units; an empty stored string reads as empty.
int16_t PutGridString(VStream& stream, const std::u16string& text);
int16_t GetGridString(VStream& stream, std::u16string* out, size_t capacity);

// A text cut to at most capacity units.
std::u16string CutGridText(const std::u16string& text, size_t capacity);
