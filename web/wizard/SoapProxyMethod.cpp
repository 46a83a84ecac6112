/*
 * Writes the source text of a web service proxy by appending line after line to one string.
 * GenerateClientMethod takes a request filled in by the caller and works in a fixed order: heading
 * comments, declarations, the request's data, the call, the reading of the results. Its helpers
 * look up command and keyword names by number, so the text follows the vocabulary in use, and
 * escape what comes from the WSDL before it enters a literal. ListSoapParameters stands apart and
 * turns an operation's parts into the flat parameter list that such a request holds.
 */
#include "web/wizard/SoapProxyMethod.h"

#include "xml/wsdl/WsdlReader.h"

#include "language/runtime/LanguageVocabulary.h"
#include "framework/core/StringLists.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int16_t kKeywordList = 42;
constexpr int16_t kCallModeConstants = 48;
constexpr int16_t kWizardTexts = 94;
// Counted before escaping, so the escaped piece in the method text can be longer.
constexpr size_t kQuotePiece = 79;

// The buffer is a Pascal string, length byte first, and starts as zeros, so it reads as an empty
// text if nothing is written to it.
std::string ListText(int16_t list, int16_t item)
{
    unsigned char text[256] = {};
    GetListString(text, list, item);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string Cmd(int16_t number)
{
    return ListText(LanguageNamesListID, number);
}

std::string Keyword(int16_t number)
{
    return ListText(kKeywordList, number);
}

// Item of a constant list, up to its first colon.
std::string Constant(int16_t item)
{
    // Without the resource, the item's number itself goes into the method text, so the call still
    // gets a mode argument.
    Handle list = TbGetResource(kConstantListType, kCallModeConstants);
    if (list == nullptr || *list == nullptr)
        return std::to_string(item);
    const int32_t size = TbGetHandleSize(list);
    const auto* bytes = reinterpret_cast<const uint8_t*>(*list);
    // Items are length-prefixed strings behind a two-byte head and are counted from 1, so reaching
    // one means stepping over those before it.
    int32_t at = 2;
    for (int16_t i = 1; at < size; ++i) {
        const int32_t length = bytes[at];
        // Stops at an item that claims to run past the end, before any byte beyond the resource is
        // read.
        if (at + 1 + length > size)
            break;
        if (i == item) {
            std::string name(reinterpret_cast<const char*>(bytes + at + 1), size_t(length));
            // "Name:2:L" gives "Name"; an item without a colon is returned whole.
            return name.substr(0, name.find(':'));
        }
        at += 1 + length;
    }
    return std::to_string(item);
}

// The text as it stands inside a literal: the texts come from the WSDL
// document (names, addresses, actions), and a quote or a line end in one
// must not end the literal or the line and become code of the method.
std::string Escaped(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // As an unsigned byte, a character from 0x80 up is not negative. It fails the control
        // character test and passes through unchanged, while 0x1B becomes \x1B.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
            out += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
        else
            out += c;
    }
    return out;
}

std::string Literal(const std::string& text)
{
    return "\"" + Escaped(text) + "\"";
}

// Splits a long text into literals joined with "+": 200 characters become pieces of 79, 79 and 42,
// and an empty text a plain pair of quotes. Each piece is escaped after the cut, so an escape
// sequence is never torn between two literals.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (size_t at = 0; at < text.size(); at += kQuotePiece) {
        if (at > 0)
            out += "\"+\"";
        out += Escaped(text.substr(at, kQuotePiece));
    }
    return out + "\"";
}

// Joins the arguments with semicolons and ends the line: the arguments "16" and "$root" come out
// as (16;$root) behind the command's name.
std::string CommandLine(int16_t command, const std::vector<std::string>& arguments)
{
    std::string line = Cmd(command) + "(";
    for (size_t i = 0; i < arguments.size(); ++i)
        line += (i > 0 ? ";" : "") + arguments[i];
    return line + ")\r";
}

// Exactly these six names count as arrays. Any other type, even one starting "ArrayOf", is handled
// as a single value, and a name added here needs its case in ArrayCommand.
bool IsArray(const std::string& type)
{
    return type == "ArrayOfBoolean" || type == "ArrayOfString" || type == "ArrayOfDate" || type == "ArrayOfFloat"
        || type == "ArrayOfInt" || type == "ArrayOfTime";
}

// The comparison is exact, case and prefix included, so "xsd:int" is not "int". Types without a
// case of their own, "string" among them, get the last command.
int16_t DeclarationCommand(const std::string& type)
{
    if (type == "boolean")
        return 305;
    if (type == "int")
        return 283;
    if (type == "time")
        return 306;
    if (type == "float" || type == "double")
        return 285;
    if (type == "date")
        return 307;
    if (type == "base64Binary" || type == "AsXML")
        return 604;
    return 284;
}

