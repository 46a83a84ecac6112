/*
 * Checks a display frame that has no screen: posted input turns into toolbox events, and the
 * surface, clipboard, cursor and title can be read back. Input travels in two steps: a Post call
 * or a script line leaves it pending in the frame, and a wait delivers it to the toolbox's event
 * queue and input state, where the tests look. That toolbox state belongs to the process, so the
 * fixture resets it before and after each test. Scripts are named by the environment variable
 * KQ_HEADLESS_INPUT, which a test has to unset again or later tests would run its script.
 */
#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/TbSystem.h"

#include "PngTestSupport.h"
#include "platform/display/DisplayPng.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeDisplayMetrics.h"
#include "platform/native/NativeMessage.h"
#include "platform/native/NativeSocket.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <filesystem>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

class HeadlessFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The toolbox is cleared before the frame is installed, so no key, button or event of an
        // earlier test shows in this one.
        TbResetInputState();
        TbResetEventQueue();
        TbResetCursorState();
        fFrame = HeadlessFrame::Open(320, 240);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
    }
    void TearDown() override
    {
        // The windows go while the frame still exists, because the toolbox's drawing is tied to
        // the installed frame's screen. The queue and input state are cleared last, when no frame
        // can add to them.
        TbDisposeAllWindows();
        fFrame.reset();
        TbResetEventQueue();
        TbResetInputState();
        TbResetCursorState();
    }

    // Delivers everything posted so far.
    void TakeAll()
    {
        // A time-out of 0 takes what is ready and does not sleep. The loop runs until nothing is
        // pending, so it must not be used with a script holding an idle step: polling does not
        // pass such a step, and the count would stay above zero.
        while (fFrame->CountPendingInput() > 0)
            fFrame->WaitForInput(0);
    }

    std::unique_ptr<HeadlessFrame> fFrame;
};

// User and system time of the whole process, all threads included, in seconds.
double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(HeadlessFrameTest, InstallingSetsTheScreenAndMetrics)
{
    EXPECT_EQ(fFrame->Kind(), DisplayKind::kHeadless);
    EXPECT_EQ(TbGetWindowManagerPort()->portRect.right, 320);
    EXPECT_EQ(TbGetWindowManagerPort()->portRect.bottom, 240);
    EXPECT_EQ(NativeGetDisplayMetrics().horzRes, 320);
    EXPECT_NE(TbGetPortDC(TbGetWindowManagerPort()), nullptr) << "the desktop draws on the screen";
    // Uninstalling leaves the frame open but gives the toolbox back its default metrics and takes
    // the desktop port's drawing context away.
    fFrame->Uninstall();
    EXPECT_EQ(NativeGetDisplayMetrics().horzRes, kHeadlessDisplayMetrics.horzRes);
    EXPECT_EQ(TbGetPortDC(TbGetWindowManagerPort()), nullptr);
}

TEST_F(HeadlessFrameTest, TheBeepReachesTheInstalledFrameOnly)
{
    // The toolbox's count lives on between tests and needs the reset; the frame's own count starts
    // with the frame.
    TbResetBeepCount();
    TbSysBeep(5);
    EXPECT_EQ(fFrame->BeepCount(), 1);
    fFrame->Uninstall();
    TbSysBeep(5);
    EXPECT_EQ(fFrame->BeepCount(), 1) << "an uninstalled frame hears nothing";
    EXPECT_EQ(TbBeepCount(), 2) << "the toolbox counts every beep";
}

