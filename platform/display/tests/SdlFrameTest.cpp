// The SDL frame on a real display (Xvfb in the test script); skipped where
// no display exists. The key table is checked everywhere.
#include "platform/display/SdlFrame.h"

#include "platform/native/NativeDC.h"
#include "platform/native/NativeMessage.h"
#include "platform/toolbox/TbEventQueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <SDL.h>

#include <chrono>
#include <thread>

// SDL keeps a connection to the session bus for the process's life; the
// bus library's own allocation for it is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its fixed name, hence the C linkage. The suppression drops
    // leaks whose allocation stack passes through libdbus-1.so; leaks from elsewhere still fail
    // the run.
    return "leak:libdbus-1.so\n";
}

namespace {

// The mapping is called on the class with no frame open, which is why this test needs no display
// and stands outside the fixture below.
TEST(SdlFrameKeysTest, SdlKeysMapToNativeVirtualKeys)
{
    // The pairs take both ends of each run (a and z, 0 and 9, F1 and F15), where an offset would
    // go wrong first. Left Shift and right Control map to codes that do not tell the sides apart,
    // and the last row shows a key without a counterpart giving 0.
    const struct {
        int32_t sdl;
        uint16_t native;
    } cases[] = {
        {SDLK_a, kNativeKeyLetterA}, {SDLK_z, kNativeKeyLetterZ}, {SDLK_0, kNativeKeyDigit0},
        {SDLK_9, kNativeKeyDigit9}, {SDLK_F1, kNativeKeyF1}, {SDLK_F15, kNativeKeyF15},
        {SDLK_KP_0, kNativeKeyKeypad0}, {SDLK_KP_9, kNativeKeyKeypad9}, {SDLK_RETURN, kNativeKeyReturn},
        {SDLK_LSHIFT, kNativeKeyShift}, {SDLK_RCTRL, kNativeKeyControl}, {SDLK_LEFT, kNativeKeyLeft},
        {SDLK_DELETE, kNativeKeyDelete}, {SDLK_QUOTE, kNativeKeyQuote}, {SDLK_KP_ENTER, kNativeKeyKeypadSeparator},
        {SDLK_MENU, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SdlFrame::NativeVirtualKey(c.sdl), c.native) << "SDL key " << c.sdl;
}

// Each test gets a real window of its own, while the input state and the event queue belong to the
// toolbox and outlive the frame; both are therefore cleared before and after.
class SdlFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves fFrame null and the test body unrun, but GoogleTest still calls
        // TearDown.
        if (!DisplayEnvironmentPresent())
            GTEST_SKIP() << "no display (DISPLAY and WAYLAND_DISPLAY unset)";
        TbResetInputState();
        TbResetEventQueue();
        fFrame = SdlFrame::Open(240, 180);
        ASSERT_NE(fFrame, nullptr) << "a display is named but SDL cannot open a window on it";
        fFrame->Install();
    }
    void TearDown() override
    {
        // The toolbox windows go while the frame they are shown on still exists. After a skipped
        // SetUp the frame is null, and resetting a null pointer does nothing.
        TbDisposeAllWindows();
        fFrame.reset();
        TbResetEventQueue();
        TbResetInputState();
    }

    std::unique_ptr<SdlFrame> fFrame;
};

TEST_F(SdlFrameTest, ShowsTheWindowsAndTurnsSdlInputIntoEvents)
{
    EXPECT_EQ(fFrame->Kind(), DisplayKind::kSdl);
    const Rect bounds{40, 20, 100, 120};
    // The title is a Pascal string: the escape gives the length 3, and it ends there because S is
    // not a hex digit.
    WindowPtr window = TbNewColorWindow(nullptr, bounds, reinterpret_cast<const unsigned char*>("\x03SDL"), true,
        kTbDocumentProc, TbInFront(), true, 0);
    ASSERT_NE(window, nullptr);
    fFrame->Refresh();
    // The content spans x 20 to 120 and y 40 to 100, so (50, 60) lies inside it.
    EXPECT_NE(NativeBitmapGetPixel(fFrame->Surface(), 50, 60), 0u);

    // The events go into SDL's own queue, so the frame must translate them as it would real input.
    // SDL_PushEvent answers 1 only when the event was queued.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 30;
    press.button.y = 50;
    ASSERT_EQ(SDL_PushEvent(&press), 1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);

    TbEventRecord event{};
    // Each wait masks for one kind of event, so whatever else the new window brings cannot be
    // taken in its place.
    ASSERT_TRUE(TbWaitNextEvent(TbEventMaskOf(kTbKeyDownEvent), &event, 120, nullptr));
    // The low byte is the character, 13 for Return, and the next byte is the native key code.
    EXPECT_EQ(event.message, 13u | (uint32_t(kNativeKeyReturn) << 8));
    ASSERT_TRUE(TbWaitNextEvent(TbEventMaskOf(kTbMouseDownEvent), &event, 120, nullptr));
    EXPECT_EQ(event.where.h, 30);
    EXPECT_EQ(event.where.v, 50);
    WindowPtr found = nullptr;
    EXPECT_EQ(TbFindWindow(event.where, &found), kTbInContent);
    EXPECT_EQ(found, window);
    ASSERT_TRUE(TbWaitNextEvent(kTbHighLevelEventMask, &event, 120, nullptr));
    EXPECT_EQ(TbHighLevelEventId(event), kTbQuitEventId);
}

