// The window-title rule: titles change only while the switch is on, no one
// has suspended them, and process 1 runs; and then only when they differ.
// Both a toolbox window and the main window (the headless display frame).
#include "language/runtime/WindowTitles.h"

#include "process/ProcessScheduler.h"
#include "platform/display/HeadlessFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace WindowTitlesTest_local {

namespace {

// A Pascal string: the first byte is the length, 6, and "Orders" has six letters.
const unsigned char kOrders[] = "\x06Orders";

// The switch, the suspension count and the current process are global state, so the fixture saves
// or resets them around each test. Both title targets exist in a test: fWindow, and the main
// window that fFrame stands for.
class WindowTitlesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fFrame = HeadlessFrame::Open(320, 240);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        const Rect bounds = {40, 40, 140, 200};
        fWindow = TbNewWindow(nullptr, bounds, reinterpret_cast<const unsigned char*>("\x05Start"), true,
            kTbDocumentProc, TbInFront(), true, 0);
        ASSERT_NE(fWindow, nullptr);
        fProcess = CurrentProcessNumber();
    }
    void TearDown() override
    {
        // The process saved in SetUp comes back, since the tests set the process number
        // themselves.
        SetCurrentProcessNumber(fProcess);
        SetWindowTitleSwitch(false);
        // Suspensions are counted, so one resume might not be enough; a leftover count would block
        // title changes in the next test.
        while (WindowTitleSuspension() > 0)
            ResumeWindowTitles();
        TbDisposeWindow(fWindow);
        fFrame.reset();
    }
    std::string WindowTitle() const
    {
        // 256 bytes hold the longest Pascal string, a length byte and 255 characters.
        unsigned char title[256] = {};
        GetWindowTitleOf(fWindow, title);
        return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
    }

    std::unique_ptr<HeadlessFrame> fFrame;
    WindowPtr fWindow = nullptr;
    int16_t fProcess = 0;
};

// The first four rows each break one condition and leave the others met; the last row meets them
// all.
TEST_F(WindowTitlesTest, TitlesFollowOnlyUnderTheRule)
{
    EXPECT_FALSE(WindowTitleSwitch()) << "the switch starts off";
    struct Case {
        const char* what;
        bool on;
        int16_t suspended;
        int16_t process;
        bool changes;
    } const cases[] = {
        {"switch off", false, 0, 1, false},
        {"suspended", true, 1, 1, false},
        {"suspended twice, resumed once", true, 2, 1, false},
        {"another process", true, 0, 2, false},
        {"on, process 1", true, 0, 1, true},
    };
    for (const Case& c : cases) {
        // Both titles go back to their starting text through setters outside the rule, so a row
        // doesn't depend on the one before.
        TbSetWindowTitle(fWindow, reinterpret_cast<const unsigned char*>("\x05Start"));
        fFrame->SetTitle("KQ Client");
        SetWindowTitleSwitch(c.on);
        for (int16_t i = 0; i < c.suspended; ++i)
            SuspendWindowTitles();
        // Two suspensions less one resume leave a count of 1, which must still block the change.
        if (c.suspended > 1)
            ResumeWindowTitles();
        SetCurrentProcessNumber(c.process);
        EXPECT_EQ(SetProcessWindowTitle(fWindow, kOrders), c.changes) << c.what;
        EXPECT_EQ(SetProcessWindowTitle(nullptr, kOrders), c.changes) << c.what;
        EXPECT_EQ(WindowTitle(), c.changes ? "Orders" : "Start") << c.what;
        EXPECT_EQ(fFrame->Title(), c.changes ? "Orders" : "KQ Client") << c.what;
        while (WindowTitleSuspension() > 0)
            ResumeWindowTitles();
    }
}

TEST_F(WindowTitlesTest, AnEqualTitleIsNotSetAgain)
{
    SetWindowTitleSwitch(true);
    SetCurrentProcessNumber(1);
    EXPECT_TRUE(SetProcessWindowTitle(fWindow, kOrders));
    EXPECT_FALSE(SetProcessWindowTitle(fWindow, kOrders));
    // The main window is compared with its own title, so "Orders" in the toolbox window doesn't
    // make this call a repeat.
    EXPECT_TRUE(SetProcessWindowTitle(nullptr, kOrders));
    EXPECT_FALSE(SetProcessWindowTitle(nullptr, kOrders));
    // Without the rule, only the difference counts.
    SetWindowTitleSwitch(false);
    EXPECT_FALSE(SetWindowTitleIfChanged(fWindow, kOrders));
    EXPECT_TRUE(SetWindowTitleIfChanged(fWindow, reinterpret_cast<const unsigned char*>("\x05Start")));
    // The main window takes the Mac character set as UTF-8.
    EXPECT_TRUE(SetWindowTitleIfChanged(nullptr, reinterpret_cast<const unsigned char*>("\x04" "Caf\x8E")));
    // Byte 8E is an accented e in Mac Roman and becomes the two bytes C3 A9 in UTF-8.
    EXPECT_EQ(fFrame->Title(), "Caf\xC3\xA9");
}

// The switch is on and process 1 is current, so the refusal can't come from the title rule.
TEST_F(WindowTitlesTest, ATableTitleNeedsAnOpenStructure)
{
    SetWindowTitleSwitch(true);
    SetCurrentProcessNumber(1);
    EXPECT_FALSE(SetTableWindowTitle(fWindow, 1, 0, 1));
    EXPECT_EQ(WindowTitle(), "Start");
}

} // namespace

} // namespace WindowTitlesTest_local
