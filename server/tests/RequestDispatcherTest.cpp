// The dispatcher as a client sees it: each request's payload and reply
// layout, locks between clients, change notices for the other clients, the
// wire order, and malformed payloads.
#include "server/RequestDispatcher.h"

#include "protocol/WireBuffer.h"
#include "server/tests/ServerTestSupport.h"

#include "protocol/PasswordRequests.h"
#include "protocol/RequestFrames.h"

#include "framework/core/ByteSwap.h"

namespace RequestDispatcherTest_local {

namespace {

// Each test here builds a request payload, passes it to the dispatcher in process as a numbered
// client, and checks the error, the bytes of the reply and what the dispatcher then reports. The
// fixture takes the dispatcher, the store, the two served files and a second client from
// ServerTest and connects a client of its own, for which Request speaks. Locks, notices, counts,
// the clock and the wire order are state that stays between requests, so the order of the steps
// inside a test matters.
constexpr uint32_t kText = FourCC("TEXT");

class RequestDispatcherTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the next line could use a dispatcher that was not set up.
        if (HasFatalFailure())
            return;
        fClient = fDispatcher->ConnectClient();
    }

    // Sends one request as fClient and hands back the outcome whole. It asserts nothing itself, so
    // the tests can also send requests that are meant to fail.
    DispatchResult Request(int16_t code, const std::vector<uint8_t>& payload)
    {
        DispatchResult result;
        fDispatcher->Dispatch(fClient, code, payload.data(), int32_t(payload.size()), &result);
        return result;
    }

    // Reads a reply in the wire order now set: the last argument asks for swapping when that order
    // differs from this machine's. The reader is given a pointer to the reply's bytes, so keep the
    // result in a named variable while reading.
    WireReader ReaderOf(const DispatchResult& result) const
    {
        return WireReader(result.reply.data(), int32_t(result.reply.size()),
            fDispatcher->WireOrder() != HostByteOrder());
    }

    // 0 stands for no client: ConnectClient returns it on refusal, and LockHolder when nobody
    // holds the lock.
    int16_t fClient = 0;
};

TEST_F(RequestDispatcherTest, ListsTheServerFiles)
{
    // The reply is a 16-bit count, then for each file a 32-bit ref, a 32-bit kind, 16-bit flags, a
    // length byte and the name without padding. The two files here take 20 and 24 bytes, which
    // makes 46 with the count.
    DispatchResult result = Request(req_ListPseudoResFiles, {});
    ASSERT_EQ(result.error, 0);
    WireReader reader = ReaderOf(result);
    int16_t count;
    ASSERT_TRUE(reader.GetS16(&count));
    ASSERT_EQ(count, 2);
    struct Expected {
        int32_t ref;
        uint32_t kind;
        std::string name;
    } expected[] = { { fStructureRef, FourCC("BAS5"), "Structure" },
        { fCompanionRef, FourCC("AlDB"), "StructureData" } };
    for (const Expected& file : expected) {
        int32_t ref;
        uint32_t kind;
        int16_t flags;
        uint8_t length;
        // The && runs the reads from left to right, as the layout needs. The flags are read only
        // to get past them; their value is not checked.
        ASSERT_TRUE(reader.GetS32(&ref) && reader.GetU32(&kind) && reader.GetS16(&flags)
            && reader.GetU8(&length));
        std::string name(length, '\0');
        ASSERT_TRUE(reader.GetBytes(name.data(), length));
        EXPECT_EQ(ref, file.ref);
        EXPECT_EQ(kind, file.kind);
        EXPECT_EQ(name, file.name);
    }
    EXPECT_EQ(reader.Remaining(), 0);
}

TEST_F(RequestDispatcherTest, AddedResourceComesBackWithTheServerStamp)
{
    // The clock is set before the add because the stamp expected below is the server's time at the
    // moment of adding, not anything the client sends.
    SetServerTime(kTestServerEpoch + 7);
    DispatchResult added = Request(req_addres, PutPayload(fStructureRef, kText, 128, "hello"));
    ASSERT_EQ(added.error, 0);
    EXPECT_FALSE(added.hasReply);

    DispatchResult got = Request(req_getres, Key(fStructureRef, kText, 128));
    ASSERT_EQ(got.error, 0);
    // Five bytes of data and the 4-byte stamp behind them; no length is sent, so a client finds
    // the data's end by taking four off the reply.
    ASSERT_EQ(got.reply.size(), 9u);
    EXPECT_EQ(std::string(got.reply.begin(), got.reply.begin() + 5), "hello");
    WireReader reader(got.reply.data() + 5, 4, false);
    uint32_t stamp;
    ASSERT_TRUE(reader.GetU32(&stamp));
    EXPECT_EQ(stamp, kTestServerEpoch + 7);
}

