// The pseudo resource manager: the chain of open pseudo files, the global
// operations over it, the error words, purging and the write counter.
// A handle's file is looked up again at every call, newest file first,
// because other processes may open, close or change files between calls.
#include "framework/files/PseudoResManager.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/core/VArrayKinds.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/FileHelpers.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"

#include <ctime>
#include <initializer_list>
#include <new>

// SetPseudoResError writes this word and its mirror together, and only while a manager exists.
// Many calls below report failure here alone, and a successful lookup does not clear it, so a
// nonzero value may come from an earlier call.
int16_t PseudoResError = 0;
int16_t PseudoResErrorMirror = 0;
int32_t gPseudoServerClockOffset = 0;
int32_t gPseudoKeepAliveInterval = 480;
// Zero until CreatePseudoResManager sets it and again after DisposePseudoResManager.
// PseudoPurgeMemory takes zero to mean that there is nothing to purge.
uint16_t gPseudoDataBlockMarker = 0;
bool gPseudoCacheDirty = false;
CPseudoResManager* gPseudoResManager = nullptr;

namespace {

constexpr int32_t kDefaultKeepAliveTicks = 480;
// This type and the id below are what PseudoGetResInfo writes when it cannot tell what a handle
// is, so a caller that ignores the result still reads defined values.
constexpr uint32_t kUnknownType = FourCC("!!!!");
constexpr int16_t kUnknownID = -10000;
constexpr int32_t kFetchRetryTicks = 60;
// Seconds from 1904-01-01 to 1970-01-01.
constexpr int64_t kSeconds1904To1970 = 2082844800;

// Plain pointers that own nothing; the owners are the manager's list and UnmanagedFiles.
// DisposePseudoResManager leaves the list in place, so lookups by reference number work without a
// manager too.
VPtrArray* sAllFiles = nullptr;

// The layer's files while no manager exists to own them.
std::vector<std::unique_ptr<CPseudoResFile>>& UnmanagedFiles()
{
    // Built on the first call, so it does not depend on the order in which statics are
    // initialised. AdoptPseudoResFile fills it when there is no manager, and ClosePseudoResFile
    // empties it.
    static std::vector<std::unique_ptr<CPseudoResFile>> files;
    return files;
}

// --- write counter: a binary tree by id, then type ---
struct WriteNode {
    // The tree is not balanced: its shape follows the order in which resources are first written,
    // and ids that arrive in rising order make one long chain to the right.
    WriteNode* left;
    WriteNode* right;
    uint32_t type;
    int16_t id;
    // Stops at 32767 (see CountResourceWrite).
    int16_t count;
};

WriteNode* sWriteRoot = nullptr;

// The id decides and the type only breaks ties: id 3 sorts before id 5 whatever the types are.
// Counting and looking up must both use this order, or a node could not be found again. It
// compares rather than subtracts because the difference of two 32-bit types may not fit an int.
int Compare(uint32_t type, int16_t id, const WriteNode* node)
{
    if (id != node->id)
        return id < node->id ? -1 : 1;
    if (type != node->type)
        return type < node->type ? -1 : 1;
    return 0;
}

// Recurses to the left only and loops to the right, so the long right-hand chain that rising ids
// produce costs no stack. The right link is read before the node is deleted.
void FreeNodes(WriteNode* node)
{
    while (node != nullptr) {
        FreeNodes(node->left);
        WriteNode* right = node->right;
        delete node;
        node = right;
    }
}

// Without a manager the result is null and the error word keeps its old value, since
// SetPseudoResError writes nothing then.
CPseudoResFile* CurrentOrFail()
{
    CPseudoResFile* file = gPseudoResManager != nullptr ? gPseudoResManager->CurrentFile() : nullptr;
    if (file == nullptr)
        SetPseudoResError(kPseudoErrNoFile);
    return file;
}

// The first file of the chain, from the current one, that has the entry.
CPseudoResFile* ChainFileWith(uint32_t type, int16_t id, bool includeScrambled)
{
    // The walk starts at the current file, not at the head, so files pushed after the current one
    // are passed over once PseudoUseResFile has moved it back. No error is set here; a caller that
    // needs one sets it on null.
    if (gPseudoResManager == nullptr)
        return nullptr;
    for (CPseudoResFile* f = gPseudoResManager->CurrentFile(); f != nullptr; f = f->Next())
        if (f->FindEntry(type, id, nullptr, nullptr, includeScrambled))
            return f;
    return nullptr;
}

// Looks through all the registered files, in the chain or not. A handle that none of them knows
// leaves kPseudoErrNoHandle in the error word.
CPseudoResFile* FileOfHandle(Handle data)
{
    return PseudoFindFileOfHandle(data, nullptr, nullptr);
}

// The shared path of the lock, purge flag and detach calls below. They return nothing, so an
// unknown handle shows only as kPseudoErrNoHandle.
void SetState(Handle data, int16_t operation)
{
    CPseudoResFile* file = FileOfHandle(data);
    if (file != nullptr)
        file->SetEntryState(data, operation);
}

} // namespace

