// Resource operations of the host entry point.
#include "plugins/HostResourceCalls.h"

#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ResourceHelpers.h"
#include "framework/files/ServerResourceCache.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr int32_t kResourceNameMax = 255;

// Runs the operation with file `table` current, the layer's error into the
// block, and the file that was current made current again.
template <typename Operation>
void InFile(HostParamBlock& block, Operation operation)
{
    if (PseudoFindResFile(block.table) == nullptr) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    const int16_t saved = PseudoCurResFile();
    PseudoUseResFile(block.table);
    (void)SetPseudoResError(kPseudoErrNone);   // answers only whether the code is 0
    operation();
    block.error = PseudoResError;
    PseudoUseResFile(saved);
}

// The handle in `pointer` when it is a live handle of this program; else
// null, with -1 in the block (a null `pointer` is no error).
Handle HandleOf(HostParamBlock& block)
{
    auto handle = static_cast<Handle>(block.pointer);
    if (handle != nullptr && !TbIsLiveHandle(handle)) {
        block.error = kHostErrUnknownSelector;
        return nullptr;
    }
    return handle;
}

// The id named by `param2`, or by `name` when `param2` is 0.
int16_t IdOf(const HostParamBlock& block)
{
    if (block.param2 != 0)
        return int16_t(block.param2);
    return PseudoGetResourceIDByName(uint32_t(block.param1), block.name);
}

bool IsResource(Handle handle)
{
    int16_t id = 0;
    uint32_t type = 0;
    return PseudoGetResInfo(handle, &id, &type);
}

} // namespace

void HostAddResourceCall(HostParamBlock& block)
{
    Handle data = HandleOf(block);
    if (block.error != 0)
        return;
    if (data == nullptr || IsResource(data)) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    InFile(block, [&] {
        const auto type = uint32_t(block.param1);
        if (block.switch1 != 0)
            block.param2 = PseudoUniqueID(type);
        const auto id = int16_t(block.param2);
        PseudoAddResource(OwnedHandle(data), type, id);   // the file's from here on
        block.pointer = nullptr;
        if (PseudoResError == kPseudoErrNone && block.name[0] != 0)
            PseudoSetResourceName(type, id, block.name);
    });
}

void HostRemoveResourceCall(HostParamBlock& block)
{
    Handle data = HandleOf(block);
    if (block.error != 0)
        return;
    InFile(block, [&] {
        if (data != nullptr)
            PseudoRemoveResource(data);
        else
            PseudoRemoveResourceID(uint32_t(block.param1), IdOf(block), /*includeScrambled=*/false);
    });
}

void HostGetResourceCall(HostParamBlock& block)
{
    InFile(block, [&] {
        const auto type = uint32_t(block.param1);
        const auto id = int16_t(block.param2);
        const bool wasLoaded = PseudoGetLoadedHandle(type, id) != nullptr;
        block.pointer = PseudoGetResource(type, id, /*includeScrambled=*/false);
        block.switch1 = block.switch1 != 0 && block.pointer != nullptr && !wasLoaded ? 1 : 0;
    });
}

void HostGetIndexedResourceCall(HostParamBlock& block)
{
    InFile(block, [&] { block.pointer = PseudoGetIndResource(uint32_t(block.param1), int16_t(block.param2)); });
}

void HostResourceInfoCall(HostParamBlock& block)
{
    Handle data = HandleOf(block);
    if (block.error != 0)
        return;
    InFile(block, [&] {
        uint32_t type = uint32_t(block.param1);
        int16_t id = 0;
        if (data != nullptr) {
            if (!PseudoGetResInfo(data, &id, &type)) {
                (void)SetPseudoResError(kPseudoErrNoHandle);   // answers only whether the code is 0
                return;
            }
            block.param1 = int32_t(type);
        } else {
            id = IdOf(block);
        }
        block.param2 = id;
        unsigned char name[kResourceNameMax + 1] = { 0 };
        if (!PseudoGetResourceName(type, id, name))
            name[0] = 0;
        std::memcpy(block.name, name, size_t(name[0]) + 1);
        block.param3 = PseudoGetResourceSize(type, id);
    });
}

