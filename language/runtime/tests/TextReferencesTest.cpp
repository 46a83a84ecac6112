/*
 * Exercises the expansion of "<...>" references in texts against a made-up database held in
 * memory. The fixture fills a World, points sWorld at it and installs a delegate that answers the
 * expander's questions about tables, fields, variables and sequence numbers from that World. Tests
 * build handles or Pascal strings, run the functions on them in place and compare the bytes left
 * behind. Expected numbers, dates and times come from the framework's formatters, so the tests
 * check which value and format are used, not how a format looks. The delegate must be installed
 * after sWorld is set, since it reads the World through that pointer.
 */
#include "language/runtime/TextReferences.h"

#include "language/runtime/ValueCells.h"

#include "framework/core/Dates.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/VValue.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace TextReferencesTest_local {

namespace {

// Reads a Pascal string: byte 0 holds the count and the characters follow. The count decides the
// length, so a zero byte inside the text is kept.
std::string Text(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p) + 1, p[0]);
}

// Writes the count byte and then the characters, with no ending zero. The text may have at most
// 255 bytes, as the count is one byte, and out needs room for one byte more than the text.
void SetText(unsigned char* out, const std::string& text)
{
    out[0] = uint8_t(text.size());
    std::memcpy(out + 1, text.data(), text.size());
}

// Makes a handle of exactly the text's size, which the caller has to release or hand on. The size
// carries the length, so no count or ending zero is stored.
Handle HandleOf(const std::string& text)
{
    Handle h = TbNewHandle(int32_t(text.size()));
    // An empty text gives a handle of size 0, with nothing to copy into it.
    if (!text.empty())
        std::memcpy(*h, text.data(), text.size());
    return h;
}

// Takes the length from the handle's present size, so a text that was grown or shrunk in place is
// read back whole.
std::string BytesOf(Handle h)
{
    return std::string(*h, size_t(TbGetHandleSize(h)));
}

// The characters go into a new handle kept in the cell, so whoever receives the cell also receives
// that handle. The length is stored beside it as a 16-bit word.
ValueCell TextCell(const std::string& text)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellText);
    SetCellWord(&cell, kCellTextLengthOffset, int16_t(text.size()));
    SetCellHandle(&cell, kCellTextHandleOffset, HandleOf(text));
    return cell;
}

// The type picks the width of the stored value: a real, a 16-bit word for an integer, and 32 bits
// for the rest, which here are long integers and times. A double holds each 32-bit integer
// exactly, so one parameter serves them all.
ValueCell NumberCell(uint8_t type, double value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, type);
    if (type == kCellReal)
        SetCellReal(&cell, kCellValueOffset, value);
    else if (type == kCellInteger)
        SetCellWord(&cell, kCellValueOffset, int16_t(value));
    else
        SetCellLong(&cell, kCellValueOffset, int32_t(value));
    return cell;
}

// Day, month and year are three 16-bit words in a row, at 0, 2 and 4 bytes from the date offset.
ValueCell DateCell(int16_t day, int16_t month, int16_t year)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellDate);
    SetCellWord(&cell, kCellDateOffset, day);
    SetCellWord(&cell, kCellDateOffset + 2, month);
    SetCellWord(&cell, kCellDateOffset + 4, year);
    return cell;
}

// The text sits in the cell itself as a Pascal string, next to the capacity it was declared with:
// "fixed" has 5 characters of a possible 20.
ValueCell FixedCell(const std::string& text, int16_t capacity)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellFixedString);
    SetCellWord(&cell, kCellFixedCapacityOffset, capacity);
    SetText(cell.bytes + kCellFixedStringOffset, text);
    return cell;
}

ValueCell StringCell(const std::string& text)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellString);
    SetText(cell.bytes + kCellPayloadOffset, text);
    return cell;
}

// A structure of two tables, one record, and process and interprocess
// variables, as the delegate hands them out (copies the caller releases).
struct World {
    bool open = true;
    int32_t sequence = 41;
    bool sequenceFails = false;
    // The key is the variable's kind and its name, so the same name can exist under two kinds.
    // Only the characters are kept here; ReadVariable makes a new handle from them for each read.
    std::map<std::pair<int, std::string>, std::string> texts;   // variables holding texts
    // SetUp puts no cell with a handle in this map, so a cell copied out of it shares no memory
    // with the World.
    std::map<std::string, ValueCell> values;                    // other variables (kind 1)
};
// Set by SetUp and cleared by TearDown. The delegate object lives on between tests and finds the
// current test's World through this pointer.
World* sWorld = nullptr;
// Only its address matters: it is passed both as the table path and as the record, and the
// delegate looks at nothing but whether the path is null.
int sRecord = 0;   // the record context

