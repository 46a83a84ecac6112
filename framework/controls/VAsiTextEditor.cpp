// The styled text editor over a toolbox text-edit record, and its zone.
#include "framework/controls/VAsiTextEditor.h"

#include "framework/controls/StyledTextRecords.h"
#include "framework/controls/TextEditRecordDrawing.h"
#include "framework/controls/VEditFrame.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VScrollBar.h"

#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VEngineServices.h"
#include "framework/core/VString.h"
#include "framework/core/VText.h"

#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbScrap.h"
#include "platform/toolbox/TbSystem.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kScrapText = 0x54455854;    // 'TEXT'
constexpr uint32_t kScrapStyles = 0x7374796C;  // 'styl'
constexpr int32_t kSelectToEnd = 0x7FFF;
// The largest 16-bit coordinate, so the destination's bottom does not limit the text.
constexpr int16_t kDestinationBottom = 0x7FFF;
constexpr uint16_t kRecordBackspace = 8;
constexpr uint16_t kRecordUp = 30;
constexpr uint16_t kRecordDown = 31;
constexpr int32_t kLookBackColourIndex = 27;
constexpr int32_t kDefaultLineStep = 20;

// The record's rectangles and points hold 16-bit coordinates. A plain cast would wrap 40000 to
// -25536 and throw the text to the other side; here it stops at 32767.
int16_t Clamp16(int32_t value)
{
    return int16_t(std::clamp(value, -0x8000, 0x7FFF));
}

// The packed colour has red in its lowest byte. Multiplying by 257 repeats a byte in both halves,
// so 0x80 becomes 0x8080 and 0xFF the full 0xFFFF.
RGBColor RgbOf(uint32_t colour)
{
    return RGBColor{uint16_t((colour & 0xFF) * 257), uint16_t(((colour >> 8) & 0xFF) * 257),
        uint16_t(((colour >> 16) & 0xFF) * 257)};
}

// Takes the high byte of each component, which gives back exactly what RgbOf was given.
uint32_t ColourOf(const RGBColor& rgb)
{
    return uint32_t(rgb.red >> 8) | uint32_t(rgb.green >> 8) << 8 | uint32_t(rgb.blue >> 8) << 16;
}

// Style scrap runs and the record's runs.
std::vector<TbTextStyleRun> RecordRuns(const std::vector<StyleScrapRun>& scrap)
{
    std::vector<TbTextStyleRun> runs;
    runs.reserve(scrap.size());
    for (const StyleScrapRun& run : scrap)
        runs.push_back(TbTextStyleRun{run.start, TbTextStyle{run.font, run.face, run.size,
            RGBColor{run.red, run.green, run.blue}}});
    return runs;
}

std::vector<StyleScrapRun> ScrapRuns(const std::vector<TbTextStyleRun>& runs)
{
    std::vector<StyleScrapRun> scrap;
    scrap.reserve(runs.size());
    for (const TbTextStyleRun& run : runs) {
        // The record's runs hold no line height or ascent, which the scrap format wants, so both
        // are worked out from the font size alone.
        const TbFontInfo info = TbFontInfoForSize(run.style.size);
        StyleScrapRun out;
        out.start = run.start;
        out.lineHeight = int16_t(std::min<int32_t>(info.ascent + info.descent + info.leading, INT16_MAX));
        out.ascent = info.ascent;
        out.font = run.style.font;
        out.face = run.style.face;
        out.size = run.style.size;
        out.red = run.style.colour.red;
        out.green = run.style.colour.green;
        out.blue = run.style.colour.blue;
        scrap.push_back(out);
    }
    return scrap;
}

// The handle holds the bare bytes with no terminator and passes to the caller. It is null when
// memory is short, while an empty string gives a handle of size 0.
Handle HandleOf(const std::string& bytes)
{
    Handle handle = TbNewHandle(int32_t(bytes.size()));
    if (handle != nullptr && !bytes.empty())
        std::memcpy(*handle, bytes.data(), bytes.size());
    return handle;
}

} // namespace

// --- the zone ---

VAsiTextEditor::VAsiTextZone::VAsiTextZone(VAsiTextEditor* editor)
    : VScrolledView(editor, nullptr)
    , fEditor(editor)
{
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();
    // The record works in the zone's own coordinates, one pixel in from the corner. The order is
    // top, left, bottom, right: a zone 200 wide and 100 high gives 1, 1, 98, 198.
    const Rect view{1, 1, Clamp16(height - 2), Clamp16(width - 2)};
    const Rect destination{1, 1, kDestinationBottom, Clamp16(width - 2)};
    VLookHandler* look = GetEffectiveLookHandler();
    fBackColour = look != nullptr ? look->GetColor(kLookBackColourIndex) & 0x00FFFFFF : 0x00FFFFFF;
    fRecord = TbTextEditStyleNew(destination, view);
    // Thrown rather than kept as null, because the other methods use the record unchecked.
    // VAsiTextEditor::Create turns it into a null result.
    if (fRecord == nullptr)
        throw std::bad_alloc();
    TbTextEditCalText(fRecord.get());
    TbTextEditSetSelect(1, 1, fRecord.get());
    // The record starts inactive; gaining the focus activates it.
    TbTextEditDeactivate(fRecord.get());
    SetCursorId(1);
}

VAsiTextEditor::VAsiTextZone::~VAsiTextZone() = default;

bool VAsiTextEditor::VAsiTextZone::CanAct() const
{
    return IsFocused() && IsShown();
}

void VAsiTextEditor::VAsiTextZone::Redraw()
{
    if (IsShown())
        InvalidateAll(kInvalidateLater);
}

void VAsiTextEditor::VAsiTextZone::SetBackColor(uint32_t colour)
{
    fBackColour = colour & 0x00FFFFFF;
}

std::string VAsiTextEditor::VAsiTextZone::TextBytes() const
{
    const uint8_t* bytes = TbTextEditText(fRecord.get());
    return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), size_t(fRecord->teLength))
                            : std::string();
}

int32_t VAsiTextEditor::VAsiTextZone::GetLength(bool all) const
{
    return all ? fRecord->teLength : fRecord->selEnd - fRecord->selStart;
}

