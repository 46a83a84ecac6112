// What the core asks of the window layer above it: a click's window-local
// position, a task's windows (visible, idle, shown, their toolbox window and
// title) and the display the system object measures (screen, menu bar, main
// window, client area, docked bars). The window layer hands its answers in
// at start-up. The null services answer as the headless frame without a
// window layer: positions stay global, no window is visible, the screen is
// the headless size with the default menu bar, and there is no main window.
#pragma once

#include <cstdint>

class VObject;
class VString;
struct VSystemRect;

class VWindowLayerServices {
public:
    // Each routine, as the start-up check lists it.
    enum class Slot {
        kGlobalToLocal,
        kTaskWindowVisible,
        kTaskWindowIdle,
        kShowTaskWindow,
        kTaskToolboxWindow,
        kTaskWindowTitle,
        kScreenSize,
        kMenuBarHeight,
        kMainWindowRecord,
        kForegroundTopWindow,
        kClientRect,
        kDockedBarExtents,
    };
    virtual ~VWindowLayerServices() = default;
    // Whether the services answer the slot's routine themselves (rather than
    // as the null services do).
    virtual bool Fills(Slot slot) const = 0;

    // --- clicks ---
    // Converts a global position into the window's local coordinates; kept
    // global by default.
    virtual void GlobalToLocal(void* window, int32_t* horizontal, int32_t* vertical) {}

    // --- a task's windows ---
    virtual bool TaskWindowVisible(VObject* window) { return false; }
    // The window's idle call (its argument is 0 for the task's idle pass).
    virtual void TaskWindowIdle(VObject* window, int32_t argument) {}
    virtual void ShowTaskWindow(VObject* window, bool show) {}
    // The toolbox window behind the window object, or null.
    virtual void* TaskToolboxWindow(VObject* window) { return nullptr; }
    // The window's title into out (a floating window's task is named after
    // it); false, and out left alone, when the window has none.
    virtual bool TaskWindowTitle(VObject* window, VString& out) { return false; }

    // --- the display ---
    // The screen's size; width and height are left as given (the headless
    // frame's) by default.
    virtual void ScreenSize(int32_t* width, int32_t* height) {}
    // The menu bar's height; the default height by default.
    virtual int32_t MenuBarHeight() { return kDefaultMenuBarHeight; }
    // The toolbox layer's main window record: its window and data pointer;
    // false when there is none.
    virtual bool MainWindowRecord(void** window, void** data) { return false; }
    // The top-level ancestor of the foreground window, or null.
    virtual void* ForegroundTopWindow() { return nullptr; }
    // A window's client area in screen coordinates; false when unknown.
    virtual bool ClientRect(void* window, VSystemRect* out) { return false; }
    // The room docked bars take on each side of the main window; left as
    // given (none) by default.
    virtual void DockedBarExtents(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {}

    static constexpr int32_t kDefaultMenuBarHeight = 20;
};
class NullWindowLayerServices final : public VWindowLayerServices {
public:
    bool Fills(Slot) const override { return false; }
};

// The services in use: the installed ones or the null ones.
VWindowLayerServices& WindowLayerServices();
// The services must outlive their use; Reset returns to the null ones.
void SetWindowLayerServices(VWindowLayerServices& services);
void ResetWindowLayerServices();
