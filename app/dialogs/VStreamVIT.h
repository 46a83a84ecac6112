// The tool-window toolkit's byte stream: a header (a byte-order flag byte,
// a zero byte, the 16-bit version 5) and then values in the writer's own
// byte order (little-endian here). A reader that finds the flag set swaps
// every 16-bit and 32-bit value it reads, the version included. Pascal
// strings are a 16-bit length and the characters; memory blocks a 32-bit
// size and the bytes. Errors come back from every transfer: 0, -1 (a
// write elsewhere than at the end), -39 (the data ended) or -108 (memory
// full). VHandleStreamVIT keeps the bytes in a growable memory handle.
// One thread.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

constexpr int32_t kStreamEndOfData = -39;
constexpr int32_t kStreamMemoryFull = -108;
constexpr int32_t kStreamNotAtEnd = -1;
constexpr int16_t kStreamVersion = 5;

class VStreamVIT {
public:
    VStreamVIT() = default;
    virtual ~VStreamVIT() = default;
    VStreamVIT(const VStreamVIT&) = delete;
    VStreamVIT& operator=(const VStreamVIT&) = delete;

    virtual int32_t ReadBytes(void* buffer, int32_t count) = 0;
    virtual int32_t WriteBytes(const void* data, int32_t count) = 0;
    virtual int32_t GetStatus() { return 0; }
    virtual int32_t ReadHeader();
    virtual int32_t WriteHeader();
    virtual int32_t EndReading() { return 0; }
    virtual int32_t EndWriting() { return 0; }
    // The bytes left to read; -1 when the stream cannot tell.
    virtual int32_t Remaining() const { return -1; }

    int32_t PutByte(uint8_t value);
    int32_t GetByte(uint8_t* value);
    int32_t PutWord(int16_t value);
    int32_t GetWord(int16_t* value);
    int32_t PutLong(int32_t value);
    int32_t GetLong(int32_t* value);
    int32_t PutRect(const Rect& rect);
    int32_t GetRect(Rect* rect);
    // A Pascal string (length byte first).
    int32_t PutPString(const unsigned char* text);
    // At most maximum characters into out (its length byte set); the
    // characters of a longer stored string beyond the maximum are skipped,
    // so that the values after it are read where they lie.
    int32_t GetPString(unsigned char* out, int16_t maximum);
    // The handle's size (0 for null) and its bytes.
    int32_t PutHandle(Handle handle);
    // A new handle of the stored size (empty for 0) with its bytes; a size
    // below 0, or beyond the bytes the stream still holds, is refused
    // without allocating (out stays null).
    int32_t GetHandle(Handle* out);

    int32_t LastError() const { return fLastError; }
    int32_t LastCount() const { return fLastCount; }
    int32_t Position() const { return fPosition; }
    int16_t Version() const { return fVersion; }
    bool Swapped() const { return fSwap; }

protected:
    int32_t fLastError = 0;
    int32_t fLastCount = 0;
    int32_t fPosition = 0;
    int16_t fVersion = kStreamVersion;
    bool fSwap = false;
};

// The stream over a memory handle: reading from the position, writing only
// at the end of the data. The stream owns a handle it made; a handle given
// to it stays the caller's.
class VHandleStreamVIT : public VStreamVIT {
public:
    // An empty stream of its own to write into.
    VHandleStreamVIT();
    // Over the caller's handle (read from the start).
    explicit VHandleStreamVIT(Handle data);
    ~VHandleStreamVIT() override;

    int32_t ReadBytes(void* buffer, int32_t count) override;
    int32_t WriteBytes(const void* data, int32_t count) override;
    int32_t Remaining() const override;

    Handle Data() const { return fData; }
    // Hands the stream's own handle to the caller (null for a caller's).
    Handle Detach();

private:
    Handle fData = nullptr;
    bool fOwned = false;
};
