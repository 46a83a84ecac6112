// The array commands run from method text through the whole road: the
// tokenizer, the statement interpreter, the command walk over the syntax
// tables of the program's resource file, the dispatch into the handler
// table and the parameter access over the runtime's variables.
#include "language/commands/ArrayCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/LanguageCommands.h"
#include "language/commands/tests/MethodTextFixture.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LanguageRuntime.h"
#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/StringLists.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads results straight from the runtime's variables instead of through more method text, so a
// check does not depend on the array commands being tested.
class ArrayCommandsTest : public MethodTextFixture {
protected:
    // Elements 1 to the end of a process array variable, as texts each
    // followed by ",".
    static std::string Elements(const char* name)
    {
        unsigned char pascal[64];
        pascal[0] = uint8_t(std::strlen(name));
        std::memcpy(pascal + 1, name, pascal[0]);
        ValueCell array;
        ResetCell(&array);
        if (!GetVarRefValue(kProcessVariableKind, pascal, &array, 0))
            return "<none>";
        std::string joined;
        for (int32_t i = 1; i <= ArrayLastIndex(&array); ++i) {
            ValueCell element;
            ResetCell(&element);
            // The element is fetched as a copy, so clearing it after the conversion to text cannot
            // touch the array itself.
            GetArrayElementValue(&array, i, -1, /*copy=*/true, &element);
            unsigned char text[256];
            ValueToText(&element, -1, text, sizeof text, 0);
            ClearValue(&element);
            joined += std::string(reinterpret_cast<const char*>(text + 1), text[0]) + ",";
        }
        return joined;
    }
};

TEST_F(ArrayCommandsTest, DeclaringCreatesResizesAndKeepsElements)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* elements;
    };
    // Declaring an existing array again resizes it: a{2} = 7 is still there after growing from 2
    // to 4 elements, and new elements read as 0. Declaring another kind starts afresh, so the two
    // texts give way to a single 0. The string length counts characters, so 3 cuts "abcdef" to
    // "abc".
    const Case cases[] = {
        {"a new real array", {"Real array(a;5)"}, "0,0,0,0,0,"},
        {"a longint array grown keeps its elements", {"Longint array(a;2)", "a{2}:=7", "Longint array(a;4)"},
            "0,7,0,0,"},
        {"shrunk keeps the first elements", {"Longint array(a;5)", "a{1}:=3", "Longint array(a;1)"}, "3,"},
        {"a negative count does nothing", {"Real array(a;3)", "Real array(a;-1)"}, "0,0,0,"},
        {"a text array", {"Text array(a;2)", "a{2}:=\"x\""}, ",x,"},
        {"a string array of length 3 cuts what it stores", {"String array(3;a;2)", "a{1}:=\"abcdef\""}, "abc,,"},
        {"another kind replaces the array", {"Text array(a;2)", "Integer array(a;1)"}, "0,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Run(c.lines), 0);
        EXPECT_EQ(Elements("a"), c.elements);
        // Without this the next case would resize the array left by this one instead of creating
        // its own.
        ReleaseProcessVariables(CurrentProcessVariables());
    }
}

TEST_F(ArrayCommandsTest, ArraySizeOfAValueThatIsNoArrayIsError52)
{
    ASSERT_EQ(Run({"Longint array(a;12)", "size:=Array size(a)"}), 0);
    // Element 0 is not part of the size.
    EXPECT_EQ(Text("size"), "12");
    EXPECT_EQ(Run({"x:=3", "size:=Array size(x)"}), kErrArgNotAnArray);
}

TEST_F(ArrayCommandsTest, SortArraySortsOneArrayAscendingOrAsMarked)
{
    ASSERT_EQ(Run({"Real array(a;5)", "a{1}:=3", "a{2}:=-1", "a{3}:=2.5", "a{4}:=3", "a{5}:=0", "Sort array(a)"}), 0);
    EXPECT_EQ(Elements("a"), "-1,0,2.5,3,3,");
    // The second sort starts from the ascending result and needs the marker to turn it round;
    // without a marker a single array sorts ascending.
    ASSERT_EQ(Run({"Sort array(a;<)"}), 0);
    EXPECT_EQ(Elements("a"), "3,3,2.5,0,-1,");
}

