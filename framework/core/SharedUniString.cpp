/*
 * Implements a reference-counted string of 16-bit units whose copies share one buffer until one of
 * them is changed. A string holds just a pointer to its characters; the count, length and capacity
 * sit in a header directly before them. Text comes in through AssignCopy or AssignChars, which
 * take room from PrepareWrite and finish with SetLength, while edits call MakeUnique first or
 * build a new buffer and then release the old one. Searching, template tags, inline codes and
 * printf-style formatting are built on these steps, and byte text is converted on the way in and
 * out.
 */
#include "framework/core/SharedUniString.h"

#include "framework/core/RawMemory.h"
#include "framework/core/StringConversions.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/VMemoryMgr.h"
#include "platform/toolbox/TbResources.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Buffer rules:
// 1. fChars always points at the characters of a valid buffer: a heap
//    buffer with count >= 1, or the shared empty string (count -1).
// 2. A buffer with count > 1 is shared and is never written; every writer
//    makes it private first (MakeUnique, PrepareWrite, BeginWrite or a new
//    buffer), except BeginWrite's caller, who writes before sharing it.
// 3. The unit at index length is 0 in every buffer.

namespace {

// Laid out like a heap buffer, header first, so that stepping back from the characters to the
// header works for the empty string too.
struct EmptyBuffer {
    SharedUniStringHeader header;
    UniChar chars[2];
};

// The capacity of 0 sends a writer that needs at least one unit to a heap buffer, and the count of
// -1 keeps IsShared() false.
EmptyBuffer sEmpty = {{-1, 0, 0}, {0, 0}};

// Header() subtracts kHeaderBytes from the character pointer. Padding between the two members
// would make it read the wrong fields for the empty string.
static_assert(offsetof(EmptyBuffer, chars) == sizeof(SharedUniStringHeader),
    "the characters follow the header directly");

constexpr int32_t kHeaderBytes = int32_t(sizeof(SharedUniStringHeader));

UniChar* CharsOf(SharedUniStringHeader* header)
{
    return reinterpret_cast<UniChar*>(reinterpret_cast<char*>(header) + kHeaderBytes);
}

void FreeBuffer(SharedUniStringHeader* header)
{
    delete[] reinterpret_cast<char*>(header);
}

// Counts up to the first zero unit, so text with a zero inside is cut there. Null counts as empty.
int32_t UnitCount(const UniChar* text)
{
    int32_t n = 0;
    if (text != nullptr)
        while (text[n] != 0)
            ++n;
    return n;
}

// Accepts the space and the control units 9 to 13 (tab to carriage return); a no-break space (160)
// is not trimmed.
bool IsSpace(UniChar u)
{
    return u == 32 || (u >= 9 && u <= 13);
}

bool IsDigit(UniChar u)
{
    return u >= '0' && u <= '9';
}

// Characters compared without regard to case, as the default manager does.
bool SameCharFolded(UniChar a, UniChar b)
{
    if (a == b)
        return true;
    // Without a default manager the comparison falls back to folding both units one by one.
    if (VIntlMgr* mgr = GetDefaultIntlMgr())
        return mgr->CompareChars(a, b, /*exact=*/false) == 0;
    return FoldCaseUnit(a) == FoldCaseUnit(b);
}

// ANSI text converted to units with the default manager.
std::vector<UniChar> AnsiUnits(const char* text)
{
    // Null gives a vector with no elements at all, while empty text gives one zero unit. Callers
    // therefore test the size before they use the data or subtract the terminator.
    std::vector<UniChar> units;
    if (text == nullptr)
        return units;
    auto length = int32_t(std::strlen(text));
    units.resize(size_t(length) + 1);
    int32_t produced = 0;
    // The output has room for one unit per input byte. The vector is then cut to what was really
    // produced and closed with a zero unit, so its size is the text length plus 1.
    ConvertBytesToUnits(reinterpret_cast<const uint8_t*>(text), length, kCharSetAnsi, nullptr,
        units.data(), length, &produced);
    units.resize(size_t(produced));
    units.push_back(0);
    return units;
}

} // namespace

// --- free functions ---

void ReleaseUniStringData(SharedUniStringHeader* header)
{
    // The empty string has to be sorted out before the count is looked at: its count of -1 would
    // otherwise pass the test below and static memory would be deleted.
    if (header == nullptr || header == &sEmpty.header)
        return;
    // A negative count on a heap buffer also means a single owner, so that buffer is freed here
    // like one with count 1.
    if (header->count <= 1)
        FreeBuffer(header);
    else
        --header->count;
}

