/*
 * Builds and walks nested chunks in a byte buffer. The writer keeps a stack of the chunks still
 * open and fills in each size when its chunk is closed, so begins and ends must pair up, innermost
 * first. The reader needs ReadOuterGroup first, which settles the byte order; NextChunk then steps
 * through a group and sets the window that the Read methods stay within. The place reached in a
 * group is kept in its ReportChunk, so walking a sub-group does not disturb its parent.
 */
#include "report/ReportChunks.h"

#include "report/ReportText.h"

#include "framework/core/VAnsiText.h"
#include "framework/core/StringConversions.h"
#include "framework/core/VText.h"

#include <bit>

namespace {

constexpr bool kHostBig = std::endian::native == std::endian::big;

} // namespace

// --- writing ---

void ReportChunkWriter::Put32At(size_t at, uint32_t v)
{
    // Overwrites four bytes that must already exist. 0x01020304 becomes 01 02 03 04 in big-endian
    // order and 04 03 02 01 in the other.
    for (int i = 0; i < 4; ++i)
        fBytes[at + size_t(i)] = uint8_t(fBig ? v >> (24 - 8 * i) : v >> (8 * i));
}

void ReportChunkWriter::WriteWord(uint16_t v)
{
    if (fBig) {
        fBytes.push_back(uint8_t(v >> 8));
        fBytes.push_back(uint8_t(v));
    } else {
        fBytes.push_back(uint8_t(v));
        fBytes.push_back(uint8_t(v >> 8));
    }
}

void ReportChunkWriter::WriteLong(uint32_t v)
{
    const size_t at = fBytes.size();
    fBytes.resize(at + 4);
    Put32At(at, v);
}

void ReportChunkWriter::BeginChunk(uint32_t id)
{
    WriteLong(id);
    // Remembers where the size goes as an offset, since a pointer would not survive the growth of
    // fBytes. The zero written next holds the place until EndChunk.
    fOpen.push_back(fBytes.size());
    WriteLong(0);
}

void ReportChunkWriter::BeginGroup(uint32_t type)
{
    BeginChunk(ChunkId("FORM"));
    // The type lies behind the size field and counts in it, so an empty group has size 4.
    WriteLong(type);
}

void ReportChunkWriter::EndChunk()
{
    if (fOpen.empty())
        return;
    const size_t sizeAt = fOpen.back();
    fOpen.pop_back();
    // With the size field at 4 and three data bytes the buffer is 11 long: 11 - 4 - 4 gives 3. The
    // pad byte added below is not in this size, but it does count in the enclosing group, which is
    // still open.
    const size_t size = fBytes.size() - sizeAt - 4;
    Put32At(sizeAt, uint32_t(size));
    if (size % 2 != 0)
        fBytes.push_back(0);
}

void ReportChunkWriter::WriteString(const std::string& mac)
{
    WriteLong(uint32_t(mac.size()));
    WriteLong(0);
    WriteRaw(reinterpret_cast<const uint8_t*>(mac.data()), mac.size());
}

void ReportChunkWriter::WriteUnicodeString(const std::string& mac)
{
    std::vector<UniChar> units(mac.size());
    int32_t produced = 0;
    if (!mac.empty())
        (void)ConvertBytesToUnits(reinterpret_cast<const uint8_t*>(mac.data()), int32_t(mac.size()), kCharSetMacRoman,
            nullptr, units.data(), int32_t(units.size()), &produced);   // one byte gives one unit
    WriteLong(uint32_t(produced) * 2);
    WriteLong(2);
    for (int32_t i = 0; i < produced; ++i)
        WriteWord(units[size_t(i)]);
}

// --- reading ---

uint32_t ReportChunkReader::Get32(size_t at) const
{
    const uint8_t* p = fData + at;
    const uint32_t big = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return fBig ? big : (big >> 24) | ((big >> 8) & 0xFF00u) | ((big << 8) & 0xFF0000u) | (big << 24);
}

