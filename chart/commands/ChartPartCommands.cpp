/*
 * Answers the language's commands on one chart of an area: pens, fills and fonts of its parts,
 * legend, axis titles, options, type, labels and frame. Each command first finds the chart from
 * the id in argument 1. Settings that belong to a chart type then travel in a message struct
 * through SendChartMessage, while common ones are read or written directly in the chart's record.
 * Setters finish by bringing the chart up to date, and the part setters do so only when the chart
 * reports a change. In many setters an argument outside its range leaves that attribute as it is.
 */
#include "chart/commands/ChartPartCommands.h"

#include "chart/module/ChartGrid.h"

#include "chart/charts/Chart3D.h"
#include "chart/charts/ChartAttributes.h"
#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartTypes.h"
#include "chart/commands/ChartAxisCommands.h"
#include "chart/commands/ChartCommandSupport.h"
#include "chart/commands/ChartCreationCommands.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartAttributeLists.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartPartMessages.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plotwell {

namespace {

constexpr uint8_t kFillNone = 0;
constexpr int16_t kChoiceNone = 1;
constexpr int16_t kChoiceEmpty = 2;
constexpr int16_t kChoiceFull = 3;
// A wider pen is not cut down to this; its width is ignored.
constexpr double kMaximumPenPoints = 16.0;
constexpr double kUnitsPerPoint = 1024.0;

// The legend's language positions as the (row, column) codes of its place.
struct LegendPlace {
    // Goes to the legend's horizontalCode, while column goes to its verticalCode; both legend
    // commands keep this pairing.
    uint8_t row;
    uint8_t column;
};
// The index is the language's position number: 5 is row 1, column 3. Entry 0 marks a legend placed
// freely by its rectangle.
constexpr LegendPlace kLegendPlaces[] = { { 0, 0 }, { 1, 2 }, { 1, 4 }, { 3, 2 }, { 3, 4 }, { 1, 3 }, { 3, 3 },
    { 2, 1 }, { 2, 5 } };

// Finds the chart named by argument 1. Commands need both answers: the chart for its record and
// messages, the object to refresh the drawing.
int16_t ChartArgument(ChartArea* area, void** args, Handle* object, Handle* chart)
{
    return FindChartOfId(*area, ArgLong(args, 1), object, chart);
}

// Starts a message with the part's kind and index from arguments 2 and 3, taken over unchecked.
PartAttributeMessage PartOf(void** args)
{
    PartAttributeMessage m;
    m.kind = ArgShort(args, 2);
    m.index = ArgLong(args, 3);
    return m;
}

// Sends a change message and brings the chart up to date when the type
// reports a change.
int16_t SendPartChange(ChartArea* area, Handle object, Handle chart, int16_t message, PartAttributeMessage& m)
{
    // Stays 0 unless the chart's type reports a change, so a message that altered nothing neither
    // drops the undo nor refreshes the chart.
    int32_t changed = 0;
    const int16_t err = SendChartMessage(area, message, reinterpret_cast<intptr_t>(&m), &changed, chart);
    if (err == 0 && changed != 0) {
        // The chart's undo record now holds this change: a step of the
        // area's that undoes the chart's last change would undo this one.
        if (area->undoKind == kUndoChartPart)
            ForgetUndo(*area);
        RefreshChangedChart(*area, object);
    }
    return err;
}

int16_t PenWidthOf(double points)
{
    // Rounds to whole document units: 0.25 points become 256, and the widest pen allowed, 16
    // points, becomes 16384, which still fits in 16 bits.
    return int16_t(std::lround(points * kUnitsPerPoint));
}

// A language array as the option commands see it. count is the index of the last element; the
// block holds an element 0 besides.
struct ArrayView {
    ValueCell* cell;
    uint8_t type;
    int32_t count;
};

// A missing argument gives a null cell of undefined type, so callers test NumberElementSize of the
// type before they touch the cell.
ArrayView ArrayArgument(void** args, int index)
{
    auto* cell = args != nullptr ? static_cast<ValueCell*>(args[index]) : nullptr;
    return { cell, cell != nullptr ? CellType(cell) : kCellUndefined,
        cell != nullptr ? CellLong(cell, kCellArrayLastOffset) : 0 };
}

// Element i of a number array; false when it lies outside -32768..32767.
bool ArrayElementAsOption(const ArrayView& array, int32_t i, int16_t* out)
{
    // The fraction is cut towards zero, so 2.9 gives 2 and -2.9 gives -2. Writing the test as a
    // negated range also refuses a NaN, which fails both comparisons.
    const double value = std::trunc(NumberArrayElement(array.cell, i));
    if (!(value >= -32768 && value <= 32767))
        return false;
    *out = int16_t(value);
    return true;
}

// The array resized to the options and filled with them.
OSErr OptionsToArray(const ArrayView& array, const int16_t* options, int16_t count)
{
    const int32_t size = NumberElementSize(array.type);
    Handle block = CellHandle(array.cell, kCellArrayBlockOffset);
    if (block == nullptr) {
        // The options fill elements 1 to count, and element 0 needs its place too: 3 options in an
        // array of 8-byte reals take 8 * 4 = 32 bytes.
        block = TbNewHandleClear(size * (count + 1));
        if (block == nullptr)
            return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
        SetCellHandle(array.cell, kCellArrayBlockOffset, block);
    } else {
        TbSetHandleSize(block, size * (count + 1));
        if (TbMemError() != 0)
            return TbMemError();
    }
    // The last index changes only once the block has its new size, so a memory failure leaves the
    // old index in place.
    SetCellLong(array.cell, kCellArrayLastOffset, count);
    // The block may move when it is resized, so its address is taken only now.
    auto* bytes = reinterpret_cast<uint8_t*>(*block);
    for (int16_t i = 1; i <= count; ++i) {
        // Skips element 0: with 2-byte integers, option 1 lands at byte 2.
        uint8_t* at = bytes + size * i;
        if (array.type == kCellRealArray) {
            const double v = options[i - 1];
            std::memcpy(at, &v, 8);
        } else if (array.type == kCellIntegerArray) {
            std::memcpy(at, &options[i - 1], 2);
        } else {
            const int32_t v = options[i - 1];
            std::memcpy(at, &v, 4);
        }
    }
    return 0;
}

// A language text argument: its handle and length.
struct TextArgument {
    // The length is kept beside the handle, so whoever replaces the handle must set the length as
    // well.
    Handle handle;
    int32_t length;
};

TextArgument* TextSlot(void** args, int index)
{
    return args != nullptr ? static_cast<TextArgument*>(args[index]) : nullptr;
}

} // namespace

