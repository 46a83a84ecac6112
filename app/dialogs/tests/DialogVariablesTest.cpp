// A dialog's values by name: numbers, reals, dates, times, texts through
// handles and pictures, each read back as the kinds say; names compared as
// the layer compares them.
#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogVariables.h"

#include "process/tests/ShellTestSupport.h"

#include "language/runtime/HierList.h"
#include "language/runtime/ValueCells.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace dialog_variables_test {

// The fixture's record serves the tests that need a single set of variables; it is closed while
// the scheduler base is still up.
class DialogVariablesTest : public SchedulerTest {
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

TEST_F(DialogVariablesTest, NumbersFollowTheKindTheVariableHolds)
{
    struct Case {
        const char* what;
        std::function<void(DialogRecord*)> set;
        int32_t number;
        double real;
    };
    // A real read as a number drops its fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. A
    // text reads as 0 even when it is "7", since nothing is parsed here. On an array the number is
    // the selected element, counted from 1: setting 2.7 selects element 2, and the real read back
    // is then 2, not 2.7.
    const Case cases[] = {
        {"a long integer", [](DialogRecord* r) { SetDialogNumber(r, "v", 12); }, 12, 12},
        {"a real", [](DialogRecord* r) { SetDialogReal(r, "v", 2.9); }, 2, 2.9},
        {"a negative real", [](DialogRecord* r) { SetDialogReal(r, "v", -2.9); }, -2, -2.9},
        {"a text", [](DialogRecord* r) { SetDialogText(r, "v", "7"); }, 0, 0},
        {"nothing", [](DialogRecord*) {}, 0, 0},
        {"a text array's selection",
            [](DialogRecord* r) {
                FillDialogArray(r, "v", {"a", "b", "c"});
                SetDialogNumber(r, "v", 3);
            },
            3, 3},
        {"a real on an array moves the selection",
            [](DialogRecord* r) {
                FillDialogArray(r, "v", {"a", "b", "c"});
                SetDialogReal(r, "v", 2.7);
            },
            2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record for each case, so that the kind "v" holds comes from this case's setter
        // alone and "nothing" really finds no variable.
        DialogRecord* record = NewDialogVariables(true);
        ASSERT_NE(record, nullptr);
        c.set(record);
        EXPECT_EQ(GetDialogNumber(record, "v"), c.number);
        EXPECT_DOUBLE_EQ(GetDialogReal(record, "v"), c.real);
        CloseDialog(record);
    }
    // A number set on an array keeps the array.
    FillDialogArray(fRecord, "list", {"a", "b", "c"});
    SetDialogNumber(fRecord, "list", 2);
    EXPECT_EQ(DialogTextArray(fRecord, "list").size(), 3u);
    EXPECT_EQ(DialogArraySelection(fRecord, "list"), 2);
}

TEST_F(DialogVariablesTest, DatesTimesTextsAndPicturesGoInAndComeBack)
{
    const int16_t date[3] = {16, 12, 2026};
    SetDialogDate(fRecord, "vDate", date);
    // Starts as ones so that a read which wrote nothing would show up in the comparison.
    int16_t back[3] = {1, 1, 1};
    GetDialogDate(fRecord, "vDate", back);
    EXPECT_EQ(std::memcmp(back, date, sizeof date), 0);
    // The buffer still holds the date from the read before, so zeros here prove that a missing
    // variable overwrites it.
    GetDialogDate(fRecord, "vNone", back);
    EXPECT_EQ(back[0] | back[1] | back[2], 0) << "anything but a date reads as zeros";

    SetDialogLong11(fRecord, "vTime", 3600);
    EXPECT_EQ(GetDialogLong11(fRecord, "vTime"), 3600);
    SetDialogNumber(fRecord, "vLong", 5);
    EXPECT_EQ(GetDialogLong11(fRecord, "vLong"), 0) << "only the time kind reads";

    // 300 characters are more than a short text can carry, which makes the handle route and the
    // short route give different answers for the same variable.
    const std::string long300(300, 'q');
    Handle text = TbNewHandle(int32_t(long300.size()));
    std::memcpy(*text, long300.data(), long300.size());
    SetDialogTextHandle(fRecord, "vText", text);   // the variable owns it now
    // The handle that comes back is a copy the caller must dispose of; the variable still has its
    // text afterwards, as the short read below shows. The text has no terminator, so its length is
    // taken from the handle's size.
    Handle copy = GetDialogTextHandle(fRecord, "vText");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(*copy, size_t(TbGetHandleSize(copy))), long300);
    TbDisposeHandle(copy);
    EXPECT_EQ(GetDialogText(fRecord, "vText"), long300.substr(0, 255)) << "a short text is cut to 255";
    // Setting no handle empties the variable.
    SetDialogTextHandle(fRecord, "vText", nullptr);
    EXPECT_EQ(GetDialogTextHandle(fRecord, "vText"), nullptr) << "an empty text gives no handle";
    FillDialogArray(fRecord, "aList", {"one", "two"});
    SetDialogNumber(fRecord, "aList", 2);
    copy = GetDialogTextHandle(fRecord, "aList");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(*copy, size_t(TbGetHandleSize(copy))), "two") << "an array gives its selected element";
    TbDisposeHandle(copy);

