// A file path that can be opened, read, written, sized, created, deleted,
// renamed, copied and linked, and that carries a Mac file type and creator.
// Every operation returns a framework file error code (VPath.h); failures of
// the operating system are also recorded on the file's error stack, which
// grows until a caller clears it. A VFile is an identity: its copy is a new
// closed file object on the same path, with no stream and no open file.
#pragma once

#include "framework/core/VFileErrorStack.h"
#include "framework/files/VFile_Win.h"
#include "framework/files/VPath.h"

#include <string>

class VFile;
struct TbFSSpec;

// Told when a file that was open for writing has been closed; false makes
// the close answer 215.
class VFileCloseObserver : public VObject {
public:
    virtual bool FileClosed(VFile& file) = 0;
};

// One read of VFile::ReadBlockAt.
struct VFileBlock {
    void* buffer;
    int32_t count;
    int32_t position;
};

// Open modes of VFile::Open.
constexpr int16_t kFileOpenAuto = 0;            // tries 4, 3, 2, 1
constexpr int16_t kFileOpenRead = 1;
constexpr int16_t kFileOpenWrite = 2;
constexpr int16_t kFileOpenReadWrite = 3;       // others may read
constexpr int16_t kFileOpenShared = 4;          // others may read and write

class VFile : public VPath {
public:
    explicit VFile(uint32_t type = 0, uint32_t creator = 0, int32_t nameExtensionFlag = 0);
    VFile(const unsigned char* pascalText, int32_t charSet, uint32_t type = 0, uint32_t creator = 0,
        int32_t nameExtensionFlag = 0);
    VFile(const char* text, int32_t charSet, uint32_t type = 0, uint32_t creator = 0,
        int32_t nameExtensionFlag = 0);
    explicit VFile(const UniChar* text, uint32_t type = 0, uint32_t creator = 0, int32_t nameExtensionFlag = 0);
    explicit VFile(const VString& path, uint32_t type = 0, uint32_t creator = 0, int32_t nameExtensionFlag = 0);
    VFile(const VString& folderPath, const VString& name, uint32_t type = 0, uint32_t creator = 0,
        int32_t nameExtensionFlag = 0);
    // A toolbox file specification: folder by directory id, Mac Pascal name.
    // An unknown folder leaves the path empty.
    VFile(int16_t vRefNum, int32_t dirID, const unsigned char* macName, uint32_t type = 0,
        uint32_t creator = 0, int32_t nameExtensionFlag = 0);
    // Path text, separate extension, type, creator and flag; closed, no
    // stream, state resolved again.
    VFile(const VFile& other);
    ~VFile() override;
    VFile& operator=(const VFile&) = delete;

    // --- path ---
    void GetFullPathText(VString& out) const override;
    VFolder* NewParentFolder() const override { return GetFolder(); }
    bool IsFolderPath() const override { return false; }
    // True for type 0 or '????', or with the name-extension flag 1.
    bool KeepsNameExtension() const override;
    // A new folder (caller owns it) for the text before the last separator
    // (the last character ignored); a path without separator gives a folder
    // of its whole text; an empty path gives null.
    VFolder* GetFolder() const;

    // --- open and close ---
    int32_t GetOpenState();
    // 202 when open, 208 when missing; mode 0 tries 4, 3, 2, 1 (211 when
    // none works); the open option is not used on this system.
    [[nodiscard]] int16_t Open(int16_t mode, int32_t option = 0);
    // strict: 201 when not open. Flushes a file open for writing, closes
    // (state 3 whatever happens; 212 when closing failed) and tells the close
    // observer after a file open for writing (215 when it refuses).
    [[nodiscard]] int16_t Close(bool strict = false);
    // Creates the file new, left open for reading and writing (state 6). 217
    // when open, or when it exists and replace is not set.
    [[nodiscard]] int16_t Create(bool replace);
    // An empty Mac resource file of 288 bytes; the file ends closed.
    [[nodiscard]] int16_t CreateResourceFile(bool keepOpen, bool allowExisting);
    // 202 when open, 208 when missing.
    [[nodiscard]] int16_t Delete();
    // 202 when open, 208 when missing, 219 for an empty name or one holding
    // "/", a backslash or a zero character; never replaces an existing file.
    [[nodiscard]] int16_t Rename(const VString& newName);

