// The record window's services: the title's counts asked of the built
// kqserver (serving the sample structure with 250 customers written
// beforehand) with request 18, the save question, leaving a record, the
// table guard and the menu table, with the user environment, the form
// runtime and the dialog runner filled by small recording stand-ins.
#include "db/session/UserRecordWindow.h"

#include "db/session/DatabaseOpening.h"

#include "server/RecordStore.h"
#include "server/ServerRecordRequests.h"
#include "server/ServerResourceStore.h"

#include "db/TableState.h"

#include "net/ConnectionSequence.h"
#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "net/tests/KqServerProcess.h"

#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerRequests.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the record window's functions between two real or simulated partners: a kqserver child
// process that answers record counts, and a delegate that answers questions about windows, records
// and dialogs and logs the actions it is told. A test sets fields of fEnv, calls a function and
// compares the resulting titles, call log or menu states. The delegate and the request counter are
// file-wide objects that reach the running test only through sEnv, so SetUp sets that pointer
// before installing them and TearDown removes both before clearing it. The records are written in
// this process first, and the server starts on the same folder afterwards.
constexpr int16_t kCustomers = 1;
constexpr int16_t kCities = 2;
// The title tests spell this number out as "of 250" and pick the selections 250 and 251 around it,
// so a change here has to be made there too.
constexpr int32_t kCustomerCount = 250;

