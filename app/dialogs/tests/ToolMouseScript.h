// A scripted mouse for the tracking loops of the tool windows' tests: each
// wait of a loop for input takes the next mouse place (in the loop's own
// coordinates); after the last one the left button goes up.
#pragma once

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"

#include <utility>
#include <vector>

struct ToolMouseScript {
    std::vector<Point> places;
    size_t next = 0;
    static void Step(uint32_t, void* context)
    {
        auto* s = static_cast<ToolMouseScript*>(context);
        if (s->next >= s->places.size()) {
            TbSetButtonDown(kTbLeftButton, false);
            return;
        }
        TbSetMouseLocation(s->places[s->next++]);
    }
};

// Holds the left button down at start and runs the action while the
// script's places come in; the input state is reset after.
template <typename Action>
void PressWithScript(Point start, std::vector<Point> places, Action action)
{
    ToolMouseScript script{std::move(places)};
    TbSetInputWaitHooks(TbInputWaitHooks{&ToolMouseScript::Step, &script});
    TbSetMouseLocation(start);
    TbSetButtonDown(kTbLeftButton, true);
    action();
    TbSetInputWaitHooks(TbInputWaitHooks{});
    TbResetInputState();
}
