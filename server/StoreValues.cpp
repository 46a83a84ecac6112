/*
 * Small stateless helpers that turn names into identifier text, fold alpha bytes and judge values
 * and records by field type. Each function works on its arguments alone, so no order of calls is
 * needed. FitsDefinition walks a record and its subrecords against the table definition, while
 * HasColumn and IsEmptyValue choose by the type code.
 */
#include "server/StoreValues.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VTableDef.h"

#include <algorithm>
#include <cctype>

namespace store_values {

void FoldInto(const uint8_t* bytes, int32_t size, std::string* out)
{
    out->assign(reinterpret_cast<const char*>(bytes), size_t(size));
    for (char& c : *out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
}

std::string PascalToString(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

std::string EscapedName(const std::string& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        // A space is kept, but the percent sign is escaped too, so a name holding the text %41
        // becomes %2541 and cannot meet another name's escape. The two bytes C3 A9 become %C3%A9.
        if (c >= 0x20 && c < 0x7F && c != '%') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string Lower(std::string s)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // from 80 hex up would be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool HasColumn(uint8_t type)
{
    switch (type) {
    case kFieldAlpha:
    case kFieldReal:
    case kFieldDate:
    case kFieldBoolean:
    case kFieldInteger:
    case kFieldLongInteger:
    case kFieldTime:
    case kFieldInteger64:
        return true;
    default:
        return false;
    }
}

bool FitsDefinition(const VTableDef* definition, const RecordBuffer* record)
{
    if (definition == nullptr || record->fieldCount > definition->CountFields())
        return false;
    for (int16_t i = 0; i < record->fieldCount; ++i) {
        const FieldSlot& slot = record->fieldTable[size_t(i)];
        const int16_t field = int16_t(i + 1);
        if (slot.type != definition->FieldType(field))
            return false;
        // Each subrecord in the chain is checked against the field's subtable. A field without one
        // yields a null definition, which the first test refuses.
        for (const RecordBuffer* node = slot.subrecords; node != nullptr; node = node->nextSubrecord) {
            if (!FitsDefinition(definition->Subtable(field), node))
                return false;
        }
    }
    return true;
}

bool IsEmptyValue(uint8_t type, const FieldValue& value)
{
    switch (type) {
    case kFieldAlpha:
        return value.alpha[0] == 0;
    case kFieldReal:
        return value.real == 0;
    case kFieldDate:
        return value.date[0] == 0 && value.date[1] == 0 && value.date[2] == 0;
    case kFieldBoolean:
    case kFieldInteger:
        return value.word == 0;
    case kFieldLongInteger:
    case kFieldTime:
        return value.longValue == 0;
    default:
        return value.integer64 == 0;
    }
}

} // namespace store_values