void HostSetResourceNameCall(HostParamBlock& block)
{
    Handle data = HandleOf(block);
    if (block.error != 0)
        return;
    InFile(block, [&] {
        uint32_t type = uint32_t(block.param1);
        int16_t id = int16_t(block.param2);
        if (data != nullptr && !PseudoGetResInfo(data, &id, &type)) {
            (void)SetPseudoResError(kPseudoErrNoHandle);   // answers only whether the code is 0
            return;
        }
        PseudoSetResourceName(type, id, block.name);
    });
}

void HostIndexedResourceTypeCall(HostParamBlock& block)
{
    InFile(block, [&] {
        OwnedHandle types = PseudoGetResourceTypeList();
        const int32_t count = types.Get() != nullptr ? TbGetHandleSize(types.Get()) / int32_t(sizeof(uint32_t)) : 0;
        if (block.param3 < 1 || block.param3 > count) {
            block.param1 = 0;
            (void)SetPseudoResError(kPseudoErrNoResource);   // answers only whether the code is 0
            return;
        }
        uint32_t type = 0;
        std::memcpy(&type, *types.Get() + (block.param3 - 1) * int32_t(sizeof type), sizeof type);
        block.param1 = int32_t(type);
    });
}

void HostResourceIdListCall(HostParamBlock& block)
{
    InFile(block, [&] {
        int16_t count = 0;
        block.pointer = PseudoGetResourceIDList(uint32_t(block.param1), &count).Release();
        block.param3 = count;
    });
}

void HostResourceTypeListCall(HostParamBlock& block)
{
    InFile(block, [&] { block.pointer = PseudoGetResourceTypeList().Release(); });
}

void HostUniqueResourceIdCall(HostParamBlock& block)
{
    InFile(block, [&] { block.param2 = PseudoUniqueID(uint32_t(block.param1)); });
}

void HostUpdateResourceFileCall(HostParamBlock& block)
{
    InFile(block, [&] { PseudoUpdateResFile(block.table); });
}

namespace {

// Runs the operation on the resource `pointer` inside file `table`; a
// handle that is no resource answers the layer's missing-handle error.
template <typename Operation>
void OnResource(HostParamBlock& block, Operation operation)
{
    Handle data = HandleOf(block);
    if (block.error != 0)
        return;
    InFile(block, [&] {
        if (data == nullptr || !IsResource(data)) {
            (void)SetPseudoResError(kPseudoErrNoHandle);   // answers only whether the code is 0
            return;
        }
        operation(data);
    });
}

} // namespace

void HostDetachResourceCall(HostParamBlock& block)
{
    OnResource(block, [](Handle data) { PseudoDetachResource(data); });
}

void HostLockResourceCall(HostParamBlock& block)
{
    const bool lock = block.switch1 != 0;
    OnResource(block, [lock](Handle data) {
        if (lock)
            PseudoLockResource(data);
        else
            PseudoUnlockResource(data);
    });
}

void HostReleaseResourceOnServerCall(HostParamBlock& block)
{
    Handle data = HandleOf(block);
    if (block.error != 0)
        return;
    InFile(block, [&] {
        if (data != nullptr)
            PseudoReleaseOnServer(data);
        else
            PseudoReleaseOnServerID(uint32_t(block.param1), int16_t(block.param2));
    });
}

void HostCloseResourceFileCall(HostParamBlock& block)
{
    const CPseudoResFile* structure = PseudoStructureFile();
    if (PseudoFindResFile(block.table) == nullptr || (structure != nullptr && structure->RefNum() == block.table)) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    (void)SetPseudoResError(kPseudoErrNone);   // answers only whether the code is 0
    const int16_t current = PseudoCurResFile();
    PseudoCloseResFile(block.table, /*update=*/true);
    block.error = PseudoResError;
    // The file that was current stays so unless it is the one closed.
    if (current != block.table && PseudoFindResFile(current) != nullptr)
        PseudoUseResFile(current);
}

namespace {

constexpr uint32_t kResourceOnlyKind = FourCC("PRez");
constexpr const char* kCompanionExtension = ".RSR";

// The zero-terminated path in the handle `pointer`; false when `pointer` is
// no live handle of this program or holds no terminator within its size.
bool PathOf(const HostParamBlock& block, std::string& path)
{
    auto handle = static_cast<Handle>(block.pointer);
    if (handle == nullptr || !TbIsLiveHandle(handle) || *handle == nullptr)
        return false;
    const int32_t size = TbGetHandleSize(handle);
    const void* end = size > 0 ? std::memchr(*handle, 0, size_t(size)) : nullptr;
    if (end == nullptr)
        return false;
    path.assign(reinterpret_cast<const char*>(*handle), static_cast<const char*>(end));
    return !path.empty();
}

// The companion's path: the name's extension (a '.' among its last four
// characters, after the last '/') replaced by the companion extension.
std::string CompanionPathOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot + 4 >= path.size()
        && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? path.substr(0, dot) : path) + kCompanionExtension;
}