// Reads a string whose first byte is its length and which needs no closing zero: the bytes 4, T,
// e, s, t give "Test".
std::string Text(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// What the stand-ins were told and what they answer.
struct Environment {
    // The defaults describe a list of customers with 10 selected and an unmodified record that may
    // be left. gtest builds a new fixture for each test, so a test sets only what differs and
    // leaks nothing into the next one.
    int16_t table = kCustomers;
    bool hasContext = true;
    bool listMode = true;
    int32_t selection = 10;
    bool currentRow = false;
    bool ownsWindow = true;
    bool inFront = true;
    std::vector<std::string> titles;
    // One log for different kinds of action, in the order they happened. Most checks compare it
    // whole, so an extra, missing or swapped call fails the test.
    std::vector<std::string> calls;
    // The record.
    bool hasRecord = true;
    bool busy = false;
    bool leaveCheck = true;
    bool modified = false;
    bool savingForbidden = false;
    bool acceptWorks = true;
    bool mayLeave = true;
    // The button name RunDialog reports back; an empty string stands for a dialog that ended
    // without any of the known buttons.
    std::string dialogEndedBy = "bSave";
    // The running sum of the AdjustNesting deltas. RunDialog writes its current value into the
    // log, which shows whether the dialog ran inside a raised level; once the tested call is over
    // it has to be 0 again.
    int32_t nesting = 0;
    int32_t maxNesting = 0;
    // Menus and design.
    std::map<int32_t, MenuCommandState> menus;
    std::vector<int32_t> menuOrder;
    bool currentForm = false;
    int16_t history = 0;
    bool compiled = false;
    bool lockFree = true;
    uint8_t tableSet[32] = {};
    int32_t requests18 = 0;
};
// Points into the running fixture and is null between tests. The delegate and the interceptor use
// it without a check, so neither may be called before SetUp has set it or after TearDown has
// cleared it.
Environment* sEnv = nullptr;

// Counts request 18 and lets every request go to the server.
class CountingInterceptor : public RequestInterceptor {
public:
    bool Intercept(int16_t code, const void*, int32_t, RequestResult*) override
    {
        if (code == req_nbrecords)
            ++sEnv->requests18;
        return false;
    }
};
CountingInterceptor sCounting;

UserRecordContext* const kContext = reinterpret_cast<UserRecordContext*>(0x1000);

// The user environment standing in, as sEnv says.
class EnvironmentDelegate : public NullUserRecordWindowDelegate {
public:
    int16_t CurrentTable() override { return sEnv->table; }
    UserRecordContext* UserContext() override { return sEnv->hasContext ? kContext : nullptr; }
    bool ListMode(UserRecordContext*) override { return sEnv->listMode; }
    int32_t SelectionCount(UserRecordContext*) override { return sEnv->selection; }
    bool HasCurrentRow(UserRecordContext*) override { return sEnv->currentRow; }
    bool OwnsUserWindow() override { return sEnv->ownsWindow; }
    bool UserWindowInFront() override { return sEnv->inFront; }
    void SetUserWindowTitle(const unsigned char* title) override { sEnv->titles.push_back(Text(title)); }
    bool HasDataEntryRecord(UserRecordContext*) override { return sEnv->hasRecord; }
    bool RecordBusy(UserRecordContext*) override { return sEnv->busy; }
    bool LeaveCheck(UserRecordContext*) override { return sEnv->leaveCheck; }
    void SendFormEvent(UserRecordContext*, int16_t event) override
    {
        sEnv->calls.push_back("event " + std::to_string(event));
    }
    bool RecordModified(UserRecordContext*) override { return sEnv->modified; }
    bool SavingForbidden(UserRecordContext*) override { return sEnv->savingForbidden; }
    // Unlike any other number in these tests, so "frame 77" in the log shows that the dialog's
    // frame came from here.
    int32_t FrameValue(UserRecordContext*) override { return int32_t(77); }
    void AdjustNesting(UserRecordContext*, int32_t delta) override
    {
        sEnv->nesting += delta;
        sEnv->maxNesting = std::max(sEnv->maxNesting, sEnv->nesting);
    }
    bool AcceptRecord(UserRecordContext*) override
    {
        sEnv->calls.push_back("accept");
        return sEnv->acceptWorks;
    }
    bool DropRecord(UserRecordContext*) override
    {
        sEnv->calls.push_back("drop");
        // Dropping succeeds in every case; of the two ways to finish a record only accepting can
        // be made to fail, through acceptWorks.
        return true;
    }
    bool MayLeave(UserRecordContext*) override { return sEnv->mayLeave; }
    void EndDataEntry(UserRecordContext*) override { sEnv->calls.push_back("end entry"); }
    void MoveInList(UserRecordContext*, bool) override { sEnv->calls.push_back("move"); }
    void ValidateListRow(UserRecordContext*) override { sEnv->calls.push_back("validate row"); }
    void CloseListWindow(UserRecordContext*) override { sEnv->calls.push_back("close list"); }
    void RedrawRecordList(UserRecordContext*) override { sEnv->calls.push_back("redraw"); }
    void PluginDataChanged() override { sEnv->calls.push_back("plug-ins"); }
    bool RunDialog(const char* form, int16_t kind, int32_t frame, const char* stop, char* endedBy,
        int32_t size) override
    {
        sEnv->calls.push_back(std::string("dialog ") + form + " kind " + std::to_string(kind) + " frame " +
            std::to_string(frame) + " until " + stop + " nesting " + std::to_string(sEnv->nesting));
        // Writes at most size - 1 bytes and fills what the name leaves over with zeros, so a
        // shorter name arrives terminated; the buffer's last byte is not touched.
        std::strncpy(endedBy, sEnv->dialogEndedBy.c_str(), size_t(size - 1));
        return true;
    }
    void TableSet(uint8_t set[32]) override { std::memcpy(set, sEnv->tableSet, 32); }
    void SetTableSet(const uint8_t set[32]) override { std::memcpy(sEnv->tableSet, set, 32); }
    void NotifyUser() override { sEnv->calls.push_back("notify"); }
    bool CompiledCodeRunning() override { return sEnv->compiled; }
    bool DesignLockFree() override { return sEnv->lockFree; }
    void RefreshMethodListCount() override { sEnv->calls.push_back("methods"); }
    void SetMenuCommand(int32_t command, MenuCommandState state) override
    {
        sEnv->menus[command] = state;
        sEnv->menuOrder.push_back(command);
    }
    bool HasCurrentForm() override { return sEnv->currentForm; }
    int16_t QueryHistoryCount() override { return sEnv->history; }
    void UpdateWebServerItem() override { sEnv->calls.push_back("web"); }
    bool HasCurrentUserTable() override { return true; }
    void RefreshTableMenu() override { sEnv->calls.push_back("table menu"); }
};
EnvironmentDelegate sEnvironment;

// A string list as the toolbox reads it from a file without a converter.
std::vector<uint8_t> HostStringList(const std::vector<std::string>& items)
{
    // The layout is a 16-bit count in the machine's own byte order, then a length byte and the
    // characters of each item. On a little-endian machine the list {": "} becomes 01 00 02 3A 20.
    std::vector<uint8_t> bytes(2);
    const int16_t count = int16_t(items.size());
    std::memcpy(bytes.data(), &count, 2);
    for (const std::string& item : items) {
        // The length has a single byte, so an item may have at most 255 characters.
        bytes.push_back(uint8_t(item.size()));
        bytes.insert(bytes.end(), item.begin(), item.end());
    }
    return bytes;
}

// Copies the bytes into a new handle and passes it to TbAddResource under a name of length zero.
// The handle is not released here afterwards.
void AddResource(uint32_t type, int16_t id, const std::vector<uint8_t>& bytes)
{
    Handle data = TbNewHandle(int32_t(bytes.size()));
    std::memcpy(*data, bytes.data(), bytes.size());
    const unsigned char noName[1] = {0};
    TbAddResource(data, type, id, noName);
}

class UserRecordWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        sEnv = &fEnv;
        // This has to be a writable array, because mkdtemp replaces the X characters in place with
        // the name it chose.
        char pattern[] = "/tmp/kq-recwin-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fs::copy_file(std::string(KQ_CHECKS_FOLDER) + "/Structure", fFolder + "/Structure");
        CreatePseudoResManager();
        {
            // The customers, written through the server's own store before it runs.
            ServerResourceStore files;
            int32_t ref = 0;
            ASSERT_EQ(files.AddFile((fFolder + "/Structure").c_str(), FourCC("BAS5"), &ref), 0);
            ASSERT_EQ(OpenServedDatabase(files, ref, fFolder + "/Records.sqlite", &fDatabase), 0);
            for (int16_t table : {kCustomers, kCities}) {
                const VTableDef* definition = fDatabase.structure->TableDef(table);
                // The two tables get different counts, 250 and 3, so a count remembered for the
                // wrong table would show in the title.
                for (int32_t i = 0; i < (table == kCustomers ? kCustomerCount : 3); ++i) {
                    RecordBuffer* record = NewRecordBuffer(definition);
                    // The packed size is asked first, so that PackRecord gets an image that holds
                    // the whole record. No test looks at a field's value, so the record is packed
                    // just as NewRecordBuffer made it.
                    std::vector<uint8_t> image(size_t(ComputePackedRecordSize(definition, record, -2)));
                    int32_t position = 0;
                    ASSERT_EQ(PackRecord(definition, record, -1, image.data(), int32_t(image.size()), &position), 0);
                    ReleaseRecordBuffer(definition, record);
                    int32_t number = 0;
                    ASSERT_EQ(fDatabase.store->CreateRecord(table, image.data(), int32_t(image.size()), &number), 0);
                }
            }
            // Only the store is let go, before the server opens the same folder. The structure
            // stays in fDatabase, because the client side of the test uses it below.
            fDatabase.store.reset();
        }
        fServer = std::make_unique<kqtest::KqServer>(std::vector<std::string>{"--folder", fFolder});
        ASSERT_NE(fServer->Port(), 0);
        RegisterRequestChannel();
        // The TCP component is looked up among the loaded ones and set before the connection is
        // made. TearDown goes the other way: it closes the connection and frees the address while
        // the component is still loaded, and unloads last.
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        SetConnectionComponent(NetFindComponent(kNetKindTcp));
        // Shorter than the 5 * 60 * 1000 that TearDown sets, so a server that does not answer
        // fails the test sooner.
        SetNetWaitLimit(20000);
        ASSERT_EQ(kqtest::ConnectToKqServer(fServer->Port(), &fAddress), 0);
        // Every request goes to the server; request 18 is counted.
        SetRequestInterceptor(&sCounting);
        // This is a bare pointer into fDatabase, so TearDown sets it to null before it empties
        // fDatabase.
        SetDatabaseStructure(fDatabase.structure.get());

        // The title's strings.
        TbCreateResFile((fFolder + "/Strings.rsrc").c_str());
        fStrings = TbOpenResFile((fFolder + "/Strings.rsrc").c_str());
        ASSERT_NE(fStrings, -1);
        AddResource(FourCC("STR#"), kRecordCountList, HostStringList({": "}));
        // The title takes the last of these eight strings, and the "?" fillers would show up in it
        // if another were picked. With ": " from the list above, the parts join as Customers, ":
        // ", 10, " of ", 250. The nine window strings below work the same way for " (input)".
        std::vector<std::string> of(8, "?");
        of[7] = " of ";
        AddResource(FourCC("STR#"), kRecordCountOfList, HostStringList(of));
        std::vector<std::string> window(9, "?");
        window[8] = " (input)";
        AddResource(FourCC("STR#"), kTableWindowList, HostStringList(window));

        // The cached count does not belong to the fixture. Left over from an earlier test, it
        // could spare a request that this test expects to see.
        ForgetCachedRecordCount();
        SetUserRecordWindowDelegate(sEnvironment);
    }

    void TearDown() override
    {
        ResetUserRecordWindowDelegate();
        ForgetCachedRecordCount();
        if (fStrings != -1)
            TbCloseResFile(fStrings);
        SetDatabaseStructure(nullptr);
        SetRequestInterceptor(nullptr);
        RegisterRequestChannel();
        CloseServerConnection();
        if (fAddress != nullptr)
            NetFreeAddress(fAddress, ConnectionComponent());
        SetServerAddress(nullptr);
        UnloadNetworkComponents();
        MainConnectionRecord() = ConnectionRecord();
        SetNetWaitLimit(5 * 60 * 1000);
        // The server is stopped only once the client has closed its connection. Its exit status is
        // checked, so a server that ended badly fails the test and shows its log.
        if (fServer) {
            EXPECT_EQ(fServer->Stop(), 0) << fServer->Log();
            fServer.reset();
        }
        // Emptied here rather than with the fixture's destruction, so that the structure is gone
        // before the resource manager made in SetUp is disposed of.
        fDatabase = ServedDatabase();
        DisposePseudoResManager();
        sEnv = nullptr;
        std::error_code error;
        // With the error argument a failed removal is not thrown, so cleaning up cannot end the
        // test run.
        fs::remove_all(fFolder, error);
    }

    // Clears the earlier titles first, so "(none)" means that this very call set no title.
    std::string Title(bool refresh)
    {
        fEnv.titles.clear();
        UpdateRecordWindowTitle(refresh);
        return fEnv.titles.empty() ? std::string("(none)") : fEnv.titles.back();
    }

    Environment fEnv;
    std::string fFolder;
    ServedDatabase fDatabase;
    std::unique_ptr<kqtest::KqServer> fServer;
    void* fAddress = nullptr;
    int16_t fStrings = -1;
};

