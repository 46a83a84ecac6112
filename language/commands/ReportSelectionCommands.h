// Two small commands: the check that a table's selection is still empty
// before a report is built on it, and the database folder command, which
// stands only for the default-folder scope of the document commands and
// does nothing by itself. One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandCheckReportSelection = 216;
constexpr int16_t kCommandUseDatabaseFolder = 531;
// The language error of a report check on a selection that holds records.
constexpr int16_t kErrReportSelectionNotEmpty = 51;

// {table}: OK 0; language error 5 without a table, 51 when the table's
// selection holds records; nothing else.
void CmdCheckReportSelection(CommandFrame* frame);
// Nothing.
void CmdUseDatabaseFolder(CommandFrame* frame);

void RegisterReportSelectionCommands();
