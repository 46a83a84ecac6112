/*
 * Translates a keyboard-mapping entry to and from text by field number, so the generic XML code
 * can store it. For writing, a record is built around an entry; for reading, NewInstance gives an
 * empty one that SetFieldValue fills and Entry then hands out. Both directions use the same field
 * numbers, so a new field needs a case in each switch and a name in the table.
 */
#include "xml/VXmlKeyboardMapping.h"

namespace {

constexpr int32_t kFieldDialectCode = 1;
constexpr int32_t kFieldDialectName = 2;
constexpr int32_t kFieldMappingMode = 3;
constexpr int32_t kFieldKeyboardId = 4;
constexpr int32_t kFieldKeyboardName = 5;
constexpr int32_t kFieldCount = 5;

// Slot 0 is a filler so that field numbers index the table directly: 3 gives "MappingMode". The
// order must follow the constants above.
constexpr const char* kFieldNames[kFieldCount + 1] = {
    nullptr, "DialectCode", "DialectName", "MappingMode", "KeyboardID", "KeyboardName",
};

} // namespace

VXmlKeyboardMapping::VXmlKeyboardMapping()
    : VXmlComplexNode(kKeyboardMappingEntryName, kFieldCount)
{
}

// Works on its own copy, so the entry passed in may change or go afterwards.
VXmlKeyboardMapping::VXmlKeyboardMapping(const VKeyboardInfo& entry)
    : VXmlComplexNode(kKeyboardMappingEntryName, kFieldCount)
    , fEntry(entry)
{
}

VXmlComplexNode* VXmlKeyboardMapping::NewInstance() const
{
    return new VXmlKeyboardMapping();
}

bool VXmlKeyboardMapping::GetFieldName(int32_t index, VString& name) const
{
    // Keeps 0 away from the null filler and 6 from reading past the table.
    if (index < 1 || index > kFieldCount)
        return false;
    name.FromAnsiCString(kFieldNames[index]);
    return true;
}

bool VXmlKeyboardMapping::GetFieldValue(int32_t index, VString& value) const
{
    switch (index) {
    case kFieldDialectCode:
        value.SetLong(fEntry.DialectCode());
        return true;
    case kFieldDialectName:
        value.FromString(fEntry.DialectName());
        return true;
    case kFieldMappingMode:
        // The result is passed on, so this field can report failure although its number is valid.
        return KeyboardMappingModeText(fEntry.MappingMode(), value);
    case kFieldKeyboardId:
        value.SetLong(fEntry.KeyboardId());
        return true;
    case kFieldKeyboardName:
        value.FromString(fEntry.KeyboardName());
        return true;
    default:
        return false;
    }
}

bool VXmlKeyboardMapping::SetFieldValue(int32_t index, const VString& value)
{
    switch (index) {
    case kFieldDialectCode:
        // True is returned whatever the text holds; a text that is no number is not reported from
        // here.
        fEntry.SetDialectCode(KeyboardMappingNumberOfText(value));
        return true;
    case kFieldDialectName:
        fEntry.SetDialectName(value);
        return true;
    case kFieldMappingMode:
        fEntry.SetMappingMode(KeyboardMappingModeOfText(value));
        return true;
    case kFieldKeyboardId:
        fEntry.SetKeyboardId(KeyboardMappingNumberOfText(value));
        return true;
    case kFieldKeyboardName:
        fEntry.SetKeyboardName(value);
        return true;
    default:
        return false;
    }
}
