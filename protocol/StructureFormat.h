// The byte layout of the structure resources the client reads: the
// structure directory ('PRKQ' id 0), the table-name list ('WNKQ' id 0), the
// table definitions ('FIKQ', one per table and per subtable) with their
// 66-byte field entries, and the form lists ('TFKQ'). The client holds them
// in its own byte order (the resource layer converts what the server sends);
// the writers of StructureWriter.h produce them in either order.
#pragma once

#include <cstdint>

#include "platform/toolbox/TbTypes.h"

constexpr uint32_t kStructureDirectoryType = FourCC("PRKQ");
constexpr uint32_t kTableNameListType = FourCC("WNKQ");
constexpr uint32_t kTableDefinitionType = FourCC("FIKQ");
constexpr uint32_t kFormListType = FourCC("TFKQ");

// The structure directory: i16 table count at 0; the 14-byte entry of table
// t (from 1) at 64 + 14 t; the word at 10 is 4444 in a valid structure.
constexpr int32_t kDirectoryTableCount = 0;
// The structure's flags word; 0x0080: transactions during entry (the
// Database Properties' automatic transactions).
constexpr int32_t kDirectoryFlags = 2;
constexpr uint16_t kDirectoryAutomaticTransactions = 0x0080;
constexpr int32_t kDirectoryValidMark = 10;
constexpr int16_t kDirectoryValidValue = 4444;
constexpr int32_t kDirectoryEntryBase = 64;
constexpr int32_t kDirectoryEntrySize = 14;
constexpr int32_t kDirectoryEntryDefId = 0;
constexpr int32_t kDirectoryEntryLoadGroup = 2;
constexpr int32_t kDirectoryEntryModifyGroup = 4;
constexpr int32_t kDirectoryEntryCreateGroup = 6;
constexpr int32_t kDirectoryEntryDeleteGroup = 8;
constexpr int32_t kDirectoryEntryOwnerGroup = 10;
constexpr int32_t kDirectoryEntryInvisible = 12;
constexpr int32_t kDirectoryEntrySecureDelete = 13;
// Tables are numbered 1..255 (sets of tables hold 256 bits).
constexpr int16_t kMaxTableCount = 255;

// The table-name list: one 32-byte Pascal name per table, table t at
// 32 (t - 1).
constexpr int32_t kTableNameSize = 32;

// The table definition's header.
constexpr int32_t kTableDefFieldCount = 0;
constexpr int32_t kTableDefCodeId = 2;
constexpr int32_t kTableDefFormListId = 4;
constexpr int32_t kTableDefTableNumber = 6;
constexpr int32_t kTableDefHasValueFields = 8;
constexpr int32_t kTableDefHasSubtables = 9;
constexpr int32_t kTableDefFormList = 10;     // a handle in memory; kept zero here
constexpr int32_t kTableDefRect = 14;         // the structure editor's box: 4 x i16
constexpr int32_t kTableDefRecordSize = 22;
constexpr int32_t kTableDefHeaderSize = 30;

// The 66-byte field entry, offsets within the entry.
constexpr int32_t kFieldEntrySize = 66;
constexpr int32_t kFieldName = 0;             // Pascal, at most 31 characters
constexpr int32_t kFieldNameSize = 32;
constexpr int32_t kFieldType = 32;
constexpr int32_t kFieldAlphaLength = 34;     // i16, alpha fields: declared length
constexpr int32_t kFieldOffset = 36;
constexpr int32_t kFieldRelatedTable = 40;
constexpr int32_t kFieldRelatedField = 42;
constexpr int32_t kFieldRelationFlags = 48;   // u8; a subtable field holds an i16 there
constexpr int32_t kFieldSubtableDefId = 48;   // i16, subtable fields only
constexpr int32_t kFieldFlags = 49;
constexpr int32_t kFieldRelationDepth = 50;   // i16; a subtable field's byte 50: invisible
constexpr int32_t kFieldRelationPath = 52;    // 5 x i16
constexpr int32_t kFieldOptions = 60;
constexpr int32_t kFieldDisplayField = 64;
constexpr int16_t kMaxRelationDepth = 5;
constexpr int16_t kMaxAlphaFieldLength = 80;