// The inverse of FillOfPatternChoice. A colour fill with any shade but 0 reads as full, and a
// pattern found in the area's table as 3 plus its number, so pattern 5 answers 8.
int16_t PatternChoiceOf(const ChartFill& fill, const ChartArea* area, bool pen)
{
    if (fill.kind == kFillNone)
        return kChoiceNone;
    if (fill.kind == kFillColor)
        return fill.shade == 0 ? kChoiceEmpty : kChoiceFull;
    // The conditions in the loop head skip the search when there is no area or the fill is not a
    // pattern.
    for (int16_t n = 1; area != nullptr && fill.kind == kFillPattern && n <= kAreaPatternCount; ++n) {
        uint8_t rows[8] = {};
        if (AreaPattern(*area, pen, n, rows) && std::memcmp(rows, fill.pattern, sizeof rows) == 0)
            return int16_t(kChoiceFull + n);
    }
    return 0;   // a pattern of no table here
}

// Writes the choice into the fill and returns the flag of what it set, or 0 when the choice names
// nothing; callers then leave the pattern out of their message.
uint16_t FillOfPatternChoice(int16_t choice, ChartFill* fill, const ChartArea* area, bool pen)
{
    switch (choice) {
    case kChoiceNone:
        fill->kind = kFillNone;
        return kChangePattern;
    case kChoiceEmpty:
    case kChoiceFull:
        fill->kind = kFillColor;
        // Empty and full are the same colour fill at shade 0 and at full shade, which is why this
        // case reports a changed shade and not a changed pattern.
        fill->shade = choice == kChoiceEmpty ? int16_t(0) : kFullShade;
        return kChangeShade;
    default:
        // 4 to 36: the area's patterns.
        if (area == nullptr || !AreaPattern(*area, pen, int16_t(choice - kChoiceFull), fill->pattern))
            return 0;
        fill->kind = kFillPattern;
        return kChangePattern;
    }
}

