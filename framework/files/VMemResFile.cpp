// Memory resource files. The image is read once into records held in
// ordered maps (types by unsigned code, ids by signed value, so that lookups
// are logarithmic and every listing keeps ascending order) and written anew,
// in host order, by Update. Loaded records are also found by their handle
// through a hash index, kept in step wherever a record's handle changes. Reading refuses any
// image whose header, entries or data run past its end, and the image stays
// as it was; every later copy out of the image checks the range again, since
// the handle belongs to the caller.
#include "framework/files/VMemResFile.h"

#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VArrayWord.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/files/ByteOrderConversion.h"
#include "framework/core/ByteSwap.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbDebug.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

// --- records and their index ---

// Flags of a record.
constexpr uint8_t kRecordChanged = 0x80;     // the handle holds data to write; kept on release
constexpr uint8_t kRecordConverted = 0x40;   // the data was converted from the other order
// Set when GetResource makes an empty handle and cleared once the data is in it. While it is set,
// the size and data are taken from the image, not from the handle.
constexpr uint8_t kRecordMustCopy = 0x20;    // the handle still waits for its data

// A record read from the image starts with only an offset and gets a handle when first asked for.
// An added record has no place in the image until Update, so its handle is the only copy of its
// data. Records are owned by the id map of their type; other pointers to them are borrowed and end
// with RemoveRecord or FreeAll.
struct MemResRecord {
    uint32_t type = 0;
    // A length byte and the characters, kept at full width because the whole field is copied to
    // and from the image entry.
    unsigned char name[kMemResNameMax + 1] = {0};
    uint32_t size = 0;
    int16_t id = 0;
    int16_t reserved = 0;
    int32_t offset = -1;          // of the data in the image; -1 when added since
    Handle data = nullptr;
    // Counts the successful GetResource calls not yet released; an added record starts at 0.
    int16_t useCount = 0;
    uint8_t flags = 0;
    // Decides whether callers may still use the handle. A changed record keeps its handle after
    // the last release, but with this flag off FindByHandle no longer accepts it.
    bool inLoadedList = false;
};

// The records of one type by id. byIndex caches the records in ascending id
// order for indexed access; it is emptied whenever the type gains or loses
// a record and rebuilt on the next indexed access.
struct MemResType {
    std::map<int16_t, std::unique_ptr<MemResRecord>> ids;
    // Borrowed pointers in the order of the map; an empty vector means not built yet.
    std::vector<MemResRecord*> byIndex;
};

// Both maps must change together: a handle left in byHandle after its record is erased would lead
// to freed memory. SetRecordData keeps them in step.
struct MemResIndex {
    std::map<uint32_t, MemResType> types;
    // Every record that holds a handle, by that handle.
    std::unordered_map<Handle, MemResRecord*> byHandle;
};

namespace {

// New ids are drawn from 1 to this.
constexpr int16_t kLastUniqueId = 32000;

uint32_t ReadU32(const char* p, bool swap)
{
    // Copied byte by byte because an entry's address need not be aligned for a 32-bit read.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return swap ? SwapBytes32(v) : v;
}

void WriteU32(char* p, uint32_t v)
{
    // No swapping here, as a new image is written in the host's order.
    std::memcpy(p, &v, 4);
}

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8, 0 stays 0. The sum is made in 64 bits
// because 0xFFFFFFFE + 3 would wrap to 1 in 32.
uint64_t PaddedSize(uint32_t size)
{
    return (uint64_t(size) + 3u) & ~uint64_t(3);
}

// The name as a Mac Roman Pascal string of at most 31 characters.
void StoreName(const VString* name, unsigned char* out)
{
    unsigned char text[256];
    ResourceNameToPString(name, text);
    // Names longer than the field are cut, not refused.
    uint8_t length = text[0] > kMemResNameMax ? uint8_t(kMemResNameMax) : text[0];
    // The whole field is cleared first, so that bytes of an earlier, longer name do not get into
    // the image.
    std::memset(out, 0, kMemResNameMax + 1);
    out[0] = length;
    std::memcpy(out + 1, text + 1, length);
}

} // namespace

// --- construction ---

VMemResFile::VMemResFile(Handle image, bool create)
    : fImage(image)
    , fIndex(std::make_unique<MemResIndex>())
{
    // Without create the handle's contents are read. With create they are ignored and the file
    // starts empty, marked changed so that even an empty file gets its header written by Update.
    // In both cases the image handle stays the caller's and is not disposed of here.
    if (!create) {
        ReadImage();
        return;
    }
    if (fImage == nullptr) {
        fImageError = kMemResErrNotOpen;
        return;
    }
    fOpen = 1;
    fChanged = 1;
    fSignature = kMemResSignature;
    fVersion = kMemResVersion;
}

