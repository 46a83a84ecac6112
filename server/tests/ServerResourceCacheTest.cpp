// The client's server resource cache end to end: the real pseudo resource
// layer and request channel against the real dispatcher and store, bound by
// the in-process transport. The dispatcher's counts show which requests the
// client had to send.
#include "framework/files/ServerResourceCache.h"

#include "protocol/WireBuffer.h"
#include "server/tests/ServerTestSupport.h"

#include "framework/core/VArrayKinds.h"
#include "framework/core/ByteSwap.h"
#include "framework/files/ByteSwapDescription.h"
#include "framework/files/CPseudoCustResFile.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "net/RequestChannel.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTime.h"
#include "structure/MethodCode.h"

#include <cstring>

namespace ServerResourceCacheTest_local {

namespace {

constexpr uint32_t kText = FourCC("TEXT");
constexpr uint32_t kPasswords = FourCC("PAKQ");

// Connects a client and opens the structure file through its cache. Tests put their resources on
// the server before OpenSession, because the client learns what exists from the map it reads on
// opening; a later addition reaches it through a notice.
class ServerCacheTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that method alone, so the failure has to
        // be asked for here before going on to connect.
        if (HasFatalFailure())
            return;
        ConnectClient();
    }

    void TearDown() override
    {
        // The file is closed while the base's transport and dispatcher still exist.
        CloseSession();
        ServerTest::TearDown();
    }

    // Opens the structure's server file with its cache in the client folder.
    void OpenSession(const std::string& cacheName = "client/StructureCache")
    {
        // Failure is reported as reference 0 with the reason in PseudoResError. The ASSERTs leave
        // this method only, which is why the tests wrap the call in ASSERT_NO_FATAL_FAILURE.
        fRefNum = OpenServerStructureFile(SpecOf(cacheName));
        ASSERT_NE(fRefNum, 0) << PseudoResError;
        fFile = PseudoFindResFile(fRefNum);
        ASSERT_NE(fFile, nullptr);
    }

    void CloseSession()
    {
        // Tests that run several sessions close them themselves and TearDown closes once more; the
        // zeroed reference makes that second call harmless. fFile is cleared along with it because
        // the file object ends with the close.
        if (fRefNum != 0)
            PseudoCloseResFile(fRefNum, true);
        fRefNum = 0;
        fFile = nullptr;
    }

    // Counts plain fetches since the last ResetRequestCounts. Locked, indexed and all-of-type
    // fetches have request codes of their own and do not appear here.
    int32_t Fetches() const { return fDispatcher->RequestCount(req_getres); }

    std::string Get(uint32_t type, int16_t id)
    {
        return TextOf(PseudoGetResource(type, id, false));
    }

    int16_t fRefNum = 0;
    CPseudoResFile* fFile = nullptr;
};

// --- fetching and the cache file ---

TEST_F(ServerCacheTest, FetchesAMissingResourceOnceAndKeepsItWithTheServerStamp)
{
    PutOnServer(fStructureRef, kText, 128, "alpha");
    ASSERT_NO_FATAL_FAILURE(OpenSession());

    Handle first = PseudoGetResource(kText, 128, false);
    EXPECT_EQ(TextOf(first), "alpha");
    EXPECT_EQ(PseudoResError, 0);
    Handle second = PseudoGetResource(kText, 128, false);
    // The second call returns the handle already in memory, so callers share one copy and no
    // request goes out.
    EXPECT_EQ(second, first);
    EXPECT_EQ(Fetches(), 1);

    CPseudoResFile* cache = fFile->CacheFile();
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->IsCacheFile());
    // The cached copy bears the server's time for the resource and not the moment of the fetch.
    // The next session compares this stamp with the server's to decide whether the copy still
    // holds.
    EXPECT_EQ(uint32_t(cache->GetResourceStamp(kText, 128, true)), kTestServerEpoch);
    int32_t stamp = 0;
    OwnedHandle copyOwner = cache->GetResourceCopy(kText, 128, &stamp);
    Handle copy = copyOwner.Get();
    EXPECT_EQ(TextOf(copy), "alpha");
    // The cache also records which client version wrote it, as a four-byte number in a resource of
    // its own. On opening, that number is compared with the accepted range.
    OwnedHandle versionOwner = cache->GetResourceCopy(kPseudoVersionType, kPseudoVersionID, &stamp);
    Handle version = versionOwner.Get();
    ASSERT_NE(version, nullptr);
    int32_t written;
    std::memcpy(&written, *version, 4);
    EXPECT_EQ(written, ClientVersion);
}

// Whether the map of the cache file on disk lists (type, id): a second,
// read-only opening of the file reads it.
bool CacheMapOnDiskLists(const TbFSSpec& spec, uint32_t type, int16_t id)
{
    auto file = std::make_unique<CPseudoResFile>(spec, /*readOnly=*/true);
    // The session still has the file open, so on disk it has not been closed properly; without
    // this flag the second opening could be turned away.
    if (!file->Open(/*acceptUnclosed=*/true))
        return false;
    int16_t typeIndex = 0;
    int16_t entryIndex = 0;
    const bool listed = file->FindEntry(type, id, &typeIndex, &entryIndex, true);
    // Closed without writing, since this object exists to look at the disk and must not alter what
    // the session's own object will flush.
    file->Close(false);
    return listed;
}

