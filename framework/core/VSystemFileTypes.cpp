// The system object's table of Mac file types: four parallel columns (type,
// alias code, extension code, flag), one row per type, loaded from the
// 'FMAP' resources and grown by the file dialogs. Codes are four-character
// codes in source order; extension codes are normalised (upper case, no
// leading '.', zero bytes in place of trailing blanks).
#include "framework/core/VSystem.h"

#include "framework/core/VArrayBoolean.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayWord.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/VResourceSource.h"

#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kFileMapType = FourCC("FMAP");
constexpr uint32_t kTextType = FourCC("TEXT");
// The three four-byte codes fill offsets 0 to 11 of an entry and the flag byte sits at 12, so an
// entry is 14 bytes long and entries are not aligned on four.
constexpr int32_t kFileMapEntrySize = 14;
constexpr int32_t kFileMapFlagOffset = 12;
// The character that begins every type code the table makes itself.
constexpr UniChar kMadeTypeMark = 8;

// The first character lands in the highest byte, so TEXT becomes 0x54455854 whatever the host's
// byte order.
uint32_t PackCode(const uint8_t (&c)[4])
{
    return (uint32_t(c[0]) << 24) | (uint32_t(c[1]) << 16) | (uint32_t(c[2]) << 8) | uint32_t(c[3]);
}

// True for bytes that upper-casing cannot change. Anything else, an inner blank or a hyphen
// included, merely sends the code down the slower path through the international manager.
bool IsPlainCodeChar(uint8_t c)
{
    return c == 0 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// Upper case of a Mac-character-set byte: ASCII directly, the other
// characters by the current international manager (the default one when
// none is current).
uint8_t UpperMacByte(uint8_t c, VIntlMgr* manager)
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c;
    if (manager == nullptr)
        return c;
    UniChar unit = manager->MacCharValueToUnicode(c);
    manager->ToUpperChar(&unit, /*variant=*/false);
    const uint8_t upper = manager->UnicodeCharValueToMac(unit);
    // A zero from the conversion back means no Mac equivalent. The byte is then kept, because a
    // zero inside a code would read as padding.
    return upper != 0 ? upper : c;
}

// A character of a file name as a Mac-character-set byte; '?' when it has
// none.
uint8_t NameCharToMac(UniChar unit)
{
    if (unit < 0x80)
        return uint8_t(unit);
    VIntlMgr* manager = GetDefaultIntlMgr();
    const uint8_t c = manager != nullptr ? manager->UnicodeCharValueToMac(unit) : 0;
    return c != 0 ? c : uint8_t('?');
}

// Takes the four bytes in host order, without swapping. The copy is needed because an entry may
// start at an address that is not a multiple of four.
uint32_t ReadHostU32(const uint8_t* p)
{
    uint32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

} // namespace

// --- codes ---

void VSystem::NormalizeTypeCode(uint32_t* code)
{
    if (code == nullptr)
        return;
    uint8_t c[4] = {uint8_t(*code >> 24), uint8_t(*code >> 16), uint8_t(*code >> 8), uint8_t(*code)};
    // Blanks must go before the dot does. For ".ab " this gives ".ab" plus a zero, then "ab" and
    // two zeros, finally "AB". Shifting first would put a zero last, stop this loop at once and
    // leave the blank inside the code.
    for (int32_t i = 3; i >= 0 && c[i] == ' '; --i)
        c[i] = 0;
    if (c[0] == '.') {
        c[0] = c[1];
        c[1] = c[2];
        c[2] = c[3];
        c[3] = 0;
    }
    if (!IsPlainCodeChar(c[0]) || !IsPlainCodeChar(c[1]) || !IsPlainCodeChar(c[2]) || !IsPlainCodeChar(c[3])) {
        VIntlMgr* current = GetCurrentIntlMgrGlobal();
        VIntlMgr* manager = current != nullptr ? current : GetDefaultIntlMgr();
        for (uint8_t& byte : c)
            byte = UpperMacByte(byte, manager);
        // Only the current manager is released here; the default one is used without giving up a
        // reference.
        if (current != nullptr)
            current->Release();
    }
    *code = PackCode(c);
}