VMemResFile::~VMemResFile()
{
    if (fOpen && fChanged) {
        int16_t err = Update();
        if (err != 0) {
            // No owner asked for this update's answer: say so where a
            // developer sees it.
            char text[64];
            // The message is built as a Pascal string: the text starts at byte 1 and its length
            // goes to byte 0. Of the 64 bytes one holds the length and one the final null, which
            // leaves 62 characters. snprintf returns the length it wanted, which may be more,
            // hence the limit.
            int length = std::snprintf(text + 1, sizeof text - 1,
                "VMemResFile: final update failed (%d)", int(err));
            text[0] = char(length < 0 ? 0 : length > 62 ? 62 : length);
            TbDebugString(reinterpret_cast<const unsigned char*>(text));
        }
    }
    // Handles still held by callers end here; one that must outlive the file has to be detached
    // first.
    FreeAll();
}

int16_t VMemResFile::Close()
{
    if (fOpen && fChanged) {
        int16_t err = Update();
        // After a failed update the file stays open with its records kept, so the caller can free
        // memory and close again.
        if (err != 0)
            return err;
    }
    FreeAll();
    fOpen = 0;
    fChanged = 0;
    return 0;
}

// The handles are disposed of through byHandle, which knows each record that holds one. Both maps
// are then emptied, so no entry is left pointing at a destroyed record. The image itself is not
// touched.
void VMemResFile::FreeAll()
{
    ForgetCachedList();
    for (auto& [handle, record] : fIndex->byHandle)
        gMemoryMgr->DisposeHandle(handle);
    fIndex->byHandle.clear();
    fIndex->types.clear();
    fTypeCount = 0;
}

void VMemResFile::ReadImage()
{
    fChanged = 0;
    fOpen = 0;
    fOtherOrder = 0;
    fTypeCount = 0;
    // Set in advance, so that the early returns below report an image that cannot be opened
    // without each setting the error.
    fImageError = kMemResErrNotOpen;
    if (fImage == nullptr)
        return;
    // The image stays locked for the whole reading: the loop allocates memory, and an unlocked
    // block could move away from under the byte pointer.
    HandleLockGuard lock(fImage);
    const char* bytes = lock.Data();
    int64_t size = gMemoryMgr->GetHandleSize(fImage);
    // Four bytes are the least that can hold the signature.
    if (bytes == nullptr || size < 4)
        return;
    uint32_t signature = ReadU32(bytes, false);
    bool swap = false;
    // The signature also tells the byte order: if it matches only when reversed, the image came
    // from a host of the other order and every number in it is swapped on reading.
    if (signature == SwapBytes32(kMemResSignature)) {
        swap = true;
        signature = kMemResSignature;
    }
    if (signature != kMemResSignature)
        return;
    // Offsets are kept in 32 bits: larger images cannot be described.
    if (size < kMemResHeaderSize || size > int64_t(INT32_MAX)) {
        fImageError = kMemResErrDamaged;
        return;
    }
    fSignature = signature;
    fVersion = ReadU32(bytes + 4, swap);
    fCount = ReadU32(bytes + 8, swap);
    fOtherOrder = swap ? 1 : 0;
    fOpen = 1;
    fImageError = 0;

    // Positions are 64-bit, so adding a large data size cannot overflow before it is checked.
    int64_t at = kMemResHeaderSize;
    for (uint32_t n = 0; n < fCount && at < size; ++n) {
        if (size - at < 4) {
            fImageError = kMemResErrDamaged;
            break;
        }
        // A word that is not an entry mark is stepped over, so reading finds the next entry even
        // after a gap.
        if (ReadU32(bytes + at, swap) != kMemResEntryMark) {
            at += 4;
            continue;
        }
        if (size - at < kMemResEntryHeaderSize) {
            fImageError = kMemResErrDamaged;
            break;
        }
        // An entry holds its mark at 0, the type at 4, the name at 8, the data size at 40, the id
        // at 44 and a reserved word at 46, with the data after the entry header. Update writes the
        // same layout; the two must be changed together.
        const char* entry = bytes + at;
        uint32_t dataSize = ReadU32(entry + 40, swap);
        int64_t dataAt = at + kMemResEntryHeaderSize;
        // The size is compared with the bytes left instead of being added to the position. What
        // passes is also below the 32-bit limit tested above, so the later casts to signed sizes
        // fit.
        if (int64_t(dataSize) > size - dataAt) {
            fImageError = kMemResErrDamaged;
            break;
        }
        auto record = std::make_unique<MemResRecord>();
        record->type = ReadU32(entry + 4, swap);
        std::memcpy(record->name, entry + 8, kMemResNameMax + 1);
        // A length byte beyond the field would make later readers of the name run past its end.
        if (record->name[0] > kMemResNameMax)
            record->name[0] = kMemResNameMax;
        record->size = dataSize;
        uint16_t id;
        std::memcpy(&id, entry + 44, 2);
        record->id = int16_t(swap ? SwapBytes16(id) : id);
        std::memcpy(&record->reserved, entry + 46, 2);
        record->offset = int32_t(dataAt);
        // Only the place of the data is kept; the bytes stay in the image until GetResource asks
        // for them. If an image repeats a type and id, the first entry stays and the later one is
        // dropped.
        Insert(std::move(record));
        at = dataAt + int64_t(PaddedSize(dataSize));
    }
    if (fImageError != 0) {
        // A damaged image is left as it is: nothing read from it is kept,
        // and nothing will be written over it.
        FreeAll();
        fOpen = 0;
        fChanged = 0;
        fOtherOrder = 0;
    }
}

