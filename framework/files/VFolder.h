// The framework's folder path. Its path text always ends with "/" (every
// constructor and SetPathText ensure it); a folder never keeps or gets an
// extension. A folder can be created on disk (one level or a whole path),
// deleted (empty, with its contents, recursively), renamed, listed, made the
// current folder and asked for its parent. Walks never follow a symbolic
// link into a folder unless asked to resolve links, and never visit one
// folder twice, so a link back to a folder above cannot make them endless.
#pragma once

#include "framework/files/VPath.h"

class VArrayLong;
class VArrayString;

// Kinds of the special-folder constructor (StandardFolders.h has the mapping).
enum VFolderKind : int32_t {
    kFolderKindDocuments = 0,        // the user's documents, else the application data
    kFolderKindCommonStartup = 1,    // the start-up folder of every user, else the application data
    kFolderKindApplicationData = 2,  // any other kind
};

// Kinds of VFolder::ListNames.
constexpr int32_t kListFilesAndFolders = 0;
constexpr int32_t kListFiles = 1;
constexpr int32_t kListFolders = 2;

// VFolder::GetFolderRef could not find the folder's directory id.
constexpr int16_t kFileErrNoFolderRef = 401;

class VFolder : public VPath {
public:
    // An empty path, which the separator rule makes the root "/".
    VFolder();
    VFolder(const unsigned char* pascalText, int32_t charSet);
    VFolder(const char* text, int32_t charSet);
    explicit VFolder(const UniChar* text);
    explicit VFolder(const VString& text);
    // The parent's path followed by the name.
    VFolder(const VString& parentPath, const VString& name);
    // The folder of a special kind, as the system resolves it when it
    // exists; an empty kind path gives the root.
    explicit VFolder(VFolderKind kind);
    // The path and its state; not the saved current folder.
    VFolder(const VFolder& other);
    ~VFolder() override;
    VFolder& operator=(const VFolder&) = delete;

    // The absolute path of the folder as the system resolves it, with a
    // trailing "/"; empty when the folder does not exist.
    void GetFullPathText(VString& out) const override;
    VFolder* NewParentFolder() const override { return GetParent(); }
    bool IsFolderPath() const override { return true; }

    // A new folder (caller owns it) for the text before the last separator,
    // the trailing one ignored; the root gives itself; an empty path or one
    // without any other separator gives null.
    VFolder* GetParent() const;
    // A new folder for a child of this one (caller owns it).
    VFolder* NewSubfolder(const VString& name) const;

    // --- creation and deletion ---
    // 217 when it exists and replace is not set; with replace an existing
    // folder is deleted first (its codes returned); 209 when it cannot be
    // created. State 3 on success.
    [[nodiscard]] int16_t Create(bool replace);
    // 208 when missing, 216 when not empty, 210 when it cannot be removed;
    // state 1 on success.
    [[nodiscard]] int16_t Delete();
    // False when missing; true when the folder has no entry at all.
    bool IsEmpty();
    // 208 when missing. Deletes every entry, hidden ones included; a link is
    // removed itself, never what it leads to. A sub-folder is emptied first
    // when recursive, else deleted as it is (216 when not empty). The first
    // error stops the walk and is returned.
    [[nodiscard]] int16_t DeleteContents(bool recursive);
    // 208 when missing; the contents recursively, then, unless keepFolder,
    // the folder itself.
    [[nodiscard]] int16_t DeleteAll(bool keepFolder);
    // 208 when missing or when the move fails; 219 for an empty name or one
    // holding a separator; never replaces an existing entry. On success the
    // path text is the new path.
    [[nodiscard]] int16_t Rename(const VString& newName);
    // Creates every missing folder along the path and answers a new folder
    // for it (the caller owns it), or null after an error (in *error when
    // given: 217 when a part of the path is a file, else Create's code).
    static VFolder* CreatePath(const VString& path, int16_t* error = nullptr);

    // --- listing ---
    // The names of the folder's entries (a new array, the caller owns it),
    // or null when it has none or cannot be listed. Names beginning with "."
    // are left out. A file is listed without its extension and, with types,
    // only when the file-type table registers its extension's type among
    // them; a folder is listed with a trailing "/" and is never filtered.
    VArrayString* ListNames(const VArrayLong* types, int32_t kind);
    // The full paths of the files in the folder given by startPath (null:
    // this folder) and, when recursive, in its sub-folders, depth first, a
    // sub-folder's files in its place. Links are followed; a folder reached
    // twice (through links) is listed once. The host gets a turn after each
    // entry. A new array (the caller owns it); null when out of memory.
    VArrayString* ListFilePaths(bool recursive, const VString* startPath);

    // --- current folder ---
    // -1 when missing or when the system refuses.
    [[nodiscard]] int16_t MakeCurrent();
    // Remembers the current folder, then makes this one current.
    [[nodiscard]] int16_t MakeCurrentSaving();
    // Makes the remembered folder current; -1 when none is remembered.
    [[nodiscard]] int16_t RestoreCurrent();
    // The folder becomes the process's current folder; -1 when there is none.
    [[nodiscard]] int16_t SetToCurrentDirectory();
    // A new folder for the process's current folder, or null.
    static VFolder* NewCurrentDirectoryFolder();

    // The toolbox layer's directory id and volume of the folder; 401 when
    // it has none.
    [[nodiscard]] int16_t GetFolderRef(int32_t* dirID, int16_t* vRefNum) const;

    void SetPathText(const VString& text);
    void EnsureTrailingSeparator();
    Handle NewPathHandle() const;

private:
    VFolder* fSavedFolder = nullptr;
};
