// The plug-in command table, the themes and the command lists.
#include "plugins/PluginCommands.h"

#include "plugins/Plugins.h"

#include "framework/core/DoubleByteScript.h"

#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbScript.h"

#include <cstring>
#include <vector>

namespace {

// The block may be larger than its contents: only the first count entries are valid, and the room
// behind them is for growth.
LoadedCommandTable sTable;
PluginCommandList sList;

// Both limits fit the 32-byte name field together with its length byte.
constexpr int32_t kNameBeforeMark = 29;   // a name before "(" or ":"
constexpr int32_t kNameAlone = 30;        // an item that is all name
constexpr uint32_t kStringListType = FourCC("STR#");
constexpr uint32_t kThemeNamesType = FourCC("THM#");
constexpr uint32_t kThemeOfCommandType = FourCC("FON#");

// The type code of a parameter letter (upper case); 0 when outside the table.
uint8_t ParameterType(unsigned char letter)
{
    switch (letter) {
    case '8': return 14;
    case 'B': return 20;
    case 'D': return 6;
    case 'H': return 17;
    case 'I': return 1;
    case 'L': return 2;
    case 'N': return 13;
    case 'O': return 16;
    case 'P': return 9;
    case 'R': return 18;
    case 'S': return 4;
    case 'T': return 5;
    case 'X': return 19;
    case 'Y': return 15;
    case 'Z': return 11;
    default: return 0;
    }
}

// The type code of a result letter (upper case); 0 when outside the table.
// B and I give the same code, and so do N and R.
uint8_t ResultType(unsigned char letter)
{
    // A letter can have another code here than as a parameter: B is 20 there and 1 here, R is 18
    // there and 13 here. X, Y and Z are parameter letters only.
    switch (letter) {
    case '8': return 14;
    case 'B': return 1;
    case 'D': return 6;
    case 'H': return 17;
    case 'I': return 1;
    case 'L': return 2;
    case 'N': return 13;
    case 'O': return 16;
    case 'P': return 9;
    case 'R': return 13;
    case 'S': return 4;
    case 'T': return 5;
    default: return 0;
    }
}

unsigned char Upper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// 1-based position of the first c in the Pascal string, 0 when none.
int32_t Find(const unsigned char* text, unsigned char c)
{
    for (int32_t i = 1; i <= text[0]; ++i)
        if (text[i] == c)
            return i;
    return 0;
}

// Clears the whole field first, so the bytes behind the name are zero, and derives both flags from
// the first character: '%' hides, '_' hides and marks for the menu. The prefix stays in the name.
// length must be below kPluginCommandNameField, which the caller ensures by cutting.
void SetName(PluginCommandEntry* entry, const unsigned char* text, int32_t length)
{
    std::memset(entry->name, 0, sizeof entry->name);
    entry->name[0] = static_cast<unsigned char>(length);
    std::memcpy(entry->name + 1, text + 1, size_t(length));
    entry->hidden = 0;
    entry->menu = 0;
    if (length > 0 && text[1] == '%') {
        entry->hidden = 1;
    } else if (length > 0 && text[1] == '_') {
        entry->hidden = 1;
        entry->menu = 1;
    }
}

int16_t BigEndian16(const uint8_t* p)
{
    // Bytes 01 02 give 258; FF FF gives -1, so callers must expect negative counts.
    return int16_t(uint16_t(p[0] << 8 | p[1]));
}

// Appends a 16-bit number to a handle; false when it cannot grow.
bool AppendNumber(Handle h, int16_t number)
{
    const int32_t size = TbGetHandleSize(h);
    TbSetHandleSize(h, size + 2);
    if (TbMemError() != 0)
        return false;
    // The handle is dereferenced after the resize because growing may move the block. The number
    // is stored in the machine's own byte order, unlike the resources' big-endian numbers.
    std::memcpy(*h + size, &number, 2);
    return true;
}

int32_t TableCapacity()
{
    // The capacity is not stored but worked out from the block's size: 7600 bytes hold 100 entries
    // of 76.
    return sTable.entries != nullptr ? TbGetHandleSize(sTable.entries) / int32_t(sizeof(PluginCommandEntry)) : 0;
}

} // namespace

LoadedCommandTable& PluginCommands()
{
    return sTable;
}

