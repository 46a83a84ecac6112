// Small operations on menus, windows, text edit records and process-wide
// counters and registries.
#include "framework/util/WindowMenuHelpers.h"

#include "platform/toolbox/TbControls.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindowTracking.h"

#include <algorithm>
#include <cstring>

namespace {

// Changed through IncGlobalNesting and DecGlobalNesting, which keep it from being counted down
// below zero.
int16_t gGlobalNesting = 0;

// A key of 0 marks a free slot, which is why the registry functions refuse 0 as a key.
struct RegistryEntry {
    uint32_t key;
    void* object;
};
RegistryEntry gRegistry[kObjectRegistryCapacity] = {};

constexpr uint32_t kPluginAreaResourceLower = 0x4B517078;   // 'KQpx'
constexpr uint32_t kPluginAreaResourceUpper = 0x4B515058;   // 'KQPX'

// Appends one Pascal string to another, cutting it at limit characters. With 60 characters
// present, 5 to add and a limit of 63, room is 3, so 3 are copied and the length becomes 63.
void AppendText(unsigned char* destination, const unsigned char* text, int32_t limit)
{
    // Clamped at zero because a destination already past the limit would otherwise give memcpy a
    // negative count.
    const int32_t room = std::max(0, limit - destination[0]);
    const int32_t taken = std::min<int32_t>(text[0], room);
    std::memcpy(destination + 1 + destination[0], text + 1, taken);
    destination[0] = uint8_t(destination[0] + taken);
}

}  // namespace

void SetMenuItemEnabled(MenuHandle menu, int16_t item, bool enabled)
{
    if (enabled)
        TbEnableMenuItem(menu, item);
    else
        TbDisableMenuItem(menu, item);
}

void EnableMenuItemPassThrough(MenuHandle menu, int16_t item)
{
    TbEnableMenuItem(menu, item);
}

bool SetMenuItemText(MenuHandle menu, int16_t item, const unsigned char* text)
{
    return TbSetMenuItemText(menu, item, text);
}

int32_t MenuCommandFromKeyEvent(const TbEventRecord& event)
{
    if (event.what != kTbKeyDownEvent && event.what != kTbAutoKeyEvent)
        return 0;
    if ((event.modifiers & kTbCommandKeyModifier) == 0)
        return 0;
    // The low byte of the message holds the character.
    uint8_t character = uint8_t(event.message & 0xFF);
    // Control characters 1 to 26 map to A to Z: 3 becomes 3 + 65 - 1 = 67, the letter C.
    if (character >= 1 && character <= 26)
        character = uint8_t(character + 'A' - 1);   // a control character of a letter
    return TbMenuKey(character);
}

bool MenuBarMouseDown(const TbEventRecord& event, WindowPtr* window)
{
    *window = nullptr;
    if (event.what != kTbMouseDownEvent)
        return false;
    WindowPtr under = nullptr;
    if (TbFindWindow(event.where, &under) != kTbInMenuBar)
        return false;
    *window = under;
    return true;
}

int16_t GetWindowTitleHeight()
{
    return 20;
}

bool TrackZoomBox(WindowPtr window, Point point, int16_t part)
{
    return TbTrackBox(window, point, part);
}

void TextEditAutoViewOn(TbTextEditRecord* te)
{
    TbTextEditAutoView(true, te);
}

void TextEditAutoViewOff(TbTextEditRecord* te)
{
    TbTextEditAutoView(false, te);
}

uint8_t GetControlHilite(const TbControlRecord* control)
{
    return control != nullptr ? control->hilite : 255;
}

void IncGlobalNesting()
{
    ++gGlobalNesting;
}

void DecGlobalNesting()
{
    // A decrement without a matching increment is ignored, so the next increment still gives 1.
    if (gGlobalNesting > 0)
        --gGlobalNesting;
}

int16_t GlobalNesting()
{
    return gGlobalNesting;
}

Handle GetPluginAreaResource(bool flag, int16_t id)
{
    return TbGetResource(flag ? kPluginAreaResourceLower : kPluginAreaResourceUpper, id);
}