// The length that remains once the selection is replaced, to which the limit checks add the new
// text: 100 characters with 10 selected give 90.
int32_t VAsiTextEditor::VAsiTextZone::GetLengthWithoutSelection() const
{
    return fRecord->teLength - GetLength(false);
}

// The zone's scroll position is the master and the record's destination is derived from it: with
// the view's top at 1 and a scroll of 30, the destination's top is -29. Whatever changes the
// scroll position or the view rectangle must call this afterwards, or text and clicks would be out
// of step with the scroll bars.
void VAsiTextEditor::VAsiTextZone::PlaceDestination()
{
    TbTextEditRecord* te = fRecord.get();
    const Rect before = te->destRect;
    te->destRect.left = Clamp16(te->viewRect.left - GetScrollH());
    te->destRect.top = Clamp16(te->viewRect.top - GetScrollV());
    te->destRect.right = Clamp16(te->viewRect.right - GetScrollH());
    te->destRect.bottom = kDestinationBottom;
    // This also runs for each drawing, so the lines are worked out again only when an edge really
    // moved. The bottom is constant and needs no test.
    if (before.left != te->destRect.left || before.top != te->destRect.top || before.right != te->destRect.right)
        TbTextEditCalText(te);
}

// --- undo ---

bool VAsiTextEditor::VAsiTextZone::BeginChange(bool stylesOnly)
{
    if (!fUndoEnabled)
        return false;
    TbTextEditRecord* te = fRecord.get();
    // Changes nest, and only the outermost takes a snapshot. InsertText with an empty text, for
    // instance, calls ApplyStandardFont, which opens a second change inside the first; the
    // snapshot then still holds the whole text from before the deletion.
    if (fNesting == 0) {
        fSnapshotStart = te->selStart;
        fSnapshotEnd = te->selEnd;
        try {
            // A change of styles keeps the offsets, so the selected range's runs are enough. A
            // change of text can shift everything behind it, so the whole text and all its runs
            // are kept.
            if (stylesOnly) {
                fSnapshotStyles = TbTextEditGetStyleRuns(te->selStart, te->selEnd, te);
                fSnapshotText.reset();
            } else {
                fSnapshotStyles = TbTextEditGetStyleRuns(0, te->teLength, te);
                fSnapshotText = TextBytes();
            }
        } catch (const std::bad_alloc&) {
            // Short of memory, the change itself still goes ahead, only without a snapshot. Both
            // halves are dropped, so that styles are not kept without the text they belong to.
            fSnapshotStyles.reset();
            fSnapshotText.reset();
        }
        fSnapshotStylesOnly = stylesOnly;
    }
    ++fNesting;
    return fSnapshotStyles.has_value() && (stylesOnly || fSnapshotText.has_value());
}

void VAsiTextEditor::VAsiTextZone::EndChange(bool commit)
{
    if (!fUndoEnabled)
        return;
    // Only the end of the outermost change touches the undo state. Without commit the snapshot is
    // dropped and the earlier undo state stays usable.
    if (fNesting == 1) {
        if (commit) {
            if (!fSnapshotStylesOnly)
                fUndoText = std::move(fSnapshotText);
            else
                fUndoText.reset();
            fUndoStyles = std::move(fSnapshotStyles);
            fUndoStart = fSnapshotStart;
            fUndoEnd = fSnapshotEnd;
        }
        // A moved-from optional still counts as holding a value, so both are reset explicitly.
        // Otherwise the next BeginChange could mistake the leftovers for a snapshot.
        fSnapshotText.reset();
        fSnapshotStyles.reset();
    }
    fRedo = false;
    if (fNesting > 0)
        --fNesting;
}

void VAsiTextEditor::VAsiTextZone::ClearUndo()
{
    fUndoText.reset();
    fUndoStyles.reset();
}

bool VAsiTextEditor::VAsiTextZone::CanUndo() const
{
    // Saved styles without a text are enough only when the last snapshot was one of styles alone.
    return fUndoStyles.has_value() && (fUndoText.has_value() || fSnapshotStylesOnly);
}

void VAsiTextEditor::VAsiTextZone::Undo()
{
    if (!CanUndo())
        return;
    TbTextEditRecord* te = fRecord.get();
    const int32_t currentStart = te->selStart;
    const int32_t currentEnd = te->selEnd;
    if (!fUndoText.has_value()) {
        // The styles of the changed range are swapped with the saved ones.
        Runs taken = TbTextEditGetStyleRuns(fUndoStart, fUndoEnd, te);
        TbTextEditUseStyleRuns(fUndoStart, fUndoEnd, *fUndoStyles, te);
        fUndoStyles = std::move(taken);
    } else {
        // The text and its styles are swapped with the saved ones.
        Runs taken = TbTextEditGetStyleRuns(0, te->teLength, te);
        std::string current = TextBytes();
        // When the record refuses the saved text, the method leaves before the undo state is
        // touched.
        if (TbTextEditSetText(fUndoText->data(), int32_t(fUndoText->size()), te) != kTbNoErr)
            return;
        // The styles come after the text, because their offsets and the length read here belong to
        // the restored text.
        TbTextEditUseStyleRuns(0, te->teLength, *fUndoStyles, te);
        // What was just replaced is now the saved text, so the next call brings it back. This is
        // how one method serves both Undo and Redo.
        fUndoText = std::move(current);
        fUndoStyles = std::move(taken);
    }
    fRedo = !fRedo;
    // The selection goes back to where it was, and the one left becomes
    // what the next toggle puts back.
    TbTextEditSetSelect(fUndoStart, fUndoEnd, te);
    fUndoStart = currentStart;
    fUndoEnd = currentEnd;
    TbTextEditCalText(te);
    Redraw();
}

// --- content size and scrolling ---

