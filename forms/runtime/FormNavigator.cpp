// The navigator strip of an input form.
#include "forms/runtime/FormNavigator.h"

#include "forms/runtime/InputContext.h"
#include "forms/runtime/VFormContext.h"

#include "forms/appearance/AIconList.h"

#include "db/TableState.h"

#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VPainter.h"
#include "framework/core/VString.h"

#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTypes.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kStripBack = 0xE8E8E8;
constexpr uint32_t kStripLine = 0x808080;
constexpr uint32_t kInk = 0x000000;
constexpr uint32_t kButtonFace = 0xD4D0C8;
constexpr uint32_t kButtonLight = 0xFFFFFF;
constexpr uint32_t kButtonShadow = 0x808080;
// The room at a dialog form's bottom its own buttons would take.
constexpr int16_t kDialogButtonRoom = 35;
// A record number's height.
constexpr int16_t kNumberHeight = 12;
// A new record's place, and no record.
constexpr int32_t kNewRecordPlace = -3;
// The labels: the list's button, the dialog's two, the query form's two.
constexpr int16_t kListLabels = 26;
constexpr int16_t kListLabelItem = 4;
constexpr int16_t kDialogLabels = 28;
constexpr int16_t kSearchAcceptLabels = 151;
constexpr int16_t kSearchCancelLabels = 32;

// The toolbox string is a Pascal string: its first byte holds the length and the characters
// follow. An empty item gives the fallback, so a caller gets a label even when the resources hold
// none.
std::string ListItem(int16_t list, int16_t item, const char* fallback)
{
    // Zeroed first, so that a lookup that writes nothing leaves a length of 0 and the fallback is
    // taken.
    unsigned char text[256] = {};
    TbGetIndString(text, list, item);
    if (text[0] == 0)
        return fallback;
    // Skips the length byte and keeps at most 62 characters; an item of 80 is cut to its first 62.
    return std::string(reinterpret_cast<const char*>(text + 1), std::min<uint8_t>(text[0], 62));
}

// Goes through a C string, so the text ends at its first zero byte.
VStr<255> Text(const std::string& text)
{
    VStr<255> out;
    out.FromAnsiCString(text.c_str());
    return out;
}

// The page navigator's picture under its buttons.
constexpr int16_t kPageNavigatorPicture = 651;

// Draws the page navigator's picture in its own frame moved up and left by
// one pixel; nothing when the program's resources have none.
void DrawPagePicture(VPainter& painter)
{
    // The handle may be null, and its block may be gone while the handle itself is still there;
    // both count as size 0 and end at the check below.
    Handle handle = TbGetResource(FourCC("PICT"), kPageNavigatorPicture);
    const int32_t size = handle != nullptr && *handle != nullptr ? TbGetHandleSize(handle) : 0;
    if (size < kMinQuickDrawPicture)
        return;
    // A copy: playing may move blocks.
    const std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(*handle),
        reinterpret_cast<const uint8_t*>(*handle) + size);
    int32_t width = 0;
    int32_t height = 0;
    if (!QuickDrawPictureSize(bytes.data(), size, &width, &height))
        return;
    // QuickDraw data is big-endian. The cast through 16 bits brings back the sign: bytes FF FE
    // read as -2. The frame follows the picture's two-byte size field, so its top is at byte 2 and
    // its left at byte 4.
    const auto frameWord = [&bytes](size_t at) { return int16_t(uint16_t(bytes[at] << 8 | bytes[at + 1])); };
    const int16_t top = int16_t(frameWord(2) - 1);
    const int16_t left = int16_t(frameWord(4) - 1);
    // The far edges are counted from the moved corner, so the picture shifts without being scaled:
    // a frame top of 10 with height 290 is drawn from 9 to 299.
    PlayQuickDrawPicture(painter, bytes.data(), size,
        Rect{top, left, int16_t(top + height), int16_t(left + width)});
}

