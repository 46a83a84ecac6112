// A drag of data between frames: the source makes the dragger, puts its
// flavours into the drag scrap and runs it. While the mouse moves, the
// frames under it that take the drag (their drop test: margins and flavours
// of their drag-and-drop properties) are told when the drag enters them
// (code 0), leaves them or is released (1) and moves over its own source
// area (2); the frame under the mouse at the release receives the drop and
// reads the scrap. The dragger owns its properties and its scrap; it is
// made for one drag and deleted by the source. Layer: framework/controls.
#pragma once

#include "framework/controls/VDragger.h"

#include "framework/graphics/VRect.h"

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <memory>

class VDragDropProperties;
class VDragScrap;

// What a frame told of a drag hears.
constexpr int32_t kDragEntered = 0;
constexpr int32_t kDragLeft = 1;
constexpr int32_t kDragWithinSource = 2;
// The cursor a drag of data shows.
constexpr int32_t kDragDropCursor = 601;

// The kind of one drag and its modifier keys.
class DragDropInfo : public VObject {
public:
    // With readKeys the keys are read at once, else they are up.
    DragDropInfo(int16_t value, bool readKeys);

    // Reads the three keys again.
    void UpdateModifiers();

    int16_t GetValue() const { return fValue; }
    bool IsShiftDown() const { return fShift; }
    bool IsAltDown() const { return fAlt; }
    bool IsControlDown() const { return fControl; }

private:
    int16_t fValue;
    bool fShift = false;
    bool fAlt = false;
    bool fControl = false;
};

// What a host hands a plug-in area of a drag that comes over it: the
// drag's properties block (null: none), its drag kinds, its source
// rectangle and the mouse point (both global), and, for a drag moving over
// the area, what it does there (kDragEntered, kDragLeft or
// kDragWithinSource). A drag over the area gets the dragger's source
// rectangle back in source.
struct DragDescription {
    const uint8_t* properties = nullptr;
    int32_t propertiesSize = 0;
    uint32_t dragFlags = 0;
    Rect source{};
    Point where{};
    int16_t code = kDragEntered;
};
// The description that goes with the area event being sent (the event's
// 32-bit message cannot hold its address: a message other than 0 says
// there is one). The sender sets it for the call; null otherwise.
extern DragDescription* gAreaDragDescription;

class VDragDropDragger : public VDragger {
public:
    // A drag a host describes: its properties copied from the description's
    // block (empty ones without a block), its kinds and source rectangle.
    explicit VDragDropDragger(const DragDescription& description);
    // A drag of the frame pressed at (x, y), of the drag kinds; the
    // frame's own properties say what it offers.
    VDragDropDragger(VFrame* dragged, int32_t x, int32_t y, uint32_t dragFlags);
    ~VDragDropDragger() override;

    // Made at the first call; the source puts its flavours there.
    VDragScrap* GetDragScrap();
    // The drag's own properties, null when the dragged frame's count.
    VDragDropProperties* GetProperties() const { return fProperties.get(); }
    void SetProperties(std::unique_ptr<VDragDropProperties> properties);
    uint32_t GetDragFlags() const { return fDragFlags; }
    // The area (in the drag's global points) over which moving within the
    // source frame tells it kDragWithinSource.
    void SetSourceRect(const VRect& source) { fSource = source; }
    const VRect& GetSourceRect() const { return fSource; }
    // The drag's kind and keys, valid while it runs.
    const DragDropInfo& GetInfo() const { return fInfo; }

    // --- VDragger ---
    void Begin() override;
    void Move(VFrame* previous, VFrame* current, int32_t dx, int32_t dy) override;
    void End(VFrame* drop) override;
    VFrame* FindDropFrame(const VPoint& point) override;

private:
    // Tells the frame what the drag does at the global point.
    void Tell(VFrame* frame, int32_t x, int32_t y, int32_t code);
    void CurrentPoint(int32_t* x, int32_t* y) const;

    VRect fSource;
    uint32_t fDragFlags;
    std::unique_ptr<VDragDropProperties> fProperties;
    std::unique_ptr<VDragScrap> fScrap;
    DragDropInfo fInfo{0, false};
};
