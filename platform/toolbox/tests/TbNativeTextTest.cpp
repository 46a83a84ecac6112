/*
 * Checks the conversion of text between Mac Roman and UTF-8 in both directions, through helpers
 * that return just the bytes the converter says it wrote, including output limits and malformed
 * input.
 */
#include "platform/toolbox/TbNativeText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string MacToNative(const std::string& mac, int32_t size = 64)
{
    // The buffer is fixed, so size may be at most 64.
    uint8_t out[64];
    int32_t n = TbTextMacToNative(reinterpret_cast<const uint8_t*>(mac.data()), int32_t(mac.size()), out, size);
    return std::string(reinterpret_cast<char*>(out), size_t(n));
}

std::string NativeToMac(const std::string& native, int32_t size = 64)
{
    uint8_t out[64];
    int32_t n = TbTextNativeToMac(reinterpret_cast<const uint8_t*>(native.data()), int32_t(native.size()), out, size);
    return std::string(reinterpret_cast<char*>(out), size_t(n));
}

TEST(TbNativeTextTest, ConvertsBothWays)
{
    struct Row {
        std::string mac;
        std::string native;
    };
    const Row rows[] = {
        {"plain", "plain"},
        {"\x80", "\xC3\x84"},                 // A with diaeresis
        {"\xDB", "\xE2\x82\xAC"},             // euro sign
        {"\xF0", "\xEF\xA3\xBF"},             // the Apple logo's private code point
        {"\xFF", "\xCB\x87"},                 // caron
    };
    // Each row is run both ways, so a pair has to be its own inverse.
    for (const Row& row : rows) {
        EXPECT_EQ(MacToNative(row.mac), row.native) << row.mac;
        EXPECT_EQ(NativeToMac(row.native), row.mac) << row.mac;
    }
}

TEST(TbNativeTextTest, NeverCutsACharacterOrOverruns)
{
    // The euro sign needs three bytes and only two are left after the "a", so it is dropped whole.
    EXPECT_EQ(MacToNative("a\xDB", 3), "a");
    EXPECT_EQ(NativeToMac("\xC3", 8), "?") << "a sequence cut by the end";
    EXPECT_EQ(NativeToMac("\xC3x", 8), "?x") << "a broken sequence";
    // The four-byte sequence gives one question mark, not four.
    EXPECT_EQ(NativeToMac("\xF0\x9F\x98\x80", 8), "?") << "outside Mac Roman";
    EXPECT_EQ(NativeToMac("abc", 2), "ab");
}

} // namespace
