// The form object base: geometry, visibility, values and drawing.
#include "forms/runtime/VFormObject.h"

#include "forms/runtime/FormDisplayText.h"

#include "forms/runtime/RowValueCache.h"

#include "forms/runtime/FormControlClicks.h"
#include "forms/runtime/FormControlLooks.h"
#include "forms/runtime/FormDropDownList.h"
#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormObjectOperations.h"
#include "forms/runtime/FormScroller.h"
#include "forms/runtime/FormTextReferences.h"
#include "forms/runtime/FormPictureControls.h"
#include "forms/runtime/HierListInput.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/ListFormContext.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObjectControl.h"
#include "forms/runtime/VFormObjectRef.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/TextReferences.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "structure/FormObjects.h"

#include "db/TableState.h"

#include "protocol/StructureFormat.h"
#include "protocol/VTableDef.h"

#include "forms/grid/GridView.h"
#include "forms/gridobject/GridFormObject.h"
#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_Handler.h"
#include "forms/appearance/VI_Manager.h"
#include "forms/appearance/VI_FormObjectFacts.h"
#include "forms/appearance/VI_TabInfoBlock.h"

#include "framework/controls/VFrameTextEdit.h"
#include "framework/core/Dates.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/VStr.h"
#include "framework/graphics/FormDataDrawing.h"
#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VShape.h"
#include "framework/ui/DrawingHelpers.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VLookHandler.h"
#include "framework/util/BitFields.h"
#include "framework/util/ValueCell.h"

#include "platform/native/NativeBlt.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTextEdit.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// Static texts keep their stored justification here in their block.
constexpr int32_t kTextJustification = 22;

namespace {

// The bullet of the Mac character set, which the password font shows.
constexpr unsigned char kMacBullet = 0xA5;

// The justification a method set (8 left, 11 centre, 9 right, as the
// stored codes say them), else the stored one.
uint8_t StoredJustification(int16_t alignment, uint8_t stored)
{
    return alignment != 0 ? uint8_t(alignment) : stored;
}

// A drawing justification as the alignment code an edit frame takes (8
// left, 9 right, 11 centre; 0 the default).
int16_t JustificationAlignmentCode(int16_t justification)
{
    switch (justification) {
    case kJustifyLeft: return 8;
    case kJustifyRight: return 9;
    case kJustifyCentre: return 11;
    default: return 0;
    }
}

// The formatting's alignment code for numbers (right).
constexpr int16_t kNumberAlignment = 9;
// The look kind a group box's frame is drawn in: the classic Windows look.
constexpr int16_t kControlLookKind = 2;

int16_t Block16(const FormObject& o, int32_t offset)
{
    if (offset < 0 || size_t(offset) + 2 > o.block.size())
        return 0;
    int16_t v = 0;
    std::memcpy(&v, o.block.data() + offset, 2);
    return v;
}

uint8_t Block8(const FormObject& o, int32_t offset)
{
    return offset >= 0 && size_t(offset) < o.block.size() ? o.block[size_t(offset)] : 0;
}

Rect StoredBounds(const FormObject& o)
{
    return Rect{Block16(o, kBlockBounds), Block16(o, kBlockBounds + 2), Block16(o, kBlockBounds + 4),
        Block16(o, kBlockBounds + 6)};
}

Rect Grow(const Rect& r, int32_t by)
{
    auto c = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); };
    return Rect{c(r.top - by), c(r.left - by), c(r.bottom + by), c(r.right + by)};
}

std::string PascalText(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

void FontNameOf(int16_t number, unsigned char name[256])
{
    name[0] = 0;
    TbGetFontName(number, name);
}

// The look's colour codes of highlighted rows.
constexpr int32_t kHighlightCode = -7;
constexpr int32_t kInactiveHighlightCode = -11;
constexpr int32_t kHighlightedTextCode = -12;

// A colour code of the look in use as 0x00RRGGBB; where no look is set up,
// the interface colour of the framework's look (then a classic one) that
// the code stands for.
int32_t LookCodeColor(int32_t code)
{
    RGBColor colour{0, 0, 0};
    const VI_Manager* manager = LookManager();
    const VI_Handler* handler = manager != nullptr ? manager->CurrentHandler() : nullptr;
    if (handler != nullptr && handler->ResolveColorCode(code, &colour, /*printing=*/false))
        return int32_t(RGBColorToLong(colour));
    const bool text = code == kHighlightedTextCode;
    const int32_t entry = code == kHighlightCode ? kLookColorSelection : text ? kLookColorSelectedText : kLookColorFace;
    if (const VLookHandler* look = GetCurrentLookHandler(); look != nullptr) {
        // The look's colours are 0x00BBGGRR.
        if (const int32_t value = look->GetColor(entry); value != kLookNoColor)
            return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
    }
    return code == kHighlightCode ? 0x000080 : text ? 0xFFFFFF : 0xC0C0C0;
}

} // namespace

// --- construction ---

VFormObject::VFormObject(VFormContext* context, FormObject* description, int32_t page)
    : fDescription(description), fContext(context), fPage(page)
{
    // An object takes no international manager of its own from the
    // description's dialect code: the program runs one script, whose
    // manager serves every object, so no keyboard dialect is switched as
    // an object takes or gives up the focus, and there is no dialect to
    // set. The row cache is made when a list first draws the object.
}

VFormObject::~VFormObject()
{
    if (fMethodCode != nullptr)
        ReleaseMethodCode(GetScriptId(), fMethodCode, fMethodLines);
}

FormDisplayText& VFormObject::DisplayText()
{
    if (fDisplayText == nullptr)
        fDisplayText = std::make_unique<FormDisplayText>();
    return *fDisplayText;
}

// --- events and the object method ---

int16_t VFormObject::GetScriptId() const
{
    const FormObjectKind kind = fDescription->kind;
    return kind == FormObjectKind::kField || kind == FormObjectKind::kActive ? fDescription->extensionValue
                                                                             : int16_t(0);
}

bool VFormObject::GetEventMask(uint32_t* first, uint32_t* second) const
{
    const FormObjectKind kind = fDescription->kind;
    if (kind != FormObjectKind::kField && kind != FormObjectKind::kActive) {
        *first = 0;
        *second = 0;
        return false;
    }
    *first = uint32_t(fDescription->enabledEvents);
    *second = uint32_t(fDescription->enabledEvents >> 32);
    return GetScriptId() != 0;
}

bool VFormObject::AcceptsEvent(uint8_t event, uint8_t* effective) const
{
    if (fDescription->kind == FormObjectKind::kFormRecord)
        return fDescription->form != nullptr && EventSetTakes(fDescription->form->enabledEvents, event, effective);
    if (effective != nullptr)
        *effective = event;
    if (event == 0 || event == kFormEventAlways)
        return true;
    uint32_t first = 0;
    uint32_t second = 0;
    if (!GetEventMask(&first, &second))
        return false;
    return EventSetTakes(uint64_t(first) | (uint64_t(second) << 32), event, effective);
}

int32_t VFormObject::RunObjectScript(uint8_t event)
{
    const int16_t id = GetScriptId();
    if (fMethodCode == nullptr && id != 0)
        fMethodCode = LoadMethodCode(id, &fMethodLines);
    if (fMethodCode == nullptr)
        return 0;
    uint8_t effective = event;
    if (!AcceptsEvent(event, &effective))
        return 0;
    ++fMethodNesting;
    // While its method runs, the object is the process's self object.
    ProcessLanguageState* state = CurrentProcessState();
    void* savedSelf = state != nullptr ? state->currentObject : nullptr;
    if (state != nullptr)
        state->currentObject = this;
    // The language's form-event entry gives a method no result cell: the
    // answer is 0 for every event. Nothing here reads an object method's
    // answer (a drop's acceptance runs the method itself with its result).
    RunFormEventMethod(fMethodCode, fMethodLines, fContext, effective, 0, nullptr, id);
    // The method may have yielded: the state is this process's again.
    if ((state = CurrentProcessState()) != nullptr)
        state->currentObject = savedSelf;
    --fMethodNesting;
    return 0;
}

uint8_t VFormObject::Type() const
{
    return uint8_t(fDescription->kind);
}

const unsigned char* VFormObject::Name() const
{
    return fDescription->name;
}

// --- geometry ---

Rect VFormObject::GetRect() const
{
    return fDescription->bounds;
}

Rect VFormObject::GetLocalRect() const
{
    return fContext->FormToLocal(fDescription->bounds);
}

int32_t BorderThickness(uint8_t style)
{
    switch (style) {
    case 1:
    case 2:
    case 7: return 2;
    case 3:
    case 4:
    case 6: return 3;
    case 5: return 4;
    default: return 0;
    }
}

namespace {

// Whether the object shows its value as text that may scroll: a field, or
// an enterable or non-enterable variable.
bool IsTextObject(const FormObject& o)
{
    return o.kind == FormObjectKind::kField
        || (o.kind == FormObjectKind::kActive
            && (o.objectType == kDisplayEnterable || o.objectType == kDisplayNonEnterable));
}

} // namespace

int32_t VFormObject::GetMinWidth() const
{
    return fDescription->kind == FormObjectKind::kActive ? 10 : 0;
}

int32_t VFormObject::GetVBarWidth() const
{
    return IsTextObject(*fDescription) && fDescription->verticalBar ? kFormScrollBarWidth : 0;
}

int32_t VFormObject::GetHBarHeight() const
{
    return IsTextObject(*fDescription) && fDescription->horizontalBar ? kFormScrollBarWidth : 0;
}

uint8_t VFormObject::BorderStyle() const
{
    return Type() == uint8_t(FormObjectKind::kField) || Type() == uint8_t(FormObjectKind::kActive)
        ? fDescription->borderStyle
        : 0;
}

VFormScroller* VFormObject::TextScrollBars()
{
    const FormObject& o = *fDescription;
    if (!IsTextObject(o) || (!o.verticalBar && !o.horizontalBar))
        return nullptr;
    if (fTextBars == nullptr)
        fTextBars = std::make_unique<VFormScroller>(o.verticalBar, o.horizontalBar, /*visible=*/true);
    fTextBars->Relayout(GetLocalRect());
    fTextBars->Show(!IsHidden());
    return fTextBars.get();
}

