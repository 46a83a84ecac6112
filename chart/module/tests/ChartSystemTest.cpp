// The system services of the area engine: each system colour component v
// becomes v * 257, the newer look, the menu font's name and height as the
// platform layer gives them, and the default text style that follows the
// menu font with its gap and metrics.
#include "chart/module/ChartSystem.h"

#include "platform/native/NativeSystemColors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace plotwell {

TEST(ChartSystemTest, SystemColoursWidenEachComponent)
{
    for (const int32_t index : { kSysColorButtonFace, kSysColorMenu, kSysColorMenuText, kSysColorHighlight,
             kSysColorGrayText, kSysColorWindowFrame, 999 }) {
        const uint32_t native = NativeSystemColor(index);
        RGBColor color{};
        SystemColor(index, &color);
        EXPECT_EQ(color.red, (native & 0xFF) * 257u) << index;
        EXPECT_EQ(color.green, ((native >> 8) & 0xFF) * 257u) << index;
        EXPECT_EQ(color.blue, ((native >> 16) & 0xFF) * 257u) << index;
    }
    EXPECT_TRUE(WindowsNewLook());
    EXPECT_EQ(RoutineHandledElsewhere(nullptr), 0);
}

TEST(ChartSystemTest, TheDefaultTextStyleFollowsTheMenuFont)
{
    NativeSystemFont font{};
    ASSERT_TRUE(NativeGetSystemFont(NativeSystemFontKind::kMenu, &font));
    unsigned char name[256];
    MenuFontName(name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), std::string(font.faceName));
    EXPECT_EQ(MenuFontHeight(), std::abs(font.height));

    ChartDefaultTextStyle style = { -1, 1, 12, -1, -1, 7, 3 };
    uint8_t record[sizeof style];
    std::memcpy(record, &style, sizeof style);
    LoadDefaultTextStyle(record);
    std::memcpy(&style, record, sizeof style);
    EXPECT_EQ(style.size, MenuFontHeight());
    EXPECT_EQ(style.word, 0);
    EXPECT_EQ(style.face, 0);
    EXPECT_GT(style.gap, 0);
    EXPECT_GT(style.descent, 0);
    EXPECT_GT(style.lineHeight, style.descent);
}

} // namespace plotwell
