/*
 * Runs the language runtime's array cells through declaring, resizing, storing, reading and
 * searching. The tests work mostly on one shared cell, fArray: Declare shapes or reshapes it, Put
 * stores into it, and Get or GetRef copies elements out. Copies that have been read gather in
 * fReads until ReleaseReads clears them, so a test that reads ends with that call, because
 * TearDown clears only the array. Errors travel through the global LastLanguageError, which Put
 * takes and resets, while after a failing Get the test must reset it itself.
 */
#include "language/runtime/ArrayValues.h"

#include "language/runtime/VKQVariables.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableReferences.h"
#include "language/runtime/VariableSets.h"

#include "language/runtime/tests/VariableTestSupport.h"

#include "framework/core/HandleHelpers.h"

#include <vector>

namespace ArrayValuesTest_local {

using namespace vartest;

namespace {

class ArrayValuesTest : public RuntimeStateTest {
protected:
    void SetUp() override
    {
        RuntimeStateTest::SetUp();
        ResetCell(&fArray);
    }
    void TearDown() override
    {
        // The array is cleared while the base fixture's runtime state still stands, so this comes
        // before the base TearDown.
        ClearValue(&fArray);
        RuntimeStateTest::TearDown();
    }
    // Called again on the same array, this resizes it. A failed ASSERT here returns only from this
    // helper, and the test body runs on.
    void Declare(uint8_t type, int32_t last, int32_t length = 0, bool force = false)
    {
        ASSERT_TRUE(DeclareArrayVariable(&fArray, type, last, /*silent=*/false, length, force));
    }
    // Stores into element i (and element j of a row); answers the error.
    int16_t Put(int32_t i, ValueCell value, int32_t j = kNoIndex)
    {
        // ArrayElementAssign takes no index; it finds the element through this access state, so
        // the state must be set before each store. For a plain array j stays kNoIndex.
        SetVariableAccessState(kProcessVariableKind, i, j);
        // The state it leaves is what the test checks.
        (void)ArrayElementAssign(&fArray, &value);
        // The parameter shares any handle with the caller's cell, so the value is used up here and
        // the caller must not clear it again.
        ClearValue(&value);
        const int16_t error = LastLanguageError;
        // Handing the error back and zeroing it keeps one refused store from being taken for the
        // failure of the next step.
        LastLanguageError = 0;
        return error;
    }
    ValueCell Get(int32_t i, int32_t j = kNoIndex)
    {
        ValueCell out;
        ResetCell(&out);
        GetArrayElementValue(&fArray, i, j, /*copy=*/true, &out);
        // The returned cell and the kept one describe the same copy. Only the kept one is cleared,
        // so a result is no longer usable after ReleaseReads.
        fReads.push_back(out);
        return out;
    }
    // The reference points into fReads, and the next Get may move the vector's storage. Use it
    // within the same expression and do not hold it across another read.
    ValueCell& GetRef(int32_t i, int32_t j = kNoIndex)
    {
        // The state it leaves is what the test checks.
        (void)Get(i, j);
        return fReads.back();
    }
    void ReleaseReads()
    {
        for (ValueCell& cell : fReads)
            ClearValue(&cell);
        // Emptying the list keeps a second call from clearing the same cells twice.
        fReads.clear();
    }