// Tables and fields are numbered from 1, so entry 0 is a filler here and in the rows of kFields.
const char* kTables[] = {"", "Customers", "Orders"};
const char* kFields[3][8] = {
    {},
    {"", "Name", "Amount", "Born", "Notes", "Count", "Start", "Photo"},
    {"", "Total", "Date"},
};

void Copy(const std::string& text, unsigned char* out)
{
    SetText(out, text);
}

// The world's structure, records, variables and server.
class WorldReferences final : public TextReferenceDelegate {
public:
    bool DatabaseOpen() override { return sWorld->open; }
    int16_t TableCount() override { return 2; }
    void TableName(int16_t t, unsigned char* name) override { Copy(kTables[t], name); }
    // The added "All ", like "The " for fields, lets a test tell a display name from the plain
    // one.
    void TableDisplayName(int16_t t, unsigned char* name) override { Copy(std::string("All ") + kTables[t], name); }
    // Any path that isn't null stands for table 1, so a field name without a table is looked up in
    // Customers.
    int16_t TableOfPath(void* path) override { return path != nullptr ? 1 : 0; }
    int16_t FieldCount(int16_t t) override { return t == 1 ? 7 : 2; }
    void FieldName(int16_t t, int16_t f, unsigned char* name) override { Copy(kFields[t][f], name); }
    void FieldDisplayName(int16_t t, int16_t f, unsigned char* name) override
    {
        Copy(std::string("The ") + kFields[t][f], name);
    }
    bool ReadField(int16_t t, int16_t f, void*, ValueCell* value) override
    {
        // Orders gives 700 plus the field number, so the result shows which field was asked for:
        // Total is 701 and Date is 702.
        if (t == 2) {
            *value = NumberCell(kCellLongint, 700 + f);
            return true;
        }
        // The fields of Customers cover a different cell type each. Field 7, Photo, has no value
        // to read, which has to end as an empty text and not as an error.
        switch (f) {
        case 1: *value = StringCell("Smith"); return true;
        case 2: *value = NumberCell(kCellReal, 12.5); return true;
        case 3: *value = DateCell(4, 7, 1990); return true;
        case 4: *value = TextCell(std::string(300, 'n')); return true;
        case 5: *value = NumberCell(kCellInteger, -5); return true;
        case 6: *value = NumberCell(kCellTime, 3661); return true;
        default: return false;
        }
    }
    bool ReadVariable(const unsigned char* name, uint8_t kind, ValueCell* value) override
    {
        // Texts are searched first, under the exact kind asked for. The other map answers for kind
        // 1 alone, so a name stored there isn't found as an interprocess variable.
        auto text = sWorld->texts.find({kind, Text(name)});
        if (text != sWorld->texts.end()) {
            *value = TextCell(text->second);
            return true;
        }
        auto other = sWorld->values.find(Text(name));
        if (kind != 1 || other == sWorld->values.end())
            return false;
        *value = other->second;
        return true;
    }
    // The answer holds a reference itself, so a test can see that the resolved text is expanded
    // afterwards: "resolved <n>" becomes "resolved 42".
    void ResolveStringRef(unsigned char* text) override { SetText(text, "resolved <n>"); }
    // The number is written even when the call reports failure, which lets a test prove that the
    // result of a failed call isn't used.
    bool SequenceNumber(int16_t, void*, int32_t* n) override
    {
        *n = sWorld->sequence;
        return !sWorld->sequenceFails;
    }
};

// One static delegate serves all the tests. It keeps no data of its own, so installing it again
// for the next World needs no reset.
void Install()
{
    static WorldReferences references;
    SetTextReferenceDelegate(references);
}

