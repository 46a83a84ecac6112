// The menu resources of the framework, read field by field as their
// resource file loads them (stored big-endian, their numbers put into the
// machine's order on loading): 'XMNU', one menu (a 32-byte Pascal title, the
// menu's command number, a 16-bit item count and 48-byte item records),
// and 'XMBR', one menu bar (64 bytes the menu layer does not read, a 16-bit
// menu count and the 'XMNU' id of each menu). A resource shorter than its
// counts keeps the whole records it has.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t kMenuResourceType = 0x584D4E55;      // 'XMNU'
constexpr uint32_t kMenuBarResourceType = 0x584D4252;   // 'XMBR'

struct MenuItemRecord {
    unsigned char text[32] = {};   // Pascal, at most 31 characters
    int16_t iconId = 0;
    int16_t unused = 0;
    int32_t command = 0;
    uint32_t kind = 0;             // 'TEXT', 'NAME', 'LINE', 'HIER', 'HCOL', 'HPAT', 'FONT', 'FNTT'
    bool checkable = false;
    int16_t value = 0;
};

struct MenuResource {
    unsigned char title[32] = {};
    int32_t command = 0;
    std::vector<MenuItemRecord> items;
};

// False when the bytes are too short for the header.
bool ReadMenuResource(const uint8_t* bytes, int32_t size, MenuResource* out);
bool ReadMenuBarResource(const uint8_t* bytes, int32_t size, std::vector<int16_t>* menuIds);
