/*
 * Sets up one dialect's text services and runs them. Init resolves the dialect, takes a reference
 * to the converter of its script together with the matching decoder and encoder, and fills eight
 * table slots; the other calls work from that state. Conversions pick a table by byte set and pass
 * through the Decode or Encode loops, which move the caller's cursors one character at a time.
 * Case mapping and set tests read the slots under a scoped lock, and comparison combines a small
 * built-in weighting with the system's own compare. Without a converter the conversions still run,
 * on a placeholder table and the resource coders.
 */
#include "framework/core/VIntlMgr.h"

#include "framework/core/IntlCoders.h"
#include "framework/core/IntlTables.h"
#include "framework/core/UcvtFormat.h"
#include "framework/core/VIntlConverterData.h"
#include "framework/core/VIntlManagerRoot.h"
#include "platform/native/NativeLocale.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbScript.h"

#include <cstring>
#include <memory>

// Table resources of the manager ('lwrn', 'lwra', 'uprn', 'upra', 'uset')
// and the dialect list 'XDLC' are read in native order. Every count read from
// them is checked against the block's size: a damaged table ends its scan.

namespace {

// The table accessors answer this when there is no converter, so the loops can take a table by
// reference without a null test.
const VIntlTable kMissingTable;

// EncodeOne turns these two into line-end bytes itself, before the encoder sees them.
constexpr uint16_t kLineSeparator = 0x2028;
constexpr uint16_t kParagraphSeparator = 0x2029;
constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;

// Characters up to here compare by code, never through the system.
constexpr uint16_t kFoldTableLast = 0x00C0;

// Weight of a character up to U+00C0 when case is ignored: 'a'..'z' weigh
// as 'A'..'Z', and U+00C0 above every other entry.
int32_t FoldWeight(uint16_t c)
{
    // Folding to capitals also decides the order against punctuation: 'a' against '[' compares 65
    // with 91 and sorts first, although its code 97 is the higher one.
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 'A';
    if (c == kFoldTableLast)
        return 256;
    return c;
}

// Reduces a difference to -1, 0 or 1, the scale CompareChars promises, so weights and system
// answers can be mixed.
int32_t Sign(int32_t value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Copied rather than read through a cast pointer, because table offsets carry no alignment
// promise.
uint16_t Native16(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Same copy for 32 bits: the first 'XDLC' record starts at offset 2, which is not a multiple of
// four.
int32_t Native32(const uint8_t* p)
{
    int32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Units before the terminating zero; the text must not be null.
int32_t UniLength(const uint16_t* text)
{
    int32_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

// The primary language with the default sublanguage.
int32_t DefaultSublanguage(int32_t dialect)
{
    // Keeps the low 10 bits and sets sublanguage 1: 0x0C0C (3084) becomes 0x040C (1036). A value
    // that comes back unchanged already has the default sublanguage.
    return (dialect & 0x3FF) | 0x400;
}

} // namespace

// Holds a table's bytes locked for a scope. A nested operation finds the
// pointer set and reuses the outer lock.
class VIntlMgr::SlotReadScope {
public:
    // The outermost scope creates the guard and publishes its pointer in the slot; an inner one
    // leaves fGuard empty, so its end cannot unlock the block under the outer scope.
    explicit SlotReadScope(TableSlotData& table)
        : fTable(table)
        , fNested(table.locked != nullptr)
    {
        if (!fNested) {
            fGuard = std::make_unique<HandleLockGuard>(table.handle.Get());
            table.locked = reinterpret_cast<const uint8_t*>(fGuard->Data());
        }
    }
    ~SlotReadScope()
    {
        // Runs before fGuard is destroyed, so the slot's pointer is cleared while the block is
        // still locked and never outlives the lock.
        if (!fNested)
            fTable.locked = nullptr;
    }
    SlotReadScope(const SlotReadScope&) = delete;
    SlotReadScope& operator=(const SlotReadScope&) = delete;

    const uint8_t* Bytes() const { return fTable.locked; }

private:
    // Held by reference, so the slot must outlive the scope.
    TableSlotData& fTable;
    bool fNested;
    std::unique_ptr<HandleLockGuard> fGuard;
};

// --- life ---

VIntlMgr::VIntlMgr()
    : fDecoder(DecodeFromResource)
    , fEncoder(EncodeFromResource)
{
}

VIntlMgr::~VIntlMgr()
{
    // Gives back the reference taken in Init. The statistics counters are borrowed pointers and
    // are left alone.
    if (fConverter != nullptr)
        fConverter->Release();
}

OwnedHandle VIntlMgr::LoadTableResource(uint32_t type, int16_t id)
{
    Handle h = TbGetResource(type, id);
    if (h == nullptr)
        return OwnedHandle();
    // Detached, not removed: the block becomes the manager's while the
    // resource stays in its file.
    TbDetachResource(h);
    // Ownership is taken before the block is tested, so the early return below does not leave a
    // detached handle without an owner.
    OwnedHandle detached(h);
    // A handle with no block behind it counts as an absent resource, which lets Init try its
    // fallback.
    if (*h == nullptr)
        return OwnedHandle();
    return detached;
}

int32_t VIntlMgr::ResolveDialect()
{
    // The order of the tests matters: the user default is first turned into the start-up value,
    // which the next test resolves. So -2 and 0 both end as the user's language, and -1 as the
    // system's.
    if (fDialect == kDialectUserDefault)
        fDialect = kDialectStartup;
    if (fDialect == kDialectStartup)
        fDialect = NativeUserDefaultLanguage() & 0xFFFF;
    else if (fDialect == kDialectSystemDefault)
        fDialect = NativeSystemDefaultLanguage() & 0xFFFF;
    return fDialect;
}

// The list is a 16-bit count followed by 22-byte records, each starting with a 32-bit dialect and
// a 16-bit script code. The exact dialect is searched first, then its default sublanguage, so
// 0x0C0C can be answered by the record for 0x040C.
int32_t VIntlMgr::LookupScriptCode(int32_t dialect)
{
    Handle h = TbGetResource(kIntlDialectScripts, kIntlDialectListId);
    if (h == nullptr)
        return -1;
    int32_t result = -1;
    {
        HandleLockGuard lock(h);
        const auto* bytes = reinterpret_cast<const uint8_t*>(lock.Data());
        const int32_t size = TbGetHandleSize(h);
        constexpr int32_t kRecordSize = 22;
        if (bytes != nullptr && size >= 2) {
            // The count is signed, so a negative one simply gives no rounds. A large one is cut to
            // the whole records present: a block of 46 bytes holds (46 - 2) / 22 = 2.
            int32_t count = static_cast<int16_t>(Native16(bytes));
            if (count > (size - 2) / kRecordSize)
                count = (size - 2) / kRecordSize;
            int32_t wanted = dialect;
            for (int32_t attempt = 0; attempt < 2 && result == -1; ++attempt) {
                for (int32_t i = 0; i < count; ++i) {
                    const uint8_t* record = bytes + 2 + i * kRecordSize;
                    if (Native32(record) == wanted) {
                        result = static_cast<int16_t>(Native16(record + 4));
                        break;
                    }
                }
                // A second pass would look for the same value again.
                if (DefaultSublanguage(dialect) == dialect)
                    break;
                wanted = DefaultSublanguage(dialect);
            }
        }
    }
    // The inner block has ended by now, so the lock is gone before the resource is released. The
    // list is only borrowed here, not detached like the manager's own tables.
    TbReleaseResource(h);
    return result;
}

// Fills a slot once: a slot that already has a block answers true without loading. On failure the
// slot stays empty, so the caller can try another id.
bool VIntlMgr::LoadSlot(TableSlot slot, uint32_t type, int16_t id)
{
    if (fTables[slot].handle)
        return true;
    OwnedHandle h = LoadTableResource(type, id);
    if (!h)
        return false;
    // The size has to be read before the move, which empties h.
    fTables[slot].size = TbGetHandleSize(h.Get());
    fTables[slot].handle = std::move(h);
    return true;
}

int16_t VIntlMgr::Init(int32_t dialect)
{
    fDialect = dialect;
    // Must come first: script, flags and table ids below are all derived from the real language
    // identifier, not from 0, -1 or -2.
    ResolveDialect();
    for (VProfilingCounter*& counter : fCounters)
        counter = nullptr;

    // A sublanguage without a script of its own uses the one of its language's default
    // sublanguage; if that fails too, the index stays kNoScript.
    int32_t scriptIndex = ScriptIndexOfLanguage(fDialect);
    if (scriptIndex == kNoScript)
        scriptIndex = ScriptIndexOfLanguage(DefaultSublanguage(fDialect));

    // When the list has no entry the former script code stays, which is -1 for a new manager.
    const int32_t scriptCode = LookupScriptCode(fDialect);
    if (scriptCode != -1)
        fScriptCode = scriptCode;

    // Init may run again, so the reference from an earlier run is returned before a new converter
    // is stored.
    if (fConverter != nullptr) {
        fConverter->Release();
        fConverter = nullptr;
    }
    // With a root the converter is shared and arrives with an added reference; without one the
    // manager creates its own. The destructor releases either in the same way.
    if (gIntlManagerRoot != nullptr)
        fConverter = gIntlManagerRoot->GetConverterData(scriptIndex);
    else if (scriptIndex != kNoScript)
        fConverter = new VIntlConverterData(scriptIndex);
    // Decoder and encoder must change together with the converter, since its tables are only
    // meaningful to its own coders.
    if (fConverter != nullptr) {
        fDecoder = fConverter->Decoder();
        fEncoder = fConverter->Encoder();
    } else {
        fDecoder = DecodeFromResource;
        fEncoder = EncodeFromResource;
    }

    // Only the primary language counts, so all sublanguages share the flags: 1025 & 0x3FF is 1.
    // The first group is Arabic, Hebrew, Urdu and Persian, complex and right to left; 57 is Hindi,
    // complex but left to right.
    switch (fDialect & 0x3FF) {
    case 1:
    case 13:
    case 32:
    case 41:
        fComplexScript = 1;
        fRightToLeft = 1;
        break;
    case 57:
        fComplexScript = 1;
        fRightToLeft = 0;
        break;
    default:
        fComplexScript = 0;
        fRightToLeft = 0;
        break;
    }

    // Resource ids are signed 16-bit numbers, and the case tables are filed under the dialect's
    // own number.
    const int16_t id = static_cast<int16_t>(fDialect);
    const struct {
        TableSlot slot;
        uint32_t type;
    } caseTables[] = {
        {kSlotLower, kIntlLowerTable},
        {kSlotLowerAlt, kIntlLowerTableAlt},
        {kSlotUpper, kIntlUpperTable},
        {kSlotUpperAlt, kIntlUpperTableAlt},
    };
    // Each table falls back to id 0 separately, so a dialect may supply one of its own and take
    // the other three from the common set. Missing under both ids ends Init, with converter and
    // flags already in place.
    for (const auto& table : caseTables) {
        if (!LoadSlot(table.slot, table.type, id) && !LoadSlot(table.slot, table.type, 0))
            return kIntlErrTableMissing;
    }
    // The character sets do not depend on the dialect: ids 0 to 3 go to four slots, which must
    // stay consecutive in TableSlot.
    for (int16_t set = 0; set < 4; ++set) {
        if (!LoadSlot(static_cast<TableSlot>(kSlotSet0 + set), kIntlCharSetTable, set))
            return kIntlErrTableMissing;
    }
    // A dialect whose language has no script has no converter: answered like
    // a missing table, so that the caller falls back to another dialect.
    return fConverter != nullptr ? 0 : kIntlErrTableMissing;
}

// --- accessors ---

bool VIntlMgr::IsDoubleByte() const
{
    // Relies on the order of the kind constants: every kind from kUcvtKindDoubleByte upwards
    // counts as double-byte.
    return fConverter != nullptr && fConverter->GetKind() >= kUcvtKindDoubleByte;
}

VProfilingCounter* VIntlMgr::StatisticsCounter(int32_t index) const
{
    return (index >= 0 && index < 4) ? fCounters[index] : nullptr;
}

void VIntlMgr::SetStatisticsCounter(int32_t index, VProfilingCounter* counter)
{
    // The pointer is stored without taking ownership. Init clears all four, so counters have to be
    // set after it.
    if (index >= 0 && index < 4)
        fCounters[index] = counter;
}

const VIntlTable& VIntlMgr::MacToUnicodeTable() const
{
    return fConverter != nullptr ? fConverter->MacToUnicodeTable() : kMissingTable;
}

const VIntlTable& VIntlMgr::UnicodeToMacTable() const
{
    return fConverter != nullptr ? fConverter->UnicodeToMacTable() : kMissingTable;
}

const VIntlTable& VIntlMgr::AnsiToUnicodeTable() const
{
    return fConverter != nullptr ? fConverter->WinToUnicodeTable() : kMissingTable;
}

const VIntlTable& VIntlMgr::UnicodeToAnsiTable() const
{
    return fConverter != nullptr ? fConverter->UnicodeToWinTable() : kMissingTable;
}

// --- conversion loops ---

bool VIntlMgr::Decode(const VIntlTable& table, const uint8_t** source, uint16_t** destination,
    const uint16_t* limit, int32_t sourceLength)
{
    // An empty or negative length succeeds and leaves both cursors where they are.
    if (sourceLength <= 0)
        return true;
    // A single-byte page converts as one run through its native table; the
    // decoder must be the one the table was built for.
    if (table.units != nullptr && fDecoder == DecodeSingleByte)
        return DecodeSingleByteRun(table.units, source, sourceLength, destination, limit);
    const uint8_t* end = *source + sourceLength;
    // Room is checked before each character, so a false answer leaves the cursors after the last
    // one converted and the caller can go on with a fresh buffer. With three one-byte characters
    // and room for two units, two are converted and the third remains.
    while (*source < end) {
        if (*destination >= limit)
            return false;
        if (!fDecoder(table, source, end, destination, limit))
            return false;
    }
    return true;
}

bool VIntlMgr::DecodeCStr(const VIntlTable& table, const uint8_t** source, uint16_t** destination,
    const uint16_t* limit)
{
    // The zero byte bounds the source, so a lead byte before it never takes
    // the zero as its trail.
    const size_t length = std::strlen(reinterpret_cast<const char*>(*source));
    // The zero itself is not converted, so the caller terminates the destination when it needs
    // that.
    return Decode(table, source, destination, limit, static_cast<int32_t>(length));
}

bool VIntlMgr::DecodeChar(const VIntlTable& table, bool ansi, const uint8_t** source,
    uint16_t** destination, const uint16_t* limit)
{
    // One character: up to two bytes for a double-byte code.
    const int32_t length = (IsDoubleByte() && fConverter->IsLeadByte(*source, ansi)) ? 2 : 1;
    // The end comes from the character itself, as the caller passes no source length; after a lead
    // byte the trail byte must therefore be readable.
    const uint8_t* end = *source + length;
    if (*destination >= limit)
        return false;
    return fDecoder(table, source, end, destination, limit);
}

uint16_t VIntlMgr::DecodeCharValue(const VIntlTable& table, uint8_t c)
{
    const uint8_t* source = &c;
    // Starts at 0, so a byte that cannot be decoded answers 0. The source is bounded to this one
    // byte.
    uint16_t unit = 0;
    uint16_t* destination = &unit;
    Decode(table, &source, &destination, &unit + 1, 1);
    return unit;
}

bool VIntlMgr::EncodeOne(const VIntlTable& table, const uint16_t** source, uint8_t** destination,
    const uint8_t* limit, bool ansi)
{
    if (*destination >= limit)
        return false;
    const uint16_t u = **source;
    // A separator becomes CR in the Mac set and CR LF in the ANSI set, whatever the script's table
    // holds.
    if (u == kLineSeparator || u == kParagraphSeparator) {
        const int32_t count = ansi ? 2 : 1;
        // Both bytes must fit before either is written: with one byte left, the ANSI form answers
        // false and no lone CR is left behind.
        if (limit - *destination < count)
            return false;
        *(*destination)++ = kCR;
        if (ansi)
            *(*destination)++ = kLF;
        ++*source;
        return true;
    }
    return fEncoder(table, source, destination, limit);
}

bool VIntlMgr::Encode(const VIntlTable& table, const uint16_t** source, uint8_t** destination,
    const uint8_t* limit, int32_t sourceCount, bool ansi)
{
    // Runs by count alone, so a zero unit inside the source is encoded like any other; a count of
    // zero or less answers true.
    for (int32_t i = 0; i < sourceCount; ++i) {
        if (!EncodeOne(table, source, destination, limit, ansi))
            return false;
    }
    return true;
}

bool VIntlMgr::EncodeCStr(const VIntlTable& table, const uint16_t** source, uint8_t** destination,
    const uint8_t* limit, bool ansi)
{
    // Stops at the zero without encoding it, so no terminator is written.
    while (**source != 0) {
        if (!EncodeOne(table, source, destination, limit, ansi))
            return false;
    }
    return true;
}

// --- conversions ---

bool VIntlMgr::MacToUnicode(const uint8_t** source, uint16_t** destination, const uint16_t* limit,
    int32_t sourceLength)
{
    // Mac and ANSI conversions share the same decoder; just the table tells them apart.
    return Decode(MacToUnicodeTable(), source, destination, limit, sourceLength);
}

bool VIntlMgr::MacCStrToUnicode(const uint8_t** source, uint16_t** destination,
    const uint16_t* limit)
{
    return DecodeCStr(MacToUnicodeTable(), source, destination, limit);
}

bool VIntlMgr::MacCharToUnicode(const uint8_t** source, uint16_t** destination,
    const uint16_t* limit)
{
    return DecodeChar(MacToUnicodeTable(), /*ansi=*/false, source, destination, limit);
}

bool VIntlMgr::UnicodeToMac(const uint16_t** source, uint8_t** destination, const uint8_t* limit,
    int32_t sourceCount)
{
    return Encode(UnicodeToMacTable(), source, destination, limit, sourceCount, /*ansi=*/false);
}

bool VIntlMgr::UnicodeCStrToMac(const uint16_t** source, uint8_t** destination,
    const uint8_t* limit)
{
    return EncodeCStr(UnicodeToMacTable(), source, destination, limit, /*ansi=*/false);
}

bool VIntlMgr::UnicodeCharToMac(const uint16_t** source, uint8_t** destination,
    const uint8_t* limit)
{
    // Goes through the counted loop, not the zero-terminated one, so a zero character is encoded
    // too.
    return Encode(UnicodeToMacTable(), source, destination, limit, 1, /*ansi=*/false);
}

bool VIntlMgr::AnsiToUnicode(const uint8_t** source, uint16_t** destination, const uint16_t* limit,
    int32_t sourceLength)
{
    return Decode(AnsiToUnicodeTable(), source, destination, limit, sourceLength);
}

bool VIntlMgr::AnsiCStrToUnicode(const uint8_t** source, uint16_t** destination,
    const uint16_t* limit)
{
    return DecodeCStr(AnsiToUnicodeTable(), source, destination, limit);
}

bool VIntlMgr::AnsiCharToUnicode(const uint8_t** source, uint16_t** destination,
    const uint16_t* limit)
{
    return DecodeChar(AnsiToUnicodeTable(), /*ansi=*/true, source, destination, limit);
}

bool VIntlMgr::UnicodeToAnsi(const uint16_t** source, uint8_t** destination, const uint8_t* limit,
    int32_t sourceCount)
{
    return Encode(UnicodeToAnsiTable(), source, destination, limit, sourceCount, /*ansi=*/true);
}

bool VIntlMgr::UnicodeCStrToAnsi(const uint16_t** source, uint8_t** destination,
    const uint8_t* limit)
{
    return EncodeCStr(UnicodeToAnsiTable(), source, destination, limit, /*ansi=*/true);
}

bool VIntlMgr::UnicodeCharToAnsi(const uint16_t** source, uint8_t** destination,
    const uint8_t* limit)
{
    return Encode(UnicodeToAnsiTable(), source, destination, limit, 1, /*ansi=*/true);
}

uint16_t VIntlMgr::MacCharValueToUnicode(uint8_t c)
{
    return DecodeCharValue(MacToUnicodeTable(), c);
}

uint16_t VIntlMgr::AnsiCharValueToUnicode(uint8_t c)
{
    return DecodeCharValue(AnsiToUnicodeTable(), c);
}

uint8_t VIntlMgr::UnicodeCharValueToMac(uint16_t c)
{
    const uint16_t* source = &c;
    // Two bytes of room let a double-byte character be encoded whole, though only its first byte
    // is answered; with one byte it would not fit and the answer would be 0.
    uint8_t bytes[2] = {0, 0};
    uint8_t* destination = bytes;
    Encode(UnicodeToMacTable(), &source, &destination, bytes + 2, 1, /*ansi=*/false);
    return bytes[0];
}

// --- comparison ---

int32_t VIntlMgr::CompareChars(uint16_t a, uint16_t b, bool exact)
{
    if (a <= kFoldTableLast && b <= kFoldTableLast) {
        if (exact)
            return Sign(int32_t(a) - int32_t(b));
        return Sign(FoldWeight(a) - FoldWeight(b));
    }
    // Equal units are settled here, without asking the system.
    if (a == b)
        return 0;
    // The system's answer (1, 2, 3 or 0 on failure) less 2.
    return NativeCompareText(&a, 1, &b, 1, /*ignoreCase=*/!exact) - 2;
}

int32_t VIntlMgr::CompareStrings(const uint16_t* a, const uint16_t* b, bool exact)
{
    if (a == nullptr || b == nullptr)
        return (a == nullptr && b == nullptr) ? 0 : (a == nullptr ? -1 : 1);

    // Only b is taken as a pattern, and only a wildcard at its end counts. With '@' (64, the
    // initial wildcard), "abcd" against "ab@" compares two characters and answers 0. A lone "@" is
    // compared literally.
    if (fWildcardEnabled != 0) {
        const int32_t patternLength = UniLength(b);
        // A text shorter than the part before the wildcard goes to the plain comparison: "a"
        // against "ab@" reaches its zero opposite 'b' and answers -1.
        if (patternLength >= 2 && b[patternLength - 1] == fWildcardChar
            && UniLength(a) >= patternLength - 1) {
            for (int32_t i = 0; i < patternLength - 1; ++i) {
                const int32_t result = CompareChars(a[i], b[i], exact);
                if (result != 0)
                    return result;
            }
            return 0;
        }
    }

    for (int32_t i = 0;; ++i) {
        const uint16_t ca = a[i];
        const uint16_t cb = b[i];
        if (ca == 0 && cb == 0)
            return 0;
        // The end of a text weighs 0 in the first branch and is handled by the next two otherwise,
        // so the shorter text sorts first and the system is never asked about a zero. Any
        // difference returns, which keeps the loop from passing either terminator.
        int32_t result;
        if (ca <= kFoldTableLast && cb <= kFoldTableLast)
            result = exact ? Sign(int32_t(ca) - int32_t(cb)) : Sign(FoldWeight(ca) - FoldWeight(cb));
        else if (ca == 0)
            result = -1;
        else if (cb == 0)
            result = 1;
        else
            result = CompareChars(ca, cb, exact);
        if (result != 0)
            return result;
    }
}

// --- case and character classes ---

void VIntlMgr::MapCase(TableSlot slot, uint16_t* chars, int32_t count)
{
    // Maps in place through a table of a 16-bit range count, then for each range its first and
    // last character and one replacement per character. Characters outside the ranges stay as they
    // are.
    TableSlotData& table = fTables[slot];
    if (!table.handle || chars == nullptr || count <= 0)
        return;
    SlotReadScope scope(table);
    const uint8_t* bytes = scope.Bytes();
    const int32_t size = table.size;
    if (bytes != nullptr && size >= 2) {
        const int32_t rangeCount = static_cast<int16_t>(Native16(bytes));
        for (int32_t i = 0; i < count; ++i) {
            const uint16_t c = chars[i];
            int32_t offset = 2;
            for (int32_t r = 0; r < rangeCount && offset + 4 <= size; ++r) {
                const uint16_t first = Native16(bytes + offset);
                const uint16_t last = Native16(bytes + offset + 2);
                // Bytes of the range's replacements, computed in 32 bits: 0x61 to 0x7A has 26
                // entries, so 52 bytes. Starting at offset 2, 'c' is then read at 2 + 4 + 2 * 2 =
                // 10, and the next range begins at 58.
                const int32_t entries = (int32_t(last) - first + 1) * 2;
                // Ranges are expected in ascending order, so a character below the current one
                // cannot occur later. A reversed range or one running past the block ends the scan
                // for this character.
                if (last < first || c < first || offset + 4 + entries > size)
                    break;
                if (c <= last) {
                    chars[i] = Native16(bytes + offset + 4 + (c - first) * 2);
                    break;
                }
                offset += 4 + entries;
            }
        }
    }
}

bool VIntlMgr::InSet(TableSlot slot, uint16_t c)
{
    // The set is a 16-bit count followed by pairs of first and last character, both inclusive. An
    // empty slot answers false.
    TableSlotData& table = fTables[slot];
    if (!table.handle)
        return false;
    SlotReadScope scope(table);
    const uint8_t* bytes = scope.Bytes();
    if (bytes == nullptr || table.size < 2)
        return false;
    int32_t pairCount = static_cast<int16_t>(Native16(bytes));
    // Cuts the count to the whole pairs present: 12 bytes hold (12 - 2) / 4 = 2.
    if (pairCount > (table.size - 2) / 4)
        pairCount = (table.size - 2) / 4;
    for (int32_t i = 0; i < pairCount; ++i) {
        const uint16_t first = Native16(bytes + 2 + i * 4);
        const uint16_t last = Native16(bytes + 4 + i * 4);
        // Needs ascending pairs: a character in the gap before this pair is in no later one
        // either.
        if (c < first)
            return false;
        if (c <= last)
            return true;
    }
    return false;
}

void VIntlMgr::ToUpperChars(uint16_t* chars, int32_t count, bool variant)
{
    // The variant chooses the alternative table, which is loaded separately and may come from a
    // different id than the plain one.
    MapCase(variant ? kSlotUpperAlt : kSlotUpper, chars, count);
}

void VIntlMgr::ToLowerChars(uint16_t* chars, int32_t count, bool variant)
{
    MapCase(variant ? kSlotLowerAlt : kSlotLower, chars, count);
}

void VIntlMgr::ToUpperChar(uint16_t* c, bool variant)
{
    ToUpperChars(c, 1, variant);
}

void VIntlMgr::ToLowerChar(uint16_t* c, bool variant)
{
    ToLowerChars(c, 1, variant);
}

bool VIntlMgr::IsLineBreakChar(uint16_t c)
{
    return InSet(kSlotSet2, c);
}

bool VIntlMgr::IsInCharSet0(uint16_t c)
{
    return InSet(kSlotSet0, c);
}

bool VIntlMgr::IsInCharSet1(uint16_t c)
{
    return InSet(kSlotSet1, c);
}

bool VIntlMgr::IsInCharSet3(uint16_t c)
{
    return InSet(kSlotSet3, c);
}

// --- double-byte Pascal strings ---

void VIntlMgr::TruncateDoubleByteSafe(unsigned char* pstr, int32_t newLength)
{
    // The string is only ever shortened. A length equal to the present one still goes through, so
    // a trailing first byte is dropped then as well.
    if (pstr == nullptr || newLength < 0 || pstr[0] < newLength)
        return;
    int32_t length = newLength;
    // Looks at the last byte that would be kept. For a new length of 5 that is offset 4; if it is
    // the first half of a pair, the length becomes 4 so that the pair is not split.
    if (IsDoubleByte() && newLength > 0
        && TbCharByteType(pstr + 1, static_cast<int16_t>(newLength - 1),
               static_cast<int16_t>(fScriptCode)) == kTbFirstByte)
        length = newLength - 1;
    // Fits a byte, since the length is no greater than the old one. The bytes beyond it stay in
    // the buffer.
    pstr[0] = static_cast<unsigned char>(length);
}

int32_t VIntlMgr::FindInPString(const unsigned char* pattern, const unsigned char* text)
{
    // An empty pattern, or one longer than the text, is never found; this also keeps the last
    // start position below from being negative.
    if (pattern == nullptr || text == nullptr || pattern[0] == 0 || pattern[0] > text[0])
        return 0;
    const int32_t patternLength = pattern[0];
    // The last offset where the pattern still fits: text of 5 and pattern of 2 give 3, so offsets
    // 0 to 3 are tried.
    const int32_t last = text[0] - patternLength;
    const bool doubleByte = IsDoubleByte();
    const int16_t script = static_cast<int16_t>(fScriptCode);
    // The kind of the pattern's first byte, which a match must share.
    const int16_t patternKind = doubleByte ? TbCharByteType(pattern + 1, 0, script) : 0;
    for (int32_t i = 0; i <= last; ++i) {
        if (std::memcmp(text + 1 + i, pattern + 1, static_cast<size_t>(patternLength)) != 0)
            continue;
        // Equal bytes are not enough in double-byte text: a pattern's first byte may equal the
        // second half of another character. Such a match is passed over and the search goes on.
        if (doubleByte && TbCharByteType(text + 1, static_cast<int16_t>(i), script) != patternKind)
            continue;
        // One-based, so it is also the index in the Pascal string, whose byte 0 is the length; 0
        // is left free to mean not found.
        return i + 1;
    }
    return 0;
}
