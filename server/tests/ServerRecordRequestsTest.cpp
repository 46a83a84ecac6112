// The record and selection requests across the dispatcher, with the SQLite
// record store of the test structure in the test's folder: loads with their
// locks, deletions, selections and counts, the payloads read in either byte
// order, bad payloads, and a link's state dropped when it ends.
#include "server/ServerRecordRequests.h"

#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/ServerResourceStore.h"
#include "server/WireBuffer.h"
#include "server/tests/ServerTestSupport.h"

#include "protocol/RecordBuffer.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/ServerRequests.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int16_t kCustomers = 1;
constexpr int16_t kCities = 2;

class RecordRequestsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        std::filesystem::copy_file(KQ_TEST_STRUCTURE, PathOf("server/Records.structure"));
        int32_t ref = 0;
        ASSERT_EQ(fStore->AddFile(PathOf("server/Records.structure").c_str(), FourCC("BAS5"), &ref), 0);
        ASSERT_EQ(OpenServedDatabase(*fStore, ref, StoreLocation("server/Records.sqlite"), &fDatabase), 0);
        fDispatcher->SetRecordStore(fDatabase.structure.get(), fDatabase.store.get());
        fFirst = fDispatcher->ConnectClient();
        fSecond = fDispatcher->ConnectClient();
    }
    void TearDown() override
    {
        fTransport.reset();
        fDispatcher.reset();
        fDatabase = ServedDatabase();
        ServerTest::TearDown();
    }

    // Stores a customer of that name; its record number.
    int32_t AddCustomer(const char* name)
    {
        std::vector<uint8_t> image = CustomerImage(name);
        int32_t number = -1;
        EXPECT_EQ(fDatabase.store->CreateRecord(kCustomers, image.data(), int32_t(image.size()), &number), 0);
        return number;
    }
    std::vector<uint8_t> CustomerImage(const char* name)
    {
        const VTableDef* def = fDatabase.structure->TableDef(kCustomers);
        RecordBuffer* record = NewRecordBuffer(def);
        FieldValue v;
        v.alpha[0] = uint8_t(std::strlen(name));
        std::memcpy(v.alpha + 1, name, v.alpha[0]);
        SetRecordFieldValue(def, record, 1, v);
        std::vector<uint8_t> image(size_t(ComputePackedRecordSize(def, record, -2)));
        int32_t position = 0;
        EXPECT_EQ(PackRecord(def, record, -1, image.data(), int32_t(image.size()), &position), 0);
        ReleaseRecordBuffer(def, record);
        return image;
    }

    WireWriter Payload() const { return WireWriter(fDispatcher->WireOrder() != HostByteOrder()); }
    std::vector<uint8_t> Key(int32_t record, int16_t table) const
    {
        WireWriter w = Payload();
        w.PutS32(record);
        w.PutS16(table);
        return w.Bytes();
    }
    std::vector<uint8_t> Table(int16_t table) const
    {
        WireWriter w = Payload();
        w.PutS16(table);
        return w.Bytes();
    }
    DispatchResult Send(int16_t client, int16_t code, const std::vector<uint8_t>& payload)
    {
        DispatchResult result;
        fDispatcher->Dispatch(client, code, payload.data(), int32_t(payload.size()), &result);
        return result;
    }
    // The reply's s32 numbers, in the host's order.
    std::vector<int32_t> Numbers(const DispatchResult& result) const
    {
        WireReader reader(result.reply.data(), int32_t(result.reply.size()),
            fDispatcher->WireOrder() != HostByteOrder());
        std::vector<int32_t> numbers;
        int32_t n = 0;
        while (reader.GetS32(&n))
            numbers.push_back(n);
        return numbers;
    }
    int16_t LockStatus(const DispatchResult& result) const
    {
        WireReader reader(result.reply.data(), int32_t(result.reply.size()),
            fDispatcher->WireOrder() != HostByteOrder());
        int16_t status = -1;
        EXPECT_TRUE(reader.GetS16(&status));
        return status;
    }
    std::vector<uint8_t> ImageOf(const DispatchResult& result) const
    {
        return result.reply.size() < 2 ? std::vector<uint8_t>()
                                       : std::vector<uint8_t>(result.reply.begin() + 2, result.reply.end());
    }
    // Record count, selection size and stamp of one table (request 23).
    std::vector<int32_t> State(int16_t client, int16_t table)
    {
        DispatchResult r = Send(client, req_nbfic, Table(table));
        EXPECT_EQ(r.error, 0);
        std::vector<int32_t> n = Numbers(r);
        EXPECT_EQ(n.size(), 5u);
        return n.size() == 5 ? std::vector<int32_t>{ n[0], n[1], n[4] } : std::vector<int32_t>();
    }

    ServedDatabase fDatabase;
    int16_t fFirst = 0;
    int16_t fSecond = 0;
};