// Called only for types IsArray accepts, so the fall-through at the end stands for
// "ArrayOfString".
int16_t ArrayCommand(const std::string& type)
{
    if (type == "ArrayOfBoolean")
        return 223;
    if (type == "ArrayOfInt" || type == "ArrayOfTime")
        return 221;
    if (type == "ArrayOfFloat")
        return 219;
    if (type == "ArrayOfDate")
        return 224;
    return 222;
}

// A comment line; a line end in the text would end the comment.
std::string Comment(const std::string& text)
{
    std::string line = text;
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return "` " + line + "\r";
}

} // namespace

// Parameter i is written as $i+1, while outputs have a count of their own that names the process
// variables: prefix, "ret", 1 and so on. The declarations and both ways of reading results must
// count outputs alike, or a result would go to a variable that was not declared.
std::string GenerateClientMethod(const SoapProxyRequest& request)
{
    const std::vector<SoapProxyParameter>& p = request.parameters;
    const size_t n = p.size();
    // Any direction other than "out" makes an input.
    auto isOut = [&](size_t i) { return p[i].direction == "out"; };
    // The result: the first output, when it is the last parameter.
    size_t firstOut = n;
    for (size_t i = 0; i < n && firstOut == n; ++i)
        if (isOut(i))
            firstOut = i;
    // True only for a single output in last place. With in, in, out the first output is at 2,
    // which is n - 1, so it becomes $0; with in, out, out it is at 1, and both outputs go to
    // process variables.
    const bool hasResult = n > 0 && firstOut == n - 1;
    // Without a result this is n, an index the loops never reach, so their comparison with i needs
    // no second test.
    const size_t result = hasResult ? n - 1 : n;
    auto R = [&](size_t k) { return request.prefix + "ret" + std::to_string(k); };

    std::string text;
    text += Comment("");
    text += Comment(request.methodName);
    text += Comment(request.wsdlURL);
    text += Comment("");
    text += Comment(ListText(kWizardTexts, 14));
    text += Comment(std::string(64, '-'));
    text += "\r";

    bool xmlIn = false;
    bool xmlOut = false;
    bool anyOutput = false;
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        const std::string& type = p[i].type;
        const bool array = IsArray(type);
        const std::string number = std::to_string(i + 1);
        // An array input is declared with command 301 rather than by its own type; the comment
        // behind the declaration names the array command it belongs to.
        if (!isOut(i)) {
            text += Cmd(array ? 301 : DeclarationCommand(type)) + "($" + number + ") ";
            if (array)
                text += "` type " + Cmd(ArrayCommand(type));
            text += "\r";
            xmlIn = xmlIn || type == "AsXML";
            continue;
        }
        anyOutput = true;
        ++k;
        xmlOut = xmlOut || type == "AsXML";
        // Four cases share these lines. A single value is declared as $0 when it is the result,
        // otherwise as its process variable. An array gets its process variable with size 0 in
        // both cases, and as the result a declaration of $0 before it.
        if (!array)
            text += Cmd(DeclarationCommand(type));
        else if (i == result)
            text += Cmd(301);
        if (i == result)
            text += array ? "($0)\r" : "($0";
        if (array)
            text += Cmd(ArrayCommand(type)) + "(" + R(k) + ";0)\r";
        else
            text += std::string(i == result ? "" : "(" + R(k)) + ")\r";
    }
    text += "\r";

    // A longer action is first assigned to a variable in pieces, and the call then names the
    // variable. One of 80 characters or fewer stands in the call as one literal.
    const bool longAction = request.soapAction.size() > 80;
    if (longAction)
        text += "$soapAction:=" + Quoted(request.soapAction) + "\r";

    if (request.documentStyle) {
        text += CommandLine(293, {"16", "$root"});
        text += CommandLine(293, {"16", "$subelem"});
        text += CommandLine(284, {"$namespace"});
        text += "$namespace:=" + Quoted(request.nameSpace) + "\r";
        if (request.hasFirstInput)
            text += "$root:=" + Cmd(861) + "(" + Literal(request.firstInputElement) + ";$namespace)\r";
        // Only inputs get an element, yet the number behind $ is the place among all parameters,
        // as in the declarations.
        for (size_t i = 0; i < n; ++i) {
            if (isOut(i))
                continue;
            text += "\r";
            text += "$subelem:=" + Cmd(865) + "($root;" + Literal(p[i].name) + ")\r";
            text += Cmd(868) + "($subelem;$" + std::to_string(i + 1) + ")\r";
        }
        text += "\r";
        text += CommandLine(777, {"\"XMLIn\"", "$root"});
    } else {
        // An array parameter is followed by "->", so the array it points to is passed and not the
        // pointer.
        for (size_t i = 0; i < n; ++i)
            if (!isOut(i))
                text += Cmd(777) + "(" + Literal(p[i].name) + ";$" + std::to_string(i + 1)
                    + (IsArray(p[i].type) ? "->" : "") + ")\r";
    }

    // Picks an item of the constant list: 1 with no XML value, 2 with XML among the inputs only, 3
    // among the outputs only, 4 for both or for document style.
    int16_t mode = 1;
    if (request.documentStyle || (xmlIn && xmlOut))
        mode = 4;
    else if (xmlIn)
        mode = 2;
    else if (xmlOut)
        mode = 3;
    text += "\r" + Cmd(778) + "(" + Quoted(request.methodURL) + ";"
        + (longAction ? std::string("$soapAction") : Literal(request.soapAction)) + ";" + Literal(request.operation)
        + ";" + Quoted(request.nameSpace) + ";" + Constant(mode) + ")\r\r";

    // The test is written only when there are outputs, and the closing keyword further down has
    // the same condition, so the two stay paired.
    if (anyOutput)
        text += Keyword(2) + "(OK=1)\r";
    if (request.documentStyle) {
        // In document style the whole response is fetched as one blob, and each output is then
        // read from an element found by its name.
        text += CommandLine(604, {"$blob"});
        text += CommandLine(293, {"16", "$resroot"});
        text += CommandLine(293, {"16", "$ressubelem"});
        text += CommandLine(779, {"$blob", "\"XMLOut\"", "*"});
        text += "$resroot:=" + Cmd(720) + "($blob)\r";
        size_t j = 0;
        for (size_t i = 0; i < n; ++i) {
            if (!isOut(i))
                continue;
            // Counts outputs exactly as k did in the declarations, so R(j) is the variable
            // declared for this output.
            ++j;
            text += "\r";
            text += "$ressubelem:=" + Cmd(864) + "($resroot;" + Literal(p[i].name) + ")\r";
            text += CommandLine(731, {"$ressubelem", i == result ? "$0" : R(j)});
        }
        text += CommandLine(722, {"$resroot"});
        text += "\r";
    } else {
        size_t j = 0;
        for (size_t i = 0; i < n; ++i) {
            if (!isOut(i))
                continue;
            ++j;
            // An array result is read into its process variable, because $0 was declared for it
            // with command 301 like the array inputs. The line near the end makes $0 point to that
            // variable.
            const std::string target = i == result && !IsArray(p[i].type) ? "$0" : R(j);
            text += Cmd(779) + "(" + target + ";" + Literal(p[i].name);
            // The last parameter's line gets the extra star and the wizard's remark, if that
            // parameter is an output.
            text += i == n - 1 ? ";*) ` " + ListText(kWizardTexts, 15) + "\r" : ")\r";
        }
    }
    if (anyOutput)
        text += Keyword(4) + "\r";
    if (request.documentStyle)
        text += "\r" + CommandLine(722, {"$root"}) + "\r";
    // The number 1 is fixed here because a result is by definition the only output.
    if (hasResult && IsArray(p[result].type))
        text += "$0:=->" + request.prefix + "ret1\r";
    return text;
}