TEST_F(HeadlessFrameTest, SyntheticInputBecomesEventRecords)
{
    // All bits of modifiersSet must be present and all of modifiersClear absent; a bit in neither
    // is not checked. The post member is a plain function pointer, so the lambdas capture nothing
    // and are handed the frame.
    struct Case {
        const char* name;
        void (*post)(HeadlessFrame&);
        int16_t what;
        uint32_t message;
        Point where;
        uint16_t modifiersSet;
        uint16_t modifiersClear;
    };
    // The cases run in order and lean on each other. A Point lists v first, so a press at x 10, y
    // 20 is {20, 10}. The key cases post no position and expect {21, 11}, where the release left
    // the mouse. Shift goes down in "shifted" and comes up in "control". Moving or removing a case
    // changes what the later ones see.
    const Case cases[] = {
        {"press", [](HeadlessFrame& f) { f.PostMouseButton(10, 20, true); }, kTbMouseDownEvent, 0, {20, 10}, 0,
            kTbButtonUpModifier},
        {"release", [](HeadlessFrame& f) { f.PostMouseButton(11, 21, false); }, kTbMouseUpEvent, 0, {21, 11},
            kTbButtonUpModifier, 0},
        {"key", [](HeadlessFrame& f) { f.PostKey(kNativeKeyLetterA, true, 'a'); }, kTbKeyDownEvent,
            uint32_t('a') | (uint32_t(kNativeKeyLetterA) << 8), {21, 11}, 0, kTbShiftKeyModifier},
        {"repeat", [](HeadlessFrame& f) { f.PostKey(kNativeKeyLetterA, true, 'a', true); }, kTbAutoKeyEvent,
            uint32_t('a') | (uint32_t(kNativeKeyLetterA) << 8), {21, 11}, 0, 0},
        {"key up", [](HeadlessFrame& f) { f.PostKey(kNativeKeyLetterA, false); }, kTbKeyUpEvent,
            uint32_t(kNativeKeyLetterA) << 8, {21, 11}, 0, 0},
        {"shifted", [](HeadlessFrame& f) {
             f.PostKey(kNativeKeyShift, true);
             f.PostKey(kNativeKeyLetterA, true, 'A');
         }, kTbKeyDownEvent, uint32_t('A') | (uint32_t(kNativeKeyLetterA) << 8), {21, 11}, kTbShiftKeyModifier, 0},
        {"control", [](HeadlessFrame& f) {
             // Lets go of the Shift the case before left down. Control then has to set both the
             // Command and the Control bit, as the toolbox's command key is Ctrl here.
             f.PostKey(kNativeKeyShift, false);
             f.PostKey(kNativeKeyControl, true);
             f.PostKey(kNativeKeyReturn, true, 13);
         }, kTbKeyDownEvent, 13u | (uint32_t(kNativeKeyReturn) << 8), {21, 11},
            uint16_t(kTbCommandKeyModifier | kTbControlKeyModifier), kTbShiftKeyModifier},
        {"wheel away", [](HeadlessFrame& f) { f.PostWheel(30, 40, 120); }, kTbWheelEvent, 120, {40, 30}, 0, 0},
        {"wheel toward", [](HeadlessFrame& f) { f.PostWheel(30, 40, -240); }, kTbWheelEvent, 0xFF10, {40, 30}, 0, 0},
        {"close", [](HeadlessFrame& f) { f.PostCloseRequest(); }, kTbHighLevelEvent, kTbAppleEventClass,
            {int16_t(kTbQuitEventId >> 16), int16_t(kTbQuitEventId & 0xFFFF)}, 0, 0},
    };
    for (const Case& c : cases) {
        c.post(*fFrame);
        // Read after the post and subtracted without sign below, so a stamp older than this
        // reading would wrap to a huge number and fail: the event has to be stamped when it is
        // delivered.
        const uint32_t before = TbTickCount();
        TbEventRecord event{};
        ASSERT_TRUE(TbWaitNextEvent(kTbEveryEvent, &event, 60, nullptr)) << c.name;
        EXPECT_EQ(event.what, c.what) << c.name;
        // A key message has the character in its low byte and the key code in the next one. A
        // wheel message has the distance in 16 bits, so -240 reads as 65536 - 240 = 65296, or
        // FF10.
        EXPECT_EQ(event.message, c.message) << c.name;
        EXPECT_EQ(event.where.h, c.where.h) << c.name;
        // For the close request these two fields are no position: they carry the event id, its
        // high 16 bits in v and its low 16 bits in h.
        EXPECT_EQ(event.where.v, c.where.v) << c.name;
        EXPECT_EQ(event.modifiers & c.modifiersSet, c.modifiersSet) << c.name;
        EXPECT_EQ(event.modifiers & c.modifiersClear, 0) << c.name;
        EXPECT_LE(event.when - before, 2u) << c.name << ": stamped with the ticks";
    }
    EXPECT_FALSE(TbGetNextEvent(kTbEveryEvent, nullptr));
    TbEventRecord none{};
    EXPECT_FALSE(TbGetNextEvent(kTbEveryEvent, &none)) << "the modifier keys alone made no event";
}

