// Resource wrappers, small values as resources and the preferences file.
// The pseudo-file side of the value helpers lives in
// StructureValueResources.cpp; this file handles the preferences side and
// dispatches.
#include "framework/files/ResourceHelpers.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/ResourceHelperHooks.h"
#include "framework/core/StringLists.h"
#include "framework/core/VStr.h"
#include "framework/files/ClientFolder.h"
#include "framework/files/PathText.h"
#include "framework/files/StructureValueResources.h"
#include "framework/files/VFolder.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// The byte count for both the read into and the write from a Rect, so a Rect must hold at least
// this many bytes.
constexpr int32_t kUserRectSize = 8;

// The preferences file: its location once found, and the open state.
std::string sPrefsPath;
// -1 while the file is closed; BelongsToPrefs compares home files with this number, so it is
// meaningful only between open and close.
int16_t sPrefsRefNum = -1;
// Counts nested opens: the file is really opened when this leaves 0 and really closed when it
// returns to 0.
int16_t sPrefsUses = 0;
// The file that was current before the outermost open, made current again by the last close; -1
// stands for none.
int16_t sPrefsSavedCurrent = -1;

// Keeps the preferences file open (and current) for the scope.
class PrefsFileScope {
public:
    explicit PrefsFileScope(int8_t permission)
        : fOpen(OpenPrefsResFile(permission))
    {
    }
    ~PrefsFileScope()
    {
        if (fOpen)
            ClosePrefsResFile();
    }
    // Each scope gives back exactly one use. A copy would give back a second one and could close
    // the file under an outer scope.
    PrefsFileScope(const PrefsFileScope&) = delete;
    PrefsFileScope& operator=(const PrefsFileScope&) = delete;

    bool IsOpen() const { return fOpen; }

private:
    bool fOpen;
};

// A resource of the chain searched from the preferences file, loaded; null
// when missing.
Handle PrefsLookup(uint32_t type, int16_t id)
{
    // The search starts at the current file, so callers hold a PrefsFileScope. It can also go on
    // to other open files, which is why writers check the result with BelongsToPrefs.
    Handle h = TbGetResource(type, id);
    LastToolboxError = TbResError();
    // A resource handle can exist with no data behind it, for instance after a purge; the data is
    // then loaded explicitly, and a failed load counts as missing.
    if (h != nullptr && *h == nullptr) {
        TbLoadResource(h);
        LastToolboxError = TbResError();
    }
    return h != nullptr && *h != nullptr ? h : nullptr;
}

bool BelongsToPrefs(Handle h)
{
    // Separates a resource stored in the preferences file from one found further along the chain,
    // whose change or removal would touch another file.
    return h != nullptr && TbHomeResFile(h) == sPrefsRefNum;
}

} // namespace

// --- wrappers keeping the resource error ---

Handle GetResourceKeepErr(uint32_t type, int16_t id)
{
    Handle h = TbGetResource(type, id);
    LastToolboxError = TbResError();
    return h;
}

void AddResourceKeepErr(Handle data, uint32_t type, int16_t id, const unsigned char* name)
{
    static const unsigned char kNoName[1] = {0};
    TbAddResource(data, type, id, name != nullptr ? name : kNoName);
    LastToolboxError = TbResError();
}

// Marks, writes and optionally updates, stopping at the first step that fails, so LastToolboxError
// holds the code of that step.
void WriteChangedResource(Handle resource, bool updateFile)
{
    TbChangedResource(resource);
    LastToolboxError = TbResError();
    if (LastToolboxError != kTbNoErr)
        return;
    TbWriteResource(resource);
    LastToolboxError = TbResError();
    if (LastToolboxError != kTbNoErr || !updateFile)
        return;
    // The update goes to whichever file is current, so a caller passing updateFile needs the
    // resource's own file to be current.
    TbUpdateResFile(TbCurResFile());
    LastToolboxError = TbResError();
}

void ClearResourceLockedAttr(Handle resource)
{
    int16_t attrs = TbGetResAttrs(resource);
    LastToolboxError = TbResError();
    if (LastToolboxError != kTbNoErr)
        return;
    // Only the locked bit is cleared; the other attributes go back as they were read, which is why
    // a failed read must not get this far.
    TbSetResAttrs(resource, int16_t(attrs & ~kTbResLocked));
    LastToolboxError = TbResError();
}

