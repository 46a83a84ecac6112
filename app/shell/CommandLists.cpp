#include "app/shell/CommandLists.h"

#include "framework/util/StringLists.h"
#include "framework/util/TextCompare.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kStringListType = 0x53545223u;   // 'STR#'
constexpr uint32_t kThemeBytesType = 0x464F4E23u;   // 'FON#'
constexpr int16_t kThemeBytesId = 4;

CommandLists sProgramLists;

bool IsVisibleName(const std::string& name)
{
    return !name.empty() && name[0] != '@';
}

int CompareNames(const std::string& a, const std::string& b)
{
    const int32_t lengthA = int32_t(std::min<size_t>(a.size(), 255));
    const int32_t lengthB = int32_t(std::min<size_t>(b.size(), 255));
    const int16_t order = CompareTextOrdered(a.data(), b.data(), lengthA, lengthB);
    return order == kTextEqual ? 0 : order == kTextBefore ? -1 : 1;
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
    for (size_t i = 0; i < commandNames.size() && i < size_t(INT16_MAX); ++i) {
        if (IsVisibleName(commandNames[i]))
            lists.commands.push_back(int16_t(i + 1));
        else if (i < themeBytes->size())
            (*themeBytes)[i] = 0;
    }
    lists.themes.resize(themeNames.size());
    for (size_t i = 0; i < themeBytes->size() && i < size_t(INT16_MAX); ++i) {
        const uint8_t theme = (*themeBytes)[i];
        if (theme == 0 || theme > themeNames.size())
            continue;   // no theme, or one the list does not name
        std::vector<int16_t>& members = lists.themes[theme - 1];
        if (members.size() < size_t(kMaxThemeCommands))
            members.push_back(int16_t(i + 1));
    }
    for (size_t j = 0; j < themeNames.size(); ++j)
        if (IsVisibleName(themeNames[j]) && !lists.themes[j].empty())
            lists.themeList.push_back(int16_t(j + 1));
    SortCommandLists(&lists, commandNames, themeNames);
    return lists;
}

void SortCommandLists(CommandLists* lists, const std::vector<std::string>& commandNames,
    const std::vector<std::string>& themeNames)
{
    auto byName = [](const std::vector<std::string>& names, int (*compare)(const std::string&, const std::string&)) {
        return [&names, compare](int16_t a, int16_t b) {
            return compare(names[size_t(a - 1)], names[size_t(b - 1)]) < 0;
        };
    };
    std::stable_sort(lists->commands.begin(), lists->commands.end(), byName(commandNames, CompareCommandNames));
    std::stable_sort(lists->themeList.begin(), lists->themeList.end(), byName(themeNames, CompareThemeNames));
}

void BuildAllCommandLists()
{
    const std::vector<std::string> commandNames = ListItems(kCommandNamesList);
    const std::vector<std::string> themeNames = ListItems(kThemeNamesList);
    std::vector<uint8_t> themeBytes;
    if (Handle bytes = TbGetResource(kThemeBytesType, kThemeBytesId)) {
        const auto* data = reinterpret_cast<const uint8_t*>(*bytes);
        themeBytes.assign(data, data + TbGetHandleSize(bytes));
    }
    sProgramLists = BuildCommandLists(commandNames, themeNames, &themeBytes);
    // The hidden commands' bytes are cleared in the resource too.
    if (Handle bytes = TbGetResource(kThemeBytesType, kThemeBytesId))
        std::memcpy(*bytes, themeBytes.data(), std::min<size_t>(themeBytes.size(), size_t(TbGetHandleSize(bytes))));
}

const CommandLists& ProgramCommandLists()
{
    return sProgramLists;
}
