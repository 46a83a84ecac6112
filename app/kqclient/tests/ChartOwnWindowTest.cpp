// The chart area of the sample's chart form shown in a window of its own,
// through the built kqclient against the built kqserver serving the
// sample, in one session: Alice closes the customer list and opens Order
// book > Chart of orders (Ctrl+U); a click on the expand box at the right
// end of the area's menu bar opens the chart window over the screen below
// the menu bar, titled with the area's name, showing the chart, with the
// chart module's menus in the menu bar and its tool bar above the chart
// (tests/data/kqclient-chart-own-window.png). In the window a press on the
// chart and a drag move its outline with the mouse
// (kqclient-chart-own-window-dragging.png) and the chart at the release
// (kqclient-chart-own-window-dragged.png), Ctrl+Z takes the move back (the
// first image again), the right arrow key moves the selected chart by a
// point a press (kqclient-chart-own-window-nudged.png) and the left one
// back (the first image again), F3 copies the chart and F4 pastes the
// copy 10 points lower right, selected
// (kqclient-chart-own-window-pasted.png), F1 undoes the paste (the first
// image again); the mouse over the tool bar's rectangle tool lights it
// and, resting there, shows the tool's tip
// (kqclient-chart-own-window-tool-hover.png), a click chooses it, and a
// drag in the window draws the rectangle's outline
// (kqclient-chart-own-window-drawing.png) and at the release the new
// rectangle, selected with its eight handles, the arrow chosen again
// (kqclient-chart-own-window-drawn.png); a click on no object clears the
// selection (kqclient-chart-own-window-unselected.png) and a marquee
// dragged round the rectangle (its frame following the mouse:
// kqclient-chart-own-window-marquee.png) selects it again (the drawn image
// again); Ctrl+Z takes it away (the first image); the line tool with
// Shift held keeps the line at 45 degrees while it is drawn
// (kqclient-chart-own-window-line-drawing.png) and when it is put down
// (kqclient-chart-own-window-line-diagonal.png); the rectangle tool with
// H typed while the button is down keeps the horizontal place of the
// mouse, so that the rectangle keeps the width it had
// (kqclient-chart-own-window-locked-drawing.png, -locked-drawn.png); each
// is taken away by Ctrl+Z (the first image again); the text tool's click puts a text where it clicks, open for the
// keys typed (a backspace taking the last one back;
// kqclient-chart-own-window-typed.png), the arrow tool ends the typing;
// the text tool's click on the text opens it again, and what is typed
// there (a backspace taking one of its characters back;
// kqclient-chart-own-window-retyped.png) Ctrl+Z takes back as one step
// (the typed image again) and a second Ctrl+Z types again (the retyped
// image); the arrow's click selects the text and Backspace deletes it
// (the first image); a drag of the text
// tool draws the new text's frame (kqclient-chart-own-window-text-framing.png)
// and the text typed then wraps at its width
// (kqclient-chart-own-window-text-framed.png), Ctrl+Z taking it away (the
// first image); the polygon tool's
// clicks at three corners and a fourth by the first make a closed
// triangle, selected (kqclient-chart-own-window-polygon.png), and Ctrl+Z
// takes it away (the first image); a text typed (with its reference, below) and selected takes Bold
// from the Text menu's Style submenu (the submenu open:
// kqclient-chart-own-window-text-menu.png; the text bold:
// kqclient-chart-own-window-bold.png), and Backspace deletes it (the
// first image); an Option-click in a text being typed pops the fields of
// the form's table up (kqclient-chart-own-window-field-menu.png) and the
// field chosen goes into the text as a reference
// (kqclient-chart-own-window-field-reference.png); with Shift too, the
// tables pop up with their fields as submenus
// (kqclient-chart-own-window-tables-menu.png) and a field of the first
// goes in as well; with the chart selected the Chart menu offers its type
// and the Axes submenu names a flat chart's two axes
// (kqclient-chart-own-window-chart-menu.png); the menu bar's Edit menu opens with the module's items,
// its undo enabled (kqclient-chart-own-window-menu.png) and its
// Preferences... item opens the module's preferences; the tool bar's chart
// button opens the chart creation dialog (cancelled); with the chart
// selected it pops the chart's type menu up
// (kqclient-chart-own-window-type-menu.png), whose Line item makes the
// chart a line chart (kqclient-chart-own-window-line-type.png) and whose
// Column item makes it a column chart again; a double click on the chart
// opens its type dialog (cancelled); a click on
// the window's close box puts the area back into its form, which shows the
// chart as before, still selected, its area framed and its menu bar's Text
// title left as the window had it (kqclient-chart-column-back.png). Escape
// closes the form without saving. Order book > Chart with picture (Ctrl+I)
// then shows the chart with the program's about picture over its lower
// right, scaled into a frame smaller than the picture
// (kqclient-chart-picture-object.png); its area's polygon tool is out of
// use: in the area's window its button shows dimmed and a click on it
// keeps the arrow chosen (kqclient-chart-own-window-tool-dimmed.png). The
// form closes without saving too.
#include "app/kqclient/tests/ChartSaveQuestion.h"
#include "app/kqclient/tests/HeadlessInput.h"

