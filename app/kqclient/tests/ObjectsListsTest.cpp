// The shared lists of design-object names over the sample application as
// the built kqserver serves it, opened as the program opens it: the tables
// with their fields, the tables with their forms, the project methods and
// the choice lists come from the served structure; two panes that acquire
// a list share it, and it lives until the last lets go; a refresh and a
// renamed method keep each pane's selection; a choice list stored by the
// language shows in the list at once; a renamed table moves to its place
// with its field list kept; and a list drawn with the
// structure's pictures has the structure's resource file current.
#include "app/kqclient/DatabaseClientWiring.h"

#include "language/runtime/ChoiceLists.h"
#include "language/runtime/HierList.h"
#include "language/runtime/MethodNameTables.h"
#include "language/runtime/ObjectsLists.h"
#include "db/session/DatabaseOpening.h"
#include "db/session/DatabaseSessionDelegate.h"

#include "structure/SecurityHooks.h"
#include "structure/SharedServices.h"
#include "structure/tests/SecurityFakes.h"
#include "structure/VSecurityManager.h"

#include "structure/OpenStructure.h"

#include "protocol/VStructure.h"

#include "net/ClientFolders.h"
#include "net/ConnectionSequence.h"
#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "net/tests/KqServerProcess.h"

#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace objectslists {

namespace fs = std::filesystem;
using hier::HListItem;
using hier::HListRecord;

std::string Text(const HListItem* item)
{
    return item == nullptr ? "<none>" : std::string(reinterpret_cast<const char*>(item->text + 1), item->text[0]);
}

// The texts of a chain, joined by ",", each item's children in braces.
std::string Describe(const HListItem* chain)
{
    std::string out;
    // The separator goes in before each item but the first. Children are described by the same
    // function in turn, so a subtable with four fields reads as "Lines{City,Item,Price,Quantity}";
    // an item without children gets no braces and ends the recursion.
    for (const HListItem* item = chain; item != nullptr; item = item->next) {
        if (!out.empty())
            out += ",";
        out += Text(item);
        if (const HListItem* children = hier::HListChildren(item))
            out += "{" + Describe(children) + "}";
    }
    return out;
}

// The top texts of a list.
std::vector<std::string> TopTexts(const HListRecord* list)
{
    std::vector<std::string> texts;
    for (const HListItem* item = list->firstItem; item != nullptr; item = item->next)
        texts.push_back(Text(item));
    return texts;
}

// A pane: a view list of its own whose carrier item shows a shared list.
struct Pane {
    HListRecord list;
    // Points at an item inside the pane's own list. The shared list's items appear as its
    // children, without being copied.
    HListItem* carrier = nullptr;
    Pane()
    {
        hier::HListInit(&list, 0, 255);
        const unsigned char title[] = "\005Names";
        carrier = hier::HListAppendItem(&list, title, 0, 0, 0, 0, 0, 0, &list.firstItem, &list.lastItem);
        // The carrier is expanded in this view so that the children it is given later take up
        // visible rows; Select walks visible rows and would not find them under a collapsed
        // carrier.
        hier::HListSetExpanded(carrier, &list, 1);
    }
    ~Pane() { hier::HListDispose(&list); }
    // The list is brought up to date before the selection is read, because a refresh of the shared
    // list may have left this view dirty.
    std::string Selected()
    {
        (void)hier::HListUpdateIfDirty(&list);
        return Text(hier::HListGetSelectedItem(&list));
    }
    // Selects the first visible row with this text and returns false if no row has it. Items under
    // a collapsed parent have no row and so cannot be chosen here.
    bool Select(const std::string& text)
    {
        (void)hier::HListUpdateIfDirty(&list);
        // Rows count from 1, so the last one is visibleCount itself.
        for (int32_t row = 1; row <= list.visibleCount; ++row)
            if (HListItem* item = hier::HListGetItemAt(&list, row); item != nullptr && Text(item) == text)
                return hier::HListSelectItem(&list, item, 0, nullptr);
        return false;
    }
};

// The account the scripted password dialog answers with, and how many times that dialog has been
// run.
struct Session {
    std::string user;
    std::string password;
    int32_t tries = 0;
};
// The password dialog routine is a lambda without captures, so it reaches the running test's
// session through this pointer. SetUp points it at the fixture's member and TearDown clears it.
Session* sSession = nullptr;

