// The frame without a screen: its surface stays offscreen, where tests read
// it pixel by pixel or save it as PNG, and its input is synthetic. Posted
// input waits in order and is delivered one piece per take, so that a
// tracking loop sees every mouse position; each post also wakes a waiting
// WaitForInput. The cursor and the beeps are only recorded.
#pragma once

#include "platform/display/DisplayFrame.h"
#include "platform/display/HeadlessInputScript.h"

#include <deque>

class HeadlessFrame : public DisplayFrame {
public:
    // Null when the surface cannot be made.
    static std::unique_ptr<HeadlessFrame> Open(int32_t width, int32_t height);
    ~HeadlessFrame() override;

    DisplayKind Kind() const override { return DisplayKind::kHeadless; }

    // --- synthetic input, global coordinates ---
    void PostMouseMove(int32_t h, int32_t v);
    void PostMouseButton(int32_t h, int32_t v, bool down, int16_t button = kDisplayLeftButton);
    // A press and a release at the point.
    void PostClick(int32_t h, int32_t v);
    void PostKey(uint16_t virtualKey, bool down, uint16_t character = 0, bool repeat = false);
    void PostWheel(int32_t h, int32_t v, int32_t delta);
    void PostCloseRequest();
    // The keyboard's layouts (language ids), the first one active; the
    // user's switch to one of them; text an input method composed.
    void SetKeyboardLayouts(const std::vector<uint16_t>& layouts);
    void PostLayoutSwitch(uint16_t language);
    void PostText(const std::u16string& text);
    int32_t CountPendingInput() const { return int32_t(fPending.size()); }

    // The number of times the surface was shown.
    int32_t PresentCount() const { return fPresentCount; }
    // The beeps that reached the frame; there is nothing to hear.
    int32_t BeepCount() const { return fBeepCount; }
    // A new screen size, as a resized window would give.
    bool Resize(int32_t width, int32_t height) { return ResizeSurface(width, height); }

protected:
    bool TakeNativeInput() override;
    void WaitNative(int32_t timeoutMs, int wakeDescriptor) override;
    void Present() override { ++fPresentCount; }
    void ApplyCursor(DisplayCursorKind) override {}
    void Beep(int16_t) override { ++fBeepCount; }

private:
    HeadlessFrame() = default;
    void Post(const DisplayInput& input);
    // The input of the script file named by KQ_HEADLESS_INPUT, once it is
    // there (HeadlessInputScript.h).
    void TakeInputScript();
    // Watches the script's folder (so that a wait ends when it comes); true
    // from DrainScriptWatch when the script may have come since.
    void WatchInputScript();
    bool DrainScriptWatch();

    std::deque<HeadlessScriptStep> fPending;
    int32_t fPresentCount = 0;
    int32_t fBeepCount = 0;
    int fScriptWatch = -1;
    std::string fScriptName;
    bool fScriptLooked = false;
    bool fScriptDue = false;
};
