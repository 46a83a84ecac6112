// Rules kept by every operation (positions and sizes in 64-bit arithmetic):
//  1. A context never passes its bound; a known bound is even.
//  2. A chunk read is never asked for more than its size less what was read.
//  3. A header's size is checked against what remains of its group before
//     anything of the chunk is read; a failed check gives -9 with the size
//     set to what remains, so that the next header read skips exactly that.
//  4. A short read from the channel is -9 (the file ends inside its data),
//     with the context moved by what was read, so that it stays in step
//     with the channel.
//  5. A chunk is written only when its header, its data and its pad byte fit
//     before the bound (or kIffMaxPosition): a chunk size or a position
//     that would pass the 32-bit field is refused before anything is written.
//  6. A group whose size is odd ends one byte later, at an even bound, only
//     when its parent holds that byte; the byte is room for the last
//     chunk's pad and nothing else, so no chunk's data may reach it.
#include "framework/files/IffChunks.h"

#include "framework/core/VStream.h"
#include "platform/toolbox/TbByteOrder.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <new>

namespace {

constexpr int32_t kHeaderSize = 8;
// Spare bytes added whenever a memory channel outgrows its handle, so that a run of small writes
// does not resize it each time; IffCloseChannel cuts the unused rest off.
constexpr int32_t kMemoryGrowth = 4000;

// Shared by all channels: opening any channel clears it, so read it before the next one is opened.
OSErr sFirstError = kTbNoErr;

// Notes a negative error if it is the first since a channel was opened and hands the value back
// unchanged. Byte counts and 0 pass through without a trace, so callers can wrap any result in it.
int32_t Remember(int32_t err)
{
    if (err < 0 && sFirstError == kTbNoErr)
        sFirstError = OSErr(err);
    return err;
}

bool IsOdd(int64_t v)
{
    return (v & 1) != 0;
}

bool Known(int32_t size)
{
    return size != kIffSizeUnknown;
}

// Works on the unsigned value so that right shifts bring in zeros and not copies of the sign bit:
// 0x01020304 becomes 0x04030201.
int32_t Reverse(int32_t v)
{
    uint32_t u = uint32_t(v);
    return int32_t((u >> 24) | ((u >> 8) & 0xFF00) | ((u << 8) & 0xFF0000) | (u << 24));
}

bool IsTopGroupId(int32_t id)
{
    return id == kIffForm || id == kIffList || id == kIffCat;
}

bool IsGroupId(int32_t id)
{
    return IsTopGroupId(id) || id == kIffProp;
}

// A child starts as a copy of its parent's place in the channel. From then on only the child's
// position moves; the parent's stays behind until the group is closed, so the parent must not be
// read from or written to meanwhile.
void InitContext(IffContext* context, IffContext* parent, IffChannel* channel)
{
    *context = IffContext {};
    context->parent = parent;
    context->channel = channel;
    if (parent != nullptr) {
        context->procs = parent->procs;
        context->position = parent->position;
        context->bound = parent->bound;
        context->otherOrder = parent->otherOrder;
        context->depth = parent->depth + 1;
    }
}

// The position a write may reach: the bound, or without one the last even
// position a 32-bit size holds. Both are even, so a chunk whose data ends
// there or before always has room for its pad byte.
int64_t Limit(const IffContext* context)
{
    return Known(context->bound) ? context->bound : kIffMaxPosition;
}

// Means something only for a known chunk size, so writers test Known first. After a refused header
// it is the number of bytes the next header read has to skip.
int32_t ChunkMoreBytes(const IffContext* context)
{
    return context->ckSize - context->bytesSoFar;
}

// Moves the channel and the context forward by count bytes.
int32_t SkipForward(IffContext* context, int64_t count)
{
    if (count <= 0)
        return kIffOkay;
    // The sum is tested before the seek, so a skip too large for the 32-bit position moves
    // nothing. A memory or stream channel answers an error for a target past its end, which also
    // makes the data bad here.
    if (int64_t(context->position) + count > INT32_MAX || IffChannelSeek(context->channel, int32_t(count), kIffFromPosition) != 0)
        return kIffBadIff;
    context->position += int32_t(count);
    return kIffOkay;
}

// A group without a routine counts as handled although nothing of it was read: the next
// IffGetChunkHeader on the same context skips what is left of it.
int32_t CallProc(IffClientProc proc, IffContext* context)
{
    return proc != nullptr ? proc(context) : IffIgnoreGroup(context);
}

} // namespace

