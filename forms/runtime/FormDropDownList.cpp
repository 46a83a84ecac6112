// Pop-up menus, drop-down lists and combo boxes of forms choosing from
// their arrays.
#include "forms/runtime/FormDropDownList.h"

#include "forms/runtime/FormObjectOperations.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectControl.h"
#include "forms/runtime/VFormObjectRef.h"

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_Handler.h"
#include "forms/appearance/VI_Manager.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "structure/FormObjects.h"

#include "framework/core/Dates.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/TextCompare.h"
#include "framework/core/VStr.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VShape.h"
#include "framework/ui/FrameWindowHooks.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VLookHandler.h"
#include "framework/util/ValueCell.h"

#include "platform/native/NativeDisplayMetrics.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The menu a form's pop-up shows its array in, and the most items it takes.
constexpr int16_t kFormPopupMenuId = 990;
constexpr int32_t kFormPopupMostItems = 255;
constexpr int32_t kFormPopupMostCurrent = 999;
// The arrow part of a combo box that the menu opens over.
constexpr int16_t kComboArrowWidth = 25;
// The list's text stays this far from its left edge.
constexpr int32_t kDropDownTextInset = 2;
// The scroll action repeats no faster than this, or the faster rate while
// the mouse is far above or below the list.
constexpr uint32_t kScrollRepeatTicks = 8;
constexpr uint32_t kFastScrollRepeatTicks = 4;
constexpr int32_t kFastScrollDistance = 20;
// The list's event loop sleeps this long between looks at the queue.
constexpr uint32_t kListSleepTicks = 2;
// The look kind the list's scroll bar is drawn in.
constexpr int16_t kControlLookKind = 2;

// Keys the pop-ups read.
constexpr uint8_t kKeyEnter = 3;
constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyReturn = 13;
constexpr uint8_t kKeyEscape = 27;
constexpr uint8_t kKeyLeft = 28;
constexpr uint8_t kKeyRight = 29;
constexpr uint8_t kKeyUp = 30;
constexpr uint8_t kKeyDown = 31;
constexpr uint8_t kKeyDelete = 127;

// The look numbers whose pop-ups keep to the toolbox menu.
constexpr int16_t kLookMacOS = 1;
constexpr int16_t kLookPlatinum = 4;
constexpr int16_t kLookPlatinumOther = 5;

