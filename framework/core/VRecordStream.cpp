/*
 * Streams one record field's bytes to or from a relocatable memory block. For reading, OpenReading
 * has the engine fetch the field, and the engine hands its block over through TakeEngineBlock; for
 * writing, OpenWriting starts an empty block of the stream's own, DoPutData grows it, and
 * CloseWriting passes it to the engine. While a stream is open the block stays locked, except
 * around a resize. The first error is kept and stops further transfers, though SetPos can clear an
 * end-of-data error.
 */
#include "framework/core/VRecordStream.h"

#include "framework/core/VEngine.h"
#include "framework/core/VEngineValues.h"
#include "framework/core/VEngineWrappers.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

constexpr int32_t kGrowthSlack = 1024;

bool IsStreamFieldType(int16_t type)
{
    return type == kVarText || type == kVarPictureField || type == kVarBlob;
}

} // namespace

VRecordStream::VRecordStream(int16_t table, int16_t field, bool virtualNumbers)
    : fStreamTable(table)
    , fStreamField(field)
    , fVirtualNumbers(virtualNumbers)
{
}

VRecordStream::~VRecordStream()
{
    // A writing stream destroyed before CloseWriting loses its bytes: the block is disposed and
    // the field is not set.
    if (fStreamHandle == nullptr)
        return;
    TbUnlockHandle(fStreamHandle);
    // Only a writing stream's block is its own.
    if (fWriting)
        TbDisposeHandle(fStreamHandle);
}

void VRecordStream::ForgetBlock()
{
    // Only the members are reset; callers unlock the block, and dispose it if need be, beforehand.
    fStreamHandle = nullptr;
    fStreamEnd = 0;
    fStreamCapacity = 0;
    fStreamPosition = 0;
}

void VRecordStream::TakeEngineBlock(Handle block, int32_t size)
{
    fStreamHandle = block;
    fStreamCapacity = fStreamEnd = size;
    fStreamPosition = 0;
}

int16_t VRecordStream::OpenReading()
{
    if (fStreamHandle != nullptr)
        return kStreamErrAlreadyOpen;
    const int16_t type = HostGetFieldType(fStreamTable, fStreamField, fVirtualNumbers);
    // On success ReadStreamField has already set fStreamHandle, size and position through
    // TakeEngineBlock, so only the lock and the mode remain to be set. On failure it leaves no
    // block behind.
    if (gEngine == nullptr || !IsStreamFieldType(type)
        || !gEngine->ReadStreamField(*this, fStreamTable, fStreamField, fVirtualNumbers)) {
        SetError(kStreamErrNothing);
        return kStreamErrNothing;
    }
    TbLockHandle(fStreamHandle);
    fWriting = false;
    SetError(kStreamNoErr);
    return kStreamNoErr;
}

int16_t VRecordStream::OpenWriting()
{
    if (fStreamHandle != nullptr)
        return kStreamErrAlreadyOpen;
    Handle h = TbNewHandle(0);
    if (h == nullptr)
        return kStreamErrMemory;
    TbLockHandle(h);
    fStreamHandle = h;
    fStreamPosition = fStreamEnd = fStreamCapacity = 0;
    fWriting = true;
    SetError(kStreamNoErr);
    return kStreamNoErr;
}

int16_t VRecordStream::DoGetData(void* buffer, uint32_t* count)
{
    if (GetError() != kStreamNoErr)
        return GetError();
    if (fWriting)
        return kStreamErrOpenForWriting;
    if (fStreamHandle == nullptr)
        return kStreamErrNotOpen;
    if (fStreamEnd < fStreamPosition) {
        *count = 0;
        SetError(kStreamErrEnd);
        return kStreamErrEnd;
    }
    int16_t err = kStreamNoErr;
    // A short read delivers what is there and still reports the end: with end 10, position 8 and a
    // request for 5, count becomes 2, the position becomes 10 and the answer is kStreamErrEnd.
    // Asking for exactly the 2 bytes left gives no error.
    const uint32_t left = uint32_t(fStreamEnd - fStreamPosition);
    if (*count > left) {
        *count = left;
        err = kStreamErrEnd;
    }
    if (*count > 0)
        std::memcpy(buffer, *fStreamHandle + fStreamPosition, *count);
    fStreamPosition += int32_t(*count);
    if (err != kStreamNoErr)
        SetError(err);
    return err;
}

