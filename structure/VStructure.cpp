/*
 * Builds the in-memory structure from resources: a directory of tables, a list of their names, and
 * for each table a definition with its subtables and forms. Load checks the sizes of the directory
 * and name list before reading entries from them, then loads definitions recursively, and hands
 * the result over only when everything succeeded. The lookups afterwards take table numbers from 1
 * and answer null or an empty name for an invalid one. A separate pointer names the structure that
 * is open for the program.
 */
#include "structure/VStructure.h"

#include "structure/FieldTypes.h"
#include "structure/StructureBytes.h"
#include "structure/StructureFormat.h"
#include "structure/VFormList.h"
#include "structure/VTableDef.h"

#include "framework/files/CPseudoResFile.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

int16_t VPseudoStructureSource::GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data)
{
    // The file keeps the loaded resource (fetched from the server for a
    // server-backed file); the structure takes a copy of its bytes.
    Handle resource = fFile.GetResource(type, id, /*includeScrambled=*/false);
    if (resource == nullptr)
        return kErrStructureMissing;
    // The block must stay in place while its bytes are copied.
    HandleLockGuard lock(resource);
    auto* bytes = reinterpret_cast<const uint8_t*>(lock.Data());
    int32_t size = TbGetHandleSize(resource);
    // An empty resource is a success with no bytes; judging whether that is enough is left to the
    // reader of the data.
    if (bytes == nullptr || size <= 0)
        data->clear();
    else
        data->assign(bytes, bytes + size);
    return 0;
}

namespace {

// Subtables nest at most this deep below a table: a relation path names at
// most five subtable fields. A deeper (or circular) nesting is damage.
constexpr int kMaxSubtableNesting = 5;

// Reads one definition and, through recursion, those of its subtable fields. On an error *out is
// left as it was and the partly built tree is freed.
int16_t LoadDefinition(VStructureSource& source, int16_t id, int nesting, std::unique_ptr<VTableDef>* out)
{
    std::vector<uint8_t> bytes;
    int16_t err = source.GetResource(kTableDefinitionType, id, &bytes);
    if (err != 0)
        return err;
    std::unique_ptr<VTableDef> def;
    err = VTableDef::Read(bytes.data(), int32_t(bytes.size()), &def);
    if (err != 0)
        return err;
    // Subtables keep number 0; Load gives the outermost definition its real number afterwards.
    def->SetTableNumber(0);
    for (int16_t field = 1; field <= def->CountFields(); ++field) {
        if (def->FieldType(field) != kFieldSubtable)
            continue;
        // The table itself is at nesting 0, so definitions at 5 may still load but may not have
        // subtable fields. A definition that names itself is thus read six times and then refused,
        // instead of recursing without end.
        if (nesting >= kMaxSubtableNesting)
            return kErrStructureDamaged;
        std::unique_ptr<VTableDef> subtable;
        err = LoadDefinition(source, def->SubtableDefId(field), nesting + 1, &subtable);
        if (err != 0)
            return err;
        def->SetSubtable(field, std::move(subtable));
    }
    *out = std::move(def);
    return 0;
}

} // namespace

VStructure::VStructure() = default;
VStructure::~VStructure() = default;

int16_t VStructure::Load(VStructureSource& source, std::unique_ptr<VStructure>* out)
{
    std::vector<uint8_t> directory;
    int16_t err = source.GetResource(kStructureDirectoryType, 0, &directory);
    if (err != 0)
        return err;
    // The space for one entry is required even without tables, because entry 0 belongs to no
    // table.
    if (directory.size() < size_t(kDirectoryEntryBase + kDirectoryEntrySize))
        return kErrStructureDamaged;
    int16_t count = LoadI16(directory.data() + kDirectoryTableCount);
    // The count is bounded before it enters the size calculation; count + 1 covers entry 0 as
    // well.
    if (count < 0 || count > kMaxTableCount
        || directory.size() < size_t(kDirectoryEntryBase + kDirectoryEntrySize * (count + 1)))
        return kErrStructureDamaged;

    std::vector<uint8_t> names;
    err = source.GetResource(kTableNameListType, 0, &names);
    if (err != 0)
        return err;
    if (names.size() < size_t(kTableNameSize) * size_t(count))
        return kErrStructureDamaged;

    std::unique_ptr<VStructure> structure(new VStructure);
    structure->fTables.resize(size_t(count));
    for (int16_t table = 1; table <= count; ++table) {
        Table& t = structure->fTables[size_t(table - 1)];
        // The directory is indexed by the table number itself, while the name list and fTables
        // start at table 1 and use table - 1.
        const uint8_t* entry = directory.data() + kDirectoryEntryBase + kDirectoryEntrySize * table;
        t.entry.definitionId = LoadI16(entry + kDirectoryEntryDefId);
        t.entry.loadGroup = LoadI16(entry + kDirectoryEntryLoadGroup);
        t.entry.modifyGroup = LoadI16(entry + kDirectoryEntryModifyGroup);
        t.entry.createGroup = LoadI16(entry + kDirectoryEntryCreateGroup);
        t.entry.deleteGroup = LoadI16(entry + kDirectoryEntryDeleteGroup);
        t.entry.ownerGroup = LoadI16(entry + kDirectoryEntryOwnerGroup);
        t.entry.invisible = entry[kDirectoryEntryInvisible] != 0;
        t.entry.secureDeleteByte = entry[kDirectoryEntrySecureDelete];

        const uint8_t* name = names.data() + kTableNameSize * (table - 1);
        // A length of 31 plus the length byte fills the 32 bytes that TableName copies into.
        if (name[0] > 31)
            return kErrStructureDamaged;
        std::memcpy(t.name, name, size_t(name[0]) + 1);

        err = LoadDefinition(source, t.entry.definitionId, 0, &t.definition);
        if (err != 0)
            return err;
        t.definition->SetTableNumber(table);

        std::vector<uint8_t> formBytes;
        // A form list that cannot be fetched is no error and the table simply gets no forms, but
        // one that is fetched and cannot be read fails the load.
        if (source.GetResource(kFormListType, t.definition->FormListId(), &formBytes) == 0) {
            std::unique_ptr<VFormList> forms;
            err = VFormList::Read(formBytes.data(), int32_t(formBytes.size()), &forms);
            if (err != 0)
                return err;
            t.definition->SetForms(std::move(forms));
        }
    }
    *out = std::move(structure);
    return 0;
}

VTableDef* VStructure::TableDef(int16_t table) const
{
    return IsValidTable(table) ? fTables[size_t(table - 1)].definition.get() : nullptr;
}

const TableDirectoryEntry* VStructure::DirectoryEntry(int16_t table) const
{
    return IsValidTable(table) ? &fTables[size_t(table - 1)].entry : nullptr;
}

void VStructure::TableName(int16_t table, unsigned char name[32]) const
{
    // Set first so that an invalid table yields an empty name.
    name[0] = 0;
    if (IsValidTable(table))
        std::memcpy(name, fTables[size_t(table - 1)].name, size_t(fTables[size_t(table - 1)].name[0]) + 1);
}

namespace {
// A plain pointer without ownership: replacing it does not delete the former structure, so whoever
// owns that must clear or change the pointer before freeing it.
VStructure* sOpenStructure = nullptr;
} // namespace

VStructure* OpenStructure()
{
    return sOpenStructure;
}

void SetOpenStructure(VStructure* structure)
{
    sOpenStructure = structure;
}
