#include "plugins/GridwellWindow.h"

#include "plugins/ExternalWindows.h"
#include "plugins/PluginEntry.h"
#include "plugins/Plugins.h"

#include "app/shell/WindowServices.h"
#include "framework/core/StringConversions.h"
#include "framework/util/WindowMenuHelpers.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int16_t kWindowTitles = 659;
constexpr int16_t kGridwellTitleItem = 6;
constexpr int16_t kGridwellWindowKind = 8;
const unsigned char kGridwellArea[] = "\x09_Gridwell";

// The windows shown since the program started.
int32_t sWindowCount = 0;

int16_t GridwellPluginIndex()
{
    const PluginTable& table = Plugins();
    for (int16_t i = 1; i <= table.count; ++i) {
        const PluginRecord* record = PluginAt(i);
        if (record != nullptr && record->id == kGridwellPluginId)
            return record->enabled != 0 ? i : int16_t(0);
    }
    return 0;
}

// The usable screen with a margin of 10 around it, below the title bar
// and the menu bar; kept on the main screen.
Rect GridwellWindowBounds()
{
    Rect bounds{};
    GetScreenBounds(&bounds, /*wholeDesktop=*/false);
    bounds.left = int16_t(bounds.left + 10);
    bounds.top = int16_t(bounds.top + GetWindowTitleHeight() + TbGetMenuBarHeight() + 10);
    bounds.right = int16_t(bounds.right - 10);
    bounds.bottom = int16_t(bounds.bottom - 10);
    Rect screen{};
    GetScreenBounds(&screen, /*wholeDesktop=*/true);
    if (bounds.right > screen.right) {
        bounds.left = int16_t(bounds.left - (bounds.right - screen.right));
        bounds.right = screen.right;
    }
    if (bounds.bottom > screen.bottom) {
        bounds.top = int16_t(bounds.top - (bounds.bottom - screen.bottom));
        bounds.bottom = screen.bottom;
    }
    return bounds;
}

// Item 6 of the window titles followed by the window's number.
void GridwellWindowTitle(unsigned char* title)
{
    unsigned char item[256] = {};
    TbGetIndString(item, kWindowTitles, kGridwellTitleItem);
    const std::string text = std::string(reinterpret_cast<const char*>(item + 1), item[0]) + std::to_string(++sWindowCount);
    const size_t n = std::min<size_t>(text.size(), 80);
    title[0] = uint8_t(n);
    std::memcpy(title + 1, text.data(), n);
}

} // namespace

bool IsGridwellPluginPresent()
{
    return GridwellPluginIndex() != 0;
}

void ShowSylkInGridwellWindow(const std::string& sylk)
{
    const int16_t plugin = GridwellPluginIndex();
    if (sylk.empty() || plugin == 0)
        return;
    unsigned char title[82] = {};
    GridwellWindowTitle(title);
    WindowPtr window = OpenExternalWindow(kGridwellArea, GridwellWindowBounds(), title, kGridwellWindowKind,
        /*keepOnScreen=*/true);
    if (window == nullptr)
        return;
    // The plug-in's copy of the text, in the ANSI set.
    Handle copy = TbNewHandle(int32_t(sylk.size()));
    int32_t produced = 0;
    if (copy == nullptr
        || !ConvertByteSets(reinterpret_cast<const uint8_t*>(sylk.data()), int32_t(sylk.size()), 0,
            reinterpret_cast<uint8_t*>(*copy), int32_t(sylk.size()), &produced)) {
        if (copy != nullptr)
            TbDisposeHandle(copy);
        (void)CloseExternalWindow(window, /*byProgram=*/true);   // refused: it stays, empty
        return;
    }
    PluginGridwellText block{window, ExternalWindowPrivateData(FindExternalWindowIndex(window)), produced, copy};
    // A plug-in that cannot take the call leaves its window empty.
    (void)CallPluginRecord(plugin, kGridwellSelectorShowText, &block);
    TbDisposeHandle(copy);
}