// Returns whether the code means success, so a caller can set the error and return its own result
// in one statement. That result is right even without a manager, when the words are left alone.
bool SetPseudoResError(int16_t code)
{
    if (gPseudoResManager != nullptr) {
        PseudoResError = code;
        PseudoResErrorMirror = code;
    }
    return code == 0;
}

// The sum is made in 64 bits and then cut to 32 unsigned bits. Unix time 0 gives 2082844800, and
// the result starts again from 0 when Unix time reaches 2212122496.
uint32_t PseudoClockSeconds()
{
    return uint32_t(int64_t(std::time(nullptr)) + kSeconds1904To1970);
}

// Made at the first request, because callers such as PseudoFindResFile do not check for a manager
// first.
VPtrArray* AllPseudoResFiles()
{
    if (sAllFiles == nullptr)
        sAllFiles = new VPtrArray(0, 16);
    return sAllFiles;
}

// --- the manager ---

CPseudoResManager::CPseudoResManager() = default;

// Destroys the files still in fOwned. It is defined here because deleting them needs the whole
// CPseudoResFile type, which this source includes.
CPseudoResManager::~CPseudoResManager() = default;

// The new file becomes both head and current, so it is searched first. A file already in the chain
// is left where it is and the current file does not change; linking the head a second time would
// make it its own successor and every walk endless.
void CPseudoResManager::PushFile(CPseudoResFile* file)
{
    if (file == nullptr || IsInChain(file))
        return;
    file->SetNext(fHead);
    fHead = file;
    fCurrent = file;
}

// Only unlinks; the file is not deleted. When the current file goes, the head becomes current, not
// the next file in line: with C, B, A in the chain and B current, removing B makes C current.
void CPseudoResManager::RemoveFile(CPseudoResFile* file)
{
    if (file == nullptr)
        return;
    CPseudoResFile* previous = nullptr;
    for (CPseudoResFile* f = fHead; f != nullptr; previous = f, f = f->Next()) {
        if (f != file)
            continue;
        if (previous == nullptr)
            fHead = f->Next();
        else
            previous->SetNext(f->Next());
        // Cleared only after its successor has been linked to the file before it, so the rest of
        // the chain is kept and the removed file no longer points into it.
        f->SetNext(nullptr);
        break;
    }
    if (fCurrent == file)
        fCurrent = fHead;
}

// Compares pointers only and does not look into the file passed in.
bool CPseudoResManager::IsInChain(const CPseudoResFile* file) const
{
    for (CPseudoResFile* f = fHead; f != nullptr; f = f->Next())
        if (f == file)
            return true;
    return false;
}

// Takes ownership and nothing more: the chain is PushFile's business. Null is passed back without
// being stored.
CPseudoResFile* CPseudoResManager::Adopt(std::unique_ptr<CPseudoResFile> file)
{
    CPseudoResFile* raw = file.get();
    if (raw != nullptr)
        fOwned.push_back(std::move(file));
    return raw;
}

// False means that the manager does not own the file, and ClosePseudoResFile then looks in the
// unmanaged list. After true the pointer is dead.
bool CPseudoResManager::Destroy(CPseudoResFile* file)
{
    for (auto it = fOwned.begin(); it != fOwned.end(); ++it) {
        if (it->get() != file)
            continue;
        // Out of the list first: the file's destructor may reach the manager.
        std::unique_ptr<CPseudoResFile> owned = std::move(*it);
        fOwned.erase(it);
        return true;
    }
    return false;
}

// Takes over the handle in every case: with no current file it is wrapped in an OwnedHandle and so
// disposed of on return. The caller must not use or free it after a failure here.
bool CPseudoResManager::AddResource(Handle data, uint32_t type, int16_t id, bool convertForServer)
{
    if (fCurrent == nullptr) {
        OwnedHandle refused(data);
        return SetPseudoResError(kPseudoErrNoFile);
    }
    return fCurrent->AddResource(data, type, id, convertForServer);
}

