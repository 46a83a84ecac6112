/*
 * Builds and holds the lists of command and theme numbers in name order, with a second pair of
 * sorted lists for the double-byte script. The numbers count from 1 and index the names of the
 * string lists, so names and lists must belong together. The lists are either computed from the
 * names and theme bytes (BuildAllCommandLists) or read ready-made from resources
 * (LoadCommandListResources); both replace sProgramLists. When the collation changes,
 * SortProgramCommandLists reorders them without building them again.
 */
#include "app/shell/CommandLists.h"

#include "framework/core/DoubleByteScript.h"
#include "framework/core/StringLists.h"
#include "framework/core/TextCompare.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbScript.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kStringListType = 0x53545223u;   // 'STR#'
constexpr uint32_t kThemeBytesType = 0x464F4E23u;   // 'FON#'
constexpr int16_t kThemeBytesId = 4;

CommandLists sProgramLists;
SortedList104 sSortedList104;
// The first-character index handed to the string lists' search.
OwnedHandle sFirstCharIndex;

// An empty name or one that starts with "@" hides its command or theme from the lists; the numbers
// of the others do not shift.
bool IsVisibleName(const std::string& name)
{
    return !name.empty() && name[0] != '@';
}

int CompareNames(const std::string& a, const std::string& b)
{
    // Names are compared by their first 255 bytes at most, the length a Pascal string can hold.
    const int32_t lengthA = int32_t(std::min<size_t>(a.size(), 255));
    const int32_t lengthB = int32_t(std::min<size_t>(b.size(), 255));
    const int16_t order = CompareTextOrdered(a.data(), b.data(), lengthA, lengthB);
    return order == kTextEqual ? 0 : order == kTextBefore ? -1 : 1;
}

// The item count of a string list of the resource chain; 0 when missing.
int16_t ListCount(int16_t list)
{
    Handle resource = TbGetResource(kStringListType, list);
    if (resource == nullptr || TbGetHandleSize(resource) < 2)
        return 0;
    // The count is copied out as a 16-bit word in the machine's own byte order, and a negative one
    // is taken as 0.
    int16_t count = 0;
    std::memcpy(&count, *resource, 2);
    return count < 0 ? 0 : count;
}

// The code of an item's first character: two bytes for a double-byte one.
uint16_t FirstCharacterCode(const std::string& text)
{
    if (text.empty())
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // Two bytes are joined only when the script says that the first one leads a pair: 82 A0 gives
    // 0x82A0, or 33440, while a plain "A" gives 65.
    if (text.size() >= 2 && CharByteClass(bytes, 0) == kTbFirstByte)
        return uint16_t((bytes[0] << 8) | bytes[1]);
    return bytes[0];
}

// A word list {count, count words}; false when damaged.
bool ReadWordList(const uint8_t* data, int32_t size, std::vector<int16_t>* out)
{
    out->clear();
    if (data == nullptr || size <= 0)
        return true;   // missing: empty
    if (size < 2)
        return false;
    int16_t count = 0;
    std::memcpy(&count, data, 2);
    // The sum is done in 64 bits and must fit the bytes at hand: a count of 3 needs 2 + 6 = 8
    // bytes, so 7 are refused. Extra bytes at the end are allowed.
    if (count < 0 || 2 + 2 * int64_t(count) > size)
        return false;
    for (int16_t i = 0; i < count; ++i) {
        int16_t word = 0;
        std::memcpy(&word, data + 2 + 2 * i, 2);
        // Numbers start at 1, and the sorting uses number - 1 as an index. One bad word empties
        // the whole list, so no half-read list is left.
        if (word < 1) {
            out->clear();
            return false;
        }
        out->push_back(word);
    }
    return true;
}

// The theme table {count, count entries of 51 words}; false when damaged.
bool ReadThemeTable(const uint8_t* data, int32_t size, std::vector<std::vector<int16_t>>* out)
{
    out->clear();
    if (data == nullptr || size <= 0)
        return true;
    if (size < 2)
        return false;
    int16_t count = 0;
    std::memcpy(&count, data, 2);
    // Entries have a fixed size however many commands they use, so the whole table can be checked
    // here before any entry is read.
    if (count < 0 || 2 + int64_t(kThemeTableEntrySize) * count > size)
        return false;
    for (int16_t t = 0; t < count; ++t) {
        const uint8_t* entry = data + 2 + int64_t(kThemeTableEntrySize) * t;
        int16_t members = 0;
        std::memcpy(&members, entry, 2);
        // The members must stay within their own entry; a larger count would read on into the next
        // theme.
        if (members < 0 || members > kMaxThemeCommands) {
            out->clear();
            return false;
        }
        std::vector<int16_t> theme;
        for (int16_t i = 0; i < members; ++i) {
            int16_t command = 0;
            std::memcpy(&command, entry + 2 + 2 * i, 2);
            if (command < 1) {
                out->clear();
                return false;
            }
            theme.push_back(command);
        }
        out->push_back(std::move(theme));
    }
    return true;
}

