/*
 * Builds the tables of a structure from its resources. ReadTableList checks the directory and the
 * names, LoadTable reads one table's definition and form list, and LoadDefinition follows subtable
 * fields recursively. Load is AddNewTables run on an empty structure, so the first load and later
 * growth take the same path. New data is gathered in locals and reaches fTables only after the
 * last check has passed. ReloadTableDef uses the definition id held in the table's entry, so a
 * changed id in the directory takes effect only after AddNewTables has run.
 */
#include "protocol/VStructure.h"

#include "protocol/FieldTypes.h"
#include "protocol/StructureBytes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VFormList.h"
#include "protocol/VTableDef.h"

#include "framework/files/CPseudoResFile.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <array>
#include <cstring>

int16_t VPseudoStructureSource::GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data)
{
    // The file keeps the loaded resource (fetched from the server for a
    // server-backed file); the structure takes a copy of its bytes.
    Handle resource = fFile.GetResource(type, id, /*includeScrambled=*/false);
    if (resource == nullptr)
        return kErrStructureMissing;
    // The lock has to last until the bytes are copied: an unlocked handle's block may move, which
    // would leave the pointer stale.
    HandleLockGuard lock(resource);
    auto* bytes = reinterpret_cast<const uint8_t*>(lock.Data());
    int32_t size = TbGetHandleSize(resource);
    // An empty resource still counts as found: the result is 0 with no bytes. The readers of the
    // definitions, the form lists and the directory then refuse it as too short.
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

// What one load may read: every table of a full structure with all its
// fields fits twice over, but subtable fields that all name one definition
// cannot multiply the work (511 fields over five levels would be 511^5
// definitions from a few kilobytes).
struct LoadBudget {
    // Both numbers count down and are shared by reference through the whole recursion.
    // AddNewTables spends one budget on all the tables it appends; ReloadTableDef starts a new one
    // for its single table.
    int32_t definitions = kMaxLoadedDefinitions;
    int32_t fields = kMaxLoadedFields;
};

// Reads one definition and, depth first, the definitions its subtable fields name; each parent
// owns its subtables. nesting is 0 for a table and grows by one per level. *out is set only when
// the whole tree has loaded.
int16_t LoadDefinition(VStructureSource& source, int16_t id, int nesting, LoadBudget* budget,
    std::unique_ptr<VTableDef>* out)
{
    // Charged before the resource is fetched, so a refused definition costs no read. With 2 left,
    // two more definitions load and the third fails.
    if (--budget->definitions < 0)
        return kErrStructureTooLarge;
    std::vector<uint8_t> bytes;
    int16_t err = source.GetResource(kTableDefinitionType, id, &bytes);
    if (err != 0)
        return err;
    std::unique_ptr<VTableDef> def;
    err = VTableDef::Read(bytes.data(), int32_t(bytes.size()), &def);
    if (err != 0)
        return err;
    // The field count is known only after Read, which has already held it to 0 to kMaxFieldCount,
    // so the subtraction can never add to the budget.
    budget->fields -= def->CountFields();
    if (budget->fields < 0)
        return kErrStructureTooLarge;
    // This overwrites whatever number the resource carried. For a table itself, LoadTable puts the
    // real number in afterwards.
    def->SetTableNumber(0);
    // A subtable with forms names its form list (0: none).
    if (nesting > 0 && def->FormListId() != 0) {
        std::vector<uint8_t> formBytes;
        // A subtable's form list that can't be fetched is passed over, but one that is fetched and
        // proves damaged fails the load.
        if (source.GetResource(kFormListType, def->FormListId(), &formBytes) == 0) {
            std::unique_ptr<VFormList> forms;
            err = VFormList::Read(formBytes.data(), int32_t(formBytes.size()), &forms);
            if (err != 0)
                return err;
            def->SetForms(std::move(forms));
        }
    }
    for (int16_t field = 1; field <= def->CountFields(); ++field) {
        if (def->FieldType(field) != kFieldSubtable)
            continue;
        // Definitions at nesting 0 to 5 are accepted; a subtable field found at 5 would need a
        // sixth level. This also ends a definition that names itself, directly or through others.
        if (nesting >= kMaxSubtableNesting)
            return kErrStructureDamaged;
        std::unique_ptr<VTableDef> subtable;
        err = LoadDefinition(source, def->SubtableDefId(field), nesting + 1, budget, &subtable);
        if (err != 0)
            return err;
        def->SetSubtable(field, std::move(subtable));
    }
    *out = std::move(def);
    return 0;
}

} // namespace

