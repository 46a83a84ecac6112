/*
 * Keeps a frame's flavours, drag kinds and parameters directly in one flat memory block and reads
 * or writes them by byte offset, so the block can be handed out as it stands. Lookups go through
 * FindFlavor, which scans the entries by name; adding may move the block to a larger one, and
 * removing closes the gap but keeps the capacity. AcceptsDrag joins two such objects, matching
 * what a target accepts against what a drag offers. If memory for the block ran out, fBlock is
 * null and the getters answer 0.
 */
#include "framework/controls/VDragDropProperties.h"

#include "framework/controls/MenuLayer.h"
#include "framework/controls/VDragDropDragger.h"
#include "framework/ui/VFrame.h"

#include "framework/core/VStr.h"

#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// The fields are packed without padding: 2 + 16 + 4 + 2 + 2 bytes make the 26 of the header. The
// parameters start at offset 2, so the 32-bit values are not aligned to four bytes.
constexpr int32_t kVersionOffset = 0;
constexpr int32_t kParametersOffset = 2;
constexpr int32_t kFlagsOffset = 18;
constexpr int32_t kCapacityOffset = 22;
constexpr int32_t kCountOffset = 24;
constexpr int32_t kOfferedFlagOffset = 0;     // in an entry
constexpr int32_t kAcceptedFlagOffset = 1;
constexpr int32_t kNameLengthOffset = 2;
constexpr int32_t kNameOffset = 4;

template <typename T>
T ReadAt(const uint8_t* block, int32_t offset)
{
    // Copying the bytes avoids reading through a misaligned pointer, which the packed layout would
    // otherwise cause.
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

template <typename T>
void WriteAt(uint8_t* block, int32_t offset, T value)
{
    std::memcpy(block + offset, &value, sizeof value);
}

int32_t BlockSize(int32_t capacity)
{
    // Room for 3 entries takes 26 + 70 * 3 = 236 bytes.
    return kDragPropertiesHeaderSize + kDragPropertiesEntrySize * capacity;
}

// A new zeroed block of the version with room for capacity entries.
uint8_t* NewBlock(int32_t capacity)
{
    // The cleared memory makes the flags, the parameters and the count start at 0, so just the
    // version and the capacity need writing.
    auto* block = reinterpret_cast<uint8_t*>(TbNewPtrClear(BlockSize(capacity)));
    if (block == nullptr)
        return nullptr;
    WriteAt<int16_t>(block, kVersionOffset, kDragPropertiesVersion);
    WriteAt<uint16_t>(block, kCapacityOffset, uint16_t(capacity));
    return block;
}

// The name as it is stored: its first 32 units.
void CutName(const VString& name, VStr<kDragFlavorNameMax>& out)
{
    out.FromString(name);
}

// The entry's name as a string (its length kept within the name field).
void EntryName(const uint8_t* entry, VString& out)
{
    // The stored length is limited before the copy, because units holds no more than 32 and a
    // larger length would overrun it.
    int32_t length = ReadAt<uint16_t>(entry, kNameLengthOffset);
    if (length > kDragFlavorNameMax)
        length = kDragFlavorNameMax;
    UniChar units[kDragFlavorNameMax];
    std::memcpy(units, entry + kNameOffset, size_t(length) * sizeof(UniChar));
    out.FromUniChars(units, 0, length);
}

} // namespace

VDragDropProperties::VDragDropProperties()
    : fBlock(NewBlock(1))
{
}

VDragDropProperties::VDragDropProperties(const uint8_t* block, int32_t size)
{
    // Replace leaves fBlock null when it refuses the data, so the empty block made here overwrites
    // nothing.
    if (Replace(block, size) != 0)
        fBlock = NewBlock(1);
}

VDragDropProperties::~VDragDropProperties()
{
    if (fBlock != nullptr)
        TbDisposePtr(reinterpret_cast<Ptr>(fBlock));
}