std::string PascalString(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The text of element n of the array as the object shows it: numbers
// through the object's number format, dates and times through its date
// or time format (the format text's first character when below 32, else
// the text's length), texts as they are; Booleans and other kinds none.
// The date formatting knows only its numbered formats, not a format text
// of its own, so a text of 32 or more is read as a number the way every
// other date the form shows reads it: a list shows its dates as the
// object itself does.
std::string GetArrayItemText(const ValueCell& array, int32_t n, const unsigned char* format)
{
    unsigned char shown[256] = {};
    const uint8_t type = CellType(&array);
    if (type == kCellDateArray || type == kCellTimeArray) {
        ValueToText(&array, n, shown, int16_t(sizeof shown), 0);
        if (format[0] != 0) {
            ValueCell element;
            ResetCell(&element);
            GetArrayElementValue(&array, n, -1, false, &element);
            const int16_t number = format[1] < 32 ? format[1] : format[0];
            if (CellType(&element) == kCellDate) {
                VDateRecord date;
                std::memcpy(&date, element.bytes + kCellDateOffset, sizeof date);
                FormatDate(date, shown, number);
            } else if (CellType(&element) == kCellTime) {
                FormatTime(CellLong(&element, kCellValueOffset), shown, int16_t(number & 7));
            }
        }
        return PascalString(shown);
    }
    ValueToText(&array, n, shown, int16_t(sizeof shown), 0);
    const bool number = type == kCellRealArray || type == kCellIntegerArray || type == kCellLongintArray;
    if (number && format[0] != 0 && format[1] != '!')
        ApplyNumberFormat(shown, format);
    return PascalString(shown);
}

// The array an object of the pop-up family shows, as it stands now.
struct BoundArray {
    uint8_t scope = kProcessVariableKind;
    unsigned char name[32] = {};
    ValueCell cell;
    int32_t counter = 0;
    int32_t current = 0;
    std::vector<std::string> items;
};

bool ReadBoundArray(const VFormObject& object, BoundArray* out, int32_t most = 32767)
{
    const VKQPointer pointer = object.GetFieldRef();
    if (pointer.GetKind() != VKQPointer::Kind::kVariable || pointer.VariableName() == nullptr)
        return false;
    out->scope = pointer.Scope() == 2 ? kInterprocessVariableKind : kProcessVariableKind;
    std::memcpy(out->name, pointer.VariableName(), sizeof out->name);
    if (!GetVariableByName(nullptr, out->scope, out->name, &out->cell, nullptr, nullptr, &out->counter)
        || !IsComboArrayValue(out->cell))
        return false;
    unsigned char format[256];
    object.GetDisplayFormat(format);
    const int32_t count = std::min(ArrayLastIndex(&out->cell), most);
    out->items.clear();
    for (int32_t i = 1; i <= count; ++i)
        out->items.push_back(GetArrayItemText(out->cell, i, format));
    out->current = CellWord(&out->cell, kCellArrayCurrentOffset);
    return true;
}

// A combo box's choice: the item's text, read as the array's element
// kind, becomes element 0 (in the cell; the caller writes it back). False
// when the text is no value of that kind.
bool CopyItemToElementZero(BoundArray& array, int32_t item)
{
    unsigned char text[256];
    ValueToText(&array.cell, item, text, int16_t(sizeof text), 0);
    return TextToValue(text, &array.cell, 0, 0) == 0;
}

// Makes the item the array's current element (0: none) and, with
// toElementZero, copies its text into element 0; the array is written
// back to its variable and the object drawn again. False when the array
// is gone or did not take it.
bool WriteChoice(VFormObject& object, int32_t item, bool setCurrent, bool toElementZero)
{
    BoundArray array;
    if (!ReadBoundArray(object, &array) || item < 0 || item > int32_t(array.items.size()) || item > 32767)
        return false;
    if (toElementZero && item > 0 && !CopyItemToElementZero(array, item))
        return false;
    if (setCurrent)
        SetCellWord(&array.cell, kCellArrayCurrentOffset, int16_t(item));
    const bool set = SetVariableByName(nullptr, array.scope, array.name, &array.cell, /*marker: kept*/ -1,
        &array.counter);
    object.MarkDirty(/*force=*/false);
    object.Invalidate(/*force=*/false);
    return set;
}

// A combo box's list or menu choice: the chosen text becomes element 0
// and the object is modified, as if the text had been typed into it.
bool WriteComboChoice(VFormObject& object, int32_t item)
{
    if (!WriteChoice(object, item, /*setCurrent=*/false, /*toElementZero=*/true))
        return false;
    if (VFormObject_Control* control = ControlOf(&object); control != nullptr)
        control->SetModified(true);
    return true;
}

int16_t ApplicationLookNumber()
{
    VI_Manager* manager = LookManager();
    return manager != nullptr ? manager->applicationLook : kLookNative;
}

bool NativeLookInUse()
{
    VI_Manager* manager = LookManager();
    return manager != nullptr && manager->IsNativeThemeActive();
}

// A colour of the look in use as red, green and blue.
void LookColor(int32_t index, uint32_t fallback, uint8_t rgb[3])
{
    uint32_t value = fallback;
    if (VLookHandler* look = GetCurrentLookHandler(); look != nullptr) {
        const int32_t c = look->GetColor(index);
        if (c != kLookNoColor) {
            const uint32_t v = uint32_t(c);
            value = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
        }
    }
    rgb[0] = uint8_t(value >> 16);
    rgb[1] = uint8_t(value >> 8);
    rgb[2] = uint8_t(value);
}

// Whether the mouse button is still held; once it is up, the release is
// taken from the queue and *release is where it happened (global).
bool ButtonStillDown(Point* release)
{
    TbPumpInput(1);
    if (TbMouseStillDown())
        return true;
    TbEventRecord up;
    if (TbGetNextEvent(TbEventMaskOf(kTbMouseUpEvent), &up))
        *release = up.where;
    return false;
}

Point GlobalMouse()
{
    Point p{0, 0};
    TbGetMouse(&p);
    TbLocalToGlobal(&p);
    return p;
}

// Scroll bar parts of the list.
enum class BarPart : uint8_t { kNone, kUp, kDown, kPageUp, kPageDown, kThumb };

// The open list: its window, its items and what it shows.
class DropDownList {
public:
    DropDownList(VFormObject& object, uint8_t kind, BoundArray& array) : fObject(object), fKind(kind), fArray(array)
    {
    }
    ~DropDownList() { Close(); }
    DropDownList(const DropDownList&) = delete;
    DropDownList& operator=(const DropDownList&) = delete;

    // Places and opens the window under the object (global rectangle);
    // false when no row shows.
    bool Open(const Rect& objectGlobal);
    bool Run(bool byPress);

private:
    enum class End : uint8_t { kNone, kAccept, kRelease, kReleaseOutside, kEscape, kAway };

    int32_t Count() const { return int32_t(fArray.items.size()); }
    int32_t ListWidth() const { return Width() - (fLayout.scrollBar ? kDropDownScrollBarWidth : 0); }
    int32_t Width() const { return int32_t(fBounds.right) - fBounds.left; }
    int32_t Height() const { return int32_t(fBounds.bottom) - fBounds.top; }
    Point ToLocal(Point global) const
    {
        return Point{int16_t(global.v - fBounds.top), int16_t(global.h - fBounds.left)};
    }
    bool InsideList(Point global) const { return TbPtInRect(global, fBounds); }
    // The item of the row under the local point (0: none, or a separator).
    int32_t ItemAt(Point local) const;
    void Highlight(int32_t item);
    void ScrollTo(int32_t first);
    void Reveal();
    // The list's rows and its scroll bar.
    void DrawDropDownList();
    // The colours of the rows: the look's window, its text, the selection
    // and the selected text.
    struct RowColours {
        uint8_t window[3];
        uint8_t text[3];
        uint8_t selection[3];
        uint8_t selectedText[3];
    };
    // One row (from 0 at the first shown): a separator's line, or its
    // item's text, on the selection colour when it is the highlighted one.
    void DrawDropDownRow(VPainter& painter, int32_t row, const RowColours& colours, int16_t horizontal);
    void DrawScrollBar(VPainter& painter);
    void ThumbSpan(int32_t* start, int32_t* length) const;
    BarPart BarPartAt(Point local) const;
    // Repeats the part's step while the button is held.
    void TrackBarPart(BarPart part);
    void TrackThumb(Point start);
    void ScrollStep(int32_t rows);
    // start: where the press is (global).
    End ChooseWithButtonDown(Point start);
    bool TakeKey(uint8_t character, uint32_t when, End* end);
    void Close();
    // The frame is laid out right to left and the form's own window is
    // not: the list is placed mirrored.
    bool IsMirroredPlacement() const;

    VFormObject& fObject;
    uint8_t fKind;
    BoundArray& fArray;
    WindowPtr fWindow = nullptr;
    Rect fBounds = {};
    DropDownLayout fLayout;
    int32_t fRowHeight = 0;
    int32_t fFirst = 1;
    int32_t fHighlighted = 0;
    int32_t fLastWritten = 0;
    bool fKeyChoice = false;
    Rect fObjectGlobal = {};
};

bool DropDownList::IsMirroredPlacement() const
{
    FrameNativeWindow& native = CurrentFrameNativeWindow();
    if (!native.IsRightToLeft(nullptr))
        return false;
    WindowPtr window = fObject.Context() != nullptr ? fObject.Context()->FindFrame() : nullptr;
    return window == nullptr || !native.IsRightToLeft(TbGetNativeWindow(window));
}

// The scroll bar lies wholly inside the list: one pixel beyond it, as
// the standard bar is placed, the window would cut its right edge off.
bool DropDownList::Open(const Rect& objectGlobal)
{
    fObjectGlobal = objectGlobal;
    const FormObject& o = *fObject.Description();
    // The row height and the widest item, in the object's font.
    int32_t widest = 0;
    {
        GrafPtr port = TbGetWindowManagerPort();
        NativeDeviceContext* dc = port != nullptr ? TbGetPortDC(port) : nullptr;
        if (dc == nullptr)
            return false;
        VPainter painter(dc, /*prepare=*/true);
        UseObjectFont(painter, o);
        fRowHeight = painter.GetFontAscent() + painter.GetFontDescent() + painter.GetFontLeading();
        for (const std::string& item : fArray.items) {
            if (IsSeparatorItem(item))
                continue;
            VStr<255> text;
            text.FromChars(item.data(), 0, int32_t(item.size()), 0);
            widest = std::max(widest, int32_t(painter.GetTextWidth(text) + 0.5f));
        }
    }
    fLayout = LayoutDropDown(fRowHeight, Count());
    if (fLayout.rows <= 0)
        return false;
    const int32_t wanted = widest + 4 + (fLayout.scrollBar ? kDropDownScrollBarWidth : 0);
    int32_t left = objectGlobal.left + 1;
    int32_t right = objectGlobal.right - 2;
    if (IsMirroredPlacement()) {
        // Mirrored: from one pixel left of the object's right edge, and
        // widened towards the left.
        right = objectGlobal.right - 1;
        left = std::min(objectGlobal.left + 2, right - wanted);
    } else {
        right = std::max(right, left + wanted);
    }
    const int32_t height = fLayout.rows * fRowHeight;
    int32_t top = objectGlobal.bottom;
    int16_t screenWidth = 0, screenHeight = 0;
    TbGetScreenSize(&screenWidth, &screenHeight);
    if (top + height > screenHeight)
        top = objectGlobal.top - height;
    fBounds = Rect{int16_t(top), int16_t(left), int16_t(top + height), int16_t(right)};
    fHighlighted = fKind == kKindComboBox ? 0 : std::clamp(fArray.current, 0, Count());
    if (fHighlighted > 0 && IsSeparatorItem(fArray.items[size_t(fHighlighted - 1)]))
        fHighlighted = 0;
    fLastWritten = fArray.current;
    fFirst = 1;
    if (fLayout.scrollBar)
        fFirst = std::clamp(fHighlighted - 1, 0, fLayout.barMaximum) + 1;
    // The list is a window of the toolbox layer inside the frame's one
    // native window: the frame keeps the keyboard focus and the mouse
    // while it is open (its events all come through the loop below), so
    // there is no focus to remember and give back and no capture to set,
    // and no modal tracking count to raise around its closing.
    static const unsigned char kName[] = "\x08" "Combo KQ";
    fWindow = TbNewColorWindow(nullptr, fBounds, kName, /*visible=*/true, kTbPlainBoxProc, TbInFront(),
        /*goAwayFlag=*/false, kDropDownWindowRefCon);
    if (fWindow == nullptr)
        return false;
    TbSetWindowKind(fWindow, kDropDownWindowKind);
    DrawDropDownList();
    return true;
}

void DropDownList::Close()
{
    if (fWindow == nullptr)
        return;
    TbDisposeWindow(fWindow);
    fWindow = nullptr;
}

int32_t DropDownList::ItemAt(Point local) const
{
    if (local.h < 0 || local.h >= ListWidth() || local.v < 0 || local.v >= Height() || fRowHeight <= 0)
        return 0;
    const int32_t item = local.v / fRowHeight + fFirst;
    if (item < 1 || item > Count() || IsSeparatorItem(fArray.items[size_t(item - 1)]))
        return 0;
    return item;
}

void DropDownList::Highlight(int32_t item)
{
    if (item == fHighlighted)
        return;
    fHighlighted = item;
    DrawDropDownList();
}

void DropDownList::ScrollTo(int32_t first)
{
    first = std::clamp(first, 1, std::max(1, Count() - fLayout.rows + 1));
    if (first == fFirst)
        return;
    fFirst = first;
    DrawDropDownList();
}

void DropDownList::Reveal()
{
    if (fHighlighted <= 0)
        return;
    if (fHighlighted < fFirst)
        ScrollTo(fHighlighted);
    else if (fHighlighted > fFirst + fLayout.rows - 1)
        ScrollTo(fHighlighted - fLayout.rows + 1);
}

void DropDownList::ThumbSpan(int32_t* start, int32_t* length) const
{
    const int32_t track = std::max(0, Height() - 2 * kDropDownScrollBarWidth);
    const int32_t count = std::max(1, Count());
    *length = std::clamp(track * fLayout.rows / count, std::min(track, 8), track);
    const int32_t travel = track - *length;
    const int32_t value = fFirst - 1;
    *start = kDropDownScrollBarWidth
        + (fLayout.barMaximum > 0 ? int32_t(int64_t(travel) * value / fLayout.barMaximum) : 0);
}

BarPart DropDownList::BarPartAt(Point local) const
{
    if (!fLayout.scrollBar || local.h < ListWidth() || local.h >= Width() || local.v < 0 || local.v >= Height())
        return BarPart::kNone;
    if (local.v < kDropDownScrollBarWidth)
        return BarPart::kUp;
    if (local.v >= Height() - kDropDownScrollBarWidth)
        return BarPart::kDown;
    int32_t start = 0, length = 0;
    ThumbSpan(&start, &length);
    if (local.v < start)
        return BarPart::kPageUp;
    if (local.v >= start + length)
        return BarPart::kPageDown;
    return BarPart::kThumb;
}

void DropDownList::DrawScrollBar(VPainter& painter)
{
    const int16_t previous = painter.SelectLook(kControlLookKind);
    VObject* look = painter.GetLookHandler();
    const int32_t x = ListWidth();
    const int32_t w = kDropDownScrollBarWidth;
    const int32_t h = Height();
    (void)DrawLookElementWith(look, painter, kLookElementTrackSecond, kLookStateNormal, x, w, w, h - 2 * w,
        nullptr, nullptr);   // a look without the element leaves the track as it is
    int32_t start = 0, length = 0;
    ThumbSpan(&start, &length);
    if (length > 0)
        (void)DrawLookElementWith(look, painter, kLookElementThumbSecond, kLookStateNormal, x, start, w, length,
            nullptr, nullptr);   // likewise for the thumb
    (void)DrawLookElementWith(look, painter, kLookElementArrowUp, kLookStateNormal, x, 0, w, w, nullptr,
        nullptr);   // and the arrows
    (void)DrawLookElementWith(look, painter, kLookElementArrowDown, kLookStateNormal, x, h - w, w, w, nullptr,
        nullptr);   // and the arrows
    painter.SelectLook(previous);
}

void DropDownList::DrawDropDownList()
{
    if (fWindow == nullptr)
        return;
    GrafPtr port = TbGetWindowPort(fWindow);
    NativeDeviceContext* dc = port != nullptr ? TbGetPortDC(port) : nullptr;
    if (dc == nullptr)
        return;
    VPainter painter(dc, /*prepare=*/true);
    const FormObject& o = *fObject.Description();
    UseObjectFont(painter, o);
    RowColours colours;
    LookColor(kLookColorWindow, 0xFFFFFF, colours.window);
    LookColor(kLookColorWindowText, 0x000000, colours.text);
    LookColor(kLookColorSelection, 0x000080, colours.selection);
    LookColor(kLookColorSelectedText, 0xFFFFFF, colours.selectedText);
    painter.SetFillRGB(colours.window[0], colours.window[1], colours.window[2]);
    painter.FillRectXYWH(0, 0, Width(), Height());
    painter.SetTextMode(kTextTransparent);
    const int16_t alignment = fObject.GetAlignment();
    const int16_t horizontal = alignment == kTitleJustifyRight ? 2 : alignment == kTitleJustifyCentre ? 1 : 0;
    for (int32_t row = 0; row < fLayout.rows && fFirst + row <= Count(); ++row)
        DrawDropDownRow(painter, row, colours, horizontal);
    painter.SetTextMode(kTextOpaque);
    if (fLayout.scrollBar)
        DrawScrollBar(painter);
    TbWindowDrawn(fWindow);
}

void DropDownList::DrawDropDownRow(VPainter& painter, int32_t row, const RowColours& colours, int16_t horizontal)
{
    const int32_t width = ListWidth();
    const int32_t item = fFirst + row;
    const int32_t y = row * fRowHeight;
    const std::string& label = fArray.items[size_t(item - 1)];
    const uint8_t* text = colours.text;
    if (IsSeparatorItem(label)) {
        painter.SetLineRGB(text[0], text[1], text[2]);
        painter.DrawLine(0, y + fRowHeight / 2, width - 1, y + fRowHeight / 2);
        return;
    }
    const bool lit = item == fHighlighted;
    if (lit) {
        painter.SetFillRGB(colours.selection[0], colours.selection[1], colours.selection[2]);
        painter.FillRectXYWH(0, y, width, fRowHeight);
        if (fKind == kKindPopupAsCombo) {
            painter.SetLineRGB(text[0], text[1], text[2]);
            painter.FrameRectXYWH(0, y, width, fRowHeight);
        }
    }
    const uint8_t* colour = lit ? colours.selectedText : text;
    painter.SetTextRGB(colour[0], colour[1], colour[2]);
    VStr<255> shown;
    shown.FromChars(label.data(), 0, int32_t(label.size()), 0);
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(0, y, width, fRowHeight), /*intersect=*/true);
    painter.DrawTextInBox(shown, horizontal, 1, kDropDownTextInset, y, width - 2 * kDropDownTextInset, fRowHeight,
        /*truncate=*/true);
}

