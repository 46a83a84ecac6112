// Saving records, transactions and the lock requests across the
// dispatcher, with the SQLite record store of the test structure: new
// records numbered from the lowest free number, images taken in either
// byte order, other links' locks refusing a save, a transaction's changes
// seen by its link alone until validated and gone when cancelled, and bad
// payloads answered with their errors.
#include "server/ServerRecordRequests.h"

#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/ServerResourceStore.h"
#include "protocol/WireBuffer.h"
#include "server/tests/ServerTestSupport.h"

#include "protocol/RecordBuffer.h"
#include "protocol/FieldTypes.h"
#include "protocol/VStructure.h"

#include "framework/core/ByteSwap.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace ServerSaveRequestsTest_local {

namespace {

// The tests use two tables of the structure: nearly all records go to table 1, while table 2 shows
// that other tables are left alone.
constexpr int16_t kCustomers = 1;
constexpr int16_t kCities = 2;
// The record number a client sends to have a new record made. The neighbouring values -1 and -2
// are refused as records that do not exist.
constexpr int32_t kNew = -3;

// Works byte by byte, so the value may sit at an odd address. An age of 40, bytes 28 00 on a
// little-endian machine, becomes 00 28.
void Swap16(uint8_t* p)
{
    std::swap(p[0], p[1]);
}

// A record image of fixed-width fields as a machine of the other byte order
// writes it: header words, entry offsets and the integer, long integer,
// time and date values flipped (the counts read before they are flipped).
std::vector<uint8_t> ForeignImage(std::vector<uint8_t> image)
{
    // The image is a copy, so the caller's stays as it was. The count is fetched here because the
    // loop below flips the word at offset 4, and the flipped value would give a wrong block start
    // and loop length.
    int16_t count = 0;
    std::memcpy(&count, image.data() + 4, 2);
    for (int32_t at : { 0, 2, 4 })
        Swap16(image.data() + at);
    // Eight header bytes and four bytes per entry come before the values. With two fields the
    // entries start at 8 and 12, and the value block at 16.
    uint8_t* block = image.data() + 8 + 4 * count;
    for (int16_t i = 0; i < count; ++i) {
        uint8_t* entry = image.data() + 8 + 4 * i;
        int16_t offset = 0;
        // The offset counts from the start of the value block. It is read in this machine's order
        // first, since the flipped word would point somewhere else.
        std::memcpy(&offset, entry + 2, 2);
        Swap16(entry + 2);
        uint8_t* value = block + offset;
        switch (entry[0]) {
        case kFieldBoolean:
        case kFieldInteger:
            Swap16(value);
            break;
        case kFieldLongInteger:
        case kFieldTime:
            std::reverse(value, value + 4);
            break;
        // The six bytes are reversed end to end as one value, not pair by pair.
        case kFieldDate:
            std::reverse(value, value + 6);
            break;
        // Values of the remaining types keep their bytes; only their entry's offset has been
        // flipped.
        default:
            break;
        }
    }
    return image;
}

// Gives each test a fresh copy of the structure, an SQLite record store and two connected clients.
// Requests go straight into the dispatcher, so the tests can compare what one link sees with what
// the other sees and with what the store holds.
class SaveRequestsTest : public ServerTest {
protected:
    void SetUp() override
    {
        // The base class comes first: the store, the dispatcher and the test folder used below are
        // its work. A failed ASSERT leaves this method early, and the test body is then not run.
        ServerTest::SetUp();
        std::filesystem::copy_file(KQ_TEST_STRUCTURE, PathOf("server/Records.structure"));
        int32_t ref = 0;
        ASSERT_EQ(fStore->AddFile(PathOf("server/Records.structure").c_str(), FourCC("BAS5"), &ref), 0);
        ASSERT_EQ(OpenServedDatabase(*fStore, ref, StoreLocation("server/Records.sqlite"), &fDatabase), 0);
        // The dispatcher gets plain pointers, while fDatabase keeps ownership. The database must
        // therefore outlive the dispatcher.
        fDispatcher->SetRecordStore(fDatabase.structure.get(), fDatabase.store.get());
        fFirst = fDispatcher->ConnectClient();
        fSecond = fDispatcher->ConnectClient();
    }
    void TearDown() override
    {
        fTransport.reset();
        // The dispatcher must go before the database is replaced by an empty one, as it still
        // points at the structure and the store.
        fDispatcher.reset();
        fDatabase = ServedDatabase();
        ServerTest::TearDown();
    }