// Inputs come first and then outputs, the order GenerateClientMethod needs for a lone output to be
// the last parameter and become $0.
std::vector<SoapProxyParameter> ListSoapParameters(const WSDLAnalyzer& analyzer, const WSDL_OperationInfo& info)
{
    std::vector<SoapProxyParameter> list;
    const bool document = info.operation != nullptr && info.operation->style == kWsdlStyleDocument;
    const bool schema = analyzer.Definition() != nullptr && analyzer.Definition()->schema != nullptr;
    auto add = [&](const WSDL_ArgumentInfo& argument, const char* direction) {
        // All three conditions must hold for a part to be expanded; otherwise it is listed as it
        // is, with any prefix left on its type.
        if (document && schema && !argument.element.empty()) {
            for (const WSDL_ArgumentInfo& field : analyzer.ListArguments(argument.element)) {
                const size_t colon = field.type.find(':');
                // "xsd:string" becomes "string", since the declaration helpers compare names
                // without a prefix.
                list.push_back({field.name, colon == std::string::npos ? field.type : field.type.substr(colon + 1),
                    direction});
            }
            // The part itself is not listed beside its fields, and an element without fields adds
            // nothing.
            return;
        }
        list.push_back({argument.name, argument.type, direction});
    };
    for (const WSDL_ArgumentInfo& argument : info.inputs)
        add(argument, "in");
    for (const WSDL_ArgumentInfo& argument : info.outputs)
        add(argument, "out");
    return list;
}
