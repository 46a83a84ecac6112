// A layer of the backup archive that lets a reader survive damage: the
// bytes are cut into self-checking blocks of 2048 bytes (VSecuredBlock.h),
// gathered in groups of N, and every group gets a parity block, the XOR of
// its blocks. A group is u32 'RDCY', N data blocks and the parity block:
// 4 + (N + 1) * 2048 bytes. A reader rebuilds one damaged block of a group
// from the parity and the others; two damaged blocks in one group give
// 220. Closing a writer completes the last group with empty blocks, so the
// stream always ends with a group holding its last (possibly empty) block.
// The lower stream is not owned.
#pragma once

#include "backup/ArchiveFormat.h"
#include "backup/VSecuredBlock.h"

#include <memory>

constexpr uint32_t kRedundancyTag = ArchiveTag("RDCY");
// The most data blocks per group a reader takes: more than any writer's
// setting, and a bound on the two group buffers.
constexpr uint32_t kRedundancyMaxBlocks = 256;

class VRedundancyStream : public VForwardStream {
public:
    VRedundancyStream(VStream* lower, uint32_t blocksPerGroup);

    [[nodiscard]] int16_t OpenReading() override;
    [[nodiscard]] int16_t OpenWriting() override;
    [[nodiscard]] int16_t CloseReading() override;
    [[nodiscard]] int16_t CloseWriting(bool setSize) override;
    [[nodiscard]] int16_t DoPutData(const void* data, uint32_t count) override;
    [[nodiscard]] int16_t DoGetData(void* buffer, uint32_t* count) override;

    // Blocks rebuilt from their group's parity since the stream was opened.
    uint32_t CountRepaired() const { return fRepaired; }

private:
    enum State { kClosed = 0, kReading = 1, kWriting = 2 };

    [[nodiscard]] int16_t WriteBlock(uint32_t fill);
    // Checks the group in fGroup and rebuilds one damaged block; 220 for two.
    [[nodiscard]] int16_t VerifyGroup();
    void DecodeGroup();
    uint32_t GroupSize() const { return 4 + (fBlocks + 1) * kSecuredBlockSize; }

    VStream* fLower;
    uint32_t fBlocks;
    State fState = kClosed;
    std::unique_ptr<uint8_t[]> fGroup;     // writing: the block being filled; reading: the group as read
    std::unique_ptr<uint8_t[]> fDecoded;   // reading: the group's data bytes
    uint32_t fFill = 0;                    // writing: bytes in the block; reading: decoded bytes
    uint32_t fHandedOut = 0;
    uint32_t fRepaired = 0;
    VSecuredBlock fBlock;
    VSecuredChecksumBlock fParity;
};
