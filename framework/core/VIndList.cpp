/*
 * Stores items of differing lengths end to end in one buffer and finds them through an array of
 * start offsets. An item's length is not stored but follows from the next offset, so a change of
 * the data must be matched by a shift of the later offsets. Sorted adding runs from Add through
 * BinarySearch and the virtual CompareItems to InsertAt. The derived lists change the comparison,
 * pack a tag behind a string, or keep the slots of deleted items for reuse.
 */
#include "framework/core/VIndList.h"

#include "framework/base/BlockRoutines.h"
#include "framework/core/ToolboxGlue.h"

#include <cstring>
#include <vector>

namespace {

constexpr int16_t kStringOffsetGrowStep = 10;
constexpr int16_t kFreeIndexGrowStep = 1;
constexpr int16_t kFIDataGrowStep = 256;
constexpr int32_t kTagSize = 4;
// The largest tagged item: 255 characters and their length byte fill 256 bytes, and the tag adds
// 4.
constexpr int32_t kTaggedBufferSize = 260;

int16_t ClampTextLength(int32_t length)
{
    return length > INT16_MAX ? INT16_MAX : int16_t(length);
}

// The length of the string part of a tagged item: length byte and
// characters padded to a multiple of 4 bytes.
int32_t PaddedStringSize(int32_t characters)
{
    // Adding 3 and clearing the low two bits rounds up: 5 characters need 6 bytes and take 8,
    // while 3 characters take exactly 4.
    return (1 + characters + 3) & ~3;
}

} // namespace

VIndList::VIndList(int16_t offsetGrowStep, int16_t dataGrowStep, int16_t flags)
    : fOffsets(offsetGrowStep, 0)
    , fData(dataGrowStep)
    , fFlags(flags)
{
}

// --- offsets ---

int32_t VIndList::OffsetAt(int32_t index) const
{
    int32_t offset = 0;
    fOffsets.GetAt(index, &offset);
    return offset;
}

int32_t VIndList::ItemLength(int32_t index) const
{
    // With offsets 0, 3, 8 and 10 bytes of data the lengths are 3, 5 and 2; the last item has no
    // next offset and ends with the data.
    int32_t end = index + 1 < SlotCount() ? OffsetAt(index + 1) : fData.GetCount();
    return end - OffsetAt(index);
}

void VIndList::ShiftOffsetsAfter(int32_t index, int32_t delta)
{
    if (delta == 0)
        return;
    for (int32_t i = index + 1; i < SlotCount(); ++i) {
        int32_t* slot = static_cast<int32_t*>(fOffsets.GetDataPtr()) + i;
        *slot += delta;
    }
}

// --- adding ---

int32_t VIndList::Append(const void* item, int32_t length)
{
    if (length < 0)
        return -1;
    int32_t offset = fData.GetCount();
    if (fData.AppendBytes(item, length) < 0)
        return -1;
    if (fOffsets.Append(&offset) < 0) {
        // Without an offset the bytes would count as part of the former last item, so they are
        // taken out again.
        fData.Truncate(length);
        return -1;
    }
    return SlotCount() - 1;
}

int32_t VIndList::Add(const void* item, int32_t length)
{
    if (!IsSorted())
        return Append(item, length);
    int32_t index = 0;
    // The position is usable whether or not an equal item is found; a duplicate goes in just
    // before the equal item the search met.
    BinarySearch(item, length, &index);
    return InsertAt(item, index, length) ? index : -1;
}

bool VIndList::InsertAt(const void* item, int32_t index, int32_t length)
{
    if (index < 0 || index > SlotCount() || length < 0)
        return false;
    if (index == SlotCount())
        return Append(item, length) >= 0;
    int32_t offset = OffsetAt(index);
    // The new slot first shares its start with the item it displaces. Offsets 0, 3, 8 with 4 bytes
    // inserted at index 1 become 0, 3, 3, 8, and the shift then makes them 0, 3, 7, 12.
    if (!fOffsets.InsertAt(&offset, index))
        return false;
    if (!fData.InsertBytes(item, offset, length)) {
        fOffsets.DeleteAt(index);
        return false;
    }
    ShiftOffsetsAfter(index, length);
    return true;
}

// Only the bytes are exchanged: the item keeps its index even in a sorted list, so new bytes that
// do not compare between its neighbours would mislead BinarySearch.
bool VIndList::SetAt(int32_t index, const void* item, int32_t length)
{
    if (index < 0 || index >= SlotCount() || length < 0)
        return false;
    int32_t offset = OffsetAt(index);
    int32_t oldLength = ItemLength(index);
    // Make the room first, so that a shortage leaves the item as it was.
    if (length > oldLength && fData.Reserve(length - oldLength, false) < 0)
        return false;
    std::vector<char> copy;
    const char* data = static_cast<const char*>(fData.GetDataPtr());
    const char* bytes = static_cast<const char*>(item);
    if (length > 0 && data != nullptr && bytes >= data && bytes < data + fData.GetCount()) {
        copy.assign(bytes, bytes + length);
        item = copy.data();
    }
    fData.DeleteBytes(offset, oldLength);
    fData.InsertBytes(item, offset, length);
    ShiftOffsetsAfter(index, length - oldLength);
    return true;
}

