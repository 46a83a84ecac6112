// Method code resources: cutting 'CCKQ' into chunks and joining them again.
#include "structure/MethodCode.h"

#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/HandleHelpers.h"
#include "framework/core/VStream.h"
#include "framework/files/ByteOrderConversion.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ResourceHelpers.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/files/StructureResourceConversion.h"
#include "platform/toolbox/CodeLookupChanges.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"
#include "structure/SharedServices.h"

namespace {

// Turns method code resources into arrays of chunk handles and back, and keeps decoded arrays
// between calls. LoadMethodCode finds a resource and has DecodeMethodChunks cut it up;
// SaveMethodCode has EncodeMethodChunks join the chunks before the resource is written.
// HoldMethodCode puts a use-counted cache over loading, and every hold that returns code must be
// matched by ReleaseHeldMethodCode. A change count ties the two sides together: saves, delegate
// changes and fresh-fetch requests move it, and the next hold that may keep code then retires what
// was kept. Results travel through LastToolboxError as well as return values.
NullMethodCodeDelegate sNullDelegate;
// Constant initialization makes the null delegate available before any dynamic initializer runs,
// so calls through this pointer need no null check.
constinit MethodCodeDelegate* sDelegate = &sNullDelegate;
// Set by SetMethodCodeFreshFetch and cleared by the first LoadMethodCode that gets as far as the
// resource lookup.
bool sFreshFetch = false;
// Changes of method code this layer makes or is told of, beside the
// resource layer's count.
uint64_t sCodeChanges = 0;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("MethodCodeDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

// Copies rather than casts because a length word can sit at an odd offset: after a first chunk of
// 21 bytes the next one starts at 10 + 2 + 21 = 33.
int16_t LoadI16(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void StoreI16(uint8_t* p, int16_t v)
{
    std::memcpy(p, &v, 2);
}

int32_t Magnitude(int16_t count)
{
    // Widened before the negation, so -32768 gives 32768 instead of overflowing 16 bits.
    return count < 0 ? -int32_t(count) : int32_t(count);
}

Handle* Slots(Handle chunks)
{
    // The result points into the array's block, so fetch it again after anything that may move or
    // resize that block.
    return reinterpret_cast<Handle*>(*chunks);
}

int32_t SlotCount(Handle chunks)
{
    // The capacity comes from the block size, not from the signed count kept beside it; a null or
    // empty handle counts as no slots.
    return chunks != nullptr && *chunks != nullptr ? TbGetHandleSize(chunks) / int32_t(sizeof(Handle)) : 0;
}

// The bytes a chunk takes in the resource: its header and the rest its
// length word measures. -1 when the block is shorter than that.
int32_t StoredChunkLength(Handle chunk)
{
    if (chunk == nullptr || *chunk == nullptr)
        return -1;
    int32_t size = TbGetHandleSize(chunk);
    if (size < kCodeChunkLengthWord + 2)
        return -1;
    // The word is read as unsigned: a value of 30 gives 18 + 30 = 48 bytes. The block may be
    // larger than that, and the surplus is not stored.
    int32_t length = kCodeChunkHeaderSize + int32_t(uint16_t(LoadI16(reinterpret_cast<uint8_t*>(*chunk) + 2)));
    return length <= size ? length : -1;
}

void DisposeChunks(Handle chunks, int16_t count, bool tellDebugger)
{
    if (tellDebugger) {
        DisposeHandleArray(&chunks, &count);
        return;
    }
    int32_t n = SlotCount(chunks);
    // Walks all slots of the block and skips null ones, so an array that was only partly filled
    // when decoding failed can be disposed too.
    for (int32_t i = 0; i < n; ++i) {
        if (Slots(chunks)[i] != nullptr)
            TbDisposeHandle(Slots(chunks)[i]);
    }
    TbDisposeHandle(chunks);
}

// Decodes a resource block kept by a resource file, its lock state restored.
Handle DecodeResourceBlock(Handle resource, int16_t* count, Rect* header)
{
    int8_t state = TbGetHandleState(resource);
    // Decoding allocates a block per chunk while it reads through a raw pointer into this one, so
    // the block must not move until it is done.
    TbLockHandle(resource);
    Handle chunks = nullptr;
    int16_t n = 0;
    Rect rect = {};
    bool ok = DecodeMethodChunks(*resource, TbGetHandleSize(resource), &chunks, &n, &rect);
    TbSetHandleState(resource, state);
    if (!ok)
        n = 0;
    *count = chunks != nullptr ? n : 0;
    if (header != nullptr)
        *header = rect;
    return chunks;
}

void MakeStructureFileCurrent()
{
    if (CPseudoResFile* file = PseudoStructureFile(); file != nullptr)
        PseudoUseResFile(file->RefNum());
}

} // namespace

void SetMethodCodeDelegate(MethodCodeDelegate& delegate)
{
    sDelegate = &delegate;
    ++sCodeChanges;
    NoteCodeLookupChange();
}

void ResetMethodCodeDelegate()
{
    sDelegate = &sNullDelegate;
    ++sCodeChanges;
    NoteCodeLookupChange();
}

void SetMethodCodeFreshFetch()
{
    sFreshFetch = true;
    ++sCodeChanges;
    NoteCodeLookupChange();
}

// Two counts are added so that callers compare a single number; a move of either one makes kept
// code stale.
uint64_t MethodCodeChangeCount()
{
    return PseudoResChangeCount() + sCodeChanges;
}

// --- method code kept between calls ---

namespace {

// One decoded array with its signed count and the number of holds not yet released. At zero uses
// an entry in sHeld stays for the next hold, while one in sRetired is disposed.
struct HeldCode {
    Handle chunks = nullptr;
    int16_t count = 0;
    int32_t uses = 0;
};
// The code kept for each id, loaded under sHeldUnder; code of an earlier
// count that is still in use waits in sRetired for its last release.
std::unordered_map<int16_t, HeldCode> sHeld;
// Entries here are found by their chunk handle alone, because several generations of the same id
// can be waiting at once.
std::vector<HeldCode> sRetired;
uint64_t sHeldUnder = 0;

void DisposeHeld(HeldCode* held)
{
    DisposeHandleArray(&held->chunks, &held->count);
}

// The count moved: what nobody uses goes, the rest retires.
void RetireHeldCode()
{
    for (auto& [id, held] : sHeld) {
        // A caller may still be reading these chunks, so ownership of the handles passes to
        // sRetired until the last release. The map is cleared afterwards without disposing
        // anything.
        if (held.uses > 0)
            sRetired.push_back(held);
        else
            DisposeHeld(&held);
    }
    sHeld.clear();
}

} // namespace

bool KeepsMethodCode()
{
    // A pending fresh fetch turns keeping off until a load has consumed it, so the request cannot
    // be answered from the cache.
    return !sFreshFetch && !sDelegate->RegistersMethodCode() && !InFirstDialogState() && !sDelegate->CompiledMode();
}

bool MethodCodeChangesCounted()
{
    return !sDelegate->AnswersCompiledMode() && DialogContextChangesCounted();
}

uint64_t KeptMethodCodeChangeCount()
{
    return KeepsMethodCode() ? MethodCodeChangeCount() : 0;
}

Handle HoldMethodCode(int16_t codeId, int16_t* count)
{
    if (codeId == 0 || !KeepsMethodCode())
        return LoadMethodCode(codeId, count, nullptr);
    // Taken before the load, so that a change arriving during the load shows up as a difference
    // afterwards.
    const uint64_t now = MethodCodeChangeCount();
    // Stale entries are dropped only here, on the next hold that may keep code, not at the moment
    // the count moves.
    if (now != sHeldUnder) {
        RetireHeldCode();
        sHeldUnder = now;
    }
    if (auto found = sHeld.find(codeId); found != sHeld.end()) {
        // As a load leaves it: the structure file current, no error.
        MakeStructureFileCurrent();
        ++found->second.uses;
        *count = found->second.count;
        LastToolboxError = 0;
        return found->second.chunks;
    }
    // A null result is not remembered, so a missing or empty method is looked up again on each
    // hold.
    Handle chunks = LoadMethodCode(codeId, count, nullptr);
    if (chunks == nullptr)
        return nullptr;
    // Starts with one use, the caller's own, which its release gives back.
    HeldCode held{chunks, *count, 1};
    // A load that waited for the server may have met a change: its code
    // serves this use only.
    if (MethodCodeChangeCount() != now || sHeld.count(codeId) != 0)
        sRetired.push_back(held);
    else
        sHeld.emplace(codeId, held);
    return chunks;
}

void ReleaseHeldMethodCode(int16_t codeId, Handle chunks, int16_t count)
{
    if (chunks == nullptr)
        return;
    // The handle must match as well as the id: after a change the map may hold newer code for the
    // same id, while the caller returns the older array.
    if (auto found = sHeld.find(codeId); found != sHeld.end() && found->second.chunks == chunks) {
        --found->second.uses;
        return;
    }
    for (auto it = sRetired.begin(); it != sRetired.end(); ++it) {
        if (it->chunks != chunks)
            continue;
        // The iterator is invalid after the erase, which is harmless because the function returns
        // straight away.
        if (--it->uses == 0) {
            DisposeHeld(&*it);
            sRetired.erase(it);
        }
        return;
    }
    // A load that was not kept.
    DisposeHandleArray(&chunks, &count);
}

bool DecodeMethodChunks(const void* data, int32_t size, Handle* chunks, int16_t* count, Rect* header)
{
    *chunks = nullptr;
    *count = 0;
    if (header != nullptr)
        *header = Rect{};
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The fixed part is 8 header bytes plus the 2-byte count, so anything under 10 bytes cannot
    // even state its count.
    if (bytes == nullptr || size < kMethodCodeFixedSize) {
        LastToolboxError = kErrMethodCodeDamaged;
        return false;
    }
    Rect rect;
    rect.top = LoadI16(bytes);
    rect.left = LoadI16(bytes + 2);
    rect.bottom = LoadI16(bytes + 4);
    rect.right = LoadI16(bytes + 6);
    if (header != nullptr)
        *header = rect;
    int16_t n = LoadI16(bytes + kMethodCodeHeaderSize);
    *count = n;
    LastToolboxError = 0;
    // An empty method succeeds with a null array, so callers must tell it from a failure by the
    // return value or LastToolboxError, not by the handle.
    if (n == 0)
        return true;

    // Only the magnitude sizes the array; the sign is handed back in *count. A count of -3 gives
    // three slots.
    int32_t chunkCount = Magnitude(n);
    Handle array = NewHandleQuiet(chunkCount * int32_t(sizeof(Handle)));
    if (array == nullptr) {
        *count = 0;
        return false;
    }
    // Null slots let the error paths below dispose an array that is filled only in part.
    std::memset(*array, 0, size_t(chunkCount) * sizeof(Handle));
    // Kept in 64 bits so that adding a length cannot overflow before it is compared with size.
    int64_t pos = kMethodCodeFixedSize;
    for (int32_t i = 0; i < chunkCount; ++i) {
        // With size 40, a first length of 20 at offset 10 fills bytes 12 to 31 and moves pos to
        // 32. A next length of 7 would need 41 bytes and is refused. Zero and negative lengths are
        // refused as well, and bytes after the last chunk are ignored.
        int16_t length = pos + 2 <= size ? LoadI16(bytes + pos) : 0;
        if (length <= 0 || pos + 2 + length > size) {
            DisposeChunks(array, n, false);
            *count = 0;
            LastToolboxError = kErrMethodCodeDamaged;
            return false;
        }
        Handle chunk = NewHandleQuiet(length);
        if (chunk == nullptr) {
            DisposeChunks(array, n, false);
            *count = 0;
            return false;
        }
        std::memcpy(*chunk, bytes + pos + 2, size_t(length));
        Slots(array)[i] = chunk;
        pos += 2 + int64_t(length);
    }
    *chunks = array;
    return true;
}

Handle LoadMethodCodeFromResFile(int16_t codeId, int16_t* count, Rect* header)
{
    *count = 0;
    if (header != nullptr)
        *header = Rect{};
    // The resource still belongs to its file; only the decoded chunks are new blocks for the
    // caller.
    Handle resource = GetResourceKeepErr(kMethodCodeType, codeId);
    if (resource == nullptr || *resource == nullptr)
        return nullptr;
    return DecodeResourceBlock(resource, count, header);
}

namespace {

bool MethodCodeIn(CPseudoResFile* file, int16_t codeId)
{
    if (codeId == 0)
        return false;
    if (file == nullptr) {
        const int16_t toolboxError = LastToolboxError;
        // Only the existence of the resource matters, so its data is not read in. Loading must be
        // switched on again right after, or later lookups would get handles without data.
        TbSetResLoad(false);
        Handle resource = TbGetResource(kMethodCodeType, codeId);
        TbSetResLoad(true);
        LastToolboxError = toolboxError;
        return resource != nullptr;
    }
    // The lookup may set both error words, and a mere question must not replace an error that a
    // caller has yet to read.
    const int16_t pseudoError = PseudoResError;
    const int16_t pseudoMirror = PseudoResErrorMirror;
    int16_t typeIndex = 0;
    int16_t entryIndex = 0;
    const bool found = file->FindEntry(kMethodCodeType, codeId, &typeIndex, &entryIndex, /*includeScrambled=*/false);
    PseudoResError = pseudoError;
    PseudoResErrorMirror = pseudoMirror;
    return found;
}

} // namespace

bool MethodCodePresent(int16_t codeId)
{
    // A null file sends the question to the open resource files, matching the branch
    // LoadMethodCode takes in the first dialog state.
    return MethodCodeIn(InFirstDialogState() ? nullptr : PseudoStructureFile(), codeId);
}

bool MethodCodeInStructure(int16_t codeId)
{
    return MethodCodeIn(PseudoStructureFile(), codeId);
}

Handle LoadMethodCode(int16_t codeId, int16_t* count, Rect* header)
{
    if (InFirstDialogState())
        return LoadMethodCodeFromResFile(codeId, count, header);
    *count = 0;
    if (header != nullptr)
        *header = Rect{};
    MakeStructureFileCurrent();
    // Null with count 1 sets compiled mode apart from an empty or missing method, which gives null
    // with count 0.
    if (sDelegate->CompiledMode()) {
        *count = 1;
        LastToolboxError = 0;
        return nullptr;
    }
    if (codeId == 0) {
        LastToolboxError = 0;
        return nullptr;
    }

    Handle resource = PseudoGetResource(kMethodCodeType, codeId, false);
    // Reached only past the dialog-state, compiled-mode and zero-id exits, so those calls leave
    // the request pending. The flag is cleared even when no resource was found.
    if (sFreshFetch) {
        sFreshFetch = false;
        NoteCodeLookupChange();
        if (resource != nullptr)
            PseudoRefreshResource(resource);
    }
    Handle chunks = nullptr;
    // Read after the optional refresh, so an error from either step prevents decoding.
    int16_t error = PseudoResError;
    if (error == 0 && resource != nullptr && *resource != nullptr) {
        PseudoLockResource(resource);
        PseudoClearResourceFlag(resource);
        chunks = DecodeResourceBlock(resource, count, header);
        // Saved before the unlock and flag calls, which could otherwise disturb the decoder's
        // result.
        int16_t decodeError = LastToolboxError;
        PseudoUnlockResource(resource);
        PseudoSetResourceFlag(resource);
        error = decodeError;
    }
    LastToolboxError = error;
    if (chunks == nullptr)
        *count = 0;
    else
        sDelegate->RegisterMethodCode(codeId, chunks, *count);
    return chunks;
}

int16_t EncodeMethodChunks(const Rect& header, int16_t count, Handle chunks, Handle resource)
{
    if (resource == nullptr)
        return kErrMethodCodeDamaged;
    int32_t chunkCount = Magnitude(count);
    // The array may have more slots than the count says; the extra ones are not written.
    if (chunkCount > 0 && SlotCount(chunks) < chunkCount)
        return kErrMethodCodeDamaged;
    // Every chunk is measured before a byte is written: a damaged one leaves
    // the resource as it was.
    int64_t total = kMethodCodeFixedSize;
    for (int32_t i = 0; i < chunkCount; ++i) {
        int32_t length = StoredChunkLength(Slots(chunks)[i]);
        // The length is stored as a signed 16-bit word, so a whole chunk may take at most 32767
        // bytes, which leaves 32749 after its 18-byte header.
        if (length < 0 || length > std::numeric_limits<int16_t>::max())
            return kErrMethodCodeDamaged;
        // Chunks of 48 and 20 bytes bring the total to 10 + 50 + 22 = 82.
        total += 2 + int64_t(length);
        if (total > std::numeric_limits<int32_t>::max())
            return kErrMethodCodeDamaged;
    }

    // From here on the old contents are gone, and a memory error leaves the block incomplete;
    // callers must not use it unless the result is 0.
    TbSetHandleSize(resource, 0);
    int32_t pos = 0;
    // Captures pos by reference, so each call sizes the block to what is already written plus the
    // next piece.
    auto grow = [&](int32_t bytes) -> int16_t {
        TbSetHandleSize(resource, pos + bytes);
        return TbMemError();
    };
    if (int16_t err = grow(kMethodCodeFixedSize); err != 0)
        return err;
    auto* out = reinterpret_cast<uint8_t*>(*resource);
    StoreI16(out, header.top);
    StoreI16(out + 2, header.left);
    StoreI16(out + 4, header.bottom);
    StoreI16(out + 6, header.right);
    StoreI16(out + 8, count);
    pos = kMethodCodeFixedSize;
    for (int32_t i = 0; i < chunkCount; ++i) {
        Handle chunk = Slots(chunks)[i];
        int32_t length = StoredChunkLength(chunk);
        if (int16_t err = grow(2 + length); err != 0)
            return err;
        int8_t state = TbGetHandleState(chunk);
        TbLockHandle(chunk);
        // Growing the block may have moved it, so the pointer is taken again for every chunk.
        out = reinterpret_cast<uint8_t*>(*resource);
        StoreI16(out + pos, int16_t(length));
        std::memcpy(out + pos + 2, *chunk, size_t(length));
        TbSetHandleState(chunk, state);
        pos += 2 + length;
    }
    return 0;
}

int16_t SaveMethodCode(int16_t* codeId, Handle chunks, int16_t count, const Rect* header)
{
    // Counted before the suppression test, so even a suppressed save makes kept code stale.
    ++sCodeChanges;
    NoteCodeLookupChange();
    Rect rect = header != nullptr ? *header : Rect{};
    if (sDelegate->SaveSuppressed()) {
        LastToolboxError = 0;
        return 0;
    }
    sDelegate->ShowWatchCursor();
    MakeStructureFileCurrent();

    int16_t error = 0;
    Handle resource = nullptr;
    if (*codeId != 0) {
        sDelegate->DropCachedCode(*codeId);
        resource = PseudoGetResource(kMethodCodeType, *codeId, false);
        // A missing resource is not an error here: it falls through to the creation below, under a
        // new id. Other errors stop the save, so that no second resource is made for code that may
        // exist.
        if (resource == nullptr && PseudoResError != 0 && PseudoResError != kPseudoErrNoResource)
            error = PseudoResError;
    }
    if (resource == nullptr && error == 0) {
        int16_t id = PseudoUniqueID(kMethodCodeType);
        OwnedHandle fresh(TbNewHandleClear(kMethodCodeFixedSize));
        if (!fresh) {
            error = kPseudoErrMemory;
        } else {
            // The raw handle is noted first because fresh gives up ownership in the call and can
            // no longer supply it.
            const Handle added = fresh.Get();   // the file's from the addition on
            PseudoAddResource(std::move(fresh), kMethodCodeType, id);
            error = PseudoResError;
            // The caller's id changes only once the file has accepted the resource, so a failed
            // addition leaves the old id in place.
            if (error == 0) {
                resource = added;
                *codeId = id;
            }
        }
    }
    if (resource != nullptr && error == 0) {
        PseudoClearResourceFlag(resource);
        error = EncodeMethodChunks(rect, count, chunks, resource);
        // Only a complete encoding is written to the file.
        if (error == 0) {
            PseudoWriteResource(resource);
            error = PseudoResError;
            if (error == 0)
                PseudoSetResourceFlag(resource);
        }
    }
    LastToolboxError = error;
    // The return value comes from the cursor, not from the save, so callers must read
    // LastToolboxError to learn whether the code was stored.
    int16_t result = sDelegate->RestoreCursor();
    return result;
}

Handle PackMethodChunks(Handle chunks, bool dispose)
{
    int32_t chunkCount = SlotCount(chunks);
    Handle packed = nullptr;
    // The count field is 16 bits wide, so a longer array cannot be expressed and yields null.
    if (chunkCount <= std::numeric_limits<int16_t>::max()) {
        packed = NewHandleQuiet(0);
        if (packed != nullptr) {
            const Rect header = {80, 40, 400, 400};
            // Three chunks are stored with count -3. A null or empty array gives a bare 10-byte
            // block with count 0.
            if (EncodeMethodChunks(header, int16_t(-chunkCount), chunks, packed) != 0) {
                TbDisposeHandle(packed);
                packed = nullptr;
            }
        }
    }
    // Disposal does not depend on packing having succeeded: with dispose set, the caller has lost
    // the chunks even when the result is null.
    if (dispose && chunks != nullptr) {
        // The debugger forgets the array, except while the process is in
        // its second dialog-context state without the third.
        bool tell = !InSecondDialogStateOnly();
        DisposeChunks(chunks, int16_t(chunkCount > 32767 ? 32767 : chunkCount), tell);
    }
    return packed;
}

int16_t ReadCodeChunkFromStream(VStream* stream, Handle* out)
{
    *out = nullptr;
    int32_t size = 0;
    if (int16_t err = stream->GetLong(&size); err != 0)
        return err;
    uint32_t size32 = stream->GetSize();
    int32_t pos = stream->GetPos();
    // Compared with what is left rather than by adding, which could wrap: at position 30 of 120
    // bytes a size of 100 exceeds the remaining 90 and is refused before any memory is allocated.
    if (size < 0 || pos < 0 || uint32_t(pos) > size32 || uint32_t(size) > size32 - uint32_t(pos))
        return kErrMethodCodeDamaged;
    Handle chunk = NewHandleQuiet(size);
    if (chunk == nullptr)
        return kTbMemFullErr;
    uint32_t got = uint32_t(size);
    int16_t err = stream->GetData(*chunk, &got);
    // A short read without a stream error still counts as failure, so a partly filled chunk never
    // reaches the caller.
    if (err == 0 && got != uint32_t(size))
        err = kStreamErrEnd;
    // Conversion works in place on the whole chunk, so it has to wait until all bytes have
    // arrived.
    if (err == 0 && stream->NeedsSwap() && !SwapMethodChunk(true, size, *chunk))
        err = kErrMethodCodeDamaged;
    if (err != 0) {
        TbDisposeHandle(chunk);
        return err;
    }
    *out = chunk;
    return 0;
}