// --- channels ---

OSErr IffFirstChannelError()
{
    return sFirstError;
}

IffChannel* IffOpenHandleChannel(Handle h, uint32_t base)
{
    if (h == nullptr)
        return nullptr;
    int32_t size = TbGetHandleSize(h);
    // A base equal to the size is allowed and gives an empty channel. Positions count from the
    // base: a handle of 100 bytes with base 20 has its end at 80.
    if (size < 0 || base > uint32_t(size))
        return nullptr;
    auto* channel = new (std::nothrow) IffChannel;
    if (channel == nullptr)
        return nullptr;
    sFirstError = kTbNoErr;
    channel->handle = h;
    channel->base = int32_t(base);
    channel->end = size - int32_t(base);
    channel->capacity = channel->end;
    return channel;
}

IffChannel* IffOpenFileChannel(int16_t refNum)
{
    if (refNum == 0)
        return nullptr;
    auto* channel = new (std::nothrow) IffChannel;
    if (channel == nullptr)
        return nullptr;
    sFirstError = kTbNoErr;
    channel->refNum = refNum;
    return channel;
}

IffChannel* IffOpenStreamChannel(VStream* stream, uint32_t startOffset)
{
    if (stream == nullptr)
        return nullptr;
    auto* channel = new (std::nothrow) IffChannel;
    if (channel == nullptr)
        return nullptr;
    sFirstError = kTbNoErr;
    channel->stream = stream;
    channel->streamStart = startOffset;
    uint32_t size = stream->GetSize();
    // A start at or past the stream's end, or a rest too long for 31 bits, gives an end of 0. With
    // 50 bytes and a start of 10 the end is 40.
    channel->end = size > startOffset && size - startOffset <= uint32_t(INT32_MAX) ? int32_t(size - startOffset) : 0;
    return channel;
}

// Closes the file of a file channel; a handle or a stream stays with the caller. The channel is
// deleted even when an error is answered, so its pointer must not be used again.
int16_t IffCloseChannel(IffChannel* channel)
{
    if (channel == nullptr)
        return kTbParamErr;
    int16_t err = kTbNoErr;
    if (channel->refNum != 0) {
        err = TbFSClose(channel->refNum);
    } else if (channel->handle != nullptr) {
        // Cuts the handle to the bytes in use. Ten bytes written to an empty handle made it 4010
        // bytes long; here it goes back to 10.
        int32_t wanted = channel->base + channel->end;
        if (TbGetHandleSize(channel->handle) != wanted) {
            TbSetHandleSize(channel->handle, wanted);
            err = TbMemError();
        }
    }
    Remember(err);
    delete channel;
    return err;
}

// Answers the number of bytes read or a negative error. Reaching the end is no error but a count
// smaller than asked, possibly 0, so callers must compare the count themselves.
int32_t IffChannelRead(IffChannel* channel, void* buffer, int32_t count)
{
    if (channel == nullptr || buffer == nullptr || count < 0)
        return Remember(kTbParamErr);
    if (count == 0)
        return 0;
    if (channel->refNum != 0) {
        int32_t got = count;
        OSErr err = TbFSRead(channel->refNum, &got, buffer);
        if (err != kTbNoErr && err != kTbEofErr)
            return Remember(err);
        return got;
    }
    if (channel->stream != nullptr) {
        uint32_t got = uint32_t(count);
        int16_t err = channel->stream->GetData(buffer, &got);
        if (err != kStreamNoErr && err != kStreamErrEnd)
            return Remember(kTbIOErr);
        // Position and result never go past what was asked for, whatever count the stream reports.
        if (got > uint32_t(count))
            got = uint32_t(count);
        channel->position += int32_t(got);
        return int32_t(got);
    }
    if (channel->handle == nullptr || *channel->handle == nullptr)
        return Remember(kTbNilHandleErr);
    int32_t available = channel->end - channel->position;
    int32_t got = count < available ? count : available;
    if (got <= 0)
        return 0;
    std::memcpy(buffer, *channel->handle + channel->base + channel->position, size_t(got));
    channel->position += got;
    return got;
}

