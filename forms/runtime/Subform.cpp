// Subforms: the list context of a subtable field's subrecords and the
// subform object that shows it.
#include "forms/runtime/Subform.h"

#include "forms/runtime/EntryChecks.h"
#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormLayout.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/ListFormContext.h"
#include "forms/runtime/SubrecordEntry.h"

#include "language/runtime/LanguageErrors.h"

#include "db/DatabaseClientHooks.h"
#include "db/Prefetcher.h"
#include "db/RecordRequests.h"
#include "db/RecordSave.h"
#include "db/SelectionCache.h"
#include "db/TableContext.h"
#include "db/TableState.h"

#include "structure/FormObjects.h"
#include "structure/OpenStructure.h"
#include "structure/StructureWalkers.h"

#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VInputFilter.h"
#include "framework/core/TextCompare.h"
#include "framework/core/VText.h"
#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VShape.h"
#include "framework/ui/VKeySwitch.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/StructureFormat.h"
#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTime.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The standard actions a double click on a subform may carry.
constexpr uint8_t kSubformActionModify = 12;
constexpr uint8_t kSubformActionDelete = 13;
constexpr uint8_t kSubformActionAdd = 14;
constexpr uint8_t kSubformActionAddInPlace = 33;
// The keys a subform's rows take (the toolbox key characters).
constexpr uint8_t kKeyHome = 1;
constexpr uint8_t kKeyEnd = 4;
constexpr uint8_t kKeyPageUp = 11;
constexpr uint8_t kKeyPageDown = 12;
constexpr uint8_t kKeyUp = 30;
constexpr uint8_t kKeyDown = 31;
constexpr uint8_t kKeyEnter = 3;
constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyTab = 9;
constexpr uint8_t kKeyReturn = 13;
constexpr uint8_t kKeyEscape = 27;
constexpr uint8_t kKeyLeft = 28;
constexpr uint8_t kKeyDelete = 127;

// A subform highlights one row at a time.
constexpr int32_t kHighlightedRowsAtMost = 1;
// The questions before rows are deleted: for one row, and for several.
constexpr int16_t kDeletionQuestionsList = 27;
constexpr int16_t kDeleteOneQuestion = 11;
constexpr int16_t kDeleteSeveralQuestion = 10;
const char* const kDeleteOneDefault = "Do you want to delete this record?";
const char* const kDeleteSeveralDefault = "Do you want to delete the selected records?";

// The question's text; a "^0" in the one for several rows is their count.
std::string RowsDeletionQuestion(int32_t count)
{
    unsigned char text[256] = {};
    TbGetIndString(text, kDeletionQuestionsList, count > 1 ? kDeleteSeveralQuestion : kDeleteOneQuestion);
    std::string question = text[0] != 0 ? std::string(reinterpret_cast<const char*>(text + 1), text[0])
                                        : std::string(count > 1 ? kDeleteSeveralDefault : kDeleteOneDefault);
    if (const size_t at = question.find("^0"); at != std::string::npos)
        question.replace(at, 2, std::to_string(count));
    return question;
}

int16_t Clamp16(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, -32768, 32767));
}

Rect IntersectRects(const Rect& a, const Rect& b)
{
    return Rect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
        std::min(a.right, b.right)};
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

// The first field of the related table that relates to the table (0:
// none); a relation through a subtable, or of a text, picture or BLOB
// field, does not count.
int16_t LinkFieldOf(int16_t related, int16_t table)
{
    VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(related) || !structure->IsValidTable(table))
        return 0;
    const VTableDef* definition = structure->TableDef(related);
    const VTableDef* one = structure->TableDef(table);
    for (int16_t f = 1; f <= definition->CountFields(); ++f) {
        if (definition->RelatedTable(f) != table || definition->RelationDepth(f) != 0)
            continue;
        const uint8_t type = definition->FieldType(f);
        const int16_t target = definition->RelatedField(f);
        if (type == kFieldSubtable || type == kFieldText || type == kFieldPicture || type == kFieldBlob
            || !one->IsValidField(target) || one->FieldType(target) != type)
            continue;
        return f;
    }
    return 0;
}

// Where a form's entry in its table's list of forms keeps the access group
// of the users who may use it.
constexpr int32_t kFormEntryGroup = 50;

// Whether the current user belongs to the table's access group of that kind
// (a table without access settings, or group 0: everyone).
bool UserInTableGroup(int16_t table, int16_t TableDirectoryEntry::*group)
{
    const VStructure* structure = OpenStructure();
    const TableDirectoryEntry* entry = structure != nullptr ? structure->DirectoryEntry(table) : nullptr;
    return entry == nullptr || DbIsUserInGroup(entry->*group);
}

// Whether the current user may use the form of the entry (its access group;
// no entry: the caller finds no form).
bool UserMayUseForm(const uint8_t* entry)
{
    return entry == nullptr || DbIsUserInGroup(Load16(entry + kFormEntryGroup));
}

