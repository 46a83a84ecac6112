/*
 * Drives dialogs that the host owns: each ChartDialog method fills a parameter block, sends it
 * with a selector and reads the answer from the same block. The constructor obtains the dialog's
 * number and the destructor gives it up; values can be set in between, but enabling, redrawing and
 * running need a successful DlgOpen. While DlgRun waits in the host, PressRoutine is called back
 * and finds the dialog in two parallel stacks. RunUntilDone sits on top, turning presses and
 * returned hits into calls of one reaction until the dialog ends.
 */
#include "chart/dialogs/ChartDialogCalls.h"

#include "chart/dialogs/ChartDialogScreen.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartEntry.h"
#include "chart/module/ChartGlobals.h"

#include "framework/core/HostParamBlock.h"
#include "framework/graphics/PictureHeader.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace plotwell {

namespace {

constexpr int32_t kSelNewVariables = 200;
constexpr int32_t kSelOpen = 201;
constexpr int32_t kSelClose = 202;
constexpr int32_t kSelRun = 203;
constexpr int32_t kSelEnable = 204;
constexpr int32_t kSelGetNumber = 207;
constexpr int32_t kSelSetNumber = 208;
constexpr int32_t kSelSetReal = 210;
constexpr int32_t kSelGetText = 211;
constexpr int32_t kSelSetText = 212;
constexpr int32_t kSelSetPicture = 213;
constexpr int32_t kSelGetElement = 218;
constexpr int32_t kSelInitTextArray = 228;
constexpr int32_t kSelSetVisible = 232;
constexpr int32_t kSelFillFromText = 241;
constexpr int32_t kSelRedraw = 244;
constexpr int32_t kSelIsEnabled = 447;
constexpr int32_t kSelDialogOfWindow = 261;
constexpr int16_t kFormEventClick = 4;
constexpr int16_t kFormEventDoubleClick = 13;
constexpr int16_t kFormEventEntryChanged = 20;
constexpr int32_t kModal = 1;
constexpr int32_t kSplitLines = 0;
constexpr size_t kNameMax = 80;
constexpr size_t kTextMax = 255;
constexpr char kReturn = '\r';
// The host is handed the picture in a zero-filled handle this much longer.
constexpr int32_t kPictureSlack = 6;

// One request to the host. The block starts zeroed, so an answer field that is not also an input
// reads as 0 or empty when the host writes nothing.
struct Call {
    HostParamBlock block{};
    Call(int32_t dialog, const char* name)
    {
        block.param1 = dialog;
        if (name != nullptr) {
            // Names longer than 80 bytes are cut, with the closing zero placed after them.
            const size_t n = std::min(std::strlen(name), kNameMax);
            std::memcpy(block.shortText, name, n);
            block.shortText[n] = 0;
        }
    }
    void Send(int32_t selector) { (void)CallHost(selector, &block); }   // the answer is in the block
    void PutText(const std::string& text)
    {
        // The length has to fit the single byte in front of the text, so a text of 300 bytes is
        // cut to 255.
        const size_t n = std::min(text.size(), kTextMax);
        block.name[0] = uint8_t(n);
        std::memcpy(block.name + 1, text.data(), n);
    }
    std::string GetText() const { return std::string(reinterpret_cast<const char*>(block.name + 1), block.name[0]); }
};

// The dialogs of the module being run, for the routine the dialog layer
// tells of presses (dialogs nest: a reaction may run another).
std::vector<ChartDialog*>& RunningDialogs()
{
    static std::vector<ChartDialog*> running;
    return running;
}

// Holds the dialog number for the same index in RunningDialogs; the two must be pushed and popped
// together.
std::vector<int32_t>& RunningNumbers()
{
    static std::vector<int32_t> numbers;
    return numbers;
}

// Called by the host during DlgRun. Other kinds of event and presses without an object name are
// ignored, as is a number that is not on the stack.
void PressRoutine(int32_t dialog, int16_t kind, const unsigned char* name, const void* eventRecord)
{
    if ((kind != kFormEventClick && kind != kFormEventDoubleClick && kind != kFormEventEntryChanged) || name == nullptr
        || name[0] == 0)
        return;
    const std::vector<int32_t>& numbers = RunningNumbers();
    // Searched from the innermost dialog outwards, by number, so an event for an outer dialog
    // still reaches that one.
    for (size_t i = numbers.size(); i-- > 0;)
        if (numbers[i] == dialog) {
            const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
            if (kind == kFormEventClick) {
                ChartDialog& running = *RunningDialogs()[i];
                // Cleared first, so that a press without an event record or a window does not
                // leave the previous press's place behind.
                running.SetPressPoint(-1, -1);
                running.SetPressWindow(nullptr);
                if (const auto* event = static_cast<const TbEventRecord*>(eventRecord); event != nullptr) {
                    WindowPtr window = nullptr;
                    (void)TbFindWindow(event->where, &window);   // no window there leaves it null
                    if (window != nullptr) {
                        const Rect content = TbGetWindowContentRect(window);
                        // Made relative to the window's content: a press at h 150 with the
                        // content's left edge at 100 gives 50.
                        running.SetPressPoint(event->where.h - content.left, event->where.v - content.top);
                        running.SetPressWindow(window);
                    }
                }
                running.Press(text);
            }
            else if (kind == kFormEventEntryChanged)
                RunningDialogs()[i]->EntryChanged(text);
            else
                RunningDialogs()[i]->DoubleClick(text);
            return;
        }
}

} // namespace

