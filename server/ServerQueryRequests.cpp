// The server side of queries and sorts: the query block of requests 35
// (the table's records) and 97 (within the link's selection) selects the
// records its criterion lines accept, and the same block with sort lines
// (request 36) orders the link's selection. Each answers with the s32
// maximum of the progress exchange that follows its reply; the new
// selection takes effect only when the client lets the exchange run to its
// end. A query then sends its 16-byte trailer: records found, the table's
// record count, the selection size and stamp (s32 each). Relating (93)
// and joining (122) make a selection from another table's through the
// relations between them, with the same exchange (a join then sends its
// 12-byte trailer); a query with an array (184) selects the records whose
// field holds one of the array's values, at once; request 129 precedes a
// sort the client makes itself. The link's query settings (150, 151:
// protocol/QueryDestination.h) cut, lock and place what a query finds
// (PlaceQueryResult).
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

#include "protocol/PasswordRequests.h"
#include "protocol/QueryDestination.h"
#include "protocol/QueryRequests.h"
#include "protocol/RecordBuffer.h"
#include "protocol/RequestFrames.h"
#include "protocol/FieldTypes.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/ExtendedReal.h"
#include "framework/util/ValueCell.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <string>

namespace {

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

// The 81 value bytes of a line, in this machine's order, as a comparable
// value of their type.
bool ReadLineValue(uint8_t type, const uint8_t* bytes, Comparable* value)
{
    switch (type) {
    case kFieldAlpha:
    case kFieldText:
        if (bytes[0] > kQueryValueSize - 1)
            return false;
        value->isText = true;
        value->text = Folded(std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]));
        return true;
    case kFieldReal:
        Extended80ToDouble(bytes, &value->number);
        return true;
    case kFieldDate: {
        int16_t parts[3];
        std::memcpy(parts, bytes, 6);
        value->number = double(parts[2]) * 10000 + double(parts[1]) * 100 + parts[0];
        return true;
    }
    case kFieldBoolean:
    case kFieldInteger: {
        int16_t v;
        std::memcpy(&v, bytes, 2);
        value->number = v;
        return true;
    }
    case kFieldLongInteger:
    case kFieldTime: {
        int32_t v;
        std::memcpy(&v, bytes, 4);
        value->number = v;
        return true;
    }
    case kFieldInteger64: {
        int64_t n;
        std::memcpy(&n, bytes, 8);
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

// The order of two keys in a sort: Compare's, but a NaN, which compares
// with nothing, orders before every number and as another NaN, so that the
// order is total (a sort given an order that is not breaks its bounds).
int SortOrder(const Comparable& a, const Comparable& b)
{
    if (!a.isText && !b.isText && (std::isnan(a.number) || std::isnan(b.number)))
        return std::isnan(a.number) == std::isnan(b.number) ? 0 : std::isnan(a.number) ? -1 : 1;
    return Compare(a, b);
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
        ReleaseRecordBuffer(fRecords.structure->TableDef(fTable), fCurrent);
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

    // Makes a record of the query's table, its image read elsewhere (a
    // pass over the table), the one ValueFor reads next.
    int16_t Adopt(int32_t record, const uint8_t* image, int32_t size)
    {
        RecordBuffer* buffer = nullptr;
        int16_t err = Parse(fTable, image, size, &buffer);
        if (err != 0)
            return err;
        ReleaseRecordBuffer(fRecords.structure->TableDef(fTable), fCurrent);
        fCurrent = buffer;
        fCurrentNumber = record;
        return 0;
    }

private:
    int16_t Parse(int16_t table, const uint8_t* image, int32_t size, RecordBuffer** out)
    {
        RecordBuffer* buffer = nullptr;
        int32_t position = 0;
        const VTableDef* definition = fRecords.structure->TableDef(table);
        int16_t err = ReadRecordImage(definition, image, size, &position, false, &buffer);
        if (err != 0 || buffer == nullptr) {
            ReleaseRecordBuffer(definition, buffer);
            return kStoreErrBadImage;
        }
        *out = buffer;
        return 0;
    }

    // The query's table's records are read one at a time (the last one is
    // kept); those of related tables are kept once read.
    int16_t Load(int16_t table, int32_t record, RecordBuffer** out)
    {
        if (table == fTable && fCurrent != nullptr && fCurrentNumber == record) {
            *out = fCurrent;
            return 0;
        }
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
        err = Parse(table, image.data(), int32_t(image.size()), &buffer);
        if (err != 0)
            return err;
        if (table == fTable) {
            ReleaseRecordBuffer(fRecords.structure->TableDef(fTable), fCurrent);
            fCurrent = buffer;
            fCurrentNumber = record;
        } else {
            fLoaded[{ table, record }] = buffer;
        }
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
    RecordBuffer* fCurrent = nullptr;
    int32_t fCurrentNumber = -1;
    std::map<std::pair<int16_t, int32_t>, RecordBuffer*> fLoaded;
    std::map<std::pair<int16_t, int16_t>, std::unique_ptr<std::vector<std::pair<Comparable, int32_t>>>> fIndexes;
};

// --- reading many records ---

// Visits the records numbers[i] (visit(i) reads them through the source).
// Without an open transaction of the link and for a share of the table
// worth it, the table's images are read in one pass over the store, each
// handed to the source before the visits of its positions; the numbers the
// pass did not meet are visited after it, one by one, as are all of them
// otherwise. A nonzero code from visit stops and is returned.
int16_t VisitRecords(ServedRecords& records, int16_t client, int16_t table, const std::vector<int32_t>& numbers,
    RecordSource& source, const std::function<int16_t(size_t)>& visit)
{
    constexpr int32_t kPassShare = 8;   // a pass for at least one record in 8 of the range
    constexpr int16_t kPassDone = 1;
    std::vector<bool> visited(numbers.size(), false);
    int32_t range = 0;
    if (!records.Link(client).transaction.open && !numbers.empty()
        && records.store->RecordRange(table, &range) == 0 && int64_t(numbers.size()) * kPassShare >= range) {
        std::vector<std::pair<int32_t, size_t>> order(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i)
            order[i] = { numbers[i], i };
        std::sort(order.begin(), order.end());
        size_t next = 0;
        int16_t err = records.store->ForEachRecord(table,
            [&](int32_t record, const uint8_t* image, int32_t size) -> int16_t {
                while (next < order.size() && order[next].first < record)
                    ++next;
                if (next == order.size())
                    return kPassDone;
                if (order[next].first != record)
                    return 0;
                int16_t failure = source.Adopt(record, image, size);
                for (; failure == 0 && next < order.size() && order[next].first == record; ++next) {
                    failure = visit(order[next].second);
                    visited[order[next].second] = true;
                }
                return failure;
            });
        if (err != 0 && err != kPassDone)
            return err;
    } else if (!records.Link(client).transaction.open && !numbers.empty()) {
        // A few records: read together, in one request to the store.
        std::unordered_map<int32_t, std::vector<size_t>> at;
        at.reserve(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i)
            at[numbers[i]].push_back(i);
        const int16_t err = records.store->LoadRecords(table, numbers,
            [&](int32_t record, const uint8_t* image, int32_t size) -> int16_t {
                auto positions = at.find(record);
                if (positions == at.end())
                    return 0;
                int16_t failure = source.Adopt(record, image, size);
                for (size_t i : positions->second) {
                    if (failure != 0)
                        break;
                    failure = visit(i);
                    visited[i] = true;
                }
                return failure;
            });
        if (err != 0)
            return err;
    }
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (visited[i])
            continue;
        const int16_t err = visit(i);
        if (err != 0)
            return err;
    }
    return 0;
}

// Reads the query block: its table and lines. Bad payload or an unknown
// table or field: the error, and false.
bool ReadQueryBlock(ServedRecords& records, const RequestCall& call, bool sortLines, int16_t* table,
    std::vector<Line>* lines, DispatchResult* result)
{
    QueryBlockRequest request;
    if (!PayloadRead(DecodeQueryBlock(*call.reader, call.length, &request), result))
        return false;
    const int32_t n = int32_t(request.lines.size());
    if (n < 1 || n > kMostLines) {
        result->error = kServerErrBadPayload;
        return false;
    }
    if (!RecordTableOf(records, request.table, table, result))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        const QueryBlockLine& sent = request.lines[size_t(i)];
        Line line;
        line.field = sent.field;
        line.table = sent.table;
        const uint8_t type = sent.valueType;
        line.op = sent.op;
        line.conjunction = sent.conjunction;
        if (line.table == 0)
            line.table = *table;
        const VTableDef* definition = records.structure->IsValidTable(line.table)
            ? records.structure->TableDef(line.table) : nullptr;
        if (definition == nullptr || !definition->IsValidField(line.field)) {
            result->error = kStoreErrNoTable;
            return false;
        }
        if (!records.CallerMayUseTable(line.table)) {
            result->error = kErrNotAllowed;
            return false;
        }
        const uint8_t fieldType = definition->FieldType(line.field);
        bool good = fieldType != kFieldPicture && fieldType != kFieldSubtable && fieldType != kFieldBlob;
        if (sortLines) {
            good = good && fieldType != kFieldText && (line.op == kSortAscending || line.op == kSortDescending);
        } else {
            good = good && line.op >= kEqual && line.op <= kLessOrEqual
                && (i == 0 || (line.conjunction >= kAnd && line.conjunction <= kExcept))
                && ReadLineValue(type, sent.value, &line.value);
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

// The progress values a long operation over count records reports. Two
// headers even though the work is done before the reply: the dial's
// update at the first is the user's chance to stop, and only the answer
// to a header after it carries that stop here before the outcome is
// applied (the answer to the final one changes nothing).
std::vector<int32_t> ProgressOf(int32_t count)
{
    if (count <= 0)
        return {};
    return count > 1 ? std::vector<int32_t>{ count / 2, count } : std::vector<int32_t>{ count };
}

// The index search a criterion line stands for, false when none: "#",
// and "=" with a wildcard anywhere but at the end, are not searched so.
bool IndexedSearchOf(const Line& line, IndexedSearch* search)
{
    search->text = line.value.text;
    search->number = line.value.number;
    switch (line.op) {
    case kEqual: search->kind = IndexedSearch::kEqual; break;
    case kLess: search->kind = IndexedSearch::kLess; break;
    case kLessOrEqual: search->kind = IndexedSearch::kLessOrEqual; break;
    case kGreater: search->kind = IndexedSearch::kGreater; break;
    case kGreaterOrEqual: search->kind = IndexedSearch::kGreaterOrEqual; break;
    default: return false;
    }
    const size_t wildcard = line.value.isText ? line.value.text.find('@') : std::string::npos;
    if (wildcard != std::string::npos && line.op == kEqual) {
        if (line.value.text.find_first_not_of('@', wildcard) != std::string::npos)
            return false;
        search->kind = IndexedSearch::kBeginsWith;
        search->text.resize(wildcard);
    }
    return true;
}

// The records a query can accept at most, through the indexes of the
// fields of lines every accepted record passes: the lines AND-ed after the
// last OR-ed one, and the first line when none is OR-ed. *narrowed is false
// when no such line is on an indexed field of the query's table (every
// record is then a candidate).
// Whether the lines' indexes answer the query whole: every line AND-ed,
// on an indexed numeric field of the query's table (whose column compares
// as the line does), searched through its index. Then the records found
// are those every line's index matched (*matching), and those with a
// column holding nothing for some line (*unsure) are the only ones whose
// images need reading. False (nothing found) when they do not.
bool IndexAnswers(ServedRecords& records, int16_t table, const std::vector<Line>& lines,
    std::vector<int32_t>* matching, std::vector<int32_t>* unsure, int16_t* err)
{
    *err = 0;
    const VTableDef* definition = records.structure->TableDef(table);
    std::vector<IndexedSearch> searches(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if ((i > 0 && lines[i].conjunction != kAnd) || lines[i].table != table || lines[i].value.isText)
            return false;
        const uint8_t type = definition->FieldType(lines[i].field);
        if (type == kFieldAlpha || type == kFieldText || !IndexedSearchOf(lines[i], &searches[i]))
            return false;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<int32_t> sure;
        std::vector<int32_t> empty;
        *err = records.store->FindIndexedRecordsSplit(table, lines[i].field, searches[i], &sure, &empty);
        if (*err == kStoreErrNoIndex) {
            *err = 0;
            return false;
        }
        if (*err != 0)
            return false;
        if (i == 0) {
            *matching = std::move(sure);
            *unsure = std::move(empty);
            continue;
        }
        // matching: in every line's matching; unsure: in every line's
        // matching or unsure, and in some line's unsure.
        std::vector<int32_t> any;
        std::merge(sure.begin(), sure.end(), empty.begin(), empty.end(), std::back_inserter(any));
        std::vector<int32_t> wereSure;
        std::vector<int32_t> nowUnsure;
        std::set_intersection(matching->begin(), matching->end(), sure.begin(), sure.end(),
            std::back_inserter(wereSure));
        std::set_intersection(matching->begin(), matching->end(), empty.begin(), empty.end(),
            std::back_inserter(nowUnsure));
        std::vector<int32_t> keptUnsure;
        std::set_intersection(unsure->begin(), unsure->end(), any.begin(), any.end(), std::back_inserter(keptUnsure));
        std::vector<int32_t> allUnsure;
        std::set_union(keptUnsure.begin(), keptUnsure.end(), nowUnsure.begin(), nowUnsure.end(),
            std::back_inserter(allUnsure));
        *matching = std::move(wereSure);
        *unsure = std::move(allUnsure);
    }
    return true;
}

int16_t IndexedCandidates(ServedRecords& records, int16_t table, const std::vector<Line>& lines,
    std::vector<int32_t>* candidates, bool* narrowed)
{
    *narrowed = false;
    size_t firstRequired = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].conjunction == kOr)
            firstRequired = i + 1;
    }
    for (size_t i = firstRequired; i < lines.size(); ++i) {
        if ((i > 0 && lines[i].conjunction != kAnd) || lines[i].table != table)
            continue;
        IndexedSearch search;
        if (!IndexedSearchOf(lines[i], &search))
            continue;
        std::vector<int32_t> found;
        const int16_t err = records.store->FindIndexedRecords(table, lines[i].field, search, &found);
        if (err == kStoreErrNoIndex)
            continue;
        if (err != 0)
            return err;
        if (*narrowed) {
            std::vector<int32_t> both;
            std::set_intersection(candidates->begin(), candidates->end(), found.begin(), found.end(),
                std::back_inserter(both));
            *candidates = std::move(both);
        } else {
            *candidates = std::move(found);
            *narrowed = true;
        }
    }
    return 0;
}

// Whether the lines accept the record, combined from left to right.
int16_t Accepted(RecordSource& source, int32_t record, const std::vector<Line>& lines, bool* accepted)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        Comparable value;
        const int16_t err = source.ValueFor(record, lines[i].table, lines[i].field, &value);
        if (err != 0)
            return err;
        const bool match = Accepts(lines[i].op, value, lines[i].value);
        if (i == 0)
            *accepted = match;
        else if (lines[i].conjunction == kAnd)
            *accepted = *accepted && match;
        else if (lines[i].conjunction == kOr)
            *accepted = *accepted || match;
        else
            *accepted = *accepted && !match;
    }
    return 0;
}

