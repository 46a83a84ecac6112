/*
 * Searches an open structure's definitions recursively and turns positions in them into portable
 * number lists and back. Table and subtable-field loops run from the last number down, while
 * relation searches run from field 1 up, so where several routes exist the direction decides which
 * is found. The reference functions work as a pair: TableRefWords finds the owning table and the
 * subtable path below it, WriteTableRefToStream puts those words out, and ReadTableRefFromStream
 * reads them and has ResolveTableRefPath walk down again. The related-table collectors rest on
 * FindRelationToTable, whose visited list ends cycles.
 */
#include "structure/StructureWalkers.h"

#include <algorithm>
#include <cstring>

#include "protocol/FieldTypes.h"
#include "protocol/StructureBytes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/VStream.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

namespace {

// The subtable fields leading from the definition down to the target, in
// order; true when the target was reached.
bool SubtablePath(const VTableDef* definition, const VTableDef* target, std::vector<int16_t>* path)
{
    for (int16_t field = definition->CountFields(); field >= 1; --field) {
        const VTableDef* subtable = definition->Subtable(field);
        if (subtable == nullptr)
            continue;
        // The field goes on the path before the descent and comes off again only when that branch
        // fails. On success the path is left as it stands: for a target held by field 2 of the
        // subtable in field 3 it is {3, 2}.
        path->push_back(field);
        if (subtable == target || SubtablePath(subtable, target, path))
            return true;
        path->pop_back();
    }
    return false;
}

} // namespace

VTableDef* FindOwnerTableDef(const VStructure* structure, const VTableDef* definition)
{
    if (structure == nullptr || definition == nullptr)
        return nullptr;
    // All tables are compared directly before any subtable is searched, so a table's own
    // definition is found without a descent.
    for (int16_t table = structure->CountTables(); table >= 1; --table)
        if (structure->TableDef(table) == definition)
            return structure->TableDef(table);
    for (int16_t table = structure->CountTables(); table >= 1; --table)
        if (IsSubtableOf(structure->TableDef(table), definition))
            return structure->TableDef(table);
    return nullptr;
}

bool IsSubtableOf(const VTableDef* definition, const VTableDef* target)
{
    if (definition == nullptr || target == nullptr)
        return false;
    for (int16_t field = definition->CountFields(); field >= 1; --field) {
        const VTableDef* subtable = definition->Subtable(field);
        if (subtable != nullptr && (subtable == target || IsSubtableOf(subtable, target)))
            return true;
    }
    return false;
}

void GetFieldName(const VTableDef* definition, int16_t field, unsigned char* name, int16_t maxLength,
    bool qualified)
{
    // The empty name is set first, so each early return below leaves a valid zero-length string.
    name[0] = 0;
    if (definition == nullptr || (uint16_t(field) & 0x8000) != 0 || !definition->IsValidField(field))
        return;
    // One length byte and up to 31 characters.
    unsigned char full[32];
    definition->FieldName(field, full);
    // A negative maxLength counts as 0. A 12-character name with maxLength 8 gives length byte 8
    // and the first 8 characters, with no terminator after them.
    int16_t length = std::min<int16_t>(full[0], std::max<int16_t>(maxLength, 0));
    name[0] = uint8_t(length);
    std::memcpy(name + 1, full + 1, size_t(length));
}

int16_t CountRelationFields(const VTableDef* definition)
{
    if (definition == nullptr)
        return 0;
    int16_t count = 0;
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        // The type is tested first, so the relation values of pictures, subtables and BLOBs are
        // not looked at.
        uint8_t type = definition->FieldType(field);
        if (type == kFieldPicture || type == kFieldSubtable || type == kFieldBlob)
            continue;
        if (definition->RelatedTable(field) > 0 && definition->RelatedField(field) > 0
            && definition->RelationDepth(field) == 0)
            ++count;
    }
    return count;
}