// A fetch marks the cache dirty; its map reaches the disk when the cache is
// flushed (the event poll's idle duty), not before; the error words stay.
TEST_F(ServerCacheTest, AFetchMarksTheCacheDirtyAndTheFlushWritesItsMap)
{
    PutOnServer(fStructureRef, kText, 128, "alpha");
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    // Opening the session may already have marked the cache, so the flag is cleared to show that
    // the fetch sets it.
    gPseudoCacheDirty = false;
    ASSERT_EQ(Get(kText, 128), "alpha");
    EXPECT_TRUE(gPseudoCacheDirty);
    const TbFSSpec cacheSpec = SpecOf("client/StructureCache");
    EXPECT_FALSE(CacheMapOnDiskLists(cacheSpec, kText, 128)) << "the map is still in memory only";
    // A known error is planted first, so that a flush that reset or replaced it would be noticed.
    SetPseudoResError(kPseudoErrNoResource);
    FlushPseudoResourceCache();
    EXPECT_EQ(PseudoResError, kPseudoErrNoResource);
    EXPECT_TRUE(CacheMapOnDiskLists(cacheSpec, kText, 128));
    // The flag is global and would otherwise carry over into the next test.
    gPseudoCacheDirty = false;
}

TEST_F(ServerCacheTest, MissingOnTheServerIsNoSuchResource)
{
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    EXPECT_EQ(PseudoGetResource(kText, 1, false), nullptr);
    EXPECT_EQ(PseudoResError, kPseudoErrNoResource);
    EXPECT_EQ(Fetches(), 0) << "not in the map: nothing to ask";
}

TEST_F(ServerCacheTest, NextSessionFetchesOnlyWhatChanged)
{
    for (int16_t id : { 1, 2, 3 })
        PutOnServer(fStructureRef, kText, id, "old " + std::to_string(id));
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    for (int16_t id : { 1, 2, 3 })
        Get(kText, id);
    EXPECT_EQ(Fetches(), 3);
    CloseSession();

    // A hundred seconds is well beyond the thirty by which the server's copy may be newer, so
    // resource 2 counts as changed while 1 and 3 keep their stamps and come from the cache.
    SetServerTime(kTestServerEpoch + 100);
    PutOnServer(fStructureRef, kText, 2, "new 2");
    fDispatcher->ResetRequestCounts();
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    EXPECT_EQ(Get(kText, 1), "old 1");
    EXPECT_EQ(Get(kText, 2), "new 2");
    EXPECT_EQ(Get(kText, 3), "old 3");
    EXPECT_EQ(Fetches(), 1);
}

TEST_F(ServerCacheTest, CachedCopyStandsForTheServersWithinThirtySeconds)
{
    // The cached copy is used when the server's stamp is 0 to 30 seconds later. At 31 it is
    // fetched, and also at -1, since a cached copy newer than the server's cannot be a copy of it.
    // The last two rows put the difference ten seconds past 0x800000, about 97 days, and ten
    // seconds short of it on the negative side, where a narrowed difference could look small.
    struct Row {
        int16_t id;
        int64_t serverLater;     // seconds the server's copy is newer
        bool fetched;
    } rows[] = {
        { 1, 0, false },
        { 2, 30, false },
        { 3, 31, true },
        { 4, -1, true },                   // the cached copy is newer
        { 5, 0x800000 + 10, true },        // 97 days later: must not wrap
        { 6, -0x800000 + 10, true },
    };
    for (const Row& row : rows)
        PutOnServer(fStructureRef, kText, row.id, "cached");
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    for (const Row& row : rows)
        Get(kText, row.id);
    CloseSession();

    for (const Row& row : rows) {
        // The sum is made in 64 bits because serverLater can be negative; the result is back in
        // range before it becomes an unsigned stamp.
        SetServerTime(uint32_t(int64_t(kTestServerEpoch) + row.serverLater));
        // The server's text changes in each row, even where the stamp stays the same, so the text
        // that comes back tells which copy was used.
        PutOnServer(fStructureRef, kText, row.id, "server");
    }
    fDispatcher->ResetRequestCounts();
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    for (const Row& row : rows) {
        // Taking the count before each row ties a fetch to its own id, where a total could hide
        // one fetch too many and one too few.
        int32_t before = Fetches();
        std::string text = Get(kText, row.id);
        EXPECT_EQ(Fetches() - before, row.fetched ? 1 : 0) << "id " << row.id;
        EXPECT_EQ(text, row.fetched ? "server" : "cached") << "id " << row.id;
    }
}