void DropDownList::ScrollStep(int32_t rows)
{
    ScrollTo(fFirst + rows);
}

void DropDownList::TrackBarPart(BarPart part)
{
    const int32_t page = std::max(1, fLayout.rows - 1);
    const int32_t step = part == BarPart::kUp ? -1 : part == BarPart::kDown ? 1 : part == BarPart::kPageUp ? -page : page;
    ScrollStep(step);
    // The repeats count from the end of the first step's drawing.
    uint32_t last = TbTickCount();
    Point release{0, 0};
    while (TbHasInputSource() && ButtonStillDown(&release)) {
        const Point local = ToLocal(GlobalMouse());
        if (BarPartAt(local) != part)
            continue;
        if (TbTickCount() - last < kScrollRepeatTicks)
            continue;
        ScrollStep(step);
        last = TbTickCount();
    }
}

void DropDownList::TrackThumb(Point start)
{
    int32_t thumbStart = 0, length = 0;
    ThumbSpan(&thumbStart, &length);
    const int32_t travel = std::max(1, Height() - 2 * kDropDownScrollBarWidth - length);
    const int32_t grab = start.v - thumbStart;
    const auto follow = [&](Point global) {
        const Point local = ToLocal(global);
        const int32_t along = std::clamp(local.v - grab - kDropDownScrollBarWidth, 0, travel);
        const int32_t value = (along * fLayout.barMaximum + travel / 2) / travel;
        ScrollTo(value + 1);
    };
    Point release{int16_t(start.v + fBounds.top), int16_t(start.h + fBounds.left)};
    while (TbHasInputSource() && ButtonStillDown(&release)) {
        release = GlobalMouse();
        follow(release);
    }
    follow(release);
}

