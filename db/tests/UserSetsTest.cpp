// Sets against a real kqserver, in either byte order: client sets
// ("UserSet", "$" names) made from selections, changed, combined and made
// the selection without a set request; server sets with one request per
// operation and their errors decoded; copies both ways; named selections
// and interprocess sets read back through a second link; the locked set;
// the companions of a transaction; and VUserSet, the highlighted records.
#include "db/UserSets.h"

#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/Transactions.h"
#include "db/tests/DbServerTestSupport.h"
#include "db/tests/SecondLinkProcess.h"

#include "protocol/StructureBytes.h"

#include "framework/core/ByteSwap.h"

#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A Pascal string made from C text.
class PName {
public:
    // The length byte holds at most 255, and the copy takes its size from that byte rather than
    // from the text, so it cannot run past the 256-byte buffer. "Odd" becomes 3, 'O', 'd', 'd'.
    explicit PName(const char* text)
    {
        fBytes[0] = uint8_t(std::strlen(text));
        std::memcpy(fBytes + 1, text, fBytes[0]);
    }
    // The pointer leads into this object. A temporary such as PName("Odd") lives until the end of
    // the full expression, which covers the call it is passed to, but the pointer must not be kept
    // longer.
    operator const unsigned char*() const { return fBytes; }

private:
    unsigned char fBytes[256] = {};
};

// Fixture for the set tests. The helpers go through the same calls that are under test, so Select
// and Members change a table's selection as a side effect, and a test that depends on the
// selection has to set it again afterwards.
class UserSetsTest : public DbServerTest {
protected:
    void TearDown() override
    {
        // The interprocess nodes are let go while the base fixture is still up, so that a shared
        // set made in one test is not found by the next.
        ReleaseInterprocessSetNodes();
        DbServerTest::TearDown();
    }

    // The table's selection becomes these records (request 171).
    void Select(int16_t table, const std::vector<int32_t>& numbers)
    {
        // A fatal assertion in a helper leaves just the helper, not the test that called it; after
        // a failed Select the test goes on with the old selection.
        ASSERT_EQ(MakeSetFromRecordNumbers(table, nullptr, kNumbersToSelection, int32_t(numbers.size()),
                      numbers.data()),
            0);
    }
    // The record numbers of a server set or (no name) the selection.
    std::vector<int32_t> Numbers(int16_t table, const char* name = nullptr)
    {
        // Starts at a value that is not success, so a call that fails to write the error is caught
        // by the check below.
        int16_t err = -1;
        // An empty name stands for the selection, so one call reads both kinds.
        const PName pascal(name != nullptr ? name : "");
        OwnedHandle numbers = GetRecordNumbers(table, pascal, &err);
        EXPECT_EQ(err, 0) << (name != nullptr ? name : "the selection");
        std::vector<int32_t> out;
        if (!numbers)
            return out;
        const auto* bytes = reinterpret_cast<const uint8_t*>(*numbers.Get());
        // The handle is read as packed 4-byte numbers. The bound is on the end of each number, so
        // left-over bytes are not read: 10 bytes give two numbers, at offsets 0 and 4.
        for (int32_t i = 0; i + 4 <= TbGetHandleSize(numbers.Get()); i += 4)
            out.push_back(LoadI32(bytes + i));
        return out;
    }
    // The members of any set, by making it the selection.
    std::vector<int32_t> Members(const char* name)
    {
        // UseSet says which table the set belongs to, and the numbers are then read from that
        // table's selection. This works for client and server sets alike, but it replaces the
        // selection that was there.
        int16_t table = 0;
        int32_t position = -1;
        EXPECT_EQ(UseSet(PName(name), &table, &position), 0) << name;
        return Numbers(table);
    }
    // Counts from the last ClearSent on, so the caller clears the log just before the calls it
    // wants to measure.
    int32_t SentWithCodes(const std::vector<int16_t>& codes)
    {
        int32_t n = 0;
        for (int16_t code : codes)
            n += CountSent(code);
        return n;
    }
};

// The requests that would betray a client set being handled by the server. A set request absent
// from this list would go unnoticed by the check that expects none.
const std::vector<int16_t> kSetRequests = { req_ens_isdedans, req_ens_cardinal, req_ens_createset,
    req_ens_createemptyset, req_ens_addtoset, req_ens_sendset, req_ens_getset, req_ens_deleteset, req_ens_useset,
    req_ens_melange, req_ens_copy, req_ens_findfile };

