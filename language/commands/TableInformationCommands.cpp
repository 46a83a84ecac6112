// The table and field information commands. The titles they set are the
// program's two title lists (db/TableTitles.h), which whatever shows a
// table or field name reads. An entry is found by its definition's
// address: definitions stay where they are while the structure is open (a
// reloaded definition takes its new contents in place), and the lists are
// emptied when the language's commands stop.
#include "language/commands/TableInformationCommands.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/EditorParser.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/StatementExecution.h"

#include "db/TableState.h"
#include "db/TableTitles.h"

#include "protocol/RecordBuffer.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The title lists are taken for the length of a command that changes them.
class TitleLockScope {
public:
    // Taken before the arguments are read and given back by the destructor, so each early return
    // of the two title setters releases the lock as well.
    TitleLockScope() { AcquireTitleLock(); }
    ~TitleLockScope() { ReleaseTitleLock(); }
    TitleLockScope(const TitleLockScope&) = delete;
    TitleLockScope& operator=(const TitleLockScope&) = delete;
};

// The (sub)table definition a reference's table and path lead to, its
// main table's number in *table; null when there is none.
const VTableDef* ReferenceDefinition(const FieldReference& reference, int16_t* table)
{
    // The table comes from the reference or from the running method, then the path is walked down
    // one subtable at a time. Without an open structure the answer is null, though *table is still
    // set.
    const VStructure* structure = DatabaseStructure();
    *table = reference.table;
    // A reference that carries no table number means the running method's own table. Outside a
    // method the number stays zero or below.
    if (*table <= 0 && CurrentMethodFrame != nullptr)
        *table = CurrentMethodFrame->tableNumber;
    const VTableDef* definition = structure != nullptr ? structure->TableDef(*table) : nullptr;
    // Each path step is a field number within the definition reached so far, so a path of 4 then 2
    // goes to the subtable of field 4 and from there to the subtable of its field 2. A step that
    // leads nowhere ends the walk with null.
    for (int16_t level = 0; definition != nullptr && level < reference.depth; ++level)
        definition = definition->Subtable(reference.path[level]);
    return definition;
}

// The table or subtable the first argument names: a table, or a subtable
// field (through its path). Another field sets *notSubtable.
const VTableDef* DefinitionArgument(const CommandFrame* frame, bool* notSubtable)
{
    *notSubtable = false;
    FieldReference reference;
    // A null answer has two meanings: with *notSubtable false the argument did not resolve, with
    // it true a field was found but is of another kind. Callers must look at the flag first,
    // because only the second case raises an error.
    if (!FieldReferenceFromToken(ArgRecord(frame, 1), &reference))
        return nullptr;
    int16_t table = 0;
    const VTableDef* definition = ReferenceDefinition(reference, &table);
    // Field 0 designates the table itself, or the subtable that the path has already reached.
    if (definition == nullptr || reference.field == 0)
        return definition;
    if (definition->FieldType(reference.field) != kSubtableFieldType) {
        *notSubtable = true;
        return nullptr;
    }
    return definition->Subtable(reference.field);
}

// A table without a directory entry counts as hidden, so callers can pass a number they have not
// checked.
bool IsTableVisible(const VStructure& structure, int16_t table)
{
    const TableDirectoryEntry* entry = structure.DirectoryEntry(table);
    return entry != nullptr && !entry->invisible;
}

// A number outside the definition counts as hidden. CmdGetFieldList relies on this for the field
// numbers kept with titles, which are checked when they are set and not again until here.
bool IsFieldVisible(const VTableDef& definition, int16_t field)
{
    if (!definition.IsValidField(field))
        return false;
    // A subtable field keeps its invisibility apart from the ordinary field flags and has to be
    // asked for separately.
    if (definition.FieldType(field) == kSubtableFieldType)
        return !definition.IsSubtableInvisible(field);
    return (definition.FieldFlags(field) & kFieldInvisible) == 0;
}

// One line of a list on its way to the two arrays. The name is a Pascal string: a length byte,
// then at most 31 characters.
struct ListedItem {
    unsigned char name[kMaxTitleLength + 1];
    int16_t number;
};

