// Client folders by number in a scratch tree: the folders below the user
// preferences folder, the "ClientLocal" folder and its preferences, the
// per-server folder's name and the redirecting link of the data folder.
#include "net/ClientFolders.h"

#include "net/tests/ClientLocalTestSupport.h"

#include "framework/files/VFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace clientlocal;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPerServer = "Main_10_0_0_5_19813/";

struct FolderCase {
    int16_t number;
    const char* below;   // the path below the tree's root
};

} // namespace

// The order of the cases matters, because they share one tree and earlier ones leave folders
// behind: 19 finds the "Plugins/" made just before it. That is why each case first looks whether
// its folder exists.
TEST(ClientFolders, EveryNumberWithoutClientLocalLiesUnderTheUserDataFolder)
{
    ClientLocalTree tree;
    const std::string kq = "data/KQ/";
    const std::string local = kq + kPerServer;
    const FolderCase cases[] = {
        { kClientFolderProgram, "app/" },
        { kClientFolderProgramToo, "app/" },
        { kClientFolderLocal, "" },
        { kClientFolderPreferences, "" },
        { kClientFolderExtensions, "app/KQ Extensions/" },
        { kClientFolderWinExtras, "WinKQX/" },
        { kClientFolderMacExtras, "MacKQX/" },
        { kClientFolderComponents, "app/KQ Extensions/Components/" },
        { kClientFolderNetwork, "Network/" },
        { kClientFolderShared, "ClientData/" },
        { kClientFolderPlugins, "Plugins/" },
        { 19, "Plugins/" },
        { kClientFolderPluginsCache, "Plugins/Cache/" },
        { kClientFolderKQPlugins, "KQ/Plugins/" },
        { 22, "KQ/Plugins/" },
        { kClientFolderKQPluginsCache, "KQ/Plugins/Cache/" },
        { kClientFolderExtras, "Extras/" },
        { kClientFolderExtrasCache, "Extras/Cache/" },
    };
    // App() ends in "/app/"; dropping the last 4 characters leaves the tree's root with its slash.
    const std::string root = tree.App().substr(0, tree.App().size() - 4);
    for (const FolderCase& c : cases) {
        // The table's path gets its prefix here. "Network/" and "ClientData/" lie beside the
        // per-server folder, in data/KQ/; "Extras/" lies inside it, as
        // data/KQ/Main_10_0_0_5_19813/Extras/. Paths that begin with "app/" stay as they are.
        std::string expected = c.below;
        if (c.number == kClientFolderLocal)
            expected = local;
        else if (c.number == kClientFolderPreferences)
            expected = kq;
        else if (c.number == kClientFolderNetwork || c.number == kClientFolderShared)
            expected = kq + c.below;
        else if (expected.compare(0, 4, "app/") != 0)
            expected = local + c.below;
        // Without create a missing folder gives nothing; the user preferences
        // folder is always made when it is missing.
        const bool existed = fs::is_directory(root + expected);
        if (c.number != kClientFolderPreferences) {
            EXPECT_EQ(FolderPath(c.number, false), existed ? root + expected : "") << c.number;
        }
        EXPECT_EQ(FolderPath(c.number, true), root + expected) << c.number;
        EXPECT_EQ(FolderPath(c.number, false), root + expected) << c.number << " exists now";
        // The program folder is made by the tree itself with default permissions, so the
        // owner-only rule is checked on the others.
        if (c.number != kClientFolderProgram && c.number != kClientFolderProgramToo) {
            fs::perms perms = fs::status(root + expected).permissions();
            EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_all) << c.number << " is owner-only";
        }
    }
    EXPECT_TRUE(ClientPreferencesFolderIsUsers());
}