    // A customer's record image, in this machine's order.
    std::vector<uint8_t> CustomerImage(const std::string& name, int16_t age = 0)
    {
        const VTableDef* def = fDatabase.structure->TableDef(kCustomers);
        RecordBuffer* record = NewRecordBuffer(def);
        FieldValue v;
        // The name is stored as a length byte followed by its characters, so it must be no longer
        // than one byte can count and the field value can hold.
        v.alpha[0] = uint8_t(name.size());
        std::memcpy(v.alpha + 1, name.data(), name.size());
        SetRecordFieldValue(def, record, 1, v);
        FieldValue years;
        years.word = age;
        SetRecordFieldValue(def, record, 2, years);
        // The buffer is sized before packing, because PackRecord writes into memory the caller
        // supplies.
        std::vector<uint8_t> image(size_t(ComputePackedRecordSize(def, record, -2)));
        int32_t position = 0;
        EXPECT_EQ(PackRecord(def, record, -1, image.data(), int32_t(image.size()), &position), 0);
        // The image is a separate copy by now, so the record buffer can be released before
        // returning.
        ReleaseRecordBuffer(def, record);
        return image;
    }

    // Asked anew at each call rather than kept, so a test that changes the wire order midway has
    // later payloads and replies follow it.
    bool OtherOrder() const { return fDispatcher->WireOrder() != HostByteOrder(); }
    WireWriter Payload() const { return WireWriter(OtherOrder()); }
    // Six bytes: the record number, then the table number. The sign of the table selects a form of
    // the request: a load with a negative table is read-only, and a deletion with a negative table
    // is how these tests remove a record.
    std::vector<uint8_t> Key(int32_t record, int16_t table) const
    {
        WireWriter w = Payload();
        w.PutS32(record);
        w.PutS16(table);
        return w.Bytes();
    }
    std::vector<uint8_t> SavePayload(int32_t record, int16_t table, const std::vector<uint8_t>& image) const
    {
        WireWriter w = Payload();
        w.PutS32(record);
        w.PutS16(table);
        // The image follows the six key bytes as it is. Its byte order is its own and need not
        // match that of the numbers before it.
        w.PutBytes(image.data(), int32_t(image.size()));
        return w.Bytes();
    }
    DispatchResult Send(int16_t client, int16_t code, const std::vector<uint8_t>& payload)
    {
        DispatchResult result;
        fDispatcher->Dispatch(client, code, payload.data(), int32_t(payload.size()), &result);
        return result;
    }
    // Reads four-byte numbers until no more can be had, so a reply of 20 bytes gives five. An
    // empty reply gives an empty list, which is why callers check the size before indexing.
    std::vector<int32_t> Numbers(const DispatchResult& result) const
    {
        WireReader reader(result.reply.data(), int32_t(result.reply.size()), OtherOrder());
        std::vector<int32_t> numbers;
        int32_t n = 0;
        while (reader.GetS32(&n))
            numbers.push_back(n);
        return numbers;
    }
    // Saves and answers the number the record is stored under (-100 on an error).
    int32_t Save(int16_t client, int32_t record, const std::vector<uint8_t>& image, int16_t table = kCustomers)
    {
        // For saves that should succeed: an error fails the test here. Tests of refused saves call
        // Send and look at the error themselves.
        DispatchResult r = Send(client, req_saverec, SavePayload(record, table, image));
        EXPECT_EQ(r.error, 0);
        std::vector<int32_t> n = Numbers(r);
        return r.error == 0 && n.size() == 1 ? n[0] : -100;
    }
    // The image a link loads read-only, empty when the load fails.
    std::vector<uint8_t> Loaded(int16_t client, int32_t record)
    {
        // The negative table asks for a read-only load, which works on a record another link holds
        // and leaves no lock behind. Tests can thus look at records without disturbing the locks
        // they check later.
        DispatchResult r = Send(client, req_accesfiche, Key(record, -kCustomers));
        if (r.error != 0 || r.reply.size() < 2)
            return {};
        // The image starts after the first two bytes of the reply, so a shorter reply counts as a
        // failed load.
        return std::vector<uint8_t>(r.reply.begin() + 2, r.reply.end());
    }
    // Asks the store directly and not through a link, so changes waiting in an open transaction do
    // not show up here.
    std::vector<int32_t> Stored()
    {
        std::vector<int32_t> numbers;
        EXPECT_EQ(fDatabase.store->RecordNumbers(kCustomers, &numbers), 0);
        return numbers;
    }
    // Answers how many records the link has selected, or -1 when the reply is not exactly one
    // number. The count follows the link's own view, including its open transaction.
    int32_t SelectAll(int16_t client)
    {
        WireWriter w = Payload();
        w.PutS16(kCustomers);
        std::vector<int32_t> n = Numbers(Send(client, req_selectall, w.Bytes()));
        return n.size() == 1 ? n[0] : -1;
    }
    std::vector<uint8_t> Start(bool exclusive) const
    {
        WireWriter w = Payload();
        w.PutS16(exclusive ? 1 : 0);
        return w.Bytes();
    }
    // The validation payload: the marker, then the current record of each table.
    std::vector<uint8_t> Validation(int32_t customers, int32_t cities, uint32_t marker = kTransactionValidationMarker) const
    {
        WireWriter w = Payload();
        w.PutU32(marker);
        w.PutS32(customers);
        w.PutS32(cities);
        return w.Bytes();
    }

