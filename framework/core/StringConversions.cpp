/*
 * Converts text between byte sets and UTF-16, folds case and lends strings out as UTF-16 units.
 * The two converters between units and bytes check their arguments, then choose a path by set: the
 * international manager, the Latin-1 helpers when there is none, or the UTF-8 routines, which need
 * no manager. The manager, byte-table and UTF-8 routines move a source and a destination cursor,
 * and the distance the destination cursor has moved gives the count reported. Larger scratch
 * arrays come from the global memory manager, so it must exist before they can be had.
 */
#include "framework/core/StringConversions.h"

#include "framework/core/VIntlMgr.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VText.h"

#include <new>

namespace {

constexpr UniChar kLineSeparator = 0x2028;
constexpr UniChar kParagraphSeparator = 0x2029;

VIntlMgr* ManagerOrDefault(VIntlMgr* mgr)
{
    // Can still be null when no default manager exists, so callers test the result before using
    // it.
    return mgr != nullptr ? mgr : GetDefaultIntlMgr();
}

// Latin-1 bytes to units, one for one.
bool Latin1ToUnits(const uint8_t* source, int32_t count, UniChar* destination, int32_t room,
    int32_t* produced)
{
    // With count 5 and room 3, three units are written and the answer is false.
    int32_t n = count < room ? count : room;
    for (int32_t i = 0; i < n; ++i)
        destination[i] = source[i];
    *produced = n;
    return n == count;
}

// Units to Latin-1 bytes; a unit beyond Latin-1 becomes "?", the line and
// paragraph separators become CR (Mac) or CR LF (ANSI) as the manager does.
bool UnitsToLatin1(const UniChar* source, int32_t count, bool ansi, uint8_t* destination,
    int32_t room, int32_t* produced)
{
    int32_t out = 0;
    for (int32_t i = 0; i < count; ++i) {
        UniChar u = source[i];
        if (u == kLineSeparator || u == kParagraphSeparator) {
            int32_t need = ansi ? 2 : 1;
            // Checked for the whole pair before anything is written: with one byte left in ANSI
            // form the loop stops here, so a CR never goes out without its LF.
            if (out + need > room) {
                *produced = out;
                return false;
            }
            destination[out++] = 13;
            if (ansi)
                destination[out++] = 10;
            continue;
        }
        if (out >= room) {
            *produced = out;
            return false;
        }
        destination[out++] = u <= 0xFF ? uint8_t(u) : uint8_t('?');
    }
    *produced = out;
    return true;
}

} // namespace

void* StringScratchAllocate(int64_t bytes)
{
    // The size arrives as 64 bits so that a large element count times the element size cannot wrap
    // before this test; 1.5 billion units, 3 billion bytes, are refused.
    if (gMemoryMgr == nullptr || bytes <= 0 || bytes > INT32_MAX)
        return nullptr;
    return gMemoryMgr->NewPtr(uint32_t(bytes));
}

void StringScratchFree(void* p)
{
    if (gMemoryMgr != nullptr && p != nullptr)
        gMemoryMgr->DisposePtr(static_cast<Ptr>(p));
}

bool ConvertBytesToUnits(const uint8_t* source, int32_t count, int32_t charSet, VIntlMgr* mgr,
    UniChar* destination, int32_t room, int32_t* produced)
{
    *produced = 0;
    // Tested before the pointers, so an empty source succeeds even when source or destination is
    // null.
    if (count <= 0)
        return true;
    if (source == nullptr || destination == nullptr || room < 0)
        return false;
    const uint8_t* s = source;
    UniChar* d = destination;
    const UniChar* limit = destination + room;
    bool ok = false;
    VIntlMgr* m = ManagerOrDefault(mgr);
    switch (charSet) {
    case kCharSetMacRoman:
        if (m != nullptr) {
            ok = m->MacToUnicode(&s, &d, limit, count);
            break;
        }
        {
            // Without a manager: Mac Roman through the byte table, then Latin-1.
            ByteScratch ansi(count);
            // Only counts above the 1024 bytes held on the stack can fail here; nothing has been
            // produced then.
            if (ansi.Data() == nullptr)
                return false;
            uint8_t* a = ansi.Data();
            MacToAnsiBytes(&s, &a, ansi.Data() + count, count);
            // The byte routine leaves a just past its last byte, so the difference is the number
            // of bytes to widen.
            return Latin1ToUnits(ansi.Data(), int32_t(a - ansi.Data()), destination, room, produced);
        }
    case kCharSetAnsi:
        if (m == nullptr)
            return Latin1ToUnits(source, count, destination, room, produced);
        ok = m->AnsiToUnicode(&s, &d, limit, count);
        break;
    case kCharSetUTF8:
        // Takes the end of the source as a pointer, where the manager's calls take a count.
        ok = ConvertUTF8ToUTF16(&s, source + count, &d, limit);
        break;
    default:
        return false;
    }
    *produced = int32_t(d - destination);
    return ok;
}

