// Subforms: the list context of a subtable field's subrecords and the
// subform object that shows it.
#include "forms/runtime/Subform.h"

#include "forms/runtime/SubrecordEntry.h"

#include "db/TableContext.h"
#include "db/TableState.h"

#include "structure/FormObjects.h"
#include "structure/OpenStructure.h"

#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VShape.h"
#include "framework/util/TextCompare.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/StructureFormat.h"
#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTime.h"

#include <algorithm>
#include <cstring>

namespace {

// The standard actions a double click on a subform may carry.
constexpr uint8_t kSubformActionModify = 12;
constexpr uint8_t kSubformActionDelete = 13;
constexpr uint8_t kSubformActionAdd = 14;
// The keys a subform's rows take (the toolbox key characters).
constexpr uint8_t kKeyHome = 1;
constexpr uint8_t kKeyEnd = 4;
constexpr uint8_t kKeyPageUp = 11;
constexpr uint8_t kKeyPageDown = 12;
constexpr uint8_t kKeyUp = 30;
constexpr uint8_t kKeyDown = 31;

int16_t Clamp16(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, -32768, 32767));
}

bool IsEmptyRect(const Rect& r)
{
    return r.bottom <= r.top || r.right <= r.left;
}

Rect IntersectRects(const Rect& a, const Rect& b)
{
    return Rect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
        std::min(a.right, b.right)};
}

bool PointInRect(Point p, const Rect& r)
{
    return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

int16_t Load16(const uint8_t* p)
{
    int16_t v = 0;
    std::memcpy(&v, p, 2);
    return v;
}

// The subtable definition a subform of the context shows (null when the
// field is no subtable field of the context's table).
const VTableDef* SubtableOf(int16_t table, int16_t field)
{
    VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return nullptr;
    const VTableDef* definition = structure->TableDef(table);
    if (!definition->IsValidField(field) || definition->FieldType(field) != kFieldSubtable)
        return nullptr;
    return definition->Subtable(field);
}

} // namespace

bool ReadSubformSettings(const FormObject& description, SubformSettings* out)
{
    *out = SubformSettings{};
    if (description.kind != FormObjectKind::kSubform || description.block.size() < size_t(kSubformBlockSize))
        return false;
    const uint8_t* block = description.block.data();
    out->tableRef = Load16(block + kSubformTableRef);
    out->options = uint16_t(Load16(block + kSubformOptions));
    out->highlightMode = Load16(block + kSubformHighlight);
    out->border = Load16(block + kSubformBorder);
    out->doubleClickAction = block[kSubformDoubleClick];
    out->emptyDoubleClickAction = block[kSubformEmptyDoubleClick];
    // The name's length byte may claim more than the block holds.
    const uint8_t length = std::min<uint8_t>(block[kSubformName], uint8_t(kSubformBlockSize - kSubformName - 1));
    out->formName[0] = length;
    std::memcpy(out->formName + 1, block + kSubformName + 1, length);
    return true;
}

// --- the list context ---

sousrec::sousrec(VFormContext* enclosing, VFormObject_Subform* object, int16_t table, int16_t field,
    const SubformSettings& settings)
    : VFormContext(table, enclosing), fObject(object), fSettings(settings)
{
    ShowSubtable(field);
    if (const VTableDef* subtable = SubtableOf(table, field))
        fTableContext = MakeTableContext(subtable);
}

sousrec::~sousrec()
{
    if (fTableContext != nullptr)
        fTableContext->Release();
}

