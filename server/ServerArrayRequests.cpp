// The server side of field and array transfers: the values of fields over
// a stretch of the link's selection as arrays (request 91), arrays written
// back into the selection's records, creating records past its end (92),
// and the records the link's transaction created (142). Arrays travel as
// typed values: a kind byte, s32 element count n, s32 current element,
// then elements 0 to n (element 0 is the empty value). The fields of a
// transfer belong to its main table; those of a selection to arrays may
// also belong to tables its automatic many-to-one relations lead to.
#include "server/ServerRecordRequests.h"

#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/RequestHandlerSupport.h"

#include "protocol/ArrayRequests.h"
#include "protocol/RecordBuffer.h"
#include "protocol/SessionRequests.h"
#include "protocol/FieldTypes.h"
#include "protocol/StructureBytes.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/ExtendedReal.h"
#include "framework/core/ValueConversions.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

// Array kinds of typed values.
constexpr uint8_t kByFieldType = 12;
constexpr uint8_t kRealArray = kTransferRealArray;
constexpr uint8_t kIntegerArray = kTransferIntegerArray;
constexpr uint8_t kLongArray = kTransferLongArray;
constexpr uint8_t kDateArray = kTransferDateArray;
constexpr uint8_t kTextArray = kTransferTextArray;
constexpr uint8_t kPictureArray = kTransferPictureArray;
constexpr uint8_t kStringArray = kTransferStringArray;
constexpr uint8_t kBooleanArray = kTransferBooleanArray;
constexpr int32_t kMostPairs = 512;
constexpr int32_t kMostElements = 1000000;

struct Pair {
    int16_t table = 0;   // the pair's own table: the main one, or one related to it
    int16_t field = 0;
    uint8_t kind = 0;
    int16_t stringLength = 0;
};

// The array kind a field goes into: the one asked when the field's values
// fit it, the field's own by its type for kind 12; 0 when they do not fit.
uint8_t KindFor(uint8_t fieldType, int16_t asked)
{
    const bool numeric = fieldType == kFieldReal || fieldType == kFieldInteger || fieldType == kFieldLongInteger
        || fieldType == kFieldTime || fieldType == kFieldInteger64 || fieldType == kFieldBoolean;
    const bool textual = fieldType == kFieldAlpha || fieldType == kFieldText;
    switch (asked) {
    case kByFieldType:
        switch (fieldType) {
        case kFieldAlpha: case kFieldText: return kTextArray;
        case kFieldReal: case kFieldInteger64: return kRealArray;
        case kFieldDate: return kDateArray;
        case kFieldBoolean: return kBooleanArray;
        case kFieldInteger: return kIntegerArray;
        case kFieldLongInteger: case kFieldTime: return kLongArray;
        case kFieldPicture: return kPictureArray;
        default: return 0;
        }
    case kRealArray: case kIntegerArray: case kLongArray: case kBooleanArray:
        return numeric ? uint8_t(asked) : 0;
    case kDateArray:
        return fieldType == kFieldDate ? kDateArray : 0;
    case kTextArray: case kStringArray:
        return textual ? uint8_t(asked) : 0;
    case kPictureArray:
        return fieldType == kFieldPicture ? kPictureArray : 0;
    default:
        return 0;
    }
}

// A field's value as a number, as text.
double NumberOf(uint8_t fieldType, const FieldValue& value)
{
    switch (fieldType) {
    case kFieldReal: return value.real;
    case kFieldInteger: case kFieldBoolean: return value.word;
    case kFieldLongInteger: case kFieldTime: return value.longValue;
    case kFieldInteger64: return double(value.integer64);
    default: return 0;
    }
}

// A number as the 32 bits a longint element takes; one outside their range
// (or not a number) gives the smallest, as the processor's own conversion
// does. An integer element takes the low 16 bits of these.
int32_t LongOf(double number)
{
    return number >= -2147483648.0 && number < 2147483648.0 ? int32_t(number) : INT32_MIN;
}

std::string TextOf(uint8_t fieldType, const FieldValue& value)
{
    if (fieldType == kFieldAlpha)
        return std::string(reinterpret_cast<const char*>(value.alpha + 1), value.alpha[0]);
    if (value.block != nullptr && *value.block != nullptr && value.blockLength > 0)
        return std::string(*value.block, size_t(value.blockLength));
    return std::string();
}