// --- reading ---

void VIndList::GetAt(int32_t index, void* destination, int32_t maximum, int32_t* length) const
{
    int32_t copied = 0;
    if (index >= 0 && index < SlotCount() && maximum > 0) {
        copied = ItemLength(index);
        if (copied > maximum)
            copied = maximum;
        fData.GetBytes(destination, OffsetAt(index), copied);
    }
    if (length != nullptr)
        *length = copied;
}

const void* VIndList::GetItemPtr(int32_t index, int32_t* length) const
{
    if (index < 0 || index >= SlotCount()) {
        if (length != nullptr)
            *length = 0;
        return nullptr;
    }
    if (length != nullptr)
        *length = ItemLength(index);
    return static_cast<const char*>(fData.GetDataPtr()) + OffsetAt(index);
}

int32_t VIndList::GetCount() const
{
    return SlotCount();
}

int32_t VIndList::GetDataSize() const
{
    return fData.GetCount();
}

// --- deleting ---

void VIndList::EmptyItem(int32_t index)
{
    int32_t length = ItemLength(index);
    fData.DeleteBytes(OffsetAt(index), length);
    ShiftOffsetsAfter(index, -length);
}

void VIndList::DeleteAt(int32_t index)
{
    if (index < 0 || index >= SlotCount())
        return;
    if (index == SlotCount() - 1)
        fData.Truncate(ItemLength(index));
    else
        EmptyItem(index);
    fOffsets.DeleteAt(index);
}

void VIndList::DeleteLast()
{
    // On an empty list this passes -1, which DeleteAt ignores. The call is virtual, so a list that
    // keeps its slots empties the last one instead of removing it.
    DeleteAt(SlotCount() - 1);
}

void VIndList::DeleteRange(int32_t first, int32_t n)
{
    if (first < 0 || n <= 0 || int64_t(first) + n > SlotCount())
        return;
    int32_t start = OffsetAt(first);
    int32_t end = first + n < SlotCount() ? OffsetAt(first + n) : fData.GetCount();
    fData.DeleteBytes(start, end - start);
    // The shift counts from the last deleted slot, so it must come before the slots go. Deleting
    // items 1 and 2 from offsets 0, 3, 8, 10 moves the last offset by 3 - 10 = -7 to 3, leaving 0,
    // 3.
    ShiftOffsetsAfter(first + n - 1, start - end);
    fOffsets.DeleteRange(first, n);
}

void VIndList::RemoveAll()
{
    fOffsets.RemoveAll();
    fData.RemoveAll();
}

// --- locking and room ---

void VIndList::Lock()
{
    fOffsets.Lock();
    fData.Lock();
}

void VIndList::Unlock()
{
    fData.Unlock();
    fOffsets.Unlock();
}

bool VIndList::Reserve(int32_t items, int32_t bytes, bool withStep)
{
    bool offsetsOk = fOffsets.Reserve(items, withStep) >= 0;
    bool dataOk = fData.Reserve(bytes, withStep) >= 0;
    return offsetsOk && dataOk;
}

// --- searching ---