// Unlike the read, this answers 0 for success and not a count; a file write that transfers too
// little becomes an input/output error.
int32_t IffChannelWrite(IffChannel* channel, const void* data, int32_t count)
{
    if (channel == nullptr || data == nullptr || count < 0)
        return Remember(kTbParamErr);
    if (count == 0)
        return 0;
    if (channel->refNum != 0) {
        int32_t written = count;
        OSErr err = TbFSWrite(channel->refNum, &written, data);
        if (err == kTbNoErr && written != count)
            err = kTbIOErr;
        return Remember(err);
    }
    int64_t newEnd = int64_t(channel->position) + count;
    if (channel->stream != nullptr) {
        if (newEnd > INT32_MAX || channel->stream->PutData(data, uint32_t(count)) != kStreamNoErr)
            return Remember(kTbIOErr);
    } else {
        if (channel->handle == nullptr)
            return Remember(kTbNilHandleErr);
        // Grows to the new end plus the spare bytes: the first 8 bytes written to an empty handle
        // with base 0 make it 4008 bytes. The capacity is raised only after the resize succeeded,
        // so a failed one leaves the channel as it was.
        if (newEnd > channel->capacity) {
            int64_t size = channel->base + newEnd + kMemoryGrowth;
            if (size > INT32_MAX)
                return Remember(kTbMemFullErr);
            TbSetHandleSize(channel->handle, int32_t(size));
            OSErr err = TbMemError();
            if (err != kTbNoErr)
                return Remember(err);
            channel->capacity = int32_t(size) - channel->base;
        }
        // The handle is dereferenced only now because resizing may have moved its block.
        std::memcpy(*channel->handle + channel->base + channel->position, data, size_t(count));
    }
    channel->position = int32_t(newEnd);
    // The end only grows. Going back to fill in a size field in the middle therefore does not cut
    // off the data behind it.
    if (channel->position > channel->end)
        channel->end = channel->position;
    return 0;
}

// Outside a file, a target beyond either end is pulled back to that end and still answered with an
// error. With the end at 100 and the position at 90, an offset of 20 leaves the position at 100
// and gives kTbEofErr.
int32_t IffChannelSeek(IffChannel* channel, int32_t offset, int16_t mode)
{
    if (channel == nullptr)
        return Remember(kTbParamErr);
    if (channel->refNum != 0)
        return Remember(TbSetFPos(channel->refNum, mode, offset));
    int64_t from = mode == kIffFromStart ? 0 : (mode == kIffFromEnd ? channel->end : channel->position);
    int64_t target = from + offset;
    int32_t err = kTbNoErr;
    if (target > channel->end) {
        target = channel->end;
        err = kTbEofErr;
    } else if (target < 0) {
        target = 0;
        err = kTbPosErr;
    }
    if (channel->stream != nullptr) {
        if (channel->stream->SetPos(channel->streamStart + uint32_t(target)) > kStreamErrEnd)
            return Remember(kTbIOErr);
    }
    channel->position = int32_t(target);
    return Remember(err);
}

// --- writing ---

int32_t IffIgnoreGroup(IffContext*)
{
    return kIffOkay;
}

int32_t IffOpenWrite(IffChannel* channel, IffContext* context, int32_t bound)
{
    if (channel == nullptr || context == nullptr)
        return kIffClientError;
    InitContext(context, nullptr, channel);
    context->bound = bound;
    if (IffChannelSeek(channel, 0, kIffFromStart) != 0)
        return kIffIOError;
    if (Known(bound) && (bound < 0 || IsOdd(bound)))
        return kIffClientError;
    return kIffOkay;
}