// Searches depth first and answers the field of the first definition, not the one that makes the
// last hop. The route need not be the shortest: if field 1 reaches the target through another
// table and field 3 relates to it directly, the answer is 1.
int16_t FindRelationToTable(const VStructure* structure, const VTableDef* definition, int16_t targetTable,
    bool skipAutomatic, std::vector<int16_t>* visited)
{
    if (structure == nullptr || definition == nullptr || visited == nullptr)
        return -1;
    int16_t self = definition->TableNumber();
    if (std::find(visited->begin(), visited->end(), self) != visited->end())
        return -1;
    // Tables stay in the list after a failed search, so each is searched at most once per call
    // chain. A caller must therefore pass a fresh list for each new target.
    visited->push_back(self);
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        uint8_t type = definition->FieldType(field);
        if (type == kFieldText || type == kFieldSubtable || type == kFieldBlob)
            continue;
        int16_t related = definition->RelatedTable(field);
        if (related == 0)
            continue;
        if (skipAutomatic && (definition->RelationFlags(field) & kRelationAutoManyToOne) != 0)
            continue;
        // The target is compared before the visited list comes into play, so a relation back to an
        // already searched table still counts as a hit.
        if (related == targetTable)
            return field;
        const VTableDef* next = structure->TableDef(related);
        // False is passed down, which limits skipAutomatic to the fields of the starting
        // definition.
        if (next != nullptr && FindRelationToTable(structure, next, targetTable, false, visited) != -1)
            return field;
    }
    return -1;
}

int16_t FindFormEntryById(const VTableDef* definition, int16_t formId, const uint8_t** entry)
{
    *entry = nullptr;
    if (definition == nullptr || definition->Forms() == nullptr)
        return -1;
    int16_t position = definition->Forms()->FindFormEntryById(formId);
    if (position > 0)
        *entry = definition->Forms()->EntryAt(position);
    // Whatever the form list answers is passed on, so callers test for a position above 0 before
    // they use the entry.
    return position;
}

int32_t FormEntryHelpContext(const uint8_t* entry)
{
    if (entry == nullptr)
        return 0;
    const int16_t version = LoadI16(entry + kFormEntryVersion);
    if (version != kFormEntryCurrentVersion && version != kFormEntryOlderVersion)
        return 0;
    return LoadI32(entry + kFormEntryHelpContext);
}

uint8_t FormEntryHighlightStyle(const uint8_t* entry)
{
    if (entry == nullptr || LoadI16(entry + kFormEntryVersion) != kFormEntryCurrentVersion)
        return kFormHighlightInvert;
    return entry[kFormEntryHighlightStyle];
}

int32_t FindFormHelpContext(const VTableDef* definition, int16_t formId)
{
    const uint8_t* entry = nullptr;
    return FindFormEntryById(definition, formId, &entry) > 0 ? FormEntryHelpContext(entry) : 0;
}

// For field 7 of a subtable reached from table 4 through fields 3 and then 2, the words are 4, 7,
// 2, 3, 2. A definition no table owns gives the single word 0, which the reader takes as an empty
// reference.
std::vector<int16_t> TableRefWords(const VStructure* structure, const VTableDef* definition, int16_t field)
{
    const VTableDef* owner = FindOwnerTableDef(structure, definition);
    if (owner == nullptr)
        return {0};
    std::vector<int16_t> path;
    if (owner != definition)
        SubtablePath(owner, definition, &path);
    std::vector<int16_t> words = {owner->TableNumber(), field, int16_t(path.size())};
    words.insert(words.end(), path.begin(), path.end());
    return words;
}

VTableDef* ResolveTableRefPath(const VStructure* structure, int16_t table, const int16_t* path, int16_t length)
{
    VTableDef* current = structure != nullptr ? structure->TableDef(table) : nullptr;
    // The walk stops at the first null, so no step is taken from a missing subtable. Length 0
    // gives the table itself.
    for (int16_t i = 0; i < length && current != nullptr; ++i)
        current = current->Subtable(path[i]);
    return current;
}

void WriteTableRefToStream(VStream& stream, const VStructure* structure, const VTableDef* definition,
    int16_t field)
{
    for (int16_t word : TableRefWords(structure, definition, field))
        stream.PutWord(word);
}

