/*
 * Keeps one table definition as raw bytes and decodes values from them when asked. Read checks the
 * counts, the name lengths and the place of fixed-size fields, so the accessors need only check
 * the field number, which Entry does for most of them. Fields are numbered from 1. Subtables and
 * the form list are not part of the bytes: the loader attaches them after Read through SetSubtable
 * and SetForms, and the definition then owns them. SameContents and SwapContents serve a reload
 * that keeps the object's address.
 */
#include "protocol/VTableDef.h"

#include "protocol/FieldTypes.h"
#include "protocol/StructureBytes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VFormList.h"

#include <utility>

VTableDef::VTableDef() = default;
VTableDef::~VTableDef() = default;

int16_t VTableDef::Read(const uint8_t* data, int32_t size, std::unique_ptr<VTableDef>* out)
{
    if (data == nullptr || size < kTableDefHeaderSize)
        return kErrStructureDamaged;
    int16_t count = LoadI16(data + kTableDefFieldCount);
    if (count < 0 || count > kMaxFieldCount)
        return kErrStructureDamaged;
    // Bytes beyond the last field entry are allowed but not kept, so they play no part in
    // SameContents either.
    int32_t used = kTableDefHeaderSize + int32_t(count) * kFieldEntrySize;
    if (size < used)
        return kErrStructureDamaged;
    int16_t recordSize = LoadI16(data + kTableDefRecordSize);
    if (recordSize < 0)
        return kErrStructureDamaged;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + kTableDefHeaderSize + i * kFieldEntrySize;
        // FieldName copies by this length without cutting it, so the limit must hold before a
        // definition exists.
        if (entry[kFieldName] > 31)
            return kErrStructureDamaged;
        uint8_t type = entry[kFieldType];
        int16_t width = FixedFieldSize(type);
        // A type without a fixed size gets no check of its offset.
        if (width == 0)
            continue;
        // An alpha value needs at least its length byte in place.
        if (type == kFieldAlpha)
            width = 1;
        int16_t offset = LoadI16(entry + kFieldOffset);
        // The value must end within the record: with a record size of 10, a four-byte field may
        // start at 6 but not at 7. The sum is made in 32 bits, so a large offset can't wrap.
        if (offset < 0 || int32_t(offset) + width > recordSize)
            return kErrStructureDamaged;
    }
    std::unique_ptr<VTableDef> def(new VTableDef);
    def->fBytes.assign(data, data + used);
    def->fFieldCount = count;
    // One slot per field, whatever its type, lets a field number index the vector directly. The
    // slots are null until SetSubtable fills them.
    def->fSubtables.resize(size_t(count));
    *out = std::move(def);
    return 0;
}

const uint8_t* VTableDef::Entry(int16_t field) const
{
    if (!IsValidField(field))
        return nullptr;
    // Field 1 is the entry right after the header. The address points into fBytes, so it must not
    // be kept across SwapContents.
    return fBytes.data() + kTableDefHeaderSize + (field - 1) * kFieldEntrySize;
}

int16_t VTableDef::CodeId() const { return LoadI16(fBytes.data() + kTableDefCodeId); }
int16_t VTableDef::FormListId() const { return LoadI16(fBytes.data() + kTableDefFormListId); }
int16_t VTableDef::TableNumber() const { return LoadI16(fBytes.data() + kTableDefTableNumber); }
// Changes the definition's own bytes, so the number takes part in SameContents.
void VTableDef::SetTableNumber(int16_t table) { StoreI16(fBytes.data() + kTableDefTableNumber, table); }
bool VTableDef::HasValueFields() const { return fBytes[kTableDefHasValueFields] != 0; }
bool VTableDef::HasSubtableFields() const { return fBytes[kTableDefHasSubtables] != 0; }
int16_t VTableDef::RecordSize() const { return LoadI16(fBytes.data() + kTableDefRecordSize); }

void VTableDef::FieldName(int16_t field, unsigned char name[32]) const
{
    name[0] = 0;
    if (const uint8_t* entry = Entry(field))
        std::memcpy(name, entry + kFieldName, size_t(entry[kFieldName]) + 1);
}

uint8_t VTableDef::FieldType(int16_t field) const
{
    const uint8_t* entry = Entry(field);
    return entry != nullptr ? entry[kFieldType] : 0;
}

int16_t VTableDef::FieldOffset(int16_t field) const
{
    const uint8_t* entry = Entry(field);
    return entry != nullptr ? LoadI16(entry + kFieldOffset) : 0;
}

int16_t VTableDef::RelatedTable(int16_t field) const
{
    const uint8_t* entry = Entry(field);
    // A subtable field has no relation to report, so this answers 0 whatever its entry holds
    // there; RelatedField and RelationFlags do the same.
    if (entry == nullptr || entry[kFieldType] == kFieldSubtable)
        return 0;
    return LoadI16(entry + kFieldRelatedTable);
}

int16_t VTableDef::RelatedField(int16_t field) const
{
    const uint8_t* entry = Entry(field);
    if (entry == nullptr || entry[kFieldType] == kFieldSubtable)
        return 0;
    return LoadI16(entry + kFieldRelatedField);
}

