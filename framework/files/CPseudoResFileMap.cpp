// The resource map of a pseudo resource file: one handle per type block in
// memory (host order), read from and written to the file's map area.
//
// On disk the map is an s16 type count, then per type {s16 count n, u32
// type, n entries of 20 bytes}, every number in the file's order. Reading
// checks every count against the map's size and every entry against the
// file's length, so that a damaged map is refused (-2) before anything of it
// is used.
//
// Lookups by type and id go through the map's index (MapIndex): a hash of
// each type's first block and, per block, its entries' keys sorted by id and
// entry index. Every function here that adds or removes a type block or an
// entry updates the index in the same step, so that FindEntry answers what
// a scan of the block in map order would: the first entry of the id (that
// is not scrambled, unless scrambled ones are asked for).
#include "framework/files/CPseudoResFile.h"

#include "framework/files/CPseudoResFileInternal.h"
#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>

using namespace pseudo;

namespace {

Handle* Slots(Handle map)
{
    return reinterpret_cast<Handle*>(*map);
}

TypeBlockHeader* HeaderOf(Handle block)
{
    return reinterpret_cast<TypeBlockHeader*>(*block);
}

PseudoResEntry* EntriesOf(Handle block)
{
    return reinterpret_cast<PseudoResEntry*>(*block + kTypeBlockHeaderSize);
}

// The serialized size of the map: 2 + the sum of 6 + 20n over the types.
int64_t MapBytes(Handle map, int16_t typeCount)
{
    int64_t bytes = 2;
    for (int32_t t = 0; t < typeCount; ++t)
        bytes += kPseudoTypeHeaderSize + int64_t(kPseudoEntrySize) * HeaderOf(Slots(map)[t])->count;
    return bytes;
}

// The keys of a type block, from its entries.
void BuildBlockIndex(const CPseudoResFile& file, int16_t typeIndex, MapIndex::Block& block)
{
    int16_t count = file.CountEntriesAt(typeIndex);
    block.keys.clear();
    block.keys.reserve(size_t(count));
    for (int32_t e = 1; e <= count; ++e)
        block.keys.push_back(IdKey(file.EntryAt(typeIndex, e)->id, e));
    std::sort(block.keys.begin(), block.keys.end());
    block.built = true;
}

// Takes in the type's block at typeIndex; the first block of a type stays
// the one found by type.
void IndexNewBlock(MapIndex& index, uint32_t type, int16_t typeIndex)
{
    index.blocks.emplace_back();
    index.typeIndex.emplace(type, typeIndex);
}

} // namespace

// --- the map in memory ---

int16_t CPseudoResFile::CountEntriesAt(int16_t typeIndex) const
{
    if (fMap == nullptr || typeIndex < 1 || typeIndex > fTypeCount)
        return 0;
    return HeaderOf(Slots(fMap)[typeIndex - 1])->count;
}

uint32_t CPseudoResFile::TypeAt(int16_t typeIndex) const
{
    if (fMap == nullptr || typeIndex < 1 || typeIndex > fTypeCount)
        return 0;
    return HeaderOf(Slots(fMap)[typeIndex - 1])->type;
}

PseudoResEntry* CPseudoResFile::EntryAt(int16_t typeIndex, int16_t entryIndex) const
{
    if (entryIndex < 1 || entryIndex > CountEntriesAt(typeIndex))
        return nullptr;
    return EntriesOf(Slots(fMap)[typeIndex - 1]) + (entryIndex - 1);
}

void CPseudoResFile::ReleaseMap()
{
    PseudoResChangeNote changing;
    if (fMap == nullptr)
        return;
    for (int32_t t = 0; t < fTypeCount; ++t) {
        Handle block = Slots(fMap)[t];
        int16_t count = HeaderOf(block)->count;
        for (int32_t e = 0; e < count; ++e)
            if (EntriesOf(block)[e].data != nullptr)
                TbDisposeHandle(EntriesOf(block)[e].data);
        TbDisposeHandle(block);
    }
    TbDisposeHandle(fMap);
    fMap = nullptr;
    fTypeCount = 0;
    fMapChanged = false;
    fIndex->typeIndex.clear();
    fIndex->blocks.clear();
}

bool CPseudoResFile::NewEmptyMap()
{
    ReleaseMap();
    fMap = TbNewHandle(0);
    return fMap != nullptr;
}

