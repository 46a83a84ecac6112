// The server side of queries and sorts: the query block of requests 35
// (the table's records) and 97 (within the link's selection) selects the
// records its criterion lines accept, and the same block with sort lines
// (request 36) orders the link's selection. Each answers with the s32
// maximum of the progress exchange that follows its reply; the new
// selection takes effect only when the client lets the exchange run to its
// end. A query then sends its 16-byte trailer: records found, the table's
// record count, the selection size and stamp (s32 each).
//
// Criterion lines (96 bytes): s16 field, s16 table of the field (0: the
// query's table), u8 operator (1 =, 2 #, 3 >, 4 >=, 5 <, 6 <=; sort lines:
// 5 ascending, 3 descending), u8 unused, u8 value type (a field type, 5
// none), u8 unused, 81 bytes of value, 3 unused, u8 conjunction with the
// lines before (1 and, 2 or, 3 except), 3 bytes. A field of another table
// is reached through a many-to-one relation of the query's table. Lines are
// combined from left to right. Alpha and text values compare without regard
// to ASCII case, and "@" in a criterion stands for any run of characters.
#include "server/ServerRecordRequests.h"

#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/RequestHandlerSupport.h"

#include "db/RecordBuffer.h"
#include "net/RequestChannel.h"
#include "structure/FieldTypes.h"
#include "structure/VStructure.h"
#include "structure/VTableDef.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/ExtendedReal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int32_t kLineSize = 96;
constexpr int32_t kExtensionSize = 12;
constexpr int32_t kValueSize = 81;
constexpr uint8_t kNoValue = 5;
constexpr int32_t kMostLines = 1024;

enum Operator : uint8_t {
    kEqual = 1, kNotEqual = 2, kGreater = 3, kGreaterOrEqual = 4, kLess = 5, kLessOrEqual = 6,
};
constexpr uint8_t kSortAscending = 5;
constexpr uint8_t kSortDescending = 3;
enum Conjunction : uint8_t { kAnd = 1, kOr = 2, kExcept = 3 };

// A value to compare: text for alpha and text fields, a number for the
// numeric ones (dates as yyyymmdd).
struct Comparable {
    bool isText = false;
    std::string text;
    double number = 0;
};

struct Line {
    int16_t field = 0;
    int16_t table = 0;
    uint8_t op = 0;
    uint8_t conjunction = 0;
    Comparable value;
};

std::string Folded(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}

// The 81 value bytes of a line as a comparable value of their type.
bool ReadLineValue(uint8_t type, const uint8_t* bytes, bool swap, Comparable* value)
{
    auto s16 = [&](const uint8_t* p) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return int16_t(swap ? uint16_t(v >> 8 | v << 8) : v);
    };
    switch (type) {
    case kFieldAlpha:
    case kFieldText:
        if (bytes[0] > kValueSize - 1)
            return false;
        value->isText = true;
        value->text = Folded(std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]));
        return true;
    case kFieldReal:
        Extended80ToDouble(bytes, &value->number);
        return true;
    case kFieldDate: {
        // Converted between byte orders as one 6-byte unit.
        uint8_t date[6];
        std::memcpy(date, bytes, 6);
        if (swap)
            std::reverse(date, date + 6);
        int16_t parts[3];
        std::memcpy(parts, date, 6);
        value->number = double(parts[2]) * 10000 + double(parts[1]) * 100 + parts[0];
        return true;
    }
    case kFieldBoolean:
    case kFieldInteger:
        value->number = s16(bytes);
        return true;
    case kFieldLongInteger:
    case kFieldTime: {
        uint32_t v;
        std::memcpy(&v, bytes, 4);
        if (swap)
            v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
        value->number = int32_t(v);
        return true;
    }
    case kFieldInteger64: {
        uint8_t v[8];
        std::memcpy(v, bytes, 8);
        if (swap)
            std::reverse(v, v + 8);
        int64_t n;
        std::memcpy(&n, v, 8);
        value->number = double(n);
        return true;
    }
    case kNoValue:
        return true;
    default:
        return false;
    }
}

