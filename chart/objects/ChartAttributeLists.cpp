#include "chart/objects/ChartAttributeLists.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartObjects.h"

#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <vector>

namespace plotwell {

namespace {

constexpr uint16_t kSavedSelection = 1 << 13;
constexpr int32_t kFillSize = 14;
constexpr int32_t kPenSize = 16;

void PutHeader(Handle list, int32_t count, int16_t size, int16_t kind)
{
    std::memcpy(*list, &count, sizeof count);
    std::memcpy(*list + 4, &size, sizeof size);
    std::memcpy(*list + 6, &kind, sizeof kind);
}

int16_t EntrySizeOf(Handle list)
{
    int16_t size = 0;
    std::memcpy(&size, *list + 4, sizeof size);
    return size;
}

// Each object's selected bit kept in its bit 13, for the undo to show the
// selection it had.
void SaveSelectionForUndo(ChartArea& area)
{
    for (int16_t i = 1; area.objects != nullptr && i <= HandleListCount(area.objects); ++i) {
        ChartObjectHeader& header = *ObjectOf(HandleListAt(area.objects, i));
        header.flags = uint16_t((header.flags & ~kSavedSelection) | ((header.flags & kObjectSelected) != 0 ? kSavedSelection : 0));
    }
}

} // namespace

uint8_t* ObjectPenBytes(Handle object)
{
    const uint8_t kind = ObjectOf(object)->kind;
    if (kind < kObjectRectangle || kind > kObjectLine)
        return nullptr;
    return reinterpret_cast<uint8_t*>(&reinterpret_cast<ChartShapeObject*>(*object)->pen);
}

uint8_t* ObjectFillBytes(Handle object)
{
    const uint8_t kind = ObjectOf(object)->kind;
    if (kind < kObjectRectangle || kind > kObjectArc)
        return nullptr;
    return ObjectPenBytes(object) + sizeof(ChartPenSpec);
}

int16_t AttributeEntrySize(int16_t kind)
{
    switch (kind) {
    case 1:
    case 3: return 18;
    case 2:
    case 4:
    case 7: return 8;
    case 5:
    case 8:
    case 10: return 6;
    case 6: return 10;
    case 9: return 12;
    case 11: return 20;
    default: return 4;
    }
}

OSErr NewAttributeList(int16_t kind, int32_t count, Handle* out)
{
    const int16_t size = AttributeEntrySize(kind);
    *out = ChartNewHandle(kAttributeListHeader + count * size);
    if (*out == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    std::memset(**out, 0, size_t(kAttributeListHeader + count * size));
    PutHeader(*out, count, size, kind);
    return 0;
}

OSErr SetAttributeListCount(Handle list, int32_t count)
{
    ChartSetHandleSize(list, kAttributeListHeader + count * EntrySizeOf(list));
    if (TbMemError() != 0)
        return TbMemError();
    std::memcpy(*list, &count, sizeof count);
    return 0;
}

int32_t AttributeListCount(Handle list)
{
    int32_t count = 0;
    if (list != nullptr)
        std::memcpy(&count, *list, sizeof count);
    return count;
}

int16_t AttributeListKind(Handle list)
{
    int16_t kind = 0;
    if (list != nullptr)
        std::memcpy(&kind, *list + 6, sizeof kind);
    return kind;
}

uint8_t* AttributeEntry(Handle list, int32_t n)
{
    if (list == nullptr || n < 1 || n > AttributeListCount(list))
        return nullptr;
    return reinterpret_cast<uint8_t*>(*list) + kAttributeListHeader + (n - 1) * EntrySizeOf(list);
}

void DisposeAttributeList(Handle* variable)
{
    // No kind the object edits record keeps handles in its entries.
    ChartDisposeHandle(*variable);
    *variable = nullptr;
}

void ForgetUndo(ChartArea& area)
{
    if (area.undoKind == kUndoAttributes)
        DisposeAttributeList(&area.undoObjects);
    area.undoObjects = nullptr;
    area.undoKind = kUndoNone;
    area.undoState = 0;
}

OSErr SaveAttributesOfObjects(ChartArea& area, int16_t kind, AttributeGetter getter, const Handle* objects,
    int32_t count)
{
    std::vector<uint8_t> value(size_t(AttributeEntrySize(kind)));
    Handle list = nullptr;
    OSErr err = NewAttributeList(kind, count, &list);
    if (err != 0)
        return err;
    int32_t saved = 0;
    for (int32_t i = 0; i < count; ++i) {
        std::fill(value.begin(), value.end(), uint8_t(0));
        if (!getter(area, objects[i], value.data() + 4))
            continue;
        const int32_t id = ObjectOf(objects[i])->id;
        std::memcpy(value.data(), &id, sizeof id);
        ++saved;
        std::memcpy(AttributeEntry(list, saved), value.data(), value.size());
    }
    if (saved == 0) {
        DisposeAttributeList(&list);
        return 0;
    }
    err = SetAttributeListCount(list, saved);
    if (err != 0) {
        DisposeAttributeList(&list);
        return err;
    }
    ForgetUndo(area);
    area.undoObjects = list;
    area.undoKind = kUndoAttributes;
    area.undoState = 1;
    SaveSelectionForUndo(area);
    return 0;
}

OSErr SaveAttributesForUndo(ChartArea& area, int16_t kind, AttributeGetter getter, Handle objects)
{
    std::vector<Handle> list;
    for (int16_t i = 1; objects != nullptr && i <= HandleListCount(objects); ++i)
        list.push_back(HandleListAt(objects, i));
    return SaveAttributesOfObjects(area, kind, getter, list.data(), int32_t(list.size()));
}

bool GetObjectFill(ChartArea&, Handle object, uint8_t* value)
{
    const uint8_t* fill = ObjectFillBytes(object);
    if (fill != nullptr)
        std::memcpy(value, fill, kFillSize);
    return fill != nullptr;
}

bool GetObjectPen(ChartArea&, Handle object, uint8_t* value)
{
    const uint8_t* pen = ObjectPenBytes(object);
    if (pen != nullptr)
        std::memcpy(value, pen, kPenSize);
    return pen != nullptr;
}

bool GetObjectPosition(ChartArea& area, Handle object, uint8_t* value)
{
    DocRect bounds = {};
    if (!GetObjectBounds(area, object, &bounds))
        return false;
    const DocPoint corner = { bounds.top, bounds.left };
    std::memcpy(value, &corner, sizeof corner);
    return true;
}


namespace {

// The change bits each attribute code adds to the area's pending changes.
constexpr uint32_t kChangedFill = 0x800;
constexpr uint32_t kChangedPen = 0x2000 | 0x4000 | 0x8000;
constexpr uint32_t kChangedPosition = 0x3C0;
constexpr size_t kFillBytes = 14;
constexpr size_t kPenBytes = 16;

void SwapBytes(uint8_t* a, uint8_t* b, size_t size)
{
    uint8_t kept[kPenBytes];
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
        if (uint8_t* fill = ObjectFillBytes(object)) {
            SwapBytes(fill, value, kFillBytes);
            return kChangedFill;
        }
        return 0;
    case kAttributeWholePen:
        if (uint8_t* pen = ObjectPenBytes(object)) {
            SwapBytes(pen, value, kPenBytes);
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
