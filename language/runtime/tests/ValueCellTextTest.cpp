/*
 * Checks the conversions between value cells and their text, mainly ValueToText and TextToValue,
 * along with pointer targets, byte sizes, percentages, picture cells and the quick element texts.
 * The fixture writes four string lists into a temporary resource file and installs a small table
 * structure, so expected words such as "Undefined" or "Orders" come from data defined here. Most
 * tests fill fCell through Declare or a cell maker, write to it with Store and read it back with
 * Text. The hooks and the structure delegate reach the running fixture through the static sTest,
 * which SetUp therefore has to set before a conversion asks for names.
 */
#include "language/runtime/ValueCellText.h"
#include "language/runtime/ElementTexts.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableReferences.h"

#include "language/runtime/tests/VariableTestSupport.h"

#include "framework/core/Dates.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/PStr.h"
#include "framework/core/StringLists.h"
#include "framework/core/VValue.h"
#include "framework/files/tests/ResourceFileTestSupport.h"
#include "platform/toolbox/TbSystem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <unistd.h>
#include <vector>

namespace ValueCellTextTest_local {

using namespace vartest;

namespace {

// Item numbers are 1-based, as in the lists themselves: {7, "True"} lands at index 6. An item must
// lie between 1 and count, since the index is not checked. Positions without an entry stay empty.
std::vector<std::string> Numbered(int count, const std::vector<std::pair<int, std::string>>& items)
{
    std::vector<std::string> list(size_t(count), "");
    for (const auto& [item, text] : items)
        list[size_t(item - 1)] = text;
    return list;
}

// The four lists in a small resource file, the structure's names from the
// hooks: table 2 "Orders" with field 3 "Lines" holding a subtable whose
// field 1 is "Qty".
class ValueCellTextTest : public RuntimeStateTest {
protected:
    // The order matters: the lists and the two definition handles exist before the base SetUp
    // runs, while the delegate and the name hooks are installed after it.
    void SetUp() override
    {
        // mkdtemp writes the generated name back into this buffer, so it has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/kq-celltext-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        constexpr uint32_t kList = FourCC("STR#");
        // Only the items that the tests rely on carry text. Code that asks for a wrong item number
        // gets an empty string, which shows up as a missing piece in the expected texts.
        WriteTestResourceFile(fFolder + "/lists", {
            {kList, kCellWordsList, "", TestStringList(9, Numbered(9, {{7, "True"}, {8, "False"}, {9, "Undefined"}}))},
            {kList, kLanguageSymbolsList, "",
                TestStringList(39, Numbered(39, {{2, "["}, {3, "]"}, {5, "\""}, {6, "'"}, {7, "("}, {8, ")"},
                                       {9, "{"}, {10, "}"}, {12, "$"}, {39, "::"}}))},
            {kList, kLanguageOperatorsList, "", TestStringList(8, Numbered(8, {{8, "->"}}))},
            {kList, kCodeNamesList, "",
                TestStringList(13, Numbered(13, {{4, " elements"}, {10, ": "}, {12, "#########0 bytes;-#########0 bytes;0 bytes"},
                                       {13, "#########0 KB"}}))},
        });
        // Noted before the test file is opened, so that TearDown can return to the file that was
        // current.
        fSaved = TbCurResFile();
        fFile = TbOpenResFile((fFolder + "/lists").c_str());
        ASSERT_NE(fFile, -1);
        // Strings cached earlier under the same list numbers must not answer in place of the lists
        // just written.
        ForgetStringListCache();
        // The heap is measured after the lists are cached.
        unsigned char warm[256];
        for (int16_t list : {kCellWordsList, kLanguageSymbolsList, kLanguageOperatorsList, kCodeNamesList})
            GetListString(warm, list, 1);
        GetBooleanText(true, warm);
        // These handles serve only as distinct identities for the two definitions; their one byte
        // is not read. They are allocated before the base SetUp and disposed after the base
        // TearDown, so both ends of its run see them alike.
        fOrders = TbNewHandle(1);
        fLines = TbNewHandle(1);
        RuntimeStateTest::SetUp();
        struct TestStructure final : NullCodeStructureDelegate {
            int16_t TableCount() override { return 2; }
            int16_t FieldCount(Handle definition) override
            {
                // Orders has three fields; any other definition handed in, fLines included, has
                // one.
                return definition == sTest->fOrders ? 3 : 1;
            }
            int16_t FieldType(Handle definition, int16_t field) override
            {
                // Field 3 of Orders is the one subtable field. Type 0 is the answer for the other
                // fields.
                return definition == sTest->fOrders && field == 3 ? kSubtableFieldType : 0;
            }
            Handle TableDefinition(int16_t table) override
            {
                // Table 1 is counted by TableCount but has no definition, so only table 2 leads to
                // fields.
                return table == 2 ? sTest->fOrders : nullptr;
            }
            Handle SubtableDefinition(Handle definition, int16_t field) override
            {
                return definition == sTest->fOrders && field == 3 ? sTest->fLines : nullptr;
            }
        };
        // One static object serves all tests of the fixture. That works because it holds no state
        // and looks up the handles through sTest at the time of the call.
        static TestStructure structure;
        SetCodeStructureDelegate(structure);
        ValueCellTextHooks names;
        // The lambdas capture nothing and so cannot use this. For an unknown table or field they
        // leave the name buffer as it was, so the empty names expected for such targets depend on
        // the caller passing in an empty string.
        names.tableName = [](int16_t table, unsigned char* name, void*) {
            if (table == 2)
                PStrCopy(PName("Orders"), name, 256);
        };
        names.fieldName = [](Handle definition, int16_t field, unsigned char* name, void*) {
            if (definition == sTest->fOrders && field == 3)
                PStrCopy(PName("Lines"), name, 256);
            else if (definition == sTest->fLines && field == 1)
                PStrCopy(PName("Qty"), name, 256);
        };
        SetValueCellTextHooks(names);
        // Both hooks and the delegate dereference this pointer, so it must be set before the first
        // conversion of a test.
        sTest = this;
        ResetCell(&fCell);
    }
    // Undoes SetUp from the inside out: the cell is cleared and the hooks are removed while the
    // base state still exists, and the definition handles and the resource file go after it.
    void TearDown() override
    {
        ClearValue(&fCell);
        SetValueCellTextHooks({});
        ResetCodeStructureDelegate();
        RuntimeStateTest::TearDown();
        TbDisposeHandle(fOrders);
        TbDisposeHandle(fLines);
        TbCloseResFile(fFile);
        // The member starts at -1, so nothing is restored if SetUp stopped before it could read
        // the current file.
        if (fSaved != -1)
            TbUseResFile(fSaved);
        // Keeps this file's strings from being found by later tests once the file is closed.
        ForgetStringListCache();
        std::string command = "rm -rf '" + fFolder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        sTest = nullptr;
    }

