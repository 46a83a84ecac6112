// Conversion of stored and transmitted structures between the host's byte
// order and the other one: by numbered description (ByteSwapDescription.h)
// and, for the framework's own resource types, by type. Conversions work in
// place on the caller's buffer and never touch a byte at or past the end they
// are given: an item that does not fit before the end is left as it is, the
// conversion stops there, and the shared conversion-overrun flag is set.
// Conversions must not be interleaved: the walk state is process-wide.
#pragma once

#include <cstdint>

// The shared conversion-overrun flag: 1 when the last conversion needed more
// bytes than it was given. Each converter clears it when it starts.
extern uint8_t gSwapOverrun;

// Results of the description converter.
constexpr int16_t kSwapErrOverrun = -193;          // the description reached past the end
constexpr int16_t kSwapErrNoDescription = -192;    // no description with that number or name
constexpr int16_t kSwapErrBadArgument = -50;       // no data, or a length below -1

// The file swap flag that says the data are already in host order.
constexpr int16_t kSwapAlreadyHostOrder = -1;
// The length that means "unbounded".
constexpr int32_t kSwapUnbounded = -1;

// Converts data of the other byte order into host order by description
// number. Nothing is done for the file swap flag -1 or description 0 (result
// 0); a number that names no description gives kSwapErrNoDescription and the
// data unchanged. consumed (may be null) receives the bytes the description
// covered, 0 when nothing was done. With a bound (length not -1), the result
// is kSwapErrOverrun when the description reached past data + length; the
// bytes before the bound are converted.
[[nodiscard]] int16_t SwapResourceIn(int32_t number, void* data, int16_t fileSwapFlag, int32_t* consumed,
    int32_t length);
// The same from host order into the other order.
[[nodiscard]] int16_t SwapResourceOut(int32_t number, void* data, int16_t fileSwapFlag, int32_t* consumed,
    int32_t length);
// The same by description name (a Pascal string). An overrun sets the flag
// but answers 0; an unknown name answers kSwapErrNoDescription.
[[nodiscard]] int16_t SwapResourceInByName(const unsigned char* name, void* data, int16_t fileSwapFlag,
    int32_t length);
[[nodiscard]] int16_t SwapResourceOutByName(const unsigned char* name, void* data, int16_t fileSwapFlag,
    int32_t length);

// Converts a framework resource (types 'BLFI', 'FGET', 'FMAP', ... 'DOCK') of
// size bytes; direction non-zero is in, zero is out. True for the types it
// knows, which it converted; any other type is left as it is with false.
bool SwapFrameworkResource(int16_t direction, uint32_t type, int32_t size, void* data);
