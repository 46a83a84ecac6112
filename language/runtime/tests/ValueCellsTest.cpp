/*
 * Builds value cells of many kinds by hand and checks how the runtime releases, copies, converts,
 * measures and compares them. Small builder functions start from a reset cell, set its type and
 * write the payload at the kind's offsets; readers such as TextOf and ElementHandle take results
 * apart again. The fixture records the heap use before a test and compares it afterwards, so a
 * handle left unreleased fails a test even when its own expectations pass. Tests therefore clear
 * the cells that own handles, and leave alone those that merely share one.
 */
#include "language/runtime/ValueCells.h"

#include "language/runtime/CellReset.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ValueCellsTest_local {

namespace {

class ValueCellsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration comes before the heap reading, so that whatever it allocates is not counted
        // against the test.
        RegisterValueCellServices();
        fHeapAtStart = TbHeapUsed();
    }
    void TearDown() override
    {
        // The limit and hooks are put back here rather than in the tests, because an ASSERT that
        // fails leaves the test body early while TearDown still runs.
        TbSetHeapLimit(0);
        SetValueCellHooks({});
        // Every test releases what its cells made.
        EXPECT_EQ(TbHeapUsed(), fHeapAtStart);
    }
    size_t fHeapAtStart = 0;
};

// The other builders begin here, so that bytes they do not set hold what ResetCell leaves and not
// stack garbage.
ValueCell Undefined()
{
    ValueCell cell;
    ResetCell(&cell);
    return cell;
}

ValueCell Real(double value)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, kCellReal);
    SetCellReal(&cell, kCellValueOffset, value);
    return cell;
}

// Longints and times share one four-byte layout, so the type is a parameter: Long(90, kCellTime)
// makes a time of 90.
ValueCell Long(int32_t value, uint8_t type = kCellLongint)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, type);
    SetCellLong(&cell, kCellValueOffset, value);
    return cell;
}

ValueCell Integer(int16_t value)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, kCellInteger);
    SetCellWord(&cell, kCellValueOffset, value);
    return cell;
}

ValueCell Boolean(bool value)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, kCellBoolean);
    cell.bytes[kCellValueOffset] = value ? 1 : 0;
    return cell;
}

// The value is stored as two longs, the low half first and the high half four bytes after it.
ValueCell Long64(int32_t low, int32_t high)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, kCellLong64);
    SetCellLong(&cell, kCellValueOffset, low);
    SetCellLong(&cell, kCellValueOffset + 4, high);
    return cell;
}

ValueCell Date(int16_t day, int16_t month, int16_t year)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, kCellDate);
    SetCellWord(&cell, kCellDateOffset, day);
    SetCellWord(&cell, kCellDateOffset + 2, month);
    SetCellWord(&cell, kCellDateOffset + 4, year);
    return cell;
}

// The length goes into one byte, so the text may have at most 255 characters. With 256 the length
// byte would become 0 while 256 characters were still copied.
void PutPString(uint8_t* at, const std::string& text)
{
    at[0] = uint8_t(text.size());
    std::memcpy(at + 1, text.data(), text.size());
}

ValueCell String(const std::string& text)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, kCellString);
    PutPString(cell.bytes + kCellPayloadOffset, text);
    return cell;
}

// The capacity and the text are stored independently and the text is not cut to fit, so the caller
// must keep them consistent.
ValueCell Fixed(int16_t capacity, const std::string& text)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, kCellFixedString);
    SetCellWord(&cell, kCellFixedCapacityOffset, capacity);
    PutPString(cell.bytes + kCellFixedStringOffset, text);
    return cell;
}

// The caller owns the result. In the builders it passes to the cell, and ClearValue on that cell
// is what releases it.
Handle HandleOf(const std::string& bytes)
{
    Handle h = TbNewHandle(int32_t(bytes.size()));
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// A null handle and a handle without a block both read as the empty string, so comparisons need no
// null check of their own.
std::string BytesOf(Handle h)
{
    return h != nullptr && *h != nullptr ? std::string(*h, size_t(TbGetHandleSize(h))) : "";
}

// The length is kept in a signed 16-bit word, so the text must stay below 32768 characters; the
// longest used here has 30000. The cell owns the new handle.
ValueCell Text(const std::string& text)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, kCellText);
    SetCellWord(&cell, kCellTextLengthOffset, int16_t(text.size()));
    SetCellHandle(&cell, kCellTextHandleOffset, HandleOf(text));
    return cell;
}

