// The XDG rules followed here: a base-folder variable counts only when it
// holds an absolute path, else its default under $HOME is used; the named
// folders come from "user-dirs.dirs" in the configuration folder, where a
// value is "$HOME/..." or an absolute path, and a value that is just $HOME
// means the folder is not set.
#include "framework/files/StandardFolders.h"

#include "framework/core/VText.h"
#include "framework/files/ClientFolder.h"
#include "framework/files/PathText.h"
#include "framework/files/VFolder.h"
#include "platform/toolbox/TbFiles.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

namespace {

// user-dirs.dirs is a few lines; anything larger is not that file.
constexpr std::streamsize kUserDirsLimit = 64 * 1024;
constexpr const char* kCommonAutostart = "/etc/xdg/autostart";

bool AbsoluteVariable(const char* name, std::string* out)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return false;
    *out = value;
    return true;
}

bool Home(std::string* out)
{
    return AbsoluteVariable("HOME", out);
}

// An XDG base folder: the variable, else the default below $HOME.
bool BaseFolder(const char* variable, const char* homeRelative, std::string* out)
{
    if (AbsoluteVariable(variable, out))
        return true;
    std::string home;
    if (!Home(&home))
        return false;
    *out = home + "/" + homeRelative;
    return true;
}

// The value of key in the text of a user-dirs.dirs file, expanded.
bool UserDirFromText(const std::string& text, const std::string& key, const std::string& home, std::string* out)
{
    size_t start = 0;
    bool found = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        if (line.compare(first, key.size(), key) != 0 || line.size() <= first + key.size() + 1
            || line[first + key.size()] != '=' || line[first + key.size() + 1] != '"')
            continue;
        // The quoted value, with backslash escapes undone.
        std::string value;
        bool closed = false;
        for (size_t i = first + key.size() + 2; i < line.size(); ++i) {
            char c = line[i];
            if (c == '\\' && i + 1 < line.size()) {
                value += line[++i];
                continue;
            }
            if (c == '"') {
                closed = true;
                break;
            }
            value += c;
        }
        if (!closed)
            continue;
        std::string expanded;
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            std::string rest = value.substr(5);
            while (!rest.empty() && rest[0] == '/')
                rest.erase(0, 1);
            if (rest.empty() || home.empty())
                continue;     // just $HOME: the folder is not set
            expanded = home + "/" + rest;
        } else if (!value.empty() && value[0] == '/') {
            expanded = value;
        } else {
            continue;
        }
        *out = expanded;      // the last line for a key wins, as in a shell
        found = true;
    }
    return found;
}

bool UserDir(const char* key, std::string* out)
{
    std::string config;
    if (!BaseFolder("XDG_CONFIG_HOME", ".config", &config))
        return false;
    std::ifstream file(config + "/user-dirs.dirs", std::ios::binary);
    if (!file)
        return false;
    std::string text(size_t(kUserDirsLimit), '\0');
    file.read(text.data(), kUserDirsLimit);
    text.resize(size_t(file.gcount()));
    std::string home;
    Home(&home);
    return UserDirFromText(text, key, home, out);
}

bool ProgramFolder(std::string* out)
{
    char path[kNativePathSize];
    if (TbNativeProgramPath(path, sizeof path) != 0)
        return false;
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        return false;
    *out = std::string(path, size_t(slash - path));
    return true;
}

bool NativeSpecialFolder(int32_t role, std::string* out)
{
    switch (role) {
    case kSpecialFolderHome:
        return Home(out);
    case kSpecialFolderConfig:
        return BaseFolder("XDG_CONFIG_HOME", ".config", out);
    case kSpecialFolderData:
        return BaseFolder("XDG_DATA_HOME", ".local/share", out);
    case kSpecialFolderCache:
        return BaseFolder("XDG_CACHE_HOME", ".cache", out);
    case kSpecialFolderDocuments:
        return UserDir("XDG_DOCUMENTS_DIR", out);
    case kSpecialFolderDesktop:
        return UserDir("XDG_DESKTOP_DIR", out);
    case kSpecialFolderTemporary:
        if (!AbsoluteVariable("TMPDIR", out))
            *out = "/tmp";
        return true;
    case kSpecialFolderStartup:
        if (!BaseFolder("XDG_CONFIG_HOME", ".config", out))
            return false;
        *out += "/autostart";
        return true;
    case kSpecialFolderCommonStartup:
        *out = kCommonAutostart;
        return true;
    case kSpecialFolderProgram:
        return ProgramFolder(out);
    case kSpecialFolderExtensions:
        if (!ProgramFolder(out))
            return false;
        *out += "/";
        *out += kExtensionsFolderName;
        return true;
    default:
        return false;
    }
}

bool IsExistingFolder(const std::string& path)
{
    TbNativeInfo info {};
    return TbNativeGetInfo(path.c_str(), &info) == 0 && info.isFolder;
}

void AssignFolderText(VString& out, std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty()) {
        out.ClearChars(/*shrink=*/false);
        return;
    }
    if (path.back() != '/')
        path += '/';
    out.FromChars(path.data(), 0, int32_t(path.size()), kCharSetUTF8);
}

} // namespace

int16_t GetSpecialFolderPath(int32_t role, VString& out)
{
    std::string path;
    if (!NativeSpecialFolder(role, &path) || path.empty()) {
        out.ClearChars(/*shrink=*/false);
        return kFileErrNotFound;
    }
    AssignFolderText(out, path);
    return kFileNoErr;
}

VFolder* NewSpecialFolder(int32_t role)
{
    VText path;
    if (GetSpecialFolderPath(role, path) != kFileNoErr)
        return nullptr;
    return new (std::nothrow) VFolder(path);
}

void GetFolderKindPath(int32_t kind, VString& out)
{
    std::string path;
    int32_t asked = kind == kFolderKindDocuments ? kSpecialFolderDocuments
        : kind == kFolderKindCommonStartup       ? kSpecialFolderCommonStartup
                                                 : 0;
    // Like the system call it stands for, a kind whose folder is missing
    // fails, and the application data folder asked first stays.
    bool found = asked != 0 && NativeSpecialFolder(asked, &path) && IsExistingFolder(path);
    if (!found && !NativeSpecialFolder(kSpecialFolderData, &path))
        path.clear();
    AssignFolderText(out, path);
}
