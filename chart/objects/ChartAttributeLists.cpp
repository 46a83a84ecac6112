/*
 * Keeps a single undoable step per area and plays it back and forth. A change first saves what it
 * is about to overwrite, as an attribute list of ids and old values, a copy of the page's list, or
 * a block of kept characters, and hands that to RecordUndo, which drops the step before it.
 * UndoLastAction then exchanges the saved data with the live data, so a second call redoes what
 * the first undid. The area's undoObjects, undoKind, undoState and two extra byte fields are
 * shared by all of this; the extras have to be filled after RecordUndo, because recording clears
 * them.
 */
#include "chart/objects/ChartAttributeLists.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartEdits.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartTextObjects.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbScrap.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace plotwell {

namespace {
constexpr uint32_t kTextScrapType = 0x54455854;   // 'TEXT'
} // namespace

namespace {

// A flag bit borrowed in each object's header. It is written when a step is recorded and read when
// the step is undone or redone, so nothing else may store a meaning in bit 13.
constexpr uint16_t kSavedSelection = 1 << 13;
constexpr int32_t kFillSize = 14;
constexpr int32_t kPenSize = 16;

// An attribute list begins with its count in bytes 0 to 3, the size of one entry in bytes 4 and 5
// and the kind in bytes 6 and 7. The size is kept in the list itself, so entries can be found
// without asking AttributeEntrySize again.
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
    // The bit is cleared before it is set again, so a mark left by an earlier step does not
    // survive on an object that is no longer selected.
    for (int16_t i = 1; area.objects != nullptr && i <= HandleListCount(area.objects); ++i) {
        ChartObjectHeader& header = *ObjectOf(HandleListAt(area.objects, i));
        header.flags = uint16_t((header.flags & ~kSavedSelection) | ((header.flags & kObjectSelected) != 0 ? kSavedSelection : 0));
    }
}

} // namespace

// Points into the object's own block, or is null for a kind outside the range from rectangle to
// line. The test relies on the order of the kind constants, and the pointer must not be used after
// the block has moved or been disposed.
uint8_t* ObjectPenBytes(Handle object)
{
    const uint8_t kind = ObjectOf(object)->kind;
    if (kind < kObjectRectangle || kind > kObjectLine)
        return nullptr;
    return reinterpret_cast<uint8_t*>(&reinterpret_cast<ChartShapeObject*>(*object)->pen);
}

// The fill is taken to lie directly behind the pen in the shape record, so the two must stay
// neighbours there. Each kind accepted here must also be accepted by ObjectPenBytes, as its result
// is used without a test for null.
uint8_t* ObjectFillBytes(Handle object)
{
    const uint8_t kind = ObjectOf(object)->kind;
    if (kind < kObjectRectangle || kind > kObjectArc)
        return nullptr;
    return ObjectPenBytes(object) + sizeof(ChartPenSpec);
}

// The size of one entry: 4 bytes for the object's id plus the value its getter writes. A 14-byte
// fill gives 18, a 4-byte colour 8, a 2-byte width 6, a whole 16-byte pen 20 and a point of two
// 32-bit coordinates 12. A getter that writes more than the size less 4 would run past the entry,
// so a new kind needs its size here first. Kinds not named hold the id alone.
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
    // The id, the handle of the saved attributes, the justification.
    case 6: return int16_t(4 + sizeof(Handle) + 2);
    case 9: return 12;
    case 11: return 20;
    default: return 4;
    }
}

// The block is cleared before the header goes in, so entries not yet filled read as id 0 and, in a
// text list, as a null handle. The caller owns the list and gives it up by passing it to
// RecordUndo or DisposeAttributeList.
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

