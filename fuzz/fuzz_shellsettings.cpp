// Fuzz target: the program's settings files (KQ.INI, KQDEBUG.INI), which
// the user writes by hand. Any text parses; every lookup answers a number;
// setting a value (as the frame's placement is kept) leaves a text that
// reads back the value written, and the frame's placement reads from any
// value.
#include "app/shell/FramePlacement.h"
#include "app/shell/ShellSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ShellSettingsFile file;
    file.Parse(text);
    (void)ReadStationSettings(file, SchedulerSettings());   // only a crash or a leak counts
    (void)ReadClipboardSettings(file);   // only a crash or a leak counts
    (void)ReadDebugSettings(file);   // only a crash or a leak counts
    (void)file.Integer("", "", 7);   // only a crash or a leak counts

    Rect placement{};
    if (ParseFramePlacement(file.Text("KQ_Station", "MDI"), &placement))
        (void)ChooseFrameRect(true, placement, Rect{0, 0, 1080, 1920});   // only a crash or a leak counts

    bool written = false;
    const std::string updated = WithSettingsValue(text, "KQ_Station", "MDI", "10 20 810 620", &written);
    if (!written)
        std::abort();
    ShellSettingsFile reread;
    reread.Parse(updated);
    if (reread.Text("KQ_Station", "MDI") != "10 20 810 620")
        std::abort();
    return 0;
}
