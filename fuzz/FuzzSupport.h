// What every fuzz target shares: the framework's globals brought up once per
// process as the program does at start-up, a private scratch folder removed
// at exit, and reading the fuzz input as a sequence of small fields without
// ever reading past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Creates gMemoryMgr (once); every target calls it first.
void FuzzInitFramework();

// A path inside this process's scratch folder (made on first use, removed
// with everything in it when the process exits).
std::string FuzzScratchPath(const char* name);
// Replaces the file at path with the bytes; false when it cannot be written.
bool FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size);

// Takes fields off the front of the fuzz input; past the end every field
// reads as zero and Remaining() stays 0.
class FuzzReader {
public:
    FuzzReader(const uint8_t* data, size_t size) : fData(data), fSize(size) {}

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    // Up to count bytes (fewer at the end); the pointer stays valid as the input.
    const uint8_t* Bytes(size_t count, size_t* got);
    size_t Remaining() const { return fSize - fPos; }
    const uint8_t* Rest() const { return fData + fPos; }

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fPos = 0;
};