TEST_F(UserRecordWindowTest, TheTitleCountsAndRequest18GoesOnlyWhenNeeded)
{
    int32_t count = 0;
    ASSERT_EQ(RequestTableRecordCount(kCities, &count), 0);
    EXPECT_EQ(count, 3);
    fEnv.requests18 = 0;

    struct Step {
        const char* what;
        int32_t selection;
        bool refresh;
        int32_t sent;   // request 18s sent by this step
        const char* title;
    };
    // The order matters, since each step starts from the count the one before left cached. A
    // selection of 250 is not above the cached 250 and sends nothing; 251 is, so the server is
    // asked once more, still says 250, and the title reads "251 of 250".
    const Step steps[] = {
        {"unknown count", 10, false, 1, "Customers: 10 of 250"},
        {"known count", 10, false, 0, "Customers: 10 of 250"},
        {"refresh asked", 10, true, 1, "Customers: 10 of 250"},
        {"selection up to the count", 250, false, 0, "Customers: 250 of 250"},
        {"selection beyond the cached count", 251, false, 1, "Customers: 251 of 250"},
    };
    for (const Step& s : steps) {
        fEnv.selection = s.selection;
        const int32_t before = fEnv.requests18;
        EXPECT_EQ(Title(s.refresh), s.title) << s.what;
        EXPECT_EQ(fEnv.requests18 - before, s.sent) << s.what;
    }
    EXPECT_EQ(CachedRecordCount(), 250);

    // Another table's count is not this one's.
    fEnv.table = kCities;
    // A selection of 1 lies well below the cached 250, so it is the change of table alone that
    // makes the count be asked again.
    fEnv.selection = 1;
    EXPECT_EQ(Title(false), "Cities: 1 of 3");
    EXPECT_EQ(CachedRecordCount(), 3);

    // A failed request leaves the cached count as it was.
    fEnv.table = 99;
    EXPECT_NE(RequestTableRecordCount(99, &count), 0);
    fEnv.table = kCities;
    fEnv.selection = 2;
    EXPECT_EQ(Title(false), "Cities: 2 of 3");
}