// Calls back with each new mouse position until the button is released. It needs the window stored
// by PressRoutine, so it does nothing after a press that had none. The starting position itself is
// not reported.
void ChartDialog::FollowPress(const std::function<void(int32_t h, int32_t v)>& moved)
{
    auto* window = static_cast<WindowPtr>(fPressWindow);
    if (window == nullptr)
        return;
    const auto mouse = [window]() {
        const GrafPtr saved = TbGetPort();
        // The mouse is read in the coordinates of the current port, so the window's port is set
        // for the reading and the old one put back.
        TbSetPort(TbGetWindowPort(window));
        Point p = {};
        TbGetMouse(&p);
        TbSetPort(saved);
        return p;
    };
    Point last = mouse();
    // Each round takes what input came (the release too) before it looks.
    while (TbHasInputSource() && TbMouseStillDown()) {
        const Point now = mouse();
        if (now.h == last.h && now.v == last.v) {
            TbPumpInput(1);
            continue;
        }
        last = now;
        moved(now.h, now.v);
    }
    // The mouse may have moved between the last round and the release; this reports where it
    // ended.
    const Point now = mouse();
    if (now.h != last.h || now.v != last.v)
        moved(now.h, now.v);
    // The release that ended the drag is taken off the queue, so nothing later handles it as an
    // event of its own.
    TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
}

ChartDialog::ChartDialog()
{
    Call call(0, nullptr);
    call.Send(kSelNewVariables);
    // Stays 0 when the host gives no number, and the other methods then do nothing or return their
    // empty answer.
    fDialog = call.block.param1;
}

// Tied to the number and not to fOpen, because the variables exist from the constructor on, even
// if the form never opened.
ChartDialog::~ChartDialog()
{
    if (fDialog == 0)
        return;
    Call call(fDialog, nullptr);
    call.Send(kSelClose);
}

bool ChartDialog::DlgOpen(const char* form, const std::string& title)
{
    if (fDialog == 0 || form == nullptr)
        return false;
    // The title travels in the short text and so is cut at 80 bytes; the form's name goes in the
    // longer field.
    Call call(0, title.c_str());
    call.PutText(form);
    call.block.wordValue = kModal;
    call.block.param2 = fDialog;
    call.Send(kSelOpen);
    // The first parameter went out as 0, so finding the dialog's own number there shows that the
    // host opened the form.
    fOpen = call.block.param1 == fDialog;
    // The dialogs of the area worked on stand on its dialogs' screen.
    if (fOpen && gChart != nullptr && gChart->currentArea != nullptr && IsLiveArea(gChart->currentArea))
        PlaceOnScreen(DialogScreen(*AreaOf(gChart->currentArea)));
    return fOpen;
}

// The host keeps the link between window and dialog, so each window in the list is asked about in
// turn, with a fresh block because the answer overwrites it.
void* ChartDialog::Window() const
{
    if (!fOpen)
        return nullptr;
    for (WindowPtr window = TbGetWindowList(); window != nullptr; window = TbGetNextWindow(window)) {
        Call call(0, nullptr);
        call.block.pointer = window;
        call.Send(kSelDialogOfWindow);
        if (call.block.param1 == fDialog)
            return window;
    }
    return nullptr;
}

// Moves the window only when it lies on another screen than the wanted one; without a wanted
// screen it stays put.
void ChartDialog::PlaceOnScreen(const std::optional<ChartScreen>& screen)
{
    auto* window = static_cast<WindowPtr>(Window());
    if (!screen || window == nullptr)
        return;
    const Rect frame = TbGetWindowStructureRect(window);
    const std::optional<ChartScreen> now = LargestScreenOver(ActiveScreens(), frame);
    if (now && now->bounds.top == screen->bounds.top && now->bounds.left == screen->bounds.left
        && now->bounds.bottom == screen->bounds.bottom && now->bounds.right == screen->bounds.right)
        return;   // where the dialog layer put it, on that screen
    const Rect placed = PlaceDialogRect(frame, screen);
    const Rect content = TbGetWindowContentRect(window);
    // The move sets the content's corner while the placement is worked out for the whole frame, so
    // the border is added back: frame left 100, content left 104 and placed left 500 give 504.
    TbMoveWindow(window, int16_t(content.left + placed.left - frame.left), int16_t(content.top + placed.top - frame.top),
        false);
}