// The related table's list form: its chosen list form, else its first form
// with a row band (0: none).
int16_t RelatedListForm(int16_t table, const unsigned char* name)
{
    VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return 0;
    const VFormList* list = structure->TableDef(table)->Forms();
    if (list == nullptr)
        return 0;
    if (name[0] != 0) {
        for (int16_t i = 1; i <= list->CountForms(); ++i) {
            unsigned char formName[32] = {};
            list->FormName(i, formName);
            if (CompareNameOrRef(formName, name) == 0)
                return i;
        }
    }
    if (const TableState* state = GetTableState(table); state != nullptr && state->outputForm.IndexInList() > 0
        && state->outputForm.IndexInList() <= list->CountForms())
        return state->outputForm.IndexInList();
    // No list form chosen yet: the process's default is the first form that
    // can show rows (one without a row band would list nothing).
    for (int16_t i = 1; i <= list->CountForms(); ++i) {
        const uint8_t* entry = list->EntryAt(i);
        if (entry != nullptr && Load16(entry + kFormEntryListLines + 4) > Load16(entry + kFormEntryListLines + 2))
            return i;
    }
    return 0;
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
    : VFormContext(table, enclosing), VFormListContext(table), fObject(object), fSettings(settings)
{
    ShowSubtable(field);
    if (const VTableDef* subtable = SubtableOf(table, field))
        fTableContext = MakeTableContext(subtable);
}

sousrec::sousrec(VFormContext* enclosing, VFormObject_Subform* object, int16_t relatedTable, int16_t linkField,
    const SubformSettings& settings, bool related)
    : VFormContext(relatedTable, enclosing), VFormListContext(relatedTable), fObject(object), fSettings(settings),
      fRelated(related),
      fLinkField(linkField)
{
}

sousrec::~sousrec()
{
    if (fTableContext != nullptr)
        fTableContext->Release();
}

bool sousrec::LoadListForm()
{
    if (fRelated) {
        const int16_t position = RelatedListForm(TableNumber(), fSettings.formName);
        const VStructure* structure = OpenStructure();
        const VFormList* forms = position > 0 ? structure->TableDef(TableNumber())->Forms() : nullptr;
        const uint8_t* entry = forms != nullptr ? forms->EntryAt(position) : nullptr;
        if (entry == nullptr || !UserMayUseForm(entry))
            return false;
        SetHighlightStyle(FormEntryHighlightStyle(entry));
        return LoadForm(position)
            && ApplyListLines(Load16(entry + kFormEntryListLines), Load16(entry + kFormEntryListLines + 2),
                Load16(entry + kFormEntryListLines + 4), Load16(entry + kFormEntryListLines + 6));
    }
    const VTableDef* subtable = SubtableOf(TableNumber(), SubtableField());
    const VFormList* list = subtable != nullptr ? subtable->Forms() : nullptr;
    if (list == nullptr || list->CountForms() < 1)
        return false;
    // No command chooses a list form for a subtable, so the process keeps
    // none: without a name (or with one no form has) the first form.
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
    if (entry == nullptr || !UserMayUseForm(entry))
        return false;
    SetHighlightStyle(FormEntryHighlightStyle(entry));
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
    // No footer: it comes up to the break line.
    fBreak = breakLine;
    if (fRelated) {
        NoteSelection();
        return true;
    }
    if (const FieldContextEntry* field = FieldEntry()) {
        fStamp = field->subrecordStamp;
        fChanges = field->subrecordChanges;
    }
    if (fTableContext != nullptr)
        fHighlighted = fTableContext->GetCurrentPosition();
    return true;
}

void sousrec::NoteSelection()
{
    if (const TableState* state = GetTableState(TableNumber())) {
        fStamp = state->selectionStamp;
        fChanges = state->selectionSize;
    }
}

bool sousrec::RelatedValue(FieldValue* value) const
{
    const VFormContext* enclosing = Enclosing();
    TableState* one = enclosing != nullptr ? GetTableState(enclosing->TableNumber()) : nullptr;
    const TableState* many = GetTableState(TableNumber());
    if (!fRelated || one == nullptr || many == nullptr || one->loaded == 0 || one->record == nullptr)
        return false;
    const int16_t target = many->definition->RelatedField(fLinkField);
    GetRecordFieldValue(one->definition, one->record, target, value);
    // An empty key relates to nothing (a record being entered has none yet).
    switch (one->definition->FieldType(target)) {
    case kFieldAlpha:
        return value->alpha[0] != 0;
    default:
        return true;
    }
}

void sousrec::RelateToEnclosing()
{
    const int16_t table = TableNumber();
    TableState* many = GetTableState(table);
    if (!fRelated || many == nullptr)
        return;
    UnloadCurrentRecord(table);
    FieldValue value;
    if (!RelatedValue(&value)) {
        TruncateSelection(table, 0);
        many->selectionPosition = -1;
    } else {
        ClearQueryLines(table);
        AddQueryLine(table, table, fLinkField, kQueryIsEqual, &value, kQueryFirstLine,
            many->definition->FieldType(fLinkField));
        // The query reports its own error and leaves an empty selection.
        (void)RunQuery(table, 0);
        UnloadCurrentRecord(table);
    }
    ++many->selectionStamp;
}

int32_t sousrec::RecordAtRow(int32_t row) const
{
    if (!fRelated || row < 0 || row >= RowCount())
        return -1;
    return GetSelectedRecordNumber(row, TableNumber());
}

void sousrec::SelectRecord(int32_t record)
{
    int32_t row = -1;
    for (int32_t r = 0; record >= 0 && r < RowCount(); ++r)
        if (GetSelectedRecordNumber(r, TableNumber()) == record) {
            row = r;
            break;
        }
    SelectRow(row);
}

FieldContextEntry* sousrec::FieldEntry() const
{
    if (fRelated)
        return nullptr;
    TableState* state = GetTableState(TableNumber());
    FieldContextBlock* block = state != nullptr && state->definition != nullptr ? TableContextOfDef(state->definition)
                                                                                : nullptr;
    return block != nullptr ? block->Entry(SubtableField()) : nullptr;
}

int32_t sousrec::RowCount() const
{
    if (fRelated) {
        const TableState* state = GetTableState(TableNumber());
        return state != nullptr ? std::max<int32_t>(0, state->selectionSize) : 0;
    }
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

Rect sousrec::GetRowsArea() const
{
    const Rect content = GetContentRect(false);
    const int32_t top = std::min<int32_t>(int32_t(content.top) + fHeader, content.bottom);
    const int32_t bottom = std::max<int32_t>(top, GetBreakArea().top);
    return Rect{Clamp16(top), content.left, Clamp16(bottom), content.right};
}

Rect sousrec::GetBreakArea() const
{
    const Rect content = GetContentRect(false);
    const int32_t height = int32_t(fBreak) - fDetail;
    const int32_t bottom = std::max<int32_t>(content.bottom, int32_t(content.top) + height);
    const int32_t top = std::max<int32_t>(bottom - height, content.top);
    return Rect{Clamp16(top), content.left, Clamp16(bottom), content.right};
}

Rect sousrec::GetFrameRect(bool horizontal, bool) const
{
    if (!horizontal)
        return GetRowsArea();
    Rect frame = GetContentRect(false);
    frame.bottom = GetBreakArea().bottom;
    return frame;
}

int32_t sousrec::PageRows() const
{
    const Rect rows = GetFrameRect(/*horizontal=*/false, /*vertical=*/true);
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
        if (fRelated)
            if (TableState* state = GetTableState(TableNumber()))
                state->selectionPosition = row;
        if (row < fTopRow)
            ScrollToRow(row);
        else if (row >= fTopRow + PageRows())
            ScrollToRow(row - PageRows() + 1);
    }
    if (const FieldContextEntry* field = FieldEntry()) {
        fStamp = field->subrecordStamp;
        fChanges = field->subrecordChanges;
    }
    if (fRelated)
        NoteSelection();
    InvalRect(GetFrameRect(/*horizontal=*/true, /*vertical=*/true));
}

int32_t sousrec::FindRowAt(Point point, bool, FormObject** object)
{
    // Every caller asks for the cell that takes typing (a click on a row):
    // the object answered is always the enterable one.
    if (object != nullptr)
        *object = nullptr;
    const Rect rows = GetRowsArea();
    if (!TbPtInRect(point, rows) || rows.bottom <= rows.top)
        return -1;
    const int32_t row = fTopRow + (int32_t(point.v) - rows.top) / RowHeight();
    if (row >= RowCount())
        return -1;
    if (object != nullptr)
        *object = CellAt(point, row);
    return row;
}

bool sousrec::PrepareForAction(int32_t code)
{
    return code != 1 || fObject == nullptr || fObject->EndListRowEditing(/*keep=*/true) || !fObject->IsEditingCell();
}

bool sousrec::SyncWithField()
{
    if (fRelated) {
        const TableState* state = GetTableState(TableNumber());
        if (state == nullptr || (state->selectionStamp == fStamp && state->selectionSize == fChanges))
            return false;
        NoteSelection();
        const int32_t count = RowCount();
        if (fHighlighted >= count)
            fHighlighted = -1;
        fTopRow = std::clamp(fTopRow, 0, std::max(0, count - PageRows()));
        InvalRect(GetContentRect(false));
        return true;
    }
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
    if (fRelated) {
        RelateToEnclosing();
        fHighlighted = -1;
        NoteSelection();
        InvalRect(GetContentRect(false));
        return;
    }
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

void sousrec::Resize(const Rect& oldRect, const Rect& newRect)
{
    const int32_t oldWidth = int32_t(oldRect.right) - oldRect.left;
    const int32_t oldHeight = int32_t(oldRect.bottom) - oldRect.top;
    const int32_t dh = int32_t(newRect.right) - newRect.left - oldWidth;
    const int32_t dv = int32_t(newRect.bottom) - newRect.top - oldHeight;
    if (dh != 0 || dv != 0)
        ResizeFormObjects(*this, oldWidth, oldHeight, dh, dv);
    PlaceOn(newRect);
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
    } else if (rect.top >= fDetail && rect.top < fBreak) {
        // The break band: its line lands on the break area's bottom.
        dv = int32_t(GetBreakArea().bottom) - fBreak;
    }
    return Rect{Clamp16(rect.top + dv), Clamp16(rect.left + dh), Clamp16(rect.bottom + dv), Clamp16(rect.right + dh)};
}

bool sousrec::IsRowMarked(int32_t row) const
{
    if (row < 0)
        row = fDrawRow;
    return row < 0 || row == fHighlighted;
}

bool sousrec::InRowBand(const FormObject* entry) const
{
    return entry->bounds.top >= fHeader && entry->bounds.bottom <= fDetail;
}

bool sousrec::IsRowCell(const FormObject* entry, int32_t mode, int32_t row) const
{
    if (entry->kind != FormObjectKind::kField || !InRowBand(entry))
        return false;
    const VFormObject* object = ObjectOf(entry);
    return object != nullptr && object->IsRowCellEnterable(mode, row);
}

FormObject* sousrec::CellAt(Point point, int32_t row)
{
    if (row < 0 || row >= RowCount())
        return nullptr;
    const int32_t kept = fDrawRow;
    fDrawRow = row;
    FormObject* found = nullptr;
    for (FormObject* o = CurrentChain(); o != nullptr && found == nullptr; o = o->next) {
        if (!IsRowCell(o, 1, row))
            continue;
        if (const VFormObject* object = ObjectOf(o); object != nullptr && TbPtInRect(point, object->GetLocalRect()))
            found = o;
    }
    fDrawRow = kept;
    return found;
}

FormObject* sousrec::NextCell(FormObject* entry, bool backwards) const
{
    FormObject* previous = nullptr;
    bool passed = entry == nullptr;
    for (FormObject* o = CurrentChain(); o != nullptr; o = o->next) {
        if (!IsRowCell(o, 2, fDrawRow))
            continue;
        if (o == entry) {
            if (backwards)
                return previous;
            passed = true;
            continue;
        }
        if (passed && !backwards)
            return o;
        previous = o;
    }
    return backwards && entry == nullptr ? previous : nullptr;
}

std::string sousrec::CellText(FormObject* entry, int32_t row)
{
    VFormObject* object = ObjectOf(entry);
    std::string text;
    int16_t alignment = 0;
    if (object == nullptr || row < 0)
        return text;
    if (!fRelated) {
        FieldContextEntry* field = FieldEntry();
        RecordBuffer* node = SubrecordAt(row);
        if (field == nullptr || node == nullptr)
            return text;
        RecordBuffer* const kept = field->currentSubrecord;
        field->currentSubrecord = node;
        (void)object->GetDisplayString(&text, &alignment);   // an undefined value shows nothing
        field->currentSubrecord = kept;
        return text;
    }
    return RecordRowCellText(*this, entry, row);
}

void sousrec::RunRowDisplayEvent()
{
    if (fDisplayErrorLatch)
        return;
    LastLanguageError = 0;
    for (FormObject* o = CurrentChain(); o != nullptr && LastLanguageError == 0; o = o->next)
        if (VFormObject* object = ObjectOf(o); object != nullptr && InRowBand(o))
            (void)object->RunObjectScript(kFormEventDisplayDetail);   // what it answers does not stop the others
    if (LastLanguageError == 0 && FormEventEnabled(FormRecord(), this, kFormEventDisplayDetail, nullptr))
        RunFormMethod(kFormEventDisplayDetail, -1, 0);
    if (LastLanguageError != 0 && LastLanguageError != kMethodAborted)
        fDisplayErrorLatch = true;
    LastLanguageError = 0;
}

void sousrec::AnnounceRowEntered(int32_t row)
{
    if (fRelated) {
        AnnounceRecordRowEntered(*this, row);
        return;
    }
    FieldContextEntry* field = FieldEntry();
    RecordBuffer* node = SubrecordAt(row);
    if (field == nullptr || node == nullptr)
        return;
    RecordBuffer* const kept = field->currentSubrecord;
    field->currentSubrecord = node;
    AnnounceListRecordChanged(*this);
    field->currentSubrecord = kept;
}

VFrameTextEdit* sousrec::EditBoxOf(const VFormObject* object) const
{
    return fObject != nullptr ? fObject->CellEditorFor(object, fDrawRow >= 0 ? fDrawRow : fHighlighted) : nullptr;
}

void sousrec::DrawArea(const Rect* rect)
{
    // The enclosing form draws the subform with its own objects.
    if (Enclosing() == nullptr)
        return;
    const Rect content = GetContentRect(false);
    const Rect area = rect != nullptr ? IntersectRects(*rect, content) : content;
    if (!TbEmptyRect(area))
        Enclosing()->DrawArea(&area);
}

void sousrec::DrawBand(VPainter& painter, const Rect& area, Band band)
{
    if (TbEmptyRect(area))
        return;
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(area.left, area.top, int32_t(area.right) - area.left, int32_t(area.bottom) - area.top),
        /*intersect=*/true);
    for (FormObject* o = CurrentChain(); o != nullptr; o = o->next) {
        VFormObject* object = ObjectOf(o);
        if (object == nullptr || object->IsHidden())
            continue;
        const int32_t top = o->bounds.top;
        const int32_t bottom = std::max<int32_t>(o->bounds.bottom, top + 1);   // a line at least a pixel thick
        const bool inRow = top >= fHeader && o->bounds.bottom <= fDetail;
        if (fStaticRowsOnly && inRow
            && (o->kind == FormObjectKind::kField || o->kind == FormObjectKind::kActive
                || o->kind == FormObjectKind::kSubform || o->kind == FormObjectKind::kListGrid))
            continue;
        // The header takes what starts above the detail line outside the
        // row band, the break band what has its top or its bottom in it;
        // what lies below the break line is a footer the subform does not
        // show.
        bool picked = (bottom > fDetail && bottom <= fBreak) || (top >= fDetail && top < fBreak);
        if (band == Band::kRow)
            picked = inRow && ShowsOnRow(*o, fDrawRow);
        else if (band == Band::kHeader)
            picked = !inRow && top < fDetail;
        if (!picked)
            continue;
        if (!ObjectIntersectsRect(area, object->GetBounds(), uint8_t(o->kind)))
            continue;
        object->DrawObject(painter, 1);
    }
}

