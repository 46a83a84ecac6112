// The window and screen commands: windows opened by a method (with bounds
// or sized from a form), closed, shown, hidden, moved, sized, titled,
// maximised, redrawn and erased; the list of visible windows and the
// window at a point; the screen's size and depth; and the current form
// window resized within its limits. A method names a window by its
// reference, the toolbox's window number (a 32-bit number that a window
// keeps while it exists; 0 names none). Each process keeps the stack of
// the windows it opened, the top one its current window. What lies above
// the language (the frame, the toolbar, zooming, dragging, the forms) is
// reached through WindowCommandDelegate, which the program's composition
// root hands in; until then NullWindowCommandDelegate answers for a bare
// screen without forms. One thread.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <string>

struct CommandFrame;
struct TbWindowRecord;
using WindowPtr = TbWindowRecord*;

// Command numbers.
constexpr int16_t kCommandOpenWindow = 153;
constexpr int16_t kCommandCloseWindow = 154;
constexpr int16_t kCommandEraseWindow = 160;
constexpr int16_t kCommandScreenWidth = 187;
constexpr int16_t kCommandScreenHeight = 188;
constexpr int16_t kCommandSetWindowTitle = 213;
constexpr int16_t kCommandShowWindow = 435;
constexpr int16_t kCommandHideWindow = 436;
constexpr int16_t kCommandCountScreens = 437;
constexpr int16_t kCommandGetScreenRect = 438;
constexpr int16_t kCommandGetScreenDepth = 439;
constexpr int16_t kCommandWindowList = 442;
constexpr int16_t kCommandGetWindowRect = 443;
constexpr int16_t kCommandSetWindowRect = 444;
constexpr int16_t kCommandWindowKind = 445;
constexpr int16_t kCommandWindowProcess = 446;
constexpr int16_t kCommandFrontmostProcess = 327;
constexpr int16_t kCommandFrontmostWindow = 447;
constexpr int16_t kCommandNextWindow = 448;
constexpr int16_t kCommandFindWindow = 449;
constexpr int16_t kCommandWindowTitle = 450;
constexpr int16_t kCommandDragWindow = 452;
constexpr int16_t kCommandMaximizeWindow = 453;
constexpr int16_t kCommandRestoreWindow = 454;
constexpr int16_t kCommandRedrawWindow = 456;
constexpr int16_t kCommandFormProperties = 674;
constexpr int16_t kCommandOpenFormWindow = 675;
constexpr int16_t kCommandCurrentFormWindow = 827;
constexpr int16_t kCommandResizeFormWindow = 890;
constexpr int16_t kCommandSetFormSize = 891;
constexpr int16_t kCommandSetFormHorizontalResizing = 892;
constexpr int16_t kCommandSetFormVerticalResizing = 893;
constexpr int16_t kCommandSetPlatformLook = 367;
constexpr int16_t kCommandSetEnablerNames = 805;
constexpr int16_t kCommandEnablerNames = 908;
// The highest look a method may choose.
constexpr int32_t kLastChosenLook = 5;

// Language errors.
constexpr int16_t kErrWindowNotClosable = 69;
constexpr int16_t kErrFormSizeOutOfRange = 48;

// The language's window kinds (Window kind).
constexpr int32_t kLanguageWindowNone = 0;
constexpr int32_t kLanguageWindowExternal = 5;
constexpr int32_t kLanguageWindowDocument = 8;
constexpr int32_t kLanguageWindowModal = 9;
constexpr int32_t kLanguageWindowFloating = 14;

// The toolbox window kind word that the plain window list leaves out.
constexpr int16_t kUnlistedWindowKind = 14;

// The largest form size and margin a method may set.
constexpr int32_t kFormSizeLimit = 32000;

// What a stored form tells about the window that shows it.
struct FormWindowInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pages = 0;
    bool fixedWidth = false;
    bool fixedHeight = false;
    std::string title;
};

// The size rules of the form a process shows (kept per form).
struct FormSizeRules {
    // Width and height (0 to 32000; a margin when negative), or an
    // object's name with the margins to keep to its right and bottom.
    int32_t width = 0;
    int32_t height = 0;
    std::string objectName;
    bool fixedWidth = false;
    bool fixedHeight = false;
    int32_t minWidth = 0;
    int32_t maxWidth = kFormSizeLimit;
    int32_t minHeight = 0;
    int32_t maxHeight = kFormSizeLimit;
};

// The size and window title of the table's form (by name), kept for the
// next window that command 153 opens in this process: an empty rectangle
// takes the size, an empty title the title (cut to 31 characters). Any
// window opening forgets them. Nothing when the form cannot be read.
void RememberFormWindow(int16_t table, const std::string& form);

class WindowCommandDelegate {
public:
    virtual ~WindowCommandDelegate() = default;

    // The area windows are placed in (global), or the whole screen.
    virtual Rect UsableScreen(bool wholeDesktop) = 0;
    // Windows that no list shows: the main toolbar's and the tip window.
    virtual bool IsUnlistedWindow(WindowPtr window) = 0;
    virtual bool IsMaximized(WindowPtr window) = 0;
    // Maximises (or restores) a window with a zoom box.
    virtual void SetMaximized(WindowPtr window, bool maximize) = 0;
    // Lets the user drag the window with the mouse while the button is held.
    virtual void DragWindow(WindowPtr window) = 0;
    // The stored form of the table (0: the structure's first) with the
    // name; false when there is none.
    virtual bool ReadFormWindow(int16_t table, const std::string& name, FormWindowInfo* info) = 0;
    // The window showing a form took a new size (it had the old one): the
    // form lays out again.
    virtual void FormWindowResized(WindowPtr window, int32_t oldWidth, int32_t oldHeight) = 0;
    // The size rules of the form the process shows, and their change
    // applied to its window; false without a form.
    virtual bool CurrentFormSizeRules(FormSizeRules* rules) = 0;
    virtual bool ApplyFormSizeRules(const FormSizeRules& rules) = 0;
    // The look forms draw in (1 to 7), and a new one for every window,
    // which is drawn again; -1 goes back to the structure's own look.
    virtual int16_t PlatformLook() = 0;
    virtual void ApplyPlatformLook(int16_t look) = 0;
};

