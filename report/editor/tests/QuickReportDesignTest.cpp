// A quick report area on a form being designed, through the package's
// design event entry: the placeholder's label tells the area's binding to
// the field its name and "_" name (a BLOB field binds; another type, no
// field, an interprocess area or a form of no table do not); each design
// event gets its answer; the properties show the program's message and
// give no result; a data block is released only when it is the area's.
// Two placeholders drawn by event 26 (a bound area and one whose field is
// of the wrong type) match the golden image quick-report-design.png.
#include "report/editor/QuickReportDesign.h"

#include "language/commands/CommandDialogs.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/Tokenizer.h"

#include "framework/ui/VWinLookHandler.h"

#include "framework/core/VSystem.h"
#include "framework/files/VMacResFile.h"
#include "framework/util/LookTable.h"
#include "framework/graphics/AppResourceFile.h"
#include "framework/graphics/VIcon.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Table 1 "Orders" of the form: its fields' names and types (30 BLOB, 2
// text, 3 picture).
struct Field {
    const char* name;
    int16_t type;
};
const Field kFields[] = {{"Customer", 0}, {"qr_", 30}, {"notes_", 2}, {"photo_", 3}};

class DesignStructure final : public NullCodeStructureDelegate, public NullTokenizerDelegate {
public:
    DesignStructure() : fTable(TbNewHandle(4)) {}
    ~DesignStructure() override { TbDisposeHandle(fTable); }
    int16_t TableCount() override { return 1; }
    Handle TableDefinition(int16_t table) override { return table == 1 ? fTable : nullptr; }
    int16_t FieldCount(Handle) override { return int16_t(std::size(kFields)); }
    int16_t FieldType(Handle, int16_t field) override { return kFields[field - 1].type; }
    bool FieldName(Handle, int16_t field, bool, unsigned char* name) override
    {
        const size_t n = std::strlen(kFields[field - 1].name);
        name[0] = uint8_t(n);
        std::memcpy(name + 1, kFields[field - 1].name, n);
        return true;
    }

private:
    Handle fTable;
};

// The alerts the properties show (no one is there to close them).
class SeenAlerts final : public NullCommandDialogs {
public:
    void ShowAlert(const std::string& message, const std::string&) override { messages.push_back(message); }
    std::vector<std::string> messages;
};

class QuickReportDesignTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        fSaved = TbCurResFile();
        fProgram = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_NE(fProgram, -1) << KQ_PROGRAM_RESOURCE_FILE;
        fFile = std::make_unique<VMacResFile>(fProgram);
        SetAppResourceFile(fFile.get());
        SetCodeStructureDelegate(fStructure);
        SetTokenizerDelegate(fStructure);
        SetCommandDialogs(fAlerts);
        // The program's start-up puts the Windows look in the look table
        // and the painter's icon builders in place.
        SetLookObject(6, new VWinLookHandler);
        InstallPainterIconHooks();
    }
    void TearDown() override
    {
        ResetIconBitmaps();
        SetLookObject(6, nullptr);
        ResetCommandDialogs();
        ResetTokenizerDelegate();
        ResetCodeStructureDelegate();
        SetAppResourceFile(nullptr);
        fFile.reset();
        if (fProgram != -1)
            TbCloseResFile(fProgram);
        TbUseResFile(fSaved);
        if (fSystem != nullptr)
            gSystem = nullptr;
    }

    static QuickReportDesignRecord Record(int16_t code, const char* name, int16_t table, int16_t left = 0,
        int16_t top = 0)
    {
        QuickReportDesignRecord record;
        record.code = code;
        record.name[0] = uint8_t(std::strlen(name));
        std::memcpy(record.name + 1, name, record.name[0]);
        record.table = table;
        record.left = left;
        record.top = top;
        record.right = int16_t(left + 180);
        record.bottom = int16_t(top + 40);
        return record;
    }

    // The record's words by value (they are not aligned).
    static int32_t Answer(const QuickReportDesignRecord& record) { return record.answer; }
    static int16_t ResultFlag(const QuickReportDesignRecord& record) { return record.resultFlag; }

    DesignStructure fStructure;
    SeenAlerts fAlerts;
    std::unique_ptr<VSystem> fSystem;
    std::unique_ptr<VMacResFile> fFile;
    int16_t fSaved = 0;
    int16_t fProgram = -1;
};

