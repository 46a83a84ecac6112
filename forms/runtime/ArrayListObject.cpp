#include "forms/runtime/ArrayListObject.h"

#include "forms/runtime/FormDragDrop.h"
#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormObjectOperations.h"
#include "forms/runtime/FormScroller.h"
#include "forms/runtime/FormWindowDrawing.h"
#include "forms/runtime/GridVariableBinding.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObjectControl.h"
#include "forms/runtime/VFormObjectRef.h"
#include "forms/appearance/VI_Manager.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"
#include "structure/FormObjects.h"

#include "framework/core/Dates.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/VStr.h"
#include "framework/graphics/FormDataDrawing.h"
#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VShape.h"
#include "framework/ui/DrawingHelpers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// The colours of the chosen row (0x00RRGGBB).
constexpr int32_t kChosenBack = 0x0A246A;
constexpr int32_t kChosenText = 0xFFFFFF;

// The arrays a list shows: every one-dimensional array (pointers show
// nothing in their rows, pictures their pictures).
bool IsListedArray(uint8_t type)
{
    return (type >= kCellRealArray && type <= kCellBooleanArray) || type == kCellTimeArray;
}

// Whether the form is being drawn for the printer: the printer's look is
// the application's while a form prints.
bool DrawnForPrinter()
{
    const VI_Manager* manager = LookManager();
    return manager != nullptr && manager->applicationLook == kLookPrinter;
}

// The object's font, with only the plain faces of its style (bold, italic,
// underline, outline) in the rows.
void UseRowFont(VPainter& painter, const FormObject& o)
{
    UseObjectFont(painter, o);
    painter.SetFontStyle(o.style & 0x0F);
}

// The last click on an array list, for the double click.
struct LastClick {
    const VFormObject* object = nullptr;
    int32_t element = 0;
    uint32_t when = 0;
};
LastClick gLastClick;

// Element n of the array as its row shows it, with the display format:
// numbers in the number format, a text's first line (with a format, the
// text cut to 80 characters in the text format), a boolean as the part of
// the format before or after its ';' (the common words without one), dates
// and times in the format's number (dates 4 and times 1 without one).
void ElementText(const ValueCell& array, int32_t n, const unsigned char* format, unsigned char out[256])
{
    out[0] = 0;
    const uint8_t type = CellType(&array);
    if (type == kCellBooleanArray) {
        ValueCell element;
        ResetCell(&element);
        GetArrayElementValue(&array, n, -1, /*copy=*/false, &element);
        const bool on = element.bytes[kCellValueOffset] != 0;
        const std::string f(reinterpret_cast<const char*>(format + 1), format[0]);
        const size_t semicolon = f.find(';');
        if (semicolon == std::string::npos) {
            GetBooleanText(on, out);
            return;
        }
        const std::string part = on ? f.substr(0, semicolon) : f.substr(semicolon + 1);
        out[0] = uint8_t(std::min<size_t>(part.size(), 255));
        std::memcpy(out + 1, part.data(), out[0]);
        return;
    }
    if (type == kCellDateArray || type == kCellTimeArray) {
        ValueCell element;
        ResetCell(&element);
        GetArrayElementValue(&array, n, -1, /*copy=*/false, &element);
        const int16_t number = format[0] == 0 ? (type == kCellDateArray ? 4 : 1) : (format[1] < 32 ? format[1] : format[0]);
        if (type == kCellDateArray) {
            VDateRecord date;
            std::memcpy(&date, element.bytes + kCellDateOffset, sizeof date);
            FormatDate(date, out, number);
        } else {
            FormatTime(CellLong(&element, kCellValueOffset), out, int16_t(number & 7));
        }
        return;
    }
    ValueToText(&array, n, out, 256, 0);
    if (type == kCellRealArray || type == kCellIntegerArray || type == kCellLongintArray) {
        if (format[0] != 0)
            ApplyNumberFormat(out, format);
        return;
    }
    if (format[0] != 0) {
        out[0] = std::min<uint8_t>(out[0], 80);
        // A text the format does not fit shows as it is.
        (void)ApplyTextFormat(out, format);
        return;
    }
    // A text shows its first line.
    for (int32_t i = 1; i <= out[0]; ++i)
        if (out[i] == '\r' || out[i] == '\n') {
            out[0] = uint8_t(i - 1);
            break;
        }
}

