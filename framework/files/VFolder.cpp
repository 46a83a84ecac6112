#include "framework/files/VFolder.h"

#include "framework/files/PathText.h"
#include "platform/toolbox/TbFiles.h"

#include <cerrno>
#include <new>

VFolder::VFolder()
{
    EnsureTrailingSeparator();
}

VFolder::VFolder(const unsigned char* pascalText, int32_t charSet)
    : VPath(pascalText, charSet)
{
    EnsureTrailingSeparator();
}

VFolder::VFolder(const char* text, int32_t charSet)
    : VPath(text, charSet)
{
    EnsureTrailingSeparator();
}

VFolder::VFolder(const UniChar* text)
    : VPath(text)
{
    EnsureTrailingSeparator();
}

VFolder::VFolder(const VString& text)
    : VPath(text)
{
    EnsureTrailingSeparator();
}

VFolder::VFolder(const VString& parentPath, const VString& name)
    : VPath(parentPath, name)
{
    EnsureTrailingSeparator();
}

VFolder::VFolder(const VFolder& other)
    : VPath(other)
{
    EnsureTrailingSeparator();
}

void VFolder::EnsureTrailingSeparator()
{
    std::u16string path = PathUnitsOf(GetPathValue());
    if (path.empty() || path.back() != kPathSeparator) {
        path += char16_t(kPathSeparator);
        AssignPathUnits(PathText(), path);
    }
}

void VFolder::SetPathText(const VString& text)
{
    VPath::SetPathText(text);
    EnsureTrailingSeparator();
}

void VFolder::GetFullPathText(VString& out) const
{
    char path[kNativePathSize];
    char resolved[kNativePathSize];
    TbNativeInfo info {};
    std::u16string units;
    if (NativePathOfUnits(PathUnitsOf(GetPathValue()), path, sizeof path)
        && TbNativeRealPath(path, resolved, sizeof resolved) == 0 && TbNativeGetInfo(resolved, &info) == 0
        && info.isFolder) {
        VText text;
        text.FromChars(resolved, 0, int32_t(std::char_traits<char>::length(resolved)), kCharSetUTF8);
        units = PathUnitsOf(text);
        if (units.empty() || units.back() != kPathSeparator)
            units += char16_t(kPathSeparator);
    }
    AssignPathUnits(out, units);
}

VFolder* VFolder::GetParent() const
{
    std::u16string path = PathUnitsOf(GetPathValue());
    if (path.empty())
        return nullptr;
    if (path == u"/")
        return new (std::nothrow) VFolder(*this);
    size_t slash = path.size() > 1 ? path.rfind(char16_t(kPathSeparator), path.size() - 2) : std::u16string::npos;
    if (slash == std::u16string::npos)
        return nullptr;
    path.erase(slash + 1);
    VText text;
    AssignPathUnits(text, path);
    return new (std::nothrow) VFolder(text);
}

VFolder* VFolder::NewSubfolder(const VString& name) const
{
    return new (std::nothrow) VFolder(GetPathValue(), name);
}

int16_t VFolder::Create(bool replace)
{
    if (Exists()) {
        if (!replace)
            return kFileErrExists;
        int16_t err = Delete();
        if (err != kFileNoErr)
            return err;
        ResetState();
    }
    char path[kNativePathSize];
    if (!NativePathOfUnits(PathUnitsOf(GetPathValue()), path, sizeof path)
        || TbNativeMakeFolder(path) != 0) {
        ResetState();
        return kFileErrFolderNotCreated;
    }
    SetState(kPathClosed);
    return kFileNoErr;
}

int16_t VFolder::Delete()
{
    if (!Exists())
        return kFileErrNotFound;
    char path[kNativePathSize];
    if (!NativePathOfUnits(PathUnitsOf(GetPathValue()), path, sizeof path))
        return kFileErrCannotDelete;
    int32_t err = TbNativeRemoveFolder(path);
    if (err == ENOTEMPTY || err == EEXIST)
        return kFileErrFolderNotEmpty;
    if (err != 0)
        return kFileErrCannotDelete;
    SetState(kPathMissing);
    return kFileNoErr;
}

Handle VFolder::NewPathHandle() const
{
    VText full;
    GetFullPath(full);
    return NewPathHandleOf(full, /*folder=*/true);
}