TEST_P(UserSetsTest, ClientNamesAreUserSetAndTheLocalPrefix)
{
    struct Case {
        const char* name;
        bool client;
    };
    // "UserSet" matches whole and without regard to case, so "UserSets" is no client name. The
    // prefix counts only at the front, which is why "$" alone passes and "a$" does not.
    const Case cases[] = {
        { "UserSet", true },
        { "userset", true },
        { "$odd", true },
        { "$", true },
        { "UserSets", false },
        { "a$", false },
        { "Odd", false },
        { "<>shared", false },
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsClientSetName(PName(c.name)), c.client) << c.name;
    // The prefix is a setting, not a fixed "$": once it is changed, names with the old prefix
    // belong to the server.
    SetLocalSetPrefix(PName("loc_"));
    EXPECT_TRUE(IsClientSetName(PName("loc_a")));
    EXPECT_FALSE(IsClientSetName(PName("$a")));
    // Puts back the prefix that the other tests' client names are written with.
    SetLocalSetPrefix(PName("$"));
}

TEST_P(UserSetsTest, ClientSetsNeedNoSetRequestAndServerSetsOneEach)
{
    Select(kCustomers, { 1, 3, 5, 7 });
    // Select itself talks to the server, so the log is emptied before the client calls are
    // measured.
    ClearSent();
    ASSERT_EQ(CreateSet(PName("$odd"), kCustomers, 2), 0);
    EXPECT_EQ(CountSet(PName("$odd")), 4);
    EXPECT_TRUE(IsInSet(PName("$odd"), 3, nullptr));
    EXPECT_EQ(SentWithCodes(kSetRequests), 0) << "the client keeps its sets";

    struct Step {
        const char* what;
        std::function<void()> run;
        int16_t code;
    };
    // The steps build on each other and must run in this order: "Odd" is made before it is
    // counted, "None" before it is combined, and "Both" before it is copied to "Again", which the
    // last step clears.
    const Step steps[] = {
        { "create", [] { EXPECT_EQ(CreateSet(PName("Odd"), kCustomers, 2), 0); }, req_ens_createset },
        { "count", [] { EXPECT_EQ(CountSet(PName("Odd")), 4); }, req_ens_cardinal },
        { "table", [] { EXPECT_EQ(GetSetTable(PName("Odd")), kCustomers); }, req_ens_findfile },
        { "empty", [] { EXPECT_EQ(CreateEmptySet(PName("None"), kCustomers), 0); }, req_ens_createemptyset },
        { "combine",
            [] { EXPECT_EQ(CombineSets(kSetUnion, PName("Odd"), PName("None"), PName("Both")), 0); },
            req_ens_melange },
        { "copy", [] { EXPECT_EQ(CopySet(PName("Both"), PName("Again")), 0); }, req_ens_copy },
        { "clear", [] { EXPECT_EQ(ClearSet(PName("Again")), 0); }, req_ens_deleteset },
    };
    for (const Step& step : steps) {
        ClearSent();
        step.run();
        const std::vector<SentRequest> sent = TakeRequests();
        // Fatal, because the next line reads the first entry of the log.
        ASSERT_EQ(sent.size(), 1u) << step.what;
        EXPECT_EQ(sent[0].code, step.code) << step.what;
    }
    ClearSent();
    EXPECT_FALSE(IsInSet(PName("Odd"), 4, nullptr));
    EXPECT_EQ(CountSent(req_ens_isdedans), 1) << "the table first (167), then the member";
    EXPECT_TRUE(IsInSet(PName("Odd"), 7, nullptr));
}

