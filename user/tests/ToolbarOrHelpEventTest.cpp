// The command events the environments pass on: 'CHTB' and 'HELP' are
// taken (a help item that names no help file does nothing), every other
// code and every other kind of event is left to the caller.
#include "user/ToolbarOrHelpEvent.h"

#include "process/ProcessEvents.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

namespace {

struct EventCase {
    int16_t what;
    uint32_t code;
    uint16_t modifiers;
    bool handled;
};

TEST(ToolbarOrHelpEventTest, OnlyTheToolbarAndHelpCommandEventsAreTaken)
{
    const EventCase cases[] = {
        {kApplicationEvent, FourCC("CHTB"), 0, true},
        {kApplicationEvent, FourCC("CHTB"), 7, true},
        {kApplicationEvent, FourCC("HELP"), 1, true},   // no help menu: nothing opens
        {kApplicationEvent, FourCC("HELP"), 0, true},
        {kApplicationEvent, FourCC("QURY"), 0, false},
        {kApplicationEvent, 0, 0, false},
        {kTbKeyDownEvent, FourCC("HELP"), 0, false},   // a key's message is not a code
        {kTbMouseDownEvent, FourCC("CHTB"), 0, false},
    };
    for (const EventCase& c : cases) {
        TbEventRecord event{};
        event.what = c.what;
        event.message = c.code;
        event.modifiers = c.modifiers;
        EXPECT_EQ(HandleToolbarOrHelpEvent(event), c.handled) << c.what << " " << c.code;
    }
}

} // namespace
