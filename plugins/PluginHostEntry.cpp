// The host entry point's dispatch and its answers about the structure, the
// records and selections of the running process and their field values.
// Every answer is checked against the structure first: a table or field
// outside it gives 4001 or 4003, a position outside the selection 4002,
// a table without a current record 4004.
#include "plugins/PluginHostEntry.h"

#include "plugins/PluginDialogCalls.h"
#include "plugins/HostAreaCalls.h"
#include "plugins/HostDataBlockCalls.h"
#include "plugins/FormAreas.h"


#include "plugins/HostLanguageCalls.h"
#include "plugins/HostAbsentCalls.h"
#include "plugins/HostNeighbourCalls.h"
#include "plugins/HostPictureCalls.h"
#include "plugins/HostProcessStateCalls.h"
#include "plugins/HostPrinterCalls.h"
#include "plugins/HostResourceCalls.h"
#include "plugins/HostSelectionCalls.h"
#include "plugins/PointerRecords.h"

#include "language/commands/DatabaseParameterCommands.h"
#include "language/commands/FieldAggregateCommands.h"
#include "plugins/HostServiceCalls.h"

#include "process/TipWindow.h"

#include "protocol/RecordBuffer.h"
#include "db/DatabaseClientHooks.h"
#include "db/RecordRequests.h"
#include "db/RecordSave.h"
#include "db/OrderBy.h"
#include "db/SelectionCache.h"
#include "db/StructureSync.h"
#include "db/TableState.h"
#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"
#include "structure/OpenStructure.h"
#include "db/session/DatabaseOpening.h"
#include "process/LanguageProcess.h"
#include "protocol/VTableDef.h"

#include "db/engine/VEngine.h"
#include "db/engine/VEngineValues.h"
#include "db/engine/VEngineWrappers.h"
#include "db/engine/VSelectionSort.h"
#include "framework/core/HandleHelpers.h"
#include "framework/core/TextCompare.h"
#include "framework/core/VText.h"
#include "language/runtime/VarRef.h"
#include "net/RequestChannel.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTextCompare.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int32_t kShortTextMax = 80;
// The position of a selection before its first record.
constexpr int32_t kHostBeforeFirst = 17000000;
// The century window when the application set none.
constexpr int32_t kDefaultPivot = 30;
constexpr int32_t kDefaultCentury = 19;
// The answer of the data-access question when records may be reached.
constexpr int32_t kDataAccessible = 2;

const VStructure* Structure()
{
    const VStructure* structure = DatabaseStructure();
    return structure != nullptr ? structure : OpenStructure();
}

const VTableDef* TableDefOf(int16_t table, HostParamBlock& block)
{
    const VStructure* structure = Structure();
    if (structure == nullptr || !structure->IsValidTable(table)) {
        block.error = kHostErrBadTable;
        return nullptr;
    }
    return structure->TableDef(table);
}

const VTableDef* FieldDefOf(int16_t table, int16_t field, HostParamBlock& block)
{
    const VTableDef* definition = TableDefOf(table, block);
    if (definition != nullptr && !definition->IsValidField(field)) {
        block.error = kHostErrBadField;
        return nullptr;
    }
    return definition;
}

void PutPascal(unsigned char* out, const unsigned char* name, int32_t max)
{
    const uint8_t length = uint8_t(std::min<int32_t>(name[0], max));
    out[0] = length;
    std::memcpy(out + 1, name + 1, length);
}

bool SameName(const unsigned char* pascal, std::string_view text)
{
    return pascal[0] == text.size() && TbCompareText(pascal + 1, text.data(), pascal[0], int16_t(text.size())) == 0;
}

// --- structure ---

// The view that leaves out the invisible tables (param4 912; the program
// defines no custom view, so 911 is the real structure). A table is left
// out when its directory entry marks it invisible or when every one of its
// fields is a subtable or invisible.
constexpr int32_t kHostVisibleNumbering = 912;

bool TableShown(const VStructure& structure, int16_t table)
{
    const TableDirectoryEntry* entry = structure.DirectoryEntry(table);
    const VTableDef* definition = structure.TableDef(table);
    if (definition == nullptr || (entry != nullptr && entry->invisible))
        return false;
    for (int16_t field = 1; field <= definition->CountFields(); ++field)
        if (definition->FieldType(field) != kFieldSubtable && (definition->FieldFlags(field) & kFieldInvisible) == 0)
            return true;
    return false;
}

// The real number of table `table` of the visible view (0 when it has
// none of that number).
int16_t RealTableOfVisibleView(int16_t table)
{
    const VStructure* structure = Structure();
    for (int16_t real = 1, shown = 0; structure != nullptr && real <= structure->CountTables(); ++real)
        if (TableShown(*structure, real) && ++shown == table)
            return real;
    return 0;
}

void CountTables(HostParamBlock& block)
{
    const VStructure* structure = Structure();
    block.param1 = 0;
    for (int16_t table = 1; structure != nullptr && table <= structure->CountTables(); ++table)
        if (block.param4 != kHostVisibleNumbering || TableShown(*structure, table))
            ++block.param1;
}

// 10 and 11 under the visible view: the table numbered in that view.
template <void (*Handler)(HostParamBlock&)>
void InTableView(HostParamBlock& block)
{
    const int16_t asked = block.table;
    if (block.param4 == kHostVisibleNumbering && asked != 0)
        block.table = RealTableOfVisibleView(asked);
    Handler(block);
    block.table = asked;
}

// A subtable's field list as a plug-in holds it (in the block's pointer,
// with table 0): the address of the subtable's definition, which the open
// structure owns. An address is only taken when it is one of the
// structure's subtable definitions; it is never read otherwise.
const VTableDef* FindSubtable(const VTableDef* table, const void* list, int32_t depth)
{
    constexpr int32_t kDeepestSubtable = 32;
    if (table == nullptr || depth > kDeepestSubtable)
        return nullptr;
    for (int16_t field = 1; field <= table->CountFields(); ++field) {
        if (table->FieldType(field) != kFieldSubtable)
            continue;
        const VTableDef* subtable = table->Subtable(field);
        if (subtable != nullptr && subtable == list)
            return subtable;
        if (const VTableDef* found = FindSubtable(subtable, list, depth + 1))
            return found;
    }
    return nullptr;
}

// The fields an operation that accepts a subtable reads: the table's, or
// with table 0 the subtable field list in the pointer.
const VTableDef* FieldsOf(HostParamBlock& block)
{
    if (block.table != 0)
        return TableDefOf(block.table, block);
    const VStructure* structure = Structure();
    for (int16_t table = 1; structure != nullptr && block.pointer != nullptr && table <= structure->CountTables();
         ++table)
        if (const VTableDef* found = FindSubtable(structure->TableDef(table), block.pointer, 0))
            return found;
    block.error = kHostErrBadTable;
    return nullptr;
}

const VTableDef* FieldOf(HostParamBlock& block)
{
    const VTableDef* definition = FieldsOf(block);
    if (definition != nullptr && !definition->IsValidField(block.field)) {
        block.error = kHostErrBadField;
        return nullptr;
    }
    return definition;
}

void CountFields(HostParamBlock& block)
{
    if (const VTableDef* definition = FieldsOf(block))
        block.param1 = definition->CountFields();
}

void TableProperties(HostParamBlock& block)
{
    const VTableDef* definition = TableDefOf(block.table, block);
    if (definition == nullptr)
        return;
    unsigned char name[32];
    Structure()->TableName(block.table, name);
    PutPascal(block.name, name, 31);
    const TableDirectoryEntry* entry = Structure()->DirectoryEntry(block.table);
    block.param1 = entry != nullptr && entry->invisible ? 1 : 0;
    // The structure keeps no second table flag: it is always reported clear.
    block.param2 = 1;
    block.param3 = TableShown(*Structure(), block.table) ? 1 : 0;
}