TEST_F(HeadlessFrameTest, CtrlQAndAltF4AskTheFrameToClose)
{
    // The key codes of letters and of function keys run in sequence: Q lies 16 after A, and F4
    // three after F1.
    const uint16_t keyQ = kNativeKeyLetterA + ('Q' - 'A'), keyF4 = kNativeKeyF1 + 3;
    struct Case {
        const char* name;
        std::vector<uint16_t> held;
        uint16_t key;
        uint16_t character;
        bool closes;
    };
    // Character 17 is what Ctrl makes of Q, the 17th letter. The same character comes with extra
    // modifiers held and must not close then, so the character alone cannot decide.
    const Case cases[] = {
        {"Ctrl+Q", {kNativeKeyControl}, keyQ, 17, true},
        {"Alt+F4", {kNativeKeyAlt}, keyF4, 0, true},
        {"Q alone types", {}, keyQ, 'q', false},
        {"F4 alone", {}, keyF4, 0, false},
        {"Ctrl+Shift+Q is another key", {kNativeKeyControl, kNativeKeyShift}, keyQ, 17, false},
        {"Ctrl+Alt+Q is another key", {kNativeKeyControl, kNativeKeyAlt}, keyQ, 17, false},
        {"Ctrl+F4 is another key", {kNativeKeyControl}, keyF4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TbResetEventQueue();
        // The modifiers go down before the key and come up after it, so the key meets them held
        // and the next case starts with none.
        for (uint16_t modifier : c.held)
            fFrame->PostKey(modifier, true);
        fFrame->PostKey(c.key, true, c.character);
        // Held down, the key repeats: one request only.
        fFrame->PostKey(c.key, true, c.character, /*repeat=*/true);
        fFrame->PostKey(c.key, false);
        for (uint16_t modifier : c.held)
            fFrame->PostKey(modifier, false);
        TakeAll();
        TbEventRecord event{};
        int32_t quits = 0, keyDowns = 0;
        while (TbGetNextEvent(kTbEveryEvent, &event)) {
            if (event.what == kTbHighLevelEvent && TbHighLevelEventId(event) == kTbQuitEventId)
                ++quits;
            // The first press and its repeat both count, which gives 2 for a key that types. A key
            // that closes must leave neither of them in the queue.
            keyDowns += event.what == kTbKeyDownEvent || event.what == kTbAutoKeyEvent ? 1 : 0;
        }
        EXPECT_EQ(quits, c.closes ? 1 : 0);
        EXPECT_EQ(keyDowns, c.closes ? 0 : 2);
    }
}

TEST_F(HeadlessFrameTest, InputFeedsTheInputState)
{
    fFrame->PostMouseMove(50, 60);
    fFrame->PostMouseButton(50, 60, true, kDisplayRightButton);
    // A press and release of Caps Lock leave it switched on though no longer held, so the toggle
    // is asked for below and not the held key.
    fFrame->PostKey(kNativeKeyCapsLock, true);
    fFrame->PostKey(kNativeKeyCapsLock, false);
    TakeAll();
    Point mouse{};
    TbGetMouse(&mouse);
    EXPECT_EQ(mouse.h, 50);
    EXPECT_EQ(mouse.v, 60);
    EXPECT_TRUE(TbIsButtonHeld(kTbRightButton));
    EXPECT_TRUE(TbIsKeyToggled(kTbVirtualKeyCapsLock));
    EXPECT_NE(TbCurrentModifiers() & kTbAlphaLockModifier, 0);
    TbEventRecord event{};
    ASSERT_TRUE(TbGetNextEvent(kTbEveryEvent, &event));
    EXPECT_EQ(event.what, kTbOSEvent) << "the move";
    EXPECT_EQ(event.message, kTbMouseMovedMessage);
    ASSERT_TRUE(TbGetNextEvent(kTbEveryEvent, &event));
    EXPECT_EQ(event.what, kTbRightMouseDownEvent);
    // Five posts made two events, the move and the right button's press: the two Caps Lock posts
    // changed the input state but queued nothing.
    EXPECT_EQ(TbCountPostedEvents(), 0);
}

TEST_F(HeadlessFrameTest, MovesWaitAsOneEventAndOnlyWhenTheMouseMoved)
{
    fFrame->PostMouseMove(5, 6);
    fFrame->PostKey(kNativeKeyLetterA, true, 'a');
    // Takes the place of the waiting move to (5, 6) and lands behind the key. The repeated move to
    // (7, 8) adds nothing, so four posts leave two events, the key first.
    fFrame->PostMouseMove(7, 8);
    fFrame->PostMouseMove(7, 8);
    TakeAll();
    TbEventRecord event{};
    ASSERT_TRUE(TbGetNextEvent(kTbEveryEvent, &event));
    EXPECT_EQ(event.what, kTbKeyDownEvent) << "the earlier move gave way to the later one";
    ASSERT_TRUE(TbGetNextEvent(kTbEveryEvent, &event));
    EXPECT_EQ(event.what, kTbOSEvent);
    EXPECT_EQ(event.where.h, 7);
    EXPECT_EQ(event.where.v, 8);
    EXPECT_EQ(TbCountPostedEvents(), 0) << "a move to the same place posts nothing";
    EXPECT_FALSE(TbGetNextEvent(TbEventMaskOf(kTbMouseDownEvent), &event));
}

TEST_F(HeadlessFrameTest, ClipboardTextStaysInTheProcess)
{
    // Starts with other text to show that reading an empty clipboard succeeds and clears the
    // string, rather than failing and leaving it as it was.
    std::string text = "unchanged";
    ASSERT_TRUE(fFrame->GetClipboardText(&text));
    EXPECT_EQ(text, "");
    ASSERT_TRUE(fFrame->SetClipboardText("line one\nline two"));
    ASSERT_TRUE(fFrame->GetClipboardText(&text));
    EXPECT_EQ(text, "line one\nline two");
    EXPECT_FALSE(fFrame->GetClipboardText(nullptr));
}

TEST_F(HeadlessFrameTest, WaitSleepsUntilTheTimeOutWithoutUsingTheProcessor)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessorSeconds();
    EXPECT_FALSE(fFrame->WaitForInput(300));
    const double cpu = ProcessorSeconds() - cpuStart;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Ten milliseconds of slack are allowed against the 300 asked for, since the wait and this
    // clock need not round alike.
    EXPECT_GE(elapsed, std::chrono::milliseconds(290));
    // A wait that spun for its 300 ms would use about 0.3 seconds of processor time, three times
    // this limit.
    EXPECT_LT(cpu, 0.1) << "an idle wait must sleep";
}