// 35 and 97: the query block; the reply is the s32 progress maximum (the
// records examined), then the progress exchange and the trailer. Lines on
// indexed fields narrow the records tested through the store's indexes
// (outside a transaction of the link, whose changes the store does not
// hold yet); every line is still tested on the records left.
void RunQuery(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    int16_t table = 0;
    std::vector<Line> lines;
    if (records == nullptr || !ReadQueryBlock(*records, call, /*sortLines=*/false, &table, &lines, result))
        return;
    StoreReadingGuard reading(records->store);
    std::vector<int32_t> narrowing;
    bool narrowed = false;
    // Where the indexes answer the whole query, only the records they
    // cannot tell about are read.
    std::vector<int32_t> sure;
    bool answered = false;
    if (call.code != req_searchinsel && !records->Link(call.client).transaction.open) {
        int16_t err = 0;
        answered = IndexAnswers(*records, table, lines, &sure, &narrowing, &err);
        if (Failed(err, result))
            return;
        narrowed = answered;
        // Indexes that answered some of the lines but not all leave nothing
        // behind: every candidate is then tested against every line.
        if (!answered) {
            sure.clear();
            narrowing.clear();
        }
    }
    if (!answered && !records->Link(call.client).transaction.open
        && Failed(IndexedCandidates(*records, table, lines, &narrowing, &narrowed), result))
        return;
    std::vector<int32_t> candidates;
    int32_t examined = 0;
    if (call.code == req_searchinsel) {
        candidates = records->Link(call.client).selections[table].records;
        examined = int32_t(candidates.size());
        if (narrowed) {
            candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                 [&](int32_t n) { return !std::binary_search(narrowing.begin(), narrowing.end(), n); }),
                candidates.end());
        }
    } else if (narrowed) {
        if (Failed(records->store->CountRecords(table, &examined), result))
            return;
        candidates = std::move(narrowing);
    } else {
        if (Failed(LinkRecordNumbers(*records, call.client, table, &candidates), result))
            return;
        examined = int32_t(candidates.size());
    }

    std::vector<int32_t> found;
    {
        RecordSource source(*records, call.client, table);
        std::vector<bool> accepted(candidates.size(), false);
        const int16_t err = VisitRecords(*records, call.client, table, candidates, source, [&](size_t i) {
            bool match = false;
            const int16_t failure = Accepted(source, candidates[i], lines, &match);
            accepted[i] = match;
            return failure;
        });
        if (Failed(err, result))
            return;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (accepted[i])
                found.push_back(candidates[i]);
        }
        if (!sure.empty()) {
            std::vector<int32_t> both;
            both.reserve(sure.size() + found.size());
            std::merge(sure.begin(), sure.end(), found.begin(), found.end(), std::back_inserter(both));
            found = std::move(both);
        }
    }
    int32_t range = 0;
    if (Failed(records->store->RecordRange(table, &range), result))
        return;

    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(examined);
    SetReply(result, writer);
    // Answered by the indexes alone the query read no record: there is no
    // work left to show, and the exchange is only its final header.
    if (!(answered && candidates.empty()))
        result->progress = ProgressOf(examined);
    const int16_t client = call.client;
    const bool swap = Swaps(dispatcher);
    result->finish = [records, client, table, range, swap, found = std::move(found)](bool completed,
                         std::vector<uint8_t>* trailing) mutable {
        // The link's limit, destination and lock apply to what was found.
        trailing->reserve(trailing->size() + 16);
        int32_t kept = 0;
        if (completed)
            kept = int32_t(PlaceQueryResult(*records, client, table, std::move(found)).size());
        const LinkRecordState::Selection& selection = records->Link(client).selections[table];
        PutS32(trailing, kept, swap);
        PutS32(trailing, range, swap);
        PutS32(trailing, int32_t(selection.records.size()), swap);
        PutS32(trailing, selection.stamp, swap);
    };
}

