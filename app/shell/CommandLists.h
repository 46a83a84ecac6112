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

// Builds the program's lists from its resources (string lists 8 and 4,
// 'FON#' 4); missing resources give empty lists.
void BuildAllCommandLists();
const CommandLists& ProgramCommandLists();
