// Shared segments over the native shared memory layer. The data size and
// read-only flag are read from the header once, when the segment is opened,
// and checked against the mapping: a header that claims more than the
// mapping holds makes the open fail, so no later operation can overrun it.
#include "framework/files/SharedSegment.h"

#include "framework/core/StringConversions.h"
#include "framework/core/VMemoryMgr.h"
#include "platform/toolbox/HandleLockGuard.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// The name as UTF-8 for the system; false when it is empty, too long or
// holds a zero character.
bool SystemNameOf(const VString& name, std::string* out)
{
    UniTextView view(name, /*copy=*/false);
    const int32_t length = view.Length();
    if (length <= 0 || length > kSegmentNameMax)
        return false;
    // A zero inside the name would end it early once it is passed on through c_str(), so "ab",
    // zero, "c" would reach the system as "ab".
    for (int32_t i = 0; i < length; ++i) {
        if (view.Units()[i] == 0)
            return false;
    }
    // Three bytes per 16-bit unit is the most UTF-8 needs, since a surrogate pair takes four bytes
    // for its two units. A name of 251 units gets 754 bytes, of which the converter is offered
    // 753.
    std::vector<uint8_t> bytes(size_t(length) * 3 + 1, 0);
    int32_t produced = 0;
    if (!ConvertUnitsToBytes(view.Units(), length, kCharSetUTF8, nullptr, bytes.data(),
            int32_t(bytes.size()) - 1, &produced))
        return false;
    out->assign(reinterpret_cast<const char*>(bytes.data()), size_t(produced));
    return true;
}

// Holds a segment's lock for a scope; Held() is false after a time-out.
class SegmentLockGuard {
public:
    explicit SegmentLockGuard(NativeSharedMemory& memory)
        : fMemory(memory)
        , fHeld(memory.Lock(kSegmentLockTimeoutMs))
    {
    }
    ~SegmentLockGuard()
    {
        // Unlocks only what the constructor obtained; after a time-out the lock belongs to someone
        // else.
        if (fHeld)
            fMemory.Unlock();
    }
    // A copy would release the same lock a second time.
    SegmentLockGuard(const SegmentLockGuard&) = delete;
    SegmentLockGuard& operator=(const SegmentLockGuard&) = delete;

    bool Held() const { return fHeld; }

private:
    NativeSharedMemory& fMemory;
    bool fHeld;
};

// The memory manager's segment loader: the segment's data in a new handle
// of the manager, or null (no segment, no memory, or the data could not be
// read whole).
Handle LoadSegmentIntoHandle(VMemoryMgr& manager, const char* name)
{
    VAnsiText text;
    text.FromAnsiCString(name);
    SharedSegment segment;
    bool ok = false;
    segment.Open(text, &ok);
    if (!ok)
        return nullptr;
    const int32_t size = int32_t(segment.GetHeader(nullptr) & 0xFFFFFFFF);
    Handle h = manager.NewHandle(uint32_t(size), 0);
    if (h == nullptr)
        return nullptr;
    char* data = manager.LockHandle(h);
    // A failed lock gives -1, which no size can equal because Open refuses negative sizes. An
    // empty segment reads 0 bytes, matches its size and yields an empty handle rather than null.
    const int32_t copied = data != nullptr ? segment.Read(data, size, 0) : -1;
    manager.UnlockHandle(h);
    if (copied != size) {
        manager.DisposeHandle(h);
        return nullptr;
    }
    return h;
}

} // namespace

// --- creating, opening, closing ---

SharedSegment::~SharedSegment()
{
    Close();
}

void SharedSegment::CreateWithName(const VString& name, int32_t size, bool readOnly, bool* ok)
{
    Create(name, size, readOnly, nullptr, ok);
}

void SharedSegment::CreateFromHandle(const VString& name, Handle h, bool readOnly, bool* ok)
{
    if (h == nullptr || *h == nullptr || gMemoryMgr == nullptr) {
        if (ok != nullptr)
            *ok = false;
        return;
    }
    const uint32_t size = gMemoryMgr->GetHandleSize(h);
    // The header stores the size as a signed 32-bit number, so a larger handle is refused before
    // the cast below could make it negative.
    if (size > uint32_t(INT32_MAX)) {
        if (ok != nullptr)
            *ok = false;
        return;
    }
    Create(name, int32_t(size), readOnly, h, ok);
}