// The keys of one sort line for every position of the selection, read
// from the field's column in one pass when the field is of the query's
// table and has one (and no transaction of the link is open); *filled says
// which positions got theirs (a record the pass did not meet has none).
int16_t ColumnKeys(ServedRecords& records, int16_t client, int16_t table, const Line& line,
    const std::vector<int32_t>& selection, Comparable* keys, std::vector<bool>* filled)
{
    const VTableDef* definition = records.structure->TableDef(table);
    int32_t range = 0;
    if (line.table != table || records.Link(client).transaction.open || selection.empty()
        || records.store->RecordRange(table, &range) != 0 || int64_t(selection.size()) * 8 < range)
        return 0;
    std::vector<std::pair<int32_t, size_t>> order(selection.size());
    for (size_t i = 0; i < selection.size(); ++i)
        order[i] = { selection[i], i };
    // A selection of every record is in ascending order already.
    if (!std::is_sorted(order.begin(), order.end()))
        std::sort(order.begin(), order.end());
    const bool text = definition->FieldType(line.field) == kFieldAlpha;
    size_t next = 0;
    constexpr int16_t kPassDone = 1;
    const int16_t err = records.store->ForEachFieldValue(table, line.field,
        [&](int32_t record, const StoredFieldValue& stored) -> int16_t {
            while (next < order.size() && order[next].first < record)
                ++next;
            if (next == order.size())
                return kPassDone;
            if (order[next].first != record)
                return 0;
            Comparable key;
            if (stored.image != nullptr) {
                RecordBuffer* buffer = nullptr;
                int32_t position = 0;
                if (ReadRecordImage(definition, stored.image, stored.imageSize, &position, false, &buffer) != 0
                    || buffer == nullptr) {
                    ReleaseRecordBuffer(definition, buffer);
                    return kStoreErrBadImage;
                }
                FieldComparable(definition, buffer, line.field, &key);
                ReleaseRecordBuffer(definition, buffer);
            } else if (text) {
                key.isText = true;
                key.text = Folded(std::string(reinterpret_cast<const char*>(stored.text), size_t(stored.textSize)));
            } else {
                key.number = stored.number;
            }
            for (; next < order.size() && order[next].first == record; ++next) {
                keys[order[next].second] = key;
                (*filled)[order[next].second] = true;
            }
            return 0;
        });
    // A field without a column is read from the images.
    if (err == kStoreErrNoTable)
        return 0;
    return err == kPassDone ? 0 : err;
}

