// Builds the structure resources (directory, table-name list, table and
// subtable definitions, form lists) from a description of tables, fields,
// relations and forms: the inverse of VStructure's readers, used by the
// server's structure tool and by tests. Every value is checked against its
// field's width before anything is written: a description that does not
// fit (names over 31 characters, more than 255 tables or 511 fields, a
// record over 32767 bytes, subtables nested deeper than 5, a relation to a
// table or field that does not exist, an alpha length outside 1..80, a
// relation option on a field without relation) is refused with its reason.
#pragma once

#include "protocol/VStructure.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The lines of a form shown as a list, in form coordinates: the header
// ends at header and each row repeats the band from header to detail; the
// break band runs from detail to breakLine and the footer band from there
// to footer. A break or footer line above the line before it (0: left
// out) lies on that line: the form has no such band.
struct FormListLines {
    int16_t header = 0;
    int16_t detail = 0;
    int16_t breakLine = 0;
    int16_t footer = 0;
    // An output form's further break areas (their bottoms, each below the
    // one before, from breakLine down to footer) and its break header levels
    // (their bottoms, from header down to detail): at most
    // kFormMaxFurtherBreaks and kFormMaxBreakHeaders.
    std::vector<int16_t> furtherBreaks;
    std::vector<int16_t> breakHeaders;
};

struct FieldDescription {
    std::string name;
    uint8_t type = 0;
    bool indexed = false;
    bool unique = false;
    bool invisible = false;
    // The field's flags: shown marked in structure lists (only a marked
    // field is searched for a related record), never searched, mandatory
    // (its related record is checked even when the entry is empty), and the
    // two entry controls, not enterable and read-only.
    bool marked = false;
    bool notSearched = false;
    bool mandatory = false;
    bool nonEnterable = false;
    bool readOnly = false;
    // An alpha field's declared length in characters, 1 to 80 (0: 80).
    int16_t alphaLength = 0;
    // A subtable field's subtable is left out of the lists.
    bool subtableInvisible = false;
    // The line of the description the field came from (0: none), named in
    // the errors about it.
    int32_t line = 0;
    // A many-to-one relation to a field of another table, by name (empty:
    // none), and whether it is followed automatically either way.
    std::string relatedTable;
    std::string relatedField;
    bool autoManyToOne = false;
    bool autoOneToMany = false;
    // Options of a related field: an alphanumeric entry is completed with
    // the wildcard, the related record's existence is checked on entry, the
    // new record is filled from the related one; and the related table's
    // field shown beside the key in the choice of a related record (empty:
    // none).
    bool wildcard = false;
    bool existenceCheck = false;
    bool fillOnCreate = false;
    std::string displayField;
    // The fields of a subtable field's subtable.
    std::vector<FieldDescription> subtableFields;
    // A subtable field's subtable's forms, their form methods and list
    // lines, as a table's (below).
    std::vector<std::string> subtableForms;
    std::vector<int16_t> subtableFormMethods;
    std::vector<FormListLines> subtableFormListLines;
    std::vector<int32_t> subtableFormHelpContexts;
    std::vector<int16_t> subtableFormMenuBars;
    std::vector<int8_t> subtableFormHighlightStyles;
    std::vector<int16_t> subtableFormUsages;
};

struct TableDescription {
    std::string name;
    bool invisible = false;
    // The code id of the table's own method (0: none).
    int16_t method = 0;
    std::vector<FieldDescription> fields;
    std::vector<std::string> forms;
    // The code id of each form's form method, by the forms' order (0 or
    // absent: none).
    std::vector<int16_t> formMethods;
    // The list lines of each form shown as a list (all 0: none), by the
    // forms' order.
    std::vector<FormListLines> formListLines;
    // The help context number of each form (0 or absent: none; the entry
    // then keeps version 0), by the forms' order.
    std::vector<int32_t> formHelpContexts;
    // The menu bar of each form (0 or absent: none; negative: shown in
    // place of the process's bar), by the forms' order.
    std::vector<int16_t> formMenuBars;
    // How each form shown as a list shows its highlighted rows
    // (kFormHighlightInvert or kFormHighlightObjects; -1 or absent: not
    // given, the entry keeps 0), by the forms' order.
    std::vector<int8_t> formHighlightStyles;
    // What each form is for (kFormEntryUsage: 0 or absent any use, 1 to
    // 4), by the forms' order.
    std::vector<int16_t> formUsages;
};

struct StructureDescription {
    std::vector<TableDescription> tables;
    // The directory's flags word (kDirectoryFlags).
    uint16_t directoryFlags = 0;
};

struct StructureResource {
    uint32_t type;
    int16_t id;
    std::vector<uint8_t> data;
};

// Built resources as a source the structure reader loads from (tests and
// tools that read back what they built).
class BuiltStructureSource : public VStructureSource {
public:
    explicit BuiltStructureSource(std::vector<StructureResource> resources) : fResources(std::move(resources)) {}
    [[nodiscard]] int16_t GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) override;

private:
    std::vector<StructureResource> fResources;
};

// Resource ids: table t's definition and form list have id t; subtable
// definitions take ids from this one up.
constexpr int16_t kFirstSubtableDefinitionId = 1000;
// The place an alpha field takes in a record: its length byte, 80
// characters and a pad byte.
constexpr int16_t kAlphaFieldPlace = 82;

// Subtable forms take the form ids from this one up, in the order the
// subtables are met (tables in order, each table's fields in order, a
// subtable's own subtables before the next field), each subtable's forms in
// their order; a subtable with forms has its form list under the id of its
// definition.
constexpr int16_t kFirstSubtableFormId = 26001;

// One form of a subtable: the table (1-based), the names of the subtable
// fields that lead to the subtable, the form's name and its id.
struct SubtableFormEntry {
    int16_t table = 0;
    std::vector<std::string> path;
    std::string form;
    int16_t formId = 0;
};
// Every subtable form of the description, with the ids the builder gives.
std::vector<SubtableFormEntry> ListSubtableForms(const StructureDescription& description);

// Builds the resources in host order, or in the other order when
// otherOrder is set. 0 and the resources, or kErrStructureDamaged with the
// reason in *error and nothing built.
[[nodiscard]] int16_t BuildStructureResources(const StructureDescription& description, bool otherOrder,
    std::vector<StructureResource>* resources, std::string* error);