DropDownList::End DropDownList::ChooseWithButtonDown(Point start)
{
    uint32_t last = 0;
    Point mouse = start;
    for (;;) {
        const Point local = ToLocal(mouse);
        if (local.v < 0 || local.v >= Height()) {
            // Above or below the list: nothing highlighted, and the rows
            // scroll toward the mouse.
            Highlight(0);
            const int32_t distance = local.v < 0 ? -local.v : local.v - Height() + 1;
            const uint32_t pause = distance > kFastScrollDistance ? kFastScrollRepeatTicks : kScrollRepeatTicks;
            if (last == 0 || TbTickCount() - last >= pause) {
                ScrollStep(local.v < 0 ? -1 : 1);
                last = TbTickCount();
            }
        } else if (const int32_t item = ItemAt(local); item != 0) {
            Highlight(item);
        }
        // The release is taken where it happened: the mouse read while the
        // button is held may lag behind the queue or run ahead of it.
        Point release = mouse;
        if (!TbHasInputSource() || !ButtonStillDown(&release)) {
            mouse = release;
            break;
        }
        mouse = GlobalMouse();
    }
    if (const int32_t item = ItemAt(ToLocal(mouse)); item != 0)
        Highlight(item);
    return InsideList(mouse) ? End::kRelease : End::kReleaseOutside;
}