void sousrec::DrawSubform(VPainter& painter)
{
    const Rect content = GetContentRect(false);
    if (TbEmptyRect(content))
        return;
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(content.left, content.top, int32_t(content.right) - content.left,
                           int32_t(content.bottom) - content.top),
        /*intersect=*/true);
    DrawBackground(painter, content);
    const Rect rows = GetRowsArea();
    DrawBand(painter, Rect{content.top, content.left, rows.top, content.right}, Band::kHeader);
    if (fRelated)
        DrawRelatedRows(painter, rows);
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
            if (TbEmptyRect(rowRect))
                continue;
            field->currentSubrecord = node;
            // The row typed into shows what is typed: its event would run
            // methods over the subrecord being changed.
            if (!(fObject->IsEditingCell() && row == fObject->CellRow()))
                RunRowDisplayEvent();
            DrawRow(painter, rowRect, row);
        }
        field->currentSubrecord = kept;
    }
    DrawBreakAndBorder(painter, content, rows, /*breakBand=*/true);
}

void sousrec::DrawBreakAndBorder(VPainter& painter, const Rect& content, const Rect& rows, bool breakBand)
{
    if (breakBand && fBreak > fDetail) {
        const Rect breakArea = GetBreakArea();
        DrawBand(painter, Rect{std::max(breakArea.top, rows.bottom), content.left, breakArea.bottom, content.right},
            Band::kBreak);
    }
    if (fSettings.border != 0) {
        painter.SetLineRGB(0, 0, 0);
        painter.SetLineSize(1);
        painter.FrameRectXYWH(content.left, content.top, int32_t(content.right) - content.left,
            int32_t(content.bottom) - content.top);
    }
}

