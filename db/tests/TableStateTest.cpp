// Each process's table states against a real kqserver, in either byte
// order: records loaded with their locks and unloaded with the lock's
// release, the automatic relations run by the server (request 89) and by
// the client (the related-record search and request 3), the automatic-relation
// overrides, one process's states kept apart from another's, and replies
// that do not hold together refused with their error.
#include "db/TableState.h"

#include "db/DatabaseClientHooks.h"
#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/tests/DbServerTestSupport.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/StructureBytes.h"
#include "protocol/VTableDef.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/util/BitFields.h"

#include <cstring>

namespace {

using TableStateTest = DbServerTest;

TEST_P(TableStateTest, LoadMakesTheRecordCurrentWithItsLockAndUnloadReleasesIt)
{
    ASSERT_TRUE(LoadCurrentRecord(5, kCustomers, false, false));
    // The state belongs to the table, not to the record, so the same pointer is read again after
    // the unload.
    TableState* state = GetTableState(kCustomers);
    EXPECT_EQ(state->recordNumber, 5);
    EXPECT_EQ(state->loaded, 1);
    EXPECT_EQ(state->readOnly, 0) << "the lock is ours";
    EXPECT_EQ(state->modified, 0);
    EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), "C05");
    // Customers 3, 4 and 5 live in cities 10, 20 and 30, which are city records 0, 1 and 2. The
    // relation tests below rely on these pairs.
    EXPECT_EQ(CurrentLong(kCustomers, kCustomerCity), 30);
    EXPECT_EQ(CountSent(kReqLoadRecord), 1);
    // The two flags of LoadCurrentRecord switch the many-to-one and the one-to-many relations.
    // With both off the plain load request is used, and the one that also runs relations is not.
    EXPECT_EQ(CountSent(req_loadrec), 0) << "both switches off";
    const int32_t changes = state->recordChanges;

    ClearSent();
    UnloadCurrentRecord(kCustomers);
    EXPECT_EQ(state->recordNumber, kNoRecord);
    EXPECT_EQ(state->loaded, 0);
    EXPECT_EQ(state->record, nullptr);
    EXPECT_EQ(state->recordChanges, changes + 1);
    EXPECT_EQ(CountSent(kReqReleaseRecord), 1);
}

TEST_P(TableStateTest, NegatedTableUnloadsButKeepsTheLock)
{
    ASSERT_TRUE(LoadCurrentRecord(1, kCustomers, false, false));
    ClearSent();
    // The sign is the message: a negated table number unloads that table's record without sending
    // the release. The cast is needed because negation turns the int16_t into an int.
    UnloadCurrentRecord(int16_t(-kCustomers));
    EXPECT_EQ(GetTableState(kCustomers)->loaded, 0);
    EXPECT_EQ(CountSent(kReqReleaseRecord), 0);
}

TEST_P(TableStateTest, MissingRecordIsReportedAndLeavesNothingCurrent)
{
    // There is no customer 500. The load fails and reports one pair, the message first and the
    // error second.
    EXPECT_FALSE(LoadCurrentRecord(500, kCustomers, false, false));
    TableState* state = GetTableState(kCustomers);
    EXPECT_EQ(state->loaded, 0);
    EXPECT_EQ(state->recordNumber, kNoRecord);
    ASSERT_EQ(fReports.size(), 1u);
    EXPECT_EQ(fReports[0].first, kMessageRecordLoad);
    EXPECT_NE(fReports[0].second, 0);
}

TEST_P(TableStateTest, NewRecordIsCurrentAndModifiedWithoutARequest)
{
    // A new record exists only in the client until it is saved, so it needs neither a load nor a
    // lock. It counts as modified from the start.
    ASSERT_TRUE(LoadCurrentRecord(kNewRecord, kCustomers, false, false));
    TableState* state = GetTableState(kCustomers);
    EXPECT_EQ(state->recordNumber, kNewRecord);
    EXPECT_EQ(state->modified, 1);
    EXPECT_EQ(state->readOnly, 0);
    EXPECT_TRUE(fSent.empty());
}

