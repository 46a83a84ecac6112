// The server side of the selection requests the client's table states send
// besides the plain record requests: a record put at a position of a
// selection (6), a record bit table made the selection (19), the index
// lookup of a key (79), the load of a record with its automatic relations
// (89: the related one-side records loaded and locked, the many-side
// tables given the selection of their related records) and the link's
// automatic-relation overrides (128). Every payload is read against its
// length; records are found through the RecordStore interface only.
#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/RequestHandlerSupport.h"
#include "server/ServerRecordRequests.h"

#include "protocol/RelationRequests.h"
#include "protocol/SelectionRequests.h"
#include "protocol/PasswordRequests.h"
#include "protocol/RecordBuffer.h"
#include "protocol/FieldTypes.h"
#include "protocol/FindKeyRequests.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/ByteSwap.h"
#include "framework/util/BitFields.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

ServedRecords* Served(RequestDispatcher& dispatcher, DispatchResult* result)
{
    ServedRecords& records = dispatcher.Records();
    if (records.Serving())
        return &records;
    result->error = kRecordErrNoDatabase;
    return nullptr;
}

// A table of the structure that the link may use.
bool IsTable(const ServedRecords& records, int16_t table, DispatchResult* result)
{
    if (!records.structure->IsValidTable(table)) {
        result->error = kStoreErrNoTable;
        return false;
    }
    if (!records.CallerMayUseTable(table)) {
        result->error = kErrNotAllowed;
        return false;
    }
    return true;
}

bool Swaps(const RequestDispatcher& dispatcher)
{
    return dispatcher.WireOrder() != HostByteOrder();
}

// The record as a buffer; null when it cannot be had.
RecordBuffer* ReadStored(ServedRecords& records, int16_t table, int32_t record, std::vector<uint8_t>* image)
{
    if (record < 0 || records.store->LoadRecord(table, record, image) != 0)
        return nullptr;
    RecordBuffer* buffer = nullptr;
    int32_t position = 0;
    if (ReadRecordImage(records.structure->TableDef(table), image->data(), int32_t(image->size()), &position,
            false, &buffer)
        != 0)
        return nullptr;
    return buffer;
}

// --- 6 ---

// {s32 position, s16 table, s32 record}: the record takes the position (a
// position just past the end adds it).
void PutRecordAtPosition(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = Served(dispatcher, result);
    SelectionPlaceRequest request;
    if (records == nullptr || !PayloadRead(DecodeSelectionPlace(*call.reader, call.length, &request), result)
        || !IsTable(*records, request.table, result))
        return;
    const int32_t position = request.position;
    const int16_t table = request.table;
    const int32_t record = request.record;
    LinkRecordState::Selection& selection = records->Link(call.client).selections[table];
    if (position < 0 || position > int32_t(selection.records.size()) || record < 0) {
        result->error = kStoreErrNoRecord;
        return;
    }
    if (position == int32_t(selection.records.size()))
        selection.records.push_back(record);
    else
        selection.records[size_t(position)] = record;
    selection.stamp = records->NextStamp();
}

// --- 19 ---

// The bit table's bytes, then s16 table and s32 bit count: the records
// whose bits are set (below the count) become the selection. A flagged
// table (above 1024) is the table less the flag; a negated one names the
// records made in a transaction, which this server does not keep, so its
// selection becomes empty.
void BitsToSelection(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = Served(dispatcher, result);
    if (records == nullptr)
        return;
    BitsToSelectionRequest request;
    if (!PayloadRead(DecodeBitsToSelection(call.payload, call.length, Swaps(dispatcher), &request), result))
        return;
    const auto bitBytes = int32_t(request.bits.size());
    const uint8_t* bits = request.bits.data();
    const int16_t sent = request.table;
    const int32_t count = request.count;
    int16_t table = sent > kSetAsSelectionFlag ? int16_t(sent - kSetAsSelectionFlag) : sent;
    const bool transactionRange = table < 0;
    if (transactionRange)
        table = int16_t(-table);
    if (!IsTable(*records, table, result))
        return;
    if (count < 0) {
        result->error = kServerErrBadPayload;
        return;
    }
    const int64_t limit = std::min<int64_t>(count, int64_t(bitBytes) * 8);
    LinkRecordState& link = records->Link(call.client);
    LinkRecordState::Selection& selection = link.selections[table];
    if (transactionRange) {
        // The bits of the records the link created in its open transaction
        // (bit n: record kFirstTransactionRecord + n, while it is not
        // deleted again) join the selection the stored records' bits made,
        // each once.
        const auto created = link.transaction.created.find(table);
        const int64_t held = link.transaction.open && created != link.transaction.created.end()
            ? int64_t(created->second.size()) : 0;
        const std::set<int32_t> present(selection.records.begin(), selection.records.end());
        for (int64_t n = 0; n < std::min(limit, held); ++n) {
            const int32_t record = kFirstTransactionRecord + int32_t(n);
            if ((bits[n / 8] & (1u << (n % 8))) != 0 && created->second[size_t(n)].has_value()
                && present.count(record) == 0)
                selection.records.push_back(record);
        }
        selection.stamp = records->NextStamp();
        return;
    }
    std::vector<int32_t> selected;
    std::vector<int32_t> numbers;
    if (Failed(records->store->RecordNumbers(table, &numbers), result))
        return;
    for (int32_t n : numbers)
        if (n < limit && (bits[n / 8] & (1u << (n % 8))) != 0)
            selected.push_back(n);
    selection.records = std::move(selected);
    selection.stamp = records->NextStamp();
}