// The method table as the program keeps it once the structure is open.
class MethodTableKeeper final : public NullDatabaseSessionDelegate {
public:
    // Replaces the global method table with a copy of the entries passed in. The handle from an
    // earlier load is freed first, so a structure opened again does not leak it.
    void MethodTableLoaded(const uint8_t* entries, int32_t count) override
    {
        if (MethodTable != nullptr)
            TbDisposeHandle(MethodTable);
        MethodTable = TbNewHandle(count * kMethodEntrySize);
        // The count follows the allocation: if no handle could be had it is 0, and loops over the
        // table do not touch a null handle.
        MethodTableCount = MethodTable != nullptr ? int16_t(count) : int16_t(0);
        if (MethodTable != nullptr && count > 0)
            std::memcpy(*MethodTable, entries, size_t(count) * kMethodEntrySize);
        // The index by name is derived from the table, so it is rebuilt after both the handle and
        // the count are in place.
        RebuildMethodNameIndex(true);
    }
};
// A static object, because the session delegate is installed by reference and has to outlive the
// opening and closing of the database in each test.
MethodTableKeeper sMethodTableKeeper;

// Renames the method of the table in place, as the method editor does.
int16_t RenameMethod(const std::string& from, const std::string& to)
{
    // Changes the name in the table and returns the method's number, or 0 if no entry has the old
    // name. Neither the name index nor the shared list is touched here; the test reports the
    // change through ObjectListMethodChanged, which brings both up to date.
    for (int16_t i = 0; i < MethodTableCount; ++i) {
        // Entries lie one after another at a fixed size, so entry i starts i * kMethodEntrySize
        // bytes into the table.
        auto* entry = reinterpret_cast<unsigned char*>(*MethodTable) + i * kMethodEntrySize;
        if (std::string(reinterpret_cast<const char*>(entry + 1), entry[0]) != from)
            continue;
        // The 32-byte name field is cleared first so that nothing of a longer old name stays
        // behind: "Zeta count" (10 characters) over "Count cities" (12) would otherwise leave
        // "es". With the length byte, the new name may have at most 31 characters.
        std::memset(entry, 0, 32);
        entry[0] = uint8_t(to.size());
        std::memcpy(entry + 1, to.data(), to.size());
        int16_t id = 0;
        // Copied bytewise, since an entry's address need not be aligned for a 16-bit read.
        std::memcpy(&id, entry + kMethodEntryIdOffset, 2);
        return id;
    }
    return 0;
}

