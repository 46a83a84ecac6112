// The client upgrade: the offer is checked before anything is fetched,
// "info.xml" gives the build and extensions folder names (plain names
// only), the archive is unpacked into "Client PC", nothing downloaded is
// copied or run, and "$TrashKQ" goes to the trash.
#include "net/ClientUpgrade.h"

#include "net/ClientFolders.h"
#include "net/tests/ClientLocalTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each row is built so that a single rule decides it. The numbers of an offer are the offered
// build, then the lowest and the highest build the server accepts. The downgrade row offers 90
// within 80 to 130, so its range is fine and just the comparison with the own build 100 can refuse
// it.
TEST(ClientUpgradeCheckTest, OffersAreAcceptedOnlyForANewerAcceptedBuild)
{
    struct Case {
        const char* what;
        ClientUpgradeOffer offer;
        uint32_t own;
        int16_t expected;
    };
    // The range counts both its ends, as { 130, 130, 130 } shows. In the last row 0x80000000 would
    // be negative as a signed number and look older than 100; compared unsigned it is newer and
    // lies below 0xFFFFFFFF.
    const Case cases[] = {
        { "newer and accepted", { 120, 110, 130 }, 100, 0 },
        { "newer at the range's ends", { 130, 130, 130 }, 100, 0 },
        { "the same build", { 100, 90, 130 }, 100, kUpgradeErrSameBuild },
        { "an older build", { 90, 80, 130 }, 100, kUpgradeErrDowngrade },
        { "newer but above what the server accepts", { 140, 110, 130 }, 100, kUpgradeErrNotAccepted },
        { "newer but below what the server accepts", { 105, 110, 130 }, 100, kUpgradeErrNotAccepted },
        { "builds compare unsigned", { 0x80000000u, 0, 0xFFFFFFFFu }, 100, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckClientUpgrade(c.offer, c.own), c.expected) << c.what;
}

// The fixture stands in for the upgrade's surroundings: keys, package, alerts, quitting and the
// trash. The nested Services class has no link to the fixture object, so it reaches the fields
// through sThis, which is valid from SetUp to TearDown.
class ClientUpgradeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The pointer is set before the services are installed, because their methods use it
        // without a check.
        sThis = this;
        SetClientUpgradeServices(fServices);
    }
    void TearDown() override
    {
        // The services are withdrawn first, while sThis still points at the fixture, so no call
        // can meet a null pointer in between.
        ResetClientUpgradeServices();
        sThis = nullptr;
    }
    // "$TempoKQClient" beside the program's folder, with an archive.
    std::string MakeUpgradeFolder()
    {
        const std::string parent = ClientParentFolder();
        const std::string folder = parent + "/" + kUpgradeFolderName;
        fs::create_directories(folder);
        // The archive's content does not matter, as UnpackArchive below ignores its source; the
        // file has to exist. The temporary stream closes at the end of the statement, so the file
        // is complete when the folder is returned.
        std::ofstream(folder + "/" + kUpgradeArchiveName) << "archive";
        return folder;
    }

    // The upgrade's services, answered from the test's keys and package
    // and keeping what was asked of them.
    class Services final : public NullClientUpgradeServices {
    public:
        // A missing key gives false and leaves the buffer alone, while a key with an empty value
        // gives true and an empty string. The table of build information relies on that
        // difference.
        bool ReadXmlKey(const char*, const char* key, char* out, int32_t size) override
        {
            auto found = sThis->fKeys.find(key);
            if (found == sThis->fKeys.end())
                return false;
            // strncpy adds no terminator when the value fills the space, so the last byte is set
            // to zero by hand. A longer value is cut to size - 1 characters.
            std::strncpy(out, found->second.c_str(), size_t(size) - 1);
            out[size - 1] = 0;
            return true;
        }
        int16_t UnpackArchive(const char*, const char* destination) override
        {
            // The package: the new client with its (never run) script.
            const std::string extensions = std::string(destination) + "/" + sThis->fExpectedExtensions;
            // This makes the destination as well, so unpacking works after the client folder has
            // been removed.
            fs::create_directories(extensions);
            std::ofstream(extensions + "/" + kUpgradeScriptName) << "rd /s /q C:\\\n";
            sThis->fUnpacked = true;
            return 0;
        }
        // List and item are packed into one number, so list 3 with item 7 would be kept as 307.
        // Expected values must be built by the same formula.
        void AttentionAlert(int16_t list, int16_t item) override { sThis->fAlerts.push_back(list * 100 + item); }
        void QuitApplication() override { ++sThis->fQuits; }
        // The path is noted and success reported, but the folder itself stays on disk.
        int16_t MoveToTrash(const char* path) override
        {
            sThis->fTrashed.push_back(path);
            return 0;
        }
    };

    static ClientUpgradeTest* sThis;
    Services fServices;
    clientlocal::ClientLocalTree fTree;
    std::map<std::string, std::string> fKeys;
    // The folder the fake package contains. It has to agree with the extensions folder the keys
    // lead to, and the default fits keys that name none.
    std::string fExpectedExtensions = kUpgradeDefaultExtensionsFolder;
    bool fUnpacked = false;
    std::vector<int> fAlerts;
    int fQuits = 0;
    std::vector<std::string> fTrashed;
};
ClientUpgradeTest* ClientUpgradeTest::sThis = nullptr;

