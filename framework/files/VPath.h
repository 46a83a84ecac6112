// The framework's file-system path: POSIX path text ("/" separators) held as
// UTF-16, an optional extension kept apart from it, and a cached answer to
// whether the path exists and as what. VFile and VFolder build on it. The
// classes never change the case of a path. Paths that arrive from stored data
// in another system's form (backslashes, drive letters) are converted once,
// by ConvertForeignPath, where they enter.
#pragma once

#include "framework/core/VText.h"

class VFolder;

// Existence and open states of a path (a cache: something done to the file
// behind the object's back is seen only after the state is reset).
constexpr int32_t kPathUnresolved = 0;
constexpr int32_t kPathMissing = 1;
constexpr int32_t kPathOtherKind = 2;       // a folder where a file is expected, or the reverse
constexpr int32_t kPathClosed = 3;
constexpr int32_t kPathOpenRead = 4;
constexpr int32_t kPathOpenWrite = 5;
constexpr int32_t kPathOpenReadWrite = 6;   // others may read
constexpr int32_t kPathOpenShared = 7;      // others may read and write

// Framework file error codes.
constexpr int16_t kFileNoErr = 0;
constexpr int16_t kFileErrMemory = 100;          // no memory for the copy buffer
constexpr int16_t kFileErrEnd = 200;             // end of file
constexpr int16_t kFileErrNotOpen = 201;
constexpr int16_t kFileErrAlreadyOpen = 202;     // or another stream is already attached
constexpr int16_t kFileErrDiskFull = 203;
constexpr int16_t kFileErrNotFound = 208;
constexpr int16_t kFileErrFolderNotCreated = 209;
constexpr int16_t kFileErrCannotDelete = 210;
constexpr int16_t kFileErrCannotOpen = 211;      // in no mode
constexpr int16_t kFileErrCloseFailed = 212;
constexpr int16_t kFileErrNotWriting = 213;
constexpr int16_t kFileErrObserverRefused = 215;
constexpr int16_t kFileErrFolderNotEmpty = 216;
constexpr int16_t kFileErrExists = 217;          // or is open
constexpr int16_t kFileErrBadName = 219;         // a new name holds a separator
constexpr int16_t kFileErrSystem = -1;           // any other operating-system error
constexpr int16_t kFileErrBadMode = -2;

// Kinds of VPath::GetDateTime.
constexpr int32_t kPathTimeModified = 1;
constexpr int32_t kPathTimeCreated = 2;
constexpr int32_t kPathTimeAccessed = 3;

// Kinds of VPath::GetParentBySeparator.
constexpr int32_t kSeparatorNative = 0;
constexpr int32_t kSeparatorColon = 1;
constexpr int32_t kSeparatorSlash = 2;

constexpr UniChar kPathSeparator = '/';
// Room for a native path handed to the operating system (PATH_MAX).
constexpr int32_t kNativePathSize = 4096;

class VPath : public VObject {
public:
    VPath();
    // The path text, the state and a copy of the separate extension.
    VPath(const VPath& other);
    // A Pascal or zero-terminated 8-bit text of a character set (Mac Roman,
    // ANSI, or UTF-8 for native text).
    VPath(const unsigned char* pascalText, int32_t charSet);
    VPath(const char* text, int32_t charSet);
    explicit VPath(const UniChar* text);
    explicit VPath(const VString& text);
    // The folder path followed by the name (a separator put between when the
    // folder path does not end with one).
    VPath(const VString& folderPath, const VString& name);
    ~VPath() override;
    VPath& operator=(const VPath&) = delete;

    // --- questions (resolve the state once; see ResetState) ---
    virtual bool Exists();
    virtual bool ExistsAsOtherKind();
    // The last component of the path text (one trailing separator ignored),
    // or the whole text when it has no separator.
    virtual void GetName(VString& out) const;
    virtual void GetFullPathText(VString& out) const = 0;
    // A new folder (the caller owns it): the file's folder, the folder's
    // parent; null for a bare path.
    virtual VFolder* NewParentFolder() const;
    virtual bool IsFolderPath() const = 0;
    virtual bool KeepsNameExtension() const;

