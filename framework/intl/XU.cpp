/*
 * Inverts a to-Unicode table into a map from each Unicode value to its codes. Both loaders empty
 * the map, pass entries through Enter, which drops pairs set aside, and then rebuild the duplicate
 * list. The edits move codes between the map and the set-aside set and rebuild that list as well.
 * Set-aside text has to be given before a table is loaded, because setting it later does not
 * filter the map already built.
 */
#include "framework/intl/XU.h"

#include "framework/core/UcvtFormat.h"
#include "framework/core/VString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Copied with memcpy because the table pointer need not be aligned for 16-bit reads.
uint16_t Host16(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
}

// A decimal number from 0 to 65,535, spaces around it allowed.
bool NumberOfUnits(const std::vector<UniChar>& units, uint16_t* value)
{
    size_t i = 0;
    size_t end = units.size();
    while (i < end && units[i] == ' ')
        ++i;
    while (end > i && units[end - 1] == ' ')
        --end;
    // Empty or all-space text is not a number, rather than 0.
    if (i == end)
        return false;
    uint32_t number = 0;
    for (; i < end; ++i) {
        if (units[i] < '0' || units[i] > '9')
            return false;
        number = number * 10 + (units[i] - '0');
        // Checked after each digit, so number is at most 65,535 before the next multiplication and
        // cannot wrap, however long the text is.
        if (number > 0xFFFF)
            return false;
    }
    *value = static_cast<uint16_t>(number);
    return true;
}

} // namespace

XU::XU(const VString& setAsideText)
{
    SetSetAsideText(setAsideText);
}

// --- loading ---

bool XU::LoadFileTable(const uint8_t* table, int32_t size)
{
    // Cleared before any check, so a failed load leaves no codes of the previous table. The
    // set-aside pairs stay.
    fMap.clear();
    fKind = 0;
    bool ok = table != nullptr && size >= kUcvtTableHeaderSize;
    if (ok) {
        const int16_t kind = static_cast<int16_t>(UcvtRead16(table + kUcvtTableKindOffset));
        // The size needed depends on the kind, so it is checked before the first entry is read.
        ok = (kind == kUcvtKindSingleByte || kind == kUcvtKindDoubleByte) && size >= UcvtToUnicodeSize(kind);
        if (ok) {
            fKind = kind;
            const int32_t codes = kind == kUcvtKindSingleByte ? 256 : 65536;
            const uint8_t* entries = table + (kind == kUcvtKindSingleByte ? kUcvtEntriesOffset : kUcvtDoubleByteUnitsOffset);
            for (int32_t code = 0; code < codes; ++code) {
                const uint16_t unicode = UcvtRead16(entries + 2 * code);
                // A zero entry means the code has no Unicode value, except for code 0, which
                // really maps to U+0000.
                if (unicode != 0 || code == 0)
                    Enter(unicode, static_cast<uint16_t>(code));
            }
        }
    }
    RebuildDuplicates();
    return ok;
}

bool XU::LoadResourceTable(const uint8_t* table, int32_t size)
{
    fMap.clear();
    fKind = 0;
    bool ok = table != nullptr && size >= 2;
    // The first word selects the layout: 1 is a flat list of 256 units, a larger n is a counted
    // list of entries with n code bytes each.
    const int32_t n = ok ? Host16(table) : 0;
    if (ok && n == 1) {
        ok = size >= 2 + 256 * 2;
        if (ok) {
            fKind = kUcvtKindSingleByte;
            for (int32_t code = 0; code < 256; ++code) {
                const uint16_t unicode = Host16(table + 2 + 2 * code);
                // 0xFFFF marks a byte no unit produced.
                if (unicode != 0xFFFF && (unicode != 0 || code == 0))
                    Enter(unicode, static_cast<uint16_t>(code));
            }
        }
    } else if (ok && n > 1) {
        ok = size >= 4;
        if (ok) {
            fKind = kUcvtKindDoubleByte;
            // The code bytes are padded to an even length and follow a 2-byte unit: n = 2 gives 4
            // bytes an entry, n = 3 gives 6.
            const int32_t entrySize = ((n + 1) & ~1) + 2;
            int32_t count = Host16(table + 2);
            // The stored count is cut to what fits: with 20 bytes and 4-byte entries, (20 - 4) / 4
            // allows 4 entries even if the table states more.
            count = std::min(count, (size - 4) / entrySize);
            for (int32_t i = 0; i < count; ++i) {
                const uint8_t* entry = table + 4 + i * entrySize;
                const uint16_t unicode = Host16(entry);
                const uint8_t* bytes = entry + 2;
                // A zero second byte marks a one-byte code: 0x81 0x40 becomes 0x8140, while 0x41
                // 0x00 becomes 0x41.
                const uint16_t code = bytes[1] != 0 ? static_cast<uint16_t>((bytes[0] << 8) | bytes[1]) : bytes[0];
                if (unicode != 0 || code == 0)
                    Enter(unicode, code);
            }
        }
    } else {
        ok = false;
    }
    RebuildDuplicates();
    return ok;
}

