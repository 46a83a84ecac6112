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

#include "protocol/StructureBytes.h"

#include "framework/core/ExtendedReal.h"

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
    const VTableDef* definition = nullptr;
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

// The rows are written straight into the reply's bytes: a window is
// thousands of small values. The bytes grow in large steps and each value
// is copied once into its place (not zeroed first, as a vector's growth by
// the value would); Finish, before anything else writes the bytes, cuts
// them to what was written.
class RowBytes {
public:
    RowBytes(std::vector<uint8_t>& bytes, bool swaps) : fBytes(bytes), fUsed(bytes.size()), fSwaps(swaps) {}
    RowBytes(const RowBytes&) = delete;
    RowBytes& operator=(const RowBytes&) = delete;
    void Put(const void* host, size_t count)
    {
        std::memcpy(Room(count), host, count);
    }
    // A number of count bytes, reversed as a whole when the orders differ.
    void PutNumber(const void* host, size_t count)
    {
        uint8_t* to = Room(count);
        const auto* from = static_cast<const uint8_t*>(host);
        if (fSwaps)
            std::reverse_copy(from, from + count, to);
        else
            std::memcpy(to, from, count);
    }
    void PutU8(uint8_t value) { *Room(1) = value; }
    void PutS16(int16_t value) { PutNumber(&value, 2); }
    void PutS32(int32_t value) { PutNumber(&value, 4); }
    // The bytes hold exactly what was written.
    void Finish() { fBytes.resize(fUsed); }

private:
    uint8_t* Room(size_t count)
    {
        if (fBytes.size() - fUsed < count)
            fBytes.resize(std::max({ fBytes.capacity(), fBytes.size() * 2, fUsed + count + 4096 }));
        uint8_t* at = fBytes.data() + fUsed;
        fUsed += count;
        return at;
    }

    std::vector<uint8_t>& fBytes;
    size_t fUsed;
    bool fSwaps;
};

// A stored record image read where it lies: most rows of a list hold no
// subrecords and no value blocks, and their fixed values are read straight
// from the image's data block, with the checks the full read makes. Valid
// only where that read would succeed the same way; anything else (a value
// stored in another type than the one now declared, blocks, subrecords, an
// image that does not hold together) goes through the full read.
struct ImageView {
    const uint8_t* slots = nullptr;   // count entries of {u8 type, u8 out of line, s16 offset}
    const uint8_t* data = nullptr;    // the fixed data block
    int32_t dataSize = 0;
    int32_t count = 0;

    bool Valid() const { return data != nullptr; }

    // False leaves the view invalid.
    bool Open(const uint8_t* image, int32_t size)
    {
        data = nullptr;
        if (image == nullptr || size < 8 || LoadI16(image) < 1)
            return false;
        const int32_t blockSize = LoadI16(image + 2);
        const int32_t fields = LoadI16(image + 4);
        if (image[6] != 0 || image[7] != 0 || blockSize < 0 || fields < 0 || fields > kMaxFieldCount
            || int64_t(size) < 8 + 4 * int64_t(fields) + blockSize)
            return false;
        const uint8_t* entries = image + 8;
        const uint8_t* block = entries + 4 * fields;
        for (int32_t i = 0; i < fields; ++i) {
            const uint8_t type = entries[4 * i];
            const int32_t width = FixedFieldSize(type);
            if (width == 0 || IsBlockFieldType(type))
                continue;
            const int32_t offset = LoadI16(entries + 4 * i + 2);
            bool inside = offset >= 0 && offset + (type == kFieldAlpha ? 1 : width) <= blockSize;
            if (inside && type == kFieldAlpha)
                inside = offset + 1 + block[offset] <= blockSize;
            if (!inside)
                return false;
        }
        slots = entries;
        dataSize = blockSize;
        count = fields;
        data = block;
        return true;
    }

