/*
 * Turns a structure description into the resources of a structure file: table and subtable
 * definitions, form lists, the table directory and the table names. BuildStructureResources has
 * Builder check the whole description first and only then lay out the bytes, because the layout
 * looks up names and narrows numbers to 16 bits without tests of its own. Subtables and their
 * forms get their ids from two running counters in depth-first order, and ListSubtableForms
 * repeats that order to tell the same form ids from the description alone. BuiltStructureSource
 * then hands out the finished resources by type and id.
 */
#include "structure/StructureWriter.h"

#include <algorithm>
#include <cstring>

#include "protocol/FieldTypes.h"
#include "protocol/StructureBytes.h"
#include "protocol/StructureFormat.h"

namespace {

// Keeps each table's form ids within its own hundred: table 3 has 301 to 399. With 255 tables the
// highest id is 25599, which fits in 16 bits.
constexpr int32_t kMaxFormsPerTable = 99;

// Good for one pass: Check, then Build once. The id counters are not reset, so a second Build
// would number the subtables onward from where the first ended.
class Builder {
public:
    Builder(const StructureDescription& description, bool otherOrder)
        : fDescription(description), fSwap(otherOrder)
    {
    }

    bool Check(std::string* error);
    void Build(std::vector<StructureResource>* resources);

private:
    bool CheckName(const std::string& name, const char* what, std::string* error) const;
    bool CheckFields(const std::vector<FieldDescription>& fields, const std::string& owner, int nesting,
        std::string* error);
    int16_t TableNumberOf(const std::string& name) const;
    int16_t FieldNumberOf(int16_t table, const std::string& name) const;
    bool IsRelationTarget(int16_t table, int16_t field) const;
    std::vector<uint8_t> Definition(const std::vector<FieldDescription>& fields, int16_t table,
        int16_t formListId, std::vector<StructureResource>* resources);
    // All 16-bit values of the resources go through here, so that fSwap alone decides their byte
    // order. Single bytes and names need no swap.
    void Put16(std::vector<uint8_t>& bytes, size_t at, int16_t value) const
    {
        StoreOrdered16(bytes.data() + at, value, fSwap);
    }
    // Writes a length byte and the characters with no bounds test. CheckName's limit of 31 is what
    // keeps a name inside its place.
    static void PutName(std::vector<uint8_t>& bytes, size_t at, const std::string& name)
    {
        bytes[at] = uint8_t(name.size());
        std::memcpy(bytes.data() + at + 1, name.data(), name.size());
    }

    // Held by reference, so the description must outlive the builder.
    const StructureDescription& fDescription;
    bool fSwap;
    // The form list of a table or subtable, its forms numbered from firstId.
    void Put32(std::vector<uint8_t>& bytes, size_t at, int32_t value) const
    {
        StoreI32(bytes.data() + at, value);
        if (fSwap)
            Swap32At(bytes.data() + at);
    }
    // The vectors run parallel to the forms by index and may be shorter than the list of names; a
    // form beyond the end of one keeps zeros for that value.
    std::vector<uint8_t> FormList(const std::vector<std::string>& forms, const std::vector<int16_t>& methods,
        const std::vector<FormListLines>& listLines, const std::vector<int32_t>& helpContexts,
        const std::vector<int16_t>& menuBars, const std::vector<int8_t>& highlightStyles,
        const std::vector<int16_t>& usages, int32_t firstId) const;

