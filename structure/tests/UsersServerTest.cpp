// The password system against the development server over loopback TCP:
// each test copies the users test structure (built by kqstructure from
// tests/data/users.structure) into a folder of its own, starts kqserver on
// it on a free port and connects through the built-in TCP component.
#include "structure/tests/SecurityTestSupport.h"

#include "structure/PasswordLogIn.h"
#include "structure/UserAccess.h"
#include "structure/VSecurityProvider.h"

#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "transport/Security.h"
#include "transport/TcpComponent.h"
#include "net/tests/KqServerProcess.h"
#include "net/tests/TlsTestSupport.h"

#include "protocol/PasswordScramble.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace UsersServerTest_local {

namespace {

using kqtest::KqServer;
using kqtest::ToPascal;

// What the log-in dialog is told to do, pass by pass, and what it saw.
struct DialogScript {
    // The answer to one showing of the dialog.
    struct Pass {
        std::string user;
        std::string password;
        bool accept = true;
    };
    std::vector<Pass> passes;
    // Index of the pass to play next. Set it back to 0 whenever passes is replaced, or the dialog
    // starts in the middle of the new script or cancels at once.
    size_t next = 0;
    int32_t beeps = 0;
    // The states as the dialog received them, copied before the script fills in its answer.
    std::vector<PasswordDialogState> seen;
};

// SetUp prepares the folder, the TCP component, the scripted dialog and the security manager, but
// starts no server: a test does that with Start or by hand. Much of what is set here belongs to
// the process and not to the object, so TearDown has to undo it for the next test.
class UsersServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fFolder.Path().empty());
        for (const char* name : {"Structure", "Structure.users"})
            std::filesystem::copy_file(std::string(KQ_USERS_FOLDER) + "/" + name, fFolder / name);
        RegisterRequestChannel();
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        // The component can be found only once the line above has loaded it.
        SetConnectionComponent(NetFindComponent(kNetKindTcp));
        // Much shorter than the 5 * 60 * 1000 that TearDown puts back, so a server that does not
        // answer fails the test soon.
        SetNetWaitLimit(20000);
        fProcesses.Install();
        SecurityDialogRoutines dialogs;
        // The lambda captures nothing and gets the script through the context pointer.
        dialogs.runPasswordDialogPass = [](PasswordDialogState* state, void* context) {
            auto* script = static_cast<DialogScript*>(context);
            script->seen.push_back(*state);
            // With no pass left the dialog cancels. This ends a log-in that would otherwise keep
            // asking: after one wrong password the second showing cancels, and LogIn reports
            // kErrLogInCancelled.
            if (script->next >= script->passes.size()) {
                state->cancelled = true;
                return;
            }
            const DialogScript::Pass& pass = script->passes[script->next++];
            if (state->form == "PassBootList") {
                // The form with a list takes a row and not a name. A user who is not listed leaves
                // -1, no selection.
                state->selected = -1;
                for (size_t i = 0; i < state->listNames.size(); ++i)
                    if (state->listNames[i] == pass.user)
                        state->selected = int32_t(i);
            } else if (state->nameEnterable) {
                // A name is typed only where the dialog allows it. Where it is fixed, the name
                // offered stays and the pass supplies just the password.
                state->userName = pass.user;
            }
            state->password = pass.password;
            state->accepted = pass.accept;
        };
        dialogs.beep = [](int32_t, void* context) { ++static_cast<DialogScript*>(context)->beeps; };
        // This points into the fixture, so the routines have to be taken out in TearDown before
        // the fixture is destroyed.
        dialogs.context = &fDialog;
        InstallSecurityDialogs(dialogs);
        // The scratch folder holds no password module, so the built-in log-in is used unless a
        // test names another folder.
        SetPasswordModuleFolders({fFolder.Path()});
        CreateSecurityManager();
    }
    void TearDown() override
    {
        // Tokens are released while the manager still exists, and the link is closed before the
        // components are unloaded, because Disconnect passes the component to NetFreeAddress.
        fProcesses.ReleaseTokens();
        DisposeSecurityManager();
        SetPasswordModuleFolders({});
        ResetSecurityDialogDelegate();
        Disconnect();
        // The record is kept outside the fixture, so it is set back to its initial state and the
        // next test does not see this link.
        MainConnectionRecord() = ConnectionRecord();
        UnloadNetworkComponents();
        SetNetWaitLimit(5 * 60 * 1000);
        SetDefaultUserNumber(0);
        // A test that never started a server has none to stop. For the others a clean exit is part
        // of the test.
        if (fServer) {
            EXPECT_EQ(fServer->Stop(), 0);
        }
    }

    // Starts the server on the copied folder and opens the database's side
    // of the log-in: the link, the provider and the tables.
    void Start(std::vector<std::string> options = {})
    {
        // The folder goes behind the options of the caller, so a test names just what is special
        // to it.
        options.insert(options.end(), {"--folder", fFolder.Path()});
        fServer = std::make_unique<KqServer>(options);
        // Port 0 means the server did not come up. A failing ASSERT leaves only this helper, not
        // the test that called it.
        ASSERT_NE(fServer->Port(), 0);
        Connect();
    }
    void Connect()
    {
        ASSERT_EQ(kqtest::ConnectToKqServer(fServer->Port(), &fAddress), 0);
        // The order is fixed: the provider needs the open link, and the user count below needs the
        // provider.
        ASSERT_EQ(gSecurityManager->CreateProvider(/*localMode=*/false), 0);
        // The test structure has six users in its first table. A change to that file has to be
        // matched here.
        ASSERT_EQ(CountUsers(0), 6);
    }
    void Disconnect()
    {
        // Makes a second call harmless, as when TearDown runs after a test that closed the link
        // itself.
        if (fAddress == nullptr)
            return;
        CloseServerConnection();
        // The session is closed before its address is freed, and then both the shared pointer and
        // fAddress are cleared so that neither keeps a freed address.
        NetFreeAddress(fAddress, ConnectionComponent());
        SetServerAddress(nullptr);
        fAddress = nullptr;
    }
    // A new session on the same server: a new link, a new manager.
    void Reconnect()
    {
        // The server process goes on running, so changed passwords and deleted users remain, while
        // the client starts again with no token and a new manager.
        fProcesses.ReleaseTokens();
        DisposeSecurityManager();
        Disconnect();
        MainConnectionRecord() = ConnectionRecord();
        CreateSecurityManager();
        Connect();
    }
    // Logs in through the dialog as the user with the password.
    int16_t LogInAs(const std::string& user, const std::string& password)
    {
        // There is one pass only, so a refused password leads to a second showing that cancels. A
        // failed log-in therefore shows as kErrLogInCancelled and not as a password error.
        fDialog.passes = {{user, password, true}};
        fDialog.next = 0;
        return LogIn(/*allowDefaultUser=*/false);
    }
    VSecurityToken* CurrentToken() { return fProcesses.processes[0].token; }

    ScratchFolder fFolder;
    kqtest::TestProcessTable fProcesses;
    DialogScript fDialog;
    std::unique_ptr<KqServer> fServer;
    void* fAddress = nullptr;
};