TEST_P(TableStateTest, ServerRunsTheManyToOneRelationWithRequest89)
{
    // Customer 4 lives in city 20 (record 1, "Rome").
    ASSERT_TRUE(LoadCurrentRecord(4, kCustomers, true, false));
    EXPECT_EQ(CountSent(req_loadrec), 1);
    EXPECT_EQ(CountSent(kReqLoadRecord), 0);
    TableState* city = GetTableState(kCities);
    EXPECT_EQ(city->recordNumber, 1);
    EXPECT_EQ(city->loaded, 1);
    // The related table's selection is reduced to the one record that the relation found, with
    // position 0 on it.
    EXPECT_EQ(city->selectionSize, 1);
    EXPECT_EQ(city->selectionPosition, 0);
    ASSERT_NE(city->record, nullptr);
    // This has to be checked before CurrentAlpha, because reading a value is what replaces the
    // placeholder with the real record.
    EXPECT_TRUE(city->record->IsPlaceholder()) << "values come on first access";
    EXPECT_EQ(CurrentAlpha(kCities, kCityName), "Rome");
    EXPECT_EQ(CountSent(kReqLoadRecord), 1) << "the placeholder fetched its values";
    EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), "C04");
}

TEST_P(TableStateTest, ClientRunsTheManyToOneRelationThroughTheRelatedRecordSearch)
{
    // The search's query answers through the server's progress exchange.
    static NullDatabaseClientDelegate exchanging;
    // The delegate is static, so it is still alive after this test's body has ended.
    SetDatabaseClientDelegate(exchanging);
    // The customer is loaded with its relations off, so no city is current yet and the next load
    // has only the relation left to run.
    ASSERT_TRUE(LoadCurrentRecord(3, kCustomers, false, false));   // city 10
    ClearSent();
    // kRelationsOnly in place of a record number keeps the current customer and just runs its
    // relations. It has no record to fetch itself, so the single request 89 counted below is the
    // one for the city.
    EXPECT_TRUE(LoadCurrentRecord(kRelationsOnly, kCustomers, true, false));
    // The marked related field is searched for the value; never the index.
    EXPECT_EQ(CountSent(req_search), 1);
    EXPECT_EQ(CountSent(req_findcle), 0);
    EXPECT_EQ(CountSent(req_loadrec), 1) << "the nested load keeps the switches";
    EXPECT_EQ(CountSent(kReqLoadRecord), 0);
    EXPECT_EQ(GetTableState(kCities)->recordNumber, 0);
    EXPECT_EQ(CurrentAlpha(kCities, kCityName), "Oslo");
    EXPECT_EQ(GetTableState(kCustomers)->recordNumber, 3) << "the customer stays current";
}

TEST_P(TableStateTest, ExcludedTableIsNotLoadedByARelation)
{
    // Each process keeps one bit for each table it excludes. The bit has to be set before the
    // load, since the relation runs within it.
    BitFieldSet(CurrentDatabaseProcess().excludedTables, kCities, kBitField256Size);
    ASSERT_TRUE(LoadCurrentRecord(4, kCustomers, true, false));
    EXPECT_EQ(GetTableState(kCities)->loaded, 0);
}

TEST_P(TableStateTest, ManualOverrideStopsTheRelationOnBothSides)
{
    FieldContextBlock* block = GetTableState(kCustomers)->fieldContext.get();
    EXPECT_TRUE(IsAutoManyToOne(Definition(kCustomers), kCustomerCity)) << "automatic in the structure";
    // The last two arguments are the many-to-one and the one-to-many setting of the field. A 0
    // leaves that direction as it is.
    ASSERT_TRUE(SetFieldAutoRelations(block, kCustomerCity, kRelationManual, 0));
    EXPECT_EQ(CountSent(req_autolien), 1);
    // The definition is the same as three lines above. The answer changes because the override is
    // looked up before the structure's own setting.
    EXPECT_FALSE(IsAutoManyToOne(Definition(kCustomers), kCustomerCity));
    ASSERT_TRUE(LoadCurrentRecord(4, kCustomers, true, false));
    EXPECT_EQ(GetTableState(kCities)->loaded, 0) << "the server kept the link's override";

    ASSERT_TRUE(SetFieldAutoRelations(block, kCustomerCity, kRelationAutomatic, 0));
    // Customer 5 lives in city 30, which is record 2, so the relation has to run afresh to give
    // the expected number.
    ASSERT_TRUE(LoadCurrentRecord(5, kCustomers, true, false));
    EXPECT_EQ(GetTableState(kCities)->recordNumber, 2);
}