    // After the last subtable this holds one more than the highest id given, and that value too
    // must fit in 16 bits. Check allows for it.
    int16_t fNextSubtableId = kFirstSubtableDefinitionId;
    // Wider than the ids it gives out: the last form may have id 32767, and the counter then steps
    // to 32768.
    int32_t fNextSubtableFormId = kFirstSubtableFormId;
};

// Calls visit(table, path, field) for every subtable field, in the order
// the builder numbers the subtables.
template <typename Visit>
void WalkSubtables(const std::vector<FieldDescription>& fields, int16_t table, std::vector<std::string>* path,
    Visit& visit)
{
    for (const FieldDescription& field : fields) {
        if (field.type != kFieldSubtable)
            continue;
        path->push_back(field.name);
        // The path already ends with this field's name, and the visit comes before the descent.
        // Definition numbers an outer subtable before its inner ones in the same way; changing one
        // order without the other breaks the form ids.
        visit(table, *path, field);
        WalkSubtables(field.subtableFields, table, path, visit);
        path->pop_back();
    }
}

// "line N: field F of T reason" (the line when the field has one).
std::string FieldError(const FieldDescription& field, const std::string& owner, const std::string& reason)
{
    std::string text = field.line > 0 ? "line " + std::to_string(field.line) + ": " : std::string();
    text += (field.type == kFieldSubtable ? "subtable " : "field ") + field.name + " of " + owner + " " + reason;
    return text;
}

bool Builder::CheckName(const std::string& name, const char* what, std::string* error) const
{
    // The size counts bytes, as does the length byte that PutName writes.
    if (name.empty() || name.size() > 31) {
        *error = std::string(what) + " name \"" + name + "\" must have 1 to 31 characters";
        return false;
    }
    return true;
}

// Calls itself for each subtable with nesting one higher; a table's own fields have nesting 0. It
// stops at the first error. Relations are looked up in the whole description, so a field may
// relate to a table that comes later and has not been checked yet.
bool Builder::CheckFields(const std::vector<FieldDescription>& fields, const std::string& owner, int nesting,
    std::string* error)
{
    if (fields.size() > size_t(kMaxFieldCount)) {
        *error = owner + " has more than 511 fields";
        return false;
    }
    // Summed in 32 bits so that a total above 32767 shows up here, before Definition keeps the
    // same sum in 16 bits. The fields inside a subtable are summed separately by the inner call.
    int32_t recordSize = 0;
    for (const FieldDescription& field : fields) {
        if (!CheckName(field.name, "field", error)) {
            if (field.line > 0)
                *error = "line " + std::to_string(field.line) + ": " + *error;
            return false;
        }
        if (!IsFieldType(field.type)) {
            *error = FieldError(field, owner, "has no valid type");
            return false;
        }
        // Definition advances its offsets by the same expression; the two must stay in step for
        // the limit below to hold.
        recordSize += field.type == kFieldAlpha ? kAlphaFieldPlace : FixedFieldSize(field.type);
        if (field.type == kFieldSubtable) {
            // A subtable field at nesting 4 is the fifth level and passes; one at nesting 5 is
            // refused. A path to any subtable thus has at most kMaxRelationDepth steps, the limit
            // that table references on streams also have.
            if (nesting >= kMaxRelationDepth) {
                *error = FieldError(field, owner, "is nested deeper than 5 levels");
                return false;
            }
            if (!CheckFields(field.subtableFields, owner + "." + field.name, nesting + 1, error))
                return false;
        } else if (!field.subtableFields.empty()) {
            *error = FieldError(field, owner, "has fields but is not a subtable");
            return false;
        }
        if (!field.relatedTable.empty()) {
            // A subtable's field may start a relation; a relation ends at a
            // field of a table, never at a subtable or a block.
            if (field.type == kFieldSubtable || IsBlockFieldType(field.type)) {
                *error = FieldError(field, owner, "cannot carry a relation");
                return false;
            }
            int16_t table = TableNumberOf(field.relatedTable);
            // The table number is tested first because FieldNumberOf indexes the tables with it
            // and cannot take 0.
            if (table == 0 || FieldNumberOf(table, field.relatedField) == 0) {
                *error = FieldError(field, owner, "relates to the unknown field " + field.relatedTable + "."
                    + field.relatedField);
                return false;
            }
            if (const uint8_t target = fDescription.tables[size_t(table - 1)]
                                           .fields[size_t(FieldNumberOf(table, field.relatedField) - 1)]
                                           .type;
                target == kFieldSubtable || IsBlockFieldType(target)) {
                *error = FieldError(field, owner, "cannot relate to the field " + field.relatedTable + "."
                    + field.relatedField);
                return false;
            }
            // The field to show is looked up in the related table, not in the table that holds the
            // relation.
            if (!field.displayField.empty() && FieldNumberOf(table, field.displayField) == 0) {
                *error = FieldError(field, owner, "shows the unknown field " + field.relatedTable + "."
                    + field.displayField);
                return false;
            }
        } else if (field.wildcard || field.existenceCheck || field.fillOnCreate || !field.displayField.empty()
            || field.autoManyToOne || field.autoOneToMany) {
            *error = FieldError(field, owner, "has a relation option but no relation");
            return false;
        }
        if (field.wildcard && field.type != kFieldAlpha) {
            *error = FieldError(field, owner, "is not alpha: no wildcard completion");
            return false;
        }
        // Length 0 means none was given and passes for every type; Definition then writes the
        // maximum for an alpha field.
        if (field.alphaLength != 0
            && (field.type != kFieldAlpha || field.alphaLength < 1 || field.alphaLength > kMaxAlphaFieldLength)) {
            *error = FieldError(field, owner, "has a length but only alpha fields have one, of 1 to 80");
            return false;
        }
        if (field.subtableInvisible && field.type != kFieldSubtable) {
            *error = FieldError(field, owner, "is not a subtable: it has no invisible subtable");
            return false;
        }
    }
    // 32767 is the largest value the signed 16-bit offsets and record size can hold.
    if (recordSize > 32767) {
        *error = owner + " needs more than 32767 bytes per record";
        return false;
    }
    return true;
}

// Build depends on all that is tested here: the counts fit their 16-bit places, names fit theirs,
// and each related table and field exists. The table count comes first, since TableNumberOf
// narrows its answer to 16 bits.
bool Builder::Check(std::string* error)
{
    if (fDescription.tables.size() > size_t(kMaxTableCount)) {
        *error = "more than 255 tables";
        return false;
    }
    int32_t subtables = 0;
    for (const TableDescription& table : fDescription.tables) {
        if (!CheckName(table.name, "table", error))
            return false;
        // TableNumberOf answers the first table of that name, so a repeated name gives a number
        // other than the table's own place. With tables A, B, A the third gets 1 instead of 3.
        if (TableNumberOf(table.name) != &table - fDescription.tables.data() + 1) {
            *error = "table " + table.name + " is described twice";
            return false;
        }
        if (!CheckFields(table.fields, table.name, 0, error))
            return false;
        if (table.forms.size() > size_t(kMaxFormsPerTable)) {
            *error = "table " + table.name + " has more than 99 forms";
            return false;
        }
        for (const std::string& form : table.forms)
            if (!CheckName(form, "form", error))
                return false;
        // Counts the subtables at every depth with a list of field lists still to visit. The order
        // does not matter for a count.
        std::vector<const std::vector<FieldDescription>*> pending{&table.fields};
        while (!pending.empty()) {
            const auto* fields = pending.back();
            pending.pop_back();
            for (const FieldDescription& field : *fields)
                if (field.type == kFieldSubtable) {
                    ++subtables;
                    pending.push_back(&field.subtableFields);
                }
        }
    }
    // The sum is the value fNextSubtableId reaches after the last subtable, one above the last id,
    // so the 16-bit counter itself does not overflow.
    if (kFirstSubtableDefinitionId + subtables > 32767) {
        *error = "too many subtables";
        return false;
    }
    int32_t subtableForms = 0;
    bool formsFit = true;
    auto checkForms = [&](int16_t, const std::vector<std::string>&, const FieldDescription& field) {
        // WalkSubtables cannot be stopped from inside a visit. After the first error the remaining
        // visits return at once, which keeps that error's text.
        if (!formsFit)
            return;
        if (field.subtableForms.size() > size_t(kMaxFormsPerTable)) {
            *error = FieldError(field, "its table", "has more than 99 forms");
            formsFit = false;
            return;
        }
        for (const std::string& form : field.subtableForms)
            if (!CheckName(form, "form", error)) {
                formsFit = false;
                return;
            }
        subtableForms += int32_t(field.subtableForms.size());
    };
    std::vector<std::string> path;
    for (size_t t = 0; t < fDescription.tables.size() && formsFit; ++t)
        WalkSubtables(fDescription.tables[t].fields, int16_t(t + 1), &path, checkForms);
    if (!formsFit)
        return false;
    // The last id given is the first plus the count less one, so id 32767 is still allowed.
    // Without any subtable forms the sum lies one below the first id.
    if (int32_t(kFirstSubtableFormId) + subtableForms - 1 > 32767) {
        *error = "too many subtable forms";
        return false;
    }
    return true;
}

// The 1-based number of the first table with exactly this name, case included, or 0 when there is
// none.
int16_t Builder::TableNumberOf(const std::string& name) const
{
    for (size_t i = 0; i < fDescription.tables.size(); ++i)
        if (fDescription.tables[i].name == name)
            return int16_t(i + 1);
    return 0;
}

// The table must be a valid 1-based number; it is used as an index untested. Answers 0 when no
// field has the name.
int16_t Builder::FieldNumberOf(int16_t table, const std::string& name) const
{
    const auto& fields = fDescription.tables[size_t(table - 1)].fields;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name)
            return int16_t(i + 1);
    return 0;
}

