// The lists of the language's commands and themes that the method editor
// shows: the commands whose name (item i of string list 8) is neither empty
// nor starts with "@", sorted by name; per theme (an item of string list 4)
// the commands whose byte in 'FON#' 4 (one byte per command, 0: none) names
// it, at most 50 each; and the themes with a visible name and at least one
// command, sorted by name. A hidden command is in no list and in no theme.
// Names sort by the ordered text comparison. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int16_t kCommandNamesList = 8;
constexpr int16_t kThemeNamesList = 4;
constexpr int16_t kMaxThemeCommands = 50;

struct CommandLists {
    std::vector<int16_t> commands;                // command numbers, by name
    std::vector<std::vector<int16_t>> themes;     // theme j (from 1) at j - 1
    std::vector<int16_t> themeList;               // theme numbers, by name
};

// Builds the lists from the names (Mac text, command i at i - 1, theme j at
// j - 1) and the theme bytes, whose bytes of hidden commands become 0.
CommandLists BuildCommandLists(const std::vector<std::string>& commandNames,
    const std::vector<std::string>& themeNames, std::vector<uint8_t>* themeBytes);
// Sorts the command list by the commands' names and the theme list by the
// themes' names.
void SortCommandLists(CommandLists* lists, const std::vector<std::string>& commandNames,
    const std::vector<std::string>& themeNames);
// The ordered comparison of two names: below 0, 0 or above 0.
int CompareCommandNames(const std::string& a, const std::string& b);
int CompareThemeNames(const std::string& a, const std::string& b);

// --- the language symbols' sorted lists (string list 104) ---
//
// In the alternate font mode (a double-byte system script) the items of
// list 104 are kept in two orders: by their text and by the code of their
// first character (one byte, or first byte * 256 + second byte for a
// double-byte character), the index that FindStringListItemByFirstChar
// searches. Outside that mode both lists are empty.
constexpr int16_t kLanguageSymbolsList = 104;

struct SortedList104 {
    std::vector<int16_t> byText;   // item numbers, in the items' text order
    std::vector<int16_t> byKey;    // item numbers, by their first character
};

// The text order of two items: bytes compared unsigned, a text before any
// longer one it begins; below 0, 0 or above 0.
int CompareListItems104(const std::string& a, const std::string& b);
// The order of two items by their first characters' codes (an empty item's
// code is 0); below 0, 0 or above 0.
int CompareListItemKeys104(const std::string& a, const std::string& b);
// The two lists of the items (item i at i - 1); empty outside the mode.
SortedList104 BuildSortedList104(bool alternateFontMode, const std::vector<std::string>& items);

// The item counts of the command names (list 8) and of the language
// symbols (list 104) in the resource chain; 0 for a missing or damaged list.
struct CommandNameCounts {
    int16_t commands = 0;
    int16_t symbols = 0;
};
CommandNameCounts CountCommandNames();

// --- lists kept ready in a resource file ---
//
// The three lists as resources of 16-bit words in host order, count first
// ('TR2#' n, n - 4 and n - 3; n is 1008 for the alternate lists, else 8):
// the command list {count, command numbers}; the theme table {count, then
// per theme 51 words: its command count (at most 50) and 50 command
// numbers}; the theme list {count, theme numbers}.
constexpr uint32_t kCommandListResourceType = 0x54523223u;   // 'TR2#'
constexpr int16_t kCommandListResourceId = 8;
constexpr int16_t kAlternateCommandListResourceId = 1008;
constexpr int32_t kThemeTableEntrySize = 2 + 2 * kMaxThemeCommands;

// The lists from the three resources' bytes (null with size 0: missing,
// which makes that list empty). False when one is damaged (a count below 0,
// beyond its data, a theme count above 50, or a number below 1); the
// damaged list is then empty and the others are kept.
bool ParseCommandListResources(const uint8_t* commands, int32_t commandsSize, const uint8_t* themeTable,
    int32_t themeTableSize, const uint8_t* themeList, int32_t themeListSize, CommandLists* lists);
// Takes the program's lists from the resource chain in place of building
// them; false when a resource is damaged (see above).
bool LoadCommandListResources(bool alternateLists);

// Builds the program's lists from its resources (string lists 8 and 4,
// 'FON#' 4) and the sorted lists of list 104 (this program has no
// alternate font mode: they stay empty); missing resources give empty
// lists.
void BuildAllCommandLists();
// Sorts the program's lists again under the collation now in force.
void SortProgramCommandLists();
const CommandLists& ProgramCommandLists();
const SortedList104& ProgramSortedList104();