// Appends one array of the field's values (element 0 empty).
void PutArray(WireWriter& writer, uint8_t kind, const Pair& pair, uint8_t fieldType,
    const std::vector<FieldValue>& values)
{
    const int32_t n = int32_t(values.size());
    TransferArray array;
    array.kind = kind;
    array.highest = n;
    array.current = n > 0 ? 1 : 0;
    const FieldValue empty;
    if (kind == kBooleanArray) {
        array.raw.assign(size_t((n + 8) / 8), 0);
        for (int32_t i = 1; i <= n; ++i) {
            if (NumberOf(fieldType, values[size_t(i - 1)]) != 0)
                array.raw[size_t(i / 8)] |= uint8_t(1u << (i & 7));
        }
    }
    // The string array's element size: its characters and the length byte.
    const int32_t size = std::clamp<int32_t>(pair.stringLength, 1, 255) + 1;
    if (kind == kStringArray)
        array.elementSize = int16_t(size);
    for (int32_t i = 0; i <= n && kind != kBooleanArray; ++i) {
        const FieldValue& value = i == 0 ? empty : values[size_t(i - 1)];
        switch (kind) {
        case kRealArray:
            array.reals.push_back(i == 0 ? 0.0 : NumberOf(fieldType, value));
            break;
        case kIntegerArray:
            array.numbers.push_back(i == 0 ? 0 : int16_t(LongOf(NumberOf(fieldType, value))));
            break;
        case kLongArray:
            array.numbers.push_back(i == 0 ? 0 : LongOf(NumberOf(fieldType, value)));
            break;
        case kDateArray:
            array.dates.push_back({value.date[0], value.date[1], value.date[2]});
            break;
        case kTextArray: {
            const std::string text = i == 0 ? std::string() : TextOf(fieldType, value);
            const size_t length = std::min<size_t>(text.size(), 32767);
            array.blocks.emplace_back(text.begin(), text.begin() + std::ptrdiff_t(length));
            break;
        }
        case kStringArray: {
            std::vector<uint8_t> element(size_t(size), 0);
            const std::string text = i == 0 ? std::string() : TextOf(fieldType, value);
            element[0] = uint8_t(std::min<int32_t>(int32_t(text.size()), size - 1));
            std::memcpy(element.data() + 1, text.data(), element[0]);
            array.raw.insert(array.raw.end(), element.begin(), element.end());
            break;
        }
        case kPictureArray: {
            const int32_t length = i == 0 || value.block == nullptr || *value.block == nullptr
                ? 0
                : TbGetHandleSize(value.block);
            const uint8_t* bytes = length > 0 ? reinterpret_cast<const uint8_t*>(*value.block) : nullptr;
            array.blocks.emplace_back(bytes, bytes + (length > 0 ? length : 0));
            break;
        }
        default:
            break;
        }
    }
    // The array is whole by construction.
    (void)EncodeTransferArray(array, writer);
}

// The field types whose values a stored image holds in place, and the
// array kinds the plain reading below lays out itself.
bool PlainFieldType(uint8_t type)
{
    switch (type) {
    case kFieldAlpha: case kFieldReal: case kFieldDate: case kFieldBoolean: case kFieldInteger:
    case kFieldLongInteger: case kFieldTime: case kFieldInteger64:
        return true;
    default:
        return false;
    }
}

bool PlainArrayKind(uint8_t kind)
{
    return kind == kRealArray || kind == kIntegerArray || kind == kLongArray || kind == kDateArray
        || kind == kTextArray;
}

