/*
 * Gives command handlers a tolerant way to read and write their untyped argument array, turns
 * object ids into handles, and brings a chart up to date after a change. The readers and writers
 * share one slot lookup, so an absent array or null entry reads as a sentinel value and swallows a
 * write. The object lookups return 0 or an error code, and the handles they give stay the page's,
 * so callers borrow them. A separate table, keyed by selector, lets a query that has no area still
 * fill in its answers.
 */
#include "chart/commands/ChartCommandSupport.h"

#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartTypes.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartUtilities.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartObjects.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbByteOrder.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plotwell {

namespace {

constexpr int16_t kDefaultTextId = 14501;

// The array carries neither its length nor its types, so the index must lie within what was passed
// and T must match the variable behind it. A null array gives null just as a null entry does,
// which lets callers test the result alone.
template <typename T>
T* Slot(void** args, int index)
{
    return args != nullptr ? static_cast<T*>(args[index]) : nullptr;
}

} // namespace

// A variable that really holds -1 cannot be told from a missing argument; both mean "unchanged" to
// the handlers.
int16_t ArgShort(void** args, int index)
{
    const auto* value = Slot<int16_t>(args, index);
    return value != nullptr ? *value : int16_t(-1);
}

int32_t ArgLong(void** args, int index)
{
    const auto* value = Slot<int32_t>(args, index);
    return value != nullptr ? *value : -1;
}

double ArgReal(void** args, int index)
{
    const auto* value = Slot<double>(args, index);
    return value != nullptr ? *value : kNoAnswerReal;
}

const unsigned char* ArgString(void** args, int index)
{
    return Slot<unsigned char>(args, index);
}

void PutShort(void** args, int index, int16_t value)
{
    if (auto* slot = Slot<int16_t>(args, index))
        *slot = value;
}

void PutLong(void** args, int index, int32_t value)
{
    if (auto* slot = Slot<int32_t>(args, index))
        *slot = value;
}

void PutReal(void** args, int index, double value)
{
    if (auto* slot = Slot<double>(args, index))
        *slot = value;
}

// The size of the destination is not known here, so it must have room for 256 bytes: the length
// byte and up to 255 characters.
void PutString(void** args, int index, const unsigned char* text)
{
    if (auto* slot = Slot<unsigned char>(args, index))
        CopyPString(text, slot, 255);
}

// The buffer starts zeroed, so a missing or empty resource writes an empty string instead of
// leaving the caller's old text.
void PutDefaultText(void** args, int index)
{
    unsigned char text[256] = {};
    Handle resource = TbGetResource(FourCC("STR "), kDefaultTextId);
    if (resource != nullptr && TbGetHandleSize(resource) > 0) {
        const auto* stored = reinterpret_cast<const unsigned char*>(*resource);
        // The length byte is capped by the bytes that really follow it: a stored length of 40 in
        // an 11-byte resource copies 10 characters.
        const int32_t length = std::min<int32_t>(stored[0], TbGetHandleSize(resource) - 1);
        text[0] = uint8_t(length);
        std::memcpy(text + 1, stored + 1, size_t(length));
    }
    PutString(args, index, text);
}

// *object is cleared first, so an error return leaves it null. The ids -1 and 0 look only at the
// page's top-level list, so a selected member inside a group is not found through 0.
int16_t FindObjectOfId(ChartArea& area, int32_t id, Handle* object)
{
    *object = nullptr;
    const int16_t count = area.objects != nullptr ? HandleListCount(area.objects) : int16_t(0);
    if (id == -1) {
        if (count == 0)
            return kChartErrNoObjects;
        *object = HandleListAt(area.objects, 1);
        return 0;
    }
    if (id == 0) {
        for (int16_t i = 1; i <= count; ++i) {
            Handle candidate = HandleListAt(area.objects, i);
            if ((ObjectOf(candidate)->flags & kObjectSelected) != 0) {
                *object = candidate;
                return 0;
            }
        }
        return kChartErrNothingSelected;
    }
    if (id < 0)
        return kChartErrBadReference;
    *object = FindObjectById(area, id);
    return *object != nullptr ? int16_t(0) : kChartErrNoSuchObject;
}

// When the object found is no chart, *object stays set while *chart is null, so callers must go by
// the return code and not by *object.
int16_t FindChartOfId(ChartArea& area, int32_t id, Handle* object, Handle* chart)
{
    *chart = nullptr;
    const int16_t err = FindObjectOfId(area, id, object);
    if (err != 0)
        return err;
    // The kind is checked before the cast below, because the chart field belongs to the layout of
    // chart objects alone.
    if (ObjectOf(*object)->kind != kObjectChart)
        return kChartErrNotAChart;
    *chart = reinterpret_cast<ChartChartObject*>(**object)->chart;
    return *chart != nullptr ? int16_t(0) : kChartErrNotAChart;
}

ChartRecord& RecordOf(Handle chart)
{
    return *ChartOf(chart);
}