    ServedDatabase fDatabase;
    // The numbers the dispatcher gave the two links. One test replaces fFirst after disconnecting
    // it, so helpers take the client as an argument.
    int16_t fFirst = 0;
    int16_t fSecond = 0;
};

TEST_F(SaveRequestsTest, NewRecordsTakeTheLowestFreeNumberAndStayLockedForTheirLink)
{
    // Numbering starts at 0, so 0 is a valid record number and not a sign of failure.
    EXPECT_EQ(Save(fFirst, kNew, CustomerImage("Ann")), 0);
    EXPECT_EQ(Save(fFirst, kNew, CustomerImage("Bob")), 1);
    EXPECT_EQ(Save(fFirst, kNew, CustomerImage("Cy")), 2);
    EXPECT_EQ(Loaded(fSecond, 1), CustomerImage("Bob"));

    // The creating link holds the new record: another link gets it read-only.
    DispatchResult other = Send(fSecond, req_accesfiche, Key(1, kCustomers));
    // A positive table asks for the record to change it, which the creating link's lock prevents.
    EXPECT_EQ(other.error, kRecordErrBusy);

    // A deleted number is taken again by the next new record.
    ASSERT_EQ(Send(fFirst, req_supfich, Key(1, -kCustomers)).error, 0);
    // The other link gets number 1, so the deletion also gave up the lock the first link had on
    // it.
    EXPECT_EQ(Save(fSecond, kNew, CustomerImage("Di")), 1);
    EXPECT_EQ(Loaded(fFirst, 1), CustomerImage("Di"));
    // Numbers 0, 1 and 2 are in use again, so the next free one is 3.
    EXPECT_EQ(Save(fSecond, kNew, CustomerImage("Ed")), 3);
}

TEST_F(SaveRequestsTest, UpdatesReplaceTheStoredImageUnlessAnotherLinkHoldsTheRecord)
{
    const int32_t ann = Save(fFirst, kNew, CustomerImage("Ann"));
    EXPECT_EQ(Save(fFirst, ann, CustomerImage("Anna", 31)), ann);
    EXPECT_EQ(Loaded(fSecond, ann), CustomerImage("Anna", 31));

    // Sent with Send because the refusal is expected. The load afterwards shows that the stored
    // image did not change.
    DispatchResult refused = Send(fSecond, req_saverec, SavePayload(ann, kCustomers, CustomerImage("Mallory")));
    EXPECT_EQ(refused.error, kRecordErrBusy);
    EXPECT_FALSE(refused.hasReply);
    EXPECT_EQ(Loaded(fSecond, ann), CustomerImage("Anna", 31));

    // Released, the record is the other link's to save.
    ASSERT_EQ(Send(fFirst, req_liberefiche, Key(ann, kCustomers)).error, 0);
    EXPECT_EQ(Save(fSecond, ann, CustomerImage("Ann", 32)), ann);
    EXPECT_EQ(Loaded(fFirst, ann), CustomerImage("Ann", 32));
}

TEST_F(SaveRequestsTest, AnImageOfTheOtherByteOrderIsStoredInThisOne)
{
    const std::vector<uint8_t> flipped = ForeignImage(CustomerImage("Ann", 40));
    // Makes sure the helper really changed something; otherwise the test would pass without trying
    // the other order.
    ASSERT_NE(flipped, CustomerImage("Ann", 40));
    std::vector<uint8_t> back = flipped;
    // Turning the image back must give the original exactly. This checks ForeignImage itself
    // before the server is tested with it.
    ASSERT_EQ(SwapByTemplate(back.data(), int32_t(back.size()), false), 0);
    ASSERT_EQ(back, CustomerImage("Ann", 40));
    const int32_t ann = Save(fFirst, kNew, flipped);
    EXPECT_EQ(Loaded(fFirst, ann), CustomerImage("Ann", 40));

    // The same with the numbers of the payload and reply in the other order
    // (another name: the name is unique).
    fDispatcher->SetWireOrder(HostByteOrder() == kByteOrderBig ? kByteOrderLittle : kByteOrderBig);
    EXPECT_EQ(Save(fFirst, kNew, ForeignImage(CustomerImage("Cy", 40))), ann + 1);
    // Here the numbers are in the other order but the image is in this machine's. The save must
    // work, so the image's order is found from the image and not taken from the wire order.
    EXPECT_EQ(Save(fFirst, ann, CustomerImage("Bo")), ann);
    // Loaded back, the image comes in the server's order as the rest.
    EXPECT_EQ(Loaded(fFirst, ann), ForeignImage(CustomerImage("Bo")));
}

TEST_F(SaveRequestsTest, TheRecordCountIsTheRangeOfRecordNumbers)
{
    for (const char* name : { "Ann", "Bob", "Cy" })
        Save(fFirst, kNew, CustomerImage(name));
    // Deleting the lowest record leaves 1 and 2, so a count of rows would give 2 while the range 0
    // to 2 gives 3.
    ASSERT_EQ(Send(fFirst, req_supfich, Key(0, -kCustomers)).error, 0);
    // Two records are left, but a bit table of the table needs bit 2.
    WireWriter w = Payload();
    w.PutS16(kCustomers);
    std::vector<int32_t> state = Numbers(Send(fFirst, req_nbfic, w.Bytes()));
    ASSERT_EQ(state.size(), 5u);
    EXPECT_EQ(state[0], 3);
}

TEST_F(SaveRequestsTest, BadSavesGetTheirErrorsAndStoreNothing)
{
    const int32_t ann = Save(fFirst, kNew, CustomerImage("Ann"));
    std::vector<uint8_t> image = CustomerImage("Bob");
    std::vector<uint8_t> badMarker = image;
    badMarker[0] = 0x7F;
    // One byte less and, below, one byte more than the true length: an image must fill the payload
    // exactly.
    std::vector<uint8_t> cut(image.begin(), image.end() - 1);
    std::vector<uint8_t> longer = image;
    longer.push_back(0);
    // As long as a good image but all zeros, so the refusal cannot come from the length.
    std::vector<uint8_t> city(image.size(), 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
        int16_t error;
    };
    // Payloads too short for the six key bytes give the payload error. Once the key is complete, a
    // missing or broken image gives the image error, and a table or record that does not exist has
    // its own error.
    const std::vector<Case> cases = {
        { "no payload", {}, kServerErrBadPayload },
        { "no table", std::vector<uint8_t>(4, 0), kServerErrBadPayload },
        { "no image", Key(kNew, kCustomers), kStoreErrBadImage },
        { "one byte of image", SavePayload(kNew, kCustomers, { 1 }), kStoreErrBadImage },
        { "a marker neither order writes", SavePayload(kNew, kCustomers, badMarker), kStoreErrBadImage },
        { "an image cut short", SavePayload(kNew, kCustomers, cut), kStoreErrBadImage },
        { "bytes after the image", SavePayload(kNew, kCustomers, longer), kStoreErrBadImage },
        { "zeros", SavePayload(kNew, kCustomers, city), kStoreErrBadImage },
        { "table 0", SavePayload(kNew, 0, image), kStoreErrNoTable },
        { "table 3", SavePayload(kNew, 3, image), kStoreErrNoTable },
        { "record -1", SavePayload(-1, kCustomers, image), kStoreErrNoRecord },
        { "record -2", SavePayload(-2, kCustomers, image), kStoreErrNoRecord },
        { "a record not stored", SavePayload(5, kCustomers, image), kStoreErrNoRecord },
        { "a transaction's number outside one", SavePayload(kFirstTransactionRecord, kCustomers, image),
            kStoreErrNoRecord },
    };
    for (const Case& c : cases) {
        // The second link sends the bad saves. It holds no locks, and the first link still holds
        // the one stored record.
        DispatchResult r = Send(fSecond, req_saverec, c.payload);
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_FALSE(r.hasReply) << c.what;
    }
    EXPECT_EQ(Stored(), std::vector<int32_t>{ ann });
    EXPECT_EQ(Loaded(fSecond, ann), CustomerImage("Ann"));
    std::vector<int32_t> cities;
    // The other table is checked too, so a refused save cannot have ended up there.
    ASSERT_EQ(fDatabase.store->RecordNumbers(kCities, &cities), 0);
    EXPECT_TRUE(cities.empty());
}

TEST_F(SaveRequestsTest, ATransactionsChangesAreItsLinksUntilValidated)
{
    const int32_t ann = Save(fFirst, kNew, CustomerImage("Ann"));
    const int32_t bob = Save(fFirst, kNew, CustomerImage("Bob"));
    // Both locks are given back before the transaction starts, so the locks checked later can only
    // come from the transaction.
    ASSERT_EQ(Send(fFirst, req_liberefiche, Key(ann, kCustomers)).error, 0);
    ASSERT_EQ(Send(fFirst, req_liberefiche, Key(bob, kCustomers)).error, 0);

    ASSERT_EQ(Send(fFirst, req_starttrans, Start(false)).error, 0);
    // New records in a transaction get provisional numbers counting up from
    // kFirstTransactionRecord. Their places in the store are chosen at validation.
    EXPECT_EQ(Save(fFirst, kNew, CustomerImage("Cy")), kFirstTransactionRecord);
    EXPECT_EQ(Save(fFirst, kNew, CustomerImage("Di")), kFirstTransactionRecord + 1);
    // Saving under a provisional number replaces that record and keeps its number instead of
    // adding another.
    EXPECT_EQ(Save(fFirst, kFirstTransactionRecord + 1, CustomerImage("Dina")), kFirstTransactionRecord + 1);
    EXPECT_EQ(Save(fFirst, ann, CustomerImage("Anna")), ann);
    ASSERT_EQ(Send(fFirst, req_supfich, Key(bob, -kCustomers)).error, 0);

    // The link sees its changes; the other link and the store do not.
    EXPECT_EQ(Loaded(fFirst, ann), CustomerImage("Anna"));
    EXPECT_EQ(Loaded(fFirst, kFirstTransactionRecord + 1), CustomerImage("Dina"));
    EXPECT_TRUE(Loaded(fFirst, bob).empty());
    // Two stored records, less the deleted one, plus two new ones make 3. The other link still
    // counts the 2 stored ones.
    EXPECT_EQ(SelectAll(fFirst), 3);
    EXPECT_EQ(Loaded(fSecond, ann), CustomerImage("Ann"));
    EXPECT_EQ(Loaded(fSecond, bob), CustomerImage("Bob"));
    EXPECT_TRUE(Loaded(fSecond, kFirstTransactionRecord).empty());
    EXPECT_EQ(SelectAll(fSecond), 2);
    // What the transaction changed stays locked for it.
    EXPECT_EQ(Send(fSecond, req_saverec, SavePayload(ann, kCustomers, CustomerImage("X"))).error, kRecordErrBusy);
    // The same lock gives a different error for a deletion than for a save: in use rather than
    // busy.
    EXPECT_EQ(Send(fSecond, req_supfich, Key(bob, kCustomers)).error, kRecordErrInUse);
    // A second start does not nest: one validation ends the transaction.
    ASSERT_EQ(Send(fFirst, req_starttrans, Start(true)).error, 0);
    EXPECT_EQ(Save(fFirst, kNew, CustomerImage("Ed")), kFirstTransactionRecord + 2);
    // Created and deleted within the transaction, this record must not reach the store or use up a
    // number there.
    ASSERT_EQ(Send(fFirst, req_supfich, Key(kFirstTransactionRecord + 2, -kCustomers)).error, 0);

    // Validated with the second new record current: the deleted number is
    // taken again, and the reply gives the current record's stored number.
    DispatchResult validated = Send(fFirst, req_fintrans, Validation(kFirstTransactionRecord + 1, -1));
    ASSERT_EQ(validated.error, 0);
    EXPECT_EQ(Numbers(validated), (std::vector<int32_t>{ 0, 2, -1 }));
    EXPECT_EQ(Stored(), (std::vector<int32_t>{ ann, bob, 2 }));
    EXPECT_EQ(Loaded(fSecond, ann), CustomerImage("Anna"));
    EXPECT_EQ(Loaded(fSecond, bob), CustomerImage("Cy"));
    EXPECT_EQ(Loaded(fSecond, 2), CustomerImage("Dina"));
    // The current record is locked for the link; the others are free.
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, 2), fFirst);
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), 0);
    EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, bob), 0);
    // Over: the transaction's numbers mean nothing any more.
    EXPECT_TRUE(Loaded(fFirst, kFirstTransactionRecord).empty());
    // With the transaction over, the save goes to the store at once and makes a fourth record.
    EXPECT_EQ(Send(fFirst, req_saverec, SavePayload(kNew, kCustomers, CustomerImage("F"))).error, 0);
    EXPECT_EQ(Stored().size(), 4u);
}