int32_t sousrec::DrawPrintedRows(VPainter& painter, int32_t first, int32_t limit, bool emptyRows)
{
    const Rect content = GetContentRect(false);
    const int32_t count = RowCount();
    first = std::clamp(first, 0, count);
    if (TbEmptyRect(content))
        return first;
    const int32_t keptTop = fTopRow;
    const int32_t keptHighlight = fHighlighted;
    fTopRow = first;
    fHighlighted = -1;
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(content.left, content.top, int32_t(content.right) - content.left,
                           int32_t(content.bottom) - content.top),
        /*intersect=*/true);
    DrawBackground(painter, content);
    const Rect rows = GetRowsArea();
    // A piece of a frame that grows: its header and break band alone
    // (limit 0), or rows alone, cut only by the frame.
    const bool piece = limit >= 0;
    const bool bands = !piece || limit == 0;
    if (bands)
        DrawBand(painter, Rect{content.top, content.left, rows.top, content.right}, Band::kHeader);
    const int32_t height = RowHeight();
    // The rows that fit, from the first asked for.
    int32_t fitting = piece ? std::min(limit, count - first) : 0;
    while (!piece && first + fitting < count && int32_t(rows.top) + fitting * height < rows.bottom
        && int32_t(rows.top) + (fitting + 1) * height <= content.bottom)
        ++fitting;
    auto rowRect = [&](int32_t row) {
        const int32_t top = int32_t(rows.top) + (row - first) * height;
        return Rect{Clamp16(top), rows.left, Clamp16(std::min<int32_t>(top + height, content.bottom)), rows.right};
    };
    if (fitting > 0 && fRelated) {
        TableState* state = GetTableState(TableNumber());
        if (state != nullptr && !IsTableInEntry(TableNumber())) {
            const std::unique_ptr<VDrawListFormIterator> iterator = NewDrawIterator(first, fitting, true);
            for (int32_t row = first; row < first + fitting; ++row) {
                if (!iterator->BeginRow(row))
                    continue;
                DrawRow(painter, rowRect(row), row);
                iterator->EndRow(row);
            }
        }
    } else if (fitting > 0) {
        if (FieldContextEntry* field = FieldEntry(); field != nullptr) {
            RecordBuffer* const kept = field->currentSubrecord;
            RecordBuffer* node = SubrecordAt(first);
            for (int32_t row = first; row < first + fitting && node != nullptr;
                 ++row, node = node->nextInSubselection) {
                field->currentSubrecord = node;
                RunRowDisplayEvent();
                DrawRow(painter, rowRect(row), row);
            }
            field->currentSubrecord = kept;
        }
    }
    // The rest of the rows area: the row band's static objects again.
    fStaticRowsOnly = true;
    const bool copies = emptyRows && !piece;
    for (int32_t row = first + fitting; copies && int32_t(rows.top) + (row - first) * height < rows.bottom; ++row) {
        Rect copy = rowRect(row);
        copy.bottom = std::min(copy.bottom, rows.bottom);
        fDrawRow = row;
        DrawBand(painter, copy, Band::kRow);
        fDrawRow = -1;
    }
    fStaticRowsOnly = false;
    DrawBreakAndBorder(painter, content, rows, bands);
    fTopRow = keptTop;
    fHighlighted = keptHighlight;
    return first + fitting;
}