// Goes through the fields of all tables in the description, so a relation counts even when the
// table that holds it is built later.
bool Builder::IsRelationTarget(int16_t table, int16_t field) const
{
    for (const TableDescription& t : fDescription.tables)
        for (const FieldDescription& f : t.fields)
            if (!f.relatedTable.empty() && TableNumberOf(f.relatedTable) == table
                && FieldNumberOf(table, f.relatedField) == field)
                return true;
    return false;
}

// Lays out one definition and returns it for the caller to add, while the form lists and
// definitions of the subtables within go straight into resources. An inner definition is thus
// added before the one that holds it. Table number 0 marks a subtable's definition, and form list
// id 0 one without forms.
std::vector<uint8_t> Builder::Definition(const std::vector<FieldDescription>& fields, int16_t table,
    int16_t formListId, std::vector<StructureResource>* resources)
{
    // The zero fill matters: what a field does not use, such as relation numbers or an alpha
    // length, is not written below and stays 0.
    std::vector<uint8_t> bytes(size_t(kTableDefHeaderSize + kFieldEntrySize * int32_t(fields.size())), 0);
    Put16(bytes, kTableDefFieldCount, int16_t(fields.size()));
    Put16(bytes, kTableDefFormListId, formListId);
    Put16(bytes, kTableDefTableNumber, table);
    int16_t offset = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDescription& field = fields[i];
        size_t entry = size_t(kTableDefHeaderSize) + size_t(kFieldEntrySize) * i;
        PutName(bytes, entry + kFieldName, field.name);
        bytes[entry + kFieldType] = field.type;
        // One field with a value block sets the mark for the whole definition.
        if (IsBlockFieldType(field.type))
            bytes[kTableDefHasValueFields] = 1;
        // Value-block types take no place; they sit at the running offset.
        Put16(bytes, entry + kFieldOffset, offset);
        // The field keeps the offset from before this step, so the first field lies at 0 and the
        // one after an alpha field lies kAlphaFieldPlace further on. Check has made sure the sum
        // fits in 16 bits.
        offset = int16_t(offset + (field.type == kFieldAlpha ? kAlphaFieldPlace : FixedFieldSize(field.type)));
        uint8_t flags = 0;
        if (field.invisible)
            flags |= kFieldInvisible;
        if (field.unique)
            flags |= kFieldUnique;
        if (field.marked)
            flags |= kFieldMarked;
        if (field.notSearched)
            flags |= kFieldNotSearched;
        if (field.mandatory)
            flags |= kFieldMandatory;
        if (field.nonEnterable)
            flags |= kFieldNonEnterable;
        if (field.readOnly)
            flags |= kFieldReadOnly;
        bytes[entry + kFieldFlags] = flags;
        uint16_t options = 0;
        if (field.indexed)
            options |= kFieldOptionIndexed;
        if (field.wildcard)
            options |= kFieldOptionWildcard;
        if (field.existenceCheck)
            options |= kFieldOptionExistenceCheck;
        Put16(bytes, entry + kFieldOptions, int16_t(options));
        // A field without a length of its own gets kMaxAlphaFieldLength, so a stored length of 0
        // does not occur for an alpha field.
        if (field.type == kFieldAlpha)
            Put16(bytes, entry + kFieldAlphaLength, field.alphaLength != 0 ? field.alphaLength : kMaxAlphaFieldLength);
        if (field.type == kFieldSubtable) {
            bytes[kTableDefHasSubtables] = 1;
            // The id is taken before the descent. Where subtable A holds B and C follows A, they
            // get the first id, the next and the one after, in the order A, B, C.
            int16_t id = fNextSubtableId++;
            Put16(bytes, entry + kFieldSubtableDefId, id);
            // For a subtable this byte holds its invisible mark. CountRelationFields passes
            // subtables over by type before it asks for a relation depth, so the mark is not taken
            // for one.
            bytes[entry + kFieldRelationDepth] = field.subtableInvisible ? 1 : 0;
            // A subtable with forms keeps its form list under its
            // definition's id; its forms are numbered before its own
            // subtables' (the order ListSubtableForms gives).
            const bool hasForms = !field.subtableForms.empty();
            if (hasForms) {
                resources->push_back({kFormListType, id,
                    FormList(field.subtableForms, field.subtableFormMethods, field.subtableFormListLines,
                        field.subtableFormHelpContexts, field.subtableFormMenuBars,
                        field.subtableFormHighlightStyles, field.subtableFormUsages, fNextSubtableFormId)});
                // The counter must move on before the descent below; otherwise the forms of inner
                // subtables would get the same ids as these.
                fNextSubtableFormId += int32_t(field.subtableForms.size());
            }
            std::vector<uint8_t> sub = Definition(field.subtableFields, 0, hasForms ? id : int16_t(0), resources);
            resources->push_back({kTableDefinitionType, id, std::move(sub)});
            // The relation bytes below are skipped and stay 0; CheckFields refuses a subtable
            // field that carries a relation.
            continue;
        }
        uint8_t relation = 0;
        if (!field.relatedTable.empty()) {
            int16_t related = TableNumberOf(field.relatedTable);
            Put16(bytes, entry + kFieldRelatedTable, related);
            // Both numbers are 1-based and not 0, since CheckFields has found the names in the
            // description.
            Put16(bytes, entry + kFieldRelatedField, FieldNumberOf(related, field.relatedField));
            if (field.autoManyToOne)
                relation |= kRelationAutoManyToOne;
            if (field.autoOneToMany)
                relation |= kRelationAutoOneToMany;
            if (field.fillOnCreate)
                relation |= kRelationFillOnCreate;
            if (!field.displayField.empty())
                Put16(bytes, entry + kFieldDisplayField, FieldNumberOf(related, field.displayField));
        }
        // A relation ends only at a field of a table, so the fields of a subtable, which come with
        // table 0, are not looked up.
        if (table > 0 && IsRelationTarget(table, int16_t(i + 1)))
            relation |= kRelationTarget;
        bytes[entry + kFieldRelationFlags] = relation;
    }
    // After the last field the running offset is the length of the whole record.
    Put16(bytes, kTableDefRecordSize, offset);
    return bytes;
}