// A bare screen: the toolbox's screen less its menu bar, no toolbar, no
// zooming or dragging, no forms.
class NullWindowCommandDelegate : public WindowCommandDelegate {
public:
    Rect UsableScreen(bool wholeDesktop) override;
    bool IsUnlistedWindow(WindowPtr) override { return false; }
    bool IsMaximized(WindowPtr) override { return false; }
    void SetMaximized(WindowPtr, bool) override {}
    void DragWindow(WindowPtr) override {}
    bool ReadFormWindow(int16_t, const std::string&, FormWindowInfo*) override { return false; }
    void FormWindowResized(WindowPtr, int32_t, int32_t) override {}
    bool CurrentFormSizeRules(FormSizeRules*) override { return false; }
    bool ApplyFormSizeRules(const FormSizeRules&) override { return false; }
    int16_t PlatformLook() override { return -1; }
    void ApplyPlatformLook(int16_t) override {}
};

// The object handed in stays the caller's and must outlive its use.
void SetWindowCommandDelegate(WindowCommandDelegate& delegate);
void ResetWindowCommandDelegate();

// The windows of plug-in areas (opened by Open external window) belong to
// the plug-in layer, above the commands: Window kind and Close window reach
// them here.
class ExternalWindowDelegate {
public:
    virtual ~ExternalWindowDelegate() = default;
    virtual bool IsExternal(WindowPtr window) = 0;
    // False when the window is no external window; otherwise its area is
    // asked to close it (the area may refuse) and true.
    virtual bool CloseIfExternal(WindowPtr window) = 0;
};
class NullExternalWindowDelegate final : public ExternalWindowDelegate {
public:
    bool IsExternal(WindowPtr) override { return false; }
    bool CloseIfExternal(WindowPtr) override { return false; }
};
void SetExternalWindowDelegate(ExternalWindowDelegate& delegate);
void ResetExternalWindowDelegate();

// --- the process's windows ---
// The window a reference names (null for 0 or a window that is gone).
WindowPtr WindowOfReference(int32_t reference);
int32_t ReferenceOfWindow(WindowPtr window);
// The window of the running process that commands act on without a
// window argument: the form window while an internal dialog runs, else
// the top of its stack of opened windows, else its form window.
WindowPtr ProcessDefaultWindow();
// The top of the running process's stack of opened windows (the window
// messages are written into); null when it opened none.
WindowPtr ProcessCurrentWindow();
// Opens a window for the running process and pushes it on its stack:
// language window type (already made positive), global bounds, layer (0,
// 1, 2, 4 or 8), variant, title and the method that the close box runs.
WindowPtr OpenProcessWindow(int32_t type, const Rect& bounds, int16_t layer, bool variant,
    const unsigned char* title, const unsigned char* closeMethod);
// The same without showing it: the process's window of a method process,
// on the stack and current, shown once something is shown in it (a
// message written, a form); Show process leaves it hidden until then.
WindowPtr OpenHiddenProcessWindow(int32_t type, const Rect& bounds, int16_t layer, const unsigned char* title);

// Handlers: the optional window argument is the first, except for Set
// window title (second) and Get/Set window rectangle (fifth).
void CmdOpenWindow(CommandFrame* frame);
void CmdCloseWindow(CommandFrame* frame);
void CmdEraseWindow(CommandFrame* frame);
void CmdEnvironmentNumber(CommandFrame* frame);
void CmdSetWindowTitle(CommandFrame* frame);
void CmdShowWindow(CommandFrame* frame);
void CmdHideWindow(CommandFrame* frame);
void CmdCountScreens(CommandFrame* frame);
void CmdGetScreenRect(CommandFrame* frame);
void CmdGetScreenDepth(CommandFrame* frame);
void CmdWindowList(CommandFrame* frame);
void CmdGetWindowRect(CommandFrame* frame);
void CmdSetWindowRect(CommandFrame* frame);
void CmdWindowKind(CommandFrame* frame);
void CmdWindowProcess(CommandFrame* frame);
// {any}: the process of the first visible window that does not float (with
// an argument: of the frontmost document window); 0 when none.
void CmdFrontmostProcess(CommandFrame* frame);
void CmdFrontmostWindow(CommandFrame* frame);
void CmdNextWindow(CommandFrame* frame);
void CmdFindWindow(CommandFrame* frame);
void CmdGetWindowTitle(CommandFrame* frame);
void CmdDragWindow(CommandFrame* frame);
void CmdMaximizeWindow(CommandFrame* frame);
void CmdRestoreWindow(CommandFrame* frame);
void CmdRedrawWindow(CommandFrame* frame);
void CmdFormProperties(CommandFrame* frame);
void CmdOpenFormWindow(CommandFrame* frame);
void CmdCurrentFormWindow(CommandFrame* frame);
void CmdResizeFormWindow(CommandFrame* frame);
void CmdSetFormSize(CommandFrame* frame);
void CmdSetFormResizing(CommandFrame* frame);
// Look: the look counted from 0 (1 Windows 3.1, 2 Windows 2000, 3 and 4
// Platinum, 0 Mac OS), or -1 for the structure's own; others, and the
// look in use, change nothing.
void CmdSetPlatformLook(CommandFrame* frame);

void RegisterWindowCommands();
