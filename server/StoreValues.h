// What the two record stores (SQLite and PostgreSQL) share about values and
// names: the folding of alpha values for queries, the names of tables and
// columns made from the structure's names, which field types have a
// column, and the checks of a record against its table. One thread.
#pragma once

#include <cstdint>
#include <string>

class VTableDef;
struct FieldValue;
struct RecordBuffer;

namespace store_values {

// The bytes with a-z as A-Z and the other bytes as they are: the queries'
// folding of alpha values.
void FoldInto(const uint8_t* bytes, int32_t size, std::string* out);

// The text of a Pascal string (its length byte first).
std::string PascalToString(const unsigned char* p);

// Bytes outside printable ASCII (and the percent sign) become %HH, so that
// every identifier is valid in any encoding and two names never meet.
std::string EscapedName(const std::string& name);

// The text with A-Z as a-z.
std::string Lower(std::string s);

// Whether a field of the type has a column of its own (the others live in
// the record's image only).
bool HasColumn(uint8_t type);

// Whether the record's fields are the table's: no more of them, each of
// the type the table gives it, and so for its subrecords.
bool FitsDefinition(const VTableDef* definition, const RecordBuffer* record);

// Whether a value of the type is its type's empty value (an empty alpha, a
// zero number, a null date): a record that leaves a unique field empty has
// no value there, and several may do so.
bool IsEmptyValue(uint8_t type, const FieldValue& value);

} // namespace store_values