void VAsiTextEditor::VAsiTextZone::UpdateContentSize(int16_t mode)
{
    TbTextEditRecord* te = fRecord.get();
    VScrollBar* horizontal = fEditor->GetHorizontalBar();
    // With a horizontal bar shown the content gets a fixed, very large width; otherwise it is as
    // wide as the zone.
    const int32_t width = horizontal != nullptr && horizontal->IsShown() ? 0x7FFF : GetWidth();
    const int32_t lines = TbTextEditLineCount(te);
    // The height of all lines plus 2 pixels, within the 16-bit range and never less than the zone:
    // in a zone 100 high, lines of 300 give 302 and lines of 50 give 100.
    int32_t height = std::min(0x7FFF, TbTextEditGetHeight(lines - 1, 0, te) + 2);
    height = std::max(height, GetHeight());
    if (width != GetContentWidth() || height != GetContentHeight())
        SetContentSize(width, height, true, mode);
    if (IsShown())
        InvalidateAll(mode);
}

void VAsiTextEditor::VAsiTextZone::ScrollSelectionIntoView()
{
    // The record finds the scrolling itself. It is lined up with the zone, allowed to scroll its
    // selection into view, and the distance its destination moved is then carried over to the
    // zone's scroll position.
    TbTextEditRecord* te = fRecord.get();
    PlaceDestination();
    const Rect before = te->destRect;
    TbTextEditAutoView(true, te);
    TbTextEditSelView(te);
    // Switched off again at once, so that later calls on the record cannot scroll it behind the
    // zone's back.
    TbTextEditAutoView(false, te);
    const int32_t dh = te->destRect.left - before.left;
    const int32_t dv = te->destRect.top - before.top;
    // The signs are opposite: a destination whose top went from 1 to -41 gives dv = -42, and the
    // scroll position grows by 42.
    if (dh != 0 || dv != 0)
        SetScrollPosition(GetScrollH() - dh, GetScrollV() - dv, true, kInvalidateLater);
    PlaceDestination();
}

void VAsiTextEditor::VAsiTextZone::SetScrollPosition(int32_t h, int32_t v, bool notify, int16_t data)
{
    // The base comes first, since PlaceDestination reads the position back from it and so follows
    // what the base settled on, not what was asked for.
    VScrolledView::SetScrollPosition(h, v, notify, data);
    PlaceDestination();
}

void VAsiTextEditor::VAsiTextZone::SetContentSize(int32_t width, int32_t height, bool notify, int16_t data)
{
    VScrolledView::SetContentSize(width, height, notify, data);
    PlaceDestination();
}

void VAsiTextEditor::VAsiTextZone::ShiftScrollPosition(int32_t dx, int32_t dy)
{
    VScrolledView::ShiftScrollPosition(dx, dy);
    PlaceDestination();
}

int32_t VAsiTextEditor::VAsiTextZone::GetLineStepV(bool backward)
{
    // The height of the first line at or after the character 5 pixels
    // above (or below) the view's top.
    TbTextEditRecord* te = fRecord.get();
    // Coordinates in a Point go vertical first. The five pixels pick the line just above the top
    // edge when going back and the one just below it when going forward.
    const Point probe{Clamp16(te->viewRect.top + (backward ? -5 : 5)), te->viewRect.left};
    const int32_t offset = TbTextEditGetOffset(probe, te);
    const int32_t line = TbTextEditLineOf(offset, te);
    // Past the last line, or without a usable line height, a fixed step keeps the scrolling
    // moving.
    if (line >= TbTextEditLineCount(te) || te->lineHeight <= 0)
        return kDefaultLineStep;
    return te->lineHeight;
}

void VAsiTextEditor::VAsiTextZone::MoveTo(int32_t x, int32_t y, int16_t redraw)
{
    // The record's rectangles are the zone's own: a move leaves them.
    VScrolledView::MoveTo(x, y, redraw);
}

void VAsiTextEditor::VAsiTextZone::Resize(int32_t width, int32_t height, int16_t redraw)
{
    // Compared before the base call, which replaces the old size.
    const bool changed = width != GetWidth() || height != GetHeight();
    VScrolledView::Resize(width, height, redraw);
    if (!changed || fRecord == nullptr)
        return;
    TbTextEditRecord* te = fRecord.get();
    // The order matters: the destination is derived from the new view rectangle, the line breaks
    // from the destination's width, and the content size from the resulting number of lines.
    te->viewRect = Rect{1, 1, Clamp16(height - 2), Clamp16(width - 2)};
    PlaceDestination();
    TbTextEditCalText(te);
    UpdateContentSize(kInvalidateLater);
}

// --- drawing ---

void VAsiTextEditor::VAsiTextZone::DrawContent(VPainter& painter)
{
    if (!IsShown())
        return;
    TbTextEditRecord* te = fRecord.get();
    if (te->viewRect.right != GetWidth() - 2 || te->viewRect.bottom != GetHeight() - 2) {
        te->viewRect.right = Clamp16(GetWidth() - 2);
        te->viewRect.bottom = Clamp16(GetHeight() - 2);
        TbTextEditCalText(te);
    }
    PlaceDestination();
    // The painter's origin is the content's: the zone's corner lies at the
    // scroll position.
    VPainterOriginGuard origin(painter, GetScrollH(), GetScrollV());
    // Without an offscreen bitmap nothing is drawn.
    (void)DrawTextEditRecord(painter, *te, GetWidth(), GetHeight(), fBackColour);
}

// --- mouse ---

void VAsiTextEditor::VAsiTextZone::AutoScroll(Point point)
{
    TbTextEditRecord* te = fRecord.get();
    if (TbPtInRect(point, te->viewRect))
        return;
    int32_t dx = 0, dy = 0;
    VScrollBar* vertical = fEditor->GetVerticalBar();
    VScrollBar* horizontal = fEditor->GetHorizontalBar();
    if (vertical != nullptr && vertical->IsShown()) {
        // Scrolls down only while content is left below and up only while the position is above 0,
        // so a drag held outside the view stops at the ends.
        if (point.v > te->viewRect.bottom && GetScrollV() + GetHeight() < GetContentHeight())
            dy = GetLineStepV(false);
        else if (point.v < te->viewRect.top && GetScrollV() > 0)
            dy = -GetLineStepV(true);
        if (dy != 0)
            TbTextEditSetSelect(te->selStart, te->selStart, te);
    }
    if (horizontal != nullptr && horizontal->IsShown()) {
        if (point.h > te->viewRect.right)
            dx = GetLineStepH(false);
        else if (point.h < te->viewRect.left)
            dx = -GetLineStepH(true);
    }
    if (dx != 0 || dy != 0) {
        // Drawn at once, because the drag is still being tracked when this is called.
        SetScrollPosition(GetScrollH() + dx, GetScrollV() + dy, true, kInvalidateDrawNow);
        InvalidateAll(kInvalidateDrawNow);
    }
}