// Hands control to the host until something is hit. The return value says whether the dialog is
// finished, which is separate from whether it was accepted.
bool ChartDialog::DlgRun(std::string* hit, bool* accepted)
{
    hit->clear();
    *accepted = false;
    if (!fOpen)
        return true;   // nothing to run: finished, not accepted
    // The form was drawn when it opened: it shows what was preset since.
    if (fFirstPass) {
        fFirstPass = false;
        DlgRedrawObject("");
    }
    Call call(fDialog, nullptr);
    call.block.pointer = reinterpret_cast<void*>(&PressRoutine);
    // Registered just for the length of the call, since PressRoutine can reach this object only
    // through these stacks.
    RunningDialogs().push_back(this);
    RunningNumbers().push_back(fDialog);
    call.Send(kSelRun);
    RunningDialogs().pop_back();
    RunningNumbers().pop_back();
    // Reading is bounded by the field's size, in case the name fills it without a closing zero.
    const auto* text = reinterpret_cast<const char*>(call.block.shortText);
    *hit = std::string(text, strnlen(text, sizeof call.block.shortText));
    *accepted = call.block.switch1 != 0;
    return call.block.switch2 != 0;
}

void ChartDialog::DlgEnable(const char* name, bool enabled)
{
    Call call(fDialog, name);
    call.block.param2 = enabled ? 1 : 0;
    if (fOpen)
        call.Send(kSelEnable);
}

// A form that is not open counts as disabled, so presses on its boxes and radio buttons are
// ignored.
bool ChartDialog::IsEnabled(const char* name)
{
    Call call(fDialog, name);
    if (!fOpen)
        return false;
    call.Send(kSelIsEnabled);
    return call.block.switch1 != 0;
}

void ChartDialog::DlgSetVisible(const char* name, bool visible)
{
    Call call(fDialog, name);
    call.block.param2 = visible ? 1 : 0;
    if (fOpen)
        call.Send(kSelSetVisible);
}

int32_t ChartDialog::DlgGetNumber(const char* name)
{
    Call call(fDialog, name);
    if (fDialog != 0)
        call.Send(kSelGetNumber);
    return fDialog != 0 ? call.block.longValue : 0;
}

void ChartDialog::DlgSetNumber(const char* name, int32_t value)
{
    Call call(fDialog, name);
    call.block.longValue = value;
    if (fDialog != 0)
        call.Send(kSelSetNumber);
}

void ChartDialog::DlgSetReal(const char* name, double value)
{
    Call call(fDialog, name);
    call.block.realValue = value;
    if (fDialog != 0)
        call.Send(kSelSetReal);
}

std::string ChartDialog::DlgGetText(const char* name)
{
    Call call(fDialog, name);
    if (fDialog == 0)
        return std::string();
    call.Send(kSelGetText);
    return call.GetText();
}

// Reads a number typed with either decimal sign: " 2,5 " gives 2.5. Text left over after the
// number gives the fallback, so "12 cm" and "1,234.5" (which becomes "1.234.5") are both refused,
// as are empty, infinite and not-a-number entries.
double ChartDialog::EntryReal(const char* name, double fallback)
{
    std::string text = DlgGetText(name);
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return fallback;
    text = text.substr(first, last - first + 1);
    std::replace(text.begin(), text.end(), ',', '.');
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == 0 && std::isfinite(value) ? value : fallback;
}

void ChartDialog::DlgSetText(const char* name, const std::string& text)
{
    Call call(fDialog, name);
    call.PutText(text);
    if (fDialog != 0)
        call.Send(kSelSetText);
}

// Replaces all lines of a list. The array is emptied first, so an empty vector simply clears it.
// The lines travel as one text, "a" and "b" as "a\rb", so a line must not itself contain a return.
void ChartDialog::SetLines(const char* name, const std::vector<std::string>& lines)
{
    if (fDialog == 0)
        return;
    Call init(fDialog, name);
    init.Send(kSelInitTextArray);
    if (lines.empty())
        return;
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i)
        joined += (i > 0 ? std::string(1, kReturn) : std::string()) + lines[i];
    Handle text = nullptr;
    if (TbPtrToHand(joined.data(), &text, int32_t(joined.size())) != 0 || text == nullptr)
        return;   // out of memory: the array stays empty
    Call call(fDialog, name);
    call.block.pointer = text;
    call.block.param2 = kSplitLines;
    call.Send(kSelFillFromText);
    TbDisposeHandle(text);   // the host copied it
}

