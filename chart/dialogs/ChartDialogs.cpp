/*
 * Runs the chart module's option dialogs and leads menu choices to them. CmdDoMenuCommand checks a
 * command code against the menu states, RunAreaMenuCommand sends it on by menu, and the menu
 * functions choose a dialog by the selected chart's type. A chart dialog finds the record behind
 * the object, copies its settings into the form's variables, reacts to the passes and writes the
 * record after OK; RefreshAfterOk then marks the area changed and refreshes the chart. A cancel
 * leaves the record as it was.
 */
#include "chart/dialogs/ChartDialogs.h"

#include "chart/charts/Chart3D.h"
#include "chart/charts/ChartData.h"
#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartTypes.h"
#include "chart/charts/AreaChart.h"
#include "chart/charts/ColumnChart.h"
#include "chart/charts/LineChart.h"
#include "chart/charts/PictureChart.h"
#include "chart/charts/PieChart.h"
#include "chart/charts/XYChart.h"
#include "chart/commands/ChartAxisCommands.h"
#include "chart/commands/ChartCommandSupport.h"
#include "chart/commands/ChartDrawingCommands.h"
#include "chart/commands/ChartPartCommands.h"
#include "chart/dialogs/ChartCreationDialog.h"
#include "chart/dialogs/ChartDialogCalls.h"
#include "chart/dialogs/ChartFieldDialogs.h"
#include "chart/dialogs/ChartFontSizeDialog.h"
#include "chart/dialogs/ChartPageSetup.h"
#include "chart/dialogs/ChartPrinting.h"
#include "chart/host/ChartHostCalls.h"
#include "chart/commands/ChartMenuState.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartEntry.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartMenus.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartEdits.h"
#include "chart/objects/ChartPictures.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartPartMessages.h"

#include "framework/graphics/PictureHeader.h"
#include "framework/graphics/PictWriter.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace plotwell {