    FrameScope fFrame;
    ValueCell fArray;
    std::vector<ValueCell> fReads;
};

TEST_F(ArrayValuesTest, ATextArrayOfThreeHoldsFourNullElements)
{
    // The declared number is the last index, not the count: 3 gives elements 0 to 3.
    Declare(kCellText, 3);
    EXPECT_EQ(CellType(&fArray), kCellTextArray);
    EXPECT_EQ(ArrayLastIndex(&fArray), 3);
    EXPECT_EQ(CellWord(&fArray, kCellArrayCurrentOffset), 0);
    for (int32_t i = 0; i <= 3; ++i) {
        ValueCell element = Get(i);
        EXPECT_EQ(CellType(&element), kCellText);
        EXPECT_EQ(TextOf(&element), "");
    }
    ReleaseReads();
}

struct DeclareCase {
    uint8_t requested;
    int32_t length;
    uint8_t expected;
};

TEST_F(ArrayValuesTest, TheRequestedTypeChoosesTheArrayKind)
{
    // For the text requests the length decides the kind: types 0 and 21 come with lengths 10 and 5
    // and give string arrays, while 24 and 2 come with length 0 and give text arrays.
    const DeclareCase cases[] = {
        {0, 10, kCellStringArray}, {24, 0, kCellTextArray}, {21, 5, kCellStringArray}, {2, 0, kCellTextArray},
        {1, 0, kCellRealArray}, {14, 0, kCellRealArray}, {3, 0, kCellPictureArray}, {30, 0, kCellPictureArray},
        {4, 0, kCellDateArray}, {6, 0, kCellBooleanArray}, {8, 0, kCellIntegerArray}, {9, 0, kCellLongintArray},
        {11, 0, kCellLongintArray}, {20, 0, kCellPointerArray}, {25, 0, kCellLong64Array},
        {32, 0, kCellTimeArray}};
    for (const DeclareCase& c : cases) {
        ValueCell cell;
        ResetCell(&cell);
        // The cast makes a failure message print the type as a number; a uint8_t would be streamed
        // as a character.
        ASSERT_TRUE(DeclareArrayVariable(&cell, c.requested, 2, false, c.length, false)) << int(c.requested);
        EXPECT_EQ(CellType(&cell), c.expected) << int(c.requested);
        ClearValue(&cell);
    }
    ValueCell cell;
    ResetCell(&cell);
    // A type with no array kind is refused, and the cell stays undefined.
    EXPECT_FALSE(DeclareArrayVariable(&cell, 12, 2, false, 0, false));
    EXPECT_EQ(CellType(&cell), kCellUndefined);
}

TEST_F(ArrayValuesTest, AStringArrayKeepsItsElementSizeUnlessForced)
{
    Declare(kCellString, 2, 11);   // e = 12
    EXPECT_EQ(ArrayElementSize(&fArray), 12);
    // Without force the new length is ignored but the new last index still counts. Forced, length
    // 30 needs 31 bytes with the length byte, and the element takes the even size 32.
    Declare(kCellString, 4, 30);
    EXPECT_EQ(ArrayElementSize(&fArray), 12);
    EXPECT_EQ(ArrayLastIndex(&fArray), 4);
    Declare(kCellString, 4, 30, /*force=*/true);
    EXPECT_EQ(ArrayElementSize(&fArray), 32);
}

TEST_F(ArrayValuesTest, ShrinkingATextArrayReleasesTheRemovedTexts)
{
    Declare(kCellText, 5);
    // Measured after the declaration, so the later growth comes from the texts and not from the
    // array's own block.
    const size_t empty = TbHeapUsed();
    for (int32_t i = 1; i <= 5; ++i)
        ASSERT_EQ(Put(i, TextValue("element " + std::to_string(i))), 0);
    const size_t full = TbHeapUsed();
    EXPECT_GT(full, empty);
    Declare(kCellText, 2);
    EXPECT_LT(TbHeapUsed(), full);
    EXPECT_EQ(TextOf(&GetRef(2)), "element 2");
    ReleaseReads();
    // Growing again gives null elements.
    Declare(kCellText, 4);
    // Element 4 held "element 4" before the shrink; reading an empty text shows that the old
    // content does not come back.
    EXPECT_EQ(TextOf(&GetRef(4)), "");
    ReleaseReads();
}

TEST_F(ArrayValuesTest, ShrinkingBelowTheCurrentElementResetsIt)
{
    Declare(kCellLongint, 10);
    // Element 8 is made current, then the last index drops to 5, so the current element falls back
    // to 0.
    SetCellWord(&fArray, kCellArrayCurrentOffset, 8);
    Declare(kCellLongint, 5);
    EXPECT_EQ(CellWord(&fArray, kCellArrayCurrentOffset), 0);
}

struct StoreCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    uint8_t declared;
    // A function rather than a cell, because the cases are built when tests are registered, before
    // SetUp has run, and Put uses up the value it is given.
    ValueCell (*value)();
    int16_t error;
    uint8_t readType;
    // For a date case this is the year alone.
    double number;        // for numeric reads
    std::string text;     // for text reads
};

class ArrayStoreTest : public ArrayValuesTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(ArrayStoreTest, ElementsTakeAcceptedValuesAndRefuseOthers)
{
    const StoreCase& c = GetParam();
    Declare(c.declared, 3, 10);
    // In the refused cases the element was never set, so the read below must give the element
    // type's own null value, 0 or the empty text, and not the type of the refused value.
    ASSERT_EQ(Put(2, c.value()), c.error);
    ValueCell element = Get(2);
    EXPECT_EQ(CellType(&element), c.readType);
    switch (c.readType) {
    case kCellReal:
        EXPECT_EQ(CellReal(&element, kCellValueOffset), c.number);
        break;
    case kCellLongint:
    case kCellTime:
        EXPECT_EQ(CellLong(&element, kCellValueOffset), int32_t(c.number));
        break;
    case kCellBoolean:
        EXPECT_EQ(element.bytes[kCellValueOffset], uint8_t(c.number));
        break;
    case kCellText:
        EXPECT_EQ(TextOf(&element), c.text);
        break;
    case kCellDate:
        // The date is held as 16-bit words, with the year in the third, 4 bytes in.
        EXPECT_EQ(CellWord(&element, kCellDateOffset + 4), int16_t(c.number));
        break;
    default:
        break;
    }
    ReleaseReads();
}

// Integer elements read back as longints. 70000 is 65536 + 4464, so its low 16 bits leave 4464.
// 3.6 rounds to 4, and -2.5 to -2 rather than -3. The string array is declared with length 10:
// with the length byte that is 11, made even to 12, so 11 characters fit and the text is cut after
// "k".
INSTANTIATE_TEST_SUITE_P(Cases, ArrayStoreTest,
    ::testing::Values(
        StoreCase{"RealIntoIntegerRounds", kCellInteger, [] { return RealCell(3.6); }, 0, kCellLongint, 4, ""},
        StoreCase{"DateIntoIntegerIsRefused", kCellInteger, [] { return DateCell(1, 2, 2003); }, kErrValueNotAccepted,
            kCellLongint, 0, ""},
        StoreCase{"LongintIntoIntegerKeepsLowBits", kCellInteger, [] { return LongCell(70000); }, 0, kCellLongint,
            int16_t(70000), ""},
        StoreCase{"LongintIntoReal", kCellReal, [] { return LongCell(-5); }, 0, kCellReal, -5, ""},
        StoreCase{"TextIntoRealIsRefused", kCellReal, [] { return TextValue("1"); }, kErrValueNotAccepted, kCellReal, 0,
            ""},
        StoreCase{"RealIntoLongintRounds", kCellLongint, [] { return RealCell(-2.5); }, 0, kCellLongint, -2, ""},
        StoreCase{"TimeIntoTimeArray", 32, [] { return LongCell(3600, kCellTime); }, 0, kCellTime, 3600, ""},
        StoreCase{"DateIntoDateArray", kCellDate, [] { return DateCell(4, 5, 2006); }, 0, kCellDate, 2006, ""},
        StoreCase{"BooleanIntoBooleanArray", kCellBoolean, [] { return BoolCell(true); }, 0, kCellBoolean, 1, ""},
        StoreCase{"RealIntoBooleanIsRefused", kCellBoolean, [] { return RealCell(1); }, kErrValueNotAccepted,
            kCellBoolean, 0, ""},
        StoreCase{"TextIntoTextArray", kCellText, [] { return TextValue("hello"); }, 0, kCellText, 0, "hello"},
        StoreCase{"FixedStringIntoTextArray", kCellText, [] { return FixedCell("fixed", 20); }, 0, kCellText, 0,
            "fixed"},
        StoreCase{"TextIntoStringArrayIsCut", kCellString, [] { return TextValue("abcdefghijklmnop"); }, 0, kCellText,
            0, "abcdefghijk"},
        StoreCase{"RealIntoTextArrayIsRefused", kCellText, [] { return RealCell(1); }, kErrValueNotAccepted,
            kCellText, 0, ""}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

TEST_F(ArrayValuesTest, IndexesOutsideTheArrayRaise53AndChangeNothing)
{
    Declare(kCellLongint, 3);
    ASSERT_EQ(Put(3, LongCell(30)), 0);
    EXPECT_EQ(Put(4, LongCell(40)), kErrIndexOutOfRange);
    EXPECT_EQ(Put(-1, LongCell(40)), kErrIndexOutOfRange);
    // A failed read leaves the result undefined and the error pending, which is why the error is
    // reset by hand below.
    ValueCell out = Get(4);
    EXPECT_EQ(CellType(&out), kCellUndefined);
    EXPECT_EQ(LastLanguageError, kErrIndexOutOfRange);
    LastLanguageError = 0;
    EXPECT_EQ(CellLong(&GetRef(3), kCellValueOffset), 30);
    ReleaseReads();
}

TEST_F(ArrayValuesTest, ElementZeroAlwaysExists)
{
    Declare(kCellReal, 0);
    ASSERT_EQ(Put(0, RealCell(0.5)), 0);
    EXPECT_EQ(CellReal(&GetRef(0), kCellValueOffset), 0.5);
    EXPECT_EQ(Put(1, RealCell(1)), kErrIndexOutOfRange);
    ReleaseReads();
}

TEST_F(ArrayValuesTest, BooleanElementsAreBits)
{
    Declare(kCellBoolean, 20);
    // Elements 0 to 20 are 21 bits, which need 3 bytes; the block takes 4.
    EXPECT_EQ(TbGetHandleSize(CellHandle(&fArray, kCellArrayBlockOffset)), 4);
    ASSERT_EQ(Put(9, BoolCell(true)), 0);
    ASSERT_EQ(Put(17, BoolCell(true)), 0);
    // Element 9 is in byte 9 / 8 = 1 at bit 9 % 8 = 1, counted from the lowest, hence 0x02.
    // Element 17 has the same bit in byte 2 and must not show here.
    EXPECT_EQ(uint8_t((*CellHandle(&fArray, kCellArrayBlockOffset))[1]), 0x02);
    for (int32_t i = 0; i <= 20; ++i)
        EXPECT_EQ(Get(i).bytes[kCellValueOffset], (i == 9 || i == 17) ? 1 : 0) << i;
    ASSERT_EQ(Put(9, BoolCell(false)), 0);
    EXPECT_EQ(Get(9).bytes[kCellValueOffset], 0);
    ReleaseReads();
}

TEST_F(ArrayValuesTest, PicturesAndPointersAreCopiedInAndOut)
{
    Declare(kCellPicture, 2);
    ValueCell picture;
    ResetCell(&picture);
    SetCellType(&picture, kCellPicture);
    Handle data = TbNewHandleClear(12);
    (*data)[5] = 7;
    // The size and the handle describe the picture together; an element never set reads back as
    // size 0 with a null handle.
    SetCellLong(&picture, kCellDataSizeOffset, 12);
    SetCellHandle(&picture, kCellDataHandleOffset, data);
    ASSERT_EQ(Put(1, picture), 0);   // Put releases its own value
    ValueCell out = Get(1);
    EXPECT_EQ(CellLong(&out, kCellDataSizeOffset), 12);
    EXPECT_EQ((*CellHandle(&out, kCellDataHandleOffset))[5], 7);
    ValueCell none = Get(2);
    EXPECT_EQ(CellLong(&none, kCellDataSizeOffset), 0);
    EXPECT_EQ(CellHandle(&none, kCellDataHandleOffset), nullptr);
    ReleaseReads();
}

TEST_F(ArrayValuesTest, ATwoDimensionalArrayHoldsRowsOfElements)
{
    // Both numbers are last indexes: rows 0 to 3, each with elements 0 to 4, so column 5 is
    // refused below.
    ASSERT_TRUE(DeclareTwoDimensionalArray(&fArray, kCellLongint, 3, 4, false, 0));
    EXPECT_EQ(CellType(&fArray), kCellArrayOfArrays);
    ASSERT_EQ(Put(2, LongCell(23), 3), 0);
    ASSERT_EQ(Put(0, LongCell(1), 0), 0);
    EXPECT_EQ(CellLong(&GetRef(2, 3), kCellValueOffset), 23);
    EXPECT_EQ(CellLong(&GetRef(0, 0), kCellValueOffset), 1);
    EXPECT_EQ(CellLong(&GetRef(3, 3), kCellValueOffset), 0);
    ReleaseReads();
    EXPECT_EQ(Put(2, LongCell(1), 5), kErrIndexOutOfRange);
    // A whole row is handed out shared, and ReleaseArgValue leaves it.
    ValueCell row;
    ResetCell(&row);
    // Without a second index the row itself comes back, even though a copy is asked for. It is
    // kept out of fReads because ClearValue would release a block the array still owns.
    GetArrayElementValue(&fArray, 2, kNoIndex, /*copy=*/true, &row);
    EXPECT_EQ(CellType(&row), kCellLongintArray);
    VarRef reference;
    reference.index = 2;
    ReleaseArgValue(reference, &row);
    // Reading the element again shows that the row outlived the release.
    EXPECT_EQ(CellLong(&GetRef(2, 3), kCellValueOffset), 23);
    ReleaseReads();
    // A scalar replaces a row only with the compatibility switch.
    ElementNameCompatibility = false;
    EXPECT_EQ(Put(1, LongCell(5)), kErrNotAnArray);
    ElementNameCompatibility = true;
    EXPECT_EQ(Put(1, TextValue("flat")), 0);
    EXPECT_EQ(TextOf(&GetRef(1)), "flat");
    ReleaseReads();
}

TEST_F(ArrayValuesTest, ABlobIsIndexedByByte)
{
    ResetCell(&fArray);
    SetCellType(&fArray, kCellBlob);
    Handle data = TbNewHandleClear(10);
    (*data)[9] = char(200);
    SetCellLong(&fArray, kCellDataSizeOffset, 10);
    SetCellHandle(&fArray, kCellDataHandleOffset, data);
    // Bytes read as unsigned: the stored char is 200, not -56.
    EXPECT_EQ(CellLong(&GetRef(9), kCellValueOffset), 200);
    ValueCell out = Get(10);
    EXPECT_EQ(CellType(&out), kCellUndefined);
    EXPECT_EQ(LastLanguageError, kErrIndexOutOfRange);
    LastLanguageError = 0;
    // Only the low byte is kept, so 0x1FF becomes 0xFF. The test sees it through its own handle,
    // as the store changes the blob's data in place.
    ASSERT_EQ(Put(3, LongCell(0x1FF)), 0);
    EXPECT_EQ(uint8_t((*data)[3]), 0xFF);
    EXPECT_EQ(Put(10, LongCell(1)), kErrIndexOutOfRange);
    ReleaseReads();
}

TEST_F(ArrayValuesTest, FindInArrayComparesAsTheElementType)
{
    Declare(kCellReal, 5);
    for (int32_t i = 1; i <= 5; ++i)
        ASSERT_EQ(Put(i, RealCell(i % 2 == 0 ? 2.0 : 1.0)), 0);
    // Elements 1 to 5 hold 1, 2, 1, 2, 1. The longint key is compared as a real, so it matches at
    // 2 and 4.
    ValueCell two = LongCell(2);
    EXPECT_EQ(FindInArray(&fArray, &two, 1), 2);
    int32_t count = 0;
    // With a count asked for, the search runs on to the end and answers the last match, 4, instead
    // of the first.
    EXPECT_EQ(FindInArray(&fArray, &two, 1, &count), 4);
    EXPECT_EQ(count, 2);
    // Reals match within a small tolerance. The search starts at 3, so it passes over the match at
    // 2.
    ValueCell nearly = RealCell(2.0000001);
    EXPECT_EQ(FindInArray(&fArray, &nearly, 3), 4);
    ValueCell text = TextValue("2");
    // A text key is not converted to a number, so "2" finds nothing and the answer is -1.
    EXPECT_EQ(FindInArray(&fArray, &text, 1), -1);
    ClearValue(&text);

    ClearValue(&fArray);
    ResetCell(&fArray);
    Declare(kCellText, 3);
    ASSERT_EQ(Put(2, TextValue("Word")), 0);
    // Text comparison ignores case.
    ValueCell key = TextValue("word");
    EXPECT_EQ(FindInArray(&fArray, &key, 1), 2);
    ClearValue(&key);
    ValueCell empty = TextValue("");
    EXPECT_EQ(FindInArray(&fArray, &empty, 1), 1);   // a null element equals the empty text
    ClearValue(&empty);
}

TEST_F(ArrayValuesTest, ElementSizesByTypeAndLength)
{
    EXPECT_EQ(ArrayElementSize(kCellRealArray, nullptr), 8);
    EXPECT_EQ(ArrayElementSize(kCellIntegerArray, nullptr), 2);
    EXPECT_EQ(ArrayElementSize(kCellDateArray, nullptr), 6);
    EXPECT_EQ(ArrayElementSize(kCellPointerArray, nullptr), 42);
    EXPECT_EQ(ArrayElementSize(kCellBooleanArray, nullptr), 1);
    EXPECT_EQ(ArrayElementSize(kCellStringArray, nullptr), 2);
    ValueCell length = LongCell(11);
    EXPECT_EQ(ArrayElementSize(kCellStringArray, &length), 12);
    length = LongCell(400);
    // An element stops at 256 bytes, a length byte and 255 characters, however long the request.
    EXPECT_EQ(ArrayElementSize(kCellStringArray, &length), 256);
    EXPECT_EQ(ArrayElementSize(kCellLong64Array, nullptr), 0);
}

TEST_F(ArrayValuesTest, ADeclarationTooLargeForMemoryKeepsTheArray)
{
    Declare(kCellLongint, 3);
    ASSERT_EQ(Put(1, LongCell(11)), 0);
    // Four-byte elements up to this index need about 8 GB, more than a 32-bit size can express.
    // The old block and its values must survive the refusal.
    EXPECT_FALSE(DeclareArrayVariable(&fArray, kCellLongint, 0x7FFFFFF0, /*silent=*/true, 0, false));
    EXPECT_EQ(ArrayLastIndex(&fArray), 3);
    EXPECT_EQ(CellLong(&GetRef(1), kCellValueOffset), 11);
    ReleaseReads();
    EXPECT_FALSE(DeclareArrayVariable(&fArray, kCellLongint, 0x7FFFFFF0, /*silent=*/false, 0, false));
    EXPECT_NE(LastLanguageError, 0);   // runtime error 62 reported
    LastLanguageError = 0;
}

} // namespace

} // namespace ArrayValuesTest_local
