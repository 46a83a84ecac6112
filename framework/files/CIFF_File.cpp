// Contexts: the object owns every context it pushed (fOwned, in push
// order); the current one is the last pushed, or, while a group operation
// runs for a group met inside the chunk layer's own walk (IffReadList), the
// layer's context of that group. A group operation that leaves contexts
// open has them closed when it returns.
#include "framework/files/CIFF_File.h"

#include "framework/core/SharedUniString.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VString.h"
#include "framework/core/VStream.h"

#include <new>

namespace {

// Reads and writes nested chunk groups through the Iff layer, keeping the current context in
// fCurrent so that callers never pass one. An open call makes the channel and the top context,
// group calls move fCurrent down and back up through the parent links, and closing the top level
// frees everything. While reading, the layer calls back through the procedure table into
// CallGroupOperation, which runs the virtual handlers with fCurrent switched to the group met.
// Strings travel as a byte length, a character set and the characters, in one layout for both
// string classes.
constexpr int32_t kLocalStringBytes = 256;
constexpr int32_t kCharSetUTF16 = 2;

} // namespace

// The chunk layer calls the group operations through these routines; the
// procedure table's client data is the file object.
class CIFF_File::ProcsBridge {
public:
    // The table takes plain function pointers, so each static routine finds its object again
    // through the context's procs and passes on the group kind it stands for.
    static int32_t Form(IffContext* context) { return Self(context)->CallGroupOperation(context, kIffForm); }
    static int32_t Cat(IffContext* context) { return Self(context)->CallGroupOperation(context, kIffCat); }
    static int32_t List(IffContext* context) { return Self(context)->CallGroupOperation(context, kIffList); }
    static int32_t Prop(IffContext* context) { return Self(context)->CallGroupOperation(context, kIffProp); }

private:
    static CIFF_File* Self(IffContext* context) { return static_cast<CIFF_File*>(context->procs->clientData); }
};

CIFF_File::CIFF_File(VStream* stream)
    : fStream(stream)
{
    fProcs.form = &ProcsBridge::Form;
    fProcs.cat = &ProcsBridge::Cat;
    fProcs.list = &ProcsBridge::List;
    fProcs.prop = &ProcsBridge::Prop;
    // The table holds this object's address, so the object must stay in place while any context
    // refers to fProcs.
    fProcs.clientData = this;
}

CIFF_File::~CIFF_File()
{
    CloseAll();
}

int32_t CIFF_File::HandleForm()
{
    return kIffOkay;
}

int32_t CIFF_File::HandleCat()
{
    return kIffOkay;
}

int32_t CIFF_File::HandleList()
{
    return kIffOkay;
}

int32_t CIFF_File::HandleProp()
{
    return kIffOkay;
}

// Runs one handler with context as the current one and puts the previous state back afterwards.
// Calls nest when a handler walks a list, so the saved values live on the stack and
// fOperationDepth counts the levels.
int32_t CIFF_File::CallGroupOperation(IffContext* context, int32_t id)
{
    IffContext* saved = fCurrent;
    size_t owned = fOwned.size();
    fCurrent = context;
    ++fOperationDepth;
    int32_t status = id == kIffForm ? HandleForm()
        : id == kIffCat             ? HandleCat()
        : id == kIffList            ? HandleList()
                                    : HandleProp();
    // Only contexts pushed during the handler go, newest first: with 2 owned at entry and 4 at the
    // end, two are deleted. The caller's own contexts stay.
    while (fOwned.size() > owned) {
        delete fOwned.back();
        fOwned.pop_back();
    }
    --fOperationDepth;
    // The handler may have left fCurrent on a context just deleted, so it is restored without
    // being looked at.
    fCurrent = saved;
    return status;
}

// --- contexts ---

IffContext* CIFF_File::PushContext()
{
    // The new context is owned at once but not yet current; callers set fCurrent only after the
    // layer has accepted it, and take it off fOwned themselves when it has not.
    auto* context = new (std::nothrow) IffContext;
    if (context != nullptr)
        fOwned.push_back(context);
    return context;
}