int32_t ReportChunkReader::ReadOuterGroup(size_t at, ReportChunk* group)
{
    if (at > fSize || fSize - at < 12)
        return kChunkErrNotIff;
    fBig = true;
    uint32_t id = Get32(at);
    if (id != ChunkId("FORM")) {
        // In little-endian order the identifier lies in the file as MROF, and only this reading
        // turns it back into FORM.
        fBig = false;
        id = Get32(at);
        if (id != ChunkId("FORM"))
            return kChunkErrNotIff;
    }
    fSwap = fBig != kHostBig;
    const uint32_t size = Get32(at + 4);
    // The size includes the four bytes of the type. The subtraction cannot wrap, because twelve
    // bytes were found to be there above.
    if (size < 4 || size > fSize - at - 8)
        return kChunkErrBad;
    group->id = id;
    group->type = Get32(at + 8);
    group->start = at + 12;
    group->end = at + 8 + size;
    group->next = group->start;
    return 0;
}

int32_t ReportChunkReader::NextChunk(ReportChunk& group, ReportChunk* chunk)
{
    const size_t at = group.next;
    if (at >= group.end)
        return 1;
    if (group.end - at < 8)
        return kChunkErrBad;
    const uint32_t id = Get32(at);
    const uint32_t size = Get32(at + 4);
    if (size > group.end - at - 8)
        return kChunkErrBad;
    chunk->id = id;
    chunk->start = at + 8;
    chunk->end = at + 8 + size;
    chunk->type = 0;
    if (chunk->IsGroup()) {
        if (size < 4)
            return kChunkErrBad;
        chunk->type = Get32(at + 8);
        chunk->start += 4;
    }
    chunk->next = chunk->start;
    const size_t next = chunk->end + (size % 2);
    // The group moves on before the caller looks at the chunk, so whatever is left unread or
    // unknown is skipped. A last chunk without its pad byte ends at the group's end.
    group.next = next > group.end ? group.end : next;
    fPos = chunk->start;
    fEnd = chunk->end;
    return 0;
}

void ReportChunkReader::Enter(const ReportChunk& chunk)
{
    fPos = chunk.start;
    fEnd = chunk.end;
}

int32_t ReportChunkReader::ReadByte(uint8_t* v)
{
    if (Remaining() < 1)
        return kChunkErrShort;
    *v = fData[fPos++];
    return 0;
}

int32_t ReportChunkReader::ReadWord(uint16_t* v)
{
    if (Remaining() < 2)
        return kChunkErrShort;
    const uint8_t* p = fData + fPos;
    *v = fBig ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
    fPos += 2;
    return 0;
}

int32_t ReportChunkReader::ReadLong(uint32_t* v)
{
    if (Remaining() < 4)
        return kChunkErrShort;
    *v = Get32(fPos);
    fPos += 4;
    return 0;
}

int32_t ReportChunkReader::ReadRaw(std::vector<uint8_t>* out, size_t count)
{
    if (Remaining() < count)
        return kChunkErrShort;
    out->assign(fData + fPos, fData + fPos + count);
    fPos += count;
    return 0;
}

int32_t ReportChunkReader::ReadString(std::string* mac)
{
    uint32_t length = 0;
    uint32_t charSet = 0;
    int32_t error = ReadLong(&length);
    if (error == 0)
        error = ReadLong(&charSet);
    if (error != 0)
        return error;
    if (length > Remaining())
        return kChunkErrShort;
    const uint8_t* p = fData + fPos;
    // The characters are consumed before their set is looked at, so the field after a string of an
    // unknown set is still found.
    fPos += length;
    mac->clear();
    if (length == 0)
        return 0;
    if (charSet == 0) {
        mac->assign(reinterpret_cast<const char*>(p), length);
    } else if (charSet == 1) {
        VAnsiText ansi;
        ansi.FromChars(p, 0, int32_t(length), kCharSetAnsi);
        *mac = MacBytesOf(ansi);
    } else if (charSet == 2) {
        // An odd last byte makes no unit and is dropped.
        std::vector<UniChar> units(length / 2);
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = fBig ? UniChar(p[2 * i] << 8 | p[2 * i + 1]) : UniChar(p[2 * i + 1] << 8 | p[2 * i]);
        VText text;
        text.FromUniChars(units.data(), 0, int32_t(units.size()));
        *mac = MacBytesOf(text);
    }
    return 0;
}
