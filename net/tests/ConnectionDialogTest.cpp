// The connection dialog, worked headless through its form model: pages,
// search replies, favourites and the choice.
#include "net/ConnectionDialog.h"

#include "net/ClientFolders.h"
#include "net/NetComponents.h"
#include "transport/NetParamBlock.h"
#include "net/ServerFileCache.h"
#include "net/tests/ClientLocalTestSupport.h"

#include "protocol/NetFileTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using clientlocal::FolderPath;

// Replies as a component delivers them: three Pascal strings per server.
std::string Replies(const std::vector<SearchReply>& replies)
{
    // Each string is a length byte followed by its characters, so { "Main", "eu", "1" } becomes 4
    // Main 2 eu 1 1. An empty text still adds its zero byte, which keeps three strings per server.
    // One byte holds the length, so texts must stay within 255 characters.
    std::string bytes;
    for (const SearchReply& r : replies) {
        for (const std::string* text : { &r.name, &r.second, &r.address }) {
            bytes += char(text->size());
            bytes += *text;
        }
    }
    return bytes;
}

// The component side of the searches: what each read answers, and what
// was asked.
struct SearchLog {
    // A test may change the replies between two ticks of the dialog, since each read encodes them
    // afresh.
    std::vector<SearchReply> replies;
    std::string zones;            // Pascal strings, one per zone
    int32_t zoneCount = 0;
    // Holds the encoded replies after Read has returned, because Read hands out a pointer and not
    // a copy.
    std::string bytes;
    int32_t opened = 0;
    int32_t closed = 0;
    // The value given to each start of a search, in order, so the length of the list tells how
    // often a search was started.
    std::vector<int32_t> startValues;
};

// Its address serves as the component's data; the number itself is not used.
int sAppleTalkData = 0;
// A Pascal string whose length byte is 9. The literal is split because a hex escape takes in every
// hex digit that follows, and the A of AppleTalk would become part of it.
unsigned char sAppleTalkName[] = "\x09" "AppleTalk";

// A second component, of the AppleTalk kind, which only says what it is.
void AppleTalkEntry(NetParamBlock* block)
{
    // Every selector is answered with success, but just the initialisation fills in anything.
    block->result = 0;
    if (block->selector == kNetSelInit) {
        block->componentData = &sAppleTalkData;
        block->name = sAppleTalkName;
        block->value = 1;
    }
}

// The component side of the searches, answered from the log.
class LoggedSearch final : public ServerSearchService {
public:
    // The log is borrowed, so it has to outlive this object.
    explicit LoggedSearch(SearchLog* log) : fLog(log) {}
    int16_t Open(int16_t, void** search) override
    {
        ++fLog->opened;
        *search = fLog;
        return 0;
    }
    int16_t Start(int16_t, void*, const unsigned char*, int32_t value) override
    {
        fLog->startValues.push_back(value);
        return 0;
    }
    int16_t Read(int16_t, void*, const uint8_t** bytes, int32_t* length, int32_t* count) override
    {
        // The bytes are rebuilt on every read, which ends the life of those handed out before. The
        // caller has to be done with them by the next read.
        fLog->bytes = Replies(fLog->replies);
        *bytes = reinterpret_cast<const uint8_t*>(fLog->bytes.data());
        *length = int32_t(fLog->bytes.size());
        *count = int32_t(fLog->replies.size());
        return 0;
    }
    int16_t ReadZones(int16_t, void*, const uint8_t** bytes, int32_t* length, int32_t* count) override
    {
        *bytes = reinterpret_cast<const uint8_t*>(fLog->zones.data());
        *length = int32_t(fLog->zones.size());
        *count = fLog->zoneCount;
        return 0;
    }
    // Closings are counted apart from openings, so a test can see that a search left open by a
    // dialog is closed with it.
    void Close(int16_t, void*) override { ++fLog->closed; }
    void SetSearchName(int16_t, const unsigned char*) override {}

private:
    SearchLog* fLog;
};

// Every dialog test runs against a scripted search. The tests put replies into fSearch, let the
// dialog's timer fetch them, and look at the lists through the form model by object name.
class ConnectionDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        SetServerSearchService(fSearchService);
    }
    void TearDown() override
    {
        ResetServerSearchService();
        ResetConnectionDialogRunner();
        UnloadNetworkComponents();
        // The flag is global and outlives the dialog that set it, so it is cleared here for the
        // next test.
        SetUpdateClientResources(false);
    }

    // The folder path ends with a separator, so the tests append a file name to it directly.
    std::string Favourites() const { return FolderPath(kClientFolderShared, true); }

    clientlocal::ClientLocalTree fTree;
    // Declared before the service that keeps its address, so it is built first and destroyed last.
    SearchLog fSearch;
    LoggedSearch fSearchService{&fSearch};
};