namespace {

// Window titles (items of the titles list).
constexpr int16_t kTitleCategoryAxis = 5;
constexpr int16_t kTitleChartType = 18;
constexpr int16_t kTitlePieOptions = 32;
constexpr int16_t kTitleXYOptions = 41;
constexpr int16_t kTitleArea3DOptions = 9;
constexpr int16_t kTitleColumn3DOptions = 10;
constexpr int16_t kTitleLine3DOptions = 11;
constexpr int16_t kTitleSpikeOptions = 12;
constexpr int16_t kTitleSurfaceOptions = 13;
constexpr int16_t kTitleTriangleOptions = 14;
constexpr int16_t kTitleAreaOptions = 17;
constexpr int16_t kTitleColumnOptions = 19;
constexpr int16_t kTitleLineOptions = 27;
// The picture chart's options have a title of their own: item 31 names the
// choice of a publication.
constexpr int16_t kTitlePictureOptions = 43;
constexpr int16_t kTitleLegend = 26;
constexpr int16_t kTitleValueLabels = 35;
constexpr int16_t kTitleView = 15;
constexpr int16_t kTitleValueAxis3D = 7;
constexpr int16_t kTitleSeriesAxis = 8;
constexpr int16_t kTitleXYFirstAxis = 40;
constexpr int16_t kTitleDepth = 20;
constexpr int16_t kTitleTips = 42;
constexpr int16_t kTitleLineWidth = 28;
constexpr int16_t kTitleAlign = 16;
constexpr int16_t kTitleRoundCorners = 34;
constexpr int16_t kShapeRoundCornersItem = 10;
// Line widths and corner roundings are kept in these units, so 256 is a quarter point and 6144 is
// six points.
constexpr int32_t kUnitsPerPoint = 1024;
// The depth offsets a chart keeps, and the viewing angles a document holds.
constexpr double kDepthLimit = 100;
// The limit also keeps the stored form in range: 720 * 65536 is 47185920, which fits 32 bits.
constexpr double kAngleLimit = 720;
// The first item of a format pop-up: no format.
constexpr int16_t kNoFormatItem = 16;
// With the no-format entry in front, the pop-up has 30 items, and format name n is item n + 1.
constexpr int16_t kFormatNames = 29;
// A fixed crossing value of the category axis.
constexpr uint8_t kCrossingFixed = 5;

std::string Title(int16_t item)
{
    return ModuleText(kDialogTitles, item);
}

// --- code and item tables ---

// The item (1-based) of a stored code; 0 when no item shows it.
template <size_t N> int32_t ItemOfCode(const uint8_t (&codes)[N], uint8_t code)
{
    // In kLabelOrientationCodes, for example, code 3 stands third and gives item 3, while code 2
    // stands fourth and gives item 4. An answer of 0 leaves the pop-up without a choice.
    for (size_t i = 0; i < N; ++i)
        if (codes[i] == code)
            return int32_t(i + 1);
    return 0;
}

// The code of an item; the stored code when the item is outside.
template <size_t N> uint8_t CodeOfItem(const uint8_t (&codes)[N], int32_t item, uint8_t stored)
{
    // This pairs with ItemOfCode: a stored code that no item shows opens as item 0, and item 0
    // comes back here as the stored code, so pressing OK does not replace it.
    return item >= 1 && item <= int32_t(N) ? codes[item - 1] : stored;
}

// Each code table runs parallel to a list of item texts below: the code at index i belongs to the
// text at index i. An item added, removed or moved in one has to be changed in the other as well.
constexpr uint8_t kPositionCodes[] = { 0, 1, 2 };
constexpr uint8_t kDeepPositionCodes[] = { 0, 1 };
// The codes are not in item order: "Rotated up" is the third item with code 3, and "Rotated down"
// the fourth with code 2. The title orientations below share this swap.
constexpr uint8_t kLabelOrientationCodes[] = { 0, 1, 3, 2, 4, 5 };
constexpr uint8_t kTitleOrientationCodes[] = { 0, 1, 3, 2 };
constexpr uint8_t kTickCodes[] = { 0, 1, 2, 3 };
// The meaning of a label place code depends on the chart type. Code 4 is "Inside" for a pie,
// "Right" for an XY chart and "Inside the base" for the others, so showing and storing must use
// the same table.
constexpr uint8_t kPieLabelPlaces[] = { 0, 4, 7, 1 };
constexpr uint8_t kXYLabelPlaces[] = { 0, 1, 4, 10, 9, 8 };
constexpr uint8_t kLabelPlaces[] = { 0, 1, 2, 3, 4, 5, 6 };
// Code 2 is "X and Y values" for an XY chart but "Categories" in the list of the other types, so
// this table must not be mixed with kLabelContents either.
constexpr uint8_t kXYLabelContents[] = { 0, 2 };
constexpr uint8_t kLabelContents[] = { 0, 1, 2, 3, 4 };

const std::vector<std::string> kPositionItems = { "None", "Next to the axis", "Opposite side" };
const std::vector<std::string> kLabelOrientationItems = { "Horizontal", "Vertical", "Rotated up", "Rotated down",
    "Staggered", "Stacked" };
const std::vector<std::string> kTitleOrientationItems = { "Horizontal", "Vertical", "Rotated up", "Rotated down" };
const std::vector<std::string> kTickItems = { "None", "Inside", "Outside", "Across" };
// The date steps' units, unit codes 2 to 5.
const std::vector<std::string> kDateUnitItems = { "Days", "Weeks", "Months", "Years" };
constexpr int16_t kFirstDateUnit = 2;
constexpr int16_t kLastDateUnit = 5;
const std::vector<std::string> kPieLabelPlaceItems = { "None", "Inside", "Outside", "On the rim" };
const std::vector<std::string> kXYLabelPlaceItems = { "None", "Above", "Right", "Below", "Left", "Centred" };
const std::vector<std::string> kLabelPlaceItems = { "None", "Above", "Inside the top", "Centred", "Inside the base",
    "Below", "Beside" };
const std::vector<std::string> kTipModeItems = { "When the pointer rests", "While the button is down", "Never" };
const std::vector<std::string> kTipValueItems = { "Values", "Percentages of the category", "Percentages of the series" };
const std::vector<std::string> kTipSingleValueItem = { "Values" };
const std::vector<std::string> kXYLabelContentItems = { "Values", "X and Y values" };
const std::vector<std::string> kLabelContentItems = { "Values", "Percentages", "Categories", "Series names",
    "Categories and values" };

// --- format pop-ups ---

std::vector<std::string> FormatItems()
{
    std::vector<std::string> items = { ModuleText(kDialogMessages, kNoFormatItem) };
    for (int16_t n = 1; n <= kFormatNames; ++n)
        items.push_back(ModuleText(kFormatNameList, n));
    return items;
}

// The pop-up on the item of the format's name (1: none of the names), the
// text field showing the format.
void ShowFormat(ChartDialog& dialog, const char* popup, const char* field, const ValueFormatRef& format)
{
    // The format is a Pascal string: its length in the first byte, then up to 255 characters,
    // hence 256 bytes. The dialogs read the text field back on OK and not the pop-up, which is
    // just a quick way to fill the field.
    unsigned char text[256] = {};
    FormatText(format, text);
    dialog.SetLines(popup, FormatItems());
    dialog.DlgSetNumber(popup, NumberFormatIndex(text) + 1);
    dialog.DlgSetText(field, std::string(reinterpret_cast<const char*>(text + 1), text[0]));
}

// A choice in the pop-up copies its name into the field (item 1 empties it).
void FormatChosen(ChartDialog& dialog, const char* popup, const char* field)
{
    // Item 1 shows a wording for "no format". That wording must not end up in the field as if it
    // were a format, so the field is emptied instead.
    const int32_t item = dialog.DlgGetNumber(popup);
    dialog.DlgSetText(field, item > 1 ? dialog.DlgGetTextElement(popup, item) : std::string());
    dialog.DlgRedrawObject(field);   // an entry being typed in shows its own text until then
}

void StoreFormat(ValueFormatRef& format, const std::string& text)
{
    unsigned char pascal[256] = {};
    // The length has to fit one byte, so a longer text is cut: of 300 characters the first 255 are
    // kept.
    pascal[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(pascal + 1, text.data(), pascal[0]);
    (void)SetFormatFromText(format, pascal);   // out of memory: the old text stays
}

// The chart record of a chart object; null for another object.
Handle ChartOfObject(Handle object)
{
    // The kind is tested before the cast, because the chart field exists only in the layout of a
    // chart object. The dialogs rely on the null answer to end before they open a form.
    if (object == nullptr || ObjectOf(object)->kind != kObjectChart)
        return nullptr;
    return reinterpret_cast<ChartChartObject*>(*object)->chart;
}

// The selected chart of the area, null when none is selected.
Handle SelectedChart(ChartArea& area, Handle* object)
{
    // The id 0 asks for the selection. The object is passed back through the second parameter and
    // is to be used only when the chart returned is not null.
    Handle chart = nullptr;
    if (FindChartOfId(area, 0, object, &chart) != 0)
        return nullptr;
    return chart;
}

// --- the chart type ---

// The button of a type, and the type of a button.
char TypeButton(int16_t type)
{
    // Types can share a button: 4, 5 and 101 all light '3'. A type not listed gives 0, which
    // matches no suffix, so no button is on.
    switch (type) {
    case 2: case 100: return '1';
    case 6: case 102: return '2';
    case 4: case 5: case 101: return '3';
    case 1: case 103: return '4';
    case 8: case 104: return '5';
    case 7: case 105: return '6';
    case 3: return '7';
    default: return 0;
    }
}

int16_t ButtonType(char button, bool twoDimensional)
{
    // Both tables are indexed by the button's digit less one: '3' gives 4 on a flat chart and 101
    // on a deep one. There is no deep type for '7', and its 0 means no choice, like a character
    // outside the range.
    constexpr int16_t flat[] = { 2, 6, 4, 1, 8, 7, 3 };
    constexpr int16_t deep[] = { 100, 102, 101, 103, 104, 105, 0 };
    if (button < '1' || button > '7')
        return 0;
    return twoDimensional ? flat[button - '1'] : deep[button - '1'];
}

int16_t SetChartTypeCommand(ChartArea& area, int16_t type)
{
    // Goes through the language command so that a menu choice and a command do the same work. The
    // arguments are pointers in the command's own order (area reference, target, type code), and
    // the locals they point to live until the call returns.
    int32_t reference = area.reference;
    int32_t selected = 0;
    int16_t code = type;
    void* args[] = { &reference, &selected, &code };
    return CmdSetChartType(&area, nullptr, args);
}

void ChartTypeMenuCommand(ChartArea& area, Handle chart)
{
    const ChartRecord& record = RecordOf(chart);
    int16_t type = record.type;
    // OK on the type the chart already has ends here like a cancel, so the command is not run for
    // nothing.
    if (!RunChartTypeDialog(area, record.twoDimensional != 0, &type) || type == record.type)
        return;
    (void)SetChartTypeCommand(area, type);   // a type it refuses leaves the chart as it was
}

// --- the legend ---

struct LegendPlacement {
    uint8_t horizontal;
    uint8_t vertical;
};
// The index is the digit in the button's name: entry 5, { 2, 5 }, belongs to "vrb5". The order
// therefore has to match both the form and kLegendSuffixes below.
constexpr LegendPlacement kLegendButtons[] = { { 0, 0 }, { 2, 1 }, { 1, 2 }, { 1, 3 }, { 1, 4 }, { 2, 5 }, { 3, 4 },
    { 3, 3 }, { 3, 2 } };
constexpr const char* kLegendSuffixes = "012345678";

char LegendButton(const LegendSettings& legend)
{
    // Both codes must match for a button to be found. A pair outside the table is shown as button
    // 0.
    for (size_t i = 0; i < std::size(kLegendButtons); ++i)
        if (kLegendButtons[i].horizontal == legend.horizontalCode && kLegendButtons[i].vertical == legend.verticalCode)
            return char('0' + i);
    return '0';
}

std::string HandleText(Handle text)
{
    // The text is copied out, so the string stays valid when the handle is resized or disposed of
    // later. A handle longer than 255 bytes is cut to the first 255.
    if (text == nullptr || *text == nullptr)
        return std::string();
    const int32_t size = std::clamp(TbGetHandleSize(text), int32_t(0), int32_t(255));
    return std::string(*text, size_t(size));
}

void RefreshAfterOk(ChartArea& area, Handle object)
{
    // Call this last, once the record holds all its new values, because the refresh works on the
    // chart as it is then. It is not called on a cancel, which would otherwise mark an unchanged
    // area as dirty.
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    RefreshChangedChart(area, object);
}

} // namespace

bool RunChartTypeDialog(ChartArea&, bool twoDimensional, int16_t* type)
{
    // The suffixes limit what RadioHit recognises, so for a deep chart a hit on "type7" would not
    // count as a choice.
    const char* buttons = twoDimensional ? "1234567" : "123456";
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_ChartType", Title(kTitleChartType)))
        return false;
    // The pictures of the types the buttons stand for.
    static constexpr int16_t kFlatPictures[] = { 14556, 14568, 14565, 14550, 14580, 14569, 14564 };
    // In the order of the buttons, like ButtonType's tables. The six entries leave the seventh
    // picture of the form without one, and it is hidden below.
    static constexpr int16_t kDeepPictures[] = { 14570, 14573, 14572, 14574, 14576, 14578 };
    const int16_t* pictures = twoDimensional ? kFlatPictures : kDeepPictures;
    const size_t pictureCount = twoDimensional ? std::size(kFlatPictures) : std::size(kDeepPictures);
    for (size_t i = 0; i < pictureCount; ++i)
        dialog.DlgSetPicture(("vPict" + std::to_string(i + 1)).c_str(), pictures[i]);
    // The type passed in decides which button is on at first, and current follows the presses from
    // then on. The caller's value is not written until the dialog is accepted.
    char current = TypeButton(*type);
    SetRadios(dialog, "type", buttons, current);
    if (!twoDimensional) {
        dialog.DlgSetVisible("type7", false);
        dialog.DlgSetVisible("vPict7", false);
    }
    // RunUntilDone reports a press on a button of the "type" group but does not switch the
    // buttons. The reaction does that, turning the pressed one on and the rest off.
    const bool accepted = RunUntilDone(dialog, {}, {"type"}, [&](const std::string& hit) {
        if (const char button = RadioHit(hit, "type", buttons); button != 0) {
            current = button;
            SetRadios(dialog, "type", buttons, current);
        }
    });
    if (!accepted)
        return false;
    // The answer is 0 when the chart's type had no button and none was pressed. OK then counts as
    // a cancel and the caller's type stays.
    const int16_t chosen = ButtonType(current, twoDimensional);
    if (chosen == 0)
        return false;
    *type = chosen;
    return true;
}

// Edits the legend's place, order, key side and entry texts. Renamed entries collect in a working
// copy of the texts and the place in one character, and both reach the record after OK.
void RunLegendDialog(ChartArea& area, Handle object)
{
    Handle chart = ChartOfObject(object);
    if (chart == nullptr)
        return;
    // A reference into the chart's record, used again after the dialog has run. Nothing called in
    // between may dispose of the chart or move its record.
    LegendSettings& legend = RecordOf(chart).legend;
    const int16_t count = LegendEntryCount(RecordOf(chart));
    std::vector<std::string> texts;
    // Legend entries count from 1 and the vector from 0, so entry n is texts[n - 1], here and when
    // they are stored.
    for (int16_t n = 1; n <= count; ++n)
        texts.push_back(HandleText(LegendEntryAt(RecordOf(chart), n)->text));
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_Legend", Title(kTitleLegend)))
        return;
    // The texts as they were when the dialog opened. Comparing with them on OK tells a renamed
    // entry from an untouched one.
    const std::vector<std::string> shownTexts = texts;
    dialog.SetLines("vList", texts);
    dialog.DlgSetNumber("vList", 0);
    dialog.DlgSetText("vTitle", "");
    dialog.DlgSetNumber("vOrder", legend.lastFirst);
    dialog.DlgSetNumber("vKey", legend.keyAfterText);
    dialog.DlgSetNumber("vDisplay", legend.shown);
    // There is nothing to rename until a row is chosen. The reaction to "vList" switches the
    // button on with the row and off again for row 0.
    dialog.DlgEnable("vChange", false);
    char placement = LegendButton(legend);
    SetRadios(dialog, "vrb", kLegendSuffixes, placement);
    const bool accepted = RunUntilDone(dialog, {"vOrder", "vKey", "vDisplay"}, {"vrb"}, [&](const std::string& hit) {
        if (const char button = RadioHit(hit, "vrb", kLegendSuffixes); button != 0) {
            placement = button;
            SetRadios(dialog, "vrb", kLegendSuffixes, placement);
            // Choosing a place implies wanting a legend, so the display box is switched on along
            // with it.
            dialog.DlgSetNumber("vDisplay", 1);
        } else if (DlgItemIs(hit, "vDisplay")) {
            const std::string name = std::string("vrb") + placement;
            dialog.DlgSetNumber(name.c_str(), dialog.DlgGetNumber("vDisplay") == 0 ? 1 : 0);
        } else if (DlgItemIs(hit, "vList")) {
            const int32_t row = dialog.DlgGetNumber("vList");
            // Row 0 means that no row is chosen, and the title field is then emptied.
            dialog.DlgSetText("vTitle", row > 0 ? dialog.DlgGetTextElement("vList", row) : std::string());
            dialog.DlgRedrawObject("vTitle");
            dialog.DlgEnable("vChange", row > 0);
        } else if (DlgItemIs(hit, "vChange")) {
            // The list shown again with the entry renamed, still selected.
            if (const int32_t row = dialog.DlgGetNumber("vList"); row > 0 && row <= int32_t(texts.size())) {
                texts[size_t(row - 1)] = dialog.DlgGetText("vTitle");
                dialog.SetLines("vList", texts);
                dialog.DlgSetNumber("vList", row);
            }
        }
    });
    if (!accepted)
        return;
    legend.shown = dialog.DlgGetNumber("vDisplay") != 0 ? 1 : 0;
    legend.lastFirst = dialog.DlgGetNumber("vOrder") != 0 ? 1 : 0;
    legend.keyAfterText = dialog.DlgGetNumber("vKey") != 0 ? 1 : 0;
    // The character comes from LegendButton or from a RadioHit over the nine suffixes, so the
    // index is within 0 to 8.
    const LegendPlacement& chosen = kLegendButtons[placement - '0'];
    legend.horizontalCode = chosen.horizontal;
    legend.verticalCode = chosen.vertical;
    // Not a control of its own but derived from the place: buttons 1 and 5 have horizontal code 2
    // and give 0, the other places give 1.
    legend.stacked = chosen.horizontal != 2 ? 1 : 0;
    for (int16_t n = 1; n <= count && n <= int16_t(texts.size()); ++n) {
        LegendEntry* entry = LegendEntryAt(RecordOf(chart), n);
        const std::string& text = texts[size_t(n - 1)];
        // An entry without a text first gets an empty handle, so that the resize below has
        // something to work on.
        if (entry->text == nullptr)
            entry->text = TbNewHandle(0);
        if (entry->text == nullptr)
            continue;   // out of memory: the entry keeps no text
        // The size is set and the error checked before a byte is copied, since a handle that
        // failed to grow could not hold the new text.
        TbSetHandleSize(entry->text, int32_t(text.size()));
        if (TbMemError() != 0)
            continue;   // the text stays as it was, never written past its size
        if (!text.empty())
            std::memcpy(*entry->text, text.data(), text.size());
        // A renamed entry is the user's: the next layout keeps its text
        // instead of the series' name.
        if (text != shownTexts[size_t(n - 1)])
            entry->typed = 1;
    }
    RefreshAfterOk(area, object);
}

// Shows and stores where a chart's value labels stand, what they say, how they are turned and
// their number format. Pie, XY and all other charts have lists of their own, so each table chosen
// for showing is chosen again by the same test for storing.
void RunValueLabelDialog(ChartArea& area, Handle object)
{
    Handle chart = ChartOfObject(object);
    if (chart == nullptr)
        return;
    ChartRecord& record = RecordOf(chart);
    ValueLabelFormat& labels = record.valueLabels;
    const bool pie = record.type == kChartPie;
    const bool xy = record.type == kChartXY;
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_Values", Title(kTitleValueLabels)))
        return;
    dialog.SetLines("vPosition", pie ? kPieLabelPlaceItems : xy ? kXYLabelPlaceItems : kLabelPlaceItems);
    // A place code the type's list does not hold opens with no item chosen and is kept on OK
    // unless the user picks one.
    dialog.DlgSetNumber("vPosition", pie ? ItemOfCode(kPieLabelPlaces, labels.position)
            : xy                      ? ItemOfCode(kXYLabelPlaces, labels.position)
                                      : (labels.position < 7 ? ItemOfCode(kLabelPlaces, labels.position) : 0));
    dialog.SetLines("vDisplay", xy ? kXYLabelContentItems : kLabelContentItems);
    // For an XY chart content code 2 shows as item 2, "X and Y values"; for the others the same
    // code is item 3, "Categories".
    dialog.DlgSetNumber("vDisplay", xy ? ItemOfCode(kXYLabelContents, labels.content) : ItemOfCode(kLabelContents, labels.content));
    dialog.SetLines("vOrient", kTitleOrientationItems);
    dialog.DlgSetNumber("vOrient", ItemOfCode(kTitleOrientationCodes, labels.layout));
    ShowFormat(dialog, "vFormat", "vName", labels.format);
    // The format pop-up is the one control that changes another while the dialog runs. The other
    // pop-ups are simply read after OK.
    const bool accepted = RunUntilDone(dialog, {}, {}, [&](const std::string& hit) {
        if (DlgItemIs(hit, "vFormat"))
            FormatChosen(dialog, "vFormat", "vName");
    });
    if (!accepted)
        return;
    const int32_t place = dialog.DlgGetNumber("vPosition");
    labels.position = pie ? CodeOfItem(kPieLabelPlaces, place, labels.position)
        : xy              ? CodeOfItem(kXYLabelPlaces, place, labels.position)
                          : CodeOfItem(kLabelPlaces, place, labels.position);
    const int32_t content = dialog.DlgGetNumber("vDisplay");
    labels.content = xy ? CodeOfItem(kXYLabelContents, content, labels.content)
                        : CodeOfItem(kLabelContents, content, labels.content);
    labels.layout = CodeOfItem(kTitleOrientationCodes, dialog.DlgGetNumber("vOrient"), labels.layout);
    // The field's text is what counts, so a format typed by hand is taken as well as one chosen in
    // the pop-up.
    StoreFormat(labels.format, dialog.DlgGetText("vName"));
    RefreshAfterOk(area, object);
}

// --- dates in the axis dialogs ---

// A day number shown as a date.
void SetDate(ChartDialog& dialog, const char* name, double day)
{
    unsigned char text[256] = {};
    // Fractions of a day are dropped and the number is held to 1 to 2000000000 before the cast, so
    // it fits 32 bits: 45.7 gives day 45 and -3 gives day 1.
    DateToText(DayNumberToDate(int32_t(std::clamp(std::trunc(day), 1.0, 2e9))), text);
    dialog.DlgSetText(name, std::string(reinterpret_cast<const char*>(text + 1), text[0]));
}

// The date typed as its day number; the fallback when the text is no date.
double EntryDate(ChartDialog& dialog, const char* name, double fallback)
{
    std::string typed = dialog.DlgGetText(name);
    // Blanks and tabs around the text are not part of the date. For two blanks, "3/4" and one
    // blank, first is 2 and last is 4, so three characters are kept. A text of blanks alone has no
    // first character and gives the fallback.
    const size_t first = typed.find_first_not_of(" \t");
    const size_t last = typed.find_last_not_of(" \t");
    if (first == std::string::npos)
        return fallback;
    // Cut to 255 characters because the length goes into the first byte of the Pascal string the
    // parser reads.
    typed = typed.substr(first, std::min<size_t>(last - first + 1, 255));
    unsigned char text[256] = {};
    text[0] = uint8_t(typed.size());
    std::memcpy(text + 1, typed.data(), typed.size());
    ChartDate date = {};
    // A text that parses is still refused when its day or month is outside the calendar's range,
    // so the conversion to a day number gets usable parts.
    if (!ParseDateText(text, &date) || date.day < 1 || date.day > 31 || date.month < 1 || date.month > 12)
        return fallback;
    return DateToDayNumber(date);
}

int32_t UnitItem(int16_t unit)
{
    // Unit code 4, months, is item 3. A code outside 2 to 5 shows as item 1, days.
    return unit >= kFirstDateUnit && unit <= kLastDateUnit ? unit - kFirstDateUnit + 1 : 1;
}

int16_t UnitOfItem(int32_t item, int16_t fallback)
{
    // The inverse of UnitItem: item 3 gives code 4, and an item outside 1 to 4 gives the fallback,
    // so a pop-up without a choice keeps the stored unit.
    return item >= 1 && item <= kLastDateUnit - kFirstDateUnit + 1 ? int16_t(item + kFirstDateUnit - 1) : fallback;
}

// Edits the category axis of a flat chart: label frequency, tick marks, label place and
// orientation, format, direction and where the value axis crosses.
void RunAxisCategoryDialog(ChartArea& area, Handle object)
{
    Handle chart = ChartOfObject(object);
    if (chart == nullptr)
        return;
    ChartRecord& record = RecordOf(chart);
    // Index 0 of the axis arrays is the category axis, or the x axis of an XY chart; index 1 is
    // the value axis, as RunAxisValuesDialog uses it.
    AxisLineRecord& line = record.axisLines[0];
    AxisLabelRecord& labels = record.axisLabels[0];
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_2DAxisCategory", Title(kTitleCategoryAxis)))
        return;
    dialog.DlgSetNumber("vFreq", record.categoryLabelFrequency);
    dialog.DlgSetNumber("vChFreq", record.autoCategoryFrequency);
    dialog.SetLines("vMarks", kTickItems);
    dialog.DlgSetNumber("vMarks", ItemOfCode(kTickCodes, line.majorTick));
    dialog.SetLines("vPosition", kPositionItems);
    dialog.DlgSetNumber("vPosition", ItemOfCode(kPositionCodes, labels.position));
    dialog.SetLines("vOrient", kLabelOrientationItems);
    dialog.DlgSetNumber("vOrient", ItemOfCode(kLabelOrientationCodes, labels.style));
    ShowFormat(dialog, "vFormat", "vMessage", labels.format);
    dialog.DlgSetNumber("vReverse", line.reversed);
    // On a date scale the crossing value is a day number, shown as a date.
    const bool dates = record.scaleKind == kScaleDate;
    if (dates)
        SetDate(dialog, "vCross", record.crossingValue);
    else
        dialog.DlgSetReal("vCross", record.crossingValue);
    // Read back after it was set, so the comparison on OK is between two texts in the form's own
    // notation. An untouched entry then leaves the stored value alone, even where the form shows
    // it rounded.
    const std::string shownCross = dialog.DlgGetText("vCross");
    // A hit on the frequency entry switches the automatic box off, since a frequency set by hand
    // and an automatic one exclude each other.
    const bool accepted = RunUntilDone(dialog, {"vChFreq", "vReverse"}, {}, [&](const std::string& hit) {
        if (DlgItemIs(hit, "vFormat"))
            FormatChosen(dialog, "vFormat", "vMessage");
        else if (DlgItemIs(hit, "vFreq"))
            dialog.DlgSetNumber("vChFreq", 0);
    });
    if (!accepted)
        return;
    // The record keeps the frequency in one byte, and it must be at least 1: an entry of 0 becomes
    // 1 and 300 becomes 255. A text that is no number leaves the stored frequency.
    record.categoryLabelFrequency
        = uint8_t(std::clamp(dialog.EntryReal("vFreq", record.categoryLabelFrequency), 1.0, 255.0));
    record.autoCategoryFrequency = dialog.DlgGetNumber("vChFreq") != 0 ? 1 : 0;
    line.majorTick = CodeOfItem(kTickCodes, dialog.DlgGetNumber("vMarks"), line.majorTick);
    labels.position = CodeOfItem(kPositionCodes, dialog.DlgGetNumber("vPosition"), labels.position);
    labels.style = CodeOfItem(kLabelOrientationCodes, dialog.DlgGetNumber("vOrient"), labels.style);
    StoreFormat(labels.format, dialog.DlgGetText("vMessage"));
    line.reversed = dialog.DlgGetNumber("vReverse") != 0 ? 1 : 0;
    // The crossing is converted back just when its text was changed, as a date or as a number
    // according to how it was shown.
    if (dialog.DlgGetText("vCross") != shownCross)
        record.crossingValue = dates ? EntryDate(dialog, "vCross", record.crossingValue)
                                     : dialog.EntryReal("vCross", record.crossingValue);
    // Set on each OK, even when the crossing entry was left alone: from then on the crossing value
    // in the record is a fixed one.
    line.crossingFixed = kCrossingFixed;
    RefreshAfterOk(area, object);
}

// Edits a value axis in one of three settings: the value axis of a flat chart, that of a
// three-dimensional one, or the x axis of an XY chart. References choose the fields first, so that
// the code after them is the same for all three.
void RunAxisValuesDialog(ChartArea& area, Handle object, bool second)
{
    Handle chart = ChartOfObject(object);
    if (chart == nullptr)
        return;
    ChartRecord& record = RecordOf(chart);
    // A three-dimensional chart's value axis: its labels are the third
    // part's, and it has no axis line of its own (ticks, crossing, order).
    const bool deep = IsThreeDimensionalType(record.type);
    // An XY chart crosses at no category; its first axis (the x axis) keeps
    // its scale in the type's own part of the record.
    const bool xy = record.type == kChartXY;
    const bool xAxis = xy && !second;
    // The cast holds for an XY chart's record alone. For the other axes x stays null, and the
    // choices below test xAxis before they reach through it.
    XYScale* const x = xAxis ? &reinterpret_cast<XYChartRecord*>(*chart)->x : nullptr;
    // From here to majorUnit each name is bound to either the x axis's field or the common
    // record's. Writing to one of them changes the chart directly, so they are not assigned before
    // OK.
    uint8_t& scaleKind = xAxis ? x->kind : record.scaleKind;
    uint8_t& autoMinimum = xAxis ? x->autoMinimum : record.autoMinimum;
    uint8_t& autoMaximum = xAxis ? x->autoMaximum : record.autoMaximum;
    uint8_t& autoMinor = xAxis ? x->autoMinor : record.autoMinor;
    uint8_t& autoMajor = xAxis ? x->autoMajor : record.autoMajor;
    double& axisMinimum = xAxis ? x->axisMinimum : record.axisMinimum;
    double& axisMaximum = xAxis ? x->axisMaximum : record.axisMaximum;
    double& minorStep = xAxis ? x->minorStep : record.minorStep;
    double& majorStep = xAxis ? x->majorStep : record.majorStep;
    int16_t& minorUnit = xAxis ? x->minorUnit : record.minorUnit;
    int16_t& majorUnit = xAxis ? x->majorUnit : record.majorUnit;
    const int axis = xAxis ? 0 : 1;
    // For a three-dimensional chart this line helps to fill the form but is not written back, as
    // the block for flat charts at the end shows.
    AxisLineRecord& line = record.axisLines[axis];
    // Index 1 of the three-dimensional labels is the value axis; 0 and 2 are the categories and
    // the series.
    AxisLabelRecord& labels = deep ? Chart3DOf(chart).labels[1] : record.axisLabels[axis];
    const char* const formatText = deep ? "vEdLabels" : "vMessage";
    // Both tell the scale as the dialog opens and stay fixed while it runs. The kind itself can
    // change on OK, so the code that reads the entries must use these and not scaleKind.
    const bool dates = scaleKind == kScaleDate;
    const bool logarithmic = scaleKind == kScaleLog;
    ChartDialog dialog;
    // Item kTitleCategoryAxis + 1 is the title of a flat chart's value axis.
    if (!dialog.DlgOpen(deep ? "ct_3DAxisValues" : "ct_2DAxisValues", Title(deep ? kTitleValueAxis3D : xAxis ? kTitleXYFirstAxis : kTitleCategoryAxis + 1)))
        return;
    dialog.SetLines("vLiMajor", kTickItems);
    dialog.DlgSetNumber("vLiMajor", ItemOfCode(kTickCodes, line.majorTick));
    dialog.SetLines("vLiMinor", kTickItems);
    dialog.DlgSetNumber("vLiMinor", ItemOfCode(kTickCodes, line.minorTick));
    dialog.SetLines("vLiPos", kPositionItems);
    dialog.DlgSetNumber("vLiPos", ItemOfCode(kPositionCodes, labels.position));
    dialog.SetLines("vLiOrient", kLabelOrientationItems);
    dialog.DlgSetNumber("vLiOrient", ItemOfCode(kLabelOrientationCodes, labels.style));
    ShowFormat(dialog, "vLiFormat", formatText, labels.format);
    // The date steps' units: on a three-dimensional chart's dialog the
    // pop-ups that a flat chart's gives its tick marks.
    const char* const unitPopups[2] = { deep ? "vLiMinor" : "vLiMinU", deep ? "vLiMajor" : "vLiMajU" };
    // In the order minor, major. The unit of step i in the four-entry arrays below is therefore
    // units[i - 2].
    int16_t* const units[2] = { &minorUnit, &majorUnit };
    // This has to come after the tick pop-ups are filled: on the three-dimensional form the same
    // two variables serve as unit pop-ups, so their tick items are replaced for dates and the
    // pop-ups hidden otherwise.
    for (int i = 0; i < 2; ++i) {
        dialog.DlgSetVisible(unitPopups[i], dates);
        dialog.DlgEnable(unitPopups[i], dates);
        if (dates) {
            dialog.SetLines(unitPopups[i], kDateUnitItems);
            dialog.DlgSetNumber(unitPopups[i], UnitItem(*units[i]));
        }
    }
    // The items as shown, to find out on OK whether the user chose another unit. They are 0 where
    // no units are offered.
    const int32_t shownUnits[2] = { dates ? dialog.DlgGetNumber(unitPopups[0]) : 0, dates ? dialog.DlgGetNumber(unitPopups[1]) : 0 };
    dialog.DlgSetReal("vCross", record.crossingCategory);
    // The entry stays on the form of an XY chart but takes no input, and on OK its number is not
    // read.
    dialog.DlgEnable("vCross", !xy);
    // A logarithmic scale keeps decades: the bounds show as 10 raised to them.
    const auto shownBound = [&](double stored) { return logarithmic ? std::pow(10.0, stored) : stored; };
    // A stored bound of 3 on a logarithmic scale shows as 1000. The steps are shown as they are
    // stored on any scale.
    const double shown[4] = { shownBound(axisMinimum), shownBound(axisMaximum), minorStep,
        majorStep };
    // Four parallel arrays with the order minimum, maximum, minor step, major step. An index below
    // 2 is a bound and one from 2 up a step, and the tests below depend on it.
    const char* const fields[4] = { "vEdMin", "vEdMax", "vEdMinor", "vEdMajor" };
    const char* const autos[4] = { "vChMin", "vChMax", "vChMinor", "vChMajor" };
    uint8_t* const flags[4] = { &autoMinimum, &autoMaximum, &autoMinor, &autoMajor };
    std::string shownTexts[4];
    for (int i = 0; i < 4; ++i) {
        // On a date scale the bounds are day numbers and appear as dates, while the steps are
        // counts of units and stay plain numbers.
        if (dates && i < 2)
            SetDate(dialog, fields[i], shown[i]);
        else
            dialog.DlgSetReal(fields[i], shown[i]);
        dialog.DlgSetNumber(autos[i], *flags[i]);
        // The text as the form shows it is remembered, so that an entry counts as typed when its
        // text differs and not when rounding alone changed its look.
        shownTexts[i] = dialog.DlgGetText(fields[i]);
    }
    dialog.DlgSetNumber("vLog", logarithmic ? 1 : 0);
    dialog.DlgEnable("vLog", !dates);
    dialog.DlgSetNumber("vReverse", line.reversed);
    // A logarithmic scale chooses its own steps, and its bounds are above 0.
    constexpr double kLeast = 0.0001;
    // Brings the form in line with the logarithm box. Switched on, it lifts bounds that have no
    // logarithm and makes both steps automatic and closed to input. Switched off, it opens the
    // steps again and leaves the bounds and the automatic boxes as they are.
    const auto logChanged = [&]() {
        const bool on = dialog.DlgGetNumber("vLog") != 0;
        for (int i = 0; i < 2 && on; ++i) {
            if (dialog.EntryReal(fields[i], shown[i]) > 0)
                continue;
            // The new text differs from the one remembered, so OK treats the bound as typed and
            // stores it: log10(0.0001) is -4.
            dialog.DlgSetReal(fields[i], kLeast);
            dialog.DlgSetNumber(autos[i], 0);
            dialog.DlgRedrawObject(fields[i]);
            dialog.DlgRedrawObject(autos[i]);
        }
        for (int i = 2; i < 4; ++i) {
            if (on)
                dialog.DlgSetNumber(autos[i], 1);
            dialog.DlgEnable(autos[i], !on);
            dialog.DlgEnable(fields[i], !on);
        }
    };
    // A chart that is logarithmic already must open with its step entries closed, without waiting
    // for a press on the box. The three-dimensional form is left out, as it is in the reaction
    // below.
    if (logarithmic && !deep)
        logChanged();
    const bool accepted = RunUntilDone(dialog, { "vChMin", "vChMax", "vChMinor", "vChMajor", "vLog", "vReverse" }, {},
        [&](const std::string& hit) {
            if (DlgItemIs(hit, "vLiFormat"))
                FormatChosen(dialog, "vLiFormat", formatText);
            else if (DlgItemIs(hit, "vLog") && !deep)
                logChanged();
        });
    if (!accepted)
        return;
    // A date scale cannot become logarithmic here, whatever the box holds, and the test that
    // follows leaves its kind untouched.
    const bool logNow = !dates && dialog.DlgGetNumber("vLog") != 0;
    if (!dates)
        scaleKind = logNow ? kScaleLog : kScaleLinear;
    double* const stored[4] = { &axisMinimum, &axisMaximum, &minorStep, &majorStep };
    for (int i = 0; i < 4; ++i) {
        // A value typed over the one shown is the user's own: not automatic;
        // so is a date step's unit chosen.
        const bool unitChosen = dates && i >= 2 && dialog.DlgGetNumber(unitPopups[i - 2]) != shownUnits[i - 2];
        // Compared as text, so typing the same characters again does not count as a change.
        const bool typed = dialog.DlgGetText(fields[i]) != shownTexts[i];
        // An entry left alone takes the full value in shown and not the rounded text. The value is
        // in plain numbers, so it survives a change of scale: a linear bound of 1000 is stored as
        // 3 when the box was switched on, and a stored 3 as 1000 when it was switched off.
        const double value = !typed ? shown[i]
            : dates && i < 2        ? EntryDate(dialog, fields[i], shown[i])
                                    : dialog.EntryReal(fields[i], shown[i]);
        // A typed value or a newly chosen unit wins over a box that is still checked: with the box
        // on and 50 typed, the flag is cleared and 50 is stored.
        bool automatic = dialog.DlgGetNumber(autos[i]) != 0 && !typed && !unitChosen;
        // The exception to that rule: on a flat chart's logarithmic scale both steps are automatic
        // even when something was typed.
        if (logNow && i >= 2 && !deep)
            automatic = true;
        *flags[i] = automatic ? 1 : 0;
        // An automatic value is not written, so the number in the record stays as it was and just
        // the flag says not to use it as the user's.
        if (automatic)
            continue;
        // A step of 2.6 becomes 3 and one of 0.2 becomes 1. The unit is stored together with the
        // step, so an automatic step keeps its old unit.
        if (dates && i >= 2) {
            // Date steps count whole units.
            *stored[i] = std::clamp(std::round(value), 1.0, 32767.0);
            *units[i - 2] = UnitOfItem(dialog.DlgGetNumber(unitPopups[i - 2]), *units[i - 2]);
        } else if (i < 2 && logNow) {
            *stored[i] = std::log10(std::max(value, kLeast));
        } else if (i >= 2) {
            *stored[i] = std::max(value, kLeast);
        } else {
            *stored[i] = value;
        }
    }
    // These settings belong to the flat form. On the three-dimensional one "vLiMinor" and
    // "vLiMajor" may hold date units, which must not be read as tick marks.
    if (!deep) {
        if (!xy)
            record.crossingCategory
            = int16_t(std::clamp(dialog.EntryReal("vCross", record.crossingCategory), -32768.0, 32767.0));
        // The three axis line settings go to the line picked by axis, so for an XY chart's x axis
        // they land in entry 0.
        line.reversed = dialog.DlgGetNumber("vReverse") != 0 ? 1 : 0;
        line.majorTick = CodeOfItem(kTickCodes, dialog.DlgGetNumber("vLiMajor"), line.majorTick);
        line.minorTick = CodeOfItem(kTickCodes, dialog.DlgGetNumber("vLiMinor"), line.minorTick);
        line.crossingFixed = kCrossingFixed;
    }
    // Label place, orientation and format exist in both forms and are stored for either. The
    // labels reference already points to the right part of the record.
    labels.position = CodeOfItem(kPositionCodes, dialog.DlgGetNumber("vLiPos"), labels.position);
    labels.style = CodeOfItem(kLabelOrientationCodes, dialog.DlgGetNumber("vLiOrient"), labels.style);
    StoreFormat(labels.format, dialog.DlgGetText(formatText));
    RefreshAfterOk(area, object);
}

void RunAxisCatSeriesDialog(ChartArea& area, int16_t axis, Handle object)
{
    Handle chart = ChartOfObject(object);
    // Takes axis 0, the categories, or 2, the series, of a three-dimensional chart. The value
    // axis, 1, has a dialog of its own and is refused here.
    if (chart == nullptr || !IsThreeDimensionalType(RecordOf(chart).type) || (axis != 0 && axis != 2))
        return;
    ChartRecord& record = RecordOf(chart);
    AxisLabelRecord& labels = Chart3DOf(chart).labels[axis];
    // The frequencies lie in the common record under separate names for the two axes, while the
    // labels are an array in the three-dimensional part. The references hide that difference from
    // the code below.
    uint8_t& frequency = axis == 0 ? record.categoryLabelFrequency : record.seriesLabelFrequency;
    uint8_t& automatic = axis == 0 ? record.autoCategoryFrequency : record.autoSeriesFrequency;
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_3DAxisCatSeries", Title(axis == 0 ? kTitleCategoryAxis : kTitleSeriesAxis)))
        return;
    dialog.DlgSetNumber("vFreq", frequency);
    dialog.DlgSetNumber("vChFreq", automatic);
    // Two of the three places are offered, matching kDeepPositionCodes: a deep chart has no
    // opposite side to put labels on.
    dialog.SetLines("vPosition", { kPositionItems[0], kPositionItems[1] });
    dialog.DlgSetNumber("vPosition", ItemOfCode(kDeepPositionCodes, labels.position));
    dialog.SetLines("vOrient", kLabelOrientationItems);
    dialog.DlgSetNumber("vOrient", ItemOfCode(kLabelOrientationCodes, labels.style));
    ShowFormat(dialog, "vFormat", "vName", labels.format);
    const std::string shownFrequency = dialog.DlgGetText("vFreq");
    if (!RunUntilDone(dialog, { "vChFreq" }, {}, [&](const std::string& hit) {
            if (DlgItemIs(hit, "vFormat"))
                FormatChosen(dialog, "vFormat", "vName");
        }))
        return;
    // A frequency typed is the user's own: the automatic one is then off.
    const bool typed = dialog.DlgGetText("vFreq") != shownFrequency;
    // Held to 1 to 255 to fit its byte, and kept when the text is no number.
    frequency = uint8_t(std::clamp(dialog.EntryReal("vFreq", frequency), 1.0, 255.0));
    // With the box checked and 3 typed over a shown 1, the frequency becomes 3 and the automatic
    // flag 0. The flag stays on when the box is checked and the text is unchanged.
    automatic = dialog.DlgGetNumber("vChFreq") != 0 && !typed ? 1 : 0;
    labels.position = CodeOfItem(kDeepPositionCodes, dialog.DlgGetNumber("vPosition"), labels.position);
    labels.style = CodeOfItem(kLabelOrientationCodes, dialog.DlgGetNumber("vOrient"), labels.style);
    StoreFormat(labels.format, dialog.DlgGetText("vName"));
    RefreshAfterOk(area, object);
}

void RunGridLinesDialog(ChartArea& area, int16_t axis, Handle object)
{
    Handle chart = ChartOfObject(object);
    // The null test comes first in the expression, so a missing chart is not looked into; the next
    // line then ends the call. The type has to be known there, because it decides whether axis 2
    // exists.
    const bool deep = chart != nullptr && IsThreeDimensionalType(RecordOf(chart).type);
    if (chart == nullptr || axis < 0 || axis > (deep ? 2 : 1))
        return;
    // The flat and the three-dimensional grids are separate arrays of the same type, so one
    // reference serves both.
    AxisLineSets& sets = deep ? Chart3DOf(chart).grid[axis] : RecordOf(chart).gridLines[axis];
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_GridLines", Title(axis == 0 ? kTitleCategoryAxis : kTitleCategoryAxis + 1)))
        return;
    dialog.DlgSetNumber("vMinor", sets.minor.shown);
    dialog.DlgSetNumber("vMajor", sets.major.shown);
    // The reaction is empty because RunUntilDone turns the two check boxes over by itself, and
    // they are read after OK.
    if (!RunUntilDone(dialog, {"vMinor", "vMajor"}, {}, [](const std::string&) {}))
        return;
    sets.minor.shown = dialog.DlgGetNumber("vMinor") != 0 ? 1 : 0;
    sets.major.shown = dialog.DlgGetNumber("vMajor") != 0 ? 1 : 0;
    RefreshAfterOk(area, object);
}

void RunAxisTitleDialog(ChartArea& area, int16_t axis, Handle object)
{
    Handle chart = ChartOfObject(object);
    // A three-dimensional chart has a title for each of its three axes (0
    // categories, 1 values, 2 series), shown beside the axis or not at all.
    const bool deep = chart != nullptr && IsThreeDimensionalType(RecordOf(chart).type);
    if (chart == nullptr || axis < 0 || axis > (deep ? 2 : 1))
        return;
    // As with the grid lines, the titles of a three-dimensional chart lie in its own part of the
    // record, one for each of three axes.
    AxisTitleRecord& title = deep ? Chart3DOf(chart).titles[axis] : RecordOf(chart).axisTitles[axis];
    const int16_t windowTitle = !deep    ? int16_t(axis == 0 ? kTitleCategoryAxis : kTitleCategoryAxis + 1)
        : axis == 0                      ? kTitleCategoryAxis
        : axis == 1                      ? kTitleValueAxis3D
                                         : kTitleSeriesAxis;
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_Titles", Title(windowTitle)))
        return;
    // Uses the table that matches the items shown below, two places for a deep chart and three for
    // a flat one. No choice keeps the stored place.
    const auto positionCode = [&](int32_t item) {
        return deep ? CodeOfItem(kDeepPositionCodes, item, title.position)
                    : CodeOfItem(kPositionCodes, item, title.position);
    };
    if (deep) {
        dialog.SetLines("vPos", { kPositionItems[0], kPositionItems[1] });
        dialog.DlgSetNumber("vPos", ItemOfCode(kDeepPositionCodes, title.position));
    } else {
        dialog.SetLines("vPos", kPositionItems);
        dialog.DlgSetNumber("vPos", ItemOfCode(kPositionCodes, title.position));
    }
    dialog.SetLines("vOrient", kTitleOrientationItems);
    // Despite its name, the field holds the title's orientation code here: it is shown in
    // "vOrient" and written back on OK.
    dialog.DlgSetNumber("vOrient", ItemOfCode(kTitleOrientationCodes, title.unused));
    dialog.DlgSetText("vName", HandleText(title.text));
    if (!RunUntilDone(dialog, {}, {}, [](const std::string&) {}))
        return;
    title.position = positionCode(dialog.DlgGetNumber("vPos"));
    title.unused = CodeOfItem(kTitleOrientationCodes, dialog.DlgGetNumber("vOrient"), title.unused);
    const std::string text = dialog.DlgGetText("vName");
    // An emptied entry removes the title's text. The pointer is cleared after the handle is
    // disposed of, so that the record does not keep a dead one.
    if (text.empty()) {
        if (title.text != nullptr)
            TbDisposeHandle(title.text);
        title.text = nullptr;
    } else if (Handle copy = nullptr; TbPtrToHand(text.data(), &copy, int32_t(text.size())) == 0 && copy != nullptr) {
        // The old text goes once the new copy exists, which is why the copy is made first: had it
        // failed, the record would still own a valid text.
        if (title.text != nullptr)
            TbDisposeHandle(title.text);
        title.text = copy;
    }   // out of memory: the old text stays
    RefreshAfterOk(area, object);
}

namespace {

// The depth preview's size: the picture object "us1" of ct_Depth.
constexpr int32_t kDepthPreviewWidth = 200;
// The bars of the preview are laid out as fractions of this size, so the sides may change without
// changing the drawing code.
constexpr int32_t kDepthPreviewHeight = 90;
// The toolbox's eight-colour model.
constexpr uint32_t kOldWhite = 30;
constexpr uint32_t kOldBlack = 33;
constexpr uint32_t kOldYellow = 69;
constexpr uint32_t kOldCyan = 273;

// A closed polygon of x, y pairs painted in the colour and framed in black.
OSErr DepthFace(PictWriter& writer, std::vector<int32_t> points, uint32_t colour)
{
    // The first corner is repeated at the end to close the outline, so four corners go out as five
    // points. The vector is taken by value because it grows here.
    points.push_back(points[0]);
    points.push_back(points[1]);
    const auto count = int32_t(points.size() / 2);
    // Fill first and frame second, so the black outline lies on top of the colour. Each step runs
    // only when the one before succeeded, and the first error is returned.
    OSErr error = writer.OldForeColour(colour);
    if (error == kTbNoErr)
        error = writer.Polygon(kPictVerbPaint, points.data(), count);
    if (error == kTbNoErr)
        error = writer.OldForeColour(kOldBlack);
    if (error == kTbNoErr)
        error = writer.Polygon(kPictVerbFrame, points.data(), count);
    return error;
}

} // namespace

// Two bars of w x d with the depth (h across, v up, as the chart draws
// it): a side face (right for h > 0, left below 0) and a top face shifted
// by the depth behind each, then the bar itself; empty when the picture
// cannot be made.
std::vector<uint8_t> DepthPreviewPicture(int32_t w, int32_t d, int32_t h, int32_t v)
{
    PictWriter writer(0, 0, w, d);
    OSErr error = writer.ClipRect(0, 0, w, d);
    if (error == kTbNoErr)
        error = writer.OldForeColour(kOldWhite);
    if (error == kTbNoErr)
        error = writer.Shape(kPictShapeRect, kPictVerbPaint, 0, 0, w, d);
    struct Bar {
        int32_t left, right, top, bottom;
        uint32_t colour;
    };
    // For 200 by 90 the first bar runs from 40 to 80 across and from 23 down to 68; the second
    // runs from 120 to 160 and from 38 to 68. Integer division rounds the fractions down.
    const Bar bars[] = { { w / 5, 2 * w / 5, d - d * 3 / 4, d - d / 4, kOldYellow },
        { 3 * w / 5, 4 * w / 5, d - d * 7 / 12, d - d / 4, kOldCyan } };
    // Picture coordinates grow downward, so the depth is negated: a depth of 10 moves the top edge
    // of the first bar from 23 to 13.
    const int32_t up = -v;   // the depth rises upward on the page
    // For each bar the side and the top are drawn before the front, which then covers the edges
    // they share. A depth of 0 in one direction leaves out the face that would have no extent.
    for (const Bar& bar : bars) {
        if (error == kTbNoErr && h != 0) {
            // The visible side is the one the depth leans towards. Its two outer corners are those
            // of this edge moved by the depth.
            const int32_t edge = h > 0 ? bar.right : bar.left;
            error = DepthFace(writer, { edge, bar.top, edge + h, bar.top + up, edge + h, bar.bottom + up, edge,
                bar.bottom }, bar.colour);
        }
        if (error == kTbNoErr && v != 0)
            error = DepthFace(writer, { bar.left, bar.top, bar.right, bar.top, bar.right + h, bar.top + up,
                bar.left + h, bar.top + up }, bar.colour);
        if (error == kTbNoErr)
            error = DepthFace(writer, { bar.left, bar.top, bar.right, bar.top, bar.right, bar.bottom, bar.left,
                bar.bottom }, bar.colour);
    }
    // Either a failed call or an error the writer noted by itself gives an empty result, so no
    // partial picture is returned.
    if (error != kTbNoErr || writer.FirstError() != kTbNoErr)
        return {};
    return writer.Finish();
}

void RunDepthDialog(ChartArea& area, Handle object)
{
    Handle chart = ChartOfObject(object);
    // For flat charts only; a three-dimensional chart has its viewing angles in RunViewDialog
    // instead.
    if (chart == nullptr || RecordOf(chart).twoDimensional == 0)
        return;
    ChartRecord& record = RecordOf(chart);
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_Depth", Title(kTitleDepth)))
        return;
    dialog.DlgSetNumber("vHoriz", record.depthH);
    dialog.DlgSetNumber("vVert", record.depthV);
    // The preview follows the entries as they are typed.
    const auto preview = [&]() {
        // An entry half typed, such as a lone minus sign, is no number, and the preview then uses
        // the stored depth. Numbers out of range are limited as they will be on OK, so the preview
        // matches the result.
        const auto depth = [&](const char* name, int16_t stored) {
            return int32_t(std::clamp(dialog.EntryReal(name, stored), -kDepthLimit, kDepthLimit));
        };
        dialog.SetPictureBytes("us1", DepthPreviewPicture(kDepthPreviewWidth, kDepthPreviewHeight,
            depth("vHoriz", record.depthH), depth("vVert", record.depthV)));
    };
    // Called once by hand, since the reaction set next does not run until a key is typed.
    preview();
    dialog.SetEntryReaction([&](const std::string&) { preview(); });
    if (!RunUntilDone(dialog, {}, {}, [](const std::string&) {}))
        return;
    // Offsets past those a chart keeps are held to them.
    record.depthH = int16_t(std::clamp(dialog.EntryReal("vHoriz", record.depthH), -kDepthLimit, kDepthLimit));
    // 150 becomes 100 and -150 becomes -100, and the cast drops a fraction, so 12.7 is kept as 12.
    // A text that is no number keeps the depth.
    record.depthV = int16_t(std::clamp(dialog.EntryReal("vVert", record.depthV), -kDepthLimit, kDepthLimit));
    RefreshAfterOk(area, object);
}

namespace {

// The view preview's size: the picture object "us1" of ct_3DView; the
// sample chart lies 10 pixels inside it.
constexpr int32_t kViewPreviewWidth = 200;
constexpr int32_t kViewPreviewHeight = 120;
// Taken off on both sides, which leaves a chart of 180 by 100 inside the picture.
constexpr int16_t kViewPreviewInset = 10;

// An integer array of the three values.
OSErr SampleValues(int16_t a, int16_t b, int16_t c, Handle* out)
{
    // Cells count from 1 and the C array from 0. On an error nothing is filled in and the caller
    // cleans up.
    const OSErr err = NewValueArray(0, kValueInteger, 3, out);
    if (err != 0)
        return err;
    const int16_t values[] = { a, b, c };
    for (int32_t n = 1; n <= 3; ++n)
        SetValueCell(*out, n, &values[n - 1]);
    return 0;
}

} // namespace

// Builds a real chart from fixed numbers, sets the two angles, draws it through the ordinary
// object code into a picture and disposes of it again. The result is the picture's bytes in stored
// order, or empty when a step fails.
std::vector<uint8_t> ViewPreviewPicture(ChartArea& area, uint8_t type, int32_t across, int32_t above)
{
    Handle categories = nullptr;
    Handle names = nullptr;
    Handle series = nullptr;
    OSErr err = SampleValues(1, 2, 3, &categories);
    if (err == 0)
        err = SampleValues(1, 2, 3, &names);
    if (err == 0)
        err = NewSeriesTable(3, &series);
    // Three series of three values each; the first has 50, 15 and 10.
    const int16_t samples[3][3] = { { 50, 15, 10 }, { 60, 25, 20 }, { 70, 35, 30 } };
    // The loop stops at the first failure, because the error is part of its condition.
    for (int16_t n = 1; err == 0 && n <= 3; ++n)
        err = SampleValues(samples[n - 1][0], samples[n - 1][1], samples[n - 1][2], &SeriesAt(series, n)->values);
    // Up to this point the arrays belong to this function. Those not reached are still null here,
    // since the handles start that way.
    if (err != 0) {
        DisposeSeriesTable(&series);
        DisposeValueArray(&categories);
        DisposeValueArray(&names);
        return {};
    }
    Handle chart = nullptr;
    // From this call on the arrays are not disposed of here, on success or failure, so the chart
    // has to take them over. The same goes for the chart and MakeChartObject below.
    if (NewChartFromData(area, type, kPlacementLaidOut, false, false, ChartSource(), categories, names, series, &chart)
        != 0)
        return {};
    Chart3DRecord& view = Chart3DOf(chart);
    // Angles are kept as degrees times 65536: 30 degrees are 1966080.
    view.angleH = across * 65536;
    view.angleV = above * 65536;
    // The preview shows no tick labels and no minor grid lines.
    for (size_t axis = 0; axis < std::size(view.labels); ++axis) {
        view.grid[axis].minor.shown = 0;
        view.labels[axis].position = 0;
    }
    Handle object = nullptr;
    if (MakeChartObject(area, chart, &object) != 0)
        return {};
    const Rect frame = { 0, 0, int16_t(kViewPreviewHeight - 2 * kViewPreviewInset),
        int16_t(kViewPreviewWidth - 2 * kViewPreviewInset) };
    // The object's bounds are in document units and the chart's own rectangle in port units, so
    // the same frame is given to each in its own measure.
    ObjectOf(object)->bounds = PortRectToDocAtZoom1(area, frame);
    Handle list = nullptr;
    std::vector<uint8_t> bytes;
    // The order matters: the chart is laid out in its frame, then a list is made, then the object
    // goes into it. The first step to fail skips the rest, and the two dispose calls at the end
    // still run.
    if (SetChartRect(&area, frame, reinterpret_cast<ChartChartObject*>(*object)->chart) == 0
        && NewObjectList(0, &list) == 0 && AppendObject(area, object, list) == 0) {
        // Without this the object would be disposed of twice, once by itself and once with the
        // list.
        object = nullptr;   // the list holds it
        Handle picture = nullptr;
        if (PictureOfObjects(area, list, &picture, false) == 0 && picture != nullptr) {
            // The bytes are copied before the picture's handle is given back.
            bytes.assign(*picture, *picture + TbGetHandleSize(picture));
            SwapPictHeader(bytes.data(), uint32_t(bytes.size()));   // stored order
        }
        TbDisposeHandle(picture);
    }
    // Covers the case where the object did not get into the list and is still owned here; after a
    // successful append the pointer is null.
    DisposeObject(area, &object);
    DisposeObjectList(area, &list);
    return bytes;
}

void RunViewDialog(ChartArea& area, Handle object)
{
    Handle chart = ChartOfObject(object);
    if (chart == nullptr || !IsThreeDimensionalType(RecordOf(chart).type))
        return;
    Chart3DRecord& record = Chart3DOf(chart);
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_3DView", Title(kTitleView)))
        return;
    // Each angle in its entry and on its ruler, in whole degrees.
    const std::pair<const char*, const char*> angles[] = { { "vHoriz", "rulh" }, { "vVert", "rulv" } };
    // The division drops the fraction, so an angle of 30.5 degrees opens as 30, in the entry and
    // on the ruler alike.
    dialog.DlgSetNumber("vHoriz", record.angleH / 65536);
    dialog.DlgSetNumber("vVert", record.angleV / 65536);
    dialog.DlgSetReal("rulh", record.angleH / 65536);
    dialog.DlgSetReal("rulv", record.angleV / 65536);
    // Reads an entry as whole degrees within plus or minus 720. A text that is no number gives the
    // stored angle, so the preview stays sensible while the user is still typing.
    const auto degrees = [&](const char* name, int32_t stored) {
        return int32_t(std::trunc(std::clamp(dialog.EntryReal(name, stored / 65536), -kAngleLimit, kAngleLimit)));
    };
    // The preview: a sample chart of the type seen at the angles typed.
    const uint8_t type = RecordOf(chart).type;
    // Each call builds and draws a new sample chart, which is a good deal of work for one key or
    // one step of a ruler.
    const auto preview = [&]() {
        dialog.SetPictureBytes("us1", ViewPreviewPicture(area, type, degrees("vHoriz", record.angleH),
            degrees("vVert", record.angleV)));
    };
    preview();
    // A ruler dragged gives its entry each angle it passes, and the one it
    // ends at when let go of; a typed angle moves both rulers.
    const auto rulerMoved = [&](const std::string& name) {
        // Answers whether the name was a ruler's. If so, its value is copied to the entry it
        // belongs to, and that entry is redrawn along with the preview.
        for (const auto& [entry, ruler] : angles)
            if (name == ruler) {
                dialog.DlgSetNumber(entry, dialog.DlgGetNumber(ruler));
                preview();
                dialog.DlgRedrawObject(entry);
                return true;
            }
        return false;
    };
    dialog.SetEntryReaction([&](const std::string& name) {
        // A ruler may be reported here like an entry, so it is handled first. What remains is a
        // typed angle, and then the rulers follow the entries.
        if (rulerMoved(name))
            return;
        dialog.DlgSetReal("rulh", degrees("vHoriz", record.angleH));
        dialog.DlgSetReal("rulv", degrees("vVert", record.angleV));
        dialog.DlgRedrawObject("rulh");
        dialog.DlgRedrawObject("rulv");
        preview();
    });
    dialog.SetPressReaction([&](const std::string& name) { (void)rulerMoved(name); });   // another object: nothing
    std::string hit;
    bool accepted = false;
    // Runs the passes itself instead of using RunUntilDone, as there are no check boxes or radio
    // groups to look after. A hit on the Cancel button leaves before anything is stored.
    while (!dialog.DlgRun(&hit, &accepted))
        if (hit == "vCancel")
            return;
    if (!accepted)
        return;
    // Whole degrees, within what a document holds.
    record.angleH = degrees("vHoriz", record.angleH) * 65536;
    // Storing whole degrees drops a fraction the record had, even when the entry was not touched:
    // 30.5 degrees come back as 30.
    record.angleV = degrees("vVert", record.angleV) * 65536;
    RefreshAfterOk(area, object);
}

void RunTipDialog(ChartArea& area, Handle object)
{
    Handle chart = ChartOfObject(object);
    if (chart == nullptr)
        return;
    ChartRecord& record = RecordOf(chart);
    DataLabelSettings& tips = record.dataLabels;
    // An XY or polar chart has two numbers to each point, so it gets the form with a second
    // format, for x.
    const bool xy = record.type == kChartXY || record.type == kChartPolar;
    // Percentages are offered for flat charts that are not XY or polar. The others get a list of
    // one item, and their value mode is set to 0 on OK.
    const bool threeValueModes = record.twoDimensional != 0 && !xy;
    ChartDialog dialog;
    if (!dialog.DlgOpen(xy ? "ct_TipsXY" : "ct_Tips", Title(kTitleTips)))
        return;
    // The flags hold one bit each: 1 for the category, 2 for the series, 4 for the value. Flags of
    // 5 check "vCat" and "vVal".
    dialog.DlgSetNumber("vCat", (tips.flags & 1) != 0 ? 1 : 0);
    dialog.DlgSetNumber("vSer", (tips.flags & 2) != 0 ? 1 : 0);
    dialog.DlgSetNumber("vVal", (tips.flags & 4) != 0 ? 1 : 0);
    dialog.DlgSetNumber("vInTB", tips.options[0]);
    dialog.SetLines("vMode", kTipModeItems);
    // Modes count from 0 and items from 1. A stored mode beyond the list is held to its last item:
    // 7 would show as item 3.
    dialog.DlgSetNumber("vMode", std::clamp(int32_t(tips.options[1]) + 1, int32_t(1), int32_t(3)));
    dialog.SetLines("vDisplay", threeValueModes ? kTipValueItems : kTipSingleValueItem);
    dialog.DlgSetNumber("vDisplay", threeValueModes ? std::clamp(int32_t(tips.valueMode) + 1, int32_t(1), int32_t(3)) : 1);
    ShowFormat(dialog, "vFormat", "vName", tips.valueFormat);
    if (xy)
        ShowFormat(dialog, "vXFormat", "vXName", tips.xFormat);
    // The value's settings count only while values are shown.
    const auto valuesShown = [&]() {
        const bool on = dialog.DlgGetNumber("vVal") != 0;
        // The two names that begin with "vX" are on the XY form alone, so they are passed over for
        // other charts.
        for (const char* name : { "vDisplay", "vFormat", "vName", "vXFormat", "vXName" })
            if (xy || std::strncmp(name, "vX", 2) != 0)
                dialog.DlgEnable(name, on);
    };
    // Run once before the first pass, so that a chart whose values are hidden opens with these
    // controls switched off.
    valuesShown();
    const bool accepted = RunUntilDone(dialog, { "vCat", "vSer", "vVal", "vInTB" }, {}, [&](const std::string& hit) {
        if (DlgItemIs(hit, "vVal"))
            valuesShown();
        else if (DlgItemIs(hit, "vFormat"))
            FormatChosen(dialog, "vFormat", "vName");
        else if (DlgItemIs(hit, "vXFormat"))
            FormatChosen(dialog, "vXFormat", "vXName");
    });
    if (!accepted)
        return;
    // The way back from item to mode: item 1 is mode 0. The limit keeps a pop-up without a choice
    // from giving -1.
    tips.valueMode = threeValueModes ? uint8_t(std::clamp(dialog.DlgGetNumber("vDisplay"), int32_t(1), int32_t(3)) - 1) : 0;
    tips.options[1] = uint8_t(std::clamp(dialog.DlgGetNumber("vMode"), int32_t(1), int32_t(3)) - 1);
    StoreFormat(tips.valueFormat, dialog.DlgGetText("vName"));
    if (xy)
        StoreFormat(tips.xFormat, dialog.DlgGetText("vXName"));
    tips.options[0] = dialog.DlgGetNumber("vInTB") != 0 ? 1 : 0;
    // The flags are built anew from the three boxes, so bits above 4 are not carried over.
    tips.flags = uint8_t((dialog.DlgGetNumber("vCat") != 0 ? 1 : 0) | (dialog.DlgGetNumber("vSer") != 0 ? 2 : 0)
        | (dialog.DlgGetNumber("vVal") != 0 ? 4 : 0));
    RefreshAfterOk(area, object);
}

namespace {

// The pie's start angle in whole degrees ("vAngle"); an angle outside 0 to
// 359 is not taken (the pie keeps its own).
bool RunPieOptionsDialog(Handle chart)
{
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_PieOptions", Title(kTitlePieOptions)))
        return false;
    const int16_t shown = reinterpret_cast<const PieChartRecord*>(*chart)->startAngle;
    dialog.DlgSetNumber("vAngle", shown);
    if (!RunUntilDone(dialog, {}, {}, [](const std::string&) {}))
        return false;
    // The fraction goes first, so 359.9 is taken as 359 while 360 is refused. A refused angle
    // answers false, and the caller then refreshes nothing.
    const double angle = std::trunc(dialog.EntryReal("vAngle", shown));
    return angle >= 0 && angle <= 359 && SetPieStartAngle(chart, int16_t(angle)) == 0;
}

// The XY chart's marker ("pRB1" none to "pRB4"), its connecting line
// ("lRB1" none to "lRB3" with an arrowhead) and its regression lines
// ("vShowLine"); OK only while the points show a marker or a line.
bool RunXYOptionsDialog(Handle chart)
{
    const XYChartRecord& xy = *reinterpret_cast<const XYChartRecord*>(*chart);
    // The buttons count from '1' and the stored codes from 0. A marker code above 3 shows as
    // button 2 and a line code above 2 as button 1.
    char marker = char('1' + (xy.marker <= 3 ? xy.marker : 1));
    char line = char('1' + (xy.line <= 2 ? xy.line : 0));
    ChartDialog dialog;
    if (!dialog.DlgOpen("CT_XYOptions", Title(kTitleXYOptions)))
        return false;
    dialog.DlgSetNumber("vShowLine", xy.regressionShown != 0 ? 1 : 0);
    SetRadios(dialog, "pRB", "1234", marker);
    SetRadios(dialog, "lRB", "123", line);
    // The characters stand for the current choice: OK is closed exactly when both are '1', that
    // is, neither a marker nor a line. It is worked out once on opening and again after each
    // press.
    const auto offerOk = [&]() { dialog.DlgEnable("vOK", marker != '1' || line != '1'); };
    offerOk();
    const bool accepted = RunUntilDone(dialog, { "vShowLine" }, { "pRB", "lRB" }, [&](const std::string& hit) {
        // Each reaction stores the pressed button in its variable and switches the group in one
        // expression. The two prefixes differ, so a hit belongs to one group at most.
        if (const char m = RadioHit(hit, "pRB", "1234"); m != 0)
            SetRadios(dialog, "pRB", "1234", marker = m);
        else if (const char l = RadioHit(hit, "lRB", "123"); l != 0)
            SetRadios(dialog, "lRB", "123", line = l);
        offerOk();
    });
    if (!accepted)
        return false;
    // Back from button characters to codes: '1' gives 0.
    return SetXYOptions(chart, int16_t(marker - '1'), int16_t(line - '1'), dialog.DlgGetNumber("vShowLine") != 0 ? 1 : 0)
        == 0;
}

// The words of a chart's options list (after its count); empty when the
// type gives none.
std::vector<int16_t> OptionWords(ChartArea& area, Handle chart)
{
    // The chart answers the message with a new handle holding a 16-bit count and then that many
    // 16-bit words. The handle is this function's to dispose of once the words are copied out.
    Handle list = nullptr;
    int32_t ignored = 0;
    std::vector<int16_t> words;
    if (SendChartMessage(&area, kChartMsgGetOptions, reinterpret_cast<intptr_t>(&list), &ignored, chart) != 0
        || list == nullptr)
        return words;
    const int32_t size = TbGetHandleSize(list);
    int16_t count = 0;
    if (size >= 2)
        std::memcpy(&count, *list, 2);
    words.resize(size_t(std::clamp<int32_t>(count, 0, size / 2 - 1)));
    if (!words.empty())
        std::memcpy(words.data(), *list + 2, words.size() * 2);
    ChartDisposeHandle(list);
    return words;
}

// Hands the words to the chart as its options list; whether it took them.
bool TakeOptionWords(ChartArea& area, Handle chart, const std::vector<int16_t>& words)
{
    // One word more than the list has, for the count in front: four options take 10 bytes.
    Handle list = ChartNewHandle(int32_t(2 * (words.size() + 1)));
    if (list == nullptr)
        return false;
    const auto count = int16_t(words.size());
    std::memcpy(*list, &count, 2);
    std::memcpy(*list + 2, words.data(), words.size() * 2);
    int32_t ignored = 0;
    const int16_t err = SendChartMessage(&area, kChartMsgSetOptions, reinterpret_cast<intptr_t>(list), &ignored, chart);
    // Disposed of whether the chart took the options or not, so the chart has to copy what it
    // wants to keep during the message.
    ChartDisposeHandle(list);
    return err == 0;
}

// A percentage typed into an entry, held to 0..100.
int16_t EntryPercent(ChartDialog& dialog, const char* name, int16_t shown)
{
    // 150 is taken as 100, 12.9 as 12, and a text that is no number as the value shown.
    return int16_t(std::clamp(std::trunc(dialog.EntryReal(name, shown)), 0.0, 100.0));
}

// Radio buttons whose names are their own (not a prefix and a character):
// the one named on, the others off.
void SetNamedRadios(ChartDialog& dialog, const std::vector<const char*>& names, const std::string& on)
{
    for (const char* name : names) {
        // A name that matches none of the buttons switches the whole set off.
        dialog.DlgSetNumber(name, on == name ? 1 : 0);
        dialog.DlgRedrawObject(name);
    }
}

bool IsNamed(const std::vector<const char*>& names, const std::string& hit)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return hit == name; });
}

