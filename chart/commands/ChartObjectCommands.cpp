/*
 * Answers the language's commands on an area's drawing objects, and on colours, the palette, the
 * scrap's pictures and fonts. A command reads its parameters from args, writes its answers back
 * into the same array or into result, and returns 0 or an error code. Output slots get a no-answer
 * value before the checks, so an early return still leaves them defined. The object commands turn
 * a reference into a list of handles with ReferencedObjects, and the type and value reads answer
 * only when the whole list agrees. Colours reach the language with their bytes swapped, and both
 * palette commands work on the one palette that Palette finds.
 */
#include "chart/commands/ChartObjectCommands.h"

#include "chart/commands/ChartCommandSupport.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartUtilities.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartTextObjects.h"

#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPalette.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbScrap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plotwell {

namespace {

// Here only the two object value commands test for this reference; it sends them to the document
// settings instead of to objects.
constexpr int32_t kDefaultsReference = -2;
constexpr int16_t kChartErrBadComponent = 41;
constexpr int16_t kChartErrBadColor = 42;
constexpr int16_t kChartErrBadPaletteIndex = 43;
constexpr int16_t kChartErrNoScrapPicture = 44;
constexpr int16_t kChartErrNoFont = 64;
constexpr int16_t kChartErrNoPalette = 61;
constexpr int16_t kPaletteId = 2000;
// The entry count is the first word of the header. Entry n, counted from 1, starts at 16 + 16 * (n
// - 1), so entry 3 starts at byte 48.
constexpr int32_t kPaletteHeader = 16;
constexpr int32_t kPaletteEntry = 16;
constexpr int32_t kPictureTrailer = 6;
// The size includes the trailer: a picture of 16 bytes puts 10 on the scrap, and a smaller one
// leaves the scrap empty.
constexpr int32_t kSmallestScrapPicture = 16;
// Document coordinates count 1024 units to the point, so 36864 units are 36 points.
constexpr double kUnitsPerPoint = 1024.0;
// Where the document settings keep the default object value.
constexpr int32_t kDefaultObjectValueOffset = 169;

// Language type codes of objects.
constexpr int16_t kTypeText = 1;
constexpr int16_t kTypeField = 2;
constexpr int16_t kTypePicture = 3;
constexpr int16_t kTypeChart = 5;
constexpr int16_t kTypeRectangle = 6;
constexpr int16_t kTypePolygon = 7;
constexpr int16_t kTypeOval = 8;
constexpr int16_t kTypeArc = 9;
constexpr int16_t kTypeLine = 10;
constexpr int16_t kTypeGroup = 11;
constexpr int16_t kFullCircle = 360;

// Looks inside texts, pictures and arcs, because each of these kinds covers two language codes. A
// kind without a case answers kNoAnswer16.
int16_t TypeCodeOf(Handle object)
{
    const ChartObjectHeader& header = *ObjectOf(object);
    switch (header.kind) {
    case kObjectText: {
        // A text that shows a field of the record is a field object.
        Handle runs = reinterpret_cast<const ChartTextObject*>(&header)->references;
        // The list counts from 1. One run with a table number above 0 makes the whole text a
        // field, and a null run is passed over.
        for (int16_t i = 1; i <= HandleListCount(runs); ++i) {
            Handle run = HandleListAt(runs, i);
            int16_t table = 0;
            if (run != nullptr)
                std::memcpy(&table, *run + kRunTableAt, sizeof table);
            if (table > 0)
                return kTypeField;
        }
        return kTypeText;
    }
    case kObjectPicture: {
        // Both numbers must be set; a table without a field still counts as a plain picture.
        const auto& picture = *reinterpret_cast<const ChartPictureObject*>(&header);
        return picture.table > 0 && picture.field > 0 ? kTypeField : kTypePicture;
    }
    case kObjectImage: return kTypePicture;
    case kObjectChart: return kTypeChart;
    case kObjectRectangle: return kTypeRectangle;
    case kObjectPolygon: return kTypePolygon;
    case kObjectArc:
        // The sweep's sign is dropped, so -360 is an oval just like 360, while 359 is still an
        // arc.
        return std::abs(reinterpret_cast<const ChartArcObject*>(&header)->arcAngle) >= kFullCircle ? kTypeOval
                                                                                                   : kTypeArc;
    case kObjectLine: return kTypeLine;
    case kObjectGroup: return kTypeGroup;
    default: return kNoAnswer16;
    }
}

// A palette is held as its resource is written: 16-bit words high byte
// first.
uint16_t PaletteWord(const uint8_t* at)
{
    return uint16_t(at[0] << 8 | at[1]);
}

void PutPaletteWord(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value >> 8);
    at[1] = uint8_t(value);
}

