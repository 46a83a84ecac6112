// The chart window's cursors in the real kqclient in its SDL window on an
// X server of the test's own (Xvfb), driven by xdotool against the served
// shipped sample: Alice closes the customer list (Ctrl+K), opens Order
// book > Chart of orders (Ctrl+U) and clicks the chart area's expand box;
// once the chart window shows its tool bar (the arrow tool pressed, seen
// in a capture of the window by ImageMagick's import), she chooses the
// rectangle tool and moves the mouse over the page: the X server then shows
// the chart module's cursor of the tools that make objects (its 16 by 16
// cross with the hot spot at its middle, read through the XFixes
// extension); over the tool bar the cursor is the arrow again. Skipped with
// a message where xdotool, import or XFixes are missing.
#include "app/kqclient/tests/SdlWindowTest.h"

#include "platform/display/tests/PngTestSupport.h"

#if KQ_TEST_XFIXES
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#endif

#include <signal.h>
#include <sys/select.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace chart_cursor_sdl_test {

using sdlwindow::FindProgram;

// The form's chart area lies at 32, 12 to 392, 732 of the form: its expand
// box is 9 pixels square, 2 below the area's top and 4 left of its right end.
constexpr int32_t kExpandBoxH = 732 - 13 + 4;
constexpr int32_t kExpandBoxV = 32 + 2 + 4;
// The chart window's tool bar: the arrow's button (pressed: its face in
// the pressed colour below its glyph), the rectangle tool's button, and a
// place on the page.
constexpr int32_t kArrowFaceH = 69;
constexpr int32_t kArrowFaceTop = 40;
constexpr int32_t kArrowFaceBottom = 100;
constexpr uint32_t kPressedFace = 0xB4B0A8;
constexpr int32_t kRectangleToolH = 132;
constexpr int32_t kToolsV = 63;
constexpr int32_t kPageH = 700;
constexpr int32_t kPageV = 450;
// The chart window's close box, at the right end of its title bar.
constexpr int32_t kCloseBoxH = 1003;
constexpr int32_t kCloseBoxV = 39;

class ChartCursorSdlTest : public sdlwindow::SdlWindowTest {
protected:
    ChartCursorSdlTest()
    {
        fShippedSample = true;
        fServeSampleRecords = true;
        fSampleChecks = false;
    }

    bool MoveTo(int32_t h, int32_t v, bool click = false)
    {
        std::vector<std::string> arguments = {"mousemove", "--window", fWindow, std::to_string(h), std::to_string(v)};
        if (click) {
            arguments.push_back("click");
            arguments.push_back("1");
        }
        return Xdotool(arguments);
    }

    // Whether a capture of the client's window shows the colour at the
    // column somewhere between the rows (false when the capture fails).
    bool CaptureShows(int32_t h, int32_t top, int32_t bottom, uint32_t colour)
    {
        const std::string file = fFolder + "/capture.png";
        PngImage image;
        if (!Run(fImport, {"-window", fWindow, file}) || !LoadPng(file, &image))
            return false;
        for (int32_t v = std::max(top, 0); v <= bottom && v < image.height; ++v)
            if ((image.pixels[size_t(v) * size_t(image.width) + size_t(h)] & 0xFFFFFF) == colour)
                return true;
        return false;
    }

    std::string fImport;
};

#if KQ_TEST_XFIXES
// The X server's cursor as XFixes tells it, waited for by its change
// notices until it is one the test expects (or a minute has passed).
class CursorWatch {
public:
    explicit CursorWatch(const std::string& display)
        : fDisplay(XOpenDisplay(display.c_str()))
    {
        int event = 0;
        int error = 0;
        if (fDisplay != nullptr && XFixesQueryExtension(fDisplay, &event, &error)) {
            fEventBase = event;
            XFixesSelectCursorInput(fDisplay, DefaultRootWindow(fDisplay), XFixesDisplayCursorNotifyMask);
            XSync(fDisplay, False);
        }
    }
    ~CursorWatch()
    {
        if (fDisplay != nullptr)
            XCloseDisplay(fDisplay);
    }
    CursorWatch(const CursorWatch&) = delete;
    CursorWatch& operator=(const CursorWatch&) = delete;
    bool Works() const { return fDisplay != nullptr && fEventBase >= 0; }