    // The buffer is fixed at 256 bytes, so size must not exceed that. The size counts the length
    // byte of the Pascal string: 256 leaves room for 255 characters.
    std::string Text(const ValueCell* cell, int32_t element = kWholeValueText, uint16_t flags = 0,
        int16_t size = 256)
    {
        unsigned char out[256];
        ValueToText(cell, element, out, size, flags);
        return PString(out);
    }
    // Clears the old content first, because declaring over it would lose the memory it holds. The
    // array has elements 0 to last, and length matters for string arrays only. A failing assertion
    // leaves just this helper; the calling test records the failure but runs on.
    void Declare(uint8_t type, int32_t last, int32_t length = 0)
    {
        ClearValue(&fCell);
        ASSERT_TRUE(DeclareArrayVariable(&fCell, type, last, /*silent=*/true, length, /*force=*/true));
    }
    // Returns the error code of TextToValue. Zero does not prove that something was stored:
    // elements out of range and types that take no text also give zero, so tests read the cell
    // back. The inner index picks an element within a row of a two-dimensional array.
    int16_t Store(const std::string& text, int32_t element = kWholeValueText, int32_t inner = kWholeValueText)
    {
        return TextToValue(PName(text), &fCell, element, inner);
    }

    // The fixture now running, or null between tests.
    static ValueCellTextTest* sTest;
    std::string fFolder;
    int16_t fSaved = -1;
    int16_t fFile = -1;
    Handle fOrders = nullptr;
    Handle fLines = nullptr;
    // Whatever this cell owns is released by TearDown. A test that assigns a new cell over it has
    // to call ClearValue first if it already holds something.
    ValueCell fCell;
};

ValueCellTextTest* ValueCellTextTest::sTest = nullptr;

// Expected dates come from the formatter itself, so the tests do not fix a date layout. The format
// number 4 has to give the same result as the one ValueToText uses, or the date cases fail.
std::string DateText(int16_t day, int16_t month, int16_t year)
{
    unsigned char out[256];
    FormatDate(VDateRecord{day, month, year}, out, 4);
    return PString(out);
}

// Takes seconds since midnight: 3723 is 1 hour, 2 minutes and 3 seconds. As with dates, the format
// number has to match what ValueToText produces.
std::string TimeText(int32_t seconds)
{
    unsigned char out[256];
    FormatTime(seconds, out, 1);
    return PString(out);
}

// A cell that has only been reset is what the tests expect to read as "Undefined".
ValueCell UndefinedCell()
{
    ValueCell cell;
    ResetCell(&cell);
    return cell;
}

ValueCell StringCell(const std::string& text)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellString);
    // The limit of 81 bytes is the length byte plus 80 characters, so longer text is cut here too.
    PStrCopy(PName(text), cell.bytes + kCellPayloadOffset, 81);
    return cell;
}

ValueCell IntegerCell(int16_t value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellInteger);
    SetCellWord(&cell, kCellValueOffset, value);
    return cell;
}

// The cell takes over the new handle, and ClearValue releases it. The size is kept in the cell
// apart from the handle's own size, which lets a test make the two disagree.
ValueCell BlobCell(const std::string& bytes)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellBlob);
    SetCellLong(&cell, kCellDataSizeOffset, int32_t(bytes.size()));
    SetCellHandle(&cell, kCellDataHandleOffset, TestHandleOf(bytes));
    return cell;
}

// --- plain cells ---

struct ScalarCase {
    const char* label;
    // A function and not a finished cell, so that memory is allocated only when the case runs and
    // the loop can release it straight away. The plain function pointer accepts only lambdas
    // without captures.
    ValueCell (*make)();
    int32_t element;
    uint16_t flags;
    std::string expected;
};

