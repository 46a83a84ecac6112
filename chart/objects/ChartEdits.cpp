/*
 * Carries out edits on the selected objects of a chart area's page: colours and text styles,
 * stacking order, grouping, deleting, duplicating, turning, moving and reshaping. An edit usually
 * picks its objects by their selected flag, stores the old state as the area's undo step, changes
 * the objects, marks them changed and redraws the page. The order matters, because the undo data
 * has to be taken from the old state, and an edit whose step cannot be stored generally stops
 * before it touches the page. With nothing selected, the attribute setters change the document's
 * defaults instead. Coordinates have y growing upwards, and a point lists y before x.
 */
#include "chart/objects/ChartEdits.h"

#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartTypes.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartFixed.h"
#include "chart/module/ChartGrid.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartAttributeLists.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartPartMessages.h"
#include "chart/objects/ChartShapeObjects.h"
#include "chart/objects/ChartTextObjects.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace plotwell {

namespace {

// Where the document settings keep the defaults of new objects.
constexpr int32_t kDefaultPenAt = 133;
constexpr int32_t kDefaultFillAt = 149;
// The arrow code itself is kept in the byte after this offset, at 168; SetArrows adds the 1.
constexpr int32_t kDefaultArrowsAt = 167;
// This offset and the pen width's count from the start of a pen or fill record, not of the
// settings. The default pen's colour is thus at 133 + 2 = 135 and its width at 133 + 14 = 147, the
// last two bytes before the fill at 149.
constexpr int32_t kColorAt = 2;
constexpr int32_t kPenWidthAt = 14;
// With 32700 entries the int16_t index of the 1-based list loops here ends at 32701, still below
// the type's limit of 32767.
constexpr int32_t kMostObjects = 32700;
// What a duplicate moves its copies by: 10 points right and down.
constexpr int32_t kDuplicateStep = 10 * 1024;

// Looks at the list's own entries and not inside groups, which UngroupSelection relies on to tell
// former members from page objects; InList is the search that goes deeper. A null list holds
// nothing.
bool OnList(Handle list, Handle object)
{
    for (int16_t i = 1; list != nullptr && i <= HandleListCount(list); ++i)
        if (HandleListAt(list, i) == object)
            return true;
    return false;
}

// A null handle counts as not selected, so list entries can be passed without a check.
bool IsSelected(Handle object)
{
    return object != nullptr && (ObjectOf(object)->flags & kObjectSelected) != 0;
}

void Mark(Handle object)
{
    ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectChanged);
}

// The cast is valid for a group alone, so callers test the kind first. The list returned still
// belongs to the group.
Handle Members(Handle group)
{
    return reinterpret_cast<ChartGroupObject*>(*group)->members;
}

// The objects of the list and, before each group, its members (deepest
// first), as the attribute lists collect them.
void Flatten(Handle object, std::vector<Handle>* out)
{
    // Members go out before their group: a group G of A and B gives A, B, G. A nested group is
    // opened the same way, by recursion.
    if (ObjectOf(object)->kind == kObjectGroup) {
        Handle members = Members(object);
        for (int16_t i = 1; i <= HandleListCount(members); ++i)
            Flatten(HandleListAt(members, i), out);
    }
    out->push_back(object);
}

// Members of a selected group are included whatever their own flags say, so an attribute set on a
// group reaches the objects inside it.
std::vector<Handle> FlatSelection(ChartArea& area)
{
    std::vector<Handle> flat;
    for (Handle object : SelectedPageObjects(area))
        Flatten(object, &flat);
    return flat;
}

// The last stage of an edit: the change bits are added to those already pending, with the lowest
// bit set as well, and the document is marked as needing a save before the page is drawn. Objects
// must have their new values by then.
void Redraw(ChartArea& area, uint32_t bits)
{
    area.changedParts |= bits | 1;
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    DrawAreaPage(area);
}

// Changes the bytes of the attribute in every selected object that has
// it (groups looked into), recording the old values first; answers the
// bits when something changed.
uint32_t ChangeSelected(ChartArea& area, int16_t code, AttributeGetter getter, size_t size,
    const std::function<uint8_t*(Handle)>& place, const uint8_t* value, uint32_t bits)
{
    // The work takes two passes. The first collects the objects whose value really differs, so
    // that setting the value they already have records no step and leaves the previous undo step
    // in place.
    std::vector<Handle> changing;
    for (Handle object : FlatSelection(area))
        if (uint8_t* at = place(object); at != nullptr && std::memcmp(at, value, size) != 0)
            changing.push_back(object);
    if (changing.empty())
        return 0;
    if (SaveAttributesOfObjects(area, code, getter, changing.data(), int32_t(changing.size())) != 0)
        return 0;   // memory is short: nothing changes without its undo
    for (Handle object : changing) {
        // The place is asked for again instead of being kept from the first pass: saving the old
        // values may allocate memory, and the block behind a handle can move when that happens.
        std::memcpy(place(object), value, size);
        Mark(object);
    }
    Redraw(area, bits);
    return bits;
}

uint8_t* FillOf(Handle object)
{
    return ObjectFillBytes(object);
}

uint8_t* PenOf(Handle object)
{
    return ObjectPenBytes(object);
}

// Answers 0 for a null or empty list. Members of groups are counted too, because an id given out
// from this result must differ from theirs as well.
int32_t HighestIdIn(Handle list)
{
    int32_t highest = 0;
    for (int16_t i = 1; list != nullptr && i <= HandleListCount(list); ++i) {
        Handle object = HandleListAt(list, i);
        highest = std::max(highest, ObjectOf(object)->id);
        if (ObjectOf(object)->kind == kObjectGroup)
            highest = std::max(highest, HighestIdIn(Members(object)));
    }
    return highest;
}

// New ids from *next on for the object and, inside groups, their members.
void Renumber(Handle object, int32_t* next)
{
    // The counter holds the last id used and is raised before each use. Starting from 7, a group
    // gets 8 and its two members 9 and 10, and the counter is left at 10 for the next object.
    ObjectOf(object)->id = ++*next;
    if (ObjectOf(object)->kind == kObjectGroup) {
        Handle members = Members(object);
        for (int16_t i = 1; i <= HandleListCount(members); ++i)
            Renumber(HandleListAt(members, i), next);
    }
}

// Clears the flag on the list's own entries; objects inside groups are not visited. The list must
// not be null.
void ClearSelectionFlags(Handle list)
{
    for (int16_t i = 1; i <= HandleListCount(list); ++i) {
        ChartObjectHeader& header = *ObjectOf(HandleListAt(list, i));
        header.flags = uint16_t(header.flags & ~kObjectSelected);
    }
}

// Puts the order into the page list (same length).
void SetPageOrder(ChartArea& area, const std::vector<Handle>& order)
{
    // Entries are numbered from 1 while the vector starts at 0, hence the + 1. The list's length
    // is not touched, so a caller with fewer objects cuts the list afterwards and one with more
    // must lengthen it first.
    for (size_t i = 0; i < order.size(); ++i)
        SetHandleListAt(area.objects, int16_t(i + 1), order[i]);
}