bool DropDownList::TakeKey(uint8_t character, uint32_t when, End* end)
{
    switch (character) {
    case kKeyEnter:
    case kKeyReturn:
        *end = End::kAccept;
        return true;
    case kKeyEscape:
        Highlight(0);
        *end = End::kEscape;
        return true;
    case kKeyBackspace:
    case kKeyDelete:
        return false;
    default:
        break;
    }
    int32_t item = 0;
    if (character == kKeyLeft || character == kKeyUp || character == kKeyRight || character == kKeyDown) {
        const int32_t direction = character == kKeyLeft || character == kKeyUp ? -1 : 1;
        item = NextSelectableItem(fArray.items, fHighlighted, direction);
    } else {
        SharedPopupTypeAhead().Add(character, when);
        item = FindItemByTypedText(fArray.items, SharedPopupTypeAhead().Text());
    }
    if (item == 0 || item == fHighlighted)
        return false;
    Highlight(item);
    Reveal();
    // The choice is the array's at once (a combo box's text follows when
    // the list ends with it).
    (void)WriteChoice(fObject, item, /*setCurrent=*/true, /*toElementZero=*/false);   // a gone array keeps nothing
    fLastWritten = item;
    fKeyChoice = true;
    return true;
}

bool DropDownList::Run(bool byPress)
{
    End end = End::kNone;
    // The button may still be down from the press that opened the list:
    // the list waits for its release, or for the mouse to come in.
    Point release{0, 0};
    while (byPress && TbHasInputSource() && ButtonStillDown(&release)) {
        if (const Point mouse = GlobalMouse(); InsideList(mouse)) {
            end = ChooseWithButtonDown(mouse);
            break;
        }
    }
    Point lastMouse = GlobalMouse();
    while (end == End::kNone && fWindow != nullptr) {
        if (!TbHasInputSource() && TbCountPostedEvents() == 0)
            break;
        TbPumpInput(kListSleepTicks);
        // Another window brought in front of the list closes it.
        if (TbFrontWindow() != fWindow) {
            end = End::kAway;
            break;
        }
        TbEventRecord event{};
        // The list is drawn whenever what it shows changes, so it takes no
        // update events; an activation of another window is seen above.
        const uint16_t mask = uint16_t(TbEventMaskOf(kTbMouseDownEvent) | TbEventMaskOf(kTbKeyDownEvent)
            | TbEventMaskOf(kTbAutoKeyEvent) | TbEventMaskOf(kTbMouseUpEvent));
        if (!TbGetNextEvent(mask, &event)) {
            // The mouse moving over the list highlights the item under it.
            const Point mouse = GlobalMouse();
            if (mouse.h != lastMouse.h || mouse.v != lastMouse.v) {
                lastMouse = mouse;
                if (const int32_t item = ItemAt(ToLocal(mouse)); item != 0)
                    Highlight(item);
            }
            continue;
        }
        switch (event.what) {
        case kTbMouseDownEvent: {
            if (!InsideList(event.where)) {
                end = End::kAway;
                break;
            }
            const Point local = ToLocal(event.where);
            const BarPart part = BarPartAt(local);
            if (part == BarPart::kThumb)
                TrackThumb(local);
            else if (part != BarPart::kNone)
                TrackBarPart(part);
            else
                end = ChooseWithButtonDown(event.where);
            break;
        }
        case kTbWheelEvent: {
            const int32_t delta = int16_t(event.message & 0xFFFF);
            const int32_t notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
            const int32_t page = std::max(1, fLayout.rows - 1);
            if (notches < 1)
                ScrollStep(notches < -1 ? page : 1);
            else
                ScrollStep(notches >= 2 ? -page : -1);
            break;
        }
        case kTbKeyDownEvent:
        case kTbAutoKeyEvent:
            // A key the list does not use changes nothing.
            (void)TakeKey(uint8_t(event.message & 0xFF), event.when, &end);
            break;
        default:
            break;
        }
    }
    const Point mouse = GlobalMouse();
    Close();
    bool choice = end == End::kAccept || end == End::kRelease || fKeyChoice;
    if (!choice && end != End::kReleaseOutside && end != End::kEscape && TbPtInRect(mouse, fObjectGlobal))
        choice = true;
    const int32_t chosen = choice ? fHighlighted : 0;
    if (chosen > 0) {
        if (fKind == kKindComboBox)
            (void)WriteComboChoice(fObject, chosen);   // a gone array keeps nothing
        else if (chosen != fLastWritten)
            (void)WriteChoice(fObject, chosen, /*setCurrent=*/true, /*toElementZero=*/false);   // likewise
    }
    fObject.MarkDirty(/*force=*/false);
    fObject.Invalidate(/*force=*/false);
    return choice && end != End::kReleaseOutside;
}

