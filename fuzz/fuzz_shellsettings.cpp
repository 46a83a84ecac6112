// Fuzz target: the program's settings files (KQ.INI, KQDEBUG.INI), which
// the user writes by hand. Any text parses; every lookup answers a number.
#include "app/shell/ShellSettings.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShellSettingsFile file;
    file.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)ReadStationSettings(file, SchedulerSettings());
    (void)ReadClipboardPrintSettings(file);
    (void)ReadDebugSettings(file);
    (void)file.Integer("", "", 7);
    return 0;
}
