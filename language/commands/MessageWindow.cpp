// The message window's text and cursor.
#include "language/commands/MessageWindow.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/WindowCommands.h"

#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"
#include "process/StPortSetter.h"
#include "process/WindowActivation.h"
#include "process/WindowTable.h"

#include "framework/ui/DrawingHelpers.h"
#include "framework/graphics/VPainter.h"
#include "framework/core/VStr.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Draws message text and keeps the pixel cursor it starts from, one per process. Show message
// hands its text to WriteMessage when the process has a current window, otherwise to
// DrawMessageBox, which neither reads nor moves a cursor. Go to message position sets the place
// from which the next WriteMessage goes on. The cursor functions and WriteMessage reach the shared
// table through CursorOf, and measuring and drawing both set the font with UseMessageFont, so that
// cells and text agree in size.
constexpr unsigned char kReturn = 13;
constexpr int16_t kMessageFontSize = 12;
constexpr uint32_t kMessageText = 0x000000;
constexpr uint32_t kMessageBack = 0xFFFFFF;
constexpr uint32_t kMessageShadow = 0x000000;

// The cursor of one process: the window it was written in and its place.
struct MessageCursor {
    uint32_t window = 0;
    // Pixels from the content's top left; y is the top of the text line, so drawing adds the
    // font's ascent to reach the baseline.
    int32_t x = 0;
    int32_t y = 0;
};
std::unordered_map<int16_t, MessageCursor> sCursors;

// The entry belongs to the running process, whoever owns the window. Only one place is remembered:
// writing in window 5, then 7, then 5 again starts at 0, 0. Merely reading the cursor for another
// window therefore resets it too. The reference stays valid while other entries are added, as
// unordered_map never moves its elements.
MessageCursor& CursorOf(WindowPtr window)
{
    MessageCursor& cursor = sCursors[CurrentProcessNumber()];
    const uint32_t number = TbGetWindowNumber(window);
    if (cursor.window != number)
        cursor = MessageCursor{number, 0, 0};
    return cursor;
}

// The message font: the application font, 12 points, plain, black.
void UseMessageFont(VPainter& painter)
{
    VStr<255> name;
    // The first byte is the Pascal length, six letters. The hex escape ends at G only because G is
    // no hex digit; a name beginning with A to F would be swallowed into it.
    name.FromMacPString(reinterpret_cast<const unsigned char*>("\x06Geneva"));
    painter.SetFontName(name);
    painter.SetFontSize(kMessageFontSize, /*absolute=*/true);
    painter.SetFontStyle(0);
    painter.SetTextColor(kMessageText);
    painter.SetBackColor(kMessageBack);
}

// The character cell of the message font.
void MessageCell(int32_t* width, int32_t* height)
{
    // A memory context lets the cell be measured without any window's port.
    NativeDCRef dc = NativeDCCreateMemory();
    {
        VPainter painter(dc, /*prepare=*/true);
        UseMessageFont(painter);
        *width = std::max<int32_t>(1, int32_t(painter.MeasureText("0", 1, 0, 1.0) + 0.5));
        *height = std::max<int32_t>(1, painter.GetLineHeight());
    }
    // The inner block has ended, so the painter is gone before the context it uses is deleted.
    NativeDCDelete(dc);
}

// Adding 0.5 before the cut rounds to the nearest pixel: 41.6 gives 42.
int32_t Measure(VPainter& painter, const unsigned char* text, int32_t length)
{
    return length > 0 ? int32_t(painter.MeasureText(text, length, 0, 1.0) + 0.5) : 0;
}