int16_t CPseudoResFile::AppendTypeBlock(uint32_t type)
{
    if (fMap == nullptr || fTypeCount >= kMaxMapCount)
        return 0;
    Handle block = TbNewHandleClear(kTypeBlockHeaderSize);
    if (block == nullptr)
        return 0;
    HeaderOf(block)->type = type;
    TbSetHandleSize(fMap, int32_t(sizeof(Handle)) * (fTypeCount + 1));
    if (TbMemError() != kTbNoErr) {
        TbDisposeHandle(block);
        return 0;
    }
    Slots(fMap)[fTypeCount] = block;
    ++fTypeCount;
    IndexNewBlock(*fIndex, type, fTypeCount);
    return fTypeCount;
}

int16_t CPseudoResFile::AppendEntry(uint32_t type, const PseudoResEntry& entry, int16_t* typeIndexOut)
{
    int16_t typeIndex = TypeIndex(type);
    bool newBlock = typeIndex == 0;
    if (newBlock)
        typeIndex = AppendTypeBlock(type);
    if (typeIndex == 0)
        return 0;
    Handle block = Slots(fMap)[typeIndex - 1];
    int16_t count = HeaderOf(block)->count;
    if (count >= kMaxMapCount)
        return 0;
    TbSetHandleSize(block, kTypeBlockHeaderSize + int32_t(sizeof(PseudoResEntry)) * (count + 1));
    if (TbMemError() != kTbNoErr) {
        if (newBlock)
            RemoveEntryAt(typeIndex, 0);
        return 0;
    }
    EntriesOf(block)[count] = entry;
    HeaderOf(block)->count = int16_t(count + 1);
    MapIndex::Block& indexed = fIndex->blocks[size_t(typeIndex - 1)];
    if (indexed.built) {
        uint32_t key = IdKey(entry.id, int16_t(count + 1));
        indexed.keys.insert(std::upper_bound(indexed.keys.begin(), indexed.keys.end(), key), key);
    }
    if (typeIndexOut != nullptr)
        *typeIndexOut = typeIndex;
    return int16_t(count + 1);
}

// An entry index of 0 only drops the type block when it is empty.
void CPseudoResFile::RemoveEntryAt(int16_t typeIndex, int16_t entryIndex)
{
    if (fMap == nullptr || typeIndex < 1 || typeIndex > fTypeCount)
        return;
    Handle block = Slots(fMap)[typeIndex - 1];
    int16_t count = HeaderOf(block)->count;
    if (entryIndex >= 1 && entryIndex <= count) {
        PseudoResEntry* entries = EntriesOf(block);
        MapIndex::Block& indexed = fIndex->blocks[size_t(typeIndex - 1)];
        if (indexed.built) {
            // The entry's key goes; the later entries of the block move down
            // by one, which keeps the keys' order.
            uint32_t key = IdKey(entries[entryIndex - 1].id, entryIndex);
            auto at = std::lower_bound(indexed.keys.begin(), indexed.keys.end(), key);
            if (at != indexed.keys.end() && *at == key)
                indexed.keys.erase(at);
            for (uint32_t& k : indexed.keys)
                if (EntryIndexOfKey(k) > entryIndex)
                    --k;
        }
        std::memmove(entries + entryIndex - 1, entries + entryIndex,
            sizeof(PseudoResEntry) * size_t(count - entryIndex));
        --count;
        HeaderOf(block)->count = count;
        TbSetHandleSize(block, kTypeBlockHeaderSize + int32_t(sizeof(PseudoResEntry)) * count);
    }
    if (count == 0) {
        TbDisposeHandle(block);
        Handle* slots = Slots(fMap);
        std::memmove(slots + typeIndex - 1, slots + typeIndex, sizeof(Handle) * size_t(fTypeCount - typeIndex));
        --fTypeCount;
        TbSetHandleSize(fMap, int32_t(sizeof(Handle)) * fTypeCount);
        // The later blocks move down: the type hash is made again.
        fIndex->blocks.erase(fIndex->blocks.begin() + (typeIndex - 1));
        fIndex->typeIndex.clear();
        for (int32_t t = 1; t <= fTypeCount; ++t)
            fIndex->typeIndex.emplace(TypeAt(t), t);
    }
}

int16_t CPseudoResFile::TypeIndex(uint32_t type)
{
    auto it = fIndex->typeIndex.find(type);
    return it != fIndex->typeIndex.end() ? it->second : 0;
}

