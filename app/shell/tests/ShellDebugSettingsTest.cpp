/*
 * Applies debug settings parsed from text and checks what the shell's query functions then answer.
 * Both tests follow the same path: parse, read, apply, query, release, query again. The applied
 * settings are shared state outside the tests, so each test releases them and checks the answers
 * that hold afterwards.
 */
#include "app/shell/ShellDebugSettings.h"

#include "app/shell/ShellSettings.h"
#include "platform/toolbox/TbDebug.h"

#include <gtest/gtest.h>

#include <string>

namespace ShellDebugSettingsTest_local {

namespace {

DebugSettings SettingsOf(const std::string& text)
{
    ShellSettingsFile file;
    file.Parse(text);
    return ReadDebugSettings(file);
}

std::string DebugOutputOf(const char* message)
{
    unsigned char pascal[256];
    // One byte holds the length, so a message may have at most 255 characters. "quiet" becomes 5
    // and its five letters, with no terminator.
    pascal[0] = uint8_t(std::char_traits<char>::length(message));
    std::char_traits<char>::copy(reinterpret_cast<char*>(pascal + 1), message, pascal[0]);
    testing::internal::CaptureStderr();
    TbDebugString(pascal);
    return testing::internal::GetCapturedStderr();
}

} // namespace

TEST(ShellDebugSettings, DebugMessagesFollowDebugStr)
{
    ApplyDebugSettings(SettingsOf(""));   // DEBUGSTR 0
    EXPECT_FALSE(DebugStringsShown());
    EXPECT_EQ(DebugOutputOf("quiet"), "");
    // Applied over the first settings with no release between, so the newer ones must replace
    // them.
    ApplyDebugSettings(SettingsOf("[TESTING]\nDEBUGSTR=1\n"));
    EXPECT_TRUE(DebugStringsShown());
    EXPECT_EQ(DebugOutputOf("shown"), "shown\n");
    ReleaseDebugSettings();
    EXPECT_EQ(DebugOutputOf("after"), "after\n") << "standard error again";
}

TEST(ShellDebugSettings, TheSwitchesAreAnsweredToTheirReaders)
{
    ApplyDebugSettings(SettingsOf("[TESTING]\nMDI=0\nHANDLE_EXCEPTIONS=0\n[PRINTING]\nMethod=1\nClipping=3\n"));
    EXPECT_FALSE(IsMdiMode());
    EXPECT_EQ(ExceptionHandlingSwitch(), 0);
    EXPECT_EQ(PrintMethod(), 1);
    EXPECT_EQ(PrintClipping(), 1) << "method 1 forces clipping 1";
    EXPECT_EQ(ShellOptionWord() & kShellOptionSettingsRead, kShellOptionSettingsRead);
    ReleaseDebugSettings();
    EXPECT_TRUE(IsMdiMode());
    EXPECT_EQ(ExceptionHandlingSwitch(), 1);
}

} // namespace ShellDebugSettingsTest_local