// The object drawn pressed (or as it stands) through the looks, in its
// window.
void DrawObjectState(VFormContext& context, VFormObject& object, uint8_t kind, bool pressed)
{
    WindowPtr window = context.FindFrame();
    GrafPtr port = window != nullptr ? TbGetWindowPort(window) : nullptr;
    NativeDeviceContext* dc = port != nullptr ? TbGetPortDC(port) : nullptr;
    VI_Manager* manager = LookManager();
    VI_Handler* handler = manager != nullptr ? manager->GetHandler(-1) : nullptr;
    if (dc == nullptr || handler == nullptr)
        return;
    VPainter painter(dc, /*prepare=*/true);
    VFormObject::LookFacts look;
    object.FillLookFacts(kind, &look);
    VIObj control;
    control.SetFromFormObject(look.facts);
    control.UpdateGeometry();
    control.hiliteState = pressed ? kHilitePressed : kHiliteNormal;
    UseObjectFont(painter, *object.Description());
    ::DrawControl(painter, control, handler);
    TbWindowDrawn(window);
}

} // namespace

void PopupTypeAhead::Add(uint8_t character, uint32_t now)
{
    if (!fStarted || now - fLast >= kTypeAheadPauseTicks)
        fText[0] = 0;
    fStarted = true;
    fLast = now;
    if (fText[0] < kTypeAheadMostCharacters)
        fText[++fText[0]] = character;
}

PopupTypeAhead& SharedPopupTypeAhead()
{
    static PopupTypeAhead typeAhead;
    return typeAhead;
}

bool IsSeparatorItem(const std::string& text)
{
    return text == "-";
}

int32_t FindItemByTypedText(const std::vector<std::string>& items, const unsigned char* typed)
{
    if (typed == nullptr || typed[0] == 0)
        return 0;
    int32_t found = 0;
    unsigned char best[256] = {};
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string& text = items[i];
        if (text.empty() || IsSeparatorItem(text))
            continue;
        unsigned char item[256];
        item[0] = uint8_t(std::min<size_t>(text.size(), 255));
        std::memcpy(item + 1, text.data(), item[0]);
        // An item equal to the typed text counts with those after it:
        // typing an item's whole name finds that item.
        const int16_t order = CompareNameOrRef(item, typed);
        if (order != kTextEqual && order != kTextAfter)
            continue;
        if (found == 0 || CompareNameOrRef(item, best) == kTextBefore) {
            found = int32_t(i + 1);
            std::memcpy(best, item, size_t(item[0]) + 1);
        }
    }
    return found;
}

