// The sort commands: ordering a table's current selection by fields (on the
// server) or by formulas and fields (the client evaluates the formulas and
// sorts itself), through the database client's sort (db/OrderBy.h); and
// ordering it by one indexed field with the server's sort request. The
// first record of the sorted selection becomes current. A command that
// ends with a lone "*" keeps its lines pending for the next sort command on
// the same table. The client sort evaluates formulas through the hook this
// library gives the database client (StartSortCommands). One thread; the
// requests and the formulas' evaluation yield.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandSortByFields = 49;
constexpr int16_t kCommandSortByIndex = 170;
constexpr int16_t kCommandCheckSortFormula = 296;
constexpr int16_t kCommandSortByFormula = 300;

// The most sort lines command 49 adds.
constexpr int16_t kMaxSortLines = 30;

// 49: {table;} field {; > or <} ... {; *}. No field: the order-by dialog.
void CmdSortByFields(CommandFrame* frame);
// 170: field {; > or <}: one indexed field, request 36; OK 1 when sorted.
void CmdSortByIndexedField(CommandFrame* frame);
// 300: table; formula or field {; > or <} {; ...}. 296 collects the same
// lines and shows the refusal instead of sorting.
void CmdSortByFormula(CommandFrame* frame);

// Registers the handlers and gives the database client's sort its formula
// evaluation; StopSortCommands takes the latter back.
void RegisterSortCommands();
void StopSortCommands();
