/*
 * Passes the file layer's questions about types and extensions to whichever answers object is
 * current. The pointer starts at the null answers, so a query before start-up still reaches an
 * object; setting swaps the pointer, resetting points it back, and each query reads it afresh, so
 * a change counts from the next call on.
 */
#include "framework/files/FileTypeTable.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullFileTypeAnswers sNullAnswers;
FileTypeAnswers* sAnswers = &sNullAnswers;
// Listed with the program's delegate slots: unset while the null ones hold it.
const bool kAnswersSlotListed = (RegisterDelegateSlot("FileTypeAnswers",
    [](const void*) { return sAnswers != &sNullAnswers; }, nullptr), true);

} // namespace

void SetFileTypeAnswers(FileTypeAnswers& answers)
{
    sAnswers = &answers;
}

void ResetFileTypeAnswers()
{
    sAnswers = &sNullAnswers;
}

FileTypeAnswers& CurrentFileTypeAnswers()
{
    return *sAnswers;
}

uint32_t FileExtensionForType(uint32_t type)
{
    return sAnswers->ExtensionForType(type);
}

uint32_t FileTypeForExtension(uint32_t extension)
{
    return sAnswers->TypeForExtension(extension);
}

uint32_t FileAliasForType(uint32_t type)
{
    return sAnswers->AliasForType(type);
}

bool FileTypeFlag(uint32_t type)
{
    return sAnswers->TypeFlag(type);
}

uint32_t FileExtensionCodeOfName(const VString& name)
{
    return sAnswers->ExtensionCodeOfName(name);
}