// Registered, the foundation's own question for a folder gets these
// folders; unregistered, it knows only the extensions folder.
TEST(ClientFolders, AnswerTheFoundationOnceRegistered)
{
    ClientLocalTree tree;
    RegisterClientFolders();
    const int32_t numbers[] = {kClientFolderPreferences, kClientFolderExtensions, kClientFolderLocal};
    for (int32_t number : numbers) {
        std::unique_ptr<VFolder> folder(GetClientFolder(number, /*create=*/true));
        ASSERT_NE(folder, nullptr) << number;
        char path[4096] = {};
        ASSERT_TRUE(folder->GetNativePath(path, int32_t(sizeof path), kCharSetUTF8)) << number;
        // The folder was made by the call above, so asking without create must give the same path.
        EXPECT_EQ(std::string(path), FolderPath(int16_t(number), false)) << number;
    }
    EXPECT_EQ(GetClientFolder(2, true), nullptr);
    // The number must be refused at full width: cut to 16 bits, 70000 would turn into 4464.
    EXPECT_EQ(GetClientFolder(70000, true), nullptr);
    UnregisterClientFolders();
    // The folder still exists on disk, so a null here shows that the registration is gone, not the
    // folder.
    EXPECT_EQ(GetClientFolder(kClientFolderPreferences, true), nullptr);
}

TEST(ClientFolders, UnknownNumbersAndTheTemporaryFolder)
{
    ClientLocalTree tree;
    for (int16_t number : { int16_t(-1), int16_t(2), int16_t(4), int16_t(7), int16_t(16), int16_t(26) })
        EXPECT_EQ(FolderPath(number, true), "") << number;
    const std::string root = tree.App().substr(0, tree.App().size() - 4);
    EXPECT_EQ(FolderPath(kClientFolderTemporary, true), root + "$TempoKQClient/");

    // A buffer too small gets the path cut, zero-terminated.
    char small[8];
    GetClientFolderPath(kClientFolderProgram, small, sizeof small, false);
    // Eight bytes hold 7 characters and the terminating zero.
    EXPECT_EQ(std::string(small), tree.App().substr(0, 7));
}

// With a "ClientLocal" folder beside the program, its preferences decide whether local files go
// straight into it or into a per-server folder below it. A key that is present keeps its spelling
// ("false" is not rewritten as 0); a missing one is added as 0.
TEST(ClientFolders, ClientLocalPreferencesChooseTheLocalFolder)
{
    struct Case {
        const char* what;
        const char* keys;          // "" = no file
        bool damaged;              // a file that does not parse
        bool perServer;
        const char* writtenHierarchy; // the key's text afterwards ("" = not checked)
    };
    const Case cases[] = {
        { "no file: both keys written as 0", "", false, false, "0" },
        { "keys missing", "<Other>1</Other>", false, false, "0" },
        { "hierarchy false", "<UseHierarchy>false</UseHierarchy>", false, false, "false" },
        { "hierarchy 0", "<UseHierarchy>0</UseHierarchy>", false, false, "0" },
        { "hierarchy true", "<UseHierarchy>true</UseHierarchy>", false, true, "true" },
        { "hierarchy 1", "<UseHierarchy>1</UseHierarchy>", false, true, "1" },
        { "a damaged file counts as a hierarchy", "", true, true, "" },
    };
    for (const Case& c : cases) {
        // A new tree for each case, so that neither a file nor a remembered folder carries over
        // from the one before.
        ClientLocalTree tree;
        tree.MakeClientLocal(c.keys);
        // Empty keys made no file above, so this unclosed text becomes the whole preferences file.
        if (c.damaged)
            xmltest::WriteFile(tree.Prefs(), "<ClientLocal><broken");
        std::string expected = tree.ClientLocal() + (c.perServer ? kPerServer : "");
        EXPECT_EQ(FolderPath(kClientFolderLocal, true), expected) << c.what;
        // The damaged case has no expected text, so the checks of the file's contents and
        // permissions are skipped for it.
        if (c.writtenHierarchy[0] == 0)
            continue;
        const std::string file = xmltest::ReadFile(tree.Prefs());
        EXPECT_NE(file.find(std::string("<UseHierarchy>") + c.writtenHierarchy + "</UseHierarchy>"),
            std::string::npos) << c.what << "\n" << file;
        // None of the cases gives this key, so it must have been added with 0 each time.
        EXPECT_NE(file.find("<RequestClientLog>0</RequestClientLog>"), std::string::npos)
            << c.what << "\n" << file;
        fs::perms perms = fs::status(tree.Prefs()).permissions();
        EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << c.what;
    }
}