// The count is written after the resize has succeeded, so a failed call leaves the old count in
// place. Entries added by growing are not cleared here, and the blocks owned by text entries that
// are cut off are not disposed.
OSErr SetAttributeListCount(Handle list, int32_t count)
{
    ChartSetHandleSize(list, kAttributeListHeader + count * EntrySizeOf(list));
    // The error is read straight after the resize, since a later memory call may replace it.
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

// Entries are counted from 1, and 0 or a number above the count gives null. With 8-byte entries
// the third one starts 16 bytes after the header. Entry sizes such as 6 or 18 leave values on
// addresses that are not multiples of 4, which is why ids and values are moved with memcpy and not
// read through a cast pointer.
uint8_t* AttributeEntry(Handle list, int32_t n)
{
    if (list == nullptr || n < 1 || n > AttributeListCount(list))
        return nullptr;
    return reinterpret_cast<uint8_t*>(*list) + kAttributeListHeader + (n - 1) * EntrySizeOf(list);
}

// Takes the address of the caller's variable so that it can be set to null, which keeps a disposed
// list from being used or disposed again through it.
void DisposeAttributeList(Handle* variable)
{
    if (*variable != nullptr && AttributeListKind(*variable) == kAttributeText) {
        // Each entry owns the block of the attributes it saved.
        for (int32_t n = 1; n <= AttributeListCount(*variable); ++n) {
            Handle saved = nullptr;
            // The owned handle stands right after the 4-byte id. It has to be fetched before the
            // list goes, as the list holds the step's reference to it.
            std::memcpy(&saved, AttributeEntry(*variable, n) + 4, sizeof saved);
            ChartDisposeHandle(saved);
        }
    }
    ChartDisposeHandle(*variable);
    *variable = nullptr;
}

namespace {

bool OnList(Handle list, Handle object)
{
    for (int16_t i = 1; list != nullptr && i <= HandleListCount(list); ++i)
        if (HandleListAt(list, i) == object)
            return true;
    return false;
}

// These steps keep a copy of the page's whole object list: undoing puts the copy in place of the
// page's list, and redoing runs the command again. The range test needs the kinds from kUndoToEnd
// to kUndoUngrouped to stay next to each other in the enumeration.
bool IsListStep(uint8_t kind)
{
    return kind == kUndoDeleted || kind == kUndoCut || (kind >= kUndoToEnd && kind <= kUndoUngrouped);
}

} // namespace

namespace {

constexpr int16_t kEditMenu = 3;
constexpr int16_t kEditUndoItem = 1;

// The Edit menu's undo item is enabled while the area has a step.
void UpdateUndoItem(ChartArea& area)
{
    const bool on = area.undoKind != kUndoNone;
    // The area's own mask is changed even while the area is inactive; the real menu is touched for
    // an active area alone. With item 1 the bit is 1 << 1, so the mask gains or loses the value 2.
    uint32_t& enabled = area.menuStates[kEditMenu].enabled;
    enabled = on ? enabled | (1u << kEditUndoItem) : enabled & ~(1u << kEditUndoItem);
    if (gChart == nullptr || area.active == 0)
        return;
    // The global menu table counts from 0 while menu numbers count from 1, so menu 3 is found at
    // index 2.
    if (MenuHandle edit = reinterpret_cast<MenuHandle>(gChart->menus[kEditMenu - 1])) {
        if (on)
            TbEnableMenuItem(edit, kEditUndoItem);
        else
            TbDisableMenuItem(edit, kEditUndoItem);
    }
}

} // namespace

// Drops the step and whatever it alone still owns, which depends on the side it stands on. An
// object on the page belongs to the page; one that the step took off, or that its undo took off,
// belongs to the step and is disposed here. Disposing by kind alone would either leak objects or
// free ones the page still shows.
void ForgetUndo(ChartArea& area)
{
    Handle data = area.undoObjects;
    const bool done = area.undoState != 0;
    switch (area.undoKind) {
    case kUndoAttributes:
    case kUndoEditedTextStyle:
    case kUndoMoved:
    case kUndoRotated: DisposeAttributeList(&data); break;
    case kUndoBounds:
    case kUndoLinePoint:
        ForgetKeptObject(area, &data);
        break;
    // While the step stands done, the added objects are on the page and just the list that names
    // them is disposed.
    case kUndoAdded:
        // Undone, the added objects are no longer the page's but the step's.
        for (int16_t i = 1; !done && data != nullptr && i <= HandleListCount(data); ++i) {
            Handle object = HandleListAt(data, i);
            DisposeObject(area, &object);
        }
        ChartDisposeHandle(data);
        break;
    case kUndoDeleted:
    case kUndoCut:
    case kUndoUngrouped:
        // The copy of the page before the step holds the objects (or group
        // shells) that left the page; only the step keeps them now.
        for (int16_t i = 1; done && data != nullptr && i <= HandleListCount(data); ++i) {
            Handle object = HandleListAt(data, i);
            // The copy also names objects that never left the page. With A, B and C in the copy
            // and A and C on the page, B alone is disposed.
            if (OnList(area.objects, object))
                continue;
            // The members of an ungrouped group live on as objects of the page, so the shell goes
            // without them; a deleted object goes whole.
            if (area.undoKind == kUndoUngrouped)
                DisposeGroupShell(area, &object);
            else
                DisposeObject(area, &object);
        }
        ChartDisposeHandle(data);
        break;
    default: ChartDisposeHandle(data); break;
    }
    area.undoObjects = nullptr;
    area.undoKind = kUndoNone;
    area.undoState = 0;
    // Cleared so that the next step does not inherit a direction, an id or a text range. Callers
    // therefore write their extras after RecordUndo, never before it.
    std::memset(area.undoExtra, 0, sizeof area.undoExtra);
    std::memset(area.undoExtra2, 0, sizeof area.undoExtra2);
    UpdateUndoItem(area);
}

// Takes over the data, which the area owns from here on; the caller must neither dispose it nor
// pass in the data of the step that is pending, since that step is forgotten first. State 1 means
// the action stands done, 0 that it stands undone. The selection is noted as it is at this call,
// so a caller has to record while the selection it wants back is still set.
void RecordUndo(ChartArea& area, uint8_t kind, Handle data)
{
    ForgetUndo(area);
    area.undoObjects = data;
    area.undoKind = kind;
    area.undoState = 1;
    SaveSelectionForUndo(area);
    UpdateUndoItem(area);
}

// Copies the handles and not the objects behind them, so the page and the copy name the same
// objects. Who disposes an object that is on just one of the two lists is settled in ForgetUndo.
OSErr CopyPageList(ChartArea& area, Handle* out)
{
    const int16_t count = HandleListCount(area.objects);
    const OSErr err = NewObjectList(count, out);
    if (err != 0)
        return err;
    for (int16_t i = 1; i <= count; ++i)
        SetHandleListAt(*out, i, HandleListAt(area.objects, i));
    return 0;
}

// Must run before the attributes are changed, as it reads the values the undo will bring back.
// Objects whose getter says no are left out: if one of three has the attribute, the list is made
// for 3 entries and cut to 1. When none has it, the result is still 0 and the step recorded before
// stays in place.
OSErr SaveAttributesOfObjects(ChartArea& area, int16_t kind, AttributeGetter getter, const Handle* objects,
    int32_t count)
{
    // The getter writes into this buffer and not into the list, so no pointer into the list's
    // block is held over a call that may allocate, as the text getter does.
    std::vector<uint8_t> value(size_t(AttributeEntrySize(kind)));
    Handle list = nullptr;
    OSErr err = NewAttributeList(kind, count, &list);
    if (err != 0)
        return err;
    int32_t saved = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Cleared for each object, so an entry never carries bytes of the object before it.
        std::fill(value.begin(), value.end(), uint8_t(0));
        if (!getter(area, objects[i], value.data() + 4))
            continue;
        const int32_t id = ObjectOf(objects[i])->id;
        std::memcpy(value.data(), &id, sizeof id);
        ++saved;
        // The entry is looked up after the count of saved ones has gone up, because entries are
        // numbered from 1.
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
    RecordUndo(area, kUndoAttributes, list);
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

// Saves the top left corner of the bounds, not the whole rectangle. That is enough to undo a move,
// because SwapEntry turns the difference between two corners into an offset.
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

// Where a fill or pen keeps its colour, and a pen its width.
constexpr int32_t kColorAt = 2;
constexpr int32_t kPenWidthAt = 14;

// The two arrow bytes are read and swapped as a pair starting at this field, so the field and the
// byte after it must stay together in the line record.
uint8_t* ArrowBytes(Handle object)
{
    if (ObjectOf(object)->kind != kObjectLine)
        return nullptr;
    return &reinterpret_cast<ChartLineObject*>(*object)->created;
}

uint8_t* CornerBytes(Handle object)
{
    if (ObjectOf(object)->kind != kObjectRectangle)
        return nullptr;
    return reinterpret_cast<uint8_t*>(&reinterpret_cast<ChartRectangleObject*>(*object)->cornerRounding);
}

// Turns a null source into a plain "has not the attribute", which lets the getters pass on the
// result of a pointer lookup without testing it themselves.
bool Copy(const uint8_t* from, size_t size, uint8_t* value)
{
    if (from != nullptr)
        std::memcpy(value, from, size);
    return from != nullptr;
}

} // namespace

bool GetObjectFillColor(ChartArea&, Handle object, uint8_t* value)
{
    const uint8_t* fill = ObjectFillBytes(object);
    return Copy(fill != nullptr ? fill + kColorAt : nullptr, 4, value);
}

bool GetObjectPenColor(ChartArea&, Handle object, uint8_t* value)
{
    const uint8_t* pen = ObjectPenBytes(object);
    return Copy(pen != nullptr ? pen + kColorAt : nullptr, 4, value);
}

bool GetObjectPenWidth(ChartArea&, Handle object, uint8_t* value)
{
    const uint8_t* pen = ObjectPenBytes(object);
    return Copy(pen != nullptr ? pen + kPenWidthAt : nullptr, 2, value);
}

bool GetObjectCorner(ChartArea&, Handle object, uint8_t* value)
{
    return Copy(CornerBytes(object), 4, value);
}

bool GetObjectArrows(ChartArea&, Handle object, uint8_t* value)
{
    return Copy(ArrowBytes(object), 2, value);
}

bool GetObjectRotation(ChartArea&, Handle object, uint8_t* value)
{
    const int16_t angle = ObjectOf(object)->angle;
    std::memcpy(value, &angle, sizeof angle);
    return true;
}

// Puts the attributes in a block of their own and stores its handle, followed by the
// justification, as the value. The list entry becomes the owner of that block, and
// DisposeAttributeList frees it. When the block cannot be made the object counts as not having the
// attribute and gets no entry.
bool GetObjectTextAttributes(ChartArea&, Handle object, uint8_t* value)
{
    if (ObjectOf(object)->kind != kObjectText)
        return false;
    const ChartTextAttributes attributes = TextObjectAttributes(object);
    Handle saved = ChartNewHandle(int32_t(sizeof attributes));
    if (saved == nullptr)
        return false;
    std::memcpy(*saved, &attributes, sizeof attributes);
    std::memcpy(value, &saved, sizeof saved);
    const int16_t justification = attributes.justification;
    std::memcpy(value + sizeof saved, &justification, sizeof justification);
    return true;
}

// Writes nothing on purpose: entries of this sort have room for the id alone, and the caller puts
// that in itself.
bool GetObjectId(ChartArea&, Handle, uint8_t*)
{
    return true;
}

namespace {

// The change bits each attribute code adds to the area's pending changes.
constexpr uint32_t kChangedFill = 0x800;
constexpr uint32_t kChangedFillColor = 0x1000;
constexpr uint32_t kChangedPen = 0x2000 | 0x4000 | 0x8000;
constexpr uint32_t kChangedPenPattern = 0x2000;
constexpr uint32_t kChangedPenColor = 0x4000;
constexpr uint32_t kChangedPenWidth = 0x8000;
constexpr uint32_t kChangedText = 0x3C0000;
constexpr uint32_t kChangedCorner = 0x800000;
constexpr uint32_t kChangedArrows = 0x30000;
constexpr uint32_t kChangedPosition = 0x3C0;
constexpr uint32_t kChangedRotation = 0x400;
constexpr size_t kFillBytes = 14;
constexpr size_t kPenBytes = 16;

void SwapBytes(uint8_t* a, uint8_t* b, size_t size)
{
    // The buffer is as large as a whole pen, so no swap may be longer than 16 bytes.
    uint8_t kept[kPenBytes];
    std::memcpy(kept, a, size);
    std::memcpy(a, b, size);
    std::memcpy(b, kept, size);
}

// The bits come back only when bytes were really swapped, so an object without the attribute adds
// nothing to the area's pending changes.
uint32_t SwapIf(uint8_t* in, uint8_t* value, size_t size, uint32_t bits)
{
    if (in == nullptr)
        return 0;
    SwapBytes(in, value, size);
    return bits;
}

// Exchanges the saved attributes with those the text has now. Afterwards both the block and the
// entry hold the present ones, so the next replay goes the other way.
uint32_t SwapText(ChartArea& area, Handle object, uint8_t* value)
{
    if (ObjectOf(object)->kind != kObjectText)
        return 0;
    Handle saved = nullptr;
    std::memcpy(&saved, value, sizeof saved);
    if (saved == nullptr)
        return 0;
    ChartTextAttributes now = TextObjectAttributes(object);
    ChartTextAttributes before;
    std::memcpy(&before, *saved, sizeof before);
    int16_t justification = 0;
    std::memcpy(&justification, value + sizeof saved, sizeof justification);
    // The justification in the entry wins over the one in the block, except for the value -128,
    // which leaves the block's own in force.
    if (justification != -128)
        before.justification = int8_t(justification);
    SetTextObjectAttributes(object, before);
    // Other attributes can give the text another height, so the automatic height is worked out
    // again after they are set.
    ApplyAutoHeight(area, object);
    std::memcpy(*saved, &now, sizeof now);
    justification = now.justification;
    std::memcpy(value + sizeof saved, &justification, sizeof justification);
    return kChangedText;
}

// Swaps one entry's value with the object's; the change bits, 0 when the
// object has not the attribute.
uint32_t SwapEntry(ChartArea& area, int16_t kind, Handle object, uint8_t* value)
{
    uint8_t* fill = ObjectFillBytes(object);
    uint8_t* pen = ObjectPenBytes(object);
    switch (kind) {
    case kAttributeFill: return SwapIf(fill, value, kFillBytes, kChangedFill);
    case kAttributeFillColor: return SwapIf(fill != nullptr ? fill + kColorAt : nullptr, value, 4, kChangedFillColor);
    // Swaps the first 14 bytes of the pen and leaves out the width, which starts at byte 14;
    // kAttributeWholePen swaps all 16.
    case kAttributePen: return SwapIf(pen, value, kFillBytes, kChangedPenPattern);
    case kAttributePenColor: return SwapIf(pen != nullptr ? pen + kColorAt : nullptr, value, 4, kChangedPenColor);
    case kAttributePenWidth: return SwapIf(pen != nullptr ? pen + kPenWidthAt : nullptr, value, 2, kChangedPenWidth);
    case kAttributeText: return SwapText(area, object, value);
    case kAttributeCorner: return SwapIf(CornerBytes(object), value, 4, kChangedCorner);
    case kAttributeArrows: return SwapIf(ArrowBytes(object), value, 2, kChangedArrows);
    case kAttributeWholePen: return SwapIf(pen, value, kPenBytes, kChangedPen);
    case kAttributeRotation: {
        int16_t saved = 0;
        std::memcpy(&saved, value, sizeof saved);
        const int16_t now = ObjectOf(object)->angle;
        // The saved angle is passed with the flag false and without a centre, while the rotation
        // step in UndoLastAction passes a signed turn with true and a kept centre. The present
        // angle was read beforehand, since this call replaces it.
        RotateObject(area, object, saved, false, nullptr);
        std::memcpy(value, &now, sizeof now);
        return kChangedRotation;
    }
    case kAttributePosition: {
        DocRect bounds = {};
        if (!GetObjectBounds(area, object, &bounds))
            return 0;
        DocPoint saved = {};
        std::memcpy(&saved, value, sizeof saved);
        const DocPoint now = { bounds.top, bounds.left };
        // The object is moved by the difference of the corners. With its left edge at 100 and 40
        // saved it moves by -60 and the entry then holds 100, so the next replay moves it by +60.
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

// A group passes the mark on to its members, and through groups inside it to theirs, because each
// of them has a header and flag of its own.
void MarkChanged(Handle object)
{
    ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectChanged);
    if (ObjectOf(object)->kind == kObjectGroup) {
        Handle members = reinterpret_cast<ChartGroupObject*>(*object)->members;
        for (int16_t i = 1; i <= HandleListCount(members); ++i)
            MarkChanged(HandleListAt(members, i));
    }
}

void MarkPageChanged(ChartArea& area)
{
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i)
        MarkChanged(HandleListAt(area.objects, i));
}

// The objects of an id list that are still found.
std::vector<Handle> ObjectsOfIds(ChartArea& area, Handle ids)
{
    std::vector<Handle> objects;
    for (int32_t n = 1; n <= AttributeListCount(ids); ++n) {
        int32_t id = 0;
        std::memcpy(&id, AttributeEntry(ids, n), sizeof id);
        if (Handle object = FindObjectById(area, id))
            objects.push_back(object);
    }
    return objects;
}

// The step's extra bytes are laid out by offset: undoExtra holds the sub-kind or direction in byte
// 0, a flag in byte 1 and an object id in bytes 4 to 7, while a move keeps its two distances at 0
// and 4. For a text step undoExtra2 holds the start of the range at 0 and its end at 4.
int32_t Extra32(const uint8_t* bytes)
{
    int32_t v = 0;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

void PutExtra32(uint8_t* bytes, int32_t value)
{
    std::memcpy(bytes, &value, sizeof value);
}

// The kept characters of a typing step: a 32-bit count, then the bytes.
std::string KeptText(Handle kept)
{
    if (kept == nullptr || *kept == nullptr || TbGetHandleSize(kept) < 4)
        return {};
    // The stored count is held to what the block can contain: a count of 50 in a 10-byte block
    // gives 6 characters. The size test above keeps the upper limit from falling below 0.
    const int32_t count = std::clamp<int32_t>(Extra32(reinterpret_cast<const uint8_t*>(*kept)), 0,
        TbGetHandleSize(kept) - 4);
    return std::string(*kept + 4, size_t(count));
}

// A block of the characters and, after them, the reference runs over
// them (a 32-bit count, then each run's 32-bit size and bytes, its place
// counted from the first character); null when it cannot be made. The
// runs stay the caller's.
Handle NewKeptText(const std::string& text, const std::vector<Handle>& runs = {})
{
    // The 8 bytes are the two counts. Three characters with one run of 10 bytes make 3 + 8 + 4 +
    // 10 = 25 bytes.
    int32_t size = int32_t(text.size()) + 8;
    for (Handle run : runs)
        size += 4 + TbGetHandleSize(run);
    Handle kept = ChartNewHandle(size);
    if (kept == nullptr)
        return nullptr;
    auto* p = reinterpret_cast<uint8_t*>(*kept);
    PutExtra32(p, int32_t(text.size()));
    std::memcpy(p + 4, text.data(), text.size());
    p += 4 + text.size();
    PutExtra32(p, int32_t(runs.size()));
    p += 4;
    for (Handle run : runs) {
        const int32_t runSize = TbGetHandleSize(run);
        PutExtra32(p, runSize);
        std::memcpy(p + 4, *run, size_t(runSize));
        p += 4 + runSize;
    }
    return kept;
}

// New copies of the runs a kept block holds (none when it holds none, or
// memory is short).
std::vector<Handle> KeptRuns(Handle kept)
{
    std::vector<Handle> runs;
    if (kept == nullptr || *kept == nullptr)
        return runs;
    const int32_t size = TbGetHandleSize(kept);
    const auto* base = reinterpret_cast<const uint8_t*>(*kept);
    // The place is kept in 64 bits so that adding a very large stored size cannot overflow before
    // it is compared with the block's size. For 3 characters and one run of 10 bytes the run count
    // is at 7, the run's size at 11 and its bytes at 15, and the walk ends at 25. The caller has
    // to dispose or hand on the copies it gets.
    int64_t at = 4 + int64_t(std::clamp<int32_t>(size >= 4 ? Extra32(base) : 0, 0, std::max(0, size - 4)));
    if (at + 4 > size)
        return runs;
    const int32_t count = Extra32(base + at);
    at += 4;
    for (int32_t i = 0; i < count && at + 4 <= size; ++i) {
        const int32_t runSize = Extra32(base + at);
        if (runSize <= 0 || at + 4 + runSize > size)
            break;
        Handle run = ChartNewHandle(runSize);
        if (run == nullptr)
            break;
        std::memcpy(*run, *kept + at + 4, size_t(runSize));
        runs.push_back(run);
        at += 4 + runSize;
    }
    return runs;
}

// Whether a kept block holds reference runs.
bool HoldsRuns(Handle kept)
{
    const std::vector<Handle> runs = KeptRuns(kept);
    const bool any = !runs.empty();
    for (Handle run : runs)
        ChartDisposeHandle(run);
    return any;
}

void DisposeRuns(const std::vector<Handle>& runs)
{
    for (Handle run : runs)
        ChartDisposeHandle(run);
}

// The typed range and the kept characters exchanged in the text of the
// step (same both ways); the caret after what the range holds then.
void SwapTypedText(ChartArea& area)
{
    Handle text = FindObjectById(area, Extra32(area.undoExtra + 4));
    if (text == nullptr || ObjectOf(text)->kind != kObjectText)
        return;
    const int32_t length = TextObjectLength(text);
    // The range is held to the text's present length, and the end to no less than the start, so
    // substr is never asked for a place beyond the text.
    const int32_t start = std::clamp<int32_t>(Extra32(area.undoExtra2), 0, length);
    const int32_t end = std::clamp<int32_t>(Extra32(area.undoExtra2 + 4), start, length);
    const std::string kept = KeptText(area.undoObjects);
    const std::string typed = TextObjectText(text).substr(size_t(start), size_t(end - start));
    // The references over either side go with their characters.
    const std::vector<Handle> typedRuns = CopyRunsInRange(text, start, end);
    // The block for the other direction is made before the text is touched. If it cannot be made,
    // or the replacement fails, the step keeps its old data. Undoing in "abXYc" with the range 2
    // to 4 and "q" kept gives "abqc", the range 2 to 3 and "XY" in the new block.
    Handle swapped = NewKeptText(typed, typedRuns);
    DisposeRuns(typedRuns);
    if (swapped == nullptr || !ReplaceTextRange(area, text, start, end, kept, nullptr)) {
        ChartDisposeHandle(swapped);
        return;
    }
    // The runs are read from the old block, so this has to come before that block is disposed. It
    // also has to follow the replacement, as the places of the runs count from the first of the
    // characters put back.
    InsertRunsAt(text, start, KeptRuns(area.undoObjects));
    ChartDisposeHandle(area.undoObjects);
    area.undoObjects = swapped;
    const int32_t newEnd = start + int32_t(kept.size());
    PutExtra32(area.undoExtra2 + 4, newEnd);
    SetTextObjectSelection(text, newEnd, newEnd);
    ApplyAutoHeight(area, text);
    MarkChanged(text);
}

// The step of a copy: the clipboard's text and the kept one exchanged
// (the first extra byte's neighbour tells whether the kept one is a text).
void SwapClipboardText(ChartArea& area)
{
    std::string now;
    // Whether there was a text is kept apart from its characters, because an empty text and no
    // text at all both give an empty string.
    const bool had = ClipboardText(&now);
    Handle swapped = NewKeptText(now);
    if (swapped == nullptr)
        return;
    if (area.undoExtra[1] != 0)
        PutClipboardText(KeptText(area.undoObjects));
    else
        (void)TbZeroScrap();   // emptying the clipboard cannot fail
    ChartDisposeHandle(area.undoObjects);
    area.undoObjects = swapped;
    area.undoExtra[1] = had ? 1 : 0;
}

// The step of a cut: its characters back at the start, selected, or the
// range they fill cut again (onto the clipboard).
void SwapCutText(ChartArea& area, bool undo)
{
    // On a redo the characters go to the clipboard first, since the swap that follows takes them
    // out of the text. An undo leaves the clipboard alone.
    if (!undo) {
        Handle text = FindObjectById(area, Extra32(area.undoExtra + 4));
        if (text == nullptr || ObjectOf(text)->kind != kObjectText)
            return;
        const int32_t length = TextObjectLength(text);
        const int32_t start = std::clamp<int32_t>(Extra32(area.undoExtra2), 0, length);
        const int32_t end = std::clamp<int32_t>(Extra32(area.undoExtra2 + 4), start, length);
        PutClipboardText(TextObjectText(text).substr(size_t(start), size_t(end - start)));
    }
    SwapTypedText(area);
    if (!undo)
        return;
    // The swap has already moved the stored end past the characters it put back. Three characters
    // returned at an empty range 5 to 5 give 5 to 8, and that is selected in place of the caret
    // the swap left.
    if (Handle text = FindObjectById(area, Extra32(area.undoExtra + 4)))
        SetTextObjectSelection(text, Extra32(area.undoExtra2), Extra32(area.undoExtra2 + 4));
}

// The page's objects that the step of kind 1 added leave the page (they
// stay the step's), or come back at its front.
void ToggleAddedObjects(ChartArea& area, bool undo)
{
    Handle added = area.undoObjects;
    if (undo) {
        // Runs from the last place down to the first. Taking one out moves the later ones down by
        // one place, and those have been looked at already, so none is skipped.
        for (int16_t i = HandleListCount(area.objects); i >= 1; --i) {
            if (!OnList(added, HandleListAt(area.objects, i)))
                continue;
            for (int16_t k = i; k < HandleListCount(area.objects); ++k)
                SetHandleListAt(area.objects, k, HandleListAt(area.objects, int16_t(k + 1)));
            (void)SetObjectListCount(area, HandleListCount(area.objects) - 1, area.objects);   // shrinking cannot fail
        }
        return;
    }
    // Going through the list from the start and appending each object keeps the order the added
    // ones have among themselves.
    for (int16_t i = 1; i <= HandleListCount(added); ++i)
        if (AppendObject(area, HandleListAt(added, i), area.objects) != 0) {
            // Memory is short: the objects left out stay the step's.
            Handle rest = nullptr;
            if (NewObjectList(int16_t(HandleListCount(added) - i + 1), &rest) == 0) {
                for (int16_t k = i; k <= HandleListCount(added); ++k)
                    SetHandleListAt(rest, int16_t(k - i + 1), HandleListAt(added, k));
            }
            for (int16_t k = i; k <= HandleListCount(added); ++k) {
                Handle object = HandleListAt(added, k);
                DisposeObject(area, &object);
            }
            ChartDisposeHandle(rest);
            (void)SetObjectListCount(area, int16_t(i - 1), added);   // shrinking cannot fail
            return;
        }
}

// Runs again the command of a step that stands undone; it records a new step.
void RedoListStep(ChartArea& area, uint8_t kind, uint8_t direction)
{
    // These commands act on the current selection, so the caller has to restore the saved one
    // first. Kind and direction come in by value, because the step recorded by the command clears
    // the area's copies of them.
    switch (kind) {
    case kUndoDeleted: (void)DeleteSelection(area, false); break;   // a selection that is gone deletes nothing
    case kUndoCut: (void)DeleteSelection(area, true); break;         // likewise
    case kUndoToEnd: (void)MoveSelectionToEnd(area, direction != 0); break;   // already there: no change
    case kUndoOneStep: (void)MoveSelectionOneStep(area, direction != 0); break;   // likewise
    case kUndoGrouped: (void)GroupSelection(area); break;             // fewer than two: no group
    case kUndoUngrouped: (void)UngroupSelection(area); break;         // no group selected: nothing
    default: break;
    }
}

} // namespace

// The same call serves undo and redo, as each entry's value is exchanged and not just written
// back. Objects are looked up by id, and entries whose object is no longer found are passed over
// and keep their value. The change bits are both added to the area's pending ones and returned.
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
            MarkChanged(object);
        changes |= bits;
    }
    area.changedParts |= changes;
    return changes;
}

bool UndoLastAction(ChartArea& area)
{
    const uint8_t kind = area.undoKind;
    if (kind == kUndoNone)
        return false;
    // From here on undo is true when the action stands done and is to be taken back, and false
    // when it is to be done again.
    const bool undo = area.undoState != 0;
    const bool listStep = IsListStep(kind);
    // A list step that stands undone has given its copy to the page.
    if (area.undoObjects == nullptr && !(listStep && !undo))
        return false;
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    if (listStep && undo) {
        Handle copy = area.undoObjects;
        if (kind == kUndoGrouped) {
            // The groups the step made are the entries the copy has not.
            for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
                Handle object = HandleListAt(area.objects, i);
                // The shell alone is disposed, because the members are entries of the copy and
                // return to the page with it.
                if (!OnList(copy, object))
                    DisposeGroupShell(area, &object);
            }
        }
        ChartDisposeHandle(area.objects);
        // The copy now belongs to the page, so the step must let go of it at once; otherwise
        // ForgetUndo would dispose the page's own list.
        area.objects = copy;
        area.undoObjects = nullptr;
    }
    // Comes after the lists are exchanged, so that objects brought back to the page get their
    // selection too, and before a redo, which works on that selection.
    RestoreSavedSelection(area);
    if (listStep && !undo) {
        // Returns early after this, because the command has recorded a step of its own with state
        // 1. Falling through would turn that new step to undone.
        RedoListStep(area, kind, area.undoExtra[0]);
        MarkPageChanged(area);
        area.changedParts |= 1;
        return true;
    }
    switch (kind) {
    case kUndoAdded: ToggleAddedObjects(area, undo); break;
    case kUndoMoved: {
        const int32_t dx = Extra32(area.undoExtra);
        const int32_t dy = Extra32(area.undoExtra + 4);
        // The step keeps ids and one common distance. A move by dx = 12 is undone with -12 and
        // redone with 12, and objects no longer found are left out.
        for (Handle object : ObjectsOfIds(area, area.undoObjects))
            OffsetObject(area, undo ? -dx : dx, undo ? -dy : dy, object);
        area.lastAction = 8;
        break;
    }
    case kUndoRotated: {
        // Each object turns about the centre it had before the step.
        const int32_t angle = Extra32(area.undoExtra);
        for (int32_t n = 1; n <= AttributeListCount(area.undoObjects); ++n) {
            const uint8_t* entry = AttributeEntry(area.undoObjects, n);
            int32_t id = 0;
            DocPoint centre = {};
            std::memcpy(&id, entry, sizeof id);
            std::memcpy(&centre, entry + sizeof id, sizeof centre);
            if (Handle object = FindObjectById(area, id))
                RotateObject(area, object, undo ? -angle : angle, true, &centre);
        }
        area.lastAction = 10;
        break;
    }
    case kUndoBounds:
    case kUndoLinePoint:
        SwapKeptObject(area);
        area.lastAction = kind == kUndoBounds ? 9 : 13;
        break;
    case kUndoAttributes: (void)ReplayAttributeChange(area, area.undoObjects, area.objects); break;   // what changed is in changedParts
    case kUndoChartPart: UndoSelectedChartChange(area); break;
    case kUndoTextEdit:
        switch (area.undoExtra[0]) {
        case kTextEditTyping:
        case kTextEditPaste: SwapTypedText(area); break;
        case kTextEditCut: SwapCutText(area, undo); break;
        // Needs no direction: exchanging the clipboard with the kept text is its own opposite.
        case kTextEditCopy: SwapClipboardText(area); break;
        default: break;
        }
        break;
    case kUndoEditedTextStyle:
        // Only while the text is still in edit.
        if (area.objectInEdit != nullptr && EditedTextObject(area) != nullptr)
            (void)ReplayAttributeChange(area, area.undoObjects, area.objects);   // likewise
        break;
    default: break;
    }
    // The flip makes the next call go the other way. It comes after the switch, whose cases still
    // work from the old direction.
    area.undoState = undo ? 0 : 1;
    UpdateUndoItem(area);
    // An undone list step has no undoObjects any more, having given its copy to the page, so it is
    // tested for separately.
    if (area.undoObjects != nullptr || listStep)
        MarkPageChanged(area);
    area.changedParts |= 1;
    return true;
}

} // namespace plotwell

