// Conversions between Pascal strings (a length byte, then up to 255 bytes)
// and zero-terminated strings. A Pascal result never holds more than 255
// characters: longer input is cut.
#pragma once

#include <cstdint>

// The Pascal string in buffer becomes a zero-terminated string in place.
void PStrToCStrInPlace(unsigned char* buffer);
// The zero-terminated string in buffer becomes a Pascal string in place;
// answers buffer (null for null).
unsigned char* CStrToPStrInPlace(char* buffer);
// Copies the characters of string into buffer and terminates them; nothing
// with a null buffer. buffer holds at least length + 1 bytes.
void PStrToCStr(const unsigned char* string, char* buffer);
// count bytes become the characters of out (a 256-byte buffer).
void PStrFromBytes(const void* bytes, int32_t count, unsigned char* out);
// The same with the count last; a count whose low 16 bits are 0 or negative
// gives the empty string.
void MakePascalString(const void* bytes, unsigned char* out, int32_t count);
// Copies the characters of string without the length byte.
void PascalChars(const unsigned char* string, void* out);
// True when both hold the same characters.
bool CStrEqualsPStr(const char* cString, const unsigned char* pString);
