// The record and selection requests against a real kqserver, in either
// byte order: deletion, selecting all records, making one current, the
// query block as the server reads it, the index lookup of keys, the
// relation path searched on the client, the excluded-tables set and the
// stack of pushed records with the locks its pushes take and release.
#include "db/RecordRequests.h"

#include "db/DatabaseClientHooks.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/tests/DbServerTestSupport.h"

#include "protocol/RecordBuffer.h"
#include "protocol/StructureBytes.h"

#include "framework/core/ExtendedReal.h"
#include "framework/files/ServerRequests.h"
#include "framework/util/BitFields.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

using RecordRequestsTest = DbServerTest;

// Reads a 16-bit value from a captured payload. The two bytes are copied out first, so the swap
// leaves the capture as it was sent and the same offset can be read again. The caller makes sure
// that offset + 1 lies inside the payload.
int16_t S16Of(const std::vector<uint8_t>& bytes, int32_t offset, bool otherOrder)
{
    uint8_t b[2] = { bytes[size_t(offset)], bytes[size_t(offset + 1)] };
    if (otherOrder)
        Swap16At(b);
    return LoadI16(b);
}

// The 32-bit counterpart of S16Of, swapping a copy of the four bytes in the same way; offset + 3
// has to lie inside the payload.
int32_t S32Of(const std::vector<uint8_t>& bytes, int32_t offset, bool otherOrder)
{
    uint8_t b[4];
    std::memcpy(b, bytes.data() + offset, 4);
    if (otherOrder)
        Swap32At(b);
    return LoadI32(b);
}

// Gives the first request with the code, or nullptr, which the tests also use to tell whether a
// request was sent at all. The pointer leads into the vector, so a list returned by TakeRequests
// has to be kept in a variable first.
const SentRequest* Find(const std::vector<SentRequest>& sent, int16_t code)
{
    for (const SentRequest& request : sent)
        if (request.code == code)
            return &request;
    return nullptr;
}

TEST_P(RecordRequestsTest, DeletingTheCurrentRecordSendsTheTableNegated)
{
    // The record has to be loaded for the deletion to concern the current one. The load's own
    // requests are then dropped, so that the list holds only what the deletion sends.
    ASSERT_TRUE(LoadCurrentRecord(12, kCustomers, false, false));
    ClearSent();
    EXPECT_TRUE(DeleteRecordOnServer(kCustomers, 12, /*current=*/true));
    std::vector<SentRequest> sent = TakeRequests();
    const SentRequest* deletion = Find(sent, kReqDeleteRecord);
    ASSERT_NE(deletion, nullptr);
    // The table's word follows at offset 4, and its negative sign is what marks the deleted record
    // as the current one. It is read without S16Of because this payload is captured before its
    // conversion.
    EXPECT_EQ(LoadI16(deletion->payload.data() + 4), -kCustomers) << "host order: the channel converts";
    EXPECT_NE(Find(sent, kReqSelectionStates), nullptr) << "the selection is resynchronised";
    EXPECT_EQ(GetTableState(kCustomers)->loaded, 0);
    // The count is the record-number range, which a deletion in the
    // middle leaves as it was.
    EXPECT_EQ(TableRecordCount(kCustomers), kCustomerCount);

    // The same deletion again now fails, and the failure shows in four places: the result, the
    // failure flag, the last save error and a single report. One report in all also means that the
    // first deletion made none.
    EXPECT_FALSE(DeleteRecordOnServer(kCustomers, 12, false)) << "gone already";
    EXPECT_TRUE(RecordOperationFailed());
    EXPECT_NE(LastSaveError(), 0);
    ASSERT_EQ(fReports.size(), 1u);
    EXPECT_EQ(fReports[0].first, kMessageRecordOperation);
    // Lowers the flag the refused deletion raised, so that it does not stay up after this test.
    SetRecordOperationFailed(false);
}