ValueCell Data(uint8_t type, const std::string& bytes)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, type);
    SetCellLong(&cell, kCellDataSizeOffset, int32_t(bytes.size()));
    SetCellHandle(&cell, kCellDataHandleOffset, HandleOf(bytes));
    return cell;
}

// The length word decides where the text ends, so bytes in the block beyond it are left out of the
// result.
std::string TextOf(const ValueCell& cell)
{
    std::string bytes = BytesOf(CellHandle(&cell, kCellTextHandleOffset));
    return bytes.substr(0, size_t(CellWord(&cell, kCellTextLengthOffset)));
}

std::string PString(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p) + 1, p[0]);
}

// An array whose block holds the given bytes.
ValueCell Array(uint8_t type, int32_t last, const std::string& block)
{
    // The highest element number is the count less one: two reals are given as 1 with a block of
    // 16 bytes. It is not checked against the block, which lets a test make the two disagree.
    ValueCell cell = Undefined();
    SetCellType(&cell, type);
    SetCellLong(&cell, kCellArrayLastOffset, last);
    SetCellHandle(&cell, kCellArrayBlockOffset, HandleOf(block));
    return cell;
}

// A text array of the texts ("" stands for a null element handle).
ValueCell TextArray(const std::vector<std::string>& texts)
{
    ValueCell cell = Array(kCellTextArray, int32_t(texts.size()) - 1,
        std::string(texts.size() * size_t(kCellTextElementSize), '\0'));
    // The block starts out zeroed, and the loop fills in a length word and a handle per element.
    Handle block = CellHandle(&cell, kCellArrayBlockOffset);
    for (size_t i = 0; i < texts.size(); ++i) {
        int16_t length = int16_t(texts[i].size());
        Handle element = texts[i].empty() ? nullptr : HandleOf(texts[i]);
        // An element is a two-byte length followed directly by its handle. The handle may thus lie
        // at an unaligned address, which is why memcpy is used instead of a pointer store. The
        // block is dereferenced after HandleOf has allocated, so no pointer into it is held across
        // an allocation.
        std::memcpy(*block + i * kCellTextElementSize, &length, 2);
        std::memcpy(*block + i * kCellTextElementSize + 2, &element, sizeof element);
    }
    return cell;
}

// The leading kArrayElementCellSize bytes of the cells are copied as they are, handles included.
// The array takes over those handles, so the cells passed in must not be cleared as well.
ValueCell ArrayOfArrays(const std::vector<ValueCell>& elements)
{
    ValueCell cell = Array(kCellArrayOfArrays, int32_t(elements.size()) - 1,
        std::string(elements.size() * size_t(kArrayElementCellSize), '\0'));
    Handle block = CellHandle(&cell, kCellArrayBlockOffset);
    for (size_t i = 0; i < elements.size(); ++i)
        std::memcpy(*block + i * kArrayElementCellSize, elements[i].bytes, kArrayElementCellSize);
    return cell;
}

// Finds the handle at byte first + index * stride of the block. For a text array first is 2, to
// step over the length word, and the stride is kCellTextElementSize.
Handle ElementHandle(const ValueCell& array, int32_t index, int32_t first, int32_t stride)
{
    Handle element;
    std::memcpy(&element, *CellHandle(&array, kCellArrayBlockOffset) + first + index * stride, sizeof element);
    return element;
}

// --- release ---

TEST_F(ValueCellsTest, ClearingReleasesEverythingTheCellOwns)
{
    // One cell for several ways of owning memory: a single handle, a block with handles in it, and
    // cells nested two levels deep, where the text array inside the array of arrays has element
    // handles of its own.
    std::vector<ValueCell> cells = {
        Text("some text"),
        Data(kCellPicture, "picture data"),
        Data(kCellBlob, "blob"),
        TextArray({"zero", "", "two", "three"}),
        Array(kCellRealArray, 1, std::string(16, '\0')),
        ArrayOfArrays({TextArray({"a", "b"}), Text("inner"), Real(2)}),
        Array(kCellPictureArray, 1, std::string(2 * sizeof(Handle), '\0')),
    };
    // A pointer cell owns its target block. No builder makes one, so it is put together here.
    ValueCell pointer = Undefined();
    SetCellType(&pointer, kCellPointer);
    SetCellHandle(&pointer, kCellPointerHandleOffset, TbNewHandleClear(kPointerTargetSize));
    cells.push_back(pointer);
    for (ValueCell& cell : cells) {
        // A reset type alone does not prove a release. That the nested handles are gone shows in
        // the heap comparison in TearDown.
        ClearValue(&cell);
        EXPECT_EQ(CellType(&cell), kCellUndefined);
        // Cells that own memory lose more than their type: the long at this offset must read 0 for
        // the kinds that are not arrays too.
        EXPECT_EQ(CellLong(&cell, kCellArrayLastOffset), 0);
    }
}