int32_t IffPushChunk(IffContext* context, int32_t id, int32_t size)
{
    // The chunk before must have been popped, since a context holds one open chunk at a time. The
    // top context takes a single group, at position 0; everything else goes inside that group.
    if (context->ckID != 0 || id <= 0)
        return kIffClientError;
    if (context->parent == nullptr && (!IsTopGroupId(id) || context->position != 0))
        return kIffClientError;
    // Header, data and pad are counted together: a size of 5 needs 8 + 5 + 1 = 14 bytes. For an
    // unknown size only the header can be checked here; IffWriteChunkBytes checks the data as it
    // comes.
    int64_t physical = kHeaderSize;
    if (Known(size)) {
        if (size < 0)
            return kIffClientError;
        physical += int64_t(size) + (IsOdd(size) ? 1 : 0);
    }
    if (int64_t(context->position) + physical > Limit(context))
        return kIffClientError;
    // Both values go out in the machine's own byte order; the reader finds the order from the top
    // group's id. An unknown size is written as a placeholder that IffPopChunk replaces.
    int32_t header[2] = {id, size};
    if (IffChannelWrite(context->channel, header, kHeaderSize) != 0)
        return kIffIOError;
    context->ckID = id;
    context->ckSize = size;
    context->bytesSoFar = 0;
    // The position counts the header, while bytesSoFar counts data alone, because the size field
    // leaves the header out.
    context->position += kHeaderSize;
    return kIffOkay;
}

int32_t IffWriteChunkBytes(IffContext* context, const void* data, int32_t count)
{
    if (context->ckID <= 0 || count < 0 || (count > 0 && data == nullptr))
        return kIffClientError;
    if (int64_t(context->position) + count > Limit(context))
        return kIffClientError;
    if (Known(context->ckSize) && int64_t(context->bytesSoFar) + count > context->ckSize)
        return kIffClientError;
    if (IffChannelWrite(context->channel, data, count) != 0)
        return kIffIOError;
    context->bytesSoFar += count;
    context->position += count;
    return kIffOkay;
}

int32_t IffPopChunk(IffContext* context)
{
    if (context->ckID <= 0)
        return kIffClientError;
    if (!Known(context->ckSize)) {
        // Back over the data and the size field, the count, forward again.
        int32_t count = context->bytesSoFar;
        // With 10 bytes of data the channel goes back 14 to the size field, writes 4 bytes and
        // goes forward 10, ending where it began. This must come before the pad byte, which the
        // size does not count.
        if (IffChannelSeek(context->channel, -(count + 4), kIffFromPosition) != 0
            || IffChannelWrite(context->channel, &count, 4) != 0
            || IffChannelSeek(context->channel, count, kIffFromPosition) != 0)
            return kIffIOError;
    } else if (context->ckSize != context->bytesSoFar) {
        // A size given in advance is already in the file, so the data must have filled it exactly.
        return kIffClientError;
    }
    if (IsOdd(context->bytesSoFar)) {
        // The bound is even and the chunk ended on it or before: room for the pad.
        uint8_t zero = 0;
        if (IffChannelWrite(context->channel, &zero, 1) != 0)
            return kIffIOError;
        context->position += 1;
    }
    context->ckID = 0;
    context->ckSize = 0;
    context->bytesSoFar = 0;
    return kIffOkay;
}

int32_t IffOpenWriteGroup(IffContext* parent, IffContext* context)
{
    if (parent->ckID <= 0 || IsOdd(parent->position) || parent->depth + 1 > kIffMaxGroupDepth)
        return kIffClientError;
    int32_t bound = parent->bound;
    if (Known(parent->ckSize)) {
        // The child may reach the end of the parent's chunk or the parent's bound, whichever is
        // nearer. At position 12 with a size of 100 and the 4 subtype bytes written, the chunk
        // ends at 12 + 96 = 108.
        int64_t chunkEnd = int64_t(parent->position) + ChunkMoreBytes(parent);
        if (!Known(bound) || bound > chunkEnd)
            bound = int32_t(chunkEnd);
    }
    if (Known(bound) && IsOdd(bound))
        return kIffClientError;
    InitContext(context, parent, parent->channel);
    context->bound = bound;
    return kIffOkay;
}

int32_t IffCloseWriteGroup(IffContext* context)
{
    if (context->ckID != 0)
        return kIffClientError;
    if (IffContext* parent = context->parent) {
        // The parent learns here what the child wrote, headers and pads included: a child that
        // went from 12 to 40 adds 28. IffPopChunk on the parent relies on this count for the
        // group's size.
        parent->bytesSoFar += context->position - parent->position;
        parent->position = context->position;
    }
    return kIffOkay;
}