TEST_P(UserSetsTest, SetsFromSelectionsCombineAlikeOnClientAndServer)
{
    // The same two selections are stored once on the client and once on the server: {1, 3, 5, 7}
    // with record 5 current, and {0, 1, 2, 3} with -1 passed as the position.
    Select(kCustomers, { 1, 3, 5, 7 });
    ASSERT_EQ(CreateSet(PName("$odd"), kCustomers, 2), 0);
    ASSERT_EQ(CreateSet(PName("Odd"), kCustomers, 2), 0);
    Select(kCustomers, { 0, 1, 2, 3 });
    ASSERT_EQ(CreateSet(PName("$low"), kCustomers, -1), 0);
    ASSERT_EQ(CreateSet(PName("Low"), kCustomers, -1), 0);

    struct Case {
        int16_t operation;
        std::vector<int32_t> expected;
    };
    // The difference takes the second set away from the first: {1, 3, 5, 7} without {0, 1, 2, 3}
    // leaves {5, 7}.
    const Case cases[] = {
        { kSetIntersection, { 1, 3 } },
        { kSetUnion, { 0, 1, 2, 3, 5, 7 } },
        { kSetDifference, { 5, 7 } },
    };
    for (const Case& c : cases) {
        // "$r" and "R" are used again in each round, so a result must replace the one before. Were
        // the union's six members left behind, the difference would show them.
        ASSERT_EQ(CombineSets(c.operation, PName("$odd"), PName("$low"), PName("$r")), 0) << c.operation;
        EXPECT_EQ(Members("$r"), c.expected) << "client, operation " << c.operation;
        ASSERT_EQ(CombineSets(c.operation, PName("Odd"), PName("Low"), PName("R")), 0) << c.operation;
        // Read by name, which does not depend on the selection that Members has just replaced; the
        // next line then checks the same set through UseSet.
        EXPECT_EQ(Numbers(kCustomers, "R"), c.expected) << "server, operation " << c.operation;
        EXPECT_EQ(Members("R"), c.expected) << "server set as the selection, operation " << c.operation;
    }
    // The current record (5, at position 2) is kept while it stays a member.
    int16_t table = 0;
    // Starts at -1 so that the expected 0 must have been written by UseSet.
    int32_t position = -1;
    ASSERT_EQ(CombineSets(kSetDifference, PName("$odd"), PName("$low"), PName("$r")), 0);
    ASSERT_EQ(UseSet(PName("$r"), &table, &position), 0);
    EXPECT_EQ(table, kCustomers);
    EXPECT_EQ(position, 0) << "record 5 is first of {5, 7}";
    // UseSet reports the position to its caller and also stores it in the table's state; both have
    // to agree.
    EXPECT_EQ(GetTableState(kCustomers)->selectionPosition, 0);
    // A set minus itself is empty and its current record becomes 0.
    ASSERT_EQ(CombineSets(kSetDifference, PName("$odd"), PName("$odd"), PName("$none")), 0);
    EXPECT_EQ(CountSet(PName("$none")), 0);
    EXPECT_EQ(SetNodeCurrent(FindSetNode(PName("$none"))), 0);
    // A client result under a server name is the server's set.
    ASSERT_EQ(CombineSets(kSetUnion, PName("$odd"), PName("$low"), PName("Joined")), 0);
    EXPECT_EQ(Numbers(kCustomers, "Joined"), (std::vector<int32_t>{ 0, 1, 2, 3, 5, 7 }));
    // The result went to the server under that name, so no client node may remain that could hide
    // it.
    EXPECT_EQ(FindSetNode(PName("Joined")), nullptr);
}

TEST_P(UserSetsTest, SetsOfTwoTablesDoNotCombine)
{
    Select(kCustomers, { 1, 2 });
    ASSERT_EQ(CreateSet(PName("$people"), kCustomers, 0), 0);
    Select(kCities, { 0 });
    ASSERT_EQ(CreateSet(PName("$places"), kCities, 0), 0);
    // Both sets exist, but their bits count records of different tables, so a combination would
    // mean nothing and is refused before a result is made.
    EXPECT_EQ(CombineSets(kSetUnion, PName("$people"), PName("$places"), PName("$mixed")), kErrSetOtherTable);
    EXPECT_EQ(FindSetNode(PName("$mixed")), nullptr) << "nothing was made";
    EXPECT_EQ(CombineSets(kSetUnion, PName("$people"), PName("$nowhere"), PName("$mixed")), kErrSetMissing);
    // The refused calls left their first operand as it was.
    EXPECT_EQ(CountSet(PName("$people")), 2);
}

TEST_P(UserSetsTest, ServerSetErrorsComeBackAsTheSetsOwnCodes)
{
    int16_t table = 0;
    int32_t position = 0;
    EXPECT_EQ(UseSet(PName("Nowhere"), &table, &position), kErrSetMissing);
    // A missing set is reported as such by the three calls here, whichever of them sent the
    // request.
    EXPECT_EQ(CombineSets(kSetUnion, PName("Nowhere"), PName("Nor"), PName("R")), kErrSetMissing);
    EXPECT_EQ(CopySet(PName("Nowhere"), PName("$here")), kErrSetMissing);
    // A copy that failed on the server must not leave an empty client set under the target name.
    EXPECT_EQ(FindSetNode(PName("$here")), nullptr);
    Select(kCustomers, { 1 });
    ASSERT_EQ(CreateSet(PName("People"), kCustomers, 0), 0);
    Select(kCities, { 1 });
    ASSERT_EQ(CreateSet(PName("Places"), kCities, 0), 0);
    EXPECT_EQ(CombineSets(kSetUnion, PName("People"), PName("Places"), PName("R")), kErrSetOtherTable);
    // The decoding translates the server's own set codes and passes others through: -30039 becomes
    // kErrSetMissing, while -108 stays -108.
    EXPECT_EQ(ClientSetError(-30039), kErrSetMissing);
    EXPECT_EQ(ClientSetError(-108), -108);
    int16_t err = -1;
    // A missing set gives false, the same answer as a record that is no member; only the error
    // tells the two apart.
    EXPECT_FALSE(IsInSet(PName("$none"), 1, &err));
    EXPECT_EQ(err, kErrSetMissing);
}

