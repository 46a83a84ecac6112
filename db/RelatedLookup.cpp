/*
 * Finds the record that a value entered in a field relates to, and checks such entries when the
 * user leaves the field. A search queries the target table, then answers the first match or opens
 * a modal list over the resulting selection, whose rows are read from the server one by one as
 * they are drawn. On entry, RelateOnEntry runs the field's relations, and CheckRelatedOneOnEntry
 * then relies on the record they left loaded, offering to create one when there is none. The
 * searches leave their result in the table's selection, which the list and the row drawing read by
 * position. Everything on screen goes through the hooks, and guard objects put back nesting
 * counts, excluded tables and field flags on the way out.
 */
#include "db/RelatedLookup.h"
#include "db/RecordKeys.h"

#include "db/DatabaseClientHooks.h"
#include "db/QuerySettings.h"
#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/TableTitles.h"
#include "db/Transactions.h"

#include "structure/StructureLists.h"

#include "net/RequestChannel.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/StructureBytes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/Dates.h"
#include "framework/core/DoubleByteScript.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/VValue.h"
#include "framework/util/BitFields.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbScript.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const char* const kSelectRecordForm = "Select Record";
const char* const kCreateLinkedRecordForm = "CreateLinkedRecord";

namespace {

// Each member is tested for null before it is called, so the code runs with no hooks set:
// measurements fall back to fixed numbers, and a dialog counts as cancelled.
RelatedEntryHooks sHooks;
unsigned char sWildcard = '@';

// The shared search-value cells: every search copies its value into both,
// and the query line reads the first.
FieldValue sSearchCells[2];

// Counts the characters without the length byte, so a buffer filled up to this limit needs 81
// bytes.
constexpr int16_t kMaxValueText = 80;
constexpr int16_t kRowItemText = 34;
constexpr int16_t kTextFieldChars = 79;
constexpr int16_t kDefaultListTextSize = 9;
constexpr int16_t kRomanUnit = 6;
constexpr int16_t kFirstColumnMargin = 10;
constexpr unsigned char kRomanWildcard = '@';
// Fixed strings are searched like the other value types.
constexpr uint8_t kFieldFixedString = 24;
// Formats of the row texts.
constexpr int16_t kRowDateFormat = 4;
constexpr int16_t kRowTimeFormat = 1;

// Character counts of the columns by field type.
constexpr int16_t kColumnText = 80;
constexpr int16_t kColumnDate = 12;
constexpr int16_t kColumnNine = 9;
constexpr int16_t kColumnInteger = 5;
constexpr int16_t kColumnOther = 10;

bool IsSearchableType(uint8_t type)
{
    switch (type) {
    case kFieldAlpha: case kFieldReal: case kFieldDate: case kFieldBoolean: case kFieldInteger:
    case kFieldLongInteger: case kFieldTime: case kFieldFixedString: case kFieldInteger64:
        return true;
    default:
        return false;
    }
}

// Text over 255 characters is cut, because the length has to fit the single leading byte; out
// needs 256 bytes for the longest result.
void SetPascal(unsigned char* out, const char* text)
{
    const size_t length = std::min<size_t>(std::strlen(text), 255);
    out[0] = uint8_t(length);
    std::memcpy(out + 1, text, length);
}

// The out buffer needs maxLength + 1 bytes. Bytes behind the new length keep their old contents.
void CopyPascal(const unsigned char* source, unsigned char* out, int16_t maxLength)
{
    const int16_t length = std::min<int16_t>(source[0], maxLength);
    out[0] = uint8_t(length);
    std::memcpy(out + 1, source + 1, size_t(length));
}

int16_t ListTextSize()
{
    return sHooks.listTextSize != nullptr ? sHooks.listTextSize(sHooks.context) : kDefaultListTextSize;
}

// Takes the characters themselves, so callers with a Pascal string pass text + 1. Without a hook
// each character counts 6, so 12 characters measure 72.
int16_t TextWidth(const unsigned char* text, int16_t length)
{
    if (sHooks.textWidth != nullptr)
        return sHooks.textWidth(text, length, sHooks.context);
    return int16_t(std::min<int32_t>(int32_t(length) * kRomanUnit, INT16_MAX));
}

void SetDialogVariable(const char* name, const unsigned char* text)
{
    if (sHooks.setVariable != nullptr)
        sHooks.setVariable(name, text, sHooks.context);
}

// A missing hook answers false just like a cancelled dialog, so callers need no separate case for
// it.
bool RunModal(const char* form, int16_t windowKind, SelectRecordDialog* dialog)
{
    return sHooks.runModalDialog != nullptr && sHooks.runModalDialog(form, windowKind, dialog, sHooks.context);
}

// Raises the nesting count of the object's form for its lifetime, so that
// the form runtime does not handle the form's events re-entrantly.
class NestingGuard {
public:
    explicit NestingGuard(void* object) : fObject(object) { Adjust(1); }
    ~NestingGuard() { Adjust(-1); }
    // A copy would lower the nesting count a second time when it is destroyed.
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    void Adjust(int16_t delta)
    {
        if (sHooks.adjustNesting != nullptr)
            sHooks.adjustNesting(fObject, delta, sHooks.context);
    }
    void* fObject;
};

// Adds tables to the process's excluded-tables set, telling the server,
// and puts the set back (telling it again) when it goes.
class ExcludedTablesGuard {
public:
    ExcludedTablesGuard() = default;
    ~ExcludedTablesGuard()
    {
        // When Add changed nothing there is nothing to put back, and no request is sent.
        if (!fChanged)
            return;
        // The set goes back into the process that is current now, so the guard has to end under
        // the same process in which tables were added.
        std::memcpy(CurrentDatabaseProcess().excludedTables, fSaved, kBitField256Size);
        SendExcludedTables();
    }
    ExcludedTablesGuard(const ExcludedTablesGuard&) = delete;
    ExcludedTablesGuard& operator=(const ExcludedTablesGuard&) = delete;