TEST_F(RecordRequestsTest, LoadGivesTheStoredImageWithItsLockStatus)
{
    int32_t ann = AddCustomer("Ann");
    int32_t bob = AddCustomer("Bob");

    DispatchResult first = Send(fFirst, req_accesfiche, Key(bob, kCustomers));
    ASSERT_EQ(first.error, 0);
    ASSERT_TRUE(first.hasReply);
    EXPECT_EQ(LockStatus(first), 0);
    EXPECT_EQ(ImageOf(first), CustomerImage("Bob"));

    // Another link gets it read-only, with the busy error; asked read-only
    // (table negated) it gets it without the error; request 3 is the same load.
    DispatchResult second = Send(fSecond, req_accesfiche, Key(bob, kCustomers));
    EXPECT_EQ(second.error, kRecordErrBusy);
    EXPECT_EQ(LockStatus(second), 1);
    EXPECT_EQ(ImageOf(second), CustomerImage("Bob"));
    DispatchResult readOnly = Send(fSecond, req_accesfiche_select, Key(bob, -kCustomers));
    EXPECT_EQ(readOnly.error, 0);
    EXPECT_EQ(LockStatus(readOnly), 1);
    DispatchResult other = Send(fSecond, req_accesfiche_select, Key(ann, kCustomers));
    EXPECT_EQ(other.error, 0);
    EXPECT_EQ(LockStatus(other), 0);
    EXPECT_EQ(ImageOf(other), CustomerImage("Ann"));

    // A read-only load took no lock: the first link's release frees the record.
    EXPECT_EQ(Send(fFirst, req_liberefiche, Key(bob, kCustomers)).error, 0);
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, bob), 0);
    EXPECT_EQ(LockStatus(Send(fSecond, req_accesfiche, Key(bob, kCustomers))), 0);
}

TEST_F(RecordRequestsTest, LocksAreCountedPerLinkAndPushedReleasesComeComplemented)
{
    int32_t ann = AddCustomer("Ann");
    ASSERT_EQ(Send(fFirst, req_accesfiche, Key(ann, kCustomers)).error, 0);
    ASSERT_EQ(Send(fFirst, req_changesurpousse, Key(ann, kCustomers)).error, 0);
    ASSERT_EQ(Send(fFirst, req_accesfiche, Key(ann, kCustomers)).error, 0);
    // Another link's release does nothing.
    EXPECT_EQ(Send(fSecond, req_liberefiche, Key(ann, kCustomers)).error, 0);
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), fFirst);
    EXPECT_EQ(Send(fFirst, req_liberefiche, Key(ann, kCustomers)).error, 0);
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), fFirst);
    // The pushed copy's lock is released with the number complemented.
    EXPECT_EQ(Send(fFirst, req_liberefiche, Key(-ann - 1, kCustomers)).error, 0);
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), 0);
}

