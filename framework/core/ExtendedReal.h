// The 10-byte stored form of reals: the 80-bit extended value (sign, 15-bit
// exponent, 64-bit mantissa with its explicit integer bit) as five 16-bit
// words, the least significant mantissa word first and the sign-and-exponent
// word last, each word most significant byte first. Records, code blocks,
// query lines, arrays and request payloads all hold reals in this one form.
// Every double, NaN payloads included, survives a round trip unchanged;
// stored values a double cannot hold are rounded to nearest (ties to even),
// overflowing to infinity.
#pragma once

#include <cstdint>

constexpr int32_t kExtended80Size = 10;

// Writes value in the stored form into the 10 bytes at stored.
void DoubleToExtended80(double value, void* stored);
// Reads the 10 bytes at stored as a double into *value.
void Extended80ToDouble(const void* stored, double* value);

// The same value laid out big-endian as a whole (the sign-and-exponent word
// first, then the mantissa, most significant byte first): the layout of the
// byte-order conversions, not of stored data.
void DoubleToExtended80BigEndian(double value, void* out);
void Extended80BigEndianToDouble(const void* in, double* value);
