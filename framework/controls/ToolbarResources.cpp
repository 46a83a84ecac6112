/*
 * Reads toolbar and dock descriptions from resource bytes and writes a bar's changed state back
 * into them in place. Numbers are copied in the machine's own byte order, at any alignment. Both
 * readers check the fixed part first, limit the stored count to the whole entries that fit, and
 * fill a local description, so the caller's object is untouched on failure.
 */
#include "framework/controls/ToolbarResources.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int64_t kTextSlot = 32;
// Side and flags, two 32-bit positions, a 32-byte title and the item count: 2 + 8 + 32 + 2. The
// menu form adds two more text slots, 64 bytes.
constexpr int64_t kBarFixed = 44;
constexpr int64_t kMenuBarFixed = 108;
constexpr int64_t kItemSize = 6;

int32_t Long(const uint8_t* bytes, int64_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

int16_t Word(const uint8_t* bytes, int64_t offset)
{
    int16_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// A damaged length byte is cut to 31, so the copy stays inside its slot.
void Text(const uint8_t* bytes, int64_t offset, unsigned char* text)
{
    const int64_t length = std::min<int64_t>(bytes[offset], kTextSlot - 1);
    text[0] = uint8_t(length);
    std::memcpy(text + 1, bytes + offset + 1, size_t(length));
}

int64_t FixedPart(uint32_t type)
{
    if (type == kBarResourceToolbar)
        return kBarFixed;
    if (type == kBarResourceMenuToolbar)
        return kMenuBarFixed;
    return -1;
}

} // namespace

bool ReadBarDescription(uint32_t type, const uint8_t* bytes, int64_t size, BarDescription* out)
{
    const int64_t fixed = FixedPart(type);
    if (bytes == nullptr || out == nullptr || fixed < 0 || size < fixed)
        return false;
    BarDescription description;
    description.side = bytes[0];
    description.flags = bytes[1];
    description.x = Long(bytes, 2);
    description.y = Long(bytes, 6);
    Text(bytes, 10, description.title);
    if (type == kBarResourceMenuToolbar) {
        Text(bytes, 42, description.texts[0]);
        Text(bytes, 74, description.texts[1]);
    }
    // The count is the last word of the fixed part, and a negative one means no items.
    const int64_t count = std::max<int16_t>(Word(bytes, fixed - 2), 0);
    // With 57 bytes and a fixed part of 44, 13 / 6 leaves two whole items, whatever the count
    // says.
    const int64_t fits = (size - fixed) / kItemSize;
    for (int64_t i = 0; i < std::min(count, fits); ++i) {
        BarItem item;
        std::memcpy(&item.kind, bytes + fixed + i * kItemSize, sizeof item.kind);
        item.id = Word(bytes, fixed + i * kItemSize + 4);
        description.items.push_back(item);
    }
    *out = std::move(description);
    return true;
}

bool ReadDockDescription(const uint8_t* bytes, int64_t size, DockDescription* out)
{
    if (bytes == nullptr || out == nullptr || size < 6)
        return false;
    DockDescription description;
    description.menuToolbar = Word(bytes, 0);
    description.statusBar = Word(bytes, 2);
    const int64_t count = std::max<int16_t>(Word(bytes, 4), 0);
    const int64_t fits = (size - 6) / 2;
    for (int64_t i = 0; i < std::min(count, fits); ++i)
        description.toolbars.push_back(Word(bytes, 6 + 2 * i));
    *out = std::move(description);
    return true;
}

// Every check precedes the first write, so false leaves the bytes as they were.
bool WriteBarState(uint32_t type, uint8_t* bytes, int64_t size, bool visible, bool statusBar, uint8_t side,
    int32_t x, int32_t y)
{
    const int64_t fixed = FixedPart(type);
    if (bytes == nullptr || fixed < 0 || size < fixed || side > kDockBottom)
        return false;
    // Only the visible bit changes; the other flags are kept.
    bytes[1] = uint8_t(visible ? (bytes[1] | kBarFlagVisible) : (bytes[1] & ~kBarFlagVisible));
    // For a status bar, side and position stay as stored.
    if (statusBar)
        return true;
    bytes[0] = side;
    std::memcpy(bytes + 2, &x, sizeof x);
    std::memcpy(bytes + 6, &y, sizeof y);
    return true;
}