TEST_F(ValueCellsTest, ClearingAScalarOnlyResetsTheType)
{
    for (ValueCell cell : {Undefined(), Real(2.5), Long(7), Date(1, 2, 2003), String("abc"), Boolean(true)}) {
        // Bytes 2 to 21 are saved before the clearing. A scalar owns nothing, so they must come
        // through unchanged and only the type may be different.
        std::string payload(reinterpret_cast<char*>(cell.bytes) + 2, 20);
        ClearValue(&cell);
        EXPECT_EQ(CellType(&cell), kCellUndefined);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(cell.bytes) + 2, 20), payload);
    }
}

// What a kind reads of its cell, for every type byte (those of no kind
// too): the fixed fields, a string's characters up to its length, the
// whole cell for handle blocks, subtables and opaque values; and a copy of
// the fields moves exactly those bytes.
TEST_F(ValueCellsTest, TheFieldsCopyMovesWhatEachKindReads)
{
    struct Case {
        uint8_t type;
        uint8_t length;   // the string's length byte
        int32_t used;
    };
    // The first 256 entries are indexed by type number, so the exceptions below can be set through
    // cases[type]. Entries with other string lengths must be appended after them, or the indexes
    // would shift.
    std::vector<Case> cases;
    // The counter is wider than a byte because a uint8_t would wrap from 255 to 0 and the loop
    // would not end.
    for (int32_t type = 0; type < 256; ++type)
        cases.push_back({uint8_t(type), 0, kCellFixedFieldsSize});
    cases[kCellString].used = kCellPayloadOffset + 1;
    cases[kCellHandleBlock].used = kValueCellSize;
    cases[kCellSubtable].used = kValueCellSize;
    cases[kCellOpaque].used = kValueCellSize;
    cases.push_back({kCellString, 13, kCellPayloadOffset + 1 + 13});
    cases.push_back({kCellString, 255, kCellPayloadOffset + 1 + 255});
    // Lengths 11 and 12 lie on either side of a boundary. Up to 11 characters a fixed string still
    // counts as the size of the fixed fields; from 12 on its own end decides, at
    // kCellFixedStringOffset + 13.
    cases.push_back({kCellFixedString, 11, kCellFixedFieldsSize});
    cases.push_back({kCellFixedString, 12, kCellFixedStringOffset + 1 + 12});
    cases.push_back({kCellFixedString, 200, kCellFixedStringOffset + 1 + 200});
    for (const Case& c : cases) {
        ValueCell source;
        // Neighbouring bytes get different values, so a copy shifted by one byte would be noticed.
        // The type and length bytes are written after the pattern, which would otherwise overwrite
        // them.
        for (int32_t i = 0; i < kValueCellSize; ++i)
            source.bytes[i] = uint8_t(i * 7 + 1);
        source.bytes[kCellTypeOffset] = c.type;
        source.bytes[c.type == kCellFixedString ? kCellFixedStringOffset : kCellPayloadOffset] = c.length;
        EXPECT_EQ(CellUsedSize(&source), c.used) << int(c.type) << " " << int(c.length);
        ValueCell copy;
        // The filler shows where the copy stopped: a byte at or past the used size must still be
        // 0xEE afterwards.
        std::memset(copy.bytes, 0xEE, sizeof copy.bytes);
        CopyCellFields(&copy, &source);
        for (int32_t i = 0; i < kValueCellSize; ++i)
            ASSERT_EQ(copy.bytes[i], i < c.used ? source.bytes[i] : 0xEE) << int(c.type) << " byte " << i;
    }
}

