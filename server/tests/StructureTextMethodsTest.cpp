// The methods and table access of a structure's description: the
// statements, their faults, the other readers stepping over a method's
// lines, and what kqstructure writes from them (the method table, the
// methods' tokenized code, the tables' load groups, the header's format).
#include "server/ServedUsers.h"
#include "server/ServerResourceStore.h"
#include "tools/kqstructure/StructureText.h"
#include "tools/kqstructure/StructureTextForms.h"
#include "tools/kqstructure/StructureTextMethods.h"
#include "tools/kqstructure/UsersText.h"

#include "structure/MethodCode.h"
#include "structure/StructureWriter.h"

#include "protocol/StructureFormat.h"

#include "framework/core/HandleHelpers.h"
#include "framework/files/PseudoResManager.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace StructureTextMethodsTest_local {

namespace {

// One text feeds three parsers. The method's body is full of traps: lines starting with "user",
// "table" and "end" look like statements of the structure or of the users, and "End if" looks like
// a closing line. Counting from 1, the first method statement is the eleventh line of the text,
// the number the parser must store with it.
constexpr const char* kDescription =
    "table People\n"
    "    field Name alpha\n"
    "end\n"
    "table Pay\n"
    "    field Amount real\n"
    "end\n"
    "access Pay Bosses\n"
    "user Designer\n"
    "user Boss startup \"Greet boss\"\n"
    "group Bosses members Boss\n"
    "method \"Greet boss\"\n"
    "    # not a comment here: a line of the method\n"
    "    user:=1\n"
    "    table:=2\n"
    "    If(user=1)\n"
    "        end:=3\n"
    "    End if\n"
    "end method\n"
    "method Empty\n"
    "end method\n";

TEST(StructureTextMethodsTest, MethodsAndAccessAreReadAndTheOtherReadersStepOverThem)
{
    StructureMethodsDescription methods;
    std::string error;
    ASSERT_EQ(ParseStructureMethods(kDescription, &methods, &error), 0) << error;
    ASSERT_EQ(methods.methods.size(), 2u);
    EXPECT_EQ(methods.methods[0].name, "Greet boss");
    // The lines are kept in order without their leading spaces, and neither the "method" line nor
    // "end method" is among them. "End if" stays in the list, since it belongs to the method and
    // does not close it.
    EXPECT_EQ(methods.methods[0].lines,
        (std::vector<std::string>{"# not a comment here: a line of the method", "user:=1", "table:=2",
            "If(user=1)", "end:=3", "End if"}));
    EXPECT_EQ(methods.methods[0].line, 11);
    EXPECT_TRUE(methods.methods[1].lines.empty());
    ASSERT_EQ(methods.access.size(), 1u);
    EXPECT_EQ(methods.access[0].table, "Pay");
    EXPECT_EQ(methods.access[0].group, "Bosses");

    // The method's "user", "table" and "end" lines are no statements of the
    // structure or the users.
    StructureDescription structure;
    ASSERT_EQ(ParseStructureText(kDescription, &structure, &error), 0) << error;
    EXPECT_EQ(structure.tables.size(), 2u);
    ServedUserTables users;
    ASSERT_EQ(ParseUsersText(kDescription, &users, &error), 0) << error;
    ASSERT_EQ(users.users[0].size(), 2u);
    // The startup method's name sits inside the user's record as a length byte at offset 52,
    // followed by its characters. Boss is entry 1 because Designer is described before it.
    const uint8_t* startup = users.users[0][1].record.bytes + 52;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(startup + 1), startup[0]), "Greet boss");
}

