#include "framework/files/FileInFolder.h"

#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbFolderScan.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kPathMax = 4096;

// The real path of a path with every link on the way followed; false when
// a link leads nowhere.
bool Resolve(const std::string& path, std::string* real, bool* isFolder)
{
    char buffer[kPathMax];
    if (TbNativeRealPath(path.c_str(), buffer, sizeof buffer) != 0)
        return false;
    TbNativeInfo info{};
    if (TbNativeGetInfo(buffer, &info) != 0)
        return false;
    *real = buffer;
    *isFolder = info.isFolder;
    return true;
}

} // namespace

bool FindFileInFolder(const std::string& input, std::string* output)
{
    std::string folder;
    bool isFolder = false;
    if (output == nullptr || !Resolve(input, &folder, &isFolder) || !isFolder)
        return false;
    TbFolderScan* scan = nullptr;
    if (TbNativeOpenFolderScan(folder.c_str(), &scan) != 0 || scan == nullptr)
        return false;
    // The file system lists in no fixed order: the names' order decides.
    std::vector<TbFolderEntry> entries;
    TbFolderEntry entry;
    bool found = false;
    while (TbNativeNextFolderEntry(scan, &entry, &found) == 0 && found)
        entries.push_back(entry);
    TbNativeCloseFolderScan(scan);
    std::sort(entries.begin(), entries.end(),
        [](const TbFolderEntry& a, const TbFolderEntry& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const TbFolderEntry& candidate : entries) {
        const bool hidden = candidate.name[0] == '.';
        if (hidden && !candidate.isLink)
            continue;
        // The first visible entry, or the first link, is the one: a link
        // that leads nowhere or to a folder ends the search without a file.
        std::string real;
        bool candidateIsFolder = false;
        if (!Resolve(folder + "/" + candidate.name, &real, &candidateIsFolder) || candidateIsFolder)
            return false;
        *output = real;
        return true;
    }
    return false;
}
