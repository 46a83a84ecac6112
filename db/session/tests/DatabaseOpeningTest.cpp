// Opening the sample application on the built kqserver over loopback TCP:
// each test serves a copy of the tests' built order book (the sample with
// the checks, app/kqclient/tests/data/sample-checks.structure:
// Customers, Cities, Orders and Salaries, whose readers are the group
// Managers; users Alice of Managers and Bob of Clerks, each with a start-up
// method; the methods "On Startup", "Welcome Alice", "Welcome Bob",
// "Count cities", "WiringCheck" and "On Exit"), changed first where a test
// needs another structure.
#include "db/session/DatabaseListing.h"
#include "db/session/DatabaseOpening.h"
#include "db/session/DatabaseSessionDelegate.h"
#include "db/session/MenuBarLibraryLock.h"
#include "db/session/StructureChecks.h"
#include "db/session/StartupMethods.h"

#include "server/ServerResourceStore.h"

#include "structure/MethodCode.h"
#include "structure/PasswordLogIn.h"
#include "structure/SecurityHooks.h"
#include "structure/tests/SecurityFakes.h"
#include "structure/UserAccess.h"
#include "structure/UserTables.h"
#include "structure/VSecurityManager.h"
#include "structure/VSecurityToken.h"
#include "structure/OpenStructure.h"

#include "net/ClientFolders.h"
#include "net/ConnectionSequence.h"
#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "net/tests/KqServerProcess.h"

#include "protocol/PasswordScramble.h"
#include "protocol/RequestFrames.h"
#include "protocol/StructureFormat.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/CustomisationBlock.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kDirectory = FourCC("PRKQ");
constexpr int16_t kSelectAllRequest = 17;
constexpr int16_t kSwapShort = 39;
constexpr int16_t kSwapLong = 66;
constexpr int16_t kSalaries = 4;

// One method handed to the delegate's RunCode. count is the value LoadMethodCode wrote, which the
// first test expects below 0 for a structured method.
struct Run {
    int16_t methodId;
    std::string name;
    int16_t count;
};

// What the opening and the start-up told the layers above.
struct Seen {
    std::vector<std::pair<int16_t, int16_t>> alerts;          // (list, item)
    std::vector<std::pair<int16_t, int16_t>> runtimeErrors;   // (item, code)
    std::vector<Run> runs;
    std::vector<std::string> passwords;   // one a dialog pass
    size_t nextPassword = 0;
    std::string user;
    int32_t refused = 0;
    int32_t opened = 0;
    int32_t closed = 0;
};
// Points at the running test's fSeen from SetUp until late in TearDown. The callbacks use it
// without a null check, so the session has to be closed before it is cleared.
Seen* sSeen = nullptr;