TEST_F(RequestDispatcherTest, MissingResourceAndFileAreErrors)
{
    EXPECT_EQ(Request(req_getres, Key(fStructureRef, kText, 1)).error, kServerErrNoResource);
    // 999 is the ref of no open file. The file error must differ from the resource error, for
    // reading as well as for adding.
    EXPECT_EQ(Request(req_getres, Key(999, kText, 1)).error, kServerErrNoFile);
    EXPECT_EQ(Request(req_rmveres, Key(fStructureRef, kText, 1)).error, kServerErrNoResource);
    EXPECT_EQ(Request(req_addres, PutPayload(999, kText, 1, "x")).error, kServerErrNoFile);
}

TEST_F(RequestDispatcherTest, MapListsIdsAndStampsAndSendsTheRestAfterTheReply)
{
    // Every id gets a stamp of its own, id 7 the epoch plus 7, so a stamp listed against the wrong
    // id shows up below.
    for (int16_t id = 1; id <= 20; ++id) {
        SetServerTime(kTestServerEpoch + uint32_t(id));
        PutOnServer(fStructureRef, kText, id, "data");
    }
    // The whole map takes 132 bytes: 4 for the extra size, 2 for the type count, 6 for the type's
    // entry, 40 for the ids and 80 for the stamps. The first limit holds it all; the second leaves
    // at least 92 bytes to go after the reply.
    for (int32_t limit : { 100000, 40 }) {
        fDispatcher->SetMapReplyLimit(limit);
        DispatchResult result = Request(req_getresmap, Key(fStructureRef, 0, 0));
        ASSERT_EQ(result.error, 0) << limit;
        // The trailing bytes simply continue the reply, and the cut need not fall between two
        // parts: after exactly 40 bytes it would come behind the 14th id. So the two are joined
        // before anything is read.
        std::vector<uint8_t> all = result.reply;
        all.insert(all.end(), result.trailing.begin(), result.trailing.end());
        WireReader reader(all.data(), int32_t(all.size()), false);
        uint32_t extra;
        int16_t typeCount;
        ASSERT_TRUE(reader.GetU32(&extra) && reader.GetS16(&typeCount)) << limit;
        // The first number of the map tells the client how many bytes still follow the reply.
        EXPECT_EQ(extra, result.trailing.size()) << limit;
        EXPECT_LE(result.reply.size(), size_t(limit)) << limit;
        ASSERT_EQ(typeCount, 1) << limit;
        int16_t count;
        uint32_t type;
        ASSERT_TRUE(reader.GetS16(&count) && reader.GetU32(&type));
        EXPECT_EQ(type, kText);
        ASSERT_EQ(count, 20);
        // All the ids of a type come before its stamps, so they are kept until the stamps are
        // read. The pairing goes by position and does not depend on the order in which the ids are
        // listed.
        std::vector<int16_t> ids(20);
        for (int16_t& id : ids)
            ASSERT_TRUE(reader.GetS16(&id));
        for (int16_t i = 0; i < 20; ++i) {
            uint32_t stamp;
            ASSERT_TRUE(reader.GetU32(&stamp));
            int16_t id = ids[size_t(i)];
            EXPECT_EQ(stamp, kTestServerEpoch + uint32_t(id)) << "id " << id;
        }
        EXPECT_EQ(reader.Remaining(), 0);
    }
}