TEST_F(SaveRequestsTest, ACancelledOrAbandonedTransactionLeavesNothingBehind)
{
    const int32_t ann = Save(fFirst, kNew, CustomerImage("Ann"));
    // The first round cancels and the second drops the connection. Both must undo the same
    // changes, so the checks after the branch are shared.
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "cancelled" : "link ended");
        ASSERT_EQ(Send(fFirst, req_starttrans, Start(true)).error, 0);
        Save(fFirst, kNew, CustomerImage("Bob"));
        Save(fFirst, ann, CustomerImage("Anna"));
        // Puts the provisional record into the link's selection, so that cancelling has something
        // to take out of it.
        ASSERT_EQ(Send(fFirst, req_addtotabfic, Key(kFirstTransactionRecord, kCustomers)).error, 0);
        // The record is first changed and then deleted in the same transaction; undoing must bring
        // back the image from before both.
        ASSERT_EQ(Send(fFirst, req_supfich, Key(ann, -kCustomers)).error, 0);
        if (round == 0) {
            ASSERT_EQ(Send(fFirst, req_annultrans, {}).error, 0);
        } else {
            fDispatcher->DisconnectClient(fFirst);
            // The new link takes the place of the old one, so the rest of the round and the
            // helpers work unchanged.
            fFirst = fDispatcher->ConnectClient();
        }
        EXPECT_EQ(Stored(), std::vector<int32_t>{ ann });
        EXPECT_EQ(Loaded(fFirst, ann), CustomerImage("Ann"));
        EXPECT_TRUE(Loaded(fFirst, kFirstTransactionRecord).empty());
        // The link already held this record before the transaction, and cancelling leaves that
        // lock in place. Ending the link releases it, so the holder is then 0.
        EXPECT_EQ(fDispatcher->Records().LockHolder(kCustomers, ann), round == 0 ? fFirst : 0);
        // The selection lost the transaction's record.
        WireWriter w = Payload();
        w.PutS16(kCustomers);
        std::vector<int32_t> state = Numbers(Send(fFirst, req_nbfic, w.Bytes()));
        ASSERT_EQ(state.size(), 5u);
        EXPECT_EQ(state[1], 0);
        // Without a transaction the link's save goes to the store at once.
        EXPECT_EQ(Save(fFirst, ann, CustomerImage("Ann", 1)), ann);
        EXPECT_EQ(Loaded(fSecond, ann), CustomerImage("Ann", 1));
        // Puts the first image back, so that the next round starts from the same state.
        Save(fFirst, ann, CustomerImage("Ann"));
    }
}