// A field's value in a record as a comparable value; false for the types
// no criterion compares (picture, subtable, BLOB).
bool FieldComparable(const VTableDef* definition, RecordBuffer* record, int16_t field, Comparable* out)
{
    FieldValue value;
    GetRecordFieldValue(definition, record, field, &value);
    *out = Comparable();
    switch (definition->FieldType(field)) {
    case kFieldAlpha:
        out->isText = true;
        out->text = Folded(std::string(reinterpret_cast<const char*>(value.alpha + 1), value.alpha[0]));
        return true;
    case kFieldText:
        out->isText = true;
        if (value.block != nullptr && *value.block != nullptr && value.blockLength > 0)
            out->text = Folded(std::string(*value.block, size_t(value.blockLength)));
        return true;
    case kFieldReal:
        out->number = value.real;
        return true;
    case kFieldDate:
        out->number = double(value.date[2]) * 10000 + double(value.date[1]) * 100 + value.date[0];
        return true;
    case kFieldBoolean:
    case kFieldInteger:
        out->number = value.word;
        return true;
    case kFieldLongInteger:
    case kFieldTime:
        out->number = value.longValue;
        return true;
    case kFieldInteger64:
        out->number = double(value.integer64);
        return true;
    default:
        return false;
    }
}

// "@" in the pattern matches any run of characters.
bool WildcardMatch(const std::string& text, const std::string& pattern)
{
    size_t t = 0;
    size_t p = 0;
    size_t star = std::string::npos;
    size_t mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] != '@' && pattern[p] == text[t]) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '@') {
            star = p++;
            mark = t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '@')
        ++p;
    return p == pattern.size();
}

// <0, 0, >0.
int Compare(const Comparable& a, const Comparable& b)
{
    if (a.isText || b.isText)
        return a.text.compare(b.text) < 0 ? -1 : a.text == b.text ? 0 : 1;
    return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
}

bool Accepts(uint8_t op, const Comparable& field, const Comparable& criterion)
{
    const bool wildcard = criterion.isText && criterion.text.find('@') != std::string::npos;
    if (wildcard && (op == kEqual || op == kNotEqual))
        return WildcardMatch(field.text, criterion.text) == (op == kEqual);
    const int order = Compare(field, criterion);
    switch (op) {
    case kEqual: return order == 0;
    case kNotEqual: return order != 0;
    case kGreater: return order > 0;
    case kGreaterOrEqual: return order >= 0;
    case kLess: return order < 0;
    case kLessOrEqual: return order <= 0;
    default: return false;
    }
}

// The records of the query's table, read once each, and the records of
// the tables its lines reach through many-to-one relations.
class RecordSource {
public:
    RecordSource(ServedRecords& records, int16_t client, int16_t table)
        : fRecords(records), fClient(client), fTable(table)
    {
    }
    ~RecordSource()
    {
        for (auto& [key, record] : fLoaded)
            ReleaseRecordBuffer(fRecords.structure->TableDef(key.first), record);
    }
    RecordSource(const RecordSource&) = delete;
    RecordSource& operator=(const RecordSource&) = delete;

    // The relating field of the query's table for lines of another table.
    int16_t RelationTo(int16_t other) const
    {
        const VTableDef* definition = fRecords.structure->TableDef(fTable);
        for (int16_t field = 1; field <= definition->CountFields(); ++field) {
            if (definition->FieldType(field) != kFieldSubtable && definition->RelatedTable(field) == other
                && fRecords.structure->TableDef(other)->IsValidField(definition->RelatedField(field)))
                return field;
        }
        return 0;
    }

    // The value of (table, field) for a record of the query's table; false
    // when there is none (no related record, a field no criterion reads).
    int16_t ValueFor(int32_t record, int16_t table, int16_t field, Comparable* value)
    {
        RecordBuffer* buffer = nullptr;
        int16_t err = Load(fTable, record, &buffer);
        if (err != 0)
            return err;
        if (table != fTable) {
            const int16_t relating = RelationTo(table);
            Comparable key;
            FieldComparable(fRecords.structure->TableDef(fTable), buffer, relating, &key);
            err = Related(table, fRecords.structure->TableDef(fTable)->RelatedField(relating), key, &buffer);
            if (err != 0)
                return err;
            if (buffer == nullptr) {
                *value = Comparable();
                value->isText = fRecords.structure->TableDef(table)->FieldType(field) == kFieldAlpha
                    || fRecords.structure->TableDef(table)->FieldType(field) == kFieldText;
                return 0;
            }
        }
        FieldComparable(fRecords.structure->TableDef(table), buffer, field, value);
        return 0;
    }

private:
    int16_t Load(int16_t table, int32_t record, RecordBuffer** out)
    {
        auto found = fLoaded.find({ table, record });
        if (found != fLoaded.end()) {
            *out = found->second;
            return 0;
        }
        std::vector<uint8_t> image;
        int16_t err = LinkRecordImage(fRecords, fClient, table, record, &image);
        if (err != 0)
            return err;
        RecordBuffer* buffer = nullptr;
        int32_t position = 0;
        const VTableDef* definition = fRecords.structure->TableDef(table);
        err = ReadRecordImage(definition, image.data(), int32_t(image.size()), &position, false, &buffer);
        if (err != 0 || buffer == nullptr) {
            ReleaseRecordBuffer(definition, buffer);
            return kStoreErrBadImage;
        }
        fLoaded[{ table, record }] = buffer;
        *out = buffer;
        return 0;
    }

