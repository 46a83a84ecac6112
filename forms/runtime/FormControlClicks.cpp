// Presses on a form's standard controls, through the looks' trackers.
#include "forms/runtime/FormControlClicks.h"

#include "forms/runtime/FormWindowDrawing.h"

#include "forms/runtime/FormScroller.h"

#include "forms/runtime/FormDropDownList.h"
#include "forms/runtime/FormObjectOperations.h"
#include "forms/runtime/FormPictureControls.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectControl.h"
#include "forms/runtime/VFormObjectRef.h"

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_Manager.h"
#include "forms/appearance/VI_ObjectOwner.h"
#include "forms/appearance/VI_TabInfoBlock.h"
#include "forms/appearance/VI_ThermoRulerInfo.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/HierList.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "structure/FormObjects.h"
#include "framework/graphics/FormDataDrawing.h"

#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VInputFilter.h"
#include "framework/core/VStr.h"
#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VShape.h"
#include "framework/util/PortSaver.h"
#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMath.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The keys a control with the focus reads.
constexpr uint8_t kControlKeyReturn = 13;
constexpr uint8_t kControlKeyLeft = 28;
constexpr uint8_t kControlKeyRight = 29;
constexpr uint8_t kControlKeyUp = 30;
constexpr uint8_t kControlKeyDown = 31;

bool sNumberedRadioGroups = true;

constexpr double kPi = 3.14159265358979323846;

bool IsRadioKind(uint8_t kind)
{
    return kind == kDisplayRadioButton || kind == kDisplayHighlightRadio || kind == kKindStickyBevelOther;
}

// The object's value as a number; false when it shows none.
bool ReadNumber(const VFormObject& object, double* value, uint8_t* type)
{
    ValueCell cell;
    bool owned = false;
    bool read = object.GetValue(&cell, &owned);
    *value = 0;
    *type = read ? CellType(&cell) : kCellUndefined;
    if (*type == kCellReal)
        *value = CellReal(&cell, kCellValueOffset);
    else if (*type == kCellLongint)
        *value = CellLong(&cell, kCellValueOffset);
    else if (*type == kCellInteger)
        *value = CellWord(&cell, kCellValueOffset);
    else if (*type == kCellBoolean)
        *value = cell.bytes[kCellValueOffset] != 0 ? 1 : 0;
    else
        read = false;
    VFormObject::ReleaseValue(&cell, owned);
    return read;
}

// Stores the number in the variable the object shows: a long integer or
// integer variable keeps its kind (the value rounded), any other becomes
// a real. False when the object shows no variable.
bool StoreNumber(VFormObject& object, double value)
{
    const VKQPointer pointer = object.GetFieldRef();
    if (pointer.GetKind() != VKQPointer::Kind::kVariable)
        return false;
    double old = 0;
    uint8_t type = kCellUndefined;
    (void)ReadNumber(object, &old, &type);   // an undefined value reads as 0
    ValueCell cell;
    ResetCell(&cell);
    const double rounded = std::nearbyint(std::clamp(value, -2147483648.0, 2147483647.0));
    if (type == kCellLongint) {
        SetCellType(&cell, kCellLongint);
        SetCellLong(&cell, kCellValueOffset, int32_t(rounded));
    } else if (type == kCellInteger) {
        SetCellType(&cell, kCellInteger);
        SetCellWord(&cell, kCellValueOffset, int16_t(std::clamp(rounded, -32768.0, 32767.0)));
    } else {
        SetCellType(&cell, kCellReal);
        SetCellReal(&cell, kCellValueOffset, value);
    }
    const uint8_t kind = pointer.Scope() == 2 ? kInterprocessVariableKind : kProcessVariableKind;
    const bool set = SetVariableByName(nullptr, kind, pointer.VariableName(), &cell);
    object.MarkDirty(/*force=*/false);
    object.Invalidate(/*force=*/false);
    return set;
}

// The letter of a radio button's group: its variable name's first,
// upper-cased. No compiled code runs here, so the name is always where
// the interpreter's descriptions keep it.
unsigned char GroupLetter(const VFormObject& object)
{
    const VKQPointer pointer = object.GetFieldRef();
    const unsigned char* name = pointer.VariableName();
    if (pointer.GetKind() != VKQPointer::Kind::kVariable || name == nullptr || name[0] == 0)
        return 0;
    return uint8_t(std::toupper(name[1]));
}

// The form object as the looks see it while they track it.
class TrackedOwner : public VI_ObjectOwner {
public:
    TrackedOwner(VFormContext& context, VFormObject& object) : fContext(context), fObject(object) {}

    void GetEventMask(uint32_t* first, uint32_t* second) const override
    {
        if (!fObject.GetEventMask(first, second)) {
            *first = 0;
            *second = 0;
        }
    }
    void Invalidate() override
    {
        fObject.MarkDirty(/*force=*/false);
        fObject.Invalidate(/*force=*/false);
    }
    bool DrawBackground(VPainter& painter, const Rect& rect) override
    {
        fContext.DrawBackground(painter, rect);
        return true;
    }
    void InvalidateRect(const Rect& rect) override { fContext.InvalRect(rect); }
    bool BevelPicture(const unsigned char* reference, std::vector<uint8_t>* picture) override
    {
        *picture = BevelPictureBytes(reference);
        return !picture->empty();
    }

private:
    VFormContext& fContext;
    VFormObject& fObject;
};

Point LocalMouse()
{
    Point p{0, 0};
    TbGetMouse(&p);
    return p;
}

// The gauge's track: inside its frame for a thermometer or ruler, measured
// with the look's fonts on the window's painter; the whole frame for a dial.
// False when the window has no port to measure in.
bool MeasureGaugeTrack(VFormContext& context, uint8_t kind, const VFormObject::LookFacts& look, VIObj& ctl,
    Rect* track)
{
    FormWindowDrawing drawing(context);
    if (drawing.Painter() == nullptr)
        return false;
    *track = look.rect;
    if (kind != kKindDial) {
        ctl.BeginDrawing(*drawing.Painter());
        ctl.ApplyFont();
        VI_ThermoRulerInfo info(ctl);
        *track = info.gaugeRect;
        ctl.EndDrawing(true);
    }
    return true;
}

ControlPress FollowGauge(VFormContext& context, VFormObject& object, uint8_t kind,
    const std::function<bool(VFormObject&)>& dataChanged)
{
    ControlPress press;
    VFormObject::LookFacts look;
    object.FillLookFacts(kind, &look);
    VIObj ctl;
    ctl.SetFromFormObject(look.facts);
    ctl.UpdateGeometry();
    VI_GaugeSettings settings;
    ParseGaugeTitle(look.title, &settings);
    // No painter is held while the mouse is followed, only the window's
    // port (the mouse is read in its coordinates): whoever hears of a step
    // may close the window, and its drawing context with it.
    Rect track{};
    if (!MeasureGaugeTrack(context, kind, look, ctl, &track))
        return press;
    press.taken = true;
    const PortSaver port(TbGetWindowPort(context.FindFrame()));
    // A step is a move of the value: the loop looks at the mouse far more
    // often than the toolbox's did, so a value that stays the same is
    // neither stored, drawn nor told to the method again (event 20 comes
    // once per new value). The process keeps no mouse rectangle: moves
    // come from the frame as they happen. A step whose listener answers
    // that the object is gone ends the press there: neither the object nor
    // the context is touched again.
    bool first = true;
    double last = 0;
    const auto step = [&](Point p) {
        const double value = GaugeValueAt(look.rect, track, kind, settings, p);
        if (!first && value == last)
            return true;
        first = false;
        last = value;
        (void)StoreGaugeValue(object, value);   // a variable that does not take the number keeps its value
        press.accepted = true;
        if (settings.format != kGaugeHidden)
            // The window is drawn again, the gauge over the form behind it,
            // rather than over a copy of that form taken at the press: the
            // form behind may change while the gauge is held (its method
            // hears event 20), and a copy would show it as it was. Nothing
            // to draw is no error.
            (void)context.RedrawTopWindow();
        if (settings.format >= 32 && dataChanged != nullptr)
            return dataChanged(object);
        return true;
    };
    Point release = LocalMouse();
    while (TbHasInputSource() && MouseStillDown(&release)) {
        if (!step(LocalMouse()))
            return press;
        release = LocalMouse();
    }
    (void)step(release);   // the press ends here either way
    return press;
}

