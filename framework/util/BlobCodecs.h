// The compressed BLOB container and its two codecs, kept in the utility
// layer so that the command library and the backup archives share them.
//
// A compressed BLOB (every number big-endian):
//   0  'RaVa'   4  method 'LZSS' (1) or 'LZ3a' (2)   8  u32 expanded size
//   then one chunk per 32000 expanded bytes (the last holds the remainder,
//   none for a remainder of 0), each a 16-byte header
//     u32 stored length n, u32 checksum of the expanded bytes,
//     u32 checksum of the stored bytes when compressed (else 0),
//     u32 1 when compressed (else 0)
//   and the n stored bytes.
// Method 1 is LZSS with static Huffman codes in the bit stream of LHA's
// -lh5- method (8192-byte window); method 2 is LZRW3-A. A chunk is kept
// compressed only when its coded bytes and header are no larger than the
// expanded bytes. Everything here works on byte vectors and reads untrusted
// bytes: a damaged container gives an error code, never a read outside.
// The whole-BLOB routines build the new container beside the old one and
// swap them only when every chunk went well: the BLOB commands hand in a
// copy of the value and store it back on success, so a damaged container or
// a full memory leaves the BLOB as it was (working inside the BLOB's own
// bytes would save that copy but lose the BLOB half-way on damage).
#pragma once

#include <cstdint>
#include <vector>

using BlobBytes = std::vector<uint8_t>;

constexpr int32_t kBlobMethodLzss = 1;
constexpr int32_t kBlobMethodLz3a = 2;
constexpr int32_t kBlobChunkSize = 32000;
constexpr int32_t kBlobHeaderSize = 12;
constexpr int32_t kBlobChunkHeaderSize = 16;
// The smallest BLOB that is compressed.
constexpr int32_t kBlobMinimumToCompress = 255;

// Codes of the whole-BLOB routines.
constexpr int32_t kBlobNotCompressed = -1;    // too short or no magic
constexpr int32_t kBlobUnknownMethod = -2;
constexpr int32_t kBlobStoredChecksum = -3;   // the stored bytes are damaged
constexpr int32_t kBlobExpandedMismatch = -4; // wrong length or checksum after decoding
constexpr int32_t kBlobTooSmall = -5;
constexpr int32_t kBlobAlreadyCompressed = -6;
constexpr int32_t kBlobMemoryFull = -108;

// The checksum of the format: whole big-endian 32-bit groups, then the 0 to
// 3 bytes left, each XORed in and the sum rotated left by one bit.
uint32_t BlobChecksum(uint32_t start, const uint8_t* bytes, int64_t length);

// Compresses the BLOB in place; the new size, or kBlobTooSmall,
// kBlobAlreadyCompressed or kBlobMemoryFull (the bytes unchanged then).
// A method other than 1 or 2 counts as 1.
int64_t CompressBlobBytes(BlobBytes& bytes, int32_t method);
// Expands a compressed BLOB in place; the expanded size, or one of
// kBlobNotCompressed .. kBlobExpandedMismatch or kBlobMemoryFull. After an
// error the bytes are unchanged. A codec that cannot get its memory gives
// kBlobMemoryFull, not the damage code: the bytes are sound, only the
// memory is short. A chunk stored as it was must hold exactly the chunk's
// expanded length (else kBlobExpandedMismatch), so a lying length cannot
// shift every later chunk.
int64_t ExpandBlobBytes(BlobBytes& bytes);

// What a BLOB says of itself: method 0 (not compressed: fewer than 29 bytes,
// no magic, or an unknown method), 1 or 2; the expanded size (the header's
// when the magic is there, else the current size).
struct BlobDescription {
    int32_t method = 0;
    int64_t expandedSize = 0;
    int64_t currentSize = 0;
};
BlobDescription DescribeBlob(const BlobBytes& bytes);

// --- the codecs, one chunk at a time ---
// Each answers the bytes produced, or a negative code. The compressors
// write into out (resized); the expanders produce exactly `expected` bytes
// or fail with kBlobExpandedMismatch.
int32_t Lz3aCompressMemory(const uint8_t* source, int32_t length, BlobBytes& out);
int32_t Lz3aExpandMemory(const uint8_t* source, int32_t length, int32_t expected, BlobBytes& out);
int32_t LhCompressMemory(const uint8_t* source, int32_t length, BlobBytes& out);
int32_t LhExpandMemory(const uint8_t* source, int32_t length, int32_t expected, BlobBytes& out);