// The stacking check boxes of the column, picture and area charts: "vStack"
// switched off takes "vProp" (100 percent) with it; "vProp" is offered only
// while "vStack" is on.
void StackingPressed(ChartDialog& dialog)
{
    // Expects "vStack" in its new state, which holds in a reaction because RunUntilDone has turned
    // the box over by then.
    const bool stacked = dialog.DlgGetNumber("vStack") != 0;
    if (!stacked) {
        dialog.DlgSetNumber("vProp", 0);
        dialog.DlgRedrawObject("vProp");
    }
    dialog.DlgEnable("vProp", stacked);
}

int16_t StackingChosen(ChartDialog& dialog)
{
    // 2 is stacked to 100 percent, 1 is stacked and 0 is side by side. "vProp" is asked first
    // because "vStack" is on along with it.
    return dialog.DlgGetNumber("vProp") != 0 ? int16_t(2) : dialog.DlgGetNumber("vStack") != 0 ? int16_t(1) : int16_t(0);
}

void ShowStacking(ChartDialog& dialog, uint8_t stacking, uint8_t horizontal)
{
    // The reverse of StackingChosen: a stacking of 2 checks both boxes and 1 checks "vStack"
    // alone.
    dialog.DlgSetNumber("vStack", stacking != 0 ? 1 : 0);
    dialog.DlgSetNumber("vProp", stacking == 2 ? 1 : 0);
    dialog.DlgSetNumber("vHoriz", horizontal != 0 ? 1 : 0);
}