TEST(FavouriteRecordTest, RecordRoundTripsAndRefusesWhatDoesNotFit)
{
    FavouriteRecord record;
    record.address = "10.0.0.5:19813";
    record.userName = "alice";
    record.password = kFavouritePasswordPlaceholder;
    record.kind = 2;
    uint8_t bytes[kFavouriteRecordSize];
    ASSERT_EQ(WriteFavouriteRecord(record, bytes), 0);
    EXPECT_EQ(bytes[0], 14);
    EXPECT_EQ(bytes[82], 5);
    EXPECT_EQ(bytes[114], 14);
    FavouriteRecord back;
    ASSERT_EQ(ReadFavouriteRecord(bytes, sizeof bytes, &back), 0);
    EXPECT_EQ(back.address, record.address);
    EXPECT_EQ(back.userName, "alice");
    EXPECT_EQ(back.kind, 2);
    // One byte less than a full record is refused, whatever the fields hold.
    EXPECT_EQ(ReadFavouriteRecord(bytes, kFavouriteRecordSize - 1, &back), kFavouriteErrShort);

    struct Row {
        const char* field;
        FavouriteRecord record;
    };
    // Each text is one character longer than its field takes: 80 for the address, 30 for the user
    // name and for the password.
    const Row rows[] = {
        { "address", { std::string(81, 'a'), "", "", 2 } },
        { "user", { "a", std::string(31, 'u'), "", 2 } },
        { "password", { "a", "", std::string(31, 'p'), 2 } },
    };
    for (const Row& row : rows) {
        // The buffer starts as zeros, so a length byte written before the refusal would show at
        // its start.
        uint8_t untouched[kFavouriteRecordSize] = {};
        EXPECT_EQ(WriteFavouriteRecord(row.record, untouched), kFavouriteErrTooLong) << row.field;
        EXPECT_EQ(untouched[0], 0) << row.field << ": nothing written";
    }
    // A length byte beyond its field is cut to the field.
    bytes[0] = 200;
    ASSERT_EQ(ReadFavouriteRecord(bytes, sizeof bytes, &back), 0);
    // The length byte says 200 and the field holds 80, so the read succeeds with 80 characters
    // instead of running on into the user name.
    EXPECT_EQ(back.address.size(), 80u);
}

TEST(FavouriteRecordTest, SearchRepliesAreReadWithinTheirBytes)
{
    // The first server takes 4 + 2 + 9 = 15 bytes and the second 4 + 1 + 9 = 14, so there are 29
    // in all.
    std::string bytes = Replies({ { "One", "x", "10.0.0.1" }, { "Two", "", "10.0.0.2" } });
    std::vector<SearchReply> replies;
    EXPECT_TRUE(ParseSearchReplies(reinterpret_cast<const uint8_t*>(bytes.data()),
        int32_t(bytes.size()), 2, &replies));
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1].address, "10.0.0.2");
    replies.clear();
    // With 28 bytes the last address announces 8 characters and just 7 are left. The parse fails,
    // but the complete first server stays in the list.
    EXPECT_FALSE(ParseSearchReplies(reinterpret_cast<const uint8_t*>(bytes.data()),
        int32_t(bytes.size()) - 1, 2, &replies)) << "the last string is cut";
    EXPECT_EQ(replies.size(), 1u);
}