TEST_F(SdlFrameTest, TheWindowsCloseAndCtrlQAskForTheQuitOnce)
{
    // Input that came with the new window is pumped until a wait brings none, then dropped from
    // the queue, so that the counts below start from nothing.
    while (fFrame->WaitForInput(50)) {
    }
    TbResetEventQueue();
    // The window manager's close of the only window, and SDL's quit after it.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    // Ctrl+Q: the control key, then Q with it.
    for (SDL_Keycode sym : {SDLK_LCTRL, SDLK_q}) {
        // Control goes down as a key of its own without a modifier; only the Q carries the
        // modifier state.
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = sym;
        key.key.keysym.mod = sym == SDLK_q ? KMOD_LCTRL : KMOD_NONE;
        ASSERT_EQ(SDL_PushEvent(&key), 1);
    }
    int32_t quits = 0, keyDowns = 0;
    TbEventRecord event{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline && quits < 2) {
        if (!TbWaitNextEvent(kTbEveryEvent, &event, 6, nullptr))
            continue;
        if (event.what == kTbHighLevelEvent && TbHighLevelEventId(event) == kTbQuitEventId)
            ++quits;
        keyDowns += event.what == kTbKeyDownEvent ? 1 : 0;
    }
    // The first loop stops at the second quit. This one reads on until a wait comes back empty, so
    // a third quit would raise the count and fail the test.
    while (TbWaitNextEvent(kTbEveryEvent, &event, 6, nullptr)) {
        if (event.what == kTbHighLevelEvent && TbHighLevelEventId(event) == kTbQuitEventId)
            ++quits;
        keyDowns += event.what == kTbKeyDownEvent ? 1 : 0;
    }
    EXPECT_EQ(quits, 2) << "one for the close and its quit, one for Ctrl+Q";
    EXPECT_EQ(keyDowns, 0);
}

TEST_F(SdlFrameTest, MovesAndTheRightButtonMakeEvents)
{
    // What the new window brought (the pointer's first position) goes first.
    while (fFrame->WaitForInput(50)) {
    }
    TbResetEventQueue();
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 70;
    move.motion.y = 45;
    ASSERT_EQ(SDL_PushEvent(&move), 1);
    // SDL copies an event when it is pushed, so the same variable can carry the second move.
    move.motion.x = 72;
    ASSERT_EQ(SDL_PushEvent(&move), 1);
    for (bool down : {true, false}) {
        SDL_Event button{};
        button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        button.button.button = SDL_BUTTON_RIGHT;
        button.button.x = 72;
        button.button.y = 45;
        ASSERT_EQ(SDL_PushEvent(&button), 1);
    }

    TbEventRecord event{};
    ASSERT_TRUE(TbWaitNextEvent(TbEventMaskOf(kTbOSEvent), &event, 120, nullptr));
    EXPECT_EQ(event.message & 0xFF000000u, kTbMouseMovedMessage);
    EXPECT_EQ(event.where.h, 72) << "two moves waiting make one event at the last position";
    EXPECT_EQ(event.where.v, 45);
    EXPECT_FALSE(TbGetNextEvent(TbEventMaskOf(kTbOSEvent), &event));
    ASSERT_TRUE(TbGetNextEvent(TbEventMaskOf(kTbMouseDownEvent), &event));
    // Right-button events come through the ordinary mouse-down and mouse-up masks; only the
    // event's kind tells them apart.
    EXPECT_EQ(event.what, kTbRightMouseDownEvent);
    ASSERT_TRUE(TbGetNextEvent(TbEventMaskOf(kTbMouseUpEvent), &event));
    EXPECT_EQ(event.what, kTbRightMouseUpEvent);
    EXPECT_FALSE(TbIsButtonHeld(kTbRightButton));
}

TEST_F(SdlFrameTest, ClipboardTextMakesTheRoundTrip)
{
    if (std::getenv("KQ_PRIVATE_DISPLAY") == nullptr)
        GTEST_SKIP() << "the clipboard is the whole display's: the test runs on a display of its own "
                        "(ctest kq_platform_display_own_display)";
    const std::string text = "KQ clipboard \xC3\xA9t\xC3\xA9 \xE2\x82\xAC";
    ASSERT_TRUE(fFrame->SetClipboardText(text));
    std::string back;
    ASSERT_TRUE(fFrame->GetClipboardText(&back));
    EXPECT_EQ(back, text);
    // Empty text is a valid content: setting and getting both succeed, and the earlier text in
    // back must be replaced.
    ASSERT_TRUE(fFrame->SetClipboardText(""));
    ASSERT_TRUE(fFrame->GetClipboardText(&back));
    EXPECT_EQ(back, "");
}

TEST_F(SdlFrameTest, AWakePostFromAnotherThreadEndsTheWait)
{
    // Input already waiting would end the wait below without the wake, so it is taken first.
    while (fFrame->WaitForInput(0)) {
    }
    // The thread uses the frame through this, so it must be joined before the test returns and
    // TearDown destroys the frame.
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fFrame->PostWake();
    });
    // A wait also ends for the display's own events (another client taking
    // the clipboard, say) without input: the wake must end one of them.
    const auto start = std::chrono::steady_clock::now();
    bool woke = false;
    while (!woke && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        woke = fFrame->WaitForInput(10000);
    poster.join();
    EXPECT_TRUE(woke);
    // Five seconds is half the wait's own limit: a wait that simply ran out would be too late to
    // pass.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace

TEST_F(SdlFrameTest, TheTitleReachesTheWindow)
{
    fFrame->SetTitle("Customers");
    EXPECT_EQ(fFrame->Title(), "Customers");
    // The frame's window is the one SDL window the test has open.
    bool shown = false;
    // SDL numbers its windows upwards through the process, so after earlier tests the id need not
    // be 1. Ids without a window give null and are passed over.
    for (uint32_t id = 1; id < 256 && !shown; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id))
            shown = std::string(SDL_GetWindowTitle(window)) == "Customers";
    EXPECT_TRUE(shown);
}
