// The framework's folder path. Its path text always ends with "/" (every
// constructor and SetPathText ensure it); a folder never keeps or gets an
// extension. This is the part of the folder class that paths and files
// need: names, parents, the path as the system reports it, creation and
// deletion of one folder. Listing and walking folders build on it.
#pragma once

#include "framework/files/VPath.h"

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
    VFolder(const VFolder& other);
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

    // 217 when it exists and replace is not set; with replace an existing
    // folder is deleted first (its codes returned); 209 when it cannot be
    // created. State 3 on success.
    int16_t Create(bool replace);
    // 208 when missing, 216 when not empty, 210 when it cannot be removed;
    // state 1 on success.
    int16_t Delete();

    void SetPathText(const VString& text);
    void EnsureTrailingSeparator();
    Handle NewPathHandle() const;
};