TEST_F(ValueCellTextTest, EveryPlainTypeHasItsText)
{
    // Hexadecimal texts have four digits or eight: 42 gives 0x002A, while 0x12345 needs more than
    // four and gives 0x00012345. Blob bytes count from 0, so in a blob of 3 bytes element 1 is
    // 0xC8, shown as 200, and element 3 is already past the end. Plain string and integer cells
    // show no text at all, although they hold a value.
    const ScalarCase cases[] = {
        {"real", [] { return RealCell(2.5); }, kWholeValueText, 0, "2.5"},
        {"longint", [] { return LongCell(-42); }, kWholeValueText, 0, "-42"},
        {"longint in hexadecimal", [] { return LongCell(42); }, kWholeValueText, kValueTextHexadecimal, "0x002A"},
        {"wide longint in hexadecimal", [] { return LongCell(0x12345); }, kWholeValueText, kValueTextHexadecimal,
            "0x00012345"},
        {"true", [] { return BoolCell(true); }, kWholeValueText, 0, "True"},
        {"false", [] { return BoolCell(false); }, kWholeValueText, 0, "False"},
        {"undefined", UndefinedCell, kWholeValueText, 0, "Undefined"},
        {"text", [] { return TextValue("abc"); }, kWholeValueText, 0, "abc"},
        {"quoted text", [] { return TextValue("abc"); }, kWholeValueText, kValueTextQuoted, "\"abc\""},
        {"fixed string", [] { return FixedCell("abc", 10); }, kWholeValueText, kValueTextQuoted, "\"abc\""},
        {"quotes only for texts", [] { return LongCell(5); }, kWholeValueText, kValueTextQuoted, "5"},
        {"string cell", [] { return StringCell("abc"); }, kWholeValueText, 0, ""},
        {"integer cell", [] { return IntegerCell(5); }, kWholeValueText, 0, ""},
        {"blob size", [] { return BlobCell(std::string("\x01\xC8\x03", 3)); }, kWholeValueText, 0, "3 bytes"},
        {"blob byte", [] { return BlobCell(std::string("\x01\xC8\x03", 3)); }, 1, 0, "200"},
        {"blob byte in hexadecimal", [] { return BlobCell(std::string("\x01\xC8\x03", 3)); }, 1,
            kValueTextHexadecimal, "0x00C8"},
        {"blob byte past the size", [] { return BlobCell(std::string("\x01\xC8\x03", 3)); }, 3, 0, ""},
        {"blob current element", [] { return BlobCell(std::string("\x01\xC8\x03", 3)); }, kCurrentElementText, 0,
            ""},
        {"type name", [] { return LongCell(7); }, kWholeValueText, kValueTextWithTypeName, "Longint: 7"},
        {"type name of a quoted text", [] { return TextValue("a"); }, kWholeValueText,
            kValueTextWithTypeName | kValueTextQuoted, "Text: \"a\""},
        {"type name of a fixed string", [] { return FixedCell("a", 10); }, kWholeValueText, kValueTextWithTypeName,
            "Alpha(10): a"},
        {"date", [] { return DateCell(5, 1, 2004); }, kWholeValueText, 0, DateText(5, 1, 2004)},
        {"time", [] { return LongCell(3723, kCellTime); }, kWholeValueText, 0, TimeText(3723)},
    };
    for (const ScalarCase& c : cases) {
        ValueCell cell = c.make();
        EXPECT_EQ(Text(&cell, c.element, c.flags), c.expected) << c.label;
        ClearValue(&cell);
    }
}

// A size of 4 leaves three characters after the length byte, and a size of 1 leaves none.
TEST_F(ValueCellTextTest, TheOutputKeepsToItsSize)
{
    ValueCell cell = TextValue("abcdef");
    EXPECT_EQ(Text(&cell, kWholeValueText, 0, 4), "abc");
    EXPECT_EQ(Text(&cell, kWholeValueText, 0, 1), "");
    ClearValue(&cell);
}

struct RoundTripCase {
    const char* label;
    ValueCell (*make)();
    std::string text;
    // Differs from the stored text where the cell's type changes it: "0x1F" comes back from a
    // longint as 31, and a fixed string of length 4 keeps "abcd" of "abcdef".
    std::string expected;
};

// The type of the cell decides how the text is read, not the look of the text. A plain integer
// cell accepts the call without an error but shows nothing afterwards.
TEST_F(ValueCellTextTest, PlainTypesTakeTheirTextBack)
{
    const RoundTripCase cases[] = {
        {"real", [] { return RealCell(0); }, "-1.25", "-1.25"},
        {"longint", [] { return LongCell(0); }, "1234", "1234"},
        {"longint from hexadecimal", [] { return LongCell(0); }, "0x1F", "31"},
        {"text", [] { return TextValue("old"); }, "a longer text", "a longer text"},
        {"empty text", [] { return TextValue("old"); }, "", ""},
        {"fixed string cut to its length", [] { return FixedCell("", 4); }, "abcdef", "abcd"},
        {"true", [] { return BoolCell(false); }, "True", "True"},
        {"date", [] { return DateCell(0, 0, 0); }, DateText(17, 11, 1999), DateText(17, 11, 1999)},
        {"time", [] { return LongCell(0, kCellTime); }, TimeText(45296), TimeText(45296)},
        {"integer is not typed in", [] { return IntegerCell(3); }, "9", ""},
    };
    for (const RoundTripCase& c : cases) {
        // The assignment below overwrites the cell's bytes, so a handle from the previous case
        // must be released first.
        ClearValue(&fCell);
        fCell = c.make();
        ASSERT_EQ(Store(c.text), 0) << c.label;
        EXPECT_EQ(Text(&fCell), c.expected) << c.label;
    }
}