bool VAsiTextEditor::VAsiTextZone::OnMouseDown(VClic& click)
{
    if (!IsShown() || !fEditor->IsShown() || !fEditor->IsEnabled())
        return false;
    // A zone that cannot get the focus leaves the click unhandled and its selection untouched.
    if (!IsFocused()) {
        if (!TakeFocus())
            return false;
        TbTextEditActivate(fRecord.get());
    }
    // The click arrives in content coordinates; the record's are the zone's.
    const Point point{Clamp16(click.Y() - GetScrollV()), Clamp16(click.X() - GetScrollH())};
    TbTextEditClick(point, click.IsShiftKey(), fRecord.get());
    // The drag scrolls the zone when the pointer leaves the view.
    TrackTextEditDrag(fRecord.get(), point, *this,
        [](Point at, void* zone) { static_cast<VAsiTextZone*>(zone)->AutoScroll(at); }, this);
    // The flags say that the start of the selection is the edge Shift and the arrows move. A new
    // selection by mouse begins without that.
    fAnchorH = fAnchorV = false;
    Redraw();
    return true;
}

bool VAsiTextEditor::VAsiTextZone::OnRightMouseDown(VClic& click)
{
    if (!fEditor->IsShown() || !fEditor->IsEnabled())
        return false;
    // The style commands are brought up to date before the menu opens, so it shows the state of
    // the current selection.
    fEditor->UpdateStyleCommands();
    PopUpTextMenu(FrameworkResourceFile(), kTextEditorContextMenu, click.X() - GetScrollH(),
        click.Y() - GetScrollV(), 0);
    return true;
}

bool VAsiTextEditor::VAsiTextZone::OnMouseWheel(VClic& click)
{
    const int32_t count = click.GetWheelDelta();
    if (count == 0)
        return false;
    // A positive count scrolls back towards the top: a count of 2 with a step of 14 takes 28 off
    // the position.
    const int32_t step = GetLineStepV(count > 0);
    SetScrollPosition(GetScrollH(), GetScrollV() - count * step, true, kInvalidateLater);
    Redraw();
    return true;
}

// --- keys ---

int16_t VAsiTextEditor::VAsiTextZone::DoKey(const VKeySwitch& key)
{
    if (!CanAct() || key.IsCommandDown())
        return kKeyNotHandled;
    TbTextEditRecord* te = fRecord.get();
    const bool shift = key.IsShiftDown();
    // The selection as it was before the key; the cases below change the record's own fields while
    // they still need the old ends.
    const int32_t start = te->selStart;
    const int32_t end = te->selEnd;
    switch (key.GetKeyNumber()) {
    case kKeyHome:
        // With Shift the selection reaches from the start of the text to its old end; otherwise
        // the caret goes to 0.
        TbTextEditSetSelect(0, shift ? end : 0, te);
        break;
    case kKeyEnd:
        TbTextEditSetSelect(shift ? start : te->teLength, te->teLength, te);
        break;
    case kKeyPageUp:
    case kKeyPageDown:
        DoScrollCommand(key.GetKeyNumber());
        break;
    case kKeyLeft:
        if (!shift) {
            fAnchorH = false;
            const int32_t at = TbTextEditPreviousOffset(start, te);
            TbTextEditSetSelect(at, at, te);
        } else {
            int32_t s = start, e = end;
            // Shift and Left from a caret make the start the moving edge. From 5 the selection
            // becomes 4 to 5; Shift and Right then moves the start back to 5, and a further one
            // finds a caret again and moves the end to 6.
            if (s == e)
                fAnchorH = true;
            if (fAnchorH || fAnchorV)
                s = TbTextEditPreviousOffset(s, te);
            else
                e = TbTextEditPreviousOffset(e, te);
            s = std::max(0, s);
            TbTextEditSetSelect(s, std::max(s, e), te);
        }
        break;
    case kKeyRight:
        if (!shift) {
            fAnchorH = false;
            const int32_t at = TbTextEditNextOffset(end, te);
            TbTextEditSetSelect(at, at, te);
        } else {
            int32_t s = start, e = end;
            if (s == e)
                fAnchorH = false;
            if (fAnchorH || fAnchorV)
                s = TbTextEditNextOffset(s, te);
            else
                e = TbTextEditNextOffset(e, te);
            // The end is never allowed below the start, which the record expects to be in order.
            TbTextEditSetSelect(s, std::max(s, e), te);
        }
        break;
    case kKeyUp:
        if (!shift) {
            // The record moves its own caret by a line when it is given the arrow's character
            // code, since only it knows the line breaks.
            TbTextEditKey(kRecordUp, te);
            fAnchorV = false;
        } else if (fAnchorV) {
            // To move one edge by a line, the selection is first collapsed onto that edge, the
            // record moves the caret, and the other, remembered edge is put back.
            TbTextEditSetSelect(start, start, te);
            TbTextEditKey(kRecordUp, te);
            TbTextEditSetSelect(te->selStart, end, te);
        } else {
            if (start == end)
                fAnchorV = true;
            TbTextEditSetSelect(end, end, te);
            TbTextEditKey(kRecordUp, te);
            const int32_t caret = te->selStart;
            // The end was the moving edge. If it passes the start, the edges change roles: with 10
            // to 14 selected and the caret landing on 3, the selection becomes 3 to 10, and the
            // start moves from then on.
            if (start < caret) {
                TbTextEditSetSelect(start, caret, te);
            } else {
                fAnchorV = true;
                TbTextEditSetSelect(caret, start, te);
            }
        }
        break;
    case kKeyDown:
        if (!shift) {
            TbTextEditKey(kRecordDown, te);
            fAnchorV = false;
        } else if (fAnchorV) {
            TbTextEditSetSelect(start, start, te);
            TbTextEditKey(kRecordDown, te);
            const int32_t caret = te->selStart;
            // The reverse of the case above: the moving start has passed the old end, which
            // becomes the new start, and the end is the moving edge again.
            if (end < caret) {
                fAnchorV = false;
                TbTextEditSetSelect(end, caret, te);
            } else {
                TbTextEditSetSelect(caret, end, te);
            }
        } else {
            if (start == end)
                fAnchorV = false;
            TbTextEditSetSelect(end, end, te);
            TbTextEditKey(kRecordDown, te);
            TbTextEditSetSelect(start, te->selStart, te);
        }
        break;
    case kKeyDelete:
        fEditor->SetModified(true);
        fAnchorH = fAnchorV = false;
        BeginChange(false);
        TbTextEditKey(kRecordBackspace, te);
        EndChange(true);
        break;
    case kKeyForwardDelete:
        fEditor->SetModified(true);
        fAnchorH = fAnchorV = false;
        // A bare caret is widened over the next character, so that the deletion has something to
        // remove. This happens before BeginChange, so an undo brings the character back selected.
        if (start == end)
            TbTextEditSetSelect(start, TbTextEditNextOffset(start, te), te);
        BeginChange(false);
        TbTextEditDelete(te);
        EndChange(true);
        break;
    default: {
        const std::string bytes = MacBytesOfKey(key);
        // The text the key would leave must stay within the limit.
        if (GetLengthWithoutSelection() + std::max<int32_t>(1, int32_t(bytes.size())) > kAsiTextMaxLength)
            return kKeyNotHandled;
        BeginChange(false);
        bool typed = false;
        for (char byte : bytes) {
            const uint8_t b = uint8_t(byte);
            // Tab, return, printable characters and the upper half of the character set are typed.
            // Other control codes must not get through: the record would obey 8, 30 and 31 as
            // backspace and caret moves.
            if (b == 9 || b == 13 || (b >= 32 && b <= 126) || b >= 128) {
                TbTextEditKey(b, te);
                fEditor->SetModified(true);
                fAnchorH = fAnchorV = false;
                typed = true;
            }
        }
        // If nothing was typed, the snapshot is dropped and the previous undo state survives.
        EndChange(typed);
        if (!typed) {
            TbSysBeep(0);
            return kKeyNotHandled;
        }
        break;
    }
    }
    // The content size comes first, so that a line just added at the end already lies within the
    // range that can be scrolled to.
    UpdateContentSize(kInvalidateDrawNow);
    ScrollSelectionIntoView();
    Redraw();
    return 0;
}