TEST_P(TableStateTest, OneToManyEmptiesTheManySideWhenNothingIsCurrent)
{
    // The question is put from the one side: the table and field at which a relation ends, not the
    // field from which it starts.
    EXPECT_FALSE(IsRelatedManyAutomatic(kCities, kCityNumber)) << "manual in the structure";
    EXPECT_FALSE(IsRelatedManyAutomatic(kCities, kCityName)) << "no relation ends there";
    EXPECT_TRUE(IsRelatedManyAutomatic(9, 1)) << "a table outside the structure";
    FieldContextBlock* block = GetTableState(kCustomers)->fieldContext.get();
    // The override is set on the customers' field, the many side, but the next check asks for it
    // through the cities' number. Both ends have to agree on one setting.
    ASSERT_TRUE(SetFieldAutoRelations(block, kCustomerCity, 0, kRelationAutomatic));
    EXPECT_TRUE(IsRelatedManyAutomatic(kCities, kCityNumber)) << "the override reached the target";
    SelectAllRecords(kCustomers);
    ClearSent();
    // Nothing is loaded, so the result is false, yet the one-to-many relation still runs. Without
    // a current city no customer can be related, and the customers' selection is emptied.
    EXPECT_FALSE(LoadCurrentRecord(kNoRecord, kCities, false, true));
    EXPECT_EQ(CountSent(kReqTruncateSelection), 1);
    TableState* customers = GetTableState(kCustomers);
    EXPECT_EQ(customers->selectionSize, 0);
    EXPECT_EQ(customers->selectionPosition, 0);
    EXPECT_EQ(customers->loaded, 0);
    // The sizes checked so far could have been set by the client alone. This call brings the
    // states in line with the server's selection.
    SyncSelectionStates(kCustomers);
    EXPECT_EQ(customers->selectionSize, 0) << "the server's selection is empty too";
}

TEST_P(TableStateTest, OverridesAreRefusedWhereNoRelationCanRun)
{
    FieldContextBlock* block = GetTableState(kCustomers)->fieldContext.get();
    struct Case {
        int16_t field;
        const char* why;
    };
    const Case cases[] = {
        { kCustomerOrders, "a subtable field" },
        { kCustomerPhoto, "a picture field" },
        { kCustomerName, "a field without relation" },
        { 0, "no field" },
        { 99, "a field past the last" },
    };
    for (const Case& c : cases) {
        // A refusal happens in the client, before anything is sent, which the request count after
        // the loop confirms. The last two cases lie just below and well beyond the valid field
        // numbers.
        EXPECT_FALSE(SetFieldAutoRelations(block, c.field, kRelationAutomatic, kRelationAutomatic)) << c.why;
    }
    EXPECT_EQ(CountSent(req_autolien), 0);
    // Two zeros ask for no change in either direction, so no request is worth sending.
    SetAllFieldAutoRelations(block, 0, 0);
    EXPECT_EQ(CountSent(req_autolien), 0) << "nothing to change";
    SetAllFieldAutoRelations(block, kRelationManual, 0);
    ASSERT_EQ(CountSent(req_autolien), 1);
    // The request is copied, because the vector that TakeRequests returns is gone at the end of
    // this statement.
    const SentRequest sent = TakeRequests().back();
    // The payload is ten 16-bit words. The first five are the two settings, the table, the field
    // and the subtable level.
    ASSERT_EQ(sent.payload.size(), 20u);
    int16_t words[10];
    for (int32_t i = 0; i < 10; ++i) {
        words[i] = LoadI16(sent.payload.data() + 2 * i);
        // A server of the other order gets each word swapped, so it is swapped back: 0x0100
        // becomes 0x0001. The unsigned casts matter: 0xFF00 shifted right as a signed number would
        // drag its sign along and give 0xFFFF instead of 0x00FF.
        if (OtherOrder())
            words[i] = int16_t(uint16_t(words[i]) >> 8 | uint16_t(words[i]) << 8);
    }
    EXPECT_EQ(words[0], kRelationManual);
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(words[2], kCustomers);
    EXPECT_EQ(words[3], 0) << "every field";
    EXPECT_EQ(words[4], 0) << "no subtable level";
}