TEST_F(HeadlessFrameTest, WakePostAndInputEndTheWaitAtOnce)
{
    // The wake comes from another thread, after a pause that normally lets this one fall asleep in
    // its wait.
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fFrame->PostWake();
    });
    const auto start = std::chrono::steady_clock::now();
    // A wake counts as a reason to return true although it brings no event. This is an expectation
    // and not an assertion because leaving the test before the join would destroy a running thread
    // object, which ends the process.
    EXPECT_TRUE(fFrame->WaitForInput(10000));
    poster.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Here the input is there before the wait begins. The limit of 600 ticks is ten seconds, so an
    // end within two shows that the wait did not sleep it out.
    fFrame->PostKey(kNativeKeyEscape, true, 27);
    TbEventRecord event{};
    const auto second = std::chrono::steady_clock::now();
    ASSERT_TRUE(TbWaitNextEvent(kTbEveryEvent, &event, 600, nullptr));
    EXPECT_EQ(event.what, kTbKeyDownEvent);
    EXPECT_LT(std::chrono::steady_clock::now() - second, std::chrono::seconds(2));
}

TEST_F(HeadlessFrameTest, AnIdleStepHoldsTheScriptUntilTheProgramWaitsWithNothingToDo)
{
    // A polling caller (a process ready, a server request under way) gets
    // the keys before the idle step and nothing after it, however often it
    // polls; the first caller that may wait gets the next key at once.
    const std::string script =
        (std::filesystem::temp_directory_path() / ("kq-idle-script-" + std::to_string(getpid()))).string();
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement, before the frame can look for it.
    ASSERT_TRUE(std::ofstream(script) << "key 65 97\nidle\nidle\nkey 66 98\n");
    // The frame is already open, so it has to find the script named here during a wait.
    setenv("KQ_HEADLESS_INPUT", script.c_str(), 1);
    std::vector<uint32_t> keys;
    // Empties the whole queue but keeps only the characters of key presses, the low byte of their
    // message.
    auto takeKeys = [&keys] {
        TbEventRecord event{};
        while (TbGetNextEvent(kTbEveryEvent, &event)) {
            if (event.what == kTbKeyDownEvent)
                keys.push_back(event.message & 0xFF);
        }
    };
    for (int32_t i = 0; i < 100; ++i)
        fFrame->WaitForInput(0);
    takeKeys();
    EXPECT_EQ(keys, std::vector<uint32_t>{'a'});
    // Two idle steps, and the B key as its press and its release, make four.
    EXPECT_EQ(fFrame->CountPendingInput(), 4) << "both idle steps and the B key wait";
    const auto start = std::chrono::steady_clock::now();
    // This caller may sleep and nothing else is ready, so both idle steps pass within the one call
    // and the key comes at once.
    EXPECT_TRUE(fFrame->WaitForInput(10000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "taken without waiting";
    takeKeys();
    EXPECT_EQ(keys, (std::vector<uint32_t>{'a', 'b'}));
    unsetenv("KQ_HEADLESS_INPUT");
    std::vector<HeadlessScriptStep> steps;
    EXPECT_FALSE(ParseHeadlessInputScript("idle 1\n", &steps));
}

// A double click reaches the queue whole in one take: a program that
// takes long over the first click still finds the second close behind it.
TEST_F(HeadlessFrameTest, ADoubleClickStepQueuesBothClicksAtOnce)
{
    const std::string script =
        (std::filesystem::temp_directory_path() / ("kq-dclick-script-" + std::to_string(getpid()))).string();
    ASSERT_TRUE(std::ofstream(script) << "dclick 30 40\nkey 65 97\n");
    setenv("KQ_HEADLESS_INPUT", script.c_str(), 1);
    // One take without sleeping has to deliver all four button events of the double click; the key
    // line after it stays pending.
    EXPECT_TRUE(fFrame->WaitForInput(0));
    unsetenv("KQ_HEADLESS_INPUT");
    std::vector<TbEventRecord> events;
    TbEventRecord event{};
    while (TbGetNextEvent(kTbEveryEvent, &event)) {
        if (event.what == kTbMouseDownEvent || event.what == kTbMouseUpEvent || event.what == kTbKeyDownEvent)
            events.push_back(event);
    }
    ASSERT_EQ(events.size(), 4u) << "the key waits for a later take";
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].what, i % 2 == 0 ? kTbMouseDownEvent : kTbMouseUpEvent) << i;
        EXPECT_EQ(events[i].where.h, 30) << i;
        EXPECT_EQ(events[i].where.v, 40) << i;
    }
    // Event 1 is the first click's release and event 2 the second click's press. At most one tick
    // between them keeps the pair well inside a double click's time.
    EXPECT_LE(events[2].when - events[1].when, 1u);
    std::vector<HeadlessScriptStep> steps;
    EXPECT_FALSE(ParseHeadlessInputScript("dclick 30\n", &steps));
}

