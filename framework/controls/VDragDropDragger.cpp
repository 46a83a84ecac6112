/*
 * Carries data from one frame to another on top of VDragger's tracking loop, which calls Begin,
 * then Move for each step, then End. Each of these works out the drag's current global point and
 * passes it, in the receiving frame's own coordinates, to TrackDrag or Drop together with fInfo.
 * The properties and the scrap say what is carried, so a source sets them up before the loop runs.
 */
#include "framework/controls/VDragDropDragger.h"

#include "framework/controls/VDragDropProperties.h"
#include "framework/controls/VDragScrap.h"
#include "framework/ui/VFrame.h"

#include "framework/graphics/VPoint.h"

#include "framework/core/VSystem.h"

namespace {

// The base's data word of a drag-and-drop drag.
constexpr int32_t kDragDropData = 3;

} // namespace

DragDescription* gAreaDragDescription = nullptr;

// --- DragDropInfo ---

DragDropInfo::DragDropInfo(int16_t value, bool readKeys)
    : fValue(value)
{
    if (readKeys)
        UpdateModifiers();
}

void DragDropInfo::UpdateModifiers()
{
    fShift = VSystem::IsShiftDown();
    fAlt = VSystem::IsAltDown();
    fControl = VSystem::IsControlDown();
}

// --- VDragDropDragger ---

VDragDropDragger::VDragDropDragger(VFrame* dragged, int32_t x, int32_t y, uint32_t dragFlags)
    : VDragger(dragged, x, y)
    , fDragFlags(dragFlags)
{
    SetData(kDragDropData);
}

VDragDropDragger::VDragDropDragger(const DragDescription& description)
    : fSource(description.source)
    , fDragFlags(description.dragFlags)
{
    SetData(kDragDropData);
    // A missing or empty block still yields an object, so a described drag, which has no dragged
    // frame to fall back on, starts with properties of its own.
    fProperties = description.properties != nullptr && description.propertiesSize > 0
        ? std::make_unique<VDragDropProperties>(description.properties, description.propertiesSize)
        : std::make_unique<VDragDropProperties>();
}

VDragDropDragger::~VDragDropDragger() = default;

VDragScrap* VDragDropDragger::GetDragScrap()
{
    if (fScrap == nullptr)
        fScrap = std::make_unique<VDragScrap>(this);
    return fScrap.get();
}

void VDragDropDragger::SetProperties(std::unique_ptr<VDragDropProperties> properties)
{
    fProperties = std::move(properties);
}

void VDragDropDragger::CurrentPoint(int32_t* x, int32_t* y) const
{
    int32_t dx = 0, dy = 0;
    GetStartPoint(x, y);
    GetDelta(&dx, &dy);
    *x += dx;
    *y += dy;
}

void VDragDropDragger::Tell(VFrame* frame, int32_t x, int32_t y, int32_t code)
{
    // Taking off the frame's origin makes the point local: global (210, 95) over a frame at (200,
    // 80) is told as (10, 15).
    int32_t ox = 0, oy = 0;
    frame->GetGlobalOrigin(&ox, &oy);
    frame->TrackDrag(this, VPoint(x - ox, y - oy), code, fInfo);
}

void VDragDropDragger::Begin()
{
    // The drag's information starts of kind 0 with the keys up; each step
    // reads them again. A drag that starts in a frame shows the drag
    // cursor.
    if (HasOutlineOption())
        SetDragCursor(kDragDropCursor);
    VFrame* drop = GetDropFrame(nullptr, nullptr);
    if (drop == nullptr)
        return;
    int32_t x = 0, y = 0;
    CurrentPoint(&x, &y);
    Tell(drop, x, y, kDragEntered);
}

void VDragDropDragger::Move(VFrame* previous, VFrame* current, int32_t dx, int32_t dy)
{
    fInfo.UpdateModifiers();
    int32_t x = 0, y = 0;
    CurrentPoint(&x, &y);
    // Staying in one frame gives kDragWithinSource only inside the source rectangle. Elsewhere the
    // same frame is told kDragLeft at the old point and then kDragEntered at the new one.
    if (previous != nullptr && previous == current && fSource.ContainsPoint(VPoint(x, y))) {
        Tell(current, x, y, kDragWithinSource);
        return;
    }
    if (previous != nullptr)
        Tell(previous, x - dx, y - dy, kDragLeft);
    if (current != nullptr)
        Tell(current, x, y, kDragEntered);
}

void VDragDropDragger::End(VFrame* drop)
{
    if (drop == nullptr)
        return;
    // The drop sees the keys as they are at the release (a copy or a move).
    fInfo.UpdateModifiers();
    int32_t x = 0, y = 0;
    CurrentPoint(&x, &y);
    // The frame hears kDragLeft before Drop, so it can end its tracking before it takes the data.
    Tell(drop, x, y, kDragLeft);
    int32_t ox = 0, oy = 0;
    drop->GetGlobalOrigin(&ox, &oy);
    drop->Drop(this, VPoint(x - ox, y - oy), fInfo);
}

VFrame* VDragDropDragger::FindDropFrame(const VPoint& point)
{
    // The locator is asked for a frame that takes this drag, where the base class asks just for
    // the frame under the point.
    VDropFrameLocator* locator = GetLocator();
    return locator != nullptr ? locator->LocateTarget(this, RootFrame(), point) : nullptr;
}
