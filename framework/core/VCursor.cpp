// The program's current mouse cursor: loads the cursor of its id and hands
// it to the toolbox, releasing the cursor resource it loaded before.
#include "framework/core/VCursor.h"

#include "framework/core/VEngineServices.h"
#include "framework/core/VResourceSource.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbResources.h"

VCursor* gCursor = nullptr;

namespace {

// The 'CURS' resource of the id: from the framework's resource file when
// there is one, else from the chain of open resource files.
Handle LoadCursorResource(int16_t id)
{
    Handle cursor = nullptr;
    if (VResourceSource* file = FrameworkResources(); file != nullptr && file->IsOpen())
        cursor = file->GetResource(kCursorResourceType, id, nullptr);
    if (cursor == nullptr)
        cursor = TbGetResource(kCursorResourceType, id);
    return cursor;
}

} // namespace

VCursor::VCursor()
{
    Apply();
}

VCursor::~VCursor()
{
    // Standard cursors are no resources: releasing them does nothing.
    if (fHandle != nullptr)
        TbReleaseResource(fHandle);
    fHandle = nullptr;
    if (gCursor == this)
        gCursor = nullptr;
}

void VCursor::SetCursorId(int32_t id)
{
    if (id == fId)
        return;
    fId = id;
    if (id != kCursorUnchanged)
        Apply();
}

void VCursor::Apply()
{
    if (fHandle != nullptr) {
        // The shown cursor keeps a copy of its image, so the resource can go
        // before the next one is shown.
        TbReleaseResource(fHandle);
        fHandle = nullptr;
    }
    int32_t id = fId == kCursorAtStart ? kCursorWatch : fId;
    if (id == kCursorUnchanged)
        return;
    if (id >= kCursorIBeam && id <= kCursorWatch)
        fHandle = TbGetCursor(int16_t(id));
    else if (id != kCursorArrow)
        fHandle = LoadCursorResource(int16_t(id));
    if (fHandle != nullptr)
        TbSetCursor(fHandle);
    else
        TbSetArrowCursor();
}

void VCursor::ToggleBusy()
{
    if (fId == kCursorBusy1)
        SetCursorId(kCursorBusy2);
    else if (fId == kCursorBusy2)
        SetCursorId(kCursorBusy1);
}

int32_t CursorIdForKind(int32_t kind)
{
    switch (kind) {
    case 1:
        return kCursorGrip;
    case 2:
    case 3:
        return 9004;
    case 4:
    case 5:
        return 9003;
    case 6:
    case 9:
        return kCursorBusy1;
    case 7:
    case 8:
        return kCursorBusy2;
    default:
        return kind;
    }
}

void SetCursorVisible(bool visible)
{
    if (visible)
        TbShowCursor();
    else
        TbHideCursor();
}

void ObscureCursorCall()
{
    TbObscureCursor();
}