TEST_P(RecordRequestsTest, EmptySelectionLeavesNoCurrentRecord)
{
    // The scripted answer carries four zero bytes, a selection size of 0 that reads the same in
    // either byte order.
    Script(kReqSelectAll, { 0, true, { 0, 0, 0, 0 } });
    SelectAllRecords(kCities);
    TableState* state = GetTableState(kCities);
    EXPECT_EQ(state->selectionSize, 0);
    EXPECT_EQ(state->selectionPosition, 0);
    EXPECT_EQ(state->loaded, 0);
    Script(kReqSelectAll, { -20010, false, {} });
    SelectAllRecords(kCities);
    EXPECT_EQ(state->selectionSize, 0) << "no reply: an empty selection";
}

TEST_P(RecordRequestsTest, MakingARecordCurrentCanSelectOnlyIt)
{
    // Starting from all customers makes the reduction visible: the size drops to 1 and record 33,
    // formerly far down the selection, stands at position 0.
    SelectAllRecords(kCustomers);
    EXPECT_TRUE(MakeRecordCurrent(33, kCustomers, /*selectOnlyIt=*/true));
    TableState* state = GetTableState(kCustomers);
    EXPECT_EQ(state->recordNumber, 33);
    EXPECT_EQ(state->selectionSize, 1);
    EXPECT_EQ(state->selectionPosition, 0);
    // The selection is brought in step with the server before its rows are asked for, so that
    // position 0 is looked up in the new selection and not in the one of all records.
    SyncSelectionStates(kCustomers);
    EXPECT_EQ(GetSelectedRecordNumber(0, kCustomers), 33);

    // Asking for no record is not ignored: the call returns false, and with selectOnlyIt set it
    // leaves an empty selection and nothing loaded.
    EXPECT_FALSE(MakeRecordCurrent(kNoRecord, kCustomers, true));
    EXPECT_EQ(state->selectionSize, 0);
    EXPECT_EQ(state->loaded, 0);

    // The selection is filled again so that the size of 0 below can only come from the failed
    // call. Record 900 lies beyond the last customer, 69.
    SelectAllRecords(kCustomers);
    EXPECT_FALSE(MakeRecordCurrent(900, kCustomers, true)) << "no such record";
    EXPECT_EQ(state->selectionSize, 0) << "the selection is emptied";
}

TEST_P(RecordRequestsTest, QueryWithoutLinesSendsNothing)
{
    // A query without lines selects nothing and needs no server, yet it counts as completed: OK is
    // set to 1, unlike a stopped query, which sets it to 0.
    EXPECT_EQ(RunQuery(kCustomers, 0), 0);
    EXPECT_TRUE(fSent.empty());
    EXPECT_EQ(fOKUpdates, std::vector<int16_t>{ 1 });
}