// --- focus and activity ---

void VAsiTextEditor::VAsiTextZone::GainFocus()
{
    if (IsShown())
        TbTextEditActivate(fRecord.get());
    VScrolledView::GainFocus();
    Redraw();
}

void VAsiTextEditor::VAsiTextZone::LoseFocus(VFrame* newFocus)
{
    // Asked before the base call, after which the zone may no longer count as focused.
    if (IsFocused() && IsShown())
        TbTextEditDeactivate(fRecord.get());
    VScrolledView::LoseFocus(newFocus);
    Redraw();
}

void VAsiTextEditor::VAsiTextZone::OnActivate(bool active)
{
    VScrolledView::OnActivate(active);
    if (!CanAct())
        return;
    TbTextEditRecord* te = fRecord.get();
    if (active) {
        // The selection saved on deactivation is put back before the record becomes active again.
        TbTextEditSetSelect(fSavedStart, fSavedEnd, te);
        TbTextEditActivate(te);
    } else {
        TbTextEditDeactivate(te);
        fSavedStart = te->selStart;
        fSavedEnd = te->selEnd;
    }
    Redraw();
}

void VAsiTextEditor::VAsiTextZone::Idle()
{
    if (!CanAct())
        return;
    // Redraws only when the caret has just blinked on or off, so idle time does not repaint the
    // zone continually.
    const bool shown = fRecord->caretShown;
    TbTextEditIdle(fRecord.get());
    if (shown != fRecord->caretShown)
        Redraw();
}

// --- edit commands and the clipboard ---

void VAsiTextEditor::VAsiTextZone::Copy() const
{
    const TbTextEditRecord* te = fRecord.get();
    // An empty selection leaves the clipboard's contents as they are.
    if (te->selStart >= te->selEnd)
        return;
    std::string styles;
    const bool styled = WriteStyleScrap(ScrapRuns(TbTextEditGetStyleRuns(te->selStart, te->selEnd, te)), &styles);
    // Cleared once, before both entries. Clearing between them would lose the text just put there.
    TbZeroScrap();
    // A scrap short of memory keeps what it could; the text is unchanged.
    (void)TbPutScrap(te->selEnd - te->selStart, kScrapText, TbTextEditText(te) + te->selStart);
    if (styled)
        (void)TbPutScrap(int32_t(styles.size()), kScrapStyles, styles.data());
}

void VAsiTextEditor::VAsiTextZone::Paste()
{
    Handle text = TbNewHandle(0);
    if (text == nullptr)
        return;
    const int32_t size = TbGetScrap(text, kScrapText);
    // A negative size means that no text could be had. In that case, or when the result would
    // exceed the limit, the method leaves before anything is changed.
    if (size < 0 || size + GetLengthWithoutSelection() > kAsiTextMaxLength) {
        TbDisposeHandle(text);
        return;
    }
    TbTextEditRecord* te = fRecord.get();
    BeginChange(false);
    // Remembered now, because the insertion moves the selection and the pasted styles must start
    // here.
    const int32_t at = te->selStart;
    const bool inserted = TbTextEditInsert(size > 0 ? *text : nullptr, size, te) == kTbNoErr;
    TbDisposeHandle(text);
    // The scrap's styles over the pasted text, when it has them.
    Handle styles = TbNewHandle(0);
    const int32_t styleSize = styles != nullptr ? TbGetScrap(styles, kScrapStyles) : -1;
    std::vector<StyleScrapRun> runs;
    if (inserted && size > 0 && styleSize > 0 &&
        ReadStyleScrap(reinterpret_cast<const uint8_t*>(*styles), size_t(styleSize), &runs) && !runs.empty())
        TbTextEditUseStyleRuns(at, at + size, RecordRuns(runs), te);
    if (styles != nullptr)
        TbDisposeHandle(styles);
    // Ended only after the styles are set, so one undo takes back the pasted text and its styles
    // together.
    EndChange(inserted);
    TbTextEditCalText(te);
}