TEST_F(ArrayCommandsTest, ArraysSortTogetherByTheirKeys)
{
    ASSERT_EQ(Run({"Text array(names;4)", "Longint array(ages;4)", "names{1}:=\"d\"", "names{2}:=\"b\"",
                  "names{3}:=\"c\"", "names{4}:=\"a\"", "ages{1}:=2", "ages{2}:=1", "ages{3}:=2", "ages{4}:=1",
                  "Sort arrays(ages;>;names;<)"}),
        0);
    // The first key puts the rows with age 1, b and a, before those with age 2, d and c. Within
    // equal ages the second key sorts names descending, giving b,a and then d,c.
    EXPECT_EQ(Elements("ages"), "1,1,2,2,");
    EXPECT_EQ(Elements("names"), "b,a,d,c,");
}

TEST_F(ArrayCommandsTest, NumberDateAndBooleanKeysSortInTheirOwnOrder)
{
    // Dates by year, then month, then day; negative numbers below
    // positive ones; equal keys keep their order.
    ASSERT_EQ(Run({"Date array(d;5)", "Integer array(w;5)", "Boolean array(b;5)", "Text array(t;5)",
                  "d{1}:=!03/01/2024!", "d{2}:=!12/31/2023!", "d{3}:=!03/01/2024!", "d{4}:=!01/15/2024!",
                  "d{5}:=!12/31/2023!", "w{1}:=-3", "w{2}:=7", "w{3}:=12", "w{4}:=-300", "w{5}:=7", "b{2}:=True",
                  "t{1}:=\"a\"", "t{2}:=\"b\"", "t{3}:=\"c\"", "t{4}:=\"d\"", "t{5}:=\"e\"",
                  "Sort arrays(d;>;w;<;t)"}),
        0);
    // Rows b and e share the earliest date and the number 7, so they keep their order. Then comes
    // d in January, and for the March date c with 12 goes before a with -3, as the second key is
    // descending.
    EXPECT_EQ(Elements("t"), "b,e,d,c,a,");
    // The Boolean array took no part in the first sort, so its True still sits at row 2, where e
    // now is. That row comes first, and the others follow by number: -300, -3, 7, 12. The arrays
    // without a marker, t and d, are only carried along.
    ASSERT_EQ(Run({"Sort arrays(b;<;w;>;t;d)"}), 0);
    EXPECT_EQ(Elements("t"), "e,d,a,b,c,") << "the Boolean stayed at row 2, now e's";
}

