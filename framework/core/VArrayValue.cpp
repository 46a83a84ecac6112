/*
 * Keeps a resizable array of one element kind in a single relocatable memory block and adds
 * searching, sorting, group operations and streaming on top of it. Callers use indexes from 1, and
 * -1 stands for the current element. Size changes run through SetCount, which InsertElements and
 * DeleteElements combine with MoveElements to open or close gaps. Arrays joined by SynchronizeWith
 * share one member list, so a synchronized append or a sort in one is repeated in the others.
 * Arrays of objects own what their pointer slots address, so a slot has to be released or handed
 * over before it is overwritten.
 */
#include "framework/core/VArrayValue.h"

#include "framework/core/ArraySortOrder.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VChainListOf.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VResourceSource.h"
#include "framework/core/VStream.h"
#include "framework/core/VString.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// Elements lie side by side from the start of the block; boolean elements
// are bits (element i is bit (i - 1) mod 8 of byte (i - 1) / 8, least
// significant first). The block's address is taken afresh for every access
// and never kept across a call that may allocate, since an unlocked block
// may move; the few loops that hand the address to a stream lock it.
// Between the count and the allocated count the block keeps earlier
// elements (growing again within the allocation brings them back); the
// pointer slots of owning arrays there are always null.

namespace {

// Written to a stream in the place of a string's class code to mark an empty element; no string
// data follows it.
constexpr uint32_t kNullElementCode = FourCC("NULL");

// Locks a block for a scope and puts back the lock state it had.
class BlockLock {
public:
    // The earlier lock state has to be read before LockHandle changes it. With it, locks can nest:
    // an inner BlockLock on a block that is already locked leaves it locked for the outer user.
    explicit BlockLock(Handle block)
        : fBlock(block)
        , fWasLocked(block != nullptr && gMemoryMgr->IsHandleLocked(block))
    {
        if (fBlock != nullptr)
            fData = reinterpret_cast<unsigned char*>(gMemoryMgr->LockHandle(fBlock));
    }
    ~BlockLock()
    {
        if (fBlock != nullptr && !fWasLocked)
            gMemoryMgr->UnlockHandle(fBlock);
    }
    // Not copyable, because the copy's destructor could unlock the block while the first lock
    // still relies on its address.
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;