// The block starts with two words, the line count and the table, followed by 96 bytes for each
// line and, when there is an extension, 12 more bytes for each line after all of them. The rounds
// vary the flag, the extension and the search in the selection, and check the bytes at fixed
// offsets.
TEST_P(RecordRequestsTest, QueryBlockIsLaidOutForTheServer)
{
    struct Case {
        int16_t flag;
        bool extension;
        bool inSelection;
    };
    const Case cases[] = { { 0, false, false }, { 1, false, false }, { 0, true, false }, { 1, true, true } };
    for (const Case& c : cases) {
        const std::string name = "flag " + std::to_string(c.flag) + (c.extension ? " with extension" : "");
        // The age is an integer field, but the value is given as a real with type 1, so the line
        // exercises the conversion of a real inside the block.
        FieldValue price;
        price.real = 12.5;
        AddQueryLine(kCustomers, 0, kCustomerAge, 4, &price, kQueryFirstLine, 1);
        // City 20 belongs to the customers whose number leaves 1 when divided by 3. Of these, the
        // ages above 12.5 run from 13 to 67 in steps of 3, which makes (67 - 13) / 3 + 1 = 19
        // records.
        FieldValue city = LongValue(20);
        AddQueryLine(kCustomers, 0, kCustomerCity, kQueryIsEqual, &city, kQueryAnd, 9);
        TableState* state = GetTableState(kCustomers);
        ASSERT_EQ(state->queryLineCount, 2);
        if (c.extension) {
            // 24 bytes are 12 for each of the two lines. Only the first byte is set, so its place
            // in the sent block tells whether the extension was reversed. The table state owns the
            // handle, and the query has to leave it empty.
            state->queryExtension = OwnedHandle(TbNewHandleClear(24));
            (*state->queryExtension.Get())[0] = 7;
        }
        CurrentDatabaseProcess().queryInSelection = c.inSelection;
        fOKUpdates.clear();
        // Older than 12.5 in city 20: customers 13, 16, ... 67.
        EXPECT_EQ(RunQuery(kCustomers, c.flag), 19) << name;
        EXPECT_EQ(fOKUpdates, std::vector<int16_t>{ 1 }) << name;
        EXPECT_EQ(state->queryLineCount, 0) << name << ": the lines are cleared in every case";
        EXPECT_FALSE(state->queryLines) << name;
        EXPECT_FALSE(state->queryExtension) << name;
        std::vector<SentRequest> sent = TakeRequests();
        ASSERT_EQ(sent.size(), 1u) << name;
        // The setting in the process record chooses the request code: 97 when the query searches
        // only the current selection, 35 otherwise.
        EXPECT_EQ(sent[0].code, c.inSelection ? 97 : 35) << name;
        const std::vector<uint8_t>& block = sent[0].payload;
        // Two lines give 4 + 96 * 2 = 196 bytes, or 4 + 108 * 2 = 220 with the extension.
        ASSERT_EQ(block.size(), size_t(4 + (c.extension ? 108 : 96) * 2)) << name;
        const bool swap = OtherOrder();
        // Both leading words carry a second meaning in their sign: a negative count announces the
        // extension, and a negative table stands for flag 0.
        EXPECT_EQ(S16Of(block, 0, swap), c.extension ? -2 : 2) << name;
        EXPECT_EQ(S16Of(block, 2, swap), c.flag == 0 ? -kCustomers : kCustomers) << name;
        // The first line starts at byte 4, with its field at +0, table at +2, operator at +4,
        // value at +8 and connector at +92. The second starts at byte 100, hence the offsets 108
        // and 192 further down.
        EXPECT_EQ(S16Of(block, 4, swap), kCustomerAge) << name;
        EXPECT_EQ(S16Of(block, 6, swap), kCustomers) << name << ": the query's table for 0";
        EXPECT_EQ(block[8], 4) << name;
        // 12.5 as the stored real: the mantissa's words from the least
        // significant (0xC800 last of them), then the exponent word 0x4002.
        const uint8_t stored[10] = { 0, 0, 0, 0, 0, 0, 0xC8, 0x00, 0x40, 0x02 };
        // 12.5 is 1.5625 * 2^3: the exponent word is 16383 + 3 = 0x4002, and the top mantissa word
        // is 1.5625 * 32768 = 0xC800. The expected bytes do not depend on the byte order, unlike
        // the integers around them.
        EXPECT_EQ(std::memcmp(block.data() + 12, stored, 10), 0) << name << ": the stored real in either order";
        EXPECT_EQ(block[96], kQueryFirstLine) << name;
        EXPECT_EQ(block[100 + 92], kQueryAnd) << name;
        EXPECT_EQ(S32Of(block, 100 + 8, swap), 20) << name;
        if (c.extension) {
            // The extension begins at 4 + 192 = 196. Reversing its 24 bytes as one piece moves the
            // first byte to the last place, 196 + 23 = 219.
            EXPECT_EQ(block[4 + 192 + (swap ? 23 : 0)], 7) << name << ": the extension reversed as a whole";
        }
    }
    // The setting lives in the process record and not in the query, so it is put back by hand
    // after the last round.
    CurrentDatabaseProcess().queryInSelection = false;
}

