// The Order By editor: the dialog "Order By" in which a user sets the sort
// criteria of a table, fields of the table in priority order, each
// ascending or descending (a click at the right end of a criterion's row
// turns its direction), at most kMaxOrderByCriteria of them. The criteria
// stay with the table in the process's table record, accepted or not; a
// formula criterion a method gave is kept as it is. Runs modally in the
// calling process, which keeps yielding to the others. One thread.
#pragma once

#include <cstdint>

inline constexpr const char* kOrderByFormName = "Order By";
constexpr int32_t kMaxOrderByCriteria = 30;

// Runs the editor on the table's criteria; true when it was accepted.
bool RunOrderByEditor(int16_t table);
