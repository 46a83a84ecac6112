/*
 * Answers requests for numbered client folders through one replaceable provider. GetClientFolder
 * passes each request to the object sFolders points at, which is the built-in null provider until
 * SetClientFolders swaps in another. The provider is borrowed, not owned.
 */
#include "framework/files/ClientFolder.h"

#include "framework/files/VFolder.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbFiles.h"

#include <cstring>
#include <new>

namespace {

VFolder* ExtensionsBesideProgram()
{
    char path[kNativePathSize];
    if (TbNativeProgramPath(path, sizeof path) != 0)
        return nullptr;
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        return nullptr;
    size_t folderLength = size_t(slash - path) + 1;
    // The length so far includes the slash. The extra 1 is for the terminator, so strcpy stays
    // inside the buffer; a path that is too long gives null, not a cut name.
    if (folderLength + std::strlen(kExtensionsFolderName) + 1 >= sizeof path)
        return nullptr;
    std::strcpy(path + folderLength, kExtensionsFolderName);
    return new (std::nothrow) VFolder(path, kCharSetUTF8);
}

NullClientFolders sNullFolders;
ClientFolders* sFolders = &sNullFolders;
// Listed with the program's delegate slots: unset while the null ones hold it.
const bool kFoldersSlotListed = (RegisterDelegateSlot("ClientFolders",
    [](const void*) { return sFolders != &sNullFolders; }, nullptr), true);

} // namespace

VFolder* NullClientFolders::ClientFolder(int32_t number, bool)
{
    return number == kClientFolderExtensions ? ExtensionsBesideProgram() : nullptr;
}

void SetClientFolders(ClientFolders& folders)
{
    sFolders = &folders;
}

void ResetClientFolders()
{
    sFolders = &sNullFolders;
}

VFolder* GetClientFolder(int32_t number, bool create)
{
    return sFolders->ClientFolder(number, create);
}