TEST_F(UsersServerTest, ServerChecksPasswords)
{
    // Every case comes from this machine's address: its failures must not
    // make the later cases wait.
    Start({"--login-free", "100"});
    struct Case {
        int16_t user;
        const char* password;
        bool accepted;
    };
    // The cases cover a difference in case alone, the password of another user, and none at all.
    // Users 99 and 0 are refused even with a password that is right for user 3 or 1.
    const Case kCases[] = {
        {3, "ann-secret", true}, {3, "ann-secreT", false}, {3, "bob-secret", false}, {3, "", false},
        {1, "design-pw", true}, {1, "admin-pw", false}, {-11, "guest-pw", true},
        {5, "", false}, {5, "anything", false},   // Carl has no password: he cannot log in
        {99, "ann-secret", false}, {0, "design-pw", false},
    };
    for (const Case& c : kCases) {
        // A new session for each case, so that one accepted before cannot influence the next.
        Reconnect();
        unsigned char clear[256], scrambled[256];
        ToPascal(c.password, clear);
        // The two checks take different forms of the password: TestUserPassword the scrambled one,
        // FindUserToken the clear one.
        ScramblePassword(clear, scrambled);
        EXPECT_EQ(TestUserPassword(c.user, scrambled), c.accepted) << c.user << " " << c.password;
        VSecurityToken* token = gSecurityManager->FindUserToken(c.user, clear, false);
        EXPECT_EQ(token != nullptr, c.accepted) << c.user << " " << c.password;
        // The token belongs to the caller, who must release it before Reconnect disposes of the
        // manager.
        if (token != nullptr)
            token->Release();
    }
}