bool CPseudoResManager::WriteResourceData(const void* data, int32_t size, uint32_t type, int16_t id, int32_t stamp)
{
    if (fCurrent == nullptr)
        return SetPseudoResError(kPseudoErrNoFile);
    return fCurrent->WriteResourceData(data, size, type, id, stamp);
}

// The newest file with an entry decides. If that file then fails to deliver the data, older files
// with the same type and id are not tried.
Handle CPseudoResManager::GetResource(uint32_t type, int16_t id, bool includeScrambled)
{
    CPseudoResFile* file = ChainFileWith(type, id, includeScrambled);
    if (file == nullptr) {
        SetPseudoResError(kPseudoErrNoResource);
        return nullptr;
    }
    return file->GetResource(type, id, includeScrambled);
}

// The error word steers this loop. It is set to kPseudoErrNoResource beforehand; a file that
// returns false and leaves that code is taken not to have the resource, and the next one is asked.
// Any other code after a false ends the search, so a failure in a newer file is not hidden by an
// older copy.
bool CPseudoResManager::VisitResource(uint32_t type, int16_t id, bool includeScrambled, CPseudoResVisitor* visitor)
{
    SetPseudoResError(kPseudoErrNoResource);
    for (CPseudoResFile* f = fCurrent; f != nullptr; f = f->Next()) {
        if (f->VisitResource(type, id, includeScrambled, visitor))
            return true;
        if (PseudoResError != kPseudoErrNoResource)
            return false;
    }
    return false;
}

// 0 stands for not found, so the search goes on past a file that answers 0, and no error is set
// here.
int16_t CPseudoResManager::GetResourceIDByName(uint32_t type, const unsigned char* name)
{
    for (CPseudoResFile* f = fCurrent; f != nullptr; f = f->Next())
        if (int16_t id = f->GetResourceIDByName(type, name); id != 0)
            return id;
    return 0;
}

// When no file has the name, the first byte is zeroed, so a caller that ignores the result reads
// an empty name and not old buffer contents.
bool CPseudoResManager::GetResourceName(uint32_t type, int16_t id, unsigned char* nameOut)
{
    for (CPseudoResFile* f = fCurrent; f != nullptr; f = f->Next())
        if (f->GetResourceName(type, id, nameOut))
            return true;
    if (nameOut != nullptr)
        nameOut[0] = 0;
    return false;
}

// Scrambled entries count too, and only the first file with the entry is changed; older files with
// the same type and id keep their names.
bool CPseudoResManager::SetResourceName(uint32_t type, int16_t id, const unsigned char* name)
{
    CPseudoResFile* file = ChainFileWith(type, id, true);
    if (file == nullptr)
        return SetPseudoResError(kPseudoErrNoResource);
    return file->SetResourceName(type, id, name);
}

// Covers the current file alone, as do the id and type lists below, unlike the lookups by type and
// id, which go on down the chain.
OwnedHandle CPseudoResManager::GetResourceNames(uint32_t type)
{
    if (fCurrent == nullptr) {
        SetPseudoResError(kPseudoErrNoFile);
        return OwnedHandle();
    }
    return fCurrent->GetResourceNames(type);
}

std::unique_ptr<VWordArray> CPseudoResManager::GetResourceIDs(uint32_t type)
{
    if (fCurrent == nullptr) {
        SetPseudoResError(kPseudoErrNoFile);
        return nullptr;
    }
    return fCurrent->GetResourceIDs(type);
}

std::unique_ptr<VLongArray> CPseudoResManager::GetResourceTypes()
{
    if (fCurrent == nullptr) {
        SetPseudoResError(kPseudoErrNoFile);
        return nullptr;
    }
    return fCurrent->GetResourceTypes();
}

// The 0 for a missing resource comes with kPseudoErrNoResource, which tells it from an empty one.
int32_t CPseudoResManager::GetResourceSize(uint32_t type, int16_t id)
{
    CPseudoResFile* file = ChainFileWith(type, id, true);
    if (file == nullptr) {
        SetPseudoResError(kPseudoErrNoResource);
        return 0;
    }
    return file->GetResourceSize(type, id);
}