// What the plug-ins opened of the preferences file and not yet ended.
int32_t sPluginPrefsUses = 0;

} // namespace

void HostOpenResourceFileCall(HostParamBlock& block)
{
    block.table = -1;
    block.field = -1;
    std::string path;
    if (!PathOf(block, path)) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    const int16_t ref = PseudoOpenResFileByPath(path.c_str(), /*readOnly=*/false);
    if (ref == 0 || ref == -1) {
        block.error = PseudoResError != 0 ? PseudoResError : kHostErrUnknownSelector;
        return;
    }
    block.table = ref;
    block.error = 0;
    if (uint32_t(block.param1) == kResourceOnlyKind)
        return;
    const std::string companion = CompanionPathOf(path);
    std::error_code ignored;
    if (!std::filesystem::exists(companion, ignored))
        return;   // a file without companion: field stays -1
    const int16_t companionRef = TbOpenResFile(companion.c_str());
    if (companionRef == -1) {
        block.error = TbResError() != 0 ? TbResError() : kHostErrUnknownSelector;
        PseudoCloseResFile(ref, /*update=*/false);
        block.table = -1;
        return;
    }
    block.field = companionRef;
}

void HostPreferencesResourceFileCall(HostParamBlock& block)
{
    if (block.switch1 != 0) {
        if (!OpenPrefsResFile(kPrefsReadWrite)) {
            block.param1 = 0;
            return;
        }
        ++sPluginPrefsUses;
        block.param1 = TbCurResFile();
        return;
    }
    // Only the uses the plug-ins began are ended: the program's own stay.
    if (sPluginPrefsUses == 0)
        return;
    --sPluginPrefsUses;
    ClosePrefsResFile();
}

void HostResourceAttributesCall(HostParamBlock& block)
{
    Handle data = HandleOf(block);
    if (block.error != 0)
        return;
    InFile(block, [&] {
        int16_t typeIndex = 0;
        int16_t entryIndex = 0;
        CPseudoResFile* file = nullptr;
        if (data != nullptr)
            file = PseudoFindFileOfHandle(data, &typeIndex, &entryIndex);
        else if (CPseudoResFile* current = PseudoFindResFile(block.table);
                 current != nullptr
                 && current->FindEntry(uint32_t(block.longValue), block.wordValue, &typeIndex, &entryIndex,
                     /*includeScrambled=*/false))
            file = current;
        const PseudoResEntry* entry = file != nullptr ? file->EntryAt(typeIndex, entryIndex) : nullptr;
        if (entry == nullptr) {
            block.param1 = 0;
            (void)SetPseudoResError(data != nullptr ? kPseudoErrNoHandle : kPseudoErrNoResource);   // answers only whether the code is 0
            return;
        }
        block.param1 = entry->attributes;
    });
}

void HostMarkResourceCall(HostParamBlock& block)
{
    Handle data = HandleOf(block);
    if (block.error != 0)
        return;
    // The entries' attribute word holds the use counter in its low bits, so
    // there is no entry flag to set; what is left is loading the resource
    // from file `table` alone when no handle is given.
    InFile(block, [&] {
        if (data == nullptr)
            block.pointer = PseudoGet1Resource(uint32_t(block.param1), int16_t(block.param2));
        else if (!IsResource(data))
            (void)SetPseudoResError(kPseudoErrNoHandle);   // answers only whether the code is 0
    });
}

void HostLoadResourceCall(HostParamBlock& block)
{
    Handle handle = HandleOf(block);
    if (handle == nullptr || !IsResource(handle))
        block.error = kHostErrUnknownSelector;
}

void HostCurrentFileOnlyCall(HostParamBlock& block)
{
    block.switch1 = 0;
}

void HostResourceNameListCall(HostParamBlock& block)
{
    block.pointer = nullptr;
    InFile(block, [&] { block.pointer = PseudoGetResourceNames(uint32_t(block.param1)).Release(); });
}