    // Changes only the local set; the server learns of it through Send, which callers issue once
    // after their last Add. Numbers of zero or less and tables already in the set are ignored, so
    // adding the same table twice is harmless.
    void Add(int16_t table)
    {
        DatabaseProcess& process = CurrentDatabaseProcess();
        if (table <= 0 || BitFieldTest(process.excludedTables, table, kBitField256Size))
            return;
        // The copy is taken before the first addition only. Taken again later it would contain
        // tables added here, and the destructor would leave them excluded.
        if (!fChanged)
            std::memcpy(fSaved, process.excludedTables, kBitField256Size);
        fChanged = true;
        BitFieldSet(process.excludedTables, table, kBitField256Size);
    }
    void Send()
    {
        if (fChanged)
            SendExcludedTables();
    }

private:
    uint8_t fSaved[kBitField256Size] = {};
    bool fChanged = false;
};

// Notes the entry controls (not enterable, read-only) of a related field so
// that they can be lifted while a new related record takes the value
// entered into the field that relates to it, and puts them back as noted
// when restored or gone.
class EntryControlsGuard {
public:
    // Keeps only the entry-control bits of the flags. A null definition turns Lift and Restore
    // into no-ops; any other definition has to outlive the guard, whose destructor writes to it.
    EntryControlsGuard(VTableDef* definition, int16_t field)
        : fDefinition(definition), fField(field),
          fNoted(definition != nullptr ? uint8_t(definition->FieldFlags(field) & kFieldEntryControls) : 0)
    {
    }
    ~EntryControlsGuard() { Restore(); }
    EntryControlsGuard(const EntryControlsGuard&) = delete;
    EntryControlsGuard& operator=(const EntryControlsGuard&) = delete;

