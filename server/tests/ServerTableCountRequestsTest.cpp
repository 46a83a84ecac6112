// A table's record count (request 18) across the dispatcher, with the
// SQLite record store of the test structure: the records as the asking link
// sees them, a deletion counted at once, and bad payloads refused.
#include "server/ServerRecordRequests.h"
#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/ServerResourceStore.h"
#include "protocol/WireBuffer.h"
#include "server/tests/ServerTestSupport.h"

#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"

#include "framework/core/ByteSwap.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ServerTableCountRequestsTest_local {

namespace {

// Sends record-count requests through the dispatcher to a database opened on a copy of the test
// structure, and checks both the number and the errors that come back. The fixture opens the
// database during set-up and hands it to the dispatcher, then connects a client of its own.
// Records go straight into the store, while counts and the deletion travel as payloads in wire
// order, so a count also proves that dispatcher and store see the same data.
constexpr int16_t kCustomers = 1;
constexpr int16_t kCities = 2;

class TableCountRequestsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        std::filesystem::copy_file(KQ_TEST_STRUCTURE, PathOf("server/Records.structure"));
        int32_t ref = 0;
        ASSERT_EQ(fStore->AddFile(PathOf("server/Records.structure").c_str(), FourCC("BAS5"), &ref), 0);
        ASSERT_EQ(OpenServedDatabase(*fStore, ref, StoreLocation("server/Records.sqlite"), &fDatabase), 0);
        // The dispatcher gets plain pointers here; fDatabase stays the owner and has to outlive
        // the dispatcher's use of them.
        fDispatcher->SetRecordStore(fDatabase.structure.get(), fDatabase.store.get());
        fClient = fDispatcher->ConnectClient();
    }
    // The dispatcher goes before the database it points into, and the database is dropped before
    // the base class deletes the folder holding its files. The base class resets the transport and
    // the dispatcher again, which does nothing on empty pointers.
    void TearDown() override
    {
        fTransport.reset();
        fDispatcher.reset();
        fDatabase = ServedDatabase();
        ServerTest::TearDown();
    }

    // Packs a new record buffer without setting a field and stores the image directly, bypassing
    // the dispatcher. The result is the new record's number, or -1 if CreateRecord fails without
    // setting one. The checks are EXPECT because ASSERT needs a function returning void.
    int32_t AddRecord(int16_t table)
    {
        const VTableDef* def = fDatabase.structure->TableDef(table);
        RecordBuffer* record = NewRecordBuffer(def);
        std::vector<uint8_t> image(size_t(ComputePackedRecordSize(def, record, -2)));
        int32_t position = 0;
        EXPECT_EQ(PackRecord(def, record, -1, image.data(), int32_t(image.size()), &position), 0);
        ReleaseRecordBuffer(def, record);
        int32_t number = -1;
        EXPECT_EQ(fDatabase.store->CreateRecord(table, image.data(), int32_t(image.size()), &number), 0);
        return number;
    }
    WireWriter Payload() const { return WireWriter(fDispatcher->WireOrder() != HostByteOrder()); }
    DispatchResult Send(int16_t code, const std::vector<uint8_t>& payload)
    {
        DispatchResult result;
        fDispatcher->Dispatch(fClient, code, payload.data(), int32_t(payload.size()), &result);
        return result;
    }
    DispatchResult Count(int16_t table)
    {
        WireWriter w = Payload();
        w.PutS16(table);
        return Send(req_nbrecords, w.Bytes());
    }
    // n starts at -1, which no count can be, so an unreadable reply also fails the caller's
    // comparison. The size check rejects extra bytes after the four of the number.
    int32_t CountOf(int16_t table)
    {
        DispatchResult r = Count(table);
        EXPECT_EQ(r.error, 0);
        WireReader reader(r.reply.data(), int32_t(r.reply.size()), fDispatcher->WireOrder() != HostByteOrder());
        int32_t n = -1;
        EXPECT_TRUE(reader.GetS32(&n));
        EXPECT_EQ(r.reply.size(), 4u);
        return n;
    }

    ServedDatabase fDatabase;
    int16_t fClient = 0;
};

TEST_F(TableCountRequestsTest, CountsTheRecordsOfTheTable)
{
    EXPECT_EQ(CountOf(kCustomers), 0);
    int32_t last = 0;
    for (int i = 0; i < 5; ++i)
        last = AddRecord(kCustomers);
    (void)AddRecord(kCities);   // another table's record, only counted
    EXPECT_EQ(CountOf(kCustomers), 5);
    EXPECT_EQ(CountOf(kCities), 1);

    // A deleted record is not counted, although the numbers' range stays.
    WireWriter key = Payload();
    // The record number comes before the table number. If the five numbers run from 0 to 4, last
    // is 4 and this deletes record 2, leaving a gap inside the range.
    key.PutS32(last - 2);
    key.PutS16(kCustomers);
    ASSERT_EQ(Send(req_supfich, key.Bytes()).error, 0);
    EXPECT_EQ(CountOf(kCustomers), 4);
}

TEST_F(TableCountRequestsTest, RefusesWhatNamesNoTable)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
        int16_t error;
    };
    auto table = [&](int16_t t) {
        WireWriter w = Payload();
        w.PutS16(t);
        return w.Bytes();
    };
    // The first two payloads are shorter than the two bytes of a table number and fail as
    // payloads; the other three are well formed and fail on the number itself.
    const Case cases[] = {
        {"no payload", {}, kServerErrBadPayload},
        {"one byte", {1}, kServerErrBadPayload},
        {"table 0", table(0), kStoreErrNoTable},
        {"a negative table", table(-1), kStoreErrNoTable},
        {"a table beyond the structure", table(99), kStoreErrNoTable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Send(req_nbrecords, c.payload).error, c.error) << c.what;
}

} // namespace

} // namespace ServerTableCountRequestsTest_local