// Measures in the system font, bold, without a window.
int16_t MeasureBold(const std::string& text)
{
    // Without a device context the width is estimated at 7 pixels a character, so 6 characters
    // give 42, capped at 32000 to fit the 16-bit result.
    NativeDCRef dc = NativeDCCreateMemory();
    if (dc == nullptr)
        return int16_t(std::min<size_t>(text.size() * 7, 32000));
    // The painter lives in an inner block so that it is gone before its device context is deleted.
    int16_t width = 0;
    {
        VPainter painter(dc, /*prepare=*/true);
        painter.UseStandardFont(0);
        painter.SetFontStyle(1);
        // Clamped before the cast, as a float outside the 16-bit range has no defined conversion;
        // the fraction is dropped, so 41.7 gives 41.
        width = int16_t(std::clamp(painter.GetTextWidth(Text(text)), 0.0F, 32000.0F));
    }
    NativeDCDelete(dc);
    return width;
}

// Draws in the window's port at once (a pressed control while it is held).
template <typename Draw>
void DrawNow(TbWindowRecord* window, const Draw& draw)
{
    // A null window, or one whose port has no device context, draws nothing and is not reported as
    // drawn.
    NativeDCRef dc = window != nullptr ? TbGetPortDC(TbGetWindowPort(window)) : nullptr;
    if (dc == nullptr)
        return;
    {
        VPainter painter(dc, /*prepare=*/true);
        draw(painter);
    }
    // Comes after the painter's block, so the window is reported as drawn only once the painter
    // has ended.
    TbWindowDrawn(window);
}

// Follows the mouse while its button is down: hit tells whether a local
// point is on the control, show draws it pressed or not. Whether it was
// released on the control.
template <typename Hit, typename Show>
bool FollowMouse(TbWindowRecord* window, Point start, const Hit& hit, const Show& show)
{
    // Mouse points are read in the current port's coordinates, so the window's port must be
    // current for hit to compare like with like. The caller's port is put back at the end.
    GrafPtr saved = TbGetPort();
    if (window != nullptr)
        TbSetPort(TbGetWindowPort(window));
    // The first state is shown before the loop, so even a very short click gives visible feedback.
    bool inside = hit(start);
    show(inside);
    Point p = start;
    // Without an input source the loop is not entered, and the outcome rests on the last point
    // read below.
    while (TbHasInputSource() && TbMouseStillDown()) {
        TbGetMouse(&p);
        // Redraws only when the mouse crosses the control's edge, not on each turn of the loop.
        if (hit(p) != inside) {
            inside = !inside;
            show(inside);
        }
        TbPumpInput(1);
    }
    // Read once more, because the mouse may have moved between the last turn and the release; this
    // last point alone decides the result.
    TbGetMouse(&p);
    inside = hit(p);
    // The control is left unpressed whatever the result, before the caller acts on it.
    show(false);
    TbSetPort(saved);
    return inside;
}

} // namespace

// Fills one entry per action code, the index that the picture buttons' UpdateState reads. Entries
// start enabled and only the page moves, record moves and deletion are then decided, so accept and
// cancel stay enabled.
void NavigatorStateArray(const VFormContext& context, uint8_t states[kNavigatorStateCount])
{
    std::fill(states, states + kNavigatorStateCount, kNavigatorEnabled);
    const bool list = AsListContext(&context) != nullptr;
    const int32_t page = context.CurrentPage();
    const int32_t pages = context.PageCount();
    // In a list context the page moves are off whatever the page. Otherwise, on page 1 of 3, next
    // and last are on while previous and first are off.
    const auto set = [&](int32_t entry, bool on) { states[entry] = on && !list ? kNavigatorEnabled : uint8_t(0); };
    set(kActionNextPage, page < pages);
    set(kActionLastPage, page < pages);
    set(kActionPreviousPage, page >= 2);
    set(kActionFirstPage, page >= 2);
    const auto* entry = dynamic_cast<const saisierec*>(&context);
    const NavigatorRecordState record = NavigatorRecord(context);
    // A new record's place is negative, so it has no neighbours to move to and cannot be deleted.
    const bool exists = record.position >= 0;
    // Positions count from 0: with 5 records, position 4 is the last and turns both this and the
    // move to the last record off.
    states[kActionAcceptNext] = exists && record.position < record.count - 1 ? kNavigatorEnabled : uint8_t(0);
    states[kActionAcceptLast] = states[kActionAcceptNext];
    states[kActionAcceptPrevious] = exists && record.position > 0 ? kNavigatorEnabled : uint8_t(0);
    states[kActionAcceptFirst] = states[kActionAcceptPrevious];
    // Deletion needs an entry context that allows modification and is no dialog; any other kind of
    // context leaves entry null and the button off.
    states[kActionDeleteRecord] = exists && entry != nullptr && entry->ModificationAllowed() && !entry->IsDialog()
        ? kNavigatorEnabled
        : uint8_t(0);
}