// The framed box over the window (or the screen) for a process without a
// message window.
void DrawMessageBox(WindowPtr window, const std::string& text)
{
    GrafPtr port = window != nullptr ? TbGetWindowPort(window) : TbGetWindowManagerPort();
    StPortSetter setter(port);
    NativeDCRef dc = setter.DeviceContext();
    if (dc == nullptr)
        return;
    const Rect area = port->portRect;
    // The right margin equals the left: a port 500 wide gives a right edge of 440 and a box 380
    // wide. A port too narrow for both insets gets no box.
    const int32_t right = area.right - kMessageBoxLeft;
    if (right - kMessageBoxLeft < 2 * kMessageBoxInset)
        return;
    {
        VPainter painter(dc, /*prepare=*/true);
        UseMessageFont(painter);
        const int32_t width = right - kMessageBoxLeft;
        const int32_t height = kMessageBoxBottom - kMessageBoxTop;
        painter.SetFillColor(kMessageShadow);
        // The shadow goes first, one pixel right and down; the white box then covers all of it but
        // a strip at the right and bottom.
        painter.FillRectXYWH(kMessageBoxLeft + 1, kMessageBoxTop + 1, width, height);
        painter.SetFillColor(kMessageBack);
        painter.FillRectXYWH(kMessageBoxLeft, kMessageBoxTop, width, height);
        painter.SetLineColor(kMessageText);
        painter.FrameRectXYWH(kMessageBoxLeft, kMessageBoxTop, width, height);
        painter.SetTextMode(kTextTransparent);
        const int32_t lineHeight = std::max<int32_t>(1, painter.GetLineHeight());
        const int32_t ascent = painter.GetFontAscent();
        const int32_t textWidth = width - 2 * kMessageBoxInset;
        int32_t y = kMessageBoxTop + kMessageBoxInset;
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        int32_t at = 0;
        const int32_t length = int32_t(text.size());
        // Only whole lines are drawn and the rest of the text is dropped. Between y 45 and 175, a
        // line height of 16 leaves room for 8 lines.
        while (at < length && y + lineHeight <= kMessageBoxBottom - kMessageBoxInset) {
            int32_t end = at;
            while (end < length && bytes[end] != kReturn)
                ++end;
            int32_t fit = end - at;
            // At least one character stays, so a very narrow box still moves through the text.
            while (fit > 1 && Measure(painter, bytes + at, fit) > textWidth)
                --fit;
            // A cut line breaks after its last space when it has one.
            if (at + fit < end) {
                // If 10 characters of "one two three" fit, the search back stops at 8: "one two "
                // is drawn and "three" starts the next line. A word without a space before it is
                // cut where it stops fitting.
                int32_t space = fit;
                while (space > 0 && bytes[at + space - 1] != ' ')
                    --space;
                if (space > 0)
                    fit = space;
            }
            painter.MovePenTo(kMessageBoxLeft + kMessageBoxInset, y + ascent, /*reset=*/true);
            painter.DrawChars(bytes + at, fit, 0, 1.0);
            at += fit;
            // One return is taken per line, so two in a row leave a blank line.
            if (at < length && bytes[at] == kReturn)
                ++at;
            y += lineHeight;
        }
    }
    if (window != nullptr)
        TbWindowDrawn(window);
}

} // namespace

// --- the cursor ---

void GetMessageCursor(WindowPtr window, int32_t* x, int32_t* y)
{
    const MessageCursor& cursor = CursorOf(window);
    *x = cursor.x;
    *y = cursor.y;
}

void SetMessageCursorCell(WindowPtr window, int32_t column, int32_t line)
{
    if (!TbIsWindow(window))
        return;
    int32_t cellWidth = 1;
    int32_t cellHeight = 1;
    // Both sizes come back as at least 1, which the divisions below rely on.
    MessageCell(&cellWidth, &cellHeight);
    const Rect content = TbGetWindowContentRect(window);
    const int32_t width = int32_t(content.right) - content.left;
    const int32_t height = int32_t(content.bottom) - content.top;
    int32_t x = column < 0 ? 0 : column * cellWidth;
    int32_t y = line < 0 ? 0 : line * cellHeight;
    // A cell past the edge falls back to the last whole one: with width 100 and cells of 7, column
    // 20 gives 140 and becomes (14 - 1) * 7 = 91. A window smaller than one cell gives 0.
    if (x + cellWidth > width)
        x = std::max<int32_t>(0, (width / cellWidth - 1) * cellWidth);
    if (y + cellHeight > height)
        y = std::max<int32_t>(0, (height / cellHeight - 1) * cellHeight);
    MessageCursor& cursor = CursorOf(window);
    cursor.x = x;
    cursor.y = y;
}

void ResetMessageCursor(WindowPtr window)
{
    MessageCursor& cursor = CursorOf(window);
    cursor.x = 0;
    cursor.y = 0;
}