// Defined here because the header only declares VTableDef, and destroying the unique_ptr in Table
// needs the complete type.
VStructure::VStructure() = default;
VStructure::~VStructure() = default;

namespace {

// The directory's entries and the names of its tables, checked.
int16_t ReadTableList(VStructureSource& source, std::vector<TableDirectoryEntry>* entries,
    std::vector<std::array<unsigned char, 32>>* names)
{
    std::vector<uint8_t> directory;
    int16_t err = source.GetResource(kStructureDirectoryType, 0, &directory);
    if (err != 0)
        return err;
    if (directory.size() < size_t(kDirectoryEntryBase + kDirectoryEntrySize))
        return kErrStructureDamaged;
    int16_t count = LoadI16(directory.data() + kDirectoryTableCount);
    // Directory entries are indexed by table number, so entry 0 belongs to no table and count + 1
    // entries must be there: three tables need four.
    if (count < 0 || count > kMaxTableCount
        || directory.size() < size_t(kDirectoryEntryBase + kDirectoryEntrySize * (count + 1)))
        return kErrStructureDamaged;

    std::vector<uint8_t> nameBytes;
    err = source.GetResource(kTableNameListType, 0, &nameBytes);
    if (err != 0)
        return err;
    // The names, unlike the directory, are packed from the first table on, hence count without the
    // extra one here and table - 1 below.
    if (nameBytes.size() < size_t(kTableNameSize) * size_t(count))
        return kErrStructureDamaged;

    entries->assign(size_t(count), TableDirectoryEntry());
    // The names start zeroed, so the bytes after a short name are defined when AddNewTables copies
    // all 32.
    names->assign(size_t(count), {});
    for (int16_t table = 1; table <= count; ++table) {
        TableDirectoryEntry& e = (*entries)[size_t(table - 1)];
        const uint8_t* entry = directory.data() + kDirectoryEntryBase + kDirectoryEntrySize * table;
        e.definitionId = LoadI16(entry + kDirectoryEntryDefId);
        e.loadGroup = LoadI16(entry + kDirectoryEntryLoadGroup);
        e.modifyGroup = LoadI16(entry + kDirectoryEntryModifyGroup);
        e.createGroup = LoadI16(entry + kDirectoryEntryCreateGroup);
        e.deleteGroup = LoadI16(entry + kDirectoryEntryDeleteGroup);
        e.ownerGroup = LoadI16(entry + kDirectoryEntryOwnerGroup);
        e.invisible = entry[kDirectoryEntryInvisible] != 0;
        e.secureDeleteByte = entry[kDirectoryEntrySecureDelete];

        const uint8_t* name = nameBytes.data() + kTableNameSize * (table - 1);
        // A longer name would overrun the 32-byte array in the copy below, so it is refused, not
        // cut.
        if (name[0] > 31)
            return kErrStructureDamaged;
        std::memcpy((*names)[size_t(table - 1)].data(), name, size_t(name[0]) + 1);
    }
    return 0;
}

// A table's definition, numbered, with its form list when it has one.
int16_t LoadTable(VStructureSource& source, int16_t table, int16_t definitionId, LoadBudget* budget,
    std::unique_ptr<VTableDef>* out)
{
    std::unique_ptr<VTableDef> definition;
    int16_t err = LoadDefinition(source, definitionId, 0, budget, &definition);
    if (err != 0)
        return err;
    // The number is written into the definition's bytes, which SameContents compares.
    // ReloadTableDef relies on it being set here, or an unchanged table would look changed.
    definition->SetTableNumber(table);
    std::vector<uint8_t> formBytes;
    // A failed fetch means a table without forms and is no error; a list that was fetched must
    // read correctly.
    if (source.GetResource(kFormListType, definition->FormListId(), &formBytes) == 0) {
        std::unique_ptr<VFormList> forms;
        err = VFormList::Read(formBytes.data(), int32_t(formBytes.size()), &forms);
        if (err != 0)
            return err;
        definition->SetForms(std::move(forms));
    }
    *out = std::move(definition);
    return 0;
}

} // namespace