// Fills the names array (argument 1 + offset) and the numbers array (the
// next argument) with the items, and sets OK to 1.
void StoreList(const CommandFrame* frame, int16_t namesArgument, const std::vector<ListedItem>& items)
{
    // Names are built in the shared scratch array and numbers in a local cell. An empty item list
    // is valid and gives two arrays of no elements.
    const int32_t count = int32_t(items.size());
    PrepareStringArrayArg(frame, namesArgument, count);
    // The numbers cell does not exist yet, so there is nothing to release on this way out.
    if (LastLanguageError != 0)
        return;
    ValueCell numbers;
    ResetCell(&numbers);
    // A true answer means that the numbers array could not be prepared. The cell is cleared here
    // because no later step will take it.
    if (PrepareNumericArrayArg(frame, int16_t(namesArgument + 1), count, &numbers)) {
        ClearValue(&numbers);
        return;
    }
    // Array elements count from 1 and the items from 0, so the item at index 0 goes to element 1
    // of both arrays.
    for (int32_t i = 0; i < count; ++i) {
        SetScratchArrayString(i + 1, items[size_t(i)].name);
        SetNumericArrayElement(&numbers, i + 1, items[size_t(i)].number);
    }
    StoreScratchArrayToVarArg(frame, namesArgument);
    // The numbers are stored only after the names went in without an error. Otherwise the local
    // cell has to be cleared here, or its array would be left behind.
    if (LastLanguageError == 0)
        StoreArrayToVarArg(frame, int16_t(namesArgument + 1), &numbers);
    else
        ClearValue(&numbers);
    // OK becomes 1 only when both arrays were stored; after an error this function leaves it as it
    // was.
    if (LastLanguageError == 0)
        SetOKStatus(1);
}

// Copies a Pascal string and cuts it to the room that a title has: one of 40 characters keeps its
// first 31 and gets 31 as its length byte. Bytes behind the text are left alone.
void CopyTitle(unsigned char* to, const unsigned char* from)
{
    const uint8_t length = from[0] > kMaxTitleLength ? uint8_t(kMaxTitleLength) : from[0];
    to[0] = length;
    std::memcpy(to + 1, from + 1, length);
}

} // namespace

void ClearTitleLists()
{
    DisposeTitleLists();
}

// The titled entries of the list when the application titled its tables,
// else the structure's visible tables by name. An entry made for field
// titles alone has no table title and is no table title of the list.
void CmdGetTableList(CommandFrame* frame)
{
    const VStructure* structure = DatabaseStructure();
    // Only the number of arguments is looked at: a third one picks list 1, whatever its value.
    const bool star = frame->argumentCount >= 3;
    std::vector<ListedItem> items;
    if (structure != nullptr) {
        const int16_t list = star ? 1 : 0;
        for (int32_t i = 1; i <= CountTitleEntries(list); ++i) {
            const TitleEntry* entry = TitleEntryAt(list, i);
            const VTableDef* definition = EntryDefinition(entry);
            // An entry whose definition cannot be had gets table number 0, which the test below
            // passes over.
            const int16_t table = definition != nullptr ? definition->TableNumber() : int16_t(0);
            ListedItem item{};
            EntryTableTitle(entry, item.name);
            // Visibility is asked at the time of the call, so a titled table that is invisible in
            // the structure is left out. The others keep the order of the title list.
            if (table > 0 && item.name[0] != 0 && IsTableVisible(*structure, table)) {
                item.number = table;
                items.push_back(item);
            }
        }
        // The fallback depends on what was collected and not on whether titles exist: if each
        // titled table is invisible, the visible tables are listed under their structure names.
        if (items.empty()) {
            for (int16_t table = 1; table <= structure->CountTables(); ++table) {
                if (!IsTableVisible(*structure, table))
                    continue;
                ListedItem item{};
                structure->TableName(table, item.name);
                item.number = table;
                items.push_back(item);
            }
        }
    }
    StoreList(frame, 1, items);
}