    void Lift()
    {
        if (fDefinition != nullptr)
            fDefinition->SetFieldFlags(fField, kFieldEntryControls, 0);
    }
    // May run twice, once called and once from the destructor: both write the same noted bits.
    void Restore()
    {
        if (fDefinition != nullptr)
            fDefinition->SetFieldFlags(fField, kFieldEntryControls, fNoted);
    }

private:
    VTableDef* fDefinition;
    int16_t fField;
    uint8_t fNoted;
};

// Sets a table's read-only byte while a row is fetched, so that the row's
// record is read without locking it.
class TableReadOnlyGuard {
public:
    // Remembers the earlier value instead of assuming 0, so a table that was read-only already
    // stays so afterwards.
    explicit TableReadOnlyGuard(TableState& state) : fState(state), fSaved(state.tableReadOnly)
    {
        state.tableReadOnly = 1;
    }
    ~TableReadOnlyGuard() { fState.tableReadOnly = fSaved; }
    TableReadOnlyGuard(const TableReadOnlyGuard&) = delete;
    TableReadOnlyGuard& operator=(const TableReadOnlyGuard&) = delete;

private:
    TableState& fState;
    uint8_t fSaved;
};

// A missing definition or a length outside 1 to 80 gives 80: a declared 20 stays 20, while 0 and
// 120 both become 80.
int16_t DeclaredAlphaLength(const VTableDef* definition, int16_t field)
{
    const int16_t length = definition != nullptr ? definition->AlphaLength(field) : 0;
    return length > 0 && length <= kMaxValueText ? length : kMaxValueText;
}

// Copies the scalar parts of a value: the cells never hold a value block.
void CopyIntoCell(const FieldValue& value, FieldValue* cell)
{
    CopyPascal(value.alpha, cell->alpha, kMaxValueText);
    cell->real = value.real;
    std::memcpy(cell->date, value.date, sizeof cell->date);
    cell->word = value.word;
    cell->longValue = value.longValue;
    cell->integer64 = value.integer64;
    // The cells are static and outlive the caller's value, so a block or subrecord pointer kept
    // here could point at freed memory.
    cell->blockLength = 0;
    cell->block = nullptr;
    cell->subrecords = nullptr;
}

// Request 2 with the table negated: the record at the position of the
// table's selection, read without a lock. Null when it cannot be read.
RecordBuffer* FetchRowRecord(TableState& state, int32_t position)
{
    // Positions count from 0. A negative number means the selection has no record there.
    const int32_t recordNumber = GetSelectedRecordNumber(position, state.table);
    if (recordNumber < 0)
        return nullptr;
    // Has to stand before the request: the byte it sets makes the request below carry the negated
    // table number, for example -5 for table 5.
    TableReadOnlyGuard readOnly(state);
    // A row the server does not give is a row that cannot be read (null):
    // the list shows it empty. A busy record still brings its image.
    OwnedHandle reply
        = SendRecordKeyRequest(kReqLoadRecord, recordNumber, state.tableReadOnly ? int16_t(-state.table) : state.table)
              .TakeReply();
    if (!reply || *reply.Get() == nullptr)
        return nullptr;
    // Declared after the reply, so the handle is unlocked before the reply is disposed of.
    HandleLockGuard lock(reply.Get());
    auto* bytes = reinterpret_cast<uint8_t*>(lock.Data());
    const int32_t size = TbGetHandleSize(reply.Get());
    // The word at offset 2 is read next, which takes at least four bytes.
    if (size < 4)
        return nullptr;
    // A word of 1 written in the other byte order reads as 256 (0x0100 for 0x0001), which shows
    // that the image still has to be swapped.
    if (LoadI16(bytes + 2) == 256)
        (void)SwapByTemplate(bytes + 2, size - 2, false);   // the image reader refuses bytes left unswapped
    int32_t position2 = 2;
    RecordBuffer* record = nullptr;
    if (ReadRecordImage(state.definition, bytes, size, &position2, false, &record) != 0)
        return nullptr;
    // The record now belongs to the caller, who gives it back through ReleaseRecordBuffer.
    return record;
}

void DecimalText(int64_t value, unsigned char* text)
{
    // The longest 64-bit number, the most negative one, takes 20 characters and the final zero, so
    // 24 bytes suffice.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    SetPascal(text, digits);
}

} // namespace

void SetRelatedEntryHooks(const RelatedEntryHooks& hooks)
{
    // Replaces the whole set: a member left null in the new hooks drops the one set before. The
    // context must stay valid as long as the hooks are in place.
    sHooks = hooks;
}

void SetSearchWildcardChar(unsigned char wildcard)
{
    sWildcard = wildcard;
}

unsigned char SearchWildcardChar()
{
    return sWildcard;
}

// --- the search ---

int32_t FindRecordByFieldValue(int16_t field, int16_t table, int16_t option, const QuerySlot& slot)
{
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return kNoRecord;
    // Happens before the field is checked, so the table loses its current record even when the
    // search is then refused.
    UnloadCurrentRecord(table);
    const VTableDef* definition = state->definition;
    const uint8_t flags = definition->FieldFlags(field);
    if ((flags & kFieldMarked) == 0 || (flags & kFieldNotSearched) != 0 || slot.value == nullptr)
        return kNoRecord;
    // The query line below is given the address of the first cell, which remains valid after this
    // call whatever becomes of the caller's value.
    for (FieldValue& cell : sSearchCells)
        CopyIntoCell(*slot.value, &cell);
    const uint8_t type = definition->FieldType(field);
    const FieldValue& cell = sSearchCells[0];
    // A lone wildcard matches every record, so the whole table is selected without a query. A
    // value such as AB@ takes the query path.
    if (type == kFieldAlpha && cell.alpha[0] == 1 && cell.alpha[1] == sWildcard) {
        // A refused selection is empty: the search then finds nothing.
        (void)SelectAllRecords(table);
    } else {
        // Lines left from an earlier query on this table would otherwise stand beside the new one.
        ClearQueryLines(table);
        AddQueryLine(table, table, field, kQueryIsEqual, &cell, kQueryFirstLine, type);
        PlainQueryScope plain;   // the search reads the table's selection, whatever the process's settings
        (void)RunQuery(table, 0);   // the query reports its own error; its selection is read below
    }
    // Fetched anew, because the pointer was taken before the query ran.
    state = GetTableState(table);
    if (state == nullptr || state->selectionSize <= 0)
        return kNoRecord;
    // The option names the list's second column: 0 picks the first displayable field, -1 becomes 0
    // and suppresses the list, and any other number is used as the field. With three matches, -1
    // answers the first of them without asking, while 0 opens the list if a displayable field
    // exists.
    if (option == 0)
        option = FirstDisplayableField(table);
    else if (option == -1)
        option = 0;
    // A single match needs no choice, and without a display field no list can be offered; both
    // fall through to the first record of the selection.
    if (state->selectionSize != 1 && option != 0) {
        SearchDescriptor descriptor;
        descriptor.keyField = field;
        descriptor.table = table;
        descriptor.displayField = option;
        return ChooseRelatedRecord(descriptor);
    }
    return GetSelectedRecordNumber(0, table);
}

