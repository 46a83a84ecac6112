// The record and selection requests across the dispatcher, with the SQLite
// record store of the test structure in the test's folder: loads with their
// locks, deletions, selections and counts, the payloads read in either byte
// order, bad payloads, and a link's state dropped when it ends.
#include "server/ServerRecordRequests.h"

#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/ServerResourceStore.h"
#include "protocol/WireBuffer.h"
#include "server/tests/ServerTestSupport.h"

#include "protocol/FieldTypes.h"
#include "protocol/PrefetchCells.h"
#include "protocol/RecordBuffer.h"
#include "protocol/StructureBytes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/ServerRequests.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ServerRecordRequestsTest_local {

namespace {

// Tables count from 1, which leaves 0 and the negative numbers free for other uses in the
// payloads: req_nbfic takes -1 for the form that covers both tables, req_fixfic takes 0 for the
// link's whole set of selections, and a negated number marks a read-only load or the deletion of a
// current record.
constexpr int16_t kCustomers = 1;
constexpr int16_t kCities = 2;

// Adds a record store and two connected links to the server fixture. Send calls the dispatcher
// directly, without the transport, so a result holds the raw reply bytes; Payload and the readers
// below convert between the wire's order and the host's.
class RecordRequestsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // copy_file throws when the target already exists or its folder is missing, so this needs
        // the fresh folder that the base SetUp prepares. Working on a copy keeps the shared test
        // structure unchanged.
        std::filesystem::copy_file(KQ_TEST_STRUCTURE, PathOf("server/Records.structure"));
        int32_t ref = 0;
        // AddFile returns the reference by which OpenServedDatabase finds the structure, so the
        // two steps cannot be swapped. A failed assertion leaves SetUp before the dispatcher is
        // given a database that did not open.
        ASSERT_EQ(fStore->AddFile(PathOf("server/Records.structure").c_str(), FourCC("BAS5"), &ref), 0);
        ASSERT_EQ(OpenServedDatabase(*fStore, ref, StoreLocation("server/Records.sqlite"), &fDatabase), 0);
        // The dispatcher gets plain pointers while fDatabase keeps the ownership. The database
        // must therefore outlive the dispatcher, which sets the order of the steps in TearDown.
        fDispatcher->SetRecordStore(fDatabase.structure.get(), fDatabase.store.get());
        // The ids returned here are what LockHolder later answers with; its 0 stands for a record
        // that no link holds.
        fFirst = fDispatcher->ConnectClient();
        fSecond = fDispatcher->ConnectClient();
    }
    void TearDown() override
    {
        // The order matters: the transport goes first, then the dispatcher with its plain pointers
        // to the structure and store, and then the database itself. Assigning an empty
        // ServedDatabase drops the old one now, before the base class clears up the test's folder.
        fTransport.reset();
        fDispatcher.reset();
        fDatabase = ServedDatabase();
        ServerTest::TearDown();
    }

    // Stores a customer of that name; its record number.
    int32_t AddCustomer(const char* name)
    {
        std::vector<uint8_t> image = CustomerImage(name);
        // Stays -1 when the store refuses the record. EXPECT notes the failure without stopping,
        // and the caller then holds a number that loads answer with kStoreErrNoRecord. In a new
        // store the numbers run from 0, so Ann gets 0 and Bob 1.
        int32_t number = -1;
        EXPECT_EQ(fDatabase.store->CreateRecord(kCustomers, image.data(), int32_t(image.size()), &number), 0);
        return number;
    }
    // Packs a customer with just field 1 set. AddCustomer stores this image and the tests compare
    // loaded images against a second call, so equal names must give equal bytes. The result is in
    // the host's order whatever the wire order is.
    std::vector<uint8_t> CustomerImage(const char* name)
    {
        const VTableDef* def = fDatabase.structure->TableDef(kCustomers);
        RecordBuffer* record = NewRecordBuffer(def);
        FieldValue v;
        // Text values carry their length in byte 0 and have no closing zero: "Ann" becomes 3, 'A',
        // 'n', 'n'.
        v.alpha[0] = uint8_t(std::strlen(name));
        std::memcpy(v.alpha + 1, name, v.alpha[0]);
        SetRecordFieldValue(def, record, 1, v);
        // The image needs its full size before packing, because PackRecord gets a fixed capacity
        // and a start position and cannot grow the vector.
        std::vector<uint8_t> image(size_t(ComputePackedRecordSize(def, record, -2)));
        int32_t position = 0;
        EXPECT_EQ(PackRecord(def, record, -1, image.data(), int32_t(image.size()), &position), 0);
        // The image is a separate copy of the bytes, so the record buffer can go before the image
        // is returned.
        ReleaseRecordBuffer(def, record);
        return image;
    }

    // The order is looked up at each call, so a test that changes it with SetWireOrder must do so
    // before it builds a payload.
    WireWriter Payload() const { return WireWriter(fDispatcher->WireOrder() != HostByteOrder()); }
    // Six bytes, the s32 before the s16: record 1 of table 1 in big-endian order is 00 00 00 01 00
    // 01. The same layout serves requests whose first number is a selection position, such as
    // req_getfic and req_deldanstabfic. The block and cut requests put the table first and need
    // their own writers.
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
    // The error and the reply come back together, because an answer can carry both: a busy load
    // reports kRecordErrBusy and still delivers the image. Dispatch has finished when it returns,
    // so there is nothing to wait for.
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
        // The loop stops at the first read that fails, so an empty reply gives an empty vector and
        // comparing with a list also checks how many numbers came. It suits only replies made of
        // s32 values, not the images of a load.
        while (reader.GetS32(&n))
            numbers.push_back(n);
        return numbers;
    }
    // A load's reply starts with this s16: 0 when the link got the lock, 1 when it got the record
    // read-only. A reply too short to hold it fails the expectation and gives -1, which matches
    // neither.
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
        // The image starts after the two status bytes. The size is checked first because begin() +
        // 2 on a shorter reply would point past its end.
        return result.reply.size() < 2 ? std::vector<uint8_t>()
                                       : std::vector<uint8_t>(result.reply.begin() + 2, result.reply.end());
    }
    // Record count, selection size and stamp of one table (request 23).
    std::vector<int32_t> State(int16_t client, int16_t table)
    {
        DispatchResult r = Send(client, req_nbfic, Table(table));
        EXPECT_EQ(r.error, 0);
        std::vector<int32_t> n = Numbers(r);
        // The single-table answer has five numbers, of which the first, second and fifth are kept.
        // The form for table -1 has another layout, six numbers for the two tables here, so it
        // cannot be read through this method.
        EXPECT_EQ(n.size(), 5u);
        return n.size() == 5 ? std::vector<int32_t>{ n[0], n[1], n[4] } : std::vector<int32_t>();
    }

    // As a member of the derived class this would be destroyed before the dispatcher in the base,
    // which still points into it. TearDown therefore resets both explicitly.
    ServedDatabase fDatabase;
    int16_t fFirst = 0;
    int16_t fSecond = 0;
};