// The keys of every sort line for every position of the selection, read
// from the fields' columns in one pass (keys and *filled as ColumnKeys
// fills them, line after line), when there are several lines, all of the
// query's table, the store reads several columns at once and no
// transaction of the link is open; *done says whether the pass was made
// (else each line is read as ColumnKeys reads it).
int16_t ColumnKeysTogether(ServedRecords& records, int16_t client, int16_t table, const std::vector<Line>& lines,
    const std::vector<int32_t>& selection, Comparable* keys, std::vector<bool>* filled, bool* done)
{
    *done = false;
    const VTableDef* definition = records.structure->TableDef(table);
    int32_t range = 0;
    if (lines.size() < 2 || records.Link(client).transaction.open || selection.empty()
        || records.store->RecordRange(table, &range) != 0 || int64_t(selection.size()) * 8 < range)
        return 0;
    std::vector<int16_t> fields;
    std::vector<bool> text;
    for (const Line& line : lines) {
        if (line.table != table)
            return 0;
        fields.push_back(line.field);
        text.push_back(definition->FieldType(line.field) == kFieldAlpha);
    }
    std::vector<std::pair<int32_t, size_t>> order(selection.size());
    for (size_t i = 0; i < selection.size(); ++i)
        order[i] = { selection[i], i };
    // A selection of every record is in ascending order already.
    if (!std::is_sorted(order.begin(), order.end()))
        std::sort(order.begin(), order.end());
    const size_t count = selection.size();
    size_t next = 0;
    constexpr int16_t kPassDone = 1;
    const int16_t err = records.store->ForEachFieldValues(table, fields,
        [&](int32_t record, const StoredFieldValue* values) -> int16_t {
            while (next < order.size() && order[next].first < record)
                ++next;
            if (next == order.size())
                return kPassDone;
            if (order[next].first != record)
                return 0;
            const size_t first = next;
            for (size_t l = 0; l < lines.size(); ++l) {
                const StoredFieldValue& stored = values[l];
                Comparable& key = keys[l * count + order[first].second];
                key = Comparable();
                if (stored.image != nullptr) {
                    RecordBuffer* buffer = nullptr;
                    int32_t position = 0;
                    if (ReadRecordImage(definition, stored.image, stored.imageSize, &position, false, &buffer) != 0
                        || buffer == nullptr) {
                        ReleaseRecordBuffer(definition, buffer);
                        return kStoreErrBadImage;
                    }
                    FieldComparable(definition, buffer, lines[l].field, &key);
                    ReleaseRecordBuffer(definition, buffer);
                } else if (text[l]) {
                    key.isText = true;
                    key.text.assign(reinterpret_cast<const char*>(stored.text), size_t(stored.textSize));
                    for (char& c : key.text)
                        if (c >= 'a' && c <= 'z')
                            c = char(c - 'a' + 'A');   // as Folded
                } else {
                    key.number = stored.number;
                }
                (*filled)[l * count + order[first].second] = true;
                // A record twice in the selection gets its key at each place.
                for (size_t again = first + 1; again < order.size() && order[again].first == record; ++again) {
                    keys[l * count + order[again].second] = key;
                    (*filled)[l * count + order[again].second] = true;
                }
            }
            while (next < order.size() && order[next].first == record)
                ++next;
            return 0;
        });
    if (err == kStoreErrNoTable)
        return 0;   // the store reads the columns one by one
    *done = true;
    return err == kPassDone ? 0 : err;
}