// Checks the table number before fetching its definition, then searches with the value's address;
// the value has to stay alive until the call returns.
int32_t FindRelatedRecordForLoad(int16_t table, int16_t field, const FieldValue& value, int16_t option, void*)
{
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return kNoRecord;
    const VTableDef* definition = structure->TableDef(table);
    QuerySlot slot;
    slot.operation = definition->FieldType(field);
    slot.value = &value;
    return FindRecordByFieldValue(field, table, option, slot);
}

// Lists the records already in the table's selection, so the caller has to build that first.
// Answers kNoRecord when the dialog is cancelled or accepted with no line current.
int32_t ChooseRelatedRecord(const SearchDescriptor& given)
{
    TableState* state = GetTableState(given.table);
    if (state == nullptr || !state->definition->IsValidField(given.keyField))
        return kNoRecord;
    // Copied because the measuring unit is filled in here; the caller's descriptor stays as given.
    SearchDescriptor descriptor = given;
    // The unit is the width of a W for double-byte scripts or list text larger than 9, and 6
    // otherwise. It must be known before the column width below is computed from it.
    if (DoubleByteScriptFlag != 0 || ListTextSize() > kDefaultListTextSize) {
        const unsigned char w[] = { 1, 'W' };
        descriptor.unit = TextWidth(w, 1);
    } else {
        descriptor.unit = kRomanUnit;
    }

    HListRecord list;
    HListInit(&list);
    // The dialog only points at the list and the descriptor, both local here, so nothing may keep
    // it beyond this call.
    SelectRecordDialog dialog;
    dialog.list = &list;
    dialog.rowContext.descriptor = &descriptor;
    dialog.rowContext.firstColumnWidth = int16_t(
        std::min<int32_t>(FieldColumnWidth(descriptor, descriptor.keyField) + kFirstColumnMargin, INT16_MAX));

    const int32_t found = state->selectionSize;
    // Only the rows are capped; the count shown to the user is the full number found, and the
    // warning is set when the two differ.
    const int32_t rows = std::min<int32_t>(found, kMaxSelectRecordRows);
    // Each item carries its selection position plus one as its reference and starts with empty
    // text. Opening the list therefore reads no records; a row is fetched when it is drawn.
    for (int32_t row = 1; row <= rows; ++row)
        if (HListAppendItem(&list, nullptr, std::string(), row, state->definition, 0) == nullptr)
            return kNoRecord;
    // The current line is an index into the visible items, so they are built after the last
    // append.
    HListBuildVisible(&list);

    // One buffer serves all the dialog variables in turn, so the hook has to take the text during
    // its call.
    unsigned char text[256];
    GetTableDisplayName(state->definition, text, 0);
    SetDialogVariable("vTitre", text);
    DecimalText(found, text);
    SetDialogVariable("vNbRecords", text);
    if (rows != found) {
        TbGetIndString(text, kSelectRecordWarningList, kSelectRecordWarningItem);
        SetDialogVariable("vWarning", text);
    }

    int32_t chosen = kNoRecord;
    if (RunModal(kSelectRecordForm, kSelectRecordWindowKind, &dialog)) {
        const int32_t line = list.current;
        if (line >= 1 && line <= int32_t(list.visible.size()))
            chosen = GetSelectedRecordNumber(list.visible[size_t(line - 1)]->reference - 1, descriptor.table);
    }
    // Drawing a row releases its own buffer, so this is normally null; a record still held is
    // released before the context goes out of scope.
    if (dialog.rowContext.buffer != nullptr) {
        ReleaseRecordBuffer(state->definition, dialog.rowContext.buffer);
        dialog.rowContext.buffer = nullptr;
    }
    return chosen;
}

// Skips pictures, booleans, subtables and blobs: for the field types picture, boolean, alpha it
// answers 3. An answer of 0 makes FindRecordByFieldValue take the first match without showing the
// list.
int16_t FirstDisplayableField(int16_t table)
{
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return 0;
    const VTableDef* definition = structure->TableDef(table);
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        const uint8_t type = definition->FieldType(field);
        if (type != kFieldPicture && type != kFieldBoolean && type != kFieldSubtable && type != kFieldBlob)
            return field;
    }
    return 0;
}