int16_t VRecordStream::DoPutData(const void* data, uint32_t count)
{
    if (GetError() != kStreamNoErr)
        return GetError();
    if (!fWriting || fStreamHandle == nullptr)
        return kStreamErrUnsupported;
    const int64_t end = int64_t(fStreamPosition) + count;
    // The margin keeps int32_t(end) + kGrowthSlack below from overflowing.
    if (end > INT32_MAX - kGrowthSlack) {
        SetError(kStreamErrCannotGrow);
        return kStreamErrCannotGrow;
    }
    // Growth leaves room for later small writes: 100 bytes put into an empty block ask for 1124,
    // so the stream can reach position 1124 before the next resize.
    if (end > fStreamCapacity) {
        TbUnlockHandle(fStreamHandle);
        TbSetHandleSize(fStreamHandle, int32_t(end) + kGrowthSlack);
        TbLockHandle(fStreamHandle);
        fStreamCapacity = TbGetHandleSize(fStreamHandle);
        if (end > fStreamCapacity) {
            SetError(kStreamErrCannotGrow);
            return kStreamErrCannotGrow;
        }
    }
    // The block's address is taken only here, after any resize, because resizing may move the
    // block.
    if (count > 0)
        std::memcpy(*fStreamHandle + fStreamPosition, data, count);
    fStreamPosition = int32_t(end);
    if (fStreamEnd < fStreamPosition)
        fStreamEnd = fStreamPosition;
    return kStreamNoErr;
}

int16_t VRecordStream::CloseReading()
{
    if (fStreamHandle == nullptr)
        return GetError();
    if (fWriting)
        return kStreamErrOpenForWriting;
    const int16_t err = GetError();
    // Reaching the end counts as a normal close. After a graver error the block stays held and the
    // error stays set.
    if (err <= kStreamErrEnd) {
        TbUnlockHandle(fStreamHandle);
        // The block stays the engine's.
        ForgetBlock();
        SetError(kStreamErrNotOpen);
    }
    return err;
}

int16_t VRecordStream::CloseWriting(bool setSize)
{
    if (fStreamHandle == nullptr)
        return GetError();
    if (!fWriting)
        return kStreamErrUnsupported;
    int16_t err = GetError();
    if (err > kStreamErrEnd)
        return err;
    TbUnlockHandle(fStreamHandle);
    // Drops the growth slack, such as 1124 bytes down to 100 written. Without it the engine still
    // learns the true length, since WriteStreamField passes StreamEnd.
    if (setSize)
        TbSetHandleSize(fStreamHandle, fStreamEnd);
    Handle block = fStreamHandle;
    // Ownership turns on this answer: an accepted block is no longer the stream's to dispose,
    // while a refused one is disposed here. ForgetBlock then keeps the destructor from touching it
    // in either case.
    if (gEngine == nullptr || !gEngine->WriteStreamField(*this)) {
        TbDisposeHandle(block);
        err = kStreamErrEngineRefused;
    }
    fWriting = false;
    ForgetBlock();
    SetError(kStreamErrNotOpen);
    return err;
}

int16_t VRecordStream::SetSize(uint32_t size)
{
    if (GetError() != kStreamNoErr)
        return GetError();
    if (!fWriting || fStreamHandle == nullptr)
        return kStreamErrNotWriting;
    if (size > uint32_t(INT32_MAX)) {
        SetError(kStreamErrCannotGrow);
        return kStreamErrCannotGrow;
    }
    TbUnlockHandle(fStreamHandle);
    TbSetHandleSize(fStreamHandle, int32_t(size));
    // Only the capacity changes; GetSize goes on reporting the end of the written data.
    fStreamCapacity = TbGetHandleSize(fStreamHandle);
    TbLockHandle(fStreamHandle);
    if (fStreamCapacity != int32_t(size)) {
        SetError(kStreamErrCannotGrow);
        return kStreamErrCannotGrow;
    }
    return kStreamNoErr;
}