TEST_P(UserSetsTest, ARecordCountPastTheRecordNumbersIsRefused)
{
    // Request 23 answers one table: count, size, two words, stamp.
    std::vector<uint8_t> states(20, 0);
    // One more than the record numbers below the transaction range can cover, since records 0 to
    // kFirstTransactionRecord - 1 make exactly kFirstTransactionRecord.
    int32_t count = kFirstTransactionRecord + 1;
    // The scripted bytes stand for what the server would send, so they have to be in its order and
    // not in this machine's.
    if (OtherOrder())
        count = int32_t(SwapBytes32(uint32_t(count)));
    StoreI32(states.data(), count);
    Script(kReqSelectionStates, ScriptedReply{ 0, true, states });
    EXPECT_EQ(CreateSet(PName("$huge"), kCustomers, 0), kErrSetRecordOutside);
    // The refusal comes before a node is linked, so no half-made set can be found under the name.
    EXPECT_EQ(FindSetNode(PName("$huge")), nullptr);
    EXPECT_EQ(CreateEmptySet(PName("$huge"), kCustomers), kErrSetRecordOutside);
    EXPECT_EQ(FindSetNode(PName("$huge")), nullptr);
    VUserSet* set = GetTableState(kCustomers)->userSet.get();
    // The set of highlighted records is sized from the same count and must refuse it too, keeping
    // no bits.
    EXPECT_EQ(set->SizeToTable(), kErrSetRecordOutside);
    EXPECT_EQ(set->BitCount(), 0);
    // From here on the server answers for itself again.
    fScripts.clear();
    // The highest ordinary record number still fits, and growing in steps does not push the bit
    // count past the start of the transaction range.
    EXPECT_EQ(set->Add(kFirstTransactionRecord - 1), 0) << "the last number below the range";
    EXPECT_EQ(set->BitCount(), kFirstTransactionRecord);
}

// The counts the server gave belong to its database: the next one opened
// (its structure set) starts with none, so a count past the range that
// the last one gave bounds none of its sets.
TEST_P(UserSetsTest, TheNextDatabaseForgetsTheLastOnesRecordCounts)
{
    // Sets the count directly, in place of a server's answer, to get the refusal that follows.
    SetTableRecordCount(kCustomers, kFirstTransactionRecord + 1);
    const std::vector<int32_t> numbers = { 3 };
    ASSERT_EQ(MakeSetFromRecordNumbers(kCustomers, PName("$one"), kNumbersToSet, 1, numbers.data()),
        kErrSetRecordOutside);
    // Taking on an empty structure stands for opening another database.
    SetDatabaseStructure(DatabaseStructure());
    EXPECT_EQ(TableRecordCount(kCustomers), 0);
    // The same call with the same arguments that was refused above; the forgotten count is what
    // makes it succeed.
    ASSERT_EQ(MakeSetFromRecordNumbers(kCustomers, PName("$one"), kNumbersToSet, 1, numbers.data()), 0);
    EXPECT_EQ(Members("$one"), numbers);
}

