// One table definition ('FIKQ'): the header and the 66-byte field entries,
// read and walked by field number. A definition owns a copy of its bytes,
// the definitions of its subtables (one per subtable field) and its form
// list. Every field entry lies inside the bytes and every value a record of
// the table keeps in place lies inside the fixed record size: Read checks
// both, so the walkers and the record buffers index without further checks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class VFormList;

class VTableDef {
public:
    ~VTableDef();
    VTableDef(const VTableDef&) = delete;
    VTableDef& operator=(const VTableDef&) = delete;

    // Reads a definition in host order. kErrStructureDamaged when the field
    // count lies outside 0..511, the bytes are shorter than the entries, the
    // record size is negative, a field of fixed width does not fit the
    // record size, or a name is longer than 31 characters.
    [[nodiscard]] static int16_t Read(const uint8_t* data, int32_t size, std::unique_ptr<VTableDef>* out);

    int16_t CountFields() const { return fFieldCount; }
    int16_t CodeId() const;
    // The resource id of the table's form list.
    int16_t FormListId() const;
    // 1-based position in the table list; 0 for a subtable definition.
    int16_t TableNumber() const;
    void SetTableNumber(int16_t table);
    bool HasValueFields() const;
    bool HasSubtableFields() const;
    int16_t RecordSize() const;

    bool IsValidField(int16_t field) const { return field >= 1 && field <= fFieldCount; }
    // Field accessors answer 0 or empty for a field outside 1..CountFields.
    void FieldName(int16_t field, unsigned char name[32]) const;
    uint8_t FieldType(int16_t field) const;
    int16_t FieldOffset(int16_t field) const;
    // The many-to-one relation: related table and field (0 = none; always 0
    // for a subtable field).
    int16_t RelatedTable(int16_t field) const;
    int16_t RelatedField(int16_t field) const;
    uint8_t RelationFlags(int16_t field) const;
    uint8_t FieldFlags(int16_t field) const;
    // Replaces the flag bits of byte 49 that mask selects with those of
    // flags, in place (the entry controls a caller lifts for a while and
    // puts back); nothing for a field outside 1..CountFields.
    void SetFieldFlags(int16_t field, uint8_t mask, uint8_t flags);
    // An alpha field's declared length in characters as stored (0 or
    // anything outside 1..80 for a field that holds none; other types: 0).
    int16_t AlphaLength(int16_t field) const;
    // The 16-bit word at entry offset 50: the relation depth of a related
    // field.
    int16_t RelationDepth(int16_t field) const;
    // The index-th (0-based, below 5) subtable field number leading to the
    // related field.
    int16_t RelationPathAt(int16_t field, int16_t index) const;
    uint16_t FieldOptions(int16_t field) const;
    int16_t DisplayField(int16_t field) const;
    // Subtable fields: the resource id of the subtable's definition and its
    // invisible byte.
    int16_t SubtableDefId(int16_t field) const;
    bool IsSubtableInvisible(int16_t field) const;
    // The definition of a subtable field's subtable; null for other fields.
    VTableDef* Subtable(int16_t field) const;
    void SetSubtable(int16_t field, std::unique_ptr<VTableDef> definition);

    // The table's form list; null when none was loaded.
    const VFormList* Forms() const { return fForms.get(); }
    void SetForms(std::unique_ptr<VFormList> forms);

    // The bytes as read (the subtable and form-list handles are not in them).
    const std::vector<uint8_t>& Bytes() const { return fBytes; }

    // Whether the other definition reads the same: its bytes and those of
    // every subtable definition (the form lists are not compared).
    bool SameContents(const VTableDef& other) const;
    // Exchanges everything the two definitions hold, so that a definition
    // others point to takes a fresh one's contents in place.
    void SwapContents(VTableDef& other);

private:
    VTableDef();
    const uint8_t* Entry(int16_t field) const;

    std::vector<uint8_t> fBytes;
    int16_t fFieldCount = 0;
    std::vector<std::unique_ptr<VTableDef>> fSubtables;
    std::unique_ptr<VFormList> fForms;
};