void CmdGetFieldList(CommandFrame* frame)
{
    bool notSubtable = false;
    const VTableDef* definition = DefinitionArgument(frame, &notSubtable);
    // OK is set to 0 before the error is raised. The arrays have not been touched at this point.
    if (notSubtable) {
        SetOKStatus(0);
        RaiseCommandError(kErrNotASubtableField);
        return;
    }
    // An argument that does not resolve is shown by OK 0 alone, without a language error, and both
    // array variables keep their contents.
    if (definition == nullptr) {
        SetOKStatus(0);
        return;
    }
    const bool star = frame->argumentCount >= 4;
    std::vector<ListedItem> items;
    const TitleEntry* entry = FindTableEntry(definition, star ? 1 : 0);
    // Only a negative count means that no field titles were given. A count of 0 still takes this
    // branch and lists no fields at all, instead of falling back to the structure's names.
    if (EntryFieldTitleCount(entry) >= 0) {
        for (int16_t i = 0; i < EntryFieldTitleCount(entry); ++i) {
            ListedItem item{};
            int16_t field = 0;
            // A titled field that is hidden, or whose number the definition does not have, is
            // skipped without an error, so the arrays can be shorter than the title list.
            if (!EntryFieldTitleAt(entry, i, item.name, &field) || !IsFieldVisible(*definition, field))
                continue;
            item.number = field;
            items.push_back(item);
        }
    } else {
        // Without titles the fields come in the order of their numbers, under the structure's own
        // names.
        for (int16_t field = 1; field <= definition->CountFields(); ++field) {
            if (!IsFieldVisible(*definition, field))
                continue;
            ListedItem item{};
            definition->FieldName(field, item.name);
            item.number = field;
            items.push_back(item);
        }
    }
    StoreList(frame, 2, items);
}

// Reads both arrays, checks every pair, and only then replaces the field titles of the table's
// entry. The order of the arrays is the order in which CmdGetFieldList later shows the fields.
void CmdSetFieldTitles(CommandFrame* frame)
{
    TitleLockScope lock;
    bool notSubtable = false;
    const VTableDef* definition = DefinitionArgument(frame, &notSubtable);
    if (notSubtable) {
        RaiseCommandError(kErrNotASubtableField);
        return;
    }
    // The names arrive in the shared scratch cell. They are copied into local buffers of 256
    // bytes, enough for the longest Pascal string, so that the cell can be released before the
    // numbers are read.
    const int32_t count = GetStringArrayArgCount(frame, 2);
    std::vector<std::array<unsigned char, 256>> titles(size_t(count > 0 ? count : 0));
    for (int32_t i = 1; i <= count; ++i)
        GetScratchArrayString(i, titles[size_t(i - 1)].data());
    ReleaseReadArray(ScratchCell());
    ValueCell numbers;
    ResetCell(&numbers);
    const int32_t numberCount = GetNumericArrayArgCount(frame, 3, &numbers);
    // A negative count says that the argument is not an array of the kind needed. It is tested
    // only after both reads, so that one exit covers either array and releases the numbers.
    if (count < 0 || numberCount < 0) {
        ReleaseReadArray(&numbers);
        RaiseCommandError(kErrTitleArrayTypes);
        return;
    }
    // A table that does not resolve is passed over without an error, but array types are checked
    // first, so wrong arrays are still reported.
    if (definition == nullptr) {
        ReleaseReadArray(&numbers);
        return;
    }
    const bool star = frame->argumentCount >= 4;
    // Every title is checked before any is stored: a refused list changes
    // nothing.
    using TitledField = std::pair<int16_t, std::array<unsigned char, kMaxTitleLength + 1>>;
    std::vector<TitledField> fields(static_cast<size_t>(count));
    int16_t error = 0;
    // Stops at the first pair refused. The slot of that pair is still filled below, which does no
    // harm because the whole vector is dropped when an error is set.
    for (int32_t i = 1; i <= count && error == 0; ++i) {
        // Kept at 32 bits until the range test: 65537 is refused, where a 16-bit copy would have
        // become field 1.
        const int32_t field = GetNumericArrayElement(&numbers, i);
        const unsigned char* title = titles[size_t(i - 1)].data();
        // The field number is tested before the title. Only with the star must the title be a
        // valid name of at most 80 characters. One of 45 characters passes that test and is then
        // cut to 31 by CopyTitle; without the star a title of any length is simply cut.
        if (field < 1 || field > definition->CountFields())
            error = kErrTitleFieldNumber;
        else if (star && (title[0] > kMaxGivenTitle || !IsValidNameText(title)))
            error = kErrTitleNotAName;
        fields[size_t(i - 1)].first = int16_t(field);
        CopyTitle(fields[size_t(i - 1)].second.data(), title);
    }
    ReleaseReadArray(&numbers);
    if (error != 0) {
        RaiseCommandError(error);
        return;
    }
    // With the star both lists take the titles, else list 0 alone.
    for (int16_t list : {int16_t(star ? 1 : 0), int16_t(0)}) {
        // With the star list 1 is filled first and list 0 second. The entry is made when the table
        // has none yet.
        TitleEntry* entry = FindOrCreateTableEntry(definition, list);
        // Running out of memory goes out as a runtime message, not as a command error. When it
        // happens on the second list, the first keeps its new titles.
        if (entry == nullptr) {
            ReportRuntimeError(kMessageTitlesMemory, kTbMemFullErr);
            return;
        }
        // The old titles go first, so the arrays replace the whole set: a field missing from them
        // loses its title.
        ClearFieldTitles(entry);
        for (const auto& [field, title] : fields)
            SetFieldTitle(entry, field, title.data());
        // Without the star both values of the loop are 0, and leaving here keeps list 0 from being
        // filled twice.
        if (!star)
            break;
    }
}