// The column and picture charts' dialogs until OK or Cancel: stacking
// pressed turns the overlap to 100 (stacked) or 0. True on OK.
bool RunBarStackingDialog(ChartDialog& dialog)
{
    return RunUntilDone(dialog, { "vStack", "vProp", "vHoriz" }, {}, [&](const std::string& hit) {
        // "vProp" and "vHoriz" need no more than being turned over. Only a press on "vStack"
        // changes other controls.
        if (hit != "vStack")
            return;
        StackingPressed(dialog);
        // This replaces an overlap typed earlier, but one typed after the press stays, because the
        // entry is read on OK.
        dialog.DlgSetNumber("vOver", dialog.DlgGetNumber("vStack") != 0 ? 100 : 0);
        dialog.DlgRedrawObject("vOver");
    });
}

// The column chart's stacking ("vStack", "vProp" for 100 percent; dates do
// not stack), its bars across ("vHoriz"), the overlap of the bars of a
// category ("vOver") and the gap between categories ("vGap"), both in
// percent of a bar's width (0 to 100). Stacking switched on overlaps the
// bars wholly, switched off not at all.
bool RunColumnOptionsDialog(ChartArea& area, Handle chart)
{
    const ColumnChartRecord& column = *reinterpret_cast<const ColumnChartRecord*>(*chart);
    const bool dates = column.common.scaleKind == kScaleDate;
    // The numbers are copied before the dialog runs and serve as fallbacks when an entry holds no
    // number.
    const int16_t overlap = column.overlap;
    const int16_t gap = column.gap;
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_ColumnOptions", Title(kTitleColumnOptions)))
        return false;
    dialog.DlgSetNumber("vOver", overlap);
    dialog.DlgSetNumber("vGap", gap);
    ShowStacking(dialog, column.stacking, column.horizontal);
    dialog.DlgEnable("vStack", !dates);
    // 100 percent needs stacking to be on, so this box opens closed without it. For a date scale
    // neither box is offered.
    dialog.DlgEnable("vProp", !dates && column.stacking != 0);
    if (!RunBarStackingDialog(dialog))
        return false;
    // The column chart's options in their fixed order: bars across, stacking, overlap, gap. The
    // picture chart hands over the same four.
    return TakeOptionWords(area, chart,
        { int16_t(dialog.DlgGetNumber("vHoriz") != 0 ? 1 : 0), StackingChosen(dialog),
            EntryPercent(dialog, "vOver", overlap), EntryPercent(dialog, "vGap", gap) });
}