// The indexes from the search are handed on with the handle. They hold only for this moment, so
// they are used at once and not kept. FindFileOfHandle has already set the error when no file is
// found.
bool CPseudoResManager::ChangedResource(Handle data)
{
    int16_t typeIndex = 0, entryIndex = 0;
    CPseudoResFile* file = FindFileOfHandle(data, &typeIndex, &entryIndex);
    if (file == nullptr)
        return false;
    return file->ChangedResource(data, typeIndex, entryIndex);
}

Handle CPseudoResManager::GetLoadedHandle(uint32_t type, int16_t id)
{
    CPseudoResFile* file = ChainFileWith(type, id, true);
    if (file == nullptr) {
        SetPseudoResError(kPseudoErrNoResource);
        return nullptr;
    }
    return file->GetLoadedHandle(type, id);
}

// Goes backwards through the list of all files, so a file outside the chain is found too. A null
// handle skips the search and fails with the same error as an unknown one.
CPseudoResFile* CPseudoResManager::FindFileOfHandle(Handle data, int16_t* typeIndexOut, int16_t* entryIndexOut)
{
    VPtrArray* all = AllPseudoResFiles();
    if (data != nullptr) {
        for (int32_t i = all->GetCount() - 1; i >= 0; --i) {
            auto* file = static_cast<CPseudoResFile*>(all->PtrAt(i));
            if (file->FindEntryOfHandle(data, typeIndexOut, entryIndexOut))
                return file;
        }
    }
    SetPseudoResError(kPseudoErrNoHandle);
    return nullptr;
}

// A second call changes nothing, so the write counts and the clock offset of a running manager are
// kept.
void CreatePseudoResManager()
{
    if (gPseudoResManager != nullptr)
        return;
    AllPseudoResFiles();
    gPseudoResManager = new CPseudoResManager();
    // Must come after the manager is assigned: SetPseudoResError writes nothing without one, and
    // an error from before would remain.
    SetPseudoResError(kPseudoErrNone);
    gPseudoDataBlockMarker = kPseudoBlockMarker;
    ClearResourceWriteCounter();
    gPseudoServerClockOffset = 0;
    gPseudoKeepAliveInterval = kDefaultKeepAliveTicks;
}

// Files are closed without an update, so whoever wants changes written must call
// PseudoUpdateAllFiles or close the files first.
void DisposePseudoResManager()
{
    if (gPseudoResManager == nullptr)
        return;
    // The head is read afresh each time because the file just closed is destroyed. The loop ends
    // only if closing a file also takes it out of the chain.
    while (CPseudoResFile* file = gPseudoResManager->Head())
        ClosePseudoResFile(file, /*update=*/false);
    // Files the manager still owns go with it, the manager already gone.
    CPseudoResManager* manager = gPseudoResManager;
    gPseudoResManager = nullptr;
    delete manager;
    gPseudoDataBlockMarker = 0;
    ClearResourceWriteCounter();
}

// --- files ---

int16_t PseudoOpenResFile(const TbFSSpec* spec, bool readOnly)
{
    if (spec == nullptr) {
        SetPseudoResError(kTbParamErr);
        return 0;
    }
    auto file = std::make_unique<CPseudoResFile>(*spec, readOnly);
    // The file is still owned by the local pointer here; it goes to a lasting owner only after it
    // has opened, so a failed opening leaves nothing to take back.
    if (!file->Open(/*acceptUnclosed=*/true)) {
        // Kept across the reset, because destroying the file may change the error word, and the
        // caller needs the reason the opening failed.
        int16_t err = PseudoResError;
        file.reset();
        SetPseudoResError(err);
        return 0;
    }
    return AdoptPseudoResFile(std::move(file))->RefNum();
}

// A path that cannot be turned into a file spec gives -1, while a failed opening gives 0 from
// PseudoOpenResFile; callers must treat both as failure.
int16_t PseudoOpenResFileByPath(const char* nativePath, bool readOnly)
{
    TbFSSpec spec;
    OSErr err = TbNativePathToFSSpec(nativePath, &spec);
    if (err != kTbNoErr) {
        SetPseudoResError(err);
        return -1;
    }
    return PseudoOpenResFile(&spec, readOnly);
}