TEST_F(ClientUpgradeTest, BuildInformationNeedsABuildNameAndPlainNames)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> keys;
        int16_t expected;
        const char* clientName;
        const char* extensions;
    };
    // The build name "Sales" gives the client name "Sales Client". A missing and an empty
    // extensions folder both fall back to the default. The name ".." is refused although it has no
    // separator in it.
    const Case cases[] = {
        { "both keys", { { kUpgradeBuildNameKey, "Sales" }, { kUpgradeExtensionsFolderKey, "Ext" } }, 0,
            "Sales Client", "Ext" },
        { "no extensions folder", { { kUpgradeBuildNameKey, "Sales" } }, 0, "Sales Client", "KQ Extensions" },
        { "an empty extensions folder", { { kUpgradeBuildNameKey, "Sales" }, { kUpgradeExtensionsFolderKey, "" } },
            0, "Sales Client", "KQ Extensions" },
        { "no build name", { { kUpgradeExtensionsFolderKey, "Ext" } }, kUpgradeErrNoBuildName, "", "" },
        { "a build name with a folder", { { kUpgradeBuildNameKey, "../../x" } }, kUpgradeErrBadName, "", "" },
        { "an extensions folder going up", { { kUpgradeBuildNameKey, "S" }, { kUpgradeExtensionsFolderKey, ".." } },
            kUpgradeErrBadName, "", "" },
    };
    for (const Case& c : cases) {
        // The whole map is replaced, so no key of the row before can leak into this one.
        fKeys = c.keys;
        UpgradeBuildInfo info;
        EXPECT_EQ(ReadUpgradeBuildInfo("info.xml", &info), c.expected) << c.what;
        // A failing row is judged by its error alone; its empty names are placeholders and are not
        // compared.
        if (c.expected == 0) {
            EXPECT_EQ(info.ClientName(), c.clientName) << c.what;
            EXPECT_EQ(info.extensionsFolder, c.extensions) << c.what;
        }
    }
}

TEST_F(ClientUpgradeTest, PackageIsUnpackedAndItsScriptNeitherCopiedNorRun)
{
    xmltest::TempFolder temp;
    const char* oldTemp = std::getenv("TMPDIR");
    // The old value is copied before setenv, which may invalidate the text that getenv returned.
    // Afterwards oldTemp serves just to tell whether the variable was set at all.
    const std::string saved = oldTemp != nullptr ? oldTemp : "";
    setenv("TMPDIR", temp.Path().c_str(), 1);

    fKeys = { { kUpgradeBuildNameKey, "Sales" } };
    const std::string folder = MakeUpgradeFolder();
    // A leftover from an earlier upgrade, planted in the client folder to show that the folder is
    // emptied before the new client goes in.
    fs::create_directories(folder + "/" + kUpgradeClientFolderName + "/old");
    UpgradeBuildInfo info;
    ASSERT_EQ(PrepareUpgradeFolder(folder, &info), 0);
    EXPECT_TRUE(fUnpacked);
    EXPECT_FALSE(fs::exists(folder + "/" + kUpgradeClientFolderName + "/old")) << "made again before unpacking";
    // The path is spelled out instead of built from the constants, so a change to one of the names
    // on disk makes this test fail.
    EXPECT_TRUE(fs::exists(folder + "/Client PC/KQ Extensions/upgclnt.bat")) << "left where it was unpacked";
    EXPECT_FALSE(fs::exists(temp.Path() + "/upgclnt.bat")) << "never copied out to be run";
    std::string tempPath;
    EXPECT_EQ(CheckTempFolder(&tempPath), 0);
    EXPECT_EQ(tempPath, temp.Path());

    // A variable that was unset must be unset again, since an empty TMPDIR is not the same as
    // none.
    if (oldTemp != nullptr)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(ClientUpgradeTest, MissingPiecesFailTheUpgrade)
{
    // The folder is named but not made here. The steps below add one missing piece at a time, so
    // each error shows which piece is looked for next.
    const std::string folder = ClientParentFolder() + "/" + kUpgradeFolderName;
    UpgradeBuildInfo info;
    EXPECT_EQ(PrepareUpgradeFolder(folder, &info), kUpgradeErrNoFolder) << "no upgrade folder";
    fs::create_directories(folder);
    EXPECT_EQ(PrepareUpgradeFolder(folder, &info), kUpgradeErrNoFolder) << "no archive";
    std::ofstream(folder + "/" + kUpgradeArchiveName) << "archive";
    // fKeys is empty in this test, so the lookup of the build name fails although folder and
    // archive are now there.
    EXPECT_EQ(PrepareUpgradeFolder(folder, &info), kUpgradeErrNoBuildName) << "no build name";
    EXPECT_FALSE(fUnpacked) << "nothing is unpacked for a package without a build name";
}

TEST_F(ClientUpgradeTest, RefusedOfferFetchesNothingAndQuitsWithTheFailureMessage)
{
    EXPECT_EQ(UpgradeClientFromServer({ 90, 80, 130 }, 100), kUpgradeErrDowngrade);
    EXPECT_FALSE(fUnpacked);
    // Comparing the whole vector also proves that the message was shown exactly once.
    EXPECT_EQ(fAlerts, std::vector<int>{ kUpgradeMessageList * 100 + kUpgradeFailedItem });
    EXPECT_EQ(fQuits, 1);
}

TEST_F(ClientUpgradeTest, TrashFolderIsSentToTheTrash)
{
    // Without a trash folder the path is empty and emptying counts as success, with nothing handed
    // to the services.
    EXPECT_EQ(GetTrashFolder(), "");
    EXPECT_EQ(EmptyTrashFolder(), 0);
    EXPECT_TRUE(fTrashed.empty());
    const std::string trash = ClientParentFolder() + "/" + kTrashFolderName;
    fs::create_directories(trash);
    EXPECT_EQ(GetTrashFolder(), trash);
    EXPECT_EQ(EmptyTrashFolder(), 0);
    EXPECT_EQ(fTrashed, std::vector<std::string>{ trash });
}

} // namespace