void SharedSegment::Create(const VString& name, int32_t size, bool readOnly, Handle source, bool* ok)
{
    bool created = false;
    // Must come before fName changes: Close() removes the index entry of the name fName still
    // holds.
    Close();
    fName.FromVString(name);
    std::string systemName;
    // The mapping size is worked out in 64 bits, so sizes near INT32_MAX do not overflow: 10 data
    // bytes give 25 & ~7 = 24, and 0 bytes give 8, the header alone.
    if (size >= 0 && SystemNameOf(fName, &systemName)) {
        // Header plus data rounded up to a multiple of 8.
        const uint64_t mapping = (uint64_t(size) + 15) & ~uint64_t(7);
        const int32_t flag = readOnly ? 1 : 0;
        uint8_t header[kSegmentHeaderSize];
        std::memcpy(header, &size, 4);
        std::memcpy(header + 4, &flag, 4);
        // With bytes to copy, Create returns with the lock still held, so no process that waits
        // for it sees the data half filled. The Unlock below pairs with exactly this case.
        const bool fill = source != nullptr && size > 0;
        created = fMemory.Create(systemName.c_str(), size_t(mapping), header, sizeof header,
                      kSegmentLockTimeoutMs, /*keepLocked=*/fill)
            == kNativeShmOk;
        if (created && fill) {
            {
                // The handle stays locked while *source is used, and is released before the flush.
                HandleLockGuard lock(source);
                std::memcpy(fMemory.Data() + kSegmentHeaderSize, *source, size_t(size));
            }
            fMemory.Flush(0, fMemory.Size());
            fMemory.Unlock();
        }
    }
    // After a failure the fields keep the zeros Close() gave them, so a later Close() does not
    // unregister a name that may belong to another live segment.
    if (created) {
        fCreator = 1;
        fDataSize = size;
        fReadOnlyFlag = readOnly ? 1 : 0;
        RegisterSharedSegment(fName);
    }
    if (ok != nullptr)
        *ok = created;
}

void SharedSegment::Open(const VString& name, bool* ok)
{
    bool opened = false;
    Close();
    fName.FromVString(name);
    std::string systemName;
    if (SystemNameOf(fName, &systemName)) {
        const int32_t result = fMemory.Open(systemName.c_str(), kSegmentHeaderSize, kSegmentLockTimeoutMs);
        // Only a missing segment loses its index entry; other failures, such as a time-out, do not
        // prove that it is gone.
        if (result == kNativeShmMissing)
            UnregisterSharedSegment(fName);
        if (result == kNativeShmOk) {
            int32_t size = 0;
            int32_t flag = 0;
            std::memcpy(&size, fMemory.Data(), 4);
            std::memcpy(&flag, fMemory.Data() + 4, 4);
            // The sign test has to come first: -1 widened to 64 bits plus 8 wraps to 7 and would
            // pass the comparison. A size of 100 needs a mapping of at least 108 bytes.
            opened = size >= 0 && uint64_t(size) + kSegmentHeaderSize <= fMemory.Size();
            if (opened) {
                fDataSize = size;
                fReadOnlyFlag = flag;
                // Only a segment that is not read-only is mapped writable.
                if (flag == 0)
                    fMemory.MakeWritable();
            } else {
                fMemory.Close();
            }
        }
    }
    if (ok != nullptr)
        *ok = opened;
}

void SharedSegment::Close()
{
    // Read before the mapping closes, since IsOpen() no longer tells afterwards. A second Close()
    // finds fCreator at 0 and leaves the index alone.
    const bool wasCreator = fCreator != 0 && fMemory.IsOpen();
    fMemory.Close();
    if (wasCreator)
        UnregisterSharedSegment(fName);
    fCreator = 0;
    fDataSize = 0;
    fReadOnlyFlag = 0;
}

// --- data ---

bool SharedSegment::IsWritable() const
{
    // The creator may write even to a segment flagged read-only; any other object needs flag 0 and
    // a mapping that really became writable.
    return fMemory.IsOpen() && fMemory.IsWritable() && (fCreator != 0 || fReadOnlyFlag == 0);
}

int64_t SharedSegment::GetHeader(int32_t* flag) const
{
    if (!fMemory.IsOpen()) {
        if (flag != nullptr)
            *flag = 0;
        return 0;
    }
    if (flag != nullptr)
        *flag = fReadOnlyFlag;
    // Size 100 with flag 1 gives 0x0000000100000064. An open, empty segment with flag 0 gives 0,
    // the same answer as a closed one.
    return int64_t((uint64_t(uint32_t(fReadOnlyFlag)) << 32) | uint32_t(fDataSize));
}

