// A shared library (.so) loaded from a file path, with its entry points
// found by name. A missing file or a failed load leaves the library not
// loaded; callers test IsLoaded and treat a null entry point as a feature
// that is absent.
#pragma once

#include "framework/core/VObject.h"
#include "platform/native/NativeLibrary.h"

#include <memory>

class VFile;
class VPath;
class VString;

class VLibrary : public VObject {
public:
    // Not loaded, no file.
    VLibrary();
    // Loads the library at path (see Load).
    explicit VLibrary(VPath& path);
    // Unloads.
    ~VLibrary() override;

    VLibrary(const VLibrary&) = delete;
    VLibrary& operator=(const VLibrary&) = delete;

    // Unloads a library held; when the path exists, loads the library at
    // its full path and keeps a file object on that path, even when the
    // load fails. A missing path leaves neither a library nor a file.
    void Load(VPath& path);
    // Unloads and forgets the file object.
    void Unload();
    bool IsLoaded() const { return fModule.IsLoaded(); }
    // The entry point of the exported name; null when not loaded or not
    // found.
    void* GetProc(const char* name) const;
    void* GetProcByName(const VString& name) const;
    // True when loaded from the same path as the file's (compared exactly:
    // the file system tells case apart) and the file types are equal.
    bool IsLoadedFrom(const VFile& file) const;

    // The file object of the last load that found its path; null when none.
    const VFile* GetFile() const { return fFile.get(); }
    // A value of the caller's; 0, and set by no operation of the class.
    int32_t GetUserValue() const { return fUserValue; }

private:
    std::unique_ptr<VFile> fFile;
    int32_t fUserValue = 0;
    NativeLibrary fModule;
};
