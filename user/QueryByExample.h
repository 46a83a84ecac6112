// Query by example: a window that lists the fields of a table a query can
// take (alpha, real, date, integer, long integer, time; neither invisible
// nor kept from searches), a page of seven at a time, each with a box for
// its example. The examples typed become
// query lines (see ExampleQueryLine), which run on the table and are kept
// as the table's last query, shown by the query editor next. Runs modally
// in the calling process, which keeps yielding to the others. One thread.
#pragma once

#include <cstdint>

// The name of the window's form.
inline constexpr const char* kQueryByExampleFormName = "Query By Example";

// Which fields the window shows and how it reads their examples.
enum class ExampleKind : uint8_t {
    // The user environment's: every such field, each example may start
    // with its comparator ("#", "<=", "<", ">=", ">", "=").
    kWithComparators,
    // The query command's window of indexed values: the marked fields
    // only, each example equal to its text.
    kMarkedFieldsEqual,
};

// Shows the window on the table and runs the query its examples make (an
// empty query when none was typed). The process's OK variable is 1 when
// a query ran, 0 when the window was cancelled or the table has no field
// to show.
bool RunQueryByExample(int16_t table, ExampleKind kind);