    // The first record of the table whose field holds the key, null when none.
    int16_t Related(int16_t table, int16_t field, const Comparable& key, RecordBuffer** out)
    {
        auto& index = fIndexes[{ table, field }];
        if (!index) {
            index = std::make_unique<std::vector<std::pair<Comparable, int32_t>>>();
            std::vector<int32_t> numbers;
            int16_t err = LinkRecordNumbers(fRecords, fClient, table, &numbers);
            if (err != 0)
                return err;
            for (int32_t number : numbers) {
                RecordBuffer* buffer = nullptr;
                err = Load(table, number, &buffer);
                if (err != 0)
                    return err;
                Comparable value;
                FieldComparable(fRecords.structure->TableDef(table), buffer, field, &value);
                index->emplace_back(value, number);
            }
        }
        *out = nullptr;
        for (const auto& [value, number] : *index) {
            if (Compare(value, key) == 0)
                return Load(table, number, out);
        }
        return 0;
    }

    ServedRecords& fRecords;
    int16_t fClient;
    int16_t fTable;
    std::map<std::pair<int16_t, int32_t>, RecordBuffer*> fLoaded;
    std::map<std::pair<int16_t, int16_t>, std::unique_ptr<std::vector<std::pair<Comparable, int32_t>>>> fIndexes;
};

// Reads the query block: its table and lines. Bad payload or an unknown
// table or field: the error, and false.
bool ReadQueryBlock(ServedRecords& records, const RequestCall& call, bool swap, bool sortLines, int16_t* table,
    std::vector<Line>* lines, DispatchResult* result)
{
    WireReader& reader = *call.reader;
    int16_t count = 0;
    int16_t sentTable = 0;
    if (!PayloadRead(reader.GetS16(&count) && reader.GetS16(&sentTable), result))
        return false;
    const bool extended = count < 0;
    const int32_t n = extended ? -int32_t(count) : count;
    const int32_t expected = n * (kLineSize + (extended ? kExtensionSize : 0));
    if (n < 1 || n > kMostLines || reader.Remaining() != expected) {
        result->error = kServerErrBadPayload;
        return false;
    }
    if (!RecordTableOf(records, sentTable, table, result))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        Line line;
        uint8_t bytes[kLineSize - 4];
        uint8_t type = 0;
        if (!PayloadRead(reader.GetS16(&line.field) && reader.GetS16(&line.table) && reader.GetBytes(bytes, kLineSize - 4),
                result))
            return false;
        line.op = bytes[0];
        type = bytes[2];
        line.conjunction = bytes[88];
        if (line.table == 0)
            line.table = *table;
        const VTableDef* definition = records.structure->IsValidTable(line.table)
            ? records.structure->TableDef(line.table) : nullptr;
        if (definition == nullptr || !definition->IsValidField(line.field)) {
            result->error = kStoreErrNoTable;
            return false;
        }
        const uint8_t fieldType = definition->FieldType(line.field);
        bool good = fieldType != kFieldPicture && fieldType != kFieldSubtable && fieldType != kFieldBlob;
        if (sortLines) {
            good = good && fieldType != kFieldText && (line.op == kSortAscending || line.op == kSortDescending);
        } else {
            good = good && line.op >= kEqual && line.op <= kLessOrEqual
                && (i == 0 || (line.conjunction >= kAnd && line.conjunction <= kExcept))
                && ReadLineValue(type, bytes + 4, swap, &line.value);
            // A criterion of a numeric type against a text field or the other
            // way round cannot compare.
            const bool textField = fieldType == kFieldAlpha || fieldType == kFieldText;
            good = good && (type == kNoValue || line.value.isText == textField);
            line.value.isText = textField;
        }
        if (!good) {
            result->error = kServerErrBadPayload;
            return false;
        }
        lines->push_back(std::move(line));
    }
    // The extension block's entries belong to the query editor; they are
    // taken as they come.
    for (const Line& line : *lines) {
        if (line.table != *table && RecordSource(records, call.client, *table).RelationTo(line.table) == 0) {
            result->error = kStoreErrNoTable;
            return false;
        }
    }
    return true;
}

bool Swaps(const RequestDispatcher& dispatcher)
{
    return dispatcher.WireOrder() != HostByteOrder();
}

void PutS32(std::vector<uint8_t>* bytes, int32_t value, bool swap)
{
    uint32_t v = uint32_t(value);
    if (swap)
        v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    bytes->insert(bytes->end(), p, p + 4);
}