void sousrec::DrawRelatedRows(VPainter& painter, const Rect& rows)
{
    const int16_t table = TableNumber();
    TableState* state = GetTableState(table);
    const int32_t first = fTopRow;
    const int32_t last = std::min(RowCount(), fTopRow + PageRows() + 1);
    // While one of the table's records is entered in a form of its own
    // (an order added or modified from the subform), its current record is
    // that entry's: the rows are not loaded over it.
    if (state == nullptr || first >= last || IsTableInEntry(table))
        return;
    const std::unique_ptr<VDrawListFormIterator> iterator = NewDrawIterator(first, last - first,
        /*runEvents=*/!fDisplayErrorLatch && !fObject->IsEditingCell());
    for (int32_t row = first; row < last; ++row) {
        const int32_t top = int32_t(rows.top) + (row - fTopRow) * RowHeight();
        const Rect rowRect = IntersectRects(Rect{Clamp16(top), rows.left, Clamp16(top + RowHeight()), rows.right},
            rows);
        if (TbEmptyRect(rowRect) || !iterator->BeginRow(row))
            continue;
        DrawRow(painter, rowRect, row);
        iterator->EndRow(row);
    }
}

void sousrec::DrawRow(VPainter& painter, const Rect& rowRect, int32_t row)
{
    // The row typed into shows plainly, its edit box as in a form.
    const bool highlighted = row == fHighlighted && !(fObject->IsEditingCell() && row == fObject->CellRow());
    const bool throughObjects = HighlightStyle() == kFormHighlightObjects;
    fDrawRow = row;
    fDrawingHighlighted = highlighted && throughObjects;
    DrawBand(painter, rowRect, Band::kRow);
    fDrawingHighlighted = false;
    fDrawRow = -1;
    if (highlighted && HighlightStyle() == kFormHighlightInvert)
        painter.InvertRect(VShape(rowRect.left, rowRect.top, int32_t(rowRect.right) - rowRect.left,
            int32_t(rowRect.bottom) - rowRect.top));
}

bool sousrec::DrawsHighlightedRow(int16_t* header, int16_t* detail, bool* active) const
{
    if (!fDrawingHighlighted)
        return false;
    *header = fHeader;
    *detail = fDetail;
    // The active highlight: the form is in front and its entry acts on this
    // subform (the current one, or a subform never entered).
    bool current = !fObject->CanEnter();
    if (auto* entry = dynamic_cast<saisierec*>(fObject->Context()); entry != nullptr && !current)
        current = entry->GetCurrentSubform() == fObject;
    *active = IsActive() && current;
    return true;
}

bool sousrec::IsEditingElsewhere() const
{
    return (fObject != nullptr && fObject->IsEditingCell() && fObject->CellRow() != fDrawRow)
        || VFormContext::IsEditingElsewhere();
}

bool sousrec::NewRecordForInput()
{
    const int16_t table = TableNumber();
    TableState* state = GetTableState(table);
    if (state == nullptr || state->definition == nullptr)
        return false;
    if (!fRelated)
        return state->definition->IsValidField(SubtableField())
            && AddNewSubrecord(state->definition->Subtable(SubtableField()));
    FieldValue value;
    if (!RelatedValue(&value))
        return false;
    const DatabaseProcess& process = CurrentDatabaseProcess();
    if (!LoadCurrentRecord(kNewRecord, table, process.allManyToOne, process.allOneToMany))
        return false;
    SetRecordFieldValue(state->definition, state->record, fLinkField, value);
    return true;
}

bool sousrec::LoadRowForInput(int32_t row, bool modifiable)
{
    if (row < 0 || row >= RowCount())
        return false;
    if (fRelated) {
        bool readOnly = false;
        return LoadPositionForEntry(TableNumber(), row, modifiable, &readOnly);
    }
    SelectRow(row);
    return true;
}

std::unique_ptr<VDrawListFormIterator> sousrec::NewDrawIterator(int32_t first, int32_t count, bool runEvents)
{
    return std::make_unique<VDrawListFormIterator_Subform>(*this, first, count, runEvents);
}

VDrawListFormIterator_Subform::VDrawListFormIterator_Subform(VFormContext& subform, int32_t first, int32_t count,
    bool runEvents)
    : VDrawListFormIterator(subform, first, count, runEvents)
    , fPass(subform.FormId(), subform.TableNumber())
    , fKept(subform.TableNumber())
{
    (void)fPass.Fetch(first, count);   // rows not fetched are loaded one by one
}

void VDrawListFormIterator_Subform::RunRowEvents()
{
    if (auto* list = dynamic_cast<sousrec*>(&fContext))
        list->RunRowDisplayEvent();
}

std::unique_ptr<sousrec> CreateSubformContext(VFormContext* enclosing, VFormObject_Subform* object)
{
    SubformSettings settings;
    if (enclosing == nullptr || object == nullptr || !ReadSubformSettings(*object->Description(), &settings))
        return nullptr;
    // A subform inside a subform's form shows nothing.
    if (settings.tableRef == 0 || enclosing->SubtableField() != 0 || dynamic_cast<sousrec*>(enclosing) != nullptr)
        return nullptr;
    // One wholly inside a list form's rows would be one list per row: none.
    if (object->IsInRowArea(/*partly=*/false))
        return nullptr;
    if (settings.tableRef < 0) {
        // A related table: one of its fields relates to the form's table,
        // and no entry of its own records runs beneath this one.
        const int16_t related = int16_t(-settings.tableRef);
        const int16_t link = LinkFieldOf(related, enclosing->TableNumber());
        if (link == 0 || related == enclosing->TableNumber() || IsTableInEntry(related)
            || !UserInTableGroup(related, &TableDirectoryEntry::loadGroup))
            return nullptr;
        // A user who may neither change nor add its records types into no
        // row.
        if (!UserInTableGroup(related, &TableDirectoryEntry::modifyGroup)
            && !UserInTableGroup(related, &TableDirectoryEntry::createGroup))
            settings.options &= uint16_t(~kSubformRowsEnterable);
        auto context = std::make_unique<sousrec>(enclosing, object, related, link, settings, /*related=*/true);
        if (!context->LoadListForm())
            return nullptr;
        return context;
    }
    // An entry here keeps no switch that skips its checks (they always
    // run), so no subtable subform is refused for one.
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
        if (fList != nullptr) {
            fList->PlaceOn(GetLocalRect());
            // A related table's rows are its records that relate to the
            // record shown now.
            if (fList->IsRelated())
                fList->Reload();
            const uint16_t options = fList->Settings().options;
            fScroller = std::make_unique<VFormScroller>((options & kSubformVerticalBar) != 0,
                (options & kSubformHorizontalBar) != 0, !IsHidden());
            UpdateScroller();
        }
    }
    return fList.get();
}

