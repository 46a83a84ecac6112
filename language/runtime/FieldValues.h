// Fields of the current record as language values: resolving a field
// reference (table, field, subtable path) to a table definition, a record
// context and a field number; reading a field into a value cell by the
// field's type; storing a cell into a field with the conversions the
// language allows; the import and export delimiter variables; and the
// lookups that place a subtable under its main table. Table definitions
// come from the structure (CodeStructureDelegate); the process's table states,
// record buffers and field access from the database client (db), called
// directly; the table of a form context from the form runtime above,
// through FieldFormDelegate. The statement interpreter's field assignments
// come here too (ResolveStatementField and the three after it). Without an open database's
// table state reads give empty values and writes fail. One thread.
#pragma once

#include "language/runtime/StatementExecution.h"

#include "platform/toolbox/TbTypes.h"

struct EvalContext;
struct ValueCell;
struct RecordBuffer;
struct TableState;

// Field types of a table definition: the statement interpreter's
// (kFieldAlpha .. kFieldBlob) and the subtable field.
constexpr int16_t kFieldSubtable = 7;

constexpr int32_t kMaxAlphaField = 80;
// A stored size of -1: the handle's whole size.
constexpr int32_t kWholeHandleSize = -1;
// Sizes above this are stored as -1.
constexpr int32_t kLargestStoredSize = 32767;
// Failure of a field write.
constexpr int16_t kFieldWriteRefused = -1;

// A field's value in the form the conversions below work on (the record
// buffer's own FieldValue is filled from it and read into it).
struct FieldStorage {
    unsigned char alpha[256] = {};  // alpha: at most 80 characters
    double real = 0;
    int32_t longValue = 0;          // integer, longint, time; boolean 1 or 0
    int64_t long64 = 0;
    int16_t date[3] = {};           // day, month, year
    Handle data = nullptr;          // text, picture, BLOB
    int32_t size = 0;               // of data (-1: the handle's size)
};

// What the field layer asks of the form runtime, which sits above it. The
// composition root hands the form runtime's own; the null one answers as a
// program without forms does.
class FieldFormDelegate {
public:
    virtual ~FieldFormDelegate() = default;
    // The table number of a form context (0 without a table).
    virtual int16_t FormTableNumber(void* formContext) = 0;
};
class NullFieldFormDelegate final : public FieldFormDelegate {
public:
    int16_t FormTableNumber(void*) override { return 0; }
};
// The delegate must outlive its use; ResetFieldFormDelegate returns to the
// null one.
void SetFieldFormDelegate(FieldFormDelegate& delegate);
void ResetFieldFormDelegate();

// Whether a database is open, as the methods see it: the database client's
// own answer (db/session).
bool IsDatabaseOpenForMethods();

// The field number the last ResolveFieldArg produced (0 on failure).
extern int16_t LastResolvedField;
// Set around the dispatcher's field read: a typed cell keeps its type.
extern bool FieldReadKeepsType;

// A field or table reference as a method holds it (a token of kind 3).
constexpr int16_t kMaxFieldReferencePath = 40;
struct FieldReference {
    uint8_t kind = 3;
    uint8_t referenceFlag = 0;   // 1 in an argument list
    int16_t field = 0;           // 0: the whole table
    int16_t table = 0;           // 0: the running method's table
    int16_t depth = 0;           // subtable levels
    int16_t path[kMaxFieldReferencePath] = {};
};
// Reads the reference at the start of a token (whose path entries it
// holds); a depth outside 0 .. kMaxFieldReferencePath is cut to it. False
// for a token of another kind.
bool FieldReferenceFromToken(const uint8_t* token, FieldReference* out);

// A table's state in the running process (for a subtable, its main
// table's) and the record whose fields a reference reads: the table's
// current record, or a subtable's current subrecord.
struct TableRecordContext {
    TableState* table = nullptr;
    RecordBuffer* record = nullptr;
};