// --- index ---

MemResRecord* VMemResFile::Insert(std::unique_ptr<MemResRecord> record)
{
    // Finds the type's node or makes it in one step. A new node has no ids, so the id insert below
    // cannot fail for it and no empty type is left behind.
    auto [typeAt, newType] = fIndex->types.try_emplace(record->type);
    MemResType& type = typeAt->second;
    auto [idAt, newId] = type.ids.try_emplace(record->id);
    // The pair is taken: the record passed in is destroyed on return, and the caller still has to
    // dispose of a handle meant for it.
    if (!newId)
        return nullptr;
    idAt->second = std::move(record);
    // The cached order lacks the new record, so it is dropped and RecordAt builds it again.
    type.byIndex.clear();
    if (newType)
        ++fTypeCount;
    fChanged = 1;
    return idAt->second.get();
}

MemResType* VMemResFile::FindType(uint32_t type) const
{
    auto it = fIndex->types.find(type);
    return it != fIndex->types.end() ? &it->second : nullptr;
}

MemResRecord* VMemResFile::Find(uint32_t type, int16_t id) const
{
    MemResType* node = FindType(type);
    if (node == nullptr)
        return nullptr;
    auto it = node->ids.find(id);
    return it != node->ids.end() ? it->second.get() : nullptr;
}

MemResRecord* VMemResFile::FindByHandle(Handle resource) const
{
    if (resource == nullptr)
        return nullptr;
    auto it = fIndex->byHandle.find(resource);
    // A handle can be known and yet refused: after the last release of a changed record the file
    // keeps the data, but the caller has given up its right to it.
    if (it == fIndex->byHandle.end() || !it->second->inLoadedList)
        return nullptr;
    return it->second;
}

// Each change of a record's handle goes through here. The old handle leaves the index but is not
// disposed of, so callers that want it freed must save it first.
void VMemResFile::SetRecordData(MemResRecord* record, Handle data)
{
    if (record->data != nullptr)
        fIndex->byHandle.erase(record->data);
    record->data = data;
    if (data != nullptr)
        fIndex->byHandle[data] = record;
}

void VMemResFile::RemoveRecord(MemResRecord* record)
{
    RemoveFromLoaded(record);
    if (record->data != nullptr) {
        // The handle is saved, taken out of the cached list and the index, and only then freed, so
        // that nothing can still find it once its memory is gone.
        Handle data = record->data;
        ForgetCachedListIf(data);
        SetRecordData(record, nullptr);
        gMemoryMgr->DisposeHandle(data);
    }
    auto typeAt = fIndex->types.find(record->type);
    if (typeAt != fIndex->types.end()) {
        MemResType& type = typeAt->second;
        // Erasing destroys the record: nothing may use it afterwards.
        int16_t id = record->id;
        type.ids.erase(id);
        type.byIndex.clear();
        // A type without records is removed too, so GetTypes lists only types that have resources
        // and fTypeCount stays right.
        if (type.ids.empty()) {
            fIndex->types.erase(typeAt);
            --fTypeCount;
        }
    }
    fChanged = 1;
}

