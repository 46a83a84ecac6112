// The event posting, mouse, cursor and key commands.
#include "language/commands/EventCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/ProcessWindowStack.h"

#include "process/ProcessControl.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/WindowActivation.h"
#include "process/WindowTable.h"

#include "framework/util/WindowMenuHelpers.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindows.h"

namespace {

// Fourteen command numbers lead to twelve handlers: 545 and 563 share one, and so do 546 and 562.
constexpr int16_t kCommandPostKey = 465;
constexpr int16_t kCommandPostClick = 466;
constexpr int16_t kCommandPostEvent = 467;
constexpr int16_t kCommandGetMouse = 468;
constexpr int16_t kCommandSetCursor = 469;
constexpr int16_t kCommandShiftDown = 543;
constexpr int16_t kCommandControlDown = 544;
constexpr int16_t kCommandOptionDown = 545;
constexpr int16_t kCommandCommandDown = 546;
constexpr int16_t kCommandCapsLockDown = 547;
constexpr int16_t kCommandCommandKeyDown = 562;
constexpr int16_t kCommandAltDown = 563;
constexpr int16_t kCommandContextualClick = 712;
constexpr int16_t kCommandRightClick = 713;

// Held in the low byte of a key message, this value says that the byte above it carries a key code
// instead of plain text.
constexpr uint32_t kFunctionKeyCharacter = 16;
constexpr uint32_t kKeyCodeShift = 256;

// The posting commands all end here. The queue's result is discarded, so the calling method gets
// no sign that an event was lost.
void Post(const TbEventRecord& record, int16_t process)
{
    (void)QueueProcessEvent(record, process);   // a process that is gone drops it
}

// Stamps the event with the tick count of the moment of posting. CmdPostEvent fills its record
// itself because its caller supplies the time.
TbEventRecord NewEvent(int16_t kind, uint32_t message, Point where, uint16_t modifiers)
{
    TbEventRecord record{};
    record.what = kind;
    record.message = message;
    record.when = TbTickCount();
    record.where = where;
    record.modifiers = modifiers;
    return record;
}

// Argument n as a 16-bit value, as the event record's fields take it.
int16_t ArgShort(const CommandFrame* frame, int16_t n)
{
    // The cast keeps the low 16 bits, so 65537 arrives as 1.
    return int16_t(GetArgLong(frame, n));
}

// --- posting ---

void CmdPostKey(CommandFrame* frame)
{
    int32_t modifiers = 0;
    (void)GetOptionalArgLong(frame, 2, &modifiers);   // none: no modifier
    // The record is built before the target is chosen, because the search below may need it to
    // find the event's window.
    const TbEventRecord record = NewEvent(kTbKeyDownEvent, KeyMessageOfCharacter(GetArgLong(frame, 1)),
        Point{0, 0}, uint16_t(modifiers));
    int32_t process = 0;
    // Without a process argument the target is the first nonzero of three: the active process, the
    // owner of the event's window, the process running this command.
    if (!GetOptionalArgLong(frame, 3, &process)) {
        process = GetActiveProcess();
        if (process == 0)
            process = GetWindowProcess(GetEventWindow(record));
        if (process == 0)
            process = CurrentProcessNumber();
    }
    Post(record, int16_t(process));
}

// The window under a global point; null when none.
WindowPtr WindowAt(Point where)
{
    WindowPtr window = nullptr;
    (void)TbFindWindow(where, &window);   // no window there leaves it null
    return window;
}

// The local point of a window's port in global coordinates.
Point GlobalOf(WindowPtr window, Point local)
{
    // TbLocalToGlobal converts from the current port, so the window's port is made current for the
    // call. The caller's port must come back afterwards, or its later drawing would land in this
    // window.
    GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    TbLocalToGlobal(&local);
    TbSetPort(saved);
    return local;
}

// The first visible window of the window list that belongs to the process.
WindowPtr FirstVisibleWindowOf(int16_t process)
{
    // The window list runs front to back, so the match is the process's frontmost visible window.
    for (WindowPtr window = TbFrontWindow(); window != nullptr; window = TbGetNextWindow(window))
        if (TbIsWindowVisible(window) && GetWindowProcess(window) == process)
            return window;
    return nullptr;
}

// The argument count picks how the point is read and who receives the click. Whichever form is
// used, a point that fails its window test ends the command with nothing posted and no error
// raised.
void CmdPostClick(CommandFrame* frame)
{
    // Point takes the vertical part first, while the command takes the horizontal one first:
    // arguments 30 and 80 give h 30 and v 80.
    const Point point{ArgShort(frame, 2), ArgShort(frame, 1)};
    Point global = point;
    int16_t process = 0;
    if (frame->argumentCount == 2) {
        // Local to the current form's window, for the current process.
        auto* window = static_cast<WindowPtr>(CurrentFormWindow());
        if (window == nullptr)
            return;
        global = GlobalOf(window, point);
        // The converted point may lie outside the window or under another one that covers it. The
        // click is then dropped, not given to a different window.
        if (WindowAt(global) != window)
            return;
        process = CurrentProcessNumber();
    } else if (frame->argumentCount == 3 && IsArgOmitted(frame, 3)) {
        // Global, for the owner of the window under it.
        WindowPtr window = WindowAt(global);
        if (window == nullptr)
            return;
        process = GetWindowProcess(window);
    } else if (frame->argumentCount == 3) {
        // Local to the process's first visible window.
        process = ArgShort(frame, 3);
        WindowPtr window = FirstVisibleWindowOf(process);
        if (window == nullptr)
            return;
        global = GlobalOf(window, point);
        if (WindowAt(global) != window)
            return;
    } else {
        // Global, and the window under it must be the process's.
        process = ArgShort(frame, 3);
        WindowPtr window = WindowAt(global);
        // The null test has to come first, as the owner is asked only of a window that was found.
        if (window == nullptr || GetWindowProcess(window) != process)
            return;
    }
    Post(NewEvent(kTbMouseDownEvent, 0, global, 0), process);
}

void CmdPostEvent(CommandFrame* frame)
{
    const int16_t kind = ArgShort(frame, 1);
    const int32_t message = GetArgLong(frame, 2);
    TbEventRecord record{};
    record.what = kind;
    // A key-down keeps just the low byte of its message, so 0x0341 is posted as 0x41 and the
    // negative key-code form never arises here. Other kinds carry the message whole.
    record.message = kind == kTbKeyDownEvent ? KeyMessageOfCharacter(message & 0xFF) : uint32_t(message);
    record.when = uint32_t(GetArgLong(frame, 3));
    record.where = Point{ArgShort(frame, 5), ArgShort(frame, 4)};
    record.modifiers = uint16_t(GetArgLong(frame, 6));
    int32_t process = 0;
    // Unlike CmdPostKey, this goes straight to the running process without looking for the active
    // one.
    if (!GetOptionalArgLong(frame, 7, &process))
        process = CurrentProcessNumber();
    Post(record, int16_t(process));
}

// --- the mouse and the cursor ---

void CmdGetMouse(CommandFrame* frame)
{
    Point where{0, 0};
    TbGetMouse(&where);
    // The mouse is read in the current port's local coordinates. They stay local when a fourth
    // argument is present, whatever its value, and become global when it is left out.
    if (IsArgOmitted(frame, 4))
        TbLocalToGlobal(&where);
    SetVarArgLong(frame, 1, where.h);
    SetVarArgLong(frame, 2, where.v);
    SetVarArgLong(frame, 3, MouseButtonState());
}

void CmdSetCursor(CommandFrame* frame)
{
    int32_t id = 0;
    (void)GetOptionalArgLong(frame, 1, &id);   // none: the arrow
    // The cursor is the front window's: another active window under the
    // mouse keeps its own.
    if (id == 0) {
        SetCursorForWindow(nullptr, TbFrontWindow());
        return;
    }
    // An id with no cursor resource leaves the present cursor as it is.
    if (Handle cursor = TbGetCursor(int16_t(id)); cursor != nullptr)
        SetCursorForWindow(cursor, TbFrontWindow());
}

// --- keys and clicks ---

bool KeyMapBit(int32_t byte, uint8_t bit)
{
    // Takes a new snapshot of the keyboard on every call, so the answer is the key's state now,
    // not when the event being handled occurred.
    TbKeyMap keys{};
    TbGetKeys(&keys);
    return (keys.bytes[byte] & bit) != 0;
}

void CmdShiftDown(CommandFrame* frame)
{
    SetResultBooleanValue(frame, KeyMapBit(kTbKeyMapModifierByte, kTbKeyMapShiftBit));
}

void CmdControlDown(CommandFrame* frame)
{
    SetResultBooleanValue(frame, KeyMapBit(kTbKeyMapModifierByte, kTbKeyMapControlBit));
}

// Answers for both the Option and the Alt command number, from the same key bit.
void CmdOptionDown(CommandFrame* frame)
{
    SetResultBooleanValue(frame, KeyMapBit(kTbKeyMapModifierByte, kTbKeyMapOptionBit));
}

void CmdCommandDown(CommandFrame* frame)
{
    SetResultBooleanValue(frame, KeyMapBit(kTbKeyMapCommandByte, kTbKeyMapCommandBit));
}

void CmdCapsLockOn(CommandFrame* frame)
{
    // Tests the toggle, not whether the key is held: Caps Lock stays on after the key is released.
    SetResultBooleanValue(frame, TbIsKeyToggled(kTbVirtualKeyCapsLock));
}

void CmdContextualClick(CommandFrame* frame)
{
    // Reads a flag kept for the click, not the mouse button itself, so the answer doesn't depend
    // on the button still being down.
    SetResultBooleanValue(frame, ContextualClickFlags[0] != 0);
}

void CmdRightClick(CommandFrame* frame)
{
    SetResultBooleanValue(frame, ContextualClickFlags[1] != 0);
}

} // namespace