    // Null when there was no block to lock, so callers test it before use. The address holds only
    // while this object lives.
    unsigned char* Data() const { return fData; }

private:
    Handle fBlock;
    bool fWasLocked;
    unsigned char* fData = nullptr;
};

// Reduces a comparison result of any size to the -1, 0 or 1 that Search and Satisfies work with.
int32_t Sign(int32_t c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Whether an element in relation c (-1, 0, 1) to the searched value
// satisfies a search mode. Strings read the relations the other way round
// and treat empty elements apart.
bool Satisfies(int32_t mode, int32_t c, bool stringModes, bool empty)
{
    if (stringModes) {
        // An empty element satisfies only modes -1 and -2. Mode 0 never finds one, whatever text
        // is searched for.
        if (empty)
            return mode == -1 || mode == -2;
        switch (mode) {
        case 0: return c == 0;
        case 1: return c > 0;
        case 2: return c >= 0;
        case -1: return c < 0;
        case -2: return c <= 0;
        default: return false;
        }
    }
    // For numbers and dates, mode 1 wants an element below the searched value and -1 one above it;
    // 2 and -2 also accept equality. Searching {12, 7} for 10 forward in mode 1 passes over 12 (c
    // is 1) and stops at 7 (c is -1).
    switch (mode) {
    case 0: return c == 0;
    case 1: return c < 0;
    case 2: return c <= 0;
    case -1: return c > 0;
    case -2: return c >= 0;
    default: return false;
    }
}

// Compares instead of subtracting, since the difference of two far apart 32-bit numbers can
// overflow and turn the sign round.
template <typename T>
int32_t CompareNumbers(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

// --- construction ---

VArrayValue::VArrayValue(int32_t elementSize, int32_t count)
    : fElementSize(elementSize < 0 ? 0 : elementSize)
{
    // The block starts with no bytes and SetCount grows it. Without a memory manager there is no
    // block, so SetCount refuses to grow and the array stays empty.
    if (gMemoryMgr != nullptr)
        fBlock = gMemoryMgr->NewHandleClear(0, 0);
    SetCount(count, /*exact=*/false);
}

// The clone copies pointer slots bit for bit, so an owning subclass must replace them with objects
// of its own in its copy constructor; a virtual call made here would not reach its override. The
// copy joins no group, and its last element becomes the current one.
VArrayValue::VArrayValue(const VArrayValue& source)
    : VValueMultiple(source.GetTag())
    , fElementSize(source.fElementSize)
    , fKeepSorted(source.fKeepSorted)
{
    if (gMemoryMgr == nullptr)
        return;
    if (source.fBlock != nullptr)
        fBlock = gMemoryMgr->CloneHandle(source.fBlock);
    // When the clone fails the copy becomes a valid empty array: it gets a fresh block and the
    // counts are not taken over.
    if (fBlock == nullptr) {
        fBlock = gMemoryMgr->NewHandleClear(0, 0);
        return;
    }
    fAllocated = source.fAllocated;
    fCount = source.fCount;
    fCurrent = fCount;
}

// Leaves the group first, so that no other member keeps a pointer to a dead array. Objects in
// pointer slots are not released here: the subclass part is already gone, so its own destructor
// has to do that.
VArrayValue::~VArrayValue()
{
    SynchronizeWith(nullptr);
    if (fBlock != nullptr && gMemoryMgr != nullptr)
        gMemoryMgr->DisposeHandle(fBlock);
}

// --- value operations ---

int32_t VArrayValue::GetCount() const
{
    return fCount;
}

bool VArrayValue::IsArray() const
{
    return true;
}

// Goes through DeleteElements, so owned objects are released and the block shrinks to nothing. On
// an empty array it does nothing, because index 1 is then past the end.
void VArrayValue::Clear()
{
    DeleteElements(1, fCount);
}

int32_t VArrayValue::GetValueKind() const
{
    // An array's kind is its element kind plus 99; the string array's kind 107 thus belongs to
    // element kind 8.
    return GetElementKind() + 99;
}

// --- raw access ---

unsigned char* VArrayValue::Bytes() const
{
    return fBlock != nullptr ? reinterpret_cast<unsigned char*>(*fBlock) : nullptr;
}

// For bits the number must already be a multiple of 8, as SetCount makes it, because the division
// rounds down: 10 elements would give 1 byte, while the rounded 16 give the 2 bytes needed.
uint32_t VArrayValue::BlockBytesFor(int32_t elements) const
{
    return IsBits() ? uint32_t(elements) / 8 : uint32_t(elements) * uint32_t(fElementSize);
}

// Element 10, for example, is bit 1 of byte 1, since 9 / 8 is 1 and 9 % 8 is 1. The index is not
// checked against the count.
bool VArrayValue::BitAt(int32_t index) const
{
    const unsigned char* bytes = Bytes();
    return bytes != nullptr && (bytes[(index - 1) / 8] >> ((index - 1) % 8) & 1) != 0;
}

void VArrayValue::SetBitAt(int32_t index, bool value)
{
    unsigned char* bytes = Bytes();
    if (bytes == nullptr)
        return;
    unsigned char mask = static_cast<unsigned char>(1u << ((index - 1) % 8));
    if (value)
        bytes[(index - 1) / 8] |= mask;
    else
        bytes[(index - 1) / 8] &= static_cast<unsigned char>(~mask);
}

// The pair LockData and UnlockData does not remember an earlier lock as BlockLock does: UnlockData
// unlocks the block even if it was locked before the pair began.
const void* VArrayValue::LockData() const
{
    if (fBlock == nullptr || gMemoryMgr == nullptr)
        return nullptr;
    return gMemoryMgr->LockHandle(fBlock);
}

void VArrayValue::UnlockData() const
{
    if (fBlock != nullptr && gMemoryMgr != nullptr)
        gMemoryMgr->UnlockHandle(fBlock);
}

// The typed accessors from here on take an index already resolved to 1 or more and check only that
// a block exists; without one, reads answer zero and writes do nothing. Copying by memcpy makes
// them independent of the element's alignment.
int16_t VArrayValue::WordAt(int32_t index) const
{
    int16_t v = 0;
    if (Bytes() != nullptr)
        std::memcpy(&v, Bytes() + size_t(index - 1) * 2, 2);
    return v;
}

void VArrayValue::SetWordAt(int32_t index, int16_t value)
{
    if (Bytes() != nullptr)
        std::memcpy(Bytes() + size_t(index - 1) * 2, &value, 2);
}

int32_t VArrayValue::LongAt(int32_t index) const
{
    int32_t v = 0;
    if (Bytes() != nullptr)
        std::memcpy(&v, Bytes() + size_t(index - 1) * 4, 4);
    return v;
}

void VArrayValue::SetLongAt(int32_t index, int32_t value)
{
    if (Bytes() != nullptr)
        std::memcpy(Bytes() + size_t(index - 1) * 4, &value, 4);
}

double VArrayValue::RealAt(int32_t index) const
{
    double v = 0.0;
    if (Bytes() != nullptr)
        std::memcpy(&v, Bytes() + size_t(index - 1) * 8, 8);
    return v;
}

void VArrayValue::SetRealAt(int32_t index, double value)
{
    if (Bytes() != nullptr)
        std::memcpy(Bytes() + size_t(index - 1) * 8, &value, 8);
}

// A date takes 6 bytes, as day, month and year of 2 bytes each without padding. The streams write
// the block as a run of words, so this order is also the stored format.
VDateRecord VArrayValue::DateAt(int32_t index) const
{
    VDateRecord d{0, 0, 0};
    if (Bytes() != nullptr) {
        const unsigned char* at = Bytes() + size_t(index - 1) * 6;
        std::memcpy(&d.day, at, 2);
        std::memcpy(&d.month, at + 2, 2);
        std::memcpy(&d.year, at + 4, 2);
    }
    return d;
}

void VArrayValue::SetDateAt(int32_t index, const VDateRecord& date)
{
    if (Bytes() == nullptr)
        return;
    unsigned char* at = Bytes() + size_t(index - 1) * 6;
    std::memcpy(at, &date.day, 2);
    std::memcpy(at + 2, &date.month, 2);
    std::memcpy(at + 4, &date.year, 2);
}

// Only reads the slot. The array still owns the object, and null means an empty element.
VObject* VArrayValue::PointerAt(int32_t index) const
{
    VObject* p = nullptr;
    if (Bytes() != nullptr)
        std::memcpy(&p, Bytes() + size_t(index - 1) * sizeof p, sizeof p);
    return p;
}

// Overwrites the slot without deleting what it held. Callers fetch the earlier object first and
// delete it themselves, or it would be lost.
void VArrayValue::SetPointerAt(int32_t index, VObject* object)
{
    if (Bytes() != nullptr)
        std::memcpy(Bytes() + size_t(index - 1) * sizeof object, &object, sizeof object);
}

// --- indexes and size ---

bool VArrayValue::ResolveIndex(int32_t& index) const
{
    // Replaces -1 in the caller's variable by the current index, then checks the range. With no
    // current element (0) the answer is false, so callers must not use the index after a false
    // answer.
    if (index == -1)
        index = fCurrent;
    return index >= 1 && index <= fCount;
}

void VArrayValue::SetCurrentIndex(int32_t index)
{
    // Clamps to 0 through the count, where 0 means that no element is current.
    fCurrent = index < 0 ? 0 : (index > fCount ? fCount : index);
}

// Changes the count and, where needed, the allocation. A failure is not reported: the count simply
// stays as it was, so callers compare fCount with what they asked for. A smaller count releases
// the dropped elements but keeps the memory unless exact is set. An unchanged count returns at
// once, even with exact.
void VArrayValue::SetCount(int32_t n, bool exact)
{
    if (n < 0)
        n = 0;
    if (n == fCount)
        return;
    if (n < fCount)
        DisposeElements(n + 1, fCount - n);
    if (fAllocated < n || exact) {
        int32_t allocated = n;
        // Bits are allocated in whole bytes: 10 elements become 17 / 8 * 8 = 16. Both branches use
        // -1 for a size that would overflow 32 bits, which the check below refuses.
        if (IsBits())
            allocated = allocated > INT32_MAX - 7 ? -1 : (allocated + 7) / 8 * 8;
        else if (allocated > INT32_MAX / fElementSize)
            allocated = -1;
        if (allocated < 0 || fBlock == nullptr || gMemoryMgr == nullptr
            || !gMemoryMgr->SetHandleSizeClear(fBlock, BlockBytesFor(allocated)))
            return;
        fAllocated = allocated;
    }
    fCount = n;
    // A current element that was cut off gives way to the new last one, or to 0 when the array is
    // now empty.
    if (fCurrent > n)
        fCurrent = n;
}

// Moves a run to another place and zeroes the part of its old place that the new one does not
// cover. Objects in overwritten slots are not released, so the caller disposes of them first. For
// owning arrays the zeroing matters as well: without it two slots would address the same object.
void VArrayValue::MoveElements(int32_t from, int32_t to, int32_t count)
{
    if (from < 1 || from > fCount || to < 1 || to > fCount || from == to || count < 1)
        return;
    // The run may reach past the count but not past the allocation. Testing the farther of the two
    // starts covers both source and target, and subtracting on the right side avoids overflow.
    int32_t far = from > to ? from : to;
    if (far > fAllocated - count + 1)
        return;
    if (IsBits()) {
        // Bit by bit, in the direction that never overwrites a bit still to move.
        if (to < from) {
            for (int32_t i = 0; i < count; ++i)
                SetBitAt(to + i, BitAt(from + i));
        } else {
            for (int32_t i = count - 1; i >= 0; --i)
                SetBitAt(to + i, BitAt(from + i));
        }
        for (int32_t i = from; i < from + count; ++i) {
            if (i < to || i >= to + count)
                SetBitAt(i, false);
        }
        return;
    }
    unsigned char* bytes = Bytes();
    if (bytes == nullptr)
        return;
    size_t size = size_t(fElementSize);
    std::memmove(bytes + size_t(to - 1) * size, bytes + size_t(from - 1) * size, size_t(count) * size);
    // Zero what the run left behind.
    int32_t clearFrom = from;
    int32_t clearEnd = from + count;
    // Moving 3 elements from 2 to 4 clears 2 and 3; moving 3 from 4 to 2 fills 2 to 4 and clears 5
    // and 6. When the runs do not overlap, the whole old place is cleared.
    if (to > from)
        clearEnd = to < clearEnd ? to : clearEnd;
    else
        clearFrom = to + count > from ? to + count : from;
    if (clearEnd > clearFrom)
        std::memset(bytes + size_t(clearFrom - 1) * size, 0, size_t(clearEnd - clearFrom) * size);
}

// Opens a gap for count elements before position at; positions outside 1 to count + 1 are clamped,
// so a large one appends. Inserting 2 at position 2 of 5 elements grows the count to 7, moves
// elements 2 to 5 to 4 to 7 and leaves 2 and 3 zeroed.
void VArrayValue::InsertElements(int32_t at, int32_t count, bool noSort)
{
    if (count < 1)
        return;
    int32_t oldCount = fCount;
    if (count > INT32_MAX - oldCount)
        return;
    at = at < 1 ? 1 : (at > oldCount + 1 ? oldCount + 1 : at);
    SetCount(oldCount + count, /*exact=*/false);
    // SetCount reports failure only through an unchanged count. Moving elements then would push
    // them past the end.
    if (fCount != oldCount + count)
        return;
    if (at != oldCount + 1)
        MoveElements(at, at + count, oldCount - at + 1);
    if (fKeepSorted && !noSort)
        Sort(/*descending=*/false);
}

// Deletes a run, cut to what exists. Of 5 elements, deleting 2 at position 2 releases 2 and 3,
// moves 4 and 5 there, and shrinks the block to exactly 3.
void VArrayValue::DeleteElements(int32_t at, int32_t count)
{
    if (at < 1 || at > fCount || count < 1)
        return;
    if (count > fCount - at + 1)
        count = fCount - at + 1;
    // Must come before the move, which overwrites these slots. DisposeElements has to leave null
    // behind, since SetCount calls it again for the tail and would otherwise delete the same
    // objects twice when the run lies at the end.
    DisposeElements(at, count);
    if (at + count <= fCount)
        MoveElements(at + count, at, fCount - (at + count) + 1);
    SetCount(fCount - count, /*exact=*/true);
}

// Numbers, dates and bits own nothing, so this and DisposeElements are empty here. Arrays whose
// slots own objects override both.
void VArrayValue::DuplicateElements()
{
}

void VArrayValue::DisposeElements(int32_t, int32_t)
{
}

// --- appending ---

template <typename Store>
int32_t VArrayValue::Append(bool synchronized, Store store)
{
    int32_t remembered = fCurrent;
    int32_t index = fCount + 1;
    fCurrent = index;
    // Sorting is held back because it could move the new element before it has its value, and
    // store would then write to a different one.
    InsertElements(index, 1, /*noSort=*/true);
    if (synchronized && fGroup != nullptr) {
        int32_t members = fGroup->GetCount();
        // Each other member gets an element at the same position, so the counts stay equal, which
        // Sort requires of a group. Only this array's element receives the value.
        for (int32_t i = 1; i <= members; ++i) {
            VArrayValue* member = fGroup->GetAt(i);
            if (member != this && member != nullptr)
                member->InsertElements(index, 1, /*noSort=*/true);
        }
    }
    store(index);
    // Appending does not change which element is current.
    fCurrent = remembered > fCount ? fCount : remembered;
    return index;
}

int32_t VArrayValue::AppendBoolean(bool value, bool synchronized)
{
    return Append(synchronized, [&](int32_t i) { SetBoolean(value, i); });
}

int32_t VArrayValue::AppendWord(int16_t value, bool synchronized)
{
    return Append(synchronized, [&](int32_t i) { SetWord(value, i); });
}

int32_t VArrayValue::AppendLong(int32_t value, bool synchronized)
{
    return Append(synchronized, [&](int32_t i) { SetLong(value, i); });
}

int32_t VArrayValue::AppendReal(double value, bool synchronized)
{
    return Append(synchronized, [&](int32_t i) { SetReal(value, i); });
}

int32_t VArrayValue::AppendTime(int32_t seconds, bool synchronized)
{
    return Append(synchronized, [&](int32_t i) { SetTime(seconds, i); });
}

int32_t VArrayValue::AppendDate(const VDateRecord& date, bool synchronized)
{
    return Append(synchronized, [&](int32_t i) { SetDate(&date, i); });
}

int32_t VArrayValue::AppendValue(const VValueSingle& value, bool synchronized)
{
    return Append(synchronized, [&](int32_t i) { FromValueSingle(value, i); });
}

int32_t VArrayValue::AppendString(const VString& text, bool synchronized)
{
    return Append(synchronized, [&](int32_t i) { FromVString(text, i); });
}

int32_t VArrayValue::AppendStringElement(VString* text, bool synchronized)
{
    return Append(synchronized, [&](int32_t i) { SetStringElement(text, i); });
}

int32_t VArrayValue::AppendImageElement(VValue* picture, bool synchronized)
{
    return Append(synchronized, [&](int32_t i) { SetImageElement(picture, i); });
}

// --- owned objects ---

VString* VArrayValue::GetStringElement(int32_t index) const
{
    // The kind check is what makes the cast valid: only string arrays hold strings in their slots.
    // The result still belongs to the array.
    if (GetElementKind() != kValueString || !ResolveIndex(index))
        return nullptr;
    return static_cast<VString*>(PointerAt(index));
}

VValue* VArrayValue::GetImageElement(int32_t index) const
{
    if (GetElementKind() != kValuePicture || !ResolveIndex(index))
        return nullptr;
    return static_cast<VValue*>(PointerAt(index));
}

// Takes ownership of the text in every case: if it cannot be stored it is deleted, so the caller
// must not use or delete it after a refusal. Null empties the element.
void VArrayValue::SetStringElement(VString* text, int32_t index)
{
    if (GetElementKind() != kValueString || !ResolveIndex(index)) {
        delete text;
        return;
    }
    VObject* previous = PointerAt(index);
    SetPointerAt(index, text);
    // Storing the object that is already there must not delete it, or the slot would address freed
    // memory.
    if (previous != text)
        delete previous;
}

// Follows the same ownership rule as SetStringElement, for picture arrays.
void VArrayValue::SetImageElement(VValue* picture, int32_t index)
{
    if (GetElementKind() != kValuePicture || !ResolveIndex(index)) {
        delete picture;
        return;
    }
    VObject* previous = PointerAt(index);
    SetPointerAt(index, picture);
    if (previous != picture)
        delete previous;
}

// --- plain buffers ---

void VArrayValue::SetWords(const int16_t* buffer, int32_t count)
{
    if (GetElementKind() != kValueWord || buffer == nullptr || count < 0)
        return;
    // The buffer replaces the whole contents, so the block is sized to fit exactly. If it cannot
    // grow, nothing is copied and the old elements stay.
    SetCount(count, /*exact=*/true);
    if (fCount != count)
        return;
    if (count > 0 && Bytes() != nullptr)
        std::memcpy(Bytes(), buffer, size_t(count) * 2);
    SortIfKept();
}

void VArrayValue::SetLongs(const int32_t* buffer, int32_t count)
{
    int32_t kind = GetElementKind();
    // Longs and times share the same 4-byte layout, so one routine serves both.
    if ((kind != kValueLong && kind != kValueTime) || buffer == nullptr || count < 0)
        return;
    SetCount(count, /*exact=*/true);
    if (fCount != count)
        return;
    if (count > 0 && Bytes() != nullptr)
        std::memcpy(Bytes(), buffer, size_t(count) * 4);
    SortIfKept();
}

void VArrayValue::SetReals(const double* buffer, int32_t count)
{
    if (GetElementKind() != kValueReal || buffer == nullptr || count < 0)
        return;
    SetCount(count, /*exact=*/true);
    if (fCount != count)
        return;
    if (count > 0 && Bytes() != nullptr)
        std::memcpy(Bytes(), buffer, size_t(count) * 8);
    SortIfKept();
}

// --- searching ---

// compare(i) answers the relation of element i to the searched value
// (-1, 0, 1) and sets *empty for an empty string element.
template <typename Compare>
int32_t VArrayValue::Search(int32_t start, bool forward, int32_t mode, bool stringModes, Compare compare) const
{
    // A start outside the array finds nothing, also when searching backward; a backward search of
    // everything has to start at the count.
    if (fCount == 0 || start < 1 || start > fCount)
        return -1;
    // Halving is possible only for an exact match over the whole of a kept-sorted array. Among
    // equal elements it answers whichever it meets first: searching {3, 5, 5, 5, 9} for 5 gives
    // index 3, not 2.
    if (fKeepSorted && start == 1 && forward && mode == 0) {
        int32_t low = 1;
        int32_t high = fCount;
        while (low <= high) {
            int32_t mid = low + (high - low) / 2;
            bool empty = false;
            int32_t c = compare(mid, &empty);
            // Empty strings sort before all texts, so the search goes on to their right.
            if (empty)
                c = -1;
            if (c == 0)
                return mid;
            if (c < 0)
                low = mid + 1;
            else
                high = mid - 1;
        }
        return -1;
    }
    int32_t step = forward ? 1 : -1;
    for (int32_t i = start; i >= 1 && i <= fCount; i += step) {
        bool empty = false;
        int32_t c = compare(i, &empty);
        if (Satisfies(mode, c, stringModes, empty))
            return i;
    }
    return -1;
}

int32_t VArrayValue::FindWord(int16_t value, int32_t start, bool forward, int32_t mode) const
{
    // GetWord converts as the array's class defines, so this search, like those for longs, reals
    // and times, is not tied to arrays of its own kind.
    return Search(start, forward, mode, false, [&](int32_t i, bool*) { return CompareNumbers(GetWord(i), value); });
}

int32_t VArrayValue::FindLong(int32_t value, int32_t start, bool forward, int32_t mode) const
{
    return Search(start, forward, mode, false, [&](int32_t i, bool*) { return CompareNumbers(GetLong(i), value); });
}

int32_t VArrayValue::FindReal(double value, int32_t start, bool forward, int32_t mode) const
{
    return Search(start, forward, mode, false, [&](int32_t i, bool*) { return CompareNumbers(GetReal(i), value); });
}

int32_t VArrayValue::FindTime(int32_t seconds, int32_t start, bool forward, int32_t mode) const
{
    return Search(start, forward, mode, false, [&](int32_t i, bool*) { return CompareNumbers(GetTime(i), seconds); });
}

int32_t VArrayValue::FindDate(const VDateRecord& date, int32_t start, bool forward, int32_t mode) const
{
    // Year, then month, then day decide, so 31 January comes before 1 February of the same year
    // although its day is larger.
    return Search(start, forward, mode, false, [&](int32_t i, bool*) {
        VDateRecord d = GetDate(i);
        if (d.year != date.year)
            return CompareNumbers(d.year, date.year);
        if (d.month != date.month)
            return CompareNumbers(d.month, date.month);
        return CompareNumbers(d.day, date.day);
    });
}

int32_t VArrayValue::FindString(const VString& text, int32_t start, bool forward, int32_t mode) const
{
    return Search(start, forward, mode, true, [&](int32_t i, bool* empty) {
        // An empty element has no string to ask; the flag makes Search treat it apart, and the -1
        // is then not used as a relation.
        const VString* element = GetStringElement(i);
        if (element == nullptr) {
            *empty = true;
            return -1;
        }
        return Sign(element->CompareTo(text, 0, -1));
    });
}

int32_t VArrayValue::FindBoolean(bool value, int32_t start, bool forward, int32_t) const
{
    // Boolean arrays never sort, so the binary search of kept-sorted arrays
    // would miss: the bits are always scanned.
    if (IsKeepSorted() && start == 1 && forward) {
        for (int32_t i = 1; i <= fCount; ++i) {
            if (GetBoolean(i) == value)
                return i;
        }
        return -1;
    }
    // The mode parameter is ignored: booleans are searched for equality only.
    return Search(start, forward, /*mode=*/0, false,
        [&](int32_t i, bool*) { return GetBoolean(i) == value ? 0 : (GetBoolean(i) ? 1 : -1); });
}

// --- sorting ---

void VArrayValue::SortIfKept()
{
    if (fKeepSorted)
        Sort(/*descending=*/false);
}

void VArrayValue::SetKeepSorted(bool keepSorted)
{
    if (keepSorted == fKeepSorted)
        return;
    // The flag is set before sorting. Switching it off leaves the elements in the order they have.
    fKeepSorted = keepSorted;
    if (keepSorted)
        Sort(/*descending=*/false);
}

// Exchanges two elements (0-based).
void VArrayValue::Exchange(int32_t a, int32_t b)
{
    if (a == b)
        return;
    if (IsBits()) {
        bool bit = BitAt(a + 1);
        SetBitAt(a + 1, BitAt(b + 1));
        SetBitAt(b + 1, bit);
    } else if (unsigned char* bytes = Bytes(); bytes != nullptr) {
        // Holds one element during the swap, so an element size may not exceed 16 bytes.
        unsigned char temp[16];
        size_t size = size_t(fElementSize);
        std::memcpy(temp, bytes + size_t(a) * size, size);
        std::memcpy(bytes + size_t(a) * size, bytes + size_t(b) * size, size);
        std::memcpy(bytes + size_t(b) * size, temp, size);
    }
}

// Fills order so that order[i] is the 0-based old position of the element that belongs at i. The
// keys are 1-based indexes, as CompareElements expects, and no element is moved yet.
bool VArrayValue::SortOrder(bool descending, int32_t* order) const
{
    return array_sort::OrderByKeys<int32_t>(fCount, descending ? -1 : 1, order,
        [](int32_t i) { return i + 1; },
        [this](int32_t a, int32_t b) { return CompareElements(a, b); });
}

void VArrayValue::ApplySortOrder(const int32_t* order)
{
    // The elements are taken from a full copy, because writing them straight from the block would
    // overwrite some before they are read.
    if (IsBits()) {
        Permute(order);
    } else {
        size_t size = size_t(fElementSize);
        size_t bytes = size_t(fCount) * size;
        std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[bytes]);
        if (copy == nullptr || Bytes() == nullptr)
            return;
        std::memcpy(copy.get(), Bytes(), bytes);
        unsigned char* data = Bytes();
        for (int32_t i = 0; i < fCount; ++i)
            std::memcpy(data + size_t(i) * size, copy.get() + size_t(order[i]) * size, size);
    }
    if (fCurrent < 1 || fCurrent > fCount)
        return;
    // The current index follows its element: with the third element current and order {2, 0, 1},
    // position 0 takes old position 2, so the current index becomes 1.
    for (int32_t i = 0; i < fCount; ++i) {
        if (order[i] == fCurrent - 1) {
            fCurrent = i + 1;
            return;
        }
    }
}

namespace {

// Sorts plain numbers where they lie. Equal numbers cannot be told apart,
// so only the current element needs following: it goes where a stable sort
// would put it (after the elements ordered before it and the equal ones
// that preceded it).
template <typename N>
void SortPlainNumbers(N* values, int32_t count, bool descending, int32_t& current)
{
    // Has to run before the sort, while the values still lie in their old places. In {5, 3, 5, 1}
    // with the third element current, 3, 1 and the first 5 go before it, so it becomes element 4
    // of {1, 3, 5, 5}.
    if (current >= 1 && current <= count) {
        N mine = values[current - 1];
        int32_t before = 0;
        for (int32_t i = 0; i < count; ++i) {
            N v = values[i];
            if (descending ? v > mine : v < mine)
                ++before;
            else if (v == mine && i < current - 1)
                ++before;
        }
        current = before + 1;
    }
    if (descending)
        std::sort(values, values + count, [](N a, N b) { return a > b; });
    else
        std::sort(values, values + count);
}

} // namespace

// Answers whether the sort is settled; false sends Sort on to the general way with an order. Only
// for an array outside a group, since no order is produced that other members could follow.
bool VArrayValue::SortNumbersInPlace(bool descending)
{
    int32_t kind = GetElementKind();
    if (kind != kValueWord && kind != kValueLong && kind != kValueTime)
        return false;
    BlockLock lock(fBlock);
    unsigned char* data = lock.Data();
    // Without data there is nothing to sort, and true keeps the caller from trying the general
    // way.
    if (data == nullptr)
        return true;
    // The block comes from the C heap, aligned for any number.
    if (kind == kValueWord)
        SortPlainNumbers(reinterpret_cast<int16_t*>(data), fCount, descending, fCurrent);
    else
        SortPlainNumbers(reinterpret_cast<int32_t*>(data), fCount, descending, fCurrent);
    return true;
}

// Equal elements keep their order. A lone array of plain numbers is sorted
// where it lies; otherwise the sort order is found on keys and the array (and
// every other member of its group) rearranged by it once.
void VArrayValue::Sort(bool descending)
{
    if (fCount < 2)
        return;
    if (fGroup != nullptr) {
        int32_t members = fGroup->GetCount();
        for (int32_t i = 1; i <= members; ++i) {
            VArrayValue* member = fGroup->GetAt(i);
            // One order has to fit every member, so a group with unequal counts is not sorted at
            // all.
            if (member != nullptr && member->fCount != fCount)
                return;
        }
    } else if (SortNumbersInPlace(descending)) {
        return;
    }
    std::unique_ptr<int32_t[]> order(new (std::nothrow) int32_t[size_t(fCount)]);
    if (order == nullptr || !SortOrder(descending, order.get()))
        return;
    ApplySortOrder(order.get());
    // The others are rearranged by this array's order whatever their own values are, so elements
    // at the same index stay together. Permute leaves each member's current index as it was.
    if (fGroup != nullptr) {
        int32_t members = fGroup->GetCount();
        for (int32_t i = 1; i <= members; ++i) {
            VArrayValue* member = fGroup->GetAt(i);
            if (member != nullptr && member != this)
                member->Permute(order.get());
        }
    }
}

void VArrayValue::Reverse()
{
    // Swaps from both ends towards the middle; with an odd count the middle element stays. Neither
    // the current index nor other group members are touched.
    for (int32_t a = 0, b = fCount - 1; a < b; ++a, --b)
        Exchange(a, b);
}

// Position i receives the element from old position order[i], both 0-based. For arrays that own
// objects each position may occur only once, or two slots would hold the same pointer.
void VArrayValue::Permute(const int32_t* order)
{
    if (order == nullptr || fCount < 2)
        return;
    if (IsBits()) {
        std::vector<bool> bits(static_cast<size_t>(fCount));
        for (int32_t i = 0; i < fCount; ++i)
            bits[size_t(i)] = BitAt(i + 1);
        for (int32_t i = 0; i < fCount; ++i) {
            if (order[i] >= 0 && order[i] < fCount)
                SetBitAt(i + 1, bits[size_t(order[i])]);
        }
        return;
    }
    size_t size = size_t(fElementSize);
    size_t bytes = size_t(fCount) * size;
    std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[bytes]);
    if (copy == nullptr || Bytes() == nullptr)
        return;
    std::memcpy(copy.get(), Bytes(), bytes);
    // An order outside the array leaves that position as it was.
    for (int32_t i = 0; i < fCount; ++i) {
        if (order[i] >= 0 && order[i] < fCount)
            std::memcpy(Bytes() + size_t(i) * size, copy.get() + size_t(order[i]) * size, size);
    }
}

// --- copying ---

void VArrayValue::CopyFrom(VArrayValue& source)
{
    // Copying onto itself has to stop here, because the steps below release this array's elements
    // and block.
    if (&source == this || source.GetElementKind() != GetElementKind() || gMemoryMgr == nullptr)
        return;
    // The clone is made before anything is released, so this array keeps its contents when memory
    // runs out.
    Handle copy = source.fBlock != nullptr ? gMemoryMgr->CloneHandle(source.fBlock) : nullptr;
    if (copy == nullptr)
        return;
    DisposeElements(1, fCount);
    if (fBlock != nullptr)
        gMemoryMgr->DisposeHandle(fBlock);
    fBlock = copy;
    fElementSize = source.fElementSize;
    fAllocated = source.fAllocated;
    fCount = source.fCount;
    fCurrent = source.fCurrent;
    // Both blocks now hold the same pointers. The source is told to duplicate its elements so that
    // the two do not own the same objects, which is why it cannot be const.
    source.DuplicateElements();
}

// --- groups ---

void VArrayValue::SynchronizeWith(VArrayValue* other)
{
    // An array belongs to one group at most, so it leaves the old one first. A group of one has no
    // purpose: its last member is detached before the list is deleted, or it would keep a dangling
    // pointer.
    if (fGroup != nullptr) {
        VChainListOf<VArrayValue*>* group = fGroup;
        group->Remove(this, /*keep=*/true);
        fGroup = nullptr;
        if (group->GetCount() <= 1) {
            if (group->GetCount() == 1) {
                VArrayValue* last = group->GetFirst();
                if (last != nullptr)
                    last->fGroup = nullptr;
            }
            delete group;
        }
    }
    if (other == nullptr || other == this)
        return;
    // Tested only after leaving, because leaving a group of two that contained other has just
    // reset its group to null. The new list then starts with other, followed by this array.
    if (other->fGroup == nullptr) {
        other->fGroup = new VChainListOf<VArrayValue*>();
        other->fGroup->AddTail(other);
    }
    fGroup = other->fGroup;
    fGroup->AddTail(this);
}

// --- resources ---

void VArrayValue::LoadFromResource(VResourceSource* file, int16_t id)
{
    // The old elements go first, so they are lost even when nothing can be loaded.
    Clear();
    AppendFromResource(file, id);
}

void VArrayValue::AppendFromResource(VResourceSource* file, int16_t id)
{
    // Only string arrays can be filled from a resource; for other kinds the call does nothing.
    auto* strings = dynamic_cast<VArrayString*>(this);
    if (file == nullptr || strings == nullptr)
        return;
    file->AppendStringList(id, strings);
}

// --- streams ---

int16_t VArrayValue::WriteToStream(VStream& stream, int32_t tag) const
{
    int32_t kind = GetElementKind();
    if (kind == kValuePicture)
        return kErrNotStreamable;
    // The kind, the 32-bit count and the elements of fixed size are refused
    // whole when the stream's 32-bit positions cannot hold them (strings
    // check each element as it is written).
    uint64_t elementBytes = 0;
    switch (kind) {
    case kValueBoolean: elementBytes = (uint64_t(fCount) + 7) / 8; break;
    case kValueWord: elementBytes = uint64_t(fCount) * 2; break;
    case kValueLong:
    case kValueTime: elementBytes = uint64_t(fCount) * 4; break;
    case kValueReal: elementBytes = uint64_t(fCount) * 8; break;
    case kValueDate: elementBytes = uint64_t(fCount) * 6; break;
    default: break;
    }
    // Counts the optional 4-byte kind, the 4-byte count and the elements, before the first byte is
    // written. Ten booleans need 2 bytes, so with the kind the sum is 10.
    if (stream.CheckRoomFor((tag == kTagValue ? 4 : 0) + 4 + elementBytes) != 0)
        return stream.GetError();
    // ReadFromStream does not read this kind back: it begins at the count, so whoever reads a
    // tagged value must take the kind off the stream first.
    if (tag == kTagValue)
        stream.PutLong(GetValueKind());
    stream.PutLong(fCount);
    if (fCount == 0 || stream.GetError() != 0)
        return stream.GetError();
    if (kind == kValueString)
        return WriteStrings(stream);
    BlockLock lock(fBlock);
    const unsigned char* data = lock.Data();
    if (data == nullptr)
        return stream.GetError();
    switch (kind) {
    case kValueBoolean:
        stream.PutData(data, uint32_t((int64_t(fCount) + 7) / 8));
        break;
    case kValueWord:
        stream.PutWords(reinterpret_cast<const int16_t*>(data), fCount);
        break;
    case kValueLong:
    case kValueTime:
        stream.PutLongs(reinterpret_cast<const int32_t*>(data), fCount);
        break;
    case kValueReal:
        stream.PutReals(reinterpret_cast<const double*>(data), fCount);
        break;
    case kValueDate:
        stream.PutWords(reinterpret_cast<const int16_t*>(data), fCount * 3);
        break;
    default:
        break;
    }
    return stream.GetError();
}

int16_t VArrayValue::WriteStrings(VStream& stream) const
{
    for (int32_t i = 1; i <= fCount && stream.GetError() == 0; ++i) {
        const VString* element = static_cast<const VString*>(PointerAt(i));
        if (element == nullptr) {
            stream.PutLong(int32_t(kNullElementCode));
            continue;
        }
        // The class code comes first so that ReadStrings can create a string of the right class
        // before reading its data.
        stream.PutLong(element->GetStringClass());
        if (stream.GetError() == 0)
            // A string's write answers the stream's error, which the loop checks.
            (void)element->WriteToStream(stream, 0);
    }
    return stream.GetError();
}

int16_t VArrayValue::ReadFromStream(VStream& stream, int32_t)
{
    int32_t kind = GetElementKind();
    if (kind == kValuePicture)
        return kErrNotStreamable;
    int32_t count = 0;
    if (stream.GetLong(&count) != 0)
        return stream.GetError();
    if (count < 0)
        count = 0;
    // A count that the remaining data cannot hold is damaged data: consume
    // what is left so that the stream reports its end, and allocate nothing.
    int64_t minimumBytes;
    switch (kind) {
    case kValueBoolean: minimumBytes = (int64_t(count) + 7) / 8; break;
    case kValueWord: minimumBytes = int64_t(count) * 2; break;
    case kValueDate: minimumBytes = int64_t(count) * 6; break;
    case kValueReal: minimumBytes = int64_t(count) * 8; break;
    // Longs and times take 4 bytes each. Strings vary in length, but each has at least its 4-byte
    // code, so the same minimum holds.
    default: minimumBytes = int64_t(count) * 4; break;
    }
    int32_t position = stream.GetPos();
    int64_t remaining = position < 0 ? 0 : int64_t(stream.GetSize()) - position;
    // A count of 1000 longs with 100 bytes left is refused here, since it would need 4000.
    if (minimumBytes > remaining) {
        // Running to the end only positions the stream; the read past it below sets the end error.
        (void)stream.SetPosByOffset(int32_t(remaining));
        stream.ReadByte();
        return stream.GetError() != 0 ? stream.GetError() : kStreamErrEnd;
    }
    // Elements already present stay in their slots up to the new count; the data read below
    // replaces them.
    SetCount(count, /*exact=*/false);
    if (fCount != count)
        return kStreamErrMemory;
    if (count == 0)
        return stream.GetError();
    if (kind == kValueString)
        return ReadStrings(stream, count);
    BlockLock lock(fBlock);
    unsigned char* data = lock.Data();
    if (data == nullptr)
        return kStreamErrMemory;
    int32_t n = count;
    switch (kind) {
    case kValueBoolean: {
        uint32_t bytes = uint32_t((int64_t(count) + 7) / 8);
        stream.GetData(data, &bytes);
        break;
    }
    case kValueWord:
        stream.GetWords(reinterpret_cast<int16_t*>(data), &n);
        break;
    case kValueLong:
    case kValueTime:
        stream.GetLongs(reinterpret_cast<int32_t*>(data), &n);
        break;
    case kValueReal:
        stream.GetReals(reinterpret_cast<double*>(data), &n);
        break;
    case kValueDate:
        // Three words per date. The product cannot overflow, because 6 bytes per date were found
        // to fit in the rest of the stream.
        n = count * 3;
        stream.GetWords(reinterpret_cast<int16_t*>(data), &n);
        break;
    default:
        break;
    }
    return stream.GetError();
}

int16_t VArrayValue::ReadStrings(VStream& stream, int32_t count)
{
    for (int32_t i = 1; i <= count; ++i) {
        int32_t code = 0;
        if (stream.GetLong(&code) != 0)
            break;
        // The slot may hold a string from before the read. It is set to null right after the
        // delete, so that leaving the loop early never leaves a pointer to a deleted object.
        delete PointerAt(i);
        SetPointerAt(i, nullptr);
        if (uint32_t(code) == kNullElementCode)
            continue;
        VString* element = NewStringOfClass(code);
        if (element == nullptr) {
            // An unknown class code: the element data cannot be skipped.
            (void)stream.SetPosByOffset(int32_t(stream.GetSize()) - stream.GetPos());
            stream.ReadByte();
            break;
        }
        int16_t err = stream.GetObject(*element);
        // Stored before the error check, so that the array owns the string even when reading its
        // data failed and it is not leaked.
        SetPointerAt(i, element);
        if (stream.GetError() != 0)
            break;
        // A stored empty text answers -3 and leaves an empty string: the
        // element stays, empty, and reading goes on.
        (void)err;
    }
    return stream.GetError();
}
