// The stream over a file: opens the file itself when it is closed (and then
// closes it again) or joins a file that is open, and buffers reads and
// writes in one block of the memory manager (64 KB, halved while memory is
// short) so that small typed transfers reach the system in large blocks. A
// file has at most one writing stream; a reader of the same file flushes
// the writer first and so sees its bytes. The file is not owned and must
// outlive the stream.
#pragma once

#include "framework/core/VStream.h"

class VFile;

class VFileStream : public VStream {
public:
    // Closed (201); the open option is handed to VFile::Open unchanged.
    VFileStream(VFile* file, uint8_t openOption = 0);
    // Frees the buffer; a writer still open writes its waiting bytes and
    // leaves the file; a file the stream opened is closed.
    ~VFileStream() override;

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

    // Flushes a writer, then takes size as the buffer's capacity, allocated
    // at once when open (no more than the file's length when reading).
    [[nodiscard]] int16_t SetBufferSize(uint32_t size);
    // Writes the waiting bytes; the stream calls it itself, and a reader of
    // the same file calls it on the file's writing stream.
    [[nodiscard]] int16_t FlushBuffer();

    uint32_t GetBufferCapacity() const { return fCapacity; }
    bool HasBuffer() const { return fBuffer != nullptr; }
    VFile* GetFile() const { return fFile; }

private:
    void AllocateBuffer(bool cutToLength);
    void FreeBuffer();
    // Copies the newest error of the file's stack onto the stream's.
    void KeepFileError();
    uint32_t Find(const void* pattern, uint32_t length);

    bool fOpenedFile = false;
    bool fOpen = false;
    bool fWriting = false;
    uint8_t fOpenOption;
    VFile* fFile;
    uint32_t fPos = 0;
    uint32_t fLength = 0;
    uint32_t fBufferStart = 0;
    uint32_t fBufferFill = 0;
    uint32_t fCapacity = 0;
    char* fBuffer = nullptr;
};
