// MD5 message digests as RFC 1321 defines them, for session identifiers,
// archive checksum blocks and the plug-in file digest. One object digests
// one message at a time, fed in chunks of any length split anywhere; the
// 16-byte digest leaves the class as raw bytes only.
#pragma once

#include "framework/core/VObject.h"

// Bytes in a digest.
constexpr int32_t kMD5DigestSize = 16;

class VChecksumMD5 : public VObject {
public:
    VChecksumMD5();

    VChecksumMD5(const VChecksumMD5&) = delete;
    VChecksumMD5& operator=(const VChecksumMD5&) = delete;

    // Starts a new message.
    void Reset();
    // Adds length bytes to the message; a null pointer or a length of 0 or
    // less adds nothing.
    void Update(const void* data, int64_t length);
    // Pads, appends the length and writes the 16 digest bytes to out; the
    // object then starts a new message. Answers out, or null (doing nothing)
    // when out is null.
    uint8_t* Final(uint8_t* out);
    // Reset, Update, Final.
    uint8_t* Digest(const void* data, int64_t length, uint8_t* out);

    // Whether two 16-byte digests are equal; false when either is null.
    static bool SameDigest(const uint8_t* a, const uint8_t* b);

private:
    void Transform(const uint8_t* block);

    uint32_t fBitCount[2];   // low word first, modulo 2^64
    uint32_t fState[4];      // A, B, C, D
    uint8_t fBuffer[64];
};