void VMemResFile::AddToLoaded(MemResRecord* record)
{
    record->inLoadedList = true;
}

void VMemResFile::RemoveFromLoaded(MemResRecord* record)
{
    record->inLoadedList = false;
}

// --- data ---

void VMemResFile::ConvertIn(uint32_t type, uint32_t size, void* data) const
{
    ConvertCallback routine = ConvertRoutine();
    // The caller's routine has the first say; the framework's converter runs when there is none or
    // when it answers false.
    if (routine != nullptr && routine(kSwapDirectionIn, type, size, data))
        return;
    SwapFrameworkResource(kSwapDirectionIn, type, int32_t(size), data);
}

// The record must already hold a handle, which is resized and filled. On failure kRecordMustCopy
// stays set and GetResource does the clearing up.
bool VMemResFile::LoadFromImage(MemResRecord* record)
{
    if (fImage == nullptr || record->offset < 0)
        return false;
    // The image is the caller's: it may have shrunk since it was read.
    int64_t imageSize = gMemoryMgr->GetHandleSize(fImage);
    // Added in 64 bits, since offset and size can each be close to the 32-bit limit.
    if (int64_t(record->offset) + int64_t(record->size) > imageSize)
        return false;
    // Resized before the locks are taken, because a locked block cannot move to grow.
    if (!gMemoryMgr->SetHandleSize(record->data, record->size))
        return false;
    if (record->size > 0) {
        HandleLockGuard imageLock(fImage);
        HandleLockGuard dataLock(record->data);
        std::memcpy(dataLock.Data(), imageLock.Data() + record->offset, record->size);
        // The conversion works on the copy, so the image keeps its own order and can be read again
        // later.
        if (fOtherOrder) {
            ConvertIn(record->type, record->size, dataLock.Data());
            record->flags |= kRecordConverted;
        }
    }
    record->flags &= uint8_t(~(kRecordMustCopy | kRecordChanged));
    return true;
}

void VMemResFile::DropUse(MemResRecord* record, bool dispose)
{
    if (record->useCount > 0)
        --record->useCount;
    // With two uses the first drop ends here at one; the second goes on. A record that was added
    // but never fetched has no uses and goes on at once.
    if (record->useCount > 0)
        return;
    RemoveFromLoaded(record);
    // Changed data exists only in the handle, so it is kept for Update. Unchanged data can be
    // freed, since the next GetResource copies it from the image again.
    if (dispose && !(record->flags & kRecordChanged) && record->data != nullptr) {
        Handle data = record->data;
        ForgetCachedListIf(data);
        SetRecordData(record, nullptr);
        gMemoryMgr->DisposeHandle(data);
        record->flags &= uint8_t(~(kRecordMustCopy | kRecordConverted));
    }
}

// --- adding and removing ---

int16_t VMemResFile::AddResource(uint32_t type, int16_t id, const VString* name, const void* data,
    uint32_t size)
{
    if (!fOpen || size > uint32_t(INT32_MAX))
        return -1;
    // A taken id is not replaced: adding id 128 when it exists stores the resource under a new id.
    // Callers must therefore go on with the returned id, not the one they passed.
    if (id == -1 || Find(type, id) != nullptr) {
        id = UniqueID(type);
        if (id == -1)
            return -1;
    }
    // Without data the resource starts as size zero bytes.
    Handle h = data != nullptr ? gMemoryMgr->NewHandleFromData(data, size)
                               : gMemoryMgr->NewHandleClear(size, 0);
    if (h == nullptr)
        return -1;
    auto made = std::make_unique<MemResRecord>();
    made->type = type;
    made->id = id;
    StoreName(name, made->name);
    made->size = size;
    made->offset = -1;
    // The mark keeps a release from freeing the only copy of the data.
    made->flags = kRecordChanged;
    MemResRecord* record = Insert(std::move(made));
    // The handle is not in the index yet, so it can be disposed of directly.
    if (record == nullptr) {
        gMemoryMgr->DisposeHandle(h);
        return -1;
    }
    // Done after the insert, because the index must point at the record in its final owner.
    SetRecordData(record, h);
    AddToLoaded(record);
    fChanged = 1;
    return id;
}

bool VMemResFile::RemoveResourceHandle(Handle resource)
{
    if (!fOpen)
        return false;
    MemResRecord* record = FindByHandle(resource);
    if (record == nullptr)
        return false;
    RemoveRecord(record);
    return true;
}

