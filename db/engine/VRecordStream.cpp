/*
 * Carries bytes between a caller and a memory handle, and passes that handle to or from the
 * engine. OpenReading has the bridge method ReadStreamField fetch the field's block, which comes
 * back through TakeEngineBlock. Writing starts from an empty handle that DoPutData enlarges and
 * CloseWriting gives to WriteStreamField. The stored stream error steers the calls: most refuse to
 * work while it is set, the end-of-data error is lifted by SetPos, and anything above it also
 * stops the close calls.
 */
#include "db/engine/VRecordStream.h"

#include "db/engine/VEngine.h"
#include "db/engine/VEngineValues.h"
#include "db/engine/VEngineWrappers.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// Spare bytes added at each growth so that small puts do not resize every time: a first put of 100
// bytes asks for 1124, and the next 1024 bytes then fit without a resize.
constexpr int32_t kGrowthSlack = 1024;

// ReadStreamField and WriteStreamField test the same three types on their own, so a type added
// here has to be added there too.
bool IsStreamFieldType(int16_t type)
{
    return type == kVarText || type == kVarPictureField || type == kVarBlob;
}

} // namespace

VRecordStream::VRecordStream(int16_t table, int16_t field, bool virtualNumbers)
    : streamTable(table)
    , streamField(field)
    , virtualNumbers(virtualNumbers)
{
}

// Data not yet passed on by CloseWriting is dropped and the field keeps its value. A reading
// stream only gives back the lock it took in OpenReading.
VRecordStream::~VRecordStream()
{
    if (streamHandle == nullptr)
        return;
    TbUnlockHandle(streamHandle);
    // Only a writing stream's block is its own.
    if (writing)
        TbDisposeHandle(streamHandle);
}

// Drops the reference without freeing anything, so the handle must already be disposed of or
// belong to the engine. The error and the writing flag are left to the caller.
void VRecordStream::ForgetBlock()
{
    streamHandle = nullptr;
    streamEnd = 0;
    streamCapacity = 0;
    streamPosition = 0;
}

// Does not free a handle held before; ReadStreamField also calls it with null and 0 to start from
// an empty state.
void VRecordStream::TakeEngineBlock(Handle block, int32_t size)
{
    streamHandle = block;
    streamCapacity = streamEnd = size;
    streamPosition = 0;
}

int16_t VRecordStream::OpenReading()
{
    if (streamHandle != nullptr)
        return kStreamErrAlreadyOpen;
    const int16_t type = HostGetFieldType(streamTable, streamField, virtualNumbers);
    // ReadStreamField sets streamHandle as a side effect. It also answers false for a field
    // without data, so an empty field fails to open instead of giving a stream of length 0.
    if (gEngine == nullptr || !IsStreamFieldType(type)
        || !gEngine->ReadStreamField(*this, streamTable, streamField, virtualNumbers)) {
        SetError(kStreamErrNothing);
        return kStreamErrNothing;
    }
    TbLockHandle(streamHandle);
    writing = false;
    SetError(kStreamNoErr);
    return kStreamNoErr;
}

int16_t VRecordStream::OpenWriting()
{
    if (streamHandle != nullptr)
        return kStreamErrAlreadyOpen;
    Handle h = TbNewHandle(0);
    // The stored error is not touched here, so the stream simply stays closed.
    if (h == nullptr)
        return kStreamErrMemory;
    TbLockHandle(h);
    streamHandle = h;
    streamPosition = streamEnd = streamCapacity = 0;
    writing = true;
    SetError(kStreamNoErr);
    return kStreamNoErr;
}

// On return count holds the bytes really copied. With 10 bytes of data and position 7, asking for
// 5 copies 3, sets count to 3 and returns the end error along with them; asking for exactly 3
// returns no error.
int16_t VRecordStream::DoGetData(void* buffer, uint32_t* count)
{
    if (GetError() != kStreamNoErr)
        return GetError();
    if (writing)
        return kStreamErrOpenForWriting;
    if (streamHandle == nullptr)
        return kStreamErrNotOpen;
    // SetPos accepts positions past the end. This test catches them before the unsigned
    // subtraction below could turn a negative difference into a huge count.
    if (streamEnd < streamPosition) {
        *count = 0;
        SetError(kStreamErrEnd);
        return kStreamErrEnd;
    }
    int16_t err = kStreamNoErr;
    const uint32_t left = uint32_t(streamEnd - streamPosition);
    if (*count > left) {
        *count = left;
        err = kStreamErrEnd;
    }
    if (*count > 0)
        std::memcpy(buffer, *streamHandle + streamPosition, *count);
    streamPosition += int32_t(*count);
    if (err != kStreamNoErr)
        SetError(err);
    return err;
}