// Each test gets a folder, a server process and an opened database of its own. Much of what SetUp
// installs is global to the process, so TearDown has to undo it for the next test. It also runs
// when an assertion stops SetUp halfway, which is why it checks the address, method table, server
// and resource file before releasing them.
class ObjectsListsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/kq-objlists-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fs::create_directories(fFolder + "/served/files");
        fs::create_directories(fFolder + "/data");
        // The server works on copies, so a test that stores something, such as a new choice list,
        // leaves the common sample files as they were.
        for (const char* name : {"Structure", "Structure.users", "files/structure.res"})
            fs::copy_file(std::string(KQ_CHECKS_FOLDER) + "/" + name, fFolder + "/served/" + name);
        setenv("XDG_DATA_HOME", (fFolder + "/data").c_str(), 1);
        SetClientProgramFolder(nullptr);

        sSession = &fSession;
        CreatePseudoResManager();
        fResources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_NE(fResources, -1);
        RegisterRequestChannel();
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        SetConnectionComponent(NetFindComponent(kNetKindTcp));
        // Waits on the network are limited to 20 seconds, so that a server that does not answer
        // fails the test within reasonable time. TearDown sets five minutes.
        SetNetWaitLimit(20000);
        RegisterDatabaseOpening();
        SecurityDialogRoutines dialogs;
        dialogs.runPasswordDialogPass = [](PasswordDialogState* state, void*) {
            // The first pass gives the account and later passes cancel. A refused login therefore
            // ends the opening with an error, where repeating the same answer could go on without
            // end.
            if (sSession->tries++ > 0) {
                state->cancelled = true;
                return;
            }
            // Stays -1 if the user is not among the listed names; the name and password are filled
            // in either way.
            state->selected = -1;
            for (size_t i = 0; i < state->listNames.size(); ++i)
                if (state->listNames[i] == sSession->user)
                    state->selected = int32_t(i);
            state->userName = sSession->user;
            state->password = sSession->password;
            state->accepted = true;
        };
        InstallSecurityDialogs(dialogs);
        RegisterDatabaseClientHooks();
        // Installed before the database is opened, because the method table arrives through this
        // delegate during the opening.
        SetDatabaseSessionDelegate(sMethodTableKeeper);

        fServer = std::make_unique<kqtest::KqServer>(std::vector<std::string>{"--folder", fFolder + "/served",
            "--files", fFolder + "/served/files", "--files-base", "Sample"});
        ASSERT_NE(fServer->Port(), 0);
        // The address record filled in here is used again for the opening below, and the fixture
        // frees it in TearDown.
        ASSERT_EQ(kqtest::ConnectToKqServer(fServer->Port(), &fAddress), 0);
        // The password dialog reads the session while OpenServerDatabase runs, so the account must
        // be set before that call.
        fSession.user = "Designer";
        fSession.password = "design-pw";
        ServerRecord record;
        const std::string address = "127.0.0.1:" + std::to_string(fServer->Port());
        // The address goes into the record as a Pascal string, the length byte first and the text
        // after it.
        record.address[0] = uint8_t(address.size());
        std::memcpy(record.address + 1, address.data(), address.size());
        record.kind = kNetKindTcp;
        record.addressRecord = fAddress;
        ASSERT_EQ(OpenServerDatabase(record), 0);
        // The lists take their names from the open structure, so they are created after the
        // opening has succeeded.
        CreateObjectsLists();
        ASSERT_NE(ObjectsLists(), nullptr);
    }

    void TearDown() override
    {
        // Taken down roughly in the reverse order of SetUp: the lists go before the structure they
        // name, and the connection is closed before the server is stopped.
        DisposeObjectsLists();
        ResetDatabaseSessionDelegate();
        UnregisterDatabaseClientHooks();
        CloseStructureAndLogin();
        // The address is freed through its network component, so this comes before the components
        // are unloaded.
        if (fAddress != nullptr)
            NetFreeAddress(fAddress, ConnectionComponent());
        fAddress = nullptr;
        DisposeSecurityManager();
        SetServerAddress(nullptr);
        MainConnectionRecord() = ConnectionRecord();
        UnloadNetworkComponents();
        SetNetWaitLimit(5 * 60 * 1000);
        ResetSecurityDialogDelegate();
        // The method table is a global and would outlast the fixture; handle and count are cleared
        // together so the next test does not start with this one's methods.
        if (MethodTable != nullptr) {
            RebuildMethodNameIndex(false);
            TbDisposeHandle(MethodTable);
            MethodTable = nullptr;
            MethodTableCount = 0;
        }
        if (fServer) {
            // A server that ends with anything but 0 fails the test, with its log as the message.
            EXPECT_EQ(fServer->Stop(), 0) << fServer->Log();
            fServer.reset();
        }
        if (fResources != -1)
            TbCloseResFile(fResources);
        DisposePseudoResManager();
        sSession = nullptr;
        unsetenv("XDG_DATA_HOME");
        // The error_code form does not throw, so a folder that cannot be removed does not fail the
        // test.
        std::error_code error;
        fs::remove_all(fFolder, error);
    }

    VObjectsLists& Lists() { return *ObjectsLists(); }

    std::string fFolder;
    Session fSession;
    int16_t fResources = -1;
    std::unique_ptr<kqtest::KqServer> fServer;
    void* fAddress = nullptr;
};

