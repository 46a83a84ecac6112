#include "app/shell/ProgramExtensions.h"

#include "framework/files/ClientFolder.h"
#include "framework/files/StructureResourceConversion.h"
#include "framework/files/VFolder.h"
#include "framework/core/VString.h"
#include "net/ClientFolders.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtensionSuffix = ".kxr";
constexpr int32_t kPathSize = 4096;

std::vector<int16_t> sOpened;

bool IsExtensionName(const std::string& name)
{
    const std::string suffix = kExtensionSuffix;
    if (name.size() <= suffix.size())
        return false;
    std::string tail = name.substr(name.size() - suffix.size());
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return tail == suffix;
}

std::string ClientExtensionsFolder()
{
    std::unique_ptr<VFolder> folder(GetClientFolder(kClientFolderExtensions, /*create=*/false));
    char path[kPathSize];
    if (folder == nullptr || !folder->GetNativePath(path, sizeof path, kCharSetUTF8))
        return std::string();
    return path;
}

} // namespace

std::vector<std::string> ListProgramExtensionFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (IsExtensionName(name) && it->is_regular_file(error))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int32_t OpenProgramResourceFiles(const std::string& given)
{
    const std::string folder = given.empty() ? ClientExtensionsFolder() : given;
    if (folder.empty())
        return 0;
    const std::vector<std::string> names = ListProgramExtensionFiles(folder);
    int32_t opened = 0;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const int16_t refNum = TbOpenResFile((fs::path(folder) / *it).string().c_str());
        if (refNum == -1)
            continue;   // a damaged or unreadable file is left out
        TbSetResFileCallback(refNum, ConvertShellResourceFile);
        sOpened.push_back(refNum);
        ++opened;
    }
    return opened;
}

void CloseProgramResourceFiles()
{
    for (auto it = sOpened.rbegin(); it != sOpened.rend(); ++it)
        TbCloseResFile(*it);
    sOpened.clear();
}

void LoadPluginFolderNames()
{
    for (int16_t item = 1; item <= 2; ++item) {
        unsigned char name[256] = {};
        TbGetIndString(name, kPluginFolderNamesList, item);
        if (name[0] != 0)
            (void)SetPluginFolderName(/*mac=*/item == 1,   // no folder name: the built-in one stays
                std::string(reinterpret_cast<const char*>(name + 1), name[0]).c_str());
    }
}
