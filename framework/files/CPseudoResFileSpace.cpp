// Space of a pseudo resource file: 64-byte blocks, 4,096 to a 256 KB unit,
// one 512-byte allocation bitmap per unit (bit k set: block k of the unit is
// in use), and the unit table of bitmap offsets.
//
// Rules kept here:
//  1. Every block in use is marked in its unit's bitmap: the header block,
//     the unit table, the bitmaps themselves, the map area and every data
//     block.
//  2. A new unit gets its bitmap in memory at once (table entry -1) and a
//     home of 8 blocks on disk right after, at the data size rounded up to
//     512 bytes.
//  3. Bitmaps are loaded on first use and written only when changed
//     (UpdateFile); the data size never shrinks.
#include "framework/files/CPseudoResFile.h"

#include "framework/files/CPseudoResFileInternal.h"
#include "framework/files/PseudoResManager.h"
#include "framework/util/BitStrings.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <vector>

using namespace pseudo;

namespace {

int32_t* UnitTable(Handle table)
{
    return reinterpret_cast<int32_t*>(*table);
}

Handle* BitmapSlots(Handle cache)
{
    return reinterpret_cast<Handle*>(*cache);
}

} // namespace

// --- bitmaps and units ---

Handle CPseudoResFile::BitmapOfUnit(int32_t unit)
{
    if (fBitmapCache == nullptr || fUnitTable == nullptr || unit < 0 || unit >= fUnitCount)
        return nullptr;
    Handle bitmap = BitmapSlots(fBitmapCache)[unit];
    if (bitmap != nullptr)
        return bitmap;
    int32_t offset = UnitTable(fUnitTable)[unit];
    if (offset < kPseudoBlockSize || int64_t(offset) + kPseudoBitmapSize > fFileLength)
        return nullptr;
    bitmap = TbNewHandleClear(kBitmapCacheSize);
    if (bitmap == nullptr)
        return nullptr;
    if (ReadAt(offset, *bitmap, kPseudoBitmapSize) != 0) {
        TbDisposeHandle(bitmap);
        return nullptr;
    }
    BitmapSlots(fBitmapCache)[unit] = bitmap;
    return bitmap;
}

bool CPseudoResFile::AddUnit()
{
    if (fUnitCount >= kMaxDataSize / kPseudoUnitSize + 1)
        return false;
    Handle bitmap = TbNewHandleClear(kBitmapCacheSize);
    if (bitmap == nullptr)
        return false;
    TbSetHandleSize(fUnitTable, 4 * (fUnitCount + 1));
    if (TbMemError() != kTbNoErr) {
        TbDisposeHandle(bitmap);
        return false;
    }
    TbSetHandleSize(fBitmapCache, int32_t(sizeof(Handle)) * (fUnitCount + 1));
    if (TbMemError() != kTbNoErr) {
        TbSetHandleSize(fUnitTable, 4 * fUnitCount);
        TbDisposeHandle(bitmap);
        return false;
    }
    (*bitmap)[kBitmapChangedOffset] = 1;
    UnitTable(fUnitTable)[fUnitCount] = -1;
    BitmapSlots(fBitmapCache)[fUnitCount] = bitmap;
    ++fUnitCount;
    fUnitTableChanged = true;
    return true;
}

void CPseudoResFile::DropUnitsFrom(int32_t count)
{
    if (count < 0 || count >= fUnitCount)
        return;
    for (int32_t unit = count; unit < fUnitCount; ++unit) {
        Handle& bitmap = BitmapSlots(fBitmapCache)[unit];
        if (bitmap != nullptr)
            TbDisposeHandle(bitmap);
        bitmap = nullptr;
    }
    fUnitCount = count;
    TbSetHandleSize(fUnitTable, 4 * count);
    TbSetHandleSize(fBitmapCache, int32_t(sizeof(Handle)) * count);
}

