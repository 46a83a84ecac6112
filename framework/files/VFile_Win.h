// The system part of every VFile: holds the open file and does the
// operating-system calls (through the toolbox layer's native files), turning
// failures into framework file error codes and recording each one that the
// system can describe as a VFileError on the owner's error stack. It lives
// and dies with its VFile; its destructor closes a file still open.
#pragma once

#include "framework/core/VObject.h"

class VFile;
class VFileErrorStack;
class VString;

class VFile_Win : public VObject {
public:
    VFile_Win() = default;
    ~VFile_Win() override;
    VFile_Win(const VFile_Win&) = delete;
    VFile_Win& operator=(const VFile_Win&) = delete;

    void SetOwner(VFile* owner) { fOwner = owner; }
    void SetErrorStack(VFileErrorStack* errors) { fErrors = errors; }

    // Modes 1 read, 2 write, 3 read and write (others read), 4 read and
    // write (others read and write); another mode answers -2.
    [[nodiscard]] int16_t Open(int16_t mode);
    // Creates the file (it must not exist), open in mode 3, and records its
    // Mac type and creator.
    [[nodiscard]] int16_t CreateNew();
    [[nodiscard]] int16_t Read(void* buffer, int32_t* count);
    [[nodiscard]] int16_t Write(const void* data, int32_t count);
    // Always 0: a failed seek shows in the next read or write.
    [[nodiscard]] int16_t Seek(int32_t position, bool fromStart);
    int32_t GetPos() const;
    [[nodiscard]] int16_t SetSize(int32_t size);
    // Fork 1 (the resource fork) is 0 bytes; -1 when unknown or beyond 32 bits.
    int32_t GetSize(int16_t fork);
    [[nodiscard]] int16_t Flush();
    // The file is closed (and forgotten) whatever the result.
    [[nodiscard]] int16_t Close();
    [[nodiscard]] int16_t Delete();
    // Moves the file to newName in its folder; on success outPath receives
    // the new path text.
    [[nodiscard]] int16_t Rename(const VString& newName, VString& outPath);
    // 64-bit file times (100-ns units since 1601, UTC); 0 when unknown. The
    // date and time values (may be null) are set in local time.
    int64_t GetCreationTime(VValue* date, VValue* time);
    int64_t GetModificationTime(VValue* date, VValue* time);
    [[nodiscard]] int16_t GetFreeSpace(int64_t* freeBytes, int64_t* totalBytes);
    // The type the file-type table registers for the extension of the
    // owner's full path (0 when none) and creator 0.
    void ReadTypeFromExtension(uint32_t* type, uint32_t* creator) const;
    // Opens through the toolbox layer's files by reference number.
    [[nodiscard]] int16_t OpenToolboxFile(int8_t permission);
    // Forgets the open file without closing it.
    void Detach();

    bool IsOpen() const { return fHandle >= 0; }
    // The descriptor, or the toolbox reference number after OpenToolboxFile.
    int32_t FileRef() const { return fHandle; }
    bool IsToolboxFile() const { return fToolbox; }

    // Turns an operating-system error into a framework code (200, 203 or
    // -1) and records it when the system has a text for it; 0 stays 0.
    int16_t ReportLastError(int32_t osError);

private:
    int64_t FileTime(bool creation, VValue* date, VValue* time);
    // The owner's full path for the operating system; false (with the error
    // recorded in *error) when it cannot be had.
    bool NativePath(char* buffer, int32_t size, int16_t* error);
    void WriteMacInfo(const char* path);

    VFile* fOwner = nullptr;
    int32_t fHandle = -1;
    bool fToolbox = false;
    VFileErrorStack* fErrors = nullptr;
};