TEST_F(ConnectionDialogTest, WithoutFavouritesTheTcpPageOpensAndAnAcceptedServerBecomesOne)
{
    fSearch.replies = { { "Main", "eu", "127.0.0.1:19813" }, { "Backup", "", "127.0.0.1:19814" } };
    {
        // The inner scope ends the dialog's life before the count of closed searches is checked.
        DBOpenDialogClient dialog(/*showTcpFirst=*/false);
        dialog.PrepareOpen();
        dialog.InitDialog();
        EXPECT_EQ(dialog.CurrentPage(), kPageTcp) << "no favourites";
        EXPECT_FALSE(dialog.OkEnabled());
        EXPECT_EQ(dialog.Tabs().size(), 3u) << "favourites, TCP/IP, address: no IPX or AppleTalk";
        EXPECT_EQ(dialog.TimerTicks(), 15);
        // The first tick does the whole round: it opens the search, starts it and reads the
        // replies into the lists.
        dialog.OnTimer();
        EXPECT_EQ(fSearch.opened, 1);
        EXPECT_EQ(fSearch.startValues, std::vector<int32_t>{ 1000 });
        // The replies came as Main, Backup. Sorting moves whole servers, so the second column must
        // follow with the empty text first and "eu" second.
        EXPECT_EQ(dialog.Lines("tIPList"), (std::vector<std::string>{ "Backup", "Main" })) << "sorted";
        EXPECT_EQ(dialog.Lines("tIPList2"), (std::vector<std::string>{ "", "eu" }));
        dialog.SelectLine("tIPList", 2);
        dialog.DoObjectAction("tIPList");
        EXPECT_TRUE(dialog.OkEnabled());
        dialog.DoObjectAction("bOK");
        ASSERT_TRUE(dialog.IsAccepted());
        // The favourite is written on acceptance, so the file checks further down depend on this
        // call.
        dialog.OnAccepted();
        int16_t kind = 0;
        std::string name, address;
        ASSERT_TRUE(dialog.GetChoice(&kind, &name, &address));
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(name, "Main");
        EXPECT_EQ(address, "127.0.0.1:19813");
    }
    EXPECT_EQ(fSearch.closed, 1) << "the destructor closes the open search";

    const std::string file = Favourites() + "Main";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), uintmax_t(kFavouriteRecordSize));
    // The file is readable and writable by its owner and by nobody else, since a record has room
    // for a user name and a password.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write);
    uint32_t type = 0;
    ASSERT_TRUE(ReadFileType(file.c_str(), &type));
    EXPECT_EQ(type, kFavouriteFileType);
    std::string bytes = xmltest::ReadFile(file);
    FavouriteRecord record;
    ASSERT_EQ(ReadFavouriteRecord(reinterpret_cast<const uint8_t*>(bytes.data()),
        int32_t(bytes.size()), &record), 0);
    // The password field holds a fixed placeholder, not something the user typed.
    EXPECT_EQ(record.password, kFavouritePasswordPlaceholder);
    EXPECT_EQ(record.userName, "");

    // The next dialog opens on the favourites with the newest selected.
    fSearch.replies = { { "Zeta", "", "127.0.0.1:2" } };
    {
        DBOpenDialogClient dialog(false);
        dialog.PrepareOpen();
        dialog.InitDialog();
        // The dialog now opens on the favourites, because one exists, so the TCP/IP tab has to be
        // chosen before its list can be used.
        dialog.SelectTab(2);
        dialog.DoObjectAction("fTab");
        dialog.OnTimer();
        dialog.SelectLine("tIPList", 1);
        dialog.DoObjectAction("bOK");
        dialog.OnAccepted();
    }
    // Zeta was written after Main and would count as the newest. Setting it back one hour behind
    // Main makes the order certain, whatever the resolution of the file times.
    fs::last_write_time(Favourites() + "Zeta", fs::last_write_time(file) - std::chrono::hours(1));
    DBOpenDialogClient dialog(false);
    dialog.PrepareOpen();
    dialog.InitDialog();
    EXPECT_EQ(dialog.CurrentPage(), kPageFavourites);
    EXPECT_EQ(dialog.Lines("tFavoris"), (std::vector<std::string>{ "Main", "Zeta" }));
    EXPECT_EQ(dialog.SelectedLine("tFavoris"), 1) << "the most recently used";
    EXPECT_TRUE(dialog.OkEnabled());
}

TEST_F(ConnectionDialogTest, RepliesSeenTwiceAreListedOnce)
{
    DBOpenDialogClient dialog(/*showTcpFirst=*/true);
    dialog.PrepareOpen();
    dialog.InitDialog();
    // Two replies are the same in all three texts and the third differs in its address alone. Name
    // and second text are therefore not enough to call two servers equal, and two lines remain.
    fSearch.replies = { { "Main", "a", "10.0.0.1" }, { "Main", "a", "10.0.0.1" },
        { "Main", "a", "10.0.0.2" } };
    dialog.OnTimer();
    dialog.OnTimer();   // the same replies again, merged
    EXPECT_EQ(dialog.Lines("tIPList"), (std::vector<std::string>{ "Main", "Main" }));
    EXPECT_EQ(dialog.Lines("tIPList3"), (std::vector<std::string>{ "10.0.0.1", "10.0.0.2" }));
    // A single start value after two ticks means that the second tick read again without starting
    // the search anew.
    EXPECT_EQ(fSearch.startValues, std::vector<int32_t>{ 1000 }) << "restarted only after 600 ticks";
}

