// Client folders built from the program's own path and the user's XDG data
// folders.
#include "net/ClientFolders.h"

#include "xml/VXmlPrefsFile.h"

#include "framework/core/VText.h"
#include "framework/files/VFile.h"
#include "framework/files/VFolder.h"
#include "framework/files/VPath.h"
#include "platform/toolbox/TbFiles.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtensionsFolderName = "KQ Extensions";
constexpr const char* kWinExtrasName = "WinKQX";
constexpr const char* kMacExtrasName = "MacKQX";
// Counted in bytes: a name of 33 is accepted, one of 34 refused.
constexpr size_t kPluginFolderNameMax = 33;
// Index 0 is the Windows name and index 1 the Mac one; SetPluginFolderName replaces them.
std::string sPluginFolderNames[2] = {kWinExtrasName, kMacExtrasName};
constexpr const char* kComponentsName = "Components";
constexpr const char* kNetworkName = "Network";
constexpr const char* kDataFolderName = "KQ";
constexpr const char* kSharedName = "ClientData";
constexpr const char* kExtrasName = "Extras";
constexpr const char* kPluginsName = "Plugins";
constexpr const char* kCacheName = "Cache";
constexpr const char* kTemporaryName = "$TempoKQClient";
// The link in the data folder's parent that moves the data folder elsewhere.
constexpr const char* kAliasSuffix = "_alias.lnk";
constexpr size_t kMaxAddressBytes = 80;
// A preferences path of this size or more is refused, so 1023 bytes is the longest accepted.
constexpr size_t kMaxPreferencesPath = 1024;
// The longest key text read, and a missing key's value.
constexpr size_t kMaxPrefsValue = 63;
// Written to the preferences file for a missing key and then parsed as its value, so a missing
// flag reads as false.
constexpr const char* kClientLocalDefault = "0";

std::string sProgramFolder;       // set by SetClientProgramFolder; empty = the program's own
// The name and address are read each time a per-server path is built, so a change shows in the
// next path asked for.
std::string sServerName;
std::string sServerAddress;
bool sPreferencesKnown = false;   // the user preferences folder was computed
// Holds a path only while sPreferencesKnown is true; SetClientProgramFolder resets the three
// together.
std::string sPreferencesFolder;
bool sPreferencesAreUsers = false;