// On paper a rectangle lower than a line of the font grows upwards to a
// whole line, so that its first line prints.
void FitRectToOneLineWhenPrinting(Rect* rect, int32_t lineHeight, bool printing)
{
    if (printing && int32_t(rect->bottom) - rect->top < lineHeight)
        rect->top = int16_t(rect->bottom - lineHeight);
}

// Draws the picture of the cell in the rectangle by its display format
// (none, or tiled: centred and shrunk to fit), clipped to the rectangle.
void DrawPictureInRect(VPainter& painter, const ValueCell& picture, const Rect& rect, int16_t pictureFormat)
{
    const Handle data = CellHandle(&picture, kCellDataHandleOffset);
    const int32_t size = data != nullptr ? CellLong(&picture, kCellDataSizeOffset) : 0;
    const uint8_t* bytes = data != nullptr ? reinterpret_cast<const uint8_t*>(*data) : nullptr;
    int32_t width = 0;
    int32_t height = 0;
    if (size < kMinQuickDrawPicture || !QuickDrawPictureSize(bytes, size, &width, &height))
        return;
    VPainterClipSaver clip(painter);
    painter.ClipToRect(
        VShape(rect.left, rect.top, int32_t(rect.right) - rect.left, int32_t(rect.bottom) - rect.top), /*intersect=*/true);
    PlayQuickDrawPicture(painter, bytes, size,
        PlacePictureInFormat(pictureFormat != 0 && pictureFormat != kPictureFormatTiled
                ? pictureFormat
                : kPictureFormatProportionalCentred,
            width, height, rect));
}

} // namespace

VFormObject_Array::VFormObject_Array(VFormContext* context, FormObject* description, int32_t page)
    : VFormObject(context, description, page)
{
    // The rows' texts are laid out by the controls' shared drawing editor:
    // a form whose only texts are lists must not find it missing.
    VFormObject_Control::MakeSharedDrawingEditor();
}

int32_t VFormObject_Array::GetMinWidth() const
{
    return GetScrollBarWidth();
}

int32_t VFormObject_Array::GetRowHeight()
{
    if (fRowHeight > 0)
        return fRowHeight;
    if (Description()->lineHeight > 0)
        return fRowHeight = Description()->lineHeight;
    FormWindowDrawing drawing(*Context());
    if (drawing.Painter() == nullptr)
        return 16;   // not measured: the next drawing measures
    VPainter& painter = *drawing.Painter();
    UseRowFont(painter, *Description());
    const int32_t height = painter.GetFontAscent() + painter.GetFontDescent()
        + std::max<int32_t>(0, painter.GetFontLeading());
    fRowHeight = std::max(height, 1);
    return fRowHeight;
}

int32_t VFormObject_Array::VisibleRows()
{
    const Rect r = RowsArea();
    const int32_t height = GetRowHeight();
    return std::max<int32_t>((int32_t(r.bottom) - r.top + height - 1) / height, 0);
}

bool VFormObject_Array::ReadArray(int32_t* count, int32_t* selected) const
{
    *count = 0;
    *selected = 0;
    ValueCell cell;
    bool owned = false;
    if (!GetValue(&cell, &owned) || !IsListedArray(CellType(&cell))) {
        ReleaseValue(&cell, owned);
        return false;
    }
    *count = std::max(ArrayLastIndex(&cell), 0);
    *selected = CellWord(&cell, kCellArrayCurrentOffset);
    ReleaseValue(&cell, owned);
    return true;
}

bool VFormObject_Array::SetSelectedElement(int32_t element)
{
    const VKQPointer pointer = GetFieldRef();
    if (pointer.GetKind() != VKQPointer::Kind::kVariable)
        return false;
    const uint8_t scope = pointer.Scope() == 2 ? kInterprocessVariableKind : kProcessVariableKind;
    ValueCell cell;
    int32_t counter = 0;
    if (!GetVariableByName(nullptr, scope, pointer.VariableName(), &cell, nullptr, nullptr, &counter)
        || !IsListedArray(CellType(&cell)))
        return false;
    const int32_t count = std::max(ArrayLastIndex(&cell), 0);
    if (element < 0 || element > count || element > 32767)
        element = 0;
    if (CellWord(&cell, kCellArrayCurrentOffset) == element)
        return false;
    SetCellWord(&cell, kCellArrayCurrentOffset, int16_t(element));
    const bool set = SetVariableByName(nullptr, scope, pointer.VariableName(), &cell, /*marker: kept*/ -1, &counter);
    MarkDirty(/*force=*/false);
    Invalidate(/*force=*/false);
    return set;
}