TEST_P(UserSetsTest, CopiesGoBetweenClientAndServerSets)
{
    Select(kCustomers, { 2, 4, 6 });
    ASSERT_EQ(CreateSet(PName("$even"), kCustomers, 1), 0);
    // The three copies go from client to server, from server to client, and from client to client.
    // The members must come through each of them unchanged.
    ASSERT_EQ(CopySet(PName("$even"), PName("Even")), 0);
    EXPECT_EQ(Numbers(kCustomers, "Even"), (std::vector<int32_t>{ 2, 4, 6 }));
    ASSERT_EQ(CopySet(PName("Even"), PName("$back")), 0);
    // The handle is the linked node itself and not a copy, so it is used before "$back" is cleared
    // further down.
    Handle back = FindSetNode(PName("$back"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(SetNodeTable(back), kCustomers);
    EXPECT_EQ(Members("$back"), (std::vector<int32_t>{ 2, 4, 6 }));
    ASSERT_EQ(CopySet(PName("$back"), PName("$again")), 0);
    ASSERT_EQ(ClearSet(PName("$back")), 0);
    EXPECT_EQ(FindSetNode(PName("$back")), nullptr);
    // "$again" has its own bits and outlives the set it was copied from.
    EXPECT_EQ(CountSet(PName("$again")), 3);
    EXPECT_EQ(CopySet(PName("$back"), PName("$x")), kErrSetMissing);
}

TEST_P(UserSetsTest, AddingPastTheKnownRecordCountResynchronisesIt)
{
    Select(kCities, { 0 });
    ASSERT_EQ(CreateSet(PName("$c"), kCities, 0), 0);
    // The bit count follows the table, not the members: one member among three cities still makes
    // 3 bits.
    EXPECT_EQ(SetNodeBitCount(FindSetNode(PName("$c"))), 3);
    ASSERT_TRUE(MakeRecordCurrent(2, kCities, false));
    // The last argument says whether the current record is put in (true) or taken out (false).
    ASSERT_EQ(AddToSet(PName("$c"), kCities, true), 0);
    EXPECT_TRUE(IsInSet(PName("$c"), 2, nullptr));
    // The client believes the table is smaller than it is: the count is
    // asked again before the bit is set.
    SetTableRecordCount(kCities, 2);
    ASSERT_EQ(AddToSet(PName("$c"), kCities, false), 0);
    EXPECT_EQ(TableRecordCount(kCities), 3);
    EXPECT_FALSE(IsInSet(PName("$c"), 2, nullptr));
    // A record of another table leaves the set alone.
    ASSERT_TRUE(MakeRecordCurrent(5, kCustomers, false));
    // Success with nothing done: a customer cannot be a member of a set of cities, and the call
    // does not treat it as an error.
    EXPECT_EQ(AddToSet(PName("$c"), kCustomers, true), 0);
    // Record 0 is left, as record 2 was taken out above.
    EXPECT_EQ(CountSet(PName("$c")), 1);
    EXPECT_EQ(AddToSet(PName("$missing"), kCities, true), kErrSetMissing);
    // The server's sets take the table's current record.
    ASSERT_EQ(CreateEmptySet(PName("Some"), kCustomers), 0);
    // Customer 5 is still the current record from the check above, and that is the one the server
    // adds.
    ASSERT_EQ(AddToSet(PName("Some"), kCustomers, true), 0);
    EXPECT_EQ(Numbers(kCustomers, "Some"), std::vector<int32_t>{ 5 });
}

TEST_P(UserSetsTest, RecordNumbersBecomeSetsAndTheLockedSet)
{
    // Deliberately out of order. A set keeps one bit for each record and no order, so the numbers
    // come back ascending.
    const std::vector<int32_t> numbers = { 9, 4, 60 };
    ASSERT_EQ(MakeSetFromRecordNumbers(kCustomers, PName("$list"), kNumbersToSet, 3, numbers.data()), 0);
    EXPECT_EQ(Members("$list"), (std::vector<int32_t>{ 4, 9, 60 }));
    ASSERT_EQ(MakeSetFromRecordNumbers(kCustomers, PName("List"), kNumbersToSet, 3, numbers.data()), 0);
    EXPECT_EQ(Numbers(kCustomers, "List"), (std::vector<int32_t>{ 4, 9, 60 }));

    // The count limits how many numbers are taken: the first two, 9 and 4, without 60.
    ASSERT_EQ(SendLockedSet(kCustomers, 2, numbers.data()), 0);
    EXPECT_EQ(Numbers(kCustomers, "LockedSet"), (std::vector<int32_t>{ 4, 9 }));
    ClearSent();
    // With no records, the old set is deleted and an empty one is sent in its place, so the name
    // stays known to the server.
    ASSERT_EQ(SendLockedSet(kCustomers, 0, nullptr), 0);
    const std::vector<SentRequest> sent = TakeRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, req_ens_deleteset);
    EXPECT_EQ(sent[1].code, req_ens_sendset);
    // Fatal, because the header fields read below lie within these 96 bytes.
    ASSERT_GE(sent[1].payload.size(), 96u);
    // The log holds the payload as it goes out, in the server's order.
    const bool swap = OtherOrder();
    const uint8_t* node = sent[1].payload.data();
    // Needs no swapping, since zero reads the same in either order. The table number on the next
    // line does need it.
    EXPECT_EQ(LoadI32(node + 10), 0) << "no bits";
    EXPECT_EQ(swap ? int16_t(SwapBytes16(uint16_t(LoadI16(node + 8)))) : LoadI16(node + 8), kCustomers);
    // The name is a Pascal string at offset 14: its length byte, then the text from offset 15.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[1].payload.data() + 15), sent[1].payload[14]),
        "LockedSet");
    EXPECT_EQ(CountSet(kLockedSetName), 0);
    // An empty set still knows its table.
    EXPECT_EQ(GetSetTable(kLockedSetName), kCustomers);
    EXPECT_EQ(MakeSetFromRecordNumbers(kCustomers, PName("$x"), kNumbersToSet, -1, nullptr), kErrSetRecordOutside);
}