TEST_F(UserRecordWindowTest, TitleModes)
{
    fEnv.listMode = false;
    EXPECT_EQ(Title(false), "Customers (input)");
    fEnv.hasContext = false;
    EXPECT_EQ(Title(false), "Customers");
    fEnv.ownsWindow = false;
    EXPECT_EQ(Title(false), "(none)") << "only the owner's window gets a title";
    // An input form, a missing context and a window that is not the owner's all do without a
    // count, so the server was not asked.
    EXPECT_EQ(fEnv.requests18, 0);
    unsigned char title[256];
    fEnv.hasContext = true;
    fEnv.listMode = true;
    // ownsWindow is still false here: building the title does not depend on it, only setting it on
    // the window does.
    BuildRecordWindowTitle(false, title);
    EXPECT_EQ(Text(title), "Customers: 10 of 250");
}

TEST_F(UserRecordWindowTest, TheSaveQuestion)
{
    const std::pair<const char*, int16_t> cases[] = {
        {"bSave", kAskSaveSave}, {"bDontSave", kAskSaveDontSave}, {"bCancel", kAskSaveCancel},
        {"", 0}, {"bOther", 0}};
    for (const auto& [ended, answer] : cases) {
        fEnv.dialogEndedBy = ended;
        EXPECT_EQ(AskSaveRecord(5), answer) << ended;
    }
    // The argument 5 is the frame. The kind is 5 as well, but stays so when LeaveUserRecord passes
    // the frame 77. Called directly, the question raises no nesting.
    EXPECT_EQ(fEnv.calls.front(), "dialog SaveRecord kind 5 frame 5 until bDontSave nesting 0");
    ResetUserRecordWindowDelegate();
    EXPECT_EQ(AskSaveRecord(5), 0) << "no dialog runner, no answer";
}

