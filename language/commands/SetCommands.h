// The set and named-selection commands: the language's access to the sets
// of the database client (db/UserSets.h): creating a set from a table's
// selection or empty, adding and removing the current record, testing and
// counting, deleting, using a set as the selection, combining and copying
// sets; and copying, cutting, using and deleting the server's named
// selections. A set named "UserSet" or with the local prefix stays in the
// client; any other is the server's. Errors of the set layer (39: no such
// set, 35: a set of another table) are raised as language errors. One
// thread; the requests yield.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandCreateSet = 116;
constexpr int16_t kCommandClearSet = 117;
constexpr int16_t kCommandUseSet = 118;
constexpr int16_t kCommandAddToSet = 119;
constexpr int16_t kCommandUnion = 120;
constexpr int16_t kCommandIntersection = 121;
constexpr int16_t kCommandDifference = 122;
constexpr int16_t kCommandCreateEmptySet = 140;
constexpr int16_t kCommandSaveSet = 184;
constexpr int16_t kCommandLoadSet = 185;
constexpr int16_t kCommandRecordsInSet = 195;
constexpr int16_t kCommandIsInSet = 273;
constexpr int16_t kCommandCopyNamedSelection = 331;
constexpr int16_t kCommandUseNamedSelection = 332;
constexpr int16_t kCommandClearNamedSelection = 333;
constexpr int16_t kCommandCutNamedSelection = 334;
constexpr int16_t kCommandRemoveFromSet = 561;
constexpr int16_t kCommandCopySet = 600;
constexpr int16_t kCommandArrayToSelection = 640;
constexpr int16_t kCommandArrayToSet = 641;

// Runtime messages of the named selections.
constexpr int16_t kMessageNamedSelectionFailed = 83;
constexpr int16_t kMessageUseNamedSelectionFailed = 84;
constexpr int16_t kMessageClearNamedSelectionFailed = 117;
// The runtime message of a record-number array that cannot be converted.
constexpr int16_t kMessageArrayConversionFailed = 86;
// Run-time messages of the set documents.
constexpr int16_t kMessageSetDocumentRead = 31;
constexpr int16_t kMessageSetDocumentWrite = 32;

// 116, 140: [table;] set: the set of the table's selection, or empty.
void CmdCreateSet(CommandFrame* frame);
// 119, 561: [table;] set: adds or removes the table's current record.
void CmdAddOrRemoveCurrent(CommandFrame* frame);
// 273: set: whether the current record of the set's table is a member.
void CmdIsCurrentRecordInSet(CommandFrame* frame);
// 195: set: the number of members.
void CmdCountRecordsInSet(CommandFrame* frame);
// 117: [set]: deletes the set ("UserSet" when none is named).
void CmdDeleteSet(CommandFrame* frame);
// 118: [set]: the set becomes its table's selection; the record at the
// new position is loaded (none beyond the selection).
void CmdSelectionFromSet(CommandFrame* frame);
// 120, 121, 122: A; B; result: OR, AND, AND NOT.
void CmdCombineSets(CommandFrame* frame);
// 600: source; destination.
void CmdCopySet(CommandFrame* frame);
// 331, 334: [table;] name: keeps (and, 334, empties) the selection.
void CmdStoreNamedSelection(CommandFrame* frame);
// 332: name: the named selection becomes its table's selection.
void CmdRestoreNamedSelection(CommandFrame* frame);
// 333: name.
void CmdDeleteNamedSelection(CommandFrame* frame);

// 641: [table;] array; [set]: the record numbers of a long-integer or
// real array become the set ("UserSet" without a name). 640: the same
// into the named selection, or without a name the table's selection. A
// number outside the table: runtime error 86 with -10503 and the number.
void CmdSetFromArray(CommandFrame* frame);
void CmdSelectionFromArray(CommandFrame* frame);

// set; document: the set into a set document (i32 current record and
// i32 bit count N, big-endian, then N / 8 + 2 bytes of bits); OK 1 when
// written.
void CmdSaveSet(CommandFrame* frame);
// [table;] set; document: the set read from a set document; the records
// the table does not have (any more) are left out. OK 1 when read.
void CmdLoadSet(CommandFrame* frame);

void RegisterSetCommands();
