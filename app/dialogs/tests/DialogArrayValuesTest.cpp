// Array values on their own: made empty, appended to by the value's kind,
// changed, read, searched and shrunk, each refusing a value its kind does
// not take without touching the array.
#include "app/dialogs/DialogArrayValues.h"
#include "app/dialogs/DialogArrays.h"

#include "process/tests/ShellTestSupport.h"

#include "language/runtime/ValueCells.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace dialog_array_values_test {

// Drives the array functions on real value cells under the scheduler's test set-up, checking the
// returned flag, the element count and the values read back. Made creates an array inside fCells
// and hands out a pointer into that vector, so the fixture owns each array and the tests dispose
// of none. The constructor reserves 16 cells because a reallocation would leave earlier pointers
// dangling; a test that makes more must raise that number. The largest user now makes ten, nine in
// its table and one after it. TearDown clears the cells before the base class takes its own set-up
// down.
class DialogArrayValuesTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        RegisterValueCellServices();
    }
    void TearDown() override
    {
        for (ValueCell& cell : fCells)
            ClearValue(&cell);
        SchedulerTest::TearDown();
    }
    ValueCell* Made(uint8_t kind, int32_t elementSize = 0)
    {
        fCells.emplace_back();
        EXPECT_TRUE(InitArrayValue(&fCells.back(), kind, elementSize));
        return &fCells.back();
    }
    std::vector<ValueCell> fCells = std::vector<ValueCell>();

public:
    DialogArrayValuesTest() { fCells.reserve(16); }
};

