// Client folders built from the program's own path.
#include "net/ClientFolders.h"

#include "platform/toolbox/TbFiles.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char* kExtensionsFolderName = "KQ Extensions";

std::string ProgramFolder()
{
    char path[4096];
    if (TbNativeProgramPath(path, sizeof path) != 0)
        return {};
    std::string text(path);
    size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

} // namespace

void GetClientFolderPath(int16_t folder, char* out, int32_t size, bool create)
{
    if (out == nullptr || size <= 0)
        return;
    out[0] = 0;
    std::string path;
    switch (folder) {
    case kClientFolderProgram:
    case kClientFolderProgramToo:
        path = ProgramFolder();
        break;
    case kClientFolderExtensions:
        path = ProgramFolder();
        if (!path.empty())
            path += std::string(kExtensionsFolderName) + "/";
        break;
    default:
        return;
    }
    if (path.empty())
        return;
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        if (!create || !std::filesystem::create_directories(path, error))
            return;
    }
    std::strncpy(out, path.c_str(), size_t(size) - 1);
    out[size - 1] = 0;
}