bool VMemResFile::RemoveResource(uint32_t type, int16_t id)
{
    if (!fOpen)
        return false;
    MemResRecord* record = Find(type, id);
    if (record == nullptr)
        return false;
    RemoveRecord(record);
    return true;
}

bool VMemResFile::RemoveAllOfType(uint32_t type)
{
    if (!fOpen)
        return false;
    // The ids are copied first, since each removal changes the map and the last one erases the
    // type's node. The list cannot be null here, as the file is open. A type without records gives
    // an empty list and the answer true.
    VArrayWord* ids = GetResourceIDs(type);
    bool all = true;
    for (int32_t i = ids->GetCount(); i >= 1 && all; --i)
        all = RemoveResource(type, ids->GetWord(i));
    delete ids;
    return all;
}

// --- lookups ---

Handle VMemResFile::GetResource(uint32_t type, int16_t id, bool* wasLoaded)
{
    if (wasLoaded != nullptr)
        *wasLoaded = false;
    if (!fOpen)
        return nullptr;
    MemResRecord* record = Find(type, id);
    if (record == nullptr)
        return nullptr;
    bool madeHandle = false;
    // First use of the data, or first since it was freed. The empty handle is put into the record
    // before loading because LoadFromImage fills the record's own handle.
    if (record->data == nullptr) {
        Handle fresh = gMemoryMgr->NewEmptyHandle();
        if (fresh == nullptr)
            return nullptr;
        SetRecordData(record, fresh);
        record->flags |= kRecordMustCopy;
        madeHandle = true;
    }
    if ((record->flags & kRecordMustCopy) && !LoadFromImage(record)) {
        // A handle made by this call is taken back on failure, leaving the record as it was, so a
        // later call can try again.
        if (madeHandle) {
            Handle fresh = record->data;
            SetRecordData(record, nullptr);
            gMemoryMgr->DisposeHandle(fresh);
            record->flags &= uint8_t(~kRecordMustCopy);
        }
        return nullptr;
    }
    if (record->useCount == 0)
        AddToLoaded(record);
    // Each successful call counts as one use and needs its own release; callers asking for the
    // same resource share one handle.
    ++record->useCount;
    return record->data;
}

int16_t VMemResFile::GetResourceID(Handle resource)
{
    MemResRecord* record = fOpen ? FindByHandle(resource) : nullptr;
    return record != nullptr ? record->id : -1;
}

// Indexes start at 1 and follow ascending signed ids: with the ids 128, 5 and -3, index 1 is -3
// and index 3 is 128. Anything outside the range gives null.
MemResRecord* VMemResFile::RecordAt(uint32_t type, int16_t index) const
{
    MemResType* node = fOpen ? FindType(type) : nullptr;
    if (node == nullptr || index < 1 || size_t(index) > node->ids.size())
        return nullptr;
    // The type has at least one record here, so an empty cache can only mean that it must be
    // built. Walking the map on every call would make a loop over all indexes quadratic.
    if (node->byIndex.empty()) {
        node->byIndex.reserve(node->ids.size());
        for (const auto& [id, record] : node->ids)
            node->byIndex.push_back(record.get());
    }
    return node->byIndex[size_t(index - 1)];
}

int16_t VMemResFile::GetIndResourceID(uint32_t type, int16_t index)
{
    MemResRecord* record = RecordAt(type, index);
    return record != nullptr ? record->id : -1;
}

int16_t VMemResFile::GetIDByPName(uint32_t type, const unsigned char* name)
{
    if (name == nullptr)
        return -1;
    VStr<255> text;
    text.FromMacPString(name);
    return GetIDByName(type, &text);
}

int16_t VMemResFile::GetIDByName(uint32_t type, const VString* name)
{
    // An empty name names nothing (it would match every unnamed resource).
    bool named = name != nullptr && name->GetLength() > 0;
    MemResType* node = fOpen && named ? FindType(type) : nullptr;
    if (node == nullptr)
        return -1;
    // Names are stored in the Mac character set and compared as such.
    VStr<kMemResNameMax> stored;
    // When several resources share the name, the one with the lowest id is found.
    for (const auto& [id, record] : node->ids) {
        stored.FromMacPString(record->name);
        if (stored.CompareText(*name, 0) == 0)
            return id;
    }
    return -1;
}

