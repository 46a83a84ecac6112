/*
 * Chooses the tables by which the program compares texts and keeps the command lists sorted by
 * them. SelectCollation reads a side's stored code, has LoadSortOrderTables read and check the
 * resources when the side lacks them, and hands the result to the comparison through MakeCurrent.
 * The current collation is a bare pointer into one of the two sides, so it must be cleared before
 * that side's tables are freed. Start-up builds the character tables first, while the default
 * comparison is still in force.
 */
#include "app/shell/Collation.h"

#include "app/shell/CommandLists.h"
#include "app/shell/PreferencePages.h"
#include "framework/core/DoubleByteScript.h"
#include "framework/core/TextCompare.h"
#include "framework/core/ToolboxGlue.h"
#include "framework/files/ResourceHelpers.h"
#include "language/commands/StringFunctions.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kSortCodeType = 0x54524932u;   // 'TRI2'
constexpr int16_t kProgramSortCodeId = 3;

// One side's set: the code it was loaded for and its tables, if any.
struct CollationSide {
    // Meaningful only while tables is set: a failed load leaves the old code here, and
    // SelectCollation tests both.
    int16_t code = 0;
    std::unique_ptr<SortOrderTables> tables;
};

CollationSide sProgramSide;
CollationSide sStructureSide;
// The current collation refers to a side's tables; it never owns them.
int16_t sCurrentCode = 0;
const SortOrderTables* sCurrentTables = nullptr;
CharacterOrderTables sCharacterTables;

CollationSide& SideOf(bool forBase)
{
    return forBase ? sStructureSide : sProgramSide;
}

// The one place that changes the current code and tables, so that these two and the comparison's
// own tables stay in step. Null tables put the comparison back on its defaults.
void MakeCurrent(int16_t code, const SortOrderTables* tables)
{
    sCurrentCode = code;
    sCurrentTables = tables;
    if (tables != nullptr)
        SetStructureSortTables(tables->equivalence.data(), tables->order.data());
    else
        SetStructureSortTables(nullptr, nullptr);
}

int16_t BigEndianWord(const uint8_t* p)
{
    // The bytes are joined by hand so that the result does not depend on the machine's byte order:
    // 01 02 gives 258, and FF FD gives -3.
    return int16_t(uint16_t(p[0] << 8 | p[1]));
}

// The resource's bytes, empty when it is missing.
bool ResourceBytes(uint32_t type, int16_t id, const uint8_t** data, size_t* size)
{
    Handle resource = TbGetResource(type, id);
    // A resource can be known while its data is not in memory; its handle is then empty and the
    // data has to be loaded before use.
    if (resource != nullptr && *resource == nullptr)
        TbLoadResource(resource);
    if (resource == nullptr || *resource == nullptr)
        return false;
    *data = reinterpret_cast<const uint8_t*>(*resource);
    *size = size_t(std::max<int32_t>(TbGetHandleSize(resource), 0));
    return true;
}

// The command lists sorted again under the collation now in force.
void SortProgramLists()
{
    SortProgramCommandLists();
}

} // namespace

bool DecodeSortOrderEntry(const uint8_t* data, size_t size, SortOrderEntryRecord* entry)
{
    if (data == nullptr || size < size_t(kSortOrderEntrySize))
        return false;
    entry->code = BigEndianWord(data);
    for (int32_t i = 0; i < 3; ++i)
        entry->tableIds[i] = BigEndianWord(data + 2 + 2 * i);
    entry->codeResourceId = BigEndianWord(data + 8);
    return true;
}

bool BuildSortOrderTables(const uint8_t* order, size_t orderSize, const uint8_t* equivalence,
    size_t equivalenceSize, const uint8_t* third, size_t thirdSize, SortOrderTables* tables)
{
    constexpr size_t kSize = size_t(kSortTableSize);
    if (order == nullptr || equivalence == nullptr || third == nullptr || orderSize < kSize || equivalenceSize < kSize
        || thirdSize < kSize)
        return false;
    // The first table lists the characters (32 groups of 8): each at its
    // rank, each once.
    SortOrderTables built;
    // With 256 positions and no character met twice, every character has been met, so each rank
    // gets filled. A 65 at position 5 gives order[65] = 5.
    std::array<bool, kSortTableSize> seen{};
    for (size_t position = 0; position < kSize; ++position) {
        const uint8_t c = order[position];
        if (seen[c])
            return false;
        seen[c] = true;
        built.order[c] = uint8_t(position);
    }
    // Each class of the equivalence table lies together in that order: a
    // class left is never met again.
    std::array<bool, kSortTableSize> closed{};
    // When the next character belongs to another class, the present class is closed. Classes
    // running A, A, B pass; with A, B, A the first position closes A and the third finds it
    // closed, so the tables are refused.
    for (size_t position = 0; position < kSize; ++position) {
        const uint8_t cls = equivalence[order[position]];
        if (closed[cls])
            return false;
        if (position + 1 < kSize && equivalence[order[position + 1]] != cls)
            closed[cls] = true;
    }
    std::memcpy(built.equivalence.data(), equivalence, kSize);
    std::memcpy(built.third.data(), third, kSize);
    *tables = built;
    return true;
}

