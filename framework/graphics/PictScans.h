// Scans over a QuickDraw picture held in memory (its opcodes from offset
// 10, whatever the order of its header words): whether it holds QuickTime
// image data, whether it carries the program's own data marker, and the
// repair of direct-pixel images whose component size QuickDraw cannot draw.
// A damaged picture ends a scan quietly; nothing is read or written outside
// the given bytes.
#pragma once

#include "platform/toolbox/TbTypes.h"

// The tag that starts the long comments (kind 100) in which the program
// embeds its own data in pictures.
constexpr uint32_t kPictMarkerTag = FourCC("KQ05");
constexpr int16_t kPictMarkerCommentKind = 100;
// Offset of the component size in a direct-bits opcode: opcode 2, base
// address 4, row bytes 2, bounds 8, version 2, pack type 2, pack size 4,
// resolutions 4 each, pixel type, pixel size and component count 2 each.
constexpr uint32_t kPictComponentSizeOffset = 38;

// An opcode 0x8200 or 0x8201 (QuickTime-compressed or uncompressed image
// data) before the walk ends.
bool PictHasQuickTimeData(const char* bytes, uint32_t size);
// A long comment of kind 100 whose data starts with 'KQ05'.
bool PictHasPictureMarker(const char* bytes, uint32_t size);
// Sets the component size of every direct-bits rectangle, then of every
// direct-bits region, from above 8 to 8; true when any was changed. The
// handle's lock state is restored. Null gives false.
bool ClampPictComponentSize(Handle picture);