TEST_F(RecordRequestsTest, LoadGivesTheStoredImageWithItsLockStatus)
{
    // Ann is stored first so that Bob's number is 1. A load that ignored the record number and
    // took record 0 would bring back the wrong image.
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
    // The busy error does not replace the reply: the second link gets the error, status 1 and the
    // complete image in one result.
    EXPECT_EQ(second.error, kRecordErrBusy);
    EXPECT_EQ(LockStatus(second), 1);
    EXPECT_EQ(ImageOf(second), CustomerImage("Bob"));
    DispatchResult readOnly = Send(fSecond, req_accesfiche_select, Key(bob, -kCustomers));
    EXPECT_EQ(readOnly.error, 0);
    EXPECT_EQ(LockStatus(readOnly), 1);
    // Nobody holds Ann, so this link gets status 0 and a lock of its own. The 1 received for Bob
    // came from the other link's lock and not from the request code.
    DispatchResult other = Send(fSecond, req_accesfiche_select, Key(ann, kCustomers));
    EXPECT_EQ(other.error, 0);
    EXPECT_EQ(LockStatus(other), 0);
    EXPECT_EQ(ImageOf(other), CustomerImage("Ann"));

    // A read-only load took no lock: the first link's release frees the record.
    EXPECT_EQ(Send(fFirst, req_liberefiche, Key(bob, kCustomers)).error, 0);
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, bob), 0);
    // The same request that was answered busy above now gets the lock, on the same link and
    // without reconnecting.
    EXPECT_EQ(LockStatus(Send(fSecond, req_accesfiche, Key(bob, kCustomers))), 0);
}