uint8_t VTableDef::RelationFlags(int16_t field) const
{
    const uint8_t* entry = Entry(field);
    if (entry == nullptr || entry[kFieldType] == kFieldSubtable)
        return 0;
    return entry[kFieldRelationFlags];
}

uint8_t VTableDef::FieldFlags(int16_t field) const
{
    const uint8_t* entry = Entry(field);
    return entry != nullptr ? entry[kFieldFlags] : 0;
}

void VTableDef::SetFieldFlags(int16_t field, uint8_t mask, uint8_t flags)
{
    if (!IsValidField(field))
        return;
    uint8_t& byte = fBytes[size_t(kTableDefHeaderSize) + size_t(field - 1) * size_t(kFieldEntrySize) + kFieldFlags];
    // Only the bits in mask change. With 0x0C stored, mask 0x05 and flags 0x03, 0x08 is kept and
    // 0x01 is set, giving 0x09; bit 0x02 of flags is ignored.
    byte = uint8_t((byte & ~mask) | (flags & mask));
}

int16_t VTableDef::AlphaLength(int16_t field) const
{
    const uint8_t* entry = Entry(field);
    // The word is read for alpha fields only; other types answer 0.
    if (entry == nullptr || entry[kFieldType] != kFieldAlpha)
        return 0;
    return LoadI16(entry + kFieldAlphaLength);
}

int16_t VTableDef::RelationDepth(int16_t field) const
{
    const uint8_t* entry = Entry(field);
    return entry != nullptr ? LoadI16(entry + kFieldRelationDepth) : 0;
}

int16_t VTableDef::RelationPathAt(int16_t field, int16_t index) const
{
    const uint8_t* entry = Entry(field);
    // index counts from 0, unlike field numbers, and steps through two-byte words: index 3 reads 6
    // bytes into the path. The limit is the path's full room, not this field's RelationDepth, so
    // callers stop at the depth themselves.
    if (entry == nullptr || index < 0 || index >= kMaxRelationDepth)
        return 0;
    return LoadI16(entry + kFieldRelationPath + 2 * index);
}

uint16_t VTableDef::FieldOptions(int16_t field) const
{
    const uint8_t* entry = Entry(field);
    return entry != nullptr ? uint16_t(LoadI16(entry + kFieldOptions)) : 0;
}

int16_t VTableDef::DisplayField(int16_t field) const
{
    const uint8_t* entry = Entry(field);
    return entry != nullptr ? LoadI16(entry + kFieldDisplayField) : 0;
}

int16_t VTableDef::SubtableDefId(int16_t field) const
{
    const uint8_t* entry = Entry(field);
    // The type check matters to LoadDefinition, which uses this id to fetch the next definition.
    if (entry == nullptr || entry[kFieldType] != kFieldSubtable)
        return 0;
    return LoadI16(entry + kFieldSubtableDefId);
}

bool VTableDef::IsSubtableInvisible(int16_t field) const
{
    const uint8_t* entry = Entry(field);
    // For a subtable field, the first byte at the place RelationDepth reads serves as this mark.
    return entry != nullptr && entry[kFieldType] == kFieldSubtable && entry[kFieldRelationDepth] != 0;
}

VTableDef* VTableDef::Subtable(int16_t field) const
{
    if (!IsValidField(field) || FieldType(field) != kFieldSubtable)
        return nullptr;
    // The pointer stays owned by this definition; it is null while no subtable has been attached.
    return fSubtables[size_t(field - 1)].get();
}

void VTableDef::SetSubtable(int16_t field, std::unique_ptr<VTableDef> definition)
{
    // For a field of another type nothing is stored, and the definition passed in is destroyed on
    // return.
    if (IsValidField(field) && FieldType(field) == kFieldSubtable)
        fSubtables[size_t(field - 1)] = std::move(definition);
}

void VTableDef::SetForms(std::unique_ptr<VFormList> forms)
{
    // A list attached earlier is destroyed here, so pointers to it end with this call.
    fForms = std::move(forms);
}

bool VTableDef::SameContents(const VTableDef& other) const
{
    // The bytes include the table number and any flags changed by SetFieldFlags, so both can make
    // two definitions differ.
    if (fBytes != other.fBytes || fSubtables.size() != other.fSubtables.size())
        return false;
    for (size_t i = 0; i < fSubtables.size(); ++i) {
        const VTableDef* mine = fSubtables[i].get();
        const VTableDef* theirs = other.fSubtables[i].get();
        // Two empty slots match and one empty slot is a difference; two filled ones are compared
        // in full, down through their own subtables.
        if ((mine == nullptr) != (theirs == nullptr) || (mine != nullptr && !mine->SameContents(*theirs)))
            return false;
    }
    return true;
}

void VTableDef::SwapContents(VTableDef& other)
{
    // The four members have to move together: Entry trusts the field count to match the bytes, and
    // Subtable indexes the slots by it. The subtable objects are not copied, only their owner
    // changes, so pointers to them last as long as the other definition does.
    fBytes.swap(other.fBytes);
    std::swap(fFieldCount, other.fFieldCount);
    fSubtables.swap(other.fSubtables);
    fForms.swap(other.fForms);
}
