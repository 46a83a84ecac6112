// The Windows menu's entries of the design environment's window objects
// (its form, method and structure editors and its other windows, each
// registered with its kind): one group per kind, in the menu's order of
// kinds, each group's windows in the order of their titles. The design
// environment, which keeps the registered objects, builds its part of the
// list with it. One thread.
#pragma once

#include "platform/toolbox/TbWindows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A registered window object: its kind and its window (null: none).
struct DesignWindowObject {
    uint8_t kind = 0;
    WindowPtr window = nullptr;
};
// An entry of the list: the window's title (Mac text, at most 63
// characters) and the object's index among the registered ones (from 0).
struct DesignWindowEntry {
    std::string title;
    int16_t code = 0;
};
// The kinds that have a group, in the menu's order.
constexpr uint8_t kDesignWindowKinds[] = {2, 1, 6, 7, 11, 10};

// Puts the windows of the objects of the kind into the list at *position,
// the group's start: each before the first entry of the group whose title
// is not smaller (bytes compared over the common length, then the
// length); objects without a window or whose window has no title are left
// out. *position moves past the group. True when the group added windows
// and registered windows are still to be listed (a separator follows it).
bool AddWindowsOfKind(const std::vector<DesignWindowObject>& objects, uint8_t kind,
    std::vector<DesignWindowEntry>* entries, size_t* position);
