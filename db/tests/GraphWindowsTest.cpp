/*
 * Tests graph making against a recording host in place of the real chart module, windows and
 * wizard. Chart commands go through StandInHost into RecordChartCall, and window calls are noted
 * by the host itself; both write into the one ChartStandIn that the fixture owns. A test sets the
 * answers first (graph result, wizard result, visibility, window size), makes a request and then
 * reads back what was recorded. Assigning a fresh ChartStandIn between cases clears the record
 * without installing the host again, because the host points at the fixture's member, whose
 * address stays the same.
 */
#include "db/GraphWindows.h"

#include "db/DatabaseHostDelegate.h"
#include "db/FormObjectServices.h"

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One chart-module call as the stand-in chart module saw it: the command,
// the area and the numbers that followed it.
struct ChartCall {
    int16_t command;
    // The value parameters[0] points to, or null when the call had no parameters.
    void* area;
    std::vector<int32_t> numbers;
    // Memberwise equality, with areas compared by address, lets a test compare a whole list of
    // calls at once.
    bool operator==(const ChartCall&) const = default;
};

// GoogleTest picks this up to print a call when a comparison fails.
std::ostream& operator<<(std::ostream& out, const ChartCall& call)
{
    out << "command " << call.command << " (";
    for (int32_t n : call.numbers)
        out << n << " ";
    return out << ")";
}

// The chart module, the external windows and the wizard, recording.
struct ChartStandIn {
    std::vector<ChartCall> calls;
    // Copies made during the call, so they can be checked after the caller's own arrays are gone.
    std::vector<std::vector<int32_t>> variantArrays;
    std::vector<int16_t> yFieldsSeen;
    int32_t graphResult = 7;             // what commands 26 and 27 answer
    int32_t wizardResult = 0;            // what the wizard leaves in the result word
    // The caller's result word, saved by kChartWizard and written later by RunWizard; it has to
    // stay alive until then.
    int32_t* wizardResultWord = nullptr;
    // Starts again at 1 with a fresh record, so the first window of a case is window 1.
    int32_t nextWindow = 1;
    std::vector<Rect> opened;
    std::vector<int32_t> closed;
    std::vector<std::pair<int32_t, int16_t>> moved;
    int wizardRuns = 0;
    bool tableVisible = true;
    bool hasWindowSize = false;
    // Its address alone matters: it serves as the chart area of a window.
    int areaToken = 0;
};

// Each slot of parameters points to an argument, and the arguments have different types by
// command, so each layout is read with its own casts.
void RecordChartCall(int16_t command, void** parameters, int16_t count, int32_t* result, ChartStandIn* chart)
{
    ChartCall call{ command, count > 0 ? *static_cast<void**>(parameters[0]) : nullptr, {} };
    switch (command) {
    case kChartGraphTable:
        for (int16_t i = 1; i < 6; ++i)
            call.numbers.push_back(*static_cast<int32_t*>(parameters[i]));
        // This slot points to a pointer to the vector, hence two dereferences, whereas the variant
        // array below needs one.
        chart->yFieldsSeen = **static_cast<const std::vector<int16_t>**>(parameters[6]);
        *result = chart->graphResult;
        break;
    case kChartGraphValues:
        for (int16_t i = 1; i < 3; ++i)
            call.numbers.push_back(*static_cast<int32_t*>(parameters[i]));
        *result = chart->graphResult;
        break;
    case kChartVariant:
        call.numbers.push_back(*static_cast<int32_t*>(parameters[1]));
        chart->variantArrays.push_back(*static_cast<std::vector<int32_t>*>(parameters[2]));
        break;
    case kChartPieOptions:
        for (int16_t i = 1; i < 5; ++i)
            call.numbers.push_back(*static_cast<int32_t*>(parameters[i]));
        // The last pie option is a bool; reading it as 32 bits like the others would run past it.
        call.numbers.push_back(*static_cast<bool*>(parameters[5]) ? 1 : 0);
        break;
    case kChartWizard:
        // Notes what the result word held on entry and leaves it unchanged; the wizard's outcome
        // arrives through it later, in RunWizard.
        call.numbers.push_back(*result);
        chart->wizardResultWord = result;
        break;
    default:
        // Other commands are taken to pass 32-bit numbers after the area. A command with a
        // narrower or different argument needs a case of its own.
        for (int16_t i = 1; i < count; ++i)
            call.numbers.push_back(*static_cast<int32_t*>(parameters[i]));
        break;
    }
    chart->calls.push_back(call);
}