// Appends one element as EncodeTransferArray lays out the array that
// PutArray builds from the same value.
void PutElement(WireWriter& writer, uint8_t kind, uint8_t fieldType, const FieldValue& value)
{
    switch (kind) {
    case kRealArray: {
        uint8_t stored[kExtended80Size];
        DoubleToExtended80(NumberOf(fieldType, value), stored);
        writer.PutBytes(stored, kExtended80Size);
        break;
    }
    case kIntegerArray:
        writer.PutS16(int16_t(LongOf(NumberOf(fieldType, value))));
        break;
    case kLongArray:
        writer.PutS32(LongOf(NumberOf(fieldType, value)));
        break;
    case kDateArray:
        for (const int16_t part : value.date)
            writer.PutS16(part);
        break;
    case kTextArray:
        if (fieldType == kFieldAlpha) {
            writer.PutS16(value.alpha[0]);
            writer.PutBytes(value.alpha + 1, value.alpha[0]);
        } else {
            const std::string text = TextOf(fieldType, value);
            const int32_t length = int32_t(std::min<size_t>(text.size(), 32767));
            writer.PutS16(int16_t(length));
            writer.PutBytes(text.data(), length);
        }
        break;
    default:
        break;
    }
}

// The values of the pairs read straight from a record's stored image, as
// ReadRecordImage and GetRecordFieldValue give them; false when the image
// is not a plain one (value blocks, subrecords, a pair's field it does not
// carry or carries in another type, or one the full reading refuses),
// which the full reading then takes.
bool ReadPlainImage(const std::vector<Pair>& pairs, const std::vector<uint8_t>& types, const uint8_t* data,
    int32_t size, std::vector<FieldValue>* values)
{
    if (data == nullptr || size < 8 || LoadI16(data) < 1)
        return false;
    const int16_t dataSize = LoadI16(data + 2);
    const int16_t count = LoadI16(data + 4);
    if (data[6] != 0 || data[7] != 0 || dataSize < 0 || count < 0 || count > kMaxFieldCount
        || int64_t(size) < 8 + 4 * int64_t(count) + dataSize)
        return false;
    const uint8_t* entries = data + 8;
    const uint8_t* block = entries + 4 * count;
    // Every value in place inside the data block, as the full reading asks.
    for (int16_t i = 0; i < count; ++i) {
        const uint8_t type = entries[4 * i];
        const int32_t width = FixedFieldSize(type);
        if (width == 0 || IsBlockFieldType(type))
            continue;
        const int32_t offset = LoadI16(entries + 4 * i + 2);
        bool inside = offset >= 0 && offset + (type == kFieldAlpha ? 1 : width) <= dataSize;
        if (inside && type == kFieldAlpha)
            inside = offset + 1 + block[offset] <= dataSize;
        if (!inside)
            return false;
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        const int16_t field = pairs[i].field;
        const uint8_t type = types[i];
        if (field < 1 || field > count || entries[4 * (field - 1)] != type)
            return false;
        const int32_t offset = LoadI16(entries + 4 * (field - 1) + 2);
        // The value's bytes, when they lie inside the block; else its empty value.
        const auto place = [&](int32_t width) {
            return offset >= 0 && offset + width <= dataSize ? block + offset : nullptr;
        };
        FieldValue& value = (*values)[i];
        switch (type) {
        case kFieldAlpha: {
            const int32_t length = std::min<int32_t>({ block[offset], dataSize - offset - 1, kMaxAlphaLength });
            value.alpha[0] = uint8_t(length);
            std::memcpy(value.alpha + 1, block + offset + 1, size_t(length));
            break;
        }
        case kFieldReal:
            value.real = 0;
            if (const uint8_t* p = place(10))
                Extended80ToDouble(p, &value.real);
            break;
        case kFieldDate:
            value.date[0] = value.date[1] = value.date[2] = 0;
            if (const uint8_t* p = place(6))
                for (int k = 0; k < 3; ++k)
                    value.date[k] = LoadI16(p + 2 * k);
            break;
        case kFieldBoolean:
            value.word = 0;
            if (const uint8_t* p = place(2))
                value.word = LoadI16(p) != 0 ? 1 : 0;
            break;
        case kFieldInteger:
            value.word = 0;
            if (const uint8_t* p = place(2))
                value.word = LoadI16(p);
            break;
        case kFieldLongInteger:
        case kFieldTime:
            value.longValue = 0;
            if (const uint8_t* p = place(4))
                value.longValue = LoadI32(p);
            break;
        case kFieldInteger64:
            value.integer64 = 0;
            if (const uint8_t* p = place(8))
                std::memcpy(&value.integer64, p, 8);
            break;
        default:
            return false;
        }
    }
    return true;
}

