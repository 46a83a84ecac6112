// The locale layer: language ids of the locales and comparison by the
// user's locale.
#include "platform/native/NativeLocale.h"

#include <gtest/gtest.h>

TEST(NativeLocale, DefaultLanguagesAreLanguageIds)
{
    const int32_t user = NativeUserDefaultLanguage();
    EXPECT_GT(user & 0x3FF, 0);
    EXPECT_NE(user & 0x3FF, 0x7F);   // never the invariant locale
    EXPECT_GT(NativeSystemDefaultLanguage() & 0x3FF, 0);
}

TEST(NativeLocale, Comparison)
{
    const struct {
        uint16_t a;
        uint16_t b;
        bool ignoreCase;
        int32_t expected;
    } cases[] = {
        {0x00E9, 0x00C9, true, kNativeCompareEqual},
        {0x00E9, 0x00C9, false, kNativeCompareLess},
        {'e', 0x00E9, true, kNativeCompareLess},
        {0x00E9, 'f', true, kNativeCompareLess},
        {0xFF21, 'A', false, kNativeCompareEqual},      // width is ignored
        {0x30A2, 0x3042, false, kNativeCompareEqual},   // kana type is ignored
        {'b', 'a', true, kNativeCompareGreater},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NativeCompareText(&c.a, 1, &c.b, 1, c.ignoreCase), c.expected)
            << std::hex << c.a << " " << c.b << " ignoreCase " << c.ignoreCase;
    EXPECT_EQ(NativeCompareText(nullptr, 0, nullptr, 0, true), kNativeCompareFailed);
}