TEST_F(ArrayCommandsTest, ArraysNamedByPointersSortAsTheirNumbersSay)
{
    // ages a descending key, names sorted along, ids an ascending key.
    ASSERT_EQ(Run({"Text array(names;4)", "Longint array(ages;4)", "Integer array(ids;4)", "names{1}:=\"d\"",
                  "names{2}:=\"b\"", "names{3}:=\"c\"", "names{4}:=\"a\"", "ages{1}:=2", "ages{2}:=1",
                  "ages{3}:=2", "ages{4}:=1", "ids{1}:=4", "ids{2}:=3", "ids{3}:=2", "ids{4}:=1",
                  "Pointer array(p;3)", "p{1}:=->ages", "p{2}:=->names", "p{3}:=->ids", "Real array(how;3)",
                  "how{1}:=-1", "how{2}:=0", "how{3}:=1", "Sort arrays(p;how)"}),
        0);
    // Descending ages put the rows of d and c first. Their ids 4 and 2 sort ascending, so c
    // precedes d; likewise a with id 1 precedes b with id 3.
    EXPECT_EQ(Elements("ages"), "2,2,1,1,");
    EXPECT_EQ(Elements("names"), "c,d,a,b,");
    EXPECT_EQ(Elements("ids"), "2,4,1,3,");

    struct Case {
        const char* what;
        const char* line;
        int16_t error;
    };
    // A case line either is the faulty sort itself or spoils one of the variables set up below,
    // after which the ordinary sort must fail with the given error.
    const Case cases[] = {
        {"directions that are no numbers", "Sort arrays(p;names)", kErrSortNotANumberArray},
        {"fewer directions than pointers", "Real array(how;2)", kErrSortCountsDiffer},
        {"a direction of 2", "how{3}:=2", kErrSortDirection},
        {"an empty pointer", "Pointer array(p;4)", kErrSortUndefinedPointer},
        {"a pointer to no array", "p{2}:=->x", kErrSortNotAnArray},
        {"a pointer to an element", "p{2}:=->names{1}", kErrSortNotAnArray},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds the pointers and directions that the previous case spoiled. The arrays ages,
        // names and ids are left from the sort above and must not be rebuilt, since the checks at
        // the end of the loop expect its order.
        ASSERT_EQ(Run({"x:=1", "Pointer array(p;3)", "p{1}:=->ages", "p{2}:=->names", "p{3}:=->ids",
                      "Real array(how;3)", "how{1}:=1", "how{2}:=0", "how{3}:=0"}),
            0);
        const std::string line = c.line;
        // Finding the text at position 0 is a test for how the line starts.
        if (line.rfind("Sort", 0) == 0) {
            EXPECT_EQ(Run({c.line}), c.error);
        } else {
            ASSERT_EQ(Run({c.line}), 0);
            // The directions must grow along with the pointers. With 4 pointers and 3 directions
            // the differing counts would be an error too, and the empty pointer would not be what
            // is tested.
            if (line.rfind("Pointer array(p;4)", 0) == 0)
                ASSERT_EQ(Run({"Real array(how;4)"}), 0);
            EXPECT_EQ(Run({"Sort arrays(p;how)"}), c.error);
        }
        // The directions ask for ascending ages, which would give 1,1,2,2. The unchanged order
        // shows that the refusal came before any element moved.
        EXPECT_EQ(Elements("ages"), "2,2,1,1,");
        EXPECT_EQ(Elements("names"), "c,d,a,b,");
    }
}