TEST_F(UsersServerTest, TablesCarryNoPasswordMaterial)
{
    Start();
    for (int16_t user : {int16_t(1), int16_t(3), int16_t(-11)}) {
        const UserRecord* record = GetUserOrGroupRecord(user);
        ASSERT_NE(record, nullptr);
        // All 16 bytes are compared, the length byte included, so not even the length of a
        // password reaches the client.
        for (int32_t i = kUserPasswordOffset; i < kUserPasswordOffset + 16; ++i)
            EXPECT_EQ(record->bytes[i], 0) << user;
    }
    // The rest of the record does arrive: this value shows that the record was not simply left
    // blank.
    EXPECT_EQ(GetUserOrGroupRecord(3)->RecordValue(), 77);
    EXPECT_EQ(CountGroups(0), 5);
    EXPECT_EQ(CountGroups(1), 1);
    // Nor does a record read by its own user.
    ASSERT_EQ(LogInAs("Ann", "ann-secret"), 0);
    UserRecord record;
    ASSERT_EQ(ReadUserRecord(3, &record), 0);
    EXPECT_EQ(record.Password()[0], 0);
}

TEST_F(UsersServerTest, DialogLogInRetriesAWrongPassword)
{
    Start();
    fDialog.passes = {{"Ann", "wrong", true}, {"Ann", "ann-secret", true}};
    ASSERT_EQ(LogIn(false), 0);
    // One beep for the one wrong password; the accepted one makes none.
    EXPECT_EQ(fDialog.beeps, 1);
    ASSERT_NE(CurrentToken(), nullptr);
    EXPECT_EQ(CurrentToken()->UserNumber(), 3);
    ASSERT_FALSE(fDialog.seen.empty());
    EXPECT_EQ(fDialog.seen[0].form, "PassBootList");
    // One name more than the six users that Connect counted in the first table.
    EXPECT_EQ(fDialog.seen[0].listNames.size(), 7u);
    // Cancelling gives no token.
    fProcesses.ReleaseTokens();
    fDialog.passes = {{"Ann", "wrong", true}};
    fDialog.next = 0;
    EXPECT_EQ(LogIn(false), kErrLogInCancelled);
    EXPECT_EQ(CurrentToken(), nullptr);
}

TEST_F(UsersServerTest, ServerKnowsWhoLoggedIn)
{
    Start();
    UserRecord record;
    // Nobody logged in on the link yet.
    EXPECT_EQ(ReadUserRecord(3, &record), kErrNotAllowed);
    ASSERT_EQ(LogInAs("Ann", "ann-secret"), 0);
    struct Case {
        int16_t user;
        int16_t error;
    };
    // Ann is user 3: her own record is open to her, while another user's and the designer's are
    // refused.
    for (const Case& c : {Case{3, 0}, Case{4, kErrNotAllowed}, Case{1, kErrNotAllowed}})
        EXPECT_EQ(ReadUserRecord(c.user, &record), c.error) << c.user;
    // Only the designer and the administrator write groups.
    EXPECT_EQ(SendGroupTables(), kErrNotAllowed);
    Reconnect();
    ASSERT_EQ(LogInAs("Administrator", "admin-pw"), 0);
    // With full rights the answer for 42 is that there is no such user, so the refusals above come
    // from rights and not from missing records.
    for (const Case& c : {Case{3, 0}, Case{4, 0}, Case{1, 0}, Case{42, kErrNoSuchUser}})
        EXPECT_EQ(ReadUserRecord(c.user, &record), c.error) << c.user;
    EXPECT_EQ(SendGroupTables(), 0);
}