bool SetObjectForKey(uint32_t key, void* object)
{
    if (key == 0)
        return false;
    // The first free slot is only remembered while the scan goes on. Removals leave gaps, so the
    // key may still be stored further along, and filling the gap at once would enter it twice.
    RegistryEntry* free = nullptr;
    for (RegistryEntry& entry : gRegistry) {
        if (entry.key == key) {
            entry.object = object;
            // Resetting the key is what frees the slot for reuse.
            if (object == nullptr)
                entry.key = 0;
            return true;
        }
        if (entry.key == 0 && free == nullptr)
            free = &entry;
    }
    // Removing a key that is not stored counts as success, even when the table is full.
    if (object == nullptr)
        return true;
    if (free == nullptr)
        return false;
    *free = {key, object};
    return true;
}

void* ObjectForKey(uint32_t key)
{
    // Without this test key 0 would match the first free slot.
    if (key == 0)
        return nullptr;
    for (const RegistryEntry& entry : gRegistry)
        if (entry.key == key)
            return entry.object;
    return nullptr;
}

void ClearObjectRegistry()
{
    std::fill(std::begin(gRegistry), std::end(gRegistry), RegistryEntry{0, nullptr});
}

int32_t DefaultIfNull(int32_t defaultValue, int32_t* variable)
{
    if (*variable == 0)
        *variable = defaultValue;
    return *variable;
}

intptr_t IdentityCallback(intptr_t value)
{
    return value;
}

void EmptyHook() {}

int32_t CountLinesCR(const unsigned char* text)
{
    // The count starts after the length byte, which would itself be taken for a carriage return in
    // a string of 13 characters.
    return int32_t(std::count(text + 1, text + 1 + text[0], uint8_t(13)));
}

// The pieces are appended in order and each takes the room the earlier ones leave: 10 and 5
// characters give 10 + 1 + 5 + 4 = 20. The destination needs 64 bytes, the length byte included,
// and must not be a or b, because its length is cleared first.
void MakeSelectionFileName(const unsigned char* a, const unsigned char* b, unsigned char* destination)
{
    destination[0] = 0;
    AppendText(destination, a, kSelectionFileNameLimit);
    // The literals carry their own Pascal length byte, 1 here and 4 for the suffix; it must be
    // changed along with the text.
    AppendText(destination, reinterpret_cast<const unsigned char*>("\x01$"), kSelectionFileNameLimit);
    AppendText(destination, b, kSelectionFileNameLimit);
    AppendText(destination, reinterpret_cast<const unsigned char*>("\x04.sel"), kSelectionFileNameLimit);
}

uint16_t NumberFromDigitsText(const unsigned char* text)
{
    uint16_t number = 0;
    for (int32_t i = 1; i <= text[0]; ++i)
        if (text[i] >= '0' && text[i] <= '9')
            number = uint16_t(number * 10 + (text[i] - '0'));
    return number;
}

void SetCursorForWindow(Handle cursor, WindowPtr window)
{
    Point where{0, 0};
    // The port is cleared just for reading the mouse position and restored at once, so the
    // caller's current port is unchanged afterwards.
    const GrafPtr saved = TbGetPort();
    TbSetPort(nullptr);
    TbGetMouse(&where);
    TbSetPort(saved);
    WindowPtr under = nullptr;
    (void)TbFindWindow(where, &under);   // nothing under the mouse leaves it null
    // The cursor is still set when the mouse is over no window, over this window, or over another
    // one that is not hilited.
    if (under != nullptr && under != window && TbIsWindowHilited(under))
        return;
    TbSetCursor(cursor);
}

bool GetHandleTrailer(Handle handle, int16_t* value16, int32_t* value32)
{
    *value16 = 0;
    *value32 = 0;
    if (handle == nullptr || *handle == nullptr)
        return false;
    const int32_t size = TbGetHandleSize(handle);
    constexpr int32_t kTrailerSize = 6;
    if (size < kTrailerSize)
        return false;
    // The pointer goes one past the block's last byte, so the trailer is addressed with negative
    // indices from -6 to -1.
    auto* end = reinterpret_cast<uint8_t*>(*handle) + size;
    // Stored bytes 05 00 00 34 12 00 have 12 at end[-2] and become 00 12 34 00 00 05, giving
    // 0x00123400 and 5. The block itself is changed, and in this case a second call finds 0 there
    // and leaves it alone.
    if (end[-2] != 0)
        std::reverse(end - kTrailerSize, end);
    *value32 = int32_t(uint32_t(end[-6]) << 24 | uint32_t(end[-5]) << 16 | uint32_t(end[-4]) << 8 | end[-3]);
    *value16 = int16_t(uint16_t(end[-2]) << 8 | end[-1]);
    return true;
}
