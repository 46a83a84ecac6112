// A shared library (.so) loaded at run time and its entry points found by
// name: dlopen with every symbol bound at load time and kept local to the
// library, so a library that cannot be fully bound fails to load instead of
// failing later at a call.
#pragma once

#include <string>

class NativeLibrary {
public:
    NativeLibrary() = default;
    ~NativeLibrary();

    NativeLibrary(const NativeLibrary&) = delete;
    NativeLibrary& operator=(const NativeLibrary&) = delete;

    // Loads the library at path (UTF-8, a full path: the system's search
    // folders are not consulted). A library held before is unloaded first.
    // False when it cannot be loaded; LastError tells why.
    bool Load(const char* path);
    void Unload();
    bool IsLoaded() const { return fModule != nullptr; }
    // The address of the exported name; null when not loaded or not found.
    void* Symbol(const char* name) const;
    // The system's text for the last failure of Load; empty after success.
    const std::string& LastError() const { return fLastError; }

private:
    void* fModule = nullptr;
    std::string fLastError;
};
