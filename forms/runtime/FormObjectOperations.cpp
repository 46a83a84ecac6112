// The object-property commands' operations on form objects.
#include "forms/runtime/FormObjectOperations.h"

#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormGrid.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectControl.h"
#include "forms/runtime/VFormObjectRef.h"

#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "structure/FormObjects.h"

#include "forms/grid/GridView.h"

#include "framework/controls/VFrameTextEdit.h"
#include "framework/graphics/VPainter.h"
#include "framework/core/VStr.h"
#include "framework/graphics/PaintingLayer.h"
#include "framework/ui/DrawingHelpers.h"
#include "platform/toolbox/TbFontNames.h"
#include "framework/util/ValueCell.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Accepts a rectangle given from either end on each axis. Rect lists top, left, bottom, right, so
// {30, 5, 10, 40} comes back as {10, 5, 30, 40}.
Rect Normalised(const Rect& r)
{
    return Rect{std::min(r.top, r.bottom), std::min(r.left, r.right), std::max(r.top, r.bottom),
        std::max(r.left, r.right)};
}

// Sums of two or three 16-bit coordinates are formed in 32 bits and pinned here: 32760 + 20 gives
// 32767, where a plain cast would wrap to a negative coordinate.
int16_t Clamp16(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, -32768, 32767));
}

// The setters below end here once the description holds the new values. The dirty mark is set
// unconditionally, while the invalidation is left out during offscreen drawing.
void Redraw(VFormObject& object)
{
    object.MarkDirty(/*force=*/false);
    InvalidateObjectUnlessDrawing(true, &object);
}

// An offset of -1, a kind without such a word, writes nothing, and neither does a block too short
// for both bytes: in a 10-byte block offset 8 is written and offset 9 is not.
void PutWord(FormObject& o, int32_t offset, int16_t value)
{
    if (offset >= 0 && size_t(offset) + 2 <= o.block.size())
        std::memcpy(o.block.data() + offset, &value, 2);
}

// The block's colour words of a kind (-1: none).
void ColorOffsets(FormObjectKind kind, int32_t* fore, int32_t* back)
{
    *fore = *back = -1;
    // Kinds that fall to the default keep both offsets at -1, which PutWord ignores, so a caller
    // need not ask whether the kind has colour words.
    switch (kind) {
    case FormObjectKind::kField:
        *fore = kFieldObjectForeColor;
        *back = kFieldObjectBackColor;
        break;
    case FormObjectKind::kRectangle:
    case FormObjectKind::kRoundRectangle:
    case FormObjectKind::kOval:
    case FormObjectKind::kLine:
        *fore = kShapeForeColor;
        *back = kShapeBackColor;
        break;
    case FormObjectKind::kStaticText:
    case FormObjectKind::kGroupBox:
        *fore = kTextForeColor;
        *back = kTextBackColor;
        break;
    case FormObjectKind::kActive:
        *fore = kActiveForeColor;
        *back = kActiveBackColor;
        break;
    default:
        break;
    }
}

// The three font setters change nothing on kinds outside this list, such as lines and rectangles.
bool ShowsText(FormObjectKind kind)
{
    return kind == FormObjectKind::kField || kind == FormObjectKind::kStaticText || kind == FormObjectKind::kActive
        || kind == FormObjectKind::kGroupBox;
}

} // namespace

// The iterator steps on only after the action has returned, so the action runs while the iterator
// still stands on that object's entry and must leave the entry in place.
int32_t ForEachFormObject(VFormContext& context, const VFormObjectRef& reference,
    const std::function<void(VFormObject&)>& action)
{
    int32_t count = 0;
    for (VFormObjectIterator it(context.FormRecord()); it.Current() != nullptr; it.Next()) {
        VFormObject* object = context.ObjectOf(it.Current());
        // An entry of the form record without a runtime object is skipped and not counted, like
        // one the reference does not match.
        if (object == nullptr || !object->MatchesReference(reference))
            continue;
        ++count;
        action(*object);
    }
    return count;
}

