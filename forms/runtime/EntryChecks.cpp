#include "forms/runtime/EntryChecks.h"

#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/VFormContext.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/FieldValues.h"

#include "db/TableState.h"

#include "protocol/VTableDef.h"

#include "structure/FormObjects.h"

#include <algorithm>
#include <cstring>

namespace entry_checks {

// The object being left, as the checks' control.
struct TypedField {
    const VFormContext* context = nullptr;
    const FormObject* object = nullptr;
    const std::string* text = nullptr;
    bool described = false;
    bool stored = false;
};

int16_t Word(const FormObject& o, int32_t offset)
{
    if (offset < 0 || size_t(offset) + 2 > o.block.size())
        return 0;
    int16_t v = 0;
    std::memcpy(&v, o.block.data() + offset, 2);
    return v;
}

uint8_t Byte(const FormObject& o, int32_t offset)
{
    return offset >= 0 && size_t(offset) < o.block.size() ? o.block[size_t(offset)] : 0;
}

void SetLimit(const FormEntryLimit& stored, int16_t* kind, EntryLimit* limit)
{
    *kind = stored.kind;
    limit->number = stored.number;
    limit->date = {stored.day, stored.month, stored.year};
}

bool Describe(void* control, EntryTarget* target)
{
    auto* typed = static_cast<TypedField*>(control);
    if (typed == nullptr || typed->context == nullptr || typed->object == nullptr)
        return false;
    const FormObject& o = *typed->object;
    if (o.kind != FormObjectKind::kField)
        return false;
    const uint8_t tableIndex = Byte(o, kFieldObjectTable);
    const int16_t field = Word(o, kFieldObjectNumber);
    Handle definition = typed->context->FieldDefinition(tableIndex);
    if (definition == nullptr || field < 1 || field > StructureFieldCount(definition))
        return false;
    const int16_t type = StructureFieldType(definition, field);
    switch (type) {
    case kEntryAlpha:
    case kEntryReal:
    case kEntryText:
    case kEntryDate:
    case kEntryBoolean:
    case kEntryInteger:
    case kEntryLongint:
    case kEntryTime:
    case kEntryInteger64:
        break;
    default:
        return false;   // pictures, subtables and BLOBs take no typing
    }
    target->type = uint8_t(type);
    target->formTable = typed->context->TableNumber();
    target->inSubtable = tableIndex == 0 && typed->context->SubtableField() != 0;
    // A subtable's fields are numbered in the subtable: the unique test,
    // which reads the table's own fields, does not apply to them.
    target->isField = !target->inSubtable;
    target->table = tableIndex != 0 ? int16_t(tableIndex) : typed->context->TableNumber();
    target->field = field;
    target->constraints.requiredList = o.requiredList;
    target->constraints.excludedList = o.excludedList;
    SetLimit(o.maximum, &target->constraints.maximumKind, &target->constraints.maximum);
    SetLimit(o.minimum, &target->constraints.minimumKind, &target->constraints.minimum);
    typed->described = true;
    return true;
}

bool EditedText(void* control, std::string* text)
{
    auto* typed = static_cast<TypedField*>(control);
    if (typed == nullptr || typed->text == nullptr)
        return false;
    *text = *typed->text;
    return true;
}

void Store(void* control, const EntryTarget&, const EntryValue& value)
{
    auto* typed = static_cast<TypedField*>(control);
    // Texts as the checks cut them; other values from the text typed, which
    // the checks have read as a value of the field's type.
    const bool isText = value.type == kEntryAlpha || value.type == kEntryText || value.type == kEntryFixedString;
    typed->stored = StoreTextInField(*typed->context, *typed->object, isText ? value.text : *typed->text);
}

// The field object being left, as the related-record checks know it.
struct RelatedObject {
    VFormContext* context = nullptr;
    const FormObject* object = nullptr;
};

bool RelatedDataSource(void* object, RelatedEntrySource* source, void*)
{
    auto* entered = static_cast<RelatedObject*>(object);
    if (entered == nullptr || entered->context == nullptr || entered->object == nullptr
        || entered->object->kind != FormObjectKind::kField)
        return false;
    const FormObject& o = *entered->object;
    const uint8_t tableIndex = Byte(o, kFieldObjectTable);
    Handle definition = entered->context->FieldDefinition(tableIndex);
    int16_t depth = 0;
    const int16_t table = definition != nullptr ? TableNumberOfDescriptor(definition, &depth) : int16_t(0);
    if (table <= 0)
        return false;
    TableState* state = GetTableState(table);
    if (state == nullptr || state->definition == nullptr || state->record == nullptr)
        return false;
    source->field = Word(o, kFieldObjectNumber);
    source->formTable = entered->context->TableNumber() > 0 ? entered->context->TableNumber() : int16_t(1);
    if (depth == 0) {
        source->definition = state->definition;
        source->record = state->record;
        source->fieldTable = table;
        return true;
    }
    // A field of the subrecord the form shows: the subtable's definition,
    // the current subrecord, and the form's table as the field's table.
    const int16_t subtableField = entered->context->SubtableField();
    if (tableIndex != 0 || depth != 1 || subtableField == 0)
        return false;
    const VTableDef* subtable = state->definition->Subtable(subtableField);
    RecordBuffer* subrecord = GetTableContext(definition).record;
    if (subtable == nullptr || subrecord == nullptr)
        return false;
    source->definition = subtable;
    source->record = subrecord;
    source->fieldTable = source->formTable;
    source->subtable = true;
    return true;
}

// No access to the related table: the entry is emptied.
void RelatedSetObjectText(void* object, const unsigned char* text, void*)
{
    auto* entered = static_cast<RelatedObject*>(object);
    if (entered == nullptr || entered->context == nullptr || entered->object == nullptr)
        return;
    // An empty text that the field's type cannot read leaves the field as
    // it is.
    (void)StoreTextInField(*entered->context, *entered->object,
        std::string(reinterpret_cast<const char*>(text + 1), text[0]));
}

// The calling form shows again once the related record's form closed.
void RelatedResumeForm(void* object, void*)
{
    auto* entered = static_cast<RelatedObject*>(object);
    if (entered != nullptr && entered->context != nullptr)
        // A form without a window has nothing to draw.
        (void)entered->context->RedrawTopWindow();
}

// Whether the calling form owned the process's print job as its event
// began: a job it owned goes on after the related record's form.
bool RelatedFormIsPrinting(void* object, void*)
{
    const auto* entered = static_cast<RelatedObject*>(object);
    const auto* input = entered != nullptr ? dynamic_cast<saisierec*>(entered->context) : nullptr;
    return input != nullptr && input->Executor().PrintingOwned();
}

// The related table's input form over its new current record, which holds
// the entered value; true when it was accepted and saved.
bool RelatedRunInputForm(void*, const VTableDef*, int32_t, int16_t table, void*)
{
    InputFormRequest request;
    request.table = table;
    request.newRecord = true;
    request.preparedNewRecord = true;
    bool accepted = false;
    return RunRecordInput(request, &accepted) == 0 && accepted;
}

} // namespace entry_checks