Rect VFormObject::GetBounds() const
{
    // The loader gives a line that lies on one axis its pen's thickness
    // already; fields and active objects add their scroll bars, their
    // border and the room of a focus ring.
    if (Type() != uint8_t(FormObjectKind::kField) && Type() != uint8_t(FormObjectKind::kActive))
        return GetLocalRect();
    Rect withBars = RectWithBars();
    if (fContext != nullptr && fContext->EditBoxOf(this) != nullptr)
        withBars = Grow(withBars, 5);
    return Grow(withBars, BorderThickness(fDescription->borderStyle));
}

Rect VFormObject::RectWithBars() const
{
    Rect r = GetLocalRect();
    r.right = int16_t(std::min<int32_t>(int32_t(r.right) + GetVBarWidth(), 32767));
    r.bottom = int16_t(std::min<int32_t>(int32_t(r.bottom) + GetHBarHeight(), 32767));
    return r;
}

bool VFormObject::HitTest(Point point) const
{
    // A text object's scroll bars are its own.
    return TbPtInRect(point, RectWithBars());
}

bool VFormObject::HitTestIfVisible(Point point) const
{
    return !IsHidden() && HitTest(point);
}

void VFormObject::Relocate()
{
    const Rect now = GetLocalRect();
    if (!fHasCachedLocal || std::memcmp(&now, &fCachedLocal, sizeof now) != 0) {
        const Rect old = fCachedLocal;
        fCachedLocal = now;
        const bool had = fHasCachedLocal;
        fHasCachedLocal = true;
        if (had)
            OnMoved(old, now);
    }
}

bool VFormObject::MoveTo(const Rect& rect, bool redraw)
{
    const Rect old = fDescription->bounds;
    if (std::memcmp(&old, &rect, sizeof rect) == 0)
        return false;
    if (redraw)
        Invalidate(false);
    fDescription->bounds = rect;
    Relocate();
    if (redraw)
        Invalidate(false);
    fContext->RaiseLayoutSerial();
    return true;
}

void VFormObject::OnMoved(const Rect&, const Rect&) {}

void VFormObject::SetAlignment(int16_t alignment)
{
    if (alignment == fAlignment)
        return;
    fAlignment = alignment;
    MarkDirty(/*force=*/false);
}

// --- visibility and redraw ---

bool VFormObject::IsInRowArea(bool partly) const
{
    const auto* list = AsListContext(fContext);
    return list != nullptr && list->RectInRowArea(fDescription->bounds, partly);
}

bool VFormObject::IsInHeaderArea(bool useTop) const
{
    const auto* list = AsListContext(fContext);
    return list != nullptr && list->RectInHeaderArea(fDescription->bounds, useTop);
}

bool VFormObject::IsInBreakArea(bool partly) const
{
    const auto* list = AsListContext(fContext);
    return list != nullptr && list->RectInBreakArea(fDescription->bounds, partly);
}

bool VFormObject::IsInFooterArea(bool useBottom, bool openEnd) const
{
    const auto* list = AsListContext(fContext);
    return list != nullptr && list->RectInFooterArea(fDescription->bounds, useBottom, openEnd);
}

void VFormObject::AdjustUpdateRegion(RgnHandle objectRegion, RgnHandle accumulated) const
{
    const FormObject& o = *fDescription;
    // The stored bytes the kinds are told apart by: the block starts at
    // offset 50 of a stored description; bytes the block does not hold
    // read 0.
    constexpr int32_t kBlockStart = 50;
    const auto byteAt = [&o](int32_t offset) { return Block8(o, offset - kBlockStart); };
    const auto wordAt = [&o](int32_t offset) { return int32_t(Block16(o, offset - kBlockStart)); };
    // A line's rectangle may be empty (no region holds it): its stored one.
    const Rect r = TbIsEmptyRegion(objectRegion) ? o.bounds : TbRegionBounds(objectRegion);
    const auto Short = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
    const auto addRect = [accumulated](const Rect& rect) {
        if (RgnHandle part = TbNewRegion()) {
            TbRectRegion(part, rect);
            TbUnionRegion(accumulated, part, accumulated);
            TbDisposeRegion(part);
        }
    };
    const auto add = [&] { TbUnionRegion(accumulated, objectRegion, accumulated); };
    const auto remove = [&] { TbDiffRegion(accumulated, objectRegion, accumulated); };
    // Taken out, unless it lies wholly in a list's row template, where it
    // counts when its byte says so.
    const auto removeOutsideRows = [&](int32_t offset) {
        if (!IsInRowArea(/*partly=*/false))
            remove();
        else if (byteAt(offset) != 0)
            add();
    };
    const auto widen = [](int32_t from, int32_t to, int32_t least) { return std::max(to - from, least); };
    switch (uint8_t(o.kind)) {
    case uint8_t(FormObjectKind::kField):
        removeOutsideRows(122);
        break;
    case uint8_t(FormObjectKind::kRectangle): {
        if (byteAt(62) != 0) {
            add();
            break;
        }
        // Only its frame: strips as wide and as high as its pen.
        const int32_t least = byteAt(92) == 3 || byteAt(92) == 4 ? 2 : 1;
        const int32_t h = std::max(wordAt(58), least);
        const int32_t v = std::max(wordAt(60), least);
        addRect(Rect{r.top, r.left, r.bottom, Short(int32_t(r.left) + h)});
        addRect(Rect{r.top, Short(int32_t(r.right) - h), r.bottom, r.right});
        addRect(Rect{r.top, r.left, Short(int32_t(r.top) + v), r.right});
        addRect(Rect{Short(int32_t(r.bottom) - v), r.left, r.bottom, r.right});
        break;
    }
    case uint8_t(FormObjectKind::kRoundRectangle):
        if (byteAt(62) != 0)
            add();
        break;
    case uint8_t(FormObjectKind::kStaticText):
        if (byteAt(84) != 0)
            add();
        break;
    case uint8_t(FormObjectKind::kLine): {
        const bool reversed = byteAt(62) != 0;
        Rect line = r;
        if (int32_t(r.bottom) - r.top <= 1) {
            const int32_t pen = std::max(wordAt(60), 1);
            if (reversed)
                line.top = Short(int32_t(r.bottom) - pen);
            else
                line.bottom = Short(int32_t(r.top) + pen);
        } else if (int32_t(r.right) - r.left <= 1) {
            const int32_t pen = std::max(wordAt(58), 1);
            if (reversed)
                line.left = Short(int32_t(r.right) - pen);
            else
                line.right = Short(int32_t(r.left) + pen);
        } else {
            break;   // a slanted line paints no rectangle
        }
        addRect(line);
        break;
    }
    case uint8_t(FormObjectKind::kActive):
        if (o.objectType == kDisplayEnterable || o.objectType == kDisplayNonEnterable) {
            removeOutsideRows(192);
        } else if (o.objectType == kKindSplitter) {
            // At least 2 pixels each way.
            addRect(Rect{r.top, r.left, Short(int32_t(r.top) + widen(r.top, r.bottom, 2)),
                Short(int32_t(r.left) + widen(r.left, r.right, 2))});
        }
        break;
    case uint8_t(FormObjectKind::kPicture):
    case 21:
        removeOutsideRows(62);
        break;
    default:
        break;
    }
}

bool VFormObject::IsHidden() const
{
    return (fDescription->flags & kFormObjectHiddenFlag) != 0;
}

void VFormObject::SetHidden(bool hidden, bool noRedraw)
{
    if (IsHidden() == hidden)
        return;
    if (hidden)
        fDescription->flags = uint8_t(fDescription->flags | kFormObjectHiddenFlag);
    else
        fDescription->flags = uint8_t(fDescription->flags & ~kFormObjectHiddenFlag);
    if (noRedraw)
        return;
    MarkDirty(/*force=*/true);
    OnVisibilityChanged(hidden);
}

void VFormObject::OnVisibilityChanged(bool) {}

bool VFormObject::IsShown() const
{
    if (IsHidden())
        return false;
    return (fPage == 0 || fPage == fContext->CurrentPage()) && ShowsOnRow(-1);
}

bool VFormObject::ShowsOnRow(int32_t row) const
{
    if (fDescription->rowVisibility == 0)
        return true;
    const auto* list = dynamic_cast<const VFormListContext*>(fContext);
    return list == nullptr || list->ShowsOnRow(*fDescription, row);
}

void VFormObject::EmptyRowCache()
{
    if (fRowCache != nullptr)
        fRowCache->Empty();
}

bool VFormObject::IsDrawnControl() const
{
    switch (fDescription->kind) {
    case FormObjectKind::kRectangle:
    case FormObjectKind::kRoundRectangle:
    case FormObjectKind::kOval:
        // The fill flag shares the shapes' direction byte.
        return fDescription->block.size() > size_t(kShapeDirection) && fDescription->block[kShapeDirection] != 0;
    case FormObjectKind::kField:
    case FormObjectKind::kActive:
    case FormObjectKind::kListGrid:
        return true;
    default:
        return false;
    }
}

bool VFormObject::IsActiveObject() const
{
    const uint8_t type = Type();
    return type == 1 || type == 9 || type == 11 || type >= 22;
}

bool VFormObject::IsActiveForRow(int32_t /*row*/) const
{
    const FormObject& o = *fDescription;
    if (o.kind == FormObjectKind::kActive)
        return o.objectType != kDisplayNonEnterable;
    if (o.kind != FormObjectKind::kField)
        return false;
    // The structure's field: enterable and modifiable.
    const uint8_t tableIndex = Block8(o, kFieldObjectTable);
    const int16_t table = tableIndex != 0 ? int16_t(tableIndex) : fContext->TableNumber();
    const TableState* state = GetTableState(table);
    if (state == nullptr || state->definition == nullptr)
        return false;
    // A field of the subtable the context shows is the subtable's.
    const VTableDef* holder = tableIndex == 0 && fContext->SubtableField() != 0
        ? state->definition->Subtable(fContext->SubtableField())
        : state->definition;
    const int16_t field = Block16(o, kFieldObjectNumber);
    if (holder == nullptr || field < 1 || field > holder->CountFields())
        return false;
    return (holder->FieldFlags(field) & kFieldEntryControls) == 0;
}