std::vector<uint8_t> Builder::FormList(const std::vector<std::string>& names, const std::vector<int16_t>& methods,
    const std::vector<FormListLines>& listLines, const std::vector<int32_t>& helpContexts,
    const std::vector<int16_t>& menuBars, const std::vector<int8_t>& highlightStyles,
    const std::vector<int16_t>& usages, int32_t firstId) const
{
    // Without forms this is just the header with a count of 0, which Build still adds for each
    // table.
    std::vector<uint8_t> forms(size_t(kFormListHeaderSize + kFormEntrySize * int32_t(names.size())), 0);
    Put16(forms, kFormListCount, int16_t(names.size()));
    for (size_t f = 0; f < names.size(); ++f) {
        size_t at = size_t(kFormListHeaderSize) + size_t(kFormEntrySize) * f;
        PutName(forms, at + kFormEntryName, names[f]);
        // Ids follow the order of the names: with firstId 301 the third form gets 303.
        Put16(forms, at + kFormEntryId, int16_t(firstId + int32_t(f)));
        if (f < methods.size())
            Put16(forms, at + kFormEntryCodeId, methods[f]);
        if (f < listLines.size()) {
            // Footer, header, detail, break; a break or footer line left
            // out lies on the line before it.
            const FormListLines& lines = listLines[f];
            // Taking the larger value puts a line left out as 0 on the line before it. Header 20,
            // detail 40, break 0 and footer 0 are stored as 40, 20, 40, 40; with a break of 60
            // they become 60, 20, 40, 60.
            const int16_t breakLine = std::max(lines.detail, lines.breakLine);
            Put16(forms, at + kFormEntryListLines, std::max(breakLine, lines.footer));
            Put16(forms, at + kFormEntryListLines + 2, lines.header);
            Put16(forms, at + kFormEntryListLines + 4, lines.detail);
            Put16(forms, at + kFormEntryListLines + 6, breakLine);
            // The description's reader refuses more areas than the entry holds.
            const size_t further = std::min(lines.furtherBreaks.size(), size_t(kFormMaxFurtherBreaks));
            const size_t headers = std::min(lines.breakHeaders.size(), size_t(kFormMaxBreakHeaders));
            // The stored counts are the limited ones, so they agree with the number of lines
            // written below.
            Put16(forms, at + kFormEntryBreakMarkers, int16_t(further));
            Put16(forms, at + kFormEntryBreakMarkers + 2, int16_t(headers));
            for (size_t b = 0; b < further; ++b)
                Put16(forms, at + size_t(kFormEntryFurtherBreaks) + 2 * b, lines.furtherBreaks[b]);
            for (size_t h = 0; h < headers; ++h)
                Put16(forms, at + size_t(kFormEntryBreakHeaders) + 2 * h, lines.breakHeaders[h]);
        }
        // An entry gets the current version only when it has a value that needs it. Otherwise the
        // version stays 0, and FormEntryHelpContext answers 0 without reading the number.
        if (f < helpContexts.size() && helpContexts[f] != 0) {
            Put16(forms, at + kFormEntryVersion, kFormEntryCurrentVersion);
            Put32(forms, at + kFormEntryHelpContext, helpContexts[f]);
        }
        if (f < menuBars.size())
            Put16(forms, at + kFormEntryMenuBar, menuBars[f]);
        // The highlight style is read from entries of the current version.
        if (f < highlightStyles.size() && highlightStyles[f] > 0) {
            // Written again because the form may have no help context. The value is the same in
            // each place, so the order of these steps does not matter.
            Put16(forms, at + kFormEntryVersion, kFormEntryCurrentVersion);
            forms[at + kFormEntryHighlightStyle] = uint8_t(highlightStyles[f]);
        }
        // So is the use.
        if (f < usages.size() && usages[f] != kFormUsageAny) {
            Put16(forms, at + kFormEntryVersion, kFormEntryCurrentVersion);
            Put16(forms, at + kFormEntryUsage, usages[f]);
        }
    }
    return forms;
}

