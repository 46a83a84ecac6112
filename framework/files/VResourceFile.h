// The framework's interface to a resource file: typed data blocks addressed
// by a four-character type and a signed 16-bit id, optionally named, and the
// string resources 'STR ' (one Pascal string) and 'STR#' (a 16-bit count in
// host order followed by packed Pascal strings) that carry the program's
// texts. Resource handles stay owned by the file; callers give them back
// through ReleaseResource. String reads never go past a resource's end.
#pragma once

#include "framework/core/VResourceSource.h"

class VArrayLong;
class VArrayString;
class VArrayWord;

// Update's answer for a file that is not open.
constexpr int16_t kResFileErrNotOpen = 401;

class VResourceFile : public VResourceSource {
public:
    // Converts a resource's data between byte orders: direction non-zero
    // when reading, zero when writing; answers whether it knew the type.
    using ConvertCallback = bool (*)(int32_t direction, uint32_t type, uint32_t size, void* data);

    VResourceFile() = default;
    ~VResourceFile() override = default;
    VResourceFile(const VResourceFile&) = delete;
    VResourceFile& operator=(const VResourceFile&) = delete;

    // --- adding and removing ---
    // id -1 asks for a fresh id; an existing resource of the type and id is
    // replaced. Answers the id, or -1 on failure.
    virtual int16_t AddResource(uint32_t type, int16_t id, const VString* name, const void* data,
        uint32_t size) = 0;
    // Adds *data's bytes, then disposes the handle and sets *data to null.
    virtual int16_t AddResourceHandle(Handle* data, uint32_t type, int16_t id, const VString* name);
    virtual bool RemoveResourceHandle(Handle resource) = 0;
    virtual bool RemoveResource(uint32_t type, int16_t id) = 0;
    virtual bool RemoveNamedResource(uint32_t type, const VString* name);

    // --- lookups (wasLoaded may be null) ---
    virtual Handle GetResourceByCName(uint32_t type, const char* name, bool* wasLoaded);
    virtual Handle GetResourceByPName(uint32_t type, const unsigned char* name, bool* wasLoaded);
    // A name that is the decimal text of its own value ("128", not "0128")
    // is taken as the id; any other is a name.
    virtual Handle GetResourceByNameOrID(uint32_t type, const VString* name, bool* wasLoaded);
    Handle GetResource(uint32_t type, int16_t id, bool* wasLoaded) override = 0;
    // -1 for a handle the file does not know, answered without touching
    // the block (the handle may be stale).
    virtual int16_t GetResourceID(Handle resource) = 0;
    // index from 1; -1 when absent.
    virtual int16_t GetIndResourceID(uint32_t type, int16_t index) = 0;
    int16_t GetIDByPName(uint32_t type, const unsigned char* name) override = 0;
    // The name as ANSI text.
    virtual int16_t GetIDByCName(uint32_t type, const char* name);
    int16_t GetIDByName(uint32_t type, const VString* name) override;
    // New arrays the caller owns.
    virtual VArrayLong* GetTypes() = 0;
    virtual int16_t UniqueID(uint32_t type) = 0;
    virtual VArrayString* GetResourceNames(uint32_t type) = 0;
    VArrayWord* GetResourceIDs(uint32_t type) override = 0;

    // --- resource handles ---
    virtual void ReleaseResourceByID(uint32_t type, int16_t id) = 0;
    void ReleaseResource(Handle resource) override = 0;
    [[nodiscard]] virtual int16_t Update() = 0;
    virtual Handle GetIndResource(uint32_t type, int16_t index, bool* wasLoaded) = 0;
    virtual void GetResourceNameByID(VString* out, uint32_t type, int16_t id) = 0;
    virtual void GetResourceNameOfHandle(VString* out, Handle resource) = 0;
    bool IsOpen() const override = 0;
    virtual int16_t CountResources(uint32_t type) = 0;
    void* LockResource(Handle resource) override = 0;
    void UnlockResource(Handle resource) override = 0;
    uint32_t GetResourceSize(Handle resource) override = 0;
    virtual bool SetResourceSize(Handle resource, uint32_t size) = 0;
    // The handle, no longer the file's (the caller owns it), or null.
    virtual Handle DetachResource(Handle resource) = 0;
    virtual void WriteResource(Handle resource) = 0;
    virtual uint32_t GetResourceSizeByID(uint32_t type, int16_t id) = 0;
    virtual bool RemoveAllOfType(uint32_t type) = 0;
    virtual void SetResourceName(uint32_t type, int16_t id, const VString* name) = 0;
    virtual bool ResourceExists(uint32_t type, int16_t id) = 0;
    // Make this the current file for a stretch of code; pairs nest.
    virtual void BeginUse() = 0;
    virtual void EndUse() = 0;
    // Character set of names and strings (kCharSetMacRoman for every class).
    virtual int16_t GetCharSet() const = 0;
    // Answers the previous routine.
    virtual ConvertCallback SetConvertCallback(ConvertCallback routine);

    // --- strings ---
    // index < 1: the 'STR ' resource id; index >= 1: item index of 'STR#'
    // id. out is emptied first and stays empty when the resource or item is
    // missing or damaged.
    void GetString(VString* out, int16_t id, int16_t index) override;
    void GetStringByName(VString* out, const VString* name, int16_t index);
    // ":id" is 'STR ' id, ":id,index" item index of 'STR#' id; any other
    // text is copied as it is, in the file's character set.
    void ResolveStringRef(VString* out, const unsigned char* text);
    // Appends every item of 'STR#' id as a new string; nothing when missing.
    void AppendStringList(int16_t id, VArrayString* list) override;
    void GetStringList(int16_t id, VArrayString* list);
    // Null when the list is missing or empty.
    VArrayString* NewStringList(int16_t id);
    VArrayString* NewStringListByName(const VString* name);

protected:
    ConvertCallback ConvertRoutine() const { return fConvert; }
    // Forgets the cached string list (always, or only when it is resource).
    void ForgetCachedList() { fCachedList = nullptr; fCachedListId = -1; }
    void ForgetCachedListIf(Handle resource);

private:
    // The cached 'STR#' id when its handle still holds loaded data.
    Handle CachedList(int16_t id);

    ConvertCallback fConvert = nullptr;
    Handle fCachedList = nullptr;
    int16_t fCachedListId = -1;
};

// --- helpers shared by the resource file classes ---

// The name as a Mac Roman Pascal string of at most 255 characters (out holds
// 256 bytes); empty for null.
void ResourceNameToPString(const VString* name, unsigned char* out);


// Item index (from 1) of the string list at data; false when the count is
// below index or the item lies (in part) past size. The count is read in
// host order.
bool StringListItem(const void* data, int32_t size, int16_t index, unsigned char* out);
// The number of items that lie wholly inside the data (at most the count).
int16_t StringListItemCount(const void* data, int32_t size);