// The picture chart: the column chart's stacking, bars across, overlap and
// gap, and where the pictures lie in their bars: their alignment across
// ("vLiAlign") and their width ("vLiHoriz") and height ("vLiVert"): their
// own, the bar's, or repeated as tiles.
const std::vector<std::string> kPictureAlignItems = { "Left", "Centred", "Right" };
// The order of these lists and of the heights below is that of the modes 0, 1 and 2, which the
// dialog shows as items 1 to 3.
const std::vector<std::string> kPictureWidthItems = { "The picture's width", "The bar's width", "Repeated across" };
const std::vector<std::string> kPictureHeightItems = { "The picture's height", "The bar's height", "Repeated up" };

bool RunPictureOptionsDialog(ChartArea& area, Handle chart)
{
    const PictureChartRecord& picture = *reinterpret_cast<const PictureChartRecord*>(*chart);
    const int16_t overlap = picture.column.overlap;
    const int16_t gap = picture.column.gap;
    const int16_t hAlign = picture.hAlign;
    // The form has no control for this alignment. The value is carried through the dialog and
    // handed back unchanged, because SetPictureOptions takes all four settings at once.
    const int16_t vAlign = picture.vAlign;
    const int16_t widthMode = picture.widthMode;
    const int16_t heightMode = picture.heightMode;
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_PictureChartOptions", Title(kTitlePictureOptions)))
        return false;
    dialog.DlgSetNumber("vOver", overlap);
    dialog.DlgSetNumber("vGap", gap);
    dialog.SetLines("vLiAlign", kPictureAlignItems);
    dialog.DlgSetNumber("vLiAlign", hAlign + 1);
    dialog.SetLines("vLiVert", kPictureHeightItems);
    dialog.DlgSetNumber("vLiVert", heightMode + 1);
    dialog.SetLines("vLiHoriz", kPictureWidthItems);
    dialog.DlgSetNumber("vLiHoriz", widthMode + 1);
    ShowStacking(dialog, picture.column.stacking, picture.column.horizontal);
    dialog.DlgEnable("vProp", picture.column.stacking != 0);
    if (!RunBarStackingDialog(dialog))
        return false;
    // Item 1 to 3 of a pop-up is mode 0 to 2; another keeps the mode.
    const auto mode = [&](const char* popup, int16_t kept) {
        // Reads a pop-up back as a mode, so item 2 is mode 1; with no item chosen the old mode
        // stays.
        const int32_t item = dialog.DlgGetNumber(popup);
        return item >= 1 && item <= 3 ? int16_t(item - 1) : kept;
    };
    const int16_t newAlign = mode("vLiAlign", hAlign);
    const int16_t newWidth = mode("vLiHoriz", widthMode);
    const int16_t newHeight = mode("vLiVert", heightMode);
    // The column part of the record is changed by the options list and the pictures by a call of
    // their own. When the list is refused, the second call is not made.
    if (!TakeOptionWords(area, chart,
            { int16_t(dialog.DlgGetNumber("vHoriz") != 0 ? 1 : 0), StackingChosen(dialog),
                EntryPercent(dialog, "vOver", overlap), EntryPercent(dialog, "vGap", gap) }))
        return false;
    return SetPictureOptions(chart, newAlign, vAlign, newWidth, newHeight) == 0;
}

