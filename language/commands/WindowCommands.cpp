// The window and screen commands.
#include "language/commands/WindowCommands.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/MessageWindow.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/EditorParser.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ProcessWindowStack.h"

#include "process/PendingUpdates.h"
#include "process/ProcessScheduler.h"
#include "process/StPortSetter.h"
#include "process/WindowActivation.h"
#include "process/WindowTable.h"

#include "framework/graphics/VPainter.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Runs the language's window, screen and form commands on top of the toolbox windows. A process
// has a stack of the windows it opened, kept by window number: opening pushes, closing takes the
// top, and a command without a window argument works on that top, or failing that on the form's
// window. Questions about the usable screen, zooming, forms and plug-in windows go through two
// replaceable delegates. A form chosen beforehand leaves its size and title per process; the next
// opening reads them and then drops them. The handlers are reached once RegisterWindowCommands has
// registered them under their command numbers.
NullWindowCommandDelegate sNullDelegate;
// Holds the null delegate until another is set, so the handlers call through it without a null
// test.
WindowCommandDelegate* sDelegate = &sNullDelegate;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("WindowCommandDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

NullExternalWindowDelegate sNullExternal;
// Same arrangement as sDelegate: a null object stands in, and the pointer itself is not null at
// the start or after a reset.
ExternalWindowDelegate* sExternal = &sNullExternal;
// The comma expression exists for its side effect: the slot is registered while statics are
// initialised, and the constant is just true. The lambda reads sExternal when it is called, so it
// follows later calls of the set and reset functions.
const bool kExternalSlotListed = (RegisterDelegateSlot("ExternalWindowDelegate",
    [](const void*) { return sExternal != &sNullExternal; }, nullptr), true);

// A window a process opened, by its number, with the method its close box
// runs.
struct OpenedWindow {
    // The number is kept instead of a pointer so that a window closed elsewhere is noticed:
    // TbWindowFromNumber then gives null and OwnStack drops the entry.
    uint32_t number = 0;
    // A Pascal string: the length byte and at most 31 characters. OpenStackedWindow cuts longer
    // names to fit.
    unsigned char closeMethod[32] = {};
};
// Keyed by process number; the last entry of a vector is the top of that process's stack.
std::unordered_map<int16_t, std::vector<OpenedWindow>> sOpened;

// The form size and window title a process chose with a form (commands
// 54 and 55 with the asterisk), for the next window that command 153
// opens; every window opening forgets them.
struct RememberedForm {
    // A negative width or height means none was remembered; CmdOpenWindow then keeps the edge from
    // its own argument.
    int32_t width = -1;
    int32_t height = -1;
    std::string title;
};
// Keyed by process number, filled by RememberFormWindow and erased by OpenStackedWindow.
std::unordered_map<int16_t, RememberedForm> sRemembered;

// The running process's stack, without the windows that are gone.
std::vector<OpenedWindow>& OwnStack()
{
    // operator[] creates an empty stack the first time a process asks, so callers get a usable
    // reference in either case.
    std::vector<OpenedWindow>& stack = sOpened[CurrentProcessNumber()];
    // Pruning happens at every access, so after this call the last entry names a window that still
    // exists and ProcessCurrentWindow can trust back().
    std::erase_if(stack, [](const OpenedWindow& w) { return TbWindowFromNumber(w.number) == nullptr; });
    return stack;
}

// The reference a method passes to mean the whole desktop; CmdGetWindowRect is the handler that
// asks WindowArgument to report it.
constexpr int32_t kNoWindowArgument = -1;
// The longest window title a chosen form leaves for the next window.
constexpr size_t kRememberedTitleMax = 31;
// Window-type numbers of the language.
constexpr int32_t kTypeFloatingFirst = 720;
constexpr int32_t kTypeFloatingLast = 735;
constexpr int32_t kTypeAltFloatingFirst = 1984;
constexpr int32_t kTypeAltFloatingLast = 1999;
// Takes the second floating range onto the first: 1984 - 1264 = 720 and 1992 - 1264 = 728.
constexpr int32_t kTypeAltFloatingShift = 1264;
constexpr int32_t kTypeResizableFloating = 1990;
// Positions of Open form window.
constexpr int32_t kPlaceCentre = 65536;
// The placement constants all lie above 32767, outside the 16-bit range of a window coordinate, so
// one argument can carry either a placement or a plain position.
constexpr int32_t kPlaceLeft = 131072;
constexpr int32_t kPlaceRight = 196608;
constexpr int32_t kPlaceMiddle = 262144;
constexpr int32_t kPlaceTop = 327680;
constexpr int32_t kPlaceBottom = 393216;
constexpr int32_t kScreenMargin = 4;
constexpr int32_t kFormTitleLimit = 80;
constexpr int32_t kFormNameLimit = 80;
constexpr int32_t kScreenDepth = 32;
constexpr uint32_t kWhite = 0xFFFFFF;

// Both ranges count as floating, ends included. ProcIdOfType relies on this to give them one
// window definition, and CmdOpenWindow to choose their layer.
bool IsFloatingType(int32_t type)
{
    return (type >= kTypeFloatingFirst && type <= kTypeFloatingLast)
        || (type >= kTypeAltFloatingFirst && type <= kTypeAltFloatingLast);
}

// The toolbox window definition that draws a window of the type.
int16_t ProcIdOfType(int32_t type)
{
    if (IsFloatingType(type))
        return kTbFloatingProc;
    // Numbers without a case, among them 0 and 32, get the ordinary document window.
    // CmdOpenFormWindow uses 0 for just that purpose; CmdOpenWindow has already turned 9, 33 and
    // 34 into numbers with a case.
    switch (type) {
    case 1: return kTbDialogBoxProc;
    case 2: return kTbPlainBoxProc;
    case 3: return kTbAltDialogBoxProc;
    case 4: return kTbNoGrowDocumentProc;
    case 5: return kTbMovableDialogProc;
    case 8: return kTbZoomDocumentProc;
    case 12: return kTbZoomNoGrowProc;
    default: return kTbDocumentProc;
    }
}

// The window table's class of a layer (0: the class of the definition).
int32_t ClassOfLayer(int16_t layer)
{
    // A layer is one of 1, 2, 4 or 8, not a combination: a sum such as 3 would fall to the default
    // and leave the class to the window definition.
    switch (layer) {
    case 1: return kWindowClassDocument;
    case 2: return kWindowClassFloating;
    case 4: return kWindowClassModalDialog;
    case 8: return kWindowClassOwn;
    default: return 0;
    }
}

// The retained surface keeps what was drawn: an update only validates.
void UpdateOpenedWindow(ShellWindow window, int32_t)
{
    // Begin and end must be paired even though nothing is drawn between them; the pair is what
    // marks the pending update as served.
    BeginWindowUpdate(window);
    EndWindowUpdate(window);
}

// Fills the content with white through a painter on the window's own port. A window without a
// device context is left as it is and is not reported as drawn.
void EraseContent(WindowPtr window)
{
    StPortSetter setter(TbGetWindowPort(window));
    NativeDCRef dc = setter.DeviceContext();
    if (dc == nullptr)
        return;
    const Rect content = TbGetWindowContentRect(window);
    // The content rectangle moved to a 0,0 origin. Since left and top are 0, right and bottom are
    // also the width and height, which is what FillRectXYWH takes: content from 100,50 to 500,350
    // fills 400 by 300.
    const Rect local = {0, 0, int16_t(content.bottom - content.top), int16_t(content.right - content.left)};
    {
        // The inner block ends the painter before TbWindowDrawn runs, so its drawing is finished
        // when the window is reported as drawn.
        VPainter painter(dc, /*prepare=*/true);
        painter.SetFillColor(kWhite);
        painter.FillRectXYWH(local.left, local.top, local.right, local.bottom);
    }
    TbWindowDrawn(window);
}

// The window of argument n (the process's default window when absent):
// false when the argument names no window, *minusOne for -1.
WindowPtr WindowArgument(const CommandFrame* frame, int16_t n, bool* minusOne = nullptr)
{
    if (minusOne != nullptr)
        *minusOne = false;
    // The count is tested before IsArgOmitted, so a missing trailing argument and an explicitly
    // omitted one both mean the default window.
    if (n > frame->argumentCount || IsArgOmitted(frame, n))
        return ProcessDefaultWindow();
    const int32_t reference = GetArgLong(frame, n);
    // The flag is how a caller tells -1 from other references without a window, because
    // WindowOfReference gives null for -1 as well.
    if (reference == kNoWindowArgument && minusOne != nullptr)
        *minusOne = true;
    return WindowOfReference(reference);
}

// Listed windows: visible, neither the toolbar's nor the tip window, and
// (unless all) not of the floating kind word.
bool IsListed(WindowPtr window, bool all)
{
    return TbIsWindowVisible(window) && !sDelegate->IsUnlistedWindow(window)
        && (all || TbGetWindowKind(window) != kUnlistedWindowKind);
}

// Gathers the windows in the order of the toolbox's list. CmdFrontmostWindow takes the first
// element as the answer, so that order has to be kept.
std::vector<WindowPtr> ListedWindows(bool all)
{
    std::vector<WindowPtr> windows;
    for (WindowPtr w = TbGetWindowList(); w != nullptr; w = TbGetNextWindow(w))
        if (IsListed(w, all))
            windows.push_back(w);
    return windows;
}

// Closes a window its caller has already taken off the process's stack. The message cursor is
// reset while the window still exists.
void ClosePushedWindow(WindowPtr window)
{
    ResetMessageCursor(window);
    HideAndCloseWindow(window);
    // HideAndCloseWindow may have disposed of the window already; the test prevents a second
    // disposal.
    if (TbIsWindow(window))
        TbDisposeWindow(window);
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and put
// the edge on the other side of the screen.
int16_t Clamp16(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, -32768, 32767));
}

