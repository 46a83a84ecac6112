// Preferences by element path over an in-memory document: creating and
// finding elements, value encodings, arrays, record lists, comments,
// parsing with its error text, and serialisation.
#include "xml/VXmlPrefs.h"
#include "xml/VXmlPrefsImpl.h"

#include "framework/core/VArrayDate.h"
#include "framework/core/VArrayHour.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VArrayListOf.h"
#include "framework/core/VMemoryMgr.h"
#include "xml/VXmlComplexNode.h"
#include "xml/tests/XmlTestSupport.h"
#include "platform/toolbox/HandleLockGuard.h"

#include <xercesc/dom/DOM.hpp>

#include <gtest/gtest.h>

namespace VXmlPrefsTest_local {

using namespace xmltest;

namespace {

// The serialised document as a string (without a leading byte-order mark).
std::string Serialized(VXmlPrefs& prefs, xercesc::DOMNode* node = nullptr, bool pretty = false)
{
    // Serialize leaves its result inside prefs, where SerializedBytes picks it up, so the bytes
    // may be fetched only after it has returned true.
    if (!prefs.Dom().Serialize(pretty, node))
        return "<none>";
    Handle bytes = prefs.SerializedBytes();
    // The lock keeps the handle's memory in place while it is copied. The length comes from the
    // handle's size, so no terminating zero is relied on.
    HandleLockGuard lock(bytes);
    std::string text(lock.Data(), gMemoryMgr->GetHandleSize(bytes));
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    return text;
}

// Parses text into prefs, which must succeed.
void Load(VXmlPrefs& prefs, const std::string& text)
{
    // A fatal assertion leaves only this helper, not the test that called it; after a failed parse
    // the test runs on and its later checks fail too.
    ASSERT_TRUE(prefs.ParseText(text.c_str())) << text;
}

// Absent elements give "<missing>" and empty ones give "", a difference that the array and record
// tests below depend on.
std::string Value(VXmlPrefs& prefs, const char* path)
{
    VText value;
    if (!prefs.GetValueAsText(path, value))
        return "<missing>";
    return Ascii(value);
}

// A record with two fields, Name and Size; counts the live instances.
class TestRecord : public VXmlComplexNode {
public:
    // Raised in the default constructor and lowered in the destructor. Tests compare it before and
    // after a scope to find records that were not deleted.
    static int sLive;
    TestRecord()
        : VXmlComplexNode("Entry", 2)
    {
        ++sLive;
    }
    // Delegating to the default constructor raises the live count exactly once for this way of
    // building a record too.
    TestRecord(const std::string& name, const std::string& size)
        : TestRecord()
    {
        fName = name;
        fSize = size;
    }
    ~TestRecord() override { --sLive; }

    // The caller owns the new record. ReadNodeList is handed a prototype of this class, and the
    // records it puts in the list are deleted by RecordList.
    VXmlComplexNode* NewInstance() const override { return new TestRecord(); }
    // Field numbers start at 1, so 0 and 3 are both refused; a refusal leaves the name as it was.
    bool GetFieldName(int32_t index, VString& name) const override
    {
        if (index < 1 || index > 2)
            return false;
        name.FromAnsiCString(index == 1 ? "Name" : "Size");
        return true;
    }
    bool GetFieldValue(int32_t index, VString& value) const override
    {
        if (index < 1 || index > 2)
            return false;
        value.FromAnsiCString((index == 1 ? fName : fSize).c_str());
        return true;
    }
    // Text is stored in narrow form, which is enough because the tests use ASCII values. A number
    // outside 1 to 2 changes neither field.
    bool SetFieldValue(int32_t index, const VString& value) override
    {
        if (index < 1 || index > 2)
            return false;
        (index == 1 ? fName : fSize) = Ascii(value);
        return true;
    }

