// The server side of the list-row prefetch (request 189): for a window of
// the link's selection of a table, each row's record numbers of the tables
// its fields lie on and the values of exactly those fields, in one reply.
// The tables of a row are the main table, then the tables of the field
// entries in the order of their first entry; a table other than the main
// one is reached from it through many-to-one relations (the first path
// found, breadth first), and a row without related record gets -1 and
// empty values for that table's fields.
#include "server/ServerRecordRequests.h"

#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/RequestHandlerSupport.h"

#include "protocol/PasswordRequests.h"
#include "protocol/FieldTypes.h"
#include "protocol/PrefetchCells.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

namespace {

constexpr int32_t kMostEntries = 4096;
constexpr int32_t kPictureHeaderBytes = 10;

struct Entry {
    int16_t table = 0;
    int16_t field = 0;
    uint8_t fieldType = 0;
};

// How a table is reached: from the table `from` through its field `field`,
// whose value is looked up in `toField` of the table.
struct Step {
    int16_t from = 0;
    int16_t field = 0;
    int16_t toField = 0;
};

// The step of every table reachable from main through many-to-one
// relations, breadth first (main itself has none).
std::map<int16_t, Step> RelationSteps(const VStructure& structure, int16_t main, std::vector<int16_t>* order)
{
    std::map<int16_t, Step> steps;
    std::deque<int16_t> queue{ main };
    while (!queue.empty()) {
        const int16_t table = queue.front();
        queue.pop_front();
        const VTableDef* definition = structure.TableDef(table);
        for (int16_t field = 1; field <= definition->CountFields(); ++field) {
            const int16_t related = definition->RelatedTable(field);
            const int16_t relatedField = definition->RelatedField(field);
            if (definition->FieldType(field) == kFieldSubtable || !structure.IsValidTable(related)
                || related == main || steps.count(related) != 0
                || !structure.TableDef(related)->IsValidField(relatedField))
                continue;
            steps[related] = { table, field, relatedField };
            order->push_back(related);
            queue.push_back(related);
        }
    }
    return steps;
}

void PutReversed(WireWriter& writer, const void* host, int32_t count, bool swaps)
{
    uint8_t bytes[16];
    std::memcpy(bytes, host, size_t(count));
    if (swaps)
        std::reverse(bytes, bytes + count);
    writer.PutBytes(bytes, count);
}

// One value in the reply's layout for its type (record null: the empty
// value).
void PutValue(WireWriter& writer, const VTableDef* definition, RecordBuffer* record, const Entry& entry,
    bool swaps, FieldValue& value)
{
    // The value area is reused from value to value: what a read of any
    // type may leave unset is cleared (not the whole area, which is large).
    value.alpha[0] = 0;
    value.real = 0;
    value.blockLength = 0;
    value.block = nullptr;
    std::memset(value.date, 0, sizeof value.date);
    value.word = 0;
    value.longValue = 0;
    value.integer64 = 0;
    value.subrecords = nullptr;
    if (record != nullptr)
        GetRecordFieldValue(definition, record, entry.field, &value);
    switch (entry.fieldType) {
    case kFieldAlpha: {
        const uint8_t length = record != nullptr ? value.alpha[0] : 0;
        writer.PutU8(length);
        writer.PutBytes(value.alpha + 1, length);
        break;
    }
    case kFieldReal:
        PutReversed(writer, &value.real, 8, swaps);
        break;
    case kFieldText: case kFieldPicture: case kFieldBlob: {
        const bool has = record != nullptr && value.block != nullptr && *value.block != nullptr;
        const int32_t length = has ? TbGetHandleSize(value.block) : 0;
        writer.PutS32(length);
        if (length > 0) {
            std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(*value.block),
                reinterpret_cast<uint8_t*>(*value.block) + length);
            if (entry.fieldType == kFieldPicture && swaps && length >= kPictureHeaderBytes)
                std::reverse(bytes.begin(), bytes.begin() + kPictureHeaderBytes);
            writer.PutBytes(bytes.data(), length);
        }
        break;
    }
    case kFieldDate:
        PutReversed(writer, value.date, 6, swaps);
        break;
    case kFieldBoolean:
        writer.PutU8(value.word != 0 ? 1 : 0);
        break;
    case kFieldInteger:
        writer.PutS16(value.word);
        break;
    case kFieldLongInteger: case kFieldTime:
        writer.PutS32(value.longValue);
        break;
    case kFieldInteger64:
        PutReversed(writer, &value.integer64, 8, swaps);
        break;
    default:
        break;
    }
}