int16_t FindSortOrderEntry(int16_t code)
{
    // Resource indexes start at 1. Entries that are not loaded or are too short are passed over,
    // so one bad entry does not end the search.
    const int16_t count = TbCountResources(kSortOrderEntryType);
    for (int16_t index = 1; index <= count; ++index) {
        Handle resource = TbGetIndexedResource(kSortOrderEntryType, index);
        if (resource == nullptr || *resource == nullptr)
            continue;
        SortOrderEntryRecord entry;
        if (!DecodeSortOrderEntry(reinterpret_cast<const uint8_t*>(*resource),
                size_t(std::max<int32_t>(TbGetHandleSize(resource), 0)), &entry)
            || entry.code != code)
            continue;
        int16_t id = 0;
        uint32_t type = 0;
        unsigned char name[256] = {};
        TbGetResInfo(resource, &id, &type, name);
        return id;
    }
    // An unknown code still gives an id to try; whether that entry exists shows when the caller
    // reads it.
    return kFallbackSortOrderId;
}

bool IsSortOrderSet(bool forBase)
{
    return ReadSortOrderCode(forBase) != 0 && DoubleByteScriptFlag == 0;
}

void LoadSortOrderTables(int16_t code, bool forBase)
{
    // This comes before the side's tables are freed, because sCurrentTables may point into them.
    MakeCurrent(0, nullptr);
    if (code == 0)
        return;
    CollationSide& side = SideOf(forBase);
    side.tables.reset();
    const uint8_t* data = nullptr;
    size_t size = 0;
    SortOrderEntryRecord entry;
    // The entry is decoded into a local record at once, since data points into the resource's own
    // block and is used again for the tables below.
    if (!ResourceBytes(kSortOrderEntryType, FindSortOrderEntry(code), &data, &size)
        || !DecodeSortOrderEntry(data, size, &entry))
        return;
    // Each table is copied before the next is read: reading one may purge
    // another.
    std::vector<uint8_t> parts[3];
    for (int32_t i = 0; i < 3; ++i) {
        if (!ResourceBytes(kSortTableType, entry.tableIds[i], &data, &size))
            return;
        parts[i].assign(data, data + size);
    }
    auto tables = std::make_unique<SortOrderTables>();
    if (!BuildSortOrderTables(parts[0].data(), parts[0].size(), parts[1].data(), parts[1].size(), parts[2].data(),
            parts[2].size(), tables.get()))
        return;
    side.tables = std::move(tables);
    // The code asked for is kept, not the one in the entry. When the fallback entry answered for
    // code 7, the side still holds 7 and the next SelectCollation does not load it again.
    side.code = code;
}

void SelectCollation(bool forBase)
{
    const int16_t code = ReadSortOrderCode(forBase);
    CollationSide& side = SideOf(forBase);
    // A side without tables is tried again at each call, so an earlier failure is not remembered.
    if (code != side.code || side.tables == nullptr)
        LoadSortOrderTables(code, forBase);
    // After a failed load the code is given as 0, so CurrentCollationCode does not name an order
    // that is not in force.
    MakeCurrent(side.tables != nullptr ? side.code : int16_t(0), side.tables.get());
}

void InitCollationForDatabase(bool forBase)
{
    if (IsSortOrderSet(forBase))
        SelectCollation(forBase);
    else
        MakeCurrent(0, nullptr);
    // Needed on both paths: going back to the default comparison changes the order of the names as
    // well.
    SortProgramLists();
}

void InitCollationAtStart()
{
    // The character tables below are built with the comparison in force, so any structure tables
    // are taken out first.
    MakeCurrent(0, nullptr);
    BuildCharacterOrderTables();
    BuildAllCommandLists();
    if (ReadResourceWord(kSortCodeType, kProgramSortCodeId, kSortOrderCodeDefault) != 0)
        SelectCollation(/*forBase=*/false);
    SortProgramLists();
}

int16_t CurrentCollationCode()
{
    return sCurrentCode;
}

bool SortTablesAreCurrent()
{
    return sCurrentTables != nullptr;
}

void ResetCollation()
{
    // The comparison lets go of the tables before the sides that own them are emptied. The command
    // lists keep their present order.
    MakeCurrent(0, nullptr);
    sProgramSide = CollationSide();
    sStructureSide = CollationSide();
}

// --- the character tables ---

int CompareCharacters(uint8_t a, uint8_t b)
{
    // Each character becomes a Pascal string of length 1, the form the name comparison takes.
    const unsigned char first[2] = {1, a};
    const unsigned char second[2] = {1, b};
    const int16_t order = CompareNamesLiteral(first, second);
    return order == kTextEqual ? 0 : order == kTextBefore ? -1 : 1;
}

void BuildCharacterOrderTables()
{
    CharacterOrderTables tables;
    for (int32_t c = 0; c < 256; ++c)
        tables.order[size_t(c)] = uint8_t(c);
    // Character 0 is left out of the sort and stays first. The stable sort keeps characters that
    // compare equal in the order of their codes.
    std::stable_sort(tables.order.begin() + 1, tables.order.end(),
        [](uint8_t a, uint8_t b) { return CompareCharacters(a, b) < 0; });
    for (int32_t position = 0; position < 256; ++position)
        tables.rank[tables.order[size_t(position)]] = uint8_t(position);
    // A character that sorts outside the letters keeps its own lower-case
    // form rather than becoming a plain capital.
    const unsigned char capitalA = 'A';
    const unsigned char smallZ = 'z';
    for (int32_t c = 0; c < 256; ++c) {
        const auto ch = uint8_t(c);
        tables.lower[size_t(c)] = LowerCaseChar(ch);
        uint8_t upper = UpperCaseChar(ch);
        if (upper >= 'A' && upper <= 'Z'
            && (ToolboxCompareText(&ch, &capitalA, 1, 1) < 0 || ToolboxCompareText(&ch, &smallZ, 1, 1) > 0))
            upper = tables.lower[size_t(c)];
        tables.upper[size_t(c)] = upper;
    }
    sCharacterTables = tables;
}

const CharacterOrderTables& ProgramCharacterTables()
{
    return sCharacterTables;
}
