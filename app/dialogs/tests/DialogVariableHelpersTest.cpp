// The font-size list and the number typed into a dialog variable.
#include "app/dialogs/DialogVariableHelpers.h"

#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogLayer.h"
#include "process/tests/ShellTestSupport.h"
#include "language/runtime/ValueCells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The record is made only after the value cell services are registered, and it is closed before
// the scheduler base tears down what it was built on. Each test gets its own record, so no
// variable carries over from one test to the next.
class DialogVariableHelpersTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        RegisterValueCellServices();
        fRecord = NewDialogVariables(true);
        ASSERT_NE(fRecord, nullptr);
    }
    void TearDown() override
    {
        CloseDialog(fRecord);
        SchedulerTest::TearDown();
    }
    DialogRecord* fRecord = nullptr;
};

TEST_F(DialogVariableHelpersTest, TheFontSizeListOffersTheSizesWithTheGivenOneCurrent)
{
    const std::vector<std::string> sizes = {"6", "8", "9", "10", "12", "14", "16", "18", "20", "22", "24", "36"};
    // The current element counts from 1: size 12 stands fifth, so 5, and 36 is last, so 12. Size
    // 11 is not offered and gives 0. As all the cases refill one variable, that 0 also shows that
    // the selection left by 36 is gone.
    const struct {
        int16_t size;
        int16_t current;
    } cases[] = {{12, 5}, {6, 1}, {36, 12}, {11, 0}};
    for (const auto& c : cases) {
        FillFontSizeList(fRecord, "vSize", c.size);
        EXPECT_EQ(DialogTextArray(fRecord, "vSize"), sizes) << c.size;
        EXPECT_EQ(DialogArraySelection(fRecord, "vSize"), c.current) << c.size;
    }
}

TEST_F(DialogVariableHelpersTest, TheNumberIsTheTextsDigits)
{
    // Digits are gathered across whatever stands between them: "1,024 pt" skips the comma and
    // gives 1024, and "a1b2c3" gives 123. A text without digits gives 0.
    const struct {
        const char* text;
        uint16_t number;
    } cases[] = {{"1,024 pt", 1024}, {"", 0}, {"pt", 0}, {"12", 12}, {"a1b2c3", 123}};
    for (const auto& c : cases) {
        SetDialogText(fRecord, "vNumber", c.text);
        EXPECT_EQ(GetDialogNumberFromText(fRecord, "vNumber"), c.number) << c.text;
    }
}

TEST_F(DialogVariableHelpersTest, ATextIsFoundInAnArrayAndStoredInItsCurrentElement)
{
    FillDialogArray(fRecord, "vNames", {"Ann", "Bob", "Cy"});
    // Only the first pair spells out its type; the braced ones after it take that type over.
    for (const auto& [text, found] : {std::pair{"Bob", 2}, {"Cy", 3}, {"Dan", 0}, {"", 0}})
        EXPECT_EQ(IndexOfTextInArrayVar(fRecord, "vNames", text), found) << text;
    // A variable that was never set answers like a text that is not found.
    EXPECT_EQ(IndexOfTextInArrayVar(fRecord, "vNothing", "Ann"), 0);

    EXPECT_FALSE(StoreTextInVariable(fRecord, "vNames", "Zed")) << "no current element";
    // Element 2 is "Bob", so the store replaces that one and leaves its neighbours and the
    // selection as they were.
    SetDialogArraySelection(fRecord, "vNames", 2);
    ASSERT_TRUE(StoreTextInVariable(fRecord, "vNames", "Zed"));
    EXPECT_EQ(DialogTextArray(fRecord, "vNames"), (std::vector<std::string>{"Ann", "Zed", "Cy"}));
    EXPECT_EQ(DialogArraySelection(fRecord, "vNames"), 2);
}

} // namespace
