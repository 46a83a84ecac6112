// String-list items through a one-entry cache.
//
// The cache holds one list: its id, its resource handle, the resource file
// that was current when it was loaded, and the position (0-based item number
// and byte offset) of the item read last. It is used only while the id is
// the same, the toolbox still knows the handle as that list (asked without
// touching the block, since the handle may have been released), the data is
// loaded, and the current resource file is still the one of the load. A read
// after the cached item walks forward from it; any other read walks from the
// first item.
#include "framework/core/StringLists.h"

#include "framework/core/DoubleByteScript.h"
#include "framework/core/HandleHelpers.h"
#include "framework/core/ResourceHelperHooks.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbScript.h"

#include <cstring>

namespace {

constexpr uint32_t kStringListType = FourCC("STR#");
constexpr uint32_t kStringType = FourCC("STR ");
constexpr uint32_t kThemeListType = FourCC("THM#");
constexpr int16_t kShortNameLength = 80;
constexpr int32_t kFirstItemOffset = 2;

struct ListCache {
    int16_t listId = 0;
    Handle list = nullptr;
    int16_t resFile = -1;
    int16_t index = 0;          // 0-based number of the item at offset
    int32_t offset = kFirstItemOffset;
};

ListCache sCache;
StringListCacheCounters sCounters{};
Handle sFirstCharIndex = nullptr;

// True while the toolbox still knows h as 'STR#' id and its data is loaded.
bool IsLoadedList(Handle h, int16_t id)
{
    if (h == nullptr)
        return false;
    int16_t resId = 0;
    uint32_t type = 0;
    TbGetResInfo(h, &resId, &type, nullptr);
    if (TbResError() != kTbNoErr || type != kStringListType || resId != id)
        return false;
    return *h != nullptr;
}

// The cached list, loading it when the cache does not hold it; null when the
// chain has no such list.
Handle CachedList(int16_t listId)
{
    if (sCache.list != nullptr && sCache.listId == listId && sCache.resFile == TbCurResFile()
        && IsLoadedList(sCache.list, listId))
        return sCache.list;
    ForgetStringListCache();
    Handle h = TbGetResource(kStringListType, listId);
    if (h != nullptr && *h == nullptr)
        TbLoadResource(h);
    if (h == nullptr || *h == nullptr)
        return nullptr;
    ++sCounters.loads;
    sCache.listId = listId;
    sCache.list = h;
    sCache.resFile = TbCurResFile();
    return h;
}

// Copies the Pascal string at bytes (of size) into destination cut to max
// characters; false when it does not lie wholly inside the data.
bool CopyPString(const uint8_t* bytes, int32_t size, unsigned char* destination, int16_t max)
{
    destination[0] = 0;
    if (bytes == nullptr || size < 1 || 1 + int32_t(bytes[0]) > size)
        return false;
    int16_t length = bytes[0] < max ? bytes[0] : max;
    std::memcpy(destination + 1, bytes + 1, size_t(length));
    destination[0] = uint8_t(length);
    return true;
}

void ReadCachedItem(unsigned char* destination, int16_t listId, int16_t item)
{
    Handle h = CachedList(listId);
    if (h == nullptr) {
        TbGetIndString(destination, listId, item);
        return;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(*h);
    int32_t size = TbGetHandleSize(h);
    if (size < kFirstItemOffset)
        return;
    int16_t count;
    std::memcpy(&count, bytes, 2);
    if (item > count)
        return;
    int16_t index = 0;
    int32_t offset = kFirstItemOffset;
    if (item - 1 >= sCache.index) {
        index = sCache.index;
        offset = sCache.offset;
    }
    while (index < item - 1) {
        if (offset >= size)
            return;
        offset += 1 + bytes[offset];
        ++index;
        ++sCounters.steps;
    }
    if (offset >= size || !CopyPString(bytes + offset, size - offset, destination, 255))
        return;
    sCache.index = index;
    sCache.offset = offset;
}

void AppendField(unsigned char* text, const char* field)
{
    size_t length = std::strlen(field);
    if (text[0] + length > size_t(kShortNameLength))
        return;
    std::memcpy(text + 1 + text[0], field, length);
    text[0] = uint8_t(text[0] + length);
}

// The short date pattern of the current settings: "MM", "DD" and "YY" in
// the settings' date order, joined by their separator.
void ShortDatePattern(unsigned char* destination)
{
    static const char* const kOrders[6][3] = {
        {"MM", "DD", "YY"}, {"DD", "MM", "YY"}, {"YY", "MM", "DD"},
        {"MM", "YY", "DD"}, {"DD", "YY", "MM"}, {"YY", "DD", "MM"},
    };
    int16_t order = 0;
    unsigned char separator = '/';
    HookShortDateSettings(&order, &separator);
    if (order < 0 || order > 5)
        order = 0;
    const char separatorText[2] = {char(separator), 0};
    destination[0] = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            AppendField(destination, separatorText);
        AppendField(destination, kOrders[order][i]);
    }
}

// The code of a text's first character (two bytes for a double-byte one).
uint16_t FirstCharCode(const unsigned char* text)
{
    if (text[0] == 0)
        return 0;
    if (text[0] >= 2 && CharByteClass(text + 1, 0) == kTbFirstByte)
        return uint16_t((text[1] << 8) | text[2]);
    return text[1];
}

} // namespace