TEST_P(UserSetsTest, NamedSelectionsAndSharedSetsReachTheSecondLink)
{
    SecondLink second(fAddress);
    ASSERT_TRUE(second.Opened());
    Select(kCustomers, { 1, 3, 5, 7 });
    ASSERT_EQ(CreateSet(PName("$odd"), kCustomers, 0), 0);
    Select(kCustomers, { 3, 4, 5 });
    ASSERT_EQ(CreateSet(PName("$mid"), kCustomers, 0), 0);
    // {1, 3, 5, 7} and {3, 4, 5} share records 3 and 5.
    ASSERT_EQ(CombineSets(kSetIntersection, PName("$odd"), PName("$mid"), PName("$both")), 0);
    int16_t table = 0;
    int32_t position = 0;
    ASSERT_EQ(UseSet(PName("$both"), &table, &position), 0);
    // Moves the current position to record 5, so that the second link can show that the position
    // travels with the named selection.
    GetTableState(kCustomers)->selectionPosition = 1;
    // A name starting with "<>" is visible to other links; "Mine" is saved without it to show the
    // opposite. The two sets below are paired in the same way.
    ASSERT_EQ(CopyNamedSelection(PName("<>Chosen"), kCustomers), 0);
    ASSERT_EQ(CopyNamedSelection(PName("Mine"), kCustomers), 0);
    ASSERT_EQ(CopySet(PName("$both"), PName("<>Both")), 0);
    ASSERT_EQ(CopySet(PName("$both"), PName("Private")), 0);

    // Everything inside runs as the second process, with its own table states and client sets,
    // against the same server.
    second.AsSecond([&] {
        EXPECT_EQ(UseNamedSelection(PName("<>Chosen")), kCustomers);
        EXPECT_EQ(Numbers(kCustomers), (std::vector<int32_t>{ 3, 5 }));
        TableState* state = GetTableState(kCustomers);
        EXPECT_EQ(state->selectionPosition, 1);
        EXPECT_EQ(state->recordNumber, 5) << "the record at the kept position is current";
        EXPECT_EQ(UseNamedSelection(PName("Mine")), -1) << "the first link's own";
        EXPECT_EQ(CountSet(PName("<>Both")), 2);
        // Table 0 is the answer for a set that this link cannot see.
        EXPECT_EQ(GetSetTable(PName("Private")), 0);
        EXPECT_EQ(FindSetNode(PName("$both")), nullptr) << "client sets are the process's own";
    });

    // A cut empties the selection; clearing forgets the name.
    ASSERT_EQ(CutNamedSelection(PName("Cut"), kCustomers), 0);
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 0);
    // The cut moved the two records under the name, and using the name brings them back.
    EXPECT_EQ(UseNamedSelection(PName("Cut")), kCustomers);
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 2);
    ASSERT_EQ(ClearNamedSelection(PName("Cut")), 0);
    EXPECT_EQ(UseNamedSelection(PName("Cut")), -1);
}

TEST_P(UserSetsTest, InterprocessClientSetsAreSharedByTheProcesses)
{
    SecondLink second(fAddress);
    Select(kCustomers, { 8 });
    // What counts is how the name begins: "$<>x" starts with the local prefix and stays private,
    // while "<>$shared" starts with the interprocess one.
    ASSERT_EQ(CreateSet(PName("$<>x"), kCustomers, 0), 0);
    OwnedHandle node = NewSetNode(PName("<>$shared"));
    ASSERT_TRUE(node);
    // Ownership of the node passes to the list, so the local handle must not be used after this.
    LinkSetNode(std::move(node));
    second.AsSecond([&] {
        EXPECT_NE(FindSetNode(PName("<>$shared")), nullptr);
        // A lozenge stands for the interprocess prefix.
        const unsigned char viaLozenge[] = { 8, 0xD7, '$', 's', 'h', 'a', 'r', 'e', 'd' };
        // Length 8 is the lozenge as one character plus the seven of "$shared". The lookup has to
        // treat it as the same name as "<>$shared", which takes two characters for the prefix.
        EXPECT_NE(FindSetNode(viaLozenge), nullptr);
        EXPECT_EQ(FindSetNode(PName("$<>x")), nullptr);
    });
    DeleteSetNode(PName("<>$shared"));
    EXPECT_EQ(FindSetNode(PName("<>$shared")), nullptr);
}

