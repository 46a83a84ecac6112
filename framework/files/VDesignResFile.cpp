// The design resource file: every operation fills a resource parameter block
// with the structure's file number and its arguments and hands it to the
// host, which performs one operation of the pseudo resource layer and puts
// that layer's error in the block. Handles fetched for this file's callers
// are remembered until their release, which also releases them on the
// server, once.
#include "framework/files/VDesignResFile.h"

#include "framework/core/HostParamBlock.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VArrayWord.h"
#include "framework/core/VStr.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <unordered_set>

// Holds the handles that GetResource fetched for callers who asked whether the resource was
// loaded. A set keeps one entry per handle however often it is fetched, which is what limits the
// server release to one. Entries leave on release, on removal by handle and on detaching.
struct DesignFetchedHandles {
    std::unordered_set<Handle> handles;
};

namespace {

NullDesignResWorkers sNullWorkers;
// Points at the null workers until a delegate is set, so RunWorker can call through it without a
// test.
DesignResWorkers* sWorkers = &sNullWorkers;
// Listed with the program's delegate slots: unset while the null ones hold it.
const bool kWorkersSlotListed = (RegisterDelegateSlot("DesignResWorkers",
    [](const void*) { return sWorkers != &sNullWorkers; }, nullptr), true);

// Names handed to the host as Pascal strings of at most 79 characters.
constexpr uint8_t kHostNameMax = 79;

// The error is cleared before the call, so a code found afterwards comes from this operation.
// Without a host entry point the block gets the unknown-selector error, and callers handle it like
// any other failure.
void CallHost(int16_t selector, HostParamBlock& block)
{
    block.error = 0;
    if (gHostEntryPoint == nullptr) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    gHostEntryPoint(selector, &block);
}

// The counterpart of CallHost for operations done by the delegate: same block, same error
// convention, but chosen by worker and with an extra flag.
void RunWorker(DesignResWorker worker, HostParamBlock& block, bool flag)
{
    block.error = 0;
    sWorkers->RunWorker(worker, &block, flag);
}

Handle HandleOf(const HostParamBlock& block)
{
    return static_cast<Handle>(block.pointer);
}

// Only the length byte is cut down: a 100-character name keeps its bytes in the block but counts
// as its first 79.
void PutName(HostParamBlock& block, const VString* name, uint8_t max)
{
    ResourceNameToPString(name, block.name);
    if (block.name[0] > max)
        block.name[0] = max;
}

// The number of whole fixed-size items in the handle.
int32_t ItemCount(Handle list, int32_t itemSize)
{
    // Division drops an incomplete last item: 7 bytes of 2-byte items give 3. A null or empty
    // handle gives 0, so the loops over lists need no test of their own.
    int32_t size = list != nullptr ? TbGetHandleSize(list) : 0;
    return size > 0 ? size / itemSize : 0;
}

} // namespace

// With no delegate set, each worker operation fails with this code, and the methods below return
// their "not found" or "failed" value.
void NullDesignResWorkers::RunWorker(DesignResWorker, HostParamBlock* block, bool)
{
    block->error = kHostErrUnknownSelector;
}

// Only the address is kept, so the delegate must live until it is replaced or reset.
void SetDesignResWorkers(DesignResWorkers& workers)
{
    sWorkers = &workers;
}

void ResetDesignResWorkers()
{
    sWorkers = &sNullWorkers;
}

// --- construction ---

VDesignResFile::VDesignResFile()
    : fFetched(std::make_unique<DesignFetchedHandles>())
{
    // Asks the host for the structure's file number. On an error or a 0 answer fFileNumber keeps
    // its initial value.
    HostParamBlock block{};
    block.table = -1;
    CallHost(kHostResStructureFile, block);
    // The pseudo resource layer never numbers a file 0.
    if (block.error == 0 && block.table != 0)
        fFileNumber = block.table;
}

VDesignResFile::~VDesignResFile() = default;

