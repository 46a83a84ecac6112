// Group membership, the access checks and the token list, on tables held
// in memory (no server: requests fail, so the tables stay as installed).
#include "structure/tests/SecurityTestSupport.h"

#include "structure/UserAccess.h"
#include "structure/VSecurityProvider.h"

#include "net/RequestChannel.h"

#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using kqtest::GroupOf;
using kqtest::UserNamed;

// Users: 1 Designer, 2 Administrator, 3 Ann, 4 Bob, 5 Carl; -11 Guest.
// Groups: 1 Sales {Ann}, 2 Staff {Sales, Bob}, 3 Loop {Loop2, Carl},
// 4 Loop2 {Loop}, 5 Empty {}, 6 Odd {15099 (no such group), 99};
// second table: -1 Visitors {Guest, Staff}.
UserTablesData Tables()
{
    UserTablesData tables;
    tables.stamp = 0;
    for (const char* name : {"Designer", "Administrator", "Ann", "Bob", "Carl"})
        tables.users[0].push_back(UserNamed(name));
    tables.users[1].push_back(UserNamed("Guest"));
    tables.groups[0] = {GroupOf("Sales", {3}), GroupOf("Staff", {15001, 4}), GroupOf("Loop", {15004, 5}),
        GroupOf("Loop2", {15003}), GroupOf("Empty", {}), GroupOf("Odd", {15099, 99})};
    tables.groups[1] = {GroupOf("Visitors", {-11, 15002})};
    return tables;
}

class SecurityTest : public testing::Test {
protected:
    void SetUp() override
    {
        fProcesses.Install();
        SetPasswordModuleFolders({"/nonexistent-folder-of-the-tests"});
        CreateSecurityManager();
        ASSERT_EQ(gSecurityManager->CreateProvider(/*localMode=*/true), 0);
        InstallUserTables(Tables());
    }
    void TearDown() override
    {
        fProcesses.ReleaseTokens();
        DisposeSecurityManager();
        ClearUserTables();
        SetPasswordModuleFolders({});
    }

    // A token of the user as a server-confirmed identity gives it.
    VSecurityToken* Token(int16_t user) { return gSecurityManager->FindVerifiedUserToken(user); }

    kqtest::TestProcessTable fProcesses;
};

TEST_F(SecurityTest, MembershipFollowsNestedGroupsAndEndsInCycles)
{
    struct Case {
        int16_t user;
        int16_t group;
        bool member;
    };
    const Case kCases[] = {
        {3, 1, true}, {3, 2, true}, {4, 1, false}, {4, 2, true},          // nesting
        {5, 3, true}, {5, 4, true}, {3, 3, false}, {3, 4, false},         // a cycle
        {3, 5, false}, {3, 7, false}, {3, -2, false},                     // empty, beyond the tables
        {99, 6, true}, {3, 6, false},                                     // an unknown group is a plain value
        {3, -1, true}, {4, -1, true}, {-11, -1, true}, {5, -1, false}, {-11, 1, false},
        {1, 5, true}, {1, 99, true}, {0, -7, true},                       // the designer: every group
        {3, 0, true}, {5, 0, true},                                       // group 0 always passes
    };
    for (const Case& c : kCases) {
        VSecurityToken* token = Token(c.user);
        ASSERT_NE(token, nullptr) << c.user;
        EXPECT_EQ(IsUserInGroup(c.group, token), c.member) << "user " << c.user << " group " << c.group;
        token->Release();
    }
}

TEST_F(SecurityTest, EveryUserIsInEveryGroupWithoutUsers)
{
    UserTablesData tables = Tables();
    tables.users[0].clear();
    InstallUserTables(std::move(tables));
    VSecurityToken* token = Token(7);
    ASSERT_NE(token, nullptr);
    EXPECT_TRUE(IsUserInGroup(5, token));
    EXPECT_TRUE(IsUserInGroup(-1, token));
    token->Release();
}

TEST_F(SecurityTest, TokenIsRebuiltWhenTheStampChanges)
{
    VSecurityToken* token = Token(4);
    ASSERT_NE(token, nullptr);
    EXPECT_FALSE(IsUserInGroup(1, token));
    UserTablesData tables = Tables();
    tables.stamp = 5;
    tables.groups[0][0].members.push_back(4);   // Bob joins Sales
    InstallUserTables(std::move(tables));
    EXPECT_TRUE(IsUserInGroup(1, token));
    token->Release();
}

