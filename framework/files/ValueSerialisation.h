// Value cells and variable descriptors in byte buffers: a cell is written as
// its type byte followed by data that depends on the type (16- and 32-bit
// numbers by the buffer's swap flag, reals as 10-byte extended values); a
// variable descriptor as its 46 bytes with three (or, while compiled code is
// active, four) 32-bit fields byte-reversed by the swap flag. Reading checks
// every count and length against the bytes that remain before allocating,
// and on any error leaves the cell undefined (ClearValue) with the buffer's
// error set.
#pragma once

#include <cstdint>

struct ByteBuffer;
struct ValueCell;

constexpr int32_t kVariableDescriptorSize = 46;

// Appends the cell (its storage is not changed). An array of cells cannot be
// written: the type byte goes out, then kTbMemFullErr.
[[nodiscard]] int16_t BufferPutTypedValue(ByteBuffer* buffer, const ValueCell* cell);
// Reads a cell written by BufferPutTypedValue into a cell that owns nothing
// (its previous contents are overwritten, not released).
[[nodiscard]] int16_t BufferReadTypedValue(ByteBuffer* buffer, ValueCell* cell);
// Appends the 46-byte descriptor and then, when cell is given and all went
// well, the cell. While compiled code is active a descriptor holding an
// absolute variable address is first made relative, in place.
[[nodiscard]] int16_t BufferPutDescriptor(ByteBuffer* buffer, uint8_t* descriptor, const ValueCell* cell);
[[nodiscard]] int16_t BufferReadDescriptor(ByteBuffer* buffer, uint8_t* descriptor, ValueCell* cell);