// Whether thread tid of this process sleeps in the kernel (its state 'S').
bool ThreadSleeps(pid_t tid)
{
    // The kernel writes the thread's id, its name in parentheses, a space and the state letter.
    // The name may itself contain spaces or parentheses, so the last ')' is sought: in "12 (a) b)
    // S 1" the state stands two places after it. A thread that is gone gives an empty text and
    // counts as not asleep.
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'S';
}

TEST_F(HeadlessFrameTest, AWaitWithoutEndEndsWhenTheScriptIsRenamedIntoPlace)
{
    // The frame of a program started with a script named: the script's
    // folder is watched, so the wait needs neither a time-out nor a look
    // for the file now and then.
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("kq-script-watch-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string script = (folder / "input").string();
    setenv("KQ_HEADLESS_INPUT", script.c_str(), 1);
    // The fixture's frame was opened before the variable was set, so it is given up for one opened
    // with the script named.
    fFrame.reset();
    fFrame = HeadlessFrame::Open(320, 240);
    ASSERT_NE(fFrame, nullptr);
    fFrame->Install();
    // Takes whatever opening and installing left pending, so that the endless wait below really
    // has to sleep.
    while (fFrame->WaitForInput(0)) {
    }
    // The kernel's own thread id, which names the folder under /proc; a std::thread id would not
    // do.
    const pid_t waiter = pid_t(syscall(SYS_gettid));
    std::thread writer([&script, waiter] {
        // Written beside it first, then renamed once the frame sleeps.
        { std::ofstream(script + ".part") << "key 67 99\n"; }
        while (!ThreadSleeps(waiter))
            std::this_thread::yield();
        // Within one folder a rename puts the file in place in a single step, so the frame finds
        // the script either absent or complete, not half written.
        std::filesystem::rename(script + ".part", script);
    });
    // (The other file's close in the folder may end a wait with nothing.)
    while (!fFrame->WaitForInput(kNativeWaitForever)) {
    }
    writer.join();
    TbEventRecord event{};
    ASSERT_TRUE(TbGetNextEvent(kTbEveryEvent, &event));
    EXPECT_EQ(event.what, kTbKeyDownEvent);
    EXPECT_EQ(event.message & 0xFF, uint32_t('c'));
    unsetenv("KQ_HEADLESS_INPUT");
    // With an error code the removal does not throw, so a leftover folder cannot fail the test.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

TEST_F(HeadlessFrameTest, CursorIsRecordedAsCurrent)
{
    struct Case {
        void (*set)();
        DisplayCursorKind expected;
    };
    // Static because the case functions are lambdas turned into plain function pointers. They may
    // capture nothing, but can still name a static variable.
    static Handle custom = nullptr;
    custom = TbNewHandleClear(kTbCursorRecordSize);
    ASSERT_NE(custom, nullptr);
    // Order matters here too: the hidden cursor of one case is shown again by the next, which ends
    // the list with the arrow.
    const Case cases[] = {
        {[] { TbSetCursor(TbGetCursor(kTbIBeamCursor)); }, DisplayCursorKind::kIBeam},
        {[] { TbSetCursor(TbGetCursor(kTbCrossCursor)); }, DisplayCursorKind::kCross},
        {[] { TbSetCursor(TbGetCursor(kTbPlusCursor)); }, DisplayCursorKind::kPlus},
        {[] { TbSetCursor(TbGetCursor(kTbWatchCursor)); }, DisplayCursorKind::kWatch},
        {[] { TbSetCursor(custom); }, DisplayCursorKind::kCustom},
        {[] { TbHideCursor(); }, DisplayCursorKind::kHidden},
        {[] {
             TbShowCursor();
             TbSetArrowCursor();
         }, DisplayCursorKind::kArrow},
    };
    for (const Case& c : cases) {
        c.set();
        // The cases only change the toolbox's cursor. This wait gives the frame its turn to take
        // it up before it is asked.
        fFrame->WaitForInput(0);
        EXPECT_EQ(fFrame->CurrentCursor(), c.expected) << int(c.expected);
    }
    // The last case made the arrow current, so the custom record is no longer the cursor when it
    // is freed.
    TbDisposeHandle(custom);
}

TEST_F(HeadlessFrameTest, SavesTheSurfaceAsPng)
{
    NativeBitmapRef bitmap = NativeBitmapCreate(4, 3);
    // Six of the twelve pixels are set, the sixth at (1, 1). The rest keep what the new bitmap
    // gave them, and since the loop below compares against the bitmap itself, no value is assumed
    // for them. The first three colors differ by channel, so swapped channels would show.
    const uint32_t pixels[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF123456u, 0xFF000000u};
    for (int32_t i = 0; i < 6; ++i)
        NativeBitmapSetPixel(bitmap, i % 4, i / 4, pixels[i]);
    const std::string folder = std::string(KQ_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/headless-save.png";
    ASSERT_EQ(SaveBitmapAsPng(bitmap, path.c_str()), kTbNoErr);
    PngImage image;
    ASSERT_TRUE(LoadPng(path, &image));
    ASSERT_EQ(image.width, 4);
    ASSERT_EQ(image.height, 3);
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(image.pixels[size_t(i)], NativeBitmapGetPixel(bitmap, i % 4, i / 4)) << "pixel " << i;
    // A missing bitmap or an empty path is a bad argument. A folder that does not exist is a file
    // error, as the writer creates no folders.
    EXPECT_EQ(SaveBitmapAsPng(nullptr, path.c_str()), kTbParamErr);
    EXPECT_EQ(SaveBitmapAsPng(bitmap, ""), kTbParamErr);
    EXPECT_EQ(SaveBitmapAsPng(bitmap, (folder + "/no-such-folder/x.png").c_str()), kTbIOErr);
    NativeBitmapDelete(bitmap);

    fFrame->Refresh();
    // The surface is the frame's own and must not be deleted here, unlike the bitmap made above.
    EXPECT_EQ(SaveBitmapAsPng(fFrame->Surface(), path.c_str()), kTbNoErr);
}

TEST_F(HeadlessFrameTest, ResizingTheFrameResizesTheDesktop)
{
    // One call has to carry the new size to the frame, its surface, the toolbox's desktop region
    // and the native metrics, or drawing and layout would disagree. The surface is asked for again
    // afterwards and not kept from before.
    ASSERT_TRUE(fFrame->Resize(400, 300));
    EXPECT_EQ(fFrame->Width(), 400);
    EXPECT_EQ(NativeBitmapWidth(fFrame->Surface()), 400);
    EXPECT_EQ(TbRegionBounds(TbGetGrayRegion()).bottom, 300);
    EXPECT_EQ(NativeGetDisplayMetrics().vertRes, 300);
}

TEST(DisplayChoiceTest, HeadlessWhenAskedOrWithoutADisplay)
{
    // Width 0 and height -5 both lie below the least size; the frame is opened all the same, with
    // the width raised to 1.
    std::unique_ptr<DisplayFrame> asked = OpenDisplayFrame(DisplayChoice::kHeadless, 0, -5);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->Kind(), DisplayKind::kHeadless);
    EXPECT_EQ(asked->Width(), 1) << "sizes are at least 1 x 1";
    // The variable settles the automatic choice even on a machine with a display. It is unset
    // before the assertions, since a failed one leaves the test and would leave it set for the
    // others.
    setenv("KQ_HEADLESS", "1", 1);
    std::unique_ptr<DisplayFrame> automatic = OpenDisplayFrame(DisplayChoice::kAutomatic, 64, 48);
    unsetenv("KQ_HEADLESS");
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(automatic->Kind(), DisplayKind::kHeadless);
}

} // namespace

// Stands outside the unnamed namespace but can still use the fixture, whose name is visible
// through the rest of the same source file.
TEST_F(HeadlessFrameTest, TheMainWindowKeepsItsTitle)
{
    EXPECT_EQ(fFrame->Title(), "KQ Client");
    fFrame->SetTitle("Customers");
    EXPECT_EQ(fFrame->Title(), "Customers");
}
