// The 10-byte stored form of reals: the 80-bit extended format, most
// significant byte first (sign and 15-bit exponent, then the 64-bit mantissa
// with its explicit integer bit). Every double, NaN payloads included,
// survives a round trip unchanged; stored values a double cannot hold are
// rounded to nearest (ties to even), overflowing to infinity.
#pragma once

#include <cstdint>

constexpr int32_t kExtended80Size = 10;

// Writes value in the stored form into the 10 bytes at stored.
void DoubleToExtended80(double value, void* stored);
// Reads the 10 bytes at stored as a double into *value.
void Extended80ToDouble(const void* stored, double* value);