TEST_F(ServerCacheTest, CacheOfAnotherClientVersionIsDiscarded)
{
    // The rows build on each other. The first discards the cache of the initial version and leaves
    // one written by version 2. Version 3 accepts 1 to 3 and keeps it, and version 1 accepts 1 to
    // 2 and keeps it too, which works because the kept cache still bears the 2 and was not
    // restamped with 3.
    struct Row {
        int16_t version;
        int16_t low;
        int16_t high;
        bool kept;
    } rows[] = {
        { 2, 2, 2, false },
        { 3, 1, 3, true },
        { 1, 1, 2, true },
    };
    PutOnServer(fStructureRef, kText, 1, "one");
    PutOnServer(fStructureRef, kText, 2, "two");
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    Get(kText, 1);
    Get(kText, 2);
    CloseSession();

    for (const Row& row : rows) {
        ClientVersion = row.version;
        AcceptedVersionRange[0] = row.low;
        AcceptedVersionRange[1] = row.high;
        // Reset before the opening, so that a count of 0 covers the whole session.
        fDispatcher->ResetRequestCounts();
        ASSERT_NO_FATAL_FAILURE(OpenSession());
        Get(kText, 1);
        Get(kText, 2);
        EXPECT_EQ(Fetches(), row.kept ? 0 : 2) << "version " << row.version;
        CloseSession();
    }
}

TEST_F(ServerCacheTest, PasswordsAreNeverKeptInTheCacheFile)
{
    PutOnServer(fStructureRef, kPasswords, 1, "secret users");
    PutOnServer(fStructureRef, kText, 1, "plain");
    // The first session fetches both resources. The second finds the text in the cache and fetches
    // the passwords again, hence the counts 2 and 1.
    for (int32_t session = 1; session <= 2; ++session) {
        fDispatcher->ResetRequestCounts();
        ASSERT_NO_FATAL_FAILURE(OpenSession());
        EXPECT_EQ(Get(kPasswords, 1), "secret users");
        Get(kText, 1);
        int16_t typeIndex;
        int16_t entryIndex;
        // The check is made while the session is open and the passwords are loaded in memory, so
        // they are kept out of the cache from the start and not just removed on closing.
        EXPECT_FALSE(fFile->CacheFile()->FindEntry(kPasswords, 1, &typeIndex, &entryIndex, true));
        EXPECT_EQ(Fetches(), session == 1 ? 2 : 1) << "session " << session;
        CloseSession();
    }
}

// --- change notices ---

TEST_F(ServerCacheTest, ChangeNoticeMakesTheNextGetRefetchIntoTheSameHandle)
{
    PutOnServer(fStructureRef, kText, 7, "first");
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    Handle held = PseudoGetResource(kText, 7, false);
    ASSERT_EQ(TextOf(held), "first");

    // Five seconds is inside the thirty-second tolerance. The refetch below is thus due to the
    // notice and not to a comparison of stamps.
    SetServerTime(kTestServerEpoch + 5);
    ASSERT_EQ(OtherClientRequest(req_writeres, PutPayload(fStructureRef, kText, 7, "second")).error,
        0);
    EXPECT_EQ(ReceiveServerNotices(), 1);
    int16_t typeIndex;
    int16_t entryIndex;
    ASSERT_TRUE(fFile->FindEntry(kText, 7, &typeIndex, &entryIndex, true));
    // The notice does not fetch anything by itself. It marks the entry and drops the cached copy,
    // and the next get does the work.
    EXPECT_NE(fFile->EntryAt(typeIndex, entryIndex)->attributes & kPseudoAttrChanged, 0);
    EXPECT_FALSE(fFile->CacheFile()->FindEntry(kText, 7, &typeIndex, &entryIndex, true));

    Handle again = PseudoGetResource(kText, 7, false);
    // The new data goes into the handle that callers already hold, so a handle kept from before
    // the change shows the new text without being asked for again.
    EXPECT_EQ(again, held);
    EXPECT_EQ(TextOf(held), "second");
    EXPECT_EQ(Fetches(), 2);
    EXPECT_EQ(uint32_t(fFile->CacheFile()->GetResourceStamp(kText, 7, true)),
        kTestServerEpoch + 5);
}