// The first link loads the record, pushes it and loads it again, which leaves two locks, one of
// them belonging to the pushed copy. A plain release takes away one and the link remains the
// holder; the complemented release takes away the other and the record is free.
TEST_F(RecordRequestsTest, LocksAreCountedPerLinkAndPushedReleasesComeComplemented)
{
    int32_t ann = AddCustomer("Ann");
    ASSERT_EQ(Send(fFirst, req_accesfiche, Key(ann, kCustomers)).error, 0);
    ASSERT_EQ(Send(fFirst, req_changesurpousse, Key(ann, kCustomers)).error, 0);
    ASSERT_EQ(Send(fFirst, req_accesfiche, Key(ann, kCustomers)).error, 0);
    // Another link's release does nothing.
    EXPECT_EQ(Send(fSecond, req_liberefiche, Key(ann, kCustomers)).error, 0);
    // The other link's release was answered with error 0 although it had no effect, so the holder
    // must be looked at to see that the lock survived.
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), fFirst);
    EXPECT_EQ(Send(fFirst, req_liberefiche, Key(ann, kCustomers)).error, 0);
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), fFirst);
    // The pushed copy's lock is released with the number complemented.
    EXPECT_EQ(Send(fFirst, req_liberefiche, Key(-ann - 1, kCustomers)).error, 0);
    // A complement is used because negation could not mark record 0: -0 is 0 again, while -0 - 1
    // is -1. Likewise record 5 would be sent as -6.
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), 0);
}