// Without the module's palette resource, the toolbox's stock palette in
// the resource's form, kept for the module's life.
Handle StockPalette()
{
    const TbPalette* stock = TbDefaultPalette();
    const int32_t count = TbPaletteEntryCount(stock);
    Handle palette = count > 0 ? ChartNewHandle(kPaletteHeader + kPaletteEntry * count) : nullptr;
    if (palette == nullptr)
        return nullptr;
    auto* bytes = reinterpret_cast<uint8_t*>(*palette);
    // Only the count and three words of each entry are written below, so the zeros define the
    // rest; an entry the toolbox fails to give stays black.
    std::memset(bytes, 0, size_t(kPaletteHeader + kPaletteEntry * count));
    PutPaletteWord(bytes, uint16_t(count));
    for (int32_t n = 0; n < count; ++n) {
        TbPaletteEntry entry{};
        if (TbGetPaletteEntries(stock, n, 1, &entry) != 1)
            continue;
        uint8_t* at = bytes + kPaletteHeader + kPaletteEntry * n;
        // Multiplying by 0x101 repeats the byte in both halves of the word: 0x80 becomes 0x8080
        // and 0xFF becomes 0xFFFF, so full intensity stays full.
        PutPaletteWord(at, uint16_t(entry.red * 0x101));
        PutPaletteWord(at + 2, uint16_t(entry.green * 0x101));
        PutPaletteWord(at + 4, uint16_t(entry.blue * 0x101));
    }
    return palette;
}

// Tries the kept palette, then the resource, then the stock palette, which is built only when the
// module uses colour. A resource found here is not kept in gChart, so it is asked for again on the
// next call. The answer can be null and callers must test for it.
Handle Palette()
{
    if (gChart->palette != nullptr)
        return gChart->palette;
    if (Handle resource = TbGetResource(FourCC("pltt"), kPaletteId))
        return resource;
    if (gChart->useColor != 0)
        gChart->palette = StockPalette();
    return gChart->palette;
}

// The number of entries that can be read: the stored count, limited to what the block has room
// for. A block of 176 bytes holds (176 - 16) / 16 = 10 entries even when its header says 200. A
// null handle, or a count that turns negative as a signed word, gives 0.
int16_t PaletteCount(Handle palette)
{
    if (palette == nullptr || TbGetHandleSize(palette) < 2)
        return 0;
    const auto count = int16_t(PaletteWord(reinterpret_cast<const uint8_t*>(*palette)));
    const int32_t room = (TbGetHandleSize(palette) - kPaletteHeader) / kPaletteEntry;
    return int16_t(std::clamp<int32_t>(count, 0, std::max<int32_t>(room, 0)));
}

// n counts from 1 and is not checked here; callers keep it within PaletteCount.
ChartRGB PaletteEntry(Handle palette, int16_t n)
{
    const auto* entry = reinterpret_cast<const uint8_t*>(*palette) + kPaletteHeader + kPaletteEntry * (n - 1);
    ChartRGB rgb = {};
    rgb.red = PaletteWord(entry);
    rgb.green = PaletteWord(entry + 2);
    rgb.blue = PaletteWord(entry + 4);
    return rgb;
}