uint32_t VRecordStream::GetSize()
{
    return uint32_t(fStreamEnd);
}

int32_t VRecordStream::GetPos()
{
    return fStreamHandle != nullptr && GetError() <= kStreamErrEnd ? fStreamPosition : -1;
}

int16_t VRecordStream::SetPos(uint32_t pos)
{
    // An end-of-data error is forgiven, so a reader can move back and read again. A position past
    // the end is accepted here, and the next read then answers kStreamErrEnd with a count of 0.
    if (GetError() > kStreamErrEnd)
        return GetError();
    if (pos > uint32_t(INT32_MAX))
        pos = uint32_t(INT32_MAX);
    SetError(kStreamNoErr);
    fStreamPosition = int32_t(pos);
    return kStreamNoErr;
}

int16_t VRecordStream::SetPosByOffset(int32_t delta)
{
    // The 64-bit sum cannot overflow: position 10 with delta -25 gives -15 and lands on 0, and a
    // sum above INT32_MAX is capped by SetPos.
    const int64_t target = int64_t(fStreamPosition) + delta;
    return SetPos(target < 0 ? 0 : uint32_t(target));
}

uint32_t VRecordStream::FindWindow(const void* value, int32_t width)
{
    if (GetError() != kStreamNoErr || fStreamHandle == nullptr)
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(*fStreamHandle);
    // The search starts at the current position without moving it. The answer is the offset plus
    // one, so a match at offset 0 gives 1 and 0 is left to mean not found. Words and longs match
    // by their bytes in host order, at odd offsets too.
    for (int32_t at = fStreamPosition; at >= 0 && at + width <= fStreamEnd; ++at) {
        if (std::memcmp(bytes + at, value, size_t(width)) == 0)
            return uint32_t(at) + 1;
    }
    return 0;
}

uint32_t VRecordStream::FindByte(uint8_t value)
{
    return FindWindow(&value, 1);
}

uint32_t VRecordStream::FindWord(uint16_t value)
{
    return FindWindow(&value, 2);
}

uint32_t VRecordStream::FindLong(uint32_t value)
{
    return FindWindow(&value, 4);
}

// --- the bridge's side ---

bool VEngine::ReadStreamField(VRecordStream& stream, int16_t table, int16_t field, bool virtualNumbers) const
{
    // Emptied first, so that each failing return below leaves the stream without a block.
    stream.TakeEngineBlock(nullptr, 0);
    const int16_t type = HostGetFieldType(table, field, virtualNumbers);
    if (type != kVarText && type != kVarPictureField && type != kVarBlob)
        return false;
    HostParamBlock block = NewClearedHostBlock();
    block.table = table;
    block.field = field;
    block.param4 = HostNumberingMarker(virtualNumbers);
    CallHost(kSelGetFieldValue, block);
    if (block.error != 0 || block.dataHandle == nullptr || block.dataLength == 0)
        return false;
    // The size comes from the handle itself; dataLength serves only to detect an empty field.
    stream.TakeEngineBlock(block.dataHandle, TbGetHandleSize(block.dataHandle));
    return true;
}

bool VEngine::WriteStreamField(VRecordStream& stream) const
{
    const int16_t type = HostGetFieldType(stream.Table(), stream.Field(), stream.VirtualNumbers());
    if (type != kVarText && type != kVarPictureField && type != kVarBlob)
        return false;
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = type;
    block.table = stream.Table();
    block.field = stream.Field();
    block.param4 = HostNumberingMarker(stream.VirtualNumbers());
    block.dataHandle = stream.StreamBlock();
    block.dataLength = stream.StreamEnd();
    CallHost(kSelSetFieldValue, block);
    return block.error == 0;
}