// The order of a sort by one number (the common sort by one numeric field):
// each key beside its position, sorted in place, which reads the keys one
// after the other instead of through the positions. Equal keys keep their
// order (the position breaks the tie), as the general sort's stable order
// does. False, with sorted untouched, for any other sort or a key that is
// not a number (text, or NaN, which orders with nothing).
bool SortByOneNumber(const std::vector<Line>& lines, const std::vector<Comparable>& keys,
    const std::vector<int32_t>& selection, std::vector<int32_t>* sorted)
{
    if (lines.size() != 1)
        return false;
    struct Keyed {
        double key;
        int32_t position;
    };
    std::vector<Keyed> keyed(selection.size());
    for (size_t i = 0; i < selection.size(); ++i) {
        if (keys[i].isText || std::isnan(keys[i].number))
            return false;
        keyed[i] = {keys[i].number, int32_t(i)};
    }
    const bool ascending = lines[0].op == kSortAscending;
    std::sort(keyed.begin(), keyed.end(), [ascending](const Keyed& a, const Keyed& b) {
        if (a.key != b.key)
            return ascending ? a.key < b.key : a.key > b.key;
        return a.position < b.position;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        (*sorted)[i] = selection[size_t(keyed[i].position)];
    return true;
}

// A sort key as bits whose unsigned order is the order of the numbers
// (ascending, or descending when not up); equal numbers, -0 and 0
// among them, get equal bits. Not for NaN.
uint64_t OrderedBits(double number, bool up)
{
    if (number == 0)
        number = 0;   // -0 sorts as 0
    uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t(1) << 63);
    return up ? bits : ~bits;
}

struct KeyedPosition {
    uint64_t key;
    int32_t position;
};

// Sorts by key, stably (positions given in ascending order stay so among
// equal keys): a least-significant-byte-first radix sort, which skips the
// bytes every key shares (the high bytes of numbers of like size).
void SortKeyedPositions(std::vector<KeyedPosition>* keyed)
{
    const size_t count = keyed->size();
    if (count < 2)
        return;
    // The counts of every byte at once, on the stack: one pass over the
    // keys, no allocation but the other half of the buffer.
    std::array<std::array<uint32_t, 256>, 8> counts{};
    for (const KeyedPosition& k : *keyed) {
        const uint64_t key = k.key;
        for (size_t b = 0; b < 8; ++b)
            ++counts[b][(key >> (8 * b)) & 0xff];
    }
    std::vector<KeyedPosition> other(count);
    std::vector<KeyedPosition>* from = keyed;
    std::vector<KeyedPosition>* to = &other;
    for (int b = 0; b < 8; ++b) {
        std::array<uint32_t, 256>& bytes = counts[size_t(b)];
        if (bytes[((*from)[0].key >> (8 * b)) & 0xff] == count)
            continue;   // every key has this byte
        uint32_t at = 0;
        for (uint32_t& n : bytes) {
            const uint32_t here = n;
            n = at;
            at += here;
        }
        for (const KeyedPosition& k : *from)
            (*to)[bytes[(k.key >> (8 * b)) & 0xff]++] = k;
        std::swap(from, to);
    }
    if (from != keyed)
        *keyed = std::move(*from);
}

// The order of a sort by several lines whose keys take few values each (a
// report's groups: regions, then customers): each key is replaced by its
// rank among its line's distinct keys (reversed for a descending line),
// the ranks of a position are packed into one 64-bit key, the first line's
// highest, and the keys are sorted by SortKeyedPositions, stably, as the
// general sort orders them. False, with sorted untouched, for one line, a
// line whose keys are not all texts or all numbers, a NaN, or ranks that do
// not fit in 64 bits: the general sort answers.
bool SortByRanks(const std::vector<Line>& lines, const std::vector<Comparable>& keys,
    const std::vector<int32_t>& selection, std::vector<int32_t>* sorted)
{
    const size_t count = selection.size();
    if (lines.size() < 2 || count < 2)
        return false;
    std::vector<KeyedPosition> keyed(count);
    for (size_t i = 0; i < count; ++i)
        keyed[i] = { 0, int32_t(i) };
    int32_t usedBits = 0;
    std::vector<uint32_t> ranks(count);
    for (size_t l = 0; l < lines.size(); ++l) {
        const Comparable* line = keys.data() + l * count;
        const bool text = line[0].isText;
        // Each position's index among the distinct keys in order of first
        // meeting; sorted input repeats its keys, met first by the last one.
        std::vector<size_t> firsts;   // the position of each distinct key's first meeting
        std::unordered_map<std::string, uint32_t> texts;
        std::unordered_map<uint64_t, uint32_t> numbers;
        for (size_t p = 0; p < count; ++p) {
            const Comparable& key = line[p];
            if (key.isText != text || (!text && std::isnan(key.number)))
                return false;
            if (p > 0 && Compare(key, line[p - 1]) == 0) {
                ranks[p] = ranks[p - 1];
                continue;
            }
            const uint32_t next = uint32_t(firsts.size());
            uint32_t index = 0;
            if (text) {
                index = texts.try_emplace(key.text, next).first->second;
            } else {
                index = numbers.try_emplace(OrderedBits(key.number, true), next).first->second;
            }
            if (index == next)
                firsts.push_back(p);
            ranks[p] = index;
        }
        // The distinct keys in the line's order, and each one's rank.
        std::vector<uint32_t> order(firsts.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return Compare(line[firsts[a]], line[firsts[b]]) < 0; });
        const bool up = lines[l].op == kSortAscending;
        std::vector<uint32_t> rankOf(order.size());
        for (size_t r = 0; r < order.size(); ++r)
            rankOf[order[r]] = uint32_t(up ? r : order.size() - 1 - r);
        int32_t bits = 0;
        while (bits < 32 && (uint64_t(1) << bits) < order.size())
            ++bits;
        usedBits += bits;
        if (usedBits > 64)
            return false;
        for (size_t p = 0; p < count; ++p)
            keyed[p].key = bits == 0 ? keyed[p].key : (keyed[p].key << bits) | rankOf[ranks[p]];
    }
    SortKeyedPositions(&keyed);
    for (size_t i = 0; i < count; ++i)
        (*sorted)[i] = selection[size_t(keyed[i].position)];
    return true;
}

// The order of a sort by one numeric field of the query's table read from
// its column (the common sort): the keys go straight beside their
// positions in the column's one pass, without the general keys, and are
// sorted as SortByOneNumber sorts them. A selection in ascending record
// order (the whole table's, as a search leaves it) is met as the pass
// goes, without being ordered first. False, with sorted and *err
// untouched, when the general way must answer: another kind of sort, a
// record whose column holds nothing or a key that is NaN, a record the
// pass did not meet; *err set and true when the pass failed.
bool SortByNumberColumn(ServedRecords& records, int16_t client, int16_t table, const std::vector<Line>& lines,
    const std::vector<int32_t>& selection, std::vector<int32_t>* sorted, int16_t* err)
{
    if (lines.size() != 1)
        return false;
    const Line& line = lines[0];
    const VTableDef* definition = records.structure->TableDef(table);
    int32_t range = 0;
    if (line.table != table || definition == nullptr || !definition->IsValidField(line.field)
        || definition->FieldType(line.field) == kFieldAlpha || records.Link(client).transaction.open
        || selection.empty() || records.store->RecordRange(table, &range) != 0
        || int64_t(selection.size()) * 8 < range)
        return false;
    const bool ascending = std::adjacent_find(selection.begin(), selection.end(), std::greater_equal<int32_t>())
        == selection.end();
    std::vector<std::pair<int32_t, int32_t>> order;   // (record, position) by record, unless ascending
    if (!ascending) {
        order.resize(selection.size());
        for (size_t i = 0; i < selection.size(); ++i)
            order[i] = { selection[i], int32_t(i) };
        std::sort(order.begin(), order.end());
    }
    const size_t count = selection.size();
    auto recordAt = [&](size_t i) { return ascending ? selection[i] : order[i].first; };
    auto positionAt = [&](size_t i) { return ascending ? int32_t(i) : order[i].second; };
    // Each position's key, as bits whose unsigned order is the sort's.
    const bool up = lines[0].op == kSortAscending;
    std::vector<KeyedPosition> keyed(count);
    size_t met = 0;
    size_t next = 0;
    constexpr int16_t kPassDone = 1;
    constexpr int16_t kPassGeneral = 2;
    const int16_t pass = records.store->ForEachFieldValue(table, line.field,
        [&](int32_t record, const StoredFieldValue& stored) -> int16_t {
            while (next < count && recordAt(next) < record)
                ++next;
            if (next == count)
                return kPassDone;
            if (recordAt(next) != record)
                return 0;
            if (stored.image != nullptr || std::isnan(stored.number))
                return kPassGeneral;
            const uint64_t bits = OrderedBits(stored.number, up);
            for (; next < count && recordAt(next) == record; ++next, ++met)
                keyed[size_t(positionAt(next))] = { bits, positionAt(next) };
            return 0;
        });
    if (pass == kPassGeneral || pass == kStoreErrNoTable || met != count)
        return false;
    if (pass != 0 && pass != kPassDone) {
        *err = pass;
        return true;
    }
    SortKeyedPositions(&keyed);
    sorted->resize(count);
    for (size_t i = 0; i < count; ++i)
        (*sorted)[i] = selection[size_t(keyed[i].position)];
    return true;
}