void SetResourceLockedAttr(Handle resource)
{
    int16_t attrs = TbGetResAttrs(resource);
    LastToolboxError = TbResError();
    if (LastToolboxError != kTbNoErr)
        return;
    TbSetResAttrs(resource, int16_t(attrs | kTbResLocked));
    LastToolboxError = TbResError();
}

// --- small values as resources ---

int16_t ReadResourceInto(uint32_t type, int16_t id, void* destination, int32_t length, bool pseudo)
{
    // A null destination is accepted with length 0; the call then only tells whether the resource
    // can be found.
    if (length < 0 || (destination == nullptr && length > 0))
        return kResValueErrTooShort;
    if (pseudo)
        return StructureReadResourceInto(type, id, destination, length);
    PrefsFileScope prefs(kPrefsReadOnly);
    if (!prefs.IsOpen())
        return kResValueErrNoFile;
    Handle h = PrefsLookup(type, id);
    if (h == nullptr)
        return kResValueErrNoResource;
    // A shorter resource is refused, while a longer one is accepted and only its first length
    // bytes are copied. ReadResourcePStr relies on this to fetch just the length byte.
    if (TbGetHandleSize(h) < length)
        return kResValueErrTooShort;
    if (length > 0)
        std::memcpy(destination, *h, size_t(length));
    return kResValueNoErr;
}

int16_t GetResourceCopy(uint32_t type, int16_t id, Handle* out, bool pseudo)
{
    if (out == nullptr)
        return kResValueErrNoResource;
    if (pseudo)
        return StructureResourceCopy(type, id, out);
    PrefsFileScope prefs(kPrefsReadOnly);
    if (!prefs.IsOpen())
        return kResValueErrNoFile;
    Handle h = PrefsLookup(type, id);
    if (h == nullptr)
        return kResValueErrNoResource;
    // The caller gets a block of its own because the resource's handle belongs to its file, which
    // may close when the scope ends. On failure *out is left untouched.
    Handle copy = nullptr;
    CloneHandleQuiet(h, &copy);
    // A failed clone must not be reported as success, so a zero error word is replaced by the
    // memory error.
    if (copy == nullptr)
        return LastToolboxError != kTbNoErr ? LastToolboxError : kTbMemFullErr;
    *out = copy;
    return kResValueNoErr;
}

int16_t WriteResourceData(uint32_t type, int16_t id, const void* data, int32_t length, bool pseudo)
{
    if (length < 0 || (data == nullptr && length > 0))
        return kTbParamErr;
    if (pseudo)
        return StructureWriteResourceData(type, id, data, length);
    PrefsFileScope prefs(kPrefsReadWrite);
    if (!prefs.IsOpen())
        return kResValueErrNoFile;
    Handle h = PrefsLookup(type, id);
    OSErr err;
    // Only a resource already in the preferences file is changed in place. One found in another
    // file is treated like a missing one: a new resource with the same type and id is added to the
    // preferences file.
    if (BelongsToPrefs(h)) {
        err = SetHandleSizeKeepErr(h, length);
        if (err != kTbNoErr)
            return err;
        if (length > 0)
            std::memmove(*h, data, size_t(length));
        // The mark has to come first, since the Resource Manager writes out only resources marked
        // as changed.
        TbChangedResource(h);
        err = TbResError();
        if (err == kTbNoErr) {
            TbWriteResource(h);
            err = TbResError();
        }
    } else {
        // Until the addition succeeds the block belongs to this OwnedHandle, which disposes of it
        // on a failed add.
        OwnedHandle added(NewHandleKeepErr(length));
        if (!added)
            return LastToolboxError != kTbNoErr ? LastToolboxError : kTbMemFullErr;
        if (length > 0)
            std::memcpy(*added.Get(), data, size_t(length));
        static const unsigned char kNoName[1] = {0};
        TbAddResource(added.Get(), type, id, kNoName);
        err = TbResError();
        if (err == kTbNoErr) {
            // The resource file owns the block from here.
            Handle resource = added.Release();
            TbWriteResource(resource);
            err = TbResError();
        }
    }
    if (err == kTbNoErr) {
        // Brings the file on disk up to date now, because an outer scope may keep it open long
        // after this call.
        TbUpdateResFile(sPrefsRefNum);
        err = TbResError();
    }
    LastToolboxError = err;
    return err;
}

