// The related-record search of data entry and of automatic relations: the
// search for the records of a table whose field holds a value
// (FindRecordByFieldValue), the modal "Select Record" choice among several
// (its rows read one at a time, read-only, when drawn), and the two checks
// the form runtime runs when the user leaves an enterable field that starts
// a relation: RelateOnEntry loads the related record at once (completing an
// alphanumeric prefix with the wildcard), CheckRelatedOneOnEntry offers to
// create a missing related record with "CreateLinkedRecord" and the related
// table's input form.
//
// Nothing outlives a call: the table's read-only byte around a row fetch,
// the process's excluded-tables set, the form's nesting count, the entry
// controls of a related field lifted while a new related record takes the
// entered value, are always put back before returning. The dialogs, the row pixels and the form
// runtime come through RelatedEntryHooks; unset, every dialog answers
// "cancelled" and creation is refused.
#pragma once

#include <cstdint>

class VTableDef;
struct FieldValue;
struct HListItem;
struct HListRecord;
struct RecordBuffer;

// The searched value as the caller gives it: the field type as operation,
// the value in its type's layout (an alphanumeric value is cut to 80
// characters).
struct QuerySlot {
    uint8_t operation = 0;
    const FieldValue* value = nullptr;
};

// What the choice dialog is built from.
struct SearchDescriptor {
    int16_t unit = 6;          // character width unit, pixels
    int16_t keyField = 0;      // the searched field
    int16_t table = 0;
    int16_t displayField = 0;  // shown beside the key; the key field itself: none
};

// Shared by every row of one "Select Record" dialog.
struct SelectRecordRowContext {
    RecordBuffer* buffer = nullptr;    // the record of the row being drawn, released after it
    int16_t firstColumnWidth = 0;      // pixels
    const SearchDescriptor* descriptor = nullptr;
};

// One open "Select Record" dialog: its list of rows (one per record, each
// item's reference the row number from 1), the row context, and the accept
// flag its Return key sets.
struct SelectRecordDialog {
    HListRecord* list = nullptr;
    SelectRecordRowContext rowContext;
    bool acceptRequested = false;
};

// What one row looks like; the hook puts it in pixels.
struct SelectRecordRowImage {
    int16_t h = 0;                     // the pen when the row's drawing began
    int16_t v = 0;
    bool highlighted = false;          // the look's background and colour 28, text mode "or"
    unsigned char keyText[256] = {};    // fitted to the first column ("..." included); empty: nothing drawn
    bool hasDisplay = false;
    int16_t displayH = 0;              // h + the first column's width
    unsigned char displayText[256] = {};   // drawn unclipped
};

// The data source of an entry object, as the form runtime knows it.
struct RelatedEntrySource {
    const VTableDef* definition = nullptr;   // the table's, or a subtable's definition
    int16_t field = 0;                       // 0: the object shows no field
    RecordBuffer* record = nullptr;
    int16_t fieldTable = 0;                  // the definition's table (the form's for a subtable)
    int16_t formTable = 1;                   // the table of the object's form; 1 when it has none
    bool subtable = false;                   // the definition is a subtable's, the record a subrecord
};

struct RelatedEntryHooks {
    // Opens the form's dialog modal (window kind given) at the automatic
    // position, with the variables set before (setVariable), and runs it
    // until it ends or the process is aborted. selectRecord is the open
    // "Select Record" (its list is "tRecords"; its key callback is
    // SelectRecordReturnKey, its row drawing DrawSelectRecordRow), null for
    // another form. True when the dialog ended by its accept button. Unset:
    // false, cancelled.
    bool (*runModalDialog)(const char* form, int16_t windowKind, SelectRecordDialog* selectRecord,
        void* context) = nullptr;
    // Gives a variable of the next dialog a text. Unset: nothing.
    void (*setVariable)(const char* name, const unsigned char* text, void* context) = nullptr;
    // The hierarchical list's text size in points. Unset: 9.
    int16_t (*listTextSize)(void* context) = nullptr;
    // The width in pixels of the text in the list's font. Unset: 6 pixels
    // a character.
    int16_t (*textWidth)(const unsigned char* text, int16_t length, void* context) = nullptr;
    // Draws a row. Unset: nothing.
    void (*drawRow)(const SelectRecordRowImage& row, void* context) = nullptr;