// Makes the element the current one of the array the object shows; false
// when it shows no array of the pop-up kinds or the element is outside.
bool SetCurrentElement(VFormObject& object, int32_t element)
{
    const VKQPointer pointer = object.GetFieldRef();
    if (pointer.GetKind() != VKQPointer::Kind::kVariable)
        return false;
    const uint8_t scope = pointer.Scope() == 2 ? kInterprocessVariableKind : kProcessVariableKind;
    ValueCell cell;
    int32_t counter = 0;
    if (!GetVariableByName(nullptr, scope, pointer.VariableName(), &cell, nullptr, nullptr, &counter)
        || !IsComboArrayValue(cell) || element < 1 || element > ArrayLastIndex(&cell) || element > 32767)
        return false;
    SetCellWord(&cell, kCellArrayCurrentOffset, int16_t(element));
    const bool set = SetVariableByName(nullptr, scope, pointer.VariableName(), &cell, /*marker: kept*/ -1, &counter);
    object.MarkDirty(/*force=*/false);
    object.Invalidate(/*force=*/false);
    return set;
}

// The press on a highlight button or highlight radio button: its
// rectangle inverted while the mouse is over it (from the keyboard, lit a
// moment); whether it was released inside.
bool TrackHighlight(VFormContext& context, VFormObject& object, VPainter& painter, Point start, bool fromKeyboard)
{
    const Rect r = object.GetLocalRect();
    const bool highlight = object.UsesHighlightColor(painter);
    bool lit = fromKeyboard || TbPtInRect(start, r);
    if (lit)
        InvertRectWithHilite(painter, r, highlight);
    Point release = start;
    if (fromKeyboard) {
        // From the keyboard: lit a moment, then taken as released inside.
        if (WindowPtr window = context.FindFrame(); window != nullptr)
            TbWindowDrawn(window);
        PauseForKeyPress();
    }
    while (!fromKeyboard && TbHasInputSource() && MouseStillDown(&release)) {
        const Point mouse = LocalMouse();
        if (TbPtInRect(mouse, r) != lit) {
            InvertRectWithHilite(painter, r, highlight);
            lit = !lit;
        }
        release = mouse;
    }
    if (lit)
        InvertRectWithHilite(painter, r, highlight);
    return fromKeyboard || TbPtInRect(release, r);
}

} // namespace

ControlPress TrackKind8Object(VFormContext& context, VFormObject& object, VPainter& painter, Point start,
    bool fromKeyboard)
{
    ControlPress press;
    press.taken = true;
    if (!TrackHighlight(context, object, painter, start, fromKeyboard))
        return press;
    press.accepted = press.click = true;
    (void)StoreNumber(object, 1);   // a variable that does not take the number keeps its value
    return press;
}

ControlPress TrackKind9Object(VFormContext& context, VFormObject& object, VPainter& painter, Point start,
    bool fromKeyboard)
{
    ControlPress press;
    press.taken = true;
    if (!TrackHighlight(context, object, painter, start, fromKeyboard))
        return press;
    press.accepted = press.click = true;
    double old = 0;
    uint8_t type = kCellUndefined;
    (void)ReadNumber(object, &old, &type);   // an undefined value reads as 0
    (void)StoreNumber(object, old != 0 ? 0 : 1);   // a variable that does not take the number keeps its value
    ClearRadioSiblings(context, object);
    return press;
}

namespace {

// Tracks the one or the other by the kind.
ControlPress TrackHighlightKind(VFormContext& context, VFormObject& object, uint8_t kind, VPainter& painter,
    Point start, bool fromKeyboard = false)
{
    return kind == kDisplayHighlightButton ? TrackKind8Object(context, object, painter, start, fromKeyboard)
                                           : TrackKind9Object(context, object, painter, start, fromKeyboard);
}

} // namespace

bool MouseStillDown(Point* release)
{
    TbPumpInput(1);
    if (TbMouseStillDown())
        return true;
    TbEventRecord up;
    if (TbGetNextEvent(TbEventMaskOf(kTbMouseUpEvent), &up)) {
        *release = up.where;
        TbGlobalToLocal(release);
    }
    return false;
}

