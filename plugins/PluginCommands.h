// The plug-in command table and themes. Each plug-in describes its commands
// in a 'STR#' list of its resource file, one item per command: the name,
// then "&" and a letter per parameter type, then ":" and a letter for the
// result type, e.g. "MyCommand(&L;&T):L". Every item becomes an entry of the
// LoadedCommandTable (PluginCommands()); a command's number is its 1-based position. Themes
// ('THM#' and 'FON#' with the plug-in's id) group a plug-in's commands; the
// PluginCommandList holds the commands offered outside themes, and menu
// commands ("_" prefix) are appended to the user environment's menu 1801.
// The language finds a plug-in's commands by reference through
// LoadedPluginCommands, which the composition root hands it. Layer: plugins.
#pragma once

#include "language/runtime/MethodNameTables.h"

#include "platform/toolbox/TbTypes.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t kPluginCommandNameField = 32;
constexpr int32_t kPluginCommandMaxParameters = 25;
constexpr int32_t kPluginCommandGrowth = 100;
constexpr int16_t kPluginMenuId = 1801;
constexpr int16_t kPluginCommandAlertList = 162;   // items 1 (26th parameter), 2 (parameter), 3 (result)

// One command (in memory, 76 bytes, the layout the language's name lookup
// reads: the name first).
struct PluginCommandEntry {
    unsigned char name[kPluginCommandNameField];   // Pascal, prefix character included
    int32_t commandKind;                           // the plug-in's command kind; 0 without plug-in
    int16_t commandListId;
    int16_t pluginIndex;                           // 1-based; 0 = none
    int16_t itemNumber;                            // the command's number inside its plug-in
    int16_t parameterCount;                        // 0..25
    uint8_t resultType;                            // 0 = no result
    uint8_t hidden;
    uint8_t menu;
    uint8_t parameterTypes[kPluginCommandMaxParameters];
    uint8_t spare[4];
};
static_assert(sizeof(PluginCommandEntry) == 76);
static_assert(offsetof(PluginCommandEntry, commandKind) == 32);
static_assert(offsetof(PluginCommandEntry, parameterTypes) == 47);

// The table: a relocatable block of entries and their count.
struct LoadedCommandTable {
    Handle entries = nullptr;
    int16_t count = 0;
};
LoadedCommandTable& PluginCommands();
// The entry of a command number (1-based), copied; false when out of range.
bool GetPluginCommand(int16_t command, PluginCommandEntry* entry);

// The commands offered outside themes and the counters beside them.
struct PluginCommandList {
    Handle numbers = nullptr;   // signed 16-bit command numbers
    int16_t count = 0;
    int32_t rows = 0;           // rows a command chooser shows: commands + themes
    int32_t themes = 0;
    int16_t menuCommands = 0;   // items appended to menu 1801
};
const PluginCommandList& PluginCommandsOutsideThemes();

// Parses one item into entry (name, hidden, menu, parameters, result; the
// other fields are left as they are). Answers the problems found, one
// count per alert of list 162; the entry keeps what was understood.
struct PluginItemProblems {
    int16_t tooManyParameters = 0;   // parameters past the 25th
    int16_t badParameters = 0;       // letters outside the parameter table
    int16_t badResult = 0;           // 1 when the result letter is outside its table
};
PluginItemProblems ParsePluginCommandItem(const unsigned char* text, PluginCommandEntry* entry);

// Adds one command parsed from the item text; an empty text adds nothing.
// Alerts for bad letters go through the plug-in shell hooks.
void AddPluginCommand(int16_t commandListId, int16_t pluginIndex, int16_t itemNumber,
    const unsigned char* itemText);
// Adds one command per item of the 'STR#' list (resource chain); false when
// the list is missing.
bool AddPluginCommandsOfList(int16_t commandListId, int16_t pluginIndex);

// The per-theme command lists of a plug-in from 'FON#' and 'THM#' with its id
// (resource chain); base is the plug-in's first command number - 1.
void BuildPluginThemes(int16_t pluginIndex, int16_t base);
// The same from the resources' bytes: the theme count and one handle per
// theme (a signed 16-bit count, then the command numbers), in *themes (a
// handle of theme handles, null when there are no themes). Bytes as stored
// (big-endian). Answers the theme count (0 for missing or short resources).
int16_t BuildThemeLists(const uint8_t* fon, int32_t fonLength, const uint8_t* thm,
    int32_t thmLength, int16_t base, Handle* themes);
void DisposeThemeLists(Handle themes, int16_t count);

// Builds the list of commands outside themes for one plug-in (or all, 0)
// and appends the menu commands to menu 1801.
void BuildPluginCommandLists(int16_t pluginIndex);

// Item of the 'STR#' list of the current resource file, or of the chain when
// that file has none; empty when the list has fewer items.
void PluginStringOfList(unsigned char* out, int16_t listId, int16_t item);
// The same from a 'STR#' resource's bytes (big-endian count, then Pascal
// strings); empty when the list is shorter or an item runs past the bytes.
void StringListItem(const uint8_t* bytes, int32_t size, int16_t item, unsigned char* out);

// Shrinks the table to its count (end of the loading).
void ShrinkPluginCommandTable();
// Empties the table and the list.
void ReleasePluginCommands();

// The loaded plug-ins as the language's name search asks for them: a plug-in
// by its id (and its second key), the number its commands are counted from,
// and the plug-in a command belongs to. Indexes are 1-based; 0 is none.
class LoadedPluginCommands : public PluginCommandDelegate {
public:
    int16_t FindPluginByKeys(int16_t key, int16_t secondKey) override;
    int16_t FindPluginByKey(int16_t key) override;
    int16_t FirstCommand(int16_t plugin) override;
    int16_t PluginOfCommand(int16_t command) override;
};