// A method's code as the structure layer keeps it between calls: a change
// made by another client reaches the next hold through the notice.
TEST_F(ServerCacheTest, MethodCodeChangedByAnotherClientIsHeldInItsNewFormAfterTheNotice)
{
    // Resources of one chunk of one token: header, count -1, the chunk's
    // size, the chunk (16 bytes of header whose word at 2 counts the
    // tokens, the token, two closing bytes).
    auto code = [](uint8_t token) {
        // The resource starts as zeros of the fixed size, with the chunk count as the one word set
        // in it; the size word and the chunk are appended after it.
        std::string bytes(kMethodCodeFixedSize, '\0');
        const int16_t count = -1;
        std::memcpy(&bytes[kMethodCodeHeaderSize], &count, 2);
        std::string chunk(kCodeChunkHeaderSize + 1, '\0');
        const int16_t size = int16_t(chunk.size());
        const int16_t tokens = 1;
        std::memcpy(&chunk[kCodeChunkLengthWord], &tokens, 2);
        // The token is byte 16, directly behind the chunk's header. lastByte reads the same
        // position, so the value passed in identifies which form of the code is held.
        chunk[16] = char(token);
        return bytes + std::string(reinterpret_cast<const char*>(&size), 2) + chunk;
    };
    PutOnServer(fStructureRef, kMethodCodeType, 7, code(1));
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    PseudoSetStructureFile(fFile);
    auto lastByte = [](Handle chunks) {
        // The held handle contains handles, one per chunk, so its first element has to be
        // dereferenced once more to reach the code.
        Handle chunk = *reinterpret_cast<Handle*>(*chunks);
        // A chunk of 16 bytes or fewer has no token byte. The 0 returned then differs from the
        // tokens 1 and 2 used here.
        return TbGetHandleSize(chunk) > 16 ? uint8_t((*chunk)[16]) : uint8_t(0);
    };
    int16_t count = 0;
    Handle held = HoldMethodCode(7, &count);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(lastByte(held), 1);
    ReleaseHeldMethodCode(7, held, count);
    held = HoldMethodCode(7, &count);
    EXPECT_EQ(lastByte(held), 1);
    ReleaseHeldMethodCode(7, held, count);
    // Counted after two rounds of hold and release, so that the next hold shows whether the code
    // is kept between calls.
    const int32_t fetches = Fetches();
    // Held again without a request.
    held = HoldMethodCode(7, &count);
    ReleaseHeldMethodCode(7, held, count);
    EXPECT_EQ(Fetches(), fetches);

    ASSERT_EQ(OtherClientRequest(req_writeres, PutPayload(fStructureRef, kMethodCodeType, 7, code(2))).error, 0);
    EXPECT_EQ(ReceiveServerNotices(), 1);
    held = HoldMethodCode(7, &count);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(lastByte(held), 2);
    ReleaseHeldMethodCode(7, held, count);
    // The structure layer was given this file by pointer, and TearDown is about to close it, so
    // the pointer has to be taken back first.
    PseudoSetStructureFile(nullptr);
}

TEST_F(ServerCacheTest, NoticesOfAddedAndRemovedResources)
{
    PutOnServer(fStructureRef, kText, 1, "one");
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    // Brings resource 1 into the cache file, so that its later removal has something to delete
    // there.
    Get(kText, 1);

    ASSERT_EQ(OtherClientRequest(req_addres, PutPayload(fStructureRef, kText, 2, "two")).error, 0);
    ASSERT_EQ(OtherClientRequest(req_rmveres, Key(fStructureRef, kText, 1)).error, 0);
    // Any request of the client brings the waiting notices with it.
    fFile->WhoLocked(kText, 1);
    // Resource 2 was not in the map read on opening. It can be found now because the notice added
    // its entry.
    EXPECT_EQ(Get(kText, 2), "two");
    int16_t typeIndex;
    int16_t entryIndex;
    EXPECT_FALSE(fFile->CacheFile()->FindEntry(kText, 1, &typeIndex, &entryIndex, true));
    EXPECT_TRUE(fFile->FindEntry(kText, 1, &typeIndex, &entryIndex, true))
        << "the file's entry stays";
}

TEST_F(ServerCacheTest, RefreshFetchesAStaleHandleOnly)
{
    PutOnServer(fStructureRef, kText, 3, "before");
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    Handle held = PseudoGetResource(kText, 3, false);
    // Refreshing a current handle counts as success and sends nothing; the fetch counted below is
    // the one from the first get.
    EXPECT_TRUE(fFile->RefreshResource(held));
    EXPECT_EQ(Fetches(), 1) << "not stale: left alone";

    OtherClientRequest(req_writeres, PutPayload(fStructureRef, kText, 3, "after"));
    ReceiveServerNotices();
    // The notice has marked the entry, so the same call now fetches and puts the new bytes into
    // the handle that is already held.
    EXPECT_TRUE(fFile->RefreshResource(held));
    EXPECT_EQ(TextOf(held), "after");
    EXPECT_EQ(Fetches(), 2);
}

// --- processes ---

TEST_F(ServerCacheTest, TwoProcessesAskingForTheSameMissingResourceSendOneRequest)
{
    PutOnServer(fStructureRef, kText, 1, "warm");
    PutOnServer(fStructureRef, kText, 2, "shared");
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    // One resource is fetched beforehand and the counts are then reset, so the count below
    // concerns resource 2 alone.
    Get(kText, 1);
    fDispatcher->ResetRequestCounts();

    Handle first = nullptr;
    Handle second = nullptr;
    // Both processes ask for the same id. The first has to wait for its reply, and the second runs
    // in the meantime and finds the entry being fetched.
    TwoProcesses processes([&] { first = PseudoGetResource(kText, 2, false); },
        [&] { second = PseudoGetResource(kText, 2, false); });
    processes.Run();

    // Proves that the processes really alternated. Run one after the other they would also send a
    // single request, and the test would show nothing.
    EXPECT_GT(processes.CountYields(), 0);
    EXPECT_EQ(Fetches(), 1);
    EXPECT_EQ(TextOf(first), "shared");
    EXPECT_EQ(second, first);
}