TEST_F(RequestDispatcherTest, LockHeldByAnotherClientStillGivesTheData)
{
    PutOnServer(fStructureRef, kText, 5, "locked");
    DispatchResult mine = Request(req_getreslock, Key(fStructureRef, kText, 5));
    EXPECT_EQ(mine.error, 0);
    EXPECT_EQ(fDispatcher->LockHolder(fStructureRef, kText, 5), fClient);
    // Locking again as the holder succeeds and is not counted: the single release at the end of
    // this test frees the resource although it was locked twice.
    EXPECT_EQ(Request(req_getreslock, Key(fStructureRef, kText, 5)).error, 0)
        << "again, same client";

    DispatchResult theirs = OtherClientRequest(req_getreslock, Key(fStructureRef, kText, 5));
    // Here an error and a reply come together: the other client is told that it did not get the
    // lock, yet receives the data.
    EXPECT_EQ(theirs.error, kRequestErrLockedByOther);
    ASSERT_TRUE(theirs.hasReply);
    // The last four bytes are the stamp, as in a plain read, so ten bytes leave the six of
    // "locked".
    EXPECT_EQ(std::string(theirs.reply.begin(), theirs.reply.end() - 4), "locked");

    DispatchResult who = OtherClientRequest(req_wholockedres, Key(fStructureRef, kText, 5));
    WireReader reader = ReaderOf(who);
    int16_t holder;
    ASSERT_TRUE(reader.GetS16(&holder));
    EXPECT_EQ(holder, fClient);

    // Writes and removals of a resource another client holds are refused;
    // another client's release changes nothing.
    EXPECT_EQ(OtherClientRequest(req_writeres, PutPayload(fStructureRef, kText, 5, "x")).error,
        kRequestErrLockedByOther);
    EXPECT_EQ(OtherClientRequest(req_rmveres, Key(fStructureRef, kText, 5)).error,
        kRequestErrLockedByOther);
    OtherClientRequest(req_unloadres, Key(fStructureRef, kText, 5));
    EXPECT_EQ(fDispatcher->LockHolder(fStructureRef, kText, 5), fClient);

    Request(req_unloadres, Key(fStructureRef, kText, 5));
    EXPECT_EQ(fDispatcher->LockHolder(fStructureRef, kText, 5), 0);
}

TEST_F(RequestDispatcherTest, DisconnectReleasesTheClientsLocks)
{
    PutOnServer(fStructureRef, kText, 5, "x");
    Request(req_getreslock, Key(fStructureRef, kText, 5));
    // From here on fClient is no longer connected, so the lock is asked for by the other client.
    // It gets 0 instead of kRequestErrLockedByOther.
    fDispatcher->DisconnectClient(fClient);
    EXPECT_EQ(fDispatcher->LockHolder(fStructureRef, kText, 5), 0);
    EXPECT_EQ(OtherClientRequest(req_getreslock, Key(fStructureRef, kText, 5)).error, 0);
}

TEST_F(RequestDispatcherTest, ChangesAreNoticedByTheOtherClientsOnly)
{
    // The steps build on each other, all on resource 9. The third adds a resource that already
    // exists, which counts as a change and not as an addition; the last needs it still to be
    // there.
    struct Step {
        int16_t code;
        std::vector<uint8_t> payload;
        int16_t kind;
    } steps[] = {
        { req_addres, PutPayload(fStructureRef, kText, 9, "new"), kResourceNoticeAdded },
        { req_writeres, PutPayload(fStructureRef, kText, 9, "changed"), kResourceNoticeChanged },
        { req_addres, PutPayload(fStructureRef, kText, 9, "again"), kResourceNoticeChanged },
        { req_rmveres, Key(fStructureRef, kText, 9), kResourceNoticeRemoved },
    };
    for (const Step& step : steps) {
        ASSERT_EQ(Request(step.code, step.payload).error, 0) << step.code;
        // The client that made the change gets no notice of it.
        EXPECT_EQ(fDispatcher->CountNotices(fClient), 0) << step.code;
        ResourceChangeNotice notice;
        ASSERT_TRUE(fDispatcher->NextNotice(fOtherClient, &notice)) << step.code;
        EXPECT_EQ(notice.type, kText);
        EXPECT_EQ(notice.id, 9);
        EXPECT_EQ(notice.serverFileRef, fStructureRef);
        EXPECT_EQ(notice.kind, step.kind) << step.code;
        // NextNotice takes the notice out, and one change gives just one. The empty queue also
        // means that the next step reads its own notice and not a leftover.
        EXPECT_FALSE(fDispatcher->NextNotice(fOtherClient, &notice));
    }
}

