// The IFF chunk layer of report documents: a writer that lays chunks out in
// either byte order (this machine's, or big-endian for documents meant for
// a machine of the other order) and a reader that takes both, told by the
// identifier of the outermost group. Every chunk is an identifier, a size
// and the data padded to an even length; a group 'FORM' holds a type and
// sub-chunks. The reader never reads past the chunk or the group it is in.
// Layer: the quick report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kChunkErrNotIff = -4;
constexpr int32_t kChunkErrShort = -8;     // fewer bytes left in the chunk than asked for
constexpr int32_t kChunkErrBad = -9;       // a chunk running past its group, a bad size
constexpr int32_t kChunkErrDepth = -6;     // groups nested too deep

constexpr uint32_t ChunkId(const char (&id)[5])
{
    return uint32_t(uint8_t(id[0])) << 24 | uint32_t(uint8_t(id[1])) << 16 | uint32_t(uint8_t(id[2])) << 8
        | uint32_t(uint8_t(id[3]));
}

class ReportChunkWriter {
public:
    explicit ReportChunkWriter(bool bigEndian) : fBig(bigEndian) {}

    void BeginChunk(uint32_t id);
    void EndChunk();
    void BeginGroup(uint32_t type);   // a 'FORM' of the type
    void EndGroup() { EndChunk(); }
    void WriteByte(uint8_t v) { fBytes.push_back(v); }
    void WriteWord(uint16_t v);
    void WriteLong(uint32_t v);
    void WriteRaw(const uint8_t* data, size_t count) { fBytes.insert(fBytes.end(), data, data + count); }
    // Byte length, character set 0 (Mac Roman), the characters.
    void WriteString(const std::string& mac);
    // Byte length, character set 2, the characters in UTF-16 in the
    // writer's order.
    void WriteUnicodeString(const std::string& mac);
    std::vector<uint8_t>& Bytes() { return fBytes; }

private:
    void Put32At(size_t at, uint32_t v);
    bool fBig;
    std::vector<uint8_t> fBytes;
    std::vector<size_t> fOpen;
};

struct ReportChunk {
    uint32_t id = 0;
    uint32_t type = 0;        // a group's type
    size_t start = 0;         // the data's first byte (a group's: after its type)
    size_t end = 0;           // past the data
    size_t next = 0;          // a group's: where its next sub-chunk starts
    bool IsGroup() const { return id == ChunkId("FORM"); }
};

class ReportChunkReader {
public:
    ReportChunkReader(const uint8_t* data, size_t size) : fData(data), fSize(size) {}

    // The outermost group, its order learnt from its identifier.
    int32_t ReadOuterGroup(size_t at, ReportChunk* group);
    // The next chunk of the group; 1 at the group's end, 0 with a chunk,
    // else an error. The reader is then placed at the chunk's data.
    int32_t NextChunk(ReportChunk& group, ReportChunk* chunk);
    // Reading inside the current chunk.
    void Enter(const ReportChunk& chunk);
    size_t Remaining() const { return fEnd - fPos; }
    int32_t ReadByte(uint8_t* v);
    int32_t ReadWord(uint16_t* v);
    int32_t ReadLong(uint32_t* v);
    int32_t ReadRaw(std::vector<uint8_t>* out, size_t count);
    // A string of any of the three sets, as Mac bytes; another set reads as
    // empty.
    int32_t ReadString(std::string* mac);
    bool OtherOrder() const { return fSwap; }
    size_t Position() const { return fPos; }

private:
    uint32_t Get32(size_t at) const;
    const uint8_t* fData;
    size_t fSize;
    size_t fPos = 0;
    size_t fEnd = 0;
    bool fBig = true;
    bool fSwap = false;
};
