// Byte-order conversion of the served structure's resources by type, in
// both directions, in place. Counts inside the data are read in host order
// per direction; no item at or past the end of the data is touched: a layout
// that runs out sets the shared conversion-overrun flag (gSwapOverrun) and
// stops there. Unknown types are left alone.
#pragma once

#include <cstdint>

// Converts size bytes at data from the other order into host order. Nothing
// is done (true) when swapNeeded is false. False for a type this converter
// does not know.
bool SwapStructureResourceIn(bool swapNeeded, uint32_t type, int32_t size, void* data);
// From host order into the other order.
bool SwapStructureResourceOut(bool swapNeeded, uint32_t type, int32_t size, void* data);

// Converts one chunk of method code (a 16-byte line header, then its
// tokens) in place, in (true) or out of host order. False, with the overrun
// flag set, when the chunk ends before its header or tokens do.
bool SwapMethodChunk(bool in, int32_t size, void* data);

// What the converter needs of the subsystems above it. Unset, 'SYNT' stays
// unconverted and the users-and-passwords resource is taken as unscrambled
// (no key).
struct StructureConversionHooks {
    // The application shell's per-type converter (direction non-zero: in).
    bool (*swapShellResource)(int16_t direction, uint32_t type, int32_t size, void* data, void* context);
    // The structure layer's key of the users-and-passwords resource: copies
    // a Pascal string into key (256 bytes); empty for none.
    void (*getPasswordKey)(unsigned char* key, void* context);
    void* context;
};
void SetStructureConversionHooks(const StructureConversionHooks& hooks);

// XORs byte i of the buffer with key character (i modulo key length) + 1;
// nothing for an empty key. Applying it twice restores the data.
void ScrambleWithKeyString(void* buffer, int32_t length, const unsigned char* key);