// A resource's bytes, or null with size 0 when it is missing.
const uint8_t* ResourceBytes(int16_t id, int32_t* size)
{
    *size = 0;
    Handle resource = TbGetResource(kCommandListResourceType, id);
    if (resource == nullptr || *resource == nullptr)
        return nullptr;
    *size = TbGetHandleSize(resource);
    return reinterpret_cast<const uint8_t*>(*resource);
}

// The items of a string list of the resource chain.
std::vector<std::string> ListItems(int16_t list)
{
    std::vector<std::string> items;
    Handle resource = TbGetResource(kStringListType, list);
    if (resource == nullptr || TbGetHandleSize(resource) < 2)
        return items;
    int16_t count = 0;
    std::memcpy(&count, *resource, 2);
    for (int16_t i = 1; i <= count; ++i) {
        unsigned char text[256];
        GetListString(text, list, i);
        items.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    return items;
}

} // namespace

int CompareCommandNames(const std::string& a, const std::string& b)
{
    return CompareNames(a, b);
}

int CompareThemeNames(const std::string& a, const std::string& b)
{
    return CompareNames(a, b);
}

CommandLists BuildCommandLists(const std::vector<std::string>& commandNames,
    const std::vector<std::string>& themeNames, std::vector<uint8_t>* themeBytes)
{
    CommandLists lists;
    // The bound keeps i + 1 within 16 bits: the last number is 32767.
    for (size_t i = 0; i < commandNames.size() && i < size_t(INT16_MAX); ++i) {
        if (IsVisibleName(commandNames[i]))
            lists.commands.push_back(int16_t(i + 1));
        else if (i < themeBytes->size())
            (*themeBytes)[i] = 0;
    }
    // One member list per theme name, hidden and empty themes included, so that theme n is always
    // at index n - 1.
    lists.themes.resize(themeNames.size());
    // This runs after the hidden commands' bytes were set to 0, which keeps those commands out of
    // the themes. With the names Beta, @x, Alpha and the bytes 1, 1, 1, the bytes become 1, 0, 1
    // and theme 1 gets commands 1 and 3.
    for (size_t i = 0; i < themeBytes->size() && i < size_t(INT16_MAX); ++i) {
        const uint8_t theme = (*themeBytes)[i];
        if (theme == 0 || theme > themeNames.size())
            continue;   // no theme, or one the list does not name
        std::vector<int16_t>& members = lists.themes[theme - 1];
        // A theme that is full takes no more commands; the later ones are left out of it but stay
        // in the command list.
        if (members.size() < size_t(kMaxThemeCommands))
            members.push_back(int16_t(i + 1));
    }
    // A theme is listed only when it can be seen and has at least one command.
    for (size_t j = 0; j < themeNames.size(); ++j)
        if (IsVisibleName(themeNames[j]) && !lists.themes[j].empty())
            lists.themeList.push_back(int16_t(j + 1));
    SortCommandLists(&lists, commandNames, themeNames);
    return lists;
}

void SortCommandLists(CommandLists* lists, const std::vector<std::string>& commandNames,
    const std::vector<std::string>& themeNames)
{
    // Makes a comparison of two numbers out of a comparison of names. Each number must lie between
    // 1 and the count of names, as the index is not checked. The names are held by reference and
    // must outlast the sort.
    auto byName = [](const std::vector<std::string>& names, int (*compare)(const std::string&, const std::string&)) {
        return [&names, compare](int16_t a, int16_t b) {
            return compare(names[size_t(a - 1)], names[size_t(b - 1)]) < 0;
        };
    };
    // Equal names keep their earlier order. The member lists of the themes are not touched and
    // stay as they were filled.
    std::stable_sort(lists->commands.begin(), lists->commands.end(), byName(commandNames, CompareCommandNames));
    std::stable_sort(lists->themeList.begin(), lists->themeList.end(), byName(themeNames, CompareThemeNames));
}