void CIFF_File::PopContext()
{
    IffContext* context = fCurrent;
    if (context == nullptr)
        return;
    fCurrent = context->parent;
    // A context made by the layer's own walk is not in fOwned; it is left but not deleted, since
    // it belongs to the layer.
    if (!fOwned.empty() && fOwned.back() == context) {
        fOwned.pop_back();
        delete context;
    }
}

void CIFF_File::CloseAll()
{
    // Goes by fOwned rather than the parent links, so a context that never became current is freed
    // too. On a file already closed all of this does nothing.
    for (IffContext* context : fOwned)
        delete context;
    fOwned.clear();
    fCurrent = nullptr;
    if (fChannel != nullptr)
        // Closing for good: there is no one left to tell.
        (void)IffCloseChannel(fChannel);
    fChannel = nullptr;
    fOpen = false;
}

// --- writing ---

int32_t CIFF_File::OpenWrite(int32_t bound)
{
    if (fOpen || fStream == nullptr)
        return kIffClientError;
    fChannel = IffOpenStreamChannel(fStream, fStartOffset);
    IffContext* context = fChannel != nullptr ? PushContext() : nullptr;
    if (context == nullptr) {
        CloseAll();
        return kIffIOError;
    }
    int32_t status = IffOpenWrite(fChannel, context, bound);
    if (status != kIffOkay) {
        CloseAll();
        return status;
    }
    // IffOpenWrite is not given the table, unlike IffOpenRead, so it is attached here.
    context->procs = &fProcs;
    fCurrent = context;
    fOpen = true;
    return kIffOkay;
}

int32_t CIFF_File::PushChunk(int32_t id, int32_t size)
{
    return fCurrent != nullptr ? IffPushChunk(fCurrent, id, size) : kIffClientError;
}

int32_t CIFF_File::WriteBytes(const void* data, int32_t count)
{
    return fCurrent != nullptr ? IffWriteChunkBytes(fCurrent, data, count) : kIffClientError;
}

int32_t CIFF_File::PopChunk()
{
    return fCurrent != nullptr ? IffPopChunk(fCurrent) : kIffClientError;
}

int32_t CIFF_File::OpenWriteGroup()
{
    if (fCurrent == nullptr)
        return kIffClientError;
    IffContext* context = PushContext();
    if (context == nullptr)
        return kIffIOError;
    // fCurrent must still be the enclosing context here, as the layer takes it as the parent.
    int32_t status = IffOpenWriteGroup(fCurrent, context);
    if (status != kIffOkay) {
        // PopContext would not do: it works on fCurrent, which is still the parent.
        fOwned.pop_back();
        delete context;
        return status;
    }
    fCurrent = context;
    return kIffOkay;
}

int32_t CIFF_File::CloseWriteGroup()
{
    // A chunk id still set means a chunk is open in this group; it has to be ended with PopChunk
    // first.
    if (fCurrent == nullptr || fCurrent->ckID != 0)
        return kIffClientError;
    if (fCurrent->parent == nullptr) {
        // The file stays open while a group operation runs in it.
        if (fOperationDepth > 0)
            return kIffClientError;
        // The end of the file: what lies past the written chunks goes.
        int16_t err = fStream->SetSize(fStartOffset + uint32_t(fCurrent->position));
        // Comes after SetSize because the position is read from the context this frees. With a
        // start offset of 128 and a position of 1000 the stream is cut at 1128. The file closes
        // even when the cut failed.
        CloseAll();
        return err == kStreamNoErr ? kIffOkay : kIffIOError;
    }
    int32_t status = IffCloseWriteGroup(fCurrent);
    if (status == kIffOkay)
        PopContext();
    return status;
}

// Opens the group's chunk, writes the subtype as its first four bytes, then enters the group;
// EndWriteGroup undoes both levels.
int32_t CIFF_File::StartWriteGroup(int32_t groupId, int32_t size, int32_t subtype)
{
    int32_t status = PushChunk(groupId, size);
    if (status == kIffOkay)
        status = WriteBytes(&subtype, 4);
    if (status == kIffOkay)
        status = OpenWriteGroup();
    return status;
}

int32_t CIFF_File::EndWriteGroup()
{
    if (fCurrent == nullptr)
        return kIffClientError;
    // The top level has no enclosing chunk to pop, and once it is closed there is no current
    // context either.
    if (fCurrent->parent == nullptr)
        return CloseWriteGroup();
    // On success the parent is current again, so PopChunk ends the chunk that held the group.
    int32_t status = CloseWriteGroup();
    return status == kIffOkay ? PopChunk() : status;
}