void FieldProperties(HostParamBlock& block)
{
    const VTableDef* definition = FieldOf(block);
    if (definition == nullptr)
        return;
    unsigned char name[32];
    definition->FieldName(block.field, name);
    PutPascal(block.name, name, 31);
    block.param1 = definition->FieldType(block.field);
    block.param2 = definition->FieldType(block.field) == kFieldAlpha ? definition->AlphaLength(block.field) : 0;
    // The field entries here keep their flags in a byte and an options word,
    // not in the attribute word of the stored layout: param3 and param4 are
    // answered as the engine bridge, their reader, takes them (param3 the
    // indexed flag, bit 8 of param4 an invisible field).
    block.param3 = (definition->FieldOptions(block.field) & kFieldOptionIndexed) != 0 ? 1 : 0;
    block.param4 = (definition->FieldFlags(block.field) & kFieldInvisible) != 0 ? (1 << 8) : 0;
    // A subtable field hands its field list on, for the calls that accept one.
    const bool subtable = definition->FieldType(block.field) == kFieldSubtable;
    block.pointer = subtable ? static_cast<void*>(definition->Subtable(block.field)) : nullptr;
}

// A name that is not found answers 4001 (table) or 4003 (field) rather
// than numbers 0: the framework's name lookups and the chart module tell a
// miss from a found table by the error.
// The ids of the pop-ups of fields: the one table's, the tables', and the
// tables' submenus of fields (one id each, the marks of their items).
constexpr int16_t kFieldsMenuId = 250;
constexpr int16_t kTablesMenuId = 249;
constexpr int16_t kFirstTableFieldsId = 120;

// A menu of the table's fields; null when the table has none or memory is
// short.
MenuHandle NewFieldsMenu(const VStructure& structure, int16_t table, int16_t id)
{
    const VTableDef* definition = table >= 1 && table <= structure.CountTables() ? structure.TableDef(table) : nullptr;
    if (definition == nullptr || definition->CountFields() < 1)
        return nullptr;
    MenuHandle menu = TbNewMenu(id, nullptr);
    if (menu == nullptr)
        return nullptr;
    for (int16_t f = 1; f <= definition->CountFields(); ++f) {
        unsigned char name[32];
        definition->FieldName(f, name);
        if (name[0] == 0) {
            name[0] = 1;
            name[1] = '?';
        }
        if (!TbAppendMenuItemRecord(menu, name, 0, 0, 0, 0))
            break;   // a menu that cannot grow offers the fields it holds
    }
    return menu;
}

// A pop-up menu of the table's fields (selector 48) with its item of the
// field given under the point (param1 v, param2 h, global): the field
// chosen comes back at `field`, 0 when none was.
void PopUpTableFields(HostParamBlock& block)
{
    const VStructure* structure = Structure();
    MenuHandle menu = structure != nullptr ? NewFieldsMenu(*structure, block.table, kFieldsMenuId) : nullptr;
    if (menu == nullptr) {
        block.error = kHostErrBadTable;
        return;
    }
    const bool inserted = TbGetMenuHandle(kFieldsMenuId) == nullptr && TbInsertMenu(menu, kTbInsertSubmenu) == 0;
    const int16_t under = block.field >= 1 && block.field <= TbCountMenuItems(menu) ? block.field : int16_t(1);
    const int32_t choice = TbPopUpMenuSelect(menu, int16_t(block.param1), int16_t(block.param2), under);
    if (inserted)
        TbDeleteMenu(kFieldsMenuId);
    TbDisposeMenu(menu);
    block.field = int16_t(choice >> 16) == kFieldsMenuId ? int16_t(choice & 0xFFFF) : int16_t(0);
}

// A pop-up menu of the tables (selector 49), each opening the menu of its
// fields, under the point (param1 v, param2 h, global): the table and the
// field chosen come back at `table` and `field`, 0 and 0 when none was.
// The tables beyond the ids the items' marks can name are not offered.
void PopUpTablesWithFields(HostParamBlock& block)
{
    const VStructure* structure = Structure();
    block.table = 0;
    block.field = 0;
    if (structure == nullptr || structure->CountTables() < 1) {
        block.error = kHostErrBadTable;
        return;
    }
    MenuHandle tables = TbNewMenu(kTablesMenuId, nullptr);
    if (tables == nullptr) {
        block.error = kTbMemFullErr;
        return;
    }
    std::vector<MenuHandle> submenus;
    for (int16_t t = 1; t <= structure->CountTables() && kFirstTableFieldsId + t < kTablesMenuId; ++t) {
        const int16_t id = int16_t(kFirstTableFieldsId + t);
        if (TbGetMenuHandle(id) != nullptr)
            continue;   // an id the program's menus use already
        MenuHandle fields = NewFieldsMenu(*structure, t, id);
        if (fields == nullptr)
            continue;
        unsigned char name[32];
        structure->TableName(t, name);
        if (name[0] == 0 || !TbAppendMenuItemRecord(tables, name, 0, kTbSubmenuKey, uint8_t(id), 0)
            || TbInsertMenu(fields, kTbInsertSubmenu) != 0) {
            TbDisposeMenu(fields);
            continue;
        }
        submenus.push_back(fields);
    }
    const bool inserted = TbGetMenuHandle(kTablesMenuId) == nullptr && TbInsertMenu(tables, kTbInsertSubmenu) == 0;
    const int32_t choice = submenus.empty() ? 0 : TbPopUpMenuSelect(tables, int16_t(block.param1), int16_t(block.param2), 1);
    if (inserted)
        TbDeleteMenu(kTablesMenuId);
    TbDisposeMenu(tables);
    for (MenuHandle fields : submenus) {
        TbDeleteMenu(TbGetMenuID(fields));
        TbDisposeMenu(fields);
    }
    const int16_t id = int16_t(choice >> 16);
    if (id > kFirstTableFieldsId && id < kTablesMenuId && (choice & 0xFFFF) != 0) {
        block.table = int16_t(id - kFirstTableFieldsId);
        block.field = int16_t(choice & 0xFFFF);
    }
}

void FieldFromName(HostParamBlock& block)
{
    const VStructure* structure = Structure();
    const std::string_view text(reinterpret_cast<const char*>(block.name + 1), block.name[0]);
    const size_t close = text.find(']');
    if (structure == nullptr || text.empty() || text[0] != '[' || close == std::string_view::npos) {
        block.error = kHostErrBadTable;
        return;
    }
    const std::string_view tableName = text.substr(1, close - 1);
    const std::string_view fieldName = text.substr(close + 1);
    for (int16_t t = 1; t <= structure->CountTables(); ++t) {
        unsigned char name[32];
        structure->TableName(t, name);
        if (!SameName(name, tableName))
            continue;
        block.table = t;
        block.field = 0;
        if (fieldName.empty())
            return;
        const VTableDef* definition = structure->TableDef(t);
        for (int16_t f = 1; definition != nullptr && f <= definition->CountFields(); ++f) {
            definition->FieldName(f, name);
            if (SameName(name, fieldName)) {
                block.field = f;
                return;
            }
        }
        block.error = kHostErrBadField;
        return;
    }
    block.error = kHostErrBadTable;
}

// A new 42-byte reference record in `pointer` (the caller owns it): field
// (`table`, `field`) when `table` is not 0, else what `name` names: a
// field as "[Table]Field", or a variable (an interprocess one after its
// marker), the whole variable.
void NewReferenceRecord(HostParamBlock& block)
{
    constexpr unsigned char kInterprocessMarker = 215;
    constexpr int32_t kVariableNameMax = 31;
    constexpr int32_t kWholeVariable = -1;
    constexpr int16_t kNoMemory = -108;
    block.pointer = nullptr;
    uint8_t record[kPointerRecordBytes] = {};
    const bool fieldByName = block.table == 0 && block.name[0] > 0 && block.name[1] == '[';
    if (block.table != 0 || fieldByName) {
        if (fieldByName)
            FieldFromName(block);
        if (block.error != 0)
            return;
        if (block.field == 0 || FieldDefOf(block.table, block.field, block) == nullptr) {
            if (block.error == 0)
                block.error = kHostErrBadField;
            return;
        }
        std::memcpy(record + 2, &block.field, 2);
        std::memcpy(record + 4, &block.table, 2);
    } else {
        const unsigned char* name = block.name + 1;
        int32_t length = block.name[0];
        uint8_t kind = kProcessVariableKind;
        if (length >= 1 && name[0] == kInterprocessMarker) {
            kind = kInterprocessVariableKind;
            ++name;
            --length;
        } else if (length >= 2 && name[0] == '<' && name[1] == '>') {
            kind = kInterprocessVariableKind;
            name += 2;
            length -= 2;
        }
        if (length <= 0 || length > kVariableNameMax) {
            block.error = kHostErrUnknownSelector;
            return;
        }
        record[0] = 1;
        record[1] = kind;
        record[2] = uint8_t(length);
        std::memcpy(record + 3, name, size_t(length));
        const int32_t whole = kWholeVariable;
        std::memcpy(record + 34, &whole, sizeof whole);
    }
    Handle handle = TbNewHandleClear(kPointerRecordBytes);
    if (handle == nullptr) {
        block.error = kNoMemory;
        return;
    }
    std::memcpy(*handle, record, sizeof record);
    block.pointer = handle;
}