TEST_F(UsersServerTest, MembershipOfTheLoggedInUser)
{
    Start();
    ASSERT_EQ(LogInAs("Bob", "bob-secret"), 0);
    struct Case {
        int16_t group;
        bool member;
    };
    // Of the groups 1 to 5 tried here Bob belongs to 2 alone. 0 and -1 hold for him as well, and 6
    // lies past the five groups of the first table.
    const Case kCases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {5, false}, {-1, true}, {6, false}};
    for (const Case& c : kCases) {
        // A null token stands for the logged-in user, so this must agree with the question asked
        // for process 1 below.
        EXPECT_EQ(IsUserInGroup(c.group, nullptr), c.member) << c.group;
        EXPECT_EQ(IsProcessUserInGroup(c.group, 1), c.member) << c.group;
    }
    EXPECT_FALSE(gSecurityManager->IsPrivilegedUser());
    EXPECT_FALSE(gSecurityManager->IsDesigner());
}

TEST_F(UsersServerTest, ChangedPasswordReplacesTheOldOne)
{
    Start();
    ASSERT_EQ(LogInAs("Ann", "ann-secret"), 0);
    unsigned char fresh[256];
    ToPascal("new-ann-pw", fresh);
    ASSERT_EQ(CurrentToken()->ChangePassword(fresh), 0);
    unsigned char tooLong[256];
    ToPascal("sixteen-letters!", tooLong);
    // Neither this 16 character password nor the empty one may be stored. The log-in with
    // "new-ann-pw" further down shows that both refusals left the password in place.
    EXPECT_NE(CurrentToken()->ChangePassword(tooLong), 0);
    unsigned char empty[1] = {0};
    EXPECT_NE(CurrentToken()->ChangePassword(empty), 0);
    Reconnect();
    EXPECT_EQ(LogInAs("Ann", "ann-secret"), kErrLogInCancelled);
    EXPECT_EQ(LogInAs("Ann", "new-ann-pw"), 0);
    // The server keeps it across a restart, as a hash only.
    Disconnect();
    EXPECT_EQ(fServer->Stop(), 0);
    // The old process is gone before a new one opens the same folder, so the password can come
    // only from what was stored there.
    fServer.reset();
    Start();
    EXPECT_EQ(LogInAs("Ann", "new-ann-pw"), 0);
}

TEST_F(UsersServerTest, AUserStoresOnlyItsWindowRectangleInItsOwnRecord)
{
    Start();
    ASSERT_EQ(LogInAs("Ann", "ann-secret"), 0);
    const int16_t ann = CurrentToken()->UserNumber();
    UserRecord record;
    ASSERT_EQ(ReadUserRecord(ann, &record), 0);
    const UserRecord before = record;
    // The rectangles (top, left, bottom, right: the window's, then the
    // table list's) and, not hers to change, her start-up method.
    const int16_t rect[8] = {40, 10, 300, 420, 90, 700, 270, 840};
    std::memcpy(record.bytes + kUserWindowRectOffset, rect, sizeof rect);
    // The escape \005 is the length byte, followed by the five letters, hence 6 bytes.
    std::memcpy(record.bytes + kUserStartupOffset, "\005Other", 6);
    // The call succeeds although the record also carries a change that is not allowed. The server
    // takes the rectangles and drops the rest without an error, so a result of 0 does not prove
    // that everything was stored.
    ASSERT_EQ(SendRecordWithWord(ann, record), 0);
    UserRecord after;
    ASSERT_EQ(ReadUserRecord(ann, &after), 0);
    EXPECT_EQ(std::memcmp(after.bytes + kUserWindowRectOffset, rect, sizeof rect), 0);
    // Compares all bytes from the start-up method up to the rectangles with the copy taken before
    // the change.
    EXPECT_EQ(std::memcmp(after.bytes + kUserStartupOffset, before.bytes + kUserStartupOffset,
                  kUserWindowRectOffset - kUserStartupOffset),
        0)
        << "the rest of the record stays as the server has it";
}