bool VFormObject::CanEnterRow(int32_t mode, int32_t /*row*/) const
{
    const FormObject& o = *fDescription;
    const bool entryByte = IsObjectEnterableFlag(*this);
    if (o.kind == FormObjectKind::kField) {
        Handle definition = fContext->FieldDefinition(Block8(o, kFieldObjectTable));
        const int16_t field = Block16(o, kFieldObjectNumber);
        if (definition == nullptr || field < 1 || field > StructureFieldCount(definition))
            return false;
        // Subtables show as subforms and BLOBs not at all: neither takes
        // typing; the rest when the object takes keystrokes.
        constexpr int16_t kFieldBlobType = 30;
        const int16_t type = StructureFieldType(definition, field);
        return type != kFieldSubtable && type != kFieldBlobType && entryByte;
    }
    if (o.kind != FormObjectKind::kActive)
        return false;
    const uint8_t kind = o.objectType;
    if (!entryByte && kind != kDisplayEnterable && kind != kActiveTypeHierarchicalList && kind != kKindComboBox)
        return false;
    if (mode == 2 && !entryByte)
        return false;
    unsigned char name[32] = {};
    if (ActiveObjectVariable(o, name) == 0 || name[0] == 0)
        return false;
    switch (kind) {
    case kDisplayEnterable:
    case kDisplayButton:
    case kDisplayCheckBox:
    case kDisplayRadioButton:
    case kKindDropDownList:
    case kActiveTypeHierarchicalList:
    case kKindComboBox:
    case kDisplayDefaultButton:
        return true;
    default:
        return false;
    }
}

bool VFormObject::IsShownAt(int32_t row) const
{
    if (IsHidden() || (fPage != 0 && fPage != fContext->CurrentPage()) || !ShowsOnRow(row))
        return false;
    const auto* list = AsListContext(fContext);
    if (list == nullptr || !IsInRowArea(false))
        return IsActiveObject();
    if (row < 0)
        row = list->DrawnRow();
    if (row < 0 || !list->IsEditingRow() || row != list->EditedRow())
        return IsActiveForRow(row);
    return IsActiveObject();
}

bool VFormObject::IsEnterableAt(int32_t mode, int32_t row) const
{
    if (!IsShownAt(row))
        return false;
    const auto* list = AsListContext(fContext);
    if (list != nullptr && IsInRowArea(false)) {
        if (row < 0)
            row = list->DrawnRow();
        if (!list->IsEditingRow() || row != list->EditedRow())
            return CanEnterRow(mode, row);
    }
    return CanEnter(mode);
}

bool VFormObject::CanEnter(int32_t /*mode*/) const
{
    const FormObject& o = *fDescription;
    if (!IsShown() || !IsActiveObject() || GetBoundValue())
        return false;
    // A field takes entry unless its entry byte says otherwise; an active
    // object when its entry byte is set.
    if (o.kind == FormObjectKind::kField)
        return o.block.size() > size_t(kFieldObjectEntryByte) && o.block[kFieldObjectEntryByte] == 0;
    // A combo box only over an array it can show.
    if (o.kind == FormObjectKind::kActive)
        return o.block.size() > size_t(kActiveEntryByte) && o.block[kActiveEntryByte] != 0
            && (o.objectType != kKindComboBox || ComboHasArray(*this));
    return false;
}

bool VFormObject::IsRowCellEnterable(int32_t mode, int32_t row) const
{
    return IsEnterableAt(mode, row) && IsActiveForRow(row);
}

void VFormObject::Invalidate(bool force)
{
    if (IsHidden() && !force)
        return;
    if (fPage != 0 && fPage != fContext->CurrentPage())
        return;
    Rect bounds = GetBounds();
    const Rect visible = GetVisibleRect();
    bounds.top = std::max(bounds.top, visible.top);
    bounds.left = std::max(bounds.left, visible.left);
    bounds.bottom = std::min(bounds.bottom, visible.bottom);
    bounds.right = std::min(bounds.right, visible.right);
    if (bounds.bottom > bounds.top && bounds.right > bounds.left)
        fContext->InvalRect(bounds);
}

Rect VFormObject::GetVisibleRect() const
{
    Rect visible = fContext->GetContentRect(true);
    const auto* list = dynamic_cast<const VFormListContext*>(fContext);
    if (list == nullptr)
        return visible;
    // The band lines are tested in the form, the limits taken in the
    // window.
    const Rect& r = fDescription->bounds;
    const Rect rows = list->RowsRect();
    if (r.top >= list->HeaderLine() && r.bottom <= list->DetailLine()) {
        visible.top = std::max(visible.top, rows.top);
        visible.bottom = std::min(visible.bottom, rows.bottom);
    } else if (r.bottom < list->HeaderLine()) {
        visible.bottom = std::min(visible.bottom, rows.top);
    } else if (r.top >= list->BreakLine()) {
        visible.top = std::max(visible.top, rows.bottom);
    }
    return visible;
}

void VFormObject::MarkDirty(bool force)
{
    if (IsHidden() && !force)
        return;
    fNeedsRedraw = true;
}

void VFormObject::UpdateIfNeeded()
{
    if (fPage != 0 && fPage != fContext->CurrentPage()) {
        UpdateOffPage();
        return;
    }
    const bool marked = fNeedsRedraw;
    fNeedsRedraw = false;
    if (UpdateDisplay(marked))
        return;
    if (marked)
        Invalidate(/*force=*/true);
}

bool VFormObject::UpdateDisplay(bool)
{
    // A static text whose references give other values now shows them.
    const uint8_t type = Type();
    if (type == uint8_t(FormObjectKind::kStaticText)) {
        std::string now;
        if (!ExpandFormText(fDescription->title, fContext->TableNumber(), &now) || now == fShownText)
            return false;
        Invalidate(false);
        return true;
    }
    // A data object whose value moved shows it again.
    if (type != uint8_t(FormObjectKind::kField) && type != uint8_t(FormObjectKind::kActive))
        return false;
    if (!HasValueChanged(/*update=*/true))
        return false;
    Invalidate(false);
    return true;
}

void VFormObject::GetExitKeys(uint8_t set[32]) const
{
    ClearBytes(set, kBitField256Size);
    for (const int16_t key : {int16_t(3), int16_t(9), int16_t(13)})
        BitFieldSet(set, key, kBitField256Size);
}

bool VFormObject::IsExitKey(uint8_t character) const
{
    uint8_t set[kBitField256Size];
    GetExitKeys(set);
    return BitFieldTest(set, int16_t(character), kBitField256Size);
}

// --- values ---

void VFormObject::ReleaseValue(ValueCell* cell, bool owned)
{
    if (owned)
        ClearValue(cell);
}

bool VFormObject::GetValue(ValueCell* out, bool* owned) const
{
    *owned = false;
    ResetCell(out);
    SetCellType(out, kCellUndefined);
    const FormObject& o = *fDescription;
    if (o.kind == FormObjectKind::kField) {
        // A list drawing its rows: the value the row showed last, or the
        // record's, kept for the row.
        const int32_t row = fContext->CachedRow();
        if (row >= 0 && fContext->ReadsCachedRows()) {
            *owned = true;
            return fRowCache != nullptr && fRowCache->Fetch(row, out);
        }
        const int16_t field = Block16(o, kFieldObjectNumber);
        Handle definition = fContext->FieldDefinition(Block8(o, kFieldObjectTable));
        if (definition == nullptr || field < 1 || field > StructureFieldCount(definition))
            return false;
        const TableRecordContext context = GetTableContext(definition);
        *owned = true;
        const bool read = ReadFieldIntoValue(definition, context.record, field, out, /*keepType=*/true) == 0;
        if (read && row >= 0) {
            if (fRowCache == nullptr)
                fRowCache = std::make_unique<VCVCache>();
            fRowCache->Store(row, out);
        }
        return read;
    }
    if (o.kind == FormObjectKind::kActive) {
        unsigned char name[32] = {};
        const uint8_t scope = ActiveObjectVariable(o, name);
        return scope != 0 && GetVariableByName(nullptr, scope, name, out);
    }
    return false;
}

namespace {

// The generation of the SteadyStructureScope standing (0: none) and the
// last one taken.
uint64_t sSteadyStructureGeneration = 0;
uint64_t sSteadyStructureGenerations = 0;

} // namespace

SteadyStructureScope::SteadyStructureScope()
    : fSavedGeneration(sSteadyStructureGeneration)
{
    sSteadyStructureGeneration = ++sSteadyStructureGenerations;
}

SteadyStructureScope::~SteadyStructureScope()
{
    sSteadyStructureGeneration = fSavedGeneration;
}

bool VFormObject::ReadFieldSteadily(ValueCell* out, bool* owned) const
{
    *owned = false;
    const FormObject& o = *fDescription;
    if (o.kind != FormObjectKind::kField || fContext->CachedRow() >= 0 || sSteadyStructureGeneration == 0)
        return false;
    const int16_t field = Block16(o, kFieldObjectNumber);
    const void* structure = DatabaseStructure();
    if (fSteadyGeneration != sSteadyStructureGeneration || fSteadyStructure != structure) {
        fSteadyDefinition = fContext->FieldDefinition(Block8(o, kFieldObjectTable));
        fSteadyType = StructureFieldType(fSteadyDefinition, field);
        fSteadyGeneration = sSteadyStructureGeneration;
        fSteadyStructure = structure;
    }
    // No such field (-1): GetValue's answer stands.
    if (fSteadyDefinition == nullptr || fSteadyType < 0)
        return false;
    const TableRecordContext context = GetTableContext(fSteadyDefinition);
    ResetCell(out);
    // An alpha field's characters fit in a String cell: its text is the
    // same as a Text cell's, without a handle made and freed each record.
    SetCellType(out, fSteadyType == kFieldAlpha ? kCellString : kCellUndefined);
    *owned = true;
    return ReadFieldIntoValue(fSteadyDefinition, context.record, field, out, /*keepType=*/true) == 0;
}