// A snapshot, so the caller can rearrange it or rewrite the page list without disturbing its own
// loop. The first entry is the rearmost object and the last the frontmost.
std::vector<Handle> PageOrder(ChartArea& area)
{
    std::vector<Handle> order;
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i)
        order.push_back(HandleListAt(area.objects, i));
    return order;
}

// Records the page as it stands as a list step of the kind (with its
// direction byte), before the caller changes it; false when memory is short.
bool RecordPageCopy(ChartArea& area, uint8_t kind, uint8_t direction)
{
    // The copy holds the same object handles in their old order, not new objects. After RecordUndo
    // it belongs to the undo step and must not be disposed here.
    Handle copy = nullptr;
    if (CopyPageList(area, &copy) != 0)
        return false;
    RecordUndo(area, kind, copy);
    area.undoExtra[0] = direction;
    return true;
}

// The order has to hold the same objects as the page, merely rearranged, since the list's length
// stays as it is. False means that the page was not changed, either because the order is the same
// or because the step could not be recorded.
bool ReorderSelection(ChartArea& area, const std::vector<Handle>& order, uint8_t kind, uint8_t direction)
{
    if (order == PageOrder(area))
        return false;   // already there: no step
    if (!RecordPageCopy(area, kind, direction))
        return false;
    SetPageOrder(area, order);
    for (Handle object : order)
        if (IsSelected(object))
            Mark(object);
    Redraw(area, kChangePosition);
    return true;
}

// The sums are made in 64 bits, as two large coordinates could overflow 32. The result lists y
// first: top 3000, bottom 1000, left 0 and right 500 give y 2000 and x 250.
DocPoint CentreOf(const DocRect& r)
{
    return { int32_t((int64_t(r.top) + r.bottom) / 2), int32_t((int64_t(r.left) + r.right) / 2) };
}

// An id list (the ids alone) of the objects.
Handle IdList(const std::vector<Handle>& objects)
{
    // Null means that memory is short. The ids, not the handles, are stored, at the start of
    // entries numbered from 1.
    Handle list = nullptr;
    if (NewAttributeList(kAttributeIdOnly, int32_t(objects.size()), &list) != 0)
        return nullptr;
    for (size_t i = 0; i < objects.size(); ++i) {
        const int32_t id = ObjectOf(objects[i])->id;
        std::memcpy(AttributeEntry(list, int32_t(i + 1)), &id, sizeof id);
    }
    return list;
}

void PutExtra32(uint8_t* at, int32_t value)
{
    std::memcpy(at, &value, sizeof value);
}

} // namespace

// Answers the selected objects from back to front. Groups are not opened: a selected group is one
// entry, and FlatSelection is the variant that adds the members.
std::vector<Handle> SelectedPageObjects(ChartArea& area)
{
    std::vector<Handle> selected;
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i)
        if (IsSelected(HandleListAt(area.objects, i)))
            selected.push_back(HandleListAt(area.objects, i));
    return selected;
}

// Returns the bits of what changed, or 0 when nothing did. With no selection the new colour
// becomes the default for objects made later; that path records no undo step and draws nothing.
uint32_t SetFillColor(ChartArea& area, uint32_t color)
{
    uint8_t value[4];
    std::memcpy(value, &color, sizeof value);
    if (SelectedPageObjects(area).empty()) {
        std::memcpy(area.documentSettings + kDefaultFillAt + kColorAt, value, sizeof value);
        return kChangeFillColor;
    }
    // The place function answers null for an object without a fill, and ChangeSelected then passes
    // over it, so a mixed selection needs no special handling.
    return ChangeSelected(area, kAttributeFillColor, &GetObjectFillColor, sizeof value,
        [](Handle o) { uint8_t* f = FillOf(o); return f != nullptr ? f + kColorAt : nullptr; }, value,
        kChangeFillColor);
}

// Works as SetFillColor does, on the pen record: the default colour is the four bytes from 135 on.
uint32_t SetPenColor(ChartArea& area, uint32_t color)
{
    uint8_t value[4];
    std::memcpy(value, &color, sizeof value);
    if (SelectedPageObjects(area).empty()) {
        std::memcpy(area.documentSettings + kDefaultPenAt + kColorAt, value, sizeof value);
        return kChangePenColor;
    }
    return ChangeSelected(area, kAttributePenColor, &GetObjectPenColor, sizeof value,
        [](Handle o) { uint8_t* p = PenOf(o); return p != nullptr ? p + kColorAt : nullptr; }, value,
        kChangePenColor);
}

// The width takes two bytes, the default being those at 147 and 148. A selected object whose width
// is already the one asked for is left out of the undo step.
uint32_t SetSelectionPenWidth(ChartArea& area, int16_t width)
{
    uint8_t value[2];
    std::memcpy(value, &width, sizeof value);
    if (SelectedPageObjects(area).empty()) {
        std::memcpy(area.documentSettings + kDefaultPenAt + kPenWidthAt, value, sizeof value);
        return kChangePenWidth;
    }
    return ChangeSelected(area, kAttributePenWidth, &GetObjectPenWidth, sizeof value,
        [](Handle o) { uint8_t* p = PenOf(o); return p != nullptr ? p + kPenWidthAt : nullptr; }, value,
        kChangePenWidth);
}

// Codes outside 0 to 3 are refused with 0 before either the defaults or the selection is touched.
uint32_t SetArrows(ChartArea& area, int16_t code)
{
    if (code < 0 || code > 3)
        return 0;
    if (SelectedPageObjects(area).empty()) {
        area.documentSettings[kDefaultArrowsAt + 1] = uint8_t(code);
        return kChangeArrows;
    }
    // Narrowed to one byte first, because the objects keep the code in a single byte and
    // ChangeSelected compares and copies raw bytes.
    const uint8_t value = uint8_t(code);
    return ChangeSelected(area, kAttributeArrows, &GetObjectArrows, 1,
        [](Handle o) -> uint8_t* {
            // The kind has to be checked before the cast, as only a line object has this field;
            // null makes ChangeSelected skip the rest.
            if (ObjectOf(o)->kind != kObjectLine)
                return nullptr;
            return &reinterpret_cast<ChartLineObject*>(*o)->arrowheads;
        },
        &value, kChangeArrows);
}

// A negative radius is refused. Zero is accepted like any other value.
uint32_t SetCornerRadius(ChartArea& area, int32_t radius)
{
    if (radius < 0)
        return 0;
    if (SelectedPageObjects(area).empty()) {
        SetAreaCornerRounding(area, radius);
        return kChangeCorner;
    }
    uint8_t value[4];
    std::memcpy(value, &radius, sizeof value);
    return ChangeSelected(area, kAttributeCorner, &GetObjectCorner, sizeof value,
        [](Handle o) -> uint8_t* {
            // Rectangles alone carry a corner rounding; for another kind the cast would reach
            // bytes that mean something else.
            if (ObjectOf(o)->kind != kObjectRectangle)
                return nullptr;
            return reinterpret_cast<uint8_t*>(&reinterpret_cast<ChartRectangleObject*>(*o)->cornerRounding);
        },
        value, kChangeCorner);
}

