// Choice lists: the stored form of a hierarchical list and the directory
// of the structure's lists.
//
// Stored list: header (44 bytes; nodeGlyph s32 at 32, 255 at 36, editable
// at 37, lineHeight s16 at 38), then one level: for each item the word 1,
// the 50-byte record (icon s32, reference s32, style, enterable, the text
// as a Pascal string in 36 bytes when shorter than 32 characters, the
// has-children and long-text flags), the long text after the record, the
// children's level; the word 0 ends a level.
// Directory: count s16, change stamp s32, then per list a 32-byte Pascal
// name and the s16 id; four spare bytes end it.
#include "language/runtime/ChoiceLists.h"


#include "language/runtime/HierList.h"

#include "framework/core/TextCompare.h"
#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <utility>

using namespace hier;

namespace {

// Null until SetChoiceListCreatedListener is called. AddChoiceList calls it once the new list and
// its directory entry are both written; saving over an existing list does not.
void (*sChoiceListCreatedListener)(int16_t id) = nullptr;

} // namespace

// There is one slot: a second listener replaces the first, and null turns the notice off.
void SetChoiceListCreatedListener(void (*listener)(int16_t id))
{
    sChoiceListCreatedListener = listener;
}

namespace {

// The kHeader offsets count from the start of the stored list, the kRecord offsets from the start
// of an item's record.
constexpr int32_t kHeaderGlyph = 32;
constexpr int32_t kHeaderMarker = 36;
constexpr int32_t kHeaderEditable = 37;
constexpr int32_t kHeaderLineHeight = 38;
constexpr int32_t kRecordIcon = 0;
constexpr int32_t kRecordReference = 4;
constexpr int32_t kRecordStyle = 8;
constexpr int32_t kRecordEnterable = 9;
// The text field runs from 10 up to the has-children flag at 46: a length byte and room for 35
// characters.
constexpr int32_t kRecordText = 10;
constexpr int32_t kRecordHasChildren = 46;
constexpr int32_t kRecordLongText = 47;
constexpr int16_t kItemMarker = 1;
constexpr int16_t kLevelEnd = 0;
// Items of one level: a level longer than a list can show is refused.
constexpr int32_t kMaxLevelItems = 32767;

// --- big-endian fields ---

int32_t Long(const uint8_t* at)
{
    // The bytes are widened to unsigned before shifting, so a top byte of 128 or more does not
    // shift into a sign bit; the final cast gives the negative number back.
    return int32_t(uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]));
}

int16_t Word(const uint8_t* at)
{
    return int16_t(uint16_t(at[0]) << 8 | uint16_t(at[1]));
}

void PutLong(uint8_t* at, int32_t value)
{
    at[0] = uint8_t(uint32_t(value) >> 24);
    at[1] = uint8_t(uint32_t(value) >> 16);
    at[2] = uint8_t(uint32_t(value) >> 8);
    at[3] = uint8_t(value);
}

void PutWord(uint8_t* at, int16_t value)
{
    at[0] = uint8_t(uint16_t(value) >> 8);
    at[1] = uint8_t(value);
}

// --- reading ---

struct Reader {
    const uint8_t* bytes;
    int32_t size;
    // Offset of the next unread byte. It moves only when Take succeeds, so it stays between its
    // start and size.
    int32_t at;

    bool Take(int32_t count, const uint8_t** out)
    {
        // Compares with what is left rather than adding count to the offset, so a large count
        // cannot overflow the sum. A refused take changes neither the offset nor out.
        if (count < 0 || size - at < count)
            return false;
        *out = bytes + at;
        at += count;
        return true;
    }
};