TEST_F(RecordRequestsTest, DeleteRemovesTheRecordUnlessAnotherLinkHoldsIt)
{
    int32_t ann = AddCustomer("Ann");
    int32_t bob = AddCustomer("Bob");
    // The second link selects before the deletion, so that there is a selection to lose a record
    // and a stamp to compare with afterwards.
    ASSERT_EQ(Send(fSecond, req_selectall, Table(kCustomers)).error, 0);
    const int32_t stampBefore = State(fSecond, kCustomers)[2];
    ASSERT_EQ(Send(fFirst, req_accesfiche, Key(ann, kCustomers)).error, 0);

    // A refused deletion has its own error, kRecordErrInUse, whereas a load that meets the same
    // lock reports kRecordErrBusy and still succeeds read-only.
    EXPECT_EQ(Send(fSecond, req_supfich, Key(ann, kCustomers)).error, kRecordErrInUse);
    EXPECT_EQ(State(fFirst, kCustomers)[0], 2);

    // The holder deletes its current record (table negated).
    EXPECT_EQ(Send(fFirst, req_supfich, Key(ann, -kCustomers)).error, 0);
    EXPECT_EQ(Send(fFirst, req_accesfiche, Key(ann, kCustomers)).error, kStoreErrNoRecord);
    // Deleting a record that is already gone is an error and not a silent success.
    EXPECT_EQ(Send(fFirst, req_supfich, Key(ann, kCustomers)).error, kStoreErrNoRecord);
    // No release was sent after the deletion, so the holder's lock went together with the record.
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), 0);
    // Every link's selection lost it, with a new stamp; the record count
    // stays the range of numbers, which Bob's number 1 still needs.
    std::vector<int32_t> state = State(fSecond, kCustomers);
    EXPECT_EQ(state[0], 2);
    EXPECT_EQ(state[1], 1);
    EXPECT_NE(state[2], stampBefore);
    // Ann was at position 0 and Bob at position 1. The selection closes up when a record leaves
    // it, so position 0 now gives Bob.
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
    // The second link's selection is still empty, because selecting on one link does not touch the
    // others.
    EXPECT_EQ(State(fSecond, kCustomers)[1], 0);

    // Positions count from 0, so position 2 is the third name stored.
    EXPECT_EQ(Numbers(Send(fFirst, req_getfic, Key(2, kCustomers))), std::vector<int32_t>{ all[2] });
    WireWriter block = Payload();
    // The block payload is table, first position, count. Position 1 with count 3 covers positions
    // 1, 2 and 3, the last of them being the end of the four-record selection.
    block.PutS16(kCustomers);
    block.PutS32(1);
    block.PutS32(3);
    EXPECT_EQ(Numbers(Send(fFirst, req_getcachefic, block.Bytes())),
        (std::vector<int32_t>{ all[1], all[2], all[3] }));

    // Position 1 leaves the selection, then it is cut to two.
    EXPECT_EQ(Send(fFirst, req_deldanstabfic, Key(1, kCustomers)).error, 0);
    EXPECT_EQ(State(fFirst, kCustomers)[1], 3);
    WireWriter cut = Payload();
    // The payload is table, then the size to keep. The selection went from records 0, 1, 2, 3 to
    // 0, 2, 3 when position 1 left it, and a cut to two keeps 0 and 2.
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
    // Ten bytes: an s32 of 0, the table and the record number. The six bytes that Key builds would
    // end before the record and are refused as a bad payload.
    one.PutS32(0);
    one.PutS16(kCustomers);
    one.PutS32(all[3]);
    EXPECT_EQ(Send(fFirst, req_put1fic, one.Bytes()).error, 0);
    // The stamp is read after the selection was replaced, because a changed selection gets a new
    // stamp and an earlier one would not match the answer below.
    const int32_t stamp = State(fFirst, kCustomers)[2];
    DispatchResult every = Send(fFirst, req_nbfic, Table(-1));
    ASSERT_EQ(every.error, 0);
    // The numbers are grouped by kind and not by table: counts 4 and 0, selection sizes 1 and 0,
    // then the two stamps. The cities were never selected, so their stamp is still 0.
    EXPECT_EQ(Numbers(every), (std::vector<int32_t>{ 4, 0, 1, 0, stamp, 0 }));

    // Table 0 empties every selection of the link.
    WireWriter none = Payload();
    none.PutS16(0);
    none.PutS32(0);
    EXPECT_EQ(Send(fFirst, req_fixfic, none.Bytes()).error, 0);
    EXPECT_EQ(State(fFirst, kCustomers)[1], 0);
    // With an empty selection even position 0 is outside, and the answer is the same error as for
    // a record that does not exist.
    EXPECT_EQ(Send(fFirst, req_getfic, Key(0, kCustomers)).error, kStoreErrNoRecord);
}

TEST_F(RecordRequestsTest, AnEndedLinkLeavesNeitherLocksNorSelections)
{
    int32_t ann = AddCustomer("Ann");
    ASSERT_EQ(Send(fFirst, req_accesfiche, Key(ann, kCustomers)).error, 0);
    ASSERT_EQ(Send(fFirst, req_selectall, Table(kCustomers)).error, 0);
    // The link ends without having released the record or emptied its selection, so the dispatcher
    // has to drop both itself.
    fDispatcher->DisconnectClient(fFirst);
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), 0);
    EXPECT_EQ(LockStatus(Send(fSecond, req_accesfiche, Key(ann, kCustomers))), 0);
    // A new link (ids are not reused at once) starts with nothing selected.
    int16_t next = fDispatcher->ConnectClient();
    EXPECT_EQ(State(next, kCustomers)[1], 0);
}

