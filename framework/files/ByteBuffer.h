// Byte buffers: a record around a memory handle that grows as bytes are
// appended (to twice its capacity plus the bytes, in 4096-byte units, cut
// to what a 32-bit size holds) and is read back with a cursor. With the swap flag set, 16- and 32-bit values
// are byte-reversed as they pass. The error word is sticky: after a failed
// growth (the memory error) or a read past the used size (-1) every further
// operation does nothing and answers the error. Reads never go past the used
// size or the handle's real size.
#pragma once

#include "platform/toolbox/TbTypes.h"

// The error of a read past the used size.
constexpr int16_t kBufferErrReadPast = -1;
// Capacities grow in whole multiples of this.
constexpr int32_t kBufferGrowUnit = 4096;
// The largest multiple of the unit a 32-bit size holds; a buffer grows past
// it only to exactly the bytes it must hold.
constexpr int32_t kBufferMaxCapacity = INT32_MAX / kBufferGrowUnit * kBufferGrowUnit;

struct ByteBuffer {
    Handle handle;
    int32_t capacity;     // allocated size of the handle
    int32_t used;         // bytes written so far
    int32_t readPos;      // next byte to read
    uint8_t swap;         // reverse 16- and 32-bit values
    uint8_t alert;        // allocations may show the out-of-memory alert
    int16_t error;        // sticky error, 0 while all went well
};

// --- set-up and access ---

// A new 4096-byte handle (capacity 0 when it could not be had); the error is
// the memory error of that allocation.
void BufferInit(ByteBuffer* buffer, bool swap, bool alert);
// Wraps a handle (null allowed): capacity and used its size, alert set.
void BufferInitOnHandle(ByteBuffer* buffer, bool swap, Handle h);
// Wraps a handle with the given used size (kept within the handle's size);
// answers 0.
[[nodiscard]] int16_t BufferInitWithSize(ByteBuffer* buffer, bool swap, Handle h, int32_t used);
// Wraps a handle with capacity and used its size and reads from position
// (kept within 0 .. used).
void BufferInitAtPos(ByteBuffer* buffer, bool swap, Handle h, int32_t readPos);
int32_t BufferGetSize(const ByteBuffer* buffer);
// The capacity a buffer grows to so that n more bytes fit after used (by
// appending, or by reserving when reserving is set), at least used + n;
// -1 when used + n passes the 32-bit range.
int32_t BufferGrownCapacity(int32_t capacity, int32_t used, int32_t n, bool reserving);
int32_t BufferGetReadPos(const ByteBuffer* buffer);
void BufferSetSwap(ByteBuffer* buffer, bool swap);
// Locks the handle and answers the bytes; null without a handle.
void* BufferLock(ByteBuffer* buffer);
// Cuts the handle to the used size; the handle stays the buffer's.
Handle BufferTrim(ByteBuffer* buffer);
// Disposes the handle and clears the record.
void BufferDispose(ByteBuffer* buffer);

// --- writing (each answers the error) ---

// Appends n bytes; without a handle nothing is stored and 0 answered.
[[nodiscard]] int16_t BufferAppend(ByteBuffer* buffer, const void* data, int32_t n);
// Makes room for n more bytes; false while the error is set or when the
// growth failed.
bool BufferReserve(ByteBuffer* buffer, int32_t n);
[[nodiscard]] int16_t BufferPutByte(ByteBuffer* buffer, uint8_t value);
[[nodiscard]] int16_t BufferPutWord(ByteBuffer* buffer, int16_t value);
[[nodiscard]] int16_t BufferPutLong(ByteBuffer* buffer, int32_t value);
// The text's bytes without the terminator; nothing for null or empty.
[[nodiscard]] int16_t BufferPutCString(ByteBuffer* buffer, const char* text);
// Length byte and characters.
[[nodiscard]] int16_t BufferAppendPString(ByteBuffer* buffer, const unsigned char* text);
// The 16 bytes after the record's first 2, as 16-bit items reversed when
// swap is set (the record itself is not changed).
[[nodiscard]] int16_t BufferPutReversed16(ByteBuffer* buffer, const void* record);
// n bytes; with swap set, the copy in the buffer is converted into the
// other byte order by the numbered description.
[[nodiscard]] int16_t BufferPutResource(ByteBuffer* buffer, const void* data, int32_t n, int32_t description);

// --- reading (each answers the error) ---

// n bytes at the read position; kBufferErrReadPast, copying nothing, when
// fewer remain.
[[nodiscard]] int16_t BufferRead(ByteBuffer* buffer, void* destination, int32_t n);
// A length byte, then that many characters (destination holds 256 bytes);
// on failure the length byte read stays.
[[nodiscard]] int16_t BufferReadPString(ByteBuffer* buffer, unsigned char* destination);
// The value, or 0 on error; *error (may be null) receives the error.
int16_t BufferReadWord(ByteBuffer* buffer, int16_t* error);
int32_t BufferReadLong(ByteBuffer* buffer, int16_t* error);
// n bytes, converted into host order by the numbered description when swap
// is set.
[[nodiscard]] int16_t BufferReadResource(ByteBuffer* buffer, void* destination, int32_t n, int32_t description);

// --- hexadecimal ---

// The byte of two hexadecimal digits (0-9, A-F, a-f); other characters
// give meaningless values.
uint8_t HexPairToByte(const char* pair);
// Two upper-case hexadecimal digits as a Pascal string (out holds 3 bytes).
void ByteToHexPString(uint8_t value, unsigned char* out);