TEST_F(UserRecordWindowTest, LeavingTheRecord)
{
    struct Case {
        const char* what;
        bool modified;
        // True means no dialog: a modified record is then accepted at once. With false, a modified
        // record brings up the save question, and an unmodified one is dropped either way.
        bool ask;
        // Chooses the last action once the record has been accepted or dropped: "end entry" when
        // true, "move" when false.
        bool validate;
        std::string endedBy;
        bool acceptWorks;
        bool result;
        std::vector<std::string> calls;
    };
    // Each log stops where leaving stops. When the user saves, event 70 is followed by the dialog
    // at nesting 1, then accept and move. A cancel ends after the dialog with neither accept nor
    // drop, and a failed save ends after accept; both return false, so the user stays on the
    // record.
    const Case cases[] = {
        {"unmodified, asked", false, true, false, "bSave", true, true, {"event 70", "drop", "move"}},
        {"unmodified, not asked: no dialog", false, false, true, "bSave", true, true,
            {"event 70", "drop", "end entry"}},
        {"modified, asked: saved without a dialog", true, true, true, "bCancel", true, true,
            {"event 70", "accept", "end entry"}},
        {"modified: the user saves", true, false, false, "bSave", true, true,
            {"event 70", "dialog SaveRecord kind 5 frame 77 until bDontSave nesting 1", "accept", "move"}},
        {"modified: the user drops it", true, false, false, "bDontSave", true, true,
            {"event 70", "dialog SaveRecord kind 5 frame 77 until bDontSave nesting 1", "drop", "move"}},
        {"modified: the user cancels", true, false, false, "bCancel", true, false,
            {"event 70", "dialog SaveRecord kind 5 frame 77 until bDontSave nesting 1"}},
        {"modified: the dialog ends otherwise", true, false, false, "", true, false,
            {"event 70", "dialog SaveRecord kind 5 frame 77 until bDontSave nesting 1"}},
        {"the save fails", true, true, true, "", false, false, {"event 70", "accept"}},
    };
    for (const Case& c : cases) {
        fEnv.calls.clear();
        fEnv.modified = c.modified;
        fEnv.dialogEndedBy = c.endedBy;
        fEnv.acceptWorks = c.acceptWorks;
        EXPECT_EQ(LeaveUserRecord(kContext, c.validate, c.ask, false), c.result) << c.what;
        EXPECT_EQ(fEnv.calls, c.calls) << c.what;
        // Checked for the cancelled cases too: the level raised around the dialog has to be
        // lowered on every way out.
        EXPECT_EQ(fEnv.nesting, 0) << c.what;
    }
    fEnv.calls.clear();
    fEnv.modified = true;
    // The record still counts as modified, yet it is dropped rather than accepted and no question
    // is asked.
    fEnv.savingForbidden = true;
    EXPECT_TRUE(LeaveUserRecord(kContext, false, true, true));
    EXPECT_EQ(fEnv.calls, (std::vector<std::string>{"event 70", "drop", "move"})) << "saving forbidden";

    fEnv.calls.clear();
    // A busy record and a failed leave check both refuse before event 70 is sent, so the log stays
    // empty.
    fEnv.busy = true;
    EXPECT_FALSE(LeaveUserRecord(kContext, true, true, false));
    fEnv.busy = false;
    fEnv.leaveCheck = false;
    EXPECT_FALSE(LeaveUserRecord(kContext, true, true, false));
    EXPECT_TRUE(fEnv.calls.empty());
    // leaveCheck is still false here, so the result true shows that a missing record is noticed
    // before that check is made. Without a record or a context there is nothing to hold the user
    // back.
    fEnv.hasRecord = false;
    EXPECT_TRUE(LeaveUserRecord(kContext, true, true, false));
    EXPECT_TRUE(LeaveUserRecord(nullptr, true, true, false));
}