// Pattern, colour and width are judged separately, and the change flags tell the chart which
// fields of the message count.
int16_t CmdSetPartPen(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    PartAttributeMessage m = PartOf(args);
    m.changes = FillOfPatternChoice(ArgShort(args, 4), &m.pen.fill, area, true);
    const int32_t color = ArgLong(args, 5);
    // A negative colour means the colour stays as it is.
    if (color >= 0) {
        m.pen.fill.color = SwappedColor(uint32_t(color));
        m.changes |= kChangeColor;
    }
    const double width = ArgReal(args, 6);
    // A width of 0 is a valid setting; a negative one leaves the pen's width alone.
    if (width >= 0 && width <= kMaximumPenPoints) {
        m.pen.width = PenWidthOf(width);
        m.changes |= kChangeWidth;
    }
    // If no argument was usable, the caller gets an error and no message is sent.
    if (m.changes == 0)
        return kChartErrNothingToChange;
    return SendPartChange(area, object, chart, kChartMsgSetPartPen, m);
}

int16_t CmdSetPartFill(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    PartAttributeMessage m = PartOf(args);
    // The pen flag is left at its default here, while the pen command passes true; CmdGetPartFill
    // does the same, so a choice reads back from the table it was set from.
    m.changes = FillOfPatternChoice(ArgShort(args, 4), &m.fill, area);
    const int32_t color = ArgLong(args, 5);
    if (color >= 0) {
        m.fill.color = SwappedColor(uint32_t(color));
        m.changes |= kChangeColor;
    }
    if (m.changes == 0)
        return kChartErrNothingToChange;
    return SendPartChange(area, object, chart, kChartMsgSetPartFill, m);
}

int16_t CmdSetPartFont(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    // The flags are only added to below, so this relies on a new message starting with no changes
    // set.
    PartAttributeMessage m = PartOf(args);
    const int16_t font = ArgShort(args, 4);
    const int16_t size = ArgShort(args, 5);
    const int16_t style = ArgShort(args, 6);
    const int32_t color = ArgLong(args, 7);
    // In a font message the change flags have meanings of their own: kChangePattern marks the
    // font, kChangeColor the size, kChangeShade the style and kChangeWidth the colour. Whatever
    // handles this message must read them the same way.
    if (font >= 1) {
        m.text.font = font;
        m.changes |= kChangePattern;
    }
    // Sizes below 4 are ignored, not raised to 4.
    if (size >= 4) {
        m.text.size = size;
        m.changes |= kChangeColor;
    }
    // 0 to 31 covers every mix of the five lowest style bits, with 0 as plain text.
    if (style >= 0 && style <= 31) {
        m.text.face = uint8_t(style);
        m.changes |= kChangeShade;
    }
    if (color >= 0) {
        m.text.color = SwappedColor(uint32_t(color));
        m.changes |= kChangeWidth;
    }
    if (m.changes == 0)
        return kChartErrNothingToChange;
    return SendPartChange(area, object, chart, kChartMsgSetPartFont, m);
}

int16_t CmdGetPartPen(ChartArea* area, int32_t*, void** args)
{
    PutShort(args, 4, kNoAnswer16);
    PutLong(args, 5, kNoAnswer32);
    PutReal(args, 6, kNoAnswerReal);
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    // The message is prepared even when no chart was found, but it is sent only after a successful
    // lookup.
    PartAttributeMessage m = PartOf(args);
    if (err == 0)
        err = SendChartMessage(area, kChartMsgGetPartPen, reinterpret_cast<intptr_t>(&m), nullptr, chart);
    if (err != 0)
        return err;
    PutShort(args, 4, PatternChoiceOf(m.pen.fill, area, true));
    PutLong(args, 5, int32_t(SwappedColor(m.pen.fill.color)));
    // The inverse of PenWidthOf: 1536 units answer 1.5 points.
    PutReal(args, 6, m.pen.width / kUnitsPerPoint);
    return 0;
}

int16_t CmdGetPartFill(ChartArea* area, int32_t*, void** args)
{
    PutShort(args, 4, kNoAnswer16);
    PutLong(args, 5, kNoAnswer32);
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    PartAttributeMessage m = PartOf(args);
    if (err == 0)
        err = SendChartMessage(area, kChartMsgGetPartFill, reinterpret_cast<intptr_t>(&m), nullptr, chart);
    if (err != 0)
        return err;
    // A pattern that is not in the area's table answers 0 here, not an error.
    PutShort(args, 4, PatternChoiceOf(m.fill, area));
    PutLong(args, 5, int32_t(SwappedColor(m.fill.color)));
    return 0;
}