TEST_P(RecordRequestsTest, QueryWithoutProgressExchangeReadsNoTrailer)
{
    // The server announced progress, but no exchange is registered: the
    // operation counts as stopped and nothing more is read from the link.
    fWithProgressExchange = false;
    Script(35, { 0, true, { 100, 0, 0, 0 } });
    FieldValue age;
    age.word = 3;
    AddQueryLine(kCustomers, 0, kCustomerAge, kQueryIsEqual, &age, kQueryFirstLine, 8);
    // The earlier updates are dropped so that the single 0 below belongs to this query. Even a
    // query that counts as stopped has to free its lines, or they would be joined to the next one.
    fOKUpdates.clear();
    EXPECT_EQ(RunQuery(kCustomers, 0), 0);
    EXPECT_EQ(fOKUpdates, std::vector<int16_t>{ 0 });
    EXPECT_FALSE(GetTableState(kCustomers)->queryLines);
    EXPECT_EQ(DatabaseBusyCount(0), 0) << "the pending-operations count is back where it was";
    EXPECT_TRUE(LoadCurrentRecord(1, kCustomers, false, false)) << "the link still answers";
}

TEST_P(RecordRequestsTest, KeysAreLookedUpInTheIndex)
{
    // A lookup answers the number of the record holding the key, counted from 0, so name C07 gives
    // 7. A key that is not in the index, a null value and a request without a reply all give -1.
    FieldValue name = AlphaValue("C07");
    EXPECT_EQ(FindKeyValue(&name, 0, kCustomerName, kCustomers), 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name.alpha + 1), name.alpha[0]), "C07");
    // The cities are numbered 10, 20 and 30 in record order, so number 20 is found in record 1.
    FieldValue number = LongValue(20);
    EXPECT_EQ(FindKeyValue(&number, 9, kCityNumber, kCities), 1);
    FieldValue missing = AlphaValue("ZZZ");
    EXPECT_EQ(FindKeyValue(&missing, 0, kCustomerName, kCustomers), -1);
    EXPECT_EQ(FindKeyValue(nullptr, 0, kCustomerName, kCustomers), -1);
    // This key was found a moment ago; the -1 therefore comes from the missing reply and not from
    // the key.
    Script(req_findcle, { -20010, false, {} });
    EXPECT_EQ(FindKeyValue(&number, 9, kCityNumber, kCities), -1) << "no reply";
}

TEST_P(RecordRequestsTest, RealKeyTravelsAsADoubleOnlyInTheSameOrder)
{
    Script(req_findcle, { 0, true, { 0, 0, 0, 0 } });
    FieldValue value;
    value.real = -3.25;
    (void)FindKeyValue(&value, 1, 2, kCustomers);   // only the request sent is checked
    // The requests are kept in a variable because Find returns a pointer into them; with a
    // temporary list it would dangle at the next statement.
    const std::vector<SentRequest> requests = TakeRequests();
    const SentRequest* sent = Find(requests, req_findcle);
    ASSERT_NE(sent, nullptr);
    // The request has a fixed size whatever the key: the type at byte 0, the value from byte 2,
    // the field at 86 and the table, negated, at 88.
    ASSERT_EQ(sent->payload.size(), 90u);
    EXPECT_EQ(sent->payload[0], 1);
    // When the orders differ, the key goes as the ten bytes of a stored real; otherwise the eight
    // bytes of the host's double are sent as they are. -3.25 is exact in both forms, so the
    // comparisons need no tolerance.
    if (OtherOrder()) {
        uint8_t stored[10];
        DoubleToExtended80(-3.25, stored);
        EXPECT_EQ(std::memcmp(sent->payload.data() + 2, stored, 10), 0);
    } else {
        double sentValue = 0;
        std::memcpy(&sentValue, sent->payload.data() + 2, 8);
        EXPECT_EQ(sentValue, -3.25);
    }
    EXPECT_EQ(S16Of(sent->payload, 86, OtherOrder()), 2);
    EXPECT_EQ(S16Of(sent->payload, 88, OtherOrder()), -kCustomers);
}