// Resolves a field reference token (kind 3: field, table, depth, path)
// against the context table (for table number 0). Answers the field
// number, 0 when it is not a field or has no current record.
int16_t ResolveFieldArg(const uint8_t* reference, Handle* table, TableRecordContext* context, Handle contextTable);
int16_t ResolveFieldArg(const FieldReference& reference, Handle* table, TableRecordContext* context,
    Handle contextTable);
TableRecordContext GetTableContext(Handle definition);
// Reads the field a reference designates, against the running frame's
// table; a memory failure is left in the last language-error word.
void ReadFieldArg(const uint8_t* reference, ValueCell* out);
// Stores the cell into the field; 0 or a failure code (field unchanged).
int16_t WriteFieldArg(const uint8_t* reference, const ValueCell* cell);
// The type of the field a reference designates (against the running
// frame's table); -1 when it is not a field.
int16_t FieldArgType(const uint8_t* reference);
// The data handle a text, picture or BLOB field holds in its record, not
// a copy (null when the value is empty, the field is of another type or
// there is no record). It stays the record's.
Handle FieldArgDataHandle(const uint8_t* reference, int16_t fieldType);
// The field takes the handle over as its whole value (null: an empty
// value) and releases the one it held; the field is marked modified. 0,
// or a failure code with the handle released.
int16_t StoreHandleInFieldArg(const uint8_t* reference, Handle data);
// The evaluator's operand form: a field against the context's table.
void ReadFieldOperand(EvalContext* context, const uint8_t* reference, ValueCell* out);
// Reads field n into the cell (taken as empty); a null record reads every
// field as its empty value. Answers 0 or a memory error.
int16_t ReadFieldIntoValue(Handle table, RecordBuffer* record, int16_t field, ValueCell* out, bool keepType);
// Stores the cell into field n of the record with the conversions of a
// field assignment (no marks are set); 0 or a failure code (field
// unchanged).
int16_t WriteFieldFromValue(Handle table, RecordBuffer* record, int16_t field, const ValueCell* cell);
// The statement interpreter's field access. The field a reference (a
// field target's token without its kind and flag bytes) designates in the
// evaluation's table path, with its record; false when it is no field or
// has no current record.
bool ResolveStatementField(EvalContext* evaluation, const uint8_t* reference, ResolvedField* field);
// The field's current value (a shallow copy the caller never releases, kept
// here until the next read or store), and the store of a new one, which
// takes over the cell and releases a replaced text, picture or BLOB.
void ReadStatementField(const ResolvedField* field, ValueCell* value);
void WriteStatementField(const ResolvedField* field, ValueCell* value);
// Marks the field's table modified and sets the field's bit in both
// modified-field bitmaps of its record.
void MarkStatementField(const ResolvedField* field);
// Stores a cell of exactly the field's type; -1 otherwise or without a
// record.
int16_t WriteFieldValueSameType(Handle table, RecordBuffer* record, int16_t field, const ValueCell* cell);
// The table number of a form context's table, 1 when it has none.
int16_t ContextTableNumber(void* formContext);

// The import and export delimiters in FLDdelimit and RECdelimit.
extern const unsigned char kFieldDelimiterName[];
extern const unsigned char kRecordDelimiterName[];
constexpr uint8_t kDefaultFieldDelimiter = 9;
constexpr uint8_t kDefaultRecordDelimiter = 13;
void SetDelimiterVariables(uint8_t fieldDelimiter, uint8_t recordDelimiter);
void GetDelimiterVariables(uint8_t* fieldDelimiter, uint8_t* recordDelimiter);

// The table that holds a subtable field whose definition is the given one
// (searching every main table when table is null); its field number.
Handle FindSubtableOwner(Handle subtable, int16_t* field, Handle table);
// The direct parent of a subtable definition, null for a main table.
Handle FindParentOfSubtable(Handle descriptor);
// The main table that holds a (sub)table definition, and the depth below it.
Handle FindParentTable(Handle descriptor, int16_t* depth);
// Its number (0 when none).
int16_t TableNumberOfDescriptor(Handle descriptor, int16_t* depth);