namespace plotwell {

// Joins keystrokes into one step where they touch. Typing one character at 5 records the range 5
// to 6; another at 6 makes it 5 to 7; two backspaces bring it to 5 to 5. A third takes a character
// that was there before, which is kept, and the range becomes 4 to 4. Undo replaces the range with
// the kept characters, so that one returns and the typed ones do not. A change elsewhere, in
// another text or after an undo starts a new step.
void RecordTyping(ChartArea& area, Handle text, int32_t start, const std::string& removed, int32_t typed,
    const std::vector<Handle>& removedRuns)
{
    // A text the pending step has just added: its undo takes the text away
    // with what was typed, its redo brings both back.
    if (area.undoKind == kUndoAdded && area.undoState != 0 && OnList(area.undoObjects, text))
        return;
    const int32_t id = ObjectOf(text)->id;
    // References taken away start a step of their own, which keeps them.
    if (removedRuns.empty() && area.undoKind == kUndoTextEdit && area.undoState != 0
        && area.undoExtra[0] == kTextEditTyping && Extra32(area.undoExtra + 4) == id && area.undoObjects != nullptr
        && !HoldsRuns(area.undoObjects)) {
        const int32_t from = Extra32(area.undoExtra2);
        const int32_t to = Extra32(area.undoExtra2 + 4);
        if (removed.empty() && start == to) {
            PutExtra32(area.undoExtra2 + 4, to + typed);   // typed on at the end
            return;
        }
        // The character taken back was typed in this same step, so the range shrinks and nothing
        // is kept; keeping it would make the undo insert it.
        if (typed == 0 && removed.size() == 1 && start == to - 1 && start >= from) {
            PutExtra32(area.undoExtra2 + 4, start);   // a typed character taken back
            return;
        }
        if (typed == 0 && removed.size() == 1 && from == to && start == from - 1) {
            // One more character before the step taken: kept in front.
            if (Handle kept = NewKeptText(removed + KeptText(area.undoObjects))) {
                ChartDisposeHandle(area.undoObjects);
                area.undoObjects = kept;
                PutExtra32(area.undoExtra2, start);
                PutExtra32(area.undoExtra2 + 4, start);
                return;
            }
        }
    }
    Handle kept = NewKeptText(removed, removedRuns);
    if (kept == nullptr) {
        ForgetUndo(area);   // no step rather than one that would undo wrongly
        return;
    }
    RecordUndo(area, kUndoTextEdit, kept);
    std::memset(area.undoExtra, 0, sizeof area.undoExtra);
    std::memset(area.undoExtra2, 0, sizeof area.undoExtra2);
    area.undoExtra[0] = kTextEditTyping;
    PutExtra32(area.undoExtra + 4, id);
    PutExtra32(area.undoExtra2, start);
    // The range covers what now stands in place of the removed characters. Typing 2 characters
    // over a selection at 5 gives 5 to 7, and a plain deletion gives an empty range at the start.
    PutExtra32(area.undoExtra2 + 4, start + typed);
}

// True with an empty string means the clipboard holds a text of no characters; a negative size
// from the scrap means it holds none, and gives false. SwapClipboardText depends on that
// difference.
bool ClipboardText(std::string* text)
{
    text->clear();
    Handle scrap = TbNewHandle(0);
    if (scrap == nullptr)
        return false;
    const int32_t size = TbGetScrap(scrap, kTextScrapType);
    if (size > 0)
        text->assign(*scrap, size_t(size));
    TbDisposeHandle(scrap);
    return size >= 0;
}

void PutClipboardText(const std::string& text)
{
    (void)TbZeroScrap();   // emptying the clipboard cannot fail
    (void)TbPutScrap(int32_t(text.size()), kTextScrapType, text.data());   // a clipboard that refuses stays empty
}

// Start and end name the range that an undo will replace with the kept characters. For a copy the
// kept text is the clipboard's and had tells whether there was one, which decides in
// SwapClipboardText between putting it back and emptying the clipboard. Unlike RecordTyping, this
// never joins the pending step.
void RecordTextEdit(ChartArea& area, Handle text, uint8_t subKind, int32_t start, int32_t end, const std::string& kept,
    bool had, const std::vector<Handle>& keptRuns)
{
    Handle block = NewKeptText(kept, keptRuns);
    if (block == nullptr) {
        ForgetUndo(area);   // no step rather than one that would undo wrongly
        return;
    }
    // The extras are written after this call, because it clears them while dropping the earlier
    // step.
    RecordUndo(area, kUndoTextEdit, block);
    std::memset(area.undoExtra, 0, sizeof area.undoExtra);
    std::memset(area.undoExtra2, 0, sizeof area.undoExtra2);
    area.undoExtra[0] = subKind;
    area.undoExtra[1] = had ? 1 : 0;
    PutExtra32(area.undoExtra + 4, ObjectOf(text)->id);
    PutExtra32(area.undoExtra2, start);
    PutExtra32(area.undoExtra2 + 4, end);
}

} // namespace plotwell