TEST_F(RequestDispatcherTest, BigEndianWireOrderSwapsEveryNumber)
{
    fDispatcher->SetWireOrder(kByteOrderBig);
    // Four different bytes show any wrong order in the stamp. The id 0x0102 serves the same
    // purpose: read the wrong way round it would be 0x0201.
    SetServerTime(0x01020304);
    ASSERT_EQ(Request(req_addres, PutPayload(fStructureRef, kText, 0x0102, "be")).error, 0);
    EXPECT_EQ(GetFromServer(fStructureRef, kText, 0x0102), "be");

    DispatchResult time = Request(req_currenttime, { 0, 1 });
    ASSERT_EQ(time.reply.size(), 4u);
    // The bytes are compared as they stand, without a reader, so an error in the swapping code
    // cannot cancel itself out. The high byte comes first whatever this machine's own order is.
    EXPECT_EQ(time.reply, (std::vector<uint8_t> { 1, 2, 3, 4 }));

    DispatchResult got = Request(req_getres, Key(fStructureRef, kText, 0x0102));
    ASSERT_EQ(got.reply.size(), 6u);
    // The first two bytes are the data "be", which are not swapped; the stamp follows them.
    EXPECT_EQ(std::vector<uint8_t>(got.reply.begin() + 2, got.reply.end()),
        (std::vector<uint8_t> { 1, 2, 3, 4 }));
}

TEST_F(RequestDispatcherTest, IndexedAndAllOfTypeFollowTheMapOrder)
{
    // The ids are put in neither rising nor falling order, so the order of adding, 30, 10, 20, can
    // be told from a sorted one. The empty resource checks that no data is not taken for no
    // resource.
    PutOnServer(fStructureRef, kText, 30, "thirty");
    PutOnServer(fStructureRef, kText, 10, "");
    PutOnServer(fStructureRef, kText, 20, "twenty");
    unsigned char name[] = "\x04" "Main";
    ASSERT_EQ(fStore->SetName(fStructureRef, kText, 20, name, ServerTime()), 0);

    // The index counts from 1, so 2 is the resource with id 10. Unlike a read by id this reply
    // carries no stamp: empty data gives an empty reply. With three resources, index 4 is past the
    // end.
    DispatchResult second = Request(req_getindres, Key(fStructureRef, kText, 2));
    ASSERT_EQ(second.error, 0);
    EXPECT_EQ(std::string(second.reply.begin(), second.reply.end()), "");
    EXPECT_EQ(Request(req_getindres, Key(fStructureRef, kText, 4)).error, kServerErrNoResource);

    WireWriter payload(false);
    payload.PutS32(fStructureRef);
    payload.PutU32(kText);
    payload.PutS16(10);
    payload.PutU8(1);
    payload.PutU8(1);
    DispatchResult all = Request(req_getallindres, payload.Bytes());
    ASSERT_EQ(all.error, 0);
    WireReader reader = ReaderOf(all);
    // Each record in the reply is a 32-bit data length, the data, a 16-bit id, a 16-bit name
    // length and the name's characters, with no padding and no stamp. These three take 14, 8 and
    // 18 bytes.
    struct Record {
        std::string data;
        int16_t id;
        std::string name;
    } expected[] = { { "thirty", 30, "" }, { "", 10, "" }, { "twenty", 20, "Main" } };
    for (const Record& record : expected) {
        int32_t length;
        ASSERT_TRUE(reader.GetS32(&length)) << record.id;
        std::string data(size_t(length), '\0');
        ASSERT_TRUE(reader.GetBytes(data.data(), length));
        int16_t id;
        int16_t nameLength;
        ASSERT_TRUE(reader.GetS16(&id) && reader.GetS16(&nameLength));
        std::string text(size_t(nameLength), '\0');
        ASSERT_TRUE(reader.GetBytes(text.data(), nameLength));
        EXPECT_EQ(data, record.data) << record.id;
        EXPECT_EQ(id, record.id);
        EXPECT_EQ(text, record.name) << record.id;
    }
    EXPECT_EQ(reader.Remaining(), 0);
}

