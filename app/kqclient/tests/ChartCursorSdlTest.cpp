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
#include "app/kqclient/tests/ServedSampleTest.h"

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

// The program's path when a PATH folder holds it; empty when none does.
std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= folders.size()) {
        size_t colon = folders.find(':', from);
        if (colon == std::string::npos)
            colon = folders.size();
        const std::string candidate = folders.substr(from, colon - from) + "/" + name;
        if (colon > from && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = colon + 1;
    }
    return {};
}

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

class ChartCursorSdlTest : public ServedSampleTest {
protected:
    ChartCursorSdlTest()
    {
        fShippedSample = true;
        fServeSampleRecords = true;
    }
    ~ChartCursorSdlTest() override
    {
        if (fXServer.ProcessId() > 0) {
            kill(fXServer.ProcessId(), SIGTERM);
            int32_t status = 0;
            (void)fXServer.WaitExit(10000, &status);   // one that does not end at once is reaped later
        }
    }

    // Xvfb on a display number it picks and tells.
    bool StartX()
    {
        NativeSpawnRequest request;
        request.arguments = {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
        request.pipeOutput = true;
        if (fXServer.Start(request) != 0)
            return false;
        std::string line;
        char buffer[64];
        for (int waited = 0; line.find('\n') == std::string::npos && waited < 30;) {
            const int32_t n = fXServer.Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0)
                return false;
            waited += n == 0 ? 1 : 0;
            line.append(buffer, size_t(n));
        }
        if (line.find('\n') == std::string::npos)
            return false;
        fDisplay = ":" + line.substr(0, line.find('\n'));
        return true;
    }

    // Runs a tool on the test's display; true when it ended well.
    bool Run(const std::string& program, const std::vector<std::string>& arguments, std::string* output = nullptr)
    {
        std::vector<std::string> environment = {"DISPLAY=" + fDisplay, "PATH=" + std::string(std::getenv("PATH"))};
        NativeSpawnRequest request;
        request.arguments = {program};
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        request.environment = &environment;
        request.pipeOutput = true;
        NativeChildProcess tool;
        if (tool.Start(request) != 0)
            return false;
        std::string text;
        char buffer[256];
        int32_t n;
        while ((n = tool.Read(kNativeChildOutput, buffer, sizeof buffer, 30000)) > 0)
            text.append(buffer, size_t(n));
        int32_t status = -1;
        const bool ended = tool.WaitExit(30000, &status);
        if (output != nullptr)
            *output = text;
        return ended && status == 0;
    }
    bool Xdotool(const std::vector<std::string>& arguments, std::string* output = nullptr)
    {
        return Run(fXdotool, arguments, output);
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

    // kqclient in its SDL window on the test's display, logged in as Alice.
    bool StartInWindow(NativeChildProcess* client)
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (text.rfind("XDG_", 0) != 0 && text.rfind("TMPDIR=", 0) != 0 && text.rfind("DISPLAY=", 0) != 0
                && text.rfind("WAYLAND_DISPLAY=", 0) != 0 && text.rfind("KQ_HEADLESS", 0) != 0)
                environment.push_back(text);
        }
        std::filesystem::create_directories(fFolder + "/tmp");
        environment.push_back("DISPLAY=" + fDisplay);
        environment.push_back("XDG_RUNTIME_DIR=" + fFolder);
        environment.push_back("XDG_CONFIG_HOME=" + fFolder + "/config");
        environment.push_back("XDG_DATA_HOME=" + fFolder + "/data");
        environment.push_back("TMPDIR=" + fFolder + "/tmp");
        NativeSpawnRequest request;
        request.arguments = {KQ_CLIENT_PROGRAM, "--verbose", "--server", "127.0.0.1:" + std::to_string(fServer->Port()),
            "--user", "Alice", "--password-stdin"};
        request.environment = &environment;
        request.folder = fFolder;
        request.pipeInput = true;
        request.pipeOutput = true;
        request.joinError = true;
        if (client->Start(request) != 0)
            return false;
        const std::string input = "alice-pw\n";
        (void)client->Write(input.data(), int32_t(input.size()), 5000);   // a lost password shows as a refused log-in
        client->CloseInput();
        return true;
    }

    // Reads until the line "kqclient: LINE" comes after from; each dialog
    // shown meanwhile is answered with Return.
    bool Until(NativeChildProcess* client, const std::string& line, std::string* output, size_t from = 0)
    {
        char buffer[4096];
        int32_t waited = 0;
        while (output->find("kqclient: " + line + "\n", from) == std::string::npos) {
            const int32_t n = client->Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0 || (n == 0 && ++waited >= 60))
                return false;
            output->append(buffer, size_t(n));
            for (size_t at = output->find("kqclient: dialog shown: ", fAnswered); at != std::string::npos;
                 at = output->find("kqclient: dialog shown: ", fAnswered)) {
                const size_t end = output->find('\n', at);
                if (end == std::string::npos)
                    break;
                fAnswered = end;
                if (!Focus(client) || !Xdotool({"key", "Return"}))
                    return false;
            }
        }
        return true;
    }

    bool Focus(NativeChildProcess* client)
    {
        if (fWindow.empty()) {
            std::string found;
            if (!Xdotool({"search", "--sync", "--pid", std::to_string(client->ProcessId())}, &found))
                return false;
            fWindow = found.substr(0, found.find('\n'));
        }
        return Xdotool({"windowfocus", "--sync", fWindow});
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

    NativeChildProcess fXServer;
    std::string fDisplay;
    std::string fXdotool;
    std::string fImport;
    std::string fWindow;
    size_t fAnswered = 0;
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
    ASSERT_TRUE(StartX()) << "Xvfb did not start";
    NativeChildProcess client;
    ASSERT_TRUE(StartInWindow(&client));
    std::string output;
    ASSERT_TRUE(Until(&client, "form ready: Customers", &output)) << output;
    ASSERT_TRUE(Focus(&client));
    size_t from = output.size();
    ASSERT_TRUE(Xdotool({"key", "ctrl+k"}));
    ASSERT_TRUE(Until(&client, "method Close list ran (error 0)", &output, from)) << output;
    from = output.size();
    ASSERT_TRUE(Xdotool({"key", "ctrl+u"}));
    ASSERT_TRUE(Until(&client, "form ready: Customers", &output, from)) << output;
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
    CursorWatch cursor(fDisplay);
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
    ASSERT_TRUE(Focus(&client) && Xdotool({"key", "Escape"}) && Xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(Until(&client, "ended", &output, from)) << output;
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
#endif
}

} // namespace chart_cursor_sdl_test