// Sets or clears the bits of every block from offset to offset + size - 1,
// adding units when used space reaches past the last one.
bool CPseudoResFile::MarkBlocks(int32_t offset, int32_t size, bool used)
{
    if (size <= 0 || offset < 0)
        return true;
    int64_t first = offset / kPseudoBlockSize;
    int64_t last = (int64_t(offset) + size - 1) / kPseudoBlockSize;
    for (int64_t block = first; block <= last; ++block) {
        int32_t unit = int32_t(block / kPseudoBlocksPerUnit);
        while (used && unit >= fUnitCount)
            if (!AddUnit())
                return false;
        Handle bitmap = BitmapOfUnit(unit);
        if (bitmap == nullptr)
            return used ? false : true;
        int32_t bit = int32_t(block % kPseudoBlocksPerUnit);
        uint8_t mask = uint8_t(1u << (bit % 8));
        uint8_t& byte = reinterpret_cast<uint8_t*>(*bitmap)[bit / 8];
        byte = used ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
        (*bitmap)[kBitmapChangedOffset] = 1;
    }
    return true;
}

int32_t CPseudoResFile::AllocateSpace(int32_t size)
{
    if (size <= 0 || size > kMaxDataSize || fUnitTable == nullptr)
        return -1;
    int32_t needed = BlocksOf(size);

    // 1. The first run of free blocks long enough, unit by unit; a run may
    // continue into the next unit, and a run still open at the end of the
    // last unit is taken even when shorter.
    int64_t start = -1;
    int64_t runStart = -1;
    int32_t run = 0;
    for (int32_t unit = 0; unit < fUnitCount && start < 0; ++unit) {
        Handle bitmap = BitmapOfUnit(unit);
        if (bitmap == nullptr)
            return SetPseudoResError(kPseudoErrAllocation), -1;
        int32_t at = FindFreeBitRun(*bitmap, &run, needed);
        if (at >= 0 && at < kAllocationMapBits)
            runStart = int64_t(unit) * kPseudoBlocksPerUnit + at;
        if (run >= needed)
            start = runStart;
    }
    int64_t offset;
    if (start >= 0)
        offset = start * kPseudoBlockSize;
    else if (run > 0)
        offset = runStart * kPseudoBlockSize;
    else
        offset = fDataSize;
    // 2. Room for the space and for the bitmaps of the units it may add.
    int64_t end = offset + int64_t(needed) * kPseudoBlockSize;
    if (end + 2 * int64_t(kPseudoBitmapSize) > kMaxDataSize)
        return SetPseudoResError(kTbDiskFullErr), -1;

    // A failure from here on takes back every mark, unit and size change,
    // so that the file's bitmaps and unit table stay as they were.
    const int32_t dataSizeBefore = fDataSize;
    const int32_t unitsBefore = fUnitCount;
    const bool unitTableChangedBefore = fUnitTableChanged;
    std::vector<int32_t> homes;
    auto undo = [&](int16_t error) {
        // Undoing marks made just before: freeing marked blocks does not fail.
        (void)MarkBlocks(int32_t(offset), needed * kPseudoBlockSize, false);
        for (int32_t home : homes)
            // The bitmap blocks were marked just before as well.
            (void)MarkBlocks(home, kPseudoBitmapSize, false);
        DropUnitsFrom(unitsBefore);
        fDataSize = dataSizeBefore;
        fUnitTableChanged = unitTableChangedBefore;
        SetPseudoResError(error);
        return -1;
    };
    if (end > fDataSize)
        fDataSize = int32_t(end);
    if (!MarkBlocks(int32_t(offset), needed * kPseudoBlockSize, true))
        return undo(kPseudoErrMemory);

    // 3. Homes for the bitmaps of the units just added.
    for (int32_t unit = unitsBefore; unit < fUnitCount; ++unit) {
        int32_t home = RoundUp(fDataSize, kPseudoBitmapSize);
        if (int64_t(home) + kPseudoBitmapSize > kMaxDataSize)
            return undo(kTbDiskFullErr);
        UnitTable(fUnitTable)[unit] = home;
        homes.push_back(home);
        if (!MarkBlocks(home, kPseudoBitmapSize, true))
            return undo(kPseudoErrMemory);
        fDataSize = home + kPseudoBitmapSize;
        fUnitTableChanged = true;
    }
    return int32_t(offset);
}

