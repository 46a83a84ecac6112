// The character-set conversions of the system commands, and the commands
// that answer from the program itself, through method text.
#include "language/commands/SystemCommands.h"

#include "language/commands/tests/MethodTextFixture.h"

#include "platform/toolbox/TbSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace system_commands_test {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string ToWindows(const std::string& mac)
{
    std::vector<uint8_t> out(mac.size() * 3 + 1);
    const int32_t length = MacToWindowsText(reinterpret_cast<const uint8_t*>(mac.data()), out.data(),
        int32_t(mac.size()));
    return std::string(out.begin(), out.begin() + length);
}

std::string ToMac(const std::string& windows)
{
    std::vector<uint8_t> out = Bytes(windows);
    const int32_t length = WindowsToMacText(out.data(), out.data(), int32_t(out.size()));
    return std::string(out.begin(), out.begin() + length);
}

TEST(SystemConversionTest, MacAndWindowsTextConvertByteByByte)
{
    const struct {
        std::string mac;
        std::string windows;
    } cases[] = {
        {"a\rb", "a\r\nb"},              // a line end gains its line feed
        {"x\xC9", "x..."},               // the ellipsis becomes three full stops
        {"caf\x8E", "caf\xE9"},          // e acute
        {"\x80\xFF", "\xC4\xB9"},        // both ends of the table
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToWindows(c.mac), c.windows) << c.mac;
    // Back again: the line feed is dropped; the table is one to one.
    EXPECT_EQ(ToMac("a\r\nb\nc"), "a\rbc");
    std::string high;
    for (int c = 0x80; c <= 0xFF; ++c)
        if (c != 0xC9)
            high.push_back(char(c));
    EXPECT_EQ(ToMac(ToWindows(high)), high);
    // In place, with room for the growth.
    std::vector<uint8_t> buffer = Bytes("\r\r\xC9");
    buffer.resize(buffer.size() * 3);
    EXPECT_EQ(MacToWindowsText(buffer.data(), buffer.data(), 3), 7);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 7), "\r\n\r\n...");
}

TEST(SystemConversionTest, IsoLatinOneRoundTripsWhatBothSetsHave)
{
    std::vector<uint8_t> text = Bytes("caf\x8E \xA7");   // e acute, the German sharp s
    MacToIsoText(text.data(), int32_t(text.size()));
    EXPECT_EQ(std::string(text.begin(), text.end()), "caf\xE9 \xDF");
    IsoToMacText(text.data(), int32_t(text.size()));
    EXPECT_EQ(std::string(text.begin(), text.end()), "caf\x8E \xA7");
    // The en dash has no Latin-1 form.
    std::vector<uint8_t> dash = Bytes("\xD0");
    MacToIsoText(dash.data(), 1);
    EXPECT_EQ(dash[0], '?');
}

TEST(SystemConversionTest, TheCapabilityQueryKnowsItsSelectors)
{
    int32_t response = -1;
    EXPECT_EQ(TbGestalt(0x73797376u, &response), 0);   // 'sysv'
    EXPECT_EQ(response, 0x1040);
    EXPECT_EQ(TbGestalt(0x7A7A7A7Au, &response), kTbGestaltUndefinedSelector);   // 'zzzz'
    EXPECT_EQ(response, 0);
}

class SystemCommandsTest : public MethodTextFixture {};

TEST_F(SystemCommandsTest, CommandsAnswerFromTheProgram)
{
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"Square root(2.25)", "1.5"},
        {"Square root(0)", "0"},
        {"Command name(539)", "Square root"},
        {"Command name(0)", ""},
        {"Command name(972)", ""},
        {"Program kind", "4"},
        {"Program version(*)", "F0010808"},
        {"Text length(Mac to Windows text(\"a\"+Character(13)+\"b\"))", "4"},
        {"System attribute(\"ab\";vResponse)", "-1"},
        {"True", "True"},
        {"False", "False"},
        {"Not(True)", "False"},
        {"Not(1=2)", "True"},
        {"Zero", "0"},
        {"Is process aborted", "False"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Evaluate(c.expression), c.expected) << c.expression;
    ASSERT_EQ(Run({"v:=Command name(16)", "vOK:=OK", "w:=Command name(0)", "wOK:=OK"}), 0);
    EXPECT_EQ(Text("v"), "Text length");
    EXPECT_EQ(Text("vOK"), "1");
    EXPECT_EQ(Text("wOK"), "0");
    ASSERT_EQ(Run({"v:=Command name(16)", "Clear OK", "vOK:=OK"}), 0);
    EXPECT_EQ(Text("vOK"), "0");
    EXPECT_EQ(Run({"Stop with error"}), 2000);
}

} // namespace system_commands_test