    // The bytes are left unfilled because only the cell's kind and its data size, 20, are looked
    // at.
    Handle picture = TbNewHandle(20);
    SetDialogHandleValue(fRecord, "vPicture", picture);
    ValueCell cell;
    ASSERT_TRUE(GetDialogVariable(fRecord, "vPicture", &cell));
    EXPECT_EQ(CellType(&cell), kCellPicture);
    EXPECT_EQ(CellLong(&cell, kCellDataSizeOffset), 20);
}

TEST_F(DialogVariablesTest, AnArrayIsSortedAndTakesLongTextsByName)
{
    FillDialogArray(fRecord, "aNames", {"pear", "apple", "fig"});
    // The last argument gives the direction: 1 sorts upwards, -1 downwards.
    EXPECT_TRUE(SortDialogArray(fRecord, "aNames", 1));
    EXPECT_EQ(DialogTextArray(fRecord, "aNames"), (std::vector<std::string>{"apple", "fig", "pear"}));
    EXPECT_TRUE(SortDialogArray(fRecord, "aNames", -1));
    EXPECT_EQ(DialogTextArray(fRecord, "aNames"), (std::vector<std::string>{"pear", "fig", "apple"}));
    SetDialogText(fRecord, "vText", "x");
    EXPECT_FALSE(SortDialogArray(fRecord, "vText", 1)) << "no array";
    const std::string text(300, 'm');
    Handle handle = TbNewHandle(int32_t(text.size()));
    std::memcpy(*handle, text.data(), text.size());
    // Index -1 appends: the array has three elements, so the text becomes element 4. Read back as
    // an element it keeps all 300 characters, unlike the short read of a text variable, which
    // stops at 255.
    SetDialogArrayElementTextHandle(fRecord, "aNames", -1, handle);
    TbDisposeHandle(handle);   // the element holds its own copy
    EXPECT_EQ(GetDialogArrayElementText(fRecord, "aNames", 4), text);
}