TEST_F(ValueCellTextTest, AStringCellTakesEightyCharacters)
{
    fCell = StringCell("");
    ASSERT_EQ(Store(std::string(100, 'x')), 0);
    // Read with TextOf, because ValueToText gives an empty text for a plain string cell.
    EXPECT_EQ(TextOf(&fCell), std::string(80, 'x'));
}

// The text must equal the word from the string list exactly, including case and length. Everything
// else tried here, "1" and the empty text among it, stores false.
TEST_F(ValueCellTextTest, BooleansAreTrueOnlyForTheLanguagesTrueName)
{
    const std::pair<std::string, uint8_t> cases[] = {
        {"True", 1}, {"False", 0}, {"", 0}, {"true", 0}, {"Truely", 0}, {"1", 0},
    };
    for (const auto& [text, expected] : cases) {
        ClearValue(&fCell);
        // Starts from the opposite value, so a Store that changed nothing would fail the check.
        fCell = BoolCell(!expected);
        ASSERT_EQ(Store(text), 0);
        EXPECT_EQ(fCell.bytes[kCellValueOffset], expected) << text;
    }
    // In the array, element 2 is set and then cleared while 9 stays true, and 8, next to it, was
    // not written at all. This shows that writing one element leaves the others alone.
    Declare(kCellBoolean, 9);
    ASSERT_EQ(Store("True", 9), 0);
    ASSERT_EQ(Store("True", 2), 0);
    ASSERT_EQ(Store("no", 2), 0);
    EXPECT_EQ(Text(&fCell, 9), "True");
    EXPECT_EQ(Text(&fCell, 2), "False");
    EXPECT_EQ(Text(&fCell, 8), "False");
}

TEST_F(ValueCellTextTest, BlobBytesTakeValuesFromZeroTo255)
{
    fCell = BlobCell(std::string(4, '\0'));
    // Values outside 0 to 255 end as 0 and are not wrapped: -1 cut to a byte would read back as
    // 255.
    const std::pair<std::string, int> cases[] = {{"0xFF", 255}, {"256", 0}, {"-1", 0}, {"17", 17}};
    int32_t element = 0;
    for (const auto& [text, expected] : cases) {
        ASSERT_EQ(Store(text, element), 0);
        EXPECT_EQ(uint8_t((*CellHandle(&fCell, kCellDataHandleOffset))[element]), expected) << text;
        ++element;
    }
    ASSERT_EQ(Store("9", 4), 0);   // past the size: nothing
    // A write past the end must not enlarge the block either.
    EXPECT_EQ(TbGetHandleSize(CellHandle(&fCell, kCellDataHandleOffset)), 4);
}

// The usable range ends at the smaller of the recorded size and the real block. With a recorded
// size of 10 and a block of 4 bytes, element 3 is readable and element 4 is not.
TEST_F(ValueCellTextTest, BytesPastTheBlockAreNeitherReadNorWritten)
{
    fCell = BlobCell(std::string("\x05\x06\x07\x08", 4));
    SetCellLong(&fCell, kCellDataSizeOffset, 10);   // a size the block does not hold
    EXPECT_EQ(Text(&fCell, 3), "8");
    EXPECT_EQ(Text(&fCell, 4), "");
    ASSERT_EQ(Store("1", 4), 0);
    EXPECT_EQ(TbGetHandleSize(CellHandle(&fCell, kCellDataHandleOffset)), 4);
    // An array whose count passes its block.
    Declare(kCellLongint, 2);
    // Element 999 is now within the count but far outside the block, which was allocated for a
    // last index of 2.
    SetCellLong(&fCell, kCellArrayLastOffset, 1000);
    EXPECT_EQ(Text(&fCell, 999), "");
    ASSERT_EQ(Store("1", 999), 0);
    // Restores the true count before TearDown clears the array, so the count and the block agree
    // again.
    SetCellLong(&fCell, kCellArrayLastOffset, 2);
}

// The text comes from the size of the handle. The contents are not offered as elements: reading
// element 0 gives nothing, and writing to it leaves the byte at zero.
TEST_F(ValueCellTextTest, AHandleBlockShowsOnlyItsSize)
{
    SetCellType(&fCell, kCellHandleBlock);
    SetCellHandle(&fCell, kCellPointerHandleOffset, TbNewHandleClear(600));
    EXPECT_EQ(Text(&fCell), "600 bytes");
    EXPECT_EQ(Text(&fCell, 0), "");
    ASSERT_EQ(Store("1", 0), 0);
    EXPECT_EQ((*CellHandle(&fCell, kCellPointerHandleOffset))[0], 0);
}

TEST_F(ValueCellTextTest, ATextThatCannotGrowKeepsTheOldText)
{
    fCell = TextValue("old");
    // With the limit set to what is in use now, any growth of the heap fails. Setting the limit to
    // 0 afterwards lifts it.
    TbSetHeapLimit(TbHeapUsed());
    EXPECT_EQ(Store(std::string(200, 'n')), kTbMemFullErr);
    TbSetHeapLimit(0);
    EXPECT_EQ(Text(&fCell), "old");
}

// --- arrays ---

struct ArrayCase {
    const char* label;
    uint8_t elementType;
    // Maximum characters per element, used by string arrays; the other types pass 0.
    int32_t length;
    std::string text;
    std::string expected;
};