    // --- path text ---
    // Path text, then "." and the separate extension when there is one, else
    // "." and the extension code of the file's type when it has one.
    void GetFullPath(VString& out) const;
    // The full path as a zero-terminated 8-bit text of charSet (UTF-8 for the
    // operating system). False, with the text cut to size - 1 bytes, when it
    // does not fit; false with an empty text when the path holds a zero
    // character (no operating-system call may see a shortened path).
    bool GetNativePath(char* buffer, int32_t size, int32_t charSet) const;
    // "." and the separate extension, or the type's extension code; empty
    // for folders and when neither exists.
    void GetExtension(VString& out) const;
    // GetName, then "." and the separate extension when it is not empty.
    void GetFullName(VString& out) const;
    const VText& GetPathValue() const { return fPathText; }
    // Removes from the path text the last "." after the last separator and
    // what follows; keeps it as the separate extension only when the path
    // keeps name extensions. Without such a dot the extension is emptied.
    void SplitExtension();
    int32_t GetState() const { return fState; }
    // Forgets the cached state; the next question asks the file system.
    void ResetState() { fState = kPathUnresolved; }

    // --- access ---
    // Gives the owner of the file or folder read and write access (search
    // access too for a folder); what others may do is left as it is. 0, or
    // -1 when the path is missing or the running user does not own it.
    [[nodiscard]] int16_t GrantAccess();
    // True when the path exists and the running user may write it (for a
    // folder: make and remove entries in it).
    bool CanWrite();

    // --- times (UTC; date and time values may be null) ---
    void GetDateTime(VValue* date, VValue* time, int32_t kind);
    void GetModificationDate(VValue* date, VValue* time) { GetDateTime(date, time, kPathTimeModified); }
    void GetCreationDate(VValue* date, VValue* time) { GetDateTime(date, time, kPathTimeCreated); }
    void GetAccessDate(VValue* date, VValue* time) { GetDateTime(date, time, kPathTimeAccessed); }

    // --- path handles ---
    // A handle of the memory manager: 32-bit 4096, 16-bit kind (1 folder, 0
    // file), then the UTF-16 units of the full path, all in host order.
    static Handle NewPathHandleOf(const VString& fullPath, bool folder);
    // A new VFolder for kind 1, else a new VFile (type, creator, flag 0);
    // null for a null, purged or too short handle.
    static VPath* NewFromPathHandle(Handle h);

    // --- text operations over any string ---
    static void SplitName(const VString& path, VString& out, bool dropExtension, bool ignoreTrailingSeparator);
    // The characters before the last separator, or an empty string.
    static void GetParentText(const VString& path, VString& out);
    // The characters before the last separator of the kind (':' kind 1, '/'
    // otherwise), the last character ignored; the whole text when none.
    static void GetParentBySeparator(const VString& path, VString& out, int32_t kind);
    // A path of another system in this system's form: backslashes become
    // "/", a drive letter ("D:") is dropped so that its root is "/", and a
    // network path \\server\share\x becomes /server/share/x.
    static void ConvertForeignPath(const VString& path, VString& out);

protected:
    // The type whose extension code ends the full path when no separate
    // extension is kept; 0 (none) in a bare path and in folders.
    virtual uint32_t ExtensionType() const;
    void SetState(int32_t state) { fState = state; }
    void SetPathText(const VString& text) { fPathText.FromVString(text); }
    VText& PathText() { return fPathText; }
    // Empties the separate extension.
    void ClearExtension();
    bool HasExtension() const;

private:
    int32_t fState = kPathUnresolved;
    VText fPathText;
    VString* fExtension = nullptr;
};

// Appends "." and the one to four characters of a four-character code (ending
// at its first zero byte); nothing for 0.
void AppendExtensionCode(VString& out, uint32_t code);