// Turns a Pascal string into a std::string; byte 0 gives the length, so no ending zero is needed.
std::string Text(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

// What the session tells the layers above, kept for the test to read.
class Recorder final : public NullDatabaseSessionDelegate {
public:
    void Alert(int16_t list, int16_t item) override { sSeen->alerts.emplace_back(list, item); }
    void RuntimeError(int16_t item, int16_t code) override { sSeen->runtimeErrors.emplace_back(item, code); }
    void DatabaseOpened() override { ++sSeen->opened; }
    void DatabaseClosed() override { ++sSeen->closed; }
    // Records the call instead of running the code. The handle is not kept, because
    // RunStartupMethod disposes of it soon after this returns.
    void RunCode(Handle, int16_t count, int16_t methodId, const unsigned char* name) override
    {
        sSeen->runs.push_back({methodId, Text(name), count});
    }
};
Recorder sRecorder;

// One served folder, one server process and one client session for a test. SetUp prepares the
// client, Prepare may change the structure, Start launches the server and connects, and Open logs
// in; Prepare has to come before Start, since the server reads the file then. Tests that need
// several structures call TearDown and SetUp themselves between the cases.
class DatabaseOpeningTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array.
        char pattern[] = "/tmp/kq-open-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        // The server gets its own copy of the files, so a test that changes or writes resources
        // leaves the built order book alone.
        fs::create_directories(fFolder + "/served/files");
        fs::create_directories(fFolder + "/data");
        for (const char* name : {"Structure", "Structure.users", "files/structure.res"})
            fs::copy_file(std::string(KQ_CHECKS_FOLDER) + "/" + name, fFolder + "/served/" + name);
        // The client's caches go into the test's own folder.
        setenv("XDG_DATA_HOME", (fFolder + "/data").c_str(), 1);
        SetClientProgramFolder(nullptr);

        fSeen = Seen();
        sSeen = &fSeen;
        CreatePseudoResManager();
        fResources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_NE(fResources, -1);
        RegisterRequestChannel();
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        SetConnectionComponent(NetFindComponent(kNetKindTcp));
        // A shorter wait than the 300000 TearDown sets back, so a server that does not answer
        // fails the test sooner.
        SetNetWaitLimit(20000);
        RegisterDatabaseOpening();

        SecurityDialogRoutines dialogs;
        // Takes the place of the password dialog: one call is one try. When the passwords run out
        // it cancels, so a log-in that keeps asking still comes to an end.
        dialogs.runPasswordDialogPass = [](PasswordDialogState* state, void*) {
            if (sSeen->nextPassword >= sSeen->passwords.size()) {
                state->cancelled = true;
                return;
            }
            // A name that is not in the dialog's list leaves -1 selected; the typed name is filled
            // in either way.
            state->selected = -1;
            for (size_t i = 0; i < state->listNames.size(); ++i)
                if (state->listNames[i] == sSeen->user)
                    state->selected = int32_t(i);
            state->userName = sSeen->user;
            // The index moves on with each pass, so the second try gets the second password of the
            // list given to Open.
            state->password = sSeen->passwords[sSeen->nextPassword++];
            state->accepted = true;
        };
        dialogs.beep = [](int32_t, void*) { ++sSeen->refused; };
        InstallSecurityDialogs(dialogs);

        SetDatabaseSessionDelegate(sRecorder);
    }

    void TearDown() override
    {
        // Closed first, while the delegate and sSeen are still in place: DatabaseClosed counts
        // into sSeen.
        CloseStructureAndLogin();
        DisposeSecurityManager();
        if (fAddress != nullptr)
            NetFreeAddress(fAddress, ConnectionComponent());
        SetServerAddress(nullptr);
        // The main record is global; a default one keeps this test's link out of the next.
        MainConnectionRecord() = ConnectionRecord();
        UnloadNetworkComponents();
        SetNetWaitLimit(5 * 60 * 1000);
        ResetDatabaseSessionDelegate();
        ResetSecurityDialogDelegate();
        ResetSecuritySettingsDelegate();
        SetDefaultUserNumber(0);
        // Stopped after the client has closed its link. An answer other than 0 fails the test and
        // prints the server's log.
        if (fServer) {
            EXPECT_EQ(fServer->Stop(), 0) << fServer->Log();
            fServer.reset();
        }
        // The fixture object is used again when a test calls TearDown and SetUp between its cases,
        // so no old address may remain.
        fAddress = nullptr;
        if (fResources != -1)
            TbCloseResFile(fResources);
        fResources = -1;
        DisposePseudoResManager();
        sSeen = nullptr;
        unsetenv("XDG_DATA_HOME");
        SetClientProgramFolder(nullptr);
        std::error_code error;
        fs::remove_all(fFolder, error);
    }

    // Changes the served structure file before the server reads it.
    void Prepare(const std::function<void(ServerResourceStore&, int32_t)>& change)
    {
        // Edits the structure with the server's own store class. Flush writes the changes to the
        // file, so they are there when Start launches the server. An ASSERT that fails inside
        // change returns from that lambda alone, and the flush still follows.
        ServerResourceStore store;
        int32_t ref = 0;
        ASSERT_EQ(store.AddFile((fFolder + "/served/Structure").c_str(), FourCC("BAS5"), &ref), 0);
        change(store, ref);
        ASSERT_EQ(store.Flush(), 0);
    }

    // Serves the folder and connects the main process.
    void Start()
    {
        // Port 0 means the server did not come up. ConnectToKqServer fills fAddress, which Open
        // and TearDown use afterwards.
        fServer = std::make_unique<kqtest::KqServer>(std::vector<std::string>{"--folder", fFolder + "/served",
            "--files", fFolder + "/served/files", "--files-base", "Sample"});
        ASSERT_NE(fServer->Port(), 0);
        ASSERT_EQ(kqtest::ConnectToKqServer(fServer->Port(), &fAddress), 0);
    }

    // Opens as the user, with one password a try of the log-in dialog.
    int16_t Open(const std::string& user, std::vector<std::string> passwords)
    {
        fSeen.user = user;
        fSeen.passwords = std::move(passwords);
        fSeen.nextPassword = 0;
        ServerRecord record;
        const std::string address = "127.0.0.1:" + std::to_string(fServer->Port());
        // With a five-digit port the text has 15 characters, so byte 0 of the Pascal string is 15.
        record.address[0] = uint8_t(address.size());
        std::memcpy(record.address + 1, address.data(), address.size());
        record.kind = kNetKindTcp;
        record.addressRecord = fAddress;
        return OpenServerDatabase(record);
    }

    // A structure resource of the open database, as the client reads it.
    bool Resource(uint32_t type, int16_t id, std::vector<uint8_t>* data)
    {
        CPseudoResFile* file = PseudoStructureFile();
        if (file == nullptr)
            return false;
        VPseudoStructureSource source(*file);
        return source.GetResource(type, id, data) == 0;
    }

    // Request 17 (all records of the table) as the server answers it.
    int16_t SelectAllOnServer(int16_t table)
    {
        // The table number travels as two bytes. The reply is released when the guard goes; the
        // tests want just the error, which the channel keeps for GetClientError.
        OwnedHandle reply(sendxrequest(kSelectAllRequest, &table, 2, kSwapShort, kSwapLong));
        return GetClientError();
    }

    int16_t LoggedUser()
    {
        // 0 stands for nobody logged in, as the test of refused passwords expects.
        VSecurityToken* token = CurrentSecurityToken();
        return token != nullptr ? token->UserNumber() : int16_t(0);
    }

    std::string fFolder;
    Seen fSeen;
    int16_t fResources = -1;
    std::unique_ptr<kqtest::KqServer> fServer;
    void* fAddress = nullptr;
};