TEST_F(UserRecordWindowTest, ValidatingReleasesEveryTablesCurrentRecord)
{
    // Gives the table a current record, so that its release by the call below can be seen.
    ASSERT_TRUE(LoadCurrentRecord(1, kCustomers, false, false));
    ASSERT_NE(GetTableState(kCustomers)->record, nullptr);
    fEnv.listMode = false;
    EXPECT_TRUE(LeaveUserRecordValidating(true));
    EXPECT_EQ(GetTableState(kCustomers)->record, nullptr);
    EXPECT_EQ(fEnv.calls, (std::vector<std::string>{"event 70", "drop", "end entry", "plug-ins"}));

    fEnv.calls.clear();
    fEnv.listMode = true;
    EXPECT_TRUE(LeaveUserRecordCancelling(true));
    EXPECT_TRUE(CloseUserRecordWindow(true));
    // The first two entries come from LeaveUserRecordCancelling, the other three from
    // CloseUserRecordWindow. In list mode the row is validated in place of the event, drop and end
    // entry seen above.
    EXPECT_EQ(fEnv.calls,
        (std::vector<std::string>{"validate row", "plug-ins", "validate row", "plug-ins", "close list"}));
    fEnv.calls.clear();
    EXPECT_EQ(RefreshUserRecordList(), 0);
    EXPECT_EQ(fEnv.calls, (std::vector<std::string>{"plug-ins", "redraw"}));
    // The table states belong to the process, not to the fixture, and are released while the
    // structure they were made for still exists.
    ReleaseProcessTableStates(CurrentDatabaseProcess().process);
}