    // --- data ---
    // 201 when not open; 200 when fewer bytes than asked were read (*count
    // is what was read).
    [[nodiscard]] virtual int16_t ReadDataAt(void* buffer, int32_t* count, int32_t position);
    [[nodiscard]] virtual int16_t ReadData(void* buffer, int32_t* count);
    // 213 unless open for writing.
    [[nodiscard]] virtual int16_t WriteData(const void* data, int32_t count);
    [[nodiscard]] virtual int16_t WriteDataAt(const void* data, int32_t count, int32_t position);
    [[nodiscard]] int16_t ReadBlockAt(VFileBlock* block);
    // 201 when not open; a failed seek is not reported here.
    [[nodiscard]] int16_t SetPos(int32_t position);
    // -1 when not open.
    int32_t GetPos();
    [[nodiscard]] int16_t MovePos(int32_t delta);
    // -1 when closed and missing; the attached stream's size; 0 for fork 1;
    // the size, -1 when it does not fit in 32 bits.
    int32_t GetSize(int16_t fork = 0);
    // 213 unless open for writing; keeps the position.
    [[nodiscard]] int16_t SetSize(int32_t size);
    [[nodiscard]] int16_t Flush();

    // --- stream and observer ---
    // 202 when another stream is attached; null detaches.
    [[nodiscard]] int16_t SetStream(VStream* stream);
    VStream* GetStream() const { return fStream; }
    // The observer is deleted with the file (or when replaced) when owned.
    void SetCloseObserver(VFileCloseObserver* observer, bool owned);

    // --- links (the shortcuts of other systems) ---
    // True for a symbolic link, whether or not its target exists.
    bool IsShortcut();
    // A new VFolder or VFile for the link's target (the caller owns it), or
    // null when the target is gone. A file that is no link stands for
    // itself (a copy); a missing one gives null.
    VPath* ResolveShortcut();
    // 217 when the file exists or is open; else 0 when a link to the
    // target's full path was made, -1 otherwise.
    [[nodiscard]] int16_t MakeShortcut(const VPath& target);

    // --- copies ---
    [[nodiscard]] int16_t CopyTo(VFile& destination, bool replace, bool intoExisting);
    [[nodiscard]] int16_t CopyToName(const VString& path, bool replace, bool intoExisting);
    [[nodiscard]] int16_t CopyFrom(VFile& source, bool replace);

    // --- times and volume ---
    int64_t GetCreationTime(VValue* date, VValue* time);
    int64_t GetModificationTime(VValue* date, VValue* time);
    [[nodiscard]] int16_t GetFreeSpace(int64_t* freeBytes, int64_t* totalBytes) { return fWin.GetFreeSpace(freeBytes, totalBytes); }

    // --- toolbox files ---
    // State 4 with a toolbox reference number in place of the open file; 201
    // when a file is already open.
    [[nodiscard]] int16_t OpenThroughToolbox(int8_t permission);
    // State 3; forgets the open file without closing it (201 when none).
    [[nodiscard]] int16_t DetachHandle();

    // --- type and creator ---
    uint32_t GetType() const { return fType; }
    uint32_t GetCreator() const { return fCreator; }
    void SetTypeAndCreator(uint32_t type, uint32_t creator);
    int32_t GetNameExtensionFlag() const { return fNameExtensionFlag; }
    bool IsTypeFlagged() const;
    // The type and creator recorded with the file when it was created; 208
    // when none was recorded (or the file system keeps no such record).
    [[nodiscard]] int16_t GetStoredTypeAndCreator(uint32_t* type, uint32_t* creator);

    // The toolbox file specification of the file (its folder must exist).
    [[nodiscard]] int16_t GetFileSpec(TbFSSpec* spec) const;
    Handle NewPathHandle() const;
    VFileErrorStack& ErrorStack() { return fErrors; }
    VFile_Win& SystemPart() { return fWin; }

protected:
    uint32_t ExtensionType() const override { return fType; }

private:
    // The common end of every constructor but the copy.
    void Init();
    bool IsOpenForWriting() const { return GetState() >= kPathOpenWrite; }
    [[nodiscard]] int16_t CopyData(VFile& destination);

    uint32_t fType;
    uint32_t fCreator;
    VFileCloseObserver* fCloseObserver = nullptr;
    bool fOwnsCloseObserver = false;
    VStream* fStream = nullptr;
    int32_t fNameExtensionFlag;
    VFileErrorStack fErrors;
    VFile_Win fWin;
};

// The full native path of a file object (UTF-8 bytes).
std::string NativePathOf(const VFile& file);