TEST_F(RecordRequestsTest, DeleteRemovesTheRecordUnlessAnotherLinkHoldsIt)
{
    int32_t ann = AddCustomer("Ann");
    int32_t bob = AddCustomer("Bob");
    ASSERT_EQ(Send(fSecond, req_selectall, Table(kCustomers)).error, 0);
    const int32_t stampBefore = State(fSecond, kCustomers)[2];
    ASSERT_EQ(Send(fFirst, req_accesfiche, Key(ann, kCustomers)).error, 0);

    EXPECT_EQ(Send(fSecond, req_supfich, Key(ann, kCustomers)).error, kRecordErrInUse);
    EXPECT_EQ(State(fFirst, kCustomers)[0], 2);

    // The holder deletes its current record (table negated).
    EXPECT_EQ(Send(fFirst, req_supfich, Key(ann, -kCustomers)).error, 0);
    EXPECT_EQ(Send(fFirst, req_accesfiche, Key(ann, kCustomers)).error, kStoreErrNoRecord);
    EXPECT_EQ(Send(fFirst, req_supfich, Key(ann, kCustomers)).error, kStoreErrNoRecord);
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), 0);
    // Every link's selection lost it, with a new stamp; the record count
    // stays the range of numbers, which Bob's number 1 still needs.
    std::vector<int32_t> state = State(fSecond, kCustomers);
    EXPECT_EQ(state[0], 2);
    EXPECT_EQ(state[1], 1);
    EXPECT_NE(state[2], stampBefore);
    DispatchResult at0 = Send(fSecond, req_getfic, Key(0, kCustomers));
    EXPECT_EQ(Numbers(at0), std::vector<int32_t>{ bob });
}

TEST_F(RecordRequestsTest, SelectionsBelongToTheirLink)
{
    std::vector<int32_t> all;
    for (const char* name : { "Ann", "Bob", "Cy", "Di" })
        all.push_back(AddCustomer(name));

    DispatchResult selected = Send(fFirst, req_selectall, Table(kCustomers));
    ASSERT_EQ(selected.error, 0);
    EXPECT_EQ(Numbers(selected), std::vector<int32_t>{ 4 });
    std::vector<int32_t> state = State(fFirst, kCustomers);
    EXPECT_EQ(state[0], 4);
    EXPECT_EQ(state[1], 4);
    EXPECT_EQ(State(fSecond, kCustomers)[1], 0);

    EXPECT_EQ(Numbers(Send(fFirst, req_getfic, Key(2, kCustomers))), std::vector<int32_t>{ all[2] });
    WireWriter block = Payload();
    block.PutS16(kCustomers);
    block.PutS32(1);
    block.PutS32(3);
    EXPECT_EQ(Numbers(Send(fFirst, req_getcachefic, block.Bytes())),
        (std::vector<int32_t>{ all[1], all[2], all[3] }));

    // Position 1 leaves the selection, then it is cut to two.
    EXPECT_EQ(Send(fFirst, req_deldanstabfic, Key(1, kCustomers)).error, 0);
    EXPECT_EQ(State(fFirst, kCustomers)[1], 3);
    WireWriter cut = Payload();
    cut.PutS16(kCustomers);
    cut.PutS32(2);
    EXPECT_EQ(Send(fFirst, req_fixfic, cut.Bytes()).error, 0);
    WireWriter firstTwo = Payload();
    firstTwo.PutS16(kCustomers);
    firstTwo.PutS32(0);
    firstTwo.PutS32(2);
    EXPECT_EQ(Numbers(Send(fFirst, req_getcachefic, firstTwo.Bytes())),
        (std::vector<int32_t>{ all[0], all[2] }));

    // One record; then the all-tables form: counts, sizes, stamps.
    WireWriter one = Payload();
    one.PutS32(0);
    one.PutS16(kCustomers);
    one.PutS32(all[3]);
    EXPECT_EQ(Send(fFirst, req_put1fic, one.Bytes()).error, 0);
    const int32_t stamp = State(fFirst, kCustomers)[2];
    DispatchResult every = Send(fFirst, req_nbfic, Table(-1));
    ASSERT_EQ(every.error, 0);
    EXPECT_EQ(Numbers(every), (std::vector<int32_t>{ 4, 0, 1, 0, stamp, 0 }));

    // Table 0 empties every selection of the link.
    WireWriter none = Payload();
    none.PutS16(0);
    none.PutS32(0);
    EXPECT_EQ(Send(fFirst, req_fixfic, none.Bytes()).error, 0);
    EXPECT_EQ(State(fFirst, kCustomers)[1], 0);
    EXPECT_EQ(Send(fFirst, req_getfic, Key(0, kCustomers)).error, kStoreErrNoRecord);
}