// --- the rows ---

void FieldValueText(const SelectRecordRowContext& row, int16_t field, unsigned char* text)
{
    // Set first, so that every early return leaves an empty text. This is how a row whose record
    // could not be read comes out blank.
    text[0] = 0;
    if (row.descriptor == nullptr || row.buffer == nullptr)
        return;
    TableState* state = GetTableState(row.descriptor->table);
    if (state == nullptr || !state->definition->IsValidField(field))
        return;
    const VTableDef* definition = state->definition;
    FieldValue value;
    GetRecordFieldValue(definition, row.buffer, field, &value);
    // Starts empty, so field types without a case below yield an empty text.
    unsigned char result[256] = {};
    switch (definition->FieldType(field)) {
    case kFieldAlpha:
        CopyPascal(value.alpha, result, kMaxValueText);
        break;
    case kFieldReal:
        RealToText(value.real, result, 0);
        break;
    case kFieldText:
        // The copy is bounded by the stated length, the handle's real size and 79 characters,
        // whichever is least; a 200-byte text yields its first 79.
        if (value.block != nullptr && *value.block != nullptr && value.blockLength > 0) {
            const int32_t length = std::min<int32_t>({ value.blockLength, TbGetHandleSize(value.block), kTextFieldChars });
            result[0] = uint8_t(length);
            std::memcpy(result + 1, *value.block, size_t(length));
        }
        break;
    case kFieldDate: {
        const VDateRecord date{ value.date[0], value.date[1], value.date[2] };
        FormatDate(date, result, kRowDateFormat);
        break;
    }
    case kFieldBoolean:
        GetBooleanText(value.word != 0, result);
        break;
    case kFieldInteger:
        DecimalText(value.word, result);
        break;
    case kFieldLongInteger:
        DecimalText(value.longValue, result);
        break;
    case kFieldTime:
        FormatTime(value.longValue, result, kRowTimeFormat);
        break;
    case kFieldInteger64:
        // The formatting routines know no 64-bit integers: the decimal digits.
        DecimalText(value.integer64, result);
        break;
    default:
        break;
    }
    // Bounds every result to 80 characters, so callers need 81 bytes even when a formatting
    // routine writes more.
    CopyPascal(result, text, kMaxValueText);
}

// Multiplies the type's character count by the descriptor's unit, so the unit must be set first. A
// date at unit 6 gives 12 * 6 = 72, and ChooseRelatedRecord adds its margin of 10 to make 82.
int16_t FieldColumnWidth(const SearchDescriptor& descriptor, int16_t field)
{
    TableState* state = GetTableState(descriptor.table);
    const VTableDef* definition = state != nullptr ? state->definition : nullptr;
    int16_t characters = kColumnOther;
    // The 0xFF stands in when the table has no state, and leads to the default of 10 characters.
    switch (definition != nullptr ? definition->FieldType(field) : 0xFF) {
    case kFieldAlpha: characters = DeclaredAlphaLength(definition, field); break;
    case kFieldText: characters = kColumnText; break;
    case kFieldDate: characters = kColumnDate; break;
    case kFieldBoolean: case kFieldLongInteger: case kFieldTime: characters = kColumnNine; break;
    case kFieldInteger: characters = kColumnInteger; break;
    default: break;
    }
    // Multiplied in 32 bits and then clamped, as 80 characters at a unit of 500 would make 40000,
    // more than 16 bits hold.
    return int16_t(std::clamp<int32_t>(int32_t(characters) * descriptor.unit, 0, INT16_MAX));
}

// Text that fits is copied whole. Otherwise characters are dropped from the end until the rest and
// three dots fit: 12 characters of width 6 in a width of 60 leave 7, since 7 * 6 + 18 is exactly
// 60.
void FitTextToWidth(const unsigned char* text, int16_t width, unsigned char* fitted)
{
    fitted[0] = 0;
    int16_t length = text[0];
    if (TextWidth(text + 1, length) <= width) {
        CopyPascal(text, fitted, 255);
        return;
    }
    const unsigned char ellipsis[] = { '.', '.', '.' };
    const int16_t ellipsisWidth = TextWidth(ellipsis, 3);
    // The dots must fit the 255 characters of the result too.
    while (length > 0 && (length + 3 > 255 || TextWidth(text + 1, length) + ellipsisWidth > width))
        --length;
    // When not even one character fits beside the dots, the result is empty rather than dots
    // alone.
    if (length == 0)
        return;
    fitted[0] = uint8_t(length + 3);
    std::memcpy(fitted + 1, text + 1, size_t(length));
    std::memcpy(fitted + 1 + length, ellipsis, 3);
}