// Counts stored in a cell or block may claim more than the block has room for. ClearValue has to
// stop at the block's real size, or it would take the bytes behind it for handles and release
// them.
TEST_F(ValueCellsTest, ClearingKeepsToTheElementsTheBlockHolds)
{
    // The highest element number says 1000; the block holds two elements.
    ValueCell cell = TextArray({"one", "two"});
    SetCellLong(&cell, kCellArrayLastOffset, 1000);
    ClearValue(&cell);
    ValueCell handles = Undefined();
    SetCellType(&handles, kCellHandleBlock);
    // The block has room for two list entries. The first gets a handle and the second stays null,
    // so the clearing has to cope with an empty entry as well.
    Handle block = TbNewHandleClear(kHandleBlockListOffset + 2 * int32_t(sizeof(Handle)));
    int16_t count = 5;   // more than the block holds
    std::memcpy(*block + kHandleBlockCountOffset, &count, 2);
    Handle first = HandleOf("x");
    Handle extra = HandleOf("y");
    std::memcpy(*block + kHandleBlockListOffset, &first, sizeof first);
    // The extra handle is stored outside the list and is not reached by walking it, yet it must be
    // released too.
    std::memcpy(*block + kHandleBlockExtraOffset, &extra, sizeof extra);
    SetCellHandle(&handles, kCellPointerHandleOffset, block);
    ClearValue(&handles);
    EXPECT_EQ(CellType(&handles), kCellUndefined);
}

// --- copies ---

TEST_F(ValueCellsTest, ACopySharesHandlesAndADuplicateOwnsItsOwn)
{
    std::vector<ValueCell> sources = {Text("shared text"), Data(kCellPicture, "pict"), Data(kCellBlob, "blob"),
        TextArray({"x", "", "zz"}), Array(kCellLongintArray, 2, std::string(12, '\x07')),
        ArrayOfArrays({Text("deep"), Long(3)})};
    for (ValueCell& source : sources) {
        uint8_t type = CellType(&source);
        // The handle to compare sits at a different offset for arrays, texts, and pictures or
        // blobs.
        int32_t offset = IsArrayCellType(type) ? kCellArrayBlockOffset
                                               : (type == kCellText ? kCellTextHandleOffset : kCellDataHandleOffset);
        ValueCell copy = Undefined();
        // The copy holds the same handle as the source, so it is deliberately not cleared below;
        // clearing both would release one handle twice.
        CopyValue(&source, &copy);
        EXPECT_EQ(CellType(&copy), type);
        EXPECT_EQ(CellHandle(&copy, offset), CellHandle(&source, offset));

        ValueCell duplicate = Undefined();
        DuplicateValue(&source, &duplicate);
        ASSERT_EQ(CellType(&duplicate), type);
        EXPECT_NE(CellHandle(&duplicate, offset), CellHandle(&source, offset));
        // The blocks of these two kinds contain element handles. A proper duplicate has different
        // ones, so the bytes of the blocks cannot be expected to match.
        if (type != kCellArrayOfArrays && type != kCellTextArray) {
            EXPECT_EQ(BytesOf(CellHandle(&duplicate, offset)), BytesOf(CellHandle(&source, offset)));
        }
        ClearValue(&duplicate);
        ClearValue(&source);
    }
}

TEST_F(ValueCellsTest, ADuplicatedTextArrayHasItsOwnElements)
{
    ValueCell source = TextArray({"zero", "", "two"});
    ValueCell duplicate = Undefined();
    DuplicateValue(&source, &duplicate);
    for (int32_t i = 0; i < 3; ++i) {
        Handle a = ElementHandle(source, i, 2, kCellTextElementSize);
        Handle b = ElementHandle(duplicate, i, 2, kCellTextElementSize);
        // An empty element has no handle, and the duplicate must keep it null rather than allocate
        // an empty one.
        if (a == nullptr) {
            EXPECT_EQ(b, nullptr);
            continue;
        }
        EXPECT_NE(a, b);
        EXPECT_EQ(BytesOf(a), BytesOf(b));
    }
    ClearValue(&source);
    ClearValue(&duplicate);
}

TEST_F(ValueCellsTest, ADuplicateThatRunsOutOfMemoryLeavesNothingBehind)
{
    // The third element is too large to copy under the cap.
    ValueCell source = ArrayOfArrays({Text("first"), Text("second"), Text(std::string(30000, 'x'))});
    // The destination starts as a longint, so that its change to undefined after the failure can
    // be seen.
    ValueCell destination = Long(9);
    // About 20000 more bytes may be allocated. The short texts fit but the one of 30000 characters
    // does not, so the duplication fails while copying elements. Copies already made have to be
    // released again, which TearDown's heap comparison verifies.
    TbSetHeapLimit(TbHeapUsed() + 20000);
    DuplicateValue(&source, &destination);
    TbSetHeapLimit(0);
    EXPECT_EQ(CellType(&destination), kCellUndefined);
    EXPECT_NE(LastToolboxError, 0);

    ValueCell texts = TextArray({"a", "b", std::string(30000, 'y')});
    TbSetHeapLimit(TbHeapUsed() + 20000);
    DuplicateValue(&texts, &destination);
    TbSetHeapLimit(0);
    EXPECT_EQ(CellType(&destination), kCellUndefined);
    ClearValue(&source);
    ClearValue(&texts);
}

