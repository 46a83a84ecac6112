// A layer of the backup archive that cuts the bytes written through it into
// blocks of 32768, compresses each with one of the program's two block
// compressors (method 1 LZ3a, any other LZSS) and stores it behind a
// 48-byte header (little-endian): u32 'Comp', u32 method, u32 stored length
// S, u32 plain length O, the MD5 of the O plain bytes and the MD5 of the S
// stored bytes. A block that does not get smaller is stored as it is (S =
// O, the plain digest twice). Every stream ends with one block of fewer
// than 32768 bytes, possibly none, so that a reader knows where it ends. A
// reader checks both digests of a compressed block and the digest of a
// block stored as it is; a damaged block, a wrong tag or a length that does
// not fit the buffers gives 220. The lower
// stream is not owned.
#pragma once

#include "backup/ArchiveFormat.h"

#include <memory>

constexpr uint32_t kCompressTag = ArchiveTag("Comp");
constexpr uint32_t kCompressBlockSize = 32768;
constexpr uint32_t kCompressStoredSize = 65536;
constexpr uint32_t kCompressHeaderSize = 48;

// Compresses length bytes (at most 32768) into out (room for 65536); the
// compressed length, or 0 when the block is better stored as it is.
int32_t CompressArchiveBlock(int32_t method, const uint8_t* source, int32_t length, uint8_t* out);
// Expands a stored block into out (room for expected bytes); the bytes
// produced, or 0 when the block does not decode to exactly expected bytes.
int32_t ExpandArchiveBlock(int32_t method, const uint8_t* source, int32_t length, uint8_t* out, int32_t expected);

class VCompressStream : public VForwardStream {
public:
    VCompressStream(VStream* lower, int32_t method);
    // A writer never closed writes its last block first.
    ~VCompressStream() override;

    [[nodiscard]] int16_t OpenReading() override;
    [[nodiscard]] int16_t OpenWriting() override;
    [[nodiscard]] int16_t CloseReading() override;
    [[nodiscard]] int16_t CloseWriting(bool setSize) override;
    [[nodiscard]] int16_t DoPutData(const void* data, uint32_t count) override;
    [[nodiscard]] int16_t DoGetData(void* buffer, uint32_t* count) override;

    // The method given, or after reading the method of the last block.
    int32_t GetMethod() const { return fMethod; }

private:
    enum State { kClosed = 0, kReading = 1, kWriting = 2 };

    [[nodiscard]] int16_t FlushBlock(bool final);
    [[nodiscard]] int16_t ReadBlock();
    bool Allocate();
    void Free();

    VStream* fLower;
    int32_t fMethod;
    State fState = kClosed;
    std::unique_ptr<uint8_t[]> fBlock;    // plain bytes (writing) or expanded ones (reading)
    std::unique_ptr<uint8_t[]> fStored;
    uint32_t fFill = 0;                   // writing: bytes buffered; reading: the block's plain length
    uint32_t fHandedOut = 0;              // reading: bytes of the block already handed out
    bool fSawFinal = false;               // reading: the block of fewer than 32768 bytes was read
};