// Each call fetches the row's record from the server, turns it into texts for the drawing hook and
// releases it again, so at most one row record is held at a time.
void DrawSelectRecordRow(SelectRecordDialog& dialog, HListItem* row, bool highlighted, int16_t h, int16_t v)
{
    SelectRecordRowContext& context = dialog.rowContext;
    if (row == nullptr || context.descriptor == nullptr)
        return;
    TableState* state = GetTableState(context.descriptor->table);
    if (state == nullptr)
        return;
    // The pointer is overwritten next, so a record still held has to be released first.
    if (context.buffer != nullptr)
        ReleaseRecordBuffer(state->definition, context.buffer);
    // The reference counts from 1 and the selection from 0. A null result is allowed: the texts
    // then come out empty.
    context.buffer = FetchRowRecord(*state, row->reference - 1);

    SelectRecordRowImage image;
    image.h = h;
    image.v = v;
    image.highlighted = highlighted;
    unsigned char key[256];
    FieldValueText(context, context.descriptor->keyField, key);
    FitTextToWidth(key, context.firstColumnWidth, image.keyText);
    // The item keeps the unshortened key, cut to 34 bytes; the fitted text with its dots goes only
    // into the image.
    row->text.assign(reinterpret_cast<const char*>(key + 1), std::min<size_t>(key[0], kRowItemText));
    // The second column is left out when it would repeat the key. Otherwise it starts one column
    // width to the right: h 5 and a width of 82 give 87.
    if (context.descriptor->displayField != context.descriptor->keyField) {
        image.hasDisplay = true;
        image.displayH = int16_t(std::clamp<int32_t>(int32_t(h) + context.firstColumnWidth, INT16_MIN, INT16_MAX));
        FieldValueText(context, context.descriptor->displayField, image.displayText);
    }
    if (sHooks.drawRow != nullptr)
        sHooks.drawRow(image, sHooks.context);
    if (context.buffer != nullptr) {
        ReleaseRecordBuffer(state->definition, context.buffer);
        context.buffer = nullptr;
    }
}

// Only raises the request flag; the choice itself is read from the list's current line after the
// dialog has closed.
void SelectRecordReturnKey(SelectRecordDialog& dialog, const char* object, int16_t character)
{
    if (character == kCarriageReturn && object != nullptr && std::strcmp(object, "tRecords") == 0)
        dialog.acceptRequested = true;
}

// --- the checks on entry ---

bool CompleteWithWildcard(unsigned char* value)
{
    // The answer tells whether the value now ends with the wildcard, added here or typed by the
    // user. RelateOnEntry takes the last character off again in both cases when nothing is found.
    const int16_t length = value[0];
    if (length == 0)
        return false;
    bool endsWithWildcard;
    unsigned char wildcard;
    if (DoubleByteScriptFlag != 0) {
        wildcard = sWildcard;
        // In a double-byte script the last byte may be the second half of a character and merely
        // equal the wildcard, so its byte type is checked too. The offset counts from 0, hence
        // length - 1.
        endsWithWildcard = value[length] == wildcard
            && TbCharByteType(value + 1, int16_t(length - 1), kTbCurrentScript) == kTbSingleByte;
    } else {
        wildcard = kRomanWildcard;
        endsWithWildcard = value[length] == wildcard;
    }
    if (endsWithWildcard)
        return true;
    // A full value has no room for the wildcard: it is searched as it
    // stands, and nothing is taken off it afterwards.
    if (length >= kMaxValueText)
        return false;
    // The length is below 80 here, so the new character lands at index 80 at most: AB with length
    // 2 becomes AB@ with length 3.
    value[length + 1] = wildcard;
    value[0] = uint8_t(length + 1);
    return true;
}

// The entered object's data source when it shows a field of a searchable
// type; false otherwise (the checks on entry then accept at once).
static bool SearchableEntrySource(void* object, RelatedEntrySource* source)
{
    if (sHooks.dataSource == nullptr || !sHooks.dataSource(object, source, sHooks.context))
        return false;
    // The field number is validated before its type is read, and a source without a record is
    // turned away, as both callers read the value from it.
    const VTableDef* definition = source->definition;
    return definition != nullptr && definition->IsValidField(source->field) && source->record != nullptr
        && IsSearchableType(definition->FieldType(source->field));
}

