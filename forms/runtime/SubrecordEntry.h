// The entries opened from a list (a list form's row, a subform's row or
// its addition), and among them the entry of one subrecord in a form of
// its subtable: a subtable field's
// new subrecord, or its current one, shown in a window of its own with the
// subtable's form, the process's events handed to it until the entry ends.
// An accepted entry keeps the subrecord in the record (which is saved with
// the record); a cancelled one drops a new subrecord and gives a modified
// one back its values as they were before the entry. The record of the
// table itself is not saved here. One thread: the fiber of the process
// that runs the entry.
#pragma once

#include <cstdint>

// Errors of RunSubrecordForm (besides those of RunRecordInput).
constexpr int16_t kErrSubrecordNoField = -10535;   // not a subtable field of the table, or no current record
constexpr int16_t kErrSubrecordNone = -10536;      // a modification without a current subrecord

// Enters a subrecord of the table's subtable field (a top-level field of
// the table's current record) in the subtable's form of that name (Pascal;
// null or empty: the subtable's first form). With newSubrecord a new
// subrecord is added at the end of the field's chain and subselection and
// entered; else the field's current one. *accepted tells whether the entry
// was accepted; the entered subrecord is current afterwards when it was
// (a cancelled new one leaves none current). 0, kErrEntryNoForm when the
// subtable has no such form (nothing changed), kErrEntryNoWindow, or one
// of the errors above.
// A subform's list (maker) makes the new subrecord when given.
class VFormListContext;
int16_t RunSubrecordForm(int16_t table, int16_t field, const unsigned char* formName, bool newSubrecord,
    bool* accepted, VFormListContext* maker = nullptr);
// A new subrecord of the subtable at the end of its field's chain and
// subselection, the field's current one. False when none could be made.
class VTableDef;
bool AddNewSubrecord(const VTableDef* subtable);

// --- entries opened from a list ---

// The record a list enters: a subrecord of a subtable field, or a record
// of a table (a list form's row, a related subform's row).
struct NestedEntryRequest {
    int16_t table = 0;
    // A subrecord of this field of the table's current record (0: a record
    // of the table itself).
    int16_t subtableField = 0;
    bool newRecord = false;
    // With newRecord, a record of the table: the table's current record is
    // the new one the list made (its values set), entered as it is.
    bool preparedNewRecord = false;
    // An existing record of the table: its position in the table's
    // selection (-1: the current record).
    int32_t position = -1;
    bool modifiable = true;
    // With newRecord and subtableField: the subform's list that makes the
    // new subrecord (null: the entry makes it).
    VFormListContext* list = nullptr;
};

// Enters the list's row record, or a new one, in its table's input form
// (a subrecord in its subtable's first form) until the entry ends, then
// ends it (EndNestedEntry). An existing record accepted without a change
// is not saved again; a new or changed one is saved when accepted. A
// record another user holds opens read-only after the in-use alert.
// *accepted tells whether the entry was accepted; *record (when given)
// the number of the table's record entered once it was accepted (a new
// one's once saved), else -1. 0, or an error of RunRecordInput or
// RunSubrecordForm.
int16_t OpenNestedEntry(const NestedEntryRequest& request, bool* accepted, int32_t* record = nullptr);
// The end of an entry opened from a list: a record of a table (saved,
// cancelled or refused) goes from the table's current record, its lock
// with it, so that the list draws its rows from the selection again; a
// subrecord stays the field's current one (its entry kept or undid it).
void EndNestedEntry(const NestedEntryRequest& request);