    // The field's value when it is stored in the declared type and lies in
    // the data block (or the image has no such field: the empty value,
    // already in value); false when the full read must answer.
    bool Read(int16_t field, uint8_t declared, FieldValue* value) const
    {
        if (field < 1)
            return false;
        if (field > count)
            return true;
        const uint8_t* slot = slots + 4 * (field - 1);
        if (slot[0] != declared || IsBlockFieldType(declared) || declared == kFieldSubtable)
            return false;
        const int32_t offset = LoadI16(slot + 2);
        auto place = [&](int32_t width) -> const uint8_t* {
            return offset < 0 || offset + width > dataSize ? nullptr : data + offset;
        };
        switch (declared) {
        case kFieldAlpha:
            if (const uint8_t* p = place(1)) {
                const int32_t length = std::min<int32_t>({ *p, dataSize - offset - 1, kMaxAlphaLength });
                value->alpha[0] = uint8_t(length);
                std::memcpy(value->alpha + 1, p + 1, size_t(length));
            }
            return true;
        case kFieldReal:
            if (const uint8_t* p = place(10))
                Extended80ToDouble(p, &value->real);
            return true;
        case kFieldDate:
            if (const uint8_t* p = place(6)) {
                for (int i = 0; i < 3; ++i)
                    value->date[i] = LoadI16(p + 2 * i);
            }
            return true;
        case kFieldBoolean:
            if (const uint8_t* p = place(2))
                value->word = LoadI16(p) != 0 ? 1 : 0;
            return true;
        case kFieldInteger:
            if (const uint8_t* p = place(2))
                value->word = LoadI16(p);
            return true;
        case kFieldLongInteger: case kFieldTime:
            if (const uint8_t* p = place(4))
                value->longValue = LoadI32(p);
            return true;
        case kFieldInteger64:
            if (const uint8_t* p = place(8))
                std::memcpy(&value->integer64, p, 8);
            return true;
        default:
            return false;
        }
    }
};

// A row's record of one table: its number (-1: none), its stored image and,
// once a value needed the full read, its buffer.
struct RowRecord {
    int16_t table = 0;
    int32_t number = -1;
    const uint8_t* image = nullptr;
    int32_t size = 0;
    ImageView view;
    RecordBuffer* buffer = nullptr;
    bool decoded = false;       // the full read ran (buffer null: it failed)
    std::vector<uint8_t> own;   // the image when it is not the window's
};

// The record's buffer, read in full the first time it is asked for.
RecordBuffer* BufferOf(const VTableDef* definition, RowRecord& record)
{
    if (!record.decoded) {
        record.decoded = true;
        int32_t at = 0;
        if (record.image != nullptr
            && ReadRecordImage(definition, record.image, record.size, &at, false, &record.buffer) != 0)
            record.buffer = nullptr;
    }
    return record.buffer;
}

// Resets the value area for the next value: what a read of any type may
// leave unset is cleared (not the whole area, which is large).
void ClearValue(FieldValue& value)
{
    value.alpha[0] = 0;
    value.real = 0;
    value.blockLength = 0;
    value.block = nullptr;
    std::memset(value.date, 0, sizeof value.date);
    value.word = 0;
    value.longValue = 0;
    value.integer64 = 0;
    value.subrecords = nullptr;
}

// The field's value of the row's record (number -1: the empty value);
// declared: the field's type in the definition.
void ReadRowField(const VTableDef* definition, RowRecord& record, int16_t field, uint8_t declared,
    FieldValue* value)
{
    ClearValue(*value);
    if (record.number < 0)
        return;
    if (record.view.Valid() && !record.decoded && record.view.Read(field, declared, value))
        return;
    if (RecordBuffer* buffer = BufferOf(definition, record))
        GetRecordFieldValue(definition, buffer, field, value);
}

