// Choice lists: named hierarchical lists stored with the structure. The
// directory (resource 'LEKQ' 0) names them; each list is a resource 'List'
// holding a 44-byte header and the item stream of the top level. Both are
// written and read field by field in big-endian order, so the bytes on the
// server are the same whatever the client. A stored list is outside input:
// the reader checks every length against the bytes held, refuses nesting
// deeper than kMaxChoiceListDepth, and keeps the items read before a fault.
// One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <string>
#include <vector>

namespace hier {
struct HListRecord;
}

constexpr uint32_t kChoiceListType = 0x4C697374;       // 'List'
constexpr uint32_t kChoiceDirectoryType = 0x4C454B51;  // 'LEKQ'
constexpr int32_t kChoiceListHeaderSize = 44;
constexpr int32_t kChoiceItemRecordSize = 50;
constexpr int32_t kChoiceDirectoryEntrySize = 34;
constexpr int32_t kChoiceDirectoryFixedSize = 10;
// Texts shorter than this stay in the item record.
constexpr int32_t kChoiceShortText = 32;
// The deepest nesting a stored list may have.
constexpr int32_t kMaxChoiceListDepth = 64;
// The longest choice-list name.
constexpr int32_t kMaxChoiceListName = 31;

// Errors of the stream.
constexpr int16_t kErrChoiceListTruncated = -39;   // the bytes end inside a record
constexpr int16_t kErrChoiceListMalformed = -4101; // a marker or flag that is no stream's
constexpr int16_t kErrChoiceListTooDeep = -4102;
constexpr int16_t kErrChoiceListTooLong = -4103;  // a level or a text that does not fit the format

// Clears the list and reads the stored bytes into it (nodeGlyph, lineHeight,
// editable when takeEditable, the items). 0, or the first fault (the items
// read before it stay).
int16_t ReadChoiceListBytes(const uint8_t* bytes, int32_t size, hier::HListRecord* list, bool takeEditable);
// The stored form of the list; 0, or kErrChoiceListTooDeep / TooLong with
// nothing written.
int16_t WriteChoiceListBytes(const hier::HListRecord* list, std::vector<uint8_t>* out);

// The directory's stored form: the change stamp, then each list's name
// (Mac Roman, cut to kMaxChoiceListName) and id. 0, or kErrChoiceListTooLong
// with nothing written for more lists than a directory holds.
struct ChoiceDirectoryEntry {
    std::vector<unsigned char> name;
    int16_t id = 0;
};
int16_t WriteChoiceDirectoryBytes(int32_t stamp, const std::vector<ChoiceDirectoryEntry>& entries,
    std::vector<uint8_t>* out);

// --- the directory on the structure's resources ---

// The stored lists as the directory names them, in its order.
std::vector<ChoiceDirectoryEntry> ChoiceListDirectory();

// The 'List' id of the list named so (names compare as the structure's
// names do), -1 when none.
int16_t ChoiceListIdByName(const unsigned char* name);
// The same under the name the command dispatcher's object properties use.
int16_t FindChoiceListByName(const unsigned char* name);
// The name of the list with that 'List' id (Mac text), empty when the
// directory does not name it.
std::string ChoiceListNameById(int16_t id);
// Loads the stored list into the list: the resource layer's error when it
// is missing, else the read's answer.
int16_t LoadChoiceListIntoHList(int16_t id, hier::HListRecord* list, bool takeEditable);
// Stores the list as 'List' id, replacing the old one.
int16_t SaveHListAsChoiceList(int16_t id, const hier::HListRecord* list);
// Adds a directory entry for a new list named so and stores the list under
// a fresh id (*id); 0 or the error.
int16_t AddChoiceList(const unsigned char* name, const hier::HListRecord* list, int16_t* id);
// Told of every choice list AddChoiceList stores (the design panes' shared
// lists rebuild their entry); null: nobody.
void SetChoiceListCreatedListener(void (*listener)(int16_t id));
