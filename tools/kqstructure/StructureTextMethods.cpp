/*
 * Collects the statements about methods, table access, web settings and plug-ins from a structure
 * text and passes over all others. ParseStructureMethods follows the nesting of the tables, since
 * only statements outside them count, and reads each method's body from the same stream as the
 * statements. SkipMethodsStatement lets another reader of the text step over such a body without
 * taking it for statements. The names of methods, tables and groups that statements refer to are
 * stored as given and not looked up here, so they may stand before or after what they name.
 */
#include "tools/kqstructure/StructureTextMethods.h"

#include "tools/kqstructure/StructureText.h"

#include <climits>
#include <cstdlib>
#include <sstream>

const char* const kStructureMethodsHelp =
    "Methods and table access (outside a table):\n"
    "  method NAME [web] [web-service]  a project method (names of 1 to 31\n"
    "    LINE                           characters, each used once); its lines\n"
    "    ...                            are method text as the client's editor\n"
    "  end method                       shows it, up to the line \"end method\";\n"
    "                                   the method named \"On Startup\" runs when\n"
    "                                   the database opens; \"web\" lets URLs\n"
    "                                   and page tags call it, \"web-service\"\n"
    "                                   SOAP requests\n"
    "  method-comment METHOD TEXT       the design comment of METHOD (1 to\n"
    "                                   32000 characters), the documentation\n"
    "                                   of its operation in the WSDL\n"
    "  access TABLE GROUP               only the members of GROUP (and the\n"
    "                                   designer) may read and change TABLE's\n"
    "                                   records; the server refuses the others\n"
    "  database-method KIND METHOD      METHOD is also the database method of\n"
    "                                   KIND (2 to 10: 6 web connection, 8 web\n"
    "                                   authentication, 9 backup start-up, 10\n"
    "                                   backup shut-down); \"On Startup\" is\n"
    "                                   kind 1 by its name\n"
    "  web-setting TYPE VALUE           the web server's setting of the four\n"
    "                                   characters TYPE (id -101) is the number\n"
    "                                   VALUE\n"
    "  plugin ID COMMAND...             the commands of the plug-in of that id\n"
    "                                   in the order of its command list, which\n"
    "                                   the methods may call\n";