// Selection to arrays for the common window: no open transaction, every
// pair a field of the main table held in place, the window's numbers
// ascending. The images are read where the store holds them and each
// value goes straight into its array's bytes: the reply is byte for byte
// the one the general reading below makes. False, with nothing answered,
// when the window is not of that kind or a record did not come, for the
// general reading to take it.
bool PlainSelectionToArrays(RequestDispatcher& dispatcher, ServedRecords& records, int16_t client, int16_t table,
    const std::vector<Pair>& pairs, const std::vector<int32_t>& selection, int32_t first, int32_t end,
    DispatchResult* result)
{
    if (first >= end || records.Link(client).transaction.open)
        return false;
    const VTableDef* definition = records.structure->TableDef(table);
    std::vector<uint8_t> types(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        types[i] = definition->FieldType(pairs[i].field);
        if (pairs[i].table != table || !PlainFieldType(types[i]) || !PlainArrayKind(pairs[i].kind))
            return false;
    }
    for (int32_t position = first + 1; position < end; ++position)
        if (selection[size_t(position)] <= selection[size_t(position - 1)])
            return false;
    std::vector<WireWriter> columns(pairs.size(), dispatcher.NewReply());
    const FieldValue empty;
    for (size_t i = 0; i < pairs.size(); ++i)
        PutElement(columns[i], pairs[i].kind, types[i], empty);
    std::vector<FieldValue> values(pairs.size());
    int32_t position = first;
    bool whole = true;
    const std::vector<int32_t> numbers(selection.begin() + first, selection.begin() + end);
    const bool reading = records.store->BeginReading() == 0;
    const int16_t err = records.store->LoadRecords(table, numbers, [&](int32_t number, const uint8_t* bytes, int32_t size) {
        // Ascending numbers come in the window's order.
        if (position >= end || number != selection[size_t(position)]) {
            whole = false;
            return int16_t(1);
        }
        ++position;
        if (!ReadPlainImage(pairs, types, bytes, size, &values)) {
            RecordBuffer* buffer = nullptr;
            int32_t at = 0;
            if (ReadRecordImage(definition, bytes, size, &at, false, &buffer) != 0 || buffer == nullptr) {
                whole = false;
                return int16_t(1);
            }
            for (size_t i = 0; i < pairs.size(); ++i)
                GetRecordFieldValue(definition, buffer, pairs[i].field, &values[i]);
            for (size_t i = 0; i < pairs.size(); ++i)
                PutElement(columns[i], pairs[i].kind, types[i], values[i]);
            ReleaseRecordBuffer(definition, buffer);
            return int16_t(0);
        }
        for (size_t i = 0; i < pairs.size(); ++i)
            PutElement(columns[i], pairs[i].kind, types[i], values[i]);
        return int16_t(0);
    });
    if (reading)
        records.store->EndReading();
    if (err != 0 || !whole || position != end)
        return false;
    WireWriter writer = dispatcher.NewReply();
    const int32_t n = end - first;
    for (size_t i = 0; i < pairs.size(); ++i) {
        writer.PutU8(pairs[i].kind);
        writer.PutS32(n);
        writer.PutS32(1);
        writer.PutBytes(columns[i].Bytes().data(), columns[i].Size());
    }
    SetReply(result, writer);
    result->error = 0;
    return true;
}

// The payload of the window that follows a full one the plain reading
// answered, of the same length, when the selection goes on past it; empty
// otherwise, and for a window longer than kMostWindowAhead records: one
// that long is worth no guess, whose reading would hold up the other links
// if it is never asked for. A report's run reads its selection through in
// windows of up to 3200 records, each asked for once the one before is
// worked on.
constexpr int64_t kMostWindowAhead = 4096;

std::vector<uint8_t> NextWindowPayload(RequestDispatcher& dispatcher, const RequestCall& call, int32_t first,
    int32_t last, int32_t end, size_t selectionSize)
{
    const int64_t count = int64_t(last) - first + 1;
    if (int64_t(end) != int64_t(last) + 1 || size_t(end) >= selectionSize || count > kMostWindowAhead
        || int64_t(last) + count > INT32_MAX || call.length < 8)
        return {};
    std::vector<uint8_t> payload(call.payload, call.payload + call.length);
    WireWriter window = dispatcher.NewReply();
    window.PutS32(end);
    window.PutS32(int32_t(int64_t(last) + count));
    std::memcpy(payload.data(), window.Bytes().data(), 8);
    return payload;
}