void FieldRelation(HostParamBlock& block)
{
    block.name[0] = 0;
    const VTableDef* definition = FieldOf(block);
    if (definition == nullptr)
        return;
    // A subtable field relates to nothing and carries no attributes here.
    const bool subtable = definition->FieldType(block.field) == kFieldSubtable;
    block.param1 = subtable ? 0 : definition->RelatedTable(block.field);
    block.param2 = subtable ? 0 : definition->RelatedField(block.field);
    block.param3 = 0;
    block.param4 = subtable ? 0 : definition->FieldFlags(block.field);
}

// The relation words alone (the choice list is not looked at).
void FieldRelationWords(HostParamBlock& block)
{
    const VTableDef* definition = FieldOf(block);
    if (definition == nullptr)
        return;
    const bool subtable = definition->FieldType(block.field) == kFieldSubtable;
    block.param1 = subtable ? 0 : definition->RelatedTable(block.field);
    block.param2 = subtable ? 0 : definition->RelatedField(block.field);
    block.param3 = 0;
}

// Whether the user may read (param1 1) or change (2) the table's records.
void TableAccessAnswer(HostParamBlock& block)
{
    if (TableDefOf(block.table, block) == nullptr)
        return;
    const TableDirectoryEntry* entry = Structure()->DirectoryEntry(block.table);
    if (entry == nullptr || (block.param1 != 1 && block.param1 != 2))
        return;
    block.param1 = DbIsUserInGroup(block.param1 == 1 ? entry->loadGroup : entry->modifyGroup) ? 1 : 0;
}

// Database parameter 13 of table param1.
void TableParameterAnswer(HostParamBlock& block)
{
    constexpr int32_t kTableParameter = 13;
    const int16_t table = int16_t(std::clamp(block.param1, int32_t(INT16_MIN), int32_t(INT16_MAX)));
    block.param1 = AccessDatabaseParameter(table, kTableParameter, /*set=*/false, 0, nullptr);
}

// The sum, average, minimum or maximum (param1 1 to 4) of a numeric field
// over the selection into realValue; 0 for another number.
void FieldAggregateCall(HostParamBlock& block)
{
    block.realValue = 0.0;
    if (FieldDefOf(block.table, block.field, block) == nullptr)
        return;
    uint8_t type = 0;
    double value = 0.0;
    if (ComputeFieldAggregate(int16_t(std::clamp(block.param1, 0, 5)), block.table, block.field, &value, &type))
        block.realValue = value;
}

// --- records and selections ---

TableState* StateOf(int16_t table, HostParamBlock& block)
{
    if (TableDefOf(table, block) == nullptr)
        return nullptr;
    TableState* state = GetTableState(table);
    if (state == nullptr)
        block.error = kHostErrBadTable;
    return state;
}

// Makes the record at the 0-based position current.
void GotoPosition(int16_t table, int32_t position, bool manyToOne, bool oneToMany, HostParamBlock& block)
{
    TableState* state = StateOf(table, block);
    if (state == nullptr)
        return;
    if (position < 0 || position >= state->selectionSize) {
        block.error = kHostErrBadPosition;
        return;
    }
    const int32_t number = GetSelectedRecordNumber(position, table);
    if (number < 0 || !LoadCurrentRecord(number, table, manyToOne, oneToMany)) {
        block.error = kHostErrBadPosition;
        return;
    }
    state = GetTableState(table);
    state->selectionPosition = position;
}

void CreateRecord(HostParamBlock& block)
{
    if (StateOf(block.table, block) != nullptr)
        // A new record is always current; the options load its related records.
        (void)LoadCurrentRecord(kNewRecord, block.table, block.switch1 != 0, block.switch2 != 0);
}

// The position past a move, and the record there made current: a position
// outside the selection leaves no record loaded (next past the last record,
// previous before the first).
void MoveToPosition(int16_t table, int32_t position, HostParamBlock& block)
{
    TableState* state = StateOf(table, block);
    if (state == nullptr)
        return;
    if (position >= 0 && position < state->selectionSize) {
        GotoPosition(table, position, block.switch1, block.switch2, block);
        return;
    }
    UnloadCurrentRecord(table);
    if (TableState* after = GetTableState(table))
        after->selectionPosition = position;
}

void NextRecord(HostParamBlock& block)
{
    TableState* state = StateOf(block.table, block);
    if (state == nullptr)
        return;
    // From before the first record the next one is the first: a position
    // that stayed before the start would leave a plug-in's loop of "first
    // before-start test, then next" unable to ever reach a record.
    int32_t position = state->selectionPosition == kHostBeforeFirst ? 0 : state->selectionPosition + 1;
    if (position > state->selectionSize)
        position = state->selectionSize;
    MoveToPosition(block.table, position, block);
}

void PreviousRecord(HostParamBlock& block)
{
    TableState* state = StateOf(block.table, block);
    if (state == nullptr)
        return;
    const int32_t position = state->selectionPosition;
    MoveToPosition(block.table, position < 1 || position == kHostBeforeFirst ? kHostBeforeFirst : position - 1,
        block);
}

void FirstRecord(HostParamBlock& block)
{
    MoveToPosition(block.table, 0, block);
}

void GotoSelected(HostParamBlock& block)
{
    GotoPosition(block.table, block.position, block.switch1, block.switch2, block);
}

void SaveRecord(HostParamBlock& block)
{
    TableState* state = StateOf(block.table, block);
    if (state == nullptr || state->record == nullptr)
        return;
    if (!SaveCurrentRecordForPlugin(block.table))
        block.error = LastSaveError() != 0 ? LastSaveError() : kHostErrUnknownSelector;
}

void BeforeSelection(HostParamBlock& block)
{
    if (TableState* state = StateOf(block.table, block))
        block.param1 = state->selectionPosition == kHostBeforeFirst || state->selectionSize == 0 ? 1 : 0;
}

void EndSelection(HostParamBlock& block)
{
    if (TableState* state = StateOf(block.table, block))
        block.param1 = state->selectionPosition < state->selectionSize || state->selectionPosition == kHostBeforeFirst
            ? 0
            : 1;
}

void RecordLocked(HostParamBlock& block)
{
    if (TableState* state = StateOf(block.table, block))
        block.param1 = state->record != nullptr && state->readOnly != 0 ? 1 : 0;
}

void ReloadAtPosition(HostParamBlock& block)
{
    TableState* state = StateOf(block.table, block);
    if (state != nullptr && state->selectionPosition >= 0 && state->selectionPosition < state->selectionSize)
        GotoPosition(block.table, state->selectionPosition, false, false, block);
}

void OnlyRecord(HostParamBlock& block)
{
    TableState* state = StateOf(block.table, block);
    if (state == nullptr)
        return;
    if (block.position < 0 || block.position >= TableRecordCount(block.table)) {
        block.error = kHostErrBadPosition;
        return;
    }
    SelectOnlyRecord(block.table, block.position);
    state = GetTableState(block.table);
    state->selectionPosition = 0;
    if (state->selectionSize > 0)
        GotoPosition(block.table, 0, false, false, block);
}

