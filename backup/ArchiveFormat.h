// What every layer of a backup archive shares: the stream codes the layers
// answer beyond the framework's, the four-character tags (a tag is the
// number its four characters make read big-endian, stored like every
// integer of the archive in the writer's byte order, little-endian here),
// the little-endian byte helpers, and the two callbacks of the writer and
// the reader. Every layer reads untrusted bytes: a field that does not fit
// its buffer is damage (kArchiveErrDamaged), never a read outside.
#pragma once

#include "framework/core/VStream.h"

#include <cstdint>
#include <functional>
#include <string>

// Codes of the archive layers beside the framework's stream codes.
constexpr int16_t kArchiveErrUnsupported = -2;   // positioning: the layers only run forward
constexpr int16_t kArchiveErrTooLarge = -1;      // a file of 4 GB or more
constexpr int16_t kArchiveErrCannotOpen = 211;
constexpr int16_t kArchiveErrNothingRead = 214;
constexpr int16_t kArchiveErrExists = 217;       // a restore would replace a file it was not allowed to
constexpr int16_t kArchiveErrCancelled = 218;
constexpr int16_t kArchiveErrUnsafeTarget = 219; // a restore would pass through a link
constexpr int16_t kArchiveErrDamaged = 220;

// A tag from its four characters, first character highest.
constexpr uint32_t ArchiveTag(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16)
        | (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

constexpr uint32_t ReverseTag(uint32_t tag)
{
    return (tag >> 24) | ((tag >> 8) & 0xFF00u) | ((tag << 8) & 0xFF0000u) | (tag << 24);
}

inline uint32_t LoadU32(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3])
                     : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void StoreU32(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

// Told of an archive's progress: kind 0 once at the start and kind 2 once
// at the end (all counts 0), kind 1 after every chunk of file data with the
// bytes done and in total as low and high 32-bit halves. Setting *cancel to
// a value other than 0 asks the writer or reader to stop (218).
using ArchiveProgressCallback = std::function<void(int32_t kind, uint32_t doneLow, uint32_t doneHigh,
    uint32_t totalLow, uint32_t totalHigh, uint8_t* cancel)>;

// Names the segment files of an archive in place of the built-in naming:
// called with (base path, base name, extension, out name, segment number,
// rename-first flag), the texts UTF-8 paths the callee may change. Segment
// n >= 2 is asked with the flag 0, segment 1's new name when the archive
// splits with the flag 1, and the opening of an archive for reading with
// number 0 and the full path in the out parameter.
using SegmentNameCallback = std::function<void(std::string& basePath, std::string& baseName,
    std::string& extension, std::string& name, int32_t segment, bool renameFirst)>;

// The stream layers run forward only.
class VForwardStream : public VStream {
public:
    uint32_t GetSize() override { return 0; }
    int32_t GetPos() override { return 0; }
    [[nodiscard]] int16_t SetSize(uint32_t) override { return kArchiveErrUnsupported; }
    [[nodiscard]] int16_t SetPos(uint32_t) override { return kArchiveErrUnsupported; }
    [[nodiscard]] int16_t SetPosByOffset(int32_t) override { return kArchiveErrUnsupported; }
    uint32_t FindByte(uint8_t) override { return 0; }
    uint32_t FindWord(uint16_t) override { return 0; }
    uint32_t FindLong(uint32_t) override { return 0; }

protected:
    // Reads exactly count bytes from a lower stream: 0, the lower stream's
    // error, or kStreamErrEnd when it ended first (*got says how many came).
    static int16_t ReadFully(VStream& lower, void* buffer, uint32_t count, uint32_t* got = nullptr);
};
