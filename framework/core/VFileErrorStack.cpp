/*
 * Keeps owned error pointers packed in one toolbox handle, so the count comes from the handle's
 * byte size and is stored nowhere else. Push makes the handle on first use and widens it by one
 * slot. Clear deletes the errors and empties the handle but keeps it for later pushes; the
 * destructor disposes it.
 */
#include "framework/core/VFileErrorStack.h"

#include "framework/core/VFileError.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <new>

VFileErrorStack::~VFileErrorStack()
{
    Clear();
    if (fErrors != nullptr)
        TbDisposeHandle(fErrors);
}

void VFileErrorStack::Push(VFileError* error)
{
    if (error == nullptr)
        return;
    if (fErrors == nullptr)
        fErrors = TbNewHandle(0);
    int32_t count = GetCount();
    if (fErrors != nullptr)
        TbSetHandleSize(fErrors, int32_t(sizeof(VFileError*)) * (count + 1));
    if (fErrors == nullptr || TbMemError() != kTbNoErr) {
        delete error;
        return;
    }
    // The handle is dereferenced only after the resize, which may move its block.
    std::memcpy(*fErrors + sizeof(VFileError*) * size_t(count), &error, sizeof error);
}

void VFileErrorStack::PushCopy(const VFileError& error)
{
    // A failed allocation passes null, which Push ignores.
    Push(new (std::nothrow) VFileError(error));
}

int32_t VFileErrorStack::GetCount() const
{
    if (fErrors == nullptr)
        return 0;
    return TbGetHandleSize(fErrors) / int32_t(sizeof(VFileError*));
}

VFileError* VFileErrorStack::GetAt(int32_t index) const
{
    if (index < 1 || index > GetCount())
        return nullptr;
    VFileError* error;
    std::memcpy(&error, *fErrors + sizeof(VFileError*) * size_t(index - 1), sizeof error);
    return error;
}

void VFileErrorStack::Clear()
{
    for (int32_t i = GetCount(); i >= 1; --i)
        delete GetAt(i);
    if (fErrors != nullptr)
        TbSetHandleSize(fErrors, 0);
}