TEST_F(UsersServerTest, DeletingUsersNeedsRights)
{
    Start();
    ASSERT_EQ(LogInAs("Ann", "ann-secret"), 0);
    EXPECT_EQ(gSecurityManager->DeleteUser(6), kErrNotAllowed);
    // The server refuses it too, whatever the client decides.
    UserRecord dora = *GetUserOrGroupRecord(6);
    dora.SetStatus(kUserStatusDeleted);
    // Sends the record directly, without the check that DeleteUser makes first.
    EXPECT_EQ(SendRecordWithWord(6, dora), kErrNotAllowed);
    // The administrator deletes no user of the first table, the designer
    // least of all.
    Reconnect();
    ASSERT_EQ(LogInAs("Administrator", "admin-pw"), 0);
    EXPECT_EQ(gSecurityManager->DeleteUser(1), kErrNotAllowed);
    EXPECT_EQ(gSecurityManager->DeleteUser(6), kErrNotAllowed);
    UserRecord designer = *GetUserOrGroupRecord(1);
    designer.SetStatus(kUserStatusDeleted);
    EXPECT_EQ(SendRecordWithWord(1, designer), kErrNotAllowed);
    EXPECT_EQ(SendRecordWithWord(6, dora), kErrNotAllowed);
    Reconnect();
    ASSERT_EQ(LogInAs("Designer", "design-pw"), 0);
    EXPECT_EQ(gSecurityManager->DeleteUser(42), kErrNoSuchUser);
    EXPECT_EQ(gSecurityManager->DeleteUser(6), 0);
    // Reads the tables again, so that the deletion is seen as the server has it.
    RefreshUserTables(/*force=*/true);
    EXPECT_TRUE(IsUserOrGroupDeleted(6));
    Reconnect();
    // The deletion outlasts the session: even her right password no longer logs Dora in.
    EXPECT_EQ(LogInAs("Dora", "dora-pw"), kErrLogInCancelled);
}

TEST_F(UsersServerTest, NoAnswerToTheDialogQuestionLogsNobodyIn)
{
    Start({"--fail-request", "72"});
    // The refusal comes before any dialog: none was shown, and no token was made.
    EXPECT_EQ(LogInToDatabase(), kErrIdentificationRefused);
    EXPECT_EQ(CurrentToken(), nullptr);
    EXPECT_TRUE(fDialog.seen.empty());
    // User 1 is the designer, so a failed question must not end with the designer's rights.
    EXPECT_NE(gSecurityManager->CurrentUserNumber(), 1);
}

TEST_F(UsersServerTest, DefaultUserIsNotLoggedInSilently)
{
    Start();
    struct Case {
        int32_t defaultUser;
        bool shift;
        const char* name;      // the name the dialog shows
        bool enterable;
    };
    const Case kCases[] = {
        {5, false, "Carl", false},       // no password
        {1, false, "Designer", false},   // a password: the dialog asks it
        {1, true, "", true},             // Shift held: the plain dialog
        {42, false, "", true},           // no such user: the plain dialog
    };
    for (const Case& c : kCases) {
        // The setting is held as raw bytes, four for the 32 bit user number.
        fProcesses.defaultUser.resize(4);
        std::memcpy(fProcesses.defaultUser.data(), &c.defaultUser, 4);
        fProcesses.shift = c.shift;
        // With no passes the dialog is shown once and cancels. That gives one recorded state a
        // case and proves that a default user alone never yields a token.
        fDialog.passes.clear();
        fDialog.next = 0;
        fDialog.seen.clear();
        EXPECT_EQ(LogInToDatabase(), kErrLogInCancelled) << c.defaultUser;
        EXPECT_EQ(CurrentToken(), nullptr) << c.defaultUser;
        ASSERT_EQ(fDialog.seen.size(), 1u) << c.defaultUser;
        EXPECT_EQ(fDialog.seen[0].userName, c.name) << c.defaultUser;
        EXPECT_EQ(fDialog.seen[0].nameEnterable, c.enterable) << c.defaultUser;
    }
    // Typing the default user's password logs it in.
    fProcesses.shift = false;
    int32_t designer = 1;
    std::memcpy(fProcesses.defaultUser.data(), &designer, 4);
    // The user is left empty because the dialog offers "Designer" as a fixed name, which the
    // script does not overwrite.
    fDialog.passes = {{"", "design-pw", true}};
    fDialog.next = 0;
    EXPECT_EQ(LogInToDatabase(), 0);
    ASSERT_NE(CurrentToken(), nullptr);
    EXPECT_TRUE(CurrentToken()->IsDesigner());
}