// The subtype is the first 4 bytes of the group's data and so counts in its size. When a later
// step fails the parent's chunk stays open.
int32_t IffStartWriteGroup(IffContext* parent, int32_t groupId, int32_t size, int32_t subtype,
    IffContext* context)
{
    int32_t status = IffPushChunk(parent, groupId, size);
    if (status == kIffOkay)
        status = IffWriteChunkBytes(parent, &subtype, 4);
    if (status == kIffOkay)
        status = IffOpenWriteGroup(parent, context);
    return status;
}

int32_t IffEndWriteGroup(IffContext* context)
{
    // Closing comes first because it gives the parent the byte count that popping its chunk then
    // checks or writes into the size field.
    int32_t status = IffCloseWriteGroup(context);
    if (status != kIffOkay)
        return status;
    return context->parent != nullptr ? IffPopChunk(context->parent) : kIffOkay;
}

int32_t IffPutChunk(IffContext* context, int32_t id, int32_t size, const void* data)
{
    if (!Known(size))
        return kIffClientError;
    int32_t status = IffPushChunk(context, id, size);
    if (status == kIffOkay)
        status = IffWriteChunkBytes(context, data, size);
    if (status == kIffOkay)
        status = IffPopChunk(context);
    return status;
}

// --- reading ---

int32_t IffOpenRead(IffChannel* channel, IffContext* context, const IffClientProcs* procs)
{
    if (channel == nullptr || context == nullptr)
        return kIffClientError;
    InitContext(context, nullptr, channel);
    context->procs = procs;
    int32_t length = 0;
    if (channel->refNum != 0) {
        if (TbGetEOF(channel->refNum, &length) != kTbNoErr)
            return Remember(kIffIOError);
    } else if (channel->stream != nullptr) {
        uint32_t size = channel->stream->GetSize();
        if (size <= channel->streamStart || size - channel->streamStart > uint32_t(INT32_MAX))
            return kIffIOError;
        length = int32_t(size - channel->streamStart);
        // The stream may have changed length since the channel was opened, and seeks are held to
        // this end.
        channel->end = length;
    } else {
        length = channel->end;
    }
    context->bound = length;
    if (IffChannelSeek(channel, 0, kIffFromStart) != 0)
        return kIffIOError;
    if (length < kHeaderSize)
        return kIffNotIff;
    return kIffOkay;
}

int32_t IffGetChunkHeader(IffContext* context)
{
    // Passes over what the caller left of the last chunk, and its pad. With size 5 and 2 bytes
    // read that is 3 + 1 = 4. On a fresh context size and count are 0 and nothing is skipped.
    int32_t status = SkipForward(context, int64_t(ChunkMoreBytes(context)) + (IsOdd(context->ckSize) ? 1 : 0));
    if (status != kIffOkay)
        return context->ckID = status;
    context->ckID = kIffBadIff;     // until the header proves good
    context->subtype = 0;
    context->bytesSoFar = 0;

    int64_t remaining = int64_t(context->bound) - context->position;
    if (remaining == 0) {
        context->ckSize = 0;
        return context->ckID = kIffEndMark;
    }
    if (remaining < kHeaderSize) {
        context->ckSize = remaining > 0 ? int32_t(remaining) : 0;
        return context->ckID;
    }
    int32_t header[2];
    int32_t got = IffChannelRead(context->channel, header, kHeaderSize);
    if (got < 0) {
        context->ckSize = 0;
        return context->ckID = kIffIOError;
    }
    if (got < kHeaderSize) {
        // The channel ended before the bound said: nothing more to skip.
        context->position += got;
        context->ckSize = 0;
        return context->ckID;
    }
    if (context->otherOrder) {
        header[0] = Reverse(header[0]);
        header[1] = Reverse(header[1]);
    }
    // The byte order is decided once, at the top group: an id that makes sense only when reversed
    // marks the file as being in the other order, and subcontexts inherit that. An id unknown both
    // ways is not IFF.
    if (context->parent == nullptr && !IsTopGroupId(header[0])) {
        if (context->otherOrder || !IsTopGroupId(Reverse(header[0]))) {
            // Nothing was read as far as the context goes.
            IffChannelSeek(context->channel, -kHeaderSize, kIffFromPosition);
            context->ckSize = 0;
            return context->ckID = kIffNotIff;
        }
        context->otherOrder = 1;
        header[0] = Reverse(header[0]);
        header[1] = Reverse(header[1]);
    }
    context->position += kHeaderSize;
    remaining -= kHeaderSize;
    // Keeps a chunk's data out of that byte. With 20 bytes left the largest size is 19; being odd,
    // it is skipped with its pad as 20, which ends exactly at the bound.
    if (context->padOutside)
        remaining -= 1;     // the pad byte beyond the group's own size
    if (remaining < 0)
        remaining = 0;
    context->ckSize = header[1];
    if (header[0] <= 0) {
        context->ckSize = int32_t(remaining);
        return context->ckID = kIffBadIff;
    }
    // A size of 30 with 20 bytes remaining is refused and set to 20, so a caller that goes on
    // after the error comes to the end of the group.
    if (header[1] < 0 || header[1] > remaining) {
        context->ckSize = int32_t(remaining);
        return context->ckID = kIffBadIff;
    }
    // The id must be set before the subtype is read, as IffReadChunkBytes refuses a context
    // without a good chunk. Those 4 bytes count as read, so a group's contents begin after them.
    context->ckID = header[0];
    if (IsGroupId(header[0])) {
        int32_t subtype = 0;
        status = IffReadChunkBytes(context, &subtype, 4);
        if (status != kIffOkay)
            return context->ckID = status;
        context->subtype = context->otherOrder ? Reverse(subtype) : subtype;
    }
    return context->ckID;
}