// Answers false only when the process's OK status was cleared while the relations ran; fields
// without a relation to run are accepted at once.
bool RelateOnEntry(void* object)
{
    RelatedEntrySource source;
    if (!SearchableEntrySource(object, &source))
        return true;
    const VTableDef* definition = source.definition;
    const int16_t field = source.field;
    const int16_t related = definition->RelatedTable(field);
    // No relation ends at a subtable's field: its own numbers name no field
    // of the form's table.
    if (!(IsAutoManyToOne(definition, field) && related > 0)
        && (source.subtable || !IsRelatedManyAutomatic(source.fieldTable, field)))
        return true;

    bool completed = false;
    FieldValue kept;
    if ((definition->FieldOptions(field) & kFieldOptionWildcard) != 0 && definition->FieldType(field) == kFieldAlpha
        && related > 0) {
        GetRecordFieldValue(definition, source.record, field, &kept);
        // The completed value has to be in the record before the relations run, because they
        // search with what the record holds.
        if (CompleteWithWildcard(kept.alpha)) {
            completed = true;
            SetRecordFieldValue(definition, source.record, field, kept);
        }
    }

    DatabaseProcess& process = CurrentDatabaseProcess();
    // Set beforehand, so that a 0 read after the load comes from this load and not from something
    // earlier.
    process.okStatus = 1;
    bool result = true;
    {
        // The form's table joins the excluded set only for this block; the set is back as before
        // when the wildcard is dealt with below.
        ExcludedTablesGuard excluded;
        excluded.Add(source.formTable);
        excluded.Send();
        {
            NestingGuard nesting(object);
            // Only the relations of the source field run; a related record that does
            // not load has been reported and leaves the field's relation empty.
            (void)LoadCurrentRecord(kRelationsOnly, source.fieldTable, true, true, definition, source.record, field);
        }
        if (CurrentDatabaseProcess().okStatus == 0)
            result = false;
    }

    if (completed) {
        // Brings the selection states up to date before the related table's selection size is
        // judged.
        SyncSelectionStates(related);
        TableState* relatedState = GetTableState(related);
        if (relatedState != nullptr && relatedState->selectionSize == 0) {
            // Nothing was found, so the record gets the value back without its last character: AB@
            // becomes AB.
            kept.alpha[0] = uint8_t(kept.alpha[0] - 1);
            SetRecordFieldValue(definition, source.record, field, kept);
        }
    }
    return result;
}

