// Updates, activations, clicks and keys between the toolbox's windows and
// the processes that own them, on the headless frame.
#include "app/shell/tests/ShellWindowTestSupport.h"

#include "process/ProcessControl.h"
#include "process/ShellSession.h"
#include "app/shell/WindowProcedures.h"
#include "platform/toolbox/TbPort.h"

namespace WindowEventsTest_local {

namespace {

// Starts a process whose body logs the events it takes, for EventsOf to search. Process numbers
// are given in order, so the first call in a test gives 1 and the second 2; the tests assert this
// because they name their processes by number afterwards.
int16_t StartLoggingProcess()
{
    return CreateProcessFiber(&EventLoggingBody, 1, 0, false);
}

// Returns copies in the order the events were taken, so the result stays valid when gTakenEvents
// is cleared later.
std::vector<TakenEvent> EventsOf(int16_t n, int16_t what)
{
    std::vector<TakenEvent> events;
    for (const TakenEvent& event : gTakenEvents) {
        if (event.process == n && event.what == what)
            events.push_back(event);
    }
    return events;
}

// Written by the handler below. They outlive a test, so a test using them has to reset them first;
// -1 means that no call has come yet.
int16_t sHandlerProcess = -1;
int32_t sHandlerCalls = 0;

// Notes which process is current at the moment of the call, which is how the test can tell that
// the handler ran inside the window's owner.
void RecordingUpdateHandler(ShellWindow window, int32_t)
{
    sHandlerProcess = CurrentProcessNumber();
    ++sHandlerCalls;
    // In the classic toolbox model it is this pair, not the drawing, that takes the area out of
    // the update region. A handler that paints nothing therefore still makes both calls.
    BeginWindowUpdate(window);
    EndWindowUpdate(window);
}

} // namespace

TEST_F(ShellWindowTest, TwoInvalidationsMakeOneUpdateCoveringBoth)
{
    ASSERT_EQ(StartLoggingProcess(), 1);
    WindowPtr window = NewProcessWindowAt(1, 100, 100);
    ASSERT_NE(window, nullptr);
    Settle();   // the window's first update
    // Drops the window's first update, which would otherwise be counted along with the one under
    // test.
    gTakenEvents.clear();
    InvalWindowRect(window, Rect{0, 0, 10, 10});
    InvalWindowRect(window, Rect{50, 60, 70, 80});
    // Updates are counted by window, not by rectangle: the second invalidation widens the pending
    // one.
    EXPECT_EQ(CountPendingUpdates(), 1);
    Settle();
    const std::vector<TakenEvent> updates = EventsOf(1, kTbUpdateEvent);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].message, TbGetWindowNumber(window));
    // The process received the whole area in the window's update region.
    const Rect bounds = gLastUpdateBounds;
    // The bounds are the smallest rectangle around both areas: tops 0 and 50 give 0, lefts 0 and
    // 60 give 0, bottoms 10 and 70 give 70, rights 10 and 80 give 80.
    EXPECT_EQ(bounds.top, 0);
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.bottom, 70);
    EXPECT_EQ(bounds.right, 80);
    EXPECT_EQ(CountPendingUpdates(), 0);
}

TEST_F(ShellWindowTest, AnUpdateHandlerDrawsInsideTheOwningProcess)
{
    sHandlerProcess = -1;
    sHandlerCalls = 0;
    ASSERT_EQ(StartLoggingProcess(), 1);
    ASSERT_EQ(StartLoggingProcess(), 2);
    // The window belongs to process 2 while process 1 also exists, so a handler run in the main
    // process or in the first one found would be noticed.
    WindowPtr window = NewProcessWindowAt(2, 100, 100);
    ASSERT_NE(window, nullptr);
    SetWindowUpdateHandler(window, &RecordingUpdateHandler, 0, nullptr, nullptr);
    Settle();
    gTakenEvents.clear();
    // Settling may already have run the handler for the window's first update, so counting starts
    // again here.
    sHandlerCalls = 0;
    // Asked by a paint request on the main fiber: switched to the owner for the call.
    EXPECT_EQ(UpdateWindowNow(window), 0);
    EXPECT_EQ(sHandlerProcess, 2);
    EXPECT_EQ(sHandlerCalls, 1);
    // The switch to the owner lasts only for the call; afterwards process 2 must no longer be
    // marked as being inside one.
    EXPECT_FALSE(IsProcessInCallIn(2));
    // Taken as an event: the handler runs and the process sees nothing.
    InvalWindowRect(window, Rect{0, 0, 5, 5});
    Settle();
    // One call came from UpdateWindowNow and one from the event, which makes 2.
    EXPECT_EQ(sHandlerCalls, 2);
    EXPECT_TRUE(EventsOf(2, kTbUpdateEvent).empty());
    // A held update is not drawn now.
    (void)AdjustWindowUpdateHold(window, false);
    // The answer is 1 when the hold keeps the window from being drawn and 0 when it was drawn, as
    // above. The count staying at 2 confirms that the handler wasn't called.
    EXPECT_EQ(UpdateWindowNow(window), 1);
    EXPECT_EQ(sHandlerCalls, 2);
}