// The object must be a chart object, since its handle is cast without a check of its kind;
// FindChartOfId gives one that qualifies.
void RefreshChangedChart(ChartArea& area, Handle object)
{
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectChanged);
    Handle chart = reinterpret_cast<ChartChartObject*>(*object)->chart;
    // A chart that cannot be laid out keeps its old layout and draws as it can.
    (void)SendChartMessage(&area, kChartMsgRecompute, 0, nullptr, chart);
    DrawAreaPage(area);
}

// Reversing the bytes undoes itself, so one function serves both directions: 0x00112233 becomes
// 0x33221100 and back again.
uint32_t SwappedColor(uint32_t color)
{
    TbSwapLongInPlace(&color);
    return color;
}

int16_t ReferencedObjects(ChartArea& area, int32_t reference, std::vector<Handle>* out)
{
    out->clear();
    if (reference == -1 || reference == 0) {
        for (int16_t i = 1; area.objects != nullptr && i <= HandleListCount(area.objects); ++i) {
            Handle object = HandleListAt(area.objects, i);
            if (reference == -1 || (ObjectOf(object)->flags & kObjectSelected) != 0)
                out->push_back(object);
        }
        if (out->empty())
            return reference == -1 ? kChartErrNoObjects : kChartErrNothingSelected;
        return 0;
    }
    // References other than -1 and 0 end here, and FindObjectOfId supplies the errors 11 and 12
    // for them; *out stays empty on an error.
    Handle object = nullptr;
    const int16_t err = FindObjectOfId(area, reference, &object);
    if (err == 0)
        out->push_back(object);
    return err;
}

int32_t NumberElementSize(uint8_t arrayType)
{
    switch (arrayType) {
    case kCellRealArray: return 8;
    case kCellIntegerArray: return 2;
    case kCellLongintArray: return 4;
    default: return 0;
    }
}

double NumberArrayElement(const ValueCell* array, int32_t i)
{
    const int32_t size = array != nullptr ? NumberElementSize(CellType(array)) : 0;
    Handle block = size != 0 ? CellHandle(array, kCellArrayBlockOffset) : nullptr;
    // The end of the element is computed in 64 bits so that a huge index cannot wrap past the
    // test. With 2-byte elements, i = 3 needs (3 + 1) * 2 = 8 bytes, so a 7-byte block gives 0.0.
    if (block == nullptr || i < 0 || int64_t(size) * (i + 1) > TbGetHandleSize(block))
        return 0.0;
    const uint8_t* at = reinterpret_cast<const uint8_t*>(*block) + size * i;
    switch (size) {
    case 8: {
        double v = 0;
        std::memcpy(&v, at, 8);
        return std::isfinite(v) ? v : 0.0;
    }
    case 2: {
        int16_t v = 0;
        std::memcpy(&v, at, 2);
        return v;
    }
    default: {
        int32_t v = 0;
        std::memcpy(&v, at, 4);
        return v;
    }
    }
}

} // namespace plotwell

namespace plotwell {

namespace {

// The outputs of a query: 'I' 16-bit, 'L' 32-bit, 'R' real, by position.
struct QueryOutputs {
    int16_t selector;
    const char* kinds;   // kinds[i] is argument i's; ' ' not an output
};

// The first position is the area reference, so the strings start with a blank: "  II" for selector
// 20 presets arguments 2 and 3. The string also decides how far the argument array is read, so it
// must not be longer than the selector's arguments.
constexpr QueryOutputs kQueryOutputs[] = {
    { 12, "  RRRR" }, { 20, "  II" }, { 69, "  IIILI" }, { 100, " LL" }, { 121, "  I" },
    { 30, "   II I" }, { 33, "   IIRI" }, { 38, "  IIIIIII" }, { 40, "  IIIIRRRR" }, { 42, "  IIII  ILIL" },
    { 44, "   II" }, { 46, "  II" }, { 48, "  RR" }, { 50, "  IL" }, { 64, "   L" }, { 65, "  I" }, { 66, "  L" },
    { 68, "  RRRR" }, { 71, "  ILR" }, { 73, "  IL" }, { 89, "    ILR" }, { 90, "    IL" }, { 91, "    IIIL" }, { 108, "  III" },
    { 110, "  IIII" }, { 112, "  IIIIRRRR" }, { 114, "  IIII  ILIL" }, { 116, "  IIII" },
    { 53, "  L" }, { 104, " IIII" }, { 106, " RR" },
};

} // namespace

// A selector that is not in the table leaves its arguments as they are, and blanks inside an entry
// protect the inputs that lie between outputs.
void PresetUnanswered(int16_t selector, void** args)
{
    if (args == nullptr)
        return;
    for (const QueryOutputs& query : kQueryOutputs) {
        if (query.selector != selector)
            continue;
        for (int i = 0; query.kinds[i] != 0; ++i) {
            switch (query.kinds[i]) {
            case 'I': PutShort(args, i, kNoAnswer16); break;
            case 'L': PutLong(args, i, kNoAnswer32); break;
            case 'R': PutReal(args, i, kNoAnswerReal); break;
            default: break;
            }
        }
    }
}

} // namespace plotwell