// True accepts the entry. False comes when the user declines to create the missing record, or when
// the input form ends without a saved one. An automatic relation must have run before this check,
// as its loaded record is taken for the match.
bool CheckRelatedOneOnEntry(void* object, unsigned char* typedText)
{
    RelatedEntrySource source;
    if (!SearchableEntrySource(object, &source))
        return true;
    const VTableDef* definition = source.definition;
    const int16_t field = source.field;
    const int16_t related = definition->RelatedTable(field);
    const int16_t relatedField = definition->RelatedField(field);
    const bool automatic = IsAutoManyToOne(definition, field);
    // Only a direct relation (depth 0) whose field asks for the existence check goes further.
    if (relatedField == 0 || definition->RelationDepth(field) != 0
        || (definition->FieldOptions(field) & kFieldOptionExistenceCheck) == 0)
        return true;
    const bool typed = typedText != nullptr && typedText[0] != 0;
    // Typed text in an automatic relation is checked in any case; everything else, such as an
    // empty entry or a manual relation, only when the field is mandatory.
    if (!(automatic && typed) && (definition->FieldFlags(field) & kFieldMandatory) == 0)
        return true;
    const VStructure* structure = DatabaseStructure();
    TableState* relatedState = GetTableState(related);
    if (structure == nullptr || relatedState == nullptr)
        return true;

    // A user without load access cannot have the related record looked up. The alert is shown, the
    // object and the typed text are emptied, and the entry is accepted, so the user is not held in
    // the field.
    if (const TableDirectoryEntry* directory = structure->DirectoryEntry(related);
        directory != nullptr && !DbIsUserInGroup(directory->loadGroup)) {
        if (sHooks.alert != nullptr)
            sHooks.alert(kNoLoadAccessList, kNoLoadAccessItem, sHooks.context);
        const unsigned char empty[1] = { 0 };
        if (sHooks.setObjectText != nullptr)
            sHooks.setObjectText(object, empty, sHooks.context);
        if (typedText != nullptr)
            typedText[0] = 0;
        return true;
    }

    FieldValue value;
    GetRecordFieldValue(definition, source.record, field, &value);
    int32_t found = kNoRecord;
    {
        NestingGuard nesting(object);
        if (!automatic) {
            QuerySlot slot;
            slot.operation = definition->FieldType(field);
            slot.value = &value;
            // Option -1 keeps the list from opening: only the existence of a match matters here,
            // not which one it is.
            found = FindRecordByFieldValue(relatedField, related, -1, slot);
        } else {
            // No search is made for an automatic relation; a record loaded in the related table
            // counts as found.
            relatedState = GetTableState(related);
            found = relatedState != nullptr && relatedState->loaded ? relatedState->recordNumber : kNoRecord;
        }
    }
    if (sHooks.clearLanguageError != nullptr)
        sHooks.clearLanguageError(sHooks.context);
    // A relation back to the form's own table is accepted without a match, and no new record is
    // offered there.
    if (found != kNoRecord || related == source.formTable)
        return true;

    bool accepted;
    {
        NestingGuard nesting(object);
        accepted = AskCreateLinkedRecord(related, typedText);
    }
    if (!accepted)
        return false;

    // Paired with resumeForm at the end. Nothing returns between the two, and an early return
    // added there would leave the form suspended.
    if (sHooks.suspendForm != nullptr)
        sHooks.suspendForm(object, sHooks.context);
    bool result = false;
    {
        ExcludedTablesGuard excluded;
        // Both tables stay excluded while the new record is made and its form runs; Add ignores
        // the second when they are the same.
        excluded.Add(source.fieldTable);
        excluded.Add(source.formTable);
        excluded.Send();

        // Whether a record came is read from relatedState->record just below.
        (void)LoadCurrentRecord(kNewRecord, related, true, true);
        relatedState = GetTableState(related);
        const VTableDef* relatedDefinition = relatedState->definition;
        EntryControlsGuard controls(structure->TableDef(related), relatedField);
        if (relatedState->record != nullptr) {
            // The entered value is carried over only between fields of the same type; otherwise
            // the new record starts without it.
            if (relatedDefinition->FieldType(relatedField) == definition->FieldType(field)) {
                controls.Lift();
                FieldValue entered;
                GetRecordFieldValue(definition, source.record, field, &entered);
                // The related field may be declared shorter: 30 characters entered for a field of
                // 20 are cut to 20.
                if (definition->FieldType(field) == kFieldAlpha)
                    entered.alpha[0] = uint8_t(std::min<int16_t>(entered.alpha[0],
                        DeclaredAlphaLength(relatedDefinition, relatedField)));
                SetRecordFieldValue(relatedDefinition, relatedState->record, relatedField, entered);
            }
            SetBitInBuffer(relatedState->record->changedFields, 0, true);
        }

        result = sHooks.runInputForm != nullptr
            && sHooks.runInputForm(object, relatedDefinition, kNewRecord, related, sHooks.context);
        // Fetched again after the form ran. The form's answer alone is not enough: a negative
        // number or a remaining modified mark shows that the record was not saved.
        relatedState = GetTableState(related);
        if (relatedState == nullptr || relatedState->recordNumber < 0 || relatedState->modified)
            result = false;
        // Put back now rather than at the end of the block, so the steps below already see the
        // field's usual entry controls.
        controls.Restore();
        if (sHooks.serviceDebugWindow != nullptr)
            sHooks.serviceDebugWindow(sHooks.context);
        if (sHooks.formIsPrinting == nullptr || !sHooks.formIsPrinting(object, sHooks.context))
            CancelPrintingOfProcess(CurrentDatabaseProcess().process);
        if (sHooks.restoreWindowStack != nullptr)
            sHooks.restoreWindowStack(object, sHooks.context);

        if (result) {
            const bool transaction = sHooks.transactionOnCreate != nullptr
                && sHooks.transactionOnCreate(sHooks.context);
            if (transaction && !CurrentDatabaseProcess().inTransaction)
                // Without a transaction the new record is saved at once, as when the
                // option is off; the start's error has nobody else to go to here.
                (void)StartServerTransaction(/*exclusive=*/false);
            // A true result implies that the state passed the null test above. The new record
            // becomes the related table's whole selection, at position 0.
            relatedState->selectionPosition = 0;
            SelectOnlyRecord(related, relatedState->recordNumber);
        } else {
            // Drops the new record that was not saved, so it does not stay behind as the related
            // table's current one.
            UnloadCurrentRecord(related);
        }
    }
    // Comes after the block, so the form resumes with the excluded tables already put back.
    if (sHooks.resumeForm != nullptr)
        sHooks.resumeForm(object, sHooks.context);
    return result;
}

void CancelPrintingOfProcess(int16_t process)
{
    if (sHooks.cancelPrintingOfProcess != nullptr)
        sHooks.cancelPrintingOfProcess(process, sHooks.context);
}

// Passes the table's name and the typed value to the dialog as its two texts; a null value is
// shown as empty. Without a dialog hook the answer is false, and CheckRelatedOneOnEntry then
// refuses the entry.
bool AskCreateLinkedRecord(int16_t table, const unsigned char* value)
{
    unsigned char name[32] = {};
    if (const VStructure* structure = DatabaseStructure(); structure != nullptr && structure->IsValidTable(table))
        structure->TableName(table, name);
    SetDialogVariable("mess0", name);
    const unsigned char empty[1] = {0};
    SetDialogVariable("mess1", value != nullptr ? value : empty);
    return RunModal(kCreateLinkedRecordForm, kCreateLinkedWindowKind, nullptr);
}