// With relative values {5, -5, 10, 0}, an object at {10, 20, 30, 60} goes to {15, 15, 45, 55}:
// down 5, left 5, 10 higher and as wide as before.
bool MoveObject(VFormObject& object, const Rect& values, bool absolute)
{
    FormObject& o = *object.Description();
    // A copy, not a reference: MoveTo changes the bounds in the description, and the comparison
    // after it needs the old ones.
    const Rect current = o.bounds;
    Rect target;
    if (absolute) {
        target = values;
    } else {
        target.top = Clamp16(int32_t(current.top) + values.top);
        // The bottom takes the move as well as the growth, and the right side likewise; with the
        // growth alone, a moved object would change its size.
        target.bottom = Clamp16(int32_t(current.bottom) + values.top + values.bottom);
        target.left = Clamp16(int32_t(current.left) + values.left);
        target.right = Clamp16(int32_t(current.right) + values.left + values.right);
    }
    // A line's direction lies in its description apart from its bounds,
    // which stay normalised: moved or grown, it draws the same way. Placed
    // on a rectangle given from its end to its start on one axis, it runs
    // that way.
    const uint8_t direction = o.kind == FormObjectKind::kLine && absolute
        ? uint8_t((values.right < values.left) != (values.bottom < values.top) ? 1 : 0)
        : o.direction;
    // The direction was worked out from the raw values above, because normalising loses which end
    // came first. A negative growth that turns the rectangle inside out is put in order here too.
    const bool moved = object.MoveTo(Normalised(target), /*redraw=*/true);
    // The direction is taken over when the object moved, or when its bounds are unchanged and only
    // the line's slant differs. Where MoveTo reports no move although the bounds differ, the old
    // direction stays.
    if (direction != o.direction && (moved || std::memcmp(&current, &o.bounds, sizeof current) == 0)) {
        o.direction = direction;
        Redraw(object);
        return true;
    }
    return moved;
}

// Relative values apply to each matched object from its own place, so a group keeps its
// arrangement; an absolute rectangle puts them all on the same spot.
bool MoveMatchingObjects(VFormContext& context, const VFormObjectRef& reference, const Rect& values, bool absolute)
{
    bool changed = false;
    // What changed is counted by the action; the number matched is not asked.
    (void)ForEachFormObject(context, reference, [&](VFormObject& object) {
        // MoveObject stands to the left of the "or" so that it runs for every match; the other way
        // round, the first object that moved would keep the later ones from moving.
        changed = MoveObject(object, values, absolute) || changed;
    });
    return changed;
}

Rect GetMatchingObjectsBounds(VFormContext& context, const VFormObjectRef& reference)
{
    Rect bounds{};
    // The flag is needed because an all-zero rectangle can't be told from a real one at the
    // origin. Without it a single object at {50, 60, 70, 90} would give {0, 0, 70, 90}.
    bool empty = true;
    // No match leaves the bounds empty.
    (void)ForEachFormObject(context, reference,
        [&](VFormObject& object) { UnionObjectRect(object, &bounds, &empty); });
    return bounds;
}

void UnionObjectRect(const VFormObject& object, Rect* rect, bool* empty)
{
    // Put in order first, since the minimum and maximum below rely on top and left being the
    // smaller sides.
    const Rect r = Normalised(object.Description()->bounds);
    // The first object replaces the rectangle and clears the flag; the later ones can only widen
    // it. The caller therefore starts with the flag set and passes the same one each time.
    if (*empty) {
        *rect = r;
        *empty = false;
        return;
    }
    rect->top = std::min(rect->top, r.top);
    rect->left = std::min(rect->left, r.left);
    rect->bottom = std::max(rect->bottom, r.bottom);
    rect->right = std::max(rect->right, r.right);
}

void SetObjectFont(VFormObject& object, int16_t font)
{
    FormObject& o = *object.Description();
    if (!ShowsText(o.kind))
        return;
    // A negative font number is stored as 0, and whether a font of that number exists is not
    // checked here; UseObjectFont falls back when no name is found for it.
    o.font = font < 0 ? int16_t(0) : font;
    Redraw(object);
}

void SetObjectFontSize(VFormObject& object, int16_t size)
{
    FormObject& o = *object.Description();
    if (!ShowsText(o.kind))
        return;
    // A negative size becomes 0, which UseObjectFont reads as "none named" and draws at 12 points.
    o.fontSize = size < 0 ? int16_t(0) : size;
    // The number just stored is a size in itself, so a relative mark left from before must not be
    // applied to it.
    o.relativeSize = false;
    Redraw(object);
}

void SetObjectFontStyle(VFormObject& object, uint8_t style)
{
    FormObject& o = *object.Description();
    if (!ShowsText(o.kind))
        return;
    o.style = style;
    Redraw(object);
}