// The sort's reply, the s32 progress maximum; the link's selection of the
// table takes the order once the exchange completes.
void ReplySorted(RequestDispatcher& dispatcher, const RequestCall& call, ServedRecords* records, int16_t table,
    std::vector<int32_t> sorted, DispatchResult* result)
{
    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(int32_t(sorted.size()));
    SetReply(result, writer);
    result->progress = ProgressOf(int32_t(sorted.size()));
    const int16_t client = call.client;
    // The order moves into the selection: the exchange completes once.
    result->finish = [records, client, table, sorted = std::move(sorted)](
                         bool completed, std::vector<uint8_t>*) mutable {
        if (!completed)
            return;
        LinkRecordState::Selection& selection = records->Link(client).selections[table];
        selection.records = std::move(sorted);
        selection.stamp = records->NextStamp();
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
    if (records == nullptr || !ReadQueryBlock(*records, call, /*sortLines=*/true, &table, &lines, result))
        return;
    StoreReadingGuard reading(records->store);
    // Read in place: nothing the sort runs changes the link's selections
    // (the order replaces the selection only once the exchange completes).
    const std::vector<int32_t>& selection = records->Link(call.client).selections[table].records;
    const size_t count = selection.size();
    std::vector<int32_t> sorted;
    int16_t passErr = 0;
    if (SortByNumberColumn(*records, call.client, table, lines, selection, &sorted, &passErr)) {
        if (Failed(passErr, result))
            return;
        ReplySorted(dispatcher, call, records, table, std::move(sorted), result);
        return;
    }
    sorted.resize(count);
    // keys[line * count + position]
    std::vector<Comparable> keys(lines.size() * count);
    {
        RecordSource source(*records, call.client, table);
        std::vector<bool> filled(lines.size() * count, false);
        std::vector<size_t> rest;   // the lines whose keys come from the records
        bool together = false;
        if (Failed(ColumnKeysTogether(*records, call.client, table, lines, selection, keys.data(), &filled,
                       &together),
                result))
            return;
        for (size_t i = 0; i < lines.size() && together; ++i)
            if (std::find(filled.begin() + std::ptrdiff_t(i * count), filled.begin() + std::ptrdiff_t((i + 1) * count),
                    false)
                != filled.begin() + std::ptrdiff_t((i + 1) * count))
                rest.push_back(i);
        for (size_t i = 0; i < lines.size() && !together; ++i) {
            std::vector<bool> lineFilled(count, false);
            if (Failed(ColumnKeys(*records, call.client, table, lines[i], selection, keys.data() + i * count,
                           &lineFilled),
                    result))
                return;
            std::copy(lineFilled.begin(), lineFilled.end(), filled.begin() + std::ptrdiff_t(i * count));
            if (std::find(lineFilled.begin(), lineFilled.end(), false) != lineFilled.end())
                rest.push_back(i);
        }
        const int16_t err = rest.empty() ? 0 : VisitRecords(*records, call.client, table, selection, source,
            [&](size_t position) -> int16_t {
                for (size_t i : rest) {
                    if (filled[i * count + position])
                        continue;
                    const int16_t failure
                        = source.ValueFor(selection[position], lines[i].table, lines[i].field, &keys[i * count + position]);
                    if (failure != 0)
                        return failure;
                }
                return 0;
            });
        if (Failed(err, result))
            return;
    }
    if (!SortByOneNumber(lines, keys, selection, &sorted) && !SortByRanks(lines, keys, selection, &sorted)) {
        std::vector<int32_t> positions(count);
        std::iota(positions.begin(), positions.end(), 0);
        std::stable_sort(positions.begin(), positions.end(), [&](int32_t a, int32_t b) {
            for (size_t i = 0; i < lines.size(); ++i) {
                const int order = SortOrder(keys[i * count + size_t(a)], keys[i * count + size_t(b)]);
                if (order != 0)
                    return lines[i].op == kSortAscending ? order < 0 : order > 0;
            }
            return false;
        });
        for (size_t i = 0; i < count; ++i)
            sorted[i] = selection[size_t(positions[i])];
    }
    ReplySorted(dispatcher, call, records, table, std::move(sorted), result);
}

// --- selections through relations ---

constexpr int32_t kMostArrayElements = 1000000;

// A many-to-one relation: (manyTable, manyField) holds a key of
// (oneTable, oneField).
struct Relation {
    int16_t manyTable = 0;
    int16_t manyField = 0;
    int16_t oneTable = 0;
    int16_t oneField = 0;
};

bool RelationOf(const VStructure& structure, int16_t table, int16_t field, Relation* out)
{
    const VTableDef* definition = structure.IsValidTable(table) ? structure.TableDef(table) : nullptr;
    if (definition == nullptr || !definition->IsValidField(field) || definition->FieldType(field) == kFieldSubtable)
        return false;
    const int16_t related = definition->RelatedTable(field);
    const int16_t relatedField = definition->RelatedField(field);
    if (related <= 0 || !structure.IsValidTable(related) || !structure.TableDef(related)->IsValidField(relatedField))
        return false;
    *out = Relation{ table, field, related, relatedField };
    return true;
}

// Every relation of a field of a with b or of a field of b with a.
std::vector<Relation> RelationsBetween(const VStructure& structure, int16_t a, int16_t b)
{
    std::vector<Relation> found;
    for (int16_t table : { a, b }) {
        const int16_t other = table == a ? b : a;
        const VTableDef* definition = structure.TableDef(table);
        for (int16_t field = 1; definition != nullptr && field <= definition->CountFields(); ++field) {
            Relation relation;
            if (RelationOf(structure, table, field, &relation) && relation.oneTable == other)
                found.push_back(relation);
        }
    }
    return found;
}

bool Before(const Comparable& a, const Comparable& b)
{
    return SortOrder(a, b) < 0;
}

// The values of a field in the given records of its table, sorted.
int16_t KeysOf(ServedRecords& records, int16_t client, int16_t table, int16_t field,
    const std::vector<int32_t>& numbers, std::vector<Comparable>* keys)
{
    RecordSource source(records, client, table);
    std::vector<Comparable> values(numbers.size());
    std::vector<bool> present(numbers.size(), false);
    const int16_t err = VisitRecords(records, client, table, numbers, source, [&](size_t i) -> int16_t {
        const int16_t failure = source.ValueFor(numbers[i], table, field, &values[i]);
        if (failure == kStoreErrNoRecord)
            return 0;
        present[i] = failure == 0;
        return failure;
    });
    if (err != 0)
        return err;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (present[i])
            keys->push_back(std::move(values[i]));
    }
    std::sort(keys->begin(), keys->end(), Before);
    return 0;
}

