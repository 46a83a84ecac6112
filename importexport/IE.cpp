// The import and export engine and its entries.
#include "importexport/IE.h"

#include "importexport/DbfFormat.h"
#include "importexport/xml/XmlRecords.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/StatementExecution.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "db/DatabaseHostDelegate.h"
#include "db/RecordRequests.h"
#include "db/RecordSave.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/session/UserRecordWindow.h"

#include "net/RequestChannel.h"
#include "net/ServerProgress.h"

#include "protocol/RecordBuffer.h"
#include "protocol/SessionRequests.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/Dates.h"
#include "framework/core/TextCompare.h"
#include "framework/core/HandleHelpers.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/VValue.h"
#include "framework/files/ByteBuffer.h"
#include "framework/files/CBufferTemp.h"
#include "framework/files/CReadBufferHandle.h"
#include "framework/files/ValueSerialisation.h"
#include "framework/util/AlertHooks.h"
#include "framework/util/ValueCell.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace ieengine {

// The dialogs' delegate and the process's character maps (set by the
// program).
IE_DialogDelegate& DialogsDelegate();
IE_CharacterMaps& CharacterMaps();

// The event a form's objects hear when a record is loaded.
constexpr int16_t kRecordLoadEvent = 1;

// The form a run through a form (the settings' use-form flag) evaluates
// its records through, open for the run's time; none without the flag.
class RunForm {
public:
    explicit RunForm(const IE_Settings& settings)
        : fWanted(settings.useForm != 0)
    {
        if (fWanted)
            fForm = DialogsDelegate().OpenRecordForm(settings.table, settings.formPosition);
    }
    ~RunForm()
    {
        if (fForm != nullptr)
            DialogsDelegate().CloseRecordForm(fForm);
    }
    RunForm(const RunForm&) = delete;
    RunForm& operator=(const RunForm&) = delete;
    void* Form() const { return fForm; }
    // False (reported, the run then does nothing) when the form was asked
    // for and does not open.
    bool Opened(int16_t message, int16_t position) const
    {
        if (!fWanted || fForm != nullptr)
            return true;
        ShowIEMessage(message, kIEErrNoForm,
            "form " + std::to_string(position) + " of the table does not open; no record was moved");
        return false;
    }
    // Makes the first count records of the table's selection current one
    // after the other, each told to the form's objects and methods (the
    // load event) before each takes it; false as soon as each refuses. The
    // last record is unloaded in every case.
    template <class Each>
    bool LoadEach(int16_t table, int32_t count, Each each) const
    {
        bool going = true;
        for (int32_t i = 0; i < count && going; ++i) {
            const int32_t record = GetSelectedRecordNumber(i, table);
            if (record < 0 || !MakeRecordCurrent(record, table, false))
                break;   // a failed load is reported by the load
            if (fForm != nullptr)
                DatabaseHost().BroadcastFormEvent(fForm, kRecordLoadEvent);
            going = each(i);
        }
        UnloadCurrentRecord(table);
        return going;
    }

private:
    bool fWanted = false;
    void* fForm = nullptr;
};

// The texts of the runs' progress dials.
constexpr int16_t kIETextsList = 440;
constexpr int16_t kIEFormatNamesList = 431;
constexpr int16_t kExportTitleItem = 5;
constexpr int16_t kImportTitleItem = 7;
constexpr int16_t kImportIntoItem = 8;
constexpr int16_t kExportDialKind = 17;
constexpr int16_t kImportDialKind = 16;
constexpr int16_t kDialWindowStyle = 255;
// The dial shows the records done every so many records (each update lets
// the other processes run).
constexpr int32_t kDialStep = 50;
constexpr int16_t kLanguageSymbolsList = 104;

std::string ListText(int16_t list, int16_t item)
{
    unsigned char text[256] = {};
    TbGetIndString(text, list, item);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The progress dial of a run, open for its time: the user's stop ends the
// run (its loop tells Going after each record, or each chunk, it moved).
class RunDial {
public:
    RunDial(const std::string& title, size_t limit, int16_t kind)
    {
        unsigned char pascal[256];
        const size_t n = std::min({title.size(), limit, size_t(255)});
        pascal[0] = uint8_t(n);
        std::memcpy(pascal + 1, title.data(), n);
        OpenProgress(pascal, kind, 0, kDialWindowStyle);
    }
    ~RunDial() { CloseProgress(); }
    RunDial(const RunDial&) = delete;
    RunDial& operator=(const RunDial&) = delete;
    // Shows done of total now and then; false once the user asked to stop.
    bool Going(int32_t done, int32_t total)
    {
        if (!fStopped && (done % kDialStep == 0 || done == total) && !UpdateProgress(done, total, 0))
            fStopped = true;
        return !fStopped;
    }

private:
    bool fStopped = false;
};

// The attention alert of an export without records.
constexpr int16_t kIEMessagesList = 441;
constexpr int16_t kNoRecordsItem = 1;

void AlertNoRecords()
{
    unsigned char text[256] = {};
    TbGetIndString(text, kIEMessagesList, kNoRecordsItem);
    ShowAttentionAlert(text);
}

std::string ExportDialTitle(uint8_t format)
{
    return ListText(kIETextsList, kExportTitleItem) + ListText(kIEFormatNamesList, int16_t(format + 1));
}

// An import through a form makes that form the table's output form for
// the run's time (what the form's methods show or print is that form);
// the one chosen before comes back at the end.
class RunFormChoice {
public:
    explicit RunFormChoice(const IE_Settings& settings)
        : fState(settings.useForm != 0 ? GetTableState(settings.table) : nullptr)
    {
        if (fState == nullptr)
            return;
        fSaved = fState->outputForm;
        (void)fState->outputForm.SelectByIndex(settings.formPosition, nullptr);   // the serial is for holders
    }
    ~RunFormChoice()
    {
        if (fState != nullptr)
            fState->outputForm = fSaved;
    }
    RunFormChoice(const RunFormChoice&) = delete;
    RunFormChoice& operator=(const RunFormChoice&) = delete;

private:
    TableState* fState = nullptr;
    FormRef fSaved;
};

// The format commands: when a method chose the table's current input form
// (import) or output form (export), the run goes through it and its
// objects give the columns; else every field. Answers the form's columns.
std::vector<IE_Field> ColumnsOfCurrentForm(IE_Settings& settings, bool forImport)
{
    const TableState* state = GetTableState(settings.table);
    const int16_t position = state == nullptr ? int16_t(0)
        : forImport                           ? state->inputForm.IndexInList()
                                              : state->outputForm.IndexInList();
    if (position <= 0)
        return {};
    settings.useForm = 1;
    settings.formPosition = position;
    return DialogsDelegate().FormColumns(settings.table, position, forImport);
}

std::vector<IE_Field> BuildImportColumnsFromForm(IE_Settings& settings)
{
    return ColumnsOfCurrentForm(settings, /*forImport=*/true);
}

std::vector<IE_Field> BuildExportColumnsFromForm(IE_Settings& settings)
{
    return ColumnsOfCurrentForm(settings, /*forImport=*/false);
}

int16_t FileError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return kIEErrFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return kIEErrFileAccess;
    default:
        return kIEErrFileIO;
    }
}

void Report(int16_t message, int16_t code, const std::string& text)
{
    unsigned char second[256];
    const size_t n = std::min<size_t>(text.size(), 255);
    second[0] = uint8_t(n);
    std::memcpy(second + 1, text.data(), n);
    ReportRuntimeErrorText(message, code, second);
}

const VTableDef* TableDefinition(int16_t table)
{
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || table < 1 || table > StructureTableCount())
        return nullptr;
    return structure->TableDef(table);
}

// Types that are never exported or imported by default.
bool SkippedByDefault(int16_t type)
{
    return type == 3 || type == 7 || type == 10 || (type >= 12 && type <= 23) || type == 26 || type >= 29;
}

// A picture or BLOB field: a data source's binary column gives and takes
// its bytes as they stand.
bool BytesField(int16_t type)
{
    return type == kFieldPicture || type == kFieldBlob;
}

// Types a transfer of the format leaves out by default: a data source
// takes pictures and BLOBs as bytes.
bool SkippedByDefaultIn(uint8_t format, int16_t type)
{
    return SkippedByDefault(type) && !(format == kFormatDataSource && BytesField(type));
}