// Overrides the calls whose traffic or answers the tests look at and leaves the rest to
// NullDatabaseHostDelegate. It does not own the record.
class StandInHost final : public NullDatabaseHostDelegate {
public:
    explicit StandInHost(ChartStandIn* chart) : fChart(chart) {}
    void CallChart(int16_t command, void** parameters, int16_t count, int32_t* result) override
    {
        RecordChartCall(command, parameters, count, result, fChart);
    }
    int32_t OpenExternalWindow(const Rect& frame) override
    {
        fChart->opened.push_back(frame);
        return fChart->nextWindow++;
    }
    // The same area for whatever window is asked about, so a test can tell that a chart command
    // used the area found here.
    void* FindExternalWindowIndex(int32_t) override { return &fChart->areaToken; }
    void CloseExternalWindow(int32_t window) override { fChart->closed.push_back(window); }
    // The vertical distance is dropped; moved holds the window and its horizontal shift.
    void MoveExternalWindow(int32_t window, int16_t dh, int16_t) override { fChart->moved.emplace_back(window, dh); }
    void ScreenBounds(Rect* bounds) override { *bounds = Rect{ 0, 0, 600, 800 }; }
    // The size is filled in either way; the returned flag tells the caller whether to use it.
    bool TableWindowSize(int16_t* width, int16_t* height) override
    {
        *width = 300;
        *height = 200;
        return fChart->hasWindowSize;
    }
    int16_t WindowStagger() override { return 2; }
    bool IsTableVisible(int16_t) override { return fChart->tableVisible; }
    // Stores the outcome in the word saved by kChartWizard and returns true even when that outcome
    // is nonzero. Without a preceding wizard command there is no word to write.
    bool RunWizard(int32_t, void*) override
    {
        ++fChart->wizardRuns;
        if (fChart->wizardResultWord != nullptr)
            *fChart->wizardResultWord = fChart->wizardResult;
        return true;
    }

private:
    ChartStandIn* fChart;
};

class GraphWindowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetDatabaseHostDelegate(fHost);
        // The menu bar height enters the expected window frames, so it is fixed here.
        TbSetMenuBarHeight(20);
    }
    // The host is a member of the fixture and must not stay installed once the fixture is
    // destroyed.
    void TearDown() override { ResetDatabaseHostDelegate(); }

    std::vector<int16_t> Commands() const
    {
        std::vector<int16_t> commands;
        for (const ChartCall& call : fChart.calls)
            commands.push_back(call.command);
        return commands;
    }

    ChartStandIn fChart;
    StandInHost fHost{&fChart};
};