int32_t VIndList::CompareItems(const void* a, int32_t, const void* b, int32_t) const
{
    uintptr_t x = reinterpret_cast<uintptr_t>(a);
    uintptr_t y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool VIndList::BinarySearch(const void* item, int32_t length, int32_t* index)
{
    // The comparisons work on pointers into the data, which must not move while the search runs.
    Lock();
    int32_t low = 0;
    int32_t high = SlotCount();
    bool found = false;
    while (low < high) {
        // In an ordered list the items before low compare below the wanted one and those from high
        // on above it. Looking for b among a, c, d tries c, then a, and ends at 1, between the
        // two.
        int32_t middle = int32_t((uint32_t(low) + uint32_t(high)) >> 1);
        int32_t middleLength = 0;
        const void* middleItem = GetItemPtr(middle, &middleLength);
        int32_t order = CompareItems(item, length, middleItem, middleLength);
        if (order < 0) {
            high = middle;
        } else if (order > 0) {
            low = middle + 1;
        } else {
            low = middle;
            found = true;
            break;
        }
    }
    Unlock();
    if (index != nullptr)
        *index = low;
    return found;
}

// --- VIndString ---

VIndString::VIndString(int16_t dataGrowStep, int16_t flags)
    : VIndList(kStringOffsetGrowStep, dataGrowStep, flags)
{
}

int32_t VIndString::CompareItems(const void* a, int32_t lengthA, const void* b, int32_t lengthB) const
{
    return ToolboxCompareText(a, b, ClampTextLength(lengthA), ClampTextLength(lengthB));
}

void VIndString::GetPString(int32_t index, unsigned char* out, int16_t maximum) const
{
    int32_t limit = maximum < 0 ? 0 : (maximum > 255 ? 255 : maximum);
    int32_t length = 0;
    GetAt(index, out + 1, limit, &length);
    out[0] = uint8_t(length);
}

// --- VTaggedIndString ---

VTaggedIndString::VTaggedIndString(int16_t dataGrowStep, int16_t flags)
    : VIndList(kStringOffsetGrowStep, dataGrowStep, flags)
{
}

int32_t VTaggedIndString::CompareItems(const void* a, int32_t lengthA, const void* b,
    int32_t lengthB) const
{
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    // The length byte is held to the bytes that really follow it, so a short item is not read past
    // its end.
    int16_t n = lengthA > 0 ? int16_t(x[0] < lengthA ? x[0] : lengthA - 1) : 0;
    int16_t m = lengthB > 0 ? int16_t(y[0] < lengthB ? y[0] : lengthB - 1) : 0;
    return ToolboxCompareText(x + 1, y + 1, n, m);
}

int32_t VTaggedIndString::AddTagged(const unsigned char* string, int32_t tag)
{
    // The zeros also fill the padding. Five characters take bytes 1 to 5, bytes 6 and 7 stay 0 and
    // the tag starts at 8, for 12 bytes in all.
    unsigned char item[kTaggedBufferSize] = {};
    int32_t characters = string != nullptr ? string[0] : 0;
    item[0] = uint8_t(characters);
    if (characters > 0)
        std::memcpy(item + 1, string + 1, size_t(characters));
    int32_t tagOffset = PaddedStringSize(characters);
    std::memcpy(item + tagOffset, &tag, kTagSize);
    return Add(item, tagOffset + kTagSize);
}

bool VTaggedIndString::GetTagged(int32_t index, unsigned char* string, int16_t maximum,
    int32_t* tag) const
{
    int32_t length = 0;
    const unsigned char* item = static_cast<const unsigned char*>(GetItemPtr(index, &length));
    if (item == nullptr || length < 1)
        return false;
    int32_t characters = item[0];
    int32_t tagOffset = PaddedStringSize(characters);
    // An item too short for the string its length byte claims, with padding and tag, is refused
    // before the caller's variables are touched.
    if (tagOffset + kTagSize > length)
        return false;
    int32_t limit = maximum < 0 ? 0 : (maximum > 255 ? 255 : maximum);
    int32_t kept = characters < limit ? characters : limit;
    if (string != nullptr) {
        std::memmove(string + 1, item + 1, size_t(kept));
        string[0] = uint8_t(kept);
    }
    if (tag != nullptr)
        std::memcpy(tag, item + tagOffset, kTagSize);
    return true;
}

// --- VFIIndString ---

VFIIndString::VFIIndString()
    : VIndString(kFIDataGrowStep, 0)
    , fFree(kFreeIndexGrowStep, 0)
{
}

bool VFIIndString::IsFree(int32_t index) const
{
    for (int32_t i = 0; i < fFree.GetCount(); ++i) {
        int32_t freeIndex = -1;
        fFree.GetAt(i, &freeIndex);
        if (freeIndex == index)
            return true;
    }
    return false;
}

int32_t VFIIndString::Add(const void* item, int32_t length)
{
    if (fFree.GetCount() == 0)
        return Append(item, length);
    int32_t index = -1;
    fFree.GetAt(fFree.GetCount() - 1, &index);
    if (!SetAt(index, item, length))
        return -1;
    // The index leaves the free list only once its slot is filled, so a failed SetAt keeps it
    // available.
    fFree.DeleteLast();
    return index;
}

void VFIIndString::DeleteAt(int32_t index)
{
    if (index < 0 || index >= SlotCount() || IsFree(index))
        return;
    // The index is listed first, so that a shortage leaves the item in place.
    if (fFree.Append(&index) < 0)
        return;
    EmptyItem(index);
}

void VFIIndString::RemoveAll()
{
    VIndString::RemoveAll();
    // Free indexes name slots; one left here after the slots are gone would send Add to a slot
    // that does not exist.
    fFree.RemoveAll();
}

// Not a bound for indexes: with 5 slots of which 1 and 2 are free this answers 3, while index 4 is
// still in use.
int32_t VFIIndString::GetCount() const
{
    return SlotCount() - fFree.GetCount();
}
