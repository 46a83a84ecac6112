// The hierarchical list commands run from method text through the whole
// road of the program: tokenizer, interpreter, command walk over the
// program's syntax tables, dispatch and parameter access, over the list
// registry of the runtime.
#include "language/commands/HierListCommands.h"

#include "language/commands/tests/MethodTextFixture.h"

#include "language/runtime/HierList.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using hier::HListLiveCount;

// Builds lists by running method lines and reads the resulting variables as text, so lists are
// checked through the language and not through their objects. Many cases start from one shared
// tree of five items and add a few lines of their own. A second group passes values that name no
// live list and expects an error, apart from two commands that stay silent. The last test compares
// the registry's live count before and after lists are cleared.
class HierListCommandsTest : public MethodTextFixture {};

// A list of three top items, the second with two children through a
// sub-list: "b" (2) holds "b2" (22) and "b1" (21).
const std::vector<std::string> kHierTree = {
    "l:=New list",
    "Append to list(l;\"c\";3)",
    "s:=New list",
    "Append to list(s;\"b2\";22)",
    "Append to list(s;\"b1\";21)",
    "Append to list(l;\"b\";2;s;1=0)",
    "Append to list(l;\"a\";1)",
};

// The first argument is taken by value, so the shared tree is copied and stays unchanged for the
// next case. The extra lines go after it because they use the variables l and s that it fills.
std::vector<std::string> WithHierTree(std::vector<std::string> lines, const std::vector<std::string>& more)
{
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// Positions count the visible rows, so they shift when an item expands. The collapsed tree shows
// c, b, a as rows 1 to 3. Selecting reference 21, or asking for the position of 22, opens b and
// gives c, b, b2, b1, a: five rows, with b2 at 3 and a moved to 5. After sorting and opening b the
// rows are a, b, b1, b2, c, which puts b1 at 3 and b2 at 4.
TEST_F(HierListCommandsTest, CommandsBuildQueryAndChangeTheTree)
{
    // The number after the list is a position for some commands and a reference for others. Get
    // list item and Select list item take positions, while inserting, deleting, setting and parent
    // lookup take references. Inserting at 1 therefore goes before a, whose reference is 1, and
    // the new item lands on row 3 of 4. Reference 0 means the last appended item when deleting,
    // but List item position looks for a real reference 0 and answers 0 when there is none.
    struct Case {
        const char* what;
        // Each case is one complete method, so lists made by its first lines are still at hand in
        // the later ones.
        std::vector<std::string> lines;
        // Pairs of a variable's name and its text once the method has ended. Numbers are written
        // in decimal and booleans as True or False; a position without an item gives reference 0
        // and an empty text.
        std::vector<std::pair<const char*, const char*>> expected;
    };
    // Some later rows depend on a change made through one list being seen by another. With b open
    // and b1 selected on row 4, deleting 21 from s leaves c, b, b2, a, so the asterisk now reads a
    // on row 4. In the loop case b already holds a; attaching b under a is refused, and counting b
    // with * gives 2. List to array adds the three top items after the one element already there,
    // giving 4, and leaves the children out.
    const Case cases[] = {
        {"a new list is a list and empty", {"l:=New list", "n:=Count list items(l)", "b:=Is a list(l)"},
            {{"n", "0"}, {"b", "True"}}},
        {"collapsed children are counted only with *",
            WithHierTree(kHierTree, {"n:=Count list items(l)", "m:=Count list items(l;*)"}), {{"n", "3"}, {"m", "5"}}},
        {"an item is read by position",
            WithHierTree(kHierTree, {"Get list item(l;2;r;t;sub;e)"}), {{"r", "2"}, {"t", "b"}, {"e", "False"}}},
        {"reference 0 appended to an empty list reads back",
            {"l:=New list", "Append to list(l;\"zero\";0)", "Get list item(l;1;r;t)"}, {{"r", "0"}, {"t", "zero"}}},
        {"selecting by reference reveals and expands",
            WithHierTree(kHierTree, {"Select list item by reference(l;21)", "n:=Count list items(l)",
                            "Get list item(l;*;r;t)", "p:=List item parent(l;21)"}),
            {{"n", "5"}, {"r", "21"}, {"t", "b1"}, {"p", "2"}}},
        {"a Longint holding 3 is a position, not the star",
            WithHierTree(kHierTree, {"Longint variables(x)", "x:=3", "Select list item by reference(l;2)",
                            "Get list item(l;x;r;t)"}),
            {{"r", "22"}, {"t", "b2"}}},
        {"sorting orders every level",
            WithHierTree(kHierTree, {"Sort list(l)", "Select list item by reference(l;2)", "Get list item(l;1;r1;t1)",
                            "Get list item(l;3;r3;t3)", "Get list item(l;4;r4;t4)"}),
            {{"t1", "a"}, {"t3", "b1"}, {"t4", "b2"}}},
        {"sorting descending", WithHierTree(kHierTree, {"Sort list(l;<)", "Get list item(l;1;r;t)"}), {{"t", "c"}}},
        {"inserting goes before the item",
            WithHierTree(kHierTree, {"Insert in list(l;1;\"new\";9)", "Get list item(l;3;r;t)", "n:=Count list items(l)"}),
            {{"r", "9"}, {"t", "new"}, {"n", "4"}}},
        {"deleting 0 removes the last appended item",
            WithHierTree(kHierTree, {"Delete from list(l;0)", "n:=Count list items(l)", "Get list item(l;3;r;t)"}),
            {{"n", "2"}, {"r", "0"}, {"t", ""}}},
        {"position 0 looks for reference 0", WithHierTree(kHierTree, {"p:=List item position(l;0)"}), {{"p", "0"}}},
        {"the position of a hidden item reveals it",
            WithHierTree(kHierTree, {"p:=List item position(l;22)", "n:=Count list items(l)"}), {{"p", "3"}, {"n", "5"}}},
        {"a selection beyond the rows finds no item",
            WithHierTree(kHierTree, {"Select list item(l;100)", "Get list item(l;*;r;t)"}), {{"r", "0"}, {"t", ""}}},
        {"an item is renamed and renumbered",
            WithHierTree(kHierTree, {"Set list item(l;1;\"z\";30)", "Get list item(l;3;r;t)"}), {{"r", "30"}, {"t", "z"}}},
        {"setting sub-list 0 removes the children",
            WithHierTree(kHierTree, {"Set list item(l;2;\"b\";2;0)", "m:=Count list items(l;*)"}), {{"m", "3"}}},
        {"item properties round-trip",
            WithHierTree(kHierTree, {"Set list item properties(l;3;1=0;2;131072+5;255)",
                            "Get list item properties(l;3;en;st;ic;co)"}),
            {{"en", "False"}, {"st", "2"}, {"ic", "131077"}, {"co", "255"}}},
        {"list properties round-trip",
            WithHierTree(kHierTree, {"Set list properties(l;1;131072+7;20;1=1;1=1;1=1)", "Get list properties(l;ap;ni;lh;nd;ms;ed)"}),
            {{"ap", "1"}, {"ni", "131079"}, {"lh", "20"}, {"nd", "1"}, {"ms", "True"}, {"ed", "True"}}},
        {"the classic appearance resets the node icon",
            WithHierTree(kHierTree, {"Set list properties(l;2)", "Get list properties(l;ap;ni)"}), {{"ap", "2"}, {"ni", "138"}}},
        {"the Windows appearance resets the node icon",
            WithHierTree(kHierTree, {"Set list properties(l;2;5)", "Set list properties(l;1)", "Get list properties(l;ap;ni)"}),
            {{"ap", "1"}, {"ni", "140"}}},
        {"a copy is deep and has sub-lists made on demand",
            WithHierTree(kHierTree, {"c:=Copy list(l)", "m:=Count list items(c;*)", "Get list item(c;2;r;t;s1)",
                            "Get list item(c;2;r;t;s2)", "k:=Count list items(s1)", "same:=s1=s2",
                            "other:=s1#s"}),
            {{"m", "5"}, {"k", "2"}, {"same", "True"}, {"other", "True"}}},
        {"clearing keeps attached sub-lists",
            WithHierTree(kHierTree, {"Clear list(l)", "b:=Is a list(l)", "k:=Count list items(s)"}),
            {{"b", "False"}, {"k", "2"}}},
        {"clearing with * disposes sub-lists",
            WithHierTree(kHierTree, {"Clear list(l;*)", "b:=Is a list(s)"}), {{"b", "False"}}},
        {"a list refused as its own sub-list is ignored",
            {"l:=New list", "Append to list(l;\"x\";1)", "Set list item(l;1;\"x\";1;l;1=1)",
                "m:=Count list items(l;*)"},
            {{"m", "1"}}},
        {"a loop through two lists is refused",
            {"a:=New list", "b:=New list", "Append to list(a;\"a\";1)", "Append to list(b;\"b\";2;a;1=1)",
                "Set list item(a;1;\"a\";1;b;1=1)", "m:=Count list items(b;*)"},
            {{"m", "2"}}},
        {"an array becomes a list numbered 1, 2, 3",
            {"Text array(at;3)", "at{1}:=\"x\"", "at{2}:=\"y\"", "at{3}:=\"z\"", "l:=New list",
                "Append to list(l;\"old\";9)", "Array to list(at;l)", "n:=Count list items(l)",
                "Get list item(l;2;r;t)", "k:=OK"},
            {{"n", "3"}, {"r", "2"}, {"t", "y"}, {"k", "1"}}},
        {"an array with references becomes a list",
            {"Text array(at;2)", "at{1}:=\"x\"", "at{2}:=\"y\"", "Longint array(ids;2)", "ids{1}:=70",
                "ids{2}:=80", "l:=New list", "Array to list(at;l;ids)", "Get list item(l;2;r;t)"},
            {{"r", "80"}, {"t", "y"}}},
        {"a disposed list takes no array and leaves OK at 0",
            {"Text array(at;1)", "l:=New list", "Clear list(l)", "Array to list(at;l)", "k:=OK"}, {{"k", "0"}}},
        {"the top items are appended to arrays that hold elements",
            WithHierTree(kHierTree, {"Text array(out;1)", "out{1}:=\"kept\"", "Longint array(ids;1)", "ids{1}:=5",
                            "List to array(l;out;ids)", "n:=Array size(out)", "f:=out{1}", "t:=out{3}",
                            "m:=Array size(ids)", "r:=ids{3}"}),
            {{"n", "4"}, {"f", "kept"}, {"t", "b"}, {"m", "4"}, {"r", "2"}}},
        {"a row removed through its sub-list leaves the showing list's rows",
            WithHierTree(kHierTree, {"Select list item by reference(l;21)", "Delete from list(s;21)",
                                       "Get list item(l;*;r;t)", "n:=Count list items(l)"}),
            {{"r", "1"}, {"t", "a"}, {"n", "4"}}},
        {"the last appended item removed through the showing list is not used again",
            WithHierTree(kHierTree, {"Delete from list(l;21)", "Set list item(s;0;\"q\";5)",
                                       "Get list item(s;1;r;t)", "p:=List item parent(l;22)"}),
            {{"r", "22"}, {"t", "b2"}, {"p", "2"}}},
        {"several items are selected by position",
            WithHierTree(kHierTree, {"Set list properties(l;0;0;0;1=0;1=1)", "Longint array(ar;2)", "ar{1}:=1", "ar{2}:=3",
                            "Select list item(l;1;ar)", "Selected list items(l;out)", "n:=Array size(out)",
                            "x:=out{2}"}),
            {{"n", "2"}, {"x", "3"}}},
        {"selecting several, the asterisk reads the selected row, not the first marked one",
            WithHierTree(kHierTree, {"Set list properties(l;0;0;0;1=0;1=1)", "Longint array(ar;2)", "ar{1}:=1",
                            "ar{2}:=3", "Select list item(l;3;ar)", "Get list item(l;*;r;t)"}),
            {{"r", "1"}, {"t", "a"}}},
        {"the current item is the result, by position or with the asterisk by reference",
            WithHierTree(kHierTree, {"Select list item(l;3)", "c:=Selected list items(l)",
                                       "Selected list items(l;out;*)", "r:=out{1}", "n:=Array size(out)",
                                       "d:=Selected list items(l;*)"}),
            {{"c", "3"}, {"r", "1"}, {"n", "1"}, {"d", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases reuse names such as r, t and n. A value left from the case before could
        // satisfy an expectation that this case's lines never met, so the variables are dropped
        // first.
        ReleaseProcessVariables(CurrentProcessVariables());
        // A failed run is recorded without ending the loop, so the remaining cases still report.
        EXPECT_EQ(Run(c.lines), 0);
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(Text(name), value) << name;
    }
}

// Crosses every command line with every bad reference, so the outcome must depend on the command
// and not on which wrong value it was handed.
TEST_F(HierListCommandsTest, BadListReferencesGiveError68ExceptGettingAnItem)
{
    struct Case {
        const char* what;
        std::string line;
        int16_t error;
    };
    const Case cases[] = {
        {"counting", "n:=Count list items(x)", kErrNotAList},
        {"appending", "Append to list(x;\"a\";1)", kErrNotAList},
        {"sorting", "Sort list(x)", kErrNotAList},
        {"copying", "n:=Copy list(x)", kErrNotAList},
        {"clearing", "Clear list(x)", kErrNotAList},
        {"selecting", "Select list item(x;1)", kErrNotAList},
        {"properties", "Set list properties(x;1)", kErrNotAList},
        {"redrawing", "Redraw list(x)", kErrNotAList},
        {"getting an item is silent", "Get list item(x;1;r)", 0},
        {"the question is silent", "b:=Is a list(x)", 0},
    };
    // These are spliced into the method as source text, so the last one is a variable name: x then
    // receives the reference of a list that existed and was cleared, while the others are plain
    // numbers.
    const char* references[] = {"0", "1", "-1", "2147483647", "d"};
    for (const char* reference : references) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " with " + reference);
            ReleaseProcessVariables(CurrentProcessVariables());
            // "d" is a list that was disposed.
            const std::vector<std::string> lines = {"d:=New list", "Clear list(d)",
                std::string("x:=") + reference, "r:=-5", c.line};
            // The faulty line comes last in the method, after x and r are set, so the result
            // belongs to that line alone.
            EXPECT_EQ(Run(lines), c.error);
            // The rfind call with start 0 tests whether the line begins with Get. Of the two
            // silent commands only that one is handed r, so only there does the marker value
            // matter.
            if (c.error == 0 && c.line.rfind("Get", 0) == 0) {
                // With no list at all the output variable is left untouched and keeps -5. This
                // differs from a live list without an item at the position, where r becomes 0.
                EXPECT_EQ(Text("r"), "-5");
            }
        }
    }
}

TEST_F(HierListCommandsTest, DisposedListsLeaveTheRegistry)
{
    // A starting count is kept instead of expecting zero, so lists that are alive before this test
    // do not disturb the comparison.
    const int32_t before = HListLiveCount();
    // Reading item 2 of the copy with a sub-list variable makes the copy's own sub-list, which
    // then has to go as well. Both clears need the asterisk, since a plain Clear list leaves
    // attached sub-lists alive and the count would stay higher.
    ASSERT_EQ(Run(WithHierTree(kHierTree, {"c:=Copy list(l)", "Get list item(c;2;r;t;s1)", "Clear list(c;*)",
                                 "Clear list(l;*)"})),
        0);
    // Back at the starting count, l, s, the copy and the sub-list made for it have all left the
    // registry.
    EXPECT_EQ(HListLiveCount(), before);
}

} // namespace