// Elements 0 and 3 are the two ends of the valid range. The whole-value text counts up to the last
// index, so it says "3 elements" although element 0 can be used as well.
TEST_F(ValueCellTextTest, EveryArrayTypeTakesAndShowsItsElements)
{
    const ArrayCase cases[] = {
        {"reals", kCellReal, 0, "1.5", "1.5"},
        {"integers", kCellInteger, 0, "-7", "-7"},
        {"integers from hexadecimal", kCellInteger, 0, "0x1F", "31"},
        {"longints", kCellLongint, 0, "123456", "123456"},
        {"dates", kCellDate, 0, DateText(5, 1, 2004), DateText(5, 1, 2004)},
        {"times", kCellTime, 0, TimeText(3723), TimeText(3723)},
        {"texts", kCellText, 0, "hello", "hello"},
        {"strings cut to their length", kCellString, 5, "abcdefgh", "abcde"},
        {"booleans", kCellBoolean, 0, "True", "True"},
    };
    for (const ArrayCase& c : cases) {
        Declare(c.elementType == kCellTime ? kCellLongint : c.elementType, 3, c.length);
        if (c.elementType == kCellTime)
            SetCellType(&fCell, kCellTimeArray);   // declared as longints, held alike
        for (int32_t element : {0, 3}) {
            ASSERT_EQ(Store(c.text, element), 0) << c.label;
            EXPECT_EQ(Text(&fCell, element), c.expected) << c.label << " element " << element;
        }
        EXPECT_EQ(Text(&fCell), "3 elements") << c.label;
        EXPECT_EQ(Text(&fCell, 4), "") << c.label;
    }
}

// Storing into element 4 returns no error, yet the last index stays 3: a store does not extend the
// array.
TEST_F(ValueCellTextTest, ATextArrayOfCountThreeAcceptsZeroToThreeAndIgnoresFour)
{
    Declare(kCellText, 3);
    for (int32_t element = 0; element <= 4; ++element)
        ASSERT_EQ(Store("e" + std::to_string(element), element), 0);
    for (int32_t element = 0; element <= 3; ++element)
        EXPECT_EQ(Text(&fCell, element), "e" + std::to_string(element));
    EXPECT_EQ(Text(&fCell, 4), "");
    EXPECT_EQ(Text(&fCell, 2, kValueTextQuoted), "\"e2\"");
    EXPECT_EQ(Text(&fCell, -3), "");
    EXPECT_EQ(ArrayLastIndex(&fCell), 3);
}

// kCurrentElementText addresses the array's own current index and not an element's value. Storing
// "0x2" there makes element 2 current, which the whole-value text can then put in front of the
// count.
TEST_F(ValueCellTextTest, TheCurrentElementIsShownAndSet)
{
    Declare(kCellLongint, 3);
    ASSERT_EQ(Store("0x2", kCurrentElementText), 0);
    EXPECT_EQ(CellWord(&fCell, kCellArrayCurrentOffset), 2);
    EXPECT_EQ(Text(&fCell, kCurrentElementText), "2");
    EXPECT_EQ(Text(&fCell, kWholeValueText, kValueTextCurrentElement), "2\xCA(3 elements)");
    EXPECT_EQ(Text(&fCell, kWholeValueText, kValueTextWithTypeName), "Longint array: 3 elements");
}

TEST_F(ValueCellTextTest, LongintElementsInHexadecimal)
{
    Declare(kCellLongint, 1);
    ASSERT_EQ(Store("255", 1), 0);
    EXPECT_EQ(Text(&fCell, 1, kValueTextHexadecimal), "0x00FF");
}

// The first index picks the row and the second the element in it. A row of 3 or an inner element
// of 4 lies outside this 2 by 3 array, and both are ignored without an error.
TEST_F(ValueCellTextTest, ElementsOfARowOfATwoDimensionalArray)
{
    ClearValue(&fCell);
    ASSERT_TRUE(DeclareTwoDimensionalArray(&fCell, kCellText, 2, 3, /*silent=*/true, 0));
    ASSERT_EQ(Store("cell", 1, 3), 0);
    ASSERT_EQ(Store("none", 3, 0), 0);   // no row 3
    ASSERT_EQ(Store("none", 1, 4), 0);   // no element 4 in a row
    ValueCell row;
    ResetCell(&row);
    // Without a copy, the row refers to memory that fCell still owns. That is why row is not
    // cleared here, and it must not be used after fCell is released.
    GetArrayElementValue(&fCell, 1, kNoIndex, /*copy=*/false, &row);
    EXPECT_EQ(Text(&row, 3), "cell");
    EXPECT_EQ(Text(&row, 2), "");
    EXPECT_EQ(Text(&fCell), "");   // arrays of arrays have no text of their own
}

// 20000 bytes plus the 6-byte trailer make 20006, which is 19.5 KB and shows as 19. An element
// that was never assigned shows as "0 bytes".
TEST_F(ValueCellTextTest, PictureElementsShowTheirSize)
{
    Declare(kCellPicture, 2);
    ValueCell picture;
    ResetCell(&picture);
    ASSERT_EQ(PictureToValueCell(TbNewHandleClear(20000), &picture), 0);
    // ArrayElementAssign gets no index, so the element to write, number 1, is set here beforehand.
    SetVariableAccessState(kProcessVariableKind, 1, kNoIndex);
    ASSERT_TRUE(ArrayElementAssign(&fCell, &picture));
    // The source is released before the element is read, which shows that the array does not
    // depend on it.
    ClearValue(&picture);
    EXPECT_EQ(Text(&fCell, 1), "19 KB");
    EXPECT_EQ(Text(&fCell, 2), "0 bytes");
}