// --- 79 ---

// A value cell, s16 index (the field number), s16 table negated; the
// reply is the first record holding the value (-1 none) and, for an alpha
// value, the key as stored.
void FindKey(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = Served(dispatcher, result);
    if (records == nullptr)
        return;
    FindKeyRequest request;
    if (!PayloadRead(DecodeFindKey(*call.reader, call.length, &request), result))
        return;
    const int16_t table = request.table;
    const int16_t field = request.field;
    if (!IsTable(*records, table, result))
        return;
    const VTableDef* definition = records->structure->TableDef(table);
    const uint8_t type = request.type;
    const FieldValue& value = request.value;
    if (!definition->IsValidField(field) || definition->FieldType(field) != type) {
        result->error = kServerErrBadPayload;
        return;
    }
    std::vector<int32_t> numbers;
    if (Failed(records->store->FindRecordsByValue(table, field, value, &numbers), result))
        return;
    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(numbers.empty() ? -1 : numbers.front());
    if (type == kFieldAlpha && !numbers.empty()) {
        std::vector<uint8_t> image;
        FieldValue stored;
        if (RecordBuffer* record = ReadStored(*records, table, numbers.front(), &image)) {
            GetRecordFieldValue(definition, record, field, &stored);
            ReleaseRecordBuffer(definition, record);
        }
        writer.PutBytes(stored.alpha, stored.alpha[0] + 1);
    }
    SetReply(result, writer);
}

// --- 89 ---

// The link's override of one direction (0: the structure decides).
uint8_t OverrideOf(const LinkRecordState& link, int16_t table, int16_t field, bool manyToOne)
{
    for (int16_t key : { field, int16_t(0) }) {
        auto it = link.autoRelations.find({ table, key });
        if (it == link.autoRelations.end())
            continue;
        const uint8_t value = manyToOne ? it->second.first : it->second.second;
        if (value != 0)
            return value;
    }
    return 0;
}

bool IsAuto(const LinkRecordState& link, const VTableDef* definition, int16_t table, int16_t field,
    bool manyToOne)
{
    if (manyToOne ? link.allManyToOne : link.allOneToMany)
        return true;
    const uint8_t value = OverrideOf(link, table, field, manyToOne);
    if (value != 0)
        return value == 2;
    return (definition->RelationFlags(field) & (manyToOne ? kRelationAutoManyToOne : kRelationAutoOneToMany)) != 0;
}

struct RelatedEntry {
    int16_t table;
    int32_t record;
    int16_t lockStatus;
    int32_t selectionSize;
};

struct RelationWalk {
    ServedRecords& records;
    int16_t client;
    uint8_t excluded[32];
    bool oneToMany;
    std::vector<RelatedEntry> entries;
};

void SetSelection(RelationWalk& walk, int16_t table, std::vector<int32_t> numbers)
{
    LinkRecordState::Selection& selection = walk.records.Link(walk.client).selections[table];
    selection.records = std::move(numbers);
    selection.stamp = walk.records.NextStamp();
}

void RelateFrom(RelationWalk& walk, int16_t table, RecordBuffer* record);