int32_t IffReadChunkBytes(IffContext* context, void* buffer, int32_t count)
{
    if (count < 0 || context->ckID <= 0 || (count > 0 && buffer == nullptr))
        return kIffClientError;
    // Asking for too much reads nothing and leaves the context where it was; this differs from a
    // channel that runs dry, where the bytes that did arrive are counted.
    if (count > ChunkMoreBytes(context))
        return kIffShortChunk;
    if (count == 0)
        return kIffOkay;
    int32_t got = IffChannelRead(context->channel, buffer, count);
    if (got < 0)
        return kIffIOError;
    context->position += got;
    context->bytesSoFar += got;
    return got == count ? kIffOkay : kIffBadIff;
}

// Swaps only after a complete read and only for a file in the other order. After an error the
// buffer may be partly filled, with its bytes still in file order.
int32_t IffReadChunkReversed(IffContext* context, void* buffer, int32_t count)
{
    int32_t status = IffReadChunkBytes(context, buffer, count);
    if (status == kIffOkay && context->otherOrder)
        TbSwapShortsInRange(buffer, count);
    return status;
}

int32_t IffReadChunkSwapped(IffContext* context, void* buffer, int32_t count)
{
    int32_t status = IffReadChunkBytes(context, buffer, count);
    if (status == kIffOkay && context->otherOrder)
        TbSwapLongArray(buffer, count);
    return status;
}

// Reads a length byte, the characters, and a pad byte when the length is even, so that the whole
// takes an even number of bytes: 4 characters take 6 bytes, 3 take 4. The buffer needs room for
// 256 bytes. The length is stored last, so a failed read leaves an empty string.
int32_t IffReadPString(IffContext* context, unsigned char* out)
{
    out[0] = 0;
    if (context->ckID > 0 && ChunkMoreBytes(context) <= 0)
        return kIffShortChunk;
    uint8_t length = 0;
    int32_t status = IffReadChunkBytes(context, &length, 1);
    if (status == kIffOkay)
        status = IffReadChunkBytes(context, out + 1, length);
    if (status == kIffOkay && (length & 1) == 0) {
        uint8_t pad;
        status = IffReadChunkBytes(context, &pad, 1);
    }
    if (status == kIffOkay)
        out[0] = length;
    return status;
}

int32_t IffInitSubContext(IffContext* parent, IffContext* context)
{
    if (parent->ckID <= 0)
        return kIffClientError;
    InitContext(context, parent, parent->channel);
    int64_t bound = int64_t(parent->position) + ChunkMoreBytes(parent);
    // With the parent at 12 and 7 bytes left, the group ends at 19; if the parent's bound is 20 or
    // more, the child's becomes 20. Without that byte the bound stays odd and the group is refused
    // below.
    if (IsOdd(bound) && bound + 1 <= parent->bound) {
        ++bound;
        context->padOutside = 1;
    }
    context->bound = int32_t(bound);
    if (bound > parent->bound || IsOdd(bound) || context->depth > kIffMaxGroupDepth)
        return kIffBadIff;
    return kIffOkay;
}