// Works like CmdSetFieldTitles, with one difference: nothing is cleared, so tables that the arrays
// do not mention keep the titles they have.
void CmdSetTableTitles(CommandFrame* frame)
{
    TitleLockScope lock;
    const VStructure* structure = DatabaseStructure();
    const int32_t count = GetStringArrayArgCount(frame, 1);
    std::vector<std::array<unsigned char, 256>> names(size_t(count > 0 ? count : 0));
    for (int32_t i = 1; i <= count; ++i)
        GetScratchArrayString(i, names[size_t(i - 1)].data());
    ReleaseReadArray(ScratchCell());
    ValueCell numbers;
    ResetCell(&numbers);
    const int32_t numberCount = GetNumericArrayArgCount(frame, 2, &numbers);
    if (count < 0 || numberCount < 0) {
        ReleaseReadArray(&numbers);
        RaiseCommandError(kErrTitleArrayTypes);
        return;
    }
    const bool star = frame->argumentCount >= 3;
    // Every name is checked before any is stored.
    using TitledTable = std::pair<const VTableDef*, std::array<unsigned char, kMaxTitleLength + 1>>;
    // Each pair holds the definition's address, not the table number, since entries are found by
    // that address.
    std::vector<TitledTable> tables(static_cast<size_t>(count));
    int16_t error = 0;
    for (int32_t i = 1; i <= count && error == 0; ++i) {
        const int32_t table = GetNumericArrayElement(&numbers, i);
        const unsigned char* name = names[size_t(i - 1)].data();
        // The range is tested on the 32-bit number before it is narrowed, and without a structure
        // each number is refused.
        const VTableDef* definition = structure != nullptr && table >= 1 && table <= structure->CountTables()
            ? structure->TableDef(int16_t(table)) : nullptr;
        // A bad table number is reported with the same error as a bad field number.
        if (definition == nullptr)
            error = kErrTitleFieldNumber;
        else if (star && (name[0] > kMaxGivenTitle || !IsValidNameText(name)))
            error = kErrTitleNotAName;
        tables[size_t(i - 1)].first = definition;
        CopyTitle(tables[size_t(i - 1)].second.data(), name);
    }
    ReleaseReadArray(&numbers);
    if (error != 0) {
        RaiseCommandError(error);
        return;
    }
    // List 0 is filled completely before list 1 is started, and list 1 takes part only with the
    // star.
    for (int16_t list : {int16_t(0), int16_t(1)}) {
        if (list == 1 && !star)
            break;
        for (const auto& [definition, name] : tables) {
            TitleEntry* entry = FindOrCreateTableEntry(definition, list);
            if (entry == nullptr) {
                ReportRuntimeError(kMessageTitlesMemory, kTbMemFullErr);
                return;
            }
            SetTableTitle(entry, name.data());
        }
    }
}

// --- a field's loaded value ---