// --- pointers ---

PointerRecord VariableTarget(const std::string& name, uint8_t kind, int32_t index)
{
    VarRef reference;
    // kNoIndex stands for the variable itself. Index 0 is a real element and is shown as {0}, so
    // it cannot be used to mean "no index".
    MakeVarRef(PName(name), kind, index, 0, &reference);
    PointerRecord target;
    VariableTargetFromRef(reference, &target);
    return target;
}

// Writes the field part of a target by hand: 16-bit words for the field, the table and the number
// of path steps, followed by the steps themselves. Each step is a field number inside the subtable
// reached so far.
PointerRecord FieldTarget(int16_t table, int16_t field, std::vector<int16_t> path)
{
    PointerRecord target;
    const int16_t words[3] = {field, table, int16_t(path.size())};
    std::memcpy(target.bytes + kTargetFieldOffset, words, sizeof words);
    // Skipped for an empty path, where data() may be null and there is nothing to copy.
    if (!path.empty())
        std::memcpy(target.bytes + kTargetFieldOffset + 6, path.data(), path.size() * 2);
    return target;
}

TEST_F(ValueCellTextTest, PointersShowTheirTarget)
{
    // Each path step adds an apostrophe and a name. In {1, 1} the first step finds Qty in Lines,
    // but Qty has no subtable, so the second step adds only the apostrophe. Fields 0 and 4 lie
    // outside the three fields of Orders, and table 9 does not exist, so their names stay empty
    // while the brackets remain.
    const std::pair<PointerRecord, std::string> cases[] = {
        {PointerRecord{}, "Nil"},
        {VariableTarget("vCount", kProcessVariableKind, kNoIndex), "->vCount"},
        {VariableTarget("count", kLocalVariableKind, kNoIndex), "->$count"},
        {VariableTarget("gList", kInterprocessVariableKind, 3), "->::gList{3}"},
        {VariableTarget("list", kProcessVariableKind, 0), "->list{0}"},
        {FieldTarget(2, 3, {}), "->[Orders]Lines"},
        {FieldTarget(2, 3, {1}), "->[Orders]Lines'Qty"},
        {FieldTarget(2, 3, {1, 1}), "->[Orders]Lines'Qty'"},
        {FieldTarget(2, 4, {}), "->[Orders]"},
        {FieldTarget(2, 0, {}), "->[Orders]"},
        {FieldTarget(9, 1, {}), "->[]"},
    };
    for (const auto& [target, expected] : cases) {
        unsigned char out[256];
        PointerToText(target, out, 256);
        EXPECT_EQ(PString(out), expected);
    }
}

TEST_F(ValueCellTextTest, PointerCellsAndElementsUseTheTargetText)
{
    PointerRecord target = VariableTarget("vCount", kProcessVariableKind, kNoIndex);
    SetCellType(&fCell, kCellPointer);
    Handle record = TbNewHandle(kPointerRecordSize);
    std::memcpy(*record, target.bytes, kPointerRecordSize);
    // The cell now owns the record, and the ClearValue below releases it.
    SetCellHandle(&fCell, kCellPointerHandleOffset, record);
    EXPECT_EQ(Text(&fCell), "->vCount");
    EXPECT_EQ(Text(&fCell, kWholeValueText, kValueTextWithTypeName), "Pointer: ->vCount");
    ClearValue(&fCell);
    // A pointer cell without a record is valid and reads as "Nil", the same as an empty record.
    SetCellType(&fCell, kCellPointer);
    EXPECT_EQ(Text(&fCell), "Nil");

    Declare(kCellPointer, 2);
    // Pointer arrays hold whole records side by side and not handles. Element 0 takes the first
    // slot, so element 2 starts two records in. Element 1 stays as declared and reads as "Nil".
    std::memcpy(*CellHandle(&fCell, kCellArrayBlockOffset) + 2 * kPointerRecordSize, target.bytes,
        kPointerRecordSize);
    EXPECT_EQ(Text(&fCell, 2), "->vCount");
    EXPECT_EQ(Text(&fCell, 1), "Nil");
}

TEST_F(ValueCellTextTest, AnOverlongNameInATargetIsCut)
{
    PointerRecord target = VariableTarget("v", kProcessVariableKind, kNoIndex);
    // The length byte claims 200 characters where only 31 are filled in. The text must stop at 31
    // and not run on into the bytes that follow.
    target.bytes[kTargetNameOffset] = 200;
    std::memset(target.bytes + kTargetNameOffset + 1, 'n', 31);
    unsigned char out[256];
    PointerToText(target, out, 256);
    EXPECT_EQ(PString(out), "->" + std::string(31, 'n'));
}

// --- numbers ---