int16_t CmdGetPartFont(ChartArea* area, int32_t*, void** args)
{
    PutShort(args, 4, kNoAnswer16);
    PutShort(args, 5, kNoAnswer16);
    PutShort(args, 6, kNoAnswer16);
    PutLong(args, 7, kNoAnswer32);
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    PartAttributeMessage m = PartOf(args);
    if (err == 0)
        err = SendChartMessage(area, kChartMsgGetPartFont, reinterpret_cast<intptr_t>(&m), nullptr, chart);
    if (err != 0)
        return err;
    PutShort(args, 4, m.text.font);
    PutShort(args, 5, m.text.size);
    // The style bits come back as one number, in the form CmdSetPartFont takes.
    PutShort(args, 6, m.text.face);
    PutLong(args, 7, int32_t(SwappedColor(m.text.color)));
    return 0;
}

int16_t CmdGetLegend(ChartArea* area, int32_t*, void** args)
{
    for (int i = 2; i <= 8; ++i)
        PutShort(args, i, kNoAnswer16);
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    // The legend is part of the common record, so it is read directly and no message is needed.
    const LegendSettings& legend = RecordOf(chart).legend;
    PutShort(args, 2, legend.shown);
    PutShort(args, 3, legend.stacked);
    PutShort(args, 4, legend.lastFirst);
    PutShort(args, 5, legend.keyAfterText);
    // Keeps the no-answer value if the stored pair of codes is not in the table.
    int16_t position = kNoAnswer16;
    if (legend.horizontalCode == 0)
        position = 0;
    // Finds the position from its codes: the pair 3 and 2 gives position 3. Entry 0 is passed
    // over, since a free legend was dealt with just above.
    for (int16_t p = 1; p < int16_t(std::size(kLegendPlaces)) && legend.horizontalCode != 0; ++p)
        if (kLegendPlaces[p].row == legend.horizontalCode && kLegendPlaces[p].column == legend.verticalCode)
            position = p;
    PutShort(args, 6, position);
    PutShort(args, 7, legend.rect.left);
    PutShort(args, 8, legend.rect.top);
    return 0;
}

int16_t CmdSetLegend(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    LegendSettings& legend = RecordOf(chart).legend;
    // The order must match arguments 2 to 5, the same order in which CmdGetLegend answers them.
    uint8_t* switches[] = { &legend.shown, &legend.stacked, &legend.lastFirst, &legend.keyAfterText };
    for (int i = 0; i < 4; ++i) {
        // A negative value leaves the switch alone, and any positive one is stored as 1.
        const int16_t value = ArgShort(args, 2 + i);
        if (value >= 0)
            *switches[i] = value > 0 ? 1 : 0;
    }
    const int16_t position = ArgShort(args, 6);
    // A named place stores only its codes; the rectangle is not moved here, and arguments 7 and 8
    // are not read.
    if (position >= 1 && position <= 8) {
        legend.horizontalCode = kLegendPlaces[position].row;
        legend.verticalCode = kLegendPlaces[position].column;
    } else if (position == 0) {
        legend.horizontalCode = 0;
        legend.verticalCode = 0;
        // Placing the legend freely moves it and keeps its size: with left 10, right 60 and a
        // wanted left of 25, dh is 15 and the right edge becomes 75.
        const int16_t dh = int16_t(ArgShort(args, 7) - legend.rect.left);
        const int16_t dv = int16_t(ArgShort(args, 8) - legend.rect.top);
        // The rectangle lists top, left, bottom, right, so the vertical and horizontal steps
        // alternate.
        legend.rect = { int16_t(legend.rect.top + dv), int16_t(legend.rect.left + dh), int16_t(legend.rect.bottom + dv),
            int16_t(legend.rect.right + dh) };
    }
    RefreshChangedChart(*area, object);
    return 0;
}