int16_t ReadTableRefFromStream(VStream& stream, const VStructure* structure, VTableDef** definition,
    int16_t* table, int16_t* field)
{
    *definition = nullptr;
    *table = 0;
    *field = 0;
    // A zero table number ends the reference, so no more words may be read here or the stream
    // would go out of step. The stream's error is returned so that a failed read is not mistaken
    // for an empty reference.
    int16_t number = stream.ReadWord();
    if (number == 0)
        return stream.GetError();
    int16_t fieldNumber = stream.ReadWord();
    int16_t length = stream.ReadWord();
    // The length must be checked before the loop, because path has room for only kMaxRelationDepth
    // values.
    if (stream.GetError() != 0 || length < 0 || length > kMaxRelationDepth)
        return -1;
    int16_t path[kMaxRelationDepth] = {};
    for (int16_t i = 0; i < length; ++i)
        path[i] = stream.ReadWord();
    VTableDef* current = ResolveTableRefPath(structure, number, path, length);
    // The path words may have failed to read, so the error is tested again before the outputs are
    // set. Until then they keep the empty values given at the start.
    if (stream.GetError() != 0 || current == nullptr)
        return -1;
    *definition = current;
    *table = number;
    *field = fieldNumber;
    return 0;
}

void WriteHandleToStream(VStream& stream, Handle handle)
{
    int32_t size = handle != nullptr ? TbGetHandleSize(handle) : 0;
    stream.PutLong(size);
    // The size has been written even when it is 0, so a reader can tell an empty handle. The lock
    // holds the block in place while the stream takes its bytes.
    if (size > 0) {
        HandleLockGuard lock(handle);
        stream.PutData(lock.Data(), uint32_t(size));
    }
}

void SetFirstWordOfElement(Handle handles, int16_t value, int32_t index)
{
    if (handles == nullptr || *handles == nullptr || index < 1)
        return;
    int32_t count = TbGetHandleSize(handles) / int32_t(sizeof(Handle));
    if (index > count)
        return;
    // The element is copied out bytewise because the block is addressed as bytes. Index 3 lies 2 *
    // sizeof(Handle) bytes in.
    Handle element;
    std::memcpy(&element, *handles + (index - 1) * int32_t(sizeof(Handle)), sizeof(Handle));
    // An empty element, or one shorter than the two bytes written below, is left unchanged.
    if (element == nullptr || *element == nullptr || TbGetHandleSize(element) < 2)
        return;
    std::memcpy(*element, &value, 2);
}

void CollectRelatedTablesOfEntry(const VStructure* structure, const std::vector<int32_t>& entry,
    int16_t startTable, std::vector<int16_t>* out)
{
    if (structure == nullptr || !structure->IsValidTable(startTable))
        return;
    const VTableDef* start = structure->TableDef(startTable);
    for (auto value = entry.rbegin(); value != entry.rend(); ++value) {
        // The value is made unsigned before the shift so that the sign bit does not spread.
        // 0x00030005 gives table 3, field 5.
        const int16_t table = int16_t(uint32_t(*value) >> 16);
        const int16_t field = int16_t(uint32_t(*value) & 0xFFFF);
        if (table == 0 || table == startTable || !structure->IsValidTable(table))
            continue;
        const VTableDef* fields = structure->TableDef(table);
        if (fields == nullptr || !fields->IsValidField(field))
            continue;
        // Each table needs its own visited list: tables marked in the search for the previous one
        // would otherwise be passed over.
        std::vector<int16_t> visited;
        if (FindRelationToTable(structure, start, table, false, &visited) > 0
            && std::find(out->begin(), out->end(), table) == out->end())
            out->push_back(table);
    }
}

void CollectRelatedTables(const VStructure* structure, const std::vector<std::vector<int32_t>>& entries,
    int16_t startTable, std::vector<int16_t>* out)
{
    out->clear();
    // The same out list goes through all entries, so a table reached from two of them is still
    // listed once, at the place where it was first found.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        CollectRelatedTablesOfEntry(structure, *entry, startTable, out);
}