int16_t VRecordStream::DoPutData(const void* data, uint32_t count)
{
    if (GetError() != kStreamNoErr)
        return GetError();
    if (!writing || streamHandle == nullptr)
        return kStreamErrUnsupported;
    // Added in 64 bits because a 32-bit sum could wrap; the limit also keeps the later end +
    // kGrowthSlack within int32_t.
    const int64_t end = int64_t(streamPosition) + count;
    if (end > INT32_MAX - kGrowthSlack) {
        SetError(kStreamErrCannotGrow);
        return kStreamErrCannotGrow;
    }
    if (end > streamCapacity) {
        // A locked block cannot be moved to find room, so the lock is lifted for the resize.
        TbUnlockHandle(streamHandle);
        TbSetHandleSize(streamHandle, int32_t(end) + kGrowthSlack);
        TbLockHandle(streamHandle);
        // The size is read back because the resize reports nothing here; the put goes on if the
        // data fits, even without the full slack.
        streamCapacity = TbGetHandleSize(streamHandle);
        if (end > streamCapacity) {
            SetError(kStreamErrCannotGrow);
            return kStreamErrCannotGrow;
        }
    }
    if (count > 0)
        std::memcpy(*streamHandle + streamPosition, data, count);
    streamPosition = int32_t(end);
    // Overwriting earlier bytes leaves the end where it was; it only moves outward.
    if (streamEnd < streamPosition)
        streamEnd = streamPosition;
    return kStreamNoErr;
}

int16_t VRecordStream::CloseReading()
{
    if (streamHandle == nullptr)
        return GetError();
    if (writing)
        return kStreamErrOpenForWriting;
    const int16_t err = GetError();
    // Having read to the end is a normal way to finish, so the end error closes too and is still
    // returned. A higher error leaves the stream open.
    if (err <= kStreamErrEnd) {
        TbUnlockHandle(streamHandle);
        // The block stays the engine's.
        ForgetBlock();
        SetError(kStreamErrNotOpen);
    }
    return err;
}

int16_t VRecordStream::CloseWriting(bool setSize)
{
    if (streamHandle == nullptr)
        return GetError();
    if (!writing)
        return kStreamErrUnsupported;
    int16_t err = GetError();
    if (err > kStreamErrEnd)
        return err;
    TbUnlockHandle(streamHandle);
    // Cuts off the growth slack. Without it the handle stays larger than the data, and only
    // dataLength tells the engine the real length.
    if (setSize)
        TbSetHandleSize(streamHandle, streamEnd);
    Handle block = streamHandle;
    if (gEngine == nullptr || !gEngine->WriteStreamField(*this)) {
        // After a refusal the block is still the stream's, so it is freed here; after success it
        // must not be. Either way ForgetBlock keeps the destructor from touching it again.
        TbDisposeHandle(block);
        err = kStreamErrEngineRefused;
    }
    writing = false;
    ForgetBlock();
    SetError(kStreamErrNotOpen);
    return err;
}

// Changes the reserved room only: streamEnd, and so GetSize, stay as they are. After
// SetSize(5000), puts ending at or before byte 5000 need no resize.
int16_t VRecordStream::SetSize(uint32_t size)
{
    if (GetError() != kStreamNoErr)
        return GetError();
    if (!writing || streamHandle == nullptr)
        return kStreamErrNotWriting;
    if (size > uint32_t(INT32_MAX)) {
        SetError(kStreamErrCannotGrow);
        return kStreamErrCannotGrow;
    }
    TbUnlockHandle(streamHandle);
    TbSetHandleSize(streamHandle, int32_t(size));
    streamCapacity = TbGetHandleSize(streamHandle);
    TbLockHandle(streamHandle);
    if (streamCapacity != int32_t(size)) {
        SetError(kStreamErrCannotGrow);
        return kStreamErrCannotGrow;
    }
    return kStreamNoErr;
}

uint32_t VRecordStream::GetSize()
{
    return uint32_t(streamEnd);
}

// Gives -1 when no block is held or the error is above the end error.
int32_t VRecordStream::GetPos()
{
    return streamHandle != nullptr && GetError() <= kStreamErrEnd ? streamPosition : -1;
}

// Clears the end error, so reading can resume after it. The position is not compared with the
// data's end; it is only capped so that it cannot turn negative.
int16_t VRecordStream::SetPos(uint32_t pos)
{
    if (GetError() > kStreamErrEnd)
        return GetError();
    if (pos > uint32_t(INT32_MAX))
        pos = uint32_t(INT32_MAX);
    SetError(kStreamNoErr);
    streamPosition = int32_t(pos);
    return kStreamNoErr;
}

int16_t VRecordStream::SetPosByOffset(int32_t delta)
{
    // Position 10 with delta -25 gives 0. The largest possible sum still fits uint32_t, and SetPos
    // caps it.
    const int64_t target = int64_t(streamPosition) + delta;
    return SetPos(target < 0 ? 0 : uint32_t(target));
}

// Compares at every byte offset, not just aligned ones, and does not move the position. In AA BB
// CC from position 1, a search for CC matches at offset 2 and returns 3; passing that result to
// SetPos continues just after the match's first byte.
uint32_t VRecordStream::FindWindow(const void* value, int32_t width)
{
    if (GetError() != kStreamNoErr || streamHandle == nullptr)
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(*streamHandle);
    for (int32_t at = streamPosition; at >= 0 && at + width <= streamEnd; ++at) {
        if (std::memcmp(bytes + at, value, size_t(width)) == 0)
            return uint32_t(at) + 1;
    }
    return 0;
}

uint32_t VRecordStream::FindByte(uint8_t value)
{
    return FindWindow(&value, 1);
}

// The value is matched as it lies in memory, so in the machine's own byte order.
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
    // Emptied first so that every failure below leaves the stream without a block.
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
    // The length is sent separately because the handle may still contain spare room.
    block.dataLength = stream.StreamEnd();
    CallHost(kSelSetFieldValue, block);
    return block.error == 0;
}
