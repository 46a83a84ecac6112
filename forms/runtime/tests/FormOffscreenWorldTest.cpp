// The form's offscreen world belongs to the process that began the drawing.
#include "forms/runtime/FormOffscreenWorld.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/graphics/PaintingLayer.h"
#include "platform/toolbox/TbPort.h"

#include <gtest/gtest.h>

namespace {

int16_t sProcess = 1;

int16_t RunningProcess(void*)
{
    return sProcess;
}

// A process that yields in the middle of its drawing (a row's record comes
// from the server) lets another process draw its own window. That one must
// not draw into the first one's world: the first one's end disposes of it
// while the other may still hold it.
TEST(FormOffscreenWorldTest, OnlyTheProcessThatBeganTheDrawingDrawsIntoItsWorld)
{
    SetOffscreenWorlds(FormsOffscreenWorlds());
    SchedulerHooks scheduler;
    scheduler.currentProcess = RunningProcess;
    SetSchedulerHooks(scheduler);
    // The drawing ends on the window's port, this test's own: the port the
    // run had is given back before the record goes.
    const GrafPtr runPort = TbGetPort();
    TbPortRecord port = {};
    const Rect area = {0, 0, 40, 60};

    sProcess = 1;
    BeginOffscreenDrawing(area, &port);
    EXPECT_NE(CurrentFormWorldPainter(), nullptr) << "the drawing process draws offscreen";
    sProcess = 2;
    BeginOffscreenDrawing(area, &port);
    EXPECT_EQ(CurrentFormWorldPainter(), nullptr) << "another process draws straight to its window";
    EndOffscreenDrawing();
    sProcess = 1;
    EXPECT_NE(CurrentFormWorldPainter(), nullptr);
    EndOffscreenDrawing();
    EXPECT_EQ(CurrentFormWorldPainter(), nullptr) << "the world is gone with the drawing's end";

    ResetOffscreenDrawing();
    ResetOffscreenWorlds();
    SetSchedulerHooks({});
    TbSetPort(runPort);
}

} // namespace