// Returns 0 when there is no dot near the end or when nothing follows it, so callers cannot tell
// the two apart.
uint32_t VSystem::ExtensionCodeOfName(const VString& name)
{
    const int32_t length = name.GetLength();
    // Positions count from 1, and only the last five characters are searched: a dot and up to four
    // more. "report.txt" has length 10, so the scan starts at 6, finds the dot at 7 and yields
    // "TXT". "a.xhtml" starts at 3, past its dot, and yields 0.
    const int32_t first = length > 5 ? length - 4 : 1;
    int32_t dot = 0;
    for (int32_t position = first; position <= length; ++position) {
        if (name.GetUniChar(position) == '.') {
            dot = position;
            break;
        }
    }
    if (dot == 0)
        return 0;
    uint8_t c[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < 4 && dot + 1 + i <= length; ++i)
        c[i] = NameCharToMac(name.GetUniChar(dot + 1 + i));
    uint32_t code = PackCode(c);
    NormalizeTypeCode(&code);
    return code;
}

// --- the table ---

int32_t VSystem::FindCode(const VArrayLong& column, uint32_t code, int32_t start)
{
    // The start lies past the end when the table is empty, or when GetTypeForCode goes on after a
    // hit in the last row.
    if (start > column.GetCount())
        return -1;
    return column.FindLong(int32_t(code), start, /*forward=*/true, /*mode=*/0);
}

// A row exists only as the same index in all four columns, so every append must reach each of
// them.
void VSystem::AppendFileType(uint32_t type, uint32_t alias, uint32_t extension, bool flag)
{
    fTypes->AppendLong(int32_t(type), /*synchronized=*/false);
    fAliases->AppendLong(int32_t(alias), /*synchronized=*/false);
    fExtensions->AppendLong(int32_t(extension), /*synchronized=*/false);
    fTypeFlags->AppendBoolean(flag, /*synchronized=*/false);
}

int32_t VSystem::CountFileTypes() const
{
    return fTypes->GetCount();
}

// Rows are added to whatever the table already holds, with no check for duplicates. Lookups search
// forward from row 1, so for a repeated code the row loaded earlier is the one found.
void VSystem::LoadFileTypes(VResourceSource* file)
{
    if (file != nullptr) {
        std::unique_ptr<VArrayWord> ids(file->GetResourceIDs(kFileMapType));
        const int32_t count = ids != nullptr ? ids->GetCount() : 0;
        for (int32_t i = 1; i <= count; ++i) {
            Handle map = file->GetResource(kFileMapType, ids->GetWord(i), nullptr);
            if (map == nullptr)
                continue;
            const uint8_t* bytes = static_cast<const uint8_t*>(file->LockResource(map));
            const int32_t size = int32_t(file->GetResourceSize(map));
            if (bytes != nullptr && size >= 2) {
                int16_t entries = 0;
                std::memcpy(&entries, bytes, sizeof entries);
                // Only entries that lie wholly inside the resource are read.
                const int32_t room = (size - 2) / kFileMapEntrySize;
                const int32_t usable = entries < 0 ? 0 : (entries < room ? entries : room);
                for (int32_t e = 0; e < usable; ++e) {
                    const uint8_t* entry = bytes + 2 + e * kFileMapEntrySize;
                    uint32_t extension = ReadHostU32(entry + 8);
                    NormalizeTypeCode(&extension);
                    AppendFileType(ReadHostU32(entry), ReadHostU32(entry + 4), extension,
                        (entry[kFileMapFlagOffset] & 0x80) != 0);
                }
            }
            // The values have been copied into the columns by now, so the table keeps no pointer
            // into the resource.
            file->UnlockResource(map);
            file->ReleaseResource(map);
        }
    }
    // Appended last and even without a file, so the table has at least one row after loading.
    AppendFileType(kFileTypeAny, kFileTypeAny, 0, false);
}

bool VSystem::HasFileType(uint32_t type) const
{
    return FindCode(*fTypes, type, 1) > 0;
}

// A result of 0 means either an unknown type or a row that has no extension.
uint32_t VSystem::GetExtensionForType(uint32_t type) const
{
    if (type == kFileTypeAny)
        return type;
    const int32_t row = FindCode(*fTypes, type, 1);
    return row > 0 ? uint32_t(fExtensions->GetLong(row)) : 0;
}

