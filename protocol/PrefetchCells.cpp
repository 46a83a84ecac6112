/*
 * Picks the value-cell type for a field type, and writes and reads the prefetch request as a fixed
 * header followed by one {table, field} pair per requested field. The count in the header and the
 * pairs after it must agree, because the decoder sizes its list from that count. The caller's
 * request is replaced only once the whole payload has been read.
 */
#include "protocol/PrefetchCells.h"

#include "protocol/FieldTypes.h"
#include "protocol/WireBuffer.h"

#include <algorithm>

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

std::vector<uint8_t> EncodePrefetchRows(const PrefetchRowsRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(int16_t(request.fields.size()));
    writer.PutS16(request.mainTable);
    writer.PutS32(request.first);
    writer.PutS32(request.rows);
    for (const PrefetchField& field : request.fields) {
        writer.PutS16(field.table);
        writer.PutS16(field.field);
    }
    return std::move(writer.Bytes());
}

bool DecodePrefetchRows(WireReader& reader, int32_t length, PrefetchRowsRequest* request)
{
    PrefetchRowsRequest read;
    int16_t count = 0;
    if (length < kPrefetchRequestHeaderSize
        || !(reader.GetS16(&count) && reader.GetS16(&read.mainTable) && reader.GetS32(&read.first)
            && reader.GetS32(&read.rows)))
        return false;
    // Each pair takes 4 bytes, so a count of 3 needs 12 bytes after the 12-byte header. Checking
    // this before the resize keeps the list no larger than the bytes at hand.
    if (count < 0 || std::min(length - kPrefetchRequestHeaderSize, reader.Remaining()) != 4 * count)
        return false;
    read.fields.resize(size_t(count));
    for (PrefetchField& field : read.fields) {
        if (!(reader.GetS16(&field.table) && reader.GetS16(&field.field)))
            return false;
    }
    *request = std::move(read);
    return true;
}