    struct Image {
        int32_t width = 0;
        int32_t height = 0;
        int32_t hotH = 0;
        int32_t hotV = 0;
        std::vector<uint32_t> pixels;   // 0xAARRGGBB
    };
    Image Now()
    {
        Image image;
        XFixesCursorImage* cursor = XFixesGetCursorImage(fDisplay);
        if (cursor == nullptr)
            return image;
        image = { cursor->width, cursor->height, cursor->xhot, cursor->yhot, {} };
        for (int32_t i = 0; i < int32_t(cursor->width) * cursor->height; ++i)
            image.pixels.push_back(uint32_t(cursor->pixels[i]));
        XFree(cursor);
        return image;
    }
    // The cursor once the test's check holds for it: checked now and after
    // each change notice; the last one seen when a minute passes first.
    template <typename Check>
    Image WaitFor(Check check)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        Image image = Now();
        while (!check(image) && std::chrono::steady_clock::now() < deadline) {
            // The next notice, or the deadline.
            const int fd = ConnectionNumber(fDisplay);
            while (XPending(fDisplay) == 0 && std::chrono::steady_clock::now() < deadline) {
                fd_set read;
                FD_ZERO(&read);
                FD_SET(fd, &read);
                timeval limit = { 1, 0 };
                (void)select(fd + 1, &read, nullptr, nullptr, &limit);   // woken by the notice, or rechecks the deadline
            }
            while (XPending(fDisplay) > 0) {
                XEvent event;
                XNextEvent(fDisplay, &event);
            }
            image = Now();
        }
        return image;
    }

private:
    Display* fDisplay;
    int fEventBase = -1;
};

// The module's cursor of the tools that make objects: a 16 by 16 cross,
// black along its middle row and column, white round them, clear in the
// corners, its hot spot at 7, 7.
bool IsMakeObjectCursor(const CursorWatch::Image& image)
{
    if (image.width != 16 || image.height != 16 || image.hotH != 7 || image.hotV != 7)
        return false;
    const auto at = [&](int32_t h, int32_t v) { return image.pixels[size_t(v) * 16 + size_t(h)]; };
    return at(7, 2) == 0xFF000000u && at(2, 7) == 0xFF000000u && at(6, 2) == 0xFFFFFFFFu && (at(0, 0) >> 24) == 0;
}

// What the cursor is, for a failure's message.
std::string Describe(const CursorWatch::Image& image)
{
    std::ostringstream text;
    text << image.width << " by " << image.height << ", hot spot " << image.hotH << ", " << image.hotV;
    for (int32_t v = 0; v < image.height && v < 16; ++v) {
        text << "\n";
        for (int32_t h = 0; h < image.width && h < 16; ++h) {
            const uint32_t p = image.pixels[size_t(v) * size_t(image.width) + size_t(h)];
            text << ((p >> 24) == 0 ? '.' : (p & 0xFFFFFF) == 0 ? 'k' : (p & 0xFFFFFF) == 0xFFFFFF ? 'w' : '?');
        }
    }
    return text.str();
}
#endif

TEST_F(ChartCursorSdlTest, TheChosenToolsCursorShowsOverThePageAndTheArrowOverTheToolBar)
{
#if !KQ_TEST_XFIXES
    GTEST_SKIP() << "the X fixes library was not found when the tests were built: the cursor is not read";
#else
    fXdotool = FindProgram("xdotool");
    fImport = FindProgram("import");
    if (fXdotool.empty() || fImport.empty())
        GTEST_SKIP() << "xdotool or ImageMagick's import is not installed (scripts/install-deps.sh installs them): "
                        "the chart window's cursors are not read";
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_NO_FATAL_FAILURE(OpenOrdersChart(&client, &output, &from));
    // The form's content: its window's last "form window:" line.
    const std::string marker = "kqclient: form window: ";
    const size_t at = output.rfind(marker);
    ASSERT_NE(at, std::string::npos) << output;
    int32_t left = 0;
    int32_t top = 0;
    std::istringstream(output.substr(at + marker.size())) >> left >> top;
    ASSERT_TRUE(MoveTo(left + kExpandBoxH, top + kExpandBoxV, /*click=*/true));
    bool shown = false;
    for (int32_t look = 0; look < 100 && !shown; ++look)
        shown = CaptureShows(kArrowFaceH, kArrowFaceTop, kArrowFaceBottom, kPressedFace);
    ASSERT_TRUE(shown) << "the chart window's tool bar, its arrow pressed\n" << output;
    CursorWatch cursor(fX.Display());
    ASSERT_TRUE(cursor.Works()) << "the X server's cursor cannot be read";
    ASSERT_TRUE(MoveTo(kRectangleToolH, kToolsV, /*click=*/true));
    ASSERT_TRUE(MoveTo(kPageH, kPageV));
    const CursorWatch::Image overPage = cursor.WaitFor(IsMakeObjectCursor);
    EXPECT_TRUE(IsMakeObjectCursor(overPage)) << "the rectangle tool's cursor over the page: " << Describe(overPage);
    ASSERT_TRUE(MoveTo(kRectangleToolH, kToolsV));
    EXPECT_FALSE(IsMakeObjectCursor(cursor.WaitFor([](const CursorWatch::Image& i) { return !IsMakeObjectCursor(i); })))
        << "the arrow over the tool bar";
    // The close box puts the area back into its form, Escape closes the
    // form (its document unchanged) and Ctrl+Q ends the program.
    ASSERT_TRUE(MoveTo(kCloseBoxH, kCloseBoxV, /*click=*/true));
    ASSERT_TRUE(FocusWindow(&client) && Xdotool({"key", "Escape"}) && Xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "ended", &output, from)) << output;
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
#endif
}

} // namespace chart_cursor_sdl_test