TEST_F(UsersServerTest, PresetNameAndPasswordLogInWithoutTheDialog)
{
    Start();
    unsigned char name[256], clear[256], scrambled[256];
    ToPascal("Guest", name);
    ToPascal("guest-pw", clear);
    ScramblePassword(clear, scrambled);
    // The preset password is handed over scrambled, not clear.
    SetLogInPresets(name, scrambled);
    ASSERT_EQ(LogIn(true), 0);
    EXPECT_TRUE(fDialog.seen.empty());
    EXPECT_EQ(CurrentToken()->UserNumber(), -11);
    // A wrong preset password leaves the name in the dialog.
    fProcesses.ReleaseTokens();
    ToPascal("not-it", clear);
    ScramblePassword(clear, scrambled);
    SetLogInPresets(name, scrambled);
    // The script is empty, so the dialog that follows the failed preset is cancelled and leaves
    // one state to look at.
    EXPECT_EQ(LogIn(true), kErrLogInCancelled);
    ASSERT_EQ(fDialog.seen.size(), 1u);
    EXPECT_EQ(fDialog.seen[0].form, "PassBootNoList");
    EXPECT_EQ(fDialog.seen[0].userName, "Guest");
}

TEST_F(UsersServerTest, IdentificationWithAWrongPasswordIsRefused)
{
    Start();
    // The request is laid out by hand: the name at byte 32 and the scrambled password at byte 64,
    // both with a length byte in front.
    std::vector<uint8_t> payload(130, 0);
    unsigned char name[256], clear[256], scrambled[256];
    ToPascal("Administrator", name);
    std::memcpy(payload.data() + 32, name, size_t(name[0]) + 1);
    struct Case {
        const char* password;
        int16_t identity;   // the answer to the identity request
        int16_t read;       // then reading the designer's record
    };
    // The order matters, since all cases share one link: the last one logs the administrator in,
    // and a case after it would no longer start with nobody logged in.
    const Case kCases[] = {
        {"", 0, kErrNotAllowed},   // identifies the link only: nobody logged in
        {"wrong", kErrIdentificationRefused, kErrNotAllowed},
        {"admin-pw", 0, 0},
    };
    for (const Case& c : kCases) {
        ToPascal(c.password, clear);
        ScramblePassword(clear, scrambled);
        // Clears the whole password field first, so that nothing of a longer password from the
        // case before stays behind a shorter one.
        std::memset(payload.data() + 64, 0, 32);
        std::memcpy(payload.data() + 64, scrambled, size_t(scrambled[0]) + 1);
        std::vector<uint8_t> reply;
        bool hasBody = false;
        // Goes straight to the server, past the dialog and the client's own checks.
        EXPECT_EQ(SendSecurityRequest(req_sendid2, OpaqueRequest{payload}, &reply, &hasBody), c.identity) << c.password;
        UserRecord record;
        EXPECT_EQ(ReadUserRecord(1, &record), c.read) << c.password;
    }
}

TEST_F(UsersServerTest, ServerQuestionsAnswerForTheLoggedInUserOnly)
{
    Start();
    auto ask = [](int16_t code, int16_t number) {
        std::vector<uint8_t> payload;
        // The number is written in the byte order of the server, which may differ from that of
        // this machine.
        AppendS16(number, ServerOrderDiffers(), &payload);
        std::vector<uint8_t> reply;
        bool hasBody = false;
        return SendSecurityRequest(code, OpaqueRequest{payload}, &reply, &hasBody);
    };
    // Before a log-in all three questions are refused.
    EXPECT_NE(ask(req_OKPass, 1), 0);
    EXPECT_NE(ask(req_GetListOfGroupsAndUsers, 0), 0);
    EXPECT_NE(ask(req_ValidateIdentInfo, 0), 0);
    ASSERT_EQ(LogInAs("Ann", "ann-secret"), 0);
    EXPECT_EQ(ask(req_OKPass, 1), 0);
    EXPECT_NE(ask(req_OKPass, 3), 0);
    std::vector<uint8_t> reply;
    bool hasBody = false;
    ASSERT_EQ(SendSecurityRequest(req_GetListOfGroupsAndUsers, EmptyRequest{}, &reply, &hasBody), 0);
    std::vector<GroupInfo> list;
    ASSERT_EQ(ReadExternalGroupList(reply.data(), int32_t(reply.size()), ServerOrderDiffers(), &list), 0);
    // The five groups of the first table and the one of the second. The test stops here if the
    // count is wrong, since entry 5 is read next.
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(PascalToText(list[5].name), "Visitors");
    EXPECT_EQ(list[5].number, -1);
}