// The fields other than the file number start at zero, so an operation sets just those it uses,
// and a non-null pointer found after a call that did not set one was put there by that call.
HostParamBlock VDesignResFile::NewBlock() const
{
    HostParamBlock block{};
    block.table = fFileNumber;
    return block;
}

// The erase both tests and forgets the handle: it answers 0 for one that was not remembered, so a
// second release of the same handle sends nothing to the server.
void VDesignResFile::ReleaseIfFetched(Handle resource)
{
    if (resource == nullptr || fFetched->handles.erase(resource) == 0)
        return;
    HostParamBlock block = NewBlock();
    block.pointer = resource;
    CallHost(kHostResReleaseOnServer, block);
}

// --- adding and removing ---

int16_t VDesignResFile::AddResource(uint32_t type, int16_t id, const VString* name, const void* data,
    uint32_t size)
{
    // Handle sizes are signed 32-bit, so a larger size is refused before the cast below could turn
    // it negative.
    if (!IsOpen() || size > uint32_t(INT32_MAX))
        return -1;
    Handle h = TbNewHandle(int32_t(size));
    if (h == nullptr)
        return -1;
    // With null data the resource still gets size bytes, but their content is not set here.
    if (data != nullptr && size > 0)
        std::memcpy(*h, data, size);
    HostParamBlock block = NewBlock();
    block.pointer = h;
    block.param1 = int32_t(type);
    block.param2 = id;
    // An id of -1 is passed on as a switch, and the ID is read back from param2 after the add. The
    // caller therefore has to use the returned ID, not the one it gave; -1 as a result means
    // failure.
    block.switch1 = id == -1 ? 1 : 0;
    PutName(block, name, kHostNameMax);
    CallHost(kHostResAdd, block);
    if (block.error != 0) {
        // A handle the file took (the add went through, the naming did
        // not) is the file's now and must not be disposed here.
        HostParamBlock info = NewBlock();
        info.pointer = h;
        // Info on the handle succeeds only if the file knows it as a resource, so an error here
        // means the handle is still ours to dispose.
        RunWorker(DesignResWorker::kInfo, info, true);
        if (info.error != 0)
            TbDisposeHandle(h);
        return -1;
    }
    return int16_t(block.param2);
}

// The block decides what is removed: a handle in pointer, a type with an ID, or a type with a name
// and ID 0.
bool VDesignResFile::RemoveWith(HostParamBlock& block)
{
    RunWorker(DesignResWorker::kRemove, block, true);
    return block.error == 0;
}

bool VDesignResFile::RemoveResourceHandle(Handle resource)
{
    if (!IsOpen() || resource == nullptr)
        return false;
    // Done before the removal, while the handle can still be compared with the cached list.
    ForgetCachedListIf(resource);
    // The handle goes with its resource: it must not stay in the list.
    fFetched->handles.erase(resource);
    HostParamBlock block = NewBlock();
    block.pointer = resource;
    return RemoveWith(block);
}

bool VDesignResFile::RemoveResource(uint32_t type, int16_t id)
{
    if (!IsOpen())
        return false;
    // No handle is at hand to compare, so the cached list is dropped whatever it holds. The
    // removals by name and by type do the same.
    ForgetCachedList();
    HostParamBlock block = NewBlock();
    block.param1 = int32_t(type);
    block.param2 = id;
    return RemoveWith(block);
}

bool VDesignResFile::RemoveNamedResource(uint32_t type, const VString* name)
{
    if (!IsOpen())
        return false;
    ForgetCachedList();
    HostParamBlock block = NewBlock();
    block.param1 = int32_t(type);
    block.param2 = 0;
    PutName(block, name, kHostNameMax);
    // An empty name is refused because the block would then read as a removal of the resource with
    // ID 0.
    if (block.name[0] == 0)
        return false;
    return RemoveWith(block);
}

