#include "framework/files/FileTypeTable.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

VFileTypeHooks sHooks = {};

uint32_t PassAny(uint32_t code)
{
    return code == kAnyFileType ? kAnyFileType : 0;
}

} // namespace

void SetFileTypeHooks(const VFileTypeHooks& hooks)
{
    sHooks = hooks;
}

namespace {
const HookTableRegistration kVFileTypeHooksRegistration("VFileTypeHooks",
    [] {
        return AnyHookSet(
            sHooks.extensionForType, sHooks.typeForExtension, sHooks.aliasForType, sHooks.typeFlag,
            sHooks.extensionCodeOfName);
    });
} // namespace

uint32_t FileExtensionForType(uint32_t type)
{
    return sHooks.extensionForType != nullptr ? sHooks.extensionForType(type, sHooks.context) : PassAny(type);
}

uint32_t FileTypeForExtension(uint32_t extension)
{
    return sHooks.typeForExtension != nullptr ? sHooks.typeForExtension(extension, sHooks.context)
                                              : PassAny(extension);
}

uint32_t FileAliasForType(uint32_t type)
{
    return sHooks.aliasForType != nullptr ? sHooks.aliasForType(type, sHooks.context) : PassAny(type);
}

bool FileTypeFlag(uint32_t type)
{
    return sHooks.typeFlag != nullptr && sHooks.typeFlag(type, sHooks.context);
}

uint32_t FileExtensionCodeOfName(const VString& name)
{
    return sHooks.extensionCodeOfName != nullptr ? sHooks.extensionCodeOfName(name, sHooks.context) : 0;
}
