// Query by example: a window that lists the marked fields of a table a
// query can take (alpha, real, date, integer, long integer, time; neither
// invisible nor kept from searches), a page of seven at a time, each with a box for
// its example. The examples typed become
// query lines (see ExampleQueryLine), which run on the table and are kept
// as the table's last query, shown by the query editor next. Runs modally
// in the calling process, which keeps yielding to the others. One thread.
#pragma once

#include <cstdint>
#include <string>

// The name of the window's form.
inline constexpr const char* kQueryByExampleFormName = "Query By Example";

// Shows the window on the table (its marked fields, each example equal to
// its text) and runs the query its examples make (an empty query when none
// was typed): the query command's window of indexed values. The process's
// OK variable is 1 when a query ran, 0 when the window was cancelled or the
// table has no field to show.
bool QueryByExampleWindow(int16_t table);

struct QueryLines;

// The query by example of the user environment: the table's input form
// shown empty, with the query's navigator strip (the option handed to its
// context), in the process's window when it has one; what is typed into
// its fields becomes the query's lines, in field order (see
// ExampleQueryLinesOf), in *query. False when the form was cancelled or
// not shown. RunQueryEditor's example mode runs them.
bool ExampleFormQuery(int16_t table, uint8_t option, QueryLines* query);
struct ExampleEntries;
// The lines a query by example's form makes: a boolean field whose
// buttons were set is equal to true (left on true) or false, joined with
// and from the second line on; any other field with a typed example
// takes the comparator its first characters give ("#", "<=", "<", ">=",
// ">", "=", else equal) and the rest, in the field's kind, joined with
// and. False, with the sentence that names the field and its example in
// *refused, for an example the field's kind cannot read.
bool ExampleQueryLinesOf(int16_t table, const ExampleEntries& entries, QueryLines* query, std::string* refused);