// Reads items until the end word, recursing for each child level; the shared reader carries the
// position through all depths. Items are linked into the list as they are read, so an error leaves
// those read so far in place. A childless item with a short text takes 2 + 50 = 52 bytes.
int16_t ReadLevel(Reader& reader, HListRecord* list, HListItem** firstSlot, int32_t depth)
{
    if (depth > kMaxChoiceListDepth)
        return kErrChoiceListTooDeep;
    HListItem* last = nullptr;
    for (int32_t count = 0;; ++count) {
        const uint8_t* marker = nullptr;
        if (!reader.Take(2, &marker))
            return kErrChoiceListTruncated;
        const int16_t word = Word(marker);
        if (word == kLevelEnd)
            return 0;
        if (word != kItemMarker)
            return kErrChoiceListMalformed;
        // Tested after the end word, so a level of exactly 32767 items is accepted and the marker
        // of one more is refused.
        if (count >= kMaxLevelItems)
            return kErrChoiceListTooLong;
        const uint8_t* record = nullptr;
        if (!reader.Take(kChoiceItemRecordSize, &record))
            return kErrChoiceListTruncated;
        const uint8_t hasChildren = record[kRecordHasChildren];
        const uint8_t longText = record[kRecordLongText];
        if (hasChildren > 1 || longText > 1)
            return kErrChoiceListMalformed;
        // Holds a length byte and 255 characters, the most a one-byte length can announce, so
        // neither copy below can overrun it.
        unsigned char text[256] = {};
        if (longText) {
            const uint8_t* length = nullptr;
            const uint8_t* characters = nullptr;
            if (!reader.Take(1, &length) || !reader.Take(*length, &characters))
                return kErrChoiceListTruncated;
            text[0] = *length;
            std::memcpy(text + 1, characters, *length);
        } else {
            // A short text must fit inside the record; a length of 32 or more would belong after
            // it with the long-text flag set. The reverse is allowed: a flagged long text may have
            // any length.
            const uint8_t length = record[kRecordText];
            if (length >= kChoiceShortText)
                return kErrChoiceListMalformed;
            text[0] = length;
            std::memcpy(text + 1, record + kRecordText + 1, length);
        }
        HListItem* item = HListAppendItem(list, text, 0, 0, 0, 0, 0, record[kRecordStyle], firstSlot, &last);
        if (item == nullptr)
            return kErrChoiceListTooLong;
        item->icon = Long(record + kRecordIcon);
        item->reference = Long(record + kRecordReference);
        // Keeps the low 16 bits of the reference: 65537 gives kind 1.
        item->kind = int16_t(item->reference);
        item->enterable = record[kRecordEnterable] != 0 ? 1 : 0;
        // The child level lies directly after the item's text, so it must be read to its end word
        // before the next marker of this level can be found.
        if (hasChildren) {
            const int16_t err = ReadLevel(reader, list, &item->firstChild, depth + 1);
            if (err != 0)
                return err;
        }
    }
}

// --- writing ---

int16_t WriteLevel(const HListItem* chain, std::vector<uint8_t>* out, int32_t depth)
{
    // The same depth and item limits as in ReadLevel, so a list that could not be read back is
    // refused here. On an error out already holds the levels written so far; the caller must drop
    // it.
    if (depth > kMaxChoiceListDepth)
        return kErrChoiceListTooDeep;
    int32_t count = 0;
    for (const HListItem* item = chain; item != nullptr; item = item->next) {
        if (++count > kMaxLevelItems)
            return kErrChoiceListTooLong;
        // Decides both the has-children flag and whether a level follows; the two must agree,
        // since the reader expects a level exactly when the flag is 1.
        const HListItem* children = HListChildren(item);
        const bool longText = item->text[0] >= kChoiceShortText;
        uint8_t marker[2];
        PutWord(marker, kItemMarker);
        out->insert(out->end(), marker, marker + 2);
        // Zeroed first, so the unused part of the text field, or all of it for a long text, is
        // stored as zeros.
        uint8_t record[kChoiceItemRecordSize] = {};
        PutLong(record + kRecordIcon, item->icon);
        PutLong(record + kRecordReference, item->reference);
        record[kRecordStyle] = item->style;
        record[kRecordEnterable] = item->enterable;
        if (!longText)
            std::memcpy(record + kRecordText, item->text, size_t(item->text[0]) + 1);
        record[kRecordHasChildren] = children != nullptr ? 1 : 0;
        record[kRecordLongText] = longText ? 1 : 0;
        out->insert(out->end(), record, record + kChoiceItemRecordSize);
        // The length byte goes along with the characters: an item with 40 characters takes 2 + 50
        // + 41 = 93 bytes before its children.
        if (longText)
            out->insert(out->end(), item->text, item->text + item->text[0] + 1);
        if (children != nullptr) {
            const int16_t err = WriteLevel(children, out, depth + 1);
            if (err != 0)
                return err;
        }
    }
    // Written for an empty chain too: an empty list is stored as its 44-byte header and this word.
    uint8_t end[2];
    PutWord(end, kLevelEnd);
    out->insert(out->end(), end, end + 2);
    return 0;
}

// --- the directory ---

struct DirectoryEntry {
    // A Pascal string: the length byte, then at most kMaxChoiceListName characters.
    unsigned char name[kMaxChoiceListName + 1] = {};
    int16_t id = 0;
};

struct Directory {
    int32_t stamp = 0;
    std::vector<DirectoryEntry> entries;
};