// Method text is the method's own: a lone quote or a line that reads like
// a form layout's statement is no fault of the description for any reader.
TEST(StructureTextMethodsTest, QuotesAndLayoutWordsInMethodTextAreTheMethods)
{
    // The vQuote line holds three quotes in a row, an odd number, so a reader that split it into
    // words like a statement would find a quote that is not closed. The "form" and "page" lines
    // would likewise be statements out of place.
    const std::string text = "table People\n    field Name alpha\nend\n"
                             "method Quotes\n"
                             "    vSpace:=\" \"\n"
                             "    vQuote:=Character(34)+\"\"\"\n"
                             "    form \"Input\" People\n"
                             "    page\n"
                             "end method\n";
    StructureMethodsDescription methods;
    std::string error;
    ASSERT_EQ(ParseStructureMethods(text, &methods, &error), 0) << error;
    ASSERT_EQ(methods.methods.size(), 1u);
    EXPECT_EQ(methods.methods[0].lines, (std::vector<std::string>{"vSpace:=\" \"",
                                            "vQuote:=Character(34)+\"\"\"", "form \"Input\" People", "page"}));
    StructureDescription structure;
    ASSERT_EQ(ParseStructureText(text, &structure, &error), 0) << error;
    ServedUserTables users;
    ASSERT_EQ(ParseUsersText(text, &users, &error), 0) << error;
    std::vector<StructureResource> forms;
    // ParseFormsText needs the description that ParseStructureText filled from the same text, so
    // the structure is parsed first.
    ASSERT_EQ(ParseFormsText(text, structure, &forms, &error), 0) << error;
    EXPECT_TRUE(forms.empty());
}

// The commands of a plug-in the methods call, in the order of its list;
// the other readers step over the statement.
TEST(StructureTextMethodsTest, PluginStatementsNameTheirCommandsInOrder)
{
    const std::string text = "table People\n    field Name alpha\nend\n"
                             "plugin 13000 First \"Second one\"\n"
                             "plugin 14950 \"@Area\" Insert\n";
    StructureMethodsDescription methods;
    std::string error;
    ASSERT_EQ(ParseStructureMethods(text, &methods, &error), 0) << error;
    ASSERT_EQ(methods.plugins.size(), 2u);
    EXPECT_EQ(methods.plugins[0].id, 13000);
    EXPECT_EQ(methods.plugins[0].commands, (std::vector<std::string>{"First", "Second one"}));
    EXPECT_EQ(methods.plugins[0].line, 4);
    EXPECT_EQ(methods.plugins[1].id, 14950);
    EXPECT_EQ(methods.plugins[1].commands, (std::vector<std::string>{"@Area", "Insert"}));
    StructureDescription structure;
    ASSERT_EQ(ParseStructureText(text, &structure, &error), 0) << error;
    ServedUserTables users;
    ASSERT_EQ(ParseUsersText(text, &users, &error), 0) << error;
}

// The methods the web server offers as web services, and those its WSDL
// lists; the other readers step over the statement.
TEST(StructureTextMethodsTest, WebServiceStatementsNameTheirMethods)
{
    // "Hidden one" has no method block in this text and is still accepted: the parser does not
    // check that a web service names a described method. Without the word wsdl the entry is kept
    // with inWsdl false.
    const std::string text = "method Add\nend method\nweb-service Add wsdl\nweb-service \"Hidden one\"\n";
    StructureMethodsDescription methods;
    std::string error;
    ASSERT_EQ(ParseStructureMethods(text, &methods, &error), 0) << error;
    ASSERT_EQ(methods.webServices.size(), 2u);
    EXPECT_EQ(methods.webServices[0].method, "Add");
    EXPECT_TRUE(methods.webServices[0].inWsdl);
    EXPECT_EQ(methods.webServices[0].line, 3);
    EXPECT_EQ(methods.webServices[1].method, "Hidden one");
    EXPECT_FALSE(methods.webServices[1].inWsdl);
    StructureDescription structure;
    ASSERT_EQ(ParseStructureText(text, &structure, &error), 0) << error;
    ServedUserTables users;
    ASSERT_EQ(ParseUsersText(text, &users, &error), 0) << error;
    for (const char* bad : {"web-service\n", "web-service Add wsdl more\n", "web-service Add soap\n"}) {
        EXPECT_EQ(ParseStructureMethods(bad, &methods, &error), -1) << bad;
        EXPECT_EQ(error, "line 1: expected: web-service METHOD [wsdl]") << bad;
    }
}