void VFormObject_Subform::UpdateScroller()
{
    if (fList == nullptr || fScroller == nullptr)
        return;
    const Rect rect = GetLocalRect();
    fScroller->Relayout(rect);
    // Rows scroll vertically a row at a time; the rows are as wide as the
    // subform, so nothing scrolls horizontally.
    const int32_t page = fList->PageRows();
    // The bars follow; nothing else depends on it.
    (void)fScroller->UpdateVertical(fList->TopRow(), std::max(0, fList->RowCount() - page), page);
    // The bars follow; nothing else depends on it.
    (void)fScroller->UpdateHorizontal(0, 0, std::max(0, int32_t(rect.right) - rect.left));
    fScroller->Show(!IsHidden());
}

Rect VFormObject_Subform::GetBounds() const
{
    Rect bounds = GetLocalRect();
    if (fScroller != nullptr) {
        if (fScroller->HasVertical())
            bounds.right = Clamp16(int32_t(bounds.right) + kFormScrollBarWidth);
        if (fScroller->HasHorizontal())
            bounds.bottom = Clamp16(int32_t(bounds.bottom) + kFormScrollBarWidth);
    }
    return bounds;
}

bool VFormObject_Subform::HitTest(Point point) const
{
    bool vertical = false;
    return TbPtInRect(point, GetLocalRect()) || (fScroller != nullptr && fScroller->HitTest(point, &vertical));
}

void VFormObject_Subform::OnMoved(const Rect& oldRect, const Rect& newRect)
{
    if (fList != nullptr) {
        fList->Resize(oldRect, newRect);
        // The rows that show whole change with the height.
        fList->ScrollToRow(fList->TopRow());
        UpdateScroller();
    }
}

bool VFormObject_Subform::UpdateDisplay(bool)
{
    if (sousrec* list = List()) {
        list->PlaceOn(GetLocalRect());
        if (list->SyncWithField())
            Invalidate(false);
        UpdateScroller();
    }
    return false;
}

void VFormObject_Subform::DrawObject(VPainter& painter, int32_t)
{
    sousrec* list = List();
    if (list == nullptr)
        return;
    list->PlaceOn(GetLocalRect());
    (void)list->SyncWithField();   // the rows follow; nothing else depends on it
    if (fPrintFirst >= 0) {
        (void)list->DrawPrintedRows(painter, fPrintFirst, fPrintLimit, fPrintEmptyRows);   // no list goes on from it
        return;
    }
    list->DrawSubform(painter);
    UpdateScroller();
    // The bars draw the same in a window in front or behind, as the form's
    // own controls do (the entry tells no object of its window's
    // activation but the highlight colours).
    if (fScroller != nullptr)
        fScroller->Draw(painter);
}

void VFormObject_Subform::PrepareForRecord()
{
    fLastClickRow = -1;
    (void)EndListRowEditing(false);   // a refused cell stays as it was
    if (fList != nullptr) {
        fList->PlaceOn(GetLocalRect());
        fList->Reload();
        UpdateScroller();
    }
}

bool VFormObject_Subform::HandleWheel(int32_t notches)
{
    sousrec* list = List();
    if (list == nullptr)
        return false;
    list->PlaceOn(GetLocalRect());
    UpdateScroller();
    // The vertical bar moves by the notches (a positive count up); a
    // subform without one scrolls its rows all the same. The rows are as
    // wide as the subform: a sideways wheel has nothing to scroll.
    if (fScroller != nullptr && fScroller->ScrollVertical(-notches))
        list->ScrollToRow(fScroller->VerticalValue());
    else
        list->ScrollToRow(list->TopRow() - notches);
    UpdateScroller();
    Invalidate(false);
    return true;
}

void VFormObject_Subform::TrackScrollBar(Point point, bool vertical)
{
    sousrec* list = fList.get();
    if (list == nullptr || fScroller == nullptr || !vertical)
        return;
    const int32_t page = std::max(1, list->PageRows());
    int32_t top = list->TopRow();
    switch (const int16_t part = fScroller->PartAt(point, true)) {
    case kScrollPartBackArrow:
    case kScrollPartForwardArrow:
    case kScrollPartBackPage:
    case kScrollPartForwardPage: {
        const int32_t step = part == kScrollPartBackArrow || part == kScrollPartForwardArrow ? 1 : page;
        (void)fScroller->ScrollVertical(part == kScrollPartBackArrow || part == kScrollPartBackPage ? -step : step);   // the bar is there: the press was on it
        top = fScroller->VerticalValue();
        break;
    }
    case kScrollPartThumb:
        top = fScroller->ValueAt(point, true);
        break;
    default:
        return;
    }
    list->ScrollToRow(top);
    UpdateScroller();
    Invalidate(false);
}

void VFormObject_Subform::SetScrollBars(bool horizontal, bool vertical)
{
    sousrec* list = List();
    if (list == nullptr || fScroller == nullptr)
        return;
    if (fScroller->HasHorizontal() == horizontal && fScroller->HasVertical() == vertical)
        return;
    // The old bars' place is drawn again without them.
    Invalidate(false);
    uint16_t options = list->Settings().options & uint16_t(~(kSubformVerticalBar | kSubformHorizontalBar));
    if (vertical)
        options |= kSubformVerticalBar;
    if (horizontal)
        options |= kSubformHorizontalBar;
    list->SetOptions(options);
    fScroller = std::make_unique<VFormScroller>(vertical, horizontal, !IsHidden());
    UpdateScroller();
    Invalidate(false);
}

bool VFormObject_Subform::ScrollToLine(int32_t line, bool force)
{
    sousrec* list = List();
    if (list == nullptr || list->RowCount() == 0)
        return false;
    list->PlaceOn(GetLocalRect());
    const int32_t row = line >= 1 ? std::min(line, list->RowCount()) - 1
                                  : std::max(0, list->HighlightedRow());
    const bool inView = row >= list->TopRow() && row < list->TopRow() + list->PageRows();
    if (!inView || force)
        list->ScrollToRow(row);
    UpdateScroller();
    Invalidate(false);
    return true;
}

bool VFormObject_Subform::EditRowAt(int32_t line, bool typingAllowed)
{
    sousrec* list = List();
    if (list == nullptr || !CanEnter())
        return false;
    list->PlaceOn(GetLocalRect());
    const int32_t row = line >= 1 ? line - 1 : list->HighlightedRow();
    if (row < 0 || row >= list->RowCount())
        return false;
    list->SelectRow(row);
    UpdateScroller();
    Invalidate(false);
    if (FormObject* cell = typingAllowed && RowsEnterable() ? list->NextCell(nullptr, false) : nullptr)
        (void)StartCellEdit(row, cell);   // a refused cell stays as it was
    return true;
}

bool VFormObject_Subform::IsOnScrollBar(Point point) const
{
    bool vertical = false;
    return fScroller != nullptr && fScroller->HitTest(point, &vertical);
}