TEST_F(SaveRequestsTest, ValidationAnswersEachTablesCurrentRecord)
{
    const int32_t ann = Save(fFirst, kNew, CustomerImage("Ann"));
    ASSERT_EQ(Send(fFirst, req_starttrans, Start(false)).error, 0);
    Save(fFirst, kNew, CustomerImage("Bob"));
    // A read-only current record comes with the offset and goes back without it.
    DispatchResult r = Send(fFirst, req_fintrans, Validation(kReadOnlyRecordOffset + ann, kNew));
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(Numbers(r), (std::vector<int32_t>{ 0, ann, kNew }));
    // The transaction's new record went into number 1, the lowest free one, though it was not the
    // current record.
    EXPECT_EQ(Stored(), (std::vector<int32_t>{ ann, 1 }));

    // A validation outside a transaction stores nothing and answers the
    // numbers as they are.
    r = Send(fFirst, req_fintrans, Validation(1, -1));
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(Numbers(r), (std::vector<int32_t>{ 0, 1, -1 }));

    // Bad validation payloads change nothing: the transaction stays open.
    ASSERT_EQ(Send(fFirst, req_starttrans, Start(false)).error, 0);
    Save(fFirst, kNew, CustomerImage("Cy"));
    std::vector<uint8_t> shortOne = Validation(1, -1);
    shortOne.pop_back();
    std::vector<uint8_t> longOne = Validation(1, -1);
    longOne.push_back(0);
    // A wrong marker, a payload one byte short, one a byte too long and an empty one: the length
    // must match exactly.
    for (const auto& payload : { Validation(1, -1, 0), shortOne, longOne, std::vector<uint8_t>() }) {
        DispatchResult bad = Send(fFirst, req_fintrans, payload);
        EXPECT_EQ(bad.error, kServerErrBadPayload);
        EXPECT_FALSE(bad.hasReply);
    }
    EXPECT_EQ(Send(fFirst, req_starttrans, {}).error, kServerErrBadPayload);
    EXPECT_EQ(Stored().size(), 2u);
    // Shows that the transaction survived the refusals. Had it ended, the provisional number would
    // come back as it was; instead it becomes 2, the next free number.
    EXPECT_EQ(Numbers(Send(fFirst, req_fintrans, Validation(kFirstTransactionRecord, -1))),
        (std::vector<int32_t>{ 0, 2, -1 }));
}