// The one-side record of each automatic many-to-one relation, loaded with
// its lock and followed on.
void RelateManyToOne(RelationWalk& walk, int16_t table, RecordBuffer* record)
{
    const VTableDef* definition = walk.records.structure->TableDef(table);
    const LinkRecordState& link = walk.records.Link(walk.client);
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        const int16_t related = definition->RelatedTable(field);
        const int16_t relatedField = definition->RelatedField(field);
        if (definition->FieldType(field) == kFieldSubtable || related <= 0 || relatedField <= 0
            || definition->RelationDepth(field) != 0 || !walk.records.structure->IsValidTable(related)
            || !walk.records.CallerMayUseTable(related) || BitFieldTest(walk.excluded, related, kBitField256Size)
            || !IsAuto(link, definition, table, field, true))
            continue;
        BitFieldSet(walk.excluded, related, kBitField256Size);
        FieldValue value;
        GetRecordFieldValue(definition, record, field, &value);
        std::vector<int32_t> numbers;
        if (walk.records.store->FindRecordsByValue(related, relatedField, value, &numbers) != 0)
            numbers.clear();
        RelatedEntry entry{ related, -1, 0, 0 };
        if (!numbers.empty()) {
            entry.record = numbers.front();
            entry.lockStatus = walk.records.TakeLock(walk.client, related, entry.record) ? 0 : 1;
            entry.selectionSize = 1;
            numbers.resize(1);
        }
        SetSelection(walk, related, numbers);
        walk.entries.push_back(entry);
        std::vector<uint8_t> image;
        if (entry.record >= 0)
            if (RecordBuffer* next = ReadStored(walk.records, related, entry.record, &image)) {
                RelateFrom(walk, related, next);
                ReleaseRecordBuffer(walk.records.structure->TableDef(related), next);
            }
    }
}

// The many-side tables of each automatic one-to-many relation get the
// selection of the records related to this one.
void RelateOneToMany(RelationWalk& walk, int16_t table, RecordBuffer* record)
{
    const VStructure& structure = *walk.records.structure;
    const VTableDef* definition = structure.TableDef(table);
    const LinkRecordState& link = walk.records.Link(walk.client);
    for (int16_t many = 1; many <= structure.CountTables(); ++many) {
        // A table the link may not use is not related to: its records are
        // neither read nor locked, nor its selection set.
        if (BitFieldTest(walk.excluded, many, kBitField256Size) || !walk.records.CallerMayUseTable(many))
            continue;
        const VTableDef* manyDefinition = structure.TableDef(many);
        for (int16_t field = 1; field <= manyDefinition->CountFields(); ++field) {
            const int16_t target = manyDefinition->RelatedField(field);
            if (manyDefinition->RelatedTable(field) != table || manyDefinition->FieldType(field) == kFieldSubtable
                || !definition->IsValidField(target) || !IsAuto(link, manyDefinition, many, field, false))
                continue;
            BitFieldSet(walk.excluded, many, kBitField256Size);
            FieldValue value;
            GetRecordFieldValue(definition, record, target, &value);
            std::vector<int32_t> numbers;
            if (walk.records.store->FindRecordsByValue(many, field, value, &numbers) != 0)
                numbers.clear();
            walk.entries.push_back({ many, -1, 0, int32_t(numbers.size()) });
            SetSelection(walk, many, std::move(numbers));
            break;
        }
    }
}

void RelateFrom(RelationWalk& walk, int16_t table, RecordBuffer* record)
{
    RelateManyToOne(walk, table, record);
    if (walk.oneToMany)
        RelateOneToMany(walk, table, record);
}

// Depth first along the automatic many-to-one relations from the record:
// true once the wanted table is reached (its record in *found, -1 when the
// relation finds none). Each table is passed once.
bool FindAutoRelated(ServedRecords& records, const LinkRecordState& link, int16_t table, RecordBuffer* record,
    int16_t wanted, uint8_t* passed, int32_t* found)
{
    const VTableDef* definition = records.structure->TableDef(table);
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        const int16_t related = definition->RelatedTable(field);
        const int16_t relatedField = definition->RelatedField(field);
        if (definition->FieldType(field) == kFieldSubtable || related <= 0 || relatedField <= 0
            || definition->RelationDepth(field) != 0 || !records.structure->IsValidTable(related)
            || !records.CallerMayUseTable(related) || BitFieldTest(passed, related, kBitField256Size)
            || !IsAuto(link, definition, table, field, true))
            continue;
        BitFieldSet(passed, related, kBitField256Size);
        FieldValue value;
        GetRecordFieldValue(definition, record, field, &value);
        std::vector<int32_t> numbers;
        if (records.store->FindRecordsByValue(related, relatedField, value, &numbers) != 0)
            numbers.clear();
        const int32_t number = numbers.empty() ? -1 : numbers.front();
        if (related == wanted) {
            *found = number;
            return true;
        }
        std::vector<uint8_t> image;
        RecordBuffer* next = ReadStored(records, related, number, &image);
        if (next == nullptr)
            continue;
        const bool reached = FindAutoRelated(records, link, related, next, wanted, passed, found);
        ReleaseRecordBuffer(records.structure->TableDef(related), next);
        if (reached)
            return true;
    }
    return false;
}

