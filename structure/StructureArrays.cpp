/*
 * Fills and reads arrays whose order is decided by the CompareElements override of each class. The
 * name-ordered arrays hold bare numbers and fetch both names from the structure at each
 * comparison, so no name is stored. Filling one empties it, adds the numbers and then sorts. The
 * pair and handle arrays compare their own elements and need no structure. Lookups by handle pass
 * IndexOf a key entry, and registering, aliasing and removing build on that search.
 */
#include "structure/StructureArrays.h"

#include <cstring>

#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/TextCompare.h"

namespace {

// The ordered comparison answers 0 equal, 1 first greater, 2 second
// greater; the arrays order by -1, 0 and 1.
int32_t OrderOf(int16_t answer)
{
    // Answer 2 (second greater) gives -1, 1 gives 1, and anything else counts as equal.
    return answer == 2 ? -1 : answer == 1 ? 1 : 0;
}

int16_t WordAt(const void* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

} // namespace

// --- field numbers ---

AFieldNumberArray::AFieldNumberArray(const VStructure* structure)
    : VArray(sizeof(int16_t), 16, kArraySorted), fStructure(structure)
{
}

void AFieldNumberArray::FillWithAllFields(int16_t table)
{
    // The old numbers go before fTable changes, because CompareElements takes the names from the
    // table fTable holds. Without a definition the array stays empty, though TableNumber already
    // gives the new table.
    RemoveAll();
    fTable = table;
    const VTableDef* definition = fStructure != nullptr ? fStructure->TableDef(table) : nullptr;
    if (definition == nullptr)
        return;
    // A failed add ends the loop; the numbers added so far stay and are still sorted.
    for (int16_t field = definition->CountFields(); field >= 1; --field)
        if (Add(&field) < 0)
            break;
    Sort(/*ascending=*/true);
}

int16_t AFieldNumberArray::FieldAt(int32_t index) const
{
    int16_t field = 0;
    VArray::GetAt(index, &field);
    return field;
}

int32_t AFieldNumberArray::CompareElements(const void* a, const void* b) const
{
    const VTableDef* definition = fStructure != nullptr ? fStructure->TableDef(fTable) : nullptr;
    if (definition == nullptr)
        return 0;
    // Room for a length byte and 31 characters.
    unsigned char nameA[32], nameB[32];
    definition->FieldName(WordAt(a), nameA);
    definition->FieldName(WordAt(b), nameB);
    return OrderOf(ComparePStrOrdered(nameA, nameB));
}

// --- table numbers ---

AFileNumberArray::AFileNumberArray(const VStructure* structure)
    : VArray(sizeof(int16_t), 16, kArraySorted), fStructure(structure)
{
}

void AFileNumberArray::FillWithAllTables()
{
    RemoveAll();
    if (fStructure == nullptr)
        return;
    // Stops at the first failed add, like FillWithAllFields, and sorts what went in.
    for (int16_t table = fStructure->CountTables(); table >= 1; --table)
        if (Add(&table) < 0)
            break;
    Sort(/*ascending=*/true);
}

int16_t AFileNumberArray::TableAt(int32_t index) const
{
    int16_t table = 0;
    VArray::GetAt(index, &table);
    return table;
}

int32_t AFileNumberArray::CompareElements(const void* a, const void* b) const
{
    if (fStructure == nullptr)
        return 0;
    unsigned char nameA[32], nameB[32];
    fStructure->TableName(WordAt(a), nameA);
    fStructure->TableName(WordAt(b), nameB);
    return OrderOf(ComparePStrOrdered(nameA, nameB));
}

// --- (table, field) pairs ---

AFieldDescArray::AFieldDescArray() : VArray(sizeof(uint32_t), 16, 0) {}

int32_t AFieldDescArray::CompareElements(const void* a, const void* b) const
{
    uint32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    // Compared rather than subtracted, since a difference of two unsigned 32-bit values may not
    // fit the signed result. For the pairs of AFieldGroup this orders by table, then by field.
    return x < y ? -1 : x > y ? 1 : 0;
}

int32_t AFieldGroup::AddField(int16_t table, int16_t field)
{
    // The casts to uint16_t keep a negative field number from spreading its sign into the table
    // half. Table 3, field 7 becomes 0x00030007.
    uint32_t element = uint32_t(uint16_t(table)) << 16 | uint16_t(field);
    return Add(&element);
}

int32_t AFieldGroup::AddFieldsOfTable(const VTableDef* definition, const uint8_t* typeFilter)
{
    if (definition == nullptr)
        return 0;
    int32_t added = 0;
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        bool filtered = false;
        // A null filter skips the loop, and one that starts with 255 leaves nothing out.
        for (const uint8_t* type = typeFilter; type != nullptr && *type != 255; ++type)
            if (*type == definition->FieldType(field)) {
                filtered = true;
                break;
            }
        if (filtered)
            continue;
        if (AddField(definition->TableNumber(), field) < 0)
            break;
        ++added;
    }
    return added;
}