TEST_F(RecordRequestsTest, PayloadsAndRepliesFollowTheWireOrder)
{
    // The order opposite to the host's is chosen at run time, so that payloads and replies are
    // swapped on either kind of machine. It is set before the first payload is built.
    fDispatcher->SetWireOrder(HostByteOrder() == kByteOrderBig ? kByteOrderLittle : kByteOrderBig);
    // Storing is not affected by the wire order: the image goes into the store in the host's order
    // and is flipped when it is sent.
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
    // Without this check the next comparison would prove nothing if flipping happened to leave the
    // bytes as they were.
    EXPECT_NE(flipped, CustomerImage("Bob"));
    EXPECT_EQ(ImageOf(busy), flipped);
    EXPECT_EQ(Numbers(Send(fFirst, req_selectall, Table(kCustomers))), std::vector<int32_t>{ 2 });
    EXPECT_EQ(Numbers(Send(fFirst, req_getfic, Key(1, kCustomers))), std::vector<int32_t>{ bob });
}

// A payload of the wrong length is reported as kServerErrBadPayload, a well-formed one with an
// impossible table as kStoreErrNoTable, and one with a valid table but no such record or position
// as kStoreErrNoRecord. The cases run on one link without a successful selection, so its selection
// stays empty throughout.
TEST_F(RecordRequestsTest, BadPayloadsGetTheirErrors)
{
    int32_t ann = AddCustomer("Ann");
    struct Case {
        const char* what;
        int16_t code;
        std::vector<uint8_t> payload;
        int16_t error;
    };
    // Holds six bytes, the table and first position, and lacks the s32 count that completes a
    // block request.
    WireWriter shortBlock = Payload();
    shortBlock.PutS16(kCustomers);
    shortBlock.PutS32(0);
    // This one is complete, but it asks for positions 0 and 1 of an empty selection, so it fails
    // as a missing record and not as a bad payload.
    WireWriter pastEnd = Payload();
    pastEnd.PutS16(kCustomers);
    pastEnd.PutS32(0);
    pastEnd.PutS32(2);
    // The length is right and the value is not: a size of -1 counts as a malformed payload.
    WireWriter negativeCut = Payload();
    negativeCut.PutS16(kCustomers);
    negativeCut.PutS32(-1);
    // Table -32768 needs its own row because the read-only form negates the table, and 32768 does
    // not fit in an s16. The range check has to hold for this value as well as for 0 and 3.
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
    // A refused request must leave hasReply false too, so that a client does not take leftover
    // bytes for an answer.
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
    // The dispatcher keeps running without a store. The database itself stays open in fDatabase,
    // as only the dispatcher's pointers are cleared.
    fDispatcher->SetRecordStore(nullptr, nullptr);
    // The same six bytes go to each request. They are too short for req_sendpeutloadrec, which
    // refuses even 31, so its kRecordErrNoDatabase shows that the database is looked for before
    // the payload is judged.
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
    // This adds a third link, the client's own, beside the two that SetUp connected.
    ConnectClient();
    struct {
        int32_t record;
        int16_t table;
    } key = { ann, kCustomers };
    // The fields are copied one by one because the struct is normally padded to eight bytes, while
    // the request takes exactly six with the table at offset 4.
    uint8_t payload[6];
    std::memcpy(payload, &key.record, 4);
    std::memcpy(payload + 4, &key.table, 2);
    // The reply handle belongs to the caller, and OwnedHandle disposes of it even when an
    // assertion leaves the test early.
    OwnedHandle reply(ServerRequest(req_accesfiche, payload, 6, 63, 0));
    ASSERT_EQ(ServerRequestError(), 0);
    ASSERT_TRUE(reply);
    std::vector<uint8_t> bytes(size_t(TbGetHandleSize(reply.Get())));
    std::memcpy(bytes.data(), *reply.Get(), bytes.size());
    int16_t status = -1;
    std::memcpy(&status, bytes.data(), 2);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 2, bytes.end()), CustomerImage("Ann"));
    // The lock is recorded under the id of the transport's link, which is what lets the
    // disconnection below release it.
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), fTransport->ClientID());

    int16_t table = kCustomers;
    OwnedHandle counts(ServerRequest(req_nbfic, &table, 2, 39, 0));
    ASSERT_EQ(ServerRequestError(), 0);
    ASSERT_TRUE(counts);
    // Five s32 numbers, the same answer that State reads, with the record count first.
    ASSERT_EQ(TbGetHandleSize(counts.Get()), 20);
    int32_t count = 0;
    std::memcpy(&count, *counts.Get(), 4);
    EXPECT_EQ(count, 1);

    // The link's end releases the record.
    DisconnectClient();
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), 0);
}