// The records of the table (ascending) whose field holds one of the sorted
// keys; *examined counts the records looked at.
int16_t RecordsWithKeys(ServedRecords& records, int16_t client, int16_t table, int16_t field,
    const std::vector<Comparable>& keys, std::vector<int32_t>* found, int32_t* examined)
{
    std::vector<int32_t> numbers;
    int16_t err = LinkRecordNumbers(records, client, table, &numbers);
    if (err != 0)
        return err;
    *examined += int32_t(numbers.size());
    if (keys.empty())
        return 0;
    RecordSource source(records, client, table);
    std::vector<bool> match(numbers.size(), false);
    err = VisitRecords(records, client, table, numbers, source, [&](size_t i) -> int16_t {
        Comparable value;
        const int16_t failure = source.ValueFor(numbers[i], table, field, &value);
        match[i] = failure == 0 && std::binary_search(keys.begin(), keys.end(), value, Before);
        return failure;
    });
    if (err != 0)
        return err;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (match[i])
            found->push_back(numbers[i]);
    }
    return 0;
}

// Hands the new selection to the progress exchange: it replaces the link's
// selection of the table only when the client let the exchange run to its
// end; withTrailer adds {s32 selection size, s32 record range, s32 stamp}
// after a completed exchange.
void FinishWithSelection(RequestDispatcher& dispatcher, ServedRecords* records, int16_t client, int16_t table,
    std::vector<int32_t>&& found, int32_t examined, bool withTrailer, DispatchResult* result)
{
    int32_t range = 0;
    if (withTrailer && Failed(records->store->RecordRange(table, &range), result))
        return;
    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(examined);
    SetReply(result, writer);
    result->progress = ProgressOf(examined);
    const bool swap = Swaps(dispatcher);
    result->finish = [records, client, table, range, swap, withTrailer, found = std::move(found)](bool completed,
                         std::vector<uint8_t>* trailing) {
        if (!completed)
            return;
        LinkRecordState::Selection& selection = records->Link(client).selections[table];
        selection.records = found;
        selection.stamp = records->NextStamp();
        if (withTrailer) {
            PutS32(trailing, int32_t(selection.records.size()), swap);
            PutS32(trailing, range, swap);
            PutS32(trailing, selection.stamp, swap);
        }
    };
}

// 93: {u8 mode 3, u8, s16 field, s16 table, s16 0, 32 bytes}. The table's
// selection becomes the records related to another table's selection: when
// the field holds a key of another table (relate many), those whose field
// holds a key of that table's selection; when a field of another table holds
// keys of this field (relate one), those whose field is the key of a record
// in that table's selection. The reply is the progress maximum; no trailer.
void RelateSelection(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    RelateSelectionRequest request;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(DecodeRelateSelection(*call.reader, call.length, &request), result)
        || !RecordTableOf(*records, request.table, &table, result))
        return;
    const int16_t field = request.field;
    if (request.mode != kRelateSelectionMode) {
        result->error = kServerErrBadPayload;
        return;
    }
    const VStructure& structure = *records->structure;
    Relation relation;
    int16_t sourceTable = 0;
    int16_t sourceField = 0;
    if (RelationOf(structure, table, field, &relation)) {
        sourceTable = relation.oneTable;
        sourceField = relation.oneField;
    } else {
        for (int16_t other = 1; other <= structure.CountTables() && sourceTable == 0; ++other) {
            for (const Relation& candidate : RelationsBetween(structure, other, table)) {
                if (candidate.manyTable == other && candidate.oneField == field) {
                    sourceTable = other;
                    sourceField = candidate.manyField;
                    break;
                }
            }
        }
    }
    if (sourceTable == 0) {
        result->error = kServerErrNoRelation;
        return;
    }
    if (!records->CallerMayUseTable(sourceTable)) {
        result->error = kErrNotAllowed;
        return;
    }
    std::vector<Comparable> keys;
    std::vector<int32_t> found;
    int32_t examined = 0;
    StoreReadingGuard reading(records->store);
    if (Failed(KeysOf(*records, call.client, sourceTable, sourceField,
                   records->Link(call.client).selections[sourceTable].records, &keys),
            result)
        || Failed(RecordsWithKeys(*records, call.client, table, field, keys, &found, &examined), result))
        return;
    FinishWithSelection(dispatcher, records, call.client, table, std::move(found), examined, /*withTrailer=*/false,
        result);
}

// The tables from source to target, each next to the one before through a
// relation (shortest first); empty when none leads there.
std::vector<int16_t> TablePath(const VStructure& structure, int16_t source, int16_t target)
{
    std::map<int16_t, int16_t> cameFrom{ { source, 0 } };
    std::vector<int16_t> frontier{ source };
    while (!frontier.empty() && cameFrom.count(target) == 0) {
        std::vector<int16_t> next;
        for (int16_t table : frontier) {
            for (int16_t other = 1; other <= structure.CountTables(); ++other) {
                if (cameFrom.count(other) == 0 && !RelationsBetween(structure, table, other).empty()) {
                    cameFrom[other] = table;
                    next.push_back(other);
                }
            }
        }
        frontier = std::move(next);
    }
    std::vector<int16_t> path;
    if (source == target || cameFrom.count(target) == 0)
        return path;
    for (int16_t table = target; table != 0; table = cameFrom[table])
        path.insert(path.begin(), table);
    return path;
}

// 122: {s16 source table, s16 target table}. The target's selection
// becomes the records related to the source's selection, through the
// relations of the shortest chain of tables between them. After a
// completed exchange the trailer {selection size, record range, stamp}.
void JoinSelection(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    JoinSelectionRequest request;
    int16_t source = 0;
    int16_t target = 0;
    if (records == nullptr || !PayloadRead(DecodeJoinSelection(*call.reader, call.length, &request), result)
        || !RecordTableOf(*records, request.sourceTable, &source, result)
        || !RecordTableOf(*records, request.targetTable, &target, result))
        return;
    const VStructure& structure = *records->structure;
    const std::vector<int16_t> path = TablePath(structure, source, target);
    if (path.empty()) {
        result->error = kServerErrNoRelation;
        return;
    }
    for (int16_t step : path) {
        if (!records->CallerMayUseTable(step)) {
            result->error = kErrNotAllowed;
            return;
        }
    }
    std::vector<int32_t> current = records->Link(call.client).selections[source].records;
    StoreReadingGuard reading(records->store);
    int32_t examined = 0;
    for (size_t step = 1; step < path.size(); ++step) {
        const int16_t from = path[step - 1];
        const int16_t to = path[step];
        const Relation relation = RelationsBetween(structure, from, to).front();
        const bool fromMany = relation.manyTable == from;
        std::vector<Comparable> keys;
        std::vector<int32_t> next;
        if (Failed(KeysOf(*records, call.client, from, fromMany ? relation.manyField : relation.oneField, current,
                       &keys),
                result)
            || Failed(RecordsWithKeys(*records, call.client, to, fromMany ? relation.oneField : relation.manyField,
                          keys, &next, &examined),
                result))
            return;
        current = std::move(next);
    }
    FinishWithSelection(dispatcher, records, call.client, target, std::move(current), examined, /*withTrailer=*/true,
        result);
}