// Requests 2, 3 and 89 answer the record image in the server's byte order,
// as the rest of the reply: its marker reads 256 here when the orders
// differ, and the image flipped back holds the record.
TEST_P(RecordRequestsTest, RecordImagesComeInTheServersOrder)
{
    // The requests are made directly with ServerRequest, so that the reply is seen before the
    // client's record code converts it. The image starts after the 2-byte lock status, and for
    // request 89 after a further 4-byte trailer length, which gives offset 6.
    struct Case {
        const char* name;
        int16_t code;
        int32_t payloadSize;
        int16_t sendDescription;
        int32_t imageOffset;   // after the lock status (and 89's trailer length)
    };
    const Case cases[] = {
        {"load (2)", kReqLoadRecord, 6, kSwapRecordKey, 2},
        {"load related (3)", kReqLoadRelatedRecord, 6, kSwapRecordKey, 2},
        {"load with relations (89)", req_loadrec, 40, kSwapLoadWithRelations, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Large enough for the longest request, 40 bytes. The two short ones send only the first
        // 6: the record number and the table.
        uint8_t payload[40] = {};
        const int32_t record = 12;
        const int16_t readOnlyTable = -kCustomers;   // no lock to release after
        std::memcpy(payload, &record, 4);
        std::memcpy(payload + 4, &readOnlyTable, 2);
        OwnedHandle reply(ServerRequest(c.code, payload, c.payloadSize, c.sendDescription, 0));
        ASSERT_TRUE(reply);
        // The reply is copied out of its handle, because the image is swapped in place below and
        // the copy can be indexed and changed freely.
        std::vector<uint8_t> bytes(*reply.Get(), *reply.Get() + TbGetHandleSize(reply.Get()));
        ASSERT_GT(bytes.size(), size_t(c.imageOffset + 8));
        uint8_t* image = bytes.data() + c.imageOffset;
        const int32_t length = int32_t(bytes.size()) - c.imageOffset;
        // The marker is the word 1. With its two bytes in the opposite order, 0x0001 reads as
        // 0x0100, which is 256.
        EXPECT_EQ(LoadI16(image), OtherOrder() ? 256 : 1);

        (void)SwapByTemplate(image, length, /*alreadyLocal=*/!OtherOrder());   // the read below checks the image
        RecordBuffer* buffer = nullptr;
        int32_t position = 0;
        ASSERT_EQ(ReadRecordImage(Definition(kCustomers), image, length, &position, false, &buffer), 0);
        FieldValue name, age, city;
        GetRecordFieldValue(Definition(kCustomers), buffer, kCustomerName, &name);
        GetRecordFieldValue(Definition(kCustomers), buffer, kCustomerAge, &age);
        GetRecordFieldValue(Definition(kCustomers), buffer, kCustomerCity, &city);
        // The buffer made by ReadRecordImage is the test's to release. The three values were
        // fetched before this and are checked afterwards from their own variables.
        ReleaseRecordBuffer(Definition(kCustomers), buffer);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name.alpha + 1), name.alpha[0]), "C12");
        EXPECT_EQ(age.word, 12);
        // Customer 12 leaves 0 when divided by 3, which puts it in the first city, number 10.
        EXPECT_EQ(city.longValue, 10);
    }
}

TEST_P(RecordRequestsTest, RelationPathsAreFoundOnTheClient)
{
    // The path is listed from the target back: first the one table with its key field, then the
    // many table with the field that refers to it. A failed search empties the list, even when it
    // still held the path found before.
    std::vector<std::pair<int16_t, int16_t>> pairs;
    EXPECT_TRUE(FindRelationPath(kCustomers, kCities, &pairs));
    EXPECT_EQ(pairs, (std::vector<std::pair<int16_t, int16_t>>{ { kCities, kCityNumber }, { kCustomers, kCustomerCity } }));
    EXPECT_FALSE(FindRelationPath(kCities, kCustomers, &pairs)) << "relations lead from the many side";
    EXPECT_TRUE(pairs.empty());
    EXPECT_FALSE(FindRelationPath(kCustomers, kCustomers, &pairs)) << "no relation to itself";
    EXPECT_TRUE(pairs.empty());
    EXPECT_FALSE(FindRelationPath(kCustomers, 9, &pairs));
}

