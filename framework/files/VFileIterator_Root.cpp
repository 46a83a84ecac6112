// Making items from folder entries: the hidden, kind and link rules, then
// the type filter, which only files meet.
#include "framework/files/VFileIterator_Root.h"

#include "framework/core/VText.h"
#include "framework/files/FileTypeTable.h"
#include "framework/files/VFile.h"
#include "framework/files/VFolder.h"
#include "platform/toolbox/TbFolderScan.h"

#include <cstring>
#include <new>

// --- type filter ---

VFileTypeFilter::VFileTypeFilter(uint32_t type)
{
    if (type != 0)
        AddType(type);
}

void VFileTypeFilter::AddType(uint32_t type)
{
    // A type the table doesn't know is dropped without a sign, so a filter given only such types
    // stays empty, and MatchesFilter then lets every file through.
    if (type != 0 && FileExtensionForType(type) != 0)
        fTypes.push_back(type);
}

uint32_t VFileTypeFilter::GetType(int32_t index) const
{
    // Index 1 reads fTypes[0]. The 0 for a bad index can't be mistaken for an entry, since AddType
    // never stores 0.
    return index >= 1 && index <= GetTypeCount() ? fTypes[size_t(index - 1)] : 0;
}

// --- iterator ---

VFileIterator_Root::VFileIterator_Root(int32_t options)
    : fResolveLinks((options & kIterResolveLinks) != 0)
    , fIncludeHidden((options & kIterHidden) != 0)
    , fIncludeFolders((options & kIterFolders) != 0)
    , fIncludeFiles((options & kIterFiles) != 0)
    , fReserved((options & kIterReserved) != 0)
{
}

VFileIterator_Root::~VFileIterator_Root() = default;

void VFileIterator_Root::Init(VListOf<VPath*>*)
{
}

VPath* VFileIterator_Root::Current()
{
    return nullptr;
}

VPath* VFileIterator_Root::Previous()
{
    return nullptr;
}

VPath* VFileIterator_Root::Last()
{
    return nullptr;
}

void VFileIterator_Root::SeekTo(VPath* const&)
{
}

void VFileIterator_Root::SeekIndex(int32_t)
{
}

void VFileIterator_Root::SetFilter(VFileTypeFilter* filter)
{
    // Setting the filter already held must do nothing: reset would delete that object and keep a
    // dangling pointer to it.
    if (filter != fFilter.get())
        fFilter.reset(filter);
}

bool VFileIterator_Root::MatchesFilter(const VFile& file) const
{
    if (fFilter == nullptr || fFilter->GetTypeCount() == 0)
        return true;
    for (int32_t i = 1; i <= fFilter->GetTypeCount(); ++i) {
        uint32_t type = fFilter->GetType(i);
        if (type == kAnyFileType || type == file.GetType())
            return true;
    }
    return false;
}

VPath* VFileIterator_Root::MakeItem(const VString& folderPath, const TbFolderEntry& entry)
{
    if (entry.name[0] == '.' && !fIncludeHidden)
        return nullptr;
    // Still needed after the test above, which lets both names through when kIterHidden is set.
    if (std::strcmp(entry.name, ".") == 0 || std::strcmp(entry.name, "..") == 0)
        return nullptr;
    VText name;
    name.FromChars(entry.name, 0, int32_t(std::strlen(entry.name)), kCharSetUTF8);
    if (entry.isFolder) {
        if (!fIncludeFolders)
            return nullptr;
        fLastWasFolder = true;
        return new (std::nothrow) VFolder(folderPath, name);
    }
    // Links come this way too, so without kIterFiles a link to a folder is left out even when
    // links are resolved.
    if (!fIncludeFiles)
        return nullptr;
    fLastWasFolder = false;
    // Held by a unique_ptr so that the early returns below delete the object; release hands it to
    // the caller.
    std::unique_ptr<VPath> item(new (std::nothrow) VFile(folderPath, name, 0, 0, 0));
    if (item == nullptr)
        return nullptr;
    if (fResolveLinks && entry.isLink) {
        // The link's target in its place; a cycle of links fails to resolve
        // like a target that is gone, and gives no item.
        item.reset(static_cast<VFile*>(item.get())->ResolveShortcut());
        if (item == nullptr)
            return nullptr;
        // A linked folder needs kIterFiles, not kIterFolders. It returns before the type filter,
        // whose cast to VFile would be wrong for a folder.
        if (item->IsFolderPath()) {
            fLastWasFolder = true;
            return item.release();
        }
    }
    // After link resolution the item is the target, so its type is compared, not the link's.
    if (!MatchesFilter(*static_cast<VFile*>(item.get())))
        return nullptr;
    return item.release();
}