// A language colour (bytes reversed) as RGB.
ChartRGB RGBOfColor(int32_t color)
{
    return UnpackRGB(SwappedColor(uint32_t(color)));
}

int32_t ColorOfRGB(const ChartRGB& rgb)
{
    return int32_t(SwappedColor(PackRGB(rgb)));
}

// Folds only the letters a to z; any other byte, accented letters included, must match exactly.
unsigned char Folded(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Two Pascal strings equal but for the case of their letters.
bool SameTextIgnoringCase(const unsigned char* a, const unsigned char* b)
{
    // Byte 0 is the length, so texts of different lengths are told apart before any letter is
    // read.
    if (a[0] != b[0])
        return false;
    for (int i = 1; i <= a[0]; ++i)
        if (Folded(a[i]) != Folded(b[i]))
            return false;
    return true;
}

} // namespace

int16_t NearestPaletteIndex(Handle palette, uint32_t color)
{
    // The colour is expected in packed order; a language colour has to go through SwappedColor
    // first, as CmdPaletteIndexFromColor does.
    const ChartRGB wanted = UnpackRGB(color);
    int16_t best = 0;
    // Three byte differences add up to at most 3 * 255 = 765, so any entry beats this start value
    // and 0 comes back only when the palette has no entries.
    int32_t bestDistance = 1024;
    for (int16_t n = 1; n <= PaletteCount(palette); ++n) {
        const ChartRGB entry = PaletteEntry(palette, n);
        // The low bytes play no part: 0x8000 and 0x80FF count as the same intensity.
        const int32_t distance = std::abs((entry.red >> 8) - (wanted.red >> 8))
            + std::abs((entry.green >> 8) - (wanted.green >> 8)) + std::abs((entry.blue >> 8) - (wanted.blue >> 8));
        if (distance < bestDistance) {
            best = n;
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    return best;
}

int16_t CmdGetObjectIdAt(ChartArea* area, int32_t*, void** args)
{
    PutLong(args, 3, kNoAnswer32);
    const int32_t container = ArgLong(args, 1);
    Handle list = nullptr;
    std::vector<Handle> selected;
    // -1 indexes the area's own list, 0 the selection, and a positive id the direct members of
    // that group.
    if (container == -1) {
        list = area->objects;
    } else if (container == 0) {
        (void)ReferencedObjects(*area, 0, &selected);   // an empty selection has no index
    } else if (container > 0) {
        Handle group = FindObjectById(*area, container);
        if (group == nullptr)
            return kChartErrNoSuchObject;
        if (ObjectOf(group)->kind != kObjectGroup)
            return kChartErrNotAChart;
        list = reinterpret_cast<ChartGroupObject*>(*group)->members;
    } else {
        return kChartErrBadReference;
    }
    const int32_t index = ArgLong(args, 2);
    // A missing list counts as empty, so every index into it is a bad index.
    const int32_t count = container == 0 ? int32_t(selected.size()) : list != nullptr ? HandleListCount(list) : 0;
    if (index < 1 || index > count)
        return kChartErrBadIndex;
    // The language's index counts from 1, as handle lists do; only the vector needs the step down
    // to 0.
    Handle object = container == 0 ? selected[size_t(index - 1)] : HandleListAt(list, int16_t(index));
    PutLong(args, 3, ObjectOf(object)->id);
    return 0;
}

int16_t CmdGetObjectType(ChartArea* area, int32_t*, void** args)
{
    PutShort(args, 2, kNoAnswer16);
    std::vector<Handle> objects;
    const int16_t err = ReferencedObjects(*area, ArgLong(args, 1), &objects);
    if (err != 0)
        return err;
    // front() needs at least one object, so this relies on ReferencedObjects answering an error
    // when it finds none.
    const int16_t type = TypeCodeOf(objects.front());
    for (Handle object : objects)
        if (TypeCodeOf(object) != type)
            return kChartErrNoCommonValue;
    PutShort(args, 2, type);
    return 0;
}

int16_t CmdGetObjectValue(ChartArea* area, int32_t*, void** args)
{
    PutLong(args, 2, kNoAnswer32);
    const int32_t reference = ArgLong(args, 1);
    if (reference == kDefaultsReference) {
        int32_t value = 0;
        // The value sits at an odd offset in the settings, so it is copied bytewise instead of
        // being read through an int32_t pointer.
        std::memcpy(&value, area->documentSettings + kDefaultObjectValueOffset, sizeof value);
        PutLong(args, 2, value);
        return 0;
    }
    std::vector<Handle> objects;
    const int16_t err = ReferencedObjects(*area, reference, &objects);
    if (err != 0)
        return err;
    const int32_t value = ObjectOf(objects.front())->value;
    for (Handle object : objects)
        if (ObjectOf(object)->value != value)
            return kChartErrNoCommonValue;
    PutLong(args, 2, value);
    return 0;
}

int16_t CmdSetObjectValue(ChartArea* area, int32_t*, void** args)
{
    const int32_t value = ArgLong(args, 2);
    // The no-answer value means there is nothing to set: the command succeeds at once, without
    // even checking the reference.
    if (value == kNoAnswer32)
        return 0;
    const int32_t reference = ArgLong(args, 1);
    if (reference == kDefaultsReference) {
        std::memcpy(area->documentSettings + kDefaultObjectValueOffset, &value, sizeof value);
        return 0;
    }
    std::vector<Handle> objects;
    const int16_t err = ReferencedObjects(*area, reference, &objects);
    if (err != 0)
        return err;
    for (Handle object : objects)
        ObjectOf(object)->value = value;
    area->documentDirty = 1;
    area->saveToFieldPending = 1;
    return 0;
}

// Answers the smallest rectangle around the referenced objects, as left, top, right and bottom in
// points from the viewport's origin.
int16_t CmdGetObjectBounds(ChartArea* area, int32_t*, void** args)
{
    for (int i = 2; i <= 5; ++i)
        PutReal(args, i, kNoAnswerReal);
    std::vector<Handle> objects;
    const int16_t err = ReferencedObjects(*area, ArgLong(args, 1), &objects);
    if (err != 0)
        return err;
    DocRect bounds = {};
    bool any = false;
    for (Handle object : objects) {
        DocRect one = {};
        // An object that has no bounds is left out; only when none has any does the command fail.
        if (!GetObjectBounds(*area, object, &one))
            continue;
        if (!any) {
            bounds = one;
        } else {
            // Document y grows upwards, so the outer top is the largest value and the outer bottom
            // the smallest.
            bounds.top = std::max(bounds.top, one.top);
            bounds.left = std::min(bounds.left, one.left);
            bounds.bottom = std::min(bounds.bottom, one.bottom);
            bounds.right = std::max(bounds.right, one.right);
        }
        any = true;
    }
    if (!any)
        return kChartErrNoObjects;
    const ChartViewport& view = area->viewport;
    // Subtracting top and bottom from the origin turns y around, so the answers grow downwards:
    // with docOriginY 8192 and a top of 6144, the top is (8192 - 6144) / 1024 = 2 points.
    PutReal(args, 2, (double(bounds.left) - view.docOriginX) / kUnitsPerPoint);
    PutReal(args, 3, (double(view.docOriginY) - bounds.top) / kUnitsPerPoint);
    PutReal(args, 4, (double(bounds.right) - view.docOriginX) / kUnitsPerPoint);
    PutReal(args, 5, (double(view.docOriginY) - bounds.bottom) / kUnitsPerPoint);
    return 0;
}

int16_t CmdSelectObjects(ChartArea* area, int32_t*, void** args)
{
    // This comes before the reference is checked, so a call that fails ends the editing too.
    area->objectInEdit = nullptr;   // a selection ends the text editing
    const int32_t reference = ArgLong(args, 1);
    if (reference != -1 && reference != 0 && reference < 1)
        return kChartErrBadReference;
    std::vector<Handle> objects;
    const int16_t err = ReferencedObjects(*area, reference, &objects);
    if (err != 0)
        return err;
    const int16_t mode = ArgShort(args, 2);
    bool changed = false;
    for (Handle object : objects) {
        ChartObjectHeader& header = *ObjectOf(object);
        const bool was = (header.flags & kObjectSelected) != 0;
        // Mode 0 deselects, 1 selects and 2 inverts; any other mode keeps each object as it was,
        // which also avoids the redraw below.
        const bool now = mode == 0 ? false : mode == 1 ? true : mode == 2 ? !was : was;
        if (now != was) {
            header.flags = uint16_t(now ? header.flags | kObjectSelected : header.flags & ~kObjectSelected);
            changed = true;
        }
    }
    if (changed) {
        area->selectionChanged = 1;
        DrawAreaPage(*area);
    }
    return 0;
}

int16_t CmdCountObjects(ChartArea* area, int32_t* result, void** args)
{
    if (result != nullptr)
        *result = kNoAnswer32;
    const int32_t reference = ArgLong(args, 1);
    int32_t count = 0;
    if (reference == -1 || reference == 0) {
        std::vector<Handle> objects;
        (void)ReferencedObjects(*area, reference, &objects);   // none counts 0
        count = int32_t(objects.size());
    } else if (reference > 0) {
        Handle object = FindObjectById(*area, reference);
        if (object == nullptr)
            return kChartErrNoSuchObject;
        // A group answers the number of its direct members, with a nested group counting as one;
        // any other object answers 1.
        count = ObjectOf(object)->kind == kObjectGroup
            ? HandleListCount(reinterpret_cast<ChartGroupObject*>(*object)->members)
            : 1;
    } else {
        return kChartErrBadReference;
    }
    if (result != nullptr)
        *result = count;
    return 0;
}

int16_t CmdColorFromRGB(ChartArea*, int32_t*, void** args)
{
    PutLong(args, 3, kNoAnswer32);
    ChartRGB rgb = {};
    uint16_t* components[] = { &rgb.red, &rgb.green, &rgb.blue };
    for (int i = 0; i < 3; ++i) {
        // The components are checked as 32-bit values before they are narrowed; otherwise 65536
        // would wrap to 0 unnoticed.
        const int32_t value = ArgLong(args, i);
        if (value < 0 || value > 65535)
            return kChartErrBadComponent;
        *components[i] = uint16_t(value);
    }
    PutLong(args, 3, ColorOfRGB(rgb));
    return 0;
}

int16_t CmdRGBFromColor(ChartArea*, int32_t*, void** args)
{
    for (int i = 1; i <= 3; ++i)
        PutLong(args, i, kNoAnswer32);
    const int32_t color = ArgLong(args, 0);
    // Negative numbers are not colours, which also turns away a no-answer value handed back by
    // another command.
    if (color < 0)
        return kChartErrBadColor;
    const ChartRGB rgb = RGBOfColor(color);
    PutLong(args, 1, rgb.red);
    PutLong(args, 2, rgb.green);
    PutLong(args, 3, rgb.blue);
    return 0;
}

int16_t CmdColorFromPaletteIndex(ChartArea*, int32_t*, void** args)
{
    PutLong(args, 1, kNoAnswer32);
    Handle palette = Palette();
    if (palette == nullptr)
        return kChartErrNoPalette;
    const int32_t index = ArgLong(args, 0);
    // This check keeps PaletteEntry inside the block.
    if (index < 1 || index > PaletteCount(palette))
        return kChartErrBadPaletteIndex;
    PutLong(args, 1, ColorOfRGB(PaletteEntry(palette, int16_t(index))));
    return 0;
}

int16_t CmdPaletteIndexFromColor(ChartArea*, int32_t*, void** args)
{
    PutLong(args, 1, kNoAnswer32);
    Handle palette = Palette();
    if (palette == nullptr)
        return kChartErrNoPalette;
    // Without entries the search would answer 0, which is not a palette index.
    if (PaletteCount(palette) == 0)
        return kChartErrBadColor;
    PutLong(args, 1, NearestPaletteIndex(palette, SwappedColor(uint32_t(ArgLong(args, 0)))));
    return 0;
}

// A language picture is the picture's bytes and a 6-byte trailer.
int16_t CmdPutPictureOnScrap(ChartArea*, int32_t*, void** args)
{
    (void)TbZeroScrap();   // emptying the scrap cannot fail
    // The module's own copied objects go together with the old scrap. Disposing of them needs an
    // area, so without a default area the list stays.
    Handle owner = DefaultArea();
    if (gChart->scrapObjects != nullptr && owner != nullptr)
        DisposeObjectList(*AreaOf(owner), &gChart->scrapObjects);
    const Handle* picture = args != nullptr ? static_cast<const Handle*>(args[0]) : nullptr;
    if (picture != nullptr && *picture != nullptr && TbGetHandleSize(*picture) >= kSmallestScrapPicture) {
        // The trailer belongs to the language's form only and is cut off: of 1006 bytes, 1000 go
        // to the scrap.
        const OSErr err = TbPutScrap(TbGetHandleSize(*picture) - kPictureTrailer, FourCC("PICT"), **picture);
        if (err != 0)
            return err;
    }
    gChart->scrapCount = int16_t(TbInfoScrap());
    return 0;
}

int16_t CmdGetPictureFromScrap(ChartArea*, int32_t*, void** args)
{
    auto* out = args != nullptr ? static_cast<Handle*>(args[0]) : nullptr;
    Handle picture = TbNewHandle(0);
    if (picture == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    const int32_t size = TbGetScrap(picture, FourCC("PICT"));
    if (size <= 0) {
        TbDisposeHandle(picture);
        // A missing or empty picture gets the module's own error; any other negative size is a
        // toolbox error and is passed on as it is.
        return size == kTbNoScrapTypeErr || size == 0 ? kChartErrNoScrapPicture : int16_t(size);
    }
    TbSetHandleSize(picture, size + kPictureTrailer);
    if (TbMemError() != 0) {
        TbDisposeHandle(picture);
        return TbMemError();
    }
    // The bytes gained by growing the block are not defined until they are cleared.
    std::memset(*picture + size, 0, kPictureTrailer);
    if (out != nullptr) {
        // The caller's picture buffer owns its block: the new picture
        // replaces what it held.
        TbDisposeHandle(*out);
        *out = picture;
    } else {
        TbDisposeHandle(picture);
    }
    return 0;
}

int16_t CmdGetFontName(ChartArea*, int32_t*, void** args)
{
    unsigned char name[256] = {};
    const int16_t number = ArgShort(args, 0);
    if (number >= 0)
        TbGetFontName(number, name);
    // The name is written on failure too, so the caller then gets an empty string.
    PutString(args, 1, name);
    return number < 0 || name[0] == 0 ? kChartErrNoFont : int16_t(0);
}

int16_t CmdGetFontNumber(ChartArea*, int32_t*, void** args)
{
    PutShort(args, 1, kNoAnswer16);
    const unsigned char* name = ArgString(args, 0);
    if (name == nullptr || name[0] == 0)
        return kChartErrNoFont;
    int16_t number = kTbSystemFontNumber;
    TbGetFontNumber(name, &number);
    // The system font's number is also what is left when the name is unknown, so this answer
    // counts only if the name given really is the system font's.
    if (number == kTbSystemFontNumber) {
        unsigned char system[256] = {};
        TbGetFontName(kTbSystemFontNumber, system);
        if (!SameTextIgnoringCase(system, name))
            return kChartErrNoFont;
    }
    PutShort(args, 1, number);
    return 0;
}

} // namespace plotwell