// A method's design comment: one per method, a text of 1 to 32000
// characters; the other readers step over the statement.
TEST(StructureTextMethodsTest, MethodCommentStatementsNameTheirMethodAndText)
{
    const std::string text = "method Add\nend method\nmethod-comment Add \"Adds two numbers\"\n";
    StructureMethodsDescription methods;
    std::string error;
    ASSERT_EQ(ParseStructureMethods(text, &methods, &error), 0) << error;
    ASSERT_EQ(methods.comments.size(), 1u);
    EXPECT_EQ(methods.comments[0].method, "Add");
    EXPECT_EQ(methods.comments[0].text, "Adds two numbers");
    EXPECT_EQ(methods.comments[0].line, 3);
    StructureDescription structure;
    ASSERT_EQ(ParseStructureText(text, &structure, &error), 0) << error;
    ServedUserTables users;
    ASSERT_EQ(ParseUsersText(text, &users, &error), 0) << error;
    // The text member is a std::string because one case is built at run time: 32001 characters,
    // one more than a comment may have. The empty text breaks the other end of the range. In the
    // last case both comments are well formed, and the fault is put on the second one's line.
    const struct {
        std::string text;
        const char* error;
    } bad[] = {
        {"method-comment Add\n", "line 1: expected: method-comment METHOD TEXT (a text of 1 to 32000 characters)"},
        {"method-comment Add \"\"\n", "line 1: expected: method-comment METHOD TEXT (a text of 1 to 32000 characters)"},
        {"method-comment Add \"" + std::string(32001, 'x') + "\"\n",
            "line 1: expected: method-comment METHOD TEXT (a text of 1 to 32000 characters)"},
        {"method-comment Add one\nmethod-comment Add two\n", "line 2: the method \"Add\" has its comment twice"},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(ParseStructureMethods(c.text, &methods, &error), -1) << c.text.substr(0, 40);
        EXPECT_EQ(error, c.error) << c.text.substr(0, 40);
    }
}

// The methods that are also database methods, by kind; the other readers
// step over the statement; a kind is named once, from 2 to 10.
TEST(StructureTextMethodsTest, DatabaseMethodStatementsNameTheirKinds)
{
    // Kind 10 is the upper end of the range, and "At end" names a method the text does not
    // describe. Parsing accepts both.
    const std::string text = "method Start\nend method\ndatabase-method 9 Start\ndatabase-method 10 \"At end\"\n";
    StructureMethodsDescription methods;
    std::string error;
    ASSERT_EQ(ParseStructureMethods(text, &methods, &error), 0) << error;
    ASSERT_EQ(methods.databaseMethods.size(), 2u);
    EXPECT_EQ(methods.databaseMethods[0].kind, 9);
    EXPECT_EQ(methods.databaseMethods[0].method, "Start");
    EXPECT_EQ(methods.databaseMethods[0].line, 3);
    EXPECT_EQ(methods.databaseMethods[1].kind, 10);
    EXPECT_EQ(methods.databaseMethods[1].method, "At end");
    StructureDescription structure;
    ASSERT_EQ(ParseStructureText(text, &structure, &error), 0) << error;
    ServedUserTables users;
    ASSERT_EQ(ParseUsersText(text, &users, &error), 0) << error;
    const char* const kExpected = "line 1: expected: database-method KIND METHOD (a kind of 2 to 10)";
    for (const char* bad : {"database-method\n", "database-method 9\n", "database-method 1 Start\n",
             "database-method 11 Start\n", "database-method 9x Start\n", "database-method 9 Start more\n"}) {
        EXPECT_EQ(ParseStructureMethods(bad, &methods, &error), -1) << bad;
        EXPECT_EQ(error, kExpected) << bad;
    }
    // The kind is the key, not the method: A and B differ, yet the second statement is refused
    // because kind 9 is taken.
    EXPECT_EQ(ParseStructureMethods("database-method 9 A\ndatabase-method 9 B\n", &methods, &error), -1);
    EXPECT_EQ(error, "line 2: the database method of kind 9 is named twice");
}