// The progress values a long operation over count records reports.
std::vector<int32_t> ProgressOf(int32_t count)
{
    if (count <= 0)
        return {};
    return count > 1 ? std::vector<int32_t>{ count / 2, count } : std::vector<int32_t>{ count };
}

// 35 and 97: the query block; the reply is the s32 progress maximum (the
// records examined), then the progress exchange and the trailer.
void RunQuery(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    int16_t table = 0;
    std::vector<Line> lines;
    if (records == nullptr || !ReadQueryBlock(*records, call, Swaps(dispatcher), /*sortLines=*/false, &table, &lines, result))
        return;
    std::vector<int32_t> candidates;
    if (call.code == req_searchinsel)
        candidates = records->Link(call.client).selections[table].records;
    else if (Failed(LinkRecordNumbers(*records, call.client, table, &candidates), result))
        return;

    std::vector<int32_t> found;
    {
        RecordSource source(*records, call.client, table);
        for (int32_t record : candidates) {
            bool accepted = false;
            for (size_t i = 0; i < lines.size(); ++i) {
                Comparable value;
                int16_t err = source.ValueFor(record, lines[i].table, lines[i].field, &value);
                if (Failed(err, result))
                    return;
                const bool match = Accepts(lines[i].op, value, lines[i].value);
                if (i == 0)
                    accepted = match;
                else if (lines[i].conjunction == kAnd)
                    accepted = accepted && match;
                else if (lines[i].conjunction == kOr)
                    accepted = accepted || match;
                else
                    accepted = accepted && !match;
            }
            if (accepted)
                found.push_back(record);
        }
    }
    int32_t range = 0;
    if (Failed(records->store->RecordRange(table, &range), result))
        return;

    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(int32_t(candidates.size()));
    SetReply(result, writer);
    result->progress = ProgressOf(int32_t(candidates.size()));
    const int16_t client = call.client;
    const bool swap = Swaps(dispatcher);
    result->finish = [records, client, table, range, swap, found = std::move(found)](bool completed,
                         std::vector<uint8_t>* trailing) {
        LinkRecordState::Selection& selection = records->Link(client).selections[table];
        if (completed) {
            selection.records = found;
            selection.stamp = records->NextStamp();
        }
        PutS32(trailing, completed ? int32_t(found.size()) : 0, swap);
        PutS32(trailing, range, swap);
        PutS32(trailing, int32_t(selection.records.size()), swap);
        PutS32(trailing, selection.stamp, swap);
    };
}

// 36: the block with one sort line per criterion; the link's selection of
// the table is ordered by them (stably, so equal records keep their order).
// The reply is the s32 progress maximum; no trailer follows.
void RunSort(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    int16_t table = 0;
    std::vector<Line> lines;
    if (records == nullptr || !ReadQueryBlock(*records, call, Swaps(dispatcher), /*sortLines=*/true, &table, &lines, result))
        return;
    std::vector<int32_t> selection = records->Link(call.client).selections[table].records;
    std::vector<std::pair<std::vector<Comparable>, int32_t>> keyed;
    {
        RecordSource source(*records, call.client, table);
        for (int32_t record : selection) {
            std::vector<Comparable> keys(lines.size());
            for (size_t i = 0; i < lines.size(); ++i) {
                if (Failed(source.ValueFor(record, lines[i].table, lines[i].field, &keys[i]), result))
                    return;
            }
            keyed.emplace_back(std::move(keys), record);
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        for (size_t i = 0; i < lines.size(); ++i) {
            const int order = Compare(a.first[i], b.first[i]);
            if (order != 0)
                return lines[i].op == kSortAscending ? order < 0 : order > 0;
        }
        return false;
    });
    std::vector<int32_t> sorted;
    for (const auto& entry : keyed)
        sorted.push_back(entry.second);

    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(int32_t(sorted.size()));
    SetReply(result, writer);
    result->progress = ProgressOf(int32_t(sorted.size()));
    const int16_t client = call.client;
    result->finish = [records, client, table, sorted = std::move(sorted)](bool completed, std::vector<uint8_t>*) {
        if (!completed)
            return;
        LinkRecordState::Selection& selection = records->Link(client).selections[table];
        selection.records = sorted;
        selection.stamp = records->NextStamp();
    };
}

} // namespace

void RegisterQueryRequests(RequestDispatcher& dispatcher)
{
    dispatcher.SetHandler(req_search, &RunQuery);
    dispatcher.SetHandler(req_searchinsel, &RunQuery);
    dispatcher.SetHandler(req_sort, &RunSort);
}
