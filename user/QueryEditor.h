// The query editor: the dialog "Search Form" in which a user builds a query
// on one table as criterion lines (field, comparator, value, conjunction),
// saves and loads them as query files, and runs them, over the whole table
// or within its selection. The value typed is checked against the field's
// kind as the line takes it: a value the kind cannot hold (a date such as
// "31/02") is refused and the line keeps no value. Runs modally in the
// calling process, which keeps yielding to the others; the query yields
// while the server answers. One thread.
#pragma once

#include "user/QueryLines.h"

#include <cstdint>

// The name of the editor's form.
inline constexpr const char* kSearchFormName = "Search Form";

// What a caller keeps of its queries: lines, and a count that is above 0
// for a ready query to run without the editor, below 0 (minus the count)
// for the lines of the last accepted run, shown again by the next, and 0
// for none.
struct QueryMemory {
    QueryLines query;
    int16_t count = 0;
};

// How the lines of a query are given when the memory holds no ready query.
enum class QueryEditorMode : uint8_t {
    // The "Search Form" dialog, on the lines of the last accepted run.
    kDialog = 0,
    // Query by example in the table's input form; the lines kept from
    // before are dropped.
    kExample = 1,
};

// Runs the memory's ready query, or lets the user give the lines in the
// mode's way; runs the accepted query and keeps the lines in the memory
// (none after a cancel or an empty run). The process's OK variable is 1
// when a query ran, 0 when cancelled. withinSelection comes back true when
// the user asked to query within the selection. exampleOption goes to the
// input form of query by example (its option).
bool RunQueryEditor(int16_t table, QueryEditorMode mode, QueryMemory* memory, bool* withinSelection,
    uint8_t exampleOption = 0);

// Gives the lines to the database client layer as the table's pending
// query (boolean values as 0 or 1, lines without field or comparator left
// out) and runs it, within the selection when asked; the records found.
int32_t RunQueryLines(int16_t table, const QueryLines& query, bool withinSelection);

// The memory the user environment keeps for each table during a session.
QueryMemory& SessionQueryMemory(int16_t table);
