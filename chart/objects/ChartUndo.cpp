/*
 * Undoes and redoes by exchange: what is taken from an object goes into the record in the same
 * pass, so no separate redo data exists. UndoLastAction puts back the selection, gives an
 * attribute record to ReplayAttributeChange and flips undoState. The replay finds each entry's
 * object by id, and SwapEntry trades its bytes through SwapBytes or moves it. The resulting change
 * bits gather in area.changedParts.
 */
#include "chart/objects/ChartUndo.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartAttributeLists.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartObjects.h"

#include <cstring>

namespace plotwell {

namespace {

// The change bits each attribute code adds to the area's pending changes.
constexpr uint32_t kChangedFill = 0x800;
constexpr uint32_t kChangedPen = 0x2000 | 0x4000 | 0x8000;
constexpr uint32_t kChangedPosition = 0x3C0;
constexpr uint16_t kSavedSelection = 1 << 13;
constexpr size_t kFillSize = 14;
constexpr size_t kPenSize = 16;

uint8_t* PenBytes(Handle object)
{
    const uint8_t kind = ObjectOf(object)->kind;
    // The test leans on the order of the kind codes: the kinds with a pen run from rectangle to
    // line, those with a fill stop earlier, at arc.
    if (kind < kObjectRectangle || kind > kObjectLine)
        return nullptr;
    return reinterpret_cast<uint8_t*>(&reinterpret_cast<ChartShapeObject*>(*object)->pen);
}

uint8_t* FillBytes(Handle object)
{
    const uint8_t kind = ObjectOf(object)->kind;
    if (kind < kObjectRectangle || kind > kObjectArc)
        return nullptr;
    // The fill is taken to start right behind the pen, so the shape layouts must keep it there.
    return PenBytes(object) + sizeof(ChartPenSpec);
}

void SwapBytes(uint8_t* a, uint8_t* b, size_t size)
{
    // Sized for the pen's 16 bytes, the larger of the two values; a bigger size would overrun it.
    uint8_t kept[kPenSize];
    std::memcpy(kept, a, size);
    std::memcpy(a, b, size);
    std::memcpy(b, kept, size);
}

// Swaps one entry's value with the object's; the change bits, 0 when the
// object has not the attribute.
uint32_t SwapEntry(ChartArea& area, int16_t kind, Handle object, uint8_t* value)
{
    switch (kind) {
    case kAttributeFill:
        if (uint8_t* fill = FillBytes(object)) {
            SwapBytes(fill, value, kFillSize);
            return kChangedFill;
        }
        return 0;
    case kAttributeWholePen:
        if (uint8_t* pen = PenBytes(object)) {
            SwapBytes(pen, value, kPenSize);
            return kChangedPen;
        }
        return 0;
    case kAttributePosition: {
        DocRect bounds = {};
        if (!GetObjectBounds(area, object, &bounds))
            return 0;
        DocPoint saved = {};
        std::memcpy(&saved, value, sizeof saved);
        const DocPoint now = { bounds.top, bounds.left };
        // With the object now at left 10240, top 95904 and left 0, top 100000 saved, the offsets
        // are -10240 and 4096.
        OffsetObject(area, saved.x - now.x, saved.y - now.y, object);
        std::memcpy(value, &now, sizeof now);
        return kChangedPosition;
    }
    default:
        return 0;
    }
}

// Shows the selection the objects had when the step was recorded.
void RestoreSavedSelection(ChartArea& area)
{
    // Looks at the page's direct entries, numbered from 1; members inside a group keep their
    // flags.
    for (int16_t i = 1; area.objects != nullptr && i <= HandleListCount(area.objects); ++i) {
        ChartObjectHeader& header = *ObjectOf(HandleListAt(area.objects, i));
        header.flags = uint16_t((header.flags & ~kObjectSelected) | ((header.flags & kSavedSelection) != 0 ? kObjectSelected : 0));
    }
}

} // namespace

uint32_t ReplayAttributeChange(ChartArea& area, Handle record, Handle)
{
    const int16_t kind = AttributeListKind(record);
    uint32_t changes = 0;
    for (int32_t n = AttributeListCount(record); n >= 1; --n) {
        uint8_t* entry = AttributeEntry(record, n);
        int32_t id = 0;
        std::memcpy(&id, entry, sizeof id);
        Handle object = FindObjectById(area, id);
        // An id no longer found is passed over, and its entry keeps the saved value.
        if (object == nullptr)
            continue;
        const uint32_t bits = SwapEntry(area, kind, object, entry + sizeof id);
        if (bits != 0)
            ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectChanged);
        changes |= bits;
    }
    area.changedParts |= changes;
    return changes;
}

bool UndoLastAction(ChartArea& area)
{
    if (area.undoKind == kUndoNone || area.undoObjects == nullptr)
        return false;
    area.documentDirty = 1;
    RestoreSavedSelection(area);
    if (area.undoKind == kUndoAttributes)
        (void)ReplayAttributeChange(area, area.undoObjects, area.objects);   // what changed is in changedParts
    area.undoState = area.undoState != 0 ? 0 : 1;
    area.changedParts |= 1;
    return true;
}

} // namespace plotwell