TEST_F(ValueCellsTest, ADuplicatedHandleBlockOwnsCopiesOfItsHandles)
{
    // Handle size depends on the platform, so the block's size and list positions are computed
    // from it.
    const int32_t slot = int32_t(sizeof(Handle));
    Handle block = TbNewHandleClear(kHandleBlockListOffset + 2 * slot);
    int16_t count = 2;
    std::memcpy(*block + kHandleBlockCountOffset, &count, 2);
    Handle handles[3] = {HandleOf("first"), HandleOf("second"), HandleOf("extra")};
    std::memcpy(*block + kHandleBlockListOffset, &handles[0], sizeof(Handle));
    std::memcpy(*block + kHandleBlockListOffset + slot, &handles[1], sizeof(Handle));
    std::memcpy(*block + kHandleBlockExtraOffset, &handles[2], sizeof(Handle));
    ValueCell source = Undefined();
    SetCellType(&source, kCellHandleBlock);
    SetCellHandle(&source, kCellPointerHandleOffset, block);

    ValueCell duplicate = Undefined();
    DuplicateValue(&source, &duplicate);
    ASSERT_EQ(CellType(&duplicate), kCellHandleBlock);
    Handle copy = CellHandle(&duplicate, kCellPointerHandleOffset);
    ASSERT_NE(copy, block);
    // The two list entries and the extra handle must be new handles with equal contents. Comparing
    // the blocks alone would not show whether a handle was shared.
    for (int32_t at : {kHandleBlockListOffset, kHandleBlockListOffset + slot, kHandleBlockExtraOffset}) {
        Handle a;
        Handle b;
        std::memcpy(&a, *block + at, sizeof a);
        std::memcpy(&b, *copy + at, sizeof b);
        EXPECT_NE(a, b);
        EXPECT_EQ(BytesOf(a), BytesOf(b));
    }
    ClearValue(&source);
    ClearValue(&duplicate);   // no handle is released twice
}

// Source and destination are one cell here. Releasing the destination's old value first would
// destroy the text that is about to be copied.
TEST_F(ValueCellsTest, DuplicatingOntoItselfChangesNothing)
{
    ValueCell text = Text("self");
    DuplicateValue(&text, &text);
    EXPECT_EQ(TextOf(text), "self");
    ClearValue(&text);
}

// --- conversions ---