uint32_t KeyMessageOfCharacter(int32_t character)
{
    // For -5 the result is 5 * 256 + 16 = 1296: key code 5 in the second byte, 16 in the low one.
    // The event watcher's DescribeEvent undoes this and reports -5. A character such as 65 passes
    // unchanged, and 321 is cut to 65.
    if (character < 0)
        return uint32_t(-character) * kKeyCodeShift + kFunctionKeyCharacter;
    return uint32_t(character) & 0xFFu;
}

void RegisterEventCommands()
{
    // A new command needs its number above and a row here; without the row its handler is never
    // registered.
    const struct {
        int16_t command;
        CommandHandler handler;
    } handlers[] = {
        {kCommandPostKey, CmdPostKey},
        {kCommandPostClick, CmdPostClick},
        {kCommandPostEvent, CmdPostEvent},
        {kCommandGetMouse, CmdGetMouse},
        {kCommandSetCursor, CmdSetCursor},
        {kCommandShiftDown, CmdShiftDown},
        {kCommandControlDown, CmdControlDown},
        {kCommandOptionDown, CmdOptionDown},
        {kCommandAltDown, CmdOptionDown},
        {kCommandCommandDown, CmdCommandDown},
        {kCommandCommandKeyDown, CmdCommandDown},
        {kCommandCapsLockDown, CmdCapsLockOn},
        {kCommandContextualClick, CmdContextualClick},
        {kCommandRightClick, CmdRightClick},
    };
    for (const auto& entry : handlers)
        RegisterCommand(entry.command, entry.handler);
}