TEST_F(SecurityTest, NoTokenBelongsToNoGroup)
{
    // Nobody logged in: no process has a token.
    EXPECT_FALSE(IsUserInGroup(1, nullptr));
    EXPECT_FALSE(IsUserInGroup(-1, nullptr));
    EXPECT_FALSE(IsProcessUserInGroup(1, 1));
    fProcesses.header.assign(100, 0);   // a structure is open, design group 0
    EXPECT_FALSE(CanAccessDesign());
    EXPECT_FALSE(gSecurityManager->IsDesigner());
    EXPECT_FALSE(gSecurityManager->IsPrivilegedUser());
    EXPECT_NE(gSecurityManager->CurrentUserNumber(), 1);
    EXPECT_EQ(CurrentUserRecordValue(), 0);
}

TEST_F(SecurityTest, CurrentTokenDecidesTheChecks)
{
    fProcesses.processes.resize(2);
    VSecurityToken* ann = Token(3);
    ASSERT_TRUE(gSecurityManager->SetCurrentToken(ann, 0, /*skipIdentification=*/true));
    EXPECT_TRUE(IsUserInGroup(2, nullptr));
    EXPECT_FALSE(IsUserInGroup(3, nullptr));
    EXPECT_EQ(gSecurityManager->CurrentUserNumber(), 3);
    EXPECT_FALSE(gSecurityManager->IsPrivilegedUser());
    // Process 2 has no token: it is judged by the current one.
    EXPECT_TRUE(IsProcessUserInGroup(1, 2));
    EXPECT_FALSE(IsProcessUserInGroup(1, 3));   // out of range
    fProcesses.processes[1].ended = true;
    EXPECT_FALSE(IsProcessUserInGroup(1, 2));
    // With no process current, the first process's token answers.
    fProcesses.current = 0;
    EXPECT_TRUE(IsUserInGroup(1, nullptr));
    ann->Release();
}

TEST_F(SecurityTest, DesignAccessFollowsTheHeadersGroup)
{
    fProcesses.header.assign(100, 0);
    int32_t group = 2;   // the design group: Staff
    std::memcpy(fProcesses.header.data() + 48, &group, 4);
    struct Case {
        int16_t user;
        bool access;
    };
    for (const Case& c : {Case{1, true}, Case{4, true}, Case{5, false}}) {
        VSecurityToken* token = Token(c.user);
        ASSERT_TRUE(gSecurityManager->SetCurrentToken(token, 0, true));
        EXPECT_EQ(CanAccessDesign(), c.access) << c.user;
        token->Release();
    }
    fProcesses.header.clear();   // no structure open
    EXPECT_FALSE(CanAccessDesign());
}

TEST_F(SecurityTest, ModeOneReachesTheLiveProcessesOfTheSession)
{
    struct Setup {
        int16_t kind;
        bool ended;
        bool gets;
    };
    const Setup kProcesses[] = {
        {1, false, true},    // the current process
        {2, false, true}, {5, false, false}, {3, true, false}, {-1, false, true}, {1, false, false},
        {-9, false, true},
    };
    fProcesses.processes.clear();
    for (const Setup& s : kProcesses) {
        kqtest::TestProcess process;
        process.kind = s.kind;
        process.ended = s.ended;
        fProcesses.processes.push_back(process);
    }
    VSecurityToken* token = Token(3);
    ASSERT_TRUE(gSecurityManager->SetCurrentToken(token, 1, true));
    for (size_t i = 0; i < fProcesses.processes.size(); ++i)
        EXPECT_EQ(fProcesses.processes[i].token == token, kProcesses[i].gets) << "process " << i + 1;
    token->Release();
}

TEST_F(SecurityTest, TokenListKeepsOneTokenPerUser)
{
    VSecurityToken* first = Token(3);
    VSecurityToken* second = Token(3);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->RefCount(), 3);   // the list's and two callers'
    EXPECT_EQ(gSecurityManager->CountTokens(), 1);
    first->Release();
    second->Release();
}