// A dialog gets the default record before a count is read, even when its context names a table.
// Without a table number no table state is looked up and the count keeps its default.
NavigatorRecordState NavigatorRecord(const VFormContext& context)
{
    NavigatorRecordState record;
    const TableState* state = context.TableNumber() > 0 ? GetTableState(context.TableNumber()) : nullptr;
    const auto* entry = dynamic_cast<const saisierec*>(&context);
    if (entry != nullptr && entry->IsDialog())
        return record;
    if (state != nullptr)
        record.count = state->selectionSize;
    // Tested before the loaded record, so a new record never shows the selection position the
    // table state may still hold. The count is already set and stays the selection's size.
    if ((entry != nullptr && entry->IsNewRecord()) || (state != nullptr && state->recordNumber == kNewRecord))
        record.position = kNewRecordPlace;
    else if (state != nullptr && state->loaded != 0 && state->recordNumber >= 0)
        record.position = state->selectionPosition;
    return record;
}

// --- the picture buttons ---

void ANvPictureButton::DrawAs(VPainter& painter, bool pressed)
{
    // Icons come in threes from fIcon: normal, pressed, disabled. For 686 these are 686, 687 and
    // 688; pressed wins over disabled.
    AIcon icon(int16_t(fIcon + (pressed ? 1 : fEnabled ? 0 : 2)), /*fallback=*/false);
    int16_t width = 0;
    int16_t height = 0;
    icon.GetSize(&width, &height);
    icon.Draw(painter, Rect{fV, fH, int16_t(fV + height), int16_t(fH + width)}, /*dimmed=*/false, /*centred=*/false);
}

bool ANvPictureButton::HitTest(Point local) const
{
    // Asks the normal icon whatever state is drawn, so the area that counts as a hit does not
    // change while the button is held. Point takes the vertical coordinate first.
    const AIcon icon(fIcon, /*fallback=*/false);
    return icon.HitMask(local, Point{fV, fH});
}

// Holds control until the mouse button is released. Gives the action when that happens on the
// icon, else 0, which also is what a button without an action gives.
uint8_t ANvPictureButton::Track(Point local)
{
    TbWindowRecord* window = fOwner.Window();
    const bool released = FollowMouse(window, local, [this](Point p) { return HitTest(p); },
        [this, window](bool pressed) { DrawNow(window, [&](VPainter& painter) { DrawAs(painter, pressed); }); });
    return released ? fAction : uint8_t(0);
}

bool ANvPictureButton::UpdateState(const uint8_t* states, const NavigatorRecordState&)
{
    // Guards the index into states: a button whose action is outside the range keeps the enabled
    // state it had and asks for no redraw.
    if (fAction < kActionAccept || fAction > kNavigatorLastAction)
        return false;
    const bool enabled = states[fAction] != 0;
    const bool changed = enabled != fEnabled;
    fEnabled = enabled;
    return changed;
}

// --- the text buttons ---