int32_t NextSelectableItem(const std::vector<std::string>& items, int32_t from, int32_t direction)
{
    const int32_t count = int32_t(items.size());
    for (int32_t i = from + direction; i >= 1 && i <= count; i += direction)
        if (!IsSeparatorItem(items[size_t(i - 1)]))
            return i;
    return 0;
}

DropDownLayout LayoutDropDown(int32_t rowHeight, int32_t count)
{
    DropDownLayout layout;
    if (rowHeight <= 0 || count <= 0)
        return layout;
    layout.rows = std::min(kDropDownMostHeight / rowHeight, count);
    if (layout.rows > 0 && layout.rows < count) {
        layout.scrollBar = true;
        layout.barMaximum = count - layout.rows;
    }
    return layout;
}

bool ComboHasArray(const VFormObject& object)
{
    BoundArray array;
    return ReadBoundArray(object, &array, 0);
}

bool IsComboArrayValue(const ValueCell& value)
{
    const uint8_t type = CellType(&value);
    return (type >= kCellRealArray && type <= kCellTextArray) || type == kCellStringArray;
}

bool IsPopupKind(uint8_t kind)
{
    return kind == kDisplayPopup || kind == kKindDropDownList || kind == kKindComboBox || kind == kKindPopupAsCombo;
}

bool IsDropDownObject(uint8_t kind, int16_t look)
{
    const bool menuLook = look == kLookMacOS || look == kLookPlatinum || look == kLookPlatinumOther;
    return kind == kKindDropDownList || (kind == kKindPopupAsCombo && !menuLook);
}

bool IsDropDownObject(const VFormObject& object)
{
    const FormObject* o = object.Description();
    return o != nullptr && o->kind == FormObjectKind::kActive && IsDropDownObject(o->objectType, ApplicationLookNumber());
}

PopupOpener ChoosePopupOpener(uint8_t kind, int16_t look, bool nativeLook, bool bang)
{
    switch (kind) {
    case kDisplayPopup: return PopupOpener::kMenu;
    case kKindDropDownList:
    case kKindPopupAsCombo: return IsDropDownObject(kind, look) && !bang ? PopupOpener::kList : PopupOpener::kMenu;
    case kKindComboBox:
        return look == kLookPlatinum || (look == kLookPlatinumOther && !nativeLook) ? PopupOpener::kArrowMenu
                                                                                      : PopupOpener::kList;
    default: return PopupOpener::kNone;
    }
}

bool PressPopupObject(VFormContext& context, VFormObject& object, uint8_t kind)
{
    unsigned char format[256];
    object.GetDisplayFormat(format);
    const bool bang = format[0] == 1 && format[1] == '!';
    switch (ChoosePopupOpener(kind, ApplicationLookNumber(), NativeLookInUse(), bang)) {
    case PopupOpener::kMenu: return TrackPopupMenu(object, kind, nullptr);
    case PopupOpener::kList: return TrackDropDown(context, object, kind);
    case PopupOpener::kArrowMenu: {
        Rect area = object.GetLocalRect();
        area.left = std::max<int16_t>(area.left, int16_t(area.right - kComboArrowWidth));
        return TrackPopupMenu(object, kind, &area);
    }
    default: return false;
    }
}