TEST_F(RecordRequestsTest, AnEndedLinkLeavesNeitherLocksNorSelections)
{
    int32_t ann = AddCustomer("Ann");
    ASSERT_EQ(Send(fFirst, req_accesfiche, Key(ann, kCustomers)).error, 0);
    ASSERT_EQ(Send(fFirst, req_selectall, Table(kCustomers)).error, 0);
    fDispatcher->DisconnectClient(fFirst);
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), 0);
    EXPECT_EQ(LockStatus(Send(fSecond, req_accesfiche, Key(ann, kCustomers))), 0);
    // A new link (ids are not reused at once) starts with nothing selected.
    int16_t next = fDispatcher->ConnectClient();
    EXPECT_EQ(State(next, kCustomers)[1], 0);
}

TEST_F(RecordRequestsTest, PayloadsAndRepliesFollowTheWireOrder)
{
    fDispatcher->SetWireOrder(HostByteOrder() == kByteOrderBig ? kByteOrderLittle : kByteOrderBig);
    AddCustomer("Ann");
    int32_t bob = AddCustomer("Bob");
    ASSERT_EQ(Send(fFirst, req_accesfiche, Key(bob, kCustomers)).error, 0);
    DispatchResult busy = Send(fSecond, req_accesfiche, Key(bob, kCustomers));
    EXPECT_EQ(busy.error, kRecordErrBusy);
    EXPECT_EQ(LockStatus(busy), 1);
    // The image goes in the server's order, as the rest of the reply; its
    // marker tells the client to flip it.
    std::vector<uint8_t> flipped = CustomerImage("Bob");
    EXPECT_EQ(SwapImageToOtherOrder(flipped.data(), int32_t(flipped.size())), 0);
    EXPECT_NE(flipped, CustomerImage("Bob"));
    EXPECT_EQ(ImageOf(busy), flipped);
    EXPECT_EQ(Numbers(Send(fFirst, req_selectall, Table(kCustomers))), std::vector<int32_t>{ 2 });
    EXPECT_EQ(Numbers(Send(fFirst, req_getfic, Key(1, kCustomers))), std::vector<int32_t>{ bob });
}