int16_t CPseudoResFile::CountTypes()
{
    return fTypeCount;
}

bool CPseudoResFile::FindEntry(uint32_t type, int16_t id, int16_t* typeIndexOut, int16_t* entryIndexOut,
    bool includeScrambled)
{
    int16_t typeIndex = TypeIndex(type);
    if (CountEntriesAt(typeIndex) == 0)
        return false;
    MapIndex::Block& indexed = fIndex->blocks[size_t(typeIndex - 1)];
    if (!indexed.built)
        BuildBlockIndex(*this, typeIndex, indexed);
    const uint32_t first = IdKey(id, 0);
    const uint32_t idBits = first >> 16;
    for (auto at = std::lower_bound(indexed.keys.begin(), indexed.keys.end(), first);
         at != indexed.keys.end() && (*at >> 16) == idBits; ++at) {
        int16_t e = EntryIndexOfKey(*at);
        const PseudoResEntry* entry = EntryAt(typeIndex, e);
        if (!includeScrambled && (entry->attributes & kPseudoAttrScrambled) != 0)
            continue;
        if (typeIndexOut != nullptr)
            *typeIndexOut = typeIndex;
        if (entryIndexOut != nullptr)
            *entryIndexOut = e;
        return true;
    }
    return false;
}

bool CPseudoResFile::FindEntryOfHandle(Handle data, int16_t* typeIndexOut, int16_t* entryIndexOut)
{
    if (data == nullptr)
        return false;
    for (int32_t t = 1; t <= fTypeCount; ++t) {
        int16_t count = CountEntriesAt(t);
        for (int32_t e = 1; e <= count; ++e) {
            if (EntryAt(t, e)->data == data) {
                if (typeIndexOut != nullptr)
                    *typeIndexOut = t;
                if (entryIndexOut != nullptr)
                    *entryIndexOut = e;
                return true;
            }
        }
    }
    return false;
}

// --- reading and writing the map ---

bool CPseudoResFile::ReadMap(int32_t openTime)
{
    if (fMapSize < 2 || fMapOffset < kPseudoBlockSize || int64_t(fMapOffset) + fMapSize > fFileLength)
        return SetPseudoResError(kPseudoErrMap);
    Handle bytes = TbNewHandle(fMapSize);
    if (bytes == nullptr)
        return SetPseudoResError(kPseudoErrMemory);
    int16_t err = ReadAt(fMapOffset, *bytes, fMapSize);
    if (err != 0 || !NewEmptyMap()) {
        TbDisposeHandle(bytes);
        ReleaseMap();
        return SetPseudoResError(err != 0 ? kPseudoErrMap : kPseudoErrMemory);
    }

    int16_t result = kPseudoErrNone;
    int64_t pos = 2;
    int16_t typeCount = int16_t(Get16(*bytes, fHostOrder));
    if (typeCount < 0 || typeCount > kMaxMapCount)
        result = kPseudoErrMap;
    for (int32_t t = 0; t < typeCount && result == kPseudoErrNone; ++t) {
        if (pos + kPseudoTypeHeaderSize > fMapSize) {
            result = kPseudoErrMap;
            break;
        }
        int16_t count = int16_t(Get16(*bytes + pos, fHostOrder));
        uint32_t type = Get32(*bytes + pos + 2, fHostOrder);
        pos += kPseudoTypeHeaderSize;
        if (count < 0 || count > kMaxMapCount || pos + int64_t(count) * kPseudoEntrySize > fMapSize) {
            result = kPseudoErrMap;
            break;
        }
        Handle block = TbNewHandleClear(kTypeBlockHeaderSize + int32_t(sizeof(PseudoResEntry)) * count);
        if (block == nullptr) {
            result = kPseudoErrMemory;
            break;
        }
        TbSetHandleSize(fMap, int32_t(sizeof(Handle)) * (fTypeCount + 1));
        if (TbMemError() != kTbNoErr) {
            TbDisposeHandle(block);
            result = kPseudoErrMemory;
            break;
        }
        // The count grows with the entries read, so that a release after a
        // damaged entry sees only entries that were filled in.
        *HeaderOf(block) = TypeBlockHeader{0, 0, type};
        Slots(fMap)[fTypeCount++] = block;
        IndexNewBlock(*fIndex, type, fTypeCount);
        for (int32_t e = 0; e < count; ++e, pos += kPseudoEntrySize) {
            const char* p = *bytes + pos;
            PseudoResEntry entry;
            entry.data = nullptr;
            entry.offset = int32_t(Get32(p + 4, fHostOrder));
            entry.size = int32_t(Get32(p + 8, fHostOrder));
            entry.attributes = uint16_t(Get16(p + 12, fHostOrder) & kPseudoAttrKeptOnDisk);
            entry.id = int16_t(Get16(p + 14, fHostOrder));
            entry.stamp = int32_t(Get32(p + 16, fHostOrder));
            if (entry.stamp == -1)
                entry.stamp = openTime;
            // An entry with data must lie after the header block, inside the
            // file, and hold at least its 8-byte block header.
            bool valid = entry.size == 0
                || (entry.size >= kPseudoDataHeaderSize && entry.offset >= kPseudoBlockSize
                    && int64_t(entry.offset) + entry.size <= fFileLength);
            if (!valid) {
                result = kPseudoErrMap;
                break;
            }
            EntriesOf(block)[e] = entry;
            HeaderOf(block)->count = int16_t(e + 1);
        }
    }
    TbDisposeHandle(bytes);
    if (result != kPseudoErrNone) {
        ReleaseMap();
        return SetPseudoResError(result);
    }
    fMapChanged = false;
    return true;
}