bool VFormObject_Subform::HandleKey(uint8_t character, bool modificationAllowed)
{
    sousrec* list = List();
    if (list == nullptr || !CanEnter())
        return false;
    if (character == kKeyBackspace || character == kKeyDelete) {
        // Only rows the subform lets go, of a record that may change.
        if (!modificationAllowed || !CanClearRows())
            return false;
        (void)DeleteHighlighted(/*ask=*/true);   // a question not confirmed leaves the rows
        return true;
    }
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
    UpdateScroller();
    return true;
}

bool VFormObject_Subform::CanEnter() const
{
    return fList != nullptr && (fList->Settings().options & kSubformEnterable) != 0;
}

bool VFormObject_Subform::HandleClick(Point point, bool modificationAllowed)
{
    sousrec* list = List();
    if (list == nullptr)
        return false;
    list->PlaceOn(GetLocalRect());
    // A press in a scroll bar scrolls, whether or not the rows may be
    // entered.
    if (bool vertical = false; fScroller != nullptr && fScroller->HitTest(point, &vertical)) {
        if (list->PrepareForAction(vertical ? 1 : 0))
            TrackScrollBar(point, vertical);
        return true;
    }
    if (!CanEnter())
        return false;
    (void)list->SyncWithField();   // the rows follow; nothing else depends on it
    // A click on an enterable cell of a row starts typing there.
    FormObject* cell = nullptr;
    const int32_t row =
        list->FindRowAt(point, /*enterableOnly=*/true, modificationAllowed && RowsEnterable() ? &cell : nullptr);
    if (cell != nullptr) {
        fLastClickRow = -1;
        return StartCellEdit(row, cell) || true;
    }
    // A cell that refuses its text keeps the typing: the click is spent.
    if (!EndListRowEditing(true) && IsEditingCell())
        return true;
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
        (void)ModifyHighlighted();   // a refusal is shown by the entry itself
        break;
    case kSubformActionDelete:
        (void)DeleteHighlighted();   // a refusal is shown by the entry itself
        break;
    case kSubformActionAdd:
        (void)AddSubrecord();   // a refusal is shown by the entry itself
        break;
    case kSubformActionAddInPlace:
        (void)AddRowInPlace();   // a row that cannot be added leaves the list as it was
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
    if (list->IsRelated())
        return AddRelatedRecord();
    NestedEntryRequest request;
    request.table = list->TableNumber();
    request.subtableField = list->SubtableField();
    request.newRecord = true;
    // The list makes the new subrecord.
    request.list = list;
    bool accepted = false;
    if (OpenNestedEntry(request, &accepted) != 0)
        return false;
    (void)list->SyncWithField();   // the rows follow; nothing else depends on it
    Invalidate(false);
    return accepted;
}

bool VFormObject_Subform::AddRowInPlace()
{
    sousrec* list = List();
    if (list == nullptr || !EndListRowEditing(true))
        return false;
    int32_t row = -1;
    if (list->IsRelated()) {
        // A new record of the related table that holds the enclosing
        // record's value, saved at once (its cells are then saved as they
        // are left, like any other row's).
        const int16_t table = list->TableNumber();
        TableState* state = GetTableState(table);
        FieldValue value;
        if (state == nullptr || !list->RelatedValue(&value))
            return false;
        StartRowsTransaction();
        const int32_t record = AddRecordRow(*list,
            [&] { SetRecordFieldValue(state->definition, state->record, list->LinkField(), value); });
        list->Reload();
        list->SelectRecord(record);
        row = record >= 0 ? list->HighlightedRow() : -1;
    } else {
        VDBTableContext* context = list->TableContext();
        if (context == nullptr || !context->AddNewRecord())
            return false;
        (void)list->SyncWithField();   // the rows follow; nothing else depends on it
        row = list->RowCount() - 1;
        list->SelectRow(row);
        // The new subrecord's form hears its load event; it is saved with
        // the enclosing record, whose save the forms hear.
        if (!RunAddedRowLoadEvent(*list))
            row = -1;
    }
    UpdateScroller();
    Invalidate(false);
    if (row < 0)
        return false;
    if (FormObject* first = RowsEnterable() ? list->NextCell(nullptr, false) : nullptr; first != nullptr)
        (void)StartCellEdit(row, first);   // a row that takes no typing stays highlighted
    return true;
}

void VFormObject_Subform::StartRowsTransaction()
{
    fRowsChanged = true;
    if (fList != nullptr)
        ::StartRowsTransaction(fList->TableNumber());
}

bool VFormObject_Subform::RunAddedRowLoadEvent(sousrec& list)
{
    LastLanguageError = 0;
    list.BroadcastEvent(kFormEventLoad, false);
    const bool failed = LastLanguageError != 0;
    LastLanguageError = 0;
    return !failed;
}

bool VFormObject_Subform::ModifyHighlighted()
{
    sousrec* list = List();
    if (list == nullptr || list->HighlightedRow() < 0)
        return false;
    if (list->IsRelated())
        return ModifyRelatedRecord();
    if (!list->LoadRowForInput(list->HighlightedRow(), /*modifiable=*/true))
        return false;
    NestedEntryRequest request;
    request.table = list->TableNumber();
    request.subtableField = list->SubtableField();
    bool accepted = false;
    if (OpenNestedEntry(request, &accepted) != 0)
        return false;
    (void)list->SyncWithField();   // the rows follow; nothing else depends on it
    Invalidate(false);
    return accepted;
}

bool VFormObject_Subform::DeleteHighlighted(bool ask)
{
    sousrec* list = List();
    if (list == nullptr || list->HighlightedRow() < 0)
        return false;
    if (ask) {
        // The typing in a row ends first; then the user says yes or no.
        if (!EndListRowEditing(/*keep=*/true))
            return false;
        if (!CurrentInputFormDelegate().ConfirmDeletion(RowsDeletionQuestion(kHighlightedRowsAtMost)))
            return false;
    }
    if (list->IsRelated())
        return DeleteRelatedRecord();
    if (list->TableContext() == nullptr)
        return false;
    (void)list->TableContext()->DeleteAt(list->HighlightedRow(), 0);   // a row already gone is no error
    list->SelectRow(-1);
    (void)list->SyncWithField();   // the rows follow; nothing else depends on it
    Invalidate(false);
    return true;
}

bool VFormObject_Subform::RowsEnterable() const
{
    return CanEnter() && (fList->Settings().options & kSubformRowsEnterable) != 0;
}