ANvButton::ANvButton(ANavigator& owner, int16_t h, int16_t v, int16_t width, int16_t height, uint8_t action,
    int16_t list, int16_t item, const char* fallback)
    : ANavigatorControl(owner, h, v), fWidth(width), fHeight(height), fAction(action),
      fLabel(ListItem(list, item, fallback))
{
    // A width of 0 asks for one fitted to the label: a label of 100 gives 110, one of 60 gives 80.
    // The upper test keeps the added 10 within 16 bits, as 32757 + 10 is 32767.
    if (fWidth == 0) {
        const int16_t label = MeasureBold(fLabel);
        fWidth = label < 70 || label > 32757 ? int16_t(80) : int16_t(label + 10);
    }
}

bool ANvButton::HitTest(Point local) const
{
    // The right and bottom edges are outside: a button at 10 with width 100 takes 10 to 109.
    return local.h >= fH && local.h < fH + fWidth && local.v >= fV && local.v < fV + fHeight;
}

void ANvButton::DrawAs(VPainter& painter, bool pressed)
{
    const bool framed = fAction == kNavigatorAccept;
    int32_t x = fH;
    int32_t y = fV;
    int32_t w = fWidth;
    int32_t h = fHeight;
    // The accept button's outline lies one pixel outside its rectangle, so it is not part of what
    // HitTest accepts.
    if (framed) {
        painter.SetLineColor(kInk);
        painter.FrameRectXYWH(x - 1, y - 1, w + 2, h + 2);
    }
    painter.SetFillColor(pressed ? kButtonShadow : kButtonFace);
    painter.FillRectXYWH(x, y, w, h);
    // The light and dark edges change places when pressed, which makes the raised button look
    // sunken.
    painter.SetFillColor(pressed ? kButtonShadow : kButtonLight);
    painter.FillRectXYWH(x, y, w, 1);
    painter.FillRectXYWH(x, y, 1, h);
    painter.SetFillColor(pressed ? kButtonLight : kButtonShadow);
    painter.FillRectXYWH(x, y + h - 1, w, 1);
    painter.FillRectXYWH(x + w - 1, y, 1, h);
    painter.UseStandardFont(0);
    painter.SetFontStyle(1);
    painter.SetTextColor(fEnabled ? kInk : kButtonShadow);
    painter.DrawTextInBox(Text(fLabel), 1, 1, x + 2, y + 1, w - 4, h - 2, /*truncate=*/true);
}

uint8_t ANvButton::Track(Point local)
{
    TbWindowRecord* window = fOwner.Window();
    const bool released = FollowMouse(window, local, [this](Point p) { return HitTest(p); },
        [this, window](bool pressed) { DrawNow(window, [&](VPainter& painter) { DrawAs(painter, pressed); }); });
    return released ? fAction : uint8_t(0);
}

// --- the record numbers ---

std::string ANvRecordNumber::Text() const
{
    // No record and an empty selection leave both numbers blank, rather than showing a 0.
    if (fRecord.position == -1 && fRecord.count == 0)
        return {};
    if (!fCurrent)
        return std::to_string(fRecord.count);
    // Stored from 0, shown from 1: position 0 reads "1". A new record has a negative place and
    // shows nothing, though the selection's size is still shown.
    return fRecord.position >= 0 ? std::to_string(fRecord.position + 1) : std::string();
}

void ANvRecordNumber::Draw(VPainter& painter)
{
    const std::string text = Text();
    if (text.empty())
        return;
    painter.UseStandardFont(0);
    painter.SetFontStyle(0);
    painter.SetTextColor(kInk);
    // The leading :: is needed, as within the class Text names the member function, which hides
    // the converting one.
    painter.DrawTextInBox(::Text(text), 0, 1, fH, fV, fWidth, kNumberHeight, /*truncate=*/true);
}

bool ANvRecordNumber::UpdateState(const uint8_t*, const NavigatorRecordState& record)
{
    // Kept whole, since Text looks at both position and count whichever of the two it shows.
    fRecord = record;
    const int32_t value = fCurrent ? record.position : record.count;
    const bool changed = value != fLast;
    fLast = value;
    return changed;
}

