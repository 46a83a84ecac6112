// Chunk files in the Interchange File Format (EA IFF 85): nested,
// length-prefixed chunks with four-character ids, grouped in FORM, LIST and
// CAT chunks, read and written through an I/O channel over a toolbox file, a
// memory handle or a stream. The writer stores ids and sizes as 32-bit
// integers in the host's order; the reader takes its own files and the
// standard big-endian ones, recognised by the first header. Every size and
// count read from a file is checked against what its group still holds and
// against the file's end: a damaged file gives a status, never a read or a
// write outside its data. Group nesting is bounded, so a damaged file cannot
// exhaust the stack of a reader that recurses into groups.
#pragma once

#include "platform/toolbox/TbTypes.h"

class VStream;

// Statuses. A positive status of IffGetChunkHeader is the id just entered.
constexpr int32_t kIffOkay = 0;
constexpr int32_t kIffEndMark = -1;        // end of the current group
constexpr int32_t kIffIOError = -3;
constexpr int32_t kIffNotIff = -4;         // too short, or the first id is no group id
constexpr int32_t kIffClientError = -6;    // wrong use
constexpr int32_t kIffShortChunk = -8;     // the chunk has fewer bytes left than asked for
constexpr int32_t kIffBadIff = -9;         // malformed file

// A size or bound not yet known; a chunk written with it is patched when it
// is closed.
constexpr int32_t kIffSizeUnknown = int32_t(0x80000001);

// The last position a file written here may reach: the last even one a
// 32-bit size holds, so that a chunk ending there still has room for its pad
// byte. A chunk that would pass it (or its context's bound) is refused with
// kIffClientError before anything of it is written.
constexpr int32_t kIffMaxPosition = INT32_MAX - 1;

constexpr int32_t kIffForm = int32_t(FourCC("FORM"));
constexpr int32_t kIffList = int32_t(FourCC("LIST"));
constexpr int32_t kIffCat = int32_t(FourCC("CAT "));
constexpr int32_t kIffProp = int32_t(FourCC("PROP"));

// How deep groups may nest in a file read or written here.
constexpr int32_t kIffMaxGroupDepth = 256;

// --- channels ---

// A channel: a toolbox file (reference number), a memory handle from a
// base offset, or a stream from a start offset. Positions count from the
// channel's start.
struct IffChannel {
    int16_t refNum = 0;          // 0 for a memory or stream channel
    Handle handle = nullptr;
    int32_t base = 0;
    int32_t position = 0;
    int32_t end = 0;             // logical end (memory and stream channels)
    int32_t capacity = 0;        // bytes the handle holds past base
    VStream* stream = nullptr;
    uint32_t streamStart = 0;
};

// A memory channel over h from byte base on; null for a null handle or a
// base past its end. The handle stays the caller's.
IffChannel* IffOpenHandleChannel(Handle h, uint32_t base);
// A channel over a toolbox file that is already open.
IffChannel* IffOpenFileChannel(int16_t refNum);
// A channel over a stream that is open, from startOffset on; the stream
// stays the caller's and stays open.
IffChannel* IffOpenStreamChannel(VStream* stream, uint32_t startOffset);
// Closes a file channel's file, cuts a memory channel's handle to base +
// end, and frees the record; answers the close error.
[[nodiscard]] int16_t IffCloseChannel(IffChannel* channel);
// The first error of a channel operation since the last channel was opened.
OSErr IffFirstChannelError();

// Channel primitives. Read answers the count read or a negative error;
// write and seek answer 0 or a negative error. Seek modes: 1 from the
// start, 2 from the end, 3 from the position.
constexpr int16_t kIffFromStart = 1;
constexpr int16_t kIffFromEnd = 2;
constexpr int16_t kIffFromPosition = 3;
int32_t IffChannelRead(IffChannel* channel, void* buffer, int32_t count);
int32_t IffChannelWrite(IffChannel* channel, const void* data, int32_t count);
int32_t IffChannelSeek(IffChannel* channel, int32_t offset, int16_t mode);

