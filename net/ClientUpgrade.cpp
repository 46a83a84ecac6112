// The client upgrade: the offer's check, the unpacking and the trash folder.
#include "net/ClientUpgrade.h"

#include "net/ClientFolders.h"
#include "net/RequestChannel.h"
#include "net/ServerFileCache.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbResources.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Carries out the client upgrade in steps that each run only when the one before gave 0: compare
// the build numbers, fetch the server's files, read and check the names in the build information,
// unpack into a new folder, finish the unpacked client. Outside work such as XML reading,
// unpacking, alerts and quitting goes through sServices, a single pointer shared by the functions
// here that starts at the null services. ClientParentFolder finds the folder beside which both the
// upgrade folder and the trash folder are looked for. Errors are returned as numbers, with 0 for
// success, and output structures are filled only on success.
NullClientUpgradeServices sNullServices;
ClientUpgradeServices* sServices = &sNullServices;
// Listed with the program's delegate slots: unset while the null ones hold it.
const bool kServicesSlotListed = (RegisterDelegateSlot("ClientUpgradeServices",
    [](const void*) { return sServices != &sNullServices; }, nullptr), true);

constexpr int32_t kPathMax = 4096;

// A link is refused even when it leads to a folder. IsFile does the same for files, so neither
// accepts a path whose last item is a link.
bool IsFolder(const std::string& path)
{
    TbNativeInfo info;
    return !TbNativeIsLink(path.c_str()) && TbNativeGetInfo(path.c_str(), &info) == 0 && info.isFolder;
}

bool IsFile(const std::string& path)
{
    TbNativeInfo info;
    return !TbNativeIsLink(path.c_str()) && TbNativeGetInfo(path.c_str(), &info) == 0 && !info.isFolder;
}

// A name usable as one item inside a folder.
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// Stops at one character so that the root stays "/". "/a//" becomes "/a", and an empty path stays
// empty.
std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string ReadKey(const char* path, const char* key)
{
    char text[1024] = {};
    if (!sServices->ReadXmlKey(path, key, text, sizeof text))
        return {};
    // The last byte is set to zero whatever the service wrote, so the text ends inside the buffer.
    // A value is thus at most 1023 bytes long.
    text[sizeof text - 1] = 0;
    return text;
}

void Alert(int16_t item)
{
    sServices->AttentionAlert(kUpgradeMessageList, item);
}

} // namespace

void SetClientUpgradeServices(ClientUpgradeServices& services)
{
    sServices = &services;
}

void ResetClientUpgradeServices()
{
    sServices = &sNullServices;
}

int16_t CheckClientUpgrade(const ClientUpgradeOffer& offer, uint32_t ownBuild)
{
    // The tests run from the most specific refusal to the range test, so each refusal has its own
    // error. With ownBuild 100 and an accepted range of 90 to 110, an offer of 100 gives -9957, 95
    // gives -9958, 120 gives -9959 and 105 gives 0.
    if (offer.distributedBuild == ownBuild)
        return kUpgradeErrSameBuild;
    if (offer.distributedBuild < ownBuild)
        return kUpgradeErrDowngrade;
    if (offer.distributedBuild < offer.lowestAccepted || offer.distributedBuild > offer.highestAccepted)
        return kUpgradeErrNotAccepted;
    return 0;
}

int16_t ReadUpgradeBuildInfo(const char* infoPath, UpgradeBuildInfo* info)
{
    UpgradeBuildInfo read;
    read.buildName = ReadKey(infoPath, kUpgradeBuildNameKey);
    if (read.buildName.empty())
        return kUpgradeErrNoBuildName;
    read.extensionsFolder = ReadKey(infoPath, kUpgradeExtensionsFolderKey);
    if (read.extensionsFolder.empty())
        read.extensionsFolder = kUpgradeDefaultExtensionsFolder;
    // The client name is tested with its suffix, as "KQ Client" for the build name "KQ". info is
    // written only after both names pass, so a caller's structure is unchanged after an error.
    if (!IsPlainName(read.ClientName()) || !IsPlainName(read.extensionsFolder))
        return kUpgradeErrBadName;
    *info = read;
    return 0;
}

int16_t UpgradeProgressCallback(int16_t step, int32_t value, int32_t maximum)
{
    switch (step) {
    case 0:
    {
        unsigned char title[256] = {};
        TbGetIndString(title, kUpgradeMessageList, kUpgradeProgressTitleItem);
        sServices->OpenProgress(title);
        return 0;
    }
    case 1:
        // The callback's result is how a stop by the user reaches the unpacking. Steps other than
        // 0, 1 and 2 are ignored and answer 0.
        if (!sServices->UpdateProgress(value, maximum))
            return kUpgradeErrStopped;
        return 0;
    case 2:
        sServices->CloseProgress();
        return 0;
    default:
        return 0;
    }
}