int16_t AFieldGroup::GetAt(int32_t index, int16_t* field) const
{
    uint32_t element = 0;
    VArray::GetAt(index, &element);
    if (field != nullptr)
        *field = int16_t(element & 0xFFFF);
    return int16_t(element >> 16);
}

// --- handle registry ---

AHandleRegistrator::AHandleRegistrator() : VArray(sizeof(Entry), 5, kArraySorted) {}

int32_t AHandleRegistrator::CompareElements(const void* a, const void* b) const
{
    Entry x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    // Compared as integers, because < on pointers to unrelated blocks has no specified order. The
    // id takes no part, so a key with id 0 finds the handle's entry whatever its id.
    auto hx = reinterpret_cast<uintptr_t>(x.handle), hy = reinterpret_cast<uintptr_t>(y.handle);
    return hx < hy ? -1 : hx > hy ? 1 : 0;
}

bool AHandleRegistrator::FindId(Handle handle, int16_t* id)
{
    Entry key{handle, 0};
    int32_t index = handle != nullptr ? IndexOf(&key) : -1;
    if (index < 0)
        return false;
    Entry found;
    VArray::GetAt(index, &found);
    if (id != nullptr)
        *id = found.id;
    return true;
}

bool AHandleRegistrator::FindNextHandleById(int16_t id, int32_t* start, Handle* handle) const
{
    // The entries are sorted by handle, not by id, so this is a linear scan. To go on after a
    // match the caller must raise *start by one, or the same entry is found again; on false *start
    // is unchanged.
    for (int32_t index = start != nullptr && *start > 0 ? *start : 0; index < GetCount(); ++index) {
        Entry entry;
        VArray::GetAt(index, &entry);
        if (entry.id == id) {
            if (start != nullptr)
                *start = index;
            if (handle != nullptr)
                *handle = entry.handle;
            return true;
        }
    }
    return false;
}

int32_t AHandleRegistrator::Register(int16_t id, Handle handle)
{
    if (handle == nullptr)
        return 0;
    Entry entry{handle, id};
    int32_t index = IndexOf(&entry);
    if (index >= 0)
        return index;
    return Add(&entry);
}

int16_t AHandleRegistrator::RegisterAlias(Handle registered, Handle alias)
{
    int16_t id = 0;
    if (registered == nullptr || alias == nullptr || !FindId(registered, &id))
        return 0;
    // A negative index means the alias could not be added.
    return Register(id, alias) < 0 ? 0 : id;
}

int16_t AHandleRegistrator::Unregister(Handle handle)
{
    Entry key{handle, 0};
    int32_t index = handle != nullptr ? IndexOf(&key) : -1;
    if (index < 0)
        return 0;
    // Copied out first, since the entry is gone after DeleteAt.
    Entry found;
    VArray::GetAt(index, &found);
    DeleteAt(index);
    return found.id;
}