TEST_F(RequestDispatcherTest, NamesAreSetAndFoundInTheStructureFile)
{
    PutOnServer(fStructureRef, kText, 77, "x");
    // Type, id and a name field of 32 bytes make 38 bytes. No file is named in them; the resource
    // was put into the structure file, and that is where the request finds it.
    WireWriter set(false);
    set.PutU32(kText);
    set.PutS16(77);
    // The array is 32 bytes long and the literal fills only its start, so the rest is zero and the
    // whole field can be sent. The first byte is the name's length.
    unsigned char name[32] = "\x06" "Orders";
    set.PutBytes(name, 32);
    ASSERT_EQ(Request(req_xsetresname, set.Bytes()).error, 0);

    WireWriter ask(false);
    ask.PutU32(kText);
    // The id is 0 in the question. The reply has the same 38-byte layout, with the id found at
    // offset 4, behind the type.
    ask.PutS16(0);
    ask.PutBytes(name, 32);
    DispatchResult found = Request(req_xgetresid, ask.Bytes());
    ASSERT_EQ(found.reply.size(), 38u);
    WireReader reader(found.reply.data() + 4, 2, false);
    int16_t id;
    ASSERT_TRUE(reader.GetS16(&id));
    EXPECT_EQ(id, 77);

    unsigned char other[32] = "\x05" "Other";
    WireWriter miss(false);
    miss.PutU32(kText);
    miss.PutS16(0);
    miss.PutBytes(other, 32);
    DispatchResult missing = Request(req_xgetresid, miss.Bytes());
    WireReader none(missing.reply.data() + 4, 2, false);
    // id still holds 77 from the search above, so the 0 checked next can only have come from this
    // reply: it is how a name that is not found is reported.
    ASSERT_TRUE(none.GetS16(&id));
    EXPECT_EQ(id, 0);
}

TEST_F(RequestDispatcherTest, UniqueIDIsUnused)
{
    PutOnServer(fStructureRef, kText, 1, "x");
    DispatchResult result = Request(req_uniqid, Key(fStructureRef, kText, 0));
    ASSERT_EQ(result.error, 0);
    WireReader reader = ReaderOf(result);
    int16_t id;
    ASSERT_TRUE(reader.GetS16(&id));
    EXPECT_GT(id, 0);
    EXPECT_FALSE(fStore->Exists(fStructureRef, kText, id));
}

TEST_F(RequestDispatcherTest, ShortPayloadsAreRefusedWithoutReadingPastThem)
{
    const int16_t codes[] = { req_getres, req_getreslock, req_addres, req_writeres, req_rmveres,
        req_getindres, req_getresmap, req_uniqid, req_unloadres, req_wholockedres,
        req_xgetresid, req_xsetresname, req_getallindres };
    std::vector<uint8_t> key = Key(fStructureRef, kText, 1);
    for (int16_t code : codes) {
        // One byte short of the smallest payload each request needs.
        size_t needed = code == req_getresmap ? 4
            : code == req_uniqid              ? 8
            : code == req_getallindres        ? 12
            : code == req_xgetresid || code == req_xsetresname ? 38
                                                               : 10;
        // The payload starts with as much of a valid key as fits, so the refusal must come from
        // the length and not from an unknown file. For the map request that is 3 bytes; where 12
        // are needed it is 11, with zeros behind the key.
        std::vector<uint8_t> payload(needed - 1, 0);
        std::copy(key.begin(), key.begin() + int32_t(std::min(payload.size(), key.size())),
            payload.begin());
        EXPECT_EQ(Request(code, payload).error, kServerErrBadPayload) << "request " << code;
    }
    // An unknown request code has an error of its own, even with an empty payload.
    EXPECT_EQ(Request(999, {}).error, kServerErrUnknownRequest);
}