// --- locks ---

TEST_F(ServerCacheTest, LockHeldByAnotherClientIsReportedNotAnError)
{
    PutOnServer(fStructureRef, kText, 4, "record form");
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    ASSERT_EQ(OtherClientRequest(req_getreslock, Key(fStructureRef, kText, 4)).error, 0);

    bool lockedByAnother = false;
    // The flag carries the news of the other client's lock while the data is still returned and
    // PseudoResError stays 0, so a caller that looks only at the error would miss the lock.
    Handle data = fFile->FetchResourceLocked(kText, 4, &lockedByAnother, false);
    EXPECT_EQ(TextOf(data), "record form");
    EXPECT_TRUE(lockedByAnother);
    EXPECT_EQ(PseudoResError, 0);
    EXPECT_EQ(fFile->WhoLocked(kText, 4), fOtherClient);

    OtherClientRequest(req_unloadres, Key(fStructureRef, kText, 4));
    Handle again = fFile->FetchResourceLocked(kText, 4, &lockedByAnother, false);
    // The second locked fetch asks the server again, yet the data stays in the handle returned
    // before.
    EXPECT_EQ(again, data);
    EXPECT_FALSE(lockedByAnother);
    EXPECT_EQ(fFile->WhoLocked(kText, 4), fTransport->ClientID());
    EXPECT_TRUE(fFile->ReleaseOnServer(kText, 4));
    EXPECT_EQ(fFile->WhoLocked(kText, 4), 0);
    // The other client's lock and the two calls of FetchResourceLocked. The WhoLocked calls are
    // counted under a different code.
    EXPECT_EQ(fDispatcher->RequestCount(req_getreslock), 3);
}

// --- writing ---

TEST_F(ServerCacheTest, WritesAndRemovalsGoToTheServerAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    Handle data = TbNewHandle(3);
    std::memcpy(*data, "abc", 3);
    // Ownership of the handle passes to the resource layer here. The plain pointer in data remains
    // usable for editing the resource, but the test must not dispose of it.
    PseudoAddResource(OwnedHandle(data), kText, 50);
    EXPECT_EQ(PseudoResError, 0);
    EXPECT_EQ(GetFromServer(fStructureRef, kText, 50), "abc");

    // The resource is changed in place through its handle. PseudoWriteResource then sends the new
    // size and bytes, and the store is read directly to show that this did not wait for a close.
    TbSetHandleSize(data, 4);
    std::memcpy(*data, "abcd", 4);
    PseudoWriteResource(data);
    EXPECT_EQ(PseudoResError, 0);
    EXPECT_EQ(GetFromServer(fStructureRef, kText, 50), "abcd");

    int16_t unique = PseudoUniqueID(kText);
    // An id of 0 would mean failure, and 50 is in use on the server by now.
    EXPECT_NE(unique, 0);
    EXPECT_NE(unique, 50);

    PseudoRemoveResourceID(kText, 50, true);
    EXPECT_EQ(PseudoResError, 0);
    EXPECT_EQ(GetFromServer(fStructureRef, kText, 50), "<none>");

    // The other connected client must hear of the three changes in the order in which they were
    // made, with the id 50 in each notice.
    const int16_t kinds[] = { kResourceNoticeAdded, kResourceNoticeChanged,
        kResourceNoticeRemoved };
    for (int16_t kind : kinds) {
        ResourceChangeNotice notice;
        ASSERT_TRUE(fDispatcher->NextNotice(fOtherClient, &notice)) << kind;
        EXPECT_EQ(notice.kind, kind);
        EXPECT_EQ(notice.id, 50);
    }
}