int16_t PseudoCreateResFile(const TbFSSpec* spec, uint32_t creator, uint32_t fileType)
{
    if (spec == nullptr) {
        SetPseudoResError(kTbParamErr);
        return 0;
    }
    auto file = std::make_unique<CPseudoResFile>(*spec, false);
    // The same course as in PseudoOpenResFile: the error is saved before the file is destroyed and
    // put back after, and only a created file is adopted.
    if (!file->Create(creator, fileType)) {
        int16_t err = PseudoResError;
        file.reset();
        SetPseudoResError(err);
        return 0;
    }
    return AdoptPseudoResFile(std::move(file))->RefNum();
}

void PseudoCloseResFile(int16_t refNum, bool update)
{
    CPseudoResFile* file = PseudoFindResFile(refNum);
    if (file == nullptr)
        return;
    ClosePseudoResFile(file, update);
}

CPseudoResFile* AdoptPseudoResFile(std::unique_ptr<CPseudoResFile> file)
{
    // The owner is chosen by whether a manager exists at this moment. A file adopted before the
    // manager was created stays in the unmanaged list afterwards.
    if (gPseudoResManager != nullptr)
        return gPseudoResManager->Adopt(std::move(file));
    CPseudoResFile* raw = file.get();
    if (raw != nullptr)
        UnmanagedFiles().push_back(std::move(file));
    return raw;
}

// Closes while the file still has its owner, then destroys it, so the pointer is dead on return.
// Both owners are tried, since a file may be unmanaged even though a manager now exists. A file
// that neither owns is closed but not deleted.
void ClosePseudoResFile(CPseudoResFile* file, bool update)
{
    if (file == nullptr)
        return;
    file->Close(update);
    if (gPseudoResManager != nullptr && gPseudoResManager->Destroy(file))
        return;
    std::vector<std::unique_ptr<CPseudoResFile>>& unmanaged = UnmanagedFiles();
    for (auto it = unmanaged.begin(); it != unmanaged.end(); ++it) {
        if (it->get() == file) {
            // Moved out before the erase, so the list is already in order when the file's
            // destructor runs at the return.
            std::unique_ptr<CPseudoResFile> owned = std::move(*it);
            unmanaged.erase(it);
            return;
        }
    }
}

void PseudoUpdateResFile(int16_t refNum)
{
    CPseudoResFile* file = PseudoFindResFile(refNum);
    if (file != nullptr)
        file->UpdateFile();
}

// Starts at the head, so files above the current one are included. Files that are not local are
// passed over, and the volumes are flushed once after all the updates.
void PseudoUpdateAllFiles()
{
    if (gPseudoResManager == nullptr)
        return;
    for (CPseudoResFile* f = gPseudoResManager->Head(); f != nullptr; f = f->Next())
        if (f->IsLocal())
            f->UpdateFile();
    FlushFileVolumes();
}

void FlushPseudoResourceCache()
{
    if (gPseudoResManager == nullptr)
        return;
    // Saved and put back at the end, so that a flush between two calls of a client does not change
    // the error that client is about to read.
    const int16_t saved = PseudoResError;
    for (CPseudoResFile* f = gPseudoResManager->Head(); f != nullptr; f = f->Next()) {
        if (CPseudoResFile* cache = f->CacheFile(); cache != nullptr && cache->IsLocal())
            // A cache that cannot be brought up to date stays as it was; the next flush tries again.
            (void)cache->UpdateFile();
    }
    SetPseudoResError(saved);
}

// Finds files outside the chain too. Failure sets kPseudoErrNoFile; success leaves the error word
// as it was.
CPseudoResFile* PseudoFindResFile(int16_t refNum)
{
    VPtrArray* all = AllPseudoResFiles();
    for (int32_t i = all->GetCount() - 1; i >= 0; --i) {
        auto* file = static_cast<CPseudoResFile*>(all->PtrAt(i));
        if (file->RefNum() == refNum)
            return file;
    }
    SetPseudoResError(kPseudoErrNoFile);
    return nullptr;
}

void PseudoUseResFile(int16_t refNum)
{
    CPseudoResFile* file = PseudoFindResFile(refNum);
    if (file == nullptr || gPseudoResManager == nullptr)
        return;
    // The current file must be in the chain, because the searches by type and id start there and
    // follow Next.
    if (gPseudoResManager->IsInChain(file))
        gPseudoResManager->SetCurrentFile(file);
    SetPseudoResError(kPseudoErrNone);
}

int16_t PseudoCurResFile()
{
    CPseudoResFile* file = CurrentOrFail();
    return file != nullptr ? file->RefNum() : 0;
}