TEST_F(QuickReportDesignTest, TheLabelTellsTheAreasBindingToItsField)
{
    struct Case {
        const char* name;
        int16_t table;
        int16_t interprocess;
        int16_t state;
        const char* label;
    };
    const Case cases[] = {
        {"qr", 1, 0, 1, "qr: saved in qr_"},
        {"notes", 1, 0, 4, "notes: notes_ is no BLOB field"},
        {"photo", 1, 0, 4, "photo: photo_ is no BLOB field"},
        {"sales", 1, 0, 7, "sales: no BLOB field sales_"},
        // The interprocess prefix shows again, and never binds.
        {"<>qr", 1, 1, 7, "<>qr: no BLOB field qr_"},
        // A form of no table binds nothing.
        {"qr", 0, 0, 7, "qr: no BLOB field qr_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on table " + std::to_string(c.table));
        QuickReportDesignRecord record = Record(kDesignEventDraw, c.name, c.table);
        record.interprocess = c.interprocess;
        CQR_BuilderDP plugIn(record);
        EXPECT_EQ(plugIn.IconId(), kQuickReportDesignIcon);
        const int16_t state = plugIn.AttachDocMgr().State();
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(plugIn.GetDesignLabel(state), c.label);
    }
    // A manager that takes no field has no state to tell: the name alone.
    QuickReportDesignRecord record = Record(kDesignEventDraw, "qr", 1);
    VKQ_DesignPlugIn plain(kQuickReportDesignIcon, record);
    EXPECT_EQ(plain.AttachDocMgr().State(), 0);
    EXPECT_EQ(plain.GetDesignLabel(0), "qr");
}

TEST_F(QuickReportDesignTest, EachDesignEventGetsItsAnswer)
{
    // Drawn (102), asked whether it has documents (603); neither leaves a
    // properties flag.
    for (const auto& [code, answer] : {std::pair<int16_t, int32_t>{kDesignEventDraw, kDesignAnswerDrawn},
             {kDesignEventQuery, kDesignEventQuery}, {kDesignEventPlaced, 0}, {kDesignEventClose, 0}, {1, 0}}) {
        SCOPED_TRACE(code);
        QuickReportDesignRecord record = Record(code, "qr", 1);
        QuickReportPackageDesignEvent(record);
        EXPECT_EQ(Answer(record), answer);
        EXPECT_EQ(ResultFlag(record), 0);
    }
    // The events the package's own areas see (not routed to a design
    // plug-in by the package): drawn into a rectangle (102), asked again
    // (no answer), the second properties event.
    for (const auto& [code, answer] : {std::pair<int16_t, int32_t>{kDesignEventDrawInRect, kDesignAnswerDrawn},
             {kDesignEventQueryToo, 0}, {kDesignEventPropertiesToo, 0}}) {
        SCOPED_TRACE(code);
        QuickReportDesignRecord record = Record(code, "qr", 1, 30, 40);
        CQR_BuilderDP plugIn(Record(kDesignEventDraw, "qr", 1));
        plugIn.HandleDesignEvent(record);
        EXPECT_EQ(Answer(record), answer);
        EXPECT_EQ(ResultFlag(record), 0);
    }
    fAlerts.messages.clear();

    // The properties: the program's message, no result.
    QuickReportDesignRecord properties = Record(kDesignEventProperties, "qr", 1);
    properties.resultFlag = 7;
    QuickReportPackageDesignEvent(properties);
    ASSERT_EQ(fAlerts.messages.size(), 1u);
    EXPECT_EQ(fAlerts.messages[0], "A quick report area has no properties to set here.");
    EXPECT_EQ(ResultFlag(properties), 0);
    EXPECT_TRUE(properties.data == nullptr);
    EXPECT_TRUE(properties.dataSize == 0);

    // A data block is released when it starts with the area's signature
    // (0 for the quick report), kept when it is another package's.
    for (const auto& [first, released] : {std::pair<int32_t, bool>{0, true}, {0x4B515245, false}}) {
        SCOPED_TRACE(first);
        QuickReportDesignRecord release = Record(kDesignEventRelease, "qr", 1);
        Ptr block = TbNewPtrClear(8);
        std::memcpy(block, &first, sizeof first);
        release.data = block;
        release.dataSize = 8;
        QuickReportPackageDesignEvent(release);
        EXPECT_EQ(release.data == nullptr, released);
        if (release.data != nullptr)
            TbDisposePtr(static_cast<Ptr>(release.data));
    }
}

TEST_F(QuickReportDesignTest, PlaceholdersDrawTheFrameIconAndLabel)
{
    constexpr int32_t kWidth = 200;
    constexpr int32_t kHeight = 110;
    VOffscreenPainter painter(kWidth, kHeight, 32);
    ASSERT_TRUE(painter.HasBitmap());
    painter.SetFillColor(0xFFFFFF);
    painter.FillRectXYWH(0, 0, kWidth, kHeight);
    for (const auto& [name, top] : {std::pair<const char*, int16_t>{"qr", 10}, {"notes", 60}}) {
        QuickReportDesignRecord record = Record(kDesignEventDraw, name, 1, 10, top);
        record.painter = &painter;
        QuickReportPackageDesignEvent(record);
        EXPECT_EQ(Answer(record), kDesignAnswerDrawn);
    }
    const std::string mismatch = CompareWithGolden(painter.GetBitmap(),
        std::string(KQ_TEST_DATA_DIR) + "/quick-report-design.png", KQ_TEST_OUTPUT_DIR, "quick-report-design",
        kDrawingTolerance);
    EXPECT_EQ(mismatch, "");
}

} // namespace