// Relation flags (byte 48).
constexpr uint8_t kRelationFillOnCreate = 0x01;
constexpr uint8_t kRelationTarget = 0x10;
constexpr uint8_t kRelationAutoOneToMany = 0x20;
constexpr uint8_t kRelationAutoManyToOne = 0x40;
// Field flags (byte 49).
constexpr uint8_t kFieldInvisible = 0x01;
constexpr uint8_t kFieldNotSearched = 0x02;
// The entry controls of a field: not enterable, read-only. Cleared while a
// new related record receives the value entered into the field that
// relates to it.
constexpr uint8_t kFieldNonEnterable = 0x04;
constexpr uint8_t kFieldReadOnly = 0x08;
constexpr uint8_t kFieldEntryControls = kFieldNonEnterable | kFieldReadOnly;
// Mandatory: also makes the related record's existence checked when the
// entry is empty.
constexpr uint8_t kFieldMandatory = 0x20;
constexpr uint8_t kFieldUnique = 0x40;
constexpr uint8_t kFieldMarked = 0x80;
// Field options word (offset 60).
constexpr uint16_t kFieldOptionWildcard = 0x8000;
constexpr uint16_t kFieldOptionExistenceCheck = 0x4000;
constexpr uint16_t kFieldOptionIndexed = 0x2000;

// The form list: i16 count at 0; 270-byte entries from 6.
constexpr int32_t kFormListCount = 0;
constexpr int32_t kFormListHeaderSize = 6;
constexpr int32_t kFormEntrySize = 270;
constexpr int32_t kFormEntryName = 0;
constexpr int32_t kFormEntryId = 32;
constexpr int32_t kFormEntryCodeId = 40;
// The entry's version word; an entry of version 2004 (or 13877) carries its
// form's help context number (i32) right after it.
constexpr int32_t kFormEntryVersion = 192;
constexpr int32_t kFormEntryHelpContext = 194;
constexpr int16_t kFormEntryCurrentVersion = 2004;
constexpr int16_t kFormEntryOlderVersion = 13877;
constexpr int32_t kFormEntryFlags = 207;
// How a list form shows its highlighted rows (entries of version 2004): 0
// inverted, 1 with the objects marked for highlighted rows.
constexpr int32_t kFormEntryHighlightStyle = 208;
constexpr uint8_t kFormHighlightInvert = 0;
constexpr uint8_t kFormHighlightObjects = 1;
// The list lines of a form shown as a list: footer, header, detail and
// break (i16 each, form coordinates).
constexpr int32_t kFormEntryListLines = 222;
// An output form's further areas, below the list lines: i16 count of break
// areas after the first (0 to kFormMaxFurtherBreaks), i16 count of break
// header levels (0 to kFormMaxBreakHeaders), then the bottoms of break areas
// 2 onward and the bottoms of break header levels 1 onward (i16 each, form
// coordinates, kFormMaxFurtherBreaks and kFormMaxBreakHeaders slots). Break
// area 1 ends at the list's break line, the last at its footer's top; the
// break headers lie between the header and the detail, which then begins
// at the last one's bottom.
constexpr int32_t kFormEntryBreakMarkers = 230;
constexpr int32_t kFormMaxFurtherBreaks = 5;
constexpr int32_t kFormMaxBreakHeaders = 5;
constexpr int32_t kFormEntryFurtherBreaks = kFormEntryBreakMarkers + 4;
constexpr int32_t kFormEntryBreakHeaders = kFormEntryFurtherBreaks + 2 * kFormMaxFurtherBreaks;
constexpr uint8_t kFormNotOffered = 0x01;
// What the form is for (i16, read from entries of version 2004 or 13877):
// 0 any use, 1 or 3 an input form, 2 or 4 an output form. The table list's
// form menus offer a form of a use only in the menu of that use.
constexpr int32_t kFormEntryUsage = 210;
constexpr int16_t kFormUsageAny = 0;
constexpr int16_t kFormUsageLast = 4;
constexpr bool IsInputFormUsage(int16_t usage) { return usage == 1 || usage == 3; }
constexpr bool IsOutputFormUsage(int16_t usage) { return usage == 2 || usage == 4; }
// The form's own menu bar (i16): 0 none; n the application's bar n, whose
// menus follow the process's own while the form is in front; -n the same
// bar shown in place of the process's. No other reader of the entry uses
// these two bytes.
constexpr int32_t kFormEntryMenuBar = 214;

// Errors of the structure readers.
constexpr int16_t kErrStructureDamaged = -10502;   // a size, count or offset disagrees with the bytes
constexpr int16_t kErrStructureMissing = -192;     // a resource the structure names is absent
// More table and subtable definitions, or fields in them, than one load of a
// structure reads (kMaxLoadedDefinitions, kMaxLoadedFields): the structure
// would not fit in memory, reported as the memory shortage it would cause.
constexpr int16_t kErrStructureTooLarge = kTbMemFullErr;
constexpr int32_t kMaxLoadedDefinitions = 4096;
constexpr int32_t kMaxLoadedFields = 2 * kMaxTableCount * 511;   // 511 fields per definition