// The line chart: stacked ("vStack"; dates do not stack), lying across
// ("vHoriz"), and what shows the values: markers alone ("vRb1", the marker
// chart), lines ("vRb2") or lines with markers ("vRb3").
bool RunLineOptionsDialog(Handle chart)
{
    const LineChartRecord& line = *reinterpret_cast<const LineChartRecord*>(*chart);
    // The marker chart is a type of its own and is asked first; for a line chart the markers flag
    // decides between '3' and '2'.
    char shows = line.common.type == kChartMarkers ? '1' : line.markers != 0 ? '3' : '2';
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_LineChartOptions", Title(kTitleLineOptions)))
        return false;
    dialog.DlgSetNumber("vStack", line.stacking != 0 ? 1 : 0);
    dialog.DlgSetNumber("vHoriz", line.horizontal != 0 ? 1 : 0);
    dialog.DlgEnable("vStack", line.common.scaleKind != kScaleDate);
    SetRadios(dialog, "vRb", "123", shows);
    const bool accepted = RunUntilDone(dialog, { "vStack", "vHoriz" }, { "vRb" }, [&](const std::string& hit) {
        if (const char c = RadioHit(hit, "vRb", "123"); c != 0)
            SetRadios(dialog, "vRb", "123", shows = c);
    });
    if (!accepted)
        return false;
    LineChartRecord& changed = *reinterpret_cast<LineChartRecord*>(*chart);
    // The direction is written straight into the record and needs to be there before
    // SetLineOptions is called, which takes stacking, markers and the marker type but no
    // direction.
    changed.horizontal = dialog.DlgGetNumber("vHoriz") != 0 ? 1 : 0;
    // Button '3' gives lines with markers, '1' the marker chart and '2' neither of the two.
    return SetLineOptions(chart, dialog.DlgGetNumber("vStack") != 0 ? 1 : 0, shows == '3', shows == '1') == 0;
}

// The area chart: stacked ("vStack", "vProp" for 100 percent; dates do not
// stack) and lying across ("vHoriz").
bool RunAreaOptionsDialog(Handle chart)
{
    const AreaChartRecord& record = *reinterpret_cast<const AreaChartRecord*>(*chart);
    const bool dates = record.common.scaleKind == kScaleDate;
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_AreaChartOptions", Title(kTitleAreaOptions)))
        return false;
    // On a date scale the boxes still show what is stored but take no press, so OK hands the same
    // stacking back.
    ShowStacking(dialog, record.stacking, record.horizontal);
    dialog.DlgEnable("vStack", !dates);
    dialog.DlgEnable("vProp", !dates && record.stacking != 0);
    const bool accepted = RunUntilDone(dialog, { "vStack", "vProp", "vHoriz" }, {}, [&](const std::string& hit) {
        if (hit == "vStack")
            StackingPressed(dialog);
    });
    if (!accepted)
        return false;
    AreaChartRecord& changed = *reinterpret_cast<AreaChartRecord*>(*chart);
    // As for the line chart, the direction goes into the record first, since SetAreaStacking is
    // given the stacking alone.
    changed.horizontal = dialog.DlgGetNumber("vHoriz") != 0 ? 1 : 0;
    return SetAreaStacking(chart, StackingChosen(dialog)) == 0;
}

