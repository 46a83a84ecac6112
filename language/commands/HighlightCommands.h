// The commands between sets and the records highlighted in a table's list
// form (the highlight set each table's state keeps, db/UserSets.h): a set
// becomes the highlighted records, and the highlighted records go into a
// set. A list form that shows the table draws its highlighted rows
// inverted. One thread; the server requests yield.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandHighlightSetRecords = 656;
constexpr int16_t kCommandHighlightToSet = 902;

// Language errors.
constexpr int16_t kErrHighlightOtherTable = 35;
constexpr int16_t kErrHighlightNoSet = 39;

// {table}{; set name}{; *}: the set ("UserSet" by default) becomes the
// highlighted records of its table, which must be the one given (else
// error 35). Without any argument the table is the running list form's.
// OK = 1 when applied; a missing set: OK = 0 and error 39. The "*" asks
// that the list be not redrawn at once; it is redrawn at its next update.
void CmdHighlightSetRecords(CommandFrame* frame);
// {table;} set name: the table's highlighted records go into the set (a
// client set or a server set). With the name alone the table is the
// running list form's. OK = 1 when copied.
void CmdHighlightToSet(CommandFrame* frame);

void RegisterHighlightCommands();