int32_t IffCloseReadGroup(IffContext* context)
{
    if (IffContext* parent = context->parent) {
        // Bytes the child left unread stay in the parent's count and are skipped by its next
        // header read. A child that used the outside pad makes the count one more than the odd
        // size; the skip is then -1 + 1 = 0, so the pad is not passed twice.
        parent->bytesSoFar += context->position - parent->position;
        parent->position = context->position;
    }
    return kIffOkay;
}

// Moves past data of the current chunk without reading it; the count grows only when the skip
// succeeded.
int32_t IffSkip(IffContext* context, int32_t count)
{
    if (count < 0 || context->ckID <= 0)
        return kIffClientError;
    if (count > ChunkMoreBytes(context))
        return kIffShortChunk;
    int32_t status = SkipForward(context, count);
    if (status == kIffOkay)
        context->bytesSoFar += count;
    return status;
}

int32_t IffDispatchGroupChunk(IffChannel* channel, const IffClientProcs* procs)
{
    IffContext context;
    int32_t status = IffOpenRead(channel, &context, procs);
    if (status == kIffOkay) {
        status = IffGetChunkHeader(&context);
        if (status == kIffForm)
            status = CallProc(procs != nullptr ? procs->form : nullptr, &context);
        else if (status == kIffList)
            status = CallProc(procs != nullptr ? procs->list : nullptr, &context);
        else if (status == kIffCat)
            status = CallProc(procs != nullptr ? procs->cat : nullptr, &context);
    }
    IffCloseReadGroup(&context);
    // A positive answer, such as one a client routine may give, is not passed on as a result.
    return status > 0 ? kIffNotIff : status;
}

int32_t IffReadList(IffContext* parent, const IffClientProcs* procs)
{
    IffContext list;
    int32_t status = IffInitSubContext(parent, &list);
    if (status != kIffOkay)
        return status;
    // PROPs may open a LIST, never a CAT.
    bool propOk = parent->ckID != kIffCat;
    // Inside a CAT the list keeps the routines inherited from the parent's context, though the
    // calls below use the ones handed in.
    if (propOk)
        list.procs = procs;
    do {
        // Each turn first skips whatever the last routine left unread. The loop goes on while
        // routines answer kIffOkay; the end mark is the regular way out and becomes kIffOkay at
        // the end.
        status = IffGetChunkHeader(&list);
        if (status == kIffProp)
            status = propOk ? CallProc(procs != nullptr ? procs->prop : nullptr, &list) : kIffBadIff;
        else if (status == kIffForm)
            status = CallProc(procs != nullptr ? procs->form : nullptr, &list);
        else if (status == kIffList)
            status = CallProc(procs != nullptr ? procs->list : nullptr, &list);
        else if (status == kIffCat)
            status = CallProc(procs != nullptr ? procs->cat : nullptr, &list);
        // Tests the context's id because status by now holds the routine's answer. After the first
        // group that is not a PROP, a later PROP is bad data.
        if (list.ckID != kIffProp)
            propOk = false;
    } while (status == kIffOkay);
    IffCloseReadGroup(&list);
    if (status > 0)
        status = kIffBadIff;     // only groups inside a LIST or CAT
    return status == kIffEndMark ? kIffOkay : status;
}

// Steps to the next chunk and hands a nested FORM, LIST or CAT to the context's own routines. The
// id of an ordinary chunk is answered for the caller to read; a PROP is refused, as it belongs in
// a LIST.
int32_t IffHandleNestedGroup(IffContext* context)
{
    int32_t id = IffGetChunkHeader(context);
    const IffClientProcs* procs = context->procs;
    if (id == kIffProp)
        id = kIffBadIff;
    else if (id == kIffForm)
        id = CallProc(procs != nullptr ? procs->form : nullptr, context);
    else if (id == kIffList)
        id = CallProc(procs != nullptr ? procs->list : nullptr, context);
    else if (id == kIffCat)
        id = CallProc(procs != nullptr ? procs->cat : nullptr, context);
    // After a nested group the id becomes the routine's answer, but size and count stay, so the
    // next header read still skips the rest of that group.
    return context->ckID = id;
}