// A gap mode's pair of radio buttons: the gap between the solids (mode 1)
// or their width (mode 0), each in percent ("...Val").
struct GapButtons {
    // The names of the two buttons as the form has them. The mode stored is 1 exactly when the gap
    // button is on, which is how the take functions read it.
    const char* gap;
    const char* width;
};

void ShowGapMode(ChartDialog& dialog, const GapButtons& buttons, int16_t mode)
{
    SetNamedRadios(dialog, { buttons.gap, buttons.width }, mode != 0 ? buttons.gap : buttons.width);
}

// Runs a three-dimensional chart's options dialog: the words of its options
// list shown by show, pressed buttons of its own radio sets switched, and
// on OK the words take builds handed back (the value range recomputed when
// asked).
bool Run3DOptionsDialog(ChartArea& area, Handle chart, const char* form, int16_t title,
    const std::vector<std::vector<const char*>>& radioSets, const std::vector<std::string>& checkBoxes,
    const std::function<void(ChartDialog&, const std::vector<int16_t>&)>& show,
    const std::function<std::vector<int16_t>(ChartDialog&, const std::vector<int16_t>&)>& take, bool recompute)
{
    // The words are read once, before the form opens. show fills the form from them, and take gets
    // the same words again as fallbacks for entries that hold no number.
    const std::vector<int16_t> words = OptionWords(area, chart);
    ChartDialog dialog;
    if (!dialog.DlgOpen(form, Title(title)))
        return false;
    show(dialog, words);
    // The buttons go to RunUntilDone as areas and not as a radio group, because their names share
    // no prefix. A press on one is then reported as a pass.
    std::vector<std::string> buttons;
    for (const auto& set : radioSets)
        buttons.insert(buttons.end(), set.begin(), set.end());
    const bool accepted = RunUntilDone(dialog, checkBoxes, {}, [&](const std::string& hit) {
        // A press switches just the set the button belongs to, so two sets on one form stay
        // independent.
        for (const auto& set : radioSets)
            if (IsNamed(set, hit) && dialog.IsEnabled(hit.c_str()))
                SetNamedRadios(dialog, set, hit);
    }, buttons);
    // take is called only after OK, because the test for a cancel comes first in the expression.
    if (!accepted || !TakeOptionWords(area, chart, take(dialog, words)))
        return false;
    int32_t ignored = 0;
    // Charts whose options alter the solids ask for a new value range. If that fails the answer is
    // false, as for options not taken.
    return !recompute || SendChartMessage(&area, kChartMsgRecompute, 0, &ignored, chart) == 0;
}

int16_t Word(const std::vector<int16_t>& words, size_t n)
{
    // A chart without an options list, or with a shorter one, opens its dialog with zeros in place
    // of the missing words.
    return n < words.size() ? words[n] : int16_t(0);
}

int16_t Checked(ChartDialog& dialog, const char* name)
{
    return dialog.DlgGetNumber(name) != 0 ? int16_t(1) : int16_t(0);
}

// The 3D column chart: the gap between the categories' columns or their
// width ("CatGap", "CatWidth", in percent "vCatVal"), the same between the
// series' rows ("SerGap", "SerWidth", "vSerVal"), and tops only ("vTops").
bool RunColumn3DOptionsDialog(ChartArea& area, Handle chart)
{
    constexpr GapButtons kCategory = { "CatGap", "CatWidth" };
    constexpr GapButtons kSeries = { "SerGap", "SerWidth" };
    return Run3DOptionsDialog(area, chart, "ct_3DColumnOptions", kTitleColumn3DOptions,
        { { kCategory.gap, kCategory.width }, { kSeries.gap, kSeries.width } }, { "vTops" },
        [&](ChartDialog& dialog, const std::vector<int16_t>& words) {
            // The words in order: category mode, series mode, category percent, series percent,
            // tops only. take below has to return them in the same order.
            dialog.DlgSetNumber("vCatVal", Word(words, 2));
            dialog.DlgSetNumber("vSerVal", Word(words, 3));
            ShowGapMode(dialog, kCategory, Word(words, 0));
            ShowGapMode(dialog, kSeries, Word(words, 1));
            dialog.DlgSetNumber("vTops", Word(words, 4) != 0 ? 1 : 0);
        },
        [&](ChartDialog& dialog, const std::vector<int16_t>& words) {
            // A mode is 1 when the gap button of its pair is on. Otherwise the width button is
            // meant and the percentage counts as a width.
            return std::vector<int16_t> { Checked(dialog, kCategory.gap), Checked(dialog, kSeries.gap),
                EntryPercent(dialog, "vCatVal", Word(words, 2)), EntryPercent(dialog, "vSerVal", Word(words, 3)),
                Checked(dialog, "vTops") };
        },
        true);
}

// The 3D spike chart: its markers oval ("vOval") or square ("vSquare").
bool RunSpikeOptionsDialog(ChartArea& area, Handle chart)
{
    return Run3DOptionsDialog(area, chart, "ct_3DSpikeOptions", kTitleSpikeOptions, { { "vOval", "vSquare" } }, {},
        [](ChartDialog& dialog, const std::vector<int16_t>& words) {
            // The list has one word, 0 for oval and 1 for square; any other value shows as oval.
            SetNamedRadios(dialog, { "vOval", "vSquare" }, Word(words, 0) == 1 ? "vSquare" : "vOval");
        },
        [](ChartDialog& dialog, const std::vector<int16_t>&) {
            return std::vector<int16_t> { int16_t(dialog.DlgGetNumber("vOval") != 0 ? 0 : 1) };
        },
        false);
}

// The 3D triangle chart: the gap between the series' rows or their depth
// ("vSerGap", "vSerWidth", in percent "vSerVal"), the triangles upside down
// ("vFlip") and zero values drawn flat ("vPlot").
bool RunTriangleOptionsDialog(ChartArea& area, Handle chart)
{
    constexpr GapButtons kSeries = { "vSerGap", "vSerWidth" };
    return Run3DOptionsDialog(area, chart, "ct_3DTriangleOptions", kTitleTriangleOptions,
        { { kSeries.gap, kSeries.width } }, { "vFlip", "vPlot" },
        [&](ChartDialog& dialog, const std::vector<int16_t>& words) {
            // The word order differs from the column chart's: upside down, flat zeros, series
            // mode, series percent.
            dialog.DlgSetNumber("vSerVal", Word(words, 3));
            ShowGapMode(dialog, kSeries, Word(words, 2));
            dialog.DlgSetNumber("vFlip", Word(words, 0) != 0 ? 1 : 0);
            dialog.DlgSetNumber("vPlot", Word(words, 1) != 0 ? 1 : 0);
        },
        [&](ChartDialog& dialog, const std::vector<int16_t>& words) {
            return std::vector<int16_t> { Checked(dialog, "vFlip"), Checked(dialog, "vPlot"),
                Checked(dialog, kSeries.gap), EntryPercent(dialog, "vSerVal", Word(words, 3)) };
        },
        true);
}

// The 3D line and area charts: the gap between the series' ribbons or
// slabs, or their depth ("vSerGap", "vSerWidth", in percent "vSerVal").
bool RunRibbonOptionsDialog(ChartArea& area, Handle chart, bool areas)
{
    constexpr GapButtons kSeries = { "vSerGap", "vSerWidth" };
    // Both types keep the same two words, mode and percent, so one function serves them and the
    // flag picks the form and its title.
    return Run3DOptionsDialog(area, chart, areas ? "ct_3DAreaOptions" : "ct_3DLineOptions",
        areas ? kTitleArea3DOptions : kTitleLine3DOptions, { { kSeries.gap, kSeries.width } }, {},
        [&](ChartDialog& dialog, const std::vector<int16_t>& words) {
            dialog.DlgSetNumber("vSerVal", Word(words, 1));
            ShowGapMode(dialog, kSeries, Word(words, 0));
        },
        [&](ChartDialog& dialog, const std::vector<int16_t>& words) {
            return std::vector<int16_t> { Checked(dialog, kSeries.gap), EntryPercent(dialog, "vSerVal", Word(words, 1)) };
        },
        true);
}

// The 3D surface chart: the surface alone, without its walls ("vTops").
bool RunSurfaceOptionsDialog(ChartArea& area, Handle chart)
{
    // No radio sets here: the list has a single word and the one check box is turned over by
    // RunUntilDone.
    return Run3DOptionsDialog(area, chart, "ct_3DSurfaceOptions", kTitleSurfaceOptions, {}, { "vTops" },
        [](ChartDialog& dialog, const std::vector<int16_t>& words) {
            dialog.DlgSetNumber("vTops", Word(words, 0) != 0 ? 1 : 0);
        },
        [](ChartDialog& dialog, const std::vector<int16_t>&) { return std::vector<int16_t> { Checked(dialog, "vTops") }; },
        false);
}

} // namespace

bool RunChartOptionsDialog(ChartArea& area, Handle object)
{
    Handle chart = ChartOfObject(object);
    if (chart == nullptr)
        return false;
    // Stays false for a cancel, a refused setting or a type without options; the area is then
    // neither marked nor refreshed.
    bool changed = false;
    // Several of these dialogs read the record as the layout of one type, so a case must lead to
    // the dialog made for exactly that type.
    switch (RecordOf(chart).type) {
    case kChartPie: changed = RunPieOptionsDialog(chart); break;
    case kChartXY: changed = RunXYOptionsDialog(chart); break;
    case kChartColumn: changed = RunColumnOptionsDialog(area, chart); break;
    case kChartPicture: changed = RunPictureOptionsDialog(area, chart); break;
    case kChartLine: case kChartMarkers: changed = RunLineOptionsDialog(chart); break;
    case kChartArea: changed = RunAreaOptionsDialog(chart); break;
    case kChart3DColumn: changed = RunColumn3DOptionsDialog(area, chart); break;
    case kChart3DSpike: changed = RunSpikeOptionsDialog(area, chart); break;
    case kChart3DTriangle: changed = RunTriangleOptionsDialog(area, chart); break;
    case kChart3DLine: changed = RunRibbonOptionsDialog(area, chart, false); break;
    case kChart3DArea: changed = RunRibbonOptionsDialog(area, chart, true); break;
    case kChart3DSurface: changed = RunSurfaceOptionsDialog(area, chart); break;
    default: break;
    }
    if (changed)
        RefreshAfterOk(area, object);
    return changed;
}

bool RunLineWidthDialog(ChartArea&, int32_t* width)
{
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_LineWidth", Title(kTitleLineWidth)))
        return false;
    // Whole points: a quarter point opens as 0.
    const int32_t shown = *width / kUnitsPerPoint;
    // The fraction is gone at this point: 2560 units, two and a half points, open as 2 and come
    // back as 2048 on OK. A cancel leaves the caller's width exact.
    dialog.DlgSetNumber("vWidth", shown);
    if (!RunUntilDone(dialog, {}, {}, [](const std::string&) {}))
        return false;
    *width = int32_t(std::clamp(std::trunc(dialog.EntryReal("vWidth", shown)), 0.0, 255.0)) * kUnitsPerPoint;
    return true;
}

bool RunAlignDialog(ChartArea&, int16_t* horizontal, int16_t* vertical)
{
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_AlignObjects", Title(kTitleAlign)))
        return false;
    // Both start at none each time.
    char across = 0;
    // Zero is no button's character, so SetRadios switches all three buttons of the group off.
    char down = 0;
    SetRadios(dialog, "h", "123", across);
    SetRadios(dialog, "v", "123", down);
    // The groups have prefixes of one letter, so "h2" is the second button across and "v3" the
    // third down. Choosing in one group leaves the other as it is.
    if (!RunUntilDone(dialog, {}, { "h", "v" }, [&](const std::string& hit) {
            if (const char h = RadioHit(hit, "h", "123"); h != 0)
                SetRadios(dialog, "h", "123", across = h);
            else if (const char v = RadioHit(hit, "v", "123"); v != 0)
                SetRadios(dialog, "v", "123", down = v);
        }))
        return false;
    *horizontal = across != 0 ? int16_t(across - '0') : int16_t(0);
    *vertical = down != 0 ? int16_t(down - '0') : int16_t(0);
    // True even when a direction was left at none; its result is then 0, otherwise 1 to 3.
    return true;
}

bool RunRoundCornersDialog(ChartArea&, int32_t* corner)
{
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_RoundCorners", Title(kTitleRoundCorners)))
        return false;
    const int32_t shown = *corner / kUnitsPerPoint;
    // Whole points, as for the line width: 1536 units show as 1 and are stored as 1024 on OK.
    dialog.DlgSetNumber("vRound", shown);
    if (!RunUntilDone(dialog, {}, {}, [](const std::string&) {}))
        return false;
    // Whole points, as large as a rectangle's side may be.
    const double most = double(kDocSideMax / kUnitsPerPoint);
    *corner = int32_t(std::clamp(std::trunc(dialog.EntryReal("vRound", shown)), 0.0, most)) * kUnitsPerPoint;
    return true;
}

int32_t SetCornerRounding(ChartArea& area, int32_t corner)
{
    // The selection is taken before the radius is set, and the rectangles in it are counted for
    // the answer.
    const std::vector<Handle> selected = SelectedPageObjects(area);
    const auto rectangles = std::count_if(selected.begin(), selected.end(),
        [](Handle object) { return ObjectOf(object)->kind == kObjectRectangle; });
    // SetCornerRadius comes first in the test, so it is called with an empty selection too. In
    // that case the answer is 0 and no save is asked for.
    if (SetCornerRadius(area, corner) == 0 || selected.empty())
        return 0;
    area.saveToFieldPending = 1;
    return int32_t(rectangles);
}

