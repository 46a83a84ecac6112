/*
 * Reads and writes a memory handle through a pointer that is valid only while the handle is
 * locked. Opening locks the handle and starts at position 0; closing unlocks it and returns the
 * error gathered meanwhile. While writing, fSize marks the end of the data and fCapacity the end
 * of the block, so small writes can fill spare room without a resize. Grow and SetSize unlock,
 * resize and lock again, and must refresh both fData and fCapacity because the block may have
 * moved.
 */
#include "framework/core/VHandleStream.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/MemoryStreamReading.h"

#include <cstring>

namespace {
// Spare bytes added at each growth, so a run of small writes does not resize the handle every
// time.
constexpr uint32_t kGrowthSlack = 1024;
}

VHandleStream::VHandleStream(Handle* handleVariable)
{
    if (handleVariable == nullptr) {
        fHandle = gMemoryMgr->NewEmptyHandle();
    } else {
        if (*handleVariable == nullptr)
            *handleVariable = gMemoryMgr->NewEmptyHandle();
        fHandle = *handleVariable;
    }
    if (fHandle != nullptr) {
        // Lets GetSize answer before the first opening. Closing sets the size to 0, and the next
        // opening reads it afresh.
        fSize = gMemoryMgr->GetHandleSize(fHandle);
        fCapacity = fSize;
    }
}

int16_t VHandleStream::OpenReading()
{
    if (fOpen)
        return kStreamErrAlreadyOpen;
    if (fHandle == nullptr)
        return kStreamErrNothing;
    fData = gMemoryMgr->LockHandle(fHandle);
    if (fData == nullptr)
        return kStreamErrLockRead;
    fSize = fCapacity = gMemoryMgr->GetHandleSize(fHandle);
    fPos = 0;
    fOpen = true;
    fWriting = false;
    SetError(kStreamNoErr);
    return kStreamNoErr;
}

int16_t VHandleStream::OpenWriting()
{
    if (fOpen)
        return kStreamErrAlreadyOpen;
    if (fHandle == nullptr)
        return kStreamErrNothing;
    // A handle already locked elsewhere is refused, because growing would unlock and perhaps move
    // it under its other user.
    if (gMemoryMgr->IsHandleLocked(fHandle))
        return kStreamErrLocked;
    // Existing data is kept and overwritten from the start: writing 10 bytes into a 100-byte
    // handle leaves fSize at 100, and CloseWriting(true) does not shorten it to 10.
    fSize = fCapacity = gMemoryMgr->GetHandleSize(fHandle);
    fData = nullptr;
    if (fSize > 0) {
        fData = gMemoryMgr->LockHandle(fHandle);
        if (fData == nullptr)
            return kStreamErrMemory;
    }
    fPos = 0;
    fOpen = true;
    fWriting = true;
    SetError(kStreamNoErr);
    return kStreamNoErr;
}

int16_t VHandleStream::CloseReading()
{
    if (!fOpen)
        return GetError();
    if (fWriting)
        return kStreamErrOpenForWriting;
    // Saved first, because the stream's error is replaced by kStreamErrNotOpen before returning.
    int16_t err = GetError();
    gMemoryMgr->UnlockHandle(fHandle);
    fData = nullptr;
    fPos = fSize = fCapacity = 0;
    fOpen = false;
    SetError(kStreamErrNotOpen);
    return err;
}

int16_t VHandleStream::CloseWriting(bool setSize)
{
    if (!fOpen)
        return GetError();
    if (!fWriting)
        return kStreamErrNotWriting;
    int16_t err = GetError();
    // Reaching the end of data is not a failure here. Any error above kStreamErrEnd skips the
    // trim, so the handle keeps its grown size.
    if (err <= kStreamErrEnd) {
        gMemoryMgr->UnlockHandle(fHandle);
        if (setSize)
            gMemoryMgr->SetHandleSize(fHandle, fSize);
    } else if (fData != nullptr) {
        gMemoryMgr->UnlockHandle(fHandle);
    }
    fData = nullptr;
    fPos = fSize = fCapacity = 0;
    fOpen = false;
    fWriting = false;
    SetError(kStreamErrNotOpen);
    return err;
}