// Each row runs on a fresh array, so the count afterwards is 1 for an accepted append and 0 for a
// refused one.
TEST_F(DialogArrayValuesTest, AppendsFollowTheArraysKind)
{
    struct Case {
        const char* what;
        uint8_t kind;
        // A plain function pointer is enough because the lambdas below capture nothing; one that
        // captured would not convert.
        bool (*append)(ValueCell*);
        bool appended;
        // Reals lose their fraction toward zero: -2.9 reads as -2 and 2.5 as 2. A Boolean element
        // reads as 0 here even after a 5 was accepted, and so does element 1 of an array left
        // empty.
        int32_t number;   // element 1 read as a number
        std::string text; // element 1 read as a text
    };
    const Case cases[] = {
        {"a number to a long array", kCellLongintArray, [](ValueCell* c) { return AppendNumberArrayElement(c, 7); },
            true, 7, ""},
        {"a real to a long array, truncated", kCellLongintArray,
            [](ValueCell* c) { return AppendRealArrayElement(c, -2.9); }, true, -2, ""},
        {"a real to a real array", kCellRealArray, [](ValueCell* c) { return AppendRealArrayElement(c, 2.5); }, true,
            2, ""},
        {"an integer to an integer array", kCellIntegerArray,
            [](ValueCell* c) { return AppendIntegerArrayElement(c, 300); }, true, 300, ""},
        {"a number to a Boolean array", kCellBooleanArray,
            [](ValueCell* c) { return AppendNumberArrayElement(c, 5); }, true, 0, ""},
        {"a number to a text array", kCellTextArray, [](ValueCell* c) { return AppendNumberArrayElement(c, 5); },
            false, 0, ""},
        {"a text to a long array", kCellLongintArray, [](ValueCell* c) { return AppendTextArrayElement(c, "x"); },
            false, 0, ""},
        {"a text to a text array", kCellTextArray, [](ValueCell* c) { return AppendTextArrayElement(c, "one"); }, true,
            0, "one"},
        {"a date to a Boolean array", kCellBooleanArray,
            [](ValueCell* c) {
                const int16_t date[3] = {1, 2, 2026};
                return AppendDateArrayElement(c, date);
            },
            false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValueCell* cell = Made(c.kind);
        EXPECT_EQ(c.append(cell), c.appended);
        EXPECT_EQ(GetArrayValueSize(cell), c.appended ? 1 : 0);
        // Both readers run on each row, whatever the array's kind, so the row also pins what the
        // reader of the wrong kind returns: 0 or an empty text.
        EXPECT_EQ(GetNumberArrayElement(cell, 1), c.number);
        EXPECT_EQ(GetTextArrayElement(cell, 1, 255), c.text);
    }
    ValueCell* flags = Made(kCellBooleanArray);
    ASSERT_TRUE(AppendBooleanArrayElement(flags, true));
    EXPECT_TRUE(GetBooleanArrayElement(flags, 1));
    EXPECT_FALSE(GetBooleanArrayElement(flags, 2)) << "outside the array";
}

TEST_F(DialogArrayValuesTest, StringsAreCutToTheirElementSizeAndTextsSearchedFromOne)
{
    ValueCell* strings = Made(kCellStringArray, 32);
    ASSERT_TRUE(AppendTextArrayElement(strings, std::string(40, 'w')));
    // With an element size of 32, 31 of the 40 characters are kept.
    EXPECT_EQ(GetStringArrayElement(strings, 1, 255), std::string(31, 'w'));
    ValueCell* texts = Made(kCellTextArray);
    for (const char* t : {"alpha", "beta", "alpha"})
        ASSERT_TRUE(AppendTextArrayElement(texts, t));
    ASSERT_TRUE(SetTextArrayElement(texts, 0, "beta")) << "element 0 is the array's own";
    EXPECT_EQ(GetTextArrayElement(texts, 0, 255), "beta");
    EXPECT_EQ(GetArrayValueSize(texts), 3);
    // Element 0 also holds "beta" by now, so the answer 2 shows that a search started at 0 passes
    // over it.
    EXPECT_EQ(FindTextInArray(texts, "beta", 0), 2);
    // Starting at 2 skips the "alpha" in element 1 and finds the one in element 3.
    EXPECT_EQ(FindTextInArray(texts, "alpha", 2), 3);
    EXPECT_EQ(FindTextInArray(texts, "gamma", 1), -1);
    // Setting does not extend the array: index 9 of three elements is refused.
    EXPECT_FALSE(SetTextArrayElement(texts, 9, "past"));
    // Three bytes are fewer than "beta" needs, so the size check below shows that the call resizes
    // the caller's handle.
    Handle handle = TbNewHandle(3);
    ASSERT_TRUE(GetTextElementHandle(texts, 2, handle));
    EXPECT_EQ(std::string(*handle, size_t(TbGetHandleSize(handle))), "beta");
    TbDisposeHandle(handle);
    ResetToTextArray(texts);
    EXPECT_EQ(GetArrayValueSize(texts), 0);
    EXPECT_EQ(CellType(texts), kCellTextArray);
    ValueCell* numbers = Made(kCellLongintArray);
    for (int32_t v : {4, 8, 15})
        ASSERT_TRUE(AppendNumberArrayElement(numbers, v));
    // A start below 1 still searches from the first element, and 15 is found at 3.
    EXPECT_EQ(FindLongInArray(numbers, 15, -3), 3);
    EXPECT_EQ(FindRealInArray(numbers, 8.0, 1), 2);
    EXPECT_EQ(FindIntegerInArray(numbers, 4, 2), -1);
    ASSERT_TRUE(SetNumberArrayElement(numbers, 1, 16));
    EXPECT_EQ(GetNumberArrayElement(numbers, 1), 16);
    ASSERT_TRUE(SetNumberArrayElement(numbers, 0, 23));
    EXPECT_EQ(GetNumberArrayElement(numbers, 0), 23);
    EXPECT_EQ(FindLongInArray(numbers, 23, 0), -1) << "element 0 is never found";
    ResetToTextArray(numbers);
    EXPECT_EQ(CellType(numbers), kCellTextArray) << "any other value becomes an empty text array";
}

TEST_F(DialogArrayValuesTest, DeletingMovesTheLaterElementsDown)
{
    ValueCell* flags = Made(kCellBooleanArray);
    for (bool b : {false, true, false, true, true})
        ASSERT_TRUE(AppendBooleanArrayElement(flags, b));
    // The values are chosen so that removing element 2 alone gives the expected row; taking out 1,
    // 3, 4 or 5 would leave a different one.
    ASSERT_TRUE(DeleteArrayElements(flags, 2, 1));
    ASSERT_EQ(GetArrayValueSize(flags), 4);
    std::vector<bool> left;
    for (int32_t i = 1; i <= 4; ++i)
        left.push_back(GetBooleanArrayElement(flags, i));
    EXPECT_EQ(left, (std::vector<bool>{false, false, true, true}));
    ValueCell* texts = Made(kCellTextArray);
    for (const char* t : {"a", "b", "c"})
        ASSERT_TRUE(AppendTextArrayElement(texts, t));
    // A start of -4 is taken as 1 with the count of 2 kept whole, so "a" and "b" go. Counting the
    // two from -4 would have removed nothing.
    ASSERT_TRUE(DeleteArrayElements(texts, -4, 2));
    EXPECT_EQ(GetArrayValueSize(texts), 1);
    EXPECT_EQ(GetTextArrayElement(texts, 1, 255), "c");
    ASSERT_TRUE(DeleteArrayElements(texts, 5, 1)) << "beyond the count: nothing";
    EXPECT_EQ(GetArrayValueSize(texts), 1);
    // A cell that is no array is refused with false, unlike the start beyond the count above,
    // which succeeds and changes nothing.
    ValueCell plain;
    ResetCell(&plain);
    SetCellType(&plain, kCellLongint);
    EXPECT_FALSE(DeleteArrayElements(&plain, 1, 1));
}

TEST_F(DialogArrayValuesTest, AValueIsAppendedByItsKind)
{
    ValueCell* dates = Made(kCellDateArray);
    ValueCell date;
    ResetCell(&date);
    SetCellType(&date, kCellDate);
    const int16_t parts[3] = {16, 12, 2026};
    // The date is placed in the cell as three consecutive 16-bit parts, and the read must return
    // them in the same order.
    std::memcpy(date.bytes + kCellDateOffset, parts, sizeof parts);
    ASSERT_TRUE(AppendValueToArray(dates, &date));
    int16_t back[3] = {};
    GetDateArrayElement(dates, 1, back);
    EXPECT_EQ(std::memcmp(back, parts, sizeof parts), 0);
    ValueCell real;
    ResetCell(&real);
    SetCellType(&real, kCellReal);
    SetCellReal(&real, kCellValueOffset, 9.75);
    ValueCell* reals = Made(kCellRealArray);
    ASSERT_TRUE(AppendValueToArray(reals, &real));
    EXPECT_DOUBLE_EQ(GetRealArrayElement(reals, 1), 9.75);
    // The refused real must leave the date array at its one element.
    EXPECT_FALSE(AppendValueToArray(dates, &real));
    EXPECT_EQ(GetArrayValueSize(dates), 1);
    ValueCell* pictures = Made(kCellPictureArray);
    // The 12 bytes are never filled in, since the test looks at the element count and not at the
    // picture.
    Handle picture = TbNewHandle(12);
    ASSERT_TRUE(AppendPictureArrayElement(pictures, picture));
    // A null picture is accepted and still takes an element, which makes the count 2.
    ASSERT_TRUE(AppendPictureArrayElement(pictures, nullptr));
    TbDisposeHandle(picture);   // the element holds its own copy
    EXPECT_EQ(GetArrayValueSize(pictures), 2);
}

} // namespace dialog_array_values_test