TEST_F(ObjectsListsTest, TheListsHoldTheServedStructuresNamesSorted)
{
    HListRecord* tables = Lists().AcquireObjectNameList();
    ASSERT_NE(tables, nullptr);
    // The order is by name and not by table number: Customers is table 1, Cities 2 and Orders 3.
    EXPECT_EQ(TopTexts(tables), (std::vector<std::string>{"Cities", "Customers", "Orders", "Salaries"}));
    for (const HListItem* item = tables->firstItem; item != nullptr; item = item->next)
        EXPECT_EQ(item->icon, kObjectIconTable) << Text(item);
    // Customers is table 1: its field list is the table item's children.
    HListRecord* customers = Lists().AcquireTableFieldList(1);
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(Describe(customers->firstItem), "City,Name,Notes,Since");
    // Items of the tables' list are found by their table number, here 3 for Orders.
    const HListItem* orders = hier::HListFindItemByRef(tables, 3, 0);
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(Describe(hier::HListChildren(orders)), "Customer,Lines{City,Item,Price,Quantity},Note,Paid,Receipt,Total")
        << "a subtable lists its own fields";

    HListRecord* forms = Lists().AcquireTableFormsList();
    const HListItem* cities = hier::HListFindItemByRef(forms, 2, 0);
    ASSERT_NE(cities, nullptr);
    EXPECT_EQ(Describe(hier::HListChildren(cities)), "Drops,Imports,List,People,Residents");
    const HListItem* ordersForms = hier::HListFindItemByRef(forms, 3, 0);
    ASSERT_NE(ordersForms, nullptr);
    // The forms of a subtable hang under an item of their own, whose text starts with a tab before
    // the subtable's name. The search is for a part of the description, so the table's other forms
    // do not matter.
    EXPECT_NE(Describe(hier::HListChildren(ordersForms)).find("\tLines{Entry,Rows}"), std::string::npos)
        << Describe(hier::HListChildren(ordersForms));

    HListRecord* methods = Lists().AcquireMethodList();
    // One item for each method in the table, counted over all levels of the list.
    EXPECT_EQ(hier::HListCountAllItems(methods), MethodTableCount);
    const std::vector<std::string> names = TopTexts(methods);
    // The comparison ignores case, so the expected order is not that of the plain byte values.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
        [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }));

    HListRecord* choices = Lists().AcquireChoiceListNames();
    const std::vector<std::string> lists = TopTexts(choices);
    EXPECT_NE(std::find(lists.begin(), lists.end(), "Reserved"), lists.end()) << Describe(choices->firstItem);

    // Each list was acquired once, so one release brings it to 0. AcquireTableFieldList was called
    // as well but does not count as a use: the tables' list still reaches 0 at its first release.
    for (const int16_t entry : {kObjectListTableFields, kObjectListTableForms, kObjectListMethods,
             kObjectListChoiceLists})
        EXPECT_EQ(Lists().Release(entry), 0);
    EXPECT_EQ(Lists().AcquireTableFieldList(1), nullptr) << "the field lists go with the tables' list";
}

TEST_F(ObjectsListsTest, PanesShareAListThatLivesUntilTheLastLetsGo)
{
    HListRecord* first = Lists().AcquireMethodList();
    HListRecord* second = Lists().AcquireMethodList();
    EXPECT_EQ(first, second);
    EXPECT_EQ(Lists().Users(kObjectListMethods), 2);
    const int32_t count = hier::HListCountAllItems(first);
    ASSERT_GT(count, 0);

    Pane pane;
    // Showing a list in a view does not count as a use. The two acquires above are the two users,
    // so the next release leaves 1 although a pane shows the list.
    ASSERT_TRUE(Lists().ShowInView(kObjectListMethods, &pane.list, pane.carrier));
    EXPECT_EQ(Lists().Release(kObjectListMethods), 1);
    EXPECT_TRUE(hier::IsHListLive(first)) << "one user is left";
    // The carrier's children are the shared items themselves, which is why the pane has to be
    // detached when the list is disposed.
    EXPECT_EQ(pane.carrier->firstChild, first->firstItem);
    EXPECT_EQ(Lists().Release(kObjectListMethods), 0);
    EXPECT_FALSE(hier::IsHListLive(first)) << "the last user let go";
    EXPECT_EQ(hier::HListChildren(pane.carrier), nullptr) << "the pane no longer points into the disposed items";
    EXPECT_EQ(Lists().Release(kObjectListMethods), 0) << "a release too many changes nothing";

    // Two panes over the tables expand them each for itself.
    HListRecord* tables = Lists().AcquireObjectNameList();
    Pane left;
    Pane right;
    ASSERT_TRUE(Lists().ShowInView(kObjectListTableFields, &left.list, left.carrier));
    ASSERT_TRUE(Lists().ShowInView(kObjectListTableFields, &right.list, right.carrier));
    HListItem* cities = tables->firstItem;
    // The item is shared, but whether it is expanded is kept for each view; the list passed in
    // says which view is meant.
    hier::HListSetExpanded(cities, &left.list, 1);
    EXPECT_EQ(hier::HListIsExpanded(cities, &left.list), 1);
    EXPECT_EQ(hier::HListIsExpanded(cities, &right.list), 0);
    (void)hier::HListUpdateIfDirty(&left.list);
    (void)hier::HListUpdateIfDirty(&right.list);
    // Both panes show the same four tables; the left one has two rows more for the fields of the
    // expanded Cities.
    EXPECT_EQ(left.list.visibleCount, right.list.visibleCount + 2) << "Cities shows its two fields in one pane";
    EXPECT_EQ(Lists().Release(kObjectListTableFields), 0);

    HListRecord* again = Lists().AcquireMethodList();
    EXPECT_TRUE(hier::IsHListLive(again));
    EXPECT_EQ(hier::HListCountAllItems(again), count) << "the next acquire builds it again";
    EXPECT_EQ(Lists().Release(kObjectListMethods), 0);
}

