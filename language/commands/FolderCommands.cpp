// The folder, volume and machine-name commands.
#include "language/commands/FolderCommands.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/DocumentCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int16_t kCommandVolumeAttributes = 472;
constexpr int16_t kCommandFolderList = 473;
constexpr int16_t kCommandDocumentList = 474;
constexpr int16_t kCommandCreateFolder = 475;
constexpr int16_t kCommandTestPathName = 476;
constexpr int16_t kCommandMachineName = 483;
constexpr int16_t kCommandMachineUserName = 484;
constexpr int16_t kCommandTemporaryFolder = 486;
constexpr int16_t kCommandDeleteFolder = 693;

constexpr int16_t kMessageFolderCreate = 103;
constexpr int16_t kMessageFolderList = 104;

constexpr int16_t kErrFileNotFound = -43;
constexpr int16_t kErrFileBusy = -47;
constexpr int16_t kErrDuplicate = -48;
constexpr int16_t kErrPermission = -54;
constexpr int16_t kErrIO = -36;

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

// --- volumes ---

void CmdVolumeAttributes(CommandFrame* frame)
{
    SetOKStatus(0);
    const std::string volume = ArgPStringText(frame, 1);
    struct statvfs info {};
    if (volume.empty() || statvfs(volume.c_str(), &info) != 0) {
        // Nothing there to ask: the volume is not ready, which is not
        // reported.
        SetVarArgReal(frame, 2, -1);
        SetVarArgReal(frame, 3, -1);
        SetVarArgReal(frame, 4, -1);
        return;
    }
    const double size = double(info.f_blocks) * double(info.f_frsize);
    const double free = double(info.f_bavail) * double(info.f_frsize);
    SetVarArgReal(frame, 2, size);
    SetVarArgReal(frame, 3, size - double(info.f_bfree) * double(info.f_frsize));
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

// A path without its trailing "/".
std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

void CmdCreateFolder(CommandFrame* frame)
{
    SetOKStatus(0);
    const std::string path = WithoutTrailingSlash(ArgPStringText(frame, 1));
    if (path.empty() || mkdir(path.c_str(), 0777) != 0) {
        ReportDocumentError(kMessageFolderCreate, path.empty() ? kErrFileNotFound : ErrorOfErrno(errno), path);
        return;
    }
    SetOKStatus(1);
}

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
    const std::string path = WithoutTrailingSlash(ArgPStringText(frame, 1));
    struct stat info {};
    int16_t err = 0;
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        err = kErrFileNotFound;
    else if (rmdir(path.c_str()) != 0)
        err = kErrFileBusy;
    if (err != 0) {
        ReportDocumentError(kMessageDocumentDelete, err, path);
        return;
    }
    SetOKStatus(1);
}

} // namespace

void RegisterFolderCommands()
{
    const struct {
        int16_t command;
        CommandHandler handler;
    } handlers[] = {
        {kCommandVolumeAttributes, CmdVolumeAttributes},
        {kCommandFolderList, CmdFolderList},
        {kCommandDocumentList, CmdDocumentList},
        {kCommandCreateFolder, CmdCreateFolder},
        {kCommandTestPathName, CmdTestPathName},
        {kCommandMachineName, CmdMachineName},
        {kCommandMachineUserName, CmdMachineUserName},
        {kCommandTemporaryFolder, CmdTemporaryFolder},
        {kCommandDeleteFolder, CmdDeleteFolder},
    };
    for (const auto& entry : handlers)
        (void)RegisterCommandHandler(entry.command, entry.handler);   // numbers within the table
}