void FetchSelectionStates(HostParamBlock& block)
{
    if (block.table == -1) {
        SyncSelectionStates(-1);
        return;
    }
    if (StateOf(block.table, block) != nullptr)
        SyncSelectionStates(block.table);
}

void RecordsInSelection(HostParamBlock& block)
{
    if (TableState* state = StateOf(block.table, block))
        block.param1 = state->selectionSize;
}

void SelectedPosition(HostParamBlock& block)
{
    if (TableState* state = StateOf(block.table, block))
        block.param1 = state->selectionPosition;
}

void CurrentRecordNumber(HostParamBlock& block)
{
    if (TableState* state = StateOf(block.table, block))
        block.position = state->recordNumber;
}

// The current record of the table, checked.
RecordBuffer* CurrentRecord(int16_t table, int16_t field, const VTableDef** definition, HostParamBlock& block)
{
    if (table == 0) {
        // A subtable's field list names fields but holds no record: 4001
        // without a list, 4003 for a field outside it, else 4004.
        *definition = FieldOf(block);
        if (*definition != nullptr)
            block.error = kHostErrNoCurrentRecord;
        *definition = nullptr;
        return nullptr;
    }
    *definition = FieldDefOf(table, field, block);
    if (*definition == nullptr)
        return nullptr;
    TableState* state = GetTableState(table);
    if (state == nullptr || state->record == nullptr) {
        block.error = kHostErrNoCurrentRecord;
        return nullptr;
    }
    return state->record;
}

void CountSubrecords(HostParamBlock& block)
{
    const VTableDef* definition = nullptr;
    RecordBuffer* record = CurrentRecord(block.table, block.field, &definition, block);
    if (record == nullptr) {
        // Without a record there are no subrecords to count.
        if (block.error == kHostErrNoCurrentRecord && block.table != 0) {
            block.error = 0;
            block.param1 = 0;
        }
        return;
    }
    FieldValue value;
    GetRecordFieldValue(definition, record, block.field, &value);
    int32_t count = 0;
    for (RecordBuffer* sub = value.subrecords; sub != nullptr; sub = sub->nextSubrecord)
        ++count;
    block.param1 = count;
}

// A field's value into the block's field for its type: the type in param1;
// texts, pictures and BLOBs as the record's own block, which the caller
// reads and never disposes of; another type is a bad field.
void PutFieldValue(HostParamBlock& block, uint8_t type, const FieldValue& value)
{
    block.param1 = type;
    switch (type) {
    case kFieldAlpha:
        PutPascal(block.shortText, value.alpha, kShortTextMax);
        break;
    case kFieldReal: block.realValue = value.real; break;
    case kFieldDate: std::memcpy(block.dateValue, value.date, sizeof block.dateValue); break;
    case kFieldBoolean: block.wordValue = value.word != 0 ? 1 : 0; break;
    case kFieldInteger: block.wordValue = value.word; break;
    case kFieldLongInteger:
    case kFieldTime:
        block.longValue = value.longValue;
        break;
    case kFieldText:
    case kFieldPicture:
    case kFieldBlob:
        // Lengths are 32 bits wide in this block: a value of 32768 bytes
        // or more gives its size, not -1, so the caller reads it whole.
        block.dataHandle = value.block;
        block.dataLength = value.block != nullptr ? TbGetHandleSize(value.block) : 0;
        break;
    default:
        block.error = kHostErrBadField;
        break;
    }
}

void GetFieldValueCall(HostParamBlock& block)
{
    const VTableDef* definition = nullptr;
    RecordBuffer* record = CurrentRecord(block.table, block.field, &definition, block);
    if (record == nullptr)
        return;
    const uint8_t type = definition->FieldType(block.field);
    FieldValue value;
    GetRecordFieldValue(definition, record, block.field, &value);
    PutFieldValue(block, type, value);
}

void SetFieldValueCall(HostParamBlock& block)
{
    const VTableDef* definition = nullptr;
    RecordBuffer* record = CurrentRecord(block.table, block.field, &definition, block);
    if (record == nullptr)
        return;
    // A record another link holds is shown read-only: a value written
    // into it would never be saved, so the write is refused.
    if (const TableState* state = GetTableState(block.table); state != nullptr && state->recordBusy != 0) {
        block.error = kErrRecordBusy;
        return;
    }
    const uint8_t type = definition->FieldType(block.field);
    block.param1 = type;
    FieldValue value;
    switch (type) {
    case kFieldAlpha:
        PutPascal(value.alpha, block.shortText, std::min<int32_t>(kMaxAlphaLength, definition->AlphaLength(block.field)));
        break;
    case kFieldReal: value.real = block.realValue; break;
    case kFieldDate: std::memcpy(value.date, block.dateValue, sizeof value.date); break;
    case kFieldBoolean:
        value.word = (block.wordValue & 0xFF) != 0 ? 1 : 0;
        break;
    case kFieldInteger: value.word = block.wordValue; break;
    case kFieldLongInteger:
    case kFieldTime:
        value.longValue = block.longValue;
        break;
    case kFieldText:
    case kFieldPicture:
    case kFieldBlob: {
        Handle data = block.dataHandle;
        if (data != nullptr && !TbIsLiveHandle(data)) {
            block.error = kHostErrUnknownSelector;   // not a handle of this program
            return;
        }
        if (data != nullptr) {
            const int32_t size = TbGetHandleSize(data);
            if (block.dataLength < 0 || block.dataLength > size) {
                block.error = kHostErrValueTooLong;
                return;
            }
            // The handle may carry spare room past the data: the field
            // keeps exactly the data.
            if (block.dataLength < size)
                TbSetHandleSize(data, block.dataLength);
        }
        value.block = data != nullptr && block.dataLength > 0 ? data : nullptr;
        value.blockLength = value.block != nullptr ? block.dataLength : 0;
        // An empty value takes no block: this side owns it now and drops it.
        if (data != nullptr && value.block == nullptr) {
            TbDisposeHandle(data);
            block.dataHandle = nullptr;
        }
        // A text is copied: the record keeps the copy, the caller's handle
        // is disposed and both handle slots name the copy (pictures and
        // BLOBs are kept as they are given).
        if (type == kFieldText && value.block != nullptr) {
            Handle copy = TbNewHandle(value.blockLength);
            if (copy == nullptr) {
                block.error = kErrOutOfMemory;
                return;
            }
            std::memcpy(*copy, *data, size_t(value.blockLength));
            TbDisposeHandle(data);
            value.block = copy;
            block.dataHandle = copy;
            block.pointer = copy;
        }
        break;
    }
    default:
        block.error = kHostErrBadField;
        return;
    }
    SetRecordFieldValue(definition, record, block.field, value);
    // The record saved next writes the field: the value is a change as a
    // method's assignment is.
    if (TableState* state = GetTableState(block.table); state != nullptr)
        state->modified = 1;
    if (!record->IsPlaceholder()) {
        SetBitInBuffer(record->changedFields, block.field, true);
        SetBitInBuffer(record->assignedFields, block.field, true);
    }
}

// The query runs as the query command runs it, with the table's own
// pending lines: the block's query lines are not given to the editor as
// its preset, because the query editor of the user environment takes no
// preset lines through the seam this layer reaches it by.
void QuerySelection(HostParamBlock& block)
{
    if (StateOf(block.table, block) != nullptr)
        block.param1 = RunQuery(block.table, 0);
}

void RelateOne(HostParamBlock& block)
{
    if (StateOf(block.table, block) != nullptr)
        // The plug-in reads the related records themselves; a load that fails was reported.
        (void)LoadCurrentRecord(kRelationsOnly, block.table, /*manyToOne=*/true, /*oneToMany=*/false);
}

void RelateMany(HostParamBlock& block)
{
    if (StateOf(block.table, block) != nullptr)
        // As for RelateOne: the related selections are what the plug-in reads.
        (void)LoadCurrentRecord(kRelationsOnly, block.table, /*manyToOne=*/false, /*oneToMany=*/true);
}