// May run only after Check has succeeded. Adds the resources of each table in turn, then the
// directory and the names, which cover all tables and have id 0.
void Builder::Build(std::vector<StructureResource>* resources)
{
    const auto& tables = fDescription.tables;
    int16_t count = int16_t(tables.size());
    // One entry more than there are tables, because entries are addressed by the 1-based table
    // number: table t lies at kDirectoryEntrySize * t from the base, and entry 0 stays zero.
    std::vector<uint8_t> directory(size_t(kDirectoryEntryBase + kDirectoryEntrySize * (count + 1)), 0);
    Put16(directory, kDirectoryTableCount, count);
    Put16(directory, kDirectoryValidMark, kDirectoryValidValue);
    Put16(directory, kDirectoryFlags, int16_t(fDescription.directoryFlags));
    std::vector<uint8_t> names(size_t(kTableNameSize) * size_t(count), 0);
    for (int16_t t = 1; t <= count; ++t) {
        const TableDescription& table = tables[size_t(t - 1)];
        size_t entry = size_t(kDirectoryEntryBase + kDirectoryEntrySize * t);
        Put16(directory, entry + kDirectoryEntryDefId, t);
        directory[entry + kDirectoryEntryInvisible] = table.invisible ? 1 : 0;
        // The names, unlike the directory, start with table 1 at offset 0, hence t - 1.
        PutName(names, size_t(kTableNameSize) * size_t(t - 1), table.name);

        // The table's number serves as its definition id and its form list id as well; the two
        // resources differ by type.
        std::vector<uint8_t> definition = Definition(table.fields, t, t, resources);
        // Set here and not in Definition, which also lays out subtables; their code id stays 0.
        Put16(definition, kTableDefCodeId, table.method);
        resources->push_back({kTableDefinitionType, t, std::move(definition)});

        // Form ids are unique across the structure: table t's forms take
        // t * 100 + 1 onward.
        resources->push_back(
            {kFormListType, t, FormList(table.forms, table.formMethods, table.formListLines, table.formHelpContexts,
                table.formMenuBars, table.formHighlightStyles, table.formUsages, t * 100 + 1)});
    }
    resources->push_back({kStructureDirectoryType, 0, std::move(directory)});
    resources->push_back({kTableNameListType, 0, std::move(names)});
}

} // namespace

