// The reading rules that the memory streams (VHandleStream, VPtrStream)
// share: a block of size bytes read from a position that may lie past its
// end. Nothing here reads outside data[0, size); the callers keep the
// stream's error word with what these answer.
#pragma once

#include <cstdint>

// Copies up to *count bytes of data[*pos, size) into buffer and advances
// *pos past them; *count becomes the bytes copied. Answers 200 (the end of
// the data) when fewer bytes were left than asked (none when data is null or
// *pos lies past size), else 0.
[[nodiscard]] int16_t ReadBytesAt(const char* data, uint32_t size, uint32_t* pos, void* buffer, uint32_t* count);

// The position GetPos reports: -1 when the stream is closed or its error
// word is above 200.
int32_t ReportedStreamPos(bool open, int16_t error, uint32_t pos);

// The position moved by delta, never below 0.
uint32_t OffsetStreamPos(uint32_t pos, int32_t delta);

// The finds: 0 when the stream is closed or its error word is not 0; else
// the offset of the first match of the pattern (compared byte for byte) in
// data[pos, size) plus 1, or 0.
uint32_t FindInStreamBytes(bool open, int16_t error, const char* data, uint32_t pos, uint32_t size,
    const void* pattern, uint32_t length);
