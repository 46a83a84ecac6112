/*
 * Holds a copy of the debug switches from apply to release and sets the heap fill and the
 * toolbox's debug hooks from them. The query functions answer from that copy; outside that span
 * they give default or fixed answers.
 */
#include "app/shell/ShellDebugSettings.h"

#include "app/shell/ShellSettings.h"
#include "platform/native/NativeHeapChecks.h"
#include "platform/toolbox/TbDebug.h"

#include <cinttypes>
#include <cstdio>

namespace {

DebugSettings sApplied;
bool sActive = false;
uint64_t sHeapAtStart = 0;

// DEBUGSTR 0: the messages are not shown.
void DropDebugMessage(const unsigned char*, void*) {}

} // namespace

void ApplyDebugSettings(const DebugSettings& settings)
{
    sApplied = settings;
    sActive = true;
    NativeSetHeapPatternFill(settings.checkHeaps);
    if ((settings.shellOptionWord & kShellOptionNoDebugStrings) != 0)
        TbSetDebugHooks({&DropDebugMessage, nullptr});
    else
        TbSetDebugHooks({});
    // Taken last, so that what the steps above allocate does not count as growth.
    sHeapAtStart = NativeHeapBytesInUse();
}

void ReleaseDebugSettings()
{
    if (!sActive)
        return;
    if ((sApplied.shellOptionWord & kShellOptionCheckLeaks) != 0) {
        const uint64_t now = NativeHeapBytesInUse();
        // Both counts are unsigned: for a heap that shrank from 100 to 90 bytes the difference
        // would wrap to a huge number without this test.
        if (now > sHeapAtStart)
            std::fprintf(stderr, "kqclient: %" PRIu64 " bytes more heap in use than at start-up\n",
                now - sHeapAtStart);
    }
    NativeSetHeapPatternFill(false);
    TbSetDebugHooks({});
    sApplied = DebugSettings();
    sActive = false;
}

uint32_t ShellOptionWord()
{
    return sActive ? sApplied.shellOptionWord : DebugSettings().shellOptionWord;
}

bool IsMdiMode()
{
    // True before the switches are applied and again after their release, whatever the default
    // word holds.
    return !sActive || (sApplied.shellOptionWord & kShellOptionMdi) != 0;
}

bool DebugStringsShown()
{
    return !sActive || (sApplied.shellOptionWord & kShellOptionNoDebugStrings) == 0;
}

int32_t ExceptionHandlingSwitch()
{
    return sApplied.handleExceptions;
}

int16_t PrintClipping()
{
    return sApplied.printClipping;
}

int16_t PrintMethod()
{
    return sApplied.printMethod;
}