namespace {

// Works on a copy and returns it, so a caller can ask what would change without changing anything.
// Values that mean "leave alone" are 0 or less for font and size, below 0 for face and colour, and
// -128 for justification. A bit is added only where the new value differs from the old.
ChartTextAttributes Changed(ChartTextAttributes a, const TextChange& change, uint32_t* bits)
{
    if (change.font > 0 && change.font != a.font) {
        a.font = change.font;
        *bits |= kChangeTextFont;
    }
    if (change.size > 0 && change.size != a.size) {
        a.size = change.size;
        *bits |= kChangeTextSize;
    }
    if (change.face >= 0) {
        // Toggling flips the given style bits and keeps the others: face 3 toggled with 1 becomes
        // 2. Without toggle the face is replaced, so 3 becomes 1.
        const uint8_t face = change.toggle ? uint8_t(a.face ^ change.face) : uint8_t(change.face);
        if (face != a.face) {
            a.face = face;
            *bits |= kChangeTextStyle;
        }
    }
    if (change.color >= 0 && uint32_t(change.color) != a.color) {
        a.color = uint32_t(change.color);
        *bits |= kChangeFillColor;
    }
    if (change.justification != -128 && change.justification != a.justification) {
        a.justification = int8_t(change.justification);
        *bits |= kChangeJustification;
    }
    return a;
}

} // namespace

// Chooses one target, in this order: a selected chart part when no text is being edited, the text
// being edited, the text objects in the selection and, with nothing selected, the area's text
// defaults.
uint32_t SetTextAttributes(ChartArea& area, const TextChange& change)
{
    // A chart with one of its parts selected: the part takes the style.
    if (EditedTextObject(area) == nullptr && ChartPartSelected(area))
        return SetSelectedPartTextStyle(area, change);
    std::vector<Handle> texts;
    uint8_t undoKind = kUndoAttributes;
    if (Handle edited = EditedTextObject(area)) {
        texts.push_back(edited);
        undoKind = kUndoEditedTextStyle;
    } else {
        for (Handle object : FlatSelection(area))
            if (ObjectOf(object)->kind == kObjectText)
                texts.push_back(object);
        // The defaults change only when nothing at all is selected. A selection without any text
        // falls through to the empty list below and returns 0.
        if (SelectedPageObjects(area).empty()) {
            uint32_t bits = 0;
            SetAreaTextDefaults(area, Changed(AreaTextDefaults(area), change, &bits));
            return bits;
        }
    }
    // A trial run that changes nothing: it gathers the texts that will differ and joins their
    // bits, so the undo step covers just those texts.
    std::vector<Handle> changing;
    uint32_t bits = 0;
    for (Handle text : texts) {
        uint32_t one = 0;
        (void)Changed(TextObjectAttributes(text), change, &one);   // only the bits are wanted here
        if (one != 0)
            changing.push_back(text);
        bits |= one;
    }
    if (changing.empty())
        return 0;
    if (SaveAttributesOfObjects(area, kAttributeText, &GetObjectTextAttributes, changing.data(),
            int32_t(changing.size()))
        != 0)
        return 0;   // memory is short: nothing changes without its undo
    // Set after the save, which records the step, so that a style change made during text editing
    // is told apart from one made on whole objects.
    area.undoKind = undoKind;
    // The new attributes are worked out per text from its own old ones, since a toggle depends on
    // them: toggling 1 turns faces 0 and 1 into 1 and 0. The height is then fitted again, because
    // the lines may have become taller or wrap differently.
    for (Handle text : changing) {
        uint32_t one = 0;
        SetTextObjectAttributes(text, Changed(TextObjectAttributes(text), change, &one));
        ApplyAutoHeight(area, text);
        Mark(text);
    }
    Redraw(area, bits);
    return bits;
}

namespace {

// Answers a chart only when exactly one object is selected, it is a chart and one of its parts is
// selected, that is, selectedKind is not 0. The object that holds the chart is set on success
// alone and is a different handle from the chart's.
Handle SelectedChart(ChartArea& area, Handle* object)
{
    const std::vector<Handle> selected = SelectedPageObjects(area);
    if (selected.size() != 1 || ObjectOf(selected.front())->kind != kObjectChart)
        return nullptr;
    Handle chart = reinterpret_cast<ChartChartObject*>(*selected.front())->chart;
    if (chart == nullptr || ChartOf(chart)->selectedKind == 0)
        return nullptr;
    *object = selected.front();
    return chart;
}

// Lays the chart out before the page is drawn, so that the drawing shows the part's new style and
// not the old layout.
void RefreshChart(ChartArea& area, Handle object)
{
    Mark(object);
    Handle chart = reinterpret_cast<ChartChartObject*>(*object)->chart;
    // A chart that cannot be laid out keeps its old layout and draws as it can.
    (void)SendChartMessage(&area, kChartMsgRecompute, 0, nullptr, chart);
    Redraw(area, kChangeFill);
}

} // namespace

bool ChartPartSelected(ChartArea& area)
{
    Handle object = nullptr;
    return SelectedChart(area, &object) != nullptr;
}

// Changes the fill of the selected part, or with pen set the fill inside its pen. False means that
// no step was recorded: no part is selected, no changes are asked for, the part lacks the
// attribute, or the chart reports that nothing changed.
bool SetSelectedPartFill(ChartArea& area, bool pen, const ChartFill& fill, uint16_t changes)
{
    Handle object = nullptr;
    Handle chart = SelectedChart(area, &object);
    if (chart == nullptr || changes == 0)
        return false;
    // The part's present values are read into the message first, so that what is not replaced goes
    // back as it was; for a pen, only its fill is overwritten.
    PartAttributeMessage m;
    m.kind = ChartOf(chart)->selectedKind;
    m.index = ChartOf(chart)->selectedIndex;
    int32_t answer = 0;
    if (SendChartMessage(&area, pen ? kChartMsgGetPartPen : kChartMsgGetPartFill, reinterpret_cast<intptr_t>(&m),
            &answer, chart)
        != 0)
        return false;   // the part has no such attribute
    if (pen)
        m.pen.fill = fill;
    else
        m.fill = fill;
    // Tells the chart which of the message's fields are to be applied.
    m.changes = changes;
    int32_t changed = 0;
    if (SendChartMessage(&area, pen ? kChartMsgSetPartPen : kChartMsgSetPartFill, reinterpret_cast<intptr_t>(&m),
            &changed, chart)
            != 0
        || changed == 0)
        return false;
    // Recorded once the chart has confirmed a change, so a refused or empty one leaves the area's
    // earlier undo step alone.
    RecordChartPartStep(area, object);
    RefreshChart(area, object);
    return true;
}