TEST_P(TableStateTest, EachProcessHasItsOwnStates)
{
    // Changing this number is all it takes to act as another process, since the hook below answers
    // with it. Being static, it can be read by a lambda without captures.
    static int16_t sProcess = 1;
    SchedulerHooks hooks;
    hooks.currentProcess = [](void*) { return sProcess; };
    SetSchedulerHooks(hooks);
    ASSERT_TRUE(LoadCurrentRecord(7, kCustomers, false, false));
    sProcess = 2;
    EXPECT_EQ(GetTableState(kCustomers)->loaded, 0) << "process 2 has no current record";
    // The second process takes a different record, so the two do not compete for one lock and a
    // mixed-up state would show as a wrong number.
    ASSERT_TRUE(LoadCurrentRecord(8, kCustomers, false, false));
    sProcess = 1;
    EXPECT_EQ(GetTableState(kCustomers)->recordNumber, 7);
    ClearSent();
    // Process 1 is current at this point: the states to release are chosen by the argument and not
    // by the current process.
    ReleaseProcessTableStates(2);
    EXPECT_EQ(CountSent(kReqReleaseRecord), 1) << "process 2's lock goes with it";
    sProcess = 2;
    EXPECT_EQ(GetTableState(kCustomers)->loaded, 0) << "made anew";
    // The number keeps its value into the run for the other byte order, where its initializer is
    // not applied again, so it has to go back to 1.
    sProcess = 1;
    SetSchedulerHooks({});
}

// Replies of request 2 that do not hold together.
TEST_P(TableStateTest, BadLoadRepliesAreRefusedWithTheImageError)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> reply;
    };
    const std::vector<uint8_t> header = { 0, 0 };
    // A reply is a lock status of two bytes followed by the record's image. The image begins with
    // a marker, the size of the data and the number of fields, each in two bytes. The last case
    // announces 100 bytes of data and brings 2.
    const Case cases[] = {
        { "empty reply", {} },
        { "lock status only", { 0, 0 } },
        { "marker 0", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "truncated header", { 0, 0, 1, 0, 4 } },
        { "512 fields", { 0, 0, 1, 0, 0, 0, 0, 2, 0, 0 } },
        { "data past the end", { 0, 0, 1, 0, 100, 0, 0, 0, 0, 0, 1, 2 } },
    };
    for (const Case& c : cases) {
        // Each round has to start without reports, or the count of one below would fail from the
        // second case on.
        fReports.clear();
        Script(kReqLoadRecord, { 0, true, c.reply });
        // A bad image does not make the load fail. The record becomes current with empty values,
        // and only the report tells of the error.
        EXPECT_TRUE(LoadCurrentRecord(3, kCustomers, false, false)) << c.name << ": an empty record";
        TableState* state = GetTableState(kCustomers);
        ASSERT_NE(state->record, nullptr) << c.name;
        EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), "") << c.name;
        ASSERT_EQ(fReports.size(), 1u) << c.name;
        EXPECT_EQ(fReports[0].second, kErrBadRecordImage) << c.name;
    }
}

TEST_P(TableStateTest, BadRelationTrailersAreRefused)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> reply;
    };
    // Here the two bytes of lock status are followed by a trailer length of four bytes and then by
    // the relation entries. The first case ends before its length is complete.
    const Case cases[] = {
        { "no trailer length", { 0, 0, 0 } },
        { "trailer longer than the reply", { 0, 0, 0, 0, 0, 24 } },
        { "trailer not whole entries", { 0, 0, 0, 0, 0, 5, 1, 2, 3, 4, 5 } },
        { "negative trailer", { 0, 0, 0xFF, 0xFF, 0xFF, 0xF4 } },
    };
    for (const Case& c : cases) {
        fReports.clear();
        Script(req_loadrec, { 0, true, c.reply });
        (void)LoadCurrentRecord(3, kCustomers, true, false);   // the state it leaves is checked
        // A refused trailer leaves the customer read-only.
        EXPECT_EQ(GetTableState(kCustomers)->readOnly, 1) << c.name;
        ASSERT_EQ(fReports.size(), 1u) << c.name;
        EXPECT_EQ(fReports[0].second, kErrBadRecordImage) << c.name;
        // No relation from a refused trailer takes effect, so the city stays unloaded.
        EXPECT_EQ(GetTableState(kCities)->loaded, 0) << c.name;
    }
}