// The colours are kept twice: as 24-bit values in the description, for every kind, and as palette
// indexes in the block, for the kinds that ColorOffsets knows.
void SetObjectColors(VFormObject& object, int32_t fore, int32_t back)
{
    FormObject& o = *object.Description();
    // Only the low 24 bits count: 0xFF123456 is stored as 0x123456, and a negative number loses
    // its sign.
    o.foreColor = fore & 0xFFFFFF;
    o.backColor = back & 0xFFFFFF;
    // The stored indexes no longer say the colours: the palette's entries
    // that match them, when any, else the palette's first.
    int32_t foreOffset = -1;
    int32_t backOffset = -1;
    ColorOffsets(o.kind, &foreOffset, &backOffset);
    RGBColor rgb;
    // One RGBColor serves both colours in turn, so the foreground index has to be stored before
    // the background is converted into it.
    LongToRGBColor(uint32_t(o.foreColor), &rgb);
    PutWord(o, foreOffset, int16_t(kColorIndexPaletteBase + MatchPaletteIndex(rgb)));
    LongToRGBColor(uint32_t(o.backColor), &rgb);
    PutWord(o, backOffset, int16_t(kColorIndexPaletteBase + MatchPaletteIndex(rgb)));
    Redraw(object);
}

void SetObjectTitle(VFormObject& object, const std::string& title)
{
    object.SetFormatText(title);
}

void SetObjectDisplayFormat(VFormObject& object, const unsigned char* format)
{
    object.SetDisplayFormat(format);
}

// Two places have to agree: the entry byte in the description, which lasts, and the edit control,
// which may exist already and would otherwise go on as before.
void SetObjectEnterable(VFormObject& object, bool enterable)
{
    FormObject& o = *object.Description();
    // The entry byte has opposite senses: in a field 0 means enterable, in an active object 1
    // does. Other kinds, and blocks too short to hold the byte, return before the control is
    // touched.
    if (o.kind == FormObjectKind::kField && o.block.size() > size_t(kFieldObjectEntryByte))
        o.block[kFieldObjectEntryByte] = enterable ? 0 : 1;
    else if (o.kind == FormObjectKind::kActive && o.block.size() > size_t(kActiveEntryByte))
        o.block[kActiveEntryByte] = enterable ? 1 : 0;
    else
        return;
    // The object's edit frame takes typing again, or only shows.
    if (VFormObject_Control* control = ControlOf(&object))
        control->SetEditEnterable(enterable && !object.GetBoundValue());
    Redraw(object);
}

// Reads the byte with the same opposite senses as SetObjectEnterable writes it. An active object
// counts as enterable for any value but 0; a kind without the byte is never enterable.
bool IsObjectEnterableFlag(const VFormObject& object)
{
    const FormObject& o = *object.Description();
    if (o.kind == FormObjectKind::kField && o.block.size() > size_t(kFieldObjectEntryByte))
        return o.block[kFieldObjectEntryByte] == 0;
    if (o.kind == FormObjectKind::kActive && o.block.size() > size_t(kActiveEntryByte))
        return o.block[kActiveEntryByte] != 0;
    return false;
}

void SetObjectAlignmentCode(VFormObject& object, int32_t code)
{
    // Indexed by the language's code less one: code 3, centre, stores 11. GetObjectAlignment holds
    // the reverse mapping, so the two must be changed together.
    static constexpr int16_t kAlignments[] = {0, 8, 11, 9};
    if (code < 1 || code > 4)
        return;
    object.SetAlignment(kAlignments[code - 1]);
    object.Invalidate(/*force=*/false);
}

void GetObjectAlignment(const VFormObject& object, int32_t* code)
{
    switch (object.GetAlignment()) {
    case 0: *code = 1; break;
    case 8: *code = 2; break;
    case 11: *code = 3; break;
    case 9: *code = 4; break;
    // The caller must give *code a value beforehand, as an alignment outside the four leaves it
    // untouched.
    default: break;
    }
}

void GetObjectFormat(const VFormObject& object, unsigned char format[256])
{
    object.GetDisplayFormat(format);
}

// The same pair of steps as the private Redraw, for callers outside that have changed an object
// themselves.
void MarkObjectDirty(VFormObject& object)
{
    object.MarkDirty(/*force=*/false);
    InvalidateObjectUnlessDrawing(true, &object);
}

void InvalidateObjectUnlessDrawing(bool invalidate, VFormObject* object)
{
    // While the process draws (a method of a row being drawn), what the
    // method changed is drawn by the drawing itself.
    if (invalidate && object != nullptr && !OwnsOffscreenDrawing())
        object->Invalidate(/*force=*/false);
}