bool VDesignResFile::RemoveAllOfType(uint32_t type)
{
    if (!IsOpen())
        return false;
    ForgetCachedList();
    HostParamBlock block = NewBlock();
    block.param1 = int32_t(type);
    // The IDs are collected before anything is removed, so the removals cannot disturb the
    // enumeration.
    RunWorker(DesignResWorker::kIdList, block, true);
    if (block.error != 0) {
        // A failed worker may still have left a list in the block, and it is ours to dispose.
        if (block.pointer != nullptr)
            TbDisposeHandle(HandleOf(block));
        return false;
    }
    Handle list = HandleOf(block);
    bool all = true;
    int32_t count = ItemCount(list, 2);
    // Stops at the first failure; resources removed before it stay removed. A type without
    // resources gives no passes and the result true.
    for (int32_t i = 0; i < count && all; ++i) {
        int16_t id;
        std::memcpy(&id, *list + i * 2, 2);
        HostParamBlock remove = NewBlock();
        remove.param1 = int32_t(type);
        remove.param2 = id;
        all = RemoveWith(remove);
    }
    if (list != nullptr)
        TbDisposeHandle(list);
    return all;
}

// --- lookups ---

Handle VDesignResFile::GetResource(uint32_t type, int16_t id, bool* wasLoaded)
{
    // Cleared first, so each early return leaves a defined answer.
    if (wasLoaded != nullptr)
        *wasLoaded = false;
    if (!IsOpen())
        return nullptr;
    HostParamBlock block = NewBlock();
    block.param1 = int32_t(type);
    block.param2 = id;
    RunWorker(DesignResWorker::kGet, block, wasLoaded != nullptr);
    if (block.error != 0 || block.pointer == nullptr)
        return nullptr;
    // A non-zero field means the resource was loaded before this call. Only a handle that was not
    // is remembered for the later server release. A caller passing null for wasLoaded gets the
    // handle without it being remembered.
    if (wasLoaded != nullptr) {
        *wasLoaded = block.field != 0;
        if (!*wasLoaded)
            fFetched->handles.insert(HandleOf(block));
    }
    return HandleOf(block);
}

int16_t VDesignResFile::GetResourceID(Handle resource)
{
    if (!IsOpen() || resource == nullptr)
        return -1;
    HostParamBlock block = NewBlock();
    block.pointer = resource;
    RunWorker(DesignResWorker::kInfo, block, true);
    return block.error == 0 ? int16_t(block.param2) : int16_t(-1);
}

int16_t VDesignResFile::GetIndResourceID(uint32_t type, int16_t index)
{
    if (!IsOpen())
        return 0;
    HostParamBlock block = NewBlock();
    block.param1 = int32_t(type);
    block.param2 = index;
    RunWorker(DesignResWorker::kIndexed, block, true);
    // The index gives only a handle, so a second query turns it into the ID. Failure of either
    // gives 0 here, where the lookups by handle and by name give -1.
    if (block.error != 0 || block.pointer == nullptr)
        return 0;
    HostParamBlock info = NewBlock();
    info.pointer = block.pointer;
    RunWorker(DesignResWorker::kInfo, info, true);
    return info.error == 0 ? int16_t(info.param2) : int16_t(0);
}

int16_t VDesignResFile::GetIDByPName(uint32_t type, const unsigned char* name)
{
    if (!IsOpen() || name == nullptr || name[0] == 0)
        return -1;
    HostParamBlock block = NewBlock();
    block.param1 = int32_t(type);
    block.param2 = 0;
    // The extra byte is the length byte: a 3-character name copies 4 bytes.
    std::memcpy(block.name, name, size_t(name[0]) + 1);
    RunWorker(DesignResWorker::kInfo, block, true);
    // The pseudo resource layer answers 0 for a name it does not know.
    if (block.error != 0 || block.param2 == 0)
        return -1;
    return int16_t(block.param2);
}

int16_t VDesignResFile::GetIDByName(uint32_t type, const VString* name)
{
    unsigned char text[256];
    ResourceNameToPString(name, text);
    // Cut to the same 79 characters as in PutName, so a resource added under a longer name is
    // still found by that full name.
    if (text[0] > kHostNameMax)
        text[0] = kHostNameMax;
    return GetIDByPName(type, text);
}

