// The templates a tool window is built from, read from the bytes of their
// resources (as stored: 16-bit values big-endian, the resource layer
// knowing no conversion of these types):
//   'DLOG': the window rectangle (top, left, bottom, right) in its first
//           eight bytes; of it the width and height are used.
//   'DITL': the item count minus 1 (negative: no items), then per item four
//           unused bytes, the rectangle, a type byte (bit 7: disabled, the
//           low bits the item kind), a data length byte n, n data bytes and a
//           pad byte when n is odd.
//   'Item': the one template every item of a window takes: font, size,
//           style, values, justification, tag (22 bytes).
// The readers check every length against the bytes they were given and
// refuse what does not fit with an error; they never read past the end.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kItemListType = 0x4449544C;     // 'DITL'
constexpr uint32_t kWindowTemplateType = 0x444C4F47; // 'DLOG'
constexpr uint32_t kItemTemplateType = 0x4974656D;  // 'Item'

// The item kinds of an item list.
constexpr uint8_t kItemKindUser = 0;
constexpr uint8_t kItemKindPushButton = 4;
constexpr uint8_t kItemKindCheckBox = 5;
constexpr uint8_t kItemKindRadioButton = 6;
constexpr uint8_t kItemKindStaticText = 8;
constexpr uint8_t kItemKindEditText = 16;
constexpr uint8_t kItemKindIcon = 32;
constexpr uint8_t kItemKindPicture = 64;

// The item list's or the window template's bytes are damaged (shorter than
// their own counts say).
constexpr int16_t kTemplateDamaged = -199;

// The record a view takes its settings from.
struct ItemTemplate {
    int16_t font = -1;
    int16_t size = -1;
    int16_t editValue = -1;
    int32_t extraValue = 0;
    uint8_t style = 0;
    int16_t justification = 0;
    int32_t editValue2 = 0;
    int32_t editValue3 = 0;
    bool editValuePositive = false;
    int16_t valueA = -1;
    int16_t valueB = -1;
    int16_t tag = 0;
};
constexpr size_t kItemTemplateSize = 22;

// The template without a resource: the default font and size, style 0,
// justification 0, values -1, tag 0; the second and third edit values are
// left as they were.
void DefaultItemTemplate(int16_t defaultFont, int16_t defaultSize, ItemTemplate* out);
// The template of an 'Item' resource's bytes; -1 for font or size stands
// for the defaults. False (out untouched) when fewer than 22 bytes are given.
bool ReadItemTemplateBytes(const uint8_t* data, size_t size, int16_t defaultFont, int16_t defaultSize,
    ItemTemplate* out);

struct ItemListEntry {
    Rect bounds = {0, 0, 0, 0};
    bool enabled = true;
    uint8_t kind = 0;
    std::string data;   // the item's bytes (a title, a text, an id)
};
// The items of a 'DITL' resource's bytes: 0 with the items (none for a
// negative count), kTemplateDamaged (nothing in out) when the bytes end
// before the items the count announces.
int16_t ReadItemListBytes(const uint8_t* data, size_t size, std::vector<ItemListEntry>* out);
// The window rectangle of a 'DLOG' resource's bytes; false when fewer than
// eight bytes are given.
bool ReadWindowTemplateBytes(const uint8_t* data, size_t size, Rect* out);
// The first 16-bit value of an item's data (big-endian); 0 when shorter.
int16_t ItemDataId(const std::string& data);