// 91: {s32 first position, s32 last position, s16 default table, s16 n,
// n x {s16 table, s16 field, s16 kind, s16 string length}}; the reply is
// one array per pair over the positions first to last of the link's
// selection of the main table (the first pair's). A pair of another table
// takes, for each record, the field of the record the link's automatic
// many-to-one relations lead to (an empty value when they lead to none).
// *next receives the payload of the window after this one when the plain
// reading answered a full window and the selection goes on (else empty).
void AnswerSelectionToArrays(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result,
    std::vector<uint8_t>* next)
{
    next->clear();
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    SelectionToArraysRequest request;
    if (records == nullptr || !PayloadRead(DecodeSelectionToArrays(*call.reader, call.length, &request), result))
        return;
    const int32_t first = request.first;
    const int32_t last = request.last;
    const int16_t defaultTable = request.defaultTable;
    if (request.pairs.size() > size_t(kMostPairs) || first < 0) {
        result->error = kServerErrBadPayload;
        return;
    }
    int16_t table = 0;
    std::vector<Pair> pairs(request.pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        Pair& pair = pairs[i];
        int16_t pairTable = request.pairs[i].table;
        const int16_t kind = request.pairs[i].kind;
        pair.field = request.pairs[i].field;
        pair.stringLength = request.pairs[i].stringLength;
        if (pairTable == 0)
            pairTable = defaultTable;
        if (!RecordTableOf(*records, pairTable, &pair.table, result))
            return;
        if (table == 0)
            table = pair.table;
        const VTableDef* definition = records->structure->TableDef(pair.table);
        if (!definition->IsValidField(pair.field) || (pair.table != table && !records->CallerMayUseTable(pair.table))) {
            result->error = kStoreErrNoTable;
            return;
        }
        pair.kind = KindFor(definition->FieldType(pair.field), kind);
        if (pair.kind == 0) {
            result->error = kServerErrBadPayload;
            return;
        }
    }
    const std::vector<int32_t>& selection = records->Link(call.client).selections[table].records;
    const int32_t end = std::min<int64_t>(int64_t(last) + 1, int64_t(selection.size()));
    if (PlainSelectionToArrays(dispatcher, *records, call.client, table, pairs, selection, first, end, result)) {
        *next = NextWindowPayload(dispatcher, call, first, last, end, selection.size());
        return;
    }
    std::vector<std::vector<FieldValue>> columns(pairs.size());
    for (std::vector<FieldValue>& column : columns)
        column.reserve(size_t(std::max(0, end - first)));
    // Every record read, with its table's definition.
    std::vector<std::pair<const VTableDef*, RecordBuffer*>> buffers;
    // Outside a transaction the main table's records of the window come in
    // one read of the store; a record it did not give is loaded on its own.
    // The images lie one after the other in one block; each number finds
    // its own (offset, size) there.
    std::vector<uint8_t> loadedBytes;
    std::unordered_map<int32_t, std::pair<size_t, size_t>> loaded;
    if (!records->Link(call.client).transaction.open && first < end) {
        const std::vector<int32_t> numbers(selection.begin() + first, selection.begin() + end);
        loaded.reserve(numbers.size());
        if (records->store->LoadRecords(table, numbers,
                [&](int32_t number, const uint8_t* bytes, int32_t size) {
                    loaded[number] = { loadedBytes.size(), size_t(size) };
                    loadedBytes.insert(loadedBytes.end(), bytes, bytes + size);
                    return int16_t(0);
                })
            != 0)
            loaded.clear();
    }
    std::vector<uint8_t> image;
    const auto readRecord = [&](int16_t of, int32_t number, RecordBuffer** buffer) {
        const auto preloaded = of == table ? loaded.find(number) : loaded.end();
        int16_t error = 0;
        // A preloaded image is read where it is (a number may come twice).
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        if (preloaded != loaded.end()) {
            bytes = loadedBytes.data() + preloaded->second.first;
            size = preloaded->second.second;
        } else {
            error = LinkRecordImage(*records, call.client, of, number, &image);
            bytes = image.data();
            size = image.size();
        }
        const VTableDef* ofDefinition = records->structure->TableDef(of);
        int32_t at = 0;
        if (error == 0
            && (ReadRecordImage(ofDefinition, bytes, int32_t(size), &at, false, buffer) != 0
                || *buffer == nullptr))
            error = kStoreErrBadImage;
        if (error == 0)
            buffers.emplace_back(ofDefinition, *buffer);
        return error;
    };
    int16_t err = 0;
    // The chunk's records read in one snapshot (a refusal leaves each load
    // its own).
    const bool reading = records->store->BeginReading() == 0;
    for (int32_t position = first; position < end && err == 0; ++position) {
        RecordBuffer* buffer = nullptr;
        err = readRecord(table, selection[size_t(position)], &buffer);
        if (err != 0)
            break;
        // The related records of this one, by table (null: none).
        std::map<int16_t, RecordBuffer*> related;
        for (size_t i = 0; i < pairs.size() && err == 0; ++i) {
            RecordBuffer* source = buffer;
            if (pairs[i].table != table) {
                auto found = related.find(pairs[i].table);
                if (found == related.end()) {
                    RecordBuffer* relatedBuffer = nullptr;
                    const int32_t number = AutoRelatedRecord(*records, call.client, table, buffer, pairs[i].table);
                    // A related record gone meanwhile counts as none.
                    if (number >= 0 && readRecord(pairs[i].table, number, &relatedBuffer) != 0)
                        relatedBuffer = nullptr;
                    found = related.emplace(pairs[i].table, relatedBuffer).first;
                }
                source = found->second;
            }
            columns[i].emplace_back();
            if (source != nullptr)
                GetRecordFieldValue(records->structure->TableDef(pairs[i].table), source, pairs[i].field,
                    &columns[i].back());
        }
    }
    if (reading)
        records->store->EndReading();
    if (err == 0) {
        WireWriter writer = dispatcher.NewReply();
        for (size_t i = 0; i < pairs.size(); ++i)
            PutArray(writer, pairs[i].kind, pairs[i], records->structure->TableDef(pairs[i].table)->FieldType(pairs[i].field),
                columns[i]);
        SetReply(result, writer);
    }
    // The text blocks read are the buffers' own.
    for (const auto& [bufferDefinition, buffer] : buffers)
        ReleaseRecordBuffer(bufferDefinition, buffer);
    result->error = err;
}