TEST_F(ValueCellsTest, AssignmentConvertsIntoTheDestinationsType)
{
    // The rounding expected below, 2.5 to 2 and 3.5 to 4, depends on the numeric environment, so
    // it is put into a known state first.
    SetNumericEnv(0);
    // For a refused assignment, expected repeats the destination's starting value, so the
    // comparison also proves that a refusal leaves the destination untouched.
    struct Case {
        const char* what;
        ValueCell source;
        ValueCell destination;
        bool lenient;
        bool done;
        ValueCell expected;
    };
    // Narrowing keeps the low 16 bits: 65537 is 0x10001 and gives 1, and 0x12345 gives 0x2345. The
    // lenient flag opens the way between Booleans and numbers, but dates and strings are still
    // refused as numbers.
    const Case cases[] = {
        {"real 2.5 to longint rounds to even", Real(2.5), Long(0), false, true, Long(2)},
        {"real 3.5 to longint", Real(3.5), Long(0), false, true, Long(4)},
        {"real to integer keeps the low 16 bits", Real(65537), Integer(0), false, true, Integer(1)},
        {"longint to integer", Long(0x12345), Integer(0), false, true, Integer(0x2345)},
        {"integer to longint sign-extends", Integer(-2), Long(0), false, true, Long(-2)},
        {"time to real", Long(90, kCellTime), Real(0), false, true, Real(90)},
        {"longint to time", Long(7), Long(0, kCellTime), false, true, Long(7, kCellTime)},
        {"longint to 64-bit gives 0", Long(7), Long64(5, 5), false, true, Long64(0, 0)},
        {"64-bit to real gives 0", Long64(1, 1), Real(3), false, true, Real(0)},
        {"64-bit to 64-bit copies", Long64(3, 4), Long64(0, 0), false, true, Long64(3, 4)},
        {"Boolean to real refused", Boolean(true), Real(3), false, false, Real(3)},
        {"Boolean to real, lenient", Boolean(true), Real(3), true, true, Real(1)},
        {"Boolean to longint, lenient", Boolean(false), Long(3), true, true, Long(0)},
        {"real to Boolean refused", Real(1), Boolean(false), false, false, Boolean(false)},
        {"real 0.4 to Boolean, lenient", Real(0.4), Boolean(true), true, true, Boolean(false)},
        {"real 0.6 to Boolean, lenient", Real(0.6), Boolean(false), true, true, Boolean(true)},
        {"64-bit high half to Boolean", Long64(0, 1), Boolean(false), true, true, Boolean(true)},
        {"Boolean to Boolean", Boolean(true), Boolean(false), false, true, Boolean(true)},
        {"string to string keeps 81", String(std::string(200, 'a')), String(""), false, true,
            String(std::string(81, 'a'))},
        {"fixed to string keeps 81", Fixed(200, std::string(200, 'b')), String(""), false, true,
            String(std::string(81, 'b'))},
        {"string to fixed keeps the capacity", String(std::string(200, 'c')), Fixed(10, ""), false, true,
            Fixed(10, std::string(10, 'c'))},
        {"date to real refused", Date(1, 1, 2000), Real(0), true, false, Real(0)},
        {"real to date refused", Real(1), Date(1, 1, 2000), true, false, Date(1, 1, 2000)},
        {"date to date", Date(3, 4, 2005), Date(1, 1, 2000), false, true, Date(3, 4, 2005)},
        {"string to real refused", String("12"), Real(0), true, false, Real(0)},
    };
    for (const Case& c : cases) {
        // The table is constant, so the assignment works on a copy of the destination.
        ValueCell destination = c.destination;
        EXPECT_EQ(AssignWithConversion(&c.source, &destination, c.lenient), c.done) << c.what;
        // Integers never compare equal in ValuesDiffer: compare their words.
        if (CellType(&c.expected) == kCellInteger) {
            EXPECT_EQ(CellType(&destination), kCellInteger) << c.what;
            EXPECT_EQ(CellWord(&destination, kCellValueOffset), CellWord(&c.expected, kCellValueOffset)) << c.what;
        } else {
            EXPECT_FALSE(ValuesDiffer(&destination, &c.expected)) << c.what;
        }
    }
}

TEST_F(ValueCellsTest, AssignmentOfTextsMakesOrCutsText)
{
    ValueCell text = Text(std::string(120, 't'));
    ValueCell string = String("");
    EXPECT_TRUE(AssignWithConversion(&text, &string, false));
    // A text is cut to 80 characters when it goes into a string, one fewer than the 81 kept
    // between two strings.
    EXPECT_EQ(string.bytes[kCellPayloadOffset], 80);

    ValueCell destination = Text("old");
    ValueCell source = String("new text");
    // The old text's storage must be reused or released here; if it were merely overwritten, the
    // heap comparison would fail.
    EXPECT_TRUE(AssignWithConversion(&source, &destination, false));
    EXPECT_EQ(TextOf(destination), "new text");
    EXPECT_TRUE(AssignWithConversion(&text, &destination, false));
    EXPECT_EQ(TextOf(destination), std::string(120, 't'));
    // Assignment gives the destination its own handle. Both cells are cleared at the end, so a
    // shared one would be released twice.
    EXPECT_NE(CellHandle(&destination, kCellTextHandleOffset), CellHandle(&text, kCellTextHandleOffset));

    ValueCell picture = Data(kCellPicture, "p");
    // Even the lenient form refuses to turn a text into a picture.
    EXPECT_FALSE(AssignWithConversion(&text, &picture, true));
    ValueCell other = Data(kCellPicture, "q");
    EXPECT_TRUE(AssignWithConversion(&other, &picture, false));
    EXPECT_EQ(BytesOf(CellHandle(&picture, kCellDataHandleOffset)), "q");
    for (ValueCell* cell : {&text, &destination, &picture, &other})
        ClearValue(cell);
}