int32_t VFormObject_Array::ElementAt(Point local, Rect* rowRect)
{
    const Rect r = RowsArea();
    const int32_t height = GetRowHeight();
    const int32_t row = std::max<int32_t>((int32_t(local.v) - r.top) / height, 0);
    const int32_t top = r.top + row * height;
    if (rowRect != nullptr)
        *rowRect = Rect{int16_t(top), int16_t(r.left + 1), int16_t(std::min<int32_t>(top + height, r.bottom - 1)),
            r.right};
    return row + fFirstVisible + 1;
}

Rect VFormObject_Array::LineBelowLast()
{
    const Rect r = RowsArea();
    int32_t count = 0, selected = 0;
    (void)ReadArray(&count, &selected);   // no array: no rows, the line at the top
    const int32_t shown = std::max<int32_t>(count - fFirstVisible, 0);
    const int32_t top = std::min<int32_t>(r.top + shown * GetRowHeight(), r.bottom - 2);
    return Rect{int16_t(top), int16_t(r.left + 1), int16_t(top + 2), r.right};
}

int32_t VFormObject_Array::LastFirstVisible(int32_t count)
{
    const Rect r = RowsArea();
    const int32_t rows = std::max<int32_t>((int32_t(r.bottom) - r.top) / GetRowHeight(), 0);
    return std::max(count - rows, 0);
}

bool VFormObject_Array::CarriesScrollBar() const
{
    return Description()->verticalBar;
}

void VFormObject_Array::SetScrollBars(bool vertical)
{
    FormObject& o = *Description();
    if (o.verticalBar == vertical)
        return;
    o.verticalBar = vertical;
    if (vertical)
        CreateScrollBar();
    else
        fBar.reset();
    MarkDirty(/*force=*/false);
    Invalidate(/*force=*/true);
}

void VFormObject_Array::CreateScrollBar()
{
    if (CarriesScrollBar() && fBar == nullptr)
        fBar = std::make_unique<VFormScroller>(/*vertical=*/true, /*horizontal=*/false, /*visible=*/true);
}

VFormScroller* VFormObject_Array::ScrollBar()
{
    CreateScrollBar();
    if (fBar == nullptr)
        return nullptr;
    Rect content = GetLocalRect();
    content.right = int16_t(std::max<int32_t>(content.left, content.right - kFormScrollBarWidth));
    fBar->Relayout(content);
    fBar->Show(!IsHidden());
    return fBar.get();
}

Rect VFormObject_Array::RowsArea()
{
    Rect r = GetLocalRect();
    if (Description()->verticalBar)
        r.right = int16_t(std::max<int32_t>(r.left, r.right - kFormScrollBarWidth));
    return r;
}

bool VFormObject_Array::ScrollAction(int16_t part, int32_t thumbValue)
{
    int32_t count = 0, selected = 0;
    if (!ReadArray(&count, &selected))
        return false;
    const int32_t most = LastFirstVisible(count);
    const int32_t page = VisibleRows();
    int32_t first = fFirstVisible;
    switch (part) {
    case kScrollPartBackArrow: first -= 1; break;
    case kScrollPartForwardArrow: first += 1; break;
    case kScrollPartBackPage: first -= page; break;
    case kScrollPartForwardPage: first += page; break;
    case kScrollPartThumb: first = thumbValue; break;
    default: return false;
    }
    first = std::clamp(first, 0, most);
    if (first == fFirstVisible)
        return false;
    // The lists linked after this one show the same rows.
    for (VFormObject_Array* array = this; array != nullptr; array = array->NextLinked()) {
        array->fFirstVisible = first;
        array->MarkDirty(/*force=*/false);
        array->Invalidate(/*force=*/false);
    }
    return true;
}

