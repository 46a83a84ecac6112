// Typing into cells of a list's rows, and the rows that are records of a
// table's selection.
#include "forms/runtime/RowCellEditing.h"

#include "forms/runtime/EntryChecks.h"
#include "forms/runtime/FormEvents.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/ListFormContext.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "language/runtime/LanguageErrors.h"

#include "db/RecordRequests.h"
#include "db/RecordSave.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "structure/FormObjects.h"

#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VInputFilter.h"
#include "framework/core/VText.h"
#include "framework/ui/VKeySwitch.h"

#include "platform/toolbox/TbEvents.h"

namespace {

// The keys a cell typed into takes (the toolbox key characters).
constexpr uint8_t kKeyHome = 1;
constexpr uint8_t kKeyEnter = 3;
constexpr uint8_t kKeyEnd = 4;
constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyTab = 9;
constexpr uint8_t kKeyReturn = 13;
constexpr uint8_t kKeyEscape = 27;
constexpr uint8_t kKeyLeft = 28;
constexpr uint8_t kKeyDown = 31;
constexpr uint8_t kKeyDelete = 127;


} // namespace

KeptCurrentRecord::KeptCurrentRecord(int16_t table) : fTable(table), fState(GetTableState(table))
{
    if (fState == nullptr)
        return;
    fRecord = fState->recordNumber;
    fPosition = fState->selectionPosition;
    fHadRecord = fState->loaded != 0 && fRecord >= 0;
}

KeptCurrentRecord::~KeptCurrentRecord()
{
    if (fState == nullptr)
        return;
    UnloadCurrentRecord(fTable);
    if (fHadRecord) {
        const uint8_t noLock = fState->tableReadOnly;
        fState->tableReadOnly = 1;
        (void)MakeRecordCurrent(fRecord, fTable, false);   // a failed load is reported by the load
        fState->tableReadOnly = noLock;
    }
    fState->selectionPosition = fPosition;
}

RowCellEditing::RowCellEditing(RowCellHost& host) : fHost(host)
{
}

RowCellEditing::~RowCellEditing() = default;

VFrameTextEdit* RowCellEditing::EditorFor(const VFormObject* object, int32_t row) const
{
    if (fEditor == nullptr || object == nullptr || object->Description() != fCell || row != fRow)
        return nullptr;
    return fEditor.get();
}

bool RowCellEditing::Start(int32_t row, FormObject* cell)
{
    const int32_t previousRow = IsEditing() ? fRow : -1;
    // The cell typed into before is kept first; one that refuses its text
    // keeps the typing.
    if (!End(true) && IsEditing())
        return false;
    if (cell == nullptr || !fHost.RowsTakeTyping() || row < 0 || row >= fHost.CellRowCount())
        return false;
    fHost.ShowCellRow(row);
    if (row != previousRow)
        fHost.RowEntered(row);
    const std::string text = fHost.RowCellText(cell, row);
    fEditor = std::make_unique<VFrameTextEdit>(nullptr, kTextEditCreateVisible, nullptr, nullptr);
    fEditor->GainFocus();
    // The cell's entry filter shapes its typing as the field's does in the
    // input form.
    fFilter.reset();
    if (!cell->entryFilter.empty())
        fFilter = std::make_unique<VCompositeInputFilter>(TextEditUnitsOfMacText(cell->entryFilter));
    if (fFilter != nullptr) {
        // The value laid into the filter's mask: what it cannot take stays out.
        VText value;
        TextEditStringFromUnits(TextEditUnitsOfMacText(text), value);
        fFilter->SetEditFrameText(value, *fEditor);
        fEditor->SetInputFilter(fFilter.get());
    } else {
        fEditor->SetCharacters(TextEditUnitsOfMacText(text), kTextEditReplaceAll);
    }
    fEditor->ClearUndo();
    fCell = cell;
    fRow = row;
    fTextAtStart = EditText();
    // The whole text is selected: typing replaces it (a filter with a mask
    // keeps its one-character selection on the first position).
    if (fFilter == nullptr || fFilter->GetMask().empty())
        fEditor->SetSelection(0, -1);
    fHost.CellsChanged();
    return true;
}

std::string RowCellEditing::EditText() const
{
    if (fEditor == nullptr)
        return {};
    if (fFilter != nullptr) {
        VText value;
        fFilter->GetEditFrameText(value, *fEditor);
        return MacTextOfTextEditUnits(TextEditUnitsOf(value)).substr(0, 255);
    }
    return MacTextOfTextEditUnits(fEditor->GetCharacters()).substr(0, 255);
}

void RowCellEditing::Close()
{
    fEditor->LoseFocus(nullptr);
    fEditor.reset();
    fFilter.reset();
    fCell = nullptr;
    fRow = -1;
    fHost.CellsChanged();
}

bool RowCellEditing::End(bool keep)
{
    if (fEditor == nullptr)
        return true;
    const std::string text = EditText();
    if (!keep || text == fTextAtStart) {
        Close();
        return true;
    }
    const CellStore stored = fHost.StoreRowCell(fCell, fRow, text);
    if (stored == CellStore::kRefused) {
        // As a field of the input form: the alert was shown, and the cell
        // keeps its text and the typing.
        fHost.CellsChanged();
        return false;
    }
    Close();
    return stored == CellStore::kStored;
}