// One value, as read, in the reply's layout for its type.
void PutValue(RowBytes& writer, const Entry& entry, bool swaps, const FieldValue& value)
{
    switch (entry.fieldType) {
    case kFieldAlpha:
        writer.Put(value.alpha, size_t(value.alpha[0]) + 1);
        break;
    case kFieldReal:
        writer.PutNumber(&value.real, 8);
        break;
    case kFieldText: case kFieldPicture: case kFieldBlob: {
        const bool has = value.block != nullptr && *value.block != nullptr;
        const int32_t length = has ? TbGetHandleSize(value.block) : 0;
        writer.PutS32(length);
        if (length > 0) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(*value.block);
            int32_t at = 0;
            if (entry.fieldType == kFieldPicture && swaps && length >= kPictureHeaderBytes) {
                writer.PutNumber(bytes, kPictureHeaderBytes);
                at = kPictureHeaderBytes;
            }
            writer.Put(bytes + at, size_t(length - at));
        }
        break;
    }
    case kFieldDate:
        writer.PutNumber(value.date, 6);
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
        writer.PutNumber(&value.integer64, 8);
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
    PrefetchRowsRequest request;
    if (records == nullptr || !PayloadRead(DecodePrefetchRows(*call.reader, call.length, &request), result))
        return;
    const auto count = int16_t(request.fields.size());
    const int16_t sentMain = request.mainTable;
    const int32_t first = request.first;
    const int32_t rows = request.rows;
    if (count < 1 || count > kMostEntries || first < 0 || rows < 0) {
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
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry& entry = entries[i];
        entry.table = request.fields[i].table;
        entry.field = request.fields[i].field;
        if (!structure.IsValidTable(entry.table) || !structure.TableDef(entry.table)->IsValidField(entry.field)
            || structure.TableDef(entry.table)->FieldType(entry.field) == kFieldSubtable) {
            result->error = kStoreErrNoTable;
            return;
        }
        if (!records->CallerMayUseTable(entry.table)) {
            result->error = kErrNotAllowed;
            return;
        }
        entry.definition = structure.TableDef(entry.table);
        entry.fieldType = entry.definition->FieldType(entry.field);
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
                // Room for the window's images at the first one's size, so
                // that they are not copied again as the block grows.
                if (windowImages.empty())
                    windowImages.reserve(size_t(std::max(size, 0)) * numbers.size() + size_t(4096));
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
    // A selection in the order of the numbers asks for the images one
    // after the other: the one after the last found is tried first.
    size_t nextImage = 0;
    auto windowImageOf = [&](int32_t record) -> const WindowImage* {
        if (nextImage < windowAt.size() && windowAt[nextImage].record == record)
            return &windowAt[nextImage++];
        auto found = std::lower_bound(windowAt.begin(), windowAt.end(), record,
            [](const WindowImage& image, int32_t number) { return image.record < number; });
        if (found == windowAt.end() || found->record != record)
            return nullptr;
        nextImage = size_t(found - windowAt.begin()) + 1;
        return &*found;
    };
    // The row's record of every table involved, by table; a row involves
    // few tables. The entries are kept from row to row with their storage.
    std::vector<RowRecord> row;
    size_t rowUsed = 0;
    auto rowEntry = [&](int16_t table) -> RowRecord* {
        for (size_t i = 0; i < rowUsed; ++i) {
            if (row[i].table == table)
                return &row[i];
        }
        return nullptr;
    };
    auto releaseRow = [&] {
        for (size_t i = 0; i < rowUsed; ++i) {
            if (row[i].buffer != nullptr)
                ReleaseRecordBuffer(structure.TableDef(row[i].table), row[i].buffer);
            row[i].buffer = nullptr;
        }
        rowUsed = 0;
    };
    FieldValue value;
    RowBytes rowBytes(writer.Bytes(), swaps);
    // Room for the rows' numbers and fixed values, at a guess.
    if (end > first)
        writer.Bytes().reserve(writer.Bytes().size()
            + size_t(end - first) * (4 * tables.size() + 8 * entries.size()));
    for (int32_t position = first; position < end; ++position) {
        releaseRow();
        auto load = [&](int16_t table, int32_t number) {
            RowRecord* entry = rowEntry(table);
            if (entry != nullptr) {
                if (entry->buffer != nullptr)
                    ReleaseRecordBuffer(structure.TableDef(table), entry->buffer);
            } else {
                if (rowUsed == row.size())
                    row.emplace_back();
                entry = &row[rowUsed++];
            }
            entry->table = table;
            entry->number = -1;
            entry->image = nullptr;
            entry->size = 0;
            entry->view = ImageView();
            entry->buffer = nullptr;
            entry->decoded = false;
            const WindowImage* batched = table == main ? windowImageOf(number) : nullptr;
            if (batched != nullptr) {
                entry->image = windowImages.data() + batched->offset;
                entry->size = batched->size;
            } else if (number >= 0 && LinkRecordImage(*records, call.client, table, number, &entry->own) == 0) {
                entry->image = entry->own.data();
                entry->size = int32_t(entry->own.size());
            }
            if (entry->image == nullptr)
                return;
            // An image the view cannot take is read in full at once: whether
            // it reads decides whether the row has the record.
            if (entry->view.Open(entry->image, entry->size)
                || BufferOf(structure.TableDef(table), *entry) != nullptr)
                entry->number = number;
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
                RowRecord* from = rowEntry(step.from);
                int32_t found = -1;
                if (from != nullptr && from->number >= 0) {
                    FieldValue key;
                    const VTableDef* fromDefinition = structure.TableDef(step.from);
                    ReadRowField(fromDefinition, *from, step.field, fromDefinition->FieldType(step.field), &key);
                    std::vector<int32_t> numbers;
                    if (records->store->FindRecordsByValue(*it, step.toField, key, &numbers) == 0
                        && !numbers.empty())
                        found = numbers.front();
                }
                load(*it, found);
            }
        }
        for (int16_t table : tables) {
            const RowRecord* entry = rowEntry(table);
            rowBytes.PutS32(entry != nullptr ? entry->number : -1);
        }
        for (const Entry& entry : entries) {
            RowRecord* loaded = rowEntry(entry.table);
            if (loaded != nullptr)
                ReadRowField(entry.definition, *loaded, entry.field, entry.fieldType, &value);
            else
                ClearValue(value);
            PutValue(rowBytes, entry, swaps, value);
        }
    }
    releaseRow();
    rowBytes.Finish();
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