// An unknown reference number also gives false, and then kPseudoErrNoFile is set.
bool PseudoIsLocalResFile(int16_t refNum)
{
    CPseudoResFile* file = PseudoFindResFile(refNum);
    return file != nullptr && file->IsLocal();
}

bool PseudoResFileIsHostOrder(int16_t refNum)
{
    CPseudoResFile* file = PseudoFindResFile(refNum);
    return file != nullptr && file->IsHostOrder();
}

bool PseudoResLayerPresent()
{
    return true;
}

// --- resources by type and id ---

Handle PseudoGetResource(uint32_t type, int16_t id, bool includeScrambled)
{
    if (gPseudoResManager == nullptr)
        return nullptr;
    return gPseudoResManager->GetResource(type, id, includeScrambled);
}

// Asks the current file only and does not fall back to older ones, and it always accepts scrambled
// entries.
Handle PseudoGet1Resource(uint32_t type, int16_t id)
{
    CPseudoResFile* file = CurrentOrFail();
    return file != nullptr ? file->GetResource(type, id, /*includeScrambled=*/true) : nullptr;
}

Handle PseudoGetIndResource(uint32_t type, int16_t index)
{
    CPseudoResFile* file = CurrentOrFail();
    return file != nullptr ? file->GetIndResource(type, index) : nullptr;
}

int16_t PseudoCountResources(uint32_t type, bool includeScrambled)
{
    CPseudoResFile* file = CurrentOrFail();
    return file != nullptr ? file->CountResources(type, includeScrambled) : 0;
}

int16_t PseudoUniqueID(uint32_t type)
{
    CPseudoResFile* file = CurrentOrFail();
    return file != nullptr ? file->UniqueID(type) : 0;
}

// Release passes the handle to the manager, which keeps or disposes of it. Without a manager it is
// not released, and the parameter's own destructor disposes of it.
void PseudoAddResource(OwnedHandle data, uint32_t type, int16_t id)
{
    if (gPseudoResManager == nullptr)
        return;
    // The outcome is in PseudoResError.
    (void)gPseudoResManager->AddResource(data.Release(), type, id, /*convertForServer=*/true);
}

void PseudoAddResourceEx(OwnedHandle data, uint32_t type, int16_t id)
{
    if (gPseudoResManager == nullptr)
        return;
    // The outcome is in PseudoResError.
    (void)gPseudoResManager->AddResource(data.Release(), type, id, /*convertForServer=*/false);
}

void PseudoWriteResourceData(const void* data, int32_t size, uint32_t type, int16_t id, int32_t stamp)
{
    if (gPseudoResManager != nullptr)
        gPseudoResManager->WriteResourceData(data, size, type, id, stamp);
}

// Removes from the first file that has the entry. An older file's entry of the same type and id is
// then what later lookups find.
void PseudoRemoveResourceID(uint32_t type, int16_t id, bool includeScrambled)
{
    CPseudoResFile* file = ChainFileWith(type, id, includeScrambled);
    if (file == nullptr) {
        SetPseudoResError(kPseudoErrNoResource);
        return;
    }
    file->RemoveResourceID(type, id, includeScrambled);
}

bool PseudoGetResourceName(uint32_t type, int16_t id, unsigned char* nameOut)
{
    if (gPseudoResManager == nullptr) {
        if (nameOut != nullptr)
            nameOut[0] = 0;
        return false;
    }
    return gPseudoResManager->GetResourceName(type, id, nameOut);
}

void PseudoSetResourceName(uint32_t type, int16_t id, const unsigned char* name)
{
    if (gPseudoResManager != nullptr)
        gPseudoResManager->SetResourceName(type, id, name);
}

int16_t PseudoGetResourceIDByName(uint32_t type, const unsigned char* name)
{
    return gPseudoResManager != nullptr ? gPseudoResManager->GetResourceIDByName(type, name) : 0;
}

OwnedHandle PseudoGetResourceNames(uint32_t type)
{
    return gPseudoResManager != nullptr ? gPseudoResManager->GetResourceNames(type) : OwnedHandle();
}

OwnedHandle PseudoGetResourceIDList(uint32_t type, int16_t* countOut)
{
    // Zeroed first, so every early return leaves a count that agrees with the empty handle.
    if (countOut != nullptr)
        *countOut = 0;
    std::unique_ptr<VWordArray> ids;
    if (gPseudoResManager != nullptr)
        ids = gPseudoResManager->GetResourceIDs(type);
    if (ids == nullptr)
        return OwnedHandle();
    // Read before DetachHandle takes the data away from the array.
    if (countOut != nullptr)
        *countOut = int16_t(ids->GetCount());
    return OwnedHandle(ids->DetachHandle());
}