TEST_F(DatabaseOpeningTest, EachSampleUserOpensTheDatabaseAndRunsTheStartUpMethods)
{
    Start();
    // number is the user's number in the token and mode is the answer of RunStartupMethods; ran
    // lists the methods in the order they must run, the structure's first.
    struct Case {
        const char* user;
        const char* password;
        int16_t number;
        int16_t mode;
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {"Alice", "alice-pw", 3, kStartupUserMethodNamed, {"On Startup", "Welcome Alice"}},
        {"Bob", "bob-pw", 4, kStartupUserMethodNamed, {"On Startup", "Welcome Bob"}},
        // The designer's record names no start-up method.
        {"Designer", "design-pw", 1, kStartupDone, {"On Startup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // Start connected the first pass; the end of each pass frees the address, so the next one
        // connects anew to the same server.
        if (fAddress == nullptr) {
            ASSERT_EQ(kqtest::ConnectToKqServer(fServer->Port(), &fAddress), 0);
        }
        // The runs alone are cleared: opened and closed add up over the three users, and an alert
        // from an early pass must still show at the end.
        fSeen.runs.clear();
        ASSERT_EQ(Open(c.user, {c.password}), 0);
        EXPECT_TRUE(IsDatabaseOpen());
        EXPECT_EQ(LoggedUser(), c.number);
        EXPECT_EQ(OpenDatabaseName(), "Sample");
        ASSERT_NE(OpenStructure(), nullptr);
        EXPECT_EQ(OpenStructure()->CountTables(), 4);
        ASSERT_EQ(OpenDatabaseMethods().size(), 140u);
        EXPECT_EQ(Text(OpenDatabaseMethods()[0].name), "On Startup");
        // The sample's menu bars 1 to 4 ('BAKQ' 1 to 4).
        EXPECT_EQ(OpenDatabaseMenuBars(), (std::vector<int16_t>{1, 2, 3, 4}));

        // Alice's and Bob's records name a method, which gives kStartupUserMethodNamed; the
        // designer's empty name finds no id, so one method runs and the answer is kStartupDone.
        EXPECT_EQ(RunStartupMethods(), c.mode);
        ASSERT_EQ(fSeen.runs.size(), c.ran.size());
        for (size_t i = 0; i < c.ran.size(); ++i) {
            EXPECT_EQ(fSeen.runs[i].name, c.ran[i]);
            // FindDatabaseMethodId takes a Pascal string, so the length is put in front: "Welcome
            // Bob" becomes a byte 11 and the 11 characters.
            EXPECT_EQ(fSeen.runs[i].methodId, FindDatabaseMethodId(reinterpret_cast<const unsigned char*>(
                (std::string(1, char(c.ran[i].size())) + c.ran[i]).c_str())));
            EXPECT_LT(fSeen.runs[i].count, 0) << "a structured method's lines";
        }
        EXPECT_FALSE(StartupMethodRunning());

        // Closing has to clear structure, token and link, or the next user's log-in would start
        // from this one's.
        CloseStructureAndLogin();
        EXPECT_FALSE(IsDatabaseOpen());
        EXPECT_EQ(OpenStructure(), nullptr);
        EXPECT_EQ(CurrentSecurityToken(), nullptr);
        EXPECT_EQ(MainConnectionRecord().link, nullptr) << "closing closes the link";
        NetFreeAddress(fAddress, ConnectionComponent());
        fAddress = nullptr;
    }
    EXPECT_EQ(fSeen.opened, 3);
    EXPECT_EQ(fSeen.closed, 3);
    EXPECT_TRUE(fSeen.alerts.empty());
    EXPECT_TRUE(fSeen.runtimeErrors.empty());
}

TEST_F(DatabaseOpeningTest, AWrongPasswordIsRefusedThreeTimesAndNothingOpens)
{
    Start();
    // One password is plainly wrong, one differs from Bob's in the case of a single letter, and
    // one belongs to Alice; each must be refused.
    EXPECT_EQ(Open("Bob", {"wrong", "Bob-pw", "alice-pw"}), kOpeningRefused);
    EXPECT_EQ(fSeen.refused, 3);
    EXPECT_FALSE(IsDatabaseOpen());
    EXPECT_EQ(OpenStructure(), nullptr);
    EXPECT_EQ(LoggedUser(), 0);
    EXPECT_TRUE(DescribeOpenDatabase(false).empty());
    EXPECT_EQ(fSeen.opened, 0);
}

TEST_F(DatabaseOpeningTest, TheServerRefusesATableToAUserOutsideItsGroup)
{
    Start();
    // A link that has not logged in gets no table at all.
    EXPECT_EQ(SelectAllOnServer(kSalaries), kErrNotAllowed);
    EXPECT_EQ(SelectAllOnServer(1), kErrNotAllowed);
    ASSERT_EQ(Open("Bob", {"bob-pw"}), 0);
    // The request goes straight to the server: no client-side check stands
    // in front of it.
    EXPECT_EQ(SelectAllOnServer(kSalaries), kErrNotAllowed);
    // Table 1 is Customers, which Bob may read; the refusal above is thus about the table and not
    // about his log-in.
    EXPECT_EQ(SelectAllOnServer(1), 0);
    // With true the listing asks for the counts, and a refused table gets a line with the error
    // instead of ending the list.
    const std::vector<std::string> listing = DescribeOpenDatabase(true);
    EXPECT_NE(std::find(listing.begin(), listing.end(), "table Salaries: refused by the server (error -9991)"),
        listing.end());
    EXPECT_NE(std::find(listing.begin(), listing.end(), "table Customers: 0 records"), listing.end());

    // Alice logs in on a new link to the same running server, so the different answer comes from
    // her group and not from a changed structure.
    CloseStructureAndLogin();
    NetFreeAddress(fAddress, ConnectionComponent());
    ASSERT_EQ(kqtest::ConnectToKqServer(fServer->Port(), &fAddress), 0);
    ASSERT_EQ(Open("Alice", {"alice-pw"}), 0);
    EXPECT_EQ(SelectAllOnServer(kSalaries), 0);
}

TEST_F(DatabaseOpeningTest, TheListingNamesTablesFieldsFormsAndMethods)
{
    Start();
    ASSERT_EQ(Open("Alice", {"alice-pw"}), 0);
    const std::vector<std::string> listing = DescribeOpenDatabase(false);
    // The comparison is of whole vectors: a new table, field, form or method in the sample needs
    // its line here, in structure order. Fields and forms follow their table, a subtable's fields
    // are indented two spaces more, an arrow names the related table, and the methods come last.
    const std::vector<std::string> expected = {
        "table Customers", "  field Name alpha", "  field City longint -> Cities", "  field Since date",
        "  field Notes text", "  form Input", "  form List", "  form Orders", "  form Card", "  form Residents", "  form Drag",
        "  form DragRows",
        "table Cities", "  field Number longint", "  field Name alpha", "  form People", "  form List",
        "  form Residents", "  form Drops", "  form Imports",
        "table Orders", "  field Customer alpha -> Customers", "  field Total real", "  field Paid boolean",
        "  field Lines subtable", "    field Item alpha", "    field Quantity integer", "    field Price real",
        "    field City longint -> Cities", "  field Note text", "  field Receipt blob", "  form Input", "  form List", "  form ByCustomer", "  form Quick",
        "  form Paid",
        "table Salaries", "  field Person alpha", "  field Amount real", "  form Input", "  form Districts", "  form Controls",
        "  form Entry",
        "  form Choices", "  form Keys", "  form Borders", "  form Area",
        "method On Startup", "method Welcome Alice", "method Welcome Bob", "method Count cities",
        "method WiringCheck", "method FieldCheck", "method On Exit",
        "method ErrorHandlerCheck", "method Catch error", "method FormCheck", "method Customers form",
        "method Customer name", "method DataCommandsCheck", "method FunctionsCheck", "method TablesCheck",
        "method Catch title error", "method PictureCheck", "method SetsCheck", "method VariablesCheck",
        "method SpellingCheck",
        "method ListBoxCheck",
        "method New customer", "method Change customer",
        "method DialogsCheck",
        "method ProcessesCheck", "method ProcWorker", "method ProcSleeper", "method OutsideCheck",
        "method SerialCheck", "method Catch serial error", "method Spell button", "method BlobsCheck",
        "method Customer list", "method Order loop",
        "method People form", "method People list",
        "method VarDeclCheck", "method VarDeclHolder",
        "method InterpreterCheck", "method PluginCheck", "method Catch plugin error",
        "method Arrange customer", "method Arrange customer form", "method Scroll list",
        "method HierListCheck", "method ClipboardCheck", "method Clipboard text",
        "method ToolbarCheck", "method PrintCheck", "method WindowsCheck", "method RecordsCheck",
        "method SubrecordsCheck", "method Catch subrecord error", "method Subrecord items", "method MenusCheck",
        "method ResourcesCheck",
        "method ContextCheck", "method Form context check", "method Catch context error",
        "method Outside caller", "method Watch events", "method ListBoxCommandsCheck",
        "method Split salaries", "method Splitter moved", "method Input form check", "method Dialog form check",
        "method District events", "method District list", "method Order lines", "method Line in form",
        "method Bar check", "method Bar entry", "method DocumentsCheck", "method PluginAccessCheck",
        "method Customer orders", "method Customer orders form", "method Customer list form",
        "method QuerySettingsCheck", "method Query worker",
        "method Controls check", "method Control clicked", "method Control pressed",
        "method PropertiesCheck", "method SoundsCheck",
        "method ClientsCheck", "method Client call", "method EncryptionCheck",
        "method ReportSelectionCheck", "method OpenUrlCheck",
        "method UserFormsCheck", "method EditInFormCheck",
        "method WebCommandsCheck",
        "method ImportExportCheck", "method Catch import export error",
        "method Customers of city", "method Customers down", "method Delete customer", "method Customers shown",
        "method Close list",
        "method Choices check", "method Choice clicked",
        "method XmlCheck", "method Catch xml error",
        "method Keys check", "method Key clicked",
        "method Order for customer",
        "method ShellResourcesCheck",
        "method ModelessCheck",
        "method Order row form", "method City residents",
        "method First watcher check", "method Settings check", "method Count watches",
        "method Customer rows", "method Customers at start",
        "method Borders check",
        "method Drag name dropped", "method Drag refused", "method Drag check", "method Drag city dropped",
        "method AreaCheck", "method AreaProcess", "method Drag rows check", "method Drag word edited",
        "method Drag row dropped", "method Drag list", "method Drops list", "method City row dropped",
        "method Drag rows form",
        "method FormAreaCheck", "method Form area event",
        "method RequestsCheck", "method Catch request error",
        "method Paid check", "method Paid clicked",
        "method Check wanted", "method NewTableImportCheck", "method Cities imported", "method Format command forms",
        "method ProcCounter",
    };
    EXPECT_EQ(listing, expected);
}

TEST_F(DatabaseOpeningTest, MissingPreferenceResourcesAreCreatedWithTheirDefaults)
{
    Prepare([](ServerResourceStore& store, int32_t ref) {
        // A DBPR of six words: the four missing ones are added as -1.
        const int16_t words[6] = {1, 2, 3, 4, 5, 6};
        // Six words are 12 bytes, where the opening expects ten words, 20 bytes.
        ASSERT_EQ(store.Put(ref, kDatabasePrefsType, 0, reinterpret_cast<const uint8_t*>(words), 12, 1), 0);
        // No 'LEKQ' 0 (the sample's choice lists have one).
        ASSERT_EQ(store.Remove(ref, kLegacyPrefsType, 0, 1), 0);
    });
    // The designer's opening: only the designer extends a preference that
    // is there (a user's opening makes the missing ones only).
    Start();
    ASSERT_EQ(Open("Designer", {"design-pw"}), 0);
    std::vector<uint8_t> data;
    // kqstructure makes 'Look' 128 as the format check would (the server
    // takes no write before the log-in); the opening keeps it.
    ASSERT_TRUE(Resource(kLookType, kLookID, &data));
    EXPECT_EQ(data, std::vector<uint8_t>{kLookCreatedAtCheck});
    EXPECT_EQ(OpenDatabasePreferences().look, kLookCreatedAtCheck);
    ASSERT_TRUE(Resource(kDatabasePrefsType, 0, &data));
    ASSERT_EQ(data.size(), size_t(kDatabasePrefsSize));
    int16_t words[10];
    std::memcpy(words, data.data(), sizeof words);
    const int16_t expected[10] = {1, 2, 3, 4, 5, 6, -1, -1, -1, -1};
    EXPECT_EQ(std::vector<int16_t>(words, words + 10), std::vector<int16_t>(expected, expected + 10));
    // The same ten ids are the open database's table of database methods;
    // a kind without a method has none.
    ASSERT_NE(OpenDatabaseMethodTable(), nullptr);
    EXPECT_EQ(std::vector<int16_t>(OpenDatabaseMethodTable(), OpenDatabaseMethodTable() + 10),
        std::vector<int16_t>(expected, expected + 10));
    // Kinds count from 1: kind 6 reads the sixth word, 6; kind 9 reads the ninth, -1, which is
    // answered as 0; kind 11 lies past the ten words and gives 0 too.
    EXPECT_EQ(OpenDatabaseMethodOfKind(6), 6);
    EXPECT_EQ(OpenDatabaseMethodOfKind(9), 0);
    EXPECT_EQ(OpenDatabaseMethodOfKind(11), 0);
    ASSERT_TRUE(Resource(kLegacyPrefsType, 0, &data));
    EXPECT_EQ(data, std::vector<uint8_t>(size_t(kLegacyPrefsCreated), 0));
    EXPECT_EQ(OpenDatabasePreferences().publishedName, kDatabasePublishedNameDefault);
    ASSERT_TRUE(Resource(kPublishedNameType, -1, &data));
    // The name is a Pascal string, so the text begins at byte 1 and byte 0 tells where it ends.
    EXPECT_EQ(std::string(data.begin() + 1, data.begin() + 1 + data[0]), kDatabasePublishedNameDefault);
    EXPECT_EQ(OpenDatabasePreferences().serverPort, kDatabaseServerPortDefault);
    EXPECT_EQ(OpenDatabasePreferences().formGeneration, 2);
    EXPECT_EQ(CheckCompiledCode(), 0);

    // A second opening reads what the first one wrote.
    CloseStructureAndLogin();
    NetFreeAddress(fAddress, ConnectionComponent());
    ASSERT_EQ(kqtest::ConnectToKqServer(fServer->Port(), &fAddress), 0);
    ASSERT_EQ(Open("Designer", {"design-pw"}), 0);
    // If the first opening had kept the added words in memory alone, the resource read back would
    // still have six.
    ASSERT_TRUE(Resource(kDatabasePrefsType, 0, &data));
    std::memcpy(words, data.data(), sizeof words);
    EXPECT_EQ(std::vector<int16_t>(words, words + 10), std::vector<int16_t>(expected, expected + 10));
}

TEST_F(DatabaseOpeningTest, TheCustomisationRecordTakesTheStructuresSwitches)
{
    // The application window hidden and the printing progress switched
    // off, as the preference pages store them.
    Prepare([](ServerResourceStore& store, int32_t ref) {
        // The two flags have opposite senses: 0 hides the window, while 1 switches the progress
        // off.
        const uint8_t hidden = 0;
        const uint8_t progressOff = 1;
        ASSERT_EQ(store.Put(ref, kShowCustomisationFlagType, kStructureFlagID, &hidden, 1, 1), 0);
        ASSERT_EQ(store.Put(ref, kPrintProgressFlagType, kStructureFlagID, &progressOff, 1, 1), 0);
    });
    Start();
    // A block left from earlier is thrown away, so the one found below has to come from this
    // opening.
    DisposeCustomisationBlocks();
    ASSERT_EQ(Open("Alice", {"alice-pw"}), 0);
    ASSERT_NE(CustomisationBlock(), nullptr) << "made by the opening";
    EXPECT_EQ(CustomisationWord(kCustShowCustomisationWord), 0);
    EXPECT_EQ(CustomisationWord(kCustPrintProgressOffWord), 1);
    DisposeCustomisationBlocks();
}

TEST_F(DatabaseOpeningTest, AStructureTheClientCannotUseIsClosedAgainWithItsMessage)
{
    // One way to spoil the structure, with the error Open must answer and the one message
    // expected. The pair (0, 0) means that list has to stay empty.
    struct Case {
        const char* what;
        std::function<void(ServerResourceStore&, int32_t)> change;
        int16_t error;
        std::pair<int16_t, int16_t> alert;          // (0, 0): none
        std::pair<int16_t, int16_t> runtimeError;   // (0, 0): none
    };
    // Makes a change that sets one byte of the directory. The inner lambda copies offset and
    // value, because it runs after this call has returned; the stamp from Get goes back with Put.
    auto patchDirectory = [](size_t offset, uint8_t value) {
        return [offset, value](ServerResourceStore& store, int32_t ref) {
            std::vector<uint8_t> directory;
            uint32_t stamp = 0;
            ASSERT_EQ(store.Get(ref, kDirectory, 0, &directory, &stamp), 0);
            directory[offset] = value;
            ASSERT_EQ(store.Put(ref, kDirectory, 0, directory.data(), int32_t(directory.size()), stamp), 0);
        };
    };
    const Case cases[] = {
        {"the header's mark is not 4444", patchDirectory(kDirectoryValidMark, 0), kErrStructureNotValid, {0, 0},
            {1, kErrStructureNotValid}},
        {"another format refuses a user who is not privileged", patchDirectory(kStructureFormatByte, 0),
            kOpeningRefused, {kFormatAlertList, 23}, {0, 0}},
        {"no menu-bar list",
            [](ServerResourceStore& store, int32_t ref) { ASSERT_EQ(store.Remove(ref, kMenuBarListType, 0, 1), 0); },
            kErrStructureMissing, {0, 0}, {5, kErrStructureMissing}},
        {"menus in the old form are refused, not converted",
            [](ServerResourceStore& store, int32_t ref) {
                const uint8_t menus[2] = {0, 0};
                ASSERT_EQ(store.Put(ref, kOldMenusType, 0, menus, 2, 1), 0);
            },
            kErrOldMenus, {0, 0}, {5, kErrOldMenus}},
        {"no method table",
            [](ServerResourceStore& store, int32_t ref) { ASSERT_EQ(store.Remove(ref, FourCC("TPKQ"), 0, 1), 0); },
            kErrStructureMissing, {0, 0}, {6, kErrStructureMissing}},
        {"methods there only as compiled code",
            [](ServerResourceStore& store, int32_t ref) {
                const uint8_t code[4] = {0x90, 0x90, 0x90, 0xC3};
                ASSERT_EQ(store.Put(ref, kCompiledCodeType, 0, code, 4, 1), 0);
                // Index 1 is asked for again and again: a removal moves the next method to the
                // front, so stepping the index would leave some behind.
                while (store.CountOfType(ref, kMethodCodeType) > 0) {
                    std::vector<uint8_t> data;
                    int16_t id = 0;
                    uint32_t stamp = 0;
                    ASSERT_EQ(store.GetIndexed(ref, kMethodCodeType, 1, &data, &id, &stamp), 0);
                    ASSERT_EQ(store.Remove(ref, kMethodCodeType, id, 1), 0);
                }
            },
            kErrCompiledCodeOnly, {kStructureAlertList, kCompiledCodeOnlyAlertItem}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder and server for the case, so one spoiled structure does not carry over;
        // SetUp has already run once before the first case.
        TearDown();
        SetUp();
        Prepare(c.change);
        Start();
        // Bob is not a privileged user, which the case with another format depends on.
        EXPECT_EQ(Open("Bob", {"bob-pw"}), c.error);
        EXPECT_FALSE(IsDatabaseOpen());
        EXPECT_EQ(OpenStructure(), nullptr);
        EXPECT_EQ(MainConnectionRecord().link, nullptr) << "what was opened is closed";
        if (c.alert.first != 0)
            EXPECT_EQ(fSeen.alerts, (std::vector<std::pair<int16_t, int16_t>>{c.alert}));
        else
            EXPECT_TRUE(fSeen.alerts.empty());
        if (c.runtimeError.first != 0)
            EXPECT_EQ(fSeen.runtimeErrors, (std::vector<std::pair<int16_t, int16_t>>{c.runtimeError}));
        else
            EXPECT_TRUE(fSeen.runtimeErrors.empty());
    }
}

namespace {

// A second client of the same server: process 2 with a link of its own.
int16_t sProcess = 1;
// The second process's own record, so its link does not touch the main one that the tests' Open
// uses.
ConnectionRecord sOtherRecord;

// The shell's answer for the running process's connection record.
class OtherProcessShell : public NullConnectionShellDelegate {
public:
    ConnectionRecord* CurrentRecord() override { return sProcess == 2 ? &sOtherRecord : nullptr; }
};
OtherProcessShell sOtherShell;

// Plays a second client inside the same test program. sProcess says on whose behalf a call is
// made: it is 2 for the length of one call on the second link and then 1 again, so what the test
// does in between uses the main link. One object at a time may live, since the hooks, the shell
// delegate and sOtherRecord are shared.
class OtherClient {
public:
    explicit OtherClient(void* address)
    {
        SchedulerHooks scheduler;
        scheduler.currentProcess = [](void*) { return sProcess; };
        SetSchedulerHooks(scheduler);
        SetConnectionShellDelegate(sOtherShell);
        // The hooks are in place before sProcess becomes 2, so that ConnectToServer finds the
        // other record.
        sProcess = 2;
        // Kept for Connected, because an ASSERT cannot stand in a constructor.
        fConnected = ConnectToServer(address);
        sProcess = 1;
    }
    ~OtherClient()
    {
        // Closed as process 2 while the shell delegate still answers with sOtherRecord; after that
        // the record and the hooks are reset.
        sProcess = 2;
        CloseServerConnection();
        sProcess = 1;
        sOtherRecord = ConnectionRecord();
        ResetConnectionShellDelegate();
        SetSchedulerHooks({});
    }
    int16_t Connected() const { return fConnected; }
    // Logs the second link in as user with password (request 196).
    int16_t LogIn(const char* user, const char* password)
    {
        // The payload starts as zeros; the user goes in as a Pascal string, so Designer is a byte
        // 8 and eight characters.
        std::vector<uint8_t> payload(size_t(kIdentityPayloadSize), 0);
        payload[kIdentityUserOffset] = uint8_t(std::strlen(user));
        std::memcpy(payload.data() + kIdentityUserOffset + 1, user, std::strlen(user));
        unsigned char clear[256];
        unsigned char scrambled[256];
        clear[0] = uint8_t(std::strlen(password));
        std::memcpy(clear + 1, password, clear[0]);
        // The password goes over the link scrambled; the result is a Pascal string too, so its
        // length plus one bytes are copied.
        ScramblePassword(clear, scrambled);
        std::memcpy(payload.data() + kIdentityPasswordOffset, scrambled, size_t(scrambled[0]) + 1);
        return Send(req_sendid2, payload);
    }
    // Sends a request on the second link.
    int16_t Send(int16_t code, const std::vector<uint8_t>& payload)
    {
        // The switch covers the request alone, and the error is taken before sProcess goes back to
        // 1.
        sProcess = 2;
        const int16_t err = SendServerRequest(code, OpaqueRequest{payload}).Error();
        sProcess = 1;
        return err;
    }

private:
    int16_t fConnected = 0;
};

// Builds the start of a resource request: file reference at byte 0, type at 4 and id at 8, ten
// bytes in all. A size above 10 leaves zeros after the id; a size below 10 would make the last
// copy run past the vector.
std::vector<uint8_t> ResourceKey(int32_t ref, uint32_t type, int16_t id, size_t size)
{
    std::vector<uint8_t> key(size, 0);
    std::memcpy(key.data(), &ref, 4);
    std::memcpy(key.data() + 4, &type, 4);
    std::memcpy(key.data() + 8, &id, 2);
    return key;
}

} // namespace

TEST_F(DatabaseOpeningTest, APreferenceTheServerRefusesToWriteIsShownAndTheDatabaseStillOpens)
{
    Start();
    ASSERT_EQ(Open("Alice", {"alice-pw"}), 0);
    // The first opening makes what is missing and meets no refusal, so the error seen later comes
    // from the second one.
    EXPECT_EQ(DatabaseOpeningWriteError(), 0);
    ASSERT_NE(PseudoStructureFile(), nullptr);
    // Read while the file is open: the other client names the file by the server's reference, and
    // after the close there is no pseudo file to ask.
    const int32_t ref = PseudoStructureFile()->ServerFileRef();
    CloseStructureAndLogin();

    // Another client (the designer's) cuts 'DBPR' 0 to six words and keeps
    // it locked: the designer's next opening must extend it and the server
    // refuses the write.
    OtherClient other(fAddress);
    ASSERT_EQ(other.Connected(), 0);
    ASSERT_EQ(other.LogIn("Designer", "design-pw"), 0);
    // Resource stamps count seconds: the change must carry a newer one than
    // the first opening's for the client's cache to take it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // Ten bytes of key and 12 of data, 22 in all; the lock request below has the key followed by
    // two zero bytes instead.
    std::vector<uint8_t> put = ResourceKey(ref, kDatabasePrefsType, 0, 10);
    const int16_t words[6] = {1, 2, 3, 4, 5, 6};
    put.insert(put.end(), reinterpret_cast<const uint8_t*>(words), reinterpret_cast<const uint8_t*>(words) + 12);
    ASSERT_EQ(other.Send(req_writeres, put), 0);
    // The write comes first, then the lock, which stays until other goes at the end of the test.
    ASSERT_EQ(other.Send(req_getreslock, ResourceKey(ref, kDatabasePrefsType, 0, 12)), 0);

    fSeen.runtimeErrors.clear();
    NetFreeAddress(fAddress, ConnectionComponent());
    ASSERT_EQ(kqtest::ConnectToKqServer(fServer->Port(), &fAddress), 0);
    ASSERT_EQ(Open("Designer", {"design-pw"}), 0) << "the opening goes on with the defaults in memory";
    EXPECT_TRUE(IsDatabaseOpen());
    EXPECT_EQ(DatabaseOpeningWriteError(), kRequestErrLockedByOther);
    EXPECT_NE(std::find(fSeen.runtimeErrors.begin(), fSeen.runtimeErrors.end(),
                  std::make_pair(int16_t(1), kRequestErrLockedByOther)),
        fSeen.runtimeErrors.end())
        << "the user is told the structure did not take the preferences";
}

TEST_F(DatabaseOpeningTest, TheMenuBarLibraryLockWaitsForAnotherClientOnlySoLong)
{
    Start();
    ASSERT_EQ(Open("Alice", {"alice-pw"}), 0);
    ASSERT_NE(PseudoStructureFile(), nullptr);
    const int32_t ref = PseudoStructureFile()->ServerFileRef();
    const uint32_t library = FourCC("LIBA");
    {
        // The first lock makes the library's lock resource, and gives the
        // lock back when it goes.
        MenuBarLibraryLock lock;
        ASSERT_EQ(lock.Error(), 0);
        EXPECT_NE(PseudoWhoLocked(library, kMenuBarLibraryLockId), 0);
    }
    EXPECT_EQ(PseudoWhoLocked(library, kMenuBarLibraryLockId), 0);
    CloseStructureAndLogin();

    // Another client holds it: every attempt finds it held, and the wait
    // ends with that answer instead of going on for ever. (That a link's
    // locks go with it is the server's, for every lock.)
    OtherClient other(fAddress);
    ASSERT_EQ(other.Connected(), 0);
    ASSERT_EQ(other.LogIn("Bob", "bob-pw"), 0);
    // Taken straight on the link, not through the guard, so it stays until other is destroyed.
    ASSERT_EQ(other.Send(req_getreslock, ResourceKey(ref, library, kMenuBarLibraryLockId, 12)), 0);
    NetFreeAddress(fAddress, ConnectionComponent());
    ASSERT_EQ(kqtest::ConnectToKqServer(fServer->Port(), &fAddress), 0);
    ASSERT_EQ(Open("Alice", {"alice-pw"}), 0);
    // Kept to compare after the failed attempts: the holder must be the same client, not merely
    // some client.
    const int16_t holder = PseudoWhoLocked(library, kMenuBarLibraryLockId);
    EXPECT_NE(holder, 0);
    // The constructor returns after its ten attempts, 30 ticks apart, with nothing held, so its
    // destructor has no lock to give back. It goes before other does, as locals are destroyed in
    // reverse order.
    MenuBarLibraryLock lock;
    EXPECT_EQ(lock.Error(), kRequestErrLockedByOther);
    EXPECT_EQ(PseudoWhoLocked(library, kMenuBarLibraryLockId), holder) << "the other client keeps its lock";
}

TEST_F(DatabaseOpeningTest, TheStructuresStrictChecksBitSetsTheLanguagesChecksAtEveryOpening)
{
    // Bit 0 of the directory's byte 3: strict checks (no element-name
    // compatibility, error 55 for a condition that is not a Boolean).
    const struct {
        // The cases go strict, lenient, strict, so that the switch is seen going each way;
        // compatibility is the opposite of strict.
        bool strict;
        bool compatibility;
    } cases[] = {{true, false}, {false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strict ? "strict" : "lenient");
        TearDown();
        SetUp();
        // Set to the wrong value first: were it already right, an opening that leaves it alone
        // would pass unseen.
        ElementNameCompatibility = !c.compatibility;   // what an earlier opening left
        Prepare([&c](ServerResourceStore& store, int32_t ref) {
            std::vector<uint8_t> directory;
            uint32_t stamp = 0;
            ASSERT_EQ(store.Get(ref, kDirectory, 0, &directory, &stamp), 0);
            // The other seven bits stay as they are: 0x06 becomes 0x07 when strict, and 0x07
            // becomes 0x06 when lenient.
            directory[3] = uint8_t(c.strict ? directory[3] | 1 : directory[3] & ~1);
            ASSERT_EQ(store.Put(ref, kDirectory, 0, directory.data(), int32_t(directory.size()), stamp), 0);
        });
        EXPECT_FALSE(StructureChecksConditions()) << "no database is open";
        Start();
        ASSERT_EQ(Open("Alice", {"alice-pw"}), 0);
        EXPECT_EQ(ElementNameCompatibility, c.compatibility);
        EXPECT_EQ(StructureChecksConditions(), c.strict);
    }
    // Global, so the default is put back for the tests that follow.
    ElementNameCompatibility = true;
}

TEST_F(DatabaseOpeningTest, CompiledCodeThatIsMissingIsFound)
{
    Prepare([](ServerResourceStore& store, int32_t ref) {
        const uint8_t variables[4] = {0, 0, 0, 0};
        ASSERT_EQ(store.Put(ref, kCompiledVariablesType, 0, variables, 4, 1), 0);
    });
    Start();
    ASSERT_EQ(Open("Alice", {"alice-pw"}), 0);
    EXPECT_EQ(CheckCompiledCode(), kCompiledCodeMissing);
}

TEST(MarkRelations, RelatedFieldsAreMarkedAndAMarkedSourcePassesOnItsFlags)
{
    // Field 1 of table 1 relates to field 1 of table 2, which relates to
    // field 1 of table 3. Marks from before are cleared; table 2's field is
    // marked by the first relation, so the second relation (whose source is
    // now marked) sets 0x40 and clears 0x08 in byte 49 of table 3's field.
    auto definition = [] {
        const int16_t fields = 1;
        // One table definition: the header, whose first two bytes hold the field count 1, then one
        // field entry of zeros.
        std::vector<uint8_t> bytes(size_t(kTableDefHeaderSize + kFieldEntrySize), 0);
        std::memcpy(bytes.data(), &fields, 2);
        return bytes;
    };
    std::vector<std::vector<uint8_t>> definitions = {definition(), definition(), definition()};
    // Tables are numbered from 1 and the vector from 0. It answers a pointer into the live
    // definitions, so writes through it change what MarkRelations reads.
    auto entry = [&](size_t table) { return definitions[table - 1].data() + kTableDefHeaderSize; };
    auto relate = [&](size_t from, int16_t table) {
        const int16_t field = 1;
        std::memcpy(entry(from) + kFieldRelatedTable, &table, 2);
        std::memcpy(entry(from) + kFieldRelatedField, &field, 2);
    };
    relate(1, 2);
    relate(2, 3);
    // Were this mark still there when the relation from table 1 to table 2 is followed, table 1
    // would pass for a marked source and table 2's flags would change as well; the check on them
    // below would tell.
    entry(1)[kFieldRelationFlags] = kRelationTarget;   // stale: cleared
    entry(2)[kFieldFlags] = 0x08;
    entry(3)[kFieldFlags] = 0x08;
    MarkRelations(definitions);
    EXPECT_EQ(entry(1)[kFieldRelationFlags] & kRelationTarget, 0);
    EXPECT_EQ(entry(2)[kFieldRelationFlags] & kRelationTarget, kRelationTarget);
    EXPECT_EQ(entry(3)[kFieldRelationFlags] & kRelationTarget, kRelationTarget);
    EXPECT_EQ(entry(2)[kFieldFlags], 0x08) << "table 1's field was not marked";
    // 0x08 with 0x40 set and 0x08 cleared leaves 0x40 alone.
    EXPECT_EQ(entry(3)[kFieldFlags], 0x40);
}

} // namespace