bool GetPluginCommand(int16_t command, PluginCommandEntry* entry)
{
    // The capacity is checked beside the count, so an entry outside the block is not read. Command
    // 3 lies at byte 152.
    if (command < 1 || command > sTable.count || sTable.entries == nullptr || command > TableCapacity())
        return false;
    std::memcpy(entry, *sTable.entries + (command - 1) * int32_t(sizeof(PluginCommandEntry)), sizeof *entry);
    return true;
}

const PluginCommandList& PluginCommandsOutsideThemes()
{
    return sList;
}

PluginItemProblems ParsePluginCommandItem(const unsigned char* item, PluginCommandEntry* entry)
{
    PluginItemProblems problems;
    unsigned char text[256];
    // Works on a copy, because the parameter loop overwrites the marks it has handled.
    std::memcpy(text, item, size_t(item[0]) + 1);
    entry->parameterCount = 0;
    entry->resultType = 0;
    std::memset(entry->parameterTypes, 0, sizeof entry->parameterTypes);

    // A parenthesis takes precedence over a colon wherever they stand: "a:b(" has the name "a:b".
    int32_t mark = Find(text, '(');
    if (mark == 0)
        mark = Find(text, ':');
    if (mark == 0) {
        int32_t length = text[0] < kNameAlone ? text[0] : kNameAlone;
        // A cut that would split a double-byte character keeps one less.
        if (length < text[0] && length > 0 && CharByteClass(text + 1, int16_t(length - 1)) == kTbFirstByte)
            --length;
        SetName(entry, text, length);
        return problems;
    }

    SetName(entry, text, mark - 1 < kNameBeforeMark ? mark - 1 : kNameBeforeMark);
    // Each '&' is replaced by '*' once handled, so the next search finds the following one and the
    // loop ends. "MyCommand(&L;&T):L" yields the types 2 and 5, then the result 2. The letter is
    // tested before the limit: an unknown letter counts as a bad parameter even after the 25th,
    // and so does an '&' at the end of the text.
    for (int32_t at = Find(text, '&'); at != 0; at = Find(text, '&')) {
        const unsigned char letter = at < text[0] ? Upper(text[at + 1]) : 0;
        const uint8_t type = ParameterType(letter);
        if (type == 0)
            ++problems.badParameters;
        else if (entry->parameterCount >= kPluginCommandMaxParameters)
            ++problems.tooManyParameters;
        else
            entry->parameterTypes[entry->parameterCount++] = type;
        text[at] = '*';
    }
    const int32_t colon = Find(text, ':');
    if (colon != 0) {
        const unsigned char letter = colon < text[0] ? Upper(text[colon + 1]) : 0;
        entry->resultType = ResultType(letter);
        if (entry->resultType == 0)
            problems.badResult = 1;
    }
    // Parameters override the hiding prefix: "_Open(&L)" ends with hidden 0 and menu 1.
    // BuildPluginCommandLists wants both flags for a menu item, so such a command is not appended
    // to the menu.
    if (entry->parameterCount > 0)
        entry->hidden = 0;
    return problems;
}

void AddPluginCommand(int16_t commandListId, int16_t pluginIndex, int16_t itemNumber,
    const unsigned char* itemText)
{
    if (itemText == nullptr || itemText[0] == 0)
        return;
    if (sTable.entries == nullptr) {
        sTable.entries = TbNewHandle(0);
        if (sTable.entries == nullptr)
            return;
    }
    // Grows by 100 entries at a time. After ShrinkPluginCommandTable the capacity equals the
    // count, so the next command added comes through here again.
    if (sTable.count >= TableCapacity()) {
        TbSetHandleSize(sTable.entries, (sTable.count + kPluginCommandGrowth) * int32_t(sizeof(PluginCommandEntry)));
        if (TbMemError() != 0)
            return;   // the memory error stays in the shared word
    }
    // Command numbers are signed 16-bit, so the table ends at 32767 entries and further items are
    // dropped.
    if (sTable.count == INT16_MAX)
        return;

    PluginCommandEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.commandListId = commandListId;
    entry.pluginIndex = pluginIndex;
    entry.itemNumber = itemNumber;
    // The entry is built in a local variable and the alerts come before it is stored, so the table
    // holds no half-made command while an alert is up.
    const PluginItemProblems problems = ParsePluginCommandItem(itemText, &entry);
    for (int16_t i = 0; i < problems.tooManyParameters; ++i)
        PluginAttentionAlert(kPluginCommandAlertList, 1, entry.name);
    for (int16_t i = 0; i < problems.badParameters; ++i)
        PluginAttentionAlert(kPluginCommandAlertList, 2, entry.name);
    if (problems.badResult != 0)
        PluginAttentionAlert(kPluginCommandAlertList, 3, entry.name);
    const PluginRecord* plugin = PluginAt(pluginIndex);
    // The kind is copied from the plug-in's record now, so the record must have it before its
    // commands are added; a later change there does not reach the entry.
    entry.commandKind = plugin != nullptr ? plugin->commandKind : 0;

    HandleLockGuard lock(sTable.entries);
    std::memcpy(*sTable.entries + sTable.count * int32_t(sizeof(PluginCommandEntry)), &entry, sizeof entry);
    ++sTable.count;
}