void CmdOldValue(CommandFrame* frame)
{
    // The argument is resolved twice: ReferenceDefinition gives the definition that says how to
    // read the field, ResolveFieldArg gives the record that holds the value. The method's table is
    // passed along for references that name no table.
    ValueCell* result = frame->result;
    FieldReference reference;
    if (result == nullptr || !FieldReferenceFromToken(ArgRecord(frame, 1), &reference))
        return;
    int16_t table = 0;
    const VTableDef* definition = ReferenceDefinition(reference, &table);
    const int16_t methodTable = CurrentMethodFrame != nullptr ? CurrentMethodFrame->tableNumber : int16_t(0);
    Handle resolvedTable = nullptr;
    TableRecordContext context;
    const int16_t field = ResolveFieldArg(ArgRecord(frame, 1), &resolvedTable, &context,
        methodTable > 0 ? StructureTableDefinition(methodTable) : nullptr);
    // When the field does not resolve, the command returns before the result cell is reset, so the
    // cell keeps what it held.
    if (definition == nullptr || field == 0 || !definition->IsValidField(field))
        return;
    FieldValue value;
    // Without a record the value stays as it was constructed, and the result still gets the type
    // of the field.
    if (context.record != nullptr)
        GetOldFieldValue(definition, context.record, field, &value);
    ResetCell(result);
    switch (definition->FieldType(field)) {
    case kFieldAlpha: {
        // A fixed string as long as the field.
        const int16_t capacity = definition->AlphaLength(field) > 0 ? definition->AlphaLength(field) : int16_t(80);
        const uint8_t length = value.alpha[0] > capacity ? uint8_t(capacity) : value.alpha[0];
        SetCellType(result, kCellFixedString);
        SetCellWord(result, kCellFixedCapacityOffset, capacity);
        result->bytes[kCellFixedStringOffset] = length;
        std::memcpy(result->bytes + kCellFixedStringOffset + 1, value.alpha + 1, length);
        break;
    }
    case kFieldReal:
        SetCellType(result, kCellReal);
        SetCellReal(result, kCellValueOffset, value.real);
        break;
    case kFieldDate:
        SetCellType(result, kCellDate);
        // The three date words lie two bytes apart, at offsets 0, 2 and 4 from the date's start.
        for (int32_t i = 0; i < 3; ++i)
            SetCellWord(result, kCellDateOffset + 2 * i, value.date[i]);
        break;
    case kFieldBoolean:
        SetCellType(result, kCellBoolean);
        // Only a stored word of exactly 1 reads as true.
        result->bytes[kCellValueOffset] = value.word == 1 ? 1 : 0;
        break;
    case kFieldInteger:
        SetCellType(result, kCellLongint);
        // The 16-bit integer is widened, so both integer kinds reach the language as longints.
        SetCellLong(result, kCellValueOffset, value.word);
        break;
    case kFieldLongint:
        SetCellType(result, kCellLongint);
        SetCellLong(result, kCellValueOffset, value.longValue);
        break;
    case kFieldTime:
        SetCellType(result, kCellTime);
        SetCellLong(result, kCellValueOffset, value.longValue);
        break;
    default:
        break;   // undefined
    }
}

// --- relation modes ---

// A mode argument: a longint, a real rounded.
int32_t ModeArgument(const CommandFrame* frame, int16_t n)
{
    // A real is rounded before the range is checked, so 2.6 counts as mode 3.
    const ValueCell* cell = ArgValue(frame, n);
    if (cell != nullptr && CellType(cell) == kCellReal)
        return RealToLong(CellReal(cell, kCellValueOffset));
    return GetArgLong(frame, n);
}