// `field` names a field of `table` whose relation gives the table joined
// into, not that table's number: the framework's engine bridge, the one
// caller, asks by field (VEngine::JoinSelection).
void JoinSelectionCall(HostParamBlock& block)
{
    const VTableDef* definition = FieldDefOf(block.table, block.field, block);
    if (definition == nullptr)
        return;
    const int16_t target = definition->RelatedTable(block.field);
    block.switch1 = target != 0 && JoinSelection(block.table, target) ? 1 : 0;
}

void RelateSelectionCall(HostParamBlock& block)
{
    if (FieldDefOf(block.table, block.field, block) != nullptr)
        block.error = RelateSelection(block.table, block.field);
}

// A field of a subrecord (1-based) of the current record's subtable field.
void GetSubfieldValueCall(HostParamBlock& block)
{
    const VTableDef* definition = nullptr;
    RecordBuffer* record = CurrentRecord(block.table, block.field, &definition, block);
    if (record == nullptr)
        return;
    // No such subrecord or subfield: the value kind 5, undefined.
    constexpr int32_t kUndefinedKind = 5;
    const VTableDef* subtable = definition->Subtable(block.field);
    const int16_t subfield = int16_t(block.param1);
    if (subtable == nullptr || !subtable->IsValidField(subfield)) {
        block.param1 = kUndefinedKind;
        return;
    }
    FieldValue chain;
    GetRecordFieldValue(definition, record, block.field, &chain);
    RecordBuffer* sub = chain.subrecords;
    for (int32_t i = 1; sub != nullptr && i < block.param2; ++i)
        sub = sub->nextSubrecord;
    if (block.param2 < 1 || sub == nullptr) {
        block.param1 = kUndefinedKind;
        return;
    }
    const uint8_t type = subtable->FieldType(subfield);
    FieldValue value;
    GetRecordFieldValue(subtable, sub, subfield, &value);
    PutFieldValue(block, type, value);
}

// --- sorting a selection ---

// The sort lines become the table's sort criteria (lines on text,
// picture, subtable and BLOB fields are left out) and the database
// layer's order-by sorts the selection without its dialog. A line naming
// a table or field outside the structure refuses the whole sort: the
// order stays as it was.
void SortSelection(HostParamBlock& block)
{
    if (StateOf(block.table, block) == nullptr)
        return;
    const VStructure* structure = Structure();
    struct Line {
        int16_t table;
        int16_t field;
        bool descending;
    };
    std::vector<Line> lines;
    const unsigned char* entries = HostBlockEntries(&block);
    for (int32_t i = 0; i < block.count; ++i) {
        const unsigned char* entry = entries + i * kHostBlockEntrySize;
        Line line{};
        std::memcpy(&line.field, entry + 2, 2);
        std::memcpy(&line.table, entry + 4, 2);
        if (line.table == 0)
            line.table = block.table;
        line.descending = entry[6] == 5;
        const VTableDef* definition = structure->IsValidTable(line.table) ? structure->TableDef(line.table) : nullptr;
        if (definition == nullptr) {
            block.error = kHostErrBadTable;
            return;
        }
        if (!definition->IsValidField(line.field)) {
            block.error = kHostErrBadField;
            return;
        }
        const uint8_t type = definition->FieldType(line.field);
        if (type == kFieldText || type == kFieldPicture || type == kFieldSubtable || type == kFieldBlob)
            continue;
        lines.push_back(line);
    }
    if (lines.empty())
        return;
    ReleaseTableEntryHandles(block.table);
    for (const Line& line : lines)
        AddSortCriterion(block.table, /*isField=*/true, line.descending ? kSortDescending : kSortAscending, line.field,
            line.table == block.table ? int16_t(0) : line.table, nullptr);
    (void)OrderBy(block.table, /*refuse=*/false, /*forceDialog=*/false);   // the outcome is the layer's error
}

// --- fields of a range of the selection into arrays ---

struct ArrayColumn {
    int16_t table;
    int16_t field;
    uint8_t type;
    HostVariable record;
};

uint8_t ArrayKindOfField(uint8_t type)
{
    switch (type) {
    case kFieldReal: return kVarRealArray;
    case kFieldInteger: return kVarIntegerArray;
    case kFieldLongInteger:
    case kFieldTime:
        return kVarLongArray;
    case kFieldDate: return kVarDateArray;
    case kFieldBoolean: return kVarBooleanArray;
    case kFieldAlpha:
    case kFieldText:
        return kVarTextArray;
    default: return 0;
    }
}

void PutColumnValue(ArrayColumn& column, int32_t index, const FieldValue& value)
{
    switch (column.type) {
    case kFieldReal: HostSetElementFromReal(&column.record, index, value.real); break;
    case kFieldInteger: HostSetElementFromWord(&column.record, index, value.word); break;
    case kFieldLongInteger:
    case kFieldTime:
        HostSetElementFromLong(&column.record, index, value.longValue);
        break;
    case kFieldDate:
        HostSetDateElement(&column.record, index, VDateRecord{ value.date[0], value.date[1], value.date[2] });
        break;
    case kFieldBoolean: HostSetBooleanElement(&column.record, index, value.word != 0); break;
    case kFieldAlpha: {
        VText text;
        text.FromChars(value.alpha + 1, 0, value.alpha[0], kCharSetMacRoman);
        HostSetTextElement(&column.record, index, text);
        break;
    }
    case kFieldText: {
        VText text;
        if (value.block != nullptr)
            text.FromChars(*value.block, 0, TbGetHandleSize(value.block), kCharSetMacRoman);
        HostSetTextElement(&column.record, index, text);
        break;
    }
    default:
        break;
    }
}

void SelectionToArrays(HostParamBlock& block)
{
    const auto* request = static_cast<const unsigned char*>(block.pointer);
    if (request == nullptr) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    int32_t first = 0;
    int32_t count = 0;
    int16_t table = 0;
    int16_t pairs = 0;
    std::memcpy(&first, request + kRequestFirstOffset, 4);
    std::memcpy(&count, request + kRequestCountOffset, 4);
    std::memcpy(&table, request + kRequestTableOffset, 2);
    std::memcpy(&pairs, request + kRequestFieldCountOffset, 2);
    TableState* state = StateOf(table, block);
    if (state == nullptr || pairs < 0)
        return;
    const VStructure* structure = Structure();
    std::vector<ArrayColumn> columns;
    bool related = false;
    for (int16_t i = 0; i < pairs; ++i) {
        ArrayColumn column{};
        std::memcpy(&column.table, request + kRequestPairsOffset + 4 * i, 2);
        std::memcpy(&column.field, request + kRequestPairsOffset + 4 * i + 2, 2);
        const VTableDef* definition = FieldDefOf(column.table, column.field, block);
        if (definition == nullptr)
            return;
        column.type = definition->FieldType(column.field);
        std::memset(&column.record, 0, sizeof column.record);
        SetHostVariableKind(&column.record, ArrayKindOfField(column.type));
        related = related || column.table != table;
        columns.push_back(column);
    }
    // Positions first - 1 .. first + count - 2 of the selection; 0: all.
    int32_t from = 0;
    int32_t to = state->selectionSize - 1;
    if (first != 0) {
        from = std::max(first - 1, 0);
        to = std::min(first + count - 2, to);
    }
    const int32_t rows = std::max(to - from + 1, 0);
    const int32_t oldPosition = state->selectionPosition;
    bool ok = true;
    for (ArrayColumn& column : columns)
        ok = ok && (HostVariableKind(column.record) == 0 || HostResizeArray(&column.record, rows));
    for (int32_t row = 0; ok && row < rows; ++row) {
        const int32_t number = GetSelectedRecordNumber(from + row, table);
        if (number < 0 || !LoadCurrentRecord(number, table, related, false)) {
            block.error = kHostErrBadPosition;
            ok = false;
            break;
        }
        for (ArrayColumn& column : columns) {
            TableState* columnState = GetTableState(column.table);
            if (columnState == nullptr || columnState->record == nullptr)
                continue;
            FieldValue value;
            GetRecordFieldValue(structure->TableDef(column.table), columnState->record, column.field, &value);
            PutColumnValue(column, row + 1, value);
        }
    }
    Handle result = ok ? TbNewHandleClear(2 + int32_t(columns.size()) * kResultDescriptorSize) : nullptr;
    if (ok && result == nullptr)
        block.error = -108;
    if (result != nullptr) {
        const int16_t arrays = int16_t(columns.size());
        std::memcpy(*result, &arrays, 2);
        for (size_t i = 0; i < columns.size(); ++i) {
            unsigned char* descriptor = reinterpret_cast<unsigned char*>(*result) + 2 + i * kResultDescriptorSize;
            const int16_t kind = HostVariableKind(columns[i].record);
            const int32_t elements = HostGetArraySize(columns[i].record);
            Handle storage = HostVariableHandle(columns[i].record);
            std::memcpy(descriptor, &kind, 2);
            std::memcpy(descriptor + 2, &elements, 4);
            std::memcpy(descriptor + 6, &storage, sizeof storage);
        }
    } else {
        for (ArrayColumn& column : columns)
            VEngine::ClearVariableRecord(&column.record);
    }
    block.pointer = result;
    if (oldPosition >= 0 && oldPosition < state->selectionSize) {
        HostParamBlock restore = block;
        GotoPosition(table, oldPosition, false, false, restore);
    }
}

