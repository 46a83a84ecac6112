// The SDL frame's keyboard on a real display (Xvfb in the test script);
// skipped where no display exists. Text that SDL's text input brings (a
// dead key's or an input method's composition) is typed character by
// character; the layouts are the X keyboard map's groups, and activating
// one locks its group (where setxkbmap can give the server two layouts).
#include "platform/display/DisplayKeyboard.h"
#include "platform/display/SdlFrame.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbSystem.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sdlkeyboard {

std::vector<uint16_t> gTyped;

// Keeps what each key typed and types it below 0x80.
struct TypedKeyboard final : DisplayKeyboardHandler {
    void Translate(uint16_t, uint16_t character, uint16_t*, uint8_t* out, uint8_t* keyCode) override
    {
        gTyped.push_back(character);
        *out = character < 0x80 ? uint8_t(character) : 0;
        *keyCode = 0;
    }
    void Compose(const std::u16string&, int32_t) override {}
};

class SdlKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!DisplayEnvironmentPresent())
            GTEST_SKIP() << "no display (DISPLAY and WAYLAND_DISPLAY unset)";
        TbResetInputState();
        TbResetEventQueue();
        fFrame = SdlFrame::Open(200, 120);
        ASSERT_NE(fFrame, nullptr) << "a display is named but SDL cannot open a window on it";
        fFrame->Install();
        SetDisplayKeyboardHandler(fKeyboard);
        gTyped.clear();
    }
    void TearDown() override
    {
        ResetDisplayKeyboardHandler();
        fFrame.reset();
        TbResetEventQueue();
        TbResetInputState();
    }

    // The characters typed until count of them came or the seconds passed.
    std::vector<uint16_t> TypedWithin(size_t count, int seconds = 1)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (gTyped.size() < count && std::chrono::steady_clock::now() < deadline)
            fFrame->WaitForInput(20);
        return gTyped;
    }

    std::unique_ptr<SdlFrame> fFrame;
    TypedKeyboard fKeyboard;
};

TEST_F(SdlKeyboardTest, ComposedTextIsTypedCharacterByCharacter)
{
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xC3\xA4\xE6\x97\xA5\xE6\x9C\xAC");   // "ä日本"
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    EXPECT_EQ(TypedWithin(3), (std::vector<uint16_t>{0x00E4, 0x65E5, 0x672C}));
}

TEST_F(SdlKeyboardTest, TheLayoutsAreTheXKeyboardMapsGroups)
{
    const std::vector<uint16_t> layouts = fFrame->KeyboardLayouts();
    ASSERT_FALSE(layouts.empty());
    EXPECT_EQ(fFrame->ActiveKeyboardLayout(), layouts.front());
    EXPECT_FALSE(fFrame->ActivateKeyboardLayout(0x0000));

    // The keyboard map is the whole display's: changed on the display the
    // other tests share, their typing would change with it.
    if (std::getenv("KQ_PRIVATE_DISPLAY") == nullptr)
        GTEST_SKIP() << "the layout switch changes the display's keyboard map: it runs on a display of its own "
                        "(ctest kq_platform_display_own_display)";
    if (std::system("command -v setxkbmap > /dev/null 2>&1 && command -v xdotool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "setxkbmap or xdotool is missing (x11-xkb-utils, xdotool)";
    if (std::system("setxkbmap -layout us,de > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "setxkbmap could not set the layouts";
    const std::vector<uint16_t> two = fFrame->KeyboardLayouts();
    if (two != std::vector<uint16_t>{kKeyboardLanguageUs, kKeyboardLanguageGerman}) {
        (void)std::system("setxkbmap -layout us > /dev/null 2>&1");   // as it was
        GTEST_SKIP() << "this X server kept its keyboard map after setxkbmap";
    }
    EXPECT_TRUE(fFrame->ActivateKeyboardLayout(kKeyboardLanguageGerman));
    EXPECT_EQ(fFrame->ActiveKeyboardLayout(), kKeyboardLanguageGerman);
    // The key goes to the window with the keyboard focus: the frame's, given
    // it first (the display has no window manager to give it).
    EXPECT_EQ(std::system("xdotool search --name '^KQ Client$' windowfocus --sync key adiaeresis"), 0);
    EXPECT_EQ(TypedWithin(1, 10), std::vector<uint16_t>{0x00E4});
    EXPECT_TRUE(fFrame->ActivateKeyboardLayout(kKeyboardLanguageUs));
    (void)std::system("setxkbmap -layout us > /dev/null 2>&1");   // as it was
}

} // namespace sdlkeyboard
