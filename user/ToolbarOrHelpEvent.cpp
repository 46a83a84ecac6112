#include "user/ToolbarOrHelpEvent.h"

#include "app/shell/HelpFiles.h"
#include "app/shell/StandardMenuBars.h"

#include "process/ProcessEvents.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

bool HandleToolbarOrHelpEvent(const TbEventRecord& event)
{
    if (event.what != kApplicationEvent)
        return false;
    if (event.message == FourCC("CHTB")) {
        // The main toolbar shows the same bar for every process: nothing of
        // it changes with the default process.
        return true;
    }
    if (event.message == FourCC("HELP")) {
        // An item that is not one of the help files does nothing.
        (void)HandleHelpMenuCommand(MakeMenuCommand(kHelpMenuId, int16_t(event.modifiers)));
        return true;
    }
    return false;
}