TEST_F(ShellWindowTest, AClickActivatesTheWindowAndGoesToItsOwner)
{
    ASSERT_EQ(StartLoggingProcess(), 1);
    ASSERT_EQ(StartLoggingProcess(), 2);
    WindowPtr first = NewProcessWindowAt(1, 50, 60);
    WindowPtr second = NewProcessWindowAt(2, 400, 60);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // The other window is made active first, so the click really has to move the activation. These
    // first activations are then delivered and cleared before the click.
    EXPECT_TRUE(ActivateProcessWindow(second, false, false));
    Settle();
    gTakenEvents.clear();
    const Rect content = TbGetWindowContentRect(first);
    // Click takes the horizontal position first, whereas a Point holds the vertical one first.
    Click(int16_t(content.left + 10), int16_t(content.top + 10));
    Settle();
    EXPECT_EQ(TbFrontWindow(), first) << "selected by the click";
    EXPECT_TRUE(IsWindowActive(first));
    EXPECT_FALSE(IsWindowActive(second));
    EXPECT_EQ(EventsOf(1, kTbMouseDownEvent).size(), 1u);
    EXPECT_TRUE(EventsOf(2, kTbMouseDownEvent).empty());
    const std::vector<TakenEvent> lost = EventsOf(2, kProcessActivationEvent);
    const std::vector<TakenEvent> gained = EventsOf(1, kProcessActivationEvent);
    // The change of activation is two events, one to each owner: modifiers 0 tells process 2 that
    // its window lost it, and 1 tells process 1 that its window gained it.
    ASSERT_EQ(lost.size(), 1u);
    ASSERT_EQ(gained.size(), 1u);
    EXPECT_EQ(lost[0].message, TbGetWindowNumber(second));
    EXPECT_EQ(lost[0].modifiers, 0);
    EXPECT_EQ(gained[0].message, TbGetWindowNumber(first));
    EXPECT_EQ(gained[0].modifiers, 1);
    EXPECT_TRUE(TbIsWindowHilited(first));
    EXPECT_FALSE(TbIsWindowHilited(second));
}

TEST_F(ShellWindowTest, AnActivationUndoneBeforeDeliveryReachesNobody)
{
    ASSERT_EQ(StartLoggingProcess(), 1);
    WindowPtr window = NewProcessWindowAt(1, 100, 100);
    ASSERT_NE(window, nullptr);
    Settle();
    gTakenEvents.clear();
    ResetPendingActivation();   // the window's first activation is forgotten
    SetApplicationInBackground(true);
    TbEventRecord record{};
    record.what = kTbActivateEvent;
    record.message = TbGetWindowNumber(window);
    record.modifiers = kTbActiveFlag;
    ASSERT_TRUE(QueueProcessEvent(record, 1));
    // The same record without the active flag is the matching deactivation. Both are accepted by
    // the queue, so the pair cancels out without either call reporting a refusal.
    record.modifiers = 0;
    ASSERT_TRUE(QueueProcessEvent(record, 1));
    Settle();
    EXPECT_TRUE(EventsOf(1, kTbActivateEvent).empty());
}