// 189: {s16 n, s16 main table, s32 first position, s32 rows, n x {s16
// table, s16 field}}. The reply: n value-cell types, then per row the
// record numbers of the tables and the n values, then the tables'
// {s16 table, s32 record range, s32 selection size, s32 stamp} and s16 0.
void CachedDisplay(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    int16_t count = 0;
    int16_t sentMain = 0;
    int32_t first = 0;
    int32_t rows = 0;
    WireReader& reader = *call.reader;
    if (records == nullptr
        || !PayloadRead(reader.GetS16(&count) && reader.GetS16(&sentMain) && reader.GetS32(&first)
                && reader.GetS32(&rows),
            result))
        return;
    if (count < 1 || count > kMostEntries || reader.Remaining() != 4 * count || first < 0 || rows < 0) {
        result->error = kServerErrBadPayload;
        return;
    }
    int16_t main = 0;
    if (!RecordTableOf(*records, sentMain, &main, result))
        return;
    // The rows' records are read in one read transaction of the store.
    StoreReadingGuard reading(records->store);
    const VStructure& structure = *records->structure;
    std::vector<Entry> entries(static_cast<size_t>(count));
    std::vector<int16_t> tables{ main };
    for (Entry& entry : entries) {
        if (!PayloadRead(reader.GetS16(&entry.table) && reader.GetS16(&entry.field), result))
            return;
        if (!structure.IsValidTable(entry.table) || !structure.TableDef(entry.table)->IsValidField(entry.field)
            || structure.TableDef(entry.table)->FieldType(entry.field) == kFieldSubtable) {
            result->error = kStoreErrNoTable;
            return;
        }
        if (!records->CallerMayUseTable(entry.table)) {
            result->error = kErrNotAllowed;
            return;
        }
        entry.fieldType = structure.TableDef(entry.table)->FieldType(entry.field);
        if (std::find(tables.begin(), tables.end(), entry.table) == tables.end())
            tables.push_back(entry.table);
    }
    std::vector<int16_t> reachOrder;
    const std::map<int16_t, Step> steps = RelationSteps(structure, main, &reachOrder);

    // Whether the reply's numbers go out reversed.
    WireWriter writer = dispatcher.NewReply();
    writer.PutU16(1);
    const uint16_t one = 1;
    const bool swaps = std::memcmp(writer.Bytes().data(), &one, 2) != 0;
    writer.Bytes().clear();

    for (const Entry& entry : entries)
        writer.PutU8(PrefetchCellTypeOf(entry.fieldType));
    const LinkRecordState& link = records->Link(call.client);
    auto selection = link.selections.find(main);
    const std::vector<int32_t> noRecords;
    const std::vector<int32_t>& positions = selection != link.selections.end() ? selection->second.records : noRecords;
    const int32_t end = int32_t(std::min<int64_t>(int64_t(first) + rows, int64_t(positions.size())));
    // The window's records of the main table are read together, in one
    // request to the store (outside a transaction of the link, whose
    // changes the store does not hold).
    // The images one after the other, and where each record's lies: the
    // store visits the records in the order of their numbers, so the list
    // is sorted as it is made.
    struct WindowImage {
        int32_t record;
        size_t offset;
        int32_t size;
    };
    std::vector<uint8_t> windowImages;
    std::vector<WindowImage> windowAt;
    if (!link.transaction.open && end > first) {
        std::vector<int32_t> numbers(positions.begin() + first, positions.begin() + end);
        windowAt.reserve(numbers.size());
        const int16_t err = records->store->LoadRecords(main, numbers,
            [&](int32_t record, const uint8_t* image, int32_t size) -> int16_t {
                windowAt.push_back(WindowImage{ record, windowImages.size(), size });
                windowImages.insert(windowImages.end(), image, image + size);
                return 0;
            });
        const bool sorted = std::is_sorted(windowAt.begin(), windowAt.end(),
            [](const WindowImage& a, const WindowImage& b) { return a.record < b.record; });
        if (err != 0 || !sorted) {
            windowImages.clear();
            windowAt.clear();
        }
    }
    auto windowImageOf = [&](int32_t record) -> const WindowImage* {
        auto found = std::lower_bound(windowAt.begin(), windowAt.end(), record,
            [](const WindowImage& image, int32_t number) { return image.record < number; });
        return found != windowAt.end() && found->record == record ? &*found : nullptr;
    };
    std::vector<uint8_t> image;
    // The row's record of every table involved (null: none), by table; a
    // row involves few tables.
    std::vector<std::pair<int16_t, std::pair<int32_t, RecordBuffer*>>> row;
    auto rowEntry = [&](int16_t table) -> std::pair<int32_t, RecordBuffer*>* {
        for (auto& entry : row) {
            if (entry.first == table)
                return &entry.second;
        }
        return nullptr;
    };
    FieldValue value;
    for (int32_t position = first; position < end; ++position) {
        row.clear();
        auto load = [&](int16_t table, int32_t number) {
            RecordBuffer* buffer = nullptr;
            int32_t at = 0;
            const uint8_t* bytes = nullptr;
            int32_t size = 0;
            const WindowImage* batched = table == main ? windowImageOf(number) : nullptr;
            if (batched != nullptr) {
                bytes = windowImages.data() + batched->offset;
                size = batched->size;
            } else if (number >= 0 && LinkRecordImage(*records, call.client, table, number, &image) == 0) {
                bytes = image.data();
                size = int32_t(image.size());
            }
            if (bytes != nullptr && ReadRecordImage(structure.TableDef(table), bytes, size, &at, false, &buffer) != 0)
                buffer = nullptr;
            const std::pair<int32_t, RecordBuffer*> loaded{ buffer != nullptr ? number : -1, buffer };
            if (auto* entry = rowEntry(table)) {
                ReleaseRecordBuffer(structure.TableDef(table), entry->second);
                *entry = loaded;
            } else {
                row.emplace_back(table, loaded);
            }
        };
        load(main, positions[size_t(position)]);
        for (int16_t table : reachOrder) {
            if (std::find(tables.begin(), tables.end(), table) == tables.end())
                continue;
            // The tables a needed one is reached through come first.
            std::vector<int16_t> chain;
            for (int16_t t = table; t != main && rowEntry(t) == nullptr; t = steps.at(t).from)
                chain.push_back(t);
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                const Step& step = steps.at(*it);
                const auto* fromEntry = rowEntry(step.from);
                RecordBuffer* from = fromEntry != nullptr ? fromEntry->second : nullptr;
                int32_t found = -1;
                if (from != nullptr) {
                    FieldValue key;
                    GetRecordFieldValue(structure.TableDef(step.from), from, step.field, &key);
                    std::vector<int32_t> numbers;
                    if (records->store->FindRecordsByValue(*it, step.toField, key, &numbers) == 0
                        && !numbers.empty())
                        found = numbers.front();
                }
                load(*it, found);
            }
        }
        for (int16_t table : tables) {
            const auto* entry = rowEntry(table);
            writer.PutS32(entry != nullptr ? entry->first : -1);
        }
        for (const Entry& entry : entries) {
            const auto* loaded = rowEntry(entry.table);
            PutValue(writer, structure.TableDef(entry.table), loaded != nullptr ? loaded->second : nullptr, entry,
                swaps, value);
        }
        for (auto& [table, loaded] : row)
            ReleaseRecordBuffer(structure.TableDef(table), loaded.second);
    }
    row.clear();
    for (int16_t table : tables) {
        int32_t range = 0;
        if (Failed(records->store->RecordRange(table, &range), result))
            return;
        auto it = link.selections.find(table);
        writer.PutS16(table);
        writer.PutS32(range);
        writer.PutS32(it != link.selections.end() ? int32_t(it->second.records.size()) : 0);
        writer.PutS32(it != link.selections.end() ? it->second.stamp : 0);
    }
    writer.PutS16(0);
    SetReply(result, writer);
}

} // namespace

void RegisterPrefetchRequests(RequestDispatcher& dispatcher)
{
    dispatcher.SetHandler(req_getcacheddisplay_new, &CachedDisplay);
}