bool sousrec::LoadListForm()
{
    const VTableDef* subtable = SubtableOf(TableNumber(), SubtableField());
    const VFormList* list = subtable != nullptr ? subtable->Forms() : nullptr;
    if (list == nullptr || list->CountForms() < 1)
        return false;
    int16_t position = 1;
    if (fSettings.formName[0] != 0)
        for (int16_t i = 1; i <= list->CountForms(); ++i) {
            unsigned char name[32] = {};
            list->FormName(i, name);
            if (CompareNameOrRef(name, fSettings.formName) == 0) {
                position = i;
                break;
            }
        }
    const uint8_t* entry = list->EntryAt(position);
    if (entry == nullptr)
        return false;
    // Footer, header, detail and break; the footer comes up to the break
    // line: a subform has no footer area.
    int16_t footer = Load16(entry + kFormEntryListLines);
    int16_t header = Load16(entry + kFormEntryListLines + 2);
    int16_t detail = Load16(entry + kFormEntryListLines + 4);
    int16_t breakLine = Load16(entry + kFormEntryListLines + 6);
    return LoadForm(position) && ApplyListLines(footer, header, detail, breakLine);
}

bool sousrec::ApplyListLines(int16_t footer, int16_t header, int16_t detail, int16_t breakLine)
{
    ClampRange(&footer, &header, &detail, &breakLine);
    if (detail <= header)
        return false;
    fHeader = header;
    fDetail = detail;
    if (const FieldContextEntry* field = FieldEntry()) {
        fStamp = field->subrecordStamp;
        fChanges = field->subrecordChanges;
    }
    if (fTableContext != nullptr)
        fHighlighted = fTableContext->GetCurrentPosition();
    return true;
}

FieldContextEntry* sousrec::FieldEntry() const
{
    TableState* state = GetTableState(TableNumber());
    FieldContextBlock* block = state != nullptr && state->definition != nullptr ? TableContextOfDef(state->definition)
                                                                                : nullptr;
    return block != nullptr ? block->Entry(SubtableField()) : nullptr;
}

int32_t sousrec::RowCount() const
{
    return fTableContext != nullptr ? fTableContext->GetRecordCount() : 0;
}

RecordBuffer* sousrec::SubrecordAt(int32_t row) const
{
    TableState* state = GetTableState(TableNumber());
    if (row < 0 || state == nullptr || state->definition == nullptr || state->loaded == 0 || state->record == nullptr)
        return nullptr;
    RecordBuffer* node = GetSubselection(state->definition, state->record, SubtableField());
    for (int32_t i = 0; i < row && node != nullptr; ++i)
        node = node->nextInSubselection;
    return node;
}

int32_t sousrec::RowHeight() const
{
    return std::max<int32_t>(1, int32_t(fDetail) - fHeader);
}

Rect sousrec::RowsRect() const
{
    const Rect content = GetContentRect(false);
    const int32_t top = std::min<int32_t>(int32_t(content.top) + fHeader, content.bottom);
    return Rect{Clamp16(top), content.left, content.bottom, content.right};
}

int32_t sousrec::PageRows() const
{
    const Rect rows = RowsRect();
    return std::max<int32_t>(1, (int32_t(rows.bottom) - rows.top) / RowHeight());
}

void sousrec::ScrollToRow(int32_t row)
{
    row = std::clamp(row, 0, std::max(0, RowCount() - PageRows()));
    if (row == fTopRow)
        return;
    fTopRow = row;
    InvalRect(GetContentRect(false));
}

void sousrec::SelectRow(int32_t row)
{
    const int32_t count = RowCount();
    // The rows may have changed: the first row shown stays within them.
    fTopRow = std::clamp(fTopRow, 0, std::max(0, count - PageRows()));
    if (row >= count)
        row = count - 1;
    if (row < 0) {
        fHighlighted = -1;
    } else {
        fHighlighted = row;
        if (fTableContext != nullptr)
            fTableContext->SetCurrentPosition(row);
        if (row < fTopRow)
            ScrollToRow(row);
        else if (row >= fTopRow + PageRows())
            ScrollToRow(row - PageRows() + 1);
    }
    if (const FieldContextEntry* field = FieldEntry()) {
        fStamp = field->subrecordStamp;
        fChanges = field->subrecordChanges;
    }
    InvalRect(GetContentRect(false));
}

int32_t sousrec::RowAt(Point point) const
{
    const Rect rows = RowsRect();
    if (!PointInRect(point, rows))
        return -1;
    const int32_t row = fTopRow + (int32_t(point.v) - rows.top) / RowHeight();
    return row < RowCount() ? row : -1;
}