// Request 91 answers from the reply made ahead when it is the one
// anticipated (the same payload, nothing dropped it since), else as above;
// either way the window after it becomes the one anticipated. Over a store
// that other servers share nothing is anticipated: they may change the
// records between the reply made ahead and the request.
void SelectionToArrays(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    if (records == nullptr)
        return;
    ServedRecords::ReadAhead& ahead = records->readAhead;
    const bool anticipated = ahead.made && ahead.client == call.client && call.length >= 0
        && ahead.payload.size() == size_t(call.length)
        && std::equal(ahead.payload.begin(), ahead.payload.end(), call.payload);
    std::vector<uint8_t> next;
    if (anticipated) {
        SetReply(result, std::move(ahead.reply));
        result->error = 0;
        next = std::move(ahead.nextPayload);
    } else {
        AnswerSelectionToArrays(dispatcher, call, result, &next);
    }
    ahead = ServedRecords::ReadAhead();
    if (result->error == 0 && !next.empty() && records->store->SharedLocks() == nullptr) {
        ahead.client = call.client;
        ahead.payload = std::move(next);
        ahead.armed = true;
    }
}

// One array read from a typed value: its element values 1 to n as field
// values of the field's type.
bool ReadArray(WireReader& reader, uint8_t fieldType, std::vector<FieldValue>* values)
{
    TransferArray array;
    if (!DecodeTransferArray(reader, &array) || array.highest > kMostElements
        || KindFor(fieldType, array.kind) != array.kind
        || (array.kind == kStringArray && array.elementSize < 1))
        return false;
    const uint8_t kind = array.kind;
    const int32_t n = array.highest;
    if (kind == kBooleanArray) {
        for (int32_t i = 1; i <= n; ++i) {
            FieldValue value;
            value.word = int16_t((array.raw[size_t(i / 8)] >> (i & 7)) & 1);
            value.longValue = value.word;
            value.real = value.word;
            values->push_back(value);
        }
        return true;
    }
    for (int32_t i = 1; i <= n; ++i) {
        const size_t at = size_t(i);
        FieldValue value;
        double number = 0;
        std::string text;
        switch (kind) {
        case kRealArray:
            number = array.reals[at];
            break;
        case kIntegerArray:
        case kLongArray:
            number = array.numbers[at];
            break;
        case kDateArray:
            std::copy(array.dates[at].begin(), array.dates[at].end(), value.date);
            break;
        case kTextArray:
            text.assign(array.blocks[at].begin(), array.blocks[at].end());
            break;
        case kPictureArray: {
            const std::vector<uint8_t>& picture = array.blocks[at];
            if (picture.empty())
                break;
            value.block = TbNewHandle(int32_t(picture.size()));
            if (value.block == nullptr)
                return false;
            std::memcpy(*value.block, picture.data(), picture.size());
            value.blockLength = int32_t(picture.size());
            break;
        }
        case kStringArray: {
            const uint8_t* p = array.raw.data() + at * size_t(array.elementSize);
            text.assign(reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], size_t(array.elementSize - 1)));
            break;
        }
        default:
            return false;
        }
        // A sent real may lie outside an integer field's range: it converts
        // as the client's own conversion does, never undefined.
        value.real = number;
        value.longValue = TruncateRealToLong(number);
        value.word = LowWord(value.longValue);
        value.integer64 = TruncateRealToLong8(number);
        if (fieldType == kFieldAlpha) {
            value.alpha[0] = uint8_t(std::min<size_t>(text.size(), 80));
            std::memcpy(value.alpha + 1, text.data(), value.alpha[0]);
        } else if (fieldType == kFieldText) {
            value.blockLength = int32_t(text.size());
            value.block = TbNewHandle(value.blockLength);
            if (value.block == nullptr)
                return false;
            if (!text.empty())
                std::memcpy(*value.block, text.data(), text.size());
        }
        values->push_back(value);
    }
    return true;
}