bool AddPluginCommandsOfList(int16_t commandListId, int16_t pluginIndex)
{
    Handle list = TbGetResource(kStringListType, commandListId);
    if (list == nullptr)
        return false;
    // The number of items comes from the list found through the resource chain, while the texts
    // may come from the current file's list. If that one is shorter, the surplus items read empty
    // and add nothing.
    const int32_t size = TbGetHandleSize(list);
    const int16_t count = size >= 2 ? BigEndian16(reinterpret_cast<const uint8_t*>(*list)) : 0;
    // The items' texts are those PluginStringOfList gives (the current file's
    // list first), read in one walk over a copy: a package's list holds
    // hundreds of commands, and adding one may show an alert.
    Handle texts = TbGet1Resource(kStringListType, commandListId);
    if (texts == nullptr)
        texts = list;
    std::vector<uint8_t> bytes;
    {
        HandleLockGuard lock(texts);
        const auto* begin = reinterpret_cast<const uint8_t*>(*texts);
        bytes.assign(begin, begin + TbGetHandleSize(texts));
    }
    const int32_t textsSize = int32_t(bytes.size());
    int32_t at = 2;
    for (int16_t item = 1; item <= count; ++item) {
        unsigned char text[256];
        text[0] = 0;
        // Past the list's own count or its end, an item reads empty.
        if (textsSize >= 2 && item <= BigEndian16(bytes.data()) && at < textsSize
            && at + 1 + bytes[size_t(at)] <= textsSize) {
            std::memcpy(text, bytes.data() + at, size_t(bytes[size_t(at)]) + 1);
            at += 1 + bytes[size_t(at)];
        } else {
            // Moving to the end makes all later items read empty too, since the start of the next
            // item is unknown once one does not fit.
            at = textsSize;
        }
        // An empty text takes no command number, but the items behind it keep their place in the
        // list as item number.
        AddPluginCommand(commandListId, pluginIndex, item, text);
    }
    return true;
}

// fon holds one byte per command, the 1-based number of its theme; of thm just the leading count
// is used. With base 40, two themes and the bytes 2, 1, 2, theme 1 gets command 42 and theme 2
// gets 41 and 43. The caller owns the result and gives it back through DisposeThemeLists.
int16_t BuildThemeLists(const uint8_t* fon, int32_t fonLength, const uint8_t* thm,
    int32_t thmLength, int16_t base, Handle* themes)
{
    *themes = nullptr;
    if (fon == nullptr || thm == nullptr || thmLength < 2)
        return 0;
    const int16_t count = BigEndian16(thm);
    if (count <= 0)
        return 0;
    Handle all = TbNewHandleClear(count * int32_t(sizeof(Handle)));
    if (all == nullptr)
        return 0;
    for (int16_t t = 0; t < count; ++t) {
        Handle theme = TbNewHandleClear(2);
        if (theme == nullptr) {
            // Only the t lists made so far exist, and they go together with the outer handle, so a
            // failure leaves the caller with null and 0.
            DisposeThemeLists(all, t);
            return 0;
        }
        // The outer handle is dereferenced anew after each allocation, which may have moved its
        // block.
        reinterpret_cast<Handle*>(*all)[t] = theme;
    }
    for (int32_t i = 1; i <= fonLength; ++i) {
        const uint8_t t = fon[i - 1];
        // A command whose byte is 0 or above the theme count belongs to no theme.
        if (t < 1 || t > count)
            continue;
        Handle theme = reinterpret_cast<Handle*>(*all)[t - 1];
        int16_t n = 0;
        std::memcpy(&n, *theme, 2);
        // The count in the list is raised only after the number has been appended, so a failed
        // growth leaves count and contents in agreement.
        if (n == INT16_MAX || !AppendNumber(theme, int16_t(base + i)))
            continue;
        ++n;
        std::memcpy(*theme, &n, 2);
    }
    *themes = all;
    return count;
}