bool CheckRelatedFieldEntry(VFormContext& context, const FormObject& object, const std::string& text)
{
    entry_checks::RelatedObject entered;
    entered.context = &context;
    entered.object = &object;
    if (!RelateOnEntry(&entered))
        return false;
    unsigned char typed[256];
    const size_t length = std::min<size_t>(text.size(), 255);
    typed[0] = uint8_t(length);
    std::memcpy(typed + 1, text.data(), length);
    return CheckRelatedOneOnEntry(&entered, typed);
}

RelatedEntryHooks FormRelatedEntryHooks()
{
    RelatedEntryHooks hooks;
    hooks.dataSource = entry_checks::RelatedDataSource;
    hooks.setObjectText = entry_checks::RelatedSetObjectText;
    hooks.resumeForm = entry_checks::RelatedResumeForm;
    hooks.runInputForm = entry_checks::RelatedRunInputForm;
    hooks.formIsPrinting = entry_checks::RelatedFormIsPrinting;
    return hooks;
}

TypedEntryResult AcceptTypedFieldText(const VFormContext& context, const FormObject& object, const std::string& text)
{
    entry_checks::TypedField typed;
    typed.context = &context;
    typed.object = &object;
    typed.text = &text;
    const TableRecordContext target =
        GetTableContext(context.FieldDefinition(entry_checks::Byte(object, kFieldObjectTable)));
    const int32_t currentRecord = target.table != nullptr ? target.table->recordNumber : kNoRecord;
    if (!AcceptControlEntry(&typed, /*quiet=*/false, currentRecord, text))
        return TypedEntryResult::kRefused;
    if (!typed.described)
        // Without the checks' routines, or for an object they do not
        // check: the text is stored as the field's type reads it.
        return StoreTextInField(context, object, text) ? TypedEntryResult::kStored : TypedEntryResult::kNotStored;
    return typed.stored ? TypedEntryResult::kStored : TypedEntryResult::kNotStored;
}

namespace {

// The checks' alerts keep the attention alert of the database layer.
class FormEntryValidationDelegate final : public NullEntryValidationDelegate {
public:
    bool Fills(Slot slot) const override { return slot != Slot::kShowAlert; }
    bool Describe(void* control, EntryTarget* target) override { return entry_checks::Describe(control, target); }
    bool EditedText(void* control, std::string* text) override { return entry_checks::EditedText(control, text); }
    void Store(void* control, const EntryTarget& target, const EntryValue& value) override
    {
        entry_checks::Store(control, target, value);
    }
};

FormEntryValidationDelegate sFormEntryValidation;

} // namespace

EntryValidationDelegate& FormEntryValidation()
{
    return sFormEntryValidation;
}

TypedEntryResult AcceptTypedCellText(const VFormContext& list, const FormObject& cell, const std::string& text)
{
    // The input form checks its mandatory fields when the record is
    // accepted; a row typed into in place is kept as its cell is left.
    if (MandatoryTextMissing(list, cell, text))
        return TypedEntryResult::kRefused;
    return AcceptTypedFieldText(list, cell, text);
}
