// Plug-in loading: plug-ins found in the client's plug-in folders, loaded
// and initialised for real (the test plug-in library), refused when their
// files lie outside the client's folders or others may write them, refused
// at call time by group; precedence between folder kinds; commands, themes,
// menu items; built-in packages; the plug-in reference list.
#include "plugins/Plugins.h"
#include "plugins/PluginCommandCalls.h"
#include "plugins/PluginCommands.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodNameTables.h"

#include "process/ProcessScheduler.h"

#include "structure/SecurityHooks.h"
#include "structure/VSecurityToken.h"

#include "net/ClientFolders.h"
#include "net/tests/ClientLocalTestSupport.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace PluginsTest_local {

namespace fs = std::filesystem;

namespace {

// What the test plug-in reports of a command call.
struct TestPluginReport {
    // The plug-in fills this through the pointer given to CallPluginRecord. The library is built
    // separately, so the order and width of the fields must change on both sides together.
    int32_t selector;
    int32_t initCalls;
    int32_t commandCalls;
    int32_t hostSet;
    void* dataWord;
};

// An empty text gives a single 0 byte. As the length is one byte, the text may have at most 255
// characters.
std::string Pascal(const std::string& text)
{
    return std::string(1, char(text.size())) + text;
}

// The size comes from the string and not from a terminator, so zero bytes inside the data are
// kept. The handle goes on to TbAddResource, and nothing here disposes of it.
Handle Bytes(const std::string& bytes)
{
    Handle h = TbNewHandle(int32_t(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// The high byte comes first, as the resource data wants it whatever the machine: 20000 is 0x4E20
// and gives 4E 20, and -1 gives FF FF. The result is two bytes long even when one of them is zero.
std::string Be16(int v)
{
    return { char((v >> 8) & 0xFF), char(v & 0xFF) };
}

// The layout is that of 'STR#': a 16-bit count, then the items as Pascal strings back to back,
// with no padding between them.
std::string StringList(const std::vector<std::string>& items)
{
    std::string out = Be16(int(items.size()));
    for (const std::string& item : items)
        out += Pascal(item);
    return out;
}

// The defaults make a complete plug-in without themes, and a test changes just the fields it is
// about. Two descriptions left with the same id count as the same plug-in, unless the id is 15000
// or more.
struct PluginDescription {
    int16_t id = 13000;
    std::string name = "Test Plugin";
    // This is the id of the 'STR#' with the commands. The other resources go under the plug-in's
    // own id, and the identity resource links the two.
    int16_t listId = 20000;
    std::vector<std::string> commands = { "Add(&L;&L):L", "%Quiet", "_Menu Item" };
    std::string themeNames;   // 'THM#' bytes, none when empty
    std::string themeBytes;   // 'FON#' bytes
};

// The current resource file is global state, so it is saved first and put back at the end. A
// failed assertion in here returns from this function alone, not from the test that called it.
void WriteResourceFile(const std::string& path, const PluginDescription& d)
{
    // Some tests write the same path twice; without the removal the old resources could stay
    // beside the new ones.
    fs::remove(path);
    TbCreateResFile(path.c_str());
    const int16_t saved = TbCurResFile();
    const int16_t ref = TbOpenResFile(path.c_str());
    ASSERT_GE(ref, 0) << path;
    TbUseResFile(ref);
    // Eight zero bytes come first, so the command list's id lies at offset 8 and the resource is
    // 10 bytes long.
    std::string identity(8, '\0');
    identity += Be16(d.listId);
    TbAddResource(Bytes(identity), FourCC("KBNX"), d.id, reinterpret_cast<const unsigned char*>(Pascal(d.name).c_str()));
    const unsigned char noName[1] = { 0 };
    TbAddResource(Bytes(StringList(d.commands)), FourCC("STR#"), d.listId, noName);
    if (!d.themeNames.empty()) {
        TbAddResource(Bytes(d.themeNames), FourCC("THM#"), d.id, noName);
        TbAddResource(Bytes(d.themeBytes), FourCC("FON#"), d.id, noName);
    }
    TbUpdateResFile(ref);
    TbCloseResFile(ref);
    TbUseResFile(saved);
    // The mode is set outright because the loader refuses resources that others may write, and the
    // process's umask should not decide a test.
    fs::permissions(path, fs::perms(0644));
}

class PluginsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The fixture's members are built before SetUp runs, so fTree is already in place when the
        // folder is created.
        fServerPlugins = clientlocal::FolderPath(kClientFolderPlugins, /*create=*/true);
        ASSERT_FALSE(fServerPlugins.empty());
        // A plug-in folder that others may write is refused, so it must be private for the loading
        // tests to get as far as the files.
        fs::permissions(fServerPlugins, fs::perms(0700));
        fShell.test = this;
        SetPluginShellDelegate(fShell);
    }
    // Several tests unload the plug-ins themselves, so this is often a second unloading and has to
    // work on an empty table. The shell is reset afterwards because fShell ends with the fixture.
    void TearDown() override
    {
        UnloadAllPlugins();
        ResetPluginShellDelegate();
    }

    // A library plug-in "<base>.kqx" with "<base>.RSR" beside it.
    void AddLibraryPlugin(const std::string& folder, const std::string& base, const PluginDescription& d,
        fs::perms libraryPermissions = fs::perms(0755))
    {
        fs::create_directories(folder);
        const std::string library = folder + "/" + base + ".kqx";
        // Each plug-in gets a copy of the library under its own name, so two of them are two
        // separate files to the system loader. Overwriting lets a test put a plug-in in the same
        // place again.
        fs::copy_file(KQ_TEST_PLUGIN, library, fs::copy_options::overwrite_existing);
        fs::permissions(library, libraryPermissions);
        WriteResourceFile(folder + "/" + base + ".RSR", d);
    }
    static std::string Text(const unsigned char* p)
    {
        return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
    }
    // The shell's errors, alerts and menu items, noted.
    struct RecordingShell final : NullPluginShellDelegate {
        PluginsTest* test = nullptr;
        void RuntimeError(int16_t item, const unsigned char* text, int16_t code) override
        {
            // A note reads as item, text and code, for example "1 Test Plugin -9983".
            test->fErrors.push_back(std::to_string(item) + " " + Text(text) + " " + std::to_string(code));
        }
        void AttentionAlert(int16_t list, int16_t item, const unsigned char*) override
        {
            test->fAlerts.push_back(std::to_string(list) + "/" + std::to_string(item));
        }
        void AppendMenuItem(int16_t, const unsigned char* text) override { test->fMenu.push_back(Text(text)); }
    };
    RecordingShell fShell;
    std::vector<std::string> CommandNames()
    {
        std::vector<std::string> names;
        // Commands are numbered from 1 up to and including the count; number 0 is not a command.
        for (int16_t i = 1; i <= PluginCommands().count; ++i) {
            PluginCommandEntry entry{};
            if (GetPluginCommand(i, &entry))
                names.push_back(Text(entry.name));
        }
        return names;
    }

    // This member outlives TearDown, so the tree object still exists while the plug-ins are being
    // unloaded.
    clientlocal::ClientLocalTree fTree;
    std::string fServerPlugins;
    std::vector<std::string> fErrors;
    std::vector<std::string> fAlerts;
    std::vector<std::string> fMenu;
};

TEST_F(PluginsTest, LibraryPluginIsFoundLoadedAndInitialised)
{
    AddLibraryPlugin(fServerPlugins, "Test", PluginDescription());
    ASSERT_TRUE(LoadAllPlugins()) << PluginLastRefusal();
    ASSERT_EQ(Plugins().count, 1) << PluginLastRefusal();
    PluginRecord* record = PluginAt(1);
    EXPECT_EQ(Text(record->name), "Test Plugin");
    EXPECT_EQ(record->id, 13000);
    EXPECT_EQ(record->commandListId, 20000);
    EXPECT_EQ(record->folderKind, kPluginFolderServer);
    // This is the number of commands ahead of the plug-in's own in the table. It is 0 for the
    // first plug-in, whose commands are therefore 1 to 3.
    EXPECT_EQ(record->firstCommand, 0);
    EXPECT_EQ(record->enabled, 1);
    EXPECT_EQ(record->callKind, 2);
    EXPECT_EQ(record->commandKind, 2);
    EXPECT_EQ(record->group, 0) << "no 'grac' resource: no group";
    EXPECT_GE(record->resourceFile, 0);
    EXPECT_NE(record->entry, nullptr);
    EXPECT_EQ(CommandNames(), (std::vector<std::string>{ "Add", "%Quiet", "_Menu Item" }));
    PluginCommandEntry add{};
    ASSERT_TRUE(GetPluginCommand(1, &add));
    EXPECT_EQ(add.pluginIndex, 1);
    EXPECT_EQ(add.commandKind, 2);
    EXPECT_EQ(fMenu, (std::vector<std::string>{ "(-", "Menu Item" }));

    // Loading has only registered the plug-in so far. This step sends it the initialisation, after
    // which the version it answered has been turned into interface levels and its data word is
    // set.
    InitialisePlugins();
    record = PluginAt(1);
    EXPECT_EQ(record->ownsData, 1);
    EXPECT_EQ(record->interfaceLevels[0], 1) << "version 0x650 is at least 0x600";
    EXPECT_EQ(record->interfaceLevels[1], 1);
    EXPECT_EQ(record->interfaceLevels[2], 0) << "but below 0x660";
    ASSERT_NE(record->dataWord, nullptr);

    TestPluginReport report{};
    // The first 1 is the plug-in's index in the table, and the second is the selector, which comes
    // back in the report. A result of 0 means that the call went through.
    ASSERT_EQ(CallPluginRecord(1, 1, &report), 0);
    EXPECT_EQ(report.selector, 1);
    EXPECT_EQ(report.initCalls, 1);
    EXPECT_EQ(report.hostSet, 1) << "the host entry reached the plug-in";
    EXPECT_EQ(report.dataWord, record->dataWord);
    // The mark of the running plug-in call is back at 0 once the call has returned.
    EXPECT_EQ(CurrentPluginCall(), 0);
}

// The lifecycle calls go through one broadcast: the initialisation reaches
// the plug-ins in load order, the closing call in the reverse order (each
// copy of the test plug-in writes its file's name to the log when closed),
// and one plug-in alone is reached by its index.
TEST_F(PluginsTest, TheClosingCallReachesThePluginsInReverseLoadOrder)
{
    // Id, name and list id all differ from the defaults, so the two are not taken for duplicates.
    PluginDescription second;
    second.id = 13001;
    second.name = "Second Plugin";
    second.listId = 20001;
    AddLibraryPlugin(fServerPlugins, "One", PluginDescription());
    AddLibraryPlugin(fServerPlugins, "Two", second);
    ASSERT_TRUE(LoadAllPlugins()) << PluginLastRefusal();
    ASSERT_EQ(Plugins().count, 2) << PluginLastRefusal();
    // Index 0 addresses all loaded plug-ins, and the result is the number of plug-ins reached.
    // Another index addresses that one plug-in, so 3 reaches none of the two.
    EXPECT_EQ(BroadcastPluginSelector(kPluginSelectorInit, 0), 2);
    for (int16_t i = 1; i <= 2; ++i)
        EXPECT_EQ(PluginAt(i)->interfaceLevels[1], 1) << "plug-in " << i << " answered version 0x650";
    EXPECT_EQ(BroadcastPluginSelector(kPluginSelectorInit, 3), 0) << "no third plug-in";
    // The order in which a folder's files are found is not assumed: it is read back from the table
    // and turned round for the check. "One.kqx" is noted as "One".
    std::vector<std::string> loadOrder;
    for (int16_t i = 1; i <= 2; ++i) {
        const std::string file = Text(PluginAt(i)->file.name);
        loadOrder.push_back(file.substr(0, file.find('.')));
    }
    // The log lies beside the plug-in folder rather than in it. Any old one is removed first so
    // that its lines cannot be counted.
    const std::string log = fServerPlugins + "/../closing.log";
    fs::remove(log);
    // The libraries run in this process and see its environment. The variable is set just around
    // the unloading, so the later unloading in TearDown writes no log.
    ASSERT_EQ(setenv("KQ_TEST_PLUGIN_LOG", log.c_str(), 1), 0);
    UnloadAllPlugins();
    unsetenv("KQ_TEST_PLUGIN_LOG");
    std::ifstream in(log);
    std::vector<std::string> closed;
    // A logged path is reduced to the file's name without folder and extension, the form loadOrder
    // holds.
    for (std::string line; std::getline(in, line);)
        closed.push_back(fs::path(line).stem().string());
    fs::remove(log);
    EXPECT_EQ(closed, (std::vector<std::string>{loadOrder[1], loadOrder[0]}));
}

// A routine names a command by the plug-in's id and its number there; with
// id 0 only a command of a plug-in of the table is found, never one whose
// plug-in index is 0 (there is no plug-in 0 to call).
TEST_F(PluginsTest, RoutinesFindOnlyCommandsOfLoadedPlugins)
{
    AddLibraryPlugin(fServerPlugins, "Test", PluginDescription());
    ASSERT_TRUE(LoadAllPlugins()) << PluginLastRefusal();
    InitialisePlugins();
    // An entry without its plug-in, numbered 3 inside none, ahead of the
    // loaded plug-in's third command in the lookup only by position.
    AddPluginCommand(20000, 0, 2, reinterpret_cast<const unsigned char*>("\x06Orphan"));
    // A new command goes at the end, so the count is also its number: 4, after the plug-in's
    // three. Its item number is 2, the same as that of the plug-in's second command.
    const int16_t orphan = PluginCommands().count;
    PluginCommandEntry entry{};
    ASSERT_TRUE(GetPluginCommand(orphan, &entry));
    ASSERT_EQ(entry.pluginIndex, 0);
    struct Case {
        int16_t routine;
        int16_t key;
        int16_t command;
    };
    // Within plug-in 13000 the numbers run from 1 to 3, so both 0 and 4 find nothing, as does the
    // unknown id 13001.
    const Case cases[] = {
        { 13000, 1, 1 }, { 13000, 3, 3 }, { 13000, 4, 0 }, { 13000, 0, 0 }, { 13001, 1, 0 },
        { 0, 1, 1 },      // the loaded plug-in's first command
        { 0, 2, 2 },      // its second, never the orphan numbered 2 too
        { 0, 9, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindPluginRoutineCommand(c.routine, c.key), c.command) << c.routine << "/" << c.key;
    // Only the orphan has the number: nothing is found and nothing called.
    ReleasePluginCommands();
    AddPluginCommand(20000, 0, 2, reinterpret_cast<const unsigned char*>("\x06Orphan"));
    // The table now holds the orphan alone, as command 1 with item number 2. The lookup passes it
    // over, and calling it directly by its table number is refused as well.
    EXPECT_EQ(FindPluginRoutineCommand(0, 2), 0);
    EXPECT_EQ(CallPluginCommandByIndex(1, nullptr, 0, nullptr, /*silent=*/true), kPluginErrUnavailable);
}

// A command called by its name: found among the loaded plug-ins' commands
// and called (the plug-in counts the call); a name no loaded command has
// is reported with the name and calls nothing.
TEST_F(PluginsTest, ACommandIsCalledByItsName)
{
    AddLibraryPlugin(fServerPlugins, "Test", PluginDescription());
    ASSERT_TRUE(LoadAllPlugins()) << PluginLastRefusal();
    InitialisePlugins();
    // The length byte is a literal of its own because a hex escape takes in all hex digits that
    // follow: without the break the 'A' and both 'd's of "Add" would join the number.
    const struct {
        const char* name;   // Pascal
        int16_t command;
    } cases[] = {{"\x03" "Add", 1}, {"\x07" "Nothing", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FindPluginCommandByName(reinterpret_cast<const unsigned char*>(c.name)), c.command) << c.name;
    // The method's error handler hears of the refusal.
    static std::vector<int16_t> handled;
    // A local class cannot use the function's automatic variables, so the list is static. It is
    // cleared because it would keep its contents if the test ran again in the same process.
    handled.clear();
    struct Handler final : NullLanguageErrorDelegate {
        bool ErrorHandlerInstalled() override { return true; }
        void SetHandlerErrorCode(int16_t code) override { handled.push_back(code); }
    };
    static Handler handler;
    SetLanguageErrorDelegate(handler);
    // The guard puts the default delegate back however the test is left, including by a failed
    // assertion.
    struct Reset {
        ~Reset() { ResetLanguageErrorDelegate(); }
    } reset;
    EXPECT_EQ(CallPluginCommandByName(reinterpret_cast<const unsigned char*>("\x03" "Add"), nullptr, 0, nullptr), 0);
    EXPECT_EQ(CallPluginCommandByName(reinterpret_cast<const unsigned char*>("\x07" "Nothing"), nullptr, 0, nullptr),
        kPluginErrUnknownCommand);
    // A single code is noted: the successful call of "Add" told the handler nothing.
    EXPECT_EQ(handled, std::vector<int16_t>{kPluginErrUnknownCommand});
    TestPluginReport report{};
    ASSERT_EQ(CallPluginRecord(1, 1, &report), 0);
    EXPECT_EQ(report.commandCalls, 2) << "the call by name, then this one";
}

// While plug-ins are loaded, a call of one without a resource file of its
// own runs with the program's file current; with none loaded nothing
// changes.
TEST_F(PluginsTest, APluginCallWithoutItsOwnFileRunsWithTheProgramsFile)
{
    const int16_t program = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_GT(program, 0);
    // The scheduler takes the file that is current at its initialisation for the program's, so the
    // file must be made current first.
    TbUseResFile(program);
    SchedulerSettings settings;
    InitProcessScheduler(settings);   // the program's file is the one current now
    struct Dispose {
        ~Dispose() { DisposeSchedulerTables(); }
    } dispose;
    AddLibraryPlugin(fServerPlugins, "Test", PluginDescription());
    ASSERT_TRUE(LoadAllPlugins()) << PluginLastRefusal();
    const int16_t own = PluginAt(1)->resourceFile;
    ASSERT_GE(own, 0);
    TbUseResFile(own);
    // The call returns the file that was current before, so that the caller can put it back, and
    // makes the program's file current.
    EXPECT_EQ(UsePluginResourceFile(), own);
    EXPECT_EQ(TbCurResFile(), program);
    UnloadAllPlugins();
    TbUseResFile(program);
    // The former plug-in's resource file is opened again as an ordinary file. With no plug-in
    // loaded the call still returns the current file but leaves it current.
    const int16_t other = TbOpenResFile((fServerPlugins + "/Test.RSR").c_str());
    ASSERT_GT(other, 0);
    ASSERT_NE(other, program);
    TbUseResFile(other);
    EXPECT_EQ(UsePluginResourceFile(), other);
    EXPECT_EQ(TbCurResFile(), other) << "no plug-in is loaded";
    TbCloseResFile(other);
    TbCloseResFile(program);
}

TEST_F(PluginsTest, BundleFolderGivesLibraryAndResources)
{
    // The library and its resources lie inside the bundle and share the base name "X", which need
    // not be the bundle's own name.
    const std::string files = fServerPlugins + "/Bundle/Contents/Windows";
    PluginDescription d;
    d.name = "Bundled";
    AddLibraryPlugin(files, "X", d);
    ASSERT_TRUE(LoadAllPlugins());
    ASSERT_EQ(Plugins().count, 1) << PluginLastRefusal();
    EXPECT_EQ(Text(PluginAt(1)->name), "Bundled");
}

TEST_F(PluginsTest, UnsafeFilesAreRefused)
{
    struct Case {
        const char* what;
        fs::perms library;
        fs::perms resources;
        fs::perms folder;
        const char* reason;
    };
    // Each case loosens one permission and leaves the others as the loader accepts them, so the
    // reason found can come from that one alone. 0775 adds the group's write bit, 0757 that of all
    // others.
    const Case cases[] = {
        { "library writable by its group", fs::perms(0775), fs::perms(0644), fs::perms(0700), "writable" },
        { "library writable by others", fs::perms(0757), fs::perms(0644), fs::perms(0700), "writable" },
        { "resources writable by others", fs::perms(0755), fs::perms(0666), fs::perms(0700), "writable" },
        { "folder writable by others", fs::perms(0755), fs::perms(0644), fs::perms(0777), "folder" },
    };
    for (const Case& c : cases) {
        AddLibraryPlugin(fServerPlugins, "Test", PluginDescription(), c.library);
        // The resource file's mode is changed after the plug-in is written, since
        // WriteResourceFile sets it to 0644.
        fs::permissions(fServerPlugins + "/Test.RSR", c.resources);
        fs::permissions(fServerPlugins, c.folder);
        // A refused plug-in does not stop the loading: the result is still true, the table stays
        // empty and the reason is kept for PluginLastRefusal.
        EXPECT_TRUE(LoadAllPlugins()) << c.what;
        EXPECT_EQ(Plugins().count, 0) << c.what;
        EXPECT_NE(PluginLastRefusal().find(c.reason), std::string::npos) << c.what << ": " << PluginLastRefusal();
        UnloadAllPlugins();
        // The folder is made private, emptied and created anew, so the next case does not meet the
        // files or modes of this one.
        fs::permissions(fServerPlugins, fs::perms(0700));
        fs::remove_all(fServerPlugins);
        fs::create_directories(fServerPlugins);
        fs::permissions(fServerPlugins, fs::perms(0700));
    }
}

TEST_F(PluginsTest, PluginLinkedFromOutsideTheClientFoldersIsRefused)
{
    clientlocal::FolderPath(kClientFolderPlugins, true);
    xmltest::TempFolder outside;
    // The permissions outside are as strict as those inside, so the place the links lead to is the
    // one thing left to refuse.
    fs::permissions(outside.Path(), fs::perms(0700));
    AddLibraryPlugin(outside.Path(), "Test", PluginDescription());
    fs::create_symlink(outside.Path() + "/Test.kqx", fServerPlugins + "/Test.kqx");
    fs::create_symlink(outside.Path() + "/Test.RSR", fServerPlugins + "/Test.RSR");
    ASSERT_TRUE(LoadAllPlugins());
    EXPECT_EQ(Plugins().count, 0);
    EXPECT_NE(PluginLastRefusal().find("outside"), std::string::npos) << PluginLastRefusal();
}

TEST_F(PluginsTest, LibraryWithoutTheEntryIsSkippedWithTheRuntimeError)
{
    AddLibraryPlugin(fServerPlugins, "Test", PluginDescription());
    // The library is replaced by one that lacks the plug-in entry, while the valid resource file
    // stays. The plug-in is therefore recognised by its resources and fails when its entry is
    // looked up.
    fs::copy_file(KQ_TEST_COMPONENT, fServerPlugins + "/Test.kqx", fs::copy_options::overwrite_existing);
    fs::permissions(fServerPlugins + "/Test.kqx", fs::perms(0755));
    ASSERT_TRUE(LoadAllPlugins());
    EXPECT_EQ(Plugins().count, 0);
    ASSERT_EQ(fErrors.size(), 1u);
    // The note has the item first and the code last, so the two ends are checked and the text
    // between them is left open.
    EXPECT_EQ(fErrors[0].substr(0, 4), "100 ");
    EXPECT_EQ(fErrors[0].substr(fErrors[0].size() - 3), " -1");
}

// The user of process 1: a member of group 7 when told so.
class GroupSevenToken : public VSecurityToken {
public:
    GroupSevenToken() : VSecurityToken(1) {}
    bool IsDesigner() override { return false; }
    bool IsPrivilegedUser() override { return false; }
    int32_t GetRecordValue() override { return 0; }
    bool CheckPassword(const unsigned char*, bool) override { return false; }
    int16_t ChangePassword(const unsigned char*) override { return 0; }
    bool IsInGroup(int16_t group) override { return member && group == 7; }

    // It starts as false, so one token can be tried first as an outsider and then as a member.
    bool member = false;
};

TEST_F(PluginsTest, CallsAreRefusedByGroupAndForDisabledPlugins)
{
    AddLibraryPlugin(fServerPlugins, "Test", PluginDescription());
    ASSERT_TRUE(LoadAllPlugins());
    ASSERT_EQ(Plugins().count, 1);
    InitialisePlugins();
    // The group is put straight into the record, as the test plug-in has no 'grac' resource to
    // bring one.
    PluginAt(1)->group = 7;
    TestPluginReport report{};
    EXPECT_EQ(CallPluginRecord(1, 1, &report), kPluginErrAccessDenied) << "no user logged in: refused";

    GroupSevenToken user;
    // The slot holds a plain pointer to the token on this stack frame. It has to be emptied before
    // the test ends, or it would point to an object that is gone.
    VSecurityToken** slot = SecurityTokenSlot(1);
    ASSERT_NE(slot, nullptr);
    *slot = &user;
    EXPECT_EQ(CallPluginRecord(1, 1, &report), kPluginErrAccessDenied);
    // The report was zeroed at the start, and a refusal leaves it untouched.
    EXPECT_EQ(report.commandCalls, 0) << "the plug-in was not called";
    user.member = true;
    EXPECT_EQ(CallPluginRecord(1, 1, &report), 0);
    EXPECT_EQ(report.commandCalls, 1);
    // IsInGroup takes a 16-bit number of at most 32767, so 70000 cannot be put to the token as it
    // is and the call is refused.
    PluginAt(1)->group = 70000;
    EXPECT_EQ(CallPluginRecord(1, 1, &report), kPluginErrAccessDenied) << "a group beyond 16 bits has no member";
    *slot = nullptr;
    PluginAt(1)->group = 7;

    PluginAt(1)->enabled = 0;
    // No user is in the slot and the group is 7 again, which alone would give the access error.
    // The other code shows that a disabled plug-in is turned away before its group is looked at.
    EXPECT_EQ(CallPluginRecord(1, 1, &report), kPluginErrNotCallable);
    // An index without a record gives the same code as a disabled plug-in.
    EXPECT_EQ(CallPluginRecord(2, 1, &report), kPluginErrNotCallable);
}

TEST_F(PluginsTest, ResourceOnlyPluginRegistersCommandsThatCannotBeCalled)
{
    PluginDescription d;
    d.id = 13500;
    d.name = "Resources";
    WriteResourceFile(fServerPlugins + "/Res.RSR", d);
    TbFSSpec spec;
    // The spec names a library that was never written; the resource file with the same base name
    // is enough for this way of loading.
    ASSERT_EQ(TbNativePathToFSSpec((fServerPlugins + "/Res.kqx").c_str(), &spec), 0);
    ASSERT_TRUE(LoadResourcePlugin(spec, kPluginFolderServer));
    ASSERT_EQ(Plugins().count, 1);
    EXPECT_EQ(PluginAt(1)->enabled, 0);
    EXPECT_EQ(PluginAt(1)->commandKind, 0);
    EXPECT_EQ(PluginAt(1)->library, nullptr);
    // The commands take their places in the table although the plug-in has no code, so its names
    // are known but a call is refused.
    EXPECT_EQ(PluginCommands().count, 3);
    TestPluginReport report{};
    EXPECT_EQ(CallPluginRecord(1, 1, &report), kPluginErrNotCallable);
    EXPECT_FALSE(LoadResourcePlugin(spec, kPluginFolderServer)) << "the same id is not registered twice";
}

TEST_F(PluginsTest, TheServersPluginFolderWinsSilently)
{
    AddLibraryPlugin(fServerPlugins, "Test", PluginDescription());
    const std::string extras = clientlocal::FolderPath(kClientFolderWinExtras, true);
    fs::permissions(extras, fs::perms(0700));
    // The id stays 13000, and below 15000 the id alone decides: the different name does not make
    // this another plug-in.
    PluginDescription other;
    other.name = "Other copy";
    AddLibraryPlugin(extras, "Copy", other);
    ASSERT_TRUE(LoadAllPlugins());
    ASSERT_EQ(Plugins().count, 1);
    EXPECT_EQ(PluginAt(1)->folderKind, kPluginFolderServer);
    EXPECT_TRUE(fErrors.empty());
}

TEST_F(PluginsTest, DuplicatesInOnePrecedenceClassStopTheLoading)
{
    AddLibraryPlugin(fServerPlugins, "Again", PluginDescription());
    AddLibraryPlugin(fServerPlugins, "Test", PluginDescription());
    EXPECT_FALSE(LoadAllPlugins());
    // The first of the two stays registered. The second stops the loading and is reported with its
    // name and -9983.
    EXPECT_EQ(Plugins().count, 1);
    EXPECT_EQ(fErrors, (std::vector<std::string>{ "1 Test Plugin -9983" }));
}

TEST_F(PluginsTest, AFolderKindOfGreaterNumberIsSkippedSilently)
{
    const std::string extras = clientlocal::FolderPath(kClientFolderWinExtras, true);
    const std::string kq = clientlocal::FolderPath(kClientFolderKQPlugins, true);
    fs::permissions(extras, fs::perms(0700));
    fs::permissions(kq, fs::perms(0700));
    AddLibraryPlugin(extras, "Test", PluginDescription());
    // Both folders hold the same plug-in, but their kinds differ in precedence. The later copy is
    // passed over without an error, unlike two copies within one class.
    AddLibraryPlugin(kq, "Again", PluginDescription());
    EXPECT_TRUE(LoadAllPlugins());
    ASSERT_EQ(Plugins().count, 1);
    EXPECT_EQ(PluginAt(1)->folderKind, kPluginFolderExtras);
    EXPECT_TRUE(fErrors.empty());
}

TEST_F(PluginsTest, IdsFromFifteenThousandAreToldApartByName)
{
    PluginDescription a;
    a.id = 15001;
    a.name = "First";
    // The copy keeps the id and the command list id, so the name is the one difference between the
    // two.
    PluginDescription b = a;
    b.name = "Second";
    AddLibraryPlugin(fServerPlugins, "A", a);
    AddLibraryPlugin(fServerPlugins, "B", b);
    ASSERT_TRUE(LoadAllPlugins());
    EXPECT_EQ(Plugins().count, 2);
    // The first plug-in's three commands come before it, so its own are numbers 4 to 6.
    ASSERT_EQ(PluginAt(2)->firstCommand, 3) << "the second plug-in's commands follow the first's";
    UnloadAllPlugins();

    // File "B" is written again with the name that "A" carries. Id and name now both match, which
    // makes it a duplicate.
    AddLibraryPlugin(fServerPlugins, "B", a);
    EXPECT_FALSE(LoadAllPlugins()) << "the same name twice stops the loading";
}

// A packed reference to a plug-in's command: byte 2, the plug-in's id and
// the command's offset inside the plug-in.
std::string PackedReference(int16_t id, int16_t offset)
{
    // The length is 5: one byte for the mark, two for the id and two for the offset. Both numbers
    // are in the machine's byte order, unlike the resource data that Be16 builds.
    std::string text(1, char(5));
    text += char(2);
    text.append(reinterpret_cast<const char*>(&id), 2);
    text.append(reinterpret_cast<const char*>(&offset), 2);
    return text;
}

TEST_F(PluginsTest, TheLanguageFindsALoadedPluginsCommandsByReference)
{
    PluginDescription first;
    PluginDescription second;
    // Both files keep list id 20000 for their commands. Each plug-in still gets its own three,
    // which makes the six counted below.
    second.id = 13001;
    second.name = "Second";
    AddLibraryPlugin(fServerPlugins, "A", first);
    AddLibraryPlugin(fServerPlugins, "B", second);
    ASSERT_TRUE(LoadAllPlugins());
    ASSERT_EQ(Plugins().count, 2);
    ASSERT_EQ(PluginCommandCount, 6) << "the language has its copy of the table";
    // The loading order is not assumed; the index is looked up by id, and 3 minus it gives the
    // other of the two.
    const int16_t secondIndex = PluginAt(1)->id == 13001 ? 1 : 2;
    const int16_t secondFirst = PluginAt(secondIndex)->firstCommand;
    const auto find = [](int16_t id, int16_t offset) {
        // The string is held in a variable so that its bytes are still there while the lookup
        // reads them.
        const std::string reference = PackedReference(id, offset);
        return FindNameInSortedTable(reinterpret_cast<const unsigned char*>(reference.data()), false);
    };
    EXPECT_EQ(find(13001, 2), 0) << "without the plug-in layer no plug-in is known";

    LoadedPluginCommands plugins;
    SetPluginCommandDelegate(plugins);
    struct Case {
        int16_t id;
        int16_t offset;
        int16_t command;
    };
    const int16_t firstFirst = PluginAt(3 - secondIndex)->firstCommand;
    // A command's number is its plug-in's firstCommand plus the offset. For the plug-in loaded
    // second, firstCommand is 3, so offset 2 gives command 5.
    for (const Case& c : std::vector<Case>{
             {13001, 2, int16_t(secondFirst + 2)},
             {13000, 1, int16_t(firstFirst + 1)},
             {13000, 3, int16_t(firstFirst + 3)},
             {13002, 1, 0},   // no such plug-in
         }) {
        SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.offset));
        EXPECT_EQ(find(c.id, c.offset), c.command);
    }
    // Past its own commands: into the other plug-in's, or past the table.
    EXPECT_EQ(find(13000, 4), 0);
    // For the plug-in loaded first, offset 4 would give 0 + 4 = 4, the other's first command. For
    // the one loaded second it would give 3 + 4 = 7, beyond the six in the table.
    EXPECT_EQ(find(13001, 4), 0);
    // The delegate is a local object, so it is taken out before the test ends.
    ResetPluginCommandDelegate();
    UnloadAllPlugins();
    EXPECT_EQ(PluginCommandCount, 0) << "the language's copy goes with the plug-ins";
}

TEST_F(PluginsTest, ThemedCommandsStayOutOfTheListAndCountAsRows)
{
    PluginDescription d;
    d.commands = { "One", "Two", "Three" };
    d.themeNames = Be16(2) + Pascal("Alpha") + Pascal("Beta");
    // One byte per command: "One" is in Alpha, "Two" in Beta and "Three" in no theme. The length 3
    // is given because the last byte is zero and would otherwise be lost.
    d.themeBytes = std::string("\x01\x02\x00", 3);
    AddLibraryPlugin(fServerPlugins, "Test", d);
    ASSERT_TRUE(LoadAllPlugins());
    ASSERT_EQ(Plugins().count, 1);
    EXPECT_EQ(PluginAt(1)->themeCount, 2);
    const PluginCommandList& list = PluginCommandsOutsideThemes();
    EXPECT_EQ(list.count, 0) << "a plug-in with themes lists its commands only in them";
    // The two themes take a row each, so there are rows although no command is listed outside
    // them.
    EXPECT_EQ(list.rows, 2);
    EXPECT_EQ(list.themes, 2);
}

void ChartEntry(int32_t, void*, void**) {}

// A client with the chart package only.
class ChartOnly : public NullPluginInterfaceDelegate {
public:
    // A null entry tells the loader that the package is not built in. The globals are static
    // because their address is used after this call has returned.
    PluginEntryProc PackageEntry(int16_t id, void** globals) override
    {
        static int sGlobals = 0;
        *globals = &sGlobals;
        return id == kChartPackageId ? &ChartEntry : nullptr;
    }
};

TEST_F(PluginsTest, BuiltInPackagesRegisterWhenBuiltAndNeedTheirCommandList)
{
    ChartOnly packages;
    SetPluginInterfaceDelegate(packages);
    // A built-in package has no file of its own to bring its commands, so a missing 'STR#' stops
    // the loading with an alert.
    EXPECT_FALSE(LoadAllPlugins()) << "the chart's command list is missing";
    EXPECT_EQ(fAlerts, std::vector<std::string>{ "90/79" });
    UnloadAllPlugins();

    xmltest::TempFolder folder;
    const std::string path = folder.Path() + "/packages.rsrc";
    TbCreateResFile(path.c_str());
    const int16_t saved = TbCurResFile();
    // The opened file becomes the current one, which lets the loader find the command list in it.
    // The list's id is the package's own id.
    const int16_t ref = TbOpenResFile(path.c_str());
    ASSERT_GE(ref, 0);
    const unsigned char noName[1] = { 0 };
    TbAddResource(Bytes(StringList({ "Chart(&L)", "Chart type:L" })), FourCC("STR#"), kChartPackageId, noName);
    ASSERT_TRUE(LoadAllPlugins());
    ASSERT_EQ(Plugins().count, 1);
    EXPECT_EQ(Text(PluginAt(1)->name), "Plotwell");
    EXPECT_EQ(PluginAt(1)->ownsData, 0);
    EXPECT_EQ(PluginAt(1)->resourceFile, -1);
    EXPECT_EQ(PluginAt(1)->library, BuiltInPackageLibrary());
    // A built-in package has call kind 1, where a library plug-in has 2. It also has no resource
    // file, shown as -1, and does not own its data.
    EXPECT_EQ(PluginAt(1)->callKind, 1);
    EXPECT_NE(PluginAt(1)->dataWord, nullptr);
    EXPECT_EQ(PluginCommands().count, 2);
    TbCloseResFile(ref);
    TbUseResFile(saved);
    // The delegate is a local object and must be out of use before it goes.
    ResetPluginInterfaceDelegate();
}

TEST_F(PluginsTest, ReferenceListIsReadAndMarked)
{
    // An entry has a fixed size: the name is filled up with zeros to the word's offset, and the
    // two-byte word follows.
    const auto entry = [](const std::string& name, int word) {
        std::string e = Pascal(name);
        e.resize(kPluginReferenceWordOffset, '\0');
        return e + Be16(word);
    };
    // The words come in as 5, so the -1 found after reading was set by the reader and not taken
    // from the data.
    const std::string good = Be16(2) + entry("Test Plugin", 5) + entry("Absent", 5);
    ASSERT_TRUE(ReadPluginReferences(reinterpret_cast<const uint8_t*>(good.data()), int32_t(good.size())));
    ASSERT_EQ(CountPluginReferences(), 2);
    EXPECT_EQ(PluginReferenceFile(1), -1) << "every word starts as not loaded";
    AddLibraryPlugin(fServerPlugins, "Test", PluginDescription());
    ASSERT_TRUE(LoadAllPlugins());
    // Loading finds the reference by the plug-in's name and puts the plug-in's resource file in
    // its word. A reference without a loaded plug-in keeps -1, and an index outside 1 to 2 gives
    // the same.
    EXPECT_EQ(PluginReferenceFile(1), PluginAt(1)->resourceFile);
    EXPECT_EQ(PluginReferenceFile(2), -1);
    EXPECT_EQ(PluginReferenceFile(3), -1);
    EXPECT_EQ(PluginReferenceFile(0), -1);

    struct Bad {
        const char* what;
        std::string bytes;
    };
    // In the first case the count asks for three entries where the bytes hold one; in the last, a
    // single byte is too short for the count itself.
    const Bad bad[] = {
        { "shorter than its count", Be16(3) + entry("One", 0) },
        { "negative count", Be16(-1) },
        { "name past its field", Be16(1) + std::string(1, char(62)) + std::string(63, 'x') },
        { "no count", std::string(1, '\0') },
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(ReadPluginReferences(reinterpret_cast<const uint8_t*>(b.bytes.data()), int32_t(b.bytes.size())))
            << b.what;
        // A refused list leaves no references at all, so the two read before must be gone too.
        EXPECT_EQ(CountPluginReferences(), 0) << b.what;
    }
}

TEST_F(PluginsTest, FolderKindsMapToClientFolders)
{
    int16_t vRefNum = 0;
    int32_t dirID = 0;
    // SetUp has created the server's plug-in folder, so this kind can be resolved.
    EXPECT_EQ(PluginFolderSpec(kPluginFolderServer, FourCC("WKQX"), &vRefNum, &dirID), 0);
    // The same error covers a type that is not accepted for the folder, a kind that has no folder,
    // and a known kind whose folder was never created.
    EXPECT_EQ(PluginFolderSpec(kPluginFolderExtras, FourCC("ABCD"), &vRefNum, &dirID), kPluginErrNoFolder);
    EXPECT_EQ(PluginFolderSpec(2, FourCC("WKQX"), &vRefNum, &dirID), kPluginErrNoFolder);
    EXPECT_EQ(PluginFolderSpec(kPluginFolderKQCache, FourCC("WKQX"), &vRefNum, &dirID), kPluginErrNoFolder)
        << "a folder that does not exist";
}

} // namespace

} // namespace PluginsTest_local
