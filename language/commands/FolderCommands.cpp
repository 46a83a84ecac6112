// The folder, volume and machine-name commands.
#include "language/commands/FolderCommands.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/DocumentCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"

#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/files/ClientFolder.h"
#include "framework/files/VFolder.h"
#include "platform/native/NativeSpawn.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int16_t kCommandVolumeList = 471;
constexpr int16_t kCommandVolumeAttributes = 472;
constexpr int16_t kCommandFolderList = 473;
constexpr int16_t kCommandDocumentList = 474;
constexpr int16_t kCommandCreateFolder = 475;
constexpr int16_t kCommandTestPathName = 476;
constexpr int16_t kCommandMachineName = 483;
constexpr int16_t kCommandMachineUserName = 484;
constexpr int16_t kCommandClientFolder = 485;
constexpr int16_t kCommandTemporaryFolder = 486;
constexpr int16_t kCommandSystemFolder = 487;
constexpr int16_t kCommandShowOnDisk = 922;
constexpr int16_t kCommandDeleteFolder = 693;
constexpr int16_t kCommandSelectFolder = 670;

constexpr int16_t kMessageFolderCreate = 103;
constexpr int16_t kMessageFolderList = 104;

constexpr int16_t kErrFileNotFound = -43;
constexpr int16_t kErrFileBusy = -47;
constexpr int16_t kErrDuplicate = -48;
constexpr int16_t kErrPermission = -54;
constexpr int16_t kErrIO = -36;
constexpr int16_t kErrNoSuchVolume = -35;
constexpr int16_t kErrVolumeNotReady = -60;

constexpr int32_t kNameLimit = 255;

int16_t ErrorOfErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return kErrFileNotFound;
    case EEXIST:
        return kErrDuplicate;
    case ENOTEMPTY:
    case EBUSY:
        return kErrFileBusy;
    case EACCES:
    case EPERM:
    case EROFS:
        return kErrPermission;
    default:
        return kErrIO;
    }
}

// --- names ---

void CmdMachineName(CommandFrame* frame)
{
    char name[kNameLimit + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        name[0] = 0;
    SetResultStringText(frame, name);
}

void CmdMachineUserName(CommandFrame* frame)
{
    std::string name;
    if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr)
        name = entry->pw_name;
    else if (const char* user = std::getenv("USER"); user != nullptr)
        name = user;
    SetResultStringText(frame, name);
}

void CmdTemporaryFolder(CommandFrame* frame)
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = folder != nullptr && folder[0] == '/' ? folder : "/tmp";
    if (path.back() != '/')
        path.push_back('/');
    SetResultStringText(frame, path);
}

// --- the program's and the system's folders ---

// A path without its trailing "/".
std::string WithoutTrailingSlashOf(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A folder's path with its "/", or "".
std::string WithSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    return path;
}

void CmdClientFolder(CommandFrame* frame)
{
    int32_t kind = 0;
    (void)GetOptionalArgLong(frame, 1, &kind);   // absent: the default stays
    // The kinds' client folders: the preferences folder, the extras
    // folder (made when missing) and the client-local folder. Kind 1 names
    // folders this client does not keep.
    int32_t number = -1;
    bool create = false;
    switch (kind) {
    case 0: number = kClientFolderPreferences; break;
    case 2: number = 24; create = true; break;
    case 3: case 4: case 5: number = 3; break;
    default: break;
    }
    std::string path;
    if (number >= 0) {
        std::unique_ptr<VFolder> folder(GetClientFolder(number, create));
        if (folder != nullptr) {
            // The path's bytes as the document commands take them.
            VStr<1024> text;
            folder->GetFullPathText(text);
            char bytes[kNameLimit + 1];
            text.ToCString(bytes, sizeof bytes, kCharSetUTF8);
            path = WithSlash(bytes);
        }
    }
    SetResultStringText(frame, path.substr(0, size_t(kNameLimit)));
    SetOKStatus(path.empty() ? 0 : 1);
}

// The user's home folder, with its "/".
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return WithSlash(home);
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr && entry->pw_dir != nullptr ? WithSlash(entry->pw_dir) : std::string();
}

// An XDG base folder: the variable's absolute path, else the home folder's
// default below it.
std::string XdgFolder(const char* variable, const char* underHome)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return WithSlash(value);
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + underHome;
}

// The system's folders by kind, as this system lays them out: the system's
// own folders, fonts, shared and per-user data, start-up entries,
// application menus, the desktop and the programs' folder. A kind the
// system has no folder for gives "".
std::string SystemFolderOfKind(int32_t kind)
{
    switch (kind) {
    case 0: return "/usr/";
    case 1: return XdgFolder("XDG_DATA_HOME", ".local/share/") + "fonts/";
    case 2: return "/usr/share/";
    case 3: return HomeFolder();
    case 4: return "/etc/xdg/autostart/";
    case 5: return XdgFolder("XDG_CONFIG_HOME", ".config/") + "autostart/";
    case 8: return "/usr/share/applications/";
    case 9: return XdgFolder("XDG_DATA_HOME", ".local/share/") + "applications/";
    case 12:
    case 13: return "/usr/lib/";
    case 15: return HomeFolder().empty() ? std::string() : HomeFolder() + "Desktop/";
    case 16: return "/opt/";
    default: return {};
    }
}

