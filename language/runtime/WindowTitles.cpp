// Window titles that follow the open table.
#include "language/runtime/WindowTitles.h"

#include "process/ProcessScheduler.h"
#include "db/TableState.h"
#include "framework/core/VString.h"
#include "platform/display/DisplayFrame.h"
#include "platform/toolbox/TbResources.h"
#include "protocol/VStructure.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

bool gTitleSwitch = false;
// A depth, not a flag: after two suspensions, one resume leaves 1 and titles still do not follow.
int16_t gTitleSuspension = 0;

std::string TextOf(const unsigned char* title)
{
    // The first byte is the length and the text has no terminator, so the string is built from the
    // count.
    return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

}  // namespace

void SetWindowTitleSwitch(bool on)
{
    gTitleSwitch = on;
}

bool WindowTitleSwitch()
{
    return gTitleSwitch;
}

void SuspendWindowTitles()
{
    ++gTitleSuspension;
}

void ResumeWindowTitles()
{
    // The floor at 0 makes a surplus resume harmless; a negative depth would fail the test for 0
    // in WindowTitlesFollow and swallow the next suspension.
    if (gTitleSuspension > 0)
        --gTitleSuspension;
}

int16_t WindowTitleSuspension()
{
    return gTitleSuspension;
}

bool WindowTitlesFollow()
{
    return gTitleSwitch && gTitleSuspension == 0 && CurrentProcessNumber() == 1;
}

void GetWindowTitleOf(WindowPtr window, unsigned char* title)
{
    // Set first so that the caller gets an empty title when there is neither a window nor a
    // display frame.
    title[0] = 0;
    if (window != nullptr) {
        TbGetWindowTitle(window, title);
        return;
    }
    // The main window's title is kept as UTF-8; the comparison below is
    // made in that form, so this reading is for callers that show it.
    if (DisplayFrame* frame = InstalledDisplayFrame()) {
        const std::string& text = frame->Title();
        // The length byte holds at most 255, so a text of 300 bytes keeps its first 255. The
        // caller's buffer needs 256 bytes.
        title[0] = uint8_t(std::min<size_t>(text.size(), 255));
        std::memcpy(title + 1, text.data(), title[0]);
    }
}

bool SetWindowTitleIfChanged(WindowPtr window, const unsigned char* title)
{
    if (window == nullptr) {
        DisplayFrame* frame = InstalledDisplayFrame();
        if (frame == nullptr)
            return false;
        const std::string text = MacTextToUtf8(TextOf(title));
        if (frame->Title() == text)
            return false;
        frame->SetTitle(text);
        return true;
    }
    unsigned char current[256] = {};
    TbGetWindowTitle(window, current);
    // Equal lengths are required before the bytes are compared, so a title that merely begins with
    // the other counts as changed.
    if (current[0] == title[0] && std::memcmp(current + 1, title + 1, title[0]) == 0)
        return false;
    TbSetWindowTitle(window, title);
    return true;
}

bool SetProcessWindowTitle(WindowPtr window, const unsigned char* title)
{
    if (!WindowTitlesFollow())
        return false;
    return SetWindowTitleIfChanged(window, title);
}

bool SetTableWindowTitle(WindowPtr window, int16_t table, int16_t list, int16_t item)
{
    if (!WindowTitlesFollow())
        return false;
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return false;
    unsigned char title[256] = {};
    TbGetIndString(title, list, item);
    unsigned char name[32] = {};
    structure->TableName(table, name);
    // The name always fits after an item of at most 255 - 31 characters;
    // a longer item gives the name what room is left.
    const uint8_t room = uint8_t(255 - title[0]);
    // With an item of 250 characters the room is 5, and a name of 8 gives its first 5, filling the
    // buffer's 255 exactly.
    const uint8_t taken = std::min<uint8_t>(name[0], room);
    std::memcpy(title + 1 + title[0], name + 1, taken);
    // The length grows only after the copy, which uses the old length to find where the name
    // starts.
    title[0] = uint8_t(title[0] + taken);
    return SetWindowTitleIfChanged(window, title);
}
