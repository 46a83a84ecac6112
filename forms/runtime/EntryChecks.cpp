#include "forms/runtime/EntryChecks.h"

#include "forms/runtime/InputContext.h"
#include "forms/runtime/VFormContext.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/FieldValues.h"

#include "db/TableState.h"

#include "structure/FormObjects.h"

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

bool Describe(void* control, EntryTarget* target, void*)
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

bool EditedText(void* control, std::string* text, void*)
{
    auto* typed = static_cast<TypedField*>(control);
    if (typed == nullptr || typed->text == nullptr)
        return false;
    *text = *typed->text;
    return true;
}

void Store(void* control, const EntryTarget&, const EntryValue& value, void*)
{
    auto* typed = static_cast<TypedField*>(control);
    // Texts as the checks cut them; other values from the text typed, which
    // the checks have read as a value of the field's type.
    const bool isText = value.type == kEntryAlpha || value.type == kEntryText || value.type == kEntryFixedString;
    typed->stored = StoreTextInField(*typed->context, *typed->object, isText ? value.text : *typed->text);
}

} // namespace entry_checks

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

EntryValidationHooks FormEntryValidationHooks()
{
    EntryValidationHooks hooks;
    hooks.describe = entry_checks::Describe;
    hooks.editedText = entry_checks::EditedText;
    hooks.store = entry_checks::Store;
    return hooks;
}