uint8_t VAsiTextEditor::VAsiTextZone::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    TbTextEditRecord* te = fRecord.get();
    switch (code) {
    case kEditMsgUndo:
    case kEditMsgRedo:
        // Both commands run the same exchange of current and saved state, so which one was sent
        // makes no difference.
        Undo();
        fEditor->SetModified(true);
        UpdateContentSize(kInvalidateDrawNow);
        break;
    case kEditMsgCut:
        BeginChange(false);
        Copy();
        TbTextEditDelete(te);
        EndChange(true);
        UpdateContentSize(kInvalidateLater);
        fEditor->SetModified(true);
        break;
    case kEditMsgCopy:
        BeginChange(false);
        Copy();
        EndChange(true);
        break;
    case kEditMsgPaste: {
        const int32_t before = te->teLength;
        const int32_t selected = GetLength(false);
        Paste();
        if (te->teLength != before || selected != 0) {
            UpdateContentSize(kInvalidateLater);
            fEditor->SetModified(true);
        }
        break;
    }
    case kEditMsgClear:
        fAnchorH = fAnchorV = false;
        // With only a caret, the character after it is cleared.
        if (te->selStart == te->selEnd)
            TbTextEditSetSelect(te->selStart, TbTextEditNextOffset(te->selStart, te), te);
        BeginChange(false);
        TbTextEditDelete(te);
        EndChange(true);
        UpdateContentSize(kInvalidateLater);
        fEditor->SetModified(true);
        break;
    case kEditMsgSelectAll:
        TbTextEditSetSelect(0, kSelectToEnd, te);
        break;
    default:
        // Commands other than the editing ones go on to the parent, without the redraw that
        // follows the handled ones.
        return GetParent() != nullptr ? GetParent()->SendMessage(sender, code, data) : 0;
    }
    Redraw();
    return 0;
}

int32_t VAsiTextEditor::VAsiTextZone::GetEditCommandFlags() const
{
    const TbTextEditRecord* te = fRecord.get();
    // Paste is offered without a look at the clipboard; Paste itself copes with one that holds no
    // text.
    int32_t flags = kEditFlagPaste;
    if (te->teLength > 0) {
        // Offered without a selection too, since Clear then removes the character after the caret.
        flags |= kEditFlagClear;
        if (!(te->selStart == 0 && te->selEnd == te->teLength))
            flags |= kEditFlagSelectAll;
    }
    if (te->selStart != te->selEnd)
        flags |= kEditFlagCut | kEditFlagCopy;
    // Both are offered together, as either one performs the same exchange.
    if (CanUndo())
        flags |= kEditFlagUndo | kEditFlagRedo;
    return flags;
}

bool VAsiTextEditor::VAsiTextZone::AcceptsScrapFlavor(uint32_t type) const
{
    // Styles alone are not accepted, because Paste can apply them only over text it has just
    // inserted.
    return type == kScrapText;
}

// --- the editor ---

VAsiTextEditor::VAsiTextEditor(VView* parent, const VShape* bounds, bool verticalBar, bool horizontalBar)
    : VTextEditorImp(parent, bounds, verticalBar, horizontalBar)
{
    fZone = new VAsiTextZone(this);
    SetScrolledView(fZone, true);
    SetEditable(true);
    SetOption(true);
    SetModified(false);
    // Called once the zone is in place, because the size depends on the editor's horizontal bar.
    fZone->UpdateContentSize(kInvalidateNone);
}

VAsiTextEditor::~VAsiTextEditor() = default;