bool VHandleStream::Grow(uint32_t needed)
{
    if (fData != nullptr)
        gMemoryMgr->UnlockHandle(fHandle);
    fData = nullptr;
    // The first test keeps the sum from wrapping past 32 bits; the resize is not tried when it
    // would.
    bool resized = needed <= UINT32_MAX - kGrowthSlack
        && gMemoryMgr->SetHandleSize(fHandle, needed + kGrowthSlack);
    // Read back and locked even after a failed resize, so the bytes already written stay
    // reachable.
    fCapacity = gMemoryMgr->GetHandleSize(fHandle);
    if (fCapacity > 0)
        fData = gMemoryMgr->LockHandle(fHandle);
    return resized && fCapacity >= needed;
}

int16_t VHandleStream::DoPutData(const void* data, uint32_t count)
{
    if (!fOpen || !fWriting)
        return kStreamErrNotWriting;
    // Guards the addition below against wrapping to a small end that would seem to fit.
    if (count > UINT32_MAX - fPos) {
        SetError(kStreamErrCannotGrow);
        return kStreamErrCannotGrow;
    }
    uint32_t end = fPos + count;
    // Ten bytes written to an empty handle give an end of 10 and a request for 1034; later writes
    // ending at or before 1034 then skip Grow.
    if (fData == nullptr || fCapacity < end) {
        if (!Grow(end)) {
            SetError(kStreamErrCannotGrow);
            return kStreamErrCannotGrow;
        }
    }
    if (count > 0)
        std::memcpy(fData + fPos, data, count);
    fPos = end;
    // The size moves only when writing passes the old end, so overwriting earlier bytes leaves it
    // alone.
    if (fPos > fSize)
        fSize = fPos;
    return kStreamNoErr;
}

int16_t VHandleStream::DoGetData(void* buffer, uint32_t* count)
{
    if (fWriting && fOpen)
        return kStreamErrOpenForWriting;
    if (!fOpen) {
        *count = 0;
        return kStreamErrNotOpen;
    }
    int16_t err = ReadBytesAt(fData, fSize, &fPos, buffer, count);
    if (err != kStreamNoErr)
        SetError(err);
    return err;
}

uint32_t VHandleStream::GetSize()
{
    return fSize;
}

int32_t VHandleStream::GetPos()
{
    return ReportedStreamPos(fOpen, GetError(), fPos);
}

int16_t VHandleStream::SetSize(uint32_t size)
{
    if (!fOpen || !fWriting)
        return kStreamErrNotWriting;
    if (fData != nullptr)
        gMemoryMgr->UnlockHandle(fHandle);
    fData = nullptr;
    // Changes the block, not the amount of data: a larger size adds capacity while fSize stays,
    // and a smaller one cuts fSize below.
    bool resized = gMemoryMgr->SetHandleSize(fHandle, size);
    fCapacity = gMemoryMgr->GetHandleSize(fHandle);
    if (fCapacity > 0)
        fData = gMemoryMgr->LockHandle(fHandle);
    if (!resized) {
        SetError(kStreamErrCannotGrow);
        return kStreamErrCannotGrow;
    }
    // Reads never go past the physical end.
    if (fSize > fCapacity)
        fSize = fCapacity;
    return kStreamNoErr;
}

int16_t VHandleStream::SetPos(uint32_t pos)
{
    // Errors above kStreamErrEnd stick and block the move; an end-of-data error is cleared, so
    // reading can resume after moving back.
    if (GetError() > kStreamErrEnd)
        return GetError();
    SetError(kStreamNoErr);
    fPos = pos;
    return kStreamNoErr;
}

int16_t VHandleStream::SetPosByOffset(int32_t delta)
{
    return SetPos(OffsetStreamPos(fPos, delta));
}

uint32_t VHandleStream::Find(const void* pattern, uint32_t length)
{
    return FindInStreamBytes(fOpen, GetError(), fData, fPos, fSize, pattern, length);
}

uint32_t VHandleStream::FindByte(uint8_t value)
{
    return Find(&value, 1);
}

uint32_t VHandleStream::FindWord(uint16_t value)
{
    // The value's bytes are sought in the machine's memory order: on a little-endian machine
    // 0x1234 is looked for as 34 12.
    return Find(&value, 2);
}

uint32_t VHandleStream::FindLong(uint32_t value)
{
    return Find(&value, 4);
}
