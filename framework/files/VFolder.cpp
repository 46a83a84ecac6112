// States (VPath.h): Create sets 3, Delete sets 1, Rename resets to 0.
// Walks (DeleteContents, ListFilePaths) keep no large buffers in their
// frames, so that the depth of a real folder tree, bounded by the length of
// a path, cannot exhaust the stack; ListFilePaths, which follows links,
// remembers every folder it entered by its resolved path and enters none
// twice.
#include "framework/files/VFolder.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayString.h"
#include "framework/files/FileTypeTable.h"
#include "framework/files/PathText.h"
#include "framework/files/StandardFolders.h"
#include "framework/files/VFile.h"
#include "framework/files/VFileIterator.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbFolderScan.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

namespace {

// Guards Rename, where the name is appended to the parent's path. A separator would move the
// folder elsewhere, a zero character would end the native path early, and "." or ".." would name a
// folder that already exists. Both slash forms are refused.
bool IsBadName(const std::u16string& name)
{
    return name.empty() || name.find_first_of(u"/\\", 0, 2) != std::u16string::npos
        || name.find(u'\0') != std::u16string::npos || name == u"." || name == u"..";
}

// The resolved path of an existing folder; empty when it cannot be had.
std::string ResolvedFolder(const VString& path)
{
    std::unique_ptr<char[]> native(new (std::nothrow) char[kNativePathSize]);
    std::unique_ptr<char[]> resolved(new (std::nothrow) char[kNativePathSize]);
    if (!native || !resolved || !NativePathOfUnits(PathUnitsOf(path), native.get(), kNativePathSize)
        || TbNativeRealPath(native.get(), resolved.get(), kNativePathSize) != 0)
        return std::string();
    return std::string(resolved.get());
}

// Removes a link itself (never what it leads to).
int16_t DeleteLink(VFile& link)
{
    std::unique_ptr<char[]> path(new (std::nothrow) char[kNativePathSize]);
    if (!path || !link.GetNativePath(path.get(), kNativePathSize, kCharSetUTF8))
        return kFileErrCannotDelete;
    return TbNativeDelete(path.get()) == 0 ? kFileNoErr : kFileErrCannotDelete;
}

// Success is judged by the count, which must have grown; an append that added nothing is taken as
// out of memory.
bool AppendText(VArrayString& list, const VString& text)
{
    int32_t before = list.GetCount();
    list.AppendString(text, /*synchronized=*/false);
    return list.GetCount() > before;
}

// Appends the paths of the files of folder (and, when recursive, of its
// sub-folders); false when memory ran out.
bool AddFilePaths(const VFolder& folder, bool recursive, VArrayString& list, std::set<std::string>& visited)
{
    std::string resolved = ResolvedFolder(folder.GetPathValue());
    // insert answers false in second when the path is already there. A link inside /a that leads
    // back to /a resolves to the same string, so the walk turns back at once. A folder that cannot
    // be resolved is passed over and does not fail the walk.
    if (resolved.empty() || !visited.insert(resolved).second)
        return true;
    VFileIterator iterator(folder.GetPathValue(), kIterFiles | kIterFolders | kIterHidden | kIterResolveLinks);
    bool ok = true;
    for (VPath* item = iterator.First(); item != nullptr && ok; item = iterator.Next()) {
        VText full;
        item->GetFullPathText(full);
        // The path is copied into full before the item is deleted, so the list does not depend on
        // the iterator's object.
        if (!item->IsFolderPath())
            ok = AppendText(list, full);
        else if (recursive && full.GetLength() > 0)
            ok = AddFilePaths(VFolder(full), recursive, list, visited);
        delete item;
        SchedulerTakeTurns(1);
    }
    return ok;
}

} // namespace

// --- construction ---

