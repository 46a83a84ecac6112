/*
 * Serves reads, moves and searches from a block of bytes and refuses the writing side. The open
 * flag, the position and the stream error link the calls: OpenReading resets the last two, and
 * DoGetData stores a failure as the stream error. An error above kStreamErrEnd then stops further
 * reads and moves.
 */
#include "framework/core/VPtrStream.h"

#include "framework/core/MemoryStreamReading.h"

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
    // Having met the end still counts as success. The error left behind makes a second close
    // answer kStreamErrNotOpen.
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
    int16_t err = ReadBytesAt(fData, fSize, &fPos, buffer, count);
    if (err != kStreamNoErr)
        SetError(err);
    return err;
}

uint32_t VPtrStream::GetSize()
{
    return fSize;
}

int32_t VPtrStream::GetPos()
{
    return ReportedStreamPos(fOpen, GetError(), fPos);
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
    // The position is kept even past the end: with size 10, position 10 is accepted and 11 gives
    // kStreamErrEnd. Moving back inside clears that error.
    SetError(pos > fSize ? kStreamErrEnd : kStreamNoErr);
    return GetError();
}

int16_t VPtrStream::SetPosByOffset(int32_t delta)
{
    return SetPos(OffsetStreamPos(fPos, delta));
}

uint32_t VPtrStream::Find(const void* pattern, uint32_t length)
{
    return FindInStreamBytes(fOpen, GetError(), fData, fPos, fSize, pattern, length);
}

uint32_t VPtrStream::FindByte(uint8_t value)
{
    return Find(&value, 1);
}

uint32_t VPtrStream::FindWord(uint16_t value)
{
    // The bytes are compared as they lie in memory, so the machine's byte order decides what
    // matches.
    return Find(&value, 2);
}

uint32_t VPtrStream::FindLong(uint32_t value)
{
    return Find(&value, 4);
}
