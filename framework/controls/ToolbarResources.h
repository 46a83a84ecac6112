// The descriptions of toolbars, menu toolbars, status bars and dock views,
// read from their resources: 'XBAR' (a toolbar or a status bar), 'XMBA' (a
// menu toolbar) and 'XDOK' (the bars of one dock view). The resource loader
// has put the numbers into the machine's byte order already, the items'
// kind codes included. Every reader checks each field against the length
// it is given: a resource too short for its fixed part is refused, and the
// items stop at the last whole one. The state writer changes a loaded
// description in place and refuses what does not fit its fields.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t kBarResourceToolbar = 0x58424152;     // 'XBAR'
constexpr uint32_t kBarResourceMenuToolbar = 0x584D4241; // 'XMBA'
constexpr uint32_t kBarResourceDock = 0x58444F4B;        // 'XDOK'

// Dock sides.
constexpr uint8_t kDockFloating = 0;
constexpr uint8_t kDockLeft = 1;
constexpr uint8_t kDockTop = 2;
constexpr uint8_t kDockRight = 3;
constexpr uint8_t kDockBottom = 4;

// Flags of 'XBAR' and 'XMBA'.
constexpr uint8_t kBarFlagVisible = 0x80;
constexpr uint8_t kBarFlagKept = 0x40;
constexpr uint8_t kBarFlagGripper = 0x20;
constexpr uint8_t kBarFlagFullWidth = 0x10;   // 'XMBA': a close button

// Item kind codes.
constexpr uint32_t kBarItemButton = 0x58425554;       // 'XBUT'
constexpr uint32_t kBarItemColorChooser = 0x58434348; // 'XCCH'
constexpr uint32_t kBarItemCheckBox = 0x5843484B;     // 'XCHK'
constexpr uint32_t kBarItemDropDown = 0x58445250;     // 'XDRP'
constexpr uint32_t kBarItemEditBox = 0x58454454;      // 'XEDT'
constexpr uint32_t kBarItemGroup = 0x58475250;        // 'XGRP'
constexpr uint32_t kBarItemIcon = 0x5849434F;         // 'XICO'
constexpr uint32_t kBarItemKeyLight = 0x584B4C49;     // 'XKLI'
constexpr uint32_t kBarItemLineChooser = 0x584C4348;  // 'XLCH'
constexpr uint32_t kBarItemMenuButton = 0x584D4255;   // 'XMBU'
constexpr uint32_t kBarItemPatternChooser = 0x58504348; // 'XPCH'
constexpr uint32_t kBarItemSeparator = 0x58535043;    // 'XSPC'
constexpr uint32_t kBarItemSpace = 0x58545350;        // 'XTSP'
constexpr uint32_t kBarItemTextBox = 0x58545854;      // 'XTXT'
constexpr uint32_t kBarItemTab = 0x58544142;          // 'XTAB'

struct BarItem {
    uint32_t kind = 0;
    int16_t id = 0;
};

struct BarDescription {
    uint8_t side = 0;
    uint8_t flags = 0;
    int32_t x = 0;
    int32_t y = 0;
    unsigned char title[32] = {};       // Pascal string, at most 31 characters
    // 'XMBA' only: the two further texts, kept and copied with the bar.
    unsigned char texts[2][32] = {};
    std::vector<BarItem> items;
};

struct DockDescription {
    int16_t menuToolbar = 0;
    int16_t statusBar = 0;
    std::vector<int16_t> toolbars;
};

// Fixed parts: 'XBAR' 44 bytes, 'XMBA' 108 bytes, 'XDOK' 6 bytes.
bool ReadBarDescription(uint32_t type, const uint8_t* bytes, int64_t size, BarDescription* out);
bool ReadDockDescription(const uint8_t* bytes, int64_t size, DockDescription* out);

// Writes the saved state into a loaded 'XBAR' or 'XMBA' (the bytes of the
// resource in the machine's order): the visible flag always, and the side
// and position unless statusBar. False, with nothing written, when the
// bytes are too short for the fixed part or the side is not a dock side.
bool WriteBarState(uint32_t type, uint8_t* bytes, int64_t size, bool visible, bool statusBar, uint8_t side,
    int32_t x, int32_t y);