namespace {

// Compared with the trimmed line as a whole: blanks around it do not matter, but a second blank
// between the two words makes it an ordinary method line.
constexpr const char* kEndMethod = "end method";
constexpr size_t kMaxName = 31;

// The line without the blanks around it.
std::string Trimmed(const std::string& line)
{
    // The carriage return counts as a blank, so lines ending in CR LF compare like the others.
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

} // namespace

// ParseStructureMethods relies on this list: a keyword accepted here that has no branch of its own
// there falls through to the last one and is read as a method. A new statement needs both.
bool IsMethodsStatement(const std::string& keyword)
{
    return keyword == "method" || keyword == "access" || keyword == "plugin" || keyword == "web-service"
        || keyword == "database-method" || keyword == "web-setting" || keyword == "method-comment";
}

// Only "method" spans several lines; for other words nothing is read. The stream must stand just
// after the statement's line. The body is not split into words, so its quotes need not close, and
// *number grows with each line read to keep the caller's messages right.
bool SkipMethodsStatement(const std::vector<std::string>& words, std::istream& lines, int* number)
{
    if (words.empty() || words[0] != "method")
        return true;
    std::string line;
    while (std::getline(lines, line)) {
        ++*number;
        if (Trimmed(line) == kEndMethod)
            return true;
    }
    return false;
}

// Fills a local result that replaces *description only at the end, so after an error the caller
// still has what it had before.
int16_t ParseStructureMethods(const std::string& text, StructureMethodsDescription* description,
    std::string* error)
{
    StructureMethodsDescription result;
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    int32_t depth = 0;   // inside a table: "table" opens, "subtable" nests, "end" closes
    // The line is passed in because number has moved on by the time a fault of a whole method is
    // found.
    auto fail = [&](int32_t at, const std::string& reason) {
        *error = "line " + std::to_string(at) + ": " + reason;
        return int16_t(-1);
    };
    while (std::getline(lines, line)) {
        ++number;
        std::vector<std::string> words;
        // A line whose quote does not close is passed over without an error here; ParseUsersText
        // and ParseStructureMenuBars are the ones that report it.
        if (!SplitDescriptionWords(line, &words) || words.empty())
            continue;
        const std::string& keyword = words[0];
        if (keyword == "table" || keyword == "subtable") {
            ++depth;
            continue;
        }
        // Other blocks, such as the form layouts, close with the same word, so an "end" at depth 0
        // is no error and must not take the depth below zero.
        if (keyword == "end" && words.size() == 1) {
            if (depth > 0)
                --depth;
            continue;
        }
        if (depth > 0 || !IsMethodsStatement(keyword))
            continue;
        if (keyword == "access") {
            if (words.size() != 3)
                return fail(number, "expected: access TABLE GROUP");
            result.access.push_back({words[1], words[2], number});
            continue;
        }
        // This statement is apart from the "web-service" option of a method line: it fills
        // webServices and leaves the method's flags alone.
        if (keyword == "web-service") {
            if ((words.size() != 2 && words.size() != 3) || (words.size() == 3 && words[2] != "wsdl"))
                return fail(number, "expected: web-service METHOD [wsdl]");
            result.webServices.push_back({words[1], words.size() == 3, number});
            continue;
        }
        if (keyword == "method-comment") {
            constexpr size_t kMaxComment = 32000;
            if (words.size() != 3 || words[2].empty() || words[2].size() > kMaxComment)
                return fail(number, "expected: method-comment METHOD TEXT (a text of 1 to 32000 characters)");
            // At most one comment for each method, whatever the text: a repeat is refused, not
            // overwritten.
            for (const MethodCommentDescription& other : result.comments)
                if (other.method == words[1])
                    return fail(number, "the method \"" + words[1] + "\" has its comment twice");
            result.comments.push_back({words[1], words[2], number});
            continue;
        }
        if (keyword == "database-method") {
            char* end = nullptr;
            // Converted only when the word exists; otherwise end stays null and the word count
            // fails the test below. Text after the digits, as in "6x", leaves *end on the x and is
            // refused.
            const long kind = words.size() == 3 ? std::strtol(words[1].c_str(), &end, 10) : 0;
            if (words.size() != 3 || end == nullptr || *end != 0 || kind < 2 || kind > 10)
                return fail(number, "expected: database-method KIND METHOD (a kind of 2 to 10)");
            // Each kind may be taken once, while one method may serve several kinds.
            for (const DatabaseMethodDescription& other : result.databaseMethods)
                if (other.kind == kind)
                    return fail(number, "the database method of kind " + words[1] + " is named twice");
            result.databaseMethods.push_back({int16_t(kind), words[2], number});
            continue;
        }
        if (keyword == "web-setting") {
            char* end = nullptr;
            const long value = words.size() == 3 ? std::strtol(words[2].c_str(), &end, 10) : 0;
            // Where long has 64 bits, the range test stops numbers such as 2147483648 before the
            // cast to int32_t would change them.
            if (words.size() != 3 || words[1].size() != 4 || end == nullptr || *end != 0 || value < INT32_MIN
                || value > INT32_MAX)
                return fail(number, "expected: web-setting TYPE VALUE (four characters, a 32-bit number)");
            result.webSettings.push_back({words[1], int32_t(value), number});
            continue;
        }
        if (keyword == "plugin") {
            char* end = nullptr;
            // Three words at least, so a plug-in has one command or more.
            const long id = words.size() >= 3 ? std::strtol(words[1].c_str(), &end, 10) : 0;
            if (words.size() < 3 || end == nullptr || *end != 0 || id < 1 || id > 32767)
                return fail(number, "expected: plugin ID COMMAND... (an id of 1 to 32767)");
            PluginCommandsDescription plugin;
            plugin.id = int16_t(id);
            plugin.line = number;
            // The order of the words is kept, because method code can name a command by its number
            // in this list.
            for (size_t i = 2; i < words.size(); ++i) {
                if (words[i].empty() || words[i].size() > kMaxName)
                    return fail(number, "a plug-in command's name has 1 to 31 characters");
                plugin.commands.push_back(words[i]);
            }
            result.plugins.push_back(std::move(plugin));
            continue;
        }
        // Only "method" is left here, as each branch above ends with continue or a return.
        if (words.size() < 2)
            return fail(number, "expected: method NAME");
        MethodDescription method;
        method.name = words[1];
        method.line = number;
        // The options add their bits, so a method with both has the flags 0x0A, and a repeated
        // option changes nothing.
        for (size_t w = 2; w < words.size(); ++w) {
            if (words[w] == "web")
                method.flags |= 0x08;
            else if (words[w] == "web-service")
                method.flags |= 0x02;
            else
                return fail(number, "expected: method NAME [web] [web-service]");
        }
        if (method.name.empty() || method.name.size() > kMaxName)
            return fail(number, "a method's name has 1 to 31 characters");
        // Names are compared byte by byte, so two that differ only in case are two methods.
        for (const MethodDescription& other : result.methods)
            if (other.name == method.name)
                return fail(number, "the method \"" + method.name + "\" is described twice");
        bool ended = false;
        // number moves on through the body; faults of the method as a whole are reported at its
        // first line.
        const int32_t start = number;
        while (std::getline(lines, line)) {
            ++number;
            if (Trimmed(line) == kEndMethod) {
                ended = true;
                break;
            }
            // A description that starts at the line's beginning is never a
            // method's line: the method before it lost its end.
            if (line.rfind("method \"", 0) == 0)
                return fail(start, "the method has no \"end method\" before the next method (line " +
                    std::to_string(number) + ")");
            // Tested before the line is added, so a method of exactly 32767 lines is still
            // accepted.
            if (method.lines.size() >= kMaxMethodLines)
                return fail(start, "the method has more than 32767 lines");
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            method.lines.push_back(Trimmed(line));
        }
        // The text ran out inside the body; without this test the method would take in every
        // statement after it unnoticed.
        if (!ended)
            return fail(start, "the method has no \"end method\"");
        if (result.methods.size() >= kMaxMethods)
            return fail(start, "more than 32000 methods");
        result.methods.push_back(std::move(method));
    }
    *description = std::move(result);
    return 0;
}