    // The form runtime. The data source of an entry object; false when it
    // has none. Unset: false.
    bool (*dataSource)(void* object, RelatedEntrySource* source, void* context) = nullptr;
    // Raises (+1) or lowers (-1) the nesting count of the object's form
    // context. Unset: nothing.
    void (*adjustNesting)(void* object, int16_t delta, void* context) = nullptr;
    // Sets the text the object shows. Unset: nothing.
    void (*setObjectText)(void* object, const unsigned char* text, void* context) = nullptr;
    // The attention alert with an item of a string list. Unset: nothing.
    void (*alert)(int16_t list, int16_t item, void* context) = nullptr;
    // Clears the language error flag. Unset: nothing.
    void (*clearLanguageError)(void* context) = nullptr;
    // Suspends the calling form; re-activates and redraws it. Unset: nothing.
    void (*suspendForm)(void* object, void* context) = nullptr;
    void (*resumeForm)(void* object, void* context) = nullptr;
    // Runs the table's input form on its current (new) record; the answer
    // of the record input loop. Unset: false, cancelled.
    bool (*runInputForm)(void* object, const VTableDef* definition, int32_t recordNumber, int16_t table,
        void* context) = nullptr;
    // After the input form: the debug window serviced; whether the calling
    // form's context is printing (unset: false; otherwise the process's
    // printing is cancelled); the process's window stack popped to the
    // form's window level + 1 when it is deeper. Unset: nothing.
    void (*serviceDebugWindow)(void* context) = nullptr;
    bool (*formIsPrinting)(void* object, void* context) = nullptr;
    void (*restoreWindowStack)(void* object, void* context) = nullptr;
    // The printing service: cancels any printing the process owns. Unset:
    // the process has nothing to cancel.
    void (*cancelPrintingOfProcess)(int16_t process, void* context) = nullptr;
    // Whether a record created this way starts a transaction (the
    // structure's setting). Unset: false.
    bool (*transactionOnCreate)(void* context) = nullptr;
    void* context = nullptr;
};

// Replaces the table; {} unsets it.
void SetRelatedEntryHooks(const RelatedEntryHooks& hooks);

// The wildcard character of searches (the first character of the language
// settings' item 3, "@" until set). A non-Roman script is the start-up's
// DoubleByteScriptFlag.
void SetSearchWildcardChar(unsigned char wildcard);
unsigned char SearchWildcardChar();

constexpr int32_t kMaxSelectRecordRows = 1000;
constexpr int16_t kSelectRecordWindowKind = 4;
constexpr int16_t kCreateLinkedWindowKind = 1;
constexpr int16_t kCarriageReturn = 13;
// The items shown: the warning beside a cut list, and the refusal of a
// table whose records the user may not load.
constexpr int16_t kSelectRecordWarningList = 852;
constexpr int16_t kSelectRecordWarningItem = 51;
constexpr int16_t kNoLoadAccessList = 160;
constexpr int16_t kNoLoadAccessItem = 2;
extern const char* const kSelectRecordForm;        // "Select Record"
extern const char* const kCreateLinkedRecordForm;  // "CreateLinkedRecord"

// --- the search ---

// The record of the table whose field holds the slot's value; -1 when none
// was found or chosen. option 0 shows the table's first displayable field
// beside the key when several are found; -1 never asks; n > 0 shows field
// n. The table's current record is unloaded and its selection becomes the
// records found (a lone wildcard selects them all). A field without the
// marked flag, or marked never searched, answers -1 and sends nothing.
int32_t FindRecordByFieldValue(int16_t field, int16_t table, int16_t option, const QuerySlot& slot);
// The adapter the database client hooks take, and the automatic relations'
// own search when those are unset: searches with the slot of the value (a
// related field without the marked flag finds nothing).
int32_t FindRelatedRecordForLoad(int16_t table, int16_t field, const FieldValue& value, int16_t option,
    void* context);
// "Select Record" over the table's selection; the chosen record, -1 when
// cancelled or impossible.
int32_t ChooseRelatedRecord(const SearchDescriptor& descriptor);
// The first field whose type is not picture, boolean, subtable or BLOB; 0
// when none.
int16_t FirstDisplayableField(int16_t table);

// --- the rows ---

// The field's value in the row's record as text, at most 80 characters.
void FieldValueText(const SelectRecordRowContext& row, int16_t field, unsigned char* text);
int16_t FieldColumnWidth(const SearchDescriptor& descriptor, int16_t field);
// The text fitted to the width in the list's font: whole, or cut from the
// end and followed by "..." (within 255 characters); empty when not even
// one character fits.
void FitTextToWidth(const unsigned char* text, int16_t width, unsigned char* fitted);
// Draws a row of the dialog's list at the pen (h, v): its record fetched
// read-only, its key fitted into the first column, the display field
// beside it; the item's text becomes the key cut to 34 characters.
void DrawSelectRecordRow(SelectRecordDialog& dialog, HListItem* row, bool highlighted, int16_t h, int16_t v);
// Return typed while the hit object is "tRecords" accepts the selected
// line.
void SelectRecordReturnKey(SelectRecordDialog& dialog, const char* object, int16_t character);

// --- the checks on entry ---

// Appends the wildcard to a non-empty alphanumeric value that does not end
// with one (the search character with a non-Roman script, where a last
// byte counts only when it is a single-byte character; "@" with a Roman
// one), within 80 characters. True when the value now ends with the
// wildcard; false, and nothing added, for an empty value or one that has
// no room left.
bool CompleteWithWildcard(unsigned char* value);
// Loads the related record of the entered field; false only when the load
// set the process's OK status word to 0.
bool RelateOnEntry(void* object);
// Checks that the entered value's related record exists, offering to
// create it; false when the user refused (the entry is refused).
bool CheckRelatedOneOnEntry(void* object, unsigned char* typedText);
// Cancels any printing the process owns (through the printing service of
// the hooks; nothing without it).
void CancelPrintingOfProcess(int16_t process);
// "CreateLinkedRecord" with the table's name (mess0) and the value entered
// (mess1, empty when not known); true when accepted.
bool AskCreateLinkedRecord(int16_t table, const unsigned char* value = nullptr);