// --- the engine's facts ---

// How deep plug-ins' method runs (118) nest: a plug-in asked while one
// runs is inside a method callback.
int32_t sMethodCallbackDepth = 0;

// The host's environment (56). The flag words number their bits from the
// most significant: bits 1 and 5 always, 3 when the calling process shows
// no menu bar of its own, 4 for compiled code (never here), 7 inside a
// method callback; the first word's bit 2 (the host's first switch) is
// never set. There are no volume or folder numbers on this system: they
// answer 0, as the host setting word does.
void EngineInfo(HostParamBlock& block)
{
    constexpr uint32_t kAlways = (1u << 30) | (1u << 26);
    constexpr uint32_t kNoOwnMenuBar = 1u << 28;
    constexpr uint32_t kInMethodCallback = 1u << 24;
    const taskuser* context = CurrentLanguageContext();
    uint32_t flags = kAlways;
    if (context == nullptr || context->processMenuBar == 0)
        flags |= kNoOwnMenuBar;
    if (sMethodCallbackDepth > 0)
        flags |= kInMethodCallback;
    block.pointer = nullptr;
    block.param1 = int32_t(flags);
    block.param2 = int32_t(kHostClientVersion);
    block.param3 = 0;
    block.param4 = 0;
    const std::string& name = OpenDatabaseName();
    const size_t length = std::min<size_t>(name.size(), 255);
    block.name[0] = uint8_t(length);
    std::memcpy(block.name + 1, name.data(), length);
    block.dateValue[0] = 0;
    block.realValue = 0;
    block.longValue = 0;
    block.shortText[0] = 0;
    block.switch2 = 0;
}

void CenturySettings(HostParamBlock& block)
{
    block.param1 = kDefaultPivot;
    block.param2 = kDefaultCentury;
}

// 535: 1 with the host's first mode switch (none here), else 2 outside
// the design environment's process (this program runs none).
void CanAccessData(HostParamBlock& block)
{
    block.param1 = kDataAccessible;
}

// The texts travel by address in pointer and dataHandle (the 32-bit
// params hold no address here), their lengths in param3 and param4. A
// negative first length (its absolute value is the length) asks for the
// search comparison, in which "@" of the second text is a wildcard.
void CompareTexts(HostParamBlock& block)
{
    const auto* a = static_cast<const unsigned char*>(block.pointer);
    const auto* b = reinterpret_cast<const unsigned char*>(block.dataHandle);
    const bool search = block.param3 < 0;
    const int64_t lengthA = search ? -int64_t(block.param3) : block.param3;
    if (a == nullptr || b == nullptr || block.param4 < 0) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    if (lengthA > INT16_MAX || block.param4 > INT16_MAX) {
        block.error = kHostErrValueTooLong;
        return;
    }
    block.param1 = CompareText(a, b, int32_t(lengthA), block.param4, search);
}

void Presentation(HostParamBlock& block)
{
    // The application defines no presentation of its own: the structure's
    // numbers are the ones shown.
    block.param1 = 0;
}

void Ignored(HostParamBlock&)
{
}

// A plug-in's help tip: the short text, or the name when longValue is
// 'TIPS', beside the global rectangle the handle slot points at (a 32-bit
// parameter holds no address here), at (param3, param4) when param2 is
// 'WHER'. param1 answers whether the tip shows.
void ShowPluginTip(HostParamBlock& block)
{
    constexpr int32_t kTipsText = 0x54495053;   // 'TIPS'
    constexpr int32_t kTipsPlace = 0x57484552;  // 'WHER'
    const unsigned char* text = block.longValue == kTipsText ? block.name : block.shortText;
    const size_t length = block.longValue == kTipsText ? text[0] : std::min<size_t>(text[0], 80);
    const Rect rect = block.pointer != nullptr ? *static_cast<const Rect*>(block.pointer) : Rect{};
    const bool placed = block.param2 == kTipsPlace;
    block.param1 = ShowTipWindow(std::string(reinterpret_cast<const char*>(text + 1), length), rect,
                       placed ? int16_t(block.param3) : int16_t(0), placed ? int16_t(block.param4) : int16_t(0))
        ? 1
        : 0;
}

using Handler = void (*)(HostParamBlock& block);

struct Route {
    int16_t selector;   // absolute value
    Handler handler;
};