// Gives each test its own World, so a change such as closing the database doesn't reach the next
// test.
class TextReferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterValueCellServices();
        sWorld = &fWorld;
        fWorld.texts[{1, "v"}] = "hi";
        fWorld.texts[{1, "self"}] = "<self>";
        // Each expansion puts two references in place of one, so without a limit on the passes the
        // text would double again and again.
        fWorld.texts[{1, "twice"}] = "<twice><twice>";
        // Kind 2 keeps the two-character prefix in the name. The spelling with the single byte D7
        // has to find this same entry.
        fWorld.texts[{2, "<>ip"}] = "shared";
        // Named like a field on purpose: it is found only when the database is closed and the
        // whole word is taken as a variable's name.
        fWorld.texts[{1, "[Customers]Name"}] = "a variable";
        // Exactly 31 characters, the length to which longer names are cut: a reference with 300
        // letters finds this entry.
        fWorld.texts[{1, std::string(31, 'a')}] = "found";
        // 110 characters, long enough to show both the cut to 80 made before a format is applied
        // and the uncut text without one.
        fWorld.texts[{1, "t"}] = "0123456789" + std::string(100, 'z');
        fWorld.values["n"] = NumberCell(kCellLongint, 42);
        fWorld.values["r"] = NumberCell(kCellReal, 1234.5);
        fWorld.values["d"] = DateCell(24, 12, 2001);
        fWorld.values["time"] = NumberCell(kCellTime, 7322);
        fWorld.values["f"] = FixedCell("fixed", 20);
        fWorld.values["s"] = StringCell("a short string");   // not a variable's type
        fWorld.values["p"] = NumberCell(kCellInteger, 3);
        Install();
    }
    // The delegate is taken out before sWorld is cleared, so it isn't left installed with a null
    // World behind it.
    void TearDown() override
    {
        ResetTextReferenceDelegate();
        sWorld = nullptr;
    }
    // Expands in place and reads the same handle afterwards. The table path is passed in both
    // modes; withRecord removes only the record, so the field is still known but has nothing to be
    // read from.
    std::string Expand(const std::string& text, bool withRecord = true)
    {
        OwnedHandle h(HandleOf(text));
        ExpandTextReferences(h.Get(), &sRecord, withRecord ? &sRecord : nullptr);
        return BytesOf(h.Get());
    }
    World fWorld;
};

// Turns the number into text first and then applies the format to that text. An empty format skips
// the second step, as for a reference without a semicolon.
std::string RealText(double value, const char* format)
{
    unsigned char text[256];
    RealToText(value, text, 0);
    unsigned char f[256];
    SetText(f, format);
    if (f[0] > 0)
        ApplyNumberFormat(text, f);
    return Text(text);
}

std::string FormattedText(const std::string& value, const char* format)
{
    unsigned char text[256];
    unsigned char f[256];
    SetText(text, value);
    SetText(f, format);
    // The state it leaves is what the test checks.
    (void)ApplyTextFormat(text, f);
    return Text(text);
}

std::string DateText(int16_t day, int16_t month, int16_t year, int16_t format)
{
    unsigned char text[256];
    FormatDate(VDateRecord{day, month, year}, text, format);
    return Text(text);
}

std::string TimeText(int32_t seconds, int16_t format)
{
    unsigned char text[256];
    FormatTime(seconds, text, format);
    return Text(text);
}

TEST_F(TextReferencesTest, VariablesAreReplacedByTheirValues)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // What follows a semicolon is the format. An integer or a short string held by a variable
    // gives nothing, though the same cell types print when they come from a field. The formatted
    // "t" is cut to 80 characters, ten digits and 70 letters, before the format is applied.
    const Case cases[] = {
        {"no references", "no references"},
        {"a < b", "a < b"},
        {"a > b < c", "a > b < c"},
        {"<v>", "hi"},
        {"x<n>y", "x42y"},
        {"<v> and <n>", "hi and 42"},
        {"<>", ""},
        {"<unknown>", ""},
        {"<<>ip>", "shared"},
        {"<\xD7ip>", "shared"},
        {"<r>", RealText(1234.5, "")},
        {"<r;###,##0.00>", RealText(1234.5, "###,##0.00")},
        {"<n;###0.0>", RealText(42, "###0.0")},
        {"<d;3>", DateText(24, 12, 2001, 3)},
        {"<d>", DateText(24, 12, 2001, 0)},
        {"<time;2>", TimeText(7322, 2)},
        {"<f>", "fixed"},
        {"<s>", ""},
        {"<p>", ""},
        {"<f;(###) ##>", FormattedText("fixed", "(###) ##")},
        {"<t;(###) ##>", FormattedText(std::string("0123456789") + std::string(70, 'z'), "(###) ##")},
        {"<t>", "0123456789" + std::string(100, 'z')},
        {"<" + std::string(300, 'a') + ">!", "found!"},
        {"<a<b>c>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Expand(c.text), c.expected);
    }
}