// {s32 record, s16 table (negated: read-only), u8 many-to-one, u8
// one-to-many, 32-byte excluded tables}; the reply is the s16 lock status,
// the s32 trailer length, the record image and the trailer's 12-byte
// entries {s16 table, s32 record (-1 none), s16 lock status, s32 selection
// size}.
void LoadWithRelations(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = Served(dispatcher, result);
    LoadWithRelationsRequest request;
    if (records == nullptr || !PayloadRead(DecodeLoadWithRelations(*call.reader, call.length, &request), result))
        return;
    const int32_t record = request.key.record;
    const int16_t sent = request.key.table;
    const bool manyToOne = request.manyToOne;
    const bool oneToMany = request.oneToMany;
    const uint8_t* excluded = request.excludedTables;
    const int16_t table = sent < 0 ? int16_t(-sent) : sent;
    if (!IsTable(*records, table, result))
        return;
    std::vector<uint8_t> image;
    RecordBuffer* buffer = ReadStored(*records, table, record, &image);
    if (buffer == nullptr) {
        result->error = kStoreErrNoRecord;
        return;
    }
    int16_t lockStatus = 1;
    if (sent > 0) {
        if (records->TakeLock(call.client, table, record))
            lockStatus = 0;
        else
            result->error = kRecordErrBusy;
    }
    RelationWalk walk{ *records, call.client, {}, oneToMany, {} };
    std::memcpy(walk.excluded, excluded, 32);
    BitFieldSet(walk.excluded, table, kBitField256Size);
    if (manyToOne)
        RelateManyToOne(walk, table, buffer);
    if (oneToMany)
        RelateOneToMany(walk, table, buffer);
    ReleaseRecordBuffer(records->structure->TableDef(table), buffer);

    // The image goes out in the server's order, as the rest of the reply.
    if (Swaps(dispatcher))
        // The image was built by this server for a known table, so its fields swap whole.
        (void)SwapImageToOtherOrder(image.data(), int32_t(image.size()));
    WireWriter writer = dispatcher.NewReply();
    writer.PutS16(lockStatus);
    writer.PutS32(int32_t(walk.entries.size()) * 12);
    writer.PutBytes(image.data(), int32_t(image.size()));
    for (const RelatedEntry& entry : walk.entries) {
        writer.PutS16(entry.table);
        writer.PutS32(entry.record);
        writer.PutS16(entry.lockStatus);
        writer.PutS32(entry.selectionSize);
    }
    SetReply(result, writer);
}

// --- 128 ---

// Ten words: many-to-one, one-to-many (0 leave, 1 manual, 2 automatic),
// table, field (0 every field), subtable levels and the path. Overrides of
// fields inside subtables are kept by the client alone. The short form,
// two bytes, makes every relation of the link automatic in a direction
// (byte not 0) or gives the directions back to the overrides.
void AutoRelations(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = Served(dispatcher, result);
    AutoRelationsRequest request;
    if (records == nullptr || !PayloadRead(DecodeAutoRelations(*call.reader, call.length, &request), result))
        return;
    if (request.allRelations) {
        LinkRecordState& link = records->Link(call.client);
        link.allManyToOne = request.manyToOne != 0;
        link.allOneToMany = request.oneToMany != 0;
        return;
    }
    const int16_t table = request.table;
    const int16_t field = request.field;
    const int16_t words[2] = {request.manyToOne, request.oneToMany};
    if (!IsTable(*records, table, result))
        return;
    if (words[0] < 0 || words[0] > 2 || words[1] < 0 || words[1] > 2 || field < 0
        || field > records->structure->TableDef(table)->CountFields()) {
        result->error = kServerErrBadPayload;
        return;
    }
    if (request.pathLength != 0)
        return;
    auto& overrides = records->Link(call.client).autoRelations;
    auto store = [&](int16_t f) {
        std::pair<uint8_t, uint8_t>& entry = overrides[{ table, f }];
        if (words[0] != 0)
            entry.first = uint8_t(words[0]);
        if (words[1] != 0)
            entry.second = uint8_t(words[1]);
    };
    if (field != 0) {
        store(field);
        return;
    }
    for (int16_t f = 1; f <= records->structure->TableDef(table)->CountFields(); ++f)
        store(f);
}

} // namespace

int32_t AutoRelatedRecord(ServedRecords& records, int16_t client, int16_t table, RecordBuffer* record,
    int16_t wanted)
{
    uint8_t passed[32] = {};
    BitFieldSet(passed, table, kBitField256Size);
    int32_t found = -1;
    // Not reached leaves -1, as a relation that finds no record does.
    (void)FindAutoRelated(records, records.Link(client), table, record, wanted, passed, &found);
    return found;
}

void RequestDispatcher::RegisterSelectionRequests()
{
    SetHandler(req_putfic, &PutRecordAtPosition);
    SetHandler(req_sheettosel, &BitsToSelection);
    SetHandler(req_findcle, &FindKey);
    SetHandler(req_loadrec, &LoadWithRelations);
    SetHandler(req_autolien, &AutoRelations);
}