void PauseForKeyPress()
{
    // The input that comes meanwhile waits in its queue: it is not taken
    // here, so that it reaches the form after the press.
    constexpr uint32_t kKeyPressTicks = 3;
    const uint32_t start = TbTickCount();
    while (TbTickCount() - start < kKeyPressTicks)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

bool ReadControlValue(const VFormObject& object, double* value)
{
    uint8_t type = kCellUndefined;
    return ReadNumber(object, value, &type);
}

bool StoreControlValue(VFormObject& object, double value)
{
    return StoreNumber(object, value);
}

hier::HListRecord* TabListOfObject(const VFormObject& object)
{
    ValueCell cell;
    bool owned = false;
    hier::HListRecord* list = nullptr;
    if (object.GetValue(&cell, &owned)) {
        int32_t reference = 0;
        const uint8_t type = CellType(&cell);
        if (type == kCellLongint) {
            reference = CellLong(&cell, kCellValueOffset);
        } else if (type == kCellReal) {
            const double value = CellReal(&cell, kCellValueOffset);
            if (std::isfinite(value) && std::fabs(value) <= 2147483647.0)
                reference = int32_t(value);
        }
        if (reference != 0)
            list = hier::HListFromRef(reference);
    }
    VFormObject::ReleaseValue(&cell, owned);
    return list;
}

bool IsTabLabelArray(const VFormObject& object, ValueCell* value, bool* owned)
{
    if (!object.GetValue(value, owned))
        return false;
    const uint8_t type = CellType(value);
    return (type >= kCellRealArray && type <= kCellTextArray) || type == kCellStringArray;
}

bool GetTabStateArray(const VFormObject& object, ValueCell* flags)
{
    const VKQPointer pointer = object.GetFieldRef();
    const unsigned char* name = pointer.VariableName();
    if (pointer.GetKind() != VKQPointer::Kind::kVariable || name == nullptr || name[0] == 0 || name[0] >= 35)
        return false;
    unsigned char states[256];
    std::memcpy(states, name, size_t(name[0]) + 1);
    states[++states[0]] = '_';
    const uint8_t scope = pointer.Scope() == 2 ? kInterprocessVariableKind : kProcessVariableKind;
    return GetVariableByName(nullptr, scope, states, flags) && CellType(flags) == kCellBooleanArray;
}

bool IsTabEnabled(const ValueCell* flags, int32_t tab)
{
    if (flags == nullptr || tab < 1 || tab > ArrayLastIndex(flags))
        return true;
    ValueCell element;
    ResetCell(&element);
    GetArrayElementValue(flags, tab, -1, false, &element);
    return CellType(&element) != kCellBoolean || element.bytes[kCellValueOffset] != 0;
}

uint8_t TrackedControlKind(const VFormObject& object)
{
    const FormObject* o = object.Description();
    if (o == nullptr || o->kind != FormObjectKind::kActive)
        return 0;
    const uint8_t kind = o->objectType == kActiveTypeRadioButton ? kDisplayRadioButton : o->objectType;
    switch (kind) {
    case kDisplayButton:
    case kDisplayDefaultButton:
    case kDisplayCheckBox:
    case kDisplayRadioButton:
    case kDisplayHighlightButton:
    case kDisplayHighlightRadio:
    case kKindThermometer:
    case kKindRuler:
    case kKindDial:
    case kKindTabControl:
    case kKindBevelButton:
    case kKindStickyBevel:
    case kKindStickyBevelOther:
    case kKindButtonGrid:
    case kDisplayPopup:
    case kKindDropDownList:
    case kKindComboBox:
    case kKindPopupAsCombo:
    case kKindPictureMenu:
    case kKindPictureButton: return kind;
    default: return 0;
    }
}

double GaugeValueAt(const Rect& bounds, const Rect& track, uint8_t kind, const VI_GaugeSettings& settings,
    Point point)
{
    const double range = settings.max - settings.min;
    double value = settings.min;
    if (kind == kKindDial) {
        // The angle around the centre, 0 straight up and clockwise, turned
        // a quarter so that the left is 0 and the right 180; below the
        // centre the nearer end.
        const double ch = (double(bounds.left) + bounds.right) / 2;
        const double cv = (double(bounds.top) + bounds.bottom) / 2;
        const double dx = point.h - ch;
        const double dy = point.v - cv;
        double degrees = (dx == 0 && dy == 0) ? 0 : std::atan2(dx, -dy) * 180 / kPi;
        if (degrees < 0)
            degrees += 360;
        double angle = std::fmod(std::trunc(degrees) + 90, 360);
        if (angle > 270)
            angle = 0;
        else if (angle > 180)
            angle = 180;
        value = settings.min + range * angle / 180;
    } else {
        const bool horizontal = (bounds.right - bounds.left) > (bounds.bottom - bounds.top);
        const int32_t length = horizontal ? int32_t(track.right) - track.left : int32_t(track.bottom) - track.top;
        const double pixel = length > 0 ? range / length : 0;
        double offset = 0;
        if (horizontal) {
            offset = std::max(0, int32_t(point.h) - track.left);
        } else {
            offset = int32_t(bounds.bottom) - point.v;
            if (offset < 1)
                offset = 0;
        }
        value = settings.min + offset * pixel;
    }
    if (settings.labelStep > 0)
        value = TbRoundReal(value / settings.labelStep) * settings.labelStep;
    if (value > settings.max)
        value = settings.max;
    return value;
}

bool StoreGaugeValue(VFormObject& object, double value)
{
    const VKQPointer pointer = object.GetFieldRef();
    if (pointer.GetKind() != VKQPointer::Kind::kVariable || pointer.VariableName() == nullptr)
        return false;
    const uint8_t scope = pointer.Scope() == 2 ? kInterprocessVariableKind : kProcessVariableKind;
    ValueCell old;
    const uint8_t type = GetVariableByName(nullptr, scope, pointer.VariableName(), &old) ? CellType(&old)
                                                                                           : kCellUndefined;
    ValueCell cell;
    ResetCell(&cell);
    if (type == kCellLongint) {
        SetCellType(&cell, kCellLongint);
        SetCellLong(&cell, kCellValueOffset, int32_t(std::nearbyint(std::clamp(value, -2147483648.0, 2147483647.0))));
    } else if (type == kCellLong64) {
        SetCellType(&cell, kCellLong64);
    } else {
        SetCellType(&cell, kCellReal);
        SetCellReal(&cell, kCellValueOffset, value);
    }
    const bool set = SetVariableByName(nullptr, scope, pointer.VariableName(), &cell);
    object.MarkDirty(/*force=*/false);
    object.Invalidate(/*force=*/false);
    return set;
}

void SetNumberedRadioGroups(bool numbered)
{
    sNumberedRadioGroups = numbered;
}

bool NumberedRadioGroups()
{
    return sNumberedRadioGroups;
}

bool VFormObject::IsDragCompatible(const VFormObject& other) const
{
    const uint8_t kind = TrackedControlKind(*this);
    if (&other == this || !IsRadioKind(kind) || TrackedControlKind(other) != kind)
        return false;
    const int16_t group = sNumberedRadioGroups ? Description()->radioGroup : int16_t(0);
    const int16_t otherGroup = sNumberedRadioGroups ? other.Description()->radioGroup : int16_t(0);
    if (group != 0 || otherGroup != 0)
        return group == otherGroup;
    const unsigned char letter = GroupLetter(*this);
    return letter != 0 && GroupLetter(other) == letter;
}

void ClearRadioSiblings(VFormContext& context, VFormObject& object)
{
    for (FormObject* entry = context.NextObjectEntry(nullptr, false); entry != nullptr;
         entry = context.NextObjectEntry(entry, false)) {
        VFormObject* other = context.ObjectOf(entry);
        if (other == nullptr || !object.IsDragCompatible(*other))
            continue;
        double value = 0;
        uint8_t type = kCellUndefined;
        if (ReadNumber(*other, &value, &type) && value != 0)
            (void)StoreNumber(*other, 0);   // a variable that does not take the number keeps its value
    }
}

// The tabs are laid out by the look's own tab layout (widths, label
// hiding, row height, the first visible tab, the scroll arrows), which
// draws and tracks them: a second layout here would place the tabs
// elsewhere than they are drawn, so the row and its arrows are read from
// the look's tab info and kept in no flags of the object.
int32_t TabAtPoint(VFormContext& context, VFormObject& object, Point point, Rect* tab)
{
    if (TrackedControlKind(object) != kKindTabControl)
        return -1;
    VI_Manager* manager = LookManager();
    if (manager == nullptr || manager->GetHandler(-1) == nullptr)
        return -1;
    FormWindowDrawing drawing(context);
    if (drawing.Painter() == nullptr)
        return -1;
    VPainter& painter = *drawing.Painter();
    VFormObject::LookFacts look;
    object.FillLookFacts(kKindTabControl, &look);
    VIObj ctl;
    ctl.SetFromFormObject(look.facts);
    if (look.facts.tabs != nullptr && ctl.ownsExtra == 0)
        delete look.facts.tabs;
    ctl.UpdateGeometry();
    // The tabs are laid out in the font the form draws them in.
    UseObjectFont(painter, *object.Description());
    Rect found{};
    const int32_t index = FindTab(painter, ctl, point, &found);
    const auto* tabs = static_cast<const VI_TabInfoBlock*>(ctl.desc.extra);
    // Only the row counts: below the object's top line, above its tabs'
    // height.
    if (index < 0 || tabs == nullptr || point.v <= ctl.desc.bounds.top + 1
        || point.v >= ctl.desc.bounds.top + tabs->tabHeight)
        return -1;
    if (tab != nullptr)
        *tab = found;
    return index;
}

bool ClickButton(VFormObject& object, bool accepted)
{
    if (!accepted)
        return false;
    (void)StoreNumber(object, 1);   // a variable that does not take the number keeps its value
    return true;
}

bool ClickRadioButton(VFormContext& context, VFormObject& object, bool accepted)
{
    if (accepted) {
        (void)StoreNumber(object, 1);   // a variable that does not take the number keeps its value
        ClearRadioSiblings(context, object);
    }
    // Every press on an enabled radio button is a click.
    return true;
}

bool ClickCheckBox(VFormObject& object, const VIObj& tracked)
{
    if (tracked.desc.changed != 1)
        return false;
    (void)StoreNumber(object, tracked.desc.value);   // a variable that does not take the number keeps its value
    return true;
}

bool ClickBevelButton(VFormContext& context, VFormObject& object, uint8_t kind, bool plainClick, double old)
{
    if (!plainClick)
        return false;
    // A toggle bevel turns over; the others become 1, a radio bevel
    // switching its group's others off.
    // A variable that does not take the number keeps its value.
    (void)StoreNumber(object, kind == kKindStickyBevel && old != 0 ? 0 : 1);
    if (kind == kKindStickyBevelOther)
        ClearRadioSiblings(context, object);
    return true;
}

bool ClickButtonGrid(VFormObject& object, const VIObj& tracked, double old)
{
    if (tracked.desc.changed != 1 || tracked.desc.value == int32_t(old))
        return false;
    (void)StoreNumber(object, tracked.desc.value);   // a variable that does not take the number keeps its value
    return true;
}

bool ClickTabControl(VFormObject& object, const VIObj& tracked)
{
    const auto* tabs = static_cast<const VI_TabInfoBlock*>(tracked.desc.extra);
    // The row scrolled by its arrows, or moved on to show the chosen tab,
    // stays so.
    if (tabs != nullptr)
        object.SetFirstVisibleTab(tabs->firstVisible);
    // The tracker reports the tab chosen (from 0), or -1 for none: an
    // array takes it as its current element, a hierarchical list selects
    // its item, any other value takes the tab's number.
    if (tracked.desc.changed < 0 || tabs == nullptr || tabs->selected != tracked.desc.changed)
        return false;
    if (hier::HListRecord* list = TabListOfObject(object); list != nullptr) {
        hier::HListItem* item = list->firstItem;
        for (int32_t i = 0; item != nullptr && i < tracked.desc.changed; ++i)
            item = item->next;
        if (item != nullptr)
            // An item the list cannot select leaves its selection.
            (void)hier::HListSelectItem(list, item, 0, hier::HListNoScrollAnchor());
    } else if (!SetCurrentElement(object, tracked.desc.changed + 1))
        // A variable that does not take the number keeps its value.
        (void)StoreNumber(object, tracked.desc.changed + 1);
    return true;
}

bool HitsOwnScrollBar(VFormObject& object, Point point, bool* vertical)
{
    VFormScroller* bars = object.TextScrollBars();
    bool onVertical = false;
    const bool hit = bars != nullptr && bars->HitTest(point, &onVertical);
    if (vertical != nullptr)
        *vertical = hit && onVertical;
    return hit;
}

ControlPress PressFormControl(VFormContext& context, VFormObject& object, Point point,
    const std::function<bool(VFormObject&)>& dataChanged, uint32_t when)
{
    ControlPress press;
    // A disabled object takes no press, whatever its kind: tab controls
    // and button grids too, which are drawn dimmed like the others.
    if (object.GetBoundValue())
        return press;
    {
        // A text object's scroll bars move its lines.
        bool vertical = false;
        if (HitsOwnScrollBar(object, point, &vertical)) {
            press.taken = true;
            if (vertical) {
                const TextBarInput input{[](Point* mouse) {
                                             Point release = LocalMouse();
                                             const bool down = TbHasInputSource() && MouseStillDown(&release);
                                             *mouse = down ? LocalMouse() : release;
                                             return down;
                                         },
                    [] { return TbTickCount(); }};
                TrackObjectScrollBar(context, object, point, input);
            }
            return press;
        }
    }
    const uint8_t kind = TrackedControlKind(object);
    if (kind == kKindComboBox && IsObjectEnterableFlag(object) && !ComboHitsArrow(object, point))
        // An enterable combo box's text is typed into: the form gives it
        // the focus.
        return press;
    if (kind == kDisplayPopup || kind == kKindDropDownList || kind == kKindComboBox || kind == kKindPopupAsCombo) {
        // The pop-ups show their array in a list or a menu; a choice is a
        // click.
        press.taken = true;
        press.accepted = press.click = PressPopupObject(context, object, kind);
        return press;
    }
    if (kind == 0 && TrackPictureClick(context, object, point, when != 0 ? when : TbTickCount())) {
        // A picture dragged in its frame, or its drawing mode chosen.
        press.taken = true;
        return press;
    }
    if (kind == kKindPictureMenu || kind == kKindPictureButton) {
        // Picture buttons step through their cells, picture menus open
        // their picture; a change is a click.
        press.taken = true;
        press.accepted = press.click = PressPictureObject(context, object, point, TbCurrentModifiers());
        return press;
    }
    switch (kind) {
    case kDisplayButton:
    case kDisplayDefaultButton: return TrackButton(context, object, point);
    case kDisplayRadioButton: return TrackRadioButton(context, object, point);
    case kDisplayCheckBox: return TrackCheckBox(context, object, point);
    case kKindBevelButton:
    case kKindStickyBevel:
    case kKindStickyBevelOther: return TrackBevelButton(context, object, point);
    case kKindButtonGrid: return TrackButtonGrid(context, object, point);
    case kKindTabControl: return TrackTabControl(context, object, point);
    case kKindThermometer:
    case kKindRuler:
    case kKindDial: return TrackIndicator(context, object, dataChanged);
    case kDisplayHighlightButton:
    case kDisplayHighlightRadio: {
        VI_Manager* manager = LookManager();
        FormWindowDrawing drawing(context);
        if (drawing.Painter() == nullptr || manager == nullptr || manager->GetHandler(-1) == nullptr)
            return press;
        return TrackHighlightKind(context, object, kind, *drawing.Painter(), point);
    }
    default: return press;
    }
}

namespace {

// Follows a press on a control through the look's tracker; click turns
// what the tracker answered (the tracked description, a plain click:
// released inside, not held, and the value before the press) into the
// object's value and tells whether the click event follows.
ControlPress TrackWithLook(VFormContext& context, VFormObject& object, Point point,
    const std::function<bool(const VIObj& tracked, bool plain, double old)>& click)
{
    ControlPress press;
    const uint8_t kind = TrackedControlKind(object);
    VI_Manager* manager = LookManager();
    VI_Handler* handler = manager != nullptr ? manager->GetHandler(-1) : nullptr;
    if (kind == 0 || handler == nullptr || object.GetBoundValue())
        return press;
    FormWindowDrawing drawing(context);
    if (drawing.Painter() == nullptr)
        return press;
    VPainter& painter = *drawing.Painter();
    const uint8_t lookKind = kind == kDisplayCheckBox ? kKindCheckBox
        : kind == kDisplayRadioButton                 ? kKindRadioButton
        : kind == kDisplayDefaultButton               ? kKindPushButton
                                                      : kind;
    VFormObject::LookFacts look;
    object.FillLookFacts(lookKind, &look);
    double old = 0;
    uint8_t type = kCellUndefined;
    (void)ReadNumber(object, &old, &type);   // an undefined value reads as 0
    VIObj ctl;
    ctl.SetFromFormObject(look.facts);
    if (look.facts.tabs != nullptr && ctl.ownsExtra == 0)
        delete look.facts.tabs;
    ctl.UpdateGeometry();
    TrackedOwner owner(context, object);
    ctl.owner = &owner;
    press.taken = true;
    // Every control is tracked from the press's own point, radio buttons
    // and check boxes too: the mouse read later may already lie past a
    // quick release. The control redraws itself as it is pressed: in the
    // font the form draws it in, not the window painter's own.
    UseObjectFont(painter, *object.Description());
    const bool result = TrackObject(painter, ctl, point, handler);
    ctl.owner = nullptr;
    press.accepted = ctl.accepted == kAcceptedInside;
    press.arrowClick = ctl.accepted == kAcceptedPopupPart;
    press.longClick = ctl.pressKind == kPressLong;
    press.click = click(ctl, result && press.accepted && !press.longClick, old);
    object.MarkDirty(/*force=*/false);
    object.Invalidate(/*force=*/false);
    return press;
}

} // namespace

ControlPress TrackIndicator(VFormContext& context, VFormObject& object,
    const std::function<bool(VFormObject&)>& dataChanged)
{
    const uint8_t kind = TrackedControlKind(object);
    VI_Manager* manager = LookManager();
    if (object.GetBoundValue() || manager == nullptr || manager->GetHandler(-1) == nullptr
        || (kind != kKindThermometer && kind != kKindRuler && kind != kKindDial))
        return {};
    return FollowGauge(context, object, kind, dataChanged);
}

ControlPress TrackButton(VFormContext& context, VFormObject& object, Point point)
{
    return TrackWithLook(context, object, point,
        [&object](const VIObj&, bool plain, double) { return ClickButton(object, plain); });
}

ControlPress TrackRadioButton(VFormContext& context, VFormObject& object, Point point)
{
    return TrackWithLook(context, object, point,
        [&](const VIObj&, bool plain, double) { return ClickRadioButton(context, object, plain); });
}

ControlPress TrackCheckBox(VFormContext& context, VFormObject& object, Point point)
{
    return TrackWithLook(context, object, point,
        [&object](const VIObj& tracked, bool, double) { return ClickCheckBox(object, tracked); });
}

// The click's modifiers are not handed on: the bevel trackers read none
// (their menu state comes from the description's flags).
ControlPress TrackBevelButton(VFormContext& context, VFormObject& object, Point point)
{
    const uint8_t kind = TrackedControlKind(object);
    return TrackWithLook(context, object, point, [&](const VIObj&, bool plain, double old) {
        return ClickBevelButton(context, object, kind, plain, old);
    });
}

ControlPress TrackButtonGrid(VFormContext& context, VFormObject& object, Point point)
{
    return TrackWithLook(context, object, point,
        [&object](const VIObj& tracked, bool, double old) { return ClickButtonGrid(object, tracked, old); });
}

ControlPress TrackTabControl(VFormContext& context, VFormObject& object, Point point)
{
    return TrackWithLook(context, object, point,
        [&object](const VIObj& tracked, bool, double) { return ClickTabControl(object, tracked); });
}

bool MethodRunsBeforeAction(int16_t action)
{
    return (action >= 8 && action <= 14) || (action >= 28 && action <= 30) || action == 33;
}

bool ResetButtonVariable(VFormObject& object, bool reset)
{
    const FormObject* o = object.Description();
    if (o == nullptr || o->kind != FormObjectKind::kActive)
        return false;
    constexpr uint8_t kInvisibleButton = 7;
    const uint8_t kind = o->objectType;
    switch (kind) {
    case kDisplayButton:
    case kDisplayCheckBox:
    case kDisplayRadioButton:
    case kInvisibleButton:
    case kDisplayHighlightButton:
    case kDisplayHighlightRadio:
    case kKindThermometer:
    case kKindRuler:
    case kKindDial:
    case kKindTabControl:
    case kKindBevelButton:
    case kKindStickyBevel:
    case kKindStickyBevelOther:
    case kKindButtonGrid:
    case kKindPictureButton:
    case kDisplayDefaultButton:
    case kKindSplitter: break;
    default: return false;
    }
    const VKQPointer pointer = object.GetFieldRef();
    if (pointer.GetKind() != VKQPointer::Kind::kVariable)
        return false;
    ValueCell cell;
    bool owned = false;
    const uint8_t type = object.GetValue(&cell, &owned) ? CellType(&cell) : kCellUndefined;
    const bool zero = type == kCellBoolean ? cell.bytes[kCellValueOffset] == 0
        : type == kCellReal                ? CellReal(&cell, kCellValueOffset) == 0
        : type == kCellLongint             ? CellLong(&cell, kCellValueOffset) == 0
        : type == kCellInteger             ? CellWord(&cell, kCellValueOffset) == 0
                                           : false;
    VFormObject::ReleaseValue(&cell, owned);
    // An array (a tab control's labels) keeps its content.
    if (IsArrayCellType(type))
        return false;
    const bool number = type == kCellReal || type == kCellLongint || type == kCellInteger;
    const bool keepsBoolean = kind != kKindThermometer && kind != kKindRuler && kind != kKindDial
        && kind != kKindTabControl && kind != kKindStickyBevel && kind != kKindButtonGrid && kind != kKindPictureButton
        && kind != kKindSplitter;
    if (!reset && (number || (type == kCellBoolean && keepsBoolean)))
        return false;
    if (reset && (number || type == kCellBoolean) && zero)
        return false;
    ValueCell value;
    ResetCell(&value);
    if (reset && number) {
        // A number keeps its kind.
        object.MarkDirty(/*force=*/false);
        return StoreNumber(object, 0);
    }
    SetCellType(&value, kCellLongint);
    SetCellLong(&value, kCellValueOffset, 0);
    const uint8_t scope = pointer.Scope() == 2 ? kInterprocessVariableKind : kProcessVariableKind;
    const bool set = SetVariableByName(nullptr, scope, pointer.VariableName(), &value);
    object.MarkDirty(/*force=*/false);
    return set;
}

bool IsBooleanField(const VFormObject& object)
{
    const FormObject* o = object.Description();
    if (o == nullptr || o->kind != FormObjectKind::kField)
        return false;
    ValueCell cell;
    bool owned = false;
    const bool boolean = object.GetValue(&cell, &owned) && CellType(&cell) == kCellBoolean;
    VFormObject::ReleaseValue(&cell, owned);
    return boolean;
}

bool ClickBooleanPair(VFormContext& context, VFormObject& object, Point point,
    const std::function<bool(bool)>& store)
{
    double old = 0;
    uint8_t type = kCellUndefined;
    if (object.GetBoundValue() || !IsBooleanField(object) || !ReadNumber(object, &old, &type))
        return false;
    VI_Manager* manager = LookManager();
    VI_Handler* handler = manager != nullptr ? manager->GetHandler(-1) : nullptr;
    if (handler == nullptr)
        return false;
    FormWindowDrawing drawing(context);
    if (drawing.Painter() == nullptr)
        return false;
    VPainter& painter = *drawing.Painter();
    VFormObject::LookFacts look;
    object.FillBooleanFieldFacts(old != 0, &look);
    VIObj ctl;
    ctl.SetFromFormObject(look.facts);
    ctl.UpdateGeometry();
    TrackedOwner owner(context, object);
    ctl.owner = &owner;
    UseObjectFont(painter, *object.Description());
    // The tracker's own answer says nothing the description does not.
    (void)TrackObject(painter, ctl, point, handler);
    ctl.owner = nullptr;
    object.MarkDirty(/*force=*/false);
    object.Invalidate(/*force=*/false);
    if (ctl.accepted != kAcceptedInside)
        return false;
    // A three-state pair's third state is no boolean: it stands for true.
    const bool value = ctl.desc.value != 0;
    if (!store(value))
        return false;
    return value != (old != 0);
}

bool IsBooleanPair(const VFormObject& object)
{
    unsigned char format[256];
    object.GetDisplayFormat(format);
    return std::memchr(format + 1, ';', format[0]) != nullptr;
}

BooleanKey TrackBooleanField(VFormObject& object, uint8_t character,
    const std::function<bool(bool)>& store)
{
    BooleanKey key;
    double old = 0;
    uint8_t type = kCellUndefined;
    if (object.IsHidden() || !IsBooleanField(object) || !ReadNumber(object, &old, &type))
        return key;
    const bool pair = IsBooleanPair(object);
    const bool arrow = character == kControlKeyLeft || character == kControlKeyRight || character == kControlKeyUp
        || character == kControlKeyDown;
    if (character != ' ' && !(pair && arrow))
        return key;
    key.used = true;
    if (object.GetBoundValue())
        return key;
    const bool was = old != 0;
    // Space on a pair chooses the focused (chosen) button again.
    const bool value = pair && !arrow ? was : !was;
    if (value == was || !store(value))
        return key;
    key.changed = true;
    object.MarkDirty(/*force=*/false);
    object.Invalidate(/*force=*/false);
    return key;
}

int32_t TextLineCount(VPainter& painter, const std::string& text, const Rect& rect, const FormObject& o,
    int16_t* lineHeight)
{
    UseObjectFont(painter, o);
    int16_t widest = 0;
    int16_t total = 0;
    // The drawing breaks the lines a pixel inside the rectangle.
    *lineHeight = MeasureWrappedText(painter, text.data(), int16_t(std::min<size_t>(text.size(), 32767)), &widest,
        &total, int16_t(std::clamp(int32_t(rect.right) - rect.left - 1, 0, 32767)));
    painter.SetFontStyle(0);
    return *lineHeight > 0 ? total / *lineHeight : 0;
}

bool GetTextLineInfo(VFormContext& context, VFormObject& object, TextLineInfo* info)
{
    const FormObject* o = object.Description();
    if (o == nullptr)
        return false;
    const bool variable = o->kind == FormObjectKind::kActive
        && (o->objectType == kDisplayEnterable || o->objectType == kDisplayNonEnterable);
    if (o->kind != FormObjectKind::kField && !variable)
        return false;
    if (const VFrameTextEdit* box = context.EditBoxOf(&object); box != nullptr) {
        // Typed into, the text's lines are those of its edit box, laid out
        // at its last drawing.
        const Rect r = object.GetLocalRect();
        const int32_t lineHeight = box->GetLineHeight();
        if (lineHeight <= 0 || lineHeight * 3 / 2 >= int32_t(r.bottom) - r.top)
            return false;
        info->lineHeight = lineHeight;
        info->lineCount = box->GetLineCount();
        info->visibleLines = (int32_t(r.bottom) - r.top) / lineHeight;
        info->firstLine = box->GetTopLine();
        return true;
    }
    ValueCell cell;
    bool owned = false;
    const uint8_t type = object.GetValue(&cell, &owned) ? CellType(&cell) : kCellUndefined;
    VFormObject::ReleaseValue(&cell, owned);
    if (type != kCellString && type != kCellText)
        return false;
    FormWindowDrawing drawing(context);
    if (drawing.Painter() == nullptr)
        return false;
    VPainter& painter = *drawing.Painter();
    std::string text;
    int16_t alignment = 0;
    (void)object.GetDisplayString(&text, &alignment);   // a value without text measures as empty
    const Rect r = object.GetLocalRect();
    const int32_t height = int32_t(r.bottom) - r.top;
    if (VFormObject_Control* control = ControlOf(&object)) {
        // The lines as the shared drawing editor lays them out to draw
        // them: one line's height is that of an empty text.
        int32_t lineHeight = 0, total = 0;
        control->MeasureText(painter, std::string(), r, nullptr, &lineHeight, /*wrap=*/false);
        control->MeasureText(painter, text, r, nullptr, &total, /*wrap=*/true);
        if (lineHeight <= 0 || lineHeight * 3 / 2 >= height)
            return false;
        info->lineHeight = lineHeight;
        info->lineCount = total / lineHeight;
        info->visibleLines = height / lineHeight;
        info->firstLine = object.TextScrollOffset() / lineHeight;
        return true;
    }
    int16_t lineHeight = 0;
    const int32_t lineCount = TextLineCount(painter, text, r, *o, &lineHeight);
    if (lineHeight <= 0 || lineHeight * 3 / 2 >= height)
        return false;
    info->lineHeight = lineHeight;
    info->lineCount = lineCount;
    info->visibleLines = height / lineHeight;
    info->firstLine = object.TextScrollOffset() / lineHeight;
    return true;
}

bool ScrollBarActionProc(VFormContext& context, VFormObject& object, int16_t part, int32_t thumbLine)
{
    TextLineInfo info;
    if (!GetTextLineInfo(context, object, &info))
        return false;
    const int32_t last = std::max(0, info.lineCount - info.visibleLines);
    int32_t first = info.firstLine;
    switch (part) {
    case kScrollPartBackArrow: first -= 1; break;
    case kScrollPartForwardArrow: first += 1; break;
    case kScrollPartBackPage: first -= info.visibleLines; break;
    case kScrollPartForwardPage: first += info.visibleLines; break;
    case kScrollPartThumb: first = thumbLine; break;
    default: return false;
    }
    return ScrollTextLines(context, object, std::clamp(first, 0, last), info);
}

bool ScrollTextLines(VFormContext& context, VFormObject& object, int32_t first, const TextLineInfo& info)
{
    const int32_t offset = first * info.lineHeight;
    if (VFrameTextEdit* box = context.EditBoxOf(&object); box != nullptr) {
        // The text typed into scrolls its edit box.
        if (first == info.firstLine)
            return false;
        box->SetTopLine(first);
    } else if (offset == object.TextScrollOffset() || offset > 32767) {
        return false;
    }
    object.SetTextScrollOffset(int16_t(std::min(offset, 32767)));
    object.MarkDirty(/*force=*/false);
    object.Invalidate(/*force=*/false);
    return true;
}

void SyncTextScrollBar(VFormContext& context, VFormObject& object)
{
    VFormScroller* bars = object.TextScrollBars();
    if (bars == nullptr)
        return;
    // The bar's range: the lines beyond those shown; its value the first
    // line shown.
    TextLineInfo info;
    if (GetTextLineInfo(context, object, &info))
        // The bar shows what it can; nothing else depends on it.
        (void)bars->UpdateVertical(info.firstLine, std::max(0, info.lineCount - info.visibleLines),
            info.visibleLines);
    else
        (void)bars->UpdateVertical(0, 0, 0); // the bar shows what it can; nothing else depends on it
    (void)bars->UpdateHorizontal(0, 0, 0);   // the lines wrap: nothing lies beside them
}

void TrackObjectScrollBar(VFormContext& context, VFormObject& object, Point point, const TextBarInput& input)
{
    VFormScroller* bars = object.TextScrollBars();
    if (bars == nullptr)
        return;
    const int16_t part = bars->PartAt(point, true);
    if (part == kScrollPartNone)
        return;
    const auto redraw = [&context] {
        // The lines show as they move; nothing to draw is no error.
        (void)context.RedrawTopWindow();
    };
    Point mouse = point;
    if (part == kScrollPartThumb) {
        // The thumb follows the mouse from where it was taken.
        TextLineInfo info;
        const int32_t startLine = GetTextLineInfo(context, object, &info) ? info.firstLine : 0;
        int32_t shown = startLine;
        bool down = true;
        while (down) {
            down = input.held(&mouse);
            const int32_t line = bars->ValueDraggedBy(startLine, mouse.v - point.v, true);
            if (line != shown && ScrollBarActionProc(context, object, kScrollPartThumb, line)) {
                shown = line;
                redraw();
            }
        }
        return;
    }
    // An arrow or a page area steps at once, then again while the button
    // is held over it: after a first pause, every few ticks.
    if (ScrollBarActionProc(context, object, part, 0))
        redraw();
    uint32_t last = input.ticks();
    uint32_t pause = kTextBarFirstRepeatTicks;
    while (input.held(&mouse)) {
        if (bars->PartAt(mouse, true) != part || input.ticks() - last < pause)
            continue;
        if (!ScrollBarActionProc(context, object, part, 0))
            continue;   // at the end: the press goes on without moving
        redraw();
        last = input.ticks();
        pause = kTextBarRepeatTicks;
    }
}

bool ScrollControlBy(VFormContext& context, VFormObject& object, int32_t notches)
{
    TextLineInfo info;
    if (!GetTextLineInfo(context, object, &info))
        return false;
    const int32_t last = std::max(0, info.lineCount - info.visibleLines);
    const int32_t first = std::clamp(info.firstLine - notches, 0, last);
    if (first != info.firstLine)
        (void)ScrollTextLines(context, object, first, info);   // moved or not, the wheel was over text
    return true;
}



// --- the keyboard ---

namespace {

// The look numbers whose combo boxes open their menu over a wider arrow.
constexpr int16_t kComboLookPlatinum = 4;
constexpr int16_t kComboLookPlatinumOther = 5;
constexpr int16_t kComboArrow = 16;
constexpr int16_t kPlatinumComboArrow = 25;
// Display kinds with no name of their own here.
constexpr uint8_t kDisplayInvisibleButton = 7;

// Draws the control through the look pressed (or not) at once.
void DrawPressed(VFormContext& context, VFormObject& object, uint8_t lookKind, bool pressed)
{
    VI_Manager* manager = LookManager();
    VI_Handler* handler = manager != nullptr ? manager->GetHandler(-1) : nullptr;
    FormWindowDrawing drawing(context);
    if (handler == nullptr || drawing.Painter() == nullptr)
        return;
    VFormObject::LookFacts look;
    object.FillLookFacts(lookKind, &look);
    look.facts.focused = true;
    VIObj ctl;
    ctl.SetFromFormObject(look.facts);
    if (look.facts.tabs != nullptr && ctl.ownsExtra == 0)
        delete look.facts.tabs;
    ctl.UpdateGeometry();
    if (pressed)
        ctl.hiliteState = kHilitePressed;
    UseObjectFont(*drawing.Painter(), *object.Description());
    DrawControl(*drawing.Painter(), ctl, handler);
    if (WindowPtr window = context.FindFrame(); window != nullptr)
        TbWindowDrawn(window);
}

double NumberOf(const VFormObject& object)
{
    double value = 0;
    uint8_t type = kCellUndefined;
    (void)ReadNumber(object, &value, &type);   // an undefined value reads as 0
    return value;
}

} // namespace

uint8_t ControlClickCode(const VFormObject& object, uint32_t when)
{
    static const VFormObject* lastObject = nullptr;
    static uint32_t lastWhen = 0;
    const bool twice = lastObject == &object && when - lastWhen <= TbGetDoubleClickTime();
    lastObject = twice ? nullptr : &object;
    lastWhen = when;
    return twice ? uint8_t(13) : uint8_t(4);   // the double click and the click events
}

bool IsButtonLike(const VFormObject& object)
{
    const FormObject* o = object.Description();
    if (o == nullptr || o->kind != FormObjectKind::kActive)
        return false;
    switch (o->objectType) {
    case kDisplayButton:
    case kDisplayInvisibleButton:
    case kDisplayHighlightButton:
    case kKindBevelButton:
    case kDisplayDefaultButton:
    case kKindSplitter: return true;
    case kKindPictureButton: {
        // Only a button that switches back at its release acts as one.
        unsigned char format[256];
        object.GetDisplayFormat(format);
        VPictureButtonInfoBlock strip;
        strip.ParseFormat(format, /*menu=*/false, ParameterSeparator());
        return (strip.options & kPictureSwitchBack) != 0;
    }
    default: return false;
    }
}

bool IsKeyControl(const VFormObject& object)
{
    if (IsBooleanField(object))
        return true;
    const uint8_t kind = TrackedControlKind(object);
    if (kind == kDisplayButton || kind == kDisplayDefaultButton || kind == kDisplayCheckBox
        || kind == kDisplayRadioButton)
        return true;
    // The other objects that act as buttons, but a splitter, which no key
    // moves.
    const FormObject* o = object.Description();
    return o != nullptr && o->kind == FormObjectKind::kActive && o->objectType != kKindSplitter
        && IsButtonLike(object);
}

VFormObject* FindRadioSibling(VFormContext& context, VFormObject& object, bool backwards)
{
    if (TrackedControlKind(object) != kDisplayRadioButton)
        return nullptr;
    // The radio buttons whose names begin with the object's letter, in the
    // form's order, the object among them. The letter counts even where
    // numbered groups keep the values apart: the arrows move by names. A
    // hidden button takes no focus, so the arrows pass it by.
    const unsigned char letter = GroupLetter(object);
    if (letter == 0)
        return nullptr;
    std::vector<VFormObject*> members;
    size_t at = 0;
    for (FormObject* entry = context.NextObjectEntry(nullptr, false); entry != nullptr;
         entry = context.NextObjectEntry(entry, false)) {
        VFormObject* other = context.ObjectOf(entry);
        if (other == &object)
            at = members.size();
        if (other != nullptr
            && (other == &object
                || (other->IsShown() && TrackedControlKind(*other) == kDisplayRadioButton
                    && GroupLetter(*other) == letter)))
            members.push_back(other);
    }
    if (members.size() < 2)
        return nullptr;
    const size_t next = backwards ? (at + members.size() - 1) % members.size() : (at + 1) % members.size();
    return members[next];
}

ControlPress PressControlByKey(VFormContext& context, VFormObject& object)
{
    ControlPress press;
    if (object.IsHidden() || object.GetBoundValue())
        return press;
    const uint8_t kind = TrackedControlKind(object);
    const double old = NumberOf(object);
    press.taken = press.accepted = press.click = true;
    switch (kind) {
    case kDisplayButton:
    case kDisplayDefaultButton:
    case kKindBevelButton:
    case kKindStickyBevel:
    case kKindStickyBevelOther: {
        // Shown pressed a moment, then the value.
        const uint8_t lookKind = kind == kDisplayButton || kind == kDisplayDefaultButton ? kKindPushButton : kind;
        DrawPressed(context, object, lookKind, true);
        PauseForKeyPress();
        (void)StoreNumber(object, kind == kKindStickyBevel ? (old != 0 ? 0 : 1) : 1);   // a variable that does not take the number keeps its value
        if (kind == kKindStickyBevelOther)
            ClearRadioSiblings(context, object);
        break;
    }
    case kDisplayRadioButton:
        (void)StoreNumber(object, 1);   // a variable that does not take the number keeps its value
        ClearRadioSiblings(context, object);
        break;
    case kDisplayCheckBox:
        (void)StoreNumber(object, old != 0 ? 0 : 1);   // a variable that does not take the number keeps its value
        break;
    case kDisplayHighlightButton:
    case kDisplayHighlightRadio: {
        FormWindowDrawing drawing(context);
        if (drawing.Painter() == nullptr)
            return ControlPress{};
        const Rect r = object.GetLocalRect();
        // From the keyboard the press always counts; the button's value is set.
        (void)TrackHighlightKind(context, object, kind, *drawing.Painter(), Point{r.top, r.left},
            /*fromKeyboard=*/true);
        break;
    }
    case kKindPictureButton:
        press.accepted = press.click = KeyPressPictureButton(context, object);
        break;
    default:
        if (object.Description()->kind == FormObjectKind::kActive
            && object.Description()->objectType == kDisplayInvisibleButton) {
            (void)StoreNumber(object, 1);   // a variable that does not take the number keeps its value
            break;
        }
        return ControlPress{};
    }
    object.MarkDirty(/*force=*/false);
    object.Invalidate(/*force=*/false);
    return press;
}

ControlKey KeyFormControl(VFormContext& context, VFormObject& object, uint8_t character)
{
    ControlKey key;
    const uint8_t kind = TrackedControlKind(object);
    if (character == ' ' || (character == kControlKeyReturn && IsButtonLike(object))) {
        key.press = PressControlByKey(context, object);
        key.used = key.press.taken;
        return key;
    }
    if (kind == kDisplayRadioButton
        && (character == kControlKeyLeft || character == kControlKeyRight || character == kControlKeyUp
            || character == kControlKeyDown)) {
        // The arrows stay in the group: the neighbour takes the focus and
        // is chosen.
        key.used = true;
        const bool backwards = character == kControlKeyLeft || character == kControlKeyUp;
        if (VFormObject* next = FindRadioSibling(context, object, backwards); next != nullptr) {
            key.focus = next;
            key.press = PressControlByKey(context, *next);
        }
    }
    return key;
}


// --- shortcuts ---

namespace {

constexpr uint8_t kFunctionKeyCharacter = 16;
// The modifiers a shortcut compares: Command, Shift and Option; Control
// besides on a form object's own side.
constexpr uint16_t kShortcutModifierMask = 0x0B00;
constexpr uint16_t kObjectShortcutModifierMask = 0x1B00;

bool IsKeyEvent(const TbEventRecord& event)
{
    return event.what == kTbKeyDownEvent || event.what == kTbAutoKeyEvent;
}

bool SameShortcutKey(const TbEventRecord& event, uint8_t character, uint8_t keyCode)
{
    const uint8_t typed = uint8_t(event.message & 0xFF);
    if (character == 0 || std::toupper(typed) != std::toupper(character))
        return false;
    return character != kFunctionKeyCharacter || uint8_t((event.message >> 8) & 0xFF) == keyCode;
}

} // namespace

bool KeyMatchesShortcut(const TbEventRecord& event, uint16_t shortcut, uint16_t modifiers)
{
    return IsKeyEvent(event) && SameShortcutKey(event, uint8_t(shortcut & 0xFF), uint8_t(shortcut >> 8))
        && (event.modifiers & kShortcutModifierMask) == (modifiers & kShortcutModifierMask);
}

VFormObject* FindShortcutObject(VFormContext& context, const TbEventRecord& event, bool defaultButton)
{
    if (!IsKeyEvent(event))
        return nullptr;
    for (FormObject* entry = context.NextObjectEntry(nullptr, false); entry != nullptr;
         entry = context.NextObjectEntry(entry, false)) {
        if (entry->kind != FormObjectKind::kActive || entry->block.size() <= size_t(kActiveShortcutModifiers))
            continue;
        VFormObject* object = context.ObjectOf(entry);
        if (object == nullptr)
            continue;
        if (defaultButton) {
            if (entry->objectType == kDisplayDefaultButton)
                return object;
            continue;
        }
        const uint16_t modifiers = uint16_t(entry->block[kActiveShortcutModifiers] << 8);
        if (!SameShortcutKey(event, entry->block[kActiveShortcutCharacter], entry->block[kActiveShortcutKeyCode])
            || (event.modifiers & kShortcutModifierMask) != (modifiers & kObjectShortcutModifierMask))
            continue;
        if (!object->GetBoundValue())
            return object;
    }
    return nullptr;
}

// --- combo boxes ---

namespace {

int16_t ComboArrowWidth(const VFormObject& object)
{
    const FormObject* o = object.Description();
    if (o != nullptr && o->kind == FormObjectKind::kActive && o->objectType == kKindComboBox && LookManager() != nullptr) {
        const int16_t look = LookManager()->applicationLook;
        if (look == kComboLookPlatinum || look == kComboLookPlatinumOther)
            return kPlatinumComboArrow;
    }
    return kComboArrow;
}

} // namespace

Rect ComboTextArea(const VFormObject& object)
{
    const Rect r = object.GetLocalRect();
    Rect area{int16_t(r.top + 2), int16_t(r.left + 2), int16_t(r.bottom - 2),
        int16_t(int32_t(r.right) - ComboArrowWidth(object) - 1)};
    area.right = std::max(area.right, area.left);
    area.bottom = std::max(area.bottom, area.top);
    return area;
}

// The arrow part is always on the right, where the looks draw it: the
// objects carry no right-to-left settings of their own here.
bool ComboHitsArrow(const VFormObject& object, Point point)
{
    const FormObject* o = object.Description();
    if (o == nullptr || object.IsHidden())
        return false;
    const Rect r = object.GetLocalRect();
    if (!TbPtInRect(point, r))
        return false;
    return point.h >= int32_t(r.right) - ComboArrowWidth(object);
}

std::string FilterComboText(const std::string& text, const std::string& entryFilter)
{
    constexpr size_t kMostComboText = 255;
    std::string kept;
    if (entryFilter.empty()) {
        kept = text.substr(0, kMostComboText);
        return kept;
    }
    // Only the characters some position of the filter takes stay.
    const VCompositeInputFilter filter(TextEditUnitsOfMacText(entryFilter));
    for (const char c : text) {
        if (kept.size() >= kMostComboText)
            break;
        const std::u16string units = TextEditUnitsOfMacText(std::string(1, c));
        if (units.empty())
            continue;
        for (int32_t i = 0; i < filter.GetElementCount(); ++i) {
            const auto& element = filter.GetElement(i);
            if (!element.IsStatic()
                && static_cast<const VCompositeInputFilter::VInputDynamicElement&>(element).Accepts(units.front())) {
                kept.push_back(c);
                break;
            }
        }
    }
    return kept;
}

bool ComboAddEnteredText(VFormObject& object, const std::string& text, const std::string& entryFilter)
{
    const FormObject* o = object.Description();
    const VKQPointer pointer = object.GetFieldRef();
    if (o == nullptr || o->kind != FormObjectKind::kActive || o->objectType != kKindComboBox
        || pointer.GetKind() != VKQPointer::Kind::kVariable || pointer.VariableName() == nullptr)
        return false;
    const std::string kept = FilterComboText(text, entryFilter);
    const uint8_t scope = pointer.Scope() == 2 ? kInterprocessVariableKind : kProcessVariableKind;
    ValueCell cell;
    int32_t counter = 0;
    if (!GetVariableByName(nullptr, scope, pointer.VariableName(), &cell, nullptr, nullptr, &counter)
        || !IsComboArrayValue(cell))
        return false;
    unsigned char typed[256];
    typed[0] = uint8_t(kept.size());
    std::memcpy(typed + 1, kept.data(), kept.size());
    unsigned char before[256] = {};
    ValueToText(&cell, 0, before, int16_t(sizeof before), 0);
    // Element 0 takes the text as a value of the array's kind (a string
    // array's width cuts it).
    if (TextToValue(typed, &cell, 0, 0) != 0)
        return false;
    if (!SetVariableByName(nullptr, scope, pointer.VariableName(), &cell, /*marker: kept*/ -1, &counter))
        return false;
    // A text that changed element 0 leaves the combo box modified.
    unsigned char after[256] = {};
    ValueToText(&cell, 0, after, int16_t(sizeof after), 0);
    VFormObject_Control* control = ControlOf(&object);
    if (control != nullptr && !control->IsModified() && std::memcmp(before, after, size_t(before[0]) + 1) != 0)
        control->SetModified(true);
    object.MarkDirty(/*force=*/false);
    object.Invalidate(/*force=*/false);
    return true;
}
