// The document and file commands' default folder (see the header).
#include "language/commands/StructureFolder.h"

#include "framework/files/CPseudoResFile.h"
#include "framework/files/ServerResourceCache.h"

#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbFolderScan.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// The document and file commands: the documents, the variables and
// picture documents, the sets, the imports and exports, the folders and
// their lists, the resource files, the sounds and the character maps.
constexpr std::array<int16_t, 46> kStructureFolderCommands = {39, 74, 75, 77, 84, 85, 86, 87, 159, 167, 168,
    184, 185, 197, 205, 264, 265, 266, 290, 357, 358, 359, 473, 474, 475, 476, 477, 478, 479, 496, 497, 525,
    526, 528, 529, 530, 531, 540, 541, 678, 680, 693, 694, 695, 700, 922};

constexpr int32_t kFolderPathSize = 4096;

// What each enter saved, the last enter's at the end: an empty path when
// that enter changed nothing.
std::vector<std::string> sSaved;

// The folder of the open structure file (ending without "/"); empty when
// none is open.
std::string StructureFolder()
{
    const CPseudoResFile* file = PseudoStructureFile();
    if (file == nullptr)
        return {};
    char path[kFolderPathSize];
    if (TbFSSpecToNativePath(&file->FileSpec(), path, int32_t(sizeof path)) != 0)
        return {};
    const std::string text(path);
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : text.substr(0, slash);
}

} // namespace

bool UsesStructureFolder(int16_t command)
{
    if (command < 0)
        command = int16_t(-command);
    return std::binary_search(kStructureFolderCommands.begin(), kStructureFolderCommands.end(), command);
}

void EnterStructureFolder()
{
    std::string saved;
    const std::string folder = StructureFolder();
    char current[kFolderPathSize];
    // A current folder that cannot be named could not be given back: the
    // command then runs where it is.
    if (!folder.empty() && TbNativeGetCurrentFolder(current, int32_t(sizeof current)) == 0
        && TbNativeSetCurrentFolder(folder.c_str()) == 0)
        saved = current;
    sSaved.push_back(saved);
}

void LeaveStructureFolder()
{
    if (sSaved.empty())
        return;
    const std::string saved = sSaved.back();
    sSaved.pop_back();
    if (!saved.empty())
        (void)TbNativeSetCurrentFolder(saved.c_str());   // a folder removed meanwhile leaves the structure's current
}
