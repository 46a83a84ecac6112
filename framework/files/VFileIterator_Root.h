// The base of the folder iterators: turns one entry of a folder into a new
// VFile or VFolder (the caller owns it) by the iterator's options and type
// filter. On this system the hidden entries are those whose names begin with
// "."; "." and ".." never give an item. A symbolic link is a file entry (the
// shortcut of other systems); with link resolution it stands for its target,
// and a link whose target is gone (or a cycle of links) gives no item.
#pragma once

#include "framework/core/VIteratorOf.h"

#include <memory>
#include <vector>

class VFile;
class VPath;
class VString;
struct TbFolderEntry;

// Option bits of the iterators.
constexpr int32_t kIterFolders = 2;
constexpr int32_t kIterFiles = 4;
constexpr int32_t kIterHidden = 8;
constexpr int32_t kIterResolveLinks = 16;
constexpr int32_t kIterReserved = 32;     // kept; no operation uses it

// The types a folder iterator lets through: a list of Mac file types, each
// kept only when the file-type table knows it. A filter with no types lets
// every file through; '????' among them matches any file.
class VFileTypeFilter : public VObject {
public:
    VFileTypeFilter() = default;
    explicit VFileTypeFilter(uint32_t type);
    VFileTypeFilter(const VFileTypeFilter&) = delete;
    VFileTypeFilter& operator=(const VFileTypeFilter&) = delete;

    // Appends the type when the file-type table registers an extension for it.
    void AddType(uint32_t type);
    int32_t GetTypeCount() const { return int32_t(fTypes.size()); }
    // 1-based; 0 outside the list.
    uint32_t GetType(int32_t index) const;

private:
    std::vector<uint32_t> fTypes;
};

class VFileIterator_Root : public VIteratorOf<VPath*> {
public:
    explicit VFileIterator_Root(int32_t options);
    ~VFileIterator_Root() override;

    // The iterator template's operations that a folder listing has no use
    // for: nothing, or no item.
    void Init(VListOf<VPath*>* list) override;
    VPath* Current() override;
    VPath* Previous() override;
    VPath* Last() override;
    void SeekTo(VPath* const& element) override;
    void SeekIndex(int32_t index) override;

    // Deletes the previous filter and keeps the new one (null for none).
    void SetFilter(VFileTypeFilter* filter);
    virtual bool IsDone() const = 0;

    bool LastWasFolder() const { return fLastWasFolder; }

protected:
    // The item for one entry of the folder (folderPath ends with "/"), or
    // null when the options or the filter leave it out.
    VPath* MakeItem(const VString& folderPath, const TbFolderEntry& entry);
    // True without a filter or types; else when a type is '????' or the file's.
    bool MatchesFilter(const VFile& file) const;

private:
    std::unique_ptr<VFileTypeFilter> fFilter;
    bool fResolveLinks;
    bool fIncludeHidden;
    bool fIncludeFolders;
    bool fIncludeFiles;
    [[maybe_unused]] bool fReserved;   // kept from the options; nothing reads it
    bool fLastWasFolder = false;
};