int16_t VStructure::Load(VStructureSource& source, std::unique_ptr<VStructure>* out)
{
    std::unique_ptr<VStructure> structure(new VStructure);
    int16_t added = 0;
    int16_t err = structure->AddNewTables(source, &added);
    if (err != 0)
        return err;
    *out = std::move(structure);
    return 0;
}

int16_t VStructure::AddNewTables(VStructureSource& source, int16_t* added)
{
    *added = 0;
    std::vector<TableDirectoryEntry> entries;
    std::vector<std::array<unsigned char, 32>> names;
    int16_t err = ReadTableList(source, &entries, &names);
    if (err != 0)
        return err;
    // A table list never shrinks while clients use it: fewer tables than
    // held is damage.
    if (entries.size() < fTables.size())
        return kErrStructureDamaged;
    // Only tables beyond those held are loaded. With 3 held and 5 in the directory, tables 4 and 5
    // are read here.
    std::vector<Table> appended(entries.size() - fTables.size());
    LoadBudget budget;
    for (size_t i = 0; i < appended.size(); ++i) {
        const int16_t table = int16_t(fTables.size() + i + 1);
        err = LoadTable(source, table, entries[size_t(table - 1)].definitionId, &budget, &appended[i].definition);
        if (err != 0)
            return err;
    }
    // Nothing below returns an error. Growing fTables can move its elements, so pointers from
    // DirectoryEntry must not be kept across this call; pointers from TableDef stay valid, because
    // the definitions are allocated separately.
    for (Table& t : appended)
        fTables.push_back(std::move(t));
    // Tables already held get their new entry and name too, but keep their definition until
    // ReloadTableDef is called.
    for (size_t i = 0; i < fTables.size(); ++i) {
        fTables[i].entry = entries[i];
        std::memcpy(fTables[i].name, names[i].data(), 32);
    }
    *added = int16_t(appended.size());
    return 0;
}

int16_t VStructure::ReloadTableDef(VStructureSource& source, int16_t table, std::unique_ptr<VTableDef>* retired)
{
    retired->reset();
    if (!IsValidTable(table))
        return kErrStructureDamaged;
    Table& t = fTables[size_t(table - 1)];
    std::unique_ptr<VTableDef> fresh;
    LoadBudget budget;
    int16_t err = LoadTable(source, table, t.entry.definitionId, &budget, &fresh);
    if (err != 0)
        return err;
    // When nothing changed, the fresh copy is dropped and pointers into the held subtables remain
    // good.
    if (t.definition->SameContents(*fresh))
        return 0;
    // After the swap, fresh holds the old contents. Earlier subtable pointers now point into what
    // *retired owns, while the table's own VTableDef keeps its address.
    t.definition->SwapContents(*fresh);
    *retired = std::move(fresh);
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
    name[0] = 0;
    // ReadTableList held the length to 31, so at most 32 bytes are copied.
    if (IsValidTable(table))
        std::memcpy(name, fTables[size_t(table - 1)].name, size_t(fTables[size_t(table - 1)].name[0]) + 1);
}