bool sousrec::SyncWithField()
{
    const FieldContextEntry* field = FieldEntry();
    if (field == nullptr || (field->subrecordStamp == fStamp && field->subrecordChanges == fChanges))
        return false;
    fStamp = field->subrecordStamp;
    fChanges = field->subrecordChanges;
    // The field's current subrecord is the highlighted row.
    fHighlighted = fTableContext != nullptr ? fTableContext->GetCurrentPosition() : -1;
    const int32_t count = RowCount();
    fTopRow = std::clamp(fTopRow, 0, std::max(0, count - PageRows()));
    if (fHighlighted >= 0 && fHighlighted < fTopRow)
        fTopRow = fHighlighted;
    else if (fHighlighted >= fTopRow + PageRows())
        fTopRow = fHighlighted - PageRows() + 1;
    InvalRect(GetContentRect(false));
    return true;
}

void sousrec::Reload()
{
    fTopRow = 0;
    fHighlighted = fTableContext != nullptr ? fTableContext->GetCurrentPosition() : -1;
    if (const FieldContextEntry* field = FieldEntry()) {
        fStamp = field->subrecordStamp;
        fChanges = field->subrecordChanges;
    }
    if (fHighlighted >= PageRows())
        fTopRow = fHighlighted - PageRows() + 1;
    InvalRect(GetContentRect(false));
}

void sousrec::PlaceOn(const Rect& rect)
{
    SetAreaOrigin(rect.left, rect.top);
    SetAreaWidth(int16_t(std::max<int32_t>(0, int32_t(rect.right) - rect.left)));
    SetAreaHeight(int16_t(std::max<int32_t>(0, int32_t(rect.bottom) - rect.top)));
}

Rect sousrec::FormToLocal(const Rect& rect) const
{
    const Rect content = GetContentRect(false);
    const int32_t dh = content.left;
    int32_t dv = content.top;
    if (rect.top >= fHeader && rect.bottom <= fDetail) {
        // A row object sits on the row being drawn, else on the
        // highlighted row, else on the first in view.
        const int32_t row = fDrawRow >= 0 ? fDrawRow : (fHighlighted >= 0 ? fHighlighted : fTopRow);
        dv = int32_t(content.top) + (row - fTopRow) * RowHeight();
    }
    return Rect{Clamp16(rect.top + dv), Clamp16(rect.left + dh), Clamp16(rect.bottom + dv), Clamp16(rect.right + dh)};
}

void sousrec::DrawArea(const Rect* rect)
{
    // The enclosing form draws the subform with its own objects.
    if (Enclosing() == nullptr)
        return;
    const Rect content = GetContentRect(false);
    const Rect area = rect != nullptr ? IntersectRects(*rect, content) : content;
    if (!IsEmptyRect(area))
        Enclosing()->DrawArea(&area);
}

void sousrec::DrawBand(VPainter& painter, const Rect& area, bool rowBand)
{
    if (IsEmptyRect(area))
        return;
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(area.left, area.top, int32_t(area.right) - area.left, int32_t(area.bottom) - area.top),
        /*intersect=*/true);
    for (FormObject* o = CurrentChain(); o != nullptr; o = o->next) {
        VFormObject* object = ObjectOf(o);
        if (object == nullptr || object->IsHidden())
            continue;
        const bool inRow = o->bounds.top >= fHeader && o->bounds.bottom <= fDetail;
        // What lies below the row band is a footer the subform does not show.
        if (inRow != rowBand || (!inRow && o->bounds.top >= fDetail))
            continue;
        if (!ObjectIntersectsRect(area, object->GetBounds(), uint8_t(o->kind)))
            continue;
        object->DrawObject(painter, 1);
    }
}