namespace {

// The title record of an axis by the chart's own index: a three-dimensional
// chart keeps three of its own (0 categories, 1 values, 2 series).
AxisTitleRecord& TitleOfAxis(Handle chart, int16_t index)
{
    // The index is not checked; it has to be the chart's own one, as MapAxisNumber gives it, and
    // not the language's axis number.
    if (IsThreeDimensionalType(RecordOf(chart).type))
        return Chart3DOf(chart).titles[index];
    return RecordOf(chart).axisTitles[index];
}

// Only a three-dimensional chart's category title lies across.
bool TitleIsHorizontal(ChartArea& area, Handle chart, int16_t index)
{
    if (IsThreeDimensionalType(RecordOf(chart).type))
        return index == 0;
    return AxisIsHorizontal(area, chart, index);
}

} // namespace

int16_t CmdGetAxisTitle(ChartArea* area, int32_t*, void** args)
{
    PutShort(args, 3, kNoAnswer16);
    PutShort(args, 4, kNoAnswer16);
    PutDefaultText(args, 5);
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    int16_t index = 0;
    // The axis number can be translated only once the chart is known, because the mapping depends
    // on its record.
    if (err == 0)
        err = MapAxisNumber(RecordOf(chart), ArgShort(args, 2), &index);
    if (err != 0)
        return err;
    const AxisTitleRecord& title = TitleOfAxis(chart, index);
    // The same position code reads differently on a lying and on an upright title, so the
    // direction goes along.
    PutShort(args, 3, PositionOfCode(title.position, TitleIsHorizontal(*area, chart, index)));
    // Despite its name this field is in use: it answers argument 4, which CmdSetAxisTitle stores
    // when it is 0 to 3.
    PutShort(args, 4, title.unused);
    unsigned char text[256] = {};
    if (title.text != nullptr) {
        // The answer is a Pascal string with one length byte, so a title of 300 bytes is cut to
        // its first 255.
        text[0] = uint8_t(std::min<int32_t>(TbGetHandleSize(title.text), 255));
        std::memcpy(text + 1, *title.text, text[0]);
    }
    PutString(args, 5, text);
    return 0;
}

int16_t CmdSetAxisTitle(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    int16_t index = 0;
    if (err == 0)
        err = MapAxisNumber(RecordOf(chart), ArgShort(args, 2), &index);
    if (err != 0)
        return err;
    AxisTitleRecord& title = TitleOfAxis(chart, index);
    title.position = CodeOfPosition(ArgShort(args, 3), TitleIsHorizontal(*area, chart, index), title.position);
    const int16_t style = ArgShort(args, 4);
    if (style >= 0 && style <= 3)
        title.unused = uint8_t(style);
    // No text argument leaves the title's text alone, while an empty string replaces it with an
    // empty block.
    if (const unsigned char* text = ArgString(args, 5)) {
        Handle copy = ChartNewHandle(text[0]);
        if (copy == nullptr)
            return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
        std::memcpy(*copy, text + 1, text[0]);
        // The old text goes only after the copy is made, so running out of memory does not lose
        // it.
        ChartDisposeHandle(title.text);
        title.text = copy;
    }
    RefreshChangedChart(*area, object);
    return 0;
}

int16_t CmdGetChartOffsets(ChartArea* area, int32_t*, void** args)
{
    PutShort(args, 2, kNoAnswer16);
    PutShort(args, 3, kNoAnswer16);
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    ChartSettingsMessage s;
    // The offsets belong to the chart's type, which fills in the first two values of the message.
    if (err == 0)
        err = SendChartMessage(area, kChartMsgGetOffsets, reinterpret_cast<intptr_t>(&s), nullptr, chart);
    if (err != 0)
        return err;
    PutShort(args, 2, s.values[0]);
    PutShort(args, 3, s.values[1]);
    return 0;
}

int16_t CmdSetChartOffsets(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    ChartSettingsMessage s;
    // The arguments are read before the lookup's error is looked at, but they go nowhere unless
    // the chart was found.
    s.values[0] = ArgShort(args, 2);
    s.values[1] = ArgShort(args, 3);
    if (err == 0)
        err = SendChartMessage(area, kChartMsgSetOffsets, reinterpret_cast<intptr_t>(&s), nullptr, chart);
    // No change flag is asked for here, so every successful call refreshes the chart, even one
    // that sets the same offsets again.
    if (err == 0)
        RefreshChangedChart(*area, object);
    return err;
}