TEST_F(SecurityTest, NullOrEmptyPasswordsNeverPass)
{
    unsigned char empty[1] = {0};
    EXPECT_EQ(gSecurityManager->FindUserToken(3, nullptr, false), nullptr);
    EXPECT_EQ(gSecurityManager->FindUserToken(3, empty, false), nullptr);
    EXPECT_EQ(gSecurityManager->CountTokens(), 0);
    VSecurityToken* token = Token(3);
    EXPECT_FALSE(token->CheckPassword(nullptr, false));
    EXPECT_FALSE(token->CheckPassword(empty, true));
    // A user already in the list is not handed out without a password either.
    EXPECT_EQ(gSecurityManager->FindUserToken(3, nullptr, false), nullptr);
    EXPECT_EQ(gSecurityManager->CountTokens(), 1);
    token->Release();
}

TEST_F(SecurityTest, TableQuestions)
{
    unsigned char name[256];
    kqtest::ToPascal("Ann", name);
    EXPECT_FALSE(IsUserNameFree(name, 4));
    EXPECT_TRUE(IsUserNameFree(name, 3));
    kqtest::ToPascal("ann", name);
    EXPECT_TRUE(IsUserNameFree(name, 4));   // byte by byte
    int16_t user = 0;
    kqtest::ToPascal("Guest", name);
    EXPECT_TRUE(gSecurityManager->ProviderFindUserByName(name, &user));
    EXPECT_EQ(user, -11);
    EXPECT_NE(GetUserOrGroupRecord(-11), nullptr);
    EXPECT_EQ(GetUserOrGroupRecord(-12), nullptr);
    EXPECT_EQ(GetUserOrGroupRecord(0), nullptr);
    EXPECT_TRUE(IsUserOrGroupDeleted(6));
    EXPECT_FALSE(IsUserOrGroupDeleted(5));
    ASSERT_NE(GetUserOrGroupByListId(15002), nullptr);
    EXPECT_EQ(PascalToText(GetUserOrGroupByListId(15002)->name), "Staff");
    EXPECT_EQ(PascalToText(GetUserOrGroupByListId(-15001)->name), "Visitors");
    EXPECT_EQ(GetUserOrGroupByListId(15007), nullptr);
    struct Index {
        int16_t number;
        int16_t position;
    };
    for (const Index& c : {Index{1, 0}, Index{7, 6}, Index{8, -1}})
        EXPECT_EQ(UserListIndexOfNumber(c.number), c.position) << c.number;
    for (const Index& c : {Index{1, 0}, Index{7, 6}, Index{9, -2}})
        EXPECT_EQ(UserNumberOfListIndex(c.position), c.number) << c.position;
    std::vector<std::string> list;
    FillUserAndGroupList(&list);
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[1], "Sales");
    EXPECT_EQ(list[7], "Visitors");
    FillUserAndGroupArray(&list);
    EXPECT_EQ(list.size(), 9u);
    EXPECT_EQ(list[2], "Sales");
}

} // namespace

namespace {

// A server in the test that answers the stamp and the server questions and
// counts what it was asked.
struct FakeServer : RequestTransport {
    int32_t stamp = 0;
    int16_t answer = 0;
    int16_t identification = 0;
    std::vector<int16_t> codes;

