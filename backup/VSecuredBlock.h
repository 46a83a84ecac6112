// The self-checking blocks of the redundancy layer (VRedundancyStream.h).
// A block of 2048 bytes: u32 tag 'SCB2', u32 fill (payload bytes in use, 0
// to 2024), 2024 payload bytes, and the MD5 of the payload followed by the
// fill's 4 little-endian bytes. The older kind 'SCBK', read but never
// written, holds a u16 counter and a u16 fill and digests the payload
// followed by both. VSecuredChecksumBlock is a group's parity: the XOR of
// its blocks' payloads and fills, written as a block like any other.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>
#include <memory>

class VStream;

constexpr uint32_t kSecuredBlockTag = 0x53434232;     // 'SCB2'
constexpr uint32_t kSecuredOldBlockTag = 0x5343424B;  // 'SCBK'
constexpr uint32_t kSecuredBlockSize = 2048;
constexpr uint32_t kSecuredPayloadSize = kSecuredBlockSize - 24;

class VSecuredBlock : public VObject {
public:
    // The capacity is the size less 24.
    explicit VSecuredBlock(uint32_t size);
    VSecuredBlock(const VSecuredBlock&) = delete;
    VSecuredBlock& operator=(const VSecuredBlock&) = delete;

    // Takes up to the room left from bytes (a new block counts its counter
    // up and zeroes its payload first); answers the bytes taken.
    uint32_t FillFrom(const uint8_t* bytes, uint32_t count);
    // Writes tag, fill, payload and digest; the fill becomes 0. 100 without
    // a payload buffer.
    [[nodiscard]] int16_t WriteTo(VStream& target);
    // The digest of a stored block of the kind the tag names, over the
    // payload and counts as they stand in the block's bytes.
    static void ComputeDigest(const uint8_t* block, uint32_t tag, uint8_t* out);

    void ClearPayload();
    uint8_t* Payload() { return fPayload.get(); }
    uint32_t Capacity() const { return fCapacity; }
    uint32_t Fill() const { return fFill; }
    void SetFill(uint32_t fill) { fFill = fill; }
    uint32_t Counter() const { return fCounter; }
    void CountBlock() { ++fCounter; }

private:
    std::unique_ptr<uint8_t[]> fPayload;
    uint32_t fCapacity;
    uint32_t fFill = 0;
    uint32_t fCounter = 0;
};

class VSecuredChecksumBlock : public VObject {
public:
    explicit VSecuredChecksumBlock(uint32_t size);
    VSecuredChecksumBlock(const VSecuredChecksumBlock&) = delete;
    VSecuredChecksumBlock& operator=(const VSecuredChecksumBlock&) = delete;

    void XorWith(VSecuredBlock& block);
    [[nodiscard]] int16_t WriteTo(VStream& target);
    void Clear();
    uint32_t CountFolded() const { return fFolded; }

private:
    std::unique_ptr<uint8_t[]> fPayload;
    uint32_t fCapacity;
    uint32_t fFolded = 0;
    uint32_t fFill = 0;
};