// The counterpart of SetTextAttributes for a chart part, with the same limits for "leave alone".
// Justification plays no role here, so a change that sets nothing else returns 0.
uint32_t SetSelectedPartTextStyle(ChartArea& area, const TextChange& change)
{
    Handle object = nullptr;
    Handle chart = SelectedChart(area, &object);
    if (chart == nullptr)
        return 0;
    PartAttributeMessage m;
    m.kind = ChartOf(chart)->selectedKind;
    m.index = ChartOf(chart)->selectedIndex;
    int32_t answer = 0;
    if (SendChartMessage(&area, kChartMsgGetPartFont, reinterpret_cast<intptr_t>(&m), &answer, chart) != 0)
        return 0;   // the part has no text
    // The chart's message reuses the fill's change bits for text: pattern stands for the font,
    // colour for the size, shade for the face and width for the text colour. They are turned into
    // the area's own bits before returning.
    uint16_t changes = 0;
    if (change.font >= 1) {
        m.text.font = change.font;
        changes |= kChangePattern;
    }
    if (change.size >= 1) {
        m.text.size = change.size;
        changes |= kChangeColor;
    }
    if (change.face >= 0) {
        m.text.face = uint8_t(change.toggle ? (m.text.face ^ change.face) : change.face);
        changes |= kChangeShade;
    }
    if (change.color >= 0) {
        // A text object keeps the language's colour with its bytes
        // reversed; a chart's text its red, green and blue from the top byte.
        const auto stored = uint32_t(change.color);
        // Picks the upper three bytes and puts them in reverse order: stored 0x11223300 gives
        // 0x332211, which the shift by 8 below turns into 0x33221100. The lowest stored byte is
        // dropped.
        const uint32_t rgb = ((stored >> 24) & 0xFF) | (((stored >> 16) & 0xFF) << 8) | (((stored >> 8) & 0xFF) << 16);
        m.text.color = rgb << 8;
        changes |= kChangeWidth;
    }
    if (changes == 0)
        return 0;
    m.changes = changes;
    int32_t changed = 0;
    if (SendChartMessage(&area, kChartMsgSetPartFont, reinterpret_cast<intptr_t>(&m), &changed, chart) != 0
        || changed == 0)
        return 0;
    RecordChartPartStep(area, object);
    RefreshChart(area, object);
    uint32_t bits = 0;
    // From here on the message bits become the bits the caller expects. Face and text colour both
    // come out as kChangeTextStyle.
    bits |= (changes & kChangePattern) != 0 ? kChangeTextFont : 0;
    bits |= (changes & kChangeColor) != 0 ? kChangeTextSize : 0;
    bits |= (changes & (kChangeShade | kChangeWidth)) != 0 ? kChangeTextStyle : 0;
    return bits;
}

// Call this after the chart has accepted the change. The step holds the object's id and not its
// handle, so that UndoSelectedChartChange can look the object up and notice when it is gone.
void RecordChartPartStep(ChartArea& area, Handle object)
{
    // The chart keeps the change in its own undo record; the step names
    // the chart's object.
    Handle data = ChartNewHandle(int32_t(sizeof(int32_t)));
    if (data == nullptr) {
        // An older step must not remain either: undoing it would act on a page that has changed
        // since it was recorded.
        ForgetUndo(area);   // the change stands without a step to undo it
        return;
    }
    const int32_t id = ObjectOf(object)->id;
    std::memcpy(*data, &id, sizeof id);
    RecordUndo(area, kUndoChartPart, data);
}

// Does nothing unless the current step is a chart part step. The step supplies the object's id,
// and the chart restores the part from its own record.
void UndoSelectedChartChange(ChartArea& area)
{
    if (area.undoKind != kUndoChartPart || area.undoObjects == nullptr)
        return;
    int32_t id = 0;
    std::memcpy(&id, *area.undoObjects, sizeof id);
    Handle object = FindObjectById(area, id);
    // The object may have left the page since the step was recorded, in which case there is
    // nothing to restore.
    if (object == nullptr || ObjectOf(object)->kind != kObjectChart)
        return;
    Handle chart = reinterpret_cast<ChartChartObject*>(*object)->chart;
    int32_t relaidOut = 0;
    if (SendChartMessage(&area, kChartMsgUndoPart, 0, &relaidOut, chart) != 0)
        return;   // a type without part changes has nothing to undo
    // A chart laid out again gives its object its new size.
    if (relaidOut != 0)
        ChartDataChanged(area, object);
    RefreshChart(area, object);
}

// The end of the page list is the front. With B and D selected in A B C D, to the front gives A C
// B D and to the back B D A C; both halves keep their inner order.
bool MoveSelectionToEnd(ChartArea& area, bool front)
{
    std::vector<Handle> chosen;
    std::vector<Handle> others;
    for (Handle object : PageOrder(area))
        (IsSelected(object) ? chosen : others).push_back(object);
    std::vector<Handle> order = front ? others : chosen;
    const std::vector<Handle>& rest = front ? chosen : others;
    order.insert(order.end(), rest.begin(), rest.end());
    return ReorderSelection(area, order, kUndoToEnd, front ? 1 : 0);
}

// Moves each selected object past one unselected neighbour. A run of selected objects moves as a
// block, and objects already at that end stay where they are, which ReorderSelection then reports
// as no change.
bool MoveSelectionOneStep(ChartArea& area, bool forward)
{
    std::vector<Handle> order = PageOrder(area);
    if (forward) {
        // Runs from the front end down. With A and B selected in A B C, B passes C first and then
        // A does, giving C A B. In the other direction a single object would be carried along by
        // every swap up to the front. The condition also ends the loop at once for an empty page.
        for (size_t i = order.size(); i-- > 1;)
            if (IsSelected(order[i - 1]) && !IsSelected(order[i]))
                std::swap(order[i - 1], order[i]);
    } else {
        // The mirror image, from the back end up: with B and C selected in A B C, the result is B
        // C A.
        for (size_t i = 1; i < order.size(); ++i)
            if (IsSelected(order[i]) && !IsSelected(order[i - 1]))
                std::swap(order[i - 1], order[i]);
    }
    return ReorderSelection(area, order, kUndoOneStep, forward ? 1 : 0);
}

bool GroupSelection(ChartArea& area)
{
    // Fewer than two objects make no group.
    const std::vector<Handle> selected = SelectedPageObjects(area);
    if (selected.size() < 2)
        return false;
    // The member list, the group and the page copy can all fail for lack of memory, so they are
    // made before the page or the undo step is touched. Whatever was made is given up on failure,
    // while the objects themselves remain the page's.
    Handle members = nullptr;
    if (NewObjectList(int16_t(selected.size()), &members) != 0)
        return false;
    for (size_t i = 0; i < selected.size(); ++i)
        SetHandleListAt(members, int16_t(i + 1), selected[i]);
    Handle group = nullptr;
    if (NewGroup(area, members, &group) != 0) {
        ChartDisposeHandle(members);
        return false;
    }
    Handle copy = nullptr;
    if (CopyPageList(area, &copy) != 0) {
        DisposeGroupShell(area, &group);
        return false;
    }
    RecordUndo(area, kUndoGrouped, copy);
    ClearSelectionFlags(members);
    // The search goes into groups on the page, so the new id also differs from those of nested
    // members.
    ObjectOf(group)->id = HighestIdIn(area.objects) + 1;
    ObjectOf(group)->flags = uint16_t(ObjectOf(group)->flags | kObjectSelected | kObjectChanged);
    // The group takes the first selected object's place; the others leave.
    std::vector<Handle> order;
    for (Handle object : PageOrder(area)) {
        if (object == selected.front())
            order.push_back(group);
        else if (!IsSelected(object))
            order.push_back(object);
    }
    for (Handle member : selected)
        Mark(member);
    SetPageOrder(area, order);
    (void)SetObjectListCount(area, int32_t(order.size()), area.objects);   // shrinking cannot fail
    area.selectionChanged = 1;
    Redraw(area, kChangePosition);
    return true;
}