TEST_F(UsersServerTest, LogInTravelsInsideTheTlsLink)
{
    ASSERT_TRUE(MakeCertificate(fFolder / "server-"));
    ASSERT_TRUE(LoadSecurityLibrary());
    // The certificate was made for this test, so the client is told to trust that very file.
    SetTrustStorePath((fFolder / "server-cert.pem").c_str());
    fServer = std::make_unique<KqServer>(std::vector<std::string>{"--folder", fFolder.Path(), "--cert",
        fFolder / "server-cert.pem", "--key", fFolder / "server-key.pem"});
    ASSERT_NE(fServer->Port(), 0);
    std::string text = "^127.0.0.1:" + std::to_string(fServer->Port());
    unsigned char pascal[64];
    ToPascal(text, pascal);
    // The address goes into the fixture's member, so Disconnect can free it here or in TearDown.
    ASSERT_EQ(OpenServerSession(pascal, &fAddress, ConnectionComponent()), 0);
    SetServerAddress(fAddress);
    ConnectToServer(fAddress);
    ASSERT_EQ(GetClientError(), 0);
    ASSERT_EQ(gSecurityManager->CreateProvider(false), 0);
    EXPECT_EQ(LogInAs("Ann", "ann-secret"), 0);
    EXPECT_EQ(LogInAs("Ann", "bad"), kErrLogInCancelled);
    // The link has to be closed before the security library it runs on is unloaded. TearDown then
    // finds no address and skips this step.
    Disconnect();
    SetTrustStorePath(nullptr);
    UnloadSecurityLibrary();
}

TEST_F(UsersServerTest, ModuleIsLoadedOnlyFromSafeFolders)
{
    // A module file in a folder others may write is refused, and the
    // structure that requires one does not open.
    std::string unsafe = fFolder / "unsafe";
    std::filesystem::create_directory(unsafe);
    std::filesystem::permissions(unsafe, std::filesystem::perms::all);
    // The file has the module's name but the content of a structure. Together with the word
    // "writable" in the refusal, this shows that access rights decided and not the content.
    std::filesystem::copy_file(std::string(KQ_USERS_FOLDER) + "/Structure", unsafe + "/" + kPasswordModuleFileName);
    // The file itself is open to its owner alone, which leaves the rights of the folder as the
    // reason for the refusal.
    std::filesystem::permissions(unsafe + "/" + kPasswordModuleFileName,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    SetPasswordModuleFolders({unsafe});
    // Two bytes hold the code of the required module: 0 means none is required, and 7 that one is.
    std::vector<uint8_t> required = {0, 0};
    int16_t code = 7;
    std::memcpy(required.data(), &code, 2);
    SecuritySettingsRoutines settings;
    // Supplies the one resource this test is about and reports any other as missing.
    settings.structureResource = [](uint32_t type, int16_t id, std::vector<uint8_t>* data, void* context) {
        if (type != FourCC("PWxx") || id != 0)
            return false;
        *data = *static_cast<std::vector<uint8_t>*>(context);
        return true;
    };
    // The routine reads the local vector through this pointer, so new bytes in it count at the
    // next load without another install. It must not be called after the test has returned.
    settings.context = &required;
    InstallSecuritySettings(settings);
    EXPECT_EQ(LoadPasswordModule(false), kErrPasswordModule);
    EXPECT_FALSE(IsPasswordModuleActive());
    EXPECT_NE(PasswordModuleRefusal().find("writable"), std::string::npos) << PasswordModuleRefusal();
    // Not required and not there: the built-in log-in.
    SetPasswordModuleFolders({fFolder.Path()});
    required = {0, 0};
    EXPECT_EQ(LoadPasswordModule(false), 0);
    EXPECT_FALSE(IsPasswordModuleActive());
    // Required and missing.
    std::memcpy(required.data(), &code, 2);
    EXPECT_EQ(LoadPasswordModule(false), kErrPasswordModule);
    UnloadPasswordModule();
    fProcesses.Install();
}

} // namespace

