// A reference to one of a table's forms, held by value: the table, the
// form's id and name, and a serial that changes with every choice, so that
// a holder can tell that the form was chosen again. A process's table
// record keeps its current input and output forms as such references; an
// id of 0 is no form (the table's own default applies).
#pragma once

#include <cstdint>

class VTableDef;

class FormRef {
public:
    // No table, no form, serial 0.
    void Init();
    // The source's table, form id and name under a new serial (two draws of
    // the random generator multiplied, its low 30 bits).
    void Copy(const FormRef& source);
    void SetTable(const VTableDef* table) { fTable = table; }
    int32_t GetSerial() const { return fSerial; }

    // Makes the n-th form of the table's list the one referred to, with the
    // name given (at most 31 characters; null: none). 0 clears the form; n
    // outside 1..count is taken as the last form; an empty list clears it.
    // Without a table only the serial changes. Every call raises the serial
    // by one; answers the new serial.
    int32_t SelectByIndex(int16_t n, const unsigned char* name);
    // The form id with its name (empty for id 0 or null); the new serial.
    int32_t Set(int16_t formId, const unsigned char* name);
    // The 1-based position of the form in the table's list (the first entry
    // with its id); 0 without a table or form, or when the id is absent.
    int16_t IndexInList() const;

    const VTableDef* Table() const { return fTable; }
    int16_t FormId() const { return fFormId; }
    // Pascal, 32 bytes.
    const unsigned char* Name() const { return fName; }

private:
    void SetName(const unsigned char* name);

    int32_t fSerial = 0;
    const VTableDef* fTable = nullptr;
    int16_t fFormId = 0;
    unsigned char fName[32] = {};
};