int32_t SharedSegment::Read(void* buffer, int32_t count, int32_t offset)
{
    if (!fMemory.IsOpen() || buffer == nullptr || count <= 0 || offset < 0 || offset >= fDataSize)
        return 0;
    SegmentLockGuard lock(fMemory);
    if (!lock.Held())
        return 0;
    // Comparing with the remainder avoids overflow in offset + count: of 100 data bytes, 20 asked
    // at offset 90 give 10.
    const int32_t copied = count < fDataSize - offset ? count : fDataSize - offset;
    std::memcpy(buffer, fMemory.Data() + kSegmentHeaderSize + offset, size_t(copied));
    return copied;
}

int32_t SharedSegment::Write(const void* bytes, int32_t count, int32_t offset)
{
    if (!IsWritable() || bytes == nullptr || count <= 0 || offset < 0 || offset >= fDataSize)
        return 0;
    SegmentLockGuard lock(fMemory);
    if (!lock.Held())
        return 0;
    const int32_t copied = count < fDataSize - offset ? count : fDataSize - offset;
    std::memcpy(fMemory.Data() + kSegmentHeaderSize + offset, bytes, size_t(copied));
    // Flush offsets count from the start of the mapping, hence the added header size; the lock is
    // still held here.
    fMemory.Flush(size_t(kSegmentHeaderSize + offset), size_t(copied));
    return copied;
}

int32_t SharedSegment::CounterOp(int32_t value, int32_t offset, int32_t kind)
{
    if (!fMemory.IsOpen() || offset < 0)
        return 0;
    // Offset 5 becomes 8; with 10 data bytes the value would end at 12, so the call answers 0. 64
    // bits keep offsets near INT32_MAX from overflowing.
    const int64_t rounded = (int64_t(offset) + 3) & ~int64_t(3);
    if (rounded + 4 > fDataSize)
        return 0;
    // One lock spans the read and the store, so additions by two processes cannot overwrite each
    // other.
    SegmentLockGuard lock(fMemory);
    if (!lock.Held())
        return 0;
    uint8_t* at = fMemory.Data() + kSegmentHeaderSize + rounded;
    int32_t found = 0;
    std::memcpy(&found, at, 4);
    const bool writable = IsWritable();
    if (writable && (kind == kCounterSet || kind == kCounterAdd)) {
        // Addition wraps around, as the 32-bit counters of other processes do.
        const uint32_t changed = kind == kCounterSet ? uint32_t(value) : uint32_t(found) + uint32_t(value);
        std::memcpy(at, &changed, 4);
    }
    if (writable)
        fMemory.Flush(0, fMemory.Size());
    return found;
}

void SharedSegment::Flush()
{
    // Takes no lock itself, unlike Write and CounterOp, which flush while holding it.
    fMemory.Flush(0, fMemory.Size());
}

int32_t SharedSegment::GetMappingSize() const
{
    // Leaves out the rounding done in Create: 10 data bytes report 18, not 24.
    return fMemory.IsOpen() ? fDataSize + kSegmentHeaderSize : 0;
}

// --- index ---

VAnsiText* ListSharedSegments(int32_t* count)
{
    if (count != nullptr)
        *count = 0;
    std::vector<std::string> names;
    // An unreadable index and an empty one look the same to the caller: null, with the count
    // already set to 0.
    if (!NativeSegmentIndexList(&names) || names.empty())
        return nullptr;
    VAnsiText* list = new (std::nothrow) VAnsiText[names.size()];
    if (list == nullptr)
        return nullptr;
    for (size_t i = 0; i < names.size(); ++i)
        list[i].FromChars(names[i].data(), 0, int32_t(names[i].size()), kCharSetUTF8);
    if (count != nullptr)
        *count = int32_t(names.size());
    return list;
}

void RegisterSharedSegment(const VString& name)
{
    // Uses the same conversion as Create and Open, so the entry matches the system's name for the
    // segment.
    std::string systemName;
    if (SystemNameOf(name, &systemName))
        NativeSegmentIndexAdd(systemName.c_str());
}

void UnregisterSharedSegment(const VString& name)
{
    std::string systemName;
    if (SystemNameOf(name, &systemName))
        NativeSegmentIndexRemove(systemName.c_str());
}

namespace {
class SharedSegmentSource final : public VSegmentSource {
public:
    Handle LoadSegment(VMemoryMgr& manager, const char* name) override { return LoadSegmentIntoHandle(manager, name); }
};
// Lives at file level, so a reference to it stays valid after InstallSharedSegmentLoader returns.
SharedSegmentSource sSharedSegments;
} // namespace

void InstallSharedSegmentLoader()
{
    SetSegmentSource(sSharedSegments);
}