// --- the lines ---

void ANvLine::Draw(VPainter& painter)
{
    painter.SetLineColor(kInk);
    painter.SetLinePattern(kPatternGray);
    painter.DrawLine(fH, fV, fToH, fToV);
    // The painter is shared with the controls drawn after this one, so the gray pattern must not
    // stay set.
    painter.SetLinePattern(kPatternSolid);
}

// --- the navigator ---

int16_t ANavigator::Install(VFormContext& context)
{
    // The context is kept as a plain pointer and not owned; it must outlive the navigator's use of
    // it. The old controls are dropped first, so installing again does not double them.
    fContext = &context;
    fControls.clear();
    fWidth = BuildControls();
    (void)UpdateStates();   // drawn when the window is
    return fWidth;
}

// The order of the controls matters twice: later ones are drawn over earlier ones, and a click
// goes to the first enabled one it hits. The result is the strip's width.
int16_t ANavigator::BuildControls()
{
    const auto button = [this](int16_t h, int16_t v, int16_t icon, uint8_t action) {
        fControls.push_back(std::make_unique<ANvPictureButton>(*this, h, v, icon, action));
    };
    const auto text = [this](int16_t h, int16_t v, int16_t width, uint8_t action, int16_t list, int16_t item,
                          const char* fallback) {
        fControls.push_back(std::make_unique<ANvButton>(*this, h, v, width, 20, action, list, item, fallback));
    };
    switch (fKind) {
    case Kind::kPage:
        // The record moves round the centre, the record's place and the
        // selection's size, the page moves, then accept, cancel, delete.
        button(3, 3, 686, kActionAcceptNext);
        button(54, 82, 689, kActionAcceptPrevious);
        button(38, 21, 665, kActionAcceptLast);
        // Action 0: pressing the centre is drawn like the other buttons, but its result is the
        // same as a click on nothing.
        button(22, 33, 692, 0);
        button(13, 56, 668, kActionAcceptFirst);
        fControls.push_back(std::make_unique<ANvRecordNumber>(*this, 32, 122, 70, true));
        fControls.push_back(std::make_unique<ANvRecordNumber>(*this, 32, 134, 70, false));
        button(38, 151, 671, kActionNextPage);
        button(11, 151, 674, kActionPreviousPage);
        button(24, 200, 683, kActionAccept);
        button(24, 235, 680, kActionCancel);
        button(24, 272, 677, kActionDeleteRecord);
        return kPageNavigatorWidth;
    case Kind::kSearch:
    case Kind::kDialog: {
        const bool search = fKind == Kind::kSearch;
        const int16_t acceptList = search ? kSearchAcceptLabels : kDialogLabels;
        const int16_t cancelList = search ? kSearchCancelLabels : kDialogLabels;
        const int16_t acceptItem = 1;
        const int16_t cancelItem = search ? int16_t(2) : int16_t(2);
        const char* acceptText = search ? "Query" : "OK";
        // Both buttons take the wider label's width. TextButtonWidth already adds 20, so a widest
        // label of 40 gives b = 60, buttons of 80 and a strip of 100, with 10 free on either side.
        const int16_t b = std::max(TextButtonWidth(acceptList, acceptItem, acceptText),
            TextButtonWidth(cancelList, cancelItem, "Cancel"));
        text(10, 10, int16_t(b + 20), kActionAccept, acceptList, acceptItem, acceptText);
        text(10, 40, int16_t(b + 20), kActionCancel, cancelList, cancelItem, "Cancel");
        return int16_t(b + 40);
    }
    case Kind::kList: {
        // The same sums for a single button: a label of 30 gives a = 50, a button of 70 and a
        // strip of 90.
        const int16_t a = TextButtonWidth(kListLabels, kListLabelItem, "Done");
        text(10, 10, int16_t(a + 20), kActionAccept, kListLabels, kListLabelItem, "Done");
        return int16_t(a + 40);
    }
    }
    return 0;
}