TEST_F(ValueCellsTest, CopyingInPlaceKeepsTheDestinationsStorage)
{
    ValueCell destination = Text("old contents");
    // The handle is remembered because an in-place copy must put the new text into the existing
    // storage, so that others holding this handle see the change.
    Handle kept = CellHandle(&destination, kCellTextHandleOffset);
    ValueCell source = Text("new");
    EXPECT_TRUE(CopyValueInPlace(&source, &destination));
    EXPECT_EQ(CellHandle(&destination, kCellTextHandleOffset), kept);
    EXPECT_EQ(TextOf(destination), "new");

    struct Case {
        const char* what;
        ValueCell source;
        ValueCell destination;
        bool done;
    };
    const Case cases[] = {
        {"different types", Long(1), Real(1), false},
        {"integers are not copied", Integer(1), Integer(2), false},
        {"fixed strings of one capacity", Fixed(10, "abc"), Fixed(10, ""), true},
        {"fixed strings of two capacities", Fixed(10, "abc"), Fixed(11, ""), false},
        {"undefined", Undefined(), Undefined(), true},
        {"dates", Date(1, 2, 3), Date(4, 5, 6), true},
        {"arrays without a shared block", Array(kCellRealArray, 0, std::string(8, '\0')),
            Array(kCellRealArray, 0, std::string(8, '\0')), false},
    };
    for (const Case& c : cases) {
        // These are plain copies of the structs and share the handles in the table. Clearing them
        // below releases the table's blocks, so the table's cells must not be cleared again.
        ValueCell from = c.source;
        ValueCell to = c.destination;
        EXPECT_EQ(CopyValueInPlace(&from, &to), c.done) << c.what;
        if (c.done) {
            // ValuesDiffer reports two undefined cells as different, so that kind is exempt from
            // the check.
            EXPECT_FALSE(ValuesDiffer(&from, &to) && CellType(&to) != kCellUndefined) << c.what;
        }
        ClearValue(&from);
        ClearValue(&to);
    }
    ClearValue(&source);
    ClearValue(&destination);
}

// --- text forms ---

TEST_F(ValueCellsTest, TextFormsAreCutToTheirLimits)
{
    // Room for the length byte and the longest possible 255 characters. The text of 300 is cut to
    // that, and to 80 when taken as a name.
    unsigned char out[256];
    ValueCell text = Text(std::string(300, 'x'));
    EXPECT_TRUE(ValueToPString(&text, out));
    EXPECT_EQ(out[0], 255);
    ValueToName(&text, out);
    EXPECT_EQ(out[0], 80);
    // A name's buffer holds 81 bytes and no more is written (the statement
    // parser's target names are that small).
    unsigned char name[81 + 8];
    // The eight bytes after the 81 of a name act as a guard: a length byte and 80 characters fill
    // indexes 0 to 80, so index 81 onwards must keep the filler.
    std::memset(name, 0xEE, sizeof name);
    ValueToName(&text, name);
    EXPECT_EQ(name[0], 80);
    for (size_t i = 81; i < sizeof name; ++i)
        EXPECT_EQ(name[i], 0xEE) << i;
    ValueCell real = Real(1);
    EXPECT_FALSE(ValueToPString(&real, out));
    // A value without a text form still leaves a valid empty string in the buffer, so no earlier
    // contents remain.
    EXPECT_EQ(out[0], 0);
    ValueCell fixed = Fixed(20, "fixed");
    EXPECT_TRUE(ValueToPString(&fixed, out));
    EXPECT_EQ(PString(out), "fixed");

    // The wrapper owns the new handle and gives it up at the end of the test, so it is missing
    // from the clearing loop below.
    OwnedHandle characters = ValueToTextHandle(&fixed);
    EXPECT_EQ(BytesOf(characters.Get()), "fixed");
    // An empty text yields no handle, just like a value that is not text; the caller cannot tell
    // the two apart from this result.
    ValueCell empty = Text("");
    EXPECT_FALSE(ValueToTextHandle(&empty));
    EXPECT_FALSE(ValueToTextHandle(&real));

    const unsigned char string[] = "\x05hello";
    // The destination's type decides the outcome. A fixed string stays one and cuts "hello" to its
    // capacity of 3, while an undefined cell becomes a text with all five characters.
    ValueCell narrow = Fixed(3, "");
    PStringToTextValue(string, &narrow);
    EXPECT_EQ(CellType(&narrow), kCellFixedString);
    EXPECT_EQ(narrow.bytes[kCellFixedStringOffset], 3);
    ValueCell made = Undefined();
    PStringToTextValue(string, &made);
    EXPECT_EQ(TextOf(made), "hello");
    for (ValueCell* cell : {&text, &empty, &made})
        ClearValue(cell);
}

// --- sizes, comparison, pending arrays ---

