/*
 * Reads a caller's block of memory through the stream interface; writing and resizing answer
 * kStreamErrUnsupported. OpenReading resets the position and the error, and reads, seeks and
 * searches then share both. Errors up to kStreamErrEnd are recoverable, since SetPos clears them,
 * while higher ones block reading and seeking until the stream is opened again. The block is not
 * copied, so it must outlive the stream.
 */
#include "framework/files/VPtrStream.h"

#include <cstring>

uint32_t FindPatternInBytes(const char* data, uint32_t pos, uint32_t size, const void* pattern,
    uint32_t length)
{
    // Testing pos > size first keeps size - pos from wrapping below zero.
    if (data == nullptr || pos > size || size - pos < length)
        return 0;
    for (uint32_t offset = pos; offset + length <= size; ++offset) {
        // Hits are counted from 1 so that 0 can mean not found: a match at offset 0 answers 1.
        if (std::memcmp(data + offset, pattern, length) == 0)
            return offset + 1;
    }
    return 0;
}

VPtrStream::VPtrStream(const char* data, uint32_t size)
    : fData(data)
    , fSize(size)
{
}

int16_t VPtrStream::OpenReading()
{
    if (fOpen)
        return kStreamErrAlreadyOpen;
    fOpen = true;
    fPos = 0;
    SetError(kStreamNoErr);
    return kStreamNoErr;
}

int16_t VPtrStream::OpenWriting()
{
    return kStreamErrUnsupported;
}

int16_t VPtrStream::CloseReading()
{
    int16_t err = GetError();
    // Reaching the end counts as a normal close; a higher error is answered and stays set.
    if (fOpen && fData != nullptr && err <= kStreamErrEnd) {
        fOpen = false;
        SetError(kStreamErrNotOpen);
        return kStreamNoErr;
    }
    fOpen = false;
    return err;
}

int16_t VPtrStream::CloseWriting(bool)
{
    return kStreamErrUnsupported;
}

int16_t VPtrStream::DoPutData(const void*, uint32_t)
{
    return kStreamErrUnsupported;
}

int16_t VPtrStream::DoGetData(void* buffer, uint32_t* count)
{
    if (!fOpen) {
        *count = 0;
        return kStreamErrNotOpen;
    }
    if (GetError() > kStreamErrEnd) {
        *count = 0;
        return GetError();
    }
    if (fData == nullptr || fPos > fSize) {
        *count = 0;
        SetError(kStreamErrEnd);
        return kStreamErrEnd;
    }
    int16_t err = kStreamNoErr;
    uint32_t remaining = fSize - fPos;
    // A short read still delivers what is left: with size 10, position 8 and a count of 5, it
    // copies 2 bytes, sets *count to 2 and answers kStreamErrEnd.
    if (*count > remaining) {
        *count = remaining;
        err = kStreamErrEnd;
        SetError(err);
    }
    if (*count > 0)
        std::memcpy(buffer, fData + fPos, *count);
    fPos += *count;
    return err;
}

uint32_t VPtrStream::GetSize()
{
    return fSize;
}

int32_t VPtrStream::GetPos()
{
    if (!fOpen || GetError() > kStreamErrEnd)
        return -1;
    return int32_t(fPos);
}

int16_t VPtrStream::SetSize(uint32_t)
{
    return kStreamErrUnsupported;
}

int16_t VPtrStream::SetPos(uint32_t pos)
{
    if (GetError() > kStreamErrEnd)
        return GetError();
    fPos = pos;
    SetError(pos > fSize ? kStreamErrEnd : kStreamNoErr);
    return GetError();
}

int16_t VPtrStream::SetPosByOffset(int32_t delta)
{
    // The 64-bit sum can go negative, so position 10 with delta -15 lands on 0 instead of
    // wrapping.
    int64_t pos = int64_t(fPos) + delta;
    return SetPos(pos < 0 ? 0 : uint32_t(pos));
}

uint32_t VPtrStream::Find(const void* pattern, uint32_t length)
{
    // Even kStreamErrEnd stops a search, so after a short read SetPos must come first. The search
    // leaves the position unchanged.
    if (GetError() != 0 || !fOpen)
        return 0;
    return FindPatternInBytes(fData, fPos, fSize, pattern, length);
}

uint32_t VPtrStream::FindByte(uint8_t value)
{
    return Find(&value, 1);
}

uint32_t VPtrStream::FindWord(uint16_t value)
{
    // Matches the bytes in the order the host stores them in memory.
    return Find(&value, 2);
}

uint32_t VPtrStream::FindLong(uint32_t value)
{
    return Find(&value, 4);
}