// --- group contexts ---

struct IffContext;
using IffClientProc = int32_t (*)(IffContext* context);

// The routines a reader gives for nested groups, each called with the
// context in which the group's header was just read. A null routine is
// taken as IffIgnoreGroup.
struct IffClientProcs {
    IffClientProc list = nullptr;
    IffClientProc prop = nullptr;
    IffClientProc form = nullptr;
    IffClientProc cat = nullptr;
    void* clientData = nullptr;   // the reader's own state
};

// One open group while reading or writing.
struct IffContext {
    IffContext* parent = nullptr;
    const IffClientProcs* procs = nullptr;
    IffChannel* channel = nullptr;
    int32_t position = 0;         // bytes from the start of the channel
    int32_t bound = 0;            // the position the context may not pass
    int32_t ckID = 0;             // 0 no chunk open; while reading also a status
    int32_t ckSize = 0;
    int32_t subtype = 0;
    int32_t bytesSoFar = 0;       // read or written in the current chunk
    uint8_t otherOrder = 0;       // headers stored in the other byte order
    int32_t depth = 0;            // groups above this one
    uint8_t padOutside = 0;       // the group's size left out its final pad byte
};

// Skips a group: answers 0.
int32_t IffIgnoreGroup(IffContext* context);

// --- writing ---

int32_t IffOpenWrite(IffChannel* channel, IffContext* context, int32_t bound);
int32_t IffPushChunk(IffContext* context, int32_t id, int32_t size);
int32_t IffWriteChunkBytes(IffContext* context, const void* data, int32_t count);
int32_t IffPopChunk(IffContext* context);
int32_t IffOpenWriteGroup(IffContext* parent, IffContext* context);
// Hands what the sub-context wrote back to its parent; -6 while a chunk of
// it is open.
int32_t IffCloseWriteGroup(IffContext* context);
int32_t IffStartWriteGroup(IffContext* parent, int32_t groupId, int32_t size, int32_t subtype,
    IffContext* context);
int32_t IffEndWriteGroup(IffContext* context);
int32_t IffPutChunk(IffContext* context, int32_t id, int32_t size, const void* data);

// --- reading ---

int32_t IffOpenRead(IffChannel* channel, IffContext* context, const IffClientProcs* procs);
int32_t IffGetChunkHeader(IffContext* context);
int32_t IffReadChunkBytes(IffContext* context, void* buffer, int32_t count);
// The same, the data then reversed as 16-bit (Reversed) or 32-bit
// (Swapped) items when the file is in the other byte order.
int32_t IffReadChunkReversed(IffContext* context, void* buffer, int32_t count);
int32_t IffReadChunkSwapped(IffContext* context, void* buffer, int32_t count);
// A Pascal string (out holds 256 bytes) stored with an even total size.
int32_t IffReadPString(IffContext* context, unsigned char* out);
// A context for the contents of the group whose header was just read in
// parent. A group whose size is odd because it leaves out the pad byte of
// its last chunk (as sox writes AIFF and AIFF-C files) is read up to that
// pad byte when the parent holds it; the pad byte holds no chunk data.
int32_t IffInitSubContext(IffContext* parent, IffContext* context);
int32_t IffCloseReadGroup(IffContext* context);
// Skips count bytes of the current chunk.
int32_t IffSkip(IffContext* context, int32_t count);
// Reads the first header of the channel and hands FORM, LIST or CAT to its
// routine; answers that routine's status (a positive one becomes -4).
int32_t IffDispatchGroupChunk(IffChannel* channel, const IffClientProcs* procs);
// Reads the groups of the LIST or CAT whose header was just read in parent.
int32_t IffReadList(IffContext* parent, const IffClientProcs* procs);
// The next header inside a FORM: nested groups go to their routines.
int32_t IffHandleNestedGroup(IffContext* context);
