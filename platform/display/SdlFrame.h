// The frame on a real screen: one resizable SDL window (the MDI model: the
// toolbox windows are composited inside it), its surface copied into the
// window's own surface on each refresh, SDL input turned into the toolbox
// layer's input, the toolbox cursors shown as SDL cursors. Keys that type
// text are delivered with the character SDL's text input gives; other keys
// and Ctrl or Alt combinations are delivered at once; text that a dead key
// or an input method composed is typed character by character. Only this
// unit includes SDL's and X's headers.
#pragma once

#include "platform/display/DisplayFrame.h"

struct SdlFrameState;

class SdlFrame : public DisplayFrame {
public:
    // Null when SDL's video cannot start or the window cannot be made.
    static std::unique_ptr<SdlFrame> Open(int32_t width, int32_t height);
    ~SdlFrame() override;

    DisplayKind Kind() const override { return DisplayKind::kSdl; }

    // The layouts are the X keyboard map's groups; activating one locks its
    // group, as the desktop's layout switch does. Without X (another video
    // driver), the U.S. layout.
    std::vector<uint16_t> KeyboardLayouts() override;
    uint16_t ActiveKeyboardLayout() override;
    bool ActivateKeyboardLayout(uint16_t language) override;

    bool SetClipboardText(const std::string& text) override;
    bool GetClipboardText(std::string* out) override;

    // The SDL virtual key turned into the native virtual key; 0 for none.
    static uint16_t NativeVirtualKey(int32_t sdlKeycode);

protected:
    bool TakeNativeInput() override;
    void WaitNative(int32_t timeoutMs, int wakeDescriptor) override;
    void Present() override;
    void ApplyCursor(DisplayCursorKind kind) override;
    void ApplyTitle(const std::string& title) override;
    void OnWakePosted() override;
    // SDL has no sound of its own for it: the window flashes briefly.
    void Beep(int16_t duration) override;

private:
    SdlFrame();
    bool Start(int32_t width, int32_t height);

    std::unique_ptr<SdlFrameState> fState;
};
