// The server messages' refreshes end to end: the real pseudo resource layer
// and request channel against the development server, bound by the
// in-process transport. A resource changed on the server without a notice
// reaches the client only through the forced refreshes; the dispatcher's
// counts show which fetches that took.
#include "framework/files/ServerMessages.h"

#include "server/tests/ServerTestSupport.h"

#include "framework/files/PseudoResManager.h"
#include "framework/files/RuntimeServices.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/util/RuntimeServiceHooks.h"
#include "framework/util/ValueCell.h"
#include "net/RequestChannel.h"
#include "platform/toolbox/TbMemory.h"

#include <string>

namespace ServerMessagesRefreshTest_local {

namespace {

// Changes resources in the server's store behind the client's back, then checks what the client
// holds after a refresh or a server message. Each test puts its resources on the server, opens a
// session, and after that counts the resource requests reaching the dispatcher. Runtime hooks
// installed by the fixture record rebuilds, language refreshes and explorer calls in a record
// reached through a static pointer. That pointer has to be set before the hooks are installed and
// cleared only after they are gone.
constexpr uint32_t kText = FourCC("TEXT");
constexpr uint32_t kTableDefinition = FourCC("TFKQ");

struct Seen {
    int32_t rebuilds = 0;
    int32_t languageRefreshes = 0;
    std::string log;
    Handle resolveOnSecondCall = nullptr;
    int32_t resolveCalls = 0;
};

// The hooks capture nothing, so they reach the running test's record through this pointer.
Seen* sSeen = nullptr;

class ServerMessagesRefreshTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be looked for here.
        if (HasFatalFailure())
            return;
        ConnectClient();
        sSeen = &fSeen;
        // The method count is a global: one test leaves it at 5 and another expects 0 without ever
        // setting it.
        ResetServerMessages();
        ResetMethodListCount();
        RuntimeServiceHooks hooks = {};
        hooks.rebuildMethodNameIndex = [](bool rebuild, void*) { sSeen->rebuilds += rebuild ? 1 : 0; };
        hooks.refreshLanguageDefinitions = [](void*) { ++sSeen->languageRefreshes; };
        hooks.explorerRefreshB = [](int32_t value, void*) { sSeen->log += "B" + std::to_string(value); };
        SetRuntimeServiceHooks(hooks);
    }

    void TearDown() override
    {
        // The hooks go first, so that nothing run by the resets or the closing below can reach the
        // record through a cleared pointer.
        SetRuntimeServiceHooks(RuntimeServiceHooks {});
        SetValueCellHooks(ValueCellHooks {});
        ResetServerMessages();
        ResetMethodListCount();
        // Stays 0 when a test fails before its session opens, and then there is nothing to close.
        if (fRefNum != 0)
            PseudoCloseResFile(fRefNum, false);
        sSeen = nullptr;
        ServerTest::TearDown();
    }

    // A failed assertion here ends only this helper, which is why the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    void OpenSession()
    {
        fRefNum = OpenServerStructureFile(SpecOf("client/StructureCache"));
        ASSERT_NE(fRefNum, 0) << PseudoResError;
    }

    // Queues one message and processes it at once, so its effects can be checked as soon as this
    // returns.
    void Dispatch(uint8_t type, int32_t value, int16_t subKind = 0)
    {
        ASSERT_TRUE(AppendServerMessage(MakeServerMessage(type, value, subKind)));
        ProcessServerMessages();
    }

    int32_t Fetches() const { return fDispatcher->RequestCount(req_getres); }

    // Only the length matters: three entries' worth of filler must be counted as 3 methods.
    static std::string MethodList(int32_t entries)
    {
        return std::string(size_t(entries * kMethodListEntrySize), 'm');
    }

    Seen fSeen;
    int16_t fRefNum = 0;
};

TEST_F(ServerMessagesRefreshTest, RefreshNowFetchesAChangeTheClientWasNotTold)
{
    PutOnServer(fStructureRef, kText, 128, "alpha");
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    Handle text = PseudoGetResource(kText, 128, false);
    ASSERT_EQ(TextOf(text), "alpha");
    ASSERT_EQ(Fetches(), 1);

    // The server's clock moves on before the change, so the two versions are not stored at the
    // same time.
    SetServerTime(kTestServerEpoch + 10);
    PutOnServer(fStructureRef, kText, 128, "beta");
    PseudoRefreshResource(text);
    EXPECT_EQ(TextOf(text), "alpha") << "a plain refresh trusts the absence of notices";
    EXPECT_EQ(Fetches(), 1);

    RefreshResourceNow(text);
    EXPECT_EQ(TextOf(text), "beta");
    EXPECT_EQ(Fetches(), 2);
    // The forced refresh refilled the existing handle, so a later get returns that same handle and
    // needs no third fetch.
    EXPECT_EQ(PseudoGetResource(kText, 128, false), text);
    EXPECT_EQ(Fetches(), 2);
    // A null handle has to be accepted; nothing is expected of it beyond returning.
    RefreshResourceNow(nullptr);
}

