// The window layer's answers to the hook tables of the lower libraries.
#include "framework/ui/WindowLayerHooks.h"

#include "framework/ui/FrameWindowHooks.h"
#include "framework/ui/GraphicsLayerAnswers.h"
#include "framework/ui/NativeFocusWindow.h"
#include "framework/ui/NativeMessageConversion.h"
#include "framework/ui/VFocusMgr.h"
#include "framework/ui/VWindow.h"

#include "framework/core/VSystem.h"
#include "framework/core/VWindowLayerServices.h"
#include "platform/display/DisplayFrame.h"
#include "platform/toolbox/TbWindows.h"

namespace {

WindowPtr RecordOfNative(void* nativeWindow)
{
    return TbWindowFromNative(nativeWindow);
}

// The toolbox windows' invalidation, place and grow box; no right-to-left
// layout and no pixel scroll of their own.
class ToolboxFrameWindows final : public NullFrameNativeWindow {
public:
    void InvalidateRect(void* nativeWindow, int32_t x, int32_t y, int32_t width, int32_t height,
        bool validate) override
    {
        auto clamp = [](int64_t v) { return int16_t(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); };
        const Rect rect{clamp(y), clamp(x), clamp(int64_t(y) + height), clamp(int64_t(x) + width)};
        InvalidateNativeRect(nativeWindow, &rect, validate);
    }
    bool PortCorner(void* nativeWindow, int32_t* x, int32_t* y) override
    {
        WindowPtr window = RecordOfNative(nativeWindow);
        if (window == nullptr)
            return false;
        const Rect port = TbGetWindowPort(window)->portRect;
        *x = port.left;
        *y = port.top;
        return true;
    }
    // The top-level native window is the display's frame, whose client area
    // is the screen: the content's global corner (the menu bar lies above it).
    bool OriginInTopWindow(void* nativeWindow, int32_t* x, int32_t* y) override
    {
        WindowPtr window = RecordOfNative(nativeWindow);
        if (window == nullptr)
            return false;
        const Rect content = TbGetWindowContentRect(window);
        *x = content.left;
        *y = content.top;
        return true;
    }
    bool IsResizable(void* nativeWindow) override
    {
        WindowPtr window = RecordOfNative(nativeWindow);
        return window != nullptr && TbHasWindowGrowBox(window);
    }
};
ToolboxFrameWindows sFrameWindows;

// The port of the frame's toolbox window.
class ToolboxFocusPorts final : public FocusWindowPorts {
public:
    TbPortRecord* WindowPort(VFrame& frame) override
    {
        auto* window = static_cast<WindowPtr>(frame.GetWindowRecord());
        return TbIsWindow(window) ? TbGetWindowPort(window) : nullptr;
    }
};
ToolboxFocusPorts sFocusPorts;

VWindow* AsWindow(VObject* object)
{
    return dynamic_cast<VWindow*>(object);
}

// The core's clicks, tasks' windows and display over the window layer and
// the toolbox's windows. The main window record, the foreground window and
// docked bars are the native main window's: the headless frame has none.
class WindowLayerAnswers final : public VWindowLayerServices {
public:
    bool Fills(Slot slot) const override
    {
        return slot != Slot::kTaskWindowTitle && slot != Slot::kMainWindowRecord
            && slot != Slot::kForegroundTopWindow && slot != Slot::kDockedBarExtents;
    }

    void GlobalToLocal(void* window, int32_t* horizontal, int32_t* vertical) override
    {
        auto* record = static_cast<WindowPtr>(window);
        if (!TbIsWindow(record))
            return;
        const Rect content = TbGetWindowContentRect(record);
        *horizontal -= content.left;
        *vertical -= content.top;
    }

    bool TaskWindowVisible(VObject* object) override
    {
        VWindow* window = AsWindow(object);
        return window != nullptr && window->IsVisible();
    }
    void TaskWindowIdle(VObject* object, int32_t) override
    {
        if (VWindow* window = AsWindow(object))
            window->Idle();
    }
    void ShowTaskWindow(VObject* object, bool show) override
    {
        if (VWindow* window = AsWindow(object))
            window->SetVisible(show);
    }
    void* TaskToolboxWindow(VObject* object) override
    {
        VWindow* window = AsWindow(object);
        return window != nullptr ? window->GetWindowRecord() : nullptr;
    }

    void ScreenSize(int32_t* width, int32_t* height) override
    {
        const Rect screen = TbGetWindowManagerPort()->portRect;
        *width = int32_t(screen.right) - screen.left;
        *height = int32_t(screen.bottom) - screen.top;
    }
    int32_t MenuBarHeight() override { return TbGetMenuBarHeight(); }
    bool ClientRect(void* nativeWindow, VSystemRect* out) override
    {
        WindowPtr window = RecordOfNative(nativeWindow);
        if (window == nullptr)
            return false;
        const Rect content = TbGetWindowContentRect(window);
        out->left = content.left;
        out->top = content.top;
        out->width = int32_t(content.right) - content.left;
        out->height = int32_t(content.bottom) - content.top;
        return true;
    }
};
WindowLayerAnswers sWindowLayerAnswers;

// A key that typed no character (the arrows, Home, End, the page keys,
// Delete, the function keys: the native keyboard sends no character message
// for them) takes the character its virtual key gives, as a key-down read
// without a character message does: the toolbox's control character of the
// key (28 Left, 1 Home, 127 Delete, ...), which the editors read.
// The composition goes to the native window with the focus.
class FrameworkKeyboard final : public DisplayKeyboardHandler {
public:
    void Translate(uint16_t virtualKey, uint16_t character, uint16_t* modifiers, uint8_t* outChar,
        uint8_t* outKeyCode) override
    {
        if (character == 0) {
            // Only a control character: a key of the typing area that typed
            // nothing (a dead key waiting for the next one) types nothing.
            const uint16_t control = NativeKeyToChar(*modifiers, virtualKey);
            if (control < 0x20 || control == 0x7F)
                character = control;
        }
        TranslateNativeChar(virtualKey, character, modifiers, outChar, outKeyCode);
    }
    void Compose(const std::u16string& text, int32_t cursor) override
    {
        DispatchCompositionToNativeFocusWindow(text, cursor);
    }
};
FrameworkKeyboard sKeyboard;

} // namespace

void RegisterWindowLayerHooks()
{
    SetFrameNativeWindow(sFrameWindows);

    SetFocusWindowPorts(sFocusPorts);

    SetWindowLayerServices(sWindowLayerAnswers);

    SetGraphicsLayerPartOn(GraphicsLayerPart::kScrollOffsets, true);

    SetDisplayKeyboardHandler(sKeyboard);
}

void UnregisterWindowLayerHooks()
{
    ResetFrameNativeWindow();
    ResetFocusWindowPorts();
    ResetWindowLayerServices();
    SetGraphicsLayerPartOn(GraphicsLayerPart::kScrollOffsets, false);
    ResetDisplayKeyboardHandler();
}