void CPseudoResFile::FreeSpace(int32_t offset, int32_t size)
{
    if (offset < kPseudoBlockSize || size <= 0)
        return;
    MarkBlocks(offset, size, false);
}

bool CPseudoResFile::ReadUnitTable()
{
    int64_t units = (int64_t(fDataSize) + kPseudoUnitSize - 1) / kPseudoUnitSize;
    if (units < 1 || fUnitTableOffset < kPseudoBlockSize
        || int64_t(fUnitTableOffset) + 4 * units > fFileLength)
        return SetPseudoResError(kPseudoErrMap);
    ReleaseSpaceTables();
    fUnitTable = TbNewHandle(int32_t(4 * units));
    fBitmapCache = TbNewHandleClear(int32_t(sizeof(Handle) * units));
    if (fUnitTable == nullptr || fBitmapCache == nullptr) {
        ReleaseSpaceTables();
        return SetPseudoResError(kPseudoErrMemory);
    }
    fUnitCount = int32_t(units);
    if (ReadAt(fUnitTableOffset, *fUnitTable, int32_t(4 * units)) != 0) {
        ReleaseSpaceTables();
        return SetPseudoResError(kPseudoErrMap);
    }
    for (int32_t unit = 0; unit < fUnitCount; ++unit) {
        int32_t offset = int32_t(Get32(&UnitTable(fUnitTable)[unit], fHostOrder));
        // Every bitmap lies after the header block and inside the file.
        if (offset < kPseudoBlockSize || int64_t(offset) + kPseudoBitmapSize > fFileLength) {
            ReleaseSpaceTables();
            return SetPseudoResError(kPseudoErrMap);
        }
        UnitTable(fUnitTable)[unit] = offset;
    }
    fUnitTableChanged = false;
    return true;
}

void CPseudoResFile::ReleaseSpaceTables()
{
    if (fBitmapCache != nullptr) {
        for (int32_t unit = 0; unit < fUnitCount; ++unit)
            if (BitmapSlots(fBitmapCache)[unit] != nullptr)
                TbDisposeHandle(BitmapSlots(fBitmapCache)[unit]);
        TbDisposeHandle(fBitmapCache);
        fBitmapCache = nullptr;
    }
    if (fUnitTable != nullptr) {
        TbDisposeHandle(fUnitTable);
        fUnitTable = nullptr;
    }
    fUnitCount = 0;
}

bool CPseudoResFile::WriteBitmaps()
{
    if (fBitmapCache == nullptr)
        return true;
    for (int32_t unit = 0; unit < fUnitCount; ++unit) {
        Handle bitmap = BitmapSlots(fBitmapCache)[unit];
        if (bitmap == nullptr || (*bitmap)[kBitmapChangedOffset] == 0)
            continue;
        int16_t err = WriteAt(UnitTable(fUnitTable)[unit], *bitmap, kPseudoBitmapSize);
        if (err != 0)
            return SetPseudoResError(err);
        (*bitmap)[kBitmapChangedOffset] = 0;
    }
    return true;
}

bool CPseudoResFile::MoveUnitTable()
{
    int32_t offset = AllocateSpace(kUnitTableMovedArea);
    if (offset <= 0)
        return false;
    FreeSpace(kUnitTableFirstOffset, kUnitTableFirstArea);
    fUnitTableOffset = offset;
    fUnitTableChanged = true;
    return true;
}

bool CPseudoResFile::WriteUnitTable()
{
    int32_t bytes = 4 * fUnitCount;
    Handle copy = TbNewHandle(bytes);
    if (copy == nullptr)
        return SetPseudoResError(kPseudoErrMemory);
    for (int32_t unit = 0; unit < fUnitCount; ++unit)
        Put32(*copy + 4 * unit, uint32_t(UnitTable(fUnitTable)[unit]), fHostOrder);
    int16_t err = WriteAt(fUnitTableOffset, *copy, bytes);
    TbDisposeHandle(copy);
    if (err != 0)
        return SetPseudoResError(err);
    fUnitTableChanged = false;
    return true;
}