TEST_F(ServerCacheTest, IndexedAndAllOfTypeFetches)
{
    PutOnServer(fStructureRef, kText, 10, "ten");
    PutOnServer(fStructureRef, kText, 20, "");
    PutOnServer(fStructureRef, kText, 30, "thirty");
    // The first byte counts the characters that follow. The literal is written in two parts so
    // that the hex escape ends before the text.
    unsigned char name[] = "\x05" "Names";
    ASSERT_EQ(fStore->SetName(fStructureRef, kText, 30, name, ServerTime()), 0);
    ASSERT_NO_FATAL_FAILURE(OpenSession());

    // Indexes count from 1, so index 1 is the first resource of the type.
    EXPECT_EQ(TextOf(PseudoGetIndResource(kText, 1)), "ten");
    EXPECT_EQ(fDispatcher->RequestCount(req_getindres), 1);

    VHandleArray handles(0, 4, false, 0);
    VWordArray ids(4, 0);
    VPtrArray names(0, 4);
    EXPECT_EQ(PseudoServerGetAllOfType(fFile, kText, 10, &handles, &ids, &names), 3);
    // The three resources arrive in the reply to one request, where separate fetches would need
    // one each.
    EXPECT_EQ(fDispatcher->RequestCount(req_getallindres), 1);
    ASSERT_EQ(handles.GetCount(), 3);
    const char* expectedData[] = { "ten", nullptr, "thirty" };
    const int16_t expectedIds[] = { 10, 20, 30 };
    const char* expectedNames[] = { "", "", "Names" };
    // The empty resource yields a null handle but still takes its place, so that the same index
    // fits in the handles, ids and names.
    for (int32_t i = 0; i < 3; ++i) {
        Handle h = handles.HandleAt(i);
        EXPECT_EQ(h == nullptr ? std::string("<null>") : TextOf(h),
            expectedData[i] != nullptr ? expectedData[i] : "<null>") << i;
        int16_t id;
        ids.GetAt(i, &id);
        EXPECT_EQ(id, expectedIds[i]);
        char* text = static_cast<char*>(names.PtrAt(i));
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, expectedNames[i]);
        // The names come back as separate zero-terminated blocks that belong to the caller. An
        // unnamed resource has an empty string and not a null pointer, so each one is freed here.
        TbDisposePtr(text);
    }
    EXPECT_EQ(PseudoServerGetResourceIDByName(fFile, kText, name), 30);
    unsigned char renamed[] = "\x07" "Renamed";
    EXPECT_TRUE(PseudoServerSetResourceName(fFile, kText, 10, renamed));
    EXPECT_EQ(PseudoServerGetResourceIDByName(fFile, kText, renamed), 10);
    EXPECT_EQ(PseudoServerGetResourceIDByName(fFile, kText, name), 30);
    // Each lookup by name asks the server, so the rename is seen at once: two lookups for one name
    // and one for the other.
    EXPECT_EQ(fDispatcher->RequestCount(req_xgetresid), 3);
}

// --- keep-alive ---

TEST_F(ServerCacheTest, KeepAliveAfterTheIntervalOfSilence)
{
    PutOnServer(fStructureRef, kText, 1, "x");
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    Get(kText, 1);
    fDispatcher->ResetRequestCounts();
    Get(kText, 1);
    EXPECT_EQ(fDispatcher->RequestCount(req_hello), 0);
    // The last request is moved one tick beyond the interval into the past, which saves waiting
    // for it. The tick arithmetic is unsigned, so it also holds near the counter's start.
    gLastRequestTick = TbTickCount() - uint32_t(gPseudoKeepAliveInterval) - 1;
    Get(kText, 1);
    EXPECT_EQ(fDispatcher->RequestCount(req_hello), 1);
    // The total shows that the hello was the sole request: the resource itself still came from
    // memory.
    EXPECT_EQ(fDispatcher->TotalRequests(), 1);
}

TEST_F(ServerCacheTest, StampsMadeHereCompareWithTheServers)
{
    SetServerTime(kTestServerEpoch + 1000);
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    Handle data = TbNewHandle(1);
    **data = 'x';
    CPseudoResFile* cache = fFile->CacheFile();
    // A stamp of 0 asks the cache file to make one itself, and the result is in the server's time
    // and not in this machine's.
    ASSERT_TRUE(cache->WriteResourceWithStamp(data, kText, 9, 0));
    // The write leaves the ownership of the handle with the caller.
    TbDisposeHandle(data);
    int64_t stamp = uint32_t(cache->GetResourceStamp(kText, 9, true));
    // The upper bound allows two seconds for the clock to move on between opening the session and
    // writing.
    EXPECT_GE(stamp, int64_t(kTestServerEpoch) + 1000);
    EXPECT_LE(stamp, int64_t(kTestServerEpoch) + 1002);
}

// --- the companion ---

TEST_F(ServerCacheTest, CompanionIsServedFromItsOwnServerFileOutsideTheChain)
{
    PutOnServer(fCompanionRef, kText, 1, "companion record");
    ASSERT_NO_FATAL_FAILURE(OpenSession("client/Structure.cache"));
    CPseudoCustResFile* companion = GetCompanionFile(fFile, kPseudoDefaultCreator);
    ASSERT_NE(companion, nullptr);
    // A second request gives the same object, so the companion is opened once per structure file.
    EXPECT_EQ(GetCompanionFile(fFile, kPseudoDefaultCreator), companion);
    EXPECT_TRUE(companion->IsLoaded());
    EXPECT_EQ(companion->Kind(), kPseudoKindCompanion);
    // The companion's name comes from the cache file's, with the ending replaced:
    // "Structure.cache" gives "Structure.REA". The name field starts with its length, so the text
    // is taken from byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(companion->FileSpec().name + 1),
                  companion->FileSpec().name[0]),
        "Structure.REA");
    EXPECT_FALSE(gPseudoResManager->IsInChain(companion));

    EXPECT_EQ(PseudoGetResource(kText, 1, false), nullptr) << "not found through the chain";
    // The companion stands outside the chain, so its resources are found by asking it directly.
    EXPECT_EQ(TextOf(companion->GetResource(kText, 1, false)), "companion record");
}

// --- a server of the other byte order ---