// Replaces each selected group by its members, in the group's place and in their order: A, G with
// B and C, D becomes A B C D. One level is opened, so a group inside G comes out as a group.
// Selected objects of other kinds stay as they are.
bool UngroupSelection(ChartArea& area)
{
    std::vector<Handle> order;
    bool any = false;
    for (Handle object : PageOrder(area)) {
        if (!IsSelected(object) || ObjectOf(object)->kind != kObjectGroup) {
            order.push_back(object);
            continue;
        }
        any = true;
        Handle members = Members(object);
        for (int16_t i = 1; i <= HandleListCount(members); ++i)
            order.push_back(HandleListAt(members, i));
    }
    // Tested before anything is recorded, since opening groups can take the page past the most
    // objects a list may hold.
    if (!any || order.size() > size_t(kMostObjects))
        return false;
    Handle copy = nullptr;
    if (CopyPageList(area, &copy) != 0)
        return false;
    RecordUndo(area, kUndoUngrouped, copy);
    // The list gets its new length before the order is written, because the order may have more
    // entries than the page had. This can fail, unlike the shrinking done elsewhere.
    if (SetObjectListCount(area, int32_t(order.size()), area.objects) != 0) {
        ForgetUndo(area);   // the page is as it was: every entry of the copy is on it
        return false;
    }
    SetPageOrder(area, order);
    for (Handle object : order) {
        // The copy still lists the page as it was, so an object found on it was there before and
        // keeps its flags.
        if (OnList(copy, object))
            continue;
        // A former member: it stays selected in the group's place.
        ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectSelected | kObjectChanged);
    }
    area.selectionChanged = 1;
    Redraw(area, kChangePosition);
    return true;
}

// Takes the selected objects off the page without disposing them: the undo step's copy of the page
// list still refers to them. Cutting differs from deleting in the kind of step alone.
bool DeleteSelection(ChartArea& area, bool cut)
{
    if (SelectedPageObjects(area).empty())
        return false;
    if (!RecordPageCopy(area, cut ? kUndoCut : kUndoDeleted, 0))
        return false;
    std::vector<Handle> order;
    for (Handle object : PageOrder(area))
        if (!IsSelected(object))
            order.push_back(object);
    // The remaining objects move to the start of the list first, and then the surplus entries at
    // its end are cut off. The other way round, objects from the end would be lost before they
    // were moved.
    SetPageOrder(area, order);
    (void)SetObjectListCount(area, int32_t(order.size()), area.objects);   // shrinking cannot fail
    area.selectionChanged = 1;
    Redraw(area, kChangePosition);
    return true;
}

// Appends the list's objects at the front of the page with new ids and makes them the selection.
// On success the objects are the page's, but the list handle is still the caller's to dispose; on
// failure the caller keeps both.
OSErr AddObjectsAsStep(ChartArea& area, Handle list)
{
    const int16_t count = HandleListCount(list);
    if (HandleListCount(area.objects) + count > kMostObjects)
        return kChartErrTooManyObjects;
    // The undo step needs a list of its own, because it outlives the call while the caller
    // disposes the one passed in.
    Handle added = nullptr;
    OSErr err = NewObjectList(count, &added);
    if (err != 0)
        return err;
    for (int16_t i = 1; i <= count; ++i)
        SetHandleListAt(added, i, HandleListAt(list, i));
    ClearSelectionFlags(area.objects);
    // Taken once, before anything is appended. Renumber carries the counter on from object to
    // object, so the new ids differ from the page's and from one another.
    int32_t next = HighestIdIn(area.objects);
    for (int16_t i = 1; i <= count; ++i) {
        Handle object = HandleListAt(list, i);
        Renumber(object, &next);
        err = AppendObject(area, object, area.objects);
        if (err != 0) {
            // The objects appended so far leave again; the list keeps them.
            (void)SetObjectListCount(area, HandleListCount(area.objects) - (i - 1), area.objects);   // shrinking cannot fail
            ChartDisposeHandle(added);
            return err;
        }
        ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectSelected | kObjectChanged);
    }
    RecordUndo(area, kUndoAdded, added);
    area.selectionChanged = 1;
    Redraw(area, kChangePosition);
    return 0;
}

// An empty selection is not an error and answers 0. The originals lose their selection to the
// copies in AddObjectsAsStep.
OSErr DuplicateSelection(ChartArea& area)
{
    const std::vector<Handle> selected = SelectedPageObjects(area);
    if (selected.empty())
        return 0;
    // The copies are made as the clipboard makes them: written and read
    // back, so that every kind (pictures and charts too) copies whole.
    Handle list = nullptr;
    OSErr err = NewObjectList(int16_t(selected.size()), &list);
    if (err != 0)
        return err;
    for (size_t i = 0; i < selected.size(); ++i)
        SetHandleListAt(list, int16_t(i + 1), selected[i]);
    Handle block = ChartNewHandle(0);
    err = block == nullptr ? kTbMemFullErr : AppendChartData(area, list, block);
    ChartDisposeHandle(list);   // its entries are the page's
    Handle copies = nullptr;
    if (err == 0) {
        // The reader gets a plain pointer into the block and allocates objects while it reads, so
        // the block must not move meanwhile.
        ChartLockHandle(block);
        err = ReadChartDataTable(area, reinterpret_cast<const uint8_t*>(*block), TbGetHandleSize(block), &copies);
    }
    ChartDisposeHandle(block);
    // The reader can succeed without delivering any objects; treated as an error here, so that the
    // steps below do not get a null list.
    if (err == 0 && copies == nullptr)
        err = kTbMemFullErr;
    if (err == 0) {
        // Down is negative, as y grows upwards. The copies are moved before they join the page, so
        // the added step already holds them in their final place.
        OffsetObjectList(area, kDuplicateStep, -kDuplicateStep, copies);
        err = AddObjectsAsStep(area, copies);
    }
    if (err != 0)
        DisposeObjectList(area, &copies);
    else
        ChartDisposeHandle(copies);   // the copies are the page's now
    return err;
}

namespace {

// The point an object turns about: the centre of its frame, or of its
// members' extent for a group (an empty group turns about (0, 0)).
DocPoint TurningCentre(ChartArea& area, Handle object)
{
    DocRect bounds = {};
    if (ObjectOf(object)->kind == kObjectGroup)
        (void)GetObjectBounds(area, object, &bounds);   // none: (0, 0)
    else
        bounds = ObjectOf(object)->bounds;
    return CentreOf(bounds);
}

} // namespace

