/*
 * Reads and changes the looks and settings of a chart's parts on request by message, and undoes
 * the last change of a pen, fill or text style. CommonPartMessage sorts the messages and passes
 * those three to PenMessage, FillMessage and TextMessage, which find the stored value, apply the
 * requested change bits and keep the old value in the chart's single undo record. UndoPartChange
 * sends the kept value back through the same handlers, which record what they replace, so undoing
 * twice brings the change back. Besides this, a data point's tip text is composed from the label
 * flags, and small lists of option words are packed and read.
 */
#include "chart/objects/ChartPartMessages.h"

#include "chart/charts/ChartData.h"

#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartScaling.h"
#include "chart/charts/ChartTypes.h"
#include "chart/charts/ValueLabel.h"
#include "chart/module/ChartMemory.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

namespace plotwell {

namespace {

// The stored pen of a part, or null.
ChartPen* PenOfPart(ChartRecord& chart, int16_t kind, int32_t index)
{
    // The axis parts exist for index 0 and 1; another index gives null, which the message handlers
    // turn into an error. The plot and legend parts ignore the index.
    const bool axis = index >= 0 && index <= 1;
    switch (kind) {
    case kPartPlot: return &chart.plotPen;
    case kPartLegend: return &chart.legend.framePen;
    case kPartAxisLine: return axis ? &chart.axisLines[index].pen : nullptr;
    case kPartMajorGrid: return axis ? &chart.gridLines[index].major.pen : nullptr;
    case kPartMinorGrid: return axis ? &chart.gridLines[index].minor.pen : nullptr;
    default: return nullptr;
    }
}

// Covers the parts with a single fill in the record. Fills of series and value labels sit in
// tables, which FillMessage reads itself.
ChartFill* FillOfPart(ChartRecord& chart, int16_t kind)
{
    switch (kind) {
    case kPartPlot: return &chart.plotFill;
    case kPartLegend: return &chart.legend.background;
    default: return nullptr;
    }
}

ChartTextStyle* TextOfPart(ChartRecord& chart, int16_t kind, int32_t index)
{
    const bool axis = index >= 0 && index <= 1;
    switch (kind) {
    case kPartLegend: return &chart.legend.text;
    case kPartTickLabels: return axis ? &chart.axisLabels[index].text : nullptr;
    case kPartAxisTitle: return axis ? &chart.axisTitles[index].style : nullptr;
    default: return nullptr;
    }
}

// The changes of a request applied to a fill; true when it changed. The
// whole-value bit takes the given fill as it stands (an undo puts back what
// was there).
bool ApplyFillChanges(ChartFill& fill, const ChartFill& given, uint16_t changes)
{
    const ChartFill before = fill;
    if ((changes & kChangeWhole) != 0) {
        fill = given;
    } else {
        // The bits are applied in this order, so with both pattern and shade set the kind ends as
        // kFillColor. The colour bit alone leaves the kind as it is.
        if ((changes & kChangePattern) != 0) {
            fill.kind = given.kind;
            std::memcpy(fill.pattern, given.pattern, sizeof fill.pattern);
        }
        if ((changes & kChangeShade) != 0) {
            fill.kind = kFillColor;
            fill.shade = given.shade;
        }
        if ((changes & kChangeColor) != 0)
            fill.color = given.color;
    }
    // Compares the outcome, not the request: setting a value the fill already has reports no
    // change and so leaves the undo record alone.
    return std::memcmp(&before.pattern, &fill.pattern, sizeof fill.pattern) != 0 || before.kind != fill.kind
        || before.shade != fill.shade || before.color != fill.color;
}

// Uses the same change bits as a fill with other meanings: pattern stands for the font, shade for
// the face, colour for the size and width for the colour.
bool ApplyTextChanges(ChartTextStyle& style, const ChartTextStyle& given, uint16_t changes)
{
    const ChartTextStyle before = style;
    if ((changes & kChangeWhole) != 0) {
        style = given;
    } else {
        if ((changes & kChangePattern) != 0)
            style.font = given.font;
        if ((changes & kChangeShade) != 0)
            style.face = given.face;
        if ((changes & kChangeColor) != 0)
            style.size = given.size;
        if ((changes & kChangeWidth) != 0)
            style.color = given.color;
    }
    return before.font != style.font || before.face != style.face || before.size != style.size
        || before.color != style.color;
}

// The chart's undo record takes a change about to be made: its kind, the
// change bits, the part and the value the part has now.
void KeepPartChange(ChartRecord& chart, int16_t kind, const PartAttributeMessage& m, const uint8_t* previous,
    size_t size)
{
    // There is one record per chart, so each change replaces the one kept before.
    ChartUndoRecord& undo = chart.undo;
    undo.kind = kind;
    undo.flags = int16_t(m.changes);
    undo.partKind = m.kind;
    undo.partIndex = int16_t(m.index);
    // Clearing first keeps the tail of a longer earlier value out of a shorter one. The source
    // must therefore not be this same buffer; the handlers pass a local one.
    std::memset(undo.previous, 0, sizeof undo.previous);
    std::memcpy(undo.previous, previous, std::min(size, sizeof undo.previous));
}

// Reads or changes a pen. Most pens are edited in place in the record, while a series pen is read
// from its table into a local value and written back after a change.
int16_t PenMessage(ChartRecord& chart, bool set, PartAttributeMessage& m, int32_t* result)
{
    ChartPen stored;
    const bool series = m.kind == kPartSeries;
    ChartPen* pen = series ? nullptr : PenOfPart(chart, m.kind, m.index);
    if (series) {
        // Series count from 1, and the index has to fit the 16 bits it is narrowed to for the
        // table.
        if (m.index < 1 || m.index > 32767 || !GetPenEntry(chart.seriesPens, int16_t(m.index), &stored))
            return kChartErrUnsupported;
        pen = &stored;
    }
    if (pen == nullptr)
        return kChartErrUnsupported;
    if (!set) {
        m.pen = *pen;
        return 0;
    }
    // The changes go to a copy, so the stored pen still holds the old value when it is written for
    // the undo record.
    ChartPen next = *pen;
    bool changed = ApplyFillChanges(next.fill, m.pen.fill, m.changes);
    if ((m.changes & (kChangeWidth | kChangeWhole)) != 0 && next.width != m.pen.width) {
        next.width = m.pen.width;
        changed = true;
    }
    if (changed) {
        uint8_t previous[kPenBytes];
        WritePen(*pen, previous);
        KeepPartChange(chart, kChartUndoPen, m, previous, sizeof previous);
        *pen = next;
        // For a series the pen points at the local value, so the assignment above has not reached
        // the table yet.
        if (series)
            SetPenEntry(chart.seriesPens, int16_t(m.index), stored);
    }
    // Just a set reports here; a get has returned earlier and leaves the result alone.
    if (result != nullptr)
        *result = changed ? 1 : 0;
    return 0;
}

int16_t FillMessage(ChartRecord& chart, bool set, PartAttributeMessage& m, int32_t* result)
{
    ChartFill stored;
    // Series and value label fills come from their own tables. When such a table is null the
    // lookup falls to FillOfPart, which has neither kind, and the request is refused.
    Handle table = m.kind == kPartSeries ? chart.seriesFills : m.kind == kPartValueLabels ? chart.valueLabelFills
                                                                                           : nullptr;
    ChartFill* fill = table != nullptr ? nullptr : FillOfPart(chart, m.kind);
    if (table != nullptr) {
        if (m.index < 1 || m.index > 32767 || !GetFillEntry(table, int16_t(m.index), &stored))
            return kChartErrUnsupported;
        fill = &stored;
    }
    if (fill == nullptr)
        return kChartErrUnsupported;
    if (!set) {
        m.fill = *fill;
        return 0;
    }
    ChartFill next = *fill;
    const bool changed = ApplyFillChanges(next, m.fill, m.changes);
    if (changed) {
        uint8_t previous[kFillBytes];
        // The old fill must be saved before the assignment below, since the pointer leads straight
        // to the stored or fetched value.
        WriteFill(*fill, previous);
        KeepPartChange(chart, kChartUndoFill, m, previous, sizeof previous);
        *fill = next;
        if (table != nullptr)
            SetFillEntry(table, int16_t(m.index), stored);
        // The legend entries keep their own copies of the series fills, so these must be refreshed
        // or the legend would show the old look.
        if (table == chart.seriesFills)
            CopyFillsToLegendEntries(chart);
    }
    if (result != nullptr)
        *result = changed ? 1 : 0;
    return 0;
}

int16_t TextMessage(ChartRecord& chart, bool set, PartAttributeMessage& m, int32_t* result)
{
    ChartTextStyle stored;
    // Value label styles are table entries counted from 1; the other styles are fields of the
    // record, edited in place.
    const bool labels = m.kind == kPartValueLabels;
    ChartTextStyle* style = labels ? nullptr : TextOfPart(chart, m.kind, m.index);
    if (labels) {
        if (m.index < 1 || m.index > 32767 || !GetTextStyleEntry(chart.valueLabelStyles, int16_t(m.index), &stored))
            return kChartErrUnsupported;
        style = &stored;
    }
    if (style == nullptr)
        return kChartErrUnsupported;
    if (!set) {
        m.text = *style;
        return 0;
    }
    ChartTextStyle next = *style;
    const bool changed = ApplyTextChanges(next, m.text, m.changes);
    if (changed) {
        uint8_t previous[kTextStyleBytes];
        WriteTextStyle(*style, previous);
        // Reached just for a real change, so a request that alters nothing keeps the previous undo
        // step available.
        KeepPartChange(chart, kChartUndoTextStyle, m, previous, sizeof previous);
        *style = next;
        if (labels)
            SetTextStyleEntry(chart.valueLabelStyles, int16_t(m.index), stored);
    }
    if (result != nullptr)
        *result = changed ? 1 : 0;
    return 0;
}

// Writes the text with its length in the first byte, so the buffer needs room for one byte more
// than the maximum, and the maximum may be at most 255. The handle has no length byte; its size is
// the length. A null handle gives an empty text.
void HandleText(Handle text, unsigned char* out, int32_t maximum)
{
    out[0] = 0;
    if (text == nullptr)
        return;
    const int32_t length = std::min<int32_t>(TbGetHandleSize(text), maximum);
    out[0] = uint8_t(length);
    std::memcpy(out + 1, *text, size_t(length));
}

OSErr ReplaceText(Handle& text, const unsigned char* given)
{
    // The new block is made before the old one is freed, so running out of memory leaves the old
    // text in place.
    Handle copy = ChartNewHandle(given[0]);
    if (copy == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    std::memcpy(*copy, given + 1, given[0]);
    ChartDisposeHandle(text);
    text = copy;
    return 0;
}

} // namespace

// Joins category, series name and value in that order, as chosen by flag bits 1, 2 and 4. With
// May, Sales and 12, flags 7 give "May / Sales : 12" and flags 6 give "Sales : 12", since a
// separator is added only after existing text. The buffer needs 256 bytes.
void ComposeDataTip(const ChartRecord& chart, int16_t series, int32_t category, unsigned char* text)
{
    std::string tip;
    const auto add = [&tip](const char* separator, const std::string& piece) {
        if (!tip.empty())
            tip += separator;
        tip += piece;
    };
    const auto pascal = [](const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); };
    unsigned char piece[256];
    const uint8_t flags = chart.dataLabels.flags;
    if ((flags & 1) != 0) {
        ValueElementText(chart.categories, category, piece);
        add("", pascal(piece));
    }
    if ((flags & 2) != 0) {
        // The series' legend entry says its name as the user left it.
        std::string name;
        if (const LegendEntry* entry = LegendEntryAt(chart, series); entry != nullptr && entry->text != nullptr)
            name.assign(*entry->text, size_t(TbGetHandleSize(entry->text)));
        else {
            ValueElementText(chart.seriesNames, series, piece);
            name = pascal(piece);
        }
        add(" / ", name);
    }
    if ((flags & 4) != 0) {
        const SeriesEntry* entry = SeriesAt(chart.series, series);
        std::string value;
        // Dates are shown with their own element text; the value format and the percent mode do
        // not apply to them.
        if (entry != nullptr && chart.scaleKind == kScaleDate) {
            ValueElementText(entry->values, category, piece);
            value = pascal(piece);
        } else if (entry != nullptr) {
            const double real = GetValueAsReal(kScaleLinear, category, entry->values);
            // Mode 1 shows the percentage alone, mode 2 the value followed by the percentage, and
            // other modes the value alone.
            const uint8_t mode = chart.dataLabels.valueMode;
            if (mode != 1)
                value = FormatChartValue(chart.dataLabels.valueFormat, real);
            if (mode == 1 || mode == 2) {
                // A pie's wedge is its category's share of the whole pie.
                double part = real;
                double total = SumCategoryMagnitudes(chart, category);
                if (chart.type == kChartPie) {
                    // For a pie the category's sum becomes the part and the total runs over all
                    // categories: sums of 30, 50 and 20 make the first wedge 30 of 100. In other
                    // charts the value is compared with its own category's sum.
                    part = total;
                    total = 0;
                    for (int32_t k = 1; k <= ValueCount(chart.categories); ++k)
                        total += SumCategoryMagnitudes(chart, k);
                }
                AppendPercentText(false, mode == 2, part, total, &value);
            }
        }
        add(" : ", value);
    }
    // The length must fit one byte, so a tip of 300 bytes is cut to its first 255.
    text[0] = uint8_t(std::min<size_t>(tip.size(), 255));
    std::memcpy(text + 1, tip.data(), text[0]);
}

bool UndoPartChange(ChartRecord& chart, bool* relayout)
{
    *relayout = false;
    ChartUndoRecord& undo = chart.undo;
    PartAttributeMessage m;
    m.kind = undo.partKind;
    m.index = undo.partIndex;
    // The whole-value bit makes the handlers take the kept value as it stands, whichever bits the
    // original change used.
    m.changes = kChangeWhole;
    int32_t changed = 0;
    switch (undo.kind) {
    case kChartUndoPen:
        // The kept bytes must be decoded into the message before the handler runs, because the
        // handler overwrites the undo record with the value it is about to replace.
        m.pen = ReadPen(undo.previous);
        return PenMessage(chart, true, m, &changed) == 0 && changed != 0;
    case kChartUndoFill:
        m.fill = ReadFill(undo.previous);
        return FillMessage(chart, true, m, &changed) == 0 && changed != 0;
    case kChartUndoTextStyle:
        m.text = ReadTextStyle(undo.previous);
        if (TextMessage(chart, true, m, &changed) != 0 || changed == 0)
            return false;
        *relayout = true;
        return true;
    case kChartUndoLegendPlace: {
        // The legend's placement codes and rectangle change places with
        // the kept ones.
        LegendSettings& legend = chart.legend;
        // Swapping, where the other kinds go through a handler, leaves the current placement in
        // the record, so the next undo returns to it. The two codes take bytes 0 and 1, and the
        // rectangle starts at byte 2.
        std::swap(legend.horizontalCode, undo.previous[0]);
        std::swap(legend.verticalCode, undo.previous[1]);
        Rect kept;
        std::memcpy(&kept, undo.previous + 2, sizeof kept);
        std::memcpy(undo.previous + 2, &legend.rect, sizeof legend.rect);
        legend.rect = kept;
        *relayout = true;
        return true;
    }
    default: return false;
    }
}

// The return value tells whether the layout has to be redone, not whether something was undone:
// undoing a pen change marks the chart as changed and still answers false.
bool AnswerUndoPartMessage(ChartRecord& chart, int32_t* result)
{
    bool relayout = false;
    if (!UndoPartChange(chart, &relayout))
        return false;
    chart.changed = 1;
    if (relayout && result != nullptr)
        *result = 1;
    return relayout;
}

bool IsPartAttributeMessage(int16_t message)
{
    return (message >= kChartMsgGetPartPen && message <= kChartMsgSetPartFont) || message == kChartMsgSelectedPart;
}

// Accepts the part attribute messages and, beyond them, the offset, value label and label format
// messages. The range tests need the message numbers to stay in sequence.
bool IsCommonPartMessage(int16_t message)
{
    return (message >= kChartMsgGetPartPen && message <= kChartMsgSetPartFont) || message == kChartMsgSelectedPart
        || (message >= kChartMsgGetOffsets && message <= kChartMsgSetValueLabels)
        || message == kChartMsgGetLabelFormats || message == kChartMsgSetLabelFormats;
}

// The parameter is the address of a PartAttributeMessage or a ChartSettingsMessage, depending on
// the message, and the caller must pass the matching one. Without a chart or a parameter, or with
// twoDimensional at 0, the message is refused.
int16_t CommonPartMessage(ChartArea*, int16_t message, intptr_t parameter, int32_t* result, Handle chart)
{
    if (chart == nullptr || parameter == 0 || ChartOf(chart)->twoDimensional == 0)
        return kChartErrUnsupported;
    ChartRecord& record = *ChartOf(chart);
    if (message >= kChartMsgGetPartPen && message <= kChartMsgSetPartFont) {
        auto& m = *reinterpret_cast<PartAttributeMessage*>(parameter);
        // Sets have even numbers and gets odd ones, and the tests below rely on pen, fill and font
        // following each other in that order. A new message in this range has to keep both rules.
        const bool set = (message & 1) == 0;
        if (message <= kChartMsgSetPartPen)
            return PenMessage(record, set, m, result);
        if (message <= kChartMsgSetPartFill)
            return FillMessage(record, set, m, result);
        return TextMessage(record, set, m, result);
    }
    if (message == kChartMsgSelectedPart) {
        auto& m = *reinterpret_cast<PartAttributeMessage*>(parameter);
        m.kind = record.selectedKind;
        m.index = record.selectedIndex;
        return 0;
    }
    // The settings below are stored without an undo record, unlike pens, fills and text styles.
    auto& s = *reinterpret_cast<ChartSettingsMessage*>(parameter);
    switch (message) {
    case kChartMsgGetOffsets:
        s.values[0] = record.depthH;
        s.values[1] = record.depthV;
        return 0;
    case kChartMsgSetOffsets:
        // Each value is checked on its own, and one out of range is ignored without an error: 150
        // and 20 change just the second offset.
        if (s.values[0] >= -100 && s.values[0] <= 100)
            record.depthH = s.values[0];
        if (s.values[1] >= -100 && s.values[1] <= 100)
            record.depthV = s.values[1];
        return 0;
    case kChartMsgGetValueLabels:
        s.values[0] = record.valueLabels.position;
        // The message counts the content from 1 while the record counts from 0, so a stored 0 to 4
        // travels as 1 to 5; the set below takes the 1 off again.
        s.values[1] = int16_t(record.valueLabels.content + 1);
        s.values[2] = record.valueLabels.layout;
        HandleText(record.valueLabels.format.format, s.text, 255);
        return 0;
    case kChartMsgSetValueLabels:
        if (s.values[0] >= 0 && s.values[0] <= 10)
            record.valueLabels.position = uint8_t(s.values[0]);
        if (s.values[1] >= 1 && s.values[1] <= 5)
            record.valueLabels.content = uint8_t(s.values[1] - 1);
        if (s.values[2] >= 0 && s.values[2] <= 3)
            record.valueLabels.layout = uint8_t(s.values[2]);
        // Without a text the format stays as it is. The values above are already stored by now,
        // even if replacing the text fails.
        return s.hasText ? ReplaceText(record.valueLabels.format.format, s.text) : OSErr(0);
    case kChartMsgGetLabelFormats: {
        s.values[0] = record.dataLabels.flags;
        s.values[1] = record.dataLabels.options[0];
        s.values[2] = record.dataLabels.options[1];
        s.values[3] = record.dataLabels.valueMode;
        HandleText(record.dataLabels.valueFormat.format, s.text, 255);
        HandleText(record.dataLabels.xFormat.format, s.second, 255);
        // At most 15 characters are passed on, so together with the length byte the short text
        // takes up to 16 bytes.
        const uint8_t length = std::min<uint8_t>(record.dataLabels.extra[0], 15);
        s.shortText[0] = length;
        std::memcpy(s.shortText + 1, record.dataLabels.extra + 1, length);
        return 0;
    }
    case kChartMsgSetLabelFormats: {
        record.dataLabels.flags = uint8_t(s.values[0]);
        record.dataLabels.options[0] = uint8_t(s.values[1]);
        record.dataLabels.options[1] = uint8_t(s.values[2]);
        record.dataLabels.valueMode = uint8_t(s.values[3]);
        OSErr err = s.hasText ? ReplaceText(record.dataLabels.valueFormat.format, s.text) : OSErr(0);
        // The second format is tried only if the first went well. An error does not take back the
        // fields already stored, and the short text below is stored in either case.
        if (err == 0 && s.hasSecond)
            err = ReplaceText(record.dataLabels.xFormat.format, s.second);
        const uint8_t length = std::min<uint8_t>(s.shortText[0], 15);
        record.dataLabels.extra[0] = length;
        std::memcpy(record.dataLabels.extra + 1, s.shortText + 1, length);
        return err;
    }
    default: return kChartErrUnsupported;
    }
}

int16_t NewChartOptionsList(std::initializer_list<int16_t> words, Handle* out)
{
    // A caller that wants no list passes null and gets success without an allocation.
    if (out == nullptr)
        return 0;
    // The block starts with a word holding the count, followed by the words: 5 and 7 are stored as
    // 2, 5, 7 in six bytes.
    Handle list = ChartNewHandle(int32_t(sizeof(int16_t) * (words.size() + 1)));
    if (list == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    const auto count = int16_t(words.size());
    std::memcpy(*list, &count, sizeof count);
    std::memcpy(*list + sizeof count, words.begin(), sizeof(int16_t) * words.size());
    *out = list;
    return 0;
}

// Reads word n, counted from 1, or gives the fallback when the list does not have it.
int16_t ChartOptionsWord(Handle list, int16_t n, int16_t fallback)
{
    // A null handle, or one that leads to no block, counts as size 0, so the count stays 0 and the
    // fallback is returned.
    const int32_t size = list != nullptr && *list != nullptr ? TbGetHandleSize(list) : 0;
    int16_t count = 0;
    if (size >= 2)
        std::memcpy(&count, *list, 2);
    // The block's size is checked besides the count, as a count may claim more than is there: with
    // a count of 5 in six bytes, word 3 would need eight and yields the fallback.
    if (n < 1 || n > count || (n + 1) * 2 > size)
        return fallback;
    int16_t word = 0;
    // The count takes the first two bytes, so word n starts at byte 2 * n.
    std::memcpy(&word, *list + 2 * n, 2);
    return word;
}

} // namespace plotwell