    std::string fName;
    std::string fSize;
};
int TestRecord::sLive = 0;

// Deletes the records a list holds.
struct RecordList {
    // Every pointer in the list must come from new, since the destructor deletes them; a record on
    // the stack must not be added here.
    VArrayListPtrOf<VXmlComplexNode*> list;
    ~RecordList() { list.RemoveAll(/*keep=*/false); }
    // The cast holds because the tests fill the list only with TestRecord objects, made by hand or
    // from a TestRecord prototype. Positions count from 1.
    TestRecord* At(int32_t i) { return static_cast<TestRecord*>(list.GetAt(i)); }
};

} // namespace

// --- creating and finding ---

TEST(VXmlPrefs, FirstSetCreatesTheDocument)
{
    VXmlPrefs prefs;
    EXPECT_EQ(prefs.Dom().Document(), nullptr);
    // Starts at 9 so that the next check proves a failed read writes 0 and does not leave the
    // variable alone.
    int32_t value = 9;
    EXPECT_FALSE(prefs.GetValueAsLong("/ClientLocal/RequestClientLog", value));
    EXPECT_EQ(value, 0);
    ASSERT_TRUE(prefs.SetLongAt("/ClientLocal/RequestClientLog", 0));
    ASSERT_NE(prefs.Dom().Document(), nullptr);
    EXPECT_TRUE(prefs.GetValueAsLong("/ClientLocal/RequestClientLog", value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(Contains(Serialized(prefs), "<ClientLocal><RequestClientLog>0</RequestClientLog></ClientLocal>"))
        << Serialized(prefs);
}

TEST(VXmlPrefs, PathFormsWalkAlike)
{
    VXmlPrefs prefs;
    ASSERT_TRUE(prefs.SetTextAt("/R/A/B", "x"));
    EXPECT_EQ(Value(prefs, "R/A/B"), "x");
    EXPECT_EQ(Value(prefs, "/R/A/B/"), "x");
    // Indexes count from 1 and a component without one means the first match, so A[1]/B[1] and A/B
    // reach the same element.
    EXPECT_EQ(Value(prefs, "/R/A[1]/B[1]"), "x");
    EXPECT_EQ(Value(prefs, "/R/A/b"), "<missing>") << "names match with case";
    EXPECT_EQ(Value(prefs, "/R/A/B[2]"), "<missing>");
}

TEST(VXmlPrefs, RootMismatchFailsForReadingAndWriting)
{
    VXmlPrefs prefs;
    Load(prefs, "<Root><Key>1</Key></Root>");
    // A snapshot of the whole document, so that a half-finished change by the refused sets, such
    // as a stray New element, would be seen.
    const std::string before = Serialized(prefs);
    EXPECT_EQ(Value(prefs, "/Other/Key"), "<missing>");
    EXPECT_FALSE(prefs.SetTextAt("/Other/Key", "2"));
    EXPECT_FALSE(prefs.SetLongAt("/Other/New", 2));
    EXPECT_EQ(Serialized(prefs), before) << "a document is never given a second root";
}

TEST(VXmlPrefs, IndexedComponentAppendsTheMissingElements)
{
    VXmlPrefs prefs;
    Load(prefs, "<R><P><Item>a</Item><Other/></P></R>");
    // P holds one Item and the third is asked for, so two are appended at the end of P, behind
    // Other. The one in between stays empty, and only the last gets the text.
    ASSERT_TRUE(prefs.SetTextAt("/R/P/Item[3]", "c"));
    EXPECT_EQ(Value(prefs, "/R/P/Item[1]"), "a");
    EXPECT_EQ(Value(prefs, "/R/P/Item[2]"), "");
    EXPECT_EQ(Value(prefs, "/R/P/Item[3]"), "c");
    EXPECT_TRUE(Contains(Serialized(prefs), "<P><Item>a</Item><Other/><Item/><Item>c</Item></P>"))
        << Serialized(prefs);

    EXPECT_FALSE(prefs.SetTextAt("/R/P/Item[5000000]", "far")) << "an index beyond reason is refused";
    // Three Item elements exist by now, so the appended one is found as Item[4]. That also shows
    // that the refused index above added nothing.
    ASSERT_TRUE(prefs.SetTextAt("/R/P/Item[0]", "new")) << "an index below 1 appends one element";
    EXPECT_EQ(Value(prefs, "/R/P/Item[4]"), "new");
}

TEST(VXmlPrefs, ValueOfElementsWhoseFirstChildIsNoText)
{
    VXmlPrefs prefs;
    Load(prefs, "<R><C><!-- note -->text</C><E><Inner>x</Inner></E><Empty/></R>");
    for (const char* path : {"/R/C", "/R/E", "/R/Empty"}) {
        // Old text and the null flag are both set beforehand. The getter has to clear both, since
        // an element without leading text yields an empty value and not a null one.
        VText value = Text("stale");
        value.SetNull(true);
        EXPECT_TRUE(prefs.GetValueAsText(path, value)) << path;
        EXPECT_EQ(value.GetLength(), 0) << path;
        EXPECT_FALSE(value.IsNull()) << path;
    }
    // Setting replaces the first child, here the comment, and leaves the rest. The element then
    // has two text nodes side by side, "replaced" and "text"; reading returns just the first,
    // while the serialised form runs them together.
    ASSERT_TRUE(prefs.SetTextAt("/R/C", "replaced"));
    EXPECT_EQ(Value(prefs, "/R/C"), "replaced");
    EXPECT_TRUE(Contains(Serialized(prefs), "<C>replacedtext</C>")) << "only the comment was replaced";
}

TEST(VXmlPrefs, FindNode)
{
    VXmlPrefs prefs;
    // The third argument allows missing elements to be created and the fourth forces a new one.
    // Even with creation allowed, a null start and no document give null back.
    EXPECT_EQ(prefs.Dom().FindNode(nullptr, Text("/R/A"), true, false), nullptr) << "no document: start unchanged";
    Load(prefs, "<!-- leading --><R><A><B>1</B></A></R>");
    xercesc::DOMNode* b = prefs.Dom().FindNode(nullptr, Text("/R/A/B"), false, false);
    ASSERT_NE(b, nullptr) << "a comment before the root does not hide it";
    xercesc::DOMNode* a = prefs.Dom().FindNode(nullptr, Text("R/A"), false, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(prefs.Dom().FindNode(a, Text("A/B"), false, false), b) << "the first component names the start node";
    // Nothing is found although A has a child B: without the append flag the first component must
    // match the start node's own name, and that is A.
    EXPECT_EQ(prefs.Dom().FindNode(a, Text("B"), false, false), nullptr);

    // With the append flag the path is simply the name of a new child, so B lands directly under
    // A, next to the existing B.
    xercesc::DOMNode* appended = prefs.Dom().FindNode(a, Text("B"), true, true);
    ASSERT_NE(appended, nullptr);
    EXPECT_NE(appended, b) << "append adds a new element even when one exists";
    // Creation without appending walks from A itself: the component A matches the start node, then
    // C is added below it and D below C.
    xercesc::DOMNode* deep = prefs.Dom().FindNode(a, Text("A/C/D"), true, false);
    ASSERT_NE(deep, nullptr);
    EXPECT_TRUE(Contains(Serialized(prefs), "<A><B>1</B><B/><C><D/></C></A>")) << Serialized(prefs);
}

// --- value encodings ---

TEST(VXmlPrefs, Booleans)
{
    VXmlPrefs prefs;
    ASSERT_TRUE(prefs.SetBooleanAt("/R/Yes", true));
    ASSERT_TRUE(prefs.SetBooleanAt("/R/No", false));
    EXPECT_EQ(Value(prefs, "/R/Yes"), "True");
    EXPECT_EQ(Value(prefs, "/R/No"), "False");

    // One stored text, whether it is recognised as a boolean, and the value that must come out
    // either way.
    struct Row {
        const char* stored;
        bool found;
        bool value;
    };
    // Only the two words count, in any mix of cases. Nothing is trimmed, so a leading space is
    // enough to make " true" unrecognised, and "1" is not a boolean.
    const Row rows[] = {
        {"true", true, true}, {"TRUE", true, true}, {"tRuE", true, true},
        {"false", true, false}, {"False", true, false},
        {"yes", false, false}, {"1", false, false}, {"", false, false}, {" true", false, false},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(prefs.SetTextAt("/R/Flag", row.stored));
        // Starts as the opposite of the expected value, which proves the getter writes its result
        // even when it fails; an unrecognised text must turn true into false.
        bool value = !row.value;
        EXPECT_EQ(prefs.GetBooleanAt("/R/Flag", value), row.found) << '"' << row.stored << '"';
        EXPECT_EQ(value, row.value) << '"' << row.stored << '"';
    }
}

TEST(VXmlPrefs, LongsDatesAndTimes)
{
    VXmlPrefs prefs;
    ASSERT_TRUE(prefs.SetLongAt("/R/N", -42));
    EXPECT_EQ(Value(prefs, "/R/N"), "-42");
    ASSERT_TRUE(prefs.SetTextAt("/R/Empty", ""));
    int32_t number = 7;
    // Empty text is a valid number zero: the read succeeds, unlike that of a missing element, and
    // overwrites the 7.
    EXPECT_TRUE(prefs.GetValueAsLong("/R/Empty", number));
    EXPECT_EQ(number, 0);

    // The record lists day, month, year, so {5, 3, 2024} is stored as 2024-03-05, with the time
    // part all zeros.
    ASSERT_TRUE(prefs.SetDateAt("/R/D", VDate(VDateRecord{5, 3, 2024})));
    EXPECT_EQ(Value(prefs, "/R/D"), "2024-03-05T00:00:00");
    VDate date;
    ASSERT_TRUE(prefs.GetDateAt("/R/D", date));
    EXPECT_EQ(date.GetDate().year, 2024);
    EXPECT_EQ(date.GetDate().month, 3);
    EXPECT_EQ(date.GetDate().day, 5);
    ASSERT_TRUE(prefs.SetTextAt("/R/Bad", "2024-13-40T00:00:00"));
    // Month 13 and day 40 do not make the read fail. The variable still holds 2024 from the read
    // above, so year 0 shows that it was really overwritten.
    ASSERT_TRUE(prefs.GetDateAt("/R/Bad", date));
    EXPECT_EQ(date.GetDate().year, 0) << "an invalid date becomes the empty date";

    // A time is a count of seconds: 46800 + 300 + 9 = 47109 for 13:05:09. It is stored behind a
    // date part of zeros and must come back as the same count.
    ASSERT_TRUE(prefs.SetTimeAt("/R/T", VHour(3600 * 13 + 60 * 5 + 9)));
    EXPECT_TRUE(Contains(Value(prefs, "/R/T"), "0000-00-00T")) << Value(prefs, "/R/T");
    VHour time(0);
    ASSERT_TRUE(prefs.GetTimeAt("/R/T", time));
    EXPECT_EQ(time.GetTime(), 3600 * 13 + 60 * 5 + 9);
}

// --- arrays ---

TEST(VXmlPrefs, ShorterStringArrayLeavesTheOldItems)
{
    VXmlPrefs prefs;
    VArrayString five;
    for (const char* text : {"a", "b", "c", "d", "e"})
        five.AppendString(Text(text), false);
    ASSERT_TRUE(prefs.SetStringArrayAt("/R/List", five));
    VArrayString two;
    two.AppendString(Text("x"), false);
    two.AppendString(Text("y"), false);
    // The second write sets ItemsCount to 2 and overwrites Item1 and Item2 only. Item3 to Item5
    // stay in the document, and readers skip them because they go by the count.
    ASSERT_TRUE(prefs.SetStringArrayAt("/R/List", two));
    EXPECT_EQ(Value(prefs, "/R/List/ItemsCount"), "2");
    EXPECT_EQ(Value(prefs, "/R/List/Item3"), "c");
    EXPECT_EQ(Value(prefs, "/R/List/Item5"), "e");

    VArrayString read;
    // An item put in beforehand: if reading did not empty the array first, the count would be 3
    // and "old" would be in first place.
    read.AppendString(Text("old"), false);
    ASSERT_TRUE(prefs.GetStringArrayAt("/R/List", read));
    ASSERT_EQ(read.GetCount(), 2);
    VText text;
    read.GetText(text, nullptr, 1);
    EXPECT_EQ(Ascii(text), "x");
    read.GetText(text, nullptr, 2);
    EXPECT_EQ(Ascii(text), "y");
}

TEST(VXmlPrefs, ArraysOfEachKindRoundTrip)
{
    VXmlPrefs prefs;
    VArrayLong longs;
    longs.AppendLong(7, false);
    longs.AppendLong(-3, false);
    VArrayDate dates;
    dates.AppendDate(VDateRecord{31, 12, 1999}, false);
    VArrayHour times;
    times.AppendTime(59, false);
    // 86399 is the last second of a day, 23:59:59.
    times.AppendTime(86399, false);
    ASSERT_TRUE(prefs.SetLongArrayAt("/R/L", longs));
    ASSERT_TRUE(prefs.SetDateArrayAt("/R/D", dates));
    ASSERT_TRUE(prefs.SetTimeArrayAt("/R/T", times));

    VArrayLong longsBack;
    VArrayDate datesBack;
    VArrayHour timesBack;
    ASSERT_TRUE(prefs.GetLongArrayAt("/R/L", longsBack));
    ASSERT_TRUE(prefs.GetDateArrayAt("/R/D", datesBack));
    ASSERT_TRUE(prefs.GetTimeArrayAt("/R/T", timesBack));
    ASSERT_EQ(longsBack.GetCount(), 2);
    EXPECT_EQ(longsBack.GetLong(1), 7);
    EXPECT_EQ(longsBack.GetLong(2), -3);
    ASSERT_EQ(datesBack.GetCount(), 1);
    EXPECT_EQ(datesBack.GetDate(1).year, 1999);
    EXPECT_EQ(datesBack.GetDate(1).day, 31);
    ASSERT_EQ(timesBack.GetCount(), 2);
    EXPECT_EQ(timesBack.GetTime(1), 59);
    EXPECT_EQ(timesBack.GetTime(2), 86399);
}

TEST(VXmlPrefs, ArrayReadingStopsAtTheFirstMissingItem)
{
    VXmlPrefs prefs;
    // The count promises three items but Item2 is absent. Reading takes "a", stops at the gap with
    // a failure and never gets to "c".
    Load(prefs, "<R><L><ItemsCount>3</ItemsCount><Item1>a</Item1><Item3>c</Item3></L></R>");
    VArrayString read;
    EXPECT_FALSE(prefs.GetStringArrayAt("/R/L", read));
    EXPECT_EQ(read.GetCount(), 1) << "the items read so far stay";
    // The same array is passed again with one item still in it, so a count of 0 proves it is
    // emptied even when the path does not exist.
    EXPECT_FALSE(prefs.GetStringArrayAt("/R/Missing", read));
    EXPECT_EQ(read.GetCount(), 0) << "the array is emptied first";
}

// --- records ---

TEST(VXmlPrefs, RecordListsRoundTrip)
{
    VXmlPrefs prefs;
    {
        // The records live on the stack and the list merely points to them, so a plain list is
        // used here and not RecordList, which would delete them.
        VArrayListOf<VXmlComplexNode*> list;
        TestRecord one("one", "1");
        TestRecord two("two", "2");
        list.AddTail(&one);
        // The null keeps its place in the numbering: "two" is third in the list and so is written
        // to Entry[3], not Entry[2].
        list.AddTail(nullptr);
        list.AddTail(&two);
        ASSERT_TRUE(prefs.WriteNodeList("/R/Files", list));
    }
    EXPECT_EQ(Value(prefs, "/R/Files/Entry[1]/Name"), "one");
    EXPECT_EQ(Value(prefs, "/R/Files/Entry[3]/Size"), "2") << "written at its own index";
    EXPECT_EQ(Value(prefs, "/R/Files/Entry[2]/Name"), "<missing>") << "a null entry writes nothing";

    // Gives the second entry a field. Without one, reading would end there and the third record
    // would not be returned.
    ASSERT_TRUE(prefs.SetTextAt("/R/Files/Entry[2]/Name", "mid"));
    // Taken after the two stack records are gone and before the prototype exists, so that
    // everything counted from here on belongs to the inner scope.
    const int live = TestRecord::sLive;
    {
        RecordList read;
        TestRecord prototype;
        ASSERT_TRUE(prefs.ReadNodeList("/R/Files", "Entry", prototype, read.list));
        ASSERT_EQ(read.list.GetCount(), 3);
        EXPECT_EQ(read.At(1)->fName, "one");
        EXPECT_EQ(read.At(2)->fName, "mid");
        // No Size element was written for this entry, so the new record keeps its initial empty
        // text.
        EXPECT_EQ(read.At(2)->fSize, "");
        EXPECT_EQ(read.At(3)->fSize, "2");
    }
    EXPECT_EQ(TestRecord::sLive, live) << "no record leaked";
}

TEST(VXmlPrefs, RecordListReadingEnds)
{
    VXmlPrefs prefs;
    // The middle record has only a field that TestRecord does not know, so reading ends there with
    // one record, although the third is complete. Ending early still counts as success.
    Load(prefs, "<R><Files><Entry><Name>a</Name></Entry><Entry><Other>x</Other></Entry>"
                "<Entry><Name>c</Name></Entry></Files></R>");
    const int live = TestRecord::sLive;
    {
        RecordList read;
        TestRecord prototype;
        ASSERT_TRUE(prefs.ReadNodeList("/R/Files", "Entry", prototype, read.list));
        EXPECT_EQ(read.list.GetCount(), 1) << "the second record has no field with a value";
    }
    {
        RecordList read;
        // Allocated with new because emptying the list deletes what it holds; the live count at
        // the end proves that this record went with it.
        read.list.AddTail(new TestRecord("stale", "0"));
        TestRecord prototype;
        EXPECT_FALSE(prefs.ReadNodeList("/R/None", "Entry", prototype, read.list));
        EXPECT_EQ(read.list.GetCount(), 0);
    }
    EXPECT_EQ(TestRecord::sLive, live) << "the emptied list's records were deleted";

    TestRecord record;
    EXPECT_FALSE(prefs.ReadComplexNode("/R/Files/Entry[2]", record));
    // A single record is addressed by its own index, so the unusable second one does not stand in
    // the way of the third.
    EXPECT_TRUE(prefs.ReadComplexNode("/R/Files/Entry[3]", record));
    EXPECT_EQ(record.fName, "c");
}

TEST(VXmlPrefs, CommentReplacesTheOthersAndComesFirst)
{
    VXmlPrefs prefs;
    Load(prefs, "<R><K>1</K><!-- a --><L/><!-- b --></R>");
    // Both old comments go, wherever they stood among the children, and the new one is put before
    // K.
    ASSERT_TRUE(prefs.SetComment("/R", "new"));
    EXPECT_TRUE(Contains(Serialized(prefs), "<R><!--new--><K>1</K><L/></R>")) << Serialized(prefs);
    // The path does not exist yet, so setting a comment creates the element just as setting a
    // value does.
    ASSERT_TRUE(prefs.SetComment("/R/Empty", "only"));
    EXPECT_TRUE(Contains(Serialized(prefs), "<Empty><!--only--></Empty>")) << Serialized(prefs);
}

// --- parsing and serialising ---

TEST(VXmlPrefs, EmptyInputIsNoPreferences)
{
    VXmlPrefs prefs;
    // Starts with a document so that the checks below show that empty input removes the old one.
    Load(prefs, "<R/>");
    EXPECT_TRUE(prefs.ParseText(nullptr));
    EXPECT_EQ(prefs.Dom().Document(), nullptr);
    // The length decides, not the bytes: the buffer holds a full element, but with length 0
    // nothing of it is read.
    EXPECT_TRUE(prefs.ParseBuffer("<R/>", 0));
    EXPECT_EQ(prefs.Dom().Document(), nullptr);
    EXPECT_EQ(prefs.LastError(), nullptr);
}

TEST(VXmlPrefs, ParseErrorKeepsTheLocation)
{
    VXmlPrefs prefs;
    EXPECT_FALSE(prefs.ParseText("<R>\n<A>1</A>\n<B>2</C>\n</R>"));
    ASSERT_NE(prefs.LastError(), nullptr);
    const std::string error = Ascii(*prefs.LastError());
    const std::string where = " [line: 3, column: 7]";
    // The location must be the very end of the message. The size test demands some text before it
    // and also keeps the unsigned subtraction from wrapping round.
    EXPECT_TRUE(error.size() > where.size() && error.compare(error.size() - where.size(), where.size(), where) == 0)
        << error;

    EXPECT_FALSE(prefs.ParseText("not xml at all"));
    EXPECT_TRUE(Contains(Ascii(*prefs.LastError()), "[line: 1, column: 1]")) << Ascii(*prefs.LastError());
    EXPECT_FALSE(prefs.ParseText("   ")) << "white space holds no root element";

    Load(prefs, "<R><K>v</K></R>");
    EXPECT_EQ(Value(prefs, "/R/K"), "v") << "a later parse works";
}

TEST(VXmlPrefs, OutsideEntitiesAreNotRead)
{
    TempFolder folder;
    // A real, readable file, so its text would show up in K if the parser followed the reference.
    WriteFile(folder.File("secret.txt"), "secret");
    VXmlPrefs prefs;
    const std::string text = "<!DOCTYPE R [<!ENTITY e SYSTEM \"file://" + folder.File("secret.txt")
        + "\">]><R><K>&e;</K></R>";
    // The result is ignored on purpose: the parse may succeed or fail, as long as the file's
    // content does not end up in the value.
    prefs.ParseText(text.c_str());
    EXPECT_FALSE(Contains(Value(prefs, "/R/K"), "secret"));
}

TEST(VXmlPrefs, SerializeWholeDocumentOrOneNode)
{
    VXmlPrefs prefs;
    // Without a document there is nothing to write: the call fails and leaves no bytes to fetch.
    EXPECT_FALSE(prefs.Dom().Serialize(true, nullptr));
    EXPECT_EQ(prefs.SerializedBytes(), nullptr);
    // The byte E9 is an accented e in ISO-8859-1 but malformed as UTF-8 in this place, so both
    // reading and writing have to follow the declared encoding.
    Load(prefs, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R><K>caf\xE9</K></R>");
    xercesc::DOMNode* root = prefs.Dom().FindNode(nullptr, Text("/R"), false, false);
    ASSERT_NE(root, nullptr);
    // Passing the root gives the whole document with its XML declaration; passing K further down
    // gives that element alone, starting at its own tag.
    const std::string whole = Serialized(prefs, root, /*pretty=*/true);
    EXPECT_EQ(whole.compare(0, 5, "<?xml"), 0) << whole;
    EXPECT_TRUE(Contains(whole, "ISO-8859-1")) << "written in the document's own encoding";
    EXPECT_TRUE(Contains(whole, "caf\xE9")) << whole;
    EXPECT_TRUE(Contains(whole, "\r\n")) << "CR LF line ends";
    const std::string node = Serialized(prefs, prefs.Dom().FindNode(nullptr, Text("/R/K"), false, false));
    EXPECT_EQ(node.compare(0, 3, "<K>"), 0) << node;

    prefs.Clear();
    EXPECT_EQ(prefs.Dom().Document(), nullptr);
    EXPECT_EQ(prefs.SerializedBytes(), nullptr);
}

TEST(VXmlPrefs, NewDocumentCarriesTheNamespace)
{
    VXmlPrefs prefs;
    // Set before the first value, because that value is what creates the document and its root.
    prefs.SetNamespaceURI("http://namespace/reserved/2004/clientlocal");
    ASSERT_TRUE(prefs.SetLongAt("/ClientLocal/RequestClientLog", 0));
    const std::string text = Serialized(prefs);
    // The text goes through a second object, so the namespace checked is the one that was written
    // out and not just one kept in memory.
    VXmlPrefs again;
    Load(again, text);
    const XMLCh* uri = again.Dom().Document()->getDocumentElement()->getNamespaceURI();
    ASSERT_NE(uri, nullptr) << text;
    EXPECT_EQ(std::u16string(uri), u"http://namespace/reserved/2004/clientlocal");
    EXPECT_EQ(Value(again, "/ClientLocal/RequestClientLog"), "0") << "children match by local name";
}

TEST(VXmlPrefs, AttachDocument)
{
    VXmlPrefs source;
    Load(source, "<R><K>1</K></R>");
    // A deep copy made by the DOM belongs to the caller, and cloneNode returns it as a plain node,
    // hence the cast.
    xercesc::DOMDocument* copy = static_cast<xercesc::DOMDocument*>(source.Dom().Document()->cloneNode(true));
    VXmlPrefs prefs;
    ASSERT_TRUE(prefs.Dom().AttachDocument(copy));
    EXPECT_EQ(Value(prefs, "/R/K"), "1");
    // Attaching null lets go of the copy without destroying it. This has to come before the
    // release below, or prefs would be left pointing at a deleted document.
    ASSERT_TRUE(prefs.Dom().AttachDocument(nullptr));
    EXPECT_EQ(prefs.Dom().Document(), nullptr);
    // The test still owns the copy after both attach calls and so has to release it here.
    copy->release();
}

} // namespace VXmlPrefsTest_local