// --- checking ---

bool CPseudoResFile::CheckFile(PseudoProgressProc progress, void* userValue)
{
    if (!fLocal || fUnitTable == nullptr)
        return true;
    // 1. A private copy of every bitmap: the cached one when loaded (it may
    // hold changes not yet written), else the file's.
    int64_t copyBytes = int64_t(fUnitCount) * kPseudoBitmapSize;
    Handle copy = TbNewHandleClear(int32_t(copyBytes));
    if (copy == nullptr)
        return SetPseudoResError(kPseudoErrMemory);
    bool consistent = true;
    int16_t result = kPseudoErrNone;
    for (int32_t unit = 0; unit < fUnitCount && consistent; ++unit) {
        Handle bitmap = BitmapSlots(fBitmapCache)[unit];
        char* target = *copy + int64_t(unit) * kPseudoBitmapSize;
        if (bitmap != nullptr) {
            std::memcpy(target, *bitmap, kPseudoBitmapSize);
        } else {
            int32_t offset = UnitTable(fUnitTable)[unit];
            if (offset < kPseudoBlockSize || ReadAt(offset, target, kPseudoBitmapSize) != 0) {
                consistent = false;
                result = kPseudoErrAllocation;
            }
        }
    }

    int32_t total = 0;
    for (int32_t t = 1; t <= fTypeCount; ++t)
        total += CountEntriesAt(t);
    if (consistent && progress != nullptr && progress(0, total, userValue) != 0) {
        consistent = false;
        result = kPseudoErrRefused;
    }
    auto* bits = reinterpret_cast<uint8_t*>(*copy);
    // Takes the blocks of one area out of the copy: false when one of them
    // is not marked in use, or was already taken by another area.
    auto claim = [&](int64_t offset, int64_t size) {
        int64_t first = offset / kPseudoBlockSize;
        int64_t last = (offset + size - 1) / kPseudoBlockSize;
        for (int64_t block = first; block <= last; ++block) {
            uint8_t mask = uint8_t(1u << (block % 8));
            if (block >= int64_t(fUnitCount) * kPseudoBlocksPerUnit || (bits[block / 8] & mask) == 0)
                return false;
            bits[block / 8] = uint8_t(bits[block / 8] & ~mask);
        }
        return true;
    };
    // 2. The file's own areas are in use (rule 1 of the space): space that
    // claims to be free there would be handed out and written over them.
    // The unit table and the map own the whole areas reserved for them,
    // which are freed whole when they move.
    if (consistent) {
        int32_t tableArea = fUnitTableOffset == kUnitTableFirstOffset ? kUnitTableFirstArea : kUnitTableMovedArea;
        bool owned = claim(0, kPseudoBlockSize) && claim(fUnitTableOffset, tableArea)
            && claim(fMapOffset, RoundUp(fMapSize, kMapAreaUnit));
        for (int32_t unit = 0; unit < fUnitCount && owned; ++unit) {
            int32_t offset = UnitTable(fUnitTable)[unit];
            if (offset >= kPseudoBlockSize)
                owned = claim(offset, kPseudoBitmapSize);
        }
        if (!owned) {
            consistent = false;
            result = kPseudoErrAllocation;
        }
    }
    for (int32_t t = 1; t <= fTypeCount && consistent; ++t) {
        if (progress != nullptr && progress(t, total, userValue) != 0) {
            consistent = false;
            result = kPseudoErrRefused;
            break;
        }
        int16_t count = CountEntriesAt(t);
        for (int32_t e = 1; e <= count && consistent; ++e) {
            const PseudoResEntry* entry = EntryAt(t, e);
            if (entry->size <= 0)
                continue;
            if (entry->offset < 0 || entry->offset > fDataSize || !claim(entry->offset, entry->size)) {
                consistent = false;
                result = kPseudoErrAllocation;
                break;
            }
        }
    }
    if (progress != nullptr && result != kPseudoErrRefused)
        progress(total, total, userValue);
    TbDisposeHandle(copy);
    SetPseudoResError(result);
    return consistent;
}
