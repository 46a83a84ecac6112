// The table and field information commands: the open structure's visible
// tables and fields with the titles the application gave them, the field
// titles themselves, a field's value as loaded and the process's relation
// modes. The titles live in two title lists that every
// process shares, list 0 and list 1 (the commands pick list 1 when given
// the extra "*" argument); an entry belongs to one table or subtable
// definition and holds its table title and its field titles, each a
// Pascal string of at most 31 characters with its field number. No
// command yields while it changes a list, so the lists need no lock on
// the program's one thread.
#pragma once

#include <cstdint>

struct CommandFrame;
class VTableDef;

// Command numbers.
constexpr int16_t kCommandOldValue = 35;
constexpr int16_t kCommandSetFieldTitles = 602;
constexpr int16_t kCommandSetTableTitles = 601;
constexpr int16_t kCommandGetTableList = 803;
constexpr int16_t kCommandGetFieldList = 804;
constexpr int16_t kCommandSetRelationModes = 919;
constexpr int16_t kCommandSetAutomaticRelations = 310;
constexpr int16_t kCommandGetAutomaticRelations = 899;
constexpr int16_t kCommandGetFieldRelation = 920;

// The language errors of these commands.
constexpr int16_t kErrNoTableForModes = 2;
constexpr int16_t kErrNotASubtableField = 6;
constexpr int16_t kErrFieldWithoutRelation = 16;
constexpr int16_t kErrRelationModeRange = 48;
constexpr int16_t kErrTitleNotAName = 36;
constexpr int16_t kErrTitleArrayTypes = 52;
constexpr int16_t kErrTitleFieldNumber = 53;
// The runtime message of a title list that memory could not hold.
constexpr int16_t kMessageTitlesMemory = 102;

// The longest title kept, and the longest a title may be when given.
constexpr int32_t kMaxTitleLength = 31;
constexpr int32_t kMaxGivenTitle = 80;

// Names array; numbers array {; *}: the visible tables.
void CmdGetTableList(CommandFrame* frame);
// Table or subtable field; names array; numbers array {; *}: the visible
// fields of the table or subtable.
void CmdGetFieldList(CommandFrame* frame);
// Table or subtable field; names array; numbers array {; *}: the titles
// and order in which the table's fields are listed.
void CmdSetFieldTitles(CommandFrame* frame);
// Names array; table numbers array {; *}: the titles of the tables (with
// the star in both lists, the names then being checked as names).
void CmdSetTableTitles(CommandFrame* frame);

// Field: its value as the record was loaded from the server (the current
// value where the record keeps no copy), by the field's kind.
void CmdOldValue(CommandFrame* frame);
// Field or table; many-to-one mode; one-to-many mode: 0 leaves a direction
// as it is, 1 gives it back to the structure, 2 makes it manual and 3
// automatic, for the field's relation or every relation of the table.
void CmdSetRelationModes(CommandFrame* frame);

// Many-to-one {; one-to-many}: every relation automatic for the process in
// the directions set (a false flag gives the direction back to each
// relation's own setting); the server is told.
void CmdSetAutomaticRelations(CommandFrame* frame);
// Many-to-one variable; one-to-many variable: the two flags above.
void CmdGetAutoRelations(CommandFrame* frame);
// Field; many-to-one variable; one-to-many variable {; *}: the states of the
// field's relation, 1 the structure's, 2 manual, 3 automatic, as the
// process set them (with *: the structure's own, 2 or 3). OK 1; a field
// that does not resolve is error 2, one without a relation error 16.
void CmdGetFieldRelation(CommandFrame* frame);

// Empties both title lists (the database's closing, and tests).
void ClearTitleLists();

void RegisterTableInformationCommands();
