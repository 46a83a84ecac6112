// The trust check of loadable files.
#include "net/LibraryTrust.h"

#include "platform/native/NativeFileSecurity.h"
#include "platform/toolbox/TbFiles.h"

#include <cstdint>

namespace {

// Octal 0022 joins the group's write bit (0020) and the others' (0002): mode 0775 leaves 0020 and
// is refused, 0755 leaves 0 and passes.
constexpr uint32_t kGroupOrOtherWrite = 0022;

void Refuse(std::string* why, const std::string& text)
{
    if (why != nullptr)
        *why = text;
}

} // namespace

bool MayLoadTrustedFile(const std::string& path, const std::string& folder, std::string* why)
{
    NativeFileSecurityInfo info;
    if (NativeGetFileSecurity(path.c_str(), &info) != 0 || info.isFolder) {
        Refuse(why, path + ": not a readable file");
        return false;
    }
    if ((info.permissions & kGroupOrOtherWrite) != 0) {
        Refuse(why, path + ": writable by its group or by other users");
        return false;
    }
    // Owner 0 is root, so a file installed system-wide passes whichever user runs the program.
    if (info.owner != NativeEffectiveUser() && info.owner != 0) {
        Refuse(why, path + ": owned by another user");
        return false;
    }
    NativeFileSecurityInfo folderInfo;
    // Whoever may write to a folder can replace its files whatever their own modes, so the file's
    // check alone would not do.
    if (NativeGetFileSecurity(folder.c_str(), &folderInfo) != 0
        || (folderInfo.permissions & kGroupOrOtherWrite) != 0) {
        Refuse(why, folder + ": the folder is writable by its group or by other users");
        return false;
    }
    return true;
}

bool PathIsInsideFolder(const std::string& path, const std::string& root)
{
    char realPath[4096];
    char realRoot[4096];
    if (TbNativeRealPath(path.c_str(), realPath, sizeof realPath) != 0
        || TbNativeRealPath(root.c_str(), realRoot, sizeof realRoot) != 0)
        return false;
    std::string p(realPath);
    std::string r(realRoot);
    // Tested before the slash is added, since the root itself would fail the prefix comparison
    // below.
    if (p == r)
        return true;
    // The closing slash ends the comparison at a whole folder name: without it "/a/bc" would count
    // as inside "/a/b".
    if (!r.empty() && r.back() != '/')
        r += '/';
    return p.compare(0, r.size(), r) == 0;
}