TEST_F(UserRecordWindowTest, TheTableGuardSavesAndClearsTheSetOnce)
{
    // Byte 0 shows the set's whole path: A5 is saved and cleared to 0 by the outer guard, 0F
    // written inside survives the inner guard, and A5 comes back at the end, so a change made
    // under the guard is lost.
    fEnv.tableSet[0] = 0xA5;
    {
        UserTableGuard outer(1);
        EXPECT_EQ(fEnv.tableSet[0], 0);
        EXPECT_EQ(fEnv.nesting, 1);
        fEnv.tableSet[0] = 0x0F;   // a change made inside
        {
            UserTableGuard inner(2);
            EXPECT_EQ(UserTableGuard::ActiveGuards(), 2);
            EXPECT_EQ(fEnv.tableSet[0], 0x0F) << "a nested guard leaves the set";
            EXPECT_EQ(inner.Value(), 2);
        }
        // Read after the inner guard has ended and while the outer one still lives: two guards
        // have caused one notification and one redraw between them.
        EXPECT_EQ(fEnv.calls, (std::vector<std::string>{"notify", "redraw"}));
    }
    EXPECT_EQ(UserTableGuard::ActiveGuards(), 0);
    EXPECT_EQ(fEnv.tableSet[0], 0xA5) << "the outermost guard gives the set back";
    EXPECT_EQ(fEnv.nesting, 0);
}

TEST_F(UserRecordWindowTest, MenusFollowTheTableOfStates)
{
    using S = MenuCommandState;
    struct Case {
        const char* what;
        bool listMode;
        bool currentRow;
        bool currentForm;
        int32_t selection;
        int16_t history;
        std::map<int32_t, S> expected;   // the commands this case looks at
    };
    const Case cases[] = {
        {"list with a row and a form", true, true, true, 10, 2,
            {{MenuCommand(1800, 2), S::kEnabled}, {MenuCommand(1800, 3), S::kEnabled},
                {MenuCommand(181, 2), S::kEnabled}, {MenuCommand(181, 3), S::kEnabled},
                {MenuCommand(1800, 1), S::kEnabled}, {MenuCommand(1800, 5), S::kEnabled},
                {MenuCommand(1800, 6), S::kEnabled}, {MenuCommand(1703, 3), S::kEnabled},
                {MenuCommand(1801, 2), S::kEnabled}, {MenuCommand(1801, 3), S::kEnabled},
                {MenuCommand(1800, 13), S::kEnabled}}},
        {"list without a form", true, true, false, 10, 0,
            {{MenuCommand(1800, 2), S::kDisabled}, {MenuCommand(1800, 3), S::kDisabled},
                {MenuCommand(181, 2), S::kDisabled}, {MenuCommand(181, 3), S::kDisabled},
                {MenuCommand(1800, 6), S::kEnabled}, {MenuCommand(1703, 3), S::kDisabled}}},
        {"input form", false, true, true, 10, 0,
            {{MenuCommand(1800, 3), S::kDisabled}, {MenuCommand(1800, 1), S::kDisabled},
                {MenuCommand(1800, 5), S::kDisabled}, {MenuCommand(1800, 6), S::kDisabled},
                {MenuCommand(1801, 2), S::kDisabled}, {MenuCommand(1800, 9), S::kDisabled}}},
        {"empty list", true, false, true, 0, 0,
            {{MenuCommand(1801, 2), S::kDisabled}, {MenuCommand(1801, 3), S::kDisabled},
                {MenuCommand(1800, 13), S::kDisabled}, {MenuCommand(1800, 9), S::kDisabled},
                {MenuCommand(1800, 3), S::kDisabled}}},
    };
    // These states are expected in all the cases, whatever the list, row, form, selection or
    // history says.
    const std::map<int32_t, S> always = {
        {MenuCommand(151, 1), S::kDisabled}, {MenuCommand(172, 1), S::kEnabled},
        {MenuCommand(1701, 12), S::kEnabled}, {MenuCommand(1700, 8), S::kEnabled},
        {MenuCommand(1700, 11), S::kEnabled}, {MenuCommand(1702, 2), S::kChecked},
        {MenuCommand(1701, 10), S::kEnabled}, {MenuCommand(181, 1), S::kEnabled},
        {MenuCommand(181, 4), S::kEnabled},
        // Nobody logged in: no design, no privilege; the sample structure
        // has no menu bars open here.
        {MenuCommand(1702, 1), S::kDisabled}, {MenuCommand(1702, 3), S::kDisabled},
        {MenuCommand(1703, 4), S::kDisabled}};
    for (const Case& c : cases) {
        // A state left from the case before could otherwise satisfy a check for a command that
        // this case never set.
        fEnv.menus.clear();
        fEnv.menuOrder.clear();
        fEnv.calls.clear();
        fEnv.listMode = c.listMode;
        fEnv.currentRow = c.currentRow;
        fEnv.currentForm = c.currentForm;
        fEnv.selection = c.selection;
        fEnv.history = c.history;
        EXPECT_TRUE(UpdateUserModeMenus()) << c.what;
        for (const auto& [command, state] : always)
            EXPECT_EQ(fEnv.menus.at(command), state) << c.what << " " << command / 65536 << "," << command % 65536;
        // at() throws for a command that was never set, which fails the test as well. The message
        // splits the command into its upper and lower 16 bits, so MenuCommand(1702, 1) is printed
        // as 1702,1.
        for (const auto& [command, state] : c.expected)
            EXPECT_EQ(fEnv.menus.at(command), state) << c.what << " " << command / 65536 << "," << command % 65536;
        // 1702, 1 and 3 are unchecked before their enabled state is set.
        const auto unchecked = std::find(fEnv.menuOrder.begin(), fEnv.menuOrder.end(), MenuCommand(1702, 1));
        ASSERT_NE(unchecked, fEnv.menuOrder.end());
        EXPECT_EQ(fEnv.calls.front(), "methods") << c.what;
        EXPECT_EQ(fEnv.calls.back(), "table menu") << c.what;
        // Updating the menus also sets the window's title, exactly once per call; the list is
        // cleared below for the next case.
        EXPECT_EQ(fEnv.titles.size(), 1u) << c.what;
        fEnv.titles.clear();
    }

    // Behind another window of the process nothing changes.
    fEnv.menus.clear();
    fEnv.calls.clear();
    fEnv.inFront = false;
    EXPECT_FALSE(UpdateUserModeMenus());
    EXPECT_TRUE(fEnv.menus.empty());
    EXPECT_TRUE(fEnv.calls.empty());
    EXPECT_TRUE(fEnv.titles.empty());
}