TEST_F(ServerMessagesRefreshTest, TheMethodCountFollowsTheServersMessages)
{
    PutOnServer(fStructureRef, kMethodListType, kMethodListID, MethodList(3));
    ASSERT_NO_FATAL_FAILURE(OpenSession());

    RefreshMethodListCount();
    EXPECT_EQ(gProjectMethodCount, 3);
    EXPECT_EQ(fSeen.rebuilds, 1);
    RefreshMethodListCount();
    EXPECT_EQ(fSeen.rebuilds, 1) << "nothing changed";
    EXPECT_EQ(Fetches(), 1);

    SetServerTime(kTestServerEpoch + 10);
    PutOnServer(fStructureRef, kMethodListType, kMethodListID, MethodList(5));
    // The stale message alone must not fetch. The changed message that follows does, bringing the
    // count from 3 to 5 with a second rebuild and passing its value 12 to the explorer hook.
    Dispatch(kServerMsgMethods, 0, kServerMsgMethodListStale);
    EXPECT_EQ(Fetches(), 1) << "only marked";
    Dispatch(kServerMsgMethods, 12, kServerMsgMethodListChanged);
    EXPECT_EQ(gProjectMethodCount, 5);
    EXPECT_EQ(fSeen.rebuilds, 2);
    EXPECT_EQ(Fetches(), 2);
    EXPECT_EQ(fSeen.log, "B12");
}

TEST_F(ServerMessagesRefreshTest, TheMethodCountStaysWhileCompiledCodeRuns)
{
    PutOnServer(fStructureRef, kMethodListType, kMethodListID, MethodList(2));
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    ValueCellHooks compiled = {};
    compiled.compiledCodeActive = [](void*) { return true; };
    SetValueCellHooks(compiled);
    RefreshMethodListCount();
    // The server holds two entries, but the refresh gives up before asking for them, so the count
    // keeps its reset value.
    EXPECT_EQ(gProjectMethodCount, 0);
    EXPECT_EQ(Fetches(), 0);
}

TEST_F(ServerMessagesRefreshTest, LanguageDefinitionsMessageRefetchesEveryResource)
{
    PutOnServer(fStructureRef, kText, 1, "one");
    PutOnServer(fStructureRef, kText, 2, "two");
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    EXPECT_EQ(TextOf(PseudoGetResource(kText, 1, false)), "one");
    EXPECT_EQ(TextOf(PseudoGetResource(kText, 2, false)), "two");
    ASSERT_EQ(Fetches(), 2);

    SetServerTime(kTestServerEpoch + 10);
    PutOnServer(fStructureRef, kText, 1, "uno");
    PutOnServer(fStructureRef, kText, 2, "dos");
    Dispatch(kServerMsgLanguageDefinitions, 0);
    EXPECT_EQ(fSeen.languageRefreshes, 1);
    EXPECT_EQ(TextOf(PseudoGetResource(kText, 1, false)), "uno");
    EXPECT_EQ(TextOf(PseudoGetResource(kText, 2, false)), "dos");
    // Two fetches from before the message and one more for each of the two resources.
    EXPECT_EQ(Fetches(), 4);
}

TEST_F(ServerMessagesRefreshTest, AnUnknownDefinitionIsLookedForAfterAFreshSynchronisation)
{
    PutOnServer(fStructureRef, kTableDefinition, 5, "old definition");
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    Handle definition = PseudoGetResource(kTableDefinition, 5, false);
    ASSERT_EQ(TextOf(definition), "old definition");

    SetServerTime(kTestServerEpoch + 10);
    PutOnServer(fStructureRef, kTableDefinition, 5, "new definition");
    // The first lookup finds nothing and the second finds the definition, which makes the message
    // handler go through its retry.
    fSeen.resolveOnSecondCall = definition;
    // Starts from the installed hooks so that those set in SetUp stay in place.
    RuntimeServiceHooks hooks = CurrentRuntimeServiceHooks();
    hooks.resolveRelatedFieldPath = [](const uint8_t*, int16_t*, void*) -> Handle {
        return ++sSeen->resolveCalls == 2 ? sSeen->resolveOnSecondCall : nullptr;
    };
    // The synchronisation refreshes the definitions it keeps, as the
    // structure synchronisation does.
    hooks.syncStructureDefinitions = [](void*) {
        Handle h = PseudoGetResource(kTableDefinition, 5, false);
        // A plain refresh, which in the first test kept the old text. Here it has to bring the new
        // one, because the message makes the client stop relying on the absence of notices.
        PseudoRefreshResource(h);
        sSeen->log += "sync:" + TextOf(h) + " ";
    };
    hooks.explorerRefreshA = [](Handle, int32_t value, void*) {
        sSeen->log += "A" + std::to_string(value);
    };
    SetRuntimeServiceHooks(hooks);

    Dispatch(kServerMsgDefinitionChanged, 3);
    // Both synchronisations already see the new text, and the explorer is told once, after them,
    // with the message's value 3. Lookups are not logged, so only their number is checked.
    EXPECT_EQ(fSeen.log, "sync:new definition sync:new definition A3");
    EXPECT_EQ(fSeen.resolveCalls, 2);
}

} // namespace

} // namespace ServerMessagesRefreshTest_local