VAsiTextEditor* VAsiTextEditor::Create(VView* parent, const VShape* bounds, bool verticalBar, bool horizontalBar)
{
    // Only a lack of memory, the zone's failure to get its record included, becomes null; other
    // exceptions pass through to the caller.
    try {
        return new VAsiTextEditor(parent, bounds, verticalBar, horizontalBar);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool VAsiTextEditor::InsertText(const char* text, int32_t length, bool replaceAll)
{
    length = std::max(0, length);
    // Added up in 64 bits, so a length near the 32-bit limit cannot wrap and slip under the
    // maximum.
    const int64_t result = replaceAll ? int64_t(length) : int64_t(length) + fZone->GetLengthWithoutSelection();
    if (result > kAsiTextMaxLength) {
        TbSysBeep(1);
        return false;
    }
    TbTextEditRecord* te = fZone->Record();
    fZone->BeginChange(false);
    // Selected after BeginChange, so that an undo returns to the user's own selection and not to
    // the whole text.
    if (replaceAll)
        TbTextEditSetSelect(0, kSelectToEnd, te);
    TbTextEditDelete(te);
    if (length < 1) {
        ApplyStandardFont(6);
    } else if (TbTextEditInsert(text, length, te) != kTbNoErr) {
        fZone->EndChange(false);
        TbSysBeep(1);
        return false;
    }
    if (replaceAll)
        fZone->SetScrollPosition(0, 0, true, kInvalidateLater);
    fZone->EndChange(true);
    fZone->UpdateContentSize(kInvalidateLater);
    SetModified(true);
    return true;
}

Handle VAsiTextEditor::CopyText(bool all) const
{
    const TbTextEditRecord* te = fZone->Record();
    const std::string text = fZone->TextBytes();
    if (all)
        return HandleOf(text);
    return HandleOf(text.substr(size_t(te->selStart), size_t(te->selEnd - te->selStart)));
}

void VAsiTextEditor::DeleteText(bool all)
{
    TbTextEditRecord* te = fZone->Record();
    fZone->BeginChange(false);
    if (all)
        TbTextEditSetSelect(0, kSelectToEnd, te);
    TbTextEditDelete(te);
    if (all)
        fZone->SetScrollPosition(0, 0, true, kInvalidateLater);
    fZone->EndChange(true);
    // The line breaks are worked out anew before the content size, which is taken from the number
    // of lines.
    TbTextEditCalText(te);
    fZone->UpdateContentSize(kInvalidateLater);
    SetModified(true);
}

int32_t VAsiTextEditor::GetTextLength(bool all) const
{
    return fZone->GetLength(all);
}

void VAsiTextEditor::SetAlignment(int16_t kind)
{
    // Left and right are translated into the record's codes, -2 and -1; other kinds are passed on
    // as they are.
    const int16_t just = kind == kTextEditorAlignLeft ? int16_t(-2) : kind == kTextEditorAlignRight ? int16_t(-1) : kind;
    fZone->BeginChange(true);
    TbTextEditSetAlignment(just, fZone->Record());
    fZone->EndChange(true);
    fZone->Redraw();
    SetModified(true);
}

void VAsiTextEditor::ChangeStyle(int16_t mode, const TbTextStyle& style)
{
    TbTextEditRecord* te = fZone->Record();
    TbTextStyle current;
    // Nothing is done, and no undo state used up, when the whole selection already has the wanted
    // style. Only the attributes named in the mode are compared. With a mere caret the style is
    // set in any case.
    if (TbTextEditContinuousStyle(mode, &current, te) && te->selStart < te->selEnd) {
        const TbTextStyle wanted = style;
        bool same = true;
        if ((mode & kTbStyleFont) && current.font != wanted.font)
            same = false;
        if ((mode & kTbStyleSize) && current.size != wanted.size)
            same = false;
        if ((mode & kTbStyleColour) && !(current.colour.red == wanted.colour.red &&
            current.colour.green == wanted.colour.green && current.colour.blue == wanted.colour.blue))
            same = false;
        if (same)
            return;
    }
    fZone->BeginChange(true);
    const bool done = TbTextEditSetStyle(mode, style, te);
    fZone->EndChange(done);
    TbTextEditCalText(te);
    fZone->UpdateContentSize(kInvalidateLater);
    if (IsShown())
        ShowSelection();
    SetModified(true);
}

// This setter and the two after it fill just the field that their mode names; the rest of the
// style keeps its defaults and is not looked at.
void VAsiTextEditor::SetFont(int16_t fontNumber)
{
    TbTextStyle style;
    style.font = fontNumber;
    ChangeStyle(kTbStyleFont, style);
}

void VAsiTextEditor::SetSize(int16_t size)
{
    TbTextStyle style;
    style.size = size;
    ChangeStyle(kTbStyleSize, style);
}

void VAsiTextEditor::SetTextColor(uint32_t colour)
{
    TbTextStyle style;
    style.colour = RgbOf(colour);
    ChangeStyle(kTbStyleColour, style);
}

void VAsiTextEditor::SetFaceBit(uint8_t bit, bool)
{
    TbTextEditRecord* te = fZone->Record();
    TbTextStyle style;
    style.face = bit;
    fZone->BeginChange(true);
    // In the toggle mode the record flips the bit by itself, so the unnamed bool parameter has no
    // part in the result.
    const bool done = TbTextEditSetStyle(kTbStyleFace + kTbStyleToggle, style, te);
    fZone->EndChange(done);
    fZone->UpdateContentSize(kInvalidateLater);
    if (IsShown())
        ShowSelection();
    SetModified(true);
}

void VAsiTextEditor::SetPlain()
{
    TbTextStyle style;
    style.face = 0;
    TbTextEditSetStyle(kTbStyleFace, style, fZone->Record());
    fZone->Redraw();
    SetModified(true);
}

void VAsiTextEditor::SetBackColor(uint32_t colour)
{
    fZone->SetBackColor(colour);
}

void VAsiTextEditor::ApplyStandardFont(int16_t kind)
{
    // Wrapped in a change of its own, so style setters that the base calls nest inside it and make
    // a single undo step.
    fZone->BeginChange(true);
    VTextEditorImp::ApplyStandardFont(kind);
    fZone->EndChange(true);
}

// The result says whether the whole selection shares one font. With a mixed selection it is false,
// and the number is still written to the output.
bool VAsiTextEditor::GetFontId(int16_t& out) const
{
    TbTextStyle style;
    const bool same = TbTextEditContinuousStyle(kTbStyleFont, &style, fZone->Record());
    out = style.font;
    return same;
}

bool VAsiTextEditor::GetFontName(VString& out) const
{
    int16_t number = 0;
    const bool same = GetFontId(number);
    unsigned char name[256] = {};
    TbGetFontName(number, name);
    // The name is a Pascal string: its first byte is the length and the characters follow.
    TextEditStringFromUnits(TextEditUnitsOfMacText(std::string(reinterpret_cast<const char*>(name + 1), name[0])), out);
    return same;
}

bool VAsiTextEditor::GetFace(uint8_t& out) const
{
    TbTextStyle style;
    const bool same = TbTextEditContinuousStyle(kTbStyleFace, &style, fZone->Record());
    out = style.face;
    return same;
}

bool VAsiTextEditor::GetSize(int16_t& out) const
{
    TbTextStyle style;
    const bool same = TbTextEditContinuousStyle(kTbStyleSize, &style, fZone->Record());
    // A run without a positive size is reported as 8.
    out = style.size > 0 ? style.size : int16_t(8);
    return same;
}

bool VAsiTextEditor::GetTextColor(uint32_t& out) const
{
    TbTextStyle style;
    const bool same = TbTextEditContinuousStyle(kTbStyleColour, &style, fZone->Record());
    out = ColourOf(style.colour);
    return same;
}

void VAsiTextEditor::SetSelection(int32_t start, int32_t end)
{
    TbTextEditRecord* te = fZone->Record();
    // Out-of-range ends are pulled in: -5 to 999 in a text of 40 becomes 0 to 40.
    start = std::max(0, start);
    end = std::min(end, te->teLength);
    if (fZone->IsFocused() && fZone->IsShown()) {
        TbTextEditSetSelect(start, end, te);
        fZone->Redraw();
    } else if (end >= start) {
        // Without the focus the range is only noted in the record, with no redraw, and one whose
        // end lies before its start is ignored.
        te->selStart = start;
        te->selEnd = end;
    }
}

void VAsiTextEditor::GetSelection(int32_t& start, int32_t& end) const
{
    start = fZone->Record()->selStart;
    end = fZone->Record()->selEnd;
}

void VAsiTextEditor::ShowSelection()
{
    fZone->ScrollSelectionIntoView();
}

int32_t VAsiTextEditor::FindText(int32_t from, const VString& pattern, bool select)
{
    // Converted to the record's character set, so that lengths and the returned position count
    // bytes of the record's text.
    const std::string wanted = MacTextOfTextEditUnits(TextEditUnitsOf(pattern));
    if (wanted.size() > 255)
        return -1;
    const std::string text = fZone->TextBytes();
    if (from < 0 || wanted.empty() || wanted.size() > text.size())
        return -1;
    // Each place compared as the program compares texts (its default
    // comparison: case folded).
    const int32_t count = int32_t(wanted.size());
    VText candidate;
    // The last place tried still leaves room for the whole pattern: 4 bytes in a text of 10 are
    // tried up to position 6.
    for (int32_t at = from; at <= int32_t(text.size()) - count; ++at) {
        candidate.FromChars(text.data(), at, count, kCharSetMacRoman);
        if (candidate.CompareText(pattern, 0) != 0)
            continue;
        if (select)
            SetSelection(at, at + count);
        return at;
    }
    return -1;
}

bool VAsiTextEditor::ReplaceText(int32_t start, int32_t count, const VString& with)
{
    const std::string bytes = MacTextOfTextEditUnits(TextEditUnitsOf(with));
    const int32_t length = int32_t(std::min<size_t>(bytes.size(), INT32_MAX));
    // A count of -1 stands for as many characters as the new text has, and a start of -1 for the
    // current selection.
    if (count == -1)
        count = length;
    TbTextEditRecord* te = fZone->Record();
    if (start != -1 && (start < 0 || start > te->teLength || count < 0))
        return false;
    // Only characters that exist are deducted: in a text of 100, replacing 10 from position 95 by
    // 8 removes 5 and gives 103.
    const int64_t result = start != -1 ? int64_t(te->teLength) + length - std::min(count, te->teLength - start)
                                       : int64_t(length) + fZone->GetLengthWithoutSelection();
    if (result > kAsiTextMaxLength)
        return false;
    fZone->BeginChange(false);
    if (start != -1) {
        // The selection is set aside only when a position was given, and PopSelection below runs
        // under the same condition, so the two stay paired.
        PushSelection();
        TbTextEditSetSelect(start, int32_t(std::min<int64_t>(int64_t(start) + count, te->teLength)), te);
    }
    TbTextEditDelete(te);
    const bool inserted = TbTextEditInsert(bytes.data(), length, te) == kTbNoErr;
    fZone->EndChange(inserted);
    fZone->UpdateContentSize(kInvalidateLater);
    SetModified(true);
    if (start != -1)
        PopSelection();
    return inserted;
}

void VAsiTextEditor::EnableUndo()
{
    fZone->SetUndoEnabled(true);
}

void VAsiTextEditor::DisableUndo()
{
    fZone->SetUndoEnabled(false);
}

bool VAsiTextEditor::IsUndoEnabled() const
{
    return fZone->IsUndoEnabled();
}

void VAsiTextEditor::ClearUndo()
{
    fZone->ClearUndo();
}

void VAsiTextEditor::Undo()
{
    fZone->Undo();
    fZone->UpdateContentSize(kInvalidateDrawNow);
    SetModified(true);
}

void VAsiTextEditor::Redo()
{
    Undo();
}

bool VAsiTextEditor::ApplyStyleRuns(const uint8_t* runs, int32_t size, bool asScrap)
{
    std::vector<StyleScrapRun> read;
    // Runs that are missing or cannot be read are refused before a change is opened.
    if (runs == nullptr || size < 0 || !ReadStyleScrap(runs, size_t(size), &read))
        return false;
    TbTextEditRecord* te = fZone->Record();
    fZone->BeginChange(true);
    if (asScrap) {
        TbTextEditUseStyleRuns(0, te->teLength, RecordRuns(read), te);
    } else {
        // Each run from its start to the next run's (the last to the end).
        PushSelection();
        for (size_t i = 0; i < read.size(); ++i) {
            // Starts are kept within the text, and an end is never before its own start, so runs
            // out of order give empty ranges. In a text of 12, runs at 0, 4 and 9 cover 0 to 4, 4
            // to 9 and 9 to 12.
            const int32_t from = std::clamp(read[i].start, 0, te->teLength);
            const int32_t to = i + 1 < read.size() ? std::clamp(read[i + 1].start, from, te->teLength) : te->teLength;
            TbTextEditSetSelect(from, to, te);
            TbTextEditSetStyle(kTbStyleAll, RecordRuns({read[i]}).front().style, te);
        }
        PopSelection();
    }
    fZone->EndChange(true);
    TbTextEditCalText(te);
    fZone->UpdateContentSize(kInvalidateLater);
    SetModified(true);
    return true;
}

// Describes the selection only. The result is null when the runs cannot be written as a style
// scrap or memory is short.
Handle VAsiTextEditor::GetStyleHandle() const
{
    const TbTextEditRecord* te = fZone->Record();
    std::string scrap;
    if (!WriteStyleScrap(ScrapRuns(TbTextEditGetStyleRuns(te->selStart, te->selEnd, te)), &scrap))
        return nullptr;
    return HandleOf(scrap);
}

int32_t VAsiTextEditor::GetEditCommandFlags() const
{
    return fZone->GetEditCommandFlags();
}

uint8_t VAsiTextEditor::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    // The test relies on the editing codes lying in one unbroken range. What the zone itself sends
    // is passed on to the base instead of straight back to the zone.
    if (code >= kEditMsgUndo && code <= kEditMsgSelectAll && sender != fZone)
        return fZone->SendMessage(sender, code, data);
    return VTextEditorImp::SendMessage(sender, code, data);
}