void sousrec::DrawSubform(VPainter& painter)
{
    const Rect content = GetContentRect(false);
    if (IsEmptyRect(content))
        return;
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(content.left, content.top, int32_t(content.right) - content.left,
                           int32_t(content.bottom) - content.top),
        /*intersect=*/true);
    DrawBackground(painter, content);
    const Rect rows = RowsRect();
    DrawBand(painter, Rect{content.top, content.left, rows.top, content.right}, /*rowBand=*/false);
    // Each row shows its subrecord as the field's current one; the current
    // one comes back afterwards.
    FieldContextEntry* field = FieldEntry();
    if (field != nullptr) {
        RecordBuffer* const kept = field->currentSubrecord;
        const int32_t last = std::min(RowCount(), fTopRow + PageRows() + 1);
        RecordBuffer* node = SubrecordAt(fTopRow);
        for (int32_t row = fTopRow; row < last && node != nullptr; ++row, node = node->nextInSubselection) {
            const int32_t top = int32_t(rows.top) + (row - fTopRow) * RowHeight();
            const Rect rowRect = IntersectRects(Rect{Clamp16(top), rows.left, Clamp16(top + RowHeight()), rows.right},
                rows);
            if (IsEmptyRect(rowRect))
                continue;
            field->currentSubrecord = node;
            fDrawRow = row;
            DrawBand(painter, rowRect, /*rowBand=*/true);
            fDrawRow = -1;
            if (row == fHighlighted)
                painter.InvertRect(VShape(rowRect.left, rowRect.top, int32_t(rowRect.right) - rowRect.left,
                    int32_t(rowRect.bottom) - rowRect.top));
        }
        field->currentSubrecord = kept;
    }
    if (fSettings.border != 0) {
        painter.SetLineRGB(0, 0, 0);
        painter.SetLineSize(1);
        painter.FrameRectXYWH(content.left, content.top, int32_t(content.right) - content.left,
            int32_t(content.bottom) - content.top);
    }
}

std::unique_ptr<sousrec> CreateSubformContext(VFormContext* enclosing, VFormObject_Subform* object)
{
    SubformSettings settings;
    if (enclosing == nullptr || object == nullptr || !ReadSubformSettings(*object->Description(), &settings))
        return nullptr;
    // A related table's selection is not shown; a subform inside a
    // subform's form shows nothing.
    if (settings.tableRef <= 0 || enclosing->SubtableField() != 0 || dynamic_cast<sousrec*>(enclosing) != nullptr)
        return nullptr;
    if (SubtableOf(enclosing->TableNumber(), settings.tableRef) == nullptr)
        return nullptr;
    auto context = std::make_unique<sousrec>(enclosing, object, enclosing->TableNumber(), settings.tableRef, settings);
    if (context->TableContext() == nullptr || !context->LoadListForm())
        return nullptr;
    return context;
}

// --- the subform object ---

VFormObject_Subform::VFormObject_Subform(VFormContext* context, FormObject* description, int32_t page)
    : VFormObject(context, description, page)
{
}

VFormObject_Subform::~VFormObject_Subform() = default;

sousrec* VFormObject_Subform::List()
{
    if (!fTried) {
        fTried = true;
        fList = CreateSubformContext(Context(), this);
        if (fList != nullptr)
            fList->PlaceOn(GetLocalRect());
    }
    return fList.get();
}

Rect VFormObject_Subform::GetBounds() const
{
    return GetLocalRect();
}

bool VFormObject_Subform::HitTest(Point point) const
{
    return PointInRect(point, GetLocalRect());
}

void VFormObject_Subform::OnMoved(const Rect& oldRect, const Rect& newRect)
{
    (void)oldRect;
    if (fList != nullptr)
        fList->PlaceOn(newRect);
}

bool VFormObject_Subform::UpdateDisplay(bool)
{
    if (sousrec* list = List()) {
        list->PlaceOn(GetLocalRect());
        (void)list->SyncWithField();
    }
    return false;
}

void VFormObject_Subform::DrawObject(VPainter& painter, int32_t)
{
    sousrec* list = List();
    if (list == nullptr)
        return;
    list->PlaceOn(GetLocalRect());
    (void)list->SyncWithField();
    list->DrawSubform(painter);
}

void VFormObject_Subform::PrepareForRecord()
{
    fLastClickRow = -1;
    if (fList != nullptr) {
        fList->PlaceOn(GetLocalRect());
        fList->Reload();
    }
}