int16_t WriteResourceFromHandle(uint32_t type, int16_t id, Handle data, bool pseudo)
{
    if (data == nullptr || *data == nullptr)
        return kTbNilHandleErr;
    // The raw pointer *data is used across calls that allocate and resize memory, so the block is
    // locked to keep it from moving.
    HandleLockGuard lock(data);
    return WriteResourceData(type, id, *data, TbGetHandleSize(data), pseudo);
}

int16_t RemoveResourceEx(uint32_t type, int16_t id, bool pseudo)
{
    if (pseudo)
        return StructureRemoveResource(type, id);
    PrefsFileScope prefs(kPrefsReadWrite);
    if (!prefs.IsOpen())
        return kResValueErrNoFile;
    // Removal needs only the handle, not the data. The loading switch is global to the Resource
    // Manager, so it is turned back on straight after the lookup.
    TbSetResLoad(false);
    Handle h = TbGetResource(type, id);
    TbSetResLoad(true);
    LastToolboxError = TbResError();
    if (!BelongsToPrefs(h))
        return kResValueErrNoResource;
    TbDeleteResource(h);
    OSErr err = TbResError();
    if (err == kTbNoErr) {
        TbUpdateResFile(sPrefsRefNum);
        err = TbResError();
    }
    LastToolboxError = err;
    return err;
}

// The sign of the id picks the store, here and in the other value helpers: -5 goes to the pseudo
// resource files, 128 to the preferences file. Any failure, including a resource shorter than the
// value, gives the default.
int32_t ReadResourceLong(uint32_t type, int16_t id, int32_t defaultValue)
{
    int32_t value;
    return ReadResourceInto(type, id, &value, sizeof value, id < 0) == kResValueNoErr ? value : defaultValue;
}

int16_t ReadResourceWord(uint32_t type, int16_t id, int16_t defaultValue)
{
    int16_t value;
    return ReadResourceInto(type, id, &value, sizeof value, id < 0) == kResValueNoErr ? value : defaultValue;
}

uint8_t ReadResourceByte(uint32_t type, int16_t id, uint8_t defaultValue)
{
    uint8_t value;
    return ReadResourceInto(type, id, &value, sizeof value, id < 0) == kResValueNoErr ? value : defaultValue;
}

// The writers below leave their code in LastToolboxError, where their
// callers look for it.
void WriteResourceLong(uint32_t type, int16_t id, int32_t value)
{
    // Its code is in LastToolboxError (see above).
    (void)WriteResourceData(type, id, &value, sizeof value, id < 0);
}

void WriteResourceWord(uint32_t type, int16_t id, int16_t value)
{
    // Its code is in LastToolboxError (see above).
    (void)WriteResourceData(type, id, &value, sizeof value, id < 0);
}

void WriteResourceByte(uint32_t type, int16_t id, uint8_t value)
{
    // Its code is in LastToolboxError (see above).
    (void)WriteResourceData(type, id, &value, sizeof value, id < 0);
}

// Reads twice: first the length byte, then that many bytes plus one. A resource 03 'a' 'b' 'c'
// gives length 3 and a second read of 4 bytes. The destination needs room for the stored string,
// up to 256 bytes.
void ReadResourcePStr(uint32_t type, int16_t id, unsigned char* destination)
{
    if (destination == nullptr)
        return;
    destination[0] = 0;
    uint8_t length;
    if (ReadResourceInto(type, id, &length, 1, id < 0) != kResValueNoErr)
        return;
    // This read fails when the resource is shorter than its length byte claims; the destination
    // may not keep a partial string, so it is emptied.
    if (ReadResourceInto(type, id, destination, length + 1, id < 0) != kResValueNoErr)
        destination[0] = 0;
}

void WriteResourcePStr(uint32_t type, int16_t id, const unsigned char* text)
{
    if (text != nullptr)
        // Its code is in LastToolboxError (see above).
        (void)WriteResourceData(type, id, text, text[0] + 1, id < 0);
}

// --- per-user resources ---