void VFormObject_Array::SyncScrollBar(bool keepSelection)
{
    int32_t count = 0, selected = 0;
    (void)ReadArray(&count, &selected);   // no array: no rows, the first row at the top
    const Rect r = RowsArea();
    const int32_t rows = std::max<int32_t>((int32_t(r.bottom) - r.top) / GetRowHeight(), 0);
    const int32_t most = std::max(count - rows, 0);
    int32_t first = std::min(fFirstVisible, most);
    if (keepSelection) {
        const int32_t s = std::clamp(selected, 0, rows + most);
        if (s > 0 && s - 1 < first)
            first = s - 1;
        else if (s > first + rows)
            first = s - rows;
    }
    fFirstVisible = std::max(first, 0);
    if (VFormScroller* bar = ScrollBar())
        (void)bar->UpdateVertical(fFirstVisible, most, rows);   // drawn at the next update either way
}

VFormObject_Array* VFormObject_Array::NextLinked() const
{
    // The stored forms keep no link from one array to the next: the lists
    // read in one object group are the chain, in the form's order.
    const int16_t group = Description()->radioGroup;
    if (group == 0)
        return nullptr;
    bool past = false;
    for (VFormObjectIterator it(Context()->FormRecord()); it.Current() != nullptr; it.Next()) {
        if (it.Current() == Description()) {
            past = true;
            continue;
        }
        if (past && IsArrayListDescription(it.Current()) && it.Current()->radioGroup == group)
            if (VFormObject_Array* array = ArrayListOf(Context()->ObjectOf(it.Current())))
                return array;
    }
    return nullptr;
}

VFormObject_Array* VFormObject_Array::PreviousLinked() const
{
    const int16_t group = Description()->radioGroup;
    if (group == 0)
        return nullptr;
    VFormObject_Array* previous = nullptr;
    for (VFormObjectIterator it(Context()->FormRecord()); it.Current() != nullptr; it.Next()) {
        if (it.Current() == Description())
            return previous;
        if (IsArrayListDescription(it.Current()) && it.Current()->radioGroup == group)
            if (VFormObject_Array* array = ArrayListOf(Context()->ObjectOf(it.Current())))
                previous = array;
    }
    return nullptr;
}

VFormObject_Array* VFormObject_Array::FindChainHead()
{
    VFormObject_Array* current = this;
    while (!current->CarriesScrollBar()) {
        VFormObject_Array* previous = current->PreviousLinked();
        if (previous == nullptr)
            return this;
        current = previous;
    }
    return current;
}

std::vector<VFormObject_Array*> VFormObject_Array::Chain()
{
    std::vector<VFormObject_Array*> chain;
    for (VFormObject_Array* array = FindChainHead(); array != nullptr; array = array->NextLinked())
        chain.push_back(array);
    return chain;
}

void VFormObject_Array::SetTopRowAndSelection(int32_t firstVisible, int32_t selected)
{
    fFirstVisible = std::max(firstVisible, 0);
    int32_t count = 0, chosen = 0;
    if (ReadArray(&count, &chosen)) {
        // The same element again writes nothing back.
        (void)SetSelectedElement(selected >= 1 && selected <= count ? selected : 0);
        SyncScrollBar(/*keepSelection=*/false);
    }
    MarkDirty(/*force=*/false);
    Invalidate(/*force=*/false);
}

void VFormObject_Array::SyncLinkedArrays(bool keepSelection)
{
    SyncScrollBar(keepSelection);
    int32_t count = 0, selected = 0;
    (void)ReadArray(&count, &selected);   // no array: the others choose none
    for (VFormObject_Array* array : Chain()) {
        if (array == this || (array->CarriesScrollBar() && array->ValueMoved(/*update=*/false)))
            continue;
        array->SetTopRowAndSelection(fFirstVisible, selected);
    }
}

bool VFormObject_Array::ValueMoved(bool update)
{
    int32_t count = 0, selected = 0;
    const bool listed = ReadArray(&count, &selected);
    const int64_t shown = listed ? (int64_t(count) << 16) | (selected & 0xFFFF) : -1;
    const bool moved = shown != fShownValue;
    if (update)
        fShownValue = shown;
    return moved;
}