// Goes through the choices for a key in turn: the active process if one is set, otherwise the
// owner of the front window, and process 1 when there is no window.
TEST_F(ShellWindowTest, KeysAndMenuClicksGoToTheFrontWindowsProcess)
{
    ASSERT_EQ(StartLoggingProcess(), 1);
    ASSERT_EQ(StartLoggingProcess(), 2);
    TbEventRecord key{};
    key.what = kTbKeyDownEvent;
    key.message = 'k';
    EXPECT_EQ(RouteEventToProcess(key), 1) << "no window: process 1";
    WindowPtr window = NewProcessWindowAt(2, 100, 100);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(RouteEventToProcess(key), 2);
    TbEventRecord menu{};
    menu.what = kTbMouseDownEvent;
    menu.where = Point{5, 300};   // in the menu bar
    EXPECT_EQ(RouteEventToProcess(menu), 2);
    SetActiveProcess(1);
    EXPECT_EQ(RouteEventToProcess(key), 1) << "the active process takes every key";
    // 0 stands for no active process, so routing depends on the windows again.
    SetActiveProcess(0);
    // The first byte is the buffer's length: the keys routed above were also kept there, until the
    // click on the desktop below empties it.
    EXPECT_GT(TypedKeyBuffer()[0], 0);
    TbEventRecord desk{};
    desk.what = kTbMouseDownEvent;
    desk.where = Point{500, 700};
    EXPECT_EQ(RouteEventToProcess(desk), 0);
    EXPECT_EQ(TypedKeyBuffer()[0], 0) << "a click empties the key buffer";
}

TEST_F(ShellWindowTest, TheFramesCloseRequestBecomesTheQuitEvent)
{
    // The flags belong to the whole program. They are cleared first so that an earlier request
    // can't satisfy the check, and again at the end so that later tests don't find a quit pending.
    ResetSessionFlags();
    TbEventRecord close{};
    close.what = kTbHighLevelEvent;
    close.message = kTbAppleEventClass;
    // A high-level event carries its class in the message and its 32-bit id in the point, the
    // upper half as vertical and the lower half as horizontal. An id of 0x00010002 would travel as
    // 1 and 2.
    close.where = Point{int16_t(kTbQuitEventId >> 16), int16_t(kTbQuitEventId & 0xFFFF)};
    EXPECT_EQ(RouteEventToProcess(close), 0);
    EXPECT_TRUE(QuitRequested);
    ResetSessionFlags();
}

TEST_F(ShellWindowTest, WindowsKeepTheLayersOfTheirClasses)
{
    ASSERT_EQ(StartLoggingProcess(), 1);
    WindowPtr dialog = NewProcessWindowAt(1, 100, 100, kTbMovableDialogProc);
    WindowPtr document = NewProcessWindowAt(1, 200, 150);
    ASSERT_TRUE(dialog != nullptr && document != nullptr);
    ASSERT_EQ(GetWindowKind(dialog), kWindowClassModalDialog);
    // Every other window stays in front of a document: it goes to the back.
    EXPECT_EQ(FindBehindWindow(document, nullptr, kWindowClassDocument), nullptr);
    // Selecting the document doesn't lift it over the dialog: the window list, which starts at the
    // front, still begins with the dialog.
    SelectProcessWindow(document);
    EXPECT_EQ(TbGetWindowList(), dialog);
    EXPECT_EQ(TbGetNextWindow(dialog), document);
    EXPECT_FALSE(CanActivateWindow(document)) << "a modal dialog lies above it";
    EXPECT_FALSE(CanActivateOnClick(document));
    // A second dialog goes in front of the first (same class, nothing higher).
    WindowPtr second = NewProcessWindowAt(1, 300, 200, kTbMovableDialogProc);
    ASSERT_NE(second, nullptr);
    // Two results need telling apart: null places a window at the back, as for the document above,
    // while this value places it in front of the others.
    EXPECT_EQ(FindBehindWindow(second, nullptr, kWindowClassModalDialog), InFrontOfAllWindows());
    EXPECT_FALSE(CanActivateOnClick(dialog)) << "another dialog of its process lies above it";
    EXPECT_TRUE(CanActivateOnClick(second));
    // Both dialogs have to go before the document can be activated, since either one would still
    // lie above it.
    HideAndCloseWindow(second);
    HideAndCloseWindow(dialog);
    EXPECT_TRUE(CanActivateWindow(document));
    EXPECT_TRUE(ActivateProcessWindow(document, false, false));
    EXPECT_TRUE(IsWindowActive(document));
}

} // namespace WindowEventsTest_local