// --- drag kinds and parameters ---

void VDragDropProperties::AddDragFlags(uint32_t mask)
{
    if (fBlock != nullptr)
        WriteAt<uint32_t>(fBlock, kFlagsOffset, GetDragFlags() | mask);
}

void VDragDropProperties::ClearDragFlags()
{
    if (fBlock != nullptr)
        WriteAt<uint32_t>(fBlock, kFlagsOffset, 0);
}

uint32_t VDragDropProperties::GetDragFlags() const
{
    return fBlock != nullptr ? ReadAt<uint32_t>(fBlock, kFlagsOffset) : 0;
}

bool VDragDropProperties::HasDragFlags(uint32_t mask) const
{
    // One shared bit is enough; the mask need not be contained in full.
    return (GetDragFlags() & mask) != 0;
}

void VDragDropProperties::GetParameters(int32_t* p1, int32_t* p2, int32_t* p3, int32_t* p4) const
{
    int32_t* out[4] = {p1, p2, p3, p4};
    for (int32_t i = 0; i < 4; ++i) {
        // A caller may pass null for parameters it does not want. Without a block the others are
        // set to 0, so no output is left unset.
        if (out[i] != nullptr)
            *out[i] = fBlock != nullptr ? ReadAt<int32_t>(fBlock, kParametersOffset + 4 * i) : 0;
    }
}

void VDragDropProperties::SetParameters(int32_t p1, int32_t p2, int32_t p3, int32_t p4)
{
    if (fBlock == nullptr)
        return;
    const int32_t values[4] = {p1, p2, p3, p4};
    for (int32_t i = 0; i < 4; ++i)
        WriteAt<int32_t>(fBlock, kParametersOffset + 4 * i, values[i]);
}

// --- flavours ---

int32_t VDragDropProperties::Count() const
{
    return fBlock != nullptr ? ReadAt<uint16_t>(fBlock, kCountOffset) : 0;
}

int32_t VDragDropProperties::Capacity() const
{
    return fBlock != nullptr ? ReadAt<uint16_t>(fBlock, kCapacityOffset) : 0;
}

uint8_t* VDragDropProperties::Entry(int32_t index) const
{
    // Entry 1 follows the header at byte 26 and entry 2 starts at byte 96. The index is not
    // checked here and fBlock must not be null, so callers stay within the count or the capacity
    // first.
    return fBlock + kDragPropertiesHeaderSize + kDragPropertiesEntrySize * (index - 1);
}

bool VDragDropProperties::EntryNameIs(int32_t index, const VString& name) const
{
    VStr<kDragFlavorNameMax> stored;
    EntryName(Entry(index), stored);
    return stored.CompareText(name, 0) == 0;
}

int32_t VDragDropProperties::FindFlavor(const VString& name) const
{
    VStr<kDragFlavorNameMax> cut;
    // The name is cut just as AddFlavor cuts it, otherwise a name of more than 32 units would
    // never match its own entry. Two names that agree in their first 32 units are therefore the
    // same flavour.
    CutName(name, cut);
    const int32_t count = Count();
    for (int32_t i = 1; i <= count; ++i) {
        if (EntryNameIs(i, cut))
            return i;
    }
    return 0;
}

bool VDragDropProperties::Grow()
{
    const int32_t capacity = Capacity();
    // The capacity is stored in 16 bits, so 65535 entries is the limit; one more would wrap to 0.
    if (fBlock == nullptr || capacity >= 0xFFFF)
        return false;
    uint8_t* grown = NewBlock(capacity + 1);
    if (grown == nullptr)
        return false;
    // This copies the old header too, including the old capacity, so the new capacity has to be
    // written after it.
    std::memcpy(grown, fBlock, size_t(BlockSize(capacity)));
    WriteAt<uint16_t>(grown, kCapacityOffset, uint16_t(capacity + 1));
    // The old block goes only once the new one is complete, which keeps the properties intact when
    // memory is short. Pointers from Entry or GetData are stale from here on.
    TbDisposePtr(reinterpret_cast<Ptr>(fBlock));
    fBlock = grown;
    return true;
}