bool VFormObject::GetBoundValue() const
{
    const FormObject& o = *fDescription;
    if (o.kind == FormObjectKind::kActive) {
        unsigned char name[32] = {};
        const uint8_t scope = ActiveObjectVariable(o, name);
        ValueCell cell;
        uint8_t marker = 0;
        return scope != 0 && GetVariableByName(nullptr, scope, name, &cell, nullptr, &marker) && marker != 0;
    }
    const uint8_t type = Type();
    return type != kFormObjectField && type != kFormObjectSubform && type <= 21;
}

namespace {

int32_t StampOfText(const std::string& text)
{
    return int32_t(std::hash<std::string>{}(text) & 0x7FFFFFFF);
}

// The last generation a FieldDisplayTextScope took.
uint64_t sKeptTextGenerations = 0;

} // namespace

FieldDisplayTextScope::FieldDisplayTextScope(VFormContext& context)
    : fContext(context), fSavedGeneration(context.KeptTextGeneration())
{
    context.SetKeptTextGeneration(++sKeptTextGenerations);
}

FieldDisplayTextScope::~FieldDisplayTextScope()
{
    fContext.SetKeptTextGeneration(fSavedGeneration);
}

bool VFormObject::HasKeptDisplayText() const
{
    return fContext->KeptTextGeneration() != 0 && fKeptGeneration == fContext->KeptTextGeneration()
        && fContext->CachedRow() < 0;
}

int32_t VFormObject::ValueStamp() const
{
    const FormObject& o = *fDescription;
    if (o.kind != FormObjectKind::kActive && o.kind != FormObjectKind::kField)
        return 0;
    if (o.kind == FormObjectKind::kField && fContext->KeptTextGeneration() != 0 && fContext->CachedRow() < 0) {
        // As GetDisplayString, the text kept for the drawing.
        ValueCell cell;
        bool owned = false;
        const bool read = ReadFieldSteadily(&cell, &owned) || GetValue(&cell, &owned);
        fKeptType = read ? CellType(&cell) : kCellUndefined;
        fKeptText.clear();
        fKeptAlignment = 0;
        if (read) {
            unsigned char format[256];
            GetDisplayFormat(format);
            ValueToDisplayText(&cell, format, &fKeptText, &fKeptAlignment);
        }
        ReleaseValue(&cell, owned);
        fKeptGeneration = fContext->KeptTextGeneration();
        return StampOfText(fKeptText);
    }
    // The shown text stands for the value: what the object would show
    // differently is what changed.
    std::string text;
    int16_t alignment = 0;
    GetDisplayString(&text, &alignment);
    return StampOfText(text);
}

int32_t VFormObject::StampAfterDrawing()
{
    const int32_t drawn = fDrawnStamp;
    fDrawnStamp = -1;
    return drawn >= 0 ? drawn : ValueStamp();
}

bool VFormObject::HasValueChanged(bool update)
{
    const int32_t stamp = ValueStamp();
    const bool changed = stamp != fLastValueStamp;
    if (update)
        fLastValueStamp = stamp;
    return changed;
}

void VFormObject::GetDisplayFormat(unsigned char format[256]) const
{
    format[0] = 0;
    const FormObject& o = *fDescription;
    if (!o.hasFormat || o.format.size() <= size_t(kDisplayFormatBlockSize))
        return;
    const uint8_t length = o.format[size_t(kDisplayFormatBlockSize)];
    const size_t available = o.format.size() - size_t(kDisplayFormatBlockSize) - 1;
    format[0] = uint8_t(std::min<size_t>(length, available));
    std::memcpy(format + 1, o.format.data() + kDisplayFormatBlockSize + 1, format[0]);
}

void ValueToDisplayText(const ValueCell* cell, const unsigned char* format, std::string* text, int16_t* alignment)
{
    text->clear();
    *alignment = 0;
    unsigned char shown[256] = {};
    const uint8_t type = CellType(cell);
    if (type == kCellBoolean) {
        const bool on = cell->bytes[kCellValueOffset] != 0;
        const std::string f = PascalText(format);
        const size_t semicolon = f.find(';');
        if (semicolon != std::string::npos) {
            *text = on ? f.substr(0, semicolon) : f.substr(semicolon + 1);
        } else {
            GetBooleanText(on, shown);
            *text = PascalText(shown);
        }
    } else if ((type == kCellDate || type == kCellTime) && format[0] != 0) {
        // Dates and times take a format number from the display format:
        // its first character's code when that is below 32, else its
        // length; times use its low three bits.
        const int16_t number = format[1] < 32 ? format[1] : format[0];
        if (type == kCellDate) {
            VDateRecord date;
            std::memcpy(&date, cell->bytes + kCellDateOffset, sizeof date);
            FormatDate(date, shown, number);
        } else {
            FormatTime(CellLong(cell, kCellValueOffset), shown, int16_t(number & 7));
        }
        *text = PascalText(shown);
    } else {
        if (type == kCellString) {
            // A String value is its own text (the value-to-text routine
            // leaves it empty).
            const uint8_t length = std::min<uint8_t>(cell->bytes[kCellPayloadOffset], uint8_t(255));
            shown[0] = length;
            std::memcpy(shown + 1, cell->bytes + kCellPayloadOffset + 1, length);
        } else {
            ValueToText(cell, kWholeValueText, shown, sizeof shown, 0);
        }
        const bool number = type == kCellReal || type == kCellInteger || type == kCellLongint;
        if (number) {
            *alignment = kNumberAlignment;
            if (format[0] != 0)
                ApplyNumberFormat(shown, format);
        } else if (format[0] != 0 && (type == kCellString || type == kCellText || type == kCellFixedString)) {
            ApplyTextFormat(shown, format);
        }
        *text = PascalText(shown);
    }
}

bool VFormObject::GetDisplayString(std::string* text, int16_t* alignment) const
{
    text->clear();
    *alignment = 0;
    if (fContext->ExampleTextOf(*fDescription, text))
        return true;
    ValueCell cell;
    bool owned = false;
    if (!GetValue(&cell, &owned)) {
        ReleaseValue(&cell, owned);
        return false;
    }
    unsigned char format[256];
    GetDisplayFormat(format);
    ValueToDisplayText(&cell, format, text, alignment);
    ReleaseValue(&cell, owned);
    return true;
}

bool ValueToEditText(const ValueCell& cell, int16_t dateFormat, std::string* text)
{
    text->clear();
    unsigned char shown[256] = {};
    switch (CellType(&cell)) {
    case kCellText: {
        // A Text value is typed into whole, past a line's 255 characters.
        const Handle characters = CellHandle(&cell, kCellTextHandleOffset);
        const int32_t length = std::max<int32_t>(0, CellWord(&cell, kCellTextLengthOffset));
        if (characters != nullptr && *characters != nullptr && length > 0)
            text->assign(*characters, size_t(std::min(length, TbGetHandleSize(characters))));
        return true;
    }
    case kCellString: {
        const uint8_t length = cell.bytes[kCellPayloadOffset];
        text->assign(reinterpret_cast<const char*>(cell.bytes + kCellPayloadOffset + 1), length);
        return true;
    }
    case kCellDate: {
        VDateRecord date;
        std::memcpy(&date, cell.bytes + kCellDateOffset, sizeof date);
        FormatDate(date, shown, dateFormat);
        break;
    }
    case kCellReal:
    case kCellInteger:
    case kCellLongint:
    case kCellLong64:
    case kCellTime:
    case kCellFixedString:
        ValueToText(&cell, kWholeValueText, shown, sizeof shown, 0);
        break;
    default:
        return false;
    }
    *text = PascalText(shown);
    return true;
}

bool VFormObject::GetEditString(std::string* text) const
{
    const FormObject& o = *fDescription;
    if (o.kind == FormObjectKind::kActive && o.objectType == kKindComboBox)
        return GetComboElementText(text);
    if (fContext->ExampleTextOf(o, text))
        return true;
    ValueCell cell;
    bool owned = false;
    bool edited = false;
    if (GetValue(&cell, &owned)) {
        unsigned char format[256];
        GetDisplayFormat(format);
        const auto* control = dynamic_cast<const VFormObject_Control*>(this);
        edited = ValueToEditText(cell, GetDateEditFormat(control != nullptr ? control->GetEntryFilter() : nullptr, format),
            text);
    }
    ReleaseValue(&cell, owned);
    if (edited)
        return true;
    int16_t alignment = 0;
    return GetDisplayString(text, &alignment);
}

