// The keyboard manager's layouts are the display frame's: loading a layout
// the keyboard offers activates it on the frame, one it lacks cannot be
// loaded, the frame's active layout (the user may switch it) is the
// manager's, and a dialect's switch reaches the frame; the input method's
// open state is kept on the frame. Unwired, the manager keeps its own.
#include "app/kqclient/KeyboardWiring.h"

#include "framework/intl/KeyboardMappingHooks.h"
#include "framework/intl/VKeyboardManager.h"
#include "platform/display/DisplayKeyboard.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"

#include <gtest/gtest.h>

namespace keyboardwiring {

class KeyboardWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TbResetInputState();
        TbResetEventQueue();
        ResetKeyboardLayoutState();
        fFrame = HeadlessFrame::Open(160, 120);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        fFrame->SetKeyboardLayouts({kKeyboardLanguageUs, kKeyboardLanguageGerman});
        RegisterKeyboardWiring();
    }
    void TearDown() override
    {
        UnregisterKeyboardWiring();
        fFrame.reset();
        ResetKeyboardLayoutState();
        TbResetEventQueue();
        TbResetInputState();
    }

    std::unique_ptr<HeadlessFrame> fFrame;
};

TEST_F(KeyboardWiringTest, TheManagersLayoutsAreTheFramesLayouts)
{
    EXPECT_EQ(KeyboardActiveLayout(), kKeyboardLanguageUs);
    EXPECT_EQ(KeyboardLoadLayout("00000407", kKeyboardLayoutActivate), kKeyboardLanguageGerman);
    EXPECT_EQ(fFrame->ActiveKeyboardLayout(), kKeyboardLanguageGerman);
    EXPECT_EQ(KeyboardLoadLayout("0000040C", kKeyboardLayoutActivate), 0u) << "the keyboard has no French layout";
    EXPECT_EQ(KeyboardLoadLayout("0000040X", kKeyboardLayoutActivate), 0u);
    EXPECT_EQ(fFrame->ActiveKeyboardLayout(), kKeyboardLanguageGerman);
    KeyboardActivateLayout(kKeyboardLanguageUs);
    EXPECT_EQ(fFrame->ActiveKeyboardLayout(), kKeyboardLanguageUs);

    // The user switches on the keyboard: the manager sees it.
    fFrame->PostLayoutSwitch(kKeyboardLanguageGerman);
    while (fFrame->WaitForInput(0)) {
    }
    EXPECT_EQ(KeyboardActiveLayout(), kKeyboardLanguageGerman);

    // A dialect's switch loads its layout, and the manager's restore goes
    // back to the layout active when it was made.
    KeyboardActivateLayout(kKeyboardLanguageUs);
    VKeyboardManager manager;
    EXPECT_TRUE(manager.SwitchKeyboard(int32_t(kKeyboardLanguageGerman), 0));
    EXPECT_EQ(fFrame->ActiveKeyboardLayout(), kKeyboardLanguageGerman);
    manager.RestoreKeyboardLayout();
    EXPECT_EQ(fFrame->ActiveKeyboardLayout(), kKeyboardLanguageUs);

    EXPECT_TRUE(KeyboardSetInputMethod(kInputMethodNative, 0, /*open=*/true, /*setOpen=*/true));
    EXPECT_TRUE(fFrame->InputMethodOpen());
    EXPECT_TRUE(KeyboardSetInputMethod(kInputMethodNative, 0, /*open=*/false, /*setOpen=*/false));
    EXPECT_TRUE(fFrame->InputMethodOpen()) << "without setOpen the open state stays";

    UnregisterKeyboardWiring();
    KeyboardActivateLayout(kKeyboardLanguageGerman);
    EXPECT_EQ(fFrame->ActiveKeyboardLayout(), kKeyboardLanguageUs) << "unwired, the frame is not reached";
    RegisterKeyboardWiring();
}

} // namespace keyboardwiring