TEST_P(RecordRequestsTest, ExcludedTablesAreSentOnlyWhenChanged)
{
    SendExcludedTables();
    EXPECT_EQ(CountSent(kReqSendExcludedTables), 0) << "nothing changed yet";
    // The bit is set straight in the process record, without any call that announces it; the next
    // SendExcludedTables has to notice the difference by itself, and the one after it has to find
    // nothing new.
    BitFieldSet(CurrentDatabaseProcess().excludedTables, kCities, kBitField256Size);
    SendExcludedTables();
    SendExcludedTables();
    ASSERT_EQ(CountSent(kReqSendExcludedTables), 1);
    const SentRequest* sent = Find(fSent, kReqSendExcludedTables);
    ASSERT_EQ(sent->payload.size(), 32u);
    // The set of 256 bits travels as 32 bytes. With the most significant first, tables 0 to 7 are
    // in the last byte, where table n is the bit 1 << n.
    EXPECT_EQ(sent->payload[31], 1u << kCities) << "most significant byte first";
}

TEST_P(RecordRequestsTest, PushingKeepsTheRecordUnmodifiedAndTakesItsLock)
{
    ASSERT_TRUE(LoadCurrentRecord(9, kCustomers, false, false));
    TableState* state = GetTableState(kCustomers);
    ASSERT_EQ(state->modified, 0);
    ClearSent();
    // The push moves the lock to the copy on the stack: the server gets one push request, and the
    // record that stays current turns read-only although no other link holds it.
    ASSERT_TRUE(PushRecord(kCustomers));
    EXPECT_EQ(state->modified, 0) << "the deep copy is no change of the record";
    ASSERT_EQ(state->pushedCount, 1);
    EXPECT_EQ(state->pushedRecords[0].modified, 0);
    EXPECT_EQ(state->pushedRecords[0].recordNumber, 9);
    EXPECT_EQ(state->readOnly, 1) << "the pushed copy holds the record";
    EXPECT_EQ(CountSent(kReqPushRecord), 1);

    // Another record is made current so that the pop has something to replace: it has to release
    // record 10 as well as bring back record 9, writable again.
    ASSERT_TRUE(LoadCurrentRecord(10, kCustomers, false, false));
    ClearSent();
    PopRecord(kCustomers);
    EXPECT_EQ(CountSent(kReqPushRecord), 0);
    EXPECT_EQ(CountSent(kReqPopRecord), 1);
    EXPECT_EQ(CountSent(kReqReleaseRecord), 1) << "record 10 was unloaded";
    EXPECT_EQ(state->recordNumber, 9);
    EXPECT_EQ(state->readOnly, 0);
    EXPECT_EQ(state->modified, 0);
    EXPECT_EQ(state->pushedCount, 0);
    EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), "C09");

    ClearSent();
    PopRecord(kCustomers);
    EXPECT_TRUE(fSent.empty()) << "an empty stack does nothing";
    EXPECT_EQ(state->recordNumber, 9);
}

// A record the server does not hold under a lock can be pushed without any request, stays writable
// and is dropped from the stack just as silently.
TEST_P(RecordRequestsTest, PushesOfUnsavedRecordsAnnounceNothing)
{
    struct Case {
        int32_t recordNumber;
        uint8_t modified;
        const char* why;
    };
    const Case cases[] = {
        { kNewRecord, 1, "a new record" },
        { kFirstTransactionRecord + 5, 0, "a record new in a transaction" },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(LoadCurrentRecord(kNewRecord, kCustomers, false, false));
        TableState* state = GetTableState(kCustomers);
        // The number and the modified mark are written into the state by hand, which lets a new
        // record stand for one created in a transaction without opening one.
        state->recordNumber = c.recordNumber;
        state->modified = c.modified;
        ClearSent();
        ASSERT_TRUE(PushRecord(kCustomers)) << c.why;
        EXPECT_EQ(state->readOnly, 0) << c.why;
        EXPECT_EQ(state->modified, c.modified) << c.why;
        ReleaseAllRecordBuffers();
        EXPECT_EQ(state->pushedCount, 0) << c.why;
        EXPECT_TRUE(fSent.empty()) << c.why << ": no lock to push or release";
        // The record gets back the number it was loaded under before it is unloaded, so that the
        // unload does not act on the number set by hand.
        state->recordNumber = kNewRecord;
        UnloadCurrentRecord(kCustomers);
    }
    EXPECT_FALSE(PushRecord(kCustomers)) << "nothing current";
    EXPECT_FALSE(PushRecord(0));
}