bool VFormObject::GetComboElementText(std::string* text) const
{
    text->clear();
    ValueCell cell;
    bool owned = false;
    if (!GetValue(&cell, &owned)) {
        ReleaseValue(&cell, owned);
        return false;
    }
    const uint8_t type = CellType(&cell);
    const bool array = (type >= kCellRealArray && type <= kCellPictureArray) || type == kCellStringArray
        || type == kCellBooleanArray || type == kCellTimeArray;
    if (!array) {
        // A number n on a pop-up names the variable called as the object's
        // own with n's digits after it: that variable's value shows.
        double number = -1;
        if (type == kCellReal)
            number = CellReal(&cell, kCellValueOffset);
        else if (type == kCellLongint)
            number = CellLong(&cell, kCellValueOffset);
        else if (type == kCellInteger)
            number = CellWord(&cell, kCellValueOffset);
        ReleaseValue(&cell, owned);
        const FormObject& o = *fDescription;
        if (o.kind == FormObjectKind::kActive && o.objectType == kDisplayPopup && number >= 0 && number < 1e9) {
            unsigned char name[32] = {};
            const uint8_t scope = ActiveObjectVariable(o, name);
            const uint8_t length = name[0];
            const std::string digits = std::to_string(int32_t(number));
            ValueCell named;
            if (scope != 0 && length + digits.size() <= 31) {
                std::memcpy(name + 1 + length, digits.data(), digits.size());
                name[0] = uint8_t(length + digits.size());
                if (GetVariableByName(nullptr, scope, name, &named) && !IsArrayCellType(CellType(&named))) {
                    unsigned char shown[256] = {};
                    if (CellType(&named) == kCellString) {
                        // A String value is its own text.
                        shown[0] = named.bytes[kCellPayloadOffset];
                        std::memcpy(shown + 1, named.bytes + kCellPayloadOffset + 1, shown[0]);
                    } else {
                        ValueToText(&named, kWholeValueText, shown, int16_t(sizeof shown), 0);
                    }
                    *text = PascalText(shown);
                }
            }
            return true;
        }
        int16_t alignment = 0;
        return GetDisplayString(text, &alignment);
    }
    // An array shows the element at its current index, nothing outside; a
    // combo box its element 0, the text it shows and edits.
    const FormObject& o = *fDescription;
    const bool combo = o.kind == FormObjectKind::kActive && o.objectType == kKindComboBox;
    const int32_t current = combo ? 0 : CellWord(&cell, kCellArrayCurrentOffset);
    if (combo || (current >= 1 && current <= ArrayLastIndex(&cell))) {
        unsigned char shown[256] = {};
        ValueToText(&cell, current, shown, int16_t(sizeof shown), 0);
        *text = PascalText(shown);
    }
    ReleaseValue(&cell, owned);
    return true;
}

// --- drawing ---

bool VFormObject::GetHighlightColors(int32_t* foreground, int32_t* background, int32_t* text) const
{
    int16_t header = 0;
    int16_t detail = 0;
    bool active = false;
    if (fContext == nullptr || !fContext->DrawsHighlightedRow(&header, &detail, &active))
        return false;
    const Rect& bounds = fDescription->bounds;
    if (bounds.top >= detail || bounds.bottom <= header)
        return false;
    const int32_t highlight = LookCodeColor(active ? kHighlightCode : kInactiveHighlightCode);
    *foreground = highlight;
    *background = highlight;
    if (text != nullptr && active)
        *text = LookCodeColor(kHighlightedTextCode);
    return true;
}

void VFormObject::DrawObject(VPainter& painter, int32_t)
{
    if (IsHidden())
        return;
    switch (fDescription->kind) {
    case FormObjectKind::kRectangle:
    case FormObjectKind::kRoundRectangle:
    case FormObjectKind::kOval:
    case FormObjectKind::kLine:
    case FormObjectKind::kMatrix:
        DrawShape(painter);
        break;
    case FormObjectKind::kStaticText:
        DrawText(painter);
        break;
    case FormObjectKind::kGroupBox:
        // The one-line text its look draws (here: the look's group frame
        // with the text as its title).
        DrawTextLookObject(painter);
        break;
    case FormObjectKind::kPicture:
        DrawPicture(painter);
        break;
    case FormObjectKind::kField:
        fDrawnStamp = -1;
        DrawFieldObject(painter);
        fLastValueStamp = StampAfterDrawing();
        break;
    case FormObjectKind::kActive:
        fDrawnStamp = -1;
        DrawVariableObject(painter);
        fLastValueStamp = StampAfterDrawing();
        break;
    case FormObjectKind::kListGrid:
        DrawListBox(painter);
        break;
    default:
        // Subforms and groups draw through their own objects.
        break;
    }
}

VGridView* VFormObject::ListBoxGrid()
{
    if (fDescription->kind != FormObjectKind::kListGrid)
        return nullptr;
    if (fGridRead)
        return fGrid.get();
    fGridRead = true;
    auto grid = std::make_unique<VGridView>();
    // The object's variable is the boolean array of the selected rows.
    std::u16string selection;
    const std::vector<uint8_t>& stored = fDescription->gridStream;
    if (IsGridObjectFile(stored.data(), stored.size())) {
        // The list box object of the form ('GDTL') with its grid's chunks,
        // in the byte order they say: the object names the variable.
        VGridObjectRecord object;
        if (ReadGridObjectFile(stored, &object, grid.get()) != 0)
            return nullptr;
        selection = object.variable;
    } else {
        // The grid's stream form alone, big-endian whatever the
        // description's order; the object's name is its variable.
        GridByteStream stream(stored);
        stream.SetByteOrder(1, kStreamOrderHost);
        const bool read = stream.OpenReading() == 0 && grid->ReadFromStream(stream, 0) == 0;
        (void)stream.CloseReading();   // a stream error stays with the stream, checked when it closes
        if (!read)
            return nullptr;
        VStr<31> name;
        name.FromMacPString(fDescription->name);
        for (int32_t i = 1; i <= name.GetLength(); ++i)
            selection.push_back(char16_t(name.GetUniChar(i)));
    }
    grid->SetSelectionVariable(selection, kGridScopeUnbound);
    grid->PrepareRunningColumns();
    // A header whose variable holds a sort direction asks for that sort:
    // the first such column sorts the rows, carrying the other columns and
    // the selection along, and shows its mark.
    int32_t sortColumn = 0;
    for (int32_t n = 1; n <= grid->GetColumnCount(); ++n) {
        VGridHeader& header = *grid->GetHeader(n);
        if (header.RefreshSortState() && sortColumn == 0
            && (header.SortDirection() == 1 || header.SortDirection() == 2))
            sortColumn = n;
    }
    if (sortColumn != 0)
        grid->SortFromHeader(sortColumn, grid->GetHeader(sortColumn)->SortDirection());
    fGrid = std::move(grid);
    return fGrid.get();
}