// Takes the edges in the language's order (left, top, right, bottom) and stores them in the order
// of Rect (top, left, bottom, right). Edges are clamped one by one and not sorted, so an inverted
// rectangle stays inverted and TbEmptyRect can recognise it.
Rect MakeBounds(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return Rect{Clamp16(top), Clamp16(left), Clamp16(bottom), Clamp16(right)};
}

} // namespace

// Without another delegate the usable area is the screen below the menu bar; the whole desktop
// starts at 0. The right and bottom edges are the screen's size in both cases.
Rect NullWindowCommandDelegate::UsableScreen(bool wholeDesktop)
{
    int16_t width = 0;
    int16_t height = 0;
    TbGetScreenSize(&width, &height);
    return Rect{wholeDesktop ? int16_t(0) : TbGetMenuBarHeight(), 0, height, width};
}

// Keeps the address and takes no ownership: the delegate must live until it is replaced or reset.
void SetWindowCommandDelegate(WindowCommandDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetWindowCommandDelegate()
{
    sDelegate = &sNullDelegate;
}

// The same lifetime rule as for SetWindowCommandDelegate holds here.
void SetExternalWindowDelegate(ExternalWindowDelegate& delegate)
{
    sExternal = &delegate;
}

void ResetExternalWindowDelegate()
{
    sExternal = &sNullExternal;
}

// --- the process's windows ---

WindowPtr WindowOfReference(int32_t reference)
{
    // References start at 1; 0 and negative values are turned away before the cast, which would
    // make large unsigned numbers of them.
    return reference > 0 ? TbWindowFromNumber(uint32_t(reference)) : nullptr;
}

// The inverse of WindowOfReference: null gives 0, so handlers can return the result of a failed
// search or opening without a test.
int32_t ReferenceOfWindow(WindowPtr window)
{
    return window != nullptr ? int32_t(TbGetWindowNumber(window)) : 0;
}

// The top of the running process's stack, or null when it has opened no window that still exists.
WindowPtr ProcessCurrentWindow()
{
    std::vector<OpenedWindow>& stack = OwnStack();
    return stack.empty() ? nullptr : TbWindowFromNumber(stack.back().number);
}

WindowPtr ProcessDefaultWindow()
{
    // The order decides which window a command without an argument acts on: the process's own top
    // window, then the window of its current form, then the current window of its window stack.
    if (WindowPtr window = ProcessCurrentWindow())
        return window;
    // The form's window is stored as an untyped pointer that can outlive the window, so TbIsWindow
    // is asked before it is handed out; the last candidate gets the same test.
    if (auto* form = static_cast<WindowPtr>(CurrentFormWindow()); form != nullptr && TbIsWindow(form))
        return form;
    auto* current = static_cast<WindowPtr>(CurrentProcessWindowStack()->currentWindow);
    return current != nullptr && TbIsWindow(current) ? current : nullptr;
}

namespace {

// The one place where windows join a process's stack. It drops the remembered form even if the
// creation then fails, so a caller that needs the form's size or title must read it first, as
// CmdOpenWindow does. The order after creation matters: the window is registered with its process
// and update handler, pushed on the stack, cleared to white, and then selected or marked as kept
// hidden. Gives null when the toolbox creates no window.
WindowPtr OpenStackedWindow(int32_t type, const Rect& bounds, int16_t layer, bool variant,
    const unsigned char* title, const unsigned char* closeMethod, bool visible)
{
    sRemembered.erase(CurrentProcessNumber());   // a chosen form's size and title serve one opening
    // The toolbox layer creates a window from its definition (the type's
    // procId) and its close box alone: it has no global creation switch,
    // no layer option and no last creation parameter to pass, so the
    // variant flag only asks for the close box here.
    const bool closeBox = variant || (closeMethod != nullptr && closeMethod[0] != 0);
    // A null title becomes an empty string literal, whose first byte 0 is also a valid empty
    // Pascal string.
    WindowPtr window = TbNewColorWindow(nullptr, bounds, title != nullptr ? title : reinterpret_cast<const unsigned char*>(""),
        visible, ProcIdOfType(type), TbInFront(), closeBox, 0);
    if (window == nullptr)
        return nullptr;
    RegisterWindow(ClassOfLayer(layer), window, CurrentProcessNumber(), /*layerDrawn=*/false);
    SetWindowUpdateHandler(window, &UpdateOpenedWindow, 0, nullptr, nullptr);
    OpenedWindow entry;
    entry.number = TbGetWindowNumber(window);
    if (closeMethod != nullptr)
        std::memcpy(entry.closeMethod, closeMethod, std::min<size_t>(closeMethod[0], 31) + 1);
    // The copy above takes the original length byte along, so it is cut afterwards: a name of 40
    // characters copies 32 bytes, and the length 40 then becomes 31. The bound of 31 keeps the
    // copy inside the 32-byte field.
    entry.closeMethod[0] = uint8_t(std::min<int>(entry.closeMethod[0], 31));
    OwnStack().push_back(entry);
    EraseContent(window);
    {
        // TbValidRect works on the current port, so the new window's port is set for this block
        // and the previous one restored at its end.
        StPortSetter setter(TbGetWindowPort(window));
        // EraseContent has just painted the area; validating it keeps the creation from leaving an
        // update for the same pixels.
        TbValidRect(Rect{0, 0, int16_t(bounds.bottom - bounds.top), int16_t(bounds.right - bounds.left)});
    }
    if (visible) {
        SelectProcessWindow(window);
    } else {
        // Shown when something is shown in it; a process shown again
        // leaves it hidden until then.
        SetWindowTableValue(window, /*keepHidden=*/true);
    }
    return window;
}

} // namespace

// Opens and selects the window. The bounds are those of the content, and closeMethod may be null;
// variant then still asks for a close box.
WindowPtr OpenProcessWindow(int32_t type, const Rect& bounds, int16_t layer, bool variant,
    const unsigned char* title, const unsigned char* closeMethod)
{
    return OpenStackedWindow(type, bounds, layer, variant, title, closeMethod, /*visible=*/true);
}

// Has no close method and no variant, so the window gets no close box. It goes on the stack like a
// visible one and is therefore the process's current window at once.
WindowPtr OpenHiddenProcessWindow(int32_t type, const Rect& bounds, int16_t layer, const unsigned char* title)
{
    return OpenStackedWindow(type, bounds, layer, /*variant=*/false, title, /*closeMethod=*/nullptr,
        /*visible=*/false);
}

// --- opening and closing ---

void CmdOpenWindow(CommandFrame* frame)
{
    // Without arguments nothing is opened: the process's top window is selected and its reference
    // returned, 0 when it has none.
    if (frame->argumentCount == 0) {
        WindowPtr current = ProcessCurrentWindow();
        if (current != nullptr)
            SelectProcessWindow(current);
        SetResultLong(frame, ReferenceOfWindow(current));
        return;
    }
    const int32_t left = GetArgLong(frame, 1);
    const int32_t top = GetArgLong(frame, 2);
    const int32_t rightArgument = GetArgLong(frame, 3);
    const int32_t bottomArgument = GetArgLong(frame, 4);
    // Type 1 is the default, so a call with just the four edges opens a modal dialog box (layer 4
    // below).
    int32_t type = 1;
    (void)GetOptionalArgLong(frame, 5, &type);   // absent: the default stays
    unsigned char title[256] = {};
    (void)GetOptionalArgPString(frame, 6, title);   // absent: the default stays
    unsigned char closeMethod[256] = {};
    (void)GetOptionalArgPString(frame, 7, closeMethod);   // absent: the default stays
    // An empty rectangle takes the size, and no title the title, of a form
    // chosen with the asterisk before.
    int32_t right = rightArgument;
    int32_t bottom = bottomArgument;
    // Must come before OpenProcessWindow, which erases the entry. A rectangle the caller did fill
    // wins over the remembered size, and a title the caller gave wins over the remembered one.
    if (const auto remembered = sRemembered.find(CurrentProcessNumber()); remembered != sRemembered.end()) {
        // With a remembered size of 400 by 300, the arguments 100, 80, 0, 0 give the content 100,
        // 80, 500, 380: left and top still come from the caller.
        if (TbEmptyRect(MakeBounds(left, top, right, bottom))) {
            if (remembered->second.width >= 0)
                right = left + remembered->second.width;
            if (remembered->second.height >= 0)
                bottom = top + remembered->second.height;
        }
        if (title[0] == 0) {
            // Builds a Pascal string from the std::string: the length goes in byte 0, and the same
            // byte then limits the copy.
            title[0] = uint8_t(std::min<size_t>(remembered->second.title.size(), kRememberedTitleMax));
            std::memcpy(title + 1, remembered->second.title.data(), title[0]);
        }
    }
    bool variant = false;
    // The sign is a flag, not part of the type: -720 asks for type 720 with a close box, and for
    // the types 2, 3 and floating it also chooses the floating layer.
    if (type < 0) {
        variant = true;
        type = -type;
    }
    // Moves 1984 to 1992 onto 720 to 728. The rest of the second range keeps its number;
    // IsFloatingType accepts both forms.
    if (type >= kTypeAltFloatingFirst && type <= kTypeAltFloatingFirst + 8)
        type -= kTypeAltFloatingShift;
    int16_t layer = 1;
    // Separates the look from the layer. Types 9, 33 and 34 borrow the looks of 5, 1 and 8 and are
    // placed in the modal layer, so type 34 is a zoomable document window that behaves as a
    // dialog. Type 32 goes to the layer of the own class.
    switch (type) {
    case 1:
    case 5: layer = 4; break;
    case 9: layer = 4; type = 5; break;
    case 32: layer = 8; break;
    case 33: layer = 4; type = 1; break;
    case 34: layer = 4; type = 8; break;
    default:
        // For these types the layer depends on the sign: type 2 goes to the document layer and -2
        // to the floating one. Remaining types stay in layer 1.
        if (type == 2 || type == 3 || IsFloatingType(type))
            layer = variant ? 2 : 1;
        break;
    }
    WindowPtr window = OpenProcessWindow(type, MakeBounds(left, top, right, bottom), layer, variant, title, closeMethod);
    // A window that could not be created gives the reference 0.
    SetResultLong(frame, ReferenceOfWindow(window));
}

void CmdCloseWindow(CommandFrame* frame)
{
    WindowPtr current = ProcessCurrentWindow();
    // Without a reference the top window closes. With one, the checks below either close a
    // plug-in's window, raise an error, or establish that the reference names the top window.
    if (frame->argumentCount >= 1 && !IsArgOmitted(frame, 1)) {
        WindowPtr named = WindowOfReference(GetArgLong(frame, 1));
        // A plug-in area's window is closed by its area; of the process's
        // own windows only the top of its stack closes by its reference.
        if (named != nullptr && named != current && sExternal->CloseIfExternal(named))
            return;
        // Reached by a reference to no window, to a window further down the stack or to one of
        // another process. Nothing is closed in these cases.
        if (named == nullptr || named != current) {
            RaiseCommandError(kErrWindowNotClosable);
            return;
        }
    }
    if (current == nullptr)
        return;
    // current came from the last entry of this same stack, so the stack is not empty here and
    // pop_back removes the window that is about to close.
    std::vector<OpenedWindow>& stack = OwnStack();
    stack.pop_back();
    // Closed after the entry is gone, so code that asks for the current window meanwhile gets the
    // one beneath instead of the dying one.
    ClosePushedWindow(current);
    // The window beneath takes over; after the last one nothing is selected.
    if (WindowPtr next = ProcessCurrentWindow())
        SelectProcessWindow(next);
}

// --- showing, hiding, drawing ---

void CmdShowWindow(CommandFrame* frame)
{
    if (WindowPtr window = WindowArgument(frame, 1)) {
        // The process layer goes first, since it keeps its own record of hidden windows; the
        // toolbox call follows just when the window is still not visible.
        ShowProcessWindow(window);
        if (!TbIsWindowVisible(window))
            TbShowWindow(window);
    }
}

void CmdHideWindow(CommandFrame* frame)
{
    if (WindowPtr window = WindowArgument(frame, 1)) {
        // Mirrors CmdShowWindow: the process layer hides the window, and the toolbox is asked
        // directly if that left it visible.
        HideProcessWindow(window);
        if (TbIsWindowVisible(window))
            TbHideWindow(window);
    }
}

void CmdRedrawWindow(CommandFrame* frame)
{
    WindowPtr window = WindowArgument(frame, 1);
    if (window == nullptr)
        return;
    // TbInvalRect takes local coordinates in the current port, so the port is set first and the
    // content rectangle moved to 0,0.
    StPortSetter setter(TbGetWindowPort(window));
    const Rect content = TbGetWindowContentRect(window);
    TbInvalRect(Rect{0, 0, int16_t(content.bottom - content.top), int16_t(content.right - content.left)});
}

void CmdEraseWindow(CommandFrame* frame)
{
    WindowPtr window = WindowArgument(frame, 1);
    if (window == nullptr)
        return;
    EraseContent(window);
    // The message cursor belongs to the process's top window; erasing another window must not move
    // it.
    if (window == ProcessCurrentWindow())
        ResetMessageCursor(window);
}

void CmdSetWindowTitle(CommandFrame* frame)
{
    // The title is argument 1 and the window argument 2, the reverse of what the other window
    // commands lead one to expect.
    WindowPtr window = WindowArgument(frame, 2);
    if (window == nullptr)
        return;
    unsigned char title[256] = {};
    GetArgPString(frame, 1, title);
    unsigned char current[256] = {};
    TbGetWindowTitle(window, current);
    // Compares the length byte and the characters together: titles of different length differ in
    // byte 0, and a longer current title is not taken for an equal one. An unchanged title is not
    // set again.
    if (std::memcmp(title, current, size_t(title[0]) + 1) != 0)
        TbSetWindowTitle(window, title);
}

void CmdGetWindowTitle(CommandFrame* frame)
{
    unsigned char title[256] = {};
    // Without a window the buffer stays zeroed and the command answers an empty string.
    if (WindowPtr window = WindowArgument(frame, 1))
        TbGetWindowTitle(window, title);
    SetResultString(frame, title);
}

void CmdDragWindow(CommandFrame*)
{
    // Looks from the front for the first visible window whose class can become active, and drags
    // just that one.
    for (WindowPtr w = TbFrontWindow(); w != nullptr; w = TbGetNextWindow(w)) {
        if (TbIsWindowVisible(w) && GetWindowKind(w) != kWindowClassNeverActive) {
            sDelegate->DragWindow(w);
            return;
        }
    }
}

void CmdMaximizeWindow(CommandFrame* frame)
{
    WindowPtr window = WindowArgument(frame, 1);
    // The zoom box is the sign that a window can be maximized. One that is already maximized is
    // left alone, so the delegate is not asked to do it twice.
    if (window != nullptr && TbHasWindowZoomBox(window) && !sDelegate->IsMaximized(window))
        sDelegate->SetMaximized(window, true);
}

void CmdRestoreWindow(CommandFrame* frame)
{
    WindowPtr window = WindowArgument(frame, 1);
    if (window != nullptr && TbHasWindowZoomBox(window) && sDelegate->IsMaximized(window))
        sDelegate->SetMaximized(window, false);
}

// --- the screen ---

void CmdEnvironmentNumber(CommandFrame* frame)
{
    // The presence of an argument asks for the whole desktop; its value is not read. The answer is
    // the area's right or bottom edge, so a menu bar that lowers the top does not shorten the
    // height.
    const Rect area = sDelegate->UsableScreen(/*wholeDesktop=*/frame->argumentCount >= 1);
    SetResultLong(frame, frame->commandNumber == kCommandScreenWidth ? area.right : area.bottom);
}

void CmdCountScreens(CommandFrame* frame)
{
    SetResultLong(frame, 1);
}

void CmdGetScreenRect(CommandFrame* frame)
{
    int16_t width = 0;
    int16_t height = 0;
    TbGetScreenSize(&width, &height);
    SetVarArgLong(frame, 1, 0);
    SetVarArgLong(frame, 2, 0);
    // The right and bottom one past the screen's last pixel, as methods
    // have always read them.
    SetVarArgLong(frame, 3, int32_t(width) + 1);
    SetVarArgLong(frame, 4, int32_t(height) + 1);
}

void CmdGetScreenDepth(CommandFrame* frame)
{
    // Both answers are constants; the screen is not asked and no further argument is read.
    SetVarArgLong(frame, 1, kScreenDepth);
    SetVarArgLong(frame, 2, 1);
}

// --- the list ---

void CmdWindowList(CommandFrame* frame)
{
    const std::vector<WindowPtr> windows = ListedWindows(/*all=*/IsArgOmitted(frame, 2));
    ValueCell array;
    ResetCell(&array);
    // True means failure here: the array may be partly built, so it is cleared and the method's
    // variable keeps its old content.
    if (PrepareNumericArrayArg(frame, 1, int32_t(windows.size()), &array)) {
        ClearValue(&array);
        return;
    }
    for (size_t i = 0; i < windows.size(); ++i)
        SetNumericArrayElement(&array, int32_t(i + 1), ReferenceOfWindow(windows[i]));
    // Stored when complete, after the loop has filled elements 1 to n; with no listed window the
    // variable becomes an empty array.
    StoreArrayToVarArg(frame, 1, &array);
}

void CmdFrontmostWindow(CommandFrame* frame)
{
    // Uses the same filter as CmdWindowList, so the answer is that list's first element, or 0 for
    // an empty list.
    const std::vector<WindowPtr> windows = ListedWindows(/*all=*/IsArgOmitted(frame, 1));
    SetResultLong(frame, windows.empty() ? 0 : ReferenceOfWindow(windows.front()));
}

void CmdNextWindow(CommandFrame* frame)
{
    WindowPtr window = WindowArgument(frame, 1);
    WindowPtr next = window != nullptr ? TbGetNextWindow(window) : nullptr;
    // Skips hidden windows and those the delegate keeps off the lists, but does not test the
    // window kind: windows that CmdWindowList leaves out without its star can be returned here.
    // The end of the list gives 0.
    while (next != nullptr && (!TbIsWindowVisible(next) || sDelegate->IsUnlistedWindow(next)))
        next = TbGetNextWindow(next);
    SetResultLong(frame, ReferenceOfWindow(next));
}

void CmdFindWindow(CommandFrame* frame)
{
    Point point;
    // Coordinates beyond 16 bits are clamped, so a far-off point stays far off instead of wrapping
    // back onto the screen.
    point.h = Clamp16(GetArgLong(frame, 1));
    point.v = Clamp16(GetArgLong(frame, 2));
    WindowPtr window = nullptr;
    const int16_t part = TbFindWindow(point, &window);
    // The part code is stored when a third variable was given; a point over no window still stores
    // it, and the command then returns 0.
    if (frame->argumentCount >= 3)
        SetVarArgLong(frame, 3, part);
    SetResultLong(frame, ReferenceOfWindow(window));
}

// --- one window ---

void CmdGetWindowRect(CommandFrame* frame)
{
    bool frameArea = false;
    // The four variables come first, so the window is argument 5. A reference to no window other
    // than -1 returns without touching the variables.
    WindowPtr window = WindowArgument(frame, 5, &frameArea);
    Rect r;
    // A window's content rectangle in global coordinates is already where
    // the frame's client area places it, title bar offset included: the
    // rectangle a method opened the window with reads back unchanged.
    if (frameArea)
        r = sDelegate->UsableScreen(/*wholeDesktop=*/true);
    else if (window != nullptr)
        r = TbGetWindowContentRect(window);
    else
        return;
    SetVarArgLong(frame, 1, r.left);
    SetVarArgLong(frame, 2, r.top);
    SetVarArgLong(frame, 3, r.right);
    SetVarArgLong(frame, 4, r.bottom);
}

void CmdSetWindowRect(CommandFrame* frame)
{
    WindowPtr window = WindowArgument(frame, 5);
    if (window == nullptr)
        return;
    // Read in the order left, top, right, bottom and clamped, like the bounds of a new window.
    const Rect wanted = MakeBounds(GetArgLong(frame, 1), GetArgLong(frame, 2), GetArgLong(frame, 3), GetArgLong(frame, 4));
    const Rect current = TbGetWindowContentRect(window);
    // The edges are subtracted as int, and an inverted rectangle gives 0 instead of a negative
    // size: right 100 with left 300 makes the width 0.
    const int16_t width = int16_t(std::max(0, wanted.right - wanted.left));
    const int16_t height = int16_t(std::max(0, wanted.bottom - wanted.top));
    // The old rectangle is kept in current and compared with the new one, so an unchanged size or
    // position costs no toolbox call and no form notice.
    const bool resized = width != current.right - current.left || height != current.bottom - current.top;
    const bool moved = wanted.left != current.left || wanted.top != current.top;
    // A visible window of the own class is hidden while it changes, so the step between the move
    // and the resize is not seen. It is shown again below just when it was hidden here.
    const bool hideMeanwhile = (resized || moved) && TbIsWindowVisible(window) && GetWindowKind(window) == kWindowClassOwn;
    if (hideMeanwhile)
        TbHideWindow(window);
    if (moved)
        TbMoveWindow(window, wanted.left, wanted.top, /*front=*/false);
    if (resized)
        TbSizeWindow(window, width, height, /*update=*/true);
    if (hideMeanwhile)
        TbShowWindow(window);
    // Runs even when the rectangle is unchanged: the command also selects the window.
    SelectProcessWindow(window);
    // Comes last, so the delegate finds the window at its new size, and is given the old one to
    // work out the difference.
    if (resized)
        sDelegate->FormWindowResized(window, current.right - current.left, current.bottom - current.top);
}

void CmdWindowKind(CommandFrame* frame)
{
    WindowPtr window = WindowArgument(frame, 1);
    int32_t kind = kLanguageWindowNone;
    // Asked before the class, since a plug-in's window is reported as external whatever its class
    // in the window table.
    if (window != nullptr && sExternal->IsExternal(window)) {
        kind = kLanguageWindowExternal;
    } else if (window != nullptr) {
        // Folds the window table's classes into the language's kinds: 2 and 3 are floating, 4 to 6
        // modal. Classes without a case answer the same as no window.
        switch (GetWindowKind(window)) {
        case 1: kind = kLanguageWindowDocument; break;
        case 2:
        case 3: kind = kLanguageWindowFloating; break;
        case 4:
        case 5:
        case 6: kind = kLanguageWindowModal; break;
        default: kind = kLanguageWindowNone; break;
        }
    }
    SetResultLong(frame, kind);
}

void CmdFrontmostProcess(CommandFrame* frame)
{
    // Without an argument the first visible window that does not float;
    // with one the frontmost document window. Window classes 2 and 3 float.
    constexpr int16_t kFloatingKind = 3;
    // Class 1, the one CmdWindowKind reports as a document. The argument's presence selects this
    // test; its value is not read.
    constexpr int16_t kDocumentKind = 1;
    const bool documentsOnly = frame->argumentCount >= 1;
    for (WindowPtr w = TbGetWindowList(); w != nullptr; w = TbGetNextWindow(w)) {
        if (!TbIsWindowVisible(w) || sDelegate->IsUnlistedWindow(w))
            continue;
        const int16_t kind = GetWindowKind(w);
        // The second branch rejects 3 and 3 - 1 = 2, the two floating classes, and accepts the
        // others, modal windows included.
        if (documentsOnly ? kind == kDocumentKind : (kind != kFloatingKind && kind != kFloatingKind - 1)) {
            SetResultLong(frame, GetWindowProcess(w));
            return;
        }
    }
    SetResultLong(frame, 0);
}

void CmdWindowProcess(CommandFrame* frame)
{
    WindowPtr window = WindowArgument(frame, 1);
    SetResultLong(frame, window != nullptr ? GetWindowProcess(window) : 0);
}

// --- forms ---

namespace {

// Covers the three cell types that hold a string. CmdSetFormSize uses it to tell its call with an
// object name from the one with two numbers.
bool IsStringCellType(uint8_t type)
{
    return type == kCellText || type == kCellFixedString || type == kCellString;
}

// The table of an optional first table argument (else the method's), with
// the argument after it in *next; 0 when there is none.
int16_t FormTable(const CommandFrame* frame, int16_t* next)
{
    // On return *next is the position of the form name: 2 when a table was given and 1 when the
    // method's own table is used.
    return OptionalTableArgument(frame, next);
}

} // namespace

void CmdFormProperties(CommandFrame* frame)
{
    if (frame->argumentCount < 2)
        return;
    int16_t next = 1;
    const int16_t table = FormTable(frame, &next);
    if (table == 0 || LastLanguageError != 0)
        return;
    std::string name = ArgPStringText(frame, next);
    if (name.size() > size_t(kFormNameLimit))
        name.resize(size_t(kFormNameLimit));
    FormWindowInfo info;
    // A form that cannot be read leaves the caller's variables as they were.
    if (!sDelegate->ReadFormWindow(table, name, &info))
        return;
    // Results start right after the form name. With a table given, next is 2, so the width is
    // argument 3, the height 4 and the title 8; without a table they move down by one.
    const int16_t first = int16_t(next + 1);
    SetVarArgLong(frame, first, info.width);
    SetVarArgLong(frame, int16_t(first + 1), info.height);
    // The later results are optional from the right: each is stored when the call is long enough
    // to hold its variable.
    if (frame->argumentCount >= first + 2)
        SetVarArgLong(frame, int16_t(first + 2), info.pages);
    if (frame->argumentCount >= first + 3)
        SetVarArgBool(frame, int16_t(first + 3), info.fixedWidth ? 1 : 0);
    if (frame->argumentCount >= first + 4)
        SetVarArgBool(frame, int16_t(first + 4), info.fixedHeight ? 1 : 0);
    if (frame->argumentCount >= first + 5) {
        unsigned char title[256];
        // A Pascal string holds 255 characters; without the cut the length byte would wrap, and
        // 260 would become 4.
        title[0] = uint8_t(std::min<size_t>(info.title.size(), 255));
        std::memcpy(title + 1, info.title.data(), title[0]);
        SetVarArgString(frame, int16_t(first + 5), title);
    }
}

void RememberFormWindow(int16_t table, const std::string& form)
{
    FormWindowInfo info;
    // An unreadable form leaves what the process remembered before, if anything, in force.
    if (!sDelegate->ReadFormWindow(table, form, &info))
        return;
    // Overwrites an earlier choice, so the last form chosen before an opening decides.
    RememberedForm& remembered = sRemembered[CurrentProcessNumber()];
    remembered.width = info.width;
    remembered.height = info.height;
    remembered.title = info.title.substr(0, kRememberedTitleMax);
}

void CmdOpenFormWindow(CommandFrame* frame)
{
    // Set before the checks, so every early return below leaves the reference 0 as the result.
    SetResultLong(frame, 0);
    int16_t next = 1;
    const int16_t table = FormTable(frame, &next);
    if (table == 0 || LastLanguageError != 0 || next > frame->argumentCount)
        return;
    std::string name = ArgPStringText(frame, next);
    if (name.size() > size_t(kFormNameLimit))
        name.resize(size_t(kFormNameLimit));
    FormWindowInfo info;
    if (!sDelegate->ReadFormWindow(table, name, &info))
        return;
    // The limit of 80 also keeps the length within the single length byte written further down.
    if (info.title.size() > size_t(kFormTitleLimit))
        info.title.resize(size_t(kFormTitleLimit));
    // One free dimension is enough to make the window resizable.
    const bool resizable = !info.fixedWidth || !info.fixedHeight;
    int32_t type = 8;
    // The sign is dropped here, unlike in CmdOpenWindow: the close box is decided by the type
    // alone.
    if (next + 1 <= frame->argumentCount && !IsArgOmitted(frame, int16_t(next + 1)))
        type = std::abs(GetArgLong(frame, int16_t(next + 1)));
    int16_t layer = 0;
    bool variant = false;
    // Chooses look and layer from the wanted type and from whether the form can be resized. Layer
    // 0 leaves the class to the window definition. A resizable form of type 5 becomes a type 8
    // window in the modal layer, and a resizable 33 or 34 takes type 0, the plain document look.
    // Types without a case become 8 when resizable, otherwise 4.
    switch (type) {
    case 1: break;
    case 5:
        if (resizable) {
            type = 8;
            layer = 4;
        }
        break;
    case 32: layer = 8; break;
    case 33:
    case 34:
        type = resizable ? 0 : 1;
        layer = 4;
        break;
    case 720:
    case 1984:
        variant = true;
        // Both numbers are floating types and get the same window definition from ProcIdOfType.
        type = resizable ? kTypeResizableFloating : kTypeAltFloatingFirst;
        break;
    default: type = resizable ? 8 : 4; break;
    }
    // A star among the positions keeps the position of the user's last
    // window of the form, which nothing stores here: the window is centred.
    auto position = [&](int16_t n, int32_t fallback) {
        if (n > frame->argumentCount || IsArgOmitted(frame, n))
            return fallback;
        return GetArgLong(frame, n);
    };
    const int32_t horizontal = position(int16_t(next + 2), kPlaceCentre);
    const int32_t vertical = position(int16_t(next + 3), kPlaceMiddle);
    // Positions are worked out within the area below the menu bar, not on the whole desktop.
    const Rect screen = sDelegate->UsableScreen(/*wholeDesktop=*/false);
    const int32_t screenWidth = screen.right - screen.left;
    const int32_t screenHeight = screen.bottom - screen.top;
    int32_t left = 0;
    switch (horizontal) {
    // On a screen from 0 to 1024, a form 400 wide gets left 0 + 512 - 200 = 312. Placed right it
    // would get 1024 - 400 - 4 = 620.
    case kPlaceCentre: left = screen.left + screenWidth / 2 - info.width / 2; break;
    case kPlaceLeft: left = screen.left + kScreenMargin; break;
    case kPlaceRight: left = screen.right - info.width - kScreenMargin; break;
    default: left = horizontal; break;
    }
    int32_t top = 0;
    switch (vertical) {
    // The bounds describe the content, and the title bar lies above it, so its height is added to
    // keep the bar on the screen. The bottom placement needs no such term.
    case kPlaceTop: top = screen.top + kScreenMargin + kTbTitleBarHeight; break;
    case kPlaceBottom: top = screen.bottom - kScreenMargin - info.height; break;
    case kPlaceMiddle: top = screen.top + screenHeight / 2 - info.height / 2; break;
    default: top = vertical; break;
    }
    unsigned char title[256];
    title[0] = uint8_t(info.title.size());
    std::memcpy(title + 1, info.title.data(), title[0]);
    // The variant flag asks for the close box, which thus goes to every type but 32. The form's
    // process gets no close method, hence the null.
    WindowPtr window = OpenProcessWindow(type, MakeBounds(left, top, left + info.width, top + info.height), layer,
        variant || type != 32, title, nullptr);
    SetResultLong(frame, ReferenceOfWindow(window));
}

void CmdCurrentFormWindow(CommandFrame* frame)
{
    auto* window = static_cast<WindowPtr>(CurrentFormWindow());
    // The stored pointer may name a window that has since been disposed of; TbIsWindow turns that
    // case into 0.
    SetResultLong(frame, window != nullptr && TbIsWindow(window) ? ReferenceOfWindow(window) : 0);
}

void CmdResizeFormWindow(CommandFrame* frame)
{
    FormSizeRules rules;
    auto* window = static_cast<WindowPtr>(CurrentFormWindow());
    if (window == nullptr || !TbIsWindow(window) || !sDelegate->CurrentFormSizeRules(&rules))
        return;
    const Rect content = TbGetWindowContentRect(window);
    const int32_t width = content.right - content.left;
    const int32_t height = content.bottom - content.top;
    // The arguments are changes, not sizes. A width of 400 with a change of 200 and limits 300 to
    // 500 becomes 500. The max around the upper limit is required because std::clamp is undefined
    // when the limits cross; with a minimum of 300 and a maximum of 200 the result is 300.
    const int32_t newWidth = std::clamp(width + GetArgLong(frame, 1), rules.minWidth, std::max(rules.minWidth, rules.maxWidth));
    const int32_t newHeight = std::clamp(height + GetArgLong(frame, 2), rules.minHeight, std::max(rules.minHeight, rules.maxHeight));
    // Tested after clamping, so a change the limits swallow entirely does no work.
    if (newWidth == width && newHeight == height)
        return;
    TbSizeWindow(window, int16_t(newWidth), int16_t(newHeight), /*update=*/false);
    // Needs the size from before the resize, which is why width and height are kept apart from the
    // new values.
    sDelegate->FormWindowResized(window, width, height);
}

void CmdSetFormSize(CommandFrame* frame)
{
    FormSizeRules rules;
    // The current rules are read, changed and applied as a whole, so fields this command does not
    // set, such as the limits, survive.
    if (!sDelegate->CurrentFormSizeRules(&rules))
        return;
    const ValueCell* first = ArgValue(frame, 1);
    const bool named = first != nullptr && IsStringCellType(CellType(first));
    // Two call shapes share the command: an object name with two margins, or two numbers with an
    // optional star. The first argument's cell type decides.
    if (named) {
        const std::string name = ArgPStringText(frame, 1);
        const int32_t right = GetArgLong(frame, 2);
        const int32_t bottom = GetArgLong(frame, 3);
        // Names are limited to 31 characters and both margins to 0 through kFormSizeLimit.
        // Checking before the assignments means an error changes no rule.
        if (name.empty() || name.size() > 31 || right < 0 || right > kFormSizeLimit || bottom < 0
            || bottom > kFormSizeLimit) {
            RaiseCommandError(kErrFormSizeOutOfRange);
            return;
        }
        rules.objectName = name;
        // A negative value in the rules marks a margin instead of a size: a margin of 20 is stored
        // as -20.
        rules.width = -right;
        rules.height = -bottom;
    } else {
        const int32_t width = GetArgLong(frame, 1);
        const int32_t height = GetArgLong(frame, 2);
        if (width < 0 || width > kFormSizeLimit || height < 0 || height > kFormSizeLimit) {
            RaiseCommandError(kErrFormSizeOutOfRange);
            return;
        }
        const bool margins = IsArgOmitted(frame, 3);
        // The star makes the two numbers margins, stored with the same negative sign as above;
        // without it they are the size itself.
        rules.width = margins ? -width : width;
        rules.height = margins ? -height : height;
        // A name left by an earlier call would tie the new size to that object.
        rules.objectName.clear();
    }
    // Without a form there is nothing to size.
    (void)sDelegate->ApplyFormSizeRules(rules);
}

void CmdSetFormResizing(CommandFrame* frame)
{
    FormSizeRules rules;
    if (!sDelegate->CurrentFormSizeRules(&rules))
        return;
    const bool horizontal = frame->commandNumber == kCommandSetFormHorizontalResizing;
    const ValueCell* flag = ArgValue(frame, 1);
    // A missing flag counts as false and fixes the dimension.
    const bool resizable = flag != nullptr && GetArgLong(frame, 1) != 0;
    // Seeded with the current limits, so an argument that is absent leaves its limit unchanged.
    int32_t minimum = horizontal ? rules.minWidth : rules.minHeight;
    int32_t maximum = horizontal ? rules.maxWidth : rules.maxHeight;
    const bool hasMinimum = GetOptionalArgLong(frame, 2, &minimum);
    const bool hasMaximum = GetOptionalArgLong(frame, 3, &maximum);
    // Just the limits that were given are checked, and against the range, not against one another;
    // CmdResizeFormWindow copes with a minimum above the maximum.
    if ((hasMinimum && (minimum < 0 || minimum > kFormSizeLimit))
        || (hasMaximum && (maximum < 0 || maximum > kFormSizeLimit))) {
        RaiseCommandError(kErrFormSizeOutOfRange);
        return;
    }
    // The command number decides which dimension changes; the other one goes back to the delegate
    // as it was read.
    if (horizontal) {
        rules.fixedWidth = !resizable;
        rules.minWidth = minimum;
        rules.maxWidth = maximum;
    } else {
        rules.fixedHeight = !resizable;
        rules.minHeight = minimum;
        rules.maxHeight = maximum;
    }
    // Without a form there is nothing to size.
    (void)sDelegate->ApplyFormSizeRules(rules);
}

// Structures of the old formats (14 and below) took the look for every
// window; the rule that the newer formats keep their own looks is not
// followed here: every structure this program opens is of the newer format,
// and the command would never act.
void CmdSetPlatformLook(CommandFrame* frame)
{
    const int32_t argument = GetArgLong(frame, 1);
    if (LastLanguageError != 0)
        return;
    // Arguments from 0 up are shifted by one and -1 stays: 0 asks for look 1, 2 for look 3. Look 0
    // therefore cannot be asked for.
    const int32_t look = argument >= 0 ? argument + 1 : argument;
    // Values outside the range are ignored without an error, and so is the look already in force.
    if (look < -1 || look > kLastChosenLook || look == sDelegate->PlatformLook())
        return;
    sDelegate->ApplyPlatformLook(int16_t(look));
}

// The names of the methods the formula editor lets a restricted user take,
// from a text array (805) and back into one (908): the enabler keeps them
// as a 16-bit count followed by the names as Pascal strings.
void CmdSetEnablerNames(CommandFrame* frame)
{
    const int32_t count = GetStringArrayArgCount(frame, 1);
    // A negative count means there is no usable array; the enabler keeps its present list. An
    // empty array goes on and stores a list of 0 names.
    if (count < 0)
        return;
    // Two bytes are reserved for the count, which is known after the loop. The names "Ab" and "C"
    // give 2 + 3 + 2 = 7 bytes.
    std::vector<unsigned char> list(2, 0);
    int16_t kept = 0;
    // Stops at the largest number the 16-bit count can hold; names beyond it are dropped.
    for (int32_t i = 1; i <= count && kept < INT16_MAX; ++i, ++kept) {
        unsigned char name[256] = {0};
        GetScratchArrayString(i, name);
        list.insert(list.end(), name, name + name[0] + 1);
    }
    std::memcpy(list.data(), &kept, sizeof kept);
    Handle handle = TbNewHandle(static_cast<int32_t>(list.size()));
    // The enabler has not been touched yet, so a shortage of memory leaves the earlier list in
    // force.
    if (handle == nullptr) {
        ReportRuntimeError(kErrArgArrayMemory, kTbMemFullErr);
        return;
    }
    std::memcpy(*handle, list.data(), list.size());
    // The handle is passed on and not disposed of here.
    GetCommandEnabler()->SetAllowedMethods(handle);
}

void CmdEnablerNames(CommandFrame* frame)
{
    // The names are copied out before the array calls. Those may allocate memory, which can move
    // the handle's block and would leave a pointer into it dangling.
    std::vector<std::vector<unsigned char>> names;
    if (const Handle list = GetCommandEnabler()->AllowedMethods(); list != nullptr && *list != nullptr) {
        const int32_t size = TbGetHandleSize(list);
        const auto* bytes = reinterpret_cast<const unsigned char*>(*list);
        int16_t count = 0;
        if (size >= 2)
            std::memcpy(&count, bytes, sizeof count);
        // Stops at the stored count or at the first name that does not lie wholly inside the
        // block, so a count larger than the data reads nothing past the end. In the step,
        // bytes[at] is the length of the name just taken, and the 1 is its length byte.
        for (int32_t at = 2, i = 0; i < count && at < size && at + bytes[at] < size; ++i, at += bytes[at] + 1)
            names.emplace_back(bytes + at, bytes + at + bytes[at] + 1);
    }
    PrepareStringArrayArg(frame, 1, static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        SetScratchArrayString(static_cast<int32_t>(i + 1), names[i].data());
    // Names go into the scratch array first, elements counted from 1, and reach the method's
    // variable here in one piece.
    StoreScratchArrayToVarArg(frame, 1);
}

void RegisterWindowCommands()
{
    struct Entry {
        int16_t command;
        CommandHandler handler;
    };
    // Two handlers appear twice, for the screen's width and height and for horizontal and vertical
    // resizing; they read frame->commandNumber to tell the calls apart, so a new number for them
    // needs a look at that test.
    static constexpr Entry kEntries[] = {
        {kCommandOpenWindow, CmdOpenWindow},
        {kCommandCloseWindow, CmdCloseWindow},
        {kCommandEraseWindow, CmdEraseWindow},
        {kCommandScreenWidth, CmdEnvironmentNumber},
        {kCommandScreenHeight, CmdEnvironmentNumber},
        {kCommandSetWindowTitle, CmdSetWindowTitle},
        {kCommandShowWindow, CmdShowWindow},
        {kCommandHideWindow, CmdHideWindow},
        {kCommandCountScreens, CmdCountScreens},
        {kCommandGetScreenRect, CmdGetScreenRect},
        {kCommandGetScreenDepth, CmdGetScreenDepth},
        {kCommandWindowList, CmdWindowList},
        {kCommandGetWindowRect, CmdGetWindowRect},
        {kCommandSetWindowRect, CmdSetWindowRect},
        {kCommandWindowKind, CmdWindowKind},
        {kCommandWindowProcess, CmdWindowProcess},
        {kCommandFrontmostProcess, CmdFrontmostProcess},
        {kCommandFrontmostWindow, CmdFrontmostWindow},
        {kCommandNextWindow, CmdNextWindow},
        {kCommandFindWindow, CmdFindWindow},
        {kCommandWindowTitle, CmdGetWindowTitle},
        {kCommandDragWindow, CmdDragWindow},
        {kCommandMaximizeWindow, CmdMaximizeWindow},
        {kCommandRestoreWindow, CmdRestoreWindow},
        {kCommandRedrawWindow, CmdRedrawWindow},
        {kCommandFormProperties, CmdFormProperties},
        {kCommandOpenFormWindow, CmdOpenFormWindow},
        {kCommandCurrentFormWindow, CmdCurrentFormWindow},
        {kCommandResizeFormWindow, CmdResizeFormWindow},
        {kCommandSetFormSize, CmdSetFormSize},
        {kCommandSetFormHorizontalResizing, CmdSetFormResizing},
        {kCommandSetFormVerticalResizing, CmdSetFormResizing},
        {kCommandSetPlatformLook, CmdSetPlatformLook},
        {kCommandSetEnablerNames, CmdSetEnablerNames},
        {kCommandEnablerNames, CmdEnablerNames},
    };
    for (const Entry& entry : kEntries)
        RegisterCommand(entry.command, entry.handler);
    // The message commands share the current window and its message cursor with these handlers,
    // and are registered along with them.
    RegisterMessageCommands();
}
