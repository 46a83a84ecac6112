// The opcode table of QuickDraw pictures of version 2: how many data bytes
// follow each opcode, read from the picture where the data sizes itself.
// Opcodes are 16-bit big-endian words on even positions of the picture.
#pragma once

#include <cstdint>

class VStream;

constexpr uint16_t kPictOpNop = 0x0000;
constexpr uint16_t kPictOpClipRegion = 0x0001;
constexpr uint16_t kPictOpVersion = 0x0011;
constexpr uint16_t kPictOpLongText = 0x0028;
constexpr uint16_t kPictOpPackBitsRect = 0x0098;
constexpr uint16_t kPictOpDirectBitsRect = 0x009A;
constexpr uint16_t kPictOpDirectBitsRgn = 0x009B;
constexpr uint16_t kPictOpShortComment = 0x00A0;
constexpr uint16_t kPictOpLongComment = 0x00A1;
constexpr uint16_t kPictOpEnd = 0x00FF;
constexpr uint16_t kPictOpHeader = 0x0C00;
constexpr uint16_t kPictOpCompressedQuickTime = 0x8200;
constexpr uint16_t kPictOpUncompressedQuickTime = 0x8201;

// The number of data bytes that still follow the opcode, whose two bytes
// the stream has just passed; whatever the opcode's size fields need is
// read from the stream first (in its byte order: big-endian for a picture
// parser's stream). -1 for an opcode outside the table, a failed read, or
// data that would run past the stream's end; the stream's position is then
// unspecified.
//
// Where the data itself is walked (text, pixel patterns, pixel images), the
// answer includes the pad byte that keeps the next opcode on an even
// position of the stream, so pictures must start at an even position.
int32_t PictOpcodeDataLength(VStream& stream, uint16_t opcode);
