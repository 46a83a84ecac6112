#include "protocol/PrefetchCells.h"

#include "protocol/FieldTypes.h"

uint8_t PrefetchCellTypeOf(uint8_t fieldType)
{
    switch (fieldType) {
    case kFieldAlpha: return kCellString;
    case kFieldReal: return kCellReal;
    case kFieldText: return kCellText;
    case kFieldPicture: return kCellPicture;
    case kFieldDate: return kCellDate;
    case kFieldBoolean: return kCellBoolean;
    case kFieldInteger: return kCellInteger;
    case kFieldLongInteger: return kCellLongint;
    case kFieldTime: return kCellTime;
    case kFieldInteger64: return kCellLong64;
    case kFieldBlob: return kCellBlob;
    default: return kPrefetchFailedCell;
    }
}
