// Processes with windows on the headless frame: the scheduler of the tests
// (ShellTestSupport.h) with a headless frame as its event source, the
// toolbox's windows as the window table's windows, and the shell's event
// routing. Windows are made on the toolbox and registered for a process.
#pragma once

#include "app/shell/EventRouting.h"
#include "process/PendingUpdates.h"
#include "process/ProcessEvents.h"
#include "process/WindowActivation.h"
#include "process/WindowTable.h"
#include "process/tests/ShellTestSupport.h"
#include "platform/display/DisplayFrame.h"
#include "platform/native/NativeWakeEvent.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbWindows.h"

#include <memory>
#include <vector>

// One event a process took.
struct TakenEvent {
    int16_t process;
    int16_t what;
    uint32_t message;
    uint16_t modifiers;
    bool operator==(const TakenEvent& other) const
    {
        return process == other.process && what == other.what && message == other.message
            && modifiers == other.modifiers;
    }
};

inline std::vector<TakenEvent> gTakenEvents;
inline bool gStopEventLoops = false;
// The update region (local) of the last update event, as its process saw it.
inline Rect gLastUpdateBounds{};

// A process body that takes every event until told to stop, noting each.
inline void EventLoggingBody(void*)
{
    TbEventRecord record{};
    while (!gStopEventLoops) {
        if (!ProcessWaitNextEvent(kEveryProcessEventMask, &record, 60))
            continue;
        gTakenEvents.push_back({CurrentProcessNumber(), record.what, record.message, record.modifiers});
        // A well-behaved process draws what it is asked to update.
        if (WindowPtr window = record.what == kTbUpdateEvent ? TbGetEventWindow(record) : nullptr) {
            RgnHandle update = TbNewRegion();
            TbGetWindowUpdateRegion(window, update);
            gLastUpdateBounds = TbRegionBounds(update);
            TbDisposeRegion(update);
            BeginWindowUpdate(window);
            EndWindowUpdate(window);
        }
    }
    EndCurrentProcess();
}

class ShellWindowTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        gTakenEvents.clear();
        gStopEventLoops = false;
        TbResetEventQueue();
        fFrame = OpenDisplayFrame(DisplayChoice::kHeadless, 800, 600);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        TbSetMenuBarHeight(20);
        SetShellWindowSystem(ToolboxWindowSystem());
        SetUpdateMerging(true);
        InstallEventRouting();
        SetSchedulerEventSource({&Fetch, fFrame.get()});
    }

    void TearDown() override
    {
        gStopEventLoops = true;
        RunUntilDone();
        SetSchedulerEventSource({});
        SetSchedulerEventRouter(nullptr, nullptr);
        DisposePendingUpdates();
        ResetPendingActivation();
        SetApplicationInBackground(false);
        TbDisposeAllWindows();
        TbResetEventQueue();
        SetShellWindowSystem({});
        fFrame.reset();
        SchedulerTest::TearDown();
    }

    static bool Fetch(TbEventRecord* event, int32_t, void* context)
    {
        static_cast<DisplayFrame*>(context)->WaitForInput(0);
        return TbGetNextEvent(0xFFFF, event);
    }

    // A visible document window at (left, top), registered for process n.
    static WindowPtr NewProcessWindowAt(int16_t n, int16_t left, int16_t top, int16_t procID = kTbDocumentProc)
    {
        const Rect bounds{top, left, int16_t(top + 100), int16_t(left + 150)};
        WindowPtr window = TbNewColorWindow(nullptr, bounds, nullptr, true, procID, TbInFront(), true, 0);
        if (window != nullptr)
            RegisterWindow(0, window, n, false);
        return window;
    }

    // Runs steps that poll for events until nothing more happens.
    static void Settle(int steps = 6)
    {
        for (int i = 0; i < steps; ++i)
            RunSchedulerStep(true);
    }

    void Click(int16_t h, int16_t v, int16_t button = kDisplayLeftButton)
    {
        DisplayInput input;
        input.kind = DisplayInputKind::kMouseButton;
        input.h = h;
        input.v = v;
        input.button = button;
        input.down = true;
        fFrame->Deliver(input);
        input.down = false;
        fFrame->Deliver(input);
    }

    std::unique_ptr<DisplayFrame> fFrame;
};