bool VFormObject_Subform::HandleWheel(int32_t notches)
{
    sousrec* list = List();
    if (list == nullptr)
        return false;
    list->PlaceOn(GetLocalRect());
    list->ScrollToRow(list->TopRow() - notches);
    return true;
}

bool VFormObject_Subform::HandleKey(uint8_t character)
{
    sousrec* list = List();
    if (list == nullptr || !CanEnter())
        return false;
    list->PlaceOn(GetLocalRect());
    const int32_t count = list->RowCount();
    const int32_t row = list->HighlightedRow();
    int32_t target = row;
    switch (character) {
    case kKeyUp:
        target = row < 0 ? 0 : row - 1;
        break;
    case kKeyDown:
        target = row + 1;
        break;
    case kKeyPageUp:
        target = std::max(0, row - list->PageRows());
        break;
    case kKeyPageDown:
        target = row + list->PageRows();
        break;
    case kKeyHome:
        target = 0;
        break;
    case kKeyEnd:
        target = count - 1;
        break;
    default:
        return false;
    }
    if (count > 0)
        list->SelectRow(std::clamp(target, 0, count - 1));
    return true;
}

bool VFormObject_Subform::CanEnter() const
{
    return fList != nullptr && (fList->Settings().options & kSubformEnterable) != 0;
}

bool VFormObject_Subform::HandleClick(Point point, bool modificationAllowed)
{
    sousrec* list = List();
    if (list == nullptr || !CanEnter())
        return false;
    list->PlaceOn(GetLocalRect());
    (void)list->SyncWithField();
    const int32_t row = list->RowAt(point);
    const uint32_t now = TbTickCount();
    const bool twice = row == fLastClickRow && now - fLastClickTicks <= TbGetDoubleClickTime();
    fLastClickRow = twice ? -2 : row;
    fLastClickTicks = now;
    if (row >= 0)
        list->SelectRow(row);
    if (!twice || !modificationAllowed)
        return true;
    // A double click performs the action the subform gives it: on a row,
    // or on the empty area below the rows.
    const uint8_t action =
        row >= 0 ? list->Settings().doubleClickAction : list->Settings().emptyDoubleClickAction;
    switch (action) {
    case kSubformActionModify:
        (void)ModifyHighlighted();
        break;
    case kSubformActionDelete:
        (void)DeleteHighlighted();
        break;
    case kSubformActionAdd:
        (void)AddSubrecord();
        break;
    default:
        break;
    }
    return true;
}

bool VFormObject_Subform::AddSubrecord()
{
    sousrec* list = List();
    if (list == nullptr)
        return false;
    bool accepted = false;
    if (RunSubrecordForm(list->TableNumber(), list->SubtableField(), nullptr, /*newSubrecord=*/true, &accepted) != 0)
        return false;
    (void)list->SyncWithField();
    Invalidate(false);
    return accepted;
}

bool VFormObject_Subform::ModifyHighlighted()
{
    sousrec* list = List();
    if (list == nullptr || list->HighlightedRow() < 0)
        return false;
    list->SelectRow(list->HighlightedRow());
    bool accepted = false;
    if (RunSubrecordForm(list->TableNumber(), list->SubtableField(), nullptr, /*newSubrecord=*/false, &accepted) != 0)
        return false;
    (void)list->SyncWithField();
    Invalidate(false);
    return accepted;
}

bool VFormObject_Subform::DeleteHighlighted()
{
    sousrec* list = List();
    if (list == nullptr || list->HighlightedRow() < 0 || list->TableContext() == nullptr)
        return false;
    (void)list->TableContext()->DeleteAt(list->HighlightedRow(), 0);
    list->SelectRow(-1);
    (void)list->SyncWithField();
    Invalidate(false);
    return true;
}

std::unique_ptr<VFormObject> NewSubformObject(VFormContext* context, FormObject* description, int32_t page)
{
    return std::make_unique<VFormObject_Subform>(context, description, page);
}