TEST_F(TextReferencesTest, FieldsWhileADatabaseIsOpen)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // Tables and fields may be given by name or by number, and a leading "?" asks for the display
    // name instead of the value. A format on a text field has no effect. A word that names no
    // field of the caller's table is tried as a variable, as "<v>" shows.
    const Case cases[] = {
        {"<[Customers]Name>", "Smith"},
        {"<Name>", "Smith"},
        {"<1>", "Smith"},
        {"<[Orders]Total>", "701"},
        {"<[2]Date>", "702"},
        {"<[Nowhere]Name>", "Smith"},   // an unknown table falls back to the caller's
        {"<[Customers]Amount>", RealText(12.5, "")},
        {"<Amount;##0.000>", RealText(12.5, "##0.000")},
        {"<Born;3>", DateText(4, 7, 1990, 3)},
        {"<Notes;ignored>", std::string(300, 'n')},
        {"<Count>", "-5"},
        {"<Start;2>", TimeText(3661, 2)},
        {"<Photo>", ""},
        {"<?Name>", "The Name"},
        {"<?[Orders]Total>", "The Total"},
        {"<?[Orders]>", "All Orders"},
        {"<v>", "hi"},   // no such field: a variable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Expand(c.text), c.expected);
    }
    EXPECT_EQ(Expand("<Name>", /*withRecord=*/false), "");
}

TEST_F(TextReferencesTest, WithoutADatabaseEveryNameIsAVariable)
{
    // With no structure to look in, "[Customers]Name" is a variable's name as it stands. "Name"
    // has no variable of that name, so it comes out empty even though a field is called that.
    fWorld.open = false;
    EXPECT_EQ(Expand("<[Customers]Name>"), "a variable");
    EXPECT_EQ(Expand("<Name>"), "");
}

TEST_F(TextReferencesTest, SelfReferencesEndAfterThePassLimit)
{
    EXPECT_EQ(Expand("<self>"), "");
    EXPECT_EQ(Expand("a<self>b<v>"), "ab");   // the limit counts the references as given
    // How long the text grows depends on the pass limit, so only the absence of leftover brackets
    // is checked.
    std::string grown = Expand("<twice>");
    EXPECT_EQ(grown.find('<'), std::string::npos);
    EXPECT_EQ(grown.find('>'), std::string::npos);
}

// Many "<" without a ">" of their own: each pass reads the text once.
TEST_F(TextReferencesTest, LongRunsOfOpeningBracketsStayCheap)
{
    // The text has 60,003 bytes, beyond what a signed 16-bit length can hold. Looking for a ">"
    // afresh from each of the last 30,000 brackets would take hundreds of millions of steps.
    std::string opening(30000, '<');
    EXPECT_EQ(Expand(opening + "<v>" + opening), opening + "hi" + opening);
}

