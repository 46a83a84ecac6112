// The sort orders (collations) of the program's resource files and the
// tables the text comparison takes from them.
//
// A sort order is a 'KQTR' resource of the program's files (its name is the
// name the Database Properties list), five 16-bit words stored big-endian as
// every resource of the program's own files whose type has no byte-order
// rule: its code, the ids of three 'TRIC' tables (256 bytes each) and the id
// of the 'TRI2' resource whose first word is the code stored when it is
// chosen. The first table lists the 256 characters in their order; the
// second is the equivalence table (each character to the character that
// stands for its class); the third is kept with them and read by nothing
// here. The comparison's order table is the rank of each character in the
// first table. A sort order whose first table is not the 256 characters
// each once, or whose classes do not each lie together in that order, is
// refused: such tables order texts differently depending on which of two
// texts comes first, and the default comparison stays.
//
// Two sets of tables are kept, the client's (chosen by 'TRI2' 3 of the
// preferences, default the program's 'TRI2' 3) and the structure's ('TRI2'
// -3); the current collation refers to one of them, or to none, and the
// text comparison uses its tables. Without a current set (no sort order
// found, or one refused) the comparison keeps its default tables.
//
// One thread: the program's start and the opening of a database.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr uint32_t kSortOrderEntryType = 0x4B515452u;   // 'KQTR'
constexpr uint32_t kSortTableType = 0x54524943u;        // 'TRIC'
constexpr int32_t kSortOrderEntrySize = 10;
constexpr int32_t kSortTableSize = 256;
// The entry taken when no sort order has the code asked for.
constexpr int16_t kFallbackSortOrderId = 1;

// A 'KQTR' record (host order).
struct SortOrderEntryRecord {
    int16_t code = 0;
    int16_t tableIds[3] = {0, 0, 0};
    int16_t codeResourceId = 0;
};
// False (the record as it was) when shorter than 10 bytes.
bool DecodeSortOrderEntry(const uint8_t* data, size_t size, SortOrderEntryRecord* entry);

// The tables of one sort order.
struct SortOrderTables {
    std::array<uint8_t, kSortTableSize> order{};         // the rank of each character
    std::array<uint8_t, kSortTableSize> equivalence{};
    std::array<uint8_t, kSortTableSize> third{};
};
// Builds the tables from the three 'TRIC' tables' bytes; false (the tables
// as they were) when one is shorter than 256 bytes or the first two
// disagree (see above).
bool BuildSortOrderTables(const uint8_t* order, size_t orderSize, const uint8_t* equivalence,
    size_t equivalenceSize, const uint8_t* third, size_t thirdSize, SortOrderTables* tables);

// The id of the first 'KQTR' resource of the chain whose code is the one
// given, else 1.
int16_t FindSortOrderEntry(int16_t code);
// Whether the side's stored code asks for a sort order: not 0, and the
// alternate font mode (a double-byte system script) off.
bool IsSortOrderSet(bool forBase);
// Loads the sort order of the code into the side: the current collation is
// cleared first; code 0, a missing 'KQTR' resource or 'TRIC' table, or
// tables refused leave the side without tables.
void LoadSortOrderTables(int16_t code, bool forBase);
// Reads the side's stored code, loads it when the side holds another one,
// and makes the side's tables the comparison's.
void SelectCollation(bool forBase);
// At the opening of a database: the structure's sort order when one is set,
// else none; the command lists sorted again.
void InitCollationForDatabase(bool forBase);
// At start-up: the character tables and the command lists, then the
// client's sort order when the program's 'TRI2' 3 is not 0.
void InitCollationAtStart();
// The code of the current collation (0: none) and whether it has tables.
int16_t CurrentCollationCode();
bool SortTablesAreCurrent();
// Forgets both sides and gives the comparison its default tables back.
void ResetCollation();

// --- the character tables built at start-up ---
struct CharacterOrderTables {
    std::array<uint8_t, 256> order{};   // the characters in their order, 0 first
    std::array<uint8_t, 256> rank{};    // each character's position in it
    std::array<uint8_t, 256> lower{};
    std::array<uint8_t, 256> upper{};
};
// The order of two characters by the comparison in force, "@" an ordinary
// character: below 0, 0 or above 0.
int CompareCharacters(uint8_t a, uint8_t b);
void BuildCharacterOrderTables();
const CharacterOrderTables& ProgramCharacterTables();
