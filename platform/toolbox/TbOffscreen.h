// Offscreen graphics worlds of the toolbox layer and the bit copies between
// pixel maps (CopyBits). A world is a port with a pixel map of its own,
// created, made current, locked and disposed by its owner; the pixel map's
// bytes stay put for the world's life (locking only counts).
//
// Pixel maps (TbPixMap): rows of rowBytes bytes (the low 14 bits of the
// field; bit 15 set marks a pixel map, clear a one-bit bit map), pixel
// (h, v) at row v - bounds.top and column h - bounds.left. Depths: 1 bit
// (1 = black, most significant bit first), 2, 4 and 8 bits indexing the
// colour table (entries 0xFFRRGGBB; without one the layer's default table
// for the depth), and 32 bits holding a host-order 0xAARRGGBB value, the
// layout the native drawing layer uses (worlds need no conversion).
// Worlds are made at depths 1, 8 and 32 (0 meaning 32).
//
// Copies (TbCopyBits): the source rectangle is scaled to the destination
// rectangle by nearest pixel (column k of a destination width n takes
// source column (2k + 1) * m / (2n) of a width m), only pixels inside both
// maps' bounds, the mask region (when given, destination coordinates) and,
// when the destination is the current port's pixel map, the port's clip are
// written. Modes, with the colours of the current port (TbPortColor.h):
// - a one-bit bit map (row bytes without the flag) colours its black pixels with the fore colour and its
//   white ones with the back colour in srcCopy and notSrcCopy; in srcOr
//   black pixels paint the fore colour, in srcBic the back colour, in srcXor
//   they invert the destination, white pixels leaving it alone (the not
//   modes swap black and white of the source);
// - a deeper source combines its colour bits c with the destination d as
//   QuickDraw does where black is all ones: srcCopy c, srcOr c & d,
//   srcXor ~(c ^ d), srcBic d | ~c, and the not modes with ~c for c;
// - transparent (36) copies the source pixels that differ from the back
//   colour; the dither flag (64) is ignored; other modes copy as srcCopy.
// A destination of 8 bits takes the nearest table entry, of 1 bit black
// where the components sum below 384.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

struct TbPixMap {
    Ptr baseAddr;
    int16_t rowBytes;
    Rect bounds;
    int16_t pixelSize;             // 1, 2, 4, 8 or 32
    const uint32_t* table;         // colour entries for indexed depths, or null
    int16_t tableCount;
};

constexpr int16_t kTbPixMapFlag = int16_t(0x8000);
constexpr int16_t kTbRowBytesMask = 0x3FFF;

// Transfer modes.
constexpr int16_t kTbSrcCopy = 0;
constexpr int16_t kTbSrcOr = 1;
constexpr int16_t kTbSrcXor = 2;
constexpr int16_t kTbSrcBic = 3;
constexpr int16_t kTbNotSrcCopy = 4;
constexpr int16_t kTbNotSrcOr = 5;
constexpr int16_t kTbNotSrcXor = 6;
constexpr int16_t kTbNotSrcBic = 7;
constexpr int16_t kTbTransparent = 36;
constexpr int16_t kTbDitherCopy = 64;

struct TbGWorld;
using GWorldPtr = TbGWorld*;
struct TbGDevice;
using GDHandle = TbGDevice*;

// Errors of the world operations.
constexpr OSErr kTbBadDepthErr = kTbParamErr;   // a depth other than 0, 1, 8, 32
constexpr OSErr kTbBadRectErr = -57;            // an empty or oversized rectangle

// A world of the rectangle's size (pixels white, the port's rectangle the
// given one, colours black on white); the current port is not changed.
OSErr TbNewGWorld(GWorldPtr* world, int16_t depth, const Rect& bounds, uint32_t flags);
// The current port becomes null when it was the world's.
void TbDisposeGWorld(GWorldPtr world);
// The world's port, for TbSetGWorld and the port operations.
GrafPtr TbGWorldPort(GWorldPtr world);
// The world's pixel map; null for null.
TbPixMap* TbGetGWorldPixMap(GWorldPtr world);
// Always succeed on a world's map (its pixels never move); false for null.
bool TbLockPixels(TbPixMap* pixMap);
void TbUnlockPixels(TbPixMap* pixMap);

// The current port and device: set together, read together.
void TbSetGWorld(GrafPtr port, GDHandle device);
void TbGetGWorld(GrafPtr* port, GDHandle* device);

// kTbParamErr for null maps or bad depths or row bytes too short for the
// bounds; an empty rectangle copies nothing.
OSErr TbCopyBits(const TbPixMap* source, TbPixMap* destination, const Rect& sourceRect, const Rect& destinationRect,
    int16_t mode, RgnHandle mask);