int32_t CIFF_File::PutChunk(int32_t id, int32_t size, const void* data)
{
    return fCurrent != nullptr ? IffPutChunk(fCurrent, id, size, data) : kIffClientError;
}

int32_t CIFF_File::WriteString(const VString& text)
{
    int32_t charSet = text.GetCharSet();
    // Computed in 64 bits: 1,200,000,000 UTF-16 characters make 2,400,000,000 bytes, too many for
    // the 32-bit length field. Three such characters are stored as length 6, set 2 and six bytes.
    int64_t bytes = int64_t(text.GetLength()) * (charSet == kCharSetUTF16 ? 2 : 1);
    if (bytes > INT32_MAX)
        return kIffClientError;
    int32_t status = WriteLong(int32_t(bytes));
    if (status == kIffOkay)
        status = WriteLong(charSet);
    if (status == kIffOkay && bytes > 0) {
        VStringCharsLock lock(text);
        status = WriteBytes(lock.Bytes(), int32_t(bytes));
    }
    return status;
}

int32_t CIFF_File::WriteUniText(const SharedUniString& text)
{
    // Same layout as WriteString with the set fixed to UTF-16, so either ReadString can read it.
    int64_t bytes = int64_t(text.Length()) * 2;
    if (bytes > INT32_MAX)
        return kIffClientError;
    int32_t status = WriteLong(int32_t(bytes));
    if (status == kIffOkay)
        status = WriteLong(kCharSetUTF16);
    if (status == kIffOkay && bytes > 0)
        status = WriteBytes(text.Chars(), int32_t(bytes));
    return status;
}

// --- reading ---

int32_t CIFF_File::OpenRead()
{
    if (fOpen || fStream == nullptr)
        return kIffClientError;
    fChannel = IffOpenStreamChannel(fStream, fStartOffset);
    IffContext* context = fChannel != nullptr ? PushContext() : nullptr;
    if (context == nullptr) {
        CloseAll();
        return kIffIOError;
    }
    int32_t status = IffOpenRead(fChannel, context, &fProcs);
    if (status != kIffOkay) {
        CloseAll();
        return status;
    }
    fCurrent = context;
    fOpen = true;
    return kIffOkay;
}

int32_t CIFF_File::GetChunkHeader()
{
    return fCurrent != nullptr ? IffGetChunkHeader(fCurrent) : kIffClientError;
}

int32_t CIFF_File::ReadBytes(void* buffer, int32_t count)
{
    return fCurrent != nullptr ? IffReadChunkBytes(fCurrent, buffer, count) : kIffClientError;
}

int32_t CIFF_File::ReadBytes16(void* buffer, int32_t count)
{
    return fCurrent != nullptr ? IffReadChunkReversed(fCurrent, buffer, count) : kIffClientError;
}

int32_t CIFF_File::ReadBytes32(void* buffer, int32_t count)
{
    return fCurrent != nullptr ? IffReadChunkSwapped(fCurrent, buffer, count) : kIffClientError;
}

int32_t CIFF_File::OpenReadGroup()
{
    if (fCurrent == nullptr)
        return kIffClientError;
    IffContext* context = PushContext();
    if (context == nullptr)
        return kIffIOError;
    int32_t status = IffInitSubContext(fCurrent, context);
    if (status != kIffOkay) {
        fOwned.pop_back();
        delete context;
        return status;
    }
    fCurrent = context;
    return kIffOkay;
}

int32_t CIFF_File::CloseReadGroup()
{
    if (fCurrent == nullptr)
        return kIffClientError;
    if (fCurrent->parent == nullptr) {
        // Closing now would free the context that CallGroupOperation restores when the handler
        // returns.
        if (fOperationDepth > 0)
            return kIffClientError;
        CloseAll();
        return kIffOkay;
    }
    // Must precede PopContext, which may delete the context.
    IffCloseReadGroup(fCurrent);
    PopContext();
    return kIffOkay;
}