void GetListString(unsigned char* destination, int16_t listId, int16_t item)
{
    if (destination == nullptr)
        return;
    destination[0] = 0;
    if (item < 1)
        item = 1;
    if (DoubleByteScriptFlag != 0 && listId == kDateFormatListID && item <= 4) {
        if (item == 4)
            ShortDatePattern(destination);
        else
            ReadCachedItem(destination, kDoubleByteDateFormatListID, item);
        return;
    }
    ReadCachedItem(destination, listId, item);
}

void GetStringByCode(unsigned char* destination, int16_t code)
{
    if (destination == nullptr)
        return;
    destination[0] = 0;
    if (code >= kFirstListStringCode) {
        GetListString(destination, int16_t(code / 256), int16_t(code % 256));
        return;
    }
    Handle h = TbGetResource(kStringType, code);
    if (h != nullptr && *h == nullptr)
        TbLoadResource(h);
    if (h == nullptr || *h == nullptr)
        return;
    CopyPString(reinterpret_cast<const uint8_t*>(*h), TbGetHandleSize(h), destination, 255);
}

void GetResourceName(unsigned char* destination, uint32_t type, int16_t id)
{
    if (destination == nullptr)
        return;
    destination[0] = 0;
    TbSetResLoad(false);
    Handle h = TbGetResource(type, id);
    TbSetResLoad(true);
    LastToolboxError = TbResError();
    if (h == nullptr)
        return;
    unsigned char name[256] = {0};
    TbGetResInfo(h, nullptr, nullptr, name);
    LastToolboxError = TbResError();
    if (name[0] > kShortNameLength)
        name[0] = kShortNameLength;
    std::memcpy(destination, name, size_t(name[0]) + 1);
}

void GetPluginThemeName(unsigned char* destination, int16_t plugin, int16_t item)
{
    if (destination == nullptr)
        return;
    destination[0] = 0;
    int16_t resFile = -1;
    int16_t listId = 0;
    if (item < 1 || !HookPluginThemeList(plugin, &resFile, &listId))
        return;
    Handle h = nullptr;
    if (resFile != -1) {
        int16_t saved = TbCurResFile();
        TbUseResFile(resFile);
        if (TbCurResFile() == resFile)
            h = TbGet1Resource(kThemeListType, listId);
        if (saved != -1)
            TbUseResFile(saved);
    } else {
        h = TbGetResource(kThemeListType, listId);
    }
    if (h != nullptr && *h == nullptr)
        TbLoadResource(h);
    if (h == nullptr || *h == nullptr)
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*h);
    int32_t size = TbGetHandleSize(h);
    if (size < kFirstItemOffset)
        return;
    int16_t count;
    std::memcpy(&count, bytes, 2);
    if (item > count)
        return;
    int32_t offset = kFirstItemOffset;
    for (int32_t i = 1; i < item; ++i) {
        if (offset >= size)
            return;
        offset += 1 + bytes[offset];
    }
    if (offset < size)
        CopyPString(bytes + offset, size - offset, destination, kShortNameLength);
}

int16_t FindStringListItemByFirstChar(uint16_t code)
{
    if (sFirstCharIndex == nullptr || *sFirstCharIndex == nullptr)
        return 0;
    int32_t count = TbGetHandleSize(sFirstCharIndex) / 2;
    int32_t low = 0;
    int32_t high = count - 1;
    unsigned char text[256];
    while (low <= high) {
        int32_t middle = (low + high) / 2;
        int16_t item;
        std::memcpy(&item, *sFirstCharIndex + middle * 2, 2);
        // Reading the item may move blocks; the index is read again each round.
        GetListString(text, kLanguageSymbolListID, item);
        uint16_t itemCode = FirstCharCode(text);
        if (itemCode == code)
            return item;
        if (itemCode < code)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return 0;
}

void SetFirstCharIndex(Handle index)
{
    sFirstCharIndex = index;
}

void ForgetStringListCache()
{
    sCache = ListCache{};
}

StringListCacheCounters CurrentStringListCacheCounters()
{
    return sCounters;
}