// The web server's settings a structure stores: a four-character type and
// a 32-bit number; the other readers step over the statement.
TEST(StructureTextMethodsTest, WebSettingStatementsNameTheirTypeAndNumber)
{
    const std::string text = "web-setting wcgi 0\nweb-setting wprs -40000\n";
    StructureMethodsDescription methods;
    std::string error;
    ASSERT_EQ(ParseStructureMethods(text, &methods, &error), 0) << error;
    ASSERT_EQ(methods.webSettings.size(), 2u);
    EXPECT_EQ(methods.webSettings[0].type, "wcgi");
    EXPECT_EQ(methods.webSettings[0].value, 0);
    EXPECT_EQ(methods.webSettings[1].type, "wprs");
    // -40000 does not fit in 16 bits, so it would come back changed if the value passed through a
    // short.
    EXPECT_EQ(methods.webSettings[1].value, -40000);
    EXPECT_EQ(methods.webSettings[1].line, 2);
    StructureDescription structure;
    ASSERT_EQ(ParseStructureText(text, &structure, &error), 0) << error;
    ServedUserTables users;
    ASSERT_EQ(ParseUsersText(text, &users, &error), 0) << error;
    // 4294967296 is 2 to the power 32, the first number that 32 bits cannot hold, and must be
    // refused, not wrapped to 0. The types wcg and wcgix miss the four characters by one on either
    // side.
    for (const char* bad : {"web-setting\n", "web-setting wcgi\n", "web-setting wcg 0\n", "web-setting wcgix 0\n",
             "web-setting wcgi 1x\n", "web-setting wcgi 4294967296\n", "web-setting wcgi 1 2\n"}) {
        EXPECT_EQ(ParseStructureMethods(bad, &methods, &error), -1) << bad;
        EXPECT_EQ(error, "line 1: expected: web-setting TYPE VALUE (four characters, a 32-bit number)") << bad;
    }
}

TEST(StructureTextMethodsTest, FaultsAreNamedWithTheirLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"method A\n  x:=1\n", "line 1: the method has no \"end method\""},
        {"method A\n  x:=1\nmethod \"B\"\n  y:=2\nend method\n",
            "line 1: the method has no \"end method\" before the next method (line 3)"},
        {"method A\nend method\nmethod A\nend method\n", "line 3: the method \"A\" is described twice"},
        {"method \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"\nend method\n",
            "line 1: a method's name has 1 to 31 characters"},
        {"method\nend method\n", "line 1: expected: method NAME"},
        {"\naccess T\n", "line 2: expected: access TABLE GROUP"},
        {"plugin 13000\n", "line 1: expected: plugin ID COMMAND... (an id of 1 to 32767)"},
        {"plugin 0 A\n", "line 1: expected: plugin ID COMMAND... (an id of 1 to 32767)"},
        {"plugin 40000 A\n", "line 1: expected: plugin ID COMMAND... (an id of 1 to 32767)"},
        {"plugin 12x A\n", "line 1: expected: plugin ID COMMAND... (an id of 1 to 32767)"},
        {"plugin 1 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", "line 1: a plug-in command's name has 1 to 31 characters"},
    };
    for (const Case& c : cases) {
        StructureMethodsDescription methods;
        std::string error;
        EXPECT_EQ(ParseStructureMethods(c.text, &methods, &error), -1) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    StructureDescription structure;
    std::string error;
    EXPECT_EQ(ParseStructureText("method A\n x:=1\n", &structure, &error), -1);
    EXPECT_EQ(error, "line 2: the method has no \"end method\"");
}