bool VDragDropProperties::AddFlavor(uint8_t offered, uint8_t accepted, const VString& name)
{
    // A known name gets no second entry: offered 1 added to an entry that is only accepted leaves
    // it both offered and accepted.
    if (const int32_t found = FindFlavor(name); found != 0) {
        uint8_t* entry = Entry(found);
        entry[kOfferedFlagOffset] |= offered;
        entry[kAcceptedFlagOffset] |= accepted;
        return true;
    }
    // Growing comes before the entry's address is taken, because Grow moves the block.
    if (Count() >= Capacity() && !Grow())
        return false;
    const int32_t index = Count() + 1;
    uint8_t* entry = Entry(index);
    std::memset(entry, 0, kDragPropertiesEntrySize);
    entry[kOfferedFlagOffset] = offered;
    entry[kAcceptedFlagOffset] = accepted;
    VStr<kDragFlavorNameMax> cut;
    CutName(name, cut);
    UniChar units[kDragFlavorNameMax];
    const int32_t length = cut.ToUniChars(units, 0, kDragFlavorNameMax);
    WriteAt<uint16_t>(entry, kNameLengthOffset, uint16_t(length));
    std::memcpy(entry + kNameOffset, units, size_t(length) * sizeof(UniChar));
    // The count is raised last, when the entry is completely filled in.
    WriteAt<uint16_t>(fBlock, kCountOffset, uint16_t(index));
    return true;
}

uint8_t VDragDropProperties::GetFirstFlag(const VString& name) const
{
    const int32_t found = FindFlavor(name);
    return found != 0 ? Entry(found)[kOfferedFlagOffset] : 0;
}

uint8_t VDragDropProperties::GetSecondFlag(const VString& name) const
{
    const int32_t found = FindFlavor(name);
    return found != 0 ? Entry(found)[kAcceptedFlagOffset] : 0;
}

int32_t VDragDropProperties::CountFlavors(bool first, bool second) const
{
    int32_t counted = 0;
    const int32_t count = Count();
    for (int32_t i = 1; i <= count; ++i) {
        const uint8_t* entry = Entry(i);
        // An entry that is both offered and accepted counts once when both are asked for; with
        // neither asked for the result is 0.
        if ((first && entry[kOfferedFlagOffset] != 0) || (second && entry[kAcceptedFlagOffset] != 0))
            ++counted;
    }
    return counted;
}

void VDragDropProperties::RemoveFlag(int32_t flagOffset)
{
    // From the end, so that a removal does not move an entry still to visit.
    for (int32_t i = Count(); i >= 1; --i) {
        uint8_t* entry = Entry(i);
        entry[flagOffset] = 0;
        // An entry with the other flag still set stays, so a flavour that is offered and accepted
        // survives the loss of one of the two.
        if (entry[kOfferedFlagOffset] == 0 && entry[kAcceptedFlagOffset] == 0)
            RemoveFlavorAt(i);
    }
}

void VDragDropProperties::RemoveFirstFlavors()
{
    RemoveFlag(kOfferedFlagOffset);
}

void VDragDropProperties::RemoveAcceptedFlavors()
{
    RemoveFlag(kAcceptedFlagOffset);
}

void VDragDropProperties::RemoveFlavorAt(int32_t index)
{
    const int32_t count = Count();
    if (index < 1 || index > count)
        return;
    // Later entries move down by one, which overlaps and so needs memmove. Removing entry 2 of 4
    // moves 70 * (4 - 2) = 140 bytes; removing the last one moves none.
    std::memmove(Entry(index), Entry(index + 1), size_t(kDragPropertiesEntrySize * (count - index)));
    // The last slot is now a leftover duplicate, and clearing it keeps old names out of the block
    // that GetData hands out.
    std::memset(Entry(count), 0, kDragPropertiesEntrySize);
    WriteAt<uint16_t>(fBlock, kCountOffset, uint16_t(count - 1));
}