void CmdSystemFolder(CommandFrame* frame)
{
    int32_t kind = 0;
    (void)GetOptionalArgLong(frame, 1, &kind);   // absent: the default stays
    const std::string path = SystemFolderOfKind(kind);
    SetResultStringText(frame, path.size() > size_t(kNameLimit) ? std::string() : path);
}

// Shows a folder in the user's file browser ("xdg-open", or the program
// KQ_FILE_BROWSER names), which gets the path as its one argument; no
// shell sees it. The browser goes on by itself.
bool OpenInFileBrowser(const std::string& folder)
{
    return NativeOpenWithDesktop(folder, "KQ_FILE_BROWSER");
}

void CmdShowOnDisk(CommandFrame* frame)
{
    SetOKStatus(0);
    const std::string path = ArgPStringText(frame, 1);
    if (path.empty())
        return;
    const bool contents = frame->argumentCount >= 2 && IsArgOmitted(frame, 2);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return;
    // A document, or a folder without the star, shows in the folder that
    // holds it; a folder with the star shows its own contents.
    std::string folder = WithoutTrailingSlashOf(path);
    if (!(S_ISDIR(info.st_mode) && contents)) {
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : folder.substr(0, slash);
    }
    if (OpenInFileBrowser(folder))
        SetOKStatus(1);
}

// --- volumes ---

// The mounted file systems a user sees as volumes: the root, and every
// mount of a device, each once, in the order of the mount table.
void CmdVolumeList(CommandFrame* frame)
{
    std::vector<std::string> roots = {"/"};
    if (FILE* mounts = std::fopen("/proc/self/mounts", "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, mounts) != nullptr) {
            char source[1024];
            char target[1024];
            if (std::sscanf(line, "%1023s %1023s", source, target) != 2 || std::strncmp(source, "/dev/", 5) != 0)
                continue;
            // The table writes spaces and the like as octal escapes.
            std::string root;
            for (const char* c = target; *c != 0; ++c) {
                if (c[0] == '\\' && c[1] >= '0' && c[1] <= '3' && c[2] >= '0' && c[2] <= '7' && c[3] >= '0' && c[3] <= '7') {
                    root.push_back(char((c[1] - '0') * 64 + (c[2] - '0') * 8 + (c[3] - '0')));
                    c += 3;
                } else {
                    root.push_back(*c);
                }
            }
            root = WithSlash(root);
            if (root.size() <= size_t(kNameLimit) && std::find(roots.begin(), roots.end(), root) == roots.end())
                roots.push_back(root);
        }
        std::fclose(mounts);
    }
    PrepareStringArrayArg(frame, 1, 0);
    if (LastLanguageError != 0)
        return;
    for (const std::string& root : roots) {
        unsigned char text[256];
        text[0] = uint8_t(root.size());
        std::memcpy(text + 1, root.data(), root.size());
        AppendScratchArrayString(text);
    }
    StoreScratchArrayToVarArg(frame, 1);
}


// What a failed space query means: 0 for a drive without a medium (its
// space is 0), -60 for a volume that is not ready (denied, not answering,
// a network mount gone), -35 for no such volume.
int16_t VolumeQueryError(int error)
{
    switch (error) {
    case ENOMEDIUM:
        return 0;
    case EACCES:
    case EPERM:
    case EIO:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ETIMEDOUT:
    case ESTALE:
        return kErrVolumeNotReady;
    default:
        return kErrNoSuchVolume;
    }
}

// The volume is any path on it: a file system is named by where it is
// mounted, not by a drive letter.
void CmdVolumeAttributes(CommandFrame* frame)
{
    SetOKStatus(0);
    const std::string volume = ArgPStringText(frame, 1);
    struct statvfs info {};
    double size = 0;
    double free = 0;
    if (volume.empty() || statvfs(volume.c_str(), &info) != 0) {
        const int16_t err = volume.empty() ? kErrNoSuchVolume : VolumeQueryError(errno);
        if (err == kErrVolumeNotReady) {
            // Not ready: -1 three times, OK 0, and no report.
            SetVarArgReal(frame, 2, -1);
            SetVarArgReal(frame, 3, -1);
            SetVarArgReal(frame, 4, -1);
            return;
        }
        if (err != 0) {
            // The variables get 0 before the report, which a pending error
            // would keep them from.
            SetVarArgReal(frame, 2, 0);
            SetVarArgReal(frame, 3, 0);
            SetVarArgReal(frame, 4, 0);
            ReportDocumentError(kMessageFolderList, err, volume);
            return;
        }
    } else {
        size = double(info.f_blocks) * double(info.f_frsize);
        free = double(info.f_bavail) * double(info.f_frsize);   // free for the calling user
    }
    SetVarArgReal(frame, 2, size);
    SetVarArgReal(frame, 3, size - free);
    SetVarArgReal(frame, 4, free);
    SetOKStatus(1);
}

