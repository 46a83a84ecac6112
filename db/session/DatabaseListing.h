// The open database described by name, one line per item: each table with
// its fields (subtable fields indented below theirs), its forms and, when
// asked, the number of records the server lets this user select (or the
// server's refusal), then the methods. The headless client prints it.
// Layer: db/session.
#pragma once

#include <string>
#include <vector>

// Empty when no database is open.
std::vector<std::string> DescribeOpenDatabase(bool countRecords);
// The name of a field type ("alpha", "real", ...; "type N" for others).
std::string FieldTypeName(uint8_t type);