TEST_P(RecordRequestsTest, ReleasingTheStacksReleasesThePushedLocks)
{
    ASSERT_TRUE(LoadCurrentRecord(4, kCustomers, false, false));
    ASSERT_TRUE(PushRecord(kCustomers));
    // The first push left the record read-only, so this one has no lock to take and must not cause
    // a release later: two copies on the stack, one release request.
    ASSERT_TRUE(PushRecord(kCustomers)) << "already read-only: no second announcement";
    ClearSent();
    ReleaseAllRecordBuffers();
    std::vector<SentRequest> sent = TakeRequests();
    ASSERT_EQ(sent.size(), 1u) << "only the push that took the lock";
    EXPECT_EQ(sent[0].code, kReqReleaseRecord);
    // The complement of 4 is -4 - 1 = -5. Unlike a plain negation, it is negative for record 0
    // too.
    EXPECT_EQ(S32Of(sent[0].payload, 0, OtherOrder()), -5) << "the number complemented, in the server's order";
    EXPECT_EQ(GetTableState(kCustomers)->pushedCount, 0);
}

// A record kept aside while other records of the table are made current
// comes back as it was kept: a new one still new with its typed value, a
// changed stored one the same record with its lock and its typed value, an
// unchanged one the record again.
TEST_P(RecordRequestsTest, AHeldRecordComesBackWithItsValues)
{
    // Each round loads a record, types into it or leaves it, holds it, makes customer 10 current
    // in its place and puts the held one back.
    struct Case {
        int32_t recordNumber;
        const char* typed;   // nullptr: left as loaded
        const char* name;    // the current record's after the put back
        uint8_t modified;
        const char* why;
    };
    const Case cases[] = {
        { kNewRecord, "Typed", "Typed", 1, "a new record being entered" },
        { 9, "Renamed", "Renamed", 1, "a stored record being changed" },
        { 9, nullptr, "C09", 0, "a stored record as loaded" },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(LoadCurrentRecord(c.recordNumber, kCustomers, false, false)) << c.why;
        TableState* state = GetTableState(kCustomers);
        if (c.typed != nullptr) {
            // The typed name differs from the one on the server, so finding it again after the put
            // back shows that the values came from the held record and not from a new load.
            SetRecordFieldValue(state->definition, state->record, kCustomerName, AlphaValue(c.typed));
            SetRecordFieldValue(state->definition, state->record, kCustomerCity, LongValue(20));
            state->modified = 1;
        }
        HeldRecord held;
        ASSERT_TRUE(held.Hold(kCustomers)) << c.why;
        // The walk over other records, as a report run makes them current.
        ASSERT_TRUE(LoadCurrentRecord(10, kCustomers, false, false)) << c.why;
        EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), "C10") << c.why;
        held.PutBack();
        EXPECT_EQ(state->recordNumber, c.recordNumber) << c.why;
        EXPECT_EQ(state->loaded, 1) << c.why;
        EXPECT_EQ(state->readOnly, 0) << c.why << ": the stored record's lock is taken again";
        EXPECT_EQ(state->modified, c.modified) << c.why;
        EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), c.name) << c.why;
        // The new record was given city 20, so putting it back has to load the related city again,
        // Rome.
        if (c.recordNumber == kNewRecord) {
            EXPECT_EQ(CurrentAlpha(kCities, kCityName), "Rome") << c.why << ": its relation is loaded";
        }
        // A second put back has nothing left to restore and must leave the current record alone.
        held.PutBack();
        EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), c.name) << c.why << ": put back once";
        UnloadCurrentRecord(kCustomers);
    }
    HeldRecord none;
    EXPECT_FALSE(none.Hold(kCustomers)) << "nothing current";
}