std::string FieldName(const VTableDef* definition, int16_t field)
{
    unsigned char name[32] = {};
    definition->FieldName(field, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// The texts of true and false as values are written.
std::string BooleanText(bool value)
{
    ValueCell cell{};
    SetCellType(&cell, kCellBoolean);
    cell.bytes[kCellValueOffset] = value ? 1 : 0;
    unsigned char text[256] = {};
    ValueToText(&cell, kWholeValueText, text, sizeof text, 0);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string PascalOf(const std::string& text, unsigned char out[256])
{
    const size_t n = std::min<size_t>(text.size(), 255);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, text.data(), n);
    return text.substr(0, n);
}

// The separator of a Boolean display format's two words (item 1 of the
// language's symbols).
std::string BooleanFormatSeparator()
{
    const std::string separator = ListText(kLanguageSymbolsList, 1);
    return separator.empty() ? std::string(";") : separator;
}

// Whether a document text stands for true in an import column bound to a
// Boolean field: it reads as the column's display format's word for true
// (the words before the format separator), or, without a format, as the
// language's own text of true; letter case and accents aside.
bool IsTrueText(const IE_Field& column, const std::string& text)
{
    std::string reference = column.displayFormat;
    if (reference.empty()) {
        reference = BooleanText(true);
    } else {
        const size_t separator = reference.find(BooleanFormatSeparator());
        if (separator != std::string::npos)
            reference.resize(separator);
    }
    return text.size() == reference.size()
        && (text.empty()
            || TextEqualsFolded(reference.data(), text.data(), int32_t(reference.size()), int32_t(text.size())) == 1);
}

// The text of a value as an export column shows it. A column's display
// format is laid over its letters and numbers, gives a Boolean the words
// before and after the format separator, and a date or a time the format
// of the column's number; a column without one gives the plain text.
std::string ShownText(const ValueCell& cell, const IE_Field* column)
{
    const std::string empty;
    const std::string& format = column != nullptr ? column->displayFormat : empty;
    const int16_t dateTime = column != nullptr ? column->dateTimeFormat : int16_t(0);
    unsigned char pattern[256] = {};
    PascalOf(format, pattern);
    // Room past the text for the value that a real's text carries.
    unsigned char out[256 + 16] = {};
    switch (CellType(&cell)) {
    case kCellText: {
        const int16_t length = CellWord(&cell, kCellTextLengthOffset);
        Handle block = CellHandle(&cell, kCellTextHandleOffset);
        return block != nullptr && length > 0 ? std::string(*block, size_t(std::min<int32_t>(length, TbGetHandleSize(block))))
                                              : std::string();
    }
    case kCellPicture:
    case kCellBlob:
        return {};   // nothing of a picture or BLOB goes into text
    case kCellReal:
        if (format.empty())
            break;
        RealToText(CellReal(&cell, kCellValueOffset), out, 0);
        ApplyNumberFormat(out, pattern);
        return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
    case kCellInteger:
    case kCellLongint:
        if (format.empty())
            break;
        RealToText(double(CellType(&cell) == kCellInteger ? CellWord(&cell, kCellValueOffset)
                                                          : CellLong(&cell, kCellValueOffset)),
            out, 0);
        ApplyNumberFormat(out, pattern);
        return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
    case kCellString:
    case kCellFixedString:
        if (format.empty())
            break;
        ValueToText(&cell, kWholeValueText, out, 256, 0);
        (void)ApplyTextFormat(out, pattern);   // whether placeholders went unused does not matter
        return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
    case kCellBoolean: {
        const size_t separator = format.find(BooleanFormatSeparator());
        if (separator == std::string::npos)
            break;
        return cell.bytes[kCellValueOffset] != 0 ? format.substr(0, separator)
                                                  : format.substr(separator + BooleanFormatSeparator().size());
    }
    case kCellDate:
        if (dateTime <= 0)
            break;
        {
            const VDateRecord date{CellWord(&cell, kCellDateOffset), CellWord(&cell, kCellDateOffset + 2),
                CellWord(&cell, kCellDateOffset + 4)};
            FormatDate(date, out, dateTime);
        }
        return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
    case kCellTime:
        if (dateTime <= 0)
            break;
        FormatTime(CellLong(&cell, kCellValueOffset), out, dateTime);
        return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
    default:
        break;
    }
    ValueToText(&cell, kWholeValueText, out, 256, 0);
    return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
}

// The text of a field of the table's current record, as the column shows
// it (plain without a column).
std::string FieldText(int16_t table, int16_t field, const IE_Field* column = nullptr)
{
    TableState* state = GetTableState(table);
    Handle definition = StructureTableDefinition(table);
    if (state == nullptr || definition == nullptr || state->record == nullptr)
        return {};
    ValueCell cell{};
    SetCellType(&cell, kCellUndefined);
    if (ReadFieldIntoValue(definition, state->record, field, &cell, /*keepType=*/true) != 0) {
        ClearValue(&cell);
        return {};
    }
    std::string text = ShownText(cell, column);
    ClearValue(&cell);
    return text;
}

// The bytes of a picture or BLOB field of the table's current record
// (none for a field of another type).
std::string FieldBytes(int16_t table, int16_t field)
{
    TableState* state = GetTableState(table);
    Handle definition = StructureTableDefinition(table);
    if (state == nullptr || definition == nullptr || state->record == nullptr)
        return {};
    ValueCell cell{};
    SetCellType(&cell, kCellUndefined);
    std::string bytes;
    if (ReadFieldIntoValue(definition, state->record, field, &cell, /*keepType=*/true) == 0
        && (CellType(&cell) == kCellBlob || CellType(&cell) == kCellPicture)) {
        Handle block = CellHandle(&cell, kCellDataHandleOffset);
        const int32_t size = std::min(CellLong(&cell, kCellDataSizeOffset),
            block != nullptr ? TbGetHandleSize(block) : int32_t(0));
        if (block != nullptr && size > 0)
            bytes.assign(*block, size_t(size));
    }
    ClearValue(&cell);
    return bytes;
}

// A date field of the table's current record as YYYYMMDD.
std::string DateDigits(int16_t table, int16_t field)
{
    TableState* state = GetTableState(table);
    Handle definition = StructureTableDefinition(table);
    if (state == nullptr || definition == nullptr || state->record == nullptr)
        return {};
    ValueCell cell{};
    SetCellType(&cell, kCellUndefined);
    std::string text;
    if (ReadFieldIntoValue(definition, state->record, field, &cell, /*keepType=*/true) == 0
        && CellType(&cell) == kCellDate) {
        const int day = CellWord(&cell, kCellDateOffset);
        const int month = CellWord(&cell, kCellDateOffset + 2);
        const int year = CellWord(&cell, kCellDateOffset + 4);
        char digits[32];
        std::snprintf(digits, sizeof digits, "%04d%02d%02d", std::clamp(year, 0, 9999), std::clamp(month, 0, 99),
            std::clamp(day, 0, 99));
        text = digits;
    }
    ClearValue(&cell);
    return text;
}

// The kind of a variable by its name: interprocess names start with the
// diamond or "<>"; locals ("$") belong to a method and are not reached.
bool VariableKind(const std::string& name, uint8_t* kind)
{
    if (name.empty() || name[0] == '$')
        return false;
    *kind = uint8_t(name[0]) == 0xD7 || name.rfind("<>", 0) == 0 ? kInterprocessVariableKind : kProcessVariableKind;
    return true;
}

// The text of a process or interprocess variable, as the column shows it;
// empty when it is not defined.
std::string VariableText(const std::string& name, const IE_Field* column = nullptr)
{
    uint8_t kind = 0;
    if (!VariableKind(name, &kind))
        return {};
    unsigned char pascal[256];
    PascalOf(name, pascal);
    ValueCell cell{};
    if (!GetVarRefValue(kind, pascal, &cell, 0))
        return {};   // the copy is shallow: the variable keeps what it owns
    return ShownText(cell, column);
}

// Assigns a document text to a process or interprocess variable.
void StoreVariableValue(const std::string& name, const std::string& text)
{
    uint8_t kind = 0;
    if (!VariableKind(name, &kind))
        return;
    unsigned char pascal[256];
    PascalOf(name, pascal);
    const int32_t length = int32_t(std::min<size_t>(text.size(), size_t(kLargestStoredSize)));
    Handle block = NewHandleKeepErr(length);
    if (block == nullptr)
        return;   // memory is short: the variable keeps its value
    if (length > 0)
        std::memcpy(*block, text.data(), size_t(length));
    ValueCell cell{};
    SetCellType(&cell, kCellText);
    SetCellWord(&cell, kCellTextLengthOffset, int16_t(length));
    SetCellHandle(&cell, kCellTextHandleOffset, block);
    (void)SetVarRefValue(kind, pascal, &cell, 0);   // the cell is taken over, or released when refused
}

// A real written with a point or a comma before its last digits.
bool ParseReal(const std::string& text, double* value)
{
    std::string cleaned;
    for (char c : text)
        if (c != ' ')
            cleaned.push_back(c == ',' ? '.' : c);
    if (cleaned.empty()) {
        *value = 0;
        return true;
    }
    char* end = nullptr;
    *value = std::strtod(cleaned.c_str(), &end);
    return end != nullptr && *end == 0;
}

// The value of a document text for a field of the given type, in *cell
// (undefined for the types that take nothing from text); the caller clears
// it. False when the text does not convert.
bool TextCell(int16_t type, const std::string& text, ValueCell* cell)
{
    SetCellType(cell, kCellUndefined);
    switch (type) {
    case kFieldAlpha:
    case kFieldText: {
        const int32_t length = int32_t(std::min<size_t>(text.size(), size_t(kLargestStoredSize)));
        Handle block = NewHandleKeepErr(length);
        if (block == nullptr)
            return false;
        if (length > 0)
            std::memcpy(*block, text.data(), size_t(length));
        SetCellType(cell, kCellText);
        SetCellWord(cell, kCellTextLengthOffset, int16_t(length));
        SetCellHandle(cell, kCellTextHandleOffset, block);
        return true;
    }
    case kFieldReal:
    case kFieldInteger:
    case kFieldLongint: {
        double value = 0;
        if (!ParseReal(text, &value))
            return false;
        SetCellType(cell, kCellReal);
        SetCellReal(cell, kCellValueOffset, value);
        return true;
    }
    case kFieldBoolean:
        SetCellType(cell, kCellBoolean);
        cell->bytes[kCellValueOffset] = text == BooleanText(true) ? 1 : 0;
        return true;
    case kFieldDate:
    case kFieldTime: {
        SetCellType(cell, type == kFieldDate ? kCellDate : kCellTime);
        if (text.empty())
            return true;   // a blank date or time is the null one
        if (type == kFieldDate && text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos) {
            // YYYYMMDD, as DBF holds dates.
            SetCellWord(cell, kCellDateOffset, int16_t(std::stoi(text.substr(6, 2))));
            SetCellWord(cell, kCellDateOffset + 2, int16_t(std::stoi(text.substr(4, 2))));
            SetCellWord(cell, kCellDateOffset + 4, int16_t(std::stoi(text.substr(0, 4))));
            return true;
        }
        unsigned char pascal[256];
        const size_t n = std::min<size_t>(text.size(), 255);
        pascal[0] = uint8_t(n);
        std::memcpy(pascal + 1, text.data(), n);
        return TextToValue(pascal, cell, kWholeValueText, 0) == 0;
    }
    default:
        return true;   // pictures, BLOBs and subtables take nothing from text
    }
}

// Whether a document text converts to a field of the table.
bool TextConverts(int16_t table, int16_t field, const std::string& text)
{
    Handle definition = StructureTableDefinition(table);
    if (definition == nullptr)
        return false;
    ValueCell cell{};
    const bool converts = TextCell(StructureFieldType(definition, field), text, &cell);
    ClearValue(&cell);
    return converts;
}

// Stores a document text into a field of the table's current record, by
// the field's type. False when the text does not convert.
bool StoreFieldValue(int16_t table, int16_t field, const std::string& text)
{
    TableState* state = GetTableState(table);
    Handle definition = StructureTableDefinition(table);
    if (state == nullptr || definition == nullptr || state->record == nullptr)
        return false;
    ValueCell cell{};
    if (!TextCell(StructureFieldType(definition, field), text, &cell)) {
        ClearValue(&cell);
        return false;
    }
    if (CellType(&cell) == kCellUndefined)
        return true;
    state->modified = 1;
    if (!state->record->IsPlaceholder()) {
        SetBitInBuffer(state->record->changedFields, field, true);
        SetBitInBuffer(state->record->assignedFields, field, true);
    }
    const int16_t error = WriteFieldFromValue(definition, state->record, field, &cell);
    ClearValue(&cell);
    return error == 0;
}

// Stores bytes as they stand into a picture or BLOB field of the table's
// current record. False when memory runs out or the field does not take
// them.
bool StoreFieldBytes(int16_t table, int16_t field, const std::string& bytes)
{
    TableState* state = GetTableState(table);
    Handle definition = StructureTableDefinition(table);
    if (state == nullptr || definition == nullptr || state->record == nullptr || bytes.size() > size_t(INT32_MAX))
        return false;
    const int16_t type = StructureFieldType(definition, field);
    if (!BytesField(type))
        return false;
    Handle block = TbNewHandleClear(int32_t(bytes.size()));
    if (block == nullptr)
        return false;
    if (!bytes.empty())
        std::memcpy(*block, bytes.data(), bytes.size());
    ValueCell cell{};
    SetCellType(&cell, type == kFieldBlob ? kCellBlob : kCellPicture);
    SetCellLong(&cell, kCellDataSizeOffset, int32_t(bytes.size()));
    SetCellHandle(&cell, kCellDataHandleOffset, block);
    state->modified = 1;
    if (!state->record->IsPlaceholder()) {
        SetBitInBuffer(state->record->changedFields, field, true);
        SetBitInBuffer(state->record->assignedFields, field, true);
    }
    const int16_t error = WriteFieldFromValue(definition, state->record, field, &cell);
    ClearValue(&cell);
    return error == 0;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, int16_t* error)
{
    const int32_t failure = TbNativeReadWholeFile(path.c_str(), kMaxImportDocument, bytes);
    if (failure == 0)
        return true;
    *error = failure == EFBIG ? kIEErrDocumentTooLarge : FileError(failure);
    return false;
}

// Writes the document through a partial file renamed over the old one, so
// a failed write leaves the old document as it was.
bool WriteWholeFile(const std::string& path, const std::string& bytes, int16_t* error)
{
    const std::string partial = path + ".kqpart" + std::to_string(getpid());
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        *error = FileError(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(partial.c_str(), path.c_str()) != 0) {
        *error = FileError(errno);
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

// The folder a bare document name is in: the current one (empty when it
// cannot be told).
std::string DefaultFolderPath()
{
    char folder[4096];
    if (getcwd(folder, sizeof folder) == nullptr)
        return {};
    return folder;
}

// The full path of a document name: a bare name is in the default folder.
std::string FullDocumentPath(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return name;
    const std::string folder = DefaultFolderPath();
    if (folder.empty())
        return name;
    return folder + "/" + name;
}

// An export of all records: the table's selection is put aside (the
// answer gives it back) and every record selected.
int32_t SaveSelectionAside(int16_t table)
{
    return PushTempSelection(table);
}

void SelectAllForExport(int16_t table)
{
    (void)SelectAllRecords(table);   // a refusal leaves an empty selection: nothing to export
}

bool FormatBuilt(uint8_t format)
{
    return format == kFormatText || format == kFormatFixedText || format == kFormatDIF || format == kFormatSYLK
        || format == kFormatNative || format == kFormatDBF || format == kFormatXML;
}

// The formats whose documents are text the character maps apply to.
bool TextLike(uint8_t format)
{
    return format == kFormatText || format == kFormatFixedText || format == kFormatDIF || format == kFormatSYLK;
}

std::string Mapped(const std::string& text, const uint8_t map[256])
{
    std::string out = text;
    for (char& c : out)
        c = char(map[uint8_t(c)]);
    return out;
}

// The comments at the top of an exported XML document and of its DTD file.
constexpr const char* kXmlDocumentComment = "Records exported by KQClient";
constexpr const char* kXmlDtdComment = "The document type of records exported by KQClient";

std::string TableNameOf(int16_t table)
{
    const VStructure* structure = DatabaseStructure();
    unsigned char name[32] = {};
    if (structure != nullptr)
        structure->TableName(table, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// The folder of a path, with its closing "/" (empty for a bare name).
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The DTD file beside an exported XML document: its name with ".dtd".
std::string DtdPathOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const size_t end = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
    return path.substr(0, end) + ".dtd";
}

// An XML import document as columns and records: a column's type is text
// when the first record's value is 256 characters or longer, else what
// the value suggests.
void XmlToDocument(XmlRecords&& records, const TextLayout& layout, ImportedDocument* document)
{
    *document = {};
    for (size_t i = 0; i < records.columnNames.size(); ++i) {
        const std::string& first = records.firstValues[i];
        const int16_t type = first.size() >= kXmlTextColumnLength
            ? kColumnText
            : GuessKind(first, layout.numPad, layout.trueText, layout.falseText);
        document->columns.push_back({records.columnNames[i], type, 0});
    }
    document->rows = std::move(records.rows);
    document->hasValue = std::move(records.hasValue);
}


const char* FormatName(uint8_t format)
{
    static const char* const kNames[] = {"text", "fixed-width text", "DIF", "SYLK", "DBF", "native", "XML",
        "data source"};
    return format < 8 ? kNames[format] : "unknown";
}

void SetDelimitersFromVariables(IE_Settings& settings)
{
    uint8_t field = kDefaultFieldDelimiter;
    uint8_t record = kDefaultRecordDelimiter;
    GetDelimiterVariables(&field, &record);
    settings.SetDefaultDelimiters(field, record);
}

} // namespace ieengine

using namespace ieengine;

void ShowIEMessage(int16_t message, int16_t code, const std::string& text)
{
    Report(message, code, text);
}

std::string ImportedText(const IE_Field& column, int16_t fieldType, const std::string& text)
{
    if (fieldType != kFieldBoolean)
        return text;
    return BooleanText(IsTrueText(column, text));
}

bool StoreTextInField(int16_t table, int16_t field, const std::string& text)
{
    return StoreFieldValue(table, field, text);
}

bool StoreBytesInField(int16_t table, int16_t field, const std::string& bytes)
{
    return StoreFieldBytes(table, field, bytes);
}

int32_t IE::RecordsToExport() const
{
    TableState* state = GetTableState(fSettings.table);
    if (state == nullptr)
        return 0;
    if (fSettings.allRecords == 0)
        return state->selectionSize;
    // Every record of the table: the server's count (none without a reply).
    int32_t count = 0;
    if (RequestTableRecordCount(fSettings.table, &count) != 0 || count < 0)
        return 0;
    SetTableRecordCount(fSettings.table, count);
    return count;
}

void IE::DefaultExportColumns()
{
    const VTableDef* definition = TableDefinition(fSettings.table);
    if (definition == nullptr)
        return;
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        const int16_t type = definition->FieldType(field);
        if (SkippedByDefaultIn(fSettings.format, type))
            continue;
        IE_Field column;
        column.kind = IE_FieldKind::IE_CritField;
        column.table = fSettings.table;
        column.field = field;
        column.type = type;
        column.name = FieldName(definition, field);
        column.width = DefaultColumnWidth(type, definition->AlphaLength(field));
        fSettings.exportColumns.push_back(std::move(column));
    }
}

void IE::DefaultImportTargets()
{
    const VTableDef* definition = TableDefinition(fSettings.table);
    if (definition == nullptr)
        return;
    for (size_t i = 0; i < fSettings.importColumns.size(); ++i) {
        IE_Field& column = fSettings.importColumns[i];
        const int16_t field = int16_t(i + 1);
        if (field > definition->CountFields())
            break;
        if (SkippedByDefaultIn(fSettings.format, definition->FieldType(field))) {
            column.table = 0;
            column.field = 0;
            continue;
        }
        column.table = fSettings.table;
        column.field = field;
    }
}

bool IE::AnalyseDocument()
{
    TextLayout layout = fSettings.Layout();
    layout.trueText = BooleanText(true);
    layout.falseText = BooleanText(false);
    int16_t result = 0;
    if (fSettings.format == kFormatNative) {
        const int16_t read = _KQ_IE::AnalyseDocument(fBytes, &fNative);
        if (read == kNativeDamaged) {
            Report(kMessageImportProblem, kIEErrDocumentDamaged,
                "the document " + fSettings.documentPath + " is damaged (" + fNative.problem
                    + "); nothing was imported");
            return false;
        }
        if (read != 0) {
            Report(kMessageImportProblem, kIEErrNotRecognised,
                "the document " + fSettings.documentPath + " is not in the native format");
            return false;
        }
        fDocument = {};
        for (const NativeColumn& column : fNative.columns)
            fDocument.columns.push_back({column.name, column.type, 0});
        fDocument.rows.resize(fNative.records.size());
    }
    switch (fSettings.format) {
    case kFormatNative:
        break;
    case kFormatFixedText:
        result = FxTEXT_IE::AnalyseDocument(fBytes, layout, &fDocument);
        break;
    case kFormatDIF:
        result = DIF_IE::AnalyseDocument(fBytes, layout, &fDocument);
        break;
    case kFormatSYLK:
        result = SYLK_IE::AnalyseDocument(fBytes, layout, &fDocument);
        break;
    case kFormatDBF:
        result = DBF_IE::AnalyseDocument(fBytes, layout, &fDocument);
        if (result == kReadEndOfData)
            result = kReadNotThisFormat;
        break;
    case kFormatXML: {
        XmlImportOptions options;
        options.validate = fSettings.validate != 0;
        if (fSettings.referAlternateDTD != 0)
            options.dtdPath = fSettings.alternateDTDPath;
        options.folder = FolderOf(fSettings.documentPath);
        XmlRecords records;
        result = XML_IE::AnalyseDocument(fBytes, options, &records);
        if (result == kXmlReadDamaged) {
            Report(kMessageImportProblem, records.errorCode,
                "the XML document " + fSettings.documentPath + " cannot be imported: " + records.problem
                    + "; nothing was imported");
            return false;
        }
        if (result == kXmlReadOk)
            XmlToDocument(std::move(records), layout, &fDocument);
        break;
    }
    default:
        result = TEXT_IE::AnalyseDocument(fBytes, layout, &fDocument);
        break;
    }
    if (result == kReadDamaged) {
        Report(kMessageImportProblem, kIEErrDocumentDamaged,
            "the " + std::string(FormatName(fSettings.format)) + " document " + fSettings.documentPath
                + " is damaged (" + fDocument.problem + "); nothing was imported");
        return false;
    }
    if (result == kReadNotThisFormat || (result == kReadEndOfData && fSettings.format == kFormatDIF)) {
        Report(kMessageImportProblem, kIEErrNotRecognised,
            fSettings.format == kFormatText
                ? "no record delimiter was found in the document " + fSettings.documentPath
                : "the document " + fSettings.documentPath + " is not in the " + FormatName(fSettings.format)
                    + " format");
        return false;
    }
    AdoptDocumentColumns();
    return true;
}

void IE::AdoptDocumentColumns()
{
    // The document's columns become the import columns; stored ones keep
    // their targets.
    std::vector<IE_Field> columns;
    for (size_t i = 0; i < fDocument.columns.size(); ++i) {
        IE_Field column = i < fSettings.importColumns.size() ? fSettings.importColumns[i] : IE_Field();
        column.kind = IE_FieldKind::IE_StreamField;
        column.name = fDocument.columns[i].name;
        if (i >= fSettings.importColumns.size()) {
            column.type = fDocument.columns[i].type;
            column.width = fDocument.columns[i].width;
        }
        columns.push_back(std::move(column));
    }
    const bool stored = fSettings.columnsStored;
    fSettings.importColumns = std::move(columns);
    if (!stored)
        DefaultImportTargets();
}

bool IE::ExportTo(std::string* out)
{
    TextLayout layout = fSettings.Layout();
    layout.trueText = BooleanText(true);
    layout.falseText = BooleanText(false);
    std::vector<ExportColumnLayout> columns;
    std::vector<int16_t> declared;
    const VTableDef* definition = TableDefinition(fSettings.table);
    for (const IE_Field& c : fSettings.exportColumns) {
        const int16_t width = c.width > 0 ? c.width : DefaultColumnWidth(c.type, 0);
        // A column of a field that the settings keep without its name (the
        // stream holds none) is named by its field.
        const bool named = !c.name.empty() || !c.HasFieldTarget() || definition == nullptr
            || !definition->IsValidField(c.field) || c.table != fSettings.table;
        columns.push_back({named ? c.name : FieldName(definition, c.field), c.type, width});
        declared.push_back(c.HasFieldTarget() && c.table == fSettings.table && definition != nullptr
                && definition->IsValidField(c.field)
                ? definition->AlphaLength(c.field)
                : int16_t(0));
    }
    const uint8_t format = fSettings.format;
    const bool fixed = format == kFormatFixedText;
    const int16_t table = fSettings.table;
    TableState* state = GetTableState(table);
    const int32_t count = state->selectionSize;
    // The values and the names of a text document as the process's output
    // map makes them.
    uint8_t outputMap[256];
    const bool mapping = TextLike(format) && CharacterMaps().OutputMap(outputMap);
    if (mapping)
        for (ExportColumnLayout& column : columns)
            column.name = Mapped(column.name, outputMap);
    std::vector<std::string> mappedValues;
    std::string problem;
    XML_IE xmlWriter;
    if (fixed) {
        if (!FxTEXT_IE::WriteHeader(layout, columns, out, &problem)) {
            Report(kMessageExportProblem, kIEErrValueTooWide, problem);
            return false;
        }
    } else if (format == kFormatDIF) {
        DIF_IE::WriteHeader(layout, count, int32_t(columns.size()), out);
    } else if (format == kFormatSYLK) {
        SYLK_IE::WriteHeader(layout, out);
    } else if (format == kFormatDataSource) {
        // The rows go to the data source one by one.
    } else if (format == kFormatXML) {
        XmlExportLayout xml;
        xml.encoding = fSettings.encoding;
        xml.makeNames = fSettings.replaceSpecial != 0;
        xml.generateDTD = fSettings.generateDTD != 0;
        xml.dtdInside = fSettings.dtdInside != 0;
        xml.referDTD = fSettings.referExternalDTD != 0;
        xml.dtdReference = fSettings.externalDTDPath;
        xml.referStyleSheet = fSettings.referStyleSheet != 0 && fSettings.insertStyleSheet != 0;
        xml.styleSheetReference = fSettings.insertStyleSheetPath;
        xml.crlf = fSettings.platform == kPlatformPC;
        xml.tableName = TableNameOf(table);
        for (const ExportColumnLayout& c : columns)
            xml.columnNames.push_back(c.name);
        xml.comment = kXmlDocumentComment;
        xml.dtdComment = kXmlDtdComment;
        const std::string dtdPath = DtdPathOf(fSettings.documentPath);
        xml.dtdFileName = dtdPath.substr(dtdPath.rfind('/') + 1);
        fXmlDtd.clear();
        if (!xmlWriter.WriteHeader(xml, out, &fXmlDtd, &problem)) {
            Report(kMessageExportProblem, kIEErrXmlExport, problem);
            return false;
        }
    } else if (format == kFormatDBF) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        (void)localtime_r(&now, &local);   // a failure leaves the date zero
        const int32_t today[3] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
        if (!DBF_IE::WriteHeader(columns, declared, count, today, out, &problem)) {
            Report(kMessageExportProblem, kIEErrValueTooWide, problem);
            return false;
        }
    } else {
        TEXT_IE::WriteHeader(layout, columns, out);
    }
    // One record's values written; false (reported) when one does not fit.
    const auto writeRecord = [&](const std::vector<std::string>& taken, int32_t i) {
        if (mapping) {
            mappedValues.resize(taken.size());
            for (size_t v = 0; v < taken.size(); ++v)
                mappedValues[v] = Mapped(taken[v], outputMap);
        }
        const std::vector<std::string>& values = mapping ? mappedValues : taken;
        if (fixed) {
            if (!FxTEXT_IE::WriteRecord(layout, columns, values, i + 1, out, &problem)) {
                Report(kMessageExportProblem, kIEErrValueTooWide, problem);
                return false;
            }
        } else if (format == kFormatDIF) {
            DIF_IE::WriteRecord(layout, columns, values, out);
        } else if (format == kFormatSYLK) {
            SYLK_IE::WriteRecord(layout, columns, values, i + 1, out);
        } else if (format == kFormatDataSource) {
            return fRowSink(values);
        } else if (format == kFormatXML) {
            if (!xmlWriter.WriteRecord(values, out, &problem)) {
                Report(kMessageExportProblem, kIEErrXmlExport, problem);
                return false;
            }
        } else if (format == kFormatDBF) {
            if (!DBF_IE::WriteRecord(layout, columns, declared, values, out, &problem)) {
                Report(kMessageExportProblem, kIEErrValueTooWide, problem);
                return false;
            }
        } else {
            TEXT_IE::WriteRecord(layout, columns, values, i + 1, out);
        }
        return !fGoing || fGoing(i + 1, count);   // the user's stop ends the export
    };
    if (DirectTransfer()) {
        if (!LoadRecordsDirect(count, writeRecord))
            return false;
        if (format == kFormatXML)
            xmlWriter.WriteTrailer(out);
        else
            WriteTrailerOf(layout, out);
        return true;
    }
    // Through a form, each record loaded is told to the form's objects and
    // methods (the load event) before its values are taken: what they set
    // (a variable's value, say) goes out with it.
    const RunForm form(fSettings);
    if (!form.Opened(kMessageExportProblem, fSettings.formPosition))
        return false;
    if (!form.LoadEach(table, count, [&](int32_t i) { return writeRecord(LoadRecordFromTable(), i); }))
        return false;
    if (format == kFormatXML)
        xmlWriter.WriteTrailer(out);
    else
        WriteTrailerOf(layout, out);
    return true;
}

std::vector<std::string> IE::LoadRecordFromTable() const
{
    const int16_t table = fSettings.table;
    const uint8_t format = fSettings.format;
    // The formats of typed fields take the plain values.
    const bool typed = format == kFormatDBF || format == kFormatDataSource || format == kFormatNative;
    const auto Formatted = [typed](const IE_Field& c) { return typed ? nullptr : &c; };
    const VTableDef* definition = format == kFormatDataSource ? TableDefinition(table) : nullptr;
    std::vector<std::string> values;
    for (const IE_Field& c : fSettings.exportColumns) {
        const bool field = c.kind == IE_FieldKind::IE_CritField && c.HasFieldTarget() && c.table == table;
        if (c.kind == IE_FieldKind::IE_VarField) {
            values.push_back(VariableText(c.variable, Formatted(c)));
            continue;
        }
        const bool bytes = field && definition != nullptr && definition->IsValidField(c.field)
            && BytesField(definition->FieldType(c.field));
        values.push_back(!field                                                                    ? std::string()
                : bytes                                                                          ? FieldBytes(table, c.field)
                : (format == kFormatDBF || format == kFormatDataSource) && c.type == kColumnDate ? DateDigits(table, c.field)
                                                                                                  : FieldText(table, c.field, Formatted(c)));
    }
    return values;
}

std::vector<std::vector<std::string>> IE::PreviewRecords(int32_t rows)
{
    std::vector<std::vector<std::string>> preview;
    const int16_t table = fSettings.table;
    if (TableDefinition(table) == nullptr || fSettings.exportColumns.empty())
        return preview;
    int32_t saved = 0;
    if (fSettings.allRecords != 0) {
        saved = SaveSelectionAside(table);
        SelectAllForExport(table);
    }
    {
        const RunForm form(fSettings);
        const TableState* state = GetTableState(table);
        // A form that does not open shows no record (the export says why).
        const int32_t count = fSettings.useForm != 0 && form.Form() == nullptr ? 0
            : std::min(rows, state->selectionSize);
        (void)form.LoadEach(table, count, [&](int32_t) {   // every record is taken
            preview.push_back(LoadRecordFromTable());
            return true;
        });
    }
    if (fSettings.allRecords != 0)
        (void)PopTempSelection(saved);   // the selection before comes back
    return preview;
}

void IE::WriteTrailerOf(const TextLayout& layout, std::string* out) const
{
    if (fSettings.format == kFormatDataSource)
        return;
    if (fSettings.format == kFormatDIF)
        DIF_IE::WriteTrailer(layout, out);
    else if (fSettings.format == kFormatSYLK)
        SYLK_IE::WriteTrailer(layout, out);
    else if (fSettings.format == kFormatDBF)
        DBF_IE::WriteTrailer(out);
    else
        TEXT_IE::WriteTrailer(layout, out);
}



bool IE::Export()
{
    if (TableDefinition(fSettings.table) == nullptr) {
        Report(kMessageExportProblem, kIEErrNoTable, "the export names no table");
        return false;
    }
    const bool toDataSource = fSettings.format == kFormatDataSource && fRowSink;
    if (!FormatBuilt(fSettings.format) && !toDataSource) {
        Report(kMessageExportProblem, kIEErrFormatNotAvailable,
            std::string("records cannot be exported in the ") + FormatName(fSettings.format) + " format");
        return false;
    }
    if (fSettings.documentPath.empty() && !toDataSource) {
        Report(kMessageExportProblem, kIEErrNoDocument, "the export names no document");
        return false;
    }
    if (fSettings.exportColumns.empty())
        DefaultExportColumns();
    int32_t saved = 0;
    if (fSettings.allRecords != 0) {
        saved = SaveSelectionAside(fSettings.table);
        SelectAllForExport(fSettings.table);
    }
    bool done = false;
    if (RecordsToExport() == 0) {
        // No document: the user is told in the attention alert; to a data
        // source, the run's error says it.
        if (toDataSource)
            Report(kMessageExportProblem, kIEErrNoRecords, "there is no record to export");
        else
            AlertNoRecords();
    } else {
        std::string out;
        if (toDataSource) {
            done = ExportTo(&out);
        } else {
            bool built = false;
            {
                RunDial dial(ExportDialTitle(fSettings.format), 80, kExportDialKind);
                fGoing = [&dial](int32_t records, int32_t total) { return dial.Going(records, total); };
                built = fSettings.format == kFormatNative ? ExportNativeTo(&out) : ExportTo(&out);
                fGoing = nullptr;
            }
            // A stopped export writes nothing: the document stays as it was.
            if (built && FinishXml(&out)) {
                int16_t error = 0;
                done = WriteWholeFile(fSettings.documentPath, out, &error);
                if (!done)
                    Report(kMessageExportProblem, error,
                        "the document " + fSettings.documentPath + " could not be written");
            }
        }
    }
    if (fSettings.allRecords != 0)
        (void)PopTempSelection(saved);   // the selection before the export comes back
    return done;
}

bool IE::FinishXml(std::string* out)
{
    if (fSettings.format != kFormatXML)
        return true;
    if (!fXmlDtd.empty()) {
        const std::string dtdPath = DtdPathOf(fSettings.documentPath);
        int16_t error = 0;
        if (!WriteWholeFile(dtdPath, fXmlDtd, &error)) {
            Report(kMessageExportProblem, error, "the document type file " + dtdPath + " could not be written");
            return false;
        }
    }
    if (fSettings.referStyleSheet != 0 && fSettings.insertStyleSheet == 0 && fSettings.applyStyleSheet != 0) {
        std::string problem;
        std::string transformed;
        if (!ApplyStyleSheet(*out, fSettings.applyStyleSheetPath, &transformed, &problem)) {
            Report(kMessageExportProblem, kIEErrStyleSheet, problem);
            return false;
        }
        *out = std::move(transformed);
    }
    return true;
}

bool IE::DeleteSelectionFirst(int16_t table)
{
    constexpr int16_t kReqDeleteSelection = 16;   // req_supsel
    constexpr int16_t kMessageDeletionFailed = 65;
    constexpr int16_t kErrUnknownRequest = -20010;
    const auto payload = TableNumberRequest{table};
    int16_t error = SendServerRequest(kReqDeleteSelection, payload).Error();
    if (error == kErrUnknownRequest) {
        // A server without the request: the records go one by one.
        error = 0;
        UnloadCurrentRecord(table);
        std::vector<int32_t> records;
        const TableState* state = GetTableState(table);
        for (int32_t position = 0; position < state->selectionSize; ++position)
            records.push_back(GetSelectedRecordNumber(position, table));
        for (int32_t record : records)
            if (record >= 0 && !DeleteRecordOnServer(table, record, false))
                error = LastSaveError() != 0 ? LastSaveError() : kErrNotAllowed;   // the deletion reported it
    } else if (error != 0) {
        ReportErrorWithDetail(kMessageDeletionFailed, error, table, -1);
    }
    UnloadCurrentRecord(table);
    SyncSelectionStates(table);
    return error == 0;
}

bool IE::ImportRecord(size_t row, void* form)
{
    const int16_t table = fSettings.table;
    const DatabaseProcess& process = CurrentDatabaseProcess();
    if (!LoadCurrentRecord(kNewRecord, table, process.allManyToOne, process.allOneToMany))
        return false;   // reported by the load
    const std::vector<std::string>& values = fDocument.rows[row];
    for (size_t i = 0; i < fSettings.importColumns.size() && i < values.size(); ++i) {
        const IE_Field& column = fSettings.importColumns[i];
        if (!column.HasFieldTarget() && !column.variable.empty()) {
            StoreVariableValue(column.variable, values[i]);
            continue;
        }
        if (!column.HasFieldTarget() || column.table != table)
            continue;
        // A data source's bytes go into a picture or BLOB field as they stand.
        const VTableDef* definition = TableDefinition(table);
        if (fSettings.format == kFormatDataSource && definition != nullptr && definition->IsValidField(column.field)
            && BytesField(definition->FieldType(column.field))) {
            if (!StoreFieldBytes(table, column.field, values[i])) {
                Report(kMessageImportProblem, kErrCannotConvert,
                    "the bytes of record " + std::to_string(row + 1) + ", column " + std::to_string(i + 1)
                        + " could not be stored in their field");
                UnloadCurrentRecord(table);
                return false;
            }
            continue;
        }
        const int16_t fieldType = definition != nullptr && definition->IsValidField(column.field)
            ? definition->FieldType(column.field)
            : int16_t(kColumnUnknown);
        // A DBF column's letters were read as true or false already.
        const std::string text = fSettings.format == kFormatDBF ? values[i] : ImportedText(column, fieldType, values[i]);
        if (!StoreFieldValue(table, column.field, text)) {
            Report(kMessageImportProblem, kErrCannotConvert,
                "the value \"" + values[i].substr(0, 40) + "\" of record " + std::to_string(row + 1) + ", column "
                    + std::to_string(i + 1) + " does not convert to its field");
            UnloadCurrentRecord(table);
            return false;
        }
    }
    TableState* state = GetTableState(table);
    if (!SaveCurrentRecord(table, form, false))
        return false;   // reported by the save
    if (state->recordNumber >= 0) {
        // The imported records become the selection, in document order.
        const int32_t size = state->selectionSize;
        TruncateSelection(table, size + 1);
        SetSelectedRecordNumber(size, table, state->recordNumber);
    }
    return true;
}

bool IE::Import()
{
    if (fSettings.createTable != 0 && !MakeImportTable())
        return false;
    const int16_t table = fSettings.table;
    if (TableDefinition(table) == nullptr) {
        Report(kMessageImportProblem, kIEErrNoTable, "the import names no table");
        return false;
    }
    if (fSettings.importMode == kImportReplace && !DeleteSelectionFirst(table))
        return false;
    // Every value of the document converts to its field before the first
    // record is created: a document that does not fit the table imports
    // nothing.
    if (fSettings.format != kFormatNative && !CheckValues())
        return false;
    TruncateSelection(table, 0);
    if (fSettings.importMode == kImportUpdate)
        return true;   // update mode reads the records and stores none
    if (fSettings.format != kFormatNative && DirectImport(TableDefinition(table))) {
        RunDial dial(ImportDialTitle(), 255, kImportDialKind);
        fGoing = [&dial](int32_t records, int32_t total) { return dial.Going(records, total); };
        const bool done = ImportChunkDirect(TableDefinition(table));
        fGoing = nullptr;
        UnloadCurrentRecord(table);
        return done;
    }
    // Through a form, each record is saved as the form saves it: its
    // objects and methods hear the record-save event first. A form that
    // does not open imports nothing (the records would not be evaluated).
    const RunForm form(fSettings);
    if (!form.Opened(kMessageImportProblem, fSettings.formPosition))
        return false;
    const RunFormChoice choice(fSettings);
    const size_t count = fSettings.format == kFormatNative ? fNative.records.size() : fDocument.rows.size();
    RunDial dial(ImportDialTitle(), 255, kImportDialKind);
    bool done = true;
    for (size_t row = 0; row < count && done; ++row) {
        done = fSettings.format == kFormatNative ? ImportNativeRow(row, form.Form()) : ImportRecord(row, form.Form());
        done = done && dial.Going(int32_t(row + 1), int32_t(count));   // the user's stop ends the import
    }
    // What the server or the form refused (reported with its error) stops
    // the import; the records saved before it stay, and are the selection,
    // which says how many came in.
    UnloadCurrentRecord(table);
    return done;
}

std::string IE::ImportDialTitle() const
{
    return ListText(kIETextsList, kImportTitleItem) + ListText(kIEFormatNamesList, int16_t(fSettings.format + 1))
        + ListText(kIETextsList, kImportIntoItem) + TableNameOf(fSettings.table);
}

bool IE::CheckValues()
{
    const int16_t table = fSettings.table;
    for (size_t row = 0; row < fDocument.rows.size(); ++row) {
        const std::vector<std::string>& values = fDocument.rows[row];
        for (size_t i = 0; i < fSettings.importColumns.size() && i < values.size(); ++i) {
            const IE_Field& column = fSettings.importColumns[i];
            if (!column.HasFieldTarget() || column.table != table || TextConverts(table, column.field, values[i]))
                continue;
            Report(kMessageImportProblem, kErrCannotConvert,
                "the value \"" + values[i].substr(0, 40) + "\" of record " + std::to_string(row + 1) + ", column "
                    + std::to_string(i + 1) + " does not convert to its field; nothing was imported");
            return false;
        }
    }
    return true;
}

bool IE::ExportNativeTo(std::string* out)
{
    const int16_t table = fSettings.table;
    TableState* state = GetTableState(table);
    const int32_t count = state->selectionSize;
    std::vector<NativeColumn> columns;
    const VTableDef* tableDefinition = TableDefinition(table);
    for (const IE_Field& c : fSettings.exportColumns) {
        // A field's column is named by the field when the settings keep no
        // name; a variable's has none.
        std::string name;
        if (c.kind == IE_FieldKind::IE_CritField)
            name = !c.name.empty() || !c.HasFieldTarget() || c.table != table || !tableDefinition->IsValidField(c.field)
                ? c.name
                : FieldName(tableDefinition, c.field);
        columns.push_back({name, c.type});
    }
    _KQ_IE::WriteHeader(count, columns, out);
    Handle definition = StructureTableDefinition(table);
    // Each record loaded (through the form, in a run through one): its
    // fields' values and the variables' values as they are then.
    const RunForm form(fSettings);
    if (!form.Opened(kMessageExportProblem, fSettings.formPosition))
        return false;
    return form.LoadEach(table, count, [&](int32_t i) {
        // The record's values, in a buffer that goes with the iteration.
        CBufferTemp buffer(/*swap=*/false, /*alert=*/false);
        int16_t error = buffer.GetError();
        for (const IE_Field& c : fSettings.exportColumns) {
            ValueCell cell{};
            SetCellType(&cell, kCellUndefined);
            bool owned = true;
            if (c.kind == IE_FieldKind::IE_CritField && c.HasFieldTarget() && c.table == table && state->record != nullptr) {
                error = error != 0 ? error : ReadFieldIntoValue(definition, state->record, c.field, &cell, true);
            } else if (c.kind == IE_FieldKind::IE_VarField) {
                uint8_t kind = 0;
                unsigned char name[256];
                PascalOf(c.variable, name);
                // The copy is shallow: the variable keeps what it owns. An
                // undefined variable gives an undefined value.
                owned = false;
                if (!VariableKind(c.variable, &kind) || !GetVarRefValue(kind, name, &cell, 0))
                    SetCellType(&cell, kCellUndefined);
            }
            if (error == 0)
                error = BufferPutTypedValue(buffer.Buffer(), &cell);
            if (owned)
                ClearValue(&cell);
        }
        if (error != 0) {
            Report(kMessageExportProblem, error, "record " + std::to_string(i + 1) + " could not be written");
            return false;
        }
        const uint8_t* bytes = static_cast<const uint8_t*>(BufferLock(buffer.Buffer()));
        _KQ_IE::WriteRecord(bytes, buffer.GetSize(), out);
        return !fGoing || fGoing(i + 1, count);   // the user's stop ends the export
    });
}

bool IE::ImportNativeRow(size_t row, void* form)
{
    const int16_t table = fSettings.table;
    const DatabaseProcess& process = CurrentDatabaseProcess();
    if (!LoadCurrentRecord(kNewRecord, table, process.allManyToOne, process.allOneToMany))
        return false;   // reported by the load
    TableState* state = GetTableState(table);
    Handle definition = StructureTableDefinition(table);
    const std::vector<uint8_t>& values = fNative.records[row];
    Handle block = NewHandleKeepErr(int32_t(values.size()));
    if (block == nullptr) {
        UnloadCurrentRecord(table);
        return false;
    }
    if (!values.empty())
        std::memcpy(*block, values.data(), values.size());
    // The record's values are read where they stand; the block goes after.
    OwnedHandle owned(block);
    CReadBufferHandle buffer(block, fNative.swapValues);
    bool stored = true;
    for (size_t i = 0; i < fSettings.importColumns.size() && stored; ++i) {
        ValueCell cell{};
        if (BufferReadTypedValue(buffer.Buffer(), &cell) != 0)
            break;   // a record cut short gives no more values
        const IE_Field& column = fSettings.importColumns[i];
        if (!column.HasFieldTarget() && CellType(&cell) != kCellUndefined) {
            uint8_t kind = 0;
            unsigned char name[256];
            PascalOf(column.variable, name);
            if (VariableKind(column.variable, &kind)) {
                (void)SetVarRefValue(kind, name, &cell, 0);   // the cell is taken over, or released when refused
                continue;
            }
        }
        if (column.HasFieldTarget() && column.table == table && state->record != nullptr
            && CellType(&cell) != kCellUndefined) {
            state->modified = 1;
            if (!state->record->IsPlaceholder()) {
                SetBitInBuffer(state->record->changedFields, column.field, true);
                SetBitInBuffer(state->record->assignedFields, column.field, true);
            }
            if (WriteFieldFromValue(definition, state->record, column.field, &cell) != 0) {
                Report(kMessageImportProblem, kErrCannotConvert,
                    "a value of record " + std::to_string(row + 1) + ", column " + std::to_string(i + 1)
                        + " does not convert to its field");
                stored = false;
            }
        }
        ClearValue(&cell);
    }
    if (!stored) {
        UnloadCurrentRecord(table);
        return false;
    }
    if (!SaveCurrentRecord(table, form, false))
        return false;   // reported by the save
    if (state->recordNumber >= 0) {
        const int32_t size = state->selectionSize;
        TruncateSelection(table, size + 1);
        SetSelectedRecordNumber(size, table, state->recordNumber);
    }
    return true;
}

uint8_t RecogniseImportFormat(const std::vector<uint8_t>& bytes, IE_Settings& settings)
{
    settings.platform = DetectPlatform(bytes);
    // A document that begins with an XML declaration is XML.
    if (XML_IE::ProbeDocument(bytes))
        return kFormatXML;
    // A damaged document of a format is that format's (its import then
    // says what is wrong); a DBF document only when it starts with the
    // version this program writes, as text rarely does.
    ImportedDocument probe;
    int16_t read = SYLK_IE::AnalyseDocument(bytes, settings.Layout(), &probe);
    if (read == 0 || read == kReadDamaged)
        return kFormatSYLK;
    read = DIF_IE::AnalyseDocument(bytes, settings.Layout(), &probe);
    if (read == 0 || read == kReadDamaged)
        return kFormatDIF;
    read = DBF_IE::AnalyseDocument(bytes, settings.Layout(), &probe);
    if (read == 0 || (read == kReadDamaged && bytes[0] == kDbfVersion))
        return kFormatDBF;
    NativeDocument native;
    read = _KQ_IE::AnalyseDocument(bytes, &native);
    if (read == 0 || read == kNativeDamaged)
        return kFormatNative;
    bool headerLine = false;
    TextLayout layout = settings.Layout();
    layout.fieldDelimiter.clear();
    if (FxTEXT_IE::RecogniseFixedWidth(bytes, layout, &headerLine) == 0) {
        if (headerLine)
            settings.firstLine = 2;
        return kFormatFixedText;
    }
    return kFormatText;
}

namespace ieengine {

NullIE_DialogDelegate sNullDialogs;
IE_DialogDelegate* sDialogs = &sNullDialogs;
NullIE_CharacterMaps sNullMaps;
IE_CharacterMaps* sMaps = &sNullMaps;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kMapsSlotListed = (RegisterDelegateSlot("IE_CharacterMaps",
    [](const void*) { return sMaps != &sNullMaps; }, nullptr), true);

IE_DialogDelegate& DialogsDelegate()
{
    return *sDialogs;
}

IE_CharacterMaps& CharacterMaps()
{
    return *sMaps;
}
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDialogsSlotListed = (RegisterDelegateSlot("IE_DialogDelegate",
    [](const void*) { return sDialogs != &sNullDialogs; }, nullptr), true);

// The import document's bytes. False when it cannot be read (reported
// when asked: a format command's import says nothing, its OK tells).
bool OpenImportDocument(IE_Settings& settings, std::vector<uint8_t>* bytes, bool reportErrors)
{
    int16_t error = 0;
    if (!ReadWholeFile(settings.documentPath, bytes, &error)) {
        if (reportErrors)
            Report(kMessageImportProblem, error, "the document " + settings.documentPath + " could not be read");
        return false;
    }
    return true;
}

// An import run: the document read, its format settled, its columns made,
// the records created; the settings written back into the BLOB. With the
// dialog, the user sees the columns before the records come in; a
// cancelled dialog imports nothing.
class ImportRun {
public:
    // targets: what the document's columns go to, in turn (a column past
    // them goes nowhere); null keeps the columns' own.
    static bool Run(IE_Settings& settings, bool recognise, std::vector<uint8_t>* blob, bool dialog = false,
        const std::vector<IE_Field>* targets = nullptr)
    {
        IE engine(settings);
        if (!::ReadImportDocument(settings, engine, recognise))
            return false;
        if (targets != nullptr)
            TakeTargets(*targets, &settings.importColumns);
        if (dialog && !sDialogs->RunImportDialog(settings, engine))
            return false;
        const bool done = engine.Import();
        if (blob != nullptr)
            WriteSettings(settings, /*forImport=*/true, blob);
        return done;
    }

private:
    static void TakeTargets(const std::vector<IE_Field>& targets, std::vector<IE_Field>* columns)
    {
        const IE_Field none;
        for (size_t i = 0; i < columns->size(); ++i) {
            const IE_Field& target = i < targets.size() ? targets[i] : none;
            IE_Field& column = (*columns)[i];
            column.table = target.table;
            column.field = target.field;
            column.variable = target.variable;
        }
    }
};

} // namespace ieengine

bool ReadImportDocument(IE_Settings& settings, IE& engine, bool recognise)
{
    using namespace ieengine;
    std::vector<uint8_t> bytes;
    if (!OpenImportDocument(settings, &bytes, /*reportErrors=*/!settings.fromCommand))
        return false;
    const uint8_t platform = settings.platform;
    settings.platform = DetectPlatform(bytes);
    if (settings.platform != platform) {
        uint8_t field = settings.fieldDelimiter[0];
        const uint8_t record = settings.recordDelimiter[0];
        settings.SetDefaultDelimiters(field, record);
        if (settings.format == kFormatFixedText)
            settings.fieldDelimiter[0] = 0;
    }
    if (recognise) {
        settings.format = RecogniseImportFormat(bytes, settings);
        if (settings.format == kFormatFixedText)
            settings.fieldDelimiter[0] = 0;
    }
    if (!FormatBuilt(settings.format)) {
        Report(kMessageImportProblem, kIEErrFormatNotAvailable,
            std::string("records cannot be imported from the ") + FormatName(settings.format) + " format");
        return false;
    }
    // A text document's bytes as the process's input map makes them.
    if (uint8_t map[256]; TextLike(settings.format) && sMaps->InputMap(map))
        for (uint8_t& byte : bytes)
            byte = map[byte];
    engine.SetBytes(std::move(bytes));
    return engine.AnalyseDocument();
}

IE_Outcome ExportRecordsCommand(const std::string& name, int16_t table, uint8_t format)
{
    IE_Outcome outcome;
    IE_Settings settings(/*fromCommand=*/true);
    settings.format = format;
    SetDelimitersFromVariables(settings);
    settings.table = table;
    settings.exportColumns = BuildExportColumnsFromForm(settings);
    // Without a name the user chooses the document; cancelled, nothing runs.
    settings.documentPath = name.empty() ? DialogsDelegate().ChooseDocument(/*forImport=*/false, format)
                                         : FullDocumentPath(name);
    if (settings.documentPath.empty())
        return outcome;
    IE engine(settings);
    if (engine.Export()) {
        outcome.ok = 1;
        outcome.document = settings.documentPath;
    }
    return outcome;
}

IE_Outcome ImportRecordsCommand(const std::string& name, int16_t table, uint8_t format)
{
    IE_Outcome outcome;
    IE_Settings settings(/*fromCommand=*/true);
    settings.format = format;
    SetDelimitersFromVariables(settings);
    settings.table = table;
    settings.documentPath = name.empty() ? DialogsDelegate().ChooseDocument(/*forImport=*/true, format)
                                         : FullDocumentPath(name);
    if (settings.documentPath.empty())
        return outcome;
    const std::vector<IE_Field> targets = BuildImportColumnsFromForm(settings);
    // A document read by a command is delimited text.
    if (ImportRun::Run(settings, /*recognise=*/false, nullptr, /*dialog=*/false,
            settings.useForm != 0 ? &targets : nullptr)) {
        outcome.ok = 1;
        outcome.document = settings.documentPath;
    }
    return outcome;
}

bool NullIE_DialogDelegate::RunImportDialog(IE_Settings&, IE&)
{
    Report(kMessageImportProblem, kIEErrDialogNotAvailable, "the import dialog is not available in this program");
    return false;
}

bool NullIE_DialogDelegate::RunExportDialog(IE_Settings&, IE&)
{
    Report(kMessageExportProblem, kIEErrDialogNotAvailable, "the export dialog is not available in this program");
    return false;
}

std::string ExportDocumentTitle(uint8_t format)
{
    switch (format) {
    case kFormatDIF:
        return "Export DIFF";
    case kFormatSYLK:
        return "Export SYLK";
    case kFormatDBF:
        return "Export DBF";
    case kFormatNative:
        return "Export KQ";
    case kFormatXML:
        return "WriteXML";
    default:
        return "Export TEXT";
    }
}

void SetIECharacterMaps(IE_CharacterMaps& maps)
{
    ieengine::sMaps = &maps;
}

void ResetIECharacterMaps()
{
    ieengine::sMaps = &ieengine::sNullMaps;
}

void SetIEDialogDelegate(IE_DialogDelegate& delegate)
{
    ieengine::sDialogs = &delegate;
}

void ResetIEDialogDelegate()
{
    ieengine::sDialogs = &ieengine::sNullDialogs;
}

bool IE::RecutFixedWidth()
{
    if (fSettings.format != kFormatFixedText)
        return false;
    std::vector<IE_Field> kept = fSettings.importColumns;
    TextLayout layout = fSettings.Layout();
    for (const IE_Field& column : kept)
        layout.columnWidths.push_back(std::max<int16_t>(column.width, 0));
    if (layout.columnWidths.empty())
        return false;
    if (FxTEXT_IE::AnalyseDocument(fBytes, layout, &fDocument) != 0) {
        Report(kMessageImportProblem, kIEErrNotRecognised,
            "the document " + fSettings.documentPath + " holds no line to cut into columns");
        return false;
    }
    // The columns of width 0 are gone; the others keep what they were given.
    std::vector<IE_Field> columns;
    for (IE_Field& column : kept)
        if (column.width > 0)
            columns.push_back(std::move(column));
    fSettings.importColumns = std::move(columns);
    const bool stored = fSettings.columnsStored;
    fSettings.columnsStored = true;
    AdoptDocumentColumns();
    fSettings.columnsStored = stored;
    return true;
}

IE_Outcome ImportData(const std::string& path, std::vector<uint8_t>* blob, bool dialog, int16_t defaultTable)
{
    IE_Outcome outcome;
    IE_Settings settings(/*fromCommand=*/false);
    SetDelimitersFromVariables(settings);
    settings.table = defaultTable;
    // Without a document the user picks one; choosing none imports nothing.
    const std::string document = path.empty() ? DialogsDelegate().ChooseDocument(/*forImport=*/true, 0) : path;
    if (document.empty())
        return outcome;
    bool recognise = true;
    if (blob != nullptr && !blob->empty()) {
        std::string problem;
        if (!ReadSettings(*blob, /*forImport=*/true, &settings, &problem)) {
            Report(kMessageImportProblem, kIEErrSettingsDamaged, problem);
            return outcome;
        }
        recognise = false;   // the stored format wins
    }
    settings.documentPath = FullDocumentPath(document);
    if (ImportRun::Run(settings, recognise, blob, dialog)) {
        outcome.ok = 1;
        outcome.document = settings.documentPath;
        outcome.table = settings.table;
    }
    return outcome;
}

IE_Outcome ExportData(const std::string& path, std::vector<uint8_t>* blob, bool dialog, int16_t defaultTable)
{
    IE_Outcome outcome;
    IE_Settings settings(/*fromCommand=*/false);
    SetDelimitersFromVariables(settings);
    settings.table = defaultTable;
    if (blob != nullptr && !blob->empty()) {
        std::string problem;
        if (!ReadSettings(*blob, /*forImport=*/false, &settings, &problem)) {
            Report(kMessageExportProblem, kIEErrSettingsDamaged, problem);
            return outcome;
        }
    }
    if (!path.empty())
        settings.documentPath = FullDocumentPath(path);
    IE engine(settings);
    if (dialog) {
        if (settings.exportColumns.empty())
            engine.DefaultExportColumns();
        if (!ieengine::sDialogs->RunExportDialog(settings, engine))
            return outcome;   // cancelled: nothing is written, the project kept
        // The project keeps what the dialog was accepted with, whatever
        // becomes of the export.
        if (blob != nullptr)
            WriteSettings(settings, /*forImport=*/false, blob);
        if (!settings.documentPath.empty())
            settings.documentPath = FullDocumentPath(settings.documentPath);
    }
    // Without a document the user chooses one; choosing none exports
    // nothing.
    if (settings.documentPath.empty())
        settings.documentPath = DialogsDelegate().ChooseDocument(/*forImport=*/false, settings.format);
    if (settings.documentPath.empty())
        return outcome;
    if (engine.Export()) {
        outcome.ok = 1;
        outcome.document = settings.documentPath;
        // Without the dialog, the project takes the settings that ran (the
        // columns made for it), for the methods that change and reuse them.
        if (blob != nullptr && !dialog)
            WriteSettings(settings, /*forImport=*/false, blob);
    }
    return outcome;
}