bool RowCellEditing::HandleKey(uint8_t character, uint16_t modifiers)
{
    if (fEditor == nullptr)
        return false;
    switch (character) {
    case kKeyTab:
        (void)TabFrom((modifiers & kTbShiftKeyModifier) != 0);   // past the rows' end the typing just ends
        return true;
    case kKeyReturn:
    case kKeyEnter:
        (void)End(true);   // a refused cell stays as it was
        return true;
    case kKeyEscape:
        (void)End(false);   // dropping always ends
        return true;
    default:
        break;
    }
    // Control characters other than the editing keys type nothing.
    const bool editingKey = character == kKeyBackspace || character == kKeyDelete
        || (character >= kKeyLeft && character <= kKeyDown) || character == kKeyHome || character == kKeyEnd;
    if (character < 0x20 && !editingKey)
        return true;
    // A key the box does not take goes nowhere else.
    (void)fEditor->DoKey(TextEditKeyOfToolboxKey(character, modifiers, /*returnIsKey=*/false));
    fHost.CellsChanged();
    return true;
}

bool RowCellEditing::TabFrom(bool backwards)
{
    if (fEditor == nullptr)
        return false;
    const int32_t row = fRow;
    if (FormObject* next = fHost.NextRowCell(fCell, backwards, row); next != nullptr) {
        (void)Start(row, next);   // the cell left is kept first; a refused one stays as it was
        return true;
    }
    // A cell that refuses its text keeps the typing.
    if (!End(true) && IsEditing())
        return true;
    const int32_t other = backwards ? row - 1 : row + 1;
    FormObject* first = fHost.NextRowCell(nullptr, false, other);
    if (first == nullptr || other < 0 || other >= fHost.CellRowCount())
        return false;
    (void)Start(other, first);   // a row that takes no entry leaves the list current
    return true;
}

bool RowCellEditing::EditMessage(int32_t message)
{
    if (fEditor == nullptr)
        return false;
    (void)fEditor->SendMessage(nullptr, message, 0);   // a message nobody takes changes nothing
    fHost.CellsChanged();
    return true;
}

// --- rows that are records of a table's selection ---

std::string RecordRowCellText(VFormContext& list, FormObject* cell, int32_t row)
{
    VFormObject* object = list.ObjectOf(cell);
    std::string text;
    int16_t alignment = 0;
    const int16_t table = list.TableNumber();
    if (object == nullptr || row < 0 || GetTableState(table) == nullptr || IsTableInEntry(table))
        return text;
    const KeptCurrentRecord kept(table);
    if (LoadRowRecord(table, row))
        (void)object->GetDisplayString(&text, &alignment);   // an undefined value shows nothing
    return text;
}

CellStore StoreRecordRowCell(VFormContext& list, FormObject* cell, int32_t record, const std::string& text,
    const std::function<void()>& changed)
{
    const int16_t table = list.TableNumber();
    TableState* state = GetTableState(table);
    if (state == nullptr || record < 0)
        return CellStore::kFailed;
    // The record is loaded under its lock, changed and saved; one that
    // another user holds is left as it is.
    const int32_t keptPosition = state->selectionPosition;
    UnloadCurrentRecord(table);
    (void)LoadCurrentRecord(record, table, false, false);   // a failed load is reported by the load
    CellStore stored = CellStore::kFailed;
    if (state->loaded != 0 && state->recordNumber == record) {
        if (state->recordBusy != 0 || state->readOnly != 0) {
            CurrentInputFormDelegate().RecordInUseAlert(table, record);
        } else {
            switch (AcceptTypedCellText(list, *cell, text)) {
            case TypedEntryResult::kRefused:
                stored = CellStore::kRefused;
                break;
            case TypedEntryResult::kStored:
                if (changed)
                    changed();
                if (SaveCurrentRecord(table, static_cast<VFormContext*>(&list), false))
                    stored = CellStore::kStored;
                break;
            case TypedEntryResult::kNotStored:
                break;
            }
        }
    }
    UnloadCurrentRecord(table);
    state->selectionPosition = keptPosition;
    return stored;
}

int32_t AddRecordRow(VFormContext& list, const std::function<void()>& prepare)
{
    const int16_t table = list.TableNumber();
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return -1;
    const DatabaseProcess& process = CurrentDatabaseProcess();
    if (!LoadCurrentRecord(kNewRecord, table, process.allManyToOne, process.allOneToMany))
        return -1;
    if (prepare)
        prepare();
    // The new record's form hears its load event (its methods may give it
    // values); a record whose load ended in an error is not added. As the
    // input form's acceptance does, a mandatory field left empty is refused
    // with its message; the form hears the record-save event before the
    // record is saved.
    LastLanguageError = 0;
    // The table's method hears it first, though rows run no table method
    // otherwise: the record is the table's new one.
    list.RunTableMethod(kFormEventLoad, -1, 0);
    if (LastLanguageError == 0)
        list.BroadcastEvent(kFormEventLoad, false);
    const bool loaded = LastLanguageError == 0;
    LastLanguageError = 0;
    const bool saved = loaded && !MandatoryFieldMissing(list)
        && SaveCurrentRecord(table, static_cast<VFormContext*>(&list), false) && state->recordNumber >= 0;
    const int32_t record = saved ? state->recordNumber : -1;
    UnloadCurrentRecord(table);
    return record;
}

void StartRowsTransaction(int16_t table)
{
    const TableState* state = GetTableState(table);
    // A table the process may not change starts nothing; a refused start
    // leaves the change outside a transaction, as without the option.
    if (state != nullptr && state->tableReadOnly == 0)
        (void)StartEntryTransaction();
}