TEST_F(SaveRequestsTest, LockRequestsTakeReportAndReleaseLocks)
{
    for (const char* name : { "Ann", "Bob", "Cy" })
        Save(fSecond, kNew, CustomerImage(name));
    // The saves left the second link holding all three records, so it must release them before the
    // first link can lock any.
    for (int32_t n : { 0, 1, 2 })
        ASSERT_EQ(Send(fSecond, req_liberefiche, Key(n, kCustomers)).error, 0);
    // Reads a two-byte holder from the reply. Here -1 means that nobody holds the record, whereas
    // LockHolder on the dispatcher's records answers 0.
    auto who = [&](int32_t record) {
        DispatchResult r = Send(fSecond, req_wholockedrec, Key(record, kCustomers));
        EXPECT_EQ(r.error, 0);
        WireReader reader(r.reply.data(), int32_t(r.reply.size()), OtherOrder());
        int16_t holder = 0;
        EXPECT_TRUE(reader.GetS16(&holder));
        return holder;
    };
    EXPECT_EQ(who(0), -1);
    for (int32_t n : { 0, 1, 2 })
        ASSERT_EQ(Send(fFirst, req_setlocke, Key(n, kCustomers)).error, 0);
    EXPECT_EQ(who(1), fFirst);
    EXPECT_EQ(Send(fSecond, req_setlocke, Key(1, kCustomers)).error, kRecordErrBusy);
    // A record that does not exist is told apart from one that is locked.
    EXPECT_EQ(Send(fSecond, req_setlocke, Key(7, kCustomers)).error, kStoreErrNoRecord);
    // Everything but the current record 1 is let go; another link's call
    // changes nothing.
    ASSERT_EQ(Send(fSecond, req_UnlockRecords, Key(-1, kCustomers)).error, 0);
    EXPECT_EQ(who(0), fFirst);
    // Locking a record the link already holds succeeds, and the single unlock below is enough to
    // free it.
    ASSERT_EQ(Send(fFirst, req_setlocke, Key(0, kCustomers)).error, 0);
    ASSERT_EQ(Send(fFirst, req_UnlockRecords, Key(1, kCustomers)).error, 0);
    EXPECT_EQ(who(0), -1);
    EXPECT_EQ(who(1), fFirst);
    EXPECT_EQ(who(2), -1);
    ASSERT_EQ(Send(fFirst, req_UnlockRecords, Key(-1, kCustomers)).error, 0);
    EXPECT_EQ(who(1), -1);
    EXPECT_EQ(Send(fFirst, req_wholockedrec, Key(0, 9)).error, kStoreErrNoTable);
    // Five bytes are one short of a record and table number.
    EXPECT_EQ(Send(fFirst, req_UnlockRecords, std::vector<uint8_t>(5, 0)).error, kServerErrBadPayload);
}