bool CPseudoResFile::WriteMap()
{
    if (fMap == nullptr)
        return SetPseudoResError(kPseudoErrMap);
    int64_t size = MapBytes(fMap, fTypeCount);
    Handle bytes = TbNewHandleClear(int32_t(size));
    if (bytes == nullptr)
        return SetPseudoResError(kPseudoErrMemory);
    char* p = *bytes;
    Put16(p, uint16_t(fTypeCount), fHostOrder);
    int64_t pos = 2;
    for (int32_t t = 1; t <= fTypeCount; ++t) {
        int16_t count = CountEntriesAt(t);
        Put16(p + pos, uint16_t(count), fHostOrder);
        Put32(p + pos + 2, TypeAt(t), fHostOrder);
        pos += kPseudoTypeHeaderSize;
        for (int32_t e = 1; e <= count; ++e, pos += kPseudoEntrySize) {
            const PseudoResEntry* entry = EntryAt(t, e);
            // The handle field is written as zero: a memory address means
            // nothing in a file and would only leak it.
            Put32(p + pos, 0, fHostOrder);
            Put32(p + pos + 4, uint32_t(entry->offset), fHostOrder);
            // A size of -2 marks a fetch in progress: on disk it is "no data".
            Put32(p + pos + 8, uint32_t(entry->size < 0 ? 0 : entry->size), fHostOrder);
            Put16(p + pos + 12, entry->attributes, fHostOrder);
            Put16(p + pos + 14, uint16_t(entry->id), fHostOrder);
            Put32(p + pos + 16, uint32_t(entry->stamp), fHostOrder);
        }
    }
    int32_t mark = 0;
    OSErr err = TbGetFPos(fFileRef, &mark);
    if (err == kTbNoErr)
        err = WriteAt(mark, p, int32_t(size));
    TbDisposeHandle(bytes);
    if (err != kTbNoErr)
        return SetPseudoResError(err);
    fMapChanged = false;
    return true;
}

// Writes the map in its area when it still fits the kilobytes reserved,
// else in a new area (the old one is freed).
bool CPseudoResFile::WriteMapInPlace()
{
    int64_t size = MapBytes(fMap, fTypeCount);
    if (size > kMaxDataSize)
        return SetPseudoResError(kPseudoErrMemory);
    int32_t newArea = RoundUp(int32_t(size), kMapAreaUnit);
    int32_t oldArea = RoundUp(fMapSize, kMapAreaUnit);
    int32_t offset = fMapOffset;
    if (newArea != oldArea) {
        offset = AllocateSpace(newArea);
        if (offset <= 0)
            return false;
    }
    int16_t err = SetPosition(offset);
    if (err != 0) {
        if (offset != fMapOffset)
            FreeSpace(offset, newArea);
        return SetPseudoResError(err);
    }
    if (!WriteMap()) {
        if (offset != fMapOffset)
            FreeSpace(offset, newArea);
        return false;
    }
    if (offset != fMapOffset) {
        FreeSpace(fMapOffset, oldArea);
        fMapOffset = offset;
    }
    fMapSize = int32_t(size);
    return true;
}
