// The connection sequence, headless: the database opening connects to the
// built kqserver on a loopback port, the dialog is answered by the test
// through its form model, and the server search by the test's replies.
#include "net/ConnectionSequence.h"

#include "net/ClientFolders.h"
#include "net/ConnectionDialog.h"
#include "net/ConnectionServices.h"
#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "net/RestoreInfo.h"
#include "net/tests/ClientLocalTestSupport.h"
#include "net/tests/KqServerProcess.h"

#include "protocol/NetFileTypes.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using clientlocal::FolderPath;
using kqtest::KqServer;

// The address is a Pascal string: p[0] is the length and the characters start at p[1], with no
// terminator to rely on.
std::string AddressText(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// What the sequence asked of the shell, the dialog and the search.
struct World {
    // The shell, the dialog runner and the search all share this one record. A test sets the
    // answers before it runs the sequence and reads the counts and lists afterwards.
    std::vector<std::string> opened;           // addresses the database opening was given
    // Decides whether the database opens. Left empty, it refuses every address.
    std::function<bool(const ServerRecord&)> open;
    bool loggedIn = true;
    bool databaseOpen = false;
    bool optionKey = false;
    std::vector<std::string> documents;
    std::vector<std::function<bool(DBOpenDialogClient&)>> dialogs;   // one per run of the dialog
    int32_t dialogRuns = 0;
    std::vector<int16_t> dialogPages;          // the page each dialog opened on
    std::string replies;
    int32_t replyCount = 0;
    int32_t searches = 0;
    uint32_t reopenAction = 0;
    int32_t ended = 0;
};

// The typed-address page of the dialog, accepted.
std::function<bool(DBOpenDialogClient&)> TypeAddress(const std::string& address, const std::string& name)
{
    // Both texts are captured by value, because the answer runs later, when the strings given to
    // TypeAddress may be gone.
    return [address, name](DBOpenDialogClient& dialog) {
        // The address page is the last tab, so the number of tabs finds it whichever network
        // components are present.
        dialog.SelectTab(int32_t(dialog.Tabs().size()));
        dialog.DoObjectAction("fTab");
        dialog.SetText("vAddress", address);
        dialog.SetText("vBaseName", name);
        // Both fields are filled by now, so this one action lets the dialog see address and name
        // together and enable OK.
        dialog.DoObjectAction("vBaseName");
        dialog.DoObjectAction("bOK");
        return dialog.IsAccepted();
    };
}

// The shell's answers come from the world, which keeps what was asked.
class WorldShell final : public NullConnectionSequenceShell {
public:
    explicit WorldShell(World* world) : fWorld(world) {}
    bool OpenDatabase(ServerRecord& record) override
    {
        // The address is noted before the test's function is called, so that function can tell the
        // first attempt from later ones by the size of the list.
        fWorld->opened.push_back(AddressText(record.address));
        return fWorld->open && fWorld->open(record);
    }
    bool UserLoggedIn() override { return fWorld->loggedIn; }
    bool DatabaseIsOpen() override { return fWorld->databaseOpen; }
    bool OptionKeyDown() override { return fWorld->optionKey; }
    bool StartupDocument(int32_t index, char* path, int32_t size) override
    {
        // A false answer ends the list of startup documents. With no documents, index 0 already
        // gives it.
        if (index >= int32_t(fWorld->documents.size()))
            return false;
        std::strncpy(path, fWorld->documents[size_t(index)].c_str(), size_t(size) - 1);
        return true;
    }
    void RequestReopen(uint32_t action) override { fWorld->reopenAction = action; }
    void SequenceEnded(bool) override { ++fWorld->ended; }

private:
    World* fWorld;
};

// Each run of the dialog is answered by the world's next answer.
class WorldDialog final : public ConnectionDialogRunner {
public:
    explicit WorldDialog(World* world) : fWorld(world) {}
    bool RunModal(DBOpenDialogClient& dialog) override
    {
        // The page is noted before the answer runs, as answers change tabs themselves.
        fWorld->dialogPages.push_back(dialog.CurrentPage());
        // The run is counted even when no answer is left for it. A run past the end of the list
        // returns false, which stands for a cancelled dialog, so a test without answers cancels
        // the first one.
        const int32_t run = fWorld->dialogRuns++;
        return run < int32_t(fWorld->dialogs.size()) && fWorld->dialogs[size_t(run)](dialog);
    }
    void PostQuit() override {}

private:
    World* fWorld;
};

// The search counts its runs and reads the world's replies; it starts,
// closes and names nothing.
class WorldSearch final : public ServerSearchService {
public:
    explicit WorldSearch(World* world) : fWorld(world) {}
    int16_t Open(int16_t, void** handle) override
    {
        // Openings are what searches counts, so the count shows whether the sequence searched the
        // network at all.
        ++fWorld->searches;
        *handle = fWorld;
        return 0;
    }
    int16_t Start(int16_t, void*, const unsigned char*, int32_t) override { return 0; }
    int16_t Read(int16_t, void*, const uint8_t** bytes, int32_t* length, int32_t* count) override
    {
        *bytes = reinterpret_cast<const uint8_t*>(fWorld->replies.data());
        *length = int32_t(fWorld->replies.size());
        *count = fWorld->replyCount;
        return 0;
    }
    // The error means there are no zones to list; the tests here stay on TCP/IP.
    int16_t ReadZones(int16_t, void*, const uint8_t**, int32_t*, int32_t*) override { return -1; }
    void Close(int16_t, void*) override {}
    void SetSearchName(int16_t, const unsigned char*) override {}

private:
    World* fWorld;
};

// The fixture replaces the shell, the dialog runner and the search, but keeps the real sequence,
// components and connection code. A test chooses between Opens, which just takes the address, and
// OpenConnects, which needs a running server.
class ConnectionSequenceTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterRequestChannel();
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        // The component can be looked up only once the components are loaded, so this line has to
        // follow the load.
        SetConnectionComponent(NetFindComponent(kNetKindTcp));
        // A lower limit than the usual one, which TearDown puts back, so that a server that does
        // not answer ends the test sooner.
        SetNetWaitLimit(20000);
        SetConnectionSequenceShell(fShell);
        SetConnectionDialogRunner(fDialog);
        SetServerSearchService(fSearch);
    }
    void TearDown() override
    {
        // The order matters: the connection is closed first, then its address is freed through the
        // component, and the components are unloaded near the end.
        CloseServerConnection();
        ForgetServerAddress();
        ResetConnectionSequence();
        ResetConnectionSequenceShell();
        ResetConnectionDialogRunner();
        ResetServerSearchService();
        // The value -1 means that the test made no resource file.
        if (fResources != -1)
            TbCloseResFile(fResources);
        UnloadNetworkComponents();
        // The main connection record is global, so it is emptied for the next test.
        MainConnectionRecord() = ConnectionRecord();
        SetNetWaitLimit(5 * 60 * 1000);
    }

    // The connection's address record goes with the connection.
    static void ForgetServerAddress()
    {
        if (ServerAddress() != nullptr)
            NetFreeAddress(ServerAddress(), ConnectionComponent());
        // Clearing the pointer after freeing makes a second call harmless, and the tests do call
        // this more than once.
        SetServerAddress(nullptr);
    }
    // The database opening takes the address and opens (true) without
    // connecting.
    static bool Opens(const ServerRecord& record)
    {
        // The old address is freed before the new one takes its place. From then on the kept
        // address belongs to the connection, and ForgetServerAddress frees it in the end.
        ForgetServerAddress();
        SetServerAddress(record.addressRecord);
        return true;
    }
    // The database opening connects to the server for real.
    void OpenConnects()
    {
        fWorld.open = [](const ServerRecord& record) {
            ForgetServerAddress();
            SetServerAddress(record.addressRecord);
            ConnectToServer(record.addressRecord);
            // Success needs both: no client error and a link in the main record.
            return GetClientError() == 0 && MainConnectionRecord().link != nullptr;
        };
    }
    // Makes this a built client: 'STR ' 100 names the application, 'STR '
    // 101 its published server.
    void MakeBuiltClient()
    {
        const std::string path = fTree.App() + "client.rsrc";
        TbCreateResFile(path.c_str());
        fResources = TbOpenResFile(path.c_str());
        ASSERT_NE(fResources, -1);
        for (auto [id, text] : { std::pair<int16_t, std::string>{ 100, "MyApp" }, { 101, "MyApp.4db" } }) {
            // One byte more than the text, for the length in front. "MyApp" takes 6 bytes, the
            // first of them 5.
            Handle h = TbNewHandle(int32_t(text.size()) + 1);
            (*h)[0] = char(text.size());
            std::memcpy(*h + 1, text.data(), text.size());
            // A Pascal string of length 0, so the resource is added without a name.
            const unsigned char noName[1] = { 0 };
            TbAddResource(h, FourCC("STR "), id, noName);
        }
        ASSERT_TRUE(IsBuiltClient());
    }
    void SetReplies(const std::vector<SearchReply>& replies)
    {
        // The old replies are dropped first, so calling this with an empty list makes later
        // searches find nothing.
        fWorld.replies.clear();
        for (const SearchReply& r : replies) {
            for (const std::string* text : { &r.name, &r.second, &r.address }) {
                fWorld.replies += char(text->size());
                fWorld.replies += *text;
            }
        }
        // The count is of servers, not of strings; each server has three strings in the bytes.
        fWorld.replyCount = int32_t(replies.size());
    }
    std::string DezudirAdarod() const
    {
        return FolderPath(kClientFolderExtensions, true) + kDezudirAdarodFileName;
    }

    clientlocal::ClientLocalTree fTree;
    // Declared before the shell, the dialog and the search, which all keep its address.
    World fWorld;
    WorldShell fShell{&fWorld};
    WorldDialog fDialog{&fWorld};
    WorldSearch fSearch{&fWorld};
    int16_t fResources = -1;
};

