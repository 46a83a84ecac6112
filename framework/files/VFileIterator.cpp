// Counters: the raw count is -1 before First and after the end, 0 while a
// new listing is to be started, and the number of entries read otherwise.
// The listing stays open after the end until First or the destructor.
#include "framework/files/VFileIterator.h"

#include "framework/files/PathText.h"
#include "framework/files/VPath.h"
#include "platform/toolbox/TbFolderScan.h"

#include <new>

VFileIterator::VFileIterator(const VString& folderPath, int32_t options, uint32_t type)
    : VFileIterator_Root(options)
{
    std::u16string path = PathUnitsOf(folderPath);
    if (path.empty() || path.back() != kPathSeparator)
        path += char16_t(kPathSeparator);
    AssignPathUnits(fFolderPath, path);
    if (type != 0)
        SetFilter(new (std::nothrow) VFileTypeFilter(type));
}

VFileIterator::~VFileIterator()
{
    CloseScan();
}

void VFileIterator::CloseScan()
{
    TbNativeCloseFolderScan(fScan);
    fScan = nullptr;
}

VPath* VFileIterator::First()
{
    fRawCount = 0;
    fItemCount = 0;
    return Next();
}

VPath* VFileIterator::Next()
{
    if (fRawCount < 0)
        return nullptr;
    TbFolderEntry entry {};
    bool found = false;
    if (fScan != nullptr && fRawCount > 0) {
        TbNativeNextFolderEntry(fScan, &entry, &found);
    } else {
        CloseScan();
        char path[kNativePathSize];
        if (NativePathOfUnits(PathUnitsOf(fFolderPath), path, sizeof path)
            && TbNativeOpenFolderScan(path, &fScan) == 0)
            TbNativeNextFolderEntry(fScan, &entry, &found);
    }
    while (found) {
        ++fRawCount;
        if (VPath* item = MakeItem(fFolderPath, entry)) {
            ++fItemCount;
            return item;
        }
        TbNativeNextFolderEntry(fScan, &entry, &found);
    }
    fRawCount = -1;
    return nullptr;
}

int32_t VFileIterator::GetIndex() const
{
    return fRawCount == 0 ? 0 : fItemCount;
}

bool VFileIterator::IsDone() const
{
    return fRawCount < 0;
}
