// The offscreen frame and its synthetic input.
#include "platform/display/HeadlessFrame.h"

#include "platform/display/DisplayKeyboard.h"
#include "platform/display/DisplayPng.h"
#include "platform/native/NativeMessage.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/display/HeadlessInputScript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

std::unique_ptr<HeadlessFrame> HeadlessFrame::Open(int32_t width, int32_t height)
{
    std::unique_ptr<HeadlessFrame> frame(new HeadlessFrame());
    if (!frame->InitSurface(width, height))
        return nullptr;
    frame->WatchInputScript();
    return frame;
}

HeadlessFrame::~HeadlessFrame()
{
    if (fScriptWatch >= 0)
        close(fScriptWatch);
}

void HeadlessFrame::WatchInputScript()
{
    const char* path = std::getenv("KQ_HEADLESS_INPUT");
    if (path == nullptr || path[0] == 0)
        return;
    // The script's folder is watched: a script renamed into place or
    // written and closed there ends the wait, which otherwise would have
    // to look for the file again and again.
    const std::string file(path);
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    fScriptName = slash == std::string::npos ? file : file.substr(slash + 1);
    if (fScriptName.empty())
        return;
    fScriptWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fScriptWatch < 0)
        return;
    if (inotify_add_watch(fScriptWatch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0
        || !AddWaitDescriptor(fScriptWatch)) {
        close(fScriptWatch);
        fScriptWatch = -1;
    }
}

bool HeadlessFrame::DrainScriptWatch()
{
    if (fScriptWatch < 0)
        return true;
    bool named = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = read(fScriptWatch, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && fScriptName == event->name)
                named = true;
            // A full queue may have dropped the script's own event.
            if ((event->mask & IN_Q_OVERFLOW) != 0)
                named = true;
            at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
        }
    }
    return named;
}

void HeadlessFrame::Post(const DisplayInput& input)
{
    fPending.push_back(HeadlessScriptStep{input, {}});
    PostWake();
}

void HeadlessFrame::PostMouseMove(int32_t h, int32_t v)
{
    DisplayInput input;
    input.kind = DisplayInputKind::kMouseMove;
    input.h = h;
    input.v = v;
    Post(input);
}

void HeadlessFrame::PostMouseButton(int32_t h, int32_t v, bool down, int16_t button)
{
    DisplayInput input;
    input.kind = DisplayInputKind::kMouseButton;
    input.h = h;
    input.v = v;
    input.down = down;
    input.button = button;
    Post(input);
}

void HeadlessFrame::PostClick(int32_t h, int32_t v)
{
    PostMouseButton(h, v, true);
    PostMouseButton(h, v, false);
}

void HeadlessFrame::PostKey(uint16_t virtualKey, bool down, uint16_t character, bool repeat)
{
    DisplayInput input;
    input.kind = DisplayInputKind::kKey;
    input.virtualKey = virtualKey;
    input.down = down;
    input.character = character;
    input.repeat = repeat;
    Post(input);
}

void HeadlessFrame::PostWheel(int32_t h, int32_t v, int32_t delta)
{
    DisplayInput input;
    input.kind = DisplayInputKind::kWheel;
    input.h = h;
    input.v = v;
    input.wheelDelta = delta;
    Post(input);
}

void HeadlessFrame::PostCloseRequest()
{
    DisplayInput input;
    input.kind = DisplayInputKind::kCloseRequest;
    Post(input);
}

void HeadlessFrame::TakeInputScript()
{
    const char* path = std::getenv("KQ_HEADLESS_INPUT");
    if (path == nullptr || path[0] == 0)
        return;
    // The script is moved to a name of the frame's own before it is read: a
    // script put in place while this one is read is then the next one, never
    // removed unread.
    const std::string taken = std::string(path) + ".taken";
    if (std::rename(path, taken.c_str()) != 0)
        return;
    std::ifstream file(taken, std::ios::binary);
    if (!file)
        return;
    std::ostringstream text;
    text << file.rdbuf();
    file.close();
    std::remove(taken.c_str());
    std::vector<HeadlessScriptStep> inputs;
    if (!ParseHeadlessInputScript(text.str(), &inputs)) {
        std::fprintf(stderr, "the headless input script %s was refused\n", path);
        return;
    }
    for (const HeadlessScriptStep& step : inputs)
        fPending.push_back(step);
}