TEST_P(UserSetsTest, CompanionsHoldTheTransactionsRecords)
{
    Select(kCustomers, { 2 });
    ASSERT_EQ(CreateSet(PName("$t"), kCustomers, 0), 0);
    ASSERT_EQ(StartServerTransaction(false), 0);
    TableState* state = GetTableState(kCustomers);
    // Eight new records make kFirstTransactionRecord + 0 to + 7 valid: + 5 is accepted below and +
    // 9 refused.
    state->newRecordCount = 8;
    state->recordNumber = kFirstTransactionRecord + 5;
    ASSERT_EQ(AddToSet(PName("$t"), kCustomers, true), 0);
    EXPECT_TRUE(IsInSet(PName("$t"), kFirstTransactionRecord + 5, nullptr));
    EXPECT_FALSE(IsInSet(PName("$t"), kFirstTransactionRecord + 4, nullptr));
    EXPECT_FALSE(IsInSet(PName("$t"), 5, nullptr)) << "the main bits stay apart";
    // Counts both parts: record 2 in the main bits and the new record in the companion.
    EXPECT_EQ(CountSet(PName("$t")), 2);
    state->recordNumber = kFirstTransactionRecord + 9;
    EXPECT_EQ(AddToSet(PName("$t"), kCustomers, true), kErrSetRecordOutside) << "past the new records";
    // Copying a set takes its companion along, not just the main bits.
    ASSERT_EQ(CopySet(PName("$t"), PName("$u")), 0);
    EXPECT_TRUE(IsInSet(PName("$u"), kFirstTransactionRecord + 5, nullptr));
    ASSERT_EQ(CancelServerTransaction(), 0);
    // Cancelling drops the companions, as the records they name no longer exist; the main bits
    // stay, which leaves record 2.
    EXPECT_TRUE(CurrentDatabaseProcess().companionSetNodes.empty());
    EXPECT_FALSE(IsInSet(PName("$t"), kFirstTransactionRecord + 5, nullptr));
    EXPECT_EQ(CountSet(PName("$t")), 1);
}

// --- the highlighted records ---

TEST_P(UserSetsTest, UserSetGrowsInSteps)
{
    VUserSet* set = GetTableState(kCustomers)->userSet.get();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->RefCount(), 1);
    EXPECT_EQ(set->Table(), kCustomers);
    struct Case {
        int32_t record;
        int32_t bitCount;
    };
    // The bits grow to the next multiple of 256 that holds the record: 255 still fits in 256, 256
    // needs 512, and 600 needs 768.
    const Case cases[] = { { 0, 256 }, { 255, 256 }, { 256, 512 }, { 600, 768 } };
    for (const Case& c : cases) {
        ASSERT_EQ(set->Add(c.record), 0) << c.record;
        EXPECT_EQ(set->BitCount(), c.bitCount) << c.record;
    }
    EXPECT_EQ(set->Count(), 4);
    EXPECT_TRUE(set->Contains(256));
    EXPECT_FALSE(set->Contains(257));
    // Records past the end of the bits are simply no members.
    EXPECT_FALSE(set->Contains(5000));
    // The search includes its starting record and gives -1 when nothing is left. Members are 0,
    // 255, 256 and 600, so from 1 it finds 255 and from 601 nothing.
    EXPECT_EQ(set->NextMember(1, true), 255);
    EXPECT_EQ(set->NextMember(601, true), -1);
    set->Remove(255);
    // Removing a record past the end of the bits does nothing; in particular it must not make them
    // grow.
    set->Remove(9999);
    EXPECT_EQ(set->Count(), 3);
    EXPECT_EQ(set->NextMember(1, false), 256);
    EXPECT_EQ(set->Add(kFirstTransactionRecord), kErrSetRecordOutside) << "no transaction";
    EXPECT_EQ(set->Add(-1), kErrSetRecordOutside);
    int32_t count = 0;
    // The bits are handed over to the caller, and the set is left empty.
    OwnedHandle bits = set->TakeBits(&count);
    EXPECT_EQ(count, 768);
    EXPECT_TRUE(bits);
    EXPECT_EQ(set->Count(), 0);
    EXPECT_FALSE(set->Contains(0));
}