TEST_F(ValueCellTextTest, TextToLongReadsHexadecimalAfterZeroX)
{
    // Hexadecimal needs the full prefix, with x in either case. In "x1F" the leading 0 is missing,
    // so the text is read as decimal, the letters are passed over and 1 remains. 0xFFFFFFFF fills
    // all 32 bits and so becomes -1.
    const std::pair<std::string, int32_t> cases[] = {
        {"0x1F", 31}, {"0X1f", 31}, {"31", 31}, {"0", 0}, {"x1F", 1}, {"0x", 0}, {"-5", -5}, {"0xFFFFFFFF", -1},
        {"", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TextToLongHexAware(PName(text)), expected) << text;
}

TEST_F(ValueCellTextTest, ByteSizesSwitchToKilobytesAt10240)
{
    // Kilobytes are 1024 bytes and are cut, not rounded: 11263 is one byte short of 11 KB and
    // shows as 10.
    const std::pair<int32_t, std::string> cases[] = {
        {0, "0 bytes"}, {10239, "10239 bytes"}, {10240, "10 KB"}, {11263, "10 KB"}, {1048576, "1024 KB"},
    };
    for (const auto& [count, expected] : cases) {
        unsigned char out[256];
        FormatByteSize(count, out, 256);
        EXPECT_EQ(PString(out), expected) << count;
    }
    unsigned char out[256];
    // Six bytes hold the length byte and five characters, so "10239 bytes" ends after the digits.
    FormatByteSize(10239, out, 6);
    EXPECT_EQ(PString(out), "10239");
}

TEST_F(ValueCellTextTest, PercentagesAreTruncated)
{
    struct PercentCase {
        double part;
        double whole;
        int32_t expected;
    };
    // Fractions are dropped toward zero, so 66.67 gives 66 and -33.33 gives -33. A whole of 0
    // gives 0 instead of a division, and results too large for 32 bits stop at INT32_MAX.
    const PercentCase cases[] = {
        {1, 3, 33}, {2, 3, 66}, {3, 3, 100}, {5, 0, 0}, {-1, 3, -33}, {1e12, 1, INT32_MAX},
    };
    for (const PercentCase& c : cases) {
        unsigned char out[256];
        EXPECT_EQ(FormatPercent(c.part, c.whole, out), c.expected) << c.part << "/" << c.whole;
        EXPECT_EQ(PString(out), std::to_string(c.expected));
        // The text is optional: with a null buffer only the number is returned.
        EXPECT_EQ(FormatPercent(c.part, c.whole, nullptr), c.expected);
    }
}

// --- variables and pictures ---

TEST_F(ValueCellTextTest, VariableRecordsAreFoundInTheirOwnSet)
{
    ValueCell value = LongCell(1);
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, PName("vProcess"), &value));
    value = LongCell(2);
    ASSERT_TRUE(SetVariableByName(nullptr, kInterprocessVariableKind, PName("vShared"), &value));

    Handle record = FindVariableRecord(PName("vProcess"), /*interprocess=*/false);
    ASSERT_NE(record, nullptr);
    unsigned char name[256];
    VariableRecordName(record, name);
    EXPECT_EQ(PString(name), "vProcess");
    EXPECT_NE(FindVariableRecord(PName("vShared"), /*interprocess=*/true), nullptr);
    // Process and interprocess variables are looked up separately, so a name that exists in one
    // set is not found in the other.
    EXPECT_EQ(FindVariableRecord(PName("vShared"), /*interprocess=*/false), nullptr);
    EXPECT_EQ(FindVariableRecord(PName("vProcess"), /*interprocess=*/true), nullptr);
    EXPECT_EQ(FindVariableRecord(PName("absent"), /*interprocess=*/false), nullptr);
}

TEST_F(ValueCellTextTest, APictureCellGetsTheTrailerAndItsTrueSize)
{
    // The trailer adds 6 bytes: 4 becomes 10 bytes, and 40000 becomes 40006, which is cut to 39
    // KB.
    const std::pair<int32_t, std::string> cases[] = {{4, "10 bytes"}, {40000, "39 KB"}};
    for (const auto& [size, shown] : cases) {
        Handle picture = TbNewHandleClear(size);
        (*picture)[0] = 'P';
        ASSERT_EQ(PictureToValueCell(picture, &fCell), 0);
        EXPECT_EQ(CellType(&fCell), kCellPicture);
        // The cell holds the very handle that was passed in, grown in place and not copied.
        // Ownership passes with the call, and the ClearValue at the end of the loop releases the
        // picture.
        EXPECT_EQ(CellHandle(&fCell, kCellDataHandleOffset), picture);
        EXPECT_EQ(CellLong(&fCell, kCellDataSizeOffset), size + 6);
        const std::string bytes = TestBytesOf(picture);
        EXPECT_EQ(bytes[0], 'P');
        // The explicit length is needed because the zeros would otherwise end the string at once.
        EXPECT_EQ(bytes.substr(size_t(size)), std::string("\0\0\0\0\0\x01", 6));
        EXPECT_EQ(Text(&fCell), shown);
        ClearValue(&fCell);
    }
    // A null picture is accepted: the cell gets the picture type with no handle, a size of 0 and
    // no trailer.
    ASSERT_EQ(PictureToValueCell(nullptr, &fCell), 0);
    EXPECT_EQ(CellType(&fCell), kCellPicture);
    EXPECT_EQ(CellHandle(&fCell, kCellDataHandleOffset), nullptr);
    EXPECT_EQ(CellLong(&fCell, kCellDataSizeOffset), 0);
}