bool HeadlessFrame::TakeNativeInput()
{
    // The script is looked for at the first take and whenever the folder's
    // watch saw it arrive (always, without a watch).
    if (DrainScriptWatch() || !fScriptLooked)
        fScriptDue = true;
    fScriptLooked = true;
    if (fPending.empty() && fScriptDue) {
        fScriptDue = false;
        TakeInputScript();
    }
    // An idle step holds the steps after it until the program waits with
    // nothing to do; then the next step is taken at once.
    while (!fPending.empty() && fPending.front().waitsForIdle) {
        if (!WaitingIdle())
            return false;
        fPending.pop_front();
        if (fPending.empty() && fScriptDue) {
            fScriptDue = false;
            TakeInputScript();
        }
    }
    if (fPending.empty())
        return false;
    const HeadlessScriptStep step = fPending.front();
    fPending.pop_front();
    if (step.clipboard) {
        TakeClipboardFromOutside(step.clipboardText);
        return true;
    }
    if (!step.screenshot.empty()) {
        Refresh();
        if (SaveBitmapAsPng(Surface(), step.screenshot.c_str()) != 0)
            std::fprintf(stderr, "the screenshot %s could not be saved\n", step.screenshot.c_str());
        return true;
    }
    if (!step.layouts.empty()) {
        SetKeyboardLayouts(step.layouts);
        return true;
    }
    if (step.layout != 0) {
        if (!ActivateKeyboardLayout(step.layout))
            std::fprintf(stderr, "the keyboard has no layout %s\n", KeyboardLayoutNameOfLanguage(step.layout).c_str());
        return true;
    }
    if (step.typesText) {
        DeliverText(step.text);
        return true;
    }
    if (step.composes) {
        DeliverComposition(step.text, step.compositionCursor);
        return true;
    }
    if (step.doubleClick) {
        // Press, release, press, release in one take: the two clicks' events
        // wait in the queue together, close enough in time to be one double
        // click.
        DisplayInput input = step.input;
        for (int32_t click = 0; click < 2; ++click) {
            input.down = true;
            Deliver(input);
            input.down = false;
            Deliver(input);
        }
        return true;
    }
    DisplayInput input = step.input;
    if (input.kind == DisplayInputKind::kKey && input.down && input.character == 0) {
        // The key types what it types in the active layout; Ctrl and Alt
        // held together are AltGr there.
        const bool altGr = TbIsKeyDown(kNativeKeyControl) && TbIsKeyDown(kNativeKeyAlt);
        const uint16_t typed = KeyboardLayoutCharacter(ActiveKeyboardLayout(), input.virtualKey,
            TbIsKeyDown(kNativeKeyShift), altGr);
        if (typed != 0) {
            input.character = typed;
            input.altGr = altGr;
        }
    }
    Deliver(input);
    return true;
}

void HeadlessFrame::SetKeyboardLayouts(const std::vector<uint16_t>& layouts)
{
    fKeyboardLayouts = layouts;
    fActiveKeyboardLayout = 0;
}

void HeadlessFrame::PostLayoutSwitch(uint16_t language)
{
    HeadlessScriptStep step;
    step.layout = language;
    fPending.push_back(step);
    PostWake();
}

void HeadlessFrame::PostText(const std::u16string& text)
{
    HeadlessScriptStep step;
    step.typesText = true;
    step.text = text;
    fPending.push_back(step);
    PostWake();
}

void HeadlessFrame::WaitNative(int32_t timeoutMs, int wakeDescriptor)
{
    // (A waiting caller is idle, so an idle step at the front goes too.)
    (void)wakeDescriptor;   // among the frame's descriptors
    if (!fPending.empty() || fScriptDue)
        return;
    // Without a watch of its folder the script is looked for every 100 ms.
    constexpr int32_t kScriptLookMs = 100;
    if (fScriptWatch < 0 && !fScriptName.empty())
        timeoutMs = std::min(timeoutMs, kScriptLookMs);
    WaitForDescriptors(timeoutMs);
}