    int16_t Exchange(int16_t code, const void* payload, int32_t length, OwnedHandle* reply) override
    {
        FakeServer* server = this;
        server->codes.push_back(code);
        if (code == req_passcount) {
            Handle h = nullptr;
            (void)TbPtrToHand(&server->stamp, &h, 4);   // no handle: the reply is empty, which the test would see
            reply->Reset(h);
            return 0;
        }
        if (code == req_OKPass)
            return server->answer;
        if (code == req_sendid2)
            return server->identification;
        return -1;
    }
    int32_t Count(int16_t code) const { return int32_t(std::count(codes.begin(), codes.end(), code)); }
};

class SecurityRequestsTest : public SecurityTest {
protected:
    void SetUp() override
    {
        SecurityTest::SetUp();
        SetRequestTransport(&fServer);
    }
    void TearDown() override
    {
        SetRequestTransport(nullptr);
        ForgetServerAnswers();
        SecurityTest::TearDown();
    }
    FakeServer fServer;
};

TEST_F(SecurityRequestsTest, StampIsAskedAtMostEveryInterval)
{
    RefreshUserTables(/*force=*/true);
    ASSERT_EQ(fServer.Count(req_passcount), 1);
    EXPECT_EQ(fServer.Count(req_getlistusers), 0);   // the same stamp: no reload
    struct Step {
        uint32_t ticks;
        int32_t asked;
    };
    // From the check at 1000: 36000 ticks later nothing, 36001 later a request.
    for (const Step& s : {Step{1000 + 36000, 1}, Step{1000 + 36001, 2}, Step{1000 + 36002, 2}}) {
        fProcesses.ticks = s.ticks;
        RefreshUserTables(false);
        EXPECT_EQ(fServer.Count(req_passcount), s.asked) << s.ticks;
    }
    // A new stamp reloads the tables (the fake server refuses: they stay).
    fServer.stamp = 9;
    RefreshUserTables(true);
    EXPECT_EQ(fServer.Count(req_getlistusers), 1);
    EXPECT_EQ(CountUsers(0), 5);
}

TEST_F(SecurityRequestsTest, ATokenTheServerRefusesBecomesCurrentNowhere)
{
    fProcesses.processes.clear();
    for (int16_t kind : {1, 2, -1}) {
        kqtest::TestProcess process;
        process.kind = kind;
        fProcesses.processes.push_back(process);
    }
    VSecurityToken* before = Token(1);
    ASSERT_TRUE(gSecurityManager->SetCurrentToken(before, 1, /*skipIdentification=*/true));
    VSecurityToken* refused = Token(3);
    fServer.identification = kErrNotAllowed;
    EXPECT_FALSE(gSecurityManager->SetCurrentToken(refused, 1, false));
    EXPECT_EQ(fServer.Count(req_sendid2), 1);
    for (size_t i = 0; i < fProcesses.processes.size(); ++i)
        EXPECT_EQ(fProcesses.processes[i].token, before) << "process " << i + 1;
    fServer.identification = 0;
    EXPECT_TRUE(gSecurityManager->SetCurrentToken(refused, 1, false));
    for (size_t i = 0; i < fProcesses.processes.size(); ++i)
        EXPECT_EQ(fProcesses.processes[i].token, refused) << "process " << i + 1;
    before->Release();
    refused->Release();
}

TEST_F(SecurityRequestsTest, ServerAnswersAreKeptForTheirLifetime)
{
    fServer.answer = 0;
    EXPECT_TRUE(ServerMembershipAnswer(2));
    fServer.answer = kErrNotAllowed;
    struct Step {
        uint32_t ticks;
        bool answer;
        int32_t asked;
    };
    // Asked at 1000: younger than 360000 ticks the cached yes stands.
    for (const Step& s : {Step{1000 + 359999, true, 1}, Step{1000 + 360000, false, 2}}) {
        fProcesses.ticks = s.ticks;
        EXPECT_EQ(ServerMembershipAnswer(2), s.answer) << s.ticks;
        EXPECT_EQ(fServer.Count(req_OKPass), s.asked) << s.ticks;
    }
    EXPECT_FALSE(ServerMembershipAnswer(3));   // another group is asked on its own
    EXPECT_EQ(fServer.Count(req_OKPass), 3);
    EXPECT_FALSE(ServerPrivilegeAnswer(3));
    EXPECT_EQ(fServer.Count(req_OKPass), 4);
    fServer.answer = 0;
    // Another user's answer is never reused: user 4 is asked about, and
    // user 3's kept answer stands for user 3 only.
    EXPECT_TRUE(ServerPrivilegeAnswer(4));
    EXPECT_EQ(fServer.Count(req_OKPass), 5);
    EXPECT_TRUE(ServerPrivilegeAnswer(4));
    EXPECT_EQ(fServer.Count(req_OKPass), 5);
    fServer.answer = kErrNotAllowed;
    EXPECT_FALSE(ServerPrivilegeAnswer(3));    // asked again, never given user 4's yes
    EXPECT_EQ(fServer.Count(req_OKPass), 6);
    fServer.answer = 0;
    // Request 181 failing leaves an empty list.
    EXPECT_EQ(ExternalGroupListCount(), 0);
    GroupInfo info;
    EXPECT_EQ(ExternalGroupListEntry(1, &info), kErrNoReply);
    EXPECT_EQ(info.name[0], 0);
}

} // namespace