void CmdSetRelationModes(CommandFrame* frame)
{
    // OK starts at 0 and is set to 1 only at the end, so each return in between reports failure
    // without setting it again.
    SetOKStatus(0);
    const int32_t manyToOne = ModeArgument(frame, 2);
    const int32_t oneToMany = ModeArgument(frame, 3);
    if (manyToOne < 0 || manyToOne > 3 || oneToMany < 0 || oneToMany > 3) {
        RaiseCommandError(kErrRelationModeRange);
        return;
    }
    // Two zeros ask for no change. The command ends here with OK still 0, before the table or
    // field is even looked at.
    if (manyToOne == 0 && oneToMany == 0)
        return;
    // 1 to 3 are kept as 0 to 2: the structure's own, manual, automatic.
    const uint8_t storedManyToOne = uint8_t(manyToOne > 0 ? manyToOne - 1 : 0);
    const uint8_t storedOneToMany = uint8_t(oneToMany > 0 ? oneToMany - 1 : 0);
    FieldReference reference;
    int16_t table = 0;
    const VTableDef* definition = FieldReferenceFromToken(ArgRecord(frame, 1), &reference)
        ? ReferenceDefinition(reference, &table)
        : nullptr;
    // The path may lead to a subtable, but the state asked for is that of the main table, whose
    // number ReferenceDefinition left in table.
    if (definition == nullptr || GetTableState(table) == nullptr) {
        RaiseCommandError(kErrNoTableForModes);
        return;
    }
    FieldContextBlock* block = TableContextOfDef(definition);
    // A positive field number changes that field's relation and fails when it has none. A
    // reference to a table changes its relations together, and there fields without a relation
    // raise no error.
    if (reference.field > 0) {
        if (!SetFieldAutoRelations(block, reference.field, storedManyToOne, storedOneToMany)) {
            RaiseCommandError(kErrFieldWithoutRelation);
            return;
        }
    } else {
        SetAllFieldAutoRelations(block, storedManyToOne, storedOneToMany);
    }
    SetOKStatus(1);
}

void CmdSetAutomaticRelations(CommandFrame* frame)
{
    const DatabaseProcess& process = CurrentDatabaseProcess();
    const bool manyToOne = GetArgBoolean(frame, 1);
    // Both directions are set in one call, so a missing second argument is filled with the value
    // the process has now.
    const bool oneToMany = frame->argumentCount >= 2 ? GetArgBoolean(frame, 2) : process.allOneToMany;
    SetProcessAutoRelations(manyToOne, oneToMany);
}

void CmdGetAutoRelations(CommandFrame* frame)
{
    const DatabaseProcess& process = CurrentDatabaseProcess();
    SetVarArgBool(frame, 1, process.allManyToOne ? 1 : 0);
    SetVarArgBool(frame, 2, process.allOneToMany ? 1 : 0);
}

void CmdGetFieldRelation(CommandFrame* frame)
{
    SetOKStatus(0);
    FieldReference reference;
    int16_t table = 0;
    const VTableDef* definition = FieldReferenceFromToken(ArgRecord(frame, 1), &reference)
        ? ReferenceDefinition(reference, &table)
        : nullptr;
    // Unlike CmdSetRelationModes, this command refuses a plain table: the answer describes a
    // single relation.
    if (definition == nullptr || reference.field <= 0 || GetTableState(table) == nullptr) {
        RaiseCommandError(kErrNoTableForModes);
        return;
    }
    int32_t star = 0;
    const bool fromStructure = OperatorArgument(frame, 4, &star);
    int16_t manyToOne = 0;
    int16_t oneToMany = 0;
    // Both states are fetched into locals first, so the caller's variables are written only when
    // the relation exists.
    if (!GetFieldRelationStates(TableContextOfDef(definition), reference.field, fromStructure, &manyToOne,
            &oneToMany)) {
        RaiseCommandError(kErrFieldWithoutRelation);
        return;
    }
    SetVarArgLong(frame, 2, manyToOne);
    SetVarArgLong(frame, 3, oneToMany);
    SetOKStatus(1);
}

// Each handler here serves a single command number, so none of them needs to look at the number in
// the frame.
void RegisterTableInformationCommands()
{
    RegisterCommand(kCommandSetAutomaticRelations, CmdSetAutomaticRelations);
    RegisterCommand(kCommandGetAutomaticRelations, CmdGetAutoRelations);
    RegisterCommand(kCommandGetFieldRelation, CmdGetFieldRelation);
    RegisterCommand(kCommandGetTableList, CmdGetTableList);
    RegisterCommand(kCommandGetFieldList, CmdGetFieldList);
    RegisterCommand(kCommandSetFieldTitles, CmdSetFieldTitles);
    RegisterCommand(kCommandSetTableTitles, CmdSetTableTitles);
    RegisterCommand(kCommandOldValue, CmdOldValue);
    RegisterCommand(kCommandSetRelationModes, CmdSetRelationModes);
}