void RotateObject(ChartArea& area, Handle object, int32_t angle, bool relative, const DocPoint* centre)
{
    // Turns one object, by the angle when relative and to it otherwise. With a centre given, the
    // object also travels around that point; without one, a single object keeps its place and a
    // group turns about its own centre.
    ChartObjectHeader& header = *ObjectOf(object);
    const int32_t old = header.angle;
    int32_t turned = relative ? old + angle : angle;
    // Brings the angle into 0 to 359: -90 becomes 270 and 450 becomes 90. The remainder of a
    // negative number is negative in C++, hence the correction.
    turned %= 360;
    if (turned < 0)
        turned += 360;
    // What the object really turns by, which positions and members need even when the target is
    // absolute: from 30 to 90 it is 60.
    const int32_t by = relative ? angle : turned - old;
    DocRect bounds = {};
    // A group moves only through its members, each turned about the centre.
    // An object turns about the centre of its own frame (not of the extent
    // its turn gives it), which the undo turns it back about.
    if (header.kind != kObjectGroup && centre != nullptr) {
        const DocPoint own = TurningCentre(area, object);
        // When the centre is the object's own, as RotateSelection passes it, there is nothing to
        // move and only the angle changes.
        if (!EqualDocPoints(own, *centre)) {
            const DocPoint moved = RotatePointAbout(own, centre->x, centre->y, by);
            OffsetObject(area, moved.x - own.x, moved.y - own.y, object);
        }
    }
    if (header.kind == kObjectGroup && GetObjectBounds(area, object, &bounds)) {
        // The members turn about the group's centre (or the one given).
        const DocPoint about = centre != nullptr ? *centre : CentreOf(bounds);
        // Members turn by the difference, so each keeps its angle relative to the others. They get
        // the same centre, through nested groups too, which keeps the arrangement together.
        Handle members = Members(object);
        for (int16_t i = 1; i <= HandleListCount(members); ++i)
            RotateObject(area, HandleListAt(members, i), by, true, &about);
    }
    ObjectOf(object)->angle = int16_t(turned);
    if (ObjectOf(object)->kind == kObjectGroup)
        RecomputeBounds(area, object);
    Mark(object);
}

// Turning to an absolute angle stores the old angles for undo; turning by an amount stores that
// amount with the centres. False means that nothing was turned.
bool RotateSelection(ChartArea& area, bool absolute, int32_t angle)
{
    const std::vector<Handle> selected = SelectedPageObjects(area);
    if (selected.empty())
        return false;
    if (absolute) {
        if (SaveAttributesOfObjects(area, kAttributeRotation, &GetObjectRotation, selected.data(),
                int32_t(selected.size()))
            != 0)
            return false;
    } else {
        // Each object's centre, which the undo turns it back about.
        Handle centres = nullptr;
        if (NewAttributeList(kAttributePosition, int32_t(selected.size()), &centres) != 0)
            return false;
        for (size_t i = 0; i < selected.size(); ++i) {
            // Stored because it cannot be found again later: a group's extent changes as its
            // members turn, and so may its centre.
            const DocPoint centre = TurningCentre(area, selected[i]);   // an empty group turns about (0, 0)
            uint8_t* entry = AttributeEntry(centres, int32_t(i + 1));
            // An entry is the 4-byte id followed by the centre.
            std::memcpy(entry, &ObjectOf(selected[i])->id, 4);
            std::memcpy(entry + 4, &centre, sizeof centre);
        }
        RecordUndo(area, kUndoRotated, centres);
        PutExtra32(area.undoExtra, angle);
    }
    for (Handle object : selected) {
        const DocPoint centre = TurningCentre(area, object);
        RotateObject(area, object, angle, !absolute, &centre);
    }
    Redraw(area, kChangeRotation);
    return true;
}

// The step needs the ids and the distance alone, since moving back by -dx and -dy undoes it. A
// move by nothing is refused, so it does not replace the previous step.
bool MoveSelection(ChartArea& area, int32_t dx, int32_t dy)
{
    const std::vector<Handle> selected = SelectedPageObjects(area);
    if (selected.empty() || (dx == 0 && dy == 0))
        return false;
    Handle ids = IdList(selected);
    if (ids == nullptr)
        return false;
    RecordUndo(area, kUndoMoved, ids);
    // The extra bytes hold dx in the first four and dy in the next four.
    PutExtra32(area.undoExtra, dx);
    PutExtra32(area.undoExtra + 4, dy);
    for (Handle object : selected) {
        OffsetObject(area, dx, dy, object);
        Mark(object);
    }
    Redraw(area, kChangePosition);
    return true;
}

// Works out the moves first and applies them afterwards, so a selection that already lies on the
// grid records no step. Objects without an extent are passed over.
bool SnapSelectionToGrid(ChartArea& area)
{
    struct Move {
        Handle object;
        int32_t dx;
        int32_t dy;
    };
    std::vector<Move> moves;
    std::vector<Handle> moved;
    for (Handle object : SelectedPageObjects(area)) {
        DocRect bounds = {};
        if (!GetObjectBounds(area, object, &bounds))
            continue;
        int32_t x = 0;
        int32_t y = 0;
        SnapToRulerGrid(area, bounds.left, bounds.top, &x, &y);
        if (x == bounds.left && y == bounds.top)
            continue;
        // An object moves as a whole until its top left corner is on the grid: a left side of 1000
        // that snaps to 1024 gives a dx of 24. Its size does not change.
        moves.push_back({ object, x - bounds.left, y - bounds.top });
        moved.push_back(object);
    }
    if (moves.empty())
        return false;
    (void)SaveAttributesOfObjects(area, kAttributePosition, &GetObjectPosition, moved.data(),
        int32_t(moved.size()));   // no undo when memory is short
    for (const Move& move : moves) {
        OffsetObject(area, move.dx, move.dy, move.object);
        Mark(move.object);
    }
    Redraw(area, kChangePosition);
    return true;
}

// --- reshaping ---

void ScaleObjectAbout(ChartArea& area, Handle object, int32_t ox, int32_t oy, int32_t sx, int32_t sy)
{
    // The factors are 16.16 fixed point, 65536 being 1. The point (ox, oy) stays where it is and
    // everything else moves from or towards it. The frame is scaled for every kind, and then
    // whatever geometry the kind keeps besides it.
    ChartObjectHeader& header = *ObjectOf(object);
    ScaleRect(ox, oy, sx, sy, &header.bounds);
    switch (header.kind) {
    case kObjectPolygon: ScalePoints(ox, oy, sx, sy, reinterpret_cast<ChartPolygonObject*>(*object)->points); break;
    case kObjectLine: {
        auto& line = *reinterpret_cast<ChartLineObject*>(*object);
        // With ox 100, a point at x 300 and a factor of 2, the new x is 100 + 400 = 500.
        line.start = { oy + FixMul(line.start.y - oy, sy), ox + FixMul(line.start.x - ox, sx) };
        line.end = { oy + FixMul(line.end.y - oy, sy), ox + FixMul(line.end.x - ox, sx) };
        break;
    }
    case kObjectArc: ScaleArc(area, ox, oy, sx, sy, object); break;
    case kObjectGroup: {
        // Members are scaled about the same point as the group, not about their own corners, so
        // the gaps between them scale too.
        Handle members = reinterpret_cast<ChartGroupObject*>(*object)->members;
        for (int16_t i = 1; i <= HandleListCount(members); ++i)
            if (Handle member = HandleListAt(members, i))
                ScaleObjectAbout(area, member, ox, oy, sx, sy);
        break;
    }
    // The lines decide the height of a text, so it is fitted to the scaled width.
    case kObjectText: ApplyAutoHeight(area, object); break;
    case kObjectChart: {
        // The chart is laid out in a rectangle of its own that starts at 0, 0; only the size of
        // the object's frame on the port is passed on.
        const Rect rect = DocRectToPort(area, ObjectOf(object)->bounds);
        const Rect chartRect = { 0, 0, int16_t(rect.bottom - rect.top), int16_t(rect.right - rect.left) };
        (void)SetChartRect(&area, chartRect, reinterpret_cast<ChartChartObject*>(*object)->chart);   // a chart that cannot lay out keeps its last layout
        break;
    }
    default: break;
    }
    ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectChanged);
}