bool TrackDropDown(VFormContext& context, VFormObject& object, uint8_t kind, bool byPress)
{
    BoundArray array;
    // A disabled object opens nothing.
    if (object.GetBoundValue() || !ReadBoundArray(object, &array))
        return false;
    WindowPtr window = context.FindFrame();
    if (window == nullptr)
        return false;
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    const Rect local = object.GetLocalRect();
    Point topLeft{local.top, local.left};
    Point bottomRight{local.bottom, local.right};
    TbLocalToGlobal(&topLeft);
    TbLocalToGlobal(&bottomRight);
    const Rect global{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    DrawObjectState(context, object, kind, /*pressed=*/true);
    bool chosen = false;
    {
        DropDownList list(object, kind, array);
        if (list.Open(global))
            chosen = list.Run(byPress);
    }
    TbSetPort(saved);
    return chosen;
}

TbMenuFont PopupMenuFontOf(const FormObject& description, int32_t dpi)
{
    TbMenuFont font;
    unsigned char name[256] = {};
    TbGetFontName(description.font, name);
    const size_t length = std::min<size_t>(name[0], sizeof font.faceName - 1);
    std::memcpy(font.faceName, name + 1, length);
    font.faceName[length] = 0;
    const int32_t points = description.fontSize > 0 ? description.fontSize : 12;
    font.pixelSize = int16_t(std::clamp<int32_t>((std::max(dpi, 1) * points + 36) / 72, 1, 0x7FFF));
    font.bold = (description.style & 0x01) != 0;
    font.italic = (description.style & 0x02) != 0;
    return font;
}

int32_t PopUpMenuInFormObject(VFormObject& object, MenuHandle menu, Point where, int16_t current)
{
    // The items show in the object's own font.
    const TbMenuFont font = PopupMenuFontOf(*object.Description(), NativeGetDisplayMetrics().logPixelsY);
    TbSetMenuFont(menu, &font);
    TbCalcMenuSize(menu);
    TbLocalToGlobal(&where);
    const int16_t id = TbGetMenuID(menu);
    int32_t chosen = 0;
    if (TbInsertMenu(menu, kTbInsertSubmenu) == kTbNoErr) {
        chosen = TbPopUpMenuSelect(menu, where.v, where.h, current);
        TbDeleteMenu(id);
    }
    return chosen;
}

bool TrackPopupMenu(VFormObject& object, uint8_t kind, const Rect* area)
{
    if (TbGetMenuHandle(kFormPopupMenuId) != nullptr)
        return false;
    BoundArray array;
    if (!ReadBoundArray(object, &array, kFormPopupMostItems))
        return false;
    const int32_t count = int32_t(array.items.size());
    if (count < 1)
        return false;
    MenuHandle menu = TbNewMenu(kFormPopupMenuId, nullptr);
    if (menu == nullptr)
        return false;
    const uint8_t style = object.Description()->style;
    for (const std::string& item : array.items) {
        unsigned char text[256];
        text[0] = uint8_t(std::min<size_t>(item.size(), 255));
        std::memcpy(text + 1, item.data(), text[0]);
        if (text[0] == 0) {
            text[0] = 1;
            text[1] = ' ';
        }
        if (!TbAppendMenuItemRecord(menu, text, 0, 0, 0, style))
            break;
    }
    // The menu opens once the click's button is up: its release chooses
    // nothing, the next click or the keys do.
    Point release{0, 0};
    while (TbHasInputSource() && ButtonStillDown(&release)) {
    }
    const int32_t current = std::clamp<int32_t>(array.current, 1, std::min(count, kFormPopupMostCurrent));
    const Rect r = area != nullptr ? *area : object.GetLocalRect();
    // The wait above lets other processes run, which leave their own port
    // current: the object's place is its own window's.
    const GrafPtr saved = TbGetPort();
    if (WindowPtr window = object.Context() != nullptr ? object.Context()->FindFrame() : nullptr)
        TbSetPort(TbGetWindowPort(window));
    const int32_t chosen = PopUpMenuInFormObject(object, menu, Point{r.top, r.left}, int16_t(current));
    TbSetPort(saved);
    TbDisposeMenu(menu);
    const int32_t item = int16_t(chosen & 0xFFFF);
    if (int16_t(chosen >> 16) != kFormPopupMenuId || item < 1 || item > count)
        return false;
    if (kind == kKindComboBox)
        // The arrow part's menu chooses the combo box's text (and, as the
        // menu of the other pop-ups, its current element).
        return WriteChoice(object, item, /*setCurrent=*/true, /*toElementZero=*/false) && WriteComboChoice(object, item);
    return WriteChoice(object, item, /*setCurrent=*/true, /*toElementZero=*/false);
}

bool HandlePopupKey(VFormContext& context, VFormObject& object, uint8_t kind, uint8_t character, uint32_t now,
    bool* changed)
{
    BoundArray array;
    // A disabled object takes no key.
    if (object.GetBoundValue() || !ReadBoundArray(object, &array))
        return false;
    if (character == kKeyBackspace || character == kKeyDelete)
        return false;
    if (character == kKeyLeft || character == kKeyUp || character == kKeyRight || character == kKeyDown) {
        const bool vertical = character == kKeyUp || character == kKeyDown;
        uint32_t first = 0, second = 0;
        if (!object.GetEventMask(&first, &second))
            first = 0;
        if (vertical && (first & kPopupArrowKeysEventBit) == 0) {
            const int16_t look = ApplicationLookNumber();
            if (look == kLookMacOS || look == kLookPlatinum || (look == kLookPlatinumOther && !NativeLookInUse()))
                return false;
            // The list writes its own choice into the array.
            (void)TrackDropDown(context, object, kind, /*byPress=*/false);
            return true;
        }
        if (StepByKey(object, character, kind) && changed != nullptr)
            *changed = true;
        object.Invalidate(/*force=*/false);
        return true;
    }
    SharedPopupTypeAhead().Add(character, now);
    const int32_t item = FindItemByTypedText(array.items, SharedPopupTypeAhead().Text());
    if (item != array.current && WriteChoice(object, item, /*setCurrent=*/true, /*toElementZero=*/false)
        && changed != nullptr)
        *changed = true;
    return true;
}

bool StepByKey(VFormObject& object, uint8_t character, uint8_t kind)
{
    BoundArray array;
    if (!ReadBoundArray(object, &array))
        return false;
    int32_t direction = 0;
    if (character == kKeyLeft || character == kKeyUp)
        direction = -1;
    else if (character == kKeyRight || character == kKeyDown)
        direction = 1;
    const int32_t item = direction != 0 ? NextSelectableItem(array.items, array.current, direction) : 0;
    if (item <= 0 || item == array.current)
        return false;
    return WriteChoice(object, item, /*setCurrent=*/true, kind == kKindComboBox);
}

bool StepByWheel(VFormObject& object, int32_t delta)
{
    BoundArray array;
    if (!ReadBoundArray(object, &array))
        return false;
    const int32_t item = NextSelectableItem(array.items, array.current, delta > 0 ? -1 : 1);
    if (item == 0)
        return false;
    return WriteChoice(object, item, /*setCurrent=*/true, /*toElementZero=*/false);
}
