// The entry of one subrecord in a form of its subtable: a subtable field's
// new subrecord, or its current one, shown in a window of its own with the
// subtable's form, the process's events handed to it until the entry ends.
// An accepted entry keeps the subrecord in the record (which is saved with
// the record); a cancelled one drops a new subrecord and gives a modified
// one back its values as they were before the entry. The record of the
// table itself is not saved here. One thread: the fiber of the process
// that runs the entry.
#pragma once

#include <cstdint>

// Errors of RunSubrecordForm (besides those of RunInputForm).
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
int16_t RunSubrecordForm(int16_t table, int16_t field, const unsigned char* formName, bool newSubrecord,
    bool* accepted);
