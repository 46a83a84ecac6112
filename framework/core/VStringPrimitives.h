// Plain primitives over zero-terminated strings (bytes up to a zero byte),
// zero-terminated UTF-16 strings and Pascal strings (a length byte and that
// many bytes), used by the string classes and across the program. Sizes
// count the destination's bytes, length byte or zero included; nothing is
// written past them. Null arguments do nothing and count as empty.
#pragma once

#include <cstdint>

// Bytes before the zero.
int32_t CStringLength(const char* text);
// Units before the zero unit.
int32_t UniCStringLength(const uint16_t* text);
// Copies the bytes and the zero.
void CopyCString(const char* source, char* destination);
// out gets length count and count bytes from source + offset.
void ExtractToPString(unsigned char* out, const void* source, int16_t offset, uint16_t count);
// Nothing when size <= 0; else min(source length, size - 1) bytes.
void CopyPStringMax(const unsigned char* source, unsigned char* out, int16_t size);
// At most size - 1 bytes of the zero-terminated text.
void CStringToPStringMax(const char* text, unsigned char* out, int16_t size);
// min(length + 1, size) - 1 bytes and a zero.
void PStringToCStringMax(const unsigned char* text, char* out, int16_t size);
