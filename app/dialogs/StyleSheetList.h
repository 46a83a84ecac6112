// The style sheets forms refer to by name: the structure's list ('Stlx', or
// the older 'Stl#' brought to the current layout) loaded into one
// process-wide handle when a form is loaded, saved back as 'Stlx', and the
// names the design rights let the user see. The list's bytes come from the
// structure: every count is checked against the bytes present.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr uint32_t kStyleSheetListType = 0x53746C78;      // 'Stlx'
constexpr uint32_t kOldStyleSheetListType = 0x53746C23;   // 'Stl#'
// The structure's list.
constexpr int16_t kStructureStyleSheetList = 128;

// One style sheet of a list: its name and id.
struct StyleSheetName {
    std::string name;
    int16_t id = 0;
};
// The style sheets of a list of the current layout (376-byte entries after
// the 4-byte header), in the list's order: a count beyond the bytes present
// counts the whole entries only; names are cut to 31 characters.
std::vector<StyleSheetName> ReadStyleSheetNames(const uint8_t* data, size_t size);

// Whether the older list of the next id is tried first (the switch the
// program sets from the system's version at start-up; off here).
void SetStyleSheetVersionSwitch(bool on);

// Loads the list of the id ('Stlx', else 'Stl#' as the switch says),
// brought to the current layout; it becomes the loaded list and the
// companion value is reset to -1. Returns the list loaded before (the
// caller's to release); a list that is not found leaves none loaded.
Handle LoadStyleSheetList(int16_t id);
// The loaded list (null when none), and its companion value.
Handle LoadedStyleSheetList();
int16_t StyleSheetListCompanion();
// Releases the loaded list.
void ForgetStyleSheetList();
// Adds a copy of the loaded list (loading it when none is) to the current
// resource file as 'Stlx' of the id, with an empty name, and writes the
// file; false when there is nothing to save or the copy fails.
bool SaveStyleSheetList(int16_t id);
// The names of the loaded list's style sheets (the list loaded when none
// is) that the visibility test lets through (the open database's design
// rights when none is given), in the list's order.
std::vector<std::string> FillStyleSheetNames(const std::function<bool(int16_t id)>& visible = nullptr);