VArrayLong* VMemResFile::GetTypes()
{
    // A file without resources answers null here, not an empty array, so callers must test for it.
    if (!fOpen || fIndex->types.empty())
        return nullptr;
    auto* types = new VArrayLong(0);
    for (const auto& [type, node] : fIndex->types)
        types->AppendLong(int32_t(type), /*synchronized=*/false);
    return types;
}

int16_t VMemResFile::UniqueID(uint32_t type)
{
    if (!fOpen)
        return -1;
    // The first resource of an empty file gets id 1; no draw is needed.
    if (fIndex->types.empty())
        return 1;
    MemResType* node = FindType(type);
    // No id of this type is in use, so any draw will do.
    if (node == nullptr)
        return int16_t(VSystem::RandomInRange(1, kLastUniqueId));
    // Random draws, as the ids of other files of this kind are made; a type
    // that is nearly full is searched in order instead of drawing forever.
    for (int32_t draw = 0; draw < 4096; ++draw) {
        int16_t id = int16_t(VSystem::RandomInRange(1, kLastUniqueId));
        if (node->ids.count(id) == 0)
            return id;
    }
    for (int32_t id = 1; id <= kLastUniqueId; ++id)
        if (node->ids.count(int16_t(id)) == 0)
            return id;
    // All ids from 1 to 32000 are taken. Ids outside that range are not tried, though a caller may
    // ask for one by number.
    return -1;
}

VArrayString* VMemResFile::GetResourceNames(uint32_t type)
{
    if (!fOpen)
        return nullptr;
    // An open file without this type gives an empty array; null means not open. Names come in the
    // order of GetResourceIDs, with an empty text for an unnamed resource.
    auto* names = new VArrayString(0);
    if (MemResType* node = FindType(type)) {
        for (const auto& [id, record] : node->ids) {
            auto* text = new VStr<63>();
            text->FromMacPString(record->name);
            names->AppendStringElement(text, /*synchronized=*/false);
        }
    }
    return names;
}

VArrayWord* VMemResFile::GetResourceIDs(uint32_t type)
{
    if (!fOpen)
        return nullptr;
    auto* ids = new VArrayWord(0);
    if (MemResType* node = FindType(type)) {
        for (const auto& [id, record] : node->ids)
            ids->AppendWord(id, /*synchronized=*/false);
    }
    return ids;
}

// --- resource handles ---

void VMemResFile::ReleaseResourceByID(uint32_t type, int16_t id)
{
    MemResRecord* record = fOpen ? Find(type, id) : nullptr;
    // The test keeps a second release from reaching a record already let go. ReleaseResource needs
    // no such test, because FindByHandle refuses those records.
    if (record != nullptr && (record->useCount > 0 || record->inLoadedList))
        DropUse(record, /*dispose=*/true);
}

void VMemResFile::ReleaseResource(Handle resource)
{
    MemResRecord* record = fOpen ? FindByHandle(resource) : nullptr;
    if (record != nullptr)
        DropUse(record, /*dispose=*/true);
}

Handle VMemResFile::DetachResource(Handle resource)
{
    MemResRecord* record = fOpen ? FindByHandle(resource) : nullptr;
    if (record == nullptr)
        return nullptr;
    // The handle leaves with the caller, so the drop in use never frees it.
    DropUse(record, /*dispose=*/false);
    // The file still needs changed data for its next Update, so the record keeps its handle and
    // the caller gets a copy. The handle returned then differs from the one passed in, and callers
    // must use the returned one.
    if (record->flags & kRecordChanged)
        return gMemoryMgr->CloneHandle(record->data);
    ForgetCachedListIf(record->data);
    Handle detached = record->data;
    // The record falls back to its data in the image, and the next GetResource makes a new handle
    // for it.
    SetRecordData(record, nullptr);
    record->flags &= uint8_t(~(kRecordMustCopy | kRecordConverted));
    return detached;
}

void VMemResFile::WriteResource(Handle resource)
{
    MemResRecord* record = fOpen ? FindByHandle(resource) : nullptr;
    if (record == nullptr)
        return;
    // Nothing is written here: the record is only marked, and the image changes at the next
    // Update.
    record->flags |= kRecordChanged;
    // The caller may have resized the handle itself, so the size is taken from it now.
    record->size = gMemoryMgr->GetHandleSize(resource);
    fChanged = 1;
}

int64_t VMemResFile::ImageLength(const uint32_t* dataSizes, size_t count)
{
    int64_t total = kMemResHeaderSize;
    // Data sizes of 5 and 0 give the file header, two entry headers and 8 bytes. Update relies on
    // this being exactly the length its writing loop fills.
    for (size_t i = 0; i < count; ++i)
        total += kMemResEntryHeaderSize + int64_t(PaddedSize(dataSizes[i]));
    return total;
}

