/*
 * Loads a colour icon's resource into a handle the icon owns, takes its size, and builds drawing
 * bitmaps from it through a replaceable set of builders. The given resource file is tried first
 * and the application's second; when neither serves, the icon stays empty. Bitmaps are deleted
 * through the builders installed at that moment, so icons should release theirs before the
 * builders are switched.
 */
#include "framework/graphics/VIcon.h"

#include "framework/graphics/AppResourceFile.h"
#include "framework/graphics/ColorIconData.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/files/VResourceFile.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/HookRegistry.h"

#include <initializer_list>

namespace {

NullIconBitmaps sNullBitmaps;
// Never null, so calls through it need no check.
IconBitmaps* sBitmaps = &sNullBitmaps;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kBitmapsSlotListed = (RegisterDelegateSlot("IconBitmaps",
    [](const void*) { return sBitmaps != &sNullBitmaps; }, nullptr), true);

} // namespace

void SetIconBitmaps(IconBitmaps& bitmaps)
{
    sBitmaps = &bitmaps;
}

void ResetIconBitmaps()
{
    sBitmaps = &sNullBitmaps;
}

// --- construction ---

VIcon::VIcon(VPainter*, VResourceFile* file, int16_t id)
{
    if (LoadFrom(file, id))
        return;
    VResourceFile* app = AppResourceFile();
    // A failed lookup is not repeated in the same file; a null app is turned away by LoadFrom.
    if (app != file)
        LoadFrom(app, id);
}

VIcon::VIcon(VPainter*, VResourceFile* file, const char* name)
{
    LoadByName(file, [name](VResourceFile* f) {
        // A null name answers -1, the not-found id, in both files, so the icon stays empty.
        return name != nullptr ? f->GetIDByCName(kColorIconResourceType, name) : int16_t(-1);
    });
}

VIcon::VIcon(VPainter*, VResourceFile* file, const unsigned char* name)
{
    LoadByName(file, [name](VResourceFile* f) {
        return name != nullptr ? f->GetIDByPName(kColorIconResourceType, name) : int16_t(-1);
    });
}

VIcon::VIcon(VPainter*, VResourceFile* file, const VString& name)
{
    LoadByName(file, [&name](VResourceFile* f) { return f->GetIDByName(kColorIconResourceType, &name); });
}

VIcon::VIcon(const VIcon& other)
    : VShape()
    , fResourceID(other.fResourceID)
{
    if (other.fData != nullptr && gMemoryMgr != nullptr)
        fData = gMemoryMgr->CloneHandle(other.fData);
    // The size comes from the other icon's box, not from the data, so it is copied even when no
    // data was cloned.
    StoreBounds(0, 0, other.Width(), other.Height());
}

VIcon::~VIcon()
{
    ReleaseBitmaps();
    if (fData != nullptr && gMemoryMgr != nullptr)
        gMemoryMgr->DisposeHandle(fData);
}

bool VIcon::LoadFrom(VResourceFile* file, int16_t id)
{
    if (file == nullptr)
        return false;
    Handle resource = file->GetResource(kColorIconResourceType, id, nullptr);
    if (resource == nullptr)
        return false;
    Handle data = file->DetachResource(resource);
    if (data == nullptr) {
        file->ReleaseResource(resource);
        return false;
    }
    // The old fData is not disposed of, so this may run only while the icon holds none; the
    // constructors try a second file only after the first gave nothing.
    fData = data;
    fResourceID = id;
    UpdateBounds();
    return true;
}

template <typename Lookup>
void VIcon::LoadByName(VResourceFile* file, Lookup lookup)
{
    if (file != nullptr) {
        const int16_t id = lookup(file);
        if (id != -1) {
            // Once this file knows the name, the application's file is not tried, even if the load
            // fails.
            LoadFrom(file, id);
            return;
        }
    }
    VResourceFile* app = AppResourceFile();
    if (app == nullptr || app == file)
        return;
    const int16_t id = lookup(app);
    if (id != -1)
        LoadFrom(app, id);
}

void VIcon::UpdateBounds()
{
    Rect bounds{0, 0, 0, 0};
    if (fData != nullptr && *fData != nullptr) {
        HandleLockGuard lock(fData);
        ReadColorIconBounds(lock.Data(), gMemoryMgr->GetHandleSize(fData), &bounds);
    }
    // A pixel map with left 4, top 2, right 36 and bottom 34 gives a box of 32 by 32 at (0, 0).
    StoreBounds(0, 0, int32_t(bounds.right) - bounds.left, int32_t(bounds.bottom) - bounds.top);
}

// --- bitmaps and pictures ---

void VIcon::PrepareBitmaps(VPainter* painter, Handle iconData)
{
    if (iconData == nullptr || *iconData == nullptr || gMemoryMgr == nullptr)
        return;
    HandleLockGuard lock(iconData);
    ColorIconRecords records;
    if (!ParseColorIcon(lock.Data(), gMemoryMgr->GetHandleSize(iconData), &records))
        return;
    // A bitmap that could not be made stays null and is tried again at the next call. One already
    // built is kept even if iconData has changed, so call ReleaseBitmaps first to rebuild.
    if (fMaskBitmap == nullptr)
        fMaskBitmap = sBitmaps->MakeMaskBitmap(painter, records.mask);
    if (fOneBitBitmap == nullptr)
        fOneBitBitmap = sBitmaps->MakeMaskBitmap(painter, records.bitMap);
    if (fColorBitmap == nullptr)
        fColorBitmap = sBitmaps->MakeBitmapFromPixMap(painter, records.pixMap);
}

void VIcon::ReleaseBitmaps()
{
    for (VIconBitmap* bitmap : {&fOneBitBitmap, &fMaskBitmap, &fColorBitmap}) {
        if (*bitmap != nullptr)
            sBitmaps->DeleteBitmap(*bitmap);
        *bitmap = nullptr;
    }
}

VPicture* VIcon::MakePicture(uint32_t backColor)
{
    if (sBitmaps == &sNullBitmaps)
        return nullptr;
    const int32_t x = X(), y = Y();
    SetPosition(0, 0);
    VPicture* picture = sBitmaps->RecordPicture(*this, backColor);
    SetPosition(x, y);
    return picture;
}