// Gives the ids Definition will assign, without building anything. Subtable A with two forms,
// holding B with one, gives A the first two ids and B the third. The ids are narrowed to 16 bits
// untested, so they hold for a description that passes Check.
std::vector<SubtableFormEntry> ListSubtableForms(const StructureDescription& description)
{
    std::vector<SubtableFormEntry> entries;
    int32_t next = kFirstSubtableFormId;
    auto visit = [&](int16_t table, const std::vector<std::string>& path, const FieldDescription& field) {
        for (const std::string& form : field.subtableForms)
            entries.push_back({table, path, form, int16_t(next++)});
    };
    std::vector<std::string> path;
    for (size_t t = 0; t < description.tables.size(); ++t)
        WalkSubtables(description.tables[t].fields, int16_t(t + 1), &path, visit);
    return entries;
}

// On failure the caller's resources stay as they were and the reason goes to error, which may be
// null. On success error is not touched.
int16_t BuildStructureResources(const StructureDescription& description, bool otherOrder,
    std::vector<StructureResource>* resources, std::string* error)
{
    Builder builder(description, otherOrder);
    std::string reason;
    if (!builder.Check(&reason)) {
        if (error != nullptr)
            *error = reason;
        return kErrStructureDamaged;
    }
    // Built aside and moved over at the end, so the caller's list is replaced as a whole and
    // nothing from an earlier build stays in it.
    std::vector<StructureResource> built;
    builder.Build(&built);
    *resources = std::move(built);
    return 0;
}

// Copies the first resource with this type and id into data. When there is none, data keeps its
// contents and only the return value tells.
int16_t BuiltStructureSource::GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data)
{
    for (const StructureResource& r : fResources)
        if (r.type == type && r.id == id) {
            *data = r.data;
            return 0;
        }
    return kErrStructureMissing;
}