// An empty path stays empty: it stands for no folder in this code and must not turn into the root
// folder.
std::string WithSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// A folder set by SetClientProgramFolder wins. Otherwise the program's path is cut after its last
// slash: /opt/app/client gives /opt/app/.
std::string ProgramFolder()
{
    if (!sProgramFolder.empty())
        return sProgramFolder;
    char path[4096];
    if (TbNativeProgramPath(path, sizeof path) != 0)
        return {};
    std::string text(path);
    size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

bool IsFolder(const std::string& path)
{
    // The error code form keeps is_directory from throwing; a path that cannot be examined counts
    // as no folder.
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

// Makes path (and what is missing above it) a folder; new folders are
// owner-only. True when it is a folder afterwards.
bool MakeFolder(const std::string& path)
{
    if (path.empty())
        return false;
    if (IsFolder(path))
        return true;
    std::error_code error;
    fs::path target(path);
    // A path ending in a slash has an empty last part; taking the parent turns /a/b/ into /a/b.
    if (!target.has_filename())
        target = target.parent_path();
    // Create from the top down so that every new level gets the owner-only mode.
    fs::path built;
    // For /a/b/c where only /a exists, the root and /a are passed over with their permissions
    // unchanged, then /a/b and /a/b/c are made.
    for (const fs::path& part : target) {
        built /= part;
        if (fs::is_directory(built, error))
            continue;
        // Another process may have made the level in the meantime, so a failed creation matters
        // only if there is still no folder.
        if (!fs::create_directory(built, error) && !fs::is_directory(built, error))
            return false;
        // The mode of a new folder depends on the process's umask; replacing it leaves rights for
        // the owner alone.
        fs::permissions(built, fs::perms::owner_all, fs::perm_options::replace, error);
    }
    return IsFolder(path);
}

// Whether a file can be made in folder: a probe file is created and removed.
bool IsWritableFolder(const std::string& folder)
{
    if (!IsFolder(folder))
        return false;
    // The name is reserved for this test: a file already there under it is emptied and removed.
    fs::path probe = fs::path(folder) / ".kq-write-probe";
    std::error_code error;
    fs::perms perms = fs::status(folder, error).permissions();
    // The owner's write bit is checked besides the probe, because a privileged user can create
    // files even where it is missing.
    if (error || (perms & fs::perms::owner_write) == fs::perms::none)
        return false;
    std::FILE* file = std::fopen(probe.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fclose(file);
    fs::remove(probe, error);
    return true;
}

std::string EnvFolder(const char* name)
{
    const char* value = std::getenv(name);
    // A relative value counts as unset, as the XDG rules ask, so UserAppDataFolder then goes on to
    // HOME.
    return value != nullptr && value[0] == '/' ? WithSlash(value) : std::string();
}

// The user's application-data folder: $XDG_DATA_HOME, or ~/.local/share.
std::string UserAppDataFolder()
{
    // The result is empty when neither variable holds an absolute path, and DataFolderIn passes
    // that on.
    std::string folder = EnvFolder("XDG_DATA_HOME");
    if (folder.empty()) {
        std::string home = EnvFolder("HOME");
        if (!home.empty())
            folder = home + ".local/share/";
    }
    return folder;
}

// The common application-data folder: the first of $XDG_DATA_DIRS, or
// /usr/local/share.
std::string CommonAppDataFolder()
{
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    if (dirs != nullptr && dirs[0] == '/') {
        std::string text(dirs);
        // /opt/share:/usr/share gives /opt/share/; without a colon, find returns npos and substr
        // takes the whole text.
        return WithSlash(text.substr(0, text.find(':')));
    }
    return "/usr/local/share/";
}

// The client's data folder in an application-data folder: the folder a
// link "KQ_alias.lnk" points to when it leads to an existing folder,
// otherwise appData/"KQ".
std::string DataFolderIn(const std::string& appData, bool create)
{
    // Without this check the name below would be joined to nothing and become a path relative to
    // the current directory.
    if (appData.empty())
        return {};
    if (!IsFolder(appData) && (!create || !MakeFolder(appData)))
        return {};
    std::error_code error;
    fs::path alias = fs::path(appData) / (std::string(kDataFolderName) + kAliasSuffix);
    // A link that is broken or leads to something other than a folder is passed over, and the
    // plain folder is used.
    if (fs::is_symlink(alias, error)) {
        fs::path target = fs::read_symlink(alias, error);
        if (!error) {
            // A relative link target counts from the folder holding the link, not from the current
            // directory.
            if (target.is_relative())
                target = fs::path(appData) / target;
            if (fs::is_directory(target, error))
                return WithSlash(target.string());
        }
    }
    // appData must end in a slash, as the two functions above return it. The path is returned even
    // if the folder is missing or could not be made, so the caller has to check it.
    std::string folder = appData + kDataFolderName + "/";
    if (create)
        MakeFolder(folder);
    return folder;
}

// The user preferences folder, computed once. The user's data folder is
// taken when it can be written; otherwise the common one. Neither is ever
// opened to other users.
std::string PreferencesFolder(bool create)
{
    // The first folder found is kept for later calls, whatever their create says, until
    // SetClientProgramFolder forgets it.
    if (sPreferencesKnown)
        return sPreferencesFolder;
    std::string folder = DataFolderIn(UserAppDataFolder(), create);
    bool users = true;
    if (!IsWritableFolder(folder)) {
        // The first try honours create. If it gives no writable folder, perhaps because it does
        // not exist yet, the user's folder is made and tested again before the common one is
        // taken, so even a call without create can make folders.
        folder = DataFolderIn(UserAppDataFolder(), true);
        if (!IsWritableFolder(folder)) {
            folder = DataFolderIn(CommonAppDataFolder(), true);
            users = false;
        }
    }
    // A failure is not remembered, so the next call searches again.
    if (!IsFolder(folder) || folder.size() >= kMaxPreferencesPath)
        return {};
    sPreferencesKnown = true;
    sPreferencesFolder = folder;
    sPreferencesAreUsers = users;
    return folder;
}

// Accepts true and false in any case; other text goes through strtol, so 12abc gives 12 and abc
// gives 0. The answer is always true, so a false from ReadClientLocalNumber means a null argument
// or a file that did not load.
bool ParseNumber(const char* text, int32_t* value)
{
    std::string lower;
    for (const char* p = text; *p != 0; ++p)
        lower += char(std::tolower(static_cast<unsigned char>(*p)));
    if (lower == "true") {
        *value = 1;
        return true;
    }
    if (lower == "false") {
        *value = 0;
        return true;
    }
    *value = int32_t(std::strtol(text, nullptr, 10));
    return true;
}

// Only builds the path; callers test whether the folder exists, and its existence decides where
// local data goes.
std::string ClientLocalFolder()
{
    std::string program = ProgramFolder();
    return program.empty() ? std::string() : program + kClientLocalFolderName + "/";
}

std::string PerServerFolderName()
{
    // A name of more than 255 bytes is cut to fit.
    char name[256];
    ClientServerFolderName(sServerName.c_str(), sServerAddress.c_str(), name, sizeof name);
    return name;
}

// Folder 3: "ClientLocal" itself unless its preferences ask for a
// hierarchy, else a per-server folder in "ClientLocal" or in the user
// preferences folder.
std::string LocalFolder(bool create)
{
    std::string clientLocal = ClientLocalFolder();
    if (IsFolder(clientLocal)) {
        // Three outcomes: an unreadable file leaves 1, a missing key reads as 0 from the default
        // written for it, and a key that is present gives its own value.
        int32_t useHierarchy = 1;   // a file that cannot be read counts as true
        int32_t logMode = 0;
        if (ReadClientLocalNumber(clientLocal.c_str(), kClientLocalUseHierarchyKey, &useHierarchy))
            // a missing key keeps the default
            (void)ReadClientLocalNumber(clientLocal.c_str(), kClientLocalRequestLogKey, &logMode);
        if (useHierarchy == 0)
            return clientLocal;
        return clientLocal + PerServerFolderName() + "/";
    }
    std::string preferences = PreferencesFolder(create);
    if (preferences.empty())
        return {};
    return preferences + PerServerFolderName() + "/";
}

// Turns a folder number into a path ending in a slash, or an empty text when there is none. The
// last folder of the path need not exist; GetClientFolderPath checks or makes it.
std::string FolderPath(int16_t folder, bool create)
{
    // Resolves the parent through FolderPath again, so a path grows level by level and an empty
    // parent makes the result empty. The plugins cache goes from local to Plugins to Cache, for
    // example ClientLocal's folder, then Main_a_b_1/Plugins/Cache/.
    auto below = [create](int16_t parent, const char* name) {
        std::string path = FolderPath(parent, create);
        return path.empty() ? std::string() : path + name + "/";
    };
    switch (folder) {
    case kClientFolderProgram:
    case kClientFolderProgramToo:
        return ProgramFolder();
    case kClientFolderLocal:
        return LocalFolder(create);
    case kClientFolderPreferences:
        return PreferencesFolder(create);
    case kClientFolderExtensions:
        return below(kClientFolderProgram, kExtensionsFolderName);
    case kClientFolderWinExtras:
        return below(kClientFolderLocal, sPluginFolderNames[0].c_str());
    case kClientFolderMacExtras:
        return below(kClientFolderLocal, sPluginFolderNames[1].c_str());
    case kClientFolderComponents:
        return below(kClientFolderExtensions, kComponentsName);
    case kClientFolderNetwork:
        return below(kClientFolderPreferences, kNetworkName);
    // Has no per-server level, unlike the folders under the local one, so the path is the same for
    // different servers.
    case kClientFolderShared: {
        std::string clientLocal = ClientLocalFolder();
        if (IsFolder(clientLocal))
            return clientLocal + kSharedName + "/";
        return below(kClientFolderPreferences, kSharedName);
    }
    case kClientFolderTemporary: {
        std::string program = ProgramFolder();
        if (program.size() < 2)
            return {};
        // The slash must go first, since the parent of /opt/app/ is /opt/app itself. Without it
        // the parent is /opt, and the temporary folder lies beside the program's folder. A program
        // folder of just the root has no such neighbour and was refused above.
        fs::path parent = fs::path(program.substr(0, program.size() - 1)).parent_path();
        if (!IsFolder(parent.string()))
            return {};
        return WithSlash(parent.string()) + kTemporaryName + "/";
    }
    // Two neighbouring numbers give the same folder.
    case kClientFolderPlugins:
    case kClientFolderPlugins + 1:
        return below(kClientFolderLocal, kPluginsName);
    case kClientFolderPluginsCache:
        return below(kClientFolderPlugins, kCacheName);
    case kClientFolderKQPlugins:
    case kClientFolderKQPlugins + 1: {
        std::string kq = below(kClientFolderLocal, kDataFolderName);
        if (kq.empty() || (create && !MakeFolder(kq)))
            return {};
        return kq + kPluginsName + "/";
    }
    case kClientFolderKQPluginsCache:
        return below(kClientFolderKQPlugins, kCacheName);
    case kClientFolderExtras:
        return below(kClientFolderLocal, kExtrasName);
    case kClientFolderExtrasCache:
        return below(kClientFolderExtras, kCacheName);
    // An unknown number gives an empty path, which GetClientFolderPath passes on as an empty text.
    default:
        return {};
    }
}

} // namespace

// When false is returned, value is untouched, so a default the caller put there stands. A read can
// also write: a key missing from the file is added to it.
bool ReadClientLocalNumber(const char* folder, const char* key, int32_t* value)
{
    if (folder == nullptr || key == nullptr || value == nullptr)
        return false;
    const std::string path = WithSlash(folder) + kClientLocalPrefsFileName;
    // Declared before prefs, which is given its address, so that it is destroyed after prefs.
    VFile file(path.c_str(), kCharSetUTF8);
    VXmlPrefsFile prefs(&file, kClientLocalNamespace);
    if (!prefs.Load())
        return false;
    std::string text;
    VText found;
    if (prefs.GetValueAsText(key, found)) {
        // Characters are counted from 1, and at most 63 are taken. One outside ASCII becomes a
        // question mark, which ends a number: 5 followed by such a character still reads as 5.
        for (int32_t i = 1; i <= found.GetLength() && text.size() < kMaxPrefsValue; ++i) {
            const uint32_t c = found.GetUniChar(i);
            text += c < 0x80 ? char(c) : '?';
        }
    } else {
        // A missing key is written with its default, for the user to find.
        (void)prefs.SetTextAt(key, kClientLocalDefault);
        // Moved from a new string: g++ 12 warns falsely (-Wrestrict) on a
        // literal assigned over a string's own characters.
        text = std::string(kClientLocalDefault);
        // A failed save is not reported; the default is still parsed and returned.
        if (prefs.Save() == kXmlPrefsNoErr) {
            std::error_code error;
            std::filesystem::permissions(path,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                std::filesystem::perm_options::replace, error);
        }
    }
    return ParseNumber(text.c_str(), value);
}

// The texts are copied, and null counts as empty.
void SetClientServerIdentity(const char* serverName, const char* addressText)
{
    sServerName = serverName != nullptr ? serverName : "";
    sServerAddress = addressText != nullptr ? addressText : "";
}

void ClientServerFolderName(const char* serverName, const char* addressText, char* out,
    int32_t size)
{
    if (out == nullptr || size <= 0)
        return;
    // The address is cut to 80 bytes before its separators are replaced, and the cut form also
    // serves as the name when there is none.
    std::string address = addressText != nullptr ? addressText : "";
    if (address.size() > kMaxAddressBytes)
        address.resize(kMaxAddressBytes);
    // UTF-8 never uses these three bytes inside a character of several bytes.
    for (char& c : address) {
        if (c == ',' || c == '.' || c == ':')
            c = '_';
    }
    // With the address a.b and no server name, both halves are the address: a_b_a_b.
    std::string name = serverName != nullptr && serverName[0] != 0 ? serverName : address;
    // The name must stay one folder name.
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    // Server Main at address a.b:1 gives Main_a_b_1.
    std::string text = name + "_" + address;
    std::strncpy(out, text.c_str(), size_t(size) - 1);
    // strncpy writes no final zero when the text fills the space, so it is set by hand.
    out[size - 1] = 0;
}

// Takes only a single folder name, because FolderPath appends it to the local folder: a slash or
// two dots would lead elsewhere. A refused name leaves the present one in use.
bool SetPluginFolderName(bool mac, const char* name)
{
    const std::string text = name != nullptr ? name : "";
    if (text.empty() || text.size() > kPluginFolderNameMax || text == "." || text == ".."
        || text.find('/') != std::string::npos)
        return false;
    sPluginFolderNames[mac ? 1 : 0] = text;
    return true;
}

// The pointer may become invalid when SetPluginFolderName changes the same name, so it should not
// be kept.
const char* PluginFolderName(bool mac)
{
    return sPluginFolderNames[mac ? 1 : 0].c_str();
}

// Null or an empty path returns to the folder the program itself lies in. The preferences folder
// is forgotten as well and searched for at its next use.
void SetClientProgramFolder(const char* path)
{
    sProgramFolder = path != nullptr && path[0] != 0 ? WithSlash(path) : std::string();
    sPreferencesKnown = false;
    sPreferencesFolder.clear();
    sPreferencesAreUsers = false;
}

void GetClientFolderPath(int16_t folder, char* out, int32_t size, bool create)
{
    if (out == nullptr || size <= 0)
        return;
    // Set before anything can fail, so an empty text is the sign of failure to the caller.
    out[0] = 0;
    std::string path = FolderPath(folder, create);
    if (path.empty())
        return;
    // Without create, a folder that does not exist is reported as none, even though its path is
    // known.
    if (!IsFolder(path) && (!create || !MakeFolder(path)))
        return;
    std::strncpy(out, path.c_str(), size_t(size) - 1);
    out[size - 1] = 0;
}

// False until a preferences folder has been found, so the answer has meaning only after one was
// asked for.
bool ClientPreferencesFolderIsUsers()
{
    return sPreferencesKnown && sPreferencesAreUsers;
}

namespace {

// Lets code that knows only the ClientFolders interface reach the paths built here.
class ConnectionClientFolders final : public ClientFolders {
public:
    VFolder* ClientFolder(int32_t number, bool create) override
    {
        // Checked before the cast, which would otherwise wrap: 65537 would become 1 and name a
        // different folder.
        if (number < INT16_MIN || number > INT16_MAX)
            return nullptr;
        char path[kNativePathSize] = {};
        GetClientFolderPath(int16_t(number), path, int32_t(sizeof path), create);
        // The object is not kept here, so it belongs to the caller; null means no folder or no
        // memory.
        return path[0] != 0 ? new (std::nothrow) VFolder(path, kCharSetUTF8) : nullptr;
    }
};

// Static, so that it is still there for as long as it stays registered.
ConnectionClientFolders sClientFolders;

} // namespace

void RegisterClientFolders()
{
    SetClientFolders(sClientFolders);
}

void UnregisterClientFolders()
{
    ResetClientFolders();
}