namespace {

TEST(PassMainBlockTest, LayoutIsTheInterfacesOwn)
{
    // The block is found by offset on the module's side, so moving a field breaks modules already
    // built. With output at 16, input at 24 and a size of 32, eight bytes are left for each of the
    // last two.
    EXPECT_EQ(offsetof(PassMainBlock, selector), 0u);
    EXPECT_EQ(offsetof(PassMainBlock, outputLength), 2u);
    EXPECT_EQ(offsetof(PassMainBlock, inputLength), 4u);
    EXPECT_EQ(offsetof(PassMainBlock, moduleCode), 8u);
    EXPECT_EQ(offsetof(PassMainBlock, output), 16u);
    EXPECT_EQ(offsetof(PassMainBlock, input), 24u);
    EXPECT_EQ(sizeof(PassMainBlock), 32u);
}

TEST_F(UsersServerTest, AcceptedModuleLogsInThroughTheServerOnly)
{
    SetPasswordModuleFolders({KQ_TEST_PASSWORD_MODULE_FOLDER});
    std::vector<uint8_t> required(2);
    SecuritySettingsRoutines settings;
    settings.structureResource = [](uint32_t type, int16_t id, std::vector<uint8_t>* data, void* context) {
        if (type != FourCC("PWxx") || id != 0)
            return false;
        *data = *static_cast<std::vector<uint8_t>*>(context);
        return true;
    };
    settings.context = &required;
    InstallSecuritySettings(settings);
    struct Case {
        int16_t code;
        int16_t result;
        bool active;
    };
    // A module that is present becomes active with code 0, where none is required, and with code
    // 7. Code 8 refuses it and leaves no module active.
    for (const Case& c : {Case{0, 0, true}, Case{7, 0, true}, Case{8, kErrPasswordModule, false}}) {
        std::memcpy(required.data(), &c.code, 2);
        EXPECT_EQ(LoadPasswordModule(false), c.result) << c.code << " " << PasswordModuleRefusal();
        EXPECT_EQ(IsPasswordModuleActive(), c.active) << c.code;
        // Unloads after each case, so that the next load starts from nothing.
        UnloadPasswordModule();
    }
    // The server of the tests validates no module's data: nobody logs in,
    // and the group questions it answers say no.
    int16_t seven = 7;
    // The code has to be in place before the provider is made: the loop left no module loaded, and
    // by the check below one is active again.
    std::memcpy(required.data(), &seven, 2);
    fServer = std::make_unique<KqServer>(std::vector<std::string>{"--folder", fFolder.Path()});
    ASSERT_EQ(kqtest::ConnectToKqServer(fServer->Port(), &fAddress), 0);
    ASSERT_EQ(gSecurityManager->CreateProvider(false), 0);
    ASSERT_TRUE(IsPasswordModuleActive());
    EXPECT_NE(LogIn(true), 0);
    EXPECT_EQ(CurrentToken(), nullptr);
    // With a module active, the failed log-in does not fall back to the built-in dialog.
    EXPECT_TRUE(fDialog.seen.empty());
    // Makes a token for user 3 without a password, since nobody can log in here. It serves to ask
    // the group questions: group 0 still holds, group 1 does not.
    VSecurityToken* token = gSecurityManager->FindVerifiedUserToken(3);
    ASSERT_NE(token, nullptr);
    EXPECT_TRUE(IsUserInGroup(0, token));
    EXPECT_FALSE(IsUserInGroup(1, token));
    EXPECT_FALSE(token->IsDesigner());
    // The token is given back before Reset, which also unloads the module.
    token->Release();
    gSecurityManager->Reset();
    EXPECT_FALSE(IsPasswordModuleActive());
    fProcesses.Install();
}

} // namespace

} // namespace UsersServerTest_local
