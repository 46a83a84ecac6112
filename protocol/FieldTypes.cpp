/*
 * Classifies a field's type code with two plain switches that share no state, so a new code has to
 * be added to each.
 */
#include "protocol/FieldTypes.h"

int16_t FixedFieldSize(uint8_t type)
{
    switch (type) {
    case kFieldAlpha: return 2;
    case kFieldReal: return 10;
    case kFieldDate: return 6;
    case kFieldBoolean:
    case kFieldInteger: return 2;
    case kFieldLongInteger:
    case kFieldTime: return 4;
    case kFieldSubtable:
    case kFieldInteger64: return 8;
    // Text, picture and BLOB also end here, so 0 does not mean an unknown code; IsFieldType tells
    // them apart.
    default: return 0;
    }
}

bool IsFieldType(uint8_t type)
{
    switch (type) {
    case kFieldAlpha: case kFieldReal: case kFieldText: case kFieldPicture: case kFieldDate:
    case kFieldBoolean: case kFieldSubtable: case kFieldInteger: case kFieldLongInteger:
    case kFieldTime: case kFieldInteger64: case kFieldBlob:
        return true;
    default:
        return false;
    }
}