TEST_F(ConnectionSequenceTest, StartupDocumentNamesTheServer)
{
    KqServer server({});
    OpenConnects();
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    FavouriteRecord record;
    record.address = address;
    record.userName = "alice";
    record.password = "secret";
    record.kind = kNetKindTcp;
    uint8_t bytes[kFavouriteRecordSize];
    ASSERT_EQ(WriteFavouriteRecord(record, bytes), 0);
    // The document is a favourite record in a file of its own, so a double-clicked connection and
    // a stored favourite share one format.
    const std::string document = fTree.App() + "Sales.connection";
    xmltest::WriteFile(document, std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
    // The file type, not the name's ending, marks the file as a connection document.
    ASSERT_EQ(WriteFileTypeAndCreator(document.c_str(), FourCC("paTH"), FourCC("KQCL")), 0);
    const std::string other = fTree.App() + "notes.txt";
    xmltest::WriteFile(other, std::string(148, 'x'));
    // The text file comes first and has no type set, so the sequence has to pass over it and go on
    // to the next document. Had it been used, a second address would show up in the opened list.
    fWorld.documents = { other, document };

    EXPECT_TRUE(OpenServerConnection());
    EXPECT_EQ(fWorld.opened, std::vector<std::string>{ address });
    EXPECT_NE(MainConnectionRecord().link, nullptr);
    EXPECT_EQ(fWorld.dialogRuns, 0);
    EXPECT_EQ(ConnectionLoginDefault(), "alice") << "the user name only; no password is kept";
    EXPECT_EQ(fWorld.ended, 1);
    // The connection is closed before the server is asked to stop, and a result of 0 then shows
    // that it ended normally. Its log is printed if it did not.
    CloseServerConnection();
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

TEST_F(ConnectionSequenceTest, BuiltClientFindsItsPublishedServerAndRemembersIt)
{
    MakeBuiltClient();
    KqServer server({});
    OpenConnects();
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    // The resource names MyApp.4db while the reply says myapp.KQC, so neither letter case nor that
    // ending may prevent the match. The first reply belongs to another application and must be
    // skipped.
    SetReplies({ { "Other.kqc", "", "127.0.0.1:1" }, { "myapp.KQC", "pub", address } });

    EXPECT_TRUE(OpenServerConnection());
    EXPECT_EQ(fWorld.searches, 1);
    EXPECT_EQ(fWorld.opened, std::vector<std::string>{ address });
    EXPECT_EQ(fWorld.dialogRuns, 0);
    unsigned char kept[256];
    // The buffer has room for the longest Pascal string, a length byte and 255 characters.
    ASSERT_TRUE(ReadDezudirAdarodAddress(kept)) << "written after the search";
    EXPECT_EQ(AddressText(kept), address);
    CloseServerConnection();

    // The next start reads the file and needs no search.
    ResetConnectionSequence();
    SetReplies({});
    fWorld.opened.clear();
    EXPECT_TRUE(OpenServerConnection());
    // The count is still 1 from the first start, and the replies are empty now, so the address can
    // have come only from the file.
    EXPECT_EQ(fWorld.searches, 1);
    EXPECT_EQ(fWorld.opened, std::vector<std::string>{ address });
    CloseServerConnection();
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

TEST_F(ConnectionSequenceTest, OptionKeySkipsTheAutomaticTries)
{
    MakeBuiltClient();
    // A kept address is put in place so that there is something to skip; without the option key
    // the sequence would try it before showing a dialog.
    ASSERT_TRUE(WriteKeptAddressText(DezudirAdarod().c_str(), kDezudirAdarodAddressKey,
        "127.0.0.1:19813"));
    fWorld.optionKey = true;
    // No dialog answers are set, so the runner cancels the first dialog and the sequence ends with
    // false.
    EXPECT_FALSE(OpenServerConnection()) << "the dialog was cancelled";
    EXPECT_TRUE(fWorld.opened.empty());
    EXPECT_EQ(fWorld.searches, 0);
    EXPECT_EQ(fWorld.dialogRuns, 1);
    EXPECT_EQ(fWorld.dialogPages, std::vector<int16_t>{ kPageTcp }) << "no favourites";
}

TEST_F(ConnectionSequenceTest, DialogComesBackUntilADatabaseOpens)
{
    KqServer server({});
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    // The first choice's database does not open; the second one does.
    fWorld.open = [this](const ServerRecord& record) {
        // The shell adds the address to the list before calling this, so a size of 1 means the
        // first attempt. Nothing is connected for it, and port 9 needs no listener.
        if (fWorld.opened.size() == 1)
            return false;
        ForgetServerAddress();
        SetServerAddress(record.addressRecord);
        // What an earlier server said of its last restore is forgotten
        // as the connection is attempted.
        LastRestoreInfo() = RestoreInfo{12, 5, 2025, 3600};
        ConnectToServer(record.addressRecord);
        // The record was filled just before the connection, so zeros here show that connecting
        // cleared it and that it was not simply empty all along.
        EXPECT_EQ(LastRestoreInfo().year, 0);
        EXPECT_EQ(LastRestoreInfo().time, 0);
        return GetClientError() == 0;
    };
    fWorld.dialogs = { TypeAddress("127.0.0.1:9", "First"), TypeAddress(address, "Main") };
    EXPECT_TRUE(OpenServerConnection());
    EXPECT_EQ(fWorld.opened, (std::vector<std::string>{ "127.0.0.1:9", address }));
    ASSERT_EQ(fWorld.dialogPages.size(), 2u);
    EXPECT_EQ(fWorld.dialogPages[1], kPageTcp) << "after a failure, on the TCP/IP page";
    // First has a favourite too, although its database did not open: accepting the dialog writes
    // it, before the opening is tried.
    for (const char* favourite : { "First", "Main" })
        EXPECT_TRUE(fs::exists(FolderPath(kClientFolderShared, false) + favourite)) << favourite;
    // The end is reported once for the whole sequence, not once for each dialog.
    EXPECT_EQ(fWorld.ended, 1);
    CloseServerConnection();
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

TEST_F(ConnectionSequenceTest, DatabaseOpenedWithoutALoggedInUserEndsWithFalse)
{
    // The database opens here and only the login is missing. That ends the sequence, unlike a
    // database that fails to open, which brings the dialog back.
    fWorld.open = &Opens;
    fWorld.loggedIn = false;
    fWorld.dialogs = { TypeAddress("127.0.0.1:9", "Main") };
    EXPECT_FALSE(OpenServerConnection());
    EXPECT_EQ(fWorld.dialogRuns, 1) << "no second dialog";
    EXPECT_EQ(fWorld.opened.size(), 1u);
}

TEST_F(ConnectionSequenceTest, AnotherDatabaseIsOpenedWithTheKeptChoice)
{
    fWorld.open = &Opens;
    fWorld.dialogs = { TypeAddress("127.0.0.1:9", "First"), TypeAddress("127.0.0.1:10", "Other") };
    // The world's databaseOpen is still false, so the call is refused before a dialog is shown and
    // the first answer is left for the real run.
    EXPECT_FALSE(OpenAnotherDatabase(true)) << "only while a database is open";
    EXPECT_EQ(fWorld.dialogRuns, 0);
    ASSERT_TRUE(OpenServerConnection());
    fWorld.databaseOpen = true;
    // The dialog runs now, but the chosen database is not opened yet. The choice is kept and the
    // shell is asked to reopen; the next run of the sequence does the opening.
    ASSERT_TRUE(OpenAnotherDatabase(/*showTcpFirst=*/true));
    EXPECT_EQ(fWorld.reopenAction, kReopenAction);
    EXPECT_EQ(fWorld.dialogPages, (std::vector<int16_t>{ kPageTcp, kPageTcp }));

    // The next run finds nothing automatically and takes the kept choice.
    EXPECT_TRUE(OpenServerConnection());
    EXPECT_EQ(fWorld.dialogRuns, 2) << "no dialog";
    // Two addresses after two dialogs: the first run opened First, and the second took Other from
    // the kept choice.
    EXPECT_EQ(fWorld.opened, (std::vector<std::string>{ "127.0.0.1:9", "127.0.0.1:10" }));
    // Just the calls of OpenServerConnection count as runs; choosing another database in between
    // does not.
    EXPECT_EQ(ConnectionSequenceRuns(), 2);
}

// A session opened without the sequence (a server given on the command
// line) may still switch: the sequence's first run then takes the kept
// choice too, without asking again.
TEST_F(ConnectionSequenceTest, TheKeptChoiceIsTakenOnTheSequencesFirstRun)
{
    fWorld.open = &Opens;
    fWorld.databaseOpen = true;
    fWorld.dialogs = { TypeAddress("127.0.0.1:11", "Chosen") };
    ASSERT_TRUE(OpenAnotherDatabase(/*showTcpFirst=*/true));
    // Choosing a database is no run of the sequence, so the kept choice has to survive until the
    // first run that follows.
    EXPECT_EQ(ConnectionSequenceRuns(), 0);
    EXPECT_TRUE(OpenServerConnection());
    EXPECT_EQ(fWorld.dialogRuns, 1) << "no dialog";
    EXPECT_EQ(fWorld.opened, (std::vector<std::string>{ "127.0.0.1:11" }));
}

TEST(MatchServerNameTest, NamesCompareInUpperCase)
{
    std::string replies;
    // Six strings make two servers, each with name, second text and address. The names differ in
    // case from the wanted ones below, so a match needs the comparison to ignore case.
    for (const char* text : { "alpha.kqc", "", "10.0.0.1", "Beta.KQC", "x", "10.0.0.2" }) {
        replies += char(std::strlen(text));
        replies += text;
    }
    // The pointer is taken after the last append, as a growing string may move its bytes.
    const auto* bytes = reinterpret_cast<const uint8_t*>(replies.data());
    unsigned char wanted[256];
    unsigned char address[256];
    struct Row {
        const char* wanted;
        const char* address;   // null: no match
    };
    const Row rows[] = { { "BETA.kqc", "10.0.0.2" }, { "Alpha.KQC", "10.0.0.1" }, { "gamma.kqc", nullptr } };
    for (const Row& row : rows) {
        // The wanted name is passed as a Pascal string, so its length goes in front and no
        // terminator is copied.
        wanted[0] = uint8_t(std::strlen(row.wanted));
        std::memcpy(wanted + 1, row.wanted, wanted[0]);
        bool found = MatchServerName(bytes, int32_t(replies.size()), 2, wanted, address);
        EXPECT_EQ(found, row.address != nullptr) << row.wanted;
        // The address is looked at only after a match, since the buffer may still hold the one
        // from an earlier row.
        if (found) {
            EXPECT_EQ(AddressText(address), row.address) << row.wanted;
        }
    }
    // The first name alone needs 1 + 9 = 10 bytes, so with 5 the very first string is already cut.
    EXPECT_FALSE(MatchServerName(bytes, 5, 2, wanted, address)) << "cut replies are not read past";
}

} // namespace