TEST_F(ObjectsListsTest, RefreshesAndRenamesKeepEachPanesSelection)
{
    (void)Lists().AcquireMethodList();
    (void)Lists().AcquireMethodList();
    Pane a;
    Pane b;
    ASSERT_TRUE(Lists().ShowInView(kObjectListMethods, &a.list, a.carrier));
    ASSERT_TRUE(Lists().ShowInView(kObjectListMethods, &b.list, b.carrier));
    ASSERT_TRUE(a.Select("WiringCheck"));
    ASSERT_TRUE(b.Select("Count cities"));

    // A rename re-sorts the list; each pane keeps its method.
    const int16_t id = RenameMethod("Count cities", "Zeta count");
    ASSERT_NE(id, 0);
    // The method is named by its number, since the name has already changed in the table.
    Lists().ObjectListMethodChanged(id, /*keepViewStates=*/false, /*byNeighbour=*/false);
    // A third use, taken to get at the list and given back below. The pointer stays good after
    // that release because the two uses from the start of the test remain.
    const HListRecord* methods = Lists().AcquireMethodList();
    EXPECT_EQ(Text(hier::HListLastItem(methods)), "Zeta count") << "the renamed method moved to its new place";
    EXPECT_EQ(a.Selected(), "WiringCheck");
    EXPECT_EQ(b.Selected(), "Zeta count");
    EXPECT_EQ(Lists().Release(kObjectListMethods), 2);
    // The length byte is written in octal: \012 is 10, the length of "Zeta count".
    EXPECT_NE(LookupMethodNumber(MethodTable, MethodTableCount, reinterpret_cast<const unsigned char*>("\012Zeta count"),
                  false),
        0)
        << "the method name index was rebuilt";

    // A refresh builds new items; the panes find their methods again, or
    // (by neighbour) the method after the selected one.
    const HListItem* before = hier::HListFindItemByKind(methods, id);
    // The list record stays the same while its items are replaced, so `methods` may still be used
    // below; pointers to items taken before a refresh may not.
    Lists().RefreshObjectList(kObjectListMethods, /*keepViewStates=*/true, /*byNeighbour=*/false);
    EXPECT_EQ(Lists().Users(kObjectListMethods), 2);
    EXPECT_EQ(a.Selected(), "WiringCheck");
    EXPECT_EQ(b.Selected(), "Zeta count");
    EXPECT_EQ(hier::HListChildren(a.carrier), methods->firstItem) << "the pane shows the rebuilt list";
    (void)before;

    ASSERT_TRUE(a.Select("Welcome Alice"));
    Lists().RefreshObjectList(kObjectListMethods, /*keepViewStates=*/true, /*byNeighbour=*/true);
    // By neighbour, the selection moves on to the next name in the sorted list even though
    // "Welcome Alice" is still there.
    EXPECT_EQ(a.Selected(), "Welcome Bob");

    Lists().HideInView(kObjectListMethods, &a.list);
    Lists().HideInView(kObjectListMethods, &b.list);
    // Hiding the list in both panes has not changed the count either: two users were left, and
    // this release makes it 1.
    EXPECT_EQ(Lists().Release(kObjectListMethods), 1);
    EXPECT_EQ(Lists().Release(kObjectListMethods), 0);
}

// The index of the methods with code lists the structure's methods even
// when a process in its first dialog-context state rebuilds it (its own
// lookups read the program's resource files): a later lookup by name, from
// any process, finds them.
TEST_F(ObjectsListsTest, TheMethodIndexListsTheStructuresCodeWhoeverRebuildsIt)
{
    class FirstDialogState final : public DialogContextDelegate {
    public:
        uint8_t Flags() override { return 1; }
        bool ChangesCounted() override { return true; }
    } firstState;
    const auto* name = reinterpret_cast<const unsigned char*>("\013WiringCheck");
    ASSERT_NE(LookupMethodNumber(MethodTable, MethodTableCount, name, /*compiledOnly=*/true), 0);
    // The other state is in force during the rebuild alone. The lookup after the reset then runs
    // in the usual state against an index built in the other one, which is the case under test.
    // The reset also has to come before the local delegate goes out of scope.
    SetDialogContextDelegate(firstState);
    RebuildMethodNameIndex(true);
    ResetDialogContextDelegate();
    EXPECT_NE(LookupMethodNumber(MethodTable, MethodTableCount, name, /*compiledOnly=*/true), 0);
}