int CompareListItems104(const std::string& a, const std::string& b)
{
    const int order = a.compare(b);   // char_traits<char> compares bytes unsigned
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int CompareListItemKeys104(const std::string& a, const std::string& b)
{
    // The codes are widened to int before the subtraction, so a smaller first code gives a
    // negative result and does not wrap round.
    return int(FirstCharacterCode(a)) - int(FirstCharacterCode(b));
}

SortedList104 BuildSortedList104(bool alternateFontMode, const std::vector<std::string>& items)
{
    SortedList104 lists;
    // Without the alternate font mode both lists stay empty, which BuildAllCommandLists takes as
    // the sign to set no index.
    if (!alternateFontMode)
        return lists;
    for (size_t i = 0; i < items.size() && i < size_t(INT16_MAX); ++i)
        lists.byText.push_back(int16_t(i + 1));
    // Copied before byText is sorted, so items with the same first character stay in the order of
    // their numbers in byKey.
    lists.byKey = lists.byText;
    std::stable_sort(lists.byText.begin(), lists.byText.end(), [&items](int16_t a, int16_t b) {
        return CompareListItems104(items[size_t(a - 1)], items[size_t(b - 1)]) < 0;
    });
    std::stable_sort(lists.byKey.begin(), lists.byKey.end(), [&items](int16_t a, int16_t b) {
        return CompareListItemKeys104(items[size_t(a - 1)], items[size_t(b - 1)]) < 0;
    });
    return lists;
}

CommandNameCounts CountCommandNames()
{
    CommandNameCounts counts;
    // These are the counts of the string lists themselves, hidden names included, so they can
    // exceed the length of the command list.
    counts.commands = ListCount(kCommandNamesList);
    counts.symbols = ListCount(kLanguageSymbolsList);
    return counts;
}

bool ParseCommandListResources(const uint8_t* commands, int32_t commandsSize, const uint8_t* themeTable,
    int32_t themeTableSize, const uint8_t* themeList, int32_t themeListSize, CommandLists* lists)
{
    bool whole = ReadWordList(commands, commandsSize, &lists->commands);
    // The reading stands before the && so that it runs even when an earlier list was damaged. A
    // damaged list comes out empty and the others are still filled.
    whole = ReadThemeTable(themeTable, themeTableSize, &lists->themes) && whole;
    whole = ReadWordList(themeList, themeListSize, &lists->themeList) && whole;
    return whole;
}

bool LoadCommandListResources(bool alternateLists)
{
    const int16_t id = alternateLists ? kAlternateCommandListResourceId : kCommandListResourceId;
    // Copies: reading one resource may move another's block.
    auto copyOf = [](int16_t resourceId) {
        int32_t size = 0;
        const uint8_t* bytes = ResourceBytes(resourceId, &size);
        return bytes == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(bytes, bytes + size);
    };
    const std::vector<uint8_t> commands = copyOf(id);
    const std::vector<uint8_t> themeTable = copyOf(int16_t(id - 4));
    const std::vector<uint8_t> themeList = copyOf(int16_t(id - 3));
    CommandLists lists;
    const bool whole = ParseCommandListResources(commands.data(), int32_t(commands.size()), themeTable.data(),
        int32_t(themeTable.size()), themeList.data(), int32_t(themeList.size()), &lists);
    // The lists are replaced even when one was damaged or missing; the answer only tells the
    // caller whether all of them were well formed. A missing resource counts as well formed and
    // gives an empty list.
    sProgramLists = std::move(lists);
    return whole;
}

const SortedList104& ProgramSortedList104()
{
    return sSortedList104;
}

void BuildAllCommandLists()
{
    const std::vector<std::string> commandNames = ListItems(kCommandNamesList);
    const std::vector<std::string> themeNames = ListItems(kThemeNamesList);
    std::vector<uint8_t> themeBytes;
    if (Handle bytes = TbGetResource(kThemeBytesType, kThemeBytesId)) {
        const auto* data = reinterpret_cast<const uint8_t*>(*bytes);
        // A working copy, because BuildCommandLists clears the bytes of hidden commands in it.
        themeBytes.assign(data, data + TbGetHandleSize(bytes));
    }
    sProgramLists = BuildCommandLists(commandNames, themeNames, &themeBytes);
    // The hidden commands' bytes are cleared in the resource too.
    if (Handle bytes = TbGetResource(kThemeBytesType, kThemeBytesId))
        std::memcpy(*bytes, themeBytes.data(), std::min<size_t>(themeBytes.size(), size_t(TbGetHandleSize(bytes))));

    // The double-byte system script is this program's alternate font mode.
    sSortedList104 = BuildSortedList104(DoubleByteScriptFlag != 0, ListItems(kLanguageSymbolsList));
    // The string lists drop the old index before its handle is freed, so they never hold one that
    // is gone.
    SetFirstCharIndex(nullptr);
    sFirstCharIndex.Reset();
    if (!sSortedList104.byKey.empty()) {
        // Two bytes for each item number: 3 items make a block of 6 bytes, with no count in front.
        // When the block cannot be made, the index stays unset.
        const auto bytes = int32_t(2 * sSortedList104.byKey.size());
        sFirstCharIndex.Reset(TbNewHandle(bytes));
        if (sFirstCharIndex) {
            std::memcpy(*sFirstCharIndex.Get(), sSortedList104.byKey.data(), size_t(bytes));
            SetFirstCharIndex(sFirstCharIndex.Get());
        }
    }
}

void SortProgramCommandLists()
{
    // The names are read again from the resources at each call, since only the numbers are kept.
    SortCommandLists(&sProgramLists, ListItems(kCommandNamesList), ListItems(kThemeNamesList));
}

const CommandLists& ProgramCommandLists()
{
    return sProgramLists;
}