TEST(GraphTypeMappingTest, LanguageTypesBecomeChartTypesAndVariants)
{
    struct Case {
        int16_t language, chartType, variant;
    };
    // Types 1, 2 and 3 share chart type 2 and differ in the variant (0, 2, 1); 4 to 8 get a chart
    // type with variant 0. Numbers outside 1 to 8 pass through unchanged, as 100 does.
    const Case cases[] = {
        { 1, 2, 0 }, { 2, 2, 2 }, { 3, 2, 1 }, { 4, 4, 0 }, { 5, 1, 0 }, { 6, 5, 0 }, { 7, 6, 0 }, { 8, 3, 0 },
        { 0, 0, 0 }, { 9, 9, 0 }, { 100, 100, 0 }, { -1, -1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // A value no case expects, so an output that is not written fails the test.
        int16_t chartType = -99;
        int16_t variant = -99;
        MapGraphType(c.language, &chartType, &variant);
        EXPECT_EQ(chartType, c.chartType);
        EXPECT_EQ(variant, c.variant);
    }
}

TEST_F(GraphWindowsTest, NewChartAreaGetsItsDefaultsInOrder)
{
    int area = 0;
    InitChartArea(&area);
    // The full list is compared, so a missing, extra or swapped call fails, as does a different
    // area.
    const std::vector<ChartCall> expected = {
        { kChartInitArea, &area, {} },
        { kChartSetLegend, &area, { 0, 1 } },
        { kChartSetOption, &area, { 1, 0 } },
        { kChartSetOption, &area, { 2, 0 } },
        { kChartSetOption, &area, { 3, 0 } },
        { kChartSetOption, &area, { 6, 0 } },
        { kChartSetOption, &area, { 9, 0 } },
        { kChartRefresh, &area, { -1, -1, -1, 0 } },
    };
    EXPECT_EQ(fChart.calls, expected);
}

TEST_F(GraphWindowsTest, DirectGraphsSendTheVariantAndPieOptions)
{
    struct Case {
        int16_t type;
        std::vector<int16_t> commands;
        int32_t chartType;
        std::vector<int32_t> variantArray;
    };
    // The second number of the variant array is the mapped variant: type 3 gives 1, type 2 gives
    // 2. Type 1 maps to variant 0 and sends no variant command, and type 7 is the one that brings
    // pie options.
    const Case cases[] = {
        { 1, { kChartGraphTable }, 2, {} },
        { 3, { kChartGraphTable, kChartVariant }, 2, { 0, 1, 100, 50 } },
        { 2, { kChartGraphTable, kChartVariant }, 2, { 0, 2, 100, 50 } },
        { 7, { kChartGraphTable, kChartPieOptions }, 6, {} },
        { 8, { kChartGraphTable }, 3, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Clears the calls and windows of the previous case, so index 0 and the counts below refer
        // to this request.
        fChart = ChartStandIn{};
        GraphRequest request;
        request.table = 3;
        request.graphType = c.type;
        request.xField = 2;
        request.yFields = { 4, 5 };
        GraphTable(request);
        EXPECT_EQ(Commands(), c.commands);
        ASSERT_FALSE(fChart.calls.empty());
        EXPECT_EQ(fChart.calls[0].area, &fChart.areaToken);
        EXPECT_EQ(fChart.calls[0].numbers, (std::vector<int32_t>{ c.chartType, 2, 1, 3, 2 }));
        EXPECT_EQ(fChart.yFieldsSeen, (std::vector<int16_t>{ 4, 5 }));
        if (!c.variantArray.empty()) {
            ASSERT_EQ(fChart.variantArrays.size(), 1u);
            EXPECT_EQ(fChart.variantArrays[0], c.variantArray);
            // 7 is the default graphResult, the answer the graph command gave.
            EXPECT_EQ(fChart.calls[1].numbers, std::vector<int32_t>{ 7 }) << "the graph made is named";
        }
        if (c.type == 7) {
            EXPECT_EQ(fChart.calls[1].numbers, (std::vector<int32_t>{ 7, 1, 2, 0, 0 }));
        }
        ASSERT_EQ(fChart.opened.size(), 1u);
        EXPECT_GE(fChart.opened[0].left, 0) << "a direct graph opens in view";
    }
}

TEST_F(GraphWindowsTest, FailedGraphOrHiddenTableEndSilently)
{
    fChart.graphResult = 0;
    GraphRequest request;
    request.table = 1;
    request.graphType = 7;
    request.xField = 1;
    request.yFields = { 2 };
    GraphTable(request);
    EXPECT_EQ(Commands(), std::vector<int16_t>{ kChartGraphTable }) << "no options after a failed graph";

    // Also puts graphResult back to 7, so what stops the next request is the hidden table and not
    // a failed graph.
    fChart = ChartStandIn{};
    fChart.tableVisible = false;
    GraphTable(request);
    EXPECT_TRUE(fChart.calls.empty());
    EXPECT_TRUE(fChart.opened.empty());
    request.skipVisibilityCheck = true;
    GraphTable(request);
    EXPECT_EQ(fChart.opened.size(), 1u);

    // With the recording host gone there is nothing to compare; the check is that these calls
    // return, even with null arguments.
    ResetDatabaseHostDelegate();
    GraphTable(request);
    GraphValues(nullptr, nullptr, nullptr, kGraphValuesDefault);
    InitChartArea(nullptr);
}

TEST_F(GraphWindowsTest, WizardOpensHiddenAndShowsOnlyWhenItEndsWithZero)
{
    for (int32_t wizardResult : { 0, 1 }) {
        SCOPED_TRACE(wizardResult);
        fChart = ChartStandIn{};
        fChart.wizardResult = wizardResult;
        // The count carries over from earlier graphs, so it is compared with its value before. It
        // rises by one in both passes, including the one that closes its window.
        const int32_t windowsBefore = GraphWindowCount();
        GraphRequest request;
        request.table = 2;
        request.graphType = 3;
        request.xField = 1;       // no y fields: the wizard
        GraphTable(request);
        EXPECT_EQ(GraphWindowCount(), windowsBefore + 1);
        ASSERT_EQ(fChart.opened.size(), 1u);
        EXPECT_LT(fChart.opened[0].right, 0) << "opened off screen to the left";
        ASSERT_FALSE(fChart.calls.empty());
        EXPECT_EQ(fChart.calls[0].command, kChartWizard);
        EXPECT_EQ(fChart.calls[0].numbers, std::vector<int32_t>{ kChartWizardPending });
        EXPECT_EQ(fChart.wizardRuns, 1);
        if (wizardResult == 0) {
            EXPECT_TRUE(fChart.closed.empty());
            // The window opened off screen is shown by shifting it right by the hidden offset; no
            // second window is opened.
            EXPECT_EQ(fChart.moved, (std::vector<std::pair<int32_t, int16_t>>{ { 1, kHiddenWindowOffset } }));
            EXPECT_EQ(Commands(), (std::vector<int16_t>{ kChartWizard, kChartRefresh }));
        } else {
            EXPECT_EQ(fChart.closed, std::vector<int32_t>{ 1 });
            EXPECT_TRUE(fChart.moved.empty());
            EXPECT_EQ(Commands(), std::vector<int16_t>{ kChartWizard });
        }
    }
}

TEST_F(GraphWindowsTest, ValueGraphsMapKindOneAndPassKindHundred)
{
    int first = 0;
    GraphValues(&first, nullptr, nullptr, kGraphValuesDefault);
    ASSERT_GE(fChart.calls.size(), 2u);
    EXPECT_EQ(fChart.calls[0].command, kChartGraphValues);
    // The default kind reaches the chart module as chart type 2, while the quick report kind below
    // arrives as 100, unmapped.
    EXPECT_EQ(fChart.calls[0].numbers, (std::vector<int32_t>{ 2, 2 }));
    EXPECT_EQ(Commands(), (std::vector<int16_t>{ kChartGraphValues, kChartRefresh }));

    fChart = ChartStandIn{};
    GraphValues(&first, nullptr, nullptr, kGraphValuesQuickReport);
    EXPECT_EQ(fChart.calls[0].numbers, (std::vector<int32_t>{ 100, 2 }));
    EXPECT_EQ(Commands(), (std::vector<int16_t>{ kChartGraphValues, kChartRefresh }));

    fChart = ChartStandIn{};
    // A result of 0 means no graph was made, so the refresh is left out.
    fChart.graphResult = 0;
    GraphValues(&first, nullptr, nullptr, kGraphValuesDefault);
    EXPECT_EQ(Commands(), std::vector<int16_t>{ kChartGraphValues });
}

TEST_F(GraphWindowsTest, WindowFrameIsStaggeredOrFillsTheScreenAndStaysInside)
{
    const int16_t bars = int16_t(kTbTitleBarHeight + 20);
    fChart.hasWindowSize = true;
    Rect frame = GraphWindowFrame();
    EXPECT_EQ(frame.left, 30);
    // Below the title bar and the menu bar of 20; the final 2 equals the stagger the host returns.
    EXPECT_EQ(frame.top, bars + 36 + 2);
    EXPECT_EQ(frame.right - frame.left, 300);
    EXPECT_EQ(frame.bottom - frame.top, 200);

    fChart.hasWindowSize = false;
    frame = GraphWindowFrame();
    // Without a stored size the frame spans the 800 wide screen less 10 on either side, from 10 to
    // 790.
    EXPECT_EQ(frame.left, 10);
    EXPECT_EQ(frame.right, 790);
    EXPECT_LE(frame.bottom, 600) << "moved back inside the screen";
    // The frame is 580 high, so a bottom of at most 600 puts its top at 20 or above.
    EXPECT_EQ(frame.bottom - frame.top, 600 - 20);
}

} // namespace