bool ConvertUnitsToBytes(const UniChar* source, int32_t count, int32_t charSet, VIntlMgr* mgr,
    uint8_t* destination, int32_t room, int32_t* produced)
{
    *produced = 0;
    if (count <= 0)
        return true;
    if (source == nullptr || destination == nullptr || room < 0)
        return false;
    const UniChar* s = source;
    uint8_t* d = destination;
    const uint8_t* limit = destination + room;
    bool ok = false;
    VIntlMgr* m = ManagerOrDefault(mgr);
    switch (charSet) {
    case kCharSetMacRoman:
        if (m != nullptr) {
            ok = m->UnicodeToMac(&s, &d, limit, count);
            break;
        }
        {
            // Sized by room, not count: in Mac form each unit, separators included, gives one
            // byte, and no more than room bytes are wanted.
            ByteScratch ansi(room);
            if (room > 0 && ansi.Data() == nullptr)
                return false;
            int32_t n = 0;
            // Decides the answer: 12 plain units into room 10 give n = 10 and false, and those ten
            // bytes are still converted below.
            bool whole = UnitsToLatin1(source, count, /*ansi=*/false, ansi.Data(), room, &n);
            const uint8_t* a = ansi.Data();
            AnsiToMacBytes(&a, &d, limit, n);
            *produced = int32_t(d - destination);
            return whole;
        }
    case kCharSetAnsi:
        if (m == nullptr)
            return UnitsToLatin1(source, count, /*ansi=*/true, destination, room, produced);
        ok = m->UnicodeToAnsi(&s, &d, limit, count);
        break;
    case kCharSetUTF8:
        ok = ConvertUTF16ToUTF8(&s, source + count, &d, limit);
        break;
    default:
        return false;
    }
    *produced = int32_t(d - destination);
    return ok;
}

bool ConvertByteSets(const uint8_t* source, int32_t count, int32_t fromSet,
    uint8_t* destination, int32_t room, int32_t* produced)
{
    *produced = 0;
    if (count <= 0)
        return true;
    if (source == nullptr || destination == nullptr || room < 0)
        return false;
    const uint8_t* s = source;
    uint8_t* d = destination;
    // Any fromSet other than Mac Roman is treated as ANSI.
    bool ok = fromSet == kCharSetMacRoman ? MacToAnsiBytes(&s, &d, destination + room, count)
                                          : AnsiToMacBytes(&s, &d, destination + room, count);
    *produced = int32_t(d - destination);
    return ok;
}

UniChar FoldCaseUnit(UniChar unit)
{
    VIntlMgr* m = GetDefaultIntlMgr();
    if (m != nullptr) {
        uint16_t folded = unit;
        m->ToUpperChar(&folded, /*variant=*/false);
        // A unit the manager leaves unchanged falls through to the rules below, which turn U+00E9
        // into U+00C9 (233 - 32 = 201).
        if (folded != unit)
            return folded;
    }
    if (unit >= 'a' && unit <= 'z')
        return UniChar(unit - 32);
    // Latin-1 small letters U+00E0..U+00FE (but the division sign) fold to
    // U+00C0..U+00DE.
    if (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7)
        return UniChar(unit - 32);
    return unit;
}

// --- UTF-16 views of strings ---

UniTextView::UniTextView(const VString& string, bool copy)
    : fUnits(fShort)
{
    // Keeps Units() pointing at a closed empty text on the early returns below.
    fShort[0] = 0;
    int32_t length = string.GetLength();
    if (length <= 0)
        return;
    if (string.IsUnicode() && !copy) {
        // The view borrows the string's own characters, so the string must outlive it; the
        // destructor undoes the lock.
        fLocked = &string;
        fUnits = static_cast<const UniChar*>(string.LockChars());
        fLength = length;
        return;
    }
    if (length <= 255) {
        // A byte string converts into at most max - 1 units.
        fLength = string.ToUniChars(fShort, 0, string.IsUnicode() ? 255 : 256);
        return;
    }
    fLong.reset(new (std::nothrow) VText());
    if (fLong == nullptr)
        return;
    {
        // The inner block ends this lock once the characters are copied; from then on only the
        // copy is read.
        VStringCharsLock chars(string);
        if (string.IsUnicode())
            fLong->FromUniChars(chars.Units(), 0, length);
        else
            fLong->FromChars(chars.Bytes(), 0, length, string.GetCharSet());
    }
    // Pointing at the copy lets the destructor unlock it the same way as a borrowed string.
    fLocked = fLong.get();
    fUnits = static_cast<const UniChar*>(fLong->LockChars());
    fLength = fLong->GetLength();
}

UniTextView::~UniTextView()
{
    // Runs before the members are destroyed, so a long copy is unlocked before fLong deletes it.
    // Short and empty texts hold no lock.
    if (fLocked != nullptr)
        fLocked->UnlockChars();
}
