/*
 * Stores a window rectangle as text in a settings file and reads it back, using it only when it
 * fits the given area. LoadFramePlacement answers its fallback for a missing folder, file or
 * number and for a rectangle that does not fit. SetPlacedFrame has to run before
 * SaveFramePlacement, because the save works from the three variables it fills.
 */
#include "app/shell/FramePlacement.h"

#include "app/shell/ShellSettings.h"
#include "platform/display/DisplayFrame.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr const char* kPlacementSection = "KQ_Station";
constexpr const char* kPlacementKey = "MDI";

DisplayFrame* sFrame = nullptr;
Rect sPlaced{};
std::string sFolder;

} // namespace

bool ParseFramePlacement(std::string_view text, Rect* out)
{
    int16_t values[4] = {};
    size_t at = 0;
    for (int16_t& value : values) {
        // Anything may separate the numbers, so "10,20,300,400" and "10 20 300 400" read alike. A
        // '-' with no digit right after it counts as the number 0.
        while (at < text.size() && text[at] != '-' && (text[at] < '0' || text[at] > '9'))
            ++at;
        if (at >= text.size())
            return false;
        const bool negative = text[at] == '-';
        if (negative)
            ++at;
        uint16_t number = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // Too large a number wraps instead of failing: "70000" leaves 4464 here, and "40000"
            // becomes -25536 in the cast below.
            number = uint16_t(number * 10 + uint16_t(text[at] - '0'));   // kept to 16 bits
            ++at;
        }
        value = int16_t(negative ? uint16_t(-number) : number);
    }
    if (out != nullptr) {
        out->left = values[0];
        out->top = values[1];
        out->right = values[2];
        out->bottom = values[3];
    }
    return true;
}

std::string FormatFramePlacement(const Rect& rect)
{
    return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.right) + " "
        + std::to_string(rect.bottom);
}

Rect ChooseFrameRect(bool complete, const Rect& stored, const Rect& area)
{
    // Edges that touch the area's edges count as inside. An empty or inverted rectangle is refused
    // wherever it lies.
    if (!complete || stored.left < area.left || stored.right > area.right || stored.top < area.top
        || stored.bottom > area.bottom || stored.right <= stored.left || stored.bottom <= stored.top)
        return area;
    return stored;
}

Rect LoadFramePlacement(const std::string& folder, const Rect& area, const Rect& fallback)
{
    ShellSettingsFile file;
    Rect stored{};
    if (folder.empty() || !file.Load(folder + kStationSettingsFileName)
        || !ParseFramePlacement(file.Text(kPlacementSection, kPlacementKey), &stored))
        return fallback;
    const Rect chosen = ChooseFrameRect(/*complete=*/true, stored, area);
    // A refused rectangle comes back as area, so comparing with stored shows whether it was
    // accepted.
    const bool inside = chosen.left == stored.left && chosen.top == stored.top && chosen.right == stored.right
        && chosen.bottom == stored.bottom;
    return inside ? stored : fallback;
}

std::string PlacementFolder()
{
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (config != nullptr && config[0] == '/')
        folder = config;
    else if (home != nullptr && home[0] == '/')
        folder = std::string(home) + "/.config";
    else
        return {};
    if (folder.back() != '/')
        folder += '/';
    return folder + kShellSettingsFolderName + "/";
}

void SetPlacedFrame(DisplayFrame* frame, const Rect& rect, const std::string& folder)
{
    // Only the pointer is kept and the size is asked for at save time, so the frame must live
    // until then or be replaced by null.
    sFrame = frame;
    sPlaced = rect;
    sFolder = folder;
}

bool SaveFramePlacement()
{
    if (sFrame == nullptr || sFolder.empty())
        return false;
    Rect rect = sPlaced;
    // Only the size comes from the live frame: placed at left 10 with a width of 640, it is stored
    // with right 650.
    rect.right = int16_t(rect.left + sFrame->Width());
    rect.bottom = int16_t(rect.top + sFrame->Height());
    return SaveSettingsValue(sFolder + kStationSettingsFileName, kPlacementSection, kPlacementKey,
        FormatFramePlacement(rect));
}