VArrayLong* VDesignResFile::GetTypes()
{
    if (!IsOpen())
        return nullptr;
    HostParamBlock block = NewBlock();
    CallHost(kHostResTypes, block);
    Handle list = HandleOf(block);
    int32_t count = block.error == 0 ? ItemCount(list, 4) : 0;
    VArrayLong* types = nullptr;
    // No types, like an error, gives null and not an empty array, so callers must test the result.
    if (count > 0) {
        types = new VArrayLong(0);
        for (int32_t i = 0; i < count; ++i) {
            int32_t type;
            std::memcpy(&type, *list + i * 4, 4);
            types->AppendLong(type, /*synchronized=*/false);
        }
    }
    if (list != nullptr)
        TbDisposeHandle(list);
    return types;
}

int16_t VDesignResFile::UniqueID(uint32_t type)
{
    if (!IsOpen())
        return 0;
    HostParamBlock block = NewBlock();
    block.param1 = int32_t(type);
    CallHost(kHostResUniqueID, block);
    return block.error == 0 ? int16_t(block.param2) : int16_t(0);
}

VArrayString* VDesignResFile::GetResourceNames(uint32_t type)
{
    if (!IsOpen())
        return nullptr;
    HostParamBlock block = NewBlock();
    block.param1 = int32_t(type);
    RunWorker(DesignResWorker::kNames, block, true);
    Handle list = HandleOf(block);
    VArrayString* names = nullptr;
    // Unlike the type and ID lists, an empty name list gives an empty array; null is left for an
    // error or a missing list.
    if (block.error == 0 && list != nullptr) {
        names = new VArrayString(0);
        int32_t count = ItemCount(list, kPseudoNameSize);
        for (int32_t i = 0; i < count; ++i) {
            unsigned char name[kPseudoNameSize];
            std::memcpy(name, *list + i * kPseudoNameSize, kPseudoNameSize);
            // A length byte larger than the record would make the conversion below read past the
            // local buffer.
            if (name[0] > kPseudoNameSize - 1)
                name[0] = kPseudoNameSize - 1;
            auto* text = new VStr<63>();
            text->FromMacPString(name);
            names->AppendStringElement(text, /*synchronized=*/false);
        }
    }
    if (list != nullptr)
        TbDisposeHandle(list);
    return names;
}

VArrayWord* VDesignResFile::GetResourceIDs(uint32_t type)
{
    if (!IsOpen())
        return nullptr;
    HostParamBlock block = NewBlock();
    block.param1 = int32_t(type);
    RunWorker(DesignResWorker::kIdList, block, true);
    Handle list = HandleOf(block);
    int32_t count = block.error == 0 ? ItemCount(list, 2) : 0;
    VArrayWord* ids = nullptr;
    // Null stands for both an error and a type without resources, as in GetTypes.
    if (count > 0) {
        ids = new VArrayWord(0);
        for (int32_t i = 0; i < count; ++i) {
            int16_t id;
            std::memcpy(&id, *list + i * 2, 2);
            ids->AppendWord(id, /*synchronized=*/false);
        }
    }
    if (list != nullptr)
        TbDisposeHandle(list);
    return ids;
}

// --- resource handles ---

void VDesignResFile::ReleaseResourceByID(uint32_t type, int16_t id)
{
    if (!IsOpen())
        return;
    // The remembered set is keyed by handle, so the type and ID must first be looked up. With
    // nothing remembered there can be no server release to do, and the lookup is saved.
    if (!fFetched->handles.empty()) {
        HostParamBlock get = NewBlock();
        get.param1 = int32_t(type);
        get.param2 = id;
        RunWorker(DesignResWorker::kGet, get, false);
        if (get.error == 0)
            ReleaseIfFetched(HandleOf(get));
    }
    HostParamBlock block = NewBlock();
    block.param1 = int32_t(type);
    block.param2 = id;
    CallHost(kHostResRelease, block);
    // The pointer was null before the call, so a handle here is the one the host released. It is
    // only compared with the cached list.
    if (block.pointer != nullptr)
        ForgetCachedListIf(HandleOf(block));
}