TEST_P(UserSetsTest, UserSetTravelsAsNodesAndBecomesTheSelection)
{
    Select(kCustomers, { 0 });
    VUserSet* set = GetTableState(kCustomers)->userSet.get();
    for (int32_t record : { 3, 10, 69 })
        ASSERT_EQ(set->Add(record), 0);
    OwnedHandle node = NewSetNode(PName("n"));
    ASSERT_EQ(set->WriteToNode(node.Get(), false), 0);
    EXPECT_EQ(SetNodeTable(node.Get()), kCustomers);
    EXPECT_EQ(SetNodeBitCount(node.Get()), 256);
    // A 96-byte header, then 256 bits in 32 bytes, then 2 bytes more.
    EXPECT_EQ(TbGetHandleSize(node.Get()), 96 + 32 + 2);

    VUserSet other(kCustomers);
    ASSERT_TRUE(other.ReadFromNode(node.Get(), false));
    EXPECT_EQ(other.Count(), 3);
    EXPECT_TRUE(other.Contains(69));
    VUserSet cities(kCities);
    EXPECT_FALSE(cities.ReadFromNode(node.Get(), false)) << "another table";
    // Leaves 4 bytes after the header where the 256 bits need 32. The read must refuse before it
    // touches the bits the set already has.
    TbSetHandleSize(node.Get(), 100);
    EXPECT_FALSE(other.ReadFromNode(node.Get(), false)) << "fewer bytes than the count needs";
    EXPECT_EQ(other.Count(), 3);

    ASSERT_TRUE(set->SaveAs(PName("$saved")));
    EXPECT_EQ(CountSet(PName("$saved")), 3);
    ASSERT_TRUE(set->SaveAs(PName("Saved")));
    EXPECT_EQ(Numbers(kCustomers, "Saved"), (std::vector<int32_t>{ 3, 10, 69 }));
    ASSERT_EQ(set->ToSelection(), 0);
    // The 256 bits grown in steps are replaced by one bit for each customer.
    EXPECT_EQ(set->BitCount(), kCustomerCount) << "sized to the table";
    EXPECT_EQ(Numbers(kCustomers), (std::vector<int32_t>{ 3, 10, 69 }));
    // Clears the members and keeps the size; Clear below drops the bits as well.
    set->ClearAllBits();
    EXPECT_EQ(set->Count(), 0);
    EXPECT_EQ(set->BitCount(), kCustomerCount);
    set->Clear();
    EXPECT_EQ(set->BitCount(), 0);
}

TEST_P(UserSetsTest, HighlightedRowsComeFromTheServer)
{
    VUserSet* set = GetTableState(kCustomers)->userSet.get();
    EXPECT_EQ(set->LoadHighlighted(0, 3), 0) << "empty selection: nothing asked";
    EXPECT_EQ(CountSent(req_selinlist), 0);
    Select(kCustomers, { 50, 40, 30, 20, 10 });
    GetTableState(kCustomers)->selectionPosition = 2;
    ASSERT_EQ(set->Add(1), 0);
    // Rows 1 to 3 of the selection are records 40, 30 and 20. The value returned is not the number
    // of records added, which is three.
    EXPECT_EQ(set->LoadHighlighted(1, 3), 2);
    EXPECT_EQ(CountSent(req_selinlist), 1);
    std::vector<int32_t> members;
    for (int32_t n = set->NextMember(0, false); n >= 0; n = set->NextMember(n + 1, false))
        members.push_back(n);
    // Loading adds to what is there: record 1 stays, and rows outside the range, 50 and 10, are
    // not taken in.
    EXPECT_EQ(members, (std::vector<int32_t>{ 1, 20, 30, 40 }));
}

TEST_P(UserSetsTest, UserSetKeepsCompanionBitsInATransaction)
{
    VUserSet* set = GetTableState(kCustomers)->userSet.get();
    EXPECT_FALSE(set->HasTransactionBits());
    ASSERT_EQ(StartServerTransaction(false), 0);
    EXPECT_TRUE(set->HasTransactionBits());
    // The transaction gives the set a companion at once, but it has no bits until a new record is
    // added.
    EXPECT_EQ(set->TransactionBitCount(), 0);
    ASSERT_EQ(set->Add(7), 0);
    ASSERT_EQ(set->Add(kFirstTransactionRecord + 2), 0);
    EXPECT_TRUE(set->Contains(kFirstTransactionRecord + 2));
    EXPECT_EQ(set->Count(), 2);
    // With true, the search goes on from the main bits into the companion. With false it stays in
    // the part its start lies in, so the next two lines find nothing from 8 but do find the record
    // from the start of the range.
    EXPECT_EQ(set->NextMember(8, true), kFirstTransactionRecord + 2);
    EXPECT_EQ(set->NextMember(8, false), -1);
    EXPECT_EQ(set->NextMember(kFirstTransactionRecord, false), kFirstTransactionRecord + 2);
    ASSERT_EQ(CancelServerTransaction(), 0);
    EXPECT_FALSE(set->HasTransactionBits());
    // Record 7 is in the main bits and survives the cancelled transaction.
    EXPECT_EQ(set->Count(), 1);
}

// Runs each test twice, against a server in this machine's byte order and one in the other; the
// parameter is what OtherOrder() reflects.
INSTANTIATE_TEST_SUITE_P(ByteOrders, UserSetsTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
