// Run-time loading through dlopen/dlsym/dlclose.
#include "platform/native/NativeLibrary.h"

#include <dlfcn.h>

NativeLibrary::~NativeLibrary()
{
    Unload();
}

bool NativeLibrary::Load(const char* path)
{
    // Unloading comes before the path check, so even a rejected path leaves no library loaded.
    Unload();
    fLastError.clear();
    // A bare name would make dlopen search the system's library folders.
    if (path == nullptr || path[0] != '/') {
        fLastError = "not a full path";
        return false;
    }
    fModule = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (fModule == nullptr) {
        // dlerror may return null, which must not be assigned to a std::string.
        const char* why = dlerror();
        fLastError = why != nullptr ? why : "cannot load";
    }
    return fModule != nullptr;
}

void NativeLibrary::Unload()
{
    if (fModule != nullptr)
        dlclose(fModule);
    // Clearing the handle makes a repeated Unload, or the destructor after it, do nothing.
    fModule = nullptr;
}

void* NativeLibrary::Symbol(const char* name) const
{
    if (fModule == nullptr || name == nullptr || name[0] == 0)
        return nullptr;
    return dlsym(fModule, name);
}