void GetObjectSelection(const VFormObject& object, bool first, int32_t* start, int32_t* end, bool* done)
{
    // Once a selection is found, or for any object but the first, the outputs stay as they are, so
    // the walk can call this for each match.
    if (*done || !first)
        return;
    VFrameTextEdit* box = object.Context()->EditBoxOf(&object);
    if (box == nullptr)
        return;
    int32_t from = 0;
    int32_t to = 0;
    // The box counts from 0 and the language from 1, so both ends go up by one: 2 to 5 in the box
    // is reported as 3 to 6, and a caret at 4 as 5 to 5.
    box->GetSelection(&from, &to);
    *start = from + 1;
    *end = to + 1;
    *done = true;
}

bool SelectObjectText(VFormObject& object, int32_t start, int32_t end)
{
    VFrameTextEdit* box = object.Context()->EditBoxOf(&object);
    if (box == nullptr)
        return false;
    // An end before the start gives a caret at the start: 5 to 2 selects 5 to 5. The positions go
    // to the box unshifted, unlike those GetObjectSelection hands out.
    box->SetSelection(start, std::max(start, end));
    object.Invalidate(/*force=*/false);
    return true;
}

bool ToggleObjectButton(VFormObject& object)
{
    const FormObject& o = *object.Description();
    if (o.kind != FormObjectKind::kActive)
        return false;
    // The radio button's own type code is folded into its display kind, so that one test below
    // covers both codes.
    const uint8_t kind = o.objectType == kActiveTypeRadioButton ? kDisplayRadioButton : o.objectType;
    if (kind != kDisplayCheckBox && kind != kDisplayRadioButton)
        return false;
    const VKQPointer pointer = object.GetFieldRef();
    // Only a variable can be flipped; an object bound to a field, or to nothing, is refused before
    // its value is read.
    if (pointer.GetKind() != VKQPointer::Kind::kVariable)
        return false;
    ValueCell cell;
    bool owned = false;
    // Stays 0 when the value can't be read or is none of the three number types, so such a button
    // counts as off and flips to on.
    double value = 0;
    if (object.GetValue(&cell, &owned)) {
        const uint8_t type = CellType(&cell);
        if (type == kCellReal)
            value = CellReal(&cell, kCellValueOffset);
        else if (type == kCellLongint)
            value = CellLong(&cell, kCellValueOffset);
        else if (type == kCellInteger)
            value = CellWord(&cell, kCellValueOffset);
    }
    // The number has been copied out by now, so the cell can go before the new value is built.
    VFormObject::ReleaseValue(&cell, owned);
    ValueCell flipped;
    ResetCell(&flipped);
    SetCellType(&flipped, kCellReal);
    // Any value but 0 counts as on: 1 and 7 both become 0, and 0 becomes 1. The new value is a
    // real, whichever number type was read.
    SetCellReal(&flipped, kCellValueOffset, value != 0 ? 0.0 : 1.0);
    // Scope 2 marks an interprocess variable; every other scope is looked up among the process's
    // variables.
    const uint8_t kindOfSet = pointer.Scope() == 2 ? kInterprocessVariableKind : kProcessVariableKind;
    const bool set = SetVariableByName(nullptr, kindOfSet, pointer.VariableName(), &flipped);
    // Redrawn whether or not the variable took the value; only the result tells the caller which
    // it was.
    Redraw(object);
    return set;
}

bool SetObjectVariableMarker(VFormObject& object, bool marker)
{
    const VKQPointer pointer = object.GetFieldRef();
    if (pointer.GetKind() != VKQPointer::Kind::kVariable)
        return false;
    const uint8_t kindOfSet = pointer.Scope() == 2 ? kInterprocessVariableKind : kProcessVariableKind;
    // No value is passed, only the marker as 1 or 0.
    return SetVariableByName(nullptr, kindOfSet, pointer.VariableName(), nullptr, marker ? 1 : 0);
}