TEST_F(ObjectsListsTest, AChoiceListStoredByTheLanguageShowsAtOnce)
{
    HListRecord* choices = Lists().AcquireChoiceListNames();
    const size_t before = TopTexts(choices).size();
    Pane pane;
    ASSERT_TRUE(Lists().ShowInView(kObjectListChoiceLists, &pane.list, pane.carrier));
    ASSERT_TRUE(pane.Select("Reserved"));

    HListRecord* list = hier::HListNewLanguageList(255);
    const unsigned char item[] = "\003Red";
    ASSERT_NE(hier::HListAppendItem(list, item, 0, 0, 0, 0, 0, 0, &list->firstItem, &list->lastItem), nullptr);
    int16_t id = 0;
    const unsigned char name[] = "\006Colors";
    // No refresh is asked for after this call; storing the list must itself bring the shared list
    // of names up to date.
    ASSERT_EQ(AddChoiceList(name, list, &id), 0);
    // The test still owns the list it built after storing it, and frees it here.
    hier::HListFreeLanguageList(list);

    const std::vector<std::string> after = TopTexts(choices);
    EXPECT_EQ(after.size(), before + 1);
    // Items of this list are found by the number the choice list was stored under.
    const HListItem* added = hier::HListFindItemByKind(choices, id);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Text(added), "Colors");
    EXPECT_EQ(added->icon, kObjectIconChoiceList);
    EXPECT_EQ(Lists().Users(kObjectListChoiceLists), 1) << "the refresh keeps the users";
    EXPECT_EQ(pane.Selected(), "Reserved") << "the pane keeps its selection";
    EXPECT_EQ(Lists().Release(kObjectListChoiceLists), 0);
}

TEST_F(ObjectsListsTest, AListWithTheStructuresPicturesIsDrawnWithItsResourceFile)
{
    const CPseudoResFile* structure = PseudoStructureFile();
    ASSERT_NE(structure, nullptr);
    const int16_t current = PseudoCurResFile();
    HListRecord list;
    hier::HListInit(&list, 0, 31);
    struct Case {
        uint8_t flag;
        int16_t during;
    };
    // Without the flag the current file must stay current; with it the structure's file takes
    // over. The flagged case comes last, so the flag is still 1 when the append below has to clear
    // it.
    for (const Case& c : {Case{0, current}, Case{1, structure->RefNum()}}) {
        list.useStructureResources = c.flag;
        {
            // The switch lasts as long as this object: it is made on construction and undone at
            // the end of the inner block, so drawing code has to keep the object alive throughout.
            const QListResSwitcher switcher(&list);
            EXPECT_EQ(PseudoCurResFile(), c.during) << int(c.flag);
        }
        EXPECT_EQ(PseudoCurResFile(), current) << "the file that was current comes back";
    }
    const unsigned char text[] = "\001x";
    (void)hier::HListAppendItem(&list, text, 0, 0, 0, 0, 0, 0, &list.firstItem, &list.lastItem);
    EXPECT_EQ(list.useStructureResources, 0) << "a new item clears the flag";
    hier::HListDispose(&list);
}

// The structure's table names: 32-byte Pascal strings by table number.
constexpr uint32_t kTableNames = FourCC("WNKQ");
// One length byte and up to 31 characters. Table n starts at 32 * (n - 1), so table 2 is at byte
// 32.
constexpr int32_t kTableNameBytes = 32;

