/*
 * Turns numbers, texts and raw bytes into chunk data and back, and carries them to a chunk file or
 * a stream. GridChunkData appends items to a growing vector that PutChunk writes as one chunk; the
 * other way, NextChunk fills a vector and GridChunkCursor walks it by position. Byte order is
 * settled chunk by chunk, through the flag NextChunk hands out and the cursor takes.
 * GridByteStream keeps its bytes, position and direction together and must be opened before data
 * is put or got.
 */
#include "forms/grid/GridBytes.h"

#include "framework/core/VStr.h"
#include "framework/core/VStream.h"
#include "framework/files/CIFF_File.h"

#include <algorithm>
#include <cstring>

namespace {

// With an odd count the middle byte stays where it is; 01 02 03 04 becomes 04 03 02 01.
void Reverse(uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count / 2; ++i)
        std::swap(bytes[i], bytes[count - 1 - i]);
}

} // namespace

void GridChunkData::Word(int16_t value)
{
    uint8_t b[2];
    std::memcpy(b, &value, 2);
    if (fReversed)
        Reverse(b, 2);
    Bytes(b, 2);
}

void GridChunkData::Long(int32_t value)
{
    uint8_t b[4];
    std::memcpy(b, &value, 4);
    if (fReversed)
        Reverse(b, 4);
    Bytes(b, 4);
}

void GridChunkData::Bytes(const void* data, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(data);
    fBytes.insert(fBytes.end(), p, p + count);
}

void GridChunkData::Text(const std::u16string& text)
{
    // The count is in UTF-16 units: a text of two units takes 4 + 2 * 2 + 2 = 10 bytes, an empty
    // one just the 4 of its count.
    Long(int32_t(text.size()));
    if (text.empty())
        return;
    for (char16_t unit : text)
        Word(int16_t(unit));
    Word(0);
}

bool GridChunkCursor::Bytes(void* out, size_t count)
{
    // Tested before anything is copied or moved, which makes Byte, Word and Long all-or-nothing as
    // well.
    if (Left() < count)
        return false;
    if (count == 0)
        return true;
    std::memcpy(out, fData.data() + fPos, count);
    fPos += count;
    return true;
}

bool GridChunkCursor::Byte(uint8_t* out)
{
    return Bytes(out, 1);
}

bool GridChunkCursor::Word(int16_t* out)
{
    uint8_t b[2];
    if (!Bytes(b, 2))
        return false;
    if (fOtherOrder)
        Reverse(b, 2);
    std::memcpy(out, b, 2);
    return true;
}

bool GridChunkCursor::Long(int32_t* out)
{
    uint8_t b[4];
    if (!Bytes(b, 4))
        return false;
    if (fOtherOrder)
        Reverse(b, 4);
    std::memcpy(out, b, 4);
    return true;
}

bool GridChunkCursor::Text(std::u16string* out, size_t capacity)
{
    // Kept so that a refused text also gives back the 4 bytes of its count.
    size_t start = fPos;
    int32_t count = 0;
    if (!Long(&count))
        return false;
    if (count < 0) {
        fPos = start;
        return false;
    }
    if (count == 0) {
        out->clear();
        return true;
    }
    // The units and the closing zero must lie within the chunk.
    if (Left() / 2 < size_t(count) + 1) {
        // Halving Left() avoids doubling an outside count, which could overflow. A count of 3
        // needs 4 units: 7 bytes left give 3 < 4 and are refused, 8 pass.
        fPos = start;
        return false;
    }
    std::u16string text;
    text.reserve(std::min(size_t(count), capacity));
    // Units past capacity and the closing zero are read but not kept, so the cursor ends behind
    // the whole item even when the text is cut.
    for (int32_t i = 0; i <= count; ++i) {
        int16_t unit = 0;
        // The room was checked above.
        (void)Word(&unit);
        if (i < count && text.size() < capacity)
            text.push_back(char16_t(uint16_t(unit)));
    }
    *out = std::move(text);
    return true;
}

int32_t GridIffOutput::PutChunk(int32_t id, const std::vector<uint8_t>& data)
{
    if (data.size() > size_t(kIffMaxPosition))
        return kIffClientError;
    int32_t status = fFile.PushChunk(id, kIffSizeUnknown);
    if (status == kIffOkay && !data.empty())
        status = fFile.WriteBytes(data.data(), int32_t(data.size()));
    if (status == kIffOkay)
        status = fFile.PopChunk();
    return status;
}

int32_t GridIffInput::NextChunk(std::vector<uint8_t>* data, bool* otherOrder)
{
    // A kIffOkay answer means a nested group was handled and the search goes on; a status that is
    // neither that nor negative is returned below as the chunk's id.
    int32_t status = fFile.HandleNestedGroup();
    // Groups inside the grid's group are no part of it: pass over them.
    while (status == kIffOkay)
        status = fFile.HandleNestedGroup();
    if (status < 0)
        return status;
    const IffContext* current = fFile.Current();
    if (current == nullptr || current->ckSize < 0)
        return kIffBadIff;
    data->assign(size_t(current->ckSize), 0);
    if (current->ckSize > 0) {
        int32_t read = fFile.ReadBytes(data->data(), current->ckSize);
        if (read != kIffOkay)
            return read;
    }
    *otherOrder = current->otherOrder != 0;
    return status;
}

