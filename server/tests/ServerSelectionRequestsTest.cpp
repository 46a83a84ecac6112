// The selection requests across the dispatcher, with the SQLite record
// store of the test structure: payloads that fall short or name no table
// are refused with their error, a load with relations locks and reports
// the related records, and bit tables become selections.
#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/ServerRecordRequests.h"
#include "server/ServerResourceStore.h"
#include "protocol/WireBuffer.h"
#include "server/tests/ServerTestSupport.h"

#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"

#include "framework/core/ByteSwap.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace ServerSelectionRequestsTest_local {

namespace {

// Numbers of the two tables these tests use. Field 3 of a customer holds a city's number and field
// 1 of a city is that number, so loading customer 0 (city 20) leads to city record 1.
constexpr int16_t kCustomers = 1;
constexpr int16_t kCities = 2;

// Serves a small SQLite database through the dispatcher to two links. Requests are packed by hand,
// passed straight to the dispatcher, and checked through the reply bytes and through the lock and
// selection state the dispatcher keeps. Both links share one record store, which is what lets a
// lock taken by one show up in the other's reply.
class SelectionRequestsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        std::filesystem::copy_file(KQ_TEST_STRUCTURE, PathOf("server/Records.structure"));
        int32_t ref = 0;
        ASSERT_EQ(fStore->AddFile(PathOf("server/Records.structure").c_str(), FourCC("BAS5"), &ref), 0);
        ASSERT_EQ(OpenServedDatabase(*fStore, ref, StoreLocation("server/Records.sqlite"), &fDatabase), 0);
        // The dispatcher gets plain pointers while fDatabase stays the owner, so fDatabase must
        // outlive the dispatcher's use of them; TearDown follows that order.
        fDispatcher->SetRecordStore(fDatabase.structure.get(), fDatabase.store.get());
        fFirst = fDispatcher->ConnectClient();
        fSecond = fDispatcher->ConnectClient();
        // Cities 10 and 20; customers in city 20, 10, 20.
        for (int32_t number : { 10, 20 })
            Add(kCities, 1, number);
        for (int32_t city : { 20, 10, 20 })
            Add(kCustomers, 3, city);
    }
    void TearDown() override
    {
        // The dispatcher goes before the database it points into, and the base class tears down
        // last, once the store has been let go.
        fTransport.reset();
        fDispatcher.reset();
        fDatabase = ServedDatabase();
        ServerTest::TearDown();
    }

    // Creates one record with a single long field set. ASSERT_EQ in here leaves only this helper,
    // so SetUp would carry on after a failure. Record numbers follow the order of the calls, from
    // 0, and the tests rely on that.
    void Add(int16_t table, int16_t field, int32_t number)
    {
        const VTableDef* def = fDatabase.structure->TableDef(table);
        RecordBuffer* record = NewRecordBuffer(def);
        FieldValue value;
        value.longValue = number;
        SetRecordFieldValue(def, record, field, value);
        // The size is taken after the field is set, so that the image fits the record as it will
        // be packed.
        std::vector<uint8_t> image(size_t(ComputePackedRecordSize(def, record, -2)));
        int32_t position = 0;
        ASSERT_EQ(PackRecord(def, record, -1, image.data(), int32_t(image.size()), &position), 0);
        ReleaseRecordBuffer(def, record);
        int32_t created = -1;
        ASSERT_EQ(fDatabase.store->CreateRecord(table, image.data(), int32_t(image.size()), &created), 0);
    }
    WireWriter Payload() const { return WireWriter(fDispatcher->WireOrder() != HostByteOrder()); }
    DispatchResult Send(int16_t client, int16_t code, const std::vector<uint8_t>& payload)
    {
        DispatchResult result;
        fDispatcher->Dispatch(client, code, payload.data(), int32_t(payload.size()), &result);
        return result;
    }
    // Builds a 40-byte load request: record, table, two single bytes and a 32-byte block. The
    // refused six-byte load in the test below stops right after the table.
    std::vector<uint8_t> LoadWithRelations(int32_t record, int16_t table)
    {
        WireWriter w = Payload();
        w.PutS32(record);
        w.PutS16(table);
        w.PutU8(1);
        w.PutU8(0);
        w.PutBytes(std::string(32, '\0').data(), 32);
        return w.Bytes();
    }
    // Reads the link's selection from the dispatcher's own state, so a test can check it without
    // trusting another request to report it.
    const std::vector<int32_t>& Selection(int16_t client, int16_t table)
    {
        return fDispatcher->Records().Link(client).selections[table].records;
    }

    ServedDatabase fDatabase;
    int16_t fFirst = 0;
    int16_t fSecond = 0;
};