TEST_F(ServerCacheTest, BigEndianServerIsConvertedBothWays)
{
    ASSERT_EQ(LoadRequestDescriptions(), 0) << ByteSwapErrorText();
    // The byte orders are compared when the link is made, so the server's order has to change
    // between two connections.
    DisconnectClient();
    fDispatcher->SetWireOrder(kByteOrderBig);
    ConnectClient();
    ASSERT_NE(ConnectionByteOrder, kConnectionSameOrder);

    const uint32_t kNumber = FourCC("fnum");
    // The id has two different bytes so that a missed swap shows: 0x0102 would turn into 0x0201
    // and find nothing. The string is given its length of 4 because it contains zeros, and read as
    // big-endian it is 42.
    PutOnServer(fStructureRef, kNumber, 0x0102, std::string("\0\0\0\x2A", 4));
    PutOnServer(fStructureRef, kText, 0x0304, "text");
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    EXPECT_EQ(uint32_t(fFile->GetResourceStamp(kText, 0x0304, true)), kTestServerEpoch)
        << "stamps read in the peer's order";

    Handle number = PseudoGetResource(kNumber, 0x0102, false);
    ASSERT_NE(number, nullptr);
    int32_t value;
    std::memcpy(&value, *number, 4);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(Get(kText, 0x0304), "text");

    Handle added = TbNewHandle(4);
    int32_t seven = 7;
    std::memcpy(*added, &seven, 4);
    PseudoAddResource(OwnedHandle(added), kNumber, 0x0506);
    // The host's 7 must lie on the server as 00 00 00 07, which shows that the data is converted
    // on the way out as well.
    EXPECT_EQ(GetFromServer(fStructureRef, kNumber, 0x0506), std::string("\0\0\0\x07", 4));
    UnloadByteSwapDescriptions();
}

// --- malformed replies ---

struct Corruption {
    const char* name;
    int16_t code;
    // A plain function pointer, so the lambdas given here cannot capture anything. It edits the
    // reply and the trailing data in place before the client reads them.
    void (*corrupt)(std::vector<uint8_t>& reply, std::vector<uint8_t>& trailing);
};

// Writes in the host's byte order, which is the wire order in these tests. A reply too short for
// the four bytes is left alone, so the patch cannot write past the end.
void PatchU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    if (bytes.size() >= offset + 4)
        std::memcpy(bytes.data() + offset, &value, 4);
}

void ApplyCorruption(int16_t code, std::vector<uint8_t>& reply, std::vector<uint8_t>& trailing,
    void* context)
{
    const Corruption* corruption = static_cast<const Corruption*>(context);
    // Replies to other requests pass unchanged. The client therefore gets as far as the request
    // under test before it meets the damage.
    if (code == corruption->code)
        corruption->corrupt(reply, trailing);
}

class MalformedReplyTest : public ServerCacheTest {
protected:
    void Corrupt(const Corruption& corruption)
    {
        // The filter keeps a pointer and not a copy, so a Corruption must live until Heal or the
        // next Corrupt; the tests make theirs static. The const_cast is needed for the untyped
        // context, and ApplyCorruption reads it as const again.
        fTransport->SetReplyFilter(&ApplyCorruption, const_cast<Corruption*>(&corruption));
    }
    void Heal() { fTransport->SetReplyFilter(nullptr, nullptr); }
};

TEST_F(MalformedReplyTest, ShortStampIsAnErrorAndTheEntryCanBeFetchedAgain)
{
    PutOnServer(fStructureRef, kText, 1, "data");
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    // Two bytes are left where the reply should start with a four-byte stamp.
    static const Corruption kShortStamp = { "short stamp", req_getres,
        [](std::vector<uint8_t>& reply, std::vector<uint8_t>&) { reply.resize(2); } };
    Corrupt(kShortStamp);
    EXPECT_EQ(PseudoGetResource(kText, 1, false), nullptr);
    EXPECT_EQ(PseudoResError, kRequestErrBadReply);
    Heal();
    // The failed fetch must not leave the entry half loaded or marked as being fetched, or this
    // second get could not succeed.
    EXPECT_EQ(Get(kText, 1), "data");
}