// --- folder contents ---

void ListFolder(CommandFrame* frame, bool folders)
{
    SetOKStatus(0);
    std::string path = ArgPStringText(frame, 1);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) {
        ReportDocumentError(kMessageFolderList, kErrFileNotFound, path);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        if (stat((path + name).c_str(), &info) != 0)
            continue;   // gone meanwhile, or a dangling link
        if (S_ISDIR(info.st_mode) == folders)
            names.push_back(name);
    }
    closedir(folder);
    // The system's search gives the names in no order it keeps from one
    // call to the next: sorted, a method walks the same list every time.
    std::sort(names.begin(), names.end());
    PrepareStringArrayArg(frame, 2, 0);
    if (LastLanguageError != 0)
        return;
    for (const std::string& name : names) {
        unsigned char text[256];
        text[0] = uint8_t(std::min<size_t>(name.size(), size_t(kNameLimit)));
        std::memcpy(text + 1, name.data(), text[0]);
        AppendScratchArrayString(text);
    }
    StoreScratchArrayToVarArg(frame, 2);
    if (LastLanguageError == 0)
        SetOKStatus(1);
}

void CmdFolderList(CommandFrame* frame)
{
    ListFolder(frame, /*folders=*/true);
}

void CmdDocumentList(CommandFrame* frame)
{
    ListFolder(frame, /*folders=*/false);
}

void CmdCreateFolder(CommandFrame* frame)
{
    SetOKStatus(0);
    const std::string path = WithoutTrailingSlashOf(ArgPStringText(frame, 1));
    if (path.empty() || mkdir(path.c_str(), 0777) != 0) {
        ReportDocumentError(kMessageFolderCreate, path.empty() ? kErrFileNotFound : ErrorOfErrno(errno), path);
        return;
    }
    SetOKStatus(1);
}

// The catalog query alone: this file system has no network share roots
// that a path names without being a folder, so no share rule follows.
void CmdTestPathName(CommandFrame* frame)
{
    const std::string path = ArgPStringText(frame, 1);
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        SetResultLong(frame, path.empty() ? kErrFileNotFound : ErrorOfErrno(errno));
        return;
    }
    SetResultLong(frame, S_ISDIR(info.st_mode) ? 0 : 1);
}

void CmdDeleteFolder(CommandFrame* frame)
{
    SetOKStatus(0);
    const std::string path = WithoutTrailingSlashOf(ArgPStringText(frame, 1));
    struct stat info {};
    int16_t err = 0;
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        err = kErrFileNotFound;
    else if (rmdir(path.c_str()) != 0)   // no layer option to set: an empty folder simply goes
        err = kErrFileBusy;
    if (err != 0) {
        ReportDocumentError(kMessageDocumentDelete, err, path);
        return;
    }
    SetOKStatus(1);
}

// Select folder ({prompt}): the folder the user chooses in the folder
// dialog, with its "/"; empty (and OK 0) when cancelled.
void CmdSelectFolder(CommandFrame* frame)
{
    SetResultStringText(frame, std::string());
    SetOKStatus(0);
    const std::string promptText = frame->argumentCount >= 1 ? ArgPStringText(frame, 1) : std::string();
    if (gSystem == nullptr || LastLanguageError != 0)
        return;
    VStr<255> prompt;
    prompt.FromChars(promptText.data(), 0, int32_t(promptText.size()), kCharSetMacRoman);
    std::unique_ptr<VFolder> folder(gSystem->SelectFolderDialog(&prompt));
    if (folder == nullptr)
        return;
    VStr<1024> text;
    folder->GetFullPathText(text);
    // The path stays in the system's bytes (UTF-8), not the language's
    // character set, as every path the folder and document commands give
    // and take here: handed back to them it names the same folder.
    char bytes[kNameLimit + 1];
    text.ToCString(bytes, sizeof bytes, kCharSetUTF8);
    SetResultStringText(frame, WithSlash(bytes).substr(0, size_t(kNameLimit)));
    SetOKStatus(1);
}

} // namespace

void RegisterFolderCommands()
{
    const struct {
        int16_t command;
        CommandHandler handler;
    } handlers[] = {
        {kCommandVolumeList, CmdVolumeList},
        {kCommandVolumeAttributes, CmdVolumeAttributes},
        {kCommandClientFolder, CmdClientFolder},
        {kCommandSystemFolder, CmdSystemFolder},
        {kCommandShowOnDisk, CmdShowOnDisk},
        {kCommandFolderList, CmdFolderList},
        {kCommandDocumentList, CmdDocumentList},
        {kCommandCreateFolder, CmdCreateFolder},
        {kCommandTestPathName, CmdTestPathName},
        {kCommandMachineName, CmdMachineName},
        {kCommandMachineUserName, CmdMachineUserName},
        {kCommandTemporaryFolder, CmdTemporaryFolder},
        {kCommandDeleteFolder, CmdDeleteFolder},
        {kCommandSelectFolder, CmdSelectFolder},
    };
    for (const auto& entry : handlers)
        RegisterCommand(entry.command, entry.handler);
}