// The directory as stored; an absent or short one is empty.
Directory ReadDirectory()
{
    Directory directory;
    Handle data = PseudoGetResource(kChoiceDirectoryType, 0, false);
    if (data == nullptr || *data == nullptr)
        return directory;
    const int32_t size = TbGetHandleSize(data);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*data);
    // Six bytes are the count and the stamp; without them there is nothing to read.
    if (size < 6)
        return directory;
    const int16_t count = Word(bytes);
    directory.stamp = Long(bytes + 2);
    // Stops at the last whole entry when the count claims more than the block holds: with 34-byte
    // entries, a block of 78 bytes gives two entries even for a count of 5. A negative count gives
    // none.
    for (int32_t i = 0; i < count && 6 + (i + 1) * kChoiceDirectoryEntrySize <= size; ++i) {
        const uint8_t* entry = bytes + 6 + i * kChoiceDirectoryEntrySize;
        DirectoryEntry read;
        // An overlong length is cut so that the name does not run into the id behind it.
        const uint8_t length = entry[0] > kMaxChoiceListName ? kMaxChoiceListName : entry[0];
        read.name[0] = length;
        std::memcpy(read.name + 1, entry + 1, length);
        read.id = Word(entry + 32);
        directory.entries.push_back(read);
    }
    return directory;
}

// Replaces the resource with the bytes and writes the structure's file.
int16_t ReplaceResource(uint32_t type, int16_t id, const std::vector<uint8_t>& bytes)
{
    // The new block is made before the old resource is removed, so a shortage of memory leaves the
    // stored one as it was.
    OwnedHandle block(TbNewHandle(int32_t(bytes.size())));
    if (!block)
        return TbMemError() != 0 ? TbMemError() : int16_t(-108);
    if (!bytes.empty())
        std::memcpy(*block.Get(), bytes.data(), bytes.size());
    // The old entry goes first, so that the type and id name only the new block.
    PseudoRemoveResourceID(type, id, true);
    // The file takes the block whatever the outcome: a write the server
    // refused leaves it the entry's copy.
    PseudoAddResource(std::move(block), type, id);
    const int16_t err = PseudoResError;
    if (err != 0)
        return err;
    PseudoUpdateResFile(PseudoCurResFile());
    return PseudoResError;
}

int16_t WriteDirectory(const Directory& directory)
{
    std::vector<ChoiceDirectoryEntry> entries;
    entries.reserve(directory.entries.size());
    for (const DirectoryEntry& entry : directory.entries)
        entries.push_back({std::vector<unsigned char>(entry.name + 1, entry.name + 1 + entry.name[0]), entry.id});
    std::vector<uint8_t> bytes;
    // Each write stores the stamp read plus one, 7 becoming 8, so a changed directory can be told
    // from an earlier one.
    const int16_t err = WriteChoiceDirectoryBytes(directory.stamp + 1, entries, &bytes);
    if (err != 0)
        return err;
    return ReplaceResource(kChoiceDirectoryType, 0, bytes);
}

} // namespace

// Builds the whole block aside and hands it over only on success. Entry i starts at 6 + 34 * i, so
// the second one starts at 40 with its id at 72. Names longer than kMaxChoiceListName are cut
// without an error.
int16_t WriteChoiceDirectoryBytes(int32_t stamp, const std::vector<ChoiceDirectoryEntry>& entries,
    std::vector<uint8_t>* out)
{
    // The count is stored as a signed 16-bit word.
    if (entries.size() > 32767)
        return kErrChoiceListTooLong;
    const int32_t count = int32_t(entries.size());
    // The zero fill also supplies the padding after short names and the four spare bytes at the
    // end.
    std::vector<uint8_t> bytes(size_t(kChoiceDirectoryEntrySize * count + kChoiceDirectoryFixedSize), 0);
    PutWord(bytes.data(), int16_t(count));
    PutLong(bytes.data() + 2, stamp);
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* entry = bytes.data() + 6 + i * kChoiceDirectoryEntrySize;
        const ChoiceDirectoryEntry& written = entries[size_t(i)];
        const size_t length = written.name.size() > size_t(kMaxChoiceListName) ? size_t(kMaxChoiceListName)
                                                                              : written.name.size();
        entry[0] = uint8_t(length);
        if (length != 0)
            std::memcpy(entry + 1, written.name.data(), length);
        PutWord(entry + 32, written.id);
    }
    *out = std::move(bytes);
    return 0;
}

// The list is emptied first, so its former items are gone even when the bytes are refused. After
// an error inside the levels, the items read before it stay, and the list is still completed below
// so that its last item and visible rows match them. Without takeEditable the stored flag is
// ignored.
int16_t ReadChoiceListBytes(const uint8_t* bytes, int32_t size, HListRecord* list, bool takeEditable)
{
    HListClear(list);
    if (bytes == nullptr || size < kChoiceListHeaderSize)
        return kErrChoiceListTruncated;
    list->nodeGlyph = Long(bytes + kHeaderGlyph);
    list->lineHeight = Word(bytes + kHeaderLineHeight);
    if (takeEditable)
        list->editable = bytes[kHeaderEditable] != 0 ? 1 : 0;
    list->windowsAppearance = 0;
    Reader reader{bytes, size, kChoiceListHeaderSize};
    const int16_t err = ReadLevel(reader, list, &list->firstItem, 0);
    // ReadLevel fills only the first item's slot, so the last top-level item is looked up
    // afterwards.
    list->lastItem = HListLastItem(list);
    HListRebuildVisible(list);
    // Visible rows count from 1. The first one is selected and marked together; an empty list has
    // no row to mark.
    if (list->visibleCount > 0) {
        list->selected = 1;
        HListGetItemAt(list, 1)->marked = 1;
    }
    return err;
}