// The handle passes to the callee even when the call fails, so the caller must not use or dispose
// it after the error. The cell is left as an empty picture.
TEST_F(ValueCellTextTest, APictureThatCannotGrowIsReleased)
{
    Handle picture = TbNewHandleClear(64);
    TbSetHeapLimit(TbHeapUsed());
    EXPECT_EQ(PictureToValueCell(picture, &fCell), kTbMemFullErr);
    TbSetHeapLimit(0);
    EXPECT_EQ(CellType(&fCell), kCellPicture);
    EXPECT_EQ(CellHandle(&fCell, kCellDataHandleOffset), nullptr);
    // The heap check of the fixture shows the picture was disposed.
}

// The quick element texts give ValueToText's characters, element for
// element, over the edges of every kind the writers use.
TEST_F(ValueCellTextTest, QuickElementTextsAreValueToTextsTexts)
{
    // Covers both zeros, very large and very small magnitudes, a fraction without an exact binary
    // form, the infinities and not-a-number.
    const double reals[] = {0.0, -0.0, 1.5, -2.25, 1e300, -1e-300, 4.9e-324, 1.7976931348623157e308, 123456789012.0,
        0.1, 1.0 / 3.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()};
    const int32_t longs[] = {0, -1, 1, INT32_MIN, INT32_MAX, 1000003, -999999};
    const int16_t words[] = {0, -1, INT16_MIN, INT16_MAX, 999};
    const int16_t dates[][3] = {{0, 0, 0}, {1, 1, 1}, {31, 12, 9999}, {29, 2, 2000}, {5, 1, 2004}, {-1, 13, -5}};
    const std::string texts[] = {"", "a", std::string(255, 'x'), "tab\tand\rline", "\xCA\x8E\xFF"};
    // Runs from element 0 to one past the count, so both ends are compared with ValueToText. The
    // ElementTexts object is built anew per call, because Declare replaces the array in between.
    // The output string starts with other text and is reused, so Assign has to replace it even
    // when the result is empty.
    auto compare = [&](const char* label, int32_t count) {
        const ElementTexts quick(&fCell);
        std::string out = "left over";
        for (int32_t element = 0; element <= count + 1; ++element) {
            quick.Assign(element, &out);
            EXPECT_EQ(out, Text(&fCell, element)) << label << " element " << element;
        }
        quick.Assign(-1, &out);
        EXPECT_EQ(out, "") << label << ": no whole-array text";
    };
    // Finds the block again on each call, so no address is kept across a Declare. The size is the
    // width of one element in bytes: 8 for reals, 4 for longints, 2 for integers and 6 for dates.
    auto at = [&](int32_t element, int32_t size) { return *CellHandle(&fCell, kCellArrayBlockOffset) + element * size; };

    Declare(kCellReal, int32_t(std::size(reals)));
    // Values go to elements 1 and up; element 0 keeps what Declare gave it and is compared too.
    for (size_t i = 0; i < std::size(reals); ++i)
        std::memcpy(at(int32_t(i + 1), 8), &reals[i], 8);
    compare("reals", int32_t(std::size(reals)));
    Declare(kCellLongint, int32_t(std::size(longs)));
    for (size_t i = 0; i < std::size(longs); ++i)
        std::memcpy(at(int32_t(i + 1), 4), &longs[i], 4);
    compare("longints", int32_t(std::size(longs)));
    Declare(kCellInteger, int32_t(std::size(words)));
    for (size_t i = 0; i < std::size(words); ++i)
        std::memcpy(at(int32_t(i + 1), 2), &words[i], 2);
    compare("integers", int32_t(std::size(words)));
    Declare(kCellDate, int32_t(std::size(dates)));
    for (size_t i = 0; i < std::size(dates); ++i)
        std::memcpy(at(int32_t(i + 1), 6), dates[i], 6);
    compare("dates", int32_t(std::size(dates)));
    Declare(kCellText, int32_t(std::size(texts)) + 1);
    for (size_t i = 0; i < std::size(texts); ++i)
        ASSERT_EQ(Store(texts[i], int32_t(i + 1)), 0);
    {
        // A text longer than a Pascal string, and one whose length says more
        // than its block holds.
        Handle longText = TbNewHandle(300);
        std::memset(*longText, 'y', 300);
        const int16_t longLength = 300;
        // A text element is a 16-bit length followed directly by its handle, which is copied
        // bytewise at offset 2. The array owns longText from here on.
        std::memcpy(at(int32_t(std::size(texts)) + 1, kCellTextElementSize), &longLength, 2);
        std::memcpy(at(int32_t(std::size(texts)) + 1, kCellTextElementSize) + 2, &longText, sizeof longText);
        // Element 1 was stored as an empty text, so its block cannot supply the 200 characters
        // that the length now claims.
        const int16_t lying = 200;
        std::memcpy(at(1, kCellTextElementSize), &lying, 2);
    }
    compare("texts", int32_t(std::size(texts)) + 1);
    Declare(kCellString, 2, 5);
    ASSERT_EQ(Store("abcdefgh", 1), 0);
    compare("strings", 2);
    Declare(kCellBoolean, 9);
    ASSERT_EQ(Store("True", 8), 0);
    compare("booleans", 9);
    // An array whose count says more than its block holds.
    Declare(kCellLongint, 2);
    SetCellLong(&fCell, kCellArrayLastOffset, 1000);
    // Elements 0 to 2 are in the block, while 3 to 5 are within the count but outside the block,
    // and both ways must agree on them.
    compare("a cut block", 4);
    // Puts the true count back before TearDown clears the array.
    SetCellLong(&fCell, kCellArrayLastOffset, 2);
}

} // namespace

} // namespace ValueCellTextTest_local