constexpr Route kRoutes[] = {
    { 1, CreateRecord },
    { 2, SaveRecord },
    { 3, NextRecord },
    { 4, PreviousRecord },
    { 5, GotoSelected },
    { 6, RecordsInSelection },
    { 7, HostDeleteSelectionCall },
    { 8, FirstRecord },
    { 9, CountTables },
    { 10, InTableView<CountFields> },
    { 11, InTableView<TableProperties> },
    { 12, FieldProperties },
    { 13, SortSelection },
    { 14, QuerySelection },
    { 15, BeforeSelection },
    { 16, EndSelection },
    { 17, GetFieldValueCall },
    { 18, SetFieldValueCall },
    { 19, HostGetVariableCall },
    { 20, HostSetVariableCall },
    { 23, HostCurrentPluginCall },
    { 24, HostFirstBufferCall },
    { 25, HostSecondBufferCall },
    { 26, HostRecordImageCall },
    { 27, HostReplaceRecordCall },
    { 28, HostSelectionToSetCall },
    { 29, HostSetToSelectionCall },
    { 30, HostRunTextCall },
    { 32, HostAbsentServiceCall },   // methods are stored by the design environment alone
    { 31, HostEvaluateTextCall },
    { 36, CountSubrecords },
    { 40, RecordLocked },
    { 41, HostReadOnlyStateCall },
    { 42, ReloadAtPosition },
    { 43, RelateOne },
    { 44, RelateMany },
    { 45, HostConstantOneCall },
    { 46, HostRedrawFormCall },   // the whole form: no walk over its objects
    { 47, HostValueToTextCall },
    { 48, PopUpTableFields },
    { 49, PopUpTablesWithFields },
    { 50, FieldFromName },
    { 51, SelectedPosition },
    { 56, EngineInfo },
    { 57, HostProcessSwitchCall },
    { 60, CompareTexts },
    { 61, HostTextToValueCall },
    { 64, HostFindPluginCall },
    { 65, HostBroadcastAreasCall },
    { 66, HostRetitleExternalWindowCall },
    { 67, HostOpenExternalWindowCall },
    { 68, HostCloseExternalWindowCall },
    { 69, HostNoGlobalCall },
    { 73, CurrentRecordNumber },
    { 74, HostAddToSetCall },
    { 75, HostCreateEmptySetCall },
    { 76, HostDeleteSetCall },
    { 81, HostNoTextEditRecordCall },   // the program edits with its own editor
    { 82, HostTokenizeFormulaCall },
    { 83, HostRunTokensCall },
    { 84, HostEvaluateFormulaCall },
    { 85, HostNewProcessCall },
    { 86, HostEndProcessCall },
    { 87, HostPauseProcessCall },
    { 88, HostResumeProcessCall },
    { 89, HostDelayProcessCall },
    { 90, HostWindowProcessCall },
    { 91, HostCurrentProcessCall },
    { 92, HostSetWindowProcessCall },
    { 93, HostCheckTimeSliceCall },
    { 94, HostProcessInfoCall },
    { 95, HostCountProcessesCall },
    { 96, OnlyRecord },
    { 97, HostActivateProcessWindowsCall },
    // Blocks of data the server keeps under a name and two words (read,
    // write, existence); the numbered records of 102 and 103 it does not
    // keep.
    { 100, HostReadDataBlockCall },
    { 101, HostWriteDataBlockCall },
    { 102, HostAbsentHandleCall },
    { 103, HostAbsentServiceCall },
    { 104, HostTakePrinterCall },
    { 105, HostReleasePrinterCall },
    { 113, HostNoGlobalCall },
    { 114, Ignored },
    { 116, HostNoTextEditRecordCall },   // the program edits with its own editor
    { 115, HostStoredDocumentCall },   // the structure is the server's: no file of it here
    { 117, HostFindMethodCall },
    { 118, HostRunMethodCall },   // no compiled code calls in: no interpreter switch, no special callback
    { 120, HostTryPrinterCall },
    { 121, HostProcessRectangleCall },
    { 122, HostYieldCall },
    { 125, HostGetInterprocessVariableCall },
    { 126, HostSetInterprocessVariableCall },
    { 127, HostDataBlockExistsCall },
    { 128, HostImageFieldTextCall },
    { 129, HostNoHandleCall },
    { 130, HostNoPrintSettingsCopyCall },   // the print layer keeps no settings record to copy
    { 131, FieldRelation },
    { 134, Ignored },   // the next-window flag has no reader in this window layer
    { 135, HostCallProcessCall },
    { 143, HostNoEventTrapsCall },
    { 144, HostNoEventTrapsCall },
    { 147, HostNoEventTrapsCall },   // the scheduler's event hooks are always in place
    { 148, HostYieldCall },
    { 146, FetchSelectionStates },
    { 149, HostPrintJobRunsCall },
    { 153, HostValueKindCall },
    { 156, HostRealsToExtendedCall },
    { 157, HostExtendedToRealsCall },
    { 158, HostNewProcessCall },
    { 159, HostNoGlobalCall },
    { 162, HostTokenBlockOrderCall },   // token blocks are made here, in this order and format
    { 161, HostNativeWindowCall },   // no native windows or device contexts here
    { 163, HostNoGlobalCall },
    { 164, HostSettingHalfWordCall },
    { 165, HostPostEventCall },
    { 167, HostAbsentServiceCall },   // tables are created by the design environment alone
    { 168, HostInstallHookCall },
    { 169, HostPluginInfoCall },
    { 170, HostWebProviderCall },
    { 171, HostWebReplyFilterCall },
    { 172, HostStartWebServerCall },
    { 173, HostStopWebServerCall },
    { 174, HostWebServerPortCall },
    { 175, HostSetWebSettingCall },
    { 176, HostWebContextCall },   // the web layer hands out no context numbers
    { 177, HostWebTimeoutCall },
    { 178, HostToolbarStateCall },
    { 179, HostShowToolbarCall },
    { 180, HostStartAreaDragCall },
    { 183, HostSetSharedValueCall },
    { 184, HostGetSharedValueCall },
    { 185, HostTokensToTextCall },
    { 220, HostAbsentServiceCall },   // no path documents: a structure is opened by its path
    { 202, HostCloseDialogCall },
    { 207, HostDialogGetLongCall },
    { 208, HostDialogSetLongCall },
    { 209, HostDialogGetRealCall },
    { 210, HostDialogSetRealCall },
    { 211, HostDialogGetTextCall },
    { 212, HostDialogSetTextCall },
    { 242, HostDialogArraySizeCall },
    { 248, HostCheckFormulaCall },
    { 254, HostConvertPictureCall },   // no metafiles on this platform; the result in dataHandle
    { 255, HostStackLeftCall },
    { 264, HostShellOpenCall },
    { 256, HostDialogSwitchGetCall },
    { 257, HostDialogSwitchSetCall },
    { 300, HostNoControlTrackingCall },   // a plug-in's windows have no toolbox controls to track
    { 301, Presentation },
    { 302, Ignored },
    { 303, Ignored },
    { 305, ShowPluginTip },
    { 307, HostStandardMenuItemsCall },
    { 310, HostAddResourceCall },
    { 311, HostRemoveResourceCall },
    { 312, HostGetResourceCall },
    { 313, HostGetIndexedResourceCall },
    { 314, HostMarkResourceCall },   // no entry flag: the attribute bits hold the use counter
    { 315, HostDetachResourceCall },
    { 316, HostLoadResourceCall },   // the layer's handles are loaded from the get on
    { 317, HostCountResourcesCall },
    { 318, HostResourceInfoCall },
    { 319, HostSetResourceNameCall },
    { 320, HostCountResourceTypesCall },
    { 321, HostIndexedResourceTypeCall },
    { 322, HostLockResourceCall },
    { 323, HostCurrentFileOnlyCall },   // the layer has no current-file-only search
    { 324, HostResourceIdListCall },
    { 325, HostResourceNameListCall },
    { 326, HostResourceTypeListCall },
    { 334, HostPreferencesResourceFileCall },
    { 335, HostProgramFolderCall },
    { 336, HostCloseDialogCall },
    { 342, HostOpenResourceFileCall },
    { 343, HostCloseResourceFileCall },
    // Structure files are built by the design environment, which this
    // client does not have: no file, table, field or relation is made.
    { 346, HostNoStructureFileCall },
    { 347, HostStructureResourceFileCall },
    { 348, HostUpdateResourceFileCall },
    { 349, HostAbsentServiceCall },
    { 350, HostAbsentServiceCall },
    { 351, HostAbsentServiceCall },
    { 352, HostAbsentServiceCall },
    { 353, FieldRelationWords },
    { 354, HostStoreNamedSelectionCall },
    { 355, HostUseNamedSelectionCall },
    { 356, HostClearNamedSelectionCall },
    { 357, HostNextWindowKindCall },
    { 361, HostWaitNextEventCall },
    { 362, HostTakeNextEventCall },
    // The windows are the window layer's own: a plug-in gets none made
    // (379) or closed (380) for it.
    { 379, HostAbsentHandleCall },
    { 380, HostAbsentServiceCall },
    { 382, Ignored },
    { 383, Ignored },
    { 384, HostUseResourceFileCall },
    { 392, HostUniqueResourceIdCall },
    { 400, HostCurrentUserNumberCall },
    { 401, HostNoRoutineAddressesCall },   // no routine addresses fit a 32-bit word
    { 402, HostAbsentPictureCall },   // no picture editor: the design tools' own
    { 403, HostCurrentUserNameCall },
    { 410, HostReleaseResultCall },
    { 411, HostStructurePreferencesPathCall },
    { 412, JoinSelectionCall },
    { 413, RelateSelectionCall },
    { 414, HostProcessFlagCall },
    { 415, HostAbsentServiceCall },   // design objects are edited only by the design environment
    { 417, HostResourceAttributesCall },
    { 418, HostActivateWindowWithFlagCall },
    { 419, HostWindowSecondStateCall },
    { 420, HostFrontWindowCall },
    { 421, HostActivateWindowCall },
    { 423, HostMethodIdentifierCall },
    { 422, HostWindowFirstStateCall },
    { 424, HostConvertTextCall },
    { 426, HostSettingWordCall },
    { 427, HostClientFolderPathCall },
    { 432, HostInstanceHandleCall },
    { 433, HostNoSharedMemoryCall },
    { 434, HostHandleServiceCall },
    { 436, HostExchangeCallbackSlotCall },
    { 437, HostComputerAddressesCall },
    { 439, HostReleaseResourceOnServerCall },
    { 440, HostEditorStateCall },
    { 441, HostCompressMemoryCall },
    { 442, HostShowableMethodsCall },
    // No frame window holds the program's windows here: no entries.
    { 445, HostNoFrameWindowEntryCall },
    { 446, HostAbsentServiceCall },
    { 449, HostNewDialogContextCall },
    { 500, HostWatchVariableCall },
    { 501, HostWatchFieldCall },
    { 502, HostWatchSelectionCall },
    { 503, HostRemoveWatchCall },
    { 504, SelectionToArrays },
    { 505, HostSymbolStringCall },
    { 506, HostCommandNumberCall },
    { 507, HostCommandNameCall },
    { 508, HostFindMethodCall },
    { 509, HostMethodNameCall },
    { 510, FieldAggregateCall },
    { 511, HostRedrawFormCall },
    { 512, HostRedrawFieldObjectsCall },
    { 513, NewReferenceRecord },
    { 514, HostCreateVariableCall },
    { 518, HostSortArraysCall },
    { 519, HostQuickReportEditorCall },
    { 520, HostLoadReportAreaCall },
    { 521, HostDisposeReportAreaCall },
    { 522, HostRunReportAreaCall },
    { 523, HostDefaultTableCall },
    { 524, HostSetAreaDragPropertiesCall },
    { 525, HostGetAreaDragPropertiesCall },
    { 526, HostNewReportAreaCall },
    { 527, HostAddReportColumnCall },
    { 530, HostReportSettingCall },
    { 531, CenturySettings },
    { 532, HostNoCompiledNamesCall },   // no compiled code runs in this client
    { 533, TableAccessAnswer },
    { 534, HostDrawWrappedTextCall },
    { 535, CanAccessData },
    { 536, HostObjectDragPropertiesCall },
    { 537, HostTableBitCall },
    { 538, HostMeasureWrappedTextCall },
    { 539, HostResynchroniseWatchCall },
    { 550, HostDrawingToPrinterCall },
    { 552, HostServerConnectionCall },
    { 551, HostClientFolderCall },   // the path text only: no path object leaves the program
    { 554, TableParameterAnswer },
    { 556, HostTakePrinterForJobCall },   // no print job is opened for a plug-in
    { 557, HostEndPrinterJobCall },
    { 558, HostTryPrinterForJobCall },
    { 559, GetSubfieldValueCall },
    { 562, HostCapPictureDepthCall },
    { 560, HostDeliverEventCall },
    { 561, HostProcessWindowCall },
    // The print layer has no block form of its settings and no settings
    // text to hand out or take.
    { 563, HostNoPrintSettingsTextCall },
    { 564, HostAbsentServiceCall },
    { 565, HostNoSpellLibraryCall },
    { 566, HostSameVariableCall },
    { 567, HostActiveProcessCall },
    { 581, HostAbsentHandleCall },
    { 582, HostAbsentServiceCall },
    { 584, HostAbsentServiceCall },   // no block of 581 was made
    { 585, HostReadReferenceCall },
    { 586, HostWriteReferenceCall },
    { 591, HostKeyboardSettingsCall },
    { 592, HostSaveKeyboardSettingsCall },   // an outside object cannot be checked
    { 593, HostNoFormWizardSamplesCall },
    { 595, HostDialectEntryCall },
    { 596, HostReleaseIntlObjectCall },
    { 597, HostSetAreaOwnFocusCall },
    { 598, HostKeyboardMappingRecordCall },
    { 600, HostAbsentServiceCall },   // the window table's entries keep no byte for plug-ins
    { 601, HostAbsentHandleCall },   // no form editor's layout model in this client
    { 605, HostSemaphoreValueCall },
    { 606, HostFileDigestCall },
};