// Cuts the last part off the program folder's path: "/opt/kq/" gives "/opt", and "/kq/" gives "/".
// The root itself has no parent, so it gives an empty string, as an unknown program folder does.
std::string ClientParentFolder()
{
    char program[kPathMax];
    GetClientFolderPath(kClientFolderProgramToo, program, sizeof program, /*create=*/false);
    const std::string own = WithoutTrailingSlash(program);
    if (own.empty() || own == "/")
        return {};
    const size_t slash = own.find_last_of('/');
    const std::string parent = slash == 0 ? "/" : own.substr(0, slash);
    return IsFolder(parent) ? parent : std::string();
}

int16_t PrepareUpgradeFolder(const std::string& upgradeFolder, UpgradeBuildInfo* info)
{
    const std::string folder = WithoutTrailingSlash(upgradeFolder);
    const std::string archive = folder + "/" + kUpgradeArchiveName;
    if (!IsFolder(folder) || !IsFile(archive))
        return kUpgradeErrNoFolder;
    const std::string infoPath = folder + "/" + kUpgradeInfoName;
    // The build information first: nothing is unpacked for a package
    // without a usable build name.
    UpgradeBuildInfo read;
    int16_t error = ReadUpgradeBuildInfo(infoPath.c_str(), &read);
    if (error != 0)
        return error;

    const std::string client = folder + "/" + kUpgradeClientFolderName;
    std::error_code failure;
    // Clears what an earlier attempt left; a folder that is not there is no error.
    // create_directory answers false for an existing item, so the unpacking starts only in a
    // folder made by this call.
    std::filesystem::remove_all(client, failure);   // a link is removed, never followed
    if (failure || !std::filesystem::create_directory(client, failure) || failure)
        return kUpgradeErrNoFolder;
    std::filesystem::permissions(client, std::filesystem::perms::owner_all, failure);
    error = sServices->UnpackArchive(archive.c_str(), client.c_str());
    if (error != 0)
        return error;
    // Needs the unpacked files, so it comes after UnpackArchive. When either step fails the client
    // folder stays on disk, and the next call removes it before unpacking again.
    error = sServices->FinishBuiltClient(infoPath.c_str(), client.c_str());
    if (error != 0)
        return error;
    *info = read;
    return 0;
}

int16_t UpgradeClientFromServer(const ClientUpgradeOffer& offer, uint32_t ownBuild)
{
    // Each later step is skipped once error is set, but the alert, the closing of the connection
    // and the quit follow in every case. A refused offer therefore also ends the session.
    int16_t error = CheckClientUpgrade(offer, ownBuild);
    if (error == 0)
        error = SyncServerFiles(kServerFilesUpgrade, /*showProgressDial=*/true);
    if (error == 0) {
        const std::string parent = ClientParentFolder();
        UpgradeBuildInfo info;
        error = parent.empty() ? kUpgradeErrNoFolder
                               : PrepareUpgradeFolder(parent + "/" + kUpgradeFolderName, &info);
    }
    // The script of the package is not run: the new client waits in the
    // upgrade folder, and the message tells the user so.
    Alert(error == 0 ? kUpgradeSucceededItem : kUpgradeFailedItem);
    CloseServerConnection();
    sServices->QuitApplication();
    return error;
}

std::string GetTrashFolder()
{
    const std::string parent = ClientParentFolder();
    if (parent.empty())
        return {};
    // The root is replaced by an empty string, which gives "/$TrashKQ" and not "//$TrashKQ".
    const std::string trash = (parent == "/" ? "" : parent) + "/" + kTrashFolderName;
    return IsFolder(trash) ? trash : std::string();
}

int16_t EmptyTrashFolder()
{
    const std::string trash = GetTrashFolder();
    return trash.empty() ? int16_t(0) : sServices->MoveToTrash(trash.c_str());
}

int16_t CheckTempFolder(std::string* path)
{
    const char* variable = std::getenv("TMPDIR");
    // A relative TMPDIR counts as unset, since its meaning would change with the working
    // directory. path receives the folder even when the answer is an error, and unlike IsFolder no
    // link test is made.
    std::string folder = (variable != nullptr && variable[0] == '/') ? variable : "/tmp";
    folder = WithoutTrailingSlash(folder);
    if (path != nullptr)
        *path = folder;
    TbNativeInfo info;
    return TbNativeGetInfo(folder.c_str(), &info) == 0 && info.isFolder ? 0 : kUpgradeErrNoFolder;
}
