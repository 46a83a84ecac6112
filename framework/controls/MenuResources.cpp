/*
 * Turns the raw bytes of menu and menu bar resources into structures, copying each number out with
 * memcpy so that no field has to be aligned. Both readers check the size against the fixed part,
 * read the smaller of the stored count and the whole records that fit, and fill a local result
 * that replaces the caller's only on success.
 */
#include "framework/controls/MenuResources.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kTitleSize = 32;
constexpr int32_t kHeaderSize = 38;
constexpr int32_t kItemSize = 48;
constexpr int32_t kBarSkipped = 64;
constexpr uint8_t kCheckableFlag = 0x80;

// The resource file puts the numbers into the machine's order as it loads
// the resource (the framework's resources are stored big-endian).
int16_t Word(const uint8_t* p)
{
    int16_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

uint32_t Long(const uint8_t* p)
{
    uint32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void PString(const uint8_t* p, unsigned char* out)
{
    // Cutting the length to 31 keeps the length byte and the text within the 32-byte field; a
    // stored 40 becomes 31.
    const uint8_t length = std::min<uint8_t>(p[0], kTitleSize - 1);
    out[0] = length;
    std::memcpy(out + 1, p + 1, length);
}

} // namespace

bool ReadMenuResource(const uint8_t* bytes, int32_t size, MenuResource* out)
{
    if (bytes == nullptr || size < kHeaderSize)
        return false;
    MenuResource menu;
    PString(bytes, menu.title);
    menu.command = int32_t(Long(bytes + kTitleSize));
    const int16_t count = Word(bytes + kTitleSize + 4);
    // With 140 bytes, (140 - 38) / 48 is 2, so a stored count of 5 still reads two items; a
    // negative count reads none.
    const int32_t fit = (size - kHeaderSize) / kItemSize;
    for (int32_t i = 0; i < std::min<int32_t>(count, fit); ++i) {
        const uint8_t* p = bytes + kHeaderSize + i * kItemSize;
        MenuItemRecord item;
        PString(p, item.text);
        item.iconId = Word(p + 32);
        item.unused = Word(p + 34);
        item.command = int32_t(Long(p + 36));
        item.kind = Long(p + 40);
        item.checkable = (p[44] & kCheckableFlag) != 0;
        item.value = Word(p + 46);
        menu.items.push_back(item);
    }
    *out = std::move(menu);
    return true;
}

bool ReadMenuBarResource(const uint8_t* bytes, int32_t size, std::vector<int16_t>* menuIds)
{
    if (bytes == nullptr || size < kBarSkipped + 2)
        return false;
    const int16_t count = Word(bytes + kBarSkipped);
    const int32_t fit = (size - kBarSkipped - 2) / 2;
    std::vector<int16_t> ids;
    for (int32_t i = 0; i < std::min<int32_t>(count, fit); ++i)
        ids.push_back(Word(bytes + kBarSkipped + 2 + 2 * i));
    *menuIds = std::move(ids);
    return true;
}