OwnedHandle PseudoGetResourceTypeList()
{
    std::unique_ptr<VLongArray> types;
    if (gPseudoResManager != nullptr)
        types = gPseudoResManager->GetResourceTypes();
    if (types == nullptr)
        return OwnedHandle();
    return OwnedHandle(types->DetachHandle());
}

int32_t PseudoGetResourceSize(uint32_t type, int16_t id)
{
    return gPseudoResManager != nullptr ? gPseudoResManager->GetResourceSize(type, id) : 0;
}

Handle PseudoGetLoadedHandle(uint32_t type, int16_t id)
{
    return gPseudoResManager != nullptr ? gPseudoResManager->GetLoadedHandle(type, id) : nullptr;
}

int16_t PseudoGetAllOfType(uint32_t type, int16_t count, VHandleArray* handles, VWordArray* ids, VPtrArray* names)
{
    CPseudoResFile* file = CurrentOrFail();
    // A count of zero or less returns before the arrays are touched.
    if (file == nullptr || count <= 0)
        return 0;
    return file->GetAllOfType(type, count, handles, ids, names);
}

bool PseudoVisitResource(uint32_t type, int16_t id, bool includeScrambled, CPseudoResVisitor* visitor)
{
    return gPseudoResManager != nullptr && gPseudoResManager->VisitResource(type, id, includeScrambled, visitor);
}

// --- resources by handle ---

CPseudoResFile* PseudoFindFileOfHandle(Handle data, int16_t* typeIndexOut, int16_t* entryIndexOut)
{
    // Without a manager the index outputs are not written and no error is set.
    if (gPseudoResManager == nullptr)
        return nullptr;
    return gPseudoResManager->FindFileOfHandle(data, typeIndexOut, entryIndexOut);
}

void PseudoWriteResource(Handle data)
{
    if (gPseudoResManager != nullptr)
        gPseudoResManager->ChangedResource(data);
}

void PseudoRemoveResource(Handle data)
{
    CPseudoResFile* file = FileOfHandle(data);
    if (file != nullptr)
        file->RemoveResource(data);
}

// True only if the file is found and also gives the information. Either output may be null; on
// failure those given receive -10000 and '!!!!'.
bool PseudoGetResInfo(Handle data, int16_t* idOut, uint32_t* typeOut)
{
    CPseudoResFile* file = FileOfHandle(data);
    if (file != nullptr && file->GetResInfo(data, idOut, typeOut))
        return true;
    if (idOut != nullptr)
        *idOut = kUnknownID;
    if (typeOut != nullptr)
        *typeOut = kUnknownType;
    return false;
}

void PseudoLockResource(Handle data)
{
    SetState(data, kPseudoStateLock);
}

void PseudoUnlockResource(Handle data)
{
    SetState(data, kPseudoStateUnlock);
}

void PseudoSetResourceFlag(Handle data)
{
    SetState(data, kPseudoStatePurgeable);
}

void PseudoClearResourceFlag(Handle data)
{
    SetState(data, kPseudoStateNotPurgeable);
}

void PseudoDetachResource(Handle data)
{
    SetState(data, kPseudoStateDetach);
}

int32_t PseudoGetStampOfHandle(Handle data)
{
    CPseudoResFile* file = FileOfHandle(data);
    return file != nullptr ? file->GetStampOfHandle(data) : 0;
}

// --- server-backed files ---

void PseudoRefreshResource(Handle data)
{
    CPseudoResFile* file = FileOfHandle(data);
    if (file != nullptr)
        file->RefreshResource(data);
}

// Tries until the resource is no longer reported as locked by another. Any other failure ends the
// wait as well, so returning does not mean the fetch worked. There is no limit on the tries, and
// the caller must be a process that may yield.
void PseudoFetchResourceWait(Handle data)
{
    // Type and id are read once, before the first wait; only the file is looked up again in each
    // round.
    int16_t id = 0;
    uint32_t type = 0;
    if (!PseudoGetResInfo(data, &id, &type))
        return;
    for (;;) {
        // The file is looked up again each time: it may close while we wait.
        CPseudoResFile* file = FileOfHandle(data);
        if (file == nullptr)
            return;
        // Reset in each round, so a lock seen in the last try cannot keep the loop going by
        // itself.
        bool locked = false;
        file->FetchResourceLocked(type, id, &locked, /*includeScrambled=*/true);
        if (!locked)
            return;
        SchedulerDelayCurrentProcess(kFetchRetryTicks);
        SchedulerYieldNow();
    }
}