TEST_F(SelectionRequestsTest, BadPayloadsAreRefused)
{
    struct Case {
        int16_t code;
        std::vector<uint8_t> payload;
        int16_t error;
        const char* why;
    };
    std::vector<uint8_t> keyOfText(90, 0);
    keyOfText[0] = 2;        // a text: no key of that type
    keyOfText[86] = 1;       // field 1, in this machine's order (the wire order here)
    // Two bytes of 0xFF make a 16-bit -1 in either byte order.
    keyOfText[88] = 0xFF;
    keyOfText[89] = 0xFF;
    std::vector<uint8_t> overrides(20, 0);
    overrides[0] = 7;        // no such setting
    overrides[4] = kCustomers;
    // Error codes repeat between cases, so the text in why tells which one failed. The table 0
    // case is two bytes of bits plus a full six-byte trailer (table, count), long enough to get
    // past the length check and reach the table check.
    const Case cases[] = {
        { req_putfic, { 0, 0, 0, 0, 1 }, kServerErrBadPayload, "a short position" },
        { req_sheettosel, { 1, 2, 3 }, kServerErrBadPayload, "no trailer" },
        { req_sheettosel, { 0xFF, 9, 0, 0, 0, 0, 0, 0 }, kStoreErrNoTable, "table 0" },
        { req_findcle, std::vector<uint8_t>(40, 0), kServerErrBadPayload, "a short key" },
        { req_findcle, keyOfText, kServerErrBadPayload, "a key of the wrong type" },
        { req_loadrec, { 0, 0, 0, 0, 1, 0 }, kServerErrBadPayload, "no switches or tables" },
        { req_autolien, { 1, 0, 1 }, kServerErrBadPayload, "three bytes" },
        { req_autolien, overrides, kServerErrBadPayload, "a setting out of range" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Send(fFirst, c.code, c.payload).error, c.error) << c.why;
    }
}

TEST_F(SelectionRequestsTest, LoadWithRelationsLocksTheRelatedRecordAndReportsIt)
{
    DispatchResult first = Send(fFirst, req_loadrec, LoadWithRelations(0, kCustomers));
    ASSERT_EQ(first.error, 0);
    ASSERT_TRUE(first.hasReply);
    WireReader reader(first.reply.data(), int32_t(first.reply.size()), fDispatcher->WireOrder() != HostByteOrder());
    int16_t lock = -1;
    int32_t trailer = -1;
    ASSERT_TRUE(reader.GetS16(&lock) && reader.GetS32(&trailer));
    EXPECT_EQ(lock, 0);
    ASSERT_EQ(trailer, 12);
    // The related entry is read from the end of the reply: table 2, record 4, lock 2 and size 4
    // bytes make the 12 that the trailer length announced.
    WireReader entry(first.reply.data() + first.reply.size() - 12, 12, fDispatcher->WireOrder() != HostByteOrder());
    int16_t table = 0;
    int32_t record = 0;
    int16_t relatedLock = -1;
    int32_t size = 0;
    ASSERT_TRUE(entry.GetS16(&table) && entry.GetS32(&record) && entry.GetS16(&relatedLock) && entry.GetS32(&size));
    EXPECT_EQ(table, kCities);
    EXPECT_EQ(record, 1) << "city 20";
    EXPECT_EQ(relatedLock, 0);
    EXPECT_EQ(size, 1);
    // The lock belongs to the link that asked for the load, and the related record also becomes
    // that link's selection of cities.
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCities, 1), fFirst);
    EXPECT_EQ(Selection(fFirst, kCities), std::vector<int32_t>{ 1 });

    // Customer 2 lives in the same city: another link gets it read-only.
    DispatchResult second = Send(fSecond, req_loadrec, LoadWithRelations(2, kCustomers));
    // A related record locked elsewhere does not fail the load; only the lock word in its entry
    // changes, from 0 to 1.
    ASSERT_EQ(second.error, 0);
    WireReader other(second.reply.data() + second.reply.size() - 12, 12,
        fDispatcher->WireOrder() != HostByteOrder());
    ASSERT_TRUE(other.GetS16(&table) && other.GetS32(&record) && other.GetS16(&relatedLock));
    EXPECT_EQ(record, 1);
    EXPECT_EQ(relatedLock, 1) << "the first link holds the city";
    fDispatcher->DisconnectClient(fFirst);
    // LockHolder gives 0 when no link holds the record.
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCities, 1), 0) << "the lock went with the link";
}

TEST_F(SelectionRequestsTest, BitTablesBecomeSelections)
{
    struct Case {
        int16_t table;
        int32_t count;
        std::vector<int32_t> selection;
        const char* why;
    };
    // The cases share one link and run in order. The second leaves { 0 }, so the third shows a
    // real replacement, and the last expects the { 0, 2 } which the third left behind.
    const Case cases[] = {
        { kCustomers, 3, { 0, 2 }, "bits 0 and 2 of three records" },
        { kCustomers, 1, { 0 }, "the count cuts bit 2" },
        { int16_t(kSetAsSelectionFlag + kCustomers), 3, { 0, 2 }, "a flagged table" },
        // The records the link created in a transaction join the
        // selection: without one, the selection stays.
        { int16_t(-kCustomers), 3, { 0, 2 }, "the transaction range adds nothing here" },
    };
    for (const Case& c : cases) {
        WireWriter w = Payload();
        // The lowest bit of the first byte is record 0, so 0x85 marks records 0, 2 and 7. A count
        // of 3 drops bit 7, and a count of 1 drops bit 2 as well.
        w.PutU8(0x05 | 0x80);   // bits 0 and 2, and bit 7 past every record
        w.PutU8(0);
        w.PutS16(c.table);
        w.PutS32(c.count);
        ASSERT_EQ(Send(fFirst, req_sheettosel, w.Bytes()).error, 0) << c.why;
        EXPECT_EQ(Selection(fFirst, kCustomers), c.selection) << c.why;
    }
}

} // namespace

} // namespace ServerSelectionRequestsTest_local
