// What the core reads from a resource file: typed blocks by type and id, and
// the 'STR '/'STR#' string readers. The files layer's resource files
// implement it (VResourceFile derives from it), so the core's loaders take a
// source without knowing the files layer. Handles stay the source's; callers
// give them back through ReleaseResource.
#pragma once

#include "framework/core/VObject.h"

class VArrayString;
class VArrayWord;

constexpr uint32_t kStringResourceType = FourCC("STR ");
constexpr uint32_t kStringListResourceType = FourCC("STR#");

class VResourceSource : public VObject {
public:
    VResourceSource() = default;
    ~VResourceSource() override = default;
    VResourceSource(const VResourceSource&) = delete;
    VResourceSource& operator=(const VResourceSource&) = delete;

    virtual bool IsOpen() const = 0;
    // wasLoaded may be null.
    virtual Handle GetResource(uint32_t type, int16_t id, bool* wasLoaded) = 0;
    virtual int16_t GetIDByPName(uint32_t type, const unsigned char* name) = 0;
    // A name that is the decimal text of its own value ("128", not "0128")
    // is taken as the id; any other is a name.
    virtual int16_t GetIDByName(uint32_t type, const VString* name) = 0;
    // A new array the caller owns.
    virtual VArrayWord* GetResourceIDs(uint32_t type) = 0;
    virtual void ReleaseResource(Handle resource) = 0;
    virtual void* LockResource(Handle resource) = 0;
    virtual void UnlockResource(Handle resource) = 0;
    virtual uint32_t GetResourceSize(Handle resource) = 0;

    // index < 1: the 'STR ' resource id; index >= 1: item index of 'STR#'
    // id. out is emptied first and stays empty when the resource or item is
    // missing or damaged.
    virtual void GetString(VString* out, int16_t id, int16_t index) = 0;
    // Appends every item of 'STR#' id as a new string; nothing when missing.
    virtual void AppendStringList(int16_t id, VArrayString* list) = 0;
};