int16_t CurrentUserResourceID()
{
    // Turns the user number into a negative id: 5 and -5 both give -5, 0 gives -1, and 40000 is
    // capped to give -32767. Users above the cap therefore share one id.
    int32_t user = HookCurrentUserNumber();
    if (user < 0)
        user = -user;
    if (user == 0)
        user = 1;
    if (user > INT16_MAX)
        user = INT16_MAX;
    return int16_t(-user);
}

void ReadUserRect(uint32_t type, Rect* out)
{
    if (out == nullptr)
        return;
    Rect rect{};
    if (ReadResourceInto(type, CurrentUserResourceID(), &rect, kUserRectSize, /*pseudo=*/true) != kResValueNoErr)
        rect = Rect{};
    *out = rect;
}

void WriteUserRect(uint32_t type, const Rect& rect)
{
    // Its code is in LastToolboxError (see above).
    (void)WriteResourceData(type, CurrentUserResourceID(), &rect, kUserRectSize, /*pseudo=*/true);
}

void WriteUserWindowRect(uint32_t type, void* window)
{
    Rect rect;
    // Without a rectangle from the hook nothing is written, and the stored one stays.
    if (HookWindowGlobalRect(window, &rect))
        WriteUserRect(type, rect);
}

// --- the preferences file ---

bool LocatePrefsResFile()
{
    // Once found, the path is reused until ForgetPrefsResFileLocation clears it.
    if (!sPrefsPath.empty())
        return true;
    unsigned char name[256];
    GetListString(name, kLocalFileNamesListID, kPrefsFileNameItem);
    if (name[0] == 0)
        return false;
    const std::unique_ptr<VFolder> folder(GetClientFolder(kClientFolderPreferences, /*create=*/true));
    if (folder == nullptr)
        return false;
    // Joins folder and name with exactly one slash: folder "/a/b" and name "Prefs" give
    // "/a/b/Prefs.RSR".
    std::u16string units = PathUnitsOf(folder->GetPathValue());
    if (units.empty() || units.back() != u'/')
        units += u'/';
    VStr<255> fileName;
    fileName.FromMacPString(name);
    std::u16string nameUnits = PathUnitsOf(fileName);
    // The name comes from the program's resources; it must stay one name.
    if (nameUnits.find(u'/') != std::u16string::npos)
        return false;
    units += nameUnits;
    units += u".RSR";
    char path[kNativePathSize];
    if (!NativePathOfUnits(units, path, sizeof path))
        return false;
    TbCreateResFile(path);
    // A duplicate name means the file already exists, which is the normal case after the first
    // run.
    if (TbResError() != kTbNoErr && TbResError() != kTbDuplicateNameErr) {
        LastToolboxError = TbResError();
        return false;
    }
    // Stored only after every step succeeded, so a failed attempt is tried afresh on the next
    // call.
    sPrefsPath = path;
    return true;
}

bool OpenPrefsResFile(int8_t permission)
{
    if (sPrefsUses > 0) {
        ++sPrefsUses;
        // Another file may have become current since the outer open, so the preferences file is
        // selected again.
        TbUseResFile(sPrefsRefNum);
        return true;
    }
    if (!LocatePrefsResFile())
        return false;
    // Taken before the open, because opening a resource file makes it the current one.
    int16_t saved = TbCurResFile();
    int16_t refNum = TbOpenResFile(sPrefsPath.c_str());
    if (refNum == -1) {
        LastToolboxError = TbResError();
        return false;
    }
    sPrefsSavedCurrent = saved;
    sPrefsRefNum = refNum;
    sPrefsUses = 1;
    TbUseResFile(refNum);
    return true;
}

void ClosePrefsResFile()
{
    if (sPrefsUses == 0)
        return;
    // An inner close only lowers the count; the file stays open for the outer users.
    if (--sPrefsUses > 0)
        return;
    if (sPrefsSavedCurrent != -1 && sPrefsSavedCurrent != sPrefsRefNum)
        TbUseResFile(sPrefsSavedCurrent);
    // Closing releases the resources loaded from the file, so handles obtained through PrefsLookup
    // must not be used past this point.
    TbCloseResFile(sPrefsRefNum);
    sPrefsRefNum = -1;
    sPrefsSavedCurrent = -1;
}

void ForgetPrefsResFileLocation()
{
    // While the file is open the call does nothing; otherwise the next open looks the folder and
    // name up again.
    if (sPrefsUses == 0)
        sPrefsPath.clear();
}