// Works in stages: sizes are checked, a complete new image is built beside the old one, the
// caller's handle receives it, and only then are the records changed. Every failure returns before
// that last stage, so the old image and the records still fit together.
int16_t VMemResFile::Update()
{
    if (!fOpen)
        return kMemResErrNotOpen;
    if (!fChanged)
        return 0;

    // Every record from the highest type down, within it the highest id down.
    std::vector<MemResRecord*> order;
    for (auto type = fIndex->types.rbegin(); type != fIndex->types.rend(); ++type)
        for (auto id = type->second.ids.rbegin(); id != type->second.ids.rend(); ++id)
            order.push_back(id->second.get());

    // The size of each record's data: its handle's when it holds the data,
    // else the size read from the image (whose range is checked again).
    int64_t oldSize = fImage != nullptr ? gMemoryMgr->GetHandleSize(fImage) : 0;
    std::vector<uint32_t> sizes(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        MemResRecord* record = order[i];
        // The writing loop makes the same choice again; the two tests must agree, or a size would
        // be paired with the wrong source.
        bool fromHandle = record->data != nullptr && !(record->flags & kRecordMustCopy);
        if (fromHandle) {
            sizes[i] = gMemoryMgr->GetHandleSize(record->data);
        } else {
            // A record with neither loaded data nor a place in the image cannot be written.
            if (record->offset < 0 || int64_t(record->offset) + int64_t(record->size) > oldSize)
                return kMemResErrDamaged;
            sizes[i] = record->size;
        }
    }
    const int64_t total = ImageLength(sizes.data(), sizes.size());
    // Data offsets are kept as signed 32-bit numbers, so a longer image could not be described.
    if (total > int64_t(INT32_MAX))
        return kMemResErrImageFull;

    // Cleared memory makes the padding after each entry's data zero. A second block is needed
    // because records not loaded are still copied from the old image.
    Handle fresh = gMemoryMgr->NewHandleClear(uint32_t(total), 0);
    if (fresh == nullptr)
        return kMemResErrMemory;
    std::vector<int32_t> offsets(order.size());
    {
        HandleLockGuard freshLock(fresh);
        HandleLockGuard imageLock(fImage);
        char* out = freshLock.Data();
        WriteU32(out, kMemResSignature);
        WriteU32(out + 4, kMemResVersion);
        WriteU32(out + 8, uint32_t(order.size()));
        int64_t at = kMemResHeaderSize;
        for (size_t i = 0; i < order.size(); ++i) {
            MemResRecord* record = order[i];
            char* entry = out + at;
            WriteU32(entry, kMemResEntryMark);
            WriteU32(entry + 4, record->type);
            std::memcpy(entry + 8, record->name, kMemResNameMax + 1);
            WriteU32(entry + 40, sizes[i]);
            std::memcpy(entry + 44, &record->id, 2);
            int16_t reserved = 0;
            std::memcpy(entry + 46, &reserved, 2);
            char* data = entry + kMemResEntryHeaderSize;
            if (sizes[i] > 0) {
                if (record->data != nullptr && !(record->flags & kRecordMustCopy)) {
                    HandleLockGuard dataLock(record->data);
                    std::memcpy(data, dataLock.Data(), sizes[i]);
                } else {
                    // The copy is converted; the old image stays untouched
                    // until the new one replaces it.
                    std::memcpy(data, imageLock.Data() + record->offset, sizes[i]);
                    if (fOtherOrder)
                        ConvertIn(record->type, sizes[i], data);
                }
            }
            // The new places are held aside, as the records' own offsets must go on describing the
            // old image until it is replaced.
            offsets[i] = int32_t(at + kMemResEntryHeaderSize);
            at += kMemResEntryHeaderSize + int64_t(PaddedSize(sizes[i]));
        }
    }

    // The locks ended with the block above, so the image can move while it is resized. The
    // caller's handle is kept and refilled, not exchanged, because the caller still refers to it.
    if (fImage == nullptr || !gMemoryMgr->SetHandleSize(fImage, uint32_t(total))) {
        gMemoryMgr->DisposeHandle(fresh);
        return kMemResErrMemory;
    }
    {
        HandleLockGuard freshLock(fresh);
        HandleLockGuard imageLock(fImage);
        std::memcpy(imageLock.Data(), freshLock.Data(), size_t(total));
    }
    gMemoryMgr->DisposeHandle(fresh);

    for (size_t i = 0; i < order.size(); ++i) {
        // From here on, data not yet loaded is read from the new image at its new place.
        order[i]->offset = offsets[i];
        order[i]->size = sizes[i];
    }
    fSignature = kMemResSignature;
    fVersion = kMemResVersion;
    fCount = uint32_t(order.size());
    // The image is now in host order; with the flag left set, later loads would swap the data a
    // second time.
    fOtherOrder = 0;
    fChanged = 0;
    return 0;
}

