// Plug-in areas in windows of their own, in the built kqclient against the
// built kqserver serving the sample, with the test plug-in installed: the
// start-up's "AreaCheck" opens the test plug-in's area by its name with
// "Open area window", has the area watch a variable, the Cities selection
// and the current city's name, changes each, asks the plug-in to close its
// window, which the area refuses once, and has it stop watching the
// variable and rename its window. The area's events reach it in
// their order: 16 and 20 at the opening; 17 and, refused, 40 (41 goes only
// to a selected area); the event loop's draw, idle time, a click and a key;
// 41 and 17 with 130 when the session quits. A window that another
// process opens closes (17 with 130) when that process ends, or before
// when the process closes it by its reference. The window shows what the
// area drew through the host (compared with
// tests/data/kqclient-area-window.png).
#include "app/kqclient/tests/TestPluginSample.h"

#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeImageCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The window's content on the screen, as the method opens it.
constexpr int32_t kContentLeft = 80;
constexpr int32_t kContentTop = 60;
constexpr int32_t kContentRight = 340;
constexpr int32_t kContentBottom = 200;

bool SavePng(const std::string& path, const PngImage& image)
{
    NativeImage native;
    native.width = image.width;
    native.height = image.height;
    native.pixels = image.pixels;
    std::vector<uint8_t> bytes;
    if (NativeImageEncode(NativeImageFormat::kPng, native, 0, &bytes) != kNativeImageNoErr)
        return false;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
        std::streamsize(bytes.size()));
    return true;
}

class AreaWindowsTest : public kqtest::TestPluginSampleTest {
protected:
    static std::vector<std::string> Items(const std::string& log)
    {
        std::vector<std::string> items;
        std::stringstream in(log);
        std::string item;
        while (std::getline(in, item, ','))
            items.push_back(item);
        return items;
    }

    // Each expected item in the log, in that order.
    static void ExpectInOrder(const std::vector<std::string>& items, const std::vector<std::string>& expected,
        const std::string& log)
    {
        size_t at = 0;
        for (const std::string& want : expected) {
            while (at < items.size() && items[at] != want)
                ++at;
            EXPECT_LT(at, items.size()) << want << " missing in order from " << log;
            ++at;
        }
    }
};

// Native virtual keys: 17 Ctrl, 67 C, 81 Q.
TEST_F(AreaWindowsTest, AMethodOpensAnAreaWindowWhoseEventsAndWatchesReachThePlugin)
{
    OfferPluginArchives();
    int32_t status = -1;
    std::string output = RunClient("Alice", "alice-pw", &status);
    ASSERT_EQ(status, 0) << output;
    InstallTestPlugin();
    std::ofstream(fFolder + "/tmp/kq-plugin-area") << "area\n";

    const std::string script = fFolder + "/input";
    const std::string shot = fFolder + "/shot.png";
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Alice", "alice-pw", &client, {}, {"KQ_HEADLESS_INPUT=" + script}), 0);
    output.clear();
    ASSERT_TRUE(ReadUntil(&client, "kqtarea: drawn\n", &output)) << output;
    // The screen; a click into the area; Ctrl+C, which the area takes as
    // a key and leaves to the menus; the quit.
    SendInput("screenshot " + shot
        + "\nclick 200 180\nkeydown 17\nkey 67 99\nkeyup 17\n"
          "keydown 17\nkey 81 113\nkeyup 17\n");
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    ExpectVariables(output, {
        {"vAreaNone", "0"},
        {"vAreaOpened", "True"},
        {"vAreaTitle", "Kq area"},
        {"vAreaKind", "5"},
        {"vAreaWatch", "0"},
        {"vAreaClose", "0"},
        {"vAreaUnwatch", "0"},
        {"vAreaRenamed", "Kq area renamed"},
        // Nothing changed at the first check; then the variable, the
        // name of the current city, and the selection with the record it
        // made current; the refused closing; nothing once the variable
        // is no longer watched.
        {"vAreaLog", "16,20,n:1,n:3,n:2/3,17/0,40"},
        // A process's second window closed by its reference (by the
        // program: 130) goes first; the window of a process that ends
        // closes with it.
        {"vAreaProcessLog", "16,20,n:1,n:3,n:2/3,17/0,40,16@2,20@2,16@3,20@3,17/130@3,17/130@2"},
        // The window closed by its reference is gone.
        {"vAreaClosedKind", "0"},
    });
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;

    // What the area saw until the session closed its window.
    std::ifstream in(fFolder + "/tmp/kq-area-events");
    std::string log;
    std::getline(in, log);
    const std::vector<std::string> items = Items(log);
    ExpectInOrder(items, {"16", "20", "17/0", "40", "1", "3", "41", "17/130"}, log);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back(), "17/130") << log;
    // Between the refusal and the quit, the event loop drew the window and
    // gave it idle time (in either order).
    const auto refused = std::find(items.begin(), items.end(), "40");
    const auto quit = std::find(refused, items.end(), "41");
    EXPECT_NE(std::find(refused, quit, "6"), quit) << log;
    EXPECT_NE(std::find(refused, quit, "0"), quit) << log;

    // The window shows what the area drew.
    PngImage screen;
    ASSERT_TRUE(LoadPng(shot, &screen)) << output;
    ASSERT_GE(screen.width, kContentRight);
    ASSERT_GE(screen.height, kContentBottom);
    PngImage content;
    content.width = kContentRight - kContentLeft;
    content.height = kContentBottom - kContentTop;
    for (int32_t y = kContentTop; y < kContentBottom; ++y)
        for (int32_t x = kContentLeft; x < kContentRight; ++x)
            content.pixels.push_back(screen.pixels[size_t(y) * size_t(screen.width) + size_t(x)]);
    const std::string part = fFolder + "/area.png";
    ASSERT_TRUE(SavePng(part, content));
    ExpectGolden(part, "kqclient-area-window");
}

} // namespace
