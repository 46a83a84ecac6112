// Style-sheet lists: counted arrays (a 16-bit count and a 16-bit element size,
// then the entries) of { 32-byte Pascal name, 16-bit word, platform parts of
// 68 bytes each }. Lists of the old layout carry three parts per entry
// (238 bytes); the current layout carries a 16-bit part count, 5, and five
// parts (376 bytes). The layout is told by the block's size.
#pragma once

#include "platform/toolbox/TbTypes.h"

constexpr int32_t kStyleSheetListHeaderSize = 4;
constexpr int32_t kStyleSheetNameSize = 32;
constexpr int32_t kStyleSheetPartSize = 68;
constexpr int32_t kStyleSheetOldEntrySize = 238;
constexpr int32_t kStyleSheetNewEntrySize = 376;
constexpr int16_t kStyleSheetPartCount = 5;
// Offset of the part count in an entry of the current layout.
constexpr int32_t kStyleSheetPartCountOffset = kStyleSheetNameSize + 2;

// (size - 4) divisible by 238.
bool StyleSheetListIsOld(Handle list);
// (size - 4) divisible by 376 and, when it is also divisible by 238, every
// entry's part count is 5.
bool StyleSheetListIsNew(Handle list);
// A list of the current layout: the list itself when it has that layout
// already; a new list converted from an old one (each entry's name and word,
// the part count 5, then its parts 1, 2, 3, 1 and 3); null for a null
// handle, a block that fits neither layout, or when memory is short (the
// error in LastToolboxError). The list given is never changed or released.
Handle ConvertStyleSheetList(Handle list);