// The identity request in the order a link sends it: the first must carry
// the client's marker where a user name would be, every one the zero word
// and strings of at most 31 characters; a refused one leaves the link
// unidentified. A new link starts over.
TEST_F(RequestDispatcherTest, FirstIdentityOfALinkCarriesTheMarker)
{
    // All bytes but the user's stay zero, which makes the other strings empty and the zero word
    // right. A case then spoils just one thing. The user's bytes begin with their length.
    auto identity = [](const std::vector<uint8_t>& user) {
        std::vector<uint8_t> payload(kIdentityPayloadSize, 0);
        std::copy(user.begin(), user.end(), payload.begin() + kIdentityUserOffset);
        return payload;
    };
    const std::vector<uint8_t> marker(kClientIdentityMarker, kClientIdentityMarker + 4);
    const std::vector<uint8_t> noUser = { 2, ' ', ' ' };
    struct Step {
        const char* what;
        std::vector<uint8_t> payload;
        int16_t error;
    };
    std::vector<uint8_t> zeroWordSet = identity(marker);
    // Setting the word's second byte makes it nonzero in either byte order.
    zeroWordSet[kIdentityZeroOffset + 1] = 1;
    std::vector<uint8_t> longName = identity(marker);
    // Offset 96 is the length byte of the fourth 32-byte string. 32 is one more than the 31
    // characters that fit behind it.
    longName[96] = 32;
    std::vector<uint8_t> longer = identity(marker);
    longer.push_back(0);
    std::vector<uint8_t> shorter = identity(marker);
    shorter.pop_back();
    // The steps run in order on one link. The refused ones leave it unidentified, so the marker's
    // step is still the first identity to be accepted; after it the user that was refused in the
    // first step goes through.
    const Step steps[] = {
        {"no marker first", identity(noUser), kErrIdentificationRefused},
        {"empty first", identity({}), kErrIdentificationRefused},
        {"another marker", identity({ 3, 0xA5, 0xA5, 0xA6 }), kErrIdentificationRefused},
        {"one byte short", shorter, kServerErrBadPayload},
        {"one byte over", longer, kServerErrBadPayload},
        {"zero word not zero", zeroWordSet, kServerErrBadPayload},
        {"process name of 32 characters", longName, kServerErrBadPayload},
        {"the marker", identity(marker), 0},
        {"then no user", identity(noUser), 0},
        {"the marker again", identity(marker), 0},
    };
    for (const Step& step : steps) {
        DispatchResult result = Request(req_sendid2, step.payload);
        EXPECT_EQ(result.error, step.error) << step.what;
        EXPECT_EQ(result.hasReply, step.error == 0) << step.what;
    }
    fDispatcher->DisconnectClient(fClient);
    // Whatever number the new link gets, nothing of the old link's identification may carry over
    // to it.
    fClient = fDispatcher->ConnectClient();
    EXPECT_EQ(Request(req_sendid2, identity(noUser)).error, kErrIdentificationRefused) << "a new link";
}

TEST_F(RequestDispatcherTest, CountsWhatItSaw)
{
    Request(req_hello, {});
    Request(req_hello, { 0, 1 });
    // This resource does not exist. The request fails and is counted all the same.
    Request(req_getres, Key(fStructureRef, kText, 1));
    EXPECT_EQ(fDispatcher->RequestCount(req_hello), 2);
    EXPECT_EQ(fDispatcher->RequestCount(req_getres), 1);
    // Connecting the clients in SetUp is not a request and adds nothing to the total.
    EXPECT_EQ(fDispatcher->TotalRequests(), 3);
    fDispatcher->ResetRequestCounts();
    EXPECT_EQ(fDispatcher->TotalRequests(), 0);
}

} // namespace

// Client numbers are bounded: past the bound a new client is refused (0),
// and the search for a free number ends even when every number is taken;
// a number given back is found again.
TEST_F(RequestDispatcherTest, ClientNumbersAreBoundedAndTheSearchEnds)
{
    struct Case {
        int32_t bound;
        int32_t expected;   // clients connected in all, fClient included
    };
    // With a bound of 3 the refusal comes while many numbers are still free; with kMaxClientId
    // every number is taken, so the search itself has to end.
    const Case cases[] = { { 3, 3 }, { RequestDispatcher::kMaxClientId, RequestDispatcher::kMaxClientId } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        fDispatcher->SetMaxClients(c.bound);
        std::vector<int16_t> taken;
        // The loop tries ten more than there are numbers, so a dispatcher that never refused would
        // fail the count below instead of looping forever.
        for (int32_t i = 0; i < RequestDispatcher::kMaxClientId + 10; ++i) {
            int16_t client = fDispatcher->ConnectClient();
            if (client == 0)
                break;
            EXPECT_GE(client, 1);
            taken.push_back(client);
        }
        EXPECT_EQ(fDispatcher->CountClients(), c.expected);
        EXPECT_EQ(fDispatcher->ConnectClient(), 0);
        // A number given back makes room again; when it was the last free
        // one, the search finds it.
        int16_t freed = taken[taken.size() / 2];
        fDispatcher->DisconnectClient(freed);
        int16_t again = fDispatcher->ConnectClient();
        EXPECT_NE(again, 0);
        // Only when all numbers were taken is the freed one the sole choice. Under the small bound
        // others are free too, and the dispatcher may give out any of them.
        if (c.bound == RequestDispatcher::kMaxClientId)
            EXPECT_EQ(again, freed);
        // The freed number stays in the list, so the loop below disconnects one number a second
        // time, when it is no longer connected. Afterwards only the clients from SetUp remain, and
        // the next case starts from the same state.
        taken.push_back(again);
        for (int16_t client : taken)
            fDispatcher->DisconnectClient(client);
    }
}

} // namespace RequestDispatcherTest_local