// An image of a city as the bytes give it: {s16 1, s16 data size, s16
// count, no blocks, no subrecords}, the slots {type, 0, s16 offset}, then
// the data block.
std::vector<uint8_t> CityImage(const std::vector<std::pair<uint8_t, int16_t>>& slots, const std::vector<uint8_t>& data)
{
    // Eight bytes of header and four per slot, so the data of an image with two slots begins at
    // byte 16. The vector starts zeroed, which supplies the block and subrecord counts at byte 6
    // and the zero byte in each slot.
    std::vector<uint8_t> image(8 + 4 * slots.size());
    StoreI16(image.data(), 1);
    StoreI16(image.data() + 2, int16_t(data.size()));
    StoreI16(image.data() + 4, int16_t(slots.size()));
    for (size_t i = 0; i < slots.size(); ++i) {
        image[8 + 4 * i] = slots[i].first;
        // Slot i lies at 8 + 4 * i and its offset two bytes further. The offset counts from the
        // start of the data block, not from the start of the image.
        StoreI16(image.data() + 10 + 4 * i, slots[i].second);
    }
    image.insert(image.end(), data.begin(), data.end());
    return image;
}

// The list-row prefetch reads most stored images where they lie; every row
// must still carry what the full read of its image gives: values stored in
// the declared type, in another type, fields the image lacks, an image that
// does not hold together (no record), and related records whose images
// carry blocks and subrecords.
TEST_F(RecordRequestsTest, PrefetchedRowsCarryWhatTheFullReadOfEachImageGives)
{
    const VTableDef* cities = fDatabase.structure->TableDef(kCities);
    RecordBuffer* rome = NewRecordBuffer(cities);
    FieldValue v;
    // One value object serves the three fields: the declared type decides which member is read, so
    // what earlier fields left in the others does not matter.
    v.longValue = 7;
    SetRecordFieldValue(cities, rome, 1, v);
    v.alpha[0] = 4;
    std::memcpy(v.alpha + 1, "Rome", 4);
    SetRecordFieldValue(cities, rome, 2, v);
    v.date[0] = 21;
    v.date[1] = 4;
    v.date[2] = 753;
    SetRecordFieldValue(cities, rome, 3, v);
    std::vector<uint8_t> packed(size_t(ComputePackedRecordSize(cities, rome, -2)));
    int32_t at = 0;
    ASSERT_EQ(PackRecord(cities, rome, -1, packed.data(), int32_t(packed.size()), &at), 0);
    ReleaseRecordBuffer(cities, rome);

    std::vector<uint8_t> number(4);
    StoreI32(number.data(), 12);
    // A length byte, four letters and a zero that makes the size even. The text "12" below is
    // padded to four bytes in the same way, so in both images with a name it begins at offset 4 of
    // the data.
    const std::vector<uint8_t> oslo = { 4, 'O', 's', 'l', 'o', 0 };
    std::vector<uint8_t> twelveAsText = { 2, '1', '2', 0 };
    // The two refused images break in different ways. In one the name at offset 4 claims 40
    // characters and a single byte follows; in the other a four-byte number starts at offset 2 of
    // a data block of four bytes and would end at 6.
    const std::vector<std::vector<uint8_t>> images = {
        packed,
        // the number stored as text, the name in place
        CityImage({ { kFieldAlpha, 0 }, { kFieldAlpha, 4 } },
            [&] { std::vector<uint8_t> d = twelveAsText; d.insert(d.end(), oslo.begin(), oslo.end()); return d; }()),
        // the number only: the name and the date are empty
        CityImage({ { kFieldLongInteger, 0 } }, number),
        // a name that runs past the data block: the image is refused
        CityImage({ { kFieldLongInteger, 0 }, { kFieldAlpha, 4 } },
            [&] { std::vector<uint8_t> d = number; d.push_back(40); d.push_back('x'); return d; }()),
        // a number whose place lies past the data block: refused too
        CityImage({ { kFieldLongInteger, 2 } }, number),
        // no image at all: only its marker
        std::vector<uint8_t>{ 0, 0 },
    };
    // The store may refuse an image itself; the rows are those it kept.
    for (const std::vector<uint8_t>& image : images) {
        int32_t record = -1;
        (void)fDatabase.store->CreateRecord(kCities, image.data(), int32_t(image.size()), &record);
    }
    // Customers related to the cities (their images carry blocks and a
    // subtable): the city's fields are reached through the relation.
    const VTableDef* customers = fDatabase.structure->TableDef(kCustomers);
    // Field 3 of a customer holds the number of its city: Ann points to Rome, stored with 7 as a
    // number, and Bob to 12, which occurs in other images both as text and as a number.
    for (const auto& [name, city] : { std::make_pair("Ann", 7), std::make_pair("Bob", 12) }) {
        RecordBuffer* customer = NewRecordBuffer(customers);
        FieldValue c;
        c.alpha[0] = 3;
        std::memcpy(c.alpha + 1, name, 3);
        SetRecordFieldValue(customers, customer, 1, c);
        c.longValue = city;
        SetRecordFieldValue(customers, customer, 3, c);
        std::vector<uint8_t> image(size_t(ComputePackedRecordSize(customers, customer, -2)));
        int32_t position = 0;
        ASSERT_EQ(PackRecord(customers, customer, -1, image.data(), int32_t(image.size()), &position), 0);
        ReleaseRecordBuffer(customers, customer);
        int32_t record = -1;
        ASSERT_EQ(fDatabase.store->CreateRecord(kCustomers, image.data(), int32_t(image.size()), &record), 0);
    }

    // What the full read of a stored image gives for a field (the empty
    // value without record).
    auto fullRead = [&](int16_t table, int32_t record, int16_t field) {
        const VTableDef* definition = fDatabase.structure->TableDef(table);
        std::vector<uint8_t> image;
        // A buffer that is still null after the read means that there is no readable record. The
        // flag returned with the value tells this apart from a record whose field is merely empty.
        RecordBuffer* buffer = nullptr;
        int32_t position = 0;
        if (record >= 0 && fDatabase.store->LoadRecord(table, record, &image) == 0)
            (void)ReadRecordImage(definition, image.data(), int32_t(image.size()), &position, false, &buffer);
        FieldValue value;
        if (buffer != nullptr)
            GetRecordFieldValue(definition, buffer, field, &value);
        ReleaseRecordBuffer(definition, buffer);
        return std::make_pair(buffer != nullptr, value);
    };
    // The order of tables matters: each row of the reply begins with one record number per table,
    // and they are read back in this order.
    struct Asked {
        int16_t main;
        std::vector<std::pair<int16_t, int16_t>> fields;
        std::vector<int16_t> tables;
    };
    const Asked asked[] = {
        { kCities, { { kCities, 1 }, { kCities, 2 }, { kCities, 3 } }, { kCities } },
        { kCustomers, { { kCustomers, 1 }, { kCustomers, 3 }, { kCities, 2 }, { kCities, 3 } }, { kCustomers, kCities } },
    };
    // The whole comparison runs in the host's order and then in the other, with the expected
    // values read straight from the store both times.
    for (const bool other : { false, true }) {
        const int16_t order = HostByteOrder() == kByteOrderBig ? kByteOrderLittle : kByteOrderBig;
        fDispatcher->SetWireOrder(other ? order : HostByteOrder());
        const bool swaps = other;
        for (const Asked& a : asked) {
            const int32_t rows = Numbers(Send(fFirst, req_selectall, Table(a.main))).at(0);
            // With a single row the cities would be checked with Rome alone, and the odd images
            // would go untested.
            ASSERT_GT(rows, 1);
            WireWriter w = Payload();
            // The request is field count, main table, first row and row count, followed by a table
            // and field pair for each column.
            w.PutS16(int16_t(a.fields.size()));
            w.PutS16(a.main);
            w.PutS32(0);
            w.PutS32(rows);
            for (const auto& [table, field] : a.fields) {
                w.PutS16(table);
                w.PutS16(field);
            }
            DispatchResult r = Send(fFirst, req_getcacheddisplay_new, w.Bytes());
            ASSERT_EQ(r.error, 0);
            WireReader reader(r.reply.data(), int32_t(r.reply.size()), swaps);
            // The reply opens with one type byte per column. They are read to get past them; the
            // values below are checked against the types that the structure declares.
            std::vector<uint8_t> types(a.fields.size());
            ASSERT_TRUE(reader.GetBytes(types.data(), int32_t(types.size())));
            for (int32_t row = 0; row < rows; ++row) {
                std::map<int16_t, int32_t> numbers;
                for (int16_t table : a.tables)
                    ASSERT_TRUE(reader.GetS32(&numbers[table]));
                // The row's own record, or -1 when its image does not read.
                const int32_t stored = Numbers(Send(fFirst, req_getfic, Key(row, a.main))).at(0);
                EXPECT_EQ(numbers[a.main], fullRead(a.main, stored, 1).first ? stored : -1) << "row " << row;
                for (const auto& [table, field] : a.fields) {
                    const auto [read, expected] = fullRead(table, numbers[table], field);
                    // A related record that is not found shows as a negative number, and its
                    // columns must then hold empty values.
                    EXPECT_EQ(numbers[table] >= 0, read) << "row " << row << " table " << table;
                    const std::string what = "row " + std::to_string(row) + " field " + std::to_string(table) + "."
                        + std::to_string(field);
                    // The declared type decides how the value is read, even where the image stored
                    // another one: the city number kept as the text "12" must arrive as an s32.
                    switch (fDatabase.structure->TableDef(table)->FieldType(field)) {
                    case kFieldAlpha: {
                        uint8_t length = 0;
                        ASSERT_TRUE(reader.GetU8(&length));
                        std::string text(length, '\0');
                        ASSERT_TRUE(reader.GetBytes(text.data(), length));
                        EXPECT_EQ(text, std::string(reinterpret_cast<const char*>(expected.alpha + 1), expected.alpha[0]))
                            << what;
                        break;
                    }
                    case kFieldLongInteger: {
                        int32_t n = 0;
                        ASSERT_TRUE(reader.GetS32(&n));
                        EXPECT_EQ(n, expected.longValue) << what;
                        break;
                    }
                    case kFieldDate: {
                        uint8_t bytes[6];
                        ASSERT_TRUE(reader.GetBytes(bytes, 6));
                        // In the other order the six bytes are reversed as a whole, so the three
                        // words change places as well as their bytes. The words 21, 4, 753, in
                        // little-endian 15 00 04 00 F1 02, arrive as 02 F1 00 04 00 15.
                        if (swaps)
                            std::reverse(bytes, bytes + 6);
                        EXPECT_EQ(std::memcmp(bytes, expected.date, 6), 0) << what;
                        break;
                    }
                    default:
                        FAIL() << what;
                    }
                }
            }
            // Checking the exact remainder, 16 bytes for one table and 30 for two, shows that the
            // rows were read to their end and that no value was longer than expected.
            EXPECT_EQ(reader.Remaining(), 2 + 14 * int32_t(a.tables.size()));   // the trailer
        }
    }
}

} // namespace

} // namespace ServerRecordRequestsTest_local