// The many-to-one relation of a record being entered finds its related
// record by the search, and the link stays in step for the loads after it.
TEST_P(RecordRequestsTest, ANewRecordsRelationLoadsItsRelatedRecord)
{
    ASSERT_TRUE(LoadCurrentRecord(kNewRecord, kCustomers, false, false));
    TableState* state = GetTableState(kCustomers);
    // The city is set only in the record on the client; the server has no such customer yet, so
    // the relation has to be followed from this value.
    SetRecordFieldValue(state->definition, state->record, kCustomerCity, LongValue(20));
    (void)LoadCurrentRecord(kRelationsOnly, kCustomers, true, false);
    EXPECT_EQ(state->recordNumber, kNewRecord) << "the new record stays current";
    EXPECT_EQ(GetTableState(kCities)->loaded, 1) << "the related city";
    EXPECT_EQ(CurrentAlpha(kCities, kCityName), "Rome");
    // Two loads in a row, each checked by its name: a reply left unread by the relation's search
    // would be taken for the answer to one of them.
    for (int32_t record : { 10, 11 }) {
        EXPECT_TRUE(LoadCurrentRecord(record, kCustomers, false, false)) << record;
        EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), "C" + std::to_string(record));
    }
}

TEST_P(RecordRequestsTest, QueryWithAnArraySendsTheReferenceAndTheValue)
{
    struct Case {
        int16_t destinationKind;
        const char* why;
    };
    const Case cases[] = { { kQueryDestinationSelection, "into the selection" },
        { kQueryDestinationVariable, "into a variable" } };
    for (const Case& c : cases) {
        uint8_t reference[kFieldReferenceSize] = {};
        for (int32_t i = 0; i < kFieldReferenceSize; ++i)
            reference[i] = uint8_t(i);
        ValueCell cell = {};
        cell.bytes[kCellTypeOffset] = kCellLongint;
        const int32_t value = 20;
        std::memcpy(cell.bytes + kCellValueOffset, &value, 4);
        CurrentDatabaseProcess().queryDestinationKind = c.destinationKind;
        SelectAllRecords(kCustomers);
        ClearSent();
        EXPECT_NE(QueryWithArray(reference, kCustomers, &cell), 0) << c.why << ": this server knows no such query";
        std::vector<SentRequest> sent = TakeRequests();
        const SentRequest* query = Find(sent, req_QueryWithArray);
        ASSERT_NE(query, nullptr) << c.why;
        // The value follows the 16-byte reference as one type byte at 16 and the four bytes of the
        // long integer from 17, 21 bytes in all.
        ASSERT_EQ(query->payload.size(), 16u + 1u + 4u) << c.why;
        EXPECT_EQ(query->payload[0], OtherOrder() ? 16 : 1) << c.why << ": reversed as a whole when converting";
        EXPECT_EQ(query->payload[16], kCellLongint) << c.why;
        EXPECT_EQ(S32Of(query->payload, 17, OtherOrder()), 20) << c.why;
        EXPECT_NE(Find(sent, kReqSelectionStates), nullptr) << c.why;
        TableState* state = GetTableState(kCustomers);
        // Only a query into the selection changes the current record; with a variable as
        // destination the position and record are not checked.
        if (c.destinationKind == kQueryDestinationSelection) {
            EXPECT_EQ(state->selectionPosition, 0) << c.why;
            EXPECT_EQ(state->recordNumber, 0) << c.why << ": the first selected record is current";
        }
    }
    // The destination kind belongs to the process record and would otherwise stay on the variable
    // after the last round.
    CurrentDatabaseProcess().queryDestinationKind = kQueryDestinationSelection;
    EXPECT_EQ(QueryWithArray(nullptr, kCustomers, nullptr), kTbParamErr);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, RecordRequestsTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
