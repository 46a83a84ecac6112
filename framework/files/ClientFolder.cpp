#include "framework/files/ClientFolder.h"

#include "framework/files/VFolder.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbFiles.h"

#include <cstring>
#include <new>

namespace {

VClientFolderHooks sHooks;

VFolder* ExtensionsBesideProgram()
{
    char path[kNativePathSize];
    if (TbNativeProgramPath(path, sizeof path) != 0)
        return nullptr;
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        return nullptr;
    size_t folderLength = size_t(slash - path) + 1;
    if (folderLength + std::strlen(kExtensionsFolderName) + 1 >= sizeof path)
        return nullptr;
    std::strcpy(path + folderLength, kExtensionsFolderName);
    return new (std::nothrow) VFolder(path, kCharSetUTF8);
}

} // namespace

void SetClientFolderHooks(const VClientFolderHooks& hooks)
{
    sHooks = hooks;
}

namespace {
const HookTableRegistration kVClientFolderHooksRegistration("VClientFolderHooks",
    [] { return AnyHookSet(sHooks.clientFolder); });
} // namespace

VFolder* GetClientFolder(int32_t number, bool create)
{
    if (sHooks.clientFolder != nullptr)
        return sHooks.clientFolder(number, create, sHooks.context);
    return number == kClientFolderExtensions ? ExtensionsBesideProgram() : nullptr;
}