// A language list held in a variable: its selection read, counted and
// listed as single or multiple selection lists answer, its item edited in
// place.
TEST_F(DialogVariablesTest, AListsSelectionIsReadAndItsItemEditedByName)
{
    hier::HListRecord* list = hier::HListNewLanguageList(80);
    ASSERT_NE(list, nullptr);
    const char* const texts[] = {"apple", "fig", "pear"};
    // Goes up with each item, so the kind read back later tells which item was found: 2 belongs to
    // "fig".
    int16_t kind = 1;
    for (const char* text : texts) {
        // A Pascal string: the length byte first, then the characters without a terminator. 32
        // bytes leave room for 31 characters, so a longer text added to the list above needs a
        // larger buffer.
        unsigned char pascal[32];
        pascal[0] = uint8_t(std::strlen(text));
        std::memcpy(pascal + 1, text, pascal[0]);
        ASSERT_NE(hier::HListAppendItem(list, pascal, kind++, 0, 0, 0, 0, 0, &list->firstItem, &list->lastItem),
            nullptr);
    }
    // The variable holds only the list's reference number; the calls by name below reach the list
    // through it.
    SetDialogNumber(fRecord, "tList", list->reference);
    DialogListItem item;
    // Starts at -1 so that the 0 expected below must have been written by the call, even though it
    // returns false.
    int32_t count = -1;
    EXPECT_FALSE(GetDialogListSelection(fRecord, "tList", &item)) << "nothing selected";
    EXPECT_FALSE(CountDialogListSelection(fRecord, "tList", &count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(SetDialogListSelection(fRecord, "tList", 4)) << "no fourth row";
    ASSERT_TRUE(SetDialogListSelection(fRecord, "tList", 2));
    ASSERT_TRUE(GetDialogListSelection(fRecord, "tList", &item));
    EXPECT_EQ(item.text, "fig");
    EXPECT_EQ(item.kind, 2);
    // False does not mean that nothing is selected: the count is 1 here. Read the count, not the
    // result, to learn how many rows are selected.
    EXPECT_FALSE(CountDialogListSelection(fRecord, "tList", &count));
    EXPECT_EQ(count, 1);
    std::vector<DialogListItem> items;
    EXPECT_EQ(GetDialogListSelections(fRecord, "tList", &items), 0) << "a single selection list";
    // With several selections allowed, the marks on the items decide. Rows 1 and 3 are marked by
    // hand, so the count is 2 and the items are "apple" and "pear"; "fig", selected before as the
    // single row, is not among them.
    list->multiSelectionAllowed = 1;
    hier::HListGetItemAt(list, 1)->marked = 1;
    hier::HListGetItemAt(list, 3)->marked = 1;
    EXPECT_TRUE(CountDialogListSelection(fRecord, "tList", &count));
    EXPECT_EQ(count, 2);
    ASSERT_EQ(GetDialogListSelections(fRecord, "tList", &items), 2);
    EXPECT_EQ(items[0].text, "apple");
    EXPECT_EQ(items[1].text, "pear");
    list->multiSelectionAllowed = 0;
    EXPECT_TRUE(EditDialogListItem(fRecord, "tList"));
    EXPECT_EQ(list->editorOpen, 1);
    EndDialogListEdit(fRecord, "tList");
    EXPECT_EQ(list->editorOpen, 0);
    EXPECT_FALSE(GetDialogListSelection(fRecord, "vNone", &item)) << "no list";
    // The test made the list itself, so it disposes of it here, while the record that names it is
    // still open.
    DisposeDialogVariableList(fRecord, "tList");
}

// Needs no fixture, since these helpers work on plain character buffers without a process or a
// dialog record.
TEST(DialogNamesTest, NamesCompareAsTheLayerComparesThem)
{
    // One length byte and at most 255 characters; the C string buffer below has the same size, for
    // 255 characters and the terminator.
    unsigned char pascal[256];
    CToPascalString("bOK", pascal);
    EXPECT_EQ(pascal[0], 3);
    EXPECT_TRUE(DialogItemIs(pascal, "bOK"));
    EXPECT_TRUE(PStrEqualsC(pascal, "bOK"));
    // The whole name must match, so a name that merely begins with the other is refused.
    EXPECT_FALSE(DialogItemIs(pascal, "bOKs"));
    EXPECT_FALSE(DialogItemIs(nullptr, "bOK"));
    char back[256];
    PascalToCString(pascal, back);
    EXPECT_STREQ(back, "bOK");
    // The length has to be capped before it is stored: 300 does not fit the single length byte and
    // would wrap to 44.
    CToPascalString(std::string(300, 'x').c_str(), pascal);
    EXPECT_EQ(pascal[0], 255) << "a Pascal string holds at most 255 characters";
}

} // namespace dialog_variables_test