TEST_F(ConnectionDialogTest, AppleTalkPageWithoutZonesShowsTheAnyZone)
{
    // The component is registered before the dialog is made, so the dialog finds it and adds a
    // fourth tab, placed before the address page.
    ASSERT_EQ(RegisterNetworkComponent(&AppleTalkEntry, 1, nullptr), 0);
    DBOpenDialogClient dialog(false);
    dialog.PrepareOpen();
    dialog.InitDialog();
    EXPECT_EQ(dialog.Tabs().size(), 4u);
    EXPECT_EQ(dialog.Text("vInfoADSP"), "AppleTalk");
    dialog.SelectTab(3);
    dialog.DoObjectAction("fTab");
    EXPECT_EQ(dialog.CurrentPage(), kPageAppleTalk);
    EXPECT_EQ(dialog.Lines("tNBPList"), std::vector<std::string>{ "*" });

    // With zones, a chosen zone becomes the next search's name.
    fSearch.zones = std::string("\x05North\x05South", 12);
    // The count has to agree with the bytes: two zones of 1 + 5 bytes each make the 12 given
    // above.
    fSearch.zoneCount = 2;
    // The zones are read as the page is entered, so the test leaves for the TCP/IP page and comes
    // back to have them read again.
    dialog.SelectTab(2);
    dialog.DoObjectAction("fTab");
    dialog.SelectTab(3);
    dialog.DoObjectAction("fTab");
    EXPECT_EQ(dialog.Lines("tNBPList"), (std::vector<std::string>{ "North", "South" }));
    dialog.SelectLine("tNBPList", 2);
    dialog.DoObjectAction("tNBPList");
    // The reply is fixed by the test. Its name must arrive in the second list and its address in
    // the third, while the first goes on showing the zones.
    fSearch.replies = { { "Lab", "", "South:Lab" } };
    dialog.OnTimer();
    EXPECT_EQ(dialog.Lines("tNBPList2"), std::vector<std::string>{ "Lab" });
    EXPECT_EQ(dialog.Lines("tNBPList3"), std::vector<std::string>{ "South:Lab" });
}

TEST_F(ConnectionDialogTest, AddressPageAndFavouriteButtons)
{
    DBOpenDialogClient dialog(false);
    dialog.PrepareOpen();
    dialog.InitDialog();
    dialog.SelectTab(3);   // favourites, TCP/IP, address
    dialog.DoObjectAction("fTab");
    EXPECT_EQ(dialog.CurrentPage(), kPageAddress);
    dialog.SetText("vAddress", "127.0.0.1:7");
    // The object action makes the dialog judge the fields again; setting the text alone stands for
    // typing.
    dialog.DoObjectAction("vAddress");
    EXPECT_FALSE(dialog.OkEnabled()) << "a name is needed too";
    dialog.SetText("vBaseName", "Typed");
    dialog.DoObjectAction("vBaseName");
    EXPECT_TRUE(dialog.OkEnabled());
    dialog.DoObjectAction("bOK");
    dialog.OnAccepted();
    ASSERT_TRUE(fs::exists(Favourites() + "Typed"));

    // A chosen name that is no plain file name gets no favourite.
    for (const char* name : { "../Outside", "..", "a/b" }) {
        DBOpenDialogClient other(false);
        other.PrepareOpen();
        other.InitDialog();
        other.SelectTab(3);
        other.DoObjectAction("fTab");
        other.SetText("vAddress", "127.0.0.1:7");
        other.SetText("vBaseName", name);
        other.DoObjectAction("bOK");
        other.OnAccepted();
        // The favourites path ends with a separator, so the first parent_path only drops that and
        // the second goes up one folder. That is where "../Outside" would have landed.
        EXPECT_FALSE(fs::exists(fs::path(Favourites()).parent_path().parent_path() / "Outside"));
        EXPECT_FALSE(fs::exists(Favourites() + "a"));
    }

    DBOpenDialogClient favourites(false);
    favourites.PrepareOpen();
    favourites.InitDialog();
    // Typed is alone in the list, so none of the three names above left a favourite.
    ASSERT_EQ(favourites.Lines("tFavoris"), std::vector<std::string>{ "Typed" });
    favourites.DoObjectAction("bDown");
    EXPECT_EQ(favourites.SelectedLine("tFavoris"), 1) << "stays within the list";
    // Deleting takes away both the line and the file behind it.
    favourites.DoObjectAction("bDelete@");
    EXPECT_TRUE(favourites.Lines("tFavoris").empty());
    EXPECT_FALSE(fs::exists(Favourites() + "Typed"));

    favourites.SetCheckBox(true);
    favourites.DoObjectAction("chkUpdateClientResources");
    EXPECT_TRUE(UpdateClientResources());
    // Creating the dialog is enough to clear the flag; it is neither prepared nor shown here.
    DBOpenDialogClient fresh(false);
    EXPECT_FALSE(UpdateClientResources()) << "cleared when a dialog is created";
}

} // namespace