// Selectors that do nothing while the calling process is the design
// environment's.
constexpr int16_t kDesignRefused[] = { 1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 19, 20, 24, 25, 26, 27, 28, 29,
    30, 31, 32, 36, 40, 41, 42, 43, 44, 46, 48, 49, 51, 57, 73, 74, 75, 76, 166, 559 };

// Selectors accepted and ignored: error 0, the block as the caller set it.
constexpr int16_t kIgnored[] = { 39, 52, 53, 54, 55, 58, 59, 62, 63, 70, 71, 72, 77, 78, 79, 154, 155, 181, 182, 304,
    344, 345, 555, 583 };

// The record, selection and field calls.
constexpr int16_t kRecordCalls[] = { 1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 26, 27, 28, 29, 36, 40, 41, 42,
    43, 44, 51, 73, 74, 75, 76, 96, 146, 166, 354, 355, 356, 504, 559 };
constexpr int16_t kNamedSelectionCalls[] = { 354, 355 };
// The structure questions, which read fresh definitions too.
constexpr int16_t kStructureCalls[] = { 9, 10, 11, 12, 45, 50, 131, 301, 302, 303, 353, 382, 383, 533 };

constexpr int16_t kHighestSelector = 607;
constexpr int16_t kRunMethodSelector = 118;
constexpr int16_t kSemaphoreSelectors[] = { 602, 603, 604 };
// Selectors answered -1 with the 10000 of their old callers in param2.
constexpr int16_t kRetiredWithLimit[] = { 119, 186 };
constexpr int32_t kRetiredLimit = 10000;

template <size_t N>
bool Contains(const int16_t (&set)[N], int16_t selector)
{
    return std::find(std::begin(set), std::end(set), selector) != std::end(set);
}

void RunSelector(int16_t absolute, HostParamBlock& block)
{
    if (absolute < 1 || absolute > kHighestSelector) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    if (Contains(kIgnored, absolute))
        return;
    // The program's own dialogs first: what they do not serve (a dialog
    // number that is not theirs) goes on to the operations below.
    if (ServePluginDialogCall(absolute, block))
        return;
    if (Contains(kRetiredWithLimit, absolute)) {
        block.error = kHostErrUnknownSelector;
        block.param2 = kRetiredLimit;
        return;
    }
    for (const Route& route : kRoutes) {
        if (route.selector != absolute)
            continue;
        if (Contains(kDesignRefused, absolute) && HostCallerIsDesignProcess())
            return;
        // The record and selection calls read fresh structure definitions
        // and answer the database layer's error of their own operation
        // (the named selections' server errors go to the process instead).
        const bool recordCall = Contains(kRecordCalls, absolute);
        if (Contains(kStructureCalls, absolute))
            SyncStructureDefinitions();
        if (recordCall) {
            SyncStructureDefinitions();
            SetClientErrors(0, GetSecondClientError());
        }
        // A project method is the process's own code, wherever the
        // plug-in calls it from.
        if (absolute == kRunMethodSelector) {
            ++sMethodCallbackDepth;
            RunOutOfPluginDialogVariables(route.handler, block);
            --sMethodCallbackDepth;
        } else
            route.handler(block);
        if (recordCall && block.error == 0 && !Contains(kNamedSelectionCalls, absolute))
            block.error = GetClientError();
        return;
    }
    block.error = kHostErrUnknownSelector;
}

} // namespace

int32_t CallPluginEntry(int16_t selector, HostParamBlock* block)
{
    if (block == nullptr)
        return 0;
    const int16_t absolute = int16_t(selector < 0 ? -int32_t(selector) : selector);
    // The semaphores are served before anything else of the call: they touch
    // only the semaphore list and write their own error.
    if (Contains(kSemaphoreSelectors, absolute)) {
        HostSemaphoreCall(absolute, *block);
        return 0;
    }
    block->hostCall = 1;
    block->error = 0;
    // What an operation does to the memory alert ends with the call.
    const uint8_t memoryAlert = MemAlertEnabled;
    RunSelector(absolute, *block);
    SetClientErrors(0, GetSecondClientError());
    MemAlertEnabled = memoryAlert;
    return 0;
}

void RegisterPluginHostEntry()
{
    if (gEngine != nullptr)
        gEngine->SetHostEntryPoint(&CallPluginEntry);
}