// Frees no more lists than the outer handle has room for, whatever count says. The caller's own
// handle and count are not cleared, so it must reset them, as BuildPluginThemes does.
void DisposeThemeLists(Handle themes, int16_t count)
{
    if (themes == nullptr)
        return;
    const int32_t held = TbGetHandleSize(themes) / int32_t(sizeof(Handle));
    for (int32_t t = 0; t < count && t < held; ++t)
        if (reinterpret_cast<Handle*>(*themes)[t] != nullptr)
            TbDisposeHandle(reinterpret_cast<Handle*>(*themes)[t]);
    TbDisposeHandle(themes);
}

void BuildPluginThemes(int16_t pluginIndex, int16_t base)
{
    PluginRecord* plugin = PluginAt(pluginIndex);
    if (plugin == nullptr)
        return;
    // The old lists are released and the fields cleared before the resources are looked for, so a
    // plug-in without them ends with no themes and repeated building leaks nothing.
    DisposeThemeLists(plugin->themes, plugin->themeCount);
    plugin->themeCount = 0;
    plugin->themes = nullptr;
    Handle fon = TbGetResource(kThemeOfCommandType, plugin->id);
    Handle thm = TbGetResource(kThemeNamesType, plugin->id);
    if (fon == nullptr || thm == nullptr)
        return;
    {
        // BuildThemeLists allocates memory while reading through these raw pointers, so both
        // resources must stay in place. The inner block ends the locks before the resources are
        // made purgeable.
        HandleLockGuard fonLock(fon);
        HandleLockGuard thmLock(thm);
        plugin->themeCount = BuildThemeLists(reinterpret_cast<const uint8_t*>(*fon), TbGetHandleSize(fon),
            reinterpret_cast<const uint8_t*>(*thm), TbGetHandleSize(thm), base, &plugin->themes);
    }
    TbHandlePurgeable(fon);
    TbHandlePurgeable(thm);
}

void BuildPluginCommandLists(int16_t pluginIndex)
{
    const PluginRecord* only = pluginIndex != 0 ? PluginAt(pluginIndex) : nullptr;
    if (pluginIndex != 0 && only == nullptr)
        return;
    // firstCommand is the number before the plug-in's first command. The walks below run to the
    // end of the table, so for one plug-in they also cover commands added after its own.
    const int16_t first = pluginIndex == 0 ? 1 : int16_t(only->firstCommand + 1);
    if (pluginIndex == 0) {
        sList.menuCommands = 0;
        sList.themes = 0;
    }
    if (sList.numbers == nullptr) {
        sList.numbers = TbNewHandle(0);
        if (sList.numbers == nullptr)
            return;
    }
    // The number list starts afresh in both cases with the same handle kept, whereas the menu and
    // theme counters restart only when all plug-ins are built.
    TbSetHandleSize(sList.numbers, 0);
    sList.count = 0;

    bool menuCommandsExist = false;
    // If the table is full, the 16-bit number wraps to a negative value after 32767; the test
    // against 1 then ends the loop.
    for (int16_t command = first; command >= 1 && command <= sTable.count; ++command) {
        PluginCommandEntry entry;
        if (!GetPluginCommand(command, &entry))
            break;
        const PluginRecord* plugin = PluginAt(entry.pluginIndex);
        // One theme is enough to keep all commands of a plug-in out of this list. They are reached
        // through the themes, which are added to the rows further down.
        if (entry.hidden == 0 && (plugin == nullptr || plugin->themeCount == 0)) {
            if (AppendNumber(sList.numbers, command))
                ++sList.count;
        } else if (entry.hidden != 0 && entry.menu != 0) {
            menuCommandsExist = true;
        }
    }

    int32_t themeCount = 0;
    if (pluginIndex == 0) {
        for (int16_t p = 1; p <= Plugins().count; ++p)
            themeCount += PluginAt(p)->themeCount;
        // 12 listed commands and 3 themes make 15 rows.
        sList.rows = sList.count + themeCount;
        sList.themes = themeCount;
    } else {
        sList.rows += only->themeCount;
        sList.themes += only->themeCount;
    }

    if (!menuCommandsExist)
        return;
    // A Pascal string of length 2 with the text "(-", the Menu Manager's notation for a dividing
    // line. It is not counted in menuCommands.
    static const unsigned char kSeparator[] = "\x02(-";
    PluginAppendMenuItem(kPluginMenuId, kSeparator);
    // A second walk is needed because the dividing line must come before the first command, and
    // whether there is one is known only after the first walk.
    for (int16_t command = first; command >= 1 && command <= sTable.count; ++command) {
        PluginCommandEntry entry;
        if (!GetPluginCommand(command, &entry))
            break;
        if (entry.hidden == 0 || entry.menu == 0)
            continue;
        const PluginRecord* plugin = PluginAt(entry.pluginIndex);
        // Commands of a switched-off plug-in are left out; an entry without a plug-in is still
        // appended.
        if (plugin != nullptr && plugin->enabled == 0)
            continue;
        unsigned char text[kPluginCommandNameField + 1];
        const bool prefixed = entry.name[0] > 0 && entry.name[1] == '_';
        // The prefix is dropped for display: "_Open" has length 5 in the entry and appears as
        // "Open" with length 4.
        text[0] = static_cast<unsigned char>(entry.name[0] - (prefixed ? 1 : 0));
        std::memcpy(text + 1, entry.name + 1 + (prefixed ? 1 : 0), text[0]);
        ++sList.menuCommands;
        PluginAppendMenuItem(kPluginMenuId, text);
    }
}