// The keys of request 184 (a typed value; of an array, elements 1 to the
// last) as keys of the field's kind; false for a kind no field holds or
// keys of the other kind (text against numbers).
bool KeysOfValue(const CallValue& value, bool textField, std::vector<Comparable>* keys)
{
    const uint8_t type = value.type;
    const TransferArray& array = value.array;
    const bool isArray = IsTransferArrayType(type);
    if (isArray && (array.highest > kMostArrayElements || (type == kCellStringArray && array.elementSize < 1)))
        return false;
    for (int32_t i = isArray ? 1 : 0; i <= (isArray ? array.highest : 0); ++i) {
        const auto at = size_t(i);
        Comparable key;
        switch (type) {
        case kCellReal: key.number = value.real; break;
        case kCellRealArray: key.number = array.reals[at]; break;
        case kCellLongint:
        case kCellTime: key.number = value.number; break;
        case kCellIntegerArray:
        case kCellLongintArray: key.number = array.numbers[at]; break;
        case kCellBoolean: key.number = value.number != 0 ? 1 : 0; break;
        case kCellBooleanArray: key.number = (array.raw[at / 8] >> (i & 7)) & 1; break;
        case kCellDate:
        case kCellDateArray: {
            const std::array<int16_t, 3>& date = type == kCellDate ? value.date : array.dates[at];
            key.number = double(date[2]) * 10000 + double(date[1]) * 100 + date[0];
            break;
        }
        case kCellText:
        case kCellTextArray: {
            const std::vector<uint8_t>& text = type == kCellText ? value.bytes : array.blocks[at];
            key.isText = true;
            key.text = Folded(std::string(text.begin(), text.end()));
            break;
        }
        case kCellStringArray: {
            const uint8_t* p = array.raw.data() + at * size_t(array.elementSize);
            key.isText = true;
            key.text = Folded(std::string(reinterpret_cast<const char*>(p + 1),
                std::min<size_t>(p[0], size_t(array.elementSize - 1))));
            break;
        }
        default:
            return false;
        }
        if (key.isText != textField)
            return false;
        keys->push_back(std::move(key));
    }
    return true;
}

// 184: the 16 bytes of a field reference (a flag byte, s16 field, s16
// table, s16 depth, the path; reversed as a whole by a client of the other
// byte order), then a typed value or array. The selection of the field's
// table becomes the records whose field holds one of the values; the
// reply is their count.
void QueryWithArray(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    QueryWithArrayRequest request;
    if (records == nullptr || !PayloadRead(DecodeQueryWithArray(*call.reader, call.length, &request), result))
        return;
    const int16_t field = request.Field();
    int16_t table = 0;
    if (!RecordTableOf(*records, request.Table(), &table, result))
        return;
    const VTableDef* definition = records->structure->TableDef(table);
    if (!definition->IsValidField(field)) {
        result->error = kStoreErrNoTable;
        return;
    }
    const uint8_t fieldType = definition->FieldType(field);
    std::vector<Comparable> keys;
    if (fieldType == kFieldPicture || fieldType == kFieldSubtable || fieldType == kFieldBlob
        || !KeysOfValue(request.keys, fieldType == kFieldAlpha || fieldType == kFieldText, &keys)) {
        result->error = kServerErrBadPayload;
        return;
    }
    std::sort(keys.begin(), keys.end(), Before);
    std::vector<int32_t> found;
    int32_t examined = 0;
    StoreReadingGuard reading(records->store);
    if (Failed(RecordsWithKeys(*records, call.client, table, field, keys, &found, &examined), result))
        return;
    const std::vector<int32_t> kept = PlaceQueryResult(*records, call.client, table, std::move(found));
    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(int32_t(kept.size()));
    SetReply(result, writer);
}

// 150: {s32 limit}; the link's queries keep at most that many records (0
// or less: all). No reply.
void SetQueryLimit(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    SearchLimitRequest request;
    if (records == nullptr || !PayloadRead(DecodeSearchLimit(*call.reader, call.length, &request), result))
        return;
    records->Link(call.client).queryLimit = request.limit > 0 ? request.limit : 0;
}

// 151: the destination block (protocol/QueryDestination.h), with or
// without the lock number. A kind outside 0..3 or a name longer than 80
// characters is refused and the settings stay. No reply.
void SetQueryDestination(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    if (records == nullptr)
        return;
    SearchDestinationRequest request;
    if (!PayloadRead(DecodeSearchDestination(*call.reader, call.length, &request), result))
        return;
    const int16_t kind = request.kind;
    const uint8_t* name = request.name;
    if (kind < kDestinationSelection || kind > kDestinationVariable || name[0] > kQueryDestinationMaxName
        || ((kind == kDestinationSet || kind == kDestinationNamedSelection) && name[0] == 0)) {
        result->error = kServerErrBadPayload;
        return;
    }
    LinkRecordState& link = records->Link(call.client);
    link.queryDestination = kind;
    link.queryDestinationName.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    if (request.withLockNumber)
        link.queryLockNumber = request.lockWord != 0 ? request.lockNumber : 0;
}

// 129: {s16 table}, before the client orders the table's selection itself
// (it then puts each record number at its position with request 6). The
// selection is kept as it is; no reply.
void PrepareClientSort(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    PrepareClientSortRequest request;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(DecodePrepareClientSort(*call.reader, call.length, &request), result)
        || !RecordTableOf(*records, request.table, &table, result))
        return;
    // Looking the selection up creates it empty for the link when it has none yet.
    (void)records->Link(call.client).selections[table];
}

} // namespace

void RegisterQueryRequests(RequestDispatcher& dispatcher)
{
    dispatcher.SetHandler(req_search, &RunQuery);
    dispatcher.SetHandler(req_searchinsel, &RunQuery);
    dispatcher.SetHandler(req_sort, &RunSort);
    dispatcher.SetHandler(req_selret, &RelateSelection);
    dispatcher.SetHandler(req_join, &JoinSelection);
    dispatcher.SetHandler(req_QueryWithArray, &QueryWithArray);
    dispatcher.SetHandler(req_ficselverstabfic, &PrepareClientSort);
    dispatcher.SetHandler(req_SetSearchLimit, &SetQueryLimit);
    dispatcher.SetHandler(req_SetSearchDest, &SetQueryDestination);
}