#include <gtest/gtest.h>

#include <string>

namespace chart_own_window_test {

// The form's chart area lies at 32, 12 to 392, 732 of the form, whose
// window's content starts at 20, 60 of the screen: its expand box is 9
// pixels square, 2 below the area's top and 4 left of its right end.
constexpr int32_t kExpandBoxH = 20 + 732 - 13 + 4;
constexpr int32_t kExpandBoxV = 60 + 32 + 2 + 4;
// The chart window's close box, at the right end of its title bar.
constexpr int32_t kCloseBoxH = 1003;
constexpr int32_t kCloseBoxV = 39;
// A column of the chart in the window (Eastwind Travel's), and where the
// drag takes it.
constexpr int32_t kColumnH = 190;
constexpr int32_t kColumnV = 250;
constexpr int32_t kDragH = 60;
constexpr int32_t kDragV = 40;
// The window's menu bar: the Edit menu's title and its Preferences item.
constexpr int32_t kEditTitleH = 136;
constexpr int32_t kMenuBarV = 9;
constexpr int32_t kPreferencesItemV = 182;
// The Text menu's title, its Style item, and the Bold item of the Style
// submenu it opens.
constexpr int32_t kTextTitleH = 180;
constexpr int32_t kStyleItemV = 60;
constexpr int32_t kBoldItemH = 300;
constexpr int32_t kBoldItemV = 86;
// The items of the pop-up of the table's fields.
constexpr int32_t kFieldItemHeight = 18;
// Where the submenu of the first table's fields opens.
constexpr int32_t kTablesSubmenuH = 260;
// The Chart menu's title and its Axes item.
constexpr int32_t kChartTitleH = 230;
constexpr int32_t kAxesItemV = 50;
constexpr int32_t kNudges = 12;
// The tool bar's rectangle tool (the fourth tool, 21 pixels square, the
// strip's buttons 3 below its top), and the rectangle it draws.
constexpr int32_t kRectangleToolH = 132;
constexpr int32_t kArrowToolH = 61;
constexpr int32_t kChartButtonH = 27;
// The chart type menu the chart button pops up: its Line and Column items.
constexpr int32_t kTypeItemH = 60;
constexpr int32_t kLineItemV = 100;
constexpr int32_t kColumnItemV = 80;
// A place on no object, and the marquee that holds the rectangle whole.
constexpr int32_t kEmptyH = 650;
constexpr int32_t kEmptyV = 650;
constexpr int32_t kMarqueeH = 650;
constexpr int32_t kMarqueeV = 440;
constexpr int32_t kMarqueeWidth = 250;
constexpr int32_t kMarqueeHeight = 160;
constexpr int32_t kTextToolH = 90;
constexpr int32_t kPolygonToolH = 196;
// The corners of a triangle the polygon tool draws by clicks (the last
// click, a pixel from the first corner, closes it).
constexpr int32_t kCornerH[] = { 300, 440, 380 };
constexpr int32_t kCornerV[] = { 480, 500, 620 };
// Where the text tool puts a text.
constexpr int32_t kTextH = 120;
constexpr int32_t kTextV = 600;
// The frame a drag of the text tool gives a text.
constexpr int32_t kFrameH = 480;
constexpr int32_t kFrameV = 520;
constexpr int32_t kFrameWidth = 160;
constexpr int32_t kFrameHeight = 60;
constexpr int32_t kToolsV = 63;
constexpr int32_t kRectangleH = 700;
constexpr int32_t kRectangleV = 450;
constexpr int32_t kRectangleWidth = 150;
constexpr int32_t kRectangleHeight = 110;
// The line tool, and the line drawn with Shift held: its end near enough
// to the diagonal to be put on it (150 pixels both ways). The rectangle
// drawn with its horizontal place locked (H) when it was this wide.
constexpr int32_t kLineToolH = 111;
constexpr int32_t kLineWidth = 150;
constexpr int32_t kLineHeight = 125;
constexpr int32_t kLockedWidth = 50;
// The function keys F1 (undo), F3 (copy) and F4 (paste).
const std::string kF1Key = "key 112\n";
const std::string kF3Key = "key 114\n";
const std::string kF4Key = "key 115\n";

class ChartOwnWindowTest : public kqtest::ChartSaveQuestionTest {};

TEST_F(ChartOwnWindowTest, TheAreaInItsWindowTakesClicksKeysAndItsMenusUntilTheCloseBox)
{
    const std::string window = fFolder + "/window.png";
    const std::string dragging = fFolder + "/dragging.png";
    const std::string dragged = fFolder + "/dragged.png";
    const std::string undone = fFolder + "/undone.png";
    const std::string nudged = fFolder + "/nudged.png";
    const std::string unnudged = fFolder + "/unnudged.png";
    const std::string pasted = fFolder + "/pasted.png";
    const std::string unpasted = fFolder + "/unpasted.png";
    const std::string hover = fFolder + "/hover.png";
    const std::string drawing = fFolder + "/drawing.png";
    const std::string drawn = fFolder + "/drawn.png";
    const std::string undrawn = fFolder + "/undrawn.png";
    const std::string unselected = fFolder + "/unselected.png";
    const std::string marquee = fFolder + "/marquee.png";
    const std::string reselected = fFolder + "/reselected.png";
    const std::string typed = fFolder + "/typed.png";
    const std::string retyped = fFolder + "/retyped.png";
    const std::string typingUndone = fFolder + "/typing-undone.png";
    const std::string typingRedone = fFolder + "/typing-redone.png";
    const std::string lineDrawing = fFolder + "/line-drawing.png";
    const std::string diagonal = fFolder + "/diagonal.png";
    const std::string lockDrawing = fFolder + "/lock-drawing.png";
    const std::string lockDrawn = fFolder + "/lock-drawn.png";
    const std::string unlocked = fFolder + "/unlocked.png";
    const std::string framing = fFolder + "/framing.png";
    const std::string framed = fFolder + "/framed.png";
    const std::string unframed = fFolder + "/unframed.png";
    const std::string untyped = fFolder + "/untyped.png";
    const std::string polygon = fFolder + "/polygon.png";
    const std::string unpolygon = fFolder + "/unpolygon.png";
    const std::string menu = fFolder + "/menu.png";
    const std::string textMenu = fFolder + "/text-menu.png";
    const std::string bold = fFolder + "/bold.png";
    const std::string fieldMenu = fFolder + "/field-menu.png";
    const std::string fieldReference = fFolder + "/field-reference.png";
    const std::string tablesMenu = fFolder + "/tables-menu.png";
    const std::string chartMenu = fFolder + "/chart-menu.png";
    const std::string unbold = fFolder + "/unbold.png";
    const std::string back = fFolder + "/back.png";
    const std::string picture = fFolder + "/picture.png";
    const std::string dimmed = fFolder + "/dimmed.png";
    const std::string typeMenu = fFolder + "/type-menu.png";
    const std::string lineChart = fFolder + "/line-chart.png";
    const std::string refused = fFolder + "/refused.png";
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartScripted(&client, &output, { kqtest::kShowDialogPlaces })) << output;
    ASSERT_TRUE(OpenChartForm(&client, 'u', &output, &from)) << output;
    SendInput(kqtest::kIdle + kqtest::PointerLine("click", kExpandBoxH, kExpandBoxV) + kqtest::kIdle + "screenshot "
        + window + "\n" + kqtest::PointerLine("press", kColumnH, kColumnV)
        + kqtest::PointerLine("move", kColumnH + kDragH / 2, kColumnV + kDragV / 2)
        + kqtest::PointerLine("move", kColumnH + kDragH, kColumnV + kDragV) + kqtest::kIdle + "screenshot "
        + dragging + "\n" + kqtest::PointerLine("release", kColumnH + kDragH, kColumnV + kDragV) + kqtest::kIdle + "screenshot "
        + dragged + "\n" + kqtest::ControlLetter('z') + kqtest::kIdle + "screenshot " + undone + "\n"
        + kqtest::Repeated(kqtest::kRightKey, kNudges) + kqtest::kIdle + "screenshot " + nudged + "\n"
        + kqtest::Repeated(kqtest::kLeftKey, kNudges) + kqtest::kIdle + "screenshot " + unnudged + "\n"
        + kF3Key + kF4Key + kqtest::kIdle + "screenshot " + pasted + "\n" + kF1Key + kqtest::kIdle + "screenshot "
        + unpasted + "\n" + kqtest::PointerLine("move", kRectangleToolH, kToolsV) + kqtest::kIdle);
    // Resting over the tool, the mouse gets the tool's tip.
    ASSERT_TRUE(NextLine(&client, "tip shown: Rectangle", &output, &from)) << output;
    SendInput("screenshot " + hover + "\n" + kqtest::PointerLine("click", kRectangleToolH, kToolsV)
        + kqtest::PointerLine("press", kRectangleH, kRectangleV)
        + kqtest::PointerLine("move", kRectangleH + kRectangleWidth / 2, kRectangleV + kRectangleHeight / 2)
        + kqtest::PointerLine("move", kRectangleH + kRectangleWidth, kRectangleV + kRectangleHeight) + kqtest::kIdle
        + "screenshot " + drawing + "\n"
        + kqtest::PointerLine("release", kRectangleH + kRectangleWidth, kRectangleV + kRectangleHeight) + kqtest::kIdle
        + "screenshot " + drawn + "\n" + kqtest::PointerLine("click", kEmptyH, kEmptyV) + kqtest::kIdle + "screenshot "
        + unselected + "\n" + kqtest::PointerLine("press", kMarqueeH, kMarqueeV)
        + kqtest::PointerLine("move", kMarqueeH + kMarqueeWidth / 2, kMarqueeV + kMarqueeHeight / 2)
        + kqtest::PointerLine("move", kMarqueeH + kMarqueeWidth, kMarqueeV + kMarqueeHeight) + kqtest::kIdle
        + "screenshot " + marquee + "\n"
        + kqtest::PointerLine("release", kMarqueeH + kMarqueeWidth, kMarqueeV + kMarqueeHeight) + kqtest::kIdle
        + "screenshot " + reselected + "\n" + kqtest::ControlLetter('z') + kqtest::kIdle + "screenshot " + undrawn + "\n"
        + kqtest::PointerLine("click", kLineToolH, kToolsV) + "keydown 16\n"
        + kqtest::PointerLine("press", kRectangleH, kRectangleV)
        + kqtest::PointerLine("move", kRectangleH + kLineWidth / 2, kRectangleV + 10)
        + kqtest::PointerLine("move", kRectangleH + kLineWidth, kRectangleV + kLineHeight) + kqtest::kIdle
        + "screenshot " + lineDrawing + "\n"
        + kqtest::PointerLine("release", kRectangleH + kLineWidth, kRectangleV + kLineHeight) + "keyup 16\n"
        + kqtest::kIdle + "screenshot " + diagonal + "\n" + kqtest::ControlLetter('z')
        + kqtest::PointerLine("click", kRectangleToolH, kToolsV) + kqtest::PointerLine("press", kRectangleH, kRectangleV)
        + kqtest::PointerLine("move", kRectangleH + kLockedWidth, kRectangleV + kLockedWidth) + kqtest::TypedKeys("h")
        + kqtest::PointerLine("move", kRectangleH + kRectangleWidth, kRectangleV + kRectangleHeight) + kqtest::kIdle
        + "screenshot " + lockDrawing + "\n"
        + kqtest::PointerLine("release", kRectangleH + kRectangleWidth, kRectangleV + kRectangleHeight) + kqtest::kIdle
        + "screenshot " + lockDrawn + "\n" + kqtest::ControlLetter('z') + kqtest::kIdle + "screenshot " + unlocked
        + "\n"
        + kqtest::PointerLine("click", kTextToolH, kToolsV) + kqtest::PointerLine("click", kTextH, kTextV)
        + kqtest::TypedKeys("Plotwell notes") + kqtest::kBackspaceKey + kqtest::kIdle + "screenshot " + typed + "\n"
        + kqtest::PointerLine("click", kArrowToolH, kToolsV) + kqtest::PointerLine("click", kTextToolH, kToolsV)
        + kqtest::PointerLine("click", kTextH + 10, kTextV) + kqtest::TypedKeys("s!") + kqtest::kBackspaceKey
        + kqtest::TypedKeys(" 2") + kqtest::kIdle + "screenshot " + retyped + "\n" + kqtest::ControlLetter('z')
        + kqtest::kIdle + "screenshot " + typingUndone + "\n" + kqtest::ControlLetter('z') + kqtest::kIdle
        + "screenshot " + typingRedone + "\n" + kqtest::PointerLine("click", kArrowToolH, kToolsV)
        + kqtest::PointerLine("click", kTextH + 10, kTextV) + kqtest::kBackspaceKey + kqtest::kIdle
        + "screenshot " + untyped + "\n" + kqtest::PointerLine("click", kTextToolH, kToolsV)
        + kqtest::PointerLine("press", kFrameH, kFrameV)
        + kqtest::PointerLine("move", kFrameH + kFrameWidth / 2, kFrameV + kFrameHeight / 2)
        + kqtest::PointerLine("move", kFrameH + kFrameWidth, kFrameV + kFrameHeight) + kqtest::kIdle + "screenshot "
        + framing + "\n" + kqtest::PointerLine("release", kFrameH + kFrameWidth, kFrameV + kFrameHeight)
        + kqtest::TypedKeys("A text as wide as its frame, which was dragged") + kqtest::kIdle + "screenshot " + framed
        + "\n" + kqtest::PointerLine("click", kArrowToolH, kToolsV) + kqtest::ControlLetter('z') + kqtest::kIdle
        + "screenshot " + unframed + "\n" + kqtest::PointerLine("click", kPolygonToolH, kToolsV)
        + kqtest::PointerLine("click", kCornerH[0], kCornerV[0]) + kqtest::PointerLine("click", kCornerH[1], kCornerV[1])
        + kqtest::PointerLine("click", kCornerH[2], kCornerV[2])
        + kqtest::PointerLine("click", kCornerH[0] + 1, kCornerV[0] - 1) + kqtest::kIdle + "screenshot " + polygon + "\n"
        + kqtest::ControlLetter('z') + kqtest::kIdle + "screenshot " + unpolygon + "\n"
        + kqtest::PointerLine("click", kTextToolH, kToolsV) + kqtest::PointerLine("press", kTextH, kTextV)
        + kqtest::PointerLine("move", kTextH + 50, kTextV + 10) + kqtest::PointerLine("move", kTextH + 100, kTextV + 20)
        + kqtest::PointerLine("release", kTextH + 100, kTextV + 20) + kqtest::TypedKeys("Bold") + "keydown 18\n"
        + kqtest::PointerLine("click", kTextH + 10, kTextV + 8) + "keyup 18\n" + kqtest::kIdle + "screenshot " + fieldMenu
        + "\n" + kqtest::PointerLine("move", kTextH + 30, kTextV + 8 + kFieldItemHeight)
        + kqtest::PointerLine("click", kTextH + 30, kTextV + 8 + kFieldItemHeight) + kqtest::kIdle + "screenshot "
        + fieldReference + "\n" + "keydown 18\nkeydown 16\n" + kqtest::PointerLine("click", kTextH + 10, kTextV + 8)
        + "keyup 16\nkeyup 18\n" + kqtest::PointerLine("move", kTextH + 30, kTextV + 8)
        + kqtest::PointerLine("move", kTablesSubmenuH, kTextV + 8) + kqtest::kIdle + "screenshot " + tablesMenu + "\n"
        + kqtest::PointerLine("move", kTablesSubmenuH, kTextV + 8 + kFieldItemHeight)
        + kqtest::PointerLine("click", kTablesSubmenuH, kTextV + 8 + kFieldItemHeight) + kqtest::kIdle + kqtest::PointerLine("click", kArrowToolH, kToolsV)
        + kqtest::PointerLine("press", kTextH - 20, kTextV - 20) + kqtest::PointerLine("move", kTextH + 80, kTextV + 10)
        + kqtest::PointerLine("move", kTextH + 180, kTextV + 40) + kqtest::PointerLine("release", kTextH + 180, kTextV + 40)
        + kqtest::PointerLine("click", kTextTitleH, kMenuBarV)
        + kqtest::PointerLine("move", kTextTitleH, kStyleItemV) + kqtest::kIdle + "screenshot " + textMenu + "\n"
        + kqtest::PointerLine("move", kBoldItemH, kStyleItemV) + kqtest::PointerLine("click", kBoldItemH, kBoldItemV)
        + kqtest::kIdle + "screenshot " + bold + "\n" + kqtest::kBackspaceKey + kqtest::kIdle
        + kqtest::PointerLine("click", kEmptyH, kEmptyV) + kqtest::kIdle + "screenshot " + unbold + "\n"
        + kqtest::PointerLine("click", kColumnH, kColumnV) + kqtest::PointerLine("click", kChartTitleH, kMenuBarV)
        + kqtest::PointerLine("move", kChartTitleH, kAxesItemV) + kqtest::kIdle + "screenshot " + chartMenu + "\n"
        + kqtest::PointerLine("click", kEmptyH, kEmptyV) + kqtest::kIdle + kqtest::PointerLine("click", kEmptyH, kEmptyV)
        + kqtest::kIdle
        + kqtest::PointerLine("click", kEditTitleH, kMenuBarV) + kqtest::kIdle + "screenshot " + menu + "\n"
        + kqtest::PointerLine("click", kEditTitleH, kPreferencesItemV));
    // Edit > Preferences... of the window's menu bar opens the module's
    // preferences; Escape cancels them.
    int32_t h = 0;
    int32_t v = 0;
    ASSERT_TRUE(NextDialog(&client, "ct_Preferences", &output, &from, &h, &v)) << output;
    // The tool bar's chart button, with no chart selected, asks for a new
    // chart through the creation dialog; Escape cancels it.
    SendInput(kqtest::kEscapeKey + kqtest::kIdle + kqtest::PointerLine("click", kChartButtonH, kToolsV));
    ASSERT_TRUE(NextDialog(&client, "ct_GraphCreation", &output, &from, &h, &v)) << output;
    // With the chart selected the chart button pops the chart's type menu
    // up: Line makes it a line chart; Column makes it a column chart again.
    SendInput(kqtest::kEscapeKey + kqtest::kIdle + kqtest::PointerLine("click", kColumnH, kColumnV) + kqtest::kIdle
        + kqtest::PointerLine("click", kChartButtonH, kToolsV) + kqtest::kIdle + "screenshot " + typeMenu + "\n"
        + kqtest::PointerLine("click", kTypeItemH, kLineItemV) + kqtest::kIdle + "screenshot " + lineChart + "\n"
        + kqtest::PointerLine("click", kChartButtonH, kToolsV) + kqtest::kIdle
        + kqtest::PointerLine("click", kTypeItemH, kColumnItemV) + kqtest::kIdle
        + kqtest::PointerLine("click", kColumnH, kColumnV) + kqtest::PointerLine("click", kColumnH, kColumnV));
    // A double click on the chart opens its type dialog; Escape cancels it.
    ASSERT_TRUE(NextDialog(&client, "ct_ChartType", &output, &from, &h, &v)) << output;
    SendInput(kqtest::kEscapeKey + kqtest::kIdle + kqtest::PointerLine("click", kCloseBoxH, kCloseBoxV) + kqtest::kIdle
        + "screenshot " + back + "\n" + kqtest::kEscapeKey);
    ASSERT_TRUE(NextDialog(&client, "ct_SaveChanges", &output, &from, &h, &v)) << output;
    SendInput(kqtest::PointerLine("click", h + kqtest::kDontSaveH, v + kqtest::kSaveChangesButtonsV) + kqtest::kIdle
        + kqtest::ControlLetter('i'));
    ASSERT_TRUE(NextLine(&client, "form ready: Customers", &output, &from)) << output;
    // Its area puts its polygon tool out of use: in the area's window the
    // tool's button shows dimmed, and a click on it keeps the arrow chosen.
    SendInput(kqtest::kIdle + "screenshot " + picture + "\n" + kqtest::PointerLine("click", kExpandBoxH, kExpandBoxV)
        + kqtest::kIdle + "screenshot " + dimmed + "\n" + kqtest::PointerLine("click", kPolygonToolH, kToolsV)
        + kqtest::PointerLine("move", kEmptyH, kEmptyV) + kqtest::kIdle + "screenshot " + refused + "\n"
        + kqtest::PointerLine("click", kCloseBoxH, kCloseBoxV) + kqtest::kIdle + kqtest::kEscapeKey);
    // The picture object changed the document: the question again.
    ASSERT_TRUE(NextDialog(&client, "ct_SaveChanges", &output, &from, &h, &v)) << output;
    SendInput(kqtest::PointerLine("click", h + kqtest::kDontSaveH, v + kqtest::kSaveChangesButtonsV)
        + kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    ExpectGolden(window, "kqclient-chart-own-window");
    ExpectGolden(dragging, "kqclient-chart-own-window-dragging");
    ExpectGolden(dragged, "kqclient-chart-own-window-dragged");
    ExpectGolden(undone, "kqclient-chart-own-window");
    ExpectGolden(nudged, "kqclient-chart-own-window-nudged");
    ExpectGolden(unnudged, "kqclient-chart-own-window");
    ExpectGolden(pasted, "kqclient-chart-own-window-pasted");
    ExpectGolden(unpasted, "kqclient-chart-own-window");
    ExpectGolden(hover, "kqclient-chart-own-window-tool-hover");
    ExpectGolden(drawing, "kqclient-chart-own-window-drawing");
    ExpectGolden(drawn, "kqclient-chart-own-window-drawn");
    ExpectGolden(unselected, "kqclient-chart-own-window-unselected");
    ExpectGolden(marquee, "kqclient-chart-own-window-marquee");
    ExpectGolden(reselected, "kqclient-chart-own-window-drawn");
    ExpectGolden(undrawn, "kqclient-chart-own-window");
    ExpectGolden(lineDrawing, "kqclient-chart-own-window-line-drawing");
    ExpectGolden(diagonal, "kqclient-chart-own-window-line-diagonal");
    ExpectGolden(lockDrawing, "kqclient-chart-own-window-locked-drawing");
    ExpectGolden(lockDrawn, "kqclient-chart-own-window-locked-drawn");
    ExpectGolden(unlocked, "kqclient-chart-own-window");
    ExpectGolden(typed, "kqclient-chart-own-window-typed");
    ExpectGolden(retyped, "kqclient-chart-own-window-retyped");
    ExpectGolden(typingUndone, "kqclient-chart-own-window-typed");
    ExpectGolden(typingRedone, "kqclient-chart-own-window-retyped");
    ExpectGolden(untyped, "kqclient-chart-own-window");
    ExpectGolden(framing, "kqclient-chart-own-window-text-framing");
    ExpectGolden(framed, "kqclient-chart-own-window-text-framed");
    ExpectGolden(unframed, "kqclient-chart-own-window");
    ExpectGolden(polygon, "kqclient-chart-own-window-polygon");
    ExpectGolden(unpolygon, "kqclient-chart-own-window");
    ExpectGolden(textMenu, "kqclient-chart-own-window-text-menu");
    ExpectGolden(fieldMenu, "kqclient-chart-own-window-field-menu");
    ExpectGolden(fieldReference, "kqclient-chart-own-window-field-reference");
    ExpectGolden(tablesMenu, "kqclient-chart-own-window-tables-menu");
    ExpectGolden(bold, "kqclient-chart-own-window-bold");
    ExpectGolden(unbold, "kqclient-chart-own-window");
    ExpectGolden(chartMenu, "kqclient-chart-own-window-chart-menu");
    ExpectGolden(menu, "kqclient-chart-own-window-menu");
    ExpectGolden(typeMenu, "kqclient-chart-own-window-type-menu");
    ExpectGolden(lineChart, "kqclient-chart-own-window-line-type");
    ExpectGolden(back, "kqclient-chart-column-back", kDrawingTolerance);
    ExpectGolden(picture, "kqclient-chart-picture-object");
    ExpectGolden(dimmed, "kqclient-chart-own-window-tool-dimmed");
    ExpectGolden(refused, "kqclient-chart-own-window-tool-dimmed");
}

// The window's scroll bars: the vertical one's lower arrow at the right
// end of the window, the horizontal one's thumb at the left of the bottom
// edge (at the left end of its track), and how far it is dragged.
constexpr int32_t kDownArrowH = 1007;
constexpr int32_t kDownArrowV = 734;
constexpr int32_t kThumbH = 32;
constexpr int32_t kThumbV = 750;
constexpr int32_t kThumbDrag = 200;
// Below the page, on the horizontal scroll bar, right of where a marquee
// starts.
constexpr int32_t kBelowPageDH = 100;
constexpr int32_t kBelowPageV = 752;

// In the chart's window two clicks on the vertical scroll bar's lower
// arrow move the page up by 32 pixels each, the bar's thumb lower
// (kqclient-chart-window-scrolled-down.png); the horizontal bar's thumb
// dragged to the right moves the page to the left by as much of the
// document as the thumb moved along its track
// (kqclient-chart-window-scrolled-right.png); Home puts the vertical bar
// back at its top and the thumb dragged back to its start the page back
// where it was (the window's first image, kqclient-chart-own-window.png);
// End moves the page to the document's bottom (kqclient-chart-window-end.png),
// Page Up back by the height of the view (kqclient-chart-window-page-up.png),
// Page Down to the bottom again (the end image again: the bar stops at its
// end) and Home back to the top (the first image again). A marquee dragged
// from the page to below it scrolls the page down while the mouse stays
// there, to the document's bottom, its frame following
// (kqclient-chart-window-autoscrolling.png); released, it selects nothing
// (the end image again). From the top again (Home), the chart dragged
// below the page scrolls the page down in the same way, its outline
// following (kqclient-chart-window-drag-autoscrolling.png), and at the
// release it moves by the drag and the scroll
// (kqclient-chart-window-drag-autoscrolled.png); Ctrl+Z puts it back (the
// end image); the rectangle tool dragged below the page scrolls it too
// (kqclient-chart-window-draw-autoscrolling.png), the rectangle reaching
// from the press's place on the page to the mouse
// (kqclient-chart-window-draw-autoscrolled.png), and Ctrl+Z takes it away
// (the end image). Between the polygon tool's clicks the mouse below the
// page scrolls it as well, the sides placed so far following their points
// (kqclient-chart-window-polygon-autoscrolling.png); a click there and a
// second one on the same point end the polygon, its first points where
// they were clicked on the page
// (kqclient-chart-window-polygon-autoscrolled.png), and Ctrl+Z takes it
// away (the end image). The close box puts the area back into its form, its view
// where it was (kqclient-chart-column.png).
TEST_F(ChartOwnWindowTest, TheWindowsScrollBarsAndPageKeysMoveThePageOverTheDocument)
{
    const std::string window = fFolder + "/window.png";
    const std::string down = fFolder + "/down.png";
    const std::string right = fFolder + "/right.png";
    const std::string back = fFolder + "/back.png";
    const std::string pageUp = fFolder + "/page-up.png";
    const std::string endAgain = fFolder + "/end-again.png";
    const std::string end = fFolder + "/end.png";
    const std::string home = fFolder + "/home.png";
    const std::string autoscrolling = fFolder + "/autoscrolling.png";
    const std::string autoscrolled = fFolder + "/autoscrolled.png";
    const std::string form = fFolder + "/form.png";
    const std::string dragScrolling = fFolder + "/drag-scrolling.png";
    const std::string dragScrolled = fFolder + "/drag-scrolled.png";
    const std::string dragUndone = fFolder + "/drag-undone.png";
    const std::string drawScrolling = fFolder + "/draw-scrolling.png";
    const std::string drawScrolled = fFolder + "/draw-scrolled.png";
    const std::string drawUndone = fFolder + "/draw-undone.png";
    const std::string polygonScrolling = fFolder + "/polygon-scrolling.png";
    const std::string polygonScrolled = fFolder + "/polygon-scrolled.png";
    const std::string polygonUndone = fFolder + "/polygon-undone.png";
    const std::string kPageUpKey = "key 33 11\n";
    const std::string kPageDownKey = "key 34 12\n";
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartScripted(&client, &output, { kqtest::kShowDialogPlaces })) << output;
    ASSERT_TRUE(OpenChartForm(&client, 'u', &output, &from)) << output;
    SendInput(kqtest::kIdle + kqtest::PointerLine("click", kExpandBoxH, kExpandBoxV) + kqtest::kIdle + "screenshot "
        + window + "\n" + kqtest::PointerLine("click", kDownArrowH, kDownArrowV) + kqtest::kIdle
        + kqtest::PointerLine("click", kDownArrowH, kDownArrowV) + kqtest::kIdle + "screenshot " + down + "\n"
        + kqtest::PointerLine("press", kThumbH, kThumbV) + kqtest::PointerLine("move", kThumbH + kThumbDrag / 2, kThumbV)
        + kqtest::PointerLine("move", kThumbH + kThumbDrag, kThumbV) + kqtest::PointerLine("release", kThumbH + kThumbDrag, kThumbV)
        + kqtest::kIdle + "screenshot " + right + "\n" + kqtest::kHomeKey + kqtest::kIdle
        + kqtest::PointerLine("press", kThumbH + kThumbDrag, kThumbV) + kqtest::PointerLine("move", kThumbH, kThumbV)
        + kqtest::PointerLine("release", kThumbH, kThumbV) + kqtest::kIdle + "screenshot " + back + "\n" + kqtest::kEndKey
        + kqtest::kIdle + "screenshot " + end + "\n" + kPageUpKey + kqtest::kIdle + "screenshot " + pageUp + "\n"
        + kPageDownKey + kqtest::kIdle + "screenshot " + endAgain + "\n" + kqtest::kHomeKey + kqtest::kIdle + "screenshot " + home + "\n"
        + kqtest::PointerLine("press", kEmptyH, kEmptyV) + kqtest::PointerLine("move", kEmptyH + 50, kEmptyV + 50)
        + kqtest::PointerLine("move", kEmptyH + kBelowPageDH, kBelowPageV) + kqtest::kIdle + "screenshot " + autoscrolling
        + "\n" + kqtest::PointerLine("release", kEmptyH + kBelowPageDH, kBelowPageV) + kqtest::kIdle + "screenshot "
        + autoscrolled + "\n" + kqtest::kHomeKey + kqtest::kIdle
        + kqtest::PointerLine("press", kColumnH, kColumnV) + kqtest::PointerLine("move", kColumnH + 50, kColumnV + 50)
        + kqtest::PointerLine("move", kColumnH + kBelowPageDH, kBelowPageV) + kqtest::kIdle + "screenshot "
        + dragScrolling + "\n" + kqtest::PointerLine("release", kColumnH + kBelowPageDH, kBelowPageV) + kqtest::kIdle
        + "screenshot " + dragScrolled + "\n" + kqtest::ControlLetter('z') + kqtest::kIdle + "screenshot " + dragUndone
        + "\n" + kqtest::kHomeKey + kqtest::PointerLine("click", kRectangleToolH, kToolsV)
        + kqtest::PointerLine("press", kRectangleH, kRectangleV)
        + kqtest::PointerLine("move", kRectangleH + 50, kRectangleV + 50)
        + kqtest::PointerLine("move", kRectangleH + kBelowPageDH, kBelowPageV) + kqtest::kIdle + "screenshot "
        + drawScrolling + "\n" + kqtest::PointerLine("release", kRectangleH + kBelowPageDH, kBelowPageV)
        + kqtest::kIdle + "screenshot " + drawScrolled + "\n" + kqtest::ControlLetter('z') + kqtest::kIdle
        + "screenshot " + drawUndone + "\n" + kqtest::kHomeKey + kqtest::kIdle
        + kqtest::PointerLine("click", kPolygonToolH, kToolsV) + kqtest::PointerLine("click", kRectangleH, kRectangleV)
        + kqtest::PointerLine("click", kRectangleH + 100, kRectangleV + 30)
        + kqtest::PointerLine("move", kRectangleH + kBelowPageDH, kBelowPageV) + kqtest::kIdle + "screenshot "
        + polygonScrolling + "\n" + kqtest::PointerLine("click", kRectangleH + kBelowPageDH, kBelowPageV)
        + kqtest::PointerLine("click", kRectangleH + kBelowPageDH, kBelowPageV) + kqtest::kIdle + "screenshot "
        + polygonScrolled + "\n" + kqtest::ControlLetter('z') + kqtest::kIdle + "screenshot " + polygonUndone + "\n"
        + kqtest::kHomeKey + kqtest::kIdle
        + kqtest::PointerLine("click", kCloseBoxH, kCloseBoxV) + kqtest::kIdle + "screenshot " + form + "\n"
        + kqtest::kEscapeKey);
    // The area's window changed its document's view settings: the question
    // whether to keep them, answered without saving.
    ASSERT_TRUE(CloseWithoutSaving(&client, &output, &from)) << output;
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    ExpectGolden(window, "kqclient-chart-own-window");
    ExpectGolden(down, "kqclient-chart-window-scrolled-down");
    ExpectGolden(right, "kqclient-chart-window-scrolled-right");
    ExpectGolden(back, "kqclient-chart-own-window");
    ExpectGolden(end, "kqclient-chart-window-end");
    ExpectGolden(pageUp, "kqclient-chart-window-page-up");
    ExpectGolden(endAgain, "kqclient-chart-window-end");
    ExpectGolden(home, "kqclient-chart-own-window");
    ExpectGolden(autoscrolling, "kqclient-chart-window-autoscrolling");
    ExpectGolden(autoscrolled, "kqclient-chart-window-end");
    ExpectGolden(dragScrolling, "kqclient-chart-window-drag-autoscrolling");
    ExpectGolden(dragScrolled, "kqclient-chart-window-drag-autoscrolled");
    ExpectGolden(dragUndone, "kqclient-chart-window-end");
    ExpectGolden(drawScrolling, "kqclient-chart-window-draw-autoscrolling");
    ExpectGolden(drawScrolled, "kqclient-chart-window-draw-autoscrolled");
    ExpectGolden(drawUndone, "kqclient-chart-window-end");
    ExpectGolden(polygonScrolling, "kqclient-chart-window-polygon-autoscrolling");
    ExpectGolden(polygonScrolled, "kqclient-chart-window-polygon-autoscrolled");
    ExpectGolden(polygonUndone, "kqclient-chart-window-end");
    ExpectGolden(form, "kqclient-chart-column");
}

} // namespace chart_own_window_test