std::string ChartDialog::DlgGetTextElement(const char* name, int32_t index)
{
    Call call(fDialog, name);
    call.block.param2 = index;
    if (fDialog == 0)
        return std::string();
    call.Send(kSelGetElement);
    return call.GetText();
}

void ChartDialog::DlgSetPicture(const char* name, int16_t pictureId)
{
    if (fDialog == 0)
        return;
    Handle resource = TbGetResource(FourCC("PICT"), pictureId);
    if (resource == nullptr || *resource == nullptr)
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*resource);
    // Copied out before the resource is released, and so that the header swap further on never
    // touches the resource's own bytes.
    const std::vector<uint8_t> picture(bytes, bytes + TbGetHandleSize(resource));
    TbReleaseResource(resource);
    SetPictureBytes(name, picture);
}

// Expects the header in big-endian order, as stored; bytes that were already swapped would be
// turned back.
void ChartDialog::SetPictureBytes(const char* name, const std::vector<uint8_t>& picture)
{
    if (fDialog == 0 || picture.empty())
        return;
    Handle copy = TbNewHandleClear(int32_t(picture.size()) + kPictureSlack);
    if (copy == nullptr)
        return;
    std::memcpy(*copy, picture.data(), picture.size());
    // Resources and streams keep the header big-endian, a picture value in
    // the machine's order.
    SwapPictHeader(*copy, uint32_t(picture.size()));
    Call call(fDialog, name);
    call.block.pointer = copy;
    call.Send(kSelSetPicture);
    TbDisposeHandle(copy);   // the variable keeps a copy of its own
}

void ChartDialog::DlgRedrawObject(const char* name)
{
    Call call(fDialog, name);
    call.block.pointer = nullptr;
    if (fOpen)
        call.Send(kSelRedraw);
}

// Returns true only when the dialog finished as accepted. The press reaction refers to this
// function's arguments, so it is valid only while this call runs.
bool RunUntilDone(ChartDialog& dialog, std::vector<std::string> checkBoxes, std::vector<std::string> radioGroups,
    const std::function<void(const std::string& hit)>& react, std::vector<std::string> areas)
{
    dialog.SetPressReaction([&](const std::string& name) {
        // Areas go straight to the reaction, with no flip, enabled check or redraw, so the
        // reaction has to see to these itself.
        if (std::find(areas.begin(), areas.end(), name) != areas.end()) {
            react(name);
            return;
        }
        const bool box = std::find(checkBoxes.begin(), checkBoxes.end(), name) != checkBoxes.end();
        const bool radio = std::any_of(radioGroups.begin(), radioGroups.end(), [&](const std::string& prefix) {
            // A radio button is the group's prefix plus one character: "typeC" belongs to "type",
            // "type10" does not.
            return name.size() == prefix.size() + 1 && name.compare(0, prefix.size(), prefix) == 0;
        });
        if ((!box && !radio) || !dialog.IsEnabled(name.c_str()))
            return;
        // Flipped before the reaction runs, which can then read the new value. Radio buttons are
        // not set here; their reaction does that.
        if (box)
            dialog.DlgSetNumber(name.c_str(), dialog.DlgGetNumber(name.c_str()) == 0 ? 1 : 0);
        react(name);
        dialog.DlgRedrawObject(name.c_str());
    });
    std::string hit;
    bool accepted = false;
    for (;;) {
        // A finished dialog ends the loop before its last hit could reach the reaction.
        if (dialog.DlgRun(&hit, &accepted))
            return accepted;
        if (hit == "vCancel")
            return false;
        react(hit);
    }
}

void SetRadios(ChartDialog& dialog, const char* prefix, const char* suffixes, char on)
{
    // Every button of the group is written, so a letter that is not among the suffixes turns them
    // all off.
    for (const char* s = suffixes; *s != 0; ++s) {
        const std::string name = std::string(prefix) + *s;
        dialog.DlgSetNumber(name.c_str(), *s == on ? 1 : 0);
    }
}

// Gives the button's letter, or 0 when the hit is not in the group: "typeC" with prefix "type"
// gives 'C', and "stylC" gives 0.
char RadioHit(const std::string& hit, const char* prefix, const char* suffixes)
{
    const size_t n = std::strlen(prefix);
    if (hit.size() != n + 1 || hit.compare(0, n, prefix) != 0)
        return 0;
    return std::strchr(suffixes, hit[n]) != nullptr ? hit[n] : char(0);
}

std::string ModuleText(int16_t list, int16_t item)
{
    // Starts as a Pascal string of length 0, so the result is empty if nothing is written into it.
    unsigned char text[256] = {};
    TbGetIndString(text, list, item);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

} // namespace plotwell