void VDesignResFile::ReleaseResource(Handle resource)
{
    if (!IsOpen() || resource == nullptr)
        return;
    // The server is told first, while the handle is still valid; the local release comes last.
    ReleaseIfFetched(resource);
    ForgetCachedListIf(resource);
    HostParamBlock block = NewBlock();
    block.pointer = resource;
    CallHost(kHostResRelease, block);
}

int16_t VDesignResFile::Update()
{
    if (!IsOpen())
        return kResFileErrNotOpen;
    HostParamBlock block = NewBlock();
    CallHost(kHostResUpdate, block);
    return block.error;
}

Handle VDesignResFile::GetIndResource(uint32_t type, int16_t index, bool* wasLoaded)
{
    if (wasLoaded != nullptr)
        *wasLoaded = false;
    if (!IsOpen())
        return nullptr;
    HostParamBlock block = NewBlock();
    block.param1 = int32_t(type);
    block.param2 = index;
    RunWorker(DesignResWorker::kIndexed, block, true);
    if (block.error != 0)
        return nullptr;
    // Success always answers true and the handle is not remembered, in contrast to GetResource, so
    // releasing it later sends no server release on its account.
    if (wasLoaded != nullptr)
        *wasLoaded = true;
    return HandleOf(block);
}

void VDesignResFile::GetResourceNameByID(VString* out, uint32_t type, int16_t id)
{
    if (out == nullptr)
        return;
    // Emptied before any test, so a failed lookup leaves an empty name and not the caller's old
    // text.
    out->Clear();
    if (!IsOpen())
        return;
    HostParamBlock block = NewBlock();
    block.param1 = int32_t(type);
    block.param2 = id;
    RunWorker(DesignResWorker::kInfo, block, true);
    if (block.error == 0)
        out->FromMacPString(block.name);
}

void VDesignResFile::GetResourceNameOfHandle(VString* out, Handle resource)
{
    if (out == nullptr)
        return;
    out->Clear();
    if (!IsOpen() || resource == nullptr)
        return;
    HostParamBlock block = NewBlock();
    block.pointer = resource;
    RunWorker(DesignResWorker::kInfo, block, true);
    if (block.error == 0)
        out->FromMacPString(block.name);
}

bool VDesignResFile::IsOpen() const
{
    return fFileNumber != -1;
}

int16_t VDesignResFile::CountResources(uint32_t type)
{
    if (!IsOpen())
        return 0;
    HostParamBlock block = NewBlock();
    block.param1 = int32_t(type);
    RunWorker(DesignResWorker::kCount, block, true);
    if (block.error != 0 || block.param3 < 0)
        return 0;
    // The count is 32 bits wide but the result 16, so 40000 resources are reported as 32767 and do
    // not wrap to a negative number.
    return block.param3 > INT16_MAX ? INT16_MAX : int16_t(block.param3);
}

void* VDesignResFile::LockResource(Handle resource)
{
    if (!IsOpen() || resource == nullptr)
        return nullptr;
    HostParamBlock block = NewBlock();
    block.pointer = resource;
    block.switch1 = 1;
    CallHost(kHostResLock, block);
    // The pointer is good only while the resource stays locked. UnlockResource uses the same host
    // operation with switch1 at 0.
    return block.error == 0 ? *resource : nullptr;
}

void VDesignResFile::UnlockResource(Handle resource)
{
    if (!IsOpen() || resource == nullptr)
        return;
    HostParamBlock block = NewBlock();
    block.pointer = resource;
    block.switch1 = 0;
    CallHost(kHostResLock, block);
}

uint32_t VDesignResFile::GetResourceSize(Handle resource)
{
    if (!IsOpen() || resource == nullptr)
        return 0;
    int32_t size = TbGetHandleSize(resource);
    return size > 0 ? uint32_t(size) : 0;
}