// The served structure with one table renamed, as the client reads it
// again once the structure editor changed it.
class RenamingSource final : public VStructureSource {
public:
    RenamingSource(CPseudoResFile& file, int16_t table, const std::string& name)
        : fServed(file)
        , fTable(table)
        , fName(name)
    {
    }
    // Passes each request on to the served file and changes the answer in one case: the table
    // names, resource 0, read without error and long enough to hold the table's entry. For table 2
    // that means at least 64 bytes; shorter data is returned untouched.
    int16_t GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) override
    {
        const int16_t err = fServed.GetResource(type, id, data);
        if (err == 0 && type == kTableNames && id == 0
            && data->size() >= size_t(kTableNameBytes) * size_t(fTable)) {
            uint8_t* name = data->data() + kTableNameBytes * (fTable - 1);
            // The whole entry is cleared before the new name is written; "Zones" over "Cities"
            // would otherwise leave the old final "s" after it.
            std::fill(name, name + kTableNameBytes, uint8_t(0));
            name[0] = uint8_t(fName.size());
            std::memcpy(name + 1, fName.data(), fName.size());
        }
        return err;
    }

private:
    VPseudoStructureSource fServed;
    int16_t fTable;
    std::string fName;
};

TEST_F(ObjectsListsTest, ARenamedTableMovesToItsPlaceWithItsFieldsKept)
{
    HListRecord* tables = Lists().AcquireObjectNameList();
    Pane pane;
    ASSERT_TRUE(Lists().ShowInView(kObjectListTableFields, &pane.list, pane.carrier));
    ASSERT_TRUE(pane.Select("Cities"));
    // The list and its first item are remembered so that the checks below can compare pointers:
    // equal text would not show whether the fields had been built anew.
    HListRecord* fields = Lists().AcquireTableFieldList(2);
    ASSERT_NE(fields, nullptr);
    const HListItem* firstField = fields->firstItem;

    // Cities (table 2) becomes Zones.
    RenamingSource renamed(*PseudoStructureFile(), 2, "Zones");
    int16_t added = -1;
    // The open structure takes in the new name first; the lists are told afterwards and read it
    // from there. Renaming adds no table, so the count must come back as 0, and starting it at -1
    // shows that it was really written.
    ASSERT_EQ(OpenStructure()->AddNewTables(renamed, &added), 0);
    EXPECT_EQ(added, 0);
    Lists().ObjectListTableChanged(2, 0, /*keepViewStates=*/true);
    // Cities stood first; as Zones the same table sorts last.
    EXPECT_EQ(TopTexts(tables), (std::vector<std::string>{"Customers", "Orders", "Salaries", "Zones"}));
    EXPECT_EQ(Lists().AcquireTableFieldList(2), fields) << "the field list is not rebuilt";
    EXPECT_EQ(fields->firstItem, firstField);
    EXPECT_EQ(pane.Selected(), "Zones") << "the pane keeps the renamed table";
    Lists().HideInView(kObjectListTableFields, &pane.list);
    EXPECT_EQ(Lists().Release(kObjectListTableFields), 0);
}

// A menu bar renamed in the design environment: the list is rebuilt with
// its users kept.
class BarNames final : public ObjectsListsDelegate {
public:
    // Returns a copy at each call, so a name changed in fBars is seen the next time the list is
    // built.
    std::vector<MenuBarName> MenuBars() override { return fBars; }
    std::vector<MenuBarName> fBars{{"Main", 1}, {"", 2}};
};

TEST_F(ObjectsListsTest, ARenamedMenuBarRefreshesItsListWithoutChangingItsUsers)
{
    BarNames bars;
    Lists().SetDelegate(&bars);
    HListRecord* list = Lists().AcquireMenuBarList();
    (void)Lists().AcquireMenuBarList();
    ASSERT_EQ(TopTexts(list).size(), 2u);
    // The bar without a name comes first although it is second in fBars: the list is sorted by the
    // text shown.
    EXPECT_EQ(TopTexts(list)[1], "Main");
    EXPECT_NE(TopTexts(list)[0].find("2"), std::string::npos) << "a bar without a name is named by its number";
    bars.fBars[0].name = "Alpha";
    Lists().MenuBarsChanged();
    // The first text is compared with itself, so this line checks the number of items and the new
    // name; the next one checks that the unnamed bar still shows its number.
    EXPECT_EQ(TopTexts(list), (std::vector<std::string>{TopTexts(list)[0], "Alpha"}));
    EXPECT_NE(TopTexts(list)[0].find("2"), std::string::npos);
    EXPECT_EQ(Lists().Users(kObjectListMenuBars), 2);
    EXPECT_EQ(Lists().Release(kObjectListMenuBars), 1);
    EXPECT_EQ(Lists().Release(kObjectListMenuBars), 0);
    // The lists were given a pointer to the local `bars`, so it is taken back before that object
    // goes away.
    Lists().SetDelegate(nullptr);
}

} // namespace objectslists