// --- the text ---

void WriteMessage(WindowPtr window, const std::string& text)
{
    if (!TbIsWindow(window))
        return;
    const Rect content = TbGetWindowContentRect(window);
    const int32_t width = int32_t(content.right) - content.left;
    const int32_t height = int32_t(content.bottom) - content.top;
    if (width <= kMessageMinWidth || height <= kMessageMinHeight)
        return;
    // Held by reference, so the place reached is kept for the next message.
    MessageCursor& cursor = CursorOf(window);
    StPortSetter setter(TbGetWindowPort(window));
    NativeDCRef dc = setter.DeviceContext();
    if (dc == nullptr)
        return;
    {
        VPainter painter(dc, /*prepare=*/true);
        UseMessageFont(painter);
        painter.SetTextMode(kTextTransparent);
        const int32_t ascent = painter.GetFontAscent();
        const int32_t lineHeight = std::max<int32_t>(1, painter.GetLineHeight());
        const Rect whole = {0, 0, int16_t(height), int16_t(width)};
        auto newLine = [&] {
            cursor.x = 0;
            cursor.y += lineHeight;
            // With height 100 and lines of 16, a cursor moved from 80 to 96 would end at 112: the
            // content shifts by 12 and the cursor goes to 84, its line ending exactly at the
            // bottom.
            if (cursor.y + lineHeight > height) {
                // The content moves up a line; the strip it leaves is cleared.
                const int32_t shift = cursor.y + lineHeight - height;
                ScrollRectPlain(whole, 0, int16_t(-shift), /*defaultColours=*/false);
                cursor.y -= shift;
            }
        };
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const int32_t length = int32_t(text.size());
        int32_t at = 0;
        while (at < length) {
            int32_t end = at;
            while (end < length && bytes[end] != kReturn)
                ++end;
            while (at < end) {
                int32_t fit = end - at;
                bool wrap = false;
                // Unlike the box, this wraps at any character, not at spaces. One character is
                // drawn even when none fits, or the loop would never advance.
                if (cursor.x + Measure(painter, bytes + at, fit) > width) {
                    while (fit > 1 && cursor.x + Measure(painter, bytes + at, fit) > width)
                        --fit;
                    wrap = true;
                }
                painter.MovePenTo(cursor.x, cursor.y + ascent, /*reset=*/true);
                painter.DrawChars(bytes + at, fit, 0, 1.0);
                cursor.x += Measure(painter, bytes + at, fit);
                at += fit;
                // Text that fits leaves the cursor on its line, so the next message continues
                // right after it.
                if (wrap)
                    newLine();
            }
            if (at < length && bytes[at] == kReturn) {
                ++at;
                newLine();
            }
        }
    }
    TbWindowDrawn(window);
}

// --- the commands ---

void CmdShowMessage(CommandFrame* frame)
{
    if (CheckProcessAllowsCommand(frame) == 0)
        return;
    std::string text = ArgPStringText(frame, 1);
    if (text.size() > size_t(kMessageLimit))
        text.resize(size_t(kMessageLimit));
    if (WindowPtr window = ProcessCurrentWindow()) {
        // A method process's window shows once the method writes in it
        // (a hidden process's once the process is shown again).
        if (!TbIsWindowVisible(window) && IsWindowKeptHidden(window)) {
            if (IsProcessHidden(CurrentProcessNumber())) {
                SetWindowTableValue(window, /*keepHidden=*/false);
            } else {
                ShowProcessWindow(window);
                SelectProcessWindow(window);
            }
        }
        WriteMessage(window, text);
        return;
    }
    // Without a front window this is null, and the box goes to the window manager's port.
    WindowPtr front = TbFrontWindow();
    DrawMessageBox(front, text);
}

void CmdGoToMessagePosition(CommandFrame* frame)
{
    const int32_t column = GetArgLong(frame, 1);
    const int32_t line = GetArgLong(frame, 2);
    if (WindowPtr window = ProcessCurrentWindow())
        SetMessageCursorCell(window, column, line);
}

void RegisterMessageCommands()
{
    RegisterCommand(kCommandShowMessage, CmdShowMessage);
    RegisterCommand(kCommandGoToMessagePosition, CmdGoToMessagePosition);
}