// out is replaced only when every level was written; on an error it keeps its former content.
int16_t WriteChoiceListBytes(const HListRecord* list, std::vector<uint8_t>* out)
{
    std::vector<uint8_t> bytes(size_t(kChoiceListHeaderSize), 0);
    PutLong(bytes.data() + kHeaderGlyph, list->nodeGlyph);
    bytes[kHeaderMarker] = 255;
    bytes[kHeaderEditable] = list->editable;
    PutWord(bytes.data() + kHeaderLineHeight, list->lineHeight);
    const int16_t err = WriteLevel(list->firstItem, &bytes, 0);
    if (err != 0)
        return err;
    *out = std::move(bytes);
    return 0;
}

std::vector<ChoiceDirectoryEntry> ChoiceListDirectory()
{
    std::vector<ChoiceDirectoryEntry> lists;
    for (const DirectoryEntry& entry : ReadDirectory().entries) {
        ChoiceDirectoryEntry list;
        list.name.assign(entry.name + 1, entry.name + 1 + entry.name[0]);
        list.id = entry.id;
        lists.push_back(std::move(list));
    }
    return lists;
}

// The name is cut as stored names are, since a longer one could otherwise not match its own entry.
// The first match in directory order wins, and -1 means none.
int16_t ChoiceListIdByName(const unsigned char* name)
{
    unsigned char cut[256] = {};
    cut[0] = name[0] > kMaxChoiceListName ? kMaxChoiceListName : name[0];
    std::memcpy(cut + 1, name + 1, cut[0]);
    for (const DirectoryEntry& entry : ReadDirectory().entries)
        if (CompareNameOrRef(entry.name, cut) == 0)
            return entry.id;
    return -1;
}

// An empty string means that no entry has the id.
std::string ChoiceListNameById(int16_t id)
{
    for (const DirectoryEntry& entry : ReadDirectory().entries)
        if (entry.id == id)
            return std::string(reinterpret_cast<const char*>(entry.name + 1), entry.name[0]);
    return std::string();
}

int16_t LoadChoiceListIntoHList(int16_t id, HListRecord* list, bool takeEditable)
{
    HListClear(list);
    Handle data = PseudoGetResource(kChoiceListType, id, false);
    // The fallback code keeps a missing list from being reported as 0, which means success; the
    // list is then already empty.
    if (data == nullptr || *data == nullptr)
        return PseudoResError != 0 ? PseudoResError : int16_t(-192);
    return ReadChoiceListBytes(reinterpret_cast<const uint8_t*>(*data), TbGetHandleSize(data), list, takeEditable);
}

// The list is turned into bytes before anything stored is touched, so one that is too deep or too
// long leaves the old resource in place. The directory is not changed; a new list needs
// AddChoiceList.
int16_t SaveHListAsChoiceList(int16_t id, const HListRecord* list)
{
    std::vector<uint8_t> bytes;
    const int16_t err = WriteChoiceListBytes(list, &bytes);
    if (err != 0)
        return err;
    return ReplaceResource(kChoiceListType, id, bytes);
}

// Stores the list under a fresh id first and enters it in the directory second, so an entry is not
// written for a list that failed to save. id is set only on success. An equal name is not refused:
// the new entry goes at the end, and a search by name still finds the earlier one.
int16_t AddChoiceList(const unsigned char* name, const HListRecord* list, int16_t* id)
{
    Directory directory = ReadDirectory();
    const int16_t fresh = PseudoUniqueID(kChoiceListType);
    int16_t err = SaveHListAsChoiceList(fresh, list);
    if (err != 0)
        return err;
    DirectoryEntry entry;
    entry.name[0] = name[0] > kMaxChoiceListName ? kMaxChoiceListName : name[0];
    std::memcpy(entry.name + 1, name + 1, entry.name[0]);
    entry.id = fresh;
    directory.entries.push_back(entry);
    err = WriteDirectory(directory);
    if (err == 0) {
        *id = fresh;
        // Called last, with id already set and the directory written, so the listener can look the
        // new list up.
        if (sChoiceListCreatedListener != nullptr)
            sChoiceListCreatedListener(fresh);
    }
    return err;
}

int16_t FindChoiceListByName(const unsigned char* name)
{
    return ChoiceListIdByName(name);
}