namespace {


// The Mac text's width and height in the painter's font, its lines broken
// at returns; wrapped at wrapWidth when that is above 0.
void MeasureMacText(VPainter& painter, const std::string& text, int32_t wrapWidth, int32_t* width, int32_t* height)
{
    // Text beyond 32000 characters is left out of the measurement, as the string holds no more.
    VStr<32000> string;
    string.FromChars(text.data(), 0, int32_t(std::min<size_t>(text.size(), 32000)), 0);
    // The extra unit keeps the array from being empty and ends it with a zero. The string counts
    // its characters from 1, hence the i + 1 in the loop.
    std::vector<uint16_t> units(size_t(string.GetLength()) + 1, 0);
    for (int32_t i = 0; i < string.GetLength(); ++i)
        units[size_t(i)] = string.GetUniChar(i + 1);
    const int32_t length = string.GetLength();
    *width = 0;
    *height = 0;
    if (wrapWidth > 0) {
        *width = wrapWidth;
        // *width goes in as the width to wrap at and comes back measured, so it must be set before
        // the call.
        painter.MeasureTextBlock(units.data(), length, width, height, /*wrap=*/true);
    } else {
        painter.MeasureTextBlock(units.data(), length, width, height, /*wrap=*/false);
    }
    // Empty text still takes up one line, so an empty text or field does not shrink to nothing.
    if (length == 0)
        *height = painter.GetLineHeight();
}

// What a display kind adds around its text, across and down.
void DisplayMargins(uint8_t displayKind, int32_t* across, int32_t* down, int32_t* least)
{
    *least = 0;
    // A check box whose text measures 40 x 12 comes to 60 x 15, since 12 + 2 is below the least
    // height; a button with the same text comes to 56 x 20.
    switch (displayKind) {
    case kDisplayButton:
    case kDisplayDefaultButton:
        *across = 16;
        *down = 8;
        break;
    case kDisplayCheckBox:
    case kDisplayRadioButton:
        *across = 20;
        *down = 2;
        *least = 15;
        break;
    case kDisplayPopup:
        *across = 24;
        *down = 6;
        *least = 15;
        break;
    default:
        // An edit box's border and inner margin.
        *across = 6;
        *down = 4;
        break;
    }
}

} // namespace

void UseObjectFont(VPainter& painter, const FormObject& o)
{
    unsigned char name[256] = {};
    TbGetFontName(o.font, name);
    // A font number without a name leaves the length byte at 0, and the standard font is used. The
    // painter must be set up this way before measuring, or the sizes would belong to another font.
    if (name[0] != 0) {
        VStr<255> font;
        font.FromMacPString(name);
        painter.SetFontName(font);
    } else {
        painter.UseStandardFont(0);
    }
    painter.SetFontSize(o.fontSize > 0 ? o.fontSize : 12, false);
    painter.SetFontStyle(o.style);
}

void BestObjectSize(VFormObject& object, VPainter& painter, int32_t maxWidth, int32_t* width, int32_t* height)
{
    const FormObject& o = *object.Description();
    // The object's present size is the answer for the kinds not measured below, and for a grid
    // without a view.
    const Rect rect = object.GetRect();
    *width = int32_t(rect.right) - rect.left;
    *height = int32_t(rect.bottom) - rect.top;
    switch (o.kind) {
    case FormObjectKind::kStaticText: {
        UseObjectFont(painter, o);
        MeasureMacText(painter, o.title, 0, width, height);
        // The text is measured unwrapped first and wrapped only when too wide. With a maxWidth of
        // 200, a text 80 wide stays 80 instead of being widened to 200.
        if (maxWidth > 0 && *width > maxWidth)
            MeasureMacText(painter, o.title, maxWidth, width, height);
        break;
    }
    case FormObjectKind::kField:
    case FormObjectKind::kActive: {
        std::string text;
        int16_t alignment = 0;
        // Buttons and boxes show their title; fields and variables their value.
        const bool titled = o.kind == FormObjectKind::kActive && o.objectType != kDisplayEnterable
            && o.objectType != kDisplayNonEnterable && o.objectType != kDisplayPopup;
        if (titled)
            text = o.title;
        else
            (void)object.GetDisplayString(&text, &alignment);   // an undefined value shows nothing
        UseObjectFont(painter, o);
        MeasureMacText(painter, text, 0, width, height);
        int32_t across = 0;
        int32_t down = 0;
        int32_t least = 0;
        // Only active objects have a display kind of their own; a field gets the margins of an
        // enterable box.
        DisplayMargins(o.kind == FormObjectKind::kActive ? o.objectType : kDisplayEnterable, &across, &down, &least);
        *width += across;
        *height = std::max(*height + down, least);
        break;
    }
    default:
        if (VFormGrid* grid = FormGridOf(&object); grid != nullptr && grid->View() != nullptr)
            grid->View()->GetBestSize(painter, width, height);
        break;
    }
    // This cuts the width without measuring again, so for fields, active objects and grids the
    // height stays that of the unwrapped content.
    if (maxWidth > 0)
        *width = std::min(*width, maxWidth);
}