// The arguments pass through a shell, so callers put paths in single quotes. The result is the
// tool's exit code, or -1 when the process did not end by exiting, which the checks for 0 and for
// 1 both reject.
int RunTool(const std::string& arguments)
{
    const int status = std::system((std::string(KQ_STRUCTURE_TOOL) + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StructureTextMethodsTest, ToolWritesTheMethodsTheirCodeAndTheTablesAccess)
{
    // A folder of this run's own: runs side by side must not share it.
    std::string pattern = (std::filesystem::temp_directory_path() / "kq-methods-tool-XXXXXX").string();
    // mkdtemp writes the generated name into pattern itself, so folder can be built from pattern
    // only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    const std::string description = (folder / "d.structure").string();
    const std::string path = (folder / "Structure").string();
    std::ofstream(description) << kDescription;
    ASSERT_EQ(RunTool("'" + description + "' '" + path + "'"), 0);

    CreatePseudoResManager();
    {
        // The store lives in an inner block so that it is gone before DisposePseudoResManager is
        // called below.
        ServerResourceStore store;
        int32_t ref = 0;
        ASSERT_EQ(store.AddFile(path.c_str(), FourCC("BAS5"), &ref), 0);
        std::vector<uint8_t> data;
        uint32_t stamp = 0;
        ASSERT_EQ(store.Get(ref, FourCC("TPKQ"), 0, &data, &stamp), 0);
        ASSERT_EQ(data.size(), 88u);
        // A method's record begins with its name as a length byte and characters, and its 16-bit
        // id lies at offset 32. Ids follow the order of the text: Greet boss is 1 and Empty is 2,
        // and the same ids fetch the code resources below.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data() + 1), data[0]), "Greet boss");
        int16_t id = 0;
        std::memcpy(&id, data.data() + 32, 2);
        EXPECT_EQ(id, 1);
        ASSERT_EQ(store.Get(ref, kMethodCodeType, 1, &data, &stamp), 0);
        Handle chunks = nullptr;
        int16_t count = 0;
        // The decoder hands over the chunks, which DisposeHandleArray must release. The count
        // carries two facts: its size is the number of lines, and its negative sign marks a
        // structured method.
        ASSERT_TRUE(DecodeMethodChunks(data.data(), int32_t(data.size()), &chunks, &count, nullptr));
        EXPECT_EQ(count, -6) << "a structured method of six lines";
        DisposeHandleArray(&chunks, &count);
        ASSERT_EQ(store.Get(ref, kMethodCodeType, 2, &data, &stamp), 0);
        EXPECT_EQ(data.size(), size_t(kMethodCodeFixedSize)) << "an empty method";

        ASSERT_EQ(store.Get(ref, kStructureDirectoryType, 0, &data, &stamp), 0);
        EXPECT_EQ(data[4], 15) << "the structure's format";
        int16_t group = -1;
        // The entry of table n is at kDirectoryEntryBase + n * kDirectoryEntrySize, with n counted
        // from 1: People is 1 and Pay is 2. The group starts as -1, a value neither check accepts.
        // A plain memcpy is enough because the tool wrote this file in the host's byte order.
        std::memcpy(&group, data.data() + kDirectoryEntryBase + kDirectoryEntrySize * 1 + kDirectoryEntryLoadGroup, 2);
        EXPECT_EQ(group, 0) << "People: everybody";
        std::memcpy(&group, data.data() + kDirectoryEntryBase + kDirectoryEntrySize * 2 + kDirectoryEntryLoadGroup, 2);
        EXPECT_EQ(group, 1) << "Pay: the first group";
        EXPECT_TRUE(store.Exists(ref, FourCC("LIBA"), 0));
    }
    DisposePseudoResManager();

    // A table or group that does not exist, method text that is not ASCII,
    // methods in the other byte order: refused.
    struct Case {
        const char* text;
        const char* option;
    };
    // In the first row the table U is unknown; in the second the table exists but the only group
    // is G. The third holds the two bytes C3 A9, which are outside ASCII. The fourth is refused
    // for its option alone. That option ends in a space because it is joined straight to the
    // quoted path.
    const Case refused[] = {
        {"table T\n field A alpha\nend\naccess U Nobody\n", ""},
        {"table T\n field A alpha\nend\ngroup G\naccess T Nobody\n", ""},
        {"table T\n field A alpha\nend\nmethod M\n  t:=\"\xC3\xA9\"\nend method\n", ""},
        {"table T\n field A alpha\nend\nmethod M\n  t:=1\nend method\n", "--other-order "},
    };
    for (const Case& c : refused) {
        std::ofstream(description) << c.text;
        EXPECT_EQ(RunTool(std::string(c.option) + "'" + description + "' '" + (folder / "Other").string() + "'"), 1)
            << c.text;
    }
    std::filesystem::remove_all(folder);
}

} // namespace

} // namespace StructureTextMethodsTest_local