VFolder::VFolder()
{
    // The base leaves the path empty, and the separator rule turns it into "/". The other
    // constructors call it for the text their base constructor has stored.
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

VFolder::VFolder(VFolderKind kind)
{
    VText path;
    GetFolderKindPath(kind, path);
    // SetPathText adds the separator itself, so this constructor has no call of its own to
    // EnsureTrailingSeparator.
    SetPathText(path);
    // The folder as the system resolves it. A kind folder that does not
    // exist keeps its own path, so that a caller may create it, rather than
    // turning into the root.
    VText full;
    GetFullPathText(full);
    if (full.GetLength() > 0)
        SetPathText(full);
}

VFolder::VFolder(const VFolder& other)
    : VPath(other)
{
    // fSavedFolder is not copied and starts as null. Sharing the pointer would make both
    // destructors delete the same folder.
    EnsureTrailingSeparator();
}

VFolder::~VFolder()
{
    delete fSavedFolder;
}

// Safe to repeat, since a path that already ends with the separator is left alone: "/tmp" becomes
// "/tmp/", "" becomes "/", and "/tmp/" stays.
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

// --- path ---

void VFolder::GetFullPathText(VString& out) const
{
    char path[kNativePathSize];
    char resolved[kNativePathSize];
    TbNativeInfo info {};
    std::u16string units;
    // The path must fit, resolve and turn out to be a folder; if any step fails, units stays empty
    // and so does the result. A plain file at this path therefore gives an empty text too.
    if (NativePathOfUnits(PathUnitsOf(GetPathValue()), path, sizeof path)
        && TbNativeRealPath(path, resolved, sizeof resolved) == 0 && TbNativeGetInfo(resolved, &info) == 0
        && info.isFolder) {
        VText text;
        text.FromChars(resolved, 0, int32_t(std::char_traits<char>::length(resolved)), kCharSetUTF8);
        units = PathUnitsOf(text);
        // The resolved root already ends with the separator and must not get a second one.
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
    // Starting at size - 2 skips the trailing separator: for "/a/b/" the search begins at index 3,
    // finds index 2, and the text is cut to "/a/". For "a/" nothing is found and the answer is
    // null. The size test keeps the subtraction from wrapping.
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

// --- creation and deletion ---

int16_t VFolder::Create(bool replace)
{
    if (Exists()) {
        if (!replace)
            return kFileErrExists;
        // Delete removes an empty folder only, so replacing one with contents returns
        // kFileErrFolderNotEmpty and leaves it untouched.
        int16_t err = Delete();
        if (err != kFileNoErr)
            return err;
        // Delete has just set the state to kPathMissing; it is cleared before the new folder is
        // made.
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
    // POSIX lets the system report a folder that still has entries with either of these two codes.
    if (err == ENOTEMPTY || err == EEXIST)
        return kFileErrFolderNotEmpty;
    if (err != 0)
        return kFileErrCannotDelete;
    SetState(kPathMissing);
    return kFileNoErr;
}

// Reads one entry at most. A folder that cannot be listed also gives false, so false does not
// prove that something is inside.
bool VFolder::IsEmpty()
{
    if (!Exists())
        return false;
    char path[kNativePathSize];
    TbFolderScan* scan = nullptr;
    if (!NativePathOfUnits(PathUnitsOf(GetPathValue()), path, sizeof path)
        || TbNativeOpenFolderScan(path, &scan) != 0)
        return false;
    TbFolderEntry entry {};
    bool found = false;
    int32_t err = TbNativeNextFolderEntry(scan, &entry, &found);
    TbNativeCloseFolderScan(scan);
    // A failed read also leaves found false, so the error must be checked before the folder is
    // called empty.
    return err == 0 && !found;
}

int16_t VFolder::DeleteContents(bool recursive)
{
    if (!Exists())
        return kFileErrNotFound;
    // Without kIterResolveLinks, links are handed out as themselves, which the IsShortcut test
    // below needs.
    VFileIterator iterator(GetPathValue(), kIterFiles | kIterFolders | kIterHidden);
    for (VPath* item = iterator.First(); item != nullptr; item = iterator.Next()) {
        int16_t err = kFileNoErr;
        if (item->IsFolderPath()) {
            // IsFolderPath decides which of the two casts is valid.
            auto* folder = static_cast<VFolder*>(item);
            if (recursive)
                err = folder->DeleteContents(true);
            // The sub-folder can go only when it is empty, so it is removed after its contents,
            // and not at all when emptying it failed.
            if (err == kFileNoErr)
                err = folder->Delete();
        } else {
            auto* file = static_cast<VFile*>(item);
            err = file->IsShortcut() ? DeleteLink(*file) : file->Delete();
        }
        // The item is released before the error is looked at, so the early return leaks nothing.
        // Entries removed before the error stay removed.
        delete item;
        if (err != kFileNoErr)
            return err;
    }
    return kFileNoErr;
}

int16_t VFolder::DeleteAll(bool keepFolder)
{
    if (!Exists())
        return kFileErrNotFound;
    // Always recursive, because a sub-folder with contents would otherwise stop the walk. With
    // keepFolder the emptied folder and its state remain as they are.
    int16_t err = DeleteContents(/*recursive=*/true);
    if (err != kFileNoErr || keepFolder)
        return err;
    return Delete();
}

int16_t VFolder::Rename(const VString& newName)
{
    if (!Exists())
        return kFileErrNotFound;
    // The state is reset before the name is checked, so it is lost even when the rename is then
    // refused.
    ResetState();
    std::u16string name = PathUnitsOf(newName);
    if (IsBadName(name))
        return kFileErrBadName;
    std::u16string from = PathUnitsOf(GetPathValue());
    // The trailing separator must go first, or the search below would find it instead of the one
    // before the folder's name. "/a/b/" becomes "/a/b", the parent part is "/a/", and the new name
    // "c" gives "/a/c".
    while (from.size() > 1 && from.back() == kPathSeparator)
        from.pop_back();
    size_t slash = from.rfind(char16_t(kPathSeparator));
    std::u16string to = from.substr(0, slash == std::u16string::npos ? 0 : slash + 1) + name;
    char fromPath[kNativePathSize];
    char toPath[kNativePathSize];
    if (!NativePathOfUnits(from, fromPath, sizeof fromPath) || !NativePathOfUnits(to, toPath, sizeof toPath)
        || TbNativeRename(fromPath, toPath) != 0)
        return kFileErrNotFound;
    VText text;
    AssignPathUnits(text, to);
    // Reached only after the move succeeded; a failed rename keeps the old path. SetPathText puts
    // the trailing separator back, giving "/a/c/".
    SetPathText(text);
    return kFileNoErr;
}

VFolder* VFolder::CreatePath(const VString& path, int16_t* error)
{
    int16_t err = kFileNoErr;
    std::u16string units = PathUnitsOf(path);
    // Tested first because back() on an empty string is undefined.
    if (units.empty())
        err = kFileErrNotFound;
    if (err == kFileNoErr && units.back() != kPathSeparator)
        units += char16_t(kPathSeparator);
    // Every prefix up to a separator, the root itself left out.
    for (size_t i = 1; err == kFileNoErr && i < units.size(); ++i) {
        // Acts where a name ends and passes over doubled separators: "/a//b/" yields "/a/" at
        // index 2, skips index 3 and yields "/a//b/" at index 5. Parents come before children,
        // since Create makes one level.
        if (units[i] != kPathSeparator || units[i - 1] == kPathSeparator)
            continue;
        VText text;
        AssignPathUnits(text, units.substr(0, i + 1));
        VFolder part(text);
        // A file of the same name is checked for separately, as Exists would not count it and the
        // creation would then fail with a less exact code.
        if (part.ExistsAsOtherKind())
            err = kFileErrExists;
        else if (!part.Exists())
            err = part.Create(/*replace=*/false);
    }
    if (error != nullptr)
        *error = err;
    // Folders made before the error are not removed again.
    if (err != kFileNoErr)
        return nullptr;
    VText whole;
    AssignPathUnits(whole, units);
    // Null with *error at 0 means that memory ran out after the folders were made.
    return new (std::nothrow) VFolder(whole);
}

// --- listing ---

VArrayString* VFolder::ListNames(const VArrayLong* types, int32_t kind)
{
    char path[kNativePathSize];
    TbFolderScan* scan = nullptr;
    if (!NativePathOfUnits(PathUnitsOf(GetPathValue()), path, sizeof path)
        || TbNativeOpenFolderScan(path, &scan) != 0)
        return nullptr;
    auto* names = new (std::nothrow) VArrayString(0);
    TbFolderEntry entry {};
    bool found = false;
    // When the array could not be allocated the loop is skipped but the scan is still closed
    // below. A read error ends the loop like the last entry does, keeping the names gathered so
    // far.
    while (names != nullptr && TbNativeNextFolderEntry(scan, &entry, &found) == 0 && found) {
        if (entry.name[0] == '.')
            continue;
        VText name;
        name.FromChars(entry.name, 0, int32_t(std::strlen(entry.name)), kCharSetUTF8);
        if (entry.isFolder) {
            if (kind == kListFiles)
                continue;
            name.AppendUniChar(kPathSeparator);
            AppendText(*names, name);
            continue;
        }
        if (kind == kListFolders)
            continue;
        if (types != nullptr) {
            uint32_t extension = FileExtensionCodeOfName(name);
            uint32_t type = extension != 0 ? FileTypeForExtension(extension) : 0;
            bool listed = false;
            // The array counts from 1. Type 0 means that the table knows no type for the
            // extension, so it matches nothing, not even a 0 in the caller's list.
            for (int32_t i = 1; i <= types->GetCount() && !listed; ++i)
                listed = uint32_t(types->GetLong(i)) == type && type != 0;
            if (!listed)
                continue;
        }
        // The bare name: a file of it keeps the extension apart.
        VFile file(name, 0, 0, 0);
        VText bare;
        file.GetName(bare);
        AppendText(*names, bare);
    }
    TbNativeCloseFolderScan(scan);
    // An empty listing is turned into null, so callers need to test for null only.
    if (names != nullptr && names->GetCount() == 0) {
        delete names;
        names = nullptr;
    }
    return names;
}

VArrayString* VFolder::ListFilePaths(bool recursive, const VString* startPath)
{
    auto* list = new (std::nothrow) VArrayString(0);
    if (list == nullptr)
        return nullptr;
    std::u16string start = PathUnitsOf(startPath != nullptr ? *startPath : GetPathValue());
    // One trailing separator of any of three styles is cut, and the VFolder below adds its own:
    // "docs:" becomes "docs/" and not "docs:/". A single character is kept, so "/" remains the
    // root.
    if (start.size() > 1 && (start.back() == u'/' || start.back() == u':' || start.back() == u'\\'))
        start.pop_back();
    VText text;
    AssignPathUnits(text, start);
    // One set serves the whole walk, so a folder reached from two different branches is recognised
    // as well.
    std::set<std::string> visited;
    // On failure the partial list is dropped, so a caller never takes an incomplete list for a
    // full one. A start folder that does not resolve gives an empty list instead.
    if (!AddFilePaths(VFolder(text), recursive, *list, visited)) {
        delete list;
        return nullptr;
    }
    return list;
}

// --- current folder ---

VFolder* VFolder::NewCurrentDirectoryFolder()
{
    char path[kNativePathSize];
    if (TbNativeGetCurrentFolder(path, sizeof path) != 0)
        return nullptr;
    return new (std::nothrow) VFolder(path, kCharSetUTF8);
}

// Changes the current folder of the whole process, so relative paths used anywhere in it resolve
// differently afterwards.
int16_t VFolder::MakeCurrent()
{
    char path[kNativePathSize];
    if (!Exists() || !NativePathOfUnits(PathUnitsOf(GetPathValue()), path, sizeof path)
        || TbNativeSetCurrentFolder(path) != 0)
        return kFileErrSystem;
    return kFileNoErr;
}

int16_t VFolder::MakeCurrentSaving()
{
    if (!Exists())
        return kFileErrSystem;
    // The current folder is read before it changes, and the earlier remembered one is given up
    // only once the new one is in hand. If MakeCurrent then fails, the remembered folder has
    // already been replaced.
    VFolder* saved = NewCurrentDirectoryFolder();
    if (saved == nullptr)
        return kFileErrSystem;
    delete fSavedFolder;
    fSavedFolder = saved;
    return MakeCurrent();
}

int16_t VFolder::RestoreCurrent()
{
    if (fSavedFolder == nullptr)
        return kFileErrSystem;
    // The remembered folder is kept, so the call can be repeated. It fails like any MakeCurrent if
    // that folder has since gone.
    return fSavedFolder->MakeCurrent();
}

int16_t VFolder::SetToCurrentDirectory()
{
    std::unique_ptr<VFolder> current(NewCurrentDirectoryFolder());
    if (!current)
        return kFileErrSystem;
    SetPathText(current->GetPathValue());
    // The old state described the former path and says nothing about the new one.
    ResetState();
    return kFileNoErr;
}

int16_t VFolder::GetFolderRef(int32_t* dirID, int16_t* vRefNum) const
{
    *dirID = 0;
    *vRefNum = 0;
    // A name inside the folder, so that the folder's own id is the parent's.
    std::u16string units = PathUnitsOf(GetPathValue()) + u"a";
    char path[kNativePathSize];
    TbFSSpec spec {};
    // For "/a/b/" the path asked about is "/a/b/a", whose parent id is that of "/a/b". An id of 0
    // is treated as none, and both results then stay 0.
    if (!NativePathOfUnits(units, path, sizeof path) || TbNativePathToFSSpec(path, &spec) != kTbNoErr
        || spec.parID == 0)
        return kFileErrNoFolderRef;
    *dirID = spec.parID;
    *vRefNum = spec.vRefNum;
    return kFileNoErr;
}

Handle VFolder::NewPathHandle() const
{
    VText full;
    GetFullPath(full);
    return NewPathHandleOf(full, /*folder=*/true);
}