void PseudoReleaseOnServer(Handle data)
{
    int16_t id = 0;
    uint32_t type = 0;
    if (PseudoGetResInfo(data, &id, &type))
        PseudoReleaseOnServerID(type, id);
}

// Asks the whole chain from the head, not from the current file, and stops at the first file that
// reports a release.
void PseudoReleaseOnServerID(uint32_t type, int16_t id)
{
    if (gPseudoResManager == nullptr)
        return;
    for (CPseudoResFile* f = gPseudoResManager->Head(); f != nullptr; f = f->Next())
        if (f->ReleaseOnServer(type, id))
            return;
}

Handle PseudoFetchResource(uint32_t type, int16_t id, bool* lockedByAnother, bool includeScrambled)
{
    // Cleared before the search, so a resource that is missing is not taken for one that is
    // locked.
    if (lockedByAnother != nullptr)
        *lockedByAnother = false;
    CPseudoResFile* file = ChainFileWith(type, id, includeScrambled);
    if (file == nullptr) {
        SetPseudoResError(kPseudoErrNoResource);
        return nullptr;
    }
    return file->FetchResourceLocked(type, id, lockedByAnother, includeScrambled);
}

// A missing resource gives 0 without an error being set here.
int16_t PseudoWhoLocked(uint32_t type, int16_t id)
{
    CPseudoResFile* file = ChainFileWith(type, id, true);
    return file != nullptr ? file->WhoLocked(type, id) : 0;
}

// --- memory ---

int32_t PseudoPurgeMemory(int32_t bytesWanted)
{
    if (gPseudoDataBlockMarker == 0 || bytesWanted <= 0)
        return 0;
    // Aims at four times the request. It is computed in 64 bits and then limited: 1000 gives 4000,
    // while 600000000 would give 2400000000 and becomes 2147483647.
    int64_t goal = int64_t(bytesWanted) * 4;
    if (goal > INT32_MAX)
        goal = INT32_MAX;
    int32_t freed = 0;
    VPtrArray* all = AllPseudoResFiles();
    // Each limit is tried on every file, newest first, before the next larger one is used, and the
    // work stops as soon as the goal is met.
    for (int32_t limit : {1, 2, 32000}) {
        if (freed >= goal)
            break;
        for (int32_t i = all->GetCount() - 1; i >= 0 && freed < goal; --i) {
            auto* file = static_cast<CPseudoResFile*>(all->PtrAt(i));
            // Each file is asked only for what is still missing: with a goal of 4000 and 1500
            // freed, the next one is asked for 2500.
            freed += file->PurgeLoadedData(limit, int32_t(goal) - freed);
        }
    }
    // May be more or less than bytesWanted, so the caller has to compare.
    return freed;
}

// --- write counter ---

void CountResourceWrite(uint32_t type, int16_t id)
{
    // Points at the link to follow, not at the node, so an empty tree and a missing child are
    // handled alike: the new node goes where the search ended. If there is no memory for it, the
    // link stays null, the tree stays whole and this write is not counted.
    WriteNode** link = &sWriteRoot;
    while (*link != nullptr) {
        int order = Compare(type, id, *link);
        if (order == 0) {
            // Stays at 32767 rather than wrapping to a negative count.
            if ((*link)->count < INT16_MAX)
                ++(*link)->count;
            return;
        }
        link = order < 0 ? &(*link)->left : &(*link)->right;
    }
    *link = new (std::nothrow) WriteNode{nullptr, nullptr, type, id, 1};
}

// 0 means that no write has been counted since the last clearing.
int16_t GetResourceWriteCount(uint32_t type, int16_t id)
{
    const WriteNode* node = sWriteRoot;
    while (node != nullptr) {
        int order = Compare(type, id, node);
        if (order == 0)
            return node->count;
        node = order < 0 ? node->left : node->right;
    }
    return 0;
}

// Run when the manager is created and when it is disposed of, so counts do not carry over. The
// root is set to null because its nodes are gone, and the next write starts a new tree.
void ClearResourceWriteCounter()
{
    FreeNodes(sWriteRoot);
    sWriteRoot = nullptr;
}
