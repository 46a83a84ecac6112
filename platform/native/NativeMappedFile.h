// A file mapped read-only into memory for the life of the object: the bytes
// stay valid and unchanged (the mapping is private) until Close or
// destruction. Other readers may open the same file meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>

class NativeMappedFile {
public:
    NativeMappedFile() = default;
    ~NativeMappedFile();

    NativeMappedFile(const NativeMappedFile&) = delete;
    NativeMappedFile& operator=(const NativeMappedFile&) = delete;

    // Maps the whole file at path (UTF-8); false when it cannot be opened or
    // mapped (an empty file cannot be mapped). A mapping held before is closed.
    bool Open(const char* path);
    void Close();

    bool IsOpen() const { return fData != nullptr; }
    const uint8_t* Data() const { return fData; }
    size_t Size() const { return fSize; }

private:
    const uint8_t* fData = nullptr;
    size_t fSize = 0;
};