namespace {

// The copy's ids (and its members', through nested groups) become the
// original's: the two are one object at two moments.
void CopyIds(Handle from, Handle to)
{
    ObjectOf(to)->id = ObjectOf(from)->id;
    if (ObjectOf(from)->kind != kObjectGroup)
        return;
    Handle a = reinterpret_cast<ChartGroupObject*>(*from)->members;
    Handle b = reinterpret_cast<ChartGroupObject*>(*to)->members;
    // Stops at the shorter of the two lists, so a copy with fewer members is not read past its
    // end.
    for (int16_t i = 1; i <= HandleListCount(a) && i <= HandleListCount(b); ++i)
        if (HandleListAt(a, i) != nullptr && HandleListAt(b, i) != nullptr)
            CopyIds(HandleListAt(a, i), HandleListAt(b, i));
}

bool InList(Handle list, Handle object)
{
    // Compares handles and never looks into the object searched for, so it can be asked about one
    // that may be gone. Groups are searched at all depths.
    for (int16_t i = 1; i <= HandleListCount(list); ++i) {
        Handle entry = HandleListAt(list, i);
        if (entry == object)
            return true;
        if (entry != nullptr && ObjectOf(entry)->kind == kObjectGroup
            && InList(reinterpret_cast<ChartGroupObject*>(*entry)->members, object))
            return true;
    }
    return false;
}

// The data of a step of kind 6 or 7: one entry or more, each the page's
// object, a copy of it as it was (null for a kind that is not copied, a
// chart: its bounds then) and its bounds as they were.
struct KeptObject {
    // The page's object, not owned by the step; it may leave the page while the step exists.
    Handle object;
    // Owned by the step and disposed with it.
    Handle copy;
    DocRect bounds;
};

int32_t CountKept(Handle data)
{
    // The number of entries is not stored but follows from the block's size.
    return data == nullptr ? 0 : TbGetHandleSize(data) / int32_t(sizeof(KeptObject));
}

// Unlike the handle lists, these entries are numbered from 0. The result is a copy, so changes to
// it must be written back, as SwapKeptObject does.
KeptObject KeptAt(Handle data, int32_t i)
{
    KeptObject kept = {};
    std::memcpy(&kept, *data + size_t(i) * sizeof kept, sizeof kept);
    return kept;
}

void DisposeKept(ChartArea& area, Handle* data)
{
    for (int32_t i = 0; i < CountKept(*data); ++i) {
        KeptObject kept = KeptAt(*data, i);
        DisposeObject(area, &kept.copy);   // never the page's
    }
    ChartDisposeHandle(*data);
    *data = nullptr;
}

// Records a step of the kind that keeps the objects as they are now; false,
// and no step, when one of them cannot be kept.
bool KeepObjectsForUndo(ChartArea& area, const Handle* objects, int32_t count, uint8_t kind)
{
    if (count <= 0)
        return false;
    Handle data = ChartNewHandle(int32_t(sizeof(KeptObject)) * count);
    if (data == nullptr)
        return false;
    // DisposeKept walks the whole block, so when a later object fails, the entries not yet filled
    // must hold null copies and not stray bytes.
    std::memset(*data, 0, sizeof(KeptObject) * size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        Handle object = objects[i];
        Handle copy = nullptr;
        const OSErr err = DuplicateObject(area, object, &copy);
        // A chart that cannot be copied is accepted for a change of bounds, where its old frame is
        // enough to go back. In other cases the whole step is given up.
        if (err != 0 && (kind != kUndoBounds || ObjectOf(object)->kind != kObjectChart)) {
            DisposeKept(area, &data);
            return false;
        }
        if (copy != nullptr) {
            ChartUnlockHandle(copy);
            CopyIds(object, copy);
        }
        const KeptObject kept = { object, copy, ObjectOf(object)->bounds };
        std::memcpy(*data + size_t(i) * sizeof kept, &kept, sizeof kept);
    }
    // Recorded last, so that a failure above leaves the earlier undo step in force.
    RecordUndo(area, kind, data);
    return true;
}

bool KeepObjectForUndo(ChartArea& area, Handle object, uint8_t kind)
{
    return KeepObjectsForUndo(area, &object, 1, kind);
}

// Like Redraw it notes what changed and that a save is due, but it does not draw; that is left to
// the caller.
void MarkReshaped(ChartArea& area, Handle object)
{
    ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectChanged);
    area.changedParts |= kChangeBounds;
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
}

} // namespace

namespace {

// The rectangle with its sides in order and each clamped to the sizes an
// object may have.
DocRect OrderedRect(const DocRect& asked)
{
    DocRect rect = asked;
    // Dragging a corner past the opposite one gives reversed sides, which are swapped here. Top is
    // the larger value.
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.bottom > rect.top)
        std::swap(rect.bottom, rect.top);
    // Left and top stay fixed, and right and bottom follow from the clamped size. The differences
    // are taken in 64 bits, as sides far apart would overflow 32, and the results are kept within
    // the 32-bit range.
    const int32_t width = int32_t(std::clamp<int64_t>(int64_t(rect.right) - rect.left, kDocSideMin, kDocSideMax));
    const int32_t height = int32_t(std::clamp<int64_t>(int64_t(rect.top) - rect.bottom, kDocSideMin, kDocSideMax));
    rect.right = int32_t(std::min<int64_t>(int64_t(rect.left) + width, INT32_MAX));
    rect.bottom = int32_t(std::max<int64_t>(int64_t(rect.top) - height, INT32_MIN));
    return rect;
}

} // namespace