// --- the block ---

int16_t VDragDropProperties::Replace(const uint8_t* block, int32_t size)
{
    // The size is checked before any field is read, so a block shorter than its header is never
    // read past its end.
    if (block == nullptr || size < kDragPropertiesHeaderSize
        || ReadAt<int16_t>(block, kVersionOffset) != kDragPropertiesVersion)
        return kDragPropertiesErrBadBlock;
    const int32_t count = ReadAt<uint16_t>(block, kCountOffset);
    // The division counts whole entries only: 236 bytes hold (236 - 26) / 70 = 3, and 235 bytes
    // hold 2, so a count of 3 is then refused.
    if (count > ReadAt<uint16_t>(block, kCapacityOffset) || (size - kDragPropertiesHeaderSize) / kDragPropertiesEntrySize < count)
        return kDragPropertiesErrBadBlock;
    // An empty copy keeps room for one entry, as a new block does.
    uint8_t* copy = NewBlock(count > 0 ? count : 1);
    if (copy == nullptr)
        return kDragPropertiesErrBadBlock;
    // Unused entries of the source are dropped. A block with capacity 10 and count 3 gives a copy
    // of 236 bytes, and the capacity copied along with the header is then corrected to 3.
    std::memcpy(copy, block, size_t(BlockSize(count)));
    WriteAt<uint16_t>(copy, kCapacityOffset, uint16_t(count > 0 ? count : 1));
    // A name longer than its field is read as its first 32 units.
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* entry = copy + kDragPropertiesHeaderSize + kDragPropertiesEntrySize * i;
        if (ReadAt<uint16_t>(entry, kNameLengthOffset) > kDragFlavorNameMax)
            WriteAt<uint16_t>(entry, kNameLengthOffset, uint16_t(kDragFlavorNameMax));
    }
    // The old block is released after the copy is finished, so a failure above changes nothing and
    // the source may even lie in the old block.
    if (fBlock != nullptr)
        TbDisposePtr(reinterpret_cast<Ptr>(fBlock));
    fBlock = copy;
    return 0;
}

const uint8_t* VDragDropProperties::GetData() const
{
    // The pointer stays the object's own and holds until the block is replaced, grown or
    // destroyed.
    return fBlock;
}

int32_t VDragDropProperties::GetDataSize() const
{
    // The size follows the capacity, not the count, so free entries are included.
    return fBlock != nullptr ? BlockSize(Capacity()) : 0;
}

// --- acceptance ---

bool VDragDropProperties::AcceptsDrag(VDragDropDragger* drag) const
{
    if (drag == nullptr)
        return false;
    const VDragDropProperties* offered = drag->GetProperties();
    // The drag's own properties win even when they are empty; the start frame's are used only when
    // the drag has none.
    if (offered == nullptr && drag->GetStartFrame() != nullptr)
        offered = drag->GetStartFrame()->GetDragDropProperties();
    if (offered == nullptr || (drag->GetDragFlags() & GetDragFlags()) == 0)
        return false;
    const int32_t count = Count();
    for (int32_t i = 1; i <= count; ++i) {
        if (Entry(i)[kAcceptedFlagOffset] == 0)
            continue;
        VStr<kDragFlavorNameMax> name;
        EntryName(Entry(i), name);
        // The first accepted flavour that is also offered settles it. The flags are tested for
        // non-zero only, so their bits need not match.
        if (offered->GetFirstFlag(name) != 0)
            return true;
    }
    return false;
}

// --- the frames' drop test ---

void RegisterDragDropHooks()
{
    SetControlsDropTargetsOn(true);
}

void UnregisterDragDropHooks()
{
    SetControlsDropTargetsOn(false);
}