bool ANavigator::UpdateStates()
{
    // Before Install there is no context to ask, and nothing changes.
    if (fContext == nullptr)
        return false;
    uint8_t states[kNavigatorStateCount];
    NavigatorStateArray(*fContext, states);
    const NavigatorRecordState record = NavigatorRecord(*fContext);
    bool changed = false;
    // UpdateState stands before the || on purpose: the other way round, the first change would
    // skip the controls after it and leave them stale. Nothing is drawn here; the result tells
    // whether a redraw is due.
    for (const auto& control : fControls)
        changed = control->UpdateState(states, record) || changed;
    return changed;
}

// Paints from back to front: the strip's ground, the page kind's picture, the dividing line in the
// last pixel column, then the controls. A different order would cover the buttons.
void ANavigator::DrawNavigator(VPainter& painter, int16_t height)
{
    painter.SetFillColor(kStripBack);
    painter.FillRectXYWH(0, 0, fWidth, height);
    if (fKind == Kind::kPage)
        DrawPagePicture(painter);
    painter.SetFillColor(kStripLine);
    painter.FillRectXYWH(fWidth - 1, 0, 1, height);
    for (const auto& control : fControls)
        control->Draw(painter);
}

// Disabled controls are passed over, so one lying under them can still take the click. Only the
// action code is returned; performing it is a separate call to NavigatorAction.
uint8_t ANavigator::ClickNavigator(Point local)
{
    for (const auto& control : fControls)
        if (control->Enabled() && control->HitTest(local))
            return control->Track(local);
    return 0;
}

std::unique_ptr<ANavigator> CreateNavigator(VFormContext& context)
{
    const auto* entry = dynamic_cast<const saisierec*>(&context);
    // The first match wins: a list before a dialog, a dialog before a query, and any other context
    // gets the page navigator.
    const ANavigator::Kind kind = AsListContext(&context) != nullptr ? ANavigator::Kind::kList
        : entry != nullptr && entry->IsDialog()                      ? ANavigator::Kind::kDialog
        : entry != nullptr && entry->IsQueryByExample()              ? ANavigator::Kind::kSearch
                                                                     : ANavigator::Kind::kPage;
    auto navigator = std::make_unique<ANavigator>(kind);
    (void)navigator->Install(context);   // the width is the navigator's
    // A dialog's strip reaches down to the form's height less the room
    // its own buttons would take.
    if (kind == ANavigator::Kind::kDialog) {
        // The size is measured first, since the strip's height is taken from it.
        context.UpdateContentSize(true);
        // A content height of 200 gives a strip of 165; below 35 the result is held at 0. The
        // upper bound keeps the cast within 16 bits.
        navigator->SetStripHeight(int16_t(std::clamp<int32_t>(context.ContentHeight() - kDialogButtonRoom, 0, 32000)));
    }
    return navigator;
}

int16_t TextButtonWidth(int16_t list, int16_t item, const char* fallback)
{
    return int16_t(MeasureBold(ListItem(list, item, fallback)) + 20);
}

bool NavigatorAction(VFormContext& context, uint8_t code)
{
    auto* entry = dynamic_cast<saisierec*>(&context);
    // Codes outside the range, and contexts that are no entry context, are refused with false
    // before anything is performed.
    if (entry == nullptr || code < kNavigatorCancel || code > kNavigatorLastAction)
        return false;
    return entry->PerformStandardAction(code);
}

void DrawNavigatorInWindow(ANavigator& navigator, TbWindowRecord* window)
{
    if (window == nullptr)
        return;
    // The strip fills the window's present content height, whatever strip height the navigator was
    // given.
    const Rect content = TbGetWindowContentRect(window);
    DrawNow(window, [&](VPainter& painter) { navigator.DrawNavigator(painter, int16_t(content.bottom - content.top)); });
}