void VFormObject::DrawListBox(VPainter& painter)
{
    VGridView* grid = ListBoxGrid();
    const Rect r = GetLocalRect();
    if (grid == nullptr)
        return;
    grid->ColumnsChanged(r.right - r.left);
    grid->Draw(painter, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void VFormObject::DrawShape(VPainter& painter)
{
    const FormObject& o = *fDescription;
    VFormShapeRecord shape;
    shape.type = uint8_t(o.kind);
    shape.rect = GetLocalRect();
    shape.foreColor = o.foreColor;
    shape.backColor = o.backColor;
    if (o.kind == FormObjectKind::kMatrix) {
        shape.type = kFormShapeLineGrid;
        shape.rows = Block16(o, kMatrixFirstValue);
        shape.columns = Block16(o, kMatrixSecondValue);
        std::memset(shape.framePattern, 0xFF, sizeof shape.framePattern);
        DrawLineGridObject(painter, shape);
        return;
    }
    shape.penWidth = Block16(o, kShapeLineWidth);
    shape.penHeight = Block16(o, kShapeLineHeight);
    shape.fill = Block8(o, kShapeDirection);
    shape.hairline = Block8(o, kShapeHairline);
    for (int i = 0; i < 8; ++i) {
        shape.fillPattern[i] = Block8(o, kShapeFillPattern + i);
        shape.framePattern[i] = Block8(o, kShapeFramePattern + i);
    }
    switch (o.kind) {
    case FormObjectKind::kRectangle:
        DrawRectObject(painter, shape, /*threeD=*/true);
        break;
    case FormObjectKind::kRoundRectangle:
        DrawRoundRectObject(painter, shape);
        break;
    case FormObjectKind::kOval:
        DrawOvalObject(painter, shape);
        break;
    default: {
        // The line runs between the stored ends: its direction bits come
        // from their order, its rectangle is theirs, normalised.
        const Rect stored = StoredBounds(o);
        uint8_t direction = 0;
        if (stored.right < stored.left)
            direction |= 0x02;
        if (stored.bottom < stored.top)
            direction |= 0x04;
        Rect r = {std::min(stored.top, stored.bottom), std::min(stored.left, stored.right),
            std::max(stored.top, stored.bottom), std::max(stored.left, stored.right)};
        // The far corner keeps the pen inside: a line's rectangle reaches
        // one pen beyond its end point (a three-dimensional line is drawn
        // between its ends as they stand).
        if (shape.penWidth >= 0) {
            r.right = int16_t(r.right + std::max<int16_t>(1, shape.penWidth));
            r.bottom = int16_t(r.bottom + std::max<int16_t>(1, shape.penHeight));
        }
        shape.rect = fContext->FormToLocal(r);
        shape.fill = direction;
        DrawLineObject(painter, shape);
        break;
    }
    }
}

void VFormObject::DrawText(VPainter& painter)
{
    const FormObject& o = *fDescription;
    unsigned char font[256];
    FontNameOf(o.font, font);
    VFormTextRecord text;
    text.rect = GetLocalRect();
    text.fontName = font;
    text.fontSize = o.fontSize;
    text.face = o.style;
    text.storedJustification = StoredJustification(fAlignment, Block8(o, kTextJustification));
    text.foreColor = o.foreColor;
    text.backColor = o.backColor;
    const std::string& shown = ExpandText();
    text.text = shown.data();
    text.length = int32_t(shown.size());
    DrawStaticTextObject(painter, text);
}

void VFormObject::DrawTextLookObject(VPainter& painter)
{
    // A group box: the etched frame of the look, its title in the top edge.
    const std::string& shown = ExpandText();
    const Rect rect = GetLocalRect();
    const int16_t previous = painter.SelectLook(kControlLookKind);
    VStr<255> title;
    title.FromChars(shown.data(), 0, int32_t(std::min<size_t>(shown.size(), 255)), 0);
    DrawLookElementWith(painter.GetLookHandler(), painter, kLookElementGroupFrame, kLookStateNormal, rect.left,
        rect.top, int32_t(rect.right) - rect.left, int32_t(rect.bottom) - rect.top, &title, nullptr);
    painter.SelectLook(previous);
}

const std::string& VFormObject::ExpandText()
{
    // A text holding references shows their values as they are now.
    const std::string& source = fDescription->title;
    return ExpandFormText(source, fContext->TableNumber(), &fShownText) ? fShownText : source;
}

VOffscreenPainter* VFormObject::GetPictureCache(bool rebuild)
{
    const FormObject& o = *fDescription;
    const Rect r = GetLocalRect();
    const int32_t width = int32_t(r.right) - r.left;
    const int32_t height = int32_t(r.bottom) - r.top;
    if (o.kind != FormObjectKind::kPicture || o.picture.empty() || width <= 0 || height <= 0) {
        DisposePictureCache();
        return nullptr;
    }
    if (fPictureCache != nullptr && !rebuild && fCachedPicture == o.picture.data()
        && fCachedPictureSize == o.picture.size() && fPictureCache->GetBufferWidth() == width
        && fPictureCache->GetBufferHeight() == height)
        return fPictureCache.get();
    DisposePictureCache();
    auto cache = std::make_unique<VOffscreenPainter>(width, height, 32);
    if (!cache->HasBitmap())
        return nullptr;
    VFormPictureRecord picture;
    picture.rect = Rect{0, 0, int16_t(height), int16_t(width)};
    picture.picture = o.picture.data();
    picture.length = int32_t(o.picture.size());
    DrawStaticPictureObject(*cache, picture);
    fPictureCache = std::move(cache);
    fCachedPicture = o.picture.data();
    fCachedPictureSize = o.picture.size();
    return fPictureCache.get();
}

void VFormObject::DisposePictureCache()
{
    fPictureCache.reset();
    fCachedPicture = nullptr;
    fCachedPictureSize = 0;
}

void VFormObject::DrawPicture(VPainter& painter)
{
    const FormObject& o = *fDescription;
    VFormPictureRecord picture;
    picture.rect = GetLocalRect();
    picture.picture = o.picture.empty() ? nullptr : o.picture.data();
    picture.length = int32_t(o.picture.size());
    picture.displayMode = 0;
    // On the screen the picture is played once into its bitmap and copied
    // from there at each drawing; a printer and a scaled drawing get the
    // picture itself.
    VOffscreenPainter* cache = painter.IsPrinter() == 0 && !painter.IsScaling() ? GetPictureCache(false) : nullptr;
    if (cache == nullptr || painter.GetDC() == nullptr) {
        DrawStaticPictureObject(painter, picture);
        return;
    }
    const Rect& r = picture.rect;
    if (!NativeDCBitBlt(painter.GetDC(), painter.MapX(r.left), painter.MapY(r.top), cache->GetBufferWidth(),
            cache->GetBufferHeight(), cache->GetDC(), 0, 0, kNativeRopSrcCopy))
        DrawStaticPictureObject(painter, picture);
}

void VFormObject::DrawValueText(VPainter& painter, int32_t fore, int32_t back, const ValueCell* value)
{
    const FormObject& o = *fDescription;
    // The font's name, looked up only where a drawing below asks for it:
    // a field's or a variable's text laid out by the drawing editor takes
    // the font by number.
    unsigned char font[256];
    const auto fontName = [&]() -> const unsigned char* {
        FontNameOf(o.font, font);
        return font;
    };
    std::string text;
    int16_t alignment = 0;
    if (value != nullptr) {
        unsigned char format[256];
        GetDisplayFormat(format);
        ValueToDisplayText(value, format, &text, &alignment);
    } else if (HasKeptDisplayText()) {
        text = fKeptText;
        alignment = fKeptAlignment;
    } else {
        GetDisplayString(&text, &alignment);
    }
    fDrawnStamp = StampOfText(text);
    const int16_t justification = ValueJustification(StoredJustification(fAlignment, 0), alignment);
    // The object being typed into shows its edit box instead, aligned as
    // its text is drawn when it is not typed into.
    if (VFrameTextEdit* box = fContext->EditBoxOf(this)) {
        if (auto* control = dynamic_cast<VFormObject_Control*>(this); control != nullptr && control->GetEditFrame() == box)
            control->ApplyFrameAlignment(JustificationAlignmentCode(justification));
        DrawTextThroughEditFrame(painter, *box, fontName());
        return;
    }
    // In a highlighted row of a list that shows its highlight through its
    // objects, the text shows on the look's highlight colour, in the
    // highlighted text's colour when the highlight is the active one.
    int32_t highlight = 0;
    if (GetHighlightColors(&highlight, &highlight, &fore))
        back = highlight;
    // A field's or a variable's text is laid out by the shared drawing
    // editor, as its own frame lays it out while it is typed into.
    if (auto* control = dynamic_cast<VFormObject_Control*>(this)) {
        const int32_t colours[2] = {fore, back};
        control->DrawTextInRect(painter, text, GetLocalRect(), /*transparent=*/false, -1,
            JustificationAlignmentCode(justification), colours);
        return;
    }
    // The password font shows a bullet for every character, typed into or not.
    if (o.font == kTbPasswordFont)
        text.assign(text.size(), static_cast<char>(kMacBullet));
    VFormDataRecord data;
    data.rect = GetLocalRect();
    data.fontName = fontName();
    data.fontSize = o.fontSize;
    data.face = o.style;
    data.foreColor = fore;
    data.backColor = back;
    if (fTextScroll > 0) {
        // A text that became shorter keeps its last page in view.
        UseObjectFont(painter, o);
        int16_t widest = 0;
        int16_t total = 0;
        const int16_t width = int16_t(std::clamp(int32_t(data.rect.right) - data.rect.left - 1, 0, 32767));
        const int16_t lineHeight = MeasureWrappedText(painter, text.data(),
            int16_t(std::min<size_t>(text.size(), 32767)), &widest, &total, width);
        const int32_t shown = lineHeight > 0 ? (int32_t(data.rect.bottom) - data.rect.top) / lineHeight : 0;
        const int32_t last = lineHeight > 0 ? std::max(0, total / lineHeight - shown) * lineHeight : 0;
        fTextScroll = int16_t(std::min<int32_t>(fTextScroll, last));
    }
    data.topOffset = fTextScroll;
    DrawObjectValueText(painter, data, text.data(), int32_t(text.size()), justification);
}

void VFormObject::DrawTextThroughEditFrame(VPainter& painter, VFrameTextEdit& box, const unsigned char* fontName,
    const Rect* area)
{
    const FormObject& o = *fDescription;
    const Rect rect = area != nullptr ? *area : GetLocalRect();
    const int32_t width = int32_t(rect.right) - rect.left;
    const int32_t height = int32_t(rect.bottom) - rect.top;
    if (width <= 0 || height <= 0)
        return;
    // The box lays its lines out in the object's font, as the painter makes
    // it for the value's text.
    if (fontName != nullptr && fontName[0] != 0) {
        VStr<255> name;
        name.FromMacPString(fontName);
        painter.SetFontName(name);
    } else {
        painter.UseStandardFont(0);
    }
    painter.SetFontSize(o.fontSize > 0 ? o.fontSize : 12, false);
    painter.SetFontStyle(o.style);
    (void)painter.GetFontAscent();   // makes the font
    if (NativeFont* native = painter.GetNativeFont(); native != box.GetTextFont())
        box.SetTextFont(native);
    // The password font shows a bullet for every character typed.
    if (box.HasOption(kTextEditOptionPassword) != (o.font == kTbPasswordFont))
        box.SetOption(kTextEditOptionPassword, o.font == kTbPasswordFont);
    if (box.GetWidth() != width || box.GetHeight() != height)
        box.Resize(width, height, /*redraw=*/0);
    if (const int32_t caret = box.GetSelectionActive(); caret != fEditCaret) {
        // A caret moved by typing or by a key keeps its line in view; the
        // scroll bar moves the lines while it stays.
        fEditCaret = caret;
        const int32_t lineHeight = box.GetLineHeight();
        int32_t y = 0;
        box.GetCaretPoint(nullptr, &y);
        if (lineHeight > 0) {
            const int32_t line = y / lineHeight;
            const int32_t shown = std::max(1, height / lineHeight);
            const int32_t top = box.GetTopLine();
            if (line < top)
                box.SetTopLine(line);
            else if (line >= top + shown)
                box.SetTopLine(line - shown + 1);
            fTextScroll = int16_t(std::min(box.GetTopLine() * lineHeight, 32767));
        }
    }
    DrawEditBoxContent(painter, box, rect);
    painter.SetFontStyle(0);
}

void VFormObject::DrawEditBoxContent(VPainter& painter, VFrameTextEdit& box, const Rect& rect)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    VPainterClipSaver clip(painter);
    UpdateEditClip(painter, rect);
    VPainterOriginGuard origin(painter, rect.left, rect.top);
    box.DrawContent(painter);
}

void VFormObject::UpdateEditClip(VPainter& painter, const Rect& rect)
{
    // What the context lets the object draw in, within the object's area.
    painter.ClipToRect(VShape(rect.left, rect.top, int32_t(rect.right) - rect.left, int32_t(rect.bottom) - rect.top),
        /*intersect=*/true);
}

void VFormObject::DrawFieldObject(VPainter& painter)
{
    const FormObject& o = *fDescription;
    if (HasKeptDisplayText() && fKeptType != kCellPicture && fKeptType != kCellBoolean) {
        // The update worked the text out: the value is not read again.
        DrawValueText(painter, o.foreColor, o.backColor, nullptr);
        DrawTextScrollBars(painter);
        DrawEditBorder(painter, Block8(o, kFieldObjectEntryByte) == 0 ? kDisplayEnterable : kDisplayNonEnterable);
        return;
    }
    ValueCell cell;
    bool owned = false;
    const bool read = GetValue(&cell, &owned);
    const uint8_t type = read ? CellType(&cell) : kCellUndefined;
    const Rect rect = GetLocalRect();
    if (type == kCellPicture) {
        Handle data = CellHandle(&cell, kCellDataHandleOffset);
        const int32_t size = CellLong(&cell, kCellDataSizeOffset);
        unsigned char format[256];
        GetDisplayFormat(format);
        const uint8_t* bytes = data != nullptr ? reinterpret_cast<const uint8_t*>(*data) : nullptr;
        // On the background, the picture lies where it was dragged.
        if (PictureDisplayFormat(format) == kPictureOnBackgroundFormat && format[1] < 32)
            DrawPictureInFrame(painter, rect, bytes, bytes != nullptr ? size : 0);
        else
            DrawPictureInFormat(painter, rect, bytes, bytes != nullptr ? size : 0, PictureDisplayFormat(format),
                /*focused=*/false);
    } else if (type == kCellBoolean) {
        const bool on = cell.bytes[kCellValueOffset] != 0;
        LookFacts look;
        FillBooleanFieldFacts(on, &look);
        // Without the looks, the classic check box.
        if (!CurrentFormControlLooks().DrawLookControl(painter, look.facts))
            CurrentFormControlLooks().DrawControl(painter, kDisplayCheckBox, rect, on ? kLookStateOn : kLookStateNormal,
                o.title, false, o.font, o.fontSize, o.style);
    } else {
        // The value read above is the one drawn: it is not read again. A
        // query's example is drawn in place of the value.
        std::string example;
        const bool asExample = fContext->ExampleTextOf(o, &example);
        DrawValueText(painter, o.foreColor, o.backColor, read && !asExample ? &cell : nullptr);
        DrawTextScrollBars(painter);
    }
    ReleaseValue(&cell, owned);
    // A field that takes no keystrokes draws its border as a
    // non-enterable area.
    DrawEditBorder(painter, Block8(o, kFieldObjectEntryByte) == 0 ? kDisplayEnterable : kDisplayNonEnterable);
}

void VFormObject::DrawTextScrollBars(VPainter& painter)
{
    VFormScroller* bars = TextScrollBars();
    if (bars == nullptr)
        return;
    SyncTextScrollBar(*fContext, *this);
    bars->Draw(painter);
}

void VFormObject::DrawEditBorder(VPainter& painter, uint8_t lookKind)
{
    const uint8_t style = BorderStyle();
    // The focus ring: an object typed into, in a window in front.
    const bool focused = fContext != nullptr && fContext->EditBoxOf(this) != nullptr && fContext->IsActive();
    if (style == 0 && !focused)
        return;
    // Round the text and its scroll bars.
    CurrentFormControlLooks().DrawBorder(painter, lookKind, RectWithBars(), style, focused);
}

void VFormObject::DrawVariableObject(VPainter& painter)
{
    const FormObject& o = *fDescription;
    const Rect rect = GetLocalRect();
    uint8_t kind = o.objectType;
    if (kind == kActiveTypeRadioButton)
        kind = kDisplayRadioButton;
    switch (kind) {
    case kDisplayEnterable:
    case kDisplayNonEnterable: {
        // A picture variable shows in its picture display format, any
        // other value as text.
        ValueCell cell;
        bool owned = false;
        if (GetValue(&cell, &owned) && CellType(&cell) == kCellPicture) {
            Handle data = CellHandle(&cell, kCellDataHandleOffset);
            const int32_t size = CellLong(&cell, kCellDataSizeOffset);
            unsigned char format[256];
            GetDisplayFormat(format);
            const uint8_t* bytes = data != nullptr ? reinterpret_cast<const uint8_t*>(*data) : nullptr;
            // On the background, the picture lies where it was dragged.
            if (PictureDisplayFormat(format) == kPictureOnBackgroundFormat && format[1] < 32)
                DrawPictureInFrame(painter, rect, bytes, bytes != nullptr ? size : 0);
            else
                DrawPictureInFormat(painter, rect, bytes, bytes != nullptr ? size : 0, PictureDisplayFormat(format),
                    /*focused=*/false);
        } else {
            DrawValueText(painter, o.foreColor, o.backColor);
            DrawTextScrollBars(painter);
        }
        ReleaseValue(&cell, owned);
        break;
    }
    case kDisplayButton:
    case kDisplayDefaultButton:
        // The call site where the form control appearance takes the controls over.
        CurrentFormControlLooks().DrawControl(painter, kind, rect, GetBoundValue() ? kLookStateDisabled : kLookStateNormal,
            o.title, kind == kDisplayDefaultButton, o.font, o.fontSize, o.style,
            fContext != nullptr && fContext->HasControlFocus(this));
        break;
    case kDisplayCheckBox:
    case kDisplayRadioButton: {
        ValueCell cell;
        bool owned = false;
        int32_t state = kLookStateNormal;
        if (GetValue(&cell, &owned)) {
            const uint8_t type = CellType(&cell);
            double value = 0;
            if (type == kCellReal)
                value = CellReal(&cell, kCellValueOffset);
            else if (type == kCellLongint)
                value = CellLong(&cell, kCellValueOffset);
            else if (type == kCellInteger)
                value = CellWord(&cell, kCellValueOffset);
            else if (type == kCellBoolean)
                value = cell.bytes[kCellValueOffset];
            state = value != 0 ? kLookStateOn : kLookStateNormal;
        }
        ReleaseValue(&cell, owned);
        if (GetBoundValue())
            state += kLookStateDisabled;
        CurrentFormControlLooks().DrawControl(painter, kind, rect, state, o.title, false, o.font, o.fontSize, o.style,
            fContext != nullptr && fContext->HasControlFocus(this));
        break;
    }
    case kDisplayPopup:
    case kKindDropDownList:
    case kKindPopupAsCombo:
    case kKindComboBox:
        DrawPopupControl(painter, kind);
        break;
    case kDisplayHighlightButton:
        // Nothing of its own: what lies under it shows.
        break;
    case kDisplayHighlightRadio: {
        // Shown inverted while it is on: in the highlight colour over what
        // shows the background (tested once, on what lies under it).
        const bool highlight = UsesHighlightColor(painter);
        if (GetValueAsBool())
            InvertRectWithHilite(painter, rect, highlight);
        break;
    }
    case kKindHierarchicalList:
        DrawHierListObject(*this, painter);
        break;
    case kKindPictureMenu:
    case kKindPictureButton:
        DrawPictureObject(painter, *this);
        break;
    case kKindHierarchicalPopup:
        // A live list shows as its pop-up box; any other value through the looks.
        if (FindObjectHList(*this) != nullptr)
            DrawHierListObject(*this, painter);
        else
            DrawThroughLooks(painter, kind);
        break;
    case kKindTabControl:
        DrawFormTabControl(painter);
        break;
    case kKindBevelButton:
    case kKindStickyBevel:
    case kKindStickyBevelOther:
        DrawFormBevelButton(painter, kind);
        break;
    case kKindButtonGrid:
        DrawFormButtonGrid(painter);
        break;
    case kKindThermometer:
    case kKindRuler:
    case kKindDial:
    case kKindSplitter:
        // The controls the looks draw whole.
        DrawThroughLooks(painter, kind);
        break;
    default:
        // Display kinds of the other controls draw with their own objects.
        break;
    }
    // The border round the object, drawn for its display kind; combo
    // boxes, default buttons and splitters have none.
    if (kind != kKindComboBox && kind != kDisplayDefaultButton && kind != kKindSplitter)
        DrawEditBorder(painter, kind);
}

bool VFormObject::GetValueAsBool() const
{
    ValueCell cell;
    bool owned = false;
    bool on = false;
    if (GetValue(&cell, &owned)) {
        const uint8_t type = CellType(&cell);
        on = (type == kCellReal && CellReal(&cell, kCellValueOffset) != 0)
            || (type == kCellLongint && CellLong(&cell, kCellValueOffset) != 0)
            || (type == kCellInteger && CellWord(&cell, kCellValueOffset) != 0)
            || (type == kCellBoolean && cell.bytes[kCellValueOffset] != 0);
    }
    ReleaseValue(&cell, owned);
    return on;
}

double VFormObject::GetValueAsReal() const
{
    ValueCell cell;
    bool owned = false;
    double value = 0;
    if (GetValue(&cell, &owned)) {
        switch (CellType(&cell)) {
        case kCellReal: value = CellReal(&cell, kCellValueOffset); break;
        case kCellLongint: value = CellLong(&cell, kCellValueOffset); break;
        case kCellInteger: value = CellWord(&cell, kCellValueOffset); break;
        case kCellBoolean: value = cell.bytes[kCellValueOffset] != 0 ? 1 : 0; break;
        default: break;
        }
    }
    ReleaseValue(&cell, owned);
    return value;
}

bool VFormObject::GetDataSource(int16_t* table, int16_t* field) const
{
    *table = 0;
    *field = 0;
    const FormObject& o = *fDescription;
    if (o.kind != FormObjectKind::kField)
        return false;
    const uint8_t index = o.block.size() > size_t(kFieldObjectTable) ? o.block[kFieldObjectTable] : 0;
    *table = index == 0 ? fContext->TableNumber() : int16_t(index);
    if (o.block.size() >= size_t(kFieldObjectNumber) + 2)
        std::memcpy(field, o.block.data() + kFieldObjectNumber, 2);
    return true;
}

std::string VFormObject::GetFormatText() const
{
    return fDescription->title;
}

void VFormObject::SetFormatText(const std::string& text)
{
    FormObject& o = *fDescription;
    if (o.kind != FormObjectKind::kField && o.kind != FormObjectKind::kStaticText && o.kind != FormObjectKind::kActive
        && o.kind != FormObjectKind::kGroupBox)
        return;
    o.title = text.substr(0, 255);
    MarkDirty(/*force=*/false);
    Invalidate(/*force=*/false);
}

void VFormObject::SetDisplayFormat(const unsigned char* format)
{
    FormObject& o = *fDescription;
    if (o.kind != FormObjectKind::kField && o.kind != FormObjectKind::kActive)
        return;
    if (o.format.size() < size_t(kDisplayFormatBlockSize))
        o.format.assign(size_t(kDisplayFormatBlockSize), 0);
    o.format.resize(size_t(kDisplayFormatBlockSize));
    o.format.insert(o.format.end(), format, format + 1 + format[0]);
    o.hasFormat = true;
    MarkDirty(/*force=*/false);
    Invalidate(/*force=*/false);
}

bool VFormObject::UsesHighlightColor(VPainter& painter)
{
    if (fHighlightTest == 0)
        fHighlightTest = RectShowsBackgroundColor(painter, GetLocalRect()) ? 2 : 1;
    return fHighlightTest == 2;
}

void VFormObject::DrawPopupControl(VPainter& painter, uint8_t kind)
{
    const Rect rect = GetLocalRect();
    // The format "!" keeps a drop-down list or a combo box out of the
    // looks: its own box, as a pop-up's without a look.
    unsigned char format[256];
    GetDisplayFormat(format);
    const bool plain = kind != kDisplayPopup && format[0] == 1 && format[1] == '!';
    if (kind != kKindComboBox) {
        if (plain || !DrawThroughLooks(painter, kind == kDisplayPopup ? kKindDropDownList : kind))
            DrawPopupObject(painter, rect);
        return;
    }
    Rect area = ComboTextArea(*this);
    if (plain)
        area = DrawPopupObject(painter, rect);
    else
        DrawThroughLooks(painter, kind);
    DrawEdit(painter, area);
}

void VFormObject::DrawEdit(VPainter& painter, const Rect& area)
{
    // Being typed into, a combo box's text area shows the edit box.
    VFrameTextEdit* box = fContext->EditBoxOf(this);
    if (box == nullptr)
        return;
    unsigned char font[256];
    FontNameOf(fDescription->font, font);
    // Over the look's text: the area's own background first.
    painter.SetFillRGB(0xFF, 0xFF, 0xFF);
    painter.FillRectXYWH(area.left, area.top, int32_t(area.right) - area.left, int32_t(area.bottom) - area.top);
    DrawTextThroughEditFrame(painter, *box, font, &area);
}

void VFormObject::DrawFormTabControl(VPainter& painter)
{
    DrawThroughLooks(painter, kKindTabControl);
}

void VFormObject::DrawFormBevelButton(VPainter& painter, uint8_t kind)
{
    DrawThroughLooks(painter, kind);
}

void VFormObject::DrawFormButtonGrid(VPainter& painter)
{
    DrawThroughLooks(painter, kKindButtonGrid);
}

Rect VFormObject::DrawPopupObject(VPainter& painter, const Rect& rect)
{
    const FormObject& o = *fDescription;
    const Rect textArea = DrawPopupFrame(painter, rect);
    std::string text;
    GetComboElementText(&text);
    unsigned char font[256];
    FontNameOf(o.font, font);
    VFormDataRecord data;
    data.rect = textArea;
    data.fontName = font;
    data.fontSize = o.fontSize;
    data.face = o.style;
    DrawObjectValueText(painter, data, text.data(), int32_t(text.size()), kJustifyLeft);
    return textArea;
}

bool VFormObject::DrawThroughLooks(VPainter& painter, uint8_t lookKind)
{
    LookFacts look;
    FillLookFacts(lookKind, &look);
    // A bevel button's pictures come from its references.
    if (lookKind == kKindBevelButton || lookKind == kKindStickyBevel || lookKind == kKindStickyBevelOther)
        look.facts.owner = &BevelPictureSource();
    return CurrentFormControlLooks().DrawLookControl(painter, look.facts);
}

void VFormObject::FillBooleanFieldFacts(bool value, LookFacts* out) const
{
    const FormObject& o = *fDescription;
    out->rect = GetLocalRect();
    // The labels of the two buttons are the format's; without a ";" the
    // check box shows the object's title.
    unsigned char format[256];
    GetDisplayFormat(format);
    const bool pair = std::memchr(format + 1, ';', format[0]) != nullptr;
    unsigned char* title = out->title;
    if (pair) {
        std::memcpy(title, format, size_t(format[0]) + 1);
    } else {
        title[0] = uint8_t(std::min<size_t>(o.title.size(), 255));
        std::memcpy(title + 1, o.title.data(), title[0]);
    }
    VI_FormObjectFacts& facts = out->facts;
    facts.type = kFormObjectField;
    facts.booleanField = true;
    facts.bounds = &out->rect;
    facts.title = title;
    facts.fontId = o.font;
    facts.fontSize = o.fontSize;
    facts.fontStyle = o.style;
    facts.foreColorCode = -1;
    facts.backColorCode = -2;
    facts.disabled = GetBoundValue();
    facts.valueLong = value ? 1 : 0;
    facts.valueBool = value;
    // With the keyboard focus, its check box (or its chosen button) shows
    // the focus frame.
    facts.focused = fContext != nullptr && fContext->HasControlFocus(this);
}

void VFormObject::FillLookFacts(uint8_t lookKind, LookFacts* out) const
{
    const FormObject& o = *fDescription;
    out->rect = GetLocalRect();
    unsigned char* title = out->title;
    title[0] = uint8_t(std::min<size_t>(o.title.size(), 255));
    std::memcpy(title + 1, o.title.data(), title[0]);
    VI_FormObjectFacts& facts = out->facts;
    facts.type = kFormObjectActive;
    facts.subtype = lookKind;
    facts.bounds = &out->rect;
    facts.title = title;
    facts.fontId = o.font;
    facts.fontSize = o.fontSize;
    facts.fontStyle = o.style;
    facts.foreColorCode = -1;
    facts.backColorCode = -2;
    // A control with the keyboard focus shows its focus frame.
    facts.focused = fContext != nullptr && fContext->HasControlFocus(this);
    facts.disabled = GetBoundValue();
    // The value: a number for gauges, tabs and bevel buttons, the text
    // shown for the pop-ups.
    ValueCell cell;
    bool owned = false;
    if (GetValue(&cell, &owned)) {
        const uint8_t type = CellType(&cell);
        if (type == kCellReal) {
            facts.valueReal = CellReal(&cell, kCellValueOffset);
            facts.valueIsReal = true;
            facts.valueLong = int32_t(std::clamp(facts.valueReal, -2147483648.0, 2147483647.0));
        } else if (type == kCellLongint) {
            facts.valueLong = CellLong(&cell, kCellValueOffset);
        } else if (type == kCellInteger) {
            facts.valueLong = CellWord(&cell, kCellValueOffset);
        } else if (type == kCellBoolean) {
            facts.valueLong = cell.bytes[kCellValueOffset];
        }
        if (!facts.valueIsReal)
            facts.valueReal = facts.valueLong;
        facts.valueBool = facts.valueLong != 0;
    }
    ReleaseValue(&cell, owned);
    unsigned char* choice = out->choice;
    if (lookKind == kKindDropDownList || lookKind == kKindHierarchicalPopup || lookKind == kKindComboBox
        || lookKind == kKindPopupAsCombo) {
        std::string text;
        if (GetComboElementText(&text) && !text.empty()) {
            choice[0] = uint8_t(std::min<size_t>(text.size(), 255));
            std::memcpy(choice + 1, text.data(), choice[0]);
            facts.choiceText = choice;
        }
    }
    if (lookKind == kKindTabControl) {
        // The tabs: the elements of the array the object shows, its current
        // element the chosen tab; for any other value the title's items
        // between the parameter separators, the value the chosen tab
        // (counted from 1).
        std::vector<std::string> labels;
        int32_t chosen = facts.valueLong;
        ValueCell array;
        bool arrayOwned = false;
        hier::HListRecord* list = nullptr;
        if (IsTabLabelArray(*this, &array, &arrayOwned)) {
            const int32_t last = std::min<int32_t>(ArrayLastIndex(&array), 255);
            for (int32_t i = 1; i <= last; ++i) {
                unsigned char element[256] = {};
                ValueToText(&array, i, element, int16_t(sizeof element), 0);
                labels.push_back(PascalText(element));
            }
            chosen = CellWord(&array, kCellArrayCurrentOffset);
        } else if ((list = TabListOfObject(*this)) != nullptr) {
            // A hierarchical list: a tab for each item of its top level,
            // the selected one chosen.
            (void)hier::HListUpdateIfDirty(list);   // an up-to-date list needs nothing
            const hier::HListItem* selected = hier::HListGetSelectedItem(list);
            chosen = 0;
            for (const hier::HListItem* item = list->firstItem; item != nullptr && labels.size() < 255;
                 item = item->next) {
                labels.push_back(PascalText(item->text));
                if (item == selected)
                    chosen = int32_t(labels.size());
            }
        } else {
            const char separator = char(ParameterSeparator());
            size_t start = 0;
            while (start <= o.title.size() && !o.title.empty()) {
                const size_t end = o.title.find(separator, start);
                labels.push_back(o.title.substr(start, end == std::string::npos ? std::string::npos : end - start));
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
        }
        ReleaseValue(&array, arrayOwned);
        // Each tab's enabled state: the Boolean array named as the
        // object's variable with "_" after it, element n for tab n; a tab
        // beyond its size, or without such an array, is enabled.
        std::vector<bool> enabled(labels.size(), true);
        if (ValueCell flags; GetTabStateArray(*this, &flags))
            for (size_t i = 0; i < enabled.size(); ++i)
                enabled[i] = IsTabEnabled(&flags, int32_t(i + 1));
        auto tabs = std::make_unique<VI_TabInfoBlock>(int16_t(std::min<size_t>(labels.size(), 255)));
        for (size_t i = 0; i < labels.size() && i < 255; ++i) {
            unsigned char label[256];
            label[0] = uint8_t(std::min<size_t>(labels[i].size(), 255));
            std::memcpy(label + 1, labels[i].data(), label[0]);
            tabs->SetTab(int32_t(i), label, false, enabled[i]);
        }
        if (chosen >= 1 && size_t(chosen) <= labels.size()) {
            tabs->selected = int16_t(chosen - 1);
            tabs->GetTab(-1)->marked = 1;
        }
        // The row scrolled by its arrows starts where it was left.
        tabs->firstVisible = int16_t(std::clamp<int32_t>(fFirstTab, 0, std::max<int32_t>(tabs->tabCount - 1, 0)));
        facts.tabs = tabs.release();   // the description owns it
    }
}