const std::vector<uint16_t>* XU::CodesOf(uint16_t unicode) const
{
    auto found = fMap.find(unicode);
    // The pointer leads into the map itself, so it must not be kept across a load or an edit that
    // may erase the list.
    return found != fMap.end() && !found->second.empty() ? &found->second : nullptr;
}

void XU::AddPair(uint16_t unicode, uint16_t code)
{
    // A code already in the list is added again, and the value then counts as a duplicate.
    fMap[unicode].push_back(code);
    RebuildDuplicates();
}

int32_t XU::DuplicateCount() const
{
    return static_cast<int32_t>(fDuplicates.size());
}

// --- edits ---

bool XU::MoveAside(uint16_t unicode, uint16_t code)
{
    auto found = fMap.find(unicode);
    if (found == fMap.end())
        return false;
    std::vector<uint16_t>& codes = found->second;
    auto at = std::find(codes.begin(), codes.end(), code);
    if (at == codes.end())
        return false;
    codes.erase(at);
    // A value left without codes loses its map entry, so Map() shows no empty list after the move.
    if (codes.empty())
        fMap.erase(found);
    fSetAside.insert(XUPair(unicode, code));
    RebuildDuplicates();
    return true;
}

bool XU::Restore(uint16_t unicode, uint16_t code)
{
    if (fSetAside.erase(XUPair(unicode, code)) == 0)
        return false;
    // The code goes to the end of the list, so moving a pair aside and restoring it can change the
    // order.
    AddPair(unicode, code);
    return true;
}

bool XU::ReplaceCodes(uint16_t unicode, const std::vector<uint16_t>& codes)
{
    const std::vector<uint16_t>* current = CodesOf(unicode);
    // An unchanged list answers false; order counts, so the same codes in another order are a
    // change.
    if ((current == nullptr && codes.empty()) || (current != nullptr && *current == codes))
        return false;
    // An empty list removes the value, as in MoveAside. The set-aside pairs are not touched here.
    if (codes.empty())
        fMap.erase(unicode);
    else
        fMap[unicode] = codes;
    RebuildDuplicates();
    return true;
}

// --- set-aside text ---

void XU::SetSetAsideText(const VString& text)
{
    fSetAside.clear();
    std::vector<std::vector<UniChar>> numbers(1);
    const int32_t length = text.GetLength();
    for (int32_t position = 1; position <= length; ++position) {
        const UniChar c = text.GetUniChar(position);
        if (c == ';')
            numbers.emplace_back();
        else
            numbers.back().push_back(c);
    }
    // "8364;219;65" gives the pair (8364, 219), and the 65 has no partner. In "1;;2;3" the empty
    // part spoils only the first pair, and (2, 3) is kept.
    for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
        uint16_t unicode = 0;
        uint16_t code = 0;
        if (NumberOfUnits(numbers[i], &unicode) && NumberOfUnits(numbers[i + 1], &code))
            fSetAside.insert(XUPair(unicode, code));
    }
}

void XU::GetSetAsideText(VString& out) const
{
    std::string text;
    char number[16];
    for (const XUPair& pair : fSetAside) {
        // The longest piece, ";65535;65535", is 12 characters and a terminator, which fits in 16.
        std::snprintf(number, sizeof number, "%s%u;%u", text.empty() ? "" : ";", unsigned(pair.first),
            unsigned(pair.second));
        text += number;
    }
    out.FromAnsiCString(text.c_str());
}

// --- private ---

void XU::Enter(uint16_t unicode, uint16_t code)
{
    // Filtering here keeps set-aside pairs out for both table forms. Codes arrive in table order
    // and are appended, which gives the lists that order.
    if (fSetAside.count(XUPair(unicode, code)) == 0)
        fMap[unicode].push_back(code);
}

void XU::RebuildDuplicates()
{
    // Rebuilt whole after each change; walking the sorted map keeps the values ascending.
    fDuplicates.clear();
    for (const auto& entry : fMap) {
        if (XU_NonUnique(entry))
            fDuplicates.push_back(entry.first);
    }
}