// 92: {s16 n, s16 default table, s16 mode, n x {s16 table, s16 field}},
// then n arrays. Element i goes into the record at position i - 1 of the
// link's selection of the main table; past its end new records are made and
// join the selection. Every element count is the first array's.
void ArraysToSelection(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    WireReader& reader = *call.reader;
    ArraysToSelectionHeader header;
    if (records == nullptr || !PayloadRead(DecodeArraysToSelectionHeader(reader, call.length, &header), result))
        return;
    const int16_t defaultTable = header.defaultTable;
    if (header.pairs.size() > size_t(kMostPairs)) {
        result->error = kServerErrBadPayload;
        return;
    }
    int16_t table = 0;
    std::vector<int16_t> fields(header.pairs.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        int16_t& field = fields[i];
        field = header.pairs[i].field;
        int16_t pairTable = header.pairs[i].table;
        if (pairTable == 0)
            pairTable = defaultTable;
        if (table == 0 && !RecordTableOf(*records, pairTable, &table, result))
            return;
        if (pairTable != table || !records->structure->TableDef(table)->IsValidField(field)) {
            result->error = kStoreErrNoTable;
            return;
        }
    }
    const VTableDef* definition = records->structure->TableDef(table);
    // The text blocks read belong to the columns until a record takes
    // them over; what is left goes at the end.
    std::vector<std::vector<FieldValue>> columns(fields.size());
    auto release = [&columns] {
        for (auto& column : columns) {
            for (FieldValue& value : column) {
                if (value.block != nullptr)
                    TbDisposeHandle(value.block);
                value.block = nullptr;
            }
        }
    };
    bool read = true;
    for (size_t i = 0; i < fields.size() && read; ++i) {
        read = ReadArray(reader, definition->FieldType(fields[i]), &columns[i])
            && columns[i].size() >= columns[0].size();
    }
    if (!read || reader.Remaining() != 0) {
        release();
        result->error = kServerErrBadPayload;
        return;
    }
    std::vector<int32_t>& selection = records->Link(call.client).selections[table].records;
    int16_t err = 0;
    std::vector<int32_t> added;
    for (size_t element = 0; element < columns[0].size() && err == 0; ++element) {
        const bool existing = element < selection.size();
        const int32_t number = existing ? selection[element] : -3;
        RecordBuffer* buffer = nullptr;
        if (existing) {
            std::vector<uint8_t> image;
            int32_t at = 0;
            err = LinkRecordImage(*records, call.client, table, number, &image);
            if (err == 0 && (ReadRecordImage(definition, image.data(), int32_t(image.size()), &at, false, &buffer) != 0
                                || buffer == nullptr))
                err = kStoreErrBadImage;
        } else {
            buffer = NewRecordBuffer(definition);
            if (buffer == nullptr)
                err = kStoreErrDatabase;
        }
        if (err != 0)
            break;
        for (size_t i = 0; i < fields.size(); ++i) {
            SetRecordFieldValue(definition, buffer, fields[i], columns[i][element]);
            columns[i][element].block = nullptr;
        }
        std::vector<uint8_t> image(size_t(ComputePackedRecordSize(definition, buffer, -2)));
        int32_t position = 0;
        err = PackRecord(definition, buffer, -1, image.data(), int32_t(image.size()), &position);
        ReleaseRecordBuffer(definition, buffer);
        int32_t saved = number;
        if (err == 0)
            err = SaveLinkRecord(*records, call.client, table, number, std::move(image), &saved);
        if (err == 0 && !existing)
            added.push_back(saved);
    }
    release();
    if (!added.empty()) {
        selection.insert(selection.end(), added.begin(), added.end());
        records->Link(call.client).selections[table].stamp = records->NextStamp();
    }
    result->error = err;
}

