// Library loading over the native loader. The library is loaded from the
// absolute path of the file (links resolved), so that a relative path never
// makes the system search its library folders.
#include "framework/files/VLibrary.h"

#include "framework/core/StringConversions.h"
#include "framework/core/VText.h"
#include "framework/files/VFile.h"
#include "framework/files/VPath.h"
#include "platform/toolbox/TbFiles.h"

#include <new>
#include <vector>

namespace {

// The exported names are plain ASCII; any other text is converted to UTF-8
// as the system's names are.
bool EntryNameOf(const VString& name, std::vector<uint8_t>* out)
{
    UniTextView view(name, /*copy=*/false);
    const int32_t length = view.Length();
    if (length <= 0)
        return false;
    out->assign(size_t(length) * 3 + 1, 0);
    int32_t produced = 0;
    if (!ConvertUnitsToBytes(view.Units(), length, kCharSetUTF8, nullptr, out->data(), int32_t(out->size()) - 1,
            &produced))
        return false;
    (*out)[size_t(produced)] = 0;
    return true;
}

} // namespace

VLibrary::VLibrary() = default;

VLibrary::VLibrary(VPath& path)
{
    Load(path);
}

VLibrary::~VLibrary()
{
    Unload();
}

void VLibrary::Load(VPath& path)
{
    Unload();
    if (!path.Exists())
        return;
    char native[kNativePathSize];
    char absolute[kNativePathSize];
    if (path.GetNativePath(native, sizeof native, kCharSetUTF8)
        && TbNativeRealPath(native, absolute, sizeof absolute) == 0)
        fModule.Load(absolute);
    VText fullPath;
    path.GetFullPath(fullPath);
    fFile.reset(new (std::nothrow) VFile(fullPath, 0, 0, 0));
}

void VLibrary::Unload()
{
    fModule.Unload();
    fFile.reset();
}

void* VLibrary::GetProc(const char* name) const
{
    return fModule.Symbol(name);
}

void* VLibrary::GetProcByName(const VString& name) const
{
    std::vector<uint8_t> bytes;
    if (!IsLoaded() || !EntryNameOf(name, &bytes))
        return nullptr;
    return fModule.Symbol(reinterpret_cast<const char*>(bytes.data()));
}

bool VLibrary::IsLoadedFrom(const VFile& file) const
{
    if (!IsLoaded() || fFile == nullptr)
        return false;
    VText mine;
    VText theirs;
    fFile->GetFullPath(mine);
    file.GetFullPath(theirs);
    return mine.CompareTextPlain(theirs, /*options=*/1) == 0 && fFile->GetType() == file.GetType();
}