// The argument is compared as it stands, while the column holds normalised codes, so callers must
// normalise first: "txt " would not find "TXT".
uint32_t VSystem::GetTypeForExtension(uint32_t extension) const
{
    if (extension == kFileTypeAny)
        return extension;
    const int32_t row = FindCode(*fExtensions, extension, 1);
    return row > 0 ? uint32_t(fTypes->GetLong(row)) : 0;
}

uint32_t VSystem::GetAliasForType(uint32_t type) const
{
    if (type == kFileTypeAny)
        return type;
    const int32_t row = FindCode(*fTypes, type, 1);
    return row > 0 ? uint32_t(fAliases->GetLong(row)) : 0;
}

bool VSystem::GetTypeFlag(uint32_t type) const
{
    if (type == kFileTypeAny)
        return false;
    const int32_t row = FindCode(*fTypes, type, 1);
    return row > 0 && fTypeFlags->GetBoolean(row);
}

// Text files are resolved by the name's extension, falling back to TEXT itself; other codes, or
// calls without a name, go through the alias column and give 0 when nothing fits.
uint32_t VSystem::GetTypeForCode(uint32_t code, bool flag, const VString* fileName) const
{
    if (code == kFileTypeAny)
        return code;
    if (fileName != nullptr && code == kTextType) {
        uint32_t extension = ExtensionCodeOfName(*fileName);
        if (extension == 0)
            extension = kTextType;
        const int32_t row = FindCode(*fExtensions, extension, 1);
        // Only the first row with this extension is considered, and a differing flag ends in plain
        // TEXT. Row 1 is accepted whatever its flag.
        if (row < 0 || (row > 1 && fTypeFlags->GetBoolean(row) != flag))
            return kTextType;
        return uint32_t(fTypes->GetLong(row));
    }
    int32_t row = FindCode(*fAliases, code, 1);
    // Goes on to the next row with the same alias until the flag agrees. With the alias in rows 3
    // (false) and 7 (true) and a true flag asked for, row 3 is passed over, the search resumes at
    // 4 and row 7 is returned.
    while (row > 1 && fTypeFlags->GetBoolean(row) != flag)
        row = FindCode(*fAliases, code, row + 1);
    return row > 0 ? uint32_t(fTypes->GetLong(row)) : 0;
}

void VSystem::AddFileType(uint32_t type, uint32_t extension, uint32_t alias)
{
    // A type already listed keeps its row unchanged; the new extension and alias are ignored.
    if (HasFileType(type))
        return;
    NormalizeTypeCode(&extension);
    AppendFileType(type, alias, extension, false);
}

void VSystem::RemoveFileType(uint32_t type)
{
    const int32_t row = FindCode(*fTypes, type, 1);
    if (row < 0)
        return;
    // The same row leaves every column, or the later rows would no longer line up. Those rows move
    // up by one, so row numbers held across this call go stale.
    fTypes->DeleteElements(row, 1);
    fAliases->DeleteElements(row, 1);
    fExtensions->DeleteElements(row, 1);
    fTypeFlags->DeleteElements(row, 1);
}

uint32_t VSystem::NewTypeCode() const
{
    VStr<16> text;
    text.AppendUniChar(kMadeTypeMark);
    // The number is the row the next append will fill: with 41 rows the text is the mark followed
    // by 42. The code must therefore be made before its row is appended.
    text.AppendLong(CountFileTypes() + 1, /*format=*/0);
    return text.GetFourCharCode();
}

uint32_t VSystem::MakeTypeForCode(uint32_t alias)
{
    const uint32_t type = NewTypeCode();
    // The made type stands in as its own extension, since only the alias is known.
    AppendFileType(type, alias, type, false);
    return type;
}

uint32_t VSystem::MakeTypeForExtension(uint32_t extension)
{
    const uint32_t type = NewTypeCode();
    NormalizeTypeCode(&extension);
    // Here the made type serves as its own alias, the extension being the known part.
    AppendFileType(type, type, extension, false);
    return type;
}