void VFormObject_Subform::SetRowsEnterable(bool enterable)
{
    sousrec* list = List();
    if (list == nullptr)
        return;
    // A text its checks refuse is dropped with the typing.
    if (!enterable && !EndListRowEditing(/*keep=*/true))
        (void)EndListRowEditing(/*keep=*/false);   // dropping always ends it
    const uint16_t options = list->Settings().options;
    list->SetOptions(enterable ? uint16_t(options | kSubformRowsEnterable) : uint16_t(options & ~kSubformRowsEnterable));
    Invalidate(false);
}

VFrameTextEdit* VFormObject_Subform::CellEditorFor(const VFormObject* object, int32_t row) const
{
    return fCells.EditorFor(object, row);
}

bool VFormObject_Subform::StartCellEdit(int32_t row, FormObject* cell)
{
    return List() != nullptr && fCells.Start(row, cell);
}

bool VFormObject_Subform::EndListRowEditing(bool keep)
{
    return fCells.End(keep);
}

int32_t VFormObject_Subform::CellRowCount() const
{
    return fList != nullptr ? fList->RowCount() : 0;
}

FormObject* VFormObject_Subform::NextRowCell(FormObject* cell, bool backwards, int32_t /*row*/) const
{
    // Every row of a subform takes the same cells.
    return fList != nullptr ? fList->NextCell(cell, backwards) : nullptr;
}

std::string VFormObject_Subform::RowCellText(FormObject* cell, int32_t row)
{
    return fList != nullptr ? fList->CellText(cell, row) : std::string();
}

void VFormObject_Subform::ShowCellRow(int32_t row)
{
    fList->PlaceOn(GetLocalRect());
    fList->SelectRow(row);
}

void VFormObject_Subform::RowEntered(int32_t row)
{
    if (fList != nullptr)
        fList->AnnounceRowEntered(row);
}

void VFormObject_Subform::CellsChanged()
{
    UpdateScroller();
    Invalidate(false);
}

void VFormObject_Subform::CellChanged(FormObject* cell)
{
    auto* entry = dynamic_cast<saisierec*>(Context());
    VFormObject* object = fList != nullptr ? fList->ObjectOf(cell) : nullptr;
    if (entry != nullptr && object != nullptr)
        // A notice: the method's answer stops nothing here.
        (void)entry->Executor().ExecuteFormEvent(kFormEventDataChange, 0, object, fList.get(), true);
}

CellStore VFormObject_Subform::StoreRowCell(FormObject* cell, int32_t row, const std::string& text)
{
    sousrec* list = fList.get();
    if (list == nullptr)
        return CellStore::kFailed;
    const int16_t table = list->TableNumber();
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return CellStore::kFailed;
    if (list->IsRelated()) {
        // The related record is saved at once, under its lock.
        const int32_t record = list->RecordAtRow(row);
        if (record < 0)
            return CellStore::kFailed;
        StartRowsTransaction();
        return StoreRecordRowCell(*list, cell, record, text, [&] { CellChanged(cell); });
    }
    // The subrecord changes in the enclosing record, which is saved with it.
    FieldContextEntry* entry = list->FieldEntry();
    RecordBuffer* node = list->SubrecordAt(row);
    if (entry == nullptr || node == nullptr || state->record == nullptr)
        return CellStore::kFailed;
    RecordBuffer* const kept = entry->currentSubrecord;
    entry->currentSubrecord = node;
    const TypedEntryResult result = AcceptTypedCellText(*list, *cell, text);
    if (result != TypedEntryResult::kStored) {
        entry->currentSubrecord = kept;
        return result == TypedEntryResult::kRefused ? CellStore::kRefused : CellStore::kFailed;
    }
    SetBitInBuffer(state->record->changedFields, list->SubtableField(), true);
    state->modified = 1;
    ++entry->subrecordChanges;
    CellChanged(cell);
    return CellStore::kStored;
}

bool VFormObject_Subform::CellEditMessage(int32_t message)
{
    return fCells.EditMessage(message);
}

bool VFormObject_Subform::CanClearRows() const
{
    return fList != nullptr && (fList->Settings().options & kSubformRowsDeletable) != 0 && !IsEditingCell()
        && fList->HighlightedRow() >= 0;
}

bool VFormObject_Subform::ClearRows()
{
    return CanClearRows() && DeleteHighlighted();
}

bool VFormObject_Subform::HandleCellKey(uint8_t character, uint16_t modifiers)
{
    return fList != nullptr && fCells.HandleKey(character, modifiers);
}

bool VFormObject_Subform::TabFromCell(bool backwards)
{
    return fList != nullptr && fCells.TabFrom(backwards);
}

bool VFormObject_Subform::AddRelatedRecord()
{
    sousrec* list = fList.get();
    const int16_t table = list->TableNumber();
    TableState* state = GetTableState(table);
    FieldValue value;
    // A record with no value yet has nothing to relate a new record to.
    if (state == nullptr || !list->RelatedValue(&value))
        return false;
    StartRowsTransaction();
    if (!list->NewRecordForInput())
        return false;
    NestedEntryRequest request;
    request.table = table;
    request.newRecord = true;
    request.preparedNewRecord = true;
    bool accepted = false;
    int32_t saved = -1;
    const int16_t error = OpenNestedEntry(request, &accepted, &saved);
    // The rows are the related records again, the new one highlighted.
    list->Reload();
    list->SelectRecord(saved);
    UpdateScroller();
    Invalidate(false);
    return error == 0 && accepted;
}

bool VFormObject_Subform::ModifyRelatedRecord()
{
    sousrec* list = fList.get();
    const int32_t record = list->RecordAtRow(list->HighlightedRow());
    if (record < 0)
        return false;
    StartRowsTransaction();
    NestedEntryRequest request;
    request.table = list->TableNumber();
    bool accepted = false;
    int16_t error = kErrEntryNoRecord;
    // The row's record is the table's current one for the entry.
    if (list->LoadRowForInput(list->HighlightedRow(), /*modifiable=*/true))
        error = OpenNestedEntry(request, &accepted);
    else
        EndNestedEntry(request);
    list->Reload();
    list->SelectRecord(record);
    UpdateScroller();
    Invalidate(false);
    return error == 0 && accepted;
}

bool VFormObject_Subform::DeleteRelatedRecord()
{
    sousrec* list = fList.get();
    if ((list->Settings().options & kSubformRowsDeletable) == 0)
        return false;
    const int32_t record = list->RecordAtRow(list->HighlightedRow());
    if (record < 0)
        return false;
    StartRowsTransaction();
    const bool deleted = DeleteRecordOnServer(list->TableNumber(), record, /*current=*/false);
    list->Reload();
    UpdateScroller();
    Invalidate(false);
    return deleted;
}

std::unique_ptr<VFormObject> NewSubformObject(VFormContext* context, FormObject* description, int32_t page)
{
    return std::make_unique<VFormObject_Subform>(context, description, page);
}
