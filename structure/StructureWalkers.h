// Walks over the open structure's tables and fields: the owner of a
// subtable, field names, relation paths, form entries and table references
// on streams. Numbers outside the tables or fields give empty names, null or
// -1; nothing is reported. A null structure stands for "no structure open".
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/TbTypes.h"

class VStream;
class VStructure;
class VTableDef;

// The table definition that owns the definition: itself when it is a
// table's, else the first table (from the last) whose subtable fields lead
// to it; null when none does.
VTableDef* FindOwnerTableDef(const VStructure* structure, const VTableDef* definition);
// True when a subtable field of the definition (from the last) holds the
// target or leads to it.
bool IsSubtableOf(const VTableDef* definition, const VTableDef* target);
// The field's name cut to maxLength characters; empty for a field number
// with bit 15 set, 0, or beyond the field count. The qualified display
// name needs the process's table context, which this layer does not hold
// yet: qualified asks are answered with the plain name.
void GetFieldName(const VTableDef* definition, int16_t field, unsigned char* name, int16_t maxLength,
    bool qualified);
// Fields of types other than picture, subtable and BLOB with a positive
// related table and field and a relation depth of 0.
int16_t CountRelationFields(const VTableDef* definition);
// The field of the definition through which a chain of many-to-one
// relations reaches the target table, or -1. visited holds the table numbers
// already searched (a cycle ends there); skipAutomatic leaves out, at the
// first level, fields whose many-to-one relation is automatic.
int16_t FindRelationToTable(const VStructure* structure, const VTableDef* definition, int16_t targetTable,
    bool skipAutomatic, std::vector<int16_t>* visited);
// The tables a chain of many-to-one relations from the starting table
// reaches, for the relation values of an entry (from the last): a value
// holds a table number in its high 16 bits (0: the starting table itself,
// which is passed over) and a field number of that table in its low 16
// bits (a field outside the table passes the value over). Each table is
// added to out once.
void CollectRelatedTablesOfEntry(const VStructure* structure, const std::vector<int32_t>& entry,
    int16_t startTable, std::vector<int16_t>* out);
// out emptied, then the tables of every entry, from the last.
void CollectRelatedTables(const VStructure* structure, const std::vector<std::vector<int32_t>>& entries,
    int16_t startTable, std::vector<int16_t>* out);
// The 1-based position of the first form of the table with the id, and its
// 270-byte entry; -1 (entry null) when absent.
int16_t FindFormEntryById(const VTableDef* definition, int16_t formId, const uint8_t** entry);
// The help context number of a form's entry: the number after its version
// word when that word is 2004 or 13877; 0 for an entry of another version
// or no entry.
int32_t FormEntryHelpContext(const uint8_t* entry);
// How the form of the entry shows highlighted rows as a list: the byte at
// kFormEntryHighlightStyle of an entry of version 2004 (kFormHighlightInvert
// or kFormHighlightObjects, as stored); kFormHighlightInvert for an entry of
// another version or no entry.
uint8_t FormEntryHighlightStyle(const uint8_t* entry);
// The help context of the form with the id in the table's form list; 0 when
// the form is not there or its entry has none.
int32_t FindFormHelpContext(const VTableDef* definition, int16_t formId);

// The 16-bit values of a table reference: table number (0: nothing
// follows), field number, path length k and the k subtable fields leading
// from the table down to the definition.
std::vector<int16_t> TableRefWords(const VStructure* structure, const VTableDef* definition, int16_t field);
// The (sub)table definition a reference's table and path lead to; null when
// the table is unknown or a step is no subtable field.
VTableDef* ResolveTableRefPath(const VStructure* structure, int16_t table, const int16_t* path, int16_t length);
// A table reference on a stream, 16-bit values: table number (0: nothing
// follows), field number, path length k (0 to 5) and the k subtable fields
// leading from the table down to the definition.
void WriteTableRefToStream(VStream& stream, const VStructure* structure, const VTableDef* definition,
    int16_t field);
// Reads a reference and resolves it to the (sub)table definition. A path
// length outside 0..5, an unknown table or a path that does not lead
// through subtable fields answers -1 with *definition null and *table 0.
[[nodiscard]] int16_t ReadTableRefFromStream(VStream& stream, const VStructure* structure,
    VTableDef** definition, int16_t* table, int16_t* field);
// The handle's size as a 32-bit value (0 for no handle), then its bytes.
void WriteHandleToStream(VStream& stream, Handle handle);
// The first 16-bit word of element index (1-based) of a handle of handles
// becomes the value, when the handle holds that many elements.
void SetFirstWordOfElement(Handle handles, int16_t value, int32_t index);