TEST_F(SaveRequestsTest, SequenceNumberAdvancesOnlyForACreation)
{
    // A positive table reads the number; a negative one first advances it and then answers the new
    // value. The sequence thus runs 0, 1, 2, and the plain read that follows still gives 2.
    auto sequence = [&](int16_t client, int16_t sentTable) {
        WireWriter w = Payload();
        w.PutS16(sentTable);
        std::vector<int32_t> n = Numbers(Send(client, req_autosequence, w.Bytes()));
        return n.size() == 1 ? n[0] : -100;
    };
    EXPECT_EQ(sequence(fFirst, kCustomers), 0);
    EXPECT_EQ(sequence(fFirst, -kCustomers), 1);
    EXPECT_EQ(sequence(fSecond, -kCustomers), 2);
    // Every link sees the table's one number; each table has its own.
    EXPECT_EQ(sequence(fFirst, kCustomers), 2);
    // The first table's number stands at 2 by now, yet this one is still 0.
    EXPECT_EQ(sequence(fSecond, kCities), 0);
    WireWriter bad = Payload();
    bad.PutS16(9);
    EXPECT_EQ(Send(fFirst, req_autosequence, bad.Bytes()).error, kStoreErrNoTable);
    // One byte cannot hold the two-byte table number, so the payload is refused before any table
    // is looked up.
    EXPECT_EQ(Send(fFirst, req_autosequence, std::vector<uint8_t>(1, 0)).error, kServerErrBadPayload);
}

} // namespace

} // namespace ServerSaveRequestsTest_local