// Orders by the units read as signed 16-bit numbers, not by code point: 0xE000 becomes -8192 and
// sorts before 'A' (65), and even before the end of a shorter text. Null compares as empty.
int32_t CompareUniCStrings(const UniChar* a, const UniChar* b)
{
    static const UniChar kNone[1] = {0};
    if (a == nullptr)
        a = kNone;
    if (b == nullptr)
        b = kNone;
    for (int32_t i = 0;; ++i) {
        auto x = int16_t(a[i]);
        auto y = int16_t(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

// --- construction ---

SharedUniString::SharedUniString()
    : fChars(sEmpty.chars)
{
}

SharedUniString::SharedUniString(const UniChar* text)
    : fChars(sEmpty.chars)
{
    AssignUniCString(text);
}

SharedUniString::SharedUniString(const char* ansiText)
    : fChars(sEmpty.chars)
{
    AssignAnsiCString(ansiText);
}

// Without memory, or with a count of 0 or less, the string stays empty.
SharedUniString::SharedUniString(UniChar unit, int32_t count)
    : fChars(sEmpty.chars)
{
    if (count <= 0 || !PrepareWrite(count))
        return;
    for (int32_t i = 0; i < count; ++i)
        fChars[i] = unit;
    SetLength(count);
}

SharedUniString::SharedUniString(const SharedUniString& other)
    : fChars(sEmpty.chars)
{
    Assign(other);
}

// Takes over the buffer with its count unchanged, since the number of owners stays the same. The
// source goes back to the shared empty string and remains usable.
SharedUniString::SharedUniString(SharedUniString&& other) noexcept
    : fChars(other.fChars)
{
    other.fChars = sEmpty.chars;
}

// Takes over the reference that the header already carries and does not raise the count. Null, as
// ConcatInto returns on failure, becomes the empty string, so the joining functions report no
// error.
SharedUniString::SharedUniString(SharedUniStringHeader* header)
    : fChars(header != nullptr ? CharsOf(header) : sEmpty.chars)
{
}

SharedUniString::~SharedUniString()
{
    Release();
}

SharedUniString& SharedUniString::operator=(const SharedUniString& other)
{
    Assign(other);
    return *this;
}

SharedUniString& SharedUniString::operator=(SharedUniString&& other) noexcept
{
    // Moving a string onto itself must be skipped, because Release would drop the text before it
    // could be taken over.
    if (this != &other) {
        Release();
        fChars = other.fChars;
        other.fChars = sEmpty.chars;
    }
    return *this;
}

// Relies on fChars pointing at the first character of a buffer; a pointer into the middle of the
// text would yield a garbage header.
SharedUniStringHeader* SharedUniString::Header() const
{
    return reinterpret_cast<SharedUniStringHeader*>(reinterpret_cast<char*>(fChars) - kHeaderBytes);
}

// False for the shared empty string as well, whose count is -1. Code that writes without asking
// for capacity must therefore test for that buffer separately.
bool SharedUniString::IsShared() const
{
    return Header()->count > 1;
}

// Returns a buffer with count 1 and its length already set to n, but the characters before the
// closing zero are not initialised. For n of 0 or less it returns the shared empty header, which
// callers must not write text into; null means too large or no memory.
SharedUniStringHeader* SharedUniString::Allocate(int32_t n)
{
    if (n <= 0)
        return &sEmpty.header;
    int64_t capacity = 0;
    int64_t bytes = 0;
    // Small sizes go up to the next step of 64, 128, 256 or 512 units, larger ones get about a
    // fifth extra so that repeated appending does not reallocate each time. For n = 100 the
    // capacity is 128 and the block 270 bytes; for n = 512, m is 614, the capacity 613 and the
    // block 1242 bytes.
    if (n < 512) {
        capacity = n < 64 ? 64 : (n < 128 ? 128 : (n < 256 ? 256 : 512));
        bytes = 2 * capacity + 14;
    } else {
        int64_t m = int64_t(n) * 12 / 10;
        capacity = m - 1;
        bytes = 2 * m + 14;
    }
    if (bytes > 0x7FFFFFFF)
        return nullptr;
    char* block = new (std::nothrow) char[size_t(bytes)];
    if (block == nullptr)
        return nullptr;
    auto* header = reinterpret_cast<SharedUniStringHeader*>(block);
    header->count = 1;
    header->length = n;
    header->capacity = int32_t(capacity);
    CharsOf(header)[n] = 0;
    return header;
}

// Neither source is released or changed, so both may lie in the buffer of the string that will
// take the result. The sum is formed in 64 bits so that it cannot overflow before the limit is
// checked.
SharedUniStringHeader* SharedUniString::ConcatInto(const UniChar* a, int32_t aCount,
    const UniChar* b, int32_t bCount)
{
    int64_t total = int64_t(aCount) + bCount;
    if (total > 0x3FFFFFF0)
        return nullptr;
    SharedUniStringHeader* header = Allocate(int32_t(total));
    if (header == nullptr || header == &sEmpty.header)
        return header;
    UniChar* chars = CharsOf(header);
    MoveBlock(a, chars, aCount * 2);
    MoveBlock(b, chars + aCount, bCount * 2);
    return header;
}

// --- assignment ---

void SharedUniString::Release()
{
    // The pointer is reset before the reference is dropped, so the string is a valid empty one
    // afterwards and a second call does nothing.
    SharedUniStringHeader* header = Header();
    fChars = sEmpty.chars;
    ReleaseUniStringData(header);
}

void SharedUniString::Assign(const SharedUniString& other)
{
    if (fChars == other.fChars)
        return;
    // A heap buffer with a negative count must not be shared, on either side of the assignment, so
    // the units are copied instead. The empty string also has a negative count and takes this path
    // as a source, which lets a private buffer here be kept with length 0.
    bool thisUnshareable = Header()->count < 0 && Header() != &sEmpty.header;
    if (thisUnshareable || other.Header()->count < 0) {
        AssignCopy(other.Length(), other.fChars);
        return;
    }
    SharedUniStringHeader* header = other.Header();
    // The new reference is taken before the old buffer is let go.
    ++header->count;
    Release();
    fChars = CharsOf(header);
}

// On failure the old text may already be gone, because PrepareWrite releases the old buffer before
// it allocates. Negative counts and null units assign the empty string.
bool SharedUniString::AssignCopy(int32_t count, const UniChar* units)
{
    if (count < 0 || units == nullptr)
        count = 0;
    // Units taken from this string's own buffer are kept apart first, since
    // PrepareWrite may release that buffer.
    auto first = reinterpret_cast<uintptr_t>(units);
    auto own = reinterpret_cast<uintptr_t>(fChars);
    // The buffer spans Capacity() + 1 units with its terminator. The addresses are compared as
    // integers because the two pointers may belong to unrelated blocks. The copy lies outside the
    // buffer, so the call below goes only one level deep.
    if (count > 0 && first >= own && first < own + uintptr_t(Capacity() + 1) * 2) {
        std::vector<UniChar> copy(units, units + count);
        return AssignCopy(count, copy.data());
    }
    if (!PrepareWrite(count))
        return false;
    if (count > 0)
        MoveBlock(units, fChars, count * 2);
    SetLength(count);
    return true;
}

bool SharedUniString::AssignUniChars(const UniChar* units, int32_t count)
{
    return AssignCopy(count, units);
}

bool SharedUniString::AssignUniCString(const UniChar* text)
{
    return AssignCopy(UnitCount(text), text);
}

bool SharedUniString::AssignChar(UniChar unit)
{
    return AssignCopy(1, &unit);
}

// The first byte holds the length, so at most 255 bytes follow and no terminator is needed. Null
// gives the empty string.
bool SharedUniString::AssignMacPString(const unsigned char* text)
{
    return AssignChars(text != nullptr ? text + 1 : nullptr, text != nullptr ? text[0] : 0,
        kCharSetMacRoman);
}

bool SharedUniString::AssignAnsiPString(const unsigned char* text)
{
    return AssignChars(text != nullptr ? text + 1 : nullptr, text != nullptr ? text[0] : 0,
        kCharSetAnsi);
}

bool SharedUniString::AssignMacCString(const char* text)
{
    return AssignChars(text, text != nullptr ? int32_t(std::strlen(text)) : 0, kCharSetMacRoman);
}

bool SharedUniString::AssignAnsiCString(const char* text)
{
    return AssignChars(text, text != nullptr ? int32_t(std::strlen(text)) : 0, kCharSetAnsi);
}

// Unicode input is copied as units, with count in units; for the two byte character sets count is
// in bytes. Any other set empties the string and still returns true. Byte input must not lie in
// this string's own buffer, which PrepareWrite may release before the conversion reads it.
bool SharedUniString::AssignChars(const void* chars, int32_t count, int32_t charSet)
{
    if (chars == nullptr || count < 0)
        count = 0;
    if (charSet == kCharSetUnicode)
        return AssignCopy(count, static_cast<const UniChar*>(chars));
    if (charSet != kCharSetMacRoman && charSet != kCharSetAnsi) {
        MakeEmpty();
        return true;
    }
    // Room is asked for at two units per byte plus 40, checked in 64 bits before the int32_t
    // product is formed. For 10 bytes that is 60 units, which gives a new buffer of 64 and lets
    // the conversion write up to 63.
    if (int64_t(count) * 2 + 40 > 0x3FFFFFF0 || !PrepareWrite(count * 2 + 40))
        return false;
    int32_t produced = 0;
    ConvertBytesToUnits(static_cast<const uint8_t*>(chars), count, charSet, nullptr, fChars,
        Capacity() - 1, &produced);
    // Needed even after a fresh allocation, whose length is the room asked for and not the text
    // produced.
    SetLength(produced);
    return true;
}

bool SharedUniString::LoadFromStringList(int16_t listId, int16_t index)
{
    // Zeroed first, so that the text reads as empty if the lookup stores nothing. The size fits
    // the longest Pascal string, a length byte and 255 characters.
    unsigned char text[256] = {0};
    TbGetIndString(text, listId, index);
    return AssignMacPString(text);
}

void SharedUniString::MakeEmpty()
{
    if (Length() == 0)
        return;
    // A buffer with a negative count is kept and only cut to length 0; other buffers are given up.
    // The shared empty string has already returned above.
    if (Header()->count < 0) {
        SetLength(0);
        return;
    }
    Release();
}

// --- making room ---

bool SharedUniString::MakeUnique()
{
    // The shared empty string passes this test as well, so true does not by itself mean that there
    // is a buffer to write to. Callers first make sure that the text is not empty, or check for
    // that buffer.
    if (Header()->count <= 1)
        return true;
    int32_t length = Length();
    SharedUniStringHeader* header = Allocate(length);
    if (header == nullptr)
        return false;
    MoveBlock(fChars, CharsOf(header), (length + 1) * 2);
    // The count was above 1, so another owner remains and the old buffer cannot need freeing here.
    --Header()->count;
    fChars = CharsOf(header);
    return true;
}

// Makes room for n units without promising to keep the text: a private buffer that is large enough
// stays as it is, otherwise the old one is released. The length is not the caller's yet either
// way, so SetLength has to follow the writing. On failure the string is left empty.
bool SharedUniString::PrepareWrite(int32_t n)
{
    if (n < 0)
        n = 0;
    if (!IsShared() && Capacity() >= n)
        return true;
    Release();
    SharedUniStringHeader* header = Allocate(n);
    if (header == nullptr)
        return false;
    fChars = CharsOf(header);
    return true;
}

// Unlike PrepareWrite, keeps the text and leaves the string unchanged on failure. With "abc" and n
// = 100 the result has room for 128 units while the length stays 3, so the caller sets the new
// length after writing.
UniChar* SharedUniString::BeginWrite(int32_t n)
{
    int32_t length = Length();
    int32_t needed = n > length ? n : length;
    if (!IsShared() && Capacity() >= needed && Header() != &sEmpty.header)
        return fChars;
    if (needed == 0)
        needed = 1;   // the shared empty string is never written
    SharedUniStringHeader* header = Allocate(needed);
    if (header == nullptr)
        return nullptr;
    MoveBlock(fChars, CharsOf(header), length * 2);
    // Allocate stored the requested room as the length; the real length is put back and the text
    // closed at that point.
    header->length = length;
    CharsOf(header)[length] = 0;
    Release();
    fChars = CharsOf(header);
    return fChars;
}

// Does nothing on a shared buffer, since moving the end would change the other owners' text. The
// length is clamped to 0 and the capacity, and the closing zero is rewritten; raising it exposes
// whatever units already lie there, so they must be written first.
void SharedUniString::SetLength(int32_t length)
{
    if (IsShared())
        return;
    if (length < 0)
        length = 0;
    if (length > Capacity())
        length = Capacity();
    Header()->length = length;
    fChars[length] = 0;
}

// --- appending and joining ---

bool SharedUniString::AppendUniChars(int32_t count, const UniChar* units)
{
    if (count <= 0 || units == nullptr)
        return true;
    int32_t length = Length();
    if (!IsShared() && int64_t(Capacity()) >= int64_t(length) + count) {
        // The new units go behind the present text, so a source inside this string's own text is
        // still intact while it is read. SetLength then adds the terminator.
        MoveBlock(units, fChars + length, count * 2);
        SetLength(length + count);
        return true;
    }
    SharedUniStringHeader* header = ConcatInto(fChars, length, units, count);
    if (header == nullptr)
        return false;
    // The old buffer is dropped only after the joined text is complete, because units may point
    // into it. A failed allocation above leaves the string as it was.
    Release();
    fChars = CharsOf(header);
    return true;
}

bool SharedUniString::AppendChar(UniChar unit)
{
    return AppendUniChars(1, &unit);
}

bool SharedUniString::Append(const SharedUniString& other)
{
    return AppendUniChars(other.Length(), other.fChars);
}

bool SharedUniString::AppendUniCString(const UniChar* text)
{
    return AppendUniChars(UnitCount(text), text);
}

bool SharedUniString::AppendAnsiCString(const char* text)
{
    std::vector<UniChar> units = AnsiUnits(text);
    // A size of 1 is just the terminator and 0 stands for null input; both count as success with
    // nothing to add.
    return units.size() <= 1 || AppendUniChars(int32_t(units.size()) - 1, units.data());
}

SharedUniString SharedUniString::Concatenate(const SharedUniString& a, const SharedUniString& b)
{
    return SharedUniString(ConcatInto(a.fChars, a.Length(), b.fChars, b.Length()));
}

SharedUniString SharedUniString::ConcatChar(const SharedUniString& a, UniChar unit)
{
    return SharedUniString(ConcatInto(a.fChars, a.Length(), &unit, 1));
}

SharedUniString SharedUniString::ConcatCharFirst(UniChar unit, const SharedUniString& a)
{
    return SharedUniString(ConcatInto(&unit, 1, a.fChars, a.Length()));
}

// --- editing ---

int32_t SharedUniString::InsertCharAt(int32_t index, UniChar unit)
{
    // The unit is passed as zero-terminated text, so inserting a zero unit adds nothing.
    UniChar run[2] = {unit, 0};
    return InsertUniCString(index, run);
}

// Returns the new length, or the old one if nothing was inserted. An index outside the text is
// moved to the nearer end.
int32_t SharedUniString::InsertUniCString(int32_t index, const UniChar* text)
{
    int32_t length = Length();
    int32_t count = UnitCount(text);
    if (count == 0 || !MakeUnique())
        return length;
    if (index < 0)
        index = 0;
    if (index > length)
        index = length;
    if (int64_t(length) + count > 0x3FFFFFF0)
        return length;
    int32_t newLength = length + count;
    if (Header() != &sEmpty.header && Capacity() >= newLength) {
        // In place; the run is kept apart first, as it may lie in this buffer.
        std::vector<UniChar> run(text, text + count);
        // The tail moves up before the run is put into the gap. Source and target overlap when the
        // tail is longer than the run, so the copy has to cope with that.
        MoveBlock(fChars + index, fChars + index + count, (length - index) * 2);
        MoveBlock(run.data(), fChars + index, count * 2);
        SetLength(newLength);
        return newLength;
    }
    SharedUniStringHeader* header = Allocate(newLength);
    if (header == nullptr)
        return length;
    UniChar* chars = CharsOf(header);
    MoveBlock(fChars, chars, index * 2);
    MoveBlock(text, chars + index, count * 2);
    MoveBlock(fChars + index, chars + index + count, (length - index) * 2);
    // Both the old text and the run have been copied by now; the run may lie in the buffer
    // released here.
    Release();
    fChars = chars;
    return newLength;
}

int32_t SharedUniString::RemoveRange(int32_t start, int32_t count)
{
    int32_t length = Length();
    if (start < 0)
        start = 0;
    if (count <= 0 || start >= length || !MakeUnique())
        return length;
    // Written as a subtraction because start + count could overflow with a large count. In
    // "abcdef" with start 2 and count 3, 'f' moves to index 2 and the length becomes 3.
    if (count > length - start)
        count = length - start;
    MoveBlock(fChars + start + count, fChars + start, (length - start - count) * 2);
    SetLength(length - count);
    return length;
}

int32_t SharedUniString::ReplaceChar(UniChar oldUnit, UniChar newUnit)
{
    // The search comes first so that a shared buffer is not copied when there is nothing to
    // replace.
    if (oldUnit == newUnit || FindFirstChar(oldUnit) < 0 || !MakeUnique())
        return 0;
    int32_t replaced = 0;
    for (int32_t i = 0; i < Length(); ++i) {
        if (fChars[i] == oldUnit) {
            fChars[i] = newUnit;
            ++replaced;
        }
    }
    return replaced;
}

int32_t SharedUniString::RemoveChar(UniChar unit)
{
    if (FindFirstChar(unit) < 0 || !MakeUnique())
        return 0;
    int32_t length = Length();
    int32_t kept = 0;
    // Closes the gaps in one pass. The write position does not get ahead of the read position, so
    // no unit is overwritten before it is read.
    for (int32_t i = 0; i < length; ++i)
        if (fChars[i] != unit)
            fChars[kept++] = fChars[i];
    SetLength(kept);
    return length - kept;
}

void SharedUniString::ReverseChars()
{
    if (Length() < 2 || !MakeUnique())
        return;
    for (int32_t i = 0, j = Length() - 1; i < j; ++i, --j) {
        UniChar t = fChars[i];
        fChars[i] = fChars[j];
        fChars[j] = t;
    }
}

void SharedUniString::TrimTrailingSpaces()
{
    int32_t length = Length();
    int32_t end = length;
    while (end > 0 && IsSpace(fChars[end - 1]))
        --end;
    // A private copy is made only if there is something to cut.
    if (end != length && MakeUnique())
        SetLength(end);
}

void SharedUniString::TrimLeadingSpaces()
{
    int32_t length = Length();
    int32_t first = 0;
    while (first < length && IsSpace(fChars[first]))
        ++first;
    if (first > 0)
        RemoveRange(0, first);
}

// Compares unit by unit, either exactly or without regard to case. An empty run is not found (-1),
// and zero units inside the text do not end the search, unlike in FindText.
int32_t SharedUniString::FindRun(const UniChar* what, int32_t count, int32_t start, bool exact) const
{
    int32_t length = Length();
    if (count <= 0)
        return -1;
    for (int32_t i = start < 0 ? 0 : start; i + count <= length; ++i) {
        int32_t k = 0;
        while (k < count && (exact ? fChars[i + k] == what[k] : SameCharFolded(fChars[i + k], what[k])))
            ++k;
        if (k == count)
            return i;
    }
    return -1;
}

// Occurrences never overlap and the replacement is never searched again: the
// result is built in a new buffer from the runs between occurrences.
int32_t SharedUniString::ReplaceRuns(const UniChar* what, int32_t whatCount, const UniChar* with,
    int32_t withCount, bool exact)
{
    if (whatCount <= 0)
        return 0;
    std::vector<int32_t> found;
    // Continuing behind the occurrence keeps matches apart: "aa" is found in "aaa" once, at 0. The
    // positions are collected first so that the final length is known before allocating.
    for (int32_t at = FindRun(what, whatCount, 0, exact); at >= 0;
         at = FindRun(what, whatCount, at + whatCount, exact))
        found.push_back(at);
    if (found.empty())
        return 0;
    // In "aXbX" with "X" replaced by "yy", the positions are 1 and 3 and the length is 4 + (2 - 1)
    // * 2 = 6, for "ayybyy". Too long a result, or no memory, returns 0 and leaves the string
    // unchanged.
    int64_t newLength = Length() + (int64_t(withCount) - whatCount) * int64_t(found.size());
    if (newLength > 0x3FFFFFF0)
        return 0;
    SharedUniStringHeader* header = Allocate(int32_t(newLength));
    if (header == nullptr)
        return 0;
    // Nothing is left when the occurrences cover the whole text and the replacement is empty. The
    // shared empty string must not be written, so the old buffer is simply released.
    if (header == &sEmpty.header) {
        Release();
        return int32_t(found.size());
    }
    UniChar* out = CharsOf(header);
    int32_t from = 0;
    int32_t written = 0;
    for (int32_t at : found) {
        MoveBlock(fChars + from, out + written, (at - from) * 2);
        written += at - from;
        MoveBlock(with, out + written, withCount * 2);
        written += withCount;
        from = at + whatCount;
    }
    MoveBlock(fChars + from, out + written, (Length() - from) * 2);
    Release();
    fChars = CharsOf(header);
    return int32_t(found.size());
}

int32_t SharedUniString::ReplaceAllText(const SharedUniString& what, const SharedUniString& with)
{
    // Copies: either may share this string's buffer, which the replacement releases.
    std::vector<UniChar> w(what.fChars, what.fChars + what.Length());
    std::vector<UniChar> r(with.fChars, with.fChars + with.Length());
    return ReplaceRuns(w.data(), int32_t(w.size()), r.data(), int32_t(r.size()), /*exact=*/false);
}

// Matches exactly, whereas ReplaceAllText ignores case. Both arguments are copied first because
// they may point into this string; a null replacement deletes the occurrences.
int32_t SharedUniString::ReplaceAll(const UniChar* what, const UniChar* with)
{
    int32_t whatCount = UnitCount(what);
    if (whatCount == 0)
        return 0;
    std::vector<UniChar> w(what, what + whatCount);
    int32_t withCount = UnitCount(with);
    std::vector<UniChar> r(with, with + withCount);
    return ReplaceRuns(w.data(), whatCount, r.data(), withCount, /*exact=*/true);
}

int32_t SharedUniString::ReplaceAllAnsi(const char* what, const char* with)
{
    std::vector<UniChar> w = AnsiUnits(what);
    std::vector<UniChar> r = AnsiUnits(with);
    return ReplaceAll(w.empty() ? nullptr : w.data(), r.empty() ? nullptr : r.data());
}

// --- searching ---

int32_t SharedUniString::FindCharFrom(UniChar unit, int32_t start) const
{
    int32_t length = Length();
    if (start < 0)
        start = 0;
    for (int32_t i = start; i < length; ++i)
        if (fChars[i] == unit)
            return i;
    return -1;
}

int32_t SharedUniString::FindFirstChar(UniChar unit) const
{
    return FindCharFrom(unit, 0);
}

int32_t SharedUniString::FindLastChar(UniChar unit) const
{
    for (int32_t i = Length() - 1; i >= 0; --i)
        if (fChars[i] == unit)
            return i;
    return -1;
}

int32_t SharedUniString::FindText(const SharedUniString& what, int32_t start) const
{
    int32_t length = Length();
    if (start > length)
        return -1;
    // An empty search text is reported at 0, whatever valid start was given.
    if (what.Length() == 0)
        return 0;
    if (start < 0)
        start = 0;
    // The scan stops at a zero unit: the text ends there for this search.
    int32_t end = start;
    while (end < length && fChars[end] != 0)
        ++end;
    int32_t count = what.Length();
    for (int32_t i = start; i + count <= end; ++i) {
        int32_t k = 0;
        while (k < count && SameCharFolded(fChars[i + k], what.fChars[k]))
            ++k;
        if (k == count)
            return i;
    }
    return -1;
}

// --- sub-strings ---

SharedUniString SharedUniString::Substring(int32_t start, int32_t count) const
{
    int32_t length = Length();
    if (start < 0)
        start = 0;
    if (count < 0)
        count = 0;
    if (start > length)
        start = length;
    if (count > length - start)
        count = length - start;
    // The whole text is returned as a copy that shares the buffer; real parts get a buffer of
    // their own.
    if (start == 0 && count == length)
        return *this;
    SharedUniString result;
    result.AssignCopy(count, fChars + start);
    return result;
}

SharedUniString SharedUniString::SubstringFrom(int32_t start) const
{
    if (start < 0)
        start = 0;
    // A start past the end makes the count negative, which Substring turns into an empty result.
    return Substring(start, Length() - start);
}

SharedUniString SharedUniString::Prefix(int32_t n) const
{
    if (n >= Length())
        return *this;
    return Substring(0, n);
}

SharedUniString SharedUniString::Suffix(int32_t n) const
{
    if (n >= Length())
        return *this;
    // Has to be clamped here, because n also sets the start position below.
    if (n < 0)
        n = 0;
    return Substring(Length() - n, n);
}

// --- conversions out ---

namespace {

uint8_t ToPStringIn(const UniChar* chars, int32_t length, int32_t charSet, unsigned char* out,
    int16_t max)
{
    if (out == nullptr || max <= 0)
        return 0;
    // One byte is kept for the length, which can state at most 255. With max = 32, up to 31 bytes
    // of text fit.
    int32_t room = (max > 256 ? 256 : max) - 1;
    int32_t written = 0;
    ConvertUnitsToBytes(chars, length, charSet, nullptr, out + 1, room, &written);
    out[0] = uint8_t(written);
    return out[0];
}

void ToCStringIn(const UniChar* chars, int32_t length, int32_t charSet, char* out, int16_t size)
{
    if (out == nullptr || size <= 0)
        return;
    int32_t written = 0;
    // One byte is held back for the terminator, so a size of 1 yields just the empty text.
    ConvertUnitsToBytes(chars, length, charSet, nullptr, reinterpret_cast<uint8_t*>(out), size - 1,
        &written);
    out[written] = 0;
}

} // namespace

uint8_t SharedUniString::ToMacPString(unsigned char* out, int16_t max) const
{
    return ToPStringIn(fChars, Length(), kCharSetMacRoman, out, max);
}

uint8_t SharedUniString::ToAnsiPString(unsigned char* out, int16_t max) const
{
    return ToPStringIn(fChars, Length(), kCharSetAnsi, out, max);
}

void SharedUniString::ToMacCString(char* out, int16_t size) const
{
    ToCStringIn(fChars, Length(), kCharSetMacRoman, out, size);
}

void SharedUniString::ToAnsiCString(char* out, int16_t size) const
{
    ToCStringIn(fChars, Length(), kCharSetAnsi, out, size);
}

// Returns a new handle that the caller must dispose of, or null without a memory manager or
// memory. The handle's size is the exact text length, without a terminator.
Handle SharedUniString::ToMacTextHandle() const
{
    if (gMemoryMgr == nullptr)
        return nullptr;
    // Reserves four bytes per unit plus four more for the conversion; one of them is kept back for
    // the terminator that strlen needs below.
    int64_t bytes = int64_t(Length()) * 4 + 4;
    if (bytes > 0x7FFFFFFF)
        return nullptr;
    Handle h = gMemoryMgr->NewHandle(uint32_t(bytes), 0);
    if (h == nullptr)
        return nullptr;
    auto* text = reinterpret_cast<uint8_t*>(gMemoryMgr->LockHandle(h));
    int32_t written = 0;
    ConvertUnitsToBytes(fChars, Length(), kCharSetMacRoman, nullptr, text, int32_t(bytes) - 1,
        &written);
    text[written] = 0;
    auto size = uint32_t(std::strlen(reinterpret_cast<const char*>(text)));
    // The pointer is last used before the unlock, since a resize may move an unlocked block.
    gMemoryMgr->UnlockHandle(h);
    gMemoryMgr->SetHandleSize(h, size);
    return h;
}

// A leading minus sign makes the value negative.
int32_t SharedUniString::ParseLong() const
{
    int32_t length = Length();
    int32_t i = 0;
    bool negative = false;
    if (i < length && fChars[i] == '-') {
        negative = true;
        ++i;
    }
    uint32_t value = 0;
    // Stops at the first unit that is not a digit and skips no spaces, so "12ab" gives 12 and "
    // 12" gives 0. Unsigned arithmetic makes large values wrap: "4294967297" gives 1.
    for (; i < length && IsDigit(fChars[i]); ++i)
        value = value * 10 + uint32_t(fChars[i] - '0');
    return int32_t(negative ? 0 - value : value);
}

// --- inline codes ---

int32_t SharedUniString::SkipInlineCodes(int32_t index) const
{
    int32_t length = Length();
    if (index < 0)
        index = 0;
    // A unit v of 4 or below opens a code of v + 2 units: itself, v units of data and a closing
    // unit. The loop passes several codes in a row, and a code cut off by the end of the text is
    // limited to the length below.
    while (index < length && fChars[index] <= 4)
        index += fChars[index] + 2;
    return index < length ? index : length;
}

int32_t SharedUniString::IndexOfVisibleChar(int32_t n) const
{
    int32_t length = Length();
    int32_t seen = 0;
    // With the units 1, 'x', 1, 'A', 'B' the first skip goes to index 3, so n = 0 gives 3 and n =
    // 1 gives 4. If there are too few visible characters the result is the length.
    for (int32_t i = SkipInlineCodes(0); i < length; i = SkipInlineCodes(i + 1)) {
        if (seen == n)
            return i;
        ++seen;
    }
    return length;
}

// The limit is an index in units, not a number of visible characters. A code that begins before it
// is passed over whole, even if it ends behind it.
int32_t SharedUniString::CountVisibleChars(int32_t limit) const
{
    int32_t end = limit < Length() ? limit : Length();
    int32_t visible = 0;
    for (int32_t i = 0; i < end;) {
        if (fChars[i] <= 4) {
            i += fChars[i] + 2;
        } else {
            ++visible;
            ++i;
        }
    }
    return visible;
}

// From the end a code is recognised by its last unit, which repeats its value.
int32_t SharedUniString::CountVisibleCharsFromEnd() const
{
    int32_t visible = 0;
    // With the units 'A', 1, 'x', 1 the closing 1 at index 3 steps back three units to 'A', so one
    // character is counted.
    for (int32_t i = Length() - 1; i >= 0;) {
        if (fChars[i] <= 4) {
            i -= fChars[i] + 2;
        } else {
            ++visible;
            --i;
        }
    }
    return visible;
}

// The start must not lie inside a code, or its data would be read as text. Units of 5 and below
// are stepped over before the comparison, so they cannot be searched for.
int32_t SharedUniString::FindCharSkippingCodes(UniChar unit, int32_t start) const
{
    int32_t length = Length();
    for (int32_t i = start < 0 ? 0 : start; i < length;) {
        if (fChars[i] <= 5) {
            i += fChars[i] + 2;
            continue;
        }
        if (fChars[i] == unit)
            return i;
        ++i;
    }
    return -1;
}

int32_t SharedUniString::FindCharSkippingCodes(UniChar unit) const
{
    return FindCharSkippingCodes(unit, 0);
}

SharedUniString SharedUniString::StripInlineCodes() const
{
    std::vector<UniChar> visible;
    visible.reserve(size_t(Length()));
    for (int32_t i = 0; i < Length();) {
        if (fChars[i] <= 4) {
            i += fChars[i] + 2;
        } else {
            visible.push_back(fChars[i]);
            ++i;
        }
    }
    SharedUniString result;
    result.AssignCopy(int32_t(visible.size()), visible.data());
    return result;
}

// --- template tags ---

int32_t SharedUniString::FindTag(int32_t start, const SharedUniString& name, int32_t* outLength,
    bool closing, int32_t* outNumber, bool commentForm) const
{
    static const UniChar kComment[] = {'<', '!', '-', '-', 0};
    static const UniChar kPlain[] = {'<', 0};
    // The opening ends with the name and leaves out the ">", as a number may follow. A closing
    // comment tag thus begins "<!--/" and the name.
    SharedUniString opening(commentForm ? kComment : kPlain);
    if (closing)
        opening.AppendChar('/');
    opening.Append(name);
    int32_t length = Length();
    // A rejected candidate moves the search on by one unit only. In "<row;12>" with the name "row"
    // the match is at 0 and i starts at 4, the digits give 12, and i ends at 8, which is the
    // reported length. The name is compared without regard to case.
    for (int32_t at = FindText(opening, start); at >= 0; at = FindText(opening, at + 1)) {
        int32_t i = at + opening.Length();
        int32_t number = 0;
        if (i < length && IsDigit(fChars[i]))
            continue;   // digits before the ";"
        if (i < length && fChars[i] == ';') {
            ++i;
            while (i < length && IsDigit(fChars[i]))
                number = number * 10 + (fChars[i++] - '0');
            if (i < length && fChars[i] == ';')
                continue;   // a second ";"
        }
        // The tag must close right here, which also rejects longer names: "<rows>" does not pass
        // for "row". The outputs are written only after this check, so they stay untouched when
        // nothing is found.
        if (commentForm) {
            if (i + 2 >= length || fChars[i] != '-' || fChars[i + 1] != '-' || fChars[i + 2] != '>')
                continue;
            i += 3;
        } else {
            if (i >= length || fChars[i] != '>')
                continue;
            i += 1;
        }
        if (outLength != nullptr)
            *outLength = i - at;
        if (outNumber != nullptr)
            *outNumber = number;
        return at;
    }
    return -1;
}

// Returns the index behind the closing tag, where a caller can go on searching; -1 means no
// opening tag and -2 no closing one. In "<b>hi</b>" the content starts at 3, the closing tag is at
// 5 and the result is 9. The first closing tag ends the content, so nested tags of the same name
// are not paired.
int32_t SharedUniString::ExtractTagContent(int32_t start, const SharedUniString& name,
    int32_t* outNumber, SharedUniString* outText, bool commentForm) const
{
    // Emptied before the search, so outText must be neither this string nor the name.
    if (outText != nullptr)
        outText->MakeEmpty();
    int32_t openLength = 0;
    int32_t open = FindTag(start, name, &openLength, /*closing=*/false, outNumber, commentForm);
    if (open < 0)
        return -1;
    int32_t contentStart = open + openLength;
    int32_t closeLength = 0;
    int32_t close = FindTag(contentStart, name, &closeLength, /*closing=*/true, nullptr, commentForm);
    if (close < 0)
        return -2;
    if (outText != nullptr)
        *outText = Substring(contentStart, close - contentStart);
    return close + closeLength;
}

// --- formatting ---

void SharedUniString::FormatPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

namespace {

// One directive as parsed from the format.
struct Directive {
    std::string flags;
    int width = -1;
    int precision = -1;
    bool leftAlign = false;
    char size = 0;     // 'h', 'H' (hh), 'l', 'q' (ll, I64), 'L', 'z', 'j', 't' or 0
    char type = 0;
};

void Pad(std::vector<UniChar>& out, int count, UniChar fill)
{
    for (int i = 0; i < count; ++i)
        out.push_back(fill);
}

// A run of units placed in a field of the directive's width.
void PutField(std::vector<UniChar>& out, const UniChar* units, int count, const Directive& d)
{
    // For text the precision is the largest number of units taken; -1 means none was given.
    if (d.precision >= 0 && count > d.precision)
        count = d.precision;
    int padding = d.width > count ? d.width - count : 0;
    if (!d.leftAlign)
        Pad(out, padding, ' ');
    out.insert(out.end(), units, units + count);
    if (d.leftAlign)
        Pad(out, padding, ' ');
}

// A number through the C library's formatting of that one directive; the
// text is measured first so the buffer always fits it.
template <typename T>
void PutNumber(std::vector<UniChar>& out, const Directive& d, T value)
{
    // Rebuilds the directive in plain C form. A '*' has been replaced by its number by now, so the
    // value is the only argument left to pass; its type T must match the size and type letters.
    std::string conversion = "%" + d.flags;
    if (d.width >= 0)
        conversion += std::to_string(d.width);
    if (d.precision >= 0) {
        // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on a
        // literal added before a temporary string.
        conversion += '.';
        conversion += std::to_string(d.precision);
    }
    switch (d.size) {
    case 'H': conversion += "hh"; break;
    case 'h': conversion += "h"; break;
    case 'l': conversion += "l"; break;
    case 'q': conversion += "ll"; break;
    case 'L': conversion += "L"; break;
    case 'z': conversion += "z"; break;
    case 'j': conversion += "j"; break;
    case 't': conversion += "t"; break;
    default: break;
    }
    conversion += d.type;
    int needed = std::snprintf(nullptr, 0, conversion.c_str(), value);
    if (needed <= 0)
        return;
    std::vector<char> text(size_t(needed) + 1);
    std::snprintf(text.data(), text.size(), conversion.c_str(), value);
    // Goes through unsigned char so that a byte above 127 does not become a negative,
    // sign-extended unit.
    for (int i = 0; i < needed; ++i)
        out.push_back(UniChar(static_cast<unsigned char>(text[size_t(i)])));
}

} // namespace

// Directives are formatted one by one into a growing buffer, so the result
// has exactly the length formatted. "%n" takes its argument and stores
// nothing.
void SharedUniString::FormatV(const char* format, va_list args)
{
    if (format == nullptr) {
        MakeEmpty();
        return;
    }
    // The result is collected apart from the string, which is not touched before the final
    // assignment. A "%s" argument may therefore point into this string's own text.
    std::vector<UniChar> out;
    try {
        std::vector<UniChar> units = AnsiUnits(format);
        const UniChar* f = units.data();
        while (*f != 0) {
            if (*f != '%') {
                out.push_back(*f++);
                continue;
            }
            ++f;
            if (*f == '%') {
                out.push_back('%');
                ++f;
                continue;
            }
            Directive d;
            while (*f == ' ' || *f == '+' || *f == '-' || *f == '0' || *f == '#') {
                if (*f == '-')
                    d.leftAlign = true;
                d.flags += char(*f++);
            }
            if (*f == '*') {
                d.width = va_arg(args, int);
                // As in C, a negative width from the argument list means left alignment. The flag
                // is added to the text as well, because numbers are aligned by snprintf and not by
                // PutField.
                if (d.width < 0) {
                    d.leftAlign = true;
                    d.flags += '-';
                    d.width = -d.width;
                }
                ++f;
            } else {
                for (; IsDigit(*f); ++f)
                    d.width = (d.width < 0 ? 0 : d.width) * 10 + (*f - '0');
            }
            if (*f == '.') {
                ++f;
                d.precision = 0;
                if (*f == '*') {
                    // A negative precision from the argument list counts as not given, since both
                    // PutField and PutNumber use it only from 0 up.
                    d.precision = va_arg(args, int);
                    ++f;
                } else {
                    for (; IsDigit(*f); ++f)
                        d.precision = d.precision * 10 + (*f - '0');
                }
            }
            if (*f == 'h') {
                d.size = f[1] == 'h' ? 'H' : 'h';
                f += f[1] == 'h' ? 2 : 1;
            } else if (*f == 'l') {
                d.size = f[1] == 'l' ? 'q' : 'l';
                f += f[1] == 'l' ? 2 : 1;
            } else if (*f == 'I' && f[1] == '6' && f[2] == '4') {
                d.size = 'q';
                f += 3;
            } else if (*f == 'L' || *f == 'z' || *f == 'j' || *f == 't') {
                d.size = char(*f++);
            } else if (*f == 'F' || *f == 'N') {
                ++f;   // far and near pointer prefixes mean nothing here
            }
            // The format ended inside a directive: the piece is dropped, and the text formatted so
            // far is still assigned.
            if (*f == 0)
                break;
            d.type = char(*f++);
            switch (d.type) {
            case 'c': {
                UniChar unit = UniChar(va_arg(args, int));
                // The precision is passed as -1 so that "%.0c" cannot cut the character away.
                PutField(out, &unit, 1, Directive{d.flags, d.width, -1, d.leftAlign, 0, 'c'});
                break;
            }
            case 'C': {
                char c = char(va_arg(args, int));
                char text[2] = {c, 0};
                std::vector<UniChar> unit = AnsiUnits(text);
                PutField(out, unit.data(), int(unit.size()) - 1,
                    Directive{d.flags, d.width, -1, d.leftAlign, 0, 'C'});
                break;
            }
            // Takes 16-bit units, and "%S" takes ANSI bytes; size letters change neither. The text
            // needs its terminator even when a precision is given, because its full length is
            // counted first.
            case 's': {
                const UniChar* text = va_arg(args, const UniChar*);
                static const UniChar kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
                if (text == nullptr)
                    text = kNull;
                PutField(out, text, UnitCount(text), d);
                break;
            }
            case 'S': {
                const char* text = va_arg(args, const char*);
                std::vector<UniChar> converted = AnsiUnits(text != nullptr ? text : "(null)");
                PutField(out, converted.data(), int(converted.size()) - 1, d);
                break;
            }
            case 'd':
            case 'i':
            case 'o':
            case 'u':
            case 'x':
            case 'X':
                // The type read here must be the one the caller passed, or the arguments after it
                // are misread. The 'h' sizes fall under int, to which C promotes shorter
                // arguments.
                switch (d.size) {
                case 'l': PutNumber(out, d, va_arg(args, long)); break;
                case 'q': PutNumber(out, d, va_arg(args, long long)); break;
                case 'z': PutNumber(out, d, va_arg(args, size_t)); break;
                case 'j': PutNumber(out, d, va_arg(args, intmax_t)); break;
                case 't': PutNumber(out, d, va_arg(args, ptrdiff_t)); break;
                default: PutNumber(out, d, va_arg(args, int)); break;
                }
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G':
                if (d.size == 'L')
                    PutNumber(out, d, va_arg(args, long double));
                else {
                    // An 'l' before a floating-point type means nothing extra, so double is read
                    // and the size is left out of the conversion.
                    d.size = 0;
                    PutNumber(out, d, va_arg(args, double));
                }
                break;
            case 'p':
                d.size = 0;
                PutNumber(out, d, va_arg(args, void*));
                break;
            case 'n':
                // The count argument is taken off the list and left unwritten.
                (void)va_arg(args, void*);
                break;
            // An unknown letter is put out by itself, without its flags or width, and takes no
            // argument.
            default:
                out.push_back(UniChar(static_cast<unsigned char>(d.type)));
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        return;   // no memory: the string stays as it was
    }
    AssignCopy(int32_t(out.size()), out.data());
}

// --- accessors ---

UniChar SharedUniString::CharAt(int32_t index) const
{
    // Outside the text the answer is 0, the same as for a zero unit inside it; callers who must
    // tell them apart compare with the length.
    if (index < 0 || index >= Length())
        return 0;
    return fChars[index];
}