TEST_F(ArrayCommandsTest, ElementsAreInsertedAndDeletedWithinTheArray)
{
    struct Case {
        const char* what;
        const char* line;
        int16_t error;
        const char* elements;
    };
    // Negative positions are ignored without an error, while position 0 and positions above the
    // count are errors for deleting. Counts that run past the end are cut: deleting 5 elements
    // from position 4 removes only elements 4 and 5. Inserting above the count appends instead, so
    // position 20 puts the new zeros at 6 and 7.
    const Case cases[] = {
        {"delete past the end deletes to the end", "Delete from array(a;4;5)", 0, "1,2,3,"},
        {"insert past the end appends", "Insert in array(a;20;2)", 0, "1,2,3,4,5,0,0,"},
        {"insert in the middle", "Insert in array(a;2)", 0, "1,0,2,3,4,5,"},
        {"a negative position does nothing", "Insert in array(a;-1)", 0, "1,2,3,4,5,"},
        {"nor deletes anything", "Delete from array(a;-2)", 0, "1,2,3,4,5,"},
        {"delete at position 0", "Delete from array(a;0)", kErrArgIndexOutOfRange, "1,2,3,4,5,"},
        {"delete above the count", "Delete from array(a;6)", kErrArgIndexOutOfRange, "1,2,3,4,5,"},
        {"no elements", "Delete from array(a;2;0)", 0, "1,2,3,4,5,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declaring keeps existing elements, so size 0 comes first to discard what the previous
        // case left. The loop then fills the array with 1,2,3,4,5.
        ASSERT_EQ(Run({"Longint array(a;0)", "Longint array(a;5)", "For($i;1;5)", "a{$i}:=$i", "End for"}), 0);
        EXPECT_EQ(Run({c.line}), c.error);
        EXPECT_EQ(Elements("a"), c.elements);
    }
}

TEST_F(ArrayCommandsTest, RowsOfATwoDimensionalArrayAreInsertedAndDeleted)
{
    // Each row as its first column and its size, the rows joined by ",".
    const std::string rows = "v:=\"\"\nFor($i;1;Array size(t))\nv:=v+Value to text(t{$i}{1})+\"/\""
                             "+Value to text(Array size(t{$i}))+\",\"\nEnd for";
    // Puts the set-up of a table with three rows and two columns before the given lines, and the
    // loop that writes the rows into v after them, so that each run starts from the same rows 11,
    // 21 and 31.
    auto lines = [&](std::vector<std::string> before) {
        // Declaring the table with no rows first drops the rows of the previous run, which a plain
        // resize would have kept.
        before.insert(before.begin(), {"Longint array(t;0;2)", "Longint array(t;3;2)", "t{1}{1}:=11", "t{2}{1}:=21",
                                          "t{3}{1}:=31"});
        size_t start = 0;
        // Cuts the loop text at its line breaks into separate statements. The next search uses the
        // start set at the end of the body, and the last piece, which has no break after it, ends
        // the loop.
        for (size_t end = rows.find('\n'); ; end = rows.find('\n', start)) {
            before.push_back(rows.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return before;
    };
    ASSERT_EQ(Run(lines({"Insert in array(t;2)"})), 0);
    // The inserted row is a full row of two columns, cleared to 0, not an empty array.
    EXPECT_EQ(Text("v"), "11/2,0/2,21/2,31/2,");
    // Position 9 lies past the three rows, so the two new ones become rows 4 and 5. The assignment
    // to t{5}{2} succeeds only if the new row really has a second column.
    ASSERT_EQ(Run(lines({"Insert in array(t;9;2)", "t{5}{2}:=52"})), 0);
    EXPECT_EQ(Text("v"), "11/2,21/2,31/2,0/2,0/2,");
    ASSERT_EQ(Run(lines({"Delete from array(t;1;2)"})), 0);
    EXPECT_EQ(Text("v"), "31/2,");
    // The deletion is cut at the end and leaves row 11 alone; the insertion then pushes it down to
    // row 2.
    ASSERT_EQ(Run(lines({"Delete from array(t;2;9)", "Insert in array(t;1)", "t{1}{2}:=12"})), 0);
    EXPECT_EQ(Text("v"), "0/2,11/2,");
    // Works on the two rows the last run left, so position 3 is above the count.
    EXPECT_EQ(Run({"Delete from array(t;3)"}), kErrArgIndexOutOfRange);
}

TEST_F(ArrayCommandsTest, SortRefusesBeforeChangingAnything)
{
    struct Case {
        const char* what;
        const char* line;
        int16_t error;
    };
    // The sort needs at least one marked key, arrays of equal length, and nothing but arrays among
    // its arguments.
    const Case cases[] = {
        {"no direction marker", "Sort arrays(a;b)", kErrSortDirection},
        {"counts differ", "Sort arrays(a;>;c)", kErrSortCountsDiffer},
        {"a value that is no array", "Sort arrays(a;>;x)", kErrSortNotAnArray},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The elements 3,1,2 are deliberately unsorted, so a sort that started before the refusal
        // would show.
        ASSERT_EQ(Run({"Longint array(a;3)", "Longint array(b;3)", "Longint array(c;2)", "x:=1", "a{1}:=3", "a{2}:=1",
                      "a{3}:=2"}),
            0);
        EXPECT_EQ(Run({c.line}), c.error);
        EXPECT_EQ(Elements("a"), "3,1,2,");
    }
}

TEST_F(ArrayCommandsTest, SortMultipleArraysSortsTheCellsItIsGiven)
{
    ASSERT_EQ(Run({"Real array(a;3)", "Text array(t;3)", "Longint array(c;2)", "a{1}:=1.5", "a{2}:=-2", "a{3}:=7",
                  "t{1}:=\"one\"", "t{2}:=\"two\"", "t{3}:=\"three\""}),
        0);
    // Fetches a process variable into a cell; the names here must fit in 31 characters because of
    // the length byte.
    auto cellOf = [](const char* name, ValueCell* cell) {
        unsigned char pascal[32];
        pascal[0] = uint8_t(std::strlen(name));
        std::memcpy(pascal + 1, name, pascal[0]);
        ResetCell(cell);
        return GetVarRefValue(kProcessVariableKind, pascal, cell, 0);
    };
    ValueCell a;
    ValueCell t;
    ValueCell c;
    ASSERT_TRUE(cellOf("a", &a) && cellOf("t", &t) && cellOf("c", &c));
    // The number beside a cell is its direction: 1 sorts ascending, -1 descending, and 0 only
    // carries the array along. Here a has three elements and c two, so the call must fail and
    // leave a as it was.
    const SortedArray mismatched[] = {{&a, 1}, {&c, 0}};
    EXPECT_EQ(SortMultipleArrays(mismatched, 2), kErrSortCountsDiffer);
    EXPECT_EQ(Elements("a"), "1.5,-2,7,");
    const SortedArray byValue[] = {{&a, -1}, {&t, 0}};
    EXPECT_EQ(SortMultipleArrays(byValue, 2), 0);
    // Read back through the variables, not the cells: the sort worked on the arrays the variables
    // hold. Descending 7, 1.5, -2 brings the texts along as three, one, two.
    EXPECT_EQ(Elements("a"), "7,1.5,-2,");
    EXPECT_EQ(Elements("t"), "three,one,two,");
}

TEST_F(ArrayCommandsTest, SortingSortedAndEqualInputStaysFast)
{
    // Quadratic sorting of 50,000 equal or sorted elements would take
    // minutes; a merge sort takes milliseconds.
    for (const char* fill : {"a{$i}:=5", "a{$i}:=$i", "a{$i}:=50001-$i"}) {
        SCOPED_TRACE(fill);
        ASSERT_EQ(Run({"Longint array(a;50000)", "For($i;1;50000)", fill, "End for", "Sort array(a)"}), 0);
        const std::string sorted = Elements("a");
        std::vector<long> values;
        // Elements puts a comma after the last number too, so the search always finds one and the
        // loop ends exactly at the end of the text.
        for (size_t at = 0; at < sorted.size();) {
            const size_t comma = sorted.find(',', at);
            values.push_back(std::stol(sorted.substr(at, comma - at)));
            at = comma + 1;
        }
        EXPECT_EQ(values.size(), 50000u);
        // Equal neighbours count as sorted, which the first fill needs.
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    }
}

TEST_F(ArrayCommandsTest, RandomGivesNumbersFrom0To32767)
{
    // The two bounds start at the opposite ends of the range, so the draws pull low down and high
    // up towards the extremes actually seen.
    ASSERT_EQ(Run({"low:=32767", "high:=0", "For($i;1;2000)", "$r:=Random number", "If($r<low)", "low:=$r",
                  "End if", "If($r>high)", "high:=$r", "End if", "End for"}),
        0);
    EXPECT_GE(std::stoi(Text("low")), 0);
    EXPECT_LE(std::stoi(Text("high")), kRandomMask);
    // Fails if the 2000 draws were all the same number, which the two range checks alone would
    // accept.
    EXPECT_LT(std::stoi(Text("low")), std::stoi(Text("high")));
}

TEST_F(ArrayCommandsTest, CommandsReadAndWriteVariableArgumentsOfEveryKind)
{
    // A local, a process and an interprocess variable as the argument of a
    // command that reads the variable and writes it back.
    ASSERT_EQ(Run({"Longint array($a;2)", "$a{2}:=9", "Longint array($a;3)", "local:=Array size($a)",
                  "second:=$a{2}", "Real array(::shared;4)", "shared:=Array size(::shared)"}),
        0);
    // The locals end with the method, so their size and element are copied to process variables
    // that can be read after the run.
    EXPECT_EQ(Text("local"), "3");
    // The 9 must survive the resize from 2 to 3 elements, which reads the local array and writes
    // it back.
    EXPECT_EQ(Text("second"), "9");
    EXPECT_EQ(Text("shared"), "4");
    // The command state lives with the process's variables.
    EXPECT_NE(CurrentProcessVariables()->layerState, nullptr);
    EXPECT_EQ(CurrentCommandProcess(), CurrentProcessVariables()->layerState);
}

} // namespace

namespace {

using ArrayCopyFindAppendTest = ArrayCommandsTest;

// The suite name is an alias of ArrayCommandsTest, so these tests share its fixture and its
// Elements helper under a name of their own.
TEST_F(ArrayCopyFindAppendTest, ArraysAreCopiedSearchedCountedAndAppendedTo)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* variable;
        const char* expected;
    };
    // A search returns the index of the first match at or after its start: with 5 at elements 2
    // and 4 it gives 2, or 4 when it starts at 3. No match and a negative start both give -1
    // without an error. Appending a number to an undefined variable makes an array that keeps
    // fractions, so 1 and then 2.5 read back unchanged.
    const Case cases[] = {
        {"a copy is deep", {"Text array(a;2)", "a{1}:=\"x\"", "Copy array(a;b)", "a{1}:=\"y\""}, "b", "x,,"},
        {"a copy replaces another kind", {"Real array(a;1)", "a{1}:=2", "b:=\"text\"", "Copy array(a;b)"}, "b",
            "2,"},
        {"found from the first element", {"Longint array(a;4)", "a{2}:=5", "a{4}:=5", "r:=Find in array(a;5)"},
            "r", "2"},
        {"found from a later start", {"Longint array(a;4)", "a{2}:=5", "a{4}:=5", "r:=Find in array(a;5;3)"}, "r",
            "4"},
        {"not found", {"Text array(a;2)", "a{1}:=\"x\"", "r:=Find in array(a;\"z\")"}, "r", "-1"},
        {"a negative start finds nothing", {"Longint array(a;2)", "a{1}:=1", "r:=Find in array(a;1;-1)"}, "r",
            "-1"},
        {"counted", {"Longint array(a;4)", "a{2}:=5", "a{4}:=5", "r:=Count in array(a;5)"}, "r", "2"},
        {"appended to an undefined variable", {"Append to array(n;7)"}, "n", "7,"},
        {"appended to a text array", {"Text array(a;1)", "a{1}:=\"x\"", "Append to array(a;\"y\")"}, "a",
            "x,y,"},
        {"appended twice", {"Append to array(n;1)", "Append to array(n;2.5)"}, "n", "1,2.5,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Run(c.lines), 0);
        // The variable r receives a number and is read as text; the other names are arrays and are
        // read element by element.
        const std::string got = std::string(c.variable) == "r" ? Text("r") : Elements(c.variable);
        EXPECT_EQ(got, c.expected);
        // Two cases append to n and rely on it being undefined: if it were kept, the later one
        // would give 7,1,2.5 instead of 1,2.5.
        ReleaseProcessVariables(CurrentProcessVariables());
    }
}

TEST_F(ArrayCopyFindAppendTest, ValuesThatDoNotSuitTheArrayAreRefused)
{
    EXPECT_EQ(Run({"Text array(a;2)", "r:=Find in array(a;3)"}), kErrArgElementType);
    EXPECT_EQ(Run({"x:=3", "r:=Find in array(x;3)"}), kErrArgNotAnArray);
    EXPECT_EQ(Run({"x:=3", "Copy array(x;y)"}), kErrArgNotAnArray);
    EXPECT_EQ(Run({"Boolean array(b;1)", "Append to array(b;\"t\")"}), kErrArgElementType);
    ASSERT_EQ(Run({"Longint array(c;1)", "c{1}:=4"}), 0);
    // The comparison (1=1) passes a Boolean, which a longint array does not take. The check below
    // shows that the refused append did not leave the array one element longer.
    EXPECT_EQ(Run({"Append to array(c;(1=1))"}), kErrArgElementType);
    EXPECT_EQ(Elements("c"), "4,");
}

} // namespace