TEST_F(RecordRequestsTest, BadPayloadsGetTheirErrors)
{
    int32_t ann = AddCustomer("Ann");
    struct Case {
        const char* what;
        int16_t code;
        std::vector<uint8_t> payload;
        int16_t error;
    };
    WireWriter shortBlock = Payload();
    shortBlock.PutS16(kCustomers);
    shortBlock.PutS32(0);
    WireWriter pastEnd = Payload();
    pastEnd.PutS16(kCustomers);
    pastEnd.PutS32(0);
    pastEnd.PutS32(2);
    WireWriter negativeCut = Payload();
    negativeCut.PutS16(kCustomers);
    negativeCut.PutS32(-1);
    const std::vector<Case> cases = {
        { "load without payload", req_accesfiche, {}, kServerErrBadPayload },
        { "load without table", req_accesfiche, std::vector<uint8_t>(4, 0), kServerErrBadPayload },
        { "load of table 0", req_accesfiche, Key(ann, 0), kStoreErrNoTable },
        { "load of table 3", req_accesfiche, Key(ann, 3), kStoreErrNoTable },
        { "load of table -32768", req_accesfiche, Key(ann, -32768), kStoreErrNoTable },
        { "load of record -1", req_accesfiche, Key(-1, kCustomers), kStoreErrNoRecord },
        { "load of a missing record", req_accesfiche_select, Key(7, kCustomers), kStoreErrNoRecord },
        { "load from an empty table", req_accesfiche, Key(0, kCities), kStoreErrNoRecord },
        { "delete with 5 bytes", req_supfich, std::vector<uint8_t>(5, 0), kServerErrBadPayload },
        { "delete of table 9", req_supfich, Key(ann, 9), kStoreErrNoTable },
        { "release without table", req_liberefiche, std::vector<uint8_t>(4, 0), kServerErrBadPayload },
        { "select all with 1 byte", req_selectall, std::vector<uint8_t>(1, 0), kServerErrBadPayload },
        { "select all of table 0", req_selectall, Table(0), kStoreErrNoTable },
        { "one record, short", req_put1fic, Key(0, kCustomers), kServerErrBadPayload },
        { "counts of table -2", req_nbfic, Table(-2), kStoreErrNoTable },
        { "counts without payload", req_nbfic, {}, kServerErrBadPayload },
        { "position without table", req_getfic, std::vector<uint8_t>(4, 0), kServerErrBadPayload },
        { "position outside", req_getfic, Key(0, kCustomers), kStoreErrNoRecord },
        { "block without count", req_getcachefic, shortBlock.Bytes(), kServerErrBadPayload },
        { "block past the selection", req_getcachefic, pastEnd.Bytes(), kStoreErrNoRecord },
        { "negative cut", req_fixfic, negativeCut.Bytes(), kServerErrBadPayload },
        { "selection position outside", req_deldanstabfic, Key(0, kCustomers), kStoreErrNoRecord },
        { "excluded set of 31 bytes", req_sendpeutloadrec, std::vector<uint8_t>(31, 0), kServerErrBadPayload },
        { "push without table", req_changesurpousse, std::vector<uint8_t>(4, 0), kServerErrBadPayload },
        { "pull of table 0", req_changesurpull, Key(ann, 0), kStoreErrNoTable },
    };
    for (const Case& c : cases) {
        DispatchResult r = Send(fFirst, c.code, c.payload);
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_FALSE(r.hasReply) << c.what;
    }
    // Nothing was locked or deleted on the way.
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), 0);
    EXPECT_EQ(State(fFirst, kCustomers)[0], 1);
}

TEST_F(RecordRequestsTest, AServerWithoutRecordsSaysSo)
{
    fDispatcher->SetRecordStore(nullptr, nullptr);
    for (int16_t code : { req_accesfiche, req_supfich, req_selectall, req_nbfic, req_sendpeutloadrec })
        EXPECT_EQ(Send(fFirst, code, Key(0, kCustomers)).error, kRecordErrNoDatabase) << code;

    // A structure file without a structure opens no records.
    ServedDatabase none;
    EXPECT_EQ(OpenServedDatabase(*fStore, fStructureRef, PathOf("server/none.sqlite"), &none),
        kErrStructureMissing);
    EXPECT_EQ(none.store, nullptr);
}

// The client's request channel, through the in-process transport, loads a
// record and counts the table with its own payloads.
TEST_F(RecordRequestsTest, TheClientsChannelLoadsAndCounts)
{
    int32_t ann = AddCustomer("Ann");
    ConnectClient();
    struct {
        int32_t record;
        int16_t table;
    } key = { ann, kCustomers };
    uint8_t payload[6];
    std::memcpy(payload, &key.record, 4);
    std::memcpy(payload + 4, &key.table, 2);
    OwnedHandle reply(ServerRequest(req_accesfiche, payload, 6, 63, 0));
    ASSERT_EQ(ServerRequestError(), 0);
    ASSERT_TRUE(reply);
    std::vector<uint8_t> bytes(size_t(TbGetHandleSize(reply.Get())));
    std::memcpy(bytes.data(), *reply.Get(), bytes.size());
    int16_t status = -1;
    std::memcpy(&status, bytes.data(), 2);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 2, bytes.end()), CustomerImage("Ann"));
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), fTransport->ClientID());

    int16_t table = kCustomers;
    OwnedHandle counts(ServerRequest(req_nbfic, &table, 2, 39, 0));
    ASSERT_EQ(ServerRequestError(), 0);
    ASSERT_TRUE(counts);
    ASSERT_EQ(TbGetHandleSize(counts.Get()), 20);
    int32_t count = 0;
    std::memcpy(&count, *counts.Get(), 4);
    EXPECT_EQ(count, 1);

    // The link's end releases the record.
    DisconnectClient();
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), 0);
}

} // namespace