int16_t CmdGetSelectedChartPart(ChartArea* area, int32_t*, void** args)
{
    PutShort(args, 2, kNoAnswer16);
    PutLong(args, 3, kNoAnswer32);
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    PartAttributeMessage m;
    // The message goes out blank and comes back with the kind and index of the selected part, in
    // the form the part commands take as arguments 2 and 3.
    if (err == 0)
        err = SendChartMessage(area, kChartMsgSelectedPart, reinterpret_cast<intptr_t>(&m), nullptr, chart);
    if (err != 0)
        return err;
    PutShort(args, 2, m.kind);
    PutLong(args, 3, m.index);
    return 0;
}

int16_t CmdGetChartOptions(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    const ArrayView array = ArrayArgument(args, 2);
    // Tested before the list is asked for, so this return has nothing to dispose of.
    if (NumberElementSize(array.type) == 0)
        return kChartErrArrayType;
    Handle list = nullptr;
    err = SendChartMessage(area, kChartMsgGetOptions, reinterpret_cast<intptr_t>(&list), nullptr, chart);
    // A chart that hands back no list ends the command with 0, and the array stays as it was.
    if (err != 0 || list == nullptr)
        return err;
    int16_t count = 0;
    const int32_t size = TbGetHandleSize(list);
    if (size >= 2)
        std::memcpy(&count, *list, 2);
    // The list is a count word followed by the options. The count is held to what the block
    // contains: 10 bytes are 5 words, so at most 4 options.
    count = int16_t(std::clamp<int32_t>(count, 0, size / 2 - 1));
    err = OptionsToArray(array, reinterpret_cast<const int16_t*>(*list) + 1, count);
    // The chart hands over the list's ownership, so it is disposed of here whether or not the
    // array could be filled.
    ChartDisposeHandle(list);
    return err;
}

int16_t CmdSetChartOptions(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    const ArrayView array = ArrayArgument(args, 2);
    if (NumberElementSize(array.type) == 0)
        return kChartErrArrayType;
    Handle list = nullptr;
    // The chart's present options are the starting point, so those the array does not supply go
    // back unchanged.
    err = SendChartMessage(area, kChartMsgGetOptions, reinterpret_cast<intptr_t>(&list), nullptr, chart);
    if (err != 0 || list == nullptr)
        return err;
    int16_t count = 0;
    std::memcpy(&count, *list, 2);
    count = int16_t(std::clamp<int32_t>(count, 0, TbGetHandleSize(list) / 2 - 1));
    auto* options = reinterpret_cast<int16_t*>(*list) + 1;
    // The shorter side decides: with 5 options and an array of 3 elements, options 4 and 5 keep
    // their values, and further array elements would be ignored.
    for (int32_t i = 1; i <= std::min<int32_t>(count, array.count); ++i) {
        int16_t value = 0;
        // An element outside the 16-bit range is skipped and its option keeps the present value.
        if (ArrayElementAsOption(array, i, &value))
            options[i - 1] = value;
    }
    // Here the handle itself is the parameter, while the get message took the address of one. The
    // list is disposed of right afterwards, so the receiver must not hold on to it.
    err = SendChartMessage(area, kChartMsgSetOptions, reinterpret_cast<intptr_t>(list), nullptr, chart);
    ChartDisposeHandle(list);
    RefreshChangedChart(*area, object);
    return err;
}

int16_t CmdGetChartType(ChartArea* area, int32_t* result, void** args)
{
    if (result != nullptr)
        *result = kNoAnswer32;
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    // The type goes back through result and not through args; on an error result keeps the
    // no-answer value.
    if (err == 0 && result != nullptr)
        *result = RecordOf(chart).type;
    return err;
}