// Without a preferences file there is no hierarchy, so the shared folder lies directly in
// "ClientLocal", not in data/KQ/ as it does when "ClientLocal" is absent.
TEST(ClientFolders, SharedFolderFollowsClientLocal)
{
    ClientLocalTree tree;
    tree.MakeClientLocal("");
    EXPECT_EQ(FolderPath(kClientFolderShared, true), tree.ClientLocal() + "ClientData/");
}

// Reading succeeds whenever the file parses: "TRUE" counts as 1 in capitals too, while a word that
// is no number and a missing key both give 0.
TEST(ClientFolders, ReadingNumbers)
{
    ClientLocalTree tree;
    tree.MakeClientLocal("<RequestClientLog>7</RequestClientLog><UseHierarchy>TRUE</UseHierarchy>"
                         "<Word>abc</Word>");
    struct Case {
        const char* key;
        int32_t expected;
    };
    const Case cases[] = {
        { kClientLocalRequestLogKey, 7 },
        { kClientLocalUseHierarchyKey, 1 },
        { "/ClientLocal/Word", 0 },
        { "/ClientLocal/Missing", 0 },
    };
    for (const Case& c : cases) {
        // Starting from -5 tells a 0 that was written from a value left untouched.
        int32_t value = -5;
        EXPECT_TRUE(ReadClientLocalNumber(tree.ClientLocal().c_str(), c.key, &value)) << c.key;
        EXPECT_EQ(value, c.expected) << c.key;
    }
    // A file that does not parse is read as nothing, and left as it was.
    std::filesystem::remove(tree.Prefs());
    xmltest::WriteFile(tree.Prefs(), "<ClientLocal><RequestClientLog>7</Request");
    int32_t value = -5;
    EXPECT_FALSE(ReadClientLocalNumber(tree.ClientLocal().c_str(), kClientLocalRequestLogKey, &value));
    // On failure the caller's value stays as it was, so a default set beforehand survives.
    EXPECT_EQ(value, -5);
    EXPECT_EQ(xmltest::ReadFile(tree.Prefs()), "<ClientLocal><RequestClientLog>7</Request");
}

// Slashes, dots, commas and colons become underscores, while letters outside ASCII stay. "::1"
// turns into "__1", which after the joining underscore gives "Ünï___1". An empty name is replaced
// by the address, which then appears twice.
TEST(ClientFolders, PerServerFolderNames)
{
    struct Case {
        const char* name;
        const char* address;
        const char* expected;
    };
    const std::string longAddress(100, '1');
    const Case cases[] = {
        { "Main", "10.0.0.5:19813", "Main_10_0_0_5_19813" },
        { "", "10.0.0.5:19813", "10_0_0_5_19813_10_0_0_5_19813" },
        { "A/B", "host,a.b:1", "A_B_host_a_b_1" },
        { "Ünï", "::1", "Ünï___1" },
        { "S", longAddress.c_str(), nullptr },
    };
    for (const Case& c : cases) {
        char out[256];
        ClientServerFolderName(c.name, c.address, out, sizeof out);
        // The null entry stands for the long address: of its 100 digits 80 are kept, and the
        // expected text is built here.
        std::string expected = c.expected != nullptr ? c.expected : "S_" + std::string(80, '1');
        EXPECT_EQ(std::string(out), expected) << c.address;
    }
}

TEST(ClientFolders, RedirectingLinkIsFollowedOnlyToAnExistingFolder)
{
    ClientLocalTree tree;
    // The ".." stays in the path on purpose of the comparison below: the folder is reported with
    // the link's target as written, not in a shortened form.
    const std::string elsewhere = tree.App() + "../elsewhere";
    fs::create_directories(tree.Data());
    // The link is made before its target exists, so the first question meets a link that leads
    // nowhere.
    fs::create_symlink(elsewhere, tree.Data() + "KQ_alias.lnk");
    EXPECT_EQ(FolderPath(kClientFolderPreferences, true), tree.Data() + "KQ/")
        << "the link leads nowhere: ignored";

    fs::create_directories(elsewhere);
    SetClientProgramFolder(tree.App().c_str());   // forgets the remembered folder
    // The first question left a real data/KQ/ behind, so this also shows that a working link goes
    // before an existing folder.
    EXPECT_EQ(FolderPath(kClientFolderPreferences, true), elsewhere + "/");
}