TEST_F(MalformedReplyTest, BadMapRepliesLeaveNoFileOpen)
{
    static const Corruption kCases[] = {
        { "E larger than sent", req_getresmap,
            [](std::vector<uint8_t>& reply, std::vector<uint8_t>& trailing) {
                PatchU32(reply, 0, uint32_t(trailing.size() + 100));
            } },
        { "E near 4 GB", req_getresmap,
            [](std::vector<uint8_t>& reply, std::vector<uint8_t>&) {
                // Adding even 16 to this value wraps to 0 in 32 bits, so a check that adds first
                // and compares afterwards would accept it.
                PatchU32(reply, 0, 0xFFFFFFF0u);
            } },
        { "shorter than E", req_getresmap,
            [](std::vector<uint8_t>& reply, std::vector<uint8_t>&) { reply.resize(3); } },
        { "more types than sent", req_getresmap,
            [](std::vector<uint8_t>& reply, std::vector<uint8_t>&) {
                // The two bytes read as 16 or as 4096 depending on the order, and either is more
                // than the single type stored here.
                reply[4] = 0x10;
                reply[5] = 0x00;
            } },
        { "more ids than sent", req_getresmap,
            [](std::vector<uint8_t>& reply, std::vector<uint8_t>&) {
                reply[6] = 0xFF;
                reply[7] = 0x00;
            } },
        { "negative id count", req_getresmap,
            [](std::vector<uint8_t>& reply, std::vector<uint8_t>&) {
                // Both bytes are FF, which is -1 as a signed word in either order. A loop or a
                // size computed from it must not run on it.
                reply[6] = 0xFF;
                reply[7] = 0xFF;
            } },
        { "file list cut in a name", req_ListPseudoResFiles,
            [](std::vector<uint8_t>& reply, std::vector<uint8_t>&) {
                reply.resize(reply.size() - 2);
            } },
    };
    for (int16_t id = 1; id <= 5; ++id)
        PutOnServer(fStructureRef, kText, id, "x");
    fDispatcher->SetMapReplyLimit(20);
    for (const Corruption& corruption : kCases) {
        Corrupt(corruption);
        // After each bad reply the opening gives 0, sets an error and leaves the chain empty, so
        // no half-opened file stays behind to disturb the next case.
        EXPECT_EQ(OpenServerStructureFile(SpecOf("client/StructureCache")), 0)
            << corruption.name;
        EXPECT_NE(PseudoResError, 0) << corruption.name;
        EXPECT_EQ(gPseudoResManager->Head(), nullptr) << corruption.name;
    }
    Heal();
    // A good reply after seven failures opens normally, which shows that they left nothing that
    // blocks a later attempt.
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    EXPECT_EQ(Get(kText, 5), "x");
}

TEST_F(MalformedReplyTest, RecordLengthPastTheEndGivesNothing)
{
    static const Corruption kCases[] = {
        { "L past the end", req_getallindres,
            [](std::vector<uint8_t>& reply, std::vector<uint8_t>&) { PatchU32(reply, 0, 1000); } },
        { "negative L", req_getallindres,
            [](std::vector<uint8_t>& reply, std::vector<uint8_t>&) {
                PatchU32(reply, 0, 0xFFFFFFFFu);
            } },
        { "name cut", req_getallindres,
            [](std::vector<uint8_t>& reply, std::vector<uint8_t>&) { reply.pop_back(); } },
    };
    PutOnServer(fStructureRef, kText, 1, "one");
    PutOnServer(fStructureRef, kText, 2, "two");
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    for (const Corruption& corruption : kCases) {
        Corrupt(corruption);
        // The arrays are new for each case, so a count of 0 cannot hide what an earlier case left
        // in them.
        VHandleArray handles(0, 4, false, 0);
        VWordArray ids(4, 0);
        VPtrArray names(0, 4);
        EXPECT_EQ(PseudoServerGetAllOfType(fFile, kText, 2, &handles, &ids, &names), 0)
            << corruption.name;
        EXPECT_EQ(PseudoResError, kRequestErrBadReply) << corruption.name;
        // The last case damages just the end of the reply, after a sound first record. Even then
        // nothing is handed over: the reply counts as a whole or not at all.
        EXPECT_EQ(handles.GetCount(), 0) << corruption.name;
    }
}

TEST_F(MalformedReplyTest, ShortSmallRepliesAreErrors)
{
    PutOnServer(fStructureRef, kText, 1, "x");
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    static const Corruption kEmptyUniqueID = { "empty id", req_uniqid,
        [](std::vector<uint8_t>& reply, std::vector<uint8_t>&) { reply.clear(); } };
    Corrupt(kEmptyUniqueID);
    EXPECT_EQ(fFile->UniqueID(kText), 0);
    EXPECT_EQ(PseudoResError, kRequestErrBadReply);

    static const Corruption kShortWho = { "short holder", req_wholockedres,
        [](std::vector<uint8_t>& reply, std::vector<uint8_t>&) { reply.resize(1); } };
    Corrupt(kShortWho);
    // 0 is also the answer for a resource that nobody holds, so the error has to be checked to
    // tell the two apart.
    EXPECT_EQ(fFile->WhoLocked(kText, 1), 0);
    EXPECT_EQ(PseudoResError, kRequestErrBadReply);

    static const Corruption kShortTime = { "short time", req_currenttime,
        [](std::vector<uint8_t>& reply, std::vector<uint8_t>&) { reply.resize(2); } };
    Corrupt(kShortTime);
    // A value that a real reply would be very unlikely to produce, so an offset that was
    // recomputed or set to 0 would show.
    gPseudoServerClockOffset = 1234;
    auto other = std::make_unique<CPseudoResFile>(SpecOf("client/OtherCache"), false);
    // The opening succeeds even though the time reply is unusable, unlike a damaged map, which
    // makes it fail.
    EXPECT_TRUE(other->OpenOnServer(fCompanionRef));
    EXPECT_EQ(gPseudoServerClockOffset, 1234) << "no usable reply: the offset stays";
    other->Close(false);
}

} // namespace

} // namespace ServerResourceCacheTest_local
