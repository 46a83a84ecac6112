// Reading and writing request payloads and replies field by field in the
// connection's wire order, for the client and the server alike. The reader
// never reads past the end it was given: a field that does not fit fails and
// leaves the position where it was.
#pragma once

#include <cstdint>
#include <vector>

class WireReader {
public:
    // swap: the wire order differs from this machine's.
    WireReader(const uint8_t* data, int32_t length, bool swap);

    bool GetS16(int16_t* out);
    bool GetU16(uint16_t* out);
    bool GetS32(int32_t* out);
    bool GetU32(uint32_t* out);
    bool GetU8(uint8_t* out);
    bool GetBytes(void* out, int32_t count);
    bool Skip(int32_t count);

    const uint8_t* Position() const { return fData + fPosition; }
    int32_t Remaining() const { return fLength - fPosition; }
    bool Swaps() const { return fSwap; }

private:
    const uint8_t* fData;
    int32_t fLength;
    int32_t fPosition = 0;
    bool fSwap;
};

class WireWriter {
public:
    explicit WireWriter(bool swap);

    void PutS16(int16_t value);
    void PutU16(uint16_t value);
    void PutS32(int32_t value);
    void PutU32(uint32_t value);
    void PutU8(uint8_t value);
    void PutBytes(const void* data, int32_t count);
    // Rewrites a 32-bit field written earlier at offset.
    void PatchU32(int32_t offset, uint32_t value);

    int32_t Size() const { return int32_t(fBytes.size()); }
    bool Swaps() const { return fSwap; }
    std::vector<uint8_t>& Bytes() { return fBytes; }

private:
    std::vector<uint8_t> fBytes;
    bool fSwap;
};
