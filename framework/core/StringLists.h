// The program's interface texts: items of string lists ('STR#': a 16-bit item
// count in host order followed by packed Pascal strings) and string
// resources ('STR '), looked up in the toolbox layer's resource chain. Item
// reads go through a one-entry cache that remembers the list last read and
// the position of the item last read, so that reading a list's items in
// increasing order costs one step per item. Every read is checked against the
// resource's size: a damaged count or item gives an empty text. Missing texts
// are empty; nothing is shown to the user.
#pragma once

#include "platform/toolbox/TbTypes.h"

// String codes from this value up name item (code % 256) of list (code / 256);
// codes below it name a string resource.
constexpr int16_t kFirstListStringCode = 2049;
// The date-format list that a double-byte system script reads differently,
// and the list its first three items come from then.
constexpr int16_t kDateFormatListID = 73;
constexpr int16_t kDoubleByteDateFormatListID = -18000;
// The list whose items' first characters FindStringListItemByFirstChar
// searches.
constexpr int16_t kLanguageSymbolListID = 104;

// Item (from 1; below 1 counts as 1) of a string list into a 256-byte
// destination; empty past the count. A list missing from the chain is asked
// of the toolbox layer's own reader.
void GetListString(unsigned char* destination, int16_t listId, int16_t item);
// The text of a string code (at most 255 characters); empty when missing.
void GetStringByCode(unsigned char* destination, int16_t code);
// The name of a resource of the chain, at most 80 characters; empty when the
// resource is missing. The resource error goes to LastToolboxError.
void GetResourceName(unsigned char* destination, uint32_t type, int16_t id);
// Item of a plug-in's 'THM#' list (in its own resource file when it has
// one, else in the chain), at most 80 characters; empty when missing.
void GetPluginThemeName(unsigned char* destination, int16_t plugin, int16_t item);

// The item of list 104 whose first character has the code (one byte, or
// first byte * 256 + second byte for a double-byte character), or 0. The
// search runs over the index registered with SetFirstCharIndex.
int16_t FindStringListItemByFirstChar(uint16_t code);
// Registers the application shell's index: a handle of 16-bit item numbers
// of list 104 ordered by their first character's code (not owned; null
// removes it).
void SetFirstCharIndex(Handle index);

// Forgets the cached list; the next read loads it again.
void ForgetStringListCache();

// How often the cache loaded a list and stepped over an item, since the
// program started.
struct StringListCacheCounters {
    int32_t loads;
    int32_t steps;
};
StringListCacheCounters CurrentStringListCacheCounters();
