#include "framework/graphics/PictScans.h"

#include "framework/graphics/PictOpcodes.h"
#include "framework/graphics/VPictParser.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/files/VPtrStream.h"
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

} // namespace

bool PictHasQuickTimeData(const char* bytes, uint32_t size)
{
    if (bytes == nullptr)
        return false;
    VPtrStream stream(bytes, size);
    VPictParser parser(&stream, /*fileFlag=*/false);
    if (parser.Open() != 0)
        return false;
    static const uint16_t kQuickTimeOpcodes[] = {kPictOpCompressedQuickTime, kPictOpUncompressedQuickTime};
    return parser.FindAnyOpcode(kQuickTimeOpcodes, 2);
}

bool PictHasPictureMarker(const char* bytes, uint32_t size)
{
    if (bytes == nullptr)
        return false;
    VPtrStream stream(bytes, size);
    VPictParser parser(&stream, /*fileFlag=*/false);
    if (parser.Open() != 0)
        return false;
    // A long comment: opcode, kind and length (16 bits each), then its data.
    for (int32_t at; (at = parser.FindOpcode(kPictOpLongComment)) >= 0;) {
        if (uint64_t(at) + 6 + 4 > size)
            continue;
        const char* comment = bytes + at;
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
        VPtrStream stream(bytes, size);
        VPictParser parser(&stream, /*fileFlag=*/false);
        if (parser.Open() != 0)
            break;
        for (int32_t at; (at = parser.FindOpcode(opcode)) >= 0;) {
            // The whole 16-bit value must lie inside the picture.
            if (at <= 0 || uint64_t(at) + kPictComponentSizeOffset + 2 > size)
                continue;
            char* field = bytes + at + kPictComponentSizeOffset;
            if (BigEndian16(field) > 8) {
                field[0] = 0;
                field[1] = 8;
                changed = true;
            }
        }
    }
    return changed;
}