void DoShapeMenu(ChartArea& area, int16_t item)
{
    if (item != kShapeRoundCornersItem)
        return;
    // The first selected rectangle's rounding, else the area's default.
    int32_t corner = AreaCornerRounding(area);
    std::vector<Handle> selected;
    // When the selection cannot be had, the area's default set above stays in use.
    if (ReferencedObjects(area, 0, &selected) == 0) {
        for (Handle object : selected) {
            // The first rectangle gives the value shown, even if others in the selection are
            // rounded differently. On OK the new rounding is passed on once for the whole
            // selection.
            if (ObjectOf(object)->kind == kObjectRectangle) {
                corner = reinterpret_cast<ChartRectangleObject*>(*object)->cornerRounding;
                break;
            }
        }
    }
    if (RunRoundCornersDialog(area, &corner))
        (void)SetCornerRounding(area, corner);   // how many changed is the caller's concern only
}

namespace {

// The selected objects, or the area's defaults when none is selected.
constexpr int32_t kSelectedObjects = 0;
constexpr int32_t kAreaDefaults = -2;

int32_t AttributeTarget(ChartArea& area)
{
    std::vector<Handle> selected;
    // A failure to get the selection counts as nothing selected, so the commands then work on the
    // area's defaults.
    return ReferencedObjects(area, kSelectedObjects, &selected) == 0 && !selected.empty() ? kSelectedObjects
                                                                                         : kAreaDefaults;
}

// Widths beyond the widest pen are the widest.
constexpr int32_t kWidestPenUnits = 16 * kUnitsPerPoint;

// Expects units and not points. The limit of 16 * 1024 = 16384 also makes the value fit the 16-bit
// parameter.
void SetPenWidthOfTarget(ChartArea& area, int32_t width)
{
    // A width already there changes nothing.
    (void)SetSelectionPenWidth(area, int16_t(std::clamp<int32_t>(width, 0, kWidestPenUnits)));
}

} // namespace

void DoLineWidthMenu(ChartArea& area, int16_t item)
{
    // A quarter point, then 1, 2, 4 and 6 points, in the order of menu items 1 to 5. Item 6 asks
    // for a width in the dialog.
    constexpr int32_t kWidths[] = { 256, 1024, 2048, 4096, 6144 };
    if (item >= 1 && item <= 5) {
        SetPenWidthOfTarget(area, kWidths[item - 1]);
        return;
    }
    if (item != 6)
        return;
    // The selection's common width, else a point.
    int32_t reference = area.reference;
    // Without a selection the defaults' pen is asked for, so the dialog opens with the width new
    // objects would get.
    int32_t target = AttributeTarget(area);
    int16_t choice = 0;
    int32_t color = 0;
    double points = 0;
    // The last three are answers the command writes through these pointers; of them only the
    // points are used here.
    void* args[] = { &reference, &target, &choice, &color, &points };
    // 1.5 points give 1536 units. A failed call or a negative width, which is no usable answer,
    // gives one point.
    int32_t width = CmdGetPen(&area, nullptr, args) == 0 && points >= 0 ? int32_t(std::lround(points * kUnitsPerPoint))
                                                                        : kUnitsPerPoint;
    if (RunLineWidthDialog(area, &width))
        SetPenWidthOfTarget(area, width);
}

void AlignCommand(ChartArea& area)
{
    int16_t horizontal = 0;
    int16_t vertical = 0;
    // OK with neither direction chosen is treated like a cancel, so the command is not sent for
    // nothing.
    if (!RunAlignDialog(area, &horizontal, &vertical) || (horizontal == 0 && vertical == 0))
        return;
    int32_t reference = area.reference;
    int32_t selected = kSelectedObjects;
    void* args[] = { &reference, &selected, &horizontal, &vertical };
    (void)CmdAlignObjects(&area, nullptr, args);   // nothing selected: nothing moves
}

// Takes an item of the Chart menu as it is, or an item of the type submenus plus 1000, as
// RunAreaMenuCommand passes them. Without a selected chart, item 1 alone does something.
int16_t ChartMenuCommand(ChartArea& area, int32_t code)
{
    Handle object = nullptr;
    Handle chart = SelectedChart(area, &object);
    if (chart == nullptr) {
        // Without a selected chart the first item makes one.
        if (code != 1)
            return 0;
        const int16_t err = CreateChartFromDialog(area);   // a cancel or a refusal leaves the area as it was
        // Redrawn whatever the dialog's result was; the error is passed on afterwards.
        DrawAreaPage(area);
        return err;
    }
    // Any submenu code becomes item 1 in the switch, where the test of the code itself then keeps
    // the type dialog from opening.
    const int32_t item = code > 1000 ? 1 : code;
    switch (item) {
    case 1:
        if (code < 1000)
            ChartTypeMenuCommand(area, chart);   // the type submenus are not offered yet
        break;
    case 5: RunLegendDialog(area, object); break;
    case 6:
        // One menu item serves both kinds of chart: a flat one sets its depth offsets here and a
        // three-dimensional one its viewing angles.
        if (RecordOf(chart).twoDimensional != 0)
            RunDepthDialog(area, object);
        else
            RunViewDialog(area, object);
        break;
    case 7: RunValueLabelDialog(area, object); break;
    case 8: RunTipDialog(area, object); break;
    case 9: (void)RunChartOptionsDialog(area, object); break;   // a cancel changes nothing
    default: break;
    }
    // The dialogs above report no errors to the menu, so a cancel and an OK both end with 0.
    return 0;
}

void AxesMenuCommand(ChartArea& area, int16_t item)
{
    Handle object = nullptr;
    Handle chart = SelectedChart(area, &object);
    if (chart == nullptr)
        return;
    if (IsThreeDimensionalType(RecordOf(chart).type)) {
        // The menu lists categories, series, values, while the axes are numbered 0 categories, 1
        // values, 2 series. Item 2 therefore becomes axis 2, and item 3 goes to the value axis
        // dialog.
        if (item == 1 || item == 2)
            RunAxisCatSeriesDialog(area, item == 1 ? int16_t(0) : int16_t(2), object);
        else if (item == 3)
            RunAxisValuesDialog(area, object);
        return;
    }
    // An XY chart's first axis is a value axis too.
    if (item == 1 && RecordOf(chart).type == kChartXY)
        RunAxisValuesDialog(area, object, /*second=*/false);
    else if (item == 1)
        RunAxisCategoryDialog(area, object);
    else if (item == 2)
        RunAxisValuesDialog(area, object);
}

void GridLinesMenuCommand(ChartArea& area, int16_t item)
{
    Handle object = nullptr;
    Handle chart = SelectedChart(area, &object);
    if (chart == nullptr)
        return;
    // The items are the axes: for a three-dimensional chart categories,
    // series, then values.
    if (IsThreeDimensionalType(RecordOf(chart).type)) {
        // Turns the menu's order into axis numbers: item 2 is the series, axis 2, and item 3 the
        // values, axis 1.
        constexpr int16_t kDeepAxes[] = { 0, 2, 1 };
        if (item >= 1 && item <= 3)
            RunGridLinesDialog(area, kDeepAxes[item - 1], object);
    } else if (item == 1 || item == 2) {
        // A flat chart has two axes in the menu's own order, so item 1 is axis 0 and item 2 is
        // axis 1.
        RunGridLinesDialog(area, int16_t(item - 1), object);
    }
}

void TitlesMenuCommand(ChartArea& area, int16_t item)
{
    Handle object = nullptr;
    Handle chart = SelectedChart(area, &object);
    if (chart == nullptr)
        return;
    // The items are the axes: for a three-dimensional chart categories,
    // series, then values.
    if (IsThreeDimensionalType(RecordOf(chart).type)) {
        // The same order as in the grid lines menu, and it has to agree with the axis numbers
        // RunAxisTitleDialog expects.
        constexpr int16_t kDeepAxes[] = { 0, 2, 1 };
        if (item >= 1 && item <= 3)
            RunAxisTitleDialog(area, kDeepAxes[item - 1], object);
    } else if (item == 1 || item == 2) {
        RunAxisTitleDialog(area, int16_t(item - 1), object);
    }
}

namespace {

// Answers of CmdDoMenuCommand: 3 for a code that names no menu item and 4 for a menu or item that
// is switched off.
constexpr int16_t kErrRefusedCode = 3;
constexpr int16_t kErrDisabledCode = 4;
constexpr int16_t kFileMenu = 2;
constexpr int16_t kFilePageSetupItem = 10;
constexpr int16_t kFilePrintItem = 11;
constexpr int16_t kFileMergeItem = 12;
constexpr int16_t kFileWindowItem = 14;
constexpr int16_t kEditMenu = 3;
constexpr int16_t kEditPreferencesItem = 11;
constexpr int16_t kChartMenu = 5;
constexpr int16_t kShapeMenu = 6;
constexpr int16_t kObjectMenu = 7;
constexpr int16_t kChartTypeMenu2D = 13;
constexpr int16_t kChartTypeMenu3D = 14;
constexpr int16_t kAxesMenu = 15;
constexpr int16_t kGridMenu = 16;
constexpr int16_t kTitlesMenu = 17;
constexpr int16_t kLineWidthMenu = 23;
constexpr int16_t kArrangeMenu = 25;
constexpr int16_t kArrangeAlignItem = 6;
// Bit 0 is set, so each menu passes as enabled for an offscreen area. The item bits are not looked
// at in that case.
constexpr uint32_t kOffscreenMask = 0x11111111;

// The File menu's items run here: page setup, print and merged print for
// an area with a print record, and the area's own window.
int16_t FileMenuCommand(ChartArea& area, int16_t item)
{
    // Handled first because the window item needs no print record, unlike the three items that
    // follow.
    if (item == kFileWindowItem) {
        WindowMenuItem(area);
        return 0;
    }
    if (item != kFilePageSetupItem && item != kFilePrintItem && item != kFileMergeItem)
        return 0;
    // The record is fetched on first need and stays with the area, so a later item finds it there.
    if (area.printRecord == nullptr)
        (void)HostPrintRecord(&area.printRecord);   // none: nothing to run
    if (area.printRecord == nullptr)
        return 0;
    if (item == kFilePageSetupItem) {
        (void)RunPageSetup(area);   // a cancelled setup changes nothing
        return 0;
    }
    int16_t table = 0;
    // Leaving the choice of a table is reported as a cancelled print, while a cancelled page setup
    // above answers 0. A plain print goes on with table 0.
    if (item == kFileMergeItem && !ChooseMergeTable(area, &table))
        return kPrintCancelledError;
    return PrintArea(area, true, table, true);
}

} // namespace

// Runs one menu item without asking whether it is enabled; CmdDoMenuCommand has tested that before
// it gets here. Items handled by a dialog or command of this module are picked out, and the rest
// go to DoAreaMenuCommand, which reports through err.
int16_t RunAreaMenuCommand(ChartArea& area, int16_t menu, int16_t item)
{
    int16_t err = 0;
    switch (menu) {
    case kFileMenu: err = FileMenuCommand(area, item); break;   // the document items are the host's
    case kEditMenu:
        if (item == kEditPreferencesItem)
            RunPreferencesDialog(area);
        else
            (void)DoAreaMenuCommand(area, menu, item, &err);   // the items it has no command for do nothing
        break;
    case kChartMenu: err = ChartMenuCommand(area, item); break;
    case kShapeMenu: DoShapeMenu(area, item); break;
    case kObjectMenu:
        // These five items have a function of their own; the others of the menu take the common
        // way.
        if (item == 1 || item == 2 || (item >= 9 && item <= 11))
            err = DoObjectMenu(area, item);
        else
            (void)DoAreaMenuCommand(area, menu, item, &err);   // the items it has no command for do nothing
        break;
    case kChartTypeMenu2D:
    // The added 1000 lets ChartMenuCommand tell a type submenu from the Chart menu: submenu item 3
    // arrives as 1003.
    case kChartTypeMenu3D: err = ChartMenuCommand(area, item + 1000); break;
    case kAxesMenu: AxesMenuCommand(area, item); break;
    case kGridMenu: GridLinesMenuCommand(area, item); break;
    case kTitlesMenu: TitlesMenuCommand(area, item); break;
    case kLineWidthMenu: DoLineWidthMenu(area, item); break;
    case kArrangeMenu:
        if (item == kArrangeAlignItem)
            AlignCommand(area);
        else
            (void)DoAreaMenuCommand(area, menu, item, &err);   // the items it has no command for do nothing
        break;
    default: (void)DoAreaMenuCommand(area, menu, item, &err); break;
    }
    return err;
}

int16_t CmdDoMenuCommand(ChartArea* area, int32_t*, void** args)
{
    const int32_t code = ArgLong(args, 1);
    // The part above the thousands names the menu and the remainder the item. Fonts are taken out
    // before the code is translated, so the enabled tests below do not apply to them.
    if (code / 1000 == kLanguageFontMenu)
        return DoFontMenu(*area, int16_t(code % 1000));
    int16_t menu = 0;
    int16_t item = 0;
    if (!LanguageCodeToMenuItem(code, &menu, &item))
        return kErrRefusedCode;
    // Bit 0 of the mask stands for the whole menu and bit n for item n.
    const uint32_t mask = area->offscreen != 0 ? kOffscreenMask : area->menuStates[menu].enabled;
    if ((mask & 1) == 0)
        return kErrDisabledCode;
    // Item 5, for example, needs bit 5, 0x20. The mask has no bits for items above 31, so those
    // depend on the menu's bit alone, and the range test also keeps the shift within 32 bits. An
    // item of 0 or less is refused.
    if (area->offscreen == 0 && (item <= 0 || (item <= 31 && (mask & (1u << item)) == 0)))
        return kErrDisabledCode;
    // Both values are saved and put back after the command, whatever it answers. The action source
    // tells DialogScreen to place dialogs by the area's rectangle, and the area counts as active
    // meanwhile. No return may be added between here and the restoring lines.
    const int16_t source = gChart->actionSource;
    const uint8_t active = area->active;
    gChart->actionSource = kChartActionCommand;
    area->active = 1;
    const int16_t err = RunAreaMenuCommand(*area, menu, item);
    area->active = active;
    gChart->actionSource = source;
    return err;
}

} // namespace plotwell