void PluginStringOfList(unsigned char* out, int16_t listId, int16_t item)
{
    out[0] = 0;
    Handle list = TbGet1Resource(kStringListType, listId);
    if (list == nullptr)
        list = TbGetResource(kStringListType, listId);
    if (list == nullptr)
        return;
    HandleLockGuard lock(list);
    StringListItem(reinterpret_cast<const uint8_t*>(*list), TbGetHandleSize(list), item, out);
}

void StringListItem(const uint8_t* bytes, int32_t size, int16_t item, unsigned char* out)
{
    // out needs room for 256 bytes, as an item may have 255 characters. It is emptied first, so
    // every early return answers an empty string.
    out[0] = 0;
    if (bytes == nullptr || size < 2 || item < 1)
        return;
    const int16_t count = BigEndian16(bytes);
    if (item > count)
        return;
    // Items have no index, so each one before the wanted one is stepped over by its length byte.
    // In 00 02 03 a b c 01 x, item 2 is reached by going from 2 to 6; its length 1 ends exactly at
    // size 8 and is accepted.
    int32_t at = 2;
    for (int16_t i = 1; i < item; ++i) {
        if (at >= size)
            return;
        at += 1 + bytes[at];
    }
    if (at >= size)
        return;
    const int32_t length = bytes[at];
    if (at + 1 + length > size)
        return;
    out[0] = static_cast<unsigned char>(length);
    std::memcpy(out + 1, bytes + at + 1, size_t(length));
}

void ShrinkPluginCommandTable()
{
    if (sTable.entries != nullptr)
        TbSetHandleSize(sTable.entries, sTable.count * int32_t(sizeof(PluginCommandEntry)));
}

void ReleasePluginCommands()
{
    if (sTable.entries != nullptr)
        TbDisposeHandle(sTable.entries);
    // Resetting to null handles makes a second release harmless and lets AddPluginCommand start a
    // new table. The theme lists hang on the plug-in records and are not released here.
    sTable = {};
    if (sList.numbers != nullptr)
        TbDisposeHandle(sList.numbers);
    sList = {};
}

// --- the language's view of the loaded plug-ins ---

int16_t LoadedPluginCommands::FindPluginByKeys(int16_t key, int16_t secondKey)
{
    for (int16_t i = 1; i <= Plugins().count; ++i) {
        const PluginRecord* record = PluginAt(i);
        if (record->id == key && record->key == secondKey)
            return i;
    }
    return 0;
}

int16_t LoadedPluginCommands::FindPluginByKey(int16_t key)
{
    // Answers the first plug-in with the id, as FindPluginByKeys does for its pair, while
    // FindPluginRoutineCommand takes the last one.
    for (int16_t i = 1; i <= Plugins().count; ++i) {
        if (PluginAt(i)->id == key)
            return i;
    }
    return 0;
}

int16_t LoadedPluginCommands::FirstCommand(int16_t plugin)
{
    const PluginRecord* record = PluginAt(plugin);
    // The answer is one below the plug-in's first command, so 0 can mean either no such plug-in or
    // one whose commands begin at 1.
    return record != nullptr ? record->firstCommand : 0;
}

int16_t LoadedPluginCommands::PluginOfCommand(int16_t command)
{
    PluginCommandEntry entry{};
    return GetPluginCommand(command, &entry) ? entry.pluginIndex : 0;
}