TEST_F(TextReferencesTest, CountingFindingAndRemoving)
{
    struct Case {
        std::string text;
        int32_t count;
        bool has;
        std::string removed;
    };
    // A "<" counts only if a ">" follows it. Removal runs from the first "<" to the next ">", so
    // "<a<b>c>" is one reference, "<a<b>", and leaves "c>".
    const Case cases[] = {
        {"", 0, false, ""},
        {"plain", 0, false, "plain"},
        {"<", 0, false, "<"},
        {"> <", 0, false, "> <"},
        {"<a>", 1, true, ""},
        {"x<a>y<b>z", 2, true, "xyz"},
        {"<a<b>c>", 1, true, "c>"},
        {"<a> <", 1, true, " <"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OwnedHandle h(HandleOf(c.text));
        EXPECT_EQ(CountTextReferences(h.Get()), c.count);
        EXPECT_EQ(TextHasReference(reinterpret_cast<const unsigned char*>(c.text.data()), int32_t(c.text.size())),
            c.has);
        RemoveTextReferences(h.Get());
        EXPECT_EQ(BytesOf(h.Get()), c.removed);
    }
    // A null handle counts as a text without references, and the two calls that change a text must
    // simply return.
    EXPECT_EQ(CountTextReferences(nullptr), 0);
    RemoveTextReferences(nullptr);
    ExpandTextReferences(nullptr, nullptr, nullptr);
}

TEST_F(TextReferencesTest, PascalStringsAreExpandedAndCut)
{
    unsigned char string[256];
    SetText(string, "n=<n>!");
    ExpandPStringReferences(string, 255, nullptr, nullptr, 0);
    EXPECT_EQ(Text(string), "n=42!");
    SetText(string, "<t>");
    // The second argument is the greatest length of the result: the 110 characters of "t" are cut
    // to 12, ten digits and two letters.
    ExpandPStringReferences(string, 12, nullptr, nullptr, 0);
    EXPECT_EQ(Text(string), "0123456789zz");
    SetText(string, ":1,2");
    // The last argument decides whether a text starting with ":" is first handed to
    // ResolveStringRef. With 0, below, the same text stays as it is.
    ExpandPStringReferences(string, 255, nullptr, nullptr, 1);
    EXPECT_EQ(Text(string), "resolved 42");
    SetText(string, ":1,2");
    ExpandPStringReferences(string, 255, nullptr, nullptr, 0);
    EXPECT_EQ(Text(string), ":1,2");
    // One bracket, 253 letters and the other bracket make 255 characters, the most a Pascal string
    // can hold.
    SetText(string, "<" + std::string(253, 'a') + ">");
    ExpandPStringReferences(string, 255, nullptr, nullptr, 0);
    EXPECT_EQ(Text(string), "found");
}

TEST_F(TextReferencesTest, DefaultPlaceholders)
{
    unsigned char string[256];
    // The sequence number 41 is written as 42, the next one, and the letter after "#" may be a
    // capital or not.
    SetText(string, "No #N.");
    EXPECT_EQ(FillDefaultPlaceholder(string, 1, nullptr), kPlaceholderOther);
    EXPECT_EQ(Text(string), "No 42.");
    fWorld.sequenceFails = true;
    SetText(string, "#n");
    EXPECT_EQ(FillDefaultPlaceholder(string, 1, nullptr), kPlaceholderOther);
    // The delegate wrote 41 before it failed, so 42 here would mean that its result had been
    // ignored.
    EXPECT_EQ(Text(string), "-2147483646");

    SetText(string, "on #d");
    EXPECT_EQ(FillDefaultPlaceholder(string, 1, nullptr), kPlaceholderDate);
    // The date isn't fixed by the test, so it checks only that the words before it stay and that
    // something was added.
    EXPECT_GT(string[0], 3);
    EXPECT_EQ(Text(string).substr(0, 3), "on ");
    SetText(string, "#H");
    EXPECT_EQ(FillDefaultPlaceholder(string, 1, nullptr), kPlaceholderTime);
    EXPECT_NE(Text(string), "#H");

    // An unknown letter, no "#" at all and a "#" with nothing after it leave the text untouched
    // and report the ordinary kind.
    for (const char* unchanged : {"#x", "none", "end#"}) {
        SCOPED_TRACE(unchanged);
        SetText(string, unchanged);
        EXPECT_EQ(FillDefaultPlaceholder(string, 1, nullptr), kPlaceholderOther);
        EXPECT_EQ(Text(string), unchanged);
    }
}

TEST_F(TextReferencesTest, DefaultValuesDropAnotherLettersPair)
{
    struct Case {
        const char* text;
        const char* expanded;   // null: the date or the time, checked by kind
        uint8_t kind;
    };
    // Unlike FillDefaultPlaceholder, this call removes "#" and the letter when the letter has no
    // meaning: "Fre#xsh" becomes "Fresh". A digit isn't a letter, so "#1a" stays.
    const Case cases[] = {
        {"Fre#xsh", "Fresh", kPlaceholderOther},
        {"#Q", "", kPlaceholderOther},
        {"a#zb#D", "ab#D", kPlaceholderOther},   // only the first "#" counts
        {"#1a", "#1a", kPlaceholderOther},
        {"none", "none", kPlaceholderOther},
        {"end#", "end#", kPlaceholderOther},
        {"No #N.", "No 42.", kPlaceholderOther},
        {"#D", nullptr, kPlaceholderDate},
        {"#h", nullptr, kPlaceholderTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned char string[256];
        SetText(string, c.text);
        EXPECT_EQ(ExpandDefaultValue(string, 1, nullptr), c.kind);
        if (c.expanded != nullptr)
            EXPECT_EQ(Text(string), c.expanded);
        else
            EXPECT_NE(Text(string), c.text);
    }
}

TEST_F(TextReferencesTest, InsertingBytes)
{
    OwnedHandle h(HandleOf("ad"));
    // The arguments are the count, the bytes, the handle and the offset: two bytes at offset 1 go
    // between "a" and "d".
    EXPECT_TRUE(InsertBytes(2, "bc", h.Get(), 1));
    EXPECT_EQ(BytesOf(h.Get()), "abcd");
    // The literal is split because "e" and "f" are hexadecimal digits and would otherwise be read
    // as part of the escape.
    unsigned char tail[] = "\x02" "ef";
    // Offset 4 equals the size, so inserting at the very end is allowed and appends.
    EXPECT_TRUE(InsertPString(4, h.Get(), tail));
    EXPECT_EQ(BytesOf(h.Get()), "abcdef");
    // Offsets past the end or below 0 are refused: 7 is one more than the six bytes there, and the
    // handle must keep its contents.
    EXPECT_FALSE(InsertBytes(1, "x", h.Get(), 7));
    EXPECT_FALSE(InsertBytes(1, "x", h.Get(), -1));
    EXPECT_EQ(BytesOf(h.Get()), "abcdef");
}

} // namespace

} // namespace TextReferencesTest_local
