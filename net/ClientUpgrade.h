// The client upgrade from the server. When the server distributes a client
// build that this client is not and the user agrees to upgrade, the client
// fetches the new client's files (SyncServerFiles kind 4, into
// "$TempoKQClient" beside the client's own folder), unpacks "archive.win"
// into "$TempoKQClient/Client PC", reads "info.xml" and prepares the
// unpacked client, then tells the user and quits.
//
// Safety: the server's offer is checked before anything is unpacked (the
// distributed build must be newer than this client's and inside the range
// the server itself accepts; no downgrade, no same build), and the names
// read from "info.xml" must be plain names. Nothing downloaded is run: the
// batch file "upgclnt.bat" that comes with the package is neither copied nor
// started. The unpacked client stays in "$TempoKQClient" for the user (or
// the system's package manager) to install, and the message says so.
// Layer: net.
#pragma once

#include <cstdint>
#include <string>

constexpr const char* kUpgradeFolderName = "$TempoKQClient";
constexpr const char* kUpgradeArchiveName = "archive.win";
constexpr const char* kUpgradeInfoName = "info.xml";
constexpr const char* kUpgradeClientFolderName = "Client PC";
constexpr const char* kTrashFolderName = "$TrashKQ";
constexpr const char* kUpgradeScriptName = "upgclnt.bat";
constexpr const char* kUpgradeDefaultExtensionsFolder = "KQ Extensions";
constexpr const char* kUpgradeBuildNameKey = "/BuildInfo/BuildName";
constexpr const char* kUpgradeExtensionsFolderKey = "/BuildInfo/BuildExtentionFolder";
constexpr const char* kUpgradeClientNameSuffix = " Client";

constexpr int16_t kUpgradeMessageList = 304;
constexpr int16_t kUpgradeProgressTitleItem = 4;
constexpr int16_t kUpgradeSucceededItem = 5;
constexpr int16_t kUpgradeFailedItem = 6;

// Errors.
constexpr int16_t kUpgradeErrNoFolder = -43;        // a folder or file of the upgrade is missing
constexpr int16_t kUpgradeErrSameBuild = -9957;     // the server distributes this client's build
constexpr int16_t kUpgradeErrDowngrade = -9958;     // the distributed build is older than this client
constexpr int16_t kUpgradeErrNotAccepted = -9959;   // the server would not accept its own distributed build
constexpr int16_t kUpgradeErrNoBuildName = -9960;   // "info.xml" has no build name
constexpr int16_t kUpgradeErrBadName = -37;         // a name from "info.xml" that is not a plain name
constexpr int16_t kUpgradeErrStopped = -128;        // the user stopped the unpacking

// What the server said of client builds at connection (unsigned 32-bit).
struct ClientUpgradeOffer {
    uint32_t distributedBuild = 0;
    uint32_t lowestAccepted = 0;
    uint32_t highestAccepted = 0;
};

// 0 when this client (ownBuild) may upgrade to the offered build, else the
// refusal's error.
[[nodiscard]] int16_t CheckClientUpgrade(const ClientUpgradeOffer& offer, uint32_t ownBuild);

// The build information of "info.xml".
struct UpgradeBuildInfo {
    std::string buildName;
    std::string extensionsFolder;   // "KQ Extensions" when missing or empty
    std::string ClientName() const { return buildName + kUpgradeClientNameSuffix; }
};
// Reads it through the hooks: 0, kUpgradeErrNoBuildName, or kUpgradeErrBadName
// for a build or folder name that is not a plain name.
[[nodiscard]] int16_t ReadUpgradeBuildInfo(const char* infoPath, UpgradeBuildInfo* info);

// What the XML layer, the backup layer, the application builder and the
// shell provide. The null services: keys are missing, nothing is unpacked
// (the upgrade fails), no finishing, no messages, no quitting, nothing goes
// to the trash.
class ClientUpgradeServices {
public:
    virtual ~ClientUpgradeServices() = default;
    // A key of an XML preferences file opened without a root element name;
    // false when missing.
    virtual bool ReadXmlKey(const char* path, const char* key, char* out, int32_t size) = 0;
    // Unpacks the folder archive into the folder; progress through
    // UpgradeProgressCallback. 0 or the error.
    virtual int16_t UnpackArchive(const char* archivePath, const char* destination) = 0;
    // The application builder's finishing step for an unpacked client.
    virtual int16_t FinishBuiltClient(const char* infoPath, const char* clientFolder) = 0;
    // The process's progress dial: open with a title (Pascal), update
    // (false when the user stops), close.
    virtual void OpenProgress(const unsigned char* title) = 0;
    virtual bool UpdateProgress(int32_t value, int32_t maximum) = 0;
    virtual void CloseProgress() = 0;
    // The attention alert with the item of string list 304.
    virtual void AttentionAlert(int16_t list, int16_t item) = 0;
    // After the connection is closed: sets the quitting flag, closes the
    // database, disposes of the processes, shuts the framework down and quits.
    virtual void QuitApplication() = 0;
    // Sends a folder to the user's trash; 0 or the error.
    virtual int16_t MoveToTrash(const char* path) = 0;
};
class NullClientUpgradeServices : public ClientUpgradeServices {
public:
    bool ReadXmlKey(const char*, const char*, char*, int32_t) override { return false; }
    int16_t UnpackArchive(const char*, const char*) override { return kUpgradeErrNoFolder; }
    int16_t FinishBuiltClient(const char*, const char*) override { return 0; }
    void OpenProgress(const unsigned char*) override {}
    bool UpdateProgress(int32_t, int32_t) override { return true; }
    void CloseProgress() override {}
    void AttentionAlert(int16_t, int16_t) override {}
    void QuitApplication() override {}
    int16_t MoveToTrash(const char*) override { return 0; }
};
// The services must outlive their use; Reset returns to the null ones.
void SetClientUpgradeServices(ClientUpgradeServices& services);
void ResetClientUpgradeServices();

// The progress callback of the unpacking: step 0 opens the dial (string
// list 304 item 4 as its title), 1 updates it, 2 closes it. 0, or
// kUpgradeErrStopped when the user stops.
int16_t UpgradeProgressCallback(int16_t step, int32_t value, int32_t maximum);

// The folder that contains the client's own folder (ends without "/");
// empty when it does not exist.
std::string ClientParentFolder();

// Checks the offer, fetches and unpacks the new client and prepares it,
// tells the user (item 5 after success, 6 after a failure) and quits the
// application through the hooks. Answers the result (0: the new client is
// ready in "$TempoKQClient/Client PC") for when no quit is registered.
int16_t UpgradeClientFromServer(const ClientUpgradeOffer& offer, uint32_t ownBuild);
// The steps after the fetch, on the upgrade folder as it is (for the tests
// and for a fetch done elsewhere): 0 or the error.
[[nodiscard]] int16_t PrepareUpgradeFolder(const std::string& upgradeFolder, UpgradeBuildInfo* info);

// "$TrashKQ" in the client's parent folder when it exists, else empty.
std::string GetTrashFolder();
// Sends "$TrashKQ" to the trash: 0 when there was none, else the result.
int16_t EmptyTrashFolder();
// 0 when the temporary folder ($TMPDIR, else /tmp) exists, -43 otherwise;
// path receives it.
int16_t CheckTempFolder(std::string* path);
