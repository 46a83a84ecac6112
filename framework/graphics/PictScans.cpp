/*
 * Walks the opcodes of a QuickDraw picture in memory to answer two yes-or-no questions about it
 * and to make one repair. Each function builds a MemoryPictWalk, checks IsOpen() and asks the
 * parser for opcodes. The two that read further use the found offset from the picture's first byte
 * and check it against the size first. The repair overwrites bytes inside a locked handle, so the
 * picture keeps its length.
 */
#include "framework/graphics/PictScans.h"

#include "framework/graphics/PictOpcodes.h"
#include "framework/graphics/VPictParser.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VPtrStream.h"
#include "platform/toolbox/HandleLockGuard.h"

#include <cstring>
#include <initializer_list>

namespace {

uint16_t BigEndian16(const char* p)
{
    return uint16_t((uint8_t(p[0]) << 8) | uint8_t(p[1]));
}

uint32_t BigEndian32(const char* p)
{
    return (uint32_t(BigEndian16(p)) << 16) | BigEndian16(p + 2);
}

// The opcode walk over a picture in memory; IsOpen() is false for null
// bytes and for a picture the parser refuses.
class MemoryPictWalk {
public:
    MemoryPictWalk(const char* bytes, uint32_t size)
        : fStream(bytes, size)
        , fParser(&fStream, /*fileFlag=*/false)
    {
        if (bytes != nullptr)
            // A refusal leaves the parser closed, which IsOpen() reports.
            (void)fParser.Open();
    }

    bool IsOpen() const { return fParser.IsOpen(); }
    VPictParser& Parser() { return fParser; }

private:
    // Declared before the parser, which takes its address on construction; members are built in
    // this order.
    VPtrStream fStream;
    VPictParser fParser;
};

} // namespace

bool PictHasQuickTimeData(const char* bytes, uint32_t size)
{
    MemoryPictWalk walk(bytes, size);
    static const uint16_t kQuickTimeOpcodes[] = {kPictOpCompressedQuickTime, kPictOpUncompressedQuickTime};
    return walk.IsOpen() && walk.Parser().FindAnyOpcode(kQuickTimeOpcodes, 2);
}

bool PictHasPictureMarker(const char* bytes, uint32_t size)
{
    MemoryPictWalk walk(bytes, size);
    if (!walk.IsOpen())
        return false;
    // A long comment: opcode, kind and length (16 bits each), then its data.
    for (int32_t at; (at = walk.Parser().FindOpcode(kPictOpLongComment)) >= 0;) {
        if (uint64_t(at) + 6 + 4 > size)
            continue;
        const char* comment = bytes + at;
        // The length test keeps the tag inside this comment's own data; a shorter comment would
        // let the next opcode's bytes match.
        if (int16_t(BigEndian16(comment + 2)) == kPictMarkerCommentKind && BigEndian16(comment + 4) >= 4
            && BigEndian32(comment + 6) == kPictMarkerTag)
            return true;
    }
    return false;
}

bool ClampPictComponentSize(Handle picture)
{
    if (picture == nullptr || gMemoryMgr == nullptr)
        return false;
    uint32_t size = gMemoryMgr->GetHandleSize(picture);
    HandleLockGuard lock(picture);
    char* bytes = lock.Data();
    if (bytes == nullptr)
        return false;
    bool changed = false;
    for (uint16_t opcode : {kPictOpDirectBitsRect, kPictOpDirectBitsRgn}) {
        // Each find moves the walk on, so the second opcode needs a new walk from the start.
        MemoryPictWalk walk(bytes, size);
        if (!walk.IsOpen())
            break;
        for (int32_t at; (at = walk.Parser().FindOpcode(opcode)) >= 0;) {
            // The whole 16-bit value must lie inside the picture.
            if (at <= 0 || uint64_t(at) + kPictComponentSizeOffset + 2 > size)
                continue;
            char* field = bytes + at + kPictComponentSizeOffset;
            // Read as unsigned big-endian, so 0x0010 becomes 0x0008 and a 5 stays.
            if (BigEndian16(field) > 8) {
                field[0] = 0;
                field[1] = 8;
                changed = true;
            }
        }
    }
    return changed;
}