int32_t CIFF_File::ReadIFF()
{
    int32_t status = OpenRead();
    if (status != kIffOkay)
        return status;
    status = GetChunkHeader();
    // The header call answers either a group kind or another status; a PROP is not accepted as the
    // outermost group.
    if (status == kIffForm || status == kIffList || status == kIffCat)
        status = CallGroupOperation(fCurrent, status);
    CloseAll();
    // Anything positive becomes kIffNotIff, be it an unhandled header result or a handler's own
    // positive answer; handlers should report through 0 or negative values.
    return status > 0 ? kIffNotIff : status;
}

int32_t CIFF_File::ReadList()
{
    // The layer calls back through ProcsBridge for each group, so CallGroupOperation runs inside
    // this call.
    return fCurrent != nullptr ? IffReadList(fCurrent, &fProcs) : kIffClientError;
}

int32_t CIFF_File::HandleNestedGroup()
{
    return fCurrent != nullptr ? IffHandleNestedGroup(fCurrent) : kIffClientError;
}

int32_t CIFF_File::ReadStringHeader(int32_t* length, int32_t* charSet)
{
    if (fCurrent == nullptr)
        return kIffClientError;
    int32_t fields[2] = {0, 0};
    // These eight bytes count against the chunk: when it holds 20 and nothing was read before, the
    // length may be 12 at most.
    int32_t status = ReadBytes32(fields, 8);
    if (status != kIffOkay)
        return status;
    // A count the chunk cannot hold is refused before any block is made.
    if (fields[0] < 0 || fields[0] > fCurrent->ckSize - fCurrent->bytesSoFar)
        return kIffShortChunk;
    *length = fields[0];
    *charSet = fields[1];
    return kIffOkay;
}

// Up to 256 bytes use the stack, 257 or more a memory manager block. The block is gone on return,
// so take must copy what it wants; it is not called when the read fails, which leaves the target
// string as it was.
template <typename Take>
int32_t CIFF_File::ReadStringChars(int32_t length, int32_t charSet, Take take)
{
    // Aligned because take may view the bytes as UniChar.
    alignas(8) char local[kLocalStringBytes];
    char* block = local;
    if (length > kLocalStringBytes) {
        block = gMemoryMgr != nullptr ? gMemoryMgr->NewPtr(uint32_t(length)) : nullptr;
        if (block == nullptr)
            return kIffIOError;
    }
    // length is in bytes for both calls; UTF-16 needs the 16-bit variant to come out in host
    // order.
    int32_t status = charSet == kCharSetUTF16 ? ReadBytes16(block, length) : ReadBytes(block, length);
    if (status == kIffOkay)
        take(block, length);
    if (block != local)
        gMemoryMgr->DisposePtr(block);
    return status;
}

int32_t CIFF_File::ReadString(VString& target)
{
    int32_t length = 0;
    int32_t charSet = 0;
    int32_t status = ReadStringHeader(&length, &charSet);
    if (status != kIffOkay)
        return status;
    if (length == 0) {
        target.ClearChars(/*shrink=*/false);
        return kIffOkay;
    }
    return ReadStringChars(length, charSet, [&](const char* bytes, int32_t count) {
        // count is in bytes, so 6 bytes give 3 characters. With an unknown set the characters are
        // still consumed, the target ends up empty and the status stays kIffOkay.
        if (charSet == kCharSetUTF16)
            target.FromUniChars(reinterpret_cast<const UniChar*>(bytes), 0, count / 2);
        else if (charSet == kCharSetMacRoman || charSet == kCharSetAnsi)
            target.FromChars(bytes, 0, count, charSet);
        else
            target.ClearChars(/*shrink=*/false);
    });
}

int32_t CIFF_File::ReadString(SharedUniString& target)
{
    int32_t length = 0;
    int32_t charSet = 0;
    int32_t status = ReadStringHeader(&length, &charSet);
    if (status != kIffOkay)
        return status;
    if (length == 0) {
        target.MakeEmpty();
        return kIffOkay;
    }
    // Unlike the VString form, every set other than UTF-16 is handed on to AssignChars as read.
    return ReadStringChars(length, charSet, [&](const char* bytes, int32_t count) {
        if (charSet == kCharSetUTF16)
            target.AssignUniChars(reinterpret_cast<const UniChar*>(bytes), count / 2);
        else
            target.AssignChars(bytes, count, charSet);
    });
}