// A flat chart takes the flat types, a three-dimensional one the others;
// the record keeps the type it was given, and a type no procedure draws
// yet answers the module's error when it is drawn.
int16_t CmdSetChartType(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    ChartRecord& record = RecordOf(chart);
    const int16_t type = ArgShort(args, 2);
    const bool flat = (type >= kChartArea && type <= kChartXY) || type == kChartXYShared;
    const bool deep = type >= kChart3DFirst && type <= kChart3DLast;
    // A chart cannot change between flat and three-dimensional here; its record fixes the family,
    // and a type of the other one is refused.
    if (record.twoDimensional != 0 ? !flat : !deep)
        return kChartErrBadChartType;
    // Setting the present type again ends here, so the type's options are not reset to new ones.
    if (record.type == type)
        return 0;
    // The type's own options go with the old procedure, the new one makes
    // its own; the common record stays.
    (void)SendChartMessage(area, kChartMsgRelease, 0, nullptr, chart);   // releasing cannot fail
    // The order matters: the release above must still reach the old type's procedure, and
    // InitChartType below must already see the new type.
    record.type = uint8_t(type);
    const int16_t made = InitChartType(area, chart);
    RefreshChangedChart(*area, object);
    if (made == 0 && !HasChartTypeProcedure(uint8_t(type)))
        return kChartErrUnsupported;   // stored, but not drawn until its procedure comes
    return made;
}

int16_t CmdGetLegendText(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    TextArgument* out = TextSlot(args, 3);
    const int16_t n = ArgShort(args, 2);
    const ChartRecord& record = RecordOf(chart);
    Handle copy = nullptr;
    // A number outside the legend's entries answers an empty text and no error.
    if (n >= 1 && n <= LegendEntryCount(record)) {
        Handle text = LegendEntryAt(record, n)->text;
        if (text == nullptr)
            return kChartErrMissingBlock;
        copy = TbNewHandle(TbGetHandleSize(text));
        if (copy == nullptr)
            return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
        std::memcpy(*copy, *text, size_t(TbGetHandleSize(text)));
    } else {
        copy = TbNewHandle(0);
    }
    if (out != nullptr) {
        // The caller's old text is given up only after the new copy exists, so an earlier failure
        // leaves the caller's argument untouched.
        if (out->handle != nullptr)
            TbDisposeHandle(out->handle);
        out->handle = copy;
        out->length = copy != nullptr ? TbGetHandleSize(copy) : 0;
    } else if (copy != nullptr) {
        TbDisposeHandle(copy);
    }
    return 0;
}