// 142: {s16 table}; the reply is the s32 number of records the link's
// transaction created in the table (0 outside a transaction).
void CountNewRecords(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    TableNumberRequest request;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(DecodeTableNumber(*call.reader, call.length, &request), result)
        || !RecordTableOf(*records, request.table, &table, result))
        return;
    const LinkTransaction& transaction = records->Link(call.client).transaction;
    auto created = transaction.created.find(table);
    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(!transaction.open || created == transaction.created.end() ? 0 : int32_t(created->second.size()));
    SetReply(result, writer);
}

} // namespace

void NoteRequestForReadAhead(ServedRecords& records, int16_t client, int16_t code)
{
    ServedRecords::ReadAhead& ahead = records.readAhead;
    if (ahead.client == 0)
        return;
    // Only the link's selection states (which change nothing) and its next
    // window keep it (armed since its window was answered).
    if (client != ahead.client || (code != req_nbfic && code != req_selTOarray))
        ahead = ServedRecords::ReadAhead();
}

bool MakeSelectionReadAhead(RequestDispatcher& dispatcher)
{
    ServedRecords& records = dispatcher.Records();
    ServedRecords::ReadAhead& ahead = records.readAhead;
    if (ahead.client == 0 || !ahead.armed || ahead.made)
        return false;
    if (!records.Serving() || records.store->SharedLocks() != nullptr || !dispatcher.IsConnected(ahead.client)) {
        ahead = ServedRecords::ReadAhead();
        return false;
    }
    // The request answered as the dispatcher would answer it now, for the
    // link that will send it.
    WireReader reader(ahead.payload.data(), int32_t(ahead.payload.size()), dispatcher.WireOrder() != HostByteOrder());
    const RequestCall call{ ahead.client, req_selTOarray, ahead.payload.data(), int32_t(ahead.payload.size()), &reader };
    records.SetCallingClient(ahead.client);
    DispatchResult result;
    std::vector<uint8_t> next;
    AnswerSelectionToArrays(dispatcher, call, &result, &next);
    if (result.error != 0 || !result.hasReply || !result.trailing.empty() || !result.progress.empty() || result.finish) {
        // The request itself will answer it.
        ahead = ServedRecords::ReadAhead();
        return true;
    }
    ahead.reply = std::move(result.reply);
    ahead.nextPayload = std::move(next);
    ahead.made = true;
    return true;
}

void RegisterArrayRequests(RequestDispatcher& dispatcher)
{
    dispatcher.SetHandler(req_selTOarray, &SelectionToArrays);
    dispatcher.SetHandler(req_arrayTOsel, &ArraysToSelection);
    dispatcher.SetHandler(req_getnbnewrec, &CountNewRecords);
}