TEST_F(UserRecordWindowTest, TheQueryEditorReplacesTheTablesQueryLines)
{
    EXPECT_EQ(RunUserQuery(), 0) << "no query editor";
    // Static because the delegate stays installed after the test body has returned, until TearDown
    // resets it; an ordinary local object would be gone by then.
    static class QueryEditing final : public EnvironmentDelegate {
    public:
        bool HasQueryEditor() override { return true; }
        int32_t RunQueryEditor(int16_t table, void** lines, void** extension, int16_t* count) override
        {
            sEnv->calls.push_back("query editor " + std::to_string(table));
            *lines = TbNewHandleClear(12);
            *extension = TbNewHandleClear(4);
            *count = 2;
            return 1;
        }
    } editing;
    SetUserRecordWindowDelegate(editing);
    TableState* state = GetTableState(kCustomers);
    ASSERT_NE(state, nullptr);
    // The old lines differ from the editor's in size and count, 6 bytes and 1 against 12 bytes and
    // 2, so the checks below can tell a replacement from lines left in place.
    state->queryLines.Reset(TbNewHandleClear(6));
    state->queryLineCount = 1;
    EXPECT_EQ(RunUserQuery(), 1);
    EXPECT_EQ(fEnv.calls, std::vector<std::string>{"query editor 1"});
    EXPECT_EQ(state->queryLineCount, 2);
    ASSERT_TRUE(state->queryLines);
    EXPECT_EQ(TbGetHandleSize(state->queryLines.Get()), 12);
    EXPECT_EQ(TbGetHandleSize(state->queryExtension.Get()), 4);
    ReleaseProcessTableStates(CurrentDatabaseProcess().process);
}

TEST_F(UserRecordWindowTest, NobodyLoggedInMayNotEnterTheDesign)
{
    // Compiled code lets a member of the design group in without asking for the lock, so the
    // refusal here is due to nobody being logged in.
    fEnv.compiled = true;
    EXPECT_FALSE(CanEnterDesign());
}

} // namespace