bool VFormObject_Array::RowsMoved(bool update)
{
    // The texts of the rows in sight: an element a method changed shows,
    // the rows out of sight are drawn as they scroll in.
    size_t stamp = 0;
    ValueCell cell;
    bool owned = false;
    if (GetValue(&cell, &owned) && IsListedArray(CellType(&cell)) && CellType(&cell) != kCellPictureArray) {
        const int32_t count = std::max(ArrayLastIndex(&cell), 0);
        unsigned char format[256] = {};
        GetDisplayFormat(format);
        const int32_t last = std::min(count, fFirstVisible + VisibleRows());
        stamp = std::hash<int32_t>{}(fFirstVisible);
        for (int32_t n = fFirstVisible + 1; n <= last; ++n) {
            unsigned char text[256] = {};
            ElementText(cell, n, format, text);
            stamp = stamp * 31 + std::hash<std::string>{}(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
        }
    }
    ReleaseValue(&cell, owned);
    const bool moved = stamp != fShownRows;
    if (update)
        fShownRows = stamp;
    return moved;
}

bool VFormObject_Array::UpdateDisplay(bool)
{
    // A text changed in sight is drawn again; the size or the choice moved
    // also bring the choice into sight, and the chain follows.
    const bool rows = RowsMoved(/*update=*/true);
    if (!ValueMoved(/*update=*/true)) {
        if (rows)
            Invalidate(/*force=*/false);
        return rows;
    }
    Invalidate(/*force=*/false);
    SyncLinkedArrays(/*keepSelection=*/true);
    return true;
}

bool VFormObject_Array::PressScrollBar(Point local)
{
    VFormScroller* bar = ScrollBar();
    bool vertical = false;
    if (bar == nullptr || !bar->HitTest(local, &vertical) || !vertical)
        return false;
    // A press on the bar moves the rows or nothing; it is the bar's either way.
    (void)ScrollAction(bar->PartAt(local, true), bar->ValueAt(local, true));
    return true;
}

bool VFormObject_Array::ScrollBy(int32_t lines)
{
    int32_t count = 0, selected = 0;
    if (!ReadArray(&count, &selected))
        return false;
    const int32_t most = LastFirstVisible(count);
    const int32_t first = std::clamp(fFirstVisible + lines, 0, most);
    if (first == fFirstVisible)
        return false;
    fFirstVisible = first;
    MarkDirty(/*force=*/false);
    Invalidate(/*force=*/false);
    return true;
}

void VFormObject_Array::ApplyListSetting(int32_t element, bool force)
{
    int32_t count = 0, selected = 0;
    if (!ReadArray(&count, &selected))
        return;
    if (element < 0)
        element = selected;
    if (element < 1 || element > count)
        return;
    if (!force && element > fFirstVisible && element <= fFirstVisible + VisibleRows())
        return;
    if (element - 1 == fFirstVisible)
        return;
    fFirstVisible = element - 1;
    SyncLinkedArrays(/*keepSelection=*/false);
    MarkDirty(/*force=*/false);
    Invalidate(/*force=*/false);
}

void VFormObject_Array::DrawRow(VPainter& painter, const ValueCell& array, int32_t element, const Rect& rowRect,
    bool selected)
{
    const FormObject& o = *Description();
    unsigned char format[256] = {};
    GetDisplayFormat(format);
    if (CellType(&array) == kCellPictureArray) {
        // A picture row shows its picture by the display format, on the
        // row's colours.
        const uint32_t back = uint32_t(selected ? kChosenBack : o.backColor);
        painter.SetFillRGB(uint8_t(back >> 16), uint8_t(back >> 8), uint8_t(back));
        painter.FillRectXYWH(rowRect.left, rowRect.top, int32_t(rowRect.right) - rowRect.left,
            int32_t(rowRect.bottom) - rowRect.top);
        ValueCell picture;
        ResetCell(&picture);
        GetArrayElementValue(&array, element, -1, /*copy=*/false, &picture);
        DrawPictureInRect(painter, picture, rowRect, PictureDisplayFormat(format));
        return;
    }
    unsigned char text[256] = {};
    ElementText(array, element, format, text);
    const int32_t length = text[0];
    // Laid out by the shared drawing editor, as the other objects' texts,
    // in the list's alignment (0: by the writing direction).
    const int32_t colours[2] = {selected ? kChosenText : o.foreColor, selected ? kChosenBack : o.backColor};
    VFormObject_Control::DrawTextInRect(*this, painter, std::string(reinterpret_cast<const char*>(text + 1), size_t(length)),
        rowRect, /*transparent=*/false, -1, GetAlignment(), colours);
}

void VFormObject_Array::DrawObject(VPainter& painter, int32_t)
{
    if (IsHidden())
        return;
    const FormObject& o = *Description();
    const bool printing = DrawnForPrinter();
    Rect whole = GetLocalRect();
    Rect r = RowsArea();
    UseRowFont(painter, o);
    const int32_t lineHeight =
        std::max<int32_t>(painter.GetFontAscent() + painter.GetFontDescent() + std::max<int32_t>(0, painter.GetFontLeading()), 1);
    if (o.lineHeight <= 0)
        fRowHeight = lineHeight;
    // On paper a list lower than a line of its font grows upwards to a
    // whole line, so that its first element prints.
    FitRectToOneLineWhenPrinting(&r, lineHeight, printing);
    whole.top = std::min(whole.top, r.top);
    const int32_t height = GetRowHeight();
    // Always erased: the form objects here keep no transparent byte.
    const uint32_t back = uint32_t(o.backColor);
    painter.SetFillRGB(uint8_t(back >> 16), uint8_t(back >> 8), uint8_t(back));
    painter.FillRectXYWH(r.left, r.top, int32_t(r.right) - r.left, int32_t(r.bottom) - r.top);
    ValueCell cell;
    bool owned = false;
    int32_t count = 0;
    if (GetValue(&cell, &owned) && IsListedArray(CellType(&cell))) {
        count = std::max(ArrayLastIndex(&cell), 0);
        const int32_t selected = CellWord(&cell, kCellArrayCurrentOffset);
        fFirstVisible = std::clamp(fFirstVisible, 0, std::max(count - 1, 0));
        for (int32_t top = r.top, element = fFirstVisible + 1; top < r.bottom && element <= count;
             top += height, ++element) {
            const Rect row{int16_t(top), int16_t(r.left + 1), int16_t(std::min<int32_t>(top + height, r.bottom - 1)),
                int16_t(r.right - 1)};
            if (row.bottom > row.top)
                DrawRow(painter, cell, element, row, element == selected && !printing);
        }
    }
    ReleaseValue(&cell, owned);
    // The bar shows where the rows are.
    if (VFormScroller* bar = ScrollBar(); bar != nullptr) {
        (void)bar->UpdateVertical(fFirstVisible, LastFirstVisible(count), VisibleRows());   // drawn as it is either way
        bar->Draw(painter);
    }
    // A border the form gives the list is the looks' (the printer's look
    // on paper); without one the list keeps its thin frame.
    if (BorderStyle() != 0) {
        DrawEditBorder(painter, kDisplayNonEnterable);
        return;
    }
    painter.SetLineRGB(0x80, 0x80, 0x80);
    painter.FrameRectXYWH(whole.left, whole.top, int32_t(whole.right) - whole.left, int32_t(whole.bottom) - whole.top);
}

void VFormObject_Array::Open()
{
    CreateScrollBar();
    (void)ReloadLinkedArray(*this);   // a list without a choice list keeps its array
}

void VFormObject_Array::PrepareForRecord()
{
    // Each record starts with the list at its top and nothing chosen; a
    // list of a stored choice list takes its items again.
    fFirstVisible = 0;
    (void)SetSelectedElement(0);   // unchanged when nothing was chosen: nothing to write back
    (void)ReloadLinkedArray(*this);   // a list without a choice list keeps its array
    MarkDirty(/*force=*/false);
}

bool ReloadLinkedArray(VFormObject& object)
{
    const FormObject* o = object.Description();
    if (o == nullptr || o->choiceList <= 0)
        return false;
    const VKQPointer pointer = object.GetFieldRef();
    if (pointer.GetKind() != VKQPointer::Kind::kVariable)
        return false;
    GridVariableName variable;
    variable.scope = pointer.Scope() == 2 ? kGridScopeInterprocess : kGridScopeProcess;
    const unsigned char* name = pointer.VariableName();
    VStr<31> text;
    text.FromMacPString(name);
    for (int32_t i = 1; i <= text.GetLength(); ++i)
        variable.name.push_back(char16_t(text.GetUniChar(i)));
    FormGridVariables variables;
    std::vector<std::u16string> items;
    if (!variables.LoadListTexts(o->choiceList, &items))
        return false;
    return variables.FillTextArray(variable, items);
}

VFormObject_Array* ArrayListOf(VFormObject* object)
{
    return dynamic_cast<VFormObject_Array*>(object);
}

bool IsArrayListDescription(const FormObject* description)
{
    return description != nullptr && description->kind == FormObjectKind::kActive
        && description->objectType == kDisplayArrayList;
}

namespace {

// Draws again every list of the object's chain.
void RedrawChain(saisierec& context, VFormObject_Array& array)
{
    for (VFormObject_Array* member : array.Chain()) {
        const Rect area = member->GetLocalRect();
        context.DrawArea(&area);
    }
    const Rect area = array.GetLocalRect();
    context.DrawArea(&area);
}

} // namespace

bool HandleArrayListPress(saisierec& context, Point local, const TbEventRecord& event)
{
    VFormObject_Array* array = ArrayListOf(context.FindObjectAt(local, /*activeOnly=*/true));
    if (array == nullptr || !array->IsShown())
        return false;
    if (array->GetBoundValue())
        return true;
    // The scroll bar moves the rows of its chain; no event.
    if (array->PressScrollBar(local)) {
        RedrawChain(context, *array);
        return true;
    }
    // The element under the press is chosen in every list of the chain
    // (one it is past chooses none).
    const int32_t element = array->ElementAt(local, nullptr);
    int32_t count = 0, selected = 0;
    const bool listed = array->ReadArray(&count, &selected);
    const int32_t chosen = listed && element >= 1 && element <= count ? element : 0;
    const std::vector<VFormObject_Array*> moved = ChooseInChain(*array, element);
    const bool changed = !moved.empty();
    for (VFormObject_Array* member : moved) {
        const Rect area = member->GetLocalRect();
        context.DrawArea(&area);
    }
    // A second click on the same element soon after the first is a double
    // click; one that changes the choice never is.
    const bool twice = !changed && gLastClick.object == array && gLastClick.element == chosen
        && event.when - gLastClick.when <= TbGetDoubleClickTime();
    gLastClick = {array, chosen, event.when};
    // The row is dragged when the object drags and the mouse moves on;
    // below the last element there is no row to drag.
    if (chosen != 0 && DragFormObjectAt(context, local)) {
        gLastClick = {};
        return true;
    }
    // The method only: the standard actions are known by the buttons'
    // variable names (saisierec::GetStandardAction), so a list has none,
    // nor the page its chosen element would show. A notice: the method's
    // answer stops nothing here.
    (void)context.Executor().ExecuteFormEvent(twice ? kFormEventDoubleClick : kFormEventClick, 0, array, nullptr, true);
    return true;
}

bool HandleArrayListWheel(saisierec& context, Point local, int32_t delta)
{
    VFormObject_Array* array = ArrayListOf(context.FindObjectAt(local, /*activeOnly=*/true));
    if (array == nullptr || !array->IsShown())
        return false;
    if (VFormObject_Array* moved = WheelChain(*array, delta))
        RedrawChain(context, *moved);
    return true;
}

std::vector<VFormObject_Array*> ChooseInChain(VFormObject_Array& array, int32_t element)
{
    std::vector<VFormObject_Array*> changed;
    for (VFormObject_Array* member : array.Chain()) {
        int32_t count = 0, selected = 0;
        if (!member->ReadArray(&count, &selected))
            continue;
        if (member->SetSelectedElement(element >= 1 && element <= count ? element : 0))
            changed.push_back(member);
    }
    return changed;
}

VFormObject_Array* WheelChain(VFormObject_Array& array, int32_t delta)
{
    if (delta == 0)
        return nullptr;
    const int32_t notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
    // A linked list hands the wheel to the head of its chain, whose bar
    // moves them all.
    VFormObject_Array* head = array.FindChainHead();
    if (head->CarriesScrollBar())
        return head->ScrollAction(kScrollPartThumb, head->FirstVisible() - notches) ? head : nullptr;
    // A list without a bar scrolls alone: the wheel is the only way the
    // mouse has to its rows out of sight.
    return array.ScrollBy(-notches) ? &array : nullptr;
}