// Changes the object without recording a step; CommitResize is the variant that does. False means
// a null object or a frame that is already the one asked for.
bool ReshapeObject(ChartArea& area, Handle object, const DocRect& asked)
{
    if (object == nullptr)
        return false;
    const DocRect rect = OrderedRect(asked);
    const DocRect old = ObjectOf(object)->bounds;
    if (EqualDocRects(old, rect))
        return false;
    const int32_t oldWidth = old.right - old.left;
    const int32_t oldHeight = old.top - old.bottom;
    const auto ratio = [](int32_t now, int32_t wanted) {
        // The factor in 16.16: from 2048 to 3072 it is 98304, or 1.5. A side of 0, as in a level
        // line, gets the factor 1 to avoid dividing by zero, and the lower limit of 1 keeps a
        // strong reduction from rounding to 0.
        return now <= 0 ? int32_t(1 << 16) : int32_t(std::clamp<int64_t>((int64_t(wanted) << 16) / now, 1, INT32_MAX));
    };
    // Scaling about the old top left corner leaves that corner in place, so a plain move by the
    // difference between the corners then brings the object to its target.
    ScaleObjectAbout(area, object, old.left, old.top, ratio(oldWidth, rect.right - rect.left),
        ratio(oldHeight, rect.top - rect.bottom));
    OffsetObject(area, rect.left - old.left, rect.top - old.top, object);
    RecomputeBounds(area, object);
    // The sides asked for exactly (the ratios round); a text keeps the
    // height its lines take.
    ChartObjectHeader& header = *ObjectOf(object);
    // These four kinds are left with the bounds RecomputeBounds gave them; the others take the
    // frame directly.
    if (header.kind != kObjectPolygon && header.kind != kObjectLine && header.kind != kObjectGroup
        && header.kind != kObjectArc) {
        header.bounds.right = rect.right;
        header.bounds.left = rect.left;
        header.bounds.top = rect.top;
        if (header.kind == kObjectText)
            ApplyAutoHeight(area, object);
        else
            header.bounds.bottom = rect.bottom;
    }
    MarkReshaped(area, object);
    return true;
}

// Makes the same comparison as ReshapeObject before keeping the object, so that a resize that
// changes nothing records no step. The object has to be kept before it is reshaped.
bool CommitResize(ChartArea& area, Handle object, const DocRect& asked)
{
    if (object == nullptr || EqualDocRects(ObjectOf(object)->bounds, OrderedRect(asked)))
        return false;
    if (!KeepObjectForUndo(area, object, kUndoBounds))
        return false;
    (void)ReshapeObject(area, object, asked);   // it differs: it changes
    area.lastAction = 9;
    return true;
}

// End 1 is the line's start and end 2 its end; the other end is the anchor and does not move.
// Anything else is refused.
bool MoveLineEnd(ChartArea& area, Handle line, int16_t end, DocPoint point)
{
    if (line == nullptr || ObjectOf(line)->kind != kObjectLine || (end != 1 && end != 2))
        return false;
    const auto& before = *reinterpret_cast<ChartLineObject*>(*line);
    const DocPoint anchor = end == 1 ? before.end : before.start;
    const DocPoint moving = end == 1 ? before.start : before.end;
    int64_t ex = int64_t(point.x) - anchor.x;
    int64_t ey = int64_t(point.y) - anchor.y;
    if (std::llabs(ex) < kDocSideMin && std::llabs(ey) < kDocSideMin) {
        // Too short both ways: each extent the line had becomes a point,
        // in the direction the end was dragged (else the one it had).
        const int64_t oldX = int64_t(moving.x) - anchor.x;
        const int64_t oldY = int64_t(moving.y) - anchor.y;
        // A direction in which the line had no extent is left alone, so a level line stays level.
        // With the anchor at 0, 0 and the end at x 5000, dragging to x -3 gives x -kDocSideMin and
        // y 0.
        if (oldX != 0)
            ex = (ex != 0 ? ex < 0 : oldX < 0) ? -kDocSideMin : kDocSideMin;
        if (oldY != 0)
            ey = (ey != 0 ? ey < 0 : oldY < 0) ? -kDocSideMin : kDocSideMin;
    }
    ex = std::clamp<int64_t>(ex, -int64_t(kDocSideMax), kDocSideMax);
    ey = std::clamp<int64_t>(ey, -int64_t(kDocSideMax), kDocSideMax);
    const DocPoint to = { int32_t(std::clamp<int64_t>(anchor.y + ey, INT32_MIN, INT32_MAX)),
        int32_t(std::clamp<int64_t>(anchor.x + ex, INT32_MIN, INT32_MAX)) };
    // Compared after the limits are applied, so a drag that ends at the same point records no
    // step.
    if (to.x == moving.x && to.y == moving.y)
        return false;
    if (!KeepObjectForUndo(area, line, kUndoLinePoint))
        return false;
    // Read again through the handle, because keeping the copy allocated memory and the line's
    // block may have moved since.
    auto& after = *reinterpret_cast<ChartLineObject*>(*line);
    (end == 1 ? after.start : after.end) = to;
    RecomputeBounds(area, line);
    MarkReshaped(area, line);
    area.lastAction = 13;
    return true;
}

void SwapKeptObject(ChartArea& area)
{
    // Exchanges the page's state with the kept one instead of just copying it back, so a second
    // call restores the change: the same data serves undo and redo.
    for (int32_t i = 0; i < CountKept(area.undoObjects); ++i) {
        KeptObject kept = KeptAt(area.undoObjects, i);
        // The page's object may have gone since: then there is nothing to
        // put back.
        if (kept.object == nullptr || !InList(area.objects, kept.object))
            continue;
        if (kept.copy == nullptr) {
            // Kept by its bounds alone.
            const DocRect now = ObjectOf(kept.object)->bounds;
            (void)ReshapeObject(area, kept.object, kept.bounds);   // the same bounds change nothing
            // The frame the object had a moment ago is written back into the step, ready for the
            // next swap.
            kept.bounds = now;
            std::memcpy(*area.undoObjects + size_t(i) * sizeof kept, &kept, sizeof kept);
            continue;
        }
        const int32_t size = TbGetHandleSize(kept.object);
        // The contents are exchanged byte for byte, which is possible only between blocks of equal
        // size and kind; otherwise the entry is left as it is.
        if (size != TbGetHandleSize(kept.copy) || ObjectOf(kept.object)->kind != ObjectOf(kept.copy)->kind)
            continue;
        const uint16_t pageFlags = ObjectOf(kept.object)->flags;
        const uint16_t keptFlags = ObjectOf(kept.copy)->flags;
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        std::memcpy(bytes.data(), *kept.object, bytes.size());
        // The bytes change places while the handles stay, so the page list and any group still
        // refer to the right object. Handles inside the bytes, such as a group's member list, pass
        // over with them, so neither side shares them with the other.
        std::memcpy(*kept.object, *kept.copy, bytes.size());
        std::memcpy(*kept.copy, bytes.data(), bytes.size());
        // The flags go back to their own sides, so undoing a resize does not alter what is
        // selected now.
        ObjectOf(kept.object)->flags = pageFlags;
        ObjectOf(kept.copy)->flags = keptFlags;
        MarkReshaped(area, kept.object);
    }
}

// Releases the copies and the block and sets the caller's handle to null; the page's objects are
// not touched.
void ForgetKeptObject(ChartArea& area, Handle* data)
{
    DisposeKept(area, data);
}

// For a caller that goes on to reshape several objects itself: one step covers them all. Call it
// before the first change; when it answers false, no step was recorded.
bool KeepObjectsForResize(ChartArea& area, const Handle* objects, int32_t count)
{
    return KeepObjectsForUndo(area, objects, count, kUndoBounds);
}

} // namespace plotwell