TEST_F(ValueCellsTest, StoredSizesFollowThePayload)
{
    struct Case {
        ValueCell cell;
        int32_t size;
    };
    const int32_t handle = int32_t(sizeof(Handle));
    // The expected sizes are a base of 40 plus the payload. "abc" as a string adds a length byte
    // and three characters, giving 44; as a fixed string it adds the capacity word too, giving 46.
    const Case cases[] = {
        {String("abc"), 44},
        {Fixed(10, "abc"), 46},
        {Real(1), 48},
        {Long64(0, 0), 48},
        {Date(1, 1, 1), 46},
        {Long(1), 44},
        {Boolean(true), 42},
        {Integer(1), 42},
        {Undefined(), 40},
        {Array(kCellRealArray, 0, ""), 40 + 4 + handle + 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueStoredSize(&c.cell), c.size) << int(CellType(&c.cell));
    // Index 9 is the array, the one entry in the table that owns a handle. The index has to be
    // adjusted if rows are added before it.
    ValueCell cleared = cases[9].cell;
    ClearValue(&cleared);
    ValueCell text = Text("x");
    EXPECT_EQ(ValueStoredSize(&text), 40 + 2 + handle);
    ClearValue(&text);
}

TEST_F(ValueCellsTest, CellsDifferUnlessTypeAndValueMatch)
{
    struct Case {
        ValueCell a;
        ValueCell b;
        bool differ;
    };
    // Two integers or two undefined cells count as different even when identical, which is why
    // other tests treat these kinds separately. Strings are compared with regard to case, and the
    // capacity of fixed strings is ignored.
    const Case cases[] = {
        {Real(1.5), Real(1.5), false},
        {Real(1.5), Real(1.5000001), true},
        {Real(1), Long(1), true},
        {Date(1, 2, 3), Date(1, 2, 3), false},
        {Date(1, 2, 3), Date(1, 2, 4), true},
        {Boolean(true), Boolean(true), false},
        {Long(4, kCellTime), Long(4, kCellTime), false},
        {Long64(1, 2), Long64(1, 3), true},
        {String("abc"), String("abc"), false},
        {String("abc"), String("ABC"), true},
        {Fixed(5, "ab"), Fixed(9, "ab"), false},
        {Integer(1), Integer(1), true},
        {Undefined(), Undefined(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValuesDiffer(&c.a, &c.b), c.differ) << int(CellType(&c.a));
}

TEST_F(ValueCellsTest, PendingArraysAreMadeOnlyWhileCompiledCodeRuns)
{
    ValueCell pending = Undefined();
    // A pending array is an undefined cell whose first payload byte names the array kind it is to
    // become.
    pending.bytes[kCellPayloadOffset] = kCellTextArray;
    EXPECT_FALSE(InitArrayValueOfKind(&pending));
    EXPECT_EQ(CellType(&pending), kCellUndefined);

    // Starting from the current hooks changes this one and keeps the rest. TearDown removes it
    // again, so later tests do not run as if compiled code were active.
    ValueCellHooks hooks = CurrentValueCellHooks();
    hooks.compiledCodeActive = [](void*) { return true; };
    SetValueCellHooks(hooks);
    // The loop relies on the array types being numbered without gaps from kCellArrayOfArrays to
    // kCellBooleanArray.
    for (uint8_t type = kCellArrayOfArrays; type <= kCellBooleanArray; ++type) {
        ValueCell cell = Undefined();
        cell.bytes[kCellPayloadOffset] = type;
        SetCellWord(&cell, 4, 12);   // a string array's element size
        ASSERT_TRUE(InitArrayValueOfKind(&cell)) << int(type);
        EXPECT_EQ(CellType(&cell), type);
        // A new array ends at element number 0, and it has a block from the start.
        EXPECT_EQ(CellLong(&cell, kCellArrayLastOffset), 0);
        EXPECT_NE(CellHandle(&cell, kCellArrayBlockOffset), nullptr);
        if (type == kCellStringArray) {
            EXPECT_EQ(ArrayElementSize(&cell), 12);
        }
        ClearValue(&cell);
    }
    ValueCell badString = Undefined();
    badString.bytes[kCellPayloadOffset] = kCellStringArray;
    EXPECT_FALSE(InitArrayValueOfKind(&badString));   // element size 0
    ValueCell notArray = Undefined();
    // A kind that is not an array is refused even though the hook reports compiled code as active.
    notArray.bytes[kCellPayloadOffset] = kCellPointer;
    EXPECT_FALSE(InitArrayValueOfKind(&notArray));
}

} // namespace

} // namespace ValueCellsTest_local
