// The tool-window toolkit's byte stream: a 4-byte header (byte-order flag,
// 0, 16-bit version) and then 16- and 32-bit values, rectangles, strings and
// memory blocks. This program writes little-endian with the flag 0; a reader
// seeing a non-zero flag takes every 16- and 32-bit value (the version
// included) as big-endian. Every operation answers the error of its last
// transfer: 0, kStreamVITNotAtEnd, kStreamVITEndOfData or kTbMemFullErr. A
// typed read stores its result only when it succeeds.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbPort.h"

// Errors of the byte transfers besides kTbMemFullErr (the data cannot grow).
constexpr int16_t kStreamVITNotAtEnd = -1;      // a write away from the end of the data
constexpr int16_t kStreamVITEndOfData = -39;    // a read ran past the end

// The version this program writes into the header.
constexpr int16_t kStreamVITVersion = 5;

class VStreamVIT : public VObject {
public:
    VStreamVIT() = default;

    VStreamVIT(const VStreamVIT&) = delete;
    VStreamVIT& operator=(const VStreamVIT&) = delete;

    // Byte transfers at the position; each sets the last error and count
    // and moves the position by the bytes moved.
    [[nodiscard]] virtual int16_t ReadBytes(void* buffer, int32_t count) = 0;
    [[nodiscard]] virtual int16_t WriteBytes(const void* data, int32_t count) = 0;
    virtual int32_t GetStatus();
    // Reads the header into the swap flag and the version.
    [[nodiscard]] virtual int16_t ReadHeader();
    // Clears the swap flag and writes the header.
    [[nodiscard]] virtual int16_t WriteHeader();
    [[nodiscard]] virtual int16_t EndReading();
    [[nodiscard]] virtual int16_t EndWriting();

    [[nodiscard]] int16_t PutByte(uint8_t value);
    [[nodiscard]] int16_t GetByte(uint8_t* out);
    [[nodiscard]] int16_t PutWord(int16_t value);
    [[nodiscard]] int16_t GetWord(int16_t* out);
    [[nodiscard]] int16_t PutLong(int32_t value);
    [[nodiscard]] int16_t GetLong(int32_t* out);
    // Four 16-bit values: top, left, bottom, right.
    [[nodiscard]] int16_t PutRect(const Rect& rect);
    [[nodiscard]] int16_t GetRect(Rect* out);
    // A 16-bit length, then the characters.
    [[nodiscard]] int16_t PutPString(const unsigned char* string);
    // Reads at most maximum (at most 255) characters into out; the characters
    // of a longer stored string beyond them are skipped, so that the next
    // value is read from its own place.
    [[nodiscard]] int16_t GetPString(unsigned char* out, int16_t maximum);
    // A 32-bit size (0 for null), then the bytes.
    [[nodiscard]] int16_t PutHandle(Handle h);
    // *out becomes a new handle of the stored bytes (an empty one for size
    // 0), or null on failure.
    [[nodiscard]] int16_t GetHandle(Handle* out);

    int16_t LastError() const { return fLastError; }
    int32_t LastCount() const { return fLastCount; }
    int32_t Position() const { return fPosition; }
    int16_t Version() const { return fVersion; }
    void SetVersion(int16_t version) { fVersion = version; }
    bool IsSwapped() const { return fSwapFlag != 0; }

protected:
    void SetTransfer(int16_t error, int32_t count);
    void SetPosition(int32_t position) { fPosition = position; }
    // Bytes left to read, -1 when the stream cannot tell.
    virtual int32_t Remaining() const;

private:
    [[nodiscard]] int16_t ReadNumber(void* out, int32_t size);
    [[nodiscard]] int16_t WriteNumber(uint32_t value, int32_t size);

    int16_t fLastError = 0;
    int32_t fLastCount = 0;
    int32_t fPosition = 0;
    int16_t fVersion = kStreamVITVersion;
    uint8_t fSwapFlag = 0;
};