// A city's image as a server of the other byte order sends it.
std::vector<uint8_t> CityImageOfTheOtherOrder(const VTableDef* cities)
{
    // The record is packed in this machine's order first and then flipped in place, so the image
    // has the real layout and only its byte order differs.
    RecordBuffer* city = NewRecordBuffer(cities);
    SetRecordFieldValue(cities, city, kCityNumber, LongValue(4321));
    SetRecordFieldValue(cities, city, kCityName, AlphaValue("Quito"));
    FieldValue founded;
    founded.date[0] = 6;
    founded.date[1] = 12;
    founded.date[2] = 1534;
    SetRecordFieldValue(cities, city, 3, founded);
    // The size is computed beforehand, and PackRecord is given it as the limit of the buffer.
    std::vector<uint8_t> image(size_t(ComputePackedRecordSize(cities, city, -2)));
    int32_t position = 0;
    EXPECT_EQ(PackRecord(cities, city, -1, image.data(), int32_t(image.size()), &position), 0);
    // The image's own entries: type, out-of-line flag, offset.
    const int16_t count = LoadI16(image.data() + 4);
    uint8_t* data = image.data() + 8 + 4 * count;
    for (int16_t i = 0; i < count; ++i) {
        uint8_t* entry = image.data() + 8 + 4 * i;
        // The offset has to be read before the swap at the end of the loop. Once swapped, an
        // offset of 4 would read as 1024 and point outside the image.
        const int16_t offset = LoadI16(entry + 2);
        // Only values with a byte order are turned. A long integer is swapped as four bytes and a
        // date is reversed as one run of six, so its three words change places too. Text stays as
        // it is.
        if (entry[0] == kFieldLongInteger)
            Swap32At(data + offset);
        else if (entry[0] == kFieldDate)
            ReverseBytes(data + offset, 6);
        Swap16At(entry + 2);
    }
    // The header goes last, when nothing in this function needs to read it any more.
    Swap16At(image.data());
    Swap16At(image.data() + 2);
    Swap16At(image.data() + 4);
    // The buffer was made here and is released here. The image holds its own copy of the packed
    // bytes.
    ReleaseRecordBuffer(cities, city);
    return image;
}

TEST_P(TableStateTest, ImageOfTheOtherOrderIsFlippedBeforeItIsRead)
{
    // The two zero bytes are the lock status that precedes the image in a load reply.
    std::vector<uint8_t> reply = { 0, 0 };
    const std::vector<uint8_t> image = CityImageOfTheOtherOrder(Definition(kCities));
    // The marker is 1 in the sender's order. With its bytes exchanged, 0x0001 reads as 0x0100,
    // which is 256, and so the reader can recognise a foreign image.
    ASSERT_EQ(LoadI16(image.data()), 256) << "the marker as this order reads it";
    reply.insert(reply.end(), image.begin(), image.end());
    Script(kReqLoadRecord, { 0, true, reply });
    ASSERT_TRUE(LoadCurrentRecord(0, kCities, false, false));
    EXPECT_TRUE(fReports.empty());
    // 4321 is 0x10E1. Left unflipped it would read as 0xE1100000, a negative number, so a missed
    // swap cannot go unnoticed.
    EXPECT_EQ(CurrentLong(kCities, kCityNumber), 4321);
    EXPECT_EQ(CurrentAlpha(kCities, kCityName), "Quito");
    FieldValue founded;
    GetRecordFieldValue(Definition(kCities), GetTableState(kCities)->record, 3, &founded);
    EXPECT_EQ(founded.date[2], 1534);
    EXPECT_EQ(founded.date[1], 12);
    EXPECT_EQ(founded.date[0], 6);
}

TEST(ReplyCursor, ReadsOnlyWhatRemains)
{
    const uint8_t bytes[] = { 1, 2, 3, 4, 5 };
    // The cursor holds the bytes, their size and the position of the next read. Starting at 1, a
    // read of three takes 2, 3 and 4 and stops at position 4.
    ReplyCursor cursor{ bytes, 5, 1 };
    uint8_t out[4] = {};
    EXPECT_EQ(ReadReplyBytes(cursor, 3, out), 0);
    EXPECT_EQ(out[2], 4);
    EXPECT_EQ(cursor.position, 4);
    // One byte is left and two are asked for. The read is refused as a whole, without handing out
    // the one byte or moving the position.
    EXPECT_EQ(ReadReplyBytes(cursor, 2, out), kErrBadRecordImage);
    EXPECT_EQ(cursor.position, 4) << "nothing read";
    // A negative count needs its own check, since -1 is never more than what remains.
    EXPECT_EQ(ReadReplyBytes(cursor, -1, out), kErrBadRecordImage);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TableStateTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