Handle VMemResFile::GetIndResource(uint32_t type, int16_t index, bool* wasLoaded)
{
    if (wasLoaded != nullptr)
        *wasLoaded = false;
    MemResRecord* record = RecordAt(type, index);
    // Goes through GetResource, so a fetch by index counts as a use and needs a release like any
    // other.
    return record != nullptr ? GetResource(type, record->id, wasLoaded) : nullptr;
}

void VMemResFile::GetResourceNameByID(VString* out, uint32_t type, int16_t id)
{
    if (out == nullptr)
        return;
    out->Clear();
    MemResRecord* record = fOpen ? Find(type, id) : nullptr;
    if (record != nullptr)
        out->FromMacPString(record->name);
}

void VMemResFile::GetResourceNameOfHandle(VString* out, Handle resource)
{
    if (out == nullptr)
        return;
    out->Clear();
    MemResRecord* record = fOpen ? FindByHandle(resource) : nullptr;
    if (record != nullptr)
        out->FromMacPString(record->name);
}

bool VMemResFile::IsOpen() const
{
    return fOpen != 0;
}

int16_t VMemResFile::CountResources(uint32_t type)
{
    MemResType* node = fOpen ? FindType(type) : nullptr;
    if (node == nullptr)
        return 0;
    // A type can have up to 65536 ids, more than the result can hold, so the count stops at 32767.
    return node->ids.size() > size_t(INT16_MAX) ? INT16_MAX : int16_t(node->ids.size());
}

void* VMemResFile::LockResource(Handle resource)
{
    // Only a handle in use can be locked; a foreign one, or one released for the last time, gives
    // null.
    if (!fOpen || FindByHandle(resource) == nullptr)
        return nullptr;
    return gMemoryMgr->LockHandle(resource);
}

void VMemResFile::UnlockResource(Handle resource)
{
    if (fOpen && FindByHandle(resource) != nullptr)
        gMemoryMgr->UnlockHandle(resource);
}

uint32_t VMemResFile::GetResourceSize(Handle resource)
{
    if (!fOpen || FindByHandle(resource) == nullptr)
        return 0;
    // Asks the handle itself, so a size changed by the caller shows at once. GetResourceSizeByID
    // gives the recorded size instead and loads nothing.
    return gMemoryMgr->GetHandleSize(resource);
}

bool VMemResFile::SetResourceSize(Handle resource, uint32_t size)
{
    MemResRecord* record = fOpen ? FindByHandle(resource) : nullptr;
    if (record == nullptr || size > uint32_t(INT32_MAX))
        return false;
    // The record is changed only after the handle has its new size, so a failure leaves both as
    // they were.
    if (!gMemoryMgr->SetHandleSize(resource, size))
        return false;
    record->size = size;
    // Marked so that a release does not free the resized data, which the image does not have.
    record->flags |= kRecordChanged;
    return true;
}

uint32_t VMemResFile::GetResourceSizeByID(uint32_t type, int16_t id)
{
    MemResRecord* record = fOpen ? Find(type, id) : nullptr;
    return record != nullptr ? record->size : 0;
}

void VMemResFile::SetResourceName(uint32_t type, int16_t id, const VString* name)
{
    MemResRecord* record = fOpen ? Find(type, id) : nullptr;
    if (record == nullptr)
        return;
    // The name lives in the record and not in the data, so the resource need not be loaded and its
    // own changed mark is left alone.
    StoreName(name, record->name);
    fChanged = 1;
}

bool VMemResFile::ResourceExists(uint32_t type, int16_t id)
{
    return fOpen && Find(type, id) != nullptr;
}

// The records are reached through this object and not through a current file, so there is nothing
// to select or to restore.
void VMemResFile::BeginUse()
{
}

void VMemResFile::EndUse()
{
}

int16_t VMemResFile::GetCharSet() const
{
    return kCharSetMacRoman;
}
