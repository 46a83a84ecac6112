// The QuickDraw picture player: draws a picture of version 1 (one-byte
// opcodes) or version 2 (16-bit opcodes on even positions, with its header
// opcode) onto a device context, its frame mapped onto a destination
// rectangle. Every opcode family is drawn: lines, rectangles, rounded
// rectangles, ovals, arcs, polygons and regions in the five verbs (frame,
// paint, erase, invert, fill) with their "same shape" forms; text with its
// font, face, size, mode and offsets; bit maps and pixel maps (indexed,
// 16 and 32 bits direct, plain or PackBits-packed) with their transfer
// modes and mask regions; the clip region; pen size, mode and patterns;
// pixel patterns (their one-bit form, or the colour of an RGB pattern);
// old-style and RGB colours; comments; the origin. Reserved opcodes are
// passed over by their published lengths.
//
// Coordinates: a picture point (x, y) becomes destination.left + (x -
// frame.left) * destination width / frame width, rounded down, y alike
// (the frame of an extended version-2 header is its source rectangle). A
// frame or destination without width or height draws nothing.
//
// The picture is outside data: every size, count and length it announces
// is checked against the bytes present before anything is allocated or
// copied, and an opcode that fails the checks ends the playback with what
// was drawn so far. Nothing is drawn outside the destination rectangle or
// the device context's clip, which is as it was afterwards.
#pragma once

#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

constexpr int16_t kPictPlayNoErr = 0;
constexpr int16_t kPictPlayNoMemory = 100;
// A damaged picture: a header that is no picture, or an opcode whose data
// runs past the bytes or describes nothing drawable.
constexpr int16_t kPictPlayDamaged = 600;

struct PictPlayReport {
    int32_t opcodes = 0;        // opcodes read, the end opcode included
    int32_t comments = 0;       // short and long comments met
    bool reachedEnd = false;    // the end opcode was read
};

// The picture's frame (top, left, bottom, right of its header, or of the
// source rectangle of an extended version-2 header); false when the bytes
// hold no picture header. machineOrderHeader: the first five words are in
// the machine's byte order (a picture in a toolbox handle), else
// big-endian (a picture on a stream or in a file without its 512 bytes).
bool ReadPictFrame(const uint8_t* bytes, uint32_t size, bool machineOrderHeader, Rect* frame);

// Plays the picture onto the device context.
int16_t PlayPicture(const uint8_t* bytes, uint32_t size, bool machineOrderHeader, NativeDCRef dc,
    const NativeRegionRect& destination, PictPlayReport* report = nullptr);

// The picture of a toolbox handle (header words in the machine's order).
int16_t PlayPictHandle(Handle picture, NativeDCRef dc, const NativeRegionRect& destination,
    PictPlayReport* report = nullptr);