int16_t CmdSetLegendText(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    const int16_t n = ArgShort(args, 2);
    ChartRecord& record = RecordOf(chart);
    // A number without a legend entry is ignored and reported as success.
    if (n < 1 || n > LegendEntryCount(record))
        return 0;
    const TextArgument* given = TextSlot(args, 3);
    // The stated length is not taken at its word: a length of 40 with a handle of 12 bytes copies
    // 12. A missing text or handle gives 0 and so empties the entry.
    const int32_t length = given != nullptr && given->handle != nullptr
        ? std::clamp<int32_t>(given->length, 0, TbGetHandleSize(given->handle))
        : 0;
    Handle copy = ChartNewHandle(length);
    if (copy == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    if (length > 0)
        std::memcpy(*copy, *given->handle, size_t(length));
    LegendEntry* entry = LegendEntryAt(record, n);
    // As with axis titles, the old text is released only once its replacement is filled.
    ChartDisposeHandle(entry->text);
    entry->text = copy;
    RefreshChangedChart(*area, object);
    return 0;
}

// Only the picture chart keeps pictures of its parts; it answers messages
// 23 and 24 itself.
int16_t CmdGetChartPicture(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    // An error in finding the chart takes precedence, so a wrong id is still reported as such.
    return err != 0 ? err : kChartErrUnsupported;
}

int16_t CmdSetChartPicture(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    return err != 0 ? err : kChartErrUnsupported;
}

int16_t CmdSetPieOption(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    // Only the pie chart has these options, and its own option routine
    // comes with its type procedure: until then every chart answers 55.
    return kChartErrUnsupported;
}

int16_t CmdGetValueLabelSettings(ChartArea* area, int32_t*, void** args)
{
    PutShort(args, 2, kNoAnswer16);
    PutShort(args, 3, kNoAnswer16);
    PutShort(args, 4, kNoAnswer16);
    PutDefaultText(args, 5);
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    ChartSettingsMessage s;
    // The chart's type fills three numbers and a text; without a chart the defaults written above
    // remain.
    if (err == 0)
        err = SendChartMessage(area, kChartMsgGetValueLabels, reinterpret_cast<intptr_t>(&s), nullptr, chart);
    if (err != 0)
        return err;
    PutShort(args, 2, s.values[0]);
    PutShort(args, 3, s.values[1]);
    PutShort(args, 4, s.values[2]);
    PutString(args, 5, s.text);
    return 0;
}

int16_t CmdSetValueLabelSettings(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    ChartSettingsMessage s;
    // The numbers are passed on unchecked, so their ranges are left to whatever handles the
    // message.
    for (int i = 0; i < 3; ++i)
        s.values[i] = ArgShort(args, 2 + i);
    if (const unsigned char* text = ArgString(args, 5)) {
        // Copies the length byte together with the text, hence the extra 1. hasText lets an empty
        // text be told apart from no text at all.
        std::memcpy(s.text, text, size_t(text[0]) + 1);
        s.hasText = true;
    }
    if (err == 0)
        err = SendChartMessage(area, kChartMsgSetValueLabels, reinterpret_cast<intptr_t>(&s), nullptr, chart);
    if (err == 0)
        RefreshChangedChart(*area, object);
    return err;
}

int16_t CmdGetChartFrame(ChartArea* area, int32_t*, void** args)
{
    // Unlike most getters here, a failed call answers an empty frame of zeros and not the
    // no-answer value.
    for (int i = 2; i <= 5; ++i)
        PutShort(args, i, 0);
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    const Rect& frame = RecordOf(chart).chartRect;
    PutShort(args, 2, frame.left);
    PutShort(args, 3, frame.top);
    PutShort(args, 4, frame.right);
    PutShort(args, 5, frame.bottom);
    return 0;
}

int16_t CmdSetChartFrame(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    // The language gives left, top, right, bottom, but Rect lists top, left, bottom, right, so the
    // arguments are picked in the order 3, 2, 5, 4.
    const Rect frame = { ArgShort(args, 3), ArgShort(args, 2), ArgShort(args, 5), ArgShort(args, 4) };
    err = SetChartRect(area, frame, chart);
    // The refresh follows whether or not the new frame was accepted, and the error is still
    // returned.
    RefreshChangedChart(*area, object);
    return err;
}

int16_t CmdGetLabelFormats(ChartArea* area, int32_t*, void** args)
{
    for (int i = 2; i <= 5; ++i)
        PutShort(args, i, kNoAnswer16);
    PutDefaultText(args, 6);
    PutDefaultText(args, 7);
    const unsigned char empty[1] = { 0 };
    // This text starts out empty, while the two before it start with the default text.
    PutString(args, 8, empty);
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    ChartSettingsMessage s;
    if (err == 0)
        err = SendChartMessage(area, kChartMsgGetLabelFormats, reinterpret_cast<intptr_t>(&s), nullptr, chart);
    if (err != 0)
        return err;
    // Values 0 to 3 answer arguments 2 to 5, the same pairing CmdSetLabelFormats uses.
    for (int i = 0; i < 4; ++i)
        PutShort(args, 2 + i, s.values[i]);
    PutString(args, 6, s.text);
    PutString(args, 7, s.second);
    PutString(args, 8, s.shortText);
    return 0;
}

int16_t CmdSetLabelFormats(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    ChartSettingsMessage s;
    for (int i = 0; i < 4; ++i)
        s.values[i] = ArgShort(args, 2 + i);
    if (const unsigned char* text = ArgString(args, 6)) {
        std::memcpy(s.text, text, size_t(text[0]) + 1);
        s.hasText = true;
    }
    if (const unsigned char* text = ArgString(args, 7)) {
        std::memcpy(s.second, text, size_t(text[0]) + 1);
        s.hasSecond = true;
    }
    if (const unsigned char* text = ArgString(args, 8)) {
        // This text is held to 15 characters after its length byte, so a longer one is cut. It has
        // no flag of its own, unlike the two texts above.
        s.shortText[0] = std::min<uint8_t>(text[0], 15);
        std::memcpy(s.shortText + 1, text + 1, s.shortText[0]);
    }
    if (err == 0)
        err = SendChartMessage(area, kChartMsgSetLabelFormats, reinterpret_cast<intptr_t>(&s), nullptr, chart);
    if (err == 0) {
        // This command does not go through RefreshChangedChart but sets the marks itself: the
        // object as changed, the document as dirty, and the save to the field as pending. They are
        // set only after the chart took the message.
        ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectChanged);
        area->documentDirty = 1;
        area->saveToFieldPending = 1;
    }
    return err;
}

} // namespace plotwell