int32_t GridChunkPeeker::Next(std::vector<uint8_t>* data, bool* otherOrder)
{
    if (fHeld) {
        fHeld = false;
        *data = fData;
        *otherOrder = fOtherOrder;
        return fId;
    }
    // The peeker keeps its own copy, so after Unread the same chunk is served again without
    // touching the input. It reaches back one chunk.
    fId = fInput.NextChunk(&fData, &fOtherOrder);
    *data = fData;
    *otherOrder = fOtherOrder;
    return fId;
}

int16_t PutGridString(VStream& stream, const std::u16string& text)
{
    VStr<255> value;
    std::u16string cut = CutGridText(text, 255);
    value.FromUniChars(reinterpret_cast<const UniChar*>(cut.data()), 0, int32_t(cut.size()));
    return value.WriteToStream(stream, 0);
}

int16_t GetGridString(VStream& stream, std::u16string* out, size_t capacity)
{
    VStr<255> value;
    int16_t err = value.ReadFromStream(stream, 0);
    out->clear();
    // A stored empty string is a valid value here, not a failure, so just the stream's own error
    // counts.
    if (err == kStringErrStoredEmpty)
        return stream.GetError();
    if (err != 0)
        return err;
    int32_t length = value.GetLength();
    // VStr numbers its characters from 1, hence the inclusive bound.
    for (int32_t i = 1; i <= length && out->size() < capacity; ++i)
        out->push_back(char16_t(value.GetUniChar(i)));
    return stream.GetError();
}

std::u16string CutGridText(const std::u16string& text, size_t capacity)
{
    return text.size() <= capacity ? text : text.substr(0, capacity);
}

// --- GridByteStream ---

int16_t GridByteStream::OpenReading()
{
    if (fOpen)
        return kStreamErrAlreadyOpen;
    fOpen = true;
    fWriting = false;
    fPos = 0;
    SetError(0);
    return 0;
}

int16_t GridByteStream::OpenWriting()
{
    if (fOpen)
        return kStreamErrAlreadyOpen;
    fOpen = true;
    fWriting = true;
    fBytes.clear();
    fPos = 0;
    SetError(0);
    return 0;
}

int16_t GridByteStream::CloseReading()
{
    // Saved first, because the closed stream's error is then set to kStreamErrNotOpen.
    const int16_t error = GetError();
    fOpen = false;
    SetError(kStreamErrNotOpen);
    return error;
}

int16_t GridByteStream::CloseWriting(bool setSize)
{
    const int16_t error = GetError();
    // Drops old bytes behind the position, as when the writer has moved back and ended earlier.
    if (setSize && fPos < fBytes.size())
        fBytes.resize(fPos);
    fOpen = false;
    SetError(kStreamErrNotOpen);
    return error;
}

int16_t GridByteStream::DoPutData(const void* data, uint32_t count)
{
    if (!fOpen || !fWriting)
        return kStreamErrNotWriting;
    if (fPos + count > size_t(INT32_MAX))
        return kStreamErrCannotGrow;
    // Writing inside the bytes overwrites them; a position set past the end leaves a gap that
    // resize fills with zeros.
    if (fPos + count > fBytes.size())
        fBytes.resize(fPos + count);
    if (count > 0)
        std::memcpy(fBytes.data() + fPos, data, count);
    fPos += count;
    return 0;
}

int16_t GridByteStream::DoGetData(void* buffer, uint32_t* count)
{
    if (!fOpen)
        return kStreamErrNotOpen;
    // The inner min keeps the subtraction from wrapping when the position lies past the end. With
    // 10 bytes, position 8 and a request for 4, 2 bytes are copied, count becomes 2 and
    // kStreamErrEnd is returned.
    const size_t left = fBytes.size() - std::min(fPos, fBytes.size());
    const uint32_t n = uint32_t(std::min<size_t>(*count, left));
    if (n > 0)
        std::memcpy(buffer, fBytes.data() + fPos, n);
    fPos += n;
    const bool shortRead = n < *count;
    *count = n;
    return shortRead ? kStreamErrEnd : 0;
}

int16_t GridByteStream::SetSize(uint32_t size)
{
    fBytes.resize(size);
    fPos = std::min(fPos, fBytes.size());
    return 0;
}

int16_t GridByteStream::SetPos(uint32_t pos)
{
    // A reader may stand exactly at the end but not beyond it; a writer may go further, since
    // DoPutData grows the bytes.
    if (!fWriting && pos > fBytes.size())
        return kStreamErrEnd;
    fPos = pos;
    if (GetError() != 0 && GetError() <= kStreamErrEnd)
        SetError(0);
    return 0;
}

int16_t GridByteStream::SetPosByOffset(int32_t delta)
{
    // Summed in 64 bits so that a move before the start shows as negative before the unsigned
    // cast.
    const int64_t pos = int64_t(fPos) + delta;
    if (pos < 0)
        return kStreamErrEnd;
    return SetPos(uint32_t(pos));
}

uint32_t GridByteStream::Find(const void* pattern, uint32_t length)
{
    const auto* p = static_cast<const uint8_t*>(pattern);
    // Searches from the current position without moving it; no match answers 0xFFFFFFFF.
    for (size_t i = fPos; i + length <= fBytes.size(); ++i)
        if (std::memcmp(fBytes.data() + i, p, length) == 0)
            return uint32_t(i);
    return uint32_t(-1);
}

uint32_t GridByteStream::FindByte(uint8_t value)
{
    return Find(&value, 1);
}

uint32_t GridByteStream::FindWord(uint16_t value)
{
    // The value is sought as the host holds it: on a little-endian machine 0x0102 matches the
    // bytes 02 01.
    return Find(&value, 2);
}

uint32_t GridByteStream::FindLong(uint32_t value)
{
    return Find(&value, 4);
}
