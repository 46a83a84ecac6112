// The outermost protective layer of the backup archive: the bytes are cut
// into blocks of 2048 and written in frames of 3D + 1 blocks, the k-th
// block of a frame in slot (k * D) mod (3D + 1), so that neighbouring
// blocks lie apart in the file and a burst of damage reaches the layers
// above as blocks far apart. A frame is u32 'INTR', u32 frame number from
// 1, u32 payload bytes P, then its (3D + 1) * 2048 bytes of slots; slots
// and tails that carry no payload are zero. Closing a writer always writes
// a last frame, possibly with P = 0. This layer has no checksum; a frame
// whose tag or P cannot be right gives 220. The lower stream is not owned.
#pragma once

#include "backup/ArchiveFormat.h"

#include <memory>

constexpr uint32_t kInterlacingTag = ArchiveTag("INTR");
constexpr uint32_t kInterlacingBlockSize = 2048;
// The largest step a reader takes: more than any writer's setting, and a
// bound on the two frame buffers.
constexpr uint32_t kInterlacingMaxStep = 256;

class VInterlacingStream : public VForwardStream {
public:
    VInterlacingStream(VStream* lower, uint32_t step);

    [[nodiscard]] int16_t OpenReading() override;
    [[nodiscard]] int16_t OpenWriting() override;
    [[nodiscard]] int16_t CloseReading() override;
    [[nodiscard]] int16_t CloseWriting(bool setSize) override;
    [[nodiscard]] int16_t DoPutData(const void* data, uint32_t count) override;
    [[nodiscard]] int16_t DoGetData(void* buffer, uint32_t* count) override;

    // The slot of a frame that holds its k-th block.
    static uint32_t SlotOf(uint32_t block, uint32_t step) { return (block * step) % (3 * step + 1); }

private:
    enum State { kClosed = 0, kReading = 1, kWriting = 2 };

    [[nodiscard]] int16_t PlaceBlock(bool final);
    [[nodiscard]] int16_t ReadFrame();
    bool Allocate(bool reading);
    void Free();
    uint32_t Slots() const { return 3 * fStep + 1; }
    uint32_t FrameSize() const { return Slots() * kInterlacingBlockSize; }

    VStream* fLower;
    uint32_t fStep;
    State fState = kClosed;
    std::unique_ptr<uint8_t[]> fFrame;
    std::unique_ptr<uint8_t[]> fOrdered;   // reading: the frame's payload in order
    std::unique_ptr<uint8_t[]> fBlock;     // writing: the block being filled
    uint32_t fFrameNumber = 0;
    uint32_t fFill = 0;                    // writing: bytes in the block
    uint32_t fPlaced = 0;                  // writing: blocks in the frame
    uint32_t fPayload = 0;                 // writing: payload bytes in the frame; reading: P
    uint32_t fHandedOut = 0;
    bool fBigEndian = false;
};