bool VDesignResFile::SetResourceSize(Handle resource, uint32_t size)
{
    if (!IsOpen() || resource == nullptr || size > uint32_t(INT32_MAX))
        return false;
    // A locked block cannot be moved to grow, so it is unlocked for the resize and its earlier
    // state, locked or not, is put back afterwards.
    int8_t state = TbGetHandleState(resource);
    TbUnlockHandle(resource);
    TbSetHandleSize(resource, int32_t(size));
    TbLockHandle(resource);
    TbSetHandleState(resource, state);
    // Success is judged by the size actually reached, not by an error code.
    return TbGetHandleSize(resource) >= int32_t(size);
}

Handle VDesignResFile::DetachResource(Handle resource)
{
    if (!IsOpen() || resource == nullptr)
        return nullptr;
    HostParamBlock block = NewBlock();
    block.pointer = resource;
    CallHost(kHostResDetach, block);
    // On failure the remembered set and the cached list stay as they were, since the handle still
    // belongs to the file.
    if (block.error != 0)
        return nullptr;
    // The caller owns the handle now: this file forgets it.
    ForgetCachedListIf(resource);
    // Erased without the server release that ReleaseIfFetched would send.
    fFetched->handles.erase(resource);
    return resource;
}

void VDesignResFile::WriteResource(Handle resource)
{
    if (!IsOpen() || resource == nullptr)
        return;
    HostParamBlock block = NewBlock();
    block.pointer = resource;
    // The host's error is not passed on to the caller; the file itself is updated by the separate
    // Update.
    CallHost(kHostResWrite, block);
}

uint32_t VDesignResFile::GetResourceSizeByID(uint32_t type, int16_t id)
{
    if (!IsOpen())
        return 0;
    HostParamBlock block = NewBlock();
    block.param1 = int32_t(type);
    block.param2 = id;
    RunWorker(DesignResWorker::kInfo, block, true);
    // The size comes from the info worker, so this method needs no handle from the caller. A
    // result of 0 means either an empty resource or a failed query.
    if (block.error != 0 || block.param3 < 0)
        return 0;
    return uint32_t(block.param3);
}

void VDesignResFile::SetResourceName(uint32_t type, int16_t id, const VString* name)
{
    if (!IsOpen())
        return;
    HostParamBlock block = NewBlock();
    block.param1 = int32_t(type);
    block.param2 = id;
    PutName(block, name, kHostNameMax);
    RunWorker(DesignResWorker::kSetName, block, true);
}

bool VDesignResFile::ResourceExists(uint32_t type, int16_t id)
{
    // Null for wasLoaded keeps the handle out of the remembered set, so this test leaves no server
    // release pending.
    Handle h = GetResource(type, id, nullptr);
    if (h == nullptr)
        return false;
    // Released as a plain resource: a caller that fetched it keeps it held
    // on the server.
    HostParamBlock block = NewBlock();
    block.pointer = h;
    CallHost(kHostResRelease, block);
    return true;
}

void VDesignResFile::BeginUse()
{
    if (!IsOpen())
        return;
    HostParamBlock block = NewBlock();
    CallHost(kHostResUseFile, block);
    // After the call the block's table holds the file that was current before. A failure pushes -1
    // so that the matching EndUse still has an entry to pop and does not take that of an outer
    // BeginUse.
    fUseStack.Push(block.error == 0 ? block.table : -1);
}

void VDesignResFile::EndUse()
{
    if (fUseStack.IsEmpty())
        return;
    // Uses nest: if BeginUse pushed 3 and an inner one 5, the first EndUse goes back to 5 and the
    // second to 3.
    int16_t previous = fUseStack.Pop();
    if (previous == -1)
        return;
    HostParamBlock block = NewBlock();
    // Replaces this file's own number from NewBlock, so the operation that BeginUse used now
    // switches back to the earlier file.
    block.table = previous;
    CallHost(kHostResUseFile, block);
}

int16_t VDesignResFile::GetCharSet() const
{
    return kCharSetMacRoman;
}
