/*
 * Checks how a frame's rectangle is parsed, tested against the screen area, formatted, stored in a
 * folder and read back, and which folder the environment selects. The first test feeds each parsed
 * rectangle straight into the choice of the frame's place. The second goes through real storage
 * below the temporary directory and needs the frame registered before the save. The third changes
 * the process environment and puts it back at its end.
 */
#include "app/shell/FramePlacement.h"

#include "app/shell/ShellSettings.h"
#include "platform/display/DisplayFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace FramePlacementTest_local {

namespace {

bool Same(const Rect& a, const Rect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

Rect LTRB(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    Rect rect{};
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    return rect;
}

} // namespace

TEST(FramePlacement, StoredRectanglesAreReadAndChecked)
{
    const Rect area = LTRB(0, 0, 1920, 1080);
    // Separators are loose: "x=1,y=2;3 -" yields 1, 2, 3 and 0, and is then turned down because
    // its bottom 0 lies above its top 2. In the last row 65537 - 65536 leaves 1.
    const struct {
        const char* text;
        bool complete;
        Rect parsed;
        Rect chosen;
    } cases[] = {
        {"10 20 810 620", true, LTRB(10, 20, 810, 620), LTRB(10, 20, 810, 620)},
        {"-5 0 800 600", true, LTRB(-5, 0, 800, 600), area},   // the left edge lies outside
        {"10 20", false, {}, area},
        {"", false, {}, area},
        {"x=1,y=2;3 -", true, LTRB(1, 2, 3, 0), area},   // a lone '-' is a 0
        {"0 0 1920 1080", true, area, area},
        {"0 0 1921 1080", true, LTRB(0, 0, 1921, 1080), area},
        {"100 100 50 50", true, LTRB(100, 100, 50, 50), area},   // reversed
        {"65537 1 2 3", true, LTRB(1, 1, 2, 3), LTRB(1, 1, 2, 3)},   // kept to 16 bits
    };
    for (const auto& c : cases) {
        Rect parsed{};
        EXPECT_EQ(ParseFramePlacement(c.text, &parsed), c.complete) << c.text;
        // A short text promises nothing about the numbers it leaves behind, so they go uncompared;
        // the choice below must still give the whole area.
        if (c.complete) {
            EXPECT_TRUE(Same(parsed, c.parsed)) << c.text;
        }
        EXPECT_TRUE(Same(ChooseFrameRect(c.complete, parsed, area), c.chosen)) << c.text;
    }
    EXPECT_EQ(FormatFramePlacement(LTRB(-1, 2, 300, 400)), "-1 2 300 400");
}

TEST(FramePlacement, TheFramesRectangleIsKeptBetweenRuns)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("kqplacement-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    const std::string folder = root.string() + "/kqclient/";
    const Rect area = LTRB(0, 0, 1920, 1080);
    const Rect fallback = LTRB(0, 0, 1024, 768);
    EXPECT_TRUE(Same(LoadFramePlacement(folder, area, fallback), fallback)) << "nothing stored";

    std::unique_ptr<DisplayFrame> frame = OpenDisplayFrame(DisplayChoice::kHeadless, 640, 480);
    ASSERT_NE(frame, nullptr);
    SetPlacedFrame(frame.get(), LTRB(30, 40, 670, 520), folder);
    ASSERT_TRUE(SaveFramePlacement());
    // Drops the registered pointer while the frame still exists. What was saved must outlast this,
    // as the next load shows.
    SetPlacedFrame(nullptr, {}, {});
    EXPECT_FALSE(SaveFramePlacement()) << "no frame";
    EXPECT_TRUE(Same(LoadFramePlacement(folder, area, fallback), LTRB(30, 40, 670, 520)));
    // The stored right edge 670 and bottom 520 exceed 600 and 400. The fallback is larger than
    // this area too, yet comes back unchanged.
    EXPECT_TRUE(Same(LoadFramePlacement(folder, LTRB(0, 0, 600, 400), fallback), fallback)) << "off the screen";
    std::filesystem::remove_all(root);
}

TEST(FramePlacement, TheFolderFollowsTheConfigurationVariables)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the string getenv returned; afterwards the old pointer
    // serves just to tell an unset variable from an empty one.
    const std::string saved = old != nullptr ? old : "";
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(PlacementFolder(), "/somewhere/config/kqclient/");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        EXPECT_EQ(PlacementFolder(), std::string(home) + "/.config/kqclient/");
    }
    if (old != nullptr)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace FramePlacementTest_local
